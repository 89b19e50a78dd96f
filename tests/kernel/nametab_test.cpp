// nametab_test.cpp: the object name table: which file defines an object name,
// which help file documents it, and the names a file defines.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/creation_internal.h"
#include "kernel/old_classes_internal.h"
#include "kiv/kernel.h"
#include "object/object_internal.h"
#include "support/post_capture.h"

namespace {

// Fills the object name table with nametab_add and queries it both ways, from an object name to
// its file or help name and from a file to the names it defines. The table is shared by the whole
// process, so the fixture empties it before and after each test, and tests that loop over cases
// may empty it in between. The last test goes on to class creation, where the names entered for a
// file become aliases of the class installed under that file's name.
struct NameTable : ::testing::Test {
    void SetUp() override { nametab_init(); }
    void TearDown() override { nametab_init(); }

    static void add(const char* object, const char* file, const char* help = "")
    {
        nametab_add(gensym(object), gensym(file), gensym(help));
    }
};

}  // namespace

TEST_F(NameTable, FileNameOfARegisteredNameAndOfAnyOther)
{
    add("+", "plus");
    char out[512];
    EXPECT_EQ(nametab_filename(out, gensym("+")), 1);
    EXPECT_STREQ(out, "plus");
    // A name without an entry is copied out as its own file name, so the caller has a name to look
    // for either way; only the result tells the two apart.
    EXPECT_EQ(nametab_filename(out, gensym("counter")), 0);
    EXPECT_STREQ(out, "counter");
}

TEST_F(NameTable, NullArgumentsCopyNothing)
{
    add("+", "plus");
    char out[512] = "untouched";
    EXPECT_EQ(nametab_filename(out, nullptr), 0);
    EXPECT_EQ(nametab_filename(nullptr, gensym("+")), 0);
    EXPECT_EQ(nametab_helpname(out, (long)sizeof out, nullptr), 0);
    EXPECT_EQ(nametab_helpname(nullptr, 512, gensym("+")), 0);
    // One check at the end covers all four calls, since none of them may have touched the buffer.
    EXPECT_STREQ(out, "untouched");
}

TEST_F(NameTable, FileNameIsCutToTheBuffer)
{
    const std::string longname(600, 'n');
    char out[600];
    // Filling the buffer with a visible character means that the terminator found later must have
    // been written by the call.
    memset(out, 'x', sizeof out);
    EXPECT_EQ(nametab_filename(out, gensym(longname.c_str())), 0);
    // 511 characters and the terminator make up the 512 bytes that the function may fill, although
    // this buffer has 600.
    EXPECT_EQ(std::string(out), longname.substr(0, 511));
}

// A file name that does not fit the 512 bytes is cut by nametab_filename
// and refused by the callers' form, which those that look for the file use,
// both after one console error; names that fit copy whole and say nothing.
TEST_F(NameTable, AFileNameTooLongForTheBufferIsSaidAndRefusedByTheCallersForm)
{
    // The limit applies to the name that is copied, not to the one asked for: in the last case a
    // name of 600 characters maps to a file name of 4 and both forms succeed. The field mapped is
    // the result of nametab_filename, and whole that of nametab_filename_whole.
    const struct {
        const char* what;
        size_t name, file;  // lengths; a file length of 0 registers none
        long mapped, whole;
    } cases[] = {
        {"an unregistered name that fits", 511, 0, 0, 0},
        {"an unregistered name one too long", 512, 0, 0, -1},
        {"a registered file name too long", 8, 600, 1, -1},
        {"a long name with a short file", 600, 4, 1, 1},
    };
    for (const auto& c : cases) {
        nametab_init();
        const std::string name(c.name, 'n'), file(c.file, 'f');
        if (c.file)
            add(name.c_str(), file.c_str());
        // Without an entry the object name stands in for the file name, so it is the one measured
        // and cut.
        const std::string copied = c.file ? file : name;
        // For 600 bytes the expected line is the first 40 characters, then the length 600 and the
        // limit 511; for 511 bytes nothing is expected.
        const std::vector<std::string> said =
            copied.size() < 512 ? std::vector<std::string>{}
                                : std::vector<std::string>{copied.substr(0, 40) +
                                                           "...: a file name of " +
                                                           std::to_string(copied.size()) +
                                                           " bytes is longer than 511"};
        for (bool whole : {false, true}) {
            // A new capture for each call shows that either form posts its error once by itself.
            PostCapture posts;
            std::vector<char> out(520, 'x');
            const long got = whole ? nametab_filename_whole(out.data(), gensym(name.c_str()))
                                   : nametab_filename(out.data(), gensym(name.c_str()));
            EXPECT_EQ(got, whole ? c.whole : c.mapped) << c.what << (whole ? " (whole)" : "");
            // The cut name is in the buffer even when the result is -1, so callers must go by the
            // result and not by the text.
            EXPECT_EQ(std::string(out.data()), copied.substr(0, 511)) << c.what;
            EXPECT_EQ(posts.texts(), said) << c.what << (whole ? " (whole)" : "");
        }
    }
}

