// msg_stack.cpp: the message-stack debugger. While tracing, every outlet send
// keeps a record on its thread's stack; a breakpoint connection or stepping
// stops the flow in a nested event loop until the user steps, continues or
// aborts.

#include "kernel/msg_stack_internal.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "kernel/app_hooks.h"
#include "kernel/scheduler_internal.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/kernel.h"
#include "object/attr_attrs_internal.h"

// Keeps a doubly linked stack of send records for each thread and decides when a send stops.
// msg_stack_current finds or makes the calling thread's stack, msg_stack_push adds a record whose
// sender fields the caller fills in, and message_debug_outlet_target then notes the receiver and
// may enter msg_stack_traceloop. The control functions run inside that nested loop: they set flags
// in g_msg_debug, then quit the loop so that the halted send resumes and reads them. When the last
// record is popped by end_record, the flags of that chain are reset. Each stack's mutex guards its
// links, since viewers may read them from another thread.
t_msg_debug_state g_msg_debug;
// Holds the tracing flag itself: g_msg_debug.tracing has no storage and reads the top bit here, so
// starting at 0 means tracing starts off.
std::atomic<uint32_t> g_send_gate{0};

namespace {

// In milliseconds, as it is added to systime_ms().
constexpr uint32_t kAutoStepInterval = 2000;

// The next auto-step time; read and written on the main thread only (the
// trace loop and the tick).
std::atomic<uint64_t> s_next_autostep{0};

// The three classes are null until msg_stack_init has run. msg_stack_push does not call it, and
// relies on its stack having come from msg_stack_current, which does.
t_class* s_stack_class = nullptr;
t_class* s_node_class = nullptr;
t_class* s_stats_class = nullptr;
t_hashtab* s_stacks = nullptr; // thread -> stack, never freed
std::once_flag s_init_once;

struct debug_syms {
    t_symbol* nobox;
    t_symbol* stack;
    t_symbol* modified;
    t_symbol* none;
    t_symbol* empty;
    t_symbol* poundP;
    t_symbol* patcher;
    t_symbol* name;
    t_symbol* wiretap;
    t_symbol* pulsate;
    t_symbol* linefromobjects;
    t_symbol* showdebugger;
    t_symbol* kiv;
};

const debug_syms& syms()
{
    // Interned at the first call, and only once even when threads race to it. The initialisers are
    // positional, so they must keep the order of the fields in debug_syms.
    static const debug_syms s = {
        gensym("nobox"),   gensym("stack"),   gensym("modified"), gensym("<none>"),
        gensym(""),        gensym("#P"),      gensym("patcher"),  gensym("name"),
        gensym("wiretap"), gensym("pulsate"), gensym("linefromobjects"), gensym("showdebugger"),
        gensym("kiv"),
    };
    return s;
}

bool is_object(t_object* x) { return x && x->magic == KIV_OBJECT_MAGIC; }

// A connection to an inlet object is recorded as a call to the inlet's owner.
t_object* receiver_of(t_object* x)
{
    if (inlet_isinlet(x))
        return ((t_inlet*)x)->i_owner;
    return x;
}

// Viewers on the main thread add themselves while the stack's own thread
// pushes, so the count is read and changed atomically.
long client_count(t_msg_stack* x) { return __atomic_load_n(&x->clientcount, __ATOMIC_RELAXED); }

void notify_clients(t_msg_stack* x)
{
    if (client_count(x) > 0)
        object_notify(x, syms().modified, nullptr);
}

// The lock covers the reading of the pointer and does not keep the record alive: the result is
// good until the stack's thread pops it.
t_msg_stack_node* stack_top(t_msg_stack* x)
{
    systhread_mutex_lock(x->mutex);
    t_msg_stack_node* top = x->top;
    systhread_mutex_unlock(x->mutex);
    return top;
}

// An object attribute read into a plain pointer; null when there is none.
t_object* attr_object(t_object* x, t_symbol* name)
{
    // One atom of local room is offered, so a getter that follows the one_atom convention fills it
    // and allocates nothing that would need freeing.
    t_atom a = {};
    long ac = 1;
    t_atom* av = &a;
    if (!is_object(x) || object_attr_getvalueof(x, name, &ac, &av) != 0 || ac < 1)
        return nullptr;
    return a.type == A_OBJ ? a.value.w_obj : nullptr;
}

t_symbol* attr_symbol(t_object* x, t_symbol* name)
{
    t_atom a = {};
    long ac = 1;
    t_atom* av = &a;
    if (!is_object(x) || object_attr_getvalueof(x, name, &ac, &av) != 0 || ac < 1)
        return nullptr;
    return a.type == A_SYM ? a.value.w_sym : nullptr;
}

t_object* patcher_of(t_object* x)
{
    if (!is_object(x))
        return nullptr;
    t_object* p = nullptr;
    // The attribute is asked only when the lookup fails or yields null.
    if (object_obex_lookup(x, syms().poundP, &p) == 0 && p)
        return p;
    return attr_object(x, syms().patcher);
}

// ---- the stack's methods ----

t_msg_stack_node* stack_getstackbase(t_msg_stack* x)
{
    systhread_mutex_lock(x->mutex);
    t_msg_stack_node* bottom = x->bottom;
    systhread_mutex_unlock(x->mutex);
    return bottom;
}

t_msg_stack_node* stack_getstacktop(t_msg_stack* x) { return stack_top(x); }

// Being counted has two effects: changes to the stack are notified, and msg_stack_push registers
// each new record. Records pushed while the count was 0 are not registered afterwards.
long stack_addclient(t_msg_stack* x)
{
    __atomic_fetch_add(&x->clientcount, 1, __ATOMIC_RELAXED);
    return 0;
}

// Must be paired with an earlier addclient, as the count is lowered without a check.
long stack_removeclient(t_msg_stack* x)
{
    __atomic_fetch_sub(&x->clientcount, 1, __ATOMIC_RELAXED);
    return 0;
}

void stack_free(t_msg_stack* x)
{
    if (x->mutex)
        systhread_mutex_free(x->mutex);
}

// ---- the record's methods and attributes ----

void node_free(t_msg_stack_node* x)
{
    // Null when the message had no arguments or their copy could not be allocated.
    if (x->atoms)
        sysmem_freeptr(x->atoms);
}

t_msg_stack_node* node_getindex(t_msg_stack_node* x, long n)
{
    return msg_stack_node_getindex(x, n);
}
// Counts from x up to the top, so it gives the full depth only when x is the stack's base.
long node_getsize(t_msg_stack_node* x) { return msg_stack_node_getsize(x); }
t_object* node_getsrc(t_msg_stack_node* x) { return x->sender; }
t_object* node_getdst(t_msg_stack_node* x) { return x->receiver; }

// Getters fill one atom, in the caller's room when given, else a new one.
t_kiv_err one_atom(long* ac, t_atom** av)
{
    if (!ac || !av)
        return -2;
    // Room for several atoms is cut down to one: *ac of 3 comes back as 1 with *av unchanged. In
    // the other case the new atom belongs to the caller.
    if (*ac > 0 && *av) {
        *ac = 1;
        return 0;
    }
    *av = (t_atom*)sysmem_newptr(sizeof(t_atom));
    if (!*av) {
        *ac = 0;
        return -4;
    }
    *ac = 1;
    return 0;
}

t_kiv_err get_symbol(long* ac, t_atom** av, t_symbol* s)
{
    if (t_kiv_err err = one_atom(ac, av))
        return err;
    atom_setsym(*av, s);
    return 0;
}

t_symbol* classname_or_none(t_object* x)
{
    return is_object(x) ? object_classname(x) : syms().none;
}

t_kiv_err node_get_classsym(t_msg_stack_node* x, t_object*, long* ac, t_atom** av)
{
    return get_symbol(ac, av, classname_or_none(x->receiver));
}

t_kiv_err node_get_messagesym(t_msg_stack_node* x, t_object*, long* ac, t_atom** av)
{
    return get_symbol(ac, av, x->selector ? x->selector : syms().empty);
}

t_kiv_err node_get_senderclasssym(t_msg_stack_node* x, t_object*, long* ac, t_atom** av)
{
    return get_symbol(ac, av, classname_or_none(x->sender));
}

t_kiv_err node_get_patchersym(t_msg_stack_node* x, t_object*, long* ac, t_atom** av)
{
    t_symbol* name = attr_symbol(patcher_of(x->receiver), syms().name);
    return get_symbol(ac, av, name ? name : syms().none);
}

t_kiv_err node_get_breakpoint(t_msg_stack_node* x, t_object*, long* ac, t_atom** av)
{
    if (t_kiv_err err = one_atom(ac, av))
        return err;
    // The atom's type varies: a number for a watchpoint id, a symbol when there is none, so a
    // reader has to check it.
    if (x->breakpoint)
        atom_setlong(*av, x->breakpoint);
    else
        atom_setsym(*av, syms().empty);
    return 0;
}

t_kiv_err node_get_arguments(t_msg_stack_node* x, t_object*, long* ac, t_atom** av)
{
    if (!ac || !av)
        return -2;
    if (*ac > 0 && *av) {
        // The caller's room limits the copy without an error: 5 recorded atoms and room for 3 give
        // the first 3 and *ac of 3.
        long n = x->count < *ac ? x->count : *ac;
        if (n > 0)
            std::memcpy(*av, x->atoms, (size_t)n * sizeof(t_atom));
        *ac = n;
        return 0;
    }
    *av = (t_atom*)sysmem_newptr((unsigned long)(x->count > 0 ? x->count : 1) * sizeof(t_atom));
    if (!*av) {
        *ac = 0;
        return -4;
    }
    if (x->count > 0)
        std::memcpy(*av, x->atoms, (size_t)x->count * sizeof(t_atom));
    *ac = x->count;
    return 0;
}

// The records describe messages already sent: nothing may rewrite them, and
// without a setter of its own an offset attribute would get the default one.
t_kiv_err node_set_refused(t_msg_stack_node*, t_object*, long, t_atom*) { return -1; }

void node_addattr(t_class* c, const char* name, const char* type, method getter, const char* label)
{
    // Read-only for programs and users: a debugger view only looks.
    const long flags = ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET;
    t_object* attr;
    // Arguments alone vary in number, so they get an array attribute tied to count and atoms. The
    // other values are worked out by their getters, and the offset 0 passed for them names no
    // field.
    if (std::strcmp(name, "arguments") == 0)
        attr = attr_offset_array_new(name, gensym(type), MSG_STACK_MAXATOMS, flags, getter,
                                     (method)node_set_refused,
                                     (long)offsetof(t_msg_stack_node, count),
                                     (long)offsetof(t_msg_stack_node, atoms));
    else
        attr = attr_offset_new(name, gensym(type), flags, getter, (method)node_set_refused, 0);
    if (!attr || class_addattr(c, attr) != 0)
        return;
    // The quotes keep a label with a space, such as Target Class, a single symbol when the text is
    // parsed.
    char quoted[64];
    std::snprintf(quoted, sizeof quoted, "\"%s\"", label);
    object_addattr_parse(attr, "label", "symbol", 0, quoted);
}

// ---- statistics records ----

typedef struct msg_stack_stats {
    t_object ob;
    t_class* cls;
    t_symbol* selector;
    // The number of arguments given, not kept: for a message of 6 this is 6 while atoms holds the
    // first 4, so a reader must stop at 4.
    long count;
    t_atom atoms[4];
    t_object* children; // a linklist of child records, made by whoever collects them
} t_msg_stack_stats;

t_msg_stack_stats* stats_new(t_object* x, t_symbol* s, long ac, t_atom* av)
{
    t_msg_stack_stats* st = (t_msg_stack_stats*)object_alloc(s_stats_class);
    if (!st)
        return nullptr;
    // The class is noted instead of the object, so the record holds no pointer to something that
    // may be freed before it.
    st->cls = is_object(x) ? object_class(x) : nullptr;
    st->selector = s;
    st->count = ac;
    long kept = ac < 4 ? ac : 4;
    if (kept > 0 && av)
        std::memcpy(st->atoms, av, (size_t)kept * sizeof(t_atom));
    st->children = nullptr;
    return st;
}

// The record owns its list of children and takes it along.
void stats_free(t_msg_stack_stats* x)
{
    if (x->children)
        object_free(x->children);
}

// Runs once, through msg_stack_init. The table is made here too, so msg_stack_current must not
// touch s_stacks before that call returns.
void init_classes(void)
{
    t_class* c = class_new("msg_stack", nullptr, (method)stack_free, (long)sizeof(t_msg_stack),
                           nullptr, 0);
    class_addmethod(c, (method)stack_getstackbase, "getstackbase", A_CANT, 0);
    class_addmethod(c, (method)stack_getstacktop, "getstacktop", A_CANT, 0);
    class_addmethod(c, (method)stack_addclient, "addclient", A_CANT, 0);
    class_addmethod(c, (method)stack_removeclient, "removeclient", A_CANT, 0);
    class_register(syms().nobox, c);
    s_stack_class = c;

    c = class_new("msg_stack_node", nullptr, (method)node_free, (long)sizeof(t_msg_stack_node),
                  nullptr, 0);
    class_addmethod(c, (method)node_getsize, "getsize", A_CANT, 0);
    class_addmethod(c, (method)node_getindex, "getindex", A_CANT, 0);
    class_addmethod(c, (method)node_getsrc, "getsrc", A_CANT, 0);
    class_addmethod(c, (method)node_getdst, "getdst", A_CANT, 0);
    node_addattr(c, "classsym", "symbol", (method)node_get_classsym, "Target Class");
    node_addattr(c, "messagesym", "symbol", (method)node_get_messagesym, "Message Name");
    node_addattr(c, "arguments", "atom", (method)node_get_arguments, "Message Arguments");
    node_addattr(c, "patchersym", "symbol", (method)node_get_patchersym, "Patcher Name");
    node_addattr(c, "breakpoint", "symbol", (method)node_get_breakpoint, "Watchpoint Number");
    node_addattr(c, "senderclasssym", "symbol", (method)node_get_senderclasssym, "Sender Class");
    class_register(syms().nobox, c);
    s_node_class = c;

    c = class_new("msg_stack_stats", (method)stats_new, (method)stats_free,
                  (long)sizeof(t_msg_stack_stats), nullptr, A_CANT, 0);
    class_register(syms().nobox, c);
    s_stats_class = c;

    s_stacks = hashtab_new(0);
    // The thing is a function's address and not an object: whoever looks it up has to cast it back
    // and must not send it messages.
    gensym("__MSG_STACK_CURRENT__")->thing = (t_object*)(void*)msg_stack_current;
}

// Ends the top record, and when that empties the stack finishes whatever the
// stop left behind: stepping, an abort, an auto-continue's switch-off.
void end_record(t_msg_stack* x)
{
    // Popped before notifying, so that viewers who look at the stack in answer find the new top.
    msg_stack_pop(x);
    notify_clients(x);
    // Outer sends are still in progress, and the flags must last until they have ended too. With
    // three records, an abort stays wanted through the first two pops and is cleared by the third.
    if (stack_top(x))
        return;
    g_msg_debug.stepping = 0;
    g_msg_debug.abortwanted = 0;
    if (g_msg_debug.ignorebreakpoints && g_msg_debug.tracing) {
        g_msg_debug.ignorebreakpoints = 0;
        app_hooks::trace_autocontinue_ended();
    }
}

}  // namespace

