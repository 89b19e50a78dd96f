// path_table_test.cpp: path IDs of folders, the table's growth and ceiling,
// folder records, the start-up folders and registration from many threads.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/kiv_internal.h"
#include "files/fileref_internal.h"
#include "files/locate_internal.h"
#include "files/pathlists_internal.h"
#include "files/paths_internal.h"
#include "files/temp_tree.h"
#include "kiv/pathlists.h"
#include "kiv/special_folders.h"
#include "kiv/symbols.h"
#include "platform/fsref.h"
#include "support/post_capture.h"
#include "support/syslog_capture.h"

namespace {

// Each test gets a fresh temporary tree, but the path table belongs to the process and keeps the
// folders registered by earlier tests. Tests therefore measure IDs and sizes from
// path_tablehighest() instead of expecting fixed numbers.
class PathTable : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The application's location is established before path_init runs. A derived fixture
        // inherits this set-up, so path_init can run more than once in a process.
        path_getappfileref();
        path_init();
    }

    // The path ID of a folder or the folder of a file; 0 when it fails.
    static short id_of(const std::string& pathname, std::string* name = nullptr)
    {
        // 0 can stand for failure because folder IDs are negative. The caller's name is written
        // only on success.
        short path = 0;
        char leaf[PATH_NAME_SIZE] = "?";
        if (path_frompathname(pathname.c_str(), &path, leaf))
            return 0;
        if (name)
            *name = leaf;
        return path;
    }

    TempTree tree;
};

TEST_F(PathTable, OneFolderKeepsOneNegativeIdWhateverItsName)
{
    tree.folder("Sub");
    tree.link("alias", tree.path("Sub"));
    short id = id_of(tree.path("Sub"));
    ASSERT_LT(id, 0);
    // The spellings cover the volume prefix, a trailing slash, other case, a symlink and a dot
    // segment. The leaf starts as "?" so that an empty result shows it was really cleared, which
    // is how a path naming a folder differs from one naming a file.
    const std::string names[] = {
        "root:" + tree.path("Sub"), tree.path("Sub") + "/", tree.path("sub"),
        tree.path("alias"), tree.path("./Sub"), "root:" + tree.path("alias"),
    };
    for (const auto& n : names) {
        std::string leaf = "?";
        EXPECT_EQ(id_of(n, &leaf), id) << n;
        EXPECT_EQ(leaf, "") << n;
    }
    t_fsref ref;
    ASSERT_EQ(fsref_frompath(tree.path("Sub").c_str(), &ref, 0), 0);
    EXPECT_EQ(path_fromfsref(&ref), id);
    EXPECT_NE(id_of(tree.root()), id);
}

TEST_F(PathTable, FilesAndMissingItemsAreNoFolders)
{
    tree.file("f.txt");
    t_fsref ref;
    ASSERT_EQ(fsref_frompath(tree.path("f.txt").c_str(), &ref, 0), 0);
    EXPECT_EQ(path_fromfsref(&ref), 0);
    EXPECT_EQ(path_fromfsref(nullptr), 0);
    EXPECT_EQ(fsref_frompath(tree.path("none").c_str(), &ref, 0), -43);
}

TEST_F(PathTable, NameAndParentOfAFolder)
{
    tree.folder("Parent");
    tree.folder("Parent/Child");
    short child = id_of(tree.path("Parent/Child"));
    char name[PATH_NAME_SIZE];
    short parent = 0;
    ASSERT_EQ(path_getname(child, name, &parent), 0);
    EXPECT_STREQ(name, "Child");
    // The parent is asked for by path only now, after path_getname has already had to supply its
    // ID.
    EXPECT_EQ(parent, id_of(tree.path("Parent")));
}

TEST_F(PathTable, SubfoldersByName)
{
    tree.folder("Top");
    tree.folder("Top/Inner");
    tree.file("Top/plain.txt");
    short top = id_of(tree.path("Top"));
    short inner = 0;
    ASSERT_EQ(path_getpath(top, "Inner", &inner), 0);
    EXPECT_EQ(inner, id_of(tree.path("Top/Inner")));
    short again = 0;
    EXPECT_EQ(path_getpath(top, "INNER", &again), 0);
    EXPECT_EQ(again, inner);
    // 77 is a marker: a failed lookup must leave the caller's variable as it was, whether the name
    // is missing or belongs to a plain file.
    short out = 77;
    EXPECT_EQ(path_getpath(top, "missing", &out), -1);
    EXPECT_EQ(path_getpath(top, "plain.txt", &out), -1);
    EXPECT_EQ(out, 77);
}

