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

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool is_replaced(const char* entry)
{
    static const char* const names[] = {"HOME=", "XDG_CONFIG_HOME=", "XDG_DATA_HOME=",
                                        "KIV_SYSLOG="};
    for (const char* name : names)
        if (std::strncmp(entry, name, std::strlen(name)) == 0)
            return true;
    return false;
}

// Waits for the process, killing its whole group (xvfb-run's server too)
// once the limit has passed.
void wait_for(pid_t pid, int limit_seconds, RuntimeRun& run)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limit_seconds);
    int status = 0;
    for (;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0)
            return;
        if (std::chrono::steady_clock::now() >= deadline) {
            run.timed_out = true;
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (WIFEXITED(status))
        run.exit_code = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        run.signal = WTERMSIG(status);
}

}  // namespace

RuntimeRun runtime_run(const std::vector<std::string>& args, int limit_seconds)
{
    RuntimeRun run;
    char pattern[] = "/tmp/kiv-runtime-XXXXXX";
    if (!mkdtemp(pattern))
        return run;
    const fs::path root = pattern;
    const fs::path home = root / "home";
    const fs::path syslog = root / "syslog.txt";
    const fs::path output = root / "output.txt";
    std::error_code ignored;
    fs::create_directories(home / ".config", ignored);
    fs::create_directories(home / ".local" / "share", ignored);

    std::vector<std::string> env_text;
    for (char** e = environ; *e; ++e)
        if (!is_replaced(*e))
            env_text.emplace_back(*e);
    env_text.push_back("HOME=" + home.string());
    env_text.push_back("XDG_CONFIG_HOME=" + (home / ".config").string());
    env_text.push_back("XDG_DATA_HOME=" + (home / ".local" / "share").string());
    env_text.push_back("KIV_SYSLOG=" + syslog.string());

    std::vector<std::string> argv_text;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        argv_text.push_back("xvfb-run");
        argv_text.push_back("-a");
    }
    argv_text.push_back(KIV_RUNTIME_PATH);
    argv_text.insert(argv_text.end(), args.begin(), args.end());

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
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);

    pid_t pid = 0;
    int err = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (err == 0) {
        run.started = true;
        wait_for(pid, limit_seconds, run);
    }
    run.syslog = read_file(syslog);
    run.output = read_file(output);
    fs::remove_all(root, ignored);
    return run;
}

std::vector<std::string> runtime_lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