extern "C" void msg_stack_init(void)
{
    // Threads that arrive during the first call wait for it, so all of them return with the
    // classes and the table ready.
    std::call_once(s_init_once, init_classes);
}

extern "C" long message_debug_hooks_apply(void)
{
    // The scheduler and thread questions are asked only while tracing is on.
    return msg_debug_tracing() && (!scheduler_any_threads_possible() || systhread_ismainthread());
}

extern "C" t_msg_stack* msg_stack_current(void)
{
    msg_stack_init();
    // The thread's id takes the place of the symbol pointer that the table uses as key; it is no
    // real symbol and must not be read as one. A thread looks up and stores its own id alone, so
    // two threads do not race to fill one entry. A later thread with the same id gets the same
    // stack back.
    t_symbol* key = (t_symbol*)(uintptr_t)systhread_self();
    t_object* found = nullptr;
    if (hashtab_lookup(s_stacks, key, &found) == 0 && found)
        return (t_msg_stack*)found;
    t_msg_stack* x = (t_msg_stack*)object_alloc(s_stack_class);
    if (!x)
        return nullptr;
    // Filled in before registration, which makes the stack reachable by others.
    x->thread = systhread_self();
    x->clientcount = 0;
    x->bottom = x->top = nullptr;
    systhread_mutex_new(&x->mutex, 0);
    // Any other answer means the registry has freed it (its name was taken);
    // a same-class holder of the name gave us a reference we do not keep.
    if (void* got = object_register(syms().stack, symbol_unique(), x); got != x) {
        if (got)
            object_release((t_object*)got);
        return nullptr;
    }
    // The stack is never freed: the table only refers to it.
    hashtab_storeflags(s_stacks, key, (t_object*)x, 1);
    return x;
}

