// binbuf_test.cpp: the binbuf's storage, cursor, text form, evaluation,
// tables and text files.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "kernel/binbuf_internal.h"
#include "kiv/kernel.h"
#include "kiv/memory.h"
#include "kiv/paths.h"
#include "loader/loader_internal.h"
#include "object/object_test_support.h"
#include "support/post_capture.h"

namespace {

// Fills binbufs from atoms, text and files, then compares what they hold as one readable string.
// contents walks a buffer with the cursor and describe turns the atoms into a line such as "Sa L1
// ;", so a wrong type shows as clearly as a wrong value. The evaluation tests bind a Receiver to a
// symbol, and its methods write what they were sent to the shared g_log, which is emptied before
// each of those tests. The Binbuf fixture owns the buffer under test, while any further buffer is
// freed by its test or given up to binbuf_binload.
t_atom A(short type, t_atom_long v = 0)
{
    t_atom a;
    a.type = type;
    a.value.w_long = v;
    return a;
}
t_atom Lg(t_atom_long v) { return A(A_LONG, v); }
t_atom Fl(double v)
{
    t_atom a;
    atom_setfloat(&a, v);
    return a;
}
t_atom Sy(const char* s)
{
    t_atom a;
    atom_setsym(&a, gensym(s));
    return a;
}

std::vector<t_atom> contents(void* b)
{
    std::vector<t_atom> out;
    // t and v are the cursor: both start at zero for the first atom and are carried from call to
    // call. A nonzero return ends the walk.
    long t = 0, v = 0;
    t_atom a;
    while (binbuf_getatom(b, &t, &v, &a) == 0)
        out.push_back(a);
    return out;
}

std::string describe(const std::vector<t_atom>& atoms)
{
    std::string s;
    char buf[64];
    for (const t_atom& a : atoms) {
        switch (a.type) {
        case A_LONG: snprintf(buf, sizeof buf, "L%lld", (long long)a.value.w_long); break;
        // %g drops a trailing ".0", so the float 2.0 reads "F2"; the letter in front is what tells
        // it from the long "L2".
        case A_FLOAT: snprintf(buf, sizeof buf, "F%g", a.value.w_float); break;
        case A_SYM: snprintf(buf, sizeof buf, "S%s", a.value.w_sym->name); break;
        case A_SEMI: snprintf(buf, sizeof buf, ";"); break;
        case A_COMMA: snprintf(buf, sizeof buf, ","); break;
        case A_DOLLAR: snprintf(buf, sizeof buf, "$%lld", (long long)a.value.w_long); break;
        case A_DOLLSYM: snprintf(buf, sizeof buf, "$S%s", a.value.w_sym->name); break;
        default: snprintf(buf, sizeof buf, "?%d", a.type); break;
        }
        s += s.empty() ? "" : " ";
        s += buf;
    }
    return s;
}

std::string totext(void* b)
{
    t_handle h = sysmem_newhandle(0);
    long size = -1;
    EXPECT_EQ(binbuf_totext(b, h, &size), 0);
    // The length comes from size, not from a terminator. The test for a positive size keeps an
    // empty handle from being read and a negative size from turning into a huge size_t.
    std::string s(size > 0 ? *h : "", (size_t)(size > 0 ? size : 0));
    sysmem_freehandle(h);
    return s;
}

// Without add, the text replaces what the buffer held, so a test may call this repeatedly on one
// buffer. The handle is freed on return and carries no terminating zero; its length is passed
// separately.
void fromtext(void* b, const std::string& text, bool add = false)
{
    t_handle h = sysmem_newhandle((long)text.size());
    if (!text.empty())
        memcpy(*h, text.data(), text.size());
    if (add)
        binbuf_addtext(b, h, (long)text.size());
    else
        binbuf_text(b, h, (long)text.size());
    sysmem_freehandle(h);
}

// Gives each test a new buffer and frees it afterwards. A test must therefore not pass b to a call
// that frees its binbuf, such as binbuf_binload; the load tests make their own buffers instead.
struct Binbuf : ::testing::Test {
    void SetUp() override { b = binbuf_new(); }
    void TearDown() override { freeobject((t_object*)b); }
    t_binbuf* rec() { return (t_binbuf*)b; }
    void* b = nullptr;
};

}  // namespace

