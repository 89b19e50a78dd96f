// collective_build_test.cpp: a patcher's "dependency build" on a real
// display: the Save As dialog it shows, driven from its own modal loop, and
// the collective written where the dialog says, which gives the patcher
// back; a cancelled dialog writes nothing, and a write that fails is
// reported and leaves no collective.

#include "windows/window_fixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "files/file_dialogs_internal.h"
#include "files/prefs_home.h"
#include "files/temp_tree.h"
#include "kiv/filedialogs.h"
#include "kiv/loader.h"
#include "kiv/pathlists.h"
#include "kiv/paths.h"
#include "loader/collected_patcher.h"
#include "shell/jdialog.h"
#include "support/file_size_limit.h"
#include "support/post_capture.h"

namespace {

namespace fs = std::filesystem;

using Texts = std::vector<std::string>;

constexpr t_fourcc kBuildKey = KIV_FOURCC('c', 'b', 'l', 'd');

juce::FileChooserDialogBox* save_dialog()
{
    return dynamic_cast<juce::FileChooserDialogBox*>(juce::Component::getCurrentlyModalComponent());
}

// The dialog's name box: the text editor the file browser holds itself.
juce::TextEditor* name_box()
{
    juce::FileChooserDialogBox* box = save_dialog();
    if (!box)
        return nullptr;
    std::function<juce::FileBrowserComponent*(juce::Component*)> browser_in =
        [&](juce::Component* c) -> juce::FileBrowserComponent* {
        for (auto* child : c->getChildren()) {
            if (auto* b = dynamic_cast<juce::FileBrowserComponent*>(child))
                return b;
            if (auto* b = browser_in(child))
                return b;
        }
        return nullptr;
    };
    if (juce::FileBrowserComponent* browser = browser_in(box))
        for (auto* c : browser->getChildren())
            if (auto* e = dynamic_cast<juce::TextEditor*>(c))
                return e;
    return nullptr;
}

// Steps run in turn from the message loop, which the dialog's modal loop
// keeps running; a step answers false to be tried again. Past the limit the
// dialog is dismissed, so a step that never comes true fails the test
// instead of hanging it.
class DialogSteps : private juce::Timer {
public:
    explicit DialogSteps(std::vector<std::function<bool()>> steps) : steps_(std::move(steps))
    {
        startTimer(40);
    }
    ~DialogSteps() override { stopTimer(); }
    bool finished() const { return at_ == steps_.size(); }

private:
    static constexpr juce::uint32 kLimitMs = 30000;
    void timerCallback() override
    {
        while (at_ < steps_.size() && steps_[at_]())
            at_++;
        if (finished()) {
            stopTimer();
        } else if (juce::Time::getMillisecondCounter() - started_ > kLimitMs) {
            stopTimer();
            ADD_FAILURE() << "dialog steps stalled at step " << at_;
            if (auto* box = save_dialog())
                box->exitModalState(0);
        }
    }
    std::vector<std::function<bool()>> steps_;
    size_t at_ = 0;
    juce::uint32 started_ = juce::Time::getMillisecondCounter();
};

// The dialog up with its suggested name, as the user sees it.
std::function<bool()> dialog_offers(const char* name)
{
    return [name] {
        juce::TextEditor* e = name_box();
        return e && e->getText() == name;
    };
}

std::function<bool()> press(int key)
{
    return [key] {
        juce::TextEditor* e = name_box();
        if (!e)
            return false;
        e->keyPressed(juce::KeyPress(key));
        return true;
    };
}

std::string slurp(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

Texts listing(const std::string& folder)
{
    Texts names;
    std::error_code err;
    for (const auto& e : fs::directory_iterator(folder, err))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// As root, permissions bind only while the effective user is somebody
// else: held from the moment the write is about to happen to the end.
class Unprivileged {
public:
    void begin()
    {
        if (geteuid() == 0 && seteuid(65534) == 0)
            dropped_ = true;
    }
    void end()
    {
        if (dropped_) {
            EXPECT_EQ(seteuid(0), 0);
        }
        dropped_ = false;
    }
    ~Unprivileged() { end(); }

private:
    bool dropped_ = false;
};

// collected.kivpat ([loadbang] -> [i 5] -> [run_addten] -> [print r]) with
// its abstraction and notes.txt, which its own list names, in a folder on
// the search path; the collective goes to out/.
class DependencyBuild : public ::testing::Test {
protected:
    void SetUp() override
    {
        fileutils_init();
        g_kiv_testing_dialogsuppress = 0;
        ASSERT_FALSE(tree_.root().empty());
        tree_.folder("songs");
        for (const char* name : {"collected.kivpat", "run_addten.kivpat"})
            tree_.file(std::string("songs/") + name,
                       slurp(std::string(KIV_FIXTURES_DIR) + "/patchers/" + name));
        tree_.file("songs/notes.txt", "some notes");
        tree_.folder("out");
        songs_ = posix_folder_id(tree_.path("songs"));
        out_ = posix_folder_id(tree_.path("out"));
        ASSERT_TRUE(songs_ && out_);
        default_ = path_getdefault();
        searched_ = path_addnamed(PATHLIST_SEARCH, tree_.path("songs").c_str(), 0, 0) == 0;
        ASSERT_TRUE(searched_);
        PostCapture posts;
        patcher_ = static_cast<t_object*>(fileload("collected.kivpat", songs_));
        ASSERT_NE(patcher_, nullptr);
        ASSERT_EQ(posts.texts(), Texts{"15"});
    }
    void TearDown() override
    {
        g_kiv_testing_dialogsuppress = 0;
        dialog_setkey(0);
        if (patcher_)
            object_free(patcher_);
        unsearch();
        // A top-level load makes the file's folder the default; it goes with the tree.
        if (default_ < 0)
            path_setdefault(default_, 0);
        else
            path_setdefaultlist(nullptr);
    }
    void unsearch()
    {
        if (searched_)
            path_removenamed(0, tree_.path("songs").c_str());
        searched_ = false;
    }
    // "dependency build" as the patcher's message, the dialog starting in out/.
    void build()
    {
        saveasdialog_pathset(out_, 1);
        t_atom word;
        atom_setsym(&word, gensym("build"));
        object_method_typed(patcher_, gensym("dependency"), 1, &word, nullptr);
    }

    PrefsHome home_;
    TempTree tree_;
    short songs_ = 0, out_ = 0, default_ = 0;
    bool searched_ = false;
    t_object* patcher_ = nullptr;
};

}  // namespace

TEST_F(DependencyBuild, TheSaveDialogWritesACollectiveThatGivesThePatcherBack)
{
    const std::string original = boxes_and_cords(patcher_);
    DialogSteps steps({dialog_offers("collected.kvf"), press(juce::KeyPress::returnKey)});
    PostCapture posts;
    build();
    EXPECT_TRUE(steps.finished());
    EXPECT_EQ(listing(tree_.path("out")), Texts{"collected.kvf"});
    const Texts texts = posts.texts();
    for (const char* added : {"Adding file notes.txt\n", "Adding file run_addten.kivpat\n"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), added), texts.end()) << added;
    short remembered = 0;
    ASSERT_EQ(fileutils_getdialogpath(kBuildKey, &remembered), 0);
    EXPECT_EQ(remembered, out_);

    // Opened with the patcher's folder off the search path and the files
    // gone, the collective alone gives the patcher back, and it runs.
    object_free(patcher_);
    patcher_ = nullptr;
    unsearch();
    for (const char* name : {"collected.kivpat", "run_addten.kivpat", "notes.txt"})
        std::remove(tree_.path(std::string("songs/") + name).c_str());
    posts.clear();
    t_xpcoll* x = xpcoll_open("collected.kvf", out_, XPCOLL_FILETYPE, 0, 0, nullptr);
    ASSERT_NE(x, nullptr);
    xpcoll_reference(x);
    EXPECT_NE(xpcoll_getnamedentry(x, gensym("notes.txt")), nullptr);
    EXPECT_NE(xpcoll_getnamedentry(x, gensym("run_addten.kivpat")), nullptr);
    std::vector<t_object*> loaded = load_collected(x);
    ASSERT_EQ(loaded.size(), 1u);
    patcher_ = loaded[0];
    EXPECT_EQ(boxes_and_cords(patcher_), original);
    EXPECT_EQ(posts.texts(), Texts{"15"});
    object_free(patcher_);
    patcher_ = nullptr;
    xpcoll_dereference(x);
}

TEST_F(DependencyBuild, CancellingTheDialogWritesNothing)
{
    DialogSteps steps({dialog_offers("collected.kvf"), press(juce::KeyPress::escapeKey)});
    PostCapture posts;
    build();
    EXPECT_TRUE(steps.finished());
    EXPECT_TRUE(listing(tree_.path("out")).empty());
    EXPECT_TRUE(posts.texts().empty()) << posts.texts()[0];
    short remembered = -1;
    ASSERT_EQ(fileutils_getdialogpath(kBuildKey, &remembered), 0);
    EXPECT_EQ(remembered, 0);
}

struct FailedBuild {
    const char* what;
    bool readonly;          // out/ refuses new files
    rlim_t limit;           // writes past it fail, as on a full disk; 0 for none
    const char* report;     // the last line posted
};

TEST_F(DependencyBuild, AWriteThatFailsIsReportedAndLeavesNoCollective)
{
    const FailedBuild cases[] = {
        {"a folder that refuses new files", true, 0,
         "collected.kvf: can't create file error -5000"},
        {"a disk that fills up", false, 64, "collected.kvf: error -34 writing collective"},
    };
    // Somebody other than root must get as far as out/ to be refused there.
    chmod(tree_.root().c_str(), 0755);
    for (const FailedBuild& c : cases) {
        chmod(tree_.path("out").c_str(), c.readonly ? 0555 : 0755);
        Unprivileged user;
        std::unique_ptr<FileSizeLimit> full;
        // Set once the dialog has its answer, so only the write meets them.
        auto fail_the_write = [&] {
            if (c.readonly)
                user.begin();
            if (c.limit)
                full = std::make_unique<FileSizeLimit>(c.limit);
            return true;
        };
        DialogSteps steps(
            {dialog_offers("collected.kvf"), fail_the_write, press(juce::KeyPress::returnKey)});
        PostCapture posts;
        build();
        full.reset();
        user.end();
        EXPECT_TRUE(steps.finished()) << c.what;
        EXPECT_TRUE(listing(tree_.path("out")).empty()) << c.what;
        ASSERT_FALSE(posts.texts().empty()) << c.what;
        EXPECT_EQ(posts.texts().back(), c.report) << c.what;
    }
    chmod(tree_.path("out").c_str(), 0755);
}
