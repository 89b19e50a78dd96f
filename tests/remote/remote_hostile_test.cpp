// remote_hostile_test.cpp: what the server does with peers it must not
// serve or trust: another user's connections, malformed, oversized, slow
// and idle requests, and a load of clients whose every request must be
// answered once.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kiv/kernel.h"
#include "params/remote_internal.h"
#include "remote/remote_fixture.h"
#include "support/remote_peer.h"
#include "support/syslog_capture.h"

namespace {

using namespace remote_test;
using namespace std::string_literals;

// Drives a running server over TCP or the local socket and judges it by the bytes that come back
// and the lines caught in the system log. Peers of another user are forked children that drop to
// uid 65534 and report one long through a pipe; peers of our own user are mostly client threads.
// In both cases the test thread pumps the queue while it waits, since requests are served there.
// Tests set their limits before the server starts, and stop it before they read the counts of an
// interval. The fixture's TearDown puts back the limits changed here except line_max, which the
// test that lowers it restores itself.
constexpr uid_t kNobody = 65534;

// The child's part, system calls only: connects as nobody to the address,
// sends the request and tells the parent how many bytes came back before
// the close, or -1 when it could not connect.
void child_request(const sockaddr_storage& to, socklen_t tolength, const char* request,
                   size_t length, int tell)
{
    // Stays -1 when dropping to nobody, making the socket or connecting fails. It turns 0 once
    // connected, so a report of 0 means the server was reached and sent nothing.
    long got = -1;
    // The group goes first: once the uid is nobody's, the process may no longer change its gid.
    if (setgid(kNobody) == 0 && setuid(kNobody) == 0) {
        int fd = socket(to.ss_family, SOCK_STREAM, 0);
        if (fd >= 0 && connect(fd, (const sockaddr*)&to, tolength) == 0) {
            got = 0;
            // The server may close first: a failed send is an unanswered
            // request, never a SIGPIPE.
            if (send(fd, request, length, MSG_NOSIGNAL) == (ssize_t)length) {
                // Closing the sending half tells the server that no more is coming, and leaves the
                // other half open for an answer.
                shutdown(fd, SHUT_WR);
                char buffer[256];
                pollfd p = {fd, POLLIN, 0};
                // Ends when the server closes, on an error, or after 10 seconds without a byte.
                // The limit is for each wait, not for the whole answer.
                while (poll(&p, 1, 10000) == 1) {
                    ssize_t n = read(fd, buffer, sizeof buffer);
                    if (n <= 0)
                        break;
                    got += n;
                }
            }
        }
    }
    ssize_t w = write(tell, &got, sizeof got);
    // _exit and not exit: the child holds a copy of the test process, whose exit handlers and
    // unflushed output must not run a second time.
    _exit(w == sizeof got ? 0 : 1);
}

// Another child's part: as nobody, makes that many TCP connections one after
// another, each waited on until the server closes it, and tells how many
// the server closed.
void child_connections(const sockaddr_storage& to, socklen_t tolength, long count, int tell)
{
    long closed = -1;
    if (setgid(kNobody) == 0 && setuid(kNobody) == 0) {
        closed = 0;
        for (long i = 0; i < count; i++) {
            int fd = socket(to.ss_family, SOCK_STREAM, 0);
            if (fd < 0 || connect(fd, (const sockaddr*)&to, tolength) != 0)
                break;
            char scrap[16];
            pollfd p = {fd, POLLIN, 0};
            // An end of file and a reset both count as closed. A byte received or a wait of 10
            // seconds does not, so the report falls short of count and the caller's comparison
            // fails.
            if (poll(&p, 1, 10000) == 1 && read(fd, scrap, sizeof scrap) <= 0)
                closed++;
            close(fd);
        }
    }
    ssize_t w = write(tell, &closed, sizeof closed);
    _exit(w == sizeof closed ? 0 : 1);
}

// A third child's part: as nobody, sends the request on that many TCP
// connections one after another, each closed as soon as it is sent, and
// tells how many it sent.
void child_requests_closed(const sockaddr_storage& to, socklen_t tolength, long count,
                           const std::string& request, int tell)
{
    // As in the other children, -1 means that the drop to nobody failed; from 0 on it is a count
    // of requests sent whole.
    long sent = -1;
    if (setgid(kNobody) == 0 && setuid(kNobody) == 0) {
        sent = 0;
        for (long i = 0; i < count; i++) {
            int fd = socket(to.ss_family, SOCK_STREAM, 0);
            if (fd < 0 || connect(fd, (const sockaddr*)&to, tolength) != 0)
                break;
            if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) == (ssize_t)request.size())
                sent++;
            // Closed without reading: by the time the server looks up the peer, the socket may
            // have no owner any more. That is why the test using this accepts two kinds of
            // refusal.
            close(fd);
        }
    }
    ssize_t w = write(tell, &sent, sizeof sent);
    _exit(w == sizeof sent ? 0 : 1);
}

