// runtime_windows_test.cpp: the application as a user meets it, on a display
// of the test process's own (Xvfb and openbox): the real runtime in a fresh
// home, driven by keys and clicks sent through the X server (xdotool), its
// windows found and looked at through the server. Quitting with unsaved text
// windows answered each way, the text window's Save from the menu and by
// key, the first menu opened in a fresh window, what a first start leaves
// on the console, the console shown when nothing else would be and the run
// ended with the last window, the reasons shown for documents that cannot
// be opened, and the console's Save.

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <regex.h>
#include <signal.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "runtime/runtime_process.h"
#include "support/own_display.h"

namespace {

namespace fs = std::filesystem;

// Every wait is for a stated event; the bound is generous, as the machine
// may be busy, and is reached only on failure.
constexpr int kLimitSeconds = 60;

bool wait_until(const std::function<bool()>& holds, int limit_seconds = kLimitSeconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limit_seconds);
    for (;;) {
        if (holds())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::string command_output(const std::string& command)
{
    std::string out;
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return out;
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

int run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

std::string pictures_folder()
{
    fs::create_directories(KIV_RUNTIME_WINDOW_PICTURES);
    return KIV_RUNTIME_WINDOW_PICTURES;
}

void keep_screen(const std::string& name)
{
    run("import -window root '" + pictures_folder() + "/" + name + "'");
}

// A window can go between its listing and a look at it; the default
// handler would end the test process on that error.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// One connection to the server for looking at windows and pixels.
class Server {
public:
    Server() : d_(XOpenDisplay(nullptr)) { XSetErrorHandler(ignore_x_error); }
    ~Server()
    {
        if (d_)
            XCloseDisplay(d_);
    }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;
    bool ok() const { return d_ != nullptr; }

    struct Place {
        Window id = 0;
        int x = 0, y = 0, width = 0, height = 0;
    };

    // The client windows the manager shows whose name holds the text, with
    // where they are on the screen.
    // Looked up here rather than with `xdotool search`, which gives up
    // with nothing found when a window it is reading goes meanwhile, as
    // the runtime's menus and alerts do all the time. The text is an
    // extended regular expression matched without case, as xdotool's.
    std::vector<Place> named(const std::string& text)
    {
        std::vector<Place> out;
        regex_t pattern;
        if (regcomp(&pattern, text.c_str(), REG_EXTENDED | REG_ICASE | REG_NOSUB) != 0)
            return out;
        XSync(d_, False);
        collect(DefaultRootWindow(d_), pattern, out);
        regfree(&pattern);
        return out;
    }

    // Where the window is on the screen now, or no id when it is not shown.
    Place place(Window id)
    {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d_, id, &a) || a.map_state != IsViewable)
            return {};
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(d_, id, DefaultRootWindow(d_), 0, 0, &x, &y, &child);
        return {id, x, y, a.width, a.height};
    }

    Window active()
    {
        Atom prop = XInternAtom(d_, "_NET_ACTIVE_WINDOW", False);
        Atom type;
        int format;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        Window w = 0;
        XSync(d_, False);
        if (XGetWindowProperty(d_, DefaultRootWindow(d_), prop, 0, 1, False, XA_WINDOW, &type,
                               &format, &n, &after, &data) == Success &&
            n == 1 && data)
            w = *(Window*)data;
        if (data)
            XFree(data);
        return w;
    }

    // Asks the manager to make the window the active one, as a task bar
    // does: `xdotool windowactivate` also switches to the desktop it reads
    // for the window, and a read that fails meanwhile showed an empty one.
    void activate(Window w)
    {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = w;
        ev.xclient.message_type = XInternAtom(d_, "_NET_ACTIVE_WINDOW", False);
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = 2;  // from a pager or task bar
        ev.xclient.data.l[1] = CurrentTime;
        XSendEvent(d_, DefaultRootWindow(d_), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &ev);
        XSync(d_, False);
    }

    // The window with the keyboard focus, as the server has it.
    Window focused()
    {
        Window w = 0;
        int revert = 0;
        XSync(d_, False);
        XGetInputFocus(d_, &w, &revert);
        return w;
    }

    // The colours of a row of the screen, 0xRRGGBB each.
    std::vector<unsigned long> row(int x, int y, int width)
    {
        std::vector<unsigned long> out;
        XImage* image = XGetImage(d_, DefaultRootWindow(d_), x, y, (unsigned)width, 1, AllPlanes,
                                  ZPixmap);
        if (!image)
            return out;
        for (int i = 0; i < width; i++)
            out.push_back(XGetPixel(image, i, 0) & 0xffffff);
        XDestroyImage(image);
        return out;
    }

private:
    // The window's title as the manager shows it: its UTF-8 name, else its
    // older one.
    std::string title(Window w)
    {
        std::string name;
        Atom type;
        int format;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d_, w, XInternAtom(d_, "_NET_WM_NAME", False), 0, 1024, False,
                               XInternAtom(d_, "UTF8_STRING", False), &type, &format, &n, &after,
                               &data) == Success &&
            data && format == 8)
            name.assign(reinterpret_cast<char*>(data), n);
        if (data)
            XFree(data);
        if (name.empty()) {
            XTextProperty p{};
            if (XGetWMName(d_, w, &p) && p.value && p.format == 8)
                name.assign(reinterpret_cast<char*>(p.value), p.nitems);
            if (p.value)
                XFree(p.value);
        }
        return name;
    }
    // Every shown window below w whose title matches, w's own first; a
    // window gone meanwhile lists no children and is skipped, and so is one
    // mapped wholly off the screen (the manager's own, named for it).
    void collect(Window w, const regex_t& pattern, std::vector<Place>& out)
    {
        const std::string name = title(w);
        if (!name.empty() && regexec(&pattern, name.c_str(), 0, nullptr, 0) == 0) {
            Place p = place(w);
            const int screen_w = DisplayWidth(d_, DefaultScreen(d_));
            const int screen_h = DisplayHeight(d_, DefaultScreen(d_));
            if (p.id && p.x + p.width > 0 && p.y + p.height > 0 && p.x < screen_w && p.y < screen_h)
                out.push_back(p);
        }
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(d_, w, &root, &parent, &children, &count))
            return;
        for (unsigned int i = 0; i < count; i++)
            collect(children[i], pattern, out);
        if (children)
            XFree(children);
    }

    Display* d_;
};

bool dark(unsigned long c)
{
    int r = (int)(c >> 16) & 255, g = (int)(c >> 8) & 255, b = (int)c & 255;
    return r + g + b < 3 * 110;
}

// The runs of dark pixels in a row, as [start, end) pairs, gaps of fewer
// than `join` pixels closed: the words of a line of text.
std::vector<std::pair<int, int>> words(const std::vector<unsigned long>& row, int join)
{
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < (int)row.size(); i++) {
        if (!dark(row[i]))
            continue;
        if (!out.empty() && i - out.back().second < join)
            out.back().second = i + 1;
        else
            out.push_back({i, i + 1});
    }
    return out;
}

void click(int x, int y)
{
    ASSERT_EQ(run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
                  " click 1"),
              0);
}

