// post_test.cpp: what the posting functions hand to the console, their length
// limit, the error count and the assistance helpers.

#include <gtest/gtest.h>

#include <string>

#include "app/kiv_internal.h"
#include "kernel/post_internal.h"
#include "kernel/symbols_internal.h"
#include "kiv/atoms.h"
#include "kiv/post.h"
#include "kiv/symbols.h"
#include "support/post_capture.h"
#include "support/syslog_capture.h"

namespace {

// Each call returns the same zeroed static header, so tests can compare a posted line's obj by
// address, even between separate calls.
t_object* fake_object()
{
    static t_object header{};
    return &header;
}

}  // namespace

TEST(Post, EachFunctionPostsItsKindAndObject)
{
    PostCapture cap;
    t_object* x = fake_object();
    post("plain %d", 1);
    object_post(x, "ordinary %s", "line");
    object_warn(x, "a warning");
    object_bug(x, "a bug");
    warn("bare warning");
    bug("bare bug");
    // Kinds seen here are 0 for a plain post, 2 for a warning and 3 for a bug; errors, kind 1, are
    // checked in later tests. Functions that take no object must report a null one.
    const PostedLine expected[] = {
        {nullptr, 0, "plain 1"}, {x, 0, "ordinary line"}, {x, 2, "a warning"},
        {x, 3, "a bug"},         {nullptr, 2, "bare warning"}, {nullptr, 3, "bare bug"},
    };
    // An assertion rather than an expectation: with a wrong line count the loop below would index
    // past the end of expected.
    ASSERT_EQ(cap.lines().size(), sizeof(expected) / sizeof(expected[0]));
    for (size_t i = 0; i < cap.lines().size(); ++i) {
        EXPECT_EQ(cap.lines()[i].obj, expected[i].obj) << i;
        EXPECT_EQ(cap.lines()[i].kind, expected[i].kind) << i;
        EXPECT_EQ(cap.lines()[i].text, expected[i].text) << i;
    }
}

TEST(Post, LongTextsAreCutTo2047Characters)
{
    PostCapture cap;
    // 3000 characters overrun the limit, so the first 2047 stay and 953 are dropped, with no mark
    // at the cut. Both the plain and the object path must do this.
    std::string text(3000, 'x');
    post("%s", text.c_str());
    object_error(nullptr, "%s", text.c_str());
    ASSERT_EQ(cap.lines().size(), 2u);
    EXPECT_EQ(cap.lines()[0].text, std::string(2047, 'x'));
    EXPECT_EQ(cap.lines()[1].text, std::string(2047, 'x'));
}

TEST(Post, ErrorTextIsNeverFormattedTwice)
{
    PostCapture cap;
    // The percent signs arrive as arguments. Were the finished text used as a format again, "% d"
    // in it would be read as a conversion with no argument behind it.
    error("%s", "100% done");
    object_error_obtrusive(nullptr, "%s", "50%s left");
    // poststring takes plain text, not a format, so even "%n" must come out literally.
    poststring("%d%n");
    ASSERT_EQ(cap.lines().size(), 3u);
    EXPECT_EQ(cap.lines()[0].text, "100% done");
    EXPECT_EQ(cap.lines()[0].kind, 1);
    EXPECT_EQ(cap.lines()[1].text, "50%s left");
    EXPECT_EQ(cap.lines()[2].text, "%d%n");
}

TEST(Post, EveryErrorIsCounted)
{
    PostCapture cap;
    // The count is shared by the whole process and may already hold errors from earlier tests, so
    // only the difference is checked.
    long before = errorcount_get();
    error("one");
    object_error(fake_object(), "two");
    object_error_obtrusive(fake_object(), "three");
    EXPECT_EQ(errorcount_get(), before + 3);
    // Warnings reach the console but leave the count at before + 3.
    object_warn(fake_object(), "not an error");
    EXPECT_EQ(errorcount_get(), before + 3);
    errorcount_set(0);
    EXPECT_EQ(errorcount_get(), 0);
}

TEST(Post, ObtrusiveErrorOutsideAPatcherIsAnOrdinaryError)
{
    PostCapture cap;
    t_object* x = fake_object();
    object_error_obtrusive(x, "lost %d", 3);
    ASSERT_EQ(cap.lines().size(), 1u);
    EXPECT_EQ(cap.lines()[0].obj, x);
    EXPECT_EQ(cap.lines()[0].kind, 1);
    EXPECT_EQ(cap.lines()[0].text, "lost 3");
}

