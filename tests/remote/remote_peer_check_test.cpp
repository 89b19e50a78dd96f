// remote_peer_check_test.cpp: the server's check of a client it accepted,
// against what the kernel's socket table holds of the client's socket: a
// live socket's uid, or a record its client has left behind.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "platform/stream_socket.h"
#include "support/remote_peer.h"

namespace {

using namespace remote_test;
using namespace std::string_literals;

enum class Client { open, done_sending, sent_and_closed };

struct CheckCase {
    const char* what;
    Client client;
    bool server_is_root;  // else the server is of the test's own uid
    streamsocket_peer found;
    bool why_is_uid;  // the reason names the uid; else the missing owner
};

// A client that sends a request and closes before the server looks leaves a
// record without an owning socket, whose uid reads 0: a server run by root
// must not take it for its own. The server accepts only once the client has
// done what its case says, so the check sees what a late look would.
TEST(RemotePeerCheck, AClientRecordWithoutAnOwnerIsRefusedWhateverItsUid)
{
    const uid_t ours = ::geteuid();
    const CheckCase cases[] = {
        {"a live client of ours", Client::open, false, streamsocket_peer::user, false},
        {"a client done sending", Client::done_sending, false, streamsocket_peer::user, false},
        {"a live client, the server root", Client::open, true,
         ours == 0 ? streamsocket_peer::user : streamsocket_peer::other_user, true},
        {"a client that sent and closed, the server root", Client::sent_and_closed, true,
         streamsocket_peer::no_user, false},
        {"a client that sent and closed, the server ours", Client::sent_and_closed, false,
         streamsocket_peer::no_user, false},
    };
    const long port = free_port_pair();
    ASSERT_GT(port, 0);
    std::string why;
    int listener = streamsocket_listen_tcp(port, &why);
    ASSERT_GE(listener, 0) << why;
    const std::string request = "remote message object_get \"kiv\"\0\r\n"s;
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.what);
        int client = streamsocket_connect_tcp("127.0.0.1", port, 5000, &why);
        ASSERT_GE(client, 0) << why;
        if (c.client != Client::open) {
            ASSERT_EQ(streamsocket_write(client, request.data(), (long)request.size(),
                                         clock::now() + std::chrono::seconds(5), -1),
                      (long)request.size());
        }
        if (c.client == Client::done_sending)
            ::shutdown(client, SHUT_WR);
        if (c.client == Client::sent_and_closed) {
            ::close(client);
            client = -1;
        }
        int accepted = streamsocket_accept(listener, -1);
        ASSERT_GE(accepted, 0);
        why.clear();
        EXPECT_EQ(streamsocket_client_check(accepted, c.server_is_root ? 0 : ours, &why), c.found);
        if (c.found != streamsocket_peer::user) {
            EXPECT_EQ(why, c.why_is_uid ? "peer uid " + std::to_string((long)ours) + " is not ours"
                                        : "the peer's socket has no owner");
        }
        streamsocket_close(accepted);
        streamsocket_close(client);
    }
    streamsocket_close(listener);
}

// On the local socket the uid is the one the client connected with, which
// holds after it has gone.
TEST(RemotePeerCheck, OnTheSocketAClosedClientIsStillItsUser)
{
    std::string folder, why;
    ASSERT_TRUE(streamsocket_socketfolder(&folder, &why)) << why;
    const std::string path = folder + "/peer_check";
    int listener = streamsocket_listen_local(path, &why);
    ASSERT_GE(listener, 0) << why;
    int client = streamsocket_connect_local(path, 5000, &why);
    ASSERT_GE(client, 0) << why;
    ::close(client);
    int accepted = streamsocket_accept(listener, -1);
    ASSERT_GE(accepted, 0);
    EXPECT_EQ(streamsocket_client_check(accepted, ::geteuid(), &why), streamsocket_peer::user);
    EXPECT_EQ(streamsocket_client_check(accepted, ::geteuid() + 1, &why),
              streamsocket_peer::other_user);
    streamsocket_close(accepted);
    streamsocket_close(listener);
    ::unlink(path.c_str());
}

}  // namespace
