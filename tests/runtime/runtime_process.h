// runtime_process.h: runs the built application as a user would, in a home
// of its own, and hands back what it logged.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct RuntimeRun {
    bool started = false;    // the process could be spawned at all
    bool timed_out = false;  // the hang guard had to kill it
    int exit_code = -1;      // valid when it exited by itself
    int signal = 0;          // the signal that ended it, or 0
    std::string syslog;      // the file KIV_SYSLOG named
    std::string output;      // standard output and standard error, for diagnosis
};

struct RuntimeOptions {
    // Standard error goes to this descriptor (a pipe of the test's) instead
    // of the output file, and the system log with it: KIV_SYSLOG is unset.
    int stderr_fd = -1;
    // Words put before the runtime's path, such as {"nohup"}.
    std::vector<std::string> launcher;
    // A root made by runtime_make_root: the run's home lies there and is
    // kept after it, so a later run given the same root finds its settings.
    std::string root;
};

// A runtime started and not yet waited for.
struct RuntimeProcess {
    pid_t pid = -1;        // what was spawned: the runtime, or xvfb-run around it
    bool wrapped = false;  // under xvfb-run
    std::string root;      // the temporary home, system log and output file
    bool kept = false;     // the root is the caller's, kept after the run
};

// A temporary root for runs that share a home; removed by runtime_remove_root.
std::string runtime_make_root();
void runtime_remove_root(const std::string& root);
// The path of a file in the preferences folder of runs under that root.
std::string runtime_preferences_file(const std::string& root, const std::string& name);

// Starts `runtime ARGS...` in a fresh temporary home, under xvfb-run when no
// display is set. The three quit signals and SIGPIPE start with their usual
// actions, whatever the test runner has set, unless the launcher changes them.
RuntimeProcess runtime_start(const std::vector<std::string>& args,
                             const RuntimeOptions& options = {});

// The runtime's own process id (under xvfb-run, its child), or -1 when it
// cannot be found within the limit.
pid_t runtime_pid(const RuntimeProcess& process, int limit_seconds = 60);

// Waits until the system log file holds the line; false when the limit
// passes first or the process has ended.
bool runtime_wait_for_line(const RuntimeProcess& process, const std::string& line,
                           int limit_seconds = 60);

// The signal mask that /proc gives for the field ("SigCgt", "SigIgn") of the
// process, bit N-1 for signal N; 0 when the process is gone.
unsigned long long runtime_signal_mask(pid_t pid, const char* field);

// Waits for the process at most `limit_seconds` before killing it, reads what
// it logged and removes its home (only its log and output when the root is
// the caller's).
RuntimeRun runtime_finish(RuntimeProcess& process, int limit_seconds = 60);

// Starts the runtime and finishes it: runtime_start, then runtime_finish.
RuntimeRun runtime_run(const std::vector<std::string>& args, int limit_seconds = 60);

// The lines of a text, without their newlines.
std::vector<std::string> runtime_lines(const std::string& text);
