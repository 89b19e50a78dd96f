// objdata.cpp: the object category database. The records come from files
// anybody may ship (the application's and every package's
// "obj-qlookup.json"), so a value of the wrong type is logged and skipped,
// never trusted; what is sound in the same file still loads.

#include "browser/objdata.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "kiv/atomarray.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/fileops.h"
#include "kiv/json.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/packages.h"
#include "kiv/post.h"
#include "kiv/string_object.h"
#include "kiv/symbols.h"
#include "kiv/sysfile.h"
#include "kiv/translation.h"
#include "object/containers_internal.h"

namespace {

// Loading reads the application's dictionary, adds the package entries it lacks, then normalises
// the records and files them under sorted categories that are also reachable by name. A flat copy
// of the fields a filter needs is built last, from the normalised records. Filtering walks that
// copy into a new table of categories, then optionally adds the results of query objects. Lookups,
// badges and additions work on the same static tables, and a null object list stands for "nothing
// loaded" throughout. The object list owns the loaded records; categories and the flat copy just
// point at them.
const char kFileName[] = "obj-qlookup.json";

// Owns the loaded records. It is assigned at the very end of a load, so a non-null value also
// means that the categories, their table and s_prepared exist.
t_dictionary* s_objdata_objlist = nullptr;
// Owns the category objects, in case-insensitive name order. s_objdata_cathashtab refers to the
// same objects without owning them.
t_linklist* s_objdata_categories = nullptr;
t_hashtab* s_objdata_cathashtab = nullptr;
t_hashtab* s_objdata_categorybadges = nullptr;
t_class* s_category_class = nullptr;

// What a filter reads of each record, in the object list's order, read once
// at load: a filter then walks plain data instead of looking every value up
// in every record.
struct Prepared {
    // Borrowed from s_objdata_objlist, so these entries have to go when that dictionary does.
    t_dictionary* record;
    t_symbol* name;
    t_symbol* digest;
    long flags;
    std::vector<t_symbol*> categories;  // the strings of the array a filter lists
};
std::vector<Prepared>* s_prepared = nullptr;

t_symbol* sym(const char* s) { return gensym(s); }

// The text of a string value, as JSON gives it (a string object) or as
// code stores it (a symbol); null for anything else.
t_symbol* text_of(const t_atom& a)
{
    if (a.type == A_SYM)
        return a.value.w_sym;
    if (a.type == A_OBJ && a.value.w_obj && object_classname(a.value.w_obj) == sym("string"))
        return gensym(string_getptr(reinterpret_cast<t_string*>(a.value.w_obj)));
    return nullptr;
}

t_symbol* text_entry(t_dictionary* d, const char* key)
{
    t_atom a;
    // dictionary_getatom reports failure with a nonzero result, so a missing key and a null
    // dictionary both end as null.
    if (!d || dictionary_getatom(d, sym(key), &a))
        return nullptr;
    return text_of(a);
}

// Checks the class name before the cast, because the stored object may be of another class. A null
// dictionary gives null, which lets callers chain lookups.
t_dictionary* dictionary_entry(t_dictionary* d, const char* key)
{
    t_object* o = nullptr;
    if (!d || dictionary_getdictionary(d, sym(key), &o) || !o ||
        object_classname(o) != sym("dictionary"))
        return nullptr;
    return reinterpret_cast<t_dictionary*>(o);
}

t_atomarray* array_entry(t_dictionary* d, const char* key)
{
    t_object* o = nullptr;
    // The type test comes first, so a plain string under the key gives null instead of being cast
    // to an array.
    if (!d || !dictionary_entryisatomarray(d, sym(key)) ||
        dictionary_getatomarray(d, sym(key), &o) || !o)
        return nullptr;
    return reinterpret_cast<t_atomarray*>(o);
}

// Falls back to the empty symbol, not null, because the sort functions read the name's characters
// without a test.
t_symbol* name_of(void* record)
{
    t_symbol* s = text_entry(static_cast<t_dictionary*>(record), "name");
    return s ? s : sym("");
}

// Strict "goes before" test for sorted inserts, ignoring case. For "Cycle" and "cycle" it gives 0
// both ways round, so neither counts as smaller.
long record_before(void* a, void* b)
{
    return strcasecmp(name_of(a)->name, name_of(b)->name) < 0;
}

long category_before(void* a, void* b)
{
    return strcasecmp(static_cast<t_objcategory*>(a)->name->name,
                      static_cast<t_objcategory*>(b)->name->name) < 0;
}

// The by-reference list goes first and leaves its records alone; freeing "made" then frees the
// query records this category owns. In the other order "objects" would for a moment hold pointers
// to freed records.
void category_free(t_objcategory* x)
{
    if (x->objects)
        object_free(x->objects);
    if (x->made)
        object_free(x->made);
}

t_objcategory* category_new(t_symbol* name)
{
    // The class is registered when the first category is needed, so no separate set-up call has to
    // come before a load or a filter.
    if (!s_category_class) {
        s_category_class = class_new("objcategory", nullptr, (method)category_free,
                                     (long)sizeof(t_objcategory), nullptr, 0);
        class_register(sym("nobox"), s_category_class);
    }
    auto* x = static_cast<t_objcategory*>(object_alloc(s_category_class));
    if (!x)
        return nullptr;
    x->name = name;
    x->objects = linklist_new();
    // Without this flag, freeing a category would free records that belong to the object list, or
    // that "made" frees as well.
    linklist_flags(x->objects, OBJ_FLAG_REF);
    x->made = linklist_new();
    return x;
}

// Enters the object into the categories of one array, setting the flag
// bits the names imply; a name holding "Unlisted" ends the walk.
void enter_categories(t_dictionary* record, t_symbol* name, t_atomarray* array, long* flags)
{
    long ac = 0;
    t_atom* av = nullptr;
    atomarray_getatoms(array, &ac, &av);
    for (long i = 0; i < ac; i++) {
        t_symbol* category = text_of(av[i]);
        // A bad element costs just itself: the walk logs it and goes on with the next one.
        if (!category || category == sym("")) {
            cpost("%s has an empty category\n", name->name);
            continue;
        }
        const char* text = category->name;
        // The flag tests stand before the "Unlisted" test, so the name that ends the walk still
        // counts for flags. With "Audio Effects", "Unlisted", "Math" the record gets the audio bit
        // and enters "Audio Effects"; "Math" is not reached.
        if (strstr(text, "Ruv") || strstr(text, "Audio"))
            *flags |= OBJDATA_FLAG_AUDIO;
        if (strstr(text, "Brelix"))
            *flags |= OBJDATA_FLAG_BRELIX;
        if (strstr(text, "Unlisted"))
            break;
        t_object* found = nullptr;
        t_objcategory* c = nullptr;
        if (hashtab_lookup(s_objdata_cathashtab, category, &found) == 0 && found) {
            c = reinterpret_cast<t_objcategory*>(found);
        } else {
            c = category_new(category);
            if (!c)
                continue;
            // The list takes ownership and the table gets a second, by-reference entry. Both are
            // needed: the table finds the category for the next record, the list gives the sorted
            // walk.
            linklist_insert_sorted(s_objdata_categories, c, category_before);
            hashtab_store(s_objdata_cathashtab, category, &c->ob);
        }
        linklist_insert_sorted(c->objects, record, record_before);
    }
}

// The categories of a record: a "category" that is no array lists none.
t_atomarray* categories_of(t_dictionary* d, t_symbol* name)
{
    // A missing key is normal and passes silently; a key that holds something other than an array
    // is logged.
    if (!dictionary_hasentry(d, sym("category")))
        return nullptr;
    t_atomarray* a = array_entry(d, "category");
    if (!a)
        cpost("%s has an empty category\n", name->name);
    return a;
}

// Rewrites a record into the shape the rest of the code reads. The dictionary key replaces any
// "name" in the file, and palette values are copied up to the record's top level. With a palette
// present the record's own "category" is not consulted, even if the palette lists none.
void prepare(t_dictionary* record, t_symbol* name)
{
    dictionary_appendsym(record, sym("name"), name);
    long flags = 0;
    // The bits add up: a palette whose categories include "Audio Effects" ends with 1 | 8 = 9.
    // Without the palette the same category gives 8.
    if (t_dictionary* palette = dictionary_entry(record, "palette")) {
        flags = OBJDATA_FLAG_PALETTE;
        if (t_atomarray* a = categories_of(palette, name))
            enter_categories(record, name, a, &flags);
        if (t_symbol* action = text_entry(palette, "action"))
            dictionary_appendsym(record, sym("palette_action"), action);
        t_symbol* caption = text_entry(palette, "caption");
        // The caption falls back to the object's name, so a record with a palette has one in any
        // case.
        dictionary_appendsym(record, sym("palette_caption"), caption ? caption : name);
        if (t_symbol* pic = text_entry(palette, "pic"))
            dictionary_appendsym(record, sym("pic"), pic);
    } else if (t_atomarray* a = categories_of(record, name)) {
        enter_categories(record, name, a, &flags);
    }
    dictionary_appendlong(record, sym("flags"), flags);
}

// Takes the entries of a package's file that the list lacks.
void merge_package(t_dictionary* list, t_dictionary* package)
{
    long n = 0;
    t_symbol** keys = nullptr;
    dictionary_getkeys_ordered(package, &n, &keys);
    for (long i = 0; i < n; i++) {
        // First come, first kept: the application's entry beats a package's, and an earlier
        // package beats a later one. If the list has "a" and the package has "a" and "b", just "b"
        // moves over.
        if (dictionary_hasentry(list, keys[i]))
            continue;
        t_atom a;
        if (dictionary_getatom(package, keys[i], &a) == 0 &&
            dictionary_appendatom(list, keys[i], &a) == 0)
            dictionary_chuckentry(package, keys[i]);
    }
    if (keys)
        sysmem_freeptr(keys);
}

void merge_packages(t_dictionary* list, t_linklist* folders)
{
    for (long i = 0, n = folders ? (long)linklist_getsize(folders) : 0; i < n; i++) {
        // The list stores path IDs in the pointer values themselves, so the element is converted
        // back to a number and not dereferenced.
        short folder = (short)(t_ptr_int)linklist_getindex(folders, i);
        t_folderstate* state = path_openfolder(folder);
        if (!state)
            continue;
        t_fourcc type = 0;
        char file[PATH_NAME_SIZE];
        while (path_foldernextfile(state, &type, file, 0)) {
            // A substring test, so a longer file name that contains the expected one is read too.
            if (!strstr(file, kFileName))
                continue;
            t_dictionary* package = nullptr;
            if (dictionary_read(file, folder, &package) == 0 && package) {
                merge_package(list, package);
                object_free(package);
            }
        }
        path_closefolder(state);
    }
}

bool file_exists(short path)
{
    t_filehandle fh = nullptr;
    if (path_opensysfile(kFileName, path, &fh, READ_PERM))
        return false;
    sysfile_close(fh);
    return true;
}

// A null filter keeps everything.
long kept_by(t_objdata_filterfn filter, void* data, t_symbol* name, t_symbol* digest, long flags,
             t_symbol* kind)
{
    return filter ? filter(data, name, digest, flags, kind) : 1;
}

// Finds or creates the category in a filter's own table, apart from the loaded ones. Since
// filter_objects asks for it after a record has passed the filter, categories with no kept record
// do not appear.
t_objcategory* result_category(t_hashtab* table, t_symbol* name)
{
    t_object* found = nullptr;
    if (hashtab_lookup(table, name, &found) == 0 && found)
        return reinterpret_cast<t_objcategory*>(found);
    t_objcategory* c = category_new(name);
    if (c)
        hashtab_store(table, name, &c->ob);
    return c;
}

// The records a filter keeps in one category, with their names: sorted
// once at the end (stably, so equal names keep their order) instead of
// looking both names up for every comparison of a sorted insert.
struct Kept {
    t_objcategory* category;
    std::vector<std::pair<const char*, t_dictionary*>> records;
};

std::vector<t_symbol*> listed_categories(t_dictionary* record, long flags)
{
    std::vector<t_symbol*> out;
    // Chooses the array prepare filed the record from. Flags 9 contain bit 1, so the palette's
    // array is read; flags 8 do not, so the record's own is.
    t_dictionary* from = (flags & OBJDATA_FLAG_PALETTE) ? dictionary_entry(record, "palette")
                                                        : record;
    // The palette lookup may have given null; array_entry accepts that, and the result is then an
    // empty list.
    t_atomarray* array = array_entry(from, "category");
    long ac = 0;
    t_atom* av = nullptr;
    if (array)
        atomarray_getatoms(array, &ac, &av);
    for (long k = 0; k < ac; k++) {
        t_symbol* category = text_of(av[k]);
        if (category && category != sym("") && category != sym("Unlisted"))
            out.push_back(category);
    }
    return out;
}

// Has to run after prepare has handled the records, because it reads the "name" and "flags"
// written there. An earlier copy is replaced as a whole.
void prepare_filters(t_dictionary* list)
{
    delete s_prepared;
    s_prepared = new std::vector<Prepared>();
    long n = 0;
    t_symbol** keys = nullptr;
    dictionary_getkeys_ordered(list, &n, &keys);
    for (long i = 0; i < n; i++) {
        t_dictionary* record = dictionary_entry(list, keys[i]->name);
        if (!record)
            continue;
        t_atom_long flags = 0;
        dictionary_getlong(record, sym("flags"), &flags);
        s_prepared->push_back(Prepared{record, name_of(record), text_entry(record, "digest"),
                                       (long)flags, listed_categories(record, (long)flags)});
    }
    if (keys)
        sysmem_freeptr(keys);
}

// First phase of a filter: groups the kept records by category, sorts each group, then fills the
// category lists. A record with two categories lands in two groups.
void filter_objects(t_hashtab* table, t_objdata_filterfn filter, void* data)
{
    std::vector<Kept> kept;
    t_symbol* object = sym("object");
    for (const Prepared& p : *s_prepared) {
        t_dictionary* record = p.record;
        t_symbol* name = p.name;
        if (!kept_by(filter, data, name, p.digest, p.flags, object))
            continue;
        for (t_symbol* category : p.categories) {
            t_objcategory* c = result_category(table, category);
            if (!c)
                continue;
            auto at = std::find_if(kept.begin(), kept.end(),
                                   [c](const Kept& k) { return k.category == c; });
            // Inserting can move the vector's elements, so the iterator has to be taken from what
            // insert returns.
            if (at == kept.end())
                at = kept.insert(kept.end(), Kept{c, {}});
            at->records.emplace_back(name->name, record);
        }
    }
    for (Kept& k : kept) {
        // The names belong to interned symbols, so the stored character pointers stay valid while
        // the pairs are moved about.
        std::stable_sort(k.records.begin(), k.records.end(), [](const auto& a, const auto& b) {
            return strcasecmp(a.first, b.first) < 0;
        });
        for (const auto& r : k.records)
            linklist_append(k.category->objects, r.second);
    }
}

// Second phase, for one query object: asks it for parallel arrays of names and roles plus a label,
// and turns the results that pass the filter into new records. The role goes to the filter as its
// kind argument, where loaded objects pass "object". The two arrays are freed here.
void filter_kind(t_hashtab* table, t_object* kind, t_objdata_filterfn filter, void* data)
{
    long count = 0;
    t_symbol** names = nullptr;
    t_symbol** roles = nullptr;
    t_symbol* label = nullptr;
    object_method(kind, sym("execute"), &count, &names, &roles);
    object_method(kind, sym("getlabel"), &label);
    // Built up front, but entered in the table only once a result has been kept. With no results
    // or no label it stays null and the loop does not run.
    t_objcategory* fresh = count > 0 && label ? category_new(label) : nullptr;
    t_objcategory* into = nullptr;
    for (long i = 0; fresh && i < count; i++) {
        if (!kept_by(filter, data, names[i], nullptr, OBJDATA_FLAG_QUERY, roles[i]))
            continue;
        if (!into) {
            // A category of the same name from the first phase takes the
            // results in; a kind whose results all go adds none.
            t_object* found = nullptr;
            if (hashtab_lookup(table, label, &found) == 0 && found)
                into = reinterpret_cast<t_objcategory*>(found);
        }
        if (!into) {
            into = fresh;
            hashtab_store(table, label, &fresh->ob);
        }
        t_dictionary* record = dictionary_new();
        dictionary_appendsym(record, sym("name"), names[i]);
        dictionary_appendlong(record, sym("flags"), OBJDATA_FLAG_QUERY);
        dictionary_appendsym(record, sym("rolename"), roles[i]);
        // Query records belong to no loaded dictionary, so "made" holds them for as long as the
        // category lives, while "objects" has the same pointer for the sorted walk.
        linklist_append(into->made, record);
        linklist_insert_sorted(into->objects, record, record_before);
    }
    // True when all results were filtered out or an existing category took them in. Otherwise the
    // table holds this category and it must not be freed here.
    if (fresh && into != fresh)
        object_free(fresh);
    sysmem_freeptr(names);
    sysmem_freeptr(roles);
}

}  // namespace

