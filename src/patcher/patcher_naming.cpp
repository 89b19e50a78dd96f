// patcher_naming.cpp: the names of boxes and patchers: box ids with their
// index, scripting names, the name-change log of a paste, patcher ids, global
// patcher names and monikers.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "kiv/kernel.h"
#include "kiv/attr_access.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/hashtab.h"
#include "kiv/linklist.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/qelem.h"
#include "kiv/registry.h"
#include "kiv/strings.h"
#include "kiv/symbols.h"
#include "kiv/jpatcher_traverse.h"
#include "kiv/jpatchline.h"
#include "patcher/box_internal.h"
#include "patcher/boxid_index.h"
#include "patcher/patcher_internal.h"
#include "patcher/patcher_syms.h"
#include "patcher/patcher_traverse_internal.h"

// Turns symbols into boxes and patchers and back again. Lookups of a single name go to the indexes
// a patcher holds for ids and scripting names, or to the two process-wide tables that
// jpatcher_naming_init creates. Path lookups are built on top: a path is split into names, and
// each step finds a box in the current patcher and moves into the patcher inside it. Scripting
// names are changed through the box's varname attribute, while the index functions keep the lookup
// side in step. Symbols are compared by pointer throughout, which works because gensym returns the
// same symbol for the same text.
boxid_index* s_patcherid_to_patcher = nullptr;
t_hashtab* g_globalpatchernames = nullptr;

namespace {

// Shared by all patchers and raised before use, so the first id made is "pat-1".
long s_patcherid_counter = 0;

t_jpatcher* as_patcher(t_object* p)
{
    return jpatcher_is_patcher(p) ? reinterpret_cast<t_jpatcher*>(p) : nullptr;
}

t_symbol* empty() { return gensym(""); }

bool is_empty(t_symbol* s) { return !s || !s->name[0]; }

}  // namespace

extern "C" void jpatcher_naming_init(void)
{
    // Both tables are created only while their pointer is null, so a repeated call keeps the
    // existing entries and does not install the quit task again.
    if (!s_patcherid_to_patcher)
        s_patcherid_to_patcher = boxid_index_new();
    if (!g_globalpatchernames) {
        g_globalpatchernames = hashtab_new(0);
        // The values are patchers that live elsewhere. With the reference flag, freeing the table
        // leaves them alone.
        hashtab_flags(g_globalpatchernames, OBJ_FLAG_REF);
        object_register(gensym("nobox"), gensym("__pattr_marker_tab"), g_globalpatchernames);
        quittask_install((method)jpatcher_quittask, nullptr);
    }
}

extern "C" void jpatcher_quittask(void)
{
    // Clearing the pointer after the free is what the other functions rely on: with a null table
    // jpatcher_uniqueglobalpatchername returns the name as given and the attribute setter returns
    // -1.
    if (g_globalpatchernames) {
        object_unregister(g_globalpatchernames);
        object_free(g_globalpatchernames);
        g_globalpatchernames = nullptr;
    }
}

// ---- box ids ----

extern "C" void jpatcher_registerboxid(t_object* p, t_object* box, t_symbol* id)
{
    t_jpatcher* x = as_patcher(p);
    if (!x || !x->boxids || !box || is_empty(id))
        return;
    boxid_index_store(x->boxids, id, box);
}

extern "C" void jpatcher_unregisterboxid(t_object* p, t_object* box, t_symbol* id)
{
    t_jpatcher* x = as_patcher(p);
    if (!x || !x->boxids || is_empty(id))
        return;
    boxid_index_remove(x->boxids, id, box);
}

extern "C" KIV_API t_symbol* jpatcher_newobjid(t_object* p)
{
    t_jpatcher* x = as_patcher(p);
    if (!x)
        return nullptr;
    // The counter moves on even when a candidate is taken. With nextboxid at 3 and "obj-3" and
    // "obj-4" in use, the loop tries both, returns "obj-5" and leaves the counter at 6. The id is
    // not registered here; that is left to jpatcher_registerboxid.
    char text[64];
    t_symbol* id;
    do {
        snprintf(text, sizeof(text), "obj-%ld", x->nextboxid++);
        id = gensym(text);
    } while (jpatcher_getboxfromid(p, id));
    return id;
}

extern "C" KIV_API t_object* jpatcher_getboxfromid(t_object* p, t_symbol* id)
{
    t_jpatcher* x = as_patcher(p);
    if (!x || is_empty(id) || !x->boxids)
        return nullptr;
    t_object* found = boxid_index_lookup(x->boxids, id);
    if (!found)
        return nullptr;
    // An id changed behind the index's back no longer names the box.
    if (reinterpret_cast<t_jbox*>(found)->id != id) {
        // A plain lookup can therefore change the index: the stale entry is dropped, and the id
        // counts as free for jpatcher_newobjid.
        boxid_index_remove(x->boxids, id, found);
        return nullptr;
    }
    return found;
}

