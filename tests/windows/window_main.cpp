// window_main.cpp: every process of the window tests runs on a display of
// its own: an Xvfb whose number the server picks itself (-displayfd, so
// tests started side by side never take the same one) with openbox on it,
// both ended with the process. Listing the tests starts neither.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/startup.h"
#include "shell/jwind.h"
#include "support/own_display.h"
#include "support/timer_looks.h"
#include "support/private_home.h"
#include "windows/window_fixture.h"

namespace {

struct ReleaseStaleButtons : ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { release_stale_mouse_buttons(); }
};

// Modal loops the fixture does not run (an alert's, a menu's, a dialog's)
// read the server's events only when the connection's socket turns
// readable: a key or click that a round trip read into Xlib's queue would
// wait there for the next event, and a watch acting inside such a loop
// would wait for good. The toolkit's timers run inside every loop.
struct QueuedEventsHandOver : juce::Timer {
    QueuedEventsHandOver() { startTimer(10); }
    ~QueuedEventsHandOver() override { stopTimer(); }
    void timerCallback() override { hand_over_queued_events(); }
};

}  // namespace

void window_manager_hold(bool hold)
{
    pid_t manager = own_display_manager();
    if (manager <= 0)
        return;
    kill(manager, hold ? SIGSTOP : SIGCONT);
    // The signal takes effect when the manager is next scheduled: until it
    // shows as stopped, it may still answer a request made meanwhile.
    const std::string stat = "/proc/" + std::to_string(manager) + "/stat";
    for (int i = 0; hold && i < 5000; ++i) {
        FILE* f = std::fopen(stat.c_str(), "r");
        char state = 0;
        if (f) {
            if (std::fscanf(f, "%*d (%*[^)]) %c", &state) != 1)
                state = 0;
            std::fclose(f);
        }
        if (state == 'T')
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    private_home::enter();
    if (!own_display_start()) {
        std::fprintf(stderr, "window tests: no display of their own (Xvfb and openbox)\n");
        return 1;
    }
    kiv_startup_headless();
    // The headless start-up leaves out the window class the patcher API registers.
    jwind_initclass();
    // The toolkit sets its ignoring X error handlers only in an application
    // it starts itself. Without one, Xlib ends the process at the first
    // error, and windows the window manager destroys while the toolkit still
    // asks about them (its frames, after a ConfigureNotify) give such errors.
    XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
    int r;
    {
        juce::ScopedJuceInitialiser_GUI gui;
        ::testing::UnitTest::GetInstance()->listeners().Append(new ReleaseStaleButtons);
        {
            QueuedEventsHandOver handover;
            r = RUN_ALL_TESTS();
        }
        timer_looks_drain();
    }
    own_display_stop();
    return r;
}
