// remote_internal.h: the remote objects' protocol, connections and server,
// as the library's modules, its tests, the fuzz target and the bench see
// them. The exported client functions are in kiv/remote.h.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

#include "kiv/kernel.h"
#include "kiv/remote.h"

// ---- bounds and times; tests may shorten them while no server runs ----
struct t_kivremote_limits {
    std::atomic<long> line_max{1L << 20};       // a header line, in bytes
    std::atomic<long> body_max{16L << 20};      // a body, in bytes
    std::atomic<long> handlers_max{16};         // connections served at once
    std::atomic<long> request_ms{5000};         // the whole request must come within
    std::atomic<long> close_wait_ms{5000};      // waiting for a client to close
    std::atomic<long> close_wait_bytes{65536};  // bytes discarded meanwhile
    std::atomic<long> connect_ms{100};          // a client's connect
    std::atomic<long> response_ms{30000};       // a client's wait for the response
    std::atomic<long> waiting_max{256};         // connections that have sent nothing yet
    std::atomic<long> log_interval_ms{10000};   // one refusal line, then a count, per interval
};
t_kivremote_limits& kivremote_limits(void);

// The "debugipc" switch; handler threads read it.
extern std::atomic<char> g_kivremote_cpost_enable;
// A trace line when the switch is on: selectors, flags, counts and sizes.
void kivremote_trace(const char* format, ...) KIV_FORMAT(1, 2);

// ---- connections ----
// The nobox classes "tcpconnection" and, for tests and the fuzz target,
// "memconnection"; the protocol drives them only by their "write", "read"
// and "readline" methods.
void kivremote_initclasses(void);
long kivremote_conn_write(t_object* conn, const char* bytes, long length);
long kivremote_conn_read(t_object* conn, char* buffer, long length);
// 0 with a new line (the caller frees it; a zero byte after it) or -1.
long kivremote_conn_readline(t_object* conn, char** line, long* length);

// A connection reading the bytes given and keeping what is written to it.
t_object* kivremote_memconnection_new(const char* bytes, long length);
const std::string& kivremote_memconnection_written(t_object* conn);
// A connection over a socket made elsewhere (tests' peers), which it closes.
t_object* kivremote_tcpconnection_adopt(int fd);

// The connections a server drops without a request to serve. For each kind,
// one line with the reason, then, while more of it come within the log
// interval of that line, one line with their count each interval (a stop
// logs the last count): however many a peer makes, the log gets a few lines.
enum t_kivremote_drop {
    KIVREMOTE_DROP_OTHERUSER,  // another user's live socket
    KIVREMOTE_DROP_NOUSER,     // no live socket to check: its client had closed it
    KIVREMOTE_DROP_SILENT,     // sent nothing in time, or too many were waiting
    KIVREMOTE_DROP_EMPTY,      // ended before any line text came
    KIVREMOTE_DROP_TOOLONG,    // a line past the limit
    KIVREMOTE_DROP_KINDS
};
// Logs the line ("remote: " before it) under the bounded rate of the
// listener that accepted conn; a connection of no listener logs it as it is.
void kivremote_conn_dropped(t_object* conn, t_kivremote_drop kind, const std::string& line);
// The fault a line over the limit reads with.
extern const char* const kivremote_line_too_long;

// ---- protocol ----
// Why a read failed, for the server's log line: never payload.
struct t_kivremote_fault {
    std::string reason;            // empty when the message was read
    t_symbol* selector = nullptr;  // the selector, when one was read
    long line_length = 0;
    long body_length = 0;
    // EMPTY or TOOLONG when the read failed so, and the connection goes
    // under the bounded rate; KINDS for a request that failed otherwise.
    t_kivremote_drop drop = KIVREMOTE_DROP_KINDS;
};
t_kiv_err kivremote_sendmessage(t_object* conn, t_symbol* s, long ac, t_atom* av, t_atom_long flags,
                                long bodylength, const char* body);
t_kiv_err kivremote_readmessage(t_object* conn, t_symbol** s, long* ac, t_atom** av,
                                t_atom_long* flags, long* bodylength, char** body);
// The read on this thread, whatever thread it is, with the reason of a failure.
t_kiv_err kivremote_readmessage_direct(t_object* conn, t_symbol** s, long* ac, t_atom** av,
                                       t_atom_long* flags, long* bodylength, char** body,
                                       t_kivremote_fault* fault);

// ---- server ----
// The lock and condition a main-thread read waits on, shared with the
// server's request queue; they exist with or without a server.
std::mutex& kivremote_mutex(void);
std::condition_variable& kivremote_cond(void);
// Requests a read on the main thread may serve now; call with the lock held.
long kivserver_servable_locked(void);
extern "C" {
void* kivserver_new(void);
void kivserver_start(void* server, t_symbol* s, long ac, t_atom* av);
t_kiv_err kivserver_stop(void* server);
void kivserver_free(void* server);
void* kivserver_getinstance(void);
void kivserver_serviceconnections(long fromread);
long kivserver_connectionspending(void);
}  // extern "C"
// Waits up to ms for a request the main thread may serve; true when one is
// queued. For main loops that are not the scheduler's (tests, bench).
bool kivserver_waitpending(long ms);
// Threads the server runs now: the listener and the handlers.
long kivserver_threadcount(void);
// Serves the next request on conn on this, the main, thread: read and
// answered, not waited for to close; false when none could be read. For
// the fuzz target.
bool kivserver_serveinline(void* server, t_object* conn);
// Frees every entry, and the objects made for clients with them.
void kivserver_forgetall(void* server);
// A filter the fuzz target sets on the classes a request may make; null
// lets every class be made.
void kivserver_setclassfilter(bool (*allowed)(t_symbol* name_space, t_symbol* classname));