// Adds the forked children and the address helpers. Changing to another uid needs root, so tests
// directly on this class are skipped otherwise.
class RemoteOtherUser : public RemoteFixture {
protected:
    void SetUp() override
    {
        RemoteFixture::SetUp();
        // The skip comes after the base SetUp because TearDown runs for a skipped test too, and
        // sets XDG_RUNTIME_DIR from the folder that SetUp stored.
        if (geteuid() != 0)
            GTEST_SKIP() << "only a process run as root can start a child of another user";
    }

    // Runs child_request in a child dropping to nobody, serving our queue
    // meanwhile; what the child reported.
    long as_nobody(const sockaddr_storage& to, socklen_t length, const std::string& request)
    {
        // Capturing by reference is fine across the fork: the child has its own copy of this stack
        // and of the request's bytes.
        return in_child(
            [&](int tell) { child_request(to, length, request.data(), request.size(), tell); });
    }
    // Runs the child's part, which writes its report to the descriptor.
    long in_child(const std::function<void(int tell)>& part)
    {
        // The result is -2 when the pipe fails, the child does not end in time or its report is
        // incomplete. The children report -1 or more, so -2 cannot be mistaken for one of their
        // results.
        int tell[2];
        if (pipe(tell) != 0)
            return -2;
        pid_t pid = fork();
        // The part must end in _exit, as the three above do. One that returned would carry on in
        // the child as a second copy of the test.
        if (pid == 0)
            part(tell[1]);
        // Without this the parent would hold a writing end itself, and the read below would block
        // for good if the child died without a report.
        close(tell[1]);
        int status = 0;
        // WNOHANG keeps the wait from blocking, so the queue is served between looks. The child
        // can end before its report is read, because one long fits in the pipe's buffer.
        bool ended = pump_until([&] { return waitpid(pid, &status, WNOHANG) == pid; },
                                std::chrono::seconds(60));
        long got = -2;
        if (!ended || read(tell[0], &got, sizeof got) != sizeof got)
            got = -2;
        close(tell[0]);
        return got;
    }

    static sockaddr_storage tcp_address(long p, socklen_t* length)
    {
        sockaddr_storage s{};
        auto* a = (sockaddr_in*)&s;
        a->sin_family = AF_INET;
        a->sin_port = htons((uint16_t)p);
        a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        *length = sizeof *a;
        return s;
    }
    static sockaddr_storage local_address(const std::string& path, socklen_t* length)
    {
        sockaddr_storage s{};
        auto* a = (sockaddr_un*)&s;
        a->sun_family = AF_UNIX;
        // Copies at most one byte less than the field holds; the zeroed storage supplies the
        // ending zero.
        std::strncpy(a->sun_path, path.c_str(), sizeof a->sun_path - 1);
        *length = sizeof *a;
        return s;
    }

    // The next id the server gives: 1 when nothing was made before.
    long next_id()
    {
        std::string got;
        // raw_exchange waits for its answer, so it runs on a thread of its own while this one
        // serves the queue.
        std::thread t([&] {
            got = raw_exchange(address,
                               "remote message object_new_typed \"nobox\" \"remoteecho\"\0\r\n"s);
        });
        pump_until([&] { return !got.empty(); });
        t.join();
        // Stays -1 when the answer does not parse. An answer of "... 0 1" gives 1. Asking makes an
        // object itself, so a second call on the same server would not give the same id.
        long id = -1;
        std::sscanf(got.c_str(), "remote message object_new_typed_response 0 %ld", &id);
        return id;
    }
};