extern "C" KIV_API long jpatcher_findboxfromid(t_object* box, t_symbol* id)
{
    // A pure pointer comparison, so a null id matches a box whose own id is null.
    return box && reinterpret_cast<t_jbox*>(box)->id == id;
}

// ---- scripting names ----

// For each name asked of jpatcher_uniqueboxname, the n from which "name[n]"
// may be free: every smaller one is taken. Asking each box's name of a
// patcher of thousands then costs a probe or two, not a walk from 1.
struct boxname_hints {
    // Guards the map only. It is held for the short reads and writes of a hint, not while
    // candidate names are probed.
    std::mutex lock;
    // Keyed by the name without its suffix. A missing entry means the search starts at 1, and
    // stored values are 1 or more.
    std::unordered_map<t_symbol*, long> next;
};

namespace {

// "base[n]" with n of 1 or more, as jpatcher_uniqueboxname makes them.
bool indexed_name(t_symbol* name, t_symbol** base, long* n)
{
    // For "foo[12]" the last '[' is at 3, the digits build 1 and then 12, and the result is base
    // "foo" with n 12. Taking the last '[' makes "a[1][2]" yield base "a[1]" and n 2. The outputs
    // are written only on success.
    const char* text = name->name;
    size_t len = strlen(text);
    // The shortest name that fits is four characters long, such as "a[1]".
    if (len < 4 || text[len - 1] != ']')
        return false;
    const char* open = strrchr(text, '[');
    // Refuses an empty base, as in "[3]", and empty brackets, as in "foo[]".
    if (!open || open == text || open + 1 == text + len - 1)
        return false;
    long v = 0;
    for (const char* c = open + 1; c < text + len - 1; c++) {
        // The limit is tested before the multiplication, so v can reach at most 1000000009, which
        // fits even a 32-bit long.
        if (*c < '0' || *c > '9' || v > 100000000)
            return false;
        v = v * 10 + (*c - '0');
    }
    if (v < 1)
        return false;
    *base = gensym(std::string(text, (size_t)(open - text)).c_str());
    *n = v;
    return true;
}

}  // namespace

extern "C" bool jpatcher_namedboxes_new(t_jpatcher* x)
{
    // Only the index is made here. The hints come later, when jpatcher_uniqueboxname first meets a
    // taken name.
    x->namedboxes = boxid_index_new();
    return x->namedboxes != nullptr;
}

extern "C" void jpatcher_namedboxes_free(t_jpatcher* x)
{
    if (x->namedboxes) {
        boxid_index_free(x->namedboxes);
        x->namedboxes = nullptr;
    }
    // The hints may never have been made; deleting null does nothing. With both pointers cleared,
    // a second call is harmless.
    delete x->namehints;
    x->namehints = nullptr;
}

extern "C" void jpatcher_namedbox_store(t_jpatcher* x, t_symbol* name, t_object* box)
{
    // The hints need no update here: taking one more name cannot free a number below a hint.
    if (x && x->namedboxes && !is_empty(name))
        boxid_index_store(x->namedboxes, name, box);
}

extern "C" void jpatcher_namedbox_remove(t_jpatcher* x, t_symbol* name, t_object* box)
{
    // The name may meanwhile belong to another box. Unless the index still gives this box, the
    // entry is left for its present holder.
    if (!x || !x->namedboxes || is_empty(name) || boxid_index_lookup(x->namedboxes, name) != box)
        return;
    boxid_index_remove(x->namedboxes, name, box);
    // A number given up is free again: the next unique name may take it.
    t_symbol* base = nullptr;
    long n = 0;
    // The entry leaves the index before the hint drops. The other way round, a search running in
    // between could still find the number taken and raise the hint past it.
    if (x->namehints && indexed_name(name, &base, &n)) {
        std::lock_guard<std::mutex> hold(x->namehints->lock);
        // With the hint for "foo" at 5, giving up "foo[2]" lowers it to 2, and the next search
        // tries that number first. A base without an entry needs none, since its search starts at
        // 1 anyway.
        auto it = x->namehints->next.find(base);
        if (it != x->namehints->next.end() && n < it->second)
            it->second = n;
    }
}

extern "C" KIV_API t_object* jpatcher_getnamedbox(t_object* p, t_symbol* name)
{
    t_jpatcher* x = as_patcher(p);
    if (!x || !x->namedboxes || is_empty(name))
        return nullptr;
    return boxid_index_lookup(x->namedboxes, name);
}

