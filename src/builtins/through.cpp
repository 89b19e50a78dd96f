// through.cpp: named channels. A channel is a `through` object bound to its
// name's symbol; receivers hang on the outlet of the peer that serves their
// scheduler, and a send from another scheduler is queued on that peer and
// flushed by the peer's own clock at the sender's logical time.

#include "builtins/through_internal.h"

#include <climits>
#include <cstring>
#include <mutex>
#include <new>

#include "kernel/inlets_internal.h"
#include "kernel/post_internal.h"
#include "kernel/scheduler_internal.h"
#include "kiv/critical.h"

namespace {

// Null until through_initclass succeeds. through_new also compares a bound object's class with it
// to tell a channel from a foreign object on the same symbol.
t_class* s_through_class = nullptr;
t_class* s_sendit_data_class = nullptr;
std::once_flag s_sendit_data_once;

// Guards the name slots and the 0 transitions of main objects' counts, so a
// through_new never revives a channel that its last detach is freeing.
std::mutex s_slot_mutex;

// Peers of one send kept on the stack; more schedulers than this is rare
// and spills to the heap.
constexpr int kInlinePeers = 8;

struct t_through_sendit_context {
    t_object* sender;
    long flags;
    t_symbol* selector;
    long argc;
    t_atom* argv;
    t_through_donefn done;
    void* done_arg;
    // Made by the first peer that has to queue, then shared by the later ones. While it is null,
    // completion is still sendit_run's to report.
    t_through_sendit_data* queued;
};

// Narrows a count to the 16-bit range: 40000 becomes 32767, where a plain cast would wrap to
// -25536, and a negative count becomes 0.
short clamp_count(long n) { return (short)(n > SHRT_MAX ? SHRT_MAX : (n < 0 ? 0 : n)); }

// ---- queued messages ----

void sendit_data_free(t_through_sendit_data* x)
{
    // Completion is reported as the record is freed, which ties it to the end of the shared
    // record's life and not to the return of the sending call.
    if (x->argv)
        sysmem_freeptr(x->argv);
    x->argv = nullptr;
    if (x->done)
        x->done(x->done_arg);
}

t_class* sendit_data_class()
{
    std::call_once(s_sendit_data_once, [] {
        s_sendit_data_class = class_new("through_sendit_data", nullptr, (method)sendit_data_free,
                                        sizeof(t_through_sendit_data), nullptr, 0);
    });
    return s_sendit_data_class;
}

// Copies the message, since the caller's atoms may be gone by the time a peer's clock flushes it.
// The new record carries one reference, which sendit_run gives back at its end.
t_through_sendit_data* sendit_data_new(const t_through_sendit_context* c)
{
    t_class* k = sendit_data_class();
    auto* x = k ? (t_through_sendit_data*)object_alloc(k) : nullptr;
    if (!x)
        return nullptr;
    x->selector = c->selector;
    x->argc = c->argc > 0 ? c->argc : 0;
    x->argv = nullptr;
    x->done = nullptr;
    x->done_arg = nullptr;
    if (x->argc) {
        x->argv = (t_atom*)sysmem_newptr((unsigned long)(x->argc * sizeof(t_atom)));
        if (!x->argv) {
            object_free(x);
            return nullptr;
        }
        std::memcpy(x->argv, c->argv, (size_t)x->argc * sizeof(t_atom));
    }
    // Set last: a record that failed half-way must not report completion.
    x->done = c->done;
    x->done_arg = c->done_arg;
    return x;
}

// ---- records ----

void through_sendpending(t_through* x);

// Makes either kind of record: a null scheduler gives the main object of a channel, any other
// gives a peer. The count starts at 0, so the caller must add the first reference: through_new
// does so when it binds the object, through_add by storing 1.
t_through* through_alloc(t_object* scheduler, t_symbol* name)
{
    if (!s_through_class)
        return nullptr;
    auto* x = (t_through*)object_alloc(s_through_class);
    if (!x)
        return nullptr;
    outlet_new(x, nullptr);
    new (&x->refcount) std::atomic<int32_t>(0);
    x->name = name;
    x->value_atoms = nullptr;
    x->value_count = 0;
    x->scheduler = scheduler;
    x->peers = nullptr;
    x->pending = nullptr;
    x->flush_clock = nullptr;
    x->peers_lock = nullptr;
    x->channel = nullptr;
    x->value_lock = nullptr;
    // Made with the main object rather than with its first peer: a send on
    // another thread may read the lock while the first receiver attaches.
    if (!scheduler) {
        // Peers get neither lock. A null peers_lock is how through_add and through_findpeer
        // recognise that they were handed something that cannot have peers.
        systhread_mutex_new(&x->value_lock, 0);
        systhread_rwlock_new(&x->peers_lock, 1);
    }
    // Bound before the clock is made, so that the clock runs on this
    // record's scheduler.
    if (scheduler)
        object_obex_store(x, gensym("#S"), scheduler);
    x->flush_clock = clock_new(x, (method)through_sendpending);
    x->pending = linklist_new();
    return x;
}

void through_free(t_through* x)
{
    // The clock goes first, so that it cannot start a flush on a record whose other fields are
    // already released.
    if (x->flush_clock)
        clock_free(x->flush_clock);
    x->flush_clock = nullptr;
    // through_newdata sets a nonzero count only once the block exists, so the count alone tells
    // whether there are atoms to free.
    if (x->value_count)
        sysmem_freeptr(x->value_atoms);
    x->value_atoms = nullptr;
    x->value_count = 0;
    // A peer carries its channel's name too but was never bound to it, so only a main object looks
    // at the slot. The comparison matters for a channel that lost the race in through_new: it is
    // freed while the winner is bound, and must leave that binding alone.
    if (!x->scheduler && x->name) {
        std::lock_guard<std::mutex> hold(s_slot_mutex);
        if (x->name->thing == (t_object*)x)
            x->name->thing = nullptr;
    }
    // Each peer holds a reference on its channel, so a channel whose count fell to 0 has no peers
    // left and only the list itself remains to be freed.
    if (x->peers_lock) {
        systhread_rwlock_wrlock(x->peers_lock);
        if (x->peers)
            object_free(x->peers);
        x->peers = nullptr;
        systhread_rwlock_wrunlock(x->peers_lock);
        systhread_rwlock_free(x->peers_lock);
        x->peers_lock = nullptr;
    }
    if (x->pending)
        object_free(x->pending);
    x->pending = nullptr;
    if (x->value_lock)
        systhread_mutex_free(x->value_lock);
    x->value_lock = nullptr;
}

// A peer is freed inside its scheduler's timer region, which the scheduler
// holds while it runs clocks, so its flush is never under way meanwhile.
void peer_free(t_through* peer)
{
    // Read before the free, as the peer's memory is gone afterwards. The detach returns the
    // reference that through_add took for this peer, and may free the channel.
    t_through* channel = peer->channel;
    t_critical region = scheduler_get_timer_critical(peer->scheduler);
    critical_enter(region);
    object_free(peer);
    critical_exit(region);
    if (channel)
        through_detach(channel);
}

// Drops one reference on a peer. Counts reach 0 only under the write lock,
// and lookups take references under the read lock, so a peer found in the
// list is never one being freed.
void peer_release(t_through* peer)
{
    // While other users remain, the count drops without any lock. A failed exchange reloads n, so
    // the loop ends either with the reference dropped or with n at 1 or less.
    int32_t n = peer->refcount.load(std::memory_order_acquire);
    while (n > 1) {
        if (peer->refcount.compare_exchange_weak(n, n - 1, std::memory_order_acq_rel))
            return;
    }
    t_through* channel = peer->channel;
    bool last = false;
    systhread_rwlock_wrlock(channel->peers_lock);
    // The count is tested again because a lookup may have got in before the write lock: if 1 was
    // read above and a send then made it 2, this subtraction returns 2 and the peer stays in the
    // list.
    if (peer->refcount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        linklist_chuckobject(channel->peers, peer);
        last = true;
    }
    systhread_rwlock_wrunlock(channel->peers_lock);
    // Done after unlocking, because peer_free may drop the channel's last reference, and
    // through_free then takes this same lock as writer and destroys it.
    if (last)
        peer_free(peer);
}

// The caller holds the read lock.
t_through* peer_find_locked(t_through* channel, t_object* scheduler)
{
    // The pointer is returned without a reference. To use the peer after unlocking, a caller must
    // raise its count while still holding the lock, as through_add does.
    for (t_llelem* e = channel->peers ? channel->peers->head : nullptr; e; e = e->next) {
        auto* peer = (t_through*)e->thing;
        if (peer && peer->scheduler == scheduler)
            return peer;
    }
    return nullptr;
}

// An object that scheduler_valid rejects counts as not chained, so a message between it and
// another scheduler is queued.
bool chained(t_object* sched)
{
    t_scheduler* s = scheduler_valid(sched);
    return s && s->s_chained.load();
}

// ---- sending ----

void through_sendpending(t_through* x)
{
    // A peer whose last reference is going has nothing left to deliver to.
    bool held = false;
    // A peer takes a reference on itself for the length of the flush, since a receiver may drop
    // the last other one. The exchange is tried only from a count above 0, so a peer already on
    // its way out is not revived; its messages are discarded with the list.
    if (x->channel) {
        int32_t n = x->refcount.load(std::memory_order_acquire);
        while (n > 0 && !held)
            held = x->refcount.compare_exchange_weak(n, n + 1, std::memory_order_acq_rel);
    }
    // The whole list is taken in one step under the critical region. Sends that arrive during
    // delivery find pending null and start a new list, so the one being walked does not change.
    critical_enter(nullptr);
    t_linklist* list = x->pending;
    x->pending = nullptr;
    critical_exit(nullptr);
    if (list) {
        linklist_readonly(list, 1);
        if (held || !x->channel) {
            for (t_llelem* e = list->head; e; e = e->next) {
                auto* d = (t_through_sendit_data*)e->thing;
                if (d)
                    through_sendit(x, d->selector, (long)d->argc, d->argv);
            }
        }
        object_free(list);
    }
    if (held)
        peer_release(x);
}

// Delivers at once when there is no sender scheduler, when the record has none (the main object),
// when both are the same, or when both are chained. Otherwise the message must wait for the peer's
// clock.
void peer_step(t_through* peer, t_through_sendit_context* c)
{
    t_object* mine = peer->scheduler;
    if (!c->sender || !mine || c->sender == mine || (chained(c->sender) && chained(mine))) {
        through_sendit(peer, c->selector, c->argc, c->argv);
        return;
    }
    // Bit 0 of flags asks for immediate delivery or none: a peer that would need queueing is
    // skipped.
    if (c->flags & 1)
        return;
    if (!c->queued)
        c->queued = sendit_data_new(c);
    if (t_through_sendit_data* d = c->queued) {
        // One reference for each pending list the record joins, on top of the one the context
        // holds. If the append fails, this extra reference is returned below.
        object_retain((t_object*)d);
        critical_enter(nullptr);
        if (!peer->pending)
            peer->pending = linklist_new();
        bool queued = peer->pending && linklist_append(peer->pending, d) >= 0;
        critical_exit(nullptr);
        if (!queued)
            object_release((t_object*)d);
    }
    // The delay is the difference of the two logical times: with the sender at 1500 and the peer
    // at 1480, the flush is set 20 ahead, which is 1500 on the peer's own scheduler.
    double sender_time = 0, peer_time = 0;
    scheduler_gettime(c->sender, &sender_time);
    scheduler_gettime(mine, &peer_time);
    clock_fdelay(peer->flush_clock, sender_time - peer_time);
}

// Every send ends up here. The order is the channel's own receivers, then the peers, then the
// handler, then completion. A null channel delivers nothing but still reports completion, so a
// caller waiting on done is not left hanging.
void sendit_run(t_through* channel, t_object* sender, t_object* handler, long flags,
                t_symbol* selector, long argc, t_atom* argv, t_through_donefn done,
                void* done_arg)
{
    if (!channel) {
        if (done)
            done(done_arg);
        return;
    }
    // Held for the whole send: a receiver may free the last user of the
    // channel, or of a peer, while the message is still going round.
    channel->refcount.fetch_add(1, std::memory_order_acq_rel);
    // On the main thread the sender is dropped, which makes peer_step deliver directly to every
    // peer and queue nothing.
    t_through_sendit_context c = {systhread_ismainthread() ? nullptr : sender,
                                  flags, selector, argc, argv, done, done_arg, nullptr};
    peer_step(channel, &c);

    t_through* inline_peers[kInlinePeers];
    t_through** peers = inline_peers;
    long count = 0;
    if (channel->peers_lock) {
        systhread_rwlock_rdlock(channel->peers_lock);
        long size = channel->peers ? (long)channel->peers->count : 0;
        // The size is read under the same lock as the walk, so the array cannot be too small. If
        // the heap block cannot be had, the inline array is used and only the first 8 peers
        // receive the message.
        if (size > kInlinePeers)
            peers = (t_through**)sysmem_newptr((unsigned long)(size * sizeof(t_through*)));
        if (!peers)
            peers = inline_peers, size = kInlinePeers;
        for (t_llelem* e = channel->peers ? channel->peers->head : nullptr; e && count < size;
             e = e->next) {
            auto* peer = (t_through*)e->thing;
            // Taken before unlocking, so each peer in the array outlives the deliveries below even
            // if its last receiver goes away during them.
            peer->refcount.fetch_add(1, std::memory_order_acq_rel);
            peers[count++] = peer;
        }
        systhread_rwlock_rdunlock(channel->peers_lock);
    }
    // The lock is not held while receivers run: one that frees or makes a
    // receiver of this name takes it as writer.
    for (long i = 0; i < count; i++)
        peer_step(peers[i], &c);
    for (long i = 0; i < count; i++)
        peer_release(peers[i]);
    if (peers != inline_peers)
        sysmem_freeptr(peers);

    if (handler) {
        // object_method takes untyped arguments, so the count is widened and passed as a
        // pointer-sized value.
        t_atom_long n = argc;
        object_method(handler, gensym("handlesend"), channel->name, selector, (void*)(t_ptr_int)n,
                      argv);
    }
    // A queued record has taken over done and calls it when freed, so calling it here as well
    // would report completion twice. Without a record every delivery is over, and it is called
    // directly.
    if (c.queued)
        object_release((t_object*)c.queued);
    else if (done)
        done(done_arg);
    // Must stay last: the peers, the lock and the name used above belong to the channel, and this
    // may free it.
    through_detach(channel);
}

// ---- methods of the class ----

void through_bang(t_through* x) { through_scheduler_bang(x, scheduler_get(), nullptr, 0); }
// The typed methods name the running scheduler as sender and pass flags 0, so receivers on other
// schedulers get the message queued and not skipped.
void through_int(t_through* x, t_atom_long n)
{
    through_scheduler_int(x, scheduler_get(), nullptr, 0, n);
}
void through_float(t_through* x, double f)
{
    through_scheduler_float(x, scheduler_get(), nullptr, 0, f);
}
void through_list(t_through* x, t_symbol* s, long ac, t_atom* av)
{
    through_scheduler_list(x, scheduler_get(), nullptr, 0, s, ac, av);
}
void through_anything(t_through* x, t_symbol* s, long ac, t_atom* av)
{
    through_scheduler_anything(x, scheduler_get(), nullptr, 0, s, ac, av);
}

}  // namespace