// Gives null when nothing was pushed. The caller must then skip its pop, which would end an older
// record instead.
extern "C" t_msg_stack_node* msg_stack_push(t_msg_stack* x, t_object* receiver, t_symbol* s,
                                            long ac, t_atom* av)
{
    if (!x)
        return nullptr;
    t_msg_stack_node* n = (t_msg_stack_node*)object_alloc(s_node_class);
    if (!n)
        return nullptr;
    n->below = n->above = nullptr;
    n->selector = s;
    // May be null at this point: message_debug_outlet_target writes the receiver for each
    // connection in turn, so one record serves all the connections of a send.
    n->receiver = receiver ? receiver_of(receiver) : nullptr;
    n->sender = nullptr;
    n->outletnum = n->inletnum = 0;
    n->breakpoint = 0;
    // Kept between 0 and the limit: 300 arguments are cut to 256, and a negative ac or a null av
    // counts as 0.
    n->count = ac < 0 || !av ? 0 : ac > MSG_STACK_MAXATOMS ? MSG_STACK_MAXATOMS : ac;
    n->atoms = nullptr;
    if (n->count > 0) {
        n->atoms = (t_atom*)sysmem_newptr((unsigned long)n->count * sizeof(t_atom));
        if (n->atoms)
            std::memcpy(n->atoms, av, (size_t)n->count * sizeof(t_atom));
        else
            n->count = 0;
    }
    // Done before the record is linked: when registration fails the record is gone, and the stack
    // must not point at it.
    if (client_count(x) > 0) {
        // Any other answer means the registry has freed it (its name was taken);
        // a same-class holder of the name gave us a reference we do not keep.
        if (void* got = object_register(syms().stack, symbol_unique(), n); got != n) {
            if (got)
                object_release((t_object*)got);
            return nullptr;
        }
    }
    // The record is complete apart from its links by now, so another thread that walks the stack
    // under the lock finds no half-filled argument list.
    systhread_mutex_lock(x->mutex);
    if (!x->bottom)
        x->bottom = n;
    if (x->top)
        x->top->above = n;
    n->below = x->top;
    x->top = n;
    systhread_mutex_unlock(x->mutex);
    return n;
}

