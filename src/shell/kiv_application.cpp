// kiv_application.cpp: the toolkit application class. It runs the start-up
// sequence, hands the tick to the `kivapplication` object's timer, opens the
// documents named on the command line and answers the system's quit request,
// second launches and focus changes of the whole process.

#include "shell/kiv_application.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "app/prefs_internal.h"
#include "app/startup.h"
#include "app/sysinfo.h"
#include "files/file_platform.h"
#include "kernel/sched_internal.h"
#include "kiv/fileinfo.h"
#include "kiv/juce_interop.h"
#include "kiv/kernel.h"
#include "kiv/translation.h"
#include "kiv_build_settings.h"
#include "loader/loader_internal.h"
#include "shell/jwind.h"
#include "shell/look_and_feel.h"
#include "shell/menus_internal.h"
#include "shell/quit_signals.h"
#include "shell/toolkit_events.h"
#include "shell/windows_quit.h"
#include "toolkit/utf8_text.h"
#include "view/jdrag_internal.h"

extern "C" {
bool g_kivapp_nocmdline = false;
char* g_kivapp_commandline = nullptr;
}

namespace {

bool toolkit_isforeground() { return juce::Process::isForegroundProcess(); }

// A UTF-8 copy of the text in a block of its own, for the C interfaces.
char* utf8_block(const juce::String& text)
{
    const char* utf8 = text.toRawUTF8();
    size_t length = std::strlen(utf8);
    char* block = (char*)sysmem_newptr((unsigned long)length + 1);
    if (block)
        std::memcpy(block, utf8, length + 1);
    return block;
}

// "Quit %s" and the like, filled with the application's name.
juce::String named_item(const char* format, const juce::String& name)
{
    char text[1024];
    snprintf_tr(text, sizeof text, format, name.toRawUTF8());
    return utf8_string(text);
}

// A quit signal, heard on the message thread: the system's quit request.
void signal_requestedquit()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}

// Whether a window the user can act on is on the screen besides this one:
// documents, tools and panels, not alerts, menus or pop-ups. Windows hidden
// on purpose do not count.
bool other_window_shown(juce::Component* closing)
{
    for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;) {
        auto* w = dynamic_cast<juce::DocumentWindow*>(juce::TopLevelWindow::getTopLevelWindow(i));
        if (w && w != closing && w->isOnDesktop() && w->isVisible())
            return true;
    }
    return false;
}

// The menus live in the windows: with the last one closed the user would
// have no way left to quit. Closing it quits instead, through the normal
// quit with its save questions, so Cancel keeps the window and the run.
bool last_window_closing(juce::Component* closing)
{
    if (other_window_shown(closing))
        return false;
    signal_requestedquit();
    return true;
}

// The file layer's words for a code, or the likeliest cause of a path that
// could not be had.
const char* file_cause(short err)
{
    const char* cause = file_platform_errtext(err);
    return cause ? cause : "no such file or folder";
}

// Why a file named on the command line was not opened when the loader took
// it for no document of its own.
const char* not_opened_cause(const char* name, short path)
{
    t_fileinfo info;
    if (short err = path_fileinfo(name, path, &info))
        return file_cause(err);
    return info.flags & PATH_FILEINFO_FOLDER ? "is a folder" : "not a kind of document Kiv opens";
}

// Documents the user asked for that did not open, as the loader tells them.
long s_documents_failed = 0;

// A document the user asked for did not open: its reason is on the console,
// which may not be shown.
void document_failed()
{
    s_documents_failed++;
    post_shownew();
}

}  // namespace

bool (*KivApplication::foregroundQuery)() = toolkit_isforeground;
void (*KivApplication::processActiveReport)(long) = jwind_notifyprocessactive;

void KivApplication::initialise(const juce::String&)
{
    // The toolkit's own string joins the arguments with quoting of its own;
    // the arguments one by one are what the command line is made of.
    juce::StringArray args = getCommandLineParameterArray();

    // Before start-up, so a signal during it is heard once the loop runs and
    // a second one ends a start-up that hangs. The toolkit's message manager
    // already exists and has put in its own SIGINT handler, which quits
    // without asking the application object; this replaces it.
    quitsignals_install(signal_requestedquit);

    // The old-system test concerns macOS 10.4 and older only: Linux always
    // hands the command line over.
    g_kivapp_nocmdline = false;
    juce::Desktop::getInstance().addFocusChangeListener(this);
    if (!g_kivapp_nocmdline)
        storeCommandLine(args);
    started = true;
    if (kiv_startup() != 0) {
        quit();
        return;
    }
    kivapplication_init(this);
    // The view's toolkit start-up makes it the default once the view
    // exists; until then the application does.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() != &lookAndFeel())
        juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel());
    // The runtime's own rules for a user who would otherwise be left with no
    // window; tests that bring the system up in-process keep without them.
    wind_setuserclosehandler(last_window_closing);
    loader_setopenfailedhandler(document_failed);
    // With nothing to show, the console is the window the user gets.
    CommandLineResult r = processCommandLine(args);
    if (r.opened == 0 || r.opened < r.asked)
        post_shownew();
}

