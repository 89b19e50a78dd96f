// pack_unpack.cpp: `pack`, which keeps one typed element per inlet and sends
// them together, and `unpack`, which spreads a list over one typed outlet per
// element. Elements keep the type they were made with; what is stored into
// them is converted to it.

#include <algorithm>
#include <climits>
#include <cstdio>

#include "builtins/storage_constructors.h"
#include "kernel/inlets_internal.h"
#include "kernel/symbols_internal.h"
#include "kiv/kernel.h"
#include "params/preset.h"

namespace {

// Elements are typed once, from the creation arguments, and the two classes treat that type
// differently. In pack a message stores its values from the element of the inlet it came in by,
// converting them as they are stored, and the message methods other than `set`, `nth`, `send` and
// `preset` then send the whole row if that inlet was 0. In unpack each atom is kept as it arrived
// and converted only on its way out, with outlets fired right to left. The initclass functions at
// the end must run before a box can be made, because the constructors allocate from the class
// pointers stored there.
constexpr long kAssistInlet = 1;
constexpr size_t kAssistSize = 512;

// The lookup runs once, on the first call. Symbol elements fall back on this when they are handed
// a number, so they keep a usable symbol pointer.
t_symbol* empty_symbol()
{
    static t_symbol* const s = gensym("");
    return s;
}

// The symbols `i` and `f` stand for a zero of their type in both classes.
bool typed_zero(const t_atom& a, t_atom* out)
{
    // `out` is written only when the answer is true, so on false the caller still has to copy the
    // atom itself.
    if (a.type != A_SYM || !a.value.w_sym)
        return false;
    const char* name = a.value.w_sym->name;
    // Testing the second character makes the match exact: `i` passes, while `int` fails because
    // its second character is `n`.
    if (name[0] == 'i' && !name[1]) {
        atom_setlong(out, 0);
        return true;
    }
    if (name[0] == 'f' && !name[1]) {
        atom_setfloat(out, 0.0);
        return true;
    }
    return false;
}

// ---- pack ----

struct t_pack {
    t_object ob;
    // At least 1 once pack_new has succeeded, so elems[0] can be read without a check.
    short count;
    t_atom* elems;
    void** proxies;  // the inlet of element i+1 at index i
    // Each proxy is given the address of this field; the methods ask proxy_getinlet rather than
    // read it.
    long inletnum;
};

// Set at the end of pack_initclass and read by pack_new.
t_class* s_pack_class = nullptr;

// An element of any other type than the three is left as it was made.
void elem_setlong(t_atom* e, t_atom_long n)
{
    if (e->type == A_LONG)
        e->value.w_long = n;
    else if (e->type == A_FLOAT)
        e->value.w_float = (double)n;
    else if (e->type == A_SYM)
        e->value.w_sym = empty_symbol();
}

void elem_setfloat(t_atom* e, double f)
{
    // The cast drops the fraction toward zero: 2.9 is stored as 2 and -2.9 as -2.
    if (e->type == A_LONG)
        e->value.w_long = (t_atom_long)f;
    else if (e->type == A_FLOAT)
        e->value.w_float = f;
    else if (e->type == A_SYM)
        e->value.w_sym = empty_symbol();
}

// A symbol reaching a number element stores zero, the mirror of a number reaching a symbol
// element.
void elem_setsym(t_atom* e, t_symbol* s)
{
    if (e->type == A_LONG)
        e->value.w_long = 0;
    else if (e->type == A_FLOAT)
        e->value.w_float = 0.0;
    else if (e->type == A_SYM)
        e->value.w_sym = s;
}

// What a list or set gives an element: anything that does not fit its type
// stores that type's zero.
void elem_setatom(t_atom* e, const t_atom& a)
{
    // The element's type picks the branch and the atom's type picks the value: an int element
    // given 3.7 stores 3, and given a symbol stores 0. The element's own type field is never
    // touched.
    if (e->type == A_LONG)
        e->value.w_long = a.type == A_LONG    ? a.value.w_long
                          : a.type == A_FLOAT ? (t_atom_long)a.value.w_float
                                              : 0;
    else if (e->type == A_FLOAT)
        e->value.w_float = a.type == A_LONG    ? (double)a.value.w_long
                           : a.type == A_FLOAT ? a.value.w_float
                                               : 0.0;
    else if (e->type == A_SYM)
        e->value.w_sym = a.type == A_SYM && a.value.w_sym ? a.value.w_sym : empty_symbol();
}

// Atoms past the last element are dropped, and elements past the last atom keep their values. With
// 3 elements, from 1 and 3 atoms, elements 1 and 2 are written and the third atom is ignored. A
// `from` equal to count writes nothing, which pack_anything relies on at the last inlet.
void pack_fill(t_pack* x, long from, long ac, const t_atom* av)
{
    if (!av)
        return;
    for (long j = 0; j < ac && from + j < x->count; j++)
        elem_setatom(&x->elems[from + j], av[j]);
}

long pack_inlet(t_pack* x)
{
    long i = proxy_getinlet(&x->ob);
    // A number outside 0 to count-1 counts as the leftmost inlet, so callers can index elems with
    // the result directly.
    return i >= 0 && i < x->count ? i : 0;
}

void pack_out(t_pack* x)
{
    void* out = x->ob.outlets;
    // A leading symbol becomes the message name and only the other elements go as arguments: `foo
    // 1 2` leaves as the message foo with two atoms, whereas `5 1 2` leaves as a list of three.
    if (x->elems[0].type == A_SYM)
        outlet_anything(out, x->elems[0].value.w_sym, (short)(x->count - 1), x->elems + 1);
    else
        outlet_list(out, ps_list, x->count, x->elems);
}

void pack_bang(t_pack* x)
{
    if (pack_inlet(x) == 0)
        pack_out(x);
}

// The value is stored before anything is sent, so output caused by inlet 0 already contains it. At
// another inlet it waits for the next send.
void pack_int(t_pack* x, t_atom_long n)
{
    long i = pack_inlet(x);
    elem_setlong(&x->elems[i], n);
    if (i == 0)
        pack_out(x);
}

void pack_float(t_pack* x, double f)
{
    long i = pack_inlet(x);
    elem_setfloat(&x->elems[i], f);
    if (i == 0)
        pack_out(x);
}

void pack_symbol(t_pack* x, t_symbol* s)
{
    long i = pack_inlet(x);
    elem_setsym(&x->elems[i], s);
    if (i == 0)
        pack_out(x);
}

// The list spreads rightward from its inlet: `5 6` at inlet 1 sets elements 1 and 2 and sends
// nothing. At inlet 0 even an empty list causes output.
void pack_list(t_pack* x, t_symbol*, long ac, t_atom* av)
{
    long i = pack_inlet(x);
    pack_fill(x, i, ac, av);
    if (i == 0)
        pack_out(x);
}

// Fills exactly as a list does but sends nothing, even at inlet 0.
void pack_set(t_pack* x, t_symbol*, long ac, t_atom* av) { pack_fill(x, pack_inlet(x), ac, av); }

void pack_anything(t_pack* x, t_symbol* s, long ac, t_atom* av)
{
    if (s == ps_list) {
        pack_list(x, s, ac, av);
        return;
    }
    long i = pack_inlet(x);
    // The message name itself takes the element at this inlet, so its arguments start one further
    // right. `foo 1 2` at inlet 0 of three int elements stores 0, 1, 2, since a symbol does not
    // fit an int.
    pack_fill(x, i + 1, ac, av);
    elem_setsym(&x->elems[i], s);
    if (i == 0)
        pack_out(x);
}

void pack_nth(t_pack* x, t_atom_long n)
{
    // n counts from 1, whichever inlet it arrives at; a number out of range is ignored without an
    // error.
    if (n < 1 || n > x->count)
        return;
    const t_atom& e = x->elems[n - 1];
    void* out = x->ob.outlets;
    if (e.type == A_LONG)
        outlet_int(out, e.value.w_long);
    else if (e.type == A_FLOAT)
        outlet_float(out, e.value.w_float);
    else if (e.type == A_SYM)
        outlet_anything(out, e.value.w_sym, 0, nullptr);
}

void pack_send(t_pack* x, t_symbol*, long ac, t_atom* av)
{
    // The arguments are checked before the inlet, so a malformed send is reported at every inlet,
    // while a well-formed one acts only at the leftmost.
    if (ac < 1 || !av || av[0].type != A_SYM || !av[0].value.w_sym) {
        object_error(&x->ob, "missing or incorrect arguments to send");
        return;
    }
    if (pack_inlet(x) != 0)
        return;
    // The target is whatever object is bound to the name at this moment; an unbound name is passed
    // over silently.
    t_object* to = av[0].value.w_sym->thing;
    if (!to)
        return;
    // Uses the same split as pack_out, so the receiver gets the message an outlet would have sent.
    // In the list case ps_list appears twice: first to pick the method, then as the symbol
    // argument that a method such as pack_list takes before the count and atoms.
    if (x->elems[0].type == A_SYM)
        typedmess(to, x->elems[0].value.w_sym, (short)(x->count - 1), x->elems + 1);
    else
        object_method_imp(to, ps_list, ps_list, (void*)(t_ptr_int)x->count, x->elems, nullptr,
                          nullptr, nullptr, nullptr, nullptr);
}

// The record is built on the heap, so a pack of any size is stored whole
// (as far as a binbuf message reaches).
void pack_preset(t_pack* x)
{
    PresetBindingHold hold;
    // With nothing bound to this name there is nowhere to put the record.
    void* b = gensym("_preset")->thing;
    if (!b)
        return;
    // Three atoms precede the elements: the object, its class name and `list`. Four elements
    // therefore need 7 atoms. The cap keeps n within the short that binbuf_insert takes, so at
    // 32767 elements the record holds the first 32764.
    long n = std::min<long>(x->count + 3L, SHRT_MAX);
    auto* atoms = (t_atom*)sysmem_newptr(n * (long)sizeof(t_atom));
    if (!atoms) {
        object_error(&x->ob, "out of memory");
        return;
    }
    atom_setobj(&atoms[0], x);
    atom_setsym(&atoms[1], object_classname(x));
    atom_setsym(&atoms[2], ps_list);
    for (long i = 3; i < n; i++)
        atoms[i] = x->elems[i - 3];
    binbuf_insert(b, nullptr, (short)n, atoms);
    sysmem_freeptr(atoms);
}

const char* elem_typename(const t_atom& e)
{
    switch (e.type) {
    case A_LONG:
        return "int";
    case A_FLOAT:
        return "float";
    case A_SYM:
        return "symbol";
    default:
        return "???";
    }
}

// Messages other than the inlet one get the outlet text. An inlet index outside the elements
// leaves dest untouched.
void pack_assist(t_pack* x, void*, long message, long index, char* dest)
{
    if (!dest)
        return;
    if (message != kAssistInlet) {
        snprintf(dest, kAssistSize, "%s", "Combined list from Inputs");
        return;
    }
    if (index < 0 || index >= x->count)
        return;
    const char* type = elem_typename(x->elems[index]);
    if (index == 0)
        snprintf(dest, kAssistSize, "%s to be Element 1 In List, Causes Output", type);
    else
        snprintf(dest, kAssistSize, "%s to be Element %ld In List", type, index + 1);
}

// Both arrays are checked for null because pack_new also frees an object for which one of them
// could not be allocated. There is one proxy fewer than there are elements.
void pack_free(t_pack* x)
{
    if (x->proxies) {
        for (long i = 0; i < x->count - 1; i++)
            if (x->proxies[i])
                freeobject((t_object*)x->proxies[i]);
        sysmem_freeptr(x->proxies);
    }
    if (x->elems)
        sysmem_freeptr(x->elems);
}

void* pack_new(t_symbol*, long ac, t_atom* av)
{
    // A null argument pointer is handled like an empty box, which gets two int elements of zero.
    if (!av)
        ac = 0;
    // The count is kept in 16 bits, as are the counts the senders take.
    long count = ac > 0 ? std::min<long>(ac, SHRT_MAX) : 2;
    auto* x = (t_pack*)object_alloc(s_pack_class);
    if (!x)
        return nullptr;
    x->elems = (t_atom*)sysmem_newptrclear(count * (long)sizeof(t_atom));
    // A one-element pack needs no proxies, but asking for at least one slot avoids a zero-byte
    // request, so null here can only mean failure.
    x->proxies = (void**)sysmem_newptrclear(std::max<long>(count - 1, 1) * (long)sizeof(void*));
    if (!x->elems || !x->proxies) {
        object_free(x);
        return nullptr;
    }
    x->count = (short)count;
    for (long i = 0; i < count; i++) {
        t_atom& e = x->elems[i];
        // `pack i f foo` makes an int 0, a float 0.0 and the symbol foo. An atom of any other type
        // is copied as it stands.
        if (ac == 0)
            atom_setlong(&e, 0);
        else if (!typed_zero(av[i], &e))
            e = av[i];
    }
    // Proxies are made from the highest inlet down, with inlet i in slot i-1. Inlet 0 belongs to
    // the object itself and needs none.
    for (long i = count - 1; i >= 1; i--)
        x->proxies[i - 1] = proxy_new(x, i, &x->inletnum);
    // The pointer is not kept: pack_out and pack_nth reach this outlet through ob.outlets, which
    // works as long as it is the only one.
    outlet_new(x, nullptr);
    return x;
}

// ---- unpack ----

enum { kElemInt = 1, kElemFloat = 2, kElemSym = 3 };

struct t_unpack_elem {
    // The latest atom exactly as received, replayed by unpack_bang. Its type may differ from the
    // element's.
    t_atom last;
    short type;
    void* outlet;
};

struct t_unpack {
    t_object ob;
    long count;
    t_unpack_elem* elems;
};

t_class* s_unpack_class = nullptr;

// Taken by value: the atom may be the element's own last atom, or one that a
// receiver changes while the element sends.
void unpack_send(t_unpack* x, long k, t_atom a)
{
    t_unpack_elem& e = x->elems[k];
    // Stored before sending and unconverted: an int element given 2.7 sends 2 but keeps 2.7.
    e.last = a;
    switch (e.type) {
    case kElemInt:
        outlet_int(e.outlet, a.type == A_LONG    ? a.value.w_long
                             : a.type == A_FLOAT ? (t_atom_long)a.value.w_float
                                                 : 0);
        break;
    case kElemFloat:
        outlet_float(e.outlet, a.type == A_LONG    ? (double)a.value.w_long
                               : a.type == A_FLOAT ? a.value.w_float
                                                   : 0.0);
        break;
    default:
        // A number reaching a symbol element is only kept.
        if (a.type == A_SYM && a.value.w_sym)
            outlet_anything(e.outlet, a.value.w_sym, 0, nullptr);
        break;
    }
}

void unpack_list(t_unpack* x, t_symbol*, long ac, t_atom* av)
{
    if (!av)
        return;
    // Only outlets with a matching atom fire. With 3 elements and 2 atoms, outlet 1 sends, then
    // outlet 0, and outlet 2 stays silent.
    long n = std::min(x->count, ac);
    for (long k = n - 1; k >= 0; k--)
        unpack_send(x, k, av[k]);
}

// A lone number is treated as a one-atom list: it goes to element 0 and the other outlets are
// silent.
void unpack_int(t_unpack* x, t_atom_long n)
{
    t_atom a;
    atom_setlong(&a, n);
    unpack_send(x, 0, a);
}

void unpack_float(t_unpack* x, double f)
{
    t_atom a;
    atom_setfloat(&a, f);
    unpack_send(x, 0, a);
}

void unpack_anything(t_unpack* x, t_symbol* s, long ac, t_atom* av)
{
    // The message name takes element 0, leaving count-1 places for arguments. They go first and
    // the name last, which keeps the right-to-left order: `foo 1 2` sends 2, 1, then foo.
    long n = av ? std::min(ac, x->count - 1) : 0;
    for (long k = n - 1; k >= 0; k--)
        unpack_send(x, k + 1, av[k]);
    t_atom a;
    atom_setsym(&a, s);
    unpack_send(x, 0, a);
}

// Before any message has arrived this sends the values the box was created with.
void unpack_bang(t_unpack* x)
{
    for (long k = x->count - 1; k >= 0; k--)
        unpack_send(x, k, x->elems[k].last);
}

void unpack_assist(t_unpack*, void*, long message, long index, char* dest)
{
    if (!dest)
        return;
    if (message == kAssistInlet)
        snprintf(dest, kAssistSize, "%s", "List to be Unpacked");
    else
        snprintf(dest, kAssistSize, "Element %ld of List", index + 1);
}

void unpack_free(t_unpack* x)
{
    if (x->elems)
        sysmem_freeptr(x->elems);
}

}  // namespace

