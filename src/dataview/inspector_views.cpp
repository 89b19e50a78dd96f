// inspector_views.cpp: which of an inspector's rows a view shows (Basic, the
// controller's common view, Recent, All and one category), the search text
// that narrows them, the sections by category with their icons, the "All"
// tab's category pop-up, the order of the rows, and the tab remembered per
// class and per object.

#include "dataview/inspector.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "kiv/jgraphics.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jpopupmenu.h"
#include "kiv/locate.h"
#include "kiv/systime.h"
#include "kiv/translation.h"

namespace {

// Choosing a view empties the data view, runs the rows through that view's filter and the search
// text, then makes a section for each category with a shown row and fills it in one batch. Filters
// compare interned symbols, so the symbols made in jinspector_views_init have to exist before a
// view is chosen. Categories are plain records in a table on the inspector, found by name and
// reused from one view to the next. The chosen tab is stored under the objects' shared class and,
// for a lone object, on the object as well; the class table and the icon cache serve the whole
// program.
t_class* s_symobj_class = nullptr;
// class name -> the tab last chosen for it, for the whole program.
t_hashtab* s_classtabs = nullptr;
// category name -> its icon, filled on first use and kept.
std::unordered_map<t_symbol*, t_jsurface*>* s_icons = nullptr;

bool by_name(t_symbol* a, t_symbol* b) { return std::strcmp(a->name, b->name) < 0; }

// The caller gets its own copy of the keys, so it may add to the table while walking the result. A
// null table gives an empty list, which lets callers pass x->categories and x->rows unchecked. The
// order is by byte, so "Zoom" sorts before "color".
std::vector<t_symbol*> sorted_keys(t_hashtab* table)
{
    std::vector<t_symbol*> names;
    long count = 0;
    t_symbol** keys = nullptr;
    if (table)
        hashtab_getkeys(table, &count, &keys);
    names.assign(keys, keys + count);
    if (keys)
        sysmem_freeptr(keys);
    std::sort(names.begin(), names.end(), by_name);
    return names;
}

// Finds the record for a category name, making the table and the record when make is set. Null
// means not found, or out of memory when making. The table keeps the record, so the pointer holds
// until jinspector_freecategories.
t_jinspector_category* category_record(t_jinspector* x, t_symbol* name, bool make)
{
    t_object* found = nullptr;
    if (x->categories && !hashtab_lookup(x->categories, name, &found) && found)
        return (t_jinspector_category*)found;
    if (!make)
        return nullptr;
    if (!x->categories)
        x->categories = hashtab_new(0);
    auto* record = (t_jinspector_category*)sysmem_newptrclear(sizeof(t_jinspector_category));
    if (!x->categories || !record) {
        if (record)
            sysmem_freeptr(record);
        return nullptr;
    }
    // The record is bare memory rather than an object, which the flag tells the table;
    // jinspector_freecategories frees it by hand.
    hashtab_storeflags(x->categories, name, (t_object*)record, OBJ_FLAG_DATA);
    return record;
}

bool is_svg_name(t_symbol* name) { return std::strstr(name->name, ".svg") != nullptr; }

// A category's title: an SVG file's name loses its last four characters.
std::string category_title(t_symbol* name)
{
    std::string title = name->name;
    if (is_svg_name(name) && title.size() >= 4)
        title.resize(title.size() - 4);
    return title;
}

// Folds the letters a to z only; other bytes, UTF-8 sequences among them, pass through unchanged,
// so accented letters match in the same case only.
std::string upper(const char* text)
{
    std::string s = text ? text : "";
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
    return s;
}

// An empty or null filter lets the row through. Otherwise the text may stand anywhere in the
// attribute's name or in its label, in either case: "col" becomes "COL" and is found in "BGCOLOR",
// so bgcolor stays.
bool text_filter_passes(t_attreditor* row)
{
    t_symbol* filter = row->inspector->filtertext;
    if (!filter || !filter->name[0])
        return true;
    const std::string wanted = upper(filter->name);
    if (upper(row->name->name).find(wanted) != std::string::npos)
        return true;
    t_object* first = attreditor_getfirstobject(row);
    t_symbol* label = first ? object_attr_getlabel(first, row->name) : row->name;
    return upper(label->name).find(wanted) != std::string::npos;
}

t_symbol* editor_type(t_attreditor* row)
{
    return objectlist_attr_geteditortype(row->objects, row->name);
}

// A row without a first object counts as not purgeable, so the All and category filters don't drop
// it for this reason.
long purgeable(t_attreditor* row)
{
    t_object* first = attreditor_getfirstobject(row);
    return first ? object_attr_params_purgeable(first, row->name) : 0;
}

// The controller answers through the out parameter, and filter stays null if it has no such method
// or writes nothing. zgetfn is asked first so that the message goes only to a controller that
// knows it.
t_jinspector_filter common_filter_of(t_jinspector* x)
{
    t_jinspector_filter filter = nullptr;
    const t_jinspector_syms& k = jinspector_syms();
    if (x->controller && zgetfn(x->controller, k.getcommontabfiltermethod))
        object_method(x->controller, k.getcommontabfiltermethod, &filter);
    // Without a controller's answer the view is the inspector window's one.
    return filter ? filter : jinspector_common_filter;
}

// An index outside the listed views gives null, on which jinspector_selectview returns before it
// has cleared anything.
t_jinspector_filter filter_of(t_jinspector* x, long index)
{
    switch (index) {
    case JINSPECTOR_VIEW_BASIC: return jinspector_basic_filter;
    case JINSPECTOR_VIEW_COMMON: return common_filter_of(x);
    case JINSPECTOR_VIEW_RECENT: return jinspector_recent_filter;
    case JINSPECTOR_VIEW_ALL: return jinspector_all_filter;
    case JINSPECTOR_VIEW_CATEGORY: return jinspector_category_filter;
    default: return nullptr;
    }
}

// The flag changes under rowlock, so code that holds the lock sees a settled value. Write it
// through here rather than directly.
void shown_set(t_jinspector* x, t_attreditor* row, bool shown)
{
    std::lock_guard<std::mutex> hold(x->state->rowlock);
    row->shown = shown ? 1 : 0;
}

// After a choice in the category pop-up: that category's section alone is
// open, scrolled to.
void show_category(t_object* o, t_symbol* name, short, t_atom*)
{
    // This runs deferred, after the pop-up has closed, so the record is looked up again by name
    // instead of being passed as a pointer. Its section is null when the current view shows no row
    // of that category, and then the open sections stay as they are.
    auto* x = (t_jinspector*)o;
    t_jinspector_category* record = name ? category_record(x, name, false) : nullptr;
    if (!record || !record->section || !x->dataview)
        return;
    const long n = jdataview_numsections(x->dataview);
    for (long i = 0; i < n; i++) {
        t_jsection* s = jdataview_getnthsection(x->dataview, i);
        jdataview_section_setopen(x->dataview, s, s == record->section ? 1 : 0);
    }
    jdataview_scrolltosection(x->dataview, record->section);
}

// Wraps a symbol in an object so that objectlist_savetabpreference can store it in another
// object's obex. Gives null if the class was never registered.
t_object* symobj_new(t_symbol* sym)
{
    auto* x = s_symobj_class ? (t_symobj*)object_alloc(s_symobj_class) : nullptr;
    if (x)
        x->sym = sym;
    return (t_object*)x;
}

}  // namespace

