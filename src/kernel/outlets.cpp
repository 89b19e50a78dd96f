// outlets.cpp: the kernel classes "outlet" and "dll": making outlets,
// connecting them with the compatibility check, disconnecting, freeing,
// telling owners of changed connections, and the queries on outlets. It also
// keeps, for receivers that are not inlets, the connections that lead to
// them, so that freeing a receiver takes them all away.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>
#include <unordered_set>

#include "kernel/inlets_internal.h"
#include "kernel/old_classes_internal.h"
#include "kernel/post_internal.h"
#include "kernel/scheduler_internal.h"
#include "kernel/symbols_internal.h"
#include "kiv/inlets.h"
#include "kiv/kernel.h"
#include "kiv/outlets.h"
#include "object/object_internal.h"

namespace incoming_filter {
std::atomic<t_class*> g_receiver_classes[kClassSlots];
std::atomic<bool> g_receiver_classes_full{false};
std::atomic<uint32_t> g_incoming_filter[kFilterSlots];
}  // namespace incoming_filter

namespace {

using namespace inlets_detail;

t_messlist* s_outlet_class = nullptr;
t_messlist* s_dll_class = nullptr;

typedef long (*t_checkin_fn)(void*, t_symbol*);
typedef void (*t_userconnect_fn)(t_object*, t_outlet*);

void outlet_setup(void)
{
    c_new(gensym("outlet"), (method)outlet_free, (long)sizeof(t_outlet), 1, 0);
    c_addmess((method)outlet_bang, ps_bang, A_NOTHING);
    c_addmess((method)outlet_int, ps_int, A_LONG, 0);
    c_addmess((method)outlet_float, ps_float, A_FLOAT, 0);
    c_addmess((method)outlet_list, ps_list, A_GIMME, 0);
    c_addmess((method)outlet_anything, ps_anything, A_GIMME, 0);
}

void dll_setup(void)
{
    // A full header, so that monitors can live in the record's obex.
    c_new(gensym("dll"), nullptr, (long)sizeof(t_dll), 0, 0);
}

t_messlist* define_once(t_messlist** handle, void (*setupfn)(void))
{
    c_setup(nullptr, nullptr, 0, nullptr);
    setupfn();
    c_install(handle);
    return *handle;
}

t_messlist* outlet_class_handle(void)
{
    static t_messlist* const handle = define_once(&s_outlet_class, outlet_setup);
    return handle;
}

t_messlist* dll_class_handle(void)
{
    static t_messlist* const handle = define_once(&s_dll_class, dll_setup);
    return handle;
}

t_outlet* outlet_alloc(t_object* owner, t_symbol* type)
{
    if (!outlet_class_handle())
        return nullptr;
    t_outlet* x = (t_outlet*)obj_new(&s_outlet_class, (method)outlet_setup);
    if (!x)
        return nullptr;
    x->o_connections = nullptr;
    x->o_owner = owner;
    x->o_type = type;
    x->o_chain = nullptr;
    x->o_next = nullptr;
    x->o_lonely_receiver = nullptr;
    x->o_lonely_method = nullptr;
    x->o_lonely_connection = nullptr;
    return x;
}

t_dll* connection_to(t_outlet* x, void* receiver);

// The compatibility check: true when the pair may be connected.
bool outlet_check(t_outlet* x, void* receiver, bool report)
{
    t_object* r = (t_object*)receiver;
    // A freed or foreign pointer has no methods to look at.
    if (!r || r->magic != KIV_OBJECT_MAGIC)
        return false;
    if (connection_to(x, receiver)) {
        if (!report)
            return false;
        object_warn(r, "outlet_add: already in table");
    }
    t_symbol* type = x->o_type;
    if (!type)
        return true;
    // Asked at every cord a load makes.
    static t_symbol* const ps_checkin = gensym("checkin");
    if (method checkin = zgetfn(r, ps_checkin)) {
        if (as<t_checkin_fn>(checkin)(r, type) == 0)
            return true;
        if (report) {
            void* named = inlet_isinlet(r) ? (void*)((t_inlet*)r)->i_owner : (void*)r;
            object_error(x->o_owner, "can't connect (%s) to (%s)", classname_of(x->o_owner),
                         classname_of(named));
            object_error(x->o_owner, "(doesn't match \"%s\")", type->name);
        }
        return false;
    }
    if (zgetfn(r, type) || zgetfn(r, ps_anything))
        return true;
    if (type == ps_list || type == ps_float || type == ps_int)
        return zgetfn(r, ps_int) || zgetfn(r, ps_float);
    return false;
}

t_critical outlet_region(t_outlet* x)
{
    return scheduler_get_timer_critical(scheduler_fromobject(x->o_owner));
}

// ---- connections into receivers that are not inlets
//
// An inlet object lists the connections that lead to it; an object reached
// by its leftmost inlet, or an outlet reached by another outlet, has nowhere
// to keep such a list, so the kernel keeps it for them here.

struct incoming_link {
    t_outlet* outlet;
    t_dll* connection;
};

// The map's nodes come from blocks of their own, handed out and taken back
// under the map's lock: made one by one from the heap, they would land
// between the objects and connection records that a send walks, and spread
// them over more cache lines.
template <size_t Size>
struct node_pool {
    union slot {
        slot* next;
        alignas(std::max_align_t) unsigned char bytes[Size];
    };
    static constexpr size_t kPerBlock = 256;
    static slot*& free_list()
    {
        static slot* head = nullptr;
        return head;
    }
    static void* take()
    {
        slot*& head = free_list();
        if (!head) {
            // Blocks stay for the life of the process; their slots are reused.
            slot* block = static_cast<slot*>(::operator new(sizeof(slot) * kPerBlock));
            for (size_t i = 0; i < kPerBlock; i++) {
                block[i].next = head;
                head = &block[i];
            }
        }
        slot* s = head;
        head = s->next;
        return s;
    }
    static void give(void* p)
    {
        slot* s = static_cast<slot*>(p);
        s->next = free_list();
        free_list() = s;
    }
};

template <typename T>
struct pooled {
    using value_type = T;
    pooled() = default;
    template <typename U>
    pooled(const pooled<U>&)
    {
    }
    T* allocate(size_t n)
    {
        if (n != 1)
            return std::allocator<T>().allocate(n);
        return static_cast<T*>(node_pool<sizeof(T)>::take());
    }
    void deallocate(T* p, size_t n)
    {
        if (n != 1)
            std::allocator<T>().deallocate(p, n);
        else
            node_pool<sizeof(T)>::give(p);
    }
    template <typename U>
    bool operator==(const pooled<U>&) const
    {
        return true;
    }
    template <typename U>
    bool operator!=(const pooled<U>&) const
    {
        return false;
    }
};

typedef std::unordered_multimap<const void*, incoming_link, std::hash<const void*>,
                                std::equal_to<const void*>,
                                pooled<std::pair<const void* const, incoming_link>>>
    t_incoming_map;

// Connections change under the region of the outlet owner's scheduler, and
// owners on different schedulers take different regions: the map has a lock
// of its own.
std::mutex s_incoming_lock;

t_incoming_map& incoming_map()
{
    // Never destroyed: objects are still freed by quit tasks and static
    // destructors after this file's statics would be gone.
    static t_incoming_map* const map = [] {
        auto* m = new t_incoming_map();
        m->reserve(1024);
        return m;
    }();
    return *map;
}

using incoming_filter::pointer_hash;
using incoming_filter::filter_slot;
using incoming_filter::kClassBits;
using incoming_filter::kClassSlots;
using incoming_filter::g_receiver_classes_full;
size_t s_receiver_class_count = 0; // under the lock

// Under the lock.
void class_note_receiver(t_class* c)
{
    if (g_receiver_classes_full.load(std::memory_order_relaxed))
        return;
    size_t i = pointer_hash(c) >> (64 - kClassBits);
    for (;; i = (i + 1) & (kClassSlots - 1)) {
        t_class* e = incoming_filter::g_receiver_classes[i].load(std::memory_order_relaxed);
        if (e == c)
            return;
        if (!e)
            break;
    }
    if (++s_receiver_class_count > kClassSlots / 4 * 3) {
        g_receiver_classes_full.store(true, std::memory_order_relaxed);
        return;
    }
    incoming_filter::g_receiver_classes[i].store(c, std::memory_order_release);
}

bool incoming_add(void* receiver, t_outlet* x, t_dll* d)
{
    std::lock_guard<std::mutex> lock(s_incoming_lock);
    try {
        incoming_map().emplace(receiver, incoming_link{x, d});
    } catch (const std::bad_alloc&) {
        return false;
    }
    class_note_receiver(object_class(receiver));
    filter_slot(receiver).fetch_add(1, std::memory_order_relaxed);
    return true;
}

void incoming_remove(void* receiver, t_dll* d)
{
    std::lock_guard<std::mutex> lock(s_incoming_lock);
    // Found, not ranged: ranging a receiver walks all its links first.
    for (auto it = incoming_map().find(receiver);
         it != incoming_map().end() && it->first == receiver; ++it) {
        if (it->second.connection != d)
            continue;
        incoming_map().erase(it);
        filter_slot(receiver).fetch_sub(1, std::memory_order_relaxed);
        return;
    }
}

// Takes one link to the receiver out of the map; false when none is left.
bool incoming_take(const void* receiver, incoming_link* out)
{
    std::lock_guard<std::mutex> lock(s_incoming_lock);
    auto it = incoming_map().find(receiver);
    if (it == incoming_map().end())
        return false;
    *out = it->second;
    incoming_map().erase(it);
    filter_slot(receiver).fetch_sub(1, std::memory_order_relaxed);
    return true;
}

// The connections from one outlet that a receiver's side records, one at a
// time: an inlet's incoming entries, or the map's links for other receivers
// (whose lock it holds meanwhile).
class receiver_side {
public:
    receiver_side(t_outlet* x, void* receiver) : x_(x)
    {
        if (inlet_isinlet(receiver)) {
            entry_ = __atomic_load_n(&((t_inlet*)receiver)->i_incoming, __ATOMIC_ACQUIRE);
            return;
        }
        lock_ = std::unique_lock<std::mutex>(s_incoming_lock);
        // Found, not ranged: the range of a receiver with thousands of links
        // is a walk over all of them. Equal keys lie together.
        receiver_ = receiver;
        it_ = incoming_map().find(receiver);
        mapped_ = true;
    }

