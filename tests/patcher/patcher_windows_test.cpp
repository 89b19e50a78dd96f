// patcher_windows_test.cpp: a patcher's family, boxes, save flags, bar
// settings and dictionary order tests.

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "kiv/kernel.h"
#include "kiv/jbox.h"
#include "kiv/geometry.h"
#include "patcher/patcher_internal.h"
#include "patcher/test_patcher.h"

extern "C" {
t_object* jpatcher_getparentpatcher(t_object* p);
t_object* jpatcher_gettoppatcher(t_object* p);
t_object* jpatcher_getvnewobj(t_object* p);
t_object* jpatcher_getvnewobjparent(t_object* p);
t_object* jpatcher_subpatcher(t_object* p, long index, void* arg);
t_object* jpatcher_getassoc(t_object* p);
void jpatcher_setassoc(t_object* p, t_object* assoc);
t_object* jpatcher_getfirstobject(t_object* p);
t_object* jpatcher_getnthobject(t_object* p, long index);
t_object* jpatcher_getfirstview(t_object* p);
long jpatcher_getnumviews(t_object* p);
long jpatcher_getnumwindowviews(t_object* p);
void* jpatcher_view(t_object* p, t_symbol* s, long ac, t_atom* av);
long jpatcher_save_disabled(t_object* p);
long jpatcher_saveas_disabled(t_object* p);
t_kiv_err jpatcher_attrsettoolbarvisible(t_object* p, void* attr, long ac, t_atom* av);
t_kiv_err jpatcher_attrsetstatusbarvisible(t_object* p, void* attr, long ac, t_atom* av);
long jpatcher_getcompiledflag(t_object* p);
void jpatcher_setcompiledflag(t_object* p, long flag);
long jpatcher_dictionary_cmpfn_id(void* a, void* b);
t_object* jpatcher_windowalreadyopen(const char* filename, short path);
}

