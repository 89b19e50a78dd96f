// remote_server_test.cpp: the remote-object server on a local socket and on
// TCP, against raw clients, the client functions and a peer of its own:
// where it listens, the requests, calls back while the main thread waits,
// and where it refuses to start.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/kiv_internal.h"
#include "kiv/atomarray.h"
#include "kiv/kernel.h"
#include "kiv/memory.h"
#include "kiv/object_attributes.h"
#include "kiv/pathlists.h"
#include "params/remote_internal.h"
#include "shell/kiv_application_state.h"
#include "support/bundle_host.h"
#include "support/plugin_init.h"
#include "remote/remote_fixture.h"
#include "support/remote_peer.h"
#include "support/syslog_capture.h"

namespace {

using namespace remote_test;
using namespace std::string_literals;

// The listeners of /proc/net/tcp on the port, as "address:port" in hex.
std::vector<std::string> tcp_listeners(long port)
{
    std::ifstream in("/proc/net/tcp");
    std::string line;
    std::vector<std::string> found;
    char hexport[8];
    // The kernel prints ports as four upper case hex digits with leading zeros, so 618 is looked
    // for as 026A.
    std::snprintf(hexport, sizeof hexport, "%04lX", port);
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string slot, local, remote, state;
        words >> slot >> local >> remote >> state;
        // State 0A is a listening socket; connections in other states and the table's heading line
        // drop out here. The size check comes first because the substr below it needs at least
        // four characters.
        if (state == "0A" && local.size() > 5 && local.substr(local.size() - 4) == hexport)
            found.push_back(local);
    }
    return found;
}

// Runs each test below twice, over the local socket when the parameter is false and over TCP when
// it is true.
class RemoteServer : public RemoteFixture, public ::testing::WithParamInterface<bool> {
protected:
    bool tcp() const { return GetParam(); }
};