    // The next one's connection record; false past the last.
    bool next(t_dll** connection)
    {
        if (mapped_) {
            for (; it_ != incoming_map().end() && it_->first == receiver_; ++it_)
                if (it_->second.outlet == x_) {
                    *connection = (it_++)->second.connection;
                    return true;
                }
            return false;
        }
        for (; entry_; entry_ = dll_next(entry_))
            if (dll_entry_outlet(entry_) == x_ && !(dll_flags(entry_) & DLL_FLAG_GONE)) {
                *connection = dll_entry_connection(entry_);
                entry_ = dll_next(entry_);
                return true;
            }
        return false;
    }

private:
    t_outlet* x_;
    t_dll* entry_ = nullptr;
    bool mapped_ = false;
    const void* receiver_ = nullptr;
    std::unique_lock<std::mutex> lock_;
    t_incoming_map::iterator it_;
};

// The outlet's first own connection to the receiver (a grab's lent records
// are none of them). The outlet's list and the receiver's side record the
// same connections, and one of them may be long: a fan of thousands of cords
// into receivers of one each, or thousands of cords into one receiver from
// one outlet. Both are walked a step at a time, and the receiver's side
// answers once it has ended with none or one, so that a connect and a
// disconnect cost what the shorter walk does.
t_dll* connection_to(t_outlet* x, void* receiver)
{
    receiver_side side(x, receiver);
    t_dll* only = nullptr;
    int found = 0;
    bool ended = false;
    for (t_dll* d = x->o_connections; d; d = d->d_next) {
        if (d->d_receiver == receiver && !(d->d_flags & DLL_FLAG_LENT))
            return d;
        if (ended)
            continue;
        t_dll* c = nullptr;
        if (side.next(&c)) {
            if (++found == 1)
                only = c;
            continue;
        }
        ended = true;
        // Two or more: the first in the outlet's list is the one.
        if (found < 2)
            return only;
    }
    return nullptr;
}

// Joins the record's neighbours; the caller holds the outlet's region. A
// send on another thread may be walking the list, so the links it reads are
// written whole.
void connection_unlink(t_outlet* x, t_dll* d)
{
    t_dll* next = d->d_next;
    if (d->d_prev)
        __atomic_store_n(&d->d_prev->d_next, next, __ATOMIC_RELEASE);
    else
        __atomic_store_n(&x->o_connections, next, __ATOMIC_RELEASE);
    if (next)
        next->d_prev = d->d_prev;
    outlet_keep_lonely(x);
}

// Puts a new record after prev (at the head for null), published last.
void connection_link(t_outlet* x, t_dll* prev, t_dll* d)
{
    t_dll** at = prev ? &prev->d_next : &x->o_connections;
    d->d_prev = prev;
    d->d_next = *at;
    if (d->d_next)
        d->d_next->d_prev = d;
    __atomic_store_n(at, d, __ATOMIC_RELEASE);
    outlet_keep_lonely(x);
}

// A send in progress may still hold the record as the next one to visit: on
// this thread, it goes when that send is over; on the main thread, whose
// sends take no region, when the main thread frees it.
void connection_release(t_dll* d) { outlet_record_release(d); }

bool connection_listed(t_outlet* x, t_dll* d)
{
    for (t_dll* e = x->o_connections; e; e = e->d_next)
        if (e == d)
            return true;
    return false;
}

// Takes a connection whose receiver is going away out of its outlet. Its
// mirror (the map's link or the inlet's entry) is gone already.
void connection_drop(t_outlet* x, t_dll* d)
{
    if (!outlet_isoutlet(x) || !d)
        return;
    t_critical region = outlet_region(x);
    critical_enter(region);
    bool listed = connection_listed(x, d);
    if (listed)
        connection_unlink(x, d);
    critical_exit(region);
    if (listed)
        connection_release(d);
}

void outlet_notify_depth(t_outlet* x, int depth, std::unordered_set<t_outlet*>& seen)
{
    // Chain inlets only ever lead outwards through subpatchers; the cap keeps
    // a corrupt chain that loops from exhausting the stack, and each outlet
    // is told once, so chains that meet again are not walked once a path.
    if (!x || depth > 256 || !seen.insert(x).second)
        return;
    if (t_inlet* chain = x->o_chain) {
        // An owner told may disconnect, and so take entries out of this very
        // list: while the walk lasts they are only marked gone, their next
        // links kept, and an outlet named by one that is not gone still lives.
        long walking = outlet_walk_begin();
        for (t_dll* e = __atomic_load_n(&chain->i_incoming, __ATOMIC_ACQUIRE); e; e = dll_next(e))
            if (!(dll_flags(e) & DLL_FLAG_GONE))
                outlet_notify_depth(dll_entry_outlet(e), depth + 1, seen);
        outlet_walk_end(walking);
        return;
    }
    t_object* owner = x->o_owner;
    if (!owner || owner->magic != KIV_OBJECT_MAGIC)
        return;
    if (method fn = zgetfn(owner, gensym("userconnect")))
        as<t_userconnect_fn>(fn)(owner, x);
}

}  // namespace

