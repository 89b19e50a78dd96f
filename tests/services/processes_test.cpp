// processes_test.cpp: launching an application bundle's executable,
// watching processes end, and semaphores and shared memory between two
// processes.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/temp_tree.h"
#include "kernel/processes_internal.h"
#include "kiv/kernel.h"
#include "kiv/sysprocess.h"
#include "support/post_capture.h"

namespace {

// An application bundle Child.app whose executable is the test's child
// program, copied in so the process's own path lies in the bundle.
class Processes : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SetUp uses fatal assertions because no test here can work without the folder and the
        // copied program.
        ASSERT_FALSE(tree.root().empty());
        tree.folder("Child.app");
        tree.folder("Child.app/Contents");
        tree.folder("Child.app/Contents/Linux");
        // The property list gives only the file name, child; the program itself goes into
        // Contents/Linux.
        tree.file("Child.app/Contents/Info.plist",
                  "<plist><dict><key>CFBundleExecutable</key><string>child</string></dict></plist>");
        std::error_code err;
        // The error_code form reports a failed copy as a test failure instead of throwing.
        std::filesystem::copy_file(KIV_PROCESS_CHILD, tree.path("Child.app/Contents/Linux/child"), err);
        ASSERT_FALSE(err) << err.message();
        bundle = tree.path("Child.app");
    }

    // Waits (at most about ten seconds) for the process to be gone.
    bool ended(long pid)
    {
        for (int i = 0; i < 1000; i++) {
            if (!sysprocess_isrunning(pid))
                return true;
            usleep(10000);
        }
        // Running out of time gives false, so a process that hangs fails the test and does not
        // block it.
        return false;
    }

    // Reads a file as lines without their line ends. A file that cannot be opened gives an empty
    // list, so the comparison fails plainly.
    std::vector<std::string> lines(const std::string& file)
    {
        std::vector<std::string> out;
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }

    TempTree tree;
    std::string bundle;
};

TEST_F(Processes, OnlyABundleWithItsExecutableLaunches)
{
    // 0 is the answer for every refusal, be it a plain file, a bundle with nothing in it or a null
    // path.
    EXPECT_EQ(sysprocess_launch(tree.file("plain.txt").c_str(), ""), 0);
    tree.folder("Empty.app");
    EXPECT_EQ(sysprocess_launch(tree.path("Empty.app").c_str(), ""), 0);
    EXPECT_EQ(sysprocess_launch(nullptr, ""), 0);
    // The property list cannot point outside the bundle.
    tree.folder("Escape.app");
    tree.folder("Escape.app/Contents");
    tree.file("Escape.app/Contents/Info.plist",
              "<plist><dict><key>CFBundleExecutable</key><string>../../Child.app/Contents/Linux/child</string></dict></plist>");
    EXPECT_EQ(sysprocess_launch(tree.path("Escape.app").c_str(), ""), 0);
}

TEST_F(Processes, TenWordsLaunchWithEightAndTheRestIsReported)
{
    const std::string out = tree.path("args.txt");
    PostCapture posts;
    // The runs of spaces check that they separate words without making empty ones.
    long pid = sysprocess_launch(bundle.c_str(), ("args " + out + "  w1 w2 w3 w4 w5 w6   w7 w8 w9").c_str());
    ASSERT_GT(pid, 0);
    // Wait for the end before reading, since the child may still be writing the file.
    ASSERT_TRUE(ended(pid));
    // Eight words go through: args, the file and w1 to w6. The child writes its argv[0] first,
    // which shows that it was started by its full path.
    EXPECT_EQ(lines(out), (std::vector<std::string>{bundle + "/Contents/Linux/child", "w1", "w2",
                                                    "w3", "w4", "w5", "w6"}));
    EXPECT_EQ(posts.texts(), std::vector<std::string>{"sysprocess_launch: too many arguments, skipping w7 w8 w9\n"});
}

