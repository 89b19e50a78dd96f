// searchlist_test.cpp: path lists: building folder trees without duplicates,
// the skip list, removing roots and subtrees, the default list, iteration,
// folders by name, and following folder changes on disk.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "app/kiv_internal.h"
#include "files/path_cache_internal.h"
#include "files/pathlists_internal.h"
#include "files/temp_tree.h"
#include "platform/fsref.h"
#include "kiv/memory.h"
#include "kiv/symbols.h"
#include "support/post_capture.h"
#include "support/syslog_capture.h"

namespace {

// Fixture that gives each test a temporary folder tree and a list head of its own, with helpers
// that turn folder names into path IDs so that whole lists can be compared in order. A test that
// fills `list` or the search list leaves the freeing to TearDown; a test that makes another list
// frees it itself.
class PathLists : public ::testing::Test {
protected:
    // The search list is process-wide: each test gets an empty one and the
    // start-up list comes back afterwards.
    void SetUp() override
    {
        // Only the head pointer is set aside. The nodes stay allocated, and TearDown frees
        // whatever the test left in the global before this head goes back.
        saved_search_ = g_pathlist_search;
        g_pathlist_search = nullptr;
        saved_default_ = path_getdefault();
    }
    void TearDown() override
    {
        path_freelist(list);
        // Has to come before the saved head is put back; after that, the same call would free the
        // start-up list instead of the test's.
        path_freelist(g_pathlist_search);
        g_pathlist_search = saved_search_;
        path_setdefault(saved_default_, 0);
        // The skip list switch and alias resolving are process-wide as well: left on, they would
        // change which folders the walks of later tests find.
        path_enableskiplist(0);
        g_kiv_resolvealias = 0;
    }

    // Makes the folder and any missing folders above it.
    void folders(const std::string& rel)
    {
        // Each '/' ends one ancestor: for "A/B/C" the loop makes "A", then "A/B", and the line
        // after it makes the full name. Tests name ancestors that exist already, so tree.folder
        // has to accept a folder that is there.
        for (size_t at = rel.find('/'); at != std::string::npos; at = rel.find('/', at + 1))
            tree.folder(rel.substr(0, at));
        tree.folder(rel);
    }

    // Gives the path ID of an existing folder below the tree, or 0 when the name does not resolve
    // to a folder as a whole.
    short id(const std::string& rel)
    {
        short path = 0;
        // Starts non-empty, so a call that succeeds without writing the leaf ends in 0 and not in
        // a false match. A leaf left over after success counts as failure too, since the ID then
        // belongs to the folder above and not to rel.
        char leaf[PATH_NAME_SIZE] = "?";
        if (path_frompathname(tree.path(rel).c_str(), &path, leaf) || leaf[0])
            return 0;
        return path;
    }

    // Flattens a list to its IDs in link order, so one vector comparison checks members, order and
    // duplicates together. A null list gives an empty vector.
    static std::vector<short> ids(t_pathlink* l)
    {
        std::vector<short> out;
        for (; l; l = l->l_next)
            out.push_back(l->l_path);
        return out;
    }

    // Finds the first node with the ID, or null. The result is the node itself and not a copy, so
    // it can be compared with what path_topathlink gives, and it is dead once the list is freed.
    static const t_pathlink* node(t_pathlink* l, short path)
    {
        for (; l; l = l->l_next)
            if (l->l_path == path)
                return l;
        return nullptr;
    }

