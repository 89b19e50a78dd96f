// obc.cpp: the objects-by-category box. Its entries point at the records of
// the filter result, which the box keeps until its next filter; whether a
// category is open is shared by every such box for the whole run.

#include "browser/obc.h"

#include <map>
#include <string>
#include <vector>

#include "browser/objdata.h"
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
#include "shell/look_and_feel.h"
#include "view/jdrag_internal.h"

// One row: a drag of it creates an object of its name.
struct t_obcinfo {
    // First in the struct, so a pointer to the entry also serves as a t_object pointer for
    // object_free and the drag source.
    t_object ob;
    t_symbol* name;
    t_symbol* dragrole;
    // May be null: getSectionItem then looks it up when the row is first asked for.
    t_symbol* digest;
    t_dictionary* record;
};

// The address of an element is the section handle the list passes back to the model, so a vector
// in use must not grow or be reordered.
struct ObcCategory {
    t_symbol* name;
    std::vector<t_obcinfo*> entries;
    bool open = true;
    bool showsall = true;
    long filled = 0;
    long count = 0;
};

// The memory comes from object_alloc, which runs no C++ constructors. The C++ members are
// therefore plain pointers, set to null in obc_new and released in obc_free.
struct t_obc {
    t_jbox b;
    t_symbol* fontname;
    t_symbol* selectedname;
    t_symbol* dragrole;
    double scrollpos;
    std::vector<ObcCategory>* categories;
    t_hashtab* shown;
    juce::Component::SafePointer<ObjectsByCategoryComponent>* component;
};

