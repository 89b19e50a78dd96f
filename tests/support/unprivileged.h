// unprivileged.h: runs a check as the user nobody when the tests run as
// root, who is allowed past every mode a check is about.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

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
