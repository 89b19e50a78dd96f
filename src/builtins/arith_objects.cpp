// arith_objects.cpp: `accum`, `abs`, `change` and `random`, boxes that
// transform one number at a time on the thread that sends it.

#include <cstdint>
#include <cstdio>

#include "builtins/storage_constructors.h"
#include "kernel/inlets_internal.h"
#include "kernel/strings_internal.h"
#include "kernel/symbols_internal.h"
#include "kiv/input_state.h"
#include "kiv/kernel.h"

namespace {

// Implements four small number boxes whose handlers send their results before they return. accum
// changes a running value silently and outputs it on request, abs drops the sign, change compares
// a number with the one before it, and random maps a generator step onto a range. accum and abs
// pick integer or float output from the type of their first argument, once, at creation. Each
// class function has to run before its boxes are made, since the constructors allocate from the
// class pointer it stores.
constexpr long kAssistInlet = 1;
// Assist texts are cut to this size, terminator included, so a destination must have room for 512
// characters.
constexpr size_t kAssistSize = 512;

void assist_put(char* dest, const char* text)
{
    if (dest)
        snprintf(dest, kAssistSize, "%s", text);
}

// ---- accum ----

struct t_accum {
    t_object ob;
    void* outlet;
    void* add_inlet;
    void* multiply_inlet;
    // Kept as a double in integer mode too, so fractions survive between outputs: 5 times 0.5 is
    // stored as 2.5 and sent as 3, and a further times 2 gives 5, not 6.
    double value;
    char floatmode;
};

t_class* s_accum_class = nullptr;

void accum_bang(t_accum* x)
{
    if (x->floatmode) {
        outlet_float(x->outlet, x->value);
        return;
    }
    double v = x->value;
    // Rounds to the nearest integer with halves going away from zero. The cast cuts towards zero,
    // so the half is added or subtracted by sign: 2.5 becomes 3, -2.5 becomes -3 and -2.4 becomes
    // -2.
    outlet_int(x->outlet, (t_atom_long)(v >= 0 ? v + 0.5 : v - 0.5));
}

void accum_int(t_accum* x, t_atom_long n)
{
    x->value = (double)n;
    accum_bang(x);
}

void accum_float(t_accum* x, double f)
{
    x->value = f;
    accum_bang(x);
}

// The add and multiply handlers only change the value; nothing is sent until a bang or a number
// reaches the left inlet.
void accum_in1(t_accum* x, t_atom_long n) { x->value += (double)n; }

void accum_ft1(t_accum* x, double f) { x->value += f; }

void accum_in2(t_accum* x, double f) { x->value *= f; }

// With no atom the value goes back to zero, as a missing number reads.
void accum_set(t_accum* x, t_symbol*, long ac, t_atom* av)
{
    // Nothing is sent from here. In integer mode the atom is read as an integer, so "set 2.7"
    // stores 2, unlike a multiplication, which may leave a fraction.
    if (ac < 1 || !av)
        x->value = 0;
    else if (x->floatmode)
        x->value = atom_getfloat(av);
    else
        x->value = (double)atom_getlong(av);
}

void accum_assist(t_accum*, void*, long message, long index, char* dest)
{
    if (message != kAssistInlet)
        assist_put(dest, " Accumulator Output");
    else if (index == 0)
        assist_put(dest, " int Sets and Outputs Value, bang Outputs Value");
    else if (index == 1)
        assist_put(dest, " Add Input to Current Value");
    else
        assist_put(dest, " Multiplies Current Value by Input");
}

void* accum_new(t_symbol*, long ac, t_atom* av)
{
    bool floatmode = false;
    double value = 0;
    if (ac > 0 && av) {
        // The atom's type, not its value, picks the mode: 3. makes a float box and 3 an integer
        // box. With no argument the box is an integer one at 0.
        if (av[0].type == A_FLOAT) {
            floatmode = true;
            value = av[0].value.w_float;
        } else if (av[0].type == A_LONG) {
            value = (double)av[0].value.w_long;
        } else {
            // A wrong argument is refused before the object is allocated, so there is nothing to
            // free.
            object_error(nullptr, "accum: bad input arg");
            return nullptr;
        }
    }
    auto* x = (t_accum*)object_alloc(s_accum_class);
    if (!x)
        return nullptr;
    x->value = value;
    x->floatmode = floatmode ? 1 : 0;
    // Inlets are made from right to left, so the multiplier comes first. It takes floats in both
    // modes, which lets an integer accum be scaled by 0.5.
    x->multiply_inlet = inlet4(x, x, "float", "in2");
    x->add_inlet = floatmode ? floatin(x, 1) : intin(x, 1);
    x->outlet = floatmode ? floatout(x) : intout(x);
    return x;
}

// ---- abs ----

enum { kAbsInteger = 1, kAbsFloat = 2 };

struct t_absval {
    t_object ob;
    char mode;
    void* outlet;
};

t_class* s_absval_class = nullptr;

// The most negative integer has no positive counterpart and stays itself;
// the unsigned negation gets there without overflowing.
t_atom_long integer_abs(t_atom_long n)
{
    return n < 0 ? (t_atom_long)(0ull - (t_atom_ulong)n) : n;
}

void absval_int(t_absval* x, t_atom_long n)
{
    if (x->mode == kAbsFloat) {
        // The number passes through a 32-bit float, which holds integers exactly only up to
        // 16777216; 16777217 comes out as 16777216.
        float f = (float)n;
        outlet_float(x->outlet, (double)(f < 0 ? -f : f));
    } else {
        outlet_int(x->outlet, integer_abs(n));
    }
}

// In float mode zero has its own case because -0.0 is not below 0 and would otherwise keep its
// sign. In integer mode the fraction is cut before the sign is dropped: -2.7 becomes -2 and then
// 2.
void absval_float(t_absval* x, double f)
{
    if (x->mode == kAbsFloat)
        outlet_float(x->outlet, f < 0 ? -f : (f == 0 ? 0.0 : f));
    else
        outlet_int(x->outlet, integer_abs((t_atom_long)f));
}

void absval_assist(t_absval*, void*, long message, long index, char* dest)
{
    // There is one inlet and one outlet, so for another index the destination is left untouched.
    if (index != 0)
        return;
    assist_put(dest, message == kAssistInlet ? " Input for Absolute Value"
                                             : " Absolute Value of Input");
}

void* absval_new(t_symbol*, long ac, t_atom* av)
{
    auto* x = (t_absval*)object_alloc(s_absval_class);
    if (!x)
        return nullptr;
    bool floatmode = ac > 0 && av && av[0].type == A_FLOAT;
    x->mode = floatmode ? kAbsFloat : kAbsInteger;
    x->outlet = floatmode ? floatout(x) : intout(x);
    return x;
}

// ---- change ----

enum { kChangeEvery = 0, kChangeDecreases = 1, kChangeIncreases = 2 };

struct t_change {
    t_object ob;
    char mode;
    // Tells whether previous is non-zero. The two must change together, as they do in
    // change_handle and change_new, or the transition outlets would report wrongly.
    char nonzero;
    // Set when the first argument is a float; otherwise change_float cuts incoming floats to
    // integers.
    char floatinput;
    t_atom previous;
    void* zero_outlet;
    void* nonzero_outlet;
    void* outlet;
};

t_class* s_change_class = nullptr;

bool atom_isnonzero(const t_atom& a)
{
    // NaN compares unequal to 0.0 and so counts as non-zero.
    return a.type == A_FLOAT ? a.value.w_float != 0.0 : a.value.w_long != 0;
}

double number_of(const t_atom& a)
{
    return a.type == A_FLOAT ? a.value.w_float : (double)a.value.w_long;
}

int change_compare(const t_atom& v, const t_atom& previous)
{
    // Two integers are compared as integers because a double is exact only up to 2 to the 53rd:
    // 9007199254740993 and 9007199254740992 would look equal after conversion.
    if (v.type == A_LONG && previous.type == A_LONG) {
        t_atom_long a = v.value.w_long, b = previous.value.w_long;
        return a > b ? 1 : (a < b ? -1 : 0);
    }
    // Mixed types meet as doubles, so 3 and 3.0 are equal. With a NaN on either side both tests
    // fail and the result is 0, which change_handle takes as no change.
    double a = number_of(v), b = number_of(previous);
    return a > b ? 1 : (a < b ? -1 : 0);
}

void change_handle(t_change* x, const t_atom& v, bool send)
{
    int outcome = change_compare(v, x->previous);
    if (outcome == 0)
        return;
    // The old flag is saved and the new state stored before anything is sent. A receiver that
    // sends a number straight back is then compared with v and not with the value before it.
    bool was_nonzero = x->nonzero != 0;
    x->previous = v;
    x->nonzero = atom_isnonzero(v) ? 1 : 0;
    if (!send)
        return;
    // The transition outlets fire before the main one, keeping the right-to-left order. From 0 to
    // 5, the middle outlet sends 1 and then the left sends 5; from -3 to 5 there is no transition
    // and only the left outlet sends.
    if (was_nonzero && !x->nonzero)
        outlet_int(x->zero_outlet, 1);
    else if (!was_nonzero && x->nonzero)
        outlet_int(x->nonzero_outlet, 1);
    // The increase and decrease modes send 1 or -1 instead of the number. The previous value has
    // moved on in any mode: with "+", the inputs 3, 7, 5, 6 after a 0 send 1 for 3, 7 and 6.
    switch (x->mode) {
    case kChangeEvery:
        if (v.type == A_FLOAT)
            outlet_float(x->outlet, v.value.w_float);
        else
            outlet_int(x->outlet, v.value.w_long);
        break;
    case kChangeIncreases:
        if (outcome == 1)
            outlet_int(x->outlet, 1);
        break;
    case kChangeDecreases:
        if (outcome == -1)
            outlet_int(x->outlet, -1);
        break;
    default:
        break;
    }
}

void change_int(t_change* x, t_atom_long n)
{
    t_atom a;
    atom_setlong(&a, n);
    change_handle(x, a, true);
}

void change_float(t_change* x, double f)
{
    t_atom a;
    // Cutting happens before the comparison, so in an integer box 2.7 after 2 counts as no change.
    if (x->floatinput)
        atom_setfloat(&a, f);
    else
        atom_setlong(&a, (t_atom_long)f);
    change_handle(x, a, true);
}

void change_set(t_change* x, t_symbol*, long ac, t_atom* av)
{
    // Replaces the value that the next number is compared with, without output. An empty message
    // or a symbol leaves the state as it was.
    if (ac > 0 && av && (av[0].type == A_LONG || av[0].type == A_FLOAT))
        change_handle(x, av[0], false);
}

void change_mode(t_change* x, t_symbol* s)
{
    // A null symbol reads as an empty name. The name must be exactly one character to match, so
    // "+1" selects the mode that reports every change.
    const char* name = s ? s->name : "";
    if (name[0] == '+' && !name[1])
        x->mode = kChangeIncreases;
    else if (name[0] == '-' && !name[1])
        x->mode = kChangeDecreases;
    else
        x->mode = kChangeEvery;
}

void change_assist(t_change*, void*, long message, long index, char* dest)
{
    if (message == kAssistInlet) {
        if (index == 0)
            assist_put(dest, " Repeated to Output if Number Changes");
        return;
    }
    switch (index) {
    case 0:
        assist_put(dest, " Number if it Changes");
        break;
    case 1:
        assist_put(dest, " 1 for Logical Transition from 0 to Non-Zero");
        break;
    case 2:
        assist_put(dest, " 1 for Logical Transition from Non-Zero to 0");
        break;
    default:
        break;
    }
}

void* change_new(t_symbol*, long ac, t_atom* av)
{
    auto* x = (t_change*)object_alloc(s_change_class);
    if (!x)
        return nullptr;
    atom_setlong(&x->previous, 0);
    x->mode = kChangeEvery;
    // Index of the atom that may hold the mode: 1 in "change 5 +", where the number comes first,
    // and 0 in "change +".
    long next = 0;
    if (ac > 0 && av && (av[0].type == A_LONG || av[0].type == A_FLOAT)) {
        x->previous = av[0];
        x->floatinput = av[0].type == A_FLOAT ? 1 : 0;
        next = 1;
    }
    x->nonzero = atom_isnonzero(x->previous) ? 1 : 0;
    if (ac > next && av && av[next].type == A_SYM)
        change_mode(x, av[next].value.w_sym);
    // Outlets are made from right to left, so these three become indexes 2, 1 and 0 in
    // change_assist. The last has no fixed type because it carries integers as well as floats.
    x->zero_outlet = intout(x);
    x->nonzero_outlet = intout(x);
    x->outlet = outlet_new(x, nullptr);
    return x;
}

// ---- random ----

constexpr int32_t kSmallRange = 32766;

struct t_random {
    t_object ob;
    int32_t range;
    t_ranstate gen;  // seed word, shuffle table, last value
};

t_class* s_random_class = nullptr;

// The range is kept in 32 bits; a number that narrows to below the least
// range gets the least, so a huge argument cannot turn the draw negative.
int32_t random_range(t_atom_long n, int32_t least)
{
    // Only the low 32 bits are kept: 4294967301 becomes 5, and 2147483648 turns negative and is
    // caught below.
    auto r = (int32_t)(uint32_t)(t_atom_ulong)n;
    // The callers pass 1 or 2 as the least, so the result is at least 1 and random_bang never
    // divides by zero.
    return r < least ? 1 : r;
}

void random_bang(t_random* x)
{
    // Advances the generator, which leaves its new number in gen.last for the next line.
    ran1s(&x->gen);
    int64_t r = x->gen.last;
    int64_t out;
    // A small range scales the remainder instead of taking r modulo the range. With range 10 and r
    // = 20000, 200000 shifted right by 15 gives 6. The remainder is at most 32766, less than the
    // 32768 divided by, so the result stays below the range. A larger range needs more than 15
    // bits of the draw and uses the modulo.
    if (x->range <= kSmallRange)
        out = ((int64_t)x->range * (r % 32767)) >> 15;
    else
        out = r % x->range;
    outlet_int(x->ob.outlets, (t_atom_long)out);
}

void random_in1(t_random* x, t_atom_long n) { x->range = random_range(n, 2); }

void random_seed(t_random* x, t_atom_long n)
{
    if (n != 0) {
        // A non-zero seed alone decides the state, so the same seed repeats the same sequence. The
        // negation is done unsigned, where it cannot overflow; seed 5 stores -5.
        x->gen.state = (int32_t)(0u - (uint32_t)(t_atom_ulong)n);
    } else {
        // Zero means no fixed seed: the state comes from the tick count, one number is drawn from
        // it, and that number, negated, becomes the state.
        x->gen.state = (int32_t)(0u - (uint32_t)UniqueTickCount());
        long value = ran1s(&x->gen);
        x->gen.state = (int32_t)(0u - (uint32_t)value);
    }
    x->gen.last = 0;
}

void random_assist(t_random*, void*, long message, long index, char* dest)
{
    if (message != kAssistInlet)
        assist_put(dest, " Random Number Output");
    else
        assist_put(dest, index == 0 ? " Causes Random Number Output"
                                    : " Set the Random Number Range");
}

void* random_new(long range, long seed)
{
    auto* x = (t_random*)object_alloc(s_random_class);
    if (!x)
        return nullptr;
    // A left-out range arrives as 0 and becomes 1, with which each bang sends 0.
    x->range = random_range(range, 1);
    random_seed(x, seed);
    intin(x, 1);
    intout(x);
    return x;
}

}  // namespace