TEST_F(NameTable, EmptyHelpNameMeansTheFileName)
{
    add("+", "plus");
    add("-", "minus", "arith");
    char out[512];
    // No help name was given for this entry, so the file name answers for it.
    EXPECT_EQ(nametab_helpname(out, (long)sizeof out, gensym("+")), 1);
    EXPECT_STREQ(out, "plus");
    EXPECT_EQ(nametab_helpname(out, (long)sizeof out, gensym("-")), 1);
    EXPECT_STREQ(out, "arith");
    EXPECT_EQ(nametab_helpname(out, (long)sizeof out, gensym("counter")), 0);
    EXPECT_STREQ(out, "");
}

// A help name of any length may be declared; one that does not fit the
// buffer is none, and nothing is written past the buffer.
TEST_F(NameTable, HelpNameThatDoesNotFitIsRefusedWithinTheBuffer)
{
    const struct {
        size_t length;
        long size;
        long found;
    } cases[] = {{255, 256, 1}, {256, 256, 0}, {2000, 256, 0}, {2000, 1024, 0}, {1, 1, 0}};
    // The terminator needs a byte too: 255 characters fit in 256 bytes but 256 do not, and a size
    // of 1 has no room for even one character.
    for (const auto& c : cases) {
        const std::string help(c.length, 'h');
        add("long", "longfile", help.c_str());
        // The 16 extra bytes lie beyond the size passed in and must keep their fill.
        std::vector<char> out((size_t)c.size + 16, 'x');
        EXPECT_EQ(nametab_helpname(out.data(), c.size, gensym("long")), c.found) << c.length;
        EXPECT_EQ(std::string(out.data()), c.found ? help : "") << c.length;
        for (size_t i = (size_t)c.size; i < out.size(); i++)
            ASSERT_EQ(out[i], 'x') << c.length << " wrote past the buffer at " << i;
        nametab_init();
    }
}

TEST_F(NameTable, AFileCountsItsOwnNameAsOneMore)
{
    add("*", "times");
    add("x", "times");
    // Two entries and the file's own name make 3; a file without entries still counts 1.
    EXPECT_EQ(nametab_objectcount("times"), 3);
    EXPECT_EQ(nametab_objectcount("nothing_here"), 1);
}

TEST_F(NameTable, NamesOfAFileByIndex)
{
    add("*", "times");
    add("x", "times");
    struct Case { long index; const char* name; long result; };
    // The entries come first in the order added, then the file's own name at index 2, one below
    // the count of 3. An index outside that range gives 0 but still hands back the file's name.
    const Case cases[] = {
        {0, "*", 1}, {1, "x", 1}, {2, "times", 1}, {3, "times", 0}, {-1, "times", 0},
    };
    for (const Case& c : cases) {
        // Starting from null on each round shows that the symbol is set even when the result is 0.
        t_symbol* out = nullptr;
        EXPECT_EQ(nametab_objectname_index("times", c.index, &out), c.result) << c.index;
        ASSERT_NE(out, nullptr) << c.index;
        EXPECT_STREQ(out->name, c.name) << c.index;
    }
    // A file that defines no names does not count its own name either.
    t_symbol* out = nullptr;
    // The count for such a file is 1, yet index 0 is not found, so the count alone does not
    // promise a valid index.
    EXPECT_EQ(nametab_objectname_index("nothing_here", 0, &out), 0);
    EXPECT_EQ(out, gensym("nothing_here"));
}