extern "C" void msg_stack_pop(t_msg_stack* x)
{
    if (!x)
        return;
    systhread_mutex_lock(x->mutex);
    t_msg_stack_node* n = x->top;
    if (n) {
        x->top = n->below;
        if (x->top)
            x->top->above = nullptr;
        // True only for the last record. Top and bottom become null together, and the next push
        // relies on a null bottom to start afresh.
        if (x->bottom == n)
            x->bottom = nullptr;
    }
    systhread_mutex_unlock(x->mutex);
    // Unlinked under the lock but freed after it, so the mutex is not held while the object is
    // torn down.
    if (n)
        object_free(n);
}

extern "C" void msg_stack_popall(t_msg_stack* x)
{
    // Goes straight to msg_stack_pop, so unlike end_record it neither notifies viewers nor resets
    // the debugger's flags.
    while (x && stack_top(x))
        msg_stack_pop(x);
}

// Takes no lock, as a record does not know its stack; the chain must not change during the walk.
extern "C" long msg_stack_node_getsize(t_msg_stack_node* x)
{
    long n = 0;
    for (; x; x = x->above)
        n++;
    return n;
}

// Counts upward from x, which is index 0. From the base of a three-record stack, 2 gives the top
// and 3 gives null. Takes no lock either.
extern "C" t_msg_stack_node* msg_stack_node_getindex(t_msg_stack_node* x, long n)
{
    if (n < 0)
        return nullptr;
    while (x && n-- > 0)
        x = x->above;
    return x;
}

