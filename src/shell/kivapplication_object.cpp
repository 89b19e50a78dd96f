// kivapplication_object.cpp: the `kivapplication` object. It owns the timer
// that drives the main-thread tick, follows the application object's
// "eventinterval", and runs the nested message loops of the message
// debugger.

#include "shell/kiv_application.h"

#include <fcntl.h>
#include <unistd.h>

#include "kiv/attr_access.h"
#include "toolkit/event_loop.h"

namespace {

t_class* s_class = nullptr;
t_kivapplication* s_instance = nullptr;
t_symbol* s_sym_kiv = nullptr;
t_symbol* s_sym_eventinterval = nullptr;

// Until the application object has its setting the read gives 0: the
// documented default period then applies.
constexpr t_atom_long kDefaultEventInterval = 2;

void kivapplication_send(t_symbol* selector, void* arg)
{
    t_object* app = gensym("kivapplication")->thing;
    if (app && app->magic == KIV_OBJECT_MAGIC)
        object_method(app, selector, arg);
}

// The toolkit's outer dispatch judges whether it dispatched anything by a
// list that every nested dispatch clears and fills anew (a modal alert's
// loop, run from inside the tick's message). A quit asked for in such a
// message can then find the outer loop back in its poll with the quit
// message taken and nothing more to come, since no message is posted after
// the quit. A pipe of our own, kept readable from then on, wakes every pass
// of the loop until it has seen the quit.
int s_wake[2] = {-1, -1};

void wake_write()
{
    const char byte = 1;
    ssize_t written = write(s_wake[1], &byte, 1);
    (void)written;  // a full pipe is readable already
}

void wake_read(int fd)
{
    char bytes[64];
    while (read(fd, bytes, sizeof bytes) > 0) {
    }
    wake_write();
}

void quit_loop()
{
    juce::JUCEApplicationBase::quit();
    if (s_wake[0] < 0) {
        if (pipe2(s_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
            s_wake[0] = s_wake[1] = -1;
            return;
        }
        juce::LinuxEventLoop::registerFdCallback(s_wake[0], wake_read);
    }
    wake_write();
}

}  // namespace

extern "C" void kivapplication_initclass(void)
{
    if (s_class)
        return;
    t_class* c = class_new("kivapplication", (method)kivapplication_new,
                           (method)kivapplication_free, (long)sizeof(t_kivapplication), nullptr, 0);
    class_addmethod(c, (method)kivapplication_run, "run", A_CANT, 0);
    class_addmethod(c, (method)kivapplication_quit, "quit", A_CANT, 0);
    class_addmethod(c, (method)kivapplication_notify, "notify", A_CANT, 0);
    class_register(gensym("nobox"), c);
    s_class = c;
    s_sym_kiv = gensym("kiv");
    s_sym_eventinterval = gensym("eventinterval");
}

extern "C" t_class* kivapplication_getclass(void) { return s_class; }

extern "C" void* kivapplication_new(void)
{
    t_kivapplication* x = (t_kivapplication*)object_alloc(s_class);
    if (!x)
        return nullptr;
    x->runlevel = 0;
    x->timer = nullptr;
    x->app = nullptr;
    gensym("kivapplication")->thing = (t_object*)x;
    // Attached, it hears every attribute change of the application object.
    if (t_object* kiv = s_sym_kiv->thing)
        object_attach_byptr(x, kiv);
    return x;
}

// The application's instance lives as long as the process; one freed before
// that (tests make their own) leaves no binding or running timer behind.
extern "C" void kivapplication_free(t_kivapplication* x)
{
    delete x->timer;
    x->timer = nullptr;
    if (t_object* kiv = s_sym_kiv ? s_sym_kiv->thing : nullptr)
        object_detach_byptr(x, kiv);
    t_symbol* bound = gensym("kivapplication");
    if (bound->thing == (t_object*)x)
        bound->thing = nullptr;
    if (s_instance == x)
        s_instance = nullptr;
}

extern "C" void kivapplication_init(KivApplication* app)
{
    kivapplication_initclass();
    t_kivapplication* x =
        (t_kivapplication*)object_new(gensym("nobox"), gensym("kivapplication"));
    if (!x)
        return;
    s_instance = x;
    x->app = app;
    kivapplication_setupeventtimer(x);
}

extern "C" t_kivapplication* kivapplication_get(void) { return s_instance; }

extern "C" void kivapplication_setupeventtimer(t_kivapplication* x)
{
    t_atom_long ms = 0;
    if (t_object* kiv = s_sym_kiv->thing)
        ms = object_attr_getlong(kiv, s_sym_eventinterval);
    if (ms <= 0)
        ms = kDefaultEventInterval;
    if (!x->timer)
        x->timer = new KivApplicationTimer;
    // Starting a running timer only changes its period.
    x->timer->startTimer((int)ms);
}

extern "C" t_kiv_err kivapplication_notify(t_kivapplication* x, t_symbol*, t_symbol* msg,
                                           void* sender, void* data)
{
    if (msg == gensym("attr_modified") && sender && sender == (void*)s_sym_kiv->thing && data) {
        t_symbol* name = (t_symbol*)object_method(data, gensym("getname"));
        if (name == s_sym_eventinterval)
            kivapplication_setupeventtimer(x);
    }
    return 0;
}

extern "C" long kivapplication_run(t_kivapplication* x)
{
    int64_t level = ++x->runlevel;
    while (x->runlevel == level) {
        if (!toolkit_dispatch_until(10))
            break;
        // The tick keeps running while the debugger holds the loop.
        juce::Timer::callPendingTimersSynchronously();
    }
    return 0;
}

extern "C" long kivapplication_quit(t_kivapplication* x, short really)
{
    if (x->runlevel > 0)
        x->runlevel--;
    else if (really)
        quit_loop();
    return 0;
}

extern "C" void kivapplication_sendrun(void) { kivapplication_send(gensym("run"), nullptr); }

extern "C" void kivapplication_sendquit(void) { kivapplication_send(gensym("quit"), nullptr); }
