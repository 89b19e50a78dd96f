// rwlock.cpp: reader/writer locks of two kinds behind one table of
// operations: the platform's lock, and a "lite" lock that spins on atomic
// counts for the short read sections on the scheduler and audio paths.

#include "kernel/systhread_internal.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

#include <pthread.h>
#include <sched.h>

#include "kiv/memory.h"
#include "kiv/sched.h"

namespace {

// The nine operations, in the order the lock's first word promises.
struct systhread_rwlock_table {
    long (*rdlock)(t_systhread_rwlock);
    long (*tryrdlock)(t_systhread_rwlock);
    long (*rdunlock)(t_systhread_rwlock);
    long (*wrlock)(t_systhread_rwlock);
    long (*trywrlock)(t_systhread_rwlock);
    long (*wrunlock)(t_systhread_rwlock);
    long (*free)(t_systhread_rwlock);
    long (*setspintime)(t_systhread_rwlock, double);
    long (*getspintime)(t_systhread_rwlock, double*);
};

}  // namespace

struct _systhread_rwlock {
    const systhread_rwlock_table* table;
};

namespace {

struct rwlock_platform {
    const systhread_rwlock_table* table;
    pthread_rwlock_t lock;
};

struct rwlock_lite {
    const systhread_rwlock_table* table;
    std::atomic<double> spintime;  // milliseconds; 0 waits without limit
    std::atomic<int32_t> readers;
    std::atomic<int32_t> writers;
    t_systhread_mutex writer;
};

static_assert(sizeof(std::atomic<double>) == sizeof(double), "spin time is a plain double");
static_assert(sizeof(std::atomic<int32_t>) == sizeof(int32_t), "counts are 32-bit");
static_assert(offsetof(rwlock_lite, spintime) == sizeof(void*), "spin time follows the table");

// Constant-initialised, so they exist before anyone can ask for them.
const systhread_rwlock_table s_platform_table = {
    systhread_pthread_rwlock_rdlock,
    systhread_pthread_rwlock_tryrdlock,
    systhread_pthread_rwlock_rdunlock,
    systhread_pthread_rwlock_wrlock,
    systhread_pthread_rwlock_trywrlock,
    systhread_pthread_rwlock_wrunlock,
    systhread_pthread_rwlock_free,
    nullptr,
    nullptr,
};

const systhread_rwlock_table s_lite_table = {
    systhread_lite_rwlock_rdlock,
    systhread_lite_rwlock_tryrdlock,
    systhread_lite_rwlock_rdunlock,
    systhread_lite_rwlock_wrlock,
    systhread_lite_rwlock_trywrlock,
    systhread_lite_rwlock_wrunlock,
    systhread_lite_rwlock_free,
    systhread_lite_rwlock_setspintime,
    systhread_lite_rwlock_getspintime,
};

rwlock_platform* as_platform(t_systhread_rwlock lock)
{
    return reinterpret_cast<rwlock_platform*>(lock);
}

rwlock_lite* as_lite(t_systhread_rwlock lock)
{
    return reinterpret_cast<rwlock_lite*>(lock);
}

// Busy waiting, with a pause in the loop so the holder's core is not starved
// of memory bandwidth, and a yield now and then so that a holder preempted on
// a busy machine gets to run and let go.
struct spin_wait {
    unsigned spins = 0;
    void pause()
    {
        if (++spins % 128 == 0) {
            sched_yield();
            return;
        }
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#elif defined(__aarch64__)
        __asm__ __volatile__("yield");
#endif
    }
};

// The deadline clock: only read when a spin time is set.
struct spin_deadline {
    double limit;
    double start;
    explicit spin_deadline(double ms) : limit(ms), start(ms > 0 ? systimer_gettime() : 0) {}
    bool passed() const { return limit > 0 && systimer_gettime() - start > limit; }
};

}  // namespace

// ---- the platform kind

extern "C" long systhread_pthread_rwlock_rdlock(t_systhread_rwlock lock)
{
    return lock ? pthread_rwlock_rdlock(&as_platform(lock)->lock) : -1;
}

