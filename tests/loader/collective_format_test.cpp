// collective_format_test.cpp: reading collective directories made by hand,
// as files made elsewhere lay them out, and damaged ones.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "files/temp_tree.h"
#include "kiv/kernel.h"
#include "loader/collective_bytes.h"
#include "loader/collective_internal.h"
#include "loader/xpcoll_internal.h"
#include "support/syslog_capture.h"

using namespace collective_bytes;

namespace {

// Taking a five-element array by reference makes the compiler reject a literal that is not four
// characters plus its NUL, so a tag of the wrong length does not build.
constexpr t_fourcc fcc(const char (&s)[5]) { return KIV_FOURCC(s[0], s[1], s[2], s[3]); }

// Each test hands load() raw bytes, which take the way of a real file: written into tree_, opened
// with xpcoll_newfile, read with xpcoll_loaddirectory. The tests then look at coll_ through
// count() and entry(). The fixture owns coll_, and the next load() frees it, so an entry pointer
// must not be kept across loads.
class CollectiveRead : public ::testing::Test {
protected:
    void SetUp() override
    {
        xpcoll_init();
        ASSERT_FALSE(tree_.root().empty());
        folder_ = posix_folder_id(tree_.root());
        ASSERT_NE(folder_, 0);
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even when an assertion in SetUp failed, and coll_ is still
        // null then. The members are destroyed after TearDown, so the collective is freed while
        // tree_ still exists.
        if (coll_)
            freeobject((t_object*)coll_);
    }

    // Opens the bytes as a collective file and loads its directory.
    short load(const std::string& bytes)
    {
        if (coll_)
            freeobject((t_object*)coll_);
        spit(tree_.path("c.kvf"), bytes);
        coll_ = xpcoll_newfile(gensym("c.kvf"), folder_, READ_PERM);
        // 99 differs from the 0 and -1 the tests expect, so a file that could not be opened at all
        // does not pass for a damaged directory. coll_ is null then, and count() and entry() must
        // not be called.
        if (!coll_)
            return 99;
        return xpcoll_loaddirectory(coll_);
    }
    long count() const { return (long)linklist_getsize(coll_->c_entries); }
    t_xpcentry* entry(long i) const { return (t_xpcentry*)linklist_getindex(coll_->c_entries, i); }