TEST_F(Binbuf, NewIsEmptyWritesNoTextAndEvaluatesToNull)
{
    EXPECT_EQ(rec()->b_count, 0);
    // An empty buffer already has an 8-byte type area. With no values behind it, the bytes used
    // equal the size of that area.
    EXPECT_EQ(rec()->b_typesize, 8);
    EXPECT_EQ(rec()->b_used, 8);
    EXPECT_EQ(sysmem_handlesize(rec()->b_storage), 8);
    EXPECT_EQ(totext(b), "");
    EXPECT_EQ(binbuf_eval(b, 0, nullptr, nullptr), nullptr);
}

TEST_F(Binbuf, StorageLayoutKeepsTypesThenValues)
{
    std::vector<t_atom> in = {Sy("a"), Lg(1), A(A_SEMI), Fl(2.5)};
    ASSERT_EQ(binbuf_insq(rec(), (int)in.size(), in.data(), 0, 0), 0);
    // Points straight into the handle's storage, so it is good only until something inserts into
    // the buffer again.
    const char* p = *rec()->b_storage;
    EXPECT_EQ(rec()->b_count, 4);
    EXPECT_EQ(rec()->b_typesize % 8, 0);
    // Four type bytes and the zero that ends them need five, so the area must be larger than 4
    // and, being a multiple of 8, is at least 8.
    EXPECT_GT(rec()->b_typesize, 4);
    EXPECT_EQ(p[0], A_SYM);
    EXPECT_EQ(p[2], A_SEMI);
    EXPECT_EQ(p[4], 0);
    EXPECT_EQ(rec()->b_used, rec()->b_typesize + 24);  // the semicolon has no value
    EXPECT_EQ(describe(contents(b)), "Sa L1 ; F2.5");
}

TEST_F(Binbuf, TypeAreaGrowsPastManyAtoms)
{
    std::vector<t_atom> in;
    for (int i = 0; i < 100; i++)
        in.push_back(Lg(i));
    // Inserted in runs of ten, so the type area has to grow while values are already stored behind
    // it. The 8 type bytes of a new buffer cannot hold even the first run. A growth that failed to
    // move the values along would spoil the numbers read back.
    for (int i = 0; i < 10; i++)
        ASSERT_EQ(binbuf_insq(rec(), 10, in.data() + i * 10, 1, 0), 0);
    std::vector<t_atom> out = contents(b);
    ASSERT_EQ(out.size(), 100u);
    for (int i = 0; i < 100; i++)
        EXPECT_EQ(out[(size_t)i].value.w_long, i);
}

// The text is read a batch of atoms at a time: every batch is kept, in order.
TEST_F(Binbuf, TextOfManyBatchesIsKeptWholeAndInOrder)
{
    std::string text;
    const int n = 10000;
    for (int i = 0; i < n; i++)
        text += std::to_string(i) + (i % 100 == 99 ? ";\n" : " ");
    fromtext(b, text);
    std::vector<t_atom> out = contents(b);
    long longs = 0;
    for (const t_atom& a : out) {
        if (a.type == A_LONG) {
            // longs is both the count so far and the next number expected, so a lost, repeated or
            // swapped batch fails at the first wrong atom.
            ASSERT_EQ(a.value.w_long, longs++);
        }
    }
    EXPECT_EQ(longs, n);
    // One semicolon follows every hundred numbers, which makes 10000 + 100 = 10100 atoms.
    EXPECT_EQ(out.size(), (size_t)(n + n / 100));
}