// Gives -1 and leaves the static tables as they were if the application's file cannot be read;
// package files alone are not enough.
extern "C" long objdata_load(short interfaces, t_linklist* packagefolders)
{
    t_dictionary* list = nullptr;
    if (dictionary_read(kFileName, interfaces, &list) != 0 || !list) {
        cpost("no obj-qlookup.json in your interfaces folder\n");
        return -1;
    }
    // Merging comes before the walk below, so package records are normalised and categorised
    // exactly like the application's.
    merge_packages(list, packagefolders);
    s_objdata_categories = linklist_new();
    s_objdata_cathashtab = hashtab_new(0);
    // The table must not own the categories, since s_objdata_categories frees them.
    hashtab_flags(s_objdata_cathashtab, OBJ_FLAG_REF);
    long n = 0;
    t_symbol** keys = nullptr;
    dictionary_getkeys_ordered(list, &n, &keys);
    for (long i = 0; i < n; i++) {
        if (t_dictionary* record = dictionary_entry(list, keys[i]->name)) {
            prepare(record, keys[i]);
        } else {
            cpost("%s has an empty category\n", keys[i]->name);
            // Removes the unusable entry from the dictionary. The loop runs over the key array
            // fetched beforehand, so its index is not disturbed.
            dictionary_deleteentry(list, keys[i]);
        }
    }
    if (keys)
        sysmem_freeptr(keys);
    // Hangs the function's address on a symbol, so that code elsewhere can find it by name.
    // objdata_test_reset takes it off again.
    gensym("objdata_ismemberofcategory")->thing =
        reinterpret_cast<t_object*>(reinterpret_cast<void*>(objdata_ismemberofcategory));
    gensym("objdata_getcategorybadge")->thing =
        reinterpret_cast<t_object*>(reinterpret_cast<void*>(objdata_getcategorybadge));
    prepare_filters(list);
    s_objdata_objlist = list;
    return 0;
}

