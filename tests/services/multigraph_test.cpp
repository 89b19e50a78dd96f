// multigraph_test.cpp: building graphs, refusing loops, the dependency
// order and parallel passes over it.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "kiv/kernel.h"
#include "kiv/multigraph.h"

namespace {

// Owns a graph for one test. Its nodes are not freed singly here; a test frees a node itself only
// after taking it out of the graph. Schedulers and iterators built on the graph are freed in the
// test body, so they go before this destructor runs.
struct Graph {
    t_multigraph* g = multigraph_new(nullptr, 0);
    std::vector<t_multinode*> nodes;
    ~Graph() { object_free(g); }
    // A node named by a letter: its data is a static text, never freed.
    t_multinode* add(const char* name, long ins = 2, long outs = 2)
    {
        t_multinode* n = multinode_new(ins, outs, (void*)name, OBJ_FLAG_DATA);
        multigraph_add(g, n);
        nodes.push_back(n);
        return n;
    }
};

// Valid only for nodes made by Graph::add, whose data is a C string.
const char* name_of(t_multinode* n) { return (const char*)n->data; }

// Joins the node names in list order, so a comparison checks the order as well as the members. A
// null list gives an empty text.
std::string names(t_linklist* l)
{
    std::string s;
    for (t_llelem* e = l ? l->head : nullptr; e; e = e->next)
        s += name_of((t_multinode*)e->thing);
    return s;
}

TEST(Multigraph, ConnectRefusesEdgesThatCloseALoopOrMeetTheirOwnNode)
{
    Graph gr;
    t_multinode* a = gr.add("A");
    t_multinode* b = gr.add("B");
    t_multinode* c = gr.add("C");
    EXPECT_EQ(multigraph_connect(gr.g, a, 0, b, 0, nullptr, 0), 0);
    EXPECT_EQ(multigraph_connect(gr.g, b, 0, c, 0, nullptr, 0), 0);
    // A already reaches C through B, so this edge would close the loop A, B, C, A.
    EXPECT_EQ(multigraph_connect(gr.g, c, 0, a, 0, nullptr, 0), -1);
    // A node's edge to itself would count in its own indegree for ever.
    EXPECT_EQ(multigraph_connect(gr.g, a, 1, a, 1, nullptr, 0), -1);
    // A refused edge leaves nothing behind: the list still holds the two good edges, and A's
    // indegree has not moved.
    EXPECT_EQ(linklist_getsize(gr.g->edges), 2);
    EXPECT_EQ(a->indegree, 0);
    EXPECT_EQ(multigraph_connect(gr.g, nullptr, 0, a, 0, nullptr, 0), -1);
    // Outlets and inlets out of range make no edge.
    EXPECT_EQ(multigraph_connect(gr.g, a, 5, c, 0, nullptr, 0), -1);
}

TEST(Multigraph, SourcesAndSinksFollowTheEdges)
{
    Graph gr;
    t_multinode* a = gr.add("A");
    t_multinode* b = gr.add("B");
    // A node without edges is a source and a sink at once.
    EXPECT_EQ(names(gr.g->sources), "AB");
    EXPECT_EQ(names(gr.g->sinks), "AB");
    multigraph_connect(gr.g, a, 0, b, 1, nullptr, 0);
    EXPECT_EQ(names(gr.g->sources), "A");
    EXPECT_EQ(names(gr.g->sinks), "B");
    // The inlet has to match too: the edge enters B at inlet 1, not 0.
    EXPECT_EQ(multigraph_disconnect(gr.g, a, 0, b, 0), -1);  // no such edge
    // A null graph answers 0 but cuts nothing, as the next call still finds the edge.
    EXPECT_EQ(multigraph_disconnect(nullptr, a, 0, b, 1), 0);
    EXPECT_EQ(multigraph_disconnect(gr.g, a, 0, b, 1), 0);
    EXPECT_EQ(names(gr.g->sources), "AB");
    // B never left the sinks, and A joins again behind it, which gives "BA". Among the sources it
    // is B that returns last.
    EXPECT_EQ(names(gr.g->sinks), "BA");
    EXPECT_EQ(linklist_getsize(gr.g->edges), 0);
}

// Records the notifications a graph sends its clients.
struct Listener {
    // The object header comes first, so that a pointer to the listener can serve as an object
    // pointer.
    t_object ob;
};
// Where listener_notify writes; while it is null, notifications are dropped. The test sets it just
// around the removal, so nothing sent during attaching or teardown gets into the list.
std::vector<std::string>* s_heard = nullptr;
void listener_notify(Listener*, t_symbol* s, t_symbol* msg, void*, void*)
{
    if (s_heard)
        s_heard->push_back(msg->name);
}

TEST(Multigraph, RemovingANodeDisconnectsEachEdgeThenRemoves)
{
    // The static initialiser runs once per process, so the class is registered a single time even
    // if the test is repeated.
    static t_class* c = [] {
        t_class* k = class_new("multigraph_listener", nullptr, nullptr, (long)sizeof(Listener),
                               nullptr, 0);
        class_addmethod(k, (method)listener_notify, "notify", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    Graph gr;
    t_multinode* a = gr.add("A");
    t_multinode* b = gr.add("B");
    t_multinode* d = gr.add("D");
    multigraph_connect(gr.g, a, 0, b, 0, nullptr, 0);
    multigraph_connect(gr.g, b, 0, d, 0, nullptr, 0);
    auto* l = (Listener*)object_alloc(c);
    // The graph is registered before the listener attaches to it; the teardown below runs the
    // other way round, detaching first and then unregistering.
    object_register(gensym("nobox"), gensym("multigraph_test_graph"), gr.g);
    object_attach_byptr(l, gr.g);
    std::vector<std::string> heard;
    s_heard = &heard;
    // B has one edge coming in and one going out, which accounts for the 2 and for the two
    // "disconnect" messages ahead of "remove".
    EXPECT_EQ(multigraph_remove(gr.g, b), 2);
    s_heard = nullptr;
    EXPECT_EQ(heard, (std::vector<std::string>{"disconnect", "disconnect", "remove"}));
    // The neighbours' counts must drop as well, or D would go on waiting for a node that has gone.
    EXPECT_EQ(a->outdegree, 0);
    EXPECT_EQ(d->indegree, 0);
    object_detach_byptr(l, gr.g);
    object_unregister(gr.g);
    object_free(l);
    object_free(b);  // removed nodes are the caller's again
}

TEST(Multigraph, DependencyChainPutsEveryNodeAfterItsSources)
{
    Graph gr;
    t_multinode* a = gr.add("A");
    t_multinode* b = gr.add("B");
    t_multinode* c = gr.add("C");
    t_multinode* d = gr.add("D");
    // A diamond: A feeds B and C, and both feed D.
    multigraph_connect(gr.g, a, 0, b, 0, nullptr, 0);
    multigraph_connect(gr.g, a, 1, c, 0, nullptr, 0);
    multigraph_connect(gr.g, b, 0, d, 0, nullptr, 0);
    multigraph_connect(gr.g, c, 0, d, 1, nullptr, 0);
    // Starts as a real node, so that finding null afterwards proves the call cleared it.
    t_multinode* cycle = a;
    t_linklist* chain = multigraph_dependency_chain(gr.g, &cycle);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(cycle, nullptr);
    std::string order = names(chain);
    ASSERT_EQ(order.size(), 4u);
    // Only the two ends are fixed. B and C do not depend on each other, so either may come first.
    EXPECT_EQ(order.front(), 'A');
    EXPECT_EQ(order.back(), 'D');
    object_free(chain);  // the chain does not own the nodes
    t_linklist* upstream = multinode_dependency_chain(b, nullptr);
    // The chain of a single node holds what lies upstream and ends with the node itself; C and D
    // do not feed B and stay out.
    EXPECT_EQ(names(upstream), "AB");
    object_free(upstream);
}

TEST(Multigraph, ALoopGivesNoChainAndNamesANodeOfIt)
{
    Graph gr;
    t_multinode* a = gr.add("A");
    t_multinode* b = gr.add("B");
    t_multinode* c = gr.add("C");
    // The relaxed form accepts the edge that closes a loop, which multigraph_connect refuses.
    multigraph_connect_relaxed(gr.g, a, 0, b, 0, nullptr, 0);
    multigraph_connect_relaxed(gr.g, b, 0, c, 0, nullptr, 0);
    multigraph_connect_relaxed(gr.g, c, 0, a, 0, nullptr, 0);
    t_multinode* d = gr.add("D");
    // No sink lies downstream of the loop: the chain holds D alone.
    t_linklist* chain = multigraph_dependency_chain(gr.g, nullptr);
    EXPECT_EQ(names(chain), "D");
    object_free(chain);
    // Now the sink D depends on the loop, so no order exists and the whole chain is null rather
    // than partly filled.
    multigraph_connect_relaxed(gr.g, c, 1, d, 0, nullptr, 0);
    t_multinode* cycle = nullptr;
    EXPECT_EQ(multigraph_dependency_chain(gr.g, &cycle), nullptr);
    EXPECT_EQ(cycle, a);
    // Nothing can be scheduled: a pass does nothing and returns.
    t_multigraph_scheduler* s = multigraph_scheduler_new(gr.g);
    ASSERT_NE(s, nullptr);
    // Atomic because up to four workers could raise it at once.
    std::atomic<int> ran{0};
    auto run = [](t_sysparallel_worker*, t_multinode*, void* data) { (*(std::atomic<int>*)data)++; };
    // The lambda captures nothing, so it can turn into a plain function pointer. The inner cast
    // picks that exact type before the outer one makes it a generic method.
    t_multigraph_parallel_iterator* it = multigraph_parallel_iterator_new(
        s, &ran, (method)(t_multigraph_nodefn)run, 4, SYSPARALLEL_PRIORITY_LOW);
    multigraph_parallel_iterator_execute(it);
    EXPECT_EQ(ran.load(), 0);
    // The iterator was built on the scheduler, so it is freed first.
    multigraph_parallel_iterator_free(it);
    object_free(s);
}

// Logs the order in which nodes start and end; checks each node starts
// only after every node feeding it has ended.
struct PassLog {
    // Guards the three lists below while workers run. The test reads them without it, once execute
    // has returned.
    std::mutex lock;
    std::vector<std::string> events;
    // Faults are gathered here and checked by the test at the end. They are not cleared between
    // passes, so an early fault is not lost.
    std::vector<std::string> faults;
    std::vector<t_multinode*> ended;
};

void logged_node(t_sysparallel_worker*, t_multinode* n, void* data)
{
    auto* log = (PassLog*)data;
    {
        // Held for the check and the start entry, then released before the sleep; otherwise no two
        // nodes could overlap.
        std::lock_guard<std::mutex> g(log->lock);
        for (long i = 0; i < n->inletcount; i++)
            for (t_llelem* e = n->inlets[i]->head; e; e = e->next) {
                // Follows each incoming edge to its source. If D started while C was still
                // running, this would log "D before C".
                t_multinode* src = ((t_multiedge*)e->thing)->src;
                bool done = false;
                for (t_multinode* m : log->ended)
                    done |= m == src;
                if (!done)
                    log->faults.push_back(std::string(name_of(n)) + " before " + name_of(src));
            }
        log->events.push_back(std::string("+") + name_of(n));
    }
    systhread_sleep(2);  // long enough for other workers to take what is ready
    std::lock_guard<std::mutex> g(log->lock);
    // Recorded after the sleep, so a node that is still running does not count as ended.
    log->ended.push_back(n);
}

TEST(MultigraphPass, SeveralWorkersRunEachNodeOnceAfterItsSources)
{
    Graph gr;
    t_multinode* a = gr.add("A");
    t_multinode* b = gr.add("B");
    t_multinode* c = gr.add("C");
    t_multinode* d = gr.add("D");
    multigraph_connect(gr.g, a, 0, b, 0, nullptr, 0);
    multigraph_connect(gr.g, a, 1, c, 0, nullptr, 0);
    multigraph_connect(gr.g, b, 0, d, 0, nullptr, 0);
    multigraph_connect(gr.g, c, 0, d, 1, nullptr, 0);
    t_multigraph_scheduler* s = multigraph_scheduler_new(gr.g);
    ASSERT_NE(s, nullptr);
    PassLog log;
    t_multigraph_parallel_iterator* it =
        multigraph_parallel_iterator_new(s, &log, (method)logged_node, 4, SYSPARALLEL_PRIORITY_MEDIUM);
    ASSERT_NE(it, nullptr);
    for (int pass = 0; pass < 3; pass++) {
        // Both lists are emptied for each pass. Names left in the ended list would make a node
        // that starts too early look correct.
        log.events.clear();
        log.ended.clear();
        multigraph_parallel_iterator_execute(it);
        // A fatal check, because front and back need a list that is not empty. B and C may start
        // in either order.
        ASSERT_EQ(log.events.size(), 4u) << "pass " << pass;
        EXPECT_EQ(log.events.front(), "+A");
        EXPECT_EQ(log.events.back(), "+D");
        // Called after each pass, before the scheduler is run again.
        multigraph_scheduler_complete(s);
    }
    // The message is evaluated only on failure, so front is never called on an empty list.
    EXPECT_TRUE(log.faults.empty()) << log.faults.front();
    multigraph_parallel_iterator_free(it);
    object_free(s);
}

TEST(MultigraphPass, ARelaxedSelfEdgeEndsThePassInsteadOfStallingIt)
{
    Graph gr;
    t_multinode* a = gr.add("A");
    t_multinode* b = gr.add("B");
    t_multinode* c = gr.add("C");
    multigraph_connect(gr.g, a, 0, b, 0, nullptr, 0);
    multigraph_connect(gr.g, b, 0, c, 0, nullptr, 0);
    // B waits for itself, and C for B: only A can ever run.
    multigraph_connect_relaxed(gr.g, b, 1, b, 1, nullptr, 0);
    t_multigraph_scheduler* s = multigraph_scheduler_new(gr.g);
    PassLog log;
    t_multigraph_parallel_iterator* it =
        multigraph_parallel_iterator_new(s, &log, (method)logged_node, 3, SYSPARALLEL_PRIORITY_LOW);
    // Has to return although B and C never become ready; waiting for all three nodes would hang
    // here.
    multigraph_parallel_iterator_execute(it);
    EXPECT_EQ(log.events, (std::vector<std::string>{"+A"}));
    multigraph_scheduler_complete(s);
    log.events.clear();
    // A second pass ends the same way, so the stuck nodes of the first do not upset the next.
    multigraph_parallel_iterator_execute(it);
    EXPECT_EQ(log.events, (std::vector<std::string>{"+A"}));
    multigraph_parallel_iterator_free(it);
    object_free(s);
}

TEST(Multigraph, WalksFollowTheirFlags)
{
    Graph gr;
    t_multinode* a = gr.add("A");
    t_multinode* b = gr.add("B");
    t_multinode* c = gr.add("C");
    multigraph_connect(gr.g, a, 0, b, 0, nullptr, 0);
    multigraph_connect(gr.g, a, 1, c, 0, nullptr, 0);
    multigraph_connect(gr.g, b, 0, c, 1, nullptr, 0);
    struct Case {
        t_multinode* from;
        long flags;
        const char* seen;
    };
    // A feeds B and C, and B feeds C. Without flags C is seen twice, directly and through B. ONCE
    // drops the repeat, SELF adds the starting node, and NEIGHBOURS goes one step only.
    const Case cases[] = {
        {a, 0, "BCC"},
        {a, MULTINODE_ITER_ONCE, "BC"},
        {a, MULTINODE_ITER_ONCE | MULTINODE_ITER_SELF, "ABC"},
        {a, MULTINODE_ITER_NEIGHBOURS, "BC"},
        {c, MULTINODE_ITER_UPSTREAM | MULTINODE_ITER_ONCE, "AB"},
        {c, MULTINODE_ITER_UPSTREAM | MULTINODE_ITER_DATA | MULTINODE_ITER_NEIGHBOURS, "AB"},
    };
    for (const Case& k : cases) {
        struct Seen {
            std::string names;
            // Tells the callback what its item is: the node's data, or the node itself.
            bool data;
        } seen{"", (k.flags & MULTINODE_ITER_DATA) != 0};
        auto fn = [](void* item, void* arg) -> long {
            auto* s = (Seen*)arg;
            s->names += s->data ? (const char*)item : name_of((t_multinode*)item);
            return 0;
        };
        multinode_iterfun(k.from, k.flags, (method)(long (*)(void*, void*))fn, &seen);
        // Sorted before comparing, so the cases fix which nodes are seen and how often, but not in
        // what order.
        std::string sorted = seen.names;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, k.seen) << k.flags;
    }
    EXPECT_EQ(multinode_hasdescendant(a, c), 1);
    EXPECT_EQ(multinode_hasdescendant(c, a), 0);
}

}  // namespace
