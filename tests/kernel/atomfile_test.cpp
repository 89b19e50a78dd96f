// atomfile_test.cpp: the bytes of each atom record, reading them back, the
// refused headers, the replacing write and the byte stream.

#include <gtest/gtest.h>

#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "kernel/atomfile_internal.h"
#include "kiv/atoms.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/symbols.h"
#include "loader/loader_internal.h"
#include "support/post_capture.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Gives each test an empty folder of its own. Files are made and checked through full paths, but
// the code under test opens them by leaf name together with the folder's id_.
class AtomFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the six X's, so this has to be a writable array and
        // not a pointer to a literal.
        char tmpl[] = "/tmp/atomfile_testXXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        dir_ = tmpl;
        char rest[2048];
        ASSERT_EQ(path_frompathname(dir_.c_str(), &id_, rest), 0);
        // Nothing may be left over: the whole path is the folder, so id_ stands for the folder
        // itself.
        ASSERT_STREQ(rest, "");
    }
    void TearDown() override
    {
        // rmdir removes only an empty folder, so the files go first. unlink takes away a symbolic
        // link itself, not what it points to.
        for (const auto& n : names())
            unlink((dir_ + "/" + n).c_str());
        rmdir(dir_.c_str());
    }
    std::string path(const char* name) const { return dir_ + "/" + name; }
    // The name within the temporary folder, which files are opened by.
    const char* leaf(const std::string& p) const { return p.c_str() + dir_.size() + 1; }
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        if (DIR* d = opendir(dir_.c_str())) {
            // readdir also returns "." and "..", which must be neither counted nor unlinked.
            while (dirent* e = readdir(d))
                if (e->d_name[0] != '.')
                    out.push_back(e->d_name);
            closedir(d);
        }
        return out;
    }
    // A file that can't be opened gives empty Bytes and no error, so it shows up as a failed
    // comparison.
    Bytes read_bytes(const std::string& p) const
    {
        std::ifstream in(p, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    void write_bytes(const std::string& p, const Bytes& b) const
    {
        std::ofstream out(p, std::ios::binary);
        out.write((const char*)b.data(), (std::streamsize)b.size());
    }
    // Writes the atoms as one file and gives back its bytes.
    Bytes write_atoms(const std::vector<t_atom>& atoms)
    {
        // The put and close calls name no file: they act on the one writer opened here. The order
        // is open, put, close, and the bytes are read only after the close.
        std::string p = path("out.kvb");
        EXPECT_EQ(bf_opentowrite(leaf(p), id_, 1), 0);
        for (const auto& a : atoms)
            bf_putatom(&a, 0, 0);
        EXPECT_EQ(bf_closewrite(), 0);
        return read_bytes(p);
    }
    // Reads every atom of a file until the list ends.
    std::vector<t_atom> read_atoms(const Bytes& file)
    {
        std::string p = path("in.kvb");
        write_bytes(p, file);
        std::vector<t_atom> out;
        EXPECT_EQ(bf_opentoread(leaf(p), id_, 1), 0);
        t_atom a;
        // The list can end in two ways, by a nonzero result or by an atom of type A_NOTHING.
        // Neither is added, so the result holds just the atoms before the end.
        while (bf_getatom(&a) == 0 && a.type != A_NOTHING)
            out.push_back(a);
        bf_closeread();
        return out;
    }
    std::string dir_;
    short id_ = 0;
};

t_atom long_atom(t_atom_long v)
{
    t_atom a;
    atom_setlong(&a, v);
    return a;
}

t_atom sym_atom(const char* s)
{
    t_atom a;
    atom_setsym(&a, gensym(s));
    return a;
}

// Puts the four bytes 2, 0, 0, 0 in front of the records, the header that the writer produces in
// these tests.
Bytes with_header(Bytes records)
{
    records.insert(records.begin(), 4, 0);
    records[0] = 2;
    return records;
}

// readback is the value expected after a write and a read, kept apart from the value written.
struct LongRecord {
    t_atom_long value;
    Bytes bytes;
    t_atom_long readback;
};

}  // namespace

