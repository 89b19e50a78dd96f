// number_storage.cpp: `int` and `float`, boxes that hold one number. `float`
// is an old-style kernel class built on first use and made through the
// creation table, so old patcher text and new boxes reach the same object.

#include <cstdio>
#include <mutex>

#include "builtins/storage_constructors.h"
#include "kernel/inlets_internal.h"
#include "kernel/old_classes_internal.h"
#include "kernel/symbols_internal.h"
#include "kiv/kernel.h"

namespace {

// Both boxes keep one value: the left inlet stores and sends it, while in1 and set store it
// silently. send passes the value to the object bound to a named symbol instead of the outlet. The
// int class is registered by integer_initclass, which must run before integer_new can allocate,
// whereas the float class needs no such call because real_new builds it.
constexpr long kAssistInlet = 1;
constexpr size_t kAssistSize = 512;

struct t_integer {
    t_object ob;
    t_atom_long value;
};

struct t_real {
    t_object ob;
    double value;
};

t_class* s_integer_class = nullptr;
t_messlist* s_real_class = nullptr;

const char* const k_send_error = "missing or incorrect arguments to send";

// The assistance both classes give.
void number_assist(long message, long index, char* dest)
{
    if (!dest)
        return;
    const char* text = "";
    // Any message other than the inlet one is answered as the outlet.
    if (message == kAssistInlet)
        text = index == 0 ? " bang Outputs Value, int Sets and Outputs Value"
                          : " Set Value Without Output";
    else
        text = " Value";
    snprintf(dest, kAssistSize, "%s", text);
}

// The receiver a `send` names, or null after reporting a bad first atom.
t_object* send_target(t_object* x, long ac, t_atom* av, bool* ok)
{
    *ok = ac >= 1 && av && av[0].type == A_SYM && av[0].value.w_sym;
    if (!*ok) {
        object_error(x, "%s", k_send_error);
        return nullptr;
    }
    // This may be null when nothing is bound to the name. Callers then return without an error and
    // without storing a new value; ok tells the two cases apart.
    return av[0].value.w_sym->thing;
}

// ---- int ----

void integer_bang(t_integer* x) { outlet_int(x->ob.outlets, x->value); }

void integer_int(t_integer* x, t_atom_long n)
{
    x->value = n;
    integer_bang(x);
}

// The fraction is cut off toward zero, so 3.9 stores 3 and -3.9 stores -3.
void integer_float(t_integer* x, double f) { integer_int(x, (t_atom_long)f); }

void integer_in1(t_integer* x, t_atom_long n) { x->value = n; }

void integer_send(t_integer* x, t_symbol*, long ac, t_atom* av)
{
    bool ok = false;
    t_object* to = send_target(&x->ob, ac, av, &ok);
    if (!to)
        return;
    // A number after the name replaces the stored value before it is sent. An argument of another
    // type, a float included, is ignored and the old value goes out.
    if (ac > 1 && av[1].type == A_LONG)
        x->value = av[1].value.w_long;
    object_method_imp(to, ps_int, (void*)(t_ptr_int)x->value, nullptr, nullptr, nullptr, nullptr,
                      nullptr, nullptr, nullptr);
}

void integer_assist(t_integer*, void*, long message, long index, char* dest)
{
    number_assist(message, index, dest);
}

void* integer_new(long value)
{
    auto* x = (t_integer*)object_alloc(s_integer_class);
    if (!x)
        return nullptr;
    x->value = value;
    // The extra inlet delivers its integers as in1, which sets the value without output.
    intin(x, 1);
    intout(x);
    return x;
}

// ---- float ----

void real_bang(t_real* x) { outlet_float(x->ob.outlets, x->value); }

void real_int(t_real* x, t_atom_long n)
{
    x->value = (double)n;
    real_bang(x);
}

void real_float(t_real* x, double f)
{
    x->value = f;
    real_bang(x);
}

void real_in1(t_real* x, double f) { x->value = f; }

void real_send(t_real* x, t_symbol*, long ac, t_atom* av)
{
    bool ok = false;
    t_object* to = send_target(&x->ob, ac, av, &ok);
    if (!to)
        return;
    // Both number types are accepted here, unlike in integer_send.
    if (ac > 1 && av[1].type == A_FLOAT)
        x->value = av[1].value.w_float;
    else if (ac > 1 && av[1].type == A_LONG)
        x->value = (double)(float)av[1].value.w_long;
    t_atom a;
    // The value travels as a float message with one atom, so the receiver handles it like a float
    // arriving at its inlet.
    atom_setfloat(&a, x->value);
    typedmess(to, ps_float, 1, &a);
}

void real_assist(t_real*, void*, long message, long index, char* dest)
{
    number_assist(message, index, dest);
}

void c_real(void*)
{
    // No free method is given, since the record owns nothing beyond its inlet and outlet.
    c_new(gensym("float"), nullptr, (long)sizeof(t_real), 0, 0);
    c_addmess((method)real_bang, ps_bang, A_NOTHING);
    c_addmess((method)real_int, ps_int, A_LONG, 0);
    c_addmess((method)real_float, ps_float, A_FLOAT, 0);
    c_addmess((method)real_in1, ps_in1, A_FLOAT, 0);
    // set shares the handler of the right inlet, which gives the left inlet a way to store without
    // output.
    c_addmess((method)real_in1, ps_set, A_FLOAT, 0);
    c_addmess((method)real_send, gensym("send"), A_GIMME, 0);
    c_addmess((method)real_assist, ps_assist, A_CANT, 0);
    c_addmess((method)stdinletinfo, gensym("inletinfo"), A_CANT, 0);
}

}  // namespace

extern "C" void* real_new(double value)
{
    // The class is built by whichever box comes first; building it twice at
    // once would register two records under one name.
    static std::once_flag built;
    t_real* x = nullptr;
    std::call_once(built, [&x] { x = (t_real*)box_obj_new(&s_real_class, (method)c_real); });
    // Reached by each call after the first, and by the first as well if its object could not be
    // made.
    if (!x)
        x = (t_real*)box_obj_new(&s_real_class, (method)c_real);
    if (!x)
        return nullptr;
    x->value = value;
    // A float arriving at the second inlet is passed on as in1, so it does not trigger output as
    // one at the left inlet would.
    inlet4(x, x, "float", "in1");
    floatout(x);
    return x;
}

extern "C" void integer_initclass(void)
{
    // The optional argument is the starting value, 0 when the box has none.
    t_class* c = class_new("int", (method)integer_new, nullptr, (long)sizeof(t_integer), nullptr,
                           A_DEFLONG, 0);
    class_addmethod(c, (method)integer_bang, "bang", 0);
    class_addmethod(c, (method)integer_int, "int", A_LONG, 0);
    class_addmethod(c, (method)integer_float, "float", A_FLOAT, 0);
    class_addmethod(c, (method)integer_in1, "in1", A_LONG, 0);
    class_addmethod(c, (method)integer_in1, "set", A_LONG, 0);
    class_addmethod(c, (method)integer_send, "send", A_GIMME, 0);
    class_addmethod(c, (method)integer_assist, "assist", A_CANT, 0);
    class_addmethod(c, (method)stdinletinfo, "inletinfo", A_CANT, 0);
    class_register(gensym("box"), c);
    class_alias(c, gensym("i"));
    // integer_new allocates from this pointer, so it has to be set before the first box is made.
    s_integer_class = c;
}
