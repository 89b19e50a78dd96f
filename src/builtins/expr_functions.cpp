// expr_functions.cpp: the functions of the expression language and the
// indexing of named tables ('tab[i]', '$s1[i]').
//
// Tables are reached through table_get on every access, so a table that is
// replaced or resized between evaluations is always read as it is now.
// Every index is brought inside the table before it is read: the integer -1
// names the table, any other negative index reads entry 0 (as store counts
// it), and the rest wrap modulo the count.

#include <cmath>
#include <cstdint>

#include "builtins/expr_internal.h"
#include "builtins/number_convert.h"
#include "kiv/kernel.h"
#include "kiv/tables.h"

namespace {

typedef t_atom_ulong u64;


// Makes no type check: a symbol argument has its v_int member read as a number. Functions that
// need a symbol go through table_arg.
t_atom_long arg_long(const t_ex_ex* n)
{
    return n->ex_type == ET_FLT ? trunc_long(n->ex_cont.v_flt) : n->ex_cont.v_int;
}

double arg_double(const t_ex_ex* n)
{
    return n->ex_type == ET_FLT ? n->ex_cont.v_flt : (double)n->ex_cont.v_int;
}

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

// The entries and count of the named table; false when the name names none.
// A table without data reads as empty.
bool table_entries(t_symbol* name, t_atom_long** entries, long* count)
{
    t_atom_long** handle = nullptr;
    long size = 0;
    // On false the outputs stay unset, so callers may read them only after true. Even then the
    // count can be 0 with null entries, and it has to be checked before an entry is read or a
    // modulo taken.
    if (!name || table_get(name, &handle, &size) != 0)
        return false;
    *entries = handle ? *handle : nullptr;
    *count = *entries && size > 0 ? size : 0;
    return true;
}

// The table name argument of a table function, or null after reporting.
t_symbol* table_arg(t_expr* x, const t_ex_ex* arg, const char* fname)
{
    if (arg->ex_type != ET_SYM || !arg->ex_cont.v_sym) {
        run_err(x, "%s: need a table name", fname);
        return nullptr;
    }
    return arg->ex_cont.v_sym;
}

// ---- arithmetic ----

void ex_min(long, t_ex_ex* argv, t_ex_ex* r, t_expr*)
{
    *r = arg_double(&argv[0]) < arg_double(&argv[1]) ? argv[0] : argv[1];
}

// Compares as doubles but copies the winning cell with its type: max(2, 1.5) is the integer 2 and
// max(2, 2.5) the float 2.5. A tie goes to the second argument, so max(2, 2.0) is a float.
void ex_max(long, t_ex_ex* argv, t_ex_ex* r, t_expr*)
{
    *r = arg_double(&argv[0]) > arg_double(&argv[1]) ? argv[0] : argv[1];
}

void ex_toint(long, t_ex_ex* argv, t_ex_ex* r, t_expr*) { set_int(r, arg_long(&argv[0])); }

void ex_tofloat(long, t_ex_ex* argv, t_ex_ex* r, t_expr*) { set_float(r, arg_double(&argv[0])); }

// Two integer arguments give an integer, so pow(2, -1) truncates 0.5 to 0, while pow(2.0, -1)
// gives 0.5.
void ex_pow(long, t_ex_ex* argv, t_ex_ex* r, t_expr*)
{
    double p = pow(arg_double(&argv[0]), arg_double(&argv[1]));
    if (argv[0].ex_type != ET_FLT && argv[1].ex_type != ET_FLT)
        set_int(r, trunc_long(p));
    else
        set_float(r, p);
}

// Defines a one-argument function whose result is a float even for an integer argument: sqrt(9)
// gives 3.0.
#define EX_FLOAT_FUNC(fname, cfunc)                                  \
    void fname(long, t_ex_ex* argv, t_ex_ex* r, t_expr*)              \
    {                                                                 \
        set_float(r, cfunc(arg_double(&argv[0])));                    \
    }

// Mind the names: ex_log is the base 10 logarithm, while the expression name "log" is bound to
// ex_ln in g_ex_funcs.
EX_FLOAT_FUNC(ex_sqrt, sqrt)
EX_FLOAT_FUNC(ex_exp, exp)
EX_FLOAT_FUNC(ex_log, log10)
EX_FLOAT_FUNC(ex_ln, log)
EX_FLOAT_FUNC(ex_sin, sin)
EX_FLOAT_FUNC(ex_cos, cos)
EX_FLOAT_FUNC(ex_tan, tan)
EX_FLOAT_FUNC(ex_asin, asin)
EX_FLOAT_FUNC(ex_acos, acos)
EX_FLOAT_FUNC(ex_atan, atan)
EX_FLOAT_FUNC(ex_sinh, sinh)
EX_FLOAT_FUNC(ex_cosh, cosh)
EX_FLOAT_FUNC(ex_tanh, tanh)

void ex_atan2(long, t_ex_ex* argv, t_ex_ex* r, t_expr*)
{
    // The first argument is y and the second x, as in the C function.
    set_float(r, atan2(arg_double(&argv[0]), arg_double(&argv[1])));
}

void ex_fact(long, t_ex_ex* argv, t_ex_ex* r, t_expr*)
{
    // Exact up to fact(20) = 2432902008176640000; from 21 on the product no longer fits and wraps.
    t_atom_long n = arg_long(&argv[0]);
    // 0 and negatives give 0. From 66 on the product holds 2^64 and wraps to
    // 0, so the loop never needs to run further.
    if (n <= 0 || n >= 66) {
        set_int(r, 0);
        return;
    }
    u64 product = 1;
    for (t_atom_long i = 2; i <= n; i++)
        product *= (u64)i;
    set_int(r, (t_atom_long)product);
}

// Keeps the low 16 bits and reads them as signed: 70000 becomes 4464 and 40000 becomes -25536.
t_atom_long narrow16(t_atom_long v) { return (t_atom_long)(int16_t)(uint16_t)(u64)v; }

// Scales a 15-bit random number to the span. random(0, 10) yields at most 10 * 32767 >> 15 = 9, so
// an upper second bound is never reached; with the bounds swapped, random(10, 0) rounds down and
// can reach both 10 and 0. The narrowing keeps the product below 2^31.
void ex_random(long, t_ex_ex* argv, t_ex_ex* r, t_expr*)
{
    t_atom_long low = narrow16(arg_long(&argv[0]));
    t_atom_long high = narrow16(arg_long(&argv[1]));
    t_atom_long rnd = rerand() & 0x7fff;
    t_atom_long scaled = (high - low) * rnd;
    // An arithmetic shift right by 15, spelled out for negative spans.
    t_atom_long shifted = scaled < 0 ? ~((~scaled) >> 15) : scaled >> 15;
    set_int(r, low + shifted);
}

// Keeps the type of its argument; a symbol passes through unchanged, and the most negative integer
// wraps to itself.
void ex_abs(long, t_ex_ex* argv, t_ex_ex* r, t_expr*)
{
    *r = argv[0];
    if (r->ex_type == ET_FLT)
        r->ex_cont.v_flt = fabs(r->ex_cont.v_flt);
    else if (r->ex_type == ET_INT && r->ex_cont.v_int < 0)
        r->ex_cont.v_int = (t_atom_long)(0 - (u64)r->ex_cont.v_int);
}

// Only the lowest bit of the truncated argument counts: 5 gives 127 and 4 gives 0.
void ex_bitfill(long, t_ex_ex* argv, t_ex_ex* r, t_expr*)
{
    set_int(r, (arg_long(&argv[0]) & 1) ? 127 : 0);
}

void ex_checksum(long, t_ex_ex* argv, t_ex_ex* r, t_expr* x)
{
    // The formatter is whatever object is bound to this symbol at the moment of the call; with
    // none bound the function reports and gives 0.
    t_object* formatter = gensym("__sxformat__")->thing;
    if (!formatter) {
        run_err(x, "checksum: no current object");
        set_int(r, 0);
        return;
    }
    unsigned char sum = 0;
    // The method is called through this cast, so the "checksum" method of the bound object has to
    // have exactly this signature; the compiler cannot check it.
    typedef void* (*checksum_fn)(t_object*, t_atom_long, t_atom_long, t_atom_long,
                                 unsigned char*);
    method m = getfn(formatter, gensym("checksum"));
    if (m)
        ((checksum_fn)m)(formatter, arg_long(&argv[0]), arg_long(&argv[1]), arg_long(&argv[2]),
                         &sum);
    // The sum is one byte, so the result lies in 0 to 255, and it is 0 when no method is found.
    set_int(r, sum);
}

// ---- tables ----

void ex_size(long, t_ex_ex* argv, t_ex_ex* r, t_expr* x)
{
    // Set first so that every early exit leaves a valid 0: a void function cannot tell eval_func
    // that it failed.
    set_int(r, 0);
    t_symbol* name = table_arg(x, &argv[0], "size");
    t_atom_long* entries;
    long count;
    if (name && table_entries(name, &entries, &count))
        set_int(r, count);
}

void ex_sum(long, t_ex_ex* argv, t_ex_ex* r, t_expr* x)
{
    set_int(r, 0);
    t_symbol* name = table_arg(x, &argv[0], "sum");
    t_atom_long* entries;
    long count;
    if (name && table_entries(name, &entries, &count))
        set_int(r, ex_tablesum(entries, count, 0, count));
}

void ex_avg(long, t_ex_ex* argv, t_ex_ex* r, t_expr* x)
{
    set_int(r, 0);
    t_symbol* name = table_arg(x, &argv[0], "avg");
    t_atom_long* entries;
    long count;
    // The count test guards the division. The quotient is an integer, so entries 3 and 4 average
    // to 7 / 2 = 3.
    if (name && table_entries(name, &entries, &count) && count > 0)
        set_int(r, ex_tablesum(entries, count, 0, count) / count);
}

// The range arguments of Sum and Avg. The lower bound counts from 0; the upper
// one is the count for -1 and anything past the end.
bool range_args(t_expr* x, const t_ex_ex* argv, const char* fname, t_atom_long* low,
                t_atom_long* high)
{
    // Floats are refused here and not truncated. The upper bound is handed on as given, because
    // the table's count is not known yet.
    if (argv[1].ex_type != ET_INT || argv[2].ex_type != ET_INT) {
        run_err(x, "%s: boundries have to be int values", fname);
        return false;
    }
    *low = argv[1].ex_cont.v_int < 0 ? 0 : argv[1].ex_cont.v_int;
    *high = argv[2].ex_cont.v_int;
    return true;
}

void ex_Sum(long, t_ex_ex* argv, t_ex_ex* r, t_expr* x)
{
    set_int(r, 0);
    t_symbol* name = table_arg(x, &argv[0], "Sum");
    t_atom_long low, high;
    if (!name || !range_args(x, argv, "Sum", &low, &high))
        return;
    t_atom_long* entries;
    long count;
    if (!table_entries(name, &entries, &count))
        return;
    // The upper bound is exclusive: Sum over 1 to 3 adds entries 1 and 2. After this limit and the
    // low < high test both bounds lie within the count, so the casts to long lose nothing.
    if (high == -1 || high > count)
        high = count;
    if (low < high)
        set_int(r, ex_tablesum(entries, count, (long)low, (long)high));
}

void ex_Avg(long, t_ex_ex* argv, t_ex_ex* r, t_expr* x)
{
    set_int(r, 0);
    t_symbol* name = table_arg(x, &argv[0], "Avg");
    t_atom_long low, high;
    if (!name || !range_args(x, argv, "Avg", &low, &high))
        return;
    // Positions past the end weigh in as zeros: on a table of four entries, the range 0 to 10
    // divides their sum by 10.
    t_atom_long span = high - low;  // from the arguments, before the end is limited
    t_atom_long* entries;
    long count;
    if (span <= 0 || !table_entries(name, &entries, &count))
        return;
    if (high == -1 || high > count)
        high = count;
    if (low < high)
        set_int(r, ex_tablesum(entries, count, (long)low, (long)high) / span);
}

void ex_store(long, t_ex_ex* argv, t_ex_ex* r, t_expr* x)
{
    set_int(r, 0);
    t_symbol* name = table_arg(x, &argv[0], "store");
    if (!name)
        return;
    if (argv[1].ex_type != ET_INT || argv[2].ex_type != ET_INT) {
        run_err(x, "store: arguments have to be integer");
        return;
    }
    t_atom_long index = argv[1].ex_cont.v_int;
    t_atom_long value = argv[2].ex_cont.v_int;
    t_atom_long* entries;
    long count;
    if (table_entries(name, &entries, &count) && count > 0) {
        // With 8 entries, index 10 writes entry 2. Here -1 is an ordinary negative index and
        // writes entry 0.
        entries[index < 0 ? 0 : index % count] = value;
        table_dirty(name);
    }
    // The value is returned even when no such table exists or it is empty, and that case is not
    // reported.
    set_int(r, value);
}

}  // namespace