// 0 to 15 fit in the low half of the tag, so 7 is 0x57. From 16 the tag's low half gives the
// number of bytes that follow, lowest first: 200 takes one unsigned byte, -5 takes two as FB FF.
// 40000 is 0x9C40, too big for a signed 16-bit value, so it takes four.
TEST_F(AtomFile, LongsTakeTheShortestRecordAndReadBack)
{
    const LongRecord cases[] = {
        {7, {0x57}, 7},
        {0, {0x50}, 0},
        {15, {0x5F}, 15},
        {16, {0x11, 0x10}, 16},
        {200, {0x11, 0xC8}, 200},
        {-5, {0x12, 0xFB, 0xFF}, -5},
        {-32768, {0x12, 0x00, 0x80}, -32768},
        {40000, {0x14, 0x40, 0x9C, 0x00, 0x00}, 40000},
        {-40000, {0x14, 0xC0, 0x63, 0xFF, 0xFF}, -40000},
    };
    for (const auto& c : cases) {
        Bytes file = write_atoms({long_atom(c.value)});
        EXPECT_EQ(file, with_header(c.bytes)) << c.value;
        auto atoms = read_atoms(file);
        ASSERT_EQ(atoms.size(), 1u) << c.value;
        EXPECT_EQ(atoms[0].type, A_LONG);
        EXPECT_EQ(atom_getlong(&atoms[0]), c.readback) << c.value;
    }
}

// 3000000000 is 0xB2D05E00, which fits 32 bits only without a sign. Its bytes are written lowest
// first and read back as signed: 3000000000 - 4294967296 = -1294967296.
TEST_F(AtomFile, ALongBeyond32BitsWarnsAndKeepsItsLowBits)
{
    PostCapture cap;
    Bytes file = write_atoms({long_atom(3000000000LL)});
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"bf_putatom: atom contains value too big for binbuf!"});
    EXPECT_EQ(file, with_header({0x14, 0x00, 0x5E, 0xD0, 0xB2}));
    auto atoms = read_atoms(file);
    ASSERT_EQ(atoms.size(), 1u);
    EXPECT_EQ(atom_getlong(&atoms[0]), -1294967296LL);
}

// The first 0x70 gives symbol number 0 and is followed by its name and a zero byte. The second
// 0x70 has no name after it, because number 0 is already known, so the reader has to keep count of
// the names just as the writer does.
TEST_F(AtomFile, SymbolsAreNamedOnceThenReferredToByNumber)
{
    Bytes file = write_atoms({sym_atom("foo"), long_atom(1), sym_atom("foo")});
    EXPECT_EQ(file, with_header({0x70, 'f', 'o', 'o', 0, 0x51, 0x70}));
    auto atoms = read_atoms(file);
    ASSERT_EQ(atoms.size(), 3u);
    EXPECT_EQ(atoms[0].value.w_sym, gensym("foo"));
    EXPECT_EQ(atom_getlong(&atoms[1]), 1);
    EXPECT_EQ(atoms[2].value.w_sym, gensym("foo"));
}

TEST_F(AtomFile, SymbolNumbersFromSixteenTakeAByte)
{
    std::vector<t_atom> atoms;
    for (int i = 0; i < 20; i++)
        atoms.push_back(sym_atom(("s" + std::to_string(i)).c_str()));
    Bytes file = write_atoms(atoms);
    // Records start after the four header bytes, and at follows them one by one so that each tag
    // is checked in its place.
    size_t at = 4;
    for (int i = 0; i < 20; i++) {
        if (i < 16) {
            EXPECT_EQ(file[at], 0x70 + i);
            at += 1;
        } else {
            // A number above 15 no longer fits in the low half of the tag, so it moves to a byte
            // of its own after 0x31.
            EXPECT_EQ(file[at], 0x31);
            EXPECT_EQ(file[at + 1], i);
            at += 2;
        }
        // Steps over the name: the letter s, the digits and the closing zero. For s16 that is 4
        // bytes, which with the tag and number byte makes a record of 6.
        at += std::to_string(i).size() + 2;
    }
    EXPECT_EQ(at, file.size());
    auto back = read_atoms(file);
    ASSERT_EQ(back.size(), 20u);
    EXPECT_EQ(back[19].value.w_sym, gensym("s19"));
}

