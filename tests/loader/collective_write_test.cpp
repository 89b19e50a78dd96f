// collective_write_test.cpp: writing collectives: the exact bytes of the
// header, data and directory; writes that fail leave no collective behind;
// external bundles with their pieces and their zip through "kivzlib".

#include <gtest/gtest.h>

#include "support/bundle_host.h"

#include <algorithm>
#include <csignal>
#include <dirent.h>
#include <dlfcn.h>
#include <set>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "files/temp_tree.h"
#include "kiv/kernel.h"
#include "kiv/pathlists.h"
#include "kiv/special_folders.h"
#include "kivzlib_limits.h"
#include "loader/collective_bytes.h"
#include "loader/collective_internal.h"
#include "loader/xpcoll_internal.h"
#include "support/file_size_limit.h"
#include "support/post_capture.h"
#include "support/replaced_file.h"

using namespace collective_bytes;

namespace {

// Writes collectives with xpcoll_beginwrite, the add calls and xpcoll_endwrite, in that order,
// then checks the bytes of the file or reads it back through xpcoll_newfile and
// xpcoll_loaddirectory. The target takes its new contents only when the write ends well, so the
// tests of failing writes look for the old file and for nothing beside it. A second fixture adds a
// small external bundle and checks the entries it is split into. The last one sends zip and unzip
// messages to a kivzlib object, mostly with archives it has to refuse, and checks that the
// destination stays as it was.
constexpr t_fourcc fcc(const char (&s)[5]) { return KIV_FOURCC(s[0], s[1], s[2], s[3]); }

// The size counts the whole chunk with its eight bytes of tag and size, so an empty chunk has size
// 8.
struct SubChunk {
    std::string tag;
    uint32_t size;
};

// The sub-chunks of the first entry of a collective file's directory.
std::vector<SubChunk> first_entry_subchunks(const std::string& file)
{
    std::vector<SubChunk> out;
    // The fourth word of the header holds the directory's offset. With four bytes of data that is
    // 16 + 4 = 20, and the first entry starts at 28, after the list's own tag and size. The
    // collective must hold at least one entry.
    size_t dir = read32(file, 12);
    size_t dire = dir + 8;
    size_t end = dire + read32(file, dire + 4);
    // Sizes include the eight-byte head, so adding one leads straight to the next chunk.
    for (size_t at = dire + 8; at < end; at += read32(file, at + 4))
        out.push_back({file.substr(at, 4), read32(file, at + 4)});
    return out;
}

// Tests write with begin and end, which belong together: end frees the writer. Collectives opened
// by read_back stay open until TearDown.
class CollectiveWrite : public ::testing::Test {
protected:
    void SetUp() override
    {
        xpcoll_init();
        ASSERT_FALSE(tree_.root().empty());
        // Collectives go straight into the root of the tree, so listing the root shows whatever a
        // write leaves behind.
        folder_ = posix_folder_id(tree_.root());
        ASSERT_NE(folder_, 0);
    }
    void TearDown() override
    {
        // Frees the readers. A test that releases one itself has to take it off this list first.
        for (t_xpcoll* x : open_)
            freeobject((t_object*)x);
    }

    // Gives null when the write could not begin; the failed expectation is already recorded by
    // then.
    t_xpcoll* begin(const char* name)
    {
        t_xpcoll* x = nullptr;
        EXPECT_EQ(xpcoll_beginwrite(name, folder_, &x), 0);
        return x;
    }
    // The result is read before the writer is freed. The writer and its entries can't be used
    // afterwards, so tests look at them before they call this.
    short end(t_xpcoll* x)
    {
        short err = xpcoll_endwrite(x);
        freeobject((t_object*)x);
        return err;
    }
    t_xpcoll* read_back(const char* name)
    {
        t_xpcoll* x = xpcoll_newfile(gensym(name), folder_, READ_PERM);
        // Listed before the directory is loaded, so a collective whose directory can't be read is
        // freed as well.
        if (x)
            open_.push_back(x);
        return x && xpcoll_loaddirectory(x) == 0 ? x : nullptr;
    }
    // Counts from 0, in the order the entries were added.
    static t_xpcentry* nth(t_xpcoll* x, long i) { return (t_xpcentry*)linklist_getindex(x->c_entries, i); }
    // The caller frees the handle, which may be done as soon as the entry is added.
    static t_handle handle_of(const std::string& bytes)
    {
        t_handle h = sysmem_newhandle((long)bytes.size());
        std::copy(bytes.begin(), bytes.end(), *h);
        return h;
    }

