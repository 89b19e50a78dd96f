// plugin_editor_test.cpp: the editor window of a plug-in hosted by
// "jpluginwrapper" (the in-tree VST3 test plug-in), a real window under the
// window manager.

#include "windows/window_fixture.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/kiv_internal.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/classes.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "params/audio_glue.h"

namespace {

// Looks the method up by name and calls it through a function type built from the argument types
// as they were passed. Those types must therefore match what the method expects: callers write 0L
// where it takes a long, since a plain 0 would be passed as an int. When the lookup fails, the
// expectation reports the name and a default value of R is returned, so the test goes on without
// calling through null.
template <typename R, typename... A>
R call(t_object* x, const char* name, A... args)
{
    // The step through void (*)(void) marks the change of function type as deliberate and avoids a
    // compiler warning about incompatible function casts.
    auto fn = (R(*)(t_object*, A...))(void (*)(void))object_getmethod(x, gensym(name));
    EXPECT_NE(fn, nullptr) << name;
    return fn ? fn(x, args...) : R();
}

class PluginEditor : public ::testing::Test {
protected:
    // Leaves the test with an owner and a wrapper but no window; a test that needs one calls
    // "openeditor" itself and waits for shown().
    void SetUp() override
    {
        release_stale_mouse_buttons();
        // The class is made and registered once, on the first SetUp; later tests in the same
        // process reuse the pointer instead of registering the name again.
        static t_class* c = [] {
            t_class* k = class_new("testeditorowner", nullptr, nullptr, sizeof(t_object), nullptr,
                                   0);
            class_register(gensym("nobox"), k);
            return k;
        }();
        owner = (t_object*)object_alloc(c);
        std::string path = KIV_TEST_PLUGIN;
        char folderpath[PATH_NAME_SIZE], name[PATH_NAME_SIZE], unused[PATH_NAME_SIZE];
        // The path is split at its last slash: "/a/b/Test.vst3" gives the folder "/a/b" and the
        // name "Test.vst3". The wrapper takes the folder as the short id found below, with the
        // bare file name beside it.
        strcpy(folderpath, path.substr(0, path.rfind('/')).c_str());
        strcpy(name, path.substr(path.rfind('/') + 1).c_str());
        short folder = 0;
        ASSERT_EQ(path_frompathname(folderpath, &folder, unused), 0);
        wrapper = jpluginwrapper_new(gensym("VST"), name, folder, owner, "", 0);
        ASSERT_NE(wrapper, nullptr);
    }
    // Also runs when SetUp stopped at a failed assertion, hence the null check. The wrapper goes
    // before the owner it was given, and the wait at the end keeps the closing window from
    // reaching into the next test.
    void TearDown() override
    {
        if (wrapper)
            object_free(wrapper);  // closes the window
        object_free(owner);
        EXPECT_TRUE(pump_until(window_manager_caught_up));
    }

    // The method answers through the pointer. The component starts as null, which the tests read
    // as "no editor window".
    juce::Component* editor()
    {
        juce::Component* c = nullptr;
        call<void>(wrapper, "getcomponent", &c);
        return c;
    }
    // Count and pointer start empty, so the getter supplies the atom array; it is copied out and
    // then freed here.
    std::vector<double> windowrect()
    {
        long ac = 0;
        t_atom* av = nullptr;
        object_attr_getvalueof(wrapper, gensym("windowrect"), &ac, &av);
        std::vector<double> r;
        for (long i = 0; i < ac; i++)
            r.push_back(atom_getfloat(av + i));
        sysmem_freeptr(av);
        return r;
    }
    juce::Component* window()
    {
        juce::Component* e = editor();
        return e ? e->getTopLevelComponent() : nullptr;
    }
    // True once the window is on the screen, has a native peer and has been placed by the window
    // manager. Tests wait for this before reading a position, which could still change earlier.
    bool shown()
    {
        juce::Component* w = window();
        return w && w->isShowing() && w->getPeer() && window_placed(w->getPeer());
    }

