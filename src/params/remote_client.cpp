// remote_client.cpp: handles for objects in the peer process. Every call is
// one exchange on a connection of its own: connect (the peer must run as our
// user), send the request, read the response within the response time, and
// close. On the main thread the read keeps serving our own server's queue,
// so the peer may call us back meanwhile.

#include <cstring>
#include <vector>

#include "kiv/atom_format.h"
#include "kiv/classes.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/post.h"
#include "params/remote_internal.h"

namespace {

// Carries calls to objects in the peer as request messages and brings back the answers.
// make_handle sends the request that makes or finds an object and keeps the id from the response;
// each later call checks the handle with usable, puts that id first among its arguments and goes
// through exchange. The response's first atom is the peer's error code, while -1 is also what a
// call returns when it got no valid answer. An id of 0 marks a handle bound to nothing, and
// freeing a bound one sends the peer an object_free for its id.
struct t_remoteobject {
    t_object ob;
    t_symbol* address;
    t_atom_long remoteid;
};

t_class* s_handle_class = nullptr;

// Owns the atoms and the body a response was read into and frees them at the end of the scope, so
// a caller that hands values out must copy them first.
struct Reply {
    t_symbol* s = nullptr;
    long ac = 0;
    t_atom* av = nullptr;
    t_atom_long flags = 0;
    long bodylength = 0;
    char* body = nullptr;
    ~Reply()
    {
        if (av)
            sysmem_freeptr(av);
        if (body)
            sysmem_freeptr(body);
    }
};

// One exchange; 0 when the response is the one expected with at least
// minargs arguments.
t_kiv_err exchange(t_symbol* address, const char* request, const std::vector<t_atom>& args,
                   t_atom_long flags, long bodylength, const char* body, long minargs, Reply* reply)
{
    if (!address)
        return -1;
    t_object* conn =
        (t_object*)object_new_typed(gensym("nobox"), gensym("tcpconnection"), 0, nullptr);
    if (!conn)
        return -1;
    kivremote_trace("remoteobject_createconnection: calling connect\n");
    if ((long)(t_atom_long)object_method(conn, gensym("connect"), address) != 0) {
        object_free(conn);
        return -1;
    }
    // Set after connecting, which has a time limit of its own. The deadline is one point in time
    // for sending and reading together, not a fresh allowance for each.
    object_method(conn, gensym("setdeadline"), kivremote_limits().response_ms.load());
    t_kiv_err err =
        kivremote_sendmessage(conn, gensym(request), (long)args.size(),
                              const_cast<t_atom*>(args.data()), flags, bodylength, body);
    if (!err)
        err = kivremote_readmessage(conn, &reply->s, &reply->ac, &reply->av, &reply->flags,
                                    &reply->bodylength, &reply->body);
    object_free(conn);
    if (err)
        return -1;
    // An object_get must be answered by object_get_response. The check on minargs lets callers
    // read that many atoms from reply.av without testing again.
    std::string expected = std::string(request) + "_response";
    if (!reply->s || expected != reply->s->name || reply->ac < minargs)
        return -1;
    return 0;
}

t_atom sym_atom(t_symbol* s)
{
    t_atom a;
    atom_setsym(&a, s);
    return a;
}

t_atom long_atom(t_atom_long v)
{
    t_atom a;
    atom_setlong(&a, v);
    return a;
}

// Also runs for a handle that make_handle gives up, whose id is still 0, and then sends nothing.
// For a bound handle it blocks for a whole exchange; the result is ignored, so the handle goes
// even when the peer cannot be reached.
void handle_free(t_remoteobject* x)
{
    if (!x->remoteid)
        return;
    Reply reply;
    exchange(x->address, "object_free", {long_atom(x->remoteid)}, 0, 0, nullptr, 0, &reply);
}

t_remoteobject* handle_new(const char* address)
{
    if (!s_handle_class) {
        // exchange makes its tcpconnection by name, so that class must be registered before the
        // first request.
        kivremote_initclasses();
        t_class* c = class_new("remoteobject", nullptr, (method)handle_free,
                               (long)sizeof(t_remoteobject), nullptr, 0);
        class_register(gensym("nobox"), c);
        s_handle_class = c;
    }
    if (!address || !*address)
        return nullptr;
    auto* x = (t_remoteobject*)object_alloc(s_handle_class);
    if (!x)
        return nullptr;
    x->address = gensym(address);
    x->remoteid = 0;
    return x;
}

// Creating and binding: the response gives an error code and an id.
void* make_handle(const char* address, const char* request, std::vector<t_atom> args,
                  t_atom_long flags, long bodylength, const char* body)
{
    t_remoteobject* x = handle_new(address);
    if (!x)
        return nullptr;
    Reply reply;
    // Both atoms must be good: 0 and 17 bind the handle to id 17, but 0 and 0, or 5 and 17, give
    // no handle.
    if (exchange(x->address, request, args, flags, bodylength, body, 2, &reply) == 0 &&
        atom_getlong(reply.av) == 0 && atom_getlong(reply.av + 1) > 0) {
        x->remoteid = atom_getlong(reply.av + 1);
        return x;
    }
    object_free(x);
    return nullptr;
}

// An empty object of the class the peer named, when the class reads blobs.
// Classes whose constructor takes no typed arguments (the arrays,
// dictionaries) are made with a count of 0 and no atoms.
t_object* make_blob_object(t_symbol* classname)
{
    t_symbol* nobox = gensym("nobox");
    t_class* c = class_findbyname(nobox, classname);
    // Looked up before anything is constructed, so a name that is unknown here, or whose class
    // cannot read a blob, makes no object.
    if (!c || !class_method(c, gensym("deserializeblob")))
        return nullptr;
    if (auto* o = (t_object*)object_new_typed(nobox, classname, 0, nullptr))
        return o;
    return (t_object*)object_new(nobox, classname, 0L, (t_atom*)nullptr);
}

// The handle must be null or a live object, because its class name is read. Comparing pointers is
// enough, since gensym gives one symbol per name.
bool usable(void* handle)
{
    return handle && object_classname((t_object*)handle) == gensym("remoteobject") &&
           ((t_remoteobject*)handle)->remoteid;
}

}  // namespace