    TempTree tree_;
    short folder_ = 0;
    std::vector<t_xpcoll*> open_;
};

TEST_F(CollectiveWrite, EmptyCollectiveIsTheHeaderAndAnEmptyDirectory)
{
    ASSERT_EQ(end(begin("empty.kvf")), 0);
    // Sixteen bytes of header, whose last word gives the directory's offset, 16 as no data lies
    // between, then a list of size 8 that holds nothing: 24 bytes in all. Other tests use that
    // size to recognize an empty collective.
    EXPECT_EQ(slurp(tree_.path("empty.kvf")),
              "kv@c" + be32(16) + be32(0) + be32(16) + "dlst" + be32(8));
}

TEST_F(CollectiveWrite, TwoFilesLieAfterTheHeaderAndTheDirectoryFollows)
{
    tree_.file("ten.txt", "0123456789");
    tree_.file("four.txt", "abcd");
    t_xpcoll* x = begin("two.kvf");
    // The stored name differs from the source's in its capital, so the lookup name checked below
    // must come from the stored name in lower case.
    ASSERT_EQ(xpcoll_addfile(x, "ten.txt", "Ten.txt", folder_, fcc("TEXT"), 1000, 0x01), 0);
    ASSERT_EQ(xpcoll_addfile(x, "four.txt", "four.txt", folder_, fcc("JSON"), 2000, 0x20), 0);
    ASSERT_EQ(end(x), 0);

    // The data lies without gaps: the first file starts at 16, right after the header, and the
    // second at 16 + 10 = 26. The directory follows the 14 bytes of data.
    std::string dir = chunk("dire", num("type", fcc("TEXT")) + text("fnam", "Ten.txt") +
                                        num("sz32", 10) + num("of32", 16) + num("vers", 0) +
                                        num("flag", 1) + num("mdat", 1000)) +
                      chunk("dire", num("type", fcc("JSON")) + text("fnam", "four.txt") +
                                        num("sz32", 4) + num("of32", 26) + num("vers", 0) +
                                        num("flag", 0x20) + num("mdat", 2000));
    EXPECT_EQ(slurp(tree_.path("two.kvf")), collective("0123456789abcd", dir));

    t_xpcoll* r = read_back("two.kvf");
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(linklist_getsize(r->c_entries), 2);
    EXPECT_EQ(nth(r, 0)->e_lookupname, gensym("ten.txt"));
    EXPECT_EQ(nth(r, 0)->e_offset, 16u);
    EXPECT_EQ(nth(r, 1)->e_offset, 26u);
    EXPECT_EQ(nth(r, 1)->e_size, 4u);
    EXPECT_EQ(nth(r, 1)->e_flags, 0x20);
}

struct NameSize {
    const char* name;
    uint32_t size;
};

TEST_F(CollectiveWrite, NamesArePaddedToWholeWords)
{
    // Eight bytes of tag and size, then the name with its closing zero, rounded up to a multiple
    // of four. "abc" takes 4 and gives 12, "abcd" takes 5, rounded to 8, and gives 16. The empty
    // name still needs its zero, so it gives 12.
    const NameSize cases[] = {{"", 12}, {"a", 12}, {"ab", 12}, {"abc", 12}, {"abcd", 16}, {"abcdefg", 16}};
    for (const auto& c : cases) {
        t_xpcoll* x = begin("n.kvf");
        t_handle h = handle_of("z");
        EXPECT_NE(xpcoll_addhandle(x, h, c.name, fcc("TEXT"), 0, 0, 0, 0), nullptr);
        sysmem_freehandle(h);
        ASSERT_EQ(end(x), 0);
        auto subs = first_entry_subchunks(slurp(tree_.path("n.kvf")));
        ASSERT_GE(subs.size(), 2u);
        // The name is the second sub-chunk, after the type.
        EXPECT_EQ(subs[1].tag, "fnam");
        EXPECT_EQ(subs[1].size, c.size) << '"' << c.name << '"';
    }
}

TEST_F(CollectiveWrite, ResourceEntriesCarryTheirTypeAndIdAndAreHidden)
{
    t_xpcoll* x = begin("r.kvf");
    t_handle h = handle_of("text");
    // The entry's type says that this is a resource; the resource's own type and its ID, 128,
    // follow.
    t_xpcentry* e = xpcoll_addhandle(x, h, "r", fcc("rsrc"), fcc("TEXT"), 128, 0, 0);
    sysmem_freehandle(h);
    ASSERT_NE(e, nullptr);
    // Flags of 0 were passed in, so the hidden flag was set by the call.
    EXPECT_EQ(e->e_flags, XPCENTRY_FLAG_HIDDEN);
    ASSERT_EQ(end(x), 0);

    std::vector<std::string> tags;
    for (const auto& s : first_entry_subchunks(slurp(tree_.path("r.kvf"))))
        tags.push_back(s.tag);
    // "rsrc" and "rsid" stand between the version and the flags, and only in resource entries: the
    // two plain files above are written without them.
    EXPECT_EQ(tags, (std::vector<std::string>{"type", "fnam", "sz32", "of32", "vers", "rsrc", "rsid",
                                              "flag", "mdat"}));
    t_xpcoll* r = read_back("r.kvf");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(nth(r, 0)->e_restype, fcc("TEXT"));
    EXPECT_EQ(nth(r, 0)->e_resid, 128);
    // A hidden entry is not found by its name, which is why the lines above fetch it by position.
    EXPECT_EQ(xpcoll_getnamedentry(r, gensym("r")), nullptr);
}

TEST_F(CollectiveWrite, OpenFileIsCopiedFromItsPositionAndSizedByWhatWasCopied)
{
    tree_.file("long.txt", "skip-kept");
    t_filehandle fh = nullptr;
    ASSERT_EQ(path_opensysfile("long.txt", folder_, &fh, READ_PERM), 0);
    // Skips the five bytes "skip-", so four of the nine are left to copy.
    sysfile_setpos(fh, SYSFILE_FROMSTART, 5);
    t_xpcoll* x = begin("pos.kvf");
    t_xpcentry* e = xpcoll_addfilehandle(x, "kept", fh, fcc("TEXT"), 0, 0);
    // The call leaves the file open, and closing it remains the caller's part.
    sysfile_close(fh);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->e_size, 4u);
    ASSERT_EQ(end(x), 0);
    std::string bytes = slurp(tree_.path("pos.kvf"));
    EXPECT_EQ(bytes.substr(16, 4), "kept");
    // The directory starts right after the copied bytes: 16 + 4 = 20, where the whole file would
    // have given 25.
    EXPECT_EQ(read32(bytes, 12), 20u);
}

