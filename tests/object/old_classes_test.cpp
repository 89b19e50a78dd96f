// old_classes_test.cpp: classes defined the older way (install records, the
// loader's bracket around a bundle's main, kernel classes made on first use)
// and the quit tasks.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/creation_internal.h"
#include "kernel/old_classes_internal.h"
#include "kernel/symbols_internal.h"
#include "kiv/kernel.h"
#include "object/object_internal.h"
#include "support/post_capture.h"
#include "support/kept_classes.h"

namespace {

void* bundle_new(long) { return nullptr; }
void bundle_free(t_object*) {}
void* bundle_int(t_object*, long) { return nullptr; }
void* bundle_float(t_object*, double) { return nullptr; }
void* bundle_menu(void) { return nullptr; }

t_symbol* box_ns() { return gensym("box"); }
t_symbol* nobox_ns() { return gensym("nobox"); }

// The entries of a class after the hidden one, up to the terminator.
std::vector<t_messlist> entries_of(t_class* c)
{
    std::vector<t_messlist> out;
    for (t_messlist* m = c->c_messlist + 1; m->sel; m++)
        out.push_back(*m);
    return out;
}

// Runs what the loader runs around an old bundle's main.
struct LoadedBundle {
    t_messlist loader_entry = {};
    t_messlist* classvar = nullptr;
    method menu_returned = nullptr;

    template <typename Main>
    LoadedBundle(const char* classname, short path, const char* filename, Main bundle_main)
    {
        loader_entry.sel = gensym(classname);
        c_setup(&loader_entry, gensym(classname), path, gensym(filename));
        bundle_main(&classvar);
        menu_returned = c_install(nullptr);
    }
    t_class* cls() const { return classvar ? (t_class*)classvar[0].sel : nullptr; }
};

int s_kernel_setups = 0;
t_messlist* s_kernel_class = nullptr;
t_messlist* s_kernel_box_class = nullptr;

void kernel_setup(void*)
{
    ++s_kernel_setups;
    c_new(gensym("old_test_kernel"), (method)bundle_free, (long)sizeof(t_object), 0, 0);
    c_addmess((method)bundle_int, gensym("number"), A_LONG, A_DEFSYM, 0);
    addbang((method)bundle_int);
    addlist((method)bundle_int);
    addanything((method)bundle_int);
}

void kernel_box_setup(void*)
{
    c_new(gensym("old_test_kernel_box"), nullptr, (long)sizeof(t_object), 0, 1);
    addfloat((method)bundle_float);
}

}  // namespace

TEST(OldClasses, ABundleAddingIntIn1Ft2GetsThoseEntriesThenSendbox)
{
    LoadedBundle b("old_test_bundle", 7, "old_test_bundle.kvo", [](t_messlist** var) {
        EXPECT_EQ(install_loadingpath(), 7);
        setup(var, (method)bundle_new, (method)bundle_free, (short)sizeof(t_object), nullptr,
              A_DEFLONG, 0);
        addint((method)bundle_int);
        addinx((method)bundle_int, 1);
        addftx((method)bundle_float, 2);
    });
    EXPECT_EQ(install_loadingpath(), 0);
    EXPECT_EQ(b.menu_returned, nullptr);
    t_class* c = b.cls();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->c_sym, gensym("old_test_bundle"));
    EXPECT_EQ(c->c_filename, gensym("old_test_bundle"));
    EXPECT_EQ(c->c_flags, 0x10001);
    EXPECT_EQ(c->c_freefun, (method)bundle_free);
    EXPECT_EQ(c->c_size, (t_atom_long)sizeof(t_object));
    EXPECT_EQ(c->c_messcount, 6);
    EXPECT_EQ(c->c_messlist, b.classvar);
    // Old-style: the hidden entry carries the record and no kind code.
    EXPECT_EQ(b.classvar[0].fn, nullptr);
    EXPECT_EQ(messlist_kind(b.classvar + 1), 0);
    EXPECT_EQ(messlist_class(b.classvar + 1), c);

    struct Expected { t_symbol* sel; method fn; char type; };
    const Expected expected[] = {
        {gensym("int"), (method)bundle_int, A_LONG},
        {gensym("in1"), (method)bundle_int, A_LONG},
        {gensym("ft2"), (method)bundle_float, A_FLOAT},
        {gensym("sendbox"), (method)object_sendbox, A_GIMME},
    };
    std::vector<t_messlist> got = entries_of(c);
    ASSERT_EQ(got.size(), 4u);
    for (size_t i = 0; i < got.size(); i++) {
        EXPECT_EQ(got[i].sel, expected[i].sel) << i;
        EXPECT_EQ(got[i].fn, expected[i].fn) << i;
        EXPECT_EQ(got[i].argtypes[0], expected[i].type) << i;
        EXPECT_EQ(got[i].argtypes[1], 0) << i;
    }

    // The loader's entry and the class's constructor both carry the constructor.
    EXPECT_EQ(b.loader_entry.fn, (method)bundle_new);
    EXPECT_EQ(b.loader_entry.argtypes[0], A_DEFLONG);
    EXPECT_EQ(b.loader_entry.argtypes[1], 0);
    ASSERT_NE(c->c_newmess, nullptr);
    EXPECT_NE(c->c_newmess, &b.loader_entry);
    EXPECT_EQ(c->c_newmess->sel, gensym("old_test_bundle"));
    EXPECT_EQ(c->c_newmess->fn, (method)bundle_new);

    EXPECT_EQ(class_findbyname(box_ns(), gensym("old_test_bundle")), c);
    EXPECT_EQ(class_getpath(c), 7);

    t_object* x = (t_object*)newobject(b.classvar);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->messlist, b.classvar + 1);
    EXPECT_EQ(object_class(x), c);
    freeobject(x);
}

