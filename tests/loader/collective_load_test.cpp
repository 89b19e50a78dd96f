// collective_load_test.cpp: taking things out of an open collective: which
// entries a load opens and who receives them, assets copied out, and
// externals rebuilt as bundles (from their zip or their pieces) and loaded
// ahead of a copy on disk.

#include <gtest/gtest.h>

#include "support/bundle_host.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <dirent.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "files/temp_tree.h"
#include "kiv/classes.h"
#include "kiv/fileformats.h"
#include "kiv/kernel.h"
#include "kiv/loader.h"
#include "kiv/pathlists.h"
#include "loader/collective_bytes.h"
#include "loader/collective_internal.h"
#include "loader/loader_internal.h"
#include "loader/xpcoll_internal.h"
#include "object/object_internal.h"
#include "support/file_size_limit.h"
#include "support/post_capture.h"
#include "support/replaced_file.h"
#include "support/syslog_capture.h"

using namespace collective_bytes;

namespace {

constexpr t_fourcc fcc(const char (&s)[5]) { return KIV_FOURCC(s[0], s[1], s[2], s[3]); }

// access follows links, so a link whose target is missing counts as absent.
bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Gives an empty string when the path id has no name, which callers have to check. Searching with
// rfind from position 0 tests the start only: "root:/a/b" gives "/a/b", and a "root:" further on
// is left alone.
std::string folder_of_path(short path)
{
    char name[PATH_NAME_SIZE];
    if (path_topathname(path, "", name))
        return "";
    std::string s = name;
    // Path names of the boot volume read "root:/a/b".
    return s.rfind("root:", 0) == 0 ? s.substr(5) : s;
}

// The test bundle that registers "foo", built beside the loader's tests.
std::string foo_bundle()
{
#ifdef KIV_LOADER_BUNDLES_DIR
    // The executable inside is looked for, not just the folder, so a bundle built only in part
    // counts as missing. An empty answer tells the caller to skip its test.
    std::string bundle = KIV_LOADER_BUNDLES_DIR "/foo.kvo";
    if (exists(bundle + "/Contents/Linux/foo.so"))
        return bundle;
#endif
    return "";
}

// make() writes a collective with the real writer and opens it again through open(), which records
// it in open_ for TearDown to free. Tests get borrowed pointers and must not free them. The
// collectives live in tree_, under the path id folder_.
class CollectiveLoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        xpcoll_init();
        kivzlib_setextensionsfolder(KIV_TEST_APP_DIR "/extensions");
        ASSERT_FALSE(tree_.root().empty());
        folder_ = posix_folder_id(tree_.root());
        ASSERT_NE(folder_, 0);
    }
    void TearDown() override
    {
        for (t_xpcoll* x : open_)
            freeobject((t_object*)x);
        kivzlib_setextensionsfolder(nullptr);
    }

    // The type is either exactly four characters or empty, and make() turns an empty one into 0.
    struct Entry {
        const char* name;
        const char* type;
        long flags;
        std::string data;
    };

    // Writes a collective of these entries and opens it without loading.
    t_xpcoll* make(const char* name, const std::vector<Entry>& entries)
    {
        t_xpcoll* w = nullptr;
        // make() returns a value, so it cannot use the ASSERT macros, which return nothing. It
        // records failures with EXPECT and hands back null, and the tests assert on that.
        EXPECT_EQ(xpcoll_beginwrite(name, folder_, &w), 0);
        if (!w)
            return nullptr;
        for (const Entry& e : entries) {
            t_handle h = sysmem_newhandle((long)e.data.size());
            std::copy(e.data.begin(), e.data.end(), *h);
            t_fourcc type = e.type[0] ? KIV_FOURCC(e.type[0], e.type[1], e.type[2], e.type[3]) : 0;
            // Added as a file: handles added directly become hidden resources.
            t_filehandle fh = nullptr;
            EXPECT_EQ(sysfile_openhandle(h, 0, &fh), 0);
            // The 7 is the date stored with every entry; the test that rebuilds a bundle from its
            // pieces reads it back from the bundle.
            EXPECT_NE(xpcoll_addfilehandle(w, e.name, fh, type, 7, e.flags), nullptr) << e.name;
            // The file handle reads from h, so it is closed before h is freed. Both go before
            // xpcoll_endwrite, so the writer must have taken the bytes by now.
            sysfile_close(fh);
            sysmem_freehandle(h);
        }
        EXPECT_EQ(xpcoll_endwrite(w), 0);
        // The writer is finished and freed before the file is opened for reading, so the tests see
        // what is on disk and not the writer's own list.
        freeobject((t_object*)w);
        return open(name);
    }
    t_xpcoll* open(const char* name)
    {
        t_xpcoll* x = xpcoll_open(name, folder_, XPCOLL_FILETYPE, 0, 0, nullptr);
        if (x)
            open_.push_back(x);
        return x;
    }
    t_xpcentry* entry(t_xpcoll* x, const char* name)
    {
        return xpcoll_getnamedentry(x, gensym(name));
    }

    TempTree tree_;
    short folder_ = 0;
    std::vector<t_xpcoll*> open_;
};

