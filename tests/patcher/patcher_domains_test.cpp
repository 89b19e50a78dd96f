// patcher_domains_test.cpp: the library of domain classes: inlet and outlet
// arrays, the per-patcher graph and the ready-made cord handlers.

#include <gtest/gtest.h>

#include "kiv/kernel.h"
#include "kiv/inlets.h"
#include "kiv/patcherdomain.h"
#include "kiv/registry.h"
#include "kernel/proxy_internal.h"
#include "patcher/services_support.h"
#include "support/post_capture.h"

namespace {

// gensym gives the same symbol for the same text, so each call yields the one key under which the
// graph is registered and looked up.
t_symbol* domain() { return gensym("tdom"); }

// A domain object with two inlets and two outlets ("tdomain INLETS OUTLETS").
struct t_dobj {
    // The header has to come first, since the object calls treat a pointer to the struct as a
    // pointer to a t_object.
    t_object ob;
    long nin;
    long nout;
    // Holds proxies for the inlets after the first, ended by a null. It is null when there is just
    // one inlet, because the object itself serves as inlet 0.
    void** inlets;
    // Holds one pointer per outlet and then a null; it becomes null when the outlets are resized
    // to none.
    struct outlet** outlets;
    t_multinode* node;
    // Filled in by patcherdomain_node_new through the pointer dobj_node passes, so it means
    // nothing until the node has been made.
    t_multigraph* graph;
};

t_class* s_dobj_class = nullptr;

// The node is made on first use: the object learns its patcher once its box
// holds it.
t_multinode* dobj_node(t_dobj* x)
{
    // A node that could not be made stays null, so the next call tries again.
    if (!x->node)
        x->node = patcherdomain_node_new(&x->ob, domain(), x->nin, x->nout, &x->graph);
    return x->node;
}

void* dobj_getdomain(t_dobj*, long, long) { return domain(); }
void* dobj_getmultigraph(t_dobj* x, t_symbol*)
{
    // Making the node is what sets x->graph. Without this call, a graph asked for before the node
    // would come back null.
    dobj_node(x);
    return x->graph;
}
void* dobj_getmultinode(t_dobj* x, t_symbol*, long, long) { return dobj_node(x); }

void* dobj_new(t_symbol*, long ac, t_atom* av)
{
    auto* x = static_cast<t_dobj*>(object_alloc(s_dobj_class));
    if (!x)
        return nullptr;
    // A missing argument counts as 2: "tdomain" has two inlets and two outlets, while "tdomain 1"
    // would have one inlet and two outlets.
    x->nin = ac > 0 ? (long)atom_getlong(av) : 2;
    x->nout = ac > 1 ? (long)atom_getlong(av + 1) : 2;
    // dobj_node tests this for null to decide whether to make the node, and dobj_free hands it on
    // as it is, so it must be set before either can run.
    x->node = nullptr;
    x->graph = nullptr;
    patcherdomain_makeinlets(&x->ob, x->nin, &x->inlets, nullptr);
    patcherdomain_makeoutlets(&x->ob, x->nout, &x->outlets, nullptr);
    return x;
}

void dobj_free(t_dobj* x)
{
    // The node is still null here if nothing asked for it, as with an object made outside a
    // patcher.
    patcherdomain_node_free(&x->ob, domain(), x->node);
    patcherdomain_freeinlets(&x->ob, x->inlets);
    patcherdomain_freeoutlets(&x->ob, x->outlets);
}

void dobj_initclass()
{
    // SetUp runs before each test of the fixture, but the class is to be made and registered once
    // per process.
    if (s_dobj_class)
        return;
    t_class* c = class_new("tdomain", (method)dobj_new, (method)dobj_free, sizeof(t_dobj),
                           nullptr, A_GIMME, 0);
    class_addmethod(c, (method)dobj_getdomain, "patcherdomain_getdomain", A_CANT, 0);
    class_addmethod(c, (method)dobj_getmultigraph, "patcherdomain_getmultigraph", A_CANT, 0);
    class_addmethod(c, (method)dobj_getmultinode, "patcherdomain_getmultinode", A_CANT, 0);
    // These two handlers are the library's own. They know the object only through the three
    // answers registered above, and through them the graph follows the cords.
    class_addmethod(c, (method)patcherdomain_simple_connectionaccept, "connectionaccept",
                    A_CANT, 0);
    class_addmethod(c, (method)patcherdomain_simple_patchlineupdate, "patchlineupdate", A_CANT,
                    0);
    class_register(gensym("box"), c);
    s_dobj_class = c;
}

class Domains : public ::testing::Test {
protected:
    void SetUp() override { dobj_initclass(); }
    // The cast is unchecked, so the id must name a box that holds a tdomain object.
    t_dobj* obj(const char* id) { return (t_dobj*)held(jpatcher_getnamedbox_id(id)); }
    t_object* jpatcher_getnamedbox_id(const char* id)
    {
        // Comparing pointers is enough, since equal ids are the same symbol.
        for (t_object* b : ListWalk(p->boxlist))
            if (jbox_get_id(b) == gensym(id))
                return b;
        return nullptr;
    }
    t_multigraph* graph() const
    {
        // The patcher's address, cast to a symbol, serves as the name space and the domain as the
        // name, so patchers do not share a graph. The answer is null while no node exists.
        return (t_multigraph*)object_findregistered((t_symbol*)p.obj, domain());
    }
    // Built before SetUp registers the class, which is early enough because the boxes are made
    // later, in the test bodies.
    ServicePatcher p;
};

long proxy_id(void* proxy) { return static_cast<t_proxy*>(proxy)->id; }

}  // namespace

