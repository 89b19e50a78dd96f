// remote_server.cpp: the remote-object server, a singleton bound to
// "s_kivserver_instance". A listener accepts connections of our own user,
// each on a handler thread that reads one request and queues it; the main
// thread runs it and fills the response, which the handler thread writes,
// so a peer that stops reading never blocks the main thread. Ids name
// entries that forget their object when it is freed.

#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "kiv/atom_format.h"
#include "kiv/classes.h"
#include "kiv/compat.h"
#include "kiv/dispatch.h"
#include "kiv/memory.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/post.h"
#include "kiv/qelem.h"
#include "kiv/registry.h"
#include "kiv/systhread.h"
#include "params/remote_internal.h"
#include "platform/stream_socket.h"
#include "shell/kiv_application_state.h"

namespace {

struct Symbols {
    t_symbol* nobox = gensym("nobox");
    t_symbol* willfree = gensym("willfree");
    t_symbol* free_ = gensym("free");
    t_symbol* instance = gensym("s_kivserver_instance");
    t_symbol* startlistening = gensym("startlistening");
    t_symbol* stoplistening = gensym("stoplistening");
    t_symbol* threadcount = gensym("threadcount");
    t_symbol* serializeblob = gensym("serializeblob");
    t_symbol* setdeadline = gensym("setdeadline");
    t_symbol* waitforclientdisconnect = gensym("waitforclientdisconnect");
    t_symbol* fault = gensym("fault");
};
const Symbols& S()
{
    static Symbols s;
    return s;
}

// One id's entry: the object it names, forgotten when the object goes.
struct t_serverobject {
    t_object ob;
    t_symbol* sym;
    long id;
    long owned;  // made for a client: freed with the entry
    t_object* obj;
};

t_class* s_entry_class = nullptr;
t_class* s_server_class = nullptr;

void entry_forget(t_serverobject* e)
{
    if (!e->obj)
        return;
    object_detach_byptr(e, e->obj);
    if (e->owned && e->sym && e->sym->thing == e->obj)
        e->sym->thing = nullptr;
    e->obj = nullptr;
}

void entry_notify(t_serverobject* e, t_symbol*, t_symbol* msg, void* sender, void*)
{
    if (sender && sender == e->obj && (msg == S().willfree || msg == S().free_))
        entry_forget(e);
}

t_serverobject* entry_new(t_symbol* sym, long id, long owned, t_object* obj)
{
    auto* e = (t_serverobject*)object_alloc(s_entry_class);
    if (!e)
        return nullptr;
    e->sym = sym;
    e->id = id;
    e->owned = owned;
    e->obj = obj;
    object_attach_byptr_register(e, obj, S().nobox);
    return e;
}

// A request from its read until its handler thread has written the answer.
struct Context {
    t_object* conn = nullptr;
    t_symbol* selector = nullptr;
    long ac = 0;
    t_atom* av = nullptr;
    t_atom_long flags = 0;
    long bodylength = 0;
    char* body = nullptr;
    bool done = false;  // under kivremote_mutex
    // The answer the main thread made.
    t_symbol* response = nullptr;
    std::vector<t_atom> answer;
    std::string answerbody;
    bool hasbody = false;

