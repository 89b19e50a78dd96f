// named_connections.cpp: one server and any number of clients bound under a
// name. The connection is the thing of the name followed by ".connect"; the
// clients chain through a link field of their own, reached only through the
// next function they supply.

#include <cstring>

#include "kiv/kernel.h"
#include "kiv/globalsymbol.h"
#include "kernel/old_classes_internal.h"

namespace {

// A kernel class without the object header: its fields follow the magic word.
struct t_connection {
    t_messlist* messlist;
    t_ptr_int magic;
    t_symbol* name;
    t_object* server;
    void* first;
    t_connection_nextfn next;
};

t_messlist* s_connection_class = nullptr;

const size_t kNameCut = 246;

void connection_free(t_connection* c)
{
    if (c->name && c->name->thing == (t_object*)c)
        c->name->thing = nullptr;
}

void connection_setup(void)
{
    c_new(gensym("connection"), (method)connection_free, sizeof(t_connection), 1, 0);
}

t_symbol* connection_name(t_symbol* name)
{
    char text[kNameCut + sizeof(".connect")];
    size_t n = strnlen(name->name, kNameCut);
    memcpy(text, name->name, n);
    memcpy(text + n, ".connect", sizeof(".connect"));
    return gensym(text);
}

// The connection bound to the published name, or null when the name holds
// nothing or an object of another class.
t_connection* connection_find(t_symbol* published)
{
    t_object* thing = published->thing;
    if (!thing || !s_connection_class || thing->magic != KIV_OBJECT_MAGIC ||
        object_class(thing) != (t_class*)s_connection_class[0].sel)
        return nullptr;
    return (t_connection*)thing;
}

t_connection* connection_make(t_symbol* published, t_object* server)
{
    auto* c = (t_connection*)obj_new(&s_connection_class, (method)connection_setup);
    if (!c) {
        error("%s: couldn't make the connection", published->name);
        return nullptr;
    }
    c->name = published;
    c->server = server;
    c->first = nullptr;
    c->next = nullptr;
    published->thing = (t_object*)c;
    return c;
}

void connection_message(t_connection* c, t_symbol* selector, void* arg)
{
    if (!c->next)
        return;
    t_object* server = c->server;
    for (void* client = c->first; client;) {
        // Taken before the call: a client may leave the connection while it
        // hears the message.
        void** link = nullptr;
        void* following = c->next(client, &link);
        method fn = getfn((t_object*)client, selector);
        fn(client, server, arg);
        client = following;
    }
}

bool connection_has_client(t_connection* c, void* client)
{
    for (void* k = c->first; k;) {
        if (k == client)
            return true;
        void** link = nullptr;
        k = c->next ? c->next(k, &link) : nullptr;
    }
    return false;
}

void connection_append(t_connection* c, void* client)
{
    if (!c->first) {
        c->first = client;
        return;
    }
    if (!c->next)
        return;
    // Listed twice, a client would link to itself and the walk never ends.
    if (connection_has_client(c, client))
        return;
    void* last = c->first;
    for (;;) {
        void** link = nullptr;
        void* following = c->next(last, &link);
        if (!following) {
            if (link)
                *link = client;
            return;
        }
        last = following;
    }
}

void connection_remove(t_connection* c, void* client)
{
    if (!c->next)
        return;
    // Only members of the chain are asked for their link: the object may be
    // no client at all (a server that already left), and the chain's
    // function would read it as one.
    void** previous = nullptr;
    for (void* k = c->first; k;) {
        void** link = nullptr;
        void* following = c->next(k, &link);
        if (k == client) {
            if (previous)
                *previous = following;
            else
                c->first = following;
            // A stale link would drag the old successors back in when the
            // client joins again.
            if (link)
                *link = nullptr;
            return;
        }
        previous = link;
        k = following;
    }
}

}  // namespace

extern "C" KIV_API long connection_server(t_object* x, t_symbol* name)
{
    if (!x || !name)
        return 0;
    t_symbol* published = connection_name(name);
    t_connection* c = connection_find(published);
    if (!c) {
        connection_make(published, x);
        return 0;
    }
    if (c->server)
        connection_message(c, gensym("freeserver"), nullptr);
    c->server = x;
    connection_message(c, gensym("newserver"), nullptr);
    return 0;
}

extern "C" KIV_API long connection_client(t_object* x, t_symbol* name, t_symbol* classname,
                                          t_connection_nextfn next)
{
    if (!x || !name)
        return -1;
    t_symbol* published = connection_name(name);
    t_connection* c = connection_find(published);
    if (c && c->server && object_classname(c->server) != classname)
        return -1;
    if (!c && !(c = connection_make(published, nullptr)))
        return -1;
    c->next = next;
    connection_append(c, x);
    return (long)c->server;
}

extern "C" KIV_API long connection_send(t_object* server, t_symbol* name, t_symbol* mess,
                                        void* arg)
{
    if (!server || !name || !mess)
        return 0;
    t_connection* c = connection_find(connection_name(name));
    if (c && c->server == server)
        connection_message(c, mess, arg);
    return 0;
}

extern "C" KIV_API long connection_delete(t_object* x, t_symbol* name)
{
    if (!x || !name)
        return 0;
    t_connection* c = connection_find(connection_name(name));
    if (!c)
        return 0;
    if (c->server != x) {
        connection_remove(c, x);
        return 0;
    }
    if (!c->first) {
        freeobject((t_object*)c);
        return 0;
    }
    connection_message(c, gensym("freeserver"), nullptr);
    c->server = nullptr;
    return 0;
}
