// querylist.cpp: the query result list. The thirteen categories and their
// entries are one table for the whole process, built by the first box made
// while the file database is open; the marks of the latest filter live in
// that table, so every list shows the filter any of them applied last, and
// each filter updates every list that shows.

#include "browser/querylist.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "browser/querykind.h"
#include "files/filedb_readers.h"
#include "graphics/graphics_internal.h"
#include "kiv/attr_access.h"
#include "kiv/attr_attrs.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/filekinds.h"
#include "kiv/jbox.h"
#include "kiv/juce_interop.h"
#include "kiv/memory.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/refpage.h"
#include "kiv/registry.h"
#include "kiv/symbols.h"
#include "platform/plist.h"
#include "shell/look_and_feel.h"
#include "toolkit/utf8_text.h"
#include "view/jdrag_internal.h"

namespace {

// One entry: a drag of it names the file or object to make.
struct t_qlinfo {
    // The object header comes first, so &e->ob and the entry itself share one address; entryAt
    // hands out the one, and its callers cast back to the other.
    t_object ob;
    t_symbol* name;
    t_symbol* dragrole;
    t_symbol* digest;
    // 1 while the entry passes the latest filter, else 0. Whoever changes it must bring the
    // category's count into line, since the list takes its number of rows from there.
    long marked;
};

// The address of a category is the section handle the list box passes back as void*, so it must
// stay put while a list can still ask about it. The entries are owned here as plain pointers:
// clearing the vector doesn't free them, which is why querylist_test_reset frees each one first.
struct QlCategory {
    t_symbol* name = nullptr;
    // The number of marked entries, not the size of entries; the two agree only while the filter
    // keeps everything, as right after fill.
    long count = 0;
    std::vector<t_qlinfo*> entries;
    bool open = false;
    bool showsall = false;
};

enum { kTextMax = 63 };

}  // namespace

// The box header must stay first, because the struct is used as a t_jbox and a t_object by cast.
// The memory comes from object_alloc, which runs no C++ constructors, so members are plain data
// and the SafePointer is held through a pointer to a separately allocated one.
struct t_querylist {
    t_jbox b;
    char contains[kTextMax + 1];
    char startswith[kTextMax + 1];
    t_symbol* selectedname;
    t_symbol* fontname;
    double scrollpos;
    juce::Component::SafePointer<QueryListComponent>* component;
};

