// objectpalette_test.cpp: the object palette over palette files and a model
// the tests write: its grid, the order and categories of its entries, what
// it makes of damaged files, typing and the arrow keys on the view clock,
// making objects in an unlocked target view through the holder window, its
// prototypes, its tab bar and its look.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/kiv_internal.h"
#include "app/prefs_internal.h"
#include "browser/objectpalette.h"
#include "files/temp_tree.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/attr_attrs.h"
#include "kiv/dictionary.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jpatchercontroller.h"
#include "kiv/memory.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/pathlists.h"
#include "kiv/preferences.h"
#include "kiv/symbols.h"
#include "shell/holder_windows.h"
#include "support/bundle_host.h"
#include "toolkit/screens.h"
#include "support/plugin_init.h"
#include "tools/clue.h"
#include "view/object_insert.h"
#include "view/view_clock.h"
#include "view/view_fixture.h"
#include "windows/window_fixture.h"

namespace {

// Equal names give the same symbol, so the tests compare these pointers directly.
t_symbol* S(const char* s) { return gensym(s); }

// Keys without a character are passed as negative codes, so they cannot be taken for the letters
// that other tests pass as character codes.
constexpr long kEscape = -3, kReturn = -4, kTab = -5, kUp = -9, kDown = -10, kLeft = -11,
               kRight = -12;

// One palette box as a patcher file holds it: the keys go into "box".
std::string box(const std::string& keys) { return "{\"box\": {" + keys + "}}"; }

// The extra text is raw JSON put after the picture, with the comma supplied here:
// "\"palette_numerical_order\": 5" simply becomes one more key of the box. Nothing is escaped, so
// tests can also put in values of the wrong type.
std::string entry(const std::string& action, const std::string& extra = "",
                  const std::string& pic = "p0.png")
{
    return box("\"kivclass\": \"fpic\", \"palette_action\": \"" + action + "\", \"pic\": \"" +
               pic + "\"" + (extra.empty() ? "" : ", " + extra));
}

// Elements are joined as they are and need not be boxes; a test passes "17" to get a bare number
// in the array.
std::string patcher(const std::vector<std::string>& boxes)
{
    std::string s = "{\"patcher\": {\"boxes\": [";
    for (size_t i = 0; i < boxes.size(); i++)
        s += (i ? ", " : "") + boxes[i];
    return s + "]}}";
}

using Names = std::vector<std::string>;

// A null symbol is written as "(none)", so a missing action shows up in a failed comparison
// instead of crashing it.
Names names_of(const std::vector<t_symbol*>& syms)
{
    Names v;
    for (t_symbol* s : syms)
        v.push_back(s ? s->name : "(none)");
    return v;
}

// A JUCE file stream opened on an existing file writes at its end, so the old file is deleted
// first; otherwise a second picture would be added behind the first.
void write_png(const std::string& path, juce::Colour c, int size = 32)
{
    juce::Image image(juce::Image::ARGB, size, size, true);
    image.clear(image.getBounds(), c);
    juce::File f(path);
    f.deleteFile();
    juce::FileOutputStream out(f);
    juce::PNGImageFormat().writeImageToStream(image, out);
}

// Palette files and models go into a temporary tree, which start() puts on the search path before
// the palette reads it. Tests then either send the palette its messages through ask() or show it
// with show_palette() and work through its window. Its state is asked for anew each time, as
// switching category changes what is shown.
struct PaletteTest : ShownViewTest {
    void SetUp() override
    {
        // Skipping leaves SetUp at once but TearDown still runs, so TearDown has to manage with
        // nothing set up beyond this point.
        if (!binary_serves_as_libkiv())
            GTEST_SKIP() << "this test binary cannot host the plug-in bundles";
        viewtest_setup();
        jpatcherholder_initclass();
        ASSERT_EQ(path_addnamed(PATHLIST_SEARCH, KIV_PLUGINS_DIR, 0, 0), 0);
        // A static, so the file is declared once in the process and the later tests read the
        // stored result.
        static const int declared =
            declare_init_file(std::string(KIV_INIT_DIR) + "/glent-objectmappings.txt");
        ASSERT_EQ(declared, 1);
        tree.folder("object-palettes");
        tree.folder("models");
        // The picture that entry() names by default, so most entries need no file of their own.
        write_png(tree.path("p0.png"), juce::Colours::orange);
    }
    void TearDown() override
    {
        // A test may leave the clock held, and the clock and the modifier keys are both global:
        // each is put back here so the next test does not start with stopped time or Shift held
        // down.
        viewclock_test_hold(0);
        objectpalette_test_reset();
        prototype_reset();
        // Only a test that added the tree to the search path has it to remove.
        if (searched)
            path_removenamed(0, tree.root().c_str());
        path_removenamed(0, KIV_PLUGINS_DIR);
        juce::ModifierKeys::currentModifiers = {};
    }
    // Must come before start(), which reads the folder's files.
    void palette_file(const std::string& name, const std::string& text)
    {
        tree.file("object-palettes/" + name, text);
    }
    // Reads the files: the rectangle given is the stored one.
    void start(t_rect stored = {0, 0, 0, 0})
    {
        // Adds the tree once even if start() is called again, so TearDown has a single entry to
        // remove.
        if (!searched) {
            ASSERT_EQ(path_addnamed(PATHLIST_SEARCH, tree.root().c_str(), 1, 0), 0);
            searched = true;
        }
        // A rectangle of zeros, the default, leaves the choice to the model or the built-in size;
        // one with any value set is used as it stands.
        palettepatcher = objectpalette_startup(&palette, &stored);
        ASSERT_NE(palette, nullptr);
        ASSERT_NE(palettepatcher, nullptr);
    }
    ObjectPaletteState state() { return objectpalette_test_state(); }
    // A category that is absent and one without entries both give an empty list; tabbed() tells
    // which categories exist.
    Names in(const char* category)
    {
        ObjectPaletteState s = state();
        for (size_t i = 0; i < s.categories.size(); i++)
            if (s.categories[i] == S(category))
                return names_of(s.actions[i]);
        return {};
    }
    // The categories with tabs, and the prototype categories, in list order.
    Names tabbed(bool prototypes = false)
    {
        ObjectPaletteState s = state();
        std::vector<t_symbol*> v;
        // The lowest flag bit marks a prototype category, so one loop serves both questions: a
        // category is taken when its bit agrees with the argument.
        for (size_t i = 0; i < s.categories.size(); i++)
            if (((s.flags[i] & 1) != 0) == prototypes)
                v.push_back(s.categories[i]);
        return names_of(v);
    }
    // Sends the palette the argument list its actions share: target view, a null, the box and, for
    // keys only, the code. The answer starts at -100, which no test expects, so a call that sets
    // nothing cannot pass for an answer of 0.
    t_atom ask(const char* selector, t_object* target, t_object* box, const long* key = nullptr)
    {
        t_atom av[4], rv;
        atom_setobj(av, target);
        atom_setobj(av + 1, nullptr);
        atom_setobj(av + 2, box);
        if (key)
            atom_setlong(av + 3, *key);
        atom_setlong(&rv, -100);
        object_method_typed(palette, S(selector), key ? 4 : 3, av, &rv);
        return rv;
    }
    t_atom key(long code, t_object* box, t_object* target = nullptr)
    {
        return ask("keyaction", target, box, &code);
    }
    // Null when the answer is no symbol. Tests read the clue's text right after this call, so no
    // other request may come between the two.
    t_symbol* caption(t_object* box)
    {
        t_atom a = ask("caption", nullptr, box);
        return atom_gettype(&a) == A_SYM ? atom_getsym(&a) : nullptr;
    }
    // Throws for an index past the end, which fails the test at once. The state is fetched on
    // every call, so a pointer from before a switch of category is not reused.
    t_object* shown(size_t i) { return state().shown.at(i); }
    std::vector<t_object*> target_boxes()
    {
        std::vector<t_object*> v;
        for (t_object* b = jpatcher_get_firstobject(p.obj); b; b = jbox_get_nextobject(b))
            v.push_back(b);
        return v;
    }

