// cfbundle_test.cpp: bundles and frameworks on disk, and the audio-engine
// framework the build puts among the application's private frameworks.

#include <gtest/gtest.h>

#include <string>

#include "files/temp_tree.h"
#include "platform/cfbundle.h"

namespace {

// Opens bundles from folders on disk, loads their executables and looks up functions by name.
// Creating a bundle, loading it and finding a function are separate steps that fail separately,
// and cfbundle_getfunction loads the executable itself when needed. The last tests cover the
// private frameworks folder and the audio framework kept in it.
const std::string kFrameworks = KIV_TEST_FRAMEWORKS_DIR;
const std::string kAppFrameworks = KIV_TEST_APP_DIR "/Kiv.app/Contents/Frameworks";

// Holds one reference and releases it at scope end, also when an ASSERT leaves the test early. A
// copy would release the same reference twice.
struct BundleHolder {
    explicit BundleHolder(const std::string& folder) : b(cfbundle_create(folder.c_str())) {}
    ~BundleHolder() { cfbundle_release(b); }
    t_cfbundle* b;
};

TEST(CfBundle, NoBundleWithoutAFolder)
{
    TempTree tree;
    tree.file("plain.framework", "not a folder");
    const std::string cases[] = {"", "/nonexistent/KivAPI.framework", tree.path("plain.framework")};
    for (const auto& c : cases)
        EXPECT_EQ(cfbundle_create(c.c_str()), nullptr) << c;
    EXPECT_EQ(cfbundle_create(nullptr), nullptr);
}

TEST(CfBundle, LoadsTheExecutableItsPropertyListNames)
{
    // The folder is KivAPI.framework, the executable testapi_post.so.
    BundleHolder h(kFrameworks + "/postonly/KivAPI.framework");
    ASSERT_NE(h.b, nullptr);
    EXPECT_EQ(cfbundle_loadexecutable(h.b), 1);
    auto marker = reinterpret_cast<const char* (*)()>(cfbundle_getfunction(h.b, "testapi_marker"));
    ASSERT_NE(marker, nullptr);
    EXPECT_STREQ(marker(), "postonly");
}

// A plain dlsym on a library handle also searches its dependencies, so the lookup has to be
// limited to the executable's own symbols.
TEST(CfBundle, AnswersOnlyForFunctionsItDefines)
{
    BundleHolder h(kFrameworks + "/postonly/KivAPI.framework");
    ASSERT_NE(h.b, nullptr);
    EXPECT_EQ(cfbundle_getfunction(h.b, "fset_outlet_int"), nullptr);
    // The C library is among the executable's dependencies, not in it.
    EXPECT_EQ(cfbundle_getfunction(h.b, "snprintf"), nullptr);
    EXPECT_EQ(cfbundle_getfunction(h.b, nullptr), nullptr);
}

TEST(CfBundle, UnloadedBundleLoadsAgainOnUse)
{
    BundleHolder h(kFrameworks + "/postonly/KivAPI.framework");
    ASSERT_NE(cfbundle_getfunction(h.b, "abi_set"), nullptr);
    cfbundle_unloadexecutable(h.b);
    // The second call finds nothing loaded and must leave the bundle usable.
    cfbundle_unloadexecutable(h.b);
    EXPECT_NE(cfbundle_getfunction(h.b, "abi_set"), nullptr);
}

TEST(CfBundle, FolderWithoutExecutableDoesNotLoad)
{
    TempTree tree;
    tree.folder("Empty.framework");
    tree.folder("Empty.framework/Contents");
    BundleHolder h(tree.path("Empty.framework"));
    // An existing folder is enough to create a bundle; the missing executable shows only on
    // loading, as 0, and as null for functions.
    ASSERT_NE(h.b, nullptr);
    EXPECT_EQ(cfbundle_loadexecutable(h.b), 0);
    EXPECT_EQ(cfbundle_getfunction(h.b, "z_sysinit"), nullptr);
}

TEST(CfBundle, PrivateFrameworksFolderOfATestBinaryIsSetByTheTest)
{
    char folder[4096];
    // A test binary lies in no application bundle.
    EXPECT_EQ(cfbundle_privateframeworksfolder(folder, sizeof folder), -1);
    cfbundle_setprivateframeworksfolder(kAppFrameworks.c_str());
    ASSERT_EQ(cfbundle_privateframeworksfolder(folder, sizeof folder), 0);
    EXPECT_EQ(folder, kAppFrameworks);
    // The path is longer than 8 bytes, so the call fails even though a folder is set.
    EXPECT_EQ(cfbundle_privateframeworksfolder(folder, 8), -1);
    // Null removes the setting, and the lookup fails again as it did at the start.
    cfbundle_setprivateframeworksfolder(nullptr);
    EXPECT_EQ(cfbundle_privateframeworksfolder(folder, sizeof folder), -1);
}

TEST(AudioEngineFramework, BuiltAmongThePrivateFrameworksWithAudioOff)
{
    BundleHolder h(kAppFrameworks + "/KivAudioAPI.framework");
    ASSERT_NE(h.b, nullptr);
    auto z_sysinit = reinterpret_cast<long (*)(long)>(cfbundle_getfunction(h.b, "z_sysinit"));
    auto sys_getdspstate = reinterpret_cast<long (*)()>(cfbundle_getfunction(h.b, "sys_getdspstate"));
    ASSERT_NE(z_sysinit, nullptr);
    ASSERT_NE(sys_getdspstate, nullptr);
    // The state is read only after initialisation, and 0 means audio is off.
    z_sysinit(0);
    EXPECT_EQ(sys_getdspstate(), 0);
}

}  // namespace