    TempTree tree_;
    short folder_ = 0;
    t_xpcoll* coll_ = nullptr;
};

std::string every_field_in_writer_order()
{
    // The offset 16 and size 3 describe the data "abc" lying straight after the 16-byte header.
    // The cast stores -5 as 0xFFFFFFFB, which the reader has to turn back into a negative id.
    return num("type", fcc("rsrc")) + text("fnam", "Notes.TXT") + num("sz32", 3) + num("of32", 16) +
           num("vers", 7) + num("rsrc", fcc("TEXT")) + num("rsid", (uint32_t)-5) +
           text("rnam", "notes") + text("auth", "someone") + num("crea", fcc("KIV!")) +
           num("cvrs", 3) + num("comp", 0x55) + num("flag", 0x102) + num("mdat", 123456) +
           num("cksm", 99);
}

std::string every_field_reversed()
{
    // Fields and values must stay the same as in every_field_in_writer_order(), since one list of
    // expectations checks both entries.
    return num("cksm", 99) + num("mdat", 123456) + num("flag", 0x102) + num("comp", 0x55) +
           num("cvrs", 3) + num("crea", fcc("KIV!")) + text("auth", "someone") +
           text("rnam", "notes") + num("rsid", (uint32_t)-5) + num("rsrc", fcc("TEXT")) +
           num("vers", 7) + num("of32", 16) + num("sz32", 3) + text("fnam", "Notes.TXT") +
           num("type", fcc("rsrc"));
}

TEST_F(CollectiveRead, SubchunksReadTheSameInAnyOrder)
{
    ASSERT_EQ(load(collective("abc", chunk("dire", every_field_in_writer_order()) +
                                         chunk("dire", every_field_reversed()))),
              0);
    ASSERT_EQ(count(), 2);
    for (long i = 0; i < 2; i++) {
        const t_xpcentry* e = entry(i);
        EXPECT_EQ(e->e_coll, coll_);
        EXPECT_EQ(e->e_type, fcc("rsrc"));
        EXPECT_EQ(e->e_name, gensym("Notes.TXT"));
        // The lookup name has no sub-chunk of its own: it comes from "fnam" in lower case, while
        // e_name keeps the case as stored.
        EXPECT_EQ(e->e_lookupname, gensym("notes.txt"));
        EXPECT_EQ(e->e_size, 3u);
        EXPECT_EQ(e->e_offset, 16u);
        EXPECT_EQ(e->e_version, 7);
        EXPECT_EQ(e->e_restype, fcc("TEXT"));
        EXPECT_EQ(e->e_resid, -5);
        EXPECT_EQ(e->e_resname, gensym("notes"));
        EXPECT_EQ(e->e_author, gensym("someone"));
        EXPECT_EQ(e->e_creator, fcc("KIV!"));
        EXPECT_EQ(e->e_creatorversion, 3);
        EXPECT_EQ(e->e_compression, 0x55);
        EXPECT_EQ(e->e_flags, 0x102);  // unknown bits are kept
        EXPECT_EQ(e->e_moddate, 123456u);
        EXPECT_EQ(e->e_checksum, 99);
        EXPECT_EQ(e->e_mergeaction, 2);
    }
}

TEST_F(CollectiveRead, TagThatComesTwiceKeepsTheLastValueAndUnknownOnesAreSkipped)
{
    // The later "type" and "fnam" win, giving JSON and "b". Unknown tags are passed over on both
    // levels: "zzzz" inside the entry, and "junk" beside it, which must not count as an entry.
    std::string dire = num("type", fcc("TEXT")) + num("type", fcc("JSON")) + num("zzzz", 1) +
                       text("fnam", "a") + text("fnam", "b");
    ASSERT_EQ(load(collective("", chunk("junk", "1234") + chunk("dire", dire))), 0);
    ASSERT_EQ(count(), 1);
    EXPECT_EQ(entry(0)->e_type, fcc("JSON"));
    EXPECT_EQ(entry(0)->e_name, gensym("b"));
}

TEST_F(CollectiveRead, OldExternalTypeReadsAsTheCurrentOne)
{
    ASSERT_EQ(load(collective("", chunk("dire", num("type", fcc("xcfm")) + text("fnam", "x")))), 0);
    EXPECT_EQ(entry(0)->e_type, fcc("iLaF"));
}

struct NameCase {
    const char* stored;
    const char* name;
    const char* lookup;
};

TEST_F(CollectiveRead, NamesAreComposedWhenTheyAreUtf8AndKeptWhenNot)
{
    // In the second case "e" and the two bytes CC 81 (U+0301) become the one character C3 A9. In
    // the third, E9 followed by a full stop is no UTF-8 sequence, so the bytes stay and only ASCII
    // letters could change case.
    const NameCase cases[] = {
        {"Foo.KIVPAT", "Foo.KIVPAT", "foo.kivpat"},
        {"Cafe\xCC\x81.txt", "Caf\xC3\xA9.txt", "caf\xC3\xA9.txt"},  // decomposed e + acute
        {"Caf\xE9.txt", "Caf\xE9.txt", "caf\xE9.txt"},              // Latin-1, not UTF-8
    };
    for (const auto& c : cases) {
        ASSERT_EQ(load(collective("", chunk("dire", num("type", 0) + text("fnam", c.stored)))), 0);
        EXPECT_STREQ(entry(0)->e_name->name, c.name) << c.stored;
        EXPECT_STREQ(entry(0)->e_lookupname->name, c.lookup) << c.stored;
    }
}

TEST_F(CollectiveRead, EntryWithoutANameIsListedButNotFoundByName)
{
    ASSERT_EQ(load(collective("", chunk("dire", num("type", fcc("JSON")) + num("flag", 0)))), 0);
    ASSERT_EQ(count(), 1);
    EXPECT_EQ(entry(0)->e_name, nullptr);
    EXPECT_EQ(entry(0)->e_lookupname, nullptr);
    EXPECT_EQ(xpcoll_getnamedentry(coll_, gensym("")), nullptr);
}

struct Damaged {
    const char* what;
    std::string bytes;
};

// The reader holds the data it read and nothing else: every case fails the
// load instead of reading past a chunk, looping, or crashing.
TEST_F(CollectiveRead, DamagedFilesFailTheLoad)
{
    const std::string good = chunk("dire", num("type", 0));
    const std::string header_short = "kv@c" + be32(12) + be32(0);
    const std::string head = "kv@c" + be32(16) + be32(0);
    // Sizes count a chunk's own 8-byte header, so one below 8 is impossible. In the case of the
    // sub-chunk that runs past its entry, the entry's 16 bytes leave 8 for content while "type"
    // claims 12. The bytes it claims are in the file, so only a check against the entry catches
    // it.
    const Damaged cases[] = {
        {"empty file", ""},
        {"header shorter than 16 bytes", header_short + chunk("dlst", "")},
        {"header chunk size below 8", "kv@c" + be32(4) + be32(0) + be32(16)},
        {"directory offset past the end", head + be32(400) + chunk("dlst", "")},
        {"directory offset beyond 32 bits", "kv@c" + be32(16) + be32(1) + be32(16) + chunk("dlst", "")},
        {"first chunk not dlst", collective("", "").replace(16, 4, "dxst")},
        {"directory runs past the end", head + be32(16) + "dlst" + be32(100) + good},
        {"entry chunk size below 8", collective("", "dire" + be32(4) + num("type", 0))},
        {"sub-chunk runs past its entry", collective("", "dire" + be32(16) + "type" + be32(12) + be32(0) + be32(0))},
        {"number sub-chunk without its value", collective("", chunk("dire", chunk("sz32", "")))},
        {"string without its NUL", collective("", chunk("dire", chunk("fnam", "abcd")))},
        {"string longer than 511 bytes", collective("", chunk("dire", text("fnam", std::string(600, 'a'))))},
    };
    for (const auto& c : cases)
        EXPECT_EQ(load(c.bytes), -1) << c.what;
}

TEST_F(CollectiveRead, EntriesBeforeADamagedOneStayListed)
{
    std::string dir = chunk("dire", num("type", 0) + text("fnam", "first")) +
                      chunk("dire", chunk("sz32", ""));
    ASSERT_EQ(load(collective("", dir)), -1);
    // The damaged entry is listed too, so a load that answers -1 can still leave entries behind,
    // the last of them only partly filled in.
    ASSERT_EQ(count(), 2);
    EXPECT_EQ(entry(0)->e_name, gensym("first"));
}

TEST_F(CollectiveRead, TraceDescribesEveryChunk)
{
    std::string dire = num("type", fcc("TEXT")) + text("fnam", "a.txt") + num("sz32", 3) +
                       num("of32", 16) + num("vers", 0) + num("flag", 1) + num("mdat", 0);
    SyslogCapture log;
    xpcoll_setdebug(1);
    short err = load(collective("abc", chunk("dire", dire)));
    // Tracing is switched off before the first assertion, because a failed ASSERT leaves the test
    // at once and would keep it on for later tests.
    xpcoll_setdebug(0);
    ASSERT_EQ(err, 0);
    char who[128];
    snprintf(who, sizeof who, "%lx (c.kvf)", (unsigned long)(uintptr_t)coll_);
    // The directory starts at 19: 16 bytes of header and 3 of data. The zero "vers" gives no line,
    // while a zero "mdat" gets a wording of its own.
    EXPECT_EQ(log.text(), std::string("xpcoll ") + who + " reading directory: starts at offset 19\n" +
                              "--- chunk type dire:\n"
                              "  filetype: TEXT\n"
                              "  filename: a.txt\n"
                              "  size: 3\n"
                              "  offset: 16\n"
                              "  item flags: 1\n"
                              "  file mod date is zero\n"
                              "-------\n"
                              "---- end of directory for " + who + "\n");
}

TEST_F(CollectiveRead, TraceNamesAChunkThatIsNotTheDirectory)
{
    SyslogCapture log;
    xpcoll_setdebug(1);
    // With no data the directory chunk begins right after the header, so bytes 16 to 19 are its
    // tag.
    short err = load(collective("", "").replace(16, 4, "dxst"));
    xpcoll_setdebug(0);
    EXPECT_EQ(err, -1);
    EXPECT_NE(log.text().find("the first chunk is dxst, not dlst, bailing\n"), std::string::npos);
}

TEST(CollectiveTypeString, ZeroHasAName)
{
    EXPECT_STREQ(xpcoll_debugtypestring(0), "<zero>");
    EXPECT_STREQ(xpcoll_debugtypestring(fcc("kv@c")), "kv@c");
}

}  // namespace