extern "C" void through_initclass(void)
{
    if (s_through_class)
        return;
    t_class* c = class_new("through", nullptr, (method)through_free, sizeof(t_through), nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, (method)through_bang, "bang", 0);
    class_addmethod(c, (method)through_int, "int", A_LONG, 0);
    class_addmethod(c, (method)through_float, "float", A_FLOAT, 0);
    class_addmethod(c, (method)through_list, "list", A_GIMME, 0);
    class_addmethod(c, (method)through_anything, "anything", A_GIMME, 0);
    class_register(gensym("nobox"), c);
    // Set only after the methods are added and the class is registered, because through_alloc
    // takes a non-null pointer to mean the class is ready.
    s_through_class = c;
    sendit_data_class();
}

// Each successful call adds one reference, which the caller returns with through_detach. For a new
// name the first pass finds nothing and makes fresh; the second binds it, or finds another
// thread's channel and uses that. There is never a third pass.
extern "C" t_through* through_new(t_symbol* name)
{
    if (!name)
        return nullptr;
    if (!s_through_class)
        through_initclass();
    // A fresh channel is made outside the slot mutex, as its clock takes the
    // clock region, which a box's free holds before the slots
    // (kernel/critical_internal.h); one another thread bound meanwhile wins.
    t_through* fresh = nullptr;
    for (;;) {
        t_through* x = nullptr;
        bool clash = false;
        {
            std::lock_guard<std::mutex> hold(s_slot_mutex);
            t_object* bound = name->thing;
            if (bound && object_class(bound) != s_through_class) {
                clash = true;
            } else if (bound || fresh) {
                x = bound ? (t_through*)bound : fresh;
                // Binding and counting happen under one hold of the mutex, so no other thread can
                // see the channel bound with a count of 0.
                if (!bound)
                    name->thing = (t_object*)x;
                x->refcount.fetch_add(1, std::memory_order_acq_rel);
            }
        }
        // Freed only after the mutex is released, since through_free locks the same non-recursive
        // mutex.
        if (fresh && x != fresh)
            object_free(fresh);
        if (clash) {
            error("%s: already exists", name->name);
            return nullptr;
        }
        if (x)
            return x;
        fresh = through_alloc(nullptr, name);
        if (!fresh)
            return nullptr;
    }
}

