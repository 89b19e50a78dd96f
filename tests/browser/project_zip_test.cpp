// project_zip_test.cpp: zipped projects unpacked into the projects folder and
// opened, and open actions that run only once the user allowed their text.

#include <gtest/gtest.h>

#include "support/bundle_host.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "app/kiv_internal.h"
#include "browser/project_zip.h"
#include "files/temp_tree.h"
#include "kernel/creation_internal.h"
#include "kiv/attr_access.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "loader/collective_bytes.h"
#include "shell/alerts_testing.h"
#include "shell/jdialog.h"
#include "support/post_capture.h"
#include "support/queue_drain.h"
#include "support/replaced_file.h"

using namespace collective_bytes;

namespace {

using Lines = std::vector<std::string>;

std::string folder_of(short path)
{
    char full[PATH_NAME_SIZE] = "", native[PATH_NAME_SIZE] = "";
    if (!path || path_topathname(path, "", full) || path_nameconform(full, native, 3, 3))
        return "";
    std::string s = native;
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

// HOME and the preferences point into the test's own tree, and the default
// projects folder is forgotten before and after.
class ProjectHome : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_obj_init();
        for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) {
            const char* v = getenv(name);
            saved_.push_back({name, v ? v : "", v != nullptr});
        }
        home_ = tree_.folder("home");
        tree_.folder("home/.config");
        setenv("HOME", home_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home_ + "/.config").c_str(), 1);
        project_defaultpaths_forget();
        alerts_testing_clear();
        drain_queue();
    }
    void TearDown() override
    {
        drain_queue();
        for (t_object* p : projects_)
            object_free(p);
        alerts_testing_clear();
        g_kiv_testing_dialogsuppress = 0;
        project_defaultpaths_forget();
        for (auto& s : saved_)
            if (s.had)
                setenv(s.name.c_str(), s.value.c_str(), 1);
            else
                unsetenv(s.name.c_str());
    }
    t_object* keep(t_object* p)
    {
        if (p)
            projects_.push_back(p);
        return p;
    }
    struct Saved {
        std::string name, value;
        bool had;
    };
    TempTree tree_;
    std::string home_;
    std::vector<Saved> saved_;
    std::vector<t_object*> projects_;
};

// ---- zipped projects ----

class ZippedProject : public ProjectHome {
protected:
    void SetUp() override
    {
        ProjectHome::SetUp();
        kivzlib_setextensionsfolder(KIV_TEST_APP_DIR "/extensions");
        REQUIRE_ZIP_CLASS();
        char buffer[PATH_NAME_SIZE];
        snprintf(buffer, sizeof buffer, "%s", (home_ + "/Projects").c_str());
        project_setdefaultpotentialpath(buffer, 0);
        projects = home_ + "/Projects";
        kiv_ = gensym("kiv")->thing;
        ASSERT_NE(kiv_, nullptr);
        old_open_ = object_attr_getlong(kiv_, gensym("openkivzip"));
    }
    void TearDown() override
    {
        if (kiv_)
            object_attr_setlong(kiv_, gensym("openkivzip"), old_open_);
        set_limits(0, 0);
        kivzlib_setextensionsfolder(nullptr);
        ProjectHome::TearDown();
    }
    void set_limits(long members, long bytes)
    {
        if (kivzlib_load())
            return;
        auto* z = (t_object*)object_new(gensym("nobox"), gensym("kivzlib"));
        object_method(z, gensym("setunkivziplimits"), (void*)members, (void*)bytes);
        object_free(z);
    }
    std::string archive(const std::vector<Member>& members)
    {
        std::string path = tree_.path("Song.kivzip");
        spit(path, zip_of(members));
        return path;
    }
    t_project* unpack(const std::string& file)
    {
        return (t_project*)keep(project_unpack(file.c_str(), 0));
    }

    std::string projects;
    t_object* kiv_ = nullptr;
    long old_open_ = 1;
};

const uint32_t k_file = 0100644;

std::vector<Member> song_members()
{
    return {{"Song/", "", 040755},
            {"Song/Song.kivproj", "{}", k_file},
            {"Song/patchers/", "", 040755},
            {"Song/patchers/a.kivpat", "{}", k_file}};
}