void keys(const std::string& names)
{
    ASSERT_EQ(run("xdotool key --clearmodifiers " + names), 0) << names;
}

void type_text(const std::string& text)
{
    ASSERT_EQ(run("xdotool type --delay 30 '" + text + "'"), 0) << text;
}

// Names the file in the save panel that shows and confirms it: the name
// box has the keys; Return is pressed again while the panel stays, as the
// panel may take the first one before it has read what was typed.
::testing::AssertionResult save_as(const std::string& path,
                                   const std::function<std::vector<unsigned long>()>& panels)
{
    if (panels().empty())
        return ::testing::AssertionFailure() << "no save panel shows";
    if (run("xdotool key --clearmodifiers ctrl+a") != 0)
        return ::testing::AssertionFailure() << "xdotool could not press Ctrl+A";
    if (run("xdotool type --delay 30 '" + path + "'") != 0)
        return ::testing::AssertionFailure() << "xdotool could not type the name";
    for (int attempt = 0; attempt < 10; attempt++) {
        run("xdotool key --clearmodifiers Return");
        if (wait_until([&] { return panels().empty(); }, 5))
            return ::testing::AssertionSuccess();
    }
    keep_screen("save-panel-stays.png");
    return ::testing::AssertionFailure() << "the save panel stays after Return";
}