    TempTree tree;
    // TearDown frees this head. A test that frees it earlier must set it back to null, or the
    // nodes are freed twice.
    t_pathlink* list = nullptr;

private:
    t_pathlink* saved_search_ = nullptr;
    short saved_default_ = 0;
};

TEST_F(PathLists, BuildingTwiceKeepsOneNodePerFolderAndAddsOnlyNewOnes)
{
    folders("A");
    folders("A/B");
    folders("A/B/C");
    tree.file("A/file.txt");
    short a = id("A"), b = id("A/B"), c = id("A/B/C");
    path_build(&list, a, 1);
    EXPECT_EQ(ids(list), (std::vector<short>{a, b, c}));
    const t_pathlink* nb = node(list, b);
    const t_pathlink* nc = node(list, c);
    ASSERT_TRUE(nb && nc);
    // The start folder is its own root and has parent 0. Nodes below it name the folder directly
    // above as parent: B has parent A, while C, two levels down, has parent B.
    EXPECT_EQ(node(list, a)->l_root, a);
    EXPECT_EQ(node(list, a)->l_parent, 0);
    EXPECT_EQ(nb->l_root, a);
    EXPECT_EQ(nb->l_parent, a);
    EXPECT_EQ(nc->l_parent, b);
    EXPECT_EQ(nc->l_recursive, 1);

    // Folders already listed are not entered again (that ends cycles), so
    // what the second build finds is what is new directly in the root.
    folders("A/New");
    // The new node goes to the tail, and the three older ones keep their places.
    path_build(&list, a, 1);
    EXPECT_EQ(ids(list), (std::vector<short>{a, b, c, id("A/New")}));
}

TEST_F(PathLists, BuildWithoutSubfoldersListsTheFolderAlone)
{
    folders("A/B");
    path_build(&list, id("A"), 0);
    EXPECT_EQ(ids(list), (std::vector<short>{id("A")}));
    EXPECT_EQ(list->l_recursive, 0);
    // Building from ID 0 leaves the list as it was: the count stays 1 even though subfolders are
    // asked for.
    path_build(&list, 0, 1);
    EXPECT_EQ(path_listcount(list), 1);
}

TEST_F(PathLists, LinkBackToAnAncestorIsWalkedOnce)
{
    folders("A");
    folders("A/B");
    tree.link("A/B/up", tree.path("A"));
    // With links resolved, "up" leads to A, which is listed already; with links left alone it is
    // not entered at all. Both settings must give the same two nodes.
    for (char resolve : {1, 0}) {
        g_kiv_resolvealias = resolve;
        path_build(&list, id("A"), 1);
        EXPECT_EQ(ids(list), (std::vector<short>{id("A"), id("A/B")})) << int(resolve);
        path_freelist(list);
        // Without this reset the next round would build onto freed nodes, and TearDown would free
        // them once more.
        list = nullptr;
    }
}

// Every folder the walk hands its visitor, below the tree; the visitor asks
// for every one to be walked into, up to a bound an endless walk meets.
std::vector<std::string> g_walked;
std::string g_walk_root;

// Visitor for path_eachdo. It has no room for state of its own, so it works through the two
// globals: a path that starts with g_walk_root is recorded without it, "/t/A/B" as "/A/B" for the
// root "/t", and any other path is recorded whole.
long walk_into_everything(t_pathlink**, t_pathobject* sub, short, short)
{
    std::string path = fsref_path(&sub->p_ref);
    g_walked.push_back(path.compare(0, g_walk_root.size(), g_walk_root) == 0
                           ? path.substr(g_walk_root.size())
                           : path);
    // The push comes first, so the 200th folder is answered with 0 and no folder after it is
    // entered. A walk that would not end by itself is cut off here and fails the comparison
    // instead of hanging the test.
    return g_walked.size() < 200;
}

// The walk itself steps over a link back into a folder it is inside,
// whatever its visitor answers: a link to the parent would be walked again
// at every level, and two such links would double the walk at each.
TEST_F(PathLists, TheWalkStepsOverLinksBackIntoTheFoldersItIsIn)
{
    // Each row gives the links to make in a tree of A, A/B, A/B/C and X, and the folders the
    // visitor must be handed. The start folder A is never handed over, so no row has it. A folder
    // reached through a link is recorded under its real path: A/B/side shows up as /X.
    const struct {
        const char* what;
        std::vector<std::pair<const char*, const char*>> links;  // link, target below the tree
        std::vector<std::string> walked;
    } cases[] = {
        {"a link to the parent", {{"A/B/up", "A"}}, {"/A/B", "/A/B/C"}},
        {"a link to the folder itself", {{"A/B/here", "A/B"}}, {"/A/B", "/A/B/C"}},
        {"two links back", {{"A/B/up", "A"}, {"A/B/C/top", "A"}}, {"/A/B", "/A/B/C"}},
        {"a link beside", {{"A/B/side", "X"}}, {"/A/B", "/A/B/C", "/X"}},
    };
    g_kiv_resolvealias = 1;
    for (const auto& c : cases) {
        // A tree for each row keeps the links of earlier rows out of this walk.
        TempTree fresh;
        g_walk_root = fresh.root();
        for (const char* f : {"A", "A/B", "A/B/C", "X"})
            fresh.folder(f);
        for (const auto& l : c.links)
            fresh.link(l.first, fresh.path(l.second));
        g_walked.clear();
        short start = posix_folder_id(fresh.path("A"));
        ASSERT_NE(start, 0) << c.what;
        path_eachdo(start, walk_into_everything, &list, 0);
        // The test asks which folders are visited and how often, not in what order. Sorting keeps
        // duplicates, so a second visit would still show.
        std::sort(g_walked.begin(), g_walked.end());
        EXPECT_EQ(g_walked, c.walked) << c.what;
    }
}

// The walk passes over what the listing says is no folder, but a link is
// read, since it may lead to one when links are followed.
TEST_F(PathLists, ALinkToAFolderIsWalkedAndFilesLinksToFilesAndPipesAreNot)
{
    folders("A");
    folders("X/Y");
    tree.file("A/a.txt");
    // A pipe has to be passed over by its type alone: opening one for reading blocks until a
    // writer turns up.
    ASSERT_EQ(mkfifo(tree.path("A/pipe").c_str(), 0600), 0);
    tree.link("A/tofile", tree.path("A/a.txt"));
    tree.link("A/toX", tree.path("X"));
    // With links followed, toX brings in X and then Y below it, under their own IDs. With links
    // left alone only A remains. The link to a file adds nothing either way.
    const struct {
        char resolve;
        std::vector<short> walked;
    } cases[] = {{1, {id("A"), id("X"), id("X/Y")}}, {0, {id("A")}}};
    for (const auto& c : cases) {
        g_kiv_resolvealias = c.resolve;
        path_build(&list, id("A"), 1);
        EXPECT_EQ(ids(list), c.walked) << int(c.resolve);
        path_freelist(list);
        list = nullptr;
    }
}

TEST_F(PathLists, SkipListLeavesNamedFoldersOutAtEveryDepthOnlyWhileEnabled)
{
    folders("A");
    for (const char* sub : {"docs", "B", "B/examples", "B/translations", "B/keep", ".hidden"})
        folders(std::string("A/") + sub);
    path_addtoskiplist(gensym("docs"));
    path_addtoskiplist(gensym("examples"));
    path_addtoskiplist(gensym("translations"));
    path_enableskiplist(1);
    EXPECT_TRUE(path_checkskiplist(gensym("docs")));
    path_build(&list, id("A"), 1);
    // "docs" is dropped directly in A, "examples" and "translations" one level lower in B, and
    // "keep" stays because the list does not name it.
    EXPECT_EQ(ids(list), (std::vector<short>{id("A"), id("A/B"), id("A/B/keep")}));

    path_enableskiplist(0);
    EXPECT_FALSE(path_checkskiplist(gensym("docs")));
    t_pathlink* other = nullptr;
    path_build(&other, id("A"), 1);
    // The six are A, docs, B, B/examples, B/translations and B/keep.
    EXPECT_EQ(path_listcount(other), 6);  // everything but the hidden folder
    EXPECT_FALSE(node(other, id("A/.hidden")));
    path_freelist(other);
}

TEST_F(PathLists, PackageFolderIsNotEntered)
{
    folders("A");
    folders("A/thing.kvo");
    folders("A/thing.kvo/Contents");
    path_build(&list, id("A"), 1);
    // Neither the .kvo folder nor Contents inside it becomes a node: the walk stops at the package
    // instead of listing it and going on below.
    EXPECT_EQ(ids(list), (std::vector<short>{id("A")}));
}

TEST_F(PathLists, RootFolderIsNotBuiltWithSubfolders)
{
    short root = 0;
    char leaf[PATH_NAME_SIZE];
    ASSERT_EQ(path_frompathname("/", &root, leaf), 0);
    PostCapture cap;
    // The refusal shows twice: one posted message, and a list head that is still null.
    path_build(&list, root, 1);
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"cannot build search path from root directory"});
    EXPECT_EQ(list, nullptr);
}

