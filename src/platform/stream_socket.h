// stream_socket.h: the stream sockets the remote objects talk through: TCP on
// the loopback address and UNIX-domain sockets in a private folder of the
// user's runtime folder. Every descriptor is close-on-exec, no write raises
// SIGPIPE, and every wait ends at a deadline or when a wake descriptor
// becomes readable, so a stopping server never waits on a silent peer.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

using streamsocket_clock = std::chrono::steady_clock;

// The longest local socket path: the address holds 104 bytes with its zero.
enum { STREAMSOCKET_PATH_MAX = 103 };

// The private folder for local sockets: $XDG_RUNTIME_DIR/kiv, made 0700
// when missing. The runtime folder must be a directory of ours, mode 0700
// and no link; "kiv" must be ours, a directory, exactly 0700 and no link.
// False with the reason when any of that fails.
bool streamsocket_socketfolder(std::string* folder, std::string* why);

// A TCP listener on 127.0.0.1 and the port (1-65535), backlog 128; the
// descriptor, or -1 with the reason.
int streamsocket_listen_tcp(long port, std::string* why);

// A local listener at the path, whose folder streamsocket_socketfolder gave:
// an old socket at the path is removed only when it is ours and refuses a
// connect; the socket is made 0600 after it is bound. The descriptor, or -1
// with the reason.
int streamsocket_listen_local(const std::string& path, std::string* why);

// The next client of the listener, or -1 when none came before the wake
// descriptor became readable or accepting failed.
int streamsocket_accept(int listener, int wake);

// A connected client socket, or -1 with the reason. The connect waits at
// most timeout_ms, and its result is read with SO_ERROR.
int streamsocket_connect_tcp(const std::string& host, long port, long timeout_ms, std::string* why);
int streamsocket_connect_local(const std::string& path, long timeout_ms, std::string* why);

// What a server's check of a client it accepted found at the other end.
enum class streamsocket_peer {
    user,        // a live socket of the user asked about
    other_user,  // a live socket of another user
    no_user,     // no live socket to ask: gone, closed, or not to be found
};

// The server's check of a client it accepted, before a byte is read: on a
// local socket the uid of SO_PEERCRED; on TCP the client's socket in the
// kernel's socket table (NETLINK_SOCK_DIAG), matched by both addresses and
// ports, which must still have an owning socket (inode) and be connected or
// done sending, whatever uid it reads: a closed client's record reads uid 0.
// user is the server's uid. The reason is given unless the answer is user.
streamsocket_peer streamsocket_client_check(int fd, uid_t user, std::string* why);

// A client's check of the server it connected to: whether the process at
// the other end runs as our effective user, by SO_PEERCRED or the socket
// table as above; the server's socket may not have been accepted yet, so it
// need have no owner, but one in time-wait is refused. False, with the
// reason, when the answer is another uid, no answer or no match.
bool streamsocket_peer_is_ours(int fd, std::string* why);

// Writes all bytes before the deadline; the count written (less on failure).
long streamsocket_write(int fd, const char* bytes, long length,
                        streamsocket_clock::time_point deadline, int wake);

// Reads what is there, up to length bytes, waiting until the deadline:
// the count, 0 at the peer's end, -1 on failure, time-out or wake.
long streamsocket_readsome(int fd, char* buffer, long length,
                           streamsocket_clock::time_point deadline, int wake);

// Named pipes in the private folder: a FIFO of mode 0600 made at the path
// (an old one of ours replaced), and one opened without blocking, which
// must be a FIFO of ours. Writes and reads above work on them too.
bool streamsocket_pipe_make(const std::string& path, std::string* why);
int streamsocket_pipe_open(const std::string& path, bool reading, std::string* why);
// Waits until fd has something to read or has ended; false at the wake.
bool streamsocket_wait_readable(int fd, int wake);

// Closes the descriptor, when there is one.
void streamsocket_close(int fd);

// A descriptor that wakes every wait given it once it is signalled; -1 when
// none could be made.
int streamsocket_wake_new(void);
void streamsocket_wake_signal(int wake);
void streamsocket_wake_free(int wake);
