// expr_object.cpp: the box class expr, which evaluates one expression when
// its left inlet gets a number, a symbol or bang. Its instance record is also
// the home of every expression that expr_new compiles.

#include <cstdio>

#include "builtins/expr_internal.h"
#include "kiv/kernel.h"

namespace {

constexpr long kAssistInlet = 1;
// Bounds what expr_assist writes, terminator included, so dest must have at least this much room.
constexpr size_t kAssistSize = 512;

// Evaluates with the values the variables hold now. Nothing is sent without compiled nodes or
// after a failed evaluation, and a result that is neither float nor integer, such as a symbol, is
// only reported.
void expr_bang(t_expr* x)
{
    if (!x->exp_stack || !ex_eval(x, x->exp_stack, &x->exp_res))
        return;
    if (x->exp_res.ex_type == ET_FLT)
        outlet_float(x->exp_outlet, x->exp_res.ex_cont.v_flt);
    else if (x->exp_res.ex_type == ET_INT)
        outlet_int(x->exp_outlet, x->exp_res.ex_cont.v_int);
    else
        object_error((t_object*)x, "bang: unrecognized result %ld", x->exp_res.ex_type);
}

void expr_integer(t_expr* x, long i, t_atom_long n)
{
    // exp_var has indices 0 to 8 while the handler for in9 passes 9, so this test is what keeps
    // the access inside the array.
    if (i >= EX_NVARS) {
        object_error((t_object*)x, "expr_integer: inlet out of range %d", (int)(i + 1));
        return;
    }
    t_ex_ex* v = &x->exp_var[i];
    // The kind fixed at compile time picks the union member to write and is itself left alone. A
    // mismatch is reported for the right inlets only: on the left one a number also triggers
    // evaluation, so it is accepted even when variable 1 is a table name. ET_END marks a variable
    // the expression does not use.
    if (v->ex_type == ET_II)
        v->ex_cont.v_int = n;
    else if (v->ex_type == ET_FI)
        v->ex_cont.v_flt = (double)n;
    else if (v->ex_type != ET_END && i != 0)
        object_error((t_object*)x, "expr_integer: bad type for inlet %d", (int)(i + 1));
}

void expr_flt(t_expr* x, long i, double f)
{
    if (i >= EX_NVARS) {
        object_error((t_object*)x, "expr_flt: inlet out of range %d", (int)(i + 1));
        return;
    }
    t_ex_ex* v = &x->exp_var[i];
    // A plain cast is undefined for NaN or values out of range, so NaN becomes 0 and the rest
    // saturates. The upper test is >= because 2^63 itself does not fit, the lower is < because
    // -2^63 does. In range the fraction is dropped: 2.9 gives 2, -2.9 gives -2.
    if (v->ex_type == ET_II)
        v->ex_cont.v_int = f != f                        ? 0
                           : f >= 9223372036854775808.0  ? INT64_MAX
                           : f < -9223372036854775808.0  ? INT64_MIN
                                                         : (t_atom_long)f;
    else if (v->ex_type == ET_FI)
        v->ex_cont.v_flt = f;
    else if (v->ex_type != ET_END && i != 0)
        object_error((t_object*)x, "expr_flt: bad type for inlet %d", (int)(i + 1));
}

void expr_lst(t_expr* x, long i, long ac, t_atom* av)
{
    if (i >= EX_NVARS) {
        object_error((t_object*)x, "list: inlet out of range %d", (int)(i + 1));
        return;
    }
    t_ex_ex* v = &x->exp_var[i];
    // Only the first atom counts, and it must be a symbol; otherwise the old table name stays in
    // place.
    if (v->ex_type == ET_SI) {
        if (ac > 0 && av && av[0].type == A_SYM)
            v->ex_cont.v_sym = av[0].value.w_sym;
        else
            object_error((t_object*)x, "list: inlet %d expects a symbol", (int)(i + 1));
    }
    else if (v->ex_type != ET_END && i != 0)
        object_error((t_object*)x, "expr: list: bad type for inlet %d", (int)(i + 1));
}

// The value is stored before the evaluation, so the result already reflects it.
void expr_int(t_expr* x, t_atom_long n)
{
    expr_integer(x, 0, n);
    expr_bang(x);
}

void expr_float(t_expr* x, double f)
{
    expr_flt(x, 0, f);
    expr_bang(x);
}

// Evaluates even when expr_lst stored nothing, so a symbol acts as a trigger for an expression
// without $s1.
void expr_symbol(t_expr* x, t_symbol*, long ac, t_atom* av)
{
    expr_lst(x, 0, ac, av);
    expr_bang(x);
}

// Stores a table name for $s1 without evaluating; the next trigger uses it.
void expr_set(t_expr* x, t_symbol*, long ac, t_atom* av) { expr_lst(x, 0, ac, av); }

// The handlers get no inlet number as an argument, so each inlet has its own instance with the
// index built in. These store a value and do not evaluate.
template <int N>
void expr_in(t_expr* x, t_atom_long n)
{
    expr_integer(x, N, n);
}

template <int N>
void expr_ft(t_expr* x, double f)
{
    expr_flt(x, N, f);
}

template <int N>
void expr_sm(t_expr* x, t_symbol*, long ac, t_atom* av)
{
    expr_lst(x, N, ac, av);
}

void expr_assist(t_expr*, void*, long message, long index, char* dest)
{
    if (!dest)
        return;
    // index counts from 0 and the variables from 1, hence the index + 1 in the right inlets' text.
    if (message != kAssistInlet)
        snprintf(dest, kAssistSize, " Expression Result");
    else if (index == 0)
        snprintf(dest, kAssistSize, " Evaluate Expression, int $i1, float $f1, table $s1");
    else
        snprintf(dest, kAssistSize, "int $i%ld, float $f%ld, table $s%ld", index + 1, index + 1,
                 index + 1);
}

void expr_free(t_expr* x)
{
    if (x->exp_stack) {
        sysmem_freeptr(x->exp_stack);
        x->exp_stack = nullptr;
    }
}

void* c_expr_new(t_symbol*, long ac, t_atom* av)
{
    t_expr* x = (t_expr*)object_alloc(expr_getclass());
    if (!x)
        return nullptr;
    if (ac <= 0) {
        object_error(gensym("#B")->thing, "missing an expression");
        freeobject((t_object*)x);
        return nullptr;
    }
    // Holds 255 characters of expression; argstostr cuts a longer one, and the cut text is what
    // gets compiled.
    char text[256];
    text[0] = 0;
    argstostr(ac, av, text, sizeof(text));
    // A cleared entry has kind ET_END, which is 0. This must come before ex_new, because the lexer
    // takes a different kind as an earlier use of the variable.
    for (t_ex_ex& v : x->exp_var)
        v = {};
    x->exp_res = {};
    if (ex_new(x, text)) {
        freeobject((t_object*)x);
        return nullptr;
    }
    // Inlets go first in the list, so making them from the right keeps them
    // in position order; unnamed positions below a named one get an int inlet
    // so that the later ones keep their places.
    bool any = false;
    // Index 0 is served by the left inlet, so the loop stops at 1. For $i1 + $f3 it makes a float
    // inlet at 2, then a filler int inlet at 1, and none above 2.
    for (short i = EX_NVARS - 1; i >= 1; i--) {
        char sel[8];
        switch (x->exp_var[i].ex_type) {
        case ET_II:
            intin(x, i);
            any = true;
            break;
        case ET_FI:
            floatin(x, i);
            any = true;
            break;
        case ET_SI:
            // The selector carries the index, so sm2 reaches expr_sm<2>, which writes exp_var[2],
            // the variable $s3.
            snprintf(sel, sizeof(sel), "sm%d", i);
            inlet4(x, x, "symbol", sel);
            any = true;
            break;
        case ET_VI:
            object_error((t_object*)x, "bad type (%lx) inlet = %d\n", x->exp_var[i].ex_type, i);
            break;
        default:
            if (any)
                intin(x, i);
            break;
        }
    }
    // Made without a fixed message type, since expr_bang sends either an int or a float through
    // it.
    x->exp_outlet = outlet_new(x, nullptr);
    return x;
}

t_class* expr_makeclass()
{
    t_class* c = class_new("expr", (method)c_expr_new, (method)expr_free, (long)sizeof(t_expr),
                           nullptr, A_GIMME, 0);
    class_addmethod(c, (method)expr_int, "int", A_LONG, 0);
    class_addmethod(c, (method)expr_float, "float", A_FLOAT, 0);
    class_addmethod(c, (method)expr_bang, "bang", 0);
    class_addmethod(c, (method)expr_symbol, "symbol", A_GIMME, 0);
    // Entry i holds the instance for index i + 1, which matches the number put into the selector
    // below; the two must stay in step.
    method ins[] = {(method)expr_in<1>, (method)expr_in<2>, (method)expr_in<3>,
                    (method)expr_in<4>, (method)expr_in<5>, (method)expr_in<6>,
                    (method)expr_in<7>, (method)expr_in<8>, (method)expr_in<9>};
    method fts[] = {(method)expr_ft<1>, (method)expr_ft<2>, (method)expr_ft<3>,
                    (method)expr_ft<4>, (method)expr_ft<5>, (method)expr_ft<6>,
                    (method)expr_ft<7>, (method)expr_ft<8>, (method)expr_ft<9>};
    method sms[] = {(method)expr_sm<1>, (method)expr_sm<2>, (method)expr_sm<3>,
                    (method)expr_sm<4>, (method)expr_sm<5>, (method)expr_sm<6>,
                    (method)expr_sm<7>, (method)expr_sm<8>, (method)expr_sm<9>};
    char sel[8];
    for (int i = 0; i < 9; i++) {
        snprintf(sel, sizeof(sel), "in%d", i + 1);
        class_addmethod(c, ins[i], sel, A_LONG, 0);
    }
    for (int i = 0; i < 9; i++) {
        snprintf(sel, sizeof(sel), "ft%d", i + 1);
        class_addmethod(c, fts[i], sel, A_FLOAT, 0);
    }
    for (int i = 0; i < 9; i++) {
        snprintf(sel, sizeof(sel), "sm%d", i + 1);
        class_addmethod(c, sms[i], sel, A_GIMME, 0);
    }
    // Registered with A_GIMME like symbol and the smN selectors, because expr_lst checks the atoms
    // itself.
    class_addmethod(c, (method)expr_set, "set", A_GIMME, 0);
    class_addmethod(c, (method)expr_assist, "assist", A_CANT, 0);
    class_addmethod(c, (method)stdinletinfo, "inletinfo", A_CANT, 0);
    return c;
}

}  // namespace

extern "C" t_class* expr_getclass(void)
{
    // Built on first use (expr_new may come before start-up registers it);
    // the static's initialisation is thread-safe.
    static t_class* c = expr_makeclass();
    return c;
}

extern "C" void expr_initclass(void)
{
    class_register(gensym("box"), expr_getclass());
}
