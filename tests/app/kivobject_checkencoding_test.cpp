// kivobject_checkencoding_test.cpp: the font code asks the application object's
// preference whether to convert old-encoded text.

#include <gtest/gtest.h>

#include "app/kiv_internal.h"
#include "graphics/font_numbers.h"
#include "kiv/preferences.h"
#include "kiv/symbols.h"

namespace {

TEST(FontinfoPrefcheckencoding, FollowsThePreference)
{
    m_obj_init();
    ASSERT_NE(gensym("kiv")->thing, nullptr);
    char was = preferences_getchar("checkencoding");
    ASSERT_EQ(preferences_setchar("checkencoding", 0), 0);
    EXPECT_EQ(fontinfo_prefcheckencoding(), 0);
    ASSERT_EQ(preferences_setchar("checkencoding", 1), 0);
    EXPECT_EQ(fontinfo_prefcheckencoding(), 1);
    preferences_setchar("checkencoding", was);
}

}  // namespace
