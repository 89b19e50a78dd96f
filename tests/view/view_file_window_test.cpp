// view_file_window_test.cpp: a patcher file opened in a real window with the
// menu bar on, as a user opens one: the title the window manager shows, the
// canvas the file's rectangle asks for, and the rectangle written back. Its
// picture is kept for a person to look at.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/kiv_internal.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/dictionary.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jpatchercontroller.h"
#include "kiv/json.h"
#include "kiv/loader.h"
#include "kiv/memory.h"
#include "kiv/menus.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/symbols.h"
#include "shell/menus_internal.h"
#include "shell/jdialog.h"
#include "shell/native_windows.h"
#include "patcher/controller_internal.h"
#include "view/patcher_frame.h"
#include "view/patcherview_window.h"
#include "view/view_fixture.h"
#include "windows/window_fixture.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }


std::vector<double> rect_of(t_dictionary* d, const char* key)
{
    long ac = 0;
    t_atom* av = nullptr;
    std::vector<double> v;
    if (dictionary_getatoms(d, S(key), &ac, &av) == 0)
        for (long i = 0; i < ac; i++)
            v.push_back(atom_getfloat(av + i));
    return v;
}

struct FileWindow : ::testing::Test {
    void SetUp() override
    {
        viewtest_setup();
        sysmenu_setbar(application_menu_bar());
    }
    void TearDown() override
    {
        if (patcher)
            object_free(patcher);
        sysmenu_clearbar();
    }
    // Opened from its file and shown, as the Open command does.
    t_object* open(const char* name, std::string folder = std::string(KIV_FIXTURES_DIR) +
                                                          "/patchers")
    {
        short path = 0;
        EXPECT_EQ(path_frompathname(folder.c_str(), &path, nullptr), 0);
        patcher = (t_object*)fileload(name, path);
        if (patcher)
            object_method(patcher, S("vis"));
        return patcher;
    }
    PatcherComponent* canvas() const
    {
        t_object* view = patcher ? object_attr_getobj(patcher, S("firstview")) : nullptr;
        return view ? rec(view)->canvas : nullptr;
    }
    // Once the manager has framed and shown the window and the toolkit has
    // heard where it put it.
    bool placed() const
    {
        auto* c = canvas();
        auto* peer = c ? c->getPeer() : nullptr;
        return c && c->isShowing() && peer && kivtk::isShown(peer) && window_placed(peer);
    }
    // The patcher's dictionary written into the folder, as a save writes it;
    // the file's bytes.
    std::string save(const std::string& folder, const char* name)
    {
        short path = 0;
        EXPECT_EQ(path_frompathname(folder.c_str(), &path, nullptr), 0);
        t_dictionary* d = dictionary_new();
        EXPECT_EQ(jpatcher_appendtodictionary(patcher, d), 0);
        EXPECT_EQ(dictionary_write(d, name, path), 0);
        object_free(d);
        return juce::File(folder).getChildFile(name).loadFileAsString().toStdString();
    }
    t_object* patcher = nullptr;
};

