// object_defaults.cpp: Object Defaults: one attribute per class attribute
// that has a default ("class_attr"), which boxes, cords and patchers ask for
// their defaults. A change reaches every object still at the old value; the
// user's changes are kept in "defaults.kivdefaults", named sets as skins.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/prefs_internal.h"
#include "object/containers_internal.h"
#include "kiv/atomarray.h"
#include "kiv/attr_access.h"
#include "kiv/attr_attrs.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/fileops.h"
#include "kiv/hashtab.h"
#include "kiv/json.h"
#include "kiv/objects.h"
#include "kiv/packages.h"
#include "kiv/linklist.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/registry.h"
#include "kiv/special_folders.h"
#include "kiv/symbols.h"

// Declared by hand here, so the signature has to be kept equal to the definition's.
extern "C" bool prefs_sameatoms(long ac, const t_atom* av, long bc, const t_atom* bv);

namespace {

constexpr const char* kUserFile = "defaults.kivdefaults";

// One default. The atoms are held in a vector, so copying an Entry gives the copy its own array.
// The class and attribute names are kept apart because the joined name cannot be split reliably:
// both halves may contain an underscore.
struct Entry {
    std::vector<t_atom> value;  // the default now
    t_symbol* classname;
    t_symbol* attrname;
};

// The object behind the shared Object Defaults and behind a patcher's own overrides. An entry
// holds the value, while an attribute of the same joined name on the object gives access to it
// through default_get and default_set. The object header must stay first, since pointers are cast
// between the two types.
struct t_defaults {
    t_object ob;
    // Keyed by the joined name, such as "slider_bgcolor". Held by pointer and created in
    // defaults_make; defaults_free deletes it.
    std::map<t_symbol*, Entry>* entries;
    t_atomarray* scratch;  // the atomarray defaults_getatom hands out for several atoms
};

t_class* s_class = nullptr;
// The shared object, made on first use by defaults_getinstance. Only its changes count as the
// user's and are written to the user file.
t_defaults* s_instance = nullptr;
// Set by default_set on the shared object and cleared once startup has restored the user file or
// shutdown has run.
bool s_dirty = false;
bool s_started = false;
t_dictionary* s_definitions = nullptr;  // the definition value of every default
// The dictionary last read from the user file, kept by restore_into and released at shutdown or
// when another replaces it.
t_dictionary* s_read = nullptr;
// Zero means not found yet, and the lookup is then tried again on the next call.
short s_settings = 0;  // "default-settings", looked up once
std::vector<short> s_deffolders;  // the "default-definitions" folders, first one written by a dump

// Class "slider" and attribute "bgcolor" give "slider_bgcolor"; the attribute "slider_bgcolor" is
// returned as it is.
t_symbol* default_name_join(t_symbol* classname, t_symbol* attrname)
{
    // Callers that already hold the full name keep it.
    size_t n = strlen(classname->name);
    // Reading name[n] is in bounds: a match over n characters means the attribute name has at
    // least n of them, so position n is at worst its terminator.
    if (!strncmp(attrname->name, classname->name, n) && attrname->name[n] == '_')
        return attrname;
    std::string name = std::string(classname->name) + "_" + attrname->name;
    return gensym(name.c_str());
}

// Every box of a load asks for each of its class's defaults by name, so the
// joined names are kept: symbols are never freed, so a kept pair stays true.
// Per thread, so no lock; a collision only costs the join again.
struct default_name_slot {
    t_symbol* classname;
    t_symbol* attrname;
    t_symbol* joined;
};
// The cache has one candidate slot per pair and no chains. Thread-local storage starts zeroed, so
// an unused slot has a null joined and never counts as a hit.
constexpr size_t kDefaultNameSlots = 512;
thread_local default_name_slot t_default_names[kDefaultNameSlots];

t_symbol* default_name(t_symbol* classname, t_symbol* attrname)
{
    // Hashes the two addresses. The low four bits say little for aligned allocations and are
    // shifted out; multiplying one half by 31 keeps the pair (a, b) apart from (b, a). Both
    // pointers are compared below, so two pairs that land in the same slot evict each other but
    // never get each other's name.
    uintptr_t h = ((uintptr_t)classname >> 4) * 31u + ((uintptr_t)attrname >> 4);
    default_name_slot& slot = t_default_names[(h ^ (h >> 9)) % kDefaultNameSlots];
    if (slot.classname == classname && slot.attrname == attrname && slot.joined)
        return slot.joined;
    t_symbol* joined = default_name_join(classname, attrname);
    // A name with the context prefix is rewritten by the context in force.
    if (strncmp(classname->name, "---", 3) != 0)
        slot = {classname, attrname, joined};
    return joined;
}

// Returns a pointer into the map, or null. A std::map does not move its nodes, so the pointer
// survives later insertions, but not the erasing of that entry.
Entry* entry_of(t_defaults* d, t_symbol* name)
{
    if (!d || !d->entries)
        return nullptr;
    auto it = d->entries->find(name);
    return it == d->entries->end() ? nullptr : &it->second;
}

// The getter shared by all defaults: the attribute's own name tells which entry is meant. The
// atoms are copied out, so the caller never holds a pointer into the entry.
t_kiv_err default_get(t_defaults* x, t_object* attr, long* ac, t_atom** av)
{
    Entry* e = entry_of(x, ((t_attr*)attr)->name);
    if (!e)
        return -1;
    char alloc = 0;
    if (atom_alloc_array((long)e->value.size(), ac, av, &alloc))
        return -1;
    for (size_t i = 0; i < e->value.size(); i++)
        (*av)[i] = e->value[i];
    *ac = (long)e->value.size();
    return 0;
}

// The setter shared by all defaults. An unknown name or an empty value is ignored and still
// reported as success, so a default cannot become empty this way. Setting the value already held
// is not filtered out: it notifies and marks the object as changed.
t_kiv_err default_set(t_defaults* x, t_object* attr, long ac, t_atom* av)
{
    t_symbol* name = ((t_attr*)attr)->name;
    Entry* e = entry_of(x, name);
    if (!e || ac < 1 || !av)
        return 0;
    // Both values are copied first, because the notification carries plain pointers to them. They
    // point into these local vectors and are valid only until the notification returns, so a
    // listener that wants to keep a value must copy it.
    std::vector<t_atom> old = e->value;
    std::vector<t_atom> now(av, av + ac);
    t_defaultvaluechange change{&x->ob,        (long)old.size(), old.data(), e->attrname,
                                e->classname, (long)now.size(), now.data(), name};
    // Sent while the entry still holds the old value; the change record is where a listener finds
    // the new one. defaults_setdefaultvalue takes the same record and needs both values.
    object_notify(x, gensym("defaultvaluechanged"), &change);
    e->value = now;
    // Changes to a patcher's own defaults object are not the user's general settings, so they do
    // not cause the user file to be written.
    if (x == s_instance)
        s_dirty = true;
    return 0;
}

void defaults_free(t_defaults* x)
{
    delete x->entries;
    x->entries = nullptr;
    if (x->scratch)
        object_free(x->scratch);
}

void defaults_notify(t_defaults*, t_symbol*, t_symbol*, void*, void*) {}

void defaults_loadskin(t_defaults* x, t_symbol* name);
void defaults_defaultdefaults(t_defaults* x);
void defaults_saveskin_named(t_defaults* x, t_symbol* name);
void defaults_dumpclass(t_defaults* x, t_symbol* s, long ac, t_atom* av);
void defaults_initnameddefault(t_defaults* x, t_symbol* name);
t_dictionary* defaults_createoverridenprototype(t_defaults* x, t_class* c);
t_defaults* defaults_make(void);

// A patcher's own defaults object: its entries override the Object Defaults.
void* defaults_new(void) { return defaults_make(); }

// Makes an empty defaults object and, on the first call, the class it belongs to. s_class is set
// only once the class is registered; defaults_new comes back through here and then finds it set.
// Returns null if the class or the object cannot be made.
t_defaults* defaults_make(void)
{
    if (!s_class) {
        t_class* c = class_new("defaults", (method)defaults_new, (method)defaults_free,
                               (long)sizeof(t_defaults), nullptr, 0, 0);
        if (!c)
            return nullptr;
        class_addmethod(c, (method)defaults_notify, "notify", A_CANT, 0);
        class_addmethod(c, (method)defaults_loadskin, "loadskin", A_SYM, 0);
        class_addmethod(c, (method)defaults_defaultdefaults, "defaultdefaults", 0);
        class_addmethod(c, (method)defaults_saveskin_named, "saveskinas", A_SYM, 0);
        class_addmethod(c, (method)defaults_dumpclass, "dumpclass", A_GIMME, 0);
        class_addmethod(c, (method)defaults_initnameddefault, "initnameddefault", A_SYM, 0);
        class_addmethod(c, (method)defaults_createoverridenprototype,
                        "createoverridenprototype", A_CANT, 0);
        class_register(gensym("nobox"), c);
        s_class = c;
    }
    auto* x = (t_defaults*)object_alloc(s_class);
    if (!x)
        return nullptr;
    // Created by hand because the object comes from object_alloc, which works from a size and runs
    // no C++ constructors.
    x->entries = new std::map<t_symbol*, Entry>();
    x->scratch = nullptr;
    return x;
}

// Adds one default to the shared object, with an entry for the value and an attribute that
// describes it. The first definition of a name wins and later ones are ignored, which is why the
// order in which folders and classes are read matters.
void define(t_symbol* classname, t_symbol* attrname, const char* label, const char* style,
            long ac, const t_atom* av, long nenum, const t_atom* enumvals)
{
    t_defaults* x = (t_defaults*)defaults_getinstance();
    if (!x || !classname || !attrname)
        return;
    t_symbol* name = default_name(classname, attrname);
    // A definition without a value gets a single integer 0, so an entry made here has at least one
    // atom.
    t_atom zero;
    if (ac < 1 || !av) {
        atom_setlong(&zero, 0);
        ac = 1;
        av = &zero;
    }
    if (entry_of(x, name))
        return;
    (*x->entries)[name] = Entry{std::vector<t_atom>(av, av + ac), classname, attrname};
    // The entry is stored before this point, so the getter finds a value as soon as the attribute
    // exists.
    t_object* a = attribute_new(name->name, gensym("atom"), 0, (method)default_get,
                                (method)default_set);
    if (!a || object_addattr(x, a))
        return;
    auto sym = [&](const char* key, t_symbol* v) {
        t_atom at;
        atom_setsym(&at, v);
        object_attr_addattr_atoms(&x->ob, name->name, key, "symbol", 0, 1, &at);
    };
    sym("label", symbol_tr(gensym(label && *label ? label : "None")));
    sym("style", gensym(style && *style ? style : "None"));
    sym("classname", classname);
    sym("attrname", attrname);
    // Defaults are grouped by class name, except that "jpatcher" is shown as "Patcher", which is
    // also marked to come first. The classname attribute above keeps the real name, since lookups
    // depend on it.
    t_symbol* category = classname == gensym("jpatcher") ? gensym("Patcher") : classname;
    sym("category", category);
    if (category == gensym("Patcher"))
        object_attr_addattr_parse(&x->ob, name->name, "category_first", "long", 0, "1");
    if (nenum > 0 && enumvals)
        object_attr_addattr_atoms(&x->ob, name->name, "enumvals", "atom", 0, nenum,
                                  (t_atom*)enumvals);
    object_attr_addattr_parse(&x->ob, name->name, "save", "long", 0, "1");
    // Remembers the value as defined, apart from the entry that the user may change;
    // defaults_defaultdefaults goes back to it. An older record is deleted first so that the key
    // is replaced.
    if (s_definitions) {
        if (dictionary_hasentry(s_definitions, name))
            dictionary_deleteentry(s_definitions, name);
        dictionary_appendatoms(s_definitions, name, ac, (t_atom*)av);
    }
}

// Reads the definition files of one folder and passes each usable entry to define. A file that
// cannot be read, or an entry that is malformed, is skipped without stopping the rest.
void read_definitions(short folder)
{
    t_folderstate* f = path_openfolder(folder);
    if (!f)
        return;
    char name[PATH_NAME_SIZE];
    t_fourcc type = 0;
    while (path_foldernextfile(f, &type, name, 0)) {
        // Either sign is enough: the JSON file type or the ".kivdefines" extension. A file is
        // passed over only when it has neither.
        if (type != KIV_FOURCC('J', 'S', 'O', 'N') && !strstr(name, ".kivdefines"))
            continue;
        t_dictionary* d = nullptr;
        if (dictionary_read(name, folder, &d) || !d)
            continue;
        long n = 0;
        t_atom* defs = nullptr;
        if (!dictionary_getatoms(d, gensym("definitions"), &n, &defs)) {
            for (long i = 0; i < n; i++) {
                if (atom_gettype(defs + i) != A_OBJ ||
                    !object_classname_compare(atom_getobj(defs + i), gensym("dictionary")))
                    continue;
                auto* e = (t_dictionary*)atom_getobj(defs + i);
                t_symbol *cls = nullptr, *attr = nullptr, *label = nullptr, *style = nullptr;
                // Class and attribute are required, as they form the name. The other keys may be
                // absent; their variables then stay null or zero and define fills in "None" and 0.
                if (dictionary_getsym(e, gensym("class"), &cls) ||
                    dictionary_getsym(e, gensym("attr"), &attr) || !cls || !attr)
                    continue;
                dictionary_getsym(e, gensym("label"), &label);
                dictionary_getsym(e, gensym("style"), &style);
                long dc = 0, ec = 0;
                t_atom *dv = nullptr, *ev = nullptr;
                dictionary_getatoms(e, gensym("default"), &dc, &dv);
                dictionary_getatoms(e, gensym("enumvals"), &ec, &ev);
                define(cls, attr, label ? label->name : nullptr, style ? style->name : nullptr,
                       dc, dv, ec, ev);
            }
        }
        // The strings and atoms given to define point into this dictionary, so it must outlive the
        // loop. define copies the default into the entry.
        object_free(d);
    }
    path_closefolder(f);
}

short settings_folder(void)
{
    if (!s_settings && path_sysnameinpath("default-settings", &s_settings))
        s_settings = 0;
    return s_settings;
}

// Restores a file into the object through each default's setter, so
// objects still at the old values follow.
void restore_into(t_defaults* x, const char* filename, short path, bool keep)
{
    // A failed restore returns early and leaves s_read as it was. With keep set, the new
    // dictionary takes the place of the earlier one, which is freed; otherwise it is freed once
    // the values have been applied.
    t_dictionary* read = nullptr;
    t_dictionary* sub = nullptr;
    if (preferences_restore(&x->ob, filename, gensym("defaults"), path, &read, &sub))
        return;
    if (keep) {
        if (s_read)
            object_free(s_read);
        s_read = read;
    } else if (read) {
        object_free(read);
    }
}

void defaults_loadskin(t_defaults* x, t_symbol* name)
{
    // A bare name: a skin is a file of the settings folder, never a path.
    if (!name || !*name->name || strchr(name->name, '/') || strchr(name->name, ':'))
        return;
    short folder = settings_folder();
    if (!folder)
        return;
    // The name "dark" means "dark.kivdefaults" in the "default-settings" folder. Loading runs the
    // setters, so a skin loaded into the shared object marks it as changed and its values go into
    // the user file at shutdown.
    std::string file = std::string(name->name) + ".kivdefaults";
    restore_into(x, file.c_str(), folder, false);
}

void defaults_saveskin_named(t_defaults* x, t_symbol* name)
{
    if (!name || !*name->name || strchr(name->name, '/') || strchr(name->name, ':'))
        return;
    short folder = settings_folder();
    if (!folder)
        return;
    // Builds the file name exactly as defaults_loadskin does, so a saved skin can be loaded again
    // by the same name.
    std::string file = std::string(name->name) + ".kivdefaults";
    preferences_savefile(&x->ob, gensym("defaults"), file.c_str(), folder, 1);
}

// Puts defaults back to their defined values through the setters, so objects that still hold the
// changed default follow. An entry with no recorded definition is left alone.
void defaults_defaultdefaults(t_defaults* x)
{
    if (!s_definitions)
        return;
    // The names are collected first so that the map is not being walked while the setters and the
    // code they notify are running.
    std::vector<t_symbol*> names;
    for (auto& kv : *x->entries)
        names.push_back(kv.first);
    for (t_symbol* name : names) {
        long ac = 0;
        t_atom* av = nullptr;
        if (!dictionary_copyatoms(s_definitions, name, &ac, &av) && ac > 0)
            object_attr_setvalueof(x, name, ac, av);
        if (av)
            sysmem_freeptr(av);
    }
}

// Rebuilds the list of folders from scratch. The list items are folder IDs stored in the pointer
// itself, hence the cast through intptr_t. The order matters: the first folder receives the dumps.
void find_definition_folders(void)
{
    s_deffolders.clear();
    if (t_linklist* folders = packages_createsubpathlist("default-definitions", 1)) {
        long n = linklist_getsize(folders);
        for (long i = 0; i < n; i++)
            s_deffolders.push_back((short)(intptr_t)linklist_getindex(folders, i));
        object_free(folders);
    }
}

// Goes through the folders in list order. As define keeps the first entry for a name, an earlier
// folder takes precedence over a later one.
void read_all_definitions(void)
{
    find_definition_folders();
    for (short folder : s_deffolders)
        read_definitions(folder);
}

// One atom is stored as a plain entry, so it reads back as the JSON of a
// definition file would.
void append_value(t_dictionary* d, t_symbol* key, long ac, t_atom* av)
{
    if (ac == 1)
        dictionary_appendatom(d, key, av);
    else
        dictionary_appendatoms(d, key, ac, av);
}

// Appends the sub-attribute's value under key; false when it has none.
bool append_attrattr(t_dictionary* d, t_symbol* key, t_class* c, t_symbol* attr, t_symbol* sub)
{
    long ac = 0;
    t_atom* av = nullptr;
    // Requires success, a count above zero and an array, so that an empty sub-attribute does not
    // put an empty key into the file.
    bool has = !class_attr_attr_getvalueof(c, attr, sub, &ac, &av) && ac > 0 && av;
    if (has)
        append_value(d, key, ac, av);
    if (av)
        sysmem_freeptr(av);
    return has;
}

// Writes a definition file for one class from its attributes. The first argument is the class and
// the optional second its name space: "dumpclass slider" and "dumpclass slider None" both look in
// "box".
void defaults_dumpclass(t_defaults*, t_symbol*, long ac, t_atom* av)
{
    if (ac < 1 || !av || atom_gettype(av) != A_SYM)
        return;
    t_symbol* classname = atom_getsym(av);
    t_symbol* space = ac > 1 && atom_gettype(av + 1) == A_SYM ? atom_getsym(av + 1) : nullptr;
    if (!space || space == gensym("None"))
        space = gensym("box");
    t_class* c = class_findbyname(space, classname);
    if (!c) {
        error("defaults dump: unknown class %s", classname->name);
        return;
    }
    // The folders are normally known from startup. If the list is empty they are looked up now,
    // and their definitions are read on the way.
    if (s_deffolders.empty())
        read_all_definitions();
    if (s_deffolders.empty()) {
        error("defaults dump: no default-definitions folder");
        return;
    }
    // The definitions in the class's own order, the same in every run.
    long count = 0;
    t_symbol** names = nullptr;
    if (c->c_attributes)
        hashtab_getkeys_ordered(c->c_attributes, &count, &names);
    std::vector<t_atom> defs;
    for (long i = 0; i < count; i++) {
        t_dictionary* e = dictionary_new();
        if (!e)
            continue;
        // An attribute without a "defaultname" value has no default to publish, so its dictionary
        // is dropped before the other keys are filled in.
        if (!append_attrattr(e, gensym("default"), c, names[i], gensym("defaultname"))) {
            object_free(e);
            continue;
        }
        dictionary_appendsym(e, gensym("class"), classname);
        dictionary_appendsym(e, gensym("attr"), names[i]);
        append_attrattr(e, gensym("label"), c, names[i], gensym("label"));
        append_attrattr(e, gensym("style"), c, names[i], gensym("style"));
        append_attrattr(e, gensym("enumvals"), c, names[i], gensym("enumvals"));
        t_atom a;
        atom_setobj(&a, e);
        defs.push_back(a);
    }
    if (names)
        sysmem_freeptr(names);
    // Nothing to define: no file.
    if (defs.empty())
        return;
    t_dictionary* d = dictionary_new();
    if (!d) {
        // Nothing owns the entries yet, so they are freed one by one here; after the append below,
        // freeing the outer dictionary is enough.
        for (t_atom& a : defs)
            object_free(atom_getobj(&a));
        return;
    }
    // The array owns the entries from here on.
    dictionary_appendatoms(d, gensym("definitions"), (long)defs.size(), defs.data());
    // The extension is one that read_definitions accepts, so the dumped file is picked up when the
    // folder is next read.
    std::string file = std::string(classname->name) + ".kivdefines";
    prefs_writedictionary(d, file.c_str(), s_deffolders.front());
    object_free(d);
}

// Gives a patcher's own defaults object a copy of one shared default, ready to be overridden.
// Nothing happens when x is the shared object, when it already has the entry or an attribute of
// that name, or when the shared object has no such default.
void defaults_initnameddefault(t_defaults* x, t_symbol* name)
{
    if (!x || !name || x == s_instance || entry_of(x, name) || object_attr_get(x, name))
        return;
    t_defaults* from = s_instance;
    Entry* e = entry_of(from, name);
    if (!e)
        return;
    // The entry's value is held by value, so the copy is the target's own.
    (*x->entries)[name] = *e;
    t_object* a = attribute_new(name->name, gensym("atom"), 0, (method)default_get,
                                (method)default_set);
    if (!a || object_addattr(x, a)) {
        // An entry without its attribute could not be set by name, so the copy is taken back when
        // the attribute cannot be added.
        x->entries->erase(name);
        return;
    }
    // The descriptive sub-attributes that define can attach. A new one added there has to be
    // listed here too, or copies will lack it. Those the source does not have, often "enumvals" or
    // "category_first", are skipped.
    static const char* const keys[] = {"label",   "style",          "classname", "attrname",
                                       "category", "category_first", "enumvals",  "save"};
    for (const char* key : keys) {
        long ac = 0;
        t_atom* av = nullptr;
        if (!object_attr_attr_getvalueof(&from->ob, name, gensym(key), &ac, &av) && ac > 0 && av)
            object_attr_addattr_atoms(&x->ob, name->name, key, "atom", 0, ac, av);
        if (av)
            sysmem_freeptr(av);
    }
}

// Builds a new dictionary with the class's prototype values, overlaid by this object's entries for
// that class. The prototype is cloned because it belongs to the class and is left unmodified. On
// success the caller owns the result; a null class or a missing prototype gives null.
t_dictionary* defaults_createoverridenprototype(t_defaults* x, t_class* c)
{
    t_dictionary* prototype = c ? dictionary_prototypefromclass(c) : nullptr;
    if (!x || !x->entries || !prototype)
        return nullptr;
    t_dictionary* copy = dictionary_new();
    if (!copy || dictionary_clone_to_existing(prototype, copy)) {
        if (copy)
            object_free(copy);
        return nullptr;
    }
    for (auto& kv : *x->entries) {
        const Entry& e = kv.second;
        // One defaults object holds entries for many classes, so the others are passed over.
        // Symbols are unique, so comparing the pointers compares the names.
        if (e.classname != c->c_sym || !e.attrname || e.value.empty())
            continue;
        // The key is the plain attribute name, "bgcolor" and not "slider_bgcolor", as in the
        // prototype. The inherited value is deleted first so that the override replaces it.
        if (dictionary_hasentry(copy, e.attrname))
            dictionary_deleteentry(copy, e.attrname);
        append_value(copy, e.attrname, (long)e.value.size(), (t_atom*)e.value.data());
    }
    return copy;
}

// ---- the per-patcher store ----

std::map<t_symbol*, std::map<t_object*, std::vector<t_atom>>> s_patcherdefaults;

}  // namespace

