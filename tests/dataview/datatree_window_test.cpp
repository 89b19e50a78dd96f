// datatree_window_test.cpp: the tree view through its demonstration box,
// "jdatatreetest", over a folder each test lays out (three children, one a
// folder, a hidden file and a link back to the top), in a locked patcher in
// a real window: clicked through the window's peer, pictured, its items
// removed and freed, and the box shown in several views and freed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/kiv_internal.h"
#include "dataview/jdatatree.h"
#include "dataview/jdatatree_component.h"
#include "files/temp_tree.h"
#include "kiv/atoms.h"
#include "kiv/classes.h"
#include "kiv/jbox.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/symbols.h"
#include "support/kept_classes.h"
#include "support/post_capture.h"
#include "view/view_fixture.h"
#include "windows/window_fixture.h"

namespace {

// Gives null both when the view holds no component for the box and when the component is of
// another type. The untyped pointer goes to juce::Component first, since dynamic_cast cannot start
// from void*.
DataTreeComponent* tree_in(t_object* view, t_object* box)
{
    void* c = nullptr;
    object_method(view, gensym("getcontainedcomponent"), box, &c);
    return dynamic_cast<DataTreeComponent*>(static_cast<juce::Component*>(c));
}

// A null item, a foreign type or an item whose record is gone reads as "?", so a comparison fails
// with a readable text and nothing is dereferenced.
std::string name_of(juce::TreeViewItem* i)
{
    auto* item = dynamic_cast<DataTreeItemComponent*>(i);
    return item && item->getItem() ? item->getItem()->name->name : "?";
}

// Direct children in their order, without going deeper; a null parent gives an empty list.
std::vector<std::string> names_below(juce::TreeViewItem* parent)
{
    std::vector<std::string> out;
    for (int i = 0; parent && i < parent->getNumSubItems(); ++i)
        out.push_back(name_of(parent->getSubItem(i)));
    return out;
}

// The lines the demonstration posts, less the sub-items answers, which the
// toolkit asks for whenever it lays out or paints.
std::vector<std::string> said(const PostCapture& posts)
{
    std::vector<std::string> out;
    // rfind from position 0 can match only at the start of the line, so this is a "begins with"
    // check.
    for (const std::string& t : posts.texts())
        if (t.rfind("jdatatreetest: subitem callback", 0) != 0)
            out.push_back(t);
    return out;
}

// The names of the freed items, in the order in which their free callbacks posted, with the fixed
// prefix cut off.
std::vector<std::string> freed(const PostCapture& posts)
{
    std::vector<std::string> out;
    for (const std::string& t : posts.texts())
        if (t.rfind("jdatatreetest: free called for ", 0) == 0)
            out.push_back(t.substr(strlen("jdatatreetest: free called for ")));
    return out;
}

// The expected colour of a translucent layer: alpha replaces the upper colour's own and the result
// is laid over the lower one. Two layers are checked by nesting two calls.
juce::Colour blend(juce::Colour under, juce::Colour over, float alpha)
{
    return under.overlaidWith(over.withAlpha(alpha));
}

// Every channel must be within the slack by itself; alpha is left out.
bool near(juce::Colour a, juce::Colour b, int slack)
{
    return std::abs(a.getRed() - b.getRed()) <= slack &&
           std::abs(a.getGreen() - b.getGreen()) <= slack &&
           std::abs(a.getBlue() - b.getBlue()) <= slack;
}

std::string text_of(juce::Colour c) { return c.toDisplayString(false).toStdString(); }

// The sum of the three channel distances, from 0 to 765; pure red against white is 0 + 255 + 255 =
// 510.
int difference(juce::Colour a, juce::Colour b)
{
    return std::abs(a.getRed() - b.getRed()) + std::abs(a.getGreen() - b.getGreen()) +
           std::abs(a.getBlue() - b.getBlue());
}

// Where a row's text put ink: the pixels well apart from the row's own
// background, and the one furthest from it.
struct Ink {
    // The limits start inside out, so the first pixel found sets both. While count is 0 they mean
    // nothing; right is the last inked column, not one past it.
    int left = INT32_MAX, right = -1, count = 0;
    juce::Colour strongest;
};

// A paint callback of the tests: fills the row green, and notes the size.
double s_painted_height = 0;
void paint_green(t_jdatatree*, t_jdatatreeitem*, t_jgraphics* g, double width, double height)
{
    s_painted_height = height;
    // Half green comes out as 128 of 255, the value the picture is compared with.
    jgraphics_set_source_rgba(g, 0, 0.5, 0, 1);
    jgraphics_rectangle(g, 0, 0, width, height);
    jgraphics_fill(g);
}

// A text callback of the tests: child1 gets four bytes with no end but its
// size, child2 a long text with its end; the view frees both.
void long_texts(t_jdatatree*, t_jdatatreeitem* item, char** text, long* size)
{
    // Items with other names leave text and size untouched.
    const std::string name = item->name->name;
    if (name == "child1") {
        *text = (char*)sysmem_newptr(4);
        // No terminator is written, so a reader that ignores the size would run past the four
        // bytes.
        memcpy(*text, "WWWW", 4);
        *size = 4;
    } else if (name == "child2") {
        // Here the size counts the terminator too: twenty letters make 21.
        const char* mine = "WWWWWWWWWWWWWWWWWWWW";
        *text = (char*)sysmem_newptr((long)strlen(mine) + 1);
        strcpy(*text, mine);
        *size = (long)strlen(mine) + 1;
    }
}

// A client of the tests' own: a box whose tree shows one item, and which
// frees its tree on "freetree" while the tree shows.
struct t_treeclient {
    // The box header has to stay the first member, because the struct is passed as a t_object and
    // cast back.
    t_jbox b;
    // Owned by the client, and null once "freetree" has run.
    t_jdatatree* tree;
};
// A global, as the click callback is handed nothing of the client's own to count in; the test sets
// it to zero before use.
long s_client_clicks = 0;

void treeclient_click(t_jdatatree*, t_jdatatreeitem*, int, int) { ++s_client_clicks; }
// Tells the tree of a new view, which is when it gets a component for that view. The counterpart
// below tells it that the view goes.
void treeclient_newpatcherview(t_treeclient* x, t_object* view)
{
    jdatatree_patchervis(x->tree, view);
}
void treeclient_freepatcherview(t_treeclient* x, t_object* view)
{
    // After "freetree" this hands on a null tree, as happens when a view outlives the tree.
    jdatatree_patcherinvis(x->tree, view);
}
// Makes a new item per call and keeps no pointer to it; the test finds it as the root of the shown
// component.
void* treeclient_populate(t_treeclient*, t_jdatatree*)
{
    return jdatatreeitem_new(gensym("only"), nullptr);
}
// Serves both the message and treeclient_free. Clearing the pointer makes a second run do nothing,
// so the tree is not freed twice.
void treeclient_freetree(t_treeclient* x)
{
    if (x->tree)
        object_free(x->tree);
    x->tree = nullptr;
}
void* treeclient_new(t_symbol* s, long argc, t_atom* argv)
{
    // The callback clears the tree pointer on the new box, so that code running before
    // jdatatree_new finds null and not stray memory.
    auto* x = (t_treeclient*)viewtest_boxalloc(s, JBOX_NOFRAME, argc, argv, [](void* p) {
        static_cast<t_treeclient*>(p)->tree = nullptr;
    });
    if (!x)
        return nullptr;
    x->tree = jdatatree_new();
    // The client and its click method are in place before jbox_ready declares the box finished.
    jdatatree_setclient(x->tree, (t_object*)x);
    jdatatree_set_click_method(x->tree, treeclient_click);
    jbox_ready(&x->b);
    return x;
}
void treeclient_free(t_treeclient* x)
{
    // The box part goes first, while the tree still exists for view messages that this may bring.
    jbox_free(&x->b);
    treeclient_freetree(x);
}
// The class is registered once per process, however often a test asks for it.
void treeclient_setup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    t_class* c = test_keepclass(class_new("treeclient", (method)treeclient_new,
                                          (method)treeclient_free, (long)sizeof(t_treeclient),
                                          nullptr, A_GIMME, 0));
    jbox_initclass(c, 0);
    // A_CANT marks methods that take raw pointers and so cannot be reached by a typed message.
    // "freetree" takes no arguments and needs no such mark.
    class_addmethod(c, (method)treeclient_newpatcherview, "newpatcherview", A_CANT, 0);
    class_addmethod(c, (method)treeclient_freepatcherview, "freepatcherview", A_CANT, 0);
    class_addmethod(c, (method)treeclient_populate, "populate", A_CANT, 0);
    class_addmethod(c, (method)treeclient_freetree, "freetree", 0);
    class_register(gensym("box"), c);
}

