// console_window_test.cpp: the console's window and table as the user sees
// and uses them: the rows' colours, copying and saving, deleting rows, a
// hundred thousand rows, revealing a row's object, a font picked in the
// font panel and files dropped on the window.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/kiv_internal.h"
#include "dataview/dataview_component.h"
#include "dataview/jdataview_internal.h"
#include "graphics/font_panel.h"
#include "kiv/attr_access.h"
#include "kiv/attr_attrs.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/preferences.h"
#include "kiv/symbols.h"
#include "loader/loader_internal.h"
#include "shell/jdialog.h"
#include "shell/menus_internal.h"
#include "shell/native_windows.h"
#include "shell/panels.h"
#include "support/file_size_limit.h"
#include "tools/console.h"
#include "tools/console_fixture.h"
#include "view/patcher_component.h"
#include "view/view_fixture.h"
#include "windows/window_fixture.h"

namespace {

t_object* console_view()
{
    auto* x = (t_jkivwindow*)jkivwindow_getinstance();
    return x && x->patcher ? jpatcher_get_firstview(x->patcher) : nullptr;
}

t_jdataview* table() { return ((t_kivviewer*)jkivwindow_getviewer())->dv; }

HierarchicalTableListBox* list_box()
{
    DataViewDisplay* d = jdataview_componentforview(table(), console_view());
    auto* c = dynamic_cast<DataViewComponent*>(d);
    return c ? c->getTable() : nullptr;
}

// Selects the rows at those places of the table, and only them.
void select_rows(const std::vector<int>& places)
{
    HierarchicalTableListBox* box = list_box();
    ASSERT_NE(box, nullptr);
    void* section = jdataview_defaultsection(table());
    bool first = true;
    for (int p : places) {
        box->selectRowInSection(section, p, true, first);
        first = false;
    }
}

std::string file_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct ShownConsoleTest : ConsoleTest {
    void SetUp() override
    {
        ConsoleTest::SetUp();
        jkivwindow_show();
        ASSERT_NE(console_view(), nullptr);
    }
    std::string folder()
    {
        std::string dir = std::string(getenv("HOME") ? getenv("HOME") : "/tmp") + "/console-save";
        juce::File(dir).createDirectory();
        return dir;
    }
    long saveto(const std::string& dir, const char* name)
    {
        short path = 0;
        char leaf[512];
        // The folder's own path ID.
        EXPECT_EQ(path_frompathname(dir.c_str(), &path, leaf), 0);
        EXPECT_STREQ(leaf, "");
        return (long)object_method(console, gensym("saveto"), name, (void*)(t_ptr_int)path);
    }
};

juce::Colour rgb(double r, double g, double b)
{
    return juce::Colour::fromFloatRGBA((float)r, (float)g, (float)b, 1.f);
}

bool near(juce::Colour a, juce::Colour b)
{
    return std::abs(a.getRed() - b.getRed()) <= 2 && std::abs(a.getGreen() - b.getGreen()) <= 2 &&
           std::abs(a.getBlue() - b.getBlue()) <= 2;
}

std::string hex(juce::Colour c) { return c.toDisplayString(false).toStdString(); }

}  // namespace

TEST_F(ShownConsoleTest, EachKindOfRowHasItsColourAndOddColouredRowsAreDarker)
{
    object_poststring(nullptr, 0, 7, "an ordinary line");
    object_poststring(nullptr, 1, 7, "an error on an odd row");
    object_poststring(nullptr, 2, 7, "a warning");
    object_poststring(nullptr, 3, 7, "an internal error");
    object_poststring(nullptr, 1, 7, "an error on an even row");
    object_poststring(nullptr, 0, 7, "an odd ordinary line");
    ASSERT_TRUE(console_settle());
    settle();
    const juce::Image image = render(console_view());
    viewtest_save_picture(image, "console-rows.png");
    viewtest_save_picture(screen_image(), "console-rows-screen.png");
    const double d = 1.07;
    const juce::Colour expected[] = {
        rgb(1, 1, 1),          rgb(1 / d, 0.75 / d, 0.74 / d), rgb(1, 0.87, 0.70),
        rgb(0.76 / d, 0.87 / d, 1 / d), rgb(1, 0.75, 0.74),    rgb(0.96, 0.96, 0.96),
    };
    const double top = jdataview_getcolumnheaderheight(table());
    const double height = jdataview_getheight(table());
    for (int row = 0; row < 6; row++) {
        // The right of the message column, past its text.
        const int x = image.getWidth() - 30;
        const int y = (int)(top + height * row + height / 2);
        const juce::Colour got = image.getPixelAt(x, y);
        EXPECT_TRUE(near(got, expected[row])) << "row " << row << ": " << hex(got) << " not "
                                              << hex(expected[row]);
    }
}

