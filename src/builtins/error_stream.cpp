// error_stream.cpp: the error stream, which hands every error reported
// through object_error to its subscribers as an `error` message, and the box
// class `error`, the patcher's way of listening to it.
//
// Subscribers act on what they hear: they free themselves, unsubscribe
// others or report errors of their own while the list is being walked. So a
// node is never freed under a walk (it is emptied and swept when the last
// walk ends), and an error raised while this thread is already handing one
// out is posted as usual but not handed out again, which would otherwise
// loop for ever (an `error` object feeding something that complains).

#include <cstring>
#include <mutex>
#include <string>

#include "builtins/error_dispatch.h"
#include "kernel/message_text_internal.h"
#include "kiv/error_stream.h"
#include "kiv/kernel.h"

namespace {

// Errors come from any thread; the lock guards the links, never a send.
std::mutex s_lock;
t_error_subscriber* s_head = nullptr;
long s_walkers = 0;
bool s_emptied = false;  // a node was emptied during a walk

thread_local int t_dispatching = 0;

// Called with the lock held and no walk running.
void error_sweep()
{
    t_error_subscriber** link = &s_head;
    while (*link) {
        t_error_subscriber* node = *link;
        if (!node->object) {
            *link = node->next;
            sysmem_freeptr(node);
        } else {
            link = &node->next;
        }
    }
    s_emptied = false;
}

// The name the console shows for the object: its `postname`, else its class.
t_symbol* error_consolename(t_object* obj)
{
    static t_symbol* const s_postname = gensym("postname");
    t_symbol* name = nullptr;
    method m = object_getmethod(obj, s_postname);
    if (m && m != (method)method_false)
        m(obj, &name);
    if (!name || !name->name[0])
        name = object_classname(obj);
    return name ? name : gensym("");
}

}  // namespace

extern "C" KIV_API t_error_subscriber* error_subscribe(t_object* x)
{
    auto* node = (t_error_subscriber*)sysmem_newptr(sizeof(t_error_subscriber));
    if (!node)
        return nullptr;
    node->object = x;
    std::lock_guard<std::mutex> hold(s_lock);
    node->next = s_head;
    s_head = node;
    return node;
}

extern "C" KIV_API void error_unsubscribe(t_object* x)
{
    if (!x)
        return;
    std::lock_guard<std::mutex> hold(s_lock);
    for (t_error_subscriber** link = &s_head; *link; link = &(*link)->next) {
        t_error_subscriber* node = *link;
        if (node->object != x)
            continue;
        if (s_walkers > 0) {
            node->object = nullptr;
            s_emptied = true;
        } else {
            *link = node->next;
            sysmem_freeptr(node);
        }
        return;
    }
}

extern "C" void error_dispatch(t_object* obj, const char* text)
{
    static t_symbol* const s_error = gensym("error");
    if (!text || t_dispatching > 0)
        return;
    t_error_subscriber* node;
    {
        std::lock_guard<std::mutex> hold(s_lock);
        if (!s_head)
            return;
        node = s_head;
        ++s_walkers;
    }
    ++t_dispatching;

    // The reader makes at most one atom per character, so this many atoms
    // hold any text; the slack is the name prefix and the end.
    size_t length = std::strlen(text);
    char* copy = sysmem_newptr((unsigned long)length + 1);
    auto* atoms = (t_atom*)sysmem_newptr((unsigned long)((length + 2) * sizeof(t_atom)));
    if (copy && atoms) {
        std::memcpy(copy, text, length + 1);
        long first = obj ? 1 : 0;
        short count = 0;
        textToAtoms(copy, &count, atoms + first);
        long ac = count + first;
        if (obj) {
            std::string prefix = std::string(error_consolename(obj)->name) + ":";
            atom_setsym(atoms, gensym(prefix.c_str()));
        }
        while (node) {
            t_object* target;
            {
                std::lock_guard<std::mutex> hold(s_lock);
                target = node->object;
            }
            if (target)
                object_method_typed(target, s_error, ac, atoms, nullptr);
            std::lock_guard<std::mutex> hold(s_lock);
            node = node->next;
        }
    }
    sysmem_freeptr(atoms);
    sysmem_freeptr(copy);

    --t_dispatching;
    std::lock_guard<std::mutex> hold(s_lock);
    if (--s_walkers == 0 && s_emptied)
        error_sweep();
}

// ---- the error box ----

namespace {

struct t_errorbox {
    t_object ob;
    t_atom_long listening;
    void* outlet;
};

t_class* s_errorbox_class = nullptr;

void errorbox_listen(t_errorbox* x, t_atom_long on)
{
    if (on && !x->listening) {
        if (error_subscribe(&x->ob))
            x->listening = 1;
    } else if (!on && x->listening) {
        error_unsubscribe(&x->ob);
        x->listening = 0;
    }
}

void* errorbox_new(t_atom_long on)
{
    auto* x = (t_errorbox*)object_alloc(s_errorbox_class);
    if (!x)
        return nullptr;
    x->listening = 0;
    x->outlet = outlet_new(x, nullptr);
    errorbox_listen(x, on);
    return x;
}

void errorbox_free(t_errorbox* x) { errorbox_listen(x, 0); }

void errorbox_int(t_errorbox* x, t_atom_long n) { errorbox_listen(x, n != 0); }

void errorbox_float(t_errorbox* x, double f) { errorbox_listen(x, (t_atom_long)f != 0); }

void errorbox_error(t_errorbox* x, t_symbol* s, long ac, t_atom* av)
{
    outlet_anything(x->outlet, s, (short)ac, av);
}

void errorbox_assist(t_errorbox*, void*, long m, long, char* s)
{
    if (m == 1)
        std::strcpy(s, " 1 Turns Error Listening On, 0 Turns It Off");
    else
        std::strcpy(s, " Error Message Output");
}

}  // namespace

extern "C" void error_initclass(void)
{
    if (s_errorbox_class)
        return;
    t_class* c = class_new("error", (method)errorbox_new, (method)errorbox_free,
                           sizeof(t_errorbox), nullptr, A_DEFLONG, 0);
    class_addmethod(c, (method)errorbox_int, "int", A_LONG, 0);
    class_addmethod(c, (method)errorbox_float, "float", A_FLOAT, 0);
    class_addmethod(c, (method)errorbox_error, "error", A_GIMME, 0);
    class_addmethod(c, (method)errorbox_assist, "assist", A_CANT, 0);
    class_register(gensym("box"), c);
    s_errorbox_class = c;
}
