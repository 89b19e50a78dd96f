// projectview.cpp: the project tree box. The tree knows nothing of its own:
// headers, items, flags, menus and drop decisions are the model's answers,
// asked by message; clicks, selection, menus, keys and drops go back to the
// model the same way. A model that does not answer gives 0 or none.

#include "browser/projectview.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/graphics_internal.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/attr_attrs.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/filekinds.h"
#include "kiv/jbox.h"
#include "kiv/juce_interop.h"
#include "kiv/jdrag.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/linklist.h"
#include "kiv/locate.h"
#include "kiv/memory.h"
#include "kiv/menus.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/registry.h"
#include "kiv/strings.h"
#include "kiv/symbols.h"
#include "view/jdrag_internal.h"

// Shows a project as a tree in a box and turns the user's actions into messages to a model object.
// The box holds the model, the name and role of the current drag and a weak pointer to its
// component; the component owns the tree, whose rows carry a category reference and an index.
// Names, kinds and flags are fetched at paint time, the number of rows when the tree is built.
// Since rows know just their index, the tree must be rebuilt after the model's lists change, which
// an accepted drop or the refresh message does. A box that is given no model makes a sample one
// with built-in content.
struct t_projectview {
    t_jbox b;
    t_object* model;
    t_symbol* dragrole;
    t_symbol* dragname;
    t_object* visibleview;
    t_object* fakedata;  // the sample model when the box was given none; owned
    juce::Component::SafePointer<ProjectViewComponent>* component;
};

namespace {

t_symbol* S(const char* s) { return gensym(s); }
t_class* s_class = nullptr;
t_class* s_fake_class = nullptr;
constexpr long kBoxFlags = JBOX_GROWBOTH | JBOX_NOFRAME | JBOX_DRAWFIRSTIN;
constexpr int kHeaderHeight = 22;
// The left part of a header, in which a click opens or closes it; the header's name is drawn to
// the right of it.
constexpr int kButtonWidth = 25;
// Shared by all project boxes, since it is static. The size message changes it.
double s_projectview_height = 22;

// Widens an integer to pointer size for the untyped arguments of object_method, keeping its sign:
// P(-1) arrives as index -1.
void* P(long n) { return (void*)(t_ptr_int)n; }

// Looks the method up before calling it, so a model that lacks the message gives 0, the same as
// one that has nothing to report.
long ask_long(t_object* model, const char* msg, void* a = nullptr, void* b = nullptr)
{
    if (!model || !zgetfn(model, S(msg)))
        return 0;
    return (long)(t_ptr_int)object_method(model, S(msg), a, b);
}

bool answers(t_object* model, const char* msg) { return model && zgetfn(model, S(msg)); }

// The SafePointer turns null by itself when the view deletes the component, so the result must be
// tested at every use and not stored.
ProjectViewComponent* component_of(t_projectview* x)
{
    return x->component ? x->component->getComponent() : nullptr;
}

juce::Font arial(bool bold, bool italic) { return font_make("Arial", bold, italic, 13.f); }

// The paths of dropped files as symbol atoms.
std::vector<t_atom> path_atoms(const juce::StringArray& files, bool composed)
{
    std::vector<t_atom> out((size_t)files.size());
    for (int i = 0; i < files.size(); i++) {
        char name[PATH_NAME_SIZE];
        strncpy_zero(name, files[i].toRawUTF8(), sizeof name);
        // Names from the file manager may come decomposed; the model compares
        // them with names it reads in composed form.
        if (composed)
            locatefile_conformname(name);
        // The symbol table keeps the text, so the atom stays valid after the local buffer is gone.
        atom_setsym(&out[(size_t)i], gensym(name));
    }
    return out;
}

// Pops up the model's menu at the click and hands back the choice.
long popup_menu(ProjectViewComponent* comp, long count, t_symbol** items,
                const juce::MouseEvent& e)
{
    // Callers take -1 as no choice, so a missing view or an empty menu gives it too. The array
    // stays the caller's to free.
    t_object* view = comp->patcherView();
    if (!view || count <= 0 || !items)
        return -1;
    // Canvas coordinates are the click's place in the component plus the component's own place: a
    // click at 10, 30 in a box at 100, 50 is canvas 110, 80, which the view then converts to the
    // screen.
    auto at = e.getEventRelativeTo(comp).position;
    // The component lies at the box's place in the canvas.
    auto origin = comp->getPosition();
    double sx = 0, sy = 0;
    patcherview_canvas_to_screen(view, origin.x + at.x, origin.y + at.y, &sx, &sy);
    return jmenu_proxy_popup(count, items, view, (long)sx, (long)sy);
}

bool wants_menu(const juce::MouseEvent& e)
{
    // Control-click stands for a right-click, as on the Super key here.
    return e.mods.isPopupMenu() || e.mods.isCtrlDown();
}

// A drag made by this system, read back from its text form.
t_object* drag_of(const juce::DragAndDropTarget::SourceDetails& d)
{
    return (t_object*)jdrag_fromstring(d.description.toString().toRawUTF8());
}

// Gives the text that JUCE carries during a drag, or an empty var, with which it starts none. The
// model's name and role are stored in the box because the box is the drag's source; it answers
// getname and its dragrole attribute with them.
juce::var drag_out(ProjectViewComponent* comp, void* category, long index)
{
    t_projectview* box = comp->owner();
    t_symbol* name = nullptr;
    t_symbol* role = nullptr;
    if (!answers(comp->getModel(), "getdragdescription"))
        return {};
    if (!object_method(comp->getModel(), S("getdragdescription"), category, P(index), &name,
                       &role))
        return {};
    box->dragrole = role ? role : S("");
    object_method(box, S("setname"), name ? name : S(""));
    t_jdrag* drag = jdrag_new();
    if (!drag)
        return {};
    jdrag_addsource(drag, (t_object*)box, nullptr);
    // JUCE carries the text alone, and drag_of gets the object back from it on the drop. The
    // component therefore has to keep the object alive past this function.
    comp->keepDrag((t_object*)drag);
    return juce::String(jdrag_tostring(drag));
}

}  // namespace