// The s suffix keeps the zero byte inside the string. Built from a plain literal, the string would
// end at that zero and lose the line end after it.
const std::string kMake = "remote message object_new_typed \"nobox\" \"remoteecho\"\0\r\n"s;

TEST_F(RemoteOtherUser, ATcpRequestOfAnotherUserIsClosedUnansweredAndMakesNothing)
{
    remoteecho_register();
    ASSERT_TRUE(start(true));
    socklen_t length = 0;
    sockaddr_storage to = tcp_address(port, &length);
    // 0 and not -1: the child did connect, so the silence is the server's refusal and not a failed
    // connection.
    EXPECT_EQ(as_nobody(to, length, kMake), 0);
    EXPECT_NE(log.text().find("peer uid 65534 is not ours"), std::string::npos) << log.text();
    // Had the refused request been carried out, it would have taken id 1 and this one would get 2.
    EXPECT_EQ(next_id(), 1) << "the other user's request made nothing";
}

// Another user's connections by the hundred log one line with the reason
// and then a count, within the interval; each is still closed at once.
TEST_F(RemoteOtherUser, RefusedConnectionsLogOneLineThenACount)
{
    struct Case {
        long connections;
        long interval_ms;
        long reason_lines;  // "connection closed unread: peer uid 65534 ..."
        long counted;       // in "... more connections closed unread ..."
    };
    // With an interval of an hour, 300 connections give one line with the reason and a count of
    // 299. With an interval of 0 each of the 3 connections gets its own line and nothing is left
    // to count.
    const Case cases[] = {
        {1, 3600000, 1, 0},
        {5, 3600000, 1, 4},
        {300, 3600000, 1, 299},
        {3, 0, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.connections);
        kivremote_limits().log_interval_ms = c.interval_ms;
        // Each row has its own capture and its own server, so the lines of one row do not add to
        // the next.
        SyslogCapture caught;
        ASSERT_TRUE(start(true));
        socklen_t length = 0;
        sockaddr_storage to = tcp_address(port, &length);
        EXPECT_EQ(in_child([&](int tell) { child_connections(to, length, c.connections, tell); }),
                  c.connections)
            << "every connection was closed";
        // The count of the last interval is logged when the server stops.
        stop();
        // counted adds up the numbers in the count lines, while counts is how many such lines
        // there were.
        long reasons = 0, counted = 0, counts = 0;
        std::istringstream lines(caught.text());
        for (std::string line; std::getline(lines, line);) {
            if (line.find("connection closed unread: peer uid 65534 is not ours") !=
                std::string::npos)
                reasons++;
            size_t more = line.find("remote: ");
            long n = 0;
            if (more != std::string::npos &&
                std::sscanf(line.c_str() + more, "remote: %ld more connections closed unread",
                            &n) == 1) {
                counts++;
                counted += n;
            }
        }
        EXPECT_EQ(reasons, c.reason_lines) << caught.text();
        EXPECT_EQ(counted, c.counted) << caught.text();
        // No interval ends within a row, so the stop is the one occasion for a count line; a row
        // with nothing left to count has none.
        EXPECT_LE(counts, 1) << caught.text();
    }
}

// The server's table of refusals: the lines of one kind of dropped
// connection, its first ones (with the reason) and the connections its
// count lines count.
struct DropKind {
    // Looked for anywhere in a line, so it may be just the start of the logged message.
    const char* first;
    // The middle of a count line, which tally() completes to "remote: N more ... since the last
    // line".
    const char* more;
};
// The two zero sizes belong to the match: a peer that closed after sending part of a request is
// not of this kind.
const DropKind kEmpty{"remote: request refused: closed by the peer (line 0 bytes, body 0 bytes)",
                      "empty connections closed"};
const DropKind kSilent{"remote: connection closed unread: timed out before a request came",
                       "silent connections closed"};
const DropKind kTooLong{"remote: request refused: line too long",
                        "connections with too long a line closed"};
const DropKind kOtherUser{"remote: connection closed unread: peer uid 65534 is not ours",
                          "connections closed unread"};
