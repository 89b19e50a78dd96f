// runtime_process.cpp: spawns the runtime from the application folder with
// its own home and system log, so a run never touches the user's settings
// and every line it logged can be read back.

#include "runtime/runtime_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/proc_read.h"

// Launches the built program as a child process, follows it by polling and turns its end into a
// plain result record. A start builds the home folders, environment, argument list and spawn
// attributes; the returned process record then carries the pid and root that the other calls work
// from. The queries in between look at the log and at /proc without reaping the child, so its exit
// status is still there for the finish. The finish reaps it, reads both files and only then
// deletes them, so each start needs one finish.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// A file that does not exist or cannot be opened reads as an empty string, so a run that logged
// nothing needs no special case.
std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The names include the '=', so HOME= matches only that variable and not a longer name that begins
// with HOME.
bool is_replaced(const char* entry)
{
    static const char* const names[] = {"HOME=", "XDG_CONFIG_HOME=", "XDG_DATA_HOME=",
                                        "KIV_SYSLOG="};
    for (const char* name : names)
        if (std::strncmp(entry, name, std::strlen(name)) == 0)
            return true;
    return false;
}

// Paths in the process's temporary root.
fs::path home_of(const RuntimeProcess& p) { return fs::path(p.root) / "home"; }
fs::path syslog_of(const RuntimeProcess& p) { return fs::path(p.root) / "syslog.txt"; }
fs::path output_of(const RuntimeProcess& p) { return fs::path(p.root) / "output.txt"; }

// The steady clock keeps a limit right even when the system time is changed during a run.
std::chrono::steady_clock::time_point deadline_in(int seconds)
{
    return std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
}

bool passed(std::chrono::steady_clock::time_point deadline)
{
    return std::chrono::steady_clock::now() >= deadline;
}

void pause_briefly() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

// Whether the spawned process has ended, leaving it to be waited for.
bool has_ended(pid_t pid)
{
    siginfo_t info;
    // With WNOHANG, waitid also returns 0 when the child is still running; si_pid then stays 0 and
    // tells that case from an ended child.
    std::memset(&info, 0, sizeof info);
    // WNOWAIT leaves the child a zombie, so wait_for can still collect its status and its pid
    // cannot be reused meanwhile. A failing call, as for pid -1, counts as ended, so polling loops
    // stop.
    if (waitid(P_PID, (id_t)pid, &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return true;
    return info.si_pid == pid;
}

// Waits for the process, killing its whole group (xvfb-run's server too)
// once the limit has passed.
void wait_for(pid_t pid, int limit_seconds, RuntimeRun& run)
{
    auto deadline = deadline_in(limit_seconds);
    int status = 0;
    for (;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        // Nothing is left to wait for, so the run keeps its defaults: exit code -1 and signal 0.
        if (done < 0)
            return;
        if (passed(deadline)) {
            run.timed_out = true;
            // The negative pid addresses the process group, which exists because runtime_start
            // makes the child the leader of a new one.
            kill(-pid, SIGKILL);
            // This wait blocks, as SIGKILL cannot be caught, and reaps the child; the run then
            // shows signal 9 besides timed_out.
            waitpid(pid, &status, 0);
            break;
        }
        pause_briefly();
    }
    if (WIFEXITED(status))
        run.exit_code = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        run.signal = WTERMSIG(status);
}

}  // namespace

// Returns with pid -1 when the root or the process could not be made. A root that was made stays
// in the record even if the spawn fails, so runtime_finish can still clean it up.
RuntimeProcess runtime_start(const std::vector<std::string>& args, const RuntimeOptions& options)
{
    RuntimeProcess process;
    if (!options.root.empty()) {
        process.root = options.root;
        process.kept = true;
    } else {
        process.root = runtime_make_root();
        if (process.root.empty())
            return process;
    }
    const fs::path home = home_of(process);
    std::error_code ignored;
    fs::create_directories(home / ".config", ignored);
    fs::create_directories(home / ".local" / "share", ignored);

    std::vector<std::string> env_text;
    // Inherited values of the replaced variables are dropped first, so none appears twice, and
    // KIV_SYSLOG is truly absent when stderr_fd is given.
    for (char** e = environ; *e; ++e)
        if (!is_replaced(*e))
            env_text.emplace_back(*e);
    env_text.push_back("HOME=" + home.string());
    env_text.push_back("XDG_CONFIG_HOME=" + (home / ".config").string());
    env_text.push_back("XDG_DATA_HOME=" + (home / ".local" / "share").string());
    if (options.stderr_fd < 0)
        env_text.push_back("KIV_SYSLOG=" + syslog_of(process).string());

    std::vector<std::string> argv_text;
    const char* display = std::getenv("DISPLAY");
    // An empty DISPLAY counts as none. With -a, xvfb-run picks a free server number itself, so
    // runs side by side do not collide.
    if (!display || !*display) {
        argv_text.push_back("xvfb-run");
        argv_text.push_back("-a");
        process.wrapped = true;
    }
    // The launcher goes inside xvfb-run: with {"nohup"} and no display the command is xvfb-run -a
    // nohup, the runtime's path, then the arguments.
    argv_text.insert(argv_text.end(), options.launcher.begin(), options.launcher.end());
    argv_text.push_back(KIV_RUNTIME_PATH);
    argv_text.insert(argv_text.end(), args.begin(), args.end());

    // These arrays point into the strings of argv_text and env_text, so both vectors must be
    // complete by now and outlive the spawn; growing them later could leave dangling pointers.
    // Each array ends with the null that exec expects.
    std::vector<char*> argv, envp;
    for (auto& a : argv_text)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env_text)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output_of(process).c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // File actions run in the order added: descriptor 1 is already the output file when it is
    // copied to 2, so both streams share one file offset and do not overwrite each other.
    if (options.stderr_fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, options.stderr_fd, 2);
    else
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // An ignored or blocked signal would be inherited from the test runner
    // and make the signal tests pass or fail for the wrong reason.
    sigset_t defaults, none;
    sigemptyset(&defaults);
    for (int s : {SIGTERM, SIGINT, SIGHUP, SIGPIPE})
        sigaddset(&defaults, s);
    sigemptyset(&none);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The group, default signals and mask set below take effect only through these flags.
    posix_spawnattr_setflags(
        &attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &none);

    pid_t pid = 0;
    // Looks argv[0] up in PATH, which lets xvfb-run and launchers be given by bare name.
    int err = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (err == 0)
        process.pid = pid;
    return process;
}