// Does nothing once a load has succeeded; after a failure the next call tries again.
extern "C" long objdata_init(void)
{
    if (s_objdata_objlist)
        return 0;
    short interfaces = 0;
    if (translation_getinterfacepath(kFileName, &interfaces) != 0 || !file_exists(interfaces))
        return -1;
    t_linklist* folders = packages_createsubpathlist("interfaces", 0);
    long err = objdata_load(interfaces, folders);
    if (folders)
        object_free(folders);
    return err;
}

// The by-reference table goes before the list that owns its categories, and the categories go
// before the dictionary that owns their records. The pointers are then cleared, so the next
// objdata_init loads afresh.
extern "C" void objdata_test_reset(void)
{
    for (t_symbol* s : {gensym("objdata_ismemberofcategory"), gensym("objdata_getcategorybadge")})
        s->thing = nullptr;
    if (s_objdata_cathashtab)
        object_free(s_objdata_cathashtab);
    if (s_objdata_categories)
        object_free(s_objdata_categories);
    if (s_objdata_objlist)
        object_free(s_objdata_objlist);
    if (s_objdata_categorybadges)
        object_free(s_objdata_categorybadges);
    s_objdata_cathashtab = nullptr;
    s_objdata_categories = nullptr;
    s_objdata_objlist = nullptr;
    s_objdata_categorybadges = nullptr;
    delete s_prepared;
    s_prepared = nullptr;
}