// ---- the classes ----

extern "C" long outlet_isoutlet(const void* x)
{
    const t_object* o = (const t_object*)x;
    t_messlist* m = outlet_class_handle();
    return o && m && o->magic == KIV_OBJECT_MAGIC && o->messlist == m + 1;
}

// The connection is cleared first and set last, so a sender on another
// thread never pairs it with a half-written receiver and method.
extern "C" void outlet_keep_lonely(t_outlet* x)
{
    __atomic_store_n(&x->o_lonely_connection, (t_dll*)nullptr, __ATOMIC_RELAXED);
    __atomic_thread_fence(__ATOMIC_RELEASE);
    t_dll* d = x->o_connections;
    if (!d || d->d_next || d->d_flags || !d->d_method || !x->o_type)
        return;
    __atomic_store_n(&x->o_lonely_receiver, d->d_receiver, __ATOMIC_RELAXED);
    __atomic_store_n(&x->o_lonely_method, d->d_method, __ATOMIC_RELAXED);
    __atomic_store_n(&x->o_lonely_connection, d, __ATOMIC_RELEASE);
}

extern "C" void dll_initclass(void) { dll_class_handle(); }

extern "C" t_dll* dll_new(void)
{
    if (!dll_class_handle())
        return nullptr;
    return (t_dll*)obj_new(&s_dll_class, (method)dll_setup);
}

