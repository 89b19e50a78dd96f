// startup_bench.cpp: how long the application takes from process start to a
// patcher's loadbang, to the first tick and to its exit, measured from the
// outside on a patcher that quits itself; beside it /bin/true spawned the
// same way, the floor that process creation alone costs.
//
// The runtime mirrors the patcher's console lines to standard error (the
// system log): "loadbang" prints while the file opens, before the toolkit
// loop runs; "tick" prints from the low-priority queue, which the first tick
// services. Lines are timestamped as they arrive on a pipe.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A hang guard, not a measure: a run that takes this long is broken.
constexpr int kLimitSeconds = 60;

struct Timing {
    bool ok = false;
    double loadbang_ms = -1;
    double tick_ms = -1;
    double exit_ms = -1;
    int exit_code = -1;
};

double ms_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The process's environment with a home of its own and the system log on
// standard error.
std::vector<std::string> bench_environment(const fs::path& home)
{
    static const char* const replaced[] = {"HOME=", "XDG_CONFIG_HOME=", "XDG_DATA_HOME=",
                                           "KIV_SYSLOG="};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        bool keep = true;
        for (const char* name : replaced)
            keep = keep && std::strncmp(*e, name, std::strlen(name)) != 0;
        if (keep)
            env.emplace_back(*e);
    }
    env.push_back("HOME=" + home.string());
    env.push_back("XDG_CONFIG_HOME=" + (home / ".config").string());
    env.push_back("XDG_DATA_HOME=" + (home / ".local" / "share").string());
    env.push_back("KIV_SYSLOG=");
    return env;
}

// Spawns the command (under xvfb-run when there is no display), notes when
// the lines "loadbang" and "tick" arrive on its standard error, and waits for
// it to exit.
Timing spawn_and_time(std::vector<std::string> command)
{
    Timing t;
    char pattern[] = "/tmp/kiv-startup-bench-XXXXXX";
    if (!mkdtemp(pattern))
        return t;
    const fs::path root = pattern;
    std::error_code ignored;
    fs::create_directories(root / ".config", ignored);
    fs::create_directories(root / ".local" / "share", ignored);

    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        command.insert(command.begin(), {"xvfb-run", "-a"});
    std::vector<std::string> env_text = bench_environment(root);
    std::vector<char*> argv, envp;
    for (auto& a : command)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env_text)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    int pipefd[2];
    if (pipe2(pipefd, O_CLOEXEC) != 0) {
        fs::remove_all(root, ignored);
        return t;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipefd[1], 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);

    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    int err = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    close(pipefd[1]);
    if (err != 0) {
        close(pipefd[0]);
        fs::remove_all(root, ignored);
        return t;
    }

    // Reads until the child (and anything it started) closes standard error.
    const Clock::time_point deadline = start + std::chrono::seconds(kLimitSeconds);
    std::string pending;
    bool killed = false;
    for (;;) {
        int left = (int)std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                       .count();
        if (left <= 0) {
            kill(-pid, SIGKILL);
            killed = true;
            break;
        }
        pollfd p = {pipefd[0], POLLIN, 0};
        if (poll(&p, 1, left) <= 0)
            continue;
        char chunk[4096];
        ssize_t n = read(pipefd[0], chunk, sizeof chunk);
        if (n <= 0)
            break;
        pending.append(chunk, (size_t)n);
        for (size_t nl; (nl = pending.find('\n')) != std::string::npos; pending.erase(0, nl + 1)) {
            std::string line = pending.substr(0, nl);
            // print follows a bare selector with a blank.
            while (!line.empty() && line.back() == ' ')
                line.pop_back();
            if (line == "loadbang" && t.loadbang_ms < 0)
                t.loadbang_ms = ms_since(start);
            else if (line == "tick" && t.tick_ms < 0)
                t.tick_ms = ms_since(start);
        }
    }
    close(pipefd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    t.exit_ms = ms_since(start);
    t.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    t.ok = !killed && t.exit_code == 0;
    fs::remove_all(root, ignored);
    return t;
}

void BM_RuntimeStartup(benchmark::State& state)
{
    double loadbang = 0, tick = 0, exit = 0;
    for (auto _ : state) {
        Timing t = spawn_and_time({KIV_RUNTIME_PATH, KIV_STARTUP_BENCH_PATCHER});
        if (!t.ok || t.loadbang_ms < 0 || t.tick_ms < 0) {
            state.SkipWithError("the runtime did not print loadbang and tick and exit 0");
            break;
        }
        loadbang += t.loadbang_ms;
        tick += t.tick_ms;
        exit += t.exit_ms;
        state.SetIterationTime(t.exit_ms / 1000.0);
    }
    double n = (double)state.iterations();
    if (n > 0) {
        state.counters["loadbang_ms"] = loadbang / n;
        state.counters["first_tick_ms"] = tick / n;
        state.counters["exit_ms"] = exit / n;
    }
}
BENCHMARK(BM_RuntimeStartup)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_SpawnTrue(benchmark::State& state)
{
    double exit = 0;
    for (auto _ : state) {
        Timing t = spawn_and_time({"/bin/true"});
        if (!t.ok) {
            state.SkipWithError("/bin/true did not exit 0");
            break;
        }
        exit += t.exit_ms;
        state.SetIterationTime(t.exit_ms / 1000.0);
    }
    double n = (double)state.iterations();
    if (n > 0)
        state.counters["exit_ms"] = exit / n;
}
BENCHMARK(BM_SpawnTrue)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
