// loader_test.cpp: making objects by class name: loaded classes, external
// bundles on the search path, the one-shot folder override and the argument
// vector of abstractions.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kernel/creation_internal.h"
#include "files/fileformats_internal.h"
#include "kernel/memory_internal.h"
#include "kiv/fileformats.h"
#include "kiv/kernel.h"
#include "kiv/loader.h"
#include "loader/loader_bundles.h"
#include "loader/loader_internal.h"
#include "object/object_internal.h"
#include "patcher/patcher_internal.h"
#include "support/bundle_host.h"
#include "support/post_capture.h"
#include "support/queue_drain.h"

namespace {

using Texts = std::vector<std::string>;

class Newload : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(tree.root().empty());
        folder = posix_folder_id(tree.root());
        ASSERT_NE(folder, 0);
        drain_queue();
    }
    void TearDown() override
    {
        loader_setpath(0, 0);
        drain_queue();
    }

    bool bundles_bind()
    {
        return binary_serves_as_libkiv();
    }

    TempTree tree;
    short folder = 0;
};

TEST_F(Newload, BundleOnTheSearchPathIsLoadedForItsNameInAnyCase)
{
    if (!bundles_bind())
        GTEST_SKIP() << "this test binary does not answer for libkiv.so";
    // The bundles' build folder lies on the test's search path.
    const short bundles = posix_folder_id(KIV_LOADER_BUNDLES_DIR);
    ASSERT_NE(bundles, 0);
    // A bundle loads once per process; ctest runs each test in its own.
    if (class_getifloaded_casefree(gensym("box"), gensym("foo")))
        GTEST_SKIP() << "foo was loaded by an earlier test of this process";

    PostCapture posted;
    void* x = newload(gensym("Foo"), 0, nullptr);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(object_classname(x), gensym("foo"));
    // main ran inside the install context of the name as the file gives it.
    EXPECT_EQ(posted.texts(), Texts{"foo: main runs for foo"});
    EXPECT_EQ(gensym("#I")->thing, nullptr);
    EXPECT_EQ(IsExternal(gensym("foo")), 1);
    EXPECT_EQ(external_vol(gensym("foo")), bundles);
    EXPECT_EQ(auxtable_checksym(gensym("FOO")), gensym("foo"));
    object_free(x);

    // Loaded now: the typed names reach the registered class without a load.
    posted.clear();
    for (const char* typed : {"foo", "Foo", "foo.kvo", "FOO.kvo"}) {
        void* y = newload(gensym(typed), 0, nullptr);
        ASSERT_NE(y, nullptr) << typed;
        EXPECT_EQ(object_classname(y), gensym("foo")) << typed;
        object_free(y);
    }
    EXPECT_TRUE(posted.texts().empty());
}

TEST_F(Newload, BrokenBundleNamedByManyBoxesIsReportedOnceUntilTheQueueRuns)
{
    if (!bundles_bind())
        GTEST_SKIP() << "this test binary does not answer for libkiv.so";
    PostCapture posted;
    EXPECT_EQ(newload(gensym("brokenext"), 0, nullptr), nullptr);
    const Texts first = posted.texts();
    ASSERT_GE(first.size(), 2u);
    EXPECT_EQ(first[0], "brokenext: unable to load object bundle executable");
    for (size_t i = 1; i < first.size(); i++)
        EXPECT_EQ(first[i].substr(0, 1), " ") << first[i];
    // The other boxes of the same patcher load stay quiet.
    posted.clear();
    for (int box = 0; box < 3; box++)
        EXPECT_EQ(newload(gensym("brokenext"), 0, nullptr), nullptr);
    EXPECT_TRUE(posted.texts().empty());
    drain_queue();
    EXPECT_EQ(newload(gensym("brokenext"), 0, nullptr), nullptr);
    EXPECT_EQ(posted.texts(), first);
}

void* loadertest_nothing_new(t_symbol*, long, t_atom*) { return nullptr; }