extern "C" KIV_API t_kiv_err jpatcher_getboxnames(t_object* p, long* count, t_symbol*** names)
{
    // Once both output pointers are known to be there they are reset, so a caller that passes
    // something other than a patcher gets -1 together with a zero count and a null array.
    t_jpatcher* x = as_patcher(p);
    if (!count || !names)
        return -1;
    *count = 0;
    *names = nullptr;
    if (!x || !x->namedboxes)
        return -1;
    *count = boxid_index_keys(x->namedboxes, names);
    return 0;
}

extern "C" KIV_API t_symbol* jpatcher_uniqueboxname(t_object* p, t_symbol* name)
{
    // A free name comes back unchanged. So does an empty name, or one asked of something that is
    // not a patcher, because jpatcher_getnamedbox finds no box for those.
    if (!name || !jpatcher_getnamedbox(p, name))
        return name;
    t_jpatcher* x = as_patcher(p);
    char base[512];
    // The base is cut to fit 512 bytes, which leaves room in the 600 bytes of text for the
    // brackets and the longest number.
    strncpy_zero(base, name->name, sizeof(base));
    // Every number below the hint is taken; it is the number last given for
    // this name, or lower when one was given up since.
    boxname_hints* hints = x ? x->namehints : nullptr;
    // If the allocation fails, the search still gives a right answer. It starts from 1 and
    // remembers nothing.
    if (x && !hints)
        hints = x->namehints = new (std::nothrow) boxname_hints;
    // The key is made from the copied base, the same text the candidates are built from, so that
    // indexed_name leads back to the same entry when a candidate is given up.
    t_symbol* key = gensym(base);
    long from = 1;
    if (hints) {
        std::lock_guard<std::mutex> hold(hints->lock);
        auto it = hints->next.find(key);
        if (it != hints->next.end())
            from = it->second;
    }
    char text[600];
    // With "foo" and "foo[1]" taken and no hint, 1 fails, 2 is free, and "foo[2]" is returned with
    // the hint set to 2. The name is not reserved: until a box is stored under it, asking again
    // gives "foo[2]" again. After that, the search tries 2, then 3.
    for (long n = from;; n++) {
        snprintf(text, sizeof(text), "%s[%ld]", base, n);
        t_symbol* candidate = gensym(text);
        if (!jpatcher_getnamedbox(p, candidate)) {
            if (hints) {
                // Unless a number below was given up meanwhile.
                std::lock_guard<std::mutex> hold(hints->lock);
                auto it = hints->next.find(key);
                if (it == hints->next.end())
                    hints->next.emplace(key, n);
                else if (it->second == from)
                    it->second = n;
            }
            return candidate;
        }
    }
}

extern "C" KIV_API void jpatcher_forceboxname(t_object* p, t_object* box, t_symbol* name)
{
    if (!as_patcher(p) || !box)
        return;
    // The present holder is cleared first, so that the two boxes are not asked to carry the name
    // at the same time. A null name finds no holder and simply clears the box's own name.
    t_object* other = jpatcher_getnamedbox(p, name);
    if (other && other != box)
        object_attr_setsym(other, ps_varname, empty());
    object_attr_setsym(box, ps_varname, name ? name : empty());
}

extern "C" KIV_API void jpatcher_deleteboxname(t_object* p, t_object* box)
{
    if (as_patcher(p) && box)
        object_attr_setsym(box, ps_varname, empty());
}

extern "C" KIV_API void jpatcher_boxnotify_varname_set(t_object* p, t_object* box)
{
    if (as_patcher(p))
        object_notify(p, ps_varname_set, box);
}

// ---- the name-change log of a paste ----

extern "C" KIV_API t_kiv_err jpatcher_beginlognamechanges(t_object* p)
{
    t_jpatcher* x = as_patcher(p);
    // Calls do not nest. A second begin keeps the open log with its entries, and the first end
    // closes it.
    if (x && !x->namechanges)
        x->namechanges = dictionary_new();
    return 0;
}

extern "C" KIV_API t_kiv_err jpatcher_endlognamechanges(t_object* p)
{
    t_jpatcher* x = as_patcher(p);
    if (x && x->namechanges) {
        object_free(x->namechanges);
        x->namechanges = nullptr;
    }
    return 0;
}

extern "C" KIV_API t_kiv_err jpatcher_appendnamechange(t_object* p, t_symbol* requested,
                                                       t_symbol* given)
{
    t_jpatcher* x = as_patcher(p);
    if (x && x->namechanges && requested && given) {
        // The old entry goes first, so the last answer counts: after "foo" was given "foo[1]" and
        // then "foo[2]", jpatcher_getnamechange returns "foo[2]".
        dictionary_deleteentry(x->namechanges, requested);
        dictionary_appendsym(x->namechanges, requested, given);
    }
    return 0;
}

extern "C" KIV_API t_symbol* jpatcher_getnamechange(t_object* p, t_symbol* requested)
{
    t_jpatcher* x = as_patcher(p);
    t_symbol* given = nullptr;
    // dictionary_getsym returns zero on success. Without a log or an entry the requested name
    // comes back, so a caller can use the result without asking whether a paste is being logged.
    if (x && x->namechanges && requested &&
        !dictionary_getsym(x->namechanges, requested, &given) && given)
        return given;
    return requested;
}