TEST_F(CollectiveWrite, SourceThatCannotBeOpenedIsLeftOut)
{
    t_xpcoll* x = begin("m.kvf");
    EXPECT_NE(xpcoll_addfile(x, "missing.txt", "missing.txt", folder_, fcc("TEXT"), 0, 0), 0);
    // A failed add leaves no entry behind, so the write can still be finished, here as an empty
    // collective of 24 bytes.
    EXPECT_EQ(linklist_getsize(x->c_entries), 0);
    ASSERT_EQ(end(x), 0);
    EXPECT_EQ(slurp(tree_.path("m.kvf")).size(), 24u);
}

TEST_F(CollectiveWrite, TargetThatCannotBeCreatedIsReported)
{
    PostCapture posts;
    t_xpcoll* x = nullptr;
    // A path ID that names no folder.
    EXPECT_EQ(xpcoll_beginwrite("c.kvf", -30000, &x), -1);
    // The pointer stays null, so there is no writer to end or free.
    EXPECT_EQ(x, nullptr);
    EXPECT_EQ(posts.texts(), std::vector<std::string>{"c.kvf: can't create file error -1"});
}

struct FailingWrite {
    const char* what;
    rlim_t limit;
    size_t data;
};

TEST_F(CollectiveWrite, FailedWriteLeavesTheTargetAsItWas)
{
    // In the first case the 1000 bytes of data alone pass 64. In the second the data ends at 16 +
    // 10 = 26, under 40, but the list head and the first entry's head bring the file to 42, so the
    // directory is what fails.
    const FailingWrite cases[] = {
        {"data past the limit", 64, 1000},
        {"directory past the limit", 40, 10},
    };
    for (const auto& c : cases) {
        tree_.file("keep.kvf", "old contents");
        PostCapture posts;
        // Begun before the limit applies, so the failure can come only from adding or ending.
        t_xpcoll* x = begin("keep.kvf");
        ASSERT_NE(x, nullptr);
        short err;
        {
            // Covers both the add and the end, because a failed write may show up only when the
            // file is finished.
            FileSizeLimit limit(c.limit);
            t_handle h = handle_of(std::string(c.data, 'd'));
            // The result is not checked here: whichever step fails, the error has to come out of
            // end.
            xpcoll_addhandle(x, h, "data", fcc("TEXT"), 0, 0, 0, 0);
            sysmem_freehandle(h);
            err = end(x);
        }
        EXPECT_NE(err, 0) << c.what;
        EXPECT_EQ(slurp(tree_.path("keep.kvf")), "old contents") << c.what;
        // The listing shows that the unfinished new file is gone too.
        EXPECT_EQ(names_in(tree_.root()), std::vector<std::string>{"keep.kvf"}) << c.what;
        ASSERT_FALSE(posts.texts().empty());
        // Compared with the last text, since a failing step may post something before it.
        EXPECT_EQ(posts.texts().back(), "keep.kvf: error " + std::to_string(err) + " writing collective");
    }
}

TEST_F(CollectiveWrite, FinishedWriteReplacesTheTarget)
{
    // Longer than the 24 bytes of an empty collective, so a write over the old file without
    // cutting it short would show in the size.
    tree_.file("old.kvf", "old contents that are longer than a collective");
    ASSERT_EQ(end(begin("old.kvf")), 0);
    EXPECT_EQ(slurp(tree_.path("old.kvf")).size(), 24u);
    EXPECT_EQ(names_in(tree_.root()), std::vector<std::string>{"old.kvf"});
}