// The phases run in this order so that query results can join a category of the same label already
// in the table. With nothing kept the result is an empty table, not null; null means that nothing
// was loaded or that no table could be made.
extern "C" t_hashtab* objdata_performfilter(t_objdata_filterfn filter, void* data, long flags,
                                            long kindcount, t_object** kinds)
{
    if (!s_objdata_objlist)
        return nullptr;
    t_hashtab* table = hashtab_new(0);
    if (!table)
        return nullptr;
    filter_objects(table, filter, data);
    if ((flags & OBJDATA_FILTER_KINDS) && kindcount > 0 && kinds)
        for (long i = 0; i < kindcount; i++)
            if (kinds[i])
                filter_kind(table, kinds[i], filter, data);
    return table;
}

extern "C" long objdata_categoryname_sort(t_hashtab_entry* a, t_hashtab_entry* b)
{
    t_symbol* basic = sym("Basic");
    // Two "Basic" keys give 0, as a strict ordering needs. Otherwise "Basic" goes before "Audio",
    // and because the comparison below is byte-wise, "Zoo" goes before "apple".
    if (a->key == basic || b->key == basic)
        return a->key == basic && b->key != basic;
    return strcmp(a->key->name, b->key->name) < 0;
}

// The vector borrows the categories from the table, so it is of use only while the table lives. A
// null table gives an empty vector.
std::vector<t_objcategory*> objdata_sortedcategories(t_hashtab* table)
{
    std::vector<t_objcategory*> out;
    if (!table)
        return out;
    hashtab_funall_sorted(
        table,
        [](t_hashtab_entry* e, void* arg) {
            static_cast<std::vector<t_objcategory*>*>(arg)->push_back(
                reinterpret_cast<t_objcategory*>(e->value));
        },
        &out, objdata_categoryname_sort);
    return out;
}