const DropKind kNoUser{"remote: connection closed unread: the peer's socket has no owner",
                       "unowned connections closed unread"};
const DropKind kMalformed{"remote: request refused: malformed flags", "malformed requests"};
// Every row is checked against all of these, so a drop logged under the wrong kind is found as
// well as one not logged. A new kind has to be added here to be checked.
const DropKind* const kDropKinds[] = {&kEmpty,     &kSilent, &kTooLong,
                                      &kOtherUser, &kNoUser, &kMalformed};

// first counts the lines giving the reason, counted the connections in the count lines, and counts
// those lines themselves. first + counted is then the number of connections accounted for.
struct DropTally {
    long first = 0, counted = 0, counts = 0;
};

DropTally tally(const std::string& log, const DropKind& kind)
{
    DropTally t;
    // Starts with a space because the comparison begins right after the last digit.
    const std::string more = std::string(" more ") + kind.more + " since the last line";
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(kind.first) != std::string::npos)
            t.first++;
        size_t at = line.find("remote: ");
        long n = 0;
        int used = 0;
        // sscanf returns 1 once the number is read, whatever follows, so %n gives the place from
        // which the rest is compared. For "remote: 4 more malformed requests since the last line"
        // used is 9, and the text from there must equal more; counted then grows by 4.
        if (at != std::string::npos &&
            std::sscanf(line.c_str() + at, "remote: %ld%n", &n, &used) == 1 &&
            line.compare(at + (size_t)used, more.size(), more) == 0) {
            t.counts++;
            t.counted += n;
        }
    }
    return t;
}

// Runs everywhere; the rows of another user's connections only as root.
class RemoteRefusals : public RemoteOtherUser {
protected:
    // Goes past RemoteOtherUser::SetUp and its skip, so the rows that need no other user run
    // without root too.
    void SetUp() override { RemoteFixture::SetUp(); }
};