TEST(OldClasses, AFileNameOtherThanTheClassNameRegistersACopyUnderIt)
{
    LoadedBundle b("old_test_named", 7, "old_test_file.kvo", [](t_messlist** var) {
        setup(var, (method)bundle_new, nullptr, (short)sizeof(t_object), nullptr, 0);
        class_setname("old_test_named", "old_test_file.kvo");
        alias("old_test_alias");
        addint((method)bundle_int);
    });
    t_class* c = b.cls();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(class_findbyname(box_ns(), gensym("old_test_named")), c);
    for (const char* name : {"old_test_file", "old_test_alias"}) {
        t_class* copy = class_findbyname(box_ns(), gensym(name));
        ASSERT_NE(copy, nullptr) << name;
        EXPECT_NE(copy, c) << name;
        EXPECT_EQ(copy->c_sym, gensym(name)) << name;
        EXPECT_EQ(copy->c_flags, 0x10001 | 0x20) << name;
        EXPECT_EQ(copy->c_messlist, c->c_messlist) << name;
    }
}

TEST(OldClasses, AModernBundlesClassGetsTheFilesNameFolderAndAliases)
{
    t_messlist loader_entry = {gensym("old_test_modern"), nullptr, {}};
    c_setup(&loader_entry, gensym("old_test_modern"), 9, gensym("old_test_modern.kvo"));
    t_class* c = test_keepclass(class_new("old_test_modern", (method)bundle_new, nullptr,
                                          (long)sizeof(t_object), nullptr, 0));
    alias("old_test_modern_alias");
    ASSERT_EQ(class_register(box_ns(), c), 0);
    EXPECT_EQ(c->c_filename, gensym("old_test_modern"));
    EXPECT_EQ(class_getpath(c), 9);
    EXPECT_EQ(c_install(nullptr), nullptr);
    EXPECT_EQ(install_loadingpath(), 0);

    EXPECT_EQ(class_findbyname(box_ns(), gensym("old_test_modern")), c);
    t_class* copy = class_findbyname(box_ns(), gensym("old_test_modern_alias"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->c_flags & 0x20, 0x20);
    EXPECT_EQ(copy->c_messlist, c->c_messlist);
}

TEST(OldClasses, ObjNewDefinesAKernelClassOnceThenOnlyAllocates)
{
    ASSERT_EQ(s_kernel_class, nullptr);
    t_object* first = (t_object*)obj_new(&s_kernel_class, (method)kernel_setup);
    t_object* second = (t_object*)obj_new(&s_kernel_class, (method)kernel_setup);
    EXPECT_EQ(s_kernel_setups, 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    t_class* c = object_class(first);
    EXPECT_EQ(object_class(second), c);
    EXPECT_EQ(c->c_sym, gensym("old_test_kernel"));
    EXPECT_EQ(c->c_flags, 0);
    // A kernel class without a constructor has the hidden entry as its own.
    EXPECT_EQ(c->c_newmess, c->c_messlist);
    EXPECT_EQ(class_findbyname(nobox_ns(), gensym("old_test_kernel")), c);
    EXPECT_EQ(class_getifloaded(box_ns(), gensym("old_test_kernel")), nullptr);

    std::vector<t_messlist> got = entries_of(c);
    ASSERT_EQ(got.size(), 4u);  // no sendbox for a kernel nobox class
    EXPECT_EQ(got[0].sel, gensym("number"));
    EXPECT_EQ(std::string(got[0].argtypes, 3), std::string("\1\7\0", 3));
    EXPECT_EQ(got[1].sel, ps_bang);
    EXPECT_EQ(got[1].argtypes[0], 0);
    EXPECT_EQ(got[2].sel, ps_list);
    EXPECT_EQ(got[2].argtypes[0], A_GIMME);
    EXPECT_EQ(got[3].sel, ps_anything);
    EXPECT_EQ(got[3].argtypes[0], A_GIMME);
    t_object* third = (t_object*)c_newobject(s_kernel_class);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(object_class(third), c);
    freeobject(third);
    freeobject(first);
    freeobject(second);
}

TEST(OldClasses, BoxObjNewMakesABoxClassWithSendbox)
{
    t_object* x = (t_object*)box_obj_new(&s_kernel_box_class, (method)kernel_box_setup);
    ASSERT_NE(x, nullptr);
    t_class* c = object_class(x);
    EXPECT_EQ(c->c_flags & 1, 1);
    EXPECT_EQ(c->c_noinlet, 1);
    EXPECT_EQ(class_findbyname(box_ns(), gensym("old_test_kernel_box")), c);
    std::vector<t_messlist> got = entries_of(c);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].sel, ps_float);
    EXPECT_EQ(got[1].sel, gensym("sendbox"));
    freeobject(x);
}