// Finds the cord between the record's sender and receiver, reveals the sender and starts the cord
// pulsating. The cord is returned so that the trace loop can stop the pulsating later; null means
// nothing was lit.
extern "C" t_object* msg_stack_node_hilite(t_msg_stack_node* x)
{
    if (!x || !x->receiver)
        return nullptr;
    t_object* patcher = patcher_of(x->receiver);
    if (!patcher)
        return nullptr;
    t_object* line = (t_object*)object_method(patcher, syms().linefromobjects, x->sender,
                                              x->receiver, (void*)(intptr_t)x->outletnum,
                                              (void*)(intptr_t)0);
    if (!is_object(line))
        return nullptr;
    app_hooks::object_reveal(x->sender, 1);
    object_method(line, syms().pulsate, (void*)(intptr_t)1);
    // A cord without a wiretap, as when stepping stops at an ordinary connection, leaves the
    // record's breakpoint as it was.
    if (t_object* wiretap = attr_object(line, syms().wiretap))
        x->breakpoint = app_hooks::wiretap_get_id(wiretap);
    return line;
}

extern "C" void msg_stack_traceloop(t_msg_stack* x)
{
    t_object* app = syms().kiv->thing;
    if (is_object(app)) {
        t_atom args[2];
        atom_setlong(&args[0], 0);
        atom_setlong(&args[1], 1);
        object_method_typed(app, syms().showdebugger, 2, args, nullptr);
    }
    // Set even when a breakpoint caused the stop. msg_debug_step leaves it alone, so the send
    // halts again at the next connection, while continue and abort clear it before leaving the
    // loop.
    g_msg_debug.stepping = 1;
    // Set before the nested loop starts: msg_debug_step quits the loop only while this flag is up,
    // and msg_debug_refusing uses it to turn other sends away meanwhile.
    g_msg_debug.intraceloop = 1;
    notify_clients(x);
    t_object* line = nullptr;
    if (t_msg_stack_node* top = stack_top(x))
        line = msg_stack_node_hilite(top);
    // The time runs anew from each stop: halted at 10000 ms, the next automatic step falls due
    // just after 12000.
    if (g_msg_debug.autostep)
        s_next_autostep = (uint64_t)(uint32_t)app_hooks::systime_ms() + kAutoStepInterval;
    // Blocks here until msg_debug_step or the application's quitting ends the nested loop.
    app_hooks::kivapplication_sendrun();
    // The cord gets no message in this case; it is told to stop pulsating only when the
    // application goes on running.
    if (app_hooks::g_kiv_quitting()) {
        // Quitting while stopped drops the chain, as an abort does.
        g_msg_debug.stepping = 0;
        g_msg_debug.abortwanted = 1;
    } else if (line) {
        object_method(line, syms().pulsate, (void*)(intptr_t)0);
    }
    g_msg_debug.intraceloop = 0;
}

