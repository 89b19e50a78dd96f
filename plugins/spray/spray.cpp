// spray.cpp: sends the items of a list to numbered outlets.

#include "kiv/kernel.h"

#include <cstdio>
#include <cstring>

namespace {

// Reads the first item of a list as an outlet number, less an offset, and sends the rest from that
// outlet on, one item per outlet from right to left. In list mode two or more data items leave
// together through the one outlet. The constructor fixes the outlet count and list mode, while the
// offset can be changed later by message.
typedef struct _spray {
    t_object ob;
    long count;
    t_atom_long offset;
    long listmode;
    void** outlets;
} t_spray;

t_messlist* s_spray_class = nullptr;
t_symbol* s_list = nullptr;

const long k_list_atoms = 256;
// More outlets than a box could ever show would only exhaust memory.
const long k_max_outlets = 4096;

void spray_int(t_spray* x, t_atom_long) { object_error((t_object*)x, "requires list"); }

void spray_offset(t_spray* x, t_atom_long n) { x->offset = n; }

void spray_list(t_spray* x, t_symbol*, long ac, t_atom* av)
{
    if (ac < 1 || !av || av[0].type != A_LONG)
        return;
    // With offset 10 and 4 outlets, lists starting with 10 to 13 are accepted and others are
    // dropped silently.
    t_atom_long d = av[0].value.w_long - x->offset;
    if (d < 0 || d >= x->count)
        return;
    long datacount = ac - 1;
    if (x->listmode && datacount >= 2) {
        long n = datacount < k_list_atoms ? datacount : k_list_atoms;
        t_atom data[k_list_atoms];
        std::memcpy(data, av + 1, (size_t)n * sizeof(t_atom));
        // A leading symbol becomes the message's selector and the rest its arguments.
        if (data[0].type == A_SYM)
            outlet_anything(x->outlets[d], data[0].value.w_sym, (short)(n - 1), data + 1);
        else
            outlet_list(x->outlets[d], s_list, (short)n, data);
        return;
    }
    // Items beyond the last outlet are dropped: 5 items starting at outlet 2 of 4 send 2.
    long n = datacount < x->count - d ? datacount : (long)(x->count - d);
    // Read before sending: a send may bring a new list into this object.
    for (long j = n - 1; j >= 0; j--) {
        // Symbols are skipped, but their outlet still counts.
        t_atom a = av[1 + j];
        if (a.type == A_LONG)
            outlet_int(x->outlets[d + j], a.value.w_long);
        else if (a.type == A_FLOAT)
            outlet_float(x->outlets[d + j], a.value.w_float);
    }
}

void spray_assist(t_spray* x, void*, long kind, long index, char* text)
{
    if (!text)
        return;
    if (kind == 1)
        std::sprintf(text, "list: Outlet Number Followed by Data");
    else if (kind == 2)
        std::sprintf(text, "Outlet Number %ld ", (long)(index + x->offset));
}

t_atom_long arg_long(long ac, const t_atom* av, long i)
{
    if (i >= ac || !av)
        return 0;
    if (av[i].type == A_LONG)
        return av[i].value.w_long;
    if (av[i].type == A_FLOAT) {
        double f = av[i].value.w_float;
        // `f == f` fails for NaN, and the limits keep the cast within 64 bits; values outside give
        // 0.
        return f == f && f > -9.2e18 && f < 9.2e18 ? (t_atom_long)f : 0;
    }
    return 0;
}

void* spray_new(t_symbol*, long ac, t_atom* av)
{
    t_atom_long count = arg_long(ac, av, 0);
    if (count < 1)
        count = 2;
    if (count > k_max_outlets)
        count = k_max_outlets;
    void** outlets = (void**)sysmem_newptrclear((unsigned long)((size_t)count * sizeof(void*)));
    if (!outlets)
        return nullptr;
    t_spray* x = (t_spray*)newobject(s_spray_class);
    if (!x) {
        sysmem_freeptr(outlets);
        return nullptr;
    }
    x->count = (long)count;
    x->offset = arg_long(ac, av, 1);
    x->listmode = arg_long(ac, av, 2) != 0;
    x->outlets = outlets;
    // Outlets are created from right to left, so index 0 is the leftmost.
    for (long i = x->count - 1; i >= 0; i--)
        x->outlets[i] = outlet_new(x, nullptr);
    return x;
}

void spray_free(t_spray* x)
{
    if (x->outlets)
        sysmem_freeptr(x->outlets);
    x->outlets = nullptr;
}

}  // namespace

KIV_BUNDLE_MAIN(bundle)
{
    (void)bundle;
    setup(&s_spray_class, (method)spray_new, (method)spray_free, (short)sizeof(t_spray), nullptr,
          A_GIMME, 0);
    addmess((method)spray_list, "list", A_GIMME, 0);
    addint((method)spray_int);
    addmess((method)spray_offset, "offset", A_LONG, 0);
    addmess((method)spray_assist, "assist", A_CANT, 0);
    finder_addclass("Data", "spray");
    s_list = gensym("list");
    return 0;
}
