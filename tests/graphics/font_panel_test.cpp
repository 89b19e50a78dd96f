// font_panel_test.cpp: picks from the font panel reaching boxes as one edit,
// a text window's colour set directly, and the recent list file.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/kiv_internal.h"
#include "graphics/font_panel.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jpatchercontroller.h"
#include "kiv/json.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/preferences.h"
#include "kiv/symbols.h"
#include "patcher/test_patcher.h"
#include "shell/panels.h"

namespace {

// Drives the font panel as a user's pick would and checks what reaches its targets. A test names
// the targets with fontpanel_settargets, sends a pick through cocoa_utils_fontpanel_handle_change
// and reads the attributes back from the boxes, the text window or the kiv object. The two small
// classes here serve as targets, while the fixture sets the same starting selection before each
// test and detaches the targets after it. The recent list belongs to the panel, so a test compares
// it with its count before the pick.
t_symbol* S(const char* s) { return gensym(s); }

// A box with the text field's font attributes that counts fontinfochanged.
struct looktest_fontbox {
    // Has to stay the first field, because one pointer is used as the object, as its t_jbox and as
    // this struct.
    t_jbox b;
    long infochanged;
};

t_class* s_fontbox = nullptr;

void* fontbox_new(t_symbol*, long ac, t_atom* av)
{
    t_dictionary* d = object_dictionaryarg(ac, av);
    if (!d)
        return nullptr;
    auto* x = (looktest_fontbox*)object_alloc(s_fontbox);
    if (jbox_new(&x->b, JBOX_TEXTFIELD, ac, av) != 0) {
        object_free(x);
        return nullptr;
    }
    // Cleared before the attributes are applied, so that a message arriving while they are set
    // would still be counted.
    x->infochanged = 0;
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

void fontbox_free(looktest_fontbox* x) { jbox_free(&x->b); }
void fontbox_infochanged(looktest_fontbox* x) { x->infochanged++; }

void fontbox_initclass()
{
    // SetUp calls this before each test, and the class is to be registered only once in a process.
    if (s_fontbox)
        return;
    t_class* c = class_new("looktest_fontbox", (method)fontbox_new, (method)fontbox_free,
                           (long)sizeof(looktest_fontbox), nullptr, A_GIMME, 0);
    // Marks the class as built from a dictionary, which is what fontbox_new looks for in its
    // arguments.
    c->c_flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, JBOX_TEXTFIELD);
    class_addmethod(c, (method)fontbox_infochanged, "fontinfochanged", A_CANT, 0);
    class_addmethod(c, (method)jbox_notify, "notify", A_CANT, 0);
    class_register(S("box"), c);
    s_fontbox = c;
}

// A text window as the client windows are: attributes added by the panel.
struct looktest_textwindow {
    t_object ob;
    double textcolor[4];
};

t_class* textwindow_class()
{
    static t_class* c = nullptr;
    if (!c) {
        c = class_new("looktest_textwindow", nullptr, nullptr, (long)sizeof(looktest_textwindow),
                      nullptr, 0, 0);
        // The attribute reads and writes the four doubles in place through this offset, so type,
        // count and field must agree.
        class_addattr(c, attr_offset_array_new("textcolor", S("float64"), 4, 0, nullptr, nullptr, 0,
                                               offsetof(looktest_textwindow, textcolor)));
        // Comes before registration and adds the attributes the colour test reads back, such as
        // fontname and fontpanel_isclientwindow.
        fontpanel_clientwindow_initclass(c);
        class_register(S("nobox"), c);
    }
    return c;
}

std::string prefs_file(const char* name)
{
    const char* config = getenv("XDG_CONFIG_HOME");
    const char* home = getenv("HOME");
    // An empty XDG_CONFIG_HOME counts as unset. With it set to /tmp/c the result is
    // /tmp/c/Kiv/NAME, and with only HOME=/home/u it is /home/u/.config/Kiv/NAME.
    std::string base = config && *config ? config : std::string(home ? home : "") + "/.config";
    return base + "/Kiv/" + name;
}

class FontPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes first, since the class registration below needs the object system running.
        m_obj_init();
        fontpanel_reset();
        fontbox_initclass();
        const t_jrgba black{0, 0, 0, 1};
        cocoa_utils_fontpanel_setselection("Arial", &black, 0, 0, 12);
    }
    void TearDown() override
    {
        // Boxes made in a test body are already gone here, so the panel must let go of its targets
        // before anything else uses them.
        fontpanel_settargets(0, nullptr, nullptr);
        fontpanel_reset();
    }
};

long recent_count(t_symbol* name = nullptr)
{
    t_dictionary* d = fontpanel_getrecent();
    if (!d)
        return -1;
    // With a name the answer is whether it is listed, 1 or 0; without one it is the number of
    // entries, or -1 when there is no list.
    return name ? dictionary_hasentry(d, name) : (long)dictionary_getentrycount(d);
}