TEST_F(PathTable, SymlinkedSubfolderIsFollowedOnlyWhenAliasesResolve)
{
    tree.folder("Top");
    tree.folder("Real");
    tree.link("Top/Link", tree.path("Real"));
    short top = id_of(tree.path("Top"));
    short out = 0;
    EXPECT_EQ(path_getpath(top, "Link", &out), -1);
    // The flag is global, so it is put back right after the call. The check between is an EXPECT,
    // which carries on after a failure and so still reaches the reset.
    g_kiv_resolvealias = 1;
    EXPECT_EQ(path_getpath(top, "Link", &out), 0);
    g_kiv_resolvealias = 0;
    EXPECT_EQ(out, id_of(tree.path("Real")));
}

TEST_F(PathTable, RecordsCompareByIdElseByFolder)
{
    tree.folder("A");
    tree.folder("B");
    t_pathobject a, a2, b;
    ASSERT_EQ(pathobject_fromstring(&a, tree.path("A").c_str()), 0);
    ASSERT_EQ(pathobject_fromstring(&a2, ("root:" + tree.path("A")).c_str()), 0);
    ASSERT_EQ(pathobject_fromstring(&b, tree.path("B").c_str()), 0);
    // Making a record from a path does not register the folder. Until then records are compared by
    // the folder they refer to, and pathobject_lookup answers 0 without adding anything;
    // pathobject_genpath is the call that registers.
    EXPECT_EQ(a.p_id, 0);
    EXPECT_TRUE(pathobject_equal(&a, &a2));
    EXPECT_FALSE(pathobject_equal(&a, &b));
    EXPECT_EQ(pathobject_lookup(&a), 0);
    short id = pathobject_genpath(&a);
    EXPECT_LT(id, 0);
    EXPECT_EQ(a.p_id, id);
    // The second record finds the ID registered through the first one, and the lookup stores it in
    // the record as well.
    EXPECT_EQ(pathobject_lookup(&a2), id);
    EXPECT_EQ(a2.p_id, id);
    t_pathobject copy;
    ASSERT_EQ(pathobject_frompath(id, &copy), 0);
    EXPECT_TRUE(pathobject_equal(&copy, &a));
    EXPECT_EQ(pathobject_fromstring(&b, tree.path("missing").c_str()), -1);
}

TEST_F(PathTable, RootFolderIsRoot)
{
    EXPECT_EQ(path_isroot(id_of("/")), 1);
    EXPECT_EQ(path_isroot(id_of("root:/")), 1);
    EXPECT_EQ(path_isroot(id_of(tree.root())), 0);
    char name[PATH_NAME_SIZE];
    short parent = 0;
    ASSERT_EQ(path_getname(id_of("/"), name, &parent), 0);
    // The root is its own parent, so a walk up the tree has to stop on path_isroot and not wait
    // for a parent of 0.
    EXPECT_EQ(parent, id_of("/"));
}

TEST_F(PathTable, IdsWithoutAFolderFail)
{
    // Positive IDs are collectives, and no collective is open here.
    const short ids[] = {1, 10, 32767, -32767};
    for (short id : ids) {
        t_fsref ref;
        char name[PATH_NAME_SIZE];
        short parent = 0, out = 0;
        EXPECT_EQ(path_indexlookup(id), nullptr) << id;
        EXPECT_EQ(path_tofsref(id, nullptr, &ref), -1) << id;
        EXPECT_EQ(path_getname(id, name, &parent), -1) << id;
        EXPECT_EQ(path_getpath(id, "x", &out), -1) << id;
        EXPECT_EQ(path_isroot(id), 0) << id;
    }
}

TEST_F(PathTable, ZeroNamesTheHeadOfTheDefaultList)
{
    short head = path_getdefault();
    ASSERT_LT(head, 0);
    EXPECT_EQ(path_indexlookup(0), path_indexlookup(head));
}

TEST_F(PathTable, EmptySlotInsideTheTableIsLogged)
{
    // IDs are negated slot numbers: with a highest slot of 40, the first empty one is 41 and its
    // ID is -41. The slot must lie inside the capacity, as this test is about an empty slot within
    // the table. The log line shows the positive slot.
    long slot = path_tablehighest() + 1;
    ASSERT_LT(slot, path_tablecapacity());
    SyslogCapture log;
    EXPECT_EQ(path_indexlookup((short)-slot), nullptr);
    EXPECT_EQ(log.text(), "path_indexlookup: NULL pointer at " + std::to_string(slot) + "\n");
}

