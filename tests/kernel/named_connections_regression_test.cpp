// named_connections_regression_test.cpp: leaving a connection one never
// joined. The chain's own function is asked only about its members, so an
// object that is no client (a server that has left already) is never read
// as one.

#include <gtest/gtest.h>

#include <vector>

#include "kiv/globalsymbol.h"
#include "kiv/kernel.h"

namespace {

struct Member {
    t_object ob;
    void* link;
};

std::vector<void*> g_asked;

void* member_next(void* member, void*** link)
{
    g_asked.push_back(member);
    auto* m = (Member*)member;
    *link = &m->link;
    return m->link;
}

// The classes live for the whole run, as the system's own do.
t_class* server_class()
{
    static t_class* c = class_new("ncr_server", nullptr, nullptr, sizeof(t_object), nullptr, 0);
    return c;
}

t_class* member_class()
{
    static t_class* c = class_new("ncr_member", nullptr, nullptr, sizeof(Member), nullptr, 0);
    return c;
}

}  // namespace

TEST(NamedConnectionRegression, LeavingWithoutHavingJoinedReadsNoOneAsAClient)
{
    t_symbol* name = gensym("ncr_stranger");
    t_object* server = (t_object*)object_alloc(server_class());
    auto* member = (Member*)object_alloc(member_class());
    t_object* stranger = (t_object*)object_alloc(server_class());
    connection_server(server, name);
    connection_client(&member->ob, name, gensym("ncr_server"), member_next);

    g_asked.clear();
    connection_delete(stranger, name);
    for (void* asked : g_asked)
        EXPECT_NE(asked, (void*)stranger);

    // The server goes first; deleting it again finds it among no clients.
    connection_delete(server, name);
    g_asked.clear();
    connection_delete(server, name);
    for (void* asked : g_asked)
        EXPECT_NE(asked, (void*)server);

    connection_delete(&member->ob, name);
    object_free(stranger);
    object_free(member);
    object_free(server);
}