namespace {

t_symbol* S(const char* s) { return gensym(s); }
t_class* s_class = nullptr;
t_class* s_info_class = nullptr;
constexpr long kBoxFlags = JBOX_GROWBOTH | JBOX_NOFRAME | JBOX_DRAWFIRSTIN;

// Keyed by the name's text rather than by category, so a state outlives the ObcCategory it came
// from.
std::map<std::string, bool>& s_obc_opentab()
{
    static std::map<std::string, bool> table;
    return table;
}

juce::String text(t_symbol* s) { return juce::String::fromUTF8(s ? s->name : ""); }

ObcCategory* cat(void* section) { return static_cast<ObcCategory*>(section); }

// Null in two cases: no view has been made yet, or the component has gone and the SafePointer
// cleared itself.
ObjectsByCategoryComponent* component_of(t_obc* x)
{
    return x->component ? x->component->getComponent() : nullptr;
}

void info_getname(t_obcinfo* x, t_symbol** name) { *name = x->name; }

// Makes an entry from one record. A record without a name gives an empty symbol, so name can be
// used untested; a missing digest stays null. The record is only pointed at, not copied.
t_obcinfo* info_new(t_dictionary* record)
{
    auto* x = static_cast<t_obcinfo*>(object_alloc(s_info_class));
    if (!x)
        return nullptr;
    t_symbol* s = nullptr;
    x->name = dictionary_getsym(record, S("name"), &s) == 0 && s ? s : S("");
    t_symbol* digest = nullptr;
    x->digest = dictionary_getsym(record, S("digest"), &digest) == 0 ? digest : nullptr;
    x->dragrole = S("object");
    x->record = record;
    return x;
}

// The vector holds bare pointers, so its destructor would leave the entries allocated; they are
// freed one by one first. Null is accepted, as on the first filter.
void free_categories(std::vector<ObcCategory>* cats)
{
    if (!cats)
        return;
    for (ObcCategory& c : *cats)
        for (t_obcinfo* e : c.entries)
            object_free(e);
    delete cats;
}

// Builds a complete new set of categories beside the old one, switches the box and its list over,
// and only then frees the old set and its table. It also works with no component, when just the
// data is replaced.
void obc_performfilter(t_obc* x, t_objdata_filterfn filter, void* data, long flags,
                       long kindcount, t_object** kinds)
{
    ObjectsByCategoryComponent* comp = component_of(x);
    // Before a component's first filter the shared states are left untouched, so that
    // restoreOpenness can apply them below instead of finding them overwritten.
    if (comp && !comp->firstfilter)
        comp->saveOpenness();
    t_hashtab* table = objdata_performfilter(filter, data, flags, kindcount, kinds);
    std::vector<ObcCategory>* old = x->categories;
    auto* fresh = new std::vector<ObcCategory>();
    for (t_objcategory* c : objdata_sortedcategories(table)) {
        ObcCategory info;
        info.name = c->name;
        // A category that was also in the last result keeps its flags; a new one starts open and
        // showing all. Names are interned symbols, so comparing pointers is enough.
        if (old)
            for (const ObcCategory& o : *old)
                if (o.name == c->name) {
                    info.open = o.open;
                    info.showsall = o.showsall;
                }
        info.count = (long)linklist_getsize(c->objects);
        for (long i = 0; i < info.count; i++)
            if (t_obcinfo* e = info_new(static_cast<t_dictionary*>(linklist_getindex(c->objects, i))))
                info.entries.push_back(e);
        // Can be less than count if an entry could not be allocated, as failed ones are skipped
        // above.
        info.filled = (long)info.entries.size();
        fresh->push_back(std::move(info));
    }
    // The new vector is complete before the box points at it, so element addresses no longer move
    // once the list sees them. The old one outlives updateContent, which keeps any section pointer
    // the list still holds valid meanwhile.
    x->categories = fresh;
    if (comp) {
        comp->list.updateContent();
        comp->list.repaint();
    }
    free_categories(old);
    if (x->shown)
        object_free(x->shown);
    // Replaced only after the old entries are gone, since their record pointers lead into the
    // previous result.
    x->shown = table;
    if (comp) {
        // The shared table also remembers categories missing from the last result. If one was
        // saved closed, drops out of a filter and returns in the next, it is built with open =
        // true and closed again here.
        comp->firstfilter = false;
        comp->restoreOpenness();
    }
}

// Hands the caller a new array of names, to be released with sysmem_freeptr. With no categories or
// no memory, count is 0 and names is left unset, so count must be checked first.
void obc_getcategories(t_obc* x, long* count, t_symbol*** names)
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

// The result points into the vector and is good only until the next filter.
ObcCategory* find(t_obc* x, t_symbol* name)
{
    if (x->categories)
        for (ObcCategory& c : *x->categories)
            if (c.name == name)
                return &c;
    return nullptr;
}

// A null or empty name opens all categories. A known name opens that one, closes the rest and
// scrolls to it; an unknown name changes nothing.
void obc_disclosecategory(t_obc* x, t_symbol* name)
{
    ObjectsByCategoryComponent* comp = component_of(x);
    if (!comp || !x->categories)
        return;
    if (!name || name == S("")) {
        for (ObcCategory& c : *x->categories)
            comp->list.setHeaderOpen(&c, true);
        return;
    }
    ObcCategory* only = find(x, name);
    if (!only)
        return;
    for (ObcCategory& c : *x->categories)
        comp->list.setHeaderOpen(&c, &c == only);
    // Scrolling comes last because opening and closing sections moves the header.
    comp->list.scrollToSectionHeader(only);
}

void obc_scrolltocategory(t_obc* x, t_symbol* name)
{
    ObjectsByCategoryComponent* comp = component_of(x);
    if (ObcCategory* c = comp ? find(x, name) : nullptr)
        comp->list.scrollToSectionHeader(c);
}

// Taken from the list's rows, not from the entries: 23 rows with 3 categories give 20. Without a
// component the answer is 0.
long obc_count(t_obc* x)
{
    ObjectsByCategoryComponent* comp = component_of(x);
    if (!comp)
        return 0;
    long categories = x->categories ? (long)x->categories->size() : 0;
    return (long)comp->list.getNumRows() - categories;
}

void obc_getname(t_obc* x, t_symbol** name) { *name = x->selectedname; }

// The view is given the component, and the box keeps only a weak pointer to it. The SafePointer
// holder is made once and reused for later views.
void obc_newpatcherview(t_obc* x, t_object* view)
{
    auto* c = new ObjectsByCategoryComponent(x);
    c->setVisible(true);
    object_method(view, S("setcontainedcomponent"), x, c);
    if (!x->component)
        x->component = new juce::Component::SafePointer<ObjectsByCategoryComponent>();
    *x->component = c;
}

// Saves the open states while the component can still be reached, then drops the pointer. The
// component itself is not deleted here.
void obc_freepatcherview(t_obc* x, t_object*)
{
    if (ObjectsByCategoryComponent* c = component_of(x)) {
        c->saveOpenness();
        *x->component = nullptr;
    }
}

void obc_nothing(t_obc*, t_object*) {}

void* obc_notify(t_obc* x, t_symbol* s, t_symbol* msg, void* sender, void* data)
{
    return jbox_notify(&x->b, s, msg, sender, data);
}

void* obc_new(t_symbol*, long ac, t_atom* av)
{
    t_dictionary* d = object_dictionaryarg(ac, av);
    if (!d)
        return nullptr;
    auto* x = static_cast<t_obc*>(object_alloc(s_class));
    if (!x)
        return nullptr;
    // Set before jbox_new because its failure path calls object_free, which runs obc_free, and
    // that reads these pointers.
    x->fontname = S("");
    x->selectedname = S("");
    x->dragrole = S("object");
    x->scrollpos = 0;
    x->categories = nullptr;
    x->shown = nullptr;
    x->component = nullptr;
    if (jbox_new(&x->b, kBoxFlags, ac, av) != 0) {
        object_free(x);
        return nullptr;
    }
    x->b.firstin = (t_object*)x;
    // Saved attribute values go over the defaults set above, so this has to follow them.
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

// Entries go before the table their records belong to. Deleting component frees only the
// SafePointer holder, not the component it refers to.
void obc_free(t_obc* x)
{
    jbox_free(&x->b);
    free_categories(x->categories);
    if (x->shown)
        object_free(x->shown);
    delete x->component;
}

}  // namespace

// ---- the model ----

int ObjectsByCategory::getNumSections()
{
    return box->categories ? (int)box->categories->size() : 0;
}

// An index out of range gives null; otherwise the address of the vector's element, which cat()
// turns back into a category.
void* ObjectsByCategory::getSectionAtIndex(int index)
{
    return index >= 0 && index < getNumSections() ? &(*box->categories)[(size_t)index] : nullptr;
}

bool ObjectsByCategory::isSectionOpen(void* section) { return cat(section)->open; }

// Only stores the flag and announces that the count may have changed; the notification goes out
// even if the value is the same.
void ObjectsByCategory::sectionSetOpen(void* section, bool open)
{
    cat(section)->open = open;
    object_notify(box, S("countchanged"), nullptr);
}

bool ObjectsByCategory::sectionShowsAll(void* section) { return cat(section)->showsall; }

void ObjectsByCategory::sectionSetShowsAll(void* section, bool showsAll)
{
    cat(section)->showsall = showsAll;
    object_notify(box, S("countchanged"), nullptr);
}

bool ObjectsByCategory::isSectionHeaderVisible(void* section)
{
    return !cat(section)->entries.empty();
}

// Gives the full number whether the section is closed or shortened; those states are reported
// separately by isSectionOpen and sectionShowsAll.
int ObjectsByCategory::getNumRowsForSection(void* section)
{
    return (int)cat(section)->entries.size();
}

// With 25 objects the title ends in "(25)" when all are shown and "(10 of 25)" when not. With 8 it
// is "(8)" either way.
juce::String ObjectsByCategory::getSectionHeaderName(void* section)
{
    ObcCategory* c = cat(section);
    juce::String title = text(c->name) + " (";
    if (c->showsall || c->count <= 10)
        title << (int)c->count;
    else
        title << 10 << " of " << (int)c->count;
    return title + ")";
}

// A row out of range leaves the three outputs as they were passed in.
void ObjectsByCategory::getSectionItem(void* section, int row, juce::Image& icon,
                                       juce::String& name, juce::String& detail)
{
    ObcCategory* c = cat(section);
    if (row < 0 || row >= (int)c->entries.size())
        return;
    t_obcinfo* e = c->entries[(size_t)row];
    // The reference page is read only for entries whose record had no digest. A digest found is
    // kept in the entry; if none is found, the next call looks again.
    if (!e->digest)
        if (t_dictionary* info = object_refpage_get_class_info_fromclassname(e->name)) {
            t_symbol* digest = nullptr;
            if (dictionary_getsym(info, S("digest"), &digest) == 0 && digest)
                e->digest = digest;
            // Only the dictionary is released; the digest is an interned symbol and stays valid.
            object_free(info);
        }
    name = text(e->name);
    detail = text(e->digest);
    if (juce::Image* image =
            jgraphics_image_from_surface(filekind_nametoicon(S("object"))))
        icon = *image;
}

void ObjectsByCategory::sectionItemClicked(void* section, int row, const juce::MouseEvent& e)
{
    ObcCategory* c = cat(section);
    if (e.mods.isAltDown() && row >= 0 && row < (int)c->entries.size())
        object_notify(box, S("iconaltclicked"), c->entries[(size_t)row]->name);
}

// The message carries no row. The name chosen is the one selectedRowsChangedInSection last stored,
// which getname returns.
void ObjectsByCategory::sectionItemDoubleClicked(void*, int, const juce::MouseEvent&)
{
    object_notify(box, S("action"), S("makeone"));
}

// An empty selection arrives as a null section or a row out of range and is ignored, so
// selectedname keeps the last object chosen.
void ObjectsByCategory::selectedRowsChangedInSection(void* section, int row)
{
    ObcCategory* c = section ? cat(section) : nullptr;
    if (c && row >= 0 && row < (int)c->entries.size())
        object_attr_setsym(box, S("selectedname"), c->entries[(size_t)row]->name);
}

bool ObjectsByCategory::paintSectionRowItem(void* section, int row, juce::Graphics& g, int width,
                                            int height, bool selected)
{
    juce::Image icon;
    juce::String name, detail;
    getSectionItem(section, row, icon, name, detail);
    // The row's number in the whole list, not in its section, decides the alternate shading, so
    // stripes run on across categories. It stays 0, an even row, if there is no component.
    int flat = 0;
    if (ObjectsByCategoryComponent* comp = component_of(box))
        comp->list.sectionAndRowToRow(section, row, flat);
    KivLookAndFeel::shared().paintRowItem(g, width, height, selected, (flat & 1) != 0,
                                          font_make("Arial", false, false, 13.f), &icon, name,
                                          detail);
    return true;
}

// Only the lowest selected row is dragged, even if several are selected. The string describes a
// drag object that the model keeps until the next drag or until the component is destroyed.
juce::String ObjectsByCategory::getSectionDragSourceDescription(void* section,
                                                                const juce::SparseSet<int>& rows)
{
    ObcCategory* c = section ? cat(section) : nullptr;
    if (!c || rows.isEmpty() || rows[0] < 0 || rows[0] >= (int)c->entries.size())
        return {};
    if (drag)
        object_free(drag);
    t_jdrag* d = jdrag_new();
    // Stored before the null test, so a failed jdrag_new leaves null here rather than the pointer
    // just freed.
    drag = reinterpret_cast<t_object*>(d);
    if (!d)
        return {};
    jdrag_addsource(d, &c->entries[(size_t)rows[0]]->ob, nullptr);
    return juce::String(jdrag_tostring(d));
}

// ---- the component ----

ObjectsByCategoryComponent::ObjectsByCategoryComponent(t_obc* b)
    : box(b), model(b), list({}, &model)
{
    list.setColour(juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    list.setOutlineThickness(0);
    addAndMakeVisible(list);
}

ObjectsByCategoryComponent::~ObjectsByCategoryComponent()
{
    // The last drag has no later one to replace it, so it is freed here.
    if (model.drag)
        object_free(model.drag);
}

void ObjectsByCategoryComponent::resized() { list.setBounds(getLocalBounds()); }

void ObjectsByCategoryComponent::saveOpenness()
{
    if (box->categories)
        for (const ObcCategory& c : *box->categories)
            s_obc_opentab()[c.name->name] = c.open;
}

// Categories with no saved state keep the flag they have. The change goes through the list rather
// than straight into c.open, so the list takes part in it.
void ObjectsByCategoryComponent::restoreOpenness()
{
    if (box->categories)
        for (ObcCategory& c : *box->categories) {
            auto found = s_obc_opentab().find(c.name->name);
            if (found != s_obc_opentab().end())
                list.setHeaderOpen(&c, found->second);
        }
}

// Existing boxes keep their own open flags, and write them back to the table at their next save.
void obc_test_forgetopenness() { s_obc_opentab().clear(); }

// The class test guards the cast: null, a box of another class, or a call before obc_initclass all
// give null.
ObjectsByCategoryComponent* obc_getcomponent(t_object* box)
{
    return box && s_class && object_class(box) == s_class
               ? component_of(reinterpret_cast<t_obc*>(box))
               : nullptr;
}

extern "C" void obc_initclass(void)
{
    // A second call does nothing, so the classes are registered once.
    if (s_class)
        return;
    // No constructor is given, because info_new allocates entries directly from s_info_class.
    t_class* info = class_new("obc_objectinfo", nullptr, nullptr, (long)sizeof(t_obcinfo),
                              nullptr, 0);
    class_addmethod(info, (method)info_getname, "getname", A_CANT, 0);
    class_addmethod(info, (method)info_getname, "getmsgname", A_CANT, 0);
    class_addattr(info, attr_offset_new("dragrole", S("symbol"), 0, nullptr, nullptr,
                                        (long)offsetof(t_obcinfo, dragrole)));
    class_register(S("nobox"), info);
    s_info_class = info;

    t_class* c = class_new("obc", (method)obc_new, (method)obc_free, (long)sizeof(t_obc), nullptr,
                           A_GIMME, 0);
    // Makes the constructor receive its arguments as a dictionary, which obc_new requires.
    c->c_flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    class_addmethod(c, (method)obc_performfilter, "performfilter", A_CANT, 0);
    class_addmethod(c, (method)obc_getcategories, "getcategories", A_CANT, 0);
    class_addmethod(c, (method)obc_disclosecategory, "disclosecategory", A_CANT, 0);
    class_addmethod(c, (method)obc_scrolltocategory, "scrolltocategory", A_CANT, 0);
    class_addmethod(c, (method)obc_count, "count", A_CANT, 0);
    class_addmethod(c, (method)obc_getname, "getname", A_CANT, 0);
    class_addmethod(c, (method)obc_notify, "notify", A_CANT, 0);
    class_addmethod(c, (method)obc_nothing, "patcherview_vis", A_CANT, 0);
    class_addmethod(c, (method)obc_nothing, "patcherview_invis", A_CANT, 0);
    class_addmethod(c, (method)obc_newpatcherview, "newpatcherview", A_CANT, 0);
    class_addmethod(c, (method)obc_freepatcherview, "freepatcherview", A_CANT, 0);
    // With no getter or setter given, these attributes read and write the struct field at the
    // offset directly.
    auto attr = [c](const char* name, const char* type, long offset) {
        class_addattr(c, attr_offset_new(name, S(type), 0, nullptr, nullptr, offset));
    };
    attr("fontname", "symbol", (long)offsetof(t_obc, fontname));
    attr("selectedname", "symbol", (long)offsetof(t_obc, selectedname));
    attr("dragrole", "symbol", (long)offsetof(t_obc, dragrole));
    attr("scrollpos", "float64", (long)offsetof(t_obc, scrollpos));
    class_attr_addattr_parse(c, "patching_rect", "default", "float64", 0, "0. 0. 100. 100.");
    class_register(S("box"), c);
    s_class = c;
}