// ---- tree items ----

class ProjectItem : public juce::TreeViewItem {
public:
    // The row copies nothing of the item but its place, so a change of name or flags shows at the
    // next paint, while a change of order needs a rebuild.
    ProjectItem(ProjectViewComponent* c, void* category, long index)
        : comp(c), category(category), index(index)
    {
    }
    bool mightContainSubItems() override { return false; }
    // In JUCE a width of -1 makes the row fill the tree's width.
    int getItemWidth() const override { return -1; }
    // Rounded to whole pixels: a height of 22.5 gives rows of 23.
    int getItemHeight() const override { return (int)std::lround(s_projectview_height); }
    void paintItem(juce::Graphics& g, int w, int h) override;
    void itemClicked(const juce::MouseEvent& e) override;
    void itemDoubleClicked(const juce::MouseEvent&) override
    {
        object_method(comp->getModel(), S("categoryitemdoubleclicked"), category, P(index));
    }
    // Losing the selection is reported too, as a null category with index 0, so the model can tell
    // it from a selected first row.
    void itemSelectionChanged(bool selected) override
    {
        if (!answers(comp->getModel(), "categoryitemselected"))
            return;
        if (selected)
            object_method(comp->getModel(), S("categoryitemselected"), category, P(index));
        else
            object_method(comp->getModel(), S("categoryitemselected"), nullptr, P(0));
    }
    juce::String getTooltip() override
    {
        // Stays null when the model does not answer or leaves it alone, and the row then has no
        // tooltip.
        const char* text = nullptr;
        if (answers(comp->getModel(), "getitempathname"))
            object_method(comp->getModel(), S("getitempathname"), category, P(index), &text);
        return text ? juce::String(juce::CharPointer_UTF8(text)) : juce::String();
    }
    juce::var getDragSourceDescription() override { return drag_out(comp, category, index); }
    // Asked while the files hover over the row, so cancatchels is just a question; filesDropped
    // sends catchels with the same arguments to do the work.
    bool isInterestedInFileDrag(const juce::StringArray& files) override
    {
        auto atoms = path_atoms(files, false);
        return ask_long4("cancatchels", category, index, atoms) != 0;
    }
    void filesDropped(const juce::StringArray& files, int) override
    {
        auto atoms = path_atoms(files, false);
        // The rebuild deletes this row, so nothing may follow it here that reads a member.
        if (ask_long4("catchels", category, index, atoms))
            comp->rebuild();
    }
    bool isInterestedInDragSource(const juce::DragAndDropTarget::SourceDetails& d) override
    {
        t_object* drag = drag_of(d);
        return drag && ask_long3("acceptsdrag", category, index, drag) != 0;
    }
    void itemDropped(const juce::DragAndDropTarget::SourceDetails& d, int) override;

    void* getCategory() const { return category; }
    long getIndex() const { return index; }

private:
    // The atoms stay in the caller's vector: the model may read them during the call but has to
    // copy what it wants to keep.
    long ask_long4(const char* msg, void* cat, long i, std::vector<t_atom>& atoms)
    {
        if (!answers(comp->getModel(), msg))
            return 0;
        return (long)(t_ptr_int)object_method(comp->getModel(), S(msg), cat, P(i),
                                               P((long)atoms.size()), atoms.data());
    }
    long ask_long3(const char* msg, void* cat, long i, t_object* drag)
    {
        if (!answers(comp->getModel(), msg))
            return 0;
        return (long)(t_ptr_int)object_method(comp->getModel(), S(msg), cat, P(i), drag);
    }

    // Not owned. The row belongs to its header, the header to the root item and the root to this
    // component.
    ProjectViewComponent* comp;
    // The model's own reference, opaque here: it is compared and handed back but not looked into.
    void* category;
    long index;
};