// Every kind of connection dropped without a request to serve, whatever
// stage it ends at (refused at the accept, parked and then closed, or read
// on a handler) and whoever its peer is, logs its first line and then only
// its count; a request of ours that fails otherwise says why each time. A
// client that sends and closes at once may be refused either as another
// user's or as one without an owner, whichever the server sees first.
TEST_F(RemoteRefusals, EveryKindLogsItsFirstLineThenCountsOnly)
{
    remoteecho_register();
    // Kept to be put back at the end, as TearDown does not reset line_max.
    const long line_max = kivremote_limits().line_max.load();
    const long n = 5;
    auto each = [&](const std::function<void()>& one) {
        for (long i = 0; i < n; i++)
            one();
    };
    struct Row {
        const char* what;
        bool other_user;
        std::function<void()> make;  // the row's n connections
        // The kinds that the row's connections may be logged as. Together they must account for
        // all n.
        std::vector<const DropKind*> kinds;
        // True where each failure may log its reason, so up to n first lines are allowed instead
        // of one.
        bool each_says_why;
    };
    const Row rows[] = {
        {"closed before the first byte", false,
         [&] {
             // The sending half is closed with nothing sent, then the read waits until the server
             // has closed its side. When the row ends, each connection has been dealt with.
             each([&] {
                 int fd = raw_connect(address);
                 ::shutdown(fd, SHUT_WR);
                 EXPECT_EQ(read_to_close(fd), "");
                 ::close(fd);
             });
         },
         {&kEmpty}, false},
        {"parked as silent and then closed", false,
         [&] {
             // All are opened before the first is read, so they sit silent side by side until the
             // request time closes them.
             std::vector<int> fds;
             each([&] { fds.push_back(raw_connect(address)); });
             for (int fd : fds) {
                 EXPECT_EQ(read_to_close(fd), "");
                 ::close(fd);
             }
         },
         {&kSilent}, false},
        {"a line too long", false,
         [&] { each([&] { EXPECT_EQ(raw_exchange(address, std::string(100, 'x')), ""); }); },
         {&kTooLong}, false},
        {"a request of ours that fails", false,
         [&] {
             // The selector can still be read although the flags cannot, so this client gets a -1
             // answer, unlike those of the other rows.
             each([&] {
                 EXPECT_EQ(raw_exchange(address, "remote flags x message object_get\r\n"),
                           "remote message object_get_response -1\0\r\n"s);
             });
         },
         {&kMalformed}, true},
        {"another user's", true,
         [&] {
             socklen_t length = 0;
             sockaddr_storage to = tcp_address(port, &length);
             EXPECT_EQ(in_child([&](int tell) { child_connections(to, length, n, tell); }), n);
         },
         {&kOtherUser}, false},
        {"another user's requests closed at once", true,
         [&] {
             socklen_t length = 0;
             sockaddr_storage to = tcp_address(port, &length);
             EXPECT_EQ(in_child([&](int tell) {
                           child_requests_closed(to, length, n, kMake, tell);
                       }),
                       n);
             // This request is our own and is served, so it adds nothing to the drops counted
             // below.
             EXPECT_EQ(next_id(), 1) << "none was served";
         },
         {&kOtherUser, &kNoUser}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.other_user && geteuid() != 0)
            continue;  // only root can make another user's connections
        t_kivremote_limits& l = kivremote_limits();
        // An hour, so that no interval ends while the row runs.
        l.log_interval_ms = 3600000;
        l.request_ms = 300;
        // Low enough to refuse the line of 100 bytes, yet kMake, 55 bytes with its zero and line
        // end, still fits.
        l.line_max = 64;
        SyslogCapture caught;
        ASSERT_TRUE(start(true));
        row.make();
        // The counts of the interval are logged when the server stops.
        stop();
        const std::string log = caught.text();
        long logged = 0;
        for (const DropKind* kind : kDropKinds) {
            const DropTally t = tally(log, *kind);
            const bool in_row =
                std::find(row.kinds.begin(), row.kinds.end(), kind) != row.kinds.end();
            if (!in_row) {
                // Not one line or count may belong to a kind that the row does not name.
                EXPECT_EQ(t.first + t.counted, 0) << kind->first << "\n" << log;
                continue;
            }
            // An upper bound, since in the row with two kinds either may be absent.
            EXPECT_LE(t.first, row.each_says_why ? n : 1) << kind->first << "\n" << log;
            EXPECT_LE(t.counts, 1) << kind->more << "\n" << log;
            logged += t.first + t.counted;
        }
        // The sum must be exact however the connections are split. Three refused as another user's
        // give 1 + 2 and two without an owner give 1 + 1, which makes 5.
        EXPECT_EQ(logged, n) << log;
    }
    kivremote_limits().line_max = line_max;
}

TEST_F(RemoteOtherUser, OnTheSocketTheUidAloneRefusesAndTheModesRefuseAtConnect)
{
    remoteecho_register();
    ASSERT_TRUE(start(false));
    // The folder above the runtime folder. Reaching a socket takes search permission on each
    // folder in its path, so this one has to be opened as well.
    std::string home = runtime_dir().substr(0, runtime_dir().rfind('/'));
    std::string folder = runtime_dir() + "/kiv";
    std::string path = folder + "/knv64_618";
    socklen_t length = 0;
    sockaddr_storage to = local_address(path, &length);
    // As made: nobody cannot reach the socket at all.
    EXPECT_EQ(as_nobody(to, length, kMake), -1);
    // Opened up after the start, only the uid check is left.
    chmod(home.c_str(), 0711);
    // 0711 lets others pass through a folder without listing it. The socket itself gets 0666,
    // because connecting to it takes write permission.
    chmod(runtime_dir().c_str(), 0711);
    chmod(folder.c_str(), 0777);
    chmod(path.c_str(), 0666);
    // Held in a variable so that the modes are back before anything is checked and before
    // next_id() connects.
    long got = as_nobody(to, length, kMake);
    chmod(path.c_str(), 0600);
    chmod(folder.c_str(), 0700);
    chmod(runtime_dir().c_str(), 0700);
    chmod(home.c_str(), 0700);
    // 0 where the first try gave -1: with the modes open the connection succeeds, and the uid
    // check is what leaves it unanswered.
    EXPECT_EQ(got, 0);
    EXPECT_NE(log.text().find("peer uid 65534 is not ours"), std::string::npos) << log.text();
    EXPECT_EQ(next_id(), 1);
}

