// ifthen.cpp: `if`, the conditional message box: 'if <condition> then
// <message> [else <message>]'. The condition is an expression; the messages
// are message text whose $iN, $fN and $sN stand for the current inputs.

#include <cstdio>
#include <cstring>

#include "kernel/binbuf_internal.h"
#include "kiv/expr.h"
#include "builtins/number_convert.h"
#include "kiv/kernel.h"

namespace {

// Evaluates a condition over up to nine stored inputs and sends one of two prepared messages. The
// constructor splits the arguments at "then" and "else", lets the expression compiler type the
// inputs, and lets the messages type those the condition left open; outlets and inlets are then
// built from the result. Inlet methods store converted values in `args` through ifthen_lst, and
// the left inlet also runs ifthen_bang, which evaluates the condition and hands `args` to the
// chosen message. Positions count from 0 in the arrays but from 1 in the $ words.
enum { IF_NARGS = 9 };

// Argument type codes, as the expression compiler gives them.
enum { IF_NONE = 0, IF_INT = 1, IF_FLOAT = 2, IF_SYM = 3, IF_VAR = 4 };

struct t_ifthen {
    t_object ob;
    t_object* cond;
    void* thenmsg;
    void* thenout;
    void* elsemsg;
    void* elseout;
    t_atom result;
    // The highest position used by the condition or a message, at least 1; it sets how many inlets
    // are made.
    long argc;
    char types[IF_NARGS];
    t_atom args[IF_NARGS];
};

// Where a prepared message goes.
enum msg_target { TO_LEFT, TO_RIGHT, TO_SEND };

t_class* s_ifthen_class = nullptr;


// Compares pointers, which works because gensym gives one symbol per name.
bool is_symbol(const t_atom* a, t_symbol* s) { return a->type == A_SYM && a->value.w_sym == s; }

// Prepares a message: its target from its first word, and its $iN/$fN/$sN
// words as dollar atoms that also type their positions when still untyped.
void* ifthen_initmsg(t_ifthen* x, long ac, t_atom* av, msg_target* target)
{
    static t_symbol* const s_send = gensym("send");
    static t_symbol* const s_out2 = gensym("out2");
    // Room for at least one atom, so an empty message does not ask for a block of size 0.
    t_atom* atoms = (t_atom*)sysmem_newptr((long)sizeof(t_atom) * (ac ? ac : 1));
    if (!atoms)
        return nullptr;
    long n = 0;
    *target = TO_LEFT;
    for (long i = 0; i < ac; i++) {
        t_atom a = av[i];
        if (i == 0 && is_symbol(&a, s_send)) {
            // The word becomes a semicolon atom, which makes the next word the name of the
            // receiver. That is why such a message needs no outlet.
            a.type = A_SEMI;
            a.value.w_long = 0;
            *target = TO_SEND;
        } else if (i == 0 && is_symbol(&a, s_out2)) {
            *target = TO_RIGHT;
            // "out2" only picks the outlet and is left out of the stored message.
            continue;
        } else if (a.type == A_SYM && a.value.w_sym) {
            const char* name = a.value.w_sym->name;
            if (name[0] == '$' && (name[1] == 'i' || name[1] == 'f' || name[1] == 's') &&
                name[2] >= '1' && name[2] <= '9') {
                const int pos = name[2] - '0';
                // The first use decides: a type from the condition stays, and the then message is
                // prepared before the else message. If the condition has $i1, a later $f1 does not
                // change it.
                if (x->types[pos - 1] == IF_NONE)
                    x->types[pos - 1] = name[1] == 'i' ? IF_INT : name[1] == 'f' ? IF_FLOAT : IF_SYM;
                if (pos > x->argc)
                    x->argc = pos;
                // $i2 and $f2 both become dollar atom 2; the letter matters only for the type.
                a.type = A_DOLLAR;
                a.value.w_long = pos;
            }
        }
        atoms[n++] = a;
    }
    auto* b = binbuf_new();
    if (b)
        binbuf_set(b, nullptr, (short)n, atoms);
    sysmem_freeptr(atoms);
    return b;
}

// Also runs on half-built objects from the constructor's failure paths, hence the checks for null.
void ifthen_free(t_ifthen* x)
{
    if (x->thenmsg)
        freeobject((t_object*)x->thenmsg);
    if (x->elsemsg)
        freeobject((t_object*)x->elsemsg);
    if (x->cond)
        object_free(x->cond);
}

void* ifthen_new(t_symbol*, long ac, t_atom* av)
{
    static t_symbol* const s_then = gensym("then");
    static t_symbol* const s_else = gensym("else");
    auto* x = (t_ifthen*)object_alloc(s_ifthen_class);
    if (!x)
        return nullptr;
    // Cleared before anything can fail, since ifthen_free looks at these pointers.
    x->cond = nullptr;
    x->thenmsg = x->elsemsg = nullptr;
    x->thenout = x->elseout = nullptr;

    long then_at = 0;
    while (then_at < ac && !is_symbol(av + then_at, s_then))
        then_at++;
    if (then_at >= ac) {
        object_error(gensym("#B")->thing, "if: missing then");
        object_free(x);
        return nullptr;
    }

    t_atom types[IF_NARGS] = {};
    // Only the words before "then" go to the compiler, which reports each input's type in the type
    // field of the matching atom.
    x->cond = expr_new(then_at, av, types);
    if (!x->cond) {
        object_free(x);
        return nullptr;
    }
    x->argc = 1;
    for (int i = 0; i < IF_NARGS; i++) {
        x->types[i] = (char)types[i].type;
        t_atom* a = x->args + i;
        switch (x->types[i]) {
        case IF_FLOAT:
            atom_setfloat(a, 0.0);
            break;
        case IF_SYM:
            // A symbol that has not arrived reads as the empty one, never as
            // a null symbol that a message would carry out.
            atom_setsym(a, gensym(""));
            break;
        case IF_VAR:
            a->type = A_OBJ;
            a->value.w_obj = nullptr;
            break;
        default:
            atom_setlong(a, 0);
            break;
        }
        // Ends as the highest typed position, even with gaps: $i1 and $i4 give 4.
        if (x->types[i] != IF_NONE)
            x->argc = i + 1;
    }

    // Without an else, else_at ends at ac and the then message takes all the rest. For `$i1 > 5
    // then out2 $i1 else 0`, then_at is 3 and else_at 6, so the messages have 2 words and 1.
    long else_at = then_at + 1;
    while (else_at < ac && !is_symbol(av + else_at, s_else))
        else_at++;
    msg_target then_to = TO_LEFT, else_to = TO_LEFT;
    x->thenmsg = ifthen_initmsg(x, else_at - then_at - 1, av + then_at + 1, &then_to);
    if (else_at < ac)
        x->elsemsg = ifthen_initmsg(x, ac - else_at - 1, av + else_at + 1, &else_to);
    if (!x->thenmsg || (else_at < ac && !x->elsemsg)) {
        object_free(x);
        return nullptr;
    }

    const bool has_else = x->elsemsg != nullptr;
    void* right = nullptr;
    void* left = nullptr;
    // The right outlet is made first, because outlets are added from right to left.
    if (then_to == TO_RIGHT || (has_else && else_to == TO_RIGHT))
        right = outlet_new(x, nullptr);
    // A lone out2 message still gets a left outlet, so that its own outlet remains the second one.
    if (then_to != TO_SEND || (has_else && else_to != TO_SEND))
        left = outlet_new(x, nullptr);
    x->thenout = then_to == TO_RIGHT ? right : then_to == TO_LEFT ? left : nullptr;
    x->elseout = else_to == TO_RIGHT ? right : else_to == TO_LEFT ? left : nullptr;

    char sel[16];
    // Inlets are also added from right to left. Position 1 is skipped because the object's own
    // left inlet serves it.
    for (long pos = x->argc; pos >= 2; pos--) {
        const short index = (short)(pos - 1);
        switch (x->types[index]) {
        case IF_SYM:
            snprintf(sel, sizeof sel, "sm%d", (int)index);
            // Turns a "symbol" message at this inlet into smN, so it is stored without triggering
            // an evaluation.
            inlet4(x, x, "symbol", sel);
            break;
        case IF_FLOAT:
            floatin(x, index);
            break;
        case IF_NONE:
        case IF_INT:
            intin(x, index);
            break;
        default:
            break;
        }
    }
    return x;
}

void ifthen_bang(t_ifthen* x)
{
    // Cleared first, so no bits of the previous result can reach the test below.
    atom_setlong(&x->result, 0);
    if (!expr_eval(x->cond, x->argc, x->args, &x->result))
        return;
    // Any non-zero bits hold: -0.0 and NaN count as true, as does any symbol.
    const bool holds = x->result.value.w_long != 0;
    // When the condition fails and there is no else message, nothing is sent.
    if (holds && x->thenmsg)
        binbuf_eval_dynamic(x->thenmsg, IF_NARGS, x->args, x->thenout, 0);
    else if (!holds && x->elsemsg)
        binbuf_eval_dynamic(x->elsemsg, IF_NARGS, x->args, x->elseout, 0);
}

// Stores the atoms from position p (from 0) on, as far as there are both.
void ifthen_lst(t_ifthen* x, long p, long ac, t_atom* av)
{
    if (ac <= 0 || !av || p < 0 || p >= IF_NARGS)
        return;
    for (long i = 0; i < ac && p + i < IF_NARGS; i++) {
        const long pos = p + i;
        const t_atom* a = av + i;
        t_atom* slot = x->args + pos;
        const int type = x->types[pos];
        // Works because the IF_ codes are compared directly with the atom types; an untyped
        // position takes any atom as it is.
        if (type == IF_NONE || type == a->type)
            *slot = *a;
        else if (type == IF_INT && a->type == A_FLOAT)
            atom_setlong(slot, trunc_long(a->value.w_float));
        else if (type == IF_FLOAT && a->type == A_LONG)
            atom_setfloat(slot, (double)a->value.w_long);
        else
            object_error((t_object*)x, "type conflict, %d, if %d, in %d", (int)pos, type,
                         (int)a->type);
    }
}

void ifthen_int(t_ifthen* x, t_atom_long n)
{
    switch (x->types[0]) {
    case IF_NONE:
    case IF_INT:
        atom_setlong(x->args, n);
        break;
    case IF_FLOAT:
        atom_setfloat(x->args, (double)n);
        break;
    // A number cannot replace a symbol here; the stored value stays and the evaluation still runs.
    default:
        break;
    }
    ifthen_bang(x);
}

void ifthen_float(t_ifthen* x, double f)
{
    switch (x->types[0]) {
    case IF_NONE:
    case IF_FLOAT:
        atom_setfloat(x->args, f);
        break;
    case IF_INT:
        atom_setlong(x->args, trunc_long(f));
        break;
    default:
        break;
    }
    ifthen_bang(x);
}

void ifthen_symbol(t_ifthen* x, t_symbol*, long ac, t_atom* av)
{
    // Fills positions from the first on, so one message can set several inputs before the single
    // evaluation.
    ifthen_lst(x, 0, ac, av);
    ifthen_bang(x);
}

// Stores like ifthen_symbol but does not evaluate, so nothing is output.
void ifthen_set(t_ifthen* x, t_symbol*, long ac, t_atom* av) { ifthen_lst(x, 0, ac, av); }

// inN, ftN and smN store at position N (from 0), the inlet N places right.
template <int N>
void ifthen_in(t_ifthen* x, t_atom_long n)
{
    t_atom a;
    atom_setlong(&a, n);
    ifthen_lst(x, N, 1, &a);
}

template <int N>
void ifthen_ft(t_ifthen* x, double f)
{
    t_atom a;
    atom_setfloat(&a, f);
    ifthen_lst(x, N, 1, &a);
}

// The symbol inlets call this with the whole "symbol" message, and a sender
// of smN itself gives the symbol as its one atom: both forms carry it in av.
template <int N>
void ifthen_sm(t_ifthen* x, t_symbol*, long ac, t_atom* av)
{
    if (ac > 0 && av)
        ifthen_lst(x, N, 1, av);
}

}  // namespace

