// file_ops_race_test.cpp: saves while another user swaps names under them.
// In a folder anyone may write (sticky, as /tmp), the other user's plain
// file, folder or pipe changes places with their link to the writer's own
// file or folder, again and again, while the writer saves there a few
// hundred times. Whatever each save meets, the writer's own file stays as
// it was and no temporary is left anywhere.

#include <gtest/gtest.h>

#include "files/temp_tree.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>
#include <unistd.h>

#include "files/file_platform.h"
#include "kiv/fileops.h"
#include "support/post_capture.h"
#include "support/replaced_file.h"

namespace {

constexpr uid_t kOther = 65534;
constexpr gid_t kOtherGroup = 65534;
constexpr int kSaves = 300;

enum class Swapped {
    file,    // the other user's file at the name, and their link to the writer's file
    folder,  // their folder on the way, and their link to the writer's folder
    pipe     // their pipe at the name, and their link to the writer's file
};

struct Race {
    const char* what;
    Swapped kind;
};

bool is_folder(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

TEST(FileWriterRace, AnotherUsersSwapsNeverReachTheWritersOwnFile)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "giving files and links to another user needs the suite to run as root";
    const Race races[] = {
        {"a plain file swapped with a link to the writer's file", Swapped::file},
        {"a folder on the way swapped with a link to the writer's folder", Swapped::folder},
        {"a pipe swapped with a link to the writer's file", Swapped::pipe},
    };
    for (const Race& r : races) {
        SCOPED_TRACE(r.what);
        TempTree tree;
        ASSERT_FALSE(tree.root().empty());
        chmod(tree.root().c_str(), 0755);
        const std::string mine = tree.folder("mine"), shared = tree.folder("shared");
        chmod(shared.c_str(), 01777);
        const std::string victim = mine + "/out.json", kept(500, 'R');
        tree.file("mine/out.json", kept);
        struct stat before;
        ASSERT_EQ(stat(victim.c_str(), &before), 0);

        // The two names the other user swaps, and the name the writer saves to.
        const std::string main = shared + (r.kind == Swapped::folder ? "/d" : "/out.json");
        const std::string alt = shared + "/alt";
        const std::string target = r.kind == Swapped::folder ? main + "/out.json" : main;
        int reader = -1;
        switch (r.kind) {
        case Swapped::file:
            tree.file("shared/out.json", "theirs");
            break;
        case Swapped::folder:
            ASSERT_EQ(mkdir(main.c_str(), 0755), 0);
            break;
        case Swapped::pipe:
            ASSERT_EQ(mkfifo(main.c_str(), 0666), 0);
            // Someone reads it, so that a writer that opened it would not
            // wait there for good but write into it and say it saved.
            reader = open(main.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            ASSERT_GE(reader, 0);
            break;
        }
        ASSERT_EQ(chown(main.c_str(), kOther, kOtherGroup), 0);
        ASSERT_EQ(symlink(r.kind == Swapped::folder ? mine.c_str() : victim.c_str(), alt.c_str()), 0);
        ASSERT_EQ(lchown(alt.c_str(), kOther, kOtherGroup), 0);

        std::atomic<bool> stop{false};
        std::atomic<long> swaps{0};
        const std::string link_to = r.kind == Swapped::folder ? mine : victim;
        auto is_link = [](const std::string& path) {
            struct stat st;
            return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
        };
        std::thread other([&] {
            char drain[4096];
            while (!stop.load()) {
                if (renameat2(AT_FDCWD, main.c_str(), AT_FDCWD, alt.c_str(), RENAME_EXCHANGE) == 0)
                    swaps++;
                // A save that replaced the link with a file of its own gets
                // a new link beside it.
                if (!is_link(main) && !is_link(alt) && unlink(alt.c_str()) == 0 &&
                    symlink(link_to.c_str(), alt.c_str()) == 0)
                    lchown(alt.c_str(), kOther, kOtherGroup);
                if (reader >= 0)
                    while (read(reader, drain, sizeof drain) > 0) {
                    }
            }
        });
        // The saves begin once the names are changing places.
        while (swaps.load() == 0)
            std::this_thread::yield();

        long saved = 0, refused = 0;
        std::set<long> others;
        {
            PostCapture posts;
            for (int i = 0; i < kSaves; i++) {
                const std::string text = "{ \"save\" : " + std::to_string(i) + " }\n";
                const short err = path_replacefilecontent(target.c_str(), 0, text.data(), (long)text.size(), 0);
                if (err == 0)
                    saved++;
                else if (err == FILE_ERR_READONLY || err == FILE_ERR_NOTAFILE)
                    refused++;
                else
                    others.insert(err);
            }
        }
        stop = true;
        other.join();
        if (reader >= 0)
            close(reader);

        EXPECT_EQ(file_content(victim), kept);
        struct stat after;
        ASSERT_EQ(stat(victim.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(names_in(mine), std::vector<std::string>{"out.json"});
        EXPECT_EQ(names_in(shared), (std::vector<std::string>{"alt", r.kind == Swapped::folder ? "d" : "out.json"}));
        // The other user's own folder holds the saved file and nothing else.
        if (r.kind == Swapped::folder) {
            const std::string theirs = is_folder(main) ? main : alt;
            const auto left = names_in(theirs);
            EXPECT_TRUE(left.empty() || left == std::vector<std::string>{"out.json"}) << testing::PrintToString(left);
        }
        // A pipe is never saved into, whichever name it has.
        if (r.kind == Swapped::pipe)
            EXPECT_EQ(saved, 0);
        EXPECT_EQ(saved + refused, kSaves) << "other results: " << testing::PrintToString(others);
        printf("[   INFO   ] %s: %ld saved, %ld refused, %ld swaps\n", r.what, saved, refused, swaps.load());
    }
}