    ~Context()
    {
        if (av)
            sysmem_freeptr(av);
        if (body)
            sysmem_freeptr(body);
    }
};
using ContextRef = std::shared_ptr<Context>;

struct ServerState {
    std::map<long, t_serverobject*> ids;
    long nextid = 1;
    t_atom startparam;
    t_symbol* peerurl = nullptr;
    t_object* listener = nullptr;
    void* service = nullptr;
    bool stopping = false;  // under kivremote_mutex
    long busy = 0;          // requests being run on the main thread
    bool freepending = false;
};

struct t_kivserver {
    t_object ob;
    ServerState* st;
};

t_kivserver* s_instance = nullptr;  // main thread
std::deque<ContextRef> s_queue;     // under kivremote_mutex
Context* s_current = nullptr;       // main thread
bool (*s_classfilter)(t_symbol*, t_symbol*) = nullptr;

void server_service(void*) { kivserver_serviceconnections(0); }

t_object* object_from_id(ServerState* st, t_atom* a)
{
    if (!a || atom_gettype(a) != A_LONG)
        return nullptr;
    auto it = st->ids.find((long)atom_getlong(a));
    t_object* obj = nullptr;
    if (it != st->ids.end()) {
        t_serverobject* e = it->second;
        // A name may since be bound to another object, which the entry does
        // not know to be alive: only the one it attached to is used.
        if (e->obj && (e->owned || e->sym->thing == e->obj))
            obj = e->obj;
    }
    if (!obj)
        kivremote_trace("kivserver_getobjectfromid: NULL object: id=%lld\n",
                        (long long)atom_getlong(a));
    return obj;
}

void answer_long(Context* c, t_atom_long v)
{
    t_atom a;
    atom_setlong(&a, v);
    c->answer.push_back(a);
}

bool is_named(t_atom* a) { return a && atom_gettype(a) == A_SYM && atom_getsym(a)->name[0]; }

long store_entry(ServerState* st, t_symbol* sym, long owned, t_object* obj)
{
    long id = st->nextid++;
    t_serverobject* e = entry_new(sym, id, owned, obj);
    if (!e)
        return 0;
    st->ids[id] = e;
    return id;
}

void request_object_new_typed(ServerState* st, Context* c)
{
    t_object* obj = nullptr;
    if (c->ac >= 2 && is_named(c->av) && is_named(c->av + 1)) {
        t_symbol* ns = atom_getsym(c->av);
        t_symbol* cls = atom_getsym(c->av + 1);
        if (!s_classfilter || s_classfilter(ns, cls)) {
            for (int attempt = 0; attempt < 2 && !obj; attempt++) {
                obj = (t_object*)object_new_typed(ns, cls, c->ac - 2, c->av + 2);
                if (obj || attempt)
                    break;
                // The class may live in the audio library, which loads when
                // its oscillator is first made.
                cpost("loading audio lib!");
                if (!gensym("dsp")->thing)
                    if (t_object* osc = (t_object*)newinstance(gensym("cycle~"), 0, nullptr))
                        object_free(osc);
            }
        }
    }
    long id = 0;
    if (obj) {
        t_symbol* sym = symbol_unique();
        sym->thing = obj;
        id = store_entry(st, sym, 1, obj);
        if (!id) {
            sym->thing = nullptr;
            object_free(obj);
        }
    }
    answer_long(c, id ? 0 : -1);
    answer_long(c, id);
}

// Some names are bound to plain variables, not objects: those are not
// offered, as an entry attaches to what it names.
bool names_an_object(t_symbol* s)
{
    return s->thing && (uintptr_t)s->thing >= 4096 && s->thing->magic == KIV_OBJECT_MAGIC;
}

void request_object_get(ServerState* st, Context* c)
{
    long id = 0;
    if (c->ac >= 1 && is_named(c->av) && names_an_object(atom_getsym(c->av)))
        id = store_entry(st, atom_getsym(c->av), 0, atom_getsym(c->av)->thing);
    answer_long(c, id ? 0 : -1);
    answer_long(c, id);
}

void request_object_free(ServerState* st, Context* c)
{
    t_kiv_err err = -1;
    if (c->ac >= 1 && atom_gettype(c->av) == A_LONG) {
        auto it = st->ids.find((long)atom_getlong(c->av));
        if (it != st->ids.end()) {
            t_serverobject* e = it->second;
            st->ids.erase(it);
            t_object* obj = e->obj;
            bool owned = e->owned;
            entry_forget(e);
            object_free(e);
            if (owned && obj)
                object_free(obj);
            err = 0;
        }
    }
    answer_long(c, err);
}

void request_object_method_typed(ServerState* st, Context* c)
{
    t_object* obj = c->ac >= 2 && is_named(c->av + 1) ? object_from_id(st, c->av) : nullptr;
    t_atom rv;
    atom_setsym(&rv, nullptr);
    rv.type = A_NOTHING;
    t_kiv_err err = -1;
    if (obj) {
        t_symbol* sel = atom_getsym(c->av + 1);
        kivremote_trace("kivservercontext_object_method_typed: calling %s method\n", sel->name);
        err = object_method_typed(obj, sel, c->ac - 2, c->av + 2, &rv);
    }
    if (rv.type == A_OBJ) {
        auto* result = (t_object*)atom_getobj(&rv);
        atom_setlong(&rv, 0);
        if (result && zgetfn(result, S().serializeblob)) {
            t_handle h = nullptr;
            object_method(result, S().serializeblob, &h);
            if (h) {
                c->answerbody.assign(*h, (size_t)sysmem_handlesize(h));
                c->hasbody = true;
                sysmem_freehandle(h);
            }
            atom_setsym(&rv, object_classname(result));
        } else if (result) {
            cpost("kivservercontext_object_method_typed: object atom but no serializeblob\n");
        }
        if (result)
            object_free(result);
    }
    answer_long(c, err);
    c->answer.push_back(rv);
}

void request_object_attr_setvalueof(ServerState* st, Context* c)
{
    t_object* obj = c->ac >= 2 && is_named(c->av + 1) ? object_from_id(st, c->av) : nullptr;
    t_kiv_err err =
        obj ? object_attr_setvalueof(obj, atom_getsym(c->av + 1), c->ac - 2, c->av + 2) : -1;
    answer_long(c, err);
}

void request_object_attr_getvalueof(ServerState* st, Context* c)
{
    t_object* obj = c->ac >= 2 && is_named(c->av + 1) ? object_from_id(st, c->av) : nullptr;
    if (!obj) {
        answer_long(c, -1);
        return;
    }
    long n = 0;
    t_atom* values = nullptr;
    t_kiv_err err = object_attr_getvalueof(obj, atom_getsym(c->av + 1), &n, &values);
    answer_long(c, err);
    for (long i = 0; values && i < n; i++) {
        t_atom a = values[i];
        // An object's address means nothing to the peer.
        if (a.type == A_OBJ)
            atom_setlong(&a, 0);
        c->answer.push_back(a);
    }
    if (values)
        sysmem_freeptr(values);
}

struct Request {
    const char* selector;
    void (*run)(ServerState*, Context*);
};

// The requests a peer may make; any other selector is answered -1.
const Request kRequests[] = {
    {"object_new_typed", request_object_new_typed},
    {"object_get", request_object_get},
    {"object_free", request_object_free},
    {"object_method_typed", request_object_method_typed},
    {"object_attr_setvalueof", request_object_attr_setvalueof},
    {"object_attr_getvalueof", request_object_attr_getvalueof},
};

t_symbol* response_of(t_symbol* s) { return gensym((std::string(s->name) + "_response").c_str()); }

void process(t_kivserver* x, Context* c)
{
    Context* previous = s_current;
    s_current = c;
    x->st->busy++;
    c->response = response_of(c->selector);
    bool known = false;
    for (const Request& r : kRequests)
        if (std::strcmp(c->selector->name, r.selector) == 0) {
            r.run(x->st, c);
            known = true;
            break;
        }
    if (!known) {
        cpost("remote: unknown request %s answered -1", c->selector->name);
        answer_long(c, -1);
    }
    x->st->busy--;
    s_current = previous;
    if (c->av) {
        sysmem_freeptr(c->av);
        c->av = nullptr;
        c->ac = 0;
    }
    if (c->body) {
        sysmem_freeptr(c->body);
        c->body = nullptr;
        c->bodylength = 0;
    }
}

void send_answer(Context* c)
{
    kivremote_sendmessage(c->conn, c->response, (long)c->answer.size(), c->answer.data(), 0,
                          c->hasbody ? (long)c->answerbody.size() : 0,
                          c->hasbody ? c->answerbody.data() : nullptr);
}

// A connection that sent nothing, or a line too long, goes under its
// listener's bounded rate; a request that failed otherwise says why.
void log_refused(t_object* conn, const t_kivremote_fault& f)
{
    // Sizes and the reason only: the peer's bytes are never logged.
    char line[512];
    std::snprintf(line, sizeof line, "request refused: %s (line %ld bytes, body %ld bytes)%s",
                  f.reason.c_str(), f.line_length, f.body_length,
                  f.selector ? ", answered -1" : "");
    if (f.drop != KIVREMOTE_DROP_KINDS)
        kivremote_conn_dropped(conn, f.drop, line);
    else
        cpost("remote: %s", line);
}

// A handler thread's work: one request, answered, then the client's close.
long server_handleconnection(t_kivserver* x, t_object* conn)
{
    kivremote_trace("kivserver_handleconnection: x=%p connection=%p\n", (void*)x, (void*)conn);
    ServerState* st = x->st;
    object_method(conn, S().setdeadline, kivremote_limits().request_ms.load());
    auto c = std::make_shared<Context>();
    c->conn = conn;
    t_kivremote_fault fault;
    if (kivremote_readmessage_direct(conn, &c->selector, &c->ac, &c->av, &c->flags, &c->bodylength,
                                     &c->body, &fault) != 0) {
        log_refused(conn, fault);
        if (fault.selector) {
            t_atom minus;
            atom_setlong(&minus, -1);
            kivremote_sendmessage(conn, response_of(fault.selector), 1, &minus, 0, 0, nullptr);
        }
        object_free(conn);
        return -1;
    }
    {
        std::unique_lock<std::mutex> hold(kivremote_mutex());
        if (!st->stopping) {
            s_queue.push_back(c);
            qelem_set(st->service);
            kivremote_cond().notify_all();
            kivremote_cond().wait(hold, [&] { return c->done || st->stopping; });
        }
    }
    kivremote_trace("kivserver_handleconnection: x=%p connection=%p waitcompletion returned\n",
                    (void*)x, (void*)conn);
    bool answered;
    {
        std::lock_guard<std::mutex> hold(kivremote_mutex());
        answered = c->done;
    }
    if (answered) {
        object_method(conn, S().setdeadline, kivremote_limits().close_wait_ms.load());
        send_answer(c.get());
        object_method(conn, S().waitforclientdisconnect);
    }
    kivremote_trace("kivserver_handleconnection: waitforclientdisconnect returned\n");
    c->conn = nullptr;
    object_free(conn);
    return 0;
}

void* server_new_instance(void)
{
    auto* x = (t_kivserver*)object_alloc(s_server_class);
    if (!x)
        return nullptr;
    x->st = new ServerState;
    atom_setlong(&x->st->startparam, 0);
    x->st->service = qelem_new(x, server_service);
    return x;
}

void server_quit(t_kivserver* x) { kivserver_free(x); }

void server_free(t_kivserver* x)
{
    ServerState* st = x->st;
    if (!st)
        return;
    kivserver_stop(x);
    for (auto& [id, e] : st->ids) {
        // Objects made for clients stay; their entries go.
        entry_forget(e);
        object_free(e);
    }
    st->ids.clear();
    if (st->service)
        qelem_free(st->service);
    delete st;
    x->st = nullptr;
    if (s_instance == x) {
        s_instance = nullptr;
        if (S().instance->thing == &x->ob)
            S().instance->thing = nullptr;
    }
}

void register_classes(void)
{
    if (s_server_class)
        return;
    kivremote_initclasses();
    t_class* e =
        class_new("serverobject", nullptr, nullptr, (long)sizeof(t_serverobject), nullptr, 0);
    class_addmethod(e, (method)entry_notify, "notify", A_CANT, 0);
    class_register(S().nobox, e);
    s_entry_class = e;
    t_class* c =
        class_new("kivserver", nullptr, (method)server_free, (long)sizeof(t_kivserver), nullptr, 0);
    class_addmethod(c, (method)server_handleconnection, "handleconnection", A_CANT, 0);
    class_register(S().nobox, c);
    s_server_class = c;
}

}  // namespace

