// counter.cpp: counts bangs and ints between a minimum and a maximum, up,
// down or up and down, flagging when it reaches either end and counting
// how often it carried.

#include "kiv/kernel.h"
#include "kiv/translation.h"

#include <cstdint>
#include <cstdio>

namespace {

// Steps a count through a range and reports the ends it meets. A clock goes to counter_step, which
// picks counter_up or counter_down by direction; these move x_curcount and call counter_output,
// which sends the flags and the count. Ints and bangs at the other inlets change the range,
// direction or count, with proxy_getinlet telling which inlet spoke. x_startup makes the next step
// report the present count without moving, so code that places the count has to decide whether to
// set or clear it.
typedef struct _counter {
    t_object ob;
    t_atom_long x_mincount;
    t_atom_long x_maxcount;
    t_atom_long x_curcount;
    // The mode: 0 counts up, 1 counts down and 2 goes back and forth. x_curdir is the way the
    // count is heading now.
    t_atom_long x_direction;
    // 0 is up and 1 is down. A new counter in mode 2 starts with 2 here, which counter_step takes
    // as down until a step ends on the minimum.
    t_atom_long x_curdir;
    t_atom_long x_carrycount;
    // This and x_under record a 1 sent in numeric mode, so that counter_clearflags sends the
    // matching 0 once and not on each step.
    t_atom_long x_carry;
    int32_t x_under;
    t_atom_long x_carrymode;
    char x_compat;
    t_atom_long x_startup;
    long x_inletnum;
    void* proxies[4];
    void* outlets[4];
} t_counter;

t_class* s_counter_class = nullptr;

// Numbered from the left. counter_output sends from the highest number down, so the count leaves
// last, after its flags.
enum { OUT_COUNT = 0, OUT_UNDER = 1, OUT_CARRY = 2, OUT_CARRYCOUNT = 3 };

void counter_clearflags(t_counter* x)
{
    if (x->x_carry) {
        x->x_carry = 0;
        outlet_int(x->outlets[OUT_CARRY], 0);
    }
    if (x->x_under) {
        x->x_under = 0;
        outlet_int(x->outlets[OUT_UNDER], 0);
    }
}

void counter_output(t_counter* x)
{
    // Carry is raised on reaching the maximum, not on wrapping: over 0 to 3 counting up, it goes
    // out with the 3. The direction test keeps a downward count that starts at the maximum from
    // raising it.
    if (x->x_curdir != 1 && x->x_curcount >= x->x_maxcount) {
        x->x_carrycount++;
        outlet_int(x->outlets[OUT_CARRYCOUNT], x->x_carrycount);
        // Bang mode leaves the stored flags alone, so a bang is not followed by a 0 on the next
        // step.
        if (x->x_carrymode == 1) {
            outlet_bang(x->outlets[OUT_CARRY]);
        } else {
            x->x_carry = 1;
            outlet_int(x->outlets[OUT_CARRY], 1);
            if (x->x_under) {
                x->x_under = 0;
                outlet_int(x->outlets[OUT_UNDER], 0);
            }
        }
    } else if (x->x_curdir != 0 && x->x_curcount <= x->x_mincount) {
        if (x->x_carrymode == 1) {
            outlet_bang(x->outlets[OUT_UNDER]);
        } else {
            if (x->x_carry) {
                x->x_carry = 0;
                outlet_int(x->outlets[OUT_CARRY], 0);
            }
            x->x_under = 1;
            outlet_int(x->outlets[OUT_UNDER], 1);
        }
    } else {
        counter_clearflags(x);
    }
    outlet_int(x->outlets[OUT_COUNT], x->x_curcount);
}

void counter_up(t_counter* x)
{
    // The first step after a reset reports the count as it stands: over 0 to 3 the clocks give 0,
    // 1, 2, 3, 0.
    if (x->x_startup) {
        x->x_startup = 0;
    } else if (x->x_curcount >= x->x_maxcount) {
        // Past the maximum the count wraps to the minimum.
        x->x_curcount = x->x_mincount;
    } else {
        x->x_curcount++;
    }
    counter_output(x);
}

void counter_down(t_counter* x)
{
    if (x->x_startup) {
        x->x_startup = 0;
    } else if (x->x_curcount <= x->x_mincount) {
        x->x_curcount = x->x_maxcount;
    } else {
        x->x_curcount--;
    }
    counter_output(x);
}

void counter_step(t_counter* x)
{
    // The turn is made after the step has sent its count, so each end is sent once: a new counter
    // over 0 to 3 gives 0, 1, 2, 3, 2, 1, 0, 1.
    if (x->x_direction == 2) {
        if (x->x_curdir != 0) {
            counter_down(x);
            if (x->x_curcount == x->x_mincount)
                x->x_curdir = 0;
        } else {
            counter_up(x);
            if (x->x_curcount == x->x_maxcount)
                x->x_curdir = 1;
        }
    } else if (x->x_direction == 1) {
        counter_down(x);
    } else {
        counter_up(x);
    }
}

void counter_int(t_counter* x, t_atom_long n)
{
    long inlet = proxy_getinlet((t_object*)x);
    switch (inlet) {
    case 1:
        if (n == 2) {
            x->x_direction = 2;
        } else if (n == 1) {
            x->x_direction = x->x_curdir = 1;
        } else {
            x->x_direction = x->x_curdir = 0;
        }
        break;
    case 2:
        // The number is not checked against the range. Over 0 to 5 counting up, 10 is sent at the
        // next clock with a carry, and the clock after that wraps to 0.
        x->x_startup = 1;
        x->x_curcount = n;
        if (x->x_compat)
            x->x_mincount = n;
        counter_clearflags(x);
        x->x_carrycount = 0;
        break;
    case 3:
        // The mark makes counter_step send n itself at once and is used up by it, so the next
        // clock moves on from n.
        x->x_startup = 1;
        x->x_curcount = n;
        if (x->x_compat)
            x->x_mincount = n;
        counter_step(x);
        break;
    case 4: x->x_maxcount = n; break;
    default: counter_step(x); break;
    }
    x->x_inletnum = 0;
}

void counter_float(t_counter* x, double f)
{
    t_atom_long n = 0;
    // NaN is not equal to itself and stays 0. Values near or past the 64-bit limits are pinned,
    // since casting one that does not fit is undefined; others lose their fraction, so -2.7 gives
    // -2.
    if (f == f)
        n = f >= 9.2e18 ? INT64_MAX : f <= -9.2e18 ? INT64_MIN : (t_atom_long)f;
    counter_int(x, n);
}

void counter_bang(t_counter* x)
{
    long inlet = proxy_getinlet((t_object*)x);
    switch (inlet) {
    case 1:
        // Back and forth keeps its mode and turns around now; the other two modes swap with each
        // other.
        if (x->x_direction == 2)
            x->x_curdir = x->x_curdir ? 0 : 1;
        else if (x->x_direction == 0)
            x->x_direction = x->x_curdir = 1;
        else
            x->x_direction = x->x_curdir = 0;
        break;
    case 2:
        x->x_curcount = x->x_mincount;
        x->x_carrycount = 0;
        x->x_startup = 1;
        outlet_int(x->outlets[OUT_CARRYCOUNT], 0);
        break;
    case 3:
        x->x_curcount = x->x_mincount;
        x->x_carrycount = 0;
        outlet_int(x->outlets[OUT_CARRYCOUNT], 0);
        counter_output(x);
        // The minimum has just been sent, so the next clock must move on; with the mark left set
        // it would send the minimum again.
        x->x_startup = 0;
        break;
    case 4:
        // Turning down before the output keeps this jump from counting as a carry and makes the
        // next move leave the maximum downward.
        if (x->x_direction == 2 && x->x_curdir == 0)
            x->x_curdir = 1;
        x->x_curcount = x->x_maxcount;
        counter_output(x);
        break;
    default: counter_step(x); break;
    }
    x->x_inletnum = 0;
}

void counter_next(t_counter* x) { counter_step(x); }

void counter_inc(t_counter* x)
{
    // counter_output decides by x_curdir which end to flag, so it is set for this one step and put
    // back. The mode is not touched.
    t_atom_long dir = x->x_curdir;
    x->x_curdir = 0;
    counter_up(x);
    x->x_curdir = dir;
}

void counter_dec(t_counter* x)
{
    t_atom_long dir = x->x_curdir;
    x->x_curdir = 1;
    counter_down(x);
    x->x_curdir = dir;
}

void counter_set(t_counter* x, t_atom_long n)
{
    // Stores the value one step before n, so that the next step lands on it: 5 becomes 4 heading
    // up and 6 otherwise. counter_jam stores n itself and sends it at once.
    if (n >= x->x_mincount && n <= x->x_maxcount) {
        // Wrapping at the ends of the range, as the step then wraps too.
        x->x_curcount = (t_atom_long)(x->x_curdir == 0 ? (t_atom_ulong)n - 1 : (t_atom_ulong)n + 1);
        counter_clearflags(x);
    }
    // A start still pending would send the stored neighbour instead of n.
    x->x_startup = 0;
}

void counter_jam(t_counter* x, t_atom_long n)
{
    if (n >= x->x_mincount && n <= x->x_maxcount) {
        x->x_curcount = n;
        counter_clearflags(x);
        outlet_int(x->outlets[OUT_COUNT], n);
    }
    x->x_startup = 0;
}

void counter_min(t_counter* x, t_atom_long n)
{
    x->x_mincount = x->x_curcount = n;
    counter_clearflags(x);
    outlet_int(x->outlets[OUT_COUNT], x->x_curcount);
}

// Moves the bound alone, where counter_min also moves the count and sends it.
void counter_setmin(t_counter* x, t_atom_long n) { x->x_mincount = n; }
void counter_max(t_counter* x, t_atom_long n) { x->x_maxcount = n; }
void counter_updir(t_counter* x) { x->x_direction = x->x_curdir = 0; }
void counter_downdir(t_counter* x) { x->x_direction = x->x_curdir = 1; }
// The present heading stays, so the count runs on to that end before it turns.
void counter_updown(t_counter* x) { x->x_direction = 2; }

void counter_setcarrymode(t_counter* x, t_atom_long mode)
{
    t_atom a;
    atom_setlong(&a, mode);
    object_attr_setvalueof(x, gensym("carryflag"), 1, &a);
}

void counter_carrybang(t_counter* x) { counter_setcarrymode(x, 1); }
void counter_carryint(t_counter* x) { counter_setcarrymode(x, 0); }

void counter_flags(t_counter* x, t_atom_long carry, t_atom_long compat)
{
    counter_setcarrymode(x, carry != 0);
    t_atom a;
    atom_setlong(&a, compat != 0);
    object_attr_setvalueof(x, gensym("compatmode"), 1, &a);
}

void counter_state(t_counter* x)
{
    t_object* o = (t_object*)x;
    object_post(o, "-=\xE2\x80\xA2 CounterState \xE2\x80\xA2=-");
    object_post(o, "     x_mincount  : %ld", (long)x->x_mincount);
    object_post(o, "     x_maxcount  : %ld", (long)x->x_maxcount);
    object_post(o, "     x_direction : %ld", (long)x->x_direction);
    object_post(o, "     x_curcount  : %ld", (long)x->x_curcount);
    object_post(o, "     x_curdir    : %ld", (long)x->x_curdir);
    object_post(o, "     x_carrycount: %ld", (long)x->x_carrycount);
    object_post(o, "     x_carry     : %ld", (long)x->x_carry);
    object_post(o, "     x_under     : %ld", (long)x->x_under);
    object_post(o, "     x_carrymode : %ld", (long)x->x_carrymode);
    object_post(o, "     x_compat    : %ld", (long)x->x_compat);
    object_post(o, "     x_startup   : %ld", (long)x->x_startup);
    object_post(o, "     x_inletnum  : %ld", (long)x->x_inletnum);
}

const char* const k_inlet_text[5] = {
    "int, bang are Counted, set Sets Counter Value",
    "Set Direction: 0 = Up, 1 = Down, 2 = UpDown",
    "Resets Counter to Number on Next Clock",
    "Resets Counter to Number Immediately",
    "Sets Count Maximum",
};

const char* const k_outlet_text[4] = {
    "Current Count",
    "Underflow (Counter Hit Minimum) Flag",
    "Carry (Counter Hit Maximum) Flag",
    "Carry Count",
};

void counter_assist(t_counter*, void*, long kind, long index, char* text)
{
    if (!text)
        return;
    if (kind == 1 && index >= 0 && index < 5)
        std::snprintf(text, 512, "%s", str_tr(k_inlet_text[index]));
    else if (kind == 2 && index >= 0 && index < 4)
        std::snprintf(text, 512, "%s", str_tr(k_outlet_text[index]));
}

void counter_inletinfo(t_counter*, void*, long index, char* t)
{
    // These are the inlets where an int changes the counter without sending a count; ints at 0 and
    // 3 step at once.
    if (t && (index == 1 || index == 2 || index == 4))
        *t = 1;
}

t_atom_long arg_long(const t_atom* a)
{
    if (a->type == A_LONG)
        return a->value.w_long;
    if (a->type == A_FLOAT) {
        double f = a->value.w_float;
        if (!(f == f))
            return 0;
        return f >= 9.2e18 ? INT64_MAX : f <= -9.2e18 ? INT64_MIN : (t_atom_long)f;
    }
    return 0;
}

void* counter_new(t_symbol*, long ac, t_atom* av)
{
    t_counter* x = (t_counter*)object_alloc(s_counter_class);
    if (!x)
        return nullptr;
    if (ac < 0 || !av)
        ac = 0;
    // Plain arguments end where attribute arguments begin. One is the maximum, two are the ends,
    // and three or more are the direction and then the ends.
    long n = ac > 0 ? attr_args_offset((int)ac, av) : 0;
    t_atom_long lo = 0, hi = 2147483647, dir = 0;
    if (n == 1) {
        hi = arg_long(av);
    } else if (n == 2) {
        lo = arg_long(av);
        hi = arg_long(av + 1);
    } else if (n >= 3) {
        dir = arg_long(av);
        lo = arg_long(av + 1);
        hi = arg_long(av + 2);
    }
    // The ends may come in either order: 10 2 gives 2 to 10, and a single -5 gives -5 to 0.
    x->x_maxcount = lo > hi ? lo : hi;
    x->x_mincount = lo > hi ? hi : lo;
    // Read as unsigned, a negative direction is huge, so one test turns both -1 and 3 into 0.
    if ((t_atom_ulong)dir > 2)
        dir = 0;
    x->x_direction = x->x_curdir = dir;
    x->x_curcount = dir == 1 ? x->x_maxcount : x->x_mincount;
    x->x_carrycount = x->x_carry = 0;
    x->x_under = 0;
    x->x_carrymode = 0;
    x->x_compat = 0;
    x->x_inletnum = 0;
    // Applied after the defaults above, which would otherwise overwrite the attributes given as
    // arguments.
    attr_args_process(x, (short)(ac > 32767 ? 32767 : ac), av);
    x->x_startup = 1;
    // Inlets and outlets are made from right to left. The number given to each proxy is the inlet
    // number that counter_int and counter_bang switch on.
    for (long i = 4; i >= 1; i--)
        x->proxies[i - 1] = proxy_new(x, i, &x->x_inletnum);
    x->outlets[3] = outlet_new(x, "int");
    x->outlets[2] = outlet_new(x, nullptr);
    x->outlets[1] = outlet_new(x, nullptr);
    x->outlets[0] = outlet_new(x, "int");
    gensym("#X")->thing = (t_object*)x;
    return x;
}

void counter_free(t_counter* x)
{
    for (void*& p : x->proxies) {
        if (p)
            freeobject((t_object*)p);
        p = nullptr;
    }
    // Cleared only if it still points here, since a counter made later takes it over.
    t_symbol* pound_x = gensym("#X");
    if (pound_x->thing == (t_object*)x)
        pound_x->thing = nullptr;
}

void add_enum(t_class* c, const char* attr, const char* a, const char* b)
{
    // The position in the list is the stored value: for carryflag, Numeric is 0 and Bang is 1, the
    // number counter_output tests.
    t_atom vals[2];
    atom_setsym(vals, gensym_tr(a));
    atom_setsym(vals + 1, gensym_tr(b));
    class_attr_addattr_parse(c, attr, "style", "symbol", 0, "enumindex");
    class_attr_addattr_atoms(c, attr, "enumvals", "atom", 0, 2, vals);
}

void add_label(t_class* c, const char* attr, const char* label)
{
    t_atom a;
    atom_setsym(&a, gensym_tr(label));
    class_attr_addattr_atoms(c, attr, "label", "symbol", 0, 1, &a);
}

}  // namespace