TEST_F(FileWindow, ATitleWithBlanksShowsUnquotedAndTheCanvasKeepsTheFilesRect)
{
    ASSERT_NE(open("titled_640x400.kivpat"), nullptr);
    t_object* view = object_attr_getobj(patcher, S("firstview"));
    ASSERT_NE(view, nullptr);
    PatcherComponent* canvas = rec(view)->canvas;
    auto* window = dynamic_cast<juce::DocumentWindow*>(canvas->getTopLevelComponent());
    ASSERT_NE(window, nullptr);
    // Shown, framed by the window manager and painted.
    ASSERT_TRUE(pump_until([&] {
        auto* peer = canvas->getPeer();
        return canvas->isShowing() && peer && (bool)peer->getFrameSizeIfPresent() &&
               kivtk::isShown(peer);
    }));
    ASSERT_NE(window->getMenuBarComponent(), nullptr);
    const int bar = window->getMenuBarComponent()->getHeight();
    EXPECT_GT(bar, 0);

    EXPECT_STREQ(object_attr_getsym(patcher, S("title"))->name, "my patch");
    EXPECT_EQ(window->getName(), "my patch");
    EXPECT_TRUE(pump_until([&] { return window_manager_title(window) == "my patch"; }))
        << window_manager_title(window);

    // The canvas is the file's rectangle, the bar added above it: the window
    // manager puts the window's content, not its frame, where the file says.
    const auto frame = kivtk::frameOf(window->getPeer());
    const juce::Rectangle<int> placed(100, 120, 640, 400);
    EXPECT_TRUE(pump_until([&] {
        return position_on_server(window) == placed.getPosition() - juce::Point<int>(0, bar);
    })) << position_on_server(window).toString();
    // And the toolkit has read where.
    EXPECT_TRUE(pump_until([&] { return canvas->getScreenBounds() == placed; }))
        << canvas->getScreenBounds().toString();
    EXPECT_EQ(window->getWidth(), 640);
    EXPECT_EQ(window->getHeight(), 400 + bar);
    EXPECT_EQ(canvas->getScreenPosition().y, window->getScreenPosition().y + bar);

    // The boxes along the bottom edge reach the screen whole: the lowest
    // row of each shows its border, not the white of the canvas.
    auto screen_at = [&](int x, int y) {
        auto p = canvas->getScreenPosition() + juce::Point<int>(x, y);
        return screen_pixel(p.x, p.y);
    };
    std::vector<juce::Point<int>> lowest;
    for (const char* id : {"obj-2", "obj-3", "obj-4"}) {
        t_rect r{0, 0, 0, 0};
        object_attr_get_rect(jpatcher_getboxfromid(patcher, S(id)), S("patching_rect"), &r);
        EXPECT_GE(r.y + r.height, 398) << id;
        lowest.push_back(
            {juce::roundToInt(r.x + r.width / 2), juce::roundToInt(r.y + r.height) - 1});
    }
    auto shown = [&] {
        for (auto at : lowest)
            if (screen_at(at.x, at.y) == juce::Colours::white)
                return false;
        return screen_at(320, 200) == juce::Colours::white;
    };
    EXPECT_TRUE(pump_until(shown));
    for (auto at : lowest)
        EXPECT_NE(screen_at(at.x, at.y), juce::Colours::white) << at.toString();

    // The picture once the window is active, its menu bar enabled and
    // painted so (the screen is read after the paint on the same connection).
    pump_until([&] { return window->isActiveWindow(); });
    window->repaint();
    window->getPeer()->performAnyPendingRepaintsNow();
    juce::File pictures(KIV_WINDOW_PICTURES);
    pictures.createDirectory();
    juce::File file = pictures.getChildFile("patcher-window-titled.png");
    file.deleteFile();
    {
        juce::Image screen = screen_image();
        juce::FileOutputStream out(file);
        ASSERT_TRUE(out.openedOk());
        juce::PNGImageFormat().writeImageToStream(
            screen.getClippedImage(frame.addedTo(window->getScreenBounds()).expanded(10)), out);
    }

    // The view's rectangles answer without the bar: its rect is the canvas,
    // its window rect the frame, here the same, and saving writes the rect.
    const std::vector<double> canvas_rect{(double)placed.getX(), (double)placed.getY(), 640,
                                          400};
    t_rect rect{0, 0, 0, 0}, windowrect{0, 0, 0, 0};
    object_attr_get_rect(view, S("rect"), &rect);
    object_attr_get_rect(view, S("windowrect"), &windowrect);
    EXPECT_EQ((std::vector<double>{rect.x, rect.y, rect.width, rect.height}), canvas_rect);
    EXPECT_EQ((std::vector<double>{windowrect.x, windowrect.y, windowrect.width,
                                   windowrect.height}),
              canvas_rect);

    // Saved, the file gets the canvas's rectangle, its size the file's.
    t_dictionary* top = dictionary_new();
    ASSERT_EQ(jpatcher_appendtodictionary(patcher, top), 0);
    t_object* written = nullptr;
    dictionary_getdictionary(top, S("patcher"), &written);
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(rect_of((t_dictionary*)written, "rect"), canvas_rect);
    t_symbol* title = nullptr;
    dictionary_getsym((t_dictionary*)written, S("title"), &title);
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title->name, "my patch");
    object_free(top);

    // Set again through the view, the rectangle places the canvas there.
    t_rect moved{130, 140, 500, 300};
    object_attr_set_rect(view, S("rect"), &moved);
    EXPECT_TRUE(pump_until([&] {
        return position_on_server(window) == juce::Point<int>(130, 140 - bar);
    })) << position_on_server(window).toString();
    EXPECT_TRUE(pump_until([&] {
        return canvas->getScreenBounds() == juce::Rectangle<int>(130, 140, 500, 300);
    })) << canvas->getScreenBounds().toString();
    EXPECT_EQ(window->getHeight(), 300 + bar);

    // The window rectangle set places the frame, the bar again above it.
    t_rect frame_at{160, 150, 520, 320};
    object_attr_set_rect(view, S("windowrect"), &frame_at);
    EXPECT_TRUE(pump_until([&] {
        return position_on_server(window) == juce::Point<int>(160, 150 - bar);
    })) << position_on_server(window).toString();
    EXPECT_TRUE(pump_until([&] {
        return canvas->getScreenBounds() == juce::Rectangle<int>(160, 150, 520, 320);
    })) << canvas->getScreenBounds().toString();

    // Hiding the menu bar takes it off the window, not off the canvas.
    cocoa_utils_showmenubar(0);
    EXPECT_TRUE(pump_until([&] {
        return position_on_server(window) == juce::Point<int>(160, 150) &&
               window->getHeight() == 320;
    })) << position_on_server(window).toString();
    EXPECT_EQ(canvas->getScreenBounds(), juce::Rectangle<int>(160, 150, 520, 320));
    cocoa_utils_showmenubar(1);
    EXPECT_TRUE(pump_until([&] {
        return position_on_server(window) == juce::Point<int>(160, 150 - bar) &&
               canvas->getScreenBounds() == juce::Rectangle<int>(160, 150, 520, 320);
    })) << canvas->getScreenBounds().toString();

    // Hidden, the patcher keeps the canvas's rectangle, which a save writes.
    object_method(view, S("invis"));
    t_rect kept{0, 0, 0, 0};
    jpatcher_get_defrect(patcher, &kept);
    EXPECT_EQ((std::vector<double>{kept.x, kept.y, kept.width, kept.height}),
              (std::vector<double>{160, 150, 520, 320}));
}