TEST_F(PathLists, RemovingARootTakesEverythingBuiltFromIt)
{
    folders("A/B/C");
    folders("D/E");
    path_build(&g_pathlist_search, id("A"), 1);
    path_build(&g_pathlist_search, id("D"), 1);
    // Both builds share one list. B and C go along with A, from which they were built, and the
    // nodes of D keep their order.
    path_removepath(id("A"));
    EXPECT_EQ(ids(g_pathlist_search), (std::vector<short>{id("D"), id("D/E")}));
    // The same removal by name. Once the last root is gone the global head must be null and not
    // point at a freed node.
    path_removenamed(0, tree.path("D").c_str());
    EXPECT_EQ(g_pathlist_search, nullptr);
}

TEST_F(PathLists, RemovingAFolderTakesItsSubtreeOnlyWhenRecursive)
{
    folders("A/B/C/D");
    folders("A/E");
    path_build(&list, id("A"), 1);
    // With flag 0 only B's own node goes. C and D stay listed although the parent that C names is
    // no longer in the list.
    path_remove(&list, id("A/B"), 0);
    EXPECT_EQ(ids(list), (std::vector<short>{id("A"), id("A/B/C"), id("A/B/C/D"), id("A/E")}));
    path_build(&list, id("A"), 1);  // B comes back at the end, C and D are listed already
    // With flag 1, D goes along with C. B stays, since it lies above C and not below it.
    path_remove(&list, id("A/B/C"), 1);
    EXPECT_EQ(ids(list), (std::vector<short>{id("A"), id("A/E"), id("A/B")}));
}