bool has_ended(pid_t pid)
{
    siginfo_t info{};
    if (waitid(P_PID, (id_t)pid, &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return true;
    return info.si_pid == pid;
}

// A runtime on this display in a home of its own, ended with the test
// however the test ends.
struct App {
    RuntimeProcess process;
    Server server;
    std::string root;
    bool own_root;

    // A launcher that runs the runtime as another user gets a home open to
    // every user. A root given is a home an earlier run used, and is the
    // caller's to remove.
    explicit App(const std::vector<std::string>& args = {},
                 const std::vector<std::string>& launcher = {}, const std::string& kept = {})
        : root(kept.empty() ? runtime_make_root() : kept), own_root(kept.empty())
    {
        RuntimeOptions options;
        options.root = root;
        options.launcher = launcher;
        if (!launcher.empty()) {
            fs::create_directories(home() + "/.config");
            fs::create_directories(home() + "/.local/share");
            for (const auto& entry : fs::recursive_directory_iterator(root))
                fs::permissions(entry.path(), fs::perms::all);
            fs::permissions(root, fs::perms::all);
        }
        process = runtime_start(args, options);
    }
    ~App()
    {
        if (process.pid > 0 && !has_ended(process.pid))
            kill(-process.pid, SIGKILL);
        runtime_finish(process, kLimitSeconds);
        if (own_root)
            runtime_remove_root(root);
    }
    std::string home() const { return root + "/home"; }
    // What a runtime that has ended said, to tell a crash from a quit.
    std::string ended_saying()
    {
        if (process.pid <= 0 || !has_ended(process.pid))
            return {};
        const RuntimeRun r = runtime_finish(process, 5);
        return "; exit " + std::to_string(r.exit_code) + ", signal " + std::to_string(r.signal) + ":\n" +
               r.output + r.syslog;
    }

    // Waits for a window of the manager whose name holds the text, and for
    // it to be the active one, so the keys sent next reach it.
    Server::Place window(const std::string& text)
    {
        Server::Place found;
        bool seen = wait_until([&] {
            auto list = server.named(text);
            if (list.empty())
                return false;
            found = list.back();
            for (auto& p : list)
                if (p.id == server.active())
                    found = p;
            return found.id == server.active() && server.focused() == found.id;
        });
        if (!seen)
            keep_screen("no-active-window.png");
        EXPECT_TRUE(seen) << "no active window named \"" << text << "\" (" << server.named(text).size()
                          << " shown so named; active " << server.active() << ", focused "
                          << server.focused() << "; a menu " << (server.named("^menu$").empty() ? "not " : "")
                          << "shown; the runtime " << (has_ended(process.pid) ? "ended" : "runs") << ")"
                          << ended_saying();
        return seen ? found : Server::Place{};
    }
    // The save question: a window of the toolkit's own, which the manager
    // does not frame; it takes the keys itself once it shows.
    Server::Place alert(const std::string& text)
    {
        Server::Place found;
        bool seen = wait_until([&] {
            auto list = server.named(text);
            if (list.empty())
                return false;
            found = list.back();
            return server.focused() == found.id;
        });
        EXPECT_TRUE(seen) << "no focused alert named \"" << text << "\"";
        return seen ? found : Server::Place{};
    }
    std::vector<unsigned long> save_panels()
    {
        std::vector<unsigned long> ids;
        for (auto& p : server.named("^Save$"))
            ids.push_back(p.id);
        return ids;
    }
    bool gone(const std::string& text)
    {
        return wait_until([&] { return server.named(text).empty(); });
    }
    bool ended(int limit_seconds = kLimitSeconds)
    {
        return wait_until([&] { return has_ended(process.pid); }, limit_seconds);
    }
};

const std::string kExample = std::string(KIV_EXAMPLES_DIR) + "/hello.kivpat";

// What the console shows, read as a user reads it: select all, copy. Asked
// again until the copy holds the text, as rows arrive a tick after posting.
std::string console_text(const std::string& wanted)
{
    std::string copied;
    wait_until([&] {
        keys("ctrl+a");
        keys("ctrl+c");
        copied = command_output("timeout 10 xclip -o -selection clipboard");
        return copied.find(wanted) != std::string::npos;
    });
    return copied;
}

void write_bytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string text_of(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream t;
    t << in.rdbuf();
    return t.str();
}

// The save question's title names the window.
const char* const kQuestion = "^Save changes to";

// Types the keys until one more window named `name` shows: keys typed
// while the toolkit is still taking the focus in can go unheard.
bool keys_for_window(App& app, const std::string& names, const std::string& name)
{
    size_t before = app.server.named(name).size();
    for (int attempt = 0; attempt < 6; attempt++) {
        if (run("xdotool key --clearmodifiers " + names) != 0)
            return false;
        if (wait_until([&] { return app.server.named(name).size() > before; }, 10))
            return true;
    }
    keep_screen("no-window-after-" + names + ".png");
    return false;
}

// Opens a new text window and types into it; its title is "Untitled" and
// what follows in the order they were opened.
void new_text(App& app, const std::string& text)
{
    ASSERT_TRUE(keys_for_window(app, "ctrl+shift+n", "Untitled")) << "no new text window";
    ASSERT_NE(app.window("Untitled").id, 0u);
    type_text(text);
}

// The buttons of the alert shown as the window `alert`: the dark words of
// the row through their labels, left to right ("Save", "Cancel",
// "Don't Save"), found from the bottom up as the first row with three.
std::vector<std::pair<int, int>> alert_buttons(Server& s, const Server::Place& alert, int* row_y)
{
    // Inside the alert's own outline.
    const int left = alert.x + 4, width = alert.width - 8;
    for (int y = alert.y + alert.height - 4; y > alert.y + alert.height / 2; y--) {
        auto w = words(s.row(left, y, width), 14);
        if (w.size() == 3) {
            // A few pixels above the buttons' lower edges: inside them.
            *row_y = y - 4;
            for (auto& p : w) {
                p.first += left;
                p.second += left;
            }
            return w;
        }
    }
    return {};
}

enum class Answer { save, dontsave, cancel };

const char* name_of(Answer a)
{
    return a == Answer::save ? "Save" : a == Answer::dontsave ? "Don't Save" : "Cancel";
}

// Answers the save question that shows now as a user does: Return saves
// (and a name typed into the save panel, Return again), Escape cancels,
// "Don't Save" is clicked.
void answer(App& app, Answer a, const std::string& savename, const std::string& picture)
{
    Server::Place alert = app.alert(kQuestion);
    ASSERT_NE(alert.id, 0u);
    // Painted: the labels show on the bottom row. The alert is looked up
    // again each time, since it can still be moved to its place after it
    // has taken the focus.
    int y = 0;
    std::vector<std::pair<int, int>> buttons;
    const Window id = alert.id;
    const bool painted = wait_until([&] {
        alert = app.server.place(id);
        return alert.id && (buttons = alert_buttons(app.server, alert, &y)).size() == 3;
    });
    if (!painted)
        keep_screen("alert-without-buttons.png");
    ASSERT_TRUE(painted) << "the alert shows no three buttons";
    if (!picture.empty())
        keep_screen(picture);
    if (a == Answer::cancel) {
        keys("Escape");
    } else if (a == Answer::dontsave) {
        click((buttons[2].first + buttons[2].second) / 2, y);
    } else {
        keys("Return");
        ASSERT_NE(app.window("^Save$").id, 0u);
        ASSERT_TRUE(save_as(savename, [&] { return app.save_panels(); })) << savename;
    }
}

struct QuitCase {
    int windows;
    Answer first;
    bool quits;
};

class RuntimeQuit : public ::testing::TestWithParam<QuitCase> {};

}  // namespace

// Ctrl+Q with unsaved text windows asks about each; Save and Don't Save
// close the window and go on to the next, and with the last the process
// ends; Cancel keeps every window and the process.
TEST_P(RuntimeQuit, EachAnswerToTheSaveQuestionEndsOrKeepsTheRun)
{
    const QuitCase c = GetParam();
    App app({kExample});
    ASSERT_GT(app.process.pid, 0);
    ASSERT_TRUE(app.server.ok());
    ASSERT_NE(app.window("^hello$").id, 0u);
    for (int i = 0; i < c.windows; i++)
        ASSERT_NO_FATAL_FAILURE(new_text(app, "line " + std::to_string(i + 1)));
    keys("ctrl+q");
    const std::string tag = std::to_string(c.windows) + "-" +
                            (c.first == Answer::save ? "save" : c.first == Answer::dontsave ? "dontsave" : "cancel");
    for (int i = 0; i < c.windows; i++) {
        ASSERT_NO_FATAL_FAILURE(answer(app, c.first, app.home() + "/saved" + std::to_string(i + 1) + ".txt",
                                       i == 0 ? "quit-question-" + tag + ".png" : ""));
        if (!c.quits)
            break;
    }
    if (c.quits) {
        EXPECT_TRUE(app.ended()) << name_of(c.first) << " with " << c.windows
                                 << " windows: the process did not end";
        if (c.first == Answer::save) {
            for (int i = 0; i < c.windows; i++) {
                EXPECT_TRUE(fs::exists(app.home() + "/saved" + std::to_string(i + 1) + ".txt"))
                    << "saved" << i + 1 << ".txt was not written";
            }
        }
    } else {
        ASSERT_TRUE(app.gone(kQuestion));
        // The windows stay, and the application answers: another new text
        // window opens.
        EXPECT_EQ(app.server.named("Untitled").size(), (size_t)c.windows);
        ASSERT_NO_FATAL_FAILURE(new_text(app, "more"));
        EXPECT_FALSE(has_ended(app.process.pid));
    }
}

INSTANTIATE_TEST_SUITE_P(OneAndTwoWindows, RuntimeQuit,
                         ::testing::Values(QuitCase{1, Answer::save, true},
                                           QuitCase{1, Answer::dontsave, true},
                                           QuitCase{1, Answer::cancel, false},
                                           QuitCase{2, Answer::save, true},
                                           QuitCase{2, Answer::dontsave, true},
                                           QuitCase{2, Answer::cancel, false}));

namespace {

// The names of the menu bar of a window, as [start, end) on the screen, and
// the row to click them at: the first row below the window's top with at
// least three words, where the names' tallest letters begin. The names are
// read from the dark columns of the ten rows from there: one row alone cuts
// a name wherever the tops of its letters stand apart, and a name cut so
// moves every name after it along the list.
std::vector<std::pair<int, int>> menu_bar_spans(Server& s, const Server::Place& w, int* row_y)
{
    for (int y = w.y + 2; y < w.y + 40; y++) {
        if (words(s.row(w.x, y, w.width), 7).size() < 3)
            continue;
        std::vector<unsigned long> band((size_t)w.width, 0xffffff);
        for (int dy = 0; dy < 10; dy++) {
            const auto r = s.row(w.x, y + dy, w.width);
            for (size_t i = 0; i < r.size() && i < band.size(); i++)
                if (dark(r[i]))
                    band[i] = 0;
        }
        auto found = words(band, 7);
        for (auto& p : found) {
            p.first += w.x;
            p.second += w.x;
        }
        *row_y = y;
        return found;
    }
    return {};
}

// The middle of each name of the window's menu bar, and the row.
std::vector<int> menu_bar_words(Server& s, const Server::Place& w, int* row_y)
{
    std::vector<int> middles;
    for (const auto& p : menu_bar_spans(s, w, row_y))
        middles.push_back((p.first + p.second) / 2);
    return middles;
}

// Where the menu window that shows begins on the screen, or -1: the
// toolkit names its pop-up window "menu".
int menu_left(Server& s)
{
    for (auto& p : s.named("^menu$"))
        if (p.height > 40 && p.width > 60)
            return p.x;
    return -1;
}

// A menu that shows.
bool menu_showing(Server& s) { return menu_left(s) >= 0; }

// Opens a menu of the window's bar with a click on its name, the word-th
// from the left (the application's menu is 0, File 1, Help 6), once the bar
// shows at least `words` names dark, alike in two looks running: a window
// just made active paints its bar's names from grey to dark, and a look in
// between counts fewer. The window is looked up again at each look, as its
// bar can come after it first shows and move its top. The names read are
// given back in `names`, when asked for.
void open_bar_menu(App& app, const Server::Place& w, int word, size_t words = 3,
                   std::vector<std::pair<int, int>>* names = nullptr)
{
    int y = 0;
    std::vector<std::pair<int, int>> spans, before;
    const bool drawn = wait_until([&] {
        const Server::Place now = app.server.place(w.id);
        if (!now.id)
            return false;
        before = spans;
        spans = menu_bar_spans(app.server, now, &y);
        return spans.size() >= words && spans == before;
    });
    if (!drawn)
        keep_screen("no-menu-bar.png");
    ASSERT_TRUE(drawn) << "no menu bar drawn";
    ASSERT_LT((size_t)word, spans.size());
    if (names)
        *names = spans;
    click((spans[(size_t)word].first + spans[(size_t)word].second) / 2, y);
}

// Opens the File menu of the window with a click on its name.
void open_file_menu(App& app, const Server::Place& w) { open_bar_menu(app, w, 1); }

// How the menu window that shows looks, every other row; empty when none
// shows.
std::vector<std::vector<unsigned long>> menu_look(Server& s)
{
    std::vector<std::vector<unsigned long>> rows;
    for (auto& p : s.named("^menu$"))
        if (p.height > 40 && p.width > 60) {
            for (int y = p.y; y < p.y + p.height; y += 2)
                rows.push_back(s.row(p.x, y, p.width));
            break;
        }
    return rows;
}

// The sampled row where the menu's highlighted item begins, or -1: the first
// of four sampled rows running (eight pixels) that are mostly not the menu's
// own background, which a line of names or a separator never is.
int highlighted_row(const std::vector<std::vector<unsigned long>>& look)
{
    std::map<unsigned long, size_t> counts;
    for (const auto& r : look)
        for (unsigned long c : r)
            counts[c]++;
    if (counts.empty())
        return -1;
    const unsigned long background =
        std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
            return a.second < b.second;
        })->first;
    int run = 0;
    for (size_t i = 0; i < look.size(); i++) {
        const auto& r = look[i];
        size_t other = 0;
        for (size_t x = 4; x + 4 < r.size(); x++)
            other += r[x] != background;
        const bool band = r.size() > 8 && other * 10 >= (r.size() - 8) * 7;
        run = band ? run + 1 : 0;
        if (run == 4)
            return (int)i - 3;
    }
    return -1;
}