TEST_F(ZippedProject, UnpackingOpensTheProjectFromANewFolderEachTime)
{
    object_attr_setlong(kiv_, gensym("openkivzip"), 1);
    std::string file = archive(song_members());
    t_project* first = unpack(file);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->name->name, "Song");
    EXPECT_EQ(folder_of(project_getprojectfolder(first)), projects + "/Song");
    tree_.file("home/Projects/Song/patchers/b.kivpat", "mine");

    t_project* second = unpack(file);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(folder_of(project_getprojectfolder(second)), projects + "/Song-1");
    EXPECT_EQ(names_in(projects + "/Song/patchers"), (Lines{"a.kivpat", "b.kivpat"}));
    EXPECT_EQ(slurp(projects + "/Song/patchers/b.kivpat"), "mine");
}

TEST_F(ZippedProject, WithOpeningOffTheProjectIsUnpackedButNotOpened)
{
    object_attr_setlong(kiv_, gensym("openkivzip"), 0);
    EXPECT_EQ(unpack(archive(song_members())), nullptr);
    EXPECT_EQ(names_in(projects + "/Song"), (Lines{"Song.kivproj", "patchers"}));
}

struct Hostile {
    const char* what;
    std::vector<Member> members;
    long max_members = 0;
    long max_bytes = 0;
};

TEST_F(ZippedProject, HostileArchivesAreRefusedWithOneErrorEach)
{
    object_attr_setlong(kiv_, gensym("openkivzip"), 1);
    const Member project{"Song/Song.kivproj", "{}", k_file};
    const Hostile cases[] = {
        {"a parent", {project, {"../x", "escaped", k_file}}},
        {"an absolute name", {project, {"/x", "escaped", k_file}}},
        {"a link", {project, {"Song/out", "/etc", 0120777}}},
        {"members past the bound", song_members(), 3},
        {"bytes past the bound", {project, {"Song/big", std::string(64, 'b'), k_file}}, 0, 32},
        {"two project files", {project, {"Song/Two.kivproj", "{}", k_file}}},
    };
    tree_.folder("home/Projects");
    tree_.file("home/Projects/keep.txt", "mine");
    for (const auto& c : cases) {
        set_limits(c.max_members, c.max_bytes);
        PostCapture posts;
        EXPECT_EQ(unpack(archive(c.members)), nullptr) << c.what;
        EXPECT_EQ(posts.texts().size(), 1u) << c.what;
        EXPECT_EQ(names_in(projects), Lines{"keep.txt"}) << c.what;
    }
    EXPECT_FALSE(std::ifstream(tree_.path("x")).good());
}

// ---- open actions ----

struct t_probe {
    t_object ob;
    std::vector<long>* heard;
};

void probe_hit(t_probe* x, long n) { x->heard->push_back(n); }

t_object* probe(std::vector<long>* heard)
{
    static t_class* c = nullptr;
    if (!c) {
        c = class_new("openactions_test_probe", nullptr, nullptr, sizeof(t_probe), nullptr, 0);
        class_addmethod(c, (method)probe_hit, "hit", A_LONG, 0);
        class_register(gensym("nobox"), c);
    }
    auto* x = static_cast<t_probe*>(object_alloc(c));
    x->heard = heard;
    return &x->ob;
}

class OpenActions : public ProjectHome {
protected:
    void SetUp() override
    {
        ProjectHome::SetUp();
        probe_ = probe(&heard);
        gensym("openactions_probe")->thing = probe_;
    }
    void TearDown() override
    {
        ProjectHome::TearDown();
        gensym("openactions_probe")->thing = nullptr;
        object_free(probe_);
    }
    // A project folder "NAME" holding its file and, unless empty, the actions.
    std::string make(const std::string& name, const std::string& actions)
    {
        tree_.folder(name);
        tree_.file(name + "/" + name + ".kivproj", "{}");
        if (!actions.empty())
            tree_.file(name + "/openactions.txt", actions);
        return tree_.path(name);
    }
    // Opens the project and lets its deferred open actions run.
    void open(const std::string& name)
    {
        keep((t_object*)object_new(gensym("nobox"), gensym("project"), gensym(name.c_str()),
                                   (long)posix_folder_id(tree_.path(name)), (long)1));
        drain_queue();
    }
    std::string record() const { return home_ + "/.config/Kiv/" + k_project_openactions_record; }

    std::vector<long> heard;
    t_object* probe_ = nullptr;
};

const short k_run = 1, k_dont_run = 3;

