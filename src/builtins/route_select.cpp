// route_select.cpp: the dispatchers that compare a message with their
// arguments and send it, or a bang, out of the outlet of the argument that
// matches, else out of a rightmost reject outlet: `route` (and `routepass`),
// `messfilt` and `select` (and `sel`).

#include "builtins/route_select.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "kernel/old_classes_internal.h"
#include "kiv/kernel.h"

namespace {

// Tests messages against stored arguments and sends the result out of the matching outlets, or the
// message out of the reject outlet. In `route` and `messfilt` every match fires, left to right in
// the first and right to left in the second; `select` bangs its first match and stops. `route` and
// `select` give each argument an inlet through a proxy, where input replaces that argument and
// sends nothing. What is left after a match is taken off goes through send_remainder, which picks
// the message type. Names are interned symbols, so comparing pointers compares names.
struct route_syms {
    t_symbol* bang;
    t_symbol* int_;
    t_symbol* float_;
    t_symbol* list;
    t_symbol* symbol;
    t_symbol* routepass;
};

// Filled at the first call and then kept, so the handlers need no name lookup for each message.
const route_syms& syms()
{
    static const route_syms s = {gensym("bang"),   gensym("int"),    gensym("float"),
                                 gensym("list"),   gensym("symbol"), gensym("routepass")};
    return s;
}

bool is_number(const t_atom* a) { return a->type == A_LONG || a->type == A_FLOAT; }

// What route and messfilt send for a matched message's atoms: nothing is a
// bang, a single number goes as itself, numbers as a list, and atoms headed
// by a symbol as the message that symbol heads.
void send_remainder(void* outlet, long ac, t_atom* av)
{
    // With `route 1`, the list `1` leaves nothing and bangs, `1 5` sends the int 5, `1 5 6` sends
    // the list 5 6, and `1 foo 6` sends the message foo with 6.
    if (ac <= 0) {
        outlet_bang(outlet);
    } else if (ac == 1 && av[0].type == A_LONG) {
        outlet_int(outlet, av[0].value.w_long);
    } else if (ac == 1 && av[0].type == A_FLOAT) {
        outlet_float(outlet, av[0].value.w_float);
    } else if (is_number(av)) {
        // Two atoms or more get here, a single number being handled above. Only the first type is
        // looked at, so `5 foo` goes as a list too.
        outlet_list(outlet, nullptr, (short)ac, av);
    } else if (av[0].type == A_SYM) {
        // ac - 1 may be 0; the symbol then goes out as a message without arguments.
        outlet_anything(outlet, av[0].value.w_sym, (short)(ac - 1), av + 1);
    }
}

// The atom's text for help texts; symbols as they are.
void atom_helptext(const t_atom* a, char* out, long size)
{
    out[0] = 0;
    long n = size;
    atom_gettext(1, (t_atom*)a, &n, &out, 2);
}

// ---- route ----

struct t_route_match {
    // Type and value together are the atom to compare; route_setmatch replaces them while the
    // outlet stays.
    short type;
    union word value;
    void* outlet;
};

struct t_route {
    t_object ob;
    void* reject;
    // Length of both matches and proxies. It is a short, which is why route_new caps the argument
    // count.
    short match_count;
    void** proxies;
    // Its address goes to each proxy. Handlers ask proxy_getinlet, where 0 means the left inlet
    // and k the inlet of argument k.
    long inletnum;
    t_route_match* matches;
    // Set for `routepass`: a matching message leaves whole, with the matched part still in it.
    char passthrough;
};

t_class* s_route_class = nullptr;

// k is an inlet number, so it starts at 1, and values outside 1 to match_count are ignored. The
// type changes with the value, so an int argument can become a symbol.
void route_setmatch(t_route* x, long k, const t_atom* a)
{
    if (k < 1 || k > x->match_count)
        return;
    t_route_match* m = x->matches + (k - 1);
    m->type = (short)a->type;
    m->value = a->value;
}

void* route_new(t_symbol* s, long ac, t_atom* av)
{
    auto* x = (t_route*)object_alloc(s_route_class);
    if (!x)
        return nullptr;
    // Both class names share this constructor, and the creation name is what tells them apart.
    x->passthrough = s == syms().routepass;
    x->inletnum = 0;
    t_atom zero;
    // Without arguments the object behaves as if made with a single 0. zero is declared outside
    // this block because the loop below still reads it through av.
    if (ac <= 0 || !av) {
        atom_setlong(&zero, 0);
        ac = 1;
        av = &zero;
    }
    // Capped before the arrays are allocated, so that their length and match_count agree.
    if (ac > SHRT_MAX)
        ac = SHRT_MAX;
    x->match_count = (short)ac;
    x->matches = (t_route_match*)sysmem_newptrclear((unsigned long)(ac * sizeof(t_route_match)));
    x->proxies = (void**)sysmem_newptrclear((unsigned long)(ac * sizeof(void*)));
    if (!x->matches || !x->proxies) {
        // With a zero count, route_free does not walk proxies that have not been made.
        x->match_count = 0;
        object_free(x);
        return nullptr;
    }
    // Outlets and inlets go first in their lists: make them right to left.
    x->reject = outlet_new(x, nullptr);
    for (long k = ac; k >= 1; k--) {
        t_route_match* m = x->matches + (k - 1);
        m->type = (short)av[k - 1].type;
        m->value = av[k - 1].value;
        m->outlet = outlet_new(x, nullptr);
        // The number k is what proxy_getinlet later reports for this inlet; counting from 1 leaves
        // 0 for the object's own inlet.
        x->proxies[k - 1] = proxy_new(x, k, &x->inletnum);
    }
    return x;
}

void route_free(t_route* x)
{
    if (x->proxies)
        for (long k = 0; k < x->match_count; k++)
            proxy_delete(x->proxies[k]);
    sysmem_freeptr(x->proxies);
    sysmem_freeptr(x->matches);
}

bool route_matches_symbol(const t_route_match* m, t_symbol* s)
{
    // The type is tested first because value is a union: its symbol member means nothing while it
    // holds a number.
    return m->type == A_SYM && m->value.w_sym == s;
}

void route_int(t_route* x, t_atom_long n)
{
    if (long in = proxy_getinlet(&x->ob)) {
        t_atom a;
        atom_setlong(&a, n);
        route_setmatch(x, in, &a);
        return;
    }
    bool matched = false;
    // There is no early exit: with `route 5 5 int`, the number 5 bangs the first two outlets and
    // then leaves the third as 5.
    for (long i = 0; i < x->match_count; i++) {
        const t_route_match* m = x->matches + i;
        // The argument `int` matches any int and passes it on, while a match by value has nothing
        // left to send and bangs.
        bool by_name = route_matches_symbol(m, syms().int_);
        if (!by_name && !(m->type == A_LONG && m->value.w_long == n))
            continue;
        matched = true;
        if (x->passthrough || by_name)
            outlet_int(m->outlet, n);
        else
            outlet_bang(m->outlet);
    }
    if (!matched)
        outlet_int(x->reject, n);
}

void route_float(t_route* x, double f)
{
    if (long in = proxy_getinlet(&x->ob)) {
        t_atom a;
        atom_setfloat(&a, f);
        route_setmatch(x, in, &a);
        return;
    }
    bool matched = false;
    for (long i = 0; i < x->match_count; i++) {
        const t_route_match* m = x->matches + i;
        bool by_name = route_matches_symbol(m, syms().float_);
        // Exact, and against float arguments only: 5.0 does not match an int argument 5 here,
        // though it does as the first atom of a list.
        if (!by_name && !(m->type == A_FLOAT && m->value.w_float == f))
            continue;
        matched = true;
        if (x->passthrough || by_name)
            outlet_float(m->outlet, f);
        else
            outlet_bang(m->outlet);
    }
    if (!matched)
        outlet_float(x->reject, f);
}

// A list's first atom meets numbers of the other type at single precision,
// the precision numbers had when patchers stored them.
bool route_list_matches(const t_route_match* m, const t_atom* a)
{
    switch (m->type) {
    case A_LONG:
        // Single precision rounds large ints: an argument 16777217 becomes 16777216.0, so it
        // matches the float 16777216.0 but not the int 16777216.
        return (a->type == A_LONG && a->value.w_long == m->value.w_long) ||
               (a->type == A_FLOAT && a->value.w_float == (double)(float)m->value.w_long);
    case A_FLOAT:
        return (a->type == A_FLOAT && a->value.w_float == m->value.w_float) ||
               (a->type == A_LONG && (double)(float)a->value.w_long == m->value.w_float);
    case A_SYM:
        // The argument `list` accepts any list that begins with a number; a list headed by a
        // symbol has to match by that symbol.
        return (a->type == A_SYM && a->value.w_sym == m->value.w_sym) ||
               (m->value.w_sym == syms().list && is_number(a));
    default:
        return false;
    }
}

void route_list(t_route* x, t_symbol*, long ac, t_atom* av)
{
    if (ac <= 0 || !av)
        return;
    if (long in = proxy_getinlet(&x->ob)) {
        // Only the first atom becomes the new match, and the rest of the list is ignored.
        route_setmatch(x, in, av);
        return;
    }
    bool matched = false;
    for (long i = 0; i < x->match_count; i++) {
        const t_route_match* m = x->matches + i;
        if (!route_list_matches(m, av))
            continue;
        matched = true;
        // A match through `list` uses up no atom, so the list stays whole; a match by value takes
        // off the first atom.
        if (x->passthrough || (route_matches_symbol(m, syms().list) && is_number(av)))
            outlet_list(m->outlet, nullptr, (short)ac, av);
        else
            send_remainder(m->outlet, ac - 1, av + 1);
    }
    if (!matched)
        outlet_list(x->reject, nullptr, (short)ac, av);
}

void route_anything(t_route* x, t_symbol* s, long ac, t_atom* av)
{
    if (long in = proxy_getinlet(&x->ob)) {
        // The selector alone becomes the new match, and its arguments are dropped.
        t_atom a;
        atom_setsym(&a, s);
        route_setmatch(x, in, &a);
        return;
    }
    bool matched = false;
    for (long i = 0; i < x->match_count; i++) {
        const t_route_match* m = x->matches + i;
        if (!route_matches_symbol(m, s))
            continue;
        matched = true;
        // The selector is not part of av, so unlike in route_list no atom has to be skipped for
        // the remainder.
        if (x->passthrough)
            outlet_anything(m->outlet, s, (short)ac, av);
        else
            send_remainder(m->outlet, ac, av);
    }
    if (!matched)
        outlet_anything(x->reject, s, (short)ac, av);
}

// Handled as a message named bang, so `bang` works as an argument, and a bang at an argument's
// inlet makes bang that argument.
void route_bang(t_route* x) { route_anything(x, syms().bang, 0, nullptr); }

void route_assist(t_route* x, void*, long m, long a, char* s)
{
    char arg[256];
    arg[0] = 0;
    bool is_match = false;
    // Inlet 0 is the input, so argument inlets run one ahead of the outlets: inlet 1 and outlet 0
    // both belong to the first argument.
    long k = m == 1 ? a - 1 : a;
    if (k >= 0 && k < x->match_count) {
        t_atom at;
        at.type = x->matches[k].type;
        at.value = x->matches[k].value;
        atom_helptext(&at, arg, sizeof arg);
        is_match = true;
    }
    if (m == 1) {
        if (a == 0)
            std::strcpy(s, "Number or list to be Routed");
        else if (is_match)
            std::snprintf(s, 256, "Change Selector for Match %s", arg);
    } else if (is_match) {
        std::snprintf(s, 256, "Outputs if Input Matches %s", arg);
    } else {
        std::strcpy(s, "Input if Input Doesn't Match");
    }
}

// One class serves both names, so the help name has to come from the instance.
void route_helpname(t_route* x, char* out)
{
    std::strcpy(out, x->passthrough ? "routepass" : "route");
}

// ---- messfilt ----

constexpr short kMessfiltMax = 10;

struct t_messfilt_entry {
    void* outlet;
    t_symbol* sel;  // null for a number argument, which never matches
};

struct t_messfilt {
    t_object ob;
    short count;
    void* reject;
    // Held inside the object, so messfilt allocates no arrays and its class has no free method.
    t_messfilt_entry entries[kMessfiltMax];
};

t_class* s_messfilt_class = nullptr;

void* messfilt_new(t_symbol*, long ac, t_atom* av)
{
    auto* x = (t_messfilt*)object_alloc(s_messfilt_class);
    if (!x)
        return nullptr;
    if (ac < 0 || !av)
        ac = 0;
    // entries has room for ten: of 12 arguments the last two are dropped, with a warning.
    if (ac > kMessfiltMax) {
        object_warn(&x->ob, "only the first %d arguments are used", (int)kMessfiltMax);
        ac = kMessfiltMax;
    }
    x->count = (short)ac;
    x->reject = outlet_new(x, nullptr);
    for (long k = ac - 1; k >= 0; k--) {
        // A number argument still gets its outlet, so outlet positions keep following the argument
        // positions.
        x->entries[k].sel = av[k].type == A_SYM ? av[k].value.w_sym : nullptr;
        x->entries[k].outlet = outlet_new(x, nullptr);
    }
    return x;
}

// Fires every entry named sel, the last argument first; false when none is.
template <typename Send>
bool messfilt_each(t_messfilt* x, t_symbol* sel, Send send)
{
    bool matched = false;
    for (long k = x->count - 1; k >= 0; k--) {
        if (x->entries[k].sel != sel)
            continue;
        matched = true;
        send(x->entries[k].outlet);
    }
    return matched;
}

void messfilt_bang(t_messfilt* x)
{
    if (!messfilt_each(x, syms().bang, [](void* o) { outlet_bang(o); }))
        outlet_bang(x->reject);
}

void messfilt_int(t_messfilt* x, t_atom_long n)
{
    if (!messfilt_each(x, syms().int_, [n](void* o) { outlet_int(o, n); }))
        outlet_int(x->reject, n);
}

void messfilt_float(t_messfilt* x, double f)
{
    if (!messfilt_each(x, syms().float_, [f](void* o) { outlet_float(o, f); }))
        outlet_float(x->reject, f);
}

void messfilt_list(t_messfilt* x, t_symbol*, long ac, t_atom* av)
{
    // One sender serves both matches and reject, because the list leaves whole either way.
    auto send = [ac, av](void* o) { outlet_list(o, nullptr, (short)ac, av); };
    if (!messfilt_each(x, syms().list, send))
        send(x->reject);
}

void messfilt_anything(t_messfilt* x, t_symbol* s, long ac, t_atom* av)
{
    // A match takes off the selector and sends its arguments, while the reject outlet gets the
    // message with its selector.
    if (!messfilt_each(x, s, [ac, av](void* o) { send_remainder(o, ac, av); }))
        outlet_anything(x->reject, s, (short)ac, av);
}

void messfilt_assist(t_messfilt* x, void*, long m, long a, char* s)
{
    if (m == 1)
        std::strcpy(s, "Message to be Routed");
    else if (a >= 0 && a < x->count)
        std::snprintf(s, 256, "Message Arguments if Message is %s",
                      x->entries[a].sel ? x->entries[a].sel->name : "");
    else
        std::strcpy(s, "Input Message if Message Doesn\u2019t Match");
}

// ---- select ----

struct t_select {
    t_object ob;
    void* reject;
    // This array and the two below have count entries each, with index k belonging to argument k.
    t_atom* matches;
    void** outlets;
    void** proxies;
    t_atom_long count;
    // Set when the object is made without arguments or a number arrives at an argument's inlet,
    // and not cleared afterwards. It makes float matches compare by their whole part and lets a
    // list replace the first match.
    char loose;
    long inletnum;
};

// Filled through its address in select_new; nothing else here assigns it.
t_messlist* s_select_class = nullptr;

void select_bang(t_select* x);
void select_int(t_select* x, t_atom_long n);
void select_in1(t_select* x, t_atom_long n);
void select_float(t_select* x, double f);
void select_list(t_select* x, t_symbol* s, long ac, t_atom* av);
void select_anything(t_select* x, t_symbol* s, long ac, t_atom* av);
void select_symbol(t_select* x, t_symbol* s);
void select_assist(t_select* x, void* b, long m, long a, char* s);
void select_free(t_select* x);

// Describes the class through the older c_new and c_addmess calls, where `route` and `messfilt`
// use class_new. select_new hands it to box_obj_new.
void* select_setup(void*)
{
    c_new(gensym("select"), (method)select_free, sizeof(t_select), 0, 0);
    c_addmess((method)select_bang, gensym("bang"), A_NOTHING);
    c_addmess((method)select_int, gensym("int"), A_LONG, 0);
    c_addmess((method)select_in1, gensym("in1"), A_LONG, 0);
    c_addmess((method)select_float, gensym("float"), A_FLOAT, 0);
    c_addmess((method)select_list, gensym("list"), A_GIMME, 0);
    c_addmess((method)select_anything, gensym("anything"), A_GIMME, 0);
    c_addmess((method)select_symbol, gensym("symbol"), A_DEFSYM, 0);
    c_addmess((method)select_assist, gensym("assist"), A_CANT, 0);
    c_addmess((method)stdinletinfo, gensym("inletinfo"), A_CANT, 0);
    return nullptr;
}

// Also runs when select_new fails; count is still 0 then, so no proxy is touched.
void select_free(t_select* x)
{
    if (x->proxies)
        for (t_atom_long k = 0; k < x->count; k++)
            proxy_delete(x->proxies[k]);
    sysmem_freeptr(x->proxies);
    sysmem_freeptr(x->outlets);
    sysmem_freeptr(x->matches);
}

// k is an inlet number starting at 1, and values out of range are ignored.
void select_setmatch(t_select* x, long k, const t_atom* a)
{
    if (k >= 1 && k <= x->count)
        x->matches[k - 1] = *a;
}

void select_hit(t_select* x, t_atom_long k) { outlet_bang(x->outlets[k]); }

void select_int(t_select* x, t_atom_long n)
{
    if (long in = proxy_getinlet(&x->ob)) {
        t_atom a;
        atom_setlong(&a, n);
        select_setmatch(x, in, &a);
        x->loose = 1;
        return;
    }
    for (t_atom_long k = 0; k < x->count; k++) {
        const t_atom* m = x->matches + k;
        // An int meets int matches by value. With loose set, a float match counts by its whole
        // part as well, so a match of 2.7 is hit by 2.
        if ((m->type == A_LONG && m->value.w_long == n) ||
            (x->loose && m->type == A_FLOAT && (t_atom_long)m->value.w_float == n)) {
            select_hit(x, k);
            // Stops at the first hit: with `select 5 5`, the int 5 bangs the left outlet only.
            return;
        }
    }
    outlet_int(x->reject, n);
}

// Sets the first match without asking for the inlet, and leaves loose as it was, unlike a number
// at an argument's inlet.
void select_in1(t_select* x, t_atom_long n)
{
    t_atom a;
    atom_setlong(&a, n);
    select_setmatch(x, 1, &a);
}

void select_float(t_select* x, double f)
{
    if (long in = proxy_getinlet(&x->ob)) {
        t_atom a;
        atom_setfloat(&a, f);
        select_setmatch(x, in, &a);
        x->loose = 1;
        return;
    }
    // Truncated toward zero, so 2.7 gives 2 and hits an int match 2 even without loose. A float
    // match needs the exact value unless loose is set: then 2.1 hits 2.7, since both give 2.
    t_atom_long whole = (t_atom_long)f;
    for (t_atom_long k = 0; k < x->count; k++) {
        const t_atom* m = x->matches + k;
        if ((m->type == A_LONG && m->value.w_long == whole) ||
            (m->type == A_FLOAT && m->value.w_float == f) ||
            (x->loose && m->type == A_FLOAT && (t_atom_long)m->value.w_float == whole)) {
            select_hit(x, k);
            return;
        }
    }
    outlet_float(x->reject, f);
}

// 1 when a symbol match equal to s banged its outlet.
bool select_matchsymbol(t_select* x, t_symbol* s)
{
    for (t_atom_long k = 0; k < x->count; k++) {
        const t_atom* m = x->matches + k;
        if (m->type == A_SYM && m->value.w_sym == s) {
            select_hit(x, k);
            return true;
        }
    }
    return false;
}

// An argument inlet takes the symbol as its new match.
bool select_setsymbol(t_select* x, t_symbol* s)
{
    long in = proxy_getinlet(&x->ob);
    if (!in)
        return false;
    t_atom a;
    atom_setsym(&a, s);
    select_setmatch(x, in, &a);
    return true;
}

void select_symbol(t_select* x, t_symbol* s)
{
    // The order matters: at an argument's inlet the symbol is stored, and || then skips the test,
    // so nothing is sent.
    if (select_setsymbol(x, s) || select_matchsymbol(x, s))
        return;
    t_atom a;
    atom_setsym(&a, s);
    outlet_anything(x->reject, syms().symbol, 1, &a);
}

// A bang is tested as the symbol bang, so it can be one of the arguments.
void select_bang(t_select* x) { select_symbol(x, syms().bang); }

void select_anything(t_select* x, t_symbol* s, long ac, t_atom* av)
{
    if (select_setsymbol(x, s) || select_matchsymbol(x, s))
        return;
    outlet_anything(x->reject, s, (short)ac, av);
}

void select_list(t_select* x, t_symbol*, long ac, t_atom* av)
{
    // Argument inlets take no lists, so a list arriving there changes nothing.
    if (proxy_getinlet(&x->ob) || ac <= 0 || !av)
        return;
    // A list without a second atom leaves the first match as it is.
    if (x->loose && x->count >= 1 && ac >= 2 &&
        (is_number(av + 1) || av[1].type == A_SYM))
        x->matches[0] = av[1];
    // Only the first atom is tested, after the second has been stored. With loose set and one
    // match, `5 5` sets the match to 5 and hits it, while `3 5` misses and sends 3 to the reject
    // outlet.
    if (av[0].type == A_LONG)
        select_int(x, av[0].value.w_long);
    else if (av[0].type == A_FLOAT)
        select_float(x, av[0].value.w_float);
    else if (av[0].type == A_SYM)
        select_anything(x, av[0].value.w_sym, 0, nullptr);
}

void select_assist(t_select* x, void*, long m, long a, char* s)
{
    char arg[256];
    arg[0] = 0;
    // The same shift between inlets and outlets as in route_assist; at inlet 0, k is -1 and names
    // no match.
    long k = m == 1 ? a - 1 : a;
    bool is_match = k >= 0 && k < x->count;
    if (is_match)
        atom_helptext(x->matches + k, arg, sizeof arg);
    if (m == 1) {
        if (a == 0)
            std::strcpy(s, "Value to be Tested");
        else if (is_match)
            std::snprintf(s, 256, "Set Value (%s) to Match", arg);
    } else if (is_match) {
        std::snprintf(s, 256, "bang if Input Matches %s", arg);
    } else {
        std::strcpy(s, "Input if Input Doesn't Match");
    }
}

}  // namespace