TEST_F(ShownConsoleTest, CopyAndSaveKeepALongRowWhole)
{
    const std::string text(2000, 'w');
    object_poststring(nullptr, 0, 7, text.c_str());
    ASSERT_TRUE(console_settle());
    command("selectall");
    juce::SystemClipboard::copyTextToClipboard("");
    ASSERT_EQ(command("copy"), 1);
    EXPECT_EQ(juce::SystemClipboard::getTextFromClipboard().toStdString(), ": " + text + "\n");
    const std::string dir = folder();
    EXPECT_EQ(saveto(dir, "long.txt"), 0);
    EXPECT_EQ(file_text(dir + "/long.txt"), ": " + text + "\n");
}

// The window's Save and Save As send "saveto" to the view that fills it:
// the console's view hands it to the console, whose rows become the file,
// not to the patcher that holds the table.
TEST_F(ShownConsoleTest, TheWindowsSaveThroughItsViewWritesTheRows)
{
    object_poststring(nullptr, 0, 7, "a row to keep");
    ASSERT_TRUE(console_settle());
    const std::string dir = folder();
    std::remove((dir + "/through-view.txt").c_str());
    short path = 0;
    char leaf[512];
    ASSERT_EQ(path_frompathname(dir.c_str(), &path, leaf), 0);
    EXPECT_EQ((long)object_method(console_view(), gensym("saveto"), "through-view.txt",
                                  (void*)(t_ptr_int)path, (void*)(t_ptr_int)0),
              0);
    EXPECT_NE(file_text(dir + "/through-view.txt").find(": a row to keep\n"), std::string::npos);
}

TEST_F(ShownConsoleTest, AnEmptyTableWritesNoFileAndAFailedWriteLeavesTheOldOne)
{
    const std::string dir = folder();
    std::remove((dir + "/empty.txt").c_str());
    saveto(dir, "empty.txt");
    EXPECT_FALSE(juce::File(dir + "/empty.txt").exists());

    {
        std::ofstream old(dir + "/kept.txt");
        old << "the old text";
    }
    object_poststring(nullptr, 0, 7, std::string(4000, 'n').c_str());
    ASSERT_TRUE(console_settle());
    {
        FileSizeLimit full(100);
        EXPECT_NE(saveto(dir, "kept.txt"), 0);
    }
    EXPECT_EQ(file_text(dir + "/kept.txt"), "the old text");
}