namespace {

// Symbols are unique per text, so names are compared by pointer throughout and can serve as map
// keys.
t_symbol* S(const char* s) { return gensym(s); }
t_class* s_class = nullptr;
t_class* s_info_class = nullptr;
constexpr long kBoxFlags = JBOX_GROWBOTH | JBOX_NOFRAME | JBOX_DRAWFIRSTIN;

// The order here is the order of the sections. Each text is both the header shown and the kind
// name that fill queries, and fill compares two of them literally, so a renamed entry has to be
// changed there too.
const char* const kCategoryNames[] = {
    "objects",          "abstractions",      "dsp code generator", "brelix code generator",
    "brelix abstractions", "ruv abstractions", "poly abstractions", "pfft abstractions",
    "clippings",        "patchers",          "navo",               "midi",
    "audio",
};

// The table, built once.
bool s_built = false;
std::vector<QlCategory>& s_categories()
{
    static std::vector<QlCategory> table;
    return table;
}
std::map<t_symbol*, QlCategory*>* s_querylist_categories = nullptr;
// The boxes alive now: querylist_new adds a box once it is fully set up, and querylist_free takes
// it out before anything of it is torn down.
std::set<t_querylist*>& s_boxes()
{
    static std::set<t_querylist*> boxes;
    return boxes;
}

QlCategory* cat(void* section) { return static_cast<QlCategory*>(section); }

// Null in two cases: the box never had a view, or its component has been deleted, which the
// SafePointer notices by itself.
QueryListComponent* component_of(t_querylist* x)
{
    return x->component ? x->component->getComponent() : nullptr;
}

juce::String text(t_symbol* s) { return utf8_string(s ? s->name : ""); }

void info_getname(t_qlinfo* x, t_symbol** name) { *name = x->name; }

// A null name or role becomes the empty symbol, so mark can read e->name->name without a test. New
// entries start marked, which lets fill take the size of the vector as the count.
t_qlinfo* info_new(t_symbol* name, t_symbol* role)
{
    auto* x = static_cast<t_qlinfo*>(object_alloc(s_info_class));
    if (!x)
        return nullptr;
    x->name = name ? name : S("");
    x->dragrole = role ? role : S("");
    x->digest = nullptr;
    x->marked = 1;
    return x;
}

// Asks a kind made by name alone for its pairs and turns them into entries. The two arrays belong
// to this function and are freed here; the entries keep only the symbols they held.
void fill(QlCategory& c)
{
    t_object* kind = querykind_new(c.name, nullptr, nullptr, nullptr);
    if (!kind)
        return;
    long count = 0;
    t_symbol** names = nullptr;
    t_symbol** roles = nullptr;
    // The method's return value carries an error code, so 0 is success; on failure the category
    // simply stays empty.
    if ((long)(intptr_t)object_method(kind, S("get"), &count, &names, &roles) == 0) {
        t_symbol* role = nullptr;
        if (c.name == S("pfft abstractions"))
            role = S("pfft_patcher");
        else if (c.name == S("poly abstractions"))
            role = S("poly_patcher");
        // A role fixed by the category wins over the role in the result: each entry of "poly
        // abstractions" gets "poly_patcher", whatever its own pair says. Without a role array the
        // entry gets the empty symbol.
        for (long i = 0; i < count && names; i++)
            if (t_qlinfo* e = info_new(names[i], role ? role : roles ? roles[i] : nullptr))
                c.entries.push_back(e);
    }
    c.count = (long)c.entries.size();
    sysmem_freeptr(names);
    sysmem_freeptr(roles);
    object_free(kind);
}

// A database that cannot be opened leaves no table: the next box tries again.
void build_table()
{
    if (s_built || !pathcache_isopen())
        return;
    std::vector<QlCategory>& table = s_categories();
    table.clear();
    // The table gets its full size before the first address is taken. The map and the list boxes
    // keep pointers to its elements, and adding elements later could move them all and leave those
    // pointers dangling.
    table.resize(sizeof(kCategoryNames) / sizeof(kCategoryNames[0]));
    for (size_t i = 0; i < table.size(); i++) {
        table[i].name = S(kCategoryNames[i]);
        (*s_querylist_categories)[table[i].name] = &table[i];
        fill(table[i]);
    }
    // Set whatever the queries found, so a category that came back empty is not asked for again by
    // the next box.
    s_built = true;
}

// The marks are shared, so a filter sent to one box changes the rows of all of them; boxes without
// a component are passed over.
void update_lists()
{
    for (t_querylist* b : s_boxes())
        if (QueryListComponent* comp = component_of(b)) {
            comp->list.updateContent();
            comp->list.repaint();
        }
}

// Keeps at most kTextMax bytes of the text, cut on a character boundary.
void keep_text(char* buffer, t_symbol* s)
{
    std::string t = s ? s->name : "";
    // The buffers hold 64 bytes. An ASCII text of 70 bytes is cut to 63, and the copy below then
    // moves 64 with the closing zero.
    plist_cut_utf8(&t, kTextMax);
    memcpy(buffer, t.c_str(), t.size() + 1);
}

// Sets the marks anew from this one text, so filters don't add up: a "starts with" after a
// "contains" replaces it. The comparison is by bytes and minds the case. With entries "osc" and
// "cosc", the text "osc" keeps both as "contains" (count 2) and only the first as "starts with"
// (count 1); an empty text keeps everything.
void mark(const char* text, bool startswith)
{
    size_t n = strlen(text);
    for (QlCategory& c : s_categories()) {
        c.count = 0;
        for (t_qlinfo* e : c.entries) {
            const char* name = e->name->name;
            bool keep = !n || (startswith ? strncmp(name, text, n) == 0
                                          : strstr(name, text) != nullptr);
            e->marked = keep ? 1 : 0;
            c.count += e->marked;
        }
    }
    // Only now do marks and counts agree again for every category, so the lists must not be
    // refreshed any earlier.
    update_lists();
}

void querylist_contains(t_querylist* x, t_symbol* s)
{
    keep_text(x->contains, s);
    mark(x->contains, false);
}

void querylist_startswith(t_querylist* x, t_symbol* s)
{
    keep_text(x->startswith, s);
    mark(x->startswith, true);
}

// The caller gets a new array to free, but not the symbols in it. When there is no table or no
// memory the count is 0 and names is left untouched, so the count has to be looked at first.
void querylist_getcategories(t_querylist*, long* count, t_symbol*** names)
{
    *count = 0;
    long n = s_built ? (long)s_categories().size() : 0;
    if (!n)
        return;
    auto* out = reinterpret_cast<t_symbol**>(sysmem_newptr(sizeof(t_symbol*) * (size_t)n));
    if (!out)
        return;
    for (long i = 0; i < n; i++)
        out[i] = s_categories()[(size_t)i].name;
    *count = n;
    *names = out;
}

void querylist_scrolltocategory(t_querylist* x, t_symbol* name)
{
    QueryListComponent* comp = component_of(x);
    // The map leads to the same address that getSectionAtIndex returns, which is how the list
    // recognises the section. An unknown name does nothing.
    auto found = s_querylist_categories->find(name);
    if (comp && s_built && found != s_querylist_categories->end())
        comp->list.scrollToSectionHeader(found->second);
}

void querylist_newpatcherview(t_querylist* x, t_object* view)
{
    auto* c = new QueryListComponent(x);
    c->setVisible(true);
    object_method(view, S("setcontainedcomponent"), x, c);
    // The holder is made for the first view and used again for later ones, so it points to the
    // component of the latest view.
    if (!x->component)
        x->component = new juce::Component::SafePointer<QueryListComponent>();
    *x->component = c;
    // An empty text marks every entry, so opening a view also lifts the filter in all other lists
    // that show.
    querylist_startswith(x, S(""));
}

// The view owns the component and frees it.
void querylist_freepatcherview(t_querylist* x, t_object*)
{
    if (x->component)
        *x->component = nullptr;
}

void querylist_nothing(t_querylist*, t_object*) {}

void* querylist_notify(t_querylist* x, t_symbol* s, t_symbol* msg, void* sender, void* data)
{
    return jbox_notify(&x->b, s, msg, sender, data);
}

void* querylist_new(t_symbol*, long ac, t_atom* av)
{
    t_dictionary* d = object_dictionaryarg(ac, av);
    if (!d)
        return nullptr;
    auto* x = static_cast<t_querylist*>(object_alloc(s_class));
    if (!x)
        return nullptr;
    // All fields are set before jbox_new, because its failure leads to object_free and so to
    // querylist_free, which deletes component: a null pointer makes that harmless.
    x->contains[0] = x->startswith[0] = 0;
    x->selectedname = S("");
    x->fontname = nullptr;
    x->scrollpos = 0;
    x->component = nullptr;
    if (jbox_new(&x->b, kBoxFlags, ac, av) != 0) {
        object_free(x);
        return nullptr;
    }
    x->b.firstin = (t_object*)x;
    attr_dictionary_process(x, d);
    // The table is built before the box is announced as ready, so a view made from then on finds
    // its sections if the database is open.
    build_table();
    s_boxes().insert(x);
    jbox_ready(&x->b);
    return x;
}

// Leaving the set comes first, so that no filter reaches a box being freed. The delete releases
// only the SafePointer's holder, not the component it points to.
void querylist_free(t_querylist* x)
{
    s_boxes().erase(x);
    jbox_free(&x->b);
    delete x->component;
}

}  // namespace