extern "C" void through_detach(t_through* channel)
{
    if (!channel)
        return;
    int32_t n = channel->refcount.load(std::memory_order_acquire);
    while (n > 1) {
        if (channel->refcount.compare_exchange_weak(n, n - 1, std::memory_order_acq_rel))
            return;
    }
    bool last = false;
    {
        std::lock_guard<std::mutex> hold(s_slot_mutex);
        // If through_new raised the count from 1 to 2 before the mutex was taken, this returns 2
        // and the channel lives on. Otherwise the slot is cleared in the same hold, so the next
        // through_new makes a new channel.
        if (channel->refcount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            last = true;
            if (!channel->scheduler && channel->name && channel->name->thing == (t_object*)channel)
                channel->name->thing = nullptr;
        }
    }
    if (last)
        object_free(channel);
}

// The peer comes back without a reference, so the caller needs one of its own that keeps it alive,
// such as the one a registered receiver holds.
extern "C" t_through* through_findpeer(t_through* channel, t_object* scheduler)
{
    if (!channel || !channel->peers_lock)
        return nullptr;
    systhread_rwlock_rdlock(channel->peers_lock);
    t_through* peer = peer_find_locked(channel, scheduler);
    systhread_rwlock_rdunlock(channel->peers_lock);
    return peer;
}