TEST_F(Binbuf, InsertAddsSemicolonAndCapsLongMessages)
{
    std::vector<t_atom> in(5000, Lg(7));
    PostCapture cap;
    EXPECT_EQ(binbuf_insert(b, nullptr, (short)in.size(), in.data()), 0);
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"message too long"});
    std::vector<t_atom> out = contents(b);
    // The 5000 atoms are cut to 4096 and the closing semicolon makes 4097. The call still returns
    // 0, so only the posted line tells that atoms were dropped.
    ASSERT_EQ(out.size(), 4097u);
    EXPECT_EQ(out.back().type, A_SEMI);
    // An empty message adds nothing, not even a semicolon, so the count stays as it was.
    EXPECT_EQ(binbuf_insert(b, nullptr, 0, in.data()), 0);
    EXPECT_EQ(rec()->b_count, 4097);
}

// A "#" and one digit alone become an argument; every longer word, a file
// name among them, is kept as written and reads back the same from the text.
TEST_F(Binbuf, InsertTakesOnlyALoneHashAndDigitForAnArgument)
{
    std::vector<t_atom> in = {Sy("open"), Sy("#1foo.aif"), Sy("#1"), Sy("#0"), Sy("#12"),
                              Sy("#"),    Sy("#1-"),       Sy("#N")};
    EXPECT_EQ(binbuf_insert(b, nullptr, (short)in.size(), in.data()), 0);
    const char* atoms = "Sopen S#1foo.aif $1 $0 S#12 S# S#1- S#N ;";
    EXPECT_EQ(describe(contents(b)), atoms);
    EXPECT_EQ(binbuf_vinsert(b, "ss", gensym("open"), gensym("#1foo.aif")), 0);
    EXPECT_EQ(describe(contents(b)), std::string(atoms) + " Sopen S#1foo.aif ;");
    const std::string text = totext(b);
    // Arguments are written with a dollar sign even though they came in with a hash, which keeps
    // "$1" apart from a word like "#12" when the text is read again.
    EXPECT_EQ(text, "open #1foo.aif $1 $0 #12 # #1- #N;\ropen #1foo.aif;\r");
    void* back = binbuf_new();
    fromtext(back, text);
    EXPECT_EQ(describe(contents(back)), std::string(atoms) + " Sopen S#1foo.aif ;");
    freeobject((t_object*)back);
}

TEST_F(Binbuf, SetConvertsTypedText)
{
    // Each symbol is looked at for what it spells: ";x" becomes a bare semicolon and loses the x,
    // and "$1" becomes an argument. Unlike binbuf_insert, set and append add no closing semicolon.
    std::vector<t_atom> in = {Sy("foo"), Sy(";x"), Sy("$1"), Sy(","), Sy("bar")};
    EXPECT_EQ(binbuf_set(b, nullptr, (short)in.size(), in.data()), 0);
    EXPECT_EQ(describe(contents(b)), "Sfoo ; $1 , Sbar");
    std::vector<t_atom> more = {Lg(3)};
    EXPECT_EQ(binbuf_append(b, nullptr, 1, more.data()), 0);
    EXPECT_EQ(describe(contents(b)), "Sfoo ; $1 , Sbar L3");
    // A second set discards the earlier atoms, where append kept them.
    EXPECT_EQ(binbuf_set(b, nullptr, 1, more.data()), 0);
    EXPECT_EQ(describe(contents(b)), "L3");
}

TEST_F(Binbuf, DeleteRemovesARun)
{
    std::vector<t_atom> in = {Sy("a"), Lg(1), Lg(2), A(A_SEMI), Sy("b")};
    binbuf_insq(rec(), (int)in.size(), in.data(), 0, 0);
    // The run is given twice, as atom positions 1 up to but not including 3 and as value bytes 8
    // up to 24. Both must describe the same atoms: "a" fills bytes 0 to 7, and the two longs fill
    // the next sixteen.
    binbuf_delete(b, 1, 3, 8, 24);
    EXPECT_EQ(describe(contents(b)), "Sa ; Sb");
    // Three atoms but only 16 bytes, because the semicolon between "a" and "b" has no value.
    binbuf_delete(b, 0, 3, 0, 16);
    EXPECT_EQ(rec()->b_count, 0);
    EXPECT_EQ(describe(contents(b)), "");
}

