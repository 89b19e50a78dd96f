// atombuf_test.cpp: the object box's atom block: text in and out with the
// object-box parse flags, typed-symbol conversion, saving, evaluation with
// arguments, argument markers and the table reader.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "kernel/atombuf_internal.h"
#include "kernel/binbuf_internal.h"
#include "kiv/message_text.h"
#include "kiv/kernel.h"
#include "kiv/memory.h"
#include "object/object_test_support.h"
#include "support/atom_builders.h"
#include "support/post_capture.h"

namespace {

// Sets the type and raw payload directly, for atoms that have no value or just a number: T(A_SEMI)
// is a semicolon, T(A_DOLLAR, 2) stands for $2.
t_atom T(short type, t_atom_long value = 0)
{
    t_atom a;
    a.type = type;
    a.value.w_long = value;
    return a;
}

// The handle holds exactly the text's bytes with no terminating zero, so its length has to travel
// beside it. Empty text skips the copy, and the caller frees the handle.
t_handle handle_of(const std::string& text)
{
    t_handle h = sysmem_newhandle(static_cast<long>(text.size()));
    if (!text.empty())
        std::memcpy(*h, text.data(), text.size());
    return h;
}

// x starts null because the reader creates the block itself and stores it through the pointer. The
// text handle is freed before any atom is looked at, so the block has to stand without it. The
// caller frees the block.
t_atombuf* from_text(const std::string& text, long flags)
{
    t_atombuf* x = nullptr;
    t_handle h = handle_of(text);
    atombuf_text_flags(&x, h, static_cast<long>(text.size()), flags);
    sysmem_freehandle(h);
    return x;
}

// The handle starts with no bytes and the call must grow it. size starts at -1 so that a call that
// leaves it unset can't pass, and it must equal the handle's size: no slack and no terminator is
// counted.
std::string to_text(t_atombuf* x, long flags)
{
    t_handle h = sysmem_newhandle(0);
    long size = -1;
    EXPECT_EQ(atombuf_totext_flags(x, h, &size, flags), 0);
    EXPECT_EQ(size, sysmem_handlesize(h));
    std::string text(*h, static_cast<size_t>(size));
    sysmem_freehandle(h);
    return text;
}

// A failed ASSERT here leaves this helper but not the test that called it. Payloads are compared
// as the long in the value union, so symbols match by pointer and floats by their stored bits.
void expect_atoms(const t_atombuf* x, const std::vector<t_atom>& want)
{
    ASSERT_EQ(x->a_argc, static_cast<t_atom_long>(want.size()));
    for (size_t i = 0; i < want.size(); i++) {
        EXPECT_EQ(x->a_argv[i].type, want[i].type) << i;
        // A separator is told by its type alone, so whatever its payload holds is not compared.
        if (want[i].type == A_SEMI || want[i].type == A_COMMA)
            continue;
        EXPECT_EQ(x->a_argv[i].value.w_long, want[i].value.w_long) << i;
    }
}

// The name goes in without its leading dollar: DS("1-x") is written out as $1-x.
t_atom DS(const char* name)
{
    t_atom a;
    a.type = A_DOLLSYM;
    a.value.w_sym = gensym(name);
    return a;
}

}  // namespace

// A block without atoms is still a real block that must be freed. Reading from it returns 1, the
// code for no atom, where a delivered atom gives 0.
TEST(Atombuf, NoAtomsOrANegativeCountGiveAnEmptyBlock)
{
    for (long n : {0L, -3L}) {
        t_atombuf* x = atombuf_new(n, nullptr);
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(atombuf_count(x), 0) << n;
        t_atom a;
        EXPECT_EQ(atombuf_firstatom(x, &a), 1) << n;
        long i = 0;
        EXPECT_EQ(atombuf_next(x, &i, &a), 1) << n;
        EXPECT_EQ(atombuf_misc(x), 0) << n;
        atombuf_free(x);
    }
}

// The index i is the whole state of the walk: it belongs to the caller, starts at 0 and moves on
// with each atom delivered.
TEST(Atombuf, NextWalksTheAtomsAndSubstStaysWithinTheCount)
{
    t_atom in[] = {L(1), S("b")};
    t_atombuf* x = atombuf_new(2, in);
    t_atom a = L(9);
    // With two atoms the valid indexes are 0 and 1, so 2 is the first one past the end. Of the
    // three calls, the one for index 0 is the one that changes the block.
    atombuf_subst(x, &a, 2);   // past the end: ignored
    atombuf_subst(x, &a, -1);
    atombuf_subst(x, &a, 0);
    long i = 0;
    t_atom out;
    ASSERT_EQ(atombuf_next(x, &i, &out), 0);
    EXPECT_EQ(out.value.w_long, 9);
    ASSERT_EQ(atombuf_next(x, &i, &out), 0);
    EXPECT_EQ(out.value.w_sym, gensym("b"));
    // The cursor now equals the count, which is what makes the next call return 1.
    EXPECT_EQ(i, 2);
    EXPECT_EQ(atombuf_next(x, &i, &out), 1);
    atombuf_free(x);
}