// Chooses an item of a bar menu with the keys, as a user at the keyboard
// does: the menu is opened (again, should it not show), and each key pressed
// once the menu has taken the one before: an arrow key once the highlight
// has moved, Return once the menu has gone with its item. The toolkit takes
// a menu's keys through the window the menu belongs to, so each is sent only
// while that window has the keyboard focus. A menu that closed at its first
// key, or took none, is opened again.
void choose_from_bar_menu(App& app, const std::string& window, int word, const std::string& names)
{
    std::vector<std::string> presses;
    std::istringstream split(names);
    for (std::string k; split >> k;)
        presses.push_back(k);
    auto arrow = [](const std::string& k) { return k == "Down" || k == "Up"; };
    for (int attempt = 0; attempt < 3; attempt++) {
        Server::Place w = app.window(window);
        ASSERT_NE(w.id, 0u);
        // The seven names of a window's full bar.
        std::vector<std::pair<int, int>> names_read;
        ASSERT_NO_FATAL_FAILURE(open_bar_menu(app, w, word, 7, &names_read));
        // Painted: its rows show their names.
        if (!wait_until([&] {
                const auto look = menu_look(app.server);
                return std::any_of(look.begin(), look.end(),
                                   [](const std::vector<unsigned long>& r) { return !words(r, 7).empty(); });
            }, 10))
            continue;
        // The menu of the name clicked: it opens under that name, its left
        // edge between the name before and this one. Keys for another menu
        // would choose another item (Down Down Down Return in the first one
        // quits).
        const int left = menu_left(app.server);
        const bool under = left <= names_read[(size_t)word].first &&
                           (word == 0 || left >= names_read[(size_t)word - 1].second);
        if (!under) {
            keep_screen("another-bar-menu.png");
            std::fprintf(stderr, "a menu opened at x %d, not under the name at %d: opened again\n", left,
                         names_read[(size_t)word].first);
            if (wait_until([&] { return app.server.focused() == w.id; }, 10))
                keys("Escape");
            wait_until([&] { return menu_look(app.server).empty(); }, 10);
            continue;
        }
        bool taken = true;
        for (size_t i = 0; i < presses.size() && taken; i++) {
            const int was = highlighted_row(menu_look(app.server));
            if (!wait_until([&] { return app.server.focused() == w.id; }, 10)) {
                // The manager moved the focus off the window: bring it back
                // and start over, as the keys would reach nobody.
                app.server.activate(w.id);
                taken = false;
                break;
            }
            keys(presses[i]);
            if (presses[i] == "Return") {
                taken = wait_until([&] { return menu_look(app.server).empty(); }, 30);
                continue;
            }
            if (!arrow(presses[i]))
                continue;
            bool open = true;
            taken = wait_until([&] {
                const auto look = menu_look(app.server);
                open = !look.empty();
                const int now = highlighted_row(look);
                return !open || (now >= 0 && now != was);
            }, 10) && open;
            if (!taken && i > 0) {
                keep_screen("menu-took-no-key.png");
                FAIL() << "the menu took " << presses[i - 1] << " but not the " << presses[i] << " after it";
            }
        }
        if (taken)
            return;
        if (!menu_look(app.server).empty() && wait_until([&] { return app.server.focused() == w.id; }, 10))
            keys("Escape");
    }
    keep_screen("no-bar-menu.png");
    FAIL() << "the menu never showed or never took a key";
}

}  // namespace

// A text window saves from the File menu and by its keys: Ctrl+S asks for a
// name the first time, then writes; Save from the menu writes again;
// Ctrl+Shift+S writes a copy under a new name.
TEST(RuntimeMenus, ATextWindowSavesFromTheMenuAndByKey)
{
    App app({kExample});
    ASSERT_GT(app.process.pid, 0);
    ASSERT_NE(app.window("^hello$").id, 0u);
    ASSERT_NO_FATAL_FAILURE(new_text(app, "first"));
    const std::string first = app.home() + "/notes.txt", second = app.home() + "/copy.txt";

    keys("ctrl+s");
    ASSERT_NE(app.window("^Save$").id, 0u);
    ASSERT_TRUE(save_as(first, [&] { return app.save_panels(); }));
    ASSERT_TRUE(wait_until([&] { return text_of(first).find("first") != std::string::npos; }))
        << "Ctrl+S wrote nothing";

    Server::Place w = app.window("notes.txt");
    ASSERT_NE(w.id, 0u);
    type_text(" second");
    ASSERT_NO_FATAL_FAILURE(open_file_menu(app, w));
    if (!wait_until([&] { return menu_showing(app.server); })) {
        // A runtime that has gone shows no menu either: what it said then.
        keep_screen("no-file-menu.png");
        const bool ended = has_ended(app.process.pid);
        const RuntimeRun r = runtime_finish(app.process, 5);
        FAIL() << "no menu showed" << (ended ? "; the runtime had ended:\n" + r.output : "");
    }
    keep_screen("text-window-file-menu.png");
    // New Text, Open..., Open as Text..., Open Recent, Close, Save.
    for (int i = 0; i < 6; i++)
        keys("Down");
    keys("Return");
    ASSERT_TRUE(wait_until([&] { return text_of(first).find("second") != std::string::npos; }))
        << "Save from the menu wrote nothing";

    ASSERT_NE(app.window("notes.txt").id, 0u);
    keys("ctrl+shift+s");
    ASSERT_NE(app.window("^Save$").id, 0u);
    ASSERT_TRUE(save_as(second, [&] { return app.save_panels(); }));
    ASSERT_TRUE(wait_until([&] { return text_of(second).find("second") != std::string::npos; }))
        << "Ctrl+Shift+S wrote nothing";
}

