// colour_selector_test.cpp: the colour picker drawn into an image, its
// number formats and alpha handling, storing a swatch, the swatch file as
// outside input, and the colorselector box with its panel.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "graphics/colour_panel.h"
#include "graphics/colour_selector.h"
#include "shell/kiv_application.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/json.h"
#include "kiv/objects.h"
#include "kiv/object_attributes.h"
#include "kiv/paths.h"
#include "kiv/preferences.h"
#include "kiv/symbols.h"
#include "files/temp_tree.h"
#include "patcher/test_patcher.h"

// Exercises the colour picker without opening a window: components are laid out, drawn into images
// and driven by direct calls while the fixture keeps the toolkit initialised. The swatch table is
// shared by all pickers in the process, so the fixture resets it before and after each test; the
// tests then follow it from a click to the preferences file and from a file back into the table.
// The last test places a colorselector box in a patcher, gives it a small view and panel object,
// and checks that a list sent to the box reaches both the picker and the panel.
extern "C" ColourSelectorWithSwatches* colorselector_getselector(t_object* box);

namespace {

void keep(const juce::Image& image, const char* name)
{
    juce::File folder(KIV_GRAPHICS_PICTURES);
    folder.createDirectory();
    juce::File file = folder.getChildFile(juce::String(name) + ".png");
    // A FileOutputStream on an existing file writes after its old contents, so an earlier picture
    // has to go first.
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(image, out);
}

struct Changes : juce::ChangeListener {
    int count = 0;
    void changeListenerCallback(juce::ChangeBroadcaster*) override { count++; }
};

short prefs_folder()
{
    short path = 0;
    // EXPECT and not ASSERT, because ASSERT needs a function that returns void; after a failure
    // the caller goes on with folder 0.
    EXPECT_EQ(preferences_path("", 1, &path), 0);
    return path;
}

// The preferences folder is $XDG_CONFIG_HOME/Kiv.
std::string prefs_file(const char* name)
{
    const char* config = getenv("XDG_CONFIG_HOME");
    const char* home = getenv("HOME");
    // An empty XDG_CONFIG_HOME counts as unset, and the base is then .config under HOME.
    std::string base = config && *config ? config : std::string(home ? home : "") + "/.config";
    return base + "/Kiv/" + name;
}

// Builds the text of a swatch file with count copies of entry; a count of 2 gives
// {"swatches":[E,E]}.
std::string swatch_list(int count, const char* entry)
{
    std::string text = R"({"swatches":[)";
    for (int i = 0; i < count; i++)
        text += std::string(i ? "," : "") + entry;
    return text + "]}";
}

// Without DISPLAY the toolkit connects to ":0.0", which may be another
// run's server that goes away mid-test; a name that cannot connect keeps
// these drawing tests off every server.
struct NoStrayDisplay {
    NoStrayDisplay()
    {
        const char* d = std::getenv("DISPLAY");
        // A DISPLAY that is already set is left alone. The replacement stays for the rest of the
        // process.
        if (!d || !*d)
            setenv("DISPLAY", ":kiv-no-display", 1);
    }
};

class ColourPicker : public ::testing::Test {
protected:
    // Tests run side by side in processes of their own and share the
    // preferences folder: only the one that writes the swatch file touches it.
    void SetUp() override { swatches_reset(); }
    void TearDown() override { swatches_reset(); }
    // Members are constructed in order, so this has to stand before gui_: the variable must be set
    // by the time the toolkit starts.
    NoStrayDisplay display_;
    juce::ScopedJuceInitialiser_GUI gui_;
};

TEST_F(ColourPicker, LayoutDrawsThePreviewAndTheFirstSwatches)
{
    // The application's look is the default one once it has started.
    juce::LookAndFeel::setDefaultLookAndFeel(&KivApplication::lookAndFeel());
    ColourSelectorWithSwatches picker(31, 4, 7);
    picker.setCurrentColour(juce::Colour(200, 30, 40), true);
    picker.setBoxMode(true);
    picker.resized();
    // At scale 1 a pixel of the image has the same coordinates as a point of the picker, which the
    // lookups below depend on.
    juce::Image image = picker.createComponentSnapshot(picker.getLocalBounds(), true, 1.f);
    keep(image, "colour_picker");
    // The preview starts at 8 and is 22 high; another 8 below it makes 38.
    EXPECT_EQ(picker.getTopSpace(), 38);
    ASSERT_NE(picker.getPreview(), nullptr);
    EXPECT_EQ(picker.getPreview()->getBounds(), juce::Rectangle<int>(8, 8, 284, 22));
    struct Point {
        int x, y;
        juce::Colour colour;
    };
    // Usable once resized() has given the swatches their bounds.
    auto centre = [&](int i) { return picker.getSwatch(i)->getBounds().getCentre(); };
    const Point points[] = {
        {10, 10, juce::Colour(200, 30, 40)},
        {290, 28, juce::Colour(200, 30, 40)},
        {centre(0).x, centre(0).y, juce::Colours::black},
        {centre(1).x, centre(1).y, juce::Colours::white},
    };
    for (const auto& p : points)
        EXPECT_EQ(image.getPixelAt(p.x, p.y).getARGB(), p.colour.getARGB()) << p.x << "," << p.y;
    // Gives the toolkit its own default look again, so that later tests in this process do not
    // draw with the application's.
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}

TEST_F(ColourPicker, SliderTextFollowsTheDisplayMode)
{
    JColourSelector picker(JColourSelector::showSliders, 4, 7);
    JColourComponentSlider* red = picker.getSlider(0);
    ASSERT_NE(red, nullptr);
    struct Case {
        int mode;
        double value;
        const char* shown;
        const char* typed;
        double read;
    };
    // Mode 1 shows 0 to 255 in decimal, mode 2 a fraction of 255 and mode 3 hexadecimal. In mode
    // 2, 128 / 255 prints as 0.50, and a typed 2 would be 510, which is held to 255. Lower-case
    // hex digits are accepted.
    const Case cases[] = {
        {2, 128, "0.50", "2", 255}, {2, 0, "0.00", "-1", 0}, {3, 255, "FF", "7f", 127},
        {1, 17, "17", "300", 255},
    };
    for (const auto& c : cases) {
        picker.setDisplayMode(c.mode);
        EXPECT_EQ(red->getTextFromValue(c.value), c.shown) << c.mode;
        EXPECT_DOUBLE_EQ(red->getValueFromText(c.typed), c.read) << c.mode << " " << c.typed;
    }
}

TEST_F(ColourPicker, WithoutAlphaColoursStayOpaqueAndTheAlphaSliderIsHidden)
{
    JColourSelector plain(JColourSelector::showSliders, 4, 7);
    plain.setCurrentColour(juce::Colour(10, 20, 30).withAlpha((juce::uint8)128), false);
    EXPECT_EQ(plain.getCurrentColour().getAlpha(), 255);
    // The alpha slider exists even without showAlpha; it is hidden, not left out.
    EXPECT_FALSE(plain.getSlider(3)->isVisible());
    JColourSelector alpha(JColourSelector::showSliders | JColourSelector::showAlpha, 4, 7);
    alpha.setCurrentColour(juce::Colour(10, 20, 30).withAlpha((juce::uint8)128), false);
    EXPECT_EQ(alpha.getCurrentColour().getAlpha(), 128);
    EXPECT_TRUE(alpha.getSlider(3)->isVisible());
}

TEST_F(ColourPicker, OnlyARealChangeIsAnnounced)
{
    JColourSelector picker(JColourSelector::showSliders, 4, 7);
    Changes changes;
    picker.addChangeListener(&changes);
    // Delivers whatever adding the listener or building the picker left pending, so that the count
    // really starts from 0.
    picker.dispatchPendingMessages();
    changes.count = 0;
    struct Step {
        juce::Colour colour;
        bool suppress;
        // The running total after the step, not the number of changes the step itself makes.
        int total;
    };
    const Step steps[] = {
        {juce::Colours::red, false, 1},
        {juce::Colours::red, false, 1},   // the present colour
        {juce::Colours::blue, true, 1},   // suppressed
        {juce::Colours::green, false, 2}, // the next one is heard again
    };
    for (const auto& s : steps) {
        picker.setCurrentColour(s.colour, s.suppress);
        // Change messages are asynchronous and several pending ones merge into one, so each step
        // is delivered before the next.
        picker.dispatchPendingMessages();
        EXPECT_EQ(changes.count, s.total);
    }
    // changes is destroyed before picker, being declared later, and must not stay registered with
    // it.
    picker.removeChangeListener(&changes);
}

TEST_F(ColourPicker, StoringASwatchEndsStoringAndShutdownWritesTheTable)
{
    ColourSelectorWithSwatches picker(31, 4, 7);
    picker.resized();
    picker.setCurrentColour(juce::Colour(1, 2, 3), true);
    // The synchronous notification makes the button's effect complete on return, so storing mode
    // can be checked at once.
    picker.getModeButton(3)->setToggleState(true, juce::sendNotificationSync);
    ASSERT_TRUE(picker.getStoringMode());
    // In storing mode a click puts the current colour into the swatch and leaves the mode.
    picker.getSwatch(4)->click();
    EXPECT_FALSE(picker.getStoringMode());
    EXPECT_FALSE(picker.getModeButton(3)->getToggleState());
    EXPECT_TRUE(swatches_isdirty());
    EXPECT_EQ(picker.getSwatchColour(4), juce::Colour(1, 2, 3));

    swatches_shutdown();
    t_dictionary* d = nullptr;
    ASSERT_EQ(dictionary_read("swatches.kivswatches", prefs_folder(), &d), 0);
    long ac = 0;
    t_atom* av = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, gensym("swatches"), &ac, &av), 0);
    // The whole table is written, not just the swatch that changed.
    EXPECT_EQ(ac, 56);
    auto* fifth = (t_dictionary*)atom_getobj(av + 4);
    long cc = 0;
    t_atom* cv = nullptr;
    ASSERT_EQ(dictionary_getatoms(fifth, gensym("color"), &cc, &cv), 0);
    ASSERT_EQ(cc, 4);
    // Item 2 is blue, stored as 3 / 255, about 0.01176; the tolerance allows for digits lost in
    // the file.
    EXPECT_NEAR(atom_getfloat(cv + 2), 3 / 255.0, 1e-6);
    // Freed after the last use of the atoms and of the fifth entry, which were obtained from it.
    object_free(d);
    // The preferences folder is shared, so the file must not stay behind for other runs to load.
    std::remove(prefs_file("swatches.kivswatches").c_str());
}