extern "C" void jinspector_views_init(void)
{
    t_jinspector_syms& k = jinspector_syms();
    // basicview stands for the whole group: once it is set, the other names are taken as made.
    // Each step below has its own guard, so a repeated call makes only what is still absent.
    if (!k.basicview) {
        k.basicview = gensym_tr("Basic");
        k.recentview = gensym_tr("Recent");
        // The symbol includes the mark after the translated word. Comparisons therefore need
        // k.allview itself; gensym of the bare word gives another symbol.
        k.allview = gensym((std::string(str_tr("All")) + " \xE2\x96\xBC").c_str());
        k.layout = gensym_tr("Layout");
        k.common = gensym_tr("Common");
        k.colorview = gensym_tr("Color");
        k.uncategorized = gensym_tr("Uncategorized");
        k.multipleobjects = gensym_tr("multiple objects");
    }
    if (!s_symobj_class) {
        t_class* c = class_new("symobj", nullptr, nullptr, (long)sizeof(t_symobj), nullptr, 0);
        // s_symobj_class is set only after registration succeeds, so symobj_new never allocates
        // from an unregistered class.
        if (c && class_register(k.nobox, c) == 0)
            s_symobj_class = c;
    }
    if (!s_classtabs)
        s_classtabs = hashtab_new(0);
    if (!s_icons)
        s_icons = new std::unordered_map<t_symbol*, t_jsurface*>;
}