// Returns the shared defaults object, creating it on the first call, or null if that fails. The
// object is also bound to the symbol "defs", so messages can reach it by name.
extern "C" KIV_API t_object* defaults_getinstance(void)
{
    if (!s_instance) {
        s_definitions = dictionary_new();
        s_instance = defaults_make();
        if (s_instance) {
            object_register(gensym("nobox"), symbol_unique(), s_instance);
            gensym("defs")->thing = &s_instance->ob;
            // The defaults class's prototype: the definition values, which
            // the save leaves out.
            if (s_definitions)
                class_extra_storeflags(s_class, gensym("prototype"), (t_object*)s_definitions,
                                       OBJ_FLAG_REF);
        }
    }
    return s_instance ? &s_instance->ob : nullptr;
}

// Publishes a class attribute as a default. Its value is looked for in the class's prototype, then
// in the attribute's "defaultname", then in its "default"; the first source with atoms wins. If a
// definition file has already defined the name, that value stays and at most the label is
// improved.
extern "C" void defaults_register(t_class* c, t_object* attr)
{
    if (!c || !attr)
        return;
    t_symbol* attrname = ((t_attr*)attr)->name;
    long ac = 0;
    t_atom* av = nullptr;
    t_dictionary* prototype = dictionary_prototypefromclass(c);
    if (prototype)
        dictionary_copyatoms(prototype, attrname, &ac, &av);
    // The prototype is filled when the class registers; a class that ties
    // its colours to roles before that publishes the attribute's own value.
    for (const char* kind : {"defaultname", "default"}) {
        if (ac > 0)
            break;
        // A source that gave no atoms may still have allocated an array, so it is released before
        // av is used for the next attempt.
        if (av)
            sysmem_freeptr(av);
        av = nullptr;
        if (object_attr_getvalueof(attr, gensym(kind), &ac, &av) != 0)
            ac = 0;
    }
    long nodefault = object_attr_getlong(attr, gensym("nodefaultname"));
    t_symbol* label = object_attr_getsym(attr, gensym("label"));
    t_symbol* style = object_attr_getsym(attr, gensym("style"));
    long ec = 0;
    t_atom* ev = nullptr;
    object_attr_getvalueof(attr, gensym("enumvals"), &ec, &ev);
    t_defaults* x = (t_defaults*)defaults_getinstance();
    t_symbol* name = default_name(c->c_sym, attrname);
    if (x && entry_of(x, name)) {
        long lc = 0;
        t_atom* lv = nullptr;
        object_attr_attr_getvalueof(&x->ob, name, gensym("label"), &lc, &lv);
        t_symbol* cur = lc > 0 && lv ? atom_getsym(lv) : nullptr;
        if (lv)
            sysmem_freeptr(lv);
        // Only the placeholder label "None" is replaced, so a label from a definition file is
        // kept. The class name is added to the text: the label "Color" on class "slider" becomes
        // "Color (slider)".
        if (cur == gensym("None") && label && *label->name) {
            std::string text = std::string(label->name) + " (" + c->c_sym->name + ")";
            t_atom at;
            atom_setsym(&at, gensym(text.c_str()));
            object_attr_addattr_atoms(&x->ob, name->name, "label", "symbol", 0, 1, &at);
        }
    } else if (!nodefault) {
        define(c->c_sym, attrname, label ? label->name : nullptr, style ? style->name : nullptr,
               ac, av, ec, ev);
    }
    if (av)
        sysmem_freeptr(av);
    if (ev)
        sysmem_freeptr(ev);
}

