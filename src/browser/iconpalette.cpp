// iconpalette.cpp: the icon palette box. A filter of the category database
// becomes category records of picture records; each view shows them as a
// tree of category headers, each over one grid item of pictures. The box
// keeps the filter's table until the next filter, since the records made
// for query results live in it.

#include "browser/iconpalette.h"

#include <cmath>
#include <map>

#include "browser/objdata.h"
#include "graphics/graphics_internal.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/attr_attrs.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/juce_interop.h"
#include "kiv/memory.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/registry.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"
#include "shell/look_and_feel.h"
#include "view/jdrag_internal.h"

// A picture record; a drag or a patcher asks it its name.
struct t_iconinfo {
    // The object header has to come first, because object_alloc returns this block as an object
    // and the message system reads it as one.
    t_object ob;
    t_symbol* name;
    t_symbol* digest;
    // Borrowed from the filter result table, not owned: the class has no free method, so freeing a
    // picture record leaves this dictionary alone. The table must therefore outlive the record.
    t_dictionary* record;
    t_symbol* pic;
    t_symbol* action;
    t_symbol* caption;
    t_symbol* dragrole;
};

// One category of the current filter result. The vector holds raw pointers, so destroying or
// copying this struct frees and duplicates no picture record; free_categories is what releases
// them.
struct IconCatInfo {
    t_symbol* name;
    char open = 1;
    char showsall = 1;
    std::vector<t_iconinfo*> pictures;
};

// The box itself. object_alloc makes the block without running C++ constructors, so the vector and
// the SafePointer are held through plain pointers, which iconpalette_new sets to null and
// iconpalette_free deletes.
struct t_iconpalette {
    t_jbox b;
    t_symbol* dragrole;
    t_atom_long xsize;
    t_atom_long ysize;
    t_symbol* fontname;
    t_symbol* selectedname;
    double scrollpos;
    std::vector<IconCatInfo>* categories;
    t_hashtab* shown;  // the filter result the records point into
    juce::Component::SafePointer<ContainedComponent>* component;
};

