// input_state_test.cpp: hiding the pointer through the X server (the suite
// runs under Xvfb): it stays hidden until every hide has had its show, and a
// show with no hide before it changes nothing.

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/input_state.h"

namespace {

TEST(PointerHiding, ThePointerShowsAgainOnlyWhenEveryHideHasItsShow)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs a display";
    struct Case {
        const char* steps;  // h hides, s shows
        long hidden;
    };
    const Case cases[] = {
        {"h", 1}, {"hs", 0}, {"s", 0}, {"hh", 1}, {"hhs", 1}, {"hhss", 0},
        {"ssh", 1}, {"hss", 0}, {"hssh", 1},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(cocoa_utils_cursorhidden(), 0) << c.steps;
        long open = 0;
        for (const char* p = c.steps; *p; p++) {
            if (*p == 'h') {
                cocoa_utils_hidecursor();
                open++;
            } else {
                cocoa_utils_showcursor();
                open = open > 0 ? open - 1 : 0;
            }
        }
        EXPECT_EQ(cocoa_utils_cursorhidden(), c.hidden) << c.steps;
        while (open-- > 0)
            cocoa_utils_showcursor();
    }
    EXPECT_EQ(cocoa_utils_cursorhidden(), 0);
}

}  // namespace
