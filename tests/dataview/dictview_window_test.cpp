// dictview_window_test.cpp: a dvwindow in a locked patcher in a real window:
// double-clicked open, brought back rather than opened again, and reading
// a file while its window shows.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "dataview/dictview.h"
#include "dataview/dictview_fixture.h"
#include "kiv/atoms.h"
#include "kiv/jbox.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "support/post_capture.h"
#include "support/queue_drain.h"
#include "view/view_fixture.h"
#include "windows/window_fixture.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

std::string fixture(const char* name)
{
    return std::string(KIV_FIXTURES_DIR) + "/dictview/" + name;
}

// The showing windows titled "Dictionary".
std::vector<juce::Component*> dictionary_windows()
{
    std::vector<juce::Component*> out;
    auto& desktop = juce::Desktop::getInstance();
    // The desktop lists top-level components, so a view nested in another window is not counted. A
    // hidden window fails isShowing(), which lets the tests wait for a close by waiting for an
    // empty list.
    for (int i = 0; i < desktop.getNumComponents(); ++i) {
        juce::Component* c = desktop.getComponent(i);
        if (c->isShowing() && c->getName() == "Dictionary")
            out.push_back(c);
    }
    return out;
}

// Two spaces of indent are one level: exciting (2) holds the rows 1 and 2, and 1 holds colour and
// size. Lists are compared whole, so order and number text (7.50, not 7.5) count too.
const std::vector<std::string> k_sample = {
    "name: sample", "count: 3", "ratio: 0.75", "plain: 7 seven 7.50 -7", "exciting (2)", "  1",
    "    colour: green", "    size: 12", "  2: 38", "nested", "  level: 1", "  note: top",
    "  inner", "    level: 2", "    note: between", "    inner", "      level: 3",
    "      note: deepest",
};

// open() must run before the other helpers, as it sets box and object and shows the view the mouse
// acts on.
struct DictWindow : ShownViewTest {
    void open()
    {
        dictionaryview_initclass();
        box = make_box_text(p.obj, "w", "dvwindow", 20, 20);
        ASSERT_NE(box, nullptr);
        object = jbox_get_object(box);
        ASSERT_NE(object, nullptr);
        ASSERT_EQ(object_classname(object), S("dvwindow"));
        openView(false);
        drain_queue();
    }
    void double_click()
    {
        // this-> is needed: the local at is already in scope in its own initializer and hides the
        // method. The box's corner is at (20, 20), so the point is 20 right of it and 10 below.
        juce::Point<float> at = this->at(40, 30);
        // The pointer first arrives with no button down; both clicks then land on the same point,
        // as JUCE counts a double click only for presses close in place and time.
        mouse(at, {}, 0);
        for (int i = 0; i < 2; ++i) {
            mouse(at, {}, juce::ModifierKeys::leftButtonModifier);
            mouse(at, {}, 0);
        }
    }
    // The dictionary view of the one window, once it shows.
    DictionaryViewComponent* shown()
    {
        // Null for no window and for two alike, so a wait on shown() also fails if a double click
        // opened a second window.
        std::vector<juce::Component*> windows = dictionary_windows();
        return windows.size() == 1 ? dictview_find(windows[0]) : nullptr;
    }
    void read(const char* path)
    {
        t_atom a;
        atom_setsym(&a, S(path));
        object_method_typed(object, S("read"), path[0] ? 1 : 0, &a, nullptr);
    }

    t_object* box = nullptr;
    t_object* object = nullptr;
};

}  // namespace

TEST_F(DictWindow, ADoubleClickOpensOneWindowAndTheNextBringsItBack)
{
    open();
    ASSERT_TRUE(dictionary_windows().empty());
    double_click();
    ASSERT_TRUE(pump_until([&] { return shown() && shown()->isShowing(); }));
    juce::Component* first = dictionary_windows()[0];
    EXPECT_EQ(dictview_lines(shown()), k_sample);
    double_click();
    // The patcher comes to the front later, from the queue.
    drain_queue();
    std::vector<juce::Component*> windows = dictionary_windows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0], first);
    // The box fills the window's canvas.
    DictionaryViewComponent* tree = shown();
    juce::TreeViewItem* fifth = tree->getTree().getItemOnRow(4);
    ASSERT_NE(fifth, nullptr);
    // Layout and row components can arrive with later messages. A picture taken before the fifth
    // row has its component could lack the rows whose pixels are checked.
    ASSERT_TRUE(pump_until([&] {
        return tree->getWidth() > 500 && tree->getHeight() > 300
               && tree->getTree().getItemComponent(fifth) != nullptr;
    }));
    // At scale 1.0 a picture pixel is a component pixel, so row 3 is sampled at (2, 61): 20 pixels
    // a row and one below its top edge. Odd rows are tinted, even ones white.
    juce::Image picture = tree->createComponentSnapshot(tree->getLocalBounds(), true, 1.0f);
    viewtest_save_picture(picture, "dvwindow_sample.png");
    // Each row kind, once shown: the window paints them itself.
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(picture.getPixelAt(2, 20 * row + 1),
                  row & 1 ? juce::Colour(243, 246, 250) : juce::Colours::white)
            << row;
}