extern "C" long systhread_pthread_rwlock_tryrdlock(t_systhread_rwlock lock)
{
    return lock ? pthread_rwlock_tryrdlock(&as_platform(lock)->lock) : -1;
}

extern "C" long systhread_pthread_rwlock_rdunlock(t_systhread_rwlock lock)
{
    return lock ? pthread_rwlock_unlock(&as_platform(lock)->lock) : -1;
}

extern "C" long systhread_pthread_rwlock_wrlock(t_systhread_rwlock lock)
{
    return lock ? pthread_rwlock_wrlock(&as_platform(lock)->lock) : -1;
}

extern "C" long systhread_pthread_rwlock_trywrlock(t_systhread_rwlock lock)
{
    return lock ? pthread_rwlock_trywrlock(&as_platform(lock)->lock) : -1;
}

extern "C" long systhread_pthread_rwlock_wrunlock(t_systhread_rwlock lock)
{
    return lock ? pthread_rwlock_unlock(&as_platform(lock)->lock) : -1;
}

extern "C" long systhread_pthread_rwlock_free(t_systhread_rwlock lock)
{
    return lock ? pthread_rwlock_destroy(&as_platform(lock)->lock) : -1;
}

// ---- the lite kind
//
// Every count change and every read of the other side's count is sequentially
// consistent: a reader adds itself and then looks for a writer, a writer adds
// itself and then looks for readers, so at least one of them sees the other.

// A reader that finds a writer (in, or waiting for the readers to drain)
// withdraws its count while it waits and adds it again once the writer is
// gone. Waiting with its count held would keep a waiting writer waiting for
// ever, and that writer would keep the reader waiting in turn.
extern "C" long systhread_lite_rwlock_rdlock(t_systhread_rwlock lock)
{
    rwlock_lite* l = as_lite(lock);
    if (!l)
        return -1;
    l->readers.fetch_add(1);
    if (l->writers.load() == 0)
        return 0;
    spin_deadline deadline(l->spintime.load(std::memory_order_relaxed));
    for (;;) {
        l->readers.fetch_sub(1);
        spin_wait wait;
        while (l->writers.load() != 0) {
            if (deadline.passed())
                return -1;
            wait.pause();
        }
        l->readers.fetch_add(1);
        if (l->writers.load() == 0)
            return 0;
    }
}

extern "C" long systhread_lite_rwlock_tryrdlock(t_systhread_rwlock lock)
{
    rwlock_lite* l = as_lite(lock);
    if (!l)
        return -1;
    l->readers.fetch_add(1);
    if (l->writers.load() != 0) {
        l->readers.fetch_sub(1);
        return -1;
    }
    return 0;
}

extern "C" long systhread_lite_rwlock_rdunlock(t_systhread_rwlock lock)
{
    rwlock_lite* l = as_lite(lock);
    if (!l)
        return -1;
    l->readers.fetch_sub(1);
    return 0;
}

extern "C" long systhread_lite_rwlock_wrlock(t_systhread_rwlock lock)
{
    rwlock_lite* l = as_lite(lock);
    if (!l)
        return -1;
    // Writers queue behind each other on the mutex, so the count is 0 or 1.
    if (long err = systhread_mutex_lock(l->writer))
        return err;
    l->writers.fetch_add(1);
    spin_deadline deadline(l->spintime.load(std::memory_order_relaxed));
    spin_wait wait;
    while (l->readers.load() != 0) {
        if (deadline.passed()) {
            l->writers.fetch_sub(1);
            systhread_mutex_unlock(l->writer);
            return -1;
        }
        wait.pause();
    }
    return 0;
}

extern "C" long systhread_lite_rwlock_trywrlock(t_systhread_rwlock lock)
{
    rwlock_lite* l = as_lite(lock);
    if (!l)
        return -1;
    if (systhread_mutex_trylock(l->writer))
        return -1;
    l->writers.fetch_add(1);
    if (l->readers.load() != 0) {
        l->writers.fetch_sub(1);
        systhread_mutex_unlock(l->writer);
        return -1;
    }
    return 0;
}

