// typedmess_test.cpp: finding the entry of a message, converting atoms to the
// declared types, calling methods with every combination of word and float
// arguments, the creator object, and the plain getters.

#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "kernel/creation_internal.h"
#include "kernel/dispatch_internal.h"
#include "kernel/symbols_internal.h"
#include "kiv/kernel.h"
#include "object/object_internal.h"
#include "object/object_test_support.h"
#include "support/atom_builders.h"
#include "support/post_capture.h"
#include "support/kept_classes.h"

namespace {

// What the last method called received, one entry per argument.
struct Arg {
    // Tells which of l and d holds the value; the other one is zero.
    bool isfloat;
    // Also holds symbols and objects, as their address, so tests compare it with a pointer cast
    // the same way.
    t_atom_long l;
    double d;
};
// Each recorder clears this first, so it shows one call and never adds up over several.
std::vector<Arg> g_args;
t_object* g_self = nullptr;
// SetUp zeroes this, so a test that expects no call can compare it with 0 at its end.
int g_calls = 0;

// The overload follows the parameter type the recorder was compiled with, not the type of the atom
// that was sent. An entry therefore shows what reached the C++ function.
void seen(t_atom_long v) { g_args.push_back({false, v, 0.0}); }
void seen(double v) { g_args.push_back({true, 0, v}); }
void seen(t_symbol* v) { g_args.push_back({false, (t_atom_long)(t_ptr_int)v, 0.0}); }
void seen(t_object* v) { g_args.push_back({false, (t_atom_long)(t_ptr_int)v, 0.0}); }

// Each instantiation is a real function with exactly these parameters, so an argument passed in
// the wrong place or as the wrong kind shows up as a wrong value. The comma fold runs from left to
// right, so g_args[k] is argument k; with no arguments it leaves the list empty.
template <typename... A>
void* record(t_object* x, A... a)
{
    g_self = x;
    g_calls++;
    g_args.clear();
    (seen(a), ...);
    // A mark for the tests to compare, not a pointer to anything.
    return (void*)(t_ptr_int)0x5eed;
}

// The same without a receiver, as the creator object's constructors are called.
template <typename... A>
void* record_free(A... a)
{
    // Cleared so that the receiver of an earlier call cannot be taken for one of this call.
    g_self = nullptr;
    g_calls++;
    g_args.clear();
    (seen(a), ...);
    return (void*)(t_ptr_int)0xc0de;
}

// Entry 0 is the selector, entry 1 the atom count, and the atoms follow from entry 2, so a message
// with two atoms gives four entries.
void* record_gimme(t_object* x, t_symbol* s, long ac, t_atom* av)
{
    g_self = x;
    g_calls++;
    g_args.clear();
    seen(s);
    seen((t_atom_long)ac);
    // Every atom is recorded as a double, so L(4) arrives as 4.0. Anything but a float is read
    // through w_long, which suits the longs and floats the tests send.
    for (long i = 0; i < ac; i++)
        seen(av[i].type == A_FLOAT ? av[i].value.w_float : (double)av[i].value.w_long);
    return (void*)(t_ptr_int)0x9177;
}


// Shared ground of the tests: it resets the recorder before each one and owns the objects made
// through instance(), which are freed after the test body has ended. Tests do not free them
// themselves.
struct Typed : ::testing::Test {
    void SetUp() override
    {
        g_args.clear();
        g_self = nullptr;
        g_calls = 0;
    }
    // A registered class; build adds its methods first.
    template <typename Build>
    t_object* instance(Build build, long size = sizeof(t_object))
    {
        // There is no constructor; the object comes straight from object_alloc below. A test whose
        // struct extends t_object must pass its full size, as the default covers the header alone.
        t_class* c = test_keepclass(class_new(unique_name("typed").c_str(), nullptr, nullptr, size,
                                              nullptr, 0));
        build(c);
        class_register(gensym("nobox"), c);
        t_object* x = (t_object*)object_alloc(c);
        made_.push_back(x);
        return x;
    }
    void TearDown() override
    {
        // This runs after the test body, so a test that damages an object or binds it to a symbol
        // has to undo that before it returns.
        for (t_object* x : made_)
            object_free(x);
    }
    std::vector<t_object*> made_;
};

// Builds an entry with nothing but its type codes, one per byte of the string. The rest stays
// zero, which ends the list: "\x01\x05" gives 1, 5, 0. The string must be shorter than argtypes.
t_messlist entry_of(const char* types)
{
    t_messlist m = {};
    std::memcpy(m.argtypes, types, std::strlen(types));
    return m;
}

// Puts type and value in one string, so comparing strings checks both. to_string writes six
// decimals, so 2.5 becomes "F2.500000". An object gives a bare "O" and its identity needs a check
// of its own.
std::string text_of(const t_atom& a)
{
    switch (a.type) {
    case A_LONG:
        return "L" + std::to_string(a.value.w_long);
    case A_FLOAT:
        return "F" + std::to_string(a.value.w_float);
    case A_SYM:
        return "S" + std::string(a.value.w_sym->name);
    case A_OBJ:
        return "O";
    default:
        return "T" + std::to_string(a.type);
    }
}

}  // namespace

