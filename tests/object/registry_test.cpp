// registry_test.cpp: registering objects under names, taken names, unique
// names, attaching clients, subscriptions, reference counts and the order in
// which notifications arrive.

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "kiv/kernel.h"
#include "object/object_internal.h"
#include "object/object_test_support.h"
#include "object/registry_internal.h"
#include "support/post_capture.h"
#include "support/syslog_capture.h"
#include "support/kept_classes.h"
#include "support/next_unique_name.h"

namespace {

// The object header comes first, so a Probe pointer can be cast to t_object and back. The tag is
// borrowed, not copied: whatever text it points to must stay in place until the probe has been
// freed, because probe_free still reads it.
struct Probe {
    t_object ob;
    const char* tag;
};

// What the probes heard and which of them were freed, in order.
std::vector<std::string> g_heard;
// Holds copies of the tags, so the entries stay readable after the probes that wrote them are
// gone.
std::vector<std::string> g_freed;
// Overwritten by every notification a probe hears, so this is the data of the latest one. Tests
// compare it as an address and do not read through it.
void* g_last_data = nullptr;
void* g_last_sender = nullptr;

// Turns one notification into a line of the form tag:message:name, for instance "client:changed:"
// followed by the name the sender is registered under. A sender without a name arrives as a null
// symbol and is written as "-", so a test can tell it from a named one.
void probe_notify(Probe* x, t_symbol* sender_name, t_symbol* msg, void* sender, void* data)
{
    g_heard.push_back(std::string(x->tag) + ":" + msg->name + ":" +
                      (sender_name ? sender_name->name : "-"));
    g_last_sender = sender;
    g_last_data = data;
}

// Runs as the class's free method while the object is still whole. It also records probes that the
// registry frees by itself, such as a newcomer refused under a taken name, which is how tests see
// who freed what.
void probe_free(Probe* x) { g_freed.push_back(x->tag); }

// newcopy answers with a fresh object of the same class, tagged as a copy.
void* probe_newcopy(Probe* x)
{
    // Taking the class from the original gives the copy the same notify and free methods, so it
    // reports in the same lists. The copy is returned unregistered; giving it a name is left to
    // the caller.
    Probe* copy = (Probe*)object_alloc(object_class(x));
    if (copy)
        copy->tag = "copy";
    return copy;
}

// Builds a class with the three methods the registry calls on its objects. The extra flags are
// added to those class_new set, not put in their place. The notification tests use this to make
// classes that count as boxes.
t_class* probe_class(const char* stem, long flags = 0)
{
    // A new name for every call lets one stem be used again and again, as the box test does when
    // it makes a "boxed" class on each turn of its loop.
    std::string name = unique_name(stem);
    t_class* c = test_keepclass(class_new(name.c_str(), nullptr, M(probe_free), sizeof(Probe),
                                          nullptr, A_CANT, 0));
    class_addmethod(c, M(probe_notify), "notify", A_CANT, 0);
    class_addmethod(c, M(probe_newcopy), "newcopy", A_CANT, 0);
    c->c_flags |= flags;
    return c;
}

// Allocates directly, since these classes have no constructor, so the tag has to be set here. Any
// probe made another way must set it too, or probe_notify and probe_free would read a meaningless
// pointer.
Probe* probe_new(t_class* c, const char* tag)
{
    Probe* p = (Probe*)object_alloc(c);
    p->tag = tag;
    return p;
}

// A symbol no earlier test has registered, so leftovers cannot make a name look taken. gensym
// answers the same pointer for the same text, which is why the tests may compare symbols by
// address.
t_symbol* fresh(const char* stem) { return gensym(unique_name(stem).c_str()); }

t_symbol* nobox() { return gensym("nobox"); }

// The registration record behind a name, to read its count.
t_reg_object* registration(t_symbol* name_space, t_symbol* name)
{
    // Goes through the name space's own table because object_findregistered answers the object and
    // not the record that counts its users. The result is borrowed and ends with the registration.
    // It is null when the name space or the name is missing, so callers reading refcount directly
    // must know the name is registered.
    t_hashtab* table = reg_object_namespace_lookup(name_space);
    t_object* r = nullptr;
    if (!table || hashtab_lookup(table, name, &r) != 0)
        return nullptr;
    return (t_reg_object*)r;
}

// The lists and last-seen pointers are globals shared by all probes, so they are emptied before
// each test, and each test gets a class of its own. A test that wants to look at one later step
// clears g_heard again in its middle.
struct Registry : ::testing::Test {
    void SetUp() override
    {
        g_heard.clear();
        g_freed.clear();
        g_last_data = nullptr;
        g_last_sender = nullptr;
        things = probe_class("regthing");
    }
    t_class* things = nullptr;
};

bool is_unique_text(const char* text)
{
    // Compiled once and kept. The whole text has to match: "u123456789" passes, while eight or ten
    // digits fail.
    static const std::regex pattern("^u[0-9]{9}$");
    return std::regex_match(text, pattern);
}

// ---- registering and finding ----

TEST_F(Registry, FoundByNameAndByPointerUntilUnregistered)
{
    Probe* x = probe_new(things, "x");
    t_symbol* name = fresh("found");
    EXPECT_EQ(object_register(nobox(), name, x), x);
    EXPECT_EQ(object_findregistered(nobox(), name), x);
    // A name belongs to its name space: the same symbol looked up in "box" finds nothing though
    // "nobox" holds it.
    EXPECT_EQ(object_findregistered(gensym("box"), name), nullptr);

    t_symbol* ns = nullptr;
    t_symbol* s = nullptr;
    ASSERT_EQ(object_findregisteredbyptr(&ns, &s, x), 0);
    EXPECT_EQ(ns, nobox());
    EXPECT_EQ(s, name);
    // The name space is optional in the answer and may be asked for with null. The name and the
    // object are required, and leaving out either gives -1.
    EXPECT_EQ(object_findregisteredbyptr(nullptr, &s, x), 0);
    EXPECT_EQ(object_findregisteredbyptr(&ns, nullptr, x), -1);
    EXPECT_EQ(object_findregisteredbyptr(&ns, &s, nullptr), -1);

    EXPECT_EQ(object_unregister(x), 0);
    EXPECT_EQ(object_findregistered(nobox(), name), nullptr);
    EXPECT_EQ(object_findregisteredbyptr(&ns, &s, x), -1);
    EXPECT_EQ(object_unregister(x), 0);  // never registered answers the same
    object_free(x);
}

// Checks the edges of the lookups and of registration. Missing input gives null without a
// registration being made, while a null name space and an empty name each have a meaning of their
// own.
TEST_F(Registry, NullsAndTheEmptySymbol)
{
    Probe* x = probe_new(things, "x");
    EXPECT_EQ(object_register(nobox(), fresh("n"), nullptr), nullptr);
    EXPECT_EQ(object_findregistered(nobox(), gensym("")), nullptr);
    EXPECT_EQ(object_findregistered(nobox(), nullptr), nullptr);

    // A null name space is "nobox"; the empty name unregisters.
    t_symbol* name = fresh("nullns");
    EXPECT_EQ(object_register(nullptr, name, x), x);
    EXPECT_EQ(object_findregistered(nobox(), name), x);
    // The call answers x although x has just lost its name, so a result that is not null does not
    // by itself prove that the object is registered.
    EXPECT_EQ(object_register(nobox(), gensym(""), x), x);
    EXPECT_EQ(object_findregistered(nobox(), name), nullptr);
    object_free(x);
}

// The registry picks the name itself, so the caller has to ask for it by pointer afterwards.
// Freeing the object ends the registration, yet the symbol stays valid and can still be used to
// show that the name leads nowhere.
TEST_F(Registry, ANullNameGivesAUniqueOne)
{
    Probe* x = probe_new(things, "x");
    ASSERT_EQ(object_register(nobox(), nullptr, x), x);
    t_symbol* s = nullptr;
    ASSERT_EQ(object_findregisteredbyptr(nullptr, &s, x), 0);
    EXPECT_TRUE(is_unique_text(s->name)) << s->name;
    EXPECT_EQ(object_findregistered(nobox(), s), x);
    object_free(x);
    EXPECT_EQ(object_findregistered(nobox(), s), nullptr);
}

TEST_F(Registry, NamesOfANameSpace)
{
    t_symbol* ns = fresh("names_ns");
    // The internal lookup reports a missing name space without making it. That makes it the right
    // probe before and after object_register_getnames, which does create one.
    EXPECT_EQ(reg_object_namespace_lookup(ns), nullptr);
    long count = 0;
    t_symbol** names = nullptr;
    // Asking makes the name space, empty.
    ASSERT_EQ(object_register_getnames(ns, &count, &names), 0);
    EXPECT_EQ(count, 0);
    EXPECT_NE(reg_object_namespace_lookup(ns), nullptr);

    Probe* a = probe_new(things, "a");
    Probe* b = probe_new(things, "b");
    object_register(ns, gensym("alpha"), a);
    object_register(ns, gensym("beta"), b);
    ASSERT_EQ(object_register_getnames(ns, &count, &names), 0);
    // Collected into a set, so the test does not depend on the order in which the names come back.
    std::set<std::string> got;
    for (long i = 0; i < count; i++)
        got.insert(names[i]->name);
    // The array of names is the caller's to release. The symbols in it are not, and stay usable.
    sysmem_freeptr(names);
    EXPECT_EQ(got, (std::set<std::string>{"alpha", "beta"}));

    EXPECT_EQ(object_register_getnames(nullptr, &count, &names), -1);
    EXPECT_EQ(object_register_getnames(gensym(""), &count, &names), -1);
    object_free(a);
    object_free(b);
}

// An object lives in one name space at a time. The attempt to enter a second one gives null, but
// unlike a refusal over a taken name it leaves the object alive and registered, so the test still
// frees it once and sees exactly one "x" in g_freed.
TEST_F(Registry, AnotherNameSpaceIsRefused)
{
    Probe* x = probe_new(things, "x");
    t_symbol* other = fresh("other_ns");
    object_register(nobox(), fresh("first"), x);
    {
        PostCapture posts;
        EXPECT_EQ(object_register(other, fresh("second"), x), nullptr);
        ASSERT_EQ(posts.lines().size(), 1u);
        EXPECT_EQ(posts.lines()[0].kind, 1);
        EXPECT_EQ(posts.lines()[0].text, std::string("object_register: object already registered "
                                                     "in nobox, cannot reregister in ") +
                                             other->name);
    }
    object_free(x);
    EXPECT_EQ(g_freed, (std::vector<std::string>{"x"}));
}

// A class whose instances cannot have an obex: without a header, or with
// no place for one.
t_class* obexless_class(bool noheader)
{
    // Allocates only the plain object header and gives no free method, so these objects leave no
    // trace in g_freed. Tests have to watch the registry or the object's magic instead.
    t_class* c = test_keepclass(class_new(unique_name("bare").c_str(), nullptr, nullptr,
                                          sizeof(t_object), nullptr, A_CANT, 0));
    if (noheader)
        c->c_noheader = 1;
    else
        class_obexoffset_set(c, -1);
    return c;
}

// Such an object has no fast record for its names; the registry's pointer
// map keeps them, and freeing the object unregisters it and lets its clients
// go, so its name never leads to freed memory.
TEST_F(Registry, AnObjectWithoutAnObexIsLoggedRegisteredAndUnregisteredWhenFreed)
{
    for (bool noheader : {true, false}) {
        t_object* x = (t_object*)object_alloc(obexless_class(noheader));
        t_symbol* name = fresh("bare_name");
        // Made after the object and before its registration, and compared as a whole text, so the
        // registration has to log exactly this one line.
        SyslogCapture log;
        EXPECT_EQ(object_register(nobox(), name, x), x);
        EXPECT_EQ(log.text(), "trying to register object, but no obex pointer\n");
        EXPECT_EQ(object_findregistered(nobox(), name), x);
        t_symbol* found = nullptr;
        EXPECT_EQ(object_findregisteredbyptr(nullptr, &found, x), 0);
        EXPECT_EQ(found, name);
        Probe* client = probe_new(things, "client");
        // The missing obex does not keep the object from being a server: a client can attach to it
        // by name like to any other.
        EXPECT_EQ(object_attach(nobox(), name, client), x);

        object_free(x);
        EXPECT_EQ(object_findregistered(nobox(), name), nullptr) << noheader;
        // Taking the name again shows that the old registration is really gone. Had it stayed, y,
        // being of another class, would have been refused with null and freed.
        Probe* y = probe_new(things, "y");
        EXPECT_EQ(object_register(nobox(), name, y), y);
        object_free(y);
        // Its freeing would read the freed object, were it still a server.
        object_free(client);
    }
}

// The count of registrations works without an obex as well. Two registrations make 2, the first
// free lowers it to 1 and leaves the object in place, and the second one removes it together with
// its name.
TEST_F(Registry, AnObjectWithoutAnObexRegisteredTwiceNeedsTwoFrees)
{
    t_object* x = (t_object*)object_alloc(obexless_class(true));
    t_symbol* name = fresh("bare_twice");
    SyslogCapture log;
    EXPECT_EQ(object_register(nobox(), name, x), x);
    EXPECT_EQ(object_register(nobox(), name, x), x);
    object_free(x);
    // Reading the magic is the check that the first free left the object alone; its class has no
    // free method that could report it.
    EXPECT_EQ(x->magic, KIV_OBJECT_MAGIC);
    EXPECT_EQ(object_findregistered(nobox(), name), x);
    object_free(x);
    EXPECT_EQ(object_findregistered(nobox(), name), nullptr);
}

// ---- names already taken ----

TEST_F(Registry, ATakenNameGivesTheRegisteredObjectOfTheSameClass)
{
    // Registering b under a's name answers a and frees b, so a caller must go on with the returned
    // pointer and forget the one it passed in. The shared object now has two users: a's own
    // registration and the one b's maker received make a count of 2.
    Probe* a = probe_new(things, "a");
    Probe* b = probe_new(things, "b");
    t_symbol* name = fresh("taken");
    ASSERT_EQ(object_register(nobox(), name, a), a);
    EXPECT_EQ(object_register(nobox(), name, b), a);
    EXPECT_EQ(g_freed, (std::vector<std::string>{"b"}));
    EXPECT_EQ(registration(nobox(), name)->refcount, 2);

    // Each user frees its own pointer; the second free is the real one.
    object_free(a);
    EXPECT_EQ(object_findregistered(nobox(), name), a);
    EXPECT_EQ(g_freed, (std::vector<std::string>{"b"}));
    object_free(a);
    EXPECT_EQ(g_freed, (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(object_findregistered(nobox(), name), nullptr);
}

// Sharing needs the same class. Here the answer is null and b is already freed, so the test must
// not free it again. The refused attempt adds nothing to the count, which stays 1, and one free of
// a is enough.
TEST_F(Registry, ATakenNameRefusesAnotherClassAndFreesTheNewcomer)
{
    t_class* others = probe_class("regother");
    Probe* a = probe_new(things, "a");
    Probe* b = probe_new(others, "b");
    t_symbol* name = fresh("taken_other");
    object_register(nobox(), name, a);
    EXPECT_EQ(object_register(nobox(), name, b), nullptr);
    EXPECT_EQ(g_freed, (std::vector<std::string>{"b"}));
    EXPECT_EQ(registration(nobox(), name)->refcount, 1);
    object_free(a);
    EXPECT_EQ(g_freed, (std::vector<std::string>{"b", "a"}));
}

// Registering the same object again under the same name adds a user. The first free takes the
// count from 2 to 1 and is silent; the second one is the real one and sends willfree and then free
// to the client. Afterwards the client no longer lists the object among its servers, so it can be
// freed on its own.
TEST_F(Registry, RegisteredTwiceNeedsTwoFreesAndClientsHearOnlyTheLast)
{
    Probe* x = probe_new(things, "x");
    Probe* client = probe_new(things, "client");
    t_symbol* name = fresh("twice");
    EXPECT_EQ(object_register(nobox(), name, x), x);
    EXPECT_EQ(object_register(nobox(), name, x), x);
    EXPECT_EQ(registration(nobox(), name)->refcount, 2);
    ASSERT_EQ(object_attach(nobox(), name, client), x);

    object_free(x);
    EXPECT_TRUE(g_heard.empty());
    EXPECT_TRUE(g_freed.empty());
    EXPECT_EQ(x->ob.magic, KIV_OBJECT_MAGIC);
    EXPECT_EQ(registration(nobox(), name)->refcount, 1);

    object_free(x);
    std::string n = name->name;
    EXPECT_EQ(g_heard, (std::vector<std::string>{"client:willfree:" + n, "client:free:" + n}));
    EXPECT_EQ(g_freed, (std::vector<std::string>{"x"}));
    EXPECT_EQ(object_obex_fast(client)->servercount, 0);
    object_free(client);
}

// Here -1 does not mean that nothing happened: it says that registrations remain. The first call
// lowers the count from 2 to 1 and answers -1, the second one removes the name and answers 0.
// Unregistering does not free the object, so one object_free still follows.
TEST_F(Registry, UnregisteringLowersTheCountUntilTheLastRegistration)
{
    Probe* x = probe_new(things, "x");
    t_symbol* name = fresh("lowered");
    object_register(nobox(), name, x);
    object_register(nobox(), name, x);
    EXPECT_EQ(object_unregister(x), -1);
    EXPECT_EQ(registration(nobox(), name)->refcount, 1);
    EXPECT_EQ(object_unregister(x), 0);
    EXPECT_EQ(object_findregistered(nobox(), name), nullptr);
    object_free(x);
    EXPECT_EQ(g_freed, (std::vector<std::string>{"x"}));
}

// With a single registration nobody else relies on the old name, so the same object is carried
// over to the new one and no copy is made. One free is still enough.
TEST_F(Registry, ANewNameMovesTheRegistration)
{
    Probe* x = probe_new(things, "x");
    t_symbol* old_name = fresh("old");
    t_symbol* new_name = fresh("new");
    object_register(nobox(), old_name, x);
    EXPECT_EQ(object_register(nobox(), new_name, x), x);
    EXPECT_EQ(object_findregistered(nobox(), old_name), nullptr);
    EXPECT_EQ(object_findregistered(nobox(), new_name), x);
    object_free(x);
    EXPECT_EQ(object_findregistered(nobox(), new_name), nullptr);
}

// Asking for a new name gives back one of the two references to the old one, from 2 to 1. Since a
// user of the old name is left, x stays there and the registry makes a copy through the class's
// newcopy method for the new name. The caller ends up with two objects and frees each once.
TEST_F(Registry, ANewNameWhileTheOldOneHoldsReferencesGetsACopy)
{
    Probe* x = probe_new(things, "x");
    t_symbol* old_name = fresh("held");
    t_symbol* new_name = fresh("copied");
    object_register(nobox(), old_name, x);
    object_register(nobox(), old_name, x);

    Probe* copy = (Probe*)object_register(nobox(), new_name, x);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, x);
    EXPECT_STREQ(copy->tag, "copy");
    EXPECT_EQ(object_findregistered(nobox(), old_name), x);
    EXPECT_EQ(registration(nobox(), old_name)->refcount, 1);
    EXPECT_EQ(object_findregistered(nobox(), new_name), copy);
    EXPECT_TRUE(g_freed.empty());

    object_free(x);
    object_free(copy);
    EXPECT_EQ(g_freed, (std::vector<std::string>{"x", "copy"}));
}

// Moving to a name another class holds fails, and an object still registered
// under its old name stays there, alive: the old name's users hold it.
TEST_F(Registry, AnotherClassesNameLeavesAnObjectStillRegisteredAsItWas)
{
    t_class* others = probe_class("regother_move");
    Probe* x = probe_new(things, "x");
    Probe* y = probe_new(others, "y");
    t_symbol* old_name = fresh("kept");
    t_symbol* taken = fresh("held_by_other");
    object_register(nobox(), old_name, x);
    object_register(nobox(), old_name, x);
    ASSERT_EQ(object_register(nobox(), taken, y), y);

    // The failed move still costs the reference it gave back: the count under the old name goes
    // from 2 to 1. That is why a single free of x is enough below, although it was registered
    // twice.
    EXPECT_EQ(object_register(nobox(), taken, x), nullptr);
    EXPECT_TRUE(g_freed.empty());
    EXPECT_EQ(x->ob.magic, KIV_OBJECT_MAGIC);
    EXPECT_EQ(object_findregistered(nobox(), old_name), x);
    EXPECT_EQ(registration(nobox(), old_name)->refcount, 1);
    EXPECT_EQ(object_findregistered(nobox(), taken), y);

    object_free(x);
    object_free(y);
    EXPECT_EQ(g_freed, (std::vector<std::string>{"x", "y"}));
}

// The kernel's own records are registered under unique names. When another
// class holds the name, the registry frees the newcomer; its maker gives up
// without freeing it a second time, and the next try gets a free name.
TEST_F(Registry, AMakerWhoseUniqueNameIsTakenDoesNotFreeItsObjectAgain)
{
    t_class* others = probe_class("regother_unique");
    // Knowing the coming unique name beforehand lets the holder, an object of another class,
    // occupy it, so the collision happens on the first try and not by chance.
    t_symbol* next = next_unique_name();
    ASSERT_NE(next, nullptr);
    Probe* holder = probe_new(others, "holder");
    ASSERT_EQ(object_register(nobox(), next, holder), holder);

    Probe* bound = probe_new(things, "bound");
    const std::string name = unique_name("regglobal");
    // The failure leaves the bound object itself untouched, so the same pointer can be bound
    // again. The second try draws a later unique name and succeeds, while the holder keeps the
    // first one.
    EXPECT_EQ(globalsymbol_bind((t_object*)bound, name.c_str()), -1);
    EXPECT_EQ(object_findregistered(nobox(), next), holder);
    EXPECT_EQ(globalsymbol_bind((t_object*)bound, name.c_str()), 0);
    EXPECT_EQ(globalsymbol_reference(nullptr, name.c_str(), class_nameget(things)->name),
              bound);
    // The reference taken just above is given back before the name is unbound, and the object is
    // freed only after both.
    globalsymbol_dereference(nullptr, name.c_str(), class_nameget(things)->name);
    globalsymbol_unbind((t_object*)bound, name.c_str());
    object_free(bound);
    object_free(holder);
}

// ---- unique names ----

TEST(UniqueNames, LookLikeTheLetterUAndNineDigits)
{
    // Kept by symbol address, so a name handed out twice would make the set smaller than the
    // number of calls.
    std::set<t_symbol*> seen;
    for (int i = 0; i < 20; i++) {
        t_symbol* s = symbol_unique();
        EXPECT_TRUE(is_unique_text(s->name)) << s->name;
        EXPECT_EQ(symbol_is_unique(s), 1);
        seen.insert(s);
    }
    EXPECT_EQ(seen.size(), 20u);
}

TEST(UniqueNames, RecognisedOnlyWithExactlyNineDigits)
{
    // The test looks at the text, not at where the symbol came from: "u123456789" counts as unique
    // though gensym made it. The letter must be a small u, and the digits exactly nine, so both
    // the eight-digit and the ten-digit forms fail, as does a last character that is no digit.
    const struct {
        const char* text;
        long unique;
    } cases[] = {
        {"u123456789", 1}, {"u000000000", 1}, {"u12345678", 0},  {"u1234567890", 0},
        {"v123456789", 0}, {"u12345678x", 0}, {"U123456789", 0}, {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(symbol_is_unique(gensym(c.text)), c.unique) << c.text;
    EXPECT_EQ(symbol_is_unique(nullptr), 0);
}

// Released names come back, oldest first, only once more than 10,000 wait.
TEST_F(Registry, ReleasedUniqueNamesAreReusedOnceTheyPileUp)
{
    // One more than the 10,000 names that may wait, the smallest number that forces a reuse.
    const int released = 10001;
    std::vector<t_symbol*> order;
    for (int i = 0; i < released; i++)
        order.push_back(symbol_unique());
    // All names are drawn before the first one is released, so none of them can come back while
    // the list is being built. Registering a probe under a name and freeing it is what releases
    // the name.
    for (t_symbol* name : order) {
        Probe* p = probe_new(things, "p");
        ASSERT_EQ(object_register(nobox(), name, p), p);
        object_free(p);
    }
    std::set<t_symbol*> ours(order.begin(), order.end());

    // Names other tests released are older and come back first.
    t_symbol* back = nullptr;
    // The limit of 20,002 tries only keeps the loop from running forever should no name come back.
    // If nothing older is waiting, the 10,001 released names give back order[0] on the first try,
    // which leaves 10,000 waiting.
    for (int i = 0; i < 2 * released && !back; i++) {
        t_symbol* s = symbol_unique();
        if (ours.count(s))
            back = s;
    }
    EXPECT_EQ(back, order[0]);
    // Down to 10,000 waiting names: the next one is new again.
    EXPECT_EQ(ours.count(symbol_unique()), 0u);
}

// ---- clients ----

TEST_F(Registry, AnAttachedClientHearsTheObjectUntilItDetaches)
{
    // A connection is recorded on both sides: the server has a flag that says it has clients, and
    // the client counts its servers. Detaching has to clear both, so the test checks both.
    // Attaching a second time adds nothing, so one notification is heard once and one detach ends
    // it.
    Probe* x = probe_new(things, "x");
    Probe* client = probe_new(things, "client");
    t_symbol* name = fresh("server");
    object_register(nobox(), name, x);
    EXPECT_EQ(object_attach(nobox(), name, client), x);
    EXPECT_EQ(object_attach(nobox(), name, client), x);  // twice is once

    int data = 0;
    EXPECT_EQ(object_notify(x, gensym("changed"), &data), 0);
    EXPECT_EQ(g_heard, (std::vector<std::string>{std::string("client:changed:") + name->name}));
    EXPECT_EQ(g_last_sender, x);
    EXPECT_EQ(g_last_data, &data);

    EXPECT_EQ(object_detach(nobox(), name, client), 0);
    g_heard.clear();
    object_notify(x, gensym("changed"), nullptr);
    EXPECT_TRUE(g_heard.empty());
    EXPECT_EQ(object_obex_flags_get(x) & OBEX_FLAG_HASCLIENTS, 0);
    EXPECT_EQ(object_obex_fast(client)->servercount, 0);
    object_free(x);
    object_free(client);
}

// Attaching reports failure with null because it otherwise answers the server, while detaching
// answers -1. A registered server that never had a client refuses a detach in the same way as a
// name nobody holds.
TEST_F(Registry, AttachingAndDetachingFailures)
{
    Probe* x = probe_new(things, "x");
    Probe* client = probe_new(things, "client");
    t_symbol* name = fresh("fails");
    EXPECT_EQ(object_attach(nobox(), name, client), nullptr);  // not registered yet
    object_register(nobox(), name, x);
    EXPECT_EQ(object_attach(nobox(), name, nullptr), nullptr);
    EXPECT_EQ(object_detach(nobox(), name, nullptr), -1);
    EXPECT_EQ(object_detach(nobox(), fresh("nobody"), client), -1);
    EXPECT_EQ(object_detach(nobox(), name, client), -1);  // no clients yet
    EXPECT_EQ(object_detach_byptr(client, client), -1);    // not registered
    object_free(x);
    object_free(client);
}

// An object attached to itself does not become an entry among its own servers, as the count of 0
// shows. It is a setting that makes it hear its own notifications, and detaching from the same
// name switches it off.
TEST_F(Registry, AttachingToItsOwnNameTurnsOnAutostimulate)
{
    Probe* x = probe_new(things, "x");
    t_symbol* name = fresh("self");
    object_register(nobox(), name, x);
    EXPECT_EQ(object_attach(nobox(), name, x), x);
    object_notify(x, gensym("ping"), nullptr);
    EXPECT_EQ(g_heard, (std::vector<std::string>{std::string("x:ping:") + name->name}));
    EXPECT_EQ(object_obex_fast(x)->servercount, 0);

    EXPECT_EQ(object_detach(nobox(), name, x), 0);
    g_heard.clear();
    object_notify(x, gensym("ping"), nullptr);
    EXPECT_TRUE(g_heard.empty());
    object_free(x);
}

// The pointer forms take the client first and the server second. They need a server that is
// already registered; otherwise nothing is attached, -1 comes back and one line is posted. Both
// probes are of one class here, so its name appears twice in that line.
TEST_F(Registry, AttachByPointer)
{
    Probe* x = probe_new(things, "x");
    Probe* client = probe_new(things, "client");
    {
        PostCapture posts;
        EXPECT_EQ(object_attach_byptr(client, x), -1);
        std::string cls = object_classname(x)->name;
        EXPECT_EQ(posts.texts(),
                  (std::vector<std::string>{"object_attach_byptr: " + cls +
                                            " is not registered. trying to attach " + cls}));
    }
    object_register(nobox(), fresh("byptr"), x);
    EXPECT_EQ(object_attach_byptr(client, x), 0);
    object_notify(x, gensym("hello"), nullptr);
    EXPECT_EQ(g_heard.size(), 1u);
    EXPECT_EQ(object_detach_byptr(client, x), 0);
    g_heard.clear();
    object_notify(x, gensym("hello"), nullptr);
    EXPECT_TRUE(g_heard.empty());
    object_free(x);
    object_free(client);
}

// This form registers a server that has no name yet, in the given name space and under a unique
// name, before attaching. The client is freed first here and the server last; the tests above do
// it the other way round, and either order has to work.
TEST_F(Registry, AttachByPointerRegistersUnderAUniqueName)
{
    Probe* x = probe_new(things, "x");
    Probe* client = probe_new(things, "client");
    t_symbol* ns = fresh("attach_ns");
    EXPECT_EQ(object_attach_byptr_register(client, x, ns), 0);
    t_symbol* got_ns = nullptr;
    t_symbol* name = nullptr;
    ASSERT_EQ(object_findregisteredbyptr(&got_ns, &name, x), 0);
    EXPECT_EQ(got_ns, ns);
    EXPECT_TRUE(is_unique_text(name->name)) << name->name;
    object_notify(x, gensym("hello"), nullptr);
    EXPECT_EQ(g_heard, (std::vector<std::string>{std::string("client:hello:") + name->name}));
    object_free(client);
    object_free(x);
}

// A client freed while attached must not be called, or left behind, by any
// of its servers; one, two and three servers keep their list differently.
TEST_F(Registry, AFreedClientIsDetachedEverywhere)
{
    for (int servers = 1; servers <= 3; servers++) {
        std::vector<Probe*> xs;
        Probe* client = probe_new(things, "client");
        for (int i = 0; i < servers; i++) {
            Probe* x = probe_new(things, "x");
            object_register(nobox(), fresh("many"), x);
            ASSERT_EQ(object_attach_byptr(client, x), 0);
            xs.push_back(x);
        }
        EXPECT_EQ(object_obex_fast(client)->servercount, servers);
        object_free(client);
        // Dropped so that what follows shows just the notifications sent after the client was
        // freed.
        g_heard.clear();
        for (Probe* x : xs) {
            object_notify(x, gensym("after"), nullptr);
            EXPECT_EQ(object_obex_flags_get(x) & OBEX_FLAG_HASCLIENTS, 0) << servers;
            object_free(x);
        }
        EXPECT_TRUE(g_heard.empty()) << servers;
    }
}

TEST_F(Registry, DetachingTheMiddleServerKeepsTheOthers)
{
    Probe* client = probe_new(things, "client");
    Probe* xs[3];
    const char* tags[3] = {"x0", "x1", "x2"};
    for (int i = 0; i < 3; i++) {
        xs[i] = probe_new(things, tags[i]);
        object_register(nobox(), fresh("mid"), xs[i]);
        object_attach_byptr(client, xs[i]);
    }
    // The servers go from x0, x1, x2 to x0, x2 and then to x2 alone, so the count falls from 3 to
    // 2 to 1 across the different ways the list is kept.
    object_detach_byptr(client, xs[1]);
    EXPECT_EQ(object_obex_fast(client)->servercount, 2);
    object_detach_byptr(client, xs[0]);
    EXPECT_EQ(object_obex_fast(client)->servercount, 1);
    // With one server left, the field holds that server's address itself and not a list. Code
    // reading it has to look at servercount first.
    EXPECT_EQ(object_obex_fast(client)->servers, xs[2]);
    object_notify(xs[2], gensym("still"), nullptr);
    EXPECT_EQ(g_heard.size(), 1u);
    object_free(client);
    for (Probe* x : xs)
        object_free(x);
}

// ---- subscriptions ----

TEST_F(Registry, ASubscriberIsAttachedWhenTheNameIsRegistered)
{
    // Null from object_subscribe means that the name is still awaited, not that the call failed,
    // and asking twice keeps one subscription: x's registration gives a single subscribe_attach
    // message. That message carries the new object as its data.
    Probe* client = probe_new(things, "client");
    t_symbol* name = fresh("awaited");
    EXPECT_EQ(object_subscribe(nobox(), name, nullptr, client), nullptr);
    EXPECT_EQ(object_subscribe(nobox(), name, nullptr, client), nullptr);  // already

    Probe* x = probe_new(things, "x");
    EXPECT_EQ(object_register(nobox(), name, x), x);
    std::string n = name->name;
    EXPECT_EQ(g_heard, (std::vector<std::string>{"client:subscribe_attach:" + n}));
    EXPECT_EQ(g_last_data, x);

    // The subscription outlives the object: the next one is attached too.
    g_heard.clear();
    object_free(x);
    Probe* y = probe_new(things, "y");
    object_register(nobox(), name, y);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"client:willfree:" + n, "client:free:" + n,
                                                 "client:subscribe_attach:" + n}));
    EXPECT_EQ(g_last_data, y);

    // Unsubscribing also ends the attachment the subscription had made, so y's next notification
    // reaches nobody. A second try finds no subscription and answers -1.
    EXPECT_EQ(object_unsubscribe(nobox(), name, nullptr, client), 0);
    EXPECT_EQ(object_unsubscribe(nobox(), name, nullptr, client), -1);
    EXPECT_EQ(object_unsubscribe(nobox(), name, nullptr, nullptr), -1);
    g_heard.clear();
    object_notify(y, gensym("gone"), nullptr);
    EXPECT_TRUE(g_heard.empty());
    object_free(y);
    object_free(client);
}

// When the name is already held, the subscriber is attached within the call, and the registered
// object is the answer. The subscribe_attach message goes to the new subscriber alone; a client
// attached before does not hear about it.
TEST_F(Registry, SubscribingToARegisteredNameAttachesAtOnce)
{
    Probe* x = probe_new(things, "x");
    Probe* other = probe_new(things, "other");
    Probe* client = probe_new(things, "client");
    t_symbol* name = fresh("present");
    object_register(nobox(), name, x);
    object_attach(nobox(), name, other);
    EXPECT_EQ(object_subscribe(nobox(), name, nullptr, client), x);
    // Only the new subscriber hears it.
    EXPECT_EQ(g_heard,
              (std::vector<std::string>{std::string("client:subscribe_attach:") + name->name}));
    EXPECT_EQ(g_last_data, x);
    EXPECT_EQ(object_subscribe(nobox(), name, nullptr, nullptr), nullptr);
    object_unsubscribe(nobox(), name, nullptr, client);
    object_free(x);
    object_free(other);
    object_free(client);
}

// The clients waiting for a name.
long subscribers_waiting(t_symbol* name_space, t_symbol* name)
{
    // Walks two levels, from the name space to its table of names and from there to the entry with
    // the subscribers. A step that is missing counts as 0. Subscribers already attached are
    // counted too, since a subscription stays after its name has been registered.
    t_object* names = nullptr;
    t_object* entry = nullptr;
    if (!_reg_object_subscription ||
        hashtab_lookup(_reg_object_subscription, name_space, &names) != 0 ||
        hashtab_lookup((t_hashtab*)names, name, &entry) != 0)
        return 0;
    return hashtab_getsize(((t_reg_object_subscription_entry*)entry)->subscribers);
}

// Freed without unsubscribing, a subscriber takes its subscription with it,
// whether it was still waiting or already attached: a later registration
// under the name attaches and notifies only those who remain.
TEST_F(Registry, AFreedSubscriberIsNeitherAttachedNorNotifiedAgain)
{
    for (bool registered_first : {false, true}) {
        t_symbol* name = fresh("deserted");
        std::string n = name->name;
        // In the first round x is never registered and is just freed at the end. In the second it
        // holds the name while both clients subscribe, so they are attached at once, and it is
        // freed before y takes the name over.
        Probe* x = probe_new(things, "x");
        if (registered_first)
            object_register(nobox(), name, x);
        Probe* gone = probe_new(things, "gone");
        Probe* stays = probe_new(things, "stays");
        object_subscribe(nobox(), name, nullptr, gone);
        object_subscribe(nobox(), name, nullptr, stays);
        object_free(gone);
        EXPECT_EQ(subscribers_waiting(nobox(), name), 1);

        g_heard.clear();
        if (registered_first)
            object_free(x);
        Probe* y = probe_new(things, "y");
        object_register(nobox(), name, y);
        object_notify(y, gensym("hello"), nullptr);
        std::vector<std::string> heard = {"stays:subscribe_attach:" + n, "stays:hello:" + n};
        // In the round where x was registered, the remaining subscriber first hears x go and then
        // y arrive, so these two lines come before the others.
        if (registered_first)
            heard.insert(heard.begin(), {"stays:willfree:" + n, "stays:free:" + n});
        EXPECT_EQ(g_heard, heard) << registered_first;

        object_unsubscribe(nobox(), name, nullptr, stays);
        EXPECT_EQ(subscribers_waiting(nobox(), name), 0);
        object_free(y);
        object_free(stays);
        if (!registered_first)
            object_free(x);
    }
}

// The filter compares the class of the object that takes the name. Registering b neither attaches
// the client nor uses up the subscription, so f, registered later under the same name, is still
// picked up.
TEST_F(Registry, AClassFilterLetsOnlyItsClassAttach)
{
    t_class* foo = probe_class("foo");
    t_class* bar = probe_class("bar");
    Probe* client = probe_new(things, "client");
    t_symbol* name = fresh("filtered");
    object_subscribe(nobox(), name, class_nameget(foo), client);

    Probe* b = probe_new(bar, "b");
    object_register(nobox(), name, b);
    object_notify(b, gensym("hello"), nullptr);
    EXPECT_TRUE(g_heard.empty());
    object_free(b);

    Probe* f = probe_new(foo, "f");
    object_register(nobox(), name, f);
    object_notify(f, gensym("hello"), nullptr);
    std::string n = name->name;
    EXPECT_EQ(g_heard,
              (std::vector<std::string>{"client:subscribe_attach:" + n, "client:hello:" + n}));
    object_unsubscribe(nobox(), name, nullptr, client);
    object_free(f);
    object_free(client);
}

// ---- notification ----

TEST_F(Registry, TheObjectHearsFirstThenItsClientsThenItsBox)
{
    // The box is told when the object's class is a box class but not a user interface object. With
    // both flags, or with neither, the box's client hears nothing.
    const struct {
        long flags;
        bool box_told;
    } cases[] = {{CLASS_FLAG_BOX, true}, {CLASS_FLAG_BOX | CLASS_FLAG_UIOBJECT, false}, {0, false}};
    for (const auto& c : cases) {
        g_heard.clear();
        t_class* boxed = probe_class("boxed", c.flags);
        Probe* x = probe_new(boxed, "x");
        Probe* box = probe_new(things, "box");
        Probe* client = probe_new(things, "client");
        Probe* box_client = probe_new(things, "boxclient");
        t_symbol* name = fresh("ordered");
        t_symbol* box_name = fresh("thebox");
        object_register(nobox(), name, x);
        object_register(nobox(), box_name, box);
        // The other client is attached before x attaches to itself, so x being heard first comes
        // from the registry's order and not from the order of attaching.
        object_attach(nobox(), name, client);
        object_attach(nobox(), name, x);
        object_attach(nobox(), box_name, box_client);
        // The registry finds the box in the object's "#B" slot. What reaches the box's client
        // carries the box's registered name, not x's, and the box itself stays silent because it
        // never attached to its own name.
        object_obex_store(x, gensym("#B"), (t_object*)box);

        object_notify(x, gensym("changed"), nullptr);
        std::string n = name->name;
        std::vector<std::string> expected = {"x:changed:" + n, "client:changed:" + n};
        if (c.box_told)
            expected.push_back(std::string("boxclient:changed:") + box_name->name);
        EXPECT_EQ(g_heard, expected) << c.flags;

        object_free(x);
        object_free(box);
        object_free(client);
        object_free(box_client);
    }
}

// The "#B" slot leads back to x itself. Passing the message on to the box's clients would reach
// the same client a second time, so one line in the list shows that this step is left out.
TEST_F(Registry, ABoxThatIsTheObjectItselfIsNotToldTwice)
{
    t_class* boxed = probe_class("selfbox", CLASS_FLAG_BOX);
    Probe* x = probe_new(boxed, "x");
    Probe* client = probe_new(things, "client");
    t_symbol* name = fresh("selfboxed");
    object_register(nobox(), name, x);
    object_attach(nobox(), name, client);
    object_obex_store(x, gensym("#B"), (t_object*)x);
    object_notify(x, gensym("once"), nullptr);
    EXPECT_EQ(g_heard, (std::vector<std::string>{std::string("client:once:") + name->name}));
    object_free(x);
    object_free(client);
}

// Null and a wrong magic are errors and give -1, while a valid object with nobody to tell gives 0.
// The fake object is a plain local with just its magic set; it must be turned away on that field
// alone and is never freed.
TEST_F(Registry, InvalidObjectsAreNotNotified)
{
    EXPECT_EQ(object_notify(nullptr, gensym("x"), nullptr), -1);
    Probe* x = probe_new(things, "x");
    EXPECT_EQ(object_notify(x, gensym("x"), nullptr), 0);  // no obex yet: nobody to tell
    t_object fake = {};
    fake.magic = 0x1234;
    EXPECT_EQ(object_notify(&fake, gensym("x"), nullptr), -1);
    EXPECT_EQ(object_notify_specific(&fake, gensym("x"), nullptr, x), -1);
    EXPECT_TRUE(g_heard.empty());
    object_free(x);
}

TEST_F(Registry, NotifySpecificTellsOneClientWithTheSendersName)
{
    Probe* x = probe_new(things, "x");
    Probe* a = probe_new(things, "a");
    Probe* b = probe_new(things, "b");
    t_symbol* name = fresh("specific");
    object_register(nobox(), name, x);
    object_attach(nobox(), name, a);
    object_attach(nobox(), name, b);
    // Both clients are attached, but only the one passed in hears the message, and it still gets
    // the name x is registered under.
    EXPECT_EQ(object_notify_specific(x, gensym("only"), nullptr, b), 0);
    EXPECT_EQ(g_heard, (std::vector<std::string>{std::string("b:only:") + name->name}));
    object_free(x);
    object_free(a);
    object_free(b);
}

// A client that detaches itself and another while it is being told must not
// disturb the walk over the clients: the other one is skipped, not called.
struct Detacher {
    // The partner is a plain pointer to the other detacher and owns nothing; the test frees both.
    t_object ob;
    const char* tag;
    Detacher* partner;
};
// The notify method reads the server's name from here, so it has to be set before the first
// notification goes out.
t_symbol* g_walk_name = nullptr;

// Whichever detacher is told first removes itself and then its partner. When the partner's own
// turn comes it is no longer a client, so this runs once in all.
void detacher_notify(Detacher* x, t_symbol*, t_symbol* msg, void*, void*)
{
    g_heard.push_back(std::string(x->tag) + ":" + msg->name);
    object_detach(gensym("nobox"), g_walk_name, x);
    object_detach(gensym("nobox"), g_walk_name, x->partner);
}

TEST_F(Registry, ClientsMayDetachOthersWhileTheyAreTold)
{
    t_class* detachers = test_keepclass(class_new(unique_name("detacher").c_str(), nullptr,
                                                  nullptr, sizeof(Detacher), nullptr, A_CANT, 0));
    class_addmethod(detachers, M(detacher_notify), "notify", A_CANT, 0);
    Probe* x = probe_new(things, "x");
    Detacher* a = (Detacher*)object_alloc(detachers);
    Detacher* b = (Detacher*)object_alloc(detachers);
    a->tag = "a";
    b->tag = "b";
    a->partner = b;
    b->partner = a;
    g_walk_name = fresh("walk");
    object_register(nobox(), g_walk_name, x);
    object_attach(nobox(), g_walk_name, a);
    object_attach(nobox(), g_walk_name, b);

    object_notify(x, gensym("told"), nullptr);
    // The size alone is checked, because either of the two may be told first.
    EXPECT_EQ(g_heard.size(), 1u);
    EXPECT_EQ(object_obex_flags_get(x) & OBEX_FLAG_HASCLIENTS, 0);
    EXPECT_EQ(object_obex_fast(a)->servercount, 0);
    EXPECT_EQ(object_obex_fast(b)->servercount, 0);
    object_free(x);
    object_free(a);
    object_free(b);
}

// A client that, told, attaches that many more probes to the server.
struct Attacher {
    // The list belongs to the test, which swaps it between notifications to decide how many probes
    // are attached by the next one.
    t_object ob;
    std::vector<Probe*>* more;
};
t_symbol* g_attach_name = nullptr;

// Attaches from inside the server's walk over its clients, which is the very moment when the
// growing table could disturb that walk.
void attacher_notify(Attacher* x, t_symbol*, t_symbol* msg, void*, void*)
{
    g_heard.push_back(std::string("attacher:") + msg->name);
    for (Probe* p : *x->more)
        object_attach(nobox(), g_attach_name, p);
}

// The table of a server's clients grows as thousands attach: each client
// hears each notification once, detached ones no more, the count of
// clients stays right to the last detach, and clients attached during a
// notification, which makes the table grow under the walk, hear the next.
TEST_F(Registry, ManyClientsEachHearOnceAndTheTableGrowsUnderAWalk)
{
    Probe* x = probe_new(things, "x");
    g_attach_name = fresh("many");
    object_register(nobox(), g_attach_name, x);
    std::vector<Probe*> clients;
    std::vector<std::string> tags;
    // All tags are built before the first probe is made. The probes keep pointers into these
    // strings, and a vector that grew later would move them and leave those pointers dangling.
    for (int i = 0; i < 3000; i++)
        tags.push_back("c" + std::to_string(i));
    for (int i = 0; i < 3000; i++) {
        clients.push_back(probe_new(things, tags[i].c_str()));
        ASSERT_EQ(object_attach(nobox(), g_attach_name, clients.back()), x) << i;
    }
    // Compared without regard to order, since a large table promises none, but with repeats
    // counted: a client told twice would show up as an extra entry.
    auto heard = [] { return std::multiset<std::string>(g_heard.begin(), g_heard.end()); };
    // Builds the lines expected from every step-th client. A call with 0, 2 and 3000 gives c0, c2
    // and so on up to c2998, which is 1,500 lines.
    auto expect = [&](int from, int step, int to) {
        std::multiset<std::string> want;
        for (int i = from; i < to; i += step)
            want.insert(tags[i] + ":told:" + g_attach_name->name);
        return want;
    };
    object_notify(x, gensym("told"), nullptr);
    EXPECT_EQ(heard(), expect(0, 1, 3000));
    // Detaches the odd half and leaves 1,500 clients spread over the table, so the next
    // notification has to pass over the gaps.
    for (int i = 1; i < 3000; i += 2)
        EXPECT_EQ(object_detach(nobox(), g_attach_name, clients[i]), 0);
    g_heard.clear();
    object_notify(x, gensym("told"), nullptr);
    EXPECT_EQ(heard(), expect(0, 2, 3000));

    t_class* attachers = test_keepclass(class_new(unique_name("attacher").c_str(), nullptr,
                                                  nullptr, sizeof(Attacher), nullptr, A_CANT, 0));
    class_addmethod(attachers, M(attacher_notify), "notify", A_CANT, 0);
    std::vector<Probe*> late;
    std::vector<std::string> late_tags;
    for (int i = 0; i < 5000; i++)
        late_tags.push_back("late" + std::to_string(i));
    for (int i = 0; i < 5000; i++)
        late.push_back(probe_new(things, late_tags[i].c_str()));
    Attacher* a = (Attacher*)object_alloc(attachers);
    a->more = &late;
    object_attach(nobox(), g_attach_name, a);
    g_heard.clear();
    object_notify(x, gensym("told"), nullptr);
    // The 1,500 even clients and the attacher itself, 1,501 lines. The 5,000 late probes are
    // attached by the time the walk ends but must not appear in it.
    std::multiset<std::string> first = expect(0, 2, 3000);
    first.insert("attacher:told");
    EXPECT_EQ(heard(), first);
    // With an empty list the attacher adds nobody during the next notification. That one is heard
    // by 1,501 earlier clients and 5,000 late ones, 6,501 lines in all. This vector is made with
    // new, so it is deleted at the end, after the last notification that could read it.
    a->more = new std::vector<Probe*>();
    g_heard.clear();
    object_notify(x, gensym("told"), nullptr);
    std::multiset<std::string> second = first;
    for (const std::string& t : late_tags)
        second.insert(t + ":told:" + g_attach_name->name);
    EXPECT_EQ(heard(), second);

    // After 1,500 and 5,000 detaches one client is left, so the flag must still be set. It may go
    // out only with the attacher's own detach; a count that had drifted while the table grew would
    // clear it too early or not at all.
    for (int i = 0; i < 3000; i += 2)
        EXPECT_EQ(object_detach(nobox(), g_attach_name, clients[i]), 0);
    for (Probe* p : late)
        EXPECT_EQ(object_detach(nobox(), g_attach_name, p), 0);
    EXPECT_NE(object_obex_flags_get(x) & OBEX_FLAG_HASCLIENTS, 0);   // the attacher is left
    EXPECT_EQ(object_detach(nobox(), g_attach_name, a), 0);
    EXPECT_EQ(object_obex_flags_get(x) & OBEX_FLAG_HASCLIENTS, 0);
    delete a->more;
    object_free(x);
    object_free(a);
    for (Probe* p : clients)
        object_free(p);
    for (Probe* p : late)
        object_free(p);
}

// The setting works without a registration when it is made directly on the object. With no name to
// pass on, the messages carry a null sender name, which the probe writes as "-".
TEST_F(Registry, AnUnregisteredObjectWithAutostimulateHearsItsOwnFree)
{
    Probe* x = probe_new(things, "x");
    object_obex_autostimulate_set(x, 1);
    object_free(x);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"x:willfree:-", "x:free:-"}));
}