    // The palette shown over the unlocked target view, through the view.
    t_object* paletteview() { return jpatcher_get_firstview(palettepatcher); }
    t_object* holder() { return rec(paletteview())->holder; }
    // Goes by way of the holder, which needs a view. The result is null while there is no
    // component or one of another kind, so the waits test it before using it.
    juce::ResizableWindow* window()
    {
        juce::Component* c = nullptr;
        object_method(holder(), S("getdefaultfocuscomponent"), &c);
        return dynamic_cast<juce::ResizableWindow*>(c);
    }
    void show_palette()
    {
        openView(true);
        open_palette();
    }
    // The palette shown over the target view already shown.
    void open_palette()
    {
        // This can itself create the palette when start() was not called, so the patcher pointer
        // is read again afterwards; paletteview() depends on it.
        patcherview_initpalettepatcher(view);
        palettepatcher = state().patcher;
        ASSERT_NE(paletteview(), nullptr);
        // A window that shows need not have its place yet. Clicks are aimed through the peer, so
        // both the peer and its final position are waited for before anything is sent.
        ASSERT_TRUE(pump_until(
            [&] { return window() && window()->isShowing() && window()->getPeer(); }));
        ASSERT_TRUE(pump_until([&] { return window_placed(window()->getPeer()); }));
        settle(200);
    }
    PatcherClickScreenState screen()
    {
        PatcherClickScreenState st{};
        jpatcherholder_clickscreen_state(holder(), &st);
        return st;
    }
    // A click on a picture through the holder window's peer.
    void click_picture(t_object* picture)
    {
        // The point goes through three spaces: the middle of the picture in the patcher, the
        // canvas component, and the component the peer belongs to. The last is where native mouse
        // events are given.
        t_rect r{0, 0, 0, 0};
        jbox_get_patching_rect(picture, &r);
        auto* canvas = rec(paletteview())->canvas;
        int cx = 0, cy = 0;
        canvas->canvasToComponentPosition(canvas, r.x + r.width / 2, r.y + r.height / 2, &cx, &cy);
        juce::ComponentPeer* peer = window()->getPeer();
        auto at = peer->getComponent().getLocalPoint(canvas, juce::Point<int>(cx, cy)).toFloat();
        // Move, press, release: the palette sees the pointer over the picture before the button
        // goes down.
        for (int buttons : {0, (int)juce::ModifierKeys::leftButtonModifier, 0}) {
            // A click that makes an object hides the palette, which takes its
            // window off the screen: the release then goes nowhere.
            if (window()->getPeer() != peer)
                break;
            // Every event gets a later time than the one before, 50 further on, so JUCE receives
            // them in order.
            time += 50;
            // The handlers may read JUCE's global modifiers instead of the event's, so the two are
            // kept the same and cleared after the click.
            juce::ModifierKeys::currentModifiers = juce::ModifierKeys(buttons);
            peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at,
                                   juce::ModifierKeys(buttons),
                                   juce::MouseInputSource::defaultPressure,
                                   juce::MouseInputSource::defaultOrientation, time);
        }
        juce::ModifierKeys::currentModifiers = {};
        settle();
    }

    TempTree tree;
    // True once the tree is on the search path. Tests that add it without start() set this
    // themselves, or TearDown would leave the path in place.
    bool searched = false;
    t_object* palette = nullptr;
    t_object* palettepatcher = nullptr;
};

// Thirty entries a0 .. a29 with their own pictures, captions c0 .. c29.
std::vector<std::string> thirty(TempTree& tree)
{
    std::vector<std::string> boxes;
    for (int i = 0; i < 30; i++) {
        const std::string pic = "pic" + std::to_string(i) + ".png";
        // The hue is i / 30, so each picture has its own colour; in the rendered picture a wrong
        // or missing one can be seen.
        write_png(tree.path(pic), juce::Colour::fromHSV((float)i / 30.f, 0.8f, 0.9f, 1.f));
        char action[8];
        // Two digits keep the order of names equal to that of the numbers, so shown(13) is "a13"
        // and arrow moves can be checked by index.
        snprintf(action, sizeof action, "a%02d", i);
        boxes.push_back(entry(action, "", pic));
    }
    return boxes;
}

}  // namespace

// ---- the grid ----

struct GridCase {
    // The size of the rectangle and the number of pictures go in; the remaining fields are the
    // grid expected for them.
    double width, height;
    long n;
    long rows, columns;
    double cell, icon;
};