// Lays the folder out in the constructor and shows nothing yet, so a test can add entries before
// it calls open(). The helpers look components and items up anew on each call, because items
// vanish when they are removed or their view goes.
struct TreeWindow : ShownViewTest {
    // Links are followed, as with "Resolve Search Path Aliases" on: the
    // link back to the top is then a folder.
    TreeWindow() : resolving(g_kiv_resolvealias.load())
    {
        // The class has to exist before open() makes a box of it.
        jdatatree_initclass();
        // The old setting was saved by the initialiser list, which runs before this body; the
        // destructor puts it back.
        g_kiv_resolvealias.store(1);
        files.folder("root");
        files.file("root/child1");
        files.file("root/child2");
        files.folder("root/child3");
        files.file("root/child3/a");
        files.file("root/.hidden");
        // Followed without a check, this link would lead from the folder into itself without end.
        files.link("root/loop", files.path("root"));
    }

    // The box over the laid-out folder, shown in the window. Boxes see
    // their patcher's folder as the default one: the patcher stands there,
    // as a patcher saved in it does.
    void open()
    {
        reinterpret_cast<t_jpatcher*>(p.obj)->path = posix_folder_id(files.path("root"));
        box = viewtest_makebox(p.obj, viewtest_boxdict("jdatatreetest", "tree", 20, 20, 260, 200));
        ASSERT_NE(box, nullptr);
        openView(false);
        // A fatal assertion inside openView returns from that function alone, so its failure has
        // to be looked for here.
        ASSERT_FALSE(HasFatalFailure());
        // The component comes up through the message loop, hence the pumping and not a single
        // look.
        ASSERT_TRUE(pump_until([&] { return tree() && tree()->isShowing(); }));
        settle();
        // The root shows closed, as the toolkit shows it; its button opens it.
        ASSERT_NE(root(), nullptr);
        EXPECT_FALSE(root()->isOpen());
        PostCapture posts;
        // Half an indent left of the text area lies the open button; 10 is the middle of a row 20
        // high. A negative dx is how the other tests reach that button too.
        click(on(root(), -tree()->getIndentSize() / 2, 10), 1);
        EXPECT_EQ(said(posts),
                  std::vector<std::string>{"jdatatreetest: openclose callback for root (1)"});
        // New rows get their places later, through the message loop. Clicks and pictures depend on
        // those places, so open() does not return before they are right.
        ASSERT_TRUE(pump_until([&] { return laidOut(); }));
    }
    // The rows stand where the open items put them.
    bool laidOut()
    {
        if (!root() || root()->getItemPosition(true).getY() != 0)
            return false;
        // The root takes the first 20 pixels. A closed item takes 20 more and an open one 20 for
        // itself and for each child: with child3 open over "a", the rows start at 20, 40 and 60,
        // and "loop" at 60 + 40 = 100. Open items deeper down are not counted.
        int y = 20;
        for (int n = 0; n < root()->getNumSubItems(); ++n) {
            juce::TreeViewItem* i = root()->getSubItem(n);
            if (i->getItemPosition(true).getY() != y)
                return false;
            y += i->isOpen() ? 20 * (1 + i->getNumSubItems()) : 20;
        }
        // Without children there is nothing to compare, and that counts as not laid out yet.
        return root()->getNumSubItems() > 0;
    }
    // Without an argument this is the tree in the fixture's own window; tests with several views
    // pass the view they mean.
    DataTreeComponent* tree(t_object* in = nullptr) { return tree_in(in ? in : view, box); }
    // Null while the view has no component for the box or the component has no root, so it can be
    // polled.
    DataTreeItemComponent* root(t_object* in = nullptr)
    {
        DataTreeComponent* t = tree(in);
        return t ? dynamic_cast<DataTreeItemComponent*>(t->getRootItem()) : nullptr;
    }
    // An item by its names below the root, "child3/a"; "" the root.
    DataTreeItemComponent* item(const std::string& path)
    {
        // Walks one level per name. An empty path yields no names and stays at the root; a name
        // not found makes the walk end in null.
        juce::TreeViewItem* at = root();
        std::stringstream names(path);
        std::string name;
        while (at && std::getline(names, name, '/')) {
            juce::TreeViewItem* next = nullptr;
            for (int i = 0; i < at->getNumSubItems(); ++i)
                if (name_of(at->getSubItem(i)) == name)
                    next = at->getSubItem(i);
            at = next;
        }
        return dynamic_cast<DataTreeItemComponent*>(at);
    }
    // A point of an item's row, from the left of its text area, as the
    // window's peer sees it.
    juce::Point<float> on(DataTreeItemComponent* i, int dx, int dy)
    {
        // The position is taken relative to the tree's top left corner and then carried over to
        // the peer's component, which is where the mouse events enter.
        const juce::Point<int> corner = i->getItemPosition(true).getPosition();
        return peer()->getComponent().getLocalPoint(tree(), corner + juce::Point<int>(dx, dy))
            .toFloat();
    }
    void click(juce::Point<float> at, int times)
    {
        // Far enough from the last click not to count as its second.
        time += 1000;
        // The pointer first moves there with no button down, then each click is a press and a
        // release. This function does not advance the time between two clicks, so they count as a
        // double click.
        mouse(at, {}, 0);
        for (int i = 0; i < times; ++i) {
            mouse(at, {}, juce::ModifierKeys::leftButtonModifier);
            mouse(at, {}, 0);
        }
    }
    // Sends the box a message with one integer, such as "showroot 0".
    void send(const char* selector, long value)
    {
        t_atom a;
        atom_setlong(&a, value);
        object_method_typed(box, gensym(selector), 1, &a, nullptr);
    }
    // The canvas as it shows on the window's white.
    juce::Image picture()
    {
        const juce::Image drawn = render(view);
        // The copy has no alpha channel: what the view leaves transparent becomes white, and the
        // pixels can be compared as plain colours.
        juce::Image shown(juce::Image::RGB, drawn.getWidth(), drawn.getHeight(), true);
        juce::Graphics g(shown);
        g.fillAll(juce::Colours::white);
        g.drawImageAt(drawn, 0, 0);
        return shown;
    }
    // An item's row in the canvas picture.
    juce::Rectangle<int> row(DataTreeItemComponent* i)
    {
        // The size is kept and only the corner is moved, from the tree's coordinates to the
        // canvas's.
        const juce::Rectangle<int> r = i->getItemPosition(true);
        return r.withPosition(canvas()->getLocalPoint(tree(), r.getPosition()));
    }
    // The row's background, above where its text can reach.
    juce::Colour background(const juce::Image& image, DataTreeItemComponent* i)
    {
        const juce::Rectangle<int> r = row(i);
        // Three pixels in from the right and one down from the top.
        return image.getPixelAt(r.getRight() - 3, r.getY() + 1);
    }
    // Scans the row and skips pixels less than 90 from the background, which leaves out the faint
    // edges of letters. On white, a grey of 230 differs by 75 and is skipped, one of 200 by 165
    // and counts. The strongest pixel is the best guess at the text's full colour, as thin strokes
    // may cover few pixels whole.
    Ink ink(const juce::Image& image, DataTreeItemComponent* i)
    {
        const juce::Rectangle<int> r = row(i);
        const juce::Colour under = background(image, i);
        Ink out;
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x) {
                const juce::Colour c = image.getPixelAt(x, y);
                const int d = difference(c, under);
                if (d < 90)
                    continue;
                out.left = std::min(out.left, x);
                out.right = std::max(out.right, x);
                if (out.count++ == 0 || d > difference(out.strongest, under))
                    out.strongest = c;
            }
        return out;
    }

    // The setting is global to the process, so later tests would otherwise see links followed.
    ~TreeWindow() override { g_kiv_resolvealias.store(resolving); }

    TempTree files;
    const char resolving;
    // A test that frees the box itself sets this to null.
    t_object* box = nullptr;
};

