// msg_stack_internal.h: what the senders need of the message-stack debugger
// and of connection monitors. Each hook sits behind one flag test, so a send
// with tracing off and no monitor pays a single load.
#pragma once

#include <atomic>
#include <cstdint>

#include "kernel/inlets_internal.h"
#include "kiv/kernel.h"

extern "C" {

// ---- debugger state ----

// The one word a send tests on its short road: the debugger's tracing in its
// top bit, and below it the count of overflows being handled anywhere
// (threads unwinding from one, top patchers with their outlets disabled).
// While it is 0 a send skips both tests with one load. Hidden, so that the
// load is one instruction rather than an address taken first.
extern std::atomic<uint32_t> g_send_gate __attribute__((visibility("hidden")));
constexpr uint32_t kSendGateTracing = 0x80000000u;

// The tracing flag, kept in the gate's top bit; reads and writes as the
// other flags do.
struct msg_debug_trace_flag {
    char load(std::memory_order order = std::memory_order_seq_cst) const
    {
        return (g_send_gate.load(order) & kSendGateTracing) ? 1 : 0;
    }
    void store(char on, std::memory_order order = std::memory_order_seq_cst)
    {
        if (on)
            g_send_gate.fetch_or(kSendGateTracing, order);
        else
            g_send_gate.fetch_and(~kSendGateTracing, order);
    }
    operator char() const { return load(std::memory_order_relaxed); }
    msg_debug_trace_flag& operator=(char on)
    {
        store(on, std::memory_order_relaxed);
        return *this;
    }
};

// Process-wide flags. Written on the main thread, read by senders on any
// thread: atomic so that the polling is not a data race, relaxed because a
// late glimpse of a change costs at most one send.
typedef struct msg_debug_state {
    msg_debug_trace_flag tracing;        // the senders' hooks run only while set
    std::atomic<char> stepping;          // stop at the next connection reached
    std::atomic<char> intraceloop;       // the nested event loop is running
    std::atomic<char> abortwanted;       // the sends in progress are dropped
    std::atomic<char> ignorebreakpoints; // run on; tracing goes off when the stack empties
    std::atomic<char> autostep;          // step by itself every interval
} t_msg_debug_state;

extern t_msg_debug_state g_msg_debug;

inline bool msg_debug_tracing(void) { return g_msg_debug.tracing.load(std::memory_order_relaxed); }

// While set, sends that the hooks apply to are refused: stopped in the trace
// loop (so main-thread sends stop) or an abort is unwinding the chain.
inline bool msg_debug_refusing(void)
{
    return g_msg_debug.intraceloop.load(std::memory_order_relaxed)
        || g_msg_debug.abortwanted.load(std::memory_order_relaxed);
}

// Whether the debugger hooks apply to a send on this thread: tracing on, and
// either no scheduler can run elsewhere or this is the main thread.
long message_debug_hooks_apply(void);

// ---- the message stack ----

typedef struct msg_stack_node {
    t_object ob;
    struct msg_stack_node* below;
    struct msg_stack_node* above;
    t_symbol* selector;
    long count;        // atoms kept, at most MSG_STACK_MAXATOMS
    t_atom* atoms;     // owned copy
    t_object* sender;  // owner of the sending outlet; the sender fills it in
    t_object* receiver;
    long outletnum;    // the sender fills it in (outlet_ordinal)
    long inletnum;
    long breakpoint;   // watchpoint id on the highlighted cord, or 0
} t_msg_stack_node;

#define MSG_STACK_MAXATOMS 256

typedef struct msg_stack {
    t_object ob;
    t_systhread thread;
    long clientcount;
    t_msg_stack_node* bottom;
    t_msg_stack_node* top;
    t_systhread_mutex mutex;
} t_msg_stack;

// Registers the three classes, makes the table of stacks and binds
// "__MSG_STACK_CURRENT__". Idempotent.
void msg_stack_init(void);
t_msg_stack* msg_stack_current(void);
t_msg_stack_node* msg_stack_push(t_msg_stack* x, t_object* receiver, t_symbol* s, long ac,
                                 t_atom* av);
void msg_stack_pop(t_msg_stack* x);
// Pops every record: the stack guard drops a thread's whole stack.
void msg_stack_popall(t_msg_stack* x);
long msg_stack_node_getsize(t_msg_stack_node* x);
t_msg_stack_node* msg_stack_node_getindex(t_msg_stack_node* x, long n);
t_object* msg_stack_node_hilite(t_msg_stack_node* x);

// ---- the senders' hooks (call only when message_debug_hooks_apply) ----

// Notes the receiver of the connection about to be called; may stop in the
// trace loop.
void message_debug_outlet_target(t_msg_stack* x, t_outlet* o, t_dll* d);
// Ends the record of an outlet send.
void message_debug_pop_outlet(t_msg_stack* x, t_outlet* o);
// During an abort, ends the top record when the outlet's owner sent it.
void message_debug_abort_pop_check(t_msg_stack* x, t_outlet* o);
void msg_stack_traceloop(t_msg_stack* x);

// ---- control and queries (menus, the tick, the patcher's close checks) ----

void msg_debug_step(void);
void msg_debug_continue(void);
void msg_debug_abort(void);
void msg_debug_autocontinue(void);
void msg_debug_pause(void);
void msg_debug_setautostep(long flag);
void msg_debug_pollautostep(void);
long msg_debug_canstep(void);
long msg_debug_canpause(void);
long msg_stack_objectcount(void);
long msg_stack_contains_object(t_object* x);

// ---- connection monitors (the senders call dll_notify with the key
// `monitor` for a connection whose flags have DLL_FLAG_MONITORS) ----

t_kiv_err dll_addentry(t_dll* x, long flags, t_symbol* key, t_object* monitor);
void dll_removeentry(t_dll* x, long flags, t_symbol* key);
void dll_notify(t_dll* x, t_symbol* key, t_symbol* s, long ac, t_atom* av);

}  // extern "C"
