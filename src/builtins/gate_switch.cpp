// gate_switch.cpp: `gate` and `switch`. Neither copies a message: each
// re-points an inlet at an outlet (or at nothing), so what passes goes from
// the inlet straight out with no method of the object in between.

#include <cstdio>

#include "builtins/storage_constructors.h"
#include "kernel/inlets_internal.h"
#include "kiv/kernel.h"

namespace {

// Both objects route by changing where an inlet points, and keep the chosen way in `open`, counted
// from 1 with 0 for none. A gate has one data inlet and re-points it among its outlets; a switch
// has many data inlets and points at most one of them at its single outlet. The constructors build
// the arrays and the connections first and then call the same int method that later messages use,
// so `open` and the real routing change together.
constexpr long kAssistInlet = 1;
constexpr size_t kAssistSize = 512;
constexpr long kMaxWays = 100;

void assist_put(char* dest, const char* text)
{
    if (dest)
        snprintf(dest, kAssistSize, "%s", text);
}

// ---- gate ----

struct t_gate {
    t_object ob;
    t_outlet** outlets;  // index 0 the leftmost
    t_inlet* right;
    int32_t count;
    // Used for the bang reply and the assist text; the routing itself lives in the inlet.
    long open;  // 0 closed, else 1 to count
};

t_class* s_gate_class = nullptr;

// Zero closes the gate and out-of-range numbers are pulled in: with 4 outlets, 9 opens outlet 4
// and -3 opens outlet 1.
void gate_int(t_gate* x, t_atom_long k)
{
    if (k == 0) {
        inlet_to(x->right, nullptr);
        x->open = 0;
        return;
    }
    if (k > x->count)
        k = x->count;
    if (k < 0)
        k = 1;
    // One call is enough to switch over, because the single inlet drops its old target when it
    // gets a new one.
    inlet_to(x->right, (t_object*)x->outlets[k - 1]);
    x->open = (long)k;
}

// Reports through the leftmost outlet even when the gate is closed, and then sends 0.
void gate_bang(t_gate* x) { outlet_int(x->outlets[0], x->open); }

void gate_inletinfo(t_gate*, void*, long index, char* out)
{
    if (index == 0 && out)
        *out = 1;
}

void gate_assist(t_gate* x, void*, long message, long index, char* dest)
{
    if (message == kAssistInlet) {
        assist_put(dest, index == 0 ? " 0 Closes gate, Non-zero Opens Gate Outlet"
                                    : " Incoming Gated Messages");
        return;
    }
    if (dest)
        snprintf(dest, kAssistSize, "Gate Output %d (Currently %s)", (int)(index + 1),
                 x->open == index + 1 ? "Open" : "Closed");
}

void gate_free(t_gate* x)
{
    if (x->outlets)
        sysmem_freeptr(x->outlets);
}

void* gate_new(long count, long open)
{
    // An omitted argument arrives as 0 and gives one outlet.
    if (count <= 1)
        count = 1;
    if (count > kMaxWays)
        count = kMaxWays;
    auto* x = (t_gate*)object_alloc(s_gate_class);
    if (!x)
        return nullptr;
    // Allocated before any outlet is made; on failure the pointer is null, which gate_free allows
    // for.
    x->outlets = (t_outlet**)sysmem_newptrclear(count * (long)sizeof(t_outlet*));
    if (!x->outlets) {
        object_free(x);
        return nullptr;
    }
    x->count = (int32_t)count;
    // Outlets are made from right to left, so the last one made is the leftmost and belongs at
    // index 0.
    for (long k = count; k >= 1; k--)
        x->outlets[k - 1] = outlet_new(x, nullptr);
    // Starts with no target, so the gate is closed until gate_int opens it.
    x->right = inlet4(x, nullptr, nullptr, nullptr);
    // A negative initial value means closed here, while gate_int would turn it into 1.
    if (open < 0)
        open = 0;
    if (open > count)
        open = count;
    // Has to come last, as it reads count, outlets and right.
    gate_int(x, open);
    return x;
}

// ---- switch ----

struct t_switch {
    t_object ob;
    t_inlet** inlets;  // index 0 the leftmost data inlet
    long open;         // 0 none, else 1 to count
    long count;
    t_outlet* outlet;
};

t_class* s_switch_class = nullptr;

// Unlike a gate, a switch takes a negative number by its size: with 4 inputs, -3 selects input 3,
// while 9 and -9 both select 4.
void switch_int(t_switch* x, t_atom_long k)
{
    // Compared before negating, so the most negative number cannot overflow.
    if (k < -x->count || k > x->count)
        k = x->count;
    else if (k < 0)
        k = -k;
    if (k == x->open)
        return;
    // The old inlet must be cut off first, or two inlets would feed the outlet at once.
    if (x->open)
        inlet_to(x->inlets[x->open - 1], nullptr);
    if (k)
        inlet_to(x->inlets[k - 1], (t_object*)x->outlet);
    x->open = (long)k;
}

// The number goes out of the same outlet as the switched data.
void switch_bang(t_switch* x) { outlet_int(x->outlet, x->open); }

void switch_inletinfo(t_switch*, void*, long index, char* out)
{
    if (index == 0 && out)
        *out = 1;
}

// Inlet 0 takes the selecting number, so data input k sits at inlet k and the index compares with
// `open` directly, without the + 1 a gate needs.
void switch_assist(t_switch* x, void*, long message, long index, char* dest)
{
    if (message != kAssistInlet)
        assist_put(dest, "Output if Open Input Receives Anything");
    else if (index == 0)
        assist_put(dest, "0 Turns switch Off, Non-zero Selects Input");
    else if (dest)
        snprintf(dest, kAssistSize, "Switch Input %d (Currently %s)", (int)index,
                 index == x->open ? "Open" : "Closed");
}

void switch_free(t_switch* x)
{
    if (x->inlets)
        sysmem_freeptr(x->inlets);
}

void* switch_new(long count, long open)
{
    // Two inputs are the least, also when the argument is omitted.
    if (count <= 2)
        count = 2;
    if (count > kMaxWays)
        count = kMaxWays;
    auto* x = (t_switch*)object_alloc(s_switch_class);
    if (!x)
        return nullptr;
    x->inlets = (t_inlet**)sysmem_newptrclear(count * (long)sizeof(t_inlet*));
    if (!x->inlets) {
        object_free(x);
        return nullptr;
    }
    x->count = count;
    // Made from right to left like the gate's outlets, each without a target until selected.
    for (long k = count; k >= 1; k--)
        x->inlets[k - 1] = inlet4(x, nullptr, nullptr, nullptr);
    x->outlet = outlet_new(x, nullptr);
    if (open < 0)
        open = 0;
    if (open > count)
        open = count;
    switch_int(x, open);
    return x;
}

}  // namespace