extern "C" void message_debug_outlet_target(t_msg_stack* x, t_outlet*, t_dll* d)
{
    if (!x)
        return;
    // Viewers may be reading the record from the main thread, so the receiver changes under the
    // lock. The notification follows the unlock, as viewers take the same mutex to look at the
    // stack.
    systhread_mutex_lock(x->mutex);
    if (x->top && d)
        x->top->receiver = receiver_of((t_object*)d->d_receiver);
    systhread_mutex_unlock(x->mutex);
    notify_clients(x);
    // ignorebreakpoints silences breakpoints alone; stepping still stops, which is why
    // msg_debug_autocontinue clears it as well.
    bool breakpoint = d && (d->d_flags & DLL_FLAG_BREAKPOINT) && !g_msg_debug.ignorebreakpoints;
    if (breakpoint || g_msg_debug.stepping)
        msg_stack_traceloop(x);
    notify_clients(x);
}

extern "C" void message_debug_pop_outlet(t_msg_stack* x, t_outlet*)
{
    if (x)
        end_record(x);
}

extern "C" void message_debug_abort_pop_check(t_msg_stack* x, t_outlet* o)
{
    if (!x || !o)
        return;
    t_msg_stack_node* top = stack_top(x);
    // The top record may belong to another object's send when this outlet has none there; ending
    // it would leave that send without its record.
    if (top && top->sender == o->o_owner)
        end_record(x);
}

