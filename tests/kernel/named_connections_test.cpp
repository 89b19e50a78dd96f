// named_connections_test.cpp: servers and clients meeting under a name, the
// messages clients get as servers come and go, and the client list kept
// through the clients' own link fields.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "kiv/globalsymbol.h"
#include "kiv/kernel.h"
#include "support/post_capture.h"

namespace {

// Runs servers and clients through the connection calls and checks what the clients hear, what the
// calls return and which symbols end up bound. All clients of a test append to one log in the
// fixture, and the chain is threaded through their own link fields, which client_next exposes, so
// a test can read the list order directly. The helpers note what they allocate, join and serve,
// and TearDown undoes it in the order clients, servers, memory. Symbols outlive a test, so each
// test uses names of its own.
struct Heard {
    std::string selector;
    t_object* server;
    void* arg;
};

// The object header must stay first, because the code casts between t_object* and Client*. Memory
// comes from object_alloc by size alone, so no constructor runs; that is why log is a pointer to
// the fixture's vector and not a vector itself. The client helper sets only log, so the tests rely
// on link and leave_on_free starting out null.
struct Client {
    t_object ob;
    void* link;
    std::vector<Heard>* log;
    t_symbol* leave_on_free; // the connection to leave while hearing freeserver
};

// Returns the following client and also hands out the address of the field that holds it, so the
// chain can be relinked without the kernel knowing the layout of Client.
void* client_next(void* client, void*** link)
{
    auto* c = (Client*)client;
    *link = &c->link;
    return c->link;
}

void client_hear(Client* x, const char* selector, t_object* server, void* arg)
{
    x->log->push_back({selector, server, arg});
}

void client_newserver(Client* x, t_object* server, void* arg)
{
    client_hear(x, "newserver", server, arg);
}

// Logs first and leaves second, so the message is counted even though leaving changes the chain
// that is being walked at that moment.
void client_freeserver(Client* x, t_object* server, void* arg)
{
    client_hear(x, "freeserver", server, arg);
    if (x->leave_on_free)
        connection_delete(&x->ob, x->leave_on_free);
}

void client_ping(Client* x, t_object* server, void* arg) { client_hear(x, "ping", server, arg); }

struct NamedConnection : ::testing::Test {
    static t_class* client_class;
    static t_class* mute_class;
    static t_class* server_class;
    static t_class* other_server_class;

    static void SetUpTestSuite()
    {
        // The classes are static and the suite may be set up again in a repeated run, so they are
        // made only once.
        if (client_class)
            return;
        client_class = class_new("nc_client", nullptr, nullptr, sizeof(Client), nullptr, 0);
        class_addmethod(client_class, (method)client_newserver, "newserver", A_CANT, 0);
        class_addmethod(client_class, (method)client_freeserver, "freeserver", A_CANT, 0);
        class_addmethod(client_class, (method)client_ping, "ping", A_CANT, 0);
        // Answers the server's comings and goings but not "ping".
        mute_class = class_new("nc_mute", nullptr, nullptr, sizeof(Client), nullptr, 0);
        class_addmethod(mute_class, (method)client_newserver, "newserver", A_CANT, 0);
        class_addmethod(mute_class, (method)client_freeserver, "freeserver", A_CANT, 0);
        server_class = class_new("nc_server", nullptr, nullptr, sizeof(t_object), nullptr, 0);
        other_server_class =
            class_new("nc_otherserver", nullptr, nullptr, sizeof(t_object), nullptr, 0);
    }

    // Clients leave first, so that each server leaves an empty connection
    // and the name is free again for the next run.
    void TearDown() override
    {
        // A pair may be listed twice, or the test may have left already, so this relies on a
        // repeated leave doing no harm.
        for (const auto& m : joined)
            connection_delete(m.first, m.second);
        for (const auto& m : served)
            connection_delete(m.first, m.second);
        // Objects go last, since a connection refers to its server and clients by pointer until
        // they leave.
        for (void* x : made)
            object_free(x);
    }

    Client* client(t_class* c = client_class)
    {
        auto* x = (Client*)object_alloc(c);
        x->log = &log;
        made.push_back(x);
        return x;
    }

    t_object* server(t_class* c = server_class)
    {
        auto* x = (t_object*)object_alloc(c);
        made.push_back(x);
        return x;
    }

    // Always asks for a server of class nc_server. The result is the server's address as a long, 0
    // while there is none, or -1 when the server is of another class. The pair is noted before the
    // call, so even a refused join is undone in TearDown.
    long join(Client* c, t_symbol* name)
    {
        joined.push_back({&c->ob, name});
        return connection_client(&c->ob, name, gensym("nc_server"), client_next);
    }