extern "C" void* remote_object_new_typed_flags(const char* address, t_symbol* name_space,
                                               t_symbol* classname, long ac, t_atom* av,
                                               t_atom_long flags, long bodylength, const char* body)
{
    if (!name_space || !classname || ac < 0 || (ac > 0 && !av))
        return nullptr;
    // The peer gets the namespace and class first, then the caller's atoms, so an ac of 2 sends
    // four. With ac 0, av may be null, as the copied range is then empty.
    std::vector<t_atom> args = {sym_atom(name_space), sym_atom(classname)};
    args.insert(args.end(), av, av + ac);
    return make_handle(address, "object_new_typed", args, flags, bodylength, body);
}

extern "C" void* remote_object_new_typed(const char* address, t_symbol* name_space,
                                         t_symbol* classname, long ac, t_atom* av, long bodylength,
                                         const char* body)
{
    return remote_object_new_typed_flags(address, name_space, classname, ac, av, 0, bodylength,
                                         body);
}

extern "C" void* remote_object_get_flags(const char* address, t_symbol* name, t_atom_long flags,
                                         long bodylength, const char* body)
{
    if (!name)
        return nullptr;
    return make_handle(address, "object_get", {sym_atom(name)}, flags, bodylength, body);
}

extern "C" void* remote_object_get(const char* address, t_symbol* name, long bodylength,
                                   const char* body)
{
    return remote_object_get_flags(address, name, 0, bodylength, body);
}