class ProjectCategoryHeaderItem : public juce::TreeViewItem {
public:
    // Serves both as the tree's hidden root and as a visible category header. The root has a null
    // category and index -1, and a drop on it reaches the model as a drop on no category.
    ProjectCategoryHeaderItem(ProjectViewComponent* c, void* category, long index, bool root)
        : comp(c), category(category), index(index), root(root)
    {
    }
    bool mightContainSubItems() override { return true; }
    // Nothing to load on opening, because rebuild adds the rows along with the header.
    void itemOpennessChanged(bool) override {}
    int getItemWidth() const override { return -1; }
    int getItemHeight() const override { return kHeaderHeight; }
    void paintItem(juce::Graphics& g, int w, int h) override
    {
        const char* name = nullptr;
        if (answers(comp->getModel(), "getcategoryheadername"))
            object_method(comp->getModel(), S("getcategoryheadername"), category, &name);
        // With no indent the tree leaves no room for the open/close button:
        // the header draws it in its own left part.
        paintOpenCloseButton(g, juce::Rectangle<float>(0, 0, (float)w, (float)h),
                             headerBackground(), false);
        g.setColour(isSelected() ? juce::Colours::white : juce::Colour(40, 40, 40));
        g.setFont(arial(true, false));
        g.drawText(name ? juce::String(juce::CharPointer_UTF8(name)) : juce::String(), kButtonWidth,
                   0, std::max(0, w - kButtonWidth - 4), h, juce::Justification::centredLeft, true);
    }
    // Fills the whole header area before it draws the triangle, so paintItem must call it before
    // the name. The triangle points down when the header is open and has rows, otherwise to the
    // right.
    void paintOpenCloseButton(juce::Graphics& g, const juce::Rectangle<float>& area,
                              juce::Colour background, bool) override
    {
        g.setColour(background);
        g.fillRect(area);
        g.setColour(juce::Colour(180, 186, 194));
        g.fillRect(area.getX(), area.getBottom() - 1, area.getWidth(), 1.f);
        const float c = area.getCentreY();
        juce::Path p;
        if (isOpen() && getNumSubItems() > 0)
            p.addTriangle(9, c - 4, 13.5f, c + 4, 18, c - 4);
        else
            p.addTriangle(10, c - 4.5f, 17, c, 10, c + 4.5f);
        g.setColour(isSelected() ? juce::Colours::white : juce::Colour(128, 128, 128));
        g.fillPath(p);
    }
    // The section header's background of the look and feel, darker when selected.
    juce::Colour headerBackground() const
    {
        if (isSelected())
            return juce::Colour(70, 136, 197).darker(0.3f);
        // Takes the look and feel's colour four fifths of the way towards a fixed light blue-grey,
        // so the theme still tints it a little.
        return comp->getLookAndFeel()
            .findColour(juce::PropertyComponent::backgroundColourId)
            .interpolatedWith(juce::Colour(222, 227, 233), 0.8f);
    }
    void itemClicked(const juce::MouseEvent& e) override
    {
        t_object* model = comp->getModel();
        if (!wants_menu(e)) {
            // The tree gives its buttons no room: the header's own opens it.
            // A second click in a row is a double-click, which the tree
            // answers by opening or closing the header itself.
            if (e.x < kButtonWidth && e.getNumberOfClicks() == 1)
                setOpen(!isOpen());
            // A click on the button is reported to the model as well, after the header has opened
            // or closed.
            object_method(model, S("headeritemclicked"), category);
            return;
        }
        long count = 0;
        t_symbol** items = nullptr;
        if (!answers(model, "getheadercontextualmenu"))
            return;
        object_method(model, S("getheadercontextualmenu"), category, &count, &items);
        if (!items)
            return;
        long chosen = popup_menu(comp, count, items, e);
        // The model made this array for the one menu, so it is freed whether or not an entry was
        // chosen.
        sysmem_freeptr(items);
        if (chosen != -1)
            object_method(model, S("headercontextualmenuresult"), category, P(chosen));
    }
    void itemSelectionChanged(bool selected) override
    {
        // Unlike a row, a header reports only that it was selected, not that it lost the
        // selection.
        if (selected)
            object_method(comp->getModel(), S("headeritemselected"), category);
    }
    juce::var getDragSourceDescription() override { return drag_out(comp, category, index); }
    bool isInterestedInFileDrag(const juce::StringArray& files) override
    {
        auto atoms = path_atoms(files, true);
        return ask("cancatchels", atoms) != 0;
    }
    void filesDropped(const juce::StringArray& files, int) override
    {
        auto atoms = path_atoms(files, true);
        if (ask("catchels", atoms))
            comp->rebuild();
    }
    bool isInterestedInDragSource(const juce::DragAndDropTarget::SourceDetails& d) override
    {
        t_object* drag = drag_of(d);
        if (!drag || !answers(comp->getModel(), "acceptsdrag"))
            return false;
        return object_method(comp->getModel(), S("acceptsdrag"), category, P(0), drag) != nullptr;
    }
    void itemDropped(const juce::DragAndDropTarget::SourceDetails& d, int insertIndex) override
    {
        t_object* drag = drag_of(d);
        if (!drag || !answers(comp->getModel(), "dragdrop"))
            return;
        // A drop on the root names no category and no place. On a header, insertIndex is the
        // position among its rows at which JUCE would insert.
        void* cat = root ? nullptr : category;
        long at = root ? -1 : insertIndex;
        if (object_method(comp->getModel(), S("dragdrop"), cat, P(at), drag))
            comp->rebuild();
    }

    void* getCategory() const { return category; }
    bool isRoot() const { return root; }

private:
    // The question during the drag and the drop itself both come through here, so the model gets
    // the same place for both.
    long ask(const char* msg, std::vector<t_atom>& atoms)
    {
        if (!answers(comp->getModel(), msg))
            return 0;
        // The root passes none and -1; a header its index 0.
        return (long)(t_ptr_int)object_method(comp->getModel(), S(msg), root ? nullptr : category,
                                               P(root ? -1 : 0), P((long)atoms.size()),
                                               atoms.data());
    }

    ProjectViewComponent* comp;
    void* category;
    long index;
    bool root;
};

void ProjectItem::paintItem(juce::Graphics& g, int w, int h)
{
    const char* name = nullptr;
    const char* kind = nullptr;
    // As drawn below, bit 1 makes the name bold; without 2 it is faded and marked as implicit;
    // without 4 it is italic; 8 makes it red, 16 green, or yellow when selected; 32 adds a dark
    // red frame. So 5 is bold, upright and implicit, and 7 is bold, upright and plain.
    long flags = 0;
    if (answers(comp->getModel(), "getitemincategory"))
        object_method(comp->getModel(), S("getitemincategory"), category, P(index), &name, &kind,
                      &flags);
    const bool selected = isSelected();
    // Stripes follow the index within the category, so they begin anew with a tinted row under
    // each header.
    if (selected)
        g.setColour(juce::Colour(70, 136, 197));
    else
        g.setColour(index % 2 ? juce::Colours::white : juce::Colour(243, 246, 249));
    g.fillRect(0, 0, w, h);
    if (flags & 32) {
        g.setColour(juce::Colour(139, 0, 0));
        g.drawRect(0, 0, w, h, 2);
    }
    // The background is filled by now, so a row the model no longer knows is left blank, not
    // unpainted.
    if (!name)
        return;
    juce::Colour text = selected ? juce::Colours::white : juce::Colours::black;
    // Bit 8 wins over 16 when both are set, and its red is kept on a selected row.
    if (flags & 8)
        text = juce::Colours::red;
    else if (flags & 16)
        text = selected ? juce::Colours::yellow : juce::Colours::green;
    t_symbol* kindname = gensym(kind && kind[0] ? kind : "file");
    // The name begins at 32 with or without an icon, so the names stay in line.
    if (juce::Image* icon = jgraphics_image_from_surface(filekind_nametoicon(kindname)))
        g.drawImageAt(*icon, 12, 4);
    juce::String label = juce::CharPointer_UTF8(name);
    if (!(flags & 2)) {
        label += " (implicit)";
        text = text.withMultipliedAlpha(0.7f);
    }
    g.setColour(text);
    g.setFont(arial((flags & 1) != 0, (flags & 4) == 0));
    g.drawText(label, 32, 0, w - 32, h, juce::Justification::centredLeft, true);
}