TEST_F(Newload, LoadedClassWhoseConstructorFailsGivesNullSilently)
{
    static t_class* c = [] {
        t_class* k = class_new("loadertestnothing", (method)loadertest_nothing_new, nullptr,
                               (long)sizeof(t_object), nullptr, A_GIMME, 0);
        class_register(gensym("box"), k);
        return k;
    }();
    ASSERT_NE(c, nullptr);
    PostCapture posted;
    EXPECT_EQ(newload(gensym("LoaderTestNothing"), 0, nullptr), nullptr);
    EXPECT_TRUE(posted.texts().empty());
}

TEST_F(Newload, NothingFoundPostsNoSuchObjectAgainstTheBox)
{
    t_object* box = (t_object*)object_new(gensym("nobox"), gensym("linklist"));
    ASSERT_NE(box, nullptr);
    t_symbol* ps_box = gensym("#B");
    t_object* saved_box = ps_box->thing;
    ps_box->thing = box;
    PostCapture posted;
    EXPECT_EQ(newload(gensym("loadertestnosuchthing"), 0, nullptr), nullptr);
    ps_box->thing = saved_box;
    ASSERT_EQ(posted.lines().size(), 1u);
    EXPECT_EQ(posted.lines()[0].text, "loadertestnosuchthing: No such object");
    EXPECT_EQ(posted.lines()[0].kind, POST_KIND_ERROR);
    EXPECT_EQ(posted.lines()[0].obj, box);
    object_free(box);
}

TEST_F(Newload, WithMemoryLowNothingIsMadeOrPosted)
{
    g_kiv_memislow = true;
    PostCapture posted;
    void* x = newload(gensym("loadertestnosuchthing"), 0, nullptr);
    g_kiv_memislow = false;
    EXPECT_EQ(x, nullptr);
    EXPECT_TRUE(posted.texts().empty());
}

TEST_F(Newload, MappedNameGoesToTheCreatorsMethodBeforeAnySearch)
{
    // "f" is a constructor of the object creator; whatever it makes, the
    // loader neither searches for "f" nor says "No such object".
    nametab_add(gensym("loadertestmapped"), gensym("f"), nullptr);
    t_atom arg;
    atom_setfloat(&arg, 2.5);
    PostCapture posted;
    void* x = newload(gensym("loadertestmapped"), 1, &arg);
    EXPECT_TRUE(posted.texts().empty());
    if (x)
        object_free(x);
}

TEST_F(Newload, FilesThatAreNoPatchersAreNoObjects)
{
    // A reference page is never loaded; a document type the patcher loader
    // does not read gives nothing either.
    fileformat_add(gensym(".ltdsp"), gensym("gDSP"), 0, nullptr, nullptr);
    fileformat_add(gensym(".ltref"), gensym("TEXT"), 0, nullptr, nullptr);
    filekind_add(gensym("reffile"), gensym(".ltref"), gensym("TEXT"), nullptr);
    tree.file("loadertestdsp.ltdsp", "x");
    // Read as patcher text it would make an object and complain.
    tree.file("loadertestref.ltref", "#N loadertestinside;\n");
    OnSearchPath search(tree.root());
    ASSERT_TRUE(search.added());
    for (const char* name : {"loadertestdsp", "loadertestref"}) {
        PostCapture posted;
        EXPECT_EQ(newload(gensym(name), 0, nullptr), nullptr) << name;
        EXPECT_EQ(posted.texts(), Texts{std::string(name) + ": No such object"});
    }
}