TEST_F(TreeWindow, TheFolderShowsWithoutHiddenEntriesAndALinkBackUpIsNotEntered)
{
    open();
    ASSERT_NE(root(), nullptr);
    EXPECT_EQ(name_of(root()), "root");
    EXPECT_EQ(names_below(root()),
              (std::vector<std::string>{"child1", "child2", "child3", "loop"}));
    // The contents of child3 are there although it has not been opened yet.
    EXPECT_EQ(names_below(item("child3")), std::vector<std::string>{"a"});
    ASSERT_NE(item("loop"), nullptr);
    EXPECT_EQ(item("loop")->getNumSubItems(), 0);
    EXPECT_FALSE(item("loop")->mightContainSubItems()) << "no open button on the loop";
    // Shows that the link does resolve to a folder, so its lack of children comes from the loop
    // and not from its being taken for a file.
    short back = 0;
    EXPECT_EQ(path_getpath(posix_folder_id(files.path("root")), "loop", &back), 0)
        << "the link is a folder";

    // Links left as they are: the link is an entry of its folder.
    g_kiv_resolvealias.store(0);
    // This box is made after the setting changed, so it reads the folder under the new one. The
    // item() helper knows only the fixture's box, so the items are reached through this tree's
    // root.
    t_object* plain =
        viewtest_makebox(p.obj, viewtest_boxdict("jdatatreetest", "plain", 290, 20, 100, 100));
    ASSERT_NE(plain, nullptr);
    DataTreeComponent* other = tree_in(view, plain);
    ASSERT_NE(other, nullptr);
    juce::TreeViewItem* top = other->getRootItem();
    EXPECT_EQ(names_below(top), (std::vector<std::string>{"child1", "child2", "child3", "loop"}));
    // Index 3 is "loop", the last of the four names above.
    EXPECT_EQ(top->getSubItem(3)->getNumSubItems(), 0);
    EXPECT_FALSE(top->getSubItem(3)->mightContainSubItems());
}