extern "C" void* select_new(t_symbol*, long ac, t_atom* av)
{
    auto* x = (t_select*)box_obj_new(&s_select_class, (method)select_setup);
    if (!x)
        return nullptr;
    // Set before an allocation can fail, because freeobject leads to select_free, which reads
    // these fields.
    x->matches = nullptr;
    x->outlets = nullptr;
    x->proxies = nullptr;
    x->count = 0;
    x->inletnum = 0;
    t_atom zero;
    // Being made without arguments means both a single match of 0 and loose comparison.
    x->loose = ac <= 0 || !av;
    if (x->loose) {
        atom_setlong(&zero, 0);
        ac = 1;
        av = &zero;
    }
    // Not cleared, unlike the other two arrays, since the loop below fills every entry before it
    // is read.
    x->matches = (t_atom*)sysmem_newptr((unsigned long)(ac * sizeof(t_atom)));
    x->outlets = (void**)sysmem_newptrclear((unsigned long)(ac * sizeof(void*)));
    x->proxies = (void**)sysmem_newptrclear((unsigned long)(ac * sizeof(void*)));
    if (!x->matches || !x->outlets || !x->proxies) {
        freeobject(&x->ob);
        return nullptr;
    }
    // Raised only once all three arrays exist, as select_free uses count to walk the proxies.
    x->count = ac;
    x->reject = outlet_new(x, nullptr);
    for (long k = ac; k >= 1; k--) {
        x->matches[k - 1] = av[k - 1];
        x->outlets[k - 1] = bangout(x);
        x->proxies[k - 1] = proxy_new(x, k, &x->inletnum);
    }
    return x;
}

