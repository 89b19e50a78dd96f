// about_box_test.cpp: the about patcher built again after it was freed, its
// hidden message box copying the support information, the preference-editor
// menu, and the "setoption" switches.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/kiv_internal.h"
#include "files/temp_tree.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/hashtab.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/menus.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "shell/about_box.h"
#include "shell/menu_options.h"
#include "shell/menus_internal.h"
#include "shell/native_menus.h"
#include "toolkit/systemclip.h"

namespace {

// gensym gives the same symbol for equal text, so the tests can compare class names and titles as
// plain pointers.
t_symbol* S(const char* s) { return gensym(s); }

// Returns the clipboard's text, or an empty string when the read fails or the handle holds no
// block.
std::string clipboard_text()
{
    long size = 0;
    // A handle points to a pointer, so the block behind it can be replaced while it fills. That is
    // why *h is looked at only after the call.
    t_handle h = sysmem_newhandle(0);
    std::string text;
    if (systemclip_gettext(&size, h) >= 0 && *h)
        text = *h;
    // The text has already been copied into the string, so nothing returned refers to the freed
    // block.
    sysmem_freehandle(h);
    return text;
}

// Each test runs with the clipboard switched to memory, so a copy made here does not touch the
// desktop's clipboard. The setting found at the start is put back at the end, also after a failed
// assertion.
class AboutBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_obj_init();
        was_ = systemclip_usememory(1);
    }
    void TearDown() override { systemclip_usememory(was_); }
    long was_ = 0;
};

TEST_F(AboutBox, ClosingAndAskingAgainBuildsAFreshPatcherOnTheSameObject)
{
    // The returned object is the about object and not its patcher. It outlives the patcher, which
    // has to be fetched separately.
    auto* about = (t_object*)sysabout_show(1);
    ASSERT_NE(about, nullptr);
    t_object* first = sysabout_getpatcher();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(object_attr_getlong(first, S("locked")), 1);
    EXPECT_EQ(object_attr_getsym(first, S("title")), S(" "));
    // Freeing the patcher directly must also clear what the about object remembers of it.
    // Otherwise the next call would hand out a dangling pointer.
    object_free(first);
    EXPECT_EQ(sysabout_getpatcher(), nullptr);
    EXPECT_EQ(sysabout_show(1), (void*)about);
    // The second patcher is only checked for being there. Comparing it with the first would prove
    // nothing, since a new object may get the freed one's address.
    t_object* second = sysabout_getpatcher();
    ASSERT_NE(second, nullptr);
    // Asking while it is up shows the same one.
    EXPECT_EQ(sysabout_show(1), (void*)about);
    EXPECT_EQ(sysabout_getpatcher(), second);
}