// A rectangle set as the window opens, before the manager has framed it,
// is where the canvas ends, the bar above it, as one set later would be.
// A patcher larger than all the screens opens in a window cut to them, which
// the toolkit can paint; saved while the window stands at that size, the
// file keeps the size it asked for.
TEST_F(FileWindow, APatcherLargerThanTheScreensOpensCutAndKeepsItsSizeWhenSaved)
{
    ASSERT_NE(open("rect_past_the_screens.kivpat"), nullptr);
    ASSERT_TRUE(pump_until([&] { return placed(); }));
    auto* window = canvas()->getTopLevelComponent();
    auto most = juce::Desktop::getInstance().getDisplays().getTotalBounds(false);
    EXPECT_LE(window->getWidth(), most.getWidth());
    EXPECT_LE(window->getHeight(), most.getHeight());
    t_dictionary* top = dictionary_new();
    ASSERT_EQ(jpatcher_appendtodictionary(patcher, top), 0);
    t_object* written = nullptr;
    dictionary_getdictionary(top, S("patcher"), &written);
    ASSERT_NE(written, nullptr);
    auto rect = rect_of((t_dictionary*)written, "rect");
    ASSERT_EQ(rect.size(), 4u);
    EXPECT_EQ(rect[2], 40000);
    EXPECT_EQ(rect[3], 30000);
    object_free(top);
}