// Replaces a match from outside the object. index counts from 0, unlike the inlet number of
// select_setmatch; null or out-of-range input is ignored, and loose is left alone.
extern "C" void sel_set_trigitem(t_object* x, long index, t_atom* a)
{
    auto* sel = (t_select*)x;
    if (sel && a && index >= 0 && index < sel->count)
        sel->matches[index] = *a;
}

extern "C" void route_initclass(void)
{
    // A second call keeps the class that existing objects were made from.
    if (s_route_class)
        return;
    t_class* c = class_new("route", (method)route_new, (method)route_free, sizeof(t_route),
                           nullptr, A_GIMME, 0);
    class_addmethod(c, (method)route_bang, "bang", 0);
    class_addmethod(c, (method)route_int, "int", A_LONG, 0);
    class_addmethod(c, (method)route_float, "float", A_FLOAT, 0);
    class_addmethod(c, (method)route_list, "list", A_GIMME, 0);
    class_addmethod(c, (method)route_anything, "anything", A_GIMME, 0);
    class_addmethod(c, (method)route_assist, "assist", A_CANT, 0);
    class_addmethod(c, (method)route_helpname, "helpname", A_CANT, 0);
    class_register(gensym("box"), c);
    // Lets `routepass` create the same class; route_new then sees that name in its first
    // parameter.
    class_alias(c, syms().routepass);
    s_route_class = c;
}

extern "C" void messfilt_initclass(void)
{
    if (s_messfilt_class)
        return;
    t_class* c = class_new("messfilt", (method)messfilt_new, nullptr, sizeof(t_messfilt),
                           nullptr, A_GIMME, 0);
    class_addmethod(c, (method)messfilt_bang, "bang", 0);
    class_addmethod(c, (method)messfilt_int, "int", A_LONG, 0);
    class_addmethod(c, (method)messfilt_float, "float", A_FLOAT, 0);
    class_addmethod(c, (method)messfilt_list, "list", A_GIMME, 0);
    class_addmethod(c, (method)messfilt_anything, "anything", A_GIMME, 0);
    class_addmethod(c, (method)messfilt_assist, "assist", A_CANT, 0);
    class_register(gensym("box"), c);
    s_messfilt_class = c;
}