TEST(Post, AtomsPostTheirTextForm)
{
    PostCapture cap;
    t_atom atoms[5];
    atom_setlong(&atoms[0], -12);
    atom_setfloat(&atoms[1], 2.5);
    atom_setsym(&atoms[2], gensym("word"));
    // A semicolon atom posts nothing, which is why five atoms give four lines.
    atoms[3].type = A_SEMI;
    atoms[4].type = A_DOLLAR;
    // A dollar atom keeps its number in w_long, so 2 is posted as "$2".
    atoms[4].value.w_long = 2;
    postatoms(5, atoms);
    EXPECT_EQ(cap.texts(), (std::vector<std::string>{"-12", "2.500000", "word", "$2"}));
}

TEST(Post, SmallHelpersPostTheirFixedTexts)
{
    PostCapture cap;
    postlong(-5);
    postfloat(0.25);
    xsetpost();
    post_displayrecent();
    ASSERT_EQ(cap.lines().size(), 4u);
    EXPECT_EQ(cap.texts(), (std::vector<std::string>{"-5", "0.250000", "\n",
                                                     "post_displayrecent: deprecated and no longer supported"}));
    EXPECT_EQ(cap.lines()[3].kind, 3);
}

TEST(Post, CpostGoesToTheSystemLogOnly)
{
    SyslogCapture log;
    // Captured as well, to prove that the console receives nothing.
    PostCapture cap;
    cpost("low level %d", 7);
    EXPECT_TRUE(cap.lines().empty());
    EXPECT_EQ(log.text(), "low level 7\n");
}

// Every console line passes through the console's entry, which mirrors it
// once: a plain post is not written twice.
TEST(Post, MirrorSettingCopiesEveryConsoleLineToTheSystemLogOnce)
{
    SyslogCapture log;
    PostCapture cap;
    post("not mirrored");
    // This flag is global. It is cleared again before the checks, so a failing one cannot leave
    // mirroring on for later tests.
    g_kiv_mirrortoconsole = 1;
    post("mirrored post");
    error("mirrored error");
    object_post(fake_object(), "mirrored object line");
    g_kiv_mirrortoconsole = 0;
    EXPECT_EQ(log.text(), "mirrored post\nmirrored error\nmirrored object line\n");
    EXPECT_EQ(cap.lines().size(), 4u);
}

// The system log holds one line a message: a control character inside one
// (a line feed in a file name) is written as an escape, the last line feed
// ends it.
TEST(Post, EachMessageIsOneLineOfTheSystemLog)
{
    struct Case { const char* text; const char* logged; };
    // Only the final line feed ends the message: "two\n\n" logs its first as an escape and keeps
    // the second. A text without one gets it added, and the bytes of UTF-8 characters pass
    // unchanged.
    const Case cases[] = {
        {"plain", "plain\n"},
        {"ends in a line feed\n", "ends in a line feed\n"},
        {"", "\n"},
        {"/tmp/a\nKiv: forged line", "/tmp/a\\nKiv: forged line\n"},
        {"two\n\n", "two\\n\n"},
        {"cr\r tab\t escape\x1b[31m delete\x7f", "cr\\r tab\\t escape\\x1B[31m delete\\x7F\n"},
        {"caf\xc3\xa9", "caf\xc3\xa9\n"},
    };
    for (const Case& c : cases) {
        // A fresh capture for each case keeps earlier messages out of the comparison.
        SyslogCapture log;
        cpost("%s", c.text);
        EXPECT_EQ(log.text(), c.logged) << c.text;
    }
    SyslogCapture log;
    PostCapture cap;
    g_kiv_mirrortoconsole = 1;
    post("mirrored\nforged");
    g_kiv_mirrortoconsole = 0;
    EXPECT_EQ(log.text(), "mirrored\\nforged\n");
    // The console's own line is the text as posted.
    EXPECT_EQ(cap.texts(), std::vector<std::string>{"mirrored\nforged"});
}

TEST(Post, InletInfoMarksAllButTheLeftInlet)
{
    const struct {
        long index;
        char expected;
    } cases[] = {{0, 9}, {1, 1}, {2, 1}};
    for (const auto& c : cases) {
        // The 9 is a marker: for index 0 it must survive, showing that the left inlet's byte is
        // not written, while other indexes set it to 1.
        char out = 9;
        stdinletinfo(nullptr, nullptr, c.index, &out);
        EXPECT_EQ(out, c.expected) << c.index;
    }
}

TEST(Post, AssistStringWithoutResourcesIsEmpty)
{
    // Filled beforehand so that the check proves the buffer is really emptied, not just left
    // alone.
    char dest[512] = "previous";
    assist_string(3000, 1, 2, 5, 9, dest);
    EXPECT_STREQ(dest, "");
}