extern "C" void* kivserver_new(void)
{
    if (s_instance)
        return s_instance;
    register_classes();
    auto* x = (t_kivserver*)server_new_instance();
    if (!x)
        return nullptr;
    s_instance = x;
    S().instance->thing = &x->ob;
    quittask_install((method)server_quit, x);
    return x;
}

extern "C" void kivserver_start(void* server, t_symbol*, long ac, t_atom* av)
{
    auto* x = (t_kivserver*)server;
    if (!x || !x->st)
        return;
    ServerState* st = x->st;
    if (st->listener)
        kivserver_stop(x);
    st->peerurl = nullptr;
    std::string address;
    if (ac > 0 && av && atom_gettype(av) == A_LONG) {
        t_atom_long port = atom_getlong(av);
        // The peer listens on the next port, which must be a port too.
        if (port < 1 || port > 65534) {
            cpost("remote: server not started: port %lld out of range 1-65534", (long long)port);
            return;
        }
        atom_setlong(&st->startparam, port);
        address = "127.0.0.1:" + std::to_string((long long)port);
    } else {
        atom_setsym(&st->startparam, gensym("knv64_618"));
        address = "knv64_618";
    }
    t_object* listener =
        (t_object*)object_new_typed(S().nobox, gensym("tcpconnection"), 0, nullptr);
    std::string why;
    long err = listener ? (long)(t_atom_long)object_method(listener, S().startlistening,
                                                           &st->startparam, x, &why)
                        : -1;
    if (err) {
        cpost("remote: server not started on %s: %s", address.c_str(),
              why.empty() ? "no listener" : why.c_str());
        if (listener)
            object_free(listener);
        return;
    }
    {
        std::lock_guard<std::mutex> hold(kivremote_mutex());
        st->stopping = false;
    }
    st->listener = listener;
    if (atom_gettype(&st->startparam) == A_LONG) {
        char url[64];
        std::snprintf(url, sizeof url, "kivremote://127.0.0.1:%lld",
                      (long long)atom_getlong(&st->startparam) + 1);
        st->peerurl = gensym(url);
    } else {
        st->peerurl = gensym("knv64_618_Vaptu");
        std::string folder, ignored;
        if (streamsocket_socketfolder(&folder, &ignored))
            address = folder + "/" + address;
    }
    cpost("remote: server listening on %s, peer %s", address.c_str(), st->peerurl->name);
}