// Each row holds name, function and argument count. The count decides how many subexpressions
// eval_func takes, so it has to cover the highest argv index the function reads and stay within
// EX_MAXFUNCARGS. "sum" and "Sum" differ only in case, so a lookup has to be case sensitive. The
// null row marks the end.
t_ex_funcs g_ex_funcs[] = {
    {"min", ex_min, 2},
    {"max", ex_max, 2},
    {"int", ex_toint, 1},
    {"float", ex_tofloat, 1},
    {"pow", ex_pow, 2},
    {"sqrt", ex_sqrt, 1},
    {"exp", ex_exp, 1},
    {"log10", ex_log, 1},
    {"ln", ex_ln, 1},
    {"log", ex_ln, 1},
    {"sin", ex_sin, 1},
    {"cos", ex_cos, 1},
    {"tan", ex_tan, 1},
    {"asin", ex_asin, 1},
    {"acos", ex_acos, 1},
    {"atan", ex_atan, 1},
    {"atan2", ex_atan2, 2},
    {"sinh", ex_sinh, 1},
    {"cosh", ex_cosh, 1},
    {"tanh", ex_tanh, 1},
    {"fact", ex_fact, 1},
    {"random", ex_random, 2},
    {"abs", ex_abs, 1},
    {"size", ex_size, 1},
    {"sum", ex_sum, 1},
    {"Sum", ex_Sum, 3},
    {"avg", ex_avg, 1},
    {"Avg", ex_Avg, 3},
    {"store", ex_store, 3},
    {"checksum", ex_checksum, 3},
    {"bitfill", ex_bitfill, 1},
    {nullptr, nullptr, 0},
};

