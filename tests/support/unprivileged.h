// unprivileged.h: runs a check as the user nobody when the tests run as
// root, who is allowed past every mode a check is about.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

// The check's answer, 100 when the child could not drop to nobody, 101 when
// it did not exit.
inline int run_unprivileged(const std::function<int()>& check)
{
    if (geteuid() != 0)
        return check();
    pid_t pid = fork();
    if (pid == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(100);
        _exit(check());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

// Whether a table row that needs root (to give files to another user) is
// skipped because the suite does not run as root; it says so.
inline bool skipped_without_root(bool needs_root, const char* row)
{
    if (!needs_root || geteuid() == 0)
        return false;
    printf("[ SKIPPED  ] row \"%s\": it needs the suite to run as root\n", row);
    return true;
}