juce::LookAndFeel& KivApplication::lookAndFeel() { return KivLookAndFeel::shared(); }

void KivApplication::shutdown()
{
    wind_setuserclosehandler(nullptr);
    loader_setopenfailedhandler(nullptr);
    juce::Desktop::getInstance().removeFocusChangeListener(this);
    quitsignals_stop();
    // The loop has ended, so the tick has no more work; the timer goes before
    // the toolkit takes its timer thread down.
    if (t_kivapplication* x = kivapplication_get()) {
        delete x->timer;
        x->timer = nullptr;
    }
    if (started)
        kiv_shutdown();
    // The look outlives the toolkit's components only as a static: none may
    // still point at it once the toolkit goes.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &lookAndFeel())
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}

const juce::String KivApplication::getApplicationName()
{
    return utf8_string(g_kiv_appname[0] ? g_kiv_appname : "Kiv");
}

const juce::String KivApplication::getApplicationVersion()
{
    // Major and minor of the project's version: "7.0.1" gives "7.0".
    juce::StringArray parts;
    parts.addTokens(KIV_VERSION_TEXT, ".", "");
    while (parts.size() < 2)
        parts.add("0");
    return parts[0] + "." + parts[1];
}

bool KivApplication::moreThanOneInstanceAllowed() { return true; }

void KivApplication::anotherInstanceStarted(const juce::String& commandLine)
{
    // The toolkit hands a second launch's arguments over as one text.
    juce::StringArray args;
    args.addTokens(commandLine, true);
    args.removeEmptyStrings(true);
    CommandLineResult r = processCommandLine(args);
    if (r.opened < r.asked)
        post_shownew();
}

void KivApplication::systemRequestedQuit()
{
    // The application object decides whether and when to quit.
    t_object* kiv = gensym("kiv")->thing;
    if (kiv)
        object_method_typed(kiv, gensym("quit"), 0, nullptr, nullptr);
}

juce::String KivApplication::translateColourIntoDragDescription(const juce::Colour& colour)
{
    t_jrgba c = jrgba_from_juce_color(colour);
    t_symbol* text = jdrag_color_tostring(c.red, c.green, c.blue, c.alpha);
    return utf8_string(text ? text->name : "");
}

juce::String KivApplication::getServicesMenuItem()
{
    return utf8_string(str_tr("Services"));
}

juce::String KivApplication::getHideApplicationMenuItem()
{
    return named_item("Hide %s", getApplicationName());
}

juce::String KivApplication::getHideOthersMenuItem()
{
    return utf8_string(str_tr("Hide Others"));
}

juce::String KivApplication::getShowAllMenuItem()
{
    return utf8_string(str_tr("Show All"));
}

juce::String KivApplication::getQuitApplicationMenuItem()
{
    return named_item("Quit %s", getApplicationName());
}

void KivApplication::globalFocusChanged(juce::Component*)
{
    // Focus moves often inside the process; only a change of foreground is
    // reported, once each way.
    bool foreground = foregroundQuery();
    // The first menu opened after start-up moves the focus before the
    // window manager has given the process the front: that is no going to
    // the background, which would take the menu down at once.
    if (foreground)
        beenForeground = true;
    if (foreground && inBackground) {
        inBackground = false;
        processActiveReport(1);
    } else if (!foreground && !inBackground && beenForeground) {
        inBackground = true;
        juce::PopupMenu::dismissAllActiveMenus();
        processActiveReport(0);
    }
}

void KivApplication::storeCommandLine(const juce::StringArray& args)
{
    juce::String joined = args.joinIntoString(" ");
    if (joined.isEmpty())
        return;
    // Kept for the life of the process: the remote-object server reads it
    // whenever it first starts.
    if (char* block = utf8_block(joined))
        g_kivapp_commandline = block;
}

KivApplication::CommandLineResult KivApplication::processCommandLine(const juce::StringArray& args)
{
    CommandLineResult r;
    for (int i = 0; i < args.size(); i++) {
        char* text = utf8_block(args[i].trim().unquoted());
        if (!text)
            continue;
        if (std::strcmp(text, "/sms") == 0) {
            // The remote-object server reads the word after it itself.
            sysmem_freeptr(text);
            break;
        }
        // Hyphen arguments are options and the system's process serial
        // number ("-psn_0_12345"), never documents.
        if (text[0] != '-') {
            // A relative name typed in a terminal means the shell's folder;
            // path names ("root:/...") and absolute paths stay as they are.
            // The toolkit's own working folder reads the name unchecked.
            char cwd[PATH_MAX];
            if (text[0] != '/' && !std::strchr(text, ':') && getcwd(cwd, sizeof cwd)) {
                juce::String absolute =
                    juce::File(utf8_string(cwd)).getChildFile(utf8_string(text)).getFullPathName();
                if (char* full = utf8_block(absolute)) {
                    sysmem_freeptr(text);
                    text = full;
                }
            }
            short path = 0;
            char name[PATH_NAME_SIZE];
            name[0] = 0;
            if (short err = path_frompathname(text, &path, name)) {
                cpost("Kiv: unable to open %s\n", text);
                // The system log is no place a user looks.
                error("Kiv: unable to open %s: %s", text, file_cause(err));
            } else {
                long failed = s_documents_failed;
                if (dropload(name, path)) {
                    kiv_cancelwelcome();
                    if (s_documents_failed == failed)
                        r.opened++;
                } else {
                    error("Kiv: unable to open %s: %s", text, not_opened_cause(name, path));
                }
            }
            r.asked++;
        }
        sysmem_freeptr(text);
    }
    return r;
}