// With flags 3, "$i1" stays a plain symbol and the semicolon sticks to the number before it, so
// "1;" is one symbol rather than a long and a separator. That is what lets the text come back
// character for character.
TEST(Atombuf, ObjectBoxTextKeepsItsSeparatorsInsideSymbols)
{
    const std::string text = "expr $i1 + 1; foo";
    t_atombuf* x = from_text(text, 3);
    expect_atoms(x, {S("expr"), S("$i1"), S("+"), S("1;"), S("foo")});
    EXPECT_EQ(to_text(x, 3), text);
    atombuf_free(x);
}

// Separators follow the atom before them without a space; a semicolon is followed by a carriage
// return, a comma by a space. The float 2.0 is written "2." so that it can't be taken for the long
// 2.
TEST(Atombuf, TextIsWrittenAsTheBinbufWritesIt)
{
    t_atom in[] = {S("a"), L(1), F(2.0), T(A_SEMI), S("b"), F(1.5), T(A_COMMA), S("c"),
                   T(A_DOLLAR, 2), DS("1-x"), S("x;y"), T(A_SEMI)};
    t_atombuf* x = atombuf_new(12, in);
    // The flags decide the escape: with 0 the semicolon inside the symbol x;y gets a backslash,
    // which sets it apart from the real separator after it. With 3 it is written bare.
    EXPECT_EQ(to_text(x, 0), "a 1 2.;\rb 1.5, c $2 $1-x x\\;y;\r");
    EXPECT_EQ(to_text(x, 3), "a 1 2.;\rb 1.5, c $2 $1-x x;y;\r");
    atombuf_free(x);
}

// The point in "2." is enough to make a float, and the carriage return only parts the atoms,
// leaving none of its own.
TEST(Atombuf, TextReadsBackIntoTheSameAtoms)
{
    t_atombuf* x = from_text("a 1 2.;\rb 1.5, c", 0);
    expect_atoms(x, {S("a"), L(1), F(2.0), T(A_SEMI), S("b"), F(1.5), T(A_COMMA), S("c")});
    atombuf_free(x);
}

TEST(Atombuf, EmptyTextGivesAnEmptyBlockAndNoText)
{
    t_atombuf* x = from_text("   ", 0);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(atombuf_count(x), 0);
    EXPECT_EQ(to_text(x, 0), "");
    atombuf_free(x);
}

// Texts used to keep only their last 4,096 atoms.
TEST(Atombuf, TextLongerThanOneBatchIsKeptWhole)
{
    // Two full batches of 4096 and five atoms more, 8197 in all. Each atom's value is its own
    // position, so a lost, doubled or moved atom shows at once.
    const long n = 4096 * 2 + 5;
    std::string text;
    for (long i = 0; i < n; i++)
        text += std::to_string(i) + " ";
    PostCapture cap;
    t_atombuf* x = from_text(text, 0);
    ASSERT_EQ(x->a_argc, n);
    for (long i = 0; i < n; i++) {
        ASSERT_EQ(x->a_argv[i].type, A_LONG) << i;
        ASSERT_EQ(x->a_argv[i].value.w_long, i) << i;
    }
    EXPECT_TRUE(cap.texts().empty());
    atombuf_free(x);
}

// The block's room doubles as it fills: counts on either side of each
// doubling and of each batch come back whole and in order, and the block
// is left at the size of what was read, short texts and long alike (every
// box of a patcher keeps its text for as long as it lives).
TEST(Atombuf, TextsAroundTheBlocksGrowthPointsAreKeptWhole)
{
    // Every count stands for a word and a number, so the block gets twice as many atoms: 2047,
    // 2048 and 2049 give 4094, 4096 and 4098, on either side of 4096.
    const long counts[] = {1, 2, 100, 2047, 2048, 2049, 4095, 4096, 4097, 8191, 8192, 8193, 3 * 4096, 3 * 4096 + 1,
                           16384, 16385, 5 * 4096 + 7};
    for (long n : counts) {
        std::string text;
        for (long i = 0; i < n; i++)
            text += "w" + std::to_string(i % 7) + " " + std::to_string(i) + " ";
        t_atombuf* x = from_text(text, 0);
        ASSERT_NE(x, nullptr) << n;
        ASSERT_EQ(x->a_argc, 2 * n) << n;
        // One t_atom_long for the count, then the atoms. An exact match means that room gained by
        // doubling was given back.
        EXPECT_EQ(sysmem_ptrsize(x), (long)(sizeof(t_atom_long) + 2 * n * sizeof(t_atom))) << n;
        for (long i = 0; i < n; i++) {
            ASSERT_EQ(x->a_argv[2 * i].type, A_SYM) << n << " " << i;
            ASSERT_STREQ(x->a_argv[2 * i].value.w_sym->name, ("w" + std::to_string(i % 7)).c_str());
            ASSERT_EQ(x->a_argv[2 * i + 1].type, A_LONG) << n << " " << i;
            ASSERT_EQ(x->a_argv[2 * i + 1].value.w_long, i) << n << " " << i;
        }
        atombuf_free(x);
    }
}

