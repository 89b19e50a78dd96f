// jweb_fixture.cpp: the web view box's window tests' patcher, pages, server
// and the lines its program sends.

#include "docs/jweb_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "app/kiv_internal.h"
#include "support/queue_drain.h"
#include "docs/web_instance.h"
#include "kiv/atom_format.h"
#include "kiv/atoms.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"

namespace {

const std::string& web_folder()
{
    static const std::string folder = std::string(KIV_FIXTURES_DIR) + "/web";
    return folder;
}

}  // namespace

std::string private_folder(const char* name);

namespace {

// The observer is a plain function registered once per process, so it writes to a static list that
// the fixture's constructor empties for each test.
void observe(KivWeb*, const char* line) { JwebWindow::lines().push_back(line); }

void* docwindow_new(t_symbol* name, t_symbol*, long)
{
    JwebWindow::docs().push_back(name ? name->name : "");
    // No window object is made; a request to show a document leaves only its name in docs(), with
    // "" for a null name.
    return nullptr;
}

// Once per process: the application object kiv: links reach, the program
// and its trusted folder, a runtime folder of the process's own for WebKit,
// no accessibility bus, and a documentation window class that only notes
// what it is asked to show.
void setup_once()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    m_obj_init();
    webinstance_setprogram(KIV_WEBVIEW_PROGRAM);
    webinstance_settrustedfolders({web_folder() + "/docs"});
    webinstance_setobserver(observe);
    // In the process's private home, removed with it.
    const std::string runtime = private_folder("runtime");
    // When the folder can't be made, XDG_RUNTIME_DIR keeps whatever value the environment already
    // had.
    if (!runtime.empty())
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    if (!class_findbyname(gensym("nobox"), gensym("docwindow"))) {
        t_class* c = class_new("docwindow", (method)docwindow_new, nullptr, (long)sizeof(t_object),
                               nullptr, A_CANT, 0);
        class_register(gensym("nobox"), c);
    }
}

std::string content_type(const std::string& path)
{
    if (path.size() > 5 && path.compare(path.size() - 5, 5, ".html") == 0)
        return "text/html; charset=utf-8";
    return "application/octet-stream";
}

}  // namespace

// Makes one level only, so the parent must exist. A name that already exists counts as success,
// which lets later calls and later runs reuse the folder; any other mkdir error gives "".
std::string private_folder(const char* name)
{
    const char* home = std::getenv("HOME");
    const std::string folder = std::string(home ? home : "/tmp") + "/" + name;
    return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST ? folder : std::string();
}

std::string fixture_url(const std::string& path) { return "file://" + web_folder() + "/" + path; }

// ---- the server ----

LocalServer::LocalServer()
{
    // SOCK_CLOEXEC keeps programs started by the test process from inheriting the listening
    // socket.
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname below reads back which one it was, for
    // url().
    addr.sin_port = 0;
    if (listener_ < 0 || bind(listener_, (sockaddr*)&addr, sizeof addr) != 0 ||
        listen(listener_, 16) != 0) {
        // After a failure here no thread is started and port_ stays 0. The destructor copes with
        // that through its joinable() and listener_ checks.
        ADD_FAILURE() << "no server socket";
        return;
    }
    socklen_t len = sizeof addr;
    getsockname(listener_, (sockaddr*)&addr, &len);
    port_ = ntohs(addr.sin_port);
    // Started last, because run() uses listener_ as soon as it begins.
    thread_ = std::thread([this] { run(); });
}

LocalServer::~LocalServer()
{
    // The order matters: raise the flag, wait for the thread to leave run(), and only then close
    // the socket it polls. An idle server notices the flag within about 50 ms; one waiting on a
    // silent client can take 2 seconds longer.
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    if (listener_ >= 0)
        close(listener_);
}

std::string LocalServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + path;
}

std::vector<std::string> LocalServer::requests() const
{
    // Returns a copy made under the lock, since the server thread may be appending at the same
    // moment.
    std::lock_guard<std::mutex> hold(lock_);
    return requests_;
}

void LocalServer::run()
{
    while (!stop_) {
        pollfd p = {listener_, POLLIN, 0};
        // The short timeout brings the loop back to test stop_ even when nobody connects. Clients
        // are served one after another on this thread.
        if (poll(&p, 1, 50) <= 0)
            continue;
        int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0) {
            answer(client);
            close(client);
        }
    }
}

void LocalServer::answer(int client)
{
    std::string request;
    char buffer[4096];
    // Reads up to the blank line that ends the headers, which may arrive in several pieces. The
    // size is tested before each read, so a request can pass 65,536 bytes by at most one buffer.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        pollfd p = {client, POLLIN, 0};
        // A client silent for 2 seconds is dropped without a reply, and its request is not noted.
        if (poll(&p, 1, 2000) <= 0)
            return;
        ssize_t n = read(client, buffer, sizeof buffer);
        if (n <= 0)
            return;
        request.append(buffer, (size_t)n);
    }
    std::istringstream first(request.substr(0, request.find("\r\n")));
    std::string method, path;
    first >> method >> path;
    // Cuts the query off: "GET /links-loop.html?loop HTTP/1.1" gives "/links-loop.html", which is
    // both what is noted and what is looked up on disk. Without a "?", find returns npos and the
    // whole path stays.
    path = path.substr(0, path.find('?'));
    {
        // Noted before any reply is sent, so a test that has seen the answer also finds the path
        // in requests(). Paths that end in a redirect or a 404 are noted too.
        std::lock_guard<std::mutex> hold(lock_);
        requests_.push_back(path);
    }
    // A server a trusted page links to may send it on to a kiv: link.
    if (path == "/redirect-to-kiv") {
        const std::string reply = "HTTP/1.0 302 Found\r\nLocation: kiv:showdoc/redirected\r\n"
                                  "Content-Length: 0\r\nConnection: close\r\n\r\n";
        send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
        return;
    }
    std::string body, status = "200 OK";
    std::ifstream file(web_folder() + path, std::ios::binary);
    if (path.find("..") != std::string::npos || !file) {
        status = "404 Not Found";
        body = "<html><head><title>Not Found</title></head></html>";
    } else {
        std::stringstream s;
        s << file.rdbuf();
        body = s.str();
    }
    const std::string reply = "HTTP/1.0 " + status + "\r\nContent-Type: " + content_type(path) +
                              "\r\nContent-Length: " + std::to_string(body.size()) +
                              "\r\nConnection: close\r\n\r\n" + body;
    // send may take only part of the reply, so the rest is offered again from where it stopped.
    // MSG_NOSIGNAL turns a client that has hung up into an error return instead of a SIGPIPE that
    // would end the test process.
    for (size_t done = 0; done < reply.size();) {
        ssize_t n = send(client, reply.data() + done, reply.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        done += (size_t)n;
    }
}

