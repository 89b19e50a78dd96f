// systhread_test.cpp: threads, the priority scale, denormals, stack limits,
// mutexes, conditions, both reader/writer lock kinds, keys and the
// thread-identity stack.

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>

#include "kernel/systhread_internal.h"
#include "kiv/systhread.h"
#include "support/post_capture.h"

namespace {

using Clock = std::chrono::steady_clock;

// Measures on the steady clock, which does not jump when the wall clock is set, and keeps
// fractions so that half a millisecond can be checked.
double ms_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs fn on a thread made by systhread_create and waits for it.
template <typename Fn>
void on_systhread(Fn fn)
{
    // The thread receives the address of fn, which lives in this frame, so the join below must
    // come before the return. A failed assertion leaves only this helper, and the calling test
    // carries on.
    t_systhread thread{};
    ASSERT_EQ(systhread_create(
                  [](void* data) -> void* {
                      (*static_cast<Fn*>(data))();
                      return nullptr;
                  },
                  &fn, 0, 0, 0, &thread),
              0);
    ASSERT_EQ(systhread_join(thread, nullptr), 0);
}

// Waits for a flag set by another thread, failing rather than hanging when
// the other side is stuck.
bool wait_for(const std::atomic<bool>& flag, double limit_ms = 10000)
{
    auto start = Clock::now();
    while (!flag.load()) {
        // The limit is checked only after the flag was found unset, so a flag that is already up
        // succeeds whatever the limit.
        if (ms_since(start) > limit_ms)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

}  // namespace

// ---- threads

TEST(Systhread, SleepLastsAtLeastItsTime)
{
    struct Case { long time; double at_least_ms; };
    // Positive times are milliseconds and negative ones microseconds, so -500 means half a
    // millisecond. Only lower bounds are checked, as the scheduler may wake a thread late.
    const Case cases[] = {{10, 10.0}, {-500, 0.5}, {0, 0.0}};
    for (const auto& c : cases) {
        auto start = Clock::now();
        systhread_sleep(c.time);
        EXPECT_GE(ms_since(start), c.at_least_ms) << c.time;
    }
}

TEST(Systhread, JoinGivesTheResultCutTo32Bits)
{
    t_systhread thread{};
    ASSERT_EQ(systhread_create([](void* data) -> void* { return data; },
                               reinterpret_cast<void*>(uintptr_t{0x1234567887654321}), 0, 0, 0,
                               &thread),
              0);
    unsigned int result = 0;
    EXPECT_EQ(systhread_join(thread, &result), 0);
    // The thread returns 0x1234567887654321 and the join hands over the low half alone, so a
    // pointer cannot be passed back whole this way on a 64-bit platform.
    EXPECT_EQ(result, 0x87654321u);
}

TEST(Systhread, JoinOfANullThreadFails)
{
    // The 7 is a marker: a refused join must not write to the result.
    unsigned int result = 7;
    EXPECT_EQ(systhread_join(t_systhread{}, &result), -1);
    EXPECT_EQ(result, 7u);
}

TEST(Systhread, ExitEndsTheThreadWithItsResult)
{
    t_systhread thread{};
    ASSERT_EQ(systhread_create(
                  [](void*) -> void* {
                      // This call does not return; if it did, the line after it would make the
                      // result 0 instead of 42.
                      systhread_exit(42);
                      return nullptr;
                  },
                  nullptr, 0, 0, 0, &thread),
              0);
    unsigned int result = 0;
    EXPECT_EQ(systhread_join(thread, &result), 0);
    EXPECT_EQ(result, 42u);
}

// A priority off the scale still starts the thread: it maps beyond the
// policy's range and the platform decides.
TEST(Systhread, ThreadsStartWithAnyPriority)
{
    for (int priority : {-32, -30, 0, 30}) {
        t_systhread thread{};
        ASSERT_EQ(systhread_create([](void* data) -> void* { return data; },
                                   reinterpret_cast<void*>(uintptr_t{5}), 0, priority, 0, &thread),
                  0)
            << priority;
        unsigned int result = 0;
        EXPECT_EQ(systhread_join(thread, &result), 0);
        // Getting the 5 back shows that the thread's function really ran, not merely that its
        // creation was reported as a success.
        EXPECT_EQ(result, 5u) << priority;
    }
}

TEST(Systhread, PriorityScaleMapsLinearlyOntoThePolicyRange)
{
    struct Case { int priority; int platform; };
    // The range of SCHED_FIFO and SCHED_RR on Linux.
    const Case to[] = {{30, 99}, {-30, 1}, {0, 50}, {-32, -2}, {10, 66}};
    // The 60 steps from -30 to 30 are stretched over the 98 from 1 to 99. Priority 10 gives 1 + 40
    // * 98 / 60 = 66.3, cut to 66. Nothing is clamped: -32 gives -2, below the policy's minimum.
    for (const auto& c : to)
        EXPECT_EQ(systhread_priority_toplatform(c.priority, 1, 99), c.platform) << c.priority;
    // The way back also drops the fraction: 66 gives 65 * 60 / 98 - 30 = 9.8, hence 9. A round
    // trip can thus lose a step, as 10 goes to 66 and returns as 9.
    const Case from[] = {{30, 99}, {-30, 1}, {0, 50}, {9, 66}};
    for (const auto& c : from)
        EXPECT_EQ(systhread_priority_fromplatform(c.platform, 1, 99), c.priority) << c.platform;
}

TEST(Systhread, PriorityOfAOnePriorityPolicyIsZero)
{
    for (int priority : {-32, -30, 0, 30})
        EXPECT_EQ(systhread_priority_toplatform(priority, 0, 0), 0) << priority;
    // With equal ends the range is 0, so the reverse mapping has to answer without dividing by it.
    EXPECT_EQ(systhread_priority_fromplatform(0, 0, 0), 0);
    int policy;
    sched_param param;
    ASSERT_EQ(pthread_getschedparam(pthread_self(), &policy, &param), 0);
    // The rest makes sense only where the policy has a single priority, as the default policy on
    // Linux does. A run under a real-time policy is skipped rather than failed.
    if (sched_get_priority_min(policy) != sched_get_priority_max(policy))
        GTEST_SKIP() << "the test thread's policy has a priority range";
    on_systhread([] {
        EXPECT_EQ(systhread_setpriority(systhread_self(), 30), 0);
        // Setting 30 succeeds, yet reading gives 0, because a policy with a single priority has
        // nowhere to keep the request.
        EXPECT_EQ(systhread_getpriority(systhread_self()), 0);
    });
}

TEST(Systhread, NewThreadsFlushDenormals)
{
    // Doubles go through SSE on x86-64, where DAZ reads this as 0.
    auto product = [] {
        // 1e-310 lies below the smallest normal double, about 2.2e-308. The volatile variables
        // force the multiplication to happen at run time on the thread under test; a result folded
        // at compile time would ignore that thread's floating-point mode.
        volatile double denormal = 1e-310;
        volatile double one = 1.0;
        return denormal * one;
    };
    double in_systhread = -1, in_plain_thread = -1;
    on_systhread([&] { in_systhread = product(); });
    // This is the control: a thread not made by systhread_create must keep the tiny product,
    // otherwise the zero above would prove nothing about the new thread's set-up.
    std::thread([&] { in_plain_thread = product(); }).join();
    EXPECT_EQ(in_systhread, 0.0);
    EXPECT_NE(in_plain_thread, 0.0);
}

TEST(Systhread, MainThreadIsTheOneRecordedAtStartUp)
{
    EXPECT_EQ(systhread_ismainthread(), 1);
    // The marker -1 is neither answer, so the check below also fails if the thread never ran.
    short elsewhere = -1;
    on_systhread([&] { elsewhere = systhread_ismainthread(); });
    EXPECT_EQ(elsewhere, 0);
}

TEST(Systhread, OnlyThreadsThatMarkedTheirStackAreTimerThreads)
{
    EXPECT_EQ(systhread_istimerthread(), 0);
    systhread_timerstacksetup();  // refused on the main thread
    EXPECT_EQ(systhread_istimerthread(), 0);

    short plain = -1, marked_before = -1, marked_after = -1;
    on_systhread([&] { plain = systhread_istimerthread(); });
    // The mark belongs to the thread that sets it: the same thread answers 0 before the call and 1
    // after it, while the unmarked thread above stays at 0.
    on_systhread([&] {
        marked_before = systhread_istimerthread();
        systhread_timerstacksetup();
        marked_after = systhread_istimerthread();
    });
    EXPECT_EQ(plain, 0);
    EXPECT_EQ(marked_before, 0);
    EXPECT_EQ(marked_after, 1);
}

// ---- stack

namespace {

// One thread's view of its own stack, taken on that thread and compared later on another. By then
// the stack may be gone, so the pointers are only compared and never followed.
struct StackView {
    char* here;
    char* top;
    char* limit;
    char* base;
    unsigned long size;
    long check;
};

StackView stack_view()
{
    StackView v;
    // The address of a local variable stands for the current depth of the stack; it lies within
    // this thread's bounds whatever they are.
    char marker = 0;
    v.here = &marker;
    systhread_getstackinfo(&v.top, &v.limit);
    v.base = systhread_getstackbase();
    v.size = systhread_getstacksize();
    v.check = systhread_stackcheck();
    return v;
}

// Recurses a kilobyte a frame until the guard says stop.
__attribute__((noinline)) long depth_until_guard(long depth)
{
    // A volatile array keeps the whole kilobyte in the frame, so the depth reached can be turned
    // into a minimum number of bytes used.
    volatile char pad[1024];
    pad[0] = static_cast<char>(depth);
    if (systhread_stackcheck())
        return depth;
    long reached = depth_until_guard(depth + 1);
    // Touching the array after the recursive call keeps it from being a tail call, which could be
    // turned into a loop that uses no stack at all.
    pad[1] = pad[0];
    return reached;
}

}  // namespace

TEST(SysthreadStack, LimitLiesWithinTheCallersOwnStack)
{
    // The stack grows downwards, so the limit lies below the current frame and the distance
    // between them cannot exceed the stack's size. The base reported here is the low end, the same
    // address as the limit.
    auto expect_sane = [](const StackView& v, const char* where) {
        EXPECT_LT(v.limit, v.here) << where;
        EXPECT_LE(static_cast<unsigned long>(v.here - v.limit), v.size) << where;
        EXPECT_EQ(v.base, v.limit) << where;
        EXPECT_LT(v.limit, v.top) << where;
        EXPECT_EQ(v.check, 0) << where;
    };
    expect_sane(stack_view(), "main");

    StackView worker{}, timer{};
    on_systhread([&] { worker = stack_view(); });
    expect_sane(worker, "worker");
    on_systhread([&] {
        // The mark is set before the measurement, so the same relations are checked for a thread
        // that has been through the timer set-up.
        systhread_timerstacksetup();
        timer = stack_view();
    });
    expect_sane(timer, "scheduler thread");
}

// The limit comes from the thread's real bounds, so a chain on a small
// stack is stopped before it runs off the end.
TEST(SysthreadStack, GuardStopsDeepRecursionOnASmallStack)
{
#if KIV_SANITIZE
    GTEST_SKIP() << "AddressSanitizer lays out the frames itself, so the depth reached says "
                    "nothing about the guard";
#endif
#if KIV_TSAN
    GTEST_SKIP() << "the thread sanitizer gives a new thread more stack than it asks for, so "
                    "the depth reached says nothing about the guard";
#endif
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // The small size is set through pthread attributes directly, so the guard has to find the real
    // bounds of a thread that systhread_create did not make.
    pthread_attr_setstacksize(&attr, 256 * 1024);
    long reached = -1;
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attr,
                  [](void* out) -> void* {
                      *static_cast<long*>(out) = depth_until_guard(0);
                      return nullptr;
                  },
                  &reached),
              0);
    pthread_attr_destroy(&attr);
    // The thread writes its answer through a pointer into this frame, so the join has to come
    // before the value is read.
    pthread_join(thread, nullptr);
    EXPECT_GT(reached, 10);
    // 256 frames of at least a kilobyte each would need more than the whole 256 KB, so a smaller
    // count means that the guard answered in time. The lower bound shows that it does not stop a
    // thread at once.
    EXPECT_LT(reached, 256);
}