// ---- making ----

extern "C" t_outlet* c_outlet_new(t_object* owner, t_symbol* type)
{
    t_outlet* x = outlet_alloc(owner, type);
    if (!x || !owner || !has_lists(owner))
        return x;
    x->o_next = (t_outlet*)owner->outlets;
    owner->outlets = x;
    return x;
}

extern "C" KIV_API t_outlet* outlet_append(t_object* owner, t_symbol*, t_symbol* type)
{
    t_outlet* x = outlet_alloc(owner, type);
    if (!x || !owner || !has_lists(owner))
        return x;
    t_outlet** tail = (t_outlet**)&owner->outlets;
    while (*tail)
        tail = &(*tail)->o_next;
    *tail = x;
    return x;
}

// ---- connecting ----

extern "C" KIV_API long outlet_add(t_outlet* x, void* receiver)
{
    if (!outlet_isoutlet(x)) {
        bug("chainapply");
        return 1;
    }
    t_critical region = outlet_region(x);
    critical_enter(region);
    if (!outlet_check(x, receiver, true)) {
        critical_exit(region);
        return 1;
    }
    t_dll* d = dll_new();
    if (!d) {
        critical_exit(region);
        return 1;
    }
    d->d_receiver = receiver;
    d->d_method = x->o_type ? egetfn((t_object*)receiver, x->o_type) : nullptr;
    bool mirrored = inlet_isinlet(receiver)
                        ? inlet_connect_incoming((t_inlet*)receiver, x, d) == 0
                        : incoming_add(receiver, x, d);
    if (!mirrored) {
        freeobject((t_object*)d);
        critical_exit(region);
        return 1;
    }
    // New connections go first, but behind a grab's lent records: they are
    // the outlet's own, which wait there until the grab is over.
    t_dll* prev = nullptr;
    for (t_dll* e = x->o_connections; e && (e->d_flags & DLL_FLAG_LENT); e = e->d_next)
        prev = e;
    connection_link(x, prev, d);
    critical_exit(region);
    return 0;
}