// ---- the window ----

JwebWindow::JwebWindow()
{
    // The process-wide setup runs before the jweb class is initialised. Both lists outlive a test,
    // so they are emptied here for the next one.
    setup_once();
    lines().clear();
    docs().clear();
    jweb_initclass();
}

JwebWindow::~JwebWindow() = default;

std::vector<std::string>& JwebWindow::lines()
{
    static std::vector<std::string> l;
    return l;
}

std::vector<std::string>& JwebWindow::docs()
{
    static std::vector<std::string> d;
    return d;
}

void JwebWindow::open(const std::string& url, bool unlocked, double w, double h,
                      const std::function<void(t_dictionary*)>& more)
{
    t_dictionary* d = viewtest_boxdict("jweb", "web", 20, 20, w, h);
    if (more)
        more(d);
    // The box is built from the dictionary, so the caller's extra entries had to be added by now.
    box = viewtest_makebox(p.obj, d);
    ASSERT_NE(box, nullptr);
    make_box_text(p.obj, "p", "print", 20, 280);
    // The cord is in place before the URL is read, so the page's first lines already reach the
    // print box.
    p.cord("web", "p");
    openView(unlocked);
    // The read message is sent only once the view has made the box's component. A failed ASSERT
    // leaves open() alone, and the calling test carries on.
    ASSERT_TRUE(pump([&] { return component() != nullptr; }));
    if (!url.empty())
        object_method(box, gensym("read"), gensym(url.c_str()));
}

MyWebComponent* JwebWindow::component() { return view ? jweb_getcomponent(box, view) : nullptr; }

KivWeb* JwebWindow::delegate()
{
    MyWebComponent* c = component();
    return c ? c->getDelegate() : nullptr;
}

std::vector<std::string> JwebWindow::printed() const
{
    // Rebuilt from all captured posts on each call, in order. The index of a line therefore stays
    // the same as more arrive, which wait_next relies on.
    std::vector<std::string> out;
    for (const auto& l : posts.lines())
        if (l.classname == "print")
            out.push_back(l.text);
    return out;
}

bool JwebWindow::pump(const std::function<bool()>& condition, int limit_ms)
{
    return pump_until(
        [&] {
            // Drained before each test of the condition, so it sees the effects of work that was
            // still queued.
            drain_queue();
            return condition();
        },
        limit_ms);
}

bool JwebWindow::wait_printed(const std::string& line, int limit_ms)
{
    return pump(
        [&] {
            // Searches everything printed so far, so a line that came earlier ends the wait at
            // once. For a line that may repeat, use wait_next.
            for (const std::string& l : printed())
                if (l == line)
                    return true;
            return false;
        },
        limit_ms);
}

bool JwebWindow::wait_count(size_t count, int limit_ms)
{
    return pump([&] { return printed().size() >= count; }, limit_ms);
}

bool JwebWindow::wait_next(size_t from, const std::string& line, int limit_ms)
{
    std::string next;
    pump(
        [&] {
            const std::vector<std::string> all = printed();
            // With from = 4, a "url ..." line at 4 and "title match 2" at 5, the wait ends with
            // the line at 5. Any line that isn't a URL ends it, so a wrong one fails at once
            // instead of using up the time limit; on a timeout next stays empty and the comparison
            // fails.
            for (size_t i = from; i < all.size(); ++i)
                if (all[i].rfind("url ", 0) != 0) {
                    next = all[i];
                    return true;
                }
            return false;
        },
        limit_ms);
    EXPECT_EQ(next, line);
    return next == line;
}

void JwebWindow::send(const char* message)
{
    long ac = 0;
    t_atom* av = nullptr;
    atom_setparse(&ac, &av, message);
    // The first atom is the message's name and the rest are its arguments: "read x" sends read
    // with one argument. Text that yields no atoms sends nothing.
    if (ac > 0)
        object_method_typed(box, atom_getsym(av), ac - 1, av + 1, nullptr);
    if (av)
        sysmem_freeptr(av);
}

void JwebWindow::script(const std::string& js) { webinstance_script(delegate(), js.c_str()); }

// The word lands inside a quoted script string and a URL, so it should be plain letters, digits or
// dashes. It must also be new within the test, because wait_printed would accept the line from an
// earlier barrier with the same word.
void JwebWindow::barrier(const char* word)
{
    script(std::string("location.href = 'kivmessage:") + word + "'");
    ASSERT_TRUE(wait_printed(std::string("kivmessage ") + word)) << word;
}

juce::Point<int> JwebWindow::on_screen(int x, int y)
{
    // Needs the component, so open() must have succeeded first.
    return component()->localPointToGlobal(juce::Point<int>(x, y));
}