// ---- reference counts ----

TEST_F(Registry, ARetainedObjectSurvivesOneFree)
{
    // A retained object has one more holder, without any name being involved. The first
    // object_free gives up that extra hold and runs no free method; the second one really frees
    // the object.
    Probe* x = probe_new(things, "x");
    EXPECT_EQ(object_retain(&x->ob), 0);
    object_free(x);
    EXPECT_TRUE(g_freed.empty());
    EXPECT_EQ(x->ob.magic, KIV_OBJECT_MAGIC);
    object_free(x);
    EXPECT_EQ(g_freed, (std::vector<std::string>{"x"}));
}

// There is no place to keep a count without an obex, so retaining is refused with -1. Such an
// object always has a single owner, and both questions about freeing answer 1, so that a plain
// object_free goes through at once.
TEST_F(Registry, ObjectsWithoutAnObexCannotBeRetained)
{
    t_class* bare = test_keepclass(class_new(unique_name("bare_retain").c_str(), nullptr, nullptr,
                                             sizeof(t_object), nullptr, A_CANT, 0));
    bare->c_noheader = 1;
    t_object* x = (t_object*)object_alloc(bare);
    EXPECT_EQ(object_retain(x), -1);
    EXPECT_EQ(object_retain(nullptr), -1);
    EXPECT_EQ(object_canfree(x), 1);
    EXPECT_EQ(object_release_canfree(x), 1);
    object_free(x);
}

