// parallel_test.cpp: parallel tasks over the worker pools, and background
// tasks with their completions, cancelling and joining.

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "kernel/parallel_internal.h"
#include "kiv/kernel.h"
#include "kiv/parallel.h"
#include "support/atom_builders.h"
#include "support/post_capture.h"

namespace {

using Clock = std::chrono::steady_clock;

// Waits for a condition set by another thread, failing rather than hanging
// when the other side is stuck.
template <typename Pred>
bool wait_until(Pred pred, double limit_ms = 10000)
{
    // The condition is tested before the clock, so one that already holds returns at once, and the
    // limit is looked at only after a failed test. The steady clock keeps a change of the system
    // time from stretching or cutting the wait.
    auto start = Clock::now();
    while (!pred()) {
        if (std::chrono::duration<double, std::milli>(Clock::now() - start).count() > limit_ms)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// ---- parallel tasks ----

// A job split by the task's worker count: each share sums its own range and
// notes the thread it ran on.
struct SumJob {
    std::vector<long long> values;
    // Each worker writes only the slots of its own id, so these two arrays need no lock; the share
    // counter is written by all of them and is atomic.
    long long partial[SYSPARALLEL_MAX_WORKERS];
    pthread_t thread[SYSPARALLEL_MAX_WORKERS];
    std::atomic<long> shares{0};
};

void sum_share(t_sysparallel_worker* w)
{
    auto* job = (SumJob*)w->data;
    const long n = w->task->workercount;
    const long size = (long)job->values.size();
    // Multiplying before dividing makes each share's end the next one's begin, so no element is
    // missed or summed twice when the size doesn't divide evenly. With 100003 values and 8
    // workers, share 0 takes 0 to 12500 and share 7 takes 87502 to 100003.
    const long begin = size * w->id / n;
    const long end = size * (w->id + 1) / n;
    long long sum = 0;
    for (long i = begin; i < end; i++)
        sum += job->values[i];
    job->partial[w->id] = sum;
    job->thread[w->id] = pthread_self();
    job->shares.fetch_add(1);
}

// Owns one task for the length of a scope, so a failed ASSERT that leaves the test early still
// frees it. Creation may yield null, which the destructor allows for.
struct Task {
    t_sysparallel_task* x;
    explicit Task(void* data, method fn = (method)sum_share, long count = 8)
        : x(sysparallel_task_new(data, fn, count))
    {
    }
    ~Task()
    {
        if (x)
            sysparallel_task_free(x);
    }
    // A copy would free the same task a second time.
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
};

// Adds only the first slots, up to the given worker count; the slots beyond belong to no share of
// that run.
long long job_total(const SumJob& job, long workers)
{
    long long total = 0;
    for (long i = 0; i < workers; i++)
        total += job.partial[i];
    return total;
}

SumJob* make_job(long size)
{
    auto* job = new SumJob;
    job->values.resize((size_t)size);
    // The values run from -300 to 699 in scattered order (index 0 gives -300, index 1 gives 619),
    // so a wrong range is unlikely to give the right sum by chance. The caller owns the job.
    for (long i = 0; i < size; i++)
        job->values[(size_t)i] = (i * 7919) % 1000 - 300;
    return job;
}

long long expected_total(const SumJob& job)
{
    long long total = 0;
    for (long long v : job.values)
        total += v;
    return total;
}

TEST(SysparallelTask, EightWorkersSumAnArrayExactlyAtEveryPriority)
{
    const unsigned char priorities[] = {SYSPARALLEL_PRIORITY_LOW, SYSPARALLEL_PRIORITY_MEDIUM,
                                        SYSPARALLEL_PRIORITY_HIGH,
                                        SYSPARALLEL_PRIORITY_TASK_LOCAL};
    // 100003 leaves a remainder of 3 when divided by 8, so the shares differ in length and the
    // rounding of their bounds is tested too.
    std::unique_ptr<SumJob> job(make_job(100003));
    const long long want = expected_total(*job);
    for (unsigned char p : priorities) {
        Task t(job.get());
        ASSERT_NE(t.x, nullptr);
        t.x->priority = (char)p;
        // The same task is executed again and again, so state left over from one execution would
        // show in a later round.
        for (int round = 0; round < 300; round++) {
            // Without this a share that didn't run would leave its sum from the round before, and
            // the total would still look right.
            std::fill(std::begin(job->partial), std::end(job->partial), 0);
            job->shares = 0;
            ASSERT_EQ(sysparallel_task_execute(t.x), 0) << (int)p;
            ASSERT_EQ(job->shares.load(), 8) << (int)p << " round " << round;
            ASSERT_EQ(job_total(*job, 8), want) << (int)p << " round " << round;
        }
        EXPECT_EQ(t.x->workercount, 8) << "the count is restored after each execution";
    }
}

TEST(SysparallelTask, SharesRunOnDistinctThreadsTheLastOnTheCaller)
{
    std::unique_ptr<SumJob> job(make_job(1000));
    Task t(job.get());
    ASSERT_EQ(sysparallel_task_execute(t.x), 0);
    // Only the first eight slots were written by this run. A set drops duplicates, so eight
    // entries mean that no thread ran two shares.
    std::set<pthread_t> threads(job->thread, job->thread + 8);
    EXPECT_EQ(threads.size(), 8u);
    // The highest id belongs to the calling thread, here 7 of 0 to 7.
    EXPECT_TRUE(pthread_equal(job->thread[7], pthread_self()));
}

TEST(SysparallelTask, OneWorkerRunsOnTheCallingThreadAlone)
{
    std::unique_ptr<SumJob> job(make_job(1000));
    Task t(job.get(), (method)sum_share, 1);
    ASSERT_EQ(t.x->maxworkercount, 1);
    ASSERT_EQ(sysparallel_task_execute(t.x), 0);
    EXPECT_EQ(job->shares.load(), 1);
    EXPECT_TRUE(pthread_equal(job->thread[0], pthread_self()));
    EXPECT_EQ(job->partial[0], expected_total(*job));
}

TEST(SysparallelTask, TheNoPoolFlagRunsOnlyTheCallersShare)
{
    std::unique_ptr<SumJob> job(make_job(1000));
    Task t(job.get(), (method)sum_share, 4);
    // The execution still reports success, though three of the four shares are left out: only id 3
    // runs, which covers elements 750 to 999.
    t.x->flags = SYSPARALLEL_FLAG_NOPOOL;
    ASSERT_EQ(sysparallel_task_execute(t.x), 0);
    EXPECT_EQ(job->shares.load(), 1);
    EXPECT_TRUE(pthread_equal(job->thread[3], pthread_self()));
}

TEST(SysparallelTask, WorkerCountsAreClampedToWhatWasMade)
{
    // The default count follows the machine but is capped at the maximum, so the expected numbers
    // are worked out at run time.
    const long procs = std::min<long>(sysparallel_processorcount(), SYSPARALLEL_MAX_WORKERS);
    ASSERT_GE(procs, 1);
    struct Made { long asked; long made; };
    // Zero and negative requests both fall back to the processor count, and one above the maximum
    // is cut to 64.
    const Made made[] = {{100, 64}, {64, 64}, {0, procs}, {-5, procs}, {3, 3}};
    for (const auto& m : made) {
        Task t(nullptr, (method)sum_share, m.asked);
        ASSERT_NE(t.x, nullptr) << m.asked;
        EXPECT_EQ(t.x->maxworkercount, m.made) << m.asked;
        EXPECT_EQ(t.x->workercount, m.made) << m.asked;
        for (long i = 0; i < m.made; i++)
            EXPECT_EQ(t.x->workers[i]->id, i);
    }

    struct Count { long set; long uses; };
    // Setting the count later follows other rules than creation: -3 is taken as 3, and 20 is cut
    // to the 8 workers this task was made with. Zero means the processor count, again no more than
    // 8.
    const Count counts[] = {{-3, 3}, {20, 8}, {5, 5}, {0, std::min<long>(procs, 8)}};
    Task t(nullptr, (method)sum_share, 8);
    for (const auto& c : counts) {
        EXPECT_EQ(sysparallel_task_workercount(t.x, c.set), 0);
        EXPECT_EQ(t.x->workercount, c.uses) << c.set;
    }
}

TEST(SysparallelTask, RefusesAMissingWorkerFunction)
{
    EXPECT_EQ(sysparallel_task_new(nullptr, nullptr, 4), nullptr);
    EXPECT_EQ(sysparallel_worker_new(nullptr, nullptr, nullptr), nullptr);
    // The same -1 answers a null task and a busy pool, so the result alone doesn't tell the two
    // apart.
    EXPECT_EQ(sysparallel_task_execute(nullptr), -1);
}

// Adding id + 1 rather than 1 lets worker 0 count by its place too, and the sum depends on which
// shares ran: 10 for four workers, 36 for eight.
void count_share(t_sysparallel_worker* w) { ((std::atomic<long>*)w->data)->fetch_add(w->id + 1); }
void count_share_twice(t_sysparallel_worker* w)
{
    ((std::atomic<long>*)w->data)->fetch_add(2 * (w->id + 1));
}

TEST(SysparallelTask, DataAndWorkerFunctionReachEveryWorker)
{
    std::atomic<long> first{0}, second{0};
    // The task is made with one counter and function, then both are replaced before it executes. A
    // worker that kept the old data would raise the first counter; one that kept the old function
    // would leave the second short of 20.
    Task t(&first, (method)count_share, 4);
    sysparallel_task_data(t.x, &second);
    sysparallel_task_workerproc(t.x, (method)count_share_twice);
    ASSERT_EQ(sysparallel_task_execute(t.x), 0);
    EXPECT_EQ(first.load(), 0);
    EXPECT_EQ(second.load(), 2 * (1 + 2 + 3 + 4));
}

// A job whose pool-thread share holds the pool until released.
struct Holder {
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
};

void hold_share(t_sysparallel_worker* w)
{
    auto* h = (Holder*)w->data;
    // Only share 0 waits, which with two workers runs on a pool thread. Share 1 belongs to the
    // caller and returns at once.
    if (w->id != 0)
        return;
    h->held = true;
    while (!h->release.load())
        std::this_thread::sleep_for(std::chrono::microseconds(100));
}

TEST(SysparallelTask, ABusyPoolRefusesAnotherExecution)
{
    Holder h;
    Task holder(&h, (method)hold_share, 2);
    // Starts at a value that is neither success nor refusal, so an execution that hasn't returned
    // can't be mistaken for either.
    std::atomic<long> executed{-2};
    std::thread runner([&] { executed = sysparallel_task_execute(holder.x); });
    // The second execution must not start before share 0 is on its pool thread, or it could find
    // the pool free.
    ASSERT_TRUE(wait_until([&] { return h.held.load(); }));

    std::atomic<long> shares{0};
    Task other(&shares, (method)count_share, 2);
    const long before = other.x->workercount;
    EXPECT_EQ(sysparallel_task_execute(other.x), -1);
    EXPECT_EQ(shares.load(), 0) << "a refused execution runs nothing";
    EXPECT_EQ(other.x->workercount, before);

    // The release has to come before the join, since the runner's execution returns only when
    // share 0 is done.
    h.release = true;
    runner.join();
    EXPECT_EQ(executed.load(), 0);
    EXPECT_EQ(sysparallel_task_execute(other.x), 0) << "the pool is free again";
    EXPECT_EQ(shares.load(), 1 + 2);
}

// Executions racing for the shared low pool: each one either is refused or
// runs every share. Testing for a busy pool apart from claiming its slots
// would let two executions through, the later finding its slots taken.
TEST(SysparallelTask, ConcurrentExecutionsNeverDropAShareWhileSucceeding)
{
    constexpr int kCallers = 4;
    constexpr int kRounds = 400;
    std::atomic<long> dropped{0}, succeeded{0};
    std::vector<std::thread> callers;
    for (int c = 0; c < kCallers; c++) {
        // Each caller has its own task and sum, so the pool is what they compete for. The two
        // shared counters outlive the threads because of the joins below.
        callers.emplace_back([&] {
            std::atomic<long> sum{0};
            Task t(&sum, (method)count_share, 8);
            for (int round = 0; round < kRounds; round++) {
                sum = 0;
                long err = sysparallel_task_execute(t.x);
                if (err == 0) {
                    succeeded.fetch_add(1);
                    // Eight shares add 1 to 8, which makes 36; a smaller sum means that a share
                    // was lost though the execution reported success.
                    if (sum.load() != 36)
                        dropped.fetch_add(1);
                } else if (sum.load() != 0) {
                    // A refused execution must have run nothing at all, so a partial run counts as
                    // a failure too.
                    dropped.fetch_add(1);
                }
            }
        });
    }
    for (auto& th : callers)
        th.join();
    EXPECT_EQ(dropped.load(), 0);
    // If every execution were refused, the check above would pass without having tested anything.
    EXPECT_GT(succeeded.load(), 0);
}

void cancel_watch(t_sysparallel_worker* w)
{
    *(long*)w->data = __atomic_load_n(&w->task->cancel, __ATOMIC_SEQ_CST);
}

TEST(SysparallelTask, CancelSetsTheFlagWorkersPoll)
{
    long seen = -1;
    Task t(&seen, (method)cancel_watch, 1);
    ASSERT_EQ(sysparallel_task_execute(t.x), 0);
    EXPECT_EQ(seen, 0);
    // Cancelling only raises a flag. It doesn't keep the task from executing, and the next
    // execution doesn't clear it, so the worker then reads 1.
    EXPECT_EQ(sysparallel_task_cancel(t.x), 0);
    ASSERT_EQ(sysparallel_task_execute(t.x), 0);
    EXPECT_EQ(seen, 1);
    object_method(t.x, gensym("cancel"));
    EXPECT_EQ(t.x->cancel, 1);
}

TEST(SysparallelTask, BenchmarkRecordsTimesAndPrintsThem)
{
    std::unique_ptr<SumJob> job(make_job(100000));
    Task t(job.get(), (method)sum_share, 2);
    ASSERT_EQ(sysparallel_task_execute(t.x), 0);
    EXPECT_EQ(t.x->workers[0]->begintime, 0.0) << "no times without the benchmark";

    t.x->benchmark = 1;
    ASSERT_EQ(sysparallel_task_execute(t.x), 0);
    EXPECT_GT(t.x->begintime, 0);
    EXPECT_GE(t.x->endtime, t.x->begintime);
    for (long i = 0; i < 2; i++) {
        // The bounds allow equal times, since a short share may begin and end within one tick of
        // the clock.
        EXPECT_GE(t.x->workers[i]->begintime, t.x->begintime);
        EXPECT_GE(t.x->workers[i]->endtime, t.x->workers[i]->begintime);
    }

    // Known times, so the print can be read exactly.
    t.x->begintime = 100;
    // Gives a task time of 112.5 - 100 = 12.5, worker times of 4 and 2, and an average of (4 + 2)
    // / 2 = 3.
    t.x->endtime = 112.5;
    t.x->workers[0]->begintime = 101;
    t.x->workers[0]->endtime = 105;
    t.x->workers[1]->begintime = 100;
    t.x->workers[1]->endtime = 102;
    PostCapture capture;
    sysparallel_task_benchprint(t.x);
    char procs[64];
    std::snprintf(procs, sizeof procs, "PROCESSOR COUNT: %d", (int)sysparallel_processorcount());
    EXPECT_EQ(capture.texts(), (std::vector<std::string>{
                                   "SYSPARALLEL BENCH", procs, "WORKER COUNT: 2",
                                   "TOTAL TASK TIME:  12.500000", "WORKER[0] TIME:  4.000000",
                                   "WORKER[1] TIME:  2.000000", "AVERAGE WORKER TIME: 3.000000"}));
}

// The times are doubles declared as long attributes: they read as whole
// milliseconds, not as the double's bits.
TEST(SysparallelTask, TimeAttributesReadAsWholeMilliseconds)
{
    Task t(nullptr, (method)sum_share, 2);
    t.x->begintime = 1234.75;
    t.x->workers[1]->endtime = 99.5;
    t.x->priority = 4;
    struct Read { void* owner; const char* name; t_atom_long want; };
    // The fractions are cut off, not rounded: 1234.75 reads as 1234 and 99.5 as 99. The priority
    // and the id are whole numbers already and come back unchanged.
    const Read reads[] = {{t.x, "begintime", 1234}, {t.x->workers[1], "endtime", 99},
                          {t.x, "priority", 4}, {t.x->workers[1], "id", 1}};
    for (const auto& r : reads) {
        // A zero count and a null pointer leave it to the getter to allocate the atoms, which the
        // test then has to free.
        long ac = 0;
        t_atom* av = nullptr;
        ASSERT_EQ(object_attr_getvalueof(r.owner, gensym(r.name), &ac, &av), 0) << r.name;
        ASSERT_EQ(ac, 1) << r.name;
        EXPECT_EQ(atom_getlong(av), r.want) << r.name;
        sysmem_freeptr(av);
    }
    // The other direction: a long atom is stored as the double 50.0.
    t_atom a = L(50);
    ASSERT_EQ(object_attr_setvalueof(t.x, gensym("endtime"), 1, &a), 0);
    EXPECT_EQ(t.x->endtime, 50.0);
}

// ---- background tasks ----

struct Trace {
    // The lock guards the events only. The plain fields are written on the background thread
    // before the done flag is set, and the test reads them after it has seen the flag.
    std::mutex lock;
    std::vector<std::string> events;
    pthread_t task_thread{};
    pthread_t completion_thread{};
    long status_in_task = -1;
    long status_in_completion = -1;
    std::atomic<bool> done{false};
    void note(const std::string& e)
    {
        std::lock_guard<std::mutex> hold(lock);
        events.push_back(e);
    }
};

void trace_task(t_object* obj, t_atom_long arg, void* request)
{
    // A Trace has no object header. Its pointer travels through the request just to be cast back
    // here.
    auto* tr = (Trace*)obj;
    tr->task_thread = pthread_self();
    tr->status_in_task = __atomic_load_n(&((t_backgroundtask*)request)->status, __ATOMIC_SEQ_CST);
    tr->note("task " + std::to_string(arg));
}

void trace_completion(t_object* obj, t_atom_long arg, void* request)
{
    auto* tr = (Trace*)obj;
    tr->completion_thread = pthread_self();
    tr->status_in_completion =
        __atomic_load_n(&((t_backgroundtask*)request)->status, __ATOMIC_SEQ_CST);
    tr->note("completion " + std::to_string(arg));
    // Must stay last, because the waiting test reads the other fields once this is true.
    tr->done = true;
}

TEST(BackgroundTask, CompletionFollowsItsTaskOnTheSameBackgroundThread)
{
    Trace tr;
    t_backgroundtask* r = nullptr;
    ASSERT_EQ(backgroundtask_execute((t_object*)&tr, 7, trace_task, trace_completion, &r, 3), 0);
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(wait_until([&] { return tr.done.load(); }));
    // The result isn't checked: the request may still be finishing or be gone already, and those
    // answer differently. The join makes sure the request is through with the trace before it goes
    // out of scope.
    backgroundtask_join(r);
    EXPECT_EQ(tr.events, (std::vector<std::string>{"task 7", "completion 7"}));
    EXPECT_TRUE(pthread_equal(tr.task_thread, tr.completion_thread));
    EXPECT_FALSE(pthread_equal(tr.task_thread, pthread_self()));
    EXPECT_EQ(tr.status_in_task, BACKGROUNDTASK_RUNNING);
    EXPECT_EQ(tr.status_in_completion, BACKGROUNDTASK_DONE);
}

// Holds the background threads busy, so that what is queued next stays
// queued until released.
struct Blockers {
    std::atomic<long> running{0};
    std::atomic<bool> release{false};
    std::vector<t_backgroundtask*> requests;

    static void block(t_object* obj, t_atom_long, void*)
    {
        auto* b = (Blockers*)obj;
        b->running.fetch_add(1);
        while (!b->release.load())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // A blocked request keeps its thread until the release, so the running count reaches the
    // wanted number only when that many threads are held at once.
    bool occupy(long threads)
    {
        for (long i = 0; i < threads; i++) {
            t_backgroundtask* r = nullptr;
            if (backgroundtask_execute((t_object*)this, 0, block, nullptr, &r, 0))
                return false;
            requests.push_back(r);
        }
        return wait_until([&] { return running.load() == threads; });
    }
    void finish()
    {
        // Releasing must come first, or the joins would wait for requests that can't end. Emptying
        // the list lets the destructor call this again after a test has done so.
        release = true;
        for (t_backgroundtask* r : requests)
            backgroundtask_join(r);
        requests.clear();
    }
    // Frees the background threads even when a failed ASSERT leaves the test early; otherwise they
    // would stay held for the tests that follow.
    ~Blockers() { finish(); }
};

struct Counter {
    std::atomic<long> runs{0};
    static void run(t_object* obj, t_atom_long, void*) { ((Counter*)obj)->runs.fetch_add(1); }
};

TEST(BackgroundTask, CancelBeforeItRunsRemovesTheRequest)
{
    Blockers b;
    ASSERT_TRUE(b.occupy(4));
    Counter c;
    t_backgroundtask* r = nullptr;
    // The counter serves as both task and completion, so a count of zero at the end shows that
    // neither of them ran.
    ASSERT_EQ(backgroundtask_execute((t_object*)&c, 0, Counter::run, Counter::run, &r, 0), 0);
    // Cancelling gives 0 when the request was taken out of the queue, and 1 when it was already
    // running or gone.
    EXPECT_EQ(backgroundtask_cancel(r), 0);
    EXPECT_EQ(backgroundtask_join(r), -1) << "gone from both lists";
    b.finish();
    // A request queued after the cancelled one runs; the cancelled one never.
    t_backgroundtask* later = nullptr;
    Counter d;
    ASSERT_EQ(backgroundtask_execute((t_object*)&d, 0, Counter::run, nullptr, &later, 0), 0);
    // Once this later request has finished, the cancelled one would have had its turn, so the zero
    // count below means something.
    backgroundtask_join(later);
    EXPECT_EQ(d.runs.load(), 1);
    EXPECT_EQ(c.runs.load(), 0);
}

struct Slow {
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    static void run(t_object* obj, t_atom_long, void*)
    {
        auto* s = (Slow*)obj;
        s->started = true;
        // Long enough for the test to cancel or join while the request is still running.
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        s->finished = true;
    }
};

TEST(BackgroundTask, CancelWhileRunningWaitsAndJoinAfterwardsFindsNothing)
{
    Slow s;
    t_backgroundtask* r = nullptr;
    ASSERT_EQ(backgroundtask_execute((t_object*)&s, 0, Slow::run, nullptr, &r, 0), 0);
    // Without this wait the cancel could find the request still queued, and would then give 0
    // instead of 1.
    ASSERT_TRUE(wait_until([&] { return s.started.load(); }));
    EXPECT_EQ(backgroundtask_cancel(r), 1);
    EXPECT_TRUE(s.finished.load()) << "cancel waited for the running request";
    EXPECT_EQ(backgroundtask_cancel(r), 1) << "already gone";
    EXPECT_EQ(backgroundtask_join(r), -1) << "already finished";
}

TEST(BackgroundTask, JoinWaitsForAQueuedRequest)
{
    Slow s;
    t_backgroundtask* r = nullptr;
    ASSERT_EQ(backgroundtask_execute((t_object*)&s, 0, Slow::run, nullptr, &r, 0), 0);
    EXPECT_EQ(backgroundtask_join(r), 0);
    EXPECT_TRUE(s.finished.load());
}

// A target whose methods note what they hear, for the method caller.
struct Listener {
    // Has to come first, since a Listener is allocated and freed as an object.
    t_object ob;
};

std::mutex g_heard_lock;
std::vector<std::string> g_heard;

void listener_hear(Listener*, t_symbol* s, long ac, t_atom* av)
{
    // The selector comes in as an argument, so one function serves both messages and the line
    // tells them apart: "work" with 1 and 2 becomes "work 1 2".
    std::string line = s->name;
    for (long i = 0; i < ac; i++)
        line += " " + std::to_string(atom_getlong(av + i));
    // Listeners are called on background threads, so adding to the shared list is locked; the line
    // itself is local and is built before.
    std::lock_guard<std::mutex> hold(g_heard_lock);
    g_heard.push_back(line);
}

t_class* listener_class()
{
    // The static initializer registers the class once, at the first call, and each later call gets
    // the same class.
    static t_class* const c = [] {
        t_class* k = class_new("bgtask_test_listener", nullptr, nullptr,
                               (long)sizeof(Listener), nullptr, 0);
        class_addmethod(k, (method)listener_hear, "work", A_GIMME, 0);
        class_addmethod(k, (method)listener_hear, "done", A_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

struct MethodCaller : ::testing::Test {
    t_object* target = nullptr;
    t_object* callback = nullptr;
    void SetUp() override
    {
        g_heard.clear();
        target = (t_object*)object_alloc(listener_class());
        callback = (t_object*)object_alloc(listener_class());
    }
    void TearDown() override
    {
        // Each test has to join or purge its requests before it ends, or one of them could still
        // call a listener freed here.
        object_free(target);
        object_free(callback);
    }
    std::vector<std::string> heard()
    {
        std::lock_guard<std::mutex> hold(g_heard_lock);
        return g_heard;
    }
};

TEST_F(MethodCaller, CallsTheSelectorThenTheCallbackWithCopiedAtoms)
{
    t_atom args[2] = {L(1), L(2)};
    t_atom cbargs[1] = {L(9)};
    t_backgroundtask* r = nullptr;
    ASSERT_EQ(backgroundtask_execute_method(target, gensym("work"), 2, args, callback,
                                            gensym("done"), 1, cbargs, &r, 0),
              0);
    // The caller's arrays may change at once: the request holds copies.
    args[0] = L(100);
    cbargs[0] = L(900);
    // The join covers the callback too, so both lines have been noted by the time they are read.
    backgroundtask_join(r);
    EXPECT_EQ(heard(), (std::vector<std::string>{"work 1 2", "done 9"}));
}

TEST_F(MethodCaller, PurgeCancelsTheObjectsQueuedRequestsAndJoinWaitsForTheRest)
{
    Blockers b;
    ASSERT_TRUE(b.occupy(4));
    // The first counter is the target of one request and the callback of another; the purge must
    // find it in both roles. The second counter and the target listener belong to requests that
    // must survive.
    Counter mine, other;
    ASSERT_EQ(backgroundtask_execute((t_object*)&mine, 0, Counter::run, nullptr, nullptr, 0), 0);
    ASSERT_EQ(backgroundtask_execute_method(callback, gensym("work"), 0, nullptr, (t_object*)&mine,
                                            gensym("done"), 0, nullptr, nullptr, 0),
              0);
    ASSERT_EQ(backgroundtask_execute_method(target, gensym("work"), 0, nullptr, nullptr, nullptr,
                                            0, nullptr, nullptr, 0),
              0);
    t_backgroundtask* kept = nullptr;
    ASSERT_EQ(backgroundtask_execute((t_object*)&other, 0, Counter::run, nullptr, &kept, 0), 0);

    backgroundtask_purge_object((t_object*)&mine);
    // The threads are let go only after the purge, so that everything was still queued when it
    // looked.
    b.finish();
    // That request was made without asking for its handle, so it can only be waited for through
    // its object.
    backgroundtask_join_object(target);
    backgroundtask_join(kept);
    EXPECT_EQ(mine.runs.load(), 0);
    EXPECT_EQ(other.runs.load(), 1);
    // Had the second request escaped the purge, its own "work" would appear here as a second line.
    EXPECT_EQ(heard(), (std::vector<std::string>{"work"}))
        << "only the request that named neither the purged object as target nor callback ran";
}

// The blockers keep the background threads busy, so the counter's requests pile up without
// running. The first refusal shows that shutdown has begun; only then are the blockers released,
// so that the stopping thread can be joined.
TEST(BackgroundTask, ShutdownRefusesNewRequestsAndDropsQueuedOnes)
{
    // Runs in a child process, because shutdown would leave the tests after it without background
    // tasks. The exit code names the step that failed: 2 if the threads couldn't be held, 3 if a
    // request was accepted after shutdown, 4 if a dropped request ran.
    EXPECT_EXIT(
        {
            Counter c;
            Blockers b;
            if (!b.occupy(4))
                std::_Exit(2);
            std::thread stopper(backgroundtask_terminate);
            // Whatever is queued before shutdown begins is dropped with the
            // queue; from then on requests are refused.
            while (backgroundtask_execute((t_object*)&c, 0, Counter::run, nullptr, nullptr, 0) == 0)
                std::this_thread::yield();
            b.release = true;
            stopper.join();
            if (backgroundtask_execute((t_object*)&c, 0, Counter::run, nullptr, nullptr, 0) != -1)
                std::_Exit(3);
            std::_Exit(c.runs.load() == 0 ? 0 : 4);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