TEST_F(ColourPicker, ASwatchFileIsReadAsOutsideInput)
{
    TempTree tree;
    const short folder = posix_folder_id(tree.path(""));
    struct Case {
        const char* name;
        std::string text;
        long result;
        t_jrgba first, second;
    };
    const t_jrgba black{0, 0, 0, 1}, white{1, 1, 1, 1}, grey{0.5, 0.5, 0.5, 1};
    // A file that cannot be used leaves the default black and white in place. In the last case the
    // entry's position picks the slot: the two-number entry is skipped and slot 0 stays black, yet
    // the next still goes to slot 1, with 2 and -1 held to 1 and 0. Odd entries do not make the
    // read fail.
    const Case cases[] = {
        {"seventy entries, 56 used", swatch_list(70, R"({"color":[0.5,0.5,0.5,1]})"), 0, grey, grey},
        {"unparsable", "{not json", -1, black, white},
        {"no list", R"({"other":1})", -1, black, white},
        {"short and odd entries skipped, values clamped",
         R"({"swatches":[{"color":[0.5,0.5]},{"color":[2,-1,0.5,1]},7]})", 0, black, {1, 0, 0.5, 1}},
    };
    for (const auto& c : cases) {
        // Without this the grey from the first case would still be there when the failing cases
        // look for the defaults.
        swatches_reset();
        // The distance from the start of the array is the case's index, giving each case a file
        // name of its own; c has to be a reference for this.
        const std::string name = std::string("case") + std::to_string(&c - cases) + ".kivswatches";
        tree.file(name, c.text);
        EXPECT_EQ(swatches_read(name.c_str(), folder), c.result) << c.name;
        const t_jrgba* t = swatches_palette();
        for (int i = 0; i < 2; i++) {
            const t_jrgba& want = i ? c.second : c.first;
            EXPECT_DOUBLE_EQ(t[i].red, want.red) << c.name << " " << i;
            EXPECT_DOUBLE_EQ(t[i].green, want.green) << c.name << " " << i;
            EXPECT_DOUBLE_EQ(t[i].blue, want.blue) << c.name << " " << i;
        }
        // Entries past what the file holds keep their colours.
        EXPECT_DOUBLE_EQ(t[55].red, &c == cases ? 0.5 : 0.741176) << c.name;
    }
}

