// categories_test.cpp: categories filled by oblist, kept sorted ignoring
// case, and the three ways of reading them back.

#include <gtest/gtest.h>

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "kiv/categories.h"
#include "kiv/kernel.h"
#include "support/post_capture.h"

namespace {

// The categories live for the process: each run of a test takes names of its
// own, so that repeated runs do not see what earlier ones added.
std::string fresh(const char* name)
{
    // One counter serves all names, so two names made in one test get different numbers, such as
    // cat_of_z_2 and cat_of_a_3.
    static int run = 0;
    return std::string(name) + "_" + std::to_string(++run);
}

void add(const std::string& category, const char* classname)
{
    EXPECT_EQ(finder_symaddclass(nullptr, gensym(category.c_str()), gensym(classname), nullptr),
              0);
}

// Takes over the array the finder allocated and frees it once the names are copied. The symbols
// themselves are not freed. A null array is allowed as long as the count is not positive.
std::vector<std::string> taken(long count, t_symbol** names)
{
    std::vector<std::string> out;
    for (long i = 0; i < count; i++)
        out.push_back(names[i]->name);
    if (names)
        sysmem_freeptr(names);
    return out;
}

std::vector<std::string> classes_of(const std::string& category)
{
    long count = -1;
    t_symbol** names = nullptr;
    finder_getclasses(gensym(category.c_str()), &count, &names);
    return taken(count, names);
}

std::vector<std::string> all_categories()
{
    long count = -1;
    t_symbol** names = nullptr;
    finder_getcategories(&count, &names);
    return taken(count, names);
}

TEST(Categories, ClassesAreSortedIgnoringCaseAndRepeatsStay)
{
    std::string cat = fresh("cat_sorted");
    // "b" is added before "B" and stays before it, because names equal but for case keep the order
    // they were added in. The second "A" is kept as well.
    for (const char* name : {"b", "A", "c", "B", "A"})
        add(cat, name);
    EXPECT_EQ(classes_of(cat),
              (std::vector<std::string>{"A", "A", "b", "B", "c"}));
}

TEST(Categories, NamesDifferingInCaseAreTwoCategoriesInTheOrderAdded)
{
    std::string lower = fresh("cat_Twin");
    std::string upper = lower;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    add(lower, "x");
    add(upper, "y");
    std::vector<std::string> names = all_categories();
    auto at = std::find(names.begin(), names.end(), lower);
    ASSERT_NE(at, names.end());
    // The two names compare as equal when case is ignored, so they must be neighbours, the one
    // added first in front.
    ASSERT_NE(at + 1, names.end());
    EXPECT_EQ(*(at + 1), upper);
    // is_sorted needs a strict comparison, which lets equal neighbours like these two pass.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const auto& a, const auto& b) {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    }));
    EXPECT_EQ(classes_of(upper), (std::vector<std::string>{"y"}));
}

TEST(Categories, UnknownCategoryGivesNoClassesAndLeavesTheArray)
{
    long count = -1;
    t_symbol* untouched[1] = {};
    // A recognisable non-null address, to show that the pointer is not written when nothing is
    // found. Callers must therefore set it before the call.
    t_symbol** names = untouched;
    finder_getclasses(gensym("cat_never_added"), &count, &names);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(names, untouched);
}

TEST(Categories, CategoriesOfAClassComeInListOrder)
{
    std::string member = fresh("cat_member");
    std::string z = fresh("cat_of_z");
    std::string a = fresh("cat_of_a");
    // The categories are added in the order z, a but must come back as a, z. The third category
    // holds another class and must not appear.
    add(z, member.c_str());
    add(a, member.c_str());
    add(fresh("cat_of_m"), "other");
    long count = -1;
    t_symbol** names = nullptr;
    EXPECT_EQ(finder_getcategories_forclassname(gensym(member.c_str()), &count, &names), 0);
    EXPECT_EQ(taken(count, names), (std::vector<std::string>{a, z}));

    t_symbol* sentinel[1] = {};
    // Unlike finder_getclasses, this call sets the array pointer to null when it finds nothing,
    // and still returns 0.
    names = sentinel;
    EXPECT_EQ(finder_getcategories_forclassname(gensym("cat_in_none"), &count, &names), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(names, nullptr);
}

TEST(Categories, CategoriesOfAClassRefuseMissingOutPointers)
{
    long count = 0;
    t_symbol** names = nullptr;
    EXPECT_EQ(finder_getcategories_forclassname(gensym("cat_member"), nullptr, &names), -1);
    EXPECT_EQ(finder_getcategories_forclassname(gensym("cat_member"), &count, nullptr), -1);
}

TEST(Categories, TestPostsEachCategoryThenItsClasses)
{
    std::string cat = fresh("cat_posted");
    add(cat, "two");
    add(cat, "one");
    PostCapture posts;
    finder_test(nullptr);
    std::vector<std::string> lines = posts.texts();
    // finder_test also posts categories left by other tests, so the wanted block is searched for
    // and not expected at the start.
    auto at = std::find(lines.begin(), lines.end(), "cat: " + cat);
    ASSERT_NE(at, lines.end());
    // Makes sure three lines remain before the range is built; otherwise at + 3 could run past the
    // end.
    ASSERT_GE(lines.end() - at, 3);
    EXPECT_EQ(std::vector<std::string>(at, at + 3),
              (std::vector<std::string>{"cat: " + cat, " one", " two"}));
}

}  // namespace