    void serve(t_object* s, t_symbol* name)
    {
        served.push_back({s, name});
        connection_server(s, name);
    }

    // Entries stand in the order heard and do not say which client heard them.
    std::vector<Heard> log;
    std::vector<void*> made;
    std::vector<std::pair<t_object*, t_symbol*>> joined;
    std::vector<std::pair<t_object*, t_symbol*>> served;
};

t_class* NamedConnection::client_class = nullptr;
t_class* NamedConnection::mute_class = nullptr;
t_class* NamedConnection::server_class = nullptr;
t_class* NamedConnection::other_server_class = nullptr;

TEST_F(NamedConnection, IsPublishedUnderItsNameFollowedByConnect)
{
    t_object* s = server();
    // Noted by hand because serve drops the return value that this test checks.
    served.push_back({s, gensym("nc_pub")});
    EXPECT_EQ(connection_server(s, gensym("nc_pub")), 0);
    EXPECT_NE(gensym("nc_pub.connect")->thing, nullptr);
    EXPECT_EQ(gensym("nc_pub")->thing, nullptr);
    connection_delete(s, gensym("nc_pub"));
}

TEST_F(NamedConnection, ClientBeforeServerGetsNullThenHearsNewserver)
{
    Client* c = client();
    t_symbol* name = gensym("nc_early");
    EXPECT_EQ(join(c, name), 0);
    t_object* s = server();
    serve(s, name);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].selector, "newserver");
    EXPECT_EQ(log[0].server, s);
    EXPECT_EQ(log[0].arg, nullptr);
    // A client that joins once the server is there gets it from the call itself.
    EXPECT_EQ(join(client(), name), (long)s);
    connection_delete(&c->ob, name);
}

TEST_F(NamedConnection, SecondServerSendsFreeserverWithTheOldThenNewserverWithTheNew)
{
    t_symbol* name = gensym("nc_replace");
    t_object* first = server();
    t_object* second = server();
    serve(first, name);
    Client* c = client();
    EXPECT_EQ(join(c, name), (long)first);
    // The first server has not left; being replaced is enough to make the client hear freeserver
    // for it.
    serve(second, name);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].selector, "freeserver");
    EXPECT_EQ(log[0].server, first);
    EXPECT_EQ(log[1].selector, "newserver");
    EXPECT_EQ(log[1].server, second);
}

TEST_F(NamedConnection, SendReachesEveryClientInOrderWithTheArgument)
{
    t_symbol* name = gensym("nc_send");
    t_object* s = server();
    serve(s, name);
    Client* a = client();
    Client* b = client();
    Client* c = client();
    for (Client* k : {a, b, c})
        join(k, name);
    int payload = 0;
    connection_send(s, name, gensym("ping"), &payload);
    ASSERT_EQ(log.size(), 3u);
    for (const Heard& h : log) {
        EXPECT_EQ(h.selector, "ping");
        EXPECT_EQ(h.server, s);
        EXPECT_EQ(h.arg, &payload);
    }
    // The log cannot tell the clients apart, so the order of joining is checked through the links:
    // a, then b, then c, then the end.
    EXPECT_EQ(a->link, b);
    EXPECT_EQ(b->link, c);
    EXPECT_EQ(c->link, nullptr);
}

TEST_F(NamedConnection, ClientWithoutTheMethodIsToldAndTheOthersStillHear)
{
    t_symbol* name = gensym("nc_mutes");
    t_object* s = server();
    serve(s, name);
    // The mute client joins first, so a send that gave up at a missing method would never reach
    // the hearing one.
    Client* mute = client(mute_class);
    Client* hearing = client();
    join(mute, name);
    join(hearing, name);
    PostCapture posts;
    connection_send(s, name, gensym("ping"), nullptr);
    ASSERT_EQ(posts.lines().size(), 1u);
    EXPECT_EQ(posts.lines()[0].text, "doesn't understand \"ping\"");
    EXPECT_EQ(posts.lines()[0].obj, &mute->ob);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].selector, "ping");
}

TEST_F(NamedConnection, ClientAskingForAnotherClassIsRefusedAndNotAdded)
{
    t_symbol* name = gensym("nc_otherclass");
    t_object* s = server(other_server_class);
    serve(s, name);
    Client* c = client();
    EXPECT_EQ(join(c, name), -1);
    // The client's class does answer ping, so an empty log shows that the refused client was not
    // put on the list.
    connection_send(s, name, gensym("ping"), nullptr);
    EXPECT_TRUE(log.empty());
}

