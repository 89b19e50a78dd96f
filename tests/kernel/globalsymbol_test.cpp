// globalsymbol_test.cpp: objects bound under (name, class name), the counted
// references to a binding and the notifications their holders hear; and the
// symbol object.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kiv/globalsymbol.h"
#include "kiv/kernel.h"
#include "support/post_capture.h"

namespace {

// One notification as a Watcher heard it. The message name is copied into a string, while data
// stays a bare pointer that the tests compare for identity.
struct Note {
    std::string message;
    void* data;
};

// A client object for the references. The t_object comes first so that a pointer to it is also a
// pointer to the Watcher. The notes are held by pointer because object_alloc runs no C++
// constructor: a vector placed here by value would not be constructed.
struct Watcher {
    t_object ob;
    std::vector<Note>* notes;
};

// Records the message and its data in the order heard. The sender's name and the sender are
// dropped, so a test tells two senders apart by the data alone.
t_kiv_err watcher_notify(Watcher* x, t_symbol*, t_symbol* msg, void*, void* data)
{
    x->notes->push_back({msg->name, data});
    return 0;
}

struct GlobalSymbol : ::testing::Test {
    static t_class* watcher_class;
    static t_class* thing_class;
    static t_class* long_class; // "gs_long_y": with the name "n" its key reads like y's
    static t_class* y_class;

    static void SetUpTestSuite()
    {
        // Initialising twice puts a repeated call under all the fixture's tests: the bindings have
        // to work after the second call as after the first.
        globalsymbol_initclass();
        globalsymbol_initclass();
        // The classes are static and outlive the suite, so a repeated run in the same process
        // keeps those it made before rather than making them again.
        if (watcher_class)
            return;
        watcher_class = class_new("gs_watcher", nullptr, nullptr, sizeof(Watcher), nullptr, 0);
        class_addmethod(watcher_class, (method)watcher_notify, "notify", A_CANT, 0);
        thing_class = class_new("gs_thing", nullptr, nullptr, sizeof(t_object), nullptr, 0);
        long_class = class_new("gs_long_y", nullptr, nullptr, sizeof(t_object), nullptr, 0);
        y_class = class_new("y", nullptr, nullptr, sizeof(t_object), nullptr, 0);
    }

    // Frees the objects in the order they were made. It undoes no binding and no reference, so
    // each test has to unbind and dereference for itself before it ends; names left bound would
    // carry over to later tests.
    void TearDown() override
    {
        for (void* x : made)
            object_free(x);
    }

    Watcher* watcher()
    {
        auto* x = (Watcher*)object_alloc(watcher_class);
        x->notes = &notes;
        made.push_back(x);
        return x;
    }

    // The class of the object supplies the second half of the pair it gets bound under, so a test
    // picks the pair by picking c. The result is owned by the fixture and must not be freed by the
    // test.
    t_object* thing(t_class* c = thing_class)
    {
        auto* x = (t_object*)object_alloc(c);
        made.push_back(x);
        return x;
    }

    std::vector<Note> notes;
    std::vector<void*> made;
};

t_class* GlobalSymbol::watcher_class = nullptr;
t_class* GlobalSymbol::thing_class = nullptr;
t_class* GlobalSymbol::long_class = nullptr;
t_class* GlobalSymbol::y_class = nullptr;

TEST_F(GlobalSymbol, ReferenceBeforeBindGetsNullThenHearsTheBinding)
{
    Watcher* w = watcher();
    // The reference returns null, since nothing is bound yet, but it still counts and makes w a
    // client of the pair. That is why the bind below reaches w, with the bound object as the data.
    EXPECT_EQ(globalsymbol_reference(&w->ob, "gs_early", "gs_thing"), nullptr);
    t_object* t = thing();
    EXPECT_EQ(globalsymbol_bind(t, "gs_early"), 0);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].message, "globalsymbol_binding");
    EXPECT_EQ(notes[0].data, t);
    // A null client takes a counted reference that hears nothing. It serves here as a lookup and
    // still needs its own dereference, which is the next call.
    EXPECT_EQ(globalsymbol_reference(nullptr, "gs_early", "gs_thing"), t);
    globalsymbol_dereference(nullptr, "gs_early", "gs_thing");
    globalsymbol_dereference(&w->ob, "gs_early", "gs_thing");
    globalsymbol_unbind(t, "gs_early");
}

