// expr_eval.cpp: the evaluator over the prefix node array, function calls,
// run-time error reports and the exported expr_new / expr_eval.
//
// Integer arithmetic runs on unsigned 64-bit words so that overflow, the most
// negative number divided by -1 and shifts of any count wrap instead of
// trapping.

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "builtins/expr_internal.h"
#include "builtins/number_convert.h"
#include "kiv/expr.h"
#include "kiv/kernel.h"

namespace {

typedef t_atom_ulong u64;


// A symbol counts as an integer: operators accept it and work on the v_int member of its cell
// instead of reporting a type error.
bool is_intlike(long kind) { return kind == ET_INT || kind == ET_SYM; }

// Tests for ET_FLT only and reads v_int for everything else, so the type has to be checked first,
// as eval_op does.
t_atom_long as_long(const t_ex_ex* n)
{
    return n->ex_type == ET_FLT ? trunc_long(n->ex_cont.v_flt) : n->ex_cont.v_int;
}

// Integers beyond 2^53 lose their low bits here, so 9007199254740993 compares equal to the float
// 9007199254740992.0 in a mixed comparison.
double as_double(const t_ex_ex* n)
{
    return n->ex_type == ET_FLT ? n->ex_cont.v_flt : (double)n->ex_cont.v_int;
}

// Type and value are set together because readers choose the member of ex_cont by ex_type.
void set_int(t_ex_ex* r, t_atom_long v)
{
    r->ex_type = ET_INT;
    r->ex_cont.v_int = v;
}

void set_float(t_ex_ex* r, double v)
{
    r->ex_type = ET_FLT;
    r->ex_cont.v_flt = v;
}

// The numbers the type errors print, per operator: the right operand after an
// integer left, the right after a float left, and the left.
struct EvalNumbers {
    int right_after_int, right_after_float, left;
};

// Also serves as the test for a binary operator: on false n is left unset and eval_op reports a
// bad op. The numbers go into messages and take no part in the arithmetic.
bool eval_numbers(long op, EvalNumbers* n)
{
    int one;
    switch (op) {
    case OP_LOR: one = 774; break;
    case OP_LAND: one = 772; break;
    case OP_OR: one = 770; break;
    case OP_XOR: one = 768; break;
    case OP_AND: one = 766; break;
    case OP_NE: one = 764; break;
    case OP_EQ: one = 762; break;
    case OP_GE: one = 760; break;
    case OP_GT: one = 758; break;
    case OP_LE: one = 756; break;
    case OP_LT: one = 754; break;
    case OP_SR: one = 752; break;
    case OP_SL: one = 750; break;
    case OP_SUB: one = 748; break;
    case OP_ADD: one = 746; break;
    case OP_MUL: one = 632; break;
    // Only % and / have separate numbers: a bad left operand of % prints 739, a bad right one
    // prints 709 after an integer and 734 after a float.
    case OP_MOD: *n = {709, 734, 739}; return true;
    case OP_DIV: *n = {656, 676, 681}; return true;
    default: return false;
    }
    *n = {one, one, one};
    return true;
}

// The count must be below 64, which eval_binary ensures by masking. For -5 shifted by 1 the
// complement is 4, shifted 2, and complemented again -3, so negative values round down.
t_atom_long shift_right(t_atom_long v, unsigned count)
{
    // Arithmetic shift spelled out: >> of a negative number is the
    // complement of the shifted complement.
    return v < 0 ? ~(t_atom_long)((u64)~v >> count) : (t_atom_long)((u64)v >> count);
}

// Arithmetic other than % and the comparisons give a float as soon as one side is a float; %, the
// logical, bitwise and shift operators always give an integer. An unknown op leaves res untouched,
// but eval_op has already refused those.
void eval_binary(t_expr* x, long op, const t_ex_ex* l, const t_ex_ex* r, t_ex_ex* res)
{
    bool ints = l->ex_type != ET_FLT && r->ex_type != ET_FLT;
    switch (op) {
    case OP_ADD:
    case OP_SUB:
    case OP_MUL:
        if (ints) {
            u64 a = (u64)l->ex_cont.v_int, b = (u64)r->ex_cont.v_int;
            set_int(res, (t_atom_long)(op == OP_ADD ? a + b : op == OP_SUB ? a - b : a * b));
        }
        else {
            double a = as_double(l), b = as_double(r);
            set_float(res, op == OP_ADD ? a + b : op == OP_SUB ? a - b : a * b);
        }
        return;
    case OP_DIV:
        if (ints) {
            t_atom_long b = r->ex_cont.v_int;
            // A zero divisor is reported and replaced by 1, so the evaluation goes on: 7 / 0 gives
            // 7.
            if (b == 0) {
                run_err(x, "divide by zero detected");
                b = 1;
            }
            t_atom_long a = l->ex_cont.v_int;
            // The most negative number has no positive counterpart, so dividing it by -1 would
            // overflow; the unsigned negation wraps back to the same number.
            set_int(res, b == -1 ? (t_atom_long)(0 - (u64)a) : a / b);
        }
        else {
            double b = as_double(r);
            if (b == 0) {
                // The report depends on the left side: 3 / 0.0 reports and gives 3.0, while 3.0 /
                // 0.0 gives 3.0 silently.
                if (l->ex_type != ET_FLT)
                    run_err(x, "divide by zero detected");
                b = 1;
            }
            set_float(res, as_double(l) / b);
        }
        return;
    case OP_MOD: {
        t_atom_long b;
        if (r->ex_type == ET_FLT) {
            double f = r->ex_cont.v_flt;
            b = trunc_long(f);
            // Every float strictly between -1 and 1 would truncate to a zero divisor, so 7 % 0.5
            // is reported, runs with divisor 1 and gives 0.
            if (f > -1 && f < 1) {
                run_err(x, "divide by zero detected");
                b = 1;
            }
        }
        else {
            b = r->ex_cont.v_int;
            if (b == 0) {
                run_err(x, "divide by zero detected");
                b = 1;
            }
        }
        t_atom_long a = as_long(l);
        // Both sides are integers by now, so 7.9 % 2 is 7 % 2 = 1. The remainder by -1 is always 0
        // and is not computed, since the division behind it overflows for the most negative
        // number.
        set_int(res, b == -1 ? 0 : a % b);
        return;
    }
    case OP_EQ:
    case OP_NE:
    case OP_LT:
    case OP_LE:
    case OP_GT:
    case OP_GE: {
        bool v;
        if (ints) {
            t_atom_long a = l->ex_cont.v_int, b = r->ex_cont.v_int;
            v = op == OP_EQ ? a == b : op == OP_NE ? a != b : op == OP_LT ? a < b
              : op == OP_LE ? a <= b : op == OP_GT ? a > b : a >= b;
            set_int(res, v);
        }
        else {
            double a = as_double(l), b = as_double(r);
            v = op == OP_EQ ? a == b : op == OP_NE ? a != b : op == OP_LT ? a < b
              : op == OP_LE ? a <= b : op == OP_GT ? a > b : a >= b;
            // The truth value stays a float and steers what follows: (1.5 < 2) / 2 gives 0.5,
            // while (1 < 2) / 2 divides integers and gives 0.
            set_float(res, v ? 1.0 : 0.0);
        }
        return;
    }
    case OP_LAND:
    case OP_LOR: {
        // Floats are truncated before the test, so 0.5 && 1 gives 0.
        bool a = as_long(l) != 0, b = as_long(r) != 0;
        set_int(res, op == OP_LAND ? (a && b) : (a || b));
        return;
    }
    case OP_AND:
    case OP_OR:
    case OP_XOR: {
        u64 a = (u64)as_long(l), b = (u64)as_long(r);
        set_int(res, (t_atom_long)(op == OP_AND ? a & b : op == OP_OR ? a | b : a ^ b));
        return;
    }
    case OP_SL:
    case OP_SR: {
        t_atom_long a = as_long(l);
        // Keeps the low six bits, because C++ leaves a shift by 64 or more undefined: a count of
        // 64 shifts by 0 and -1 shifts by 63.
        unsigned count = (unsigned)((u64)as_long(r) & 63);
        set_int(res, op == OP_SL ? (t_atom_long)((u64)a << count) : shift_right(a, count));
        return;
    }
    default:
        return;
    }
}

void eval_unary(long op, const t_ex_ex* v, t_ex_ex* res)
{
    switch (op) {
    case OP_UMINUS:
        if (v->ex_type == ET_FLT)
            set_float(res, -v->ex_cont.v_flt);
        else
            set_int(res, (t_atom_long)(0 - (u64)v->ex_cont.v_int));
        return;
    case OP_NOT:
        set_int(res, ~as_long(v));
        return;
    case OP_LNOT:
        // Unlike && and ||, this tests the float untruncated: !0.5 gives 0, and only zero itself
        // gives 1.
        if (v->ex_type == ET_FLT)
            set_int(res, v->ex_cont.v_flt == 0.0);
        else
            set_int(res, v->ex_cont.v_int == 0);
        return;
    default:
        return;
    }
}

// Operands follow their operator in the array, and the end of the left one is known only once it
// has been evaluated. 1 + 2 * 3 lies as + 1 * 2 3: the left side takes the 1 and returns the node
// of *, from which the right side takes the remaining three. A null from either side is passed
// straight up.
t_ex_ex* eval_op(t_expr* x, t_ex_ex* node, t_ex_ex* result)
{
    t_object* ob = (t_object*)x;
    long op = node->ex_cont.v_op;
    if (op == OP_UMINUS || op == OP_NOT || op == OP_LNOT) {
        if (node[1].ex_type == ET_END) {
            object_error(ob, "ex_eval: not enough nodes 1\n");
            return nullptr;
        }
        t_ex_ex v = {};
        t_ex_ex* next = ex_eval(x, node + 1, &v);
        if (!next)
            return nullptr;
        if (!is_intlike(v.ex_type) && v.ex_type != ET_FLT) {
            object_error(ob, "ex_eval: unexpected type %d", (int)v.ex_type);
            return nullptr;
        }
        eval_unary(op, &v, result);
        return next;
    }
    EvalNumbers numbers;
    if (!eval_numbers(op, &numbers)) {
        object_error(ob, "ex_print: bad op 0x%p", (void*)(t_ptr_int)op);
        return nullptr;
    }
    // The order of the tests matters: node[2] is read only when node[1] is not already the end of
    // the array.
    if (node[1].ex_type == ET_END || node[2].ex_type == ET_END) {
        object_error(ob, "ex_eval: not enough nodes 2\n");
        return nullptr;
    }
    // Both sides always run: && and || do not short-circuit.
    t_ex_ex l = {}, r = {};
    t_ex_ex* next = ex_eval(x, node + 1, &l);
    if (!next)
        return nullptr;
    next = ex_eval(x, next, &r);
    if (!next)
        return nullptr;
    // The types are checked after both sides have run, so a store() on the right has already
    // written its table when a bad left type is reported.
    if (!is_intlike(l.ex_type) && l.ex_type != ET_FLT) {
        object_error(ob, "ex_eval(%d): bad left type %ld", numbers.left, l.ex_type);
        return nullptr;
    }
    if (!is_intlike(r.ex_type) && r.ex_type != ET_FLT) {
        object_error(ob, "ex_eval(%d): bad right type %ld",
                     l.ex_type == ET_FLT ? numbers.right_after_float : numbers.right_after_int,
                     r.ex_type);
        return nullptr;
    }
    eval_binary(x, op, &l, &r, result);
    return next;
}

// The kind comes from the node and not from the slot: the cell is copied as it is and labelled
// with that kind, without conversion.
t_ex_ex* eval_var(t_expr* x, t_ex_ex* node, t_ex_ex* result, long kind)
{
    long index = node->ex_cont.v_index;
    if (index < 0 || index >= EX_NVARS) {
        object_error((t_object*)x, "ex_eval: inlet number not set\n");
        return nullptr;
    }
    result->ex_cont = x->exp_var[index].ex_cont;
    result->ex_type = kind;
    // A quoted "$sN" whose slot expr_eval has turned into an integer holds no
    // symbol; reading its number as one would crash the table functions.
    if (kind == ET_SYM && x->exp_var[index].ex_type != ET_SI)
        result->ex_cont.v_sym = nullptr;
    return node + 1;
}

}  // namespace

