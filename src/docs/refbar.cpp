// refbar.cpp: the reference sidebar box "refbar". Items of a class's
// reference (or of a handed dictionary, such as an operator list) are
// grouped into categories; a filter marks the items that pass, and every
// row index counts only marked items.

#include "docs/refbar.h"

#include <cstring>
#include <string>

#include "docs/refpage.h"
#include "graphics/graphics_internal.h"
#include "kiv/attr_access.h"
#include "kiv/attr_attrs.h"
#include "kiv/attributes.h"
#include "files/filedb_internal.h"
#include "kiv/db.h"
#include "kiv/filekinds.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/juce_interop.h"
#include "kiv/translation.h"
#include "object/xmltree_internal.h"
#include "shell/look_and_feel.h"
#include "view/jdrag_internal.h"

namespace {

// Runs the reference sidebar: it turns a class's reference dictionary into categories of items and
// feeds them to a hierarchical list. refbar_new builds the categories, and refbar_newpatcherview
// then creates the component and runs an empty filter, which marks the items and counts them. The
// box's category array is the shared state: the filter methods write marks and counts into it, and
// the list model reads them back as sections and rows. A selected row travels the other way, from
// the model into two box attributes. The related-page functions sort an entry into tutorial,
// vignette or object and open it accordingly, for this list and for other callers.
t_class* s_refbar_class = nullptr;

constexpr long kBoxFlags = JBOX_DRAWFIRSTIN | JBOX_NOFRAME | JBOX_GROWBOTH;

// gensym returns one pointer per distinct text, so the code below compares symbols with == instead
// of comparing strings.
struct RefbarSyms {
    t_symbol* box = gensym("box");
    t_symbol* empty = gensym("");
    t_symbol* digest = gensym("digest");
    t_symbol* object = gensym("object");
    t_symbol* message = gensym("message");
    t_symbol* attribute = gensym("attribute");
    t_symbol* argument = gensym("argument");
    t_symbol* tutorial = gensym("tutorial");
    t_symbol* vignette = gensym("vignette");
    t_symbol* attributes = gensym("attributes");
    t_symbol* methods = gensym("methods");
    t_symbol* objargs = gensym("objargs");
    t_symbol* seealsos = gensym("seealsos");
    t_symbol* objarg_name = gensym("OBJARG_NAME");
    t_symbol* patcher = gensym("patcher");
    t_symbol* pfft = gensym("pfft_patcher");
    t_symbol* poly = gensym("poly_patcher");
    t_symbol* selectedname = gensym("selectedname");
    t_symbol* selecteditem = gensym("selecteditem");
    t_symbol* showdoc = gensym("showdoc");
    t_symbol* kiv = gensym("kiv");
    t_symbol* chapter = gensym("chapter");
    t_symbol* name = gensym("name");
};

const RefbarSyms& rb()
{
    // Built on the first call rather than at program start, so no gensym runs during static
    // initialisation.
    static const RefbarSyms s;
    return s;
}

// The placeholders of a digest a writer has not filled in.
bool no_digest(t_symbol* s)
{
    return !s || s == rb().empty || !strcmp(s->name, "TEXT HERE") || !strcmp(s->name, "TEXT_HERE");
}

// Looks up key in d, expects a dictionary there and returns the digest inside it. The result is
// null when the entry is missing, has no digest or holds only a placeholder, so callers need to
// test for null alone.
t_symbol* entry_digest(t_dictionary* d, t_symbol* key)
{
    t_dictionary* entry = nullptr;
    t_symbol* digest = nullptr;
    if (d && dictionary_getdictionary(d, key, (t_object**)&entry) == 0 && entry)
        dictionary_getsym(entry, rb().digest, &digest);
    // A page's digest is read as a string.
    if (!digest && entry) {
        const char* text = nullptr;
        if (dictionary_getstring(entry, rb().digest, &text) == 0 && text)
            digest = gensym(text);
    }
    return no_digest(digest) ? nullptr : digest;
}

// Null before the first view exists and again once that view's component has been deleted, so each
// caller has to test the result.
refbarComponent* component_of(t_refbar* x)
{
    return x->component ? x->component->getComponent() : nullptr;
}

void refresh(t_refbar* x)
{
    if (refbarComponent* c = component_of(x))
        c->getListBox()->updateContent();
}

// The array owns the categories while the table holds the same pointers without owning them. Both
// are emptied together, or a lookup by key would return a freed category. The table itself stays
// for reuse, and the null test lets refbar_free call this on a box without one.
void drop_categories(t_refbar* x)
{
    for (long i = 0; i < x->categorycount; i++)
        catinfo_free(x->categories[i]);
    sysmem_freeptr(x->categories);
    x->categories = nullptr;
    x->categorycount = 0;
    if (x->categorytable)
        hashtab_clear(x->categorytable);
}

t_catinfo* add_category(t_refbar* x, t_symbol* key, t_symbol* label)
{
    t_catinfo* c = catinfo_new(key, label);
    if (!c)
        return nullptr;
    // The array grows by one pointer per category. The new pointer goes to a separate variable and
    // x changes only after success, so a failed resize leaves the existing categories and their
    // count as they were.
    auto* grown = (t_catinfo**)sysmem_resizeptr(x->categories,
                                                 (unsigned long)(x->categorycount + 1) *
                                                     sizeof(t_catinfo*));
    if (!grown) {
        catinfo_free(c);
        return nullptr;
    }
    x->categories = grown;
    x->categories[x->categorycount++] = c;
    // OBJ_FLAG_DATA marks the value as plain data, not an object the table may free;
    // drop_categories frees it through the array.
    hashtab_storeflags(x->categorytable, key, (t_object*)c, OBJ_FLAG_DATA);
    return c;
}

// One category from the dictionary under key; items in its key order.
void build_category(t_refbar* x, t_dictionary* d, t_symbol* key, t_symbol* label)
{
    const RefbarSyms& k = rb();
    t_catinfo* c = add_category(x, key, label);
    t_dictionary* sub = nullptr;
    // The category has been added by now, so a key that d lacks still leaves an empty category
    // behind. Its header stays hidden because isSectionHeaderVisible wants at least one passing
    // item.
    if (!c || !d || dictionary_getdictionary(d, key, (t_object**)&sub) || !sub)
        return;
    long n = 0;
    t_symbol** keys = nullptr;
    dictionary_getkeys_ordered(sub, &n, &keys);
    for (long i = 0; i < n; i++) {
        // This key is the placeholder name of an argument entry, not a real argument, so it gets
        // no row.
        if (keys[i] == k.objarg_name)
            continue;
        t_objectinfo* item = objectinfo_new();
        if (!item)
            continue;
        item->name = keys[i];
        item->name_space = x->classnamespace;
        item->digest = entry_digest(sub, keys[i]);
        // The kind later picks the row's icon and what a double click opens. Categories not named
        // below, such as inlets or tags, keep the empty kind: no icon, and objectinfo_open ignores
        // them. See-also entries have their kind looked up one by one.
        item->kind = k.empty;
        if (key == k.attributes)
            item->kind = k.attribute;
        else if (key == k.methods)
            item->kind = k.message;
        else if (key == k.objargs)
            item->kind = k.argument;
        else if (key == k.seealsos)
            objectinfo_getseealso_docinfo(item);
        linklist_append(c->items, item);
    }
    dictionary_freekeys(sub, n, keys);
}

// Filter texts are kept to their first 63 bytes, never splitting a
// character.
void store_filter(char* into, t_symbol* s)
{
    const char* text = s ? s->name : "";
    size_t n = strlen(text);
    if (n > REFBAR_FILTER_MAX) {
        n = REFBAR_FILTER_MAX;
        // Tests the first byte that would be cut off. While that is a UTF-8 continuation byte, the
        // cut lies inside a character and moves back. With a two-byte character at bytes 62 and
        // 63, n starts at 63, byte 63 is a continuation, n drops to 62, and the whole character is
        // left out.
        while (n > 0 && ((unsigned char)text[n] & 0xC0) == 0x80)
            n--;
    }
    memcpy(into, text, n);
    into[n] = 0;
}

// Marks each item as passing or not and stores the number that passed per category; the row
// numbers of the list rest on both. An empty filter passes everything. "Contains" searches the
// name and the digest, "starts with" the name only, and both are case-sensitive. The two texts are
// stored apart but not combined: the filter run last decides all marks.
void run_filter(t_refbar* x, bool contains)
{
    const char* f = contains ? x->contains : x->startswith;
    for (long i = 0; i < x->categorycount; i++) {
        t_catinfo* c = x->categories[i];
        long marked = 0;
        long n = (long)linklist_getsize(c->items);
        for (long j = 0; j < n; j++) {
            auto* item = (t_objectinfo*)linklist_getindex(c->items, j);
            const char* name = item->name ? item->name->name : "";
            bool pass = !f[0];
            if (!pass && contains)
                pass = strstr(name, f) || (item->digest && strstr(item->digest->name, f));
            else if (!pass)
                pass = strncmp(name, f, strlen(f)) == 0;
            item->marked = pass ? 1 : 0;
            marked += item->marked;
        }
        c->filtered = marked;
    }
    // Row counts have changed, so the list must ask the model again; without a live view this does
    // nothing.
    refresh(x);
}

void refbar_filter_contains(t_refbar* x, t_symbol*, long ac, t_atom* av)
{
    store_filter(x->contains, ac > 0 ? atom_getsym(av) : rb().empty);
    run_filter(x, true);
}

void refbar_filter_startswith(t_refbar* x, t_symbol*, long ac, t_atom* av)
{
    store_filter(x->startswith, ac > 0 ? atom_getsym(av) : rb().empty);
    run_filter(x, false);
}

// Replaces all categories with one per key of d, in key order, labelled with the translated key. A
// null dictionary just leaves the box empty.
void refbar_dictionary_categories(t_refbar* x, t_dictionary* d)
{
    drop_categories(x);
    if (!d)
        return;
    long n = 0;
    t_symbol** keys = nullptr;
    dictionary_getkeys_ordered(d, &n, &keys);
    for (long i = 0; i < n; i++)
        build_category(x, d, keys[i], gensym_tr(keys[i]->name));
    dictionary_freekeys(d, n, keys);
    for (long i = 0; i < x->categorycount; i++) {
        t_catinfo* c = x->categories[i];
        long count = (long)linklist_getsize(c->items);
        // Overrides the kinds build_category chose, since a handed dictionary lists objects
        // whatever its keys are called. That lets getSectionItem fetch a missing digest from the
        // object's own page and lets a double click open its help.
        for (long j = 0; j < count; j++)
            ((t_objectinfo*)linklist_getindex(c->items, j))->kind = rb().object;
    }
}

// Hands the caller a new sysmem array of category keys in display order, which the caller must
// free. With no categories or a failed allocation, the count is 0 and the array null. If either
// pointer is null, nothing is written.
void refbar_getcategories(t_refbar* x, long* count, t_symbol*** keys)
{
    if (!count || !keys)
        return;
    *count = x->categorycount;
    *keys = x->categorycount
                ? (t_symbol**)sysmem_newptr((long)sizeof(t_symbol*) * x->categorycount)
                : nullptr;
    if (!*keys) {
        *count = 0;
        return;
    }
    for (long i = 0; i < x->categorycount; i++)
        (*keys)[i] = x->categories[i]->key;
}

void refbar_scrolltocategory(t_refbar* x, t_symbol* key)
{
    t_object* c = nullptr;
    // hashtab_lookup returns nonzero when the key is not found. The category pointer it yields is
    // the same handle getSectionAtIndex gives the list, so it can be passed on as it is.
    if (!x->categorytable || hashtab_lookup(x->categorytable, key, &c) || !c)
        return;
    if (refbarComponent* comp = component_of(x))
        comp->getListBox()->scrollToSectionHeader(c);
}

void refbar_newpatcherview(t_refbar* x, t_object* view)
{
    auto* c = new refbarComponent(x);
    c->setVisible(true);
    // The box is a plain C struct from object_alloc, where no C++ constructor runs, so the
    // SafePointer lives on the heap. It is made for the first view and re-aimed for later ones;
    // refresh and scrolling then reach only the newest view.
    if (!x->component)
        x->component = new juce::Component::SafePointer<refbarComponent>();
    *x->component = c;
    object_method(view, gensym("setcontainedcomponent"), x, static_cast<juce::Component*>(c));
    t_atom empty;
    atom_setsym(&empty, rb().empty);
    // The first filter run gives every category its count and marks every item. The text of the
    // "contains" filter is left untouched.
    refbar_filter_startswith(x, nullptr, 1, &empty);
}

void refbar_nothing(t_refbar*, t_object*) {}

t_kiv_err refbar_notify(t_refbar* x, t_symbol* s, t_symbol* msg, void* sender, void* data)
{
    return (t_kiv_err)(t_ptr_int)jbox_notify(&x->b, s, msg, sender, data);
}

void* refbar_new(t_symbol*, long ac, t_atom* av)
{
    const RefbarSyms& k = rb();
    t_dictionary* d = object_dictionaryarg(ac, av);
    if (!d || !s_refbar_class)
        return nullptr;
    auto* x = (t_refbar*)object_alloc(s_refbar_class);
    if (!x)
        return nullptr;
    // These defaults come before jbox_new because its failure path frees the object, and
    // refbar_free reads the component, the categories and the table. They also come before
    // attr_dictionary_process, so values saved in the dictionary win over them.
    x->component = nullptr;
    x->categories = nullptr;
    x->categorycount = 0;
    x->categorytable = hashtab_new(0);
    hashtab_flags(x->categorytable, OBJ_FLAG_DATA);
    x->contains[0] = x->startswith[0] = 0;
    x->selectedname = k.empty;
    x->fontname = k.empty;
    x->objectname = k.empty;
    x->classnamespace = nullptr;
    x->selecteditemcount = 2;
    atom_setsym(x->selecteditem, k.empty);
    atom_setsym(x->selecteditem + 1, k.empty);
    if (jbox_new(&x->b, kBoxFlags, ac, av) != 0) {
        object_free(x);
        return nullptr;
    }
    x->b.firstin = (t_object*)x;
    attr_dictionary_process(x, d);
    // Must be settled before any category is built: the namespace selects the reference page below
    // and is copied into each item.
    if (!x->classnamespace || x->classnamespace == k.empty)
        x->classnamespace = k.box;
    if (t_dictionary* info = object_refpage_get_class_info_fromclassname_ex(x->classnamespace,
                                                                           x->objectname)) {
        // Each pair is the label shown, translated on use, and the key in the page's dictionary.
        // The order here is the order of the sections, and all nine categories are made even where
        // the page lacks the key.
        static const char* const fixed[][2] = {
            {"Inlets", "inlets"},     {"Outlets", "outlets"},   {"Arguments", "objargs"},
            {"Messages", "methods"},  {"Attributes", "attributes"}, {"Examples", "examples"},
            {"See Also", "seealsos"}, {"Tags", "tags"},          {"Constructors", "constructors"},
        };
        for (const auto& f : fixed)
            build_category(x, info, gensym(f[1]), gensym_tr(f[0]));
    }
    jbox_ready(&x->b);
    return x;
}

void refbar_free(t_refbar* x)
{
    jbox_free(&x->b);
    drop_categories(x);
    if (x->categorytable)
        object_free(x->categorytable);
    x->categorytable = nullptr;
    // Deletes only the watching pointer; the component belongs to its view.
    delete x->component;
    x->component = nullptr;
}

// Keeps the attribute at exactly two atoms, category key and item name. Missing atoms become the
// empty symbol and extra ones are dropped: setting it to just "methods" stores "methods" and "".
t_kiv_err refbar_selecteditem_set(t_refbar* x, t_object*, long ac, t_atom* av)
{
    for (long i = 0; i < 2; i++)
        atom_setsym(x->selecteditem + i, i < ac ? atom_getsym(av + i) : rb().empty);
    x->selecteditemcount = 2;
    return 0;
}

t_catinfo* category(void* section) { return (t_catinfo*)section; }

// Takes the name attribute of the first chapter or vignette element as the page's digest. A
// tutorial item "intro" is read from "intro.kivtut.xml", a vignette of that name from
// "intro.kivvig.xml". If the file, the element or the attribute is missing, the result is an empty
// string.
std::string read_doc_digest(t_objectinfo* item)
{
    const bool tutorial = item->kind == rb().tutorial;
    std::string file = std::string(item->name->name) + (tutorial ? ".kivtut.xml" : ".kivvig.xml");
    auto* doc = (t_xmltree_document*)object_new(gensym("nobox"), gensym("xmltree_document"));
    std::string digest;
    if (!doc)
        return digest;
    if (object_refpage_read(doc, file.c_str()) == 0) {
        t_linklist* found = xmltree_document_getelementsbytagname(
            doc, tutorial ? rb().chapter : rb().vignette);
        if (found) {
            if (auto* e = (t_xmltree_element*)linklist_getindex(found, 0))
                if (t_xmltree_attribute* a = xmltree_element_getattributenode(e, rb().name)) {
                    long size = 0;
                    char* text = nullptr;
                    if (xmltree_node_getnodevalasstring(&a->node, &size, &text) == 0 && text)
                        digest = text;
                    sysmem_freeptr(text);
                }
            // Drops the list but not its elements, which are part of the document and go with it
            // below.
            linklist_chuck(found);
        }
    }
    object_free(doc);
    return digest;
}

// Asks the file database, with the name as a bound value.
bool has_role(const char* name, const char* role)
{
    t_object* r = nullptr;
    long err = pathcache_sql_safe(&r,
                                  "SELECT objects.name FROM objects, roles WHERE objects.name = ? "
                                  "AND objects.role_id_ext = roles.role_id AND roles.rolename = ?",
                                  {name, role});
    // A failed query counts as "no", the same as one that finds no record.
    bool found = !err && r && db_result_numrecords((t_db_result*)r) > 0;
    if (r)
        object_free(r);
    return found;
}

}  // namespace

