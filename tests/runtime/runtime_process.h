// runtime_process.h: runs the built application as a user would, in a home
// of its own, and hands back what it logged.
#pragma once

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

// Runs `runtime ARGS...` in a fresh temporary home, under xvfb-run when no
// display is set, and waits for it at most `limit_seconds` before killing it.
RuntimeRun runtime_run(const std::vector<std::string>& args, int limit_seconds = 60);

// The lines of a text, without their newlines.
std::vector<std::string> runtime_lines(const std::string& text);