TEST_F(NamedConnection, ServerLeavingTellsClientsAndItsLaterSendsDoNothing)
{
    t_symbol* name = gensym("nc_leave");
    t_object* s = server();
    serve(s, name);
    Client* c = client();
    join(c, name);
    connection_delete(s, name);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].selector, "freeserver");
    EXPECT_EQ(log[0].server, s);
    // The clients keep the connection bound while they wait for a server.
    EXPECT_NE(gensym("nc_leave.connect")->thing, nullptr);
    // The log stays at the one freeserver entry: a server that has left can no longer reach the
    // waiting clients.
    connection_send(s, name, gensym("ping"), nullptr);
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(NamedConnection, ServerLeavingWithoutClientsUnbindsTheName)
{
    t_symbol* name = gensym("nc_alone");
    t_object* s = server();
    serve(s, name);
    connection_delete(s, name);
    // With neither server nor clients left, the connection itself goes and its symbol is free
    // again.
    EXPECT_EQ(gensym("nc_alone.connect")->thing, nullptr);
    // A new server makes a fresh connection.
    serve(s, name);
    EXPECT_NE(gensym("nc_alone.connect")->thing, nullptr);
    connection_delete(s, name);
}

TEST_F(NamedConnection, RemovedClientsNoLongerHear)
{
    struct Case { int leaving; const char* name; };
    const Case cases[] = {{0, "nc_rm_first"}, {1, "nc_rm_middle"}, {2, "nc_rm_last"}};
    for (const auto& k : cases) {
        t_symbol* name = gensym(k.name);
        t_object* s = server();
        serve(s, name);
        Client* c[3] = {client(), client(), client()};
        for (Client* x : c)
            join(x, name);
        connection_delete(&c[k.leaving]->ob, name);
        // The link is cleared on leaving, wherever the client stood in the chain.
        EXPECT_EQ(c[k.leaving]->link, nullptr) << k.name;
        // Each round leaves two pings behind; without this the second round would count 4 instead
        // of 2.
        log.clear();
        connection_send(s, name, gensym("ping"), c);
        EXPECT_EQ(log.size(), 2u) << k.name;
    }
}

TEST_F(NamedConnection, ClientJoiningTwiceIsListedOnce)
{
    t_symbol* name = gensym("nc_twice");
    t_object* s = server();
    serve(s, name);
    Client* a = client();
    Client* b = client();
    join(a, name);
    join(b, name);
    // As the last client, b has a null link while it is a member, so membership cannot be judged
    // by the link alone. The next line rejoins a, which stands at the head with a link that is not
    // null.
    join(b, name);
    join(a, name);
    connection_send(s, name, gensym("ping"), nullptr);
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(NamedConnection, ClientRejoiningAfterLeavingBringsOnlyItself)
{
    t_symbol* name = gensym("nc_rejoin");
    t_object* s = server();
    serve(s, name);
    Client* a = client();
    Client* b = client();
    join(a, name);
    join(b, name);
    // At this point a is followed by b. Had a kept its link to b, rejoining would bring b back too
    // and the ping would be logged twice.
    connection_delete(&a->ob, name);
    connection_delete(&b->ob, name);
    join(a, name);
    connection_send(s, name, gensym("ping"), nullptr);
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(NamedConnection, ClientsLeavingWhileTheyHearFreeserverDoNotStopTheOthers)
{
    t_symbol* name = gensym("nc_flee");
    t_object* s = server();
    serve(s, name);
    Client* c[3] = {client(), client(), client()};
    for (Client* x : c) {
        x->leave_on_free = name;
        join(x, name);
    }
    connection_delete(s, name);
    // Each client clears its own link by leaving inside the handler. A walk that read the link
    // only after the call would stop after the first client and log 1 instead of 3.
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(NamedConnection, LongNamesAreCutBeforeTheSuffix)
{
    std::string longname(300, 'q');
    t_object* s = server();
    connection_server(s, gensym(longname.c_str()));
    // Of the 300 characters 246 are kept, and the 8 of the suffix make 254. The cut falls on the
    // name, so the suffix stays whole.
    std::string published = std::string(246, 'q') + ".connect";
    EXPECT_NE(gensym(published.c_str())->thing, nullptr);
    // Leaving takes the full name again, so it must be cut the same way to find the connection.
    connection_delete(s, gensym(longname.c_str()));
    EXPECT_EQ(gensym(published.c_str())->thing, nullptr);
}

}  // namespace