// Adds the entries from low up to but not including high, after clipping both to the table; an
// empty range or null entries give 0, and the sum wraps on overflow.
extern "C" t_atom_long ex_tablesum(const t_atom_long* entries, long count, long low, long high)
{
    if (!entries)
        return 0;
    if (low < 0)
        low = 0;
    if (high > count)
        high = count;
    u64 sum = 0;
    for (long i = low; i < high; i++)
        sum += (u64)entries[i];
    return (t_atom_long)sum;
}

// Returns 0 on success and 1 after reporting an error, which eval_tab turns into a null that ends
// the whole evaluation.
extern "C" long kiv_ex_tab(t_expr* x, t_symbol* name, t_ex_ex* index, t_ex_ex* result)
{
    t_atom_long* entries;
    long count;
    if (!table_entries(name, &entries, &count)) {
        set_int(result, 0);
        run_err(x, "no such table \"%s\"", name ? name->name : "");
        return 1;
    }
    // An empty table reads as 0 without an error. This has to precede the modulo operations, which
    // would divide by zero.
    if (count == 0) {
        set_int(result, 0);
        return 0;
    }
    if (index->ex_type == ET_INT) {
        t_atom_long i = index->ex_cont.v_int;
        // The result is the name as a symbol, the form that table_arg accepts.
        if (i == -1) {
            result->ex_type = ET_SYM;
            result->ex_cont.v_sym = name;
            return 0;
        }
        set_int(result, entries[i < 0 ? 0 : i % count]);
        return 0;
    }
    // A float index interpolates between neighbours: with entries 10 and 20, index 0.25 adds the
    // truncated 2.5 to 10 and gives 12.
    if (index->ex_type == ET_FLT) {
        double f = index->ex_cont.v_flt;
        t_atom_long whole = trunc_long(f);
        double frac = f - (double)whole;
        t_atom_long i = whole % count;
        // A negative or NaN index reads entry 0 without interpolation; NaN is the one value that
        // differs from itself. So -1.0, unlike the integer -1, does not name the table.
        if (f < 0 || frac != frac) {
            i = 0;
            frac = 0;
        }
        u64 v = (u64)entries[i];
        // The last entry has no right neighbour and is returned as it is: in a table of four,
        // index 3.5 gives entry 3.
        if (i != count - 1) {
            float step = (float)(t_atom_long)((u64)entries[i + 1] - (u64)entries[i]);
            v += (u64)trunc_long((double)step * frac);
        }
        set_int(result, (t_atom_long)v);
        return 0;
    }
    run_err(x, "bad argument for table \"%s\"", name->name);
    return 1;
}