// Only reports; the caller decides whether to carry on. Text beyond 255 characters is cut off.
extern "C" void run_err(t_expr* x, const char* fmt, ...)
{
    char text[256];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof(text), fmt, ap);
    va_end(ap);
    // Passed as an argument and not as the format, so a percent sign in the finished text, such as
    // one from a table name, is printed literally.
    object_error((t_object*)x, "%s", text);
}

// Evaluates the one subexpression that starts at node and returns the node just after it, which is
// how callers find the next operand. Null means failure, and result then holds nothing to rely on.
extern "C" t_ex_ex* ex_eval(t_expr* x, t_ex_ex* node, t_ex_ex* result)
{
    if (!node)
        return nullptr;
    switch (node->ex_type) {
    case ET_INT:
    case ET_FLT:
    case ET_SYM:
        *result = *node;
        return node + 1;
    case ET_II:
        return eval_var(x, node, result, ET_INT);
    case ET_FI:
        return eval_var(x, node, result, ET_FLT);
    case ET_VSYM:
        return eval_var(x, node, result, ET_SYM);
    // In the node array ET_SI is a symbol variable being indexed, as in '$s1[i]', and takes the
    // index nodes after it as well; ET_VSYM above yields the symbol itself and takes one node.
    case ET_TBL:
    case ET_SI:
        return eval_tab(x, node, result);
    case ET_FUNC:
        return eval_func(x, node, result);
    case ET_OP:
        return eval_op(x, node, result);
    default:
        object_error((t_object*)x, "ex_eval: unexpected type %d", (int)node->ex_type);
        return nullptr;
    }
}