// ---- related pages ----

extern "C" void objectinfo_getseealso_docinfo(t_objectinfo* item)
{
    const RefbarSyms& k = rb();
    if (!item || !item->name)
        return;
    // A name containing "chapter" is taken as a tutorial without asking the database.
    if (strstr(item->name->name, "chapter")) {
        item->kind = k.tutorial;
    } else {
        // The file database's own handle, kept open by the file database.
        if (!pathcache_db()) {
            // Without the database the kind can't be told, and the empty kind makes
            // objectinfo_open do nothing.
            item->kind = k.empty;
            return;
        }
        // The order matters for a name holding both roles: it becomes a vignette. A name with
        // neither is taken for an object.
        if (has_role(item->name->name, "vignette"))
            item->kind = k.vignette;
        else if (has_role(item->name->name, "tutorial"))
            item->kind = k.tutorial;
        else
            item->kind = k.object;
    }
    // The file is opened only when no usable digest is there yet. A failed read turns a
    // placeholder digest into null.
    if ((item->kind == k.tutorial || item->kind == k.vignette) && no_digest(item->digest)) {
        std::string digest = read_doc_digest(item);
        item->digest = digest.empty() ? nullptr : gensym(digest.c_str());
    }
}

extern "C" void objectinfo_getseealsos(t_dictionary* seealsos, long* count, t_objectinfo*** items)
{
    // The outputs are cleared before the arguments are checked, so a caller that gets nothing back
    // still sees 0 and null.
    if (count)
        *count = 0;
    if (items)
        *items = nullptr;
    if (!seealsos || !count || !items)
        return;
    long n = 0;
    t_symbol** keys = nullptr;
    dictionary_getkeys_ordered(seealsos, &n, &keys);
    if (n > 0)
        *items = (t_objectinfo**)sysmem_newptrclear((long)sizeof(t_objectinfo*) * n);
    for (long i = 0; i < n && *items; i++) {
        t_objectinfo* item = objectinfo_new();
        if (!item)
            continue;
        item->name = keys[i];
        item->digest = entry_digest(seealsos, keys[i]);
        objectinfo_getseealso_docinfo(item);
        // A page keeps its own digest in a sub-dictionary "digest" under a key of the same name,
        // so entry_digest is given that name as the key.
        if (item->kind == rb().object && !item->digest)
            if (t_dictionary* info =
                    object_refpage_get_class_info_fromclassname_ex(rb().box, item->name))
                item->digest = entry_digest(info, rb().digest);
        (*items)[(*count)++] = item;
    }
    dictionary_freekeys(seealsos, n, keys);
}

