// obfile_test.cpp: the scriptable file class: numbers in a byte order,
// lines in pieces and across line breaks, opening by name and folder.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files/temp_tree.h"
#include "kiv/atomarray.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/objects.h"
#include "kiv/pathlists.h"
#include "kiv/symbols.h"

namespace {

// Drives the "obfile" class as a script would, by messages and attributes, then compares the
// values answered or the bytes on disk. The fixture's make creates an object that tries to open
// its file at once, call sends it a message and returns the answer, and contents reads a file back
// independently of the class. The tests that read back what was written send "close" first.
std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Objects from make belong to the fixture: TearDown frees them while the tree still exists, so a
// test must not free them itself. Arrays answered by a read are not in that list, and the test
// that receives one frees it.
struct ObFile : ::testing::Test {
    TempTree tree;
    std::vector<void*> made;

    void TearDown() override
    {
        for (void* x : made)
            object_free(x);
    }

    // An obfile made by class name with a name and an access word.
    void* make(const std::string& name, const char* access)
    {
        t_atom av[2];
        atom_setsym(av, gensym(name.c_str()));
        atom_setsym(av + 1, gensym(access));
        void* x = object_new_typed(gensym("nobox"), gensym("obfile"), 2, av);
        made.push_back(x);
        return x;
    }

    t_atom call(void* x, const char* message, std::vector<t_atom> args)
    {
        t_atom rv;
        // The answer starts as a known odd number, so a method that leaves it untouched cannot
        // pass by chance for an expected 0, 1 or 2.
        rv.type = A_LONG;
        rv.value.w_long = -12345;
        object_method_typed(x, gensym(message), (long)args.size(), args.data(), &rv);
        return rv;
    }

    static t_atom num(long v)
    {
        t_atom a;
        atom_setlong(&a, v);
        return a;
    }
    static t_atom sym(const char* s)
    {
        t_atom a;
        atom_setsym(&a, gensym(s));
        return a;
    }