TEST_F(PathTable, ItemInAFolderByReference)
{
    tree.file("Doc.txt");
    tree.link("doclink", tree.path("Doc.txt"));
    short folder = id_of(tree.root());
    t_fsref ref;
    // Without a name the reference is to the folder itself.
    ASSERT_EQ(path_tofsref(folder, nullptr, &ref), 0);
    EXPECT_STREQ(fsref_path(&ref), tree.root().c_str());
    ASSERT_EQ(path_tofsref(folder, "doc.txt", &ref), 0);
    EXPECT_STREQ(fsref_path(&ref), tree.path("Doc.txt").c_str());
    // With alias resolving off, the reference is to the link itself; with it on, the same name
    // leads to the target.
    ASSERT_EQ(path_tofsref(folder, "doclink", &ref), 0);
    EXPECT_TRUE(fsref_isalias(&ref));
    g_kiv_resolvealias = 1;
    ASSERT_EQ(path_tofsref(folder, "doclink", &ref), 0);
    g_kiv_resolvealias = 0;
    EXPECT_STREQ(fsref_path(&ref), tree.path("Doc.txt").c_str());
    EXPECT_EQ(path_tofsref(folder, "missing", &ref), -1);
    EXPECT_EQ(path_tofsref(folder, "Doc.txt", nullptr), -1);
}

TEST_F(PathTable, GrowingKeepsEverySlotAndGivesTheNextId)
{
    // Shrink the spare room to one slot so the second new folder grows the table.
    long highest = path_tablehighest();
    long capacity = path_tablecapacity();
    // Slots count from 0, so a capacity of highest + 2 leaves one free. With a highest of 40 the
    // capacity is 42: g1 takes slot 41, and g2 needs slot 42, which makes the table grow by 512 to
    // 554.
    ASSERT_EQ(path_allocate(highest + 2), 0);
    short first = id_of(tree.folder("g1"));
    EXPECT_EQ(first, -(highest + 1));
    short second = id_of(tree.folder("g2"));
    EXPECT_EQ(second, -(highest + 2));
    EXPECT_EQ(path_tablecapacity(), highest + 2 + 512);
    EXPECT_EQ(id_of(tree.path("g1")), first);
    // A size equal to the highest slot would cut that slot off, so it is refused.
    EXPECT_EQ(path_allocate(path_tablehighest()), -1);
    // Gives back at least the room the table had at the start, for the tests that follow.
    ASSERT_EQ(path_allocate(std::max(capacity, path_tablecapacity())), 0);
}

TEST_F(PathTable, RegistrationStopsAtTheCeiling)
{
    long highest = path_tablehighest();
    // Leaves exactly one ID to hand out: with a highest of 40, c1 gets -41 and c2 is turned away.
    path_setidceiling(highest + 1);
    short last = id_of(tree.folder("c1"));
    EXPECT_EQ(last, -(highest + 1));
    {
        PostCapture posts;
        EXPECT_EQ(id_of(tree.folder("c2")), 0);
        EXPECT_EQ(posts.texts(),
                  std::vector<std::string>{tree.path("c2") + ": no path ID left for another folder"});
    }
    t_pathobject p;
    ASSERT_EQ(pathobject_fromstring(&p, tree.path("c2").c_str()), 0);
    // The record could still be made, since that needs no ID; only registering fails, and it
    // reports this as 0.
    EXPECT_EQ(pathobject_genpath(&p), 0);
    // Folders registered before still answer.
    EXPECT_EQ(id_of(tree.path("c1")), last);
    // 0 lifts the limit set above. The refused attempts used up no number, so c2 gets the very
    // next ID.
    path_setidceiling(0);
    EXPECT_EQ(id_of(tree.path("c2")), -(highest + 2));
}

