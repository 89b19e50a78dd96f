// dictview_component.cpp: the dictionary view's tree: its rows built from a
// dictionary's entries in their order, and how branch and leaf rows paint.

#include <string>

#include "dataview/dictview.h"
#include "dataview/listbox_rows.h"
#include "kernel/post_internal.h"
#include "kiv/atomarray.h"
#include "kiv/atoms.h"
#include "kiv/atom_format.h"
#include "kiv/dictionary.h"
#include "kiv/memory.h"
#include "kiv/message_text.h"
#include "kiv/objects.h"
#include "kiv/string_object.h"
#include "kiv/symbols.h"
#include "platform/plist.h"
#include "toolkit/utf8_text.h"
#include "shell/kiv_application.h"

namespace {

constexpr int kIndent = 24;

const juce::Colour kOddRow(243, 246, 250);
const juce::Colour kTriangle(60, 60, 60);

// Fills the row from its left edge, past the indentation the toolkit has
// already moved the origin by: the items draw in both margins, so the
// toolkit's clip is the whole row, and a short leaf's stripe goes on past
// its text as a branch's does.
void paint_row_background(juce::TreeViewItem& item, juce::Graphics& g)
{
    // Row numbers count the rows on show, from 0 at the first under the hidden root: row 0 is
    // white, row 1 tinted. Opening or closing a branch therefore shifts the stripes below it.
    g.fillAll(item.getRowNumberInTree() & 1 ? kOddRow : juce::Colours::white);
}

std::string cut(std::string text, size_t bytes)
{
    plist_cut_utf8(&text, bytes);
    return text;
}

std::string symbol_text(t_symbol* s) { return s && s->name ? s->name : ""; }

// Symbols are interned, so comparing pointers compares names. A null object belongs to no class.
bool is_class(t_object* o, const char* name) { return o && object_classname(o) == gensym(name); }

// A string object shows as the symbol of its first 255 bytes, cut whole.
t_atom string_value(t_object* string)
{
    const char* text = string_getptr((t_string*)string);
    t_atom a;
    atom_setsym(&a, gensym(cut(text ? text : "", 255).c_str()));
    return a;
}

t_atom symbol_value(const char* name)
{
    t_atom a;
    atom_setsym(&a, gensym(name));
    return a;
}

bool is_plain(const t_atom& a)
{
    // Atoms of these types hold their value themselves. An atom that is neither plain nor A_OBJ
    // gets no row from the builders below.
    return a.type == A_LONG || a.type == A_FLOAT || a.type == A_SYM;
}

// Declared ahead because arrays and dictionaries nest in each other: add_array and add_dictionary
// call one another.
void add_dictionary(juce::TreeViewItem* parent, t_dictionary* d);

// An array whose elements hold no object is one row; otherwise a branch with
// a row per element, labelled from 1.
void add_array(juce::TreeViewItem* parent, const juce::String& key, t_atomarray* array,
               const t_atom& value)
{
    long ac = 0;
    t_atom* av = nullptr;
    atomarray_getatoms(array, &ac, &av);
    bool objects = false;
    // Stops at the first object. An empty array holds none and so becomes a leaf, while a null
    // object still counts and makes the array a branch.
    for (long i = 0; i < ac && !objects; ++i)
        objects = av[i].type == A_OBJ;
    if (!objects) {
        parent->addSubItem(new LeafItem(key, value));
        return;
    }
    // The title counts elements, not rows. Under the key "k", the array 5, a dictionary, 7 gives
    // "k (3)" with the rows "1: 5", "2" holding the dictionary's entries, and "3: 7".
    auto* branch = new BranchItem(key, ac);
    parent->addSubItem(branch);
    for (long i = 0; i < ac; ++i) {
        // The label follows the element's position, so an element that gets no row leaves a gap in
        // the numbers instead of renumbering the rest.
        const juce::String label(i + 1);
        const t_atom& e = av[i];
        if (is_plain(e)) {
            branch->addSubItem(new LeafItem(label, e));
        } else if (e.type == A_OBJ) {
            t_object* o = e.value.w_obj;
            if (!o) {
                branch->addSubItem(new LeafItem(label, symbol_value("<empty>")));
            } else if (is_class(o, "dictionary")) {
                // A count of 0 leaves the number out of the title, so a dictionary's row shows
                // just its label.
                auto* sub = new BranchItem(label, 0);
                branch->addSubItem(sub);
                add_dictionary(sub, (t_dictionary*)o);
            } else if (is_class(o, "atomarray")) {
                // The atom goes along with the array it points to, because an inner array without
                // objects becomes a leaf made from that atom.
                add_array(branch, label, (t_atomarray*)o, e);
            } else if (is_class(o, "string")) {
                // Converted to a symbol first: LeafItem takes any object it is given for an atom
                // array.
                branch->addSubItem(new LeafItem(label, string_value(o)));
            } else {
                // An object of another class has no value to show, so its class name stands in,
                // between angle brackets.
                const std::string name = "<" + symbol_text(object_classname(o)) + ">";
                branch->addSubItem(new LeafItem(label, symbol_value(name.c_str())));
            }
        }
    }
}

void add_dictionary(juce::TreeViewItem* parent, t_dictionary* d)
{
    long n = 0;
    t_symbol** keys = nullptr;
    if (dictionary_getkeys_ordered(d, &n, &keys) != 0 || !keys)
        return;
    for (long i = 0; i < n; ++i) {
        t_atom value;
        atom_setlong(&value, 0);
        // An entry that can't be read is left out, and the rest still get their rows.
        if (dictionary_getatom(d, keys[i], &value) != 0)
            continue;
        const juce::String key = utf8_string(keys[i]->name);
        if (is_plain(value)) {
            parent->addSubItem(new LeafItem(key, value));
            continue;
        }
        if (value.type != A_OBJ)
            continue;
        t_object* o = value.value.w_obj;
        if (!o) {
            parent->addSubItem(new LeafItem(key, symbol_value("<empty>")));
        } else if (is_class(o, "dictionary")) {
            auto* branch = new BranchItem(key, 0);
            parent->addSubItem(branch);
            add_dictionary(branch, (t_dictionary*)o);
        } else if (is_class(o, "atomarray")) {
            add_array(parent, key, (t_atomarray*)o, value);
        } else {
            warn("unknown dictionary element type %s", object_classname(o)->name);
        }
    }
    // Frees the list of keys only; the symbols in it are not this function's to free.
    sysmem_freeptr(keys);
}

}  // namespace