// A collective is written as every file of the user's: the old one is
// replaced whole, keeping its mode, and through a link of the writer's own
// the file it names, the link kept; nothing is left beside it.
TEST_F(CollectiveWrite, AFinishedWriteReplacesTheOldFileWholeKeepingItsModeAndLink)
{
    struct Case {
        const char* what;
        bool linked;
    } cases[] = {{"an old collective", false}, {"a link to one", true}};
    for (const Case& c : cases) {
        // Each case has a tree of its own, so the listings below hold nothing from the other.
        TempTree tree;
        const short folder = posix_folder_id(tree.root());
        tree.folder("kept");
        const std::string old = tree.file("kept/old.kvf", "old contents");
        ASSERT_EQ(chmod(old.c_str(), 0640), 0);
        if (c.linked)
            tree.link("old.kvf", "kept/old.kvf");
        else
            ASSERT_EQ(rename(old.c_str(), tree.path("old.kvf").c_str()), 0);
        // Where the old collective's bytes really lie: behind the link in one case, under the name
        // itself in the other. Contents and mode are checked there.
        const std::string target = c.linked ? old : tree.path("old.kvf");
        // Holds the old file open. It still reads "old contents" afterwards only if a new file
        // took the old one's place.
        HeldFile reader(target);
        ASSERT_TRUE(reader.held()) << c.what;
        t_xpcoll* x = nullptr;
        ASSERT_EQ(xpcoll_beginwrite("old.kvf", folder, &x), 0) << c.what;
        ASSERT_EQ(end(x), 0) << c.what;
        EXPECT_EQ(reader.bytes(), "old contents") << c.what;
        EXPECT_EQ(slurp(target).size(), 24u) << c.what;
        EXPECT_EQ(permissions_of(target), 0640u) << c.what;
        struct stat st {};
        // lstat looks at the name itself; stat would follow the link and hide whether it is still
        // one.
        ASSERT_EQ(lstat(tree.path("old.kvf").c_str(), &st), 0) << c.what;
        EXPECT_EQ(S_ISLNK(st.st_mode), c.linked) << c.what;
        EXPECT_EQ(names_in(tree.root()), (std::vector<std::string>{"kept", "old.kvf"})) << c.what;
        // In the linked case the file remains in kept. In the other it was moved to the root, so
        // kept is empty.
        EXPECT_EQ(names_in(tree.path("kept")),
                  c.linked ? std::vector<std::string>{"old.kvf"} : std::vector<std::string>{})
            << c.what;
    }
}

TEST_F(CollectiveWrite, CopiedEntriesKeepTheirDataAndFields)
{
    tree_.file("a.txt", "alpha");
    t_xpcoll* x = begin("src.kvf");
    // Again stored with a capital, so the copy can be checked for keeping the name as written.
    xpcoll_addfile(x, "a.txt", "A.txt", folder_, fcc("TEXT"), 77, 0x11);
    t_handle h = handle_of("res!");
    xpcoll_addhandle(x, h, "res", fcc("rsrc"), fcc("PICT"), 2001, 0, 5);
    sysmem_freehandle(h);
    ASSERT_EQ(end(x), 0);

    t_xpcoll* src = read_back("src.kvf");
    ASSERT_NE(src, nullptr);
    // Each copied entry's handle drops a reference when closed: the
    // source must hold one of its own meanwhile.
    open_.pop_back();
    // The source is off the list TearDown frees, so it is let go by the dereference below, once
    // the copy has been finished.
    xpcoll_reference(src);
    t_xpcoll* dst = begin("dst.kvf");
    xpcoll_duplicate(src, dst);
    ASSERT_EQ(end(dst), 0);
    xpcoll_dereference(src);

    std::string bytes = slurp(tree_.path("dst.kvf"));
    // The five bytes of "alpha" and the four of "res!" lie side by side, which puts the second
    // entry at 16 + 5 = 21.
    EXPECT_EQ(bytes.substr(16, 9), "alphares!");
    t_xpcoll* r = read_back("dst.kvf");
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(linklist_getsize(r->c_entries), 2);
    EXPECT_EQ(nth(r, 0)->e_name, gensym("A.txt"));
    EXPECT_EQ(nth(r, 0)->e_flags, 0x11);
    EXPECT_EQ(nth(r, 0)->e_moddate, 77u);
    EXPECT_EQ(nth(r, 1)->e_restype, fcc("PICT"));
    EXPECT_EQ(nth(r, 1)->e_resid, 2001);
    EXPECT_EQ(nth(r, 1)->e_offset, 21u);
}

TEST_F(CollectiveWrite, ResourceFilesCannotBeAdded)
{
    PostCapture posts;
    t_xpcoll* x = begin("rf.kvf");
    // Refused with a post and -1, but the writer stays usable: ending it below succeeds.
    EXPECT_EQ(xpcoll_addfile(x, "old.rsrc", "old.rsrc", folder_, fcc("rsrc"), 0, 0), -1);
    EXPECT_EQ(posts.texts(), std::vector<std::string>{"can't open old.rsrc"});
    ASSERT_EQ(end(x), 0);
}

