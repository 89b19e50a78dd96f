// remote_protocol.cpp: the remote messages. One header line ("remote ",
// optional "flags N ", optional "content-length N ", "message " and the
// selector, then a blank and the arguments as quoted atom text ended by a
// zero byte), carriage return and line feed, then the body and another
// carriage return and line feed. The reader bounds the line and the body and
// says why a read failed, without quoting the peer's bytes.

#include <sys/time.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "kiv/atom_format.h"
#include "kiv/memory.h"
#include "kiv/post.h"
#include "kiv/systhread.h"
#include "params/remote_internal.h"

std::atomic<char> g_kivremote_cpost_enable{0};

t_kivremote_limits& kivremote_limits(void)
{
    static t_kivremote_limits limits;
    return limits;
}

std::mutex& kivremote_mutex(void)
{
    static std::mutex m;
    return m;
}

std::condition_variable& kivremote_cond(void)
{
    static std::condition_variable c;
    return c;
}

void kivremote_trace(const char* format, ...)
{
    if (!g_kivremote_cpost_enable.load(std::memory_order_relaxed))
        return;
    char text[2048];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    timeval now{};
    gettimeofday(&now, nullptr);
    cpost("KIV (%d.%6d): %s", (int)now.tv_sec, (int)now.tv_usec, text);
}

namespace {

// The atoms as text: symbols in double quotes with quotes and backslashes
// escaped, numbers as the text form writes them.
enum { kQuoteSymbols = 0x4 };

std::atomic<long> s_reads{0};

const char* thread_kind(void) { return systhread_ismainthread() ? "main" : "secondary"; }

// The decimal number at p, which must be followed by a blank; false when
// there is none.
bool read_number(const char*& p, long long* value)
{
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(p, &end, 10);
    if (end == p || *end != ' ' || errno == ERANGE)
        return false;
    *value = v;
    p = end + 1;
    return true;
}

bool starts(const char* p, const char* word)
{
    return std::strncmp(p, word, std::strlen(word)) == 0;
}

t_kiv_err fail(t_kivremote_fault* fault, const char* reason)
{
    if (fault)
        fault->reason = reason;
    return -1;
}

}  // namespace

t_kiv_err kivremote_sendmessage(t_object* conn, t_symbol* s, long ac, t_atom* av, t_atom_long flags,
                                long bodylength, const char* body)
{
    if (!conn || !s)
        return -1;
    std::string message = "remote ";
    char number[32];
    if (flags) {
        std::snprintf(number, sizeof number, "%lld ", (long long)flags);
        message += "flags ";
        message += number;
    }
    bool sendbody = body && bodylength > 0;
    if (sendbody) {
        std::snprintf(number, sizeof number, "%ld ", bodylength);
        message += "content-length ";
        message += number;
    }
    message += "message ";
    message += s->name;
    if (ac > 0 && av) {
        long size = 0;
        char* text = nullptr;
        if (atom_gettext(ac, av, &size, &text, kQuoteSymbols) != 0 || !text)
            return -1;
        message += ' ';
        message += text;
        message.push_back('\0');
        sysmem_freeptr(text);
    }
    message += "\r\n";
    if (sendbody) {
        message.append(body, (size_t)bodylength);
        message += "\r\n";
    }
    kivremote_trace(
        "kivremote_sendmessage: (%s thread) [%s flags=%lld argc=%ld contentlength=%ld]\n",
        thread_kind(), s->name, (long long)flags, ac, sendbody ? bodylength : 0L);
    // One write for the whole message: the bytes are those of the header, the
    // arguments, the line end and the body written one after the other.
    long written = kivremote_conn_write(conn, message.data(), (long)message.size());
    t_kiv_err err = written == (long)message.size() ? 0 : -1;
    kivremote_trace("kivremote_sendmessage: out err=%ld\n", (long)err);
    return err;
}