TEST(ObjectPaletteGrid, TheDefaultRectangleFitsItsPicturesInRowsOfWholeCells)
{
    // The icon is the cell less the 12 of spacing: 64 gives 52 and 54 gives 42. Eight cells of 64
    // take 512 of the 554 in width and a ninth would not fit. Thirty pictures would then need four
    // rows, 256 high, with no room for the 40 above them, so the cells shrink to 54: ten take 540
    // and three rows take 162.
    const t_rect spacing{12, 40, 60, 80};
    const GridCase cases[] = {
        {554, 256, 8, 1, 8, 64, 52},   // one row of full cells
        {554, 256, 30, 3, 10, 54, 42}, // three rows of ten
        {554, 256, 0, 1, 8, 64, 52},   // nothing to show
        {554, 256, 9, 2, 8, 64, 52},   // the ninth takes a second row, not smaller cells
    };
    for (const GridCase& c : cases) {
        const PaletteGrid g = objectpalette_layout({78, 289, c.width, c.height}, spacing, c.n);
        EXPECT_EQ(g.rows, c.rows) << c.n;
        EXPECT_EQ(g.columns, c.columns) << c.n;
        EXPECT_DOUBLE_EQ(g.cell, c.cell) << c.n;
        EXPECT_DOUBLE_EQ(g.xstride, c.cell) << c.n;
        EXPECT_DOUBLE_EQ(g.ystride, c.cell) << c.n;
        EXPECT_DOUBLE_EQ(g.iconsize, c.icon) << c.n;
    }
}

TEST(ObjectPaletteGrid, ARectangleTooSmallForItsPicturesKeepsCellsAndIconsOfAPixel)
{
    const t_rect spacing{12, 40, 60, 80};
    for (long n : {200L, 500L, 5000L}) {
        // With 12 of the 20 in width going to spacing, little is left for cells. Without lower
        // bounds the cell, the icon or the column count could reach zero, and dividing by no
        // columns would give a stride that is not finite.
        const PaletteGrid g = objectpalette_layout({0, 0, 20, 80}, spacing, n);
        EXPECT_GE(g.cell, 1) << n;
        EXPECT_GE(g.iconsize, 1) << n;
        EXPECT_GE(g.columns, 1) << n;
        EXPECT_TRUE(std::isfinite(g.xstride)) << n;
    }
}

// ---- entries, order and categories ----

TEST_F(PaletteTest, EntriesFollowFirstNumberedNamedLastInAllAndTheirCategories)
{
    // The entries are written out of order, so the expected lists can only come from sorting:
    // "first" and "last" hold the ends, the numbered ones come next with 2 before 5, and those
    // without a number follow by name.
    palette_file("one.json",
                 patcher({entry("zeta", "\"palette_category\": [\"Math\", \"All\"]"),
                          entry("late", "\"palette_order\": \"last\""),
                          entry("n5", "\"palette_numerical_order\": 5"),
                          entry("alpha", "\"palette_category\": [\"Math\"]"),
                          entry("top", "\"palette_order\": \"first\", "
                                       "\"palette_category\": [\"UI\"]"),
                          entry("n2", "\"palette_numerical_order\": 2, "
                                      "\"palette_category\": [\"UI\"]"),
                          entry("n5b", "\"palette_numerical_order\": 5")}));
    start();
    EXPECT_EQ(state().total, 7);
    // "All" in a file's categories adds nothing beyond "All" itself.
    EXPECT_EQ(tabbed(), Names({"All", "Recent", "Math", "UI"}));
    // An entry goes before an earlier one of the same number.
    EXPECT_EQ(in("All"), Names({"top", "n2", "n5b", "n5", "alpha", "zeta", "late"}));
    EXPECT_EQ(in("Math"), Names({"alpha", "zeta"}));
    EXPECT_EQ(in("UI"), Names({"top", "n2"}));
    // Recent has its tab from the start though nothing has been made yet.
    EXPECT_TRUE(in("Recent").empty());
    EXPECT_EQ(state().current, S("All"));
    EXPECT_EQ(state().shown.size(), 7u);
    // The pictures carry their actions, hidden from the user's get and set.
    EXPECT_EQ(object_attr_getsym(shown(0), S("palette_action")), S("top"));
    EXPECT_EQ(object_classname(shown(0)), S("fpic"));
    EXPECT_EQ(caption(shown(0)), S("top"));
    EXPECT_STREQ(jclue_lasttext(),
                 "top: No description available. Click to create an instance of the top object");
}

TEST_F(PaletteTest, FilesThatAreNoPatcherDictionariesAndBoxesOfWrongTypesAddNothing)
{
    // Each file is broken one level deeper: no JSON, no dictionary at the top, no "patcher" key,
    // no array of boxes, and at last single boxes with bad values. A fault at one level may not
    // stop the files that follow.
    palette_file("a-text.json", "{ not json at all");
    palette_file("b-array.json", "[1, 2, 3]");
    palette_file("c-nopatcher.json", "{\"boxes\": [" + entry("lost") + "]}");
    palette_file("d-boxesnotarray.json", "{\"patcher\": {\"boxes\": 7}}");
    palette_file("e-types.json",
                 patcher({box("\"palette_action\": 12, \"pic\": \"p0.png\""),
                          box("\"palette_action\": \"pics\", \"pic\": [1, 2]"),
                          box("\"palette_action\": \"\", \"pic\": \"p0.png\""),
                          "17", "\"text\"",
                          box("\"palette_action\": {\"a\": 1}, \"pic\": \"p0.png\""),
                          entry("kept", "\"palette_category\": 5, \"palette_caption\": 3, "
                                        "\"palette_order\": [\"first\"], "
                                        "\"palette_numerical_order\": \"two\""),
                          entry("named", "\"palette_category\": [4, \"Good\", {\"x\": 1}]")}));
    start();
    // Of the eight elements in the last file two remain. "kept" loses only its bad optional
    // values, and "named" keeps "Good" out of three categories, the number and the dictionary
    // being passed over.
    EXPECT_EQ(state().total, 2);
    EXPECT_EQ(in("All"), Names({"kept", "named"}));
    EXPECT_EQ(tabbed(), Names({"All", "Recent", "Good"}));
    // A caption of the wrong type is none: the action stands in.
    EXPECT_EQ(caption(shown(0)), S("kept"));
}

