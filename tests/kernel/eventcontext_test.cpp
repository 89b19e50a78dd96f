// eventcontext_test.cpp: event contexts nest and restore per thread, share a
// pool of 32 records with heap records beyond it; user gestures run their
// subscribers once at the end; the eventreporter box names the context.

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "kernel/eventcontext_internal.h"
#include "kiv/inlets.h"
#include "kiv/kernel.h"
#include "support/post_capture.h"

namespace {

class EventContext : public ::testing::Test {
protected:
    void SetUp() override
    {
        eventcontext_startup();
        // A test that failed halfway must not leave the next one inside it.
        eventcontext_set(nullptr);
    }
    void TearDown() override
    {
        // Closes whatever a test left open, also after a failed assertion. The pool is shared by
        // the whole process, so a record left in use would leave fewer slots for the tests that
        // count them.
        while (eventcontext_get())
            eventcontext_end();
    }
};

TEST_F(EventContext, NestedContextsRestoreTheOuterOneAtTheirEnd)
{
    int data = 0;
    t_eventcontext* outer = eventcontext_begin(class_ui, variant_command, &data, nullptr);
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(eventcontext_get(), outer);
    EXPECT_EQ(outer->kind, class_ui);
    EXPECT_EQ(outer->variant, variant_command);
    EXPECT_EQ(outer->data, &data);
    EXPECT_EQ(outer->previous, nullptr);

    t_eventcontext* inner = eventcontext_begin(class_scheduler, variant_none, nullptr, nullptr);
    EXPECT_EQ(eventcontext_get(), inner);
    // The link to the outer record is what eventcontext_end follows to make the outer context
    // current again.
    EXPECT_EQ(inner->previous, outer);

    eventcontext_end();
    EXPECT_EQ(eventcontext_get(), outer);
    EXPECT_EQ(outer->kind, class_ui);
    eventcontext_end();
    EXPECT_EQ(eventcontext_get(), nullptr);
}

TEST_F(EventContext, EndWithoutAContextDoesNothing)
{
    eventcontext_end();
    EXPECT_EQ(eventcontext_get(), nullptr);
    // After an end with nothing open, a normal begin and end must still work, and the surplus end
    // after them must again change nothing.
    t_eventcontext* c = eventcontext_begin(class_queue, variant_none, nullptr, nullptr);
    EXPECT_TRUE(eventcontext_ispooled(c));
    eventcontext_end();
    eventcontext_end();
    EXPECT_EQ(eventcontext_get(), nullptr);
}

TEST_F(EventContext, SettingNoneHidesTheChainAndSettingItBackRestoresIt)
{
    t_eventcontext* outer =
        eventcontext_begin(class_loading, variant_construction, nullptr, nullptr);
    t_eventcontext* inner = eventcontext_begin(class_loading, variant_loadbang, nullptr, nullptr);

    // eventcontext_set swaps the current context and returns the one it replaced. Because inner
    // keeps its link to outer, handing back this single pointer restores the whole chain.
    EXPECT_EQ(eventcontext_set(nullptr), inner);
    EXPECT_EQ(eventcontext_get(), nullptr);
    // Hidden records are not touched.
    EXPECT_EQ(inner->variant, variant_loadbang);
    EXPECT_EQ(inner->previous, outer);

    EXPECT_EQ(eventcontext_set(inner), nullptr);
    EXPECT_EQ(eventcontext_get(), inner);
    // Ends inner only; outer becomes current and is left for TearDown to close.
    eventcontext_end();
    EXPECT_EQ(eventcontext_get(), outer);
}

TEST_F(EventContext, EndedPoolRecordsAreClearedAndFree)
{
    // Variant, data and object get nonzero values, so the zeros and nulls found after the end can
    // only come from the record being cleared. The pointers are markers to compare with, not
    // things to use.
    t_eventcontext* c = eventcontext_begin(class_midi, 0x901, (void*)1, (t_object*)&c);
    ASSERT_TRUE(eventcontext_ispooled(c));
    EXPECT_EQ(c->inuse, 1u);
    eventcontext_end();
    // A pool record stays readable memory; only its contents are gone.
    EXPECT_EQ(c->kind, 0);
    EXPECT_EQ(c->variant, 0);
    EXPECT_EQ(c->data, nullptr);
    EXPECT_EQ(c->object, nullptr);
    EXPECT_EQ(c->previous, nullptr);
    EXPECT_EQ(c->inuse, 0u);
}

TEST_F(EventContext, TheThirtyThirdOpenContextComesFromTheHeap)
{
    std::vector<t_eventcontext*> open;
    // Fills the pool completely. The pointers are kept in the order of opening, so open.back() is
    // the current context afterwards.
    for (int i = 0; i < EVENTCONTEXT_POOLSIZE; ++i) {
        open.push_back(eventcontext_begin(class_queue, variant_none, nullptr, nullptr));
        ASSERT_TRUE(eventcontext_ispooled(open.back())) << i;
        EXPECT_EQ(open.back()->inuse, 1u);
    }
    t_eventcontext* extra = eventcontext_begin(class_scheduler, variant_none, nullptr, nullptr);
    ASSERT_NE(extra, nullptr);
    EXPECT_FALSE(eventcontext_ispooled(extra));
    // The in-use mark belongs to pool records: a heap record has 0 here though it is open. It is
    // linked into the chain like any other.
    EXPECT_EQ(extra->inuse, 0u);
    EXPECT_EQ(extra->kind, class_scheduler);
    EXPECT_EQ(extra->previous, open.back());

    eventcontext_end();
    EXPECT_EQ(eventcontext_get(), open.back());
    // One slot back: the next context takes it instead of the heap.
    eventcontext_end();
    t_eventcontext* again = eventcontext_begin(class_queue, variant_none, nullptr, nullptr);
    // Just one slot is free at this point, the one open.back() had, so the new context must get
    // that same address. With 32 slots, the context below it is open[30].
    EXPECT_EQ(again, open.back());
    EXPECT_EQ(again->previous, open[EVENTCONTEXT_POOLSIZE - 2]);
}

TEST_F(EventContext, ThePoolIsSharedAcrossThreads)
{
    // Two threads hold 16 contexts each; the main thread's next one overflows.
    constexpr int kPerThread = EVENTCONTEXT_POOLSIZE / 2;
    std::atomic<int> opened{0};
    std::atomic<bool> release{false};
    auto holder = [&] {
        for (int i = 0; i < kPerThread; ++i)
            eventcontext_begin(class_midi, variant_none, nullptr, nullptr);
        // Counted after all 16 contexts are open. When the main thread sees 2, both halves of the
        // pool are taken.
        opened.fetch_add(1);
        while (!release.load())
            std::this_thread::yield();
        // Each thread closes its own contexts, since eventcontext_end works on the calling
        // thread's chain.
        for (int i = 0; i < kPerThread; ++i)
            eventcontext_end();
    };
    std::thread a(holder), b(holder);
    while (opened.load() < 2)
        std::this_thread::yield();

    // The main thread has no context open itself, yet it gets a heap record: the limit holds for
    // all threads together.
    t_eventcontext* extra = eventcontext_begin(class_ui, variant_mouse, nullptr, nullptr);
    EXPECT_FALSE(eventcontext_ispooled(extra));
    eventcontext_end();

    release.store(true);
    a.join();
    b.join();
    // All 32 slots can be taken again, so both threads gave back every record they held. TearDown
    // closes these.
    for (int i = 0; i < EVENTCONTEXT_POOLSIZE; ++i)
        EXPECT_TRUE(eventcontext_ispooled(eventcontext_begin(class_queue, variant_none, nullptr,
                                                             nullptr)))
            << i;
}

TEST_F(EventContext, EachThreadSeesOnlyItsOwnContexts)
{
    t_eventcontext* mine = eventcontext_begin(class_startup, variant_none, nullptr, nullptr);
    // Both "there" variables start as mine, so the nulls expected below must have been written by
    // the other thread.
    t_eventcontext* seen_there = mine;
    t_eventcontext* theirs = nullptr;
    t_eventcontext* previous_there = mine;
    std::thread t([&] {
        seen_there = eventcontext_get();
        theirs = eventcontext_begin(class_audio, variant_none, nullptr, nullptr);
        // Copied out before the end, because ending the context clears the record.
        previous_there = theirs->previous;
        eventcontext_end();
    });
    t.join();
    EXPECT_EQ(seen_there, nullptr);
    EXPECT_NE(theirs, mine);
    EXPECT_EQ(previous_there, nullptr);
    EXPECT_EQ(eventcontext_get(), mine);
}

TEST_F(EventContext, ThreadsOpeningAndClosingAtOnceNeverShareARecord)
{
    // More threads than pool slots at their peak, so the heap path runs too.
    constexpr int kThreads = 8, kDepth = 6, kRounds = 2000;
    std::atomic<long> clobbered{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&clobbered, t] {
            t_eventcontext* stack[kDepth];
            for (int round = 0; round < kRounds; ++round) {
                for (long d = 0; d < kDepth; ++d)
                    stack[d] = eventcontext_begin(t, d, (void*)(long)round, nullptr);
                // Goes from the innermost context outwards, the order in which eventcontext_end
                // closes them. The check must come before the end, which clears a pool record.
                for (long d = kDepth - 1; d >= 0; --d) {
                    t_eventcontext* c = eventcontext_get();
                    if (c != stack[d] || c->kind != t || c->variant != d ||
                        c->data != (void*)(long)round)
                        clobbered.fetch_add(1);
                    eventcontext_end();
                }
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(clobbered.load(), 0);
}

TEST_F(EventContext, StartupLeavesOpenContextsTheirRecords)
{
    // The start-up sequence runs inside its own context; clearing the pool a
    // second time must not hand that record to the next context.
    t_eventcontext* startup = eventcontext_begin(class_startup, variant_none, nullptr, nullptr);
    // This second start-up has to leave the record marked in use alone, and the thread's current
    // context with it.
    eventcontext_startup();
    EXPECT_EQ(eventcontext_get(), startup);
    EXPECT_EQ(startup->kind, class_startup);
    EXPECT_EQ(startup->inuse, 1u);
    t_eventcontext* next = eventcontext_begin(class_ui, variant_none, nullptr, nullptr);
    EXPECT_NE(next, startup);
    eventcontext_end();
    eventcontext_end();
    EXPECT_EQ(eventcontext_get(), nullptr);
}

// ---- user gestures ----

struct Calls {
    std::vector<int> order;
};
// Passed as the subscriber's argument, so that one callback can serve several subscribers and
// still note which of them ran.
struct Subscription {
    Calls* calls;
    int id;
};

void record_call(void* arg)
{
    auto* s = (Subscription*)arg;
    s->calls->order.push_back(s->id);
}

TEST(UserGesture, SubscribersRunOnceInTheOrderAddedWhenTheGestureEnds)
{
    // The subscribers write through pointers to these locals, so the gesture has to end before the
    // test returns.
    Calls calls;
    Subscription first{&calls, 1}, second{&calls, 2};
    ASSERT_NE(usergesture_begin(1), nullptr);
    EXPECT_EQ(usergesture_add_navo_undo_subscriber(record_call, &first), 1);
    EXPECT_EQ(usergesture_add_navo_undo_subscriber(record_call, &second), 1);
    // Refused with 0, because this function and argument are already subscribed. The line above
    // used the same function with another argument and was accepted, so it is the pair that
    // counts.
    EXPECT_EQ(usergesture_add_navo_undo_subscriber(record_call, &first), 0);
    EXPECT_TRUE(calls.order.empty());
    usergesture_end();
    EXPECT_EQ(calls.order, (std::vector<int>{1, 2}));

    // Ended: nothing runs again and nothing can subscribe.
    usergesture_end();
    EXPECT_EQ(usergesture_add_navo_undo_subscriber(record_call, &first), 0);
    EXPECT_EQ(calls.order, (std::vector<int>{1, 2}));
}

TEST(UserGesture, ABegunGestureReplacesTheCurrentOneWithoutEndingIt)
{
    Calls calls;
    Subscription dropped{&calls, 1}, kept{&calls, 2};
    usergesture_begin(1);
    usergesture_add_navo_undo_subscriber(record_call, &dropped);
    // Drops the first gesture together with its subscriber, which is not run now nor when the new
    // gesture ends; only 2 is recorded.
    usergesture_begin(1);
    EXPECT_TRUE(calls.order.empty());
    EXPECT_EQ(usergesture_add_navo_undo_subscriber(record_call, &kept), 1);
    usergesture_end();
    EXPECT_EQ(calls.order, (std::vector<int>{2}));
}

TEST(UserGesture, GesturesArePerThread)
{
    usergesture_begin(1);
    long added_there = -1;
    std::thread t(
        [&] { added_there = usergesture_add_navo_undo_subscriber(record_call, nullptr); });
    t.join();
    EXPECT_EQ(added_there, 0);
    usergesture_end();
}

struct Reentry {
    int ran = 0;
    long added_during_end = -1;
};

// Calls back into the gesture functions while usergesture_end is running its subscribers. If the
// inner end ran them again, ran would pass 1; the inner subscription is expected to return 0, as
// it does when no gesture is open.
void end_again_and_subscribe(void* arg)
{
    auto* r = (Reentry*)arg;
    ++r->ran;
    usergesture_end();
    r->added_during_end = usergesture_add_navo_undo_subscriber(end_again_and_subscribe, r);
}

TEST(UserGesture, ASubscriberEndingOrSubscribingAgainIsHarmless)
{
    Reentry r;
    usergesture_begin(1);
    usergesture_add_navo_undo_subscriber(end_again_and_subscribe, &r);
    usergesture_end();
    EXPECT_EQ(r.ran, 1);
    EXPECT_EQ(r.added_during_end, 0);
}


// ---- the eventreporter box ----

// Keeps what reaches it: the reporter's outlet leads here.
struct Sink {
    t_object ob;
};
// Globals, because sink_anything is a plain function that cannot reach the fixture. SetUp empties
// them before each test.
std::vector<t_atom> g_received;
t_symbol* g_received_sel = nullptr;

void sink_anything(Sink*, t_symbol* s, long ac, t_atom* av)
{
    g_received_sel = s;
    // Replaces the earlier contents, so after several reports in one test the list holds just the
    // latest message.
    g_received.assign(av, av + ac);
}

// Stands for a patcher or a project: what the reporter reads are attributes.
struct Named {
    t_object ob;
    t_symbol* filename;
    t_object* project;
    t_symbol* name;
};

// size is that of the whole instance, header included. The handler is optional: the sink needs one
// to receive messages, while the other classes are read through attributes.
t_class* define_class(const char* name, long size, method anything)
{
    t_class* c = class_new(name, nullptr, nullptr, size, nullptr, 0);
    if (anything)
        class_addmethod(c, anything, "anything", A_GIMME, 0);
    class_register(gensym("nobox"), c);
    return c;
}

// Ties each attribute name to the offset of its field, so a lookup of "project" on an instance
// yields what a test stored in Named::project.
t_class* named_class(const char* name)
{
    t_class* c = define_class(name, sizeof(Named), nullptr);
    class_addattr(c, attr_offset_new("filename", gensym("symbol"), 0, nullptr, nullptr,
                                     offsetof(Named, filename)));
    class_addattr(c, attr_offset_new("project", gensym("object"), 0, nullptr, nullptr,
                                     offsetof(Named, project)));
    class_addattr(c, attr_offset_new("name", gensym("symbol"), 0, nullptr, nullptr,
                                     offsetof(Named, name)));
    return c;
}

class EventReporter : public EventContext {
protected:
    void SetUp() override
    {
        EventContext::SetUp();
        eventreporter_init();
        // The classes are static because SetUp runs for every test while a class should be
        // registered once per process. The members only copy the pointers.
        static t_class* sink_class =
            define_class("hj_event_sink", sizeof(Sink), (method)sink_anything);
        static t_class* patcher_class = named_class("hj_event_patcher");
        static t_class* project_class = named_class("project");
        patcher_class_ = patcher_class;
        project_class_ = project_class;
        reporter_ = (t_object*)object_new(gensym("box"), gensym("eventreporter"));
        ASSERT_NE(reporter_, nullptr);
        sink_ = (t_object*)object_alloc(sink_class);
        // Connects the reporter's first outlet to the sink. A bang then travels from the reporter
        // through this outlet to sink_anything, which fills g_received.
        ASSERT_EQ(outlet_add(outlet_nth(reporter_, 0), sink_), 0);
        g_received.clear();
        g_received_sel = nullptr;
    }
    void TearDown() override
    {
        // The contexts are closed before the reporter and the sink are freed.
        EventContext::TearDown();
        object_free(reporter_);
        object_free(sink_);
    }

    Named* make(t_class* c, const char* filename, const char* name)
    {
        auto* x = (Named*)object_alloc(c);
        x->filename = gensym(filename);
        x->name = gensym(name);
        // Remembered for the destructor, so a test does not free these objects itself. The project
        // field is left for the caller to fill.
        made_.push_back(&x->ob);
        return x;
    }

    // What the reporter sent for one message, as texts (the data as digits).
    std::vector<std::string> report()
    {
        t_atom a;
        atom_setlong(&a, 1);
        // The reporter sends its message during this call, so g_received can be read right after
        // it.
        object_method_typed(reporter_, gensym("bang"), 1, &a, nullptr);
        std::vector<std::string> out;
        if (g_received_sel)
            out.push_back(g_received_sel->name);
        for (const t_atom& r : g_received)
            out.push_back(atom_gettype(&r) == A_LONG ? std::to_string(atom_getlong(&r))
                                                     : std::string(atom_getsym(&r)->name));
        return out;
    }

    t_object* reporter_ = nullptr;
    t_object* sink_ = nullptr;
    t_class* patcher_class_ = nullptr;
    t_class* project_class_ = nullptr;
    std::vector<t_object*> made_;

public:
    // The destructor runs after TearDown, so the patchers and projects outlive the contexts, the
    // reporter and the sink.
    ~EventReporter() override
    {
        for (t_object* x : made_)
            object_free(x);
    }
};

using Report = std::vector<std::string>;

struct KindCase {
    long kind, variant;
    const char* kindname;
    const char* variantname;
};

TEST_F(EventReporter, NamesTheKindAndVariantOfTheCurrentContext)
{
    const KindCase cases[] = {
        {class_ui, variant_command, "class_ui", "variant_command"},          // a menu command
        {class_scheduler, variant_none, "class_scheduler", "variant_none"},  // a clock
        {class_loading, variant_loadbang, "class_loading", "variant_loadbang"},
        {class_loading, variant_construction, "class_loading", "variant_construction"},
        {class_startup, variant_none, "class_startup", "variant_none"},
        {class_ui, variant_mouse, "class_ui", "variant_mouse"},
        {class_ui, variant_keyboard, "class_ui", "variant_keyboard"},
        {class_ui, variant_entertext, "class_ui", "variant_entertext"},
        {class_ui, variant_paint, "class_ui", "variant_paint"},
        {class_ui, variant_window, "class_ui", "variant_window"},
        {class_unknown, variant_none, "class_unknown", "variant_none"},
        {class_queue, variant_none, "class_queue", "variant_none"},
        {class_sysqueue, variant_none, "class_sysqueue", "variant_none"},
        {class_audio, variant_none, "class_audio", "variant_none"},
        {class_midi, variant_none, "class_midi", "variant_none"},
        {9, 0x903, "class_other", "variant_other"},                           // a parameter change
        {10, variant_none, "class_other", "variant_none"},                    // a paste
    };
    for (const KindCase& c : cases) {
        eventcontext_begin(c.kind, c.variant, (void*)42, nullptr);
        EXPECT_EQ(report(), (Report{"event", c.kindname, c.variantname, "42", "<none>", "<none>",
                                    "<none>"}))
            << c.kind << " " << c.variant;
        eventcontext_end();
    }
}

TEST_F(EventReporter, WithoutAContextPostsAndReportsNothingKnown)
{
    // Must exist before report() is called, as the post is made during the bang.
    PostCapture posted;
    EXPECT_EQ(report(), (Report{"event", "<none>", "<none>", "0", "<none>", "<none>", "<none>"}));
    ASSERT_EQ(posted.lines().size(), 1u);
    EXPECT_EQ(posted.lines()[0].obj, reporter_);
    EXPECT_EQ(posted.lines()[0].text, "no event context");
}

TEST_F(EventReporter, NamesTheObjectItsTopPatcherAndItsProject)
{
    Named* project = make(project_class_, "", "songs");
    Named* patcher = make(patcher_class_, "a.kvpat", "");
    patcher->project = &project->ob;
    Named* untitled = make(patcher_class_, "", "");
    Named* unnamed = make(project_class_, "", "");
    untitled->project = &unnamed->ob;
    Named* loose = make(patcher_class_, "b.kvpat", "");

    struct Case {
        Named* patcher;  // the object's "#P", or none
        const char* filename;
        const char* projectname;
    } cases[] = {
        {patcher, "a.kvpat", "songs"},
        {untitled, "patcher_untitled", "project_untitled"},
        {loose, "b.kvpat", "<none>"},
    };
    for (const Case& c : cases) {
        t_object* obj = (t_object*)object_alloc(patcher_class_);
        // The "#P" entry is the way from the object to its patcher. For the first case the
        // reporter goes from obj to patcher, takes "a.kvpat" there, and follows its project link
        // to "songs".
        object_obex_store(obj, gensym("#P"), &c.patcher->ob);
        eventcontext_begin(class_ui, variant_mouse, nullptr, obj);
        EXPECT_EQ(report(), (Report{"event", "class_ui", "variant_mouse", "0", "hj_event_patcher",
                                    c.filename, c.projectname}));
        eventcontext_end();
        // Freed after the context has ended, so no open context points at a freed object.
        object_free(obj);
    }
}

TEST_F(EventReporter, AProjectOutsideAPatcherReportsItsOwnName)
{
    const struct {
        const char* name;
        const char* reported;
    } cases[] = {{"songs", "songs"}, {"", "project_untitled"}};
    for (const auto& c : cases) {
        Named* project = make(project_class_, "", c.name);
        eventcontext_begin(class_unknown, variant_none, nullptr, &project->ob);
        EXPECT_EQ(report(), (Report{"event", "class_unknown", "variant_none", "0", "project",
                                    "<none>", c.reported}));
        eventcontext_end();
    }
}

TEST_F(EventReporter, AnObjectThatIsNoObjectIsNotNamed)
{
    t_object fake{};  // no magic word
    eventcontext_begin(class_queue, variant_none, nullptr, &fake);
    EXPECT_EQ(report(),
              (Report{"event", "class_queue", "variant_none", "0", "<none>", "<none>", "<none>"}));
}

TEST_F(EventReporter, InitialisingTwiceKeepsOneClass)
{
    t_class* first = class_findbyname(gensym("box"), gensym("eventreporter"));
    // SetUp has already called this, so here it is a repeat. The lookup must return the same class
    // pointer as before, not a newly registered class.
    eventreporter_init();
    EXPECT_EQ(class_findbyname(gensym("box"), gensym("eventreporter")), first);
}

}  // namespace
