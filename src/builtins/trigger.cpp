// trigger.cpp: `trigger` (alias `t`), which sends one message out of several
// outlets, converted per outlet, strictly from right to left.

#include <cstdio>
#include <cstring>

#include "kiv/kernel.h"

namespace {

// trigger_item_from_atom picks the kind once, at creation, and trigger_output switches on it for
// each message. The CONST kinds send a stored value and TRIGGER_BANG a bang, whatever came in; the
// other kinds depend on the input.
enum trigger_kind : short {
    TRIGGER_INTCONST,
    TRIGGER_FLOATCONST,
    TRIGGER_SYMCONST,
    TRIGGER_INT,
    TRIGGER_FLOAT,
    TRIGGER_LIST,
    TRIGGER_SYMBOL,
    TRIGGER_BANG,
    TRIGGER_PASS,
};

// The member of `constant` that may be read follows from `kind`: w_long for TRIGGER_INTCONST,
// w_float for TRIGGER_FLOATCONST, w_sym for TRIGGER_SYMCONST. The two have to be set together.
struct t_trigger_item {
    short kind;
    union word constant;
    void* outlet;
};

// items[0] belongs to the leftmost outlet and items[count - 1] to the rightmost. The array has
// room for one item even when count is 0.
struct t_trigger {
    t_object ob;
    t_atom_long count;
    t_trigger_item* items;
};

// What every input is reduced to before the items are visited.
enum input_kind { INPUT_INT, INPUT_FLOAT, INPUT_MESSAGE, INPUT_LIST };

// Built on the stack by an input handler and used for one call of trigger_output. The atoms still
// belong to the caller; the pointer is null for numbers and for a bang.
struct trigger_input {
    t_atom_long ival;
    double fval;
    t_symbol* sym;       // selector of bang and anything, or a list's leading symbol
    t_symbol* whole;     // selector for whole-message output, empty for numbers and lists
    long count;          // 0 bang, -1 int, -2 float, else the atom count
    t_atom* atoms;
    input_kind kind;
    long type;           // A_LONG, A_FLOAT, or the leading atom's type for a list
};

t_class* s_trigger_class = nullptr;

// Marks an input without a selector. trigger_output compares `whole` with this pointer to tell a
// list from a message, so the handlers have to use this very symbol.
t_symbol* empty_symbol()
{
    static t_symbol* const s = gensym("");
    return s;
}

// Works out an outlet's kind and the type name the outlet is created with; a null type leaves it
// untyped. So 5 gives TRIGGER_INTCONST and "int", `b` gives TRIGGER_BANG and "bang", and `l` gives
// TRIGGER_LIST and null. Whatever is not a number is read as a symbol, so the caller must filter
// out other atom types first.
void trigger_item_from_atom(t_trigger_item* item, const t_atom* a, short* kind, const char** type)
{
    *type = nullptr;
    switch (a->type) {
    case A_LONG:
        *kind = TRIGGER_INTCONST;
        item->constant.w_long = a->value.w_long;
        *type = "int";
        return;
    case A_FLOAT:
        *kind = TRIGGER_FLOATCONST;
        item->constant.w_float = a->value.w_float;
        *type = "float";
        return;
    default:
        break;
    }
    t_symbol* s = a->value.w_sym;
    const char* name = s->name;
    // Just one-letter names stand for conversions: `i` converts to int, while `int` falls through
    // and becomes a constant that sends the message int. Testing name[0] first keeps an empty name
    // from being read past its end.
    if (name[0] && !name[1]) {
        switch (name[0]) {
        case 'i':
            *kind = TRIGGER_INT;
            *type = "int";
            return;
        case 'f':
            *kind = TRIGGER_FLOAT;
            *type = "float";
            return;
        case 'l':
            *kind = TRIGGER_LIST;
            return;
        case 's':
            *kind = TRIGGER_SYMBOL;
            return;
        case 'b':
            *kind = TRIGGER_BANG;
            *type = "bang";
            return;
        default:
            break;
        }
    }
    item->constant.w_sym = s;
    // Two characters decide: `#1` and `#1abc` match, while a lone `#` becomes a constant.
    if (name[0] == '#' && name[1] >= '0' && name[1] <= '9') {
        *kind = TRIGGER_PASS;  // an argument placeholder left unreplaced
        return;
    }
    *kind = TRIGGER_SYMCONST;
    // The outlet is typed by the message it sends, except for names starting with "get", whose
    // type stays null.
    if (std::strncmp(name, "get", 3) != 0)
        *type = name;
}

void* trigger_new(t_symbol*, long ac, t_atom* av)
{
    auto* x = (t_trigger*)object_alloc(s_trigger_class);
    if (!x)
        return nullptr;
    t_atom defaults[2];
    if (ac <= 0) {
        atom_setsym(defaults, gensym("i"));
        atom_setsym(defaults + 1, gensym("i"));
        ac = 2;
        av = defaults;
    }
    // Atoms of other types get no outlet. This test must match the one in the loop below, or k
    // would run past the front of the array.
    long usable = 0;
    for (long i = 0; i < ac; i++)
        if (av[i].type == A_LONG || av[i].type == A_FLOAT || av[i].type == A_SYM)
            usable++;
    x->count = usable;
    x->items = (t_trigger_item*)sysmem_newptrclear(
        (unsigned long)((usable ? usable : 1) * sizeof(t_trigger_item)));
    if (!x->items) {
        x->count = 0;
        object_free(x);
        return nullptr;
    }
    // Outlets go first in the list, so the last argument's is made first.
    long k = usable;
    for (long i = ac - 1; i >= 0; i--) {
        if (av[i].type != A_LONG && av[i].type != A_FLOAT && av[i].type != A_SYM)
            continue;
        // k counts usable arguments while i counts all of them. With three arguments of which the
        // middle one is unusable, k starts at 2: av[2] fills item 1 and av[0] fills item 0.
        t_trigger_item* item = x->items + --k;
        const char* type;
        trigger_item_from_atom(item, av + i, &item->kind, &type);
        // Without arguments the two int outlets take anything.
        if (av == defaults)
            type = nullptr;
        item->outlet = outlet_new(x, type);
    }
    return x;
}

void trigger_free(t_trigger* x) { sysmem_freeptr(x->items); }

// A list headed by a symbol goes on as the message that symbol heads.
void trigger_leading_symbol(void* outlet, const trigger_input& in)
{
    // The leading symbol becomes the selector and the remaining atoms follow it, so the list `foo
    // 1 2` leaves as foo with 1 2. A list headed by a number sends nothing.
    if (in.kind == INPUT_LIST && in.count > 0 && in.atoms[0].type == A_SYM)
        outlet_anything(outlet, in.atoms[0].value.w_sym, (short)(in.count - 1), in.atoms + 1);
}

void trigger_send_message(void* outlet, const trigger_input& in)
{
    if (in.kind == INPUT_MESSAGE)
        outlet_anything(outlet, in.whole, (short)in.count, in.atoms);
    else
        trigger_leading_symbol(outlet, in);
}

// Every outlet converts the same unchanged input, never another outlet's result. For `t b i` and
// the input 7.5, item 1 sends the int 7 first, then item 0 sends a bang.
void trigger_output(t_trigger* x, const trigger_input& in)
{
    for (long i = x->count - 1; i >= 0; i--) {
        t_trigger_item* item = x->items + i;
        void* o = item->outlet;
        switch (item->kind) {
        case TRIGGER_INTCONST:
            outlet_int(o, item->constant.w_long);
            break;
        case TRIGGER_FLOATCONST:
            outlet_float(o, item->constant.w_float);
            break;
        case TRIGGER_SYMCONST:
            outlet_anything(o, item->constant.w_sym, 0, nullptr);
            break;
        case TRIGGER_BANG:
            outlet_bang(o);
            break;
        case TRIGGER_INT:
            // A list gives its first number here. A bang, another message or a list headed by a
            // symbol left ival at 0, so the outlet sends 0; the float case below works the same
            // way.
            outlet_int(o, in.ival);
            break;
        case TRIGGER_FLOAT:
            outlet_float(o, in.fval);
            break;
        case TRIGGER_SYMBOL:
            // A number has no symbol to give, so an s outlet stays quiet.
            trigger_send_message(o, in);
            break;
        case TRIGGER_LIST:
            // The sign of count tells the inputs apart: above 0 there are atoms, -1 is an int, -2
            // a float, and 0 is a bang or a selector without arguments.
            if (in.count > 0) {
                if (in.whole == empty_symbol())
                    outlet_list(o, nullptr, (short)in.count, in.atoms);
                else
                    outlet_anything(o, in.whole, (short)in.count, in.atoms);
            } else if (in.count == -1) {
                outlet_int(o, in.ival);
            } else if (in.count == -2) {
                outlet_float(o, in.fval);
            } else {
                outlet_anything(o, in.whole, 0, nullptr);
            }
            break;
        case TRIGGER_PASS:
            // Messages carry type 0, so their kind has to be tested ahead of the type.
            if (in.kind == INPUT_MESSAGE || in.type == A_SYM)
                trigger_send_message(o, in);
            else if (in.type == A_FLOAT)
                outlet_float(o, in.fval);
            else if (in.type == A_LONG)
                outlet_int(o, in.ival);
            break;
        default:
            break;
        }
    }
}

void trigger_int(t_trigger* x, t_atom_long n)
{
    trigger_input in = {n, (double)n, empty_symbol(), empty_symbol(), -1, nullptr,
                        INPUT_INT, A_LONG};
    trigger_output(x, in);
}

void trigger_float(t_trigger* x, double f)
{
    // The cast drops the fraction toward zero: 2.7 becomes 2 and -2.7 becomes -2.
    trigger_input in = {(t_atom_long)f, f, empty_symbol(), empty_symbol(), -2, nullptr,
                        INPUT_FLOAT, A_FLOAT};
    trigger_output(x, in);
}

void trigger_anything(t_trigger* x, t_symbol* s, long ac, t_atom* av)
{
    trigger_input in = {0, 0.0, s, s, ac, av, INPUT_MESSAGE, 0};
    trigger_output(x, in);
}

// Handled as a message without atoms, so an `l` outlet sends the selector bang and an `i` outlet
// sends 0.
void trigger_bang(t_trigger* x) { trigger_anything(x, gensym("bang"), 0, nullptr); }

void trigger_list(t_trigger* x, t_symbol*, long ac, t_atom* av)
{
    // An empty list sends nothing from any outlet, and the code below can rely on av[0].
    if (ac <= 0 || !av)
        return;
    trigger_input in = {0, 0.0, empty_symbol(), empty_symbol(), ac, av, INPUT_LIST,
                        av[0].type};
    // The first atom alone sets the numbers: `2.5 foo` gives fval 2.5 and ival 2. Headed by a
    // symbol, both stay 0.
    if (av[0].type == A_LONG) {
        in.ival = av[0].value.w_long;
        in.fval = (double)in.ival;
    } else if (av[0].type == A_FLOAT) {
        in.fval = av[0].value.w_float;
        in.ival = (t_atom_long)in.fval;
    } else if (av[0].type == A_SYM) {
        in.sym = av[0].value.w_sym;
    }
    trigger_output(x, in);
}

// m is 1 for the inlet; otherwise `a` is the outlet's index from the left. The buffer `s` must
// hold 256 bytes.
void trigger_assist(t_trigger* x, void*, long m, long a, char* s)
{
    if (m == 1) {
        std::strcpy(s, "Message to be Fanned to Multiple Outputs");
        return;
    }
    if (a < 0 || a >= x->count) {
        s[0] = 0;
        return;
    }
    const t_trigger_item* item = x->items + a;
    char what[256];
    switch (item->kind) {
    case TRIGGER_INTCONST:
        std::snprintf(what, sizeof what, "%lld", (long long)item->constant.w_long);
        break;
    case TRIGGER_FLOATCONST:
        std::snprintf(what, sizeof what, "%f", item->constant.w_float);
        break;
    case TRIGGER_SYMCONST:
        std::snprintf(what, sizeof what, "%s", item->constant.w_sym->name);
        break;
    case TRIGGER_INT:
        std::strcpy(what, "int");
        break;
    case TRIGGER_FLOAT:
        std::strcpy(what, "float");
        break;
    case TRIGGER_SYMBOL:
        std::strcpy(what, "symbol");
        break;
    case TRIGGER_LIST:
        std::strcpy(what, "list");
        break;
    case TRIGGER_BANG:
        std::strcpy(what, "bang");
        break;
    default:
        std::strcpy(what, "anything");
        break;
    }
    // The number shown is the firing order, which runs against the index: of three outlets the
    // leftmost (a = 0) shows 3 and the rightmost (a = 2) shows 1.
    std::snprintf(s, 256, "Output Order %ld (%s)", (long)(x->count - a), what);
}

}  // namespace

extern "C" void trigger_initclass(void)
{
    // A repeated call changes nothing. The pointer is set last, once the class is registered, and
    // trigger_new allocates from it.
    if (s_trigger_class)
        return;
    t_class* c = class_new("trigger", (method)trigger_new, (method)trigger_free, sizeof(t_trigger),
                           nullptr, A_GIMME, 0);
    class_addmethod(c, (method)trigger_bang, "bang", 0);
    class_addmethod(c, (method)trigger_int, "int", A_LONG, 0);
    class_addmethod(c, (method)trigger_float, "float", A_FLOAT, 0);
    class_addmethod(c, (method)trigger_list, "list", A_GIMME, 0);
    class_addmethod(c, (method)trigger_anything, "anything", A_GIMME, 0);
    class_addmethod(c, (method)trigger_assist, "assist", A_CANT, 0);
    class_register(gensym("box"), c);
    class_alias(c, gensym("t"));
    s_trigger_class = c;
}