    t_object* owner = nullptr;
    t_object* wrapper = nullptr;
};

TEST_F(PluginEditor, WithoutAWindowTheRectIsTheDefault)
{
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(windowrect(), (std::vector<double>{0, 0, 500, 200}));
}

TEST_F(PluginEditor, ASecondOpenRaisesAndMovesOnlyWhenToldWhere)
{
    EXPECT_EQ(call<t_kiv_err>(wrapper, "openeditor", 0L, 0L, 0L), 0);
    ASSERT_TRUE(pump_until([&] { return shown(); }));
    juce::Component* first = window();
    // Taken after shown(), so it already includes whatever placement the window manager chose.
    const juce::Point<int> at = first->getPosition();
    call<t_kiv_err>(wrapper, "openeditor", 0L, 0L, 0L);
    // Gives a wrongly requested move time to arrive; compared at once, the position could still be
    // the old one.
    settle();
    EXPECT_EQ(window(), first);
    EXPECT_EQ(first->getPosition(), at);
    // With zeros for the last two arguments the window stayed where it was; 200 and 100 are taken
    // as its new position.
    call<t_kiv_err>(wrapper, "openeditor", 0L, 200L, 100L);
    EXPECT_TRUE(pump_until([&] { return first->getPosition() == juce::Point<int>(200, 100); }));
    EXPECT_EQ(window(), first);
}

TEST_F(PluginEditor, TheCloseButtonForgetsTheWindow)
{
    call<t_kiv_err>(wrapper, "openeditor", 0L, 0L, 0L);
    ASSERT_TRUE(pump_until([&] { return shown(); }));
    // This is the call JUCE's peer makes when the user presses the close button. The lines after
    // it do not pump events, so the editor has to be gone by the time the call returns.
    window()->getPeer()->handleUserClosingWindow();
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(windowrect(), (std::vector<double>{0, 0, 500, 200}));
    call<t_kiv_err>(wrapper, "openeditor", 0L, 0L, 0L);
    EXPECT_NE(editor(), nullptr);
    EXPECT_TRUE(pump_until([&] { return shown(); }));
}

TEST_F(PluginEditor, SettingTheRectMovesAnOpenWindow)
{
    // without a window there is nothing to set, and four numbers are needed
    t_atom r[4];
    const double values[4] = {150, 120, 420, 320};
    for (int i = 0; i < 4; i++)
        atom_setfloat(r + i, values[i]);
    EXPECT_EQ(object_attr_setvalueof(wrapper, gensym("windowrect"), 4, r), 0);
    // The same array with a count of three has to return an error, while the four values before it
    // are accepted even with no window open.
    EXPECT_NE(object_attr_setvalueof(wrapper, gensym("windowrect"), 3, r), 0);
    call<t_kiv_err>(wrapper, "openeditor", 0L, 0L, 0L);
    ASSERT_TRUE(pump_until([&] { return shown(); }));
    EXPECT_EQ(object_attr_setvalueof(wrapper, gensym("windowrect"), 4, r), 0);
    // The move goes through the window manager, so the rectangle is polled until it reads 150,
    // 120, 420, 320. The values are printed on failure to show where the window ended up.
    EXPECT_TRUE(pump_until([&] { return windowrect() == std::vector<double>(values, values + 4); }))
        << windowrect()[0] << " " << windowrect()[1] << " " << windowrect()[2] << " "
        << windowrect()[3];
}

TEST_F(PluginEditor, ActivatingTheWindowMakesTheOwnerTheActiveWindow)
{
    m_obj_init();  // the application object, which the headless start-up leaves out
    t_object* kiv = gensym("kiv")->thing;
    ASSERT_NE(kiv, nullptr);
    // Cleared first, so finding the owner there later proves that it was set after this point.
    object_attr_setobj(kiv, gensym("activewindow"), nullptr);
    call<t_kiv_err>(wrapper, "openeditor", 0L, 0L, 0L);
    ASSERT_TRUE(pump_until([&] { return shown(); }));
    window()->toFront(true);
    EXPECT_TRUE(
        pump_until([&] { return object_attr_getobj(kiv, gensym("activewindow")) == owner; }));
    EXPECT_EQ(object_attr_getobj(kiv, gensym("activenonfloatingwindow")), owner);

    // a picture of the plain editor, for a person to look at
    settle(300);
    const juce::Rectangle<int> b = window()->getScreenBounds();
    // Four extra pixels on each side bring the surroundings of the window into the picture.
    juce::Image shot = screen_image().getClippedImage(b.expanded(4));
    juce::File pictures(KIV_WINDOW_PICTURES);
    pictures.createDirectory();
    juce::File file = pictures.getChildFile("plugin-editor.png");
    // FileOutputStream appends to an existing file, so an old picture has to go first.
    file.deleteFile();
    juce::FileOutputStream out(file);
    ASSERT_TRUE(out.openedOk());
    juce::PNGImageFormat().writeImageToStream(shot, out);
}

}  // namespace
