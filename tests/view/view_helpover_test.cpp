// view_helpover_test.cpp: the operator help hover: which help names may be
// looked up as files, the operators' file names, and the hover patcher.

#include <gtest/gtest.h>

#include "docs/markup.h"
#include "kiv/jpatcher.h"
#include "kiv/linklist.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "patcher/patcher_internal.h"
#include "view/helpover.h"
#include "view/view_fixture.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

TEST(Helpover, NamesThatCouldLeaveTheSearchPathAreRefused)
{
    struct row {
        const char* name;
        long ok;
    };
    const row rows[] = {{"../x", 0}, {"a/b", 0}, {"..", 0}, {"", 0}, {"metro", 1}, {"lte", 1}};
    for (const row& r : rows)
        EXPECT_EQ(helpover_nameok(r.name), r.ok) << r.name;
    viewtest_setup();
    EXPECT_EQ(helpover_new(nullptr, S("box"), nullptr, S("../x"), "d"), nullptr);
    EXPECT_EQ(helpover_filesearch(S("box"), S("common"), S("../x")), nullptr);
}

TEST(Helpover, OperatorsHaveFileNamesOfWords)
{
    EXPECT_STREQ(helpover_filename("<="), "lte");
    EXPECT_STREQ(helpover_filename("/"), "div");
    EXPECT_STREQ(helpover_filename("!="), "noteq");
    EXPECT_STREQ(helpover_filename("metro"), "metro");
}

TEST(Helpover, WithoutAHoverFileTheHoverBuildsItsBubblePatcher)
{
    viewtest_setup();
    markup_initclass();
    std::string longtext(10000, 'x');
    auto* p = helpover_new(nullptr, S("box"), nullptr, S("<="), longtext.c_str());
    ASSERT_NE(p, nullptr);
    t_jpatcher* jp = reinterpret_cast<t_jpatcher*>(p);
    ASSERT_NE(jp->boxlist, nullptr);
    // The bubble; the mark-up and button boxes stand in until their classes exist.
    bool bubble = false;
    std::string markup;
    for (long i = 0; i < linklist_getsize(jp->boxlist); i++) {
        auto* box = (t_object*)linklist_getindex(jp->boxlist, i);
        bubble |= object_classname(jbox_get_object(box)) == S("helpoverui");
        if (object_classname(jbox_get_object(box)) == S("markup")) {
            long len = 0;
            char* text = nullptr;
            object_method(jbox_get_object(box), S("getattrtext"), S("text"), nullptr, &len,
                          &text);
            markup = text ? std::string(text, (size_t)len) : "";
            sysmem_freeptr(text);  // the box hands over a copy
        }
    }
    EXPECT_TRUE(bubble);
    // The operator's name, escaped, is the link to its documentation.
    EXPECT_EQ(markup.rfind("<a href=\"doc\"", 0), 0u) << markup;
    EXPECT_NE(markup.find("\">&lt;=</a>"), std::string::npos) << markup;
    object_free(p);
}

}  // namespace