// ---- mutexes and conditions

TEST(SysthreadMutex, FlagsChooseTheKind)
{
    // flags, trylock while the same thread holds it, lock again while held
    // (not tried on a normal mutex, which would deadlock).
    struct Case { long flags; long retry; bool relock; long relock_result; };
    // Only 0 and 1 turn away a second attempt by the owner. Flag 1 reports the repeated lock as
    // EDEADLK instead of hanging, while 2 and 3 both let the owner lock again.
    const Case cases[] = {
        {0, EBUSY, false, 0},
        {1, EBUSY, true, EDEADLK},
        {2, 0, true, 0},
        {3, 0, true, 0},
    };
    for (const auto& c : cases) {
        t_systhread_mutex m = nullptr;
        ASSERT_EQ(systhread_mutex_new(&m, c.flags), 0) << c.flags;
        ASSERT_EQ(systhread_mutex_lock(m), 0);
        long retry = systhread_mutex_trylock(m);
        EXPECT_EQ(retry, c.retry) << c.flags;
        // Counts the locks actually taken, since a recursive mutex needs one unlock for each.
        // Flags 2 and 3 reach 3, while flags 0 and 1 stay at 1; a missed unlock would leave the
        // mutex held when it is freed.
        int held = 1 + (retry == 0);
        if (c.relock) {
            long relock = systhread_mutex_lock(m);
            EXPECT_EQ(relock, c.relock_result) << c.flags;
            held += relock == 0;
        }
        for (int i = 0; i < held; i++)
            EXPECT_EQ(systhread_mutex_unlock(m), 0) << c.flags;
        EXPECT_EQ(systhread_mutex_free(m), 0);
    }
}