extern "C" void gate_initclass(void)
{
    t_class* c = class_new("gate", (method)gate_new, (method)gate_free, (long)sizeof(t_gate),
                           nullptr, A_DEFLONG, A_DEFLONG, 0);
    class_addmethod(c, (method)gate_int, "int", A_LONG, 0);
    class_addmethod(c, (method)stdfloat, "float", A_FLOAT, 0);
    class_addmethod(c, (method)gate_bang, "bang", 0);
    class_addmethod(c, (method)gate_inletinfo, "inletinfo", A_CANT, 0);
    class_addmethod(c, (method)gate_assist, "assist", A_CANT, 0);
    class_register(gensym("box"), c);
    s_gate_class = c;
}

extern "C" void switch_initclass(void)
{
    t_class* c = class_new("switch", (method)switch_new, (method)switch_free,
                           (long)sizeof(t_switch), nullptr, A_DEFLONG, A_DEFLONG, 0);
    class_addmethod(c, (method)switch_int, "int", A_LONG, 0);
    class_addmethod(c, (method)stdfloat, "float", A_FLOAT, 0);
    class_addmethod(c, (method)switch_bang, "bang", 0);
    class_addmethod(c, (method)switch_inletinfo, "inletinfo", A_CANT, 0);
    class_addmethod(c, (method)switch_assist, "assist", A_CANT, 0);
    class_register(gensym("box"), c);
    s_switch_class = c;
}