// Each thread reads through buffers of its own: two threads reading at
// once must not see each other's tokens.
TEST(Atombuf, TextsReadOnTwoThreadsAtOnceStayTheirOwn)
{
    // Reads the same text up to 300 times and stops at the first mismatch. The result goes out
    // through ok, one bool for each thread.
    auto reader = [](long base, bool* ok) {
        std::string text;
        for (long i = 0; i < 40; i++)
            text += std::to_string(base + i) + " word" + std::to_string(base + i) + " ";
        for (int round = 0; round < 300 && *ok; round++) {
            t_atombuf* x = from_text(text, 0);
            *ok = x && x->a_argc == 80;
            // ok already holds the check for a block of 80 atoms, 40 numbers and 40 words, so no
            // index here can run past the end.
            for (long i = 0; *ok && i < 40; i++) {
                const t_atom& n = x->a_argv[2 * i];
                const t_atom& w = x->a_argv[2 * i + 1];
                *ok = n.type == A_LONG && n.value.w_long == base + i && w.type == A_SYM &&
                      std::string(w.value.w_sym->name) == "word" + std::to_string(base + i);
            }
            if (x)
                atombuf_free(x);
        }
    };
    bool first = true, second = true;
    // The bases give the threads separate ranges, 1000 to 1039 and 5000 to 5039, so a token from
    // the other thread can't pass for one's own.
    std::thread a(reader, 1000, &first);
    std::thread b(reader, 5000, &second);
    // Both threads must have ended before the bools are read, since each writes its own without a
    // lock.
    a.join();
    b.join();
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
}

// Start 0 with count 0 converts the whole block here. A symbol that begins with a comma becomes
// just the separator, so the rest of ",tail" is dropped, and a backslash is removed: a\b becomes
// ab.
TEST(Atombuf, SetConvertsTypedSymbols)
{
    t_atom in[] = {S("$1"), S("$1-x"), S(";"), S("a\\b"), S(",tail"), L(4)};
    t_atombuf* x = atombuf_new(6, in);
    atombuf_set(x, 0, 0);
    expect_atoms(x, {T(A_DOLLAR, 1), DS("1-x"), T(A_SEMI), S("ab"), T(A_COMMA), L(4)});
    atombuf_free(x);
}

TEST(Atombuf, SetConvertsOnlyTheRangeGiven)
{
    t_atom in[] = {S(";"), S(";"), S(";")};
    t_atombuf* x = atombuf_new(3, in);
    // The range begins at index 1, so the first semicolon stays a symbol. The 5 reaches beyond the
    // three atoms, and conversion stops at the last one.
    atombuf_set(x, 1, 5);
    expect_atoms(x, {S(";"), T(A_SEMI), T(A_SEMI)});
    atombuf_free(x);
}

TEST(Atombuf, SavedAtomsReadBackAsTheAtomsSaved)
{
    t_atom in[] = {T(A_SEMI), T(A_DOLLAR, 2), T(A_COMMA), DS("1-x"), S("x;y"), S("plain"), L(7),
                   F(0.5)};
    t_atombuf* x = atombuf_new(8, in);
    t_atom saved[8];
    // The 100 is far more than the eight slots of saved; the block's own count is what limits the
    // writing.
    atombuf_save(x, saved, 100);
    const char* names[] = {";", "$2", ",", "$1-x", "x\\;y", "plain"};
    for (int i = 0; i < 6; i++) {
        ASSERT_EQ(saved[i].type, A_SYM) << i;
        EXPECT_STREQ(saved[i].value.w_sym->name, names[i]) << i;
    }
    t_atombuf* back = atombuf_new(8, saved);
    // Saving turned the typed atoms into symbols, so the new block holds the symbol "$2" until
    // this call converts it back. The backslash in "x\;y" keeps that text one symbol on the way.
    atombuf_set(back, 0, 0);
    expect_atoms(back, {T(A_SEMI), T(A_DOLLAR, 2), T(A_COMMA), DS("1-x"), S("x;y"), S("plain"),
                        L(7), F(0.5)});
    atombuf_free(back);
    atombuf_free(x);
}

