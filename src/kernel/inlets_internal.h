// inlets_internal.h: the inlet, outlet and connection records, and what the
// kernel's own modules (senders, proxies, monitors, the debugger) call of
// the inlet and outlet code without it being part of the plug-in interface.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "kiv/kernel.h"

extern "C" {

struct outlet;

// A connection of an outlet, or an entry of an inlet's incoming list. A full
// object so that monitors can hang in its extended header.
typedef struct dll {
    t_object d_ob;
    struct dll* d_next;  // towards older connections
    struct dll* d_prev;
    // The receiver (object or inlet object); in an incoming-list entry the
    // outlet's connection record.
    void* d_receiver;
    // For a typed outlet the receiver's method for the type, found once at
    // connect time; null for an untyped outlet. In an incoming-list entry the
    // source outlet.
    method d_method;
    long d_flags;  // DLL_FLAG_MONITORS, DLL_FLAG_BREAKPOINT, DLL_FLAG_GONE
} t_dll;

enum {
    DLL_FLAG_MONITORS = 1,
    DLL_FLAG_BREAKPOINT = 2,
    // Taken out of its outlet while a send was in progress: no longer in any
    // list, kept only until the send is over (its next link stays valid).
    DLL_FLAG_GONE = 4,
    // Heads an outlet's list while a grab lends it the connections of the
    // receiver, an outlet: a send delivers through that outlet and stops
    // there, so the outlet's own connections behind it wait, still listed.
    DLL_FLAG_LENT = 8,
};

typedef struct inlet {
    t_messlist* i_messlist; // inlets have no inlet or outlet lists of their own
    t_ptr_int i_magic;
    t_object* i_dest;
    t_object* i_owner;
    t_symbol* i_sel;
    method i_fn;
    struct inlet* i_next;
    t_dll* i_incoming;  // one entry per connection leading here, newest first
    t_hashtab* i_obex; // the owner's obex when this record heads its list
} t_inlet;

typedef struct outlet {
    t_messlist* o_messlist;
    t_ptr_int o_magic;
    t_dll* o_connections;  // newest first; the senders walk it from the head
    t_object* o_owner;
    t_symbol* o_type;
    t_inlet* o_chain;
    struct outlet* o_next;
    // After the record's own fields: for a typed outlet of one plain
    // connection, that connection's receiver and method and the connection
    // itself, set again by every change to the list or to its connections'
    // flags (outlet_keep_lonely); the connection is null while there is no
    // such one. A send that finds it still at the head calls the pair without
    // reading the connection record, which would cost every hop one more
    // dependent load.
    void* o_lonely_receiver;
    method o_lonely_method;
    t_dll* o_lonely_connection;
} t_outlet;

// No-header shape: the fields follow the method-list pointer and the magic
// word, so object code that reads those two words reads them here too.
static_assert(offsetof(t_inlet, i_dest) == 16, "inlet fields follow the magic word");
static_assert(offsetof(t_inlet, i_obex) == 64, "inlet obex word last");
static_assert(offsetof(t_outlet, o_connections) == 16, "outlet fields follow the magic word");
static_assert(offsetof(t_outlet, o_next) == 48, "outlet next last of the record's own fields");
static_assert(offsetof(t_dll, d_next) == sizeof(t_object), "connection fields follow the header");

// The links and flags a walk reads while another thread may be changing
// them: the main thread sends without the timer region that a disconnect on
// the timer thread holds. So they are read and written whole, and a record
// is published only once its fields are set.
inline t_dll* dll_first(const t_outlet* x)
{
    return __atomic_load_n(&x->o_connections, __ATOMIC_ACQUIRE);
}
inline t_dll* dll_next(const t_dll* d) { return __atomic_load_n(&d->d_next, __ATOMIC_ACQUIRE); }
inline long dll_flags(const t_dll* d) { return __atomic_load_n(&d->d_flags, __ATOMIC_RELAXED); }
inline void dll_setflags(t_dll* d, long flags)
{
    __atomic_store_n(&d->d_flags, flags, __ATOMIC_RELAXED);
}

// The incoming-list entry's fields under their meaning there.
inline t_outlet* dll_entry_outlet(const t_dll* e) { return (t_outlet*)(void*)e->d_method; }
inline t_dll* dll_entry_connection(const t_dll* e) { return (t_dll*)e->d_receiver; }

// Free methods of the inlet and outlet classes: each takes itself out of its
// owner's list.
void inlet_free(t_inlet* x);
void outlet_free(t_outlet* x);

// Kernel-internal makers, queries and classes.
t_outlet* c_outlet_new(t_object* owner, t_symbol* type);
t_inlet* c_inlet_new(t_object* owner, t_object* dest, t_symbol* accepted, t_symbol* mapped);
void inlet_chain(t_inlet* x);
// An outlet that goes takes itself off its chain inlet's record.
void inlet_chain_outlet_gone(t_outlet* o);
long outlet_ordinal(t_outlet* x);
long outlet_connected(t_outlet* x, t_object* o);
void* outlet_get(t_outlet* x);
t_class* inlet_getclass(void);
// Non-zero when the pointer is a live inlet or outlet object.
long inlet_isinlet(const void* x);
long outlet_isoutlet(const void* x);
// A new connection record, all links null.
t_dll* dll_new(void);
// Makes the class of connection records, "dll", at object-system start-up,
// so no sender's first connection makes it; it is in no name space.
void dll_initclass(void);
// The inlet's incoming list: an entry per connection from an outlet.
long inlet_connect_incoming(t_inlet* x, t_outlet* source, t_dll* connection);
void inlet_disconnect_incoming(t_inlet* x, t_outlet* source, t_dll* connection);
// A connection taken out of its outlet during a send on this thread is kept,
// marked gone, until the outermost send returns, since the walk may hold it as
// its next record; 1 when kept so, 0 when the caller frees it now.
long outlet_connection_retire(t_dll* d);
// Disposes of a record (a connection or an incoming-list entry) just taken
// out of its list: kept while a walk on this thread may hold it; taken out
// on any thread but the main one, freed by the main thread, whose sends may
// be walking it meanwhile, once no send of its own is in progress; else
// freed now.
void outlet_record_release(t_dll* d);
// Sets the outlet's kept receiver, method and connection from its list, or
// clears them when the list is not one plain connection of a typed outlet.
// Called after every change to the list (with the outlet's region held) or
// to a listed connection's flags.
void outlet_keep_lonely(t_outlet* x);
// Brackets a walk of an outlet's connections that is not a send (it counts as
// one, so records taken out meanwhile stay readable until it ends). The end
// takes what the beginning returned.
long outlet_walk_begin(void);
void outlet_walk_end(long counted);
// Takes every connection that leads to a receiver other than an inlet (an
// object's leftmost inlet, an outlet) out of its outlet; called by
// outlet_disconnect_receiver below once the tables say one may.
void outlet_disconnect_incoming(void* receiver);
// Takes one connection out of its outlet, for an inlet that goes away and has
// dropped its own entry for it.
void outlet_drop_connection(t_outlet* source, t_dll* connection);
// A float method that hands the value, truncated, to the object's int method.
void stdfloat(t_object* x, double f);

// The grab substitution: while an object handles one message, its outlets,
// in list order, send through the donor outlet and the ones after it
// (pairwise, up to the stop outlet, at most max of them). Each of its
// outlets gets a record that leads to its donor at the head of its list;
// its own connections stay behind it, where connecting, disconnecting and
// freeing find them as ever. The return takes the records away again.
//
// The message may free the grabbed object or the donor's owner. So every
// grab in progress is a frame on its thread's chain, which outlet_free
// looks through: a freed grabbed outlet's loan is forgotten (its lent
// record went with the outlet's list), a lent record whose donor is freed
// leads nowhere for the rest of the grab, and a freed donor is cleared
// from the frame, so a walk that would grab on stops.
struct outlet_loan {
    t_outlet* outlet;
    t_dll* lent;
};
struct outlet_grab_frame {
    t_outlet* donor;     // null once freed
    bool donor_freed;
    outlet_loan* loans;  // null for a frame that only watches the donor
    int n;
    int max;
    outlet_grab_frame* outer;
};
// Puts the frame on the calling thread's chain; loans (of max entries) may
// be null.
void outlet_grab_begin(outlet_grab_frame* f, t_outlet* donor, outlet_loan* loans, int max);
// Lends the object's outlets the frame's donor and the ones after it.
void outlet_lend(outlet_grab_frame* f, t_object* to, t_outlet* stop);
// Takes back what is still lent and takes the frame off the chain.
void outlet_grab_end(outlet_grab_frame* f);

// Asks the patcher of an inlet's or outlet's owner to free the patch cords
// of that inlet or outlet, before it goes.
void owner_freelines(t_object* owner, void* io);

}  // extern "C"