// ---- the registry's classes ----

TEST(RegistryClasses, AllFourAreInNobox)
{
    // Each class is checked even if an earlier one is missing, and the message names the one that
    // failed.
    for (const char* name :
         {"reg_object", "reg_object_pmap", "reg_object_subscription_entry", "reg_object_subscriber"})
        EXPECT_NE(class_findbyname(gensym("nobox"), gensym(name)), nullptr) << name;
}

// The count of registrations is readable as a hidden attribute of the record.
TEST_F(Registry, TheRegistrationCountIsTheHiddenAttributeRefcount)
{
    // The record that registration() answers is an object of this class, so its count can be read
    // like any other attribute.
    t_class* c = class_findbyname(gensym("nobox"), gensym("reg_object"));
    ASSERT_NE(c, nullptr);
    t_attr* attr = (t_attr*)class_attr_get(c, gensym("refcount"));
    ASSERT_NE(attr, nullptr);
    EXPECT_EQ(attr->type, gensym("long"));
    EXPECT_EQ(attr->flags, 0x300);

    Probe* x = probe_new(things, "x");
    t_symbol* name = fresh("counted");
    object_register(nobox(), name, x);
    object_register(nobox(), name, x);
    long ac = 0;
    // Starting from no atoms makes the getter allocate the result, which is then the caller's to
    // release with sysmem_freeptr.
    t_atom* av = nullptr;
    ASSERT_EQ(object_attr_getvalueof(registration(nobox(), name), gensym("refcount"), &ac, &av), 0);
    ASSERT_EQ(ac, 1);
    // Two registrations of the same object give a count of 2, and it takes the two frees below to
    // let it go.
    EXPECT_EQ(atom_getlong(av), 2);
    sysmem_freeptr(av);
    object_free(x);
    object_free(x);
}

}  // namespace