// The name is both the tab's label and the text remembered as the chosen tab. The common view
// takes its name from the controller, with k.layout as the fallback; x may be null here. The
// category view has no fixed name and falls to the empty symbol.
extern "C" t_symbol* jinspector_viewname(t_jinspector* x, long index)
{
    const t_jinspector_syms& k = jinspector_syms();
    switch (index) {
    case JINSPECTOR_VIEW_BASIC: return k.basicview;
    case JINSPECTOR_VIEW_COMMON: {
        t_symbol* name = nullptr;
        if (x && x->controller && zgetfn(x->controller, k.getcommontabname))
            object_method(x->controller, k.getcommontabname, &name);
        return name ? name : k.layout;
    }
    case JINSPECTOR_VIEW_RECENT: return k.recentview;
    case JINSPECTOR_VIEW_ALL: return k.allview;
    default: return k.empty;
    }
}

// ---- filters ----

extern "C" long jinspector_basic_filter(t_attreditor* row) { return row->basic ? 1 : 0; }

// Passes the box's own attributes except these four, which are box attributes too but are kept out
// of this view.
extern "C" long jinspector_common_filter(t_attreditor* row)
{
    const t_jinspector_syms& k = jinspector_syms();
    return row->boxattr && row->name != k.ignoreclick && row->name != k.varname &&
           row->name != k.hint && row->name != k.annotation;
}

extern "C" long jinspector_color_filter(t_attreditor* row)
{
    return editor_type(row) == jinspector_syms().rgba;
}

extern "C" long jinspector_recent_filter(t_attreditor* row)
{
    // patching_rect stays out of the view even while the recent list holds it.
    if (row->name == jinspector_syms().patching_rect)
        return 0;
    return jinspector_isrecent(row->inspector, attreditor_getfirstobject(row), row->name,
                               row->boxattr);
}

extern "C" long jinspector_all_filter(t_attreditor* row) { return !purgeable(row); }

extern "C" long jinspector_category_filter(t_attreditor* row)
{
    const t_jinspector_syms& k = jinspector_syms();
    if (purgeable(row))
        return 0;
    t_symbol* selected = row->inspector->selectedcategory;
    // The colour category is not an attribute's own category but a test on the editor type, so it
    // has to be decided before the categories are compared.
    if (selected == k.colorview)
        return editor_type(row) == k.rgba;
    if (attreditor_category(row) == selected || selected == k.allview)
        return 1;
    // The selected name may also be a class name. Rows whose attribute has a category of its own
    // then pass as well, as long as their objects share that class.
    return selected && objectlist_classname(row->objects) == selected;
}

// Three sources in turn: the attribute's own category, the class shared by the objects, then
// k.uncategorized. The result is a key for category_record, so rows land in one section exactly
// when they get the same symbol here.
extern "C" t_symbol* attreditor_category(t_attreditor* row)
{
    const t_jinspector_syms& k = jinspector_syms();
    if (row->attribute && object_attr_get(row->attribute, k.category)) {
        t_symbol* category = object_attr_getsym(row->attribute, k.category);
        if (category)
            return category;
    }
    if (t_symbol* shared = objectlist_classname(row->objects))
        return shared;
    return k.uncategorized;
}

// ---- views ----