// A plain click is passed on as it is. For a menu click the model supplies the entries, and the
// position of the chosen one goes back to it; a model without getcontextualmenu shows no menu.
void ProjectItem::itemClicked(const juce::MouseEvent& e)
{
    t_object* model = comp->getModel();
    if (!wants_menu(e)) {
        object_method(model, S("categoryitemclicked"), category, P(index));
        return;
    }
    if (!answers(model, "getcontextualmenu"))
        return;
    long count = 0;
    t_symbol** items = nullptr;
    object_method(model, S("getcontextualmenu"), category, P(index), &count, &items);
    if (!items)
        return;
    long chosen = popup_menu(comp, count, items, e);
    sysmem_freeptr(items);
    // This has to stay last: the model may refresh the box while it handles the choice, and that
    // deletes this row.
    if (chosen != -1)
        object_method(model, S("contextualmenuresult"), category, P(index), P(chosen));
}

void ProjectItem::itemDropped(const juce::DragAndDropTarget::SourceDetails& d, int)
{
    t_object* drag = drag_of(d);
    t_object* model = comp->getModel();
    if (!drag || !answers(model, "dragdrop"))
        return;
    // The selected row is handed to the model and deselected before the drop. The rebuild then
    // finds no selection and does not cache a place that the drop may already have shifted.
    auto* selected = dynamic_cast<ProjectItem*>(comp->getTree().getSelectedItem(0));
    if (selected) {
        object_method(model, S("regenerate_cacheselection"), selected->category,
                      P(selected->index));
        selected->setSelected(false, true);
    }
    if (object_method(model, S("dragdrop"), category, P(index), drag))
        comp->rebuild();
    // The rebuild may have deleted both this row and the selected one. That is why model is a
    // local copy and why selected is tested but not followed here.
    if (selected)
        object_method(model, S("regenerate_restoreselection"));
}

// ---- the component ----

ProjectViewComponent::ProjectViewComponent(t_projectview* b, t_object* v, t_object* m)
    : box(b), view(v), model(m)
{
    addAndMakeVisible(tree);
    tree.setIndentSize(0);
    tree.setOpenCloseButtonsVisible(true);
    // Headers made by rebuild start open, since none of them is given a state of its own.
    tree.setDefaultOpenness(true);
    tree.setRootItemVisible(false);
    tree.setMultiSelectEnabled(false);
    tree.setColour(juce::TreeView::dragAndDropIndicatorColourId, juce::Colour(70, 130, 180));
    tree.setColour(juce::TreeView::backgroundColourId, juce::Colours::transparentBlack);
    root = std::make_unique<ProjectCategoryHeaderItem>(this, nullptr, -1, true);
    tree.setRootItem(root.get());
    // A hidden root must be open, or the tree would show none of its headers.
    root->setOpen(true);
    rebuild();
}

ProjectViewComponent::~ProjectViewComponent()
{
    // The tree holds a bare pointer to the root item, so it must let go of it before the members
    // are destroyed.
    tree.setRootItem(nullptr);
    if (lastdrag)
        object_free(lastdrag);
}

void ProjectViewComponent::keepDrag(t_object* drag)
{
    // At most one drag is kept, and a new one frees the one before. Being handed the same drag
    // again must not free it.
    if (lastdrag && lastdrag != drag)
        object_free(lastdrag);
    lastdrag = drag;
}

void ProjectViewComponent::resized() { tree.setBounds(getLocalBounds()); }

void ProjectViewComponent::paint(juce::Graphics& g)
{
    // The tree covers the whole component but has a transparent background, so the plus sign shows
    // through it while there are no headers.
    if (root->getNumSubItems() > 0)
        return;
    g.setColour(juce::Colour(130, 130, 130));
    g.setFont(font_make("Arial", true, false, 96.f));
    g.drawText("+", juce::Rectangle<int>(4, 0, std::max(0, getWidth() - 4), getHeight()),
               juce::Justification::centred, false);
}

bool ProjectViewComponent::keyPressed(const juce::KeyPress& key)
{
    if (key.getKeyCode() != juce::KeyPress::deleteKey &&
        key.getKeyCode() != juce::KeyPress::backspaceKey)
        return false;
    if (auto* item = dynamic_cast<ProjectItem*>(tree.getSelectedItem(0))) {
        // Both values are read first, because the model may refresh the box on deleteitem and the
        // row is then gone. Deselecting before the message keeps that rebuild from caching a row
        // about to disappear.
        void* category = item->getCategory();
        long index = item->getIndex();
        item->setSelected(false, true);
        object_method(model, S("deleteitem"), category, P(index));
    }
    // Others may want the key as well.
    return false;
}

juce::TreeViewItem* ProjectViewComponent::getRoot() { return root.get(); }