// The index is a full subexpression starting at the next node, so it may itself contain operators,
// functions or other tables. The node returned is the one after the index.
extern "C" t_ex_ex* eval_tab(t_expr* x, t_ex_ex* node, t_ex_ex* result)
{
    t_symbol* name;
    if (node->ex_type == ET_TBL)
        name = node->ex_cont.v_sym;
    else if (node->ex_type == ET_SI) {
        long var = node->ex_cont.v_index;
        // Only a slot that still holds the symbol kind holds a symbol: expr_eval
        // turns unfed slots into integers.
        name = var >= 0 && var < EX_NVARS && x->exp_var[var].ex_type == ET_SI
                   ? x->exp_var[var].ex_cont.v_sym
                   : nullptr;
        if (!name) {
            run_err(x, "no string for inlet %ld", var);
            return nullptr;
        }
    }
    else {
        run_err(x, "eval_tbl: bad type %ld", node->ex_type);
        return nullptr;
    }
    t_ex_ex index = {};
    t_ex_ex* next = ex_eval(x, node + 1, &index);
    if (!next)
        return nullptr;
    // An unknown table stops the evaluation here, whereas size() or sum() on an unknown name gives
    // 0 and lets it continue.
    if (kiv_ex_tab(x, name, &index, result))
        return nullptr;
    return next;
}
