// prepend.cpp: puts a fixed message in front of everything it receives.

#include "kiv/kernel.h"

#include <cstdio>
#include <cstring>

namespace {

// Stores a selector and a run of atoms per object and builds outgoing messages from them. The
// typed handlers share one pattern: while the selector is null they pass their input straight out,
// otherwise they hand it to prepend_send, which joins stored and incoming atoms in one buffer.
// prepend_setprefix fills the stored part, both at creation and on "set". The entry point
// registers the handlers and looks up the two shared symbols.
typedef struct _prepend {
    t_object ob;
    // Null means no prefix is set. The handlers test this and not count, since a prefix may be a
    // lone symbol with count 0.
    t_symbol* selector;
    // Owned by the object, and null when count is 0.
    t_atom* prefix;
    long count;
    void* outlet;
} t_prepend;

t_messlist* s_prepend_class = nullptr;
t_symbol* s_list = nullptr;
t_symbol* s_bang = nullptr;

const long k_max_out = 32767;
const long k_temp_atoms = 256;

// The caller's stack array when the atoms fit, else the heap.
t_atom* temp_start(t_atom* fixed, long fixedcount, long n)
{
    return n <= fixedcount ? fixed : atom_dynamic_start(nullptr, 0, n);
}

void temp_end(t_atom* fixed, t_atom* a)
{
    if (a != fixed)
        atom_dynamic_end(nullptr, a);
}

void prepend_setprefix(t_prepend* x, long ac, t_atom* av)
{
    if (ac < 0 || !av)
        ac = 0;
    if (ac > k_max_out)
        ac = k_max_out;
    if (ac == 0) {
        x->selector = nullptr;
        if (x->prefix)
            sysmem_freeptr(x->prefix);
        x->prefix = nullptr;
        x->count = 0;
        return;
    }
    // A leading symbol becomes the selector: "foo 1 2" stores foo with two atoms, while "1 2"
    // stores list with the same two.
    t_symbol* selector = s_list;
    if (av[0].type == A_SYM) {
        selector = av[0].value.w_sym;
        av++;
        ac--;
    }
    // An equal count reuses the block. Otherwise the new block is obtained before the old one is
    // freed, so a failed allocation leaves the earlier prefix and selector in force.
    if (ac != x->count) {
        t_atom* storage = nullptr;
        if (ac > 0) {
            storage = (t_atom*)sysmem_newptr((unsigned long)((size_t)ac * sizeof(t_atom)));
            if (!storage)
                return;
        }
        if (x->prefix)
            sysmem_freeptr(x->prefix);
        x->prefix = storage;
        x->count = ac;
    }
    if (ac > 0)
        std::memcpy(x->prefix, av, (size_t)ac * sizeof(t_atom));
    x->selector = selector;
}

// Sends the prefix atoms, then the selector when given, then the atoms.
void prepend_send(t_prepend* x, t_symbol* s, long ac, t_atom* av)
{
    if (ac < 0 || !av)
        ac = 0;
    long total = x->count + (s ? 1 : 0) + ac;
    // The prefix is copied first, so it is the end of the incoming message that gets cut.
    if (total > k_max_out)
        total = k_max_out;
    t_atom fixed[k_temp_atoms];
    t_atom* out = temp_start(fixed, k_temp_atoms, total > 0 ? total : 1);
    if (!out)
        return;
    long n = 0;
    for (long i = 0; i < x->count && n < total; i++)
        out[n++] = x->prefix[i];
    if (s && n < total)
        atom_setsym(out + n++, s);
    for (long i = 0; i < ac && n < total; i++)
        out[n++] = av[i];
    // What goes out is a copy, so a "set" that loops back during output can free x->prefix without
    // disturbing these atoms.
    if (x->selector == s_list)
        outlet_list(x->outlet, s_list, (short)n, out);
    else
        outlet_anything(x->outlet, x->selector, (short)n, out);
    temp_end(fixed, out);
}

void prepend_int(t_prepend* x, t_atom_long v)
{
    if (!x->selector) {
        outlet_int(x->outlet, v);
        return;
    }
    t_atom a;
    atom_setlong(&a, v);
    prepend_send(x, nullptr, 1, &a);
}

void prepend_float(t_prepend* x, double f)
{
    if (!x->selector) {
        outlet_float(x->outlet, f);
        return;
    }
    t_atom a;
    atom_setfloat(&a, f);
    prepend_send(x, nullptr, 1, &a);
}

void prepend_bang(t_prepend* x)
{
    // With the prefix "foo 1", a bang leaves as "foo 1 bang".
    if (!x->selector)
        outlet_bang(x->outlet);
    else
        prepend_send(x, s_bang, 0, nullptr);
}

void prepend_list(t_prepend* x, t_symbol*, long ac, t_atom* av)
{
    // Clamped before the cast, because 40000 would become -25536 as a short.
    if (!x->selector)
        outlet_list(x->outlet, s_list, (short)(ac > k_max_out ? k_max_out : ac), av);
    else
        prepend_send(x, nullptr, ac, av);
}

void prepend_anything(t_prepend* x, t_symbol* s, long ac, t_atom* av)
{
    if (!x->selector)
        outlet_anything(x->outlet, s, (short)(ac > k_max_out ? k_max_out : ac), av);
    else
        prepend_send(x, s, ac, av);
}

void prepend_set(t_prepend* x, t_symbol*, long ac, t_atom* av) { prepend_setprefix(x, ac, av); }

void prepend_assist(t_prepend*, void*, long kind, long, char* text)
{
    if (!text)
        return;
    std::sprintf(text, "%s",
                 kind == 1 ? "Message to be Followed by Arguments" : "Resulting Prepended Message");
}

void* prepend_new(t_symbol*, long ac, t_atom* av)
{
    t_prepend* x = (t_prepend*)newobject(s_prepend_class);
    if (!x)
        return nullptr;
    // prepend_setprefix reads prefix and count to decide what to free, so they must be cleared
    // before it runs.
    x->selector = nullptr;
    x->prefix = nullptr;
    x->count = 0;
    x->outlet = outlet_new(x, nullptr);
    prepend_setprefix(x, ac, av);
    return x;
}

void prepend_free(t_prepend* x)
{
    if (x->prefix)
        sysmem_freeptr(x->prefix);
    x->prefix = nullptr;
}

}  // namespace

KIV_BUNDLE_MAIN(bundle)
{
    (void)bundle;
    // The add calls below name no class and apply to the one set up here, so this has to come
    // first.
    setup(&s_prepend_class, (method)prepend_new, (method)prepend_free, (short)sizeof(t_prepend),
          nullptr, A_GIMME, 0);
    addint((method)prepend_int);
    addbang((method)prepend_bang);
    addmess((method)prepend_list, "list", A_GIMME, 0);
    addfloat((method)prepend_float);
    addmess((method)prepend_set, "set", A_GIMME, 0);
    addmess((method)prepend_anything, "anything", A_GIMME, 0);
    addmess((method)prepend_assist, "assist", A_CANT, 0);
    finder_addclass("Messages", "prepend");
    s_list = gensym("list");
    s_bang = gensym("bang");
    return 0;
}