// ---- conversion ----

TEST_F(Typed, ConversionFollowsTheDeclaredTypes)
{
    t_object* bound = instance([](t_class*) {});
    t_symbol* receiver = gensym("typedmess_test_bound");
    // Binding the object to the symbol is what lets the symbol stand for it where an object is
    // declared.
    receiver->thing = bound;
    // An atom that is neither number, symbol nor object, to show that a declared long refuses it.
    t_atom dollar;
    dollar.type = A_DOLLAR;
    dollar.value.w_long = 1;

    struct Case {
        // One code per byte. As the rows show, 5, 6 and 7 are the optional forms of long 1, float
        // 2 and symbol 3; 4 is an object.
        const char* types;
        std::vector<t_atom> in;
        // 0 when everything fitted, -1 for an atom of the wrong kind, -2 for surplus atoms, -3 for
        // a required one that is missing.
        long result;
        // Compared when the result is 0 or -2; beside -1 and -3 it is not looked at.
        std::vector<std::string> out;
    };
    // Floats given for longs lose their fraction towards zero, so -2.7 becomes -2 and not -3. A
    // symbol such as "#1" counts as zero where a number is declared, while "x" is refused.
    const Case cases[] = {
        {"\x01", {L(5)}, 0, {"L5"}},
        {"\x01", {F(2.7)}, 0, {"L2"}},
        {"\x01", {F(-2.7)}, 0, {"L-2"}},
        {"\x01", {S("#1")}, 0, {"L0"}},
        {"\x01", {S("x")}, -1, {}},
        {"\x01", {O(bound)}, -1, {}},
        {"\x01", {dollar}, -1, {}},
        {"\x05", {L(9)}, 0, {"L9"}},
        {"\x02", {L(3)}, 0, {"F3.000000"}},
        {"\x02", {F(2.5)}, 0, {"F2.500000"}},
        {"\x02", {S("#2")}, 0, {"F0.000000"}},
        {"\x06", {S("y")}, -1, {}},
        {"\x03", {S("name")}, 0, {"Sname"}},
        {"\x03", {L(3)}, -1, {}},
        {"\x07", {F(1.0)}, -1, {}},
        {"\x04", {O(bound)}, 0, {"O"}},
        {"\x04", {S("typedmess_test_bound")}, 0, {"O"}},
        {"\x04", {L(1)}, -1, {}},
        // Optional codes fill in what is missing; required ones cannot.
        {"\x05\x06\x07", {}, 0, {"L0", "F0.000000", "S"}},
        {"\x01\x05", {L(1)}, 0, {"L1", "L0"}},
        {"\x01\x01", {L(1)}, -3, {"L1"}},
        {"\x04", {}, -3, {}},
        // Surplus atoms are dropped and what was converted stays.
        {"\x01", {L(1), L(2), L(3)}, -2, {"L1"}},
        {"", {L(1)}, -2, {}},
        {"", {}, 0, {}},
        // A code that cannot be converted is missing once the atoms run out.
        {"\x09", {}, -3, {}},
        {"\x01\x01\x01\x01\x01\x01\x01", {L(1), L(2), L(3), L(4), L(5), L(6), L(7), L(8)}, -2,
         {"L1", "L2", "L3", "L4", "L5", "L6", "L7"}},
    };
    for (const Case& c : cases) {
        t_messlist m = entry_of(c.types);
        // One slot more than can be converted, for the A_NOTHING atom that closes the list.
        t_atom out[TYPEDMESS_MAX_CONVERTED + 1];
        short n = -1;
        // The table is const, so the converter is given a copy it may take by plain pointer.
        std::vector<t_atom> in = c.in;
        long r = typedmess_checkandconverttypes(&m, (short)in.size(), in.data(), &n, out);
        EXPECT_EQ(r, c.result) << c.types << " " << in.size();
        if (r == 0 || r == -2) {
            std::vector<std::string> got;
            for (short i = 0; i < n; i++)
                got.push_back(text_of(out[i]));
            EXPECT_EQ(got, c.out) << (int)c.types[0];
            // n counts the converted atoms without the closing one, so the closing one sits at
            // index n.
            EXPECT_EQ(out[n].type, A_NOTHING);
        }
        // The text "O" says no more than that an object arrived; this checks that it is the bound
        // one, whether it was given directly or by name.
        if (c.out.size() == 1 && c.out[0] == "O" && r == 0) {
            EXPECT_EQ(out[0].value.w_obj, bound);
        }
    }
    // The symbol outlives this test but the object does not, so the binding has to go before
    // TearDown.
    receiver->thing = nullptr;
}

// Casting a double that is out of range or NaN to an integer is undefined in C++, so these results
// depend on the converter testing the value before it casts.
TEST_F(Typed, FloatsBeyondTheLongRangeSaturateAndNaNGivesZero)
{
    t_messlist m = entry_of("\x01\x01\x01");
    t_atom in[3] = {F(1e300), F(-1e300), F(std::nan(""))};
    t_atom out[TYPEDMESS_MAX_CONVERTED + 1];
    short n = 0;
    ASSERT_EQ(typedmess_checkandconverttypes(&m, 3, in, &n, out), 0);
    EXPECT_EQ(out[0].value.w_long, LLONG_MAX);
    EXPECT_EQ(out[1].value.w_long, LLONG_MIN);
    EXPECT_EQ(out[2].value.w_long, 0);
}

