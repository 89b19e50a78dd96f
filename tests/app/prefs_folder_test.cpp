// prefs_folder_test.cpp: the settings folder is used only while it is the
// user's own, no link, and writable by nobody else; otherwise the defaults
// stand, nothing is read or written there, and the console says why once.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

#include "app/kiv_internal.h"
#include "app/prefs_internal.h"
#include "files/file_dialogs_internal.h"
#include "files/prefs_home.h"
#include "kiv/attr_access.h"
#include "kiv/preferences.h"
#include "kiv/symbols.h"
#include "support/folder_layouts.h"
#include "support/post_capture.h"
#include "support/unprivileged.h"
#include "support/replaced_file.h"

// Each row lays out the settings folder in one way, then the same calls run against it. A null
// fault means the folder must be used; otherwise fault is the text expected after the folder's
// path in the console line.
TEST(SettingsFolder, OnlyTheUsersOwnFolderIsReadOrWritten)
{
    std::vector<FolderLayout> rows = own_folder_layouts();
    const FolderLayout own[] = {
        {"another user's, made first, with links named like the settings files", true,
         [](const std::string& kiv, const std::string& mine) {
             // The chmod is needed because the umask can take bits from a mode given to mkdir. The
             // chain stops at the first step that fails, and the row then reports false.
             return mkdir(kiv.c_str(), 0700) == 0 && chmod(kiv.c_str(), 0777) == 0 &&
                    symlink((mine + "/a.json").c_str(), (kiv + "/kivpreferences.kivpref").c_str()) == 0 &&
                    symlink((mine + "/b.txt").c_str(), (kiv + "/kivdialogpaths.txt").c_str()) == 0 &&
                    lchown((kiv + "/kivpreferences.kivpref").c_str(), kOtherUser, kOtherGroup) == 0 &&
                    lchown((kiv + "/kivdialogpaths.txt").c_str(), kOtherUser, kOtherGroup) == 0 &&
                    chown(kiv.c_str(), kOtherUser, kOtherGroup) == 0;
         },
         " belongs to another user"},
        {"another user's, made first, with settings of their own", true,
         [](const std::string& kiv, const std::string&) {
             if (mkdir(kiv.c_str(), 0755) != 0)
                 return false;
             // 150 differs from the default of 72, so a planted value that was read would show.
             std::ofstream(kiv + "/kivpreferences.kivpref") << R"({"preferences":{"export_dpi":150}})";
             return chown((kiv + "/kivpreferences.kivpref").c_str(), kOtherUser, kOtherGroup) == 0 &&
                    chown(kiv.c_str(), kOtherUser, kOtherGroup) == 0;
         },
         " belongs to another user"},
    };
    rows.insert(rows.end(), std::begin(own), std::end(own));
    m_obj_init();
    translation_initpreferences();
    t_object* kiv_object = gensym("kiv")->thing;
    ASSERT_NE(kiv_object, nullptr);
    for (size_t i = 0; i < std::size(rows); i++) {
        const FolderLayout& r = rows[i];
        SCOPED_TRACE(r.what);
        // Rows that need root, such as those that change owners, are passed over when the test
        // runs without it.
        if (skipped_without_root(r.needs_root, r.what))
            continue;
        PrefsHome home;
        // A config folder anyone may write, as a shared XDG_CONFIG_HOME is.
        const std::string config = home.tree.path("config"), mine = home.tree.folder("mine");
        // Set by chmod so that the umask cannot narrow it. The leading 1 is the sticky bit, as on
        // /tmp.
        chmod(config.c_str(), 01777);
        std::ofstream(mine + "/a.json") << R"({"mine":"json"})";
        std::ofstream(mine + "/b.txt") << "MY TEXT\n";
        const std::string kiv = config + "/Kiv";
        ASSERT_TRUE(r.lay(kiv, mine)) << strerror(errno);
        // Listed before any preferences call, so a file added later shows as a difference.
        const auto planted = names_in(kiv);

        // Must exist before the first path lookup, which may already post the complaint.
        PostCapture posts;
        short first = 0, second = 0;
        const short got = preferences_path("", 1, &first);
        // Asked twice on purpose: the answer must be the same, and the lookups, startup and both
        // saves together may complain only once.
        EXPECT_EQ(preferences_path("", 1, &second), got);
        preferences_startup();
        preferences_savenow();
        fileutils_saveprefs();

        // For the rows above this gives the path, " belongs to another user", then the fixed
        // ending. The empty string stands in for a null fault, which cannot be appended to a
        // string.
        const std::string line =
            kiv + (r.fault ? r.fault : "") + ": settings are neither read nor written there, and the defaults are used";
        const auto lines = posts.texts();
        if (!r.fault) {
            EXPECT_EQ(got, 0);
            EXPECT_EQ(first, second);
            EXPECT_NE(first, 0);
            const auto made = names_in(kiv);
            EXPECT_NE(std::find(made.begin(), made.end(), "kivpreferences.kivpref"), made.end())
                << testing::PrintToString(made);
            EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                    [](const std::string& l) {
                                        return l.find("settings are neither read nor written") != std::string::npos;
                                    }),
                      0);
        } else {
            EXPECT_EQ(got, -43);
            // No name added, removed or changed by startup or the saves.
            EXPECT_EQ(names_in(kiv), planted);
            EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << testing::PrintToString(lines);
            // The defaults, not what was planted.
            EXPECT_EQ(object_attr_getlong(kiv_object, gensym("export_dpi")), 72);
        }
        // The row is found by its exact text, so a change to that text must be made here too.
        if (std::string(r.what) == "missing, made the user's own") {
            EXPECT_EQ(permissions_of(kiv), 0700u);
        }
        // These are the files the planted links point to; a write that followed a link would have
        // changed them. Checked for usable folders as well.
        EXPECT_EQ(file_content(mine + "/a.json"), R"({"mine":"json"})");
        EXPECT_EQ(file_content(mine + "/b.txt"), "MY TEXT\n");
        chmod(kiv.c_str(), 0700);
    }
}
