// window_main.cpp: every process of the window tests runs on a display of
// its own: an Xvfb whose number the server picks itself (-displayfd, so
// tests started side by side never take the same one) with openbox on it,
// both ended with the process. Listing the tests starts neither.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/startup.h"
#include "shell/jwind.h"
#include "support/private_home.h"
#include "windows/window_fixture.h"

namespace {

pid_t s_server = 0;
pid_t s_manager = 0;

pid_t spawn(const char* const argv[], int keepfd)
{
    pid_t pid = fork();
    if (pid == 0) {
        // The child goes with the test process, however that ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        for (int fd = 3; fd < 256; ++fd)
            if (fd != keepfd)
                close(fd);
        execvp(argv[0], (char* const*)argv);
        _exit(127);
    }
    return pid;
}

bool window_manager_running(Display* d)
{
    Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None)
        return false;
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type,
                                    &format, &count, &after, &data) == Success &&
                 count == 1;
    if (data)
        XFree(data);
    return found;
}

// The manager sets its check property before it takes windows on: a window
// mapped in between is left unmapped or placed by the manager's own rules.
// Wait until it frames a probe window.
bool window_manager_frames_windows(Display* d)
{
    XSetWindowAttributes attrs{};
    attrs.event_mask = StructureNotifyMask;
    ::Window probe = XCreateWindow(d, DefaultRootWindow(d), 7, 9, 50, 40, 0, CopyFromParent,
                                   InputOutput, CopyFromParent, CWEventMask, &attrs);
    XSizeHints hints{};
    hints.flags = USPosition | USSize;
    hints.x = 7;
    hints.y = 9;
    hints.width = 50;
    hints.height = 40;
    XSetWMNormalHints(d, probe, &hints);
    XMapWindow(d, probe);
    XFlush(d);
    bool framed = false;
    for (int i = 0; i < 1000 && !framed; ++i) {
        while (!framed && XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            framed = e.type == ReparentNotify && e.xreparent.window == probe &&
                     e.xreparent.parent != DefaultRootWindow(d);
        }
        if (framed)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // A map request that reaches the manager while it is still starting
        // can go unanswered: ask again.
        if (i % 50 == 49) {
            XUnmapWindow(d, probe);
            XMapWindow(d, probe);
            XFlush(d);
        }
    }
    XDestroyWindow(d, probe);
    XSync(d, False);
    return framed;
}

bool start_display()
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    std::string fd = std::to_string(fds[1]);
    const char* server[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24",
                            "-nolisten", "tcp", "-noreset", nullptr};
    s_server = spawn(server, fds[1]);
    close(fds[1]);
    // The server writes its number once it accepts clients.
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (number.empty())
        return false;
    std::string name = ":" + number;
    setenv("DISPLAY", name.c_str(), 1);
    const char* manager[] = {"openbox", "--sm-disable", nullptr};
    s_manager = spawn(manager, -1);
    Display* d = XOpenDisplay(name.c_str());
    if (!d)
        return false;
    // Windows are placed and focused by the manager: wait until it runs.
    bool up = false;
    for (int i = 0; i < 1000 && !(up = window_manager_running(d)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    up = up && window_manager_frames_windows(d);
    // The server's pointer starts mid-screen, where windows open: its
    // crossing events would then reach the tests' windows between the
    // events the tests send. Park it in the far corner.
    Window root = DefaultRootWindow(d);
    XWarpPointer(d, None, root, 0, 0, 0, 0, DisplayWidth(d, DefaultScreen(d)) - 1,
                 DisplayHeight(d, DefaultScreen(d)) - 1);
    XSync(d, False);
    XCloseDisplay(d);
    return up;
}

struct ReleaseStaleButtons : ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { release_stale_mouse_buttons(); }
};

// Asks a helper process to end, and ends it if it has not within a few
// seconds: openbox now and then takes a SIGTERM without leaving its loop,
// which held a whole test run at its last line.
void stop(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 300; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

}  // namespace

void window_manager_hold(bool hold)
{
    if (s_manager <= 0)
        return;
    kill(s_manager, hold ? SIGSTOP : SIGCONT);
    // The signal takes effect when the manager is next scheduled: until it
    // shows as stopped, it may still answer a request made meanwhile.
    const std::string stat = "/proc/" + std::to_string(s_manager) + "/stat";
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
    if (!start_display()) {
        std::fprintf(stderr, "window tests: no display of their own (Xvfb and openbox)\n");
        stop(s_manager);
        stop(s_server);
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
        r = RUN_ALL_TESTS();
    }
    stop(s_manager);
    stop(s_server);
    return r;
}