// ---- patcher ids and global names ----

extern "C" KIV_API t_symbol* jpatcher_getpatcherid(t_object* p)
{
    t_jpatcher* x = as_patcher(p);
    return x ? x->patcherid : nullptr;
}

extern "C" KIV_API t_object* jpatcher_frompatcherid(t_symbol* id)
{
    if (!s_patcherid_to_patcher || !id)
        return nullptr;
    return boxid_index_lookup(s_patcherid_to_patcher, id);
}

extern "C" KIV_API t_symbol* jpatcher_newpatcherid(void)
{
    char text[64];
    snprintf(text, sizeof(text), "pat-%ld", ++s_patcherid_counter);
    return gensym(text);
}

extern "C" KIV_API t_symbol* jpatcher_uniqueglobalpatchername(t_object* p, t_symbol* name)
{
    if (!name || !g_globalpatchernames)
        return name;
    t_object* found = nullptr;
    // hashtab_lookup returns nonzero when the key is absent. A name is accepted if it is free or
    // already held by this same patcher, so asking again for one's own name does not add a suffix.
    if (hashtab_lookup(g_globalpatchernames, name, &found) || found == p)
        return name;
    char text[600];
    for (long n = 1;; n++) {
        snprintf(text, sizeof(text), "%s[%ld]", name->name, n);
        t_symbol* candidate = gensym(text);
        found = nullptr;
        if (hashtab_lookup(g_globalpatchernames, candidate, &found) || found == p)
            return candidate;
    }
}

extern "C" t_kiv_err jpatcher_attrsetglobalpatchername(t_jpatcher* x, void*, long argc,
                                                       t_atom* argv)
{
    if (!g_globalpatchernames)
        return -1;
    t_object* found = nullptr;
    // The old entry is removed only if it still points to this patcher; one that belongs to
    // another patcher stays.
    if (!is_empty(x->globalpatchername) &&
        !hashtab_lookup(g_globalpatchernames, x->globalpatchername, &found) && found == &x->ob)
        hashtab_chuckkey(g_globalpatchernames, x->globalpatchername);
    x->globalpatchername = empty();
    // The old name is already gone at this point, so calling with no arguments, or with an empty
    // symbol, clears the global name.
    if (argc < 1 || !argv)
        return 0;
    t_symbol* name = atom_getsym(argv);
    if (is_empty(name))
        return 0;
    // The field gets the name really stored, not the one requested: if another patcher holds
    // "main", this one may end up as "main[1]". Table and field must agree, or the removal above
    // would miss the entry next time.
    name = jpatcher_uniqueglobalpatchername(&x->ob, name);
    hashtab_store(g_globalpatchernames, name, &x->ob);
    x->globalpatchername = name;
    return 0;
}

// ---- finding things ----

extern "C" KIV_API t_object* jpatcher_boxfromatom(t_object* p, t_atom* a)
{
    if (!a)
        return nullptr;
    // An object atom may hold a moniker dictionary or the object itself, and
    // jpatcher_objectformoniker takes both. A symbol atom is read as a box id, not as a scripting
    // name.
    if (atom_gettype(a) == A_OBJ)
        return jpatcher_objectformoniker(p, static_cast<t_object*>(atom_getobj(a)));
    if (atom_gettype(a) == A_SYM)
        return jpatcher_getboxfromid(p, atom_getsym(a));
    return nullptr;
}

extern "C" KIV_API t_object* jpatcher_getjboxfromobj(t_object*, t_object* obj)
{
    t_object* box = nullptr;
    // The box is looked up under "#B" in the object's obex; the patcher argument plays no part.
    if (obj)
        object_obex_lookup(obj, gensym("#B"), &box);
    return box;
}