extern "C" KIV_API long outlet_canadd(t_outlet* x, void* receiver)
{
    if (!outlet_isoutlet(x)) {
        bug("chainapply");
        return 0;
    }
    return outlet_check(x, receiver, false) ? 1 : 0;
}

extern "C" KIV_API void outlet_rm(t_outlet* x, void* receiver)
{
    if (!outlet_isoutlet(x)) {
        bug("chainapply");
        return;
    }
    t_critical region = outlet_region(x);
    critical_enter(region);
    t_dll* d = connection_to(x, receiver);
    if (!d) {
        bug("outlet_rm: wasn't in table");
        critical_exit(region);
        return;
    }
    if (inlet_isinlet(receiver))
        inlet_disconnect_incoming((t_inlet*)receiver, x, d);
    else
        incoming_remove(receiver, d);
    connection_unlink(x, d);
    critical_exit(region);
    connection_release(d);
}

extern "C" KIV_API void outlet_notify(t_outlet* x)
{
    std::unordered_set<t_outlet*> seen;
    outlet_notify_depth(x, 0, seen);
}

// ---- freeing ----

extern "C" void outlet_drop_connection(t_outlet* source, t_dll* connection)
{
    connection_drop(source, connection);
}

extern "C" void outlet_disconnect_incoming(void* receiver)
{
    incoming_link link;
    while (incoming_take(receiver, &link))
        connection_drop(link.outlet, link.connection);
}