    // The lines readline answers until it answers nothing.
    std::vector<std::string> lines(void* x, long max)
    {
        std::vector<std::string> out;
        // The limit keeps a readline that never reports the end from looping forever, so test
        // texts must have fewer than 20 lines. An empty line is still a symbol and is collected;
        // only another type of answer ends the loop.
        for (int i = 0; i < 20; i++) {
            t_atom rv = max ? call(x, "readline", {num(max)}) : call(x, "readline", {});
            if (rv.type != A_SYM)
                break;
            out.push_back(rv.value.w_sym->name);
        }
        return out;
    }
};

TEST_F(ObFile, BigEndianInt16KeepsTheLowBits)
{
    void* x = make(tree.path("n.bin"), "write");
    ASSERT_EQ(object_attr_getlong(x, gensym("isopen")), 1);
    object_attr_setsym(x, gensym("byteorder"), gensym("big"));
    // 70000 is 0x11170. Sixteen bits keep 0x1170, written high byte first as 11 70. The answer
    // counts values, not bytes.
    t_atom rv = call(x, "writeint16", {num(70000)});
    EXPECT_EQ(rv.type, A_LONG);
    EXPECT_EQ(rv.value.w_long, 1);
    call(x, "close", {});
    EXPECT_EQ(contents(tree.path("n.bin")), std::string("\x11\x70", 2));
}

TEST_F(ObFile, AnIncompleteValueIsReadButNotAnswered)
{
    // One whole 32-bit value and half of a second. The length is given because the text contains
    // zero bytes. No byte order is set, so reading 1 relies on a little-endian machine.
    tree.file("six.bin", std::string("\x01\x00\x00\x00\x02\x00", 6));
    void* x = make(tree.path("six.bin"), "read");
    t_atom rv = call(x, "readint32", {num(2)});
    ASSERT_EQ(rv.type, A_OBJ);
    auto* array = (t_atomarray*)rv.value.w_obj;
    long ac = 0;
    t_atom* av = nullptr;
    atomarray_getatoms(array, &ac, &av);
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(atom_getlong(av), 1);
    object_free(array);
    // The two spare bytes are consumed although they gave no value: the position is 6, not 4.
    EXPECT_EQ(object_attr_getlong(x, gensym("position")), 6);
}

TEST_F(ObFile, AHugeCountReadsWhatTheFileHas)
{
    tree.file("three.bin", "abc");
    void* x = make(tree.path("three.bin"), "read");
    // The count is far beyond any memory, so the read has to be bounded by the three bytes that
    // exist.
    t_atom rv = call(x, "readbytes", {num(1000000000000000L)});
    ASSERT_EQ(rv.type, A_OBJ);
    EXPECT_EQ(atomarray_getsize((t_atomarray*)rv.value.w_obj), 3);
    object_free(rv.value.w_obj);
}

// CR LF is one break, but LF CR is two, which gives the empty line in the middle. A maximum of 0
// in the table means that readline is sent without an argument. With a maximum of 2, "a\rbc" must
// look past the CR for an LF without losing the b.
TEST_F(ObFile, LinesEndAtEveryBreak)
{
    const struct {
        const char* what;
        std::string text;
        long max;
        std::vector<std::string> lines;
    } cases[] = {
        {"CR LF", "a\r\nb", 0, {"a", "b"}},
        {"LF CR", "a\n\rb", 0, {"a", "", "b"}},
        {"pieces of the maximum", "abcdefg", 3, {"abc", "def", "g"}},
        // The window ends on the CR; its LF is no empty line.
        {"CR ending the window", "a\r\nb", 2, {"a", "b"}},
        {"CR ending the window before text", "a\rbc", 2, {"a", "bc"}},
        {"empty file", "", 0, {}},
    };
    for (const auto& c : cases) {
        tree.file("l.txt", c.text);
        void* x = make(tree.path("l.txt"), "read");
        EXPECT_EQ(lines(x, c.max), c.lines) << c.what;
        // Asking again after the end must still answer nothing.
        t_atom rv = call(x, "readline", {});
        EXPECT_EQ(rv.type, A_NOTHING) << c.what;
    }
}

TEST_F(ObFile, WriteLineCountsTheTextOnly)
{
    void* x = make(tree.path("w.txt"), "write");
    object_attr_setsym(x, gensym("linebreak"), gensym("dos"));
    t_atom rv = call(x, "writeline", {sym("hi")});
    // The file gets four bytes, but the answer leaves out the CR and LF.
    EXPECT_EQ(rv.value.w_long, 2);
    call(x, "close", {});
    EXPECT_EQ(contents(tree.path("w.txt")), "hi\r\n");
}

TEST_F(ObFile, WriteAccessCreatesAndThenStaysInItsFolder)
{
    tree.folder("sub");
    void* x = make(tree.path("sub/new.txt"), "write");
    EXPECT_EQ(object_attr_getlong(x, gensym("isopen")), 1);
    EXPECT_EQ(object_attr_getsym(x, gensym("filename")), gensym("new.txt"));
    EXPECT_EQ(access(tree.path("sub/new.txt").c_str(), F_OK), 0);

    // A name the search path has: a new object finds it there...
    tree.folder("searched");
    tree.file("searched/elsewhere.txt", "x");
    std::string searched = tree.path("searched");
    ASSERT_EQ(path_addnamed(PATHLIST_SEARCH, searched.c_str(), 0, 0), 0);
    // This object is the control: it shows that the search path really holds the file, so the
    // failed open below comes from the first object's tie to its folder.
    void* fresh = make("elsewhere.txt", "read");
    EXPECT_EQ(object_attr_getlong(fresh, gensym("isopen")), 1);

    // ...but after its first open a plain name looks in that folder only: it
    // is not searched for, and with write access it is not made there either.
    object_attr_setsym(x, gensym("filename"), gensym("elsewhere.txt"));
    call(x, "open", {});
    EXPECT_EQ(object_attr_getlong(x, gensym("isopen")), 0);
    EXPECT_NE(access(tree.path("sub/elsewhere.txt").c_str(), F_OK), 0);
    path_removenamed(0, searched.c_str());

    tree.file("sub/there.txt", "x");
    // The failed open does not spoil the object: a name that exists in its folder opens again.
    object_attr_setsym(x, gensym("filename"), gensym("there.txt"));
    call(x, "open", {});
    EXPECT_EQ(object_attr_getlong(x, gensym("isopen")), 1);
}

TEST_F(ObFile, AccessWordsOutsideTheThreeReadAsRead)
{
    tree.file("a.txt", "abc");
    void* x = make(tree.path("a.txt"), "bogus");
    // The constructor takes the word as given, and opens for reading and writing.
    EXPECT_EQ(object_attr_getsym(x, gensym("access")), gensym("bogus"));
    EXPECT_EQ(call(x, "writestring", {sym("Z")}).value.w_long, 1);
    // The same word now goes through the attribute, which replaces an unknown word with its
    // default, as byteorder does below.
    object_attr_setsym(x, gensym("access"), gensym("bogus"));
    EXPECT_EQ(object_attr_getsym(x, gensym("access")), gensym("read"));
    object_attr_setsym(x, gensym("byteorder"), gensym("middle"));
    EXPECT_EQ(object_attr_getsym(x, gensym("byteorder")), gensym("native"));
}

TEST_F(ObFile, AClosedFileAnswersNothing)
{
    void* x = make("", "read");
    EXPECT_EQ(object_attr_getlong(x, gensym("isopen")), 0);
    // An answer of 0 differs from the value that call presets, so the method really reported that
    // nothing was written.
    EXPECT_EQ(call(x, "writebytes", {num(1)}).value.w_long, 0);
    EXPECT_NE(call(x, "readbytes", {num(4)}).type, A_OBJ);
    EXPECT_EQ(call(x, "readline", {}).type, A_NOTHING);
}

}  // namespace
