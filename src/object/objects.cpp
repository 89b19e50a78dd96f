// objects.cpp: how an object comes into being (allocation, creation by name,
// cloning) and how it goes away again. Other modules rely on the order of the
// freeing steps: clients hear "willfree" while the object is whole, the class
// frees its fields before the extended header goes, and the inlets and
// outlets go last.

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>

#include "kernel/creation_internal.h"
#include "kernel/dispatch_internal.h"
#include "kernel/inlets_internal.h"
#include "kernel/qelem_internal.h"
#include "kernel/scheduler_internal.h"
#include "kernel/symbols_internal.h"
#include "kernel/va_words.h"
#include "kiv/kernel.h"
#include "kiv/parameters.h"
#include "object/attr_attrs_internal.h"
#include "object/dictionary_internal.h"
#include "object/object_hooks.h"
#include "object/attr_sets_internal.h"
#include "object/object_internal.h"
#include "object/registry_internal.h"

std::atomic<char> g_jnewobj_fresh_poundb{0};
std::atomic<long> s_freeobject_entercount{0};

namespace {

t_class* s_object_reference_class = nullptr;

const long kHeaderBytes = (long)sizeof(t_object);
const long kNoHeaderBytes = (long)(2 * sizeof(void*));

// Symbols of the hot paths (every free, every box allocation), interned once.
struct ObjectSymbols {
    t_symbol* willfree = gensym("willfree");
    t_symbol* poundP = gensym("#P");
    t_symbol* poundB = gensym("#B");
};

const ObjectSymbols& syms()
{
    static const ObjectSymbols s;
    return s;
}

bool object_isvalid(const t_object* x) { return x && x->magic == KIV_OBJECT_MAGIC; }

// A class whose stated size cannot hold its own header, or whose obex word
// lies past its end, would have those words written beyond the block; such an
// instance gets room for them instead.
inline long object_instance_bytes(const t_class* c)
{
    long bytes = (long)c->c_size;
    bytes = std::max(bytes, c->c_noheader ? kNoHeaderBytes : kHeaderBytes);
    if (c->c_obexoffset > 0)
        bytes = std::max(bytes, (long)c->c_obexoffset + (long)sizeof(void*));
    return bytes;
}

bool class_inherits_from(const t_class* sub, const t_class* ancestor)
{
    for (const t_class* k = sub->c_superclass; k; k = k->c_superclass)
        if (k == ancestor)
            return true;
    return false;
}

void* call_words(method fn, void* x, void* w1 = nullptr, void* w2 = nullptr,
                 void* w3 = nullptr, void* w4 = nullptr)
{
    void* const words[8] = {w1, w2, w3, w4, nullptr, nullptr, nullptr, nullptr};
    return object_call_words(fn, x, words);
}

short clamp_short(long n) { return (short)std::min<long>(std::max<long>(n, 0), SHRT_MAX); }

// The typed call of a constructor entry, made through the creator object as
// the receiver so that the constructor gets its arguments without a receiver
// word of its own.
void* object_construct_typed(t_messlist* entry, t_symbol* classname, long ac, t_atom* av)
{
    return typedmess_fun(&g_kiv_qnewobj, entry, classname, clamp_short(ac), av);
}

// The regions a box's free holds: its scheduler's own timer region when that
// is not the global one (a scheduler holds it for its whole run, in which its
// clocks take the global one), then those of freeobject_lock_enter.
struct FreeRegions {
    t_critical own_timer = nullptr;
    t_critical clock = nullptr;
};

FreeRegions free_regions_enter(t_object* x)
{
    FreeRegions r;
    t_class* c = object_class(x);
    if (c && (c->c_flags & CLASS_FLAG_BOX)) {
        t_critical timer = scheduler_get_timer_critical(scheduler_fromobject(x));
        if (timer && timer != scheduler_get_timer_critical(nullptr)) {
            r.own_timer = timer;
            critical_enter(timer);
        }
    }
    r.clock = freeobject_lock_enter(x);
    return r;
}

void free_regions_exit(const FreeRegions& r)
{
    freeobject_lock_exit(r.clock);
    if (r.own_timer)
        critical_exit(r.own_timer);
}

void object_free_steps(t_object* x)
{
    if (!object_isvalid(x)) {
        post("freeobject: %lx: bad object", (unsigned long)(uintptr_t)x);
        return;
    }
    for (CreatorProducts* p = g_kiv_creator_products; p; p = p->outer)
        p->made.erase(std::remove(p->made.begin(), p->made.end(), x), p->made.end());
    // Lines and console rows that name the object must not outlive it.
    object_hooks::console_forgetobject(x);
    t_class* c = object_class(x);
    // Without an extended header an object has no extra references, no
    // clients, no registration and no scheduler of its own, and only box
    // classes take a critical region: those steps would all find nothing.
    // Containers free millions of such objects (entries, elements, strings),
    // so they skip the lookups.
    bool bare = !object_obex_of(x) && !(c->c_flags & CLASS_FLAG_BOX);
    if (!bare) {
        if (!object_release_canfree(x))
            return;
        object_notify(x, syms().willfree, nullptr);
    }

    FreeRegions region = bare ? FreeRegions() : free_regions_enter(x);
    t_object* sched = bare ? scheduler_getglobal(0) : scheduler_fromobject(x);
    s_freeobject_entercount.fetch_add(1);

    // An object registered without an obex has its registration only in the
    // registry's tables, so it is asked there while any such exist.
    if (!bare || registry_bare_count() > 0) {
        if (object_unregister(x) != 0 || object_obex_registered_get(x)) {
            s_freeobject_entercount.fetch_sub(1);
            free_regions_exit(region);
            return;
        }
    }

    // class_subclass hands a subclass without a free method its superclass's,
    // so the same function can appear twice in a row up the chain; running it
    // twice would free the same fields twice.
    method last = nullptr;
    for (t_class* k = c; k; k = k->c_superclass) {
        if (k->c_freefun && k->c_freefun != last)
            call_words(k->c_freefun, x);
        last = k->c_freefun;
    }

    // Connections that still lead to the object go before it does, as the
    // patcher takes a box's cords away first; those into its inlets go with
    // each inlet below. After the free methods, which may disconnect
    // themselves.
    outlet_disconnect_receiver(x, c);

    // A free method may have made an extended header after all.
    bool has_obex = !bare || object_obex_of(x);
    t_atom_long oflags = has_obex ? object_obex_flags_get(x) : 0;
    if (oflags & OBEX_FLAG_NEEDSCHEDPURGE) {
        if (sched)
            scheduler_purgeclocks(sched, x);
        for (long which = 0; which < 2; which++) {
            t_object* global = scheduler_getglobal(which);
            if (global && global != sched)
                scheduler_purgeclocks(global, x);
        }
    }
    if (oflags & OBEX_FLAG_NEEDQUEUEPURGE)
        sched_purgeqelems(x);

    // A no-header class can still keep an obex at a positive offset, made at
    // allocation; it is released like any other so that it does not leak.
    if (has_obex && (!c->c_noheader || c->c_obexoffset > 0))
        object_obex_free_internal(x);

    s_freeobject_entercount.fetch_sub(1);
    free_regions_exit(region);

    if (sched && sched != x && scheduler_getowner(sched) == x)
        freeobject(sched);

    if (!c->c_noheader) {
        // Each free method unlinks its record; should one fail to (a corrupt
        // record is refused by freeobject), step past it rather than loop.
        while (t_outlet* head = x->outlets) {
            t_outlet* next = head->o_next;
            freeobject((t_object*)head);
            if (x->outlets == head)
                x->outlets = next;
        }
        while (t_inlet* head = x->inlets) {
            t_inlet* next = head->i_next;
            freeobject((t_object*)head);
            if (x->inlets == head)
                x->inlets = next;
        }
    }

    // Readers of the newest-object record compare against it and use it, so
    // it never outlives its object; one compare keeps the hot path cheap.
    // The record is this thread's: an object made on one thread is read back
    // there before any other thread can have it to free.
    if (g_kiv_newest == x)
        g_kiv_newest = nullptr;
    x->magic = 0;
    sysmem_freeptr(x);
}

// ---- object_reference: an object that stands for another ----

typedef struct object_reference {
    t_object ob;
    t_object* ref;
} t_object_reference;

void* object_reference_new(t_object* ref)
{
    t_object_reference* x = (t_object_reference*)object_alloc(s_object_reference_class);
    if (x)
        x->ref = ref;
    return x;
}

void* object_reference_decorator(t_object_reference* x, t_symbol*) { return x->ref; }

}  // namespace