// Writes to *record only on a match, so the caller must set it to null beforehand, as
// objdata_ismemberofcategory does. Names are compared as symbols, so case counts here although the
// list is sorted without regard to it.
extern "C" void objdata_getobjectbynameincategory(t_symbol* category, t_symbol* name,
                                                  t_object** record)
{
    t_objcategory* c = nullptr;
    if (!name || objdata_lookupcategory(category, &c) != 0 || !c)
        return;
    for (long i = 0, n = (long)linklist_getsize(c->objects); i < n; i++) {
        void* r = linklist_getindex(c->objects, i);
        if (name_of(r) == name) {
            *record = static_cast<t_object*>(r);
            return;
        }
    }
}

// An unknown category, a null name and an empty database all count as "not a member" and give 0.
extern "C" long objdata_ismemberofcategory(t_symbol* name, t_symbol* category)
{
    t_object* record = nullptr;
    objdata_getobjectbynameincategory(category, name, &record);
    return record ? 1 : 0;
}

extern "C" void objdata_setcategorybadge(t_symbol* category, t_symbol* badge)
{
    if (!category || !badge)
        return;
    // The badge table is made on first use and does not depend on a load, so badges can be set
    // before the database is read.
    if (!s_objdata_categorybadges)
        s_objdata_categorybadges = hashtab_new(0);
    hashtab_storesym(s_objdata_categorybadges, category, badge);
}

