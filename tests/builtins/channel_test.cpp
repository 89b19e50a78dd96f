// channel_test.cpp: send, receive and value over named channels on one
// scheduler: delivery, the channel's life, set, the shared value, presets.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builtins/through_internal.h"
#include "kernel/binbuf_internal.h"
#include "kiv/kernel.h"
#include "support/atom_builders.h"
#include "support/patch_fixture.h"

namespace {

// Casts whatever the name is bound to without checking its class, so use it just for names known
// to hold a channel; an unbound name gives null.
t_through* channel_of(const char* name) { return (t_through*)gensym(name)->thing; }

// A receiver that acts on the objects it was given when it gets a message:
// frees them, or sends them a message, to show what a channel survives.
struct Actor {
    // Must stay first: the code casts between Actor* and t_object*.
    t_object ob;
    Patch* patch;
    std::vector<t_object*> targets;
    std::string message;
};

// An empty message means free the targets, in list order; otherwise the text is sent to each of
// them in turn.
void actor_act(Actor* x)
{
    for (t_object* t : x->targets) {
        if (x->message.empty())
            x->patch->free(t);
        else
            x->patch->send(t, x->message.c_str());
    }
    // Emptying the list makes the actor act once: a second message finds no targets, so nothing is
    // freed twice.
    x->targets.clear();
}

// Ends the two members that make_actor built by placement new, since no C++ destructor runs for an
// object made by object_alloc.
void actor_free(Actor* x)
{
    x->targets.~vector();
    x->message.~basic_string();
}

t_class* actor_class()
{
    // The static local builds and registers the class on the first call; later calls get the same
    // class.
    static t_class* c = [] {
        t_class* k = class_new("chan_actor", nullptr, (method)actor_free, sizeof(Actor), nullptr, 0);
        class_addmethod(k, (method)actor_act, "bang", 0);
        // The unary plus turns the captureless lambda into a plain function pointer, which can
        // then be cast to method. The arguments are ignored, because any message triggers the same
        // act.
        class_addmethod(k, (method)+[](Actor* x, t_symbol*, long, t_atom*) { actor_act(x); },
                        "list", A_GIMME, 0);
        class_addmethod(k, (method)+[](Actor* x, t_symbol*, long, t_atom*) { actor_act(x); },
                        "anything", A_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Targets are freed in the order given here, so the caller decides which object goes first.
// Leaving out the message makes a freeing actor.
Actor* make_actor(Patch& p, std::vector<t_object*> targets, std::string message = "")
{
    auto* x = (Actor*)object_alloc(actor_class());
    // object_alloc runs no C++ constructors, so both members are built in place. This has to
    // precede adopt, because from then on the patch may free the object and actor_free would
    // destroy them.
    new (&x->targets) std::vector<t_object*>(std::move(targets));
    new (&x->message) std::string(std::move(message));
    x->patch = &p;
    // The patch frees it, after taking down its wires.
    p.adopt(&x->ob);
    return x;
}

}  // namespace

// Pairs the text sent with the text a probe logs for it: numbers and lists come back with their
// type in front, as "5" does as "int 5", while bang and named messages come back as they were.
struct Carried { const char* in; const char* out; };

TEST(Channels, EveryMessageReachesEachReceiverOnceDuringTheSend)
{
    const Carried cases[] = {
        {"bang", "bang"},   {"5", "int 5"},           {"2.5", "float 2.5"},
        {"1 2 3", "list 1 2 3"}, {"foo 1 bar", "foo 1 bar"},
    };
    Patch p;
    t_object* s = p.make("s chan_many");
    std::vector<t_object*> probes;
    for (const char* name : {"a", "b", "c"}) {
        t_object* r = p.make("r chan_many");
        ASSERT_TRUE(r);
        probes.push_back(p.probe(name));
        p.connect(r, 0, probes.back());
    }
    for (const auto& c : cases) {
        p.send(s, c.in);
        // Each receiver hangs on the channel's outlet, newest first.
        std::string o = c.out;
        // Comparing the whole log checks count and order at once: a receiver that was skipped or
        // reached twice would change the vector. The log starts empty for each case because take()
        // also clears it.
        EXPECT_EQ(p.take(), (std::vector<std::string>{"c: " + o, "b: " + o, "a: " + o})) << c.in;
    }
}

TEST(Channels, AliasesAndMessagesToTheNameReachReceivers)
{
    // The long names must join the same kind of channel as the short ones, here with one receiver
    // hearing both a send object and the bare symbol.
    Patch p;
    t_object* s = p.make("send chan_alias");
    t_object* r = p.make("receive chan_alias");
    t_object* out = p.probe("out");
    p.connect(r, 0, out);
    p.send(s, "7");
    // A message to the name's symbol goes through the channel object.
    t_atom a = L(8);
    typedmess(gensym("chan_alias")->thing, gensym("int"), 1, &a);
    EXPECT_EQ(p.take(), (std::vector<std::string>{"out: int 7", "out: int 8"}));
}

TEST(Channels, ChannelLivesWhileUsedAndItsPeerWhileAReceiverIs)
{
    // Symbols are shared by the whole process and outlive a test, so each test uses channel names
    // of its own. The check for null below relies on that.
    t_symbol* name = gensym("chan_life");
    Patch p;
    EXPECT_EQ(name->thing, nullptr);
    t_object* s = p.make("s chan_life");
    t_object* r = p.make("r chan_life");
    ASSERT_TRUE(s && r);
    t_through* c = channel_of("chan_life");
    ASSERT_TRUE(c);
    EXPECT_EQ(object_classname(c), gensym("through"));
    // Peers are looked up by scheduler, so the receiver's own scheduler is the key under which its
    // peer is found.
    t_object* sched = scheduler_fromobject(r);
    EXPECT_TRUE(through_findpeer(c, sched));

    // The receiver goes first, to show the two lifetimes apart: its peer ends with it, while the
    // channel stays for as long as the send uses it.
    p.free(r);
    EXPECT_EQ(through_findpeer(c, sched), nullptr) << "the last receiver took its peer";
    EXPECT_EQ(name->thing, (t_object*)c) << "the send still holds the channel";
    // With no peer left on the channel, the message has nowhere to go and must simply be dropped.
    p.send(s, "bang");
    EXPECT_TRUE(p.take().empty());

    p.free(s);
    EXPECT_EQ(name->thing, nullptr);
}

TEST(Channels, NameHeldByAnotherKindOfObjectRefusesEveryBox)
{
    Patch p;
    t_symbol* name = gensym("chan_taken");
    t_object* other = p.probe("other");
    // Binds a probe, which is not a channel, to the name by hand. Creation must then fail without
    // replacing the binding.
    name->thing = other;
    for (const char* text : {"s chan_taken", "r chan_taken", "v chan_taken"}) {
        // Cleared for each box, so the comparison shows exactly one error per refused object.
        p.clear_console();
        EXPECT_EQ(p.make(text), nullptr) << text;
        EXPECT_EQ(p.console(), (std::vector<std::string>{"error : chan_taken: already exists"}))
            << text;
    }
    EXPECT_EQ(name->thing, other);
    // The symbol outlives the patch, so the binding is removed before the probe is freed with it.
    name->thing = nullptr;
}

TEST(Channels, ReceiveWithoutANameHasAnInletAndListensOnceSet)
{
    Patch p;
    // Fixed by its argument, this one has no inlet; the one made without a name below gets an
    // inlet to take set.
    t_object* named = p.make("r chan_set_a");
    EXPECT_EQ(inlet_count(named), 0);
    t_object* r = p.make("r");
    ASSERT_TRUE(r);
    EXPECT_EQ(inlet_count(r), 1);
    // In these calls 1 asks about an inlet and 2 about an outlet; the last argument is the index.
    EXPECT_EQ(Patch::assist(r, 1, 0), "set Changes Receive Source (currently not assigned)");
    EXPECT_EQ(Patch::assist(r, 2, 0), "Message Received from send ");

    t_object* sa = p.make("s chan_set_a");
    t_object* sb = p.make("s chan_set_b");
    t_object* out = p.probe("out");
    p.connect(r, 0, out);
    p.send(sa, "1");
    EXPECT_TRUE(p.take().empty());

    p.send(r, "set chan_set_a");
    p.send(sa, "2");
    EXPECT_EQ(Patch::assist(r, 1, 0), "set Changes Receive Source (currently chan_set_a)");
    // A set moves the receiver instead of adding a second source: 3, sent to the old channel, is
    // missing from the log, which holds just 2 and 4.
    p.send(r, "set chan_set_b");
    p.send(sa, "3");
    p.send(sb, "4");
    EXPECT_EQ(p.take(), (std::vector<std::string>{"out: int 2", "out: int 4"}));

    // A name that cannot be a channel keeps the current one.
    gensym("chan_set_taken")->thing = out;
    p.send(r, "set chan_set_taken");
    gensym("chan_set_taken")->thing = nullptr;
    // Still arriving from chan_set_b shows that the refused set did not drop the old channel
    // first.
    p.send(sb, "5");
    EXPECT_EQ(p.take(), (std::vector<std::string>{"out: int 5"}));

    t_atom empty = S("");
    p.send(r, gensym("set"), 1, &empty);
    // sb still has its channel, but r has left it, so nothing is logged.
    p.send(sb, "6");
    EXPECT_TRUE(p.take().empty());
    EXPECT_EQ(Patch::assist(r, 1, 0), "set Changes Receive Source (currently not assigned)");
}

TEST(Channels, SendAndReceiveAssistNameTheChannel)
{
    Patch p;
    t_object* s = p.make("s chan_help");
    t_object* r = p.make("r chan_help");
    EXPECT_EQ(Patch::assist(s, 1, 0), "Message to Send to receive chan_help");
    EXPECT_EQ(Patch::assist(r, 2, 0), "Message Received from send chan_help");
}

TEST(Channels, ReceiverFreeingTheLastUsersDuringTheSendIsSafe)
{
    Patch p;
    t_object* s = p.make("s chan_gone");
    t_object* r1 = p.make("r chan_gone");
    t_object* r2 = p.make("r chan_gone");
    // r1 is reached last and frees every user of the channel, itself too.
    Actor* freer = make_actor(p, {r2, r1, s});
    p.connect(r1, 0, &freer->ob);
    p.send(s, "bang");
    // The name is unbound once the send returns, so the delayed release did happen.
    EXPECT_EQ(gensym("chan_gone")->thing, nullptr);
}

struct Stored { const char* set; const char* out; };

TEST(Values, EveryValueOfANameSharesOneValue)
{
    const Stored cases[] = {
        {"5", "int 5"},
        {"2.5", "float 2.5"},
        {"symbol bar", "symbol bar"},
        {"1 2 3", "list 1 2 3"},
        {"foo 1 2", "foo 1 2"},
        {"quux", "quux"},
    };
    Patch p;
    // Arguments after the name become the initial value, here a list that the second object sees
    // without having been sent anything.
    t_object* first = p.make("v chan_val 1 2 3");
    t_object* second = p.make("value chan_val");
    ASSERT_TRUE(first && second);
    t_object* out = p.probe("out");
    p.connect(second, 0, out);
    p.send(second, "bang");
    EXPECT_EQ(p.take(), (std::vector<std::string>{"out: list 1 2 3"}));
    for (const auto& c : cases) {
        // Storing through one object and reading through the other proves the sharing. Just the
        // second is wired to the probe, so the log shows its output alone.
        p.send(first, c.set);
        p.send(second, "bang");
        EXPECT_EQ(p.take(), (std::vector<std::string>{std::string("out: ") + c.out})) << c.set;
    }
    // Creating one with arguments overwrites what the others hold.
    p.make("v chan_val 9");
    p.send(second, "bang");
    EXPECT_EQ(p.take(), (std::vector<std::string>{"out: int 9"}));
}

TEST(Values, EmptyValueOutputsNothingAndTheValueGoesWithTheLastObject)
{
    Patch p;
    t_object* v = p.make("v chan_val_empty");
    t_object* out = p.probe("out");
    p.connect(v, 0, out);
    p.send(v, "bang");
    EXPECT_TRUE(p.take().empty());
    // The 4 must vanish with v, the last object of that name: the one made again below starts
    // empty and its bang logs nothing.
    p.send(v, "4");
    p.free(v);
    EXPECT_EQ(gensym("chan_val_empty")->thing, nullptr);
    t_object* again = p.make("v chan_val_empty");
    p.connect(again, 0, out);
    p.send(again, "bang");
    EXPECT_TRUE(p.take().empty());
}

TEST(Values, CreationWithoutANameIsRefused)
{
    // The name is missing, an integer and a float in turn; a symbol later in the arguments, as in
    // "v 2.5 foo", does not count as the name. The error says value for the short alias too.
    for (const char* text : {"v", "value 3", "v 2.5 foo"}) {
        Patch p;
        EXPECT_EQ(p.make(text), nullptr) << text;
        EXPECT_EQ(p.console(),
                  (std::vector<std::string>{"error patchbox: value: new: missing or bad arguments"}))
            << text;
    }
}

TEST(Values, AssistNamesTheValue)
{
    Patch p;
    t_object* v = p.make("v chan_val_help");
    EXPECT_EQ(Patch::assist(v, 1, 0), "int or float Sets Value, bang Causes Output");
    EXPECT_EQ(Patch::assist(v, 2, 0), "Value Shared by All value chan_val_help Objects");
    EXPECT_EQ(value_getclass(), object_class(v));
}

TEST(Values, ListLongerThanSixteenBitsIsStoredWhole)
{
    Patch p;
    t_object* v = p.make("v chan_val_long");
    // More than a signed 16-bit count can hold (32767); cut to 16 bits, 40000 would turn into
    // -25536.
    const long n = 40000;
    std::vector<t_atom> atoms(n);
    for (long i = 0; i < n; i++)
        atom_setlong(&atoms[i], i);
    object_method_typed(v, gensym("list"), n, atoms.data(), nullptr);
    t_through* c = channel_of("chan_val_long");
    ASSERT_EQ(c->value_count, n);
    // Atom i holds i, so the last one must read 39999; a right count over a truncated copy would
    // fail here.
    EXPECT_EQ(atom_getlong(c->value_atoms + n - 1), n - 1);
    // Shorter again: the storage shrinks with the count.
    p.send(v, "1 2");
    EXPECT_EQ(c->value_count, 2);
}

TEST(Values, OutputThatResetsTheValueStillSendsTheOldOne)
{
    Patch p;
    // Both objects share one value. The actor stores seventeen atoms in it through the second
    // object while the first is still sending, so the list going out must not depend on storage
    // that this replaces.
    t_object* v = p.make("v chan_val_reset 1 2 3");
    t_object* other = p.make("v chan_val_reset");
    t_object* out = p.probe("out");
    p.connect(v, 0, out);
    // Connected last, so reached first: it stores a longer value meanwhile.
    Actor* setter = make_actor(p, {other}, "4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20");
    p.connect(v, 0, &setter->ob);
    p.send(v, "bang");
    EXPECT_EQ(p.take(), (std::vector<std::string>{"out: list 1 2 3"}));
}

// ---- presets ----

namespace {

// Reports its state as a preset message: itself, its class name, "int", 7.
struct Reporter {
    t_object ob;
};

t_class* reporter_class()
{
    static t_class* c = [] {
        t_class* k = class_new("chan_reporter", nullptr, nullptr, sizeof(Reporter), nullptr, 0);
        class_addmethod(k, (method)+[](Reporter* x) {
            // The reporter names itself and its own class; the test checks that the channel swaps
            // both for the send's.
            t_atom av[4] = {O(x), S("chan_reporter"), S("int"), L(7)};
            binbuf_insert(gensym("_preset")->thing, nullptr, 4, av);
        }, "preset", 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

}  // namespace

TEST(Channels, PresetCollectsTheReceiversStatesAsTheSends)
{
    Patch p;
    t_object* s = p.make("s chan_preset");
    for (int i = 0; i < 2; i++) {
        t_object* r = p.make("r chan_preset");
        p.connect(r, 0, p.adopt((t_object*)object_alloc(reporter_class())));
    }
    t_symbol* bound = gensym("_preset");
    t_object* outer = bound->thing;
    // Takes the place of the preset binbuf for the duration of the send; the previous binding is
    // kept in outer and put back afterwards.
    auto* saved = (t_binbuf*)binbuf_new();
    bound->thing = (t_object*)saved;
    p.send(s, "preset");
    // Whatever the channel binds while it collects, the caller's binbuf must be bound again when
    // the send returns.
    EXPECT_EQ(bound->thing, (t_object*)saved);
    bound->thing = outer;

    std::vector<t_atom> got;
    long t = 0, v = 0;
    t_atom a;
    // t and v are the read position, moved on by each call; a nonzero result marks the end.
    while (binbuf_getatom(saved, &t, &v, &a) == 0)
        got.push_back(a);
    // Two receivers give four atoms each plus a closing semicolon, so the second message starts at
    // atom 5.
    ASSERT_EQ(got.size(), 10u);
    for (int m = 0; m < 2; m++) {
        const t_atom* msg = got.data() + m * 5;
        EXPECT_EQ(msg[0].type, A_OBJ);
        // The object is now the send and the class name is send, while the state, int 7, is still
        // the reporter's.
        EXPECT_EQ(msg[0].value.w_obj, s);
        EXPECT_EQ(atom_getsym(msg + 1), gensym("send"));
        EXPECT_EQ(atom_getsym(msg + 2), gensym("int"));
        EXPECT_EQ(atom_getlong(msg + 3), 7);
        EXPECT_EQ(msg[4].type, A_SEMI);
    }
    // The patch never adopted this binbuf, so the test frees it, after it has been unbound.
    object_free(saved);
}