// ---- loading ----

struct Calls {
    long count = 0;
    long loading = 0;  // calls made while the collective was in a load
    t_xpcoll* coll = nullptr;
};

// Stands in for a client's method. The client pointer is the Calls record itself, and returning it
// lets a test see that the callback's answer reaches the caller. c_loading is read at the moment
// of the call, because it is back to 0 once the load is over.
void* record_call(void* client, ...)
{
    auto* calls = (Calls*)client;
    calls->count++;
    if (calls->coll && calls->coll->c_loading)
        calls->loading++;
    return (void*)calls;
}

struct LoadCase {
    const char* what;
    long initflags;
    long expected;
};

TEST_F(CollectiveLoad, LoadOpensStartupTextsThenEntriesMarkedToLoad)
{
    // With flags 0 "init*setup" is opened once as a start-up text, and "main.kivpat" once for its
    // flags: 2 calls. Marked to load, the text is met in both rounds, which makes 3. "initsetup"
    // lacks the star and the other two entries are not marked, so they add nothing.
    const LoadCase cases[] = {
        {"the start-up text, then the top-level patcher", 0, 2},
        {"a start-up text marked to load is loaded twice", XPCENTRY_FLAG_LOADONOPEN, 3},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets its own file name, since the collective of the case before stays open
        // until TearDown.
        std::string name = "load" + std::to_string(n++) + ".kvf";
        t_xpcoll* x = make(name.c_str(), {{"init*setup", "TEXT", c.initflags, "max v2;"},
                                          {"main.kivpat", "JSON", 0x11, "{}"},
                                          {"help.txt", "TEXT", 0, "help"},
                                          {"initsetup", "TEXT", 0, "not a start-up text"},
                                          {"data.bin", "kivb", 0, "x"}});
        ASSERT_NE(x, nullptr) << c.what;
        Calls calls;
        calls.coll = x;
        xpcoll_setclientcallback(x, (t_object*)&calls, (method)record_call);
        long refs = x->c_refcount;
        xpcoll_load(x, 0, nullptr);
        EXPECT_EQ(calls.count, c.expected) << c.what;
        // Equal to the count of all calls, so every one was made while c_loading was set. The two
        // checks after it make sure that the load puts c_loading and the reference count back.
        EXPECT_EQ(calls.loading, c.expected) << c.what;
        EXPECT_EQ(x->c_loading, 0) << c.what;
        EXPECT_EQ(x->c_refcount, refs) << c.what;
    }
}

TEST_F(CollectiveLoad, ClientCallbackAnswersForEveryLoadedEntry)
{
    t_xpcoll* x = make("client.kvf", {{"main.kivpat", "JSON", 0x11, "{}"}});
    ASSERT_NE(x, nullptr);
    Calls calls;
    xpcoll_setclientcallback(x, (t_object*)&calls, (method)record_call);
    // The answer of the callback comes back unchanged as the result of xpcoll_loadentry.
    EXPECT_EQ(xpcoll_loadentry(x, entry(x, "main.kivpat")), (void*)&calls);
    EXPECT_EQ(calls.count, 1);
    // Without a callback nothing is passed on.
    xpcoll_setclientcallback(x, (t_object*)&calls, nullptr);
    xpcoll_loadentry(x, entry(x, "main.kivpat"));
    EXPECT_EQ(calls.count, 1);
}

