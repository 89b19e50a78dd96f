// outlet_send.cpp: delivering messages through outlets, the per-thread send
// record with its stack guard, the overflow handling that disables a
// patcher's outlets, and the grab substitution.

#include "kernel/outlet_send_internal.h"

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <mutex>

#include "kernel/dispatch_internal.h"
#include "kernel/inlets_internal.h"
#include "kernel/msg_stack_internal.h"
#include "kernel/patcher_hooks.h"
#include "kernel/systhread_internal.h"
#include "kiv/atoms.h"
#include "kiv/classes.h"
#include "kiv/dispatch.h"
#include "kiv/inlets.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/post.h"
#include "kiv/qelem.h"
#include "kiv/symbols.h"
#include "kiv/systhread.h"

namespace {

struct t_send_record {
    // The frame of the outermost send on this thread, set and cleared by
    // that send only: the sends nested in a chain read it and never write
    // it, so they do not wait on one another's stores, as they would on a
    // counter that every hop raised and lowered.
    char* sending;
    // Connection walks outside a send (outlet_walk_begin) in progress.
    long walks;
    // The lowest address a send may start at, or kStackUnmeasured before
    // the thread's first send measures it.
    uintptr_t stacklimit;
    t_object* overflowowner;
    long overflowflag;
    // Connections taken out of their outlets while a send was in progress
    // here, linked through d_prev; freed when the outermost send returns.
    t_dll* retired;
};

// 64 KB less one byte above the stack's lowest address: room for the handling
// that runs after a refused send (posting, the debugger's pops).
constexpr unsigned long kStackReserve = 65535;

// Substituted connection lists kept per grab; outlets beyond keep their own.
constexpr int kGrabMaxOutlets = 60;

const char* const kOverflowText =
    "stack overflow -- outlets are disabled until this message is cleared";

// The selectors the senders compare against, interned once before any thread
// sends (the key's once routine), so the hot path never interns.
struct send_symbols {
    t_symbol* bang;
    t_symbol* int_;
    t_symbol* float_;
    t_symbol* list;
    t_symbol* monitor;
    t_symbol* jpatcher;
    t_symbol* patcherkey;
    t_symbol* nobox;
};
send_symbols s_syms;

pthread_once_t s_record_once = PTHREAD_ONCE_INIT;

// No send passes the stack test against it, so a thread's first send takes
// the long road, which measures the stack: the short road needs no test of
// its own for a record not yet made.
constexpr uintptr_t kStackUnmeasured = ~(uintptr_t)0;

// The thread's record, in the thread's own storage so that the sender reads
// its fields straight off the thread pointer, with no load of the record's
// address first. Initial-exec: libkiv is never loaded late, and the general
// model would cost a call per send. Constant-initialised, so no access goes
// through an initialisation guard.
thread_local t_send_record tl_record __attribute__((tls_model("initial-exec"))) = {
    nullptr, 0, kStackUnmeasured, nullptr, 0, nullptr};

// Threads unwinding from an overflow plus top patchers with their outlets
// disabled, counted in the gate below its tracing bit. While there are none
// the senders skip every overflow test but the stack limit.
void overflow_count_add() { g_send_gate.fetch_add(1, std::memory_order_relaxed); }
void overflow_count_remove() { g_send_gate.fetch_sub(1, std::memory_order_relaxed); }
uint32_t overflow_count() { return g_send_gate.load(std::memory_order_relaxed) & ~kSendGateTracing; }

void record_key_make()
{
    s_syms.bang = gensym("bang");
    s_syms.int_ = gensym("int");
    s_syms.float_ = gensym("float");
    s_syms.list = gensym("list");
    s_syms.monitor = gensym("monitor");
    s_syms.jpatcher = gensym("jpatcher");
    s_syms.patcherkey = gensym("#P");
    s_syms.nobox = gensym("nobox");
}

// The lowest address of the calling thread's stack, from its real bounds.
char* stack_lowest(char* frame)
{
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        void* low = nullptr;
        size_t size = 0;
        int err = pthread_attr_getstack(&attr, &low, &size);
        pthread_attr_destroy(&attr);
        if (!err && low && size)
            return (char*)low;
    }
    return frame - systhread_getstacksize();
}