TEST_F(FileWindow, ARectSetAsTheWindowOpensIsWhereItStays)
{
    ASSERT_NE(open("titled_640x400.kivpat"), nullptr);
    t_object* view = object_attr_getobj(patcher, S("firstview"));
    ASSERT_NE(view, nullptr);
    t_rect moved{230, 180, 500, 300};
    object_attr_set_rect(view, S("rect"), &moved);
    ASSERT_TRUE(pump_until([&] { return placed(); }));
    auto* window = canvas()->getTopLevelComponent();
    const int bar = kivtk::menuBarHeight(*window);
    EXPECT_TRUE(pump_until([&] {
        return position_on_server(window) == juce::Point<int>(230, 180 - bar);
    })) << position_on_server(window).toString();
    settle(300);
    EXPECT_EQ(position_on_server(window), juce::Point<int>(230, 180 - bar));
    EXPECT_EQ(canvas()->getScreenBounds(), juce::Rectangle<int>(230, 180, 500, 300));
}

// A patcher's saver that writes a file of its own and says it saved.
struct t_testsaver {
    t_object ob;
    std::string* file;
    long* saves;
};

void testsaver_goandsave(t_testsaver* x, t_object*, t_atom* rv)
{
    juce::File(*x->file).replaceWithText("saved");
    ++*x->saves;
    atom_setlong(rv, 1);
}

t_class* testsaver_class()
{
    static t_class* c = nullptr;
    if (!c) {
        c = class_new("test_patchersaver", nullptr, nullptr, sizeof(t_testsaver), nullptr, 0);
        class_addmethod(c, (method)testsaver_goandsave, "goandsave", A_CANT, 0);
        class_register(S("nobox"), c);
    }
    return c;
}

// The patcher's dictionary of the first box holding a subpatcher.
t_dictionary* first_subpatcher_dictionary(t_dictionary* top)
{
    t_object* pd = nullptr;
    long ac = 0;
    t_atom* av = nullptr;
    if (dictionary_getdictionary(top, S("patcher"), &pd) || !pd ||
        dictionary_getatoms((t_dictionary*)pd, S("boxes"), &ac, &av))
        return nullptr;
    for (long i = 0; i < ac; i++) {
        auto* wrapper = (t_dictionary*)atom_getobj(av + i);
        t_object* box = nullptr;
        t_object* sub = nullptr;
        if (wrapper && !dictionary_getdictionary(wrapper, S("box"), &box) && box &&
            !dictionary_getdictionary((t_dictionary*)box, S("patcher"), &sub) && sub)
            return (t_dictionary*)sub;
    }
    return nullptr;
}

// A saved patcher asks its view (a method, not an attribute) which view is
// its window's: an open subpatcher is then saved visible, with its window's
// rectangle.
TEST_F(FileWindow, AnOpenSubpatcherIsSavedVisibleWithItsWindowsRect)
{
    ASSERT_NE(open("titled_640x400.kivpat"), nullptr);
    t_object* box = newobject_sprintf(patcher, "@kivclass newobj @text \"p inner\" "
                                               "@patching_rect 300 200 80 20");
    ASSERT_NE(box, nullptr);
    t_object* sub = jpatcher_subpatcherfrombox(box);
    ASSERT_NE(sub, nullptr);
    object_method(sub, S("vis"));
    t_object* view = object_attr_getobj(sub, S("firstview"));
    ASSERT_NE(view, nullptr);
    t_rect r{0, 0, 0, 0};
    object_attr_get_rect(view, S("rect"), &r);
    t_dictionary* top = dictionary_new();
    ASSERT_EQ(jpatcher_appendtodictionary(patcher, top), 0);
    t_dictionary* saved = first_subpatcher_dictionary(top);
    ASSERT_NE(saved, nullptr);
    t_atom_long visible = 0;
    EXPECT_EQ(dictionary_getlong(saved, S("visible"), &visible), 0);
    EXPECT_EQ(visible, 1);
    EXPECT_EQ(rect_of(saved, "rect"), (std::vector<double>{r.x, r.y, r.width, r.height}));
    object_free(top);

    // Hidden, it is saved as closed.
    object_method(view, S("invis"));
    top = dictionary_new();
    ASSERT_EQ(jpatcher_appendtodictionary(patcher, top), 0);
    saved = first_subpatcher_dictionary(top);
    ASSERT_NE(saved, nullptr);
    EXPECT_FALSE(dictionary_hasentry(saved, S("visible")));
    object_free(top);
}

