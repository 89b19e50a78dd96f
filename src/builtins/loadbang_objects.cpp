// loadbang_objects.cpp: the box classes that turn patcher life events into
// output: `loadbang` (after loading), `closebang` (window closed), `freebang`
// (patcher freed) and `active` (window activated or deactivated).

#include <cstdio>

#include "builtins/loadbang_internal.h"
#include "kiv/jgraphics.h"
#include "shell/menu_options.h"

namespace {

// Four box classes share one instance struct, one creation helper and one class-building helper;
// they differ in which messages make them fire. Each initclass function builds a class, adds its
// methods, registers it under "box" and keeps it in a static pointer. The matching creator reads
// that pointer, so a class must be initialised before a box of it is made. An incoming message
// goes straight to the box's single outlet, and nothing is remembered between messages.
constexpr size_t kAssistSize = 512;
constexpr long kModCommand = 1;
constexpr long kModShift = 2;

// The header must stay first, because the object calls treat a pointer to this struct as a pointer
// to a t_object.
struct t_lifebang {
    t_object ob;
    void* outlet;
};

t_class* s_loadbang_class = nullptr;
t_class* s_closebang_class = nullptr;
t_class* s_freebang_class = nullptr;
t_class* s_active_class = nullptr;

// The buffer behind dest must hold at least kAssistSize bytes, since that is the limit given to
// snprintf; for any index but 0 it is left untouched.
void assist_index0(long index, char* dest, const char* text)
{
    // Inlet and outlet share the text; there is only one of each.
    if (dest && index == 0)
        snprintf(dest, kAssistSize, "%s", text);
}

void* lifebang_new(t_class* c, bool intoutlet)
{
    auto* x = static_cast<t_lifebang*>(object_alloc(c));
    if (!x)
        return nullptr;
    // Only `active` asks for an int outlet, as it sends 0 or 1 rather than a bang.
    x->outlet = intoutlet ? intout(x) : bangout(x);
    return x;
}

void lifebang_bang(t_lifebang* x) { outlet_bang(x->outlet); }

// ---- loadbang ----

void loadbang_loadbang(t_lifebang* x)
{
    // Command-Shift held while loading keeps every loadbang quiet.
    long mods = jkeyboard_getcurrentmodifiers();
    // Both bits are required: mods 3 counts as held, while 1 or 2 alone does not.
    bool held = (mods & kModCommand) && (mods & kModShift);
    // A nonzero kiv_getnoloadbangdisable() overrides the keys, so the bang goes out even while
    // they are held.
    if (held && !kiv_getnoloadbangdisable())
        return;
    outlet_bang(x->outlet);
}

void loadbang_assist(t_lifebang*, void*, long, long index, char* dest)
{
    assist_index0(index, dest, " Outputs bang When Patcher Window is Loaded");
}

void* loadbang_new() { return lifebang_new(s_loadbang_class, false); }

// ---- closebang ----

void closebang_closebang(t_lifebang* x, t_symbol*) { outlet_bang(x->outlet); }

void closebang_assist(t_lifebang*, void*, long, long index, char* dest)
{
    assist_index0(index, dest, " Sends bang When Patcher Window Is Closed");
}

void* closebang_new() { return lifebang_new(s_closebang_class, false); }

// ---- freebang ----

void freebang_assist(t_lifebang*, void*, long, long index, char* dest)
{
    assist_index0(index, dest, " Sends bang When Patcher Is Freed");
}

void* freebang_new() { return lifebang_new(s_freebang_class, false); }

// ---- active ----

void active_int(t_lifebang* x, t_atom_long n) { outlet_int(x->outlet, n ? 1 : 0); }

void active_assist(t_lifebang*, void*, long, long index, char* dest)
{
    assist_index0(index, dest, " 1 When Window Active, O When Window Inactive");
}

void* active_new() { return lifebang_new(s_active_class, true); }

// Returns the class unregistered so that the caller can add its own messages before
// class_register. The free method is null because a box allocates nothing itself beyond its
// outlet.
t_class* lifebang_class(const char* name, method maker, method assist)
{
    t_class* c = class_new(name, maker, nullptr, (long)sizeof(t_lifebang), nullptr, 0);
    class_addmethod(c, assist, "assist", A_CANT, 0);
    return c;
}

}  // namespace

extern "C" void loadbang_initclass(void)
{
    t_class* c = lifebang_class("loadbang", (method)loadbang_new, (method)loadbang_assist);
    // Only this message passes through the modifier-key check; the ones below go directly to the
    // outlet.
    class_addmethod(c, (method)loadbang_loadbang, "loadbang", 0);
    class_addmethod(c, (method)lifebang_bang, "bang", 0);
    // A retrigger from the box: output even while Command-Shift is held.
    class_addmethod(c, (method)lifebang_bang, "dblclick", A_CANT, 0);
    class_register(gensym("box"), c);
    s_loadbang_class = c;
}

extern "C" void closebang_initclass(void)
{
    t_class* c = lifebang_class("closebang", (method)closebang_new, (method)closebang_assist);
    class_addmethod(c, (method)lifebang_bang, "bang", 0);
    class_addmethod(c, (method)closebang_closebang, "closebang", A_CANT, 0);
    class_register(gensym("box"), c);
    s_closebang_class = c;
}

extern "C" void freebang_initclass(void)
{
    t_class* c = lifebang_class("freebang", (method)freebang_new, (method)freebang_assist);
    // The shared bang method is bound to the life event alone, so unlike `loadbang` and
    // `closebang` this class adds no `bang` message.
    class_addmethod(c, (method)lifebang_bang, "freebang", A_CANT, 0);
    class_register(gensym("box"), c);
    s_freebang_class = c;
}

extern "C" void active_initclass(void)
{
    t_class* c = lifebang_class("active", (method)active_new, (method)active_assist);
    class_addmethod(c, (method)active_int, "int", A_LONG, 0);
    class_register(gensym("box"), c);
    s_active_class = c;
}
