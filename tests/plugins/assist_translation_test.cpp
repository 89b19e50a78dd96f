// assist_translation_test.cpp: the plug-ins' assist texts under a
// translation that makes each of them longer than the caller's buffer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin_fixture.h"
#include "support/long_translation.h"

namespace {

using PluginAssists = PluginTest;

// Each text is the English one at first; under a table that translates it
// into 2,000 characters, it is cut to the 512 bytes the caller gives.
TEST_F(PluginAssists, ALongTranslationIsCutToTheCallersBuffer)
{
    struct Case {
        const char* box;
        long kind, index;
    };
    const Case cases[] = {
        {"metro", 1, 0},   {"metro", 1, 1},   {"metro", 2, 0},   {"counter", 1, 0},
        {"counter", 1, 4}, {"counter", 2, 0}, {"counter", 2, 3}, {"kist", 1, 0},
        {"kist", 2, 3},
    };
    std::vector<t_object*> objects;
    std::vector<std::string> english;
    for (const Case& c : cases) {
        t_object* x = patch.make(c.box);
        ASSERT_NE(x, nullptr) << c.box;
        objects.push_back(x);
        english.push_back(assist_in_512(x, nullptr, c.kind, c.index));
        ASSERT_FALSE(english.back().empty()) << c.box << " " << c.kind << " " << c.index;
    }
    LongTranslation translation(english);
    for (size_t i = 0; i < objects.size(); i++)
        EXPECT_EQ(assist_in_512(objects[i], nullptr, cases[i].kind, cases[i].index),
                  LongTranslation::cut())
            << cases[i].box << " " << cases[i].kind << " " << cases[i].index << ": "
            << english[i];
}

}  // namespace