extern "C" void objectinfo_open(t_objectinfo* item)
{
    const RefbarSyms& k = rb();
    if (!item || !item->name)
        return;
    // Tutorials and vignettes go by file name to the object bound to the "kiv" symbol; if none is
    // bound, nothing happens. The suffixes must match those in read_doc_digest. Objects open their
    // help, and other kinds, such as attributes or messages, are ignored.
    if (item->kind == k.tutorial || item->kind == k.vignette) {
        std::string file = std::string(item->name->name) +
                           (item->kind == k.tutorial ? ".kivtut.xml" : ".kivvig.xml");
        if (t_object* app = k.kiv->thing) {
            t_atom a;
            atom_setsym(&a, gensym(file.c_str()));
            typedmess(app, k.showdoc, 1, &a);
        }
    } else if (item->kind == k.object) {
        classname_openhelp(item->name);
    }
}

// ---- the list model ----

refbar::refbar(t_refbar* b) : box(b) {}

refbar::~refbar()
{
    if (drag)
        object_free(drag);
}

int refbar::getNumSections() { return (int)box->categorycount; }

// The section handle is the t_catinfo pointer itself, which every other section method casts back.
// It is valid only until drop_categories frees the category.
void* refbar::getSectionAtIndex(int index)
{
    return index >= 0 && index < box->categorycount ? box->categories[index] : nullptr;
}

