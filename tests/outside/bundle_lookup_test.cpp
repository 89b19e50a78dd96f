// bundle_lookup_test.cpp: loading a system framework by name, the bundle
// around a piece of code, and plug-in support bundles found through the
// administrator's location file.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "files/temp_tree.h"
#include "kiv/loader.h"
#include "loader/loader_internal.h"
#include "platform/cfbundle.h"

namespace {

// Checks three ways of reaching a bundle: loading a framework by name, finding the bundle that
// encloses a piece of code, and looking up a plug-in bundle in a configured folder and then a
// default one. The framework folder, the location file and the default plug-in folder are settings
// that outlast a call, so tests point them at their own paths and reset them with null. A failed
// lookup gives a null bundle, which folder_of turns into an empty path for comparison.
const std::string kFrameworks = KIV_TEST_FRAMEWORKS_DIR;
const std::string kAppFrameworks = KIV_TEST_APP_DIR "/Kiv.app/Contents/Frameworks";

// Takes over the caller's reference: b is released here and must not be used afterwards. The path
// is copied first, so the result does not depend on the bundle. Null gives "", which table rows
// use for "not found".
std::string folder_of(t_cfbundle* b)
{
    std::string folder = b ? cfbundle_folder(b) : "";
    cfbundle_release(b);
    return folder;
}

TEST(LoadFrameworkBundle, LoadsTheNamedFrameworkOrLeavesNothing)
{
    TempTree tree;
    tree.folder("Empty.framework");   // a bundle whose executable cannot load
    struct Case { std::string folder, name; long result; };
    const Case cases[] = {
        {kFrameworks + "/postonly", "KivAPI.framework", 0},
        {kFrameworks + "/postonly", "NoSuch.framework", -4960},
        {tree.root(), "Empty.framework", -4960},
        {kFrameworks + "/postonly", "", -4960},
    };
    for (const auto& c : cases) {
        loadframework_setfolder(c.folder.c_str());
        // The address is never followed. Starting from a non-null value shows that a failed load
        // sets the pointer to null itself.
        t_cfbundle* b = reinterpret_cast<t_cfbundle*>(&tree);   // anything but null
        EXPECT_EQ(LoadFrameworkBundle(c.name.c_str(), &b), c.result) << c.name;
        if (c.result == 0) {
            ASSERT_NE(b, nullptr);
            auto marker = reinterpret_cast<const char* (*)()>(cfbundle_getfunction(b, "testapi_marker"));
            ASSERT_NE(marker, nullptr);
            // The marker tells which copy of the framework was loaded. It is called before the
            // release because it points into the bundle's executable.
            EXPECT_STREQ(marker(), "postonly");
            cfbundle_release(b);
        } else {
            EXPECT_EQ(b, nullptr) << c.name;
        }
    }
    // This framework loaded in the first row, so the error comes from the null result pointer
    // alone.
    EXPECT_EQ(LoadFrameworkBundle("KivAPI.framework", nullptr), -4960);
    loadframework_setfolder(nullptr);
    // The system folder has no such framework either.
    t_cfbundle* b = nullptr;
    EXPECT_EQ(LoadFrameworkBundle("NoSuchKivTest.framework", &b), -4960);
    EXPECT_EQ(b, nullptr);
}

// Of several Contents folders the one nearest the file counts, so the second row gives
// KivAPI.framework and not Kiv.app. The name must match a whole path component, which rules out
// MyContents. It must also be a folder above the file with a named folder above itself, which
// rules out the paths ending or starting with Contents.
TEST(BundleOfFunction, TheInnermostContentsFolderNamesTheBundle)
{
    struct Case { std::string image, bundle; };
    const Case cases[] = {
        {KIV_TEST_APP_DIR "/Kiv.app/Contents/Linux/libkiv.so", KIV_TEST_APP_DIR "/Kiv.app"},
        {"/opt/Kiv.app/Contents/Frameworks/KivAPI.framework/Contents/Linux/KivAPI.so",
         "/opt/Kiv.app/Contents/Frameworks/KivAPI.framework"},
        // A folder named Contents above the application is not its bundle.
        {"/home/u/Contents/Kiv.app/Contents/Linux/runtime", "/home/u/Contents/Kiv.app"},
        {"/home/u/MyContents/bin/tool", ""},
        {"/usr/local/bin/Contents", ""},
        {"/Contents/Linux/tool", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        char out[4096];
        short err = bundle_folderofimage(c.image.c_str(), out, sizeof out);
        EXPECT_EQ(err, c.bundle.empty() ? -1 : 0) << c.image;
        // The buffer is read only after success, since a failed call need not have filled it.
        if (!err) {
            EXPECT_EQ(out, c.bundle) << c.image;
        }
    }
    // "/opt/Kiv.app" needs 13 bytes with its terminator; a buffer of 8 gets an error, not a
    // shortened path.
    char tiny[8];
    EXPECT_EQ(bundle_folderofimage("/opt/Kiv.app/Contents/Linux/runtime", tiny, sizeof tiny), -1);
}

TEST(BundleOfFunction, CodeOfAPlainExecutableHasNoBundle)
{
    // This test program lies in the build folder, in no bundle, and links
    // the library's code itself.
    EXPECT_EQ(GetCurrentlyExecutingBundleOfFunction((const void*)&folder_of), nullptr);
    EXPECT_EQ(GetCurrentlyExecutingBundle(), nullptr);
    EXPECT_EQ(GetCurrentlyExecutingBundleOfFunction(nullptr), nullptr);
}

TEST(BundleOfFunction, CodeOfAFrameworkInTheApplicationIsTheFrameworks)
{
    t_cfbundle* framework = cfbundle_create((kAppFrameworks + "/KivAPI.framework").c_str());
    ASSERT_NE(framework, nullptr);
    // The address lies in the framework's executable, which sits inside two bundles, the framework
    // and Kiv.app. The inner one must be named.
    void* fn = cfbundle_getfunction(framework, "abi_set");
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(folder_of(GetCurrentlyExecutingBundleOfFunction(fn)), kAppFrameworks + "/KivAPI.framework");
    cfbundle_release(framework);
}

// A location file of the test's own, owned by whoever runs the tests, and
// a default folder of its own; both go back afterwards.
class PluginLib : public ::testing::Test {
protected:
    // Only the path of the location file is set here. The file does not exist until a test writes
    // it, while the default folder is created at once.
    void SetUp() override
    {
        ASSERT_FALSE(tree.root().empty());
        location = tree.path("location.txt");
        pluginlib_setlocationfile(location.c_str(), (long)getuid());
        pluginlib_setdefaultfolder(tree.folder("default").c_str());
    }
    void TearDown() override
    {
        pluginlib_setlocationfile(nullptr, 0);
        pluginlib_setdefaultfolder(nullptr);
    }

    // The mode is set with chmod after writing because the umask could strip write bits at
    // creation. A row meant to be 0664 could then become 0644 and be accepted.
    void write_location(const std::string& text, mode_t mode = 0644)
    {
        tree.file("location.txt", text);
        chmod(location.c_str(), mode);
    }

    std::string read_location(long* result)
    {
        char buffer[512];
        // The filler makes sure that an empty result was written by the call, even on failure. The
        // 512 bytes hold the longest location, 511 characters, and its terminator.
        memset(buffer, 'x', sizeof buffer);
        *result = pluginlib_getlocation(buffer);
        return buffer;
    }

    TempTree tree;
    std::string location;
};

// An empty file still counts as a location, with result 1 and an empty path. A line of 600
// characters is cut to 511. Write permission for the group (0664) or for others (0646) is enough
// to reject the file, with result 0.
TEST_F(PluginLib, LocationIsTheFirstLineOfAFileOnlyItsOwnerMayWrite)
{
    struct Case { std::string text; mode_t mode; long result; std::string location; };
    const Case cases[] = {
        {"/srv/plugins\nsecond line\n", 0644, 1, "/srv/plugins"},
        {"/srv/plugins", 0600, 1, "/srv/plugins"},
        {"", 0644, 1, ""},
        {std::string(600, 'a'), 0644, 1, std::string(511, 'a')},
        // Anyone else able to write it could send plug-ins elsewhere.
        {"/srv/plugins\n", 0664, 0, ""},
        {"/srv/plugins\n", 0646, 0, ""},
    };
    for (const auto& c : cases) {
        write_location(c.text, c.mode);
        long result = -1;
        EXPECT_EQ(read_location(&result), c.location) << c.text.substr(0, 20) << " mode " << c.mode;
        EXPECT_EQ(result, c.result) << c.text.substr(0, 20) << " mode " << c.mode;
    }
}

TEST_F(PluginLib, NoFileAFolderOrAnotherOwnerGivesNoLocation)
{
    long result = -1;
    EXPECT_EQ(read_location(&result), "");
    EXPECT_EQ(result, 0);

    tree.folder("location.txt");
    EXPECT_EQ(read_location(&result), "");
    EXPECT_EQ(result, 0);

    // The folder has to go before a file of the same name can be written.
    rmdir(location.c_str());
    write_location("/srv/plugins\n");
    // The file exists with an acceptable mode, so the expected owner, one above the real user id,
    // is the only reason left to refuse it.
    pluginlib_setlocationfile(location.c_str(), (long)getuid() + 1);
    EXPECT_EQ(read_location(&result), "");
    EXPECT_EQ(result, 0);
}

// Both.bundle exists in both folders and must come from the named one; Fallback.bundle exists only
// in the default folder.
TEST_F(PluginLib, FindLooksInTheLocationThenFallsBackToTheDefault)
{
    tree.folder("named");
    tree.folder("named/Both.bundle");
    tree.folder("default/Both.bundle");
    tree.folder("default/Fallback.bundle");
    write_location(tree.path("named") + "\n");
    struct Case { const char* name; std::string folder; };
    const Case cases[] = {
        {"Both.bundle", tree.path("named/Both.bundle")},
        {"Fallback.bundle", tree.path("default/Fallback.bundle")},
        {"Missing.bundle", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(folder_of(pluginlib_find(c.name)), c.folder) << c.name;

    // A location file others may write is ignored: only the default counts.
    write_location(tree.path("named") + "\n", 0666);
    EXPECT_EQ(folder_of(pluginlib_find("Both.bundle")), tree.path("default/Both.bundle"));
    // With the location file gone, the result is the same as with an ignored one.
    unlink(location.c_str());
    EXPECT_EQ(folder_of(pluginlib_find("Both.bundle")), tree.path("default/Both.bundle"));
    EXPECT_EQ(pluginlib_find(nullptr), nullptr);
}

}  // namespace