TEST_F(PathLists, RemovingASubtreeEndsOnACycleOfParentLinks)
{
    folders("X");
    folders("Y");
    folders("Z");
    short x = id("X"), y = id("Y"), z = id("Z");
    // Z gives the list a head outside the loop, so something is left to show that the removal took
    // no more than it should.
    path_build(&g_pathlist_search, z, 0);
    // Y found in X and X found in Y: parent links that loop.
    ASSERT_EQ(path_addsearchpath(y, x), 1);
    ASSERT_EQ(path_addsearchpath(x, y), 1);
    // X has Y as parent and Y has X, so climbing parent links from either never reaches 0. The
    // removal has to end all the same and take both.
    path_remove(&g_pathlist_search, x, 1);
    EXPECT_EQ(ids(g_pathlist_search), (std::vector<short>{z}));
}

TEST_F(PathLists, AddSearchPathAppendsOnceUnderTheHeadsRoot)
{
    folders("A");
    folders("B");
    short a = id("A"), b = id("B");
    // An empty list: the node stands as its own root.
    EXPECT_EQ(path_addsearchpath(a, 0), 1);
    EXPECT_EQ(g_pathlist_search->l_root, a);
    // The result is 1 for a node added and 0 for a folder listed already, and the second argument
    // becomes the node's parent.
    EXPECT_EQ(path_addsearchpath(b, a), 1);
    EXPECT_EQ(path_addsearchpath(b, a), 0);
    const t_pathlink* nb = node(g_pathlist_search, b);
    ASSERT_TRUE(nb);
    EXPECT_EQ(nb->l_root, a);
    EXPECT_EQ(nb->l_parent, a);
    EXPECT_EQ(nb->l_recursive, 0);
    EXPECT_EQ(path_topathlink(b), nb);
}

TEST_F(PathLists, AddNamedBuildsIntoTheListOfItsKind)
{
    folders("A");
    // The fixture looks after the search list only, so this test saves, empties and restores the
    // other two by itself.
    t_pathlink* saved_startup = g_pathlist_startup;
    t_pathlink* saved_help = g_pathlist_help;
    g_pathlist_startup = g_pathlist_help = nullptr;
    const std::string name = tree.path("A");
    EXPECT_EQ(path_addnamed(PATHLIST_SEARCH, name.c_str(), 0, 0), 0);
    EXPECT_EQ(path_addnamed(PATHLIST_STARTUP, name.c_str(), 0, 0), 0);
    EXPECT_EQ(path_addnamed(PATHLIST_HELP, name.c_str(), 0, 0), 0);
    // Kind 2 gives 0 as well, and the three lists checked below still hold one node each.
    EXPECT_EQ(path_addnamed(2, name.c_str(), 0, 0), 0);
    EXPECT_NE(path_addnamed(PATHLIST_SEARCH, tree.path("missing/deeper").c_str(), 0, 0), 0);
    EXPECT_EQ(ids(g_pathlist_search), (std::vector<short>{id("A")}));
    EXPECT_EQ(ids(g_pathlist_startup), (std::vector<short>{id("A")}));
    EXPECT_EQ(ids(g_pathlist_help), (std::vector<short>{id("A")}));
    // As in TearDown, the test's lists are freed while the globals still point at them, and only
    // then do the saved heads return.
    path_freelist(g_pathlist_startup);
    path_freelist(g_pathlist_help);
    g_pathlist_startup = saved_startup;
    g_pathlist_help = saved_help;
}