// Shared by the inlet and outlet modules.
namespace inlets_detail {

template <typename F>
F as(method fn)
{
    return (F)(void (*)(void))fn;
}

// The class name of a valid object, for messages; "" for anything else.
inline const char* classname_of(void* x)
{
    if (!x || ((t_object*)x)->magic != KIV_OBJECT_MAGIC)
        return "";
    t_symbol* s = object_classname(x);
    return s ? s->name : "";
}

// Whether the object has inlet and outlet lists (no-header classes do not).
inline bool has_lists(t_object* x)
{
    t_class* c = object_class(x);
    return c && !c->c_noheader;
}

}  // namespace inlets_detail

// Every freed object asks whether a connection leads to it, so the answer
// "no" must cost next to nothing: two tables, read without a lock, give it
// inline at each free (the outlet module keeps them up to date).
namespace incoming_filter {

// The classes that ever had an instance connected to, never taken out: most
// objects freed (containers' entries, strings, dictionaries, connection
// records) are of other classes and are told no by a probe or two.
constexpr int kClassBits = 10;
constexpr size_t kClassSlots = (size_t)1 << kClassBits;
extern std::atomic<t_class*> g_receiver_classes[kClassSlots];
// Past three quarters full, probing gets long: every class counts as one.
extern std::atomic<bool> g_receiver_classes_full;

// How many connected receivers fall in each slot: the instances of those
// classes that were never receivers are told no here.
constexpr int kFilterBits = 14;
constexpr size_t kFilterSlots = (size_t)1 << kFilterBits;
extern std::atomic<uint32_t> g_incoming_filter[kFilterSlots];

inline uint64_t pointer_hash(const void* p)
{
    return ((uint64_t)(uintptr_t)p >> 4) * 0x9E3779B97F4A7C15ull;
}

inline std::atomic<uint32_t>& filter_slot(const void* receiver)
{
    return g_incoming_filter[pointer_hash(receiver) >> (64 - kFilterBits)];
}

inline bool class_may_receive(const t_class* c)
{
    if (g_receiver_classes_full.load(std::memory_order_relaxed))
        return true;
    size_t i = pointer_hash(c) >> (64 - kClassBits);
    for (size_t n = 0; n < kClassSlots; n++, i = (i + 1) & (kClassSlots - 1)) {
        t_class* e = g_receiver_classes[i].load(std::memory_order_acquire);
        if (e == c)
            return true;
        if (!e)
            return false;
    }
    return true;
}

}  // namespace incoming_filter

// Takes every connection that leads to a receiver other than an inlet out of
// its outlet: freeing does this, with the receiver's class.
inline void outlet_disconnect_receiver(void* receiver, t_class* c)
{
    using namespace incoming_filter;
    if (receiver && class_may_receive(c) &&
        filter_slot(receiver).load(std::memory_order_relaxed) != 0)
        outlet_disconnect_incoming(receiver);
}