t_kiv_err kivremote_readmessage_direct(t_object* conn, t_symbol** s, long* ac, t_atom** av,
                                       t_atom_long* flags, long* bodylength, char** body,
                                       t_kivremote_fault* fault)
{
    if (s)
        *s = nullptr;
    if (ac)
        *ac = 0;
    if (av)
        *av = nullptr;
    if (flags)
        *flags = 0;
    if (bodylength)
        *bodylength = 0;
    if (body)
        *body = nullptr;
    if (!conn)
        return fail(fault, "no connection");
    char* line = nullptr;
    long length = 0;
    for (bool first = true;; first = false) {
        if (kivremote_conn_readline(conn, &line, &length) != 0) {
            if (fault) {
                const char* why = (const char*)object_method(conn, gensym("fault"));
                fault->reason = why && *why ? why : "no line";
                fault->line_length = length;
                if (why == kivremote_line_too_long)
                    fault->drop = KIVREMOTE_DROP_TOOLONG;
                else if (first && length == 0)
                    fault->drop = KIVREMOTE_DROP_EMPTY;
            }
            if (line)
                sysmem_freeptr(line);
            return -1;
        }
        if (length > 0)
            break;
        sysmem_freeptr(line);
        line = nullptr;
    }
    if (fault)
        fault->line_length = length;
    struct Line {
        char* p;
        ~Line() { sysmem_freeptr(p); }
    } hold{line};
    // Every peer's line begins with the keyword. Found further in, it would
    // serve a line of another protocol that only carries it, as an HTTP
    // request a web page sends to the loopback port.
    if (length < 7 || std::memcmp(line, "remote ", 7) != 0)
        return fail(fault, "no \"remote \" at the line's start");
    const char* p = line + 7;
    long long flagvalue = 0, bodyvalue = 0;
    const char* malformed = nullptr;
    if (starts(p, "flags ")) {
        p += 6;
        if (!read_number(p, &flagvalue))
            malformed = "malformed flags";
    }
    if (!malformed && starts(p, "content-length ")) {
        p += 15;
        if (!read_number(p, &bodyvalue))
            malformed = "malformed content-length";
        else if (bodyvalue < 0 || bodyvalue > kivremote_limits().body_max.load())
            malformed = "content-length out of bounds";
    }
    if (fault)
        fault->body_length = (long)bodyvalue;
    const char* m = std::strstr(p, "message ");
    if (!m)
        return fail(fault, malformed ? malformed : "no \"message \"");
    const char* name = m + 8;
    size_t namelen = std::strcspn(name, " ");
    std::string selector(name, std::min<size_t>(namelen, 2047));
    t_symbol* sel = gensym(selector.c_str());
    if (fault)
        fault->selector = sel;
    if (malformed)
        return fail(fault, malformed);
    if (s)
        *s = sel;
    if (flags)
        *flags = (t_atom_long)flagvalue;
    if (ac && av && name[namelen] == ' ') {
        atom_setparse(ac, av, name + namelen + 1);
    }
    if (bodyvalue > 0) {
        // A zero byte follows the body, not counted: the blob readers read
        // to one.
        char* bytes = (char*)sysmem_newptr((unsigned long)bodyvalue + 1);
        if (!bytes || kivremote_conn_read(conn, bytes, (long)bodyvalue) != (long)bodyvalue) {
            if (bytes)
                sysmem_freeptr(bytes);
            if (ac && av && *av) {
                sysmem_freeptr(*av);
                *av = nullptr;
                *ac = 0;
            }
            if (s)
                *s = nullptr;
            return fail(fault, "short body");
        }
        bytes[bodyvalue] = 0;
        if (body && bodylength) {
            *body = bytes;
            *bodylength = (long)bodyvalue;
        } else {
            sysmem_freeptr(bytes);
        }
    }
    return 0;
}

namespace {

struct ReaderState {
    t_object* conn;
    t_symbol** s;
    long* ac;
    t_atom** av;
    t_atom_long* flags;
    long* bodylength;
    char** body;
    t_kiv_err result = 0;
    bool done = false;  // under kivremote_mutex
};

}  // namespace

t_kiv_err kivremote_readmessage(t_object* conn, t_symbol** s, long* ac, t_atom** av,
                                t_atom_long* flags, long* bodylength, char** body)
{
    long count = ++s_reads;
    t_kiv_err err;
    if (!systhread_ismainthread()) {
        kivremote_trace("kivremote_readmessage in(%ld): called on secondary thread\n", count);
        err = kivremote_readmessage_direct(conn, s, ac, av, flags, bodylength, body, nullptr);
    } else {
        kivremote_trace("kivremote_readmessage in(%ld): called on main thread\n", count);
        // The read runs on a thread of its own, so that the main thread goes
        // on serving requests, a peer's call back among them, meanwhile.
        ReaderState state{conn, s, ac, av, flags, bodylength, body};
        std::thread reader;
        try {
            reader = std::thread([&state] {
                t_kiv_err r = kivremote_readmessage_direct(state.conn, state.s, state.ac, state.av,
                                                           state.flags, state.bodylength,
                                                           state.body, nullptr);
                {
                    std::lock_guard<std::mutex> hold(kivremote_mutex());
                    state.result = r;
                    state.done = true;
                }
                kivremote_cond().notify_all();
            });
        } catch (...) {
            return -1;
        }
        for (;;) {
            kivserver_serviceconnections(1);
            std::unique_lock<std::mutex> hold(kivremote_mutex());
            if (state.done)
                break;
            if (!kivserver_servable_locked())
                kivremote_cond().wait(hold);
            if (state.done)
                break;
        }
        reader.join();
        err = state.result;
    }
    kivremote_trace(
        "kivremote_readmessage out(%ld): err=%ld s=%s argc=%ld flags=%lld contentlength=%ld\n",
        count, (long)err, s && *s ? (*s)->name : "(null)", ac ? *ac : 0L,
        (long long)(flags ? *flags : 0), bodylength ? *bodylength : 0L);
    return err;
}