// Without a scheduler the destination hangs on the channel's own outlet and no count changes. With
// one, every receiver holds a reference on the peer: the first makes it with count 1, a second on
// the same scheduler raises it to 2, and two calls of through_rm bring it back to 0.
extern "C" void through_add(t_through* channel, t_object* scheduler, void* destination)
{
    if (!channel) {
        bug("through_add: peer is NULL!");
        return;
    }
    t_through* target = channel;
    if (scheduler && !channel->peers_lock) {
        target = nullptr;
    } else if (scheduler) {
        t_through* peer = nullptr;
        systhread_rwlock_rdlock(channel->peers_lock);
        peer = peer_find_locked(channel, scheduler);
        if (peer)
            peer->refcount.fetch_add(1, std::memory_order_acq_rel);
        systhread_rwlock_rdunlock(channel->peers_lock);
        if (!peer) {
            peer = through_alloc(scheduler, channel->name);
            if (peer) {
                // The link and its reference are set before the peer can fail to join the list,
                // because peer_free on those paths detaches the channel and would otherwise drop a
                // reference never taken.
                peer->channel = channel;
                channel->refcount.fetch_add(1, std::memory_order_acq_rel);
                peer->refcount.store(1);
                systhread_rwlock_wrlock(channel->peers_lock);
                if (!channel->peers) {
                    channel->peers = linklist_new();
                    // The list only refers to its peers; their lifetime is governed by their own
                    // counts.
                    if (channel->peers)
                        linklist_flags(channel->peers, OBJ_FLAG_REF);
                }
                // Another thread may have made this scheduler's peer meanwhile.
                if (t_through* other = peer_find_locked(channel, scheduler)) {
                    // The winner's reference is taken before unlocking, so it cannot vanish while
                    // the surplus peer is freed.
                    other->refcount.fetch_add(1, std::memory_order_acq_rel);
                    systhread_rwlock_wrunlock(channel->peers_lock);
                    peer_free(peer);
                    peer = other;
                } else {
                    if (!channel->peers || linklist_append(channel->peers, peer) < 0) {
                        systhread_rwlock_wrunlock(channel->peers_lock);
                        peer_free(peer);
                        peer = nullptr;
                    } else {
                        systhread_rwlock_wrunlock(channel->peers_lock);
                    }
                }
            }
        }
        target = peer;
    }
    if (!target) {
        bug("through_add: peer is NULL!");
        return;
    }
    outlet_add((t_outlet*)target->ob.outlets, destination);
}