__attribute__((noinline)) t_send_record* record_make(char* frame)
{
    pthread_once(&s_record_once, record_key_make);
    tl_record.stacklimit = (uintptr_t)(stack_lowest(frame) + kStackReserve);
    return &tl_record;
}

inline bool overflow_pending() { return overflow_count() != 0; }

// Tracing on, or an overflow being handled anywhere: one test for both.
inline bool send_gate_closed() { return g_send_gate.load(std::memory_order_relaxed) != 0; }

inline bool object_valid(const void* x)
{
    return x && ((const t_object*)x)->magic == KIV_OBJECT_MAGIC;
}

inline bool outlets_disabled_for(t_object* owner)
{
    if (!owner)
        return false;
    t_object* p = object_top_patcher_with_fallback(owner);
    return p && patcher_hooks::jpatcher_get_outletsdisabled(p);
}

// Taken only while some overflow exists anywhere.
__attribute__((noinline)) bool send_stopped(t_send_record* r, t_outlet* x)
{
    return r->overflowflag || outlets_disabled_for(x->o_owner);
}

void overflow_finish(t_send_record* r)
{
    t_object* owner = r->overflowowner;
    object_patcher_disableoutlets(owner);
    r->overflowflag = 0;
    r->overflowowner = nullptr;
    overflow_count_remove();
}

// Records taken out on a thread other than the main one. The main thread
// sends without the timer region a disconnect holds, so one of its sends
// may be walking them; it frees them itself, from its queue, once no send
// of its own is in progress. Linked through d_prev, as retired ones are.
std::mutex s_handoff_lock;
t_dll* s_handoff = nullptr;
bool s_handoff_queued = false;

void handoff_free(t_object*, t_symbol*, short, t_atom*)
{
    t_dll* list = nullptr;
    {
        std::lock_guard<std::mutex> lock(s_handoff_lock);
        list = s_handoff;
        s_handoff = nullptr;
        s_handoff_queued = false;
    }
    while (t_dll* d = list) {
        list = d->d_prev;
        if (!outlet_connection_retire(d))
            freeobject((t_object*)d);
    }
}

void record_handoff(t_dll* d)
{
    __atomic_fetch_or(&d->d_flags, (long)DLL_FLAG_GONE, __ATOMIC_RELAXED);
    bool queue = false;
    {
        std::lock_guard<std::mutex> lock(s_handoff_lock);
        d->d_prev = s_handoff;
        s_handoff = d;
        queue = !s_handoff_queued;
        s_handoff_queued = true;
    }
    if (queue && !defer_low(nullptr, handoff_free, nullptr, 0, nullptr)) {
        // Kept for the next hand-over to queue again.
        std::lock_guard<std::mutex> lock(s_handoff_lock);
        s_handoff_queued = false;
    }
}

// What waits for the outermost send to return: the end of an overflow, and
// the connections taken out meanwhile, which no walk can hold any more.
__attribute__((noinline)) void send_settle(t_send_record* r)
{
    if (r->overflowflag)
        overflow_finish(r);
    if (!r->retired)
        return;
    const bool main = systhread_ismainthread() != 0;
    while (t_dll* d = r->retired) {
        r->retired = d->d_prev;
        if (main)
            freeobject((t_object*)d);
        else
            record_handoff(d);
    }
}

inline bool send_inside(const t_send_record* r) { return r->sending || r->walks; }

// Answers whether the calling send, known by its frame, is the outermost
// one on this thread.
inline __attribute__((always_inline)) bool send_enter(t_send_record* r, char* frame)
{
    if (send_inside(r))
        return false;
    r->sending = frame;
    return true;
}

inline __attribute__((always_inline)) void send_leave(t_send_record* r, bool outermost)
{
    if (outermost) {
        r->sending = nullptr;
        if (__builtin_expect((r->overflowflag != 0) | (r->retired != nullptr), 0))
            send_settle(r);
    }
}

__attribute__((noinline)) void* send_overflow(t_send_record* r, t_outlet* x, t_msg_stack* stack,
                                              bool outermost)
{
    if (stack)
        msg_stack_popall(stack);
    // A second guard hit while unwinding keeps the first owner and its count.
    if (!r->overflowflag) {
        r->overflowowner = x->o_owner;
        r->overflowflag = 1;
        overflow_count_add();
    }
    send_leave(r, outermost);
    return nullptr;
}