TEST_F(GlobalSymbol, HeldReferenceKeepsTheRecordAcrossAnUnbind)
{
    Watcher* w = watcher();
    t_object* first = thing();
    t_object* second = thing();
    globalsymbol_bind(first, "gs_held");
    EXPECT_EQ(globalsymbol_reference(&w->ob, "gs_held", "gs_thing"), first);
    // The watcher's reference outlasts the unbinding, so w remains a client and hears the second
    // object bound too. The first bind came before the reference and left no note, which makes two
    // notes in all: the unbinding with first, then the binding with second.
    globalsymbol_unbind(first, "gs_held");
    EXPECT_EQ(globalsymbol_bind(second, "gs_held"), 0);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].message, "globalsymbol_unbinding");
    EXPECT_EQ(notes[0].data, first);
    EXPECT_EQ(notes[1].message, "globalsymbol_binding");
    EXPECT_EQ(notes[1].data, second);
    globalsymbol_unbind(second, "gs_held");
    globalsymbol_dereference(&w->ob, "gs_held", "gs_thing");
}

TEST_F(GlobalSymbol, DereferencedClientsHearNoMore)
{
    Watcher* w = watcher();
    globalsymbol_reference(&w->ob, "gs_gone", "gs_thing");
    // This second, anonymous reference keeps the record in place after w lets go. The bind then
    // meets a record that already exists and still has to leave w untold.
    globalsymbol_reference(nullptr, "gs_gone", "gs_thing");
    globalsymbol_dereference(&w->ob, "gs_gone", "gs_thing");
    t_object* t = thing();
    globalsymbol_bind(t, "gs_gone");
    EXPECT_TRUE(notes.empty());
    globalsymbol_unbind(t, "gs_gone");
    globalsymbol_dereference(nullptr, "gs_gone", "gs_thing");
}

TEST_F(GlobalSymbol, NotifyReachesTheClientsOfTheObjectsPair)
{
    Watcher* w = watcher();
    t_object* t = thing();
    globalsymbol_bind(t, "gs_notify");
    // Taken after the bind, so no binding note arrives and the single note expected below can come
    // from the first globalsymbol_notify alone.
    globalsymbol_reference(&w->ob, "gs_notify", "gs_thing");
    int data = 0;
    globalsymbol_notify(t, "gs_notify", gensym("gs_changed"), &data);
    globalsymbol_notify(t, "", gensym("gs_changed"), &data);
    // The name is the same but the object's class is y, so this is the pair (gs_notify, y), which
    // w holds no reference to. Like the empty name before it, it reaches nobody.
    globalsymbol_notify(thing(y_class), "gs_notify", gensym("gs_changed"), &data);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].message, "gs_changed");
    EXPECT_EQ(notes[0].data, &data);
    globalsymbol_dereference(&w->ob, "gs_notify", "gs_thing");
    globalsymbol_unbind(t, "gs_notify");
}

TEST_F(GlobalSymbol, EmptyNamesAreRefused)
{
    Watcher* w = watcher();
    t_object* t = thing();
    EXPECT_EQ(globalsymbol_bind(t, ""), -1);
    EXPECT_EQ(globalsymbol_bind(t, nullptr), -1);
    EXPECT_EQ(globalsymbol_reference(&w->ob, "", "gs_thing"), nullptr);
    // With an empty name both calls have to pass without effect, as the bind and the reference
    // above them were refused and left nothing to undo.
    globalsymbol_unbind(t, "");
    globalsymbol_dereference(&w->ob, "", "gs_thing");
    EXPECT_TRUE(notes.empty());
}