extern "C" void* unpack_new(t_symbol*, long ac, t_atom* av)
{
    // Without a registered class there is nothing to allocate from.
    if (!s_unpack_class)
        return nullptr;
    if (!av)
        ac = 0;
    long count = ac > 0 ? ac : 2;
    auto* x = (t_unpack*)object_alloc(s_unpack_class);
    if (!x)
        return nullptr;
    x->elems = (t_unpack_elem*)sysmem_newptrclear(count * (long)sizeof(t_unpack_elem));
    if (!x->elems) {
        object_free(x);
        return nullptr;
    }
    x->count = count;
    for (long k = 0; k < count; k++) {
        t_unpack_elem& e = x->elems[k];
        // Every element starts as an int zero, so an argument of a type not handled below stays
        // one.
        atom_setlong(&e.last, 0);
        e.type = kElemInt;
        if (ac == 0)
            continue;
        const t_atom& a = av[k];
        // typed_zero has already written the atom, so its type tells `f` from `i`.
        if (typed_zero(a, &e.last)) {
            e.type = e.last.type == A_FLOAT ? kElemFloat : kElemInt;
        } else if (a.type == A_LONG) {
            e.last = a;
        } else if (a.type == A_FLOAT) {
            e.last = a;
            e.type = kElemFloat;
        } else if (a.type == A_SYM) {
            e.last = a;
            e.type = kElemSym;
        }
    }
    // Outlets are made right to left, the leftmost last, and the element type decides which kind
    // of outlet is created.
    for (long k = count - 1; k >= 0; k--) {
        t_unpack_elem& e = x->elems[k];
        e.outlet = e.type == kElemInt     ? (void*)intout(x)
                   : e.type == kElemFloat ? (void*)floatout(x)
                                          : (void*)outlet_new(x, nullptr);
    }
    return x;
}