TEST_F(PathTable, ThreadsRegisteringTheSameFoldersGetOneIdEach)
{
    constexpr int kFolders = 24, kThreads = 6;
    std::vector<std::string> folders;
    for (int i = 0; i < kFolders; i++)
        folders.push_back(tree.folder("t" + std::to_string(i)));
    // Each thread writes only its own row, sized beforehand, so the results need no lock.
    std::vector<std::vector<short>> got(kThreads, std::vector<short>(kFolders));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++)
        threads.emplace_back([&, t] {
            for (int k = 0; k < kFolders; k++) {
                // Each thread starts elsewhere; odd threads walk backwards.
                int i = (t % 2 ? kFolders - 1 - k : k) + t * 5;
                // Wraps the shifted start back into range. Thread 3 begins at 23 + 15 = 38, which
                // gives folder 14, then goes on to 13, so threads meet on the same folders from
                // different directions.
                i %= kFolders;
                t_pathobject p;
                got[t][i] = pathobject_fromstring(&p, folders[i].c_str()) ? 0 : pathobject_genpath(&p);
            }
        });
    for (auto& th : threads)
        th.join();
    std::set<short> distinct;
    for (int i = 0; i < kFolders; i++) {
        EXPECT_LT(got[0][i], 0);
        for (int t = 1; t < kThreads; t++)
            EXPECT_EQ(got[t][i], got[0][i]) << folders[i];
        distinct.insert(got[0][i]);
    }
    // Agreement between threads is not enough: two folders sharing one ID would leave fewer than
    // 24 distinct values.
    EXPECT_EQ(distinct.size(), (size_t)kFolders);
}

// ---- start-up ----

std::string executable_folder()
{
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    // readlink doesn't terminate its result, hence the byte held back above. On failure it returns
    // -1 and the string becomes empty.
    exe[n > 0 ? n : 0] = 0;
    std::string s = exe;
    return s.substr(0, s.rfind('/'));
}

TEST_F(PathTable, OutsideABundleTheExecutablesFolderIsTheApplicationFolder)
{
    EXPECT_EQ(path_getapppath(), id_of(executable_folder()));
    EXPECT_EQ(path_contentspath(), path_getapppath());
    // No maker folder inside: the application folder serves.
    EXPECT_EQ(path_getsupportpath(), path_getapppath());
    // These symbols carry the addresses of functions and of the search list, so code that knows
    // only the name can reach them.
    EXPECT_EQ(gensym("##temppath##")->thing, (t_object*)(void*)path_tempfolder);
    EXPECT_EQ(gensym("__pathlist_search__")->thing, (t_object*)(void*)&g_pathlist_search);
    EXPECT_EQ(gensym("__locatefile_extended_flags__")->thing,
              (t_object*)(void*)locatefile_extended_flags);
}

class BundleLayout : public PathTable {
protected:
    // The tests here move the application folders into a temporary tree. Going through the same
    // steps for the real executable puts them back before later tests rely on them.
    void TearDown() override
    {
        path_getappfileref();
        path_findappfolders();
        path_getplugpaths();
    }
};

TEST_F(BundleLayout, ApplicationFolderHoldsTheBundle)
{
    tree.folder("Kiv.app");
    tree.folder("Kiv.app/Contents");
    tree.folder("Kiv.app/Contents/Linux");
    std::string exe = tree.file("Kiv.app/Contents/Linux/runtime");
    // Takes the executable's path as an argument, so a bundle can be tried without running from
    // inside one.
    path_getappfileref_from(exe.c_str());
    path_findappfolders();
    // The application folder is the one that contains Kiv.app, not the bundle or the folder of the
    // executable.
    EXPECT_EQ(path_getapppath(), id_of(tree.root()));
    EXPECT_EQ(path_contentspath(), id_of(tree.path("Kiv.app/Contents")));
    t_fsref app;
    ASSERT_EQ(path_getappfsref(&app), 0);
    EXPECT_STREQ(fsref_path(&app), tree.path("Kiv.app").c_str());
    t_fileref ref;
    ASSERT_EQ(fileref_fromapp(&ref), 0);
    EXPECT_TRUE(fsref_equal(&ref.f_ref, &app));
    EXPECT_EQ(fileref_getparentpath(&ref), path_getapppath());
    path_getplugpaths();
    EXPECT_EQ(path_getsupportpath(), path_getapppath());
    tree.folder("Vostrel");
    // The support folder is chosen when path_getplugpaths runs, so a folder made afterwards counts
    // only once it is called again.
    path_getplugpaths();
    EXPECT_EQ(path_getsupportpath(), id_of(tree.path("Vostrel")));
}

TEST_F(PathTable, StartingTwiceChangesNothing)
{
    short app = path_getapppath();
    long highest = path_tablehighest();
    path_init();
    EXPECT_EQ(path_getapppath(), app);
    // An unchanged highest slot shows that the second start registered no folder anew.
    EXPECT_EQ(path_tablehighest(), highest);
}

}  // namespace