namespace {

// The grabs in progress on this thread, innermost first.
thread_local outlet_grab_frame* tl_grabs = nullptr;

// Called before the outlet goes: no grab on this thread may touch it again.
void grabs_forget(t_outlet* x)
{
    for (outlet_grab_frame* f = tl_grabs; f; f = f->outer) {
        if (x && f->donor == x) {
            f->donor = nullptr;
            f->donor_freed = true;
        }
        for (int i = 0; i < f->n; i++) {
            outlet_loan& l = f->loans[i];
            if (l.outlet == x) {
                // Its lent record goes with the outlet's own list.
                l.outlet = nullptr;
                l.lent = nullptr;
            } else if (l.lent && l.lent->d_receiver == x) {
                // The senders take a null outlet as none at all.
                l.lent->d_receiver = nullptr;
            }
        }
    }
}

}  // namespace

extern "C" void outlet_free(t_outlet* x)
{
    grabs_forget(x);
    inlet_chain_outlet_gone(x);
    while (t_dll* d = x->o_connections) {
        if (d->d_flags & DLL_FLAG_LENT) {
            // A lent record has no mirror anywhere: it only goes.
            t_critical region = outlet_region(x);
            critical_enter(region);
            connection_unlink(x, d);
            critical_exit(region);
            connection_release(d);
            continue;
        }
        outlet_rm(x, d->d_receiver);
        // outlet_rm takes the first record to that receiver, which is this
        // head; should it not, stop rather than spin.
        if (x->o_connections == d)
            break;
    }
    t_object* owner = x->o_owner;
    if (!owner)
        return;
    if (has_lists(owner)) {
        for (t_outlet** p = (t_outlet**)&owner->outlets; *p; p = &(*p)->o_next)
            if (*p == x) {
                *p = x->o_next;
                return;
            }
    }
    bug("outlet: %s: didn't find it", classname_of(owner));
}

extern "C" void owner_freelines(t_object* owner, void* io)
{
    if (!owner || owner->magic != KIV_OBJECT_MAGIC)
        return;
    t_object* patcher = nullptr;
    t_object* box = nullptr;
    object_obex_lookup(owner, gensym("#P"), &patcher);
    object_obex_lookup(owner, gensym("#B"), &box);
    if (patcher && box)
        object_method(patcher, gensym("freelinesconnectedto"), box, nullptr, io);
}

extern "C" KIV_API void outlet_delete(t_outlet* x)
{
    if (!x)
        return;
    owner_freelines(x->o_owner, x);
    freeobject((t_object*)x);
}

// ---- queries ----

extern "C" KIV_API long outlet_count(t_object* x)
{
    if (!x || !has_lists(x))
        return 0;
    long n = 0;
    for (t_outlet* o = (t_outlet*)x->outlets; o; o = o->o_next)
        n++;
    return n;
}

extern "C" KIV_API t_outlet* outlet_nth(t_object* x, long index)
{
    if (!x || index < 0 || !has_lists(x))
        return nullptr;
    for (t_outlet* o = (t_outlet*)x->outlets; o; o = o->o_next)
        if (index-- == 0)
            return o;
    return nullptr;
}