TEST_F(Binbuf, TextFormSpacing)
{
    std::vector<t_atom> in = {Sy("a"), Lg(1), Lg(2), A(A_SEMI), Sy("b"), Lg(3),
                              A(A_COMMA), Sy("c"), A(A_SEMI)};
    binbuf_insq(rec(), (int)in.size(), in.data(), 0, 0);
    // Separators attach to the atom before them. A comma is followed by a space, a semicolon by a
    // carriage return, which takes the place of the space.
    EXPECT_EQ(totext(b), "a 1 2;\rb 3, c;\r");
}

// The written form has its own field because it may differ from the input: the "; " of the first
// case comes back as ";\r". The atoms must be the same after both readings.
struct RoundTrip {
    const char* text;
    const char* atoms;
    const char* written;
};

class BinbufRoundTrip : public Binbuf, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(BinbufRoundTrip, TextThenTotextThenText)
{
    const RoundTrip& c = GetParam();
    fromtext(b, c.text);
    EXPECT_EQ(describe(contents(b)), c.atoms);
    std::string written = totext(b);
    EXPECT_EQ(written, c.written);
    void* again = binbuf_new();
    // Reading the written text again must give the first reading's atoms, which proves that
    // writing loses neither types nor word boundaries.
    fromtext(again, written);
    EXPECT_EQ(describe(contents(again)), c.atoms);
    freeobject((t_object*)again);
}

// "x 2." covers a float with a whole value: the dot must be written, or it would come back as a
// long. "$2-x" is a symbol with an argument in it, stored without its dollar sign. The quotes
// around "hello world" must be put back, or one symbol would become two.
INSTANTIATE_TEST_SUITE_P(
    Cases, BinbufRoundTrip,
    ::testing::Values(RoundTrip{"a 1.5 2; b foo, c;", "Sa F1.5 L2 ; Sb Sfoo , Sc ;",
                                "a 1.5 2;\rb foo, c;\r"},
                      RoundTrip{"x 2.", "Sx F2", "x 2."},
                      RoundTrip{"-7 0.25 $1 $2-x", "L-7 F0.25 $1 $S2-x", "-7 0.25 $1 $2-x"},
                      RoundTrip{"\"hello world\"", "Shello world", "\"hello world\""},
                      RoundTrip{"", "", ""}));

TEST_F(Binbuf, AddtextKeepsSeparatorsAsSymbols)
{
    // Added text keeps the semicolon as an ordinary symbol, shown as "S;", while the same text
    // read by binbuf_text below gives a real separator.
    fromtext(b, "x; y", true);
    EXPECT_EQ(describe(contents(b)), "Sx S; Sy");
    fromtext(b, "x; y");
    EXPECT_EQ(describe(contents(b)), "Sx ; Sy");
}

TEST_F(Binbuf, TableHandle)
{
    fromtext(b, "table 1 2 3");
    t_handle h = nullptr;
    long n = 0;
    ASSERT_EQ(binbuf_gethandle(b, &h, &n, gensym("table")), 0);
    ASSERT_EQ(n, 3);
    // The handle holds only the numbers, as packed t_atom_long values; the leading word is not
    // among them. The caller frees it.
    const t_atom_long* v = (const t_atom_long*)*h;
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[2], 3);
    sysmem_freehandle(h);
    // A leading word other than the one asked for gives 1.
    EXPECT_EQ(binbuf_gethandle(b, &h, &n, gensym("nottable")), 1);

    fromtext(b, "table 1 2 3 x");
    PostCapture cap;
    ASSERT_EQ(binbuf_gethandle(b, &h, &n, gensym("table")), 0);
    // The stray "x" is left out of the count and only posted about; the call still succeeds.
    EXPECT_EQ(n, 3);
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"extra baggage after table"});
    sysmem_freehandle(h);
}

