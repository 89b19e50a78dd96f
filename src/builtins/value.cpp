// value.cpp: the `value` box, one value shared by every `value` of a name.
// The value lives in the named channel's record, so it lasts exactly as long
// as some `value` (or other user) of the name exists.

#include <cstdio>
#include <cstring>

#include "builtins/through_internal.h"

namespace {

constexpr long kAssistInlet = 1;
constexpr size_t kAssistSize = 512;
// Values up to this size are output from a copy on the stack.
constexpr long kInlineAtoms = 16;

// The box holds no value of its own, just the channel obtained in value_new and given back in
// value_free.
struct t_value {
    t_object ob;
    t_through* channel;
    void* outlet;
};

t_class* s_value_class = nullptr;

// Replaces the stored atoms by the selector (when given) and the atoms.
void value_store(t_value* x, t_symbol* selector, long ac, const t_atom* av)
{
    t_through* c = x->channel;
    if (ac < 0 || !av)
        ac = 0;
    // The selector takes a slot of its own: `foo 1 2` is stored as three atoms.
    t_atom_long count = (t_atom_long)ac + (selector ? 1 : 0);
    systhread_mutex_lock(c->value_lock);
    // With an equal count the existing array is overwritten in place; otherwise through_newdata
    // replaces it. Count and atoms change under one lock, so value_bang cannot read a new count
    // with old atoms.
    if (count != c->value_count && through_newdata(c, count) != 0) {
        systhread_mutex_unlock(c->value_lock);
        object_error((t_object*)x, "out of memory");
        return;
    }
    t_atom* to = c->value_atoms;
    if (selector)
        atom_setsym(to++, selector);
    // Here av may be null when ac is 0, and memcpy must not be given a null pointer even for zero
    // bytes.
    if (ac)
        std::memcpy(to, av, (size_t)ac * sizeof(t_atom));
    systhread_mutex_unlock(c->value_lock);
}

void* value_new(t_symbol*, long ac, t_atom* av)
{
    // The first argument names the channel and must be a symbol.
    if (ac < 1 || atom_gettype(av) != A_SYM) {
        object_error(gensym("#B")->thing, "value: new: missing or bad arguments");
        return nullptr;
    }
    auto* x = (t_value*)object_alloc(s_value_class);
    if (!x)
        return nullptr;
    x->channel = through_new(atom_getsym(av));
    if (!x->channel) {
        object_free(x);
        return nullptr;
    }
    x->outlet = outlet_new(x, nullptr);
    // Further arguments overwrite the shared value for every box of the name: `value foo 1 2`
    // stores 1 2. Without them the current value stays.
    if (ac > 1)
        value_store(x, nullptr, ac - 1, av + 1);
    return x;
}

void value_free(t_value* x)
{
    through_detach(x->channel);
    x->channel = nullptr;
}

void value_int(t_value* x, t_atom_long n)
{
    t_atom a;
    atom_setlong(&a, n);
    value_store(x, nullptr, 1, &a);
}

void value_float(t_value* x, double f)
{
    t_atom a;
    atom_setfloat(&a, f);
    value_store(x, nullptr, 1, &a);
}

void value_symbol(t_value* x, t_symbol* s)
{
    t_atom a;
    atom_setsym(&a, s);
    // Stored as two atoms, `symbol` and the name, so a bang sends them as the message symbol with
    // one argument.
    value_store(x, gensym("symbol"), 1, &a);
}

// No selector is kept, so on a bang the first atom decides whether a list or a message goes out.
void value_list(t_value* x, t_symbol*, long ac, t_atom* av) { value_store(x, nullptr, ac, av); }

void value_anything(t_value* x, t_symbol* s, long ac, t_atom* av) { value_store(x, s, ac, av); }

// A plain cast to short would turn 40000 into -25536; clamped, the first 32767 atoms are sent.
short clamp_count(t_atom_long n) { return (short)(n > 32767 ? 32767 : n); }

// Outputs from a copy: whatever the output reaches may set this same value,
// which would otherwise free the atoms still being sent.
void value_bang(t_value* x)
{
    t_through* c = x->channel;
    t_atom inline_atoms[kInlineAtoms];
    t_atom* av = inline_atoms;
    systhread_mutex_lock(c->value_lock);
    t_atom_long n = c->value_count;
    // The lock stays held from reading the count to the end of the copy, so the buffer fits the
    // atoms copied into it.
    if (n > kInlineAtoms) {
        av = (t_atom*)sysmem_newptr((unsigned long)n * sizeof(t_atom));
        if (!av) {
            systhread_mutex_unlock(c->value_lock);
            object_error((t_object*)x, "out of memory");
            return;
        }
    }
    if (n)
        std::memcpy(av, c->value_atoms, (size_t)n * sizeof(t_atom));
    // Unlocked before any output, since a `value` of the same name further down the patch takes
    // this same lock.
    systhread_mutex_unlock(c->value_lock);

    // A single atom goes out as an int, a float or a bare selector. An empty value sends nothing.
    if (n == 1) {
        switch (atom_gettype(av)) {
        case A_LONG:
            outlet_int(x->outlet, atom_getlong(av));
            break;
        case A_FLOAT:
            outlet_float(x->outlet, atom_getfloat(av));
            break;
        case A_SYM:
            outlet_anything(x->outlet, atom_getsym(av), 0, nullptr);
            break;
        default:
            break;
        }
    } else if (n > 1) {
        // An outlet carries at most 32767 atoms.
        if (atom_gettype(av) == A_SYM)
            outlet_anything(x->outlet, atom_getsym(av), clamp_count(n - 1), av + 1);
        else
            outlet_list(x->outlet, gensym("list"), clamp_count(n), av);
    }
    if (av != inline_atoms)
        sysmem_freeptr(av);
}

void value_dblclick(t_value*) {}

void value_assist(t_value* x, void*, long message, long, char* dst)
{
    // The buffer has to hold kAssistSize bytes.
    if (!dst)
        return;
    if (message == kAssistInlet)
        snprintf(dst, kAssistSize, "int or float Sets Value, bang Causes Output");
    else
        snprintf(dst, kAssistSize, "Value Shared by All value %s Objects", x->channel->name->name);
}

}  // namespace

extern "C" void value_initclass(void)
{
    if (s_value_class)
        return;
    t_class* c = class_new("value", (method)value_new, (method)value_free, sizeof(t_value),
                           nullptr, A_GIMME, 0);
    // On failure s_value_class stays null, so a later call tries again.
    if (!c)
        return;
    class_addmethod(c, (method)value_bang, "bang", 0);
    class_addmethod(c, (method)value_int, "int", A_LONG, 0);
    class_addmethod(c, (method)value_float, "float", A_FLOAT, 0);
    class_addmethod(c, (method)value_symbol, "symbol", A_DEFSYM, 0);
    class_addmethod(c, (method)value_list, "list", A_GIMME, 0);
    class_addmethod(c, (method)value_anything, "anything", A_GIMME, 0);
    class_addmethod(c, (method)value_dblclick, "dblclick", A_CANT, 0);
    class_addmethod(c, (method)value_assist, "assist", A_CANT, 0);
    class_addmethod(c, (method)stdinletinfo, "inletinfo", A_CANT, 0);
    class_register(gensym("box"), c);
    class_alias(c, gensym("v"));
    s_value_class = c;
}

// Null until value_initclass has succeeded.
extern "C" t_class* value_getclass(void) { return s_value_class; }