// Step 4 of a send with the debugger's hooks on: false when the send is
// refused (the send has already left).
__attribute__((noinline)) bool debug_enter(t_send_record* r, t_outlet* x, t_msg_stack* stack,
                                           t_symbol* s, short ac, t_atom* av, bool outermost)
{
    if (msg_debug_refusing()) {
        send_leave(r, outermost);
        if (g_msg_debug.abortwanted.load(std::memory_order_relaxed)) {
            if (!send_inside(r))
                g_msg_debug.abortwanted.store(0, std::memory_order_relaxed);
            message_debug_abort_pop_check(stack, x);
        }
        return false;
    }
    if (t_msg_stack_node* n = msg_stack_push(stack, nullptr, s, ac, av)) {
        n->sender = x->o_owner;
        n->outletnum = outlet_ordinal(x);
    }
    return true;
}

// Step 6.2: true when an abort is wanted after the debugger saw the receiver.
__attribute__((noinline)) bool debug_note(t_msg_stack* stack, t_outlet* x, t_dll* d)
{
    message_debug_outlet_target(stack, x, d);
    return g_msg_debug.abortwanted.load(std::memory_order_relaxed) != 0;
}

__attribute__((noinline)) void monitors_tell(t_dll* d, t_symbol* s, short ac, t_atom* av)
{
    dll_notify(d, s_syms.monitor, s, ac, av);
}

// The receiver's own method list, first entry to terminator, by selector
// pointer: no method table, no attributes, no anything fallback.
inline method method_scan(void* receiver, t_symbol* s)
{
    for (t_messlist* m = ((t_object*)receiver)->messlist; m && m->sel; ++m) {
        if (m->sel == s)
            return m->fn;
    }
    return nullptr;
}

// The thread's record, made at its first send. Every sender takes it before
// reading the selector symbols, which the first record's making interns.
inline __attribute__((always_inline)) t_send_record* send_record_get()
{
    if (__builtin_expect(tl_record.stacklimit == kStackUnmeasured, 0))
        return record_make((char*)__builtin_frame_address(0));
    return &tl_record;
}

// Where the caller's stack stands, without making the sender keep a frame
// pointer and the larger frame that comes with it.
inline __attribute__((always_inline)) char* stack_here()
{
#if defined(__x86_64__)
    char* sp;
    asm volatile("mov %%rsp, %0" : "=r"(sp));
    return sp;
#else
    return (char*)__builtin_frame_address(0);
#endif
}

// The steps every sender shares; visit delivers to one connection and says
// whether the walk must stop (an abort). PerConnectionStop is false only for
// the fan, which tests for overflow once, through its inner sends.
// The next connection is taken before each delivery. A receiver may free or
// disconnect any receiver of this outlet meanwhile: a record taken out during
// a send is only marked gone and kept, its next link intact, until the
// outermost send returns, so the walk steps over it and goes on. A connection
// made meanwhile goes to the head, where this walk never looks again. Each
// visit steps over a gone record itself, in the test of the flags it makes
// for monitors anyway, so the walk costs nothing more.
template <bool PerConnectionStop, class Visit>
inline __attribute__((always_inline)) void* outlet_send(t_send_record* r, t_outlet* x,
                                                        t_symbol* s, short ac, t_atom* av,
                                                        Visit visit)
{
    char* frame = (char*)__builtin_frame_address(0);
    // The common case in one branch: no overflow anywhere, no tracing, room
    // on the stack. The walk below then has no debugger tests at all.
    if (__builtin_expect(!send_gate_closed() && (uintptr_t)frame > r->stacklimit, 1)) {
        const bool outermost = send_enter(r, frame);
        for (t_dll* d = dll_first(x); d;) {
            t_dll* next = dll_next(d);
            // Only a lent record stops this walk: it is taken on its flags.
            if (visit(d, nullptr))
                break;
            if (PerConnectionStop && __builtin_expect(overflow_pending(), 0)
                && send_stopped(r, x))
                break;
            d = next;
        }
        send_leave(r, outermost);
        return (void*)1;
    }
    if (overflow_pending() && send_stopped(r, x))
        return nullptr;
    const bool outermost = send_enter(r, frame);
    t_msg_stack* stack = nullptr;
    if (__builtin_expect(msg_debug_tracing(), 0) && message_debug_hooks_apply()) {
        stack = msg_stack_current();
        if (stack && !debug_enter(r, x, stack, s, ac, av, outermost))
            return nullptr;
    }
    if (__builtin_expect((uintptr_t)frame <= r->stacklimit, 0))
        return send_overflow(r, x, stack, outermost);
    for (t_dll* d = dll_first(x); d;) {
        // Taken first: the receiver may remove the connection it is called through.
        t_dll* next = dll_next(d);
        if (visit(d, stack))
            break;
        if (PerConnectionStop && __builtin_expect(overflow_pending(), 0) && send_stopped(r, x))
            break;
        d = next;
    }
    if (__builtin_expect(stack != nullptr, 0))
        message_debug_pop_outlet(stack, x);
    send_leave(r, outermost);
    return (void*)1;
}

