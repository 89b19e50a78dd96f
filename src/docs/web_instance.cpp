// web_instance.cpp: one kiv-webview program per web view, started with a
// socket of its own, its report lines read on the message thread as they
// come (the toolkit's loop watches the socket) and handed to the box's
// report functions. A line the program would never send, one past the
// bound, or the program's end, stops the instance with one error report.

#include "docs/web_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>

#include <juce_events/juce_events.h>

#include "docs/webview_lines.h"
#include "app/prefs_internal.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv_build_settings.h"
#include "platform/cfbundle.h"
#include "toolkit/utf8_text.h"
#include "tools/docsearch.h"

extern char** environ;

struct KivWeb {
    uint64_t serial = 0;
    void* context = nullptr;
    pid_t pid = 0;
    int fd = -1;
    bool freeing = false;
    bool ended = false;  // the program is gone or was stopped
    t_webview_reader reader;
    std::string out;  // what the socket would not take yet
    std::deque<std::string> queued;  // lines read, not yet handed to the box
    std::string failure;  // why the instance stopped, until the box hears it
    uint64_t nextquestion = 0;
    t_webtextfn title = nullptr, history = nullptr, error = nullptr, endedfn = nullptr;
    t_webresourcefn resource = nullptr;
    t_webschemefn scheme = nullptr;
    t_webfinishfn finish = nullptr;
    // The page's links: what it may still send now, when that was counted,
    // what was dropped since the last report of it, and whether that
    // report is due.
    double links = 0;
    std::chrono::steady_clock::time_point linktime{};
    long overrate = 0, toolong = 0, linebreak = 0;
    std::chrono::steady_clock::time_point lastdrop{};
    bool droptold = true;
};

