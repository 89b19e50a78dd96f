// bag.cpp: `bag`, a set of integers, with or without duplicates, newest
// first. Items are small kernel objects linked both ways.

#include <cstdio>

#include "builtins/storage_constructors.h"
#include "kernel/inlets_internal.h"
#include "kernel/old_classes_internal.h"
#include "kernel/symbols_internal.h"
#include "kiv/kernel.h"
#include "object/object_internal.h"

namespace {

// Stores integers in a doubly linked list with the newest at its head and sends them out on
// request. The right inlet sets a mode which later numbers in the left inlet obey, adding or
// removing. Items are raw kernel records made from a class of their own, which bag_initclass
// installs before it registers the box. Dumps work from a copied array and cut unlinks its item
// before sending, so no list walk is under way while a receiver runs.
constexpr long kAssistInlet = 1;
constexpr size_t kAssistSize = 512;

// No object header: only the class word and the magic word come first.
struct t_bagitem {
    t_messlist* messlist;
    t_ptr_int magic;
    t_atom_long item;
    // Points to the next newer item, and next to the next older one; null marks either end.
    t_bagitem* prev;
    t_bagitem* next;
};

struct t_bag {
    t_object ob;
    t_atom_long mode;  // non-zero adds, 0 removes
    t_bagitem* first;  // the newest
    short dup;
};

t_class* s_bag_class = nullptr;
t_messlist* s_bagitem_class = nullptr;

void c_bagitem(void*)
{
    c_new(gensym("bagitem"), nullptr, (long)sizeof(t_bagitem), 1, 1);
}

// The installed record keeps its class in the sel field of its first entry. freeraw is given that
// class when an item is released.
t_class* bagitem_class() { return s_bagitem_class ? (t_class*)s_bagitem_class[0].sel : nullptr; }

// Searches from the newest, so where a number is held twice the copy added last is found.
t_bagitem* bag_find(t_bag* x, t_atom_long n)
{
    for (t_bagitem* e = x->first; e; e = e->next)
        if (e->item == n)
            return e;
    return nullptr;
}

void bag_unlink(t_bag* x, t_bagitem* e)
{
    // An item without a newer neighbour is the head, so the head itself has to move on.
    if (e->prev)
        e->prev->next = e->next;
    else
        x->first = e->next;
    if (e->next)
        e->next->prev = e->prev;
    freeraw((t_object*)e, bagitem_class(), nullptr);
}

long bag_count(t_bag* x)
{
    long n = 0;
    for (t_bagitem* e = x->first; e; e = e->next)
        n++;
    return n;
}

// The items newest first, copied: a receiver may add to the bag or take
// items out of it while they are being sent. Null for an empty bag or when
// memory runs out (reported).
t_atom_long* bag_snapshot(t_bag* x, long* count)
{
    *count = bag_count(x);
    // Both null results leave the count at 0, so callers can loop over the count without testing
    // the pointer and need only skip the free.
    if (*count == 0)
        return nullptr;
    auto* items = (t_atom_long*)sysmem_newptr(*count * (long)sizeof(t_atom_long));
    if (!items) {
        object_error(&x->ob, "out of memory");
        *count = 0;
        return nullptr;
    }
    long i = 0;
    for (t_bagitem* e = x->first; e; e = e->next)
        items[i++] = e->item;
    return items;
}

void bag_in1(t_bag* x, t_atom_long n) { x->mode = n; }

void bag_int(t_bag* x, t_atom_long n)
{
    // Removes one item per number: a bag holding 4, 4 and 7 still has one 4 after a 4 arrives. A
    // number that is not there is ignored.
    if (!x->mode) {
        if (t_bagitem* e = bag_find(x, n))
            bag_unlink(x, e);
        return;
    }
    // Without duplicates a number already held keeps its place and does not become the newest.
    if (!x->dup && bag_find(x, n))
        return;
    auto* e = (t_bagitem*)c_newobject(s_bagitem_class);
    if (!e) {
        object_error(&x->ob, "out of memory");
        return;
    }
    e->item = n;
    e->prev = nullptr;
    e->next = x->first;
    // The old head gets its back link before first is overwritten, while it can still be reached
    // through it.
    if (x->first)
        x->first->prev = e;
    x->first = e;
}

void bag_bang(t_bag* x)
{
    long count = 0;
    t_atom_long* items = bag_snapshot(x, &count);
    // A zero result from the outlet ends the dump early; the copy is still freed below.
    for (long i = 0; i < count; i++)
        if (!outlet_int(x->ob.outlets, items[i]))
            break;
    if (items)
        sysmem_freeptr(items);
}

void bag_cut(t_bag* x)
{
    t_bagitem* e = x->first;
    if (!e)
        return;
    // The oldest item is at the tail, so the whole list is walked. After 1, 2, 3 were added, cut
    // sends 1.
    while (e->next)
        e = e->next;
    // The number is read out first because bag_unlink frees the item.
    t_atom_long n = e->item;
    bag_unlink(x, e);
    outlet_int(x->ob.outlets, n);
}

void bag_length(t_bag* x) { outlet_int(x->ob.outlets, bag_count(x)); }

void bag_clear(t_bag* x)
{
    // The head moves on before its item is freed, since next is unreadable afterwards. The list
    // ends up empty and usable again; this method also serves as the class's free function.
    while (t_bagitem* e = x->first) {
        x->first = e->next;
        freeraw((t_object*)e, bagitem_class(), nullptr);
    }
}

void send_int(t_object* to, t_atom_long n)
{
    // The integer travels in a pointer-sized argument, as the method call takes untyped words.
    object_method_imp(to, ps_int, (void*)(t_ptr_int)n, nullptr, nullptr, nullptr, nullptr,
                      nullptr, nullptr, nullptr);
}

void bag_send(t_bag* x, t_symbol*, long ac, t_atom* av)
{
    if (ac < 1 || !av || av[0].type != A_SYM || !av[0].value.w_sym) {
        object_error(&x->ob, "missing or incorrect arguments to send");
        return;
    }
    // The receiver is whatever object is bound to the symbol; with none bound the message does
    // nothing.
    t_object* to = av[0].value.w_sym->thing;
    if (!to)
        return;
    // A name alone sends every item. With "length" after it only the count goes out, and another
    // second atom sends nothing.
    if (ac == 1) {
        long count = 0;
        t_atom_long* items = bag_snapshot(x, &count);
        for (long i = 0; i < count; i++)
            send_int(to, items[i]);
        if (items)
            sysmem_freeptr(items);
    } else if (av[1].type == A_SYM && av[1].value.w_sym == gensym("length")) {
        send_int(to, bag_count(x));
    }
}

void bag_assist(t_bag*, void*, long message, long index, char* dest)
{
    if (!dest)
        return;
    const char* text = message != kAssistInlet ? " Output for Items When bang is Received"
                       : index == 0            ? " list Adds Items, bang Dumps Items"
                                               : " Item Value in List";
    snprintf(dest, kAssistSize, "%s", text);
}

void* bag_new(t_symbol* s)
{
    auto* x = (t_bag*)object_alloc(s_bag_class);
    if (!x)
        return nullptr;
    // A new bag starts out removing, so numbers are stored only after a non-zero value reaches the
    // right inlet.
    x->mode = 0;
    x->first = nullptr;
    x->dup = s && s != gensym("") ? 1 : 0;
    intin(x, 1);
    intout(x);
    return x;
}

}  // namespace