// ("n_gs_long", "y") and ("n", "gs_long_y") both read "n_gs_long_y".
TEST_F(GlobalSymbol, KeyHeldByAnotherClassRefusesTheBindAndTheReference)
{
    t_object* y = thing(y_class);
    t_object* other = thing(long_class);
    EXPECT_EQ(globalsymbol_bind(y, "n_gs_long"), 0);
    PostCapture posts;
    EXPECT_EQ(globalsymbol_bind(other, "n"), -1);
    ASSERT_EQ(posts.lines().size(), 1u);
    EXPECT_EQ(posts.lines()[0].text, "n: already bound to a y");
    EXPECT_EQ(posts.lines()[0].obj, other);
    // The object bound there is no gs_long_y.
    EXPECT_EQ(globalsymbol_reference(nullptr, "n", "gs_long_y"), nullptr);
    // With the binding gone and no reference held, the record goes and the
    // key is free for the other pair.
    globalsymbol_unbind(y, "n_gs_long");
    EXPECT_EQ(globalsymbol_bind(other, "n"), 0);
    globalsymbol_unbind(other, "n");
}

TEST_F(GlobalSymbol, LastReferenceOfAnUnboundRecordFreesIt)
{
    t_object* y = thing(y_class);
    t_object* other = thing(long_class);
    // Two references with no object make a record under "m_gs_long_y", the key that ("m",
    // "gs_long_y") reads as well. After one dereference the count is 1 and the other pair is still
    // refused; after the second it is 0 and the key is free.
    globalsymbol_reference(nullptr, "m_gs_long", "y");
    globalsymbol_reference(nullptr, "m_gs_long", "y");
    globalsymbol_dereference(nullptr, "m_gs_long", "y");
    EXPECT_EQ(globalsymbol_bind(other, "m"), -1);
    globalsymbol_dereference(nullptr, "m_gs_long", "y");
    EXPECT_EQ(globalsymbol_bind(other, "m"), 0);
    // A dereference without a reference holds nothing: the bound record stays.
    globalsymbol_dereference(nullptr, "m", "gs_long_y");
    // This refusal is the proof that the record survived: had the surplus dereference freed it, y
    // could have been bound under the shared key.
    EXPECT_EQ(globalsymbol_bind(y, "m_gs_long"), -1);
    globalsymbol_unbind(other, "m");
}

TEST(SymbolObject, HoldsItsSymbolOrTheEmptyOne)
{
    struct Case { t_symbol* given; t_symbol* held; };
    // A null symbol is held as the empty symbol, so code that reads sym need not test for null.
    const Case cases[] = {{gensym("so_name"), gensym("so_name")}, {nullptr, gensym("")}};
    for (const auto& c : cases) {
        auto* x = (t_symobject*)symobject_new(c.given);
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(x->sym, c.held);
        EXPECT_EQ(x->flags, 0);
        EXPECT_EQ(x->thing, nullptr);
        EXPECT_STREQ(object_classname(x)->name, "symobject");
        object_free(x);
    }
}

TEST(SymbolObject, IsMadeByNameInNobox)
{
    symobject_initclass();
    auto* x = (t_symobject*)object_new(gensym("nobox"), gensym("symobject"), gensym("so_byname"));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->sym, gensym("so_byname"));
    object_free(x);
}

TEST(SymbolObject, MatchFindsItsSymbolInALinklist)
{
    t_linklist* list = linklist_new();
    void* a = symobject_new(gensym("so_a"));
    void* b = symobject_new(gensym("so_b"));
    linklist_append(list, a);
    linklist_append(list, b);
    void* found = nullptr;
    linklist_findfirst(list, &found, symobject_linklist_match, gensym("so_b"));
    EXPECT_EQ(found, b);
    // Reset before the second search, so that b left over from the first cannot be taken for a
    // match.
    found = nullptr;
    linklist_findfirst(list, &found, symobject_linklist_match, gensym("so_none"));
    EXPECT_EQ(found, nullptr);
    // The two symbol objects are not freed one by one: a linklist by default frees the objects
    // appended to it.
    object_free(list);
}

}  // namespace
