// systhread.cpp: the thread layer over POSIX threads: thread start with the
// -30..30 priority scale and denormals off, the main-thread record, per-thread
// stack limits for the send guard, mutexes (also made on first use under a
// guard), conditions, thread-local keys and the thread-identity stack.

#include "kernel/systhread_internal.h"

#include <atomic>
#include <cfenv>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <thread>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

#include "kernel/outlet_send_internal.h"
#include "kiv/memory.h"
#include "kiv/post.h"

struct _systhread_cond {
    pthread_cond_t cond;
};

struct t_threadstack {
    long capacity;
    long count;
    t_systhread threads[1];
};

namespace {

constexpr unsigned long kThreadStackFallback = 524288;
constexpr unsigned long kMainStackFallback = 8388608;
// Room left below the limit for whatever runs after a chain is stopped
// (posting the error, the C library, signal frames).
constexpr unsigned long kStackMargin = 65536;

// Written at start-up and again by systhread_mainstacksetup, read from every
// thread; atomics keep the rare rewrite from being a data race.
std::atomic<pthread_t> s_systhread_mainthread{};
std::atomic<char*> s_systhread_mainstackend{nullptr};
std::atomic<unsigned long> s_systhread_mainstacksize{0};
pthread_key_t s_timerthread_stackend_key;
std::atomic<bool> s_timerthread_key_made{false};
// Static so that systhread_mutex_newlock works even before systhread_init.
pthread_mutex_t s_systhread_newlock_mutex = PTHREAD_MUTEX_INITIALIZER;

struct systhread_start {
    t_systhread_fn fn;
    void* data;
    int32_t priority;
};

char* stack_here()
{
    return static_cast<char*>(__builtin_frame_address(0));
}

bool is_process_main_thread()
{
    return gettid() == getpid();
}

// The main thread's size is the resource limit, read once. An unlimited
// limit says nothing about where the stack ends, so then the region the
// system reports for the main thread stands in.
unsigned long main_stack_size()
{
    unsigned long size = s_systhread_mainstacksize.load(std::memory_order_acquire);
    if (size)
        return size;
    struct rlimit rl;
    if (getrlimit(RLIMIT_STACK, &rl) == 0) {
        if (rl.rlim_cur != RLIM_INFINITY) {
            size = static_cast<unsigned long>(rl.rlim_cur);
        } else {
            pthread_attr_t attr;
            if (pthread_getattr_np(pthread_self(), &attr) == 0) {
                size_t reported = 0;
                if (pthread_attr_getstacksize(&attr, &reported) == 0)
                    size = static_cast<unsigned long>(reported);
                pthread_attr_destroy(&attr);
            }
        }
    }
    if (!size)
        size = kMainStackFallback;
    unsigned long none = 0;
    s_systhread_mainstacksize.compare_exchange_strong(none, size, std::memory_order_acq_rel);
    return s_systhread_mainstacksize.load(std::memory_order_acquire);
}

// The lowest address a message chain may reach on the calling thread,
// measured from the thread's real stack rather than from wherever the stack
// happens to be when first asked. A small stack keeps three quarters of
// itself usable rather than a limit above its own top.
char* stack_limit_of_caller()
{
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        void* low = nullptr;
        size_t size = 0;
        int err = pthread_attr_getstack(&attr, &low, &size);
        pthread_attr_destroy(&attr);
        if (!err && low && size) {
            size_t margin = size / 4 < kStackMargin ? size / 4 : kStackMargin;
            return static_cast<char*>(low) + margin;
        }
    }
    return stack_here() - systhread_getstacksize() + kStackMargin;
}

void* systhread_threadproc(void* arg)
{
    systhread_start* start = static_cast<systhread_start*>(arg);
    t_systhread_fn fn = start->fn;
    void* data = start->data;
    int priority = start->priority;
    sysmem_freeptr(start);

    if (priority)
        systhread_setpriority(pthread_self(), priority);
    systhread_eliminatedenormals();
    void* result = fn(data);
    if (systhread_istimerthread())
        outlet_thread_destroy();
    return result;
}

}  // namespace

// ---- threads

extern "C" KIV_API long systhread_create(t_systhread_fn fn, void* data, unsigned long stacksize,
                                         int priority, unsigned long flags, t_systhread* out)
{
    if (!fn)
        return -1;
    systhread_start* start = reinterpret_cast<systhread_start*>(sysmem_newptr(sizeof(systhread_start)));
    if (!start)
        return -1;
    start->fn = fn;
    start->data = data;
    start->priority = priority;

    pthread_t thread;
    int err = pthread_create(&thread, nullptr, systhread_threadproc, start);
    if (err) {
        sysmem_freeptr(start);
        return err;
    }
    if (out)
        *out = thread;
    else
        pthread_detach(thread);  // nobody can join it, so let it clean up after itself
    return 0;
}