// Searches by reference, not by number: categories without items get no header, so positions under
// the root need not match the model's. Such a category gives null.
ProjectCategoryHeaderItem* ProjectViewComponent::headerFor(void* category)
{
    for (int i = 0; i < root->getNumSubItems(); i++)
        if (auto* h = dynamic_cast<ProjectCategoryHeaderItem*>(root->getSubItem(i));
            h && h->getCategory() == category)
            return h;
    return nullptr;
}

// Deletes the rows and headers and builds new ones from the model's answers, so pointers to old
// items are invalid afterwards. The model is told the selected place while the old row still
// exists, and asked to restore it once the new rows are there. New headers come up open, whatever
// the state of the old ones.
void ProjectViewComponent::rebuild()
{
    bool hadSelection = false;
    if (auto* item = dynamic_cast<ProjectItem*>(tree.getSelectedItem(0))) {
        hadSelection = true;
        object_method(model, S("regenerate_cacheselection"), item->getCategory(),
                      P(item->getIndex()));
    }
    root->clearSubItems();
    long n = ask_long(model, "getnumcategories");
    for (long i = 0; i < n; i++) {
        void* category = answers(model, "getcategoryreference")
                             ? object_method(model, S("getcategoryreference"), P(i))
                             : nullptr;
        long items = ask_long(model, "getnumitemsforcategory", category);
        // An empty category gets no header. If that holds for all of them, paint shows its plus
        // sign.
        if (items <= 0)
            continue;
        auto* header = new ProjectCategoryHeaderItem(this, category, 0, false);
        header->setDrawsInLeftMargin(false);
        header->setLinesDrawnForSubItems(false);
        // Adding hands over ownership: the root deletes the header and the header its rows when
        // clearSubItems runs next time.
        root->addSubItem(header);
        for (long k = 0; k < items; k++)
            header->addSubItem(new ProjectItem(this, category, k));
    }
    if (hadSelection)
        object_method(model, S("regenerate_restoreselection"));
    root->treeHasChanged();
    repaint();
}

// ---- the sample model ----