TEST_F(Domains, InletArraysHoldOneProxyPerInletAfterTheFirst)
{
    t_atom args[2];
    atom_setlong(args, 1);
    atom_setlong(args + 1, 1);
    t_dobj* x = (t_dobj*)object_new_typed(gensym("box"), gensym("tdomain"), 2, args);
    ASSERT_NE(x, nullptr);
    // With one inlet there is no proxy to keep, so no array is made.
    EXPECT_EQ(x->inlets, nullptr);
    ASSERT_EQ(inlet_count(&x->ob), 1);

    void** three = nullptr;
    patcherdomain_makeinlets(&x->ob, 3, &three, nullptr);
    ASSERT_NE(three, nullptr);
    ASSERT_NE(three[0], nullptr);
    ASSERT_NE(three[1], nullptr);
    // A proxy's id is its inlet number. Three inlets give ids 1 and 2 at indices 0 and 1, then the
    // closing null at index 2.
    EXPECT_EQ(proxy_id(three[0]), 1);
    EXPECT_EQ(proxy_id(three[1]), 2);
    EXPECT_EQ(three[2], nullptr);
    EXPECT_EQ(inlet_count(&x->ob), 3);

    void* first = three[0];
    // The last argument is the old count. Going from 3 to 2 drops the proxy of inlet 2 and keeps
    // the first in place, since cords may hang on it.
    patcherdomain_inlets_resize(&x->ob, 2, &three, 3);
    EXPECT_EQ(three[0], first);
    EXPECT_EQ(three[1], nullptr);
    EXPECT_EQ(inlet_count(&x->ob), 2);

    // Growing from 2 to 4 adds the proxies with ids 2 and 3 after the one that was kept.
    patcherdomain_inlets_resize(&x->ob, 4, &three, 2);
    EXPECT_EQ(three[0], first);
    EXPECT_EQ(proxy_id(three[1]), 2);
    EXPECT_EQ(proxy_id(three[2]), 3);
    EXPECT_EQ(three[3], nullptr);
    EXPECT_EQ(inlet_count(&x->ob), 4);
    // Hands the array to the object, whose free function releases it. The field was null, so
    // nothing is lost by writing over it.
    x->inlets = three;
    object_free(x);
}

TEST_F(Domains, OutletsResizedToNoneTakeTheirCordsWithThem)
{
    p.box("obj-1", "tdomain 2 2", 10, 10);
    p.box("obj-2", "tdomain 2 2", 10, 100);
    ASSERT_NE(p.line("obj-1", 0, "obj-2", 1), nullptr);
    ASSERT_NE(p.line("obj-1", 1, "obj-2", 0), nullptr);
    ASSERT_EQ(p.lines(), 2);
    t_dobj* x = obj("obj-1");
    ASSERT_NE(x, nullptr);
    ASSERT_EQ(outlet_count(&x->ob), 2);

    // The new outlet goes at the end, at index 2, and the closing null moves to index 3.
    patcherdomain_outlets_resize(&x->ob, 3, &x->outlets, 2, nullptr);
    EXPECT_EQ(outlet_count(&x->ob), 3);
    EXPECT_EQ(x->outlets[2], outlet_nth(&x->ob, 2));
    EXPECT_EQ(x->outlets[3], nullptr);

    // Nothing here touches the cords directly: removing the outlets is what brings the patcher's
    // count from 2 to 0.
    patcherdomain_outlets_resize(&x->ob, 0, &x->outlets, 3, nullptr);
    EXPECT_EQ(x->outlets, nullptr);
    EXPECT_EQ(outlet_count(&x->ob), 0);
    EXPECT_EQ(p.lines(), 0);
}

