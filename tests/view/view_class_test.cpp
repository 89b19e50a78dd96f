// view_class_test.cpp: what the view class keeps besides its views: the
// plain attributes other windows hang on a view and the object palette's
// size preference.

#include <gtest/gtest.h>

#include "app/app_services.h"
#include "app/kiv_internal.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/objects.h"
#include "kiv/preferences.h"
#include "kiv/symbols.h"
#include "view/view_fixture.h"
#include "support/post_capture.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Checks object attributes kept on a view, messages passed through a patcher to its views, the
// published number of views, and a preference of four numbers. The tests that make views free them
// at their end, the later one first where there are two. The message and counting tests follow the
// same views through several steps, so the order of those steps matters.
t_symbol* S(const char* s) { return gensym(s); }

TEST(ViewClassAttributes, FindMasterAndDrawerControllerAreKeptAsGiven)
{
    viewtest_setup();
    ViewPatcher p;
    t_object* v = p.view();
    for (const char* name : {"findmaster", "drawercontroller"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(object_attr_getobj(v, S(name)), nullptr);
        EXPECT_EQ(object_attr_setobj(v, S(name), p.obj), 0);
        EXPECT_EQ(object_attr_getobj(v, S(name)), p.obj);
        // Taken back so that neither attribute still points at the patcher when the view is freed.
        object_attr_setobj(v, S(name), nullptr);
    }
    object_free(v);
}

// One message with what must hold after it. The cases run in order on the same two views, so the
// expected values include what earlier cases left behind.
struct ViewMessage {
    std::vector<const char*> words;  // a word of digits is an index
    long first, second;              // each view's showcpuusage afterwards
    std::vector<std::string> posted;
};

// Message text reaches a patcher's views through its "view" message. A view
// answers every selector, so one it does not know does nothing; a message
// it takes only from code is refused by the dispatch.
TEST(ViewClassMessages, MessageTextReachesTheViewsThroughTheirPatcher)
{
    viewtest_setup();
    ViewPatcher p;
    t_object* first = p.view();
    t_object* second = p.view();
    const std::string missing = "missing arguments for message \"getwind\"";
    // Without an index the message sets both views to 1. Index 0 then sets the first alone to 0,
    // and index 7 names no view, so 0 and 1 stay to the end. The refused getwind posts its line
    // once for each of the two views.
    const ViewMessage cases[] = {
        {{"showcpuusage", "1"}, 1, 1, {}},
        {{"0", "showcpuusage", "0"}, 0, 1, {}},
        {{"7", "showcpuusage", "0"}, 0, 1, {}},
        {{"nonsense", "3"}, 0, 1, {}},
        {{"getwind"}, 0, 1, {missing, missing}},
    };
    for (const ViewMessage& c : cases) {
        std::vector<t_atom> av(c.words.size());
        for (size_t i = 0; i < c.words.size(); i++) {
            // The first character decides the type: "7" becomes an integer atom, "showcpuusage" a
            // symbol. A negative number would be sent as a symbol.
            if (c.words[i][0] >= '0' && c.words[i][0] <= '9')
                atom_setlong(&av[i], std::atol(c.words[i]));
            else
                atom_setsym(&av[i], S(c.words[i]));
        }
        // Made anew in each pass, so lines posted by one case are not counted in the next.
        PostCapture posted;
        typedmess(p.obj, S("view"), (short)av.size(), av.data());
        std::string text;
        for (const char* w : c.words)
            text += std::string(w) + " ";
        EXPECT_EQ(posted.texts(), c.posted) << text;
        EXPECT_EQ(object_attr_getlong(first, S("showcpuusage")), c.first) << text;
        EXPECT_EQ(object_attr_getlong(second, S("showcpuusage")), c.second) << text;
    }
    object_free(second);
    object_free(first);
}

// Returns -1 when the attribute cannot be read or is not a single value, so a failed read is not
// mistaken for a count of zero.
long published_views()
{
    long n = 0;
    t_atom* a = nullptr;
    long count = -1;
    if (!object_attr_getvalueof((t_object*)kivdebug_getinstance(), S("patcherview_instances"), &n,
                                &a) &&
        n == 1)
        count = (long)atom_getlong(a);
    // The atoms were allocated by the getter, as both pointers went in empty, and are freed here
    // even when their number was not 1.
    if (a)
        sysmem_freeptr(a);
    return count;
}

TEST(ViewClassDebugging, TheNumberOfViewsIsPublishedAsItChanges)
{
    viewtest_setup();
    // An instance that already exists is used again. It is not freed here, which is why the debug
    // switch is turned off at the end.
    t_kivdebug* debug = kivdebug_getinstance() ? kivdebug_getinstance() : kivdebug_new();
    ASSERT_NE(debug, nullptr);
    debug->enabledebug = 1;
    ViewPatcher p;
    t_object* first = p.view();
    // The count may include views made elsewhere, so the later checks are relative to this one:
    // one more, the same, one fewer.
    long one = published_views();
    ASSERT_GE(one, 1);
    t_object* second = p.view();
    EXPECT_EQ(published_views(), one + 1);
    object_free(second);
    EXPECT_EQ(published_views(), one);
    object_free(first);
    EXPECT_EQ(published_views(), one - 1);
    debug->enabledebug = 0;
}

TEST(ViewClassPreferences, ThePaletteSizeIsFourNumbers)
{
    m_obj_init();
    viewtest_setup();
    patcherview_definepreferences();
    t_atom r[4];
    // The four values are 10.5, 21, 31.5 and 42, all different, so a swapped or repeated number
    // shows.
    for (int i = 0; i < 4; i++)
        atom_setfloat(r + i, 10.5 * (i + 1));
    ASSERT_EQ(preferences_setatoms("objectpalette_rect", 4, r), 0);
    long n = 0;
    t_atom* got = nullptr;
    ASSERT_EQ(preferences_getatoms("objectpalette_rect", &n, &got), 0);
    ASSERT_EQ(n, 4);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(atom_gettype(got + i), A_FLOAT);
        EXPECT_DOUBLE_EQ(atom_getfloat(got + i), 10.5 * (i + 1));
    }
    sysmem_freeptr(got);
    // Two numbers are no rectangle: the kept one stays.
    preferences_setatoms("objectpalette_rect", 2, r + 2);
    // The old block has just been freed; a null pointer makes the getter supply a new one.
    got = nullptr;
    ASSERT_EQ(preferences_getatoms("objectpalette_rect", &n, &got), 0);
    ASSERT_EQ(n, 4);
    // The refused pair began at the third value, so had it been stored the first number would now
    // be 31.5.
    EXPECT_DOUBLE_EQ(atom_getfloat(got), 10.5);
    sysmem_freeptr(got);
}

}  // namespace