// ---- rows ----

BranchItem::BranchItem(const juce::String& key, long count)
    : text_(count ? key + " (" + juce::String(count) + ")" : key)
{
    setLinesDrawnForSubItems(false);
    setDrawsInLeftMargin(true);
    setDrawsInRightMargin(true);
}

void BranchItem::paintItem(juce::Graphics& g, int width, int height)
{
    paint_row_background(*this, g);
    g.setFont(listbox_rows::default_font(false));
    g.setColour(juce::Colours::black);
    g.drawText(text_, 5, 0, width - 5, height, juce::Justification::centredLeft, true);
}

void BranchItem::paintOpenCloseButton(juce::Graphics& g, const juce::Rectangle<float>& area,
                                      juce::Colour, bool)
{
    // Restores the origin on return, since the triangle is drawn from 0, 0 after moving the origin
    // to the button's corner.
    juce::Graphics::ScopedSaveState state(g);
    g.addTransform(juce::AffineTransform::translation(area.getX(), area.getY()));
    g.setColour(kTriangle);
    listbox_rows::fill_triangle(g, juce::roundToInt(area.getHeight()), isOpen());
}

LeafItem::LeafItem(const juce::String& key, const t_atom& value) : key_(key), value_(value)
{
    // The member first shares the caller's object, then is pointed at a duplicate this row owns.
    // The cast holds only for atom arrays, so callers must pass no other object.
    if (value_.type == A_OBJ && value_.value.w_obj)
        atom_setobj(&value_, (t_object*)atomarray_duplicate((t_atomarray*)value_.value.w_obj));
    setDrawsInLeftMargin(true);
    setDrawsInRightMargin(true);
}