TEST_F(AboutBox, TextsStandInTheirPlacesOnThePicturesColourWhileItsPlugInsAreMissing)
{
    sysabout_show(1);
    t_object* p = sysabout_getpatcher();
    ASSERT_NE(p, nullptr);
    // The button and the picture wait for their plug-ins: their placeholders
    // would hide the texts, so the box holds what it can show (the list runs
    // from the newest box).
    std::vector<std::string> classes;
    std::vector<std::vector<double>> places;
    for (t_object* b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject(b)) {
        classes.push_back(object_classname(b)->name);
        t_rect r{};
        jbox_get_patching_rect(b, &r);
        // Only the corner is kept, in step with the class names: entry 2 of both lists is the
        // message box at 301, 239. Sizes are left unchecked.
        places.push_back({r.x, r.y});
    }
    EXPECT_EQ(classes, (std::vector<std::string>{"comment", "comment", "message", "comment"}));
    EXPECT_EQ(places, (std::vector<std::vector<double>>{{17, 385}, {17, 294}, {301, 239}, {17, 0}}));
    double bg[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(p, S("bgcolor"), 4, bg);
    // A sum below 1.0 over three channels means an average under a third. The picture's colour is
    // thus checked as dark without fixing its exact value.
    EXPECT_LT(bg[0] + bg[1] + bg[2], 1.0);
    // The array starts at zero, so a read that filled in nothing would still pass the darkness
    // check. It would fail here.
    EXPECT_EQ(bg[3], 1.0);
}

TEST_F(AboutBox, TheHiddenMessageBoxCopiesTheSupportInformation)
{
    sysabout_show(1);
    t_object* p = sysabout_getpatcher();
    ASSERT_NE(p, nullptr);
    // The box is looked up by name because it is hidden, and its place in the list depends on the
    // order of making.
    t_object* mm = jpatcher_getnamedbox(p, S("about_mm"));
    ASSERT_NE(mm, nullptr);
    EXPECT_EQ(object_classname(mm), S("message"));
    EXPECT_EQ(object_attr_getlong(mm, S("hidden")), 1);
    // Emptied first, so that any text found afterwards must come from the bang.
    systemclip_puttext("", 0);
    // The bang goes to the object inside the box, as if a patch cord had delivered it.
    typedmess(jbox_get_object(mm), S("bang"), 0, nullptr);
    const std::string text = clipboard_text();
    EXPECT_NE(text.find("version"), std::string::npos) << text;
    char version[256];
    sysabout_getversion(version);
    // Searching backwards from position 0 can only match at the very start, so a result of 0 means
    // the text begins with the prefix.
    EXPECT_EQ(std::string(version).rfind("Beta Version ", 0), 0u) << version;
}

// Collects a native menu's texts from top to bottom. Rows count from 1, so the last one is the
// item count itself.
std::vector<std::string> rows(t_jm* native)
{
    std::vector<std::string> out;
    for (long r = 1; r <= jm_itemcount(native); r++) {
        char text[512];
        jm_gettext(native, r, text);
        out.push_back(text);
    }
    return out;
}

TEST_F(AboutBox, PreferenceEditorsLeaveOutTheAudioStatus)
{
    jmenu_init();
    TempTree tree;
    tree.folder("preference-editors");
    tree.file("preference-editors/Audio Status.kivpat", R"({"patcher":{}})");
    tree.file("preference-editors/Midi.kivpat", R"({"patcher":{}})");
    prefeditors_setfolder(posix_folder_id(tree.path("preference-editors")));
    auto* menu = (t_jmenu*)jmenu_new(S("looktest_editors"), S("looktest_editors"), nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr);
    auto* cmd = jcommand_new(S("editor"), S("editor"), S("kiv"), nullptr, nullptr, nullptr,
                             nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                             0, nullptr);
    prefeditors_enumerate((t_object*)cmd, (t_object*)menu);
    // Of the two files only Midi.kivpat gets a row: its extension is dropped and three dots are
    // added.
    EXPECT_EQ(rows(menu->native), std::vector<std::string>{"Midi..."});
    object_free(menu);
    object_free(cmd);
    // The folder setting is not part of the fixture, so it is reset by hand before the temporary
    // tree goes out of scope.
    prefeditors_setfolder(0);
}

// Used where a test checks which rows exist but not their order. The argument is a copy, so the
// caller's list keeps its order.
std::vector<std::string> sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

TEST_F(AboutBox, TemplatesListEveryFolderWithSubfoldersAsSubmenus)
{
    jmenu_init();
    TempTree tree;
    tree.folder("one");
    tree.folder("one/Sub");
    tree.folder("two");
    tree.file("one/Basic.kivpat", R"({"patcher":{}})");
    tree.file("one/Sub/Inner.kivpat", R"({"patcher":{}})");
    tree.file("one/.hidden.kivpat", R"({"patcher":{}})");
    tree.file("two/Extra.kivpat", R"({"patcher":{}})");
    const short folders[2] = {posix_folder_id(tree.path("one")), posix_folder_id(tree.path("two"))};
    templates_setfolders(2, folders, 1);
    auto* menu = (t_jmenu*)jmenu_new(S("looktest_templates"), S("looktest_templates"), nullptr,
                                     nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr);
    auto* cmd = jcommand_new(S("template"), S("template"), S("kiv"), nullptr, nullptr, nullptr,
                             nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                             0, nullptr);
    // Both folders feed one flat list: Basic from the first, Extra from the second. The folder Sub
    // gives a row of its own, while Inner belongs in its submenu and the file with a leading dot
    // is left out.
    const std::vector<std::string> want{"Basic", "Extra", "Sub"};
    // A second fill replaces the first: the first folder clears, the
    // second appends.
    for (int fill = 0; fill < 2; fill++) {
        templates_enumerate((t_object*)cmd, (t_object*)menu);
        EXPECT_EQ(sorted(rows(menu->native)), want) << fill;
    }
    const std::vector<std::string> shown = rows(menu->native);
    // Turns the 0-based position into a 1-based row. If "Sub" were missing among three rows this
    // would give 4, and the assertion below would stop the test before the row is asked for.
    const long sub = (long)(std::find(shown.begin(), shown.end(), "Sub") - shown.begin()) + 1;
    ASSERT_LE(sub, (long)shown.size());
    t_jm* row = jm_row(menu->native, sub);
    ASSERT_NE(row, nullptr);
    t_jm* inner = row->submenu;
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(rows(inner), std::vector<std::string>{"Inner"});

    // No folders: the menu stays as it was.
    templates_setfolders(0, nullptr, 1);
    templates_enumerate((t_object*)cmd, (t_object*)menu);
    EXPECT_EQ(sorted(rows(menu->native)), want);
    object_free(menu);
    object_free(cmd);
}

TEST_F(AboutBox, SetoptionSetsItsSwitchesAndIgnoresOthers)
{
    t_object* kiv = S("kiv")->thing;
    ASSERT_NE(kiv, nullptr);
    // Sends the message as a patcher would: the option's name as a symbol, followed by its value.
    auto setoption = [kiv](const char* name, long value) {
        t_atom a[2];
        atom_setsym(a, S(name));
        atom_setlong(a + 1, value);
        typedmess(kiv, S("setoption"), 2, a);
    };
    setoption("noloadbangdisable", 1);
    setoption("cantclosetoplevelpatchers", 1);
    EXPECT_EQ(kiv_getnoloadbangdisable(), 1);
    EXPECT_EQ(noloadbangdisable_get(), 1);
    EXPECT_EQ(kiv_getcantclosetoplevelpatchers(), 1);
    // Read before the unknown names are sent, so that any side effect on an unrelated setting
    // would show.
    const char overdrive = (char)object_attr_getlong(kiv, S("overdrive"));
    setoption("nosuchoption", 0);
    // This name begins with a real one and carries 0 while the switch is 1, so matching by prefix
    // would be noticed.
    setoption("noloadbangdisable_typo", 0);
    EXPECT_EQ(kiv_getnoloadbangdisable(), 1);
    EXPECT_EQ(kiv_getcantclosetoplevelpatchers(), 1);
    EXPECT_EQ((char)object_attr_getlong(kiv, S("overdrive")), overdrive);
    setoption("noloadbangdisable", 0);
    setoption("cantclosetoplevelpatchers", 0);
    EXPECT_EQ(kiv_getnoloadbangdisable(), 0);
    EXPECT_EQ(kiv_getcantclosetoplevelpatchers(), 0);
    // The setter returns a pointer to the stored value, which is kept as given: 3 stays 3 and is
    // not reduced to 1.
    EXPECT_EQ(*noloadbangdisable_set(3), 3);
    // The switch is global to the process, so a value left here would reach later tests.
    noloadbangdisable_set(0);
}

}  // namespace