TEST_F(Domains, TheGraphFollowsTheCordsAndRefusesLoops)
{
    p.box("obj-1", "tdomain", 10, 10);
    p.box("obj-2", "tdomain", 10, 100);
    p.box("obj-3", "tdomain", 200, 100);
    ASSERT_NE(p.line("obj-1", 0, "obj-2", 0), nullptr);
    t_dobj* a = obj("obj-1");
    t_dobj* b = obj("obj-2");
    t_dobj* c = obj("obj-3");
    ASSERT_NE(graph(), nullptr);
    EXPECT_EQ(linklist_getsize(graph()->edges), 1);

    // The kernel asks the destination: (destination, source, outlet, inlet).
    EXPECT_EQ(patcherdomain_simple_connectionaccept(&a->ob, &b->ob, 0, 0), 0);
    // With the one edge from obj-1 to obj-2, a cord from obj-2 to obj-3 closes no loop and is
    // accepted; one back to obj-1 would.
    EXPECT_EQ(patcherdomain_simple_connectionaccept(&c->ob, &b->ob, 0, 0), 1);

    // Made anyway (as from a file), the cord stays but the graph keeps no edge.
    PostCapture posts;
    ASSERT_NE(p.line("obj-2", 0, "obj-1", 0), nullptr);
    ASSERT_EQ(posts.lines().size(), 1u);
    EXPECT_EQ(posts.lines()[0].text, "infinite loop connecting outlet 0 to (tdomain) inlet 0");
    EXPECT_EQ(posts.lines()[0].kind, 1);
    // The patcher now has two cords but the graph one edge, so the two counts must not be taken
    // for each other.
    EXPECT_EQ(linklist_getsize(graph()->edges), 1);
    EXPECT_EQ(p.lines(), 2);
}

TEST_F(Domains, AnOutletListsItsRightmostDestinationFirst)
{
    p.box("obj-1", "tdomain", 100, 10);
    p.box("obj-2", "tdomain", 10, 100);
    p.box("obj-3", "tdomain", 300, 100);
    p.box("obj-4", "tdomain", 150, 100);
    // Connected at x 10, 300 and 150, which is neither the sorted order nor its reverse, so a list
    // kept in order of connection would fail. Sorted, it is 300, 150, 10.
    for (const char* dst : {"obj-2", "obj-3", "obj-4"})
        ASSERT_NE(p.line("obj-1", 0, dst, 0), nullptr);
    // Reads the field and not dobj_node, so it also shows that connecting the cords made the node.
    t_multinode* n = obj("obj-1")->node;
    ASSERT_NE(n, nullptr);
    t_linklist* edges = n->outlets[0];
    ASSERT_EQ(linklist_getsize(edges), 3);
    const char* order[] = {"obj-3", "obj-4", "obj-2"};
    for (long i = 0; i < 3; i++)
        EXPECT_EQ(static_cast<t_multiedge*>(linklist_getindex(edges, i))->dst,
                  obj(order[i])->node)
            << i;
}

TEST_F(Domains, FreeingTheLastNodeFreesTheGraph)
{
    t_object* b1 = p.box("obj-1", "tdomain", 10, 10);
    t_object* b2 = p.box("obj-2", "tdomain", 10, 100);
    ASSERT_NE(p.line("obj-1", 0, "obj-2", 0), nullptr);
    ASSERT_NE(graph(), nullptr);
    object_free(b1);
    // The graph lives on for the node of obj-2, which is the one left in its list.
    ASSERT_NE(graph(), nullptr);
    EXPECT_EQ(linklist_getsize(graph()->nodes), 1);
    object_free(b2);
    EXPECT_EQ(graph(), nullptr);

    // The next node makes a new one.
    p.box("obj-3", "tdomain", 10, 10);
    // No cord has been drawn to obj-3, so the node is asked for by hand.
    EXPECT_NE(dobj_node(obj("obj-3")), nullptr);
    EXPECT_NE(graph(), nullptr);
}

TEST(DomainNameSpaces, SetUpOnceWithTheirOwnObjectBoxesAndFactory)
{
    t_symbol* ns = gensym("tdomainspace");
    // Builds nothing: the test needs only a function to register. With no captures, the lambda
    // converts to a plain function pointer.
    auto factory = [](t_symbol*, t_symbol*, long, t_atom*, t_symbol*) -> t_object* {
        return nullptr;
    };
    EXPECT_EQ(patcherdomain_namespace_init(ns, factory), nullptr);
    t_class* newobj = class_findbyname(ns, gensym("newobj"));
    ASSERT_NE(newobj, nullptr);
    EXPECT_NE(class_findbyname(ns, gensym("comment")), nullptr);
    EXPECT_NE(object_findregistered(gensym("jpatcher_classfactory"), ns), nullptr);
    // The first call answered null; a repeat answers the "newobj" class already there, even when
    // given no factory.
    EXPECT_EQ(patcherdomain_namespace_init(ns, nullptr), newobj);

    t_class* c = class_new("tdomainclass", nullptr, nullptr, sizeof(t_object), nullptr, 0, 0);
    // Set by hand before registering; the last check makes sure that registering leaves it on.
    c->c_flags |= CLASS_FLAG_BOX;
    patcherdomain_class_register(ns, c);
    EXPECT_EQ(class_findbyname(ns, gensym("tdomainclass")), c);
    EXPECT_TRUE(c->c_flags & CLASS_FLAG_BOX);
}
