// kivobject_fixwidth_test.cpp: a box asks the application object's preference,
// at every font change, whether to keep its shape.

#include <gtest/gtest.h>

#include "app/kiv_internal.h"
#include "app/prefs_internal.h"
#include "kiv/attr_access.h"
#include "kiv/jbox.h"
#include "kiv/preferences.h"
#include "kiv/symbols.h"
#include "patcher/box_internal.h"
#include "patcher/test_patcher.h"

namespace {

// Takes one box from font size 12 to 24 twice, first with the preference off and then on, and
// compares the widths. The same box sees both settings, so the preference has to be read at each
// font change. The user's value is saved first and written back last.
TEST(FixWidthOnFontChange, EachFontChangeFollowsThePreference)
{
    m_obj_init();
    ASSERT_NE(gensym("kiv")->thing, nullptr);
    t_atom_long was = preferences_getlong("fixwidthonfontchange");
    TestPatcher p;
    auto* b = reinterpret_cast<t_jbox*>(p.box("obj-1", "metro 100", 10, 10));
    ASSERT_NE(b, nullptr);
    object_attr_setfloat(b, gensym("fontsize"), 12);
    double width = b->patching_rect.width;

    ASSERT_EQ(preferences_setlong("fixwidthonfontchange", 0), 0);
    EXPECT_EQ(preferences_fixwidthonfontchange(), 0);
    object_attr_setfloat(b, gensym("fontsize"), 24);
    EXPECT_EQ(b->patching_rect.width, width) << "the box keeps its width";

    // The preference is still off here, so the box returns to 12 points with its width unchanged,
    // and the second change starts from the same base.
    object_attr_setfloat(b, gensym("fontsize"), 12);
    ASSERT_EQ(preferences_setlong("fixwidthonfontchange", 1), 0);
    EXPECT_EQ(preferences_fixwidthonfontchange(), 1);
    object_attr_setfloat(b, gensym("fontsize"), 24);
    EXPECT_GT(b->patching_rect.width, width * 1.5) << "the box widens to keep its one line";
    preferences_setlong("fixwidthonfontchange", was);
}

}  // namespace