TEST(SysthreadMutex, NewlockCreatesOnceUnderContention)
{
    constexpr int kThreads = 8;
    for (int round = 0; round < 20; round++) {
        t_systhread_mutex m = nullptr;
        std::atomic<bool> go{false};
        std::atomic<int> inside{0}, overlaps{0}, failures{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; i++) {
            threads.emplace_back([&] {
                // All threads spin here until released together, so that they reach the creation
                // at nearly the same moment; repeating the round makes a narrow race likelier to
                // appear.
                while (!go.load())
                    ;
                if (systhread_mutex_newlock(&m, SYSTHREAD_MUTEX_ERRORCHECK) != 0) {
                    failures++;
                    return;
                }
                // Finding another thread inside means that two of them hold "the" lock at once,
                // which can happen only if they locked different mutexes.
                if (inside.fetch_add(1) != 0)
                    overlaps++;
                inside--;
                // An error-checking mutex refuses an unlock by a thread that
                // locked some other mutex made by a racing creation.
                if (systhread_mutex_unlock(m) != 0)
                    failures++;
            });
        }
        go = true;
        for (auto& t : threads)
            t.join();
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(overlaps.load(), 0) << round;
        EXPECT_EQ(failures.load(), 0) << round;
        // Freed after all threads have been joined, so nobody can still be using the one mutex
        // they shared.
        systhread_mutex_free(m);
    }
}

