// bangbang_swap.cpp: `bangbang`, which turns any message into bangs sent
// right to left, and `swap` and `fswap`, which send two numbers out in
// exchanged places. `swap` is an old-style kernel class built on first use
// and made through the creation table; `fswap` is the same class with a
// float left value.

#include <cstdio>
#include <mutex>

#include "builtins/storage_constructors.h"
#include "kernel/inlets_internal.h"
#include "kernel/old_classes_internal.h"
#include "kernel/post_internal.h"
#include "kernel/symbols_internal.h"
#include "kiv/kernel.h"

namespace {

// Implements two kinds of relay box. bangbang answers a message by walking its outlet array from
// the rightmost outlet to the leftmost. swap stores a left and a right value; a bang or left input
// sends the left value from the right outlet and then the right value from the left outlet. Each
// value's type is fixed at creation by a flag that the message handlers consult before touching
// the union. bangbang's class is registered up front, while the swap class is built when the first
// box is made.
constexpr long kAssistInlet = 1;
constexpr size_t kAssistSize = 512;

void assist_put(char* dest, const char* text)
{
    if (dest)
        snprintf(dest, kAssistSize, "%s", text);
}

// ---- bangbang ----

constexpr long kMaxBangs = 40;

struct t_bangbang {
    t_object ob;
    t_outlet** outlets;  // index 0 the rightmost
    short count;
};

t_class* s_bangbang_class = nullptr;

void bangbang_bang(t_bangbang* x)
{
    for (short i = 0; i < x->count; i++)
        outlet_bang(x->outlets[i]);
}

void bangbang_int(t_bangbang* x, t_atom_long) { bangbang_bang(x); }

void bangbang_float(t_bangbang* x, double) { bangbang_bang(x); }

void bangbang_anything(t_bangbang* x, t_symbol*, long, t_atom*) { bangbang_bang(x); }

void bangbang_assist(t_bangbang* x, void*, long message, long index, char* dest)
{
    // Assist indexes count from the left, the outlets array from the right. With three outlets,
    // index 2 is the first to fire, index 1 comes after it and index 0 is last. With a single
    // outlet, index 0 matches the first test.
    if (message == kAssistInlet)
        assist_put(dest, "Any Message, Repeated as One or More bangs");
    else if (index == x->count - 1)
        assist_put(dest, "First bang Output");
    else if (index == 0)
        assist_put(dest, "Last bang Output");
    else
        assist_put(dest, "bang Output After Right Outlet");
}

void bangbang_free(t_bangbang* x)
{
    // Only the array belongs to this object's own cleanup. It is null when bangbang_new failed to
    // allocate it and freed the object.
    if (x->outlets)
        sysmem_freeptr(x->outlets);
}

void* bangbang_new(long count)
{
    // A missing argument arrives as 0 and gives two outlets, as does a negative one; 100 is cut to
    // 40. The limits are applied before the count sizes the array and is narrowed to a short.
    if (count <= 0)
        count = 2;
    if (count > kMaxBangs)
        count = kMaxBangs;
    auto* x = (t_bangbang*)object_alloc(s_bangbang_class);
    if (!x)
        return nullptr;
    x->outlets = (t_outlet**)sysmem_newptrclear(count * (long)sizeof(t_outlet*));
    if (!x->outlets) {
        object_free(x);
        return nullptr;
    }
    x->count = (short)count;
    // The first outlet made is the rightmost, which gives the array its order and lets
    // bangbang_bang fire right to left by counting up.
    for (long i = 0; i < count; i++)
        x->outlets[i] = bangout(x);
    return x;
}

// ---- swap and fswap ----

union t_swapvalue {
    t_atom_long l;
    double f;
};

struct t_swap {
    t_object ob;
    t_swapvalue left;
    t_swapvalue right;
    t_outlet* right_outlet;
    // Says which union member of left is live, as right_isfloat does for right. Reading the other
    // member would misread the bits, so the flag stays as it was set at creation.
    short left_isfloat;
    short right_isfloat;
};

t_messlist* s_swap_class = nullptr;

void swap_send(void* outlet, bool isfloat, const t_swapvalue& v)
{
    if (isfloat)
        outlet_float(outlet, v.f);
    else
        outlet_int(outlet, v.l);
}

void swap_bang(t_swap* x)
{
    // Copied first: a receiver may send new values back in meanwhile.
    t_swapvalue left = x->left, right = x->right;
    // The right outlet goes first, and each value travels with its own flag. In "fswap 2", an
    // input of 1.5 sends 1.5 from the right outlet and then the integer 2 from the left.
    swap_send(x->right_outlet, x->left_isfloat, left);
    swap_send(x->ob.outlets, x->right_isfloat, right);
}

void swap_int(t_swap* x, t_atom_long n)
{
    // The input is converted to the stored type and never changes it, so the outlet types chosen
    // at creation stay correct.
    if (x->left_isfloat)
        x->left.f = (double)n;
    else
        x->left.l = n;
    swap_bang(x);
}

void swap_float(t_swap* x, double f)
{
    if (x->left_isfloat)
        x->left.f = f;
    else
        x->left.l = (t_atom_long)f;
    swap_bang(x);
}

// The right inlet only stores. The new value goes out with the next bang or left input.
void swap_in1(t_swap* x, t_atom_long n)
{
    if (x->right_isfloat)
        x->right.f = (double)n;
    else
        x->right.l = n;
}

void swap_ft1(t_swap* x, double f)
{
    if (x->right_isfloat)
        x->right.f = f;
    else
        x->right.l = (t_atom_long)f;
}

void swap_assist(t_swap*, void*, long message, long index, char* dest)
{
    if (message == kAssistInlet)
        assist_put(dest, index == 0 ? " Sets Value for Right Outlet, Causes Output"
                                    : " Sets Value for Left Outlet");
    else
        assist_put(dest, index == 0 ? " Value From Right Inlet" : " Value From Left Inlet");
}

void c_swap(void*)
{
    // c_new opens the class that the c_addmess calls below add to, so it has to come first.
    c_new(gensym("swap"), nullptr, (long)sizeof(t_swap), 0, 0);
    c_addmess((method)swap_bang, ps_bang, A_NOTHING);
    c_addmess((method)swap_int, ps_int, A_LONG, 0);
    c_addmess((method)swap_float, ps_float, A_FLOAT, 0);
    c_addmess((method)swap_in1, ps_in1, A_LONG, 0);
    c_addmess((method)swap_ft1, ps_ft1, A_FLOAT, 0);
    c_addmess((method)swap_assist, ps_assist, A_CANT, 0);
    c_addmess((method)stdinletinfo, gensym("inletinfo"), A_CANT, 0);
}

t_swap* swap_alloc()
{
    // The first box builds the class; two building it at once would register
    // two records under one name.
    static std::once_flag built;
    t_swap* x = nullptr;
    // The first caller builds the class and makes its own box in one step, while other threads
    // wait here until that is done.
    std::call_once(built, [&x] { x = (t_swap*)box_obj_new(&s_swap_class, (method)c_swap); });
    // Reached by later callers, for whom call_once does nothing, and by the first one if its box
    // could not be made.
    if (!x)
        x = (t_swap*)box_obj_new(&s_swap_class, (method)c_swap);
    return x;
}

void* xswap_new(long ac, t_atom* av, bool left_isfloat)
{
    // Extra arguments bring a warning, but the box is still made from the first one.
    if (ac > 1)
        warn("swap: too many arguments");
    t_swap* x = swap_alloc();
    if (!x)
        return nullptr;
    x->left_isfloat = left_isfloat ? 1 : 0;
    if (left_isfloat)
        x->left.f = 0;
    else
        x->left.l = 0;
    x->right.l = 0;
    // The argument sets the right value and also its type: "swap 3" keeps an integer there and
    // "swap 3." a float. A symbol is passed over and leaves integer 0.
    if (ac > 0 && av && av[0].type == A_LONG) {
        x->right.l = av[0].value.w_long;
    } else if (ac > 0 && av && av[0].type == A_FLOAT) {
        x->right.f = av[0].value.w_float;
        x->right_isfloat = 1;
    }
    // Outlets are made from right to left. This one takes the left value's type because the left
    // value leaves through it; the inlet and the left outlet below follow the right value's type.
    x->right_outlet = x->left_isfloat ? floatout(x) : intout(x);
    if (x->right_isfloat)
        floatin(x, 1);
    else
        intin(x, 1);
    if (x->right_isfloat)
        floatout(x);
    else
        intout(x);
    return x;
}

}  // namespace

