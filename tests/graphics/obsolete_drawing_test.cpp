// obsolete_drawing_test.cpp: the old picture and movie-image entry points
// post their line on every call and answer as they always did.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kiv/obsolete_drawing.h"
#include "support/post_capture.h"

// Walks one table of entry points and calls each entry twice, comparing the answers first and then
// the captured posts. The calls are wrapped as argumentless functions returning long, so void,
// pointer and long results go through the same comparison.
TEST(ObsoleteDrawing, EachCallPostsItsLineOnceAndAnswersItsValue)
{
    struct Case {
        const char* name;
        long (*call)();
        long result;
    };
    // Lambdas without captures convert to plain function pointers, so they sit beside functions
    // named directly. A void call is given the value 0, and the pointer of qti_extra_new becomes 1
    // or 0, so its 0 means null.
    const Case cases[] = {
        {"CopyFromGWorld", [] { CopyFromGWorld(); return 0L; }, 0},
        {"drawstr", [] { drawstr(); return 0L; }, 0},
        {"GWorldFromPict", [] { GWorldFromPict(); return 0L; }, 0},
        {"qtimage_open", qtimage_open, -1},
        {"handle2tempfile", handle2tempfile, -1},
        {"qtimage_getrect", qtimage_getrect, -1},
        {"qti_extra_new", [] { return qti_extra_new() ? 1L : 0L; }, 0},
        {"qti_extra_free", [] { qti_extra_free(); return 0L; }, 0},
        {"qti_extra_flags_set", qti_extra_flags_set, 0},
        {"qti_extra_flags_get", qti_extra_flags_get, 0},
        {"qti_extra_time_set", qti_extra_time_set, -1},
        {"qti_extra_time_get", qti_extra_time_get, -1},
        {"qti_extra_scalemode_set", qti_extra_scalemode_set, -1},
        {"qti_extra_scalemode_get", qti_extra_scalemode_get, -1},
        {"qti_extra_rect_set", qti_extra_rect_set, -1},
        {"qti_extra_rect_get", qti_extra_rect_get, -1},
        {"qti_extra_pixelformat_set", qti_extra_pixelformat_set, -1},
        {"qti_extra_pixelformat_get", qti_extra_pixelformat_get, -1},
        {"qti_extra_matrix_set", qti_extra_matrix_set, -1},
        {"qti_extra_matrix_get", qti_extra_matrix_get, -1},
    };
    for (const Case& c : cases) {
        const std::string name = c.name;
        const std::string text =
            name + (name == "CopyFromGWorld" ? ": not supported on 64 bit build of kiv"
                    : name == "drawstr" || name == "GWorldFromPict" ? ": no longer supported"
                                                                    : ": unsupported in this version");
        // Made anew for each case, so lines posted by the case before don't count here.
        PostCapture posts;
        EXPECT_EQ(c.call(), c.result) << name;
        // The second call catches a line that is posted only the first time; the expected list
        // therefore holds the text twice.
        EXPECT_EQ(c.call(), c.result) << name;
        EXPECT_EQ(posts.texts(), (std::vector<std::string>{text, text})) << name;
        for (const PostedLine& line : posts.lines())
            EXPECT_EQ(line.obj, nullptr);
    }
}