// ---- external bundles ----

class CollectiveBundle : public CollectiveWrite {
protected:
    void SetUp() override
    {
        // The base comes first, as it checks that the tree exists before files are put in it.
        CollectiveWrite::SetUp();
        kivzlib_setextensionsfolder(KIV_TEST_APP_DIR "/extensions");
        tree_.folder("foo.kvo");
        tree_.folder("foo.kvo/Contents");
        tree_.folder("foo.kvo/Contents/Linux");
        tree_.folder("foo.kvo/Contents/Resources");
        // Four bytes that are no real program. The tests look for this file and store it, but
        // don't run it.
        tree_.file("foo.kvo/Contents/Linux/foo.so", "ELF?");
        tree_.file("foo.kvo/Contents/Info.plist", "<plist/>");
        tree_.file("foo.kvo/Contents/Resources/foo.rsrc", "rsrc");
        tree_.file("foo.kvo/Contents/Resources/extra.txt", "extra");
    }
    void TearDown() override
    {
        // Set for the process and not for the fixture, so it is cleared for the tests that follow.
        kivzlib_setextensionsfolder(nullptr);
        CollectiveWrite::TearDown();
    }
    // Reads the writer's own list, so it has to be called before end frees the writer.
    std::vector<std::string> names(t_xpcoll* x)
    {
        std::vector<std::string> out;
        for (long i = 0; i < linklist_getsize(x->c_entries); i++)
            out.push_back(nth(x, i)->e_name->name);
        return out;
    }
};

TEST_F(CollectiveBundle, WithoutTheZipClassTheBundleGoesInPieces)
{
    // An empty folder, so the class can't be loaded from it.
    kivzlib_setextensionsfolder(tree_.folder("noextensions").c_str());
    // Runs before the class is first loaded: once registered it stays.
    if (kivzlib_load() == 0)
        GTEST_SKIP() << "the class was registered earlier";
    t_xpcoll* x = begin("p.kvf");
    xpcoll_addfile(x, "foo.kvo", "foo.kvo", folder_, fcc("iLaX"), 0, 0);
    std::vector<std::string> got = names(x);
    // No archive entry is added, and the executable still goes in once.
    EXPECT_EQ(std::count(got.begin(), got.end(), "foo/zipfile"), 0);
    EXPECT_EQ(std::count(got.begin(), got.end(), "foo/executable"), 1);
    ASSERT_EQ(end(x), 0);
}

TEST_F(CollectiveBundle, BundleIsAddedWithItsZipAndEveryPiece)
{
    REQUIRE_ZIP_CLASS();
    tree_.file("foo.kve", "win32");
    short old_default = path_getdefault();
    // Makes the tree the default folder so that foo.kve, which lies beside the bundle, can be
    // found by its name. The old default is put back straight after the add.
    path_setdefault(folder_, 0);
    PostCapture posts;
    t_xpcoll* x = begin("b.kvf");
    EXPECT_EQ(xpcoll_addfile(x, "foo.kvo", "foo.kvo", folder_, fcc("iLaX"), 9, 0x20), 0);
    path_setdefault(old_default, 0);
    std::vector<std::string> got = names(x);
    // Eight entries: the bundle's own, the zip, the executable, the plist, the resource file, the
    // two files from Resources, and foo.kve.
    ASSERT_EQ(got.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 5),
              (std::vector<std::string>{"foo.kvo", "foo/zipfile", "foo/executable", "foo/plist",
                                        "foo/resource"}));
    // Compared as a set, because files read from a folder come in no set order. foo.rsrc appears
    // here and also as "foo/resource".
    EXPECT_EQ(std::set<std::string>(got.begin() + 5, got.begin() + 7),
              (std::set<std::string>{"foo/resfile/extra.txt", "foo/resfile/foo.rsrc"}));
    EXPECT_EQ(got[7], "foo.kve");
    EXPECT_EQ(nth(x, 0)->e_type, fcc("iLaX"));
    // The entry under the bundle's name holds four bytes and not the bundle, whose contents are in
    // the entries after it.
    EXPECT_EQ(nth(x, 0)->e_size, 4u);
    EXPECT_EQ(nth(x, 7)->e_type, fcc("xdll"));
    // The flags given for the bundle are passed on to every entry made from it.
    for (long i = 0; i < 8; i++)
        EXPECT_EQ(nth(x, i)->e_flags, 0x20) << got[(size_t)i];
    EXPECT_EQ(posts.texts(), std::vector<std::string>{"adding Windows x86 external foo to collective"});
    ASSERT_EQ(end(x), 0);
    // The archive was only a step on the way.
    std::vector<std::string> temp = names_in(tree_.root());
    EXPECT_EQ(std::count(temp.begin(), temp.end(), "foo.kvo.zip"), 0);
}