TEST_F(FontPanel, APickChangesTheOddBoxInOneEditAndTellsEveryTarget)
{
    TestPatcher p;
    std::vector<looktest_fontbox*> boxes;
    // Two boxes already have the font that will be picked, so only the third has anything to
    // change.
    for (const char* font : {"Courier", "Courier", "Arial"})
        boxes.push_back((looktest_fontbox*)newobject_sprintf(
            p.obj, "@kivclass looktest_fontbox @patching_rect 0 0 80 20 @fontname %s", font));
    std::vector<t_atom> targets(3);
    for (size_t i = 0; i < 3; i++) {
        ASSERT_NE(boxes[i], nullptr);
        atom_setobj(&targets[i], boxes[i]);
    }
    fontpanel_settargets(3, targets.data(), nullptr);
    const long before = recent_count();
    cocoa_utils_fontpanel_handle_change("Courier", 12, nullptr);
    for (auto* b : boxes) {
        EXPECT_EQ(object_attr_getsym(b, S("fontname")), S("Courier"));
        // The first two boxes must be told as well, although their font stays the same; at least
        // once is enough.
        EXPECT_GE(b->infochanged, 1);
    }
    EXPECT_EQ(recent_count(), before + 1);
    EXPECT_EQ(recent_count(S("Courier")), 1);
    // One edit: undoing it puts back the third box alone.
    t_object* controller = jpatcher_get_controller(p.obj);
    ASSERT_NE(controller, nullptr);
    jpatchercontroller_undo(controller);
    EXPECT_EQ(object_attr_getsym(boxes[0], S("fontname")), S("Courier"));
    EXPECT_EQ(object_attr_getsym(boxes[1], S("fontname")), S("Courier"));
    EXPECT_EQ(object_attr_getsym(boxes[2], S("fontname")), S("Arial"));
    // The same font again joins the list no more.
    cocoa_utils_fontpanel_handle_change("Courier", 12, nullptr);
    EXPECT_EQ(recent_count(), before + 1);
}

TEST_F(FontPanel, ATextWindowGetsItsColourDirectly)
{
    auto* w = (looktest_textwindow*)object_alloc(textwindow_class());
    // Starts from transparent black, so that the red and alpha checked below can only come from
    // the pick.
    for (double& c : w->textcolor)
        c = 0;
    EXPECT_EQ(object_attr_getlong(w, S("fontpanel_isclientwindow")), 1);
    t_atom a;
    atom_setobj(&a, w);
    fontpanel_settargets(1, &a, nullptr);
    const t_jrgba red{1, 0, 0, 1};
    cocoa_utils_fontpanel_handle_change("Arial", 12, &red);
    EXPECT_EQ(w->textcolor[0], 1.0);
    EXPECT_EQ(w->textcolor[3], 1.0);
    EXPECT_EQ(object_attr_getsym(w, S("fontname")), S("Arial"));
    // Detached before the window is freed, or the panel would still hold a pointer to it until
    // TearDown.
    fontpanel_settargets(0, nullptr, nullptr);
    object_free(w);
}

TEST_F(FontPanel, AFixedWidthTargetKeepsItsFontWhenAProportionalOneIsPicked)
{
    const t_jrgba black{0, 0, 0, 1};
    // Replaces the Arial selection from SetUp with Courier and passes 1 where SetUp passes 0; in
    // this state the pick of Arial must change nothing.
    cocoa_utils_fontpanel_setselection("Courier", &black, 1, 0, 12);
    t_object* kiv = S("kiv")->thing;
    object_attr_setsym(kiv, S("fontpanelfontname"), S("Courier"));
    cocoa_utils_fontpanel_handle_change("Arial", 12, nullptr);
    EXPECT_STREQ(cocoa_utils_fontpanel_selectedname(), "Courier");
    EXPECT_EQ(object_attr_getsym(kiv, S("fontpanelfontname")), S("Courier"));
}

// The only test that writes the lists: tests run side by side in processes
// of their own and share the preferences folder.
TEST_F(FontPanel, TwoHundredFontsGiveTwoHundredKeys)
{
    std::remove(prefs_file("recentfonts.kivfonts").c_str());
    // Follows the removal, so that the panel does not go on with a list from an earlier file.
    fontpanel_reset();
    for (int i = 0; i < 200; i++)
        fontpanel_addrecent(S(("Looktest Font " + std::to_string(i)).c_str()));
    // A repeated name and an empty one must add nothing, which is why the count below is 200 and
    // not 202.
    fontpanel_addrecent(S("Looktest Font 7"));
    fontpanel_addrecent(S(""));
    // The lists have to be written out before the file can be read back below.
    fontpanel_shutdown();
    t_dictionary* d = nullptr;
    short path = 0;
    ASSERT_EQ(preferences_path("", 0, &path), 0);
    ASSERT_EQ(dictionary_read("recentfonts.kivfonts", path, &d), 0);
    EXPECT_EQ(dictionary_getentrycount(d), 200);
    object_free(d);
    std::remove(prefs_file("recentfonts.kivfonts").c_str());
    std::remove(prefs_file("favoritefonts.kivfonts").c_str());
}

}  // namespace