// The two constructors differ only in the type of the left value; the right one depends on the
// argument in both.
extern "C" void* swap_new(t_symbol*, long ac, t_atom* av) { return xswap_new(ac, av, false); }

extern "C" void* fswap_new(t_symbol*, long ac, t_atom* av) { return xswap_new(ac, av, true); }

extern "C" void bangbang_initclass(void)
{
    t_class* c = class_new("bangbang", (method)bangbang_new, (method)bangbang_free,
                           (long)sizeof(t_bangbang), nullptr, A_DEFLONG, 0);
    class_addmethod(c, (method)bangbang_bang, "bang", 0);
    class_addmethod(c, (method)bangbang_int, "int", A_LONG, 0);
    class_addmethod(c, (method)bangbang_float, "float", A_FLOAT, 0);
    // Lists and other messages share a handler that ignores their contents. Bang, int and float
    // have handlers of their own because their arguments are passed differently.
    class_addmethod(c, (method)bangbang_anything, "list", A_GIMME, 0);
    class_addmethod(c, (method)bangbang_anything, "anything", A_GIMME, 0);
    class_addmethod(c, (method)bangbang_assist, "assist", A_CANT, 0);
    class_register(gensym("box"), c);
    class_alias(c, gensym("b"));
    s_bangbang_class = c;
}