extern "C" void bag_initclass(void)
{
    // Built here rather than by the first item, which may be made on any
    // thread.
    if (!s_bagitem_class) {
        // The order matters: c_bagitem defines the class between setup and install, and c_install
        // fills the record that bag_int allocates from.
        c_setup(nullptr, nullptr, 0, nullptr);
        c_bagitem(nullptr);
        c_install(&s_bagitem_class);
    }
    t_class* c = class_new("bag", (method)bag_new, (method)bag_clear, (long)sizeof(t_bag), nullptr,
                           A_DEFSYM, 0);
    class_addmethod(c, (method)bag_int, "int", A_LONG, 0);
    class_addmethod(c, (method)stdfloat, "float", A_FLOAT, 0);
    class_addmethod(c, (method)bag_in1, "in1", A_LONG, 0);
    class_addmethod(c, (method)bag_bang, "bang", 0);
    class_addmethod(c, (method)bag_cut, "cut", 0);
    class_addmethod(c, (method)bag_length, "length", 0);
    class_addmethod(c, (method)bag_clear, "clear", 0);
    class_addmethod(c, (method)bag_send, "send", A_GIMME, 0);
    class_addmethod(c, (method)bag_assist, "assist", A_CANT, 0);
    class_addmethod(c, (method)stdinletinfo, "inletinfo", A_CANT, 0);
    class_register(gensym("box"), c);
    s_bag_class = c;
}