// Takes exactly f_argc subexpressions, from left to right. The called function returns no status,
// so one that reports an error still leaves a value in result and the evaluation continues with
// it.
extern "C" t_ex_ex* eval_func(t_expr* x, t_ex_ex* node, t_ex_ex* result)
{
    t_ex_funcs* f = node->ex_cont.v_func;
    // Must come before the loop, which would otherwise write past the fixed args array.
    if (f->f_argc > EX_MAXFUNCARGS) {
        object_error((t_object*)x, "eval_func: asking too many arguments");
        return nullptr;
    }
    t_ex_ex args[EX_MAXFUNCARGS] = {};
    t_ex_ex* next = node + 1;
    for (long i = 0; i < f->f_argc; i++) {
        next = ex_eval(x, next, &args[i]);
        if (!next)
            return nullptr;
    }
    f->f_func(f->f_argc, args, result, x);
    return next;
}

// Returns null when allocation, parsing or the check of the variable types fails. A non-null types
// needs room for EX_NVARS atoms; only their type field is written.
extern "C" KIV_API t_object* expr_new(long argc, t_atom* argv, t_atom* types)
{
    t_expr* x = (t_expr*)object_alloc(expr_getclass());
    if (!x)
        return nullptr;
    char text[256];
    text[0] = 0;
    argstostr(argc, argv, text, sizeof(text));
    // Cleared before the parse, because the loop after it reads the variable types from these
    // slots.
    for (t_ex_ex& v : x->exp_var)
        v = {};
    x->exp_res = {};
    if (ex_new(x, text)) {
        post("bad expression %s", text);
        object_free(x);
        return nullptr;
    }
    for (int i = 0; i < EX_NVARS; i++) {
        short code;
        switch (x->exp_var[i].ex_type) {
        case ET_END: code = 0; break;
        case ET_II: code = 1; break;
        case ET_FI: code = 2; break;
        case ET_SI: code = 3; break;
        case ET_VI: code = 4; break;
        default:
            // The entries of types before position i have already been written when this path is
            // taken.
            post("expr: bad type (%lx) inlet = %d", x->exp_var[i].ex_type, i);
            object_free(x);
            return nullptr;
        }
        if (types)
            types[i].type = code;
    }
    return (t_object*)x;
}

