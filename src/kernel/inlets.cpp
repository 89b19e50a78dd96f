// inlets.cpp: the kernel class "inlet": making inlets, their forwarding
// methods, the incoming lists that mirror the connections leading to them,
// the owner's obex riding in the heading inlet, and spreading a list over an
// object's inlets.

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "kernel/inlets_internal.h"
#include "kernel/old_classes_internal.h"
#include "kernel/post_internal.h"
#include "kernel/proxy_internal.h"
#include "kernel/symbols_internal.h"
#include "kiv/inlets.h"
#include "kiv/kernel.h"
#include "object/object_internal.h"

namespace {

using namespace inlets_detail;

t_messlist* s_inlet_class = nullptr;

typedef void (*t_fn_none)(t_object*);
typedef void (*t_fn_long)(t_object*, t_atom_long);
typedef void (*t_fn_double)(t_object*, double);
typedef void (*t_fn_fixfix)(t_object*, t_atom_long, t_atom_long);
typedef void* (*t_fn_gimme)(t_object*, t_symbol*, long, t_atom*);

t_symbol* sym_fixfix()
{
    static t_symbol* const s = gensym("fixfix");
    return s;
}

bool is_obex_container(const void* x)
{
    const t_object* o = (const t_object*)x;
    t_class* cc = obex_container_initclass();
    return o && cc && o->messlist == cc->c_messlist + 1;
}

void inlet_bang(t_inlet* x)
{
    t_object* dest = x->i_dest;
    // A destination taken away (inlet_to with null) leaves nothing to call;
    // calling the method cached for the old one would pass it a null object.
    if (!dest)
        return;
    if (!x->i_sel)
        as<t_fn_none>(getfn(dest, ps_bang))(dest);
    else if (x->i_sel == ps_bang)
        as<t_fn_none>(x->i_fn)(dest);
    else
        object_error(x->i_owner, "inlet: bang: wrong message %s", x->i_sel->name);
}

void inlet_int(t_inlet* x, t_atom_long v)
{
    t_object* dest = x->i_dest;
    if (!dest)
        return;
    if (!x->i_sel)
        as<t_fn_long>(getfn(dest, ps_int))(dest, v);
    else if (x->i_sel == ps_int)
        as<t_fn_long>(x->i_fn)(dest, v);
    else if (x->i_sel == ps_float)
        as<t_fn_double>(x->i_fn)(dest, (double)v);
    else
        object_error(x->i_owner, "inlet: int: wrong message or type %s", x->i_sel->name);
}

void inlet_float(t_inlet* x, double f)
{
    t_object* dest = x->i_dest;
    if (!dest)
        return;
    if (!x->i_sel)
        as<t_fn_double>(getfn(dest, ps_float))(dest, f);
    else if (x->i_sel == ps_float)
        as<t_fn_double>(x->i_fn)(dest, f);
    else if (x->i_sel == ps_int)
        as<t_fn_long>(x->i_fn)(dest, (t_atom_long)f);
    else
        object_error(x->i_owner, "inlet: float: wrong message or type %s", x->i_sel->name);
}

void inlet_fixfix(t_inlet* x, t_atom_long a, t_atom_long b)
{
    t_object* dest = x->i_dest;
    if (!dest)
        return;
    if (!x->i_sel)
        as<t_fn_fixfix>(getfn(dest, sym_fixfix()))(dest, a, b);
    else if (x->i_sel == sym_fixfix())
        as<t_fn_fixfix>(x->i_fn)(dest, a, b);
    else
        object_error(x->i_owner, "inlet: fixfix: wrong message or type %s", x->i_sel->name);
}

void inlet_list(t_inlet* x, t_symbol*, long ac, t_atom* av)
{
    t_object* dest = x->i_dest;
    if (!dest)
        return;
    if (!x->i_sel)
        typedmess(dest, ps_list, (short)ac, av);
    else if (x->i_sel == ps_list)
        as<t_fn_gimme>(x->i_fn)(dest, ps_list, ac, av);
    else
        object_error(x->i_owner, "inlet: list: wrong message or type");
}

void inlet_anything(t_inlet* x, t_symbol* s, long ac, t_atom* av)
{
    t_object* dest = x->i_dest;
    if (!dest)
        return;
    if (!x->i_sel)
        typedmess(dest, s, (short)ac, av);
    else if (x->i_sel == s)
        as<t_fn_gimme>(x->i_fn)(dest, s, ac, av);
    else
        object_error(x->i_owner, "inlet: wrong message or type");
}

// 0 accepts an outlet of that type.
long inlet_checkin(t_inlet* x, t_symbol* type)
{
    t_symbol* sel = x->i_sel;
    if (!sel || sel == type)
        return 0;
    if ((sel == ps_int && type == ps_float) || (sel == ps_float && type == ps_int))
        return 0;
    if (type == ps_list && (sel == ps_int || sel == ps_float))
        return 0;
    return 1;
}

void inlet_setup(void)
{
    c_new(gensym("inlet"), (method)inlet_free, (long)sizeof(t_inlet), 1, 0);
    c_addmess((method)inlet_bang, ps_bang, A_NOTHING);
    c_addmess((method)inlet_int, ps_int, A_LONG, 0);
    c_addmess((method)inlet_float, ps_float, A_FLOAT, 0);
    c_addmess((method)inlet_fixfix, sym_fixfix(), A_LONG, A_LONG, 0);
    c_addmess((method)inlet_list, ps_list, A_GIMME, 0);
    c_addmess((method)inlet_anything, ps_anything, A_GIMME, 0);
    // Called directly by outlet_add with a type, never by message.
    c_addmess((method)inlet_checkin, gensym("checkin"), A_NOTHING);
}

t_messlist* inlet_class_handle(void)
{
    // Defined once even when the first inlets are made on several threads.
    static t_messlist* const handle = [] {
        c_setup(nullptr, nullptr, 0, nullptr);
        inlet_setup();
        c_install(&s_inlet_class);
        return s_inlet_class;
    }();
    return handle;
}

t_inlet* inlet_alloc(t_object* dest, t_symbol* accepted, t_symbol* mapped, t_object* owner)
{
    if (!inlet_class_handle())
        return nullptr;
    t_inlet* x = (t_inlet*)obj_new(&s_inlet_class, (method)inlet_setup);
    if (!x)
        return nullptr;
    x->i_dest = dest;
    x->i_owner = owner;
    x->i_sel = accepted;
    x->i_fn = (mapped && dest) ? getfn(dest, mapped) : (method)nullfn;
    x->i_next = nullptr;
    x->i_incoming = nullptr;
    x->i_obex = nullptr;
    return x;
}

void container_free(t_inlet* container)
{
    // Its obex has moved on; freeing it here would take it from the owner.
    container->i_obex = nullptr;
    freeobject((t_object*)container);
}

// A walk of the list (outlet_notify's, on the main thread) may be reading
// it meanwhile: the links it reads are written whole.
void entry_unlink(t_inlet* x, t_dll* e)
{
    t_dll* next = e->d_next;
    if (e->d_prev)
        __atomic_store_n(&e->d_prev->d_next, next, __ATOMIC_RELEASE);
    else
        __atomic_store_n(&x->i_incoming, next, __ATOMIC_RELEASE);
    if (next)
        next->d_prev = e->d_prev;
}

// A walk of the incoming list (outlet_notify's, whose owners may disconnect
// in the middle of it) may hold the entry: it then goes when that walk ends.
void entry_release(t_dll* e) { outlet_record_release(e); }

// The chain links by chain inlet: every outlet whose chain inlet it is. An
// inlet freed first must clear those outlets' chain, and cannot find them
// through its destination, which may have been freed (or moved by inlet_to)
// and so is never read; an outlet freed first takes itself out here.
// Chaining and freeing run on any thread.
std::mutex s_chain_lock;

std::unordered_map<t_inlet*, std::vector<t_outlet*>>& chained_outlets()
{
    // Never destroyed: objects are still freed after static destructors run.
    static auto* table = new std::unordered_map<t_inlet*, std::vector<t_outlet*>>;
    return *table;
}

void chain_unlist(t_inlet* in, t_outlet* o)
{
    auto it = chained_outlets().find(in);
    if (it == chained_outlets().end())
        return;
    std::vector<t_outlet*>& outs = it->second;
    for (size_t i = 0; i < outs.size(); i++)
        if (outs[i] == o) {
            outs.erase(outs.begin() + (long)i);
            break;
        }
    if (outs.empty())
        chained_outlets().erase(it);
}

// Every outlet still chained to the inlet is alive: it would have left the
// table when freed.
void chain_inlet_gone(t_inlet* x)
{
    std::lock_guard<std::mutex> g(s_chain_lock);
    auto it = chained_outlets().find(x);
    if (it == chained_outlets().end())
        return;
    for (t_outlet* o : it->second)
        if (o->o_chain == x)
            o->o_chain = nullptr;
    chained_outlets().erase(it);
}

void list_spread_inlets(t_object* x, long ac, t_atom* av)
{
    long i = 1;
    t_inlet* head = has_lists(x) ? (t_inlet*)x->inlets : nullptr;
    for (t_inlet* in = head; in && i < ac; in = in->i_next) {
        if (is_obex_container(in))
            continue;
        const t_atom& a = av[i++];
        if (a.type == A_FLOAT)
            inlet_float(in, a.value.w_float);
        else if (a.type == A_LONG)
            inlet_int(in, a.value.w_long);
    }
}

}  // namespace

