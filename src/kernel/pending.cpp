// pending.cpp: stands in for the scheduler, queues, outlets, typed dispatch
// and the creation tables until they are built, doing the least the built
// modules rely on.

#include "kernel/pending.h"

#include <chrono>
#include <cstring>

#include "kernel/inlets_internal.h"
#include "kernel/post_internal.h"
#include "kernel/symbols_internal.h"
#include "object/object_internal.h"

extern "C" double systimer_gettime(void)
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

extern "C" long scheduler_any_threads_possible(void) { return 0; }

extern "C" void outlet_thread_destroy(void) {}

// ---- typed dispatch ----


t_object g_kiv_qnewobj = {};

extern "C" void* nullfn(void) { return nullptr; }

extern "C" method zgetfn(t_object* x, t_symbol* s)
{
    if (!x || !x->messlist)
        return nullptr;
    t_messlist* m = class_fastmess(object_class(x), s);
    return m ? m->fn : nullptr;
}

extern "C" method egetfn(t_object* x, t_symbol* s)
{
    method m = zgetfn(x, s);
    return m ? m : (method)nullfn;
}

extern "C" t_messlist* typedmess_lookup(t_object* x, t_symbol* s, long strict)
{
    if (!x || !x->messlist)
        return nullptr;
    t_class* c = object_class(x);
    if (t_messlist* m = class_fastmess(c, s)) {
        if (m->argtypes[0] == A_CANT)
            if (t_messlist* w = class_typedwrapper_get(c, s))
                return w;
        return m;
    }
    if (!strict)
        if (t_messlist* m = class_fastmess(c, ps_anything))
            return m;
    object_error(x, "doesn't understand \"%s\"", s->name);
    return nullptr;
}

extern "C" void* typedmess_fun(t_object* x, t_messlist* m, t_symbol* s, short ac, t_atom* av)
{
    if (!m || !m->fn)
        return nullptr;
    bool creator = x == &g_kiv_qnewobj;
    typedef void* (*gimme_fn)(void*, t_symbol*, long, t_atom*);
    typedef void* (*creator_gimme_fn)(t_symbol*, long, t_atom*);
    if (m->argtypes[0] == A_GIMME)
        return creator ? ((creator_gimme_fn)m->fn)(s, ac, av)
                       : ((gimme_fn)m->fn)(x, s, ac, av);
    void* words[8] = {};
    int n = 0;
    for (int i = 0; i < 7 && m->argtypes[i]; i++, n++) {
        bool given = i < ac;
        switch (m->argtypes[i]) {
        case A_ARG_LONG:
        case A_DEFLONG:
            if (!given && m->argtypes[i] == A_ARG_LONG)
                goto missing;
            words[n] = given ? (void*)(t_ptr_int)atom_getlong(av + i) : nullptr;
            break;
        case A_ARG_SYM:
        case A_DEFSYM:
            if (!given && m->argtypes[i] == A_ARG_SYM)
                goto missing;
            words[n] = given ? (void*)atom_getsym(av + i) : (void*)ps_;
            break;
        case A_ARG_OBJ:
            if (!given)
                goto missing;
            words[n] = atom_getobj(av + i);
            break;
        default:
            object_error(x, "bad arguments for message \"%s\"", s->name);
            return nullptr;
        }
    }
    if (creator) {
        typedef void* (*creator_fn)(void*, void*, void*, void*, void*, void*, void*, void*);
        return ((creator_fn)m->fn)(words[0], words[1], words[2], words[3], words[4], words[5],
                                   words[6], words[7]);
    }
    return object_call_words(m->fn, x, words);
missing:
    object_error(x, "missing arguments for message \"%s\"", s->name);
    return nullptr;
}

// ---- schedulers and queues ----

extern "C" t_object* scheduler_fromobject(t_object*) { return nullptr; }

extern "C" t_object* scheduler_getglobal(long) { return nullptr; }

extern "C" void scheduler_purgeclocks(t_object*, t_object*) {}

extern "C" t_critical scheduler_get_clock_critical(t_object*) { return nullptr; }

extern "C" t_object* scheduler_getowner(t_object*) { return nullptr; }

extern "C" void sched_purgeqelems(t_object*) {}

extern "C" void* defer_medium(void* x, t_deferfn fn, t_symbol* s, short ac, t_atom* av)
{
    // No queue yet: run now, which is what the main thread would see.
    fn((t_object*)x, s, ac, av);
    return nullptr;
}

// ---- outlets ----

extern "C" void* outlet_anything(void*, t_symbol*, short, t_atom*) { return nullptr; }

// ---- the object name table ----

extern "C" long nametab_filename(char* out, t_symbol* name)
{
    if (!out || !name)
        return 0;
    strncpy_zero(out, name->name, 512);
    return 0;
}

extern "C" long nametab_objectname(const char* filename, t_symbol** out)
{
    char name[512];
    strncpy_zero(name, filename ? filename : "", sizeof name);
    if (char* dot = strrchr(name, '.'))
        *dot = 0;
    if (out)
        *out = gensym(name);
    return 0;
}

extern "C" void nametab_makealiases(t_symbol*) {}

// ---- inlets ----


extern "C" void inlet_free(t_inlet* x)
{
    if (!x->i_owner)
        return;
    for (t_inlet** p = (t_inlet**)&x->i_owner->inlets; *p; p = &(*p)->i_next)
        if (*p == x) {
            *p = x->i_next;
            break;
        }
}

extern "C" void outlet_free(t_outlet* x)
{
    if (!x->o_owner)
        return;
    for (t_outlet** p = (t_outlet**)&x->o_owner->outlets; *p; p = &(*p)->o_next)
        if (*p == x) {
            *p = x->o_next;
            break;
        }
}
