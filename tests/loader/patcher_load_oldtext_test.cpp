// patcher_load_oldtext_test.cpp: patcher files in the old text form: the
// window rectangle, the boxes and cords their lines make, the load bang after
// the load, and files with lines that are wrong or cut short.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kiv/jbox.h"
#include "kiv/linklist.h"
#include "kiv/loader.h"
#include "kiv/objects.h"
#include "loader/patcher_probe.h"
#include "patcher/box_internal.h"
#include "patcher/patcher_internal.h"
#include "patcher/patcher_syms.h"
#include "support/post_capture.h"

namespace {

using OldTextLoad = PatcherFolder;

const char* const kLoadbangPrint =
    "#N vpatcher 10 20 310 420;\n"
    "#P newex 30 40 60 196617 loadbang;\n"
    "#P newex 30 80 40 196617 print;\n"
    "#P connect 1 0 0 0;\n"
    "#P pop;\n";

// Gives x, y and width, the first three numbers of a newex line; the height is left out of the
// comparison.
std::vector<double> rect_of(t_object* box)
{
    t_rect r;
    jbox_getrect(reinterpret_cast<t_jbox*>(box), ps_patching_rect, &r);
    return {r.x, r.y, r.width};
}

}  // namespace

TEST_F(OldTextLoad, VpatcherFileBuildsBoxesCordAndBangsAfterTheLoad)
{
    write("old.pat", kLoadbangPrint);
    research();
    PostCapture posts;
    auto* x = static_cast<t_jpatcher*>(keep(fileload("old.pat", path_)));
    ASSERT_NE(x, nullptr);
    // The vpatcher line gives corners, not a size: 310 - 10 makes the width 300 and 420 - 20 the
    // height 400.
    EXPECT_EQ(std::vector<double>({x->defrect.x, x->defrect.y, x->defrect.width,
                                   x->defrect.height}),
              std::vector<double>({10, 20, 300, 400}));
    EXPECT_EQ(x->oldformat, 1);
    EXPECT_EQ(x->importing, 0);
    ASSERT_EQ(linklist_getsize(x->boxlist), 2);
    // The head is the newest box: print, then loadbang.
    EXPECT_EQ(rect_of(static_cast<t_object*>(linklist_getindex(x->boxlist, 1))),
              std::vector<double>({30, 40, 60}));
    EXPECT_EQ(rect_of(static_cast<t_object*>(linklist_getindex(x->boxlist, 0))),
              std::vector<double>({30, 80, 40}));
    EXPECT_EQ(linklist_getsize(x->linelist), 1);
    // One "bang" and nothing else: the load bang went through the cord to print once, and no line
    // of the file raised an error.
    EXPECT_EQ(posts.texts(), std::vector<std::string>{"bang"});
    EXPECT_EQ(gensym("#P")->thing, nullptr);
}

// A bad line costs only itself: the patcher still loads with whatever the other lines build.
TEST_F(OldTextLoad, BadLinesBuildOnlyTheValidOnes)
{
    struct Case {
        const char* name;
        const char* text;
        long boxes;
        long cords;
        // The complete list of lines expected, so an empty one means that the bad lines are
        // dropped silently.
        std::vector<std::string> posts;
    };
    // In range.pat two boxes exist, so 5 and -1 name none and only the third connect makes a cord.
    // In extrapop.pat the first pop has already ended the binding of #P, so the second finds no
    // receiver. In truncated.pat the last line has no semicolon, yet its box is made.
    const Case cases[] = {
        {"symbolconnect.pat",
         "#N vpatcher 0 0 100 100;\n#P newex 1 1 40 196617 t b;\n#P newex 1 30 40 196617 t b;\n"
         "#P connect 1 a 0 0;\n#P pop;\n",
         2, 0, {"patcher: connect: invalid arguments"}},
        {"range.pat",
         "#N vpatcher 0 0 100 100;\n#P newex 1 1 40 196617 t b;\n#P newex 1 30 40 196617 t b;\n"
         "#P connect 5 0 0 0;\n#P connect 1 0 -1 0;\n#P connect 1 0 0 0;\n#P pop;\n",
         2, 1, {}},
        {"user.pat",
         "#N vpatcher 0 0 100 100;\n#P user;\n#P user 12;\n#P newex 1 1 40 196617 t b;\n"
         "#P pop;\n",
         1, 0, {}},
        {"extrapop.pat",
         "#N vpatcher 0 0 100 100;\n#P newex 1 1 40 196617 t b;\n#P pop;\n#P pop;\n", 1, 0,
         {"#P: no such object"}},
        {"truncated.pat",
         "#N vpatcher 0 0 100 100;\n#P newex 1 1 40 196617 t b;\n#P newex 1 30 40 196617 t",
         2, 0, {}},
    };
    for (const Case& c : cases) {
        write(c.name, c.text);
        research();
        // Made anew for each case, so lines posted by one case don't count in the next.
        PostCapture posts;
        auto* x = static_cast<t_jpatcher*>(keep(fileload(c.name, path_)));
        ASSERT_NE(x, nullptr) << c.name;
        EXPECT_EQ(linklist_getsize(x->boxlist), c.boxes) << c.name;
        EXPECT_EQ(linklist_getsize(x->linelist), c.cords) << c.name;
        EXPECT_EQ(posts.texts(), c.posts) << c.name;
        // This matters most for truncated.pat, which has no pop line: the binding must be gone
        // even when the file never ends it.
        EXPECT_EQ(gensym("#P")->thing, nullptr) << c.name;
    }
}