TEST(PatcherWindows, FamilyOfANestedPatcher)
{
    TestPatcher top;
    t_object* box = top.box("obj-1", "p inner");
    ASSERT_TRUE(box);
    t_object* sub = jbox_get_object(box);
    ASSERT_TRUE(sub && jpatcher_is_patcher(sub));

    struct Case {
        const char* what;
        t_object* got;
        t_object* want;
    };
    const Case cases[] = {
        {"parent of sub", jpatcher_getparentpatcher(sub), top.obj},
        {"parent of top", jpatcher_getparentpatcher(top.obj), nullptr},
        {"top of sub", jpatcher_gettoppatcher(sub), top.obj},
        {"box of sub", jpatcher_getvnewobj(sub), box},
        {"box's patcher", jpatcher_getvnewobjparent(sub), top.obj},
        {"box of top", jpatcher_getvnewobjparent(top.obj), nullptr},
        {"subpatcher 0", jpatcher_subpatcher(sub, 0, nullptr), sub},
        {"subpatcher 1", jpatcher_subpatcher(sub, 1, nullptr), nullptr},
        {"first box", jpatcher_getfirstobject(top.obj), box},
        {"second box", jpatcher_getnthobject(top.obj, 1), nullptr},
        {"negative index", jpatcher_getnthobject(top.obj, -1), nullptr},
        {"no view", jpatcher_getfirstview(top.obj), nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
    EXPECT_EQ(jpatcher_getnumviews(top.obj), 0);
    EXPECT_EQ(jpatcher_getnumwindowviews(top.obj), 0);

    jpatcher_setassoc(top.obj, box);
    EXPECT_EQ(jpatcher_getassoc(top.obj), box);
    jpatcher_setassoc(top.obj, nullptr);

    // A view index past the views, or no message at all, sends nothing.
    t_atom a[2];
    atom_setlong(a, 3);
    atom_setsym(a + 1, gensym("select"));
    EXPECT_EQ(jpatcher_view(top.obj, nullptr, 2, a), nullptr);
    EXPECT_EQ(jpatcher_view(top.obj, nullptr, 1, a), nullptr);
    EXPECT_EQ(jpatcher_windowalreadyopen("none.kivpat", 0), nullptr);
}

TEST(PatcherWindows, SaveFlags)
{
    TestPatcher top;
    t_object* sub = jbox_get_object(top.box("obj-1", "p inner"));
    ASSERT_TRUE(sub);
    auto* s = reinterpret_cast<t_jpatcher*>(sub);
    struct Case {
        char noedit;
        char oldformat;
        long save, saveas;
    };
    // An unsaved subpatcher of an unsaved patcher has nowhere to save.
    const Case cases[] = {{0, 0, 1, 0}, {0, 1, 1, 0}, {1, 0, 1, 0}, {1, 1, 1, 1}};
    for (const Case& c : cases) {
        s->noedit = c.noedit;
        s->oldformat = c.oldformat;
        EXPECT_EQ(jpatcher_save_disabled(sub), c.save) << int(c.noedit) << int(c.oldformat);
        EXPECT_EQ(jpatcher_saveas_disabled(sub), c.saveas) << int(c.noedit) << int(c.oldformat);
    }
    s->noedit = 0;
    s->oldformat = 0;
    EXPECT_EQ(jpatcher_save_disabled(top.obj), 0);
}

TEST(PatcherWindows, BarSettingsAndCompiledFlag)
{
    TestPatcher p;
    struct Case {
        long value;
        char toolbar, statusbar;
    };
    const Case cases[] = {{0, 0, 0}, {1, 1, 1}, {2, 1, 2}, {3, 1, 0}, {-1, 1, 0}};
    for (const Case& c : cases) {
        t_atom a;
        atom_setlong(&a, c.value);
        EXPECT_EQ(jpatcher_attrsettoolbarvisible(p.obj, nullptr, 1, &a), 0);
        EXPECT_EQ(jpatcher_attrsetstatusbarvisible(p.obj, nullptr, 1, &a), 0);
        EXPECT_EQ(p->toolbarvisible, c.toolbar) << c.value;
        EXPECT_EQ(p->statusbarvisible, c.statusbar) << c.value;
    }
    EXPECT_EQ(jpatcher_attrsettoolbarvisible(p.obj, nullptr, 0, nullptr), -1);
    EXPECT_EQ(jpatcher_attrsetstatusbarvisible(p.obj, nullptr, 0, nullptr), -1);

    jpatcher_setcompiledflag(p.obj, 5);
    EXPECT_EQ(jpatcher_getcompiledflag(p.obj), 1);
    jpatcher_setcompiledflag(p.obj, 0);
    EXPECT_EQ(jpatcher_getcompiledflag(p.obj), 0);
}

TEST(PatcherWindows, DictionaryOrderById)
{
    t_dictionary* a = dictionary_new();
    t_dictionary* b = dictionary_new();
    t_dictionary* none = dictionary_new();
    dictionary_appendsym(a, gensym("id"), gensym("obj-1"));
    dictionary_appendsym(b, gensym("id"), gensym("obj-2"));
    EXPECT_EQ(jpatcher_dictionary_cmpfn_id(a, b), 1);
    EXPECT_EQ(jpatcher_dictionary_cmpfn_id(b, a), 0);
    EXPECT_EQ(jpatcher_dictionary_cmpfn_id(a, none), 0);
    EXPECT_EQ(jpatcher_dictionary_cmpfn_id(none, a), 0);
    object_free(a);
    object_free(b);
    object_free(none);
}

extern "C" {
void jpatcher_setclassnamespace(t_object* p, t_symbol* name_space);
void jpatcher_getdefaultcolor(t_object* p, t_symbol* attrname, t_jrgba* color);
void jpatcher_border(t_object* p, double width);
long jpatcher_buildtohandle(t_object* p, void* handle);
}

TEST(PatcherWindows, OtherFields)
{
    TestPatcher p;
    struct Case {
        const char* given;
        const char* want;
    };
    const Case cases[] = {{"nobox", "nobox"}, {"", "box"}, {"box", "box"}};
    for (const Case& c : cases) {
        jpatcher_setclassnamespace(p.obj, gensym(c.given));
        EXPECT_EQ(p->classnamespace, gensym(c.want)) << c.given;
    }

    // No default set: the colour stays as given.
    t_jrgba color = {0.25, 0.5, 0.75, 1};
    jpatcher_getdefaultcolor(p.obj, gensym("kivnosuchcolor"), &color);
    EXPECT_EQ(color.red, 0.25);
    EXPECT_EQ(color.blue, 0.75);

    // A top-level patcher has no holder to take a border.
    jpatcher_border(p.obj, 2);
    EXPECT_EQ(jpatcher_buildtohandle(p.obj, nullptr), 0);
}

extern "C" void jpatcher_helpname(t_object* p, char* buffer);

TEST(PatcherWindows, HelpNameFitsItsBuffer)
{
    struct Case {
        std::string name;
        std::string want;
    };
    const std::string longname(700, 'h');
    const Case cases[] = {
        {"", "patcher"}, {"synth.kivpat", "synth"}, {longname, longname.substr(0, 511)}};
    for (const Case& c : cases) {
        TestPatcher p;
        if (!c.name.empty())
            jpatcher_setname(p.obj, gensym(c.name.c_str()));
        char buffer[512 + 8];
        std::memset(buffer, 'x', sizeof buffer);
        jpatcher_helpname(p.obj, buffer);
        EXPECT_EQ(std::string(buffer), c.want);
        EXPECT_EQ(buffer[512], 'x');
    }
}