namespace {

// The shared-memory images the runtime paints its windows through, one for
// each window that holds one now: the toolkit lets a window's image go after
// a few idle seconds and makes a new one at its next paint.
int paint_images(pid_t pid)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    int count = 0;
    for (std::string line; std::getline(maps, line);)
        if (line.find("SYSV") != std::string::npos)
            count++;
    return count;
}

}  // namespace

// The first menu opened in a fresh window opens and stays open. The click
// comes with the pointer, once the window has sat idle long enough for the
// toolkit to let its paint image go: the paint that follows the click asks
// the window manager for the window's bounds again, and the manager's answer
// closed the menu. Over several fresh starts, each in a new home.
TEST(RuntimeMenus, TheFirstMenuInAFreshWindowStaysOpen)
{
    for (int start = 1; start <= 3; start++) {
        SCOPED_TRACE("start " + std::to_string(start));
        App app({kExample});
        ASSERT_GT(app.process.pid, 0);
        ASSERT_TRUE(app.server.ok());
        pid_t pid = runtime_pid(app.process);
        ASSERT_GT(pid, 0);
        ASSERT_NE(app.window("^hello$").id, 0u);
        // Nothing under the pointer repaints while the window idles.
        ASSERT_EQ(run("xdotool mousemove 1279 799"), 0);
        bool shared = false;
        ASSERT_TRUE(wait_until([&] {
            int n = paint_images(pid);
            shared = shared || n > 0;
            return n == 0;
        })) << "the window never went idle";
        // Where the manager has put the window by now, and its bar: the
        // application's menu, File, Edit, Options, Extras, Window, Help.
        Server::Place w = app.window("^hello$");
        ASSERT_NE(w.id, 0u);
        int y = 0;
        std::vector<int> names;
        ASSERT_TRUE(wait_until([&] {
            w = app.server.place(w.id);
            return w.id && (names = menu_bar_words(app.server, w, &y)).size() >= 7;
        })) << "no menu bar drawn";
        click(names[1], y);
        if (!wait_until([&] { return menu_showing(app.server); })) {
            keep_screen("no-first-menu-" + std::to_string(start) + ".png");
            FAIL() << "no menu showed";
        }
        // The window and its menu have painted since, the window through a
        // new image: its request for its bounds has gone to the manager.
        if (shared) {
            ASSERT_TRUE(wait_until([&] { return paint_images(pid) >= 2; }))
                << "the window did not paint again";
        }
        // The manager's answer, and the toolkit's closing of the menu after
        // it, came within some tens of milliseconds.
        for (int look = 0; look < 20; look++) {
            ASSERT_TRUE(menu_showing(app.server)) << "the menu closed after " << look * 100 << " ms";
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (start == 1)
            keep_screen("first-menu-after-start.png");
        keys("Escape");
    }
}

// A first start in a new home posts none of the start-up errors: the
// optional settings files are missing quietly and every bundle the
// application ships loads. What the console holds is read as a user would:
// F2, select all, copy.
TEST(RuntimeConsole, AFreshStartPostsNoStartUpError)
{
    App app({kExample});
    ASSERT_GT(app.process.pid, 0);
    ASSERT_NE(app.window("^hello$").id, 0u);
    ASSERT_TRUE(keys_for_window(app, "F2", "^Kiv$")) << "no console";
    ASSERT_NE(app.window("^Kiv$").id, 0u);
    // The example's last line is in once the copy holds it.
    const std::string copied = console_text("the tick comes every");
    ASSERT_NE(copied.find("the tick comes every"), std::string::npos)
        << "the console never held the example's lines: " << copied;
    keep_screen("fresh-start-console.png");
    for (const char* error : {"can't open", "unable to load", "kivboxcolors.txt",
                              "kivdialogpaths.txt", "fseventwatcher"})
        EXPECT_EQ(copied.find(error), std::string::npos) << error << " in: " << copied;
}

namespace {

const std::string kStill = std::string(KIV_RUNTIME_FIXTURES) + "/still.kivpat";

// Closes the window as the user does until it has gone: keys typed while
// the toolkit is still taking the focus in can go unheard.
bool close_until_gone(App& app, const Server::Place& w, const std::string& name,
                      const std::string& how)
{
    for (int attempt = 0; attempt < 6; attempt++) {
        if (how == "manager")
            run("wmctrl -i -c " + std::to_string(w.id));
        else
            run("xdotool key --clearmodifiers " + how);
        if (wait_until([&] { return app.server.named(name).empty(); }, 10))
            return true;
    }
    keep_screen("window-stayed.png");
    return false;
}

// Waits for the process to end by itself and gives its exit status.
int exit_status(App& app)
{
    if (!app.ended()) {
        keep_screen("run-did-not-end.png");
        return -1;
    }
    RuntimeRun run = runtime_finish(app.process, kLimitSeconds);
    return run.signal ? -run.signal : run.exit_code;
}

}  // namespace

// With no document named, the console is the window the run shows, and
// closing it, the last window on the screen, ends the run with status 0.
TEST(RuntimeNoWindowLeft, WithNoDocumentTheConsoleShowsAndClosingItQuits)
{
    App app;
    ASSERT_GT(app.process.pid, 0);
    ASSERT_TRUE(app.server.ok());
    Server::Place console = app.window("^Kiv$");
    ASSERT_NE(console.id, 0u) << "no console at start";
    keep_screen("console-at-start.png");
    ASSERT_TRUE(close_until_gone(app, console, "^Kiv$", "ctrl+w"));
    EXPECT_EQ(exit_status(app), 0);
}

// The only patcher window closed by the user, with Ctrl+W or through the
// window manager, ends the run with status 0 (the patcher asks nothing).
TEST(RuntimeNoWindowLeft, ClosingTheOnlyPatcherWindowEndsTheRun)
{
    for (const char* how : {"ctrl+w", "manager"}) {
        SCOPED_TRACE(how);
        App app({kStill});
        ASSERT_GT(app.process.pid, 0);
        Server::Place w = app.window("^still$");
        ASSERT_NE(w.id, 0u);
        ASSERT_TRUE(close_until_gone(app, w, "^still$", how));
        EXPECT_EQ(exit_status(app), 0);
    }
}

namespace {

// The shared memory segments a process made, each with its mode bits, as the
// system lists them.
std::vector<unsigned> segments_made_by(pid_t pid)
{
    std::ifstream table("/proc/sysvipc/shm");
    std::vector<unsigned> modes;
    std::string line;
    std::getline(table, line);  // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        long long key = 0, id = 0, size = 0;
        std::string perms;
        long cpid = 0;
        if (fields >> key >> id >> perms >> size >> cpid && cpid == pid)
            modes.push_back((unsigned)std::stoul(perms, nullptr, 8));
    }
    return modes;
}

}  // namespace