extern "C" t_kiv_err kivserver_stop(void* server)
{
    auto* x = (t_kivserver*)server;
    if (!x || !x->st || !x->st->listener)
        return -1;
    ServerState* st = x->st;
    {
        // Queued requests are dropped unanswered and every handler stops
        // waiting, so the listener and handlers can all be joined.
        std::lock_guard<std::mutex> hold(kivremote_mutex());
        st->stopping = true;
        s_queue.clear();
    }
    kivremote_cond().notify_all();
    object_method(st->listener, S().stoplistening);
    object_free(st->listener);
    st->listener = nullptr;
    st->peerurl = nullptr;
    return 0;
}

extern "C" void kivserver_free(void* server)
{
    auto* x = (t_kivserver*)server;
    if (!x || !x->st)
        return;
    quittask_remove2((method)server_quit, x);
    // Freed by a request it runs: it goes once that request is over.
    if (x->st->busy) {
        x->st->freepending = true;
        kivserver_stop(x);
        return;
    }
    object_free(x);
}

extern "C" void* kivserver_getinstance(void) { return s_instance; }

extern "C" void kivserver_serviceconnections(long fromread)
{
    t_kivserver* x = s_instance;
    if (!x || !x->st)
        return;
    static long s_depth = 0;
    s_depth++;
    kivremote_trace("kivserver_serviceconnections: fromread=%s entercount=%ld\n",
                    fromread ? "true" : "false", s_depth);
    for (;;) {
        ContextRef c;
        {
            std::lock_guard<std::mutex> hold(kivremote_mutex());
            for (auto it = s_queue.begin(); it != s_queue.end(); ++it)
                // Flag 1 keeps a request out of the service inside a read.
                if (!(fromread && ((*it)->flags & 1))) {
                    c = *it;
                    s_queue.erase(it);
                    break;
                }
        }
        if (!c || !x->st)
            break;
        process(x, c.get());
        {
            std::lock_guard<std::mutex> hold(kivremote_mutex());
            c->done = true;
        }
        kivremote_cond().notify_all();
        if (x->st->freepending && !x->st->busy)
            break;
    }
    s_depth--;
    bool freeing = x->st && x->st->freepending && !x->st->busy;
    if (freeing)
        object_free(x);
}