// ---- the box ----

struct looktest_view {
    t_object ob;
    juce::Component* component;
};

// Keeps the component the box hands over, without taking ownership. The arguments arrive unchecked
// under A_CANT, so this signature must match the sender's.
void looktest_view_contain(looktest_view* v, t_object*, juce::Component* c) { v->component = c; }

struct looktest_panel {
    t_object ob;
    // A pointer because object_alloc runs no C++ constructors, so a vector held here directly
    // would not be constructed.
    std::vector<std::vector<double>>* got;
};

void looktest_panel_colorchanged(looktest_panel* p, const double* rgba)
{
    p->got->push_back({rgba[0], rgba[1], rgba[2], rgba[3]});
}

template <class T>
T* make_object(const char* name, void (*setup)(t_class*))
{
    // The class is registered on the first use of a name, so setup runs once. A name must stay
    // with one T, since the object size is fixed at that point.
    t_class* c = class_findbyname(gensym("nobox"), gensym(name));
    if (!c) {
        c = class_new(name, nullptr, nullptr, (long)sizeof(T), nullptr, 0, 0);
        setup(c);
        class_register(gensym("nobox"), c);
    }
    return (T*)object_alloc(c);
}

TEST_F(ColourPicker, AColorselectorBoxShowsAListAndTellsItsPanel)
{
    colorpanel_initclass();
    TestPatcher p;
    ASSERT_NE(p.obj, nullptr);
    t_object* box = newobject_sprintf(p.obj, "@kivclass colorselector @patching_rect 0 0 300 420");
    ASSERT_NE(box, nullptr);
    auto* view = make_object<looktest_view>("looktest_view", [](t_class* c) {
        class_addmethod(c, (method)looktest_view_contain, "setcontainedcomponent", A_CANT, 0);
    });
    auto* panel = make_object<looktest_panel>("looktest_panel", [](t_class* c) {
        class_addmethod(c, (method)looktest_panel_colorchanged, "colorchanged", A_CANT, 0);
    });
    std::vector<std::vector<double>> got;
    // Set before the box learns of the panel, whose method writes through this pointer.
    panel->got = &got;
    view->component = nullptr;
    // Showing the box in a view is what gets its picker handed to that view; the selector is asked
    // for afterwards.
    object_method(box, gensym("newpatcherview"), view);
    object_method(box, gensym("setpanel"), panel);
    ColourSelectorWithSwatches* sel = colorselector_getselector(box);
    ASSERT_NE(sel, nullptr);
    EXPECT_EQ(view->component, sel);

    t_atom list[4];
    atom_setlong(list, 1);
    atom_setlong(list + 1, 0);
    atom_setlong(list + 2, 0);
    atom_setlong(list + 3, 1);
    typedmess(box, gensym("list"), 4, list);
    EXPECT_EQ(sel->getCurrentColour(), juce::Colour(255, 0, 0));
    // One list makes one call to the panel, complete by the time typedmess returns. The panel gets
    // components from 0 to 1 where the picker holds 255.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (std::vector<double>{1, 0, 0, 1}));
    // Fewer than four numbers are no colour.
    typedmess(box, gensym("list"), 3, list);
    EXPECT_EQ(got.size(), 1u);

    // The box is told that the view is going while the view and the picker still exist.
    object_method(box, gensym("freepatcherview"), view);
    // The view merely stored the pointer, so the test deletes the picker, and does so before
    // freeing the view it reads the pointer from.
    delete view->component;
    object_free(view);
    object_free(panel);
}

}  // namespace