extern "C" void accum_initclass(void)
{
    // A_GIMME passes the atoms with their types, which accum_new needs to tell 3 from 3.
    t_class* c = class_new("accum", (method)accum_new, nullptr, (long)sizeof(t_accum), nullptr,
                           A_GIMME, 0);
    class_addmethod(c, (method)accum_bang, "bang", 0);
    class_addmethod(c, (method)accum_int, "int", A_LONG, 0);
    class_addmethod(c, (method)accum_float, "float", A_FLOAT, 0);
    class_addmethod(c, (method)accum_in1, "in1", A_LONG, 0);
    class_addmethod(c, (method)accum_ft1, "ft1", A_FLOAT, 0);
    class_addmethod(c, (method)accum_in2, "in2", A_FLOAT, 0);
    class_addmethod(c, (method)accum_set, "set", A_GIMME, 0);
    class_addmethod(c, (method)accum_assist, "assist", A_CANT, 0);
    class_addmethod(c, (method)stdinletinfo, "inletinfo", A_CANT, 0);
    class_register(gensym("box"), c);
    s_accum_class = c;
}

extern "C" void absval_initclass(void)
{
    t_class* c = class_new("abs", (method)absval_new, nullptr, (long)sizeof(t_absval), nullptr,
                           A_GIMME, 0);
    class_addmethod(c, (method)absval_int, "int", A_LONG, 0);
    class_addmethod(c, (method)absval_float, "float", A_FLOAT, 0);
    class_addmethod(c, (method)absval_assist, "assist", A_CANT, 0);
    class_register(gensym("box"), c);
    s_absval_class = c;
}