TEST_F(Typed, ObjectArgumentsNamedBySymbolsReportWhatIsWrong)
{
    t_object junk = {};  // never a live object: its magic word is 0
    // The name now leads to something, but not to a live object. junk is a local variable, so the
    // symbol is cleared again at the end of the test.
    gensym("typedmess_test_junk")->thing = &junk;
    t_messlist m = entry_of("\x04");
    t_atom out[TYPEDMESS_MAX_CONVERTED + 1];
    short n = 0;
    PostCapture posts;
    t_atom nobody = S("typedmess_test_nobody");
    EXPECT_EQ(typedmess_checkandconverttypes(&m, 1, &nobody, &n, out), -1);
    t_atom garbage = S("typedmess_test_junk");
    EXPECT_EQ(typedmess_checkandconverttypes(&m, 1, &garbage, &n, out), -1);
    // Both calls return -1, so the posts are what tells the cases apart: an unbound name is an
    // ordinary error, a binding to something that is no object is a bug.
    ASSERT_EQ(posts.lines().size(), 2u);
    EXPECT_EQ(posts.lines()[0].text, "typedmess_test_nobody: no such object");
    EXPECT_EQ(posts.lines()[0].kind, POST_KIND_ERROR);
    EXPECT_EQ(posts.lines()[1].text, "typedmess_test_junk: garbage object");
    EXPECT_EQ(posts.lines()[1].kind, POST_KIND_BUG);
    gensym("typedmess_test_junk")->thing = nullptr;
}

TEST_F(Typed, UnknownDeclaredCodeWithAtomsIsABug)
{
    // The first code converts normally and the second is the unknown one. An atom is waiting for
    // it, which gives -1; with no atoms left, an unconvertible code gives -3, as in the conversion
    // table.
    t_messlist m = entry_of("\x01\x0e");
    t_atom in[2] = {L(1), L(2)};
    t_atom out[TYPEDMESS_MAX_CONVERTED + 1];
    short n = 0;
    PostCapture posts;
    EXPECT_EQ(typedmess_checkandconverttypes(&m, 2, in, &n, out), -1);
    ASSERT_EQ(posts.lines().size(), 1u);
    EXPECT_EQ(posts.lines()[0].text, "unknown message argument type");
    EXPECT_EQ(posts.lines()[0].kind, POST_KIND_BUG);
}

// ---- sending ----

TEST_F(Typed, LongWithOptionalFloatTakesDefaultsAndDropsExtras)
{
    // The warning begins with the class name, which is generated, so it is picked up while the
    // class is being built.
    std::string classname;
    t_object* x = instance([&](t_class* c) {
        classname = c->c_sym->name;
        // The template arguments must agree with the codes that follow: A_LONG with t_atom_long,
        // A_DEFFLOAT with double. The 0 ends the list.
        class_addmethod(c, M(record<t_atom_long, double>), "pair", A_LONG, A_DEFFLOAT, 0);
    });
    t_symbol* pair = gensym("pair");

    // The missing optional float must still be passed, as a real double 0.0, because the method
    // always takes two arguments.
    t_atom one[1] = {L(5)};
    EXPECT_EQ(typedmess(x, pair, 1, one), (void*)(t_ptr_int)0x5eed);
    ASSERT_EQ(g_args.size(), 2u);
    EXPECT_EQ(g_self, x);
    EXPECT_EQ(g_args[0].l, 5);
    EXPECT_TRUE(g_args[1].isfloat);
    EXPECT_EQ(g_args[1].d, 0.0);

    t_atom two[2] = {L(5), F(2.5)};
    typedmess(x, pair, 2, two);
    ASSERT_EQ(g_args.size(), 2u);
    EXPECT_EQ(g_args[1].d, 2.5);

    PostCapture posts;
    t_atom three[3] = {L(5), F(2.5), S("x")};
    // Emptied so that the two entries found below must come from this third call: surplus atoms
    // cause a warning, yet the method still runs.
    g_args.clear();
    typedmess(x, pair, 3, three);
    ASSERT_EQ(g_args.size(), 2u);
    EXPECT_EQ(g_args[0].l, 5);
    EXPECT_EQ(g_args[1].d, 2.5);
    ASSERT_EQ(posts.lines().size(), 1u);
    EXPECT_EQ(posts.lines()[0].text, classname + ": extra arguments for message \"pair\"");
    EXPECT_EQ(posts.lines()[0].kind, POST_KIND_WARNING);
}