TEST_F(Newload, OverrideTakesTheFileFromItsFolderOnceWithoutSearching)
{
    if (!bundles_bind())
        GTEST_SKIP() << "this test binary does not answer for libkiv.so";
    // A name found nowhere on the search path: only the override finds it.
    // Its Info.plist still names the executable brokenext.so.
    std::error_code err;
    std::filesystem::copy(std::string(KIV_LOADER_BUNDLES_DIR) + "/brokenext.kvo",
                          tree.path("ltoverride.kvo"), std::filesystem::copy_options::recursive,
                          err);
    ASSERT_FALSE(err);
    loader_setpath(KIV_FOURCC('i', 'L', 'a', 'X'), folder);
    PostCapture posted;
    EXPECT_EQ(newload(gensym("ltoverride.kvo"), 0, nullptr), nullptr);
    ASSERT_FALSE(posted.texts().empty());
    // The external route posts only the bundle loader's own messages.
    EXPECT_EQ(posted.texts().front(), "ltoverride.kvo: unable to load object bundle executable");
    EXPECT_NE(posted.texts().back(), "ltoverride.kvo: No such object");

    posted.clear();
    EXPECT_EQ(newload(gensym("ltoverride.kvo"), 0, nullptr), nullptr);
    EXPECT_EQ(posted.texts(), Texts{"ltoverride.kvo: No such object"});
}

TEST_F(Newload, OverrideIsClearedEvenWhenALoadedClassAnswers)
{
    static t_class* c = [] {
        t_class* k = class_new("loadertestnothing2", (method)loadertest_nothing_new, nullptr,
                               (long)sizeof(t_object), nullptr, A_GIMME, 0);
        class_register(gensym("box"), k);
        return k;
    }();
    ASSERT_NE(c, nullptr);
    loader_setpath(KIV_FOURCC('J', 'S', 'O', 'N'), folder);
    newload(gensym("loadertestnothing2"), 0, nullptr);
    PostCapture posted;
    EXPECT_EQ(newload(gensym("loadertestnosuchthing"), 0, nullptr), nullptr);
    EXPECT_EQ(posted.texts(), Texts{"loadertestnosuchthing: No such object"});
}

TEST_F(Newload, AbstractionLoadsAndThePatcherBindingIsPutBack)
{
    jpatcher_initclass();
    tree.file("ltabstraction.kivpat",
              "{ \"patcher\" : { \"fileversion\" : 1, \"boxes\" : [ ], \"lines\" : [ ] } }");
    OnSearchPath search(tree.root());
    ASSERT_TRUE(search.added());
    t_symbol* ps_patcher = gensym("#P");
    t_object* saved = ps_patcher->thing;
    t_object* outer = (t_object*)object_new(gensym("nobox"), gensym("linklist"));
    ps_patcher->thing = outer;
    PostCapture posted;
    void* x = newload(gensym("LTAbstraction"), 0, nullptr);
    void* missing = newload(gensym("loadertestnosuchthing"), 0, nullptr);
    EXPECT_EQ(ps_patcher->thing, outer);
    ps_patcher->thing = saved;
    EXPECT_NE(x, nullptr);
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(posted.texts(), Texts{"loadertestnosuchthing: No such object"});
    if (x)
        object_free(x);
    object_free(outer);
}

struct Padding {
    short ac;
    std::vector<t_atom_long> given;
    std::vector<t_atom_long> passed;   // atoms 1 to 9
};

TEST(Argpad, VectorHoldsASerialNumberThenNineArgumentsOrZeros)
{
    const Padding cases[] = {
        {0, {}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {-3, {1, 2, 3}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {3, {7, 8, 9}, {7, 8, 9, 0, 0, 0, 0, 0, 0}},
        {12, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    t_atom_long last = 0;
    for (const auto& c : cases) {
        std::vector<t_atom> in(c.given.size());
        for (size_t i = 0; i < in.size(); i++)
            atom_setlong(&in[i], c.given[i]);
        t_atom out[LOADER_ARGPAD_COUNT];
        short count = 0;
        argpad(c.ac, in.data(), &count, out);
        EXPECT_EQ(count, 10) << c.ac;
        ASSERT_EQ(atom_gettype(out), A_LONG);
        const t_atom_long serial = atom_getlong(out);
        EXPECT_GE(serial, 1000);
        if (last) {
            EXPECT_EQ(serial, last + 1);
        }
        last = serial;
        for (int i = 0; i < 9; i++) {
            EXPECT_EQ(atom_gettype(out + i + 1), A_LONG) << c.ac << " " << i;
            EXPECT_EQ(atom_getlong(out + i + 1), c.passed[i]) << c.ac << " " << i;
        }
    }
}

}  // namespace