bool refbar::isSectionOpen(void* s) { return s && category(s)->open; }
// The open and show-all states live in the category, not in the view, so they outlast a list
// refresh but are lost when the categories are rebuilt.
void refbar::sectionSetOpen(void* s, bool open)
{
    if (s)
        category(s)->open = open;
}
bool refbar::sectionShowsAll(void* s) { return s && category(s)->showsall; }
void refbar::sectionSetShowsAll(void* s, bool all)
{
    if (s)
        category(s)->showsall = all;
}
// A category with no passing item loses its header too, so filtering hides whole sections.
bool refbar::isSectionHeaderVisible(void* s) { return s && category(s)->filtered > 0; }
int refbar::getNumRowsForSection(void* s) { return s ? (int)category(s)->filtered : 0; }
juce::String refbar::getSectionHeaderName(void* s)
{
    return s && category(s)->label ? juce::String::fromUTF8(category(s)->label->name)
                                   : juce::String();
}
int refbar::getSectionDefaultShowingItemCount(void*) { return 10; }

// Turns a visible row into an item by counting marked items only. With A, C and D marked out of A,
// B, C, D, row 1 is C: A raises seen to 1, B is skipped without counting, and C matches. Returns
// null for a negative row or one past the last marked item.
t_objectinfo* refbar::markedItem(void* s, int row)
{
    if (!s || row < 0)
        return nullptr;
    t_catinfo* c = category(s);
    long n = (long)linklist_getsize(c->items);
    for (long i = 0, seen = 0; i < n; i++) {
        auto* item = (t_objectinfo*)linklist_getindex(c->items, i);
        if (item && item->marked && seen++ == row)
            return item;
    }
    return nullptr;
}