namespace {

constexpr int kQuestionMs = 200;
// A page's kiv: and kivmessage: links: far more than a person clicks or a
// script sends at the display's rate, so that no page that works is held
// back, while one that sends links in a loop can neither make the box
// intern a symbol for each nor fill the console.
constexpr double kLinksPerSecond = 100;
constexpr double kLinksBurst = 100;
constexpr int kDropQuietMs = 1000;
// What the socket may hold back before the program counts as stuck.
constexpr size_t kOutMax = 1 << 20;

std::map<uint64_t, KivWeb*>& live()
{
    static std::map<uint64_t, KivWeb*> instances;
    return instances;
}

uint64_t s_serial = 0;
void (*s_observer)(KivWeb*, const char*) = nullptr;
std::mutex s_settings_lock;
std::string s_program;
std::vector<std::string> s_trusted;
bool s_trusted_set = false;

KivWeb* find_live(uint64_t serial)
{
    auto it = live().find(serial);
    return it == live().end() ? nullptr : it->second;
}

// ---- ended programs, reaped without waiting on the message thread ----

class Reaper : private juce::Timer {
public:
    static Reaper& get()
    {
        static Reaper* r = new Reaper;
        return *r;
    }
    void add(pid_t pid)
    {
        children_.push_back({pid, std::chrono::steady_clock::now() + std::chrono::seconds(5)});
        reap();
        if (!children_.empty() && !isTimerRunning())
            startTimer(250);
    }

private:
    struct Child {
        pid_t pid;
        std::chrono::steady_clock::time_point deadline;
    };
    void timerCallback() override
    {
        reap();
        if (children_.empty())
            stopTimer();
    }
    // A program that has not left once its socket closed is stopped.
    void reap()
    {
        const auto now = std::chrono::steady_clock::now();
        for (size_t i = 0; i < children_.size();) {
            Child& c = children_[i];
            int status = 0;
            pid_t r = waitpid(c.pid, &status, WNOHANG);
            if (r == c.pid || (r < 0 && errno == ECHILD)) {
                children_.erase(children_.begin() + (long)i);
                continue;
            }
            if (now > c.deadline)
                kill(c.pid, SIGKILL);
            ++i;
        }
    }
    std::vector<Child> children_;
};

std::string program_path()
{
    {
        std::lock_guard<std::mutex> hold(s_settings_lock);
        if (!s_program.empty())
            return s_program;
    }
    char folder[PATH_MAX];
    if (cfbundle_executablesfolder(folder, sizeof folder))
        return {};
    return std::string(folder) + "/kiv-webview";
}

void add_docs(short folder, std::vector<std::string>* out)
{
    short docs = 0;
    char name[PATH_NAME_SIZE], native[PATH_NAME_SIZE];
    if (!folder || path_getpath(folder, "docs", &docs) || !docs ||
        path_topathname(docs, "", name) || path_nameconform(name, native, 1, 5))
        return;
    out->push_back(native);
}

// The application's documentation folders: its own and the active
// translation's.
std::vector<std::string> docs_folders()
{
    {
        std::lock_guard<std::mutex> hold(s_settings_lock);
        if (s_trusted_set)
            return s_trusted;
    }
    std::vector<std::string> folders;
    add_docs(path_getsupportpath(), &folders);
    add_docs(translation_getfolder(), &folders);
    return folders;
}

// The documentation folders and the search's results folder, whose pages
// link to documents and patchers.
std::vector<std::string> trusted_folders()
{
    std::vector<std::string> folders = docs_folders();
    const std::string results = docsearch_resultsfolder();
    if (!results.empty())
        folders.push_back(results);
    return folders;
}

// Whether the path lies below the folder (compared as real paths).
bool below(const std::string& path, std::string folder)
{
    char real[PATH_MAX];
    if (!realpath(folder.c_str(), real))
        return false;
    folder = real;
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return path.compare(0, folder.size(), folder) == 0;
}

void end_instance(KivWeb* x);
void stop_with(KivWeb* x, const char* why);
void drain(uint64_t serial);

// Sends what the socket takes now and keeps the rest; never blocks.
void flush(KivWeb* x)
{
    while (!x->out.empty() && x->fd >= 0) {
        ssize_t n = send(x->fd, x->out.data(), x->out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            x->out.erase(0, (size_t)n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // The program has gone; its end is read from the socket.
        x->out.clear();
        return;
    }
    if (x->out.size() > kOutMax) {
        x->out.clear();
        stop_with(x, "the web view stopped reading what it was sent and was stopped");
    }
}

void command(KivWeb* x, const std::vector<std::string>& fields)
{
    if (!x || x->ended || x->fd < 0)
        return;
    const std::string line = webview_line(fields);
    if (line.size() - 1 > kWebviewLineMax) {
        error("jweb: a command of %lu bytes is too long for the web view",
              (unsigned long)line.size());
        return;
    }
    x->out += line;
    flush(x);
    // A program stopped for not reading is heard of once the command is sent.
    if (!x->failure.empty()) {
        const uint64_t serial = x->serial;
        juce::MessageManager::callAsync([serial] { drain(serial); });
    }
}

// Whether the page's next link is within the rate.
bool link_allowed(KivWeb* x)
{
    const auto now = std::chrono::steady_clock::now();
    if (x->linktime == std::chrono::steady_clock::time_point{})
        x->links = kLinksBurst;
    else
        x->links = std::min(kLinksBurst,
                            x->links + std::chrono::duration<double>(now - x->linktime).count() *
                                           kLinksPerSecond);
    x->linktime = now;
    if (x->links < 1)
        return false;
    x->links -= 1;
    return true;
}

// One console line for the links dropped since the last.
void tell_drops(KivWeb* x)
{
    const long total = x->overrate + x->toolong + x->linebreak;
    if (total) {
        std::string why;
        auto part = [&](long n, const char* text) {
            if (!n)
                return;
            if (!why.empty())
                why += ", ";
            why += std::to_string(n) + " " + text;
        };
        const std::string rate = "beyond " + std::to_string((int)kLinksPerSecond) + " a second";
        part(x->overrate, rate.c_str());
        part(x->toolong, "too long");
        part(x->linebreak, "holding a line break");
        error("jweb: %ld %s from the page %s dropped (%s)", total, total == 1 ? "link" : "links",
              total == 1 ? "was" : "were", why.c_str());
    }
    x->overrate = x->toolong = x->linebreak = 0;
    x->droptold = true;
}

void tell_drops_when_quiet(uint64_t serial)
{
    KivWeb* x = find_live(serial);
    if (!x)
        return;
    const auto quiet = std::chrono::steady_clock::now() - x->lastdrop;
    const auto wait = std::chrono::milliseconds(kDropQuietMs) - quiet;
    if (wait.count() > 0) {
        const int ms = (int)std::chrono::duration_cast<std::chrono::milliseconds>(wait).count();
        juce::Timer::callAfterDelay(ms + 1, [serial] { tell_drops_when_quiet(serial); });
        return;
    }
    tell_drops(x);
}

// The page's link was dropped: counted, and told once the page has been
// quiet for a second.
void note_drop(KivWeb* x, long* count)
{
    ++*count;
    x->lastdrop = std::chrono::steady_clock::now();
    if (!x->droptold)
        return;
    x->droptold = false;
    const uint64_t serial = x->serial;
    juce::Timer::callAfterDelay(kDropQuietMs, [serial] { tell_drops_when_quiet(serial); });
}

void page_link(KivWeb* x, int32_t kind, const std::string& text)
{
    if (!link_allowed(x)) {
        note_drop(x, &x->overrate);
        return;
    }
    switch (x->scheme(x->context, kind, text.c_str())) {
    case WebLink::toolong: note_drop(x, &x->toolong); break;
    case WebLink::linebreak: note_drop(x, &x->linebreak); break;
    default: break;
    }
}

void report_text(KivWeb* x, t_webtextfn fn, const std::string& text)
{
    if (fn && !x->freeing)
        fn(x->context, text.c_str());
}

// Hands one report to the box. The box may free the instance from inside.
void dispatch(KivWeb* x, const t_webreport& r)
{
    switch (r.kind) {
    case WebReportKind::title: report_text(x, x->title, r.text); break;
    case WebReportKind::history: report_text(x, x->history, r.text); break;
    case WebReportKind::error: report_text(x, x->error, r.text); break;
    case WebReportKind::resource:
        if (x->resource && !x->freeing)
            x->resource(x->context, r.counts[0], r.counts[1], r.counts[2]);
        break;
    case WebReportKind::scheme:
        if (x->scheme && !x->freeing)
            page_link(x, r.scheme, r.text);
        break;
    case WebReportKind::schemedropped:
        note_drop(x, link_allowed(x) ? &x->toolong : &x->overrate);
        break;
    case WebReportKind::finish:
        if (x->finish && !x->freeing)
            x->finish(x->context);
        break;
    case WebReportKind::answer:
    case WebReportKind::menu:
        // Answers come late only after their question gave up; the menu is
        // told for those who watch the lines.
        break;
    }
}

// The program's end, or a line that shows it is not doing what it should:
// it is stopped at once, and the box hears of it once, after the lines
// that came before.
void stop_with(KivWeb* x, const char* why)
{
    if (x->ended)
        return;
    end_instance(x);
    x->failure = why;
}

void on_readable(uint64_t serial);

void unwatch(KivWeb* x)
{
    if (x->fd >= 0) {
        juce::LinuxEventLoop::unregisterFdCallback(x->fd);
        close(x->fd);
        x->fd = -1;
    }
}

void end_instance(KivWeb* x)
{
    x->ended = true;
    unwatch(x);
    if (x->pid > 0) {
        kill(x->pid, SIGKILL);
        Reaper::get().add(x->pid);
        x->pid = 0;
    }
}

// Reads what the socket holds into the reader; false once the program's
// end was read.
bool read_socket(KivWeb* x)
{
    char buffer[16384];
    for (;;) {
        ssize_t n = read(x->fd, buffer, sizeof buffer);
        if (n > 0) {
            webview_reader_feed(&x->reader, buffer, (size_t)n);
            if ((size_t)n < sizeof buffer)
                return true;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        return false;
    }
}

// The lines read so far, each checked before it counts: false when the
// instance stopped.
bool take_lines(KivWeb* x)
{
    std::string line;
    for (;;) {
        WebviewRead r = webview_reader_next(&x->reader, &line);
        if (r == WebviewRead::none)
            return true;
        if (r == WebviewRead::toolong) {
            stop_with(x, "the web view sent a line longer than 16384 bytes and was stopped");
            return false;
        }
        t_webreport report;
        if (!webreport_parse(line, &report)) {
            stop_with(x, "the web view sent a line it should not and was stopped");
            return false;
        }
        x->queued.push_back(line);
    }
}

// Hands the queued lines to the box one at a time, as long as the instance
// lives through each, and then why it stopped, if it did.
void drain(uint64_t serial)
{
    for (;;) {
        KivWeb* x = find_live(serial);
        if (!x)
            return;
        if (x->queued.empty()) {
            if (x->failure.empty())
                return;
            const std::string why = std::move(x->failure);
            x->failure.clear();
            error("jweb: %s", why.c_str());
            report_text(x, x->endedfn ? x->endedfn : x->error, why);
            return;
        }
        std::string line = std::move(x->queued.front());
        x->queued.pop_front();
        if (s_observer)
            s_observer(x, line.c_str());
        if (!(x = find_live(serial)))
            return;
        t_webreport report;
        if (webreport_parse(line, &report))
            dispatch(x, report);
    }
}

void on_readable(uint64_t serial)
{
    KivWeb* x = find_live(serial);
    if (!x || x->fd < 0)
        return;
    flush(x);
    if (x->fd < 0) {
        drain(serial);
        return;
    }
    if (read_socket(x)) {
        take_lines(x);
    } else {
        take_lines(x);
        stop_with(x, "the web view's process ended");
    }
    drain(serial);
}

void watch(KivWeb* x)
{
    const uint64_t serial = x->serial;
    juce::LinuxEventLoop::registerFdCallback(x->fd, [serial](int) { on_readable(serial); },
                                             POLLIN);
}

// Asks the page and waits for its answer at most 200 ms, keeping the other
// lines that come meanwhile for the box, which hears them afterwards.
bool ask(KivWeb* x, const char* what)
{
    if (!x || x->ended || x->fd < 0)
        return false;
    const uint64_t id = ++x->nextquestion;
    const std::string idtext = std::to_string(id);
    command(x, {"can", idtext, what});
    const uint64_t serial = x->serial;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kQuestionMs);
    bool answer = false, answered = false;
    while (!answered && x->fd >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p = {x->fd, POLLIN, 0};
        int r = poll(&p, 1, (int)left.count());
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        const bool open = read_socket(x);
        const size_t before = x->queued.size();
        const bool good = take_lines(x);
        for (size_t i = before; i < x->queued.size();) {
            t_webreport report;
            if (webreport_parse(x->queued[i], &report) && report.kind == WebReportKind::answer &&
                report.id == id) {
                answer = report.yes;
                answered = true;
                x->queued.erase(x->queued.begin() + (long)i);
                continue;
            }
            ++i;
        }
        if (!good)
            break;
        if (!open) {
            stop_with(x, "the web view's process ended");
            break;
        }
    }
    // What came meanwhile reaches the box once this question has returned.
    if (!x->queued.empty() || !x->failure.empty())
        juce::MessageManager::callAsync([serial] { drain(serial); });
    return answer;
}

bool parse_count(const std::string& text, int32_t* out)
{
    if (text.empty() || text.size() > 10)
        return false;
    long long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    if (v > INT32_MAX)
        return false;
    *out = (int32_t)v;
    return true;
}

bool parse_kind(const std::string& text, int32_t* out)
{
    if (text != "0" && text != "1")
        return false;
    *out = text[0] - '0';
    return true;
}

bool is_text(const std::string& s) { return utf8_wellformed(s.data(), s.size()); }

}  // namespace

bool webreport_parse(const std::string& line, t_webreport* out)
{
    std::vector<std::string> f;
    if (!webview_split(line.data(), line.size(), &f) || f.empty())
        return false;
    for (const std::string& field : f)
        if (!is_text(field) || field.find('\0') != std::string::npos)
            return false;
    const std::string& word = f[0];
    *out = t_webreport();
    auto one_text = [&](WebReportKind kind) {
        if (f.size() != 2)
            return false;
        out->kind = kind;
        out->text = f[1];
        return true;
    };
    if (word == "title")
        return one_text(WebReportKind::title);
    if (word == "history")
        return one_text(WebReportKind::history);
    if (word == "error")
        return one_text(WebReportKind::error);
    if (word == "resource") {
        out->kind = WebReportKind::resource;
        return f.size() == 4 && parse_count(f[1], &out->counts[0]) &&
               parse_count(f[2], &out->counts[1]) && parse_count(f[3], &out->counts[2]);
    }
    if (word == "scheme") {
        out->kind = WebReportKind::scheme;
        if (f.size() != 3 || !parse_kind(f[1], &out->scheme))
            return false;
        out->text = f[2];
        return true;
    }
    if (word == "schemedropped") {
        out->kind = WebReportKind::schemedropped;
        return f.size() == 2 && parse_kind(f[1], &out->scheme);
    }
    if (word == "finish") {
        out->kind = WebReportKind::finish;
        return f.size() == 1;
    }
    if (word == "answer") {
        out->kind = WebReportKind::answer;
        int32_t id = 0;
        if (f.size() != 3 || !parse_count(f[1], &id) || (f[2] != "0" && f[2] != "1"))
            return false;
        out->id = (uint64_t)id;
        out->yes = f[2] == "1";
        return true;
    }
    if (word == "menu") {
        out->kind = WebReportKind::menu;
        out->items.assign(f.begin() + 1, f.end());
        return true;
    }
    return false;
}

KivWeb* NewKivWebInstance(unsigned long hostwindow, void* context)
{
    const std::string program = program_path();
    if (program.empty() || access(program.c_str(), X_OK) != 0) {
        error("jweb: the web view program %s cannot be run", program.c_str());
        return nullptr;
    }
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
        error("jweb: no socket for the web view (error %d)", errno);
        return nullptr;
    }
    // The program finds its end as descriptor 3; one already there would be
    // left as it is, close-on-exec and all.
    if (sv[1] == 3) {
        int moved = fcntl(sv[1], F_DUPFD_CLOEXEC, 10);
        close(sv[1]);
        sv[1] = moved;
    }
    fcntl(sv[0], F_SETFL, fcntl(sv[0], F_GETFL) | O_NONBLOCK);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, sv[1], 3);
    posix_spawn_file_actions_addclosefrom_np(&files, 4);
    // The child starts with the usual signal dispositions and no blocked
    // signals, whatever this process changed for itself.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD, SIGQUIT})
        sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> args = {program, "--fd", "3", "--host", std::to_string(hostwindow),
                                     "--parent", std::to_string((long)getpid()),
                                     "--version", KIV_VERSION_TEXT};
    for (const std::string& folder : trusted_folders()) {
        args.push_back("--trusted");
        args.push_back(folder);
    }
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    pid_t pid = 0;
    int err = posix_spawn(&pid, program.c_str(), &files, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attr);
    close(sv[1]);
    if (err) {
        close(sv[0]);
        error("jweb: the web view program could not start (error %d)", err);
        return nullptr;
    }
    auto* x = new KivWeb;
    x->serial = ++s_serial;
    x->context = context;
    x->pid = pid;
    x->fd = sv[0];
    live()[x->serial] = x;
    watch(x);
    return x;
}