extern "C" KIV_API t_dictionary* jpatcher_monikerforobject(t_object* p, t_object* thing)
{
    if (!thing)
        return nullptr;
    (void)p;
    // A patch cord has no id of its own, so it is described by its two ends. A cord from outlet 0
    // of "obj-3" to inlet 1 of "obj-7" is stored as those two ids and two numbers. The new
    // dictionary is not kept here; it passes to the caller.
    if (object_classname(thing) == ps_jpatchline) {
        auto* l = reinterpret_cast<t_jpatchline*>(thing);
        t_symbol* id1 = l->box1 ? reinterpret_cast<t_jbox*>(l->box1)->id : nullptr;
        t_symbol* id2 = l->box2 ? reinterpret_cast<t_jbox*>(l->box2)->id : nullptr;
        // Without an id at both ends the cord could not be found again from the moniker, so none
        // is made.
        if (is_empty(id1) || is_empty(id2))
            return nullptr;
        t_dictionary* d = dictionary_new();
        if (!d)
            return nullptr;
        dictionary_appendsym(d, gensym("type"), ps_jpatchline);
        dictionary_appendsym(d, ps_box1, id1);
        dictionary_appendlong(d, ps_outletnum, l->outletnum);
        dictionary_appendsym(d, ps_box2, id2);
        dictionary_appendlong(d, ps_inletnum, l->inletnum);
        return d;
    }
    t_object* box = thing;
    long isfirstin = 0;
    // An interface object with an id is its own box. Anything else is described through the box
    // that holds it, and isfirstin then records that the object inside was meant, not the box.
    t_symbol* id = class_is_ui(object_class(thing)) ? reinterpret_cast<t_jbox*>(thing)->id
                                                     : nullptr;
    if (is_empty(id)) {
        box = jpatcher_getjboxfromobj(p, thing);
        id = box && class_is_ui(object_class(box)) ? reinterpret_cast<t_jbox*>(box)->id
                                                    : nullptr;
        isfirstin = 1;
    }
    if (is_empty(id))
        return nullptr;
    t_dictionary* d = dictionary_new();
    if (!d)
        return nullptr;
    dictionary_appendsym(d, gensym("type"), gensym("jbox"));
    dictionary_appendsym(d, ps_id, id);
    if (isfirstin)
        dictionary_appendlong(d, gensym("isfirstin"), 1);
    return d;
}

extern "C" KIV_API t_object* jpatcher_objectformoniker(t_object* p, t_object* thing)
{
    // The reverse of jpatcher_monikerforobject. What is not a dictionary is returned as it came,
    // so callers can pass either form.
    if (!thing || object_classname(thing) != gensym("dictionary"))
        return thing;
    auto* d = reinterpret_cast<t_dictionary*>(thing);
    t_symbol* type = nullptr;
    dictionary_getsym(d, gensym("type"), &type);
    if (type == gensym("jbox")) {
        t_symbol* id = nullptr;
        dictionary_getsym(d, ps_id, &id);
        t_object* box = jpatcher_getboxfromid(p, id);
        // Starts at 0 because the key is written only when it is set; a moniker without it names
        // the box itself.
        t_atom_long isfirstin = 0;
        dictionary_getlong(d, gensym("isfirstin"), &isfirstin);
        if (box && isfirstin)
            return jbox_getobject(reinterpret_cast<t_jbox*>(box));
        return box;
    }
    if (type == ps_jpatchline) {
        t_jpatcher* x = as_patcher(p);
        t_symbol* id1 = nullptr;
        t_symbol* id2 = nullptr;
        t_atom_long outlet = 0, inlet = 0;
        dictionary_getsym(d, ps_box1, &id1);
        dictionary_getsym(d, ps_box2, &id2);
        dictionary_getlong(d, ps_outletnum, &outlet);
        dictionary_getlong(d, ps_inletnum, &inlet);
        t_object* b1 = jpatcher_getboxfromid(p, id1);
        t_object* b2 = jpatcher_getboxfromid(p, id2);
        if (!x || !b1 || !b2)
            return nullptr;
        // Cords have no index, so the list is walked until both boxes, the outlet and the inlet
        // match. Only cords of this patcher are considered, not those of its subpatchers.
        for (t_atom_long i = 0, n = linklist_getsize(x->linelist); i < n; i++) {
            auto* l = static_cast<t_jpatchline*>(linklist_getindex(x->linelist, (long)i));
            if (l && l->box1 == b1 && l->box2 == b2 && l->outletnum == outlet &&
                l->inletnum == inlet)
                return &l->ob;
        }
    }
    return nullptr;
}

extern "C" KIV_API t_object* jpatcher_subpatcherfrombox(t_object* box)
{
    if (!box || !class_is_ui(object_class(box)))
        return nullptr;
    t_object* obj = jbox_getobject(reinterpret_cast<t_jbox*>(box));
    if (!obj)
        return nullptr;
    if (jpatcher_is_patcher(obj))
        return obj;
    // A "poly~" is not itself a patcher but can supply one, so it is asked through its
    // ps_subpatcher method.
    if (object_classname(obj) == gensym("poly~"))
        return static_cast<t_object*>(object_method(obj, ps_subpatcher, (void*)0, (void*)0));
    return nullptr;
}

// ---- instance suffixes, name paths and box-id paths ----

