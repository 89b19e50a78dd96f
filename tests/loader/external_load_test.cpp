// external_load_test.cpp: loading external bundles and reporting the ones
// that fail, once per patcher load.

#include <gtest/gtest.h>

#include <dirent.h>

#include <string>
#include <vector>

#include "app/kiv_internal.h"
#include "kiv/fileformats.h"
#include "kiv/kernel.h"
#include "kiv/loader.h"
#include "kiv/special_folders.h"
#include "loader/loader_bundles.h"
#include "loader/loader_internal.h"
#include "platform/fsref.h"
#include "support/bundle_host.h"
#include "support/post_capture.h"
#include "support/queue_drain.h"

namespace {

const char kMissingFunction[] =
    "kiv_test_missing_function_whose_name_is_deliberately_far_too_long_to_fit_in_one_line_of_"
    "the_console_capture_buffer_so_that_the_loader_message_is_split_into_several_pieces_when_it_"
    "is_read_back_from_the_standard_error_capture_file_after_the_failed_load_of_this_bundle";

std::vector<std::string> in_pieces(const std::string& text)
{
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size(); at += 255)
        lines.push_back(" " + text.substr(at, 255));
    return lines;
}

// The capture files left in the private temporary folder.
std::vector<std::string> capture_files()
{
    std::vector<std::string> names;
    t_fsref folder = {};
    if (path_tofsref(path_tempfolder(), "", &folder) || !fsref_path(&folder))
        return names;
    if (DIR* d = opendir(fsref_path(&folder))) {
        while (dirent* e = readdir(d))
            if (!strncmp(e->d_name, "kivinstall", 10))
                names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

class ExternalLoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(tree.root().empty());
        folder = posix_folder_id(tree.root());
        ASSERT_NE(folder, 0);
        drain_queue();
    }
    void TearDown() override { drain_queue(); }

    void need_bundles()
    {
        if (!binary_serves_as_libkiv())
            GTEST_SKIP() << "this test binary does not answer for libkiv.so, so no bundle "
                            "can bind to it";
    }

    TempTree tree;
    short folder = 0;
};

TEST_F(ExternalLoad, BrokenBundleIsReportedOncePerLoadWithItsStandardErrorLines)
{
    need_bundles();
    ASSERT_FALSE(copy_test_bundle(tree, "brokenext").empty());
    const std::vector<std::string> reason = in_pieces(
        tree.path("brokenext.kvo") + "/Contents/Linux/brokenext.so: undefined symbol: " +
        kMissingFunction);
    ASSERT_GT(reason.size(), 1u);
    std::vector<std::string> expected = {"brokenext: unable to load object bundle executable"};
    expected.insert(expected.end(), reason.begin(), reason.end());

    PostCapture posted;
    EXPECT_EQ(external_load("brokenext.kvo", folder, gensym("brokenext")), -1);
    EXPECT_EQ(posted.texts(), expected);
    ASSERT_FALSE(posted.lines().empty());
    EXPECT_EQ(posted.lines()[0].kind, POST_KIND_ERROR);
    for (size_t i = 1; i < posted.lines().size(); i++)
        EXPECT_EQ(posted.lines()[i].kind, POST_KIND_NORMAL);

    // Within the same load the bundle is not tried again.
    posted.clear();
    EXPECT_EQ(external_load("brokenext.kvo", folder, gensym("brokenext")), -1);
    EXPECT_TRUE(posted.texts().empty());

    // The low-priority queue forgets the failure: the next try reports anew,
    // through a fresh capture file, and leaves none behind.
    drain_queue();
    EXPECT_EQ(external_load("brokenext.kvo", folder, gensym("brokenext")), -1);
    EXPECT_EQ(posted.texts(), expected);
    EXPECT_TRUE(capture_files().empty());
}

TEST_F(ExternalLoad, BundleWithoutMainIsReportedWithItsClassNameAndNotRetried)
{
    need_bundles();
    ASSERT_FALSE(copy_test_bundle(tree, "nomainext").empty());
    PostCapture posted;
    EXPECT_EQ(external_load("nomainext.kvo", folder, gensym("NoMain")), -1);
    EXPECT_EQ(posted.texts(), std::vector<std::string>{
                                  "NoMain: unable to load extern, object has no 'main' function"});
    posted.clear();
    EXPECT_EQ(external_load("nomainext.kvo", folder, gensym("NoMain")), -1);
    EXPECT_TRUE(posted.texts().empty());
}