// Returns 1 on success and 0 on failure. Values stay in the slots between calls, so an argument
// whose type does not fit its variable is skipped and the earlier value is used again.
extern "C" KIV_API long expr_eval(t_object* ob, long argc, t_atom* argv, t_atom* result)
{
    // The class is compared before the cast, since any object can be handed in.
    if (!ob || object_class(ob) != expr_getclass()) {
        post("invalid object for expr_eval");
        return 0;
    }
    t_expr* x = (t_expr*)ob;
    for (long i = 0; i < EX_NVARS; i++) {
        t_ex_ex* v = &x->exp_var[i];
        if (i < argc && argv) {
            const t_atom* a = &argv[i];
            if (a->type == A_LONG && v->ex_type == ET_II)
                v->ex_cont.v_int = a->value.w_long;
            else if (a->type == A_FLOAT && v->ex_type == ET_FI)
                v->ex_cont.v_flt = a->value.w_float;
            else if (a->type == A_SYM && v->ex_type == ET_SI)
                v->ex_cont.v_sym = a->value.w_sym;
        }
        else {
            // Positions beyond the count read as integer 0 from now on.
            v->ex_type = ET_II;
            // The zeroed cell also serves float variables: eval_var copies it for an ET_FI node,
            // which reads it as 0.0.
            v->ex_cont.v_int = 0;
        }
    }
    if (!x->exp_stack || !ex_eval(x, x->exp_stack, &x->exp_res))
        return 0;
    // Checked only after the evaluation, so a caller without a result atom still gets the effects
    // of functions such as store().
    if (!result)
        return 1;
    switch (x->exp_res.ex_type) {
    case ET_INT:
        atom_setlong(result, x->exp_res.ex_cont.v_int);
        break;
    case ET_FLT:
        atom_setfloat(result, x->exp_res.ex_cont.v_flt);
        break;
    case ET_SYM:
        atom_setsym(result, x->exp_res.ex_cont.v_sym);
        break;
    case ET_END:
        result->type = A_NOTHING;
        result->value.w_long = 0;
        break;
    default:
        post("extoa: unknown expr type %ld", x->exp_res.ex_type);
        atom_setlong(result, 0);
        break;
    }
    return 1;
}