TEST_F(PaletteTest, TheModelsSettingsComeFromTheFirstBoxWithTheirMarker)
{
    // Each setting is looked for by its marker key, and the first box that has it decides, even
    // when its value is unusable. A second box with the same marker follows each first one, so
    // that taking the later box would show in the result.
    tree.file("models/palette-model.json",
              patcher({box("\"kivclass\": \"panel\", \"palette_size\": 1, "
                           "\"patching_rect\": [10, 20, 300, 200]"),
                       box("\"kivclass\": \"panel\", \"palette_size\": 1, "
                           "\"patching_rect\": [1, 1, 1, 1]"),
                       // A malformed value gives the default, not a later box's.
                       box("\"kivclass\": \"panel\", \"palette_icon_spacing\": 1, "
                           "\"patching_rect\": [8, \"x\", 1, 1]"),
                       box("\"kivclass\": \"panel\", \"palette_icon_spacing\": 1, "
                           "\"patching_rect\": [20, 30, 1, 1]"),
                       box("\"kivclass\": \"panel\", \"palette_color\": 1, \"color\": [0.5, 0.25]"),
                       box("\"palette_color\": 1, \"color\": [1, 1, 1, 1]")}));
    start();
    const ObjectPaletteState s = state();
    EXPECT_EQ(s.rect.x, 10);
    EXPECT_EQ(s.rect.height, 200);
    // The first spacing box has "x" where a number belongs, so the result is the default 12 and
    // 40, not the 20 and 30 of the next box.
    EXPECT_EQ(s.spacing.x, 12);
    EXPECT_EQ(s.spacing.y, 40);
    // Two colour parts are too few. The default, a black at 0.6, is used instead of the white in
    // the later box.
    EXPECT_EQ(s.colour.red, 0);
    EXPECT_DOUBLE_EQ(s.colour.alpha, 0.6);
}

TEST_F(PaletteTest, AStoredRectangleWinsOverTheModel)
{
    tree.file("models/palette-model.json",
              patcher({box("\"kivclass\": \"panel\", \"palette_size\": 1, "
                           "\"patching_rect\": [10, 20, 300, 200]")}));
    // The width of 0 is deliberate: a stored rectangle is taken as a whole, and the model's 300
    // does not fill the gap.
    start({5, 6, 0, 90});
    EXPECT_EQ(state().rect.x, 5);
    EXPECT_EQ(state().rect.width, 0);
    EXPECT_EQ(state().rect.height, 90);
}

// ---- keys ----

struct ArrowCase {
    long from;  // index into the shown pictures, -1 for none highlighted
    long key;
    long to;
};

TEST_F(PaletteTest, ArrowsMoveThroughTheGridAndStopAtItsEnds)
{
    // Thirty pictures in the default rectangle give three rows of ten, so Up and Down move by 10
    // in the cases below.
    palette_file("thirty.json", patcher(thirty(tree)));
    start();
    ASSERT_EQ(state().shown.size(), 30u);
    ASSERT_EQ(state().grid.columns, 10);
    // With nothing highlighted, Right and Down take the first picture, Left and Up the last. From
    // 3, Down gives 13, but Up would give -7 and stays; from 25, Down would give 35, past 29, and
    // stays as well.
    const ArrowCase cases[] = {
        {-1, kRight, 0}, {-1, kDown, 0}, {-1, kLeft, 29}, {-1, kUp, 29},
        {3, kUp, 3},     {3, kDown, 13}, {3, kRight, 4},  {3, kLeft, 2},
        {0, kLeft, 0},   {29, kRight, 29}, {25, kDown, 25}, {15, kUp, 5},
    };
    for (const ArrowCase& c : cases) {
        t_object* from = c.from < 0 ? nullptr : shown((size_t)c.from);
        const t_atom a = key(c.key, from);
        // A move that is stopped still answers with the picture itself, not with a number.
        ASSERT_EQ(atom_gettype(&a), A_OBJ) << c.from << " " << c.key;
        EXPECT_EQ(atom_getobj(&a), shown((size_t)c.to)) << c.from << " " << c.key;
    }
}

TEST_F(PaletteTest, TypingWithinASecondRefinesTheSearchAndLaterStartsANewOne)
{
    palette_file("words.json",
                 patcher({entry("a1", "\"palette_caption\": \"slider\""),
                          entry("a2", "\"palette_caption\": \"swatch\""),
                          entry("a3", "\"palette_caption\": \"number\""),
                          entry("a4", "\"palette_caption\": \"toggle\"")}));
    start();
    // Holding the clock leaves time to the steps below, so a slow machine cannot push two letters
    // more than a second apart.
    viewclock_test_hold(1);
    // Both an answer of another type and a null object count as nothing highlighted.
    auto highlighted = [&](const t_atom& a) {
        return atom_gettype(&a) == A_OBJ && atom_getobj(&a)
                   ? caption((t_object*)atom_getobj(&a))
                   : nullptr;
    };
    // "s" fits "slider" and "swatch", and the first in order is taken; 900 ms later "w" makes the
    // search "sw", which only "swatch" begins with.
    EXPECT_EQ(highlighted(key('s', nullptr)), S("slider"));
    viewclock_test_step(900);
    EXPECT_EQ(highlighted(key('w', nullptr)), S("swatch"));
    EXPECT_EQ(state().search, "sw");
    // More than a second later the letter starts a new search.
    viewclock_test_step(1001);
    EXPECT_EQ(highlighted(key('n', nullptr)), S("number"));
    EXPECT_EQ(state().search, "n");
    // Another key between letters ends the word too.
    viewclock_test_step(10);
    // Down comes 10 ms after "n" and "t" follows with no time passed. If the arrow did not end the
    // word, the search would be "nt", which fits no caption.
    key(kDown, nullptr);
    EXPECT_EQ(highlighted(key('t', nullptr)), S("toggle"));
    // No caption begins with it: nothing is highlighted.
    viewclock_test_step(1500);
    const t_atom none = key('q', nullptr);
    EXPECT_EQ(highlighted(none), nullptr);
    // Capitals are searched for lower-cased.
    viewclock_test_step(1500);
    EXPECT_EQ(highlighted(key('S', nullptr)), S("slider"));
    EXPECT_EQ(state().search, "s");
}

