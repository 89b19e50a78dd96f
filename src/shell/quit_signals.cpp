// quit_signals.cpp: the system's quit request on Linux. The handler only
// writes one byte to a pipe that the toolkit's message loop watches; the
// loop's reader then asks the application to quit on the message thread,
// where the quit's questions and the shutdown sequence may run. The first
// signal also puts the usual actions back, so a second one ends a quit that
// hangs, with the status that signal always gives.

#include "shell/quit_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <juce_events/juce_events.h>

namespace {

const int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};

// One bit per signal number: those the launcher left ignored. Written before
// any handler exists, read-only after.
unsigned long s_ignored = 0;

// The handler writes to [1], the message loop reads [0]. Never closed: a
// handler may run at any moment, and a closed descriptor's number could by
// then belong to another file.
int s_pipe[2] = {-1, -1};

// Set while the next signal is a first one: a request to quit.
std::atomic<bool> s_armed{false};
static_assert(std::atomic<bool>::is_always_lock_free,
              "the handler may only touch lock-free atomics");

void (*s_onquit)(void) = nullptr;
bool s_reading = false;

bool was_ignored(int sig) { return (s_ignored >> sig) & 1ul; }

// The three dispositions the signals take, made before any handler runs so
// the handler only hands them to sigaction. Every quit signal is held off
// while a handler runs, so handlers never nest on a thread. Interrupted
// calls restart: a request must not make a log write or a file read on some
// thread fail with EINTR.
struct sigaction s_catch, s_usual, s_ignore;
bool s_actions_made = false;

void quitsignals_handler(int sig);

void actions_make()
{
    if (s_actions_made)
        return;
    s_actions_made = true;
    for (struct sigaction* sa : {&s_catch, &s_usual, &s_ignore}) {
        std::memset(sa, 0, sizeof *sa);
        sigemptyset(&sa->sa_mask);
        for (int s : kQuitSignals)
            sigaddset(&sa->sa_mask, s);
    }
    s_catch.sa_handler = quitsignals_handler;
    s_catch.sa_flags = SA_RESTART;
    s_usual.sa_handler = SIG_DFL;
    s_ignore.sa_handler = SIG_IGN;
}

// Those the launcher left ignored stay so whatever the others take.
void set_all(const struct sigaction& action)
{
    for (int s : kQuitSignals)
        sigaction(s, was_ignored(s) ? &s_ignore : &action, nullptr);
}

// Async-signal-safe calls only: an atomic exchange, sigaction, write, raise.
void quitsignals_handler(int sig)
{
    int saved = errno;
    bool first = s_armed.exchange(false);
    set_all(s_usual);
    if (first) {
        const char byte = 1;
        // The write end is non-blocking and holds at most a byte or two, so
        // this never waits; a lost byte would only lose the request.
        ssize_t written = write(s_pipe[1], &byte, 1);
        (void)written;
    } else {
        // Two signals on two threads at once: this is the second. Blocked
        // while the handler runs, it takes the usual action on return.
        raise(sig);
    }
    errno = saved;
}

void quitsignals_read(int)
{
    if (quitsignals_take() && s_onquit)
        s_onquit();
}

}  // namespace

extern "C" void quitsignals_note(void)
{
    s_ignored = 0;
    for (int s : kQuitSignals) {
        struct sigaction old;
        if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            s_ignored |= 1ul << s;
    }
    // A write to a pipe whose reader has gone (the system log on a pipe)
    // then fails with EPIPE, which the writers handle, instead of ending
    // the process.
    struct sigaction ignore;
    std::memset(&ignore, 0, sizeof ignore);
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

extern "C" void quitsignals_install(void (*onquit)(void))
{
    actions_make();
    if (s_pipe[0] < 0 && pipe2(s_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        s_pipe[0] = s_pipe[1] = -1;
        // Without the pipe nobody would hear a request: the usual actions
        // then stand, in place of the toolkit's SIGINT handler as well.
        set_all(s_usual);
        return;
    }
    s_onquit = onquit;
    s_armed.store(true);
    set_all(s_catch);
    // The reader runs from every dispatch of the toolkit's loop, nested and
    // modal loops included. The toolkit's descriptor dispatch does not allow
    // a loop inside it; the request only sends `quit` to the application
    // object, which defers the quit and its questions to the tick.
    if (!s_reading && juce::MessageManager::getInstanceWithoutCreating()) {
        juce::LinuxEventLoop::registerFdCallback(s_pipe[0], quitsignals_read);
        s_reading = true;
    }
}

extern "C" void quitsignals_rearm(void)
{
    if (!s_onquit)
        return;
    s_armed.store(true);
    set_all(s_catch);
}

extern "C" void quitsignals_stop(void)
{
    if (s_reading)
        juce::LinuxEventLoop::unregisterFdCallback(s_pipe[0]);
    s_reading = false;
    s_onquit = nullptr;
}

extern "C" bool quitsignals_take(void)
{
    if (s_pipe[0] < 0)
        return false;
    bool any = false;
    char bytes[16];
    while (read(s_pipe[0], bytes, sizeof bytes) > 0)
        any = true;
    return any;
}