// An edit that can be undone makes the patcher dirty.
void make_dirty(t_object* patcher)
{
    t_object* controller = jpatcher_get_controller(patcher);
    ASSERT_EQ(jpatchercontroller_begintransaction(controller, "Edit"), 0);
    jpatchercontroller_pushcommand(jpatchercontroller_toptransaction(controller), "Edit",
                                   S("nothing"), 0, nullptr);
    jpatchercontroller_endtransaction(controller);
    ASSERT_EQ(object_attr_getlong(patcher, S("dirty")), 1);
}

// A changed patcher with nothing that could save it closes without the save
// question: its Save wrote nothing and failed, and only Don't Save got out.
TEST_F(FileWindow, AChangedPatcherThatCannotBeSavedClosesAskingNothing)
{
    ASSERT_NE(open("titled_640x400.kivpat"), nullptr);
    ASSERT_TRUE(pump_until([&] { return placed(); }));
    t_object* view = object_attr_getobj(patcher, S("firstview"));
    ASSERT_NE(view, nullptr);
    auto* wind = (t_jwind*)object_method(view, S("getwind"));
    ASSERT_NE(wind, nullptr);
    ASSERT_NO_FATAL_FAILURE(make_dirty(patcher));
    long closed = -1;
    {
        AlertAnswers answers({"Don't Save"});
        closed = jwind_close(wind);
        EXPECT_TRUE(answers.questions().empty()) << answers.questions()[0];
    }
    EXPECT_EQ(closed, 0);
    if (closed == 0)
        patcher = nullptr;
}

// Save in "Save changes?" reads the view's answer to "saveto", which was
// none at all: the patcher saves, and the window closes.
TEST_F(FileWindow, SaveInSaveChangesWritesAndCloses)
{
    ASSERT_NE(open("titled_640x400.kivpat"), nullptr);
    t_object* view = object_attr_getobj(patcher, S("firstview"));
    ASSERT_NE(view, nullptr);
    auto* wind = (t_jwind*)object_method(view, S("getwind"));
    ASSERT_NE(wind, nullptr);
    juce::TemporaryFile out(".txt");
    std::string file = out.getFile().getFullPathName().toStdString();
    long saves = 0;
    auto* saver = (t_testsaver*)object_alloc(testsaver_class());
    saver->file = &file;
    saver->saves = &saves;
    object_attr_setobj(patcher, S("saver"), &saver->ob);
    long closed = -1;
    ASSERT_NO_FATAL_FAILURE(make_dirty(patcher));
    {
        // A save that fails goes on to the save dialog, answered cancelled.
        g_kiv_testing_dialogsuppress = 1;
        AlertAnswers answers({"Save"});
        closed = jwind_close(wind);
        g_kiv_testing_dialogsuppress = 0;
        EXPECT_EQ(answers.questions().size(), 1u);
    }
    // Its only window closed, the top-level patcher is gone.
    EXPECT_EQ(closed, 0);
    if (closed == 0)
        patcher = nullptr;
    else
        object_attr_setobj(patcher, S("saver"), nullptr);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(out.getFile().loadFileAsString(), "saved");
    object_free(saver);
}