TEST_F(PaletteTest, EscapeAnswersOneAndReturnWithoutAHighlightedPictureNothing)
{
    palette_file("one.json", patcher({entry("viewtestbox")}));
    start();
    // Arrows answer with an object, these keys with a number: 1 for Escape, and 0 where the
    // palette does nothing, as for Return with no picture to act on.
    struct KeyAnswer {
        long code;
        long answer;
    } cases[] = {{kEscape, 1}, {kReturn, 0}, {-2, 0}, {-7, 0}};
    for (const KeyAnswer& c : cases) {
        const t_atom a = key(c.code, nullptr);
        ASSERT_EQ(atom_gettype(&a), A_LONG) << c.code;
        EXPECT_EQ(atom_getlong(&a), c.answer) << c.code;
    }
}

// ---- the tab bar ----

TEST_F(PaletteTest, TheTabBarListsLongCategoryNamesWholeAndTabStepsRoundIt)
{
    // Twelve categories of one entry each, with names too long for the bar. The attribute must
    // still give them in full, whatever is drawn.
    std::vector<std::string> boxes;
    std::vector<std::string> names;
    for (int i = 0; i < 12; i++) {
        names.push_back("Category number " + std::to_string(i) +
                        " with a name long enough to fill a tab bar");
        boxes.push_back(entry("e" + std::to_string(i),
                              "\"palette_category\": [\"" + names.back() + "\"]"));
    }
    palette_file("long.json", patcher(boxes));
    start();
    t_object* tabs = state().tabs;
    ASSERT_NE(tabs, nullptr);
    long ac = 0;
    t_atom* av = nullptr;
    ASSERT_EQ(object_attr_getvalueof(tabs, S("tabs"), &ac, &av), 0);
    // Twelve categories after All and Recent make 14, so the last name is at index 13. The array
    // is allocated for the caller and freed below; its symbols are compared before that.
    ASSERT_EQ(ac, 14);
    EXPECT_EQ(atom_getsym(av), S("All"));
    EXPECT_EQ(atom_getsym(av + 1), S("Recent"));
    EXPECT_EQ(atom_getsym(av + 13), S(names.back().c_str()));
    sysmem_freeptr(av);
    EXPECT_EQ(object_attr_getlong(tabs, S("activetab")), 0);
    // Tab goes on through the categories and round past the last; Shift
    // goes back.
    key(kTab, nullptr);
    EXPECT_EQ(state().current, S("Recent"));
    key(kTab, nullptr);
    EXPECT_EQ(state().current, S(names[0].c_str()));
    EXPECT_EQ(state().shown.size(), 1u);
    // The key message has no argument for modifiers, so the palette can learn of Shift only from
    // this global state.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys::shiftModifier;
    key(kTab, nullptr);
    key(kTab, nullptr);
    key(kTab, nullptr);
    juce::ModifierKeys::currentModifiers = {};
    // Three steps back from the first named category pass Recent and All and then wrap to the last
    // one; the next Tab wraps forward to All.
    EXPECT_EQ(state().current, S(names.back().c_str()));
    key(kTab, nullptr);
    EXPECT_EQ(state().current, S("All"));
    // "showrecent" shows Recent until the palette hides.
    object_method(palette, S("showrecent"));
    EXPECT_EQ(state().current, S("Recent"));
    // The category to go back to is kept while Recent is shown, and cleared once the palette
    // hides, so a second hiding has nothing to restore.
    EXPECT_EQ(state().remembered, S("All"));
    object_method(palette, S("invisaction"));
    EXPECT_EQ(state().current, S("All"));
    EXPECT_EQ(state().remembered, nullptr);
}

// ---- making objects ----

TEST_F(PaletteTest, ReturnOnAHighlightedPictureMakesTheObjectInTheTargetAsOneUndoableStep)
{
    // Entries are ordered by action, so "newobj" comes first and the viewtestbox picture is
    // shown(1). Typing goes by caption, which is why "s" finds "swatch".
    palette_file("ui.json",
                 patcher({entry("viewtestbox", "\"palette_caption\": \"swatch\""),
                          entry("newobj", "\"palette_caption\": \"object\"")}));
    start();
    show_palette();
    ASSERT_TRUE(target_boxes().empty());
    viewclock_test_hold(1);
    // The key goes through the window, so the holder must pass it to the palette and then track
    // the picture it gets back; Return afterwards acts on that tracked picture.
    window()->keyPressed(juce::KeyPress('s'));
    ASSERT_EQ(screen().trackedbox, shown(1));
    EXPECT_EQ(screen().caption, S("swatch"));
    window()->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    // The palette hides as part of making the object, so the target is looked at only after the
    // window is gone.
    EXPECT_TRUE(pump_until([&] { return !window()->isVisible(); }));
    std::vector<t_object*> made = target_boxes();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(object_classname(made[0]), S("viewtestbox"));
    // In the middle of what the view shows.
    t_rect r{0, 0, 0, 0};
    jbox_get_patching_rect(made[0], &r);
    t_rect visible{0, 0, 0, 0};
    object_method(view, S("getvisiblecanvasrect"), &visible);
    // It is the top left corner of the new box that lies at the centre of the visible area, not
    // the middle of the box.
    EXPECT_NEAR(r.x, visible.x + visible.width / 2, 1);
    EXPECT_NEAR(r.y, visible.y + visible.height / 2, 1);
    EXPECT_EQ(in("Recent"), Names({"viewtestbox"}));
    t_object* controller = jpatcher_get_controller(p.obj);
    // A single undo has to empty the patcher: making the box may not be split over several steps.
    ASSERT_EQ(jpatchercontroller_undo(controller), 0);
    EXPECT_TRUE(target_boxes().empty());
}

