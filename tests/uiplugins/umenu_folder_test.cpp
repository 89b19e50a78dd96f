// umenu_folder_test.cpp: menus filled from a folder: depth, file types and
// dot files, the prefix found on the search path, prefixes that are no
// folder, refilling, links back up the tree, names too long to build, and
// folders dropped on the box and on the patcher.

#include <sys/stat.h>

#include "files/temp_tree.h"
#include "kiv/jdrag.h"
#include "app/kiv_internal.h"
#include "kiv/pathlists.h"
#include "patcher/patcher_drag.h"
#include "uiplugins/umenu_fixture.h"
#include "view/jdrag_internal.h"
#include "support/test_drag.h"

namespace {

// Each test builds a temporary folder tree, points a menu's prefix at it and has the menu fill
// itself. The result is then read two ways: the "items" attribute gives the entries in order, and
// the dump outlet's "populate" reply gives how many there are.
struct UmenuFolderTest : UmenuTest {
    // A folder of a.txt and sub/b.txt.
    std::string small_tree()
    {
        tree.file("a.txt");
        tree.folder("sub");
        tree.file("sub/b.txt");
        return tree.root();
    }
    // The dump outlet's populate replies.
    Lines populates(const PostCapture& capture)
    {
        // The capture holds the lines of all three prints, so the chosen item and its index are
        // filtered out here. Nothing is cleared: a second call on the same capture returns the
        // earlier replies again, before the newer ones.
        Lines out;
        for (const std::string& line : outputs(capture))
            if (line.rfind("dump: populate", 0) == 0)
                out.push_back(line);
        return out;
    }
    // googletest makes a new fixture object for each test, so each one starts with its own tree.
    TempTree tree;
};

}  // namespace

// One row of a table: the settings the box is made with, the entries expected as comma-separated
// text, and the reply, whose number must match the count of those entries.
struct FillCase {
    const char* attrs;
    const char* items;
    const char* populate;
};

TEST_F(UmenuFolderTest, DepthAndTypesChooseTheEntries)
{
    small_tree();
    // In the small tree depth 0 stops at the top level, and depth 1 goes one folder down and lists
    // sub/b.txt right after its folder. In the last row "fold" lets the folder in, while JSON
    // matches neither text file.
    const FillCase cases[] = {
        {"@depth 0", "a.txt, sub", "dump: populate 2"},
        {"@depth 1", "a.txt, sub, sub/b.txt", "dump: populate 3"},
        // A folder the types leave out is still entered.
        {"@depth 1 @types TEXT", "a.txt, sub/b.txt", "dump: populate 2"},
        {"@depth 1 @types fold JSON", "sub", "dump: populate 1"},
    };
    int n = 0;
    for (const FillCase& c : cases) {
        // Each case needs a box id of its own, m0, m1 and so on; the later menus are wired to the
        // prints the first one made.
        t_object* m = menu(c.attrs, ("m" + std::to_string(n++)).c_str());
        ASSERT_NE(m, nullptr);
        object_attr_setsym(m, gensym("prefix"), gensym(tree.root().c_str()));
        PostCapture capture;
        send(m, "populate");
        EXPECT_EQ(attr(m, "items"), c.items) << c.attrs;
        EXPECT_EQ(populates(capture), Lines{c.populate}) << c.attrs;
    }
}

TEST_F(UmenuFolderTest, DotFilesShowOnlyWhenAskedButDotFoldersAreEntered)
{
    tree.file("c.txt");
    tree.folder(".hidden");
    tree.file(".hidden/file");
    tree.file(".profile");
    // The leading dot counts for the entry's own name, not for its path: .hidden/file is listed at
    // depth 1 although .hidden is not. With showdotfiles the two dotted names join the other two,
    // which makes 4.
    const FillCase cases[] = {
        {"@depth 0", "c.txt", "dump: populate 1"},
        {"@depth 1", ".hidden/file, c.txt", "dump: populate 2"},
        {"@depth 1 @showdotfiles 1", ".hidden, .hidden/file, .profile, c.txt",
         "dump: populate 4"},
    };
    int n = 0;
    for (const FillCase& c : cases) {
        t_object* m = menu(c.attrs, ("m" + std::to_string(n++)).c_str());
        ASSERT_NE(m, nullptr);
        object_attr_setsym(m, gensym("prefix"), gensym(tree.root().c_str()));
        PostCapture capture;
        send(m, "populate");
        EXPECT_EQ(attr(m, "items"), c.items) << c.attrs;
        EXPECT_EQ(populates(capture), Lines{c.populate}) << c.attrs;
    }
}