void* anything_send(t_outlet* x, t_symbol* s, short ac, t_atom* av, long strict)
{
    t_send_record* r = x ? send_record_get() : nullptr;
    if (!r)
        return nullptr;
    return outlet_send<true>(r, x, s, ac, av, [&](t_dll* d, t_msg_stack* stack) {
        if (dll_flags(d) & (DLL_FLAG_GONE | DLL_FLAG_LENT)) {
            if (dll_flags(d) & DLL_FLAG_GONE)
                return false;
            anything_send((t_outlet*)d->d_receiver, s, ac, av, strict);
            return true;
        }
        t_object* to = (t_object*)d->d_receiver;
        // The lookup has posted "doesn't understand" for a receiver without a
        // method: skipped before its monitors hear of it.
        t_messlist* m = typedmess_lookup(to, s, strict);
        if (!m)
            return false;
        if (dll_flags(d) & DLL_FLAG_MONITORS)
            monitors_tell(d, s, ac, av);
        if (stack && debug_note(stack, x, d))
            return true;
        typedmess_fun(to, m, s, ac, av);
        return false;
    });
}

// ---- the overflow error listener

struct t_outlet_error_listener {
    t_object ob;
    t_object* patcher;
    t_object* obj;
    void* qelem;
};

t_class* s_listener_class = nullptr;
std::once_flag s_listener_once;

void listener_free(t_outlet_error_listener* x)
{
    if (x->patcher)
        patcher_hooks::jpatcher_set_outletsdisabled(x->patcher, 0);
    overflow_count_remove();
    if (x->qelem)
        qelem_free(x->qelem);
    x->qelem = nullptr;
}

void listener_errordismissed(t_outlet_error_listener* x) { object_free(x); }

void listener_show(void* arg)
{
    t_outlet_error_listener* x = (t_outlet_error_listener*)arg;
    patcher_hooks::jpatcher_error_obtrusive_owner(x->patcher, x->obj, kOverflowText, (t_object*)x, 0, nullptr,
                                   nullptr, nullptr);
}

void listener_initclass()
{
    t_class* c = class_new("outlet_error_listener", nullptr, (method)listener_free,
                           sizeof(t_outlet_error_listener), nullptr, 0, 0);
    if (!c)
        return;
    class_addmethod(c, (method)listener_errordismissed, "errordismissed", A_CANT, 0);
    class_register(s_syms.nobox, c);
    s_listener_class = c;
}

t_object* top_patcher_of_receiver(void* receiver)
{
    if (!receiver)
        return nullptr;
    if (inlet_isinlet(receiver))
        return object_top_patcher(((t_inlet*)receiver)->i_owner);
    if (outlet_isoutlet(receiver))
        return object_top_patcher(((t_outlet*)receiver)->o_owner);
    return object_top_patcher((t_object*)receiver);
}

}  // namespace

extern "C" {

KIV_API void* outlet_bang(void* o)
{
    t_outlet* x = (t_outlet*)o;
    t_send_record* r = x ? send_record_get() : nullptr;
    if (!r)
        return nullptr;
    const bool typed = x->o_type == s_syms.bang;
    return outlet_send<true>(r, x, s_syms.bang, 0, nullptr, [&](t_dll* d, t_msg_stack* stack) {
        if (__builtin_expect(dll_flags(d) != 0, 0)) {
            if (dll_flags(d) & DLL_FLAG_GONE)
                return false;
            if (dll_flags(d) & DLL_FLAG_LENT) {
                outlet_bang(d->d_receiver);
                return true;
            }
            if (dll_flags(d) & DLL_FLAG_MONITORS) {
                t_atom a;
                atom_setsym(&a, s_syms.bang);
                monitors_tell(d, s_syms.bang, 1, &a);
            }
        }
        if (__builtin_expect(stack != nullptr, 0) && debug_note(stack, x, d))
            return true;
        void* to = d->d_receiver;
        if (typed) {
            if (d->d_method)
                d->d_method(to);
        } else if (method m = method_scan(to, s_syms.bang)) {
            m(to);
        } else {
            nomess((t_object*)to, s_syms.bang);
        }
        return false;
    });
}

}  // extern "C"