TEST_F(CollectiveLoad, MatchingEntriesAreThoseWhoseNameContainsTheText)
{
    t_xpcoll* x = make("match.kvf", {{"foo/resfile/a.png", "", 0, "a"},
                                     {"bar.kivpat", "JSON", 0, "{}"},
                                     {"Foo/ResFile/B.txt", "", 0, "b"}});
    ASSERT_NE(x, nullptr);
    t_xpcentry** found = nullptr;
    // Starts at -1 so that a count that was never written shows up as a failure.
    long count = -1;
    xpcoll_getmatchingentries(x, gensym("foo/resfile/"), &found, &count);
    ASSERT_EQ(count, 2);
    // The match ignores case, as "Foo/ResFile/B.txt" is found by lower-case text, and the results
    // keep the order of the entries in the collective.
    EXPECT_STREQ(found[0]->e_name->name, "foo/resfile/a.png");
    EXPECT_STREQ(found[1]->e_name->name, "Foo/ResFile/B.txt");
    // The caller frees the array but not the entries, which stay with the collective.
    sysmem_freeptr(found);

    xpcoll_getmatchingentries(x, gensym("nothing"), &found, &count);
    EXPECT_EQ(count, 0);
    // found still held the freed array from the first call, so this also checks that a search
    // without results sets the pointer to null.
    EXPECT_EQ(found, nullptr);
}

// ---- assets ----

TEST_F(CollectiveLoad, JavaFilesAreCopiedToTheInstanceFolderByPlainNamesOnly)
{
    // The format has to be registered before make(), because the Java files are copied out while
    // the collective is being opened. The capture starts before it for the same reason: the
    // refusal is posted during the open.
    fileformat_add(gensym(".jar"), gensym("JAR "), 0, gensym("Java archive"), gensym("java"));
    PostCapture posts;
    t_xpcoll* x = make("java.kvf", {{"lib.jar", "JAR ", 0, "jar bytes"},
                                    {"../escape.jar", "JAR ", 0, "hostile"},
                                    {"notes.txt", "TEXT", 0, "text"}});
    ASSERT_NE(x, nullptr);
    ASSERT_NE(x->c_temppath, 0);
    std::string instance = folder_of_path(x->c_temppath);
    // notes.txt is missing here because its type is not a Java one, and the name with a parent
    // folder in it was refused with a message, without failing the open.
    EXPECT_EQ(names_in(instance), std::vector<std::string>{"lib.jar"});
    EXPECT_EQ(slurp(instance + "/lib.jar"), "jar bytes");
    EXPECT_FALSE(exists(instance + "/../escape.jar"));
    EXPECT_EQ(posts.texts(),
              std::vector<std::string>{
                  "java.kvf: entry name '../escape.jar' is not a plain file name: not written"});
}

// ---- externals rebuilt from their pieces or their zip ----

class CollectiveExternal : public CollectiveLoad {
protected:
    void SetUp() override
    {
        CollectiveLoad::SetUp();
        // "out" lies in the same tree as the collectives, so a listing of the tree's root holds it
        // next to them.
        out_ = posix_folder_id(tree_.folder("out"));
        ASSERT_NE(out_, 0);
    }
    // An external stored in pieces, without its zip.
    std::vector<Entry> pieces(bool executable = true)
    {
        // The entry foo.kvo stands for the external itself, and its parts are found under "foo/".
        // A rebuild puts plist at Contents/Info.plist, executable at Contents/Linux/foo.so,
        // resource at Contents/Resources/foo.rsrc, and what follows "resfile/" into
        // Contents/Resources. "ELF?" only has to be read back: it is never loaded as a library.
        std::vector<Entry> e = {{"foo.kvo", "iLaX", 0, std::string(4, '\0')},
                                {"foo/plist", "", 0, "<plist/>"},
                                {"foo/resource", "", 0, "rsrc"},
                                {"foo/resfile/extra.txt", "", 0, "extra"}};
        if (executable)
            e.push_back({"foo/executable", "", 0, "ELF?"});
        return e;
    }
    short out_ = 0;
};

