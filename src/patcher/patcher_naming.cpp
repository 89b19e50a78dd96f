// patcher_naming.cpp: the names of boxes and patchers: box ids with their
// index, scripting names, the name-change log of a paste, patcher ids, global
// patcher names and monikers.

#include <cstdio>
#include <cstdlib>
#include <cstring>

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
#include "patcher/box_internal.h"
#include "patcher/patcher_internal.h"
#include "patcher/patcher_syms.h"

t_hashtab* s_patcherid_to_patcher = nullptr;
t_hashtab* g_globalpatchernames = nullptr;

namespace {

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
    if (!s_patcherid_to_patcher) {
        s_patcherid_to_patcher = hashtab_new(197);
        hashtab_flags(s_patcherid_to_patcher, OBJ_FLAG_REF);
    }
    if (!g_globalpatchernames) {
        g_globalpatchernames = hashtab_new(0);
        hashtab_flags(g_globalpatchernames, OBJ_FLAG_REF);
        object_register(gensym("nobox"), gensym("__pattr_marker_tab"), g_globalpatchernames);
        quittask_install((method)jpatcher_quittask, nullptr);
    }
}

extern "C" void jpatcher_quittask(void)
{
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
    hashtab_store(x->boxids, id, box);
}

extern "C" void jpatcher_unregisterboxid(t_object* p, t_object* box, t_symbol* id)
{
    t_jpatcher* x = as_patcher(p);
    t_object* found = nullptr;
    if (!x || !x->boxids || is_empty(id))
        return;
    if (!hashtab_lookup(x->boxids, id, &found) && found == box)
        hashtab_chuckkey(x->boxids, id);
}

extern "C" KIV_API t_symbol* jpatcher_newobjid(t_object* p)
{
    t_jpatcher* x = as_patcher(p);
    if (!x)
        return nullptr;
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
    t_object* found = nullptr;
    if (hashtab_lookup(x->boxids, id, &found) || !found)
        return nullptr;
    // An id changed behind the index's back no longer names the box.
    if (reinterpret_cast<t_jbox*>(found)->id != id) {
        hashtab_chuckkey(x->boxids, id);
        return nullptr;
    }
    return found;
}

extern "C" KIV_API long jpatcher_findboxfromid(t_object* box, t_symbol* id)
{
    return box && reinterpret_cast<t_jbox*>(box)->id == id;
}

// ---- scripting names ----

extern "C" KIV_API t_object* jpatcher_getnamedbox(t_object* p, t_symbol* name)
{
    t_jpatcher* x = as_patcher(p);
    t_object* found = nullptr;
    if (!x || !x->namedboxes || is_empty(name))
        return nullptr;
    return hashtab_lookup(x->namedboxes, name, &found) ? nullptr : found;
}

extern "C" KIV_API t_max_err jpatcher_getboxnames(t_object* p, long* count, t_symbol*** names)
{
    t_jpatcher* x = as_patcher(p);
    if (!count || !names)
        return -1;
    *count = 0;
    *names = nullptr;
    if (!x || !x->namedboxes)
        return -1;
    return hashtab_getkeys(x->namedboxes, count, names);
}

extern "C" KIV_API t_symbol* jpatcher_uniqueboxname(t_object* p, t_symbol* name)
{
    if (!name || !jpatcher_getnamedbox(p, name))
        return name;
    char base[512];
    strncpy_zero(base, name->name, sizeof(base));
    char text[600];
    for (long n = 1;; n++) {
        snprintf(text, sizeof(text), "%s[%ld]", base, n);
        t_symbol* candidate = gensym(text);
        if (!jpatcher_getnamedbox(p, candidate))
            return candidate;
    }
}

extern "C" KIV_API void jpatcher_forceboxname(t_object* p, t_object* box, t_symbol* name)
{
    if (!as_patcher(p) || !box)
        return;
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

extern "C" KIV_API t_max_err jpatcher_beginlognamechanges(t_object* p)
{
    t_jpatcher* x = as_patcher(p);
    if (x && !x->namechanges)
        x->namechanges = dictionary_new();
    return 0;
}

extern "C" KIV_API t_max_err jpatcher_endlognamechanges(t_object* p)
{
    t_jpatcher* x = as_patcher(p);
    if (x && x->namechanges) {
        object_free(x->namechanges);
        x->namechanges = nullptr;
    }
    return 0;
}

extern "C" KIV_API t_max_err jpatcher_appendnamechange(t_object* p, t_symbol* requested,
                                                       t_symbol* given)
{
    t_jpatcher* x = as_patcher(p);
    if (x && x->namechanges && requested && given) {
        dictionary_deleteentry(x->namechanges, requested);
        dictionary_appendsym(x->namechanges, requested, given);
    }
    return 0;
}

extern "C" KIV_API t_symbol* jpatcher_getnamechange(t_object* p, t_symbol* requested)
{
    t_jpatcher* x = as_patcher(p);
    t_symbol* given = nullptr;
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
    t_object* found = nullptr;
    if (!s_patcherid_to_patcher || !id)
        return nullptr;
    return hashtab_lookup(s_patcherid_to_patcher, id, &found) ? nullptr : found;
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

extern "C" t_max_err jpatcher_attrsetglobalpatchername(t_jpatcher* x, void*, long argc,
                                                       t_atom* argv)
{
    if (!g_globalpatchernames)
        return -1;
    t_object* found = nullptr;
    if (!is_empty(x->globalpatchername) &&
        !hashtab_lookup(g_globalpatchernames, x->globalpatchername, &found) && found == &x->ob)
        hashtab_chuckkey(g_globalpatchernames, x->globalpatchername);
    x->globalpatchername = empty();
    if (argc < 1 || !argv)
        return 0;
    t_symbol* name = atom_getsym(argv);
    if (is_empty(name))
        return 0;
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
    if (atom_gettype(a) == A_OBJ)
        return jpatcher_objectformoniker(p, static_cast<t_object*>(atom_getobj(a)));
    if (atom_gettype(a) == A_SYM)
        return jpatcher_getboxfromid(p, atom_getsym(a));
    return nullptr;
}

extern "C" KIV_API t_object* jpatcher_getjboxfromobj(t_object*, t_object* obj)
{
    t_object* box = nullptr;
    if (obj)
        object_obex_lookup(obj, gensym("#B"), &box);
    return box;
}

extern "C" KIV_API t_dictionary* jpatcher_monikerforobject(t_object* p, t_object* thing)
{
    if (!thing)
        return nullptr;
    (void)p;
    if (object_classname(thing) == ps_jpatchline) {
        auto* l = reinterpret_cast<t_jpatchline*>(thing);
        t_symbol* id1 = l->box1 ? reinterpret_cast<t_jbox*>(l->box1)->id : nullptr;
        t_symbol* id2 = l->box2 ? reinterpret_cast<t_jbox*>(l->box2)->id : nullptr;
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
    if (!thing || object_classname(thing) != gensym("dictionary"))
        return thing;
    auto* d = reinterpret_cast<t_dictionary*>(thing);
    t_symbol* type = nullptr;
    dictionary_getsym(d, gensym("type"), &type);
    if (type == gensym("jbox")) {
        t_symbol* id = nullptr;
        dictionary_getsym(d, ps_id, &id);
        t_object* box = jpatcher_getboxfromid(p, id);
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
    if (object_classname(obj) == gensym("poly~"))
        return static_cast<t_object*>(object_method(obj, ps_subpatcher, (void*)0, (void*)0));
    return nullptr;
}