extern "C" void pack_initclass(void)
{
    t_class* c = class_new("pack", (method)pack_new, (method)pack_free, (long)sizeof(t_pack),
                           nullptr, A_GIMME, 0);
    class_addmethod(c, (method)pack_bang, "bang", 0);
    class_addmethod(c, (method)pack_int, "int", A_LONG, 0);
    class_addmethod(c, (method)pack_float, "float", A_FLOAT, 0);
    class_addmethod(c, (method)pack_symbol, "symbol", A_SYM, 0);
    class_addmethod(c, (method)pack_list, "list", A_GIMME, 0);
    class_addmethod(c, (method)pack_set, "set", A_GIMME, 0);
    class_addmethod(c, (method)pack_anything, "anything", A_GIMME, 0);
    class_addmethod(c, (method)pack_nth, "nth", A_LONG, 0);
    class_addmethod(c, (method)pack_send, "send", A_GIMME, 0);
    class_addmethod(c, (method)pack_preset, "preset", 0);
    class_addmethod(c, (method)pack_assist, "assist", A_CANT, 0);
    class_addmethod(c, (method)stdinletinfo, "inletinfo", A_CANT, 0);
    class_register(gensym("box"), c);
    class_alias(c, gensym("list"));
    // Stored last, once the class has all its methods.
    s_pack_class = c;
}

extern "C" void unpack_initclass(void)
{
    t_class* c = class_new("unpack", (method)unpack_new, (method)unpack_free,
                           (long)sizeof(t_unpack), nullptr, A_GIMME, 0);
    class_addmethod(c, (method)unpack_bang, "bang", 0);
    class_addmethod(c, (method)unpack_int, "int", A_LONG, 0);
    class_addmethod(c, (method)unpack_float, "float", A_FLOAT, 0);
    class_addmethod(c, (method)unpack_list, "list", A_GIMME, 0);
    class_addmethod(c, (method)unpack_anything, "anything", A_GIMME, 0);
    class_addmethod(c, (method)unpack_assist, "assist", A_CANT, 0);
    class_register(gensym("box"), c);
    s_unpack_class = c;
}