namespace {

t_object* held(t_object* box) { return box ? reinterpret_cast<t_jbox*>(box)->firstin : nullptr; }

bool is_poly(t_object* box)
{
    t_object* obj = held(box);
    return obj && object_classname(obj) == gensym("poly~");
}

// Instance n (from 1) of the "poly~" in the box, or null.
t_object* poly_instance(t_object* box, long n)
{
    // Names count instances from 1 but the index passed on counts from 0, so instance 3 asks with
    // index 2. Numbers below 1 give null.
    long index = n - 1;
    return n > 0 ? jpatcher_nextsubpatcher(held(box), &index, nullptr) : nullptr;
}

// The '.' from the end that is followed by a number above 0, or -1.
long instance_suffix(const char* name, long* n)
{
    // "synth.2" gives position 5 and n 2, while "synth.0" gives -1. Dots without a number after
    // them are passed over and atol stops at the first non-digit, so "a.2.x" gives position 1 and
    // n 2. Stopping at i of 1 keeps the base from being empty.
    for (long i = (long)strlen(name) - 1; i >= 1; i--) {
        if (name[i] != '.')
            continue;
        long v = atol(name + i + 1);
        if (v > 0) {
            *n = v;
            return i;
        }
    }
    return -1;
}

// Looks the name up as it is, then without an instance suffix; the id form
// gives none for a "poly~" instance that does not exist.
t_object* lookup_with_suffix(t_object* p, t_symbol* name, t_object** sub, bool byid)
{
    // Cleared before anything can fail, so a non-null value afterwards means that an instance was
    // chosen.
    if (sub)
        *sub = nullptr;
    if (is_empty(name))
        return nullptr;
    auto lookup = [&](t_symbol* s) {
        return byid ? jpatcher_getboxfromid(p, s) : jpatcher_getnamedbox(p, s);
    };
    // The full name goes first: a box really called "synth.2" wins over instance 2 of "synth".
    if (t_object* box = lookup(name))
        return box;
    long n = 0;
    long dot = instance_suffix(name->name, &n);
    if (dot < 0)
        return nullptr;
    std::string base(name->name, (size_t)dot);
    t_object* box = lookup(gensym(base.c_str()));
    // For a box that holds no "poly~" the suffix has no meaning and is ignored, so "foo.2" finds
    // "foo".
    if (!box || !is_poly(box))
        return box;
    t_object* instance = poly_instance(box, n);
    if (sub)
        *sub = instance;
    // By name, a missing instance still yields the box with a null *sub, and path callers then
    // fall back to jpatcher_subpatcherfrombox.
    return instance || !byid ? box : nullptr;
}

// The names of a path (runs of ':' separate them, a leading ':' starts with
// "global"), split by the patcher's one splitter.
std::vector<t_symbol*> split_path(t_symbol* path)
{
    std::vector<t_symbol*> names;
    t_symbol** array = nullptr;
    long n = jpatcher_namepath_symarray_new(path, &array);
    if (array) {
        // The symbols are copied out so that the array can be freed at once; the symbols
        // themselves are not owned by it. A count below zero is treated as zero.
        names.assign(array, array + (n > 0 ? n : 0));
        jpatcher_namepath_symarray_free(array);
    }
    return names;
}

size_t count_names(t_symbol** names)
{
    // The array ends with a null entry; a null array counts as empty.
    size_t n = 0;
    while (names && names[n])
        n++;
    return n;
}

// The outcome of a path walk. All fields null means the path led nowhere. A patcher without a box
// means the path named a patcher, as "global:main" or a closing "parent" does.
struct Resolved {
    t_object* box = nullptr;
    t_object* patcher = nullptr;   // the patcher that holds the box, or where the path ended
    t_object* instance = nullptr;  // the "poly~" instance the last name chose
    // Set only when the last name was an attribute of the object in the box named just before it.
    t_symbol* attr = nullptr;
};

Resolved resolve_names(t_object* p, t_symbol* const* names, size_t n)
{
    Resolved r;
    t_object* cur = p;
    if (!as_patcher(cur) || n == 0)
        return r;
    // Walks all names but the last, moving cur one patcher at a time; the last is handled after
    // the loop, because it may name a box rather than a place to enter.
    for (size_t i = 0; i + 1 < n; i++) {
        t_symbol* e = names[i];
        // Tested before any box lookup, so inside a path "parent" always goes up. As the last name
        // the order is reversed, and a box called "parent" wins.
        if (e == gensym("parent")) {
            cur = jpatcher_get_parentpatcher(cur);
            if (!cur)
                return r;
            continue;
        }
        // Uses up two names. "global:main" ends here with only a patcher. "global:main:foo" makes
        // cur the patcher "main", the extra i++ skips that name, and "foo" is then looked up in
        // it.
        if (e == gensym("global") && i == 0) {
            t_object* g = nullptr;
            if (!g_globalpatchernames || hashtab_lookup(g_globalpatchernames, names[1], &g) || !g)
                return r;
            if (i + 2 == n) {
                r.patcher = g;
                return r;
            }
            cur = g;
            i++;
            continue;
        }
        t_object* sub = nullptr;
        t_object* box = jpatcher_getnamedbox_ex(cur, e, &sub);
        if (!box)
            return r;
        t_object* next = sub ? sub : jpatcher_subpatcherfrombox(box);
        // The box cannot be entered, so the path can only go on with an attribute. In "dial:size",
        // "size" is tried on the object inside "dial". With more than one name left over, the
        // result stays empty.
        if (!next) {
            t_object* obj = jbox_getobject(reinterpret_cast<t_jbox*>(box));
            if (i + 2 == n && obj && object_attr_get(obj, names[n - 1])) {
                r.attr = names[n - 1];
                r.patcher = cur;
                r.box = box;
            }
            return r;
        }
        cur = next;
    }
    t_symbol* last = names[n - 1];
    t_object* sub = nullptr;
    if (t_object* box = jpatcher_getnamedbox_ex(cur, last, &sub)) {
        r.box = box;
        r.instance = sub;
        r.patcher = sub ? sub : cur;
        return r;
    }
    if (last == gensym("parent"))
        r.patcher = jpatcher_get_parentpatcher(cur);
    return r;
}

Resolved resolve_path(t_object* p, t_symbol* path)
{
    Resolved r;
    if (!as_patcher(p) || is_empty(path))
        return r;
    // The whole text is tried as one name first, so a box whose name contains ':' is found before
    // the path is split.
    if (t_object* box = jpatcher_getnamedbox(p, path)) {
        r.box = box;
        r.patcher = p;
        return r;
    }
    std::vector<t_symbol*> names = split_path(path);
    return resolve_names(p, names.data(), names.size());
}

void give(t_symbol** attr, t_object** patcher, const Resolved& r)
{
    // Written on failure too, so the caller's variables end up null instead of keeping old values.
    if (attr)
        *attr = r.attr;
    if (patcher)
        *patcher = r.patcher;
}

t_object* resolve_ids(t_object* p, t_symbol* const* ids, size_t n)
{
    t_object* cur = p;
    for (size_t i = 0; i < n && cur; i++) {
        t_object* sub = nullptr;
        t_object* box = jpatcher_getboxfromid_ex(cur, ids[i], &sub);
        // Returns at the first miss, with null, or at the last id. Id paths have no "parent",
        // "global" or attribute step, and a "poly~" instance that does not exist ends the walk.
        if (!box || i + 1 == n)
            return box;
        cur = sub ? sub : jpatcher_subpatcherfrombox(box);
    }
    return nullptr;
}

struct NamedSubpatcher {
    t_symbol* name;
    t_object* found;
};

long match_filename(void* data, t_object* obj)
{
    auto* w = static_cast<NamedSubpatcher*>(data);
    t_jpatcher* x = as_patcher(obj);
    // The name is matched against the patcher's filename, not its scripting name. The nonzero
    // return ends the iteration at the first match.
    if (x && x->filename == w->name) {
        w->found = obj;
        return 1;
    }
    return 0;
}

}  // namespace