TEST(SysthreadMutex, NewlockOnAnExistingMutexJustLocksIt)
{
    t_systhread_mutex m = nullptr;
    ASSERT_EQ(systhread_mutex_new(&m, 0), 0);
    t_systhread_mutex before = m;
    EXPECT_EQ(systhread_mutex_newlock(&m, 0), 0);
    EXPECT_EQ(m, before);
    // EBUSY shows that newlock returned with the mutex held. The kind matters: a recursive mutex
    // would let this same thread in again.
    EXPECT_EQ(systhread_mutex_trylock(m), EBUSY);
    systhread_mutex_unlock(m);
    systhread_mutex_free(m);
}

TEST(SysthreadCond, BroadcastWakesEveryWaiter)
{
    t_systhread_mutex m = nullptr;
    t_systhread_cond c = nullptr;
    ASSERT_EQ(systhread_mutex_new(&m, 0), 0);
    ASSERT_EQ(systhread_cond_new(&c, 0), 0);
    bool open = false;  // guarded by m
    int waiting = 0;    // guarded by m
    std::atomic<int> woken{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; i++) {
        threads.emplace_back([&] {
            systhread_mutex_lock(m);
            waiting++;
            // The flag is tested in a loop because a wait may end without a signal. It also covers
            // a thread that finds the flag already set and need not wait.
            while (!open)
                systhread_cond_wait(c, m);
            systhread_mutex_unlock(m);
            woken++;
        });
    }
    for (;;) {
        // The count is read under the mutex the waiters use. A waiter raises it and gives up the
        // mutex only inside the wait, so seeing 4 here means that all four are waiting and one
        // broadcast reaches them.
        systhread_mutex_lock(m);
        bool all = waiting == 4;
        if (all) {
            open = true;
            EXPECT_EQ(systhread_cond_broadcast(c), 0);
        }
        systhread_mutex_unlock(m);
        if (all)
            break;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(woken.load(), 4);
    // The condition and the mutex are freed only after the joins, when no thread can still be
    // waiting on them.
    EXPECT_EQ(systhread_cond_free(c), 0);
    EXPECT_EQ(systhread_mutex_free(m), 0);
}

// ---- reader/writer locks

TEST(SysthreadRwlock, OnlyTheTwoKindsExist)
{
    t_systhread_rwlock lock = nullptr;
    // An unknown kind is refused without touching the caller's pointer, and a null place for the
    // result is refused for a kind that does exist.
    EXPECT_EQ(systhread_rwlock_new(&lock, 2), -1);
    EXPECT_EQ(lock, nullptr);
    EXPECT_EQ(systhread_rwlock_new(nullptr, SYSTHREAD_RWLOCK_LITE), -1);
}

TEST(SysthreadRwlock, SpinTimeBelongsToTheLiteKindOnly)
{
    t_systhread_rwlock platform = nullptr, lite = nullptr;
    ASSERT_EQ(systhread_rwlock_new(&platform, SYSTHREAD_RWLOCK_NORMAL), 0);
    ASSERT_EQ(systhread_rwlock_new(&lite, SYSTHREAD_RWLOCK_LITE), 0);
    // The 99 is a marker showing that the refused query leaves the output alone. The lite lock
    // then overwrites it with its starting spin time of 0.
    double ms = 99;
    EXPECT_EQ(systhread_rwlock_setspintime(platform, 5), -1);
    EXPECT_EQ(systhread_rwlock_getspintime(platform, &ms), -1);
    EXPECT_EQ(ms, 99);
    EXPECT_EQ(systhread_rwlock_getspintime(lite, &ms), 0);
    EXPECT_EQ(ms, 0);
    EXPECT_EQ(systhread_rwlock_setspintime(lite, 5), 0);
    EXPECT_EQ(systhread_rwlock_getspintime(lite, &ms), 0);
    EXPECT_EQ(ms, 5);
    systhread_rwlock_free(platform);
    systhread_rwlock_free(lite);
}

TEST(SysthreadRwlock, NullLocksAreRefused)
{
    double ms;
    EXPECT_EQ(systhread_rwlock_rdlock(nullptr), -1);
    EXPECT_EQ(systhread_rwlock_wrlock(nullptr), -1);
    EXPECT_EQ(systhread_rwlock_getspintime(nullptr, &ms), -1);
    EXPECT_EQ(systhread_rwlock_free(nullptr), -1);
    // The lite functions that take nothing but the lock are called directly through one table,
    // because they must check for null themselves and not rely on the general functions in front
    // of them.
    long (*const lite[])(t_systhread_rwlock) = {
        systhread_lite_rwlock_rdlock,   systhread_lite_rwlock_tryrdlock,
        systhread_lite_rwlock_rdunlock, systhread_lite_rwlock_wrlock,
        systhread_lite_rwlock_trywrlock, systhread_lite_rwlock_wrunlock,
        systhread_lite_rwlock_free,
    };
    for (auto fn : lite)
        EXPECT_EQ(fn(nullptr), -1);
    EXPECT_EQ(systhread_lite_rwlock_setspintime(nullptr, 1), -1);
    EXPECT_EQ(systhread_lite_rwlock_getspintime(nullptr, &ms), -1);
}

TEST(SysthreadRwlock, ReadersShareAndWritersExclude)
{
    // Both kinds have to behave alike here. Refusals are checked as "not 0", so the kinds are free
    // to use different error codes.
    for (long kind : {SYSTHREAD_RWLOCK_NORMAL, SYSTHREAD_RWLOCK_LITE}) {
        t_systhread_rwlock lock = nullptr;
        ASSERT_EQ(systhread_rwlock_new(&lock, kind), 0);
        // Held by a reader: more readers get in, a writer does not.
        EXPECT_EQ(systhread_rwlock_rdlock(lock), 0) << kind;
        // This is a second hold on the lock by the same thread, so two read unlocks follow before
        // the writer may enter.
        EXPECT_EQ(systhread_rwlock_tryrdlock(lock), 0) << kind;
        EXPECT_NE(systhread_rwlock_trywrlock(lock), 0) << kind;
        EXPECT_EQ(systhread_rwlock_rdunlock(lock), 0);
        EXPECT_EQ(systhread_rwlock_rdunlock(lock), 0);
        // Held by a writer, seen from another thread: nobody else gets in.
        EXPECT_EQ(systhread_rwlock_wrlock(lock), 0) << kind;
        // Both start as 0, the value for success, so the checks below fail unless the other thread
        // was really turned away.
        long read = 0, write = 0;
        std::thread([&] {
            read = systhread_rwlock_tryrdlock(lock);
            write = systhread_rwlock_trywrlock(lock);
        }).join();
        EXPECT_NE(read, 0) << kind;
        EXPECT_NE(write, 0) << kind;
        EXPECT_EQ(systhread_rwlock_wrunlock(lock), 0);
        // Free again.
        EXPECT_EQ(systhread_rwlock_trywrlock(lock), 0) << kind;
        EXPECT_EQ(systhread_rwlock_wrunlock(lock), 0);
        systhread_rwlock_free(lock);
    }
}

// A waiter that gives up must take its count with it, or the lock stays
// shut for the other side.
TEST(SysthreadRwlock, LiteWaiterTimesOutAndLeavesTheLockUsable)
{
    enum Side { kRead, kWrite };
    struct Case { Side holder; Side waiter; };
    // Both directions are needed: a writer giving up behind a reader, and a reader giving up
    // behind a writer.
    const Case cases[] = {{kRead, kWrite}, {kWrite, kRead}};
    for (const auto& c : cases) {
        t_systhread_rwlock lock = nullptr;
        ASSERT_EQ(systhread_rwlock_new(&lock, SYSTHREAD_RWLOCK_LITE), 0);
        // A lite lock with a spin time of 5 ms stops waiting and returns -1 instead of blocking
        // until the holder leaves.
        ASSERT_EQ(systhread_rwlock_setspintime(lock, 5), 0);
        std::atomic<bool> holding{false}, release{false};
        std::thread holder([&] {
            EXPECT_EQ(c.holder == kRead ? systhread_rwlock_rdlock(lock) : systhread_rwlock_wrlock(lock), 0);
            holding = true;
            while (!release.load())
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            c.holder == kRead ? systhread_rwlock_rdunlock(lock) : systhread_rwlock_wrunlock(lock);
        });
        // Without this wait the main thread could reach the lock first, get it at once and never
        // time out.
        ASSERT_TRUE(wait_for(holding));

        auto start = Clock::now();
        long waited = c.waiter == kRead ? systhread_rwlock_rdlock(lock) : systhread_rwlock_wrlock(lock);
        double elapsed = ms_since(start);
        EXPECT_EQ(waited, -1) << c.holder;
        // The bound lies slightly under 5 ms to leave a little slack between the two time
        // measurements.
        EXPECT_GE(elapsed, 4.9) << c.holder;

        // The holder's own side still gets in beside it where it can share.
        if (c.holder == kRead) {
            // New readers are turned away while a writer is counted, so getting in here shows that
            // the writer that timed out took its count back.
            EXPECT_EQ(systhread_rwlock_tryrdlock(lock), 0);
            systhread_rwlock_rdunlock(lock);
        }
        release = true;
        holder.join();
        // Once the holder is gone both sides are tried, since a leftover reader count would shut
        // out writers and a leftover writer count would shut out readers.
        EXPECT_EQ(systhread_rwlock_wrlock(lock), 0) << c.holder;
        EXPECT_EQ(systhread_rwlock_wrunlock(lock), 0);
        EXPECT_EQ(systhread_rwlock_rdlock(lock), 0) << c.holder;
        EXPECT_EQ(systhread_rwlock_rdunlock(lock), 0);
        systhread_rwlock_free(lock);
    }
}

// A reader arriving while a writer waits for the readers to drain, with no
// spin time: the writer gets in once the first reader leaves, then the late
// reader, rather than the two waiting on each other for ever.
TEST(SysthreadRwlock, LiteReaderArrivingBehindAWaitingWriterDoesNotStallIt)
{
    t_systhread_rwlock lock = nullptr;
    ASSERT_EQ(systhread_rwlock_new(&lock, SYSTHREAD_RWLOCK_LITE), 0);
    ASSERT_EQ(systhread_rwlock_rdlock(lock), 0);

    // The flags are shared pointers copied into the threads, because a stuck thread is detached
    // below and may outlive this function's frame.
    auto writer_done = std::make_shared<std::atomic<bool>>(false);
    auto reader_done = std::make_shared<std::atomic<bool>>(false);
    std::thread writer([lock, writer_done] {
        systhread_rwlock_wrlock(lock);
        systhread_rwlock_wrunlock(lock);
        *writer_done = true;
    });
    // The writer is counted (and waiting) once a try read is turned away.
    auto start = Clock::now();
    bool counted = false;
    while (!counted && ms_since(start) < 10000) {
        counted = systhread_rwlock_tryrdlock(lock) != 0;
        if (!counted) {
            // The try succeeded, so the writer has not arrived yet and there is now a second read
            // hold. It must be given back before the next try, or the writer would never see the
            // readers drain.
            systhread_rwlock_rdunlock(lock);
            std::this_thread::yield();
        }
    }
    if (!counted) {
        ADD_FAILURE() << "the writer never arrived";
        // Gives up the first read hold, still held here, so that a late writer can finish and the
        // join returns.
        systhread_rwlock_rdunlock(lock);
        writer.join();
        return;
    }
    std::thread reader([lock, reader_done] {
        systhread_rwlock_rdlock(lock);
        systhread_rwlock_rdunlock(lock);
        *reader_done = true;
    });
    systhread_sleep(20);  // let the late reader arrive
    // Only now may the writer proceed; this hold is what kept it waiting while the late reader
    // came in behind it.
    systhread_rwlock_rdunlock(lock);

    // The waits run one after the other with their own limits, and a writer that never finishes
    // makes the second wait unnecessary.
    bool both = wait_for(*writer_done) && wait_for(*reader_done);
    EXPECT_TRUE(both);
    if (!both) {
        // Stuck threads still use the lock: leave them be.
        writer.detach();
        reader.detach();
        return;
    }
    writer.join();
    reader.join();
    systhread_rwlock_free(lock);
}

TEST(SysthreadRwlock, LiteLockExcludesUnderContention)
{
    t_systhread_rwlock lock = nullptr;
    ASSERT_EQ(systhread_rwlock_new(&lock, SYSTHREAD_RWLOCK_LITE), 0);
    constexpr int kRounds = 2000;
    // These counters are atomic so that they stay meaningful even when the lock fails to exclude;
    // they watch the lock without depending on it.
    std::atomic<int> readers_in{0}, writers_in{0}, violations{0};
    long written = 0;  // guarded by the lock
    std::vector<std::thread> threads;
    for (int w = 0; w < 2; w++) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; i++) {
                systhread_rwlock_wrlock(lock);
                // A writer must be alone: it adds itself, expects to find no other writer before
                // it, and expects no reader inside.
                if (writers_in.fetch_add(1) != 0 || readers_in.load() != 0)
                    violations++;
                written++;
                writers_in--;
                systhread_rwlock_wrunlock(lock);
            }
        });
    }
    for (int r = 0; r < 4; r++) {
        threads.emplace_back([&] {
            long seen = 0;
            for (int i = 0; i < kRounds; i++) {
                systhread_rwlock_rdlock(lock);
                readers_in++;
                // Besides meeting no writer, a reader must never see the total go backwards
                // compared with its own previous look.
                if (writers_in.load() != 0 || written < seen)
                    violations++;
                seen = written;
                readers_in--;
                systhread_rwlock_rdunlock(lock);
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(violations.load(), 0);
    // The increment is not atomic, so two writers inside together could lose updates; the full
    // 4000 shows that none was lost.
    EXPECT_EQ(written, 2 * kRounds);
    systhread_rwlock_free(lock);
}

// ---- thread-local keys

TEST(SysthreadKey, DestructorsAreRefused)
{
    PostCapture cap;
    t_systhread_key key = 12345;
    EXPECT_EQ(systhread_key_create(&key, [](void*) {}), -1);
    // The marker value survives, so a refused creation does not hand out a key.
    EXPECT_EQ(key, 12345u);
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"systhread_key_create: destructor must be NULL!"});
    EXPECT_EQ(systhread_key_create(nullptr, nullptr), -1);
}

TEST(SysthreadKey, ValuesArePerThread)
{
    t_systhread_key key;
    ASSERT_EQ(systhread_key_create(&key, nullptr), 0);
    int here = 0;
    EXPECT_EQ(systhread_setspecific(key, &here), 0);
    // Starts out as a real address, so the null found below must have come from the other thread's
    // lookup and not from the initial value.
    void* elsewhere = &here;
    on_systhread([&] { elsewhere = systhread_getspecific(key); });
    EXPECT_EQ(elsewhere, nullptr);
    EXPECT_EQ(systhread_getspecific(key), &here);
    EXPECT_EQ(systhread_key_delete(key), 0);
}

// ---- thread-identity stack

TEST(ThreadStack, PopRemovesTheCallersTopmostEntry)
{
    // Room for three entries, so that the fourth push in this test meets a full stack.
    t_threadstack* stack = threadstack_new(3);
    ASSERT_NE(stack, nullptr);
    t_systhread self = systhread_self();
    t_systhread other{};
    threadstack_push(stack);
    std::thread([&] {
        other = systhread_self();
        // This entry stays on the stack after its thread has ended, since only a pop made by that
        // same thread would match it.
        threadstack_push(stack);
    }).join();
    threadstack_push(stack);
    threadstack_push(stack);  // full: refused
    t_systhread* entries = nullptr;
    // The order is now main, other, main, and the refused push left the count at 3.
    ASSERT_EQ(threadstack_stack(stack, &entries), 3);

    // The caller's own entry is on top here, so popping removes index 2 and leaves main, other.
    threadstack_pop(stack);  // the main thread's top entry, not the other's
    ASSERT_EQ(threadstack_stack(stack, &entries), 2);
    EXPECT_TRUE(pthread_equal(entries[0], self));
    EXPECT_TRUE(pthread_equal(entries[1], other));

    // The top entry now belongs to the other thread, so the search goes below it, removes index 0
    // and closes the gap.
    threadstack_pop(stack);  // the main thread's remaining one, from below
    t_systhread top{};
    EXPECT_EQ(threadstack_top(stack, &top), 1);
    EXPECT_TRUE(pthread_equal(top, other));

    // With no entry of its own left, the caller's pop must not fall back on removing whatever is
    // on top.
    threadstack_pop(stack);  // none of the caller's left: unchanged
    EXPECT_EQ(threadstack_top(stack, &top), 1);
    threadstack_free(stack);
}