void refbar::getSectionItem(void* s, int row, juce::Image& icon, juce::String& text,
                            juce::String& detail)
{
    const RefbarSyms& k = rb();
    t_objectinfo* item = markedItem(s, row);
    if (!item)
        return;
    text = juce::String::fromUTF8(item->name ? item->name->name : "");
    // Object digests are fetched when a row is first asked for, not when the list is built, which
    // spares loading a page for every listed object. A digest that is found is kept in the item,
    // so later paints skip the lookup.
    if (!item->digest && item->kind == k.object) {
        t_symbol* ns = item->name_space && item->name_space != k.empty ? item->name_space : k.box;
        if (t_dictionary* info = object_refpage_get_class_info_fromclassname_ex(ns, item->name)) {
            item->digest = entry_digest(info, k.digest);
            item->info = info;
        }
    }
    detail = item->digest ? juce::String::fromUTF8(item->digest->name) : juce::String();
    // Both special patcher kinds share the patcher icon. If no icon is found, the caller's image
    // stays as it was, and paintSectionRowItem passes none on.
    t_symbol* kind = item->kind == k.pfft || item->kind == k.poly ? k.patcher : item->kind;
    if (kind && kind != k.empty)
        if (t_jsurface* surface = filekind_nametoicon(kind))
            if (juce::Image* image = jgraphics_image_from_surface(surface))
                icon = *image;
}