extern "C" void jinspector_attreditor_filterandmark(t_jinspector* x, t_attreditor* row,
                                                    t_jinspector_filter filter)
{
    const bool shown = filter && filter(row) && text_filter_passes(row);
    shown_set(x, row, shown);
    // A row made after the categories were collected brings its own record.
    if (shown)
        if (t_jinspector_category* record = category_record(x, attreditor_category(row), true))
            record->marked = 1;
}

extern "C" void jinspector_selectview(t_jinspector* x, long index)
{
    t_jinspector_filter filter = filter_of(x, index);
    if (!x || !filter || !x->dataview)
        return;
    t_jdataview* v = x->dataview;
    // Clearing the view drops its sections, so the section pointers kept in the records must be
    // reset too. Otherwise show_category could pass on a section that is gone.
    jdataview_clear(v);
    for (t_symbol* name : sorted_keys(x->categories)) {
        t_jinspector_category* record = category_record(x, name, false);
        record->marked = 0;
        record->section = nullptr;
    }
    std::vector<t_attreditor*> shown;
    for (t_symbol* name : sorted_keys(x->rows)) {
        t_attreditor* row = jinspector_row(x, name);
        if (!row)
            continue;
        jinspector_attreditor_filterandmark(x, row, filter);
        if (row->shown)
            shown.push_back(row);
    }
    // The keys are read again because filtering may have added records. Only marked categories get
    // a section, so an empty one never shows.
    for (t_symbol* name : sorted_keys(x->categories)) {
        t_jinspector_category* record = category_record(x, name, false);
        if (!record->marked)
            continue;
        t_jsurface* icon = is_svg_name(name) ? jinspector_svgicon_getcached(name) : nullptr;
        record->section =
            jdataview_newsection(v, category_title(name).c_str(), nullptr, icon, 1, 1);
    }
    // One batch per section, the rows in the order of their names.
    std::vector<std::pair<t_jinspector_category*, std::vector<void*>>> batches;
    for (t_attreditor* row : shown) {
        t_jinspector_category* record = category_record(x, attreditor_category(row), false);
        if (!record || !record->section)
            continue;
        auto it = std::find_if(batches.begin(), batches.end(),
                               [&](const auto& b) { return b.first == record; });
        // The first row of a category opens its batch and later rows join it. With rows a, b, c in
        // categories P, Q, P, the batches are P with a, c and Q with b.
        if (it == batches.end()) {
            batches.push_back({record, {}});
            it = batches.end() - 1;
        }
        it->second.push_back(row);
    }
    for (auto& b : batches)
        jdataview_addrowstosection(v, b.first->section, (long)b.second.size(), b.second.data());
    jdataview_resort(v);
    jdataview_scrolltotop(v);
    // jinspector_viewname has no name for the category view, so jinspector_selectcategory saves
    // that choice itself, under the category's name.
    if (index != JINSPECTOR_VIEW_CATEGORY)
        objectlist_savetabpreference(x->boxlist, jinspector_viewname(x, index));
}

extern "C" void jinspector_selectcategory(t_jinspector* x, t_symbol* name)
{
    const t_jinspector_syms& k = jinspector_syms();
    if (!x || !name)
        return;
    if (name == k.basicview)
        return jinspector_selectview(x, JINSPECTOR_VIEW_BASIC);
    if (name == k.common)
        return jinspector_selectview(x, JINSPECTOR_VIEW_COMMON);
    if (name == k.recentview)
        return jinspector_selectview(x, JINSPECTOR_VIEW_RECENT);
    if (name == k.allview)
        return jinspector_selectview(x, JINSPECTOR_VIEW_ALL);
    // The filter reads selectedcategory for each row, so it has to be set before the view is
    // selected.
    x->selectedcategory = name;
    jinspector_selectview(x, JINSPECTOR_VIEW_CATEGORY);
    if (x->dataview)
        jdataview_resort(x->dataview);
    objectlist_savetabpreference(x->boxlist, name);
}

extern "C" void jinspector_collectcategories(t_jinspector* x)
{
    for (t_symbol* name : sorted_keys(x->rows))
        if (t_attreditor* row = jinspector_row(x, name))
            category_record(x, attreditor_category(row), true);
}