// Looks up one default and returns 0, or -1 when there is none. A single atom is copied to out.
// Several atoms come back as an object atom for the array owned by the defaults object: the caller
// must not free it, and must copy what it needs before the next such call on the same object
// overwrites it. A null out only tests whether the default exists.
extern "C" KIV_API long defaults_getatom(t_object* defaults, t_symbol* classname, t_symbol* key,
                                         t_atom* out)
{
    auto* x = (t_defaults*)defaults;
    // The class is checked before the fields are used, since the cast to t_defaults is valid only
    // for objects of this class.
    if (!x || !classname || !key || object_class(x) != s_class)
        return -1;
    static t_symbol* const ps_newex = gensym("newex");
    static t_symbol* const ps_newobj = gensym("newobj");
    // Defaults for "newex" are kept under "newobj", so both names find the same values.
    if (classname == ps_newex)
        classname = ps_newobj;
    Entry* e = entry_of(x, default_name(classname, key));
    if (!e || e->value.empty())
        return -1;
    if (e->value.size() == 1) {
        if (out)
            *out = e->value[0];
        return 0;
    }
    // Several atoms travel as one atomarray the defaults object owns.
    if (!x->scratch)
        x->scratch = atomarray_new(0, nullptr);
    if (!x->scratch)
        return -1;
    atomarray_setatoms(x->scratch, (long)e->value.size(), e->value.data());
    if (out)
        atom_setobj(out, x->scratch);
    return 0;
}

