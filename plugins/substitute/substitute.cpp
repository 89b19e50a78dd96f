// substitute.cpp: replaces one atom by another in the messages it passes;
// what it did not change leaves by the right outlet.

#include "kiv/kernel.h"

#include <cstdio>
#include <cstring>

namespace {

// Compares incoming messages with the atom `from` and puts `to` in place of what matches. Changed
// messages leave by the left outlet and unchanged ones by the right. Numbers are compared
// directly, while lists, bangs and other messages go through `substitute_message`, which works in
// a temporary copy. Input at the right inlet changes `from` and `to` instead of being passed on,
// so the handlers that accept both first ask which inlet was hit.
typedef struct _substitute {
    t_object ob;
    t_atom from;
    t_atom to;
    long inletnum;
    void* proxy;
    void* out_substituted;
    void* out_intact;
    char firstonly;
} t_substitute;

t_messlist* s_substitute_class = nullptr;
t_symbol* s_list = nullptr;
t_symbol* s_set = nullptr;
t_symbol* s_bang = nullptr;

const long k_temp_atoms = 256;

// The caller's stack array when the atoms fit, else the heap.
t_atom* temp_start(t_atom* fixed, long fixedcount, long n)
{
    // Can return null when the heap is used. Pair it with `temp_end` and the same `fixed`, which
    // is how that function knows whether there is something to free.
    return n <= fixedcount ? fixed : atom_dynamic_start(nullptr, 0, n);
}

void temp_end(t_atom* fixed, t_atom* a)
{
    if (a != fixed)
        atom_dynamic_end(nullptr, a);
}

bool identical(const t_atom* a, const t_atom* b)
{
    // The type must match too, so the integer 1 does not equal the float 1.0. Floats are compared
    // by their bits: 0.0 and -0.0 differ, and a NaN can match itself.
    return a->type == b->type && a->value.w_long == b->value.w_long;
}

void send_atom(void* outlet, const t_atom* a)
{
    switch (a->type) {
    case A_LONG: outlet_int(outlet, a->value.w_long); break;
    case A_FLOAT: outlet_float(outlet, a->value.w_float); break;
    case A_SYM: outlet_anything(outlet, a->value.w_sym, 0, nullptr); break;
    default: break;
    }
}

// Sends a copy of the atoms, so that a change of "from" or "to" during the
// send leaves this message alone.
void send_message(void* outlet, t_symbol* s, long ac, const t_atom* av)
{
    t_atom fixed[k_temp_atoms];
    t_atom* copy = temp_start(fixed, k_temp_atoms, ac > 0 ? ac : 1);
    if (!copy)
        return;
    if (ac > 0)
        std::memcpy(copy, av, (size_t)ac * sizeof(t_atom));
    if (s == s_list)
        outlet_list(outlet, s_list, (short)ac, copy);
    else
        outlet_anything(outlet, s, (short)ac, copy);
    temp_end(fixed, copy);
}

void set_from_to(t_substitute* x, long ac, const t_atom* av)
{
    if (ac >= 1)
        x->from = av[0];
    if (ac >= 2)
        x->to = av[1];
}

// Copies the arguments into out with every atom identical to "from"
// replaced by "to" (none when only the selector is compared); the count
// replaced.
long replace_args(t_substitute* x, long ac, const t_atom* av, t_atom* out)
{
    long replaced = 0;
    for (long i = 0; i < ac; i++) {
        // With `firstonly` nothing is replaced here and the count is 0, so lists then leave
        // unchanged by the right outlet.
        if (!x->firstonly && identical(av + i, &x->from)) {
            out[i] = x->to;
            replaced++;
        } else {
            out[i] = av[i];
        }
    }
    return replaced;
}

void substitute_message(t_substitute* x, t_symbol* s, long ac, t_atom* av)
{
    if (ac < 0 || !av)
        ac = 0;
    // One atom may be added in front below, and 32767 is the most a short count can hold.
    if (ac > 32766)
        ac = 32766;
    t_atom fixed[k_temp_atoms];
    t_atom* work = temp_start(fixed, k_temp_atoms, ac + 1);
    if (!work)
        return;
    // A list's selector is implied, so a `from` of "list" does not match it.
    bool selector_matches =
        s != s_list && x->from.type == A_SYM && x->from.value.w_sym == s;
    if (selector_matches) {
        if (x->to.type == A_SYM) {
            replace_args(x, ac, av, work);
            send_message(x->out_substituted, x->to.value.w_sym, ac, work);
        } else if (ac == 0) {
            send_atom(x->out_substituted, &x->to);
        } else {
            // A number cannot be a selector, so the message turns into a list: with `from` foo and
            // `to` 5, "foo 1 2" leaves as "5 1 2". This is the case the extra atom in `work` is
            // for.
            work[0] = x->to;
            replace_args(x, ac, av, work + 1);
            send_message(x->out_substituted, s_list, ac + 1, work);
        }
    } else if (replace_args(x, ac, av, work) > 0) {
        send_message(x->out_substituted, s, ac, work);
    } else {
        send_message(x->out_intact, s, ac, av);
    }
    temp_end(fixed, work);
}

void substitute_int(t_substitute* x, t_atom_long n)
{
    if (proxy_getinlet((t_object*)x) != 0) {
        atom_setlong(&x->from, n);
        return;
    }
    if (x->from.type == A_LONG && x->from.value.w_long == n) {
        // Sends from a copy, since the send may come back to the right inlet and change `to`.
        t_atom to = x->to;
        send_atom(x->out_substituted, &to);
    } else {
        outlet_int(x->out_intact, n);
    }
}

void substitute_float(t_substitute* x, double f)
{
    if (proxy_getinlet((t_object*)x) != 0) {
        atom_setfloat(&x->from, f);
        return;
    }
    t_atom a;
    // The number goes through an atom first so that it is compared in the form `from` is stored
    // in.
    atom_setfloat(&a, f);
    if (identical(&a, &x->from)) {
        t_atom to = x->to;
        send_atom(x->out_substituted, &to);
    } else {
        outlet_float(x->out_intact, f);
    }
}

void substitute_bang(t_substitute* x)
{
    if (proxy_getinlet((t_object*)x) != 0) {
        atom_setsym(&x->from, s_bang);
        return;
    }
    substitute_message(x, s_bang, 0, nullptr);
}

void substitute_list(t_substitute* x, t_symbol*, long ac, t_atom* av)
{
    if (proxy_getinlet((t_object*)x) != 0) {
        set_from_to(x, ac, av);
        return;
    }
    substitute_message(x, s_list, ac, av);
}

void substitute_anything(t_substitute* x, t_symbol* s, long ac, t_atom* av)
{
    if (proxy_getinlet((t_object*)x) != 0) {
        // "set a b" changes both atoms. A bare "set" falls through and makes the word itself the
        // atom to look for.
        if (s == s_set && ac > 0) {
            set_from_to(x, ac, av);
            return;
        }
        // Elsewhere the selector becomes `from` and the first argument, if there is one, `to`.
        atom_setsym(&x->from, s);
        if (ac >= 1 && av)
            x->to = av[0];
        return;
    }
    substitute_message(x, s, ac, av);
}

void substitute_assist(t_substitute*, void*, long kind, long index, char* text)
{
    if (!text)
        return;
    if (kind == 1)
        std::sprintf(text, "%s", index == 0 ? "Message For Substitution" : "Change Substitution");
    else if (kind == 2)
        std::sprintf(text, "%s",
                     index == 0 ? "Newly Substituted Message" : "Message That Was Left Intact");
}

void substitute_inletinfo(t_substitute*, void*, long index, char* t)
{
    if (t && index != 0)
        *t = 1;
}

void* substitute_new(t_symbol*, long ac, t_atom* av)
{
    t_substitute* x = (t_substitute*)newobject(s_substitute_class);
    if (!x)
        return nullptr;
    atom_setlong(&x->from, 0);
    atom_setlong(&x->to, 0);
    x->firstonly = 0;
    x->inletnum = 0;
    if (ac > 0 && av)
        set_from_to(x, ac, av);
    // The presence of a third argument turns this on; its value is not looked at.
    if (ac >= 3)
        x->firstonly = 1;
    x->proxy = proxy_new(x, 1, &x->inletnum);
    // Outlets are created from right to left, so the intact one comes first to end up on the
    // right.
    x->out_intact = outlet_new(x, nullptr);
    x->out_substituted = outlet_new(x, nullptr);
    return x;
}

void substitute_free(t_substitute* x)
{
    if (x->proxy)
        freeobject((t_object*)x->proxy);
    x->proxy = nullptr;
}

}  // namespace

KIV_BUNDLE_MAIN(bundle)
{
    (void)bundle;
    setup(&s_substitute_class, (method)substitute_new, (method)substitute_free,
          (short)sizeof(t_substitute), nullptr, A_GIMME, 0);
    addint((method)substitute_int);
    addfloat((method)substitute_float);
    addbang((method)substitute_bang);
    addmess((method)substitute_anything, "anything", A_GIMME, 0);
    // Same handler as "anything": at the left inlet "set" is passed and compared like other
    // messages.
    addmess((method)substitute_anything, "set", A_GIMME, 0);
    addmess((method)substitute_list, "list", A_GIMME, 0);
    addmess((method)substitute_assist, "assist", A_CANT, 0);
    addmess((method)substitute_inletinfo, "inletinfo", A_CANT, 0);
    finder_addclass("Lists", "substitute");
    s_list = gensym("list");
    s_set = gensym("set");
    s_bang = gensym("bang");
    return 0;
}
