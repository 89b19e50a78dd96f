// project_model_test.cpp: the project object, its categories and which
// project the current event belongs to.

#include <gtest/gtest.h>

#include <string>

#include "browser/project.h"
#include "files/temp_tree.h"
#include "kiv/eventcontext.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"

namespace {

t_project* make_project(const char* name, short path, long noautoopen = 1)
{
    return (t_project*)object_new(gensym("nobox"), gensym("project"), gensym(name), (long)path,
                                  noautoopen);
}

}  // namespace

TEST(ProjectModel, FileKindsFallIntoTheFirstCategoryThatTakesThem)
{
    struct Case { const char* kind; const char* category; };
    const Case cases[] = {
        {"patcher", "patchers"}, {"helpfile", "patchers"}, {"clipping", "patchers"},
        {"audiofile", "media"}, {"vectorimagefile", "media"}, {"lua", "code"},
        {"vogdsp", "code"}, {"json", "data"}, {"model", "data"}, {"object", "externals"},
        {"file", "other"}, {"font", "other"}, {"collective", nullptr},
    };
    for (const auto& c : cases) {
        t_project_catref* ref = project_category_for_filekind(gensym(c.kind));
        if (!c.category) {
            EXPECT_EQ(ref, nullptr) << c.kind;
            continue;
        }
        ASSERT_NE(ref, nullptr) << c.kind;
        EXPECT_STREQ(ref->name->name, c.category) << c.kind;
    }
    // A clipping is taken by "other" when dropped there; its own category is "patchers".
    EXPECT_TRUE(project_category_accepts(project_getcatref(PROJECT_CAT_OTHER), gensym("clipping")));
    EXPECT_FALSE(project_category_accepts(project_getcatref(PROJECT_CAT_OTHER), gensym("patcher")));
}

TEST(ProjectModel, AProjectIsMadeByNameInTheNoboxNameSpace)
{
    t_project* p = make_project("Song", 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(object_classname(p), gensym("project"));
    EXPECT_EQ(p->name, gensym("Song"));
    EXPECT_EQ(p->showdependencies, 1);
    EXPECT_EQ(p->autolocalize, 0);
    EXPECT_EQ(p->viewrect.height, 500);
    object_free(p);
}