TEST_F(CollectiveExternal, WithoutItsZipTheBundleIsRebuiltFromItsPieces)
{
    t_xpcoll* x = make("pieces.kvf", pieces());
    ASSERT_NE(x, nullptr);
    // The check after the rebuild means something only if the count starts at 0: opening and
    // closing a piece then takes it up and back to 0, where the collective could have been freed.
    ASSERT_EQ(x->c_refcount, 0);
    // The last argument, 1, asks for the stored date to be put on the bundle, as checked at the
    // end of the test.
    EXPECT_EQ(xpcoll_writemachoextern(x, entry(x, "foo.kvo"), "foo.kvo", "foo.kvo", out_, 1), 0);
    // Closing the pieces did not free a collective that nothing references.
    EXPECT_EQ(xpcoll_fromvolid(x->c_volume), x);
    EXPECT_EQ(x->c_refcount, 0);
    std::string b = tree_.path("out/foo.kvo/Contents");
    EXPECT_EQ(names_in(b), (std::vector<std::string>{"Info.plist", "Linux", "PkgInfo", "Resources"}));
    // The four characters of the external's type, followed by four question marks.
    EXPECT_EQ(slurp(b + "/PkgInfo"), "iLaX????");
    EXPECT_EQ(slurp(b + "/Info.plist"), "<plist/>");
    EXPECT_EQ(slurp(b + "/Linux/foo.so"), "ELF?");
    EXPECT_EQ(slurp(b + "/Resources/foo.rsrc"), "rsrc");
    EXPECT_EQ(slurp(b + "/Resources/extra.txt"), "extra");
    // Asked to, the bundle takes the stored external's date.
    int64_t date = 0;
    EXPECT_EQ(path_getfilemoddate("foo.kvo", out_, &date), 0);
    EXPECT_EQ(date, 7);
}

TEST_F(CollectiveExternal, WithoutAnExecutableNothingLoadsFromTheCollective)
{
    t_xpcoll* x = make("noexec.kvf", pieces(false));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(xpcoll_writemachoextern(x, entry(x, "foo.kvo"), "foo.kvo", "foo.kvo", out_, 0), -1);
    // A failed rebuild must not leave a bundle folder without its executable, which a later search
    // could take for the external.
    EXPECT_FALSE(exists(tree_.path("out/foo.kvo")));
    EXPECT_EQ(xpcoll_extload("foo.kvo", gensym("foo"), x->c_volume), -1);
}

struct BrokenRebuild {
    const char* what;
    // Returns the path id of the folder to rebuild in. It is a function because the folder has to
    // be made, and perhaps removed, in the tree of the running test.
    std::function<short(TempTree&, short out)> place;  // the folder to rebuild in
    size_t executable;                                  // bytes of the stored executable
    rlim_t limit;                                       // writes past it fail; 0 for none
    const char* logged;  // the system log's line, "@" the folder's path name
};

// A bundle that could not be made whole answers a failure, says why and
// leaves nothing behind to be loaded.
TEST_F(CollectiveExternal, ABundleThatCannotBeWrittenWholeFailsAndLeavesNothing)
{
    const BrokenRebuild cases[] = {
        {"the folder to rebuild in is gone",
         [](TempTree& t, short) {
             // The id is taken while the folder exists and the folder is removed afterwards, which
             // leaves a valid-looking id with nothing behind it.
             short gone = posix_folder_id(t.folder("gone"));
             rmdir(t.path("gone").c_str());
             return gone;
         },
         4, 0, "error creating folder 'foo.kvo' in temporary folder '@'\n"},
        {"the executable cannot be written", [](TempTree&, short out) { return out; }, 5000, 1000,
         "error creating file 'foo.so' in temporary folder '@/foo.kvo/Contents/Linux'\n"},
    };
    int n = 0;
    for (const BrokenRebuild& c : cases) {
        // Built without the usual executable so that one of the size the case asks for can take
        // its place. With 5000 bytes against a limit of 1000 its write fails part way, while the
        // few bytes of the other pieces fit.
        std::vector<Entry> e = pieces(false);
        e.push_back({"foo/executable", "", 0, std::string(c.executable, 'x')});
        std::string name = "broken" + std::to_string(n++) + ".kvf";
        t_xpcoll* x = make(name.c_str(), e);
        ASSERT_NE(x, nullptr) << c.what;
        short folder = c.place(tree_, out_);
        std::string where = folder_of_path(folder);
        // A folder that is gone may have no path name any more, so its name is put together from
        // the tree.
        if (where.empty())
            where = tree_.path("gone");
        SyslogCapture log;
        short result;
        {
            // The limit holds for this block only. The collective, itself larger than 1000 bytes,
            // is written before it starts, and the checks and the next case run after it has
            // ended.
            std::unique_ptr<FileSizeLimit> limit = file_size_limit_unless_zero(c.limit);
            result = xpcoll_writemachoextern(x, entry(x, "foo.kvo"), "foo.kvo", "foo.kvo",
                                             folder, 1);
        }
        EXPECT_EQ(result, -1) << c.what;
        EXPECT_FALSE(exists(where + "/foo.kvo")) << c.what;
        std::string line = c.logged;
        // folder_of_path() took "root:" off, and the log shows the full path name, so it is put
        // back in place of the "@".
        line.replace(line.find('@'), 1, "root:" + where);
        EXPECT_NE(log.text().find(line), std::string::npos) << c.what << "\n" << log.text();
    }
}