extern "C" void through_rm(t_through* channel, t_object* scheduler, void* destination)
{
    if (!channel)
        return;
    if (!scheduler) {
        outlet_rm((t_outlet*)channel->ob.outlets, destination);
        return;
    }
    t_through* peer = through_findpeer(channel, scheduler);
    if (!peer)
        return;
    // The connection goes before the reference, as releasing the last one frees the peer and its
    // outlet.
    outlet_rm((t_outlet*)peer->ob.outlets, destination);
    peer_release(peer);
}

extern "C" void through_scheduler_sendit(t_through* channel, t_object* sender, t_object* handler,
                                         long flags, t_symbol* selector, long argc, t_atom* argv)
{
    sendit_run(channel, sender, handler, flags, selector, argc, argv, nullptr, nullptr);
}

extern "C" void through_scheduler_sendit_extended(t_through* channel, t_object* sender,
                                                  t_object* handler, long flags,
                                                  t_symbol* selector, long argc, t_atom* argv,
                                                  t_through_donefn done, void* done_arg)
{
    sendit_run(channel, sender, handler, flags, selector, argc, argv, done, done_arg);
}

extern "C" void through_scheduler_bang(t_through* channel, t_object* sender, t_object* handler,
                                       long flags)
{
    through_scheduler_sendit(channel, sender, handler, flags, gensym("bang"), 0, nullptr);
}

