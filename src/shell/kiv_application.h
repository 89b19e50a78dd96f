// kiv_application.h: the toolkit application class, the timer that drives
// the main-thread tick and the `kivapplication` object that owns it.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

#include "kiv/kernel.h"
#include "shell/kiv_application_state.h"

class KivApplication;

// Calls the main-thread tick on the toolkit's message thread, every period
// of a timer file that the message loop polls with its own files. The
// toolkit's timers reach the message thread through a thread of theirs and
// a posted message at each firing; at 500 firings a second those two hops
// were most of what an idle run cost.
//
// While the tick has nothing to do before a later time (no queued element,
// no clock near, no pending redraw), the file is set to that time alone, or
// to nothing, and the kernel's wake (sched_wakemain) sets it back to every
// period when work arrives on any thread. The periods keep the phase the
// timer started with, so work waits for a tick as long as it always did.
class KivApplicationTimer {
public:
    KivApplicationTimer() = default;
    KivApplicationTimer(const KivApplicationTimer&) = delete;
    KivApplicationTimer& operator=(const KivApplicationTimer&) = delete;
    ~KivApplicationTimer();

    // Starting a running timer only changes its period.
    void startTimer(int milliseconds);
    void stopTimer();
    bool isTimerRunning() const { return period_ > 0; }
    int getTimerInterval() const { return period_; }
    // Whether the timer is set past its next period until work comes.
    bool isSleeping() const;
    void timerCallback();

private:
    // Sets the file to fire at the first period's time at or after `from`
    // (monotonic ns), then every period (`every`) or never again.
    void setLocked(int64_t from, bool every);
    void sleepUntilDue();
    static void wake();

    int fd_ = -1;
    int period_ = 0;
    int64_t phase_ = 0;     // a time of firing (monotonic ns) the periods count from
    bool every_ = false;    // set to fire at every period
};

class KivApplication : public juce::JUCEApplication, public juce::FocusChangeListener {
public:
    KivApplication() = default;
    ~KivApplication() override = default;

    void initialise(const juce::String& commandLineParameters) override;
    void shutdown() override;
    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void anotherInstanceStarted(const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    // Additions of ours: the toolkit's own class has no such hooks.
    juce::String translateColourIntoDragDescription(const juce::Colour& colour);
    juce::String getServicesMenuItem();
    juce::String getHideApplicationMenuItem();
    juce::String getHideOthersMenuItem();
    juce::String getShowAllMenuItem();
    juce::String getQuitApplicationMenuItem();

    void globalFocusChanged(juce::Component* focusedComponent) override;

    // Opens the documents the arguments name: how many it was asked for,
    // and how many of them opened.
    struct CommandLineResult {
        int asked = 0;
        int opened = 0;
    };
    CommandLineResult processCommandLine(const juce::StringArray& args);

    // Keeps the arguments joined by blanks in g_kivapp_commandline.
    static void storeCommandLine(const juce::StringArray& args);

    // Whether this process is the foreground process. The toolkit's query,
    // replaceable so the focus report can be shown without a window manager.
    static bool (*foregroundQuery)();
    // Where the changes of foreground go: every window's owner.
    static void (*processActiveReport)(long active);

    // The application's one look and feel; the default look from start-up.
    static juce::LookAndFeel& lookAndFeel();

    bool isInBackground() const { return inBackground; }
    bool hasStarted() const { return started; }

private:
    bool inBackground = false;
    // Until the process first has the front (the toolkit hears of it at the
    // first focus-in) it has not gone to the background either.
    bool beenForeground = false;
    bool started = false;
};

extern "C" {

// The one instance, bound to "kivapplication". Its fields follow the header
// in this order; the timer is made on first use and kept.
typedef struct _kivapplication {
    t_object a_ob;
    int64_t runlevel;
    KivApplicationTimer* timer;
    KivApplication* app;
} t_kivapplication;

// Registers the class in "nobox"; once.
void kivapplication_initclass(void);
// The class, null before kivapplication_initclass.
t_class* kivapplication_getclass(void);
// Registers the class, makes the instance for the application and starts
// its timer.
void kivapplication_init(KivApplication* app);
// The instance made by kivapplication_init, or null.
t_kivapplication* kivapplication_get(void);
void* kivapplication_new(void);
void kivapplication_free(t_kivapplication* x);
// (Re)starts the tick timer with the "eventinterval" of "kiv".
void kivapplication_setupeventtimer(t_kivapplication* x);
t_kiv_err kivapplication_notify(t_kivapplication* x, t_symbol* s, t_symbol* msg, void* sender,
                                void* data);
// A nested message loop that ends when `quit` lowers the run level again.
long kivapplication_run(t_kivapplication* x);
// Ends the innermost run loop, or the application when none runs and
// `really` is set.
long kivapplication_quit(t_kivapplication* x, short really);

}  // extern "C"