TEST_F(OpenActions, NothingRunsUntilTheUserChoosesRun)
{
    make("Song", "openactions_probe hit 7;");
    struct Step {
        const char* what;
        short answer;       // 0: nothing queued
        long suppress;
        bool asked;
        bool runs;
    };
    const Step steps[] = {
        {"don't run", k_dont_run, 0, true, false},
        {"suppressed", 0, 1, false, false},
        {"run", k_run, 0, true, true},
        {"allowed before", 0, 0, false, true},
    };
    for (const Step& s : steps) {
        alerts_testing_clear();
        if (s.answer)
            alerts_testing_push(s.answer);
        g_kiv_testing_dialogsuppress = s.suppress;
        heard.clear();
        bool recorded = std::ifstream(record()).good();
        open("Song");
        g_kiv_testing_dialogsuppress = 0;
        EXPECT_EQ(alerts_testing_count(), s.asked ? 1 : 0) << s.what;
        EXPECT_EQ(heard, s.runs ? std::vector<long>{7} : std::vector<long>{}) << s.what;
        if (!recorded)
            EXPECT_EQ(std::ifstream(record()).good(), s.answer == k_run) << s.what;
    }
    struct stat st;
    ASSERT_EQ(stat(record().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(OpenActions, TheAlertNamesTheProjectAndShowsTheText)
{
    make("Song", "openactions_probe hit 1;");
    alerts_testing_push(k_dont_run);
    open("Song");
    ASSERT_EQ(alerts_testing_count(), 1);
    EXPECT_STREQ(alerts_testing_text(0),
                 "The project \"Song\" has open actions. Run them?\nopenactions_probe hit 1;");
}

TEST_F(OpenActions, AnAllowanceHoldsOnlyForThatTextOfThatProject)
{
    std::string song = make("Song", "openactions_probe hit 1;");
    make("Other", "openactions_probe hit 1;");
    alerts_testing_push(k_run);
    open("Song");
    ASSERT_EQ(heard, std::vector<long>{1});
    struct Case {
        const char* what;
        const char* project;
        const char* text;  // null: as it is
        bool asked;
        bool runs;
    };
    const Case cases[] = {
        {"another project, the same text", "Other", nullptr, true, false},
        {"a changed text", "Song", "openactions_probe hit 2;", true, false},
        {"the allowed text again", "Song", "openactions_probe hit 1;", false, true},
    };
    for (const Case& c : cases) {
        if (c.text)
            tree_.file(std::string(c.project) + "/openactions.txt", c.text);
        alerts_testing_clear();
        alerts_testing_push(k_dont_run);
        heard.clear();
        open(c.project);
        EXPECT_EQ(alerts_testing_count(), c.asked ? 1 : 0) << c.what;
        EXPECT_EQ(heard, c.runs ? std::vector<long>{1} : std::vector<long>{}) << c.what;
    }
}

TEST_F(OpenActions, ADamagedRecordAllowsNothing)
{
    make("Song", "openactions_probe hit 1;");
    alerts_testing_push(k_run);
    open("Song");
    ASSERT_EQ(heard, std::vector<long>{1});
    std::string kept = slurp(record());
    spit(record(), kept.substr(0, kept.size() - 1) + "x\nnot a record\n");
    alerts_testing_clear();
    alerts_testing_push(k_dont_run);
    heard.clear();
    PostCapture posts;
    open("Song");
    EXPECT_EQ(alerts_testing_count(), 1);
    EXPECT_TRUE(heard.empty());
}

TEST_F(OpenActions, NoFileRunsNothingAndBinaryFilesCrashNothing)
{
    make("Plain", "");
    open("Plain");
    EXPECT_EQ(alerts_testing_count(), 0);

    // Bytes that are no text at all cannot be read as messages: nothing is
    // asked. Control bytes, quotes and stray separators in text are asked
    // about and whatever messages they hold go out.
    struct Case {
        const char* what;
        int modulo;
        bool asked;
    };
    const Case cases[] = {{"any bytes", 256, false}, {"seven-bit bytes", 128, true}};
    for (const Case& c : cases) {
        std::string binary;
        for (int i = 0; i < 4096; i++)
            binary += (char)((i * 7919) % c.modulo);
        binary += std::string("\0;openactions_probe hit 3;", 26);
        std::string name = std::string("Binary") + std::to_string(c.modulo);
        make(name, binary);
        alerts_testing_clear();
        alerts_testing_push(k_run);
        PostCapture posts;
        open(name);
        EXPECT_EQ(alerts_testing_count(), c.asked ? 1 : 0) << c.what;
    }
}

}  // namespace