namespace {

struct FakeItem {
    t_symbol* name;
    t_symbol* kind;
    // The same bits that ProjectItem::paintItem draws.
    long flags;
};

// The three lists run in step by category number: categories[i] accepts the kind accepts[i] and
// has the rows items[i]. They are pointers because object_alloc runs no C++ constructors; fake_new
// creates them and fake_free deletes them.
struct t_pv_fakedata {
    t_object ob;
    t_projectview* owner;
    std::vector<t_symbol*>* categories;
    std::vector<t_symbol*>* accepts;
    std::vector<std::vector<FakeItem>>* items;
};

// The sample uses the category's symbol as its reference, and symbols are unique, so comparing
// pointers is enough. Null or an unknown pointer gives -1.
long fake_category(t_pv_fakedata* x, void* category)
{
    for (size_t i = 0; i < x->categories->size(); i++)
        if ((*x->categories)[i] == category)
            return (long)i;
    return -1;
}

// Null for an unknown category or an index out of range. The pointer leads into a vector, so it is
// valid only until that list is changed.
FakeItem* fake_item(t_pv_fakedata* x, void* category, long index)
{
    long c = fake_category(x, category);
    if (c < 0 || index < 0 || index >= (long)(*x->items)[(size_t)c].size())
        return nullptr;
    return &(*x->items)[(size_t)c][(size_t)index];
}

void* fake_new(t_projectview* owner)
{
    auto* x = (t_pv_fakedata*)object_alloc(s_fake_class);
    if (!x)
        return nullptr;
    // Borrowed: the box owns this object, not the other way round. It is used to recognise the
    // box's own drags and to ask it for a refresh.
    x->owner = owner;
    x->categories =
        new std::vector<t_symbol*>{S("PATCHERS"), S("MEDIA"), S("CODE"), S("SETTINGS")};
    x->accepts = new std::vector<t_symbol*>{S("patcher"), S("audiofile"), S("javascript"),
                                            S("nothing-can-be-dragged-here")};
    auto I = [](const char* n, const char* k, long f) { return FakeItem{S(n), S(k), f}; };
    x->items = new std::vector<std::vector<FakeItem>>{
        {I("toplevel.kivpat", "patcher", 0), I("subpatcher1.kivpat", "patcher", 5),
         I("utility.kivpat", "patcher", 2)},
        {I("scream.aiff", "audiofile", 2), I("bball.mov", "moviefile", 0),
         I("dogbark.wav", "audiofile", 0), I("sweater.png", "imagefile", 0)},
        {I("manipulator.js", "javascript", 0), I("celery.js", "javascript", 0),
         I("argon.js", "javascript", 5), I("grub.js", "javascript", 5),
         I("shell.js", "javascript", 0)},
        {I("Open Actions", "file", 0), I("Search Paths", "file", 0),
         I("Preview Image", "imagefile", 0)},
    };
    return x;
}

void fake_free(t_pv_fakedata* x)
{
    delete x->categories;
    delete x->accepts;
    delete x->items;
}

long fake_getnumcategories(t_pv_fakedata* x) { return (long)x->categories->size(); }

void* fake_getcategoryreference(t_pv_fakedata* x, long index)
{
    return index >= 0 && index < (long)x->categories->size() ? (*x->categories)[(size_t)index]
                                                              : nullptr;
}

long fake_getnumitemsforcategory(t_pv_fakedata* x, void* category)
{
    long c = fake_category(x, category);
    return c < 0 ? 0 : (long)(*x->items)[(size_t)c].size();
}

// An unknown category leaves the name as the caller set it, which is null in the header's
// paintItem, so no text is drawn.
void fake_getcategoryheadername(t_pv_fakedata* x, void* category, const char** name)
{
    if (name && fake_category(x, category) >= 0)
        *name = ((t_symbol*)category)->name;
}

void fake_getitemincategory(t_pv_fakedata* x, void* category, long index, const char** name,
                            const char** kind, long* flags)
{
    if (FakeItem* it = fake_item(x, category, index)) {
        *name = it->name->name;
        *kind = it->kind->name;
        *flags = it->flags;
    }
}

// The sample items have no files behind them, so the tooltip gets the bare name.
void fake_getitempathname(t_pv_fakedata* x, void* category, long index, const char** text)
{
    if (FakeItem* it = fake_item(x, category, index))
        *text = it->name->name;
}

void fake_clicked(t_pv_fakedata* x, void* category, long index)
{
    if (fake_category(x, category) >= 0)
        post("click on %s item index %ld", ((t_symbol*)category)->name, index);
}

void fake_doubleclicked(t_pv_fakedata* x, void* category, long index)
{
    if (fake_category(x, category) >= 0)
        post("double-click on %s item index %ld", ((t_symbol*)category)->name, index);
}

// A path that can't be resolved gives null, which equals no accepted kind, so fake_cancatchels
// refuses it.
t_symbol* kind_of_path(t_symbol* path)
{
    t_symbol* kind = nullptr;
    char name[PATH_NAME_SIZE];
    short folder = 0;
    if (path && path_frompathname(path->name, &folder, name) == 0)
        filekind_getname(name, folder, &kind);
    return kind;
}

// All or nothing: a single file of another kind refuses the whole drop.
long fake_cancatchels(t_pv_fakedata* x, void* category, long, long ac, t_atom* av)
{
    long c = fake_category(x, category);
    if (c < 0 || ac <= 0 || !av)
        return 0;
    for (long i = 0; i < ac; i++)
        if (kind_of_path(atom_getsym(av + i)) != (*x->accepts)[(size_t)c])
            return 0;
    return 1;
}

long fake_catchels(t_pv_fakedata* x, void* category, long index, long ac, t_atom* av)
{
    long c = fake_category(x, category);
    if (c < 0 || !av)
        return 0;
    auto& list = (*x->items)[(size_t)c];
    // New rows go below the one dropped on, kept within the list. With three rows, index 1 gives
    // place 2, index 2 gives 3, which is the end, and index -1 gives 0.
    long at = std::min<long>(std::max<long>(index + 1, 0), (long)list.size());
    for (long i = 0; i < ac; i++) {
        t_symbol* path = atom_getsym(av + i);
        t_symbol* kind = kind_of_path(path);
        std::string name = path->name;
        size_t slash = name.find_last_of('/');
        if (slash != std::string::npos)
            name = name.substr(slash + 1);
        // Moving the place along keeps several files in the order they were dropped. Flag 2 keeps
        // the new rows from being marked as implicit.
        list.insert(list.begin() + at++, FakeItem{S(name.c_str()), kind ? kind : S("file"), 2});
    }
    return ac > 0 ? 1 : 0;
}

long fake_acceptsdrag(t_pv_fakedata* x, void* category, long, t_object* drag)
{
    long c = fake_category(x, category);
    return c >= 0 && jdrag_matchdragrole(drag, (*x->accepts)[(size_t)c], 0) ? 1 : 0;
}

long fake_dragdrop(t_pv_fakedata* x, void* category, long index, t_object* drag)
{
    long c = fake_category(x, category);
    if (c < 0 || !drag)
        return 0;
    const char* dragged = jdrag_getitemstring(drag, 0, 0, 0);
    if (!dragged || !dragged[0])
        return 0;
    t_symbol* name = S(dragged);
    auto& list = (*x->items)[(size_t)c];
    t_symbol* kind = (*x->accepts)[(size_t)c];
    // A drag that comes from this very box is a move: a row of that name leaves this list first
    // and keeps its flags. A drag from elsewhere adds a row with flag 2.
    if (jdrag_getobject(drag, 0) == (t_object*)x->owner) {
        long flags = 0;
        for (size_t i = 0; i < list.size(); i++)
            if (list[i].name == name) {
                flags = list[i].flags;
                list.erase(list.begin() + (long)i);
                break;
            }
        // The index was counted before the erase. Moving A onto row 2 of A, B, C leaves B, C, and
        // inserting at 2 gives B, C, A.
        long at = std::min<long>(std::max<long>(index, 0), (long)list.size());
        list.insert(list.begin() + at, FakeItem{name, kind, flags});
    } else {
        long at = std::min<long>(std::max<long>(index + 1, 0), (long)list.size());
        list.insert(list.begin() + at, FakeItem{name, kind, 2});
    }
    return 1;
}

long fake_getdragdescription(t_pv_fakedata* x, void* category, long index, t_symbol** name,
                             t_symbol** role)
{
    long c = fake_category(x, category);
    FakeItem* it = fake_item(x, category, index);
    // Category 3, SETTINGS, is fixed: its rows can't be dragged, and their menu has no revision
    // entry.
    if (!it || c == 3)
        return 0;
    *name = it->name;
    *role = it->kind;
    return 1;
}

long fake_getcontextualmenu(t_pv_fakedata* x, void* category, long index, long* count,
                            t_symbol*** entries)
{
    long c = fake_category(x, category);
    FakeItem* it = fake_item(x, category, index);
    if (!it)
        return 0;
    // The order matters, because fake_contextualmenuresult goes by position: 0 opens, 1 is the
    // dash, 2 removes and 3, when present, switches the revision.
    std::vector<t_symbol*> e = {S("Open"), S("-"), S("Remove From Project")};
    if (c != 3)
        e.push_back(S((it->flags & 4) ? "Use Global Revision" : "Create Local Revision"));
    // Allocated with sysmem_newptr because the row that asked frees it with sysmem_freeptr.
    auto* array = (t_symbol**)sysmem_newptr((unsigned long)(e.size() * sizeof(t_symbol*)));
    if (!array)
        return 0;
    std::copy(e.begin(), e.end(), array);
    *count = (long)e.size();
    *entries = array;
    return 1;
}

void fake_contextualmenuresult(t_pv_fakedata* x, void* category, long index, long chosen)
{
    long c = fake_category(x, category);
    FakeItem* it = fake_item(x, category, index);
    if (!it)
        return;
    if (chosen == 0) {
        post("opening the item %s", it->name->name);
    } else if (chosen == 2) {
        auto& list = (*x->items)[(size_t)c];
        // The item pointer is invalid after this. The refresh must follow, since the rows below
        // the removed one still carry their old indices.
        list.erase(list.begin() + index);
        object_method(x->owner, S("refresh"));
    } else if (chosen == 3 && c != 3) {
        // Flips one bit and leaves the rest, so 5 becomes 1. The name turns italic and the menu
        // then offers to create a local revision.
        it->flags ^= 4;
        object_method(x->owner, S("refresh"));
    }
}

void fake_initclass()
{
    if (s_fake_class)
        return;
    t_class* c = class_new("pv_fakedata", (method)fake_new, (method)fake_free,
                           (long)sizeof(t_pv_fakedata), nullptr, A_CANT, 0);
    struct M {
        method fn;
        const char* name;
    } ms[] = {
        {(method)fake_getnumcategories, "getnumcategories"},
        {(method)fake_getcategoryreference, "getcategoryreference"},
        {(method)fake_getnumitemsforcategory, "getnumitemsforcategory"},
        {(method)fake_getcategoryheadername, "getcategoryheadername"},
        {(method)fake_getitemincategory, "getitemincategory"},
        {(method)fake_getitempathname, "getitempathname"},
        {(method)fake_clicked, "categoryitemclicked"},
        {(method)fake_doubleclicked, "categoryitemdoubleclicked"},
        {(method)fake_cancatchels, "cancatchels"},
        {(method)fake_catchels, "catchels"},
        {(method)fake_acceptsdrag, "acceptsdrag"},
        {(method)fake_dragdrop, "dragdrop"},
        {(method)fake_getdragdescription, "getdragdescription"},
        {(method)fake_getcontextualmenu, "getcontextualmenu"},
        {(method)fake_contextualmenuresult, "contextualmenuresult"},
    };
    // These methods take raw pointers and write through some of them, so A_CANT bars them from
    // being sent as ordinary messages.
    for (const M& m : ms)
        class_addmethod(c, m.fn, m.name, A_CANT, 0);
    class_register(S("nobox"), c);
    s_fake_class = c;
}

// ---- the box ----

t_object* model_of(t_projectview* x) { return x->model ? x->model : x->fakedata; }

// Zero or a negative height keeps the old value and just redraws. treeHasChanged makes the tree
// ask its rows for their height again.
void projectview_size(t_projectview* x, double height)
{
    if (height > 0)
        s_projectview_height = height;
    if (ProjectViewComponent* c = component_of(x)) {
        c->getRoot()->treeHasChanged();
        c->repaint();
    }
    jbox_redraw(&x->b);
}

// Whoever changes the model's lists has to send this, or the rows keep stale indices. While the
// box has no component there is nothing to rebuild, and the next one reads the model when it is
// constructed.
void projectview_refresh(t_projectview* x)
{
    if (ProjectViewComponent* c = component_of(x))
        c->rebuild();
    jbox_redraw(&x->b);
}

void projectview_getname(t_projectview* x, t_symbol** out)
{
    if (out)
        *out = x->dragname;
}

void projectview_setname(t_projectview* x, t_symbol* s) { x->dragname = s ? s : S(""); }

// Writes nothing when no row is selected, and a selected header does not count as a row. Callers
// must therefore set their variables beforehand.
void projectview_getselection(t_projectview* x, void** category, long* index)
{
    ProjectViewComponent* c = component_of(x);
    auto* item = c ? dynamic_cast<ProjectItem*>(c->getTree().getSelectedItem(0)) : nullptr;
    if (!item)
        return;
    if (category)
        *category = item->getCategory();
    if (index)
        *index = item->getIndex();
}

// A category or index that is gone is quietly ignored, so a remembered selection can be given back
// after items were removed.
void projectview_restoreselection(t_projectview* x, void* category, long index)
{
    ProjectViewComponent* c = component_of(x);
    if (!c || !category || index < 0)
        return;
    ProjectCategoryHeaderItem* h = c->headerFor(category);
    if (!h || index >= h->getNumSubItems())
        return;
    h->getSubItem((int)index)->setSelected(true, true);
}

void projectview_deselect(t_projectview* x)
{
    if (ProjectViewComponent* c = component_of(x))
        c->getTree().clearSelectedItems();
}

void projectview_newpatcherview(t_projectview* x, t_object* view)
{
    // The constructor already builds the tree from the model, so the model must be known by now;
    // projectview_new sees to that.
    auto* c = new ProjectViewComponent(x, view, model_of(x));
    c->setVisible(true);
    object_method(view, S("setcontainedcomponent"), x, c);
    // The weak pointer is made for the first view and reused for later ones, so the box refers to
    // the component made last.
    if (!x->component)
        x->component = new juce::Component::SafePointer<ProjectViewComponent>();
    *x->component = c;
}

// The view owns the component and frees it.
void projectview_freepatcherview(t_projectview* x, t_object* view)
{
    if (x->component)
        *x->component = nullptr;
    // The view may still be attached when it goes, so the attachment is dropped here as well as in
    // projectview_invis.
    if (x->visibleview == view) {
        object_detach_byptr(x, view);
        x->visibleview = nullptr;
    }
}

// Keeps the box attached to one view at a time, so that projectview_notify hears of its changes.
// The early return prevents attaching twice to the same view.
void projectview_vis(t_projectview* x, t_object* view)
{
    if (x->visibleview == view)
        return;
    if (x->visibleview)
        object_detach_byptr(x, x->visibleview);
    x->visibleview = view;
    if (view)
        object_attach_byptr(x, view);
}

// A report for a view other than the attached one changes nothing.
void projectview_invis(t_projectview* x, t_object* view)
{
    if (!view || x->visibleview != view)
        return;
    object_detach_byptr(x, view);
    x->visibleview = nullptr;
}

// Makes the box follow the visible part of the attached view, so that the tree fills it. Other
// notifications are left to jbox_notify.
void* projectview_notify(t_projectview* x, t_symbol* s, t_symbol* msg, void* sender, void* data)
{
    if (sender && sender == x->visibleview && msg == S("attr_modified") && data &&
        (t_symbol*)object_method(data, S("getname")) == S("visiblecanvasrect")) {
        t_rect r = {0, 0, 0, 0};
        long ac = 0;
        t_atom* av = nullptr;
        if (object_attr_getvalueof(sender, S("visiblecanvasrect"), &ac, &av) == 0 && ac >= 4 &&
            av) {
            // Only the size is taken over and the origin stays at 0, 0: a visible rectangle of 40
            // 60 300 500 makes the box 0 0 300 500.
            r.width = atom_getfloat(av + 2);
            r.height = atom_getfloat(av + 3);
            jbox_set_patching_rect((t_object*)x, &r);
        }
        // Since av went in as null, the attribute call allocated the atoms itself. They are freed
        // even when there were too few to use.
        if (av)
            sysmem_freeptr(av);
        return nullptr;
    }
    return jbox_notify(&x->b, s, msg, sender, data);
}

void* projectview_new(t_symbol*, long ac, t_atom* av)
{
    t_dictionary* d = object_dictionaryarg(ac, av);
    if (!d)
        return nullptr;
    auto* x = static_cast<t_projectview*>(object_alloc(s_class));
    if (!x)
        return nullptr;
    // Set before jbox_new, because a failure there frees the object, and projectview_free reads
    // these fields.
    x->model = nullptr;
    x->dragrole = S("");
    x->dragname = S("");
    x->visibleview = nullptr;
    x->fakedata = nullptr;
    x->component = nullptr;
    if (jbox_new(&x->b, kBoxFlags, ac, av) != 0) {
        object_free(x);
        return nullptr;
    }
    x->b.firstin = (t_object*)x;
    // Must come before the test below: the dictionary may set the model attribute, and a sample
    // model is made only if it did not.
    attr_dictionary_process(x, d);
    if (!x->model)
        x->fakedata = (t_object*)object_new(S("nobox"), S("pv_fakedata"), x);
    jbox_ready(&x->b);
    return x;
}

void projectview_free(t_projectview* x)
{
    if (x->visibleview)
        object_detach_byptr(x, x->visibleview);
    jbox_free(&x->b);
    // Only the sample model belongs to the box. A model that was given to it is left alone.
    if (x->fakedata)
        object_free(x->fakedata);
    // Deletes the weak pointer itself, not the component it refers to.
    delete x->component;
}

}  // namespace