TEST(OldClasses, AKernelClassNamedLikeACreatorConstructorBecomesABoxClass)
{
    // The creator's list as the creation table will lay it out: its own three
    // messages first, then the constructors.
    t_messlist creator[] = {
        {gensym("old_test_early"), (method)bundle_new, {}},
        {gensym("old_test_own2"), (method)bundle_new, {}},
        {gensym("old_test_own3"), (method)bundle_new, {}},
        {gensym("old_test_made"), (method)bundle_new, {A_DEFLONG}},
        {nullptr, nullptr, {}},
    };
    t_messlist* saved = g_kiv_qnewobj.messlist;
    g_kiv_qnewobj.messlist = creator;
    struct Case { const char* name; bool adopted; };
    const Case cases[] = {{"old_test_made", true}, {"old_test_early", false}};
    for (const Case& k : cases) {
        c_setup(nullptr, nullptr, 0, nullptr);
        c_new(gensym(k.name), nullptr, (long)sizeof(t_object), 0, 0);
        t_messlist* var = nullptr;
        c_install(&var);
        ASSERT_NE(var, nullptr) << k.name;
        t_class* c = (t_class*)var[0].sel;
        EXPECT_EQ(c->c_flags & 1, k.adopted ? 1 : 0) << k.name;
        EXPECT_EQ(c->c_newmess, k.adopted ? &creator[3] : var) << k.name;
        EXPECT_EQ(class_getifloaded(gensym(k.adopted ? "box" : "nobox"), gensym(k.name)), c)
            << k.name;
        // The list is local to this test: leave the class no pointer into it.
        c->c_newmess = var;
    }
    g_kiv_qnewobj.messlist = saved;
}

TEST(OldClasses, NestedLoadsKeepTheirOwnFolder)
{
    EXPECT_EQ(install_loadingpath(), 0);
    c_setup(nullptr, gensym("old_test_outer"), 7, gensym("old_test_outer.kvo"));
    c_setup(nullptr, gensym("old_test_inner"), 9, gensym("old_test_inner.kvo"));
    EXPECT_EQ(install_loadingpath(), 9);
    c_install(nullptr);
    EXPECT_EQ(install_loadingpath(), 7);
    c_install(nullptr);
    EXPECT_EQ(install_loadingpath(), 0);
}

TEST(OldClasses, OldUserInterfaceClassesAreRefused)
{
    PostCapture cap;
    LoadedBundle b("old_test_ui", 7, "old_test_ui.kvo", [](t_messlist** var) {
        setup(var, (method)bundle_new, nullptr, (short)sizeof(t_object), (method)bundle_menu,
              0);
        addint((method)bundle_int);
    });
    EXPECT_EQ(b.menu_returned, nullptr);
    EXPECT_EQ(b.classvar, nullptr);
    EXPECT_EQ(class_getifloaded(box_ns(), gensym("old_test_ui")), nullptr);
    ASSERT_EQ(cap.lines().size(), 1u);
    EXPECT_EQ(cap.lines()[0].kind, POST_KIND_ERROR);
    EXPECT_EQ(cap.lines()[0].text, "old_test_ui: old user interface objects not supported");
    EXPECT_EQ(install_loadingpath(), 0);
}