TEST_F(PaletteTest, AClickOnAPictureMakesItsObjectOnlyInAnUnlockedView)
{
    palette_file("ui.json", patcher({entry("viewtestbox"), entry("print")}));
    start();
    show_palette();
    // "print" is second in the file but first by name, so this makes sure which picture the click
    // below will hit.
    ASSERT_EQ(object_attr_getsym(shown(0), S("palette_action")), S("print"));
    click_picture(shown(0));
    EXPECT_TRUE(pump_until([&] { return !window()->isVisible(); }));
    std::vector<t_object*> made = target_boxes();
    ASSERT_EQ(made.size(), 1u);
    // A class that is no box of its own goes in as an object box's text.
    EXPECT_EQ(object_classname(made[0]), S("newobj"));
    EXPECT_EQ(object_classname(jbox_get_object(made[0])), S("print"));
    EXPECT_EQ(in("Recent"), Names({"print"}));
    // A locked view takes nothing and gets no palette.
    t_object* locked = p.view();
    ASSERT_EQ(patcherview_get_locked(locked), 1);
    const t_atom a = ask("clickaction", locked, shown(1));
    EXPECT_EQ(atom_getlong(&a), 0);
    EXPECT_EQ(target_boxes().size(), 1u);
    patcherview_initpalettepatcher(locked);
    settle();
    EXPECT_FALSE(window()->isVisible());
    object_free(locked);
}

TEST_F(PaletteTest, APrototypePictureMakesThePrototypeAndLeavesRecentAlone)
{
    tree.folder("protos");
    tree.folder("protos/viewtestbox");
    // The folder gives the class and the file name without its extension gives the prototype: this
    // one is "Wide" for viewtestbox.
    tree.file("protos/viewtestbox/Wide.kivproto",
              "{\"boxes\": [{\"box\": {\"kivclass\": \"viewtestbox\", "
              "\"patching_rect\": [0, 0, 120, 30]}}], "
              "\"preview_image\": [\"iVBORw0KGgo=\"]}");
    const short folder = posix_folder_id(tree.path("protos"));
    ASSERT_NE(folder, 0);
    // Has to come before start(), which builds the prototype categories from what is registered.
    // Prototypes added later need "updateprototypes".
    prototype_initfrom(&folder, 1);
    ASSERT_EQ(prototype_count(S("viewtestbox")), 1);
    palette_file("ui.json", patcher({entry("viewtestbox"), entry("print")}));
    start();
    // Each class has a prototype category, without a tab, in "All" order.
    EXPECT_EQ(tabbed(), Names({"All", "Recent"}));
    EXPECT_EQ(tabbed(true), Names({"print", "viewtestbox"}));
    // "print" has no prototypes, so its category exists but is empty; where there are some, the
    // class's own entry goes in front of them.
    EXPECT_TRUE(in("print").empty());
    EXPECT_EQ(in("viewtestbox"), Names({"viewtestbox", "Wide"}));
    long ac = 0;
    t_atom* av = nullptr;
    object_attr_getvalueof(state().tabs, S("tabs"), &ac, &av);
    // Prototype categories add no tabs: only All and Recent are listed.
    EXPECT_EQ(ac, 2);
    sysmem_freeptr(av);
    show_palette();
    t_object* pictures = shown(1);
    ASSERT_EQ(object_attr_getsym(pictures, S("palette_action")), S("viewtestbox"));
    const t_atom count = ask("specialcount", view, pictures);
    EXPECT_EQ(atom_getlong(&count), 1);
    // Switches the palette to the prototypes of this picture's class. The pictures shown change
    // with it, so "pictures" is not used from here on and shown() is asked again.
    const t_atom switched = ask("specialclick", view, pictures);
    EXPECT_EQ(atom_getlong(&switched), 1);
    EXPECT_TRUE(state().protomode);
    // The category now shown has no tab, so no tab may stay marked as active.
    EXPECT_EQ(object_attr_getlong(state().tabs, S("activetab")), -1);
    ASSERT_EQ(state().shown.size(), 2u);
    // The clue names the prototype and the class it is made of.
    EXPECT_EQ(caption(shown(1)), S("Wide"));
    EXPECT_STREQ(jclue_lasttext(), "Wide: No description available. Click to create a prototype "
                                   "instance of the viewtestbox object");
    // In prototype mode no picture offers the prototype button.
    const t_atom none = ask("specialcount", view, shown(0));
    EXPECT_EQ(atom_getlong(&none), 0);
    click_picture(shown(1));
    EXPECT_TRUE(pump_until([&] { return !window()->isVisible(); }));
    std::vector<t_object*> made = target_boxes();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(jbox_get_prototypename(made[0]), S("Wide"));
    t_rect r{0, 0, 0, 0};
    jbox_get_patching_rect(made[0], &r);
    // The width of 120 comes from the prototype's own rectangle, so the box was made from the file
    // and not just from its class.
    EXPECT_EQ(r.width, 120);
    EXPECT_TRUE(in("Recent").empty());
}

// ---- the look ----

TEST_F(PaletteTest, ThirtyPicturesShowInTheirCellsOverThePaletteColour)
{
    palette_file("thirty.json", patcher(thirty(tree)));
    start();
    ASSERT_EQ(state().shown.size(), 30u);
    t_atom a;
    // A view made directly on the palette's patcher, with no holder, so that the rectangles of the
    // pictures can be used as pixel positions in the rendered image.
    atom_setobj(&a, palettepatcher);
    t_object* v = (t_object*)object_new_typed(S("nobox"), S("patcherview"), 1, &a);
    ASSERT_NE(v, nullptr);
    object_method(v, S("vis"));
    ASSERT_TRUE(pump_until([&] { return rec(v)->canvas->isShowing(); }));
    settle(300);
    const juce::Image shot = render(v);
    viewtest_save_picture(shot, "objectpalette-thirty.png");
    const ObjectPaletteState s = state();
    // The background where no picture lies: below the grid.
    const juce::Colour background = shot.getPixelAt(6, shot.getHeight() - 4);
    for (size_t i = 0; i < s.shown.size(); i++) {
        t_rect r{0, 0, 0, 0};
        jbox_get_patching_rect(s.shown[i], &r);
        const juce::Colour centre =
            shot.getPixelAt((int)(r.x + r.width / 2), (int)(r.y + r.height / 2));
        // Two samples for each picture: its middle must differ from the background, and the point
        // half the spacing to its left, 6 with the default 12, must match it. A picture out of its
        // cell would fail one or the other.
        EXPECT_NE(centre, background) << i;
        // The gap to the left of each picture shows the palette.
        EXPECT_EQ(shot.getPixelAt((int)(r.x - s.spacing.x / 2), (int)(r.y + r.height / 2)),
                  background)
            << i;
    }
    // Freed before the palette is shown in its holder, because paletteview() takes the patcher's
    // first view and could otherwise find this one.
    object_free(v);
    // In its holder over a view, with a picture highlighted by typing.
    show_palette();
    viewclock_test_hold(1);
    window()->keyPressed(juce::KeyPress('a'));
    ASSERT_NE(screen().trackedbox, nullptr);
    settle(300);
    const juce::Image shown = screen_image();
    viewtest_save_picture(shown.getClippedImage(window()->getScreenBounds().expanded(10)),
                          "objectpalette-holder.png");
}