TEST_F(Binbuf, ChkloadAndFirstAtom)
{
    fromtext(b, "#N vpatcher 1 2;");
    EXPECT_EQ(binbuf_chkload(rec()), 1);
    EXPECT_EQ(binbuf_issym(rec(), gensym("#N")), 1);
    fromtext(b, "p 1;");
    EXPECT_EQ(binbuf_chkload(rec()), 0);
    EXPECT_EQ(binbuf_misc(rec()), 3);
}

TEST_F(Binbuf, TextFileRoundTrip)
{
    // A writable array, because mkdtemp replaces the X characters in place.
    char dir[] = "/tmp/binbufXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/msgs.txt";
    short folder = 0;
    char rest[2048];
    ASSERT_EQ(path_frompathname(dir, &folder, rest), 0);
    fromtext(b, "a 1.5 2; b foo, c;");
    // The last argument picks the form: 0 writes or reads text, 1 the binary form. The file is
    // named by folder ID and leaf name; the full path is only kept for deleting it.
    ASSERT_EQ(binbuf_write(b, "msgs.txt", folder, 0), 0);
    void* back = binbuf_new();
    ASSERT_EQ(binbuf_read(back, "msgs.txt", folder, 0), 0);
    EXPECT_EQ(g_binbuf_format, 0);
    EXPECT_EQ(describe(contents(back)), "Sa F1.5 L2 ; Sb Sfoo , Sc ;");
    freeobject((t_object*)back);
    unlink(path.c_str());
    rmdir(dir);
}