namespace {

t_symbol* S(const char* s) { return gensym(s); }

t_class* s_class = nullptr;
t_class* s_info_class = nullptr;
constexpr long kBoxFlags = 67;  // the object is its first inlet, no frame, grows both ways
// Open or closed state by untranslated category name. It is one table for the whole process, so
// states outlive a component and are shared by palettes that show a category of the same name.
std::map<juce::String, bool>& opentable()
{
    static std::map<juce::String, bool> table;
    return table;
}

juce::String tr(t_symbol* s) { return juce::String::fromUTF8(s ? s->name : ""); }

// Gives null for a null dictionary, a missing key or an entry that isn't a symbol, so callers can
// chain fallbacks on the result.
t_symbol* text_entry(t_dictionary* d, const char* key)
{
    t_symbol* s = nullptr;
    return d && dictionary_getsym(d, S(key), &s) == 0 && s ? s : nullptr;
}

void info_getname(t_iconinfo* x, t_symbol** name) { *name = x->name; }

// Builds a picture record over a dictionary it keeps pointing into. Missing texts fall back in a
// chain: the caption takes the action, the action takes the name, and the name takes the empty
// symbol. A record with just the name "dial" thus has "dial" for all three. A missing pic stays
// null until regenerateTree fills it in.
t_iconinfo* info_new(t_dictionary* record)
{
    auto* x = static_cast<t_iconinfo*>(object_alloc(s_info_class));
    if (!x)
        return nullptr;
    t_symbol* name = text_entry(record, "name");
    x->name = name ? name : S("");
    t_symbol* digest = text_entry(record, "digest");
    x->digest = digest ? digest : S("");
    x->record = record;
    x->pic = text_entry(record, "pic");
    t_symbol* action = text_entry(record, "palette_action");
    x->action = action ? action : x->name;
    t_symbol* caption = text_entry(record, "palette_caption");
    x->caption = caption ? caption : x->action;
    x->dragrole = S("object");
    return x;
}

// Releases the picture records and then the vector. It must run before the filter table is freed,
// as the records hold dictionaries of that table. Null is accepted, for a box that was never
// filtered.
void free_categories(std::vector<IconCatInfo>* cats)
{
    if (!cats)
        return;
    for (IconCatInfo& c : *cats)
        for (t_iconinfo* p : c.pictures)
            object_free(p);
    delete cats;
}

// The component of the view made last, or null when there was no view or its component has been
// deleted, since a SafePointer clears itself then. Callers have to test the result each time.
ContainedComponent* component_of(t_iconpalette* x)
{
    return x->component ? x->component->getComponent() : nullptr;
}

// Goes through the attribute rather than writing the field, so that the change passes the object
// system's attribute handling. A null name becomes the empty symbol, which stands for no
// selection.
void set_selectedname(t_iconpalette* x, t_symbol* name)
{
    object_attr_setsym(x, S("selectedname"), name ? name : S(""));
}

// ---- messages ----

void iconpalette_performfilter(t_iconpalette* x, t_objdata_filterfn filter, void* data, long flags,
                               long kindcount, t_object** kinds)
{
    // The new table and records are built completely while the old ones are still alive, since the
    // old categories are read below and the visible tree still belongs to them.
    t_hashtab* table = objdata_performfilter(filter, data, flags, kindcount, kinds);
    std::vector<IconCatInfo>* old = x->categories;
    auto* fresh = new std::vector<IconCatInfo>();
    for (t_objcategory* c : objdata_sortedcategories(table)) {
        IconCatInfo info;
        info.name = c->name;
        // Categories are matched by symbol pointer, which works because gensym gives one symbol
        // for each name. A category that wasn't in the last result keeps the defaults of 1.
        if (old)
            for (const IconCatInfo& o : *old)
                if (o.name == c->name) {
                    info.open = o.open;
                    info.showsall = o.showsall;
                }
        for (long i = 0, n = (long)linklist_getsize(c->objects); i < n; i++)
            if (t_iconinfo* p =
                    info_new(static_cast<t_dictionary*>(linklist_getindex(c->objects, i))))
                info.pictures.push_back(p);
        fresh->push_back(std::move(info));
    }
    // This must be set before the tree is regenerated, because regenerateTree reads the categories
    // from the box.
    x->categories = fresh;
    // The open states are read from the old tree's headers, so they are saved before
    // regenerateTree clears them. A component still marked as just made is skipped, which leaves
    // the states already in the shared table as they were.
    ContainedComponent* comp = component_of(x);
    if (comp && !comp->justmade)
        comp->saveCategoryDisclosureStates();
    // The tree's items point at the old records until it is made again.
    if (comp)
        comp->regenerateTree();
    // Old records go first and the table they point into second. The new table is then kept until
    // the next filter or until the box is freed.
    free_categories(old);
    if (x->shown)
        object_free(x->shown);
    x->shown = table;
    if (comp)
        comp->justmade = false;
}

// Hands out a newly allocated array that the caller has to free; the symbols in it are not copies.
// With no categories or a failed allocation the count is 0 and names is left untouched, so callers
// must look at the count first.
void iconpalette_getcategories(t_iconpalette* x, long* count, t_symbol*** names)
{
    *count = 0;
    long n = x->categories ? (long)x->categories->size() : 0;
    if (!n)
        return;
    auto* out = reinterpret_cast<t_symbol**>(sysmem_newptr(sizeof(t_symbol*) * (size_t)n));
    if (!out)
        return;
    for (long i = 0; i < n; i++)
        out[i] = (*x->categories)[(size_t)i].name;
    *count = n;
    *names = out;
}

void iconpalette_scrolltocategory(t_iconpalette* x, t_symbol* name)
{
    if (ContainedComponent* c = component_of(x))
        c->scrollToCategory(tr(name));
}

// A null or empty name opens every section. Any other name opens the sections with that name and
// closes the rest, so a name that matches nothing closes them all.
void iconpalette_disclosecategory(t_iconpalette* x, t_symbol* name)
{
    ContainedComponent* c = component_of(x);
    if (!c)
        return;
    if (!name || name == S(""))
        c->discloseAllSections();
    else
        c->discloseOnlySection(tr(name));
}

// Counts pictures in open sections only, so the result changes as headers are opened and closed.
// Without a component it is 0, even if a filter has filled the categories.
long iconpalette_count(t_iconpalette* x)
{
    ContainedComponent* c = component_of(x);
    return c ? c->getItemCount() : 0;
}

void iconpalette_getname(t_iconpalette* x, t_symbol** name) { *name = x->selectedname; }

void iconpalette_dragobjectcreated(t_iconpalette* x, t_object* made)
{
    object_notify(x, S("dragobjectcreated"), made);
}

void iconpalette_iconaltclicked(t_iconpalette* x, t_symbol* name)
{
    object_notify(x, S("iconaltclicked"), name);
}

// Item heights and column counts depend on the cell size, so the tree has to measure its items
// again before it repaints; a repaint alone would keep the old row heights.
void refresh(t_iconpalette* x)
{
    if (ContainedComponent* c = component_of(x)) {
        if (c->root)
            c->root->treeHasChanged();
        c->tree.repaint();
    }
    jbox_redraw(&x->b);
}

void iconpalette_setparams(t_iconpalette* x, t_symbol*, long ac, t_atom* av)
{
    // These are the parameters shared by every palette, though just this box is redrawn at the
    // end.
    IconPaletteParams& p = iconpalette_params();
    double* slots[] = {&p.iconsize, &p.fontheight, &p.hmargin, &p.topmargin,
                       &p.gap,      &p.textborder, &p.iconborder};
    // Arguments are taken by position. One that isn't a number leaves its slot unchanged but still
    // uses up the position, and arguments past the seventh are ignored.
    for (long i = 0; i < ac && i < 7; i++)
        if (atom_gettype(av + i) == A_LONG || atom_gettype(av + i) == A_FLOAT)
            *slots[i] = atom_getfloat(av + i);
    refresh(x);
}

void iconpalette_size(t_iconpalette* x, t_atom_long w, t_atom_long h)
{
    // A cell of no size would leave the grid without a column.
    x->xsize = w > 0 ? w : 1;
    x->ysize = h > 0 ? h : 1;
    refresh(x);
}

// Setting the attribute goes through iconpalette_size, so a width of 0 or less becomes 1 and the
// grid is laid out again, just as with the size message. An empty argument list changes nothing.
t_kiv_err set_xsize(t_iconpalette* x, void*, long ac, t_atom* av)
{
    if (ac > 0)
        iconpalette_size(x, atom_getlong(av), x->ysize);
    return 0;
}

t_kiv_err set_ysize(t_iconpalette* x, void*, long ac, t_atom* av)
{
    if (ac > 0)
        iconpalette_size(x, x->xsize, atom_getlong(av));
    return 0;
}

// Makes the component for a view and hands it to that view. The box keeps just a SafePointer and
// doesn't delete the component itself. With several views the pointer follows the newest one, and
// the messages that go through component_of reach that one alone.
void iconpalette_newpatcherview(t_iconpalette* x, t_object* view)
{
    auto* c = new ContainedComponent(x);
    c->setVisible(true);
    object_method(view, S("setcontainedcomponent"), x, c);
    if (!x->component)
        x->component = new juce::Component::SafePointer<ContainedComponent>();
    *x->component = c;
}

// Saves the open states while the headers still exist, so that the next component's regenerateTree
// can restore them, and then forgets the component without deleting it.
void iconpalette_freepatcherview(t_iconpalette* x, t_object*)
{
    if (ContainedComponent* c = component_of(x)) {
        c->saveCategoryDisclosureStates();
        *x->component = nullptr;
    }
}

void iconpalette_nothing(t_iconpalette*, t_object*) {}

void* iconpalette_notify(t_iconpalette* x, t_symbol* s, t_symbol* msg, void* sender, void* data)
{
    return jbox_notify(&x->b, s, msg, sender, data);
}

void* iconpalette_new(t_symbol*, long ac, t_atom* av)
{
    t_dictionary* d = object_dictionaryarg(ac, av);
    if (!d)
        return nullptr;
    auto* x = static_cast<t_iconpalette*>(object_alloc(s_class));
    if (!x)
        return nullptr;
    // The defaults are written before attr_dictionary_process, so saved attributes override them.
    // The pointers must be null before jbox_new, because its failure path calls object_free, and
    // iconpalette_free then looks at categories, shown and component.
    x->dragrole = S("object");
    x->xsize = 68;
    x->ysize = 54;
    x->fontname = S("");
    x->selectedname = S("");
    x->scrollpos = 0;
    x->categories = nullptr;
    x->shown = nullptr;
    x->component = nullptr;
    if (jbox_new(&x->b, kBoxFlags, ac, av) != 0) {
        object_free(x);
        return nullptr;
    }
    x->b.firstin = (t_object*)x;
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

// Keeps the same order as performfilter: the picture records are freed before the table that holds
// their dictionaries. The delete at the end releases the SafePointer holder, not the component it
// refers to.
void iconpalette_free(t_iconpalette* x)
{
    jbox_free(&x->b);
    free_categories(x->categories);
    x->categories = nullptr;
    if (x->shown)
        object_free(x->shown);
    delete x->component;
}

juce::Colour grey60() { return juce::Colour(60, 60, 60); }

}  // namespace

// ---- geometry ----

IconPaletteParams& iconpalette_params()
{
    static IconPaletteParams p;
    return p;
}

// Lays out one cell in the cell's own units: the icon is a centred square sized as a share of the
// width, and the caption sits below it. An unselected caption is held to 95% of the cell, a
// selected one may spill over. In a 68 wide cell at x 0, a caption of 100 becomes 64.6 wide from
// 1.7, or when selected 100 wide from -16.
IconCellGeometry iconpalette_cell(float x, float y, float w, float h, float captionwidth,
                                  bool selected)
{
    const IconPaletteParams& p = iconpalette_params();
    IconCellGeometry out;
    const float s = (float)p.iconsize * w;
    out.icon = {x + w / 2 - s / 2, y + (float)p.topmargin * h, s, s};
    const float top = y + (float)p.topmargin * h + s + (float)p.gap * h;
    float cw = selected ? captionwidth : std::min(captionwidth, 0.95f * w);
    out.caption = {x + w / 2 - cw / 2, top, cw, (float)p.fontheight * h};
    return out;
}

// ---- the header items ----

ContainerItem::ContainerItem(t_iconpalette* b, juce::TreeView* t, bool isroot,
                             const juce::String& n)
    : box(b), tree(t), root(isroot), name(n)
{
}

// The item count covers open sections only, so opening or closing a header changes it and
// listeners are told to ask again. The hidden root is left out, as it isn't a section.
void ContainerItem::itemOpennessChanged(bool)
{
    if (!root)
        object_notify(box, S("countchanged"), nullptr);
}

void ContainerItem::paintItem(juce::Graphics& g, int width, int height)
{
    // The name is translated here, at painting, while the field keeps the original text, because
    // scrolling, disclosure and the saved open states all look headers up by it.
    juce::Font font = font_make("Arial", true, false, 13.f);
    KivLookAndFeel::shared().paintSectionHeader(
        g, width, height, isSelected(), juce::String::fromUTF8(str_tr(name.toRawUTF8())), false,
        isOpen() && getNumSubItems() > 0, font, {}, true);
}

void ContainerItem::paintOpenCloseButton(juce::Graphics& g, const juce::Rectangle<float>& area,
                                         juce::Colour, bool)
{
    juce::Graphics::ScopedSaveState keep(g);
    // The header background fills its whole clip: keep it to the button.
    g.reduceClipRegion(area.toNearestInt());
    g.setOrigin(area.getPosition().toInt());
    KivLookAndFeel::shared().fillHeaderBackground(g, (int)area.getWidth(), (int)area.getHeight(),
                                                  isSelected(), true);
    const float h = area.getHeight();
    juce::Path tri;
    if (isOpen())
        tri.addTriangle(9.f, h / 2 - 4, 13.5f, h / 2 + 4, 18.f, h / 2 - 4);
    else
        tri.addTriangle(10.f, h / 2 - 4.5f, 17.f, h / 2, 10.f, h / 2 + 4.5f);
    g.setColour(isSelected() ? juce::Colours::white : grey60());
    g.fillPath(tri);
}

void ContainerItem::itemSelectionChanged(bool isNowSelected)
{
    if (isNowSelected)
        updateSelection();
}

void ContainerItem::updateSelection()
{
    // A header takes the selection from every grid, leaving the name.
    if (!tree || !tree->getRootItem())
        return;
    juce::TreeViewItem* top = tree->getRootItem();
    for (int i = 0; i < top->getNumSubItems(); i++) {
        juce::TreeViewItem* header = top->getSubItem(i);
        // A grid's selected icon is separate from the tree's own item selection, so it has to be
        // cleared by hand in each grid, or an icon would stay lit next to the selected header.
        for (int k = 0; k < header->getNumSubItems(); k++)
            if (auto* grid = dynamic_cast<PaletteItem*>(header->getSubItem(k)))
                if (grid->selected != -1) {
                    grid->selected = -1;
                    grid->repaintItem();
                }
    }
}

// ---- the grid items ----

PaletteItem::PaletteItem(std::unique_ptr<Category> c, t_iconpalette* b)
    : category(std::move(c)), box(b)
{
}

// The tree's own width for this item, or the width of the last paint while the tree has none to
// give. Hit testing, height and key moves all depend on this, so their columns agree with the
// painted ones.
int PaletteItem::gridWidth() const
{
    int w = getItemPosition(false).getWidth();
    return w > 0 ? w : lastwidth;
}

// Whole columns that fit, at least one, and rows rounded up. A width of 300 with cells of 68 gives
// 4 columns, and 10 icons then need (10 + 3) / 4 = 3 rows. No icons gives 0 rows.
void PaletteItem::getIconGrid(int width, int& columns, int& rows) const
{
    const int xs = (int)std::max<t_atom_long>(box->xsize, 1);
    columns = std::max(width / xs, 1);
    const int n = (int)category->icons.size();
    rows = (n + columns - 1) / columns;
}

// The height follows the column count, so it has to be asked again whenever the width or cell size
// changes. Three rows of 54 give 3 * 54 + 8 = 170.
int PaletteItem::getItemHeight() const
{
    int columns = 1, rows = 0;
    getIconGrid(gridWidth(), columns, rows);
    return rows * (int)box->ysize + 8;
}

// Turns a point in the item into an icon index, or -1 if it misses. With 4 columns of 68 by 54
// cells, the point (150, 60) is column 2, row 1, index 6. The cell alone isn't enough: the point
// must also lie in the icon square or the caption.
int PaletteItem::findIcon(juce::Point<float> p, int width) const
{
    int columns = 1, rows = 0;
    getIconGrid(width, columns, rows);
    const float xs = (float)box->xsize, ys = (float)box->ysize;
    if (p.x < 0 || p.y < 0)
        return -1;
    const int column = (int)std::floor(p.x / xs), row = (int)std::floor(p.y / ys);
    const int index = row * columns + column;
    // The column is checked as well as the index, since a point in the strip right of the last
    // column would otherwise count as the first icon of the next row.
    if (column >= columns || index >= (int)category->icons.size())
        return -1;
    const PaletteIcon& icon = *category->icons[(size_t)index];
    // Measured as an unselected cell, so the part of a selected caption that spills over its
    // neighbours doesn't count as a hit.
    IconCellGeometry cell = iconpalette_cell(column * xs, row * ys, xs, ys,
                                             icon.font.getStringWidthFloat(icon.caption), false);
    return cell.icon.contains(p) || cell.caption.contains(p) ? index : -1;
}

void PaletteItem::drawIcon(juce::Graphics& g, int index, float x, float y, bool isselected)
{
    PaletteIcon& icon = *category->icons[(size_t)index];
    const IconPaletteParams& p = iconpalette_params();
    const float w = (float)box->xsize, h = (float)box->ysize;
    // The height set here stays in the icon's font, so findIcon later measures the caption at the
    // size it was last drawn.
    icon.font.setHeight((float)p.fontheight * h);
    IconCellGeometry cell =
        iconpalette_cell(x, y, w, h, icon.font.getStringWidthFloat(icon.caption), isselected);
    if (isselected) {
        const float ib = (float)p.iconborder * h, tb = (float)p.textborder * h;
        // One gradient runs from the top of the lit icon to the bottom of the lit caption, so the
        // two rounded boxes shade as a single piece.
        juce::Rectangle<float> iconlit = cell.icon.expanded(ib), textlit = cell.caption.expanded(tb);
        g.setGradientFill(juce::ColourGradient(juce::Colour(179, 189, 220), 0, iconlit.getY(),
                                               juce::Colour(70, 70, 88), 0, textlit.getBottom(),
                                               false));
        g.fillRoundedRectangle(iconlit, 2 * ib);
        g.fillRoundedRectangle(textlit, 2 * tb);
    }
    if (icon.picture)
        icon.picture->drawWithin(g, cell.icon,
                                 juce::RectanglePlacement::xMid | juce::RectanglePlacement::yTop,
                                 1.f);
    g.setColour(isselected ? juce::Colour(169, 236, 0) : grey60());
    g.setFont(icon.font);
    g.drawText(icon.caption, cell.caption, juce::Justification::centred, true);
    if (!icon.badgeloaded) {
        // The flag is set before the lookup, so an icon without a badge is asked about once and
        // not at every paint.
        icon.badgeloaded = true;
        if (t_symbol* badge = objdata_classcategorybadge(gensym(icon.caption.toRawUTF8())))
            jsvg_load_drawable(badge, &icon.badge);
    }
    if (icon.badge) {
        // The badge is 35% of the icon's width and starts at 65%, so its right edge meets the
        // icon's. For an icon of 40 it is 14 across and starts 26 in, with the drawing inset to
        // 13.
        const float s = cell.icon.getWidth(), d = 0.35f * s;
        const float cx = cell.icon.getX() + 0.65f * s, cy = cell.icon.getY();
        g.setColour(juce::Colours::black.withAlpha(0.3f));
        g.fillEllipse(cx - 2, cy + 2, d, d);
        g.setColour(juce::Colours::white);
        g.drawEllipse(cx, cy, d, d, 3.f);
        const float side = std::max(d - 1, 0.f);
        icon.badge->drawWithin(g, {cx + 0.5f, cy + 0.5f, side, side},
                               juce::RectanglePlacement::stretchToFit, 1.f);
    }
}

void PaletteItem::paintItem(juce::Graphics& g, int width, int)
{
    // Kept for gridWidth, which falls back on it when the tree reports no width.
    lastwidth = width;
    g.fillAll(juce::Colour(232, 232, 232));
    int columns = 1, rows = 0;
    getIconGrid(width, columns, rows);
    const float xs = (float)box->xsize, ys = (float)box->ysize;
    // The selected icon is left out here and drawn after the others, since its highlight and full
    // caption may reach over neighbouring cells.
    for (int i = 0; i < (int)category->icons.size(); i++)
        if (i != selected)
            drawIcon(g, i, (i % columns) * xs, (i / columns) * ys, false);
    if (selected >= 0 && selected < (int)category->icons.size())
        drawIcon(g, selected, (selected % columns) * xs, (selected / columns) * ys, true);
}

// Call this after changing the selected index. It clears the other grids, so at most one icon is
// lit in the whole tree, and then writes the icon's action, not its caption, to the selectedname
// attribute; an index of -1 writes the empty symbol.
void PaletteItem::selectionChanged()
{
    if (juce::TreeView* tree = getOwnerView())
        if (juce::TreeViewItem* top = tree->getRootItem())
            for (int i = 0; i < top->getNumSubItems(); i++) {
                juce::TreeViewItem* header = top->getSubItem(i);
                for (int k = 0; k < header->getNumSubItems(); k++)
                    if (auto* grid = dynamic_cast<PaletteItem*>(header->getSubItem(k)))
                        if (grid != this && grid->selected != -1) {
                            grid->selected = -1;
                            grid->repaintItem();
                        }
            }
    repaintItem();
    set_selectedname(box, selected >= 0 ? gensym(category->icons[(size_t)selected]
                                                     ->action.toRawUTF8())
                                        : S(""));
}

void PaletteItem::notifyAltClick()
{
    if (selected >= 0)
        iconpalette_iconaltclicked(box,
                                   gensym(category->icons[(size_t)selected]->action.toRawUTF8()));
}

void PaletteItem::itemClicked(const juce::MouseEvent& e)
{
    int hit = findIcon(e.position, gridWidth());
    // The selection is updated before the alt notice, which reads the selected icon. An alt click
    // on an icon that is already selected sends just that notice, and a click between icons clears
    // the selection.
    if (hit >= 0) {
        if (hit != selected) {
            selected = hit;
            selectionChanged();
        }
        if (e.mods.isAltDown())
            notifyAltClick();
    } else if (selected != -1) {
        selected = -1;
        selectionChanged();
    }
}

void PaletteItem::itemDoubleClicked(const juce::MouseEvent& e)
{
    // Both clicks must agree: the notice goes out only if the point is on the icon that is
    // selected, so a double click on empty space does nothing.
    int hit = findIcon(e.position, gridWidth());
    if (hit >= 0 && hit == selected)
        object_notify(box, S("action"), S("makeone"));
}

// Wraps the palette box as the source of a new drag object and returns its text form. With no
// selection, no component or no drag object it returns an empty var, which tells JUCE not to start
// a drag.
juce::var PaletteItem::getDragSourceDescription()
{
    ContainedComponent* c = component_of(box);
    if (selected < 0 || !c)
        return {};
    // The component owns one drag object at a time. The last one is released here when another
    // drag begins, or in the component's destructor.
    if (c->drag)
        object_free(c->drag);
    t_jdrag* d = jdrag_new();
    c->drag = reinterpret_cast<t_object*>(d);
    if (!d)
        return {};
    jdrag_addsource(d, reinterpret_cast<t_object*>(box), nullptr);
    return juce::String(jdrag_tostring(d));
}

// The picture under the pointer is one cell on a transparent ground, drawn unselected so that the
// highlight doesn't travel along. With nothing selected the image stays blank.
juce::Image PaletteItem::dragImage()
{
    juce::Image image(juce::Image::ARGB, (int)box->xsize, (int)box->ysize, true);
    if (selected >= 0) {
        juce::Graphics g(image);
        drawIcon(g, selected, 0, 0, false);
    }
    return image;
}

// True means the key is used up, even if nothing moved; false lets the caller pass it to the tree,
// which can then leave this grid. Up from the first row and down from the last return false, while
// left and right at a row's end return true, so they neither wrap nor reach the tree.
bool PaletteItem::moveSelection(const juce::KeyPress& key)
{
    int c = 1, r = 0;
    getIconGrid(gridWidth(), c, r);
    const int n = (int)category->icons.size();
    if (n == 0)
        return false;
    const int a = selected;
    int next = a;
    // With no icon selected the grid is entered from outside: down starts at the first icon, up at
    // the first icon of the last row. Ten icons in 4 columns give (3 - 1) * 4 = 8. Left and right
    // are used up without selecting anything.
    if (a < 0) {
        if (key == juce::KeyPress::upKey)
            next = (r - 1) * c;
        else if (key == juce::KeyPress::downKey)
            next = 0;
        else if (key != juce::KeyPress::leftKey && key != juce::KeyPress::rightKey)
            return false;
    } else if (key == juce::KeyPress::upKey) {
        if (a < c)
            return false;
        next = a - c;
    } else if (key == juce::KeyPress::downKey) {
        if (a / c >= r - 1)
            return false;
        // The row below may be short, so the index is held to the last icon. With 10 icons in 4
        // columns, down from 7 would be 11 and becomes 9.
        next = std::min(a + c, n - 1);
    } else if (key == juce::KeyPress::rightKey) {
        if (c <= 1 || a % c == c - 1)
            return true;
        next = std::min(a + 1, n - 1);
    } else if (key == juce::KeyPress::leftKey) {
        if (c <= 1 || a % c == 0)
            return true;
        next = a - 1;
    } else {
        return false;
    }
    if (next != a) {
        selected = next;
        selectionChanged();
    }
    return true;
}

// ---- the component ----

ContainedComponent::ContainedComponent(t_iconpalette* b) : box(b)
{
    // Sections start open unless a saved state says otherwise. The tree refuses keyboard focus so
    // that keys reach this component's keyPressed first, which shares them out between headers,
    // grids and the tree.
    tree.setIndentSize(24);
    tree.setDefaultOpenness(true);
    tree.setRootItemVisible(false);
    tree.setMultiSelectEnabled(false);
    tree.setWantsKeyboardFocus(false);
    tree.setColour(juce::TreeView::linesColourId, juce::Colours::transparentBlack);
    tree.setColour(juce::TreeView::backgroundColourId, juce::Colour(232, 232, 232));
    setWantsKeyboardFocus(true);
    addAndMakeVisible(tree);
    // The root is hidden but must be open, or none of the headers below it would show. It has to
    // be set before regenerateTree, which adds its items to it.
    root = std::make_unique<ContainerItem>(box, &tree, true, "root");
    tree.setRootItem(root.get());
    root->setOpen(true);
    regenerateTree();
}

ContainedComponent::~ContainedComponent()
{
    // The tree doesn't own its root item, so it is detached before the root is destroyed.
    tree.setRootItem(nullptr);
    if (drag)
        object_free(drag);
}

void ContainedComponent::resized()
{
    tree.setBounds(getLocalBounds());
    if (root)
        root->treeHasChanged();
}

// Throws away all headers and grids and builds them again from the box's categories. Texts are
// copied into the new icons, saved open states are put back by name, and the view returns to the
// top. The new grids start without a selected icon.
void ContainedComponent::regenerateTree()
{
    root->clearSubItems();
    // One caption font for every picture: each resolves its family anew.
    const juce::Font caption = font_make("Arial", true, false, 12.f);
    // A picture not found is looked for along the search path at every
    // load: each name is loaded once per tree.
    std::map<t_symbol*, juce::Drawable*> pictures;
    if (box->categories)
        for (const IconCatInfo& info : *box->categories) {
            auto category = std::make_unique<Category>();
            category->name = tr(info.name);
            for (t_iconinfo* p : info.pictures) {
                auto icon = std::make_unique<PaletteIcon>();
                icon->caption = tr(p->caption);
                icon->action = tr(p->action);
                icon->digest = tr(p->digest);
                if (!p->pic)
                    p->pic = S("newobj.svg");
                auto known = pictures.find(p->pic);
                if (known == pictures.end()) {
                    jsvg_load_drawable(p->pic, &icon->picture);
                    pictures[p->pic] = icon->picture;
                } else {
                    icon->picture = known->second;
                }
                icon->font = caption;
                category->icons.push_back(std::move(icon));
            }
            auto* header = new ContainerItem(box, &tree, false, category->name);
            root->addSubItem(header);
            header->addSubItem(new PaletteItem(std::move(category), box));
        }
    restoreCategoryDisclosureStates();
    root->treeHasChanged();
    tree.repaint();
    tree.getViewport()->setViewPosition(0, 0);
}

void ContainedComponent::saveCategoryDisclosureStates()
{
    for (int i = 0; i < root->getNumSubItems(); i++) {
        // The cast relies on regenerateTree, which puts nothing but ContainerItems directly under
        // the root.
        auto* header = static_cast<ContainerItem*>(root->getSubItem(i));
        opentable()[header->name] = header->isOpen();
    }
}

// Headers whose name isn't in the table keep the tree's default, which is open. This needs the
// headers to be in the tree already, so it runs after they are added.
void ContainedComponent::restoreCategoryDisclosureStates()
{
    for (int i = 0; i < root->getNumSubItems(); i++) {
        auto* header = static_cast<ContainerItem*>(root->getSubItem(i));
        auto found = opentable().find(header->name);
        if (found != opentable().end())
            header->setOpen(found->second);
    }
}

void ContainedComponent::discloseAllSections()
{
    for (int i = 0; i < root->getNumSubItems(); i++)
        root->getSubItem(i)->setOpen(true);
}

void ContainedComponent::discloseOnlySection(const juce::String& name)
{
    juce::TreeViewItem* opened = nullptr;
    for (int i = 0; i < root->getNumSubItems(); i++) {
        auto* header = static_cast<ContainerItem*>(root->getSubItem(i));
        header->setOpen(header->name == name);
        if (header->name == name)
            opened = header;
    }
    // Scrolling waits until every header has been set, because closing sections above the opened
    // one moves it.
    if (opened)
        tree.scrollToKeepItemVisible(opened);
}

void ContainedComponent::scrollToCategory(const juce::String& name)
{
    for (int i = 0; i < root->getNumSubItems(); i++) {
        auto* header = static_cast<ContainerItem*>(root->getSubItem(i));
        if (header->name == name) {
            // Item positions may be out of date after sections open or close, so they are
            // recomputed before the header's position is read. The position is relative to the
            // tree's content, as the viewport expects.
            root->treeHasChanged();
            tree.getViewport()->setViewPosition(0, header->getItemPosition(false).getY());
            return;
        }
    }
}

long ContainedComponent::getItemCount()
{
    long n = 0;
    for (int i = 0; i < root->getNumSubItems(); i++) {
        juce::TreeViewItem* header = root->getSubItem(i);
        if (!header->isOpen())
            continue;
        for (int k = 0; k < header->getNumSubItems(); k++)
            if (auto* grid = dynamic_cast<PaletteItem*>(header->getSubItem(k)))
                n += (long)grid->category->icons.size();
    }
    return n;
}

// Keys other than arrows are returned unhandled. An arrow goes to the grid first, and to the tree
// only when the grid gives it up at its top or bottom edge or has no icons.
bool ContainedComponent::paletteItemKeyPressed(PaletteItem* item, const juce::KeyPress& key)
{
    const bool arrow = key == juce::KeyPress::upKey || key == juce::KeyPress::downKey ||
                       key == juce::KeyPress::leftKey || key == juce::KeyPress::rightKey;
    if (!arrow)
        return false;
    if (item->moveSelection(key))
        return true;
    return tree.keyPressed(key);
}

bool ContainedComponent::containerItemKeyPressed(const juce::KeyPress& key)
{
    // The tree moves first. If that lands on a grid, the same key is given to it, so that down
    // from a header selects the grid's first icon in one press, and up into a grid selects one in
    // its last row.
    bool handled = tree.keyPressed(key);
    if (auto* grid = dynamic_cast<PaletteItem*>(tree.getSelectedItem(0)))
        grid->moveSelection(key);
    return handled;
}

bool ContainedComponent::keyPressed(const juce::KeyPress& key)
{
    juce::TreeViewItem* sel = tree.getNumSelectedItems() > 0 ? tree.getSelectedItem(0) : nullptr;
    if (dynamic_cast<ContainerItem*>(sel))
        return containerItemKeyPressed(key);
    if (auto* grid = dynamic_cast<PaletteItem*>(sel))
        return paletteItemKeyPressed(grid, key);
    return tree.keyPressed(key);
}

void ContainedComponent::showTreeView() { tree.setVisible(true); }

// The class is compared before the cast, so null, a box of another class, or a call before the
// class is registered gives null, as does a palette without a live component.
ContainedComponent* iconpalette_getcomponent(t_object* box)
{
    return box && s_class && object_class(box) == s_class
               ? component_of(reinterpret_cast<t_iconpalette*>(box))
               : nullptr;
}

extern "C" void iconpalette_initclass(void)
{
    // A second call does nothing. The guard works because s_class is set at the very end, once the
    // class is complete.
    if (s_class)
        return;
    t_class* info = class_new("iconpalette_objectinfo", nullptr, nullptr,
                              (long)sizeof(t_iconinfo), nullptr, 0);
    class_addmethod(info, (method)info_getname, "getname", A_CANT, 0);
    class_addattr(info, attr_offset_new("dragrole", S("symbol"), 0, nullptr, nullptr,
                                        (long)offsetof(t_iconinfo, dragrole)));
    class_register(S("nobox"), info);
    // info_new allocates from this class, so it has to be set before any palette runs a filter.
    s_info_class = info;

    t_class* c = class_new("iconpalette", (method)iconpalette_new, (method)iconpalette_free,
                           (long)sizeof(t_iconpalette), nullptr, A_GIMME, 0);
    c->c_flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    class_addmethod(c, (method)iconpalette_notify, "notify", A_CANT, 0);
    class_addmethod(c, (method)iconpalette_nothing, "patcherview_vis", A_CANT, 0);
    class_addmethod(c, (method)iconpalette_nothing, "patcherview_invis", A_CANT, 0);
    class_addmethod(c, (method)iconpalette_newpatcherview, "newpatcherview", A_CANT, 0);
    class_addmethod(c, (method)iconpalette_freepatcherview, "freepatcherview", A_CANT, 0);
    class_addmethod(c, (method)iconpalette_setparams, "params", A_GIMME, 0);
    class_addmethod(c, (method)iconpalette_size, "size", A_LONG, A_LONG, 0);
    class_addmethod(c, (method)iconpalette_getname, "getname", A_CANT, 0);
    class_addmethod(c, (method)iconpalette_getcategories, "getcategories", A_CANT, 0);
    class_addmethod(c, (method)iconpalette_scrolltocategory, "scrolltocategory", A_CANT, 0);
    class_addmethod(c, (method)iconpalette_performfilter, "performfilter", A_CANT, 0);
    class_addmethod(c, (method)iconpalette_disclosecategory, "disclosecategory", A_CANT, 0);
    class_addmethod(c, (method)iconpalette_dragobjectcreated, "dragobjectcreated", A_CANT, 0);
    class_addmethod(c, (method)iconpalette_iconaltclicked, "iconaltclicked", A_CANT, 0);
    class_addmethod(c, (method)iconpalette_count, "count", A_CANT, 0);
    // Binds an attribute directly to a field by its offset. Without a setter the value is stored
    // with no redraw, which is why xsize and ysize pass their own.
    auto attr = [c](const char* name, const char* type, long offset, method set = nullptr) {
        class_addattr(c, attr_offset_new(name, S(type), 0, nullptr, set, offset));
    };
    attr("dragrole", "symbol", (long)offsetof(t_iconpalette, dragrole));
    attr("xsize", "long", (long)offsetof(t_iconpalette, xsize), (method)set_xsize);
    attr("ysize", "long", (long)offsetof(t_iconpalette, ysize), (method)set_ysize);
    attr("fontname", "symbol", (long)offsetof(t_iconpalette, fontname));
    attr("selectedname", "symbol", (long)offsetof(t_iconpalette, selectedname));
    attr("scrollpos", "float64", (long)offsetof(t_iconpalette, scrollpos));
    for (const char* name : {"fontname", "scrollpos"})
        class_attr_addattr_parse(c, name, "save", "long", 0, "1");
    class_attr_addattr_parse(c, "patching_rect", "default", "float64", 0, "0. 0. 100. 100.");
    class_register(S("box"), c);
    s_class = c;
}