// The roles are turned round: the child is the server, and our client must look at who owns the
// other end before it sends a byte.
TEST_F(RemoteOtherUser, AClientRefusesATcpServerOfAnotherUser)
{
    long p = free_port_pair();
    int tell[2];
    ASSERT_EQ(pipe(tell), 0);
    socklen_t length = 0;
    sockaddr_storage at = tcp_address(p, &length);
    pid_t pid = fork();
    if (pid == 0) {
        // A server of nobody's: counts what a client sends before closing.
        long got = -1;
        if (setgid(kNobody) == 0 && setuid(kNobody) == 0) {
            int fd = socket(AF_INET, SOCK_STREAM, 0);
            int on = 1;
            setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
            if (bind(fd, (sockaddr*)&at, length) == 0 && listen(fd, 4) == 0) {
                char ready = 1;
                // Sent once listen has succeeded, so the parent does not connect before there is a
                // server to connect to.
                if (write(tell[1], &ready, 1) != 1)
                    _exit(1);
                pollfd p1 = {fd, POLLIN, 0};
                if (poll(&p1, 1, 10000) == 1) {
                    // From here 0 means that a client connected and sent nothing, while -1 means
                    // that none came.
                    int c = accept(fd, nullptr, nullptr);
                    got = 0;
                    char buffer[256];
                    pollfd p2 = {c, POLLIN, 0};
                    while (poll(&p2, 1, 10000) == 1) {
                        ssize_t n = read(c, buffer, sizeof buffer);
                        if (n <= 0)
                            break;
                        got += n;
                    }
                }
            }
        }
        ssize_t w = write(tell[1], &got, sizeof got);
        _exit(w == sizeof got ? 0 : 1);
    }
    // With the parent's writing end closed, the reads below return instead of blocking if the
    // child ends early.
    close(tell[1]);
    char ready = 0;
    ASSERT_EQ(read(tell[0], &ready, 1), 1);
    std::string addr = "kivremote://127.0.0.1:" + std::to_string(p);
    EXPECT_EQ(remote_object_get(addr.c_str(), gensym("anything"), 0, nullptr), nullptr);
    // The ready byte and the report share the pipe, so they are read in the order written. This
    // read waits until the child has seen our client close.
    long got = -2;
    EXPECT_EQ(read(tell[0], &got, sizeof got), (ssize_t)sizeof got);
    EXPECT_EQ(got, 0) << "nothing was sent to the other user's server";
    close(tell[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_NE(log.text().find("peer refused before sending"), std::string::npos) << log.text();
}

// ---- hostile input ----

struct HostileCase {
    // answer must equal what came back byte for byte, while reason need only occur somewhere in
    // the log.
    const char* name;
    std::function<std::string(const std::string& address)> send;  // what came back
    std::string answer;
    const char* reason;
};

// The bytes one at a time, each after the last was sent, slower than the
// request time allows, until the server closes.
std::string trickle(const std::string& address, const std::string& bytes)
{
    // The read after each byte does two jobs: its wait of up to 250 ms sets the pace, and it
    // notices the server closing. With a request time of 500 ms the server gives up after the
    // first few bytes, long before the line is complete.
    int fd = raw_connect(address);
    std::string got;
    for (char c : bytes) {
        if (streamsocket_write(fd, &c, 1, clock::now() + std::chrono::seconds(1), -1) != 1)
            break;
        char scrap[64];
        long n = streamsocket_readsome(fd, scrap, sizeof scrap,
                                       clock::now() + std::chrono::milliseconds(250), -1);
        // 0 is the server's close. A negative result, as when nothing came within the wait, lets
        // the next byte go out.
        if (n == 0)
            break;
        if (n > 0)
            got.append(scrap, (size_t)n);
    }
    close(fd);
    return got;
}

std::string idle_connections(const std::string& address)
{
    std::vector<int> fds;
    // All 100 are open before the first is read. That is more than the 16 of handlers_max and less
    // than the 256 of waiting_max that the fixture sets back.
    for (int i = 0; i < 100; i++)
        fds.push_back(raw_connect(address));
    std::string got;
    for (int fd : fds) {
        // A failed connection leaves its mark in the result, so it cannot pass for one closed
        // without an answer.
        got += fd < 0 ? "<no connection>" : read_to_close(fd);
        close(fd);
    }
    return got;
}

// The parameter goes to start(): true for TCP, false for the local socket.
class RemoteHostile : public RemoteFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(RemoteHostile, EachBadRequestIsLoggedWithoutItsPayloadAnsweredWhereItCanBeAndClosed)
{
    remoteecho_register();
    kivremote_limits().request_ms = 500;
    ASSERT_TRUE(start(GetParam()));
    // Put into the requests so that one search of the log shows whether any of their contents got
    // there.
    const std::string secret = "SECRETPAYLOAD";
    // A request whose selector could be read gets that selector's response with -1. One that is
    // too long, too slow or has no message is closed without an answer, as there is no selector to
    // answer to.
    const HostileCase cases[] = {
        {"a line of 2 MiB",
         [&](const std::string& a) {
             return raw_exchange(a,
                                 "remote message " + secret + std::string(2u << 20, 'x') + "\r\n");
         },
         "", "line too long"},
        {"length -5",
         [&](const std::string& a) {
             return raw_exchange(
                 a, "remote content-length -5 message object_get \"" + secret + "\"\0\r\n"s);
         },
         "remote message object_get_response -1\0\r\n"s, "out of bounds"},
        {"length 17 MiB",
         [&](const std::string& a) {
             // 17825792 is 17 * 1024 * 1024.
             return raw_exchange(
                 a, "remote content-length 17825792 message object_get \"" + secret + "\"\0\r\n"s);
         },
         "remote message object_get_response -1\0\r\n"s, "out of bounds"},
        {"length abc",
         [&](const std::string& a) {
             return raw_exchange(
                 a, "remote content-length abc message object_get \"" + secret + "\"\0\r\n"s);
         },
         "remote message object_get_response -1\0\r\n"s, "malformed content-length"},
        {"a short body",
         [&](const std::string& a) {
             // Announces 100 bytes and sends the 13 of the secret.
             return raw_exchange(a, "remote content-length 100 message object_get\r\n" + secret);
         },
         "remote message object_get_response -1\0\r\n"s, "short body"},
        {"a byte a while",
         [&](const std::string& a) {
             return trickle(a, "remote message object_get \"" + secret + "\"\0\r\n"s);
         },
         "", "timed out"},
        {"no message",
         [&](const std::string& a) { return raw_exchange(a, "remote flags 0 " + secret + "\r\n"); },
         "", "no \"message \""},
        {"an unknown selector",
         [&](const std::string& a) {
             return raw_exchange(a, "remote message bogus \"" + secret + "\"\0\r\n"s);
         },
         "remote message bogus_response -1\0\r\n"s, ""},
        {"bad arguments",
         [&](const std::string& a) {
             return raw_exchange(a, "remote message object_free \"" + secret + "\"\0\r\n"s);
         },
         "remote message object_free_response -1\0\r\n"s, ""},
        {"100 idle connections", idle_connections, "", "timed out"},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        SyslogCapture caught;
        // A value that no case expects, so a client that got nowhere does not pass where an empty
        // answer is right.
        std::string got = "<none>";
        bool finished = false;
        std::thread client([&] {
            got = c.send(address);
            // got is filled before finished is set under the mutex, and the waiting side reads
            // finished under the same mutex.
            std::lock_guard<std::mutex> hold(kivremote_mutex());
            finished = true;
        });
        EXPECT_TRUE(pump_until(
            [&] {
                std::lock_guard<std::mutex> hold(kivremote_mutex());
                return finished;
            },
            std::chrono::seconds(60)));
        client.join();
        EXPECT_EQ(got, c.answer);
        std::string logged = caught.text();
        EXPECT_NE(logged.find(c.reason), std::string::npos) << logged;
        EXPECT_EQ(logged.find(secret), std::string::npos)
            << "payload logged: " << logged.substr(0, 400);
    }
    // A good request after them all is answered.
    std::string got;
    std::thread good([&] { got = raw_exchange(address, kMake); });
    ASSERT_TRUE(pump_until([&] { return !got.empty(); }));
    good.join();
    // Id 1 shows that none of the bad requests made an object, and that the server still works
    // after them.
    EXPECT_EQ(got, "remote message object_new_typed_response 0 1\0\r\n"s);
}

TEST_P(RemoteHostile, UnderLoadEveryNumberedRequestIsAnsweredOnceAndTheThreadsGoBackToIdle)
{
    remoteecho_register();
    ASSERT_TRUE(start(GetParam()));
    void* echo = remote_object_new_typed(address.c_str(), gensym("nobox"), gensym("remoteecho"), 0,
                                         nullptr, 0, nullptr);
    ASSERT_NE(echo, nullptr);
    // 240 requests from 24 clients at once, more clients than the 16 handlers the fixture sets as
    // the limit.
    const int threads = 24, each = 10;
    // One list for each client, sized beforehand, so the threads write without a lock.
    std::vector<std::vector<long>> answers(threads);
    std::atomic<int> running{threads};
    std::vector<std::thread> clients;
    for (int t = 0; t < threads; t++)
        clients.emplace_back([&, t] {
            for (int i = 0; i < each; i++) {
                // The number tells client and request apart: request 7 of client 3 sends 3007.
                // This holds while each stays at 1000 or less.
                t_atom n = along(t * 1000 + i), rv;
                // No request sends -1, so a call that succeeds without filling in its result shows
                // up as a wrong number.
                atom_setlong(&rv, -1);
                if (remote_object_method_typed(echo, gensym("echo"), 1, &n, &rv, 0, nullptr) == 0)
                    answers[t].push_back((long)atom_getlong(&rv));
            }
            // Lowered before the notify, so a waiter that wakes sees the new count.
            running--;
            kivremote_cond().notify_all();
        });
    EXPECT_TRUE(pump_until([&] { return running.load() == 0; }, std::chrono::seconds(120)));
    for (std::thread& c : clients)
        c.join();
    for (int t = 0; t < threads; t++) {
        std::vector<long> want;
        for (int i = 0; i < each; i++)
            want.push_back(t * 1000 + i);
        // The whole list is compared in order, so an answer that is lost, repeated or given to
        // another client makes it differ.
        EXPECT_EQ(answers[t], want) << "client " << t;
    }
    // Waited for and not checked at once, since handler threads may still be ending after the last
    // answer is out.
    EXPECT_TRUE(pump_until([] { return kivserver_threadcount() == 1; }));
    object_free(echo);
}

INSTANTIATE_TEST_SUITE_P(Kinds, RemoteHostile, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // Gives each test a readable ending, /Socket or /Tcp, in place of a
                             // number.
                             return info.param ? "Tcp" : "Socket";
                         });

}  // namespace