TEST_F(Typed, BadOrMissingArgumentsAreReportedAndNothingIsCalled)
{
    t_object* x = instance([](t_class* c) {
        class_addmethod(c, M(record<t_symbol*>), "name", A_SYM, 0);
    });
    struct Case {
        std::vector<t_atom> in;
        const char* text;
    };
    // A long where a symbol is declared is "bad"; no atom at all for a required symbol is
    // "missing".
    const Case cases[] = {
        {{L(3)}, "bad arguments for message \"name\""},
        {{}, "missing arguments for message \"name\""},
    };
    for (const Case& c : cases) {
        PostCapture posts;
        std::vector<t_atom> in = c.in;
        EXPECT_EQ(typedmess(x, gensym("name"), (short)in.size(), in.data()), nullptr);
        ASSERT_EQ(posts.lines().size(), 1u);
        EXPECT_EQ(posts.lines()[0].text, c.text);
        EXPECT_EQ(posts.lines()[0].obj, x);
        EXPECT_EQ(posts.lines()[0].kind, POST_KIND_ERROR);
    }
    // Checked after the loop, so it covers both messages.
    EXPECT_EQ(g_calls, 0);
}

TEST_F(Typed, PlaceholderSymbolGivenForALongArrivesAsZero)
{
    t_object* x = instance([](t_class* c) {
        class_addmethod(c, M(record<t_atom_long>), "n", A_LONG, 0);
    });
    t_atom in[1] = {S("#1")};
    typedmess(x, gensym("n"), 1, in);
    ASSERT_EQ(g_args.size(), 1u);
    EXPECT_EQ(g_args[0].l, 0);
}

TEST_F(Typed, SymbolNamingAReceiverArrivesAsThatObject)
{
    t_object* target = instance([](t_class*) {});
    t_object* x = instance([](t_class* c) {
        class_addmethod(c, M(record<t_object*>), "use", A_OBJ, 0);
    });
    // Binds the name to a second object, so the argument cannot be mistaken for the receiver x.
    gensym("typedmess_test_target")->thing = target;
    t_atom in[1] = {S("typedmess_test_target")};
    typedmess(x, gensym("use"), 1, in);
    ASSERT_EQ(g_args.size(), 1u);
    EXPECT_EQ(g_args[0].l, (t_atom_long)(t_ptr_int)target);
    // Must happen before TearDown frees the target, or the symbol would keep a dangling pointer.
    gensym("typedmess_test_target")->thing = nullptr;
}

TEST_F(Typed, WholeMessageMethodsGetSelectorAndAtoms)
{
    t_object* x = instance([](t_class* c) {
        class_addmethod(c, M(record_gimme), "all", A_GIMME, 0);
    });
    t_atom in[2] = {L(4), F(0.5)};
    EXPECT_EQ(typedmess(x, gensym("all"), 2, in), (void*)(t_ptr_int)0x9177);
    // The selector, the count and the two atoms. With A_GIMME the atoms are not checked against
    // declared types.
    ASSERT_EQ(g_args.size(), 4u);
    EXPECT_EQ(g_self, x);
    EXPECT_EQ(g_args[0].l, (t_atom_long)(t_ptr_int)gensym("all"));
    EXPECT_EQ(g_args[1].l, 2);
    EXPECT_EQ(g_args[2].d, 4.0);
    EXPECT_EQ(g_args[3].d, 0.5);
}

TEST_F(Typed, UnknownSelectorIsReportedOnceAndZgetfnStaysSilent)
{
    t_object* x = instance([](t_class* c) {
        class_addmethod(c, M(record<>), "known", 0);
    });
    PostCapture posts;
    EXPECT_EQ(typedmess(x, gensym("unknown"), 0, nullptr), nullptr);
    ASSERT_EQ(posts.lines().size(), 1u);
    EXPECT_EQ(posts.lines()[0].text, "doesn't understand \"unknown\"");
    EXPECT_EQ(posts.lines()[0].obj, x);
    EXPECT_EQ(posts.lines()[0].kind, POST_KIND_ERROR);
    // Emptied here so that the silence of zgetfn and egetfn is tested apart from the error
    // typedmess has just posted.
    posts.clear();
    EXPECT_EQ(zgetfn(x, gensym("unknown")), nullptr);
    EXPECT_EQ(egetfn(x, gensym("unknown")), M(nullfn));
    EXPECT_TRUE(posts.lines().empty());
    // For an unknown selector getfn posts and answers nullfn, egetfn answers nullfn silently, and
    // zgetfn answers null silently.
    EXPECT_EQ(getfn(x, gensym("unknown")), M(nullfn));
    EXPECT_EQ(posts.texts(), std::vector<std::string>{"doesn't understand \"unknown\""});
}

TEST_F(Typed, GettersAnswerTheMethodOfTheSelector)
{
    t_object* x = instance([](t_class* c) {
        class_addmethod(c, M(record<>), "known", 0);
    });
    PostCapture posts;
    EXPECT_EQ(getfn(x, gensym("known")), M(record<>));
    EXPECT_EQ(egetfn(x, gensym("known")), M(record<>));
    EXPECT_EQ(zgetfn(x, gensym("known")), M(record<>));
    EXPECT_TRUE(posts.lines().empty());
}