// Any object may be passed in: the class is compared before the cast, and another kind of box
// gives null.
ProjectViewComponent* projectview_getcomponent(t_object* box)
{
    return box && s_class && object_class(box) == s_class
               ? component_of(reinterpret_cast<t_projectview*>(box))
               : nullptr;
}

t_object* projectview_getmodel(t_object* box)
{
    return box && s_class && object_class(box) == s_class
               ? model_of(reinterpret_cast<t_projectview*>(box))
               : nullptr;
}

double projectview_rowheight(void) { return s_projectview_height; }

extern "C" void projectview_initclass(void)
{
    if (s_class)
        return;
    // Registered first, because projectview_new creates the sample model by its class name.
    fake_initclass();
    t_class* c = class_new("projectview", (method)projectview_new, (method)projectview_free,
                           (long)sizeof(t_projectview), nullptr, A_GIMME, 0);
    // Has the box created from a dictionary, which projectview_new depends on: it returns null
    // without one.
    c->c_flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    class_addmethod(c, (method)projectview_size, "size", A_FLOAT, 0);
    class_addmethod(c, (method)projectview_refresh, "refresh", 0);
    class_addmethod(c, (method)projectview_getname, "getname", A_CANT, 0);
    class_addmethod(c, (method)projectview_setname, "setname", A_CANT, 0);
    class_addmethod(c, (method)projectview_getselection, "getselection", A_CANT, 0);
    class_addmethod(c, (method)projectview_restoreselection, "restoreselection", A_CANT, 0);
    class_addmethod(c, (method)projectview_deselect, "deselect", 0);
    class_addmethod(c, (method)projectview_notify, "notify", A_CANT, 0);
    class_addmethod(c, (method)projectview_vis, "patcherview_vis", A_CANT, 0);
    class_addmethod(c, (method)projectview_invis, "patcherview_invis", A_CANT, 0);
    class_addmethod(c, (method)projectview_newpatcherview, "newpatcherview", A_CANT, 0);
    class_addmethod(c, (method)projectview_freepatcherview, "freepatcherview", A_CANT, 0);
    // An object pointer passed in the form of a long. It means something only while the program
    // runs, so the attribute is marked invisible.
    class_addattr(c, attr_offset_new("model", S("long"), 0, nullptr, nullptr,
                                     (long)offsetof(t_projectview, model)));
    class_attr_addattr_parse(c, "model", "invisible", "long", 0, "1");
    class_addattr(c, attr_offset_new("dragrole", S("symbol"), 0, nullptr, nullptr,
                                     (long)offsetof(t_projectview, dragrole)));
    class_attr_addattr_parse(c, "patching_rect", "default", "float64", 0, "0. 0. 200. 200.");
    class_register(S("box"), c);
    s_class = c;
}