void refbar::sectionItemClicked(void* s, int row, const juce::MouseEvent&)
{
    // A click takes the same path as a selection change, so clicking a row that is already
    // selected publishes it again.
    selectedRowsChangedInSection(s, row);
}

void refbar::sectionItemDoubleClicked(void* s, int row, const juce::MouseEvent&)
{
    t_objectinfo* item = markedItem(s, row);
    // Opens only items of the "box" namespace or of none; a double click on an item from another
    // namespace does nothing.
    if (item && (!item->name_space || item->name_space == rb().box))
        objectinfo_open(item);
}

void refbar::selectedRowsChangedInSection(void* s, int row)
{
    t_objectinfo* item = markedItem(s, row);
    if (!item)
        return;
    // Goes through the attribute calls rather than writing the fields, so that observers of the
    // box hear of the change. The name alone comes first, then the pair, such as "methods" and
    // "bang", which also tells in which category the name was picked.
    object_attr_setsym(box, rb().selectedname, item->name);
    t_atom pair[2];
    atom_setsym(pair, category(s)->key);
    atom_setsym(pair + 1, item->name);
    object_attr_setvalueof(box, rb().selecteditem, 2, pair);
}

bool refbar::paintSectionRowItem(void* s, int row, juce::Graphics& g, int width, int height,
                                 bool selected)
{
    juce::Image icon;
    juce::String title, detail;
    getSectionItem(s, row, icon, title, detail);
    juce::Font font = getSectionItemFont(s, row);
    KivLookAndFeel::shared().paintRowItem(g, width, height, selected, (row & 1) != 0, font,
                                          icon.isValid() ? &icon : nullptr, title, detail);
    return true;
}