extern "C" void jinspector_freecategories(t_jinspector* x)
{
    if (!x->categories)
        return;
    // The records are freed while the table can still find them; freeing the table first would
    // lose them. Clearing the pointer lets category_record start a new table later.
    for (t_symbol* name : sorted_keys(x->categories))
        sysmem_freeptr(category_record(x, name, false));
    object_free(x->categories);
    x->categories = nullptr;
}

// ---- order ----

extern "C" void jinspector_sortdata(t_jinspector* x, t_symbol*, t_jdv_sortrec* record)
{
    if (x)
        x->sortrecord = record;
}

// Answers whether a goes before b, not a three-way result. An attribute's order decides first,
// then the text. Orders 2, 0, -1, 1, -2 come out as 1, 2, 0, -1, -2 when sorted forwards.
extern "C" long jinspector_name_sort(void* a, void* b)
{
    const t_jinspector_syms& k = jinspector_syms();
    auto* ra = (t_attreditor*)a;
    auto* rb = (t_attreditor*)b;
    auto order = [&](t_attreditor* r) {
        return r->attribute && object_attr_get(r->attribute, k.order)
                   ? (long)object_attr_getlong(r->attribute, k.order)
                   : 0L;
    };
    // Positive orders first (ascending), then none, then negative ones
    // (-1 before -2).
    auto group = [](long o) { return o > 0 ? 0 : o == 0 ? 1 : 2; };
    const long oa = order(ra), ob = order(rb);
    long c = 0;
    if (oa || ob) {
        if (group(oa) != group(ob))
            c = group(oa) < group(ob) ? -1 : 1;
        else if (oa != ob)
            c = (group(oa) == 0 ? oa < ob : oa > ob) ? -1 : 1;
    }
    t_jdv_sortrec* record = ra->inspector ? ra->inspector->sortrecord : nullptr;
    if (c == 0) {
        // The attribute-name column shows names: it orders by them.
        if (record && record->column && jcolumn_getname(record->column) == k.attrname) {
            c = std::strcmp(ra->name->name, rb->name->name);
        } else {
            t_object* fa = attreditor_getfirstobject(ra);
            t_object* fb = attreditor_getfirstobject(rb);
            t_symbol* la = fa ? object_attr_getlabel(fa, ra->name) : ra->name;
            t_symbol* lb = fb ? object_attr_getlabel(fb, rb->name) : rb->name;
            c = std::strcmp(la->name, lb->name);
        }
    }
    if (!record || record->forwards)
        return c <= 0;
    return c > 0;
}

// ---- the "All" tab's category pop-up ----

