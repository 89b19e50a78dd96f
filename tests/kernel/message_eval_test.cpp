// message_eval_test.cpp: evaluating atoms as message text (receivers, commas
// and semicolons, dollar arguments, the choice of selector and the errors),
// dollar-symbol words, and the atoms built from a type string.

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "kernel/dispatch_internal.h"
#include "kernel/symbols_internal.h"
#include "kiv/kernel.h"
#include "object/object_test_support.h"
#include "support/atom_builders.h"
#include "support/post_capture.h"

namespace {

// The t_object comes first, so a pointer to a Receiver can also be used as a pointer to its
// object. The name is borrowed and must outlive the receiver; the tests pass literals.
struct Receiver {
    t_object ob;
    const char* name;
};

// Every handler adds one line here, in the order the messages arrive, so comparing the whole
// vector checks receiver, selector, arguments and order together.
std::vector<std::string> g_log;
long g_last_count = 0;

// Floats are written with two decimals, so 1.5 appears as "1.50" in the expected lines. Types
// other than long, float and symbol become "?".
std::string atom_text(const t_atom& a)
{
    char text[64];
    switch (a.type) {
    case A_LONG:
        snprintf(text, sizeof text, "%lld", (long long)a.value.w_long);
        return text;
    case A_FLOAT:
        snprintf(text, sizeof text, "%.2f", a.value.w_float);
        return text;
    case A_SYM:
        return a.value.w_sym->name;
    default:
        return "?";
    }
}

// Returns the receiver, as the other handlers do, so that the result of aeval tells which object
// took the last message.
void* receiver_int(Receiver* x, t_atom_long v)
{
    g_log.push_back(std::string(x->name) + " int " + std::to_string(v));
    return x;
}

void* receiver_float(Receiver* x, double v)
{
    char text[64];
    snprintf(text, sizeof text, "%.2f", v);
    g_log.push_back(std::string(x->name) + " float " + text);
    return x;
}

void* receiver_bar(Receiver* x)
{
    g_log.push_back(std::string(x->name) + " bar");
    return x;
}

// Serves both "list" and "anything", so the selector is logged as received: "foo list 5 6" for
// numbers, "foo bang" for a word without a method of its own.
void* receiver_gimme(Receiver* x, t_symbol* s, long ac, t_atom* av)
{
    std::string line = std::string(x->name) + " " + s->name;
    for (long i = 0; i < ac; i++)
        line += " " + atom_text(av[i]);
    g_log.push_back(line);
    g_last_count = ac;
    return x;
}

t_class* receiver_class()
{
    // Built on the first call and kept for the whole run, so the class is registered once however
    // many receivers are made.
    static t_class* c = [] {
        t_class* k = class_new("message_eval_receiver", nullptr, nullptr, sizeof(Receiver),
                               nullptr, 0);
        class_addmethod(k, M(receiver_int), "int", A_LONG, 0);
        class_addmethod(k, M(receiver_float), "float", A_FLOAT, 0);
        class_addmethod(k, M(receiver_gimme), "list", A_GIMME, 0);
        class_addmethod(k, M(receiver_bar), "bar", 0);
        // Catches words that have no method, such as "bang", so they are logged instead of lost.
        class_addmethod(k, M(receiver_gimme), "anything", A_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Fills the value as a long whatever the type is, which is enough for separators and for made-up
// types such as 99.
t_atom T(short type, t_atom_long value = 0)
{
    t_atom a;
    a.type = type;
    a.value.w_long = value;
    return a;
}
t_atom D(t_atom_long n) { return T(A_DOLLAR, n); }
// Holds the whole word, digit included, as a symbol: "1_foo" is joined with argument 1 only when
// the text is evaluated.
t_atom DS(const char* word)
{
    t_atom a;
    a.type = A_DOLLSYM;
    a.value.w_sym = gensym(word);
    return a;
}
const t_atom SEMI = T(A_SEMI);
const t_atom COMMA = T(A_COMMA);

// Two receivers bound to ev_foo and ev_baz for each test.
struct Eval : ::testing::Test {
    void SetUp() override
    {
        foo = make("foo");
        baz = make("baz");
        // Message text finds its receiver through the symbol's thing, so this makes the words
        // ev_foo and ev_baz usable as receivers.
        gensym("ev_foo")->thing = &foo->ob;
        gensym("ev_baz")->thing = &baz->ob;
        g_log.clear();
    }
    void TearDown() override
    {
        // The bindings are cleared before the objects are freed, as the symbols stay around after
        // the test and would otherwise point to freed memory.
        gensym("ev_foo")->thing = nullptr;
        gensym("ev_baz")->thing = nullptr;
        object_free(foo);
        object_free(baz);
    }
    static Receiver* make(const char* name)
    {
        auto* x = (Receiver*)object_alloc(receiver_class());
        x->name = name;
        return x;
    }
    Receiver* foo = nullptr;
    Receiver* baz = nullptr;
};

}  // namespace

TEST_F(Eval, MessagesGoToTheirReceiversAndTheLastResultIsReturned)
{
    // A comma ends a message but keeps the receiver, so "bar" still goes to foo; after a semicolon
    // the next atom names a new one. Two numbers arrive as a list and a single long as int.
    std::vector<t_atom> text = {S("ev_foo"), L(1), L(2), COMMA, S("bar"), SEMI, S("ev_baz"), L(3)};
    PostCapture posts;
    EXPECT_EQ(aeval((long)text.size(), text.data(), 0, nullptr, nullptr), baz);
    EXPECT_EQ(g_log, (std::vector<std::string>{"foo list 1 2", "foo bar", "baz int 3"}));
    EXPECT_TRUE(posts.lines().empty());
}

TEST_F(Eval, TextsAndWhatTheySend)
{
    t_object* obj = &foo->ob;
    struct Case {
        const char* what;
        std::vector<t_atom> text;
        std::vector<t_atom> args;  // entry 0 is the dollar-zero value
        bool given_receiver;       // foo receives until the first semicolon
        std::vector<std::string> sent;
        std::vector<std::string> posted;
    };
    // The first atom after the receiver picks the selector: one number alone is int or float, a
    // number with more is a list, and a symbol is the selector itself. A bad receiver drops the
    // atoms up to the next separator, after which a receiver is looked for again. For an argument
    // out of range the message is still sent, with the dollar word in it, but a bad atom such as
    // an object cancels its message.
    const Case cases[] = {
        {"leading separators", {SEMI, COMMA, S("ev_foo"), L(5)}, {}, false, {"foo int 5"}, {}},
        {"a float alone", {S("ev_foo"), F(1.5)}, {}, false, {"foo float 1.50"}, {}},
        {"numbers", {S("ev_foo"), L(5), L(6)}, {}, false, {"foo list 5 6"}, {}},
        {"a number and more", {S("ev_foo"), F(2.5), S("x")}, {}, false, {"foo list 2.50 x"}, {}},
        {"a receiver alone", {S("ev_foo"), SEMI, S("ev_baz"), L(1)}, {}, false, {"baz int 1"}, {}},
        {"no such object",
         {S("nobody"), L(1), L(2), SEMI, S("ev_foo"), S("bang")},
         {},
         false,
         {"foo bang"},
         {"nobody: no such object"}},
        {"a number as receiver",
         {L(5), S("bang"), SEMI, S("ev_foo"), S("bar")},
         {},
         false,
         {"foo bar"},
         {"5: not a symbol"}},
        {"a float as receiver", {F(1.5), S("bang")}, {}, false, {}, {"?: not a symbol"}},
        {"a failed receiver skips to the comma",
         {S("nobody"), L(1), COMMA, L(2)},
         {},
         false,
         {},
         {"nobody: no such object", "2: not a symbol"}},
        {"a dollar receiver", {D(1), S("bang")}, {L(0), S("ev_foo")}, false, {"foo bang"}, {}},
        {"a dollar receiver that is a long", {D(1), S("bang")}, {L(0), L(7)}, false, {},
         {"7: not a symbol"}},
        {"a dollar receiver that is a float", {D(1), S("bang")}, {L(0), F(2.5)}, false, {},
         {"2.50: not a symbol"}},
        {"a dollar receiver out of range", {D(3), S("bang")}, {L(0), S("ev_foo")}, false, {},
         {"$3: argument out of range"}},
        {"dollar zero never names a receiver", {D(0), S("bang")}, {S("ev_foo")}, false, {},
         {"$0: argument out of range"}},
        {"a dollar-symbol receiver", {DS("1_foo"), S("bang")}, {L(0), S("ev")}, false,
         {"foo bang"}, {}},
        {"a dollar-symbol receiver out of range", {DS("2_foo"), S("bang")}, {L(0), S("ev")},
         false, {}, {"$2_foo: argument out of range"}},
        {"dollar arguments", {S("ev_foo"), D(1), D(2)}, {L(0), L(4), S("x")}, false,
         {"foo list 4 x"}, {}},
        {"a dollar argument out of range", {S("ev_foo"), D(2)}, {L(0), L(1)}, false,
         {"foo $2"}, {"\"$\" variable out of range (2)"}},
        {"a dollar-symbol argument", {S("ev_foo"), DS("1-x")}, {L(0), L(7)}, false,
         {"foo 7-x"}, {}},
        {"a dollar-symbol argument out of range", {S("ev_foo"), DS("5-x")}, {L(0), L(7)}, false,
         {"foo 5-x"}, {"\"$\" symbol variable out of range"}},
        {"placeholders of old text", {S("ev_foo"), S("#i1"), S("#f2")}, {}, false,
         {"foo list 0 0.00"}, {}},
        {"what only looks like a placeholder", {S("ev_foo"), S("#i0"), S("#x1")}, {}, false,
         {"foo #i0 #x1"}, {}},
        {"an object in the text",
         {S("ev_foo"), L(1), O(obj), L(2), SEMI, S("ev_baz"), L(3)},
         {},
         false,
         {"baz int 3"},
         {"bad argument (4)"}},
        {"an unknown atom type", {S("ev_foo"), T(99, 1), COMMA, S("bar")}, {}, false,
         {"foo bar"}, {"bad argument (99)"}},
        {"a type-0 atom ends the text", {S("ev_foo"), L(1), T(A_NOTHING), S("ev_baz"), L(3)}, {},
         false, {"foo int 1"}, {}},
        {"a given receiver", {L(5)}, {}, true, {"foo int 5"}, {}},
        {"a given receiver until the semicolon", {S("bar"), COMMA, L(3), SEMI, S("ev_baz"), L(1)},
         {}, true, {"foo bar", "foo int 3", "baz int 1"}, {}},
        {"badly formed", {D(1)}, {L(0), O(obj)}, true, {}, {"badly formed message"}},
    };
    for (const Case& c : cases) {
        // All cases share the fixture's receivers, so the log is emptied to keep one case out of
        // the next.
        g_log.clear();
        std::vector<t_atom> text = c.text;
        std::vector<t_atom> args = c.args;
        PostCapture posts;
        // The count includes entry 0, so {L(0), L(7)} is passed as 2 and $1 means the 7. Without a
        // given receiver the first atom of the text has to name one.
        aeval((long)text.size(), text.data(), (short)args.size(), args.data(),
              c.given_receiver ? &foo->ob : nullptr);
        EXPECT_EQ(g_log, c.sent) << c.what;
        EXPECT_EQ(posts.texts(), c.posted) << c.what;
        for (const PostedLine& line : posts.lines()) {
            // Each complaint is posted as an error and without an object, even when a receiver was
            // known.
            EXPECT_EQ(line.obj, nullptr) << c.what;
            EXPECT_EQ(line.kind, POST_KIND_ERROR) << c.what;
        }
    }
}

TEST_F(Eval, ResultIsThatOfTheLastMessageSent)
{
    std::vector<t_atom> text = {S("ev_foo"), L(1), SEMI, S("nobody"), L(2)};
    PostCapture posts;
    // The second message has no receiver and is not sent, so the result of the first is kept
    // rather than replaced by null.
    EXPECT_EQ(aeval((long)text.size(), text.data(), 0, nullptr, nullptr), foo);
    std::vector<t_atom> nothing = {SEMI, COMMA};
    EXPECT_EQ(aeval((long)nothing.size(), nothing.data(), 0, nullptr, nullptr), nullptr);
    // An empty text sends nothing even with a receiver given, so the result is null and not that
    // receiver.
    EXPECT_EQ(aeval(0, nullptr, 0, nullptr, &foo->ob), nullptr);
}

TEST_F(Eval, LongTextsAreSentWhole)
{
    std::vector<t_atom> text = {S("ev_foo")};
    for (int i = 0; i < 300; i++)
        text.push_back(L(i));
    // SetUp does not reset this counter, so it is cleared here to keep a count from an earlier
    // test from passing.
    g_last_count = 0;
    aeval((long)text.size(), text.data(), 0, nullptr, nullptr);
    EXPECT_EQ(g_last_count, 300);
    ASSERT_EQ(g_log.size(), 1u);
    // The first 18 characters are enough to show that the arguments start at 0 and keep their
    // order; the count above covers the rest.
    EXPECT_EQ(g_log[0].substr(0, 18), "foo list 0 1 2 3 4");
}

// ---- dollar-symbol words ----

TEST(Dollsym, TheArgumentIsPutInFrontOfTheRest)
{
    struct Case {
        const char* word;
        std::vector<t_atom> args;
        const char* expected;  // null: no word
    };
    // The leading digit picks the argument and is replaced by its text: "1-foo" with 7 gives
    // "7-foo", and 2.5 is written as "2.50". "2-foo" needs a third entry and gets none. In "/x"
    // the first character lies just before '0', so it would count as index -1.
    const Case cases[] = {
        {"1-foo", {L(0), L(7)}, "7-foo"},
        {"0-x", {L(1001)}, "1001-x"},
        {"1", {L(0), S("abc")}, "abc"},
        {"1x", {L(0), F(2.5)}, "2.50x"},
        {"2-foo", {L(0), L(7)}, nullptr},
        {"1-foo", {}, nullptr},
        {"/x", {L(0), L(7)}, nullptr},
    };
    for (const Case& c : cases) {
        std::vector<t_atom> args = c.args;
        // gensym gives the same pointer for the same text, so comparing pointers below compares
        // the words.
        t_symbol* s = getdollsym(gensym(c.word), (short)args.size(), args.data());
        if (c.expected)
            EXPECT_EQ(s, gensym(c.expected)) << c.word;
        else
            EXPECT_EQ(s, nullptr) << c.word;
    }
}

TEST(Dollsym, OnlyADigitNamesAnArgument)
{
    // 'a' - '0' is 49: read as an index it would pick argument 49.
    std::vector<t_atom> args(60, L(5));
    EXPECT_EQ(getdollsym(gensym("a-foo"), (short)args.size(), args.data()), nullptr);
    // '~' - '0' is 78, which is past the 60 arguments. With 'a' the index would be in range, so
    // only a check for a digit can refuse it.
    EXPECT_EQ(getdollsym(gensym("~"), (short)args.size(), args.data()), nullptr);
}

TEST(Dollsym, WordsLongerThanTheBufferAreJoinedWhole)
{
    // 1500 characters from the argument and 5 from the word must come out as one symbol of 1505,
    // with nothing cut off.
    const std::string head(1500, 'h');
    t_atom args[2] = {L(0), S(head.c_str())};
    t_symbol* s = getdollsym(gensym("1-tail"), 2, args);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::string(s->name), head + "-tail");
}

// ---- atoms from a type string ----

namespace {

// Passes its own variable arguments on as a va_list and copies the atoms that were filled in.
// Nothing checks the values against the letters, so each call must pass one value of the right
// kind for each letter that takes one.
std::vector<t_atom> atoms_of(const char* types, ...)
{
    t_atom out[32];
    va_list ap;
    va_start(ap, types);
    long n = atoms_fromtypes(types, ap, out, 32);
    va_end(ap);
    return std::vector<t_atom>(out, out + n);
}

}  // namespace

TEST(TypeString, EachLetterTakesItsValueAndOthersAreSkipped)
{
    t_object dummy = {};
    // The letters l, f, s and o each take one value; '-', the space and '?' take none, so four
    // values make four atoms. If a skipped character used up a value, all later atoms would be
    // wrong.
    std::vector<t_atom> a = atoms_of("l-f s?o", -5, 0.1, gensym("sym"), &dummy);
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(a[0].type, A_LONG);
    EXPECT_EQ(a[0].value.w_long, -5);
    EXPECT_EQ(a[1].type, A_FLOAT);
    // 0.1 passed through single precision is about 0.1000000015, so comparing with a plain 0.1
    // would fail.
    EXPECT_EQ(a[1].value.w_float, (double)0.1f);  // rounded to single precision
    EXPECT_EQ(a[2].type, A_SYM);
    EXPECT_EQ(a[2].value.w_sym, gensym("sym"));
    EXPECT_EQ(a[3].type, A_OBJ);
    EXPECT_EQ(a[3].value.w_obj, &dummy);
}

TEST(TypeString, AtMostThirtyTwoAtoms)
{
    // 33 values are passed for an array of 32, so the last one must be dropped and not written
    // past the end: a[31] holds 32.
    std::vector<t_atom> a =
        atoms_of("lllllllllllllllllllllllllllllllll", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13,
                 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33);
    ASSERT_EQ(a.size(), 32u);
    EXPECT_EQ(a[31].value.w_long, 32);
    EXPECT_TRUE(atoms_of(nullptr).empty());
}