bool refbar::paintSectionHeader(void* s, juce::Graphics& g, int width, int height, bool selected)
{
    t_catinfo* c = category(s);
    // The number in brackets is the count that passes the filter, not the size of the category.
    juce::String title = getSectionHeaderName(s) + " (" + juce::String(c ? c->filtered : 0) + ")";
    juce::String right =
        sectionShowsMoreOrLess(s) ? getSectionHeaderShowMoreText(s) : juce::String();
    KivLookAndFeel::shared().paintSectionHeader(g, width, height, selected, title, true,
                                                isSectionOpen(s), getSectionHeaderFont(s), right,
                                                isSectionOpen(s) && getNumRowsForSection(s) > 0);
    return true;
}

int refbar::getRowHeight() { return 22; }
bool refbar::getSelectionIsCircular() { return false; }
bool refbar::getTopIsSelectable() { return false; }

juce::String refbar::getSectionDragSourceDescription(void* s, const juce::SparseSet<int>& rows)
{
    if (rows.isEmpty())
        return {};
    // Only the first of the selected rows is dragged.
    t_objectinfo* item = markedItem(s, rows[0]);
    if (!item)
        return {};
    // The drag object outlives this call, as only its string is returned. The model therefore owns
    // it until the next drag replaces it or the destructor frees it.
    if (drag)
        object_free(drag);
    drag = (t_object*)jdrag_new();
    if (!drag)
        return {};
    jdrag_addsource((t_jdrag*)drag, (t_object*)item, nullptr);
    return juce::String(jdrag_tostring((t_jdrag*)drag));
}