TEST_F(UmenuFolderTest, AFilledMenuOutputsTheFullPathOfTheChosenFile)
{
    small_tree();
    t_object* m = menu("@depth 1");
    ASSERT_NE(m, nullptr);
    object_attr_setsym(m, gensym("prefix"), gensym(tree.root().c_str()));
    send(m, "populate");
    // The capture starts after the filling, so the populate reply is not among the two lines
    // counted below.
    PostCapture capture;
    // The items are a.txt, sub and sub/b.txt, counted from 0, so 2 chooses the file in the
    // subfolder.
    send(m, "int 2");
    ASSERT_EQ(outputs(capture).size(), 2u);
    std::string chosen = outputs(capture)[0];
    EXPECT_EQ(chosen.substr(chosen.size() - std::string("/sub/b.txt").size()), "/sub/b.txt");
    EXPECT_NE(chosen.find(tree.root()), std::string::npos) << chosen;
}

TEST_F(UmenuFolderTest, APrefixThatIsNoFolderLeavesTheItemsSilently)
{
    t_object* m = menu("@items x , y");
    ASSERT_NE(m, nullptr);
    // The capture covers all three attempts to fill: the new prefix, autopopulate and the message.
    // It must stay empty altogether, so a console warning would fail the test as much as a reply.
    PostCapture capture;
    object_attr_setsym(m, gensym("prefix"), gensym((tree.root() + "/missing").c_str()));
    object_attr_setlong(m, gensym("autopopulate"), 1);
    send(m, "populate");
    EXPECT_EQ(attr(m, "items"), "x, y");
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(UmenuFolderTest, AutopopulateFillsWhenSwitchedOnAndOnChanges)
{
    small_tree();
    t_object* m = menu();
    ASSERT_NE(m, nullptr);
    object_attr_setsym(m, gensym("prefix"), gensym(tree.root().c_str()));
    PostCapture capture;
    object_attr_setlong(m, gensym("autopopulate"), 1);
    // Setting the value it already has must not fill the menu again, hence the single reply
    // expected.
    object_attr_setlong(m, gensym("autopopulate"), 1);
    EXPECT_EQ(populates(capture), Lines{"dump: populate 2"});
    object_attr_setlong(m, gensym("depth"), 1);
    // The replies add up in one capture: 2 entries at the top level, then 3 once depth 1 takes in
    // sub/b.txt.
    EXPECT_EQ(populates(capture), (Lines{"dump: populate 2", "dump: populate 3"}));
    // Off, nothing refills; the types are only added.
    object_attr_setlong(m, gensym("autopopulate"), 0);
    object_attr_setlong(m, gensym("depth"), 0);
    send(m, "add_types TEXT");
    // Still the two replies from before: neither the depth nor the added type brought a third.
    EXPECT_EQ(populates(capture).size(), 2u);
    EXPECT_EQ(attr(m, "types"), "TEXT");
}

TEST_F(UmenuFolderTest, APrefixOnTheSearchPathBecomesItsFullPath)
{
    tree.folder("umenu_found_here");
    tree.file("umenu_found_here/one.txt");
    short folder = posix_folder_id(tree.root());
    ASSERT_NE(folder, 0);
    path_addpath(folder, 0, 0);
    t_object* m = menu("@autopopulate 1");
    ASSERT_NE(m, nullptr);
    // Only the bare name is given, and with autopopulate already on, setting it is enough to fill
    // the menu.
    object_attr_setsym(m, gensym("prefix"), gensym("umenu_found_here"));
    std::string prefix = attr(m, "prefix");
    // Taken off the search path before the checks below, as a failed ASSERT returns at once and
    // would leave the folder there for later tests.
    path_removepath(folder);
    const std::string tail = tree.root() + "/umenu_found_here/";
    // Guards the subtraction in the next check, which would wrap around if the prefix were shorter
    // than the tail.
    ASSERT_GE(prefix.size(), tail.size());
    EXPECT_EQ(prefix.substr(prefix.size() - tail.size()), tail);
    EXPECT_EQ(attr(m, "items"), "one.txt");
}

// Links are folders to the listing only while search path aliases are
// resolved; then a link back to a folder on the way down is listed but not
// entered.
TEST_F(UmenuFolderTest, ALinkBackUpTheTreeEndsTheListingWhateverTheDepth)
{
    small_tree();
    tree.link("loop", tree.root());
    tree.link("sub/up", "..");
    tree.folder("other");
    tree.link("other/into_sub", tree.path("sub"));
    // The flag is global, so a destructor puts it back to 0 at the end of each pass, also when an
    // ASSERT leaves the test early.
    struct ResolveAliases {
        explicit ResolveAliases(char on) { g_kiv_resolvealias = on; }
        ~ResolveAliases() { g_kiv_resolvealias = 0; }
    };
    // With links resolved, other/into_sub is entered, because sub is not on the way down through
    // other; its b.txt and up are listed. The links loop and up lead to the root, which is on the
    // way, so they end there.
    struct Case {
        char resolve;
        const char* items;
    } cases[] = {
        {0, "a.txt, loop, other, other/into_sub, sub, sub/b.txt, sub/up"},
        {1, "a.txt, loop, other, other/into_sub, other/into_sub/b.txt, other/into_sub/up, sub, "
            "sub/b.txt, sub/up"},
    };
    for (const Case& c : cases) {
        ResolveAliases resolve(c.resolve);
        t_object* m = menu("@depth 100", c.resolve ? "resolved" : "plain");
        ASSERT_NE(m, nullptr);
        object_attr_setsym(m, gensym("prefix"), gensym(tree.root().c_str()));
        send(m, "populate");
        EXPECT_EQ(attr(m, "items"), c.items) << int(c.resolve);
    }
}

TEST_F(UmenuFolderTest, NamesTooLongForTheBuffersAreLeftOutNotCut)
{
    std::string rel;
    // Six nested folders with names of 200 characters, each holding a file f. The relative path is
    // 1004 characters long at the fifth level and 1205 at the sixth, past the 1024 checked below.
    for (char c = 'b'; c <= 'g'; c++) {
        rel += (rel.empty() ? "" : "/") + std::string(200, c);
        tree.folder(rel);
        tree.file(rel + "/f");
    }
    t_object* m = menu("@depth 20");
    ASSERT_NE(m, nullptr);
    object_attr_setsym(m, gensym("prefix"), gensym(tree.root().c_str()));
    send(m, "populate");
    long ac = 0;
    t_atom* av = nullptr;
    ASSERT_EQ(object_attr_getvalueof(m, gensym("items"), &ac, &av), 0);
    long items = 0, deepest = 0;
    for (long i = 0; i < ac; i++) {
        if (av[i].type != A_SYM)
            continue;
        std::string item = av[i].value.w_sym->name;
        struct stat st;
        // A name cut short would name nothing on disk, so a successful stat shows that the item is
        // whole.
        EXPECT_EQ(stat(tree.path(item).c_str(), &st), 0) << item.size();
        deepest = std::max(deepest, (long)item.size());
        items++;
    }
    sysmem_freeptr(av);
    // Four levels of a folder and its file make 8; their longest relative path has 805 characters.
    EXPECT_GE(items, 8);
    EXPECT_LT(deepest, 1024);
}

TEST_F(UmenuFolderTest, AFolderDroppedOnTheBoxFillsTheMenu)
{
    small_tree();
    // The message name serves as the box id too, so each pass drops on a fresh menu.
    for (const char* message : {"acceptsdrag_locked", "acceptsdrag_unlocked"}) {
        t_object* m = menu("", message);
        ASSERT_NE(m, nullptr);
        Drag file(tree.path("a.txt"), "textfile");
        // A file is refused with a null result and must leave no action behind in the drag.
        EXPECT_EQ(object_method(m, gensym(message), file.obj(), nullptr), nullptr) << message;
        EXPECT_TRUE(file.actions().empty());
        Drag folder(tree.root(), "folder");
        EXPECT_NE(object_method(m, gensym(message), folder.obj(), nullptr), nullptr) << message;
        ASSERT_FALSE(folder.actions().empty());
        EXPECT_EQ(folder.actions()[0], "drag_jbox_message");
        PostCapture capture;
        jdrag_process_drop(folder.drag, m, nullptr, gensym("dropaction"), 0, 0);
        EXPECT_EQ(attr(m, "items"), "a.txt, sub") << message;
        EXPECT_EQ(attr(m, "autopopulate"), "1");
        // The drop sets both the folder and autopopulate, yet the menu fills only once.
        EXPECT_EQ(populates(capture), Lines{"dump: populate 2"});
    }
}

TEST_F(UmenuFolderTest, ThePatchersFolderDropMakesAMenuListingTheFolderAtDepthOne)
{
    small_tree();
    // A name with a blank must come out as one item, not two.
    tree.folder("with space");
    tree.file("with space/c.txt");
    openView(true);
    Drag folder(tree.root(), "folder");
    ASSERT_EQ(jpatcher_acceptsdrag(p.obj, folder.obj(), view), 1);
    EXPECT_EQ(folder.actions(), (Lines{"drag_folder_umenu", "drag_folder_folder"}));
    jdrag_process_drop(folder.drag, p.obj, view, gensym("dropaction"), 40, 60);
    // The new box is found through the symbol's thing pointer; its class shows that the drop
    // carried out the menu action of the two offered.
    t_object* made = gensym("g_kiv_newest_box")->thing;
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(object_classname(made), gensym("umenu"));
    EXPECT_EQ(attr(made, "items"), "a.txt, sub, sub/b.txt, with space, with space/c.txt");
    EXPECT_EQ(attr(made, "depth"), "1");
}