pid_t runtime_pid(const RuntimeProcess& process, int limit_seconds)
{
    if (process.pid < 0 || !process.wrapped)
        return process.pid;
    std::error_code ignored;
    // The exe link in /proc holds a resolved path, so the runtime's path is resolved too before
    // they are compared.
    const fs::path runtime = fs::canonical(KIV_RUNTIME_PATH, ignored);
    auto deadline = deadline_in(limit_seconds);
    // xvfb-run's shell starts the command as its child; until that child has
    // become the runtime, its program is the shell's or the launcher's.
    while (!passed(deadline) && !has_ended(process.pid)) {
        for (const auto& entry : fs::directory_iterator("/proc", ignored)) {
            const std::string name = entry.path().filename().string();
            // Only the all-digit entries of /proc are processes; this also keeps stol from
            // throwing on the others.
            if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
                continue;
            pid_t pid = (pid_t)std::stol(name);
            if (proc_parent(pid) != process.pid)
                continue;
            // A process may vanish between the listing and this read; the error code turns that
            // into a mismatch instead of an exception.
            std::error_code gone;
            if (fs::read_symlink(entry.path() / "exe", gone) == runtime)
                return pid;
        }
        pause_briefly();
    }
    return -1;
}

// Reads the whole log anew on each pass and compares whole lines, so a half-written line matches
// on a later pass. The log is checked at least once, even with a limit of 0.
bool runtime_wait_for_line(const RuntimeProcess& process, const std::string& line,
                           int limit_seconds)
{
    auto deadline = deadline_in(limit_seconds);
    for (;;) {
        // Read before the test for the end, so a line written just before
        // the process ended still counts.
        bool ended = has_ended(process.pid);
        for (const auto& l : runtime_lines(read_file(syslog_of(process))))
            if (l == line)
                return true;
        if (ended || passed(deadline))
            return false;
        pause_briefly();
    }
}

unsigned long long runtime_signal_mask(pid_t pid, const char* field)
{
    const std::string wanted = std::string(field) + ":";
    std::string text;
    proc_read(proc_path(pid, "status"), text);
    std::istringstream status(text);
    // A line such as "SigCgt:" followed by 0000000000004000 is read as hexadecimal and gives
    // 0x4000, bit 14, which is SIGTERM (15).
    for (std::string l; std::getline(status, l);)
        if (l.rfind(wanted, 0) == 0)
            return std::stoull(l.substr(wanted.size()), nullptr, 16);
    return 0;
}

RuntimeRun runtime_finish(RuntimeProcess& process, int limit_seconds)
{
    RuntimeRun run;
    if (process.pid > 0) {
        run.started = true;
        wait_for(process.pid, limit_seconds, run);
        // xvfb-run reports a command ended by signal N as the shell does:
        // status 128 + N. The runtime never exits with such a status itself.
        if (process.wrapped && run.exit_code > 128 && run.exit_code < 128 + 65) {
            run.signal = run.exit_code - 128;
            run.exit_code = -1;
        }
        // Clearing the pid here and the root below makes a second call harmless: it waits for
        // nothing, deletes nothing and returns an empty run.
        process.pid = -1;
    }
    if (!process.root.empty()) {
        run.syslog = read_file(syslog_of(process));
        run.output = read_file(output_of(process));
        std::error_code ignored;
        if (process.kept) {
            // The next run on the root starts its log afresh.
            fs::remove(syslog_of(process), ignored);
            fs::remove(output_of(process), ignored);
        } else {
            fs::remove_all(process.root, ignored);
        }
        process.root.clear();
    }
    return run;
}

std::string runtime_make_root()
{
    // mkdtemp writes the chosen name over the X's, so the pattern must be a writable array. An
    // empty result means failure, which runtime_start checks.
    char pattern[] = "/tmp/kiv-runtime-XXXXXX";
    return mkdtemp(pattern) ? pattern : "";
}

void runtime_remove_root(const std::string& root)
{
    std::error_code ignored;
    if (!root.empty())
        fs::remove_all(root, ignored);
}

std::string runtime_preferences_file(const std::string& root, const std::string& name)
{
    // Must agree with home_of and with the XDG_CONFIG_HOME that runtime_start sets.
    return (fs::path(root) / "home" / ".config" / "Kiv" / name).string();
}

RuntimeRun runtime_run(const std::vector<std::string>& args, int limit_seconds)
{
    RuntimeProcess process = runtime_start(args);
    return runtime_finish(process, limit_seconds);
}

std::vector<std::string> runtime_lines(const std::string& text)
{
    std::vector<std::string> lines;
    // A last line without a newline still counts, blank lines are kept as empty strings, and an
    // empty text gives no lines.
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