namespace {

using namespace remote_test;

// The trace names selectors, flags, counts and sizes: never the arguments.
TEST_F(RemoteFixture, TheTraceShowsNoArguments)
{
    remoteecho_register();
    ASSERT_TRUE(start(true));
    void* echo = remote_object_new_typed(address.c_str(), gensym("nobox"), gensym("remoteecho"), 0,
                                         nullptr, 0, nullptr);
    ASSERT_NE(echo, nullptr);
    // Switched on after the object is made and off before it is freed, so the trace covers the one
    // call below.
    g_kivremote_cpost_enable = 1;
    SyslogCapture caught;
    t_atom secret = asym("SECRETARGUMENT"), rv;
    // Ten letters and an ending zero. The call passes 10, so the zero is not part of the content
    // and the trace must say contentlength=10.
    const char body[] = "SECRETBODY";
    EXPECT_EQ(remote_object_method_typed(echo, gensym("echo"), 1, &secret, &rv, 10, body), 0);
    g_kivremote_cpost_enable = 0;
    std::string logged = caught.text();
    EXPECT_NE(logged.find("object_method_typed"), std::string::npos) << logged;
    EXPECT_NE(logged.find("contentlength=10"), std::string::npos) << logged;
    // The part common to both the argument and the body, so one search covers the two.
    EXPECT_EQ(logged.find("SECRET"), std::string::npos) << logged;
    object_free(echo);
}

}  // namespace