// Finds the default that applies to an object. The object's own defaults come first, then its
// patcher's, then the shared ones, and the first that has the name wins. Given a shared value of
// 10 and a patcher override of 12, a box in that patcher gets 12. The result is a fresh array, and
// callerfrees is set to 1 to tell the caller to release it.
extern "C" KIV_API t_kiv_err defaults_attr_getvalueof(t_object* x, t_symbol* attrname, long* argc,
                                                      t_atom** argv, long* callerfrees)
{
    if (!x || !attrname || !argc || !argv)
        return -1;
    t_symbol* name = default_name(object_classname(x), attrname);
    t_object* sources[3] = {nullptr, nullptr, defaults_getinstance()};
    object_obex_lookup(x, gensym("defaults"), &sources[0]);
    t_object* patcher = nullptr;
    if (!object_obex_lookup(x, gensym("#P"), &patcher) && patcher)
        object_obex_lookup(patcher, gensym("defaults"), &sources[1]);
    for (t_object* d : sources) {
        // A missing source is null and is skipped, as is something stored under "defaults" that is
        // not of this class.
        Entry* e = d && object_class(d) == s_class ? entry_of((t_defaults*)d, name) : nullptr;
        if (!e)
            continue;
        *argc = (long)e->value.size();
        *argv = (t_atom*)sysmem_newptr((long)(e->value.size() * sizeof(t_atom)));
        if (!*argv)
            return -1;
        memcpy(*argv, e->value.data(), e->value.size() * sizeof(t_atom));
        if (callerfrees)
            *callerfrees = 1;
        return 0;
    }
    return -1;
}