LeafItem::~LeafItem()
{
    // Frees the duplicate made by the constructor, never the dictionary's own array.
    if (value_.type == A_OBJ && value_.value.w_obj)
        object_free(value_.value.w_obj);
}

juce::String LeafItem::getValueText() const
{
    // An array's atoms are joined by single spaces, as in "1 2 3", and unlike a plain value the
    // text is not cut.
    if (value_.type == A_OBJ) {
        long ac = 0;
        t_atom* av = nullptr;
        atomarray_getatoms((t_atomarray*)value_.value.w_obj, &ac, &av);
        std::string text;
        for (long i = 0; i < ac; ++i) {
            if (i)
                text += ' ';
            text += atom_string(av + i);
        }
        return utf8_string(text.c_str());
    }
    long size = 0;
    char* text = nullptr;
    // atom_gettext wants a pointer it may write through, which a const method can't give to its
    // member, so it gets a copy.
    t_atom value = value_;
    if (atom_gettext(1, &value, &size, &text, 0) != 0 || !text)
        return {};
    std::string s = cut(text, 511);
    // The buffer came from atom_gettext and is released here, once its text has been copied into
    // s.
    sysmem_freeptr(text);
    return utf8_string(s.c_str());
}

juce::String LeafItem::getText() const { return key_ + ": " + getValueText(); }

void LeafItem::paintItem(juce::Graphics& g, int width, int height)
{
    paint_row_background(*this, g);
    const juce::String prefix = utf8_string(cut((key_ + ": ").toStdString(), 511).c_str());
    juce::Font font = listbox_rows::default_font(false);
    g.setFont(font);
    g.setColour(juce::Colours::black);
    g.drawText(prefix, 5, 0, width - 5, height, juce::Justification::centredLeft, true);
    // The value starts where the prefix ends. With a prefix 40 wide and a value 60 wide, it is
    // drawn at 45 and the row asks for 110, leaving 5 on each side.
    const int p = font.getStringWidth(prefix);
    const juce::Font bold = listbox_rows::default_font(true);
    g.setFont(bold);
    const juce::String value = getValueText();
    g.drawText(value, p + 5, 0, width - 5 - p, height, juce::Justification::centredLeft, true);
    // The row is as wide as its text, so a long value scrolls the tree.
    const int wanted = bold.getStringWidth(value) + p + 10;
    // Reported only on a change: treeHasChanged leads to another paint, so reporting every time
    // would keep the tree repainting.
    if (wanted != width_) {
        width_ = wanted;
        treeHasChanged();
    }
}

// ---- the component ----

DictionaryViewComponent::DictionaryViewComponent(t_object* patcherview)
    : root_(std::make_unique<BranchItem>("root", 0)),
      tree_(std::make_unique<juce::TreeView>(juce::String())),
      patcherview_(patcherview)
{
    setLookAndFeel(&KivApplication::lookAndFeel());
    addAndMakeVisible(*tree_);
    tree_->setIndentSize(kIndent);
    // Rows nobody has opened or closed start open, so a rebuilt tree shows all its levels.
    tree_->setDefaultOpenness(true);
    // Hidden before it is set: setting it lays the rows out at once.
    tree_->setRootItemVisible(false);
    tree_->setRootItem(root_.get());
    tree_->setMultiSelectEnabled(false);
    resized();
    root_->setOpen(true);
    rebuild(nullptr);
}

DictionaryViewComponent::~DictionaryViewComponent()
{
    // The tree view doesn't own its root item, so it must let go of it before either is destroyed.
    tree_->setRootItem(nullptr);
    tree_.reset();
    root_.reset();
    setLookAndFeel(nullptr);
}

void DictionaryViewComponent::resized() { tree_->setBounds(getLocalBounds()); }

void DictionaryViewComponent::rebuild(t_dictionary* d)
{
    // Deletes the old rows along with the arrays they duplicated. The new ones keep no pointer to
    // d, so the tree can go on painting after the dictionary is gone.
    root_->clearSubItems();
    if (d)
        add_dictionary(root_.get(), d);
    root_->treeHasChanged();
    tree_->getViewport()->setViewPosition(0, 0);
}
