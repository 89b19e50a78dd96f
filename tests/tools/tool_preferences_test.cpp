// tool_preferences_test.cpp: the preferences the console, the clue window
// and the watchpoints window keep: what each takes, what it raises, what it
// refuses, and the console's rectangle read from its open window.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/kiv_internal.h"
#include "kiv/atoms.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/memory.h"
#include "kiv/preferences.h"
#include "kiv/symbols.h"
#include "tools/clue.h"
#include "tools/console.h"
#include "tools/console_fixture.h"
#include "tools/wiretap.h"
#include "view/view_fixture.h"

extern "C" void jkivwindow_initclass(void);

namespace {

std::vector<double> numbers_of(const char* key)
{
    long n = 0;
    t_atom* av = nullptr;
    std::vector<double> out;
    if (preferences_getatoms(key, &n, &av) == 0)
        for (long i = 0; i < n; i++)
            out.push_back(atom_getfloat(av + i));
    if (av)
        sysmem_freeptr(av);
    return out;
}

void set_numbers(const char* key, const std::vector<double>& values)
{
    std::vector<t_atom> av(values.size());
    for (size_t i = 0; i < values.size(); i++)
        atom_setfloat(&av[i], values[i]);
    preferences_setatoms(key, (long)av.size(), av.data());
}

struct ToolPreferences : ::testing::Test {
    void SetUp() override
    {
        // The headless start-up leaves out the application object the
        // preferences belong to, and may have set the classes up before it.
        m_obj_init();
        viewtest_setup();
        jkivwindow_initclass();
        jclue_initclass();
        wiretap_initclass();
        jkivwindow_definepreferences();
        jclue_definepreferences();
        tapwindow_definepreferences();
        // An open console window answers for its rectangle: these cases
        // are about the kept one, so no console is left from an earlier test.
        jkivwindow_shutdown();
    }
};

}  // namespace

TEST_F(ToolPreferences, EachKeyKeepsWhatItTakesAndRaisesOrRefusesTheRest)
{
    struct Case {
        const char* key;
        std::vector<double> set;
        std::vector<double> want;  // empty: the value before stays
    };
    const Case cases[] = {
        {"kivwindow_rect", {10, 20, 300, 400}, {10, 20, 300, 400}},
        {"kivwindow_rect", {10, 20, 50, 400}, {10, 20, 100, 400}},
        {"kivwindow_rect", {10, 20, 300, 99.5}, {10, 20, 300, 100}},
        {"kivwindow_rect", {10, 20}, {}},
        {"cluewindow_rect", {5, 6, 10, 70}, {5, 6, 50, 70}},
        {"cluewindow_rect", {5, 6, 70, -3}, {5, 6, 70, 50}},
        {"cluewindow_rect", {5, 6, 70}, {}},
        // The watchpoints window's rectangle has no least size.
        {"tapwindow_rect", {1, 2, 10, 20}, {1, 2, 10, 20}},
        {"tapwindow_rect", {1}, {}},
        {"kivwindow_fontsize", {9.5}, {9.5}},
        {"kivwindow_fontsize", {0}, {}},
        {"kivwindow_fontsize", {-4}, {}},
        {"cluewindow_startup", {1}, {1}},
        {"cluewindow_startup", {0}, {0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.key);
        const std::vector<double> before = numbers_of(k.key);
        ASSERT_FALSE(before.empty());
        set_numbers(k.key, k.set);
        EXPECT_EQ(numbers_of(k.key), k.want.empty() ? before : k.want);
        set_numbers(k.key, before);
    }
}

TEST_F(ToolPreferences, TheClueStartupOptionIsTheFlagTheStartupReads)
{
    const char was = g_clue_startupwind.load();
    for (const char flag : {1, 0}) {
        ASSERT_EQ(preferences_setlong("cluewindow_startup", flag), 0);
        EXPECT_EQ(g_clue_startupwind.load(), flag);
        g_clue_startupwind.store(flag ? 0 : 1);
        EXPECT_EQ(preferences_getlong("cluewindow_startup"), flag ? 0 : 1);
    }
    g_clue_startupwind.store(was);
}

TEST_F(ToolPreferences, TheConsoleFontNameTakesANameAndRefusesNone)
{
    t_symbol* before = preferences_getsym("kivwindow_fontname");
    ASSERT_NE(before, nullptr);
    EXPECT_STREQ(before->name, "Arial");
    t_atom a;
    atom_setsym(&a, gensym("Courier"));
    preferences_setatoms("kivwindow_fontname", 1, &a);
    EXPECT_STREQ(preferences_getsym("kivwindow_fontname")->name, "Courier");
    atom_setsym(&a, gensym(""));
    preferences_setatoms("kivwindow_fontname", 1, &a);
    EXPECT_STREQ(preferences_getsym("kivwindow_fontname")->name, "Courier");
    atom_setsym(&a, before);
    preferences_setatoms("kivwindow_fontname", 1, &a);
}

struct OpenConsolePreferences : ConsoleTest {
    void SetUp() override
    {
        m_obj_init();
        jkivwindow_definepreferences();
        ConsoleTest::SetUp();
    }
};

TEST_F(OpenConsolePreferences, TheRectangleIsTheOpenViews)
{
    jkivwindow_show();
    t_object* view = jpatcher_get_firstview(console->patcher);
    ASSERT_NE(view, nullptr);
    t_rect r{};
    ASSERT_EQ(object_attr_get_rect(view, gensym("rect"), &r), 0);
    EXPECT_EQ(numbers_of("kivwindow_rect"), (std::vector<double>{r.x, r.y, r.width, r.height}));
}
