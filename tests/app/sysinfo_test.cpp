// sysinfo_test.cpp: the application's names from its bundle, the symbol that
// publishes the name, and the system version text.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>

#include "app/sysinfo.h"
#include "kiv/kernel.h"

namespace {

// Builds NAME.app/Contents/{Linux,Info.plist} under a temporary folder, and
// puts the process's names back afterwards.
class AppName : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests overwrite these two global buffers, so their contents are copied here and put
        // back in TearDown.
        std::strcpy(saved_name_, g_kiv_appname);
        std::strcpy(saved_file_, g_kiv_appfilename);
        // A writable array, because mkdtemp replaces the X's in place.
        char made[] = "/tmp/kiv-sysinfo-XXXXXX";
        ASSERT_NE(mkdtemp(made), nullptr);
        root_ = made;
    }
    void TearDown() override
    {
        std::strcpy(g_kiv_appname, saved_name_);
        std::strcpy(g_kiv_appfilename, saved_file_);
        std::string cmd = "rm -rf '" + root_ + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }
    // The executable's path inside a new bundle; plist "" writes none.
    std::string bundle(const std::string& name, const std::string& plist)
    {
        std::string app = root_ + "/" + name;
        // Outer folders come first, as mkdir makes only one level at a time.
        for (const std::string& d : {app, app + "/Contents", app + "/Contents/Linux"})
            mkdir(d.c_str(), 0755);
        if (!plist.empty())
            std::ofstream(app + "/Contents/Info.plist")
                << "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict>" << plist
                << "</dict></plist>\n";
        // Nothing is created at this path; the tests use it only as text from which the bundle is
        // found.
        return app + "/Contents/Linux/runtime";
    }
    std::string root_;
    char saved_name_[256];
    char saved_file_[512];
};

struct NameCase {
    const char* what;
    const char* folder;
    const char* plist;
    const char* appname;
    const char* filename;
};

TEST_F(AppName, TheBundleNamesTheApplication)
{
    // The two names are found independently. Other.app has a property list without the executable
    // key, so the application name falls back to "Kiv" while the file name is still the bundle
    // folder's.
    const NameCase cases[] = {
        {"named by the property list", "Mine.app",
         "<key>CFBundleExecutable</key><string>Mine</string>", "Mine", "Mine.app"},
        {"no executable key", "Other.app", "<key>CFBundleName</key><string>X</string>", "Kiv",
         "Other.app"},
        {"no property list", "Bare.app", "", "Kiv", "Bare.app"},
        {"a name that is not ASCII", "Caf\xc3\xa9.app",
         "<key>CFBundleExecutable</key><string>Caf\xc3\xa9</string>", "Caf\xc3\xa9",
         "Caf\xc3\xa9.app"},
    };
    for (const auto& c : cases) {
        sysinfo_copyappname_from(bundle(c.folder, c.plist).c_str());
        EXPECT_STREQ(g_kiv_appname, c.appname) << c.what;
        EXPECT_STREQ(g_kiv_appfilename, c.filename) << c.what;
    }
}

TEST_F(AppName, OutsideABundleTheExecutableStandsForIt)
{
    // With no bundle folder in the path, its last part becomes the file name and the application
    // name is the fallback.
    sysinfo_copyappname_from("/opt/tools/kivtest");
    EXPECT_STREQ(g_kiv_appname, "Kiv");
    EXPECT_STREQ(g_kiv_appfilename, "kivtest");
}

TEST_F(AppName, TheSymbolHoldsTheName)
{
    t_symbol* s = sysinfo_getappname();
    EXPECT_EQ(s, gensym("__#appname#__"));
    // Addresses are compared: the symbol points at the global buffer itself, not at a copy, so it
    // follows later changes of the name.
    EXPECT_EQ(reinterpret_cast<char*>(s->thing), g_kiv_appname);
}

TEST(SysInfo, AcquiredOnce)
{
    sysinfo_acquire();
    sysinfo_acquire();
    // The second call must not read the version again. The count also stays at one if something
    // earlier in the process had already acquired it.
    EXPECT_EQ(sysinfo_versionreads(), 1);
    EXPECT_NE(g_system_version, 0u);
}

TEST(SysInfo, VersionTextKeepsItsFormat)
{
    // regex_match must cover the whole text, so anything before "Mac" or after the last word
    // fails.
    EXPECT_TRUE(std::regex_match(sysinfo_getosversion(),
                                 std::regex("Mac OS X Version [0-9]+\\.[0-9]+\\.[0-9]+ \\S+")))
        << sysinfo_getosversion();
}

}  // namespace