TEST_F(PaletteTest, UpdatedPrototypesReachTheirCategoryAndThePicturesCount)
{
    palette_file("ui.json", patcher({entry("viewtestbox"), entry("print")}));
    start();
    EXPECT_TRUE(in("viewtestbox").empty());
    // Without prototypes the attribute is absent altogether, not present with 0.
    EXPECT_EQ(object_attr_get(shown(1), S("palette_protocount")), nullptr);
    tree.folder("protos");
    tree.folder("protos/viewtestbox");
    tree.file("protos/viewtestbox/Tall.kivproto",
              "{\"boxes\": [{\"box\": {\"kivclass\": \"viewtestbox\"}}]}");
    tree.file("protos/viewtestbox/Short.kivproto",
              "{\"boxes\": [{\"box\": {\"kivclass\": \"viewtestbox\"}}]}");
    const short folder = posix_folder_id(tree.path("protos"));
    prototype_initfrom(&folder, 1);
    // Registering the prototypes does not itself change the palette; this message makes it rebuild
    // the one class's category and its count.
    object_method(palette, S("updateprototypes"), S("viewtestbox"));
    // The class's own entry first; the prototypes last, by name.
    EXPECT_EQ(in("viewtestbox"), Names({"viewtestbox", "Short", "Tall"}));
    // Counts the prototypes only, two here, although the category has three entries with the
    // class's own.
    EXPECT_EQ(object_attr_getlong(shown(1), S("palette_protocount")), 2);
    // Again: the old prototype entries go, none twice.
    object_method(palette, S("updateprototypes"), S("viewtestbox"));
    EXPECT_EQ(in("viewtestbox"), Names({"viewtestbox", "Short", "Tall"}));
}

TEST_F(PaletteTest, ResizingLaysThePicturesOutAgainForTheNewSize)
{
    palette_file("thirty.json", patcher(thirty(tree)));
    start();
    t_atom av[2];
    // The message carries width and height alone, so the palette's position is not part of it.
    atom_setfloat(av, 300);
    atom_setfloat(av + 1, 400);
    object_method_typed(palette, S("resizeaction"), 2, av, nullptr);
    const ObjectPaletteState s = state();
    EXPECT_EQ(s.rect.width, 300);
    EXPECT_EQ(s.rect.height, 400);
    // The expected grid is worked out from the palette's own rectangle and spacing, so this
    // follows any change of the layout rules and checks only that the palette applied them.
    const PaletteGrid g = objectpalette_layout(s.rect, s.spacing, 30);
    EXPECT_EQ(s.grid.columns, g.columns);
    t_rect last{0, 0, 0, 0};
    jbox_get_patching_rect(s.shown[29], &last);
    // Box rectangles keep single precision.
    EXPECT_NEAR(last.x, (29 % g.columns) * g.xstride + s.spacing.x, 1e-3);
    EXPECT_NEAR(last.y, (29 / g.columns) * g.ystride + s.spacing.y, 1e-3);
    EXPECT_NEAR(last.width, g.iconsize, 1e-3);
}

TEST_F(PaletteTest, TheStoredRectangleOpensThePaletteAndReadsItsSizeBack)
{
    // The preference has to be defined before a value can be stored under its name, and stored
    // before the palette is made, which is when it is read.
    m_obj_init();
    patcherview_definepreferences();
    t_atom r[4];
    const double stored[4] = {100, 120, 400, 200};
    for (int i = 0; i < 4; i++)
        atom_setfloat(r + i, stored[i]);
    ASSERT_EQ(preferences_setatoms("objectpalette_rect", 4, r), 0);
    palette_file("ui.json", patcher({entry("viewtestbox")}));
    ASSERT_EQ(path_addnamed(PATHLIST_SEARCH, tree.root().c_str(), 1, 0), 0);
    searched = true;
    // start() is not called here: it would pass its own rectangle, while this way the view creates
    // the palette from the stored preference.
    show_palette();
    EXPECT_EQ(state().rect.x, 100);
    EXPECT_EQ(state().rect.width, 400);
    t_atom size[2];
    atom_setfloat(size, 500);
    atom_setfloat(size + 1, 250);
    object_method_typed(state().palette, S("resizeaction"), 2, size, nullptr);
    long n = 0;
    t_atom* got = nullptr;
    ASSERT_EQ(preferences_getatoms("objectpalette_rect", &n, &got), 0);
    ASSERT_EQ(n, 4);
    // The stored x of 100 stays as it was; resizing replaces only the third and fourth values, the
    // width and height.
    EXPECT_DOUBLE_EQ(atom_getfloat(got), 100);
    EXPECT_DOUBLE_EQ(atom_getfloat(got + 2), 500);
    EXPECT_DOUBLE_EQ(atom_getfloat(got + 3), 250);
    sysmem_freeptr(got);
}