// Returns 1 when the attribute's present value equals the default that applies to this object. An
// object with no default answers 0, the same as one that differs.
extern "C" KIV_API long defaults_comparevalue(t_object* x, t_symbol* attrname)
{
    long dc = 0, ac = 0, frees = 0;
    t_atom *dv = nullptr, *av = nullptr;
    if (defaults_attr_getvalueof(x, attrname, &dc, &dv, &frees))
        return 0;
    object_attr_getvalueof(x, attrname, &ac, &av);
    bool same = prefs_sameatoms(ac, av, dc, dv);
    if (av)
        sysmem_freeptr(av);
    if (dv && frees)
        sysmem_freeptr(dv);
    return same ? 1 : 0;
}

extern "C" KIV_API long defaults_comparecolor(t_object* x, t_symbol* attrname, const double* rgba)
{
    long dc = 0, frees = 0;
    t_atom* dv = nullptr;
    if (!rgba || defaults_attr_getvalueof(x, attrname, &dc, &dv, &frees))
        return 0;
    // Only a default of exactly four atoms can match a colour. The parts are compared as float
    // because a value that has passed through single precision no longer equals the double it came
    // from: 0.1 stored as a float differs from 0.1 as a double, but is equal once both are floats.
    bool same = dc == 4;
    for (long i = 0; same && i < 4; i++)
        same = (float)atom_getfloat(dv + i) == (float)rgba[i];
    if (dv && frees)
        sysmem_freeptr(dv);
    return same ? 1 : 0;
}

