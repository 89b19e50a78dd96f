// jweb_fixture.h: what the web view box's window tests share: a jweb box in
// a shown patcher with its outlet to a print box, its pages from the
// fixtures (their docs folder trusted) or from a small HTTP server the
// tests run on 127.0.0.1, the lines its program sends, and the places of
// its page on the screen for real clicks.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/post_capture.h"
#include "view/view_fixture.h"
#include "windows/window_fixture.h"
#include "docs/jweb.h"
#include "docs/web_component.h"

// Serves the files of tests/fixtures/web over HTTP/1.0 on a port of its
// own, from a thread of its own, and notes every path asked for;
// "/redirect-to-kiv" sends the page on to kiv:showdoc/redirected.
class LocalServer {
public:
    LocalServer();
    ~LocalServer();
    int port() const { return port_; }
    std::string url(const std::string& path) const;
    std::vector<std::string> requests() const;

private:
    void run();
    void answer(int client);
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex lock_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

// A folder of that name in the test process's private home, made when
// missing ("" when it cannot be).
std::string private_folder(const char* name);
// The file URL of a fixture below tests/fixtures/web.
std::string fixture_url(const std::string& path);

struct JwebWindow : ShownViewTest {
    JwebWindow();
    ~JwebWindow() override;

    // A jweb box at (20, 20) of that size in the patcher, its outlet to a
    // print box; the view is shown locked unless asked otherwise, the box's
    // component made, and the URL read (none for "").
    void open(const std::string& url, bool unlocked = false, double w = 300, double h = 200,
              const std::function<void(t_dictionary*)>& more = {});
    t_jweb* web() { return reinterpret_cast<t_jweb*>(box); }
    MyWebComponent* component();
    KivWeb* delegate();

    // How long a wait for the page may take at most: a view's first page
    // starts the web engine's processes, which on a busy machine, and in the
    // sanitizer build, take tens of seconds.
    static constexpr int kWaitMs = 120000;
    // Runs the message loop and the low-priority queue (redraws go through
    // it) until the condition holds.
    bool pump(const std::function<bool()>& condition, int limit_ms = kWaitMs);
    // The print box's lines so far, and waits for one to arrive.
    std::vector<std::string> printed() const;
    bool wait_printed(const std::string& line, int limit_ms = kWaitMs);
    // Waits until the box has printed that many lines.
    bool wait_count(size_t count, int limit_ms = kWaitMs);
    // Waits for the line to be printed as the first after the first `from`
    // lines that is not a "url" line (each title comes with its page's URL).
    bool wait_next(size_t from, const std::string& line, int limit_ms = kWaitMs);
    // The report lines the program sent, as the box read them.
    static std::vector<std::string>& lines();

    // Sends a message given as text to the box.
    void send(const char* message);
    // Runs a script in the page.
    void script(const std::string& js);
    // Navigates the page to a kivmessage: link and waits for it to leave
    // the outlet: everything the page did before has been reported.
    void barrier(const char* word);

    // The screen point of a point of the page.
    juce::Point<int> on_screen(int x, int y);
    // The doc names the test "docwindow" class was made with.
    static std::vector<std::string>& docs();

    PostCapture posts;
    t_object* box = nullptr;
};