// ---- the class and its kin ----

extern "C" t_class* inlet_getclass(void)
{
    t_messlist* m = inlet_class_handle();
    return m ? (t_class*)m[0].sel : nullptr;
}

extern "C" long inlet_isinlet(const void* x)
{
    const t_object* o = (const t_object*)x;
    t_messlist* m = inlet_class_handle();
    return o && m && o->magic == KIV_OBJECT_MAGIC && o->messlist == m + 1;
}

// ---- making ----

extern "C" t_inlet* c_inlet_new(t_object* owner, t_object* dest, t_symbol* accepted,
                                t_symbol* mapped)
{
    t_inlet* x = inlet_alloc(dest, accepted, mapped, owner);
    if (!x || !owner)
        return x;
    if (!has_lists(owner)) {
        // No inlet list to join; the inlet stands alone.
        return x;
    }
    if (t_inlet* head = (t_inlet*)owner->inlets) {
        if (head->i_obex) {
            x->i_obex = head->i_obex;
            head->i_obex = nullptr;
        }
        if (is_obex_container(head))
            container_free(head);
    }
    x->i_next = (t_inlet*)owner->inlets;
    owner->inlets = x;
    return x;
}

extern "C" KIV_API t_inlet* inlet_append(t_object* owner, t_object* dest, t_symbol* accepted,
                                         t_symbol* mapped)
{
    t_inlet* x = inlet_alloc(dest, accepted, mapped, owner);
    if (!x || !owner || !has_lists(owner))
        return x;
    t_inlet* head = (t_inlet*)owner->inlets;
    if (head && is_obex_container(head)) {
        t_hashtab* obex = head->i_obex;
        if (head->i_next)
            error("%s: inlet obex_container should be only inlet, but is not",
                  classname_of(owner));
        container_free(head);
        // Inlets that were wrongly behind the container stay in the list, and
        // the obex goes to whichever inlet heads it now, where it is looked
        // for; dropping them would leak them and lose the obex.
        if (t_inlet* rest = (t_inlet*)owner->inlets)
            rest->i_obex = obex;
        else
            x->i_obex = obex;
    }
    t_inlet** tail = (t_inlet**)&owner->inlets;
    while (*tail)
        tail = &(*tail)->i_next;
    *tail = x;
    return x;
}