// Applies a changed default to one object. When a default goes from 10 to 20, an object at 10
// moves to 20, while one the user set to 12 stays at 12.
extern "C" KIV_API void defaults_setdefaultvalue(t_object* x, t_defaultvaluechange* change)
{
    if (!x || !change || !change->attrname)
        return;
    long ac = 0;
    t_atom* av = nullptr;
    if (object_attr_getvalueof(x, change->attrname, &ac, &av))
        return;
    // Only an object still at the old default follows the new one.
    if (prefs_sameatoms(ac, av, change->oldcount, change->oldvalue))
        object_attr_setvalueof(x, change->attrname, change->newcount, change->newvalue);
    if (av)
        sysmem_freeptr(av);
}

// The order is fixed: the definitions create the entries and their setters, and only then can the
// user's file be restored through them. Calls after the first do nothing until
// defaults_reset_forrun.
extern "C" void defaults_startup(void)
{
    if (s_started)
        return;
    s_started = true;
    defaults_getinstance();
    read_all_definitions();
    short path = 0;
    if (s_instance && !preferences_path("", 1, &path))
        restore_into(s_instance, kUserFile, path, true);
    // Restoring is no change of the user's this run.
    s_dirty = false;
}

// Writes the user file only if a shared default was changed since startup, so a run without
// changes leaves the file untouched. The shared object itself stays alive.
extern "C" void defaults_shutdown(void)
{
    short path = 0;
    if (s_instance && s_dirty && !preferences_path("", 1, &path))
        preferences_savefile(&s_instance->ob, gensym("defaults"), kUserFile, path, 1 | 2);
    s_dirty = false;
    if (s_read)
        object_free(s_read);
    s_read = nullptr;
}