extern "C" void change_initclass(void)
{
    t_class* c = class_new("change", (method)change_new, nullptr, (long)sizeof(t_change), nullptr,
                           A_GIMME, 0);
    class_addmethod(c, (method)change_int, "int", A_LONG, 0);
    class_addmethod(c, (method)change_float, "float", A_FLOAT, 0);
    class_addmethod(c, (method)change_set, "set", A_GIMME, 0);
    class_addmethod(c, (method)change_mode, "mode", A_SYM, 0);
    class_addmethod(c, (method)change_assist, "assist", A_CANT, 0);
    class_register(gensym("box"), c);
    s_change_class = c;
}

extern "C" void random_initclass(void)
{
    // A_DEFLONG supplies 0 for a missing argument, so "random 10" reaches random_seed with 0 and
    // is seeded from the tick count.
    t_class* c = class_new("random", (method)random_new, nullptr, (long)sizeof(t_random), nullptr,
                           A_DEFLONG, A_DEFLONG, 0);
    class_addmethod(c, (method)random_bang, "bang", 0);
    class_addmethod(c, (method)random_in1, "in1", A_LONG, 0);
    class_addmethod(c, (method)random_seed, "seed", A_LONG, 0);
    class_addmethod(c, (method)random_assist, "assist", A_CANT, 0);
    class_addmethod(c, (method)stdinletinfo, "inletinfo", A_CANT, 0);
    class_register(gensym("box"), c);
    s_random_class = c;
}