extern "C" KIV_API long systhread_join(t_systhread thread, unsigned int* result)
{
    if (!thread)
        return -1;
    void* value = nullptr;
    int err = pthread_join(thread, &value);
    if (!err && result)
        *result = static_cast<unsigned int>(reinterpret_cast<uintptr_t>(value));
    return err;
}

extern "C" void systhread_detach(t_systhread thread)
{
    if (thread)
        pthread_detach(thread);
}

extern "C" KIV_API void systhread_exit(long result)
{
    pthread_exit(reinterpret_cast<void*>(static_cast<intptr_t>(result)));
}

extern "C" KIV_API t_systhread systhread_self(void)
{
    return pthread_self();
}

extern "C" KIV_API long systhread_terminate(t_systhread thread)
{
    return 0;
}

extern "C" KIV_API void systhread_sleep(long time)
{
    if (time > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(time));
    } else {
        // Negated in unsigned arithmetic so that LONG_MIN does not overflow.
        unsigned long us = 0UL - static_cast<unsigned long>(time);
        if (us)
            std::this_thread::sleep_for(std::chrono::microseconds(us));
    }
}

extern "C" int systhread_priority_toplatform(int priority, int lo, int hi)
{
    double x = (priority + 30) / 60.0;
    return static_cast<int>(std::trunc(lo * (1.0 - x) + hi * x));
}

extern "C" int systhread_priority_fromplatform(int platform, int lo, int hi)
{
    // SCHED_OTHER on Linux has the one priority 0: nothing to scale.
    if (hi == lo)
        return 0;
    double r = static_cast<double>(platform - lo) / (hi - lo);
    return static_cast<int>(std::trunc(60.0 * r - 30.0));
}

extern "C" KIV_API long systhread_setpriority(t_systhread thread, int priority)
{
    if (!thread)
        return -1;
    int policy;
    struct sched_param param;
    if (int err = pthread_getschedparam(thread, &policy, &param))
        return err;
    param.sched_priority = systhread_priority_toplatform(
        priority, sched_get_priority_min(policy), sched_get_priority_max(policy));
    return pthread_setschedparam(thread, policy, &param);
}

extern "C" KIV_API int systhread_getpriority(t_systhread thread)
{
    if (!thread)
        return 0;
    int policy;
    struct sched_param param;
    if (pthread_getschedparam(thread, &policy, &param))
        return 0;
    return systhread_priority_fromplatform(param.sched_priority, sched_get_priority_min(policy),
                                           sched_get_priority_max(policy));
}

extern "C" KIV_API short systhread_ismainthread(void)
{
    return pthread_equal(pthread_self(), s_systhread_mainthread.load(std::memory_order_acquire)) ? 1
                                                                                                : 0;
}

extern "C" KIV_API short systhread_istimerthread(void)
{
    if (!s_timerthread_key_made.load(std::memory_order_acquire))
        return 0;
    return pthread_getspecific(s_timerthread_stackend_key) ? 1 : 0;
}

extern "C" KIV_API void systhread_eliminatedenormals(void)
{
    std::fesetenv(FE_DFL_ENV);
#if defined(__x86_64__) || defined(__i386__)
    // FTZ (bit 15) flushes denormal results, DAZ (bit 6) reads denormal inputs as zero.
    _mm_setcsr(_mm_getcsr() | 0x8040);
#elif defined(__aarch64__)
    uint64_t fpcr;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(fpcr));
    fpcr |= (1ULL << 24);  // FZ covers both inputs and results
    __asm__ __volatile__("msr fpcr, %0" : : "r"(fpcr));
#endif
}

// ---- stack

extern "C" unsigned long systhread_getstacksize(void)
{
    if (is_process_main_thread())
        return main_stack_size();
    unsigned long size = 0;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        size_t reported = 0;
        if (pthread_attr_getstacksize(&attr, &reported) == 0)
            size = static_cast<unsigned long>(reported);
        pthread_attr_destroy(&attr);
    }
    return size ? size : kThreadStackFallback;
}

extern "C" char* systhread_getstackbase(void)
{
    if (systhread_ismainthread()) {
        if (char* limit = s_systhread_mainstackend.load(std::memory_order_acquire))
            return limit;
    }
    return stack_limit_of_caller();
}

