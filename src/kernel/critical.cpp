// critical.cpp: critical regions, the kernel's recursive locks. A null region
// or -1 means the global scheduler's timer region.

#include "kernel/critical_internal.h"

#include <atomic>
#include <cstdint>
#include <mutex>

#include "kernel/systhread_internal.h"
#include "kiv/post.h"

t_critical g_timer_critical;

namespace {

std::once_flag s_timer_critical_once;

std::atomic<int64_t> s_critical_timer_enters{0};
std::atomic<int64_t> s_critical_timer_exits{0};
std::atomic<int64_t> s_critical_other_enters{0};
std::atomic<int64_t> s_critical_other_exits{0};

// Every use of the default region goes through the once flag, so the first
// caller's creation happens before any other caller reads the handle.
t_critical critical_resolve(t_critical region)
{
    if (region && region != KIV_CRITICAL_DEFAULT)
        return region;
    std::call_once(s_timer_critical_once, [] {
        if (!g_timer_critical)
            systhread_mutex_new(&g_timer_critical, SYSTHREAD_MUTEX_RECURSIVE);
    });
    return g_timer_critical;
}

// Stands in for the scheduler's timer-thread test until the scheduler is
// built: a scheduler thread is the one that marked its stack.
bool critical_on_timer_thread()
{
    return systhread_istimerthread() != 0;
}

}  // namespace

extern "C" KIV_API void critical_new(t_critical* pregion)
{
    if (pregion)
        systhread_mutex_new(pregion, SYSTHREAD_MUTEX_RECURSIVE);
}

extern "C" KIV_API void critical_free(t_critical region)
{
    if (region && region != KIV_CRITICAL_DEFAULT)
        systhread_mutex_free(region);
}

extern "C" KIV_API long critical_enter(t_critical region)
{
    return systhread_mutex_lock(critical_resolve(region));
}

extern "C" KIV_API long critical_exit(t_critical region)
{
    return systhread_mutex_unlock(critical_resolve(region));
}

extern "C" KIV_API short critical_tryenter(t_critical region)
{
    return static_cast<short>(systhread_mutex_trylock(critical_resolve(region)));
}

extern "C" long critical_debug_enter(void)
{
    bool timer = critical_on_timer_thread();
    (timer ? s_critical_timer_enters : s_critical_other_enters).fetch_add(1, std::memory_order_relaxed);
    return timer ? 1 : 0;
}

extern "C" long critical_debug_exit(void)
{
    bool timer = critical_on_timer_thread();
    (timer ? s_critical_timer_exits : s_critical_other_exits).fetch_add(1, std::memory_order_relaxed);
    return timer ? 1 : 0;
}

extern "C" void critical_print(void)
{
    post("i-ent %ld i-ex %ld", static_cast<long>(s_critical_timer_enters.load()),
         static_cast<long>(s_critical_timer_exits.load()));
    post("e-ent %ld e-ex %ld", static_cast<long>(s_critical_other_enters.load()),
         static_cast<long>(s_critical_other_exits.load()));
}