// The images a window is painted through in shared memory are the user's
// alone, and go with the run even when it is killed: they stayed in the
// system, readable by everyone, until the next boot.
TEST(RuntimeWindowImages, AKilledRunLeavesNoSharedImageBehind)
{
    pid_t pid = 0;
    {
        App app({kStill});
        ASSERT_GT(app.process.pid, 0);
        pid = runtime_pid(app.process);
        ASSERT_GT(pid, 0);
        Server::Place w = app.window("^still$");
        ASSERT_NE(w.id, 0u);
        // A window idle for a while lets its image go; a new size paints it
        // again through a new one.
        std::vector<unsigned> modes;
        int width = 500;
        ASSERT_TRUE(wait_until([&] {
            modes = segments_made_by(pid);
            if (modes.empty()) {
                width = width == 500 ? 520 : 500;
                run("xdotool windowsize " + std::to_string(w.id) + " " + std::to_string(width) +
                    " 400");
            }
            // A segment is seen between its making and its attaching now and
            // then; it is marked for removal just after.
            return !modes.empty() && std::all_of(modes.begin(), modes.end(), [](unsigned m) {
                return (m & SHM_DEST) != 0;
            });
        })) << "no shared image, or one that stays once the run is gone";
        for (unsigned mode : modes)
            EXPECT_EQ(mode & 0077, 0u) << "others may read or write the image";
    }  // the fixture kills the run
    EXPECT_TRUE(wait_until([&] { return segments_made_by(pid).empty(); }))
        << segments_made_by(pid).size() << " images left behind";
}

// Closing one of two windows leaves the run going; the last one, unsaved,
// asks first: Cancel keeps the window and the run, Don't Save ends it.
TEST(RuntimeNoWindowLeft, TheLastWindowAsksItsSaveQuestionBeforeTheRunEnds)
{
    App app;
    ASSERT_GT(app.process.pid, 0);
    Server::Place console = app.window("^Kiv$");
    ASSERT_NE(console.id, 0u);
    ASSERT_NO_FATAL_FAILURE(new_text(app, "unsaved words"));
    app.server.activate(console.id);
    ASSERT_NE(app.window("^Kiv$").id, 0u);
    ASSERT_TRUE(close_until_gone(app, console, "^Kiv$", "ctrl+w")) << "the console stayed";
    EXPECT_FALSE(has_ended(app.process.pid)) << "closing one of two windows ended the run";

    ASSERT_NE(app.window("Untitled").id, 0u);
    ASSERT_TRUE(keys_for_window(app, "ctrl+w", kQuestion)) << "no save question";
    ASSERT_NO_FATAL_FAILURE(answer(app, Answer::cancel, "", "last-window-question.png"));
    ASSERT_TRUE(app.gone(kQuestion));
    ASSERT_NE(app.window("Untitled").id, 0u) << "Cancel did not keep the window";
    EXPECT_FALSE(has_ended(app.process.pid)) << "Cancel ended the run";

    ASSERT_TRUE(keys_for_window(app, "ctrl+w", kQuestion)) << "no save question";
    ASSERT_NO_FATAL_FAILURE(answer(app, Answer::dontsave, "", ""));
    EXPECT_EQ(exit_status(app), 0);
}

namespace {

struct FailingFile {
    const char* name;
    std::function<void(const std::string& path)> make;
    const char* cause;       // the line that names why, after the file's name
    bool as_other_user;      // root reads every file: an unreadable one needs another user
    bool whole_path = false; // the application's own line, which names the whole path
};

}  // namespace