// The values 11, 12 and 13 mark slots that were not written. The object atom leaves its slot as it
// was but still uses up its position, so "a" lands in slot 1.
TEST(Atombuf, SaveLeavesObjectSlotsAndSlotsPastTheCountAlone)
{
    int dummy = 0;
    t_atom in[] = {O(&dummy), S("a")};
    t_atombuf* x = atombuf_new(2, in);
    t_atom out[3] = {L(11), L(12), L(13)};
    atombuf_save(x, out, 3);
    EXPECT_EQ(out[0].type, A_LONG);
    EXPECT_EQ(out[0].value.w_long, 11);
    EXPECT_EQ(out[1].value.w_sym, gensym("a"));
    EXPECT_EQ(out[2].value.w_long, 13);
    atombuf_free(x);
}

// The result is a sum of two bits: 1 when the first word is p or patcher, 2 when a separator has
// atoms after it. "p a ; b" gives 3, while the closing semicolon in "a b ;" adds nothing.
TEST(Atombuf, MiscTellsPatchersAndInnerSeparators)
{
    struct Case { const char* text; long misc; };
    const Case cases[] = {
        {"p foo", 1}, {"patcher", 1}, {"a ; b", 2}, {"a , b", 2}, {"a b ;", 0}, {"p a ; b", 3},
        {"foo", 0},
    };
    for (const auto& c : cases) {
        t_atombuf* x = from_text(c.text, 0);
        EXPECT_EQ(atombuf_misc(x), c.misc) << c.text;
        atombuf_free(x);
    }
}

TEST(Atombuf, AppendPrependAndReplaceMakeNewBlocksOfConvertedAtoms)
{
    t_atom first[] = {S("a\\b")};
    t_atombuf* x = atombuf_new(1, first);
    t_atom more[] = {S("$2"), S(";")};
    // The address of x is passed because the call puts a new block there; a copy of the old
    // pointer must not be used afterwards.
    atombuf_append(&x, nullptr, 2, more);
    // The old atoms are not converted again.
    expect_atoms(x, {S("a\\b"), T(A_DOLLAR, 2), T(A_SEMI)});
    t_atom front[] = {S(",")};
    atombuf_prepend(&x, nullptr, 1, front);
    expect_atoms(x, {T(A_COMMA), S("a\\b"), T(A_DOLLAR, 2), T(A_SEMI)});
    atombuf_prepend(&x, nullptr, 0, nullptr);
    expect_atoms(x, {T(A_COMMA), S("a\\b"), T(A_DOLLAR, 2), T(A_SEMI)});
    t_atom whole[] = {S("x\\y"), L(3)};
    // Replacing converts all it is given, so the backslash goes from "x\y", whereas the old "a\b"
    // kept its own through the append and prepends above.
    atombuf_replace(&x, nullptr, 2, whole);
    expect_atoms(x, {S("xy"), L(3)});
    atombuf_free(x);
}

TEST(Atombuf, PoundArgumentsAreReplaced)
{
    t_atom in[] = {S("#1"), S("#2-x"), S("plain")};
    t_atombuf* x = atombuf_new(3, in);
    // Slot 0 is not reached by a marker in this test: #1 takes args[1] and #2 takes args[2]. The
    // caller has to supply that leading atom.
    t_atom args[] = {L(0), S("first"), L(5)};
    EXPECT_EQ(atombuf_replacepoundargs(x, 3, args), 1);
    expect_atoms(x, {S("first"), S("5-x"), S("plain")});
    // The first pass left no markers, so there is nothing to replace and the result is 0.
    EXPECT_EQ(atombuf_replacepoundargs(x, 3, args), 0);
    atombuf_free(x);
}

// Both forms of marker are filled in, the typed A_DOLLAR atom and the symbol "$2". The three
// arguments end at index 2, so $4 has none.
TEST(Atombuf, DollarArgumentsKeepMissingOnesWhenAsked)
{
    t_atom in[] = {T(A_DOLLAR, 1), T(A_DOLLAR, 4), S("$2")};
    t_atombuf* x = atombuf_new(3, in);
    t_atom args[] = {L(0), L(10), S("two")};
    EXPECT_EQ(atombuf_replaceargs(x, 3, args, '$', 1), 1);
    EXPECT_EQ(x->a_argv[0].type, A_LONG);
    EXPECT_EQ(x->a_argv[0].value.w_long, 10);
    EXPECT_EQ(x->a_argv[2].value.w_sym, gensym("two"));
    atombuf_free(x);
}