// A bundle whose executable is missing was once added as built.
TEST_F(CollectiveBundle, ABundleWithoutItsExecutableIsReportedNotAdded)
{
    tree_.folder("bare.kvo");
    tree_.folder("bare.kvo/Contents");
    tree_.file("bare.kvo/Contents/Info.plist", "<plist/>");
    t_xpcoll* x = begin("n.kvf");
    // The error is returned, yet ending the write below still succeeds, so a bundle that fails
    // doesn't spoil the collective.
    EXPECT_NE(xpcoll_addfile(x, "bare.kvo", "bare.kvo", folder_, fcc("iLaX"), 0, 0), 0);
    std::vector<std::string> got = names(x);
    EXPECT_EQ(std::count(got.begin(), got.end(), "bare/executable"), 0);
    EXPECT_EQ(end(x), 0);
    // The whole bundle still goes in.
    t_xpcoll* y = begin("o.kvf");
    EXPECT_EQ(xpcoll_addfile(y, "foo.kvo", "foo.kvo", folder_, fcc("iLaX"), 0, 0), 0);
    EXPECT_EQ(end(y), 0);
}

TEST_F(CollectiveBundle, StoredZipUnpacksToTheBundle)
{
    REQUIRE_ZIP_CLASS();
    t_xpcoll* x = begin("z.kvf");
    xpcoll_addfile(x, "foo.kvo", "foo.kvo", folder_, fcc("iLaX"), 0, 0);
    ASSERT_EQ(end(x), 0);
    t_xpcoll* r = read_back("z.kvf");
    ASSERT_NE(r, nullptr);
    // The zip comes right after the bundle's own entry, as the order of the entries above shows.
    t_xpcentry* zip = nth(r, 1);
    ASSERT_STREQ(zip->e_name->name, "foo/zipfile");
    // An entry's offset counts from the start of the file and not from the end of the header, so
    // the archive can be cut straight out of the file's bytes.
    std::string bytes = slurp(tree_.path("z.kvf")).substr(zip->e_offset, zip->e_size);
    spit(tree_.path("foo.zip"), bytes);

    std::string dest = tree_.folder("out");
    auto* z = (t_object*)object_new(gensym("nobox"), gensym("kivzlib"));
    ASSERT_NE(z, nullptr);
    // The messages answer null when they succeed and something else when they fail.
    EXPECT_EQ(object_method(z, gensym("unzip"), tree_.path("foo.zip").c_str(), dest.c_str()), nullptr);
    object_free(z);
    EXPECT_EQ(slurp(dest + "/foo.kvo/Contents/Linux/foo.so"), "ELF?");
    EXPECT_EQ(slurp(dest + "/foo.kvo/Contents/Info.plist"), "<plist/>");
    EXPECT_EQ(names_in(dest + "/foo.kvo/Contents/Resources"),
              (std::vector<std::string>{"extra.txt", "foo.rsrc"}));
}

// ---- the zip class and hostile archives ----

class KivzlibTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivzlib_setextensionsfolder(KIV_TEST_APP_DIR "/extensions");
        REQUIRE_ZIP_CLASS();
        zip_ = (t_object*)object_new(gensym("nobox"), gensym("kivzlib"));
        ASSERT_NE(zip_, nullptr);
    }
    void TearDown() override
    {
        // TearDown runs even when SetUp stops early, and zip_ is still null then.
        if (zip_)
            object_free(zip_);
        kivzlib_setextensionsfolder(nullptr);
    }
    // The archive comes first here, while zip takes the folder first.
    void* unzip(const std::string& archive, const std::string& folder)
    {
        return object_method(zip_, gensym("unzip"), archive.c_str(), folder.c_str());
    }
    void* zip(const std::string& folder, const std::string& archive)
    {
        return object_method(zip_, gensym("zip"), folder.c_str(), archive.c_str());
    }

    TempTree tree_;
    t_object* zip_ = nullptr;
};