// A document named on the command line that cannot be opened shows the
// console with the reason in words, whatever else the run shows.
TEST(RuntimeFailingDocuments, TheConsoleShowsWhyADocumentDidNotOpen)
{
    const FailingFile cases[] = {
        {"truncated.kivpat",
         [](const std::string& path) {
             write_bytes(path, text_of(kExample).substr(0, 812));
         },
         "the JSON text ends early, at byte 812", false},
        {"binary.kivpat",
         [](const std::string& path) {
             // Bytes that are text in no encoding: UTF-16 by the mark, then
             // half of a character pair. (A program's head is one such file
             // or not, as its bytes fall; then the JSON reader refuses it.)
             write_bytes(path, std::string("\xff\xfe\0\xd8\x41\0", 6));
         },
         "not a patcher: the file is not text", false},
        {"folder.kivpat", [](const std::string& path) { fs::create_directory(path); },
         "is a folder", false},
        {"unreadable.kivpat",
         [](const std::string& path) {
             write_bytes(path, text_of(kExample));
             fs::permissions(path, fs::perms::none);
         },
         "permission denied", true},
        {"gone/missing.kivpat", [](const std::string&) {}, "no such file or folder", false, true},
        {"plainfolder", [](const std::string& path) { fs::create_directory(path); },
         "is a folder", false, true},
        {"picture.png", [](const std::string& path) { write_bytes(path, "x"); },
         "not a kind of document Kiv opens", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = runtime_make_root();
        fs::permissions(folder, fs::perms::all);
        const std::string path = folder + "/" + c.name;
        c.make(path);
        {
            std::vector<std::string> launcher;
            if (c.as_other_user)
                launcher = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
            App app({path}, launcher);
            ASSERT_GT(app.process.pid, 0);
            ASSERT_NE(app.window("^Kiv$").id, 0u) << "no console for the failed document";
            const std::string line = c.whole_path
                                         ? "Kiv: unable to open " + path + ": " + c.cause
                                         : std::string(c.name) + ": " + c.cause;
            const std::string shown = console_text(line);
            if (std::string(c.name) == "truncated.kivpat")
                keep_screen("failing-document-console.png");
            EXPECT_NE(shown.find(line), std::string::npos) << shown;
        }
        fs::permissions(folder, fs::perms::all);
        runtime_remove_root(folder);
    }
}

namespace {

// Names the file in the open panel that shows and confirms it; Return is
// pressed again while the panel stays, as the panel may take the first one
// to go into the folder typed.
void open_in_panel(App& app, const std::string& path)
{
    ASSERT_NE(app.window("^Open").id, 0u);
    ASSERT_EQ(run("xdotool key --clearmodifiers ctrl+a"), 0);
    type_text(path);
    bool closed = false;
    for (int attempt = 0; attempt < 10 && !closed; attempt++) {
        keys("Return");
        closed = wait_until([&] { return app.server.named("^Open").empty(); }, 5);
    }
    ASSERT_TRUE(closed) << "the open panel stayed";
}

}  // namespace

// File > Open of a file that cannot be opened shows the console with its
// reason, beside the window the user opened it from.
TEST(RuntimeFailingDocuments, OpenFromTheMenuShowsTheConsoleWithTheReason)
{
    App app({kStill});
    ASSERT_GT(app.process.pid, 0);
    ASSERT_NE(app.window("^still$").id, 0u);
    const std::string path = app.home() + "/cut.kivpat";
    write_bytes(path, text_of(kExample).substr(0, 300));
    ASSERT_TRUE(keys_for_window(app, "ctrl+o", "^Open"));
    ASSERT_NO_FATAL_FAILURE(open_in_panel(app, path));
    ASSERT_NE(app.window("^Kiv$").id, 0u) << "no console for the failed open";
    const std::string shown = console_text("cut.kivpat: the JSON text ends early, at byte 300");
    EXPECT_NE(shown.find("cut.kivpat: the JSON text ends early, at byte 300"), std::string::npos)
        << shown;
    EXPECT_FALSE(app.server.named("^still$").empty());
}

// The console's Save and Save As write its rows as text to the named file.
TEST(RuntimeConsole, SaveAndSaveAsWriteTheRowsAsText)
{
    const std::string folder = runtime_make_root();
    const std::string cut = folder + "/cut.kivpat";
    write_bytes(cut, text_of(kExample).substr(0, 400));
    App app({cut});
    ASSERT_GT(app.process.pid, 0);
    ASSERT_NE(app.window("^Kiv$").id, 0u);
    ASSERT_NE(console_text("error parsing patcher file cut.kivpat").find("cut.kivpat"),
              std::string::npos);
    const std::string first = app.home() + "/console.txt", second = app.home() + "/again.txt";
    keys("ctrl+s");
    ASSERT_NE(app.window("^Save$").id, 0u);
    ASSERT_TRUE(save_as(first, [&] { return app.save_panels(); }));
    ASSERT_TRUE(wait_until([&] {
        return text_of(first).find("error parsing patcher file cut.kivpat") != std::string::npos;
    })) << "Save wrote: " << text_of(first);
    EXPECT_NE(text_of(first).find("cut.kivpat: the JSON text ends early, at byte 400"),
              std::string::npos);

    ASSERT_NE(app.window("^Kiv$").id, 0u);
    keys("ctrl+shift+s");
    ASSERT_NE(app.window("^Save$").id, 0u);
    ASSERT_TRUE(save_as(second, [&] { return app.save_panels(); }));
    ASSERT_TRUE(wait_until([&] { return text_of(second) == text_of(first); }))
        << "Save As wrote: " << text_of(second);
    runtime_remove_root(folder);
}

namespace {

const std::string kControls = std::string(KIV_EXAMPLES_DIR) + "/controls.kivpat";

// The menus showing: the toolkit names each pop-up window "menu".
int menus_showing(Server& s)
{
    int n = 0;
    for (auto& p : s.named("^menu$"))
        if (p.height > 15 && p.width > 60)
            n++;
    return n;
}

// Waits until the process has ended; true when it did without the save
// question showing first.
bool ended_asking_nothing(App& app, bool* asked)
{
    *asked = false;
    wait_until([&] {
        *asked = *asked || !app.server.named(kQuestion).empty();
        return *asked || has_ended(app.process.pid);
    });
    return !*asked && has_ended(app.process.pid);
}

}  // namespace

// The comment of a locked patcher keeps its text under a click and the keys
// after it, and closing the window then asks nothing: the run ends, as the
// example's closebang asks. The comment took the keys, and Ctrl+W asked a
// save question whose Save could only fail.
TEST(RuntimeLockedPatcher, AClickedCommentKeepsItsTextAndClosingAsksNothing)
{
    App app({kControls});
    ASSERT_GT(app.process.pid, 0);
    Server::Place w = app.window("^controls$");
    ASSERT_NE(w.id, 0u);
    // The window is looked at once its menu bar shows: the bar comes after
    // the window is first shown, and the canvas is painted again then.
    int bar_y = 0;
    ASSERT_TRUE(wait_until([&] {
        w = app.server.place(w.id);
        return w.id && menu_bar_words(app.server, w, &bar_y).size() >= 3;
    })) << "the window's menu bar never showed";
    // The file's canvas, 760 by 360, below the window's menu bar; its
    // bottom comment at 20, 320, 620 by 22, and its toggle at 20, 90.
    const int top = w.y + w.height - 360;
    // The comment's words as its middle row shows them: typing that took
    // would leave "abc", an empty box or a word more. Compared as words, not
    // pixels, since a later paint of the same text can shade its edge rows
    // a little differently.
    auto comment = [&] { return words(app.server.row(w.x + 20, top + 331, 620), 7); };
    auto toggle = [&] { return app.server.row(w.x + 20, top + 102, 24); };
    ASSERT_TRUE(wait_until([&] { return comment().size() >= 5; })) << "the comment never showed";
    const auto before = comment();
    const auto off = toggle();
    click(w.x + 100, top + 331);
    type_text("abc");
    keys("Delete Return");
    // The toggle clicked after the keys shows its cross once they are taken.
    click(w.x + 32, top + 102);
    ASSERT_TRUE(wait_until([&] { return toggle() != off; })) << "the toggle took no click";
    keep_screen("locked-comment-after-typing.png");
    EXPECT_TRUE(comment() == before) << "the comment's text changed";
    keys("ctrl+w");
    bool asked = false;
    EXPECT_TRUE(ended_asking_nothing(app, &asked)) << (asked ? "a save question showed" : "the run went on");
    if (asked)
        keep_screen("locked-comment-question.png");
}

// File > Open as Text of a file that cannot be read as text shows the
// console with the reason in words beside the code: it once said only
// "can't open, error -1" on a console left behind.
TEST(RuntimeFailingDocuments, OpenAsTextShowsTheConsoleWithTheReason)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool unreadable;  // root reads every file: this one needs another user
        const char* code;
        const char* cause;
    };
    const Case cases[] = {
        {"notext.txt", std::string("\xff\xfe\0\xd8\x41\0", 6), false, "-1", "the file is not text"},
        {"unreadable.txt", "words", true, "-5000", "permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = runtime_make_root();
        fs::permissions(folder, fs::perms::all);
        const std::string path = folder + "/" + c.name;
        write_bytes(path, c.bytes);
        if (c.unreadable)
            fs::permissions(path, fs::perms::none);
        {
            std::vector<std::string> launcher;
            if (c.unreadable)
                launcher = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
            App app({kStill}, launcher);
            ASSERT_GT(app.process.pid, 0);
            ASSERT_NE(app.window("^still$").id, 0u);
            // New Text, Open..., Open as Text...
            ASSERT_NO_FATAL_FAILURE(choose_from_bar_menu(app, "^still$", 1, "Down Down Down Return"));
            ASSERT_NO_FATAL_FAILURE(open_in_panel(app, path));
            ASSERT_NE(app.window("^Kiv$").id, 0u) << "the console did not come forward";
            const std::string code = std::string(c.name) + ": can't open, error " + c.code;
            const std::string cause = std::string(c.name) + ": " + c.cause;
            const std::string shown = console_text(cause);
            if (!c.unreadable)
                keep_screen("open-as-text-console.png");
            EXPECT_NE(shown.find(code), std::string::npos) << shown;
            EXPECT_NE(shown.find(cause), std::string::npos) << shown;
        }
        fs::permissions(folder, fs::perms::all);
        runtime_remove_root(folder);
    }
}