TEST_F(CollectiveExternal, ExtloadAnswersOnlyForACollectiveHoldingTheExternal)
{
    // This collective holds an external, only not the one asked for. The three calls after it use
    // volume numbers that belong to no collective. All answer the same -1.
    t_xpcoll* x = make("other.kvf", {{"bar.kvo", "iLaX", 0, std::string(4, '\0')}});
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(xpcoll_extload("foo.kvo", gensym("foo"), x->c_volume), -1);
    EXPECT_EQ(xpcoll_extload("foo.kvo", gensym("foo"), -1), -1);
    EXPECT_EQ(xpcoll_extload("foo.kvo", gensym("foo"), 0), -1);
    EXPECT_EQ(xpcoll_extload("foo.kvo", gensym("foo"), 999), -1);
}

struct HostileCase {
    const char* what;
    const char* stored;   // the external entry's name in the collective
    const char* asked;    // the file name the loader asks for
    const char* refused;  // the name the error names
};

TEST_F(CollectiveExternal, NamesThatAreNotPlainFileNamesAreRefused)
{
    const HostileCase cases[] = {
        {"a parent folder", "../evil.kvo", "../evil.kvo", "../evil.kvo"},
        {"a folder inside", "sub/evil.kvo", "sub/evil.kvo", "sub/evil.kvo"},
        {"the parent itself", "..", "..", ".."},
        {"colon separators", "a:evil.kvo", "a:evil.kvo", "a:evil.kvo"},
    };
    int n = 0;
    for (const auto& c : cases) {
        std::string name = "hostile" + std::to_string(n++) + ".kvf";
        // The executable piece is there, so a rebuild would have what it needs and the refusal can
        // only come from the name.
        t_xpcoll* x = make(name.c_str(), {{c.stored, "iLaX", 0, std::string(4, '\0')},
                                          {"evil/executable", "", 0, "ELF?"}});
        ASSERT_NE(x, nullptr) << c.what;
        PostCapture posts;
        EXPECT_EQ(xpcoll_extload(c.asked, gensym("evil"), x->c_volume), -1) << c.what;
        EXPECT_EQ(posts.texts(), std::vector<std::string>{name + ": entry name '" + c.refused +
                                                          "' is not a plain file name: not written"})
            << c.what;
    }
    // The four cases leave four collectives, and "out" makes five names: anything more would be a
    // file written next to them.
    EXPECT_EQ(names_in(tree_.path("")).size(), n + 1u) << "only the collectives and out/";
    EXPECT_TRUE(names_in(tree_.path("out")).empty());
}