// ---- creating ----

extern "C" KIV_API void* object_alloc(t_class* c)
{
    if (!c)
        return nullptr;

    bool for_subclass = false;
    if (t_class* sub = class_inheritance_stack_get()) {
        if (class_inherits_from(sub, c)) {
            class_inheritance_stack_set(nullptr);
            c = sub;
            for_subclass = true;
        }
    }

    long bytes = object_instance_bytes(c);
    t_object* x = (t_object*)sysmem_newptr((unsigned long)bytes);
    if (!x)
        return nullptr;
    x->messlist = c->c_messlist + 1;
    x->magic = KIV_OBJECT_MAGIC;
    if (!c->c_noheader) {
        x->inlets = nullptr;
        x->outlets = nullptr;
    }
    long fields = c->c_noheader ? kNoHeaderBytes : kHeaderBytes;
    if (!(c->c_flags & CLASS_FLAG_NOZERO) || for_subclass)
        memset((char*)x + fields, 0, (size_t)(bytes - fields));

    if (!_obex_init.load()) {
        cpost("trying to do this too early");
        return x;
    }
    if (c->c_noheader && c->c_obexoffset <= 0)
        return x;
    if (c->c_obexoffset > 0) {
        // Unzeroed instances hold garbage there; the obex functions must see
        // "none yet" before one is made.
        *(t_hashtab**)((char*)x + c->c_obexoffset) = nullptr;
        object_obex_enforce(x);
    }
    if (c->c_flags & CLASS_FLAG_BOX) {
        t_symbol* poundP = syms().poundP;
        t_symbol* poundB = syms().poundB;
        if (poundP->thing)
            object_obex_storeflags(x, poundP, poundP->thing, 0);
        if (g_jnewobj_fresh_poundb.load() && !(c->c_flags & CLASS_FLAG_UIOBJECT) && poundB->thing)
            object_obex_storeflags(x, poundB, poundB->thing, 0);
        g_jnewobj_fresh_poundb.store(0);
    }
    if (c->c_flags & CLASS_FLAG_PARAMETER)
        object_hooks::object_parameter_alloc(x);
    return x;
}