extern "C" t_symbol* objdata_getcategorybadge(t_symbol* category)
{
    t_symbol* badge = nullptr;
    if (!s_objdata_categorybadges || !category ||
        hashtab_lookupsym(s_objdata_categorybadges, category, &badge) != 0)
        return nullptr;
    return badge;
}

// Walks the categories that have a badge, not the object's own categories, and stops at the first
// one holding the name. For an object in several such categories the table's key order decides.
extern "C" t_symbol* objdata_classcategorybadge(t_symbol* name)
{
    if (!s_objdata_categorybadges || !name)
        return nullptr;
    long n = 0;
    t_symbol** keys = nullptr;
    hashtab_getkeys(s_objdata_categorybadges, &n, &keys);
    t_symbol* badge = nullptr;
    for (long i = 0; i < n && !badge; i++)
        if (objdata_ismemberofcategory(name, keys[i]))
            badge = objdata_getcategorybadge(keys[i]);
    if (keys)
        sysmem_freeptr(keys);
    return badge;
}

// Adds to existing categories and known objects; anything else is ignored without a message. The
// change has to reach the category's list, the palette's array and s_prepared, since lookups read
// the first and filters the last.
extern "C" void objdata_addobjecttocategory(t_symbol* name, t_symbol* category)
{
    if (!s_objdata_objlist || !name || !category)
        return;
    t_dictionary* record = dictionary_entry(s_objdata_objlist, name->name);
    t_object* found = nullptr;
    if (!record || hashtab_lookup(s_objdata_cathashtab, category, &found) != 0 || !found)
        return;
    auto* c = reinterpret_cast<t_objcategory*>(found);
    linklist_insert_sorted(c->objects, record, record_before);
    if (t_dictionary* palette = dictionary_entry(record, "palette"))
        if (t_atomarray* a = array_entry(palette, "category")) {
            t_atom added;
            // Stored as a string object, the form JSON values have, which text_of reads back.
            atom_setobj(&added, string_new(category->name));
            atomarray_appendatom(a, &added);
            // Later filters list the palette entry in this category too.
            for (Prepared& p : *s_prepared)
                if (p.record == record)
                    p.categories.push_back(category);
        }
}

// Hands out the database's own list, not a copy: the caller must not free it. Before a load *list
// is left untouched and the result is -1.
extern "C" long objdata_getcategories(t_linklist** list)
{
    if (!s_objdata_objlist)
        return -1;
    *list = s_objdata_categories;
    return 0;
}

// Before a load *record is left untouched, so callers here preset it to null. After a load it is
// cleared first, and an unknown or null category gives an error with a null record.
extern "C" long objdata_lookupcategory(t_symbol* category, t_objcategory** record)
{
    if (!s_objdata_objlist)
        return -1;
    *record = nullptr;
    t_object* found = nullptr;
    long err = category ? hashtab_lookup(s_objdata_cathashtab, category, &found) : -1;
    if (err == 0)
        *record = reinterpret_cast<t_objcategory*>(found);
    return err;
}