extern "C" long kivserver_connectionspending(void)
{
    if (!s_instance)
        return 0;
    std::lock_guard<std::mutex> hold(kivremote_mutex());
    return (long)s_queue.size();
}

long kivserver_servable_locked(void)
{
    long n = 0;
    for (const ContextRef& c : s_queue)
        if (!(c->flags & 1))
            n++;
    return n;
}

bool kivserver_waitpending(long ms)
{
    std::unique_lock<std::mutex> hold(kivremote_mutex());
    return kivremote_cond().wait_for(hold, std::chrono::milliseconds(ms),
                                     [] { return !s_queue.empty(); });
}

long kivserver_threadcount(void)
{
    if (!s_instance || !s_instance->st || !s_instance->st->listener)
        return 0;
    return (long)(t_atom_long)object_method(s_instance->st->listener, S().threadcount);
}

bool kivserver_serveinline(void* server, t_object* conn)
{
    auto* x = (t_kivserver*)server;
    if (!x || !x->st || !conn)
        return false;
    Context c;
    c.conn = conn;
    t_kivremote_fault fault;
    if (kivremote_readmessage_direct(conn, &c.selector, &c.ac, &c.av, &c.flags, &c.bodylength,
                                     &c.body, &fault) != 0) {
        if (fault.selector) {
            t_atom minus;
            atom_setlong(&minus, -1);
            kivremote_sendmessage(conn, response_of(fault.selector), 1, &minus, 0, 0, nullptr);
        }
        return false;
    }
    process(x, &c);
    send_answer(&c);
    return true;
}