extern "C" KIV_API void* object_new(t_symbol* name_space, t_symbol* classname, ...)
{
    void* w[8];
    va_list ap;
    va_start(ap, classname);
    va_words(ap, w, sizeof w / sizeof *w);
    va_end(ap);
    return object_new_imp(name_space, classname, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
}

extern "C" KIV_API void* object_new_imp(void* name_space, void* classname, void* p1, void* p2,
                                        void* p3, void* p4, void* p5, void* p6, void* p7,
                                        void* p8)
{
    t_class* c = class_findbyname((t_symbol*)name_space, (t_symbol*)classname);
    if (!c || !c->c_newmess || !c->c_newmess->fn)
        return nullptr;
    // A constructor has no receiver: its first argument rides in the
    // receiver's place.
    void* const rest[8] = {p2, p3, p4, p5, p6, p7, p8, nullptr};
    return object_call_words(c->c_newmess->fn, p1, rest);
}

extern "C" KIV_API void* object_new_typed(t_symbol* name_space, t_symbol* classname, long ac,
                                          t_atom* av)
{
    return object_new_typed_flags(name_space, classname, ac, av, 0);
}

extern "C" void* object_new_typed_flags(t_symbol* name_space, t_symbol* classname, long ac,
                                        t_atom* av, long flags)
{
    t_class* c = class_findbyname(name_space, classname);
    if (!c || !c->c_newmess || !c->c_newmess->fn)
        return nullptr;
    if (!av || ac < 0)
        ac = 0;

    t_messlist* entry = c->c_newmess;
    if (entry->argtypes[0] == A_CANT)
        if (t_messlist* wrapper = class_typedwrapper_get(c, gensym("new")))
            entry = wrapper;

    if (!(c->c_flags & CLASS_FLAG_NEWDICTIONARY))
        return object_construct_typed(entry, classname, ac, av);

    t_symbol* poundP = gensym("#P");
    char owned = 0;
    struct _dictionary* d =
        object_dictionary_fromnewargs(poundP->thing, c, ac, av, flags, &owned);
    if (!d)
        return nullptr;
    t_atom arg;
    atom_setobj(&arg, d);
    void* result;
    if (c->c_flags & CLASS_FLAG_UIOBJECT) {
        t_symbol* poundD = gensym("#D");
        t_object* previous = poundD->thing;
        poundD->thing = (t_object*)d;
        result = object_construct_typed(entry, classname, 1, &arg);
        poundD->thing = previous;
    } else {
        result = object_construct_typed(entry, classname, 1, &arg);
    }
    if (owned && object_isvalid((t_object*)d))
        object_free(d);
    return result;
}

extern "C" KIV_API struct _dictionary* object_dictionaryarg(long ac, t_atom* av)
{
    if (ac > 0 && av && atomisdictionary(av))
        return (struct _dictionary*)atom_getobj(av);
    return nullptr;
}

extern "C" KIV_API struct _dictionary* object_dictionary_fromnewargs(t_object* patcher,
                                                                     t_class* c, long argc,
                                                                     t_atom* argv, long flags,
                                                                     char* owned)
{
    if (owned)
        *owned = 0;
    if (!c)
        return nullptr;
    if (!argv || argc < 0)
        argc = 0;

    struct _dictionary* d = object_dictionaryarg(argc, argv);
    bool mine = false;
    if (d) {
        dictionary_copyunique_defaults(d, c);
        argc--;
        argv++;
    } else {
        if (patcher) {
            auto* overridden = (struct _dictionary*)object_method(
                patcher, gensym("getoverriddenprototype"), c);
            if (overridden) {
                d = dictionary_clone(overridden);
            } else {
                d = class_cloneprototype(c);
                if (d)
                    dictionary_appendobject_flags(d, gensym("#P"), patcher, OBJ_FLAG_REF);
            }
        } else {
            d = class_cloneprototype(c);
        }
        mine = true;
    }
    if (!d)
        return nullptr;
    if (owned)
        *owned = mine ? 1 : 0;

    if (argc > 0) {
        method stdargs = class_method(c, gensym("stdargs"));
        if (stdargs && stdargs != (method)(void (*)(void))method_false) {
            long n = ((c->c_flags & CLASS_FLAG_STDARGS_ALL) || (flags & 1))
                         ? argc
                         : attr_args_offset(clamp_short(argc), argv);
            call_words(stdargs, d, c->c_sym, (void*)(t_ptr_int)n, argv);
        }
        attr_args_dictionary(d, clamp_short(argc), argv);
    }
    return d;
}

extern "C" KIV_API struct _dictionary* class_cloneprototype(t_class* c)
{
    auto* prototype = (struct _dictionary*)class_extra_lookup(c, gensym("prototype"));
    return prototype ? dictionary_clone(prototype) : dictionary_new();
}

extern "C" KIV_API t_object* object_clone(t_object* x)
{
    if (!x || !x->messlist)
        return nullptr;
    // Every box of a load clones its class's defaults.
    static t_symbol* const ps_object_clone = gensym("object_clone");
    method m = class_method(object_class(x), ps_object_clone);
    if (!m || m == (method)(void (*)(void))method_false)
        return nullptr;
    return (t_object*)call_words(m, x);
}

extern "C" KIV_API t_object* object_clone_generic(t_object* x)
{
    if (!x || !x->messlist)
        return nullptr;
    t_class* c = object_class(x);
    t_object* y = (t_object*)object_alloc(c);
    if (!y)
        return nullptr;
    // The allocation may have served a subclass under construction; copy only
    // what both instances hold.
    long bytes = std::min(object_instance_bytes(c), object_instance_bytes(object_class(y)));
    t_hashtab* own_obex = nullptr;
    if (c->c_obexoffset > 0)
        own_obex = *(t_hashtab**)((char*)y + c->c_obexoffset);
    memcpy((char*)y + sizeof(void*), (char*)x + sizeof(void*), (size_t)bytes - sizeof(void*));
    if (c->c_obexoffset > 0)
        *(t_hashtab**)((char*)y + c->c_obexoffset) = own_obex;
    if (!c->c_noheader) {
        y->inlets = nullptr;
        y->outlets = nullptr;
    }
    t_object* attributes = nullptr;
    object_obex_lookup(x, gensym("attributes"), &attributes);
    if (attributes) {
        object_obex_enforce(y);
        object_attrhash_apply(y, (t_hashtab*)attributes);
    }
    if (t_attrset* shared = object_attrset_get(x))
        object_attrset_use(y, shared);
    return y;
}

extern "C" KIV_API long object_clonable(t_object* x)
{
    if (!x || !x->messlist)
        return 0;
    return class_clonable(object_class(x));
}

// ---- freeing ----

extern "C" KIV_API t_kiv_err object_free(void* x)
{
    if (!x || !((t_object*)x)->messlist)
        return -2;
    object_free_steps((t_object*)x);
    return 0;
}

extern "C" KIV_API t_kiv_err object_release(t_object* x)
{
    object_free_steps(x);
    return 0;
}

extern "C" KIV_API t_kiv_err freeobject(t_object* op)
{
    object_free_steps(op);
    return 0;
}

extern "C" t_kiv_err obj_free(t_object* x) { return freeobject(x); }

extern "C" void freeraw(t_object* x, t_class* c, void* arg)
{
    if (!x)
        return;
    if (c && c->c_freefun)
        call_words(c->c_freefun, x, c, arg);
    sysmem_freeptr(x);
}

extern "C" t_critical freeobject_lock_enter(t_object* x)
{
    t_class* c = object_class(x);
    if (!c || !(c->c_flags & CLASS_FLAG_BOX))
        return nullptr;
    // A null region here means "none": unlike critical_enter's null, it does
    // not stand for the global timer region.
    t_critical region = scheduler_get_clock_critical(scheduler_fromobject(x));
    // The free unregisters the box under the timer region, which the
    // scheduler's poll takes before the clock region: so the timer region
    // is taken first here too (kernel/critical_internal.h).
    if (region) {
        critical_enter(nullptr);
        critical_enter(region);
    }
    return region;
}

extern "C" void freeobject_lock_exit(t_critical region)
{
    if (region) {
        critical_exit(region);
        critical_exit(nullptr);
    }
}

extern "C" long within_freeobject(void) { return s_freeobject_entercount.load(); }

// ---- object_reference ----

extern "C" void object_reference_initclass(void)
{
    if (s_object_reference_class)
        return;
    t_class* c = class_new("object_reference", (method)(void (*)(void))object_reference_new,
                           nullptr, sizeof(t_object_reference), nullptr, A_CANT, 0);
    if (!c)
        return;
    class_addmethod(c, (method)(void (*)(void))object_reference_decorator, "decorator", A_CANT,
                    0);
    class_addmethod(c, (method)(void (*)(void))object_clone_generic, "object_clone", A_CANT, 0);
    class_register(gensym("nobox"), c);
    s_object_reference_class = c;
}