TEST_F(Typed, CorruptReceiversAreBugsAndGettersStillAnswerNullfn)
{
    t_object* x = instance([](t_class* c) {
        class_addmethod(c, M(record<>), "known", 0);
    });
    x->magic = 0;  // as after freeing
    PostCapture posts;
    EXPECT_EQ(typedmess(x, gensym("known"), 0, nullptr), nullptr);
    EXPECT_EQ(getfn(x, gensym("known")), M(nullfn));
    EXPECT_EQ(egetfn(x, gensym("known")), M(nullfn));
    // On a corrupt object zgetfn answers nullfn, unlike the null it gives for an unknown selector
    // on a live one.
    EXPECT_EQ(zgetfn(x, gensym("known")), M(nullfn));
    // A null receiver is reported in the same words as a corrupt one.
    EXPECT_EQ(getfn(nullptr, gensym("known")), M(nullfn));
    EXPECT_EQ(posts.texts(), (std::vector<std::string>{
                                 "typedmess: known: corrupt object",
                                 "getfn (known): corrupt object",
                                 "egetfn (known): corrupt object",
                                 "zgetfn (known): corrupt object",
                                 "getfn (known): corrupt object",
                             }));
    for (const PostedLine& line : posts.lines())
        EXPECT_EQ(line.kind, POST_KIND_BUG);
    EXPECT_EQ(g_calls, 0);
    // Restored because TearDown still has to free this object.
    x->magic = KIV_OBJECT_MAGIC;
}

TEST_F(Typed, AnythingTakesWhatTheClassLacksUnlessStrict)
{
    t_object* x = instance([](t_class* c) {
        class_addmethod(c, M(record_gimme), "anything", A_GIMME, 0);
    });
    t_symbol* sel = gensym("whatever");
    t_messlist* any = typedmess_lookup(x, sel, 0);
    ASSERT_NE(any, nullptr);
    // The entry found is the one for "anything", so its sel differs from the selector that was
    // looked up.
    EXPECT_EQ(any->sel, ps_anything);
    typedmess(x, sel, 0, nullptr);
    ASSERT_EQ(g_args.size(), 2u);
    // The method still receives the selector that was sent, not "anything".
    EXPECT_EQ(g_args[0].l, (t_atom_long)(t_ptr_int)sel);

    PostCapture posts;
    // With the strict argument set, the same lookup posts an error and finds nothing.
    EXPECT_EQ(typedmess_lookup(x, sel, 1), nullptr);
    EXPECT_EQ(posts.texts(), std::vector<std::string>{"doesn't understand \"whatever\""});
}

TEST_F(Typed, NotCallableEntriesGoThroughTheirTypedWrapper)
{
    // The same selector in two classes, with and without a wrapper, so the two lookups below can
    // be compared.
    t_object* bare = instance([](t_class* c) {
        class_addmethod(c, M(record<t_atom_long>), "inner", A_CANT, 0);
    });
    t_object* wrapped = instance([](t_class* c) {
        class_addmethod(c, M(record<t_atom_long>), "inner", A_CANT, 0);
        class_addtypedwrapper(c, M(record<t_atom_long>), "inner", A_LONG, 0);
    });
    t_symbol* inner = gensym("inner");
    // The lookup returns the wrapper in place of the A_CANT entry, and its declared long lets the
    // atom be converted and the call go through.
    t_messlist* w = typedmess_lookup(wrapped, inner, 0);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->argtypes[0], A_LONG);
    t_atom in[1] = {L(8)};
    typedmess(wrapped, inner, 1, in);
    ASSERT_EQ(g_args.size(), 1u);
    EXPECT_EQ(g_args[0].l, 8);

    // Without a wrapper the entry itself answers, and cannot take atoms.
    t_messlist* m = typedmess_lookup(bare, inner, 0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->argtypes[0], A_CANT);
    PostCapture posts;
    // The call on the wrapped object has been counted already, so counting starts afresh for the
    // one that must not happen.
    g_calls = 0;
    typedmess(bare, inner, 1, in);
    // Two posts for one message: the first is the converter's complaint about the code, the second
    // is typedmess reporting its failure.
    EXPECT_EQ(posts.texts(), (std::vector<std::string>{"unknown message argument type",
                                                       "bad arguments for message \"inner\""}));
    EXPECT_EQ(g_calls, 0);
}