TEST_F(Processes, ALaunchedProcessIsFoundByItsBundleAndEndsDead)
{
    // Three seconds leave time for the queries below; the signal then ends it early.
    long pid = sysprocess_launch(bundle.c_str(), "sleep 3000");
    ASSERT_GT(pid, 0);
    EXPECT_EQ(sysprocess_isrunning(pid), 1);
    EXPECT_EQ(sysprocess_activate(pid), 0);
    EXPECT_EQ(sysprocess_getid(bundle.c_str()), pid);
    char* path = nullptr;
    // The answer is the bundle folder, not the executable inside it. The caller owns the text and
    // frees it with sysmem_freeptr.
    ASSERT_EQ(sysprocess_getpath(pid, &path), 0);
    EXPECT_EQ(std::string(path), bundle);
    sysmem_freeptr(path);
    EXPECT_EQ(sysprocess_fitsarch(pid), 1);
    kill((pid_t)pid, SIGTERM);
    // Our own child is reaped, so once dead it is not taken for running.
    ASSERT_TRUE(ended(pid));
    EXPECT_EQ(sysprocess_isrunning(pid), 0);
    EXPECT_EQ(sysprocess_activate(pid), -1);
    // Once its process is gone, the same bundle gives 0, the answer for no process.
    EXPECT_EQ(sysprocess_getid(bundle.c_str()), 0);
    EXPECT_EQ(sysprocess_getpath(pid, &path), -1);
}

TEST_F(Processes, TheProgramItselfIsRunning)
{
    long self = sysprocess_getcurrentid();
    EXPECT_EQ(self, (long)getpid());
    EXPECT_EQ(sysprocess_isrunning(self), 1);
    // The expected value follows the build: 1 for a 64-bit program, 0 for a 32-bit one.
    EXPECT_EQ(sysprocess_fitsarch(self), sizeof(void*) == 8 ? 1 : 0);
    // Zero and negative numbers name process groups to kill(), not a single process, so neither
    // may count as running.
    EXPECT_EQ(sysprocess_isrunning(0), 0);
    EXPECT_EQ(sysprocess_isrunning(-5), 0);
    EXPECT_EQ(sysprocess_getpath(self, nullptr), -1);
    t_fsref ref = {};
    EXPECT_EQ(getpsnfsref(self, &ref), 0);
}

// Shared by the watcher tests, so each sets it to zero first. Atomic because the watcher calls
// from its own thread.
std::atomic<int> s_calls{0};
void count_call(void*) { s_calls++; }

