// inspector_recent.cpp: the attributes changed lately, for the inspector's
// Recent view: one short list of box attributes for every box and one list
// per class, newest first, kept across runs in "inspector_recent.kivpref"
// in the preferences folder. The file is read as outside input.

#include "dataview/inspector.h"

#include <vector>

#include "app/prefs_internal.h"
#include "object/containers_internal.h"
#include "object/fifo_internal.h"

namespace {

constexpr long kBoxCapacity = 4;
constexpr long kClassCapacity = 10;
const char* const kRecentFile = "inspector_recent.kivpref";

t_fifo* s_boxattrs = nullptr;
// class name -> the class's list; the lists are never removed.
t_hashtab* s_classes = nullptr;

t_symbol* k_jboxattr() { return jinspector_syms().jboxattr; }

t_fifo* class_list(t_symbol* classname, bool make)
{
    t_object* found = nullptr;
    if (s_classes && classname && !hashtab_lookup(s_classes, classname, &found) && found)
        return (t_fifo*)found;
    if (!make || !s_classes || !classname)
        return nullptr;
    t_fifo* list = fifo_new(kClassCapacity);
    if (list)
        hashtab_store(s_classes, classname, (t_object*)list);
    return list;
}

// The names a file's value holds, when it holds names only; the string
// objects that JSON text may give count as names.
bool names_of(long ac, t_atom* av, std::vector<t_symbol*>& names)
{
    if (ac <= 0 || !av)
        return false;
    for (long i = 0; i < ac; i++) {
        if (atom_gettype(av + i) == A_SYM && atom_getsym(av + i)) {
            names.push_back(atom_getsym(av + i));
        } else if (atom_gettype(av + i) == A_OBJ && atom_getobj(av + i) &&
                   object_classname(atom_getobj(av + i)) == gensym("string")) {
            const char* text = string_getptr((t_string*)atom_getobj(av + i));
            names.push_back(gensym(text ? text : ""));
        } else {
            return false;
        }
    }
    return true;
}

// Fills the list as if every name were added from the last to the first, so
// that the first ends up newest; only the names that can stay are added,
// however many the file holds.
void fill(t_fifo* list, const std::vector<t_symbol*>& names, bool unique, long capacity)
{
    std::vector<t_atom> kept;
    for (t_symbol* n : names) {
        if ((long)kept.size() >= capacity)
            break;
        bool seen = false;
        for (const t_atom& a : kept)
            seen = seen || (unique && atom_getsym(&a) == n);
        if (seen)
            continue;
        t_atom a;
        atom_setsym(&a, n);
        kept.push_back(a);
    }
    fifo_symbols_fromatoms(list, (long)kept.size(), kept.data(),
                           unique ? FIFO_SYMBOLS_UNIQUE : 0);
}

}  // namespace

extern "C" void jinspector_recent_init(void)
{
    if (s_boxattrs)
        return;
    s_boxattrs = fifo_new(kBoxCapacity);
    s_classes = hashtab_new(0);
    preferences_addclient((method)jinspector_preferences);
}

extern "C" void jinspector_addrecent(t_jinspector*, t_object* o, t_symbol* name, long boxattr)
{
    if (!o || !name || !object_attr_inspectable(o, name))
        return;
    t_fifo* list = boxattr ? s_boxattrs : class_list(object_classname(o), true);
    if (list)
        fifo_add_unique(list, name);
}

extern "C" long jinspector_isrecent(t_jinspector*, t_object* o, t_symbol* name, long boxattr)
{
    t_fifo* list = boxattr ? s_boxattrs : (o ? class_list(object_classname(o), false) : nullptr);
    return list && fifo_contains(list, name) ? 1 : 0;
}

extern "C" void jinspector_preferences(long phase, short folder)
{
    if (phase == 1)
        jinspector_loadrecent(folder);
    else if (phase == 2)
        jinspector_saverecent(folder);
}

extern "C" void jinspector_saverecent(short folder)
{
    t_dictionary* d = dictionary_new();
    if (!d)
        return;
    long ac = 0;
    t_atom* av = nullptr;
    if (s_boxattrs && fifo_getitemcount(s_boxattrs) > 0) {
        fifo_symbols_toatoms_newestfirst(s_boxattrs, &ac, &av);
        if (av) {
            dictionary_appendatoms(d, k_jboxattr(), ac, av);
            sysmem_freeptr(av);
        }
    }
    long count = 0;
    t_symbol** keys = nullptr;
    if (s_classes)
        hashtab_getkeys_ordered(s_classes, &count, &keys);
    for (long i = 0; i < count; i++) {
        ac = 0;
        av = nullptr;
        fifo_symbols_toatoms_newestfirst(class_list(keys[i], false), &ac, &av);
        if (av) {
            dictionary_appendatoms(d, keys[i], ac, av);
            sysmem_freeptr(av);
        }
    }
    if (keys)
        sysmem_freeptr(keys);
    // Written as every preferences file is: privately, renamed over the old.
    prefs_writedictionary(d, kRecentFile, folder);
    object_free(d);
}

extern "C" void jinspector_loadrecent(short folder)
{
    // A file that is there but cannot be read is kept aside by the save
    // that would replace it.
    t_dictionary* d = nullptr;
    if (prefs_readstore(kRecentFile, folder, &d))
        return;
    long count = 0, taken = 0, skipped = 0;
    t_symbol** keys = nullptr;
    dictionary_getkeys_ordered(d, &count, &keys);
    for (long i = 0; i < count; i++) {
        long ac = 0;
        t_atom* av = nullptr;
        std::vector<t_symbol*> names;
        if (dictionary_getatoms(d, keys[i], &ac, &av) || !names_of(ac, av, names)) {
            skipped += ac > 0;
            continue;
        }
        taken++;
        if (keys[i] == k_jboxattr()) {
            if (s_boxattrs)
                fill(s_boxattrs, names, true, kBoxCapacity);
            continue;
        }
        t_fifo* list = fifo_new(kClassCapacity);
        if (!list)
            continue;
        fill(list, names, false, kClassCapacity);
        // A new list replaces the class's list.
        if (s_classes)
            hashtab_store(s_classes, keys[i], (t_object*)list);
        else
            object_free(list);
    }
    if (keys)
        sysmem_freeptr(keys);
    object_free(d);
    // Values that are none of them lists of names: no recent file.
    prefs_setunreadable(kRecentFile, folder, skipped && !taken);
}

extern "C" void jinspector_recentnames(t_symbol* classname, long* count, t_symbol*** names)
{
    *count = 0;
    *names = nullptr;
    t_fifo* list = classname ? class_list(classname, false) : s_boxattrs;
    if (list)
        fifo_getall_newestfirst(list, count, (void***)names);
}

extern "C" void jinspector_recent_clear(void)
{
    if (s_boxattrs)
        fifo_clear(s_boxattrs);
    if (s_classes)
        hashtab_clear(s_classes);
}