extern "C" long outlet_ordinal(t_outlet* x)
{
    if (!x || !x->o_owner || !has_lists(x->o_owner))
        return 0;
    long n = 0;
    for (t_outlet* o = (t_outlet*)x->o_owner->outlets; o && o != x; o = o->o_next)
        n++;
    return n;
}

extern "C" long outlet_connected(t_outlet* x, t_object* o)
{
    if (!x || !o)
        return 0;
    for (t_dll* d = x->o_connections; d; d = d->d_next) {
        if (d->d_flags & DLL_FLAG_LENT)
            continue;
        if (d->d_receiver == o)
            return 1;
        if (inlet_isinlet(d->d_receiver) && ((t_inlet*)d->d_receiver)->i_owner == o)
            return 1;
    }
    return 0;
}

extern "C" void* outlet_get(t_outlet* x)
{
    if (!x)
        return nullptr;
    for (t_dll* d = x->o_connections; d; d = d->d_next)
        if (!(d->d_flags & DLL_FLAG_LENT))
            return d->d_receiver;
    return nullptr;
}

extern "C" KIV_API void outlet_msg(t_outlet* x, t_symbol* classname, t_symbol* s, void* a1,
                                   void* a2)
{
    if (!x)
        return;
    // A walk like a send's: an owner may free or disconnect any receiver.
    long walking = outlet_walk_begin();
    for (t_dll* d = x->o_connections; d;) {
        t_dll* next = d->d_next;
        if ((d->d_flags & (DLL_FLAG_GONE | DLL_FLAG_LENT)) == DLL_FLAG_LENT) {
            // Lent by a grab: the donor's connections stand for this outlet's.
            outlet_msg((t_outlet*)d->d_receiver, classname, s, a1, a2);
            break;
        }
        if (!(d->d_flags & DLL_FLAG_GONE) && inlet_isinlet(d->d_receiver)) {
            t_object* owner = ((t_inlet*)d->d_receiver)->i_owner;
            if (owner && owner->magic == KIV_OBJECT_MAGIC && object_classname(owner) == classname)
                object_method(owner, s, a1, a2);
        }
        d = next;
    }
    outlet_walk_end(walking);
}

// ---- the grab substitution ----

extern "C" void outlet_grab_begin(outlet_grab_frame* f, t_outlet* donor, outlet_loan* loans,
                                  int max)
{
    f->donor = donor;
    f->donor_freed = false;
    f->loans = loans;
    f->n = 0;
    f->max = loans ? max : 0;
    f->outer = tl_grabs;
    tl_grabs = f;
}

extern "C" void outlet_lend(outlet_grab_frame* f, t_object* to, t_outlet* stop)
{
    t_class* c = to ? object_class(to) : nullptr;
    t_outlet* mine = (c && !c->c_noheader) ? (t_outlet*)to->outlets : nullptr;
    for (t_outlet* g = f->donor; g && mine && g != stop && mine != stop && f->n < f->max;
         g = g->o_next, mine = mine->o_next) {
        t_dll* lent = dll_new();
        if (!lent)
            break;
        // Delivered through the donor's own sender, so the donor's type and
        // connections, as they are at each send, decide.
        lent->d_receiver = g;
        lent->d_method = nullptr;
        lent->d_flags = DLL_FLAG_LENT;
        t_critical region = outlet_region(mine);
        critical_enter(region);
        connection_link(mine, nullptr, lent);
        critical_exit(region);
        f->loans[f->n++] = {mine, lent};
    }
}

extern "C" void outlet_grab_end(outlet_grab_frame* f)
{
    while (f->n-- > 0) {
        t_outlet* x = f->loans[f->n].outlet;
        if (!x)
            continue;
        t_critical region = outlet_region(x);
        critical_enter(region);
        connection_unlink(x, f->loans[f->n].lent);
        critical_exit(region);
        connection_release(f->loans[f->n].lent);
    }
    f->n = 0;
    // Frames end in the order they began, on the thread that began them.
    tl_grabs = f->outer;
}