TEST(OldClasses, SetupWithoutALoaderEntryDefinesNothing)
{
    PostCapture cap;
    t_messlist* var = nullptr;
    c_setup(nullptr, gensym("old_test_orphan"), 7, gensym("old_test_orphan.kvo"));
    setup(&var, (method)bundle_new, nullptr, (short)sizeof(t_object), nullptr, 0);
    EXPECT_EQ(c_install(nullptr), nullptr);
    EXPECT_EQ(var, nullptr);
    EXPECT_EQ(class_getifloaded(box_ns(), gensym("old_test_orphan")), nullptr);
    ASSERT_EQ(cap.lines().size(), 1u);
    EXPECT_EQ(cap.lines()[0].kind, POST_KIND_BUG);
    EXPECT_EQ(cap.lines()[0].text, "extern class install: no newmess defined");
}

TEST(OldClasses, InletMethodsOutOfRangeUseInletOne)
{
    struct Case { bool ft; short n; const char* sel; bool complains; };
    const Case cases[] = {
        {false, 1, "in1", false}, {false, 9, "in9", false}, {false, 0, "in1", true},
        {false, 10, "in1", true}, {true, 9, "ft9", false},  {true, -3, "ft1", true},
    };
    for (const Case& k : cases) {
        PostCapture cap;
        c_setup(nullptr, nullptr, 0, nullptr);
        c_new(gensym("old_test_inlets"), nullptr, (long)sizeof(t_object), 0, 0);
        if (k.ft)
            addftx((method)bundle_float, k.n);
        else
            addinx((method)bundle_int, k.n);
        // Each case makes a class of its own; that its name is taken in
        // "nobox" after the first case changes nothing here.
        t_messlist* var = nullptr;
        c_install(&var);
        ASSERT_NE(var, nullptr) << k.n;
        // An old external keeps its class in a static variable for the
        // whole run; these are kept so too.
        static auto& installed = *new std::vector<t_messlist*>;
        installed.push_back(var);
        EXPECT_EQ(var[1].sel, gensym(k.sel)) << k.n;
        EXPECT_EQ(var[1].argtypes[0], k.ft ? A_FLOAT : A_LONG) << k.n;
        if (k.complains) {
            ASSERT_EQ(cap.lines().size(), 1u) << k.n;
            EXPECT_EQ(cap.lines()[0].kind, POST_KIND_ERROR);
            EXPECT_EQ(cap.lines()[0].text, "inlet method out of range");
        } else {
            EXPECT_TRUE(cap.lines().empty()) << k.n;
        }
    }
}

TEST(OldClasses, ClassNoinletTakesTheOldHandle)
{
    c_setup(nullptr, nullptr, 0, nullptr);
    c_new(gensym("old_test_noinlet"), nullptr, (long)sizeof(t_object), 0, 0);
    t_messlist* var = nullptr;
    c_install(&var);
    ASSERT_NE(var, nullptr);
    t_class* c = (t_class*)var[0].sel;
    EXPECT_EQ(c->c_noinlet, 0);
    class_noinlet(var);
    EXPECT_EQ(c->c_noinlet, 1);
}

namespace {

std::vector<std::string> s_ran;

void task_a(void* arg) { s_ran.push_back(std::string("A") + (const char*)arg); }
void task_b(void* arg) { s_ran.push_back(std::string("B") + (const char*)arg); }

}  // namespace

TEST(QuitTasks, RunNewestFirstAndRemoveByFunctionOrBoth)
{
    static char one[] = "1", two[] = "2";
    s_ran.clear();
    quittask_install((method)task_a, one);
    quittask_install((method)task_b, one);
    quittask_exec();
    EXPECT_EQ(s_ran, (std::vector<std::string>{"B1", "A1"}));

    s_ran.clear();
    quittask_install((method)task_a, one);
    quittask_install((method)task_a, two);
    quittask_install((method)task_b, one);
    quittask_install((method)task_b, two);
    quittask_remove((method)task_b);             // the newest task_b: B2
    quittask_remove2((method)task_a, one);       // only A1
    quittask_remove2((method)task_b, two);       // gone already: nothing
    quittask_exec();
    EXPECT_EQ(s_ran, (std::vector<std::string>{"B1", "A2"}));

    s_ran.clear();
    quittask_exec();
    EXPECT_TRUE(s_ran.empty());
}
