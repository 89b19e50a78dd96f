// own_display.cpp: the tests' own display: Xvfb and openbox, ended with the
// process.

#include "support/own_display.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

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

bool start_display_now()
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

bool own_display_start()
{
    if (start_display_now())
        return true;
    own_display_stop();
    return false;
}

void own_display_stop()
{
    stop(s_manager);
    stop(s_server);
    s_manager = s_server = 0;
}

pid_t own_display_manager() { return s_manager; }