// The saved text is the user's document: a new file gets the usual mode,
// an old one keeps its own, and a link stays a link.
TEST_F(ShownConsoleTest, SavingKeepsTheFilesModeAndALinkAndANewFileIsNotPrivate)
{
    const std::string dir = folder();
    object_poststring(nullptr, 0, 7, "a line");
    ASSERT_TRUE(console_settle());
    const mode_t old_mask = umask(022);
    std::remove((dir + "/new.txt").c_str());
    EXPECT_EQ(saveto(dir, "new.txt"), 0);
    struct stat st;
    ASSERT_EQ(stat((dir + "/new.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    {
        std::ofstream old(dir + "/real.txt");
        old << "the old text";
    }
    chmod((dir + "/real.txt").c_str(), 0640);
    std::remove((dir + "/link.txt").c_str());
    ASSERT_EQ(symlink("real.txt", (dir + "/link.txt").c_str()), 0);
    EXPECT_EQ(saveto(dir, "link.txt"), 0);
    ASSERT_EQ(lstat((dir + "/link.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_NE(file_text(dir + "/real.txt"), "the old text");
    ASSERT_EQ(stat((dir + "/real.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    umask(old_mask);
}

TEST_F(ShownConsoleTest, ClearDeletesExactlyTheSelectedRows)
{
    for (int i = 0; i < 7; i++)
        object_poststring(nullptr, 0, 7, ("row " + std::to_string(i)).c_str());
    ASSERT_TRUE(console_settle());
    select_rows({1, 3, 5});
    EXPECT_EQ(command("clr"), 1);
    std::vector<std::string> left;
    for (const ConsoleRow& r : console_rows())
        left.push_back(r.text);
    EXPECT_EQ(left, (std::vector<std::string>{"row 0", "row 2", "row 4", "row 6"}));
    EXPECT_EQ(jdataview_getnumrows(table()), 4);
}

TEST_F(ShownConsoleTest, AfterClearingAllTheOrderStartsAgain)
{
    object_poststring(nullptr, 0, 7, "before");
    object_poststring(nullptr, 0, 7, "before too");
    ASSERT_TRUE(console_settle());
    command("kivclearall");
    EXPECT_EQ(jdataview_getnumrows(table()), 0);
    object_poststring(nullptr, 0, 7, "after");
    ASSERT_TRUE(console_settle());
    ASSERT_EQ(console_rows().size(), 1u);
    EXPECT_EQ(console_rows()[0].order, 0);
}

TEST_F(ShownConsoleTest, RevealWantsExactlyOneRowWithAnObject)
{
    t_object* tester = tester_new();
    object_post(tester, "one");
    object_post(tester, "two");
    object_poststring(nullptr, 0, 7, "nobody's");
    ASSERT_TRUE(console_settle());
    struct Case {
        std::vector<int> rows;
        long enabled;
    };
    const Case cases[] = {{{0}, 1}, {{0, 1}, 0}, {{2}, 0}};
    for (const Case& c : cases) {
        select_rows(c.rows);
        EXPECT_EQ(object_commandenabled((t_object*)console, gensym("reveal")), c.enabled) << c.rows.size();
    }
    object_free(tester);
}

TEST_F(ShownConsoleTest, AHundredThousandRowsScrollCopySortAndClear)
{
    constexpr int kRows = 100000;
    for (int i = 0; i < kRows; i++) {
        object_poststring(nullptr, 0, 7, std::to_string(i).c_str());
        // The ring holds 10,000: each fill is taken before the next.
        if (i % 9000 == 8999) {
            ASSERT_TRUE(console_settle());
        }
    }
    ASSERT_TRUE(console_settle());
    ASSERT_EQ(jdataview_getnumrows(table()), kRows);
    auto* rows = ((t_kivviewer*)jkivwindow_getviewer())->rows;
    jdataview_showrow(table(), rows->back());
    settle();
    double minimum = 0, maximum = 0, start = 0, size = 0;
    ASSERT_EQ(jdataview_getvertscrollvalues(table(), &minimum, &maximum, &start, &size), 0);
    EXPECT_NEAR(start + size, maximum, 1.0) << "scrolled to the end";
    command("selectall");
    juce::SystemClipboard::copyTextToClipboard("");
    ASSERT_EQ(command("copy"), 1);
    const std::string copied = juce::SystemClipboard::getTextFromClipboard().toStdString();
    EXPECT_EQ(std::count(copied.begin(), copied.end(), '\n'), kRows);
    EXPECT_EQ(copied.substr(copied.size() - 8), ": 99999\n");
    EXPECT_EQ(command("sortbytime"), 1);
    EXPECT_EQ(command("kivclearall"), 1);
    EXPECT_EQ(jdataview_getnumrows(table()), 0);
    EXPECT_TRUE(console_rows().empty());
}

// Saving the console's window asks its view for the file type and suffix:
// the view answers for the console, plain text, not for its patcher.
TEST_F(ShownConsoleTest, TheWindowSavesAsPlainText)
{
    const t_fourcc text = KIV_FOURCC('T', 'E', 'X', 'T');
    t_object* view = console_view();
    long count = 0;
    t_fourcc* types = nullptr;
    ASSERT_EQ((long)(t_atom_long)object_method(view, gensym("gettypelist"), &count, &types), 0);
    ASSERT_EQ(count, 1);
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(types[0], text);
    sysmem_freeptr(types);
    t_fourcc type = 0;
    EXPECT_EQ((long)(t_atom_long)object_method(view, gensym("getdeftype"), &type), 0);
    EXPECT_EQ(type, text);
    char ext[64] = "";
    EXPECT_EQ((long)(t_atom_long)object_method(view, gensym("getdefext"), ext), 0);
    EXPECT_STREQ(ext, ".txt");
}

TEST_F(ShownConsoleTest, TheSelectedBoxIsTheBoxThatPostedTheFirstSelectedRow)
{
    ViewPatcher p;
    t_object* box = p.box("obj-1", 10, 10, 40, 20, juce::Colours::red);
    ASSERT_NE(box, nullptr);
    t_object* loose = tester_new();
    object_post(box, "boxed");
    object_post(loose, "loose");
    object_poststring(nullptr, 0, 7, "nobody's");
    ASSERT_TRUE(console_settle());
    struct Case {
        std::vector<int> rows;
        t_object* want;  // null: no value
    };
    const Case cases[] = {{{0}, box}, {{0, 2}, box}, {{1}, nullptr}, {{2}, nullptr}, {{}, nullptr}};
    for (const Case& c : cases) {
        select_rows(c.rows);
        long ac = 0;
        t_atom* av = nullptr;
        object_attr_getvalueof((t_object*)console, gensym("selectedboxes"), &ac, &av);
        if (c.want) {
            ASSERT_EQ(ac, 1) << c.rows.size();
            EXPECT_EQ(atom_getobj(av), c.want);
        } else {
            EXPECT_EQ(ac, 0) << c.rows.size();
        }
        if (av)
            sysmem_freeptr(av);
    }
    object_free(loose);
}

namespace {

// The console with the application object, which keeps its preferences.
struct AppConsoleTest : ShownConsoleTest {
    void SetUp() override
    {
        m_obj_init();
        jkivwindow_definepreferences();
        ShownConsoleTest::SetUp();
    }
};

// The application object's font panel attributes carry a pick to the
// panel's targets.
struct FontConsoleTest : AppConsoleTest {
    void SetUp() override
    {
        fontpanel_reset();
        AppConsoleTest::SetUp();
        const t_jrgba black{0, 0, 0, 1};
        cocoa_utils_fontpanel_setselection("Arial", &black, 0, 0, 12);
    }
    void TearDown() override
    {
        // The next console starts in the font this one started in.
        object_attr_setsym(console, gensym("fontname"), gensym("Arial"));
        object_attr_setfloat(console, gensym("fontsize"), 12);
        object_method(console, gensym("fontinfochanged"));
        fontpanel_settargets(0, nullptr, nullptr);
        fontpanel_reset();
    }
};

}  // namespace

TEST_F(FontConsoleTest, AFontPickedInTheFontPanelLaysTheTableOutAgain)
{
    for (int i = 0; i < 3; i++)
        object_poststring(nullptr, 0, 7, ("a line in the new font " + std::to_string(i)).c_str());
    ASSERT_TRUE(console_settle());
    const long before = jdataview_getheight(table());
    // The console's window makes the console the panel's target.
    long ac = 0;
    t_atom* av = nullptr;
    ASSERT_EQ(object_attr_getvalueof(console_view(), gensym("fonttarget"), &ac, &av), 0);
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(atom_getobj(av), (t_object*)console);
    fontpanel_settargets(ac, av, console_view());
    sysmem_freeptr(av);

    cocoa_utils_fontpanel_handle_change("DejaVu Sans Mono", 24, nullptr);
    EXPECT_EQ(jdataview_getfontname(table()), gensym("DejaVu Sans Mono"));
    EXPECT_EQ(jdataview_getfontsize(table()), 24);
    EXPECT_GT(jdataview_getheight(table()), before * 3 / 2);
    ASSERT_NE(list_box(), nullptr);
    EXPECT_EQ(list_box()->getRowHeight(), jdataview_getheight(table()));
    EXPECT_EQ(preferences_getsym("kivwindow_fontname"), gensym("DejaVu Sans Mono"));
    settle();
    viewtest_save_picture(render(console_view()), "console-font.png");

    // No name and no size from the panel: the font stays.
    const long height = jdataview_getheight(table());
    object_attr_setsym(console, gensym("fontname"), gensym(""));
    object_attr_setfloat(console, gensym("fontsize"), 0);
    object_method(console, gensym("fontinfochanged"));
    EXPECT_EQ(jdataview_getfontname(table()), gensym("DejaVu Sans Mono"));
    EXPECT_EQ(jdataview_getfontsize(table()), 24);
    EXPECT_EQ(jdataview_getheight(table()), height);
}

TEST_F(ShownConsoleTest, FilesDroppedOnTheWindowOpenAsFilesDroppedOnTheApplication)
{
    const std::string dir = folder();
    const std::string file = dir + "/dropped.kivpat";
    {
        std::ofstream out(file);
        out << "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 60.0, 60.0, 300.0, 200.0 ], "
               "\"boxes\" : [  ], \"lines\" : [  ] } }\n";
    }
    short path = 0;
    char leaf[512] = "";
    ASSERT_EQ(path_frompathname(file.c_str(), &path, leaf), 0);
    ASSERT_EQ(loader_findtoplevelwindow(leaf, path), nullptr);
    PatcherComponent* canvas = rec(console_view())->canvas;
    ASSERT_NE(canvas, nullptr);
    const juce::StringArray files{"", juce::String(file), juce::String(dir + "/absent.kivpat")};
    EXPECT_TRUE(canvas->isInterestedInFileDrag(files));
    canvas->filesDropped(files, 20, 20);
    t_object* opened = loader_findtoplevelwindow(leaf, path);
    ASSERT_NE(opened, nullptr);
    object_free(opened);
}

namespace {

// Where the console keeps its column layout between runs.
std::string layout_file()
{
    const char* config = getenv("XDG_CONFIG_HOME");
    const char* home = getenv("HOME");
    std::string base = config && *config ? config : std::string(home ? home : "") + "/.config";
    return base + "/Kiv/kivwindow.kivpref";
}

// Closes the console as its close button does.
void close_console_by_hand()
{
    t_object* wind = nullptr;
    object_method(console_view(), gensym("getholder"), &wind);
    ASSERT_NE(wind, nullptr);
    object_method(wind, gensym("close"));
    ASSERT_TRUE(pump_until([] {
        return !console_view() || !object_attr_getchar(console_view(), gensym("visible"));
    }));
    // Shown again only once the manager has let the window go.
    ASSERT_TRUE(pump_until(window_manager_caught_up));
}

}  // namespace

TEST_F(AppConsoleTest, AConsoleClosedByHandOrAtQuitOpensAgainWhereItWasInItsColumns)
{
    object_poststring(nullptr, 0, 7, "kept across the close");
    ASSERT_TRUE(console_settle());
    t_object* view = console_view();
    t_rect r{};
    ASSERT_EQ(patcherview_get_rect(view, &r), 0);
    // Kept on the screen, which would move a window off it back.
    r.x -= 100;
    r.y += 30;
    r.width -= 60;
    patcherview_set_rect(view, &r);
    ASSERT_EQ(patcherview_get_rect(view, &r), 0);
    // The user widens the object column by its header.
    t_jcolumn* column = jdataview_getnamedcolumn(table(), gensym("object"));
    ASSERT_NE(column, nullptr);
    ASSERT_NE(list_box(), nullptr);
    const int id = (int)column->id;
    list_box()->getHeader().setColumnWidth(id, 120);
    ASSERT_EQ(list_box()->getHeader().getColumnWidth(id), 120);

    auto expect_as_left = [&](const char* when) {
        SCOPED_TRACE(when);
        ASSERT_NE(console_view(), nullptr);
        t_rect again{};
        ASSERT_EQ(patcherview_get_rect(console_view(), &again), 0);
        EXPECT_EQ(again.x, r.x);
        EXPECT_EQ(again.y, r.y);
        EXPECT_EQ(again.width, r.width);
        EXPECT_EQ(again.height, r.height);
        t_jcolumn* c = jdataview_getnamedcolumn(table(), gensym("object"));
        ASSERT_NE(c, nullptr);
        ASSERT_NE(list_box(), nullptr);
        EXPECT_EQ(list_box()->getHeader().getColumnWidth((int)c->id), 120);
        EXPECT_EQ(preferences_getlong("kivatstartup"), 1);
    };
    close_console_by_hand();
    EXPECT_EQ(preferences_getlong("kivatstartup"), 0);
    jkivwindow_show();
    expect_as_left("closed by hand");
    ASSERT_EQ(console_rows().size(), 1u);
    EXPECT_EQ(console_rows()[0].text, "kept across the close");

    // At quit the layout goes into the preferences folder, and the next
    // console reads it.
    close_console_by_hand();
    jkivwindow_shutdown();
    const std::string file = layout_file();
    EXPECT_TRUE(juce::File(file).existsAsFile()) << file;
    jkivwindow_show();
    console = (t_jkivwindow*)jkivwindow_getinstance();
    expect_as_left("made again after quitting");
    // Consoles of other cases start in the default layout.
    std::remove(file.c_str());
}

namespace {

// A view owner that counts the save dialogs prepared for it.
struct SaveRecorder {
    t_object ob;
    long asked;
};

long saverecorder_getdefext(SaveRecorder* x, t_object*, char* out)
{
    x->asked++;
    if (out)
        std::snprintf(out, 32, "%s", ".txt");
    return 0;
}

SaveRecorder* saverecorder_new()
{
    static t_class* const made = [] {
        t_class* c = class_new("consolesaverecorder", nullptr, nullptr, (long)sizeof(SaveRecorder),
                               nullptr, 0, 0);
        class_addmethod(c, (method)saverecorder_getdefext, "getdefext", A_CANT, 0);
        class_register(gensym("nobox"), c);
        return c;
    }();
    auto* x = (SaveRecorder*)object_alloc(made);
    x->asked = 0;
    return x;
}

}  // namespace

// Both save commands reach the console's window, which prepares a save
// dialog for a text without a file (suppressed here, as cancelled).
TEST_F(ShownConsoleTest, TheSaveCommandsReachTheWindow)
{
    object_poststring(nullptr, 0, 7, "to be saved");
    ASSERT_TRUE(console_settle());
    t_object* view = console_view();
    SaveRecorder* recorder = saverecorder_new();
    object_attr_setobj(view, gensym("owner"), &recorder->ob);
    g_kiv_testing_dialogsuppress = 1;
    for (const char* name : {"windsave", "windsaveas"}) {
        recorder->asked = 0;
        EXPECT_EQ(command(name), 1) << name;
        EXPECT_EQ(recorder->asked, 1) << name;
    }
    g_kiv_testing_dialogsuppress = 0;
    object_attr_setobj(view, gensym("owner"), (t_object*)console);
    object_free(recorder);
}

namespace {

// A view a patcher's owner hands out, which notes what it is asked to
// inspect.
struct InspectProbe {
    t_object ob;
    long inspected;  // the atoms of the last "inspector", -1 before one
    t_object* first;
};

void inspectprobe_inspector(InspectProbe* x, t_symbol*, long ac, t_atom* av)
{
    x->inspected = ac;
    x->first = ac > 0 ? (t_object*)atom_getobj(av) : nullptr;
}

void* inspectprobe_vis(InspectProbe*) { return nullptr; }

void* inspectprobe_openassoc(InspectProbe* x, t_object*) { return x; }

InspectProbe* inspectprobe_new()
{
    static t_class* const made = [] {
        t_class* c = class_new("consoleinspectprobe", nullptr, nullptr,
                               (long)sizeof(InspectProbe), nullptr, 0, 0);
        class_addmethod(c, (method)inspectprobe_inspector, "inspector", A_GIMME, 0);
        class_addmethod(c, (method)inspectprobe_vis, "vis", 0);
        class_addmethod(c, (method)inspectprobe_openassoc, "openassoc", A_CANT, 0);
        class_register(gensym("nobox"), c);
        return c;
    }();
    auto* x = (InspectProbe*)object_alloc(made);
    x->inspected = -1;
    x->first = nullptr;
    return x;
}

}  // namespace

// In the console's own window "dialog" inspects the object of the one
// selected row in its patcher; a row of no object, or none, inspects nothing.
TEST_F(ShownConsoleTest, DialogInspectsTheObjectOfTheSelectedRow)
{
    ViewPatcher p;
    t_object* box = p.box("obj-1", 10, 10, 40, 20, juce::Colours::red);
    ASSERT_NE(box, nullptr);
    InspectProbe* probe = inspectprobe_new();
    object_method(p.obj, gensym("setassoc"), probe);
    object_post(box, "boxed");
    object_poststring(nullptr, 0, 7, "nobody's");
    object_post(box, "boxed again");
    ASSERT_TRUE(console_settle());
    struct Case {
        std::vector<int> rows;
        long enabled;
        long answer;
        long inspected;  // -1: not asked
    };
    const Case cases[] = {
        {{0}, 1, 1, 1},
        {{1}, 0, 1, -1},
        {{0, 2}, 0, 1, 1},
        {{}, 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.rows));
        jdataview_selectnoneforview(table(), console_view());
        select_rows(c.rows);
        EXPECT_EQ(object_commandenabled((t_object*)console, gensym("dialog")), c.enabled);
        probe->inspected = -1;
        probe->first = nullptr;
        EXPECT_EQ(command("dialog"), c.answer);
        EXPECT_EQ(probe->inspected, c.inspected);
        if (c.inspected > 0) {
            EXPECT_EQ(probe->first, box);
        }
    }
    object_method(p.obj, gensym("setassoc"), nullptr);
    object_free(probe);
}

namespace {

juce::Component* console_canvas()
{
    t_object* view = console_view();
    return view ? rec(view)->canvas : nullptr;
}

}  // namespace

// The window manager moves windows by their frames; the console's place is
// its content's. Closed and opened again, with the menu bar above it, it
// stands where it stood, and the place it keeps for the next run is that one.
TEST_F(AppConsoleTest, ClosedAndOpenedAgainOrInTheNextRunTheConsoleStandsWhereItStood)
{
    // Put where the window, its frame and the bar fit on the screen; the
    // bar put on then grows the window above the console.
    t_rect place{200, 150, 500, 400};
    patcherview_set_rect(console_view(), &place);
    const juce::Rectangle<int> first(200, 150, 500, 400);
    sysmenu_setbar(application_menu_bar());
    ASSERT_TRUE(pump_until([&] {
        return window_settled(console_canvas()) && bounds_on_server(console_canvas()) == first;
    })) << bounds_on_server(console_canvas()).toString() << " not " << first.toString();
    viewtest_save_picture(screen_image(), "console-place-first.png");
    for (int showing = 1; showing <= 5; showing++) {
        SCOPED_TRACE(showing);
        close_console_by_hand();
        jkivwindow_show();
        // Held at the content's place as it shows: the toolkit's first paint
        // asks the server for the place the toolkit holds.
        EXPECT_EQ(console_canvas()->getScreenBounds().toString(), first.toString());
        ASSERT_TRUE(pump_until([] { return window_settled(console_canvas()); }));
        EXPECT_EQ(bounds_on_server(console_canvas()).toString(), first.toString());
    }
    viewtest_save_picture(screen_image(), "console-place-fifth.png");

    // The next run makes its console from the rectangle preference.
    long ac = 0;
    t_atom* av = nullptr;
    ASSERT_EQ(preferences_getatoms("kivwindow_rect", &ac, &av), 0);
    ASSERT_EQ(ac, 4);
    const std::vector<t_atom> kept(av, av + ac);
    sysmem_freeptr(av);
    EXPECT_EQ(juce::Rectangle<int>((int)atom_getfloat(&kept[0]), (int)atom_getfloat(&kept[1]),
                                   (int)atom_getfloat(&kept[2]), (int)atom_getfloat(&kept[3]))
                  .toString(),
              first.toString());
    close_console_by_hand();
    jkivwindow_shutdown();
    // Another run's default first, then what this one kept.
    std::vector<t_atom> other = kept;
    atom_setfloat(&other[0], 730);
    atom_setfloat(&other[1], 100);
    ASSERT_EQ(preferences_setatoms("kivwindow_rect", 4, other.data()), 0);
    ASSERT_EQ(preferences_setatoms("kivwindow_rect", 4, const_cast<t_atom*>(kept.data())), 0);
    jkivwindow_show();
    console = (t_jkivwindow*)jkivwindow_getinstance();
    ASSERT_TRUE(pump_until([] { return window_settled(console_canvas()); }));
    EXPECT_EQ(bounds_on_server(console_canvas()).toString(), first.toString());
    // Consoles of other cases start in the default layout.
    std::remove(layout_file().c_str());
}