TEST_F(ExternalLoad, ExecutableNamedOutsideTheBundleIsNotLoaded)
{
    need_bundles();
    // The Info.plist names a path, not a file of Contents/Linux: the base
    // name stands instead, and this bundle has no ltplist.so.
    const std::string bundle = copy_test_bundle(tree, "nomainext");
    ASSERT_FALSE(bundle.empty());
    ASSERT_EQ(rename(bundle.c_str(), tree.path("ltplist.kvo").c_str()), 0);
    tree.file("ltplist.kvo/Contents/Info.plist",
              "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
              "<key>CFBundleExecutable</key><string>../Linux/nomainext</string>"
              "</dict></plist>");
    PostCapture posted;
    EXPECT_EQ(external_load("ltplist.kvo", folder, gensym("ltplist")), -1);
    ASSERT_FALSE(posted.texts().empty());
    EXPECT_EQ(posted.texts()[0], "ltplist: unable to load object bundle executable");
}

TEST_F(ExternalLoad, FilesThatAreNoBundlesFailQuietly)
{
    tree.file("plain.txt", "not code");
    fileformat_add(gensym(".ltpkg"), gensym("LTpk"), 0, nullptr, nullptr);
    tree.folder("other.ltpkg");
    PostCapture posted;
    EXPECT_NE(external_load("plain.txt", folder, gensym("plain")), 0);
    EXPECT_EQ(external_load("other.ltpkg", folder, gensym("other")), -1);
    EXPECT_NE(external_load("missing.kvo", folder, gensym("missing")), 0);
    EXPECT_TRUE(posted.texts().empty());
}

TEST_F(ExternalLoad, BundleThatIsNoFolderCannotBecomeABundleObject)
{
    tree.file("flat.kvo", "not a folder");
    PostCapture posted;
    EXPECT_EQ(external_bundleload(nullptr, "flat.kvo", "flat", folder), -1);
    EXPECT_EQ(posted.texts(), std::vector<std::string>{"flat: unable to create object bundle"});
    posted.clear();
    EXPECT_EQ(external_bundleload(nullptr, "flat.kvo", "flat", folder), -1);
    EXPECT_TRUE(posted.texts().empty());
}

TEST_F(ExternalLoad, MemoryImagesAreRefused)
{
    char image[4] = {};
    PostCapture posted;
    EXPECT_EQ(external_bundleload(image, "foo.kvo", "foo", folder), -1);
    EXPECT_EQ(posted.texts(), std::vector<std::string>{"can't load extern foo.kvo from memory"});
}

TEST_F(ExternalLoad, CodeFragmentsAreRefusedAndReportedWhenTheSettingIsOn)
{
    tree.file("old.frag", "x");
    PostCapture posted;
    EXPECT_EQ(external_fragload(nullptr, "old.frag", "old", folder), -1);
    EXPECT_EQ(external_fragload(nullptr, "old.frag", "old", 12), -1);
    EXPECT_EQ(posted.texts(),
              (std::vector<std::string>{
                  "root:" + tree.path("old.frag") + ": loading old CFM externals disabled",
                  "old.frag: loading old CFM externals disabled"}));
    posted.clear();
    g_kiv_disablecfmobjects = 0;
    EXPECT_EQ(external_fragload(nullptr, "old.frag", "old", folder), -1);
    g_kiv_disablecfmobjects = 1;
    EXPECT_TRUE(posted.texts().empty());
}

TEST(ExternalLoadOldEntries, ForceInstallIsNoLongerSupported)
{
    PostCapture posted;
    EXPECT_EQ(force_install(), 0);
    ASSERT_EQ(posted.lines().size(), 1u);
    EXPECT_EQ(posted.lines()[0].text, "force_install: no longer supported");
    EXPECT_EQ(posted.lines()[0].kind, POST_KIND_BUG);
    Install();
    EXPECT_EQ(posted.lines().size(), 1u);
}

}  // namespace
