// patcher_find_test.cpp: finding boxes by class name, text and scripting
// name, in the patcher itself and counted per subpatcher.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "kiv/kernel.h"
#include "kiv/attr_access.h"
#include "patcher/patcher_services.h"
#include "patcher/services_support.h"

namespace {

struct t_plain {
    t_object ob;
};

// Serves both test classes: the symbol is the name the box was made with and selects the class. An
// unknown name gives null.
void* plain_new(t_symbol* s, long, t_atom*)
{
    t_class* c = class_findbyname(gensym("box"), s);
    return c ? object_alloc(c) : nullptr;
}

void plain_classes()
{
    // Class registration outlasts a single test, so it happens once per process.
    static bool made = false;
    if (made)
        return;
    // One name begins with the other, which lets the tests tell a partial match from a whole one.
    for (const char* name : {"metro", "metronomic"}) {
        t_class* c = class_new(name, (method)plain_new, nullptr, sizeof(t_plain), nullptr,
                               A_GIMME, 0);
        class_register(gensym("box"), c);
    }
    made = true;
}

struct Found {
    long result;
    std::vector<std::string> boxes;                       // sorted
    std::vector<std::pair<std::string, long>> patchers;   // in order met
};

class Find : public ::testing::Test {
protected:
    // Builds three searchable places: the patcher itself, a subpatcher with three "metro 5" boxes,
    // and one with a single "t metro", which has the word in its text but not in its class name.
    void SetUp() override
    {
        plain_classes();
        p.box("obj-1", "metro 100");
        p.box("obj-2", "metronomic");
        p.box("obj-3", "t b");
        sub_ = jpatcher_subpatcherfrombox(p.box("obj-4", "p three"));
        ASSERT_NE(sub_, nullptr);
        for (const char* id : {"obj-5", "obj-6", "obj-7"})
            make_box(sub_, id, "metro 5");
        two_ = jpatcher_subpatcherfrombox(p.box("obj-8", "p one"));
        ASSERT_NE(two_, nullptr);
        make_box(two_, "obj-9", "t metro");
    }

    // Runs one search and turns its two atom arrays into plain lists. Matches in the patcher
    // itself come back as box ids, those in subpatchers only as counts.
    Found find(const char* text, long flags)
    {
        Found f;
        long nb = -1, np = -1;
        // A non-null start value, so that the null checks below prove the call cleared the pointer
        // when it found nothing.
        t_atom* boxes = (t_atom*)1;
        t_atom* patchers = (t_atom*)1;
        f.result = jpatcher_find(p.obj, text, flags, &nb, &boxes, &np, &patchers);
        for (long i = 0; i < nb; i++)
            f.boxes.push_back(atom_getsym(boxes + i)->name);
        // Sorted so that the tests do not depend on the order of the boxes.
        std::sort(f.boxes.begin(), f.boxes.end());
        for (long i = 0; i < np; i++) {
            // Atoms come in pairs, a patcher id and its count, so np pairs take 2 * np atoms: pair
            // 1 sits at indexes 2 and 3.
            t_object* in = jpatcher_frompatcherid(atom_getsym(patchers + 2 * i));
            f.patchers.emplace_back(in == sub_ ? "three" : in == two_ ? "one" : "?",
                                    (long)atom_getlong(patchers + 2 * i + 1));
        }
        // The caller owns the arrays and frees them; with a count of 0 there is nothing to free.
        if (nb > 0)
            sysmem_freeptr(boxes);
        if (np > 0)
            sysmem_freeptr(patchers);
        if (nb == 0) {
            EXPECT_EQ(boxes, nullptr);
        }
        if (np == 0) {
            EXPECT_EQ(patchers, nullptr);
        }
        return f;
    }

    ServicePatcher p;
    t_object* sub_ = nullptr;
    t_object* two_ = nullptr;
};

using Counts = std::vector<std::pair<std::string, long>>;
using Ids = std::vector<std::string>;

}  // namespace