void FreeKivWebInstance(KivWeb* x)
{
    if (!x)
        return;
    x->freeing = true;
    tell_drops(x);
    live().erase(x->serial);
    unwatch(x);
    // The program leaves when its socket closes; the reaper sees to it.
    if (x->pid > 0)
        Reaper::get().add(x->pid);
    delete x;
}

void SetTitleCallback(KivWeb* x, t_webtextfn fn) { if (x) x->title = fn; }
void SetResourceCallback(KivWeb* x, t_webresourcefn fn) { if (x) x->resource = fn; }
void SetHistoryCallback(KivWeb* x, t_webtextfn fn) { if (x) x->history = fn; }
void SetErrorCallback(KivWeb* x, t_webtextfn fn) { if (x) x->error = fn; }
void SetKivUrlCallback(KivWeb* x, t_webschemefn fn) { if (x) x->scheme = fn; }
void SetFinishLoadCallback(KivWeb* x, t_webfinishfn fn) { if (x) x->finish = fn; }
void SetEndedCallback(KivWeb* x, t_webtextfn fn) { if (x) x->endedfn = fn; }

void CutSelected(KivWeb* x) { command(x, {"cut"}); }
void CopySelected(KivWeb* x) { command(x, {"copy"}); }
void PasteSelected(KivWeb* x) { command(x, {"paste"}); }
void SelectAll(KivWeb* x) { command(x, {"selectall"}); }