// 0.5 is 0x3F000000 as a 32-bit float, written lowest byte first after 0x24, and it is exact at
// that size, so it reads back equal. The separators are one byte each, $3 has its number in the
// tag as 0xC3, and the dollar symbol is spelled out in full with its dollar.
TEST_F(AtomFile, FloatsSeparatorsAndDollarsHaveTheirOwnBytes)
{
    t_atom a[5];
    atom_setfloat(&a[0], 0.5);
    a[1].type = A_SEMI;
    a[1].value.w_long = 0;
    a[2].type = A_COMMA;
    a[2].value.w_long = 0;
    a[3].type = A_DOLLAR;
    a[3].value.w_long = 3;
    a[4].type = A_DOLLSYM;
    a[4].value.w_sym = gensym("$1-x");
    Bytes file = write_atoms({a, a + 5});
    EXPECT_EQ(file, with_header({0x24, 0, 0, 0, 0x3F, 0xA0, 0xB0, 0xC3, 0x90, '$', '1', '-', 'x', 0}));
    auto back = read_atoms(file);
    ASSERT_EQ(back.size(), 5u);
    EXPECT_EQ(back[0].type, A_FLOAT);
    EXPECT_EQ(back[0].value.w_float, 0.5);
    EXPECT_EQ(back[1].type, A_SEMI);
    EXPECT_EQ(back[2].type, A_COMMA);
    EXPECT_EQ(back[3].type, A_DOLLAR);
    EXPECT_EQ(back[3].value.w_long, 3);
    EXPECT_EQ(back[4].type, A_DOLLSYM);
    EXPECT_EQ(back[4].value.w_sym, gensym("$1-x"));
}

// An object has no record form: it is reported and leaves no bytes behind, so the longs on either
// side of it stand next to each other in the file.
TEST_F(AtomFile, AnObjectAtomIsReportedAndTheOthersWritten)
{
    t_atom a[3] = {long_atom(1), {}, long_atom(2)};
    static t_object dummy{};
    atom_setobj(&a[1], &dummy);
    PostCapture cap;
    Bytes file = write_atoms({a, a + 3});
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"bf_putatom"});
    EXPECT_EQ(file, with_header({0x51, 0x52}));
}

// The message gives the tag in decimal: 0x40 is 64. The valid 0x52 after it is not read, since
// without a known tag there is no telling where the next record begins.
TEST_F(AtomFile, ABadTagEndsTheListAfterTheAtomsBeforeIt)
{
    PostCapture cap;
    auto atoms = read_atoms(with_header({0x51, 0x40, 0x52}));
    ASSERT_EQ(atoms.size(), 1u);
    EXPECT_EQ(atom_getlong(&atoms[0]), 1);
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"bad file byte 64"});
}

// 0x14 calls for four bytes and only two are there. The half-read long is not handed out, while
// the 1 before it is kept.
TEST_F(AtomFile, ARecordCutShortEndsTheList)
{
    auto atoms = read_atoms(with_header({0x51, 0x14, 0x40, 0x9C}));
    ASSERT_EQ(atoms.size(), 1u);
    EXPECT_EQ(atom_getlong(&atoms[0]), 1);
}

// Header 3 differs from 2 in that opening it also sets the loader's nounlock flag. The last case,
// 0, 0, 0, 1, is refused here too.
TEST_F(AtomFile, OnlyHeadersTwoAndThreeOpen)
{
    struct HeaderCase {
        Bytes header;
        short refused;
        short nounlock;
    };
    const HeaderCase cases[] = {
        {{2, 0, 0, 0}, 0, 0},
        {{3, 0, 0, 0}, 0, 1},
        {{1, 0, 0, 0}, 1, 0},
        {{4, 0, 0, 0}, 1, 0},
        {{0, 0, 0, 1}, 1, 0},
    };
    for (const auto& c : cases) {
        // The flag is global and outlives each file, so without this reset the header 3 case would
        // leave its 1 for the cases after it.
        loader_setnounlock(0);
        std::string p = path("h.kvb");
        Bytes file = c.header;
        file.push_back(0x55);
        write_bytes(p, file);
        EXPECT_EQ(bf_opentoread(leaf(p), id_, 1), c.refused) << int(c.header[0]);
        // A refused file has left no reader open, so there is nothing to close.
        if (!c.refused) {
            EXPECT_EQ(loader_getnounlock(), c.nounlock);
            bf_closeread();
        }
    }
    // Puts the flag back for tests that run later in the same process.
    loader_setnounlock(0);
}