extern "C" void jinspector_tabdrag(t_jinspector* x, t_object* tabbox, t_symbol* tabname,
                                   double xoffset)
{
    const t_jinspector_syms& k = jinspector_syms();
    if (!x)
        return;
    // Leaving the tabs resets the time, so the pause below no longer holds back the next drag onto
    // the All tab.
    if (!tabname || tabname == k.empty) {
        x->lastpopuptime = 0;
        return;
    }
    if (tabname != k.allview)
        return;
    // Unsigned subtraction stays right when the 32-bit clock wraps: from 0xFFFFFF00 to 0x00000100
    // gives 512, still under 1001, so the menu stays closed.
    if ((uint32_t)((uint32_t)systime_ms() - x->lastpopuptime) < 1001)
        return;
    x->lastpopuptime = 1;
    t_jpopupmenu* menu = jpopupmenu_create();
    if (!menu)
        return;
    jpopupmenu_setstandardstyle(menu, 1, 0, 0);
    int32_t counter = 0;
    for (t_symbol* name : sorted_keys(x->categories)) {
        t_jinspector_category* record = category_record(x, name, false);
        // Numbers start at 1 because a result of 0 or less counts as no choice. A record made
        // while the menu is open has itemid 0 and so can't match.
        record->itemid = ++counter;
        t_jsurface* icon = is_svg_name(name) ? jinspector_svgicon_getcached(name) : nullptr;
        jpopupmenu_additem(menu, counter, category_title(name).c_str(), nullptr, 0, 0, icon);
    }
    t_rect screen = {0, 0, 0, 0};
    t_object* patcher = tabbox ? jbox_get_patcher(tabbox) : nullptr;
    t_object* view = patcher ? jpatcher_get_firstview(patcher) : nullptr;
    t_rect r;
    if (view && jbox_get_rect_for_view(tabbox, view, &r) == 0) {
        double sx = 0, sy = 0;
        patcherview_canvas_to_screen(view, r.x, r.y, &sx, &sy);
        // The menu hangs from the part of the tab bar right of xoffset. For a bar 260 wide and an
        // offset of 195, the rectangle is 65 wide.
        screen = {sx + xoffset, sy, r.width - xoffset, r.height};
    }
    // The pop-up runs its own loop, in which anything may free the inspector.
    t_jinspector_popupmark mark;
    mark.outer = x->state->marks;
    x->state->marks = &mark;
    const int chosen = jpopupmenu_popup_belowrect(menu, screen, 0);
    jpopupmenu_destroy(menu);
    // When the inspector went away during the menu, x and its state must not be touched, not even
    // to unlink the mark.
    if (mark.gone)
        return;
    x->state->marks = mark.outer;
    if (chosen > 0) {
        for (t_symbol* name : sorted_keys(x->categories)) {
            if (category_record(x, name, false)->itemid == chosen) {
                defer_low((t_object*)x, show_category, name, 0, nullptr);
                break;
            }
        }
    }
    // The pause counts from the moment the menu closes, however long it was open.
    x->lastpopuptime = (uint32_t)systime_ms();
}

// ---- remembered tabs and icons ----

extern "C" void objectlist_savetabpreference(t_objectlist* list, t_symbol* tabname)
{
    if (!list || !tabname)
        return;
    if (t_symbol* classname = objectlist_classname(list))
        if (s_classtabs)
            hashtab_storesym(s_classtabs, classname, tabname);
    // The object's own memory is kept apart from its class's, and controller_choosefirsttab asks
    // it first. If the store fails nobody has taken the wrapper, so it is freed here.
    if (list->count == 1)
        if (t_object* kept = symobj_new(tabname))
            if (object_obex_store(list->objects[0], jinspector_syms().inspector_tab, kept))
                object_free(kept);
}

extern "C" void jinspector_classtabs_clear(void)
{
    if (s_classtabs)
        hashtab_clear(s_classtabs);
}

extern "C" t_symbol* jinspector_classtab(t_symbol* classname)
{
    t_symbol* tab = nullptr;
    if (!s_classtabs || !classname || hashtab_lookupsym(s_classtabs, classname, &tab))
        return nullptr;
    return tab;
}

// The cache keeps the surface and callers only borrow it. A file is rendered at its own size,
// rounded up and at least one pixel each way, so 15.2 by 0 becomes 16 by 1.
extern "C" t_jsurface* jinspector_svgicon_getcached(t_symbol* name)
{
    if (!name || !s_icons)
        return nullptr;
    auto it = s_icons->find(name);
    if (it != s_icons->end())
        return it->second;
    char file[2048];
    strncpy_zero(file, name->name, sizeof file);
    short path = 0;
    t_fourcc type = 0;
    // Missing or unreadable: no icon now, and looked up again next time.
    if (locatefile_extended(file, &path, &type, nullptr, 0))
        return nullptr;
    t_jsvg* svg = jsvg_create_from_file(file, path);
    if (!svg)
        return nullptr;
    double w = 0, h = 0;
    jsvg_get_size(svg, &w, &h);
    const int iw = std::max(1, (int)std::ceil(w)), ih = std::max(1, (int)std::ceil(h));
    t_jsurface* surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, iw, ih);
    if (surface) {
        if (t_jgraphics* g = jgraphics_create(surface)) {
            jsvg_render(svg, g);
            jgraphics_destroy(g);
        }
        (*s_icons)[name] = surface;
    }
    jsvg_destroy(svg);
    return surface;
}
