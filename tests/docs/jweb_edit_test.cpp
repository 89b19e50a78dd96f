// jweb_edit_test.cpp: find in a jweb box's page through its view's find
// bar, and the clipboard commands and their tests.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "docs/jweb_fixture.h"
#include "kiv/attr_access.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"

namespace {

// Runs xclip and gathers its standard output until fread returns 0. If the command can't be
// started, or it prints nothing, the result is an empty string, so a caller can poll this until
// the expected text turns up.
std::string clipboard_text()
{
    std::string text;
    if (FILE* f = popen("xclip -o -selection clipboard 2>/dev/null", "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
            text.append(buffer, n);
        pclose(f);
    }
    return text;
}

struct JwebEdit : JwebWindow {
    void load(const std::string& page)
    {
        // The enablefind entry goes in through the callback because open() applies it to the
        // dictionary before the box is made from it.
        open(fixture_url(page), false, 300, 200,
             [](t_dictionary* d) { dictionary_appendlong(d, gensym("enablefind"), 1); });
        ASSERT_TRUE(wait_printed("url " + fixture_url(page)));
    }
    long can(const char* what)
    {
        // Starts at -1 so that a box which never writes the flag isn't mistaken for one answering
        // 0 or 1.
        long flag = -1;
        object_method(box, gensym(what), &flag);
        return flag;
    }
    // The find bar's text as the user types it.
    void type(const char* text)
    {
        object_method(view, gensym("setfindtext"), (void*)text);
        object_method(box, gensym("findtextchanged"));
    }
};

}  // namespace

TEST_F(JwebEdit, FindStepsThroughTheMatchesBothWays)
{
    load("docs/find.html");
    // The find text is set on the view while the clicks go to the box, so the two must be tied
    // together first.
    ASSERT_EQ(object_attr_getobj(view, gensym("findmaster")), box);
    type("alpha");
    struct Step { const char* click; const char* title; };
    const Step steps[] = {
        {"findnextclicked", "title match 1"},
        {"findnextclicked", "title match 2"},
        {"findreturnkeypressed", "title match 3"},
        {"findprevclicked", "title match 2"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.title);
        // The line count is taken before the click. "title match 2" is expected twice, and the
        // second wait must not be met by the line from the first.
        const size_t before = printed().size();
        object_method(box, gensym(s.click));
        ASSERT_TRUE(wait_next(before, s.title));
    }
    // A new text starts from the top of the page: back from there is the
    // last match.
    type("ALPHA");
    const size_t before = printed().size();
    object_method(box, gensym("findprevclicked"));
    ASSERT_TRUE(wait_next(before, "title match 3"));
    long showfind = 0;
    object_method(box, gensym("showfind"), &showfind);
    EXPECT_EQ(showfind, 1);
    EXPECT_EQ(web()->findtext, nullptr) << "the bar shown again starts empty";
}

TEST_F(JwebEdit, SelectAllAndCopyPutThePageTextOnTheClipboard)
{
    load("docs/find.html");
    EXPECT_EQ(can("canselectall"), 1);
    EXPECT_EQ(can("cancopy"), 0) << "nothing is selected";
    EXPECT_EQ(can("cancut"), 0);
    EXPECT_EQ(can("canpaste"), 0);
    object_method(box, gensym("selectall"));
    // The page's selection reaches the box some time after the command, so the answer is polled
    // while the message loop runs.
    EXPECT_TRUE(pump([&] { return can("cancopy") == 1; }));
    EXPECT_EQ(can("cancut"), 0) << "the page is not editable";
    object_method(box, gensym("bcopy"));
    // Each try runs xclip afresh, since the copied text may arrive on the clipboard only after
    // bcopy has returned.
    EXPECT_TRUE(pump([&] {
        return clipboard_text().find("alpha one alpha two alpha three") != std::string::npos;
    })) << clipboard_text();
}

TEST_F(JwebEdit, AnEditablePlaceTakesAPaste)
{
    load("docs/editable.html");
    // Nothing here clicks into the page: the wait relies on the page itself putting the caret in
    // an editable place.
    EXPECT_TRUE(pump([&] { return can("canpaste") == 1; }));
    EXPECT_EQ(can("cancut"), 0) << "the caret selects nothing";
}