extern "C" KIV_API void inlet_to(t_inlet* x, t_object* dest)
{
    if (x)
        x->i_dest = dest;
}

extern "C" void inlet_chain(t_inlet* x)
{
    if (!x || !outlet_isoutlet(x->i_dest))
        return;
    auto* o = (t_outlet*)x->i_dest;
    std::lock_guard<std::mutex> g(s_chain_lock);
    if (o->o_chain == x)
        return;
    if (o->o_chain)
        chain_unlist(o->o_chain, o);
    o->o_chain = x;
    chained_outlets()[x].push_back(o);
}

extern "C" void inlet_chain_outlet_gone(t_outlet* o)
{
    std::lock_guard<std::mutex> g(s_chain_lock);
    if (t_inlet* in = o->o_chain) {
        chain_unlist(in, o);
        o->o_chain = nullptr;
    }
}

// ---- the incoming list ----

extern "C" long inlet_connect_incoming(t_inlet* x, t_outlet* source, t_dll* connection)
{
    if (!outlet_isoutlet(source)) {
        error("inlet: can only be connected to outlets");
        return 1;
    }
    for (t_dll* e = x->i_incoming; e; e = e->d_next)
        if (dll_entry_outlet(e) == source) {
            bug("inlet_notify: already in table");
            break;
        }
    t_dll* e = dll_new();
    if (!e)
        return 1;
    e->d_receiver = connection;
    e->d_method = (method)(void*)source;
    e->d_next = x->i_incoming;
    if (x->i_incoming)
        x->i_incoming->d_prev = e;
    __atomic_store_n(&x->i_incoming, e, __ATOMIC_RELEASE);
    return 0;
}

extern "C" void inlet_disconnect_incoming(t_inlet* x, t_outlet* source, t_dll* connection)
{
    // The entry of this very connection first, so that two connections from
    // one outlet each keep the entry that names them.
    t_dll* found = nullptr;
    for (t_dll* e = x->i_incoming; e && !found; e = e->d_next)
        if (dll_entry_outlet(e) == source && dll_entry_connection(e) == connection)
            found = e;
    for (t_dll* e = x->i_incoming; e && !found; e = e->d_next)
        if (dll_entry_outlet(e) == source)
            found = e;
    if (!found) {
        bug("disconnect: not in inlet");
        std::string names;
        for (t_dll* e = x->i_incoming; e; e = e->d_next) {
            t_outlet* o = dll_entry_outlet(e);
            names += ' ';
            names += classname_of(o ? o->o_owner : nullptr);
        }
        bug("inlet:%s", names.c_str());
        return;
    }
    entry_unlink(x, found);
    entry_release(found);
}