extern "C" KIV_API t_object* jpatcher_getnamedbox_ex(t_object* p, t_symbol* name,
                                                     t_object** subpatcher)
{
    return lookup_with_suffix(p, name, subpatcher, false);
}

extern "C" KIV_API t_object* jpatcher_getboxfromid_ex(t_object* p, t_symbol* id,
                                                      t_object** subpatcher)
{
    return lookup_with_suffix(p, id, subpatcher, true);
}

extern "C" KIV_API t_object* jpatcher_resolvebox(t_object* p, t_symbol* path, t_symbol** attr)
{
    Resolved r = resolve_path(p, path);
    give(attr, nullptr, r);
    return r.box;
}

extern "C" KIV_API t_object* jpatcher_resolvebox_ex(t_object* p, t_symbol* path, t_symbol** attr,
                                                    t_object** patcher)
{
    Resolved r = resolve_path(p, path);
    give(attr, patcher, r);
    return r.box;
}

extern "C" KIV_API t_object* jpatcher_resolveobj(t_object* p, t_symbol* path, t_symbol** attr)
{
    t_object* box = jpatcher_resolvebox(p, path, attr);
    return box ? jbox_getobject(reinterpret_cast<t_jbox*>(box)) : nullptr;
}

extern "C" KIV_API t_object* jpatcher_resolvebox_symarray(t_object* p, t_symbol** names,
                                                          t_symbol** attr)
{
    Resolved r = resolve_names(p, names, count_names(names));
    give(attr, nullptr, r);
    return r.box;
}

extern "C" KIV_API t_object* jpatcher_resolvebox_symarray_ex(t_object* p, t_symbol** names,
                                                             t_symbol** attr, t_object** patcher)
{
    Resolved r = resolve_names(p, names, count_names(names));
    give(attr, patcher, r);
    return r.box;
}