// A stored rectangle larger than the screens opens the palette cut to them,
// each side to theirs: the toolkit paints the palette through
// an image of its size. The tab bar and the pictures are laid out in what
// shows.
TEST_F(PaletteTest, AStoredRectangleLargerThanTheScreensOpensThePaletteCutToThem)
{
    m_obj_init();
    patcherview_definepreferences();
    palette_file("ui.json", patcher({entry("viewtestbox")}));
    ASSERT_EQ(path_addnamed(PATHLIST_SEARCH, tree.root().c_str(), 1, 0), 0);
    searched = true;
    // The target view is opened once and kept; each case below only makes the palette again over
    // it.
    openView(true);
    const auto most = screens_total();
    // One rectangle meant to fit, one too wide, one too high and one too large both ways, so
    // cutting one side is seen to leave the other alone.
    const struct {
        double x, y, width, height;
    } cases[] = {
        {100, 120, 400, 200}, {100, 120, 40000, 200}, {100, 120, 400, 30000}, {0, 0, 40000, 40000},
    };
    for (const auto& c : cases) {
        const std::string label = std::to_string((int)c.width) + " x " + std::to_string((int)c.height);
        t_atom r[4];
        const double stored[4] = {c.x, c.y, c.width, c.height};
        for (int i = 0; i < 4; i++)
            atom_setfloat(r + i, stored[i]);
        // Must come before the reset and reopening, since the stored rectangle is read while the
        // palette is being made.
        ASSERT_EQ(preferences_setatoms("objectpalette_rect", 4, r), 0);
        // The palette is made again from the stored rectangle.
        objectpalette_test_reset();
        open_palette();
        juce::ResizableWindow* w = window();
        ASSERT_NE(w, nullptr) << label;
        const auto border = w->getBorderThickness();
        // The rectangle is the size of the contents, so the window's border is added before
        // comparing with the screens: a width of 400 becomes 400 plus the left and right borders,
        // while 40000 is cut to the total width.
        EXPECT_EQ(w->getWidth(),
                  std::min((int)c.width + border.getLeftAndRight(), most.getWidth()))
            << label;
        EXPECT_EQ(w->getHeight(),
                  std::min((int)c.height + border.getTopAndBottom(), most.getHeight()))
            << label;
        // The palette's own rectangle has to follow the cut window. If it kept the stored 40000,
        // the pictures and tabs would be laid out where nothing shows.
        EXPECT_EQ(state().rect.width, w->getWidth() - border.getLeftAndRight()) << label;
        EXPECT_EQ(state().rect.height, w->getHeight() - border.getTopAndBottom()) << label;
        // The tab bar, made once at the start, fits across what shows.
        ASSERT_NE(state().tabs, nullptr) << label;
        t_rect tabs{0, 0, 0, 0};
        jbox_get_patching_rect(state().tabs, &tabs);
        EXPECT_LE(tabs.x + tabs.width, state().rect.width) << label;
        if (c.width == 40000 && c.height == 40000)
            viewtest_save_picture(w->createComponentSnapshot(w->getLocalBounds()),
                                  "palette-cut.png");
    }
}

TEST_F(PaletteTest, AClassListedTwiceHasOnePrototypeCategoryAndOddPreviewsAreLeftOut)
{
    tree.folder("protos");
    tree.folder("protos/viewtestbox");
    // The preview holds a dictionary and an array where plain values belong; the prototype itself
    // is sound and has to stay in the list.
    tree.file("protos/viewtestbox/Odd.kivproto",
              "{\"boxes\": [{\"box\": {\"kivclass\": \"viewtestbox\"}}], "
              "\"preview_image\": [{\"nested\": 1}, [2, 3]]}");
    const short folder = posix_folder_id(tree.path("protos"));
    prototype_initfrom(&folder, 1);
    // Two files list the same class. Both entries belong in All, but the prototype category is
    // made for the class, so it may appear once and hold a single entry of the class itself.
    palette_file("a.json", patcher({entry("viewtestbox")}));
    palette_file("b.json", patcher({entry("viewtestbox", "\"palette_caption\": \"again\"")}));
    start();
    EXPECT_EQ(in("All"), Names({"viewtestbox", "viewtestbox"}));
    EXPECT_EQ(in("viewtestbox"), Names({"viewtestbox", "Odd"}));
    const t_atom switched = ask("specialclick", nullptr, shown(0));
    ASSERT_EQ(atom_getlong(&switched), 1);
    ASSERT_EQ(state().shown.size(), 2u);
    // A preview of no plain values gives the generic picture.
    EXPECT_EQ(object_attr_getsym(shown(1), S("pic")), S("generic.svg"));
}

TEST_F(PaletteTest, TheTabBarTakesTheMouseAndATabActionBoxSwitchesCategory)
{
    palette_file("ui.json",
                 patcher({entry("viewtestbox", "\"palette_category\": [\"Math\"], "
                                               "\"palette_caption\": \"swatch\"")}));
    start();
    t_object* tabs = state().tabs;
    ASSERT_NE(tabs, nullptr);
    // The answer of -1 differs from the 0 a refused click gives: the tab bar handles the mouse
    // itself.
    const t_atom click = ask("clickaction", nullptr, tabs);
    EXPECT_EQ(atom_getlong(&click), -1);
    // The clue texts have to be read before tracking, or there would be no description for the tab
    // bar to show.
    ASSERT_EQ(jclue_readfile("kivclues.json", posix_folder_id(KIV_INTERFACES_DIR)), 0);
    const t_atom track = ask("trackaction", nullptr, tabs);
    EXPECT_EQ(atom_getsym(&track), S("__track__"));
    EXPECT_STREQ(jclue_lasttext(), "Category: Show the objects of this category.");
    const t_atom over = ask("trackaction", nullptr, shown(0));
    // Over a picture the same message answers with its caption instead of the special symbol given
    // for the tab bar.
    EXPECT_EQ(atom_getsym(&over), S("swatch"));
    // A box without an action that names a category shows it.
    t_object* b = newobject_sprintf(palettepatcher,
                                    "@kivclass viewtestbox @patching_rect 400 200 20 20");
    ASSERT_NE(b, nullptr);
    t_atom name;
    atom_setsym(&name, S("Math"));
    // This attribute, with no palette_action beside it, is what makes the box switch the category
    // when clicked.
    ASSERT_EQ(object_addattr_atoms(b, "palette_tab_action", "symbol", 768, 1, &name), 0);
    const t_atom tabclick = ask("clickaction", nullptr, b);
    // Answers 0, as a refused click does, so the switch itself is seen in the current category.
    EXPECT_EQ(atom_getlong(&tabclick), 0);
    EXPECT_EQ(state().current, S("Math"));
    EXPECT_EQ(state().shown.size(), 1u);
    // The box itself stays: only pictures and comments go with a switch.
    bool stays = false;
    // Looks for the box by its address and does not read from it, so a box that was freed by the
    // switch would be found missing, not touched.
    for (t_object* o = jpatcher_get_firstobject(palettepatcher); o; o = jbox_get_nextobject(o))
        stays = stays || o == b;
    EXPECT_TRUE(stays);
}