TEST_F(CollectiveExternal, ResourceFilesNamedAsPathsAreLeftOut)
{
    std::vector<Entry> e = pieces();
    e.push_back({"foo/resfile/../../../outside.txt", "", 0, "hostile"});
    t_xpcoll* x = make("resfile.kvf", e);
    ASSERT_NE(x, nullptr);
    PostCapture posts;
    // One refused resource file does not fail the rebuild: the result is 0 and the rest of the
    // bundle is written. The name is judged after "foo/resfile/" is taken off, as the message
    // shows.
    EXPECT_EQ(xpcoll_writemachoextern(x, entry(x, "foo.kvo"), "foo.kvo", "foo.kvo", out_, 0), 0);
    EXPECT_EQ(names_in(tree_.path("out/foo.kvo/Contents/Resources")),
              (std::vector<std::string>{"extra.txt", "foo.rsrc"}));
    EXPECT_FALSE(exists(tree_.path("outside.txt")));
    EXPECT_EQ(posts.texts(),
              std::vector<std::string>{
                  "resfile.kvf: entry name '../../../outside.txt' is not a plain file name: not written"});
}

// A bundle folder as the writer stores it: with its zip and every piece.
class CollectiveZipped : public CollectiveExternal {
protected:
    // The bundle's path is split at its last slash, "/a/src/foo.kvo" into the folder "/a/src" and
    // the name "foo.kvo", so it must not end in a slash. Adding the folder as one file of type
    // iLaX makes the writer store the zip as well as the pieces.
    t_xpcoll* store(const char* name, const std::string& bundle)
    {
        t_xpcoll* w = nullptr;
        EXPECT_EQ(xpcoll_beginwrite(name, folder_, &w), 0);
        if (!w)
            return nullptr;
        short from = posix_folder_id(bundle.substr(0, bundle.rfind('/')));
        std::string leaf = bundle.substr(bundle.rfind('/') + 1);
        EXPECT_EQ(xpcoll_addfile(w, leaf.c_str(), leaf.c_str(), from, fcc("iLaX"), 0, 0), 0);
        EXPECT_EQ(xpcoll_endwrite(w), 0);
        freeobject((t_object*)w);
        return open(name);
    }
};

TEST_F(CollectiveZipped, StoredZipIsUnpackedNotRebuilt)
{
    REQUIRE_ZIP_CLASS();
    tree_.folder("src");
    tree_.folder("src/foo.kvo");
    tree_.folder("src/foo.kvo/Contents");
    tree_.folder("src/foo.kvo/Contents/Linux");
    tree_.file("src/foo.kvo/Contents/Linux/foo.so", "ELF?");
    tree_.file("src/foo.kvo/Contents/Info.plist", "<plist/>");
    t_xpcoll* x = store("zipped.kvf", tree_.path("src/foo.kvo"));
    ASSERT_NE(x, nullptr);
    // Without this check a writer that stored no zip would go unnoticed until the files in the
    // rebuilt bundle were compared.
    ASSERT_NE(entry(x, "foo/zipfile"), nullptr);
    // A stale copy from before is replaced, not mixed in.
    tree_.folder("out/foo.kvo");
    tree_.file("out/foo.kvo/stale", "old");
    EXPECT_EQ(xpcoll_writemachoextern(x, entry(x, "foo.kvo"), "foo.kvo", "foo.kvo", out_, 0), 0);
    EXPECT_EQ(names_in(tree_.path("out/foo.kvo")), std::vector<std::string>{"Contents"});
    // Only a rebuild from pieces writes a PkgInfo.
    EXPECT_EQ(names_in(tree_.path("out/foo.kvo/Contents")),
              (std::vector<std::string>{"Info.plist", "Linux"}));
    EXPECT_EQ(slurp(tree_.path("out/foo.kvo/Contents/Linux/foo.so")), "ELF?");
    // The archive was only a step on the way.
    std::vector<std::string> temp = names_in(folder_of_path(path_tempfolder()));
    EXPECT_EQ(std::count(temp.begin(), temp.end(), "foo.kvo.zip"), 0);
}

