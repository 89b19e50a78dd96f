// object_internal.h: what the object system's own modules share of classes,
// objects and the extended header, beyond the plug-in interface.
#pragma once

#include <atomic>
#include <cstdint>

#include "kernel/inlets_internal.h"
#include "kiv/kernel.h"

extern "C" {

// ---- class records (classes.cpp, method_object.cpp, class_extras.cpp) ----

// Name space symbol -> class table (both 59 slots); made by obex_init.
extern t_hashtab* _class_namespace;
// Answers for a class without a message list, and for "free".
extern t_messlist _mess_nonmethod;
extern t_messlist _mess_freemethod;

t_kiv_err class_doregister(t_symbol* name_space, t_class* c);
t_hashtab* class_namespace_fromsym(t_symbol* name_space);
t_kiv_err class_namespace_getclassnames(t_symbol* name_space, long* count, t_symbol*** names);
t_class* class_inheritance_stack_get(void);
void class_inheritance_stack_set(t_class* c);
void class_set_ui(t_class* c);
void method_object_initclass(void);
t_class* class_findbyname_casefree(t_symbol* name_space, t_symbol* classname);
t_class* class_getifloaded(t_symbol* name_space, t_symbol* classname);
t_class* class_getifloaded_casefree(t_symbol* name_space, t_symbol* classname);
short class_load(t_symbol* classname);
// Whether class_findbyname may load a class it does not find.
long class_mayload(t_symbol* name_space, t_symbol* classname);
long classname_isexternal(t_symbol* classname);
short classname_getpath(t_symbol* classname);
method class_menufun_get(t_class* c);
long class_isexternal(t_class* c);
// The entry dispatch uses: hashed from 21 entries on once registered.
t_messlist* class_fastmess(t_class* c, t_symbol* s);
// The class of the hidden entry 0 before a message-list pointer, and its kind.
inline t_class* messlist_class(const t_messlist* entry1) { return (t_class*)entry1[-1].sel; }
// object_class for the hot paths of the object system and the patcher: the
// exported one is a call away from every file but its own.
inline t_class* object_class_of(const void* x)
{
    const t_object* o = static_cast<const t_object*>(x);
    return o && o->messlist ? messlist_class(o->messlist) : nullptr;
}
inline t_atom_long messlist_kind(const t_messlist* entry1)
{
    t_atom_long k;
    __builtin_memcpy(&k, entry1[-1].argtypes, sizeof k);
    return k;
}

// ---- objects (objects.cpp, object_dispatch.cpp) ----

// Set by the box-creation code: #B holds a box made for the object now being
// allocated.
extern std::atomic<char> g_jnewobj_fresh_poundb;
// freeobject calls in progress.
extern std::atomic<long> s_freeobject_entercount;

void* object_new_typed_flags(t_symbol* name_space, t_symbol* classname, long ac, t_atom* av,
                             long flags);
void object_class_stack_set(t_object* x, t_class* c);
t_kiv_err object_sendbox(t_object* x, t_symbol* s, long ac, t_atom* av);
t_kiv_err obj_free(t_object* x);
void freeraw(t_object* x, t_class* c, void* arg);
t_critical freeobject_lock_enter(t_object* x);
void freeobject_lock_exit(t_critical region);
long within_freeobject(void);
// Calls fn(x, eight words) whatever the number of words fn declares: on
// x86-64 surplus integer arguments are harmless to the callee.
void* object_call_words(method fn, void* x, void* const words[8]);
// Makes the nobox class object_reference and registers it; obex_init calls it.
void object_reference_initclass(void);

// ---- the extended header (obex.cpp, obex_init.cpp) ----

enum {
    OBEX_FLAG_AUTOSTIMULATE = 0x1,
    OBEX_FLAG_REGISTERED = 0x2,
    OBEX_FLAG_HASCLIENTS = 0x4,
    OBEX_FLAG_NEEDSCHEDPURGE = 0x10,
    OBEX_FLAG_NEEDQUEUEPURGE = 0x20
};

// The value the notify field holds until the object's notify method has
// been looked up.
#define OBEX_NOTIFY_UNKNOWN ((method)(intptr_t)74)

// Hangs off the obex table's reserved word; the hot entries live here.
typedef struct obex_fast {
    t_atom_long flags;
    t_symbol* reg_namespace;
    t_symbol* reg_name;
    method notify;
    t_object* attributes;
    t_object* patcher;
    t_object* box;
    t_object* time;
    std::atomic<int32_t> refcount;
    t_object* scheduler;
    t_atom_long servercount;
    void* servers; // the server itself with one, a linklist with more
    // Names this object waits for as a subscriber, so that freeing it knows
    // to take its subscriptions away.
    t_atom_long subscriptions;
    // The shared attribute set this object's attributes fall back on
    // (attr_sets.cpp); read and written atomically.
    void* attrset;
} t_obex_fast;

extern std::atomic<bool> _obex_init;
extern t_hashtab* _reg_object_namespace;
extern t_hashtab* _reg_object_pointermap;
// The typed lookup's answers for attribute get and set.
extern t_messlist g_mess_attr_getdump;
extern t_messlist g_mess_attr_set;

// A new obex: a 3-slot table with a cleared fast record (notify unknown, one
// reference). Null when memory runs out.
t_hashtab* obex_new(void);
// The nobox class "obex_container" that holds an obex at the head of an
// inlet list; made on the first call (obex_init makes it).
t_class* obex_container_initclass(void);
}  // extern "C"