TEST_F(DictWindow, ReadingAFileWhileTheWindowShowsHandsTheBoxTheNewDictionary)
{
    open();
    double_click();
    ASSERT_TRUE(pump_until([&] { return shown() && shown()->isShowing(); }));
    struct Read {
        const char* name;
        std::string path;
        std::vector<std::string> lines;
        std::vector<std::string> errors;
    };
    const std::vector<std::string> from_file = {"title: \"read from a file\"", "exciting (2)", "  1",
                                                "    inside: 1", "  2: 38"};
    // The order matters: both failing files come while the sample is still held, so k_sample
    // proves that nothing was replaced. The last case reads the same file again over its own
    // result.
    const Read cases[] = {
        {"a missing file leaves the dictionary", fixture("missing.json"), k_sample,
         {"file not found: " + fixture("missing.json")}},
        {"a file that does not parse leaves it too", fixture("broken.json"), k_sample, {}},
        {"a file read shows at once", fixture("read.json"), from_file, {}},
        {"and again, freeing the last", fixture("read.json"), from_file, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PostCapture posts;
        read(c.path.c_str());
        // Checked with no pumping in between: the tree has to be up to date when read returns.
        EXPECT_EQ(dictview_lines(shown()), c.lines);
        std::vector<std::string> errors;
        // Posts from other classes are dropped, so the empty list for broken.json means no message
        // from dvwindow, not silence.
        for (const auto& l : posts.lines())
            if (l.classname == "dvwindow")
                errors.push_back(l.text);
        EXPECT_EQ(errors, c.errors);
    }
    // A second view of the window's patcher builds its tree from the
    // dictionary the box borrows now.
    DictionaryViewComponent* first = shown();
    auto* windowbox = first->findParentComponentOfClass<BoxComponent>();
    ASSERT_NE(windowbox, nullptr);
    t_atom args[2];
    atom_setobj(args, first->findParentComponentOfClass<PatcherComponent>()->patcher);
    atom_setsym(args + 1, S(""));
    // With a second view on the same patcher, the lookup below has to give a component other than
    // the first view's.
    auto* second = (t_object*)object_new_typed(S("nobox"), S("patcherview"), 2, args);
    ASSERT_NE(second, nullptr);
    DictionaryViewComponent* again = dictview_getcomponent(windowbox->getObject());
    ASSERT_NE(again, first);
    EXPECT_EQ(dictview_lines(again), from_file);
    object_free(second);
    // Closed as its close button closes it, another window shows the file's
    // dictionary.
    auto* window = dynamic_cast<juce::DocumentWindow*>(dictionary_windows()[0]);
    ASSERT_NE(window, nullptr);
    window->closeButtonPressed();
    ASSERT_TRUE(pump_until([&] { return dictionary_windows().empty(); }));
    double_click();
    ASSERT_TRUE(pump_until([&] { return shown() && shown()->isShowing(); }));
    EXPECT_EQ(dictview_lines(shown()), from_file);
}

TEST_F(DictWindow, AResizedWindowFitsItsBoxAndTheNextOpensAtItsSize)
{
    open();
    double_click();
    ASSERT_TRUE(pump_until([&] { return shown() && shown()->isShowing(); }));
    auto* window = dynamic_cast<juce::DocumentWindow*>(dictionary_windows()[0]);
    ASSERT_NE(window, nullptr);
    auto* canvas = shown()->findParentComponentOfClass<PatcherComponent>();
    ASSERT_NE(canvas, nullptr);
    // The window's frame takes part of its size, so the test compares with the old canvas width
    // and not with a computed one.
    const int before = canvas->getWidth();
    window->setSize(window->getWidth() - 60, window->getHeight() - 40);
    DictionaryViewComponent* tree = shown();
    ASSERT_TRUE(pump_until([&] {
        return canvas->getWidth() < before && tree->getWidth() == canvas->getWidth()
               && tree->getHeight() == canvas->getHeight();
    }));
    // Copied before the close, since the canvas goes with its window.
    const juce::Rectangle<int> size = canvas->getLocalBounds();
    window->closeButtonPressed();
    ASSERT_TRUE(pump_until([&] { return dictionary_windows().empty(); }));
    double_click();
    ASSERT_TRUE(pump_until([&] { return shown() && shown()->isShowing(); }));
    // The old pointer belonged to the closed window, so the canvas is found afresh.
    canvas = shown()->findParentComponentOfClass<PatcherComponent>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->getLocalBounds(), size);
    EXPECT_EQ(shown()->getLocalBounds(), size) << "the box fills it";
}