// File > Open Recent of a file deleted since shows the console with why
// nothing opened; its line went to a console left behind.
TEST(RuntimeFailingDocuments, OpenRecentOfAFileGoneSinceShowsTheConsole)
{
    const std::string folder = runtime_make_root();
    const std::string path = folder + "/gone.kivpat";
    write_bytes(path, text_of(kStill));
    {
        App app({path});
        ASSERT_GT(app.process.pid, 0);
        ASSERT_NE(app.window("^gone$").id, 0u);
        fs::remove(path);
        // New Text, Open..., Open as Text..., Open Recent, and into it.
        ASSERT_NO_FATAL_FAILURE(
            choose_from_bar_menu(app, "^gone$", 1, "Down Down Down Down Right"));
        ASSERT_TRUE(wait_until([&] { return menus_showing(app.server) >= 2; }))
            << "Open Recent showed no list";
        keys("Return");
        ASSERT_NE(app.window("^Kiv$").id, 0u) << "the console did not come forward";
        const std::string line = "gone.kivpat: no longer there, taken off the recent items";
        EXPECT_NE(console_text(line).find(line), std::string::npos);
        keep_screen("open-recent-gone-console.png");
    }
    runtime_remove_root(folder);
}

// Help > Documentation and Help > Shortcuts, with no documents to show in
// this build, show the console saying so.
TEST(RuntimeFailingDocuments, HelpWithNothingToShowShowsTheConsole)
{
    struct Case {
        const char* keys;
        const char* document;
    };
    const Case cases[] = {{"Down Return", "docintro.kivvig.xml"},
                          {"Down Down Return", "shortcuts.kivvig.xml"}};
    App app({kStill});
    ASSERT_GT(app.process.pid, 0);
    const Server::Place w = app.window("^still$");
    ASSERT_NE(w.id, 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        app.server.activate(w.id);
        ASSERT_NO_FATAL_FAILURE(choose_from_bar_menu(app, "^still$", 6, c.keys));
        if (app.window("^Kiv$").id == 0) {
            keep_screen(std::string("no-console-for-") + c.document + ".png");
            // A runtime that has gone shows no console either: what it said then.
            const bool ended = has_ended(app.process.pid);
            const RuntimeRun r = runtime_finish(app.process, 5);
            FAIL() << "the console did not come forward"
                   << (ended ? "; the runtime had ended:\n" + r.output + r.syslog : "");
        }
        const std::string line = std::string("docwindow: ") + c.document + ": can't find the document";
        EXPECT_NE(console_text(line).find(line), std::string::npos);
    }
    keep_screen("help-documents-console.png");
}

// Save As starts in the folder the last save went to, an earlier run's
// included, while Save Dialog Shows File Location is off: a name typed
// alone is saved there. It started at home.
TEST(RuntimeDialogs, ASaveStartsInTheFolderTheLastSaveWentTo)
{
    const std::string root = runtime_make_root();
    const std::string folder = root + "/documents";
    fs::create_directories(folder);
    // A new text window with the words, and its Save panel showing.
    auto save_new_text = [](App& app, const std::string& words) {
        ASSERT_GT(app.process.pid, 0);
        ASSERT_NE(app.window("^Kiv$").id, 0u);
        ASSERT_NO_FATAL_FAILURE(new_text(app, words));
        keys("ctrl+s");
        ASSERT_NE(app.window("^Save$").id, 0u);
    };
    {
        App app({}, {}, root);
        ASSERT_NO_FATAL_FAILURE(save_new_text(app, "first words"));
        ASSERT_TRUE(save_as(folder + "/first.txt", [&] { return app.save_panels(); }));
        ASSERT_TRUE(wait_until([&] { return text_of(folder + "/first.txt") == "first words"; }));
        ASSERT_NE(app.window("first.txt").id, 0u);
        keys("ctrl+q");
        ASSERT_TRUE(app.ended()) << "the first run did not end";
    }
    {
        App app({}, {}, root);
        ASSERT_NO_FATAL_FAILURE(save_new_text(app, "second words"));
        keep_screen("save-panel-remembered-folder.png");
        ASSERT_TRUE(save_as("second.txt", [&] { return app.save_panels(); }));
        EXPECT_TRUE(wait_until([&] {
            return text_of(folder + "/second.txt") == "second words" ||
                   text_of(app.home() + "/second.txt") == "second words";
        }));
        EXPECT_EQ(text_of(folder + "/second.txt"), "second words")
            << "saved at home: " << fs::exists(app.home() + "/second.txt");
    }
    runtime_remove_root(root);
}

// The Preferences window comes back after a restart where it was, at its
// size: it came back at its first place, as its preference kept nothing.
TEST(RuntimePreferences, TheWindowComesBackWhereItWasAfterARestart)
{
    const std::string root = runtime_make_root();
    Server::Place moved;
    // The Preferences window of a run, opened by its key.
    auto open_preferences = [](App& app, Server::Place* p) {
        ASSERT_GT(app.process.pid, 0);
        ASSERT_NE(app.window("^still$").id, 0u);
        ASSERT_TRUE(keys_for_window(app, "ctrl+comma", "^Preferences$")) << "no Preferences";
        *p = app.window("^Preferences$");
        ASSERT_NE(p->id, 0u);
    };
    {
        App app({kStill}, {}, root);
        Server::Place p;
        ASSERT_NO_FATAL_FAILURE(open_preferences(app, &p));
        // The window grows by its status bar as it shows: moved before that
        // ends, the growing would undo the move. Its first size is the 640
        // by 360 canvas it asks for, its menu bar (24) and status bar (20).
        ASSERT_TRUE(wait_until([&] {
            p = app.server.place(p.id);
            return p.width == 640 && p.height == 404;
        })) << p.width << "x" << p.height;
        ASSERT_EQ(run("wmctrl -i -r " + std::to_string(p.id) + " -e 0,330,180,560,420"), 0);
        // Moved once the server has it at the size asked.
        ASSERT_TRUE(wait_until([&] {
            moved = app.server.place(p.id);
            return moved.width == 560 && moved.height == 420 && moved.x != p.x;
        })) << moved.x << "," << moved.y << " " << moved.width << "x" << moved.height;
        keys("ctrl+q");
        ASSERT_TRUE(app.ended()) << "the first run did not end";
    }
    {
        App app({kStill}, {}, root);
        Server::Place p;
        ASSERT_NO_FATAL_FAILURE(open_preferences(app, &p));
        // Once it has grown by its status bar.
        wait_until([&] {
            p = app.server.place(p.id);
            return p.width == moved.width && p.height == moved.height;
        });
        keep_screen("preferences-after-restart.png");
        EXPECT_EQ(p.x, moved.x);
        EXPECT_EQ(p.y, moved.y);
        EXPECT_EQ(p.width, moved.width);
        EXPECT_EQ(p.height, moved.height);
    }
    runtime_remove_root(root);
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    if (!own_display_start()) {
        std::fprintf(stderr, "runtime window tests: no display of their own (Xvfb and openbox)\n");
        return 1;
    }
    int r = RUN_ALL_TESTS();
    own_display_stop();
    return r;
}