TEST_F(PathLists, SetDefaultActsOnlyForFolderIds)
{
    folders("A/B");
    short a = id("A");
    path_setdefault(a, 0);
    EXPECT_EQ(path_getdefault(), a);
    EXPECT_EQ(path_defaultlist_head(), a);
    // Neither 0 nor 12 counts as a folder ID here, so both calls are ignored and A stays the
    // default.
    for (short ignored : {(short)0, (short)12})
        path_setdefault(ignored, 0);
    EXPECT_EQ(path_getdefault(), a);
    path_setdefault(a, 1);
    EXPECT_EQ(path_listcount(g_pathlist_default), 2);
    // Replaces the whole default list: of A and A/B only A/B is left, which also makes it the head
    // that the lookup of ID 0 below finds.
    path_restoredefault(id("A/B"));
    EXPECT_EQ(ids(g_pathlist_default), (std::vector<short>{id("A/B")}));
    char leaf[PATH_NAME_SIZE];
    EXPECT_EQ(path_getname(0, leaf, nullptr), 0);  // ID 0 means the default head
    EXPECT_STREQ(leaf, "B");
}

TEST_F(PathLists, SetDefaultListCopiesEvenFromTheDefaultListItself)
{
    folders("A/B");
    path_setdefault(id("A"), 1);
    // Source and target are the same list, so the copy has to be finished before the old nodes are
    // freed; otherwise it would read freed memory.
    path_setdefaultlist(g_pathlist_default);
    EXPECT_EQ(ids(g_pathlist_default), (std::vector<short>{id("A"), id("A/B")}));
    path_build(&list, id("A/B"), 0);
    path_setdefaultlist(list);
    EXPECT_EQ(path_getdefault(), id("A/B"));
    // A different head means that the nodes were copied, so TearDown can free `list` without
    // touching the default list.
    EXPECT_NE(g_pathlist_default, list);
}

TEST_F(PathLists, IterationByIdAndByNode)
{
    folders("A/B");
    folders("A/C");
    path_build(&list, id("A"), 1);
    std::vector<short> seen;
    short path = 0;
    // Starting from 0 gives the first ID, and each call then gives the one after the ID passed in.
    // A result other than 0 ends the loop.
    while (path_getnext(list, &path) == 0)
        seen.push_back(path);
    EXPECT_EQ(seen, ids(list));
    folders("elsewhere");
    short outside = id("elsewhere");
    // An ID that is not in the list has no successor: the call fails and does not start again at
    // the head.
    EXPECT_EQ(path_getnext(list, &outside), -1);

    t_pathlink* cur = nullptr;
    long count = 0;
    while (path_getnextlink(list, &cur) == 0)
        count++;
    EXPECT_EQ(count, path_listcount(list));
    // This node is linked into no list, so iteration from it must fail, and it has to be freed
    // alone because no list will free it.
    t_pathlink* foreign = pathlink_new(outside, outside, 0, 0);
    cur = foreign;
    EXPECT_EQ(path_getnextlink(list, &cur), -1);
    pathlink_free(foreign);
}