namespace {

// A lent record's delivery: the value goes out through the donor outlet.
inline void value_send_on(t_outlet* donor, t_atom_long n) { outlet_int(donor, n); }
inline void value_send_on(t_outlet* donor, double f) { outlet_float(donor, f); }

// outlet_int and outlet_float: one value of a kind the receivers' methods take
// as a plain argument.
// The selector is named by its field: the symbols are filled with the first
// send record.
template <typename V>
__attribute__((noinline)) void* outlet_value_full(t_send_record* r, t_outlet* x, t_symbol* sel,
                                                  V n, t_kiv_err (*atom_set)(t_atom*, V))
{
    // The debugger records the value; the atom is built only when it looks.
    t_atom a;
    t_atom* av = nullptr;
    if (__builtin_expect(msg_debug_tracing(), 0)) {
        atom_set(&a, n);
        av = &a;
    }
    const bool typed = x->o_type == sel;
    const short ac = av ? 1 : 0;
    return outlet_send<true>(r, x, sel, ac, av, [&](t_dll* d, t_msg_stack* stack) {
        if (__builtin_expect(dll_flags(d) != 0, 0)) {
            if (dll_flags(d) & DLL_FLAG_GONE)
                return false;
            if (dll_flags(d) & DLL_FLAG_LENT) {
                value_send_on((t_outlet*)d->d_receiver, n);
                return true;
            }
            if (dll_flags(d) & DLL_FLAG_MONITORS) {
                t_atom m;
                atom_set(&m, n);
                monitors_tell(d, sel, 1, &m);
            }
        }
        if (__builtin_expect(stack != nullptr, 0) && debug_note(stack, x, d))
            return true;
        void* to = d->d_receiver;
        if (typed) {
            if (d->d_method)
                d->d_method(to, n);
        } else if (method m = method_scan(to, sel)) {
            m(to, n);
        } else {
            nomess((t_object*)to, sel);
        }
        return false;
    });
}

// One connection on the short road: the typed outlet's cached method, or
// the untyped one's method scan.
template <typename V>
inline __attribute__((always_inline)) void value_call(t_dll* d, bool typed, t_symbol* sel, V n)
{
    void* to = d->d_receiver;
    if (typed) {
        if (d->d_method)
            d->d_method(to, n);
    } else if (method m = method_scan(to, sel)) {
        m(to, n);
    } else {
        nomess((t_object*)to, sel);
    }
}

// The walk of the short road over more than one connection, or a flagged one.
template <typename V, t_symbol* send_symbols::*Sel, t_kiv_err (*AtomSet)(t_atom*, V)>
__attribute__((noinline)) void value_walk(t_outlet* x, t_dll* d, bool typed, V n)
{
    t_symbol* const sel = s_syms.*Sel;
    while (d) {
        t_dll* next = dll_next(d);
        if (__builtin_expect(dll_flags(d) != 0, 0)) {
            if (dll_flags(d) & DLL_FLAG_GONE) {
                d = next;
                continue;
            }
            if (dll_flags(d) & DLL_FLAG_LENT) {
                value_send_on((t_outlet*)d->d_receiver, n);
                break;
            }
            if (dll_flags(d) & DLL_FLAG_MONITORS) {
                t_atom m;
                AtomSet(&m, n);
                monitors_tell(d, sel, 1, &m);
            }
        }
        value_call(d, typed, sel, n);
        if (__builtin_expect(overflow_pending(), 0) && send_stopped(&tl_record, x))
            break;
        d = next;
    }
}

// Delivery on the short road, off the kept pair: the untyped outlet's
// method scan, the walk over several or flagged connections. For the common
// outlet of one plain connection nothing is kept across the receiver's call;
// the walk's stop test after it would have nothing left to stop.
template <typename V, t_symbol* send_symbols::*Sel, t_kiv_err (*AtomSet)(t_atom*, V)>
__attribute__((noinline)) void* value_deliver_rest(t_outlet* x, V n)
{
    const bool typed = x->o_type == s_syms.*Sel;
    t_dll* d = dll_first(x);
    if (!d)
        return (void*)1;
    if (!dll_next(d) && !dll_flags(d))
        value_call(d, typed, s_syms.*Sel, n);
    else
        value_walk<V, Sel, AtomSet>(x, d, typed, n);
    return (void*)1;
}

// A typed outlet's one plain connection is called through the receiver and
// method the outlet keeps for it (outlet_keep_lonely) while that connection
// is still the list's head: the hop then reads the outlet alone, where going
// through the connection record would make it wait for one more load. The
// kept connection is read before and after the receiver and method, and
// cleared before they are rewritten, so a pair it vouches for both times is
// whole. Every case but the untyped outlet's one plain connection is a jump
// away, so this path is the straight line through the function and ends in
// its own return.
template <typename V, t_symbol* send_symbols::*Sel, t_kiv_err (*AtomSet)(t_atom*, V)>
inline __attribute__((always_inline)) void* value_deliver(t_outlet* x, V n)
{
    t_dll* d = dll_first(x);
    if (__builtin_expect(x->o_type != s_syms.*Sel, 0)) {
        // An untyped outlet's one plain connection, as common as the typed
        // one: scanned and called here, which saves it the jump and a frame.
        if (!d || dll_next(d) || dll_flags(d))
            return value_deliver_rest<V, Sel, AtomSet>(x, n);
        value_call(d, false, s_syms.*Sel, n);
        return (void*)1;
    }
    t_dll* kept = __atomic_load_n(&x->o_lonely_connection, __ATOMIC_ACQUIRE);
    void* to = __atomic_load_n(&x->o_lonely_receiver, __ATOMIC_RELAXED);
    method m = __atomic_load_n(&x->o_lonely_method, __ATOMIC_RELAXED);
    __atomic_thread_fence(__ATOMIC_ACQUIRE);
    if (__builtin_expect(!kept || kept != d, 0))
        return value_deliver_rest<V, Sel, AtomSet>(x, n);
    if (__builtin_expect(__atomic_load_n(&x->o_lonely_connection, __ATOMIC_RELAXED) != d, 0))
        return value_deliver_rest<V, Sel, AtomSet>(x, n);
    m(to, n);
    return (void*)1;
}

// The outermost send takes the record and settles what waited for it; a
// send inside a connection walk (outlet_walk_begin) only delivers.
template <typename V, t_symbol* send_symbols::*Sel, t_kiv_err (*AtomSet)(t_atom*, V)>
__attribute__((noinline)) void* value_unmarked(t_send_record* r, t_outlet* x, V n)
{
    if (r->walks)
        return value_deliver<V, Sel, AtomSet>(x, n);
    send_enter(r, (char*)__builtin_frame_address(0));
    value_deliver<V, Sel, AtomSet>(x, n);
    send_leave(r, true);
    return (void*)1;
}

// The short road is the full one with every test that cannot hold taken
// out: no tracing, so no debugger stack, and room on the stack. A chain of
// sends stacks one frame per hop, so a send nested in another keeps nothing
// at all across the receiver's call: only the outermost has anything to do
// after it.
// A null outlet, the thread's first send, which measures its stack, or any
// other way off the short road.
template <typename V, t_symbol* send_symbols::*Sel, t_kiv_err (*AtomSet)(t_atom*, V)>
__attribute__((noinline)) void* value_first(t_outlet* x, V n)
{
    t_send_record* r = x ? send_record_get() : nullptr;
    if (!r)
        return nullptr;
    return outlet_value_full(r, x, s_syms.*Sel, n, AtomSet);
}

// Every way off the short road is a jump, so the road itself saves no
// register and needs no frame of its own beyond the call's. Each test is its
// own branch: folding them into one value would cost more instructions than
// the branches, which are always predicted.
template <typename V, t_symbol* send_symbols::*Sel, t_kiv_err (*AtomSet)(t_atom*, V)>
inline __attribute__((always_inline)) void* outlet_value(void* o, V n)
{
    t_outlet* x = (t_outlet*)o;
    // An unmeasured stack fails the stack test: the first send goes the long way.
    if (__builtin_expect(!x, 0) || __builtin_expect(send_gate_closed(), 0)
        || __builtin_expect((uintptr_t)stack_here() <= tl_record.stacklimit, 0))
        return value_first<V, Sel, AtomSet>(x, n);
    if (__builtin_expect(!tl_record.sending, 0))
        return value_unmarked<V, Sel, AtomSet>(&tl_record, x, n);
    return value_deliver<V, Sel, AtomSet>(x, n);
}

}  // namespace