namespace {
// The object header is the first member, so a pointer to the Receiver and one to its t_object are
// the same address.
struct Receiver {
    t_object ob;
};
std::vector<std::string> g_log;
void* r_int(Receiver* x, t_atom_long v)
{
    g_log.push_back("int " + std::to_string(v));
    return x;
}
void* r_float(Receiver* x, double v)
{
    char t[32];
    snprintf(t, sizeof t, "float %g", v);
    g_log.push_back(t);
    return x;
}
void* r_gimme(Receiver* x, t_symbol* s, long ac, t_atom* av)
{
    std::vector<t_atom> atoms(av, av + ac);
    g_log.push_back(std::string(s->name) + " " + describe(atoms));
    return x;
}
void* r_bang(Receiver* x)
{
    g_log.push_back("bang");
    return x;
}
t_class* receiver_class()
{
    // The static makes the class once per process, however many tests ask for it, so it is not
    // registered again by each SetUp.
    static t_class* c = [] {
        t_class* k = class_new("binbuf_receiver", nullptr, nullptr, sizeof(Receiver), nullptr, 0);
        class_addmethod(k, M(r_int), "int", A_LONG, 0);
        class_addmethod(k, M(r_float), "float", A_FLOAT, 0);
        class_addmethod(k, M(r_gimme), "list", A_GIMME, 0);
        class_addmethod(k, M(r_bang), "bang", 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}
}  // namespace

// Binds a Receiver to the symbol "bb_r" for each test. Symbols outlive the test, so TearDown
// clears the binding before it frees the object; in the other order the symbol would briefly point
// at freed memory.
struct BinbufEval : Binbuf {
    void SetUp() override
    {
        Binbuf::SetUp();
        r = (Receiver*)object_alloc(receiver_class());
        gensym("bb_r")->thing = &r->ob;
        g_log.clear();
    }
    void TearDown() override
    {
        gensym("bb_r")->thing = nullptr;
        object_free(r);
        Binbuf::TearDown();
    }
    Receiver* r = nullptr;
};

TEST_F(BinbufEval, SelectorChoice)
{
    // The leading semicolon makes the first word of each message its receiver. With no selector
    // given, the atoms choose the method: one long goes to "int", one float to "float", and
    // several atoms to "list". The result is what a method returned, here the Receiver itself.
    fromtext(b, "; bb_r 5; bb_r 5 6; bb_r 1.5");
    EXPECT_EQ(binbuf_eval(b, 0, nullptr, nullptr), r);
    EXPECT_EQ(g_log, (std::vector<std::string>{"int 5", "list L5 L6", "float 1.5"}));
}

TEST_F(BinbufEval, GivenReceiverAndDollarReceiver)
{
    // Without a leading semicolon the message goes to the receiver passed in, so "5" is all data.
    fromtext(b, "5");
    binbuf_eval(b, 0, nullptr, r);
    // The argument is put in place of $1 before the receiver is looked up, so a message can be
    // aimed at a name given by the caller.
    fromtext(b, "; $1 bang");
    t_atom arg = Sy("bb_r");
    binbuf_eval(b, 1, &arg, nullptr);
    EXPECT_EQ(g_log, (std::vector<std::string>{"int 5", "bang"}));
}

TEST_F(BinbufEval, UnboundReceiverIsReported)
{
    fromtext(b, "; bb_nobody 1 2");
    PostCapture cap;
    EXPECT_EQ(binbuf_eval(b, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"bb_nobody: no such object"});
    EXPECT_TRUE(g_log.empty());
}

namespace {
// A scratch folder with one file path in it, removed with what it holds.
struct ScratchFile {
    ScratchFile(const char* leaf)
    {
        // EXPECT rather than ASSERT, because the ASSERT macros return from the function and cannot
        // be used in a constructor.
        EXPECT_NE(mkdtemp(dir), nullptr);
        path = std::string(dir) + "/" + leaf;
        name = leaf;
        char rest[2048];
        EXPECT_EQ(path_frompathname(dir, &folder, rest), 0);
    }
    ~ScratchFile()
    {
        // The file goes first, since rmdir removes only an empty folder. Where the test never made
        // the file, unlink fails and that is ignored.
        unlink(path.c_str());
        rmdir(dir);
    }
    void write(const std::string& bytes)
    {
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    char dir[32] = "/tmp/binbufXXXXXX";
    std::string path;
    // Files are opened by their folder's path ID and their plain name.
    std::string name;
    short folder = 0;
};
}  // namespace

TEST_F(Binbuf, MacRomanTextCurlyQuotesQuoteAWord)
{
    // 0xD4 and 0xD5 are Mac Roman's curly single quotes; 0x8E is e-acute.
    fromtext(b, std::string("a \xD4hello world\xD5 caf\x8E"));
    // The curly quotes hold "hello world" together as one symbol and are dropped themselves, and
    // the accented letter is stored as its two UTF-8 bytes.
    EXPECT_EQ(describe(contents(b)), "Sa Shello world Scaf\xC3\xA9");
}

TEST_F(Binbuf, BinaryFileRoundTrip)
{
    ScratchFile f("msgs.kivb");
    // 70000 does not fit in 16 bits and -3 needs its sign, so a value stored too narrow or read
    // back unsigned would show.
    fromtext(b, "a 1.5 2; b foo, c 70000 -3;");
    ASSERT_EQ(binbuf_write(b, f.name.c_str(), f.folder, 1), 0);
    void* back = binbuf_new();
    ASSERT_EQ(binbuf_read(back, f.name.c_str(), f.folder, 1), 0);
    EXPECT_EQ(g_binbuf_format, 2);
    EXPECT_EQ(describe(contents(back)), "Sa F1.5 L2 ; Sb Sfoo , Sc L70000 L-3 ;");
    freeobject((t_object*)back);
}

TEST_F(Binbuf, OldBinaryFormIsRefused)
{
    ScratchFile f("old.kivb");
    // The length is given because the bytes contain zeros; without it the string would end after
    // the first four.
    f.write(std::string("kiv\x01\0\0\0\0", 8));
    PostCapture cap;
    // An old file gives 1, unlike the -1 for a file that cannot be opened, and g_binbuf_format
    // still records the form that was found.
    EXPECT_EQ(binbuf_read(b, f.name.c_str(), f.folder, 1), 1);
    EXPECT_EQ(g_binbuf_format, 1);
    EXPECT_EQ(cap.texts(), std::vector<std::string>{f.name + ": can't read old format files"});
}

TEST_F(Binbuf, MissingTextFileIsReported)
{
    ScratchFile f("absent.txt");
    PostCapture cap;
    EXPECT_EQ(binbuf_read(b, f.name.c_str(), f.folder, 0), -1);
    ASSERT_EQ(cap.texts().size(), 1u);
    // rfind from position 0 tests only the start of the line, since the error number after it may
    // vary.
    EXPECT_EQ(cap.texts()[0].rfind(f.name + ": can't load, error ", 0), 0u);
}

TEST_F(BinbufEval, LoadevalReturnsOnlyANewlyMadeObject)
{
    fromtext(b, "; bb_r 5");
    t_atom args[10];
    for (t_atom& a : args)
        atom_setlong(&a, 0);
    // The message is delivered and r_int returns the Receiver, but loadeval gives null all the
    // same, where binbuf_eval would hand that result back.
    EXPECT_EQ(binbuf_loadeval(b, 10, args, nullptr), nullptr);
    EXPECT_EQ(g_log, std::vector<std::string>{"int 5"});
}

TEST_F(Binbuf, CopyFromTakesARangeOfAtoms)
{
    fromtext(b, "a 1 2.5; b c");
    struct Range {
        long start, count;
        const char* text;
    };
    // Positions count separators too: a, 1, 2.5, semicolon, b, c are atoms 0 to 5. So {1, 4} runs
    // from "1" through "b", {4, 10} is cut at the end, and {9, 2} starts past it and gives an
    // empty buffer, not null.
    const Range cases[] = {
        {0, 3, "a 1 2.5"}, {1, 4, "1 2.5;\rb"}, {4, 10, "b c"}, {9, 2, ""}, {0, 0, ""},
    };
    for (const auto& c : cases) {
        t_binbuf* copy = binbuf_copyfrom(rec(), c.start, c.count);
        ASSERT_NE(copy, nullptr) << c.start;
        std::string text = totext(copy);
        // Trailing spaces and returns are stripped, so that the table states only the atoms.
        while (!text.empty() && (text.back() == '\r' || text.back() == ' '))
            text.pop_back();
        EXPECT_EQ(text, c.text) << c.start << " " << c.count;
        freeobject((t_object*)copy);
    }
    EXPECT_EQ(binbuf_copyfrom(nullptr, 0, 1), nullptr);
    EXPECT_EQ(binbuf_copyfrom(rec(), -1, 1), nullptr);
}

TEST(BinbufLoad, AnOutermostLoadEndsTheLoadItStartedAndFreesTheBinbuf)
{
    void* text = binbuf_new();
    fromtext(text, "nosuchreceiver_binload 1;");
    ASSERT_EQ(loader_loadunderway(), 0);
    PostCapture cap;
    // The binbuf belongs to this call, which frees it, so text must not be used or freed
    // afterwards.
    EXPECT_EQ(binbuf_binload((t_binbuf*)text, "loaded.kivpat", 0, nullptr), nullptr);
    EXPECT_EQ(loader_loadunderway(), 0);
    // A load inside another leaves the outer one under way.
    loader_setloadunderway(1);
    EXPECT_EQ(binbuf_binload((t_binbuf*)binbuf_new(), "inner.kivpat", 0, nullptr), nullptr);
    EXPECT_EQ(loader_loadunderway(), 1);
    // The flag is global to the process and the nested load left it set, so it is put back for the
    // tests that follow.
    loader_setloadunderway(0);
}

TEST(BinbufLoad, EveryBinaryLoadClearsTheHideFlagFirst)
{
    // Runs once as an outermost load and once inside another, since the flag has to end up cleared
    // in both cases.
    for (long underway : {0, 1}) {
        loader_sethide(1);
        loader_setloadunderway(underway);
        binbuf_binload((t_binbuf*)binbuf_new(), "hidden.kivpat", 0, nullptr);
        EXPECT_EQ(loader_gethide(), 0) << underway;
        loader_setloadunderway(0);
    }
}