extern "C" void through_scheduler_int(t_through* channel, t_object* sender, t_object* handler,
                                      long flags, t_atom_long n)
{
    // An atom on the stack is enough: direct delivery finishes before the call returns, and a
    // queued message holds its own copy.
    t_atom a;
    atom_setlong(&a, n);
    through_scheduler_sendit(channel, sender, handler, flags, gensym("int"), 1, &a);
}

extern "C" void through_scheduler_float(t_through* channel, t_object* sender, t_object* handler,
                                        long flags, double f)
{
    t_atom a;
    atom_setfloat(&a, f);
    through_scheduler_sendit(channel, sender, handler, flags, gensym("float"), 1, &a);
}

extern "C" void through_scheduler_list(t_through* channel, t_object* sender, t_object* handler,
                                       long flags, t_symbol* selector, long argc, t_atom* argv)
{
    // A null selector becomes "list". Any other is kept, and through_sendit then sends it with
    // outlet_anything unless it is "list" itself.
    through_scheduler_sendit(channel, sender, handler, flags, selector ? selector : gensym("list"),
                             argc, argv);
}

extern "C" void through_scheduler_anything(t_through* channel, t_object* sender,
                                           t_object* handler, long flags, t_symbol* selector,
                                           long argc, t_atom* argv)
{
    through_scheduler_sendit(channel, sender, handler, flags, selector, argc, argv);
}

// The old atoms are freed first, so after a failed allocation the channel holds no value. A count
// of 0 or less just clears it and succeeds. The new atoms are not filled in here.
extern "C" long through_newdata(t_through* channel, t_atom_long count)
{
    if (!channel)
        return -1;
    if (channel->value_count)
        sysmem_freeptr(channel->value_atoms);
    channel->value_atoms = nullptr;
    channel->value_count = 0;
    if (count <= 0)
        return 0;
    channel->value_atoms = (t_atom*)sysmem_newptr((unsigned long)count * sizeof(t_atom));
    if (!channel->value_atoms)
        return -1;
    channel->value_count = count;
    return 0;
}

// Delivers through this record's outlet only, in the calling thread, without looking at peers. An
// int or float without an argument is sent as 0, and a selector other than the four tested goes
// out as a general message.
extern "C" void through_sendit(t_through* x, t_symbol* selector, long argc, t_atom* argv)
{
    auto* o = (t_outlet*)x->ob.outlets;
    if (!o || !o->o_connections)
        return;
    if (selector == gensym("bang"))
        outlet_bang(o);
    else if (selector == gensym("int"))
        outlet_int(o, argc > 0 ? atom_getlong(argv) : 0);
    else if (selector == gensym("float"))
        outlet_float(o, argc > 0 ? atom_getfloat(argv) : 0.0);
    else if (selector == gensym("list"))
        outlet_list(o, selector, clamp_count(argc), argv);
    else
        outlet_anything(o, selector, clamp_count(argc), argv);
}