// Where the class keeps the obex: > 0 an offset, 0 the inlet list, < 0 nowhere.
enum class obex_place { none, offset, inlets };

inline obex_place obex_place_of(const t_class* c)
{
    if (!c || c->c_obexoffset < 0)
        return obex_place::none;
    if (c->c_obexoffset > 0)
        return obex_place::offset;
    return c->c_noheader ? obex_place::none : obex_place::inlets;
}

inline t_hashtab** obex_offset_word(void* x, const t_class* c)
{
    return reinterpret_cast<t_hashtab**>(static_cast<char*>(x) + c->c_obexoffset);
}

extern "C" {

// Where an object keeps its obex, as object_obex_get reads it. Inline, as
// attribute lookups, notifications and frees ask it of every object they
// touch.
// The obex may be made on one thread while another (the host's, notifying)
// reads it: object_obex_set publishes it with release, so what a reader
// acquires here holds its fast record and contents.
inline t_hashtab* object_obex_of(void* x)
{
    const t_class* c = object_class_of(x);
    switch (obex_place_of(c)) {
    case obex_place::offset:
        return __atomic_load_n(obex_offset_word(x, c), __ATOMIC_ACQUIRE);
    case obex_place::inlets: {
        const t_inlet* head = reinterpret_cast<const t_inlet*>(
            __atomic_load_n(&static_cast<t_object*>(x)->inlets, __ATOMIC_ACQUIRE));
        return head ? __atomic_load_n(&head->i_obex, __ATOMIC_ACQUIRE) : nullptr;
    }
    case obex_place::none:
        break;
    }
    return nullptr;
}
// The obex's fast record, or null when the object has no obex.
inline t_obex_fast* object_obex_fast(void* x)
{
    t_hashtab* obex = object_obex_of(x);
    return obex ? static_cast<t_obex_fast*>(obex->reserved) : nullptr;
}
t_atom_long object_obex_flags_get(void* x);
long object_obex_registered_get(void* x);
void object_obex_registered_set(void* x, long on);
void object_obex_has_clients_set(void* x, long on);
t_kiv_err object_obex_autostimulate_set(void* x, long on);
t_kiv_err object_obex_needsschedpurge_set(void* x, long on);
t_kiv_err object_obex_needsqueuepurge_set(void* x, long on);
void object_obex_free_internal(void* x);
void obex_free(t_hashtab* obex);
long obex_brx_init(void);
t_kiv_err obex_init(void);
void obex_shutdown(void);

// The video family's functions, bound by name once its library answers.
typedef struct obex_brx_functions {
    method object_method;
    method object_getmethod;
    method object_findregistered;
    method obex_brxob_get;
    method method_is_attr;
    method method_is_undocumented;
    method method_is_groupreference;
    method obex_attrlist_get;
    method mop_ioproc_tosym;
    method classex_get;
    method defer_method;
    method usurp_method;
} t_obex_brx_functions;
extern t_obex_brx_functions g_obex_brx;
extern std::atomic<bool> g_obex_brx_bound;

// Symbols looked up once at start-up.
extern t_symbol* ps_obex_default;
extern t_symbol* ps_obex_object_clone;
extern t_symbol* ps_obex_methods;
extern t_symbol* ps_obex_stdargs;
extern t_symbol* ps_obex_all;
extern t_symbol* ps_obex_time;
extern t_symbol* ps_obex_poundS;

}  // extern "C"