long CanCut(KivWeb* x) { return ask(x, "cut") ? 1 : 0; }
long CanCopy(KivWeb* x) { return ask(x, "copy") ? 1 : 0; }
long CanPaste(KivWeb* x) { return ask(x, "paste") ? 1 : 0; }
long CanSelectAll(KivWeb*) { return 1; }

void SearchForward(KivWeb* x, const char* text, long isnew)
{
    command(x, {"find", text ? text : "", isnew ? "1" : "0", "forward"});
}

void SearchBackward(KivWeb* x, const char* text, long isnew)
{
    command(x, {"find", text ? text : "", isnew ? "1" : "0", "backward"});
}

void webinstance_navigate(KivWeb* x, const char* url) { command(x, {"load", url ? url : ""}); }
void webinstance_reload(KivWeb* x) { command(x, {"reload"}); }

long webinstance_pid(KivWeb* x) { return x && !x->ended ? (long)x->pid : 0; }

void webinstance_script(KivWeb* x, const char* script)
{
    command(x, {"script", script ? script : ""});
}

void webinstance_setobserver(void (*fn)(KivWeb*, const char*)) { s_observer = fn; }

void webinstance_setprogram(const char* path)
{
    std::lock_guard<std::mutex> hold(s_settings_lock);
    s_program = path ? path : "";
}

std::vector<std::string> webinstance_trustedfolders(void) { return trusted_folders(); }

bool webinstance_indocs(const char* path)
{
    char real[PATH_MAX];
    if (!path || path[0] != '/' || !realpath(path, real))
        return false;
    for (const std::string& folder : docs_folders())
        if (below(real, folder))
            return true;
    return false;
}

void webinstance_settrustedfolders(const std::vector<std::string>& folders)
{
    std::lock_guard<std::mutex> hold(s_settings_lock);
    s_trusted = folders;
    s_trusted_set = !folders.empty();
}