extern "C" void systhread_getstackinfo(char** top, char** limit)
{
    if (top)
        *top = stack_here();
    if (limit)
        *limit = systhread_getstackbase();
}

extern "C" void systhread_timerstacksetup(void)
{
    if (systhread_ismainthread() || !s_timerthread_key_made.load(std::memory_order_acquire))
        return;
    // Every poll of the timer thread comes here, and measuring the stack asks
    // the thread library (and, through it, the kernel for the thread's CPU
    // set); a thread's stack does not move, so it is measured once.
    static thread_local char* t_limit = nullptr;
    if (!t_limit)
        t_limit = stack_limit_of_caller();
    if (pthread_getspecific(s_timerthread_stackend_key) != t_limit)
        pthread_setspecific(s_timerthread_stackend_key, t_limit);
}

extern "C" void systhread_mainstacksetup(void)
{
    s_systhread_mainstackend.store(stack_limit_of_caller(), std::memory_order_release);
    s_systhread_mainthread.store(pthread_self(), std::memory_order_release);
}

// Each thread is measured against its own stack: the main thread against the
// recorded limit, a scheduler thread against its key's value, any other
// thread against its real bounds (found once per thread). Comparing one
// thread's position with another thread's limit would tell nothing: worker
// stacks lie far below the main one.
extern "C" long systhread_stackcheck(void)
{
    static thread_local char* s_own_limit = nullptr;
    char* here = stack_here();
    char* limit = nullptr;
    if (systhread_ismainthread()) {
        limit = s_systhread_mainstackend.load(std::memory_order_acquire);
    } else if (s_timerthread_key_made.load(std::memory_order_acquire)) {
        limit = static_cast<char*>(pthread_getspecific(s_timerthread_stackend_key));
    }
    if (!limit) {
        if (!s_own_limit)
            s_own_limit = stack_limit_of_caller();
        limit = s_own_limit;
    }
    return here < limit ? 1 : 0;
}

extern "C" void systhread_init(void)
{
    if (!s_timerthread_key_made.load(std::memory_order_acquire)) {
        if (pthread_key_create(&s_timerthread_stackend_key, nullptr) == 0)
            s_timerthread_key_made.store(true, std::memory_order_release);
    }
    main_stack_size();
    systhread_mainstacksetup();
}

// ---- mutexes