// ---- the model ----

QueryList::~QueryList()
{
    // The drag made for the last description is still held here when the list goes away.
    if (drag)
        object_free(drag);
}

int QueryList::getNumSections() { return s_built ? (int)s_categories().size() : 0; }

void* QueryList::getSectionAtIndex(int index)
{
    return index >= 0 && index < getNumSections() ? &s_categories()[(size_t)index] : nullptr;
}

// Open and "show all" states live in the shared table like the marks, so they too are common to
// all lists.
bool QueryList::isSectionOpen(void* section) { return cat(section)->open; }
void QueryList::sectionSetOpen(void* section, bool open) { cat(section)->open = open; }
bool QueryList::sectionShowsAll(void* section) { return cat(section)->showsall; }
void QueryList::sectionSetShowsAll(void* section, bool all) { cat(section)->showsall = all; }
// A category the filter has emptied loses its header as well, and comes back with the next filter
// that marks an entry of it.
bool QueryList::isSectionHeaderVisible(void* section) { return cat(section)->count > 0; }
int QueryList::getNumRowsForSection(void* section) { return (int)cat(section)->count; }
juce::String QueryList::getSectionHeaderName(void* section) { return text(cat(section)->name); }

t_object* QueryList::entryAt(void* section, int row)
{
    QlCategory* c = section ? cat(section) : nullptr;
    if (!c || row < 0)
        return nullptr;
    // Rows number the marked entries only, and row goes down only when marked is true. With marks
    // 1, 0, 1 and row 1, the first entry lowers row to 0, the second is passed over and the third
    // is returned.
    for (t_qlinfo* e : c->entries)
        if (e->marked && row-- == 0)
            return &e->ob;
    return nullptr;
}