TEST_F(NameTable, FileNamesAreLookedUpWithoutTheirSuffix)
{
    add("+", "plus");
    add("plus~", "plus");
    t_symbol* out = nullptr;
    // Without an index the first name added for the file is returned.
    EXPECT_EQ(nametab_objectname("plus.kvo", &out), 1);
    EXPECT_EQ(out, gensym("+"));
    EXPECT_EQ(nametab_objectcount("plus.kvo"), 3);
    EXPECT_EQ(nametab_objectname_index("plus.kvo", 2, &out), 1);
    // The file's own name also comes back without the suffix that was passed in.
    EXPECT_EQ(out, gensym("plus"));

    EXPECT_EQ(nametab_objectname("other.kvo", &out), 0);
    EXPECT_EQ(out, gensym("other"));
}

TEST_F(NameTable, OblistListsTheEntriesInTheOrderAdded)
{
    add("+", "plus");
    add("plus~", "plus", "plushelp");
    t_symbol* file = nullptr;
    t_linklist* list = nametab_oblist("plus.kvo", &file);
    EXPECT_EQ(file, gensym("plus"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(linklist_getsize(list), 2);
    auto* first = (t_nametab_entry*)linklist_getindex(list, 0);
    auto* second = (t_nametab_entry*)linklist_getindex(list, 1);
    EXPECT_EQ(first->objectname, gensym("+"));
    // This entry was added without a help name, and the list shows it with the file name filled
    // in.
    EXPECT_EQ(first->helpname, gensym("plus"));
    EXPECT_EQ(second->objectname, gensym("plus~"));
    EXPECT_EQ(second->helpname, gensym("plushelp"));

    EXPECT_EQ(nametab_oblist("counter", &file), nullptr);
    // The file symbol is set even when there is no list to return.
    EXPECT_EQ(file, gensym("counter"));
}

TEST_F(NameTable, ALaterEntryForANameReplacesTheEarlierOne)
{
    add("dup", "first_file");
    add("dup", "second_file");
    char out[512];
    EXPECT_EQ(nametab_filename(out, gensym("dup")), 1);
    EXPECT_STREQ(out, "second_file");
    // The earlier file still lists the name it declared.
    EXPECT_EQ(nametab_objectcount("first_file"), 2);
}

TEST_F(NameTable, InitForgetsEveryEntry)
{
    add("+", "plus");
    nametab_init();
    char out[512];
    EXPECT_EQ(nametab_filename(out, gensym("+")), 0);
    // The 1 that remains is the file's own name, which needs no entry.
    EXPECT_EQ(nametab_objectcount("plus"), 1);
}

namespace {

t_messlist* s_aliased_class = nullptr;

// The class is given the same name as the file in the entries below, which is what ties it to the
// names that file defines.
void aliased_setup(void*) { c_new(gensym("nt_alias_file"), nullptr, (long)sizeof(t_object), 0, 0); }

}  // namespace

TEST_F(NameTable, InstallingAClassAliasesTheNamesItsFileDefines)
{
    // A box class of another case already owns the second name.
    t_class* taken = class_new("NT_ALIAS_TAKEN", nullptr, nullptr, (long)sizeof(t_object), 0L, 0);
    ASSERT_NE(taken, nullptr);
    // The second name has to be taken before the class is installed, since that is when aliases
    // are made.
    ASSERT_EQ(class_register(gensym("box"), taken), 0);
    add("nt_alias_free", "nt_alias_file");
    add("nt_alias_taken", "nt_alias_file");

    t_object* x = (t_object*)obj_new(&s_aliased_class, (method)aliased_setup);
    ASSERT_NE(x, nullptr);
    // The class pointer is kept in the first slot of the message list that obj_new filled.
    t_class* c = (t_class*)s_aliased_class[0].sel;

    t_class* alias_copy = class_getifloaded(gensym("nobox"), gensym("nt_alias_free"));
    ASSERT_NE(alias_copy, nullptr);
    EXPECT_NE(alias_copy, c);
    // The alias is a class structure of its own but shares the message list, so both answer the
    // same messages.
    EXPECT_EQ(alias_copy->c_messlist, c->c_messlist);
    EXPECT_EQ(alias_copy->c_flags & CLASS_FLAG_ALIAS, CLASS_FLAG_ALIAS);
    // The name is already held under box in capitals, and that is enough to keep the alias from
    // being made.
    EXPECT_EQ(class_getifloaded(gensym("nobox"), gensym("nt_alias_taken")), nullptr);
    freeobject(x);
}