KIV_BUNDLE_MAIN(bundle)
{
    (void)bundle;
    t_class* c = class_new("counter", (method)counter_new, (method)counter_free,
                           (long)sizeof(t_counter), nullptr, A_GIMME, 0);
    class_addmethod(c, (method)counter_int, "int", A_LONG, 0);
    class_addmethod(c, (method)counter_float, "float", A_FLOAT, 0);
    class_addmethod(c, (method)counter_bang, "bang", 0);
    class_addmethod(c, (method)counter_next, "next", 0);
    class_addmethod(c, (method)counter_inc, "inc", 0);
    class_addmethod(c, (method)counter_dec, "dec", 0);
    // With A_DEFLONG a missing argument arrives as 0, so jam alone means jam 0.
    class_addmethod(c, (method)counter_jam, "jam", A_DEFLONG, 0);
    class_addmethod(c, (method)counter_set, "set", A_DEFLONG, 0);
    class_addmethod(c, (method)counter_set, "goto", A_DEFLONG, 0);
    class_addmethod(c, (method)counter_min, "min", A_DEFLONG, 0);
    class_addmethod(c, (method)counter_setmin, "setmin", A_DEFLONG, 0);
    class_addmethod(c, (method)counter_max, "max", A_DEFLONG, 0);
    class_addmethod(c, (method)counter_updir, "up", 0);
    class_addmethod(c, (method)counter_downdir, "down", 0);
    class_addmethod(c, (method)counter_updown, "updown", 0);
    class_addmethod(c, (method)counter_carrybang, "carrybang", 0);
    class_addmethod(c, (method)counter_carryint, "carryint", 0);
    class_addmethod(c, (method)counter_flags, "flags", A_DEFLONG, A_DEFLONG, 0);
    class_addmethod(c, (method)counter_state, "state", 0);
    class_addmethod(c, (method)counter_assist, "assist", A_CANT, 0);
    class_addmethod(c, (method)counter_inletinfo, "inletinfo", A_CANT, 0);

    class_addattr(c, attr_offset_new("carryflag", gensym("long"), 0, nullptr, nullptr,
                                     offsetof(t_counter, x_carrymode)));
    add_enum(c, "carryflag", "Numeric", "Bang");
    add_label(c, "carryflag", "Carry Flag Output");
    class_attr_addattr_parse(c, "carryflag", "basic", "long", 0, "1");
    class_addattr(c, attr_offset_new("compatmode", gensym("char"), 0, nullptr, nullptr,
                                     offsetof(t_counter, x_compat)));
    add_enum(c, "compatmode", "Current", "Ancient");
    add_label(c, "compatmode", "Compatibility Mode");

    t_kiv_err err = class_register(gensym("box"), c);
    if (err)
        return (int)err;
    s_counter_class = c;
    finder_addclass("Control", "counter");
    gensym("#X");
    return 0;
}