// ---- control ----

extern "C" void msg_debug_step(void)
{
    // Quits only while the nested loop is running to take it. At other times a step does nothing.
    if (g_msg_debug.intraceloop)
        app_hooks::kivapplication_sendquit();
}

extern "C" void msg_debug_continue(void)
{
    // Cleared before the loop is left, because the resumed send tests it at its next connection.
    g_msg_debug.stepping = 0;
    msg_debug_step();
}

extern "C" void msg_debug_abort(void)
{
    g_msg_debug.stepping = 0;
    // Stays set after the loop ends, so that the outer sends are dropped too, until end_record
    // finds the stack empty.
    g_msg_debug.abortwanted = 1;
    msg_debug_step();
}

extern "C" void msg_debug_autocontinue(void)
{
    // Works only from a stop; the flag set below is taken back by end_record once the chain has
    // finished.
    if (!msg_debug_canstep())
        return;
    g_msg_debug.stepping = 0;
    g_msg_debug.ignorebreakpoints = 1;
    msg_debug_step();
}

extern "C" void msg_debug_pause(void)
{
    // Stops nothing by itself: the halt comes when a send next reaches
    // message_debug_outlet_target.
    if (g_msg_debug.tracing && message_debug_hooks_apply() && msg_stack_current())
        g_msg_debug.stepping = 1;
}

// Leaves the due time alone; that is set as a trace loop begins with auto-stepping on.
extern "C" void msg_debug_setautostep(long flag) { g_msg_debug.autostep = flag != 0; }

extern "C" void msg_debug_pollautostep(void)
{
    if (!g_msg_debug.autostep)
        return;
    // Compared as a 32-bit difference so that the counter's wrap does not
    // stall auto-stepping for 49 days.
    uint32_t now = (uint32_t)app_hooks::systime_ms();
    // A due time that wrapped to 1744 shows how this works: at 0xFFFFFF80 the difference is
    // negative and the step waits, at 1745 it is 1 and the step is taken.
    if ((int32_t)(now - (uint32_t)s_next_autostep.load()) > 0)
        msg_debug_step();
}

// ---- queries ----

extern "C" long msg_debug_canstep(void)
{
    // Both are needed: stepping alone may just mean that a stop is armed for the next connection.
    return g_msg_debug.stepping && g_msg_debug.intraceloop ? 1 : 0;
}

extern "C" long msg_debug_canpause(void)
{
    if (!g_msg_debug.tracing)
        return 0;
    // Looks at the calling thread's stack alone, and makes an empty one if the thread had none.
    t_msg_stack* x = msg_stack_current();
    if (!x)
        return 0;
    systhread_mutex_lock(x->mutex);
    bool any = x->bottom != nullptr;
    systhread_mutex_unlock(x->mutex);
    return any ? 1 : 0;
}

extern "C" long msg_stack_objectcount(void)
{
    t_msg_stack* x = msg_stack_current();
    if (!x)
        return 0;
    systhread_mutex_lock(x->mutex);
    long n = 0;
    // Counts records rather than distinct objects: one that appears twice in the chain counts
    // twice.
    for (t_msg_stack_node* r = x->bottom; r; r = r->above)
        n++;
    systhread_mutex_unlock(x->mutex);
    return n;
}

extern "C" long msg_stack_contains_object(t_object* obj)
{
    t_msg_stack* x = msg_stack_current();
    if (!x || !obj)
        return 0;
    systhread_mutex_lock(x->mutex);
    // Only the first sender is compared. In a chain from A to B to C the receivers are B and C,
    // and each later sender was already met as the receiver below it, which leaves A to be checked
    // here.
    bool found = x->bottom && x->bottom->sender == obj;
    for (t_msg_stack_node* r = x->bottom; r && !found; r = r->above)
        found = r->receiver == obj;
    systhread_mutex_unlock(x->mutex);
    return found ? 1 : 0;
}
