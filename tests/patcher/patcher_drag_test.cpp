// patcher_drag_test.cpp: the drag model and drops onto patchers and boxes:
// drag descriptions, roles, the drop that runs one action, boxes made at the
// drop point, files named with spaces, pictures found on the search path,
// locked patchers, colours with undo, the box's drop actions and its context
// menu.

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kiv/kernel.h"
#include "kiv/atom_format.h"
#include "kiv/attributes.h"
#include "kiv/filekinds.h"
#include "kiv/jbox.h"
#include "kiv/jdrag.h"
#include "kiv/jpatchercontroller.h"
#include "kiv/locate.h"
#include "kiv/object_attributes.h"
#include "kiv/pathlists.h"
#include "files/temp_tree.h"
#include "patcher/box_drag.h"
#include "patcher/paint_view.h"
#include "patcher/patcher_drag.h"
#include "patcher/patcher_internal.h"
#include "patcher/test_patcher.h"
#include "support/post_capture.h"
#include "view/jdrag_internal.h"
#include "support/test_drag.h"

namespace {

using Strings = std::vector<std::string>;

// A patcher with one linked view, unlocked and without a drawing surface. p is declared before
// view, so it exists when the constructor links the view and is destroyed only after the
// destructor body has unlinked it.
struct DropPatcher {
    DropPatcher()
    {
        // A width of 0 makes no surface and no context; drops need only the view's state.
        view = paintview_new(p.obj, 0, 0);
        jpatcher_linkview(p.obj, &view->ob);
    }
    ~DropPatcher()
    {
        // Unlinked before it is freed, so that the patcher is not left pointing at a dead view.
        jpatcher_unlinkview(p.obj, &view->ob);
        object_free(view);
    }
    long boxes() const { return (long)linklist_getsize(p->boxlist); }
    t_object* last() const { return jpatcher_get_lastobject(p.obj); }
    TestPatcher p;
    t_paintview* view = nullptr;
};

// The box's text as its atoms give it.
std::string text_of(t_object* box)
{
    t_atombuf* t = box ? reinterpret_cast<t_jbox*>(box)->textatoms : nullptr;
    std::string s;
    long size = 0;
    char* text = nullptr;
    // A null box, a box without atoms and a failed conversion all give an empty string.
    // atom_gettext answers 0 on success and allocates the text, which is freed below.
    if (t && t->a_argc > 0 && !atom_gettext(t->a_argc, t->a_argv, &size, &text, 0) && text)
        s = text;
    if (text)
        sysmem_freeptr(text);
    return s;
}

TEST(DragModel, DescriptionsNameOnlyLiveDrags)
{
    Drag d("a", "object");
    EXPECT_EQ(jdrag_fromstring(jdrag_tostring(d.drag)), d.drag);
    for (const char* text : {"", "hello", "0x1", "12345678", "text/uri-list"})
        EXPECT_EQ(jdrag_fromstring(text), nullptr) << text;
    // The text is copied into a string before the drag is freed, so the lookup reads valid memory
    // and what it tests is the dead drag.
    t_jdrag* gone = jdrag_new();
    std::string description = jdrag_tostring(gone);
    object_free(gone);
    EXPECT_EQ(jdrag_fromstring(description.c_str()), nullptr);
}

TEST(DragModel, ItemsRolesAndNames)
{
    Drag d("/some/folder/my patch.kivpat", "patcher");
    EXPECT_EQ(jdrag_matchdragrole(d.obj(), gensym("patcher"), 0), 1);
    EXPECT_EQ(jdrag_matchdragrole(d.obj(), gensym("object"), 1), 0);
    // The second argument picks the item and the third asks for quotes, needed here because the
    // path has a space. An index with no item gives an empty string, not null.
    EXPECT_STREQ(jdrag_getitemstring(d.obj(), 0, 1, 0), "\"/some/folder/my patch.kivpat\"");
    EXPECT_STREQ(jdrag_getitemstring(d.obj(), 3, 0, 0), "");
    EXPECT_EQ(jdrag_getobject(d.obj(), 0), d.source);
    EXPECT_EQ(jdrag_getobject(d.obj(), 1), nullptr);
}

TEST(DragModel, ColourDragsAreCachedByTheirEightBitColour)
{
    t_symbol* a = jdrag_color_tostring(1, 0, 0, 1);
    // 0.001 of 255 is about 0.26, which is 0 in eight bits, so both calls give the same colour and
    // the same symbol.
    t_symbol* b = jdrag_color_tostring(1, 0.001, 0, 1);
    EXPECT_EQ(a, b);
    t_jdrag* d = jdrag_fromstring(a->name);
    ASSERT_TRUE(d);
    EXPECT_EQ(jdrag_matchdragrole(&d->ob, gensym("color"), 0), 1);
    EXPECT_NE(jdrag_color_tostring(0, 1, 0, 1), a);
}

TEST(DragModel, AnchoredCreationGoesAboveTheBoxOnce)
{
    DropPatcher dp;
    t_object* box = dp.p.box("obj-1", "+ 1", 100, 200);
    Drag d("bang", "message");
    // No action has been added to this drag, so the drop serves only to record the place, rounded
    // to whole units: 10.4 becomes 10 and 20.6 becomes 21.
    jdrag_process_drop(d.drag, dp.p.obj, &dp.view->ob, gensym("dropaction"), 10.4, 20.6);
    double x = 0, y = 0;
    jdrag_getlocation(d.obj(), nullptr, &x, &y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 21);
    jdrag_setboxlocation(d.obj(), box);
    t_object* m = jdrag_createmessage(d.obj(), &dp.view->ob, gensym("set"), 0, nullptr);
    ASSERT_TRUE(m);
    t_rect r = {0, 0, 0, 0};
    jbox_get_patching_rect(m, &r);
    EXPECT_EQ(r.x, 100);
    // The anchor box is at y 200 and the new one goes 40 above it, at 160, with the same x.
    EXPECT_EQ(r.y, 160);
    t_object* n = jdrag_createnewobj(d.obj(), &dp.view->ob, "+", "5");
    ASSERT_TRUE(n);
    jbox_get_patching_rect(n, &r);
    // The first creation used up the anchor, so this one falls back to the drop point.
    EXPECT_EQ(r.x, 10);
    EXPECT_EQ(r.y, 21);
    EXPECT_EQ(text_of(n), "+ 5");
}

TEST(PatcherDrop, PatcherFileWithASpaceQuotedOnlyForTheBpatcher)
{
    DropPatcher dp;
    Drag d("my patch.kivpat", "patcher");
    ASSERT_EQ(jpatcher_acceptsdrag(dp.p.obj, d.obj(), &dp.view->ob), 1);
    EXPECT_EQ(d.actions(), (Strings{"drag_patcher_abstraction", "drag_patcher_subpatcher",
                                    "drag_patcher_insert", "drag_patcher_bpatcher",
                                    "drag_patcher_open"}));
    // More than two actions: the menu decides, and a dismissed menu runs none.
    long before = dp.boxes();
    jdrag_process_drop(d.drag, dp.p.obj, &dp.view->ob, gensym("dropaction"), 30, 40);
    EXPECT_EQ(dp.boxes(), before);
    // Sends an action's selector straight to the patcher, with the drag and the view, so no menu
    // is needed to run it.
    object_method(dp.p.obj, gensym("drag_patcher_abstraction"), d.obj(), (void*)0, &dp.view->ob,
                  nullptr);
    ASSERT_EQ(dp.boxes(), before + 1);
    EXPECT_EQ(text_of(dp.last()), "my patch.kivpat");
    object_method(dp.p.obj, gensym("drag_patcher_subpatcher"), d.obj(), (void*)0, &dp.view->ob,
                  nullptr);
    ASSERT_EQ(dp.boxes(), before + 2);
    // After "p" the file name is quoted, while the abstraction's box above has it bare.
    EXPECT_EQ(text_of(dp.last()), "p \"my patch.kivpat\"");
}

// An application object that records its typed "openfile" message.
struct t_openrecorder {
    t_object ob;
};
// Kept outside the object, so the record can be read after the recorder is freed.
std::vector<std::string> g_opened;

// Joins all three arguments into one string, so a single comparison checks that the first symbol
// is not empty, that the file has no folder in its name and that the path id is right.
void openrecorder_openfile(t_openrecorder*, t_symbol* name, t_symbol* file, long path)
{
    g_opened.push_back(std::string(name && name->name[0] ? "named " : "") +
                       (file ? file->name : "") + " in " + std::to_string(path));
}

t_object* openrecorder_new()
{
    static t_class* c = nullptr;
    if (!c) {
        c = class_new("test_openrecorder", nullptr, nullptr, sizeof(t_openrecorder), nullptr, 0);
        // The typed signature matters: a sender has to supply two symbols and a number, and the
        // handler reads the folder from the third argument.
        class_addmethod(c, (method)openrecorder_openfile, "openfile", A_SYM, A_SYM, A_DEFLONG, 0);
        class_register(gensym("nobox"), c);
    }
    return (t_object*)object_alloc(c);
}

// "Open in a new window" once sent the typed "openfile" its words, leaving
// the folder to whatever the registers held and the name a full path.
TEST(PatcherDrop, OpenInANewWindowSendsTheFileAndItsFolder)
{
    TempTree tree;
    tree.file("song.kivpat");
    // The file really exists on disk, so its folder has an id that the action can be expected to
    // find.
    short folder = posix_folder_id(tree.root());
    ASSERT_NE(folder, 0);
    DropPatcher dp;
    Drag d(tree.path("song.kivpat"), "patcher");
    t_object* app = openrecorder_new();
    // The application object is reached through this symbol's binding. The old one is kept and put
    // back before the recorder is freed, or the symbol would point at freed memory for later
    // tests.
    t_object* saved = gensym("kiv")->thing;
    gensym("kiv")->thing = app;
    g_opened.clear();
    object_method(dp.p.obj, gensym("drag_patcher_open"), d.obj(), (void*)0, &dp.view->ob, nullptr);
    gensym("kiv")->thing = saved;
    object_free(app);
    // The full path of the drag has been split into the bare file name and the id of its folder.
    EXPECT_EQ(g_opened, (Strings{"named song.kivpat in " + std::to_string(folder)}));
}

// The drop-action menu for a test's time: it keeps the texts it was shown
// and answers the item the test set.
struct AnsweringMenu {
    AnsweringMenu()
    {
        // Keeps the function in place before, so the destructor can restore it and later tests do
        // not get this menu.
        saved = patcher_getpopupfn();
        patcher_setpopupfn(show);
    }
    ~AnsweringMenu() { patcher_setpopupfn(saved); }
    // The hook is a plain function pointer with no object behind it, so the texts and the answer
    // are static. An answer stays in force until it is set again.
    static long show(const t_patcher_menuitem* items, long count, const t_patcher_menustyle*, int,
                     int)
    {
        // Cleared at each showing, so the texts are those of the latest menu only.
        texts().clear();
        for (long i = 0; i < count; i++)
            texts().push_back(items[i].text);
        // Counts items from 1: with the three picture actions, 1 is the fpic object and 3 the
        // message box.
        return answer();
    }
    static Strings& texts()
    {
        static Strings t;
        return t;
    }
    static long& answer()
    {
        static long a = 0;
        return a;
    }
    t_patcher_popupfn saved = nullptr;
};

// The fixture pictures in a folder on the search path for a test's time.
struct PictureFolder {
    PictureFolder()
    {
        for (const char* name : {"red.png", "square.svg"}) {
            std::ifstream in(std::string(KIV_FIXTURES_DIR) + "/pictures/" + name,
                             std::ios::binary);
            // The temporary stream closes at the end of the statement, so the copy is complete on
            // disk before the folder is searched.
            std::ofstream(tree.path(name), std::ios::binary) << in.rdbuf();
        }
        folder = posix_folder_id(tree.root());
        path_addpath(folder, 0, 0);
    }
    // The destructor body runs before the members are destroyed, so the folder leaves the search
    // path while the tree still exists.
    ~PictureFolder() { path_removepath(folder); }
    TempTree tree;
    short folder = 0;
};

TEST(PatcherDrop, APictureOnTheSearchPathDropsAsAnImage)
{
    PictureFolder pictures;
    AnsweringMenu menu;
    struct Case {
        const char* name;
        t_fourcc type;
        const char* kind;
    } cases[] = {{"red.png", KIV_FOURCC('P', 'N', 'G', ' '), "imagefile"},
                 {"square.svg", KIV_FOURCC('s', 'v', 'g', ' '), "vectorimagefile"}};
    for (const auto& c : cases) {
        // What the file browser puts in a drag of the file: its path, and its
        // kind as the role.
        char name[PATH_NAME_SIZE];
        // Copied into a writable buffer of full path size, because locatefile_extended takes the
        // name as a buffer it may change.
        snprintf(name, sizeof name, "%s", c.name);
        short path = 0;
        t_fourcc type = 0;
        // No list of types is passed; the type comes back from the file found and is compared with
        // the case's own.
        ASSERT_EQ(locatefile_extended(name, &path, &type, nullptr, 0), 0) << c.name;
        EXPECT_EQ(path, pictures.folder);
        EXPECT_EQ(type, c.type) << c.name;
        t_symbol* kind = nullptr;
        EXPECT_EQ(filekind_getname(name, path, &kind), 0) << c.name;
        ASSERT_STREQ(kind->name, c.kind);
        const std::string file = pictures.tree.path(c.name);
        Drag d(file.c_str(), kind->name);

        // Made anew for each case, so the box counts below start from 0.
        DropPatcher dp;
        ASSERT_EQ(jpatcher_acceptsdrag(dp.p.obj, d.obj(), &dp.view->ob), 1) << c.name;
        EXPECT_EQ(d.actions(),
                  (Strings{"drag_image_fpic", "drag_image_embedded", "drag_file_message"}));
        // Three actions: the menu chooses, here the message box that reads it.
        AnsweringMenu::answer() = 3;
        // Answer 3 picks the last action, which makes one message box whose text reads the file.
        jdrag_process_drop(d.drag, dp.p.obj, &dp.view->ob, gensym("dropaction"), 30, 40);
        EXPECT_EQ(AnsweringMenu::texts(),
                  (Strings{"Create an fpic object that loads " + file,
                           "Create an embedded image from " + file,
                           "Create a message box with 'read " + file + "'"}));
        ASSERT_EQ(dp.boxes(), 1) << c.name;
        EXPECT_EQ(text_of(dp.last()), "read " + file);
        // The first asks for the picture box that loads it. Its class comes
        // with the picture plug-in, which these tests do not load: a
        // placeholder keeps the box (the plug-in's tests drop the real one).
        AnsweringMenu::answer() = 1;
        // Capture begins just before the second drop, so the one post expected is the complaint
        // about the missing class.
        PostCapture posts;
        jdrag_process_drop(d.drag, dp.p.obj, &dp.view->ob, gensym("dropaction"), 30, 80);
        ASSERT_EQ(dp.boxes(), 2) << c.name;
        t_object* box = dp.last();
        // The placeholder remembers the class asked for and the picture's path, which is how the
        // test can tell that the right box was requested.
        EXPECT_EQ(object_attr_getsym(box, gensym("realclass")), gensym("fpic"));
        EXPECT_EQ(object_attr_getsym(box, gensym("pic")), gensym(file.c_str()));
        EXPECT_EQ(posts.texts(), Strings{"fpic: no such object"});
    }
}

TEST(PatcherDrop, LockedPatcherTakesOnlyModules)
{
    DropPatcher dp;
    // The lock is set on the view and not on the patcher: it is the view passed in that decides
    // what is accepted.
    dp.view->locked = 1;
    for (const char* role : {"patcher", "object", "color", "file", "message"}) {
        Drag d("x", role);
        EXPECT_EQ(jpatcher_acceptsdrag(dp.p.obj, d.obj(), &dp.view->ob), 0) << role;
        // A refusal must also leave the action list empty, or a later drop could still run
        // something.
        EXPECT_TRUE(d.actions().empty()) << role;
    }
    Drag m("mod.kivpat", "module");
    EXPECT_EQ(jpatcher_acceptsdrag(dp.p.obj, m.obj(), &dp.view->ob), 1);
    EXPECT_EQ(m.actions(), (Strings{"drag_module"}));
}

TEST(PatcherDrop, ColourSecondActionSetsTheEditingBackgroundUndoneInOneStep)
{
    DropPatcher dp;
    t_jdrag* d = jdrag_fromstring(jdrag_color_tostring(0.2, 0.4, 0.6, 1)->name);
    ASSERT_TRUE(d);
    // Colour drags are cached by colour, so this one may still carry actions from an earlier use.
    // They are cleared here and again at the end, which keeps the counts right for the next user.
    jdrag_clearactions(d);
    ASSERT_EQ(jpatcher_acceptsdrag(dp.p.obj, &d->ob, &dp.view->ob), 1);
    t_jrgba before = dp.p->editing_bgcolor;
    // Forces the option key to read as down, which makes the drop take the second action without
    // showing a menu. It is set back to -1 right after, so that later drops are not affected.
    jdrag_setoptiondown(1);
    jdrag_process_drop(d, dp.p.obj, &dp.view->ob, gensym("dropaction"), 0, 0);
    jdrag_setoptiondown(-1);
    // The colour passed through eight bits, where one step is 1/255 or about 0.004, so a tolerance
    // of 0.01 covers the rounding.
    EXPECT_NEAR(dp.p->editing_bgcolor.red, 0.2, 0.01);
    EXPECT_NEAR(dp.p->editing_bgcolor.blue, 0.6, 0.01);
    ASSERT_EQ(jpatchercontroller_undo(dp.p->controller), 0);
    // Compared exactly, since undo has to bring back the earlier value itself.
    EXPECT_DOUBLE_EQ(dp.p->editing_bgcolor.red, before.red);
    EXPECT_DOUBLE_EQ(dp.p->editing_bgcolor.blue, before.blue);
    jdrag_clearactions(d);
}

TEST(PatcherDrop, AttributeWithoutFormatOffersTwo)
{
    DropPatcher dp;
    Drag d("size", "attribute");
    ASSERT_EQ(jpatcher_acceptsdrag(dp.p.obj, d.obj(), &dp.view->ob), 1);
    EXPECT_EQ(d.actions(), (Strings{"drag_attr_attrui", "drag_attr_noargs"}));
}

TEST(BoxDrop, ColourOffersEveryColourAttributeButColor)
{
    DropPatcher dp;
    dp.view->locked = 0;
    t_object* box = dp.p.box("obj-1", "+ 1", 10, 10);
    t_jdrag* d = jdrag_fromstring(jdrag_color_tostring(0.1, 0.1, 0.1, 1)->name);
    ASSERT_TRUE(d);
    jdrag_clearactions(d);
    EXPECT_EQ(jbox_acceptsdrag(reinterpret_cast<t_jbox*>(box), &d->ob, &dp.view->ob), 1);
    std::vector<std::string> attrs;
    // The offers share one selector and differ in their argument, the symbol of the attribute that
    // would be set.
    for (long i = 0, n = (long)linklist_getsize(d->actions); i < n; i++) {
        auto* a = static_cast<t_dropaction*>(linklist_getindex(d->actions, i));
        EXPECT_STREQ(a->selector->name, "drag_applycolor");
        attrs.push_back(static_cast<t_symbol*>(a->arg)->name);
    }
    EXPECT_NE(std::find(attrs.begin(), attrs.end(), "bgcolor"), attrs.end());
    EXPECT_EQ(std::find(attrs.begin(), attrs.end(), "color"), attrs.end());
    // The second action, run: the box's attribute changes as one undo step.
    auto* first = static_cast<t_dropaction*>(linklist_getindex(d->actions, 0));
    // Called as a drop would call it, with the action's own argument telling the box which
    // attribute to change.
    object_method(box, first->selector, &d->ob, (void*)0, &dp.view->ob, first->arg);
    EXPECT_EQ(jpatchercontroller_canundo(dp.p->controller), 1);
    jdrag_clearactions(d);
}

TEST(BoxDrop, ContextMenuWithNoItemsShowsNothing)
{
    DropPatcher dp;
    t_object* box = dp.p.box("obj-1", "+ 1", 10, 10);
    // 0 tells the caller that no menu was shown.
    EXPECT_EQ(jbox_boxcontextmenu(reinterpret_cast<t_jbox*>(box), &dp.view->ob), 0);
}

TEST(BoxDrop, DropRoleFollowsTheViewOfTheDrop)
{
    DropPatcher dp;
    t_object* box = dp.p.box("obj-1", "+ 1", 10, 10);
    // During a drop into an unlocked view, whatever the patcher's own state.
    reinterpret_cast<t_jbox*>(box)->dropview = &dp.view->ob;
    // A zero count and a null pointer ask the getter to allocate the array, which the caller then
    // has to free.
    long n = 0;
    t_atom* av = nullptr;
    object_attr_getvalueof(box, gensym("droprole"), &n, &av);
    ASSERT_GE(n, 1);
    EXPECT_EQ(atom_getsym(av), gensym("box"));
    sysmem_freeptr(av);
    // Only the view's lock changes; the box and its dropview stay as they were, so the different
    // answer comes from the view.
    dp.view->locked = 1;
    // The first array has been freed, so both are reset before they are used again; otherwise the
    // getter could write into freed memory.
    av = nullptr;
    n = 0;
    object_attr_getvalueof(box, gensym("droprole"), &n, &av);
    EXPECT_EQ(n, 0);
    // The count is 0 in a locked view, but an array may have been allocated all the same.
    if (av)
        sysmem_freeptr(av);
    // Cleared before dp frees the view, so the box does not keep a pointer to it while the patcher
    // is torn down.
    reinterpret_cast<t_jbox*>(box)->dropview = nullptr;
}

}  // namespace