extern "C" long defaults_isdirty(void) { return s_dirty ? 1 : 0; }

// Tests start again with a fresh run.
extern "C" void defaults_reset_forrun(void)
{
    // Makes the next defaults_startup do its work again and look up the folders afresh. The shared
    // object and its entries are not discarded.
    s_started = false;
    s_dirty = false;
    s_settings = 0;
    s_deffolders.clear();
}

// Stores a copy of the value under the attribute and then the patcher, replacing an earlier one.
// An argc of 0 is allowed and stores an empty value, which patcher_getdefault finds and reports as
// zero atoms. The patcher is only a key here; -1 serves as the key for a fallback used by all
// patchers.
extern "C" KIV_API long patcher_setdefault(t_object* patcher, t_symbol* attrname, long argc,
                                           t_atom* argv)
{
    if (!attrname || argc < 0 || (argc && !argv))
        return -1;
    s_patcherdefaults[attrname][patcher] = std::vector<t_atom>(argv, argv + argc);
    return 0;
}

// Looks for the attribute on the patcher, then on each parent in turn, and last under the key -1,
// so the nearest patcher wins. Returns -1 when none of them has it.
extern "C" KIV_API long patcher_getdefault(t_object* patcher, t_symbol* attrname, long capacity,
                                           long* argc, t_atom* argv)
{
    auto table = s_patcherdefaults.find(attrname);
    if (table == s_patcherdefaults.end())
        return -1;
    const std::vector<t_atom>* found = nullptr;
    // p moves on only when the patcher has no value, and the loop ends once one is found or the
    // parents run out. The key -1 is kept out because it is not an object and cannot be asked for
    // its parent.
    for (t_object* p = patcher; p && p != (t_object*)-1 && !found;) {
        auto it = table->second.find(p);
        if (it != table->second.end())
            found = &it->second;
        else
            p = (t_object*)object_attr_getobj(p, gensym("parentpatcher"));
    }
    if (!found) {
        auto it = table->second.find((t_object*)-1);
        if (it == table->second.end())
            return -1;
        found = &it->second;
    }
    // The caller's buffer bounds what is copied.
    long n = (long)found->size() < capacity ? (long)found->size() : capacity;
    if (n < 0)
        n = 0;
    if (argv && n)
        memcpy(argv, found->data(), (size_t)n * sizeof(t_atom));
    if (argc)
        *argc = n;
    return 0;
}

// Returns 0 if a value was removed and -1 if that patcher had none. Parents and the -1 fallback
// are not touched, so the patcher goes back to inheriting from them.
extern "C" KIV_API long patcher_removedefault(t_object* patcher, t_symbol* attrname)
{
    auto table = s_patcherdefaults.find(attrname);
    if (table == s_patcherdefaults.end() || !table->second.erase(patcher))
        return -1;
    return 0;
}