TEST_P(RemoteServer, ListensOnlyWhereItSaysAndNamesThePeer)
{
    ASSERT_TRUE(start(tcp()));
    if (tcp()) {
        // The server listens on the given port, while the URL it gives out names the port after
        // it, where a peer is expected. With 7000 the URL ends in 7001.
        EXPECT_EQ(std::string(kivserver_getremoteurl()->name),
                  "kivremote://127.0.0.1:" + std::to_string(port + 1));
        EXPECT_EQ(tcp_listeners(port), std::vector<std::string>{"0100007F:" + hex_port()});
    } else {
        EXPECT_STREQ(kivserver_getremoteurl()->name, "knv64_618_Vaptu");
        struct stat st;
        // lstat looks at the entry itself, so a link to a socket would not pass. The mask 07777
        // removes the file type and leaves the permission and set-id bits.
        ASSERT_EQ(lstat((runtime_dir() + "/kiv/knv64_618").c_str(), &st), 0);
        EXPECT_TRUE(S_ISSOCK(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        ASSERT_EQ(lstat((runtime_dir() + "/kiv").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u);
    }
    EXPECT_NE(log.text().find("listening on"), std::string::npos);
    kivserver_stop(kivserver_getinstance());
    // Stopping ends the threads and clears the URL but keeps the instance, which is why the same
    // pointer can be started again below.
    EXPECT_EQ(kivserver_threadcount(), 0);
    EXPECT_EQ(kivserver_getremoteurl(), nullptr);
    if (tcp())
        EXPECT_TRUE(tcp_listeners(port).empty());
    else
        EXPECT_NE(access((runtime_dir() + "/kiv/knv64_618").c_str(), F_OK), 0);
    // Stopped, the same server starts again where it was.
    kivserver_start(kivserver_getinstance(), nullptr, tcp() ? 1 : 0,
                    tcp() ? std::vector<t_atom>{along(port)}.data() : nullptr);
    // The port atom of the restart sits in a temporary vector that lives just until
    // kivserver_start returns, so the server has to take the number out during the call.
    EXPECT_NE(kivserver_getremoteurl(), nullptr);
    EXPECT_GE(kivserver_threadcount(), 1);
}

TEST_P(RemoteServer, MakesAMetroSetsItsIntervalAndFreesItOnce)
{
    if (!binary_serves_as_libkiv())
        GTEST_SKIP() << "this test binary cannot host the metro bundle";
    ASSERT_TRUE(start(tcp()));
    std::string got;
    // The exchange blocks until the answer arrives, and the answer is made by the main thread
    // inside pump_until. Run directly on the main thread, the exchange would wait for itself.
    std::thread client([&] {
        got = raw_exchange(address, "remote message object_new_typed \"box\" \"metro\" 500\0\r\n"s);
    });
    ASSERT_TRUE(pump_until([&] { return !got.empty(); }));
    client.join();
    EXPECT_EQ(got, "remote message object_new_typed_response 0 1\0\r\n"s);

    // The client functions on the main thread, against this same server.
    void* handle = remote_object_new_typed(address.c_str(), gensym("box"), gensym("metro"), 0,
                                           nullptr, 0, nullptr);
    ASSERT_NE(handle, nullptr);
    t_atom v = along(250);
    EXPECT_EQ(remote_object_attr_setvalueof(handle, gensym("interval"), 1, &v, 0, nullptr), 0);
    long ac = 0;
    t_atom* av = nullptr;
    ASSERT_EQ(remote_object_attr_getvalueof(handle, gensym("interval"), &ac, &av, 0, nullptr), 0);
    ASSERT_GE(ac, 1);
    // The interval is sent as the integer 250 and comes back readable as a float.
    EXPECT_EQ(atom_getfloat(av), 250.0);
    sysmem_freeptr(av);
    object_free(handle);

    // Entry 1 was made by the raw client, whose connection is long closed; it stays until it is
    // freed by number. The first request frees it, the second finds nothing and gets -1.
    for (const char* want : {"remote message object_free_response 0\0\r\n",
                             "remote message object_free_response -1\0\r\n"}) {
        // The text is emptied before the thread starts, since the pump below stops as soon as it
        // is not empty and would otherwise end on the previous answer.
        got.clear();
        std::thread again(
            [&] { got = raw_exchange(address, "remote message object_free 1\0\r\n"s); });
        ASSERT_TRUE(pump_until([&] { return !got.empty(); }));
        again.join();
        // strlen stops at the zero byte inside the literal. The 3 more take in that zero and the
        // line end, so the whole answer is compared.
        EXPECT_EQ(got, std::string(want, std::strlen(want) + 3));
    }
}

TEST_P(RemoteServer, AnObjectFreedBehindItsEntryAnswersMinusOne)
{
    remoteecho_register();
    ASSERT_TRUE(start(tcp()));
    auto* mine = (t_object*)object_new_typed(gensym("nobox"), gensym("remoteecho"), 0, nullptr);
    ASSERT_NE(mine, nullptr);
    // A unique symbol cannot already be bound, so setting its thing disturbs no other name.
    t_symbol* name = symbol_unique();
    name->thing = mine;
    // Two handles are bound to one object, so that the release of one can be told apart from the
    // release of the object itself.
    void* first = remote_object_get(address.c_str(), name, 0, nullptr);
    void* second = remote_object_get(address.c_str(), name, 0, nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    t_atom arg = along(42), rv;
    EXPECT_EQ(remote_object_method_typed(first, gensym("echo"), 1, &arg, &rv, 0, nullptr), 0);
    EXPECT_EQ(atom_getlong(&rv), 42);
    // Freeing one binding leaves the object and the other binding.
    object_free(first);
    EXPECT_EQ(name->thing, mine);
    EXPECT_EQ(remote_object_method_typed(second, gensym("echo"), 1, &arg, &rv, 0, nullptr), 0);
    // The object is freed directly, without a request, so the server's entry for it remains. The
    // name is cleared next because it would still point at the freed object.
    object_free(mine);
    name->thing = nullptr;
    // The handle is still valid on the client's side; the -1 comes from the call finding its
    // object gone. The handle itself must still be freed.
    EXPECT_EQ(remote_object_method_typed(second, gensym("echo"), 1, &arg, &rv, 0, nullptr), -1);
    object_free(second);
}

TEST_P(RemoteServer, TheClientMeetsEachKindOfAnswer)
{
    remoteecho_register();
    ASSERT_TRUE(start(tcp()));
    EXPECT_EQ(remote_object_get(address.c_str(), gensym("nothing_is_bound_to_this"), 0, nullptr),
              nullptr);
    // A name bound to a plain variable names no object to bind.
    static long plain[8] = {};
    t_symbol* variable = symbol_unique();
    variable->thing = (t_object*)plain;
    EXPECT_EQ(remote_object_get(address.c_str(), variable, 0, nullptr), nullptr);
    variable->thing = nullptr;
    void* echo = remote_object_new_typed(address.c_str(), gensym("nobox"), gensym("remoteecho"), 0,
                                         nullptr, 0, nullptr);
    ASSERT_NE(echo, nullptr);
    // An array comes back as a new local array; an object without a blob as 0.
    t_atom args[2] = {along(3), asym("x")};
    t_atom rv;
    ASSERT_EQ(remote_object_method_typed(echo, gensym("makearray"), 2, args, &rv, 0, nullptr), 0);
    // The type is tested before the atom is used as an object. The array is the caller's and is
    // freed below; the atoms got from it are not freed separately.
    ASSERT_EQ(atom_gettype(&rv), A_OBJ);
    auto* array = (t_atomarray*)atom_getobj(&rv);
    ASSERT_EQ(object_classname((t_object*)array), gensym("atomarray"));
    long ac = 0;
    t_atom* av = nullptr;
    atomarray_getatoms(array, &ac, &av);
    ASSERT_EQ(ac, 2);
    EXPECT_EQ(atom_getlong(av), 3);
    EXPECT_EQ(atom_getsym(av + 1), gensym("x"));
    object_free(array);
    ASSERT_EQ(remote_object_method_typed(echo, gensym("makeplain"), 0, nullptr, &rv, 0, nullptr),
              0);
    EXPECT_EQ(atom_gettype(&rv), A_LONG);
    EXPECT_EQ(atom_getlong(&rv), 0);
    EXPECT_EQ(remoteecho_alive(), 0) << "the returned object is freed";
    // A method leaving its return atom empty answers an atom without a type.
    ASSERT_EQ(remote_object_method_typed(echo, gensym("echo"), 0, nullptr, &rv, 0, nullptr), 0);
    EXPECT_EQ(atom_getsym(&rv), gensym("<unknown>"));
    // The body is the serving object's while it serves.
    const char body[] = "body bytes";
    // The pointer is given but the length is 0, so no body is sent: the length decides, not the
    // pointer. The next call sends the same text with its 10 characters.
    ASSERT_EQ(remote_object_method_typed(echo, gensym("bodylength"), 0, nullptr, &rv, 0, body), 0);
    EXPECT_EQ(atom_getlong(&rv), 0);
    ASSERT_EQ(remote_object_method_typed(echo, gensym("bodylength"), 0, nullptr, &rv, 10, body), 0);
    EXPECT_EQ(atom_getlong(&rv), 10);
    // Both values are set to something else first, so the checks show that a call outside a
    // request returns -1 and also clears what it was given.
    long bodylength = 5;
    char* none = (char*)body;
    EXPECT_EQ(kivserver_getcontent(&bodylength, &none), -1);
    EXPECT_EQ(bodylength, 0);
    EXPECT_EQ(none, nullptr);
    // No values: 0, count 0, no array.
    ac = 7;
    av = args;
    // The count was 7 and the pointer set before this call, so the 0 and null below must have been
    // written by it.
    EXPECT_EQ(remote_object_attr_getvalueof(echo, gensym("novalues"), &ac, &av, 0, nullptr), 0);
    EXPECT_EQ(ac, 0);
    EXPECT_EQ(av, nullptr);
    object_free(echo);
    // A null handle is answered with -1 like any failed call, and no server is involved.
    EXPECT_EQ(remote_object_method_typed(nullptr, gensym("echo"), 0, nullptr, &rv, 0, nullptr), -1);
}

TEST_P(RemoteServer, APeerCallingBackBeforeItAnswersIsServedWhileTheMainThreadWaits)
{
    remoteecho_register();
    ASSERT_TRUE(start(tcp()));
    auto* mine = (t_object*)object_new_typed(gensym("nobox"), gensym("remoteecho"), 0, nullptr);
    t_symbol* name = symbol_unique();
    name->thing = mine;
    std::string ours = address;
    // The start value -2 means the call back never ran, -1 that it failed and 0 that it worked. It
    // is atomic because the answer is given while the main thread waits. The values the answer
    // captures by reference are declared before the peer, so they outlive it.
    std::atomic<long> called_back{-2};
    Peer peer;
    // object_get is answered at once with success and entry 1, so the handle can be made. Other
    // requests first make two requests to our own server, which must be served while our main
    // thread is still waiting for this very answer. If it were not, both sides would wait for each
    // other.
    Peer::Answer answer = [&](t_object* conn, t_symbol* s, long, t_atom*) {
        if (s == gensym("object_get")) {
            respond(conn, s, {along(0), along(1)});
            return;
        }
        // Before answering, the peer calls us back.
        void* back = remote_object_get(ours.c_str(), name, 0, nullptr);
        t_atom arg = along(9), rv;
        called_back =
            back ? remote_object_method_typed(back, gensym("echo"), 1, &arg, &rv, 0, nullptr) : -1;
        if (back)
            object_free(back);
        respond(conn, s, {along(0), along(5)});
    };
    // A pair is asked for because the port after the chosen one is used as well, as the peer's.
    long peerport = free_port_pair();
    std::string peeraddress;
    if (tcp()) {
        ASSERT_TRUE(peer.listen_tcp(peerport, answer));
        peeraddress = "kivremote://127.0.0.1:" + std::to_string(peerport);
    } else {
        ASSERT_TRUE(peer.listen_local("callingpeer", answer));
        peeraddress = "callingpeer";
    }
    void* handle = remote_object_get(peeraddress.c_str(), gensym("anything"), 0, nullptr);
    ASSERT_NE(handle, nullptr);
    t_atom rv;
    EXPECT_EQ(remote_object_method_typed(handle, gensym("ping"), 0, nullptr, &rv, 0, nullptr), 0);
    EXPECT_EQ(atom_getlong(&rv), 5);
    EXPECT_EQ(called_back.load(), 0);
    // The handle goes first, while the name is still bound and the object alive, since the peer
    // calls back on requests other than object_get. After that the binding and the object can go.
    object_free(handle);
    name->thing = nullptr;
    object_free(mine);
}

TEST_P(RemoteServer, FlagOneKeepsARequestOutOfTheServiceInsideARead)
{
    remoteecho_register();
    ASSERT_TRUE(start(tcp()));
    std::string got;
    std::thread client([&] {
        got = raw_exchange(
            address, "remote flags 1 message object_new_typed \"nobox\" \"remoteecho\"\0\r\n"s);
    });
    // The wait serves nothing, so the request is still queued when the loop ends. pump_until
    // cannot be used here because it would serve it.
    while (kivserver_connectionspending() == 0)
        kivserver_waitpending(50);
    // With 1 the service passes over requests that carry flag 1, so one stays pending; with 0 it
    // takes them as well.
    kivserver_serviceconnections(1);
    EXPECT_EQ(kivserver_connectionspending(), 1);
    kivserver_serviceconnections(0);
    EXPECT_EQ(kivserver_connectionspending(), 0);
    // The client ends only after its answer, so it is joined after the second service. Once
    // joined, its text can be read without a lock.
    client.join();
    EXPECT_EQ(got, "remote message object_new_typed_response 0 1\0\r\n"s);
}

TEST_P(RemoteServer, AStopWakesAndJoinsEveryHandler)
{
    ASSERT_TRUE(start(tcp()));
    // Requests begun and never ended: each holds a handler.
    std::vector<int> idle;
    for (int i = 0; i < 3; i++) {
        idle.push_back(raw_connect(address));
        // Seven bytes without a line end: the request has begun, so a handler takes it, and that
        // handler then waits for the rest of the line.
        streamsocket_write(idle.back(), "remote ", 7, clock::now() + std::chrono::seconds(5), -1);
    }
    // Four are the three handlers and the server's own thread. Stopping before they all run would
    // not test that a busy handler is woken.
    while (kivserver_threadcount() < 4)
        kivserver_waitpending(20);
    stop();
    EXPECT_EQ(kivserver_threadcount(), 0);
    for (int fd : idle) {
        // The connection is closed without a byte of answer, since no full request was ever read.
        EXPECT_EQ(read_to_close(fd), "");
        close(fd);
    }
}

// Connections that say nothing wait without a handler: however many there
// are, a request after them is answered at once, not after their request
// time has run out batch by batch.
TEST_P(RemoteServer, SilentConnectionsHoldNoHandlerFromARequest)
{
    remoteecho_register();
    t_kivremote_limits& l = kivremote_limits();
    // Ten minutes, against the 60 seconds the pump below allows. An answer within that time cannot
    // come from handlers giving up on the silent connections.
    l.request_ms = 600000;
    struct Case {
        int silent;
        long waiting_max;  // beyond it the oldest silent one goes
    };
    // The first case stays under its limit, 145 of 256, so all the silent connections remain. The
    // second goes over it, 40 against 8, so old ones are dropped and the newest, the real request,
    // must still be served.
    const Case cases[] = {{145, 256}, {40, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.silent);
        l.waiting_max = c.waiting_max;
        ASSERT_TRUE(start(tcp()));
        std::vector<int> silent;
        for (int i = 0; i < c.silent; i++)
            silent.push_back(raw_connect(address));
        for (int fd : silent)
            EXPECT_GE(fd, 0);
        std::string got;
        std::thread client([&] {
            std::string answer = raw_exchange(address, "remote message object_new_typed "
                                                       "\"nobox\" \"remoteecho\"\0\r\n"s);
            // The exchange is finished before the lock is taken, so the mutex is held for the
            // assignment alone. Held during the exchange, it could keep the server from answering.
            std::lock_guard<std::mutex> hold(kivremote_mutex());
            got = answer;
        });
        // Far below the request time a held handler would give up after.
        EXPECT_TRUE(pump_until(
            [&] {
                // The condition takes the mutex itself. A std::mutex cannot be locked twice by one
                // thread, so the pump must not hold it when it asks.
                std::lock_guard<std::mutex> hold(kivremote_mutex());
                return !got.empty();
            },
            std::chrono::seconds(60)));
        client.join();
        // The entry is 1 in both cases because each one starts a server of its own.
        EXPECT_EQ(got, "remote message object_new_typed_response 0 1\0\r\n"s);
        // The server is stopped while the silent connections are still open at this end, so it has
        // to let go of them by itself.
        stop();
        for (int fd : silent)
            close(fd);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, RemoteServer, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // The names replace the running index in the test's full name, so a
                             // failure shows which kind of connection it was.
                             return info.param ? "Tcp" : "Socket";
                         });

// ---- where the server will not start ----

struct RefusedCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table can capture nothing and get the
    // runtime folder as their argument.
    void (*arrange)(const std::string& runtime);
    const char* reason;
};

TEST_F(RemoteFixture, RefusesToStartWhereItsFolderIsNotItsOwn)
{
    // Each row spoils one thing about the folder and leaves the rest in order, so that the reason
    // found in the log can only come from that one thing.
    const RefusedCase cases[] = {
        {"no runtime folder", [](const std::string&) { unsetenv("XDG_RUNTIME_DIR"); },
         "no XDG_RUNTIME_DIR"},
        {"a runtime folder of 0755", [](const std::string& r) { chmod(r.c_str(), 0755); },
         "has mode 0755"},
        {"a kiv folder of 0755",
         [](const std::string& r) {
             // mkdir applies the umask to the mode it is given, so the wrong mode is set by chmod,
             // which does not.
             mkdir((r + "/kiv").c_str(), 0700);
             chmod((r + "/kiv").c_str(), 0755);
         },
         "has mode 0755"},
        {"a kiv folder of another owner",
         [](const std::string& r) {
             mkdir((r + "/kiv").c_str(), 0700);
             // Only root can give a folder away; others meet a foreign mode.
             if (chown((r + "/kiv").c_str(), 65534, 65534) != 0)
                 chmod((r + "/kiv").c_str(), 0701);
         },
         geteuid() == 0 ? "belongs to another user" : "has mode 0701"},
        {"a kiv link",
         [](const std::string& r) {
             // The link's target is a private folder of the right owner, so a check that followed
             // the link would find nothing wrong.
             mkdir((r + "/elsewhere").c_str(), 0700);
             symlink((r + "/elsewhere").c_str(), (r + "/kiv").c_str());
         },
         "is a link"},
        {"a runtime link",
         [](const std::string& r) {
             mkdir((r + "/real").c_str(), 0700);
             symlink((r + "/real").c_str(), (r + "/link").c_str());
             // Here the runtime folder itself is the link, so the variable is pointed at it and
             // not at the folder behind it.
             setenv("XDG_RUNTIME_DIR", (r + "/link").c_str(), 1);
         },
         "is a link"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string runtime = fresh_runtime_dir();
        c.arrange(runtime);
        // The capture has to exist before the start, because the reason is given in the log and
        // not as a return value.
        SyslogCapture caught;
        kivserver_start(kivserver_new(), nullptr, 0, nullptr);
        EXPECT_EQ(kivserver_getremoteurl(), nullptr);
        EXPECT_EQ(kivserver_threadcount(), 0);
        EXPECT_NE(caught.text().find("server not started"), std::string::npos) << caught.text();
        EXPECT_NE(caught.text().find(c.reason), std::string::npos) << caught.text();
        // A refused start leaves the instance in place, so it is freed before the next row makes
        // one. The folder and the variable that the row changed are put back after that.
        kivserver_free(kivserver_getinstance());
        restore_runtime_dir();
    }
}

TEST_F(RemoteFixture, RefusesPortsWhosePeerPortIsNoPort)
{
    // A port is good from 1 to 65534, because the port after it is used for the peer: 65535 would
    // need 65536, which does not exist.
    for (t_atom_long p : {0LL, -1LL, 65535LL, 70000LL}) {
        SCOPED_TRACE(p);
        SyslogCapture caught;
        t_atom a = along(p);
        kivserver_start(kivserver_new(), nullptr, 1, &a);
        EXPECT_EQ(kivserver_getremoteurl(), nullptr);
        EXPECT_NE(caught.text().find("out of range"), std::string::npos);
        kivserver_free(kivserver_getinstance());
    }
}

TEST_F(RemoteFixture, StartsFromTheCommandLineOnlyWhenItAsks)
{
    // The global is pointed at the memory of local strings, so the old pointer is put back before
    // the first ASSERT that could leave the test early.
    char* before = g_kivapp_commandline;
    std::string without = "a.kivpat b.kivpat";
    g_kivapp_commandline = without.data();
    // Asking for the URL is what starts a server from the command line. Without the option it
    // gives null and does not even create an instance.
    EXPECT_EQ(kivserver_getremoteurl(), nullptr);
    EXPECT_EQ(kivserver_getinstance(), nullptr);
    long p = free_port_pair();
    std::string with = "/sms " + std::to_string(p) + " a.kivpat";
    g_kivapp_commandline = with.data();
    t_symbol* url = kivserver_getremoteurl();
    g_kivapp_commandline = before;
    ASSERT_NE(url, nullptr);
    EXPECT_EQ(std::string(url->name), "kivremote://127.0.0.1:" + std::to_string(p + 1));
    EXPECT_FALSE(tcp_listeners(p).empty());
}

TEST_F(RemoteFixture, AnOldSocketGoesOnlyWhenNobodyAnswersOnIt)
{
    std::string folder, why;
    ASSERT_TRUE(streamsocket_socketfolder(&folder, &why)) << why;
    std::string path = folder + "/knv64_618";
    // Bound and closed: a socket file nobody listens on.
    int stale = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strcpy(a.sun_path, path.c_str());
    ASSERT_EQ(bind(stale, (sockaddr*)&a, sizeof a), 0);
    close(stale);
    kivserver_start(kivserver_new(), nullptr, 0, nullptr);
    ASSERT_NE(kivserver_getremoteurl(), nullptr);
    kivserver_free(kivserver_getinstance());
    {
        Peer live;
        // This listener never answers a message, but it accepts connections, and that is enough
        // for the name to count as in use. The server freed above has given up the path, or this
        // could not listen on it.
        ASSERT_TRUE(live.listen_local("knv64_618", [](t_object*, t_symbol*, long, t_atom*) {}));
        SyslogCapture caught;
        kivserver_start(kivserver_new(), nullptr, 0, nullptr);
        EXPECT_EQ(kivserver_getremoteurl(), nullptr);
        EXPECT_NE(caught.text().find("in use"), std::string::npos);
        kivserver_free(kivserver_getinstance());
    }
}

// A local listener that takes no one fills its backlog; a connect then
// waits for room until its time is up, and is never taken for made.
TEST_F(RemoteFixture, ALocalConnectToAFullBacklogWaitsForRoomOrFails)
{
    std::string folder, why;
    ASSERT_TRUE(streamsocket_socketfolder(&folder, &why)) << why;
    const std::string path = folder + "/fullbacklog";
    int listener = streamsocket_listen_local(path, &why);
    ASSERT_GE(listener, 0) << why;
    std::vector<int> made;
    bool refused = false;
    // Nothing is accepted, so the connections pile up until one finds no room within 50 ms. The
    // limit of 1000 keeps the loop finite if that never happens.
    for (int i = 0; i < 1000 && !refused; i++) {
        int fd = streamsocket_connect_local(path, 50, &why);
        if (fd < 0) {
            refused = true;
            EXPECT_NE(why.find("backlog"), std::string::npos) << why;
            break;
        }
        sockaddr_un peer{};
        socklen_t length = sizeof peer;
        // getpeername works just on a connected socket, so it exposes a descriptor that was
        // returned while its connect was still unfinished.
        EXPECT_EQ(getpeername(fd, (sockaddr*)&peer, &length), 0)
            << "connect " << i << " was taken for made";
        made.push_back(fd);
    }
    EXPECT_TRUE(refused);
    // Room made by an accept lets a waiting connect through.
    int late = -1;
    // The thread has 20 seconds, far more than the accept below needs, so its connect fails only
    // if it is not woken by the room.
    std::thread waiting([&] { late = streamsocket_connect_local(path, 20000, &why); });
    // The accept takes the oldest waiting connection, the first one of the loop, and not the one
    // the thread is trying to make. What the thread gains is the place in the queue.
    int taken = streamsocket_accept(listener, -1);
    EXPECT_GE(taken, 0);
    // The thread writes both the descriptor and the reason, so they are read after the join.
    waiting.join();
    EXPECT_GE(late, 0) << why;
    streamsocket_close(late);
    streamsocket_close(taken);
    for (int fd : made)
        streamsocket_close(fd);
    streamsocket_close(listener);
    // Closing a listener on a local socket leaves its file in the folder, so it is removed by
    // name.
    unlink(path.c_str());
}

TEST_F(RemoteFixture, ASocketPathOf103BytesBindsAnd104FailsUntouched)
{
    std::string folder, why;
    ASSERT_TRUE(streamsocket_socketfolder(&folder, &why)) << why;
    // The folder must leave room for the slash and at least one character, or the count below
    // would wrap around.
    ASSERT_LT(folder.size() + 2, 103u);
    for (size_t length : {103u, 104u}) {
        SCOPED_TRACE(length);
        // The name is filled up to the wanted length. With a folder of 30 bytes, 103 gives a slash
        // and 72 letters.
        std::string path = folder + "/" + std::string(length - folder.size() - 1, 'n');
        ASSERT_EQ(path.size(), length);
        int fd = streamsocket_listen_local(path, &why);
        if (length == 103) {
            EXPECT_GE(fd, 0) << why;
            streamsocket_close(fd);
            unlink(path.c_str());
        } else {
            EXPECT_EQ(fd, -1);
            // The length is checked before anything is created: no file appears, which a name
            // silently cut to fit would have left under another path.
            EXPECT_NE(access(path.c_str(), F_OK), 0);
        }
    }
}

}  // namespace

namespace {

using namespace remote_test;

// The application object's messages ask the server for its singleton each
// time: a server freed elsewhere (its quit task) is never freed again.
TEST_F(RemoteFixture, TheApplicationStartsAndStopsTheOneServer)
{
    // This binds the application object to the symbol kiv, which the test then looks up and sends
    // its messages to.
    m_obj_init();
    t_object* kiv = gensym("kiv")->thing;
    ASSERT_NE(kiv, nullptr);
    long p = free_port_pair();
    t_atom a = along(p);
    object_method_typed(kiv, gensym("startkivserver"), 1, &a, nullptr);
    void* first = kivserver_getinstance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::string(kivserver_getremoteurl()->name),
              "kivremote://127.0.0.1:" + std::to_string(p + 1));
    // The other port is free to be tried, so a second start that was not ignored would show as a
    // new instance.
    t_atom other = along(p + 10);
    object_method_typed(kiv, gensym("startkivserver"), 1, &other, nullptr);
    EXPECT_EQ(kivserver_getinstance(), first) << "a second start does nothing";
    // Freed directly, behind the application's back. The stop below must then find no server and
    // do nothing, and the start after it must make a new one.
    kivserver_free(first);
    EXPECT_EQ(kivserver_getinstance(), nullptr);
    object_method_typed(kiv, gensym("stopkivserver"), 0, nullptr, nullptr);
    // Without a port the server takes the local socket, as the name it then reports shows.
    object_method_typed(kiv, gensym("startkivserver"), 0, nullptr, nullptr);
    ASSERT_NE(kivserver_getremoteurl(), nullptr);
    EXPECT_STREQ(kivserver_getremoteurl()->name, "knv64_618_Vaptu");
    object_method_typed(kiv, gensym("stopkivserver"), 0, nullptr, nullptr);
    EXPECT_EQ(kivserver_getinstance(), nullptr);
}

}  // namespace

namespace {

using namespace remote_test;

// Named pipes are a pair of 0600 FIFOs in the private folder, made afresh
// for each exchange, and carry the same messages.
TEST_F(RemoteFixture, ANamedPipeCarriesOneExchangeAtATimeFromThePrivateFolder)
{
    remoteecho_register();
    void* server = kivserver_new();
    t_object* listener =
        (t_object*)object_new_typed(gensym("nobox"), gensym("namedpipeconnection"), 0, nullptr);
    ASSERT_NE(listener, nullptr);
    t_atom name = asym("testpipe");
    std::string why;
    // The result of object_method is pointer sized, so it is narrowed to the integer status in two
    // casts; 0 is success, and the reason is filled in otherwise.
    ASSERT_EQ(
        (long)(t_atom_long)object_method(listener, gensym("startlistening"), &name, server, &why),
        0)
        << why;
    std::string base = runtime_dir() + "/kiv/testpipe";
    struct stat st;
    // The pipes appear some time after startlistening has returned, so the test waits for the file
    // before it looks at its mode.
    ASSERT_TRUE(pump_until([&] { return lstat((base + "_out").c_str(), &st) == 0; }));
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // The loop's number is also the entry expected in the answer. The object of the first round is
    // never freed, so the second gets entry 2, which shows that both exchanges reach the same
    // server.
    for (long want = 1; want <= 2; want++) {
        SCOPED_TRACE(want);
        // The next exchange's pipes are made once the last one is over.
        ASSERT_TRUE(pump_until([&] { return lstat((base + "_in").c_str(), &st) == 0; }));
        t_object* client =
            (t_object*)object_new_typed(gensym("nobox"), gensym("namedpipeconnection"), 0, nullptr);
        long connected = -1;
        // The connect is tried again until it returns 0, since the file being there does not yet
        // mean that the other end is ready.
        ASSERT_TRUE(pump_until([&] {
            connected =
                (long)(t_atom_long)object_method(client, gensym("connect"), gensym("testpipe"));
            return connected == 0;
        }));
        t_atom args[2] = {asym("nobox"), asym("remoteecho")};
        ASSERT_EQ(kivremote_sendmessage(client, gensym("object_new_typed"), 2, args, 0, 0, nullptr),
                  0);
        t_symbol* s = nullptr;
        long ac = 0;
        t_atom* av = nullptr;
        // The main thread is the client here and also the one that serves requests, so this read
        // must let the server work while it waits, or the answer would never come.
        ASSERT_EQ(kivremote_readmessage(client, &s, &ac, &av, nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(s, gensym("object_new_typed_response"));
        ASSERT_EQ(ac, 2);
        EXPECT_EQ(atom_getlong(av), 0);
        EXPECT_EQ(atom_getlong(av + 1), want);
        sysmem_freeptr(av);
        // Freeing the client ends the exchange, and the listener makes the next pair of pipes only
        // after that.
        object_free(client);
    }
    // Stopping must remove both pipes, including the pair already made for a next exchange that
    // never came.
    object_method(listener, gensym("stoplistening"));
    EXPECT_NE(access((base + "_in").c_str(), F_OK), 0);
    EXPECT_NE(access((base + "_out").c_str(), F_OK), 0);
    // The listener was given the server's pointer, so it goes first. The server then drops the
    // entries of the two objects made above, and is freed last.
    object_free(listener);
    kivserver_forgetall(server);
    kivserver_free(server);
}

}  // namespace
