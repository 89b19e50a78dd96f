// param_startup.cpp: the parameter system's start-up (the companion and hub
// classes and the translated display labels) and param_tester, a box that
// keeps any atoms as its value, takes every message through the parameter
// method wrappers and offers the hub's test entry points as messages.

#include <cstring>

#include "kiv/jpatcher.h"
#include "kiv/translation.h"
#include "params/params_internal.h"

namespace {

// Starts the parameter system once and registers param_tester at the end. A tester owns a heap
// copy of its atoms: setvalueof replaces it, getvalueof copies it out and tester_free releases it,
// so callers never hold the block itself. Messages that carry values run an empty method and leave
// the work to the wrappers, while the hub messages go through tester_hub and stop there when it
// returns null.
const ParamSyms& S() { return param_syms(); }

// The object header must stay first, since the code casts between this record and a t_object.
// count is the length of atoms, and a null atoms goes with a count of 0.
struct t_param_tester {
    t_object ob;
    t_atom_long count;
    t_atom* atoms;
};

// Null until registration is complete; tester_new allocates from it, and param_tester_init uses it
// as its guard.
t_class* s_tester_class = nullptr;

void* tester_new(void)
{
    auto* x = (t_param_tester*)object_alloc(s_tester_class);
    if (!x)
        return nullptr;
    x->count = 0;
    x->atoms = nullptr;
    object_parameter_init(&x->ob, PARAM_TYPE_FLOAT);
    return x;
}

void tester_free(t_param_tester* x)
{
    if (x->atoms)
        sysmem_freeptr(x->atoms);
    x->atoms = nullptr;
    x->count = 0;
}

// The methods do nothing of their own: the wrappers around them publish.
void tester_nothing(t_param_tester*) {}

t_kiv_err tester_getvalueof(t_param_tester* x, long* ac, t_atom** av)
{
    if (!ac || !av)
        return 0;
    // An empty value is reported as zero atoms with success, leaving av as the caller set it.
    if (x->count <= 0 || !x->atoms) {
        *ac = 0;
        return 0;
    }
    char alloc = 0;
    // The caller passes its own buffer or asks for a new one through ac and av; atom_alloc_array
    // settles which, so the copy goes to *av afterwards.
    if (atom_alloc_array((long)x->count, ac, av, &alloc))
        return -1;
    std::memcpy(*av, x->atoms, sizeof(t_atom) * (size_t)x->count);
    *ac = (long)x->count;
    return 0;
}

t_kiv_err tester_setvalueof(t_param_tester* x, long ac, t_atom* av)
{
    // An empty list is accepted but ignored: it does not clear the stored atoms.
    if (ac <= 0 || !av)
        return 0;
    // The new block is filled before the old one is freed. A failed allocation thus returns -4
    // with the former value intact, and av may even point into the old block.
    auto* copy = (t_atom*)sysmem_newptr(sizeof(t_atom) * (unsigned long)ac);
    if (!copy)
        return -4;
    std::memcpy(copy, av, sizeof(t_atom) * (size_t)ac);
    if (x->atoms)
        sysmem_freeptr(x->atoms);
    x->atoms = copy;
    x->count = ac;
    return 0;
}

// The hub of the tester's top-level patcher; reported when there is none,
// and never made here.
t_object* tester_hub(t_param_tester* x)
{
    t_object* hub = object_parameter_get_hub(&x->ob);
    if (!hub)
        object_error_obtrusive(nullptr, "parameter: missing parameter hub.");
    return hub;
}

void tester_blobtest(t_param_tester* x)
{
    if (t_object* hub = tester_hub(x))
        object_method(hub, gensym("blobtest"), nullptr);
}

void tester_print(t_param_tester* x)
{
    if (t_object* hub = tester_hub(x))
        param_hub_print((t_param_hub*)hub);
}

void tester_gather(t_param_tester* x)
{
    if (t_object* hub = tester_hub(x)) {
        // The order matters: swap works on the collection that gather has just built.
        object_method(hub, gensym("gather"), nullptr);
        object_method(hub, gensym("swap"));
    }
}

void tester_dblclick(t_param_tester* x)
{
    if (t_object* hub = tester_hub(x))
        object_method(hub, gensym("show_window"));
}

}  // namespace

extern "C" void* param_tester_init(void)
{
    if (s_tester_class)
        return nullptr;
    t_class* c = class_new("param_tester", (method)tester_new, (method)tester_free,
                           (long)sizeof(t_param_tester), nullptr, 0);
    if (!c)
        return nullptr;
    // The four registrations share one empty method. The "anything" entry takes selectors with no
    // method of their own, so "print" and "gather" still reach the methods added below.
    class_parameter_addmethod(c, (method)tester_nothing, "int", 0, A_LONG, 0);
    class_parameter_addmethod(c, (method)tester_nothing, "float", 0, A_FLOAT, 0);
    class_parameter_addmethod(c, (method)tester_nothing, "list", 0, A_GIMME, 0);
    class_parameter_addmethod(c, (method)tester_nothing, "anything", 0, A_GIMME, 0);
    // A_CANT keeps these from being sent as messages from a patcher; they are called from C by
    // name.
    class_addmethod(c, (method)tester_getvalueof, "getvalueof", A_CANT, 0);
    class_addmethod(c, (method)tester_setvalueof, "setvalueof", A_CANT, 0);
    class_addmethod(c, (method)tester_blobtest, "blobtest", 0);
    class_addmethod(c, (method)tester_dblclick, "dblclick", A_CANT, 0);
    class_addmethod(c, (method)tester_print, "print", 0);
    class_addmethod(c, (method)tester_gather, "gather", 0);
    class_parameter_init(c);
    class_register(S().box, c);
    // Set only after class_register, so a failed class_new leaves it null and a later call can try
    // again.
    s_tester_class = c;
    return nullptr;
}

extern "C" void* parameter_init(void)
{
    static bool s_started = false;
    if (s_started)
        return nullptr;
    // Set before the work begins, so a nested call returns at once instead of registering the
    // classes twice.
    s_started = true;
    param_object_initclass();
    param_syms();
    const char* labels[] = {
        "Float", "Int (0-255)", "Enum", "Blob", "File", "None", "Unipolar", "Bipolar",
        "Additive", "Absolute", "Automated and Stored", "Stored Only", "Hidden", "Integer",
        "Floating-point", "Milliseconds", "Frequency (Hertz)", "Loudness (Decibels)", "Percent",
        "Stereo Pan", "Semitones", "Midi Note Names", "Custom", "Native (Type-based)",
        "Exponential", "Scale & Offset"};
    // The results are dropped; the calls are made for their effect of looking up each label's
    // translated symbol at start-up.
    for (const char* label : labels)
        gensym_tr(label);
    gensym("n/a");
    gensym("tobra_kernel");
    param_global_init();
    param_hub_initclass();
    // Null on each path of param_tester_init, so the return value does not tell success from
    // failure.
    return param_tester_init();
}