TEST_F(Typed, GetmlScansTheListEvenWhenTheClassIsHashed)
{
    t_object* x = instance([](t_class* c) {
        for (int i = 0; i < 30; i++)
            class_addmethod(c, M(record<>), ("m" + std::to_string(i)).c_str(), 0);
    });
    // The last of the thirty methods added. An absent selector and a null object both give null.
    t_messlist* m = getml(x, gensym("m29"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->sel, gensym("m29"));
    EXPECT_EQ(getml(x, gensym("absent")), nullptr);
    EXPECT_EQ(getml(nullptr, gensym("m29")), nullptr);
}

// ---- attributes ----

namespace {

struct Level {
    // Must stay first, since the tests cast between t_object* and Level*.
    t_object ob;
    t_atom_long level;
    t_atom_long hidden;
};

void add_level_attributes(t_class* c)
{
    class_addattr(c, attr_offset_new("level", gensym("long"), 0, nullptr, nullptr,
                                     offsetof(Level, level)));
    // Users may neither read nor set this one, so neither "hidden" nor "gethidden" may reach the
    // attribute.
    class_addattr(c, attr_offset_new("hidden", gensym("long"),
                                     ATTR_FLAG_USER_NOGET | ATTR_FLAG_USER_NOSET, nullptr,
                                     nullptr, offsetof(Level, hidden)));
}

}  // namespace

TEST_F(Typed, AttributeNamesSetAndGetNamesRead)
{
    // The size must be that of Level, because the attributes write at offsets that lie beyond a
    // bare t_object.
    auto* x = (Level*)instance([](t_class* c) { add_level_attributes(c); }, sizeof(Level));
    t_object* ob = &x->ob;
    for (long strict : {0L, 1L}) {
        // The entries are shared globals and not part of the class, so they are compared by
        // address. The strict argument makes no difference here.
        EXPECT_EQ(typedmess_lookup(ob, gensym("level"), strict), &g_mess_attr_set) << strict;
        EXPECT_EQ(typedmess_lookup(ob, gensym("getlevel"), strict), &g_mess_attr_getdump)
            << strict;
    }
    t_atom in[1] = {L(7)};
    typedmess(ob, gensym("level"), 1, in);
    EXPECT_EQ(x->level, 7);
}

TEST_F(Typed, AttributesUsersMayNotReachFallToAnythingEvenWhenStrict)
{
    // For a selector the class simply lacks, a strict lookup ignores "anything". A hidden
    // attribute's name is the exception and still falls to it, which the strict argument of 1
    // below shows.
    auto* with_anything = instance(
        [](t_class* c) {
            add_level_attributes(c);
            class_addmethod(c, M(record_gimme), "anything", A_GIMME, 0);
        },
        sizeof(Level));
    auto* without = instance([](t_class* c) { add_level_attributes(c); }, sizeof(Level));
    for (const char* sel : {"hidden", "gethidden"}) {
        t_messlist* m = typedmess_lookup(with_anything, gensym(sel), 1);
        ASSERT_NE(m, nullptr) << sel;
        EXPECT_EQ(m->sel, ps_anything) << sel;
        PostCapture posts;
        EXPECT_EQ(typedmess_lookup(without, gensym(sel), 1), nullptr) << sel;
        EXPECT_EQ(posts.texts(), std::vector<std::string>{"doesn't understand \"" +
                                                          std::string(sel) + "\""});
    }
}

TEST_F(Typed, ClassesRefusingAttributeMessagesAreNotAskedForThem)
{
    auto* x = instance(
        [](t_class* c) {
            add_level_attributes(c);
            // The attributes stay declared, but with this flag their names are treated like any
            // unknown selector.
            c->c_flags |= CLASS_FLAG_NOATTRIBUTES;
        },
        sizeof(Level));
    PostCapture posts;
    EXPECT_EQ(typedmess_lookup(x, gensym("level"), 0), nullptr);
    EXPECT_EQ(posts.texts(), std::vector<std::string>{"doesn't understand \"level\""});
}

// ---- the call thunks ----

namespace {

template <bool F>
using ArgOf = std::conditional_t<F, double, t_atom_long>;

// The recording method whose k-th parameter is a double when bit k of Mask is
// set, else a long.
template <unsigned Mask, size_t... K>
method pattern_method(std::index_sequence<K...>)
{
    // With Mask 5, binary 101, and K running over 0, 1, 2, this is record<double, t_atom_long,
    // double>.
    return M(record<ArgOf<((Mask >> K) & 1) != 0>...>);
}
template <unsigned Mask, size_t... K>
method pattern_method_free(std::index_sequence<K...>)
{
    return M(record_free<ArgOf<((Mask >> K) & 1) != 0>...>);
}

struct Pattern {
    int count;
    // Bit k set means argument k is a float. The atoms, the declared codes and the two functions
    // all have to be built from this same reading.
    unsigned mask;
    method with_object;
    method without_object;
};

template <int N, unsigned... Masks>
void add_patterns(std::vector<Pattern>& out, std::integer_sequence<unsigned, Masks...>)
{
    (out.push_back({N, Masks, pattern_method<Masks>(std::make_index_sequence<N>()),
                    pattern_method_free<Masks>(std::make_index_sequence<N>())}),
     ...);
}

// Every mix of longs and floats from one to four arguments.
std::vector<Pattern> all_patterns()
{
    // N arguments have 2 to the power N mixes, so the four calls add 2, 4, 8 and 16 patterns, 30
    // in all.
    std::vector<Pattern> out;
    add_patterns<1>(out, std::make_integer_sequence<unsigned, 2>());
    add_patterns<2>(out, std::make_integer_sequence<unsigned, 4>());
    add_patterns<3>(out, std::make_integer_sequence<unsigned, 8>());
    add_patterns<4>(out, std::make_integer_sequence<unsigned, 16>());
    return out;
}

// Each value depends on its position, so swapped arguments are noticed: count 3 with mask 5 gives
// 0.25, 101, 2.25. Quarters are exact in binary, so the doubles can be compared for equality.
std::vector<t_atom> pattern_atoms(int count, unsigned mask)
{
    std::vector<t_atom> atoms;
    for (int k = 0; k < count; k++)
        atoms.push_back((mask >> k) & 1 ? F(k + 0.25) : L(100 + k));
    return atoms;
}

void expect_pattern_arrived(int count, unsigned mask)
{
    // A failed ASSERT leaves this helper but not the calling test; it keeps the loop from reading
    // past the end of g_args.
    ASSERT_EQ((int)g_args.size(), count) << count << "/" << mask;
    for (int k = 0; k < count; k++) {
        bool isfloat = (mask >> k) & 1;
        EXPECT_EQ(g_args[k].isfloat, isfloat) << count << "/" << mask << " #" << k;
        if (isfloat)
            EXPECT_EQ(g_args[k].d, k + 0.25) << count << "/" << mask << " #" << k;
        else
            EXPECT_EQ(g_args[k].l, 100 + k) << count << "/" << mask << " #" << k;
    }
}

}  // namespace

TEST_F(Typed, EveryMixOfUpToFourLongsAndFloatsArrivesInOrder)
{
    const std::vector<Pattern> patterns = all_patterns();
    t_object* x = instance([&](t_class* c) {
        for (const Pattern& p : patterns) {
            std::string sel = "p" + std::to_string(p.count) + "_" + std::to_string(p.mask);
            // Unused places stay 0 and end the variadic list early, so one call with four codes
            // serves every count: count 2 with mask 2 passes A_LONG, A_FLOAT, 0, 0.
            char types[5] = {};
            for (int k = 0; k < p.count; k++)
                types[k] = (p.mask >> k) & 1 ? A_FLOAT : A_LONG;
            class_addmethod(c, p.with_object, sel.c_str(), types[0], types[1], types[2],
                            types[3], 0);
        }
    });
    for (const Pattern& p : patterns) {
        std::string sel = "p" + std::to_string(p.count) + "_" + std::to_string(p.mask);
        std::vector<t_atom> atoms = pattern_atoms(p.count, p.mask);
        // Cleared so that finding x there afterwards proves this very call set it.
        g_self = nullptr;
        EXPECT_EQ(typedmess(x, gensym(sel.c_str()), (short)atoms.size(), atoms.data()),
                  (void*)(t_ptr_int)0x5eed);
        EXPECT_EQ(g_self, x);
        expect_pattern_arrived(p.count, p.mask);

        // funcall is given no declared types, so the types of the atoms alone decide which
        // arguments travel as floats.
        EXPECT_EQ(funcall(p.without_object, gensym("f"), (short)atoms.size(), atoms.data()),
                  (void*)(t_ptr_int)0xc0de);
        expect_pattern_arrived(p.count, p.mask);
    }
}

TEST_F(Typed, FiveToEightWordArgumentsPassAndNoneIsCalledWithNone)
{
    t_object* x = instance([](t_class*) {});
    std::vector<t_atom> eight;
    for (int k = 0; k < 8; k++)
        eight.push_back(L(100 + k));
    typedef t_atom_long W;
    const method with_object[] = {M(record<W, W, W, W, W>), M(record<W, W, W, W, W, W>),
                                  M(record<W, W, W, W, W, W, W>),
                                  M(record<W, W, W, W, W, W, W, W>)};
    const method without_object[] = {
        M(record_free<W, W, W, W, W>), M(record_free<W, W, W, W, W, W>),
        M(record_free<W, W, W, W, W, W, W>), M(record_free<W, W, W, W, W, W, W, W>)};
    // The arrays start at five arguments, hence n - 5. Each call takes the first n of the eight
    // atoms, and mask 0 says they are all words.
    for (int n = 5; n <= 8; n++) {
        ob_funcall(with_object[n - 5], x, gensym("w"), (short)n, eight.data());
        EXPECT_EQ(g_self, x);
        expect_pattern_arrived(n, 0);
        funcall(without_object[n - 5], gensym("w"), (short)n, eight.data());
        expect_pattern_arrived(n, 0);
    }
    ob_funcall(M(record<>), x, gensym("w"), 0, nullptr);
    EXPECT_EQ(g_self, x);
    // The call before left eight entries, so an empty list shows that the method really ran.
    EXPECT_TRUE(g_args.empty());
    EXPECT_EQ(funcall(M(record_free<>), gensym("w"), 0, nullptr), (void*)(t_ptr_int)0xc0de);
}

TEST_F(Typed, SymbolsAndObjectsTravelAsWordsAmongFloats)
{
    t_object* x = instance([](t_class* c) {
        // Pointers alternate with floats, so a pointer that was not passed just like a long would
        // shift or damage its neighbours.
        class_addmethod(c, M(record<t_symbol*, double, t_object*, double>), "mix", A_SYM,
                        A_FLOAT, A_OBJ, A_FLOAT, 0);
    });
    t_atom in[4] = {S("hello"), F(1.5), O(x), F(-3.0)};
    typedmess(x, gensym("mix"), 4, in);
    ASSERT_EQ(g_args.size(), 4u);
    EXPECT_EQ(g_args[0].l, (t_atom_long)(t_ptr_int)gensym("hello"));
    EXPECT_EQ(g_args[1].d, 1.5);
    EXPECT_EQ(g_args[2].l, (t_atom_long)(t_ptr_int)x);
    EXPECT_EQ(g_args[3].d, -3.0);
}

TEST_F(Typed, FiveOrMoreArgumentsWithAFloatCannotBeCalled)
{
    t_object* x = instance([](t_class* c) {
        // The atoms match these codes, so conversion succeeds and the refusal comes from the step
        // that makes the call.
        class_addmethod(c, M(record<t_atom_long, double, t_atom_long, t_atom_long, t_atom_long>),
                        "foo", A_LONG, A_FLOAT, A_LONG, A_LONG, A_LONG, 0);
    });
    PostCapture posts;
    t_atom in[5] = {L(1), F(2.0), L(3), L(4), L(5)};
    EXPECT_EQ(typedmess(x, gensym("foo"), 5, in), nullptr);
    EXPECT_EQ(g_calls, 0);
    ASSERT_EQ(posts.lines().size(), 1u);
    // 69921 is 0x11121, one hex digit per argument with the first one lowest: 2 for the float in
    // second place, 1 for each word. Nine words below give 0x111111111 in the same way.
    EXPECT_EQ(posts.lines()[0].text, "foo: 69921: unknown argument combination");
    EXPECT_EQ(posts.lines()[0].kind, POST_KIND_ERROR);

    // The code counts every atom, so nine words are refused as well.
    posts.clear();
    std::vector<t_atom> nine(9, L(1));
    EXPECT_EQ(funcall(M(record_free<>), gensym("bar"), 9, nine.data()), nullptr);
    EXPECT_EQ(posts.texts(),
              std::vector<std::string>{"bar: 4581298449: unknown argument combination"});
    EXPECT_EQ(g_calls, 0);
}

// ---- the creator object ----

namespace {

// Puts a creator of the test's own in place of the real one for its lifetime.
class CreatorStandIn {
public:
    // Copies both globals before changing them. The creator object then points into the method
    // list of c, so that class must outlive this object.
    explicit CreatorStandIn(t_class* c) : saved_(g_kiv_qnewobj), saved_newest_(g_kiv_newest)
    {
        g_kiv_qnewobj.messlist = &c->c_messlist[1];
        g_kiv_qnewobj.magic = KIV_OBJECT_MAGIC;
    }
    // Being a destructor, this also runs when a failed ASSERT leaves the test early, so later
    // tests find the real creator again.
    ~CreatorStandIn()
    {
        g_kiv_qnewobj = saved_;
        g_kiv_newest = saved_newest_;
    }

private:
    t_object saved_;
    t_object* saved_newest_;
};

// Like record_gimme without a receiver, but it keeps just the selector and the count, so g_args
// has two entries whatever the atoms are.
void* make_free_gimme(t_symbol* s, long ac, t_atom*)
{
    g_self = nullptr;
    g_calls++;
    g_args.clear();
    seen(s);
    seen((t_atom_long)ac);
    return (void*)(t_ptr_int)0xbeef;
}

}  // namespace

TEST_F(Typed, CreatorMethodsAreCalledWithoutReceiverAndRecordTheNewest)
{
    t_class* c = test_keepclass(class_new(unique_name("typed_creator").c_str(), nullptr, nullptr,
                                          sizeof(t_object), nullptr, 0));
    class_addmethod(c, M(make_free_gimme), "anything", A_GIMME, 0);
    class_addmethod(c, M(record_free<t_atom_long, double>), "made", A_LONG, A_DEFFLOAT, 0);
    CreatorStandIn creator(c);

    t_atom in[2] = {L(3), F(0.5)};
    // Cleared so that the value seen after the call must come from it.
    g_kiv_newest = nullptr;
    EXPECT_EQ(typedmess(&g_kiv_qnewobj, gensym("made"), 2, in), (void*)(t_ptr_int)0xc0de);
    // What the creator method returned is kept as the newest object. Here that is a mere mark, so
    // it may be compared but not followed.
    EXPECT_EQ(g_kiv_newest, (t_object*)(t_ptr_int)0xc0de);
    ASSERT_EQ(g_args.size(), 2u);
    EXPECT_EQ(g_args[0].l, 3);
    EXPECT_EQ(g_args[1].d, 0.5);

    g_kiv_newest = nullptr;
    // The class has no method of this name, so "anything" takes it and receives the name as its
    // selector. Its result is recorded as the newest in the same way.
    EXPECT_EQ(typedmess(&g_kiv_qnewobj, gensym("someclass"), 2, in), (void*)(t_ptr_int)0xbeef);
    EXPECT_EQ(g_kiv_newest, (t_object*)(t_ptr_int)0xbeef);
    ASSERT_EQ(g_args.size(), 2u);
    EXPECT_EQ(g_args[0].l, (t_atom_long)(t_ptr_int)gensym("someclass"));
    EXPECT_EQ(g_args[1].l, 2);
}