TEST_F(TreeWindow, ClicksThroughThePeerReachTheCallbacks)
{
    open();
    const int indent = tree()->getIndentSize();
    struct Click {
        const char* name;
        const char* item;
        int dx, dy;
        int times;
        std::vector<std::string> said;
    };
    // The cases run in order on one window, and each starts from the selection and open state the
    // last one left. The double click posts no select line because child2 is selected already, and
    // the root's case deselects child2 because the open button does not move the selection.
    const Click cases[] = {
        {"a click selects and tells where", "child1", 10, 6, 1,
         {"jdatatreetest: select callback for child1 (1)",
          "jdatatreetest: click callback for child1 (10 6)"}},
        {"a click elsewhere moves the selection", "child2", 12, 8, 1,
         {"jdatatreetest: select callback for child1 (0)",
          "jdatatreetest: select callback for child2 (1)",
          "jdatatreetest: click callback for child2 (12 8)"}},
        {"two clicks at once are a double click", "child2", 4, 4, 2,
         {"jdatatreetest: click callback for child2 (4 4)",
          "jdatatreetest: click callback for child2 (4 4)",
          "jdatatreetest: dblclick callback for child2 (4 4)"}},
        {"the open button opens", "child3", -indent / 2, 10, 1,
         {"jdatatreetest: openclose callback for child3 (1)"}},
        {"and closes", "child3", -indent / 2, 10, 1,
         {"jdatatreetest: openclose callback for child3 (0)"}},
        {"the root", "", 30, 10, 1,
         {"jdatatreetest: select callback for child2 (0)",
          "jdatatreetest: select callback for root (1)",
          "jdatatreetest: click callback for root (30 10)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Opening or closing child3 moves the row below it, so the places are awaited before the
        // next point is worked out.
        ASSERT_TRUE(pump_until([&] { return laidOut(); }));
        DataTreeItemComponent* target = item(c.item);
        ASSERT_NE(target, nullptr);
        PostCapture posts;
        click(on(target, c.dx, c.dy), c.times);
        EXPECT_EQ(said(posts), c.said);
    }
}

TEST_F(TreeWindow, AChildRemovedFreesItAndEveryItemBelowIt)
{
    open();
    PostCapture posts;
    // Index 2 is child3. Its own lines come before those of "a" below it, and for each item the
    // component's line comes before the client's free callback.
    jdatatreeitem_removechild_atindex(root()->getItem(), 2);
    EXPECT_EQ(said(posts), (std::vector<std::string>{
                               "freeing jdatatreeitem (callback from Component)",
                               "jdatatreetest: free called for child3",
                               "freeing jdatatreeitem (callback from Component)",
                               "jdatatreetest: free called for a",
                           }));
    EXPECT_EQ(names_below(root()), (std::vector<std::string>{"child1", "child2", "loop"}));
    // No child at these.
    for (long index : {-1L, 3L, 99L}) {
        SCOPED_TRACE(index);
        PostCapture none;
        // Three children are left, at 0 to 2, so 3 is the first index past the end. Such a call
        // must change nothing and post nothing.
        jdatatreeitem_removechild_atindex(root()->getItem(), index);
        EXPECT_EQ(said(none), std::vector<std::string>{});
    }
    EXPECT_EQ(names_below(root()), (std::vector<std::string>{"child1", "child2", "loop"}));
}

TEST_F(TreeWindow, AnItemsIndexIsItsPlaceAmongItsParentsChildren)
{
    open();
    struct Index {
        const char* item;
        long index;
    };
    // The root has no parent and answers -1, as does an item that was never placed. child3/a is
    // counted within child3, hence 0.
    const Index cases[] = {{"child1", 0}, {"child3", 2}, {"loop", 3}, {"child3/a", 0}, {"", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        ASSERT_NE(item(c.item), nullptr);
        EXPECT_EQ(jdatatreeitem_getindex(item(c.item)->getItem()), c.index);
    }
    t_jdatatreeitem* alone = jdatatreeitem_new(gensym("alone"), nullptr);
    EXPECT_EQ(jdatatreeitem_getindex(alone), -1);
    // No tree ever took this item, so it is still the test's to free.
    object_free(alone);
}

TEST_F(TreeWindow, AnItemWithAPlaceInATreeIsNotPlacedAgain)
{
    open();
    t_jdatatree* t = tree()->getTree();
    struct Refusal {
        const char* name;
        const char* parent;  // null: made the tree's root
        const char* child;
        const char* error;
    };
    // Each case would move an item that already has a place; the second and third would also make
    // the tree contain itself.
    const Refusal cases[] = {
        {"a child under another parent", "child2", "child1",
         "jdatatreeitem_addchild: child1 has a place already"},
        {"the root under a child", "child3", "",
         "jdatatreeitem_addchild: root has a place already"},
        {"a folder under its own child", "child3/a", "child3",
         "jdatatreeitem_addchild: child3 has a place already"},
        {"a child as the root", nullptr, "child2",
         "jdatatree_setrootitem: child2 has a place already"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PostCapture posts;
        // A null parent selects the call that sets the root.
        if (c.parent)
            jdatatreeitem_addchild(item(c.parent)->getItem(), item(c.child)->getItem());
        else
            jdatatree_setrootitem(t, item(c.child)->getItem());
        EXPECT_EQ(said(posts), std::vector<std::string>{c.error});
        // Checked after every refusal, since the next case works on the same tree and needs it
        // whole.
        EXPECT_EQ(jdatatree_getrootitem(t), root()->getItem());
        EXPECT_EQ(names_below(root()),
                  (std::vector<std::string>{"child1", "child2", "child3", "loop"}));
        EXPECT_EQ(names_below(item("child3")), std::vector<std::string>{"a"});
    }
}

TEST_F(TreeWindow, AViewWithoutTheBoxKeepsNoComponent)
{
    open();
    t_jdatatree* t = tree()->getTree();
    ViewPatcher other;
    t_object* elsewhere = other.view();
    // The other patcher's view does not hold this box, so there is nothing to attach to. The list
    // of components must stay at one and the current component must not change.
    jdatatree_patchervis(t, elsewhere);
    EXPECT_EQ(t->components->size(), 1u);
    EXPECT_EQ(t->component, tree());
    EXPECT_EQ(jdatatree_getrootitem(t), root()->getItem());
    // Freed while its patcher still stands; that one goes at the end of the test.
    object_free(elsewhere);
}

TEST_F(TreeWindow, ATreeNotShownTakesNoRoot)
{
    t_jdatatree* t = jdatatree_new();
    t_jdatatreeitem* i = jdatatreeitem_new(gensym("alone"), nullptr);
    // With no view shown there is no component to hold a root, so the item is refused and both
    // objects remain the test's to free.
    jdatatree_setrootitem(t, i);
    EXPECT_EQ(jdatatree_getrootitem(t), nullptr);
    // Still its maker's.
    object_free(i);
    object_free(t);
}

TEST_F(TreeWindow, RowsAreStripedAndSelectedAndTextsColouredAndPlaced)
{
    open();
    juce::Image image = picture();
    viewtest_save_picture(image, "jdatatreetest.png");
    // Rows count from the root as 0, so child2 is row 2, an even one without a stripe. Its colour
    // is the base from which the others are worked out.
    const juce::Colour under = background(image, item("child2"));

    struct Stripe {
        const char* name;
        const char* item;
        bool selected;
        juce::Colour colour;
    };
    const Stripe stripes[] = {
        {"an even row shows what is below", "child2", false, under},
        {"an odd row is honeydew at half alpha", "child1", false,
         blend(under, juce::Colours::honeydew, 0.5f)},
        {"the next odd row too", "child3", false, blend(under, juce::Colours::honeydew, 0.5f)},
        {"a selected even row is powder blue at half alpha", "child2", true,
         blend(under, juce::Colours::powderblue, 0.5f)},
        {"a selected odd row has both", "child1", true,
         blend(blend(under, juce::Colours::honeydew, 0.5f), juce::Colours::powderblue, 0.5f)},
    };
    for (const auto& s : stripes) {
        SCOPED_TRACE(s.name);
        // The second argument deselects the other items first, so one row at most is selected in
        // each picture.
        item(s.item)->setSelected(s.selected, true);
        const juce::Image shown = picture();
        const juce::Colour found = background(shown, item(s.item));
        // A slack of 2 allows for rounding in each blend.
        EXPECT_TRUE(near(found, s.colour, 2)) << text_of(found) << " for " << text_of(s.colour);
    }
    // Clears the selection left by the last stripe, whose blue would shift the background that the
    // text is measured against.
    root()->setSelected(false, true);
    item("child1")->setSelected(false, true);

    image = picture();
    struct Placed {
        const char* name;
        const char* item;
        juce::Colour colour;  // of the text where it covers a pixel whole
        int where;            // -1 at the left, 0 centred, 1 at the right
    };
    const Placed texts[] = {
        {"the root: black, centred", "", juce::Colours::black, 0},
        {"child1: red, on the left", "child1", juce::Colour(255, 0, 0), -1},
        {"child2: blue at half alpha", "child2", blend(under, juce::Colour(0, 0, 255), 0.5f), -1},
        {"child3: black, on the right", "child3", juce::Colours::black, 1},
    };
    for (const auto& t : texts) {
        SCOPED_TRACE(t.name);
        const juce::Rectangle<int> r = row(item(t.item));
        const Ink found = ink(image, item(t.item));
        // Without ink the limits would keep their starting values and the checks on place would
        // mean nothing.
        ASSERT_GT(found.count, 10);
        // The slack is wide because smoothed letters may have no pixel in the full colour.
        EXPECT_TRUE(near(found.strongest, t.colour, 40))
            << text_of(found.strongest) << " for " << text_of(t.colour);
        // The left edge is inclusive and a row's right edge is exclusive, so text touching the
        // right side already gives a distance of 1, not 0.
        if (t.where < 0)
            EXPECT_LE(found.left - r.getX(), 3);
        else if (t.where > 0)
            EXPECT_LE(r.getRight() - found.right, 4);
        else
            EXPECT_LE(std::abs((found.left + found.right) / 2 - r.getCentreX()), 3);
    }
}

TEST_F(TreeWindow, TheClientsTextIsShownToItsSizeAndAPaintFunctionDrawsTheRows)
{
    open();
    t_jdatatree* t = tree()->getTree();
    // Measured before the callback is set, as the width to compare the long text with.
    const Ink plain = ink(picture(), item("child2"));
    jdatatree_set_gettext_method(t, long_texts);
    juce::Image image = picture();
    viewtest_save_picture(image, "jdatatreetest-texts.png");
    const Ink longer = ink(image, item("child2"));
    const Ink four = ink(image, item("child1"));
    EXPECT_GT(longer.right, plain.right + 60) << "twenty W in place of child2";
    EXPECT_LT(four.right, longer.right - 60) << "four W, no more";

    // Set to zero again so that the height checked at the end comes from the picture taken next.
    s_painted_height = 0;
    jdatatree_set_paint_method(t, paint_green);
    image = picture();
    viewtest_save_picture(image, "jdatatreetest-painted.png");
    for (const char* name : {"child1", "child2"}) {
        SCOPED_TRACE(name);
        const juce::Rectangle<int> r = row(item(name));
        // One point at the left in mid-height and one in the upper right corner: the fill has to
        // cover the row, not just its text.
        EXPECT_EQ(image.getPixelAt(r.getX() + 5, r.getCentreY()), juce::Colour(0, 128, 0));
        EXPECT_EQ(image.getPixelAt(r.getRight() - 3, r.getY() + 1), juce::Colour(0, 128, 0));
    }
    EXPECT_EQ(s_painted_height, 20);
}

TEST_F(TreeWindow, WithoutCallbacksTheTreeShowsNamesAndTellsNoOne)
{
    open();
    t_jdatatree* t = tree()->getTree();
    jdatatree_set_openclose_method(t, nullptr);
    jdatatree_set_click_method(t, nullptr);
    jdatatree_set_dblclick_method(t, nullptr);
    jdatatree_set_select_method(t, nullptr);
    jdatatree_set_gettext_method(t, nullptr);
    jdatatree_set_gettextstyle_method(t, nullptr);
    jdatatree_set_gettextcolor_method(t, nullptr);
    jdatatree_set_paint_method(t, nullptr);
    // Without this callback the tree goes by the children an item has, and child3 can still be
    // opened below.
    jdatatree_set_subitems_method(t, nullptr);
    PostCapture posts;
    click(on(item("child1"), 10, 6), 2);
    click(on(item("child3"), -tree()->getIndentSize() / 2, 10), 1);
    ASSERT_TRUE(pump_until([&] { return laidOut(); }));
    const juce::Image image = picture();
    viewtest_save_picture(image, "jdatatreetest-nocallbacks.png");
    // All posted lines are looked at, not the filtered ones: with no callbacks even the sub-items
    // answers must stay away.
    EXPECT_EQ(posts.texts(), std::vector<std::string>{});
    EXPECT_TRUE(item("child3")->isOpen());
    const Ink found = ink(image, item("child1"));
    // Black is the fallback; with the demonstration's colour callback this item was red.
    EXPECT_TRUE(near(found.strongest, juce::Colours::black, 40)) << text_of(found.strongest);
}

TEST_F(TreeWindow, OnlyAFolderWithAShownEntryHasAnOpenButton)
{
    // Added before open(), since the box reads the folder when it is made.
    files.folder("root/empty");
    files.folder("root/only");
    files.file("root/only/.DS_Store");
    open();
    struct Button {
        const char* item;
        bool demonstration;  // with the demonstration's sub-items answer
        bool without;        // with none: whether it has children now
    };
    // "only" holds nothing but a hidden file and so counts as empty. Both columns agree: the
    // demonstration's answer and the plain count of children must lead to the same buttons.
    const Button cases[] = {
        {"child3", true, true},  {"empty", false, false}, {"only", false, false},
        {"loop", false, false},  {"child1", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        ASSERT_NE(item(c.item), nullptr);
        EXPECT_EQ(item(c.item)->mightContainSubItems(), c.demonstration);
    }
    // From here the same items are asked again without the callback, which is why the two loops
    // cannot be merged.
    jdatatree_set_subitems_method(tree()->getTree(), nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(item(c.item)->mightContainSubItems(), c.without);
    }
}

TEST_F(TreeWindow, ItemsFreedByTheirMakerWhileShownLeaveTheTree)
{
    open();
    PostCapture posts;
    // Here the record itself is freed, not removed through its parent; it has to leave its
    // parent's list and take "a" with it.
    object_free(item("child3")->getItem());
    EXPECT_EQ(freed(posts), (std::vector<std::string>{"child3", "a"}));
    EXPECT_EQ(names_below(root()), (std::vector<std::string>{"child1", "child2", "loop"}));
    // Painting and clicking afterwards would run into any pointer still held to the freed items.
    picture();
    click(on(item("child2"), 5, 5), 1);

    posts.clear();
    t_jdatatree* t = tree()->getTree();
    object_free(root()->getItem());
    std::vector<std::string> gone = freed(posts);
    // The order in which the root's children go is not part of this check. child3 and "a" are
    // absent because they went earlier.
    std::sort(gone.begin(), gone.end());
    EXPECT_EQ(gone, (std::vector<std::string>{"child1", "child2", "loop", "root"}));
    // Both sides have to let go: the tree's record of its root and the component's root item.
    EXPECT_EQ(jdatatree_getrootitem(t), nullptr);
    EXPECT_EQ(tree()->getRootItem(), nullptr);
    picture();
    // A message that concerns the root has to be harmless when there is none.
    send("showroot", 0);
}

TEST_F(TreeWindow, TheBoxInSeveralViewsKeepsEachViewsTreeUntilItGoes)
{
    open();
    // Each view gets items of its own, six of them: the root, its four entries and "a". The tree's
    // root is the one in the view shown last.
    t_object* second = p.view();
    t_object* third = p.view();
    ASSERT_NE(root(second), nullptr);
    ASSERT_NE(root(third), nullptr);
    // A view that is not the last shown goes, and its items with it: the
    // last one still answers the box, and the window's rows still read
    // records of their own.
    t_jdatatree* t = tree()->getTree();
    EXPECT_EQ(jdatatree_getrootitem(t), root(third)->getItem());
    {
        PostCapture posts;
        object_free(second);
        // Six lines mean that one view's items went and no other's.
        EXPECT_EQ(freed(posts).size(), 6u);
    }
    EXPECT_EQ(jdatatree_getrootitem(t), root(third)->getItem());
    // The message reaches the component shown last, so the third view hides its root while the
    // window keeps its own.
    send("showroot", 0);
    EXPECT_FALSE(tree(third)->isRootItemVisible());
    EXPECT_TRUE(tree()->isRootItemVisible());
    EXPECT_TRUE(root()->mightContainSubItems());
    EXPECT_TRUE(item("child3")->mightContainSubItems());
    // A view shown after one went shows the folder again.
    t_object* fourth = p.view();
    EXPECT_EQ(names_below(root(fourth)),
              (std::vector<std::string>{"child1", "child2", "child3", "loop"}));

    // The last shown goes: the tree hears its root go.
    object_free(fourth);
    // The root does not fall back to that of an older view, though two are still open.
    EXPECT_EQ(jdatatree_getrootitem(t), nullptr);

    PostCapture posts;
    // The box goes while the window and the third view still show it, so the items of both are
    // freed: 2 times 6.
    object_free(box);
    box = nullptr;
    EXPECT_EQ(p.byid("tree"), nullptr);
    EXPECT_EQ(freed(posts).size(), 2u * 6u) << "every item of the two views left";
    object_free(third);
}

TEST_F(TreeWindow, ATreeFreedWhileItShowsLeavesItsComponentsCallingNoOne)
{
    // The class has to be registered before a box of it can be made by name.
    treeclient_setup();
    open();
    t_object* client =
        viewtest_makebox(p.obj, viewtest_boxdict("treeclient", "client", 290, 20, 100, 100));
    ASSERT_NE(client, nullptr);
    // With a second view the tree has two components when it is freed, and both have to be told.
    t_object* second = p.view();
    DataTreeComponent* shown = tree_in(view, client);
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(tree_in(second, client), nullptr);
    ASSERT_TRUE(pump_until([&] { return shown->isShowing(); }));
    juce::TreeViewItem* only = shown->getRootItem();
    ASSERT_NE(only, nullptr);
    // Worked out while the tree lives and used again after it is gone, so both clicks land on the
    // same spot.
    const juce::Point<int> corner =
        only->getItemPosition(true).getPosition() + juce::Point<int>(5, 5);
    const juce::Point<float> at = peer()->getComponent().getLocalPoint(shown, corner).toFloat();
    s_client_clicks = 0;
    click(at, 1);
    EXPECT_EQ(s_client_clicks, 1);

    // Frees the tree alone; the client box and its components stay.
    object_method(client, gensym("freetree"));
    click(at, 1);
    picture();
    EXPECT_EQ(s_client_clicks, 1) << "no one to call";
    EXPECT_EQ(shown->getTree(), nullptr);
    // A view and then the client go after the tree: both pass through the client's methods with a
    // null tree pointer.
    object_free(second);
    object_free(client);
}

}  // namespace