TEST_F(PathLists, CopyClearsMarksAndSetTempMarksTheSubtree)
{
    folders("A/B/C");
    folders("A/D");
    path_build(&list, id("A"), 1);
    // Flag 1 marks the whole subtree: B and C get 7, and D, which lies beside B, keeps 0.
    path_settemp(list, id("A/B"), 1, 7);
    EXPECT_EQ(node(list, id("A/B"))->l_mark, 7);
    EXPECT_EQ(node(list, id("A/B/C"))->l_mark, 7);
    EXPECT_EQ(node(list, id("A/D"))->l_mark, 0);
    path_settemp(list, id("A/D"), 0, 3);
    EXPECT_EQ(node(list, id("A/B/C"))->l_mark, 7);  // other marks stay
    t_pathlink* copy = nullptr;
    path_copylist(list, &copy);
    EXPECT_EQ(ids(copy), ids(list));
    // The source carries the marks 7, 7 and 3 at this point, so zeros throughout show that the
    // copy leaves marks behind.
    for (t_pathlink* n = copy; n; n = n->l_next)
        EXPECT_EQ(n->l_mark, 0);
    path_freelist(copy);
}

TEST_F(PathLists, PrintAndBufferGiveEachPathNameInOrder)
{
    folders("A/B");
    path_build(&list, id("A"), 1);
    char a[PATH_NAME_SIZE], b[PATH_NAME_SIZE];
    // The expected names come from path_topathname with an empty file name, so the test holds for
    // whatever form of path name the library gives.
    ASSERT_EQ(path_topathname(id("A"), "", a), 0);
    ASSERT_EQ(path_topathname(id("A/B"), "", b), 0);
    PostCapture cap;
    path_printlist(list);
    EXPECT_EQ(cap.texts(), (std::vector<std::string>{std::string(" ") + a, std::string(" ") + b}));
    t_handle h = path_tobuffer(list);
    ASSERT_TRUE(h);
    std::string expect = std::string(a) + "\n" + b + "\n";
    // One byte more than the text: the closing zero, which lets the next check read the handle as
    // a C string.
    ASSERT_EQ(sysmem_handlesize(h), (long)expect.size() + 1);
    EXPECT_EQ(std::string(*h), expect);
    sysmem_freehandle(h);
}

TEST_F(PathLists, FoldersByNameAreCaseSensitiveAndRestrictedByKey)
{
    folders("A/interfaces");
    folders("Z/B/interfaces");
    folders("Z/B/Lower");
    path_build(&g_pathlist_search, id("A"), 1);
    path_build(&g_pathlist_search, id("Z"), 1);
    short found = 0;
    // Both trees hold a folder of this name. Without a key the first in list order wins, and A was
    // built before Z.
    ASSERT_EQ(nameinpath("interfaces", &found), 0);
    EXPECT_EQ(found, id("A/interfaces"));
    EXPECT_EQ(path_nameinpath("interfaces", id("Z/B"), &found), 0);
    EXPECT_EQ(found, id("Z/B/interfaces"));
    EXPECT_EQ(path_nameinpath("B", id("Z/B"), &found), 0);  // the key folder itself
    EXPECT_EQ(path_nameinpath("interfaces", id("Z"), &found), -1);  // not directly in Z
    // "Lower" is listed, so case is the only difference here. The empty name below finds nothing
    // either.
    EXPECT_EQ(nameinpath("lower", &found), -1);
    EXPECT_EQ(nameinpath("", &found), -1);
}

TEST_F(PathLists, FolderChangesOnDiskBringTheSearchListInStep)
{
    folders("A/B/C");
    folders("A/D");
    path_build(&g_pathlist_search, id("A"), 1);
    // Taken while the folder exists: D is deleted before its last use below, and its name could
    // then no longer be turned into an ID.
    short d = id("A/D");

    folders("A/D/New");
    // rmdir removes only empty folders, so the inner one has to go first.
    rmdir(tree.path("A/B/C").c_str());
    rmdir(tree.path("A/B").c_str());
    // Only A is reported, though the changes lie deeper: B and C leave, and New joins behind its
    // parent D.
    path_pathcache_notifyfolderchanged(nullptr, id("A"));
    std::vector<short> after = ids(g_pathlist_search);
    EXPECT_EQ(after, (std::vector<short>{id("A"), id("A/D"), id("A/D/New")}));
    const t_pathlink* fresh = node(g_pathlist_search, id("A/D/New"));
    ASSERT_TRUE(fresh);
    // The new node takes the root of the build it belongs to, A, while its parent is D, the folder
    // it was found in.
    EXPECT_EQ(fresh->l_root, id("A"));
    EXPECT_EQ(fresh->l_parent, d);

    // The watched folder itself gone: it and everything below leave.
    rmdir(tree.path("A/D/New").c_str());
    rmdir(tree.path("A/D").c_str());
    path_pathcache_notifyfolderchanged(nullptr, d);
    EXPECT_EQ(ids(g_pathlist_search), (std::vector<short>{id("A")}));
}