// ---- the component ----

refbarComponent::refbarComponent(t_refbar* b)
    : box(b), model(std::make_unique<refbar>(b)),
      list(std::make_unique<HierarchicalListBox>("refbar", model.get()))
{
    model->setListBox(list.get());
    list->setColour(juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    addAndMakeVisible(*list);
}

refbarComponent::~refbarComponent()
{
    // The list goes before the model it asks.
    list.reset();
}

void refbarComponent::resized() { list->setBounds(getLocalBounds()); }

// ---- the class ----

extern "C" void refbar_initclass(void)
{
    objectinfo_initclass();
    // A repeated call stops here, so the class is registered once.
    if (s_refbar_class)
        return;
    t_class* c = class_new("refbar", (method)refbar_new, (method)refbar_free,
                           (long)sizeof(t_refbar), nullptr, A_GIMME, 0);
    if (!c)
        return;
    // Has the constructor receive its arguments as a dictionary, which refbar_new requires: it
    // returns null without one.
    c->c_flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    // A_CANT methods take raw C arguments and can't be sent as messages from a patcher; the two
    // filter methods below take atoms and can.
    class_addmethod(c, (method)refbar_notify, "notify", A_CANT, 0);
    class_addmethod(c, (method)refbar_dictionary_categories, "dictionary_categories", A_CANT, 0);
    class_addmethod(c, (method)refbar_nothing, "patcherview_vis", A_CANT, 0);
    class_addmethod(c, (method)refbar_nothing, "patcherview_invis", A_CANT, 0);
    class_addmethod(c, (method)refbar_nothing, "freepatcherview", A_CANT, 0);
    class_addmethod(c, (method)refbar_newpatcherview, "newpatcherview", A_CANT, 0);
    class_addmethod(c, (method)refbar_filter_contains, "perform_filter_contains", A_GIMME, 0);
    class_addmethod(c, (method)refbar_filter_startswith, "perform_filter_startswith", A_GIMME, 0);
    class_addmethod(c, (method)refbar_getcategories, "getcategories", A_CANT, 0);
    class_addmethod(c, (method)refbar_scrolltocategory, "scrolltocategory", A_CANT, 0);
#define OFF(field) (long)offsetof(t_refbar, field)
    class_addattr(c, attr_offset_new("selectedname", gensym("symbol"), 0, nullptr, nullptr,
                                     OFF(selectedname)));
    class_addattr(c, attr_offset_new("fontname", gensym("symbol"), 0, nullptr, nullptr,
                                     OFF(fontname)));
    class_addattr(c, attr_offset_new("scrollpos", gensym("float64"), 0, nullptr, nullptr,
                                     OFF(scrollpos)));
    class_addattr(c, attr_offset_new("objectname", gensym("symbol"), 0, nullptr, nullptr,
                                     OFF(objectname)));
    class_addattr(c, attr_offset_new("classnamespace", gensym("symbol"), 0, nullptr, nullptr,
                                     OFF(classnamespace)));
    // The only attribute here with its own setter, which fills both atoms whatever number it is
    // given.
    class_addattr(c, attr_offset_array_new("selecteditem", gensym("atom"), 2, 0, nullptr,
                                           (method)refbar_selecteditem_set,
                                           OFF(selecteditemcount), OFF(selecteditem)));
#undef OFF
    class_attr_addattr_parse(c, "patching_rect", "default", "float64", 0, "0. 0. 100. 100.");
    if (class_register(gensym("box"), c) != 0)
        return;
    // Set only after registration succeeded; until then refbar_new returns null.
    s_refbar_class = c;
}