KivApplicationTimer::~KivApplicationTimer() { stopTimer(); }

namespace {

// The one running timer, for the kernel's wake, and what guards it and its
// file's setting: the wake comes on any thread, and must find the timer
// either running or gone.
std::mutex s_set;
KivApplicationTimer* s_running_timer = nullptr;

// The timer file's clock; libkiv's own clock_gettime is another function.
int64_t monotonic_now()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

void KivApplicationTimer::startTimer(int milliseconds)
{
    if (milliseconds < 1)
        milliseconds = 1;
    if (fd_ < 0) {
        int fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
        if (fd < 0) {
            error("Kiv: no application timer: %s", strerror(errno));
            return;
        }
        {
            std::lock_guard<std::mutex> lock(s_set);
            fd_ = fd;
        }
        juce::LinuxEventLoop::registerFdCallback(fd, [this](int fd) {
            // Firings missed while the thread was busy make one tick, as a
            // toolkit timer's would.
            uint64_t fired = 0;
            if (read(fd, &fired, sizeof fired) == (ssize_t)sizeof fired && fired)
                timerCallback();
        });
    }
    {
        std::lock_guard<std::mutex> lock(s_set);
        period_ = milliseconds;
        phase_ = monotonic_now() + (int64_t)milliseconds * 1000000;
        setLocked(phase_, true);
        s_running_timer = this;
    }
    sched_setmainwake(&KivApplicationTimer::wake);
}

void KivApplicationTimer::setLocked(int64_t from, bool every)
{
    if (fd_ < 0 || period_ <= 0)
        return;
    const int64_t period = (int64_t)period_ * 1000000;
    struct itimerspec spec {};
    if (from != INT64_MAX) {
        int64_t at = phase_;
        if (from > at)
            at += (from - at + period - 1) / period * period;
        spec.it_value.tv_sec = at / 1000000000;
        spec.it_value.tv_nsec = at % 1000000000;
    }
    if (every) {
        spec.it_interval.tv_sec = period / 1000000000;
        spec.it_interval.tv_nsec = period % 1000000000;
    }
    // A time of nothing (no value) stops the file until it is set again.
    if (timerfd_settime(fd_, TFD_TIMER_ABSTIME, &spec, nullptr) != 0) {
        error("Kiv: the application timer cannot be set: %s", strerror(errno));
        return;
    }
    every_ = every;
}

void KivApplicationTimer::stopTimer()
{
    int fd;
    {
        std::lock_guard<std::mutex> lock(s_set);
        if (s_running_timer == this)
            s_running_timer = nullptr;
        fd = fd_;
        fd_ = -1;
        period_ = 0;
        every_ = false;
    }
    if (fd >= 0) {
        juce::LinuxEventLoop::unregisterFdCallback(fd);
        close(fd);
    }
}

bool KivApplicationTimer::isSleeping() const
{
    std::lock_guard<std::mutex> lock(s_set);
    return fd_ >= 0 && !every_;
}

void KivApplicationTimer::wake()
{
    std::lock_guard<std::mutex> lock(s_set);
    if (s_running_timer)
        s_running_timer->setLocked(monotonic_now(), true);
}

void KivApplicationTimer::sleepUntilDue()
{
    // The toolkit's own modal loops (menus, alerts) poll the display without
    // the queued events the tick hands on: they keep the period.
    if (juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0)
        return;
    const double now = systimer_gettime();
    const double due = sched_main_nextdue(period_);
    if (due < now + period_)
        return;
    {
        std::lock_guard<std::mutex> lock(s_set);
        // Further than some thirty years is never.
        const int64_t from = due - now < 1e12 ? monotonic_now() + (int64_t)((due - now) * 1e6)
                                              : INT64_MAX;
        setLocked(from, false);
    }
    if (!sched_main_sleep(due, period_)) {
        std::lock_guard<std::mutex> lock(s_set);
        setLocked(monotonic_now(), true);
    }
}

void KivApplicationTimer::timerCallback()
{
    sched_main_woke();
    {
        std::lock_guard<std::mutex> lock(s_set);
        // Woken at the time it slept for: every period again until it
        // finds nothing to do.
        if (!every_)
            setLocked(monotonic_now(), true);
    }
    kivtk::dispatchQueuedEvents();
    kiv_tick();
    sleepUntilDue();
}