TEST_F(PathLists, FolderChangeWalkEndsOnALinkToAnAncestor)
{
    folders("A/B");
    g_kiv_resolvealias = 1;
    path_build(&g_pathlist_search, id("A"), 1);
    // Made after the build, so the walk started by the notification is the first to meet the link.
    // It must step over it and still find New beside it.
    tree.link("A/B/up", tree.path("A"));
    folders("A/B/New");
    path_pathcache_notifyfolderchanged(nullptr, id("A"));
    EXPECT_EQ(ids(g_pathlist_search), (std::vector<short>{id("A"), id("A/B"), id("A/B/New")}));
}

TEST_F(PathLists, NoContextSearchPathWithoutProjectOrCollective)
{
    // Both values start out wrong, a count of 5 and a pointer that is not null, so the checks fail
    // unless the call clears them itself.
    long count = 5;
    short* paths = (short*)&count;
    EXPECT_EQ(path_getsearchpath_forcontext(&count, &paths), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(paths, nullptr);
}

}  // namespace

namespace {

// The fast cache mirrors the search list while it exists; it is dropped
// again so the other tests see lists without it.
class CachedSearchList : public PathLists {
protected:
    void TearDown() override
    {
        // Has to come first: the base TearDown frees the search list that the cache mirrors and
        // puts another in its place.
        path_dropcache();
        PathLists::TearDown();
    }
    // Asks again at every use, since building the cache anew replaces the object and a pointer
    // kept from before would be stale.
    t_pathcache_fast* cache() { return (t_pathcache_fast*)path_getcache(); }
};

TEST_F(CachedSearchList, FoldersJoiningAndLeavingTheSearchListJoinAndLeaveTheCache)
{
    folders("A/B");
    folders("C");
    tree.file("A/B/foo.txt");
    path_build(&g_pathlist_search, id("A"), 1);
    path_buildcache();
    ASSERT_TRUE(cache());
    EXPECT_TRUE(pathcache_fast_getfolderentry(cache(), id("A")));
    EXPECT_TRUE(pathcache_fast_getfolderentry(cache(), id("A/B")));

    // The cache is not built again from here on, so a folder can only join or leave it through the
    // changes to the search list.
    path_build(&g_pathlist_search, id("C"), 0);
    EXPECT_TRUE(pathcache_fast_getfolderentry(cache(), id("C")));
    path_removepath(id("A"));
    EXPECT_FALSE(pathcache_fast_getfolderentry(cache(), id("A")));
    EXPECT_FALSE(pathcache_fast_getfolderentry(cache(), id("A/B")));
    EXPECT_TRUE(pathcache_fast_getfolderentry(cache(), id("C")));
}

TEST_F(CachedSearchList, AChangedFolderIsReadAgainAndItsNewSubfoldersCached)
{
    folders("A");
    path_build(&g_pathlist_search, id("A"), 1);
    path_buildcache();
    ASSERT_TRUE(cache());
    folders("A/New");
    tree.file("A/New/bar.txt");
    path_pathcache_notifyfolderchanged(nullptr, id("A"));
    EXPECT_TRUE(pathcache_fast_getfolderentry(cache(), id("A/New")));
    EXPECT_TRUE(pathcache_fast_getfolderentry(cache(), id("A")));
}

TEST_F(CachedSearchList, BuildingTheCacheAgainReplacesTheOldOne)
{
    folders("A");
    path_build(&g_pathlist_search, id("A"), 0);
    path_buildcache();
    // Starts after the first build, so the log holds only what the second one says.
    SyslogCapture log;
    path_buildcache();
    // The message does not stop the second build: a cache is there afterwards, and A is in it.
    EXPECT_EQ(log.text(), "error: s_pathcache_fast is already allocated!\n");
    ASSERT_TRUE(cache());
    EXPECT_TRUE(pathcache_fast_getfolderentry(cache(), id("A")));
}

}  // namespace