TEST_F(CollectiveZipped, ZipRefusedPartWayLeavesNoBundleBehind)
{
    REQUIRE_ZIP_CLASS();
    // The executable comes whole; the member after it holds more than it
    // states, which shows only as its bytes are written.
    std::string zip = zip_of({{"foo.kvo/Contents/Linux/foo.so", "ELF?", 0100755},
                              {"foo.kvo/Contents/Info.plist", std::string(100, 'x'), 0100644, 5}});
    t_xpcoll* x = make("refused.kvf", {{"foo.kvo", "iLaX", 0, std::string(4, '\0')},
                                       {"foo/zipfile", "", 0, zip}});
    ASSERT_NE(x, nullptr);
    PostCapture posts;
    // Nothing to rebuild it from either.
    EXPECT_EQ(xpcoll_writemachoextern(x, entry(x, "foo.kvo"), "foo.kvo", "foo.kvo", out_, 0), -1);
    EXPECT_TRUE(names_in(tree_.path("out")).empty());
    std::string archive = folder_of_path(path_tempfolder()) + "/foo.kvo.zip";
    EXPECT_EQ(posts.texts(),
              std::vector<std::string>{"unzip: " + archive +
                                       ": refused member foo.kvo/Contents/Info.plist, which holds "
                                       "more than the 5 bytes it states"});
}

// Unpacking counts only when it gives the bundle: an archive of some other
// folder leaves the rebuild to the pieces.
TEST_F(CollectiveZipped, AZipHoldingAnotherFolderGivesWayToThePieces)
{
    REQUIRE_ZIP_CLASS();
    tree_.folder("src");
    tree_.folder("src/other.kvo");
    tree_.file("src/other.kvo/note.txt", "other");
    auto* zip = (t_object*)object_new(gensym("nobox"), gensym("kivzlib"));
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(object_method(zip, gensym("zip"), tree_.path("src/other.kvo").c_str(),
                            tree_.path("other.zip").c_str()),
              nullptr);
    object_free(zip);
    std::vector<Entry> e = pieces();
    // The zip unpacks without trouble but gives other.kvo, so success has to be judged by whether
    // foo.kvo is there.
    e.push_back({"foo/zipfile", "", 0, slurp(tree_.path("other.zip"))});
    t_xpcoll* x = make("otherzip.kvf", e);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(xpcoll_writemachoextern(x, entry(x, "foo.kvo"), "foo.kvo", "foo.kvo", out_, 0), 0);
    EXPECT_EQ(slurp(tree_.path("out/foo.kvo/Contents/Linux/foo.so")), "ELF?");
    // PkgInfo is written only by a rebuild from pieces, which proves the way taken.
    EXPECT_EQ(slurp(tree_.path("out/foo.kvo/Contents/PkgInfo")), "iLaX????");
}

TEST_F(CollectiveZipped, ExternalInAnOpenCollectiveWinsOverOneOnDisk)
{
    REQUIRE_ZIP_CLASS();
    std::string foo = foo_bundle();
    if (foo.empty())
        GTEST_SKIP() << "the test bundle foo.kvo is not built beside this binary";
    // A loaded library stays for the process: only the first load shows
    // which bundle won.
    if (class_getifloaded(gensym("box"), gensym("foo")))
        GTEST_SKIP() << "foo was loaded earlier in this process";
    // On disk, a foo whose executable cannot load.
    tree_.folder("disk");
    tree_.folder("disk/foo.kvo");
    tree_.folder("disk/foo.kvo/Contents");
    tree_.folder("disk/foo.kvo/Contents/Linux");
    tree_.file("disk/foo.kvo/Contents/Linux/foo.so", "not a library");
    short disk = posix_folder_id(tree_.path("disk"));
    short old_default = path_getdefault();
    // Making "disk" the default path lets the search find the broken copy, so the two really
    // compete for the name.
    path_setdefault(disk, 0);

    t_xpcoll* x = store("app.kvf", foo);
    ASSERT_NE(x, nullptr);
    PostCapture posts;
    // Looking the class up by name is what sets off the search and the load of the external.
    t_class* c = class_findbyname(gensym("box"), gensym("foo"));
    // The default path is put back before the checks on the result, since a failed ASSERT would
    // leave the test with it still pointing into the temporary tree.
    path_setdefault(old_default, 0);
    ASSERT_NE(c, nullptr);
    // Exactly one line: main ran once, and no complaint about the broken library on disk was
    // posted.
    EXPECT_EQ(posts.texts(), std::vector<std::string>{"foo: main runs for foo"});
    // The bundle that ran is the one rebuilt in the shared temporary folder.
    EXPECT_TRUE(xpcoll_istemppath(external_vol(gensym("foo"))));
}

}  // namespace