// A subpatcher named with blanks, `p "my sub"`, shows its name as typed in
// its window's title and the manager's frame, never its quoted form.
TEST_F(FileWindow, ASubpatchersWindowShowsItsNameAsTyped)
{
    ASSERT_NE(open("titled_640x400.kivpat"), nullptr);
    t_object* box = newobject_sprintf(patcher, "@kivclass newobj @text \"p \\\"my sub\\\"\" "
                                               "@patching_rect 300 200 80 20");
    ASSERT_NE(box, nullptr);
    t_object* sub = jpatcher_subpatcherfrombox(box);
    ASSERT_NE(sub, nullptr);
    EXPECT_STREQ(object_attr_getsym(sub, S("name"))->name, "my sub");
    object_method(sub, S("vis"));
    t_object* view = object_attr_getobj(sub, S("firstview"));
    ASSERT_NE(view, nullptr);
    auto* window = rec(view)->canvas->getTopLevelComponent();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getName(), "[my sub]");
    EXPECT_TRUE(pump_until([&] { return window_manager_title(window) == "[my sub]"; }))
        << window_manager_title(window);

    // Its picture, frame and title included, for a person to look at.
    auto* peer = window->getPeer();
    ASSERT_TRUE(pump_until([&] { return kivtk::isShown(peer) && window_placed(peer); }));
    window->repaint();
    peer->performAnyPendingRepaintsNow();
    juce::File pictures(KIV_WINDOW_PICTURES);
    pictures.createDirectory();
    juce::File file = pictures.getChildFile("subpatcher-window-title.png");
    file.deleteFile();
    juce::FileOutputStream out(file);
    ASSERT_TRUE(out.openedOk());
    juce::PNGImageFormat().writeImageToStream(
        screen_image().getClippedImage(
            kivtk::frameOf(peer).addedTo(window->getScreenBounds()).expanded(10)),
        out);
}

// Each open and save once moved the window by the manager's frame (its left
// border and title bar), so the file changed at every save. Opened, saved,
// opened again from what was saved and saved again, the window stays where
// the file puts it and the two files are the same.
TEST_F(FileWindow, OpeningAndSavingAgainGivesTheSameFile)
{
    struct Folder {
        juce::File file = juce::File::createTempFile("");
        ~Folder() { file.deleteRecursively(); }
    } folder;
    ASSERT_TRUE(folder.file.createDirectory());
    const std::string where = folder.file.getFullPathName().toStdString();
    const juce::Rectangle<int> rect(100, 120, 640, 400);
    std::string saved[2];
    for (int round = 0; round < 2; ++round) {
        ASSERT_NE(round == 0 ? open("titled_640x400.kivpat") : open("first.kivpat", where),
                  nullptr)
            << round;
        ASSERT_TRUE(pump_until([&] { return placed(); })) << round;
        // The manager may still be moving it: given time to, it ends there.
        pump_until([&] { return placed() && canvas()->getScreenBounds() == rect; });
        EXPECT_EQ(canvas()->getScreenBounds(), rect) << round;
        // The menu bar adds to the window; the canvas keeps the file's size.
        EXPECT_EQ(canvas()->getWidth(), 640) << round;
        EXPECT_EQ(canvas()->getHeight(), 400) << round;
        t_rect r{0, 0, 0, 0};
        object_attr_get_rect(patcher, S("rect"), &r);
        EXPECT_EQ((std::vector<double>{r.x, r.y, r.width, r.height}),
                  (std::vector<double>{100, 120, 640, 400}))
            << round;
        saved[round] = save(where, round == 0 ? "first.kivpat" : "second.kivpat");
        ASSERT_FALSE(saved[round].empty()) << round;
        object_free(patcher);
        patcher = nullptr;
    }
    EXPECT_EQ(saved[0], saved[1]);
    // And what the file says is the rect it was opened with.
    short path = 0;
    ASSERT_EQ(path_frompathname(where.c_str(), &path, nullptr), 0);
    t_dictionary* d = nullptr;
    ASSERT_EQ(dictionary_read("second.kivpat", path, &d), 0);
    t_dictionary* top = nullptr;
    dictionary_getdictionary(d, S("patcher"), (t_object**)&top);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(rect_of(top, "rect"), (std::vector<double>{100, 120, 640, 400}));
    object_free(d);
}

}  // namespace
