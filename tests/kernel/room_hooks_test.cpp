// room_hooks_test.cpp: the foundation's registration points. After the
// start-up every point holds the table of the rooms above, with every entry
// filled, so the foundation behaves as when it called them directly; with a
// point left empty the foundation falls back on its stated defaults instead
// of failing.

#include <gtest/gtest.h>

#include <cstring>

#include "files/lookup_hooks.h"
#include "files/prefs_hooks.h"
#include "files/ui_hooks.h"
#include "kernel/app_hooks.h"
#include "kernel/builtin_hooks.h"
#include "kernel/creation_internal.h"
#include "kernel/loader_hooks.h"
#include "kernel/midi_hooks.h"
#include "kernel/patcher_hooks.h"
#include "kernel/post_hooks.h"
#include "kiv/kernel.h"
#include "object/object_hooks.h"
#include "object/startup_hooks.h"
#include "platform/platform_hooks.h"
#include "support/post_capture.h"
#include "toolkit/toolkit_hooks.h"

namespace {

// Every entry of a table is a pointer; none may be left null.
template <class T>
void expect_filled(const char* point, const T* table)
{
    ASSERT_NE(table, nullptr) << point << " is not registered";
    const void* const* entries = reinterpret_cast<const void* const*>(table);
    for (size_t i = 0; i < sizeof(T) / sizeof(void*); i++)
        EXPECT_NE(entries[i], nullptr) << point << " entry " << i << " is empty";
}

TEST(RoomHooks, EveryPointIsRegisteredWhole)
{
    expect_filled("post_hooks", post_hooks::table());
    expect_filled("app_hooks", app_hooks::table());
    expect_filled("midi_hooks", midi_hooks::table());
    expect_filled("patcher_hooks", patcher_hooks::table());
    expect_filled("loader_hooks", loader_hooks::table());
    expect_filled("builtin_hooks", builtin_hooks::table());
    expect_filled("object_hooks", object_hooks::table());
    expect_filled("startup_hooks", startup_hooks::table());
    expect_filled("prefs_hooks", prefs_hooks::table());
    expect_filled("ui_hooks", ui_hooks::table());
    expect_filled("lookup_hooks", lookup_hooks::table());
    expect_filled("platform_hooks", platform_hooks::table());
    expect_filled("toolkit_hooks", toolkit_hooks::table());
}

// The creator's table lists the built-in constructors the rooms above hand
// it, in its fixed order.
TEST(RoomHooks, TheCreatorListsTheRegisteredConstructors)
{
    creator_init();
    const t_builtin_hooks* b = builtin_hooks::table();
    ASSERT_NE(b, nullptr);
    bool found_select = false;
    for (t_messlist* m = g_kiv_qnewobj.messlist; m && m->sel; m++)
        if (m->sel == gensym("select")) {
            EXPECT_EQ((void*)m->fn, (void*)b->select_new);
            found_select = true;
        }
    EXPECT_TRUE(found_select);
}

// Emptied for a moment, a point answers its defaults: posts still reach the
// observer, obtrusive errors post as plain errors, an untranslated text
// stays as written and the flags stand on values of their own.
TEST(RoomHooks, AnEmptyPointAnswersItsDefaults)
{
    const t_post_hooks* post_saved = post_hooks::table();
    const t_app_hooks* app_saved = app_hooks::table();
    post_hooks::set(nullptr);
    app_hooks::set(nullptr);
    {
        PostCapture capture;
        post("seen %d", 1);
        object_error_obtrusive(nullptr, "plain %s", "error");
        ASSERT_EQ(capture.texts().size(), 2u);
        EXPECT_EQ(capture.texts()[0], "seen 1");
        EXPECT_EQ(capture.texts()[1], "plain error");
        EXPECT_EQ(capture.lines()[1].kind, (long)POST_KIND_ERROR);
    }
    char out[8] = "x";
    EXPECT_EQ(post_hooks::sysres_getstring(1, 1, out), -1);
    EXPECT_STREQ(out, "");
    EXPECT_STREQ(app_hooks::str_tr("Cancel"), "Cancel");
    EXPECT_EQ(app_hooks::kiv_debugsetting(), 0);
    EXPECT_EQ(app_hooks::g_kiv_overdrive().load(), 0);
    post_hooks::set(post_saved);
    app_hooks::set(app_saved);
    EXPECT_EQ(post_hooks::table(), post_saved);
}

}  // namespace