extern "C" t_kiv_err remote_object_method_typed_flags(void* handle, t_symbol* s, long ac,
                                                      t_atom* av, t_atom* rv, t_atom_long flags,
                                                      long bodylength, const char* body)
{
    // Cleared before the checks, so a failed call leaves an atom of type A_NOTHING and not a stale
    // value.
    if (rv) {
        atom_setlong(rv, 0);
        rv->type = A_NOTHING;
    }
    if (!usable(handle) || !s || ac < 0 || (ac > 0 && !av))
        return -1;
    auto* x = (t_remoteobject*)handle;
    std::vector<t_atom> args = {long_atom(x->remoteid), sym_atom(s)};
    args.insert(args.end(), av, av + ac);
    Reply reply;
    if (exchange(x->address, "object_method_typed", args, flags, bodylength, body, 1, &reply))
        return -1;
    // The first atom is the error code and the optional second the return value. Without rv the
    // second is skipped, so no object is built that nobody could free.
    t_kiv_err result = (t_kiv_err)atom_getlong(reply.av);
    if (!rv || reply.ac < 2)
        return result;
    t_atom* back = reply.av + 1;
    if (reply.body && atom_gettype(back) == A_SYM && atom_getsym(back)->name[0]) {
        // The object travels as its class's blob: made again here.
        auto* o = make_blob_object(atom_getsym(back));
        // If no object can be made, rv stays A_NOTHING while the peer's code is still returned, so
        // callers must look at the atom's type.
        if (o) {
            t_kiv_err err = (t_kiv_err)(t_atom_long)object_method(o, gensym("deserializeblob"),
                                                                  reply.bodylength, reply.body);
            // A failed read replaces the peer's code with its own. On success the new local object
            // passes to the caller through rv, and nothing here frees it.
            if (err) {
                object_free(o);
                result = err;
            } else {
                atom_setobj(rv, o);
            }
        }
    } else if (!reply.body) {
        *rv = *back;
    }
    return result;
}

extern "C" t_kiv_err remote_object_method_typed(void* handle, t_symbol* s, long ac, t_atom* av,
                                                t_atom* rv, long bodylength, const char* body)
{
    return remote_object_method_typed_flags(handle, s, ac, av, rv, 0, bodylength, body);
}

extern "C" t_kiv_err remote_object_attr_setvalueof_flags(void* handle, t_symbol* attrname, long ac,
                                                         t_atom* av, t_atom_long flags,
                                                         long bodylength, const char* body)
{
    if (!usable(handle) || !attrname || ac < 0 || (ac > 0 && !av))
        return -1;
    auto* x = (t_remoteobject*)handle;
    std::vector<t_atom> args = {long_atom(x->remoteid), sym_atom(attrname)};
    args.insert(args.end(), av, av + ac);
    Reply reply;
    if (exchange(x->address, "object_attr_setvalueof", args, flags, bodylength, body, 1, &reply))
        return -1;
    return (t_kiv_err)atom_getlong(reply.av);
}

extern "C" t_kiv_err remote_object_attr_setvalueof(void* handle, t_symbol* attrname, long ac,
                                                   t_atom* av, long bodylength, const char* body)
{
    return remote_object_attr_setvalueof_flags(handle, attrname, ac, av, 0, bodylength, body);
}

extern "C" t_kiv_err remote_object_attr_getvalueof_flags(void* handle, t_symbol* attrname, long* ac,
                                                         t_atom** av, t_atom_long flags,
                                                         long bodylength, const char* body)
{
    // The outputs are emptied before the handle is checked, so after any later failure the caller
    // finds a count of 0 and a null pointer.
    if (!ac || !av)
        return -1;
    *ac = 0;
    *av = nullptr;
    if (!usable(handle) || !attrname)
        return -1;
    auto* x = (t_remoteobject*)handle;
    Reply reply;
    if (exchange(x->address, "object_attr_getvalueof", {long_atom(x->remoteid), sym_atom(attrname)},
                 flags, bodylength, body, 1, &reply))
        return -1;
    // Atom 0 is the error code, so a response of 4 atoms gives 3 values. They are copied because
    // reply frees its own, and the caller must free the copy with sysmem_freeptr.
    if (reply.ac > 1) {
        *av = (t_atom*)sysmem_newptr(sizeof(t_atom) * (unsigned long)(reply.ac - 1));
        if (*av) {
            std::memcpy(*av, reply.av + 1, sizeof(t_atom) * (size_t)(reply.ac - 1));
            *ac = reply.ac - 1;
        }
    }
    return (t_kiv_err)atom_getlong(reply.av);
}

extern "C" t_kiv_err remote_object_attr_getvalueof(void* handle, t_symbol* attrname, long* ac,
                                                   t_atom** av, long bodylength, const char* body)
{
    return remote_object_attr_getvalueof_flags(handle, attrname, ac, av, 0, bodylength, body);
}