extern "C" void ifthen_assist(t_object*, void*, long kind, long index, char* text)
{
    if (kind == 1)  // inlet
        snprintf(text, 512, "int = $i%ld, float = $f%ld", index + 1, index + 1);
    else if (index == 0)
        std::strcpy(text, " Message Following \"then\" or \"else\"");
    else
        std::strcpy(text, " Message if \"out2\" Follows then or else");
}

extern "C" void ifthen_initclass(void)
{
    t_class* c = class_new("if", (method)ifthen_new, (method)ifthen_free, (long)sizeof(t_ifthen),
                           nullptr, A_GIMME, 0);
    class_addmethod(c, (method)ifthen_int, "int", A_LONG, 0);
    class_addmethod(c, (method)ifthen_float, "float", A_FLOAT, 0);
    class_addmethod(c, (method)ifthen_bang, "bang", 0);
    class_addmethod(c, (method)ifthen_symbol, "symbol", A_GIMME, 0);
    // Entry i holds the instance for N = i + 1, matching the names built below; the order of all
    // three tables must stay that way.
    const method ins[] = {(method)ifthen_in<1>, (method)ifthen_in<2>, (method)ifthen_in<3>,
                          (method)ifthen_in<4>, (method)ifthen_in<5>, (method)ifthen_in<6>,
                          (method)ifthen_in<7>, (method)ifthen_in<8>, (method)ifthen_in<9>};
    const method fts[] = {(method)ifthen_ft<1>, (method)ifthen_ft<2>, (method)ifthen_ft<3>,
                          (method)ifthen_ft<4>, (method)ifthen_ft<5>, (method)ifthen_ft<6>,
                          (method)ifthen_ft<7>, (method)ifthen_ft<8>, (method)ifthen_ft<9>};
    const method sms[] = {(method)ifthen_sm<1>, (method)ifthen_sm<2>, (method)ifthen_sm<3>,
                          (method)ifthen_sm<4>, (method)ifthen_sm<5>, (method)ifthen_sm<6>,
                          (method)ifthen_sm<7>, (method)ifthen_sm<8>, (method)ifthen_sm<9>};
    char name[16];
    for (int i = 0; i < 9; i++) {
        snprintf(name, sizeof name, "in%d", i + 1);
        class_addmethod(c, ins[i], name, A_LONG, 0);
    }
    for (int i = 0; i < 9; i++) {
        snprintf(name, sizeof name, "ft%d", i + 1);
        class_addmethod(c, fts[i], name, A_FLOAT, 0);
    }
    for (int i = 0; i < 9; i++) {
        snprintf(name, sizeof name, "sm%d", i + 1);
        class_addmethod(c, sms[i], name, A_GIMME, 0);
    }
    class_addmethod(c, (method)ifthen_set, "set", A_GIMME, 0);
    class_addmethod(c, (method)ifthen_assist, "assist", A_CANT, 0);
    class_addmethod(c, (method)stdinletinfo, "inletinfo", A_CANT, 0);
    class_register(gensym("box"), c);
    s_ifthen_class = c;
}