extern "C" KIV_API t_object* jpatcher_resolvepatcher(t_object* p, t_symbol* path)
{
    if (!as_patcher(p) || is_empty(path))
        return nullptr;
    t_object* sub = nullptr;
    if (t_object* box = jpatcher_getnamedbox_ex(p, path, &sub))
        return sub ? sub : jpatcher_subpatcherfrombox(box);
    std::vector<t_symbol*> names = split_path(path);
    Resolved r = resolve_names(p, names.data(), names.size());
    // When a box was found, r.patcher is normally the patcher around it, so the answer must come
    // from inside the box. Without a box, r.patcher is itself where the path ended, or null if it
    // failed.
    if (r.box)
        return r.instance ? r.instance : jpatcher_subpatcherfrombox(r.box);
    return r.patcher;
}

extern "C" KIV_API t_object* jpatcher_resolvebox_boxpath(t_object* p, t_symbol* path)
{
    if (!as_patcher(p) || is_empty(path))
        return nullptr;
    // The whole text is tried as one id before it is split. "obj-5:obj-2" then finds "obj-5" here
    // and "obj-2" in the patcher inside it.
    if (t_object* box = jpatcher_getboxfromid(p, path))
        return box;
    std::vector<t_symbol*> ids = split_path(path);
    return resolve_ids(p, ids.data(), ids.size());
}

extern "C" KIV_API t_object* jpatcher_resolveobj_boxpath(t_object* p, t_symbol* path)
{
    t_object* box = jpatcher_resolvebox_boxpath(p, path);
    return box ? jbox_getobject(reinterpret_cast<t_jbox*>(box)) : nullptr;
}

extern "C" KIV_API t_object* jpatcher_resolvebox_boxpath_symarray(t_object* p, t_symbol** ids)
{
    return as_patcher(p) ? resolve_ids(p, ids, count_names(ids)) : nullptr;
}

extern "C" KIV_API void jpatcher_namepath_symarray_free(t_symbol** names)
{
    if (names)
        sysmem_freeptr(names);
}

extern "C" KIV_API t_object* jpatcher_findnamedsubpatcher(t_object* p, t_symbol* name, long)
{
    NamedSubpatcher w = {name, nullptr};
    if (!as_patcher(p) || is_empty(name))
        return nullptr;
    t_object* stop = nullptr;
    // The search descends into nested patchers. The answer is read from w.found, which stays null
    // when nothing matched; stop only receives the iterator's own output.
    jpatcher_iterate(p, match_filename, &w, JPATCHER_ITERATE_DESCEND | JPATCHER_ITERATE_SKIPEMPTY,
                     &stop);
    return w.found;
}

extern "C" KIV_API long jpatcher_findbox(t_object* box, t_object* obj)
{
    return box && obj && reinterpret_cast<t_jbox*>(box)->firstin == obj;
}

extern "C" KIV_API long jpatcher_findnamedpatcher(t_object* patcher, t_symbol* name)
{
    t_jpatcher* x = as_patcher(patcher);
    return x && name && x->name == name;
}

extern "C" KIV_API long jpatcher_findnamedextern(t_object* obj, t_symbol* classname)
{
    return obj && classname && object_classname(obj) == classname;
}

// ---- scripting names given from old patcher text and by pvars ----

extern "C" KIV_API void jpatcher_objectname(t_object*, t_symbol* name)
{
    // The box is taken from the thing of this symbol, not from the patcher argument. An empty name
    // is ignored, so this call cannot clear a name.
    t_object* box = gensym("g_kiv_newest_box")->thing;
    if (box && !is_empty(name))
        object_attr_setsym(box, ps_varname, name);
}

// The pvar objects are in the built-in classes, which a program may leave
// out: call them only when they are there.
extern "C" __attribute__((weak)) void pvar_connectsym(t_object* x, t_symbol* name);

extern "C" KIV_API void jpatcher_deferredboxnamecrap(t_object* p, t_object* box)
{
    t_jpatcher* x = as_patcher(p);
    if (!x || !box)
        return;
    t_symbol* name = reinterpret_cast<t_jbox*>(box)->varname;
    // A weak function that was not linked in has a null address, so testing it tells whether it
    // may be called.
    if (x->pvars && pvar_connectsym && !is_empty(name)) {
        t_atom_long n = linklist_getsize(x->pvars);
        std::vector<t_object*> pvars((size_t)(n > 0 ? n : 0));
        // The list is copied before any call, so the loop does not depend on it staying unchanged.
        // The vector is then resized to the number of entries copied.
        if (n > 0)
            pvars.resize((size_t)linklist_makearray(x->pvars, (void**)pvars.data(), (long)n));
        for (t_object* pv : pvars)
            pvar_connectsym(pv, name);
    }
    // Sent even when the box has no name or there are no pvars, and only after the pvars have been
    // connected.
    jpatcher_boxnotify_varname_set(p, box);
}