extern "C" KIV_API long systhread_mutex_new(t_systhread_mutex* pmutex, long flags)
{
    if (!pmutex)
        return -1;
    t_systhread_mutex m = reinterpret_cast<t_systhread_mutex>(sysmem_newptr(sizeof(_systhread_mutex)));
    if (!m)
        return -1;
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    int type = PTHREAD_MUTEX_NORMAL;
    if (flags & SYSTHREAD_MUTEX_RECURSIVE)
        type = PTHREAD_MUTEX_RECURSIVE;
    else if (flags & SYSTHREAD_MUTEX_ERRORCHECK)
        type = PTHREAD_MUTEX_ERRORCHECK;
    pthread_mutexattr_settype(&attr, type);
    int err = pthread_mutex_init(&m->mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    if (err) {
        sysmem_freeptr(m);
        return err;
    }
    *pmutex = m;
    return 0;
}

extern "C" KIV_API long systhread_mutex_lock(t_systhread_mutex mutex)
{
    return mutex ? pthread_mutex_lock(&mutex->mutex) : -1;
}

extern "C" KIV_API long systhread_mutex_unlock(t_systhread_mutex mutex)
{
    return mutex ? pthread_mutex_unlock(&mutex->mutex) : -1;
}

extern "C" KIV_API long systhread_mutex_trylock(t_systhread_mutex mutex)
{
    return mutex ? pthread_mutex_trylock(&mutex->mutex) : -1;
}

extern "C" KIV_API long systhread_mutex_free(t_systhread_mutex mutex)
{
    if (!mutex)
        return -1;
    int err = pthread_mutex_destroy(&mutex->mutex);
    sysmem_freeptr(mutex);
    return err;
}

// Callers keep the variable as a plain pointer and call this on every use, so
// it is read and published with atomic operations on the plain object: the
// fast path stays one load, and the creation under the guard happens once.
extern "C" KIV_API long systhread_mutex_newlock(t_systhread_mutex* pmutex, long flags)
{
    if (!pmutex)
        return -1;
    t_systhread_mutex m = __atomic_load_n(pmutex, __ATOMIC_ACQUIRE);
    if (!m) {
        pthread_mutex_lock(&s_systhread_newlock_mutex);
        m = __atomic_load_n(pmutex, __ATOMIC_RELAXED);
        if (!m) {
            t_systhread_mutex fresh = nullptr;
            if (long err = systhread_mutex_new(&fresh, flags)) {
                pthread_mutex_unlock(&s_systhread_newlock_mutex);
                return err;
            }
            __atomic_store_n(pmutex, fresh, __ATOMIC_RELEASE);
            m = fresh;
        }
        pthread_mutex_unlock(&s_systhread_newlock_mutex);
    }
    return systhread_mutex_lock(m);
}

// ---- conditions

extern "C" KIV_API long systhread_cond_new(t_systhread_cond* pcond, long flags)
{
    if (!pcond)
        return -1;
    t_systhread_cond c = reinterpret_cast<t_systhread_cond>(sysmem_newptr(sizeof(_systhread_cond)));
    if (!c)
        return -1;
    if (int err = pthread_cond_init(&c->cond, nullptr)) {
        sysmem_freeptr(c);
        return err;
    }
    *pcond = c;
    return 0;
}

extern "C" KIV_API long systhread_cond_wait(t_systhread_cond cond, t_systhread_mutex mutex)
{
    if (!cond || !mutex)
        return -1;
    return pthread_cond_wait(&cond->cond, &mutex->mutex);
}

extern "C" KIV_API long systhread_cond_signal(t_systhread_cond cond)
{
    return cond ? pthread_cond_signal(&cond->cond) : -1;
}

extern "C" KIV_API long systhread_cond_broadcast(t_systhread_cond cond)
{
    return cond ? pthread_cond_broadcast(&cond->cond) : -1;
}

extern "C" KIV_API long systhread_cond_free(t_systhread_cond cond)
{
    if (!cond)
        return -1;
    int err = pthread_cond_destroy(&cond->cond);
    sysmem_freeptr(cond);
    return err;
}

// ---- thread-local keys

// Destructors are refused: values are often plain numbers or blocks owned
// elsewhere, and a destructor running at thread exit would free them twice.
extern "C" KIV_API long systhread_key_create(t_systhread_key* key, void (*destructor)(void*))
{
    if (destructor) {
        error("systhread_key_create: destructor must be NULL!");
        return -1;
    }
    if (!key)
        return -1;
    return pthread_key_create(key, nullptr);
}

extern "C" KIV_API long systhread_key_delete(t_systhread_key key)
{
    return pthread_key_delete(key);
}

extern "C" KIV_API long systhread_setspecific(t_systhread_key key, const void* value)
{
    return pthread_setspecific(key, value);
}

extern "C" KIV_API void* systhread_getspecific(t_systhread_key key)
{
    return pthread_getspecific(key);
}

// ---- thread-identity stack

extern "C" t_threadstack* threadstack_new(long capacity)
{
    if (capacity < 1)
        capacity = 1;
    size_t bytes = offsetof(t_threadstack, threads) + sizeof(t_systhread) * capacity;
    t_threadstack* stack = reinterpret_cast<t_threadstack*>(sysmem_newptrclear(bytes));
    if (!stack)
        return nullptr;
    stack->capacity = capacity;
    stack->count = 0;
    return stack;
}

// A full stack refuses the push: the block cannot grow without moving, and
// its owner holds the address.
extern "C" void threadstack_push(t_threadstack* stack)
{
    if (!stack || stack->count >= stack->capacity)
        return;
    stack->threads[stack->count++] = pthread_self();
}

extern "C" void threadstack_pop(t_threadstack* stack)
{
    if (!stack)
        return;
    pthread_t self = pthread_self();
    for (long i = stack->count - 1; i >= 0; i--) {
        if (pthread_equal(stack->threads[i], self)) {
            for (long j = i; j + 1 < stack->count; j++)
                stack->threads[j] = stack->threads[j + 1];
            stack->count--;
            return;
        }
    }
}

extern "C" long threadstack_top(t_threadstack* stack, t_systhread* out)
{
    if (!stack || !stack->count)
        return 0;
    if (out)
        *out = stack->threads[stack->count - 1];
    return stack->count;
}

extern "C" long threadstack_stack(t_threadstack* stack, t_systhread** out)
{
    if (!stack)
        return 0;
    if (out)
        *out = stack->threads;
    return stack->count;
}

extern "C" void threadstack_free(t_threadstack* stack)
{
    if (stack)
        sysmem_freeptr(stack);
}