TEST_F(Processes, AWatcherCallsOnceWhenItsProcessEnds)
{
    s_calls = 0;
    long pid = sysprocess_launch(bundle.c_str(), "sleep 50");
    ASSERT_GT(pid, 0);
    t_object* w = sysprocesswatcher_new(pid, (method)count_call, nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(object_attr_getlong(w, gensym("pid")), pid);
    for (int i = 0; i < 1000 && s_calls == 0; i++)
        usleep(10000);
    EXPECT_EQ(s_calls.load(), 1);
    object_free(w);  // its thread has ended by now; the join is immediate
    // Checked again because freeing the watcher must not cause a second call.
    EXPECT_EQ(s_calls.load(), 1);
}

TEST_F(Processes, AWatcherFreedFirstNeverCalls)
{
    s_calls = 0;
    // Long enough that the process is still alive when the watcher is freed.
    long pid = sysprocess_launch(bundle.c_str(), "sleep 5000");
    ASSERT_GT(pid, 0);
    t_object* w = sysprocesswatcher_new(pid, (method)count_call, nullptr);
    object_free(w);
    kill((pid_t)pid, SIGTERM);
    ASSERT_TRUE(ended(pid));
    // Looked at only after the process has ended, when a watcher still at work would have had its
    // cause to call.
    EXPECT_EQ(s_calls.load(), 0);
}

// Semaphore and region names are shared by the whole system, so the process id keeps two test runs
// apart.
std::string unique(const char* what) { return std::string("kivtest_") + what + "_" + std::to_string(getpid()); }

TEST(Semaphores, CreatingAgainGivesAFreshOneAndMissingOnesDoNotOpen)
{
    const std::string name = unique("sem");
    t_syssem s = nullptr;
    // The last argument is the starting count: with 1, the first trywait succeeds and the second
    // finds nothing.
    ASSERT_EQ(syssem_create(&s, name.c_str(), 0, 1), 0);
    EXPECT_EQ(syssem_trywait(s), 0);
    EXPECT_EQ(syssem_trywait(s), -1);
    EXPECT_EQ(syssem_post(s), 0);
    EXPECT_EQ(syssem_wait(s), 0);
    t_syssem again = nullptr;
    // The old semaphore stands at 0 by now, so two successful waits prove that this one is new and
    // starts at 2.
    ASSERT_EQ(syssem_create(&again, name.c_str(), 0, 2), 0);
    EXPECT_EQ(syssem_trywait(again), 0);
    EXPECT_EQ(syssem_trywait(again), 0);
    EXPECT_EQ(syssem_trywait(again), -1);
    // Made 0600, whatever the umask.
    struct stat st;
    // On Linux a named semaphore is a file in /dev/shm with "sem." before its name.
    ASSERT_EQ(stat(("/dev/shm/sem." + name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(syssem_close(s), 0);
    EXPECT_EQ(syssem_close(again), 0);
    // Closing leaves the name in the system, so it is removed here, with the leading slash the
    // system call expects.
    sem_unlink(("/" + name).c_str());

    // Starts non-null, to show that a failed open sets it to null.
    t_syssem none = (t_syssem)0x1;
    EXPECT_EQ(syssem_open(&none, unique("never").c_str(), 0), -1);
    EXPECT_EQ(none, nullptr);
    for (const char* bad : {"", "a/b", "/abs", ".."})
        EXPECT_EQ(syssem_create(&none, bad, 0, 0), -1) << bad;
    EXPECT_EQ(syssem_create(nullptr, name.c_str(), 0, 0), -1);
    EXPECT_EQ(syssem_wait(nullptr), -1);
    EXPECT_EQ(syssem_post(nullptr), -1);
    EXPECT_EQ(syssem_close(nullptr), 0);
}

TEST_F(Processes, ASemaphoreAndARegionWorkAcrossTwoProcesses)
{
    const std::string region = unique("region");
    const std::string sem = unique("signal");
    t_sysshmem shm = nullptr;
    ASSERT_EQ(sysshmem_alloc(&shm, region.c_str(), 4096, 0), 0);
    EXPECT_GE(sysshmem_getsize(shm), 4096u);
    struct stat st;
    ASSERT_EQ(fstat((int)shm->handle, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The descriptor closes on exec, so the child does not inherit it and has to open the region
    // by name.
    EXPECT_TRUE(fcntl((int)shm->handle, F_GETFD) & FD_CLOEXEC);
    t_syssem s = nullptr;
    // Starts at 0, so a wait can succeed only after the child has posted.
    ASSERT_EQ(syssem_create(&s, sem.c_str(), 0, 0), 0);

    long pid = sysprocess_launch(bundle.c_str(), ("region " + region + " " + sem + " hello").c_str());
    ASSERT_GT(pid, 0);
    bool signalled = false;
    // Polls with trywait, because a plain wait would block for ever if the child failed before
    // posting.
    for (int i = 0; i < 1000 && !signalled; i++) {
        signalled = syssem_trywait(s) == 0;
        if (!signalled)
            usleep(10000);
    }
    ASSERT_TRUE(signalled);
    // The child copies the text before it posts, so the bytes are complete once the signal has
    // been seen.
    EXPECT_STREQ((const char*)sysshmem_getptr(shm), "hello");
    ASSERT_TRUE(ended(pid));

    // A second mapping of the same name sees the same bytes.
    t_sysshmem second = nullptr;
    ASSERT_EQ(sysshmem_open(&second, region.c_str(), SYSSHMEM_FLAGS_READONLY), 0);
    EXPECT_STREQ((const char*)sysshmem_getptr(second), "hello");
    EXPECT_EQ(sysshmem_close(second), 0);
    EXPECT_EQ(sysshmem_close(shm), 0);
    EXPECT_EQ(syssem_close(s), 0);
    shm_unlink(("/" + region).c_str());
    sem_unlink(("/" + sem).c_str());

    t_sysshmem none = nullptr;
    EXPECT_EQ(sysshmem_open(&none, unique("absent").c_str(), 0), -1);
    EXPECT_EQ(sysshmem_alloc(&none, "a/b", 16, 0), -1);
    EXPECT_EQ(sysshmem_alloc(&none, region.c_str(), -1, 0), -1);
    // Closing a null region is an error, -1, while closing a null semaphore answers 0.
    EXPECT_EQ(sysshmem_close(nullptr), -1);
    EXPECT_EQ(sysshmem_getsize(nullptr), 0u);
    EXPECT_EQ(sysshmem_getptr(nullptr), nullptr);
}

}  // namespace