// ---- freeing ----

extern "C" void inlet_free(t_inlet* x)
{
    if (t_hashtab* obex = x->i_obex) {
        x->i_obex = nullptr;
        obex_free(obex);
    }
    // The outlets it is the chain inlet of no longer lead through it.
    chain_inlet_gone(x);
    // Obex containers share this free method but keep no incoming list. The
    // connections that still lead here go with the inlet, as the patcher
    // takes its cords away first: an outlet must never call a freed inlet.
    if (!is_obex_container(x)) {
        while (t_dll* e = x->i_incoming) {
            t_outlet* source = dll_entry_outlet(e);
            t_dll* connection = dll_entry_connection(e);
            entry_unlink(x, e);
            entry_release(e);
            outlet_drop_connection(source, connection);
        }
        // A proxy it fed forgets it. Only a destination other than the
        // owner can be one, and it may be gone already: it is not read.
        if (x->i_dest && x->i_dest != x->i_owner)
            proxy_inlet_gone(x->i_dest, x);
    }
    t_object* owner = x->i_owner;
    if (!owner)
        return;
    if (has_lists(owner)) {
        for (t_inlet** p = (t_inlet**)&owner->inlets; *p; p = &(*p)->i_next)
            if (*p == x) {
                *p = x->i_next;
                return;
            }
    }
    bug("inlet: %s: didn't find it", classname_of(owner));
}

extern "C" KIV_API void inlet_delete(t_inlet* x)
{
    if (!x)
        return;
    t_object* owner = x->i_owner;
    owner_freelines(owner, x);
    if (t_hashtab* obex = x->i_obex) {
        x->i_obex = nullptr;
        if (x->i_next) {
            x->i_next->i_obex = obex;
        } else if (owner && has_lists(owner) && (t_inlet*)owner->inlets == x) {
            // The container's constructor-less class is made by allocation, as
            // the obex layer itself does.
            t_class* cc = obex_container_initclass();
            t_inlet* container = cc ? (t_inlet*)object_alloc(cc) : nullptr;
            if (container) {
                container->i_owner = owner;
                container->i_obex = obex;
                container->i_next = x;
                owner->inlets = container;
            } else {
                obex_free(obex);
            }
        } else {
            x->i_obex = obex;
        }
    }
    freeobject((t_object*)x);
}

// ---- queries ----

extern "C" KIV_API long inlet_count(t_object* x)
{
    if (!x)
        return 0;
    t_class* c = object_class(x);
    if (!c)
        return 0;
    long n = c->c_noinlet ? 0 : 1;
    if (c->c_noheader)
        return n;
    t_inlet* head = (t_inlet*)x->inlets;
    if (head && is_obex_container(head))
        return 0;
    for (t_inlet* in = head; in; in = in->i_next)
        n++;
    return n;
}

extern "C" KIV_API void* inlet_nth(t_object* x, long index)
{
    if (!x || index < 0)
        return nullptr;
    t_class* c = object_class(x);
    if (!c)
        return nullptr;
    t_inlet* head = c->c_noheader ? nullptr : (t_inlet*)x->inlets;
    if (head && is_obex_container(head))
        return nullptr;
    if (index == 0)
        return x;
    for (t_inlet* in = head; in; in = in->i_next)
        if (--index == 0)
            return in;
    return nullptr;
}

// ---- spreading a list ----

extern "C" KIV_API void stdlist(t_object* x, t_symbol* s, long ac, t_atom* av)
{
    if (!x || ac <= 0 || !av)
        return;
    t_class* c = object_class(x);
    if (!c)
        return;
    if (c->c_noheader) {
        as<t_fn_gimme>(getfn(x, ps_list))(x, s, ac, av);
        return;
    }
    if (method fn = zgetfn(x, ps_list)) {
        as<t_fn_gimme>(fn)(x, s, ac, av);
        return;
    }
    if (ac > 1)
        list_spread_inlets(x, ac, av);
    if (av[0].type == A_FLOAT)
        as<t_fn_double>(getfn(x, ps_float))(x, av[0].value.w_float);
    else if (av[0].type == A_LONG)
        as<t_fn_long>(getfn(x, ps_int))(x, av[0].value.w_long);
}

extern "C" void stdfloat(t_object* x, double f)
{
    as<t_fn_long>(getfn(x, ps_int))(x, (t_atom_long)f);
}