// Partly matched, "metro" finds both class names; matched whole, it leaves out "metronomic". The
// "t metro" box has class t, so its subpatcher is not listed.
TEST_F(Find, ClassNamesMatchAnywhereUnlessWhole)
{
    Found part = find("metro", JPATCHER_FIND_CLASSNAME);
    EXPECT_EQ(part.result, 0);
    EXPECT_EQ(part.boxes, (Ids{"obj-1", "obj-2"}));
    EXPECT_EQ(part.patchers, (Counts{{"three", 3}}));

    Found whole = find("metro", JPATCHER_FIND_CLASSNAME | JPATCHER_FIND_WHOLE);
    EXPECT_EQ(whole.boxes, (Ids{"obj-1"}));
    EXPECT_EQ(whole.patchers, (Counts{{"three", 3}}));
}

TEST_F(Find, CaseCountsOnlyWhenAsked)
{
    Found lowered = find("Metro", JPATCHER_FIND_CLASSNAME);
    EXPECT_EQ(lowered.boxes, (Ids{"obj-1", "obj-2"}));
    EXPECT_EQ(lowered.patchers, (Counts{{"three", 3}}));
    Found exact = find("Metro", JPATCHER_FIND_CLASSNAME | JPATCHER_FIND_CASESENSITIVE);
    EXPECT_TRUE(exact.boxes.empty());
    EXPECT_TRUE(exact.patchers.empty());
}

TEST_F(Find, ABoxMatchingTwiceCountsOnce)
{
    // "metro 100" matches by class and by text but is listed once, and the three inner boxes count
    // as 3, not 6.
    Found both = find("metro", JPATCHER_FIND_CLASSNAME | JPATCHER_FIND_TEXT);
    EXPECT_EQ(both.boxes, (Ids{"obj-1", "obj-2"}));
    // In the order met: new boxes go to the head of the list.
    EXPECT_EQ(both.patchers, (Counts{{"one", 1}, {"three", 3}}));
}

// An empty search is valid and finds nothing, with result 0. A missing text, patcher or count
// pointer gives -1.
TEST_F(Find, EmptyAndMissingArguments)
{
    Found empty = find("", JPATCHER_FIND_CLASSNAME);
    EXPECT_EQ(empty.result, 0);
    EXPECT_TRUE(empty.boxes.empty());
    EXPECT_TRUE(empty.patchers.empty());
    long n = 0;
    t_atom* a = nullptr;
    EXPECT_EQ(jpatcher_find(p.obj, nullptr, 1, &n, &a, &n, &a), -1);
    EXPECT_EQ(jpatcher_find(nullptr, "metro", 1, &n, &a, &n, &a), -1);
    EXPECT_EQ(jpatcher_find(p.obj, "metro", 1, nullptr, &a, &n, &a), -1);
}

TEST_F(Find, LongTextsAreCutNotOverrun)
{
    // 5,002 characters, well past the buffer size.
    const std::string longbox = "t " + std::string(5000, 'z');
    p.box("obj-10", longbox.c_str());
    // Both the search text and the box text are cut to the same 2,048-byte
    // buffer, so a text longer than that still finds its box.
    Found f = find(longbox.c_str(), JPATCHER_FIND_TEXT | JPATCHER_FIND_WHOLE);
    EXPECT_EQ(f.result, 0);
    EXPECT_EQ(f.boxes, (Ids{"obj-10"}));
    Found none = find(std::string(3000, 'y').c_str(), JPATCHER_FIND_TEXT);
    EXPECT_TRUE(none.boxes.empty());
}

TEST_F(Find, ScriptingNamesOnlyWhenAsked)
{
    t_object* named = p.box("obj-10", "t b");
    object_attr_setsym(named, gensym("varname"), gensym("big_metro_switch"));
    // The text "t b" does not contain the word, so this box can only be found through its
    // scripting name. The text search below accordingly leaves it out.
    EXPECT_EQ(find("metro", JPATCHER_FIND_VARNAME).boxes, (Ids{"obj-10"}));
    EXPECT_EQ(find("metro", JPATCHER_FIND_TEXT).boxes, (Ids{"obj-1", "obj-2"}));
}