TEST_F(KivzlibTest, FolderComesBackUnderItsOwnName)
{
    tree_.folder("src");
    tree_.folder("src/pack");
    tree_.folder("src/pack/inner");
    // An empty folder has no file whose path would bring it back, so it needs a member of its own
    // in the archive.
    tree_.folder("src/pack/empty");
    tree_.file("src/pack/a.txt", "alpha");
    // The length is given because a zero byte would otherwise end the string after "b".
    tree_.file("src/pack/inner/b.bin", std::string("b\0b", 3));
    // Differs from the usual mode of a new file, so finding it after unpacking shows that the
    // archive carried it.
    chmod(tree_.path("src/pack/a.txt").c_str(), 0755);
    ASSERT_EQ(zip(tree_.path("src/pack"), tree_.path("pack.zip")), nullptr);
    std::string dest = tree_.folder("dest");
    ASSERT_EQ(unzip(tree_.path("pack.zip"), dest), nullptr);
    // The folder it was unpacked in on the way went with it.
    EXPECT_EQ(names_in(dest), std::vector<std::string>{"pack"});
    EXPECT_EQ(names_in(dest + "/pack"), (std::vector<std::string>{"a.txt", "empty", "inner"}));
    EXPECT_EQ(slurp(dest + "/pack/a.txt"), "alpha");
    EXPECT_EQ(slurp(dest + "/pack/inner/b.bin"), std::string("b\0b", 3));
    struct stat st;
    ASSERT_EQ(stat((dest + "/pack/a.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
}

TEST_F(KivzlibTest, FolderHoldingALinkIsNotPacked)
{
    tree_.folder("pack");
    tree_.link("pack/out", "/etc/passwd");
    PostCapture posts;
    EXPECT_NE(zip(tree_.path("pack"), tree_.path("pack.zip")), nullptr);
    // No pack.zip, not even an unfinished one, is left beside the folder.
    EXPECT_EQ(names_in(tree_.root()), std::vector<std::string>{"pack"});
}

struct Hostile {
    const char* what;
    Member member;
};

TEST_F(KivzlibTest, HostileMembersAreRefusedBeforeAnythingIsWritten)
{
    // Unix modes with the file type in their upper bits: 0100644 is a regular file, 0120777 a
    // symbolic link.
    const uint32_t file = 0100644, link = 0120777;
    // The label also names the destination, which gives each case an empty folder. "pack/../../x"
    // goes into pack, back to the destination and on to the tree's root, so it leaves the
    // destination although it begins inside it.
    const Hostile cases[] = {
        {"parent", {"../x", "escaped", file}},
        {"parent inside", {"pack/../../x", "escaped", file}},
        {"absolute", {"/tmp/kivzlib-absolute-member", "escaped", file}},
        {"dot", {"pack/./x", "x", file}},
        {"empty part", {"pack//x", "x", file}},
        {"backslash", {"pack\\..\\x", "x", file}},
        {"link", {"pack/out", "/etc", link}},
    };
    for (const auto& c : cases) {
        std::string dest = tree_.folder(std::string("dest-") + c.what);
        // A plain member first: refusing the archive must leave it out too.
        spit(tree_.path("h.zip"), zip_of({{"pack/ok.txt", "ok", file}, c.member}));
        PostCapture posts;
        EXPECT_NE(unzip(tree_.path("h.zip"), dest), nullptr) << c.what;
        EXPECT_TRUE(names_in(dest).empty()) << c.what;
        ASSERT_EQ(posts.texts().size(), 1u) << c.what;
    }
    // Both "../x" and "pack/../../x" would have ended up here, one level above the destination.
    EXPECT_EQ(access(tree_.path("x").c_str(), F_OK), -1);
    EXPECT_EQ(access("/tmp/kivzlib-absolute-member", F_OK), -1);
}

TEST_F(KivzlibTest, LinkAlreadyInTheDestinationIsNotFollowed)
{
    std::string dest = tree_.folder("dest");
    std::string elsewhere = tree_.folder("elsewhere");
    // The archive's own names are plain. It is the link already in the destination that would lead
    // the write into the other folder.
    tree_.link("dest/pack", elsewhere);
    spit(tree_.path("p.zip"), zip_of({{"pack/x.txt", "x", 0100644}}));
    PostCapture posts;
    EXPECT_NE(unzip(tree_.path("p.zip"), dest), nullptr);
    EXPECT_TRUE(names_in(elsewhere).empty());
}

struct Refusal {
    const char* what;
    std::vector<Member> members;
    std::string error;  // after "unzip: ARCHIVE: "
};

TEST_F(KivzlibTest, ArchivesPastTheBoundsAreRefusedBeforeAnythingIsWritten)
{
    const uint32_t file = 0100644, folder = 040755;
    // Each member alone stays within the bound, but two of them pass it: twice half of 10 plus 1
    // is 12, and for 11 it is also 12. The sum has to be checked, not just each size.
    const int64_t half = k_unzip_max_bytes / 2 + 1;
    const std::string members = std::to_string(k_unzip_max_members);
    const std::string bytes = std::to_string(k_unzip_max_bytes);
    // The fourth value of a member is the size it states. "pack/big" holds a single byte and
    // states one more than the bound, so the refusal goes by the stated size and the test archive
    // stays small.
    const Refusal cases[] = {
        {"too many members", std::vector<Member>((size_t)k_unzip_max_members + 1, {"pack/", "", folder}),
         "refused, it holds more than " + members + " members"},
        {"one member too large",
         {{"pack/ok.txt", "ok", file}, {"pack/big", "x", file, k_unzip_max_bytes + 1}},
         "refused, it unpacks to more than " + bytes + " bytes"},
        {"members too large together", {{"pack/a", "a", file, half}, {"pack/b", "b", file, half}},
         "refused, it unpacks to more than " + bytes + " bytes"},
    };
    for (const auto& c : cases) {
        std::string dest = tree_.folder(std::string("dest-") + c.what);
        spit(tree_.path("b.zip"), zip_of(c.members));
        PostCapture posts;
        EXPECT_NE(unzip(tree_.path("b.zip"), dest), nullptr) << c.what;
        // "pack/ok.txt" comes before the member that is too large, so an empty folder shows that
        // the sizes were added up before the first write.
        EXPECT_TRUE(names_in(dest).empty()) << c.what;
        EXPECT_EQ(posts.texts(), std::vector<std::string>{"unzip: " + tree_.path("b.zip") + ": " + c.error})
            << c.what;
    }
}

TEST_F(KivzlibTest, ArchiveOfAsManyMembersAsTheBoundUnpacks)
{
    // One less than the bound, and the file added below makes it exact: the bound itself is still
    // allowed. The same folder named many times is accepted, unlike a file named twice.
    std::vector<Member> members((size_t)k_unzip_max_members - 1, {"pack/", "", 040755});
    members.push_back({"pack/ok.txt", "ok", 0100644});
    spit(tree_.path("m.zip"), zip_of(members));
    std::string dest = tree_.folder("dest");
    EXPECT_EQ(unzip(tree_.path("m.zip"), dest), nullptr);
    EXPECT_EQ(slurp(dest + "/pack/ok.txt"), "ok");
}

TEST_F(KivzlibTest, ArchiveRefusedPartWayLeavesNothingBehind)
{
    const uint32_t file = 0100644;
    const std::string archive = tree_.path("w.zip");
    // Both archives have few members and state small sizes, so they pass the bounds. The second
    // holds 100 bytes where it states 5, which shows only when the member is unpacked.
    const Refusal cases[] = {
        {"a member named twice", {{"pack/a", "1", file}, {"pack/a", "2", file}},
         "refused member pack/a named twice"},
        {"a member holding more than it states",
         {{"pack/ok.txt", "ok", file}, {"pack/liar", std::string(100, 'x'), file, 5}},
         "refused member pack/liar, which holds more than the 5 bytes it states"},
    };
    for (const auto& c : cases) {
        std::string dest = tree_.folder(std::string("dest-") + c.what);
        spit(archive, zip_of(c.members));
        PostCapture posts;
        EXPECT_NE(unzip(archive, dest), nullptr) << c.what;
        // The first member of each archive is in order by itself, yet it must not stay behind
        // either.
        EXPECT_TRUE(names_in(dest).empty()) << c.what;
        EXPECT_EQ(posts.texts(), std::vector<std::string>{"unzip: " + archive + ": " + c.error})
            << c.what;
    }
    // A failure to write, not a refusal, takes away what was written too.
    std::string dest = tree_.folder("dest-folder");
    // "pack/a" is written as a file, so the folder that "pack/a/b" needs can't be made in its
    // place.
    spit(archive, zip_of({{"pack/a", "1", file}, {"pack/a/b", "2", file}}));
    PostCapture posts;
    EXPECT_NE(unzip(archive, dest), nullptr);
    EXPECT_TRUE(names_in(dest).empty());
    // Names the member and the system's error and not the archive, which sets it apart from the
    // refusals above.
    EXPECT_EQ(posts.texts(),
              std::vector<std::string>{"unzip: can't make the folder of pack/a/b: Not a directory"});
}

struct Taken {
    const char* what;
    bool folder;  // what the destination holds as "pack": a folder, else a file
    std::vector<Member> members;
};

TEST_F(KivzlibTest, NothingInTheDestinationIsReplaced)
{
    const uint32_t file = 0100644;
    // In the third case "other" is free and comes first in the archive. It must not be left in the
    // destination once "pack" turns out to be taken.
    const Taken cases[] = {
        {"a folder", true, {{"pack/keep.txt", "theirs", file}}},
        {"a file", false, {{"pack/keep.txt", "theirs", file}}},
        {"a folder after a free name", true, {{"other/x", "x", file}, {"pack/y", "y", file}}},
    };
    const std::string archive = tree_.path("t.zip");
    for (const auto& c : cases) {
        std::string dest = tree_.folder(std::string("dest-") + c.what);
        // Where the existing file lies: it is "pack" itself in the second case, and a file inside
        // the folder "pack" in the others.
        std::string kept = "pack";
        if (c.folder) {
            tree_.folder(std::string("dest-") + c.what + "/pack");
            kept = "pack/keep.txt";
        }
        tree_.file(std::string("dest-") + c.what + "/" + kept, "mine");
        spit(archive, zip_of(c.members));
        PostCapture posts;
        EXPECT_NE(unzip(archive, dest), nullptr) << c.what;
        // Besides keeping "pack", this shows that neither "other" nor a folder used for unpacking
        // is left.
        EXPECT_EQ(names_in(dest), std::vector<std::string>{"pack"}) << c.what;
        EXPECT_EQ(slurp(dest + "/" + kept), "mine") << c.what;
        EXPECT_EQ(posts.texts(),
                  std::vector<std::string>{"unzip: " + archive + ": pack already exists in " + dest})
            << c.what;
    }
}

}  // namespace