// Both files give a result of 0, as the check itself succeeds; the form is told through current, 0
// for the old one and 1 for the new. Starting at -1 shows that it was really set.
TEST_F(AtomFile, TheOldBigEndianFormIsRecognised)
{
    std::string p = path("old.kvb");
    write_bytes(p, {0, 0, 0, 1, 0x55});
    short current = -1;
    EXPECT_EQ(bf_newformat(leaf(p), id_, &current), 0);
    EXPECT_EQ(current, 0);
    write_bytes(p, {2, 0, 0, 0});
    EXPECT_EQ(bf_newformat(leaf(p), id_, &current), 0);
    EXPECT_EQ(current, 1);
    t_toolfile* t = bf_chktype(leaf(p), id_, &current);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(current, 1);
    // The check gives back the open file at its start, so the header is still there to be read.
    // The caller frees it.
    EXPECT_EQ(toolfile_tell(t), 0);
    object_free(t);
}

// The reader is shared state without a handle, so a read with none open has to be caught: it gives
// -1 and a message.
TEST_F(AtomFile, ReadingBeforeOpeningIsAnInternalError)
{
    PostCapture cap;
    t_atom a;
    EXPECT_EQ(bf_getatom(&a), -1);
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"no text yet"});
}

TEST_F(AtomFile, WritingReplacesTheFileWholeAndLeavesNoTemporaryBehind)
{
    std::string target = path("patch.kvb");
    // Ten old bytes against five new ones: a write over the old content in place would leave a
    // tail behind.
    write_bytes(target, {9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
    // Names a counter would have picked next: they must stay untouched.
    for (int n = 60; n < 70; n++)
        write_bytes(target + std::to_string(n), {7});
    // A link lies where a temporary name might be formed by adding ".tmp". Writing through it
    // would create the file it points to, outside the test's folder.
    symlink("/tmp/atomfile-should-not-exist", (target + ".tmp").c_str());
    // This write goes to out.kvb, so it is a second file and is counted in the names at the end.
    EXPECT_EQ(write_atoms({long_atom(1)}), with_header({0x51}));
    ASSERT_EQ(bf_opentowrite(leaf(target), id_, 1), 0);
    t_atom a = long_atom(2);
    bf_putatom(&a, 0, 0);
    ASSERT_EQ(bf_closewrite(), 0);
    EXPECT_EQ(read_bytes(target), with_header({0x52}));
    for (int n = 60; n < 70; n++)
        EXPECT_EQ(read_bytes(target + std::to_string(n)), Bytes{7});
    struct stat st;
    // lstat fails while nothing exists at that path, which shows that the planted link was not
    // followed.
    EXPECT_NE(lstat("/tmp/atomfile-should-not-exist", &st), 0);
    EXPECT_EQ(names().size(), 13u);  // target, ten planted names, the link and out.kvb
}

// The folder "missing" does not exist, so the file can't be created in it. The result is 1 and
// exactly one message is posted, which uses the name as it was passed in.
TEST_F(AtomFile, AnUncreatableFileIsReported)
{
    PostCapture cap;
    std::string p = path("missing/x.kvb");
    EXPECT_EQ(bf_opentowrite(leaf(p), id_, 1), 1);
    ASSERT_EQ(cap.texts().size(), 1u);
    EXPECT_EQ(cap.texts()[0], std::string(leaf(p)) + ": error -43 creating file");
}

TEST_F(AtomFile, AFileImageInMemoryReadsLikeAFile)
{
    // The handle starts empty and grows with the writing, header included.
    t_handle h = sysmem_newhandle(0);
    bf_writetohandle(h);
    t_atom a[2] = {sym_atom("bar"), long_atom(300)};
    bf_putatom(&a[0], 0, 0);
    bf_putatom(&a[1], 0, 0);
    bf_closewrite();
    // 300 is 0x012C, too big for one byte, so it is written as 0x12 with 2C and 01 after it.
    Bytes expect = with_header({0x70, 'b', 'a', 'r', 0, 0x12, 0x2C, 0x01});
    ASSERT_EQ(sysmem_handlesize(h), (long)expect.size());
    EXPECT_EQ(Bytes((unsigned char*)*h, (unsigned char*)*h + expect.size()), expect);
    t_toolfile* t = toolfile_fromhandle(h, sysmem_handlesize(h));
    ASSERT_EQ(bf_openfromtoolfile(t, 1), 0);
    t_atom back;
    ASSERT_EQ(bf_getatom(&back), 0);
    EXPECT_EQ(back.value.w_sym, gensym("bar"));
    ASSERT_EQ(bf_getatom(&back), 0);
    EXPECT_EQ(atom_getlong(&back), 300);
    // At the end of the image the result is -1, where a delivered atom gives 0.
    EXPECT_EQ(bf_getatom(&back), -1);
    bf_closeread();
    // The handle stayed with the test all along: it is freed here, after the reader on top of it
    // has been closed.
    sysmem_freehandle(h);
}

TEST_F(AtomFile, StreamsBufferAcrossTheirBlockSize)
{
    std::string p = path("stream.bin");
    t_toolfile* w = toolfile_new(leaf(p), id_, 0x54455854);
    ASSERT_NE(w, nullptr);
    Bytes data(1300);
    // Cut to a byte, i * 7 runs through all 256 values before it repeats, so bytes lost or doubled
    // at a block's edge don't go unnoticed.
    for (size_t i = 0; i < data.size(); i++)
        data[i] = (unsigned char)(i * 7);
    EXPECT_EQ(toolfile_fwrite(w, data.data(), (long)data.size()), 1300);
    EXPECT_EQ(toolfile_error(w), 0);
    // The stream is freed before the file is compared, so by then everything it had buffered must
    // have been written.
    object_free(w);
    EXPECT_EQ(read_bytes(p), data);

    t_toolfile* r = toolfile_new(leaf(p), id_, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(toolfile_length(r), 1300);
    Bytes back(1300);
    // More is asked for than the file holds. The result is the number of bytes really read, and
    // back has room for just those 1300.
    EXPECT_EQ(toolfile_fread(r, back.data(), 2000), 1300);
    EXPECT_EQ(back, data);
    EXPECT_EQ(toolfile_getc(r), -1);
    toolfile_seek(r, 600);
    EXPECT_EQ(toolfile_tell(r), 600);
    EXPECT_EQ(toolfile_getc(r), data[600]);
    // The call between the two reads must not move the position: byte 600 was read before it and
    // byte 601 has to come next.
    toolfile_burp(r);
    EXPECT_EQ(toolfile_getc(r), data[601]);
    object_free(r);
}

TEST_F(AtomFile, BigAndLittleEndianValuesReadIntoHostOrder)
{
    t_handle h = sysmem_newhandle(6);
    const unsigned char raw[6] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    memcpy(*h, raw, 6);
    t_toolfile* t = toolfile_fromhandle(h, 6);
    int32_t l = 0;
    int16_t s = 0;
    // Takes the first four bytes, highest first, which leaves 9A and BC for the read below.
    EXPECT_EQ(toolfile_longfrombigendian(t, &l, 1), 1);
    EXPECT_EQ(l, 0x12345678);
    // Two shorts are asked for but only two bytes remain, so one is read and the result is 1. With
    // the lowest byte first, 9A BC is 0xBC9A; the cast is there because as an int16_t it is
    // negative.
    EXPECT_EQ(toolfile_shortfromlittleendian(t, &s, 2), 1);
    EXPECT_EQ((uint16_t)s, 0xBC9A);
    object_free(t);
    sysmem_freehandle(h);
}

namespace {

// got is set by an int message and word by the selector of other messages, so a test can tell
// which method was reached.
struct LoadReceiver {
    t_object ob;
    t_atom_long got;
    t_symbol* word;
};

void* load_receiver_word(LoadReceiver* x, t_symbol* s, long, t_atom*)
{
    x->word = s;
    return x;
}

void* load_receiver_int(LoadReceiver* x, t_atom_long v)
{
    x->got = v;
    return x;
}

t_class* load_receiver_class()
{
    static t_class* c = [] {
        t_class* k = class_new("atomfile_receiver", nullptr, nullptr, sizeof(LoadReceiver), nullptr, 0);
        // Declared with A_LONG, so the number arrives as a plain t_atom_long and not as a list of
        // atoms like the one for "anything".
        class_addmethod(k, (method)load_receiver_int, "int", A_LONG, 0);
        class_addmethod(k, (method)load_receiver_word, "anything", A_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

}  // namespace

// The file spells out one message: symbol number 0 named af_recv, the long 0x0539, which is 1337,
// and a semicolon. The first symbol names the receiver and the number reaches it as an int.
TEST_F(AtomFile, LoadingEvaluatesTheMessagesAndReturnsTheLastResult)
{
    auto* x = (LoadReceiver*)object_alloc(load_receiver_class());
    x->got = 0;
    // Binding the object to the symbol is what lets the name in the file find it.
    gensym("af_recv")->thing = &x->ob;
    Bytes file = with_header({0x70, 'a', 'f', '_', 'r', 'e', 'c', 'v', 0, 0x12, 0x39, 0x05, 0xA0});
    std::string p = path("load.kvb");
    write_bytes(p, file);
    EXPECT_EQ(bf_fastload(leaf(p), id_, 1, 0, nullptr), x);
    EXPECT_EQ(x->got, 1337);

    // Cleared so that the second load, from memory, has to set the value again.
    x->got = 0;
    t_handle h = sysmem_newhandle((long)file.size());
    memcpy(*h, file.data(), file.size());
    EXPECT_EQ(bf_singlefast(h, (long)file.size(), 0, nullptr), x);
    EXPECT_EQ(x->got, 1337);
    EXPECT_EQ(loader_getnounlock(), 0);
    sysmem_freehandle(h);

    // The symbol outlives the object, so the binding is taken away before the object is freed.
    gensym("af_recv")->thing = nullptr;
    object_free(x);
}

// The two failures are told apart in the message: a file that opens with a header the reader
// refuses, and a file that is not there. Both return null.
TEST_F(AtomFile, LoadingAFileWithABadHeaderIsReported)
{
    std::string p = path("bad.kvb");
    write_bytes(p, {0, 0, 0, 1, 0x51});
    PostCapture cap;
    EXPECT_EQ(bf_fastload(leaf(p), id_, 1, 0, nullptr), nullptr);
    EXPECT_EQ(cap.texts(), std::vector<std::string>{std::string(leaf(p)) + ": can't open, bad header."});
    cap.clear();
    std::string missing = path("none.kvb");
    EXPECT_EQ(bf_fastload(leaf(missing), id_, 1, 0, nullptr), nullptr);
    EXPECT_EQ(cap.texts(), std::vector<std::string>{std::string(leaf(missing)) + ": can't open, error -43"});
}

// In Mac Roman the curly quotes are the single bytes D2 and D3; in UTF-8 each takes three, E2 80
// 9C and E2 80 9D. The converted name reaches the receiver as the selector, through its "anything"
// method.
TEST_F(AtomFile, OlderFilesNamesInMacRomanLoadAsUtf8)
{
    auto* x = (LoadReceiver*)object_alloc(load_receiver_class());
    x->word = nullptr;
    gensym("af_recv")->thing = &x->ob;
    // Curly quotes around x, as an older patcher stored them.
    Bytes file = with_header({0x70, 'a', 'f', '_', 'r', 'e', 'c', 'v', 0, 0x71, 0xD2, 'x', 0xD3, 0, 0xA0});
    std::string p = path("roman.kvb");
    write_bytes(p, file);
    EXPECT_EQ(bf_fastload(leaf(p), id_, 1, 0, nullptr), x);
    ASSERT_NE(x->word, nullptr);
    EXPECT_STREQ(x->word->name, "\xE2\x80\x9Cx\xE2\x80\x9D");
    gensym("af_recv")->thing = nullptr;
    object_free(x);
}
