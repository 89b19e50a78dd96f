// listbuild_test.cpp: pack, unpack and bag.

#include <gtest/gtest.h>

#include "builtins/storage_cases.h"

TEST(Pack, CollectsTypedElements)
{
    // The arguments fix the number of elements and the type of each; i and f stand for an integer
    // and a float starting at zero. Later values are converted to that type, so "1.9 2" into "pack
    // i f" gives 1 and a float 2, which a list prints without decimals. When the first element is
    // a symbol, it becomes the selector of the output. nth counts from 1 and sends nothing for 0
    // or for a number past the end.
    const BoxCase cases[] = {
        {"pack", {{1, "5"}, {0, "3"}}, {"out0: list 3 5"}},
        {"pack 0 0.5 foo", {{1, "2.5"}, {0, "bar"}}, {"out0: list 0 2.5 foo"}},
        {"pack foo 1 2", {{0, "bang"}}, {"out0: foo 1 2"}},
        {"pack i f", {{0, "1.9 2"}, {0, "nth 2"}}, {"out0: list 1 2", "out0: float 2"}},
        {"pack i f", {{0, "set 7 8 9"}, {0, "bang"}}, {"out0: list 7 8"}},
        {"list 1 2", {{0, "bang"}}, {"out0: list 1 2"}},
        // Numbers into a float element, a float into an integer one.
        {"pack 0 0.", {{1, "3"}, {0, "2.9"}}, {"out0: list 2 3"}},
        // A symbol into number elements stores their zero.
        {"pack 1 2.5", {{1, "symbol bar"}, {0, "bang"}}, {"out0: list 1 0"}},
        // A list at another inlet fills from there on without sending;
        // what does not fit is ignored.
        {"pack 1 2 3", {{1, "8 9 10"}, {0, "bang"}}, {"out0: list 1 8 9"}},
        {"pack 1 2 3", {{0, "4 x"}}, {"out0: list 4 0 3"}},
        // A message fills after its inlet and puts the selector in it.
        {"pack 1 2 3", {{1, "bar 5 6"}, {0, "bang"}}, {"out0: list 1 0 5"}},
        {"pack a b 3", {{1, "bar 5"}, {0, "bang"}}, {"out0: a bar 5"}},
        {"pack a 2", {{0, "b 7"}}, {"out0: b 7"}},
        {"pack a 2", {{0, "c"}}, {"out0: c 2"}},
        // Only the first inlet sends.
        {"pack 1 2", {{1, "bang"}, {1, "set 5"}, {0, "set 6"}, {0, "bang"}}, {"out0: list 6 5"}},
        {"pack 1 2.5 foo", {{0, "nth 0"}, {0, "nth 4"}, {0, "nth 3"}, {0, "nth 1"}, {0, "nth 2"}},
         {"out0: foo", "out0: int 1", "out0: float 2.5"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run_box(c), c.expected) << c.box << " " << c.steps[0].message;
}

TEST(Pack, NumbersIntoASymbolElementStoreTheEmptySymbol)
{
    // nth sends a symbol element as a message of that selector.
    const BoxCase cases[] = {
        {"pack a foo", {{1, "3"}, {0, "nth 2"}}, {"out0: "}},
        {"pack a foo", {{1, "2.5"}, {0, "nth 2"}}, {"out0: "}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run_box(c), c.expected) << c.steps[0].message;
}

TEST(Pack, SendGoesToTheBoundObject)
{
    struct Case {
        const char* box;
        const char* message;
        long inlet;
        Log expected;
    };
    // The receiver gets what a bang would have sent out, selector included. At an inlet other than
    // the first, or with a name nothing is bound to, send does nothing and reports no error.
    const Case cases[] = {
        {"pack 1 2", "send h3pack", 0, {"target: list 1 2"}},
        {"pack foo 1", "send h3pack", 0, {"target: foo 1"}},
        {"pack 1 2", "send h3pack", 1, {}},
        {"pack 1 2", "send h3nobody", 0, {}},
    };
    for (const auto& c : cases) {
        Patch p;
        // Declared after p and so destroyed before it: the name is unbound while the patch is
        // still there.
        Binding bound("h3pack", p.probe("target"));
        t_object* x = p.make(c.box);
        ASSERT_TRUE(x);
        p.send(x, c.message, c.inlet);
        EXPECT_EQ(p.take(), c.expected) << c.box << " " << c.message << " at " << c.inlet;
    }
    Patch p;
    t_object* x = p.make("pack");
    ASSERT_TRUE(x);
    // The argument must be a name; a number is refused with a message on the console.
    p.send(x, "send 3");
    EXPECT_EQ(p.console(), (Log{"error pack: missing or incorrect arguments to send"}));
}

namespace {

std::vector<t_atom> binbuf_atoms(void* b)
{
    std::vector<t_atom> out;
    // type and pos are the reading cursor. They start at zero and go back into each call
    // untouched, until a nonzero result marks the end.
    long type = 0, pos = 0;
    t_atom a;
    while (binbuf_getatom(b, &type, &pos, &a) == 0)
        out.push_back(a);
    return out;
}

}  // namespace

TEST(Pack, PresetRecordsEveryElement)
{
    // A short list and one of 200 elements go through the same checks, so a limit on the length of
    // the record would show up.
    for (long count : {3L, 200L}) {
        std::string text = "pack";
        // Element i holds i + 1, so the first is 1 and the last equals count. A shifted or
        // shortened record fails the checks on both ends.
        for (long i = 0; i < count; i++)
            text += " " + std::to_string(i + 1);
        Patch p;
        t_object* x = p.make(text.c_str());
        ASSERT_TRUE(x);
        void* b = binbuf_new();
        {
            // The inner block ends the binding before b is read and freed, so _preset does not go
            // on naming a freed object.
            Binding gathering("_preset", b);
            p.send(x, "preset");
        }
        std::vector<t_atom> atoms = binbuf_atoms(b);
        // The record is the object, its class name, "list", the elements and a semicolon, which
        // makes count + 4 atoms. For 3 elements that is 7: the values at indices 3 to 5, the
        // semicolon at 6.
        ASSERT_EQ((long)atoms.size(), count + 4) << count;  // the semicolon ends it
        EXPECT_EQ(atoms[0].type, A_OBJ);
        EXPECT_EQ(atoms[0].value.w_obj, x);
        EXPECT_EQ(atoms[1].value.w_sym, gensym("pack"));
        EXPECT_EQ(atoms[2].value.w_sym, gensym("list"));
        EXPECT_EQ(atoms[3].value.w_long, 1);
        EXPECT_EQ(atoms[count + 2].value.w_long, count);
        EXPECT_EQ(atoms[count + 3].type, A_SEMI);
        freeobject((t_object*)b);
    }
}

TEST(Pack, Assist)
{
    Patch p;
    t_object* x = p.make("pack 1 2.5 foo");
    ASSERT_TRUE(x);
    EXPECT_EQ(inlet_count(x), 3);
    // The text names the type taken from each argument, and only the first inlet is said to cause
    // output.
    EXPECT_EQ(Patch::assist(x, 1, 0), "int to be Element 1 In List, Causes Output");
    EXPECT_EQ(Patch::assist(x, 1, 1), "float to be Element 2 In List");
    EXPECT_EQ(Patch::assist(x, 1, 2), "symbol to be Element 3 In List");
    EXPECT_EQ(Patch::assist(x, 2, 0), "Combined list from Inputs");
    EXPECT_EQ(inletinfo_of(x, 2), 1);
}

TEST(Unpack, SpreadsRightToLeft)
{
    // Only the elements a message reaches are sent: "4.5 5" into three leaves the third outlet
    // silent, and surplus items are dropped. The selector of a message counts as the first item,
    // so "foo 7" puts foo into an integer element, which becomes 0. A bang sends the stored values
    // of all elements, starting with those from the arguments. Integers, floats and symbols are
    // stored by the element's type: after "3 y z" the float element holds 0.
    const BoxCase cases[] = {
        {"unpack 0 0. sym", {{0, "1 2 bar"}}, {"out2: bar", "out1: float 2", "out0: int 1"}},
        {"unpack", {{0, "foo 7"}}, {"out1: int 7", "out0: int 0"}},
        {"unpack", {{0, "1 2 3"}}, {"out1: int 2", "out0: int 1"}},
        {"unpack 1 2 3", {{0, "4.5 5"}}, {"out1: int 5", "out0: int 4"}},
        {"unpack 0. 0", {{0, "5"}, {0, "2.5"}}, {"out0: float 5", "out0: float 2.5"}},
        {"unpack 0 0", {{0, "foo 1 2 3"}}, {"out1: int 1", "out0: int 0"}},
        {"unpack i f x", {{0, "bang"}, {0, "3 y z"}, {0, "bang"}},
         {"out2: x", "out1: float 0", "out0: int 0", "out2: z", "out1: float 0", "out0: int 3",
          "out2: z", "out1: float 0", "out0: int 3"}},
        // A number reaching a symbol element is kept, not sent.
        {"unpack x 0", {{0, "3 4"}, {0, "bang"}}, {"out1: int 4", "out1: int 4"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run_box(c), c.expected) << c.box << " " << c.steps[0].message;
}

TEST(Unpack, OutletTypesAndAssist)
{
    Patch p;
    t_object* x = p.make("unpack 0 0. sym");
    ASSERT_TRUE(x);
    EXPECT_EQ(outlet_count(x), 3);
    EXPECT_EQ(Patch::assist(x, 1, 0), "List to be Unpacked");
    EXPECT_EQ(Patch::assist(x, 2, 2), "Element 3 of List");
}

namespace {

// Sends every int it gets on to a target object, as a cord would.
struct Relay {
    // Has to be the first member: the kernel handles a Relay through a t_object pointer to the
    // same address.
    t_object ob;
    t_object* target;
};

// The class needs a constructor, but the test allocates its relay directly with object_alloc, so
// this one makes nothing.
void* relay_new(void) { return nullptr; }

void relay_int(Relay* x, t_atom_long n)
{
    t_atom a;
    atom_setlong(&a, n);
    typedmess(x->target, gensym("int"), 1, &a);
}

t_class* relay_class()
{
    // The static is set up by the first call only, so the class is registered once however often
    // it is asked for.
    static t_class* const c = [] {
        t_class* k = class_new("h3relay", (method)relay_new, nullptr, sizeof(Relay), nullptr, 0);
        class_addmethod(k, (method)relay_int, "int", A_LONG, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Returns a bag holding the items and still in add mode, or null if the box could not be made;
// callers check for that.
t_object* bag_with(Patch& p, const char* box, std::initializer_list<const char*> items)
{
    t_object* x = p.make(box);
    if (!x)
        return nullptr;
    // A new bag is in remove mode, so without this the items would be taken out of an empty bag
    // instead of stored.
    p.send(x, "1", 1);
    for (const char* item : items)
        p.send(x, item);
    return x;
}

}  // namespace

TEST(Bag, AddsRemovesCountsAndDumps)
{
    // A dump gives the newest item first, while cut sends and removes the oldest. Without dup a
    // value is held once: 5, 5, 7 dumps as 7 and 5, cut then gives 5, and length reports 1. With
    // dup both fives are stored, and removing 5 takes out one of them. Removing a value that is
    // not there changes nothing, and floats are truncated toward zero, so -1.5 becomes -1. On an
    // empty bag cut and bang are silent, but length still answers 0.
    const BoxCase cases[] = {
        // A new bag removes: nothing to remove, nothing stored.
        {"bag", {{0, "5"}, {0, "length"}, {0, "bang"}}, {"out0: int 0"}},
        {"bag",
         {{1, "1"}, {0, "5"}, {0, "5"}, {0, "7"}, {0, "bang"}, {0, "cut"}, {0, "length"}},
         {"out0: int 7", "out0: int 5", "out0: int 5", "out0: int 1"}},
        {"bag dup", {{1, "1"}, {0, "5"}, {0, "5"}, {0, "length"}, {1, "0"}, {0, "5"}, {0, "length"}},
         {"out0: int 2", "out0: int 1"}},
        {"bag", {{1, "1"}, {0, "1"}, {0, "2"}, {0, "3"}, {1, "0"}, {0, "2"}, {0, "9"}, {0, "bang"}},
         {"out0: int 3", "out0: int 1"}},
        {"bag", {{1, "1"}, {0, "2.9"}, {0, "-1.5"}, {0, "bang"}}, {"out0: int -1", "out0: int 2"}},
        {"bag", {{1, "1"}, {0, "4"}, {0, "clear"}, {0, "cut"}, {0, "bang"}, {0, "length"}},
         {"out0: int 0"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run_box(c), c.expected) << c.box;
}

TEST(Bag, AListSetsTheModeFirst)
{
    Patch p;
    t_object* x = p.make("bag");
    ASSERT_TRUE(x);
    p.probe_outlets(x);
    // How a cord delivers a list: spread over the inlets, right to left.
    t_atom av[2];
    atom_setlong(&av[0], 6);
    atom_setlong(&av[1], 1);
    // The second item, 1, reaches the right inlet first and turns on adding before 6 arrives at
    // the left. In the other order 6 would be removed from an empty bag and the bang would send
    // nothing.
    stdlist(x, gensym("list"), 2, av);
    p.send(x, "bang");
    EXPECT_EQ(p.take(), (Log{"out0: int 6"}));
}

TEST(Bag, SendGivesItemsOrTheCount)
{
    struct Case {
        const char* message;
        Log expected;
    };
    // The plain form sends the items, newest first as in a dump, and length sends their number.
    // Another word after the name, or a name without an object, gives neither output nor error.
    const Case cases[] = {
        {"send h3bag", {"target: int 3", "target: int 2"}},
        {"send h3bag length", {"target: int 2"}},
        {"send h3bag other", {}},
        {"send h3nobody", {}},
    };
    for (const auto& c : cases) {
        Patch p;
        Binding bound("h3bag", p.probe("target"));
        t_object* x = bag_with(p, "bag", {"2", "3"});
        ASSERT_TRUE(x);
        p.send(x, c.message);
        EXPECT_EQ(p.take(), c.expected) << c.message;
    }
    Patch p;
    t_object* x = p.make("bag");
    ASSERT_TRUE(x);
    p.send(x, "send 1");
    EXPECT_EQ(p.console(), (Log{"error bag: missing or incorrect arguments to send"}));
}

TEST(Bag, ADumpSurvivesReceiversThatEmptyTheBag)
{
    Patch p;
    t_object* x = bag_with(p, "bag", {"1", "2", "3"});
    ASSERT_TRUE(x);
    p.send(x, "0", 1);  // remove mode: each item sent back takes itself out
    // Allocated directly, since the class's own constructor returns null. The target is set before
    // the relay is connected, so it is never called without one.
    auto* relay = static_cast<Relay*>(object_alloc(relay_class()));
    relay->target = x;
    p.adopt(&relay->ob);
    p.connect(x, 0, p.probe("out"));
    // Closes a loop from the bag's outlet back to its own left inlet, so the bag changes while its
    // dump is under way.
    p.connect(x, 0, &relay->ob);
    // Sending 3 brings 3 back and removes it, and likewise for 2 and 1. All three must still come
    // out, so the dump may not depend on the stored items staying in place. The length of 0
    // afterwards proves that the removals did happen.
    p.send(x, "bang");
    p.send(x, "length");
    EXPECT_EQ(p.take(), (Log{"out: int 3", "out: int 2", "out: int 1", "out: int 0"}));
}

TEST(Bag, Assist)
{
    Patch p;
    t_object* x = p.make("bag");
    ASSERT_TRUE(x);
    EXPECT_EQ(Patch::assist(x, 1, 0), " list Adds Items, bang Dumps Items");
    EXPECT_EQ(Patch::assist(x, 1, 1), " Item Value in List");
    EXPECT_EQ(Patch::assist(x, 2, 0), " Output for Items When bang is Received");
    // The right inlet only sets the mode and sends nothing, hence 1.
    EXPECT_EQ(inletinfo_of(x, 1), 1);
}