void QueryList::getSectionItem(void* section, int row, juce::Image& icon, juce::String& name,
                               juce::String& detail)
{
    auto* e = reinterpret_cast<t_qlinfo*>(entryAt(section, row));
    if (!e)
        return;
    // The digest is looked up when a row is first asked for, not when the table is built, and then
    // stays with the entry. One that isn't found is looked up again next time; the row shows an
    // empty detail until then.
    if (!e->digest)
        if (t_dictionary* info = object_refpage_get_class_info_fromclassname(e->name)) {
            t_symbol* digest = nullptr;
            if (dictionary_getsym(info, S("digest"), &digest) == 0 && digest)
                e->digest = digest;
            object_free(info);
        }
    name = text(e->name);
    detail = text(e->digest);
    // Without an image, icon stays as the caller passed it; paintSectionRowItem relies on this and
    // tests isValid.
    if (juce::Image* image =
            jgraphics_image_from_surface(filekind_nametoicon(querylist_iconkind(&e->ob))))
        icon = *image;
}

void QueryList::sectionItemClicked(void*, int, const juce::MouseEvent&) {}

void QueryList::sectionItemDoubleClicked(void* section, int row, const juce::MouseEvent&)
{
    t_object* e = entryAt(section, row);
    if (!e)
        return;
    t_jdrag* d = jdrag_new();
    if (!d)
        return;
    // A double click stands for a drag of that one entry: the drag's text goes out as a "fakedrag"
    // notification of the box. The text is made a symbol before the drag object it came from is
    // freed.
    jdrag_addsource(d, e, nullptr);
    object_notify(box, S("fakedrag"), gensym(jdrag_tostring(d)));
    object_free(reinterpret_cast<t_object*>(d));
}

void QueryList::selectedRowsChangedInSection(void* section, int row)
{
    // When no entry is at that row, as with a negative one, selectedname keeps its last value.
    if (auto* e = reinterpret_cast<t_qlinfo*>(entryAt(section, row)))
        object_attr_setsym(box, S("selectedname"), e->name);
}

bool QueryList::paintSectionRowItem(void* section, int row, juce::Graphics& g, int width,
                                    int height, bool selected)
{
    juce::Image icon;
    juce::String name, detail;
    getSectionItem(section, row, icon, name, detail);
    KivLookAndFeel::shared().paintRowItem(g, width, height, selected, (row & 1) != 0,
                                          font_make("Arial", false, false, 13.f),
                                          icon.isValid() ? &icon : nullptr, name, detail);
    return true;
}

bool QueryList::paintSectionHeader(void* section, juce::Graphics& g, int width, int height,
                                   bool selected)
{
    QlCategory* c = cat(section);
    // The number is that of the entries the filter keeps, so it always agrees with the rows below
    // the header.
    juce::String title = text(c->name) + " (" + juce::String((int)c->count) + ")";
    // "Show More" only where a click on it shows more.
    juce::String more =
        sectionShowsMoreOrLess(section) ? getSectionHeaderShowMoreText(section) : juce::String();
    KivLookAndFeel::shared().paintSectionHeader(g, width, height, selected, title, true, c->open,
                                                font_make("Arial", true, false, 13.f), more, true);
    return true;
}

juce::String QueryList::getSectionDragSourceDescription(void* section,
                                                        const juce::SparseSet<int>& rows)
{
    // Only the first of the selected rows is dragged. This test comes before the old drag is
    // freed, so a call without an entry leaves that one in place.
    t_object* e = rows.isEmpty() ? nullptr : entryAt(section, rows[0]);
    if (!e)
        return {};
    if (drag)
        object_free(drag);
    t_jdrag* d = jdrag_new();
    // The member keeps the drag object alive after the return, until the next description or the
    // destructor replaces or frees it. It is set even when jdrag_new fails, so it can't point to
    // the object just freed.
    drag = reinterpret_cast<t_object*>(d);
    if (!d)
        return {};
    jdrag_addsource(d, e, nullptr);
    return juce::String(jdrag_tostring(d));
}