namespace {

// The object header has to come first, so that a pointer to a Recorder is also a pointer to its
// t_object.
struct Recorder {
    t_object ob;
};

// Shared by all recorders, so a test must clear it before it sends.
std::vector<std::string> g_sent;

// Adds one line for each message, the selector and then its atoms parted by spaces. It returns the
// receiver so that a test can follow the result back through the evaluation.
void* recorder_gimme(Recorder* x, t_symbol* s, long ac, t_atom* av)
{
    std::string line = s->name;
    for (long i = 0; i < ac; i++)
        line += " " + std::string(atom_string(&av[i]));
    g_sent.push_back(line);
    return x;
}

t_class* recorder_class()
{
    // The static is set on the first call, so the class is created and registered once however
    // often it is asked for.
    static t_class* c = [] {
        t_class* k = class_new("atombuf_recorder", nullptr, nullptr, sizeof(Recorder), nullptr, 0);
        class_addmethod(k, M(recorder_gimme), "anything", A_GIMME, 0);
        class_addmethod(k, M(recorder_gimme), "list", A_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

}  // namespace

// The arguments here have no leading atom of their own, unlike those for atombuf_replacepoundargs,
// yet $1 gives "one": evaluation puts the zero in slot 0 itself. The comma ends one message and
// starts another to the same receiver.
TEST(Atombuf, EvalPutsALongZeroBeforeTheArguments)
{
    auto* r = static_cast<Recorder*>(object_alloc(recorder_class()));
    g_sent.clear();
    t_atombuf* x = from_text("make $1 $2, again", 0);
    atombuf_set(x, 0, 0);
    t_atom args[] = {S("one"), L(2)};
    EXPECT_EQ(atombuf_eval(x, 2, args, &r->ob), r);
    EXPECT_EQ(g_sent, (std::vector<std::string>{"make one 2", "again"}));
    atombuf_free(x);
    object_free(r);
}

TEST(Atombuf, EmptyBlockEvaluatesToNothing)
{
    t_atombuf* x = atombuf_new(0, nullptr);
    // A null receiver will do here, since there is no message to send to it.
    EXPECT_EQ(atombuf_eval(x, 0, nullptr, nullptr), nullptr);
    atombuf_free(x);
}

TEST(Atombuf, FromBinbufTakesTheAtomsFromTheCursor)
{
    void* b = binbuf_new();
    t_atom in[] = {S("a"), L(1), S("b"), L(2)};
    binbuf_append(b, nullptr, 4, in);
    long t = 0, v = 0;
    t_atom skipped;
    // Reading one atom moves t and v past "a", and the block is then filled from that point to the
    // end.
    ASSERT_EQ(binbuf_getatom(b, &t, &v, &skipped), 0);
    t_atombuf* x = atombuf_frombinbuf(b, t, v, 1);
    expect_atoms(x, {L(1), S("b"), L(2)});
    atombuf_free(x);
    object_free(b);
}

// Reading stops at the first atom that is not a long, and that atom is reported. The symbol on its
// own still succeeds, with a handle and a count of 0; a different symbol gives 1 and leaves count
// at its -1.
TEST(Atombuf, TableReaderTakesTheLongsAfterItsSymbol)
{
    struct Case { std::vector<t_atom> atoms; long result; long count; std::vector<std::string> posted; };
    const Case cases[] = {
        {{S("table"), L(1), L(2), L(3)}, 0, 3, {}},
        {{S("table"), L(1), L(2), L(3), S("x")}, 0, 3, {"extra baggage after table"}},
        {{S("table")}, 0, 0, {}},
        {{S("other"), L(1)}, 1, -1, {}},
    };
    for (const auto& c : cases) {
        PostCapture cap;
        t_handle h = nullptr;
        long count = -1;
        std::vector<t_atom> atoms = c.atoms;
        EXPECT_EQ(atombuf_gethandle(static_cast<long>(atoms.size()), atoms.data(), &h, &count,
                                    gensym("table")),
                  c.result);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(cap.texts(), c.posted);
        if (c.result == 0) {
            ASSERT_NE(h, nullptr);
            // The handle holds bare t_atom_long values without types, and it is the caller's to
            // free.
            for (long i = 0; i < count; i++)
                EXPECT_EQ(reinterpret_cast<t_atom_long*>(*h)[i], i + 1);
            sysmem_freehandle(h);
        }
    }
}