void kivserver_forgetall(void* server)
{
    auto* x = (t_kivserver*)server;
    if (!x || !x->st)
        return;
    for (auto& [id, e] : x->st->ids) {
        t_object* obj = e->obj;
        bool owned = e->owned;
        entry_forget(e);
        object_free(e);
        if (owned && obj)
            object_free(obj);
    }
    x->st->ids.clear();
}

void kivserver_setclassfilter(bool (*allowed)(t_symbol*, t_symbol*)) { s_classfilter = allowed; }

extern "C" t_kiv_err kivserver_getcontent(long* bodylength, char** body)
{
    if (!bodylength || !body)
        return -1;
    if (!s_current || !systhread_ismainthread()) {
        *bodylength = 0;
        *body = nullptr;
        return -1;
    }
    *bodylength = s_current->bodylength;
    *body = s_current->body;
    return 0;
}

extern "C" t_symbol* kivserver_getremoteurl(void)
{
    if (s_instance)
        return s_instance->st ? s_instance->st->peerurl : nullptr;
    const char* line = g_kivapp_commandline;
    const char* sms = line ? std::strstr(line, "/sms ") : nullptr;
    if (!sms)
        return nullptr;
    long ac = 0;
    t_atom* av = nullptr;
    atom_setparse(&ac, &av, sms + 5);
    t_object* kiv = gensym("kiv")->thing;
    if (kiv) {
        object_method_typed(kiv, gensym("startkivserver"), ac > 0 ? 1 : 0, av, nullptr);
    } else if (void* x = kivserver_new()) {
        kivserver_start(x, nullptr, ac > 0 ? 1 : 0, av);
    }
    if (av)
        sysmem_freeptr(av);
    return s_instance && s_instance->st ? s_instance->st->peerurl : nullptr;
}