extern "C" long systhread_lite_rwlock_wrunlock(t_systhread_rwlock lock)
{
    rwlock_lite* l = as_lite(lock);
    if (!l)
        return -1;
    l->writers.fetch_sub(1);
    systhread_mutex_unlock(l->writer);
    return 0;
}

extern "C" long systhread_lite_rwlock_free(t_systhread_rwlock lock)
{
    rwlock_lite* l = as_lite(lock);
    if (!l)
        return -1;
    systhread_mutex_free(l->writer);
    l->writer = nullptr;
    return 0;
}

extern "C" long systhread_lite_rwlock_setspintime(t_systhread_rwlock lock, double ms)
{
    rwlock_lite* l = as_lite(lock);
    if (!l)
        return -1;
    l->spintime.store(ms, std::memory_order_relaxed);
    return 0;
}

extern "C" long systhread_lite_rwlock_getspintime(t_systhread_rwlock lock, double* ms)
{
    rwlock_lite* l = as_lite(lock);
    if (!l || !ms)
        return -1;
    *ms = l->spintime.load(std::memory_order_relaxed);
    return 0;
}

// ---- the interface

extern "C" KIV_API long systhread_rwlock_new(t_systhread_rwlock* plock, long kind)
{
    if (!plock)
        return -1;
    if (kind == SYSTHREAD_RWLOCK_NORMAL) {
        rwlock_platform* p = reinterpret_cast<rwlock_platform*>(sysmem_newptrclear(sizeof(rwlock_platform)));
        if (!p)
            return -1;
        p->table = &s_platform_table;
        if (int err = pthread_rwlock_init(&p->lock, nullptr)) {
            sysmem_freeptr(p);
            return err;
        }
        *plock = reinterpret_cast<t_systhread_rwlock>(p);
        return 0;
    }
    if (kind == SYSTHREAD_RWLOCK_LITE) {
        void* block = sysmem_newptrclear(sizeof(rwlock_lite));
        if (!block)
            return -1;
        rwlock_lite* l = new (block) rwlock_lite{&s_lite_table, {0.0}, {0}, {0}, nullptr};
        if (long err = systhread_mutex_new(&l->writer, SYSTHREAD_MUTEX_NORMAL)) {
            sysmem_freeptr(l);
            return err;
        }
        *plock = reinterpret_cast<t_systhread_rwlock>(l);
        return 0;
    }
    return -1;
}

extern "C" KIV_API long systhread_rwlock_rdlock(t_systhread_rwlock lock)
{
    return lock ? lock->table->rdlock(lock) : -1;
}

extern "C" KIV_API long systhread_rwlock_tryrdlock(t_systhread_rwlock lock)
{
    return lock ? lock->table->tryrdlock(lock) : -1;
}

extern "C" KIV_API long systhread_rwlock_rdunlock(t_systhread_rwlock lock)
{
    return lock ? lock->table->rdunlock(lock) : -1;
}

extern "C" KIV_API long systhread_rwlock_wrlock(t_systhread_rwlock lock)
{
    return lock ? lock->table->wrlock(lock) : -1;
}

extern "C" KIV_API long systhread_rwlock_trywrlock(t_systhread_rwlock lock)
{
    return lock ? lock->table->trywrlock(lock) : -1;
}

extern "C" KIV_API long systhread_rwlock_wrunlock(t_systhread_rwlock lock)
{
    return lock ? lock->table->wrunlock(lock) : -1;
}

extern "C" KIV_API long systhread_rwlock_setspintime(t_systhread_rwlock lock, double ms)
{
    if (!lock || !lock->table->setspintime)
        return -1;
    return lock->table->setspintime(lock, ms);
}

extern "C" KIV_API long systhread_rwlock_getspintime(t_systhread_rwlock lock, double* ms)
{
    if (!lock || !lock->table->getspintime)
        return -1;
    return lock->table->getspintime(lock, ms);
}

extern "C" KIV_API long systhread_rwlock_free(t_systhread_rwlock lock)
{
    if (!lock)
        return -1;
    long err = lock->table->free(lock);
    sysmem_freeptr(lock);
    return err;
}