// ---- the component ----

QueryListComponent::QueryListComponent(t_querylist* b) : model(b), list({}, &model)
{
    // The list keeps a pointer to model. The class declares model before list, so it is built
    // first and destroyed last; that order must stay.
    list.setColour(juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    list.setOutlineThickness(0);
    addAndMakeVisible(list);
}

void QueryListComponent::resized() { list.setBounds(getLocalBounds()); }

// Takes any object: one of another class gives null, as does a list without a view.
QueryListComponent* querylist_getcomponent(t_object* box)
{
    return box && s_class && object_class(box) == s_class
               ? component_of(reinterpret_cast<t_querylist*>(box))
               : nullptr;
}

t_symbol* querylist_iconkind(t_object* entry)
{
    if (!entry || object_class(entry) != s_info_class)
        return nullptr;
    t_symbol* kind = reinterpret_cast<t_qlinfo*>(entry)->dragrole;
    // The abstractions of the two containers are patchers to look at.
    return kind == S("pfft_patcher") || kind == S("poly_patcher") ? S("patcher") : kind;
}

void querylist_test_reset(void)
{
    // The entries are freed while the table still knows them, then the table and the map that
    // points into it are cleared. Section handles from before are invalid afterwards.
    for (QlCategory& c : s_categories())
        for (t_qlinfo* e : c.entries)
            object_free(e);
    s_categories().clear();
    if (s_querylist_categories)
        s_querylist_categories->clear();
    s_built = false;
}

extern "C" void querylist_initclass(void)
{
    if (s_class)
        return;
    // This class has neither a new nor a free method: info_new allocates and fills its objects
    // directly.
    t_class* info = class_new("querylist_objectinfo", nullptr, nullptr, (long)sizeof(t_qlinfo),
                              nullptr, 0);
    // Both messages give the same name, so an asker for the name to make and one for the file name
    // get one answer.
    class_addmethod(info, (method)info_getname, "getname", A_CANT, 0);
    class_addmethod(info, (method)info_getname, "getmsgname", A_CANT, 0);
    class_addattr(info, attr_offset_new("dragrole", S("symbol"), 0, nullptr, nullptr,
                                        (long)offsetof(t_qlinfo, dragrole)));
    class_register(S("nobox"), info);
    // Must be set before the first box is made, since build_table allocates its entries from it.
    s_info_class = info;

    t_class* c = class_new("querylist", (method)querylist_new, (method)querylist_free,
                           (long)sizeof(t_querylist), nullptr, A_GIMME, 0);
    c->c_flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    class_addmethod(c, (method)querylist_contains, "perform_filter_contains", A_DEFSYM, 0);
    class_addmethod(c, (method)querylist_startswith, "perform_filter_startswith", A_DEFSYM, 0);
    class_addmethod(c, (method)querylist_getcategories, "getcategories", A_CANT, 0);
    class_addmethod(c, (method)querylist_scrolltocategory, "scrolltocategory", A_SYM, 0);
    class_addmethod(c, (method)querylist_notify, "notify", A_CANT, 0);
    class_addmethod(c, (method)querylist_nothing, "patcherview_vis", A_CANT, 0);
    class_addmethod(c, (method)querylist_nothing, "patcherview_invis", A_CANT, 0);
    class_addmethod(c, (method)querylist_newpatcherview, "newpatcherview", A_CANT, 0);
    class_addmethod(c, (method)querylist_freepatcherview, "freepatcherview", A_CANT, 0);
    // The attributes read and write the struct fields at these offsets without accessors, so a
    // field's type must match the type named here.
    auto attr = [c](const char* name, const char* type, long offset) {
        class_addattr(c, attr_offset_new(name, S(type), 0, nullptr, nullptr, offset));
    };
    attr("selectedname", "symbol", (long)offsetof(t_querylist, selectedname));
    attr("fontname", "symbol", (long)offsetof(t_querylist, fontname));
    attr("scrollpos", "float64", (long)offsetof(t_querylist, scrollpos));
    class_attr_addattr_parse(c, "patching_rect", "default", "float64", 0, "0. 0. 100. 100.");
    class_register(S("box"), c);
    // build_table and querylist_scrolltocategory use the map without a null test, so it has to
    // exist before any box does.
    s_querylist_categories = new std::map<t_symbol*, QlCategory*>();
    s_class = c;
}
