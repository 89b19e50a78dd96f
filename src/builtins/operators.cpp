// operators.cpp: the two-operand operator boxes (+, -, *, /, comparisons,
// logic, bit operations, %, shifts). Each operator has an integer class and
// most a float class of the same name; the integer class is registered first,
// so its constructor is the one every box reaches and it picks the variant.

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>

#include "kernel/creation_internal.h"
#include "kiv/jbox.h"
#include "builtins/number_convert.h"
#include "kiv/kernel.h"

namespace {

// Each box stores a left and a right operand; a number at the left inlet triggers the calculation,
// one at the right only replaces the operand. A record points to its row in s_ops, and the row's
// index is the operator code that the result functions switch on. obj2_init fills in the class
// pointers of the rows, which binop_new needs to allocate the integer or float record. Division
// and modulo treat their right operand specially both when a box is created and when the operand
// changes, and these places must agree.
typedef t_atom_ulong u64;

// The order must match the rows of s_ops and the entries of s_constructors, because codes are
// found by subtracting the table's address from a row pointer.
enum binop_code {
    OP_PLUS,
    OP_MINUS,
    OP_TIMES,
    OP_DIV,
    OP_GT,
    OP_GE,
    OP_LT,
    OP_LE,
    OP_EQ,
    OP_NE,
    OP_LOGAND,
    OP_BITAND,
    OP_LOGOR,
    OP_BITOR,
    OP_MOD,
    OP_SHR,
    OP_SHL,
    OP_COUNT
};

struct binop_desc {
    const char* name;
    const char* longname;
    // Without a float class, a box with a float argument is refused by binop_new.
    bool has_float;
    // False for the comparisons, whose float variant sends 0 or 1 as an integer. The outlet type
    // in binop_new and the send in binop_flt_bang both follow this flag.
    bool float_sends_float;
    t_class* fix_class;
    t_class* flt_class;
};

binop_desc s_ops[OP_COUNT] = {
    {"+", "plus", true, true, nullptr, nullptr},
    {"-", "minus", true, true, nullptr, nullptr},
    {"*", "times", true, true, nullptr, nullptr},
    {"/", "div", true, true, nullptr, nullptr},
    {">", "greaterthan", true, false, nullptr, nullptr},
    {">=", "greaterthaneq", true, false, nullptr, nullptr},
    {"<", "lessthan", true, false, nullptr, nullptr},
    {"<=", "lessthaneq", true, false, nullptr, nullptr},
    {"==", "equals", true, false, nullptr, nullptr},
    {"!=", "notequals", true, false, nullptr, nullptr},
    {"&&", "logand", false, false, nullptr, nullptr},
    {"&", "bitand", false, false, nullptr, nullptr},
    {"||", "logor", false, false, nullptr, nullptr},
    {"|", "bitor", false, false, nullptr, nullptr},
    {"%", "modulo", true, true, nullptr, nullptr},
    {">>", "shiftright", false, false, nullptr, nullptr},
    {"<<", "shiftleft", false, false, nullptr, nullptr},
};

// Has the same members as t_binop_flt but integer operands; op must point into s_ops, as its
// distance from the start gives the code.
struct t_binop_fix {
    t_object ob;
    t_atom_long left;
    t_atom_long right;
    void* outlet;
    const binop_desc* op;
};

struct t_binop_flt {
    t_object ob;
    double left;
    // For division this holds the reciprocal of the divisor, not the divisor.
    double right;
    void* outlet;
    const binop_desc* op;
};


// Arithmetic wraps at 64 bits; it is done on unsigned words so that no input
// (the most negative number divided by -1 among them) can trap or be undefined.
t_atom_long binop_fix_result(int code, t_atom_long l, t_atom_long r)
{
    const u64 ul = (u64)l;
    const u64 ur = (u64)r;
    switch (code) {
    case OP_PLUS:
        return (t_atom_long)(ul + ur);
    case OP_MINUS:
        return (t_atom_long)(ul - ur);
    case OP_TIMES:
        return (t_atom_long)(ul * ur);
    case OP_DIV:
        if (r == -1)
            return (t_atom_long)(0 - ul);
        // Integer division cuts toward zero, -7 / 2 giving -3, and a zero divisor returns the left
        // operand unchanged.
        return r ? l / r : l;
    case OP_GT:
        return l > r;
    case OP_GE:
        return l >= r;
    case OP_LT:
        return l < r;
    case OP_LE:
        return l <= r;
    case OP_EQ:
        return l == r;
    case OP_NE:
        return l != r;
    case OP_LOGAND:
        return l && r;
    case OP_BITAND:
        return l & r;
    case OP_LOGOR:
        return l || r;
    case OP_BITOR:
        return l | r;
    case OP_MOD:
        // Every integer leaves remainder 0 for -1, and answering here avoids the overflow of the
        // most negative number. Otherwise the remainder has the sign of the left operand: -7 % 3
        // is -1.
        if (r == -1)
            return 0;
        return r ? l % r : 0;
    case OP_SHR:
        // Sign-keeping: the compiler's right shift of a signed word is arithmetic.
        return l >> (r & 63);
    case OP_SHL:
        // Only the low six bits of the count are used, since shifting a 64-bit word by 64 or more
        // is undefined: a count of 65 shifts by 1 and -1 shifts by 63.
        return (t_atom_long)(ul << (r & 63));
    default:
        return 0;
    }
}

void binop_fix_bang(t_binop_fix* x)
{
    // The result is worked out anew from the stored operands and not kept, so a bang after a
    // change of the right operand uses the new one.
    outlet_int(x->outlet, binop_fix_result((int)(x->op - s_ops), x->left, x->right));
}

void binop_fix_int(t_binop_fix* x, t_atom_long n)
{
    x->left = n;
    binop_fix_bang(x);
}

// trunc_long keeps huge floats and NaN defined: 1e30 becomes the largest integer and NaN becomes
// 0.
void binop_fix_float(t_binop_fix* x, double f) { binop_fix_int(x, trunc_long(f)); }

void binop_fix_set(t_binop_fix* x, t_atom_long n) { x->left = n; }

void binop_fix_in1(t_binop_fix* x, t_atom_long n) { x->right = n; }

// The divisor of / and % is never 0.
void binop_fix_in1_nonzero(t_binop_fix* x, t_atom_long n) { x->right = n ? n : 1; }

void binop_flt_bang(t_binop_flt* x)
{
    const double l = x->left;
    const double r = x->right;
    double value = 0.0;
    long truth = 0;
    // Arithmetic fills value and comparisons fill truth; the flag after the switch picks the one
    // to send, so a new case has to set the variable that matches its row.
    switch ((int)(x->op - s_ops)) {
    case OP_PLUS:
        value = l + r;
        break;
    case OP_MINUS:
        value = l - r;
        break;
    case OP_TIMES:
        value = l * r;
        break;
    case OP_DIV:
        value = l * r;  // the right operand holds the reciprocal
        break;
    case OP_MOD:
        // The result has the sign of the left operand: -7.5 with 2 gives -1.5.
        value = std::fmod(l, r);
        break;
    case OP_GT:
        truth = l > r;
        break;
    case OP_GE:
        truth = l >= r;
        break;
    case OP_LT:
        truth = l < r;
        break;
    case OP_LE:
        truth = l <= r;
        break;
    case OP_EQ:
        truth = l == r;
        break;
    case OP_NE:
        truth = l != r;
        break;
    default:
        break;
    }
    if (x->op->float_sends_float)
        outlet_float(x->outlet, value);
    else
        outlet_int(x->outlet, truth);
}

void binop_flt_float(t_binop_flt* x, double f)
{
    x->left = f;
    binop_flt_bang(x);
}

void binop_flt_int(t_binop_flt* x, t_atom_long n) { binop_flt_float(x, (double)n); }

void binop_flt_set(t_binop_flt* x, double f) { x->left = f; }

void binop_flt_ft1(t_binop_flt* x, double f) { x->right = f; }

// A divisor of 4 is kept as 0.25, and a left operand of 10 then gives 10 * 0.25 = 2.5. binop_new
// has to store the starting divisor in the same form.
void binop_flt_ft1_recip(t_binop_flt* x, double f) { x->right = 1.0 / f; }

void* binop_new(const binop_desc* op, long ac, t_atom* av)
{
    t_atom arg;
    // The type of the first argument picks the variant: 5 gives an integer box, 5. a float box,
    // and no argument an integer box with right operand 0. Further arguments are ignored.
    if (ac > 0)
        arg = av[0];
    else
        atom_setlong(&arg, 0);
    const int code = (int)(op - s_ops);

    if (arg.type == A_FLOAT) {
        if (!op->flt_class) {
            object_error(gensym("#B")->thing, "int only");
            return nullptr;
        }
        auto* x = (t_binop_flt*)object_alloc(op->flt_class);
        if (!x)
            return nullptr;
        x->op = op;
        x->left = 0.0;
        x->right = arg.value.w_float;
        if (code == OP_DIV)
            x->right = 1.0 / x->right;
        else if (code == OP_MOD && x->right == 0.0)
            x->right = 1.0;  // as the integer variant: the remainder never starts out failing
        x->outlet = op->float_sends_float ? (void*)floatout(x) : (void*)intout(x);
        // Floats at this inlet arrive as ft1, and integers at the integer variant's inlet as in1;
        // mkflt and mkfix register the handlers under those names.
        floatin(x, 1);
        return x;
    }

    auto* x = (t_binop_fix*)object_alloc(op->fix_class);
    if (!x)
        return nullptr;
    x->op = op;
    x->left = 0;
    // A symbol as argument counts as 0, which the next step turns into 1 for division and modulo.
    x->right = arg.type == A_LONG ? arg.value.w_long : 0;
    if ((code == OP_DIV || code == OP_MOD) && x->right == 0)
        x->right = 1;
    x->outlet = intout(x);
    intin(x, 1);
    return x;
}

// The kernel calls a constructor without saying which operator is meant, so each operator gets its
// own small function that passes its row.
#define BINOP_CONSTRUCTOR(fn, code) \
    void* fn(t_symbol*, long ac, t_atom* av) { return binop_new(&s_ops[code], ac, av); }

BINOP_CONSTRUCTOR(plus_new, OP_PLUS)
BINOP_CONSTRUCTOR(minus_new, OP_MINUS)
BINOP_CONSTRUCTOR(times_new, OP_TIMES)
BINOP_CONSTRUCTOR(div_new, OP_DIV)
BINOP_CONSTRUCTOR(gt_new, OP_GT)
BINOP_CONSTRUCTOR(ge_new, OP_GE)
BINOP_CONSTRUCTOR(lt_new, OP_LT)
BINOP_CONSTRUCTOR(le_new, OP_LE)
BINOP_CONSTRUCTOR(eq_new, OP_EQ)
BINOP_CONSTRUCTOR(ne_new, OP_NE)
BINOP_CONSTRUCTOR(logand_new, OP_LOGAND)
BINOP_CONSTRUCTOR(bitand_new, OP_BITAND)
BINOP_CONSTRUCTOR(logor_new, OP_LOGOR)
BINOP_CONSTRUCTOR(bitor_new, OP_BITOR)
BINOP_CONSTRUCTOR(mod_new, OP_MOD)
BINOP_CONSTRUCTOR(shr_new, OP_SHR)
BINOP_CONSTRUCTOR(shl_new, OP_SHL)

#undef BINOP_CONSTRUCTOR

const method s_constructors[OP_COUNT] = {
    (method)plus_new,   (method)minus_new,  (method)times_new, (method)div_new,
    (method)gt_new,     (method)ge_new,     (method)lt_new,    (method)le_new,
    (method)eq_new,     (method)ne_new,     (method)logand_new, (method)bitand_new,
    (method)logor_new,  (method)bitor_new,  (method)mod_new,   (method)shr_new,
    (method)shl_new,
};

// The operator's word of its box text; the assist text of the outlet names it.
long binop_opname(t_object* x, char* text)
{
    // The caller's buffer must hold 256 bytes, the longest name plus its terminator.
    enum { kMaxName = 255 };
    t_object* box = nullptr;
    if (object_obex_lookup(x, gensym("#B"), &box) || !box)
        return -1;
    t_class* c = object_class(box);
    if (!c || !(c->c_flags & CLASS_FLAG_BOX))
        return -1;
    t_atombuf* atoms = ((t_jbox*)box)->textatoms;
    if (!atoms || atoms->a_argc <= 0)
        return -1;
    char** h = sysmem_newhandle(0);
    long size = 0;
    if (!h)
        return -1;
    if (atombuf_totext(atoms, h, &size) || size <= 0) {
        sysmem_freehandle(h);
        return -1;
    }
    long n = 0;
    // The name ends at the first space, so a box reading + 5 gives +. The size is tested first, so
    // the scan stays inside the text without relying on a terminator.
    while (n < size && n < kMaxName && (*h)[n] != ' ' && (*h)[n] != '\0')
        n++;
    std::memcpy(text, *h, (size_t)n);
    text[n] = '\0';
    sysmem_freehandle(h);
    return 0;
}

void binop_assist(t_object* x, void*, long kind, long index, char* text)
{
    if (kind == 1) {  // inlet
        if (index == 0)
            std::strcpy(text, "Set Left Operand, Trigger the Calculation");
        else if (index == 1)
            std::strcpy(text, "Set Right Operand");
        else
            text[0] = '\0';
        return;
    }
    char name[256];
    // An object without a box, or with an empty one, fails here and gets the plain text.
    if (binop_opname(x, name) == 0)
        snprintf(text, 512, "Result = Left %s Right", name);
    else
        std::strcpy(text, "Result");
}

// The steps both variants share. It also runs for an operator's second class, so the long name is
// entered again with the same values.
void binop_register(t_class* c, const binop_desc* op)
{
    class_addmethod(c, (method)binop_assist, "assist", A_CANT, 0);
    class_addmethod(c, (method)stdinletinfo, "inletinfo", A_CANT, 0);
    class_addmethod(c, (method)binop_opname, "opname", A_CANT, 0);
    c->c_filename = gensym(op->longname);
    class_register(gensym("box"), c);
    nametab_add(gensym(op->name), gensym(op->longname), gensym(""));
}

void mkfix(binop_desc* op)
{
    const int code = (int)(op - s_ops);
    t_class* c = class_new(op->name, s_constructors[code], nullptr, sizeof(t_binop_fix), nullptr,
                           A_GIMME, 0);
    // On failure the row's class pointer stays null and the operator is not registered.
    if (!c)
        return;
    class_addmethod(c, (method)binop_fix_int, "int", A_LONG, 0);
    class_addmethod(c, (method)binop_fix_bang, "bang", 0);
    class_addmethod(c, (method)binop_fix_set, "set", A_LONG, 0);
    class_addmethod(c, (method)binop_fix_float, "float", A_FLOAT, 0);
    // The same guard as in binop_new, for operands that arrive later: a 0 at the right inlet
    // becomes 1.
    if (code == OP_DIV || code == OP_MOD)
        class_addmethod(c, (method)binop_fix_in1_nonzero, "in1", A_LONG, 0);
    else
        class_addmethod(c, (method)binop_fix_in1, "in1", A_LONG, 0);
    binop_register(c, op);
    op->fix_class = c;
}

void mkflt(binop_desc* op)
{
    const int code = (int)(op - s_ops);
    // The constructor is the same as for the integer class, so whichever class a box is made
    // through, its argument still decides the variant.
    t_class* c = class_new(op->name, s_constructors[code], nullptr, sizeof(t_binop_flt), nullptr,
                           A_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, (method)binop_flt_int, "int", A_LONG, 0);
    class_addmethod(c, (method)binop_flt_bang, "bang", 0);
    class_addmethod(c, (method)binop_flt_set, "set", A_FLOAT, 0);
    class_addmethod(c, (method)binop_flt_float, "float", A_FLOAT, 0);
    // Only division needs its own handler, because its result function multiplies by the stored
    // operand.
    if (code == OP_DIV)
        class_addmethod(c, (method)binop_flt_ft1_recip, "ft1", A_FLOAT, 0);
    else
        class_addmethod(c, (method)binop_flt_ft1, "ft1", A_FLOAT, 0);
    binop_register(c, op);
    op->flt_class = c;
}

}  // namespace

extern "C" void obj2_init(void)
{
    // References are needed in both loops, since mkfix and mkflt write the new classes into the
    // rows that binop_new later reads.
    for (binop_desc& op : s_ops)
        mkfix(&op);
    for (binop_desc& op : s_ops)
        if (op.has_float)
            mkflt(&op);
}