extern "C" {

KIV_API void* outlet_int(void* o, t_atom_long n)
{
    return outlet_value<t_atom_long, &send_symbols::int_, atom_setlong>(o, n);
}

KIV_API void* outlet_float(void* o, double f)
{
    return outlet_value<double, &send_symbols::float_, atom_setfloat>(o, f);
}

KIV_API void* outlet_list(void* o, t_symbol* s, short ac, t_atom* av)
{
    t_outlet* x = (t_outlet*)o;
    t_send_record* r = x ? send_record_get() : nullptr;
    if (!r)
        return nullptr;
    return outlet_send<true>(r, x, s, ac, av, [&](t_dll* d, t_msg_stack* stack) {
        if (__builtin_expect(dll_flags(d) != 0, 0)) {
            if (dll_flags(d) & DLL_FLAG_GONE)
                return false;
            if (dll_flags(d) & DLL_FLAG_LENT) {
                outlet_list(d->d_receiver, s, ac, av);
                return true;
            }
            if (dll_flags(d) & DLL_FLAG_MONITORS)
                monitors_tell(d, s_syms.list, ac, av);
        }
        if (__builtin_expect(stack != nullptr, 0) && debug_note(stack, x, d))
            return true;
        stdlist((t_object*)d->d_receiver, s_syms.list, ac, av);
        return false;
    });
}

KIV_API void* outlet_anything(void* o, t_symbol* s, short ac, t_atom* av)
{
    return anything_send((t_outlet*)o, s, ac, av, 0);
}

void* outlet_anything_exact(void* o, t_symbol* s, short ac, t_atom* av)
{
    return anything_send((t_outlet*)o, s, ac, av, 1);
}

void* outlet_substmess(void* o, void* donor, t_symbol* s, short ac, t_atom* av)
{
    t_outlet* x = (t_outlet*)o;
    t_send_record* r = x ? send_record_get() : nullptr;
    if (!r)
        return nullptr;
    // A receiver may free the donor's owner: the frame then forgets the
    // donor and the walk stops, since nothing is left to grab through.
    outlet_grab_frame watch;
    outlet_grab_begin(&watch, (t_outlet*)donor, nullptr, 0);
    void* sent = outlet_send<true>(r, x, s, ac, av, [&](t_dll* d, t_msg_stack* stack) {
        if (watch.donor_freed)
            return true;
        if (dll_flags(d) & (DLL_FLAG_GONE | DLL_FLAG_LENT)) {
            if (dll_flags(d) & DLL_FLAG_GONE)
                return false;
            outlet_substmess(d->d_receiver, watch.donor, s, ac, av);
            return true;
        }
        if (stack && debug_note(stack, x, d))
            return true;
        t_object* to = (t_object*)d->d_receiver;
        if (inlet_isinlet(to)) {
            to = ((t_inlet*)to)->i_owner;
            if (!object_valid(to)) {
                error("grab: can only connect to leftmost inlet");
                return false;
            }
        }
        substmess(to, x, watch.donor, s, ac, av);
        return false;
    });
    outlet_grab_end(&watch);
    return sent;
}

// The grabbed object's outlets send through the donor's while it handles
// the message, so whatever it sends goes out through the donor's
// connections; its own stay where they are, behind the lent records. The
// object or the donor's owner may be freed meanwhile: the frame hears of
// it, so the return touches only what is still there.
void* substmess(t_object* to, t_outlet* stop, t_outlet* donor, t_symbol* s, short ac,
                t_atom* av)
{
    outlet_loan loans[kGrabMaxOutlets];
    outlet_grab_frame frame;
    outlet_grab_begin(&frame, donor, loans, kGrabMaxOutlets);
    outlet_lend(&frame, to, stop);
    void* result = typedmess(to, s, ac, av);
    outlet_grab_end(&frame);
    return result;
}

void* outlet_fanmess(void* o, void* donor, t_symbol* s, short ac, t_atom* av)
{
    t_outlet* x = (t_outlet*)o;
    t_send_record* r = x ? send_record_get() : nullptr;
    if (!r)
        return nullptr;
    outlet_grab_frame watch;
    outlet_grab_begin(&watch, (t_outlet*)donor, nullptr, 0);
    void* sent = outlet_send<false>(r, x, s, ac, av, [&](t_dll* d, t_msg_stack*) {
        if (watch.donor_freed)
            return true;
        if (dll_flags(d) & DLL_FLAG_GONE)
            return false;
        if (dll_flags(d) & DLL_FLAG_LENT) {
            outlet_fanmess(d->d_receiver, watch.donor, s, ac, av);
            return true;
        }
        if (outlet_isoutlet(d->d_receiver))
            outlet_substmess(d->d_receiver, watch.donor, s, ac, av);
        return false;
    });
    outlet_grab_end(&watch);
    return sent;
}

KIV_API void nomess(t_object* x, t_symbol* s)
{
    if (!object_valid(x))
        error("bad receiver");
    else if (!s)
        error("bad message");
    else
        object_error(x, "doesn't understand \"%s\"", s->name);
}

KIV_API t_object* object_top_patcher(t_object* x)
{
    if (!object_valid(x))
        return nullptr;
    pthread_once(&s_record_once, record_key_make);
    t_object* p = nullptr;
    if (object_obex_lookup(x, s_syms.patcherkey, &p) != 0 || !p) {
        p = nullptr;
        if (object_classname(x) == s_syms.jpatcher)
            p = x;
    }
    return p ? patcher_hooks::jpatcher_get_toppatcher(p) : nullptr;
}

t_object* object_top_patcher_with_fallback(t_object* x)
{
    if (t_object* p = object_top_patcher(x))
        return p;
    if (!object_valid(x))
        return nullptr;
    t_class* c = object_class(x);
    if (!c || c->c_noheader || !x->outlets)
        return nullptr;
    t_dll* d = dll_first(x->outlets);
    return d ? top_patcher_of_receiver(d->d_receiver) : nullptr;
}

void object_patcher_disableoutlets(t_object* x)
{
    pthread_once(&s_record_once, record_key_make);
    t_object* p = object_top_patcher_with_fallback(x);
    if (!p || patcher_hooks::jpatcher_get_outletsdisabled(p))
        return;
    patcher_hooks::jpatcher_set_outletsdisabled(p, 1);
    overflow_count_add();
    std::call_once(s_listener_once, listener_initclass);
    t_outlet_error_listener* l =
        s_listener_class ? (t_outlet_error_listener*)object_alloc(s_listener_class) : nullptr;
    if (!l) {
        // No message can be shown, so nothing could ever re-enable them.
        patcher_hooks::jpatcher_set_outletsdisabled(p, 0);
        overflow_count_remove();
        return;
    }
    l->patcher = p;
    l->obj = x;
    l->qelem = qelem_new(l, listener_show);
    qelem_set(l->qelem);
}

long outlet_connection_retire(t_dll* d)
{
    t_send_record* r = &tl_record;
    if (!send_inside(r) || !d)
        return 0;
    __atomic_fetch_or(&d->d_flags, (long)DLL_FLAG_GONE, __ATOMIC_RELAXED);
    d->d_prev = r->retired;
    r->retired = d;
    return 1;
}

void outlet_record_release(t_dll* d)
{
    if (!d || outlet_connection_retire(d))
        return;
    if (systhread_ismainthread())
        freeobject((t_object*)d);
    else
        record_handoff(d);
}

long outlet_walk_begin(void)
{
    t_send_record* r = send_record_get();
    if (!r)
        return 0;
    ++r->walks;
    return 1;
}

void outlet_walk_end(long counted)
{
    t_send_record* r = &tl_record;
    if (!counted)
        return;
    if (--r->walks == 0 && !r->sending
        && __builtin_expect((r->overflowflag != 0) | (r->retired != nullptr), 0))
        send_settle(r);
}

void outlet_thread_destroy(void)
{
    // Nothing is in progress when a thread ends; the stack goes with it.
    tl_record = t_send_record{nullptr, 0, kStackUnmeasured, nullptr, 0, nullptr};
}

long outlet_inside_overflow_count(void)
{
    return (long)overflow_count();
}

}  // extern "C"
