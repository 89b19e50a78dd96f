// project_folder_test.cpp: where a project's folder is, the default folders
// for projects and device projects, and revealing a project's folder, with a
// home of the test's own.

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

#include "browser/project.h"
#include "browser/project_test_support.h"
#include "files/temp_tree.h"
#include "kiv/attr_attrs.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "support/param_host.h"
#include "support/post_capture.h"

namespace {

using Lines = std::vector<std::string>;

// Tests where projects and device projects live by default, how a chosen folder turns into the
// folder used, and how a project's own folder is named, found and revealed. The fixture points
// HOME and XDG_CONFIG_HOME into a temporary tree and forgets the default folders around each test,
// so answers come from that tree. Tests go through choose() and shown() and compare the text with
// pathname(), which gives a POSIX folder in the program's own path form. Asking for the default
// folder creates it and showing it does not, so the order of those two calls matters.
std::string pathname(const std::string& posix)
{
    short id = posix_folder_id(posix);
    char full[PATH_NAME_SIZE] = "";
    path_topathname(id, "", full);
    return full;
}

// A path that does not exist gives false like a plain file does. stat follows symbolic links, so a
// link to a folder counts as a folder.
bool is_dir(const std::string& p)
{
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The caller owns the project and ends it with object_free. A path of 0 gives a project with no
// folder of its own, as for "Loose" below.
t_project* make_project(const char* name, short path)
{
    return (t_project*)object_new(gensym("nobox"), gensym("project"), gensym(name), (long)path,
                                  (long)1);
}

// HOME and the XDG folders point into a tree of the test's own; the default
// folders are forgotten before and after.
class HomeFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both variables are saved before either is changed, because TearDown can only restore
        // what was read here.
        save("HOME");
        save("XDG_CONFIG_HOME");
        home = tree.folder("home");
        // XDG_CONFIG_HOME names this folder; the test about the Documents folder writes its
        // user-dirs.dirs here.
        tree.folder("home/.config");
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        // Comes after the environment is set, so the first question in a test is worked out from
        // the new HOME and not from what an earlier test left in the process.
        project_defaultpaths_forget();
    }
    void TearDown() override
    {
        // No default folder inside the temporary tree may outlive this test, as the tree goes when
        // the fixture is destroyed.
        project_defaultpaths_forget();
        for (auto& s : saved)
            if (s.had)
                setenv(s.name.c_str(), s.value.c_str(), 1);
            else
                unsetenv(s.name.c_str());
    }
    void save(const char* name)
    {
        // The pointer from getenv may stop being valid at the next setenv, so the value is copied
        // into a string. A null becomes an empty string with had false.
        const char* v = getenv(name);
        saved.push_back({name, v ? v : "", v != nullptr});
    }
    // Returns what the call leaves in the buffer, which is the folder that will be used and not
    // the one passed in: home/Music comes back with /Projects added, and a refused choice comes
    // back empty.
    std::string choose(const std::string& folder, long isdevice)
    {
        char buffer[PATH_NAME_SIZE];
        snprintf(buffer, sizeof buffer, "%s", folder.c_str());
        project_setdefaultpotentialpath(buffer, isdevice);
        return buffer;
    }
    // The buffer starts with a text of its own, so a call that writes nothing fails the comparison
    // instead of passing by chance.
    std::string shown(long isdevice)
    {
        char buffer[PATH_NAME_SIZE] = "as the caller prepared it";
        project_getdefaultpotentialpath(buffer, isdevice);
        return buffer;
    }
    // An empty value with had true was set to nothing; with had false it was not set at all.
    // TearDown needs the difference to choose between setenv and unsetenv.
    struct Saved {
        std::string name, value;
        bool had;
    };
    std::vector<Saved> saved;
    TempTree tree;
    std::string home;
};

// A device patcher as the host edition makes it, still without a device name:
// a patcher with a host device of class "navoowner" under "##plugdevice##".
struct DevicePatcher {
    // Must stay ahead of patcher: members are initialised in the order they are declared, and
    // patcher is taken from host.
    ParamHostDevice host{nullptr};
    t_object* patcher = host.patcher();
};

}  // namespace

TEST_F(HomeFolders, WithoutAChoiceProjectsGoInTheUsersKivFolder)
{
    const std::string projects = home + "/Documents/Kiv/Projects";
    // Only home is converted and the rest is added as text, because Documents does not exist yet
    // and so has no folder id to convert.
    EXPECT_EQ(shown(0), pathname(home) + "/Documents/Kiv/Projects");
    EXPECT_FALSE(is_dir(projects)) << "showing the path makes nothing";
    // The tree holds just home and .config here, so this one call has to make Documents, Kiv and
    // Projects.
    short folder = project_get_defaultpath(nullptr);
    ASSERT_NE(folder, 0);
    EXPECT_TRUE(is_dir(projects));
    EXPECT_EQ(folder, posix_folder_id(projects));
    EXPECT_EQ(project_get_defaultpath(nullptr), folder);
    EXPECT_EQ(shown(0), pathname(projects));
    EXPECT_EQ(project_getdefaultparentpath(), posix_folder_id(home + "/Documents/Kiv"));
}

TEST_F(HomeFolders, TheUsersDocumentsFolderIsTheOneTheXdgFolderNames)
{
    // $HOME stands in the file as plain text and is expanded when the file is read, giving
    // home/Papers. The file has to be in place before the first question about the default folder.
    tree.file("home/.config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    short folder = project_get_defaultpath(nullptr);
    ASSERT_NE(folder, 0);
    EXPECT_EQ(folder, posix_folder_id(home + "/Papers/Kiv/Projects"));
    // The usual Documents folder is not made on the side once the XDG file names another.
    EXPECT_FALSE(is_dir(home + "/Documents"));
    // Choosing the old devices folder in Documents moves it into that Kiv folder.
    EXPECT_EQ(choose(home + "/Papers/Kiv for Navo Devices", 1),
              pathname(home + "/Papers/Kiv") + "/Kiv for Navo Devices");
}

TEST_F(HomeFolders, AChosenFolderGetsItsStandardSubfolderMadeOnFirstUse)
{
    tree.folder("home/Music");
    tree.folder("home/Work");
    tree.folder("home/Work/Projects");
    tree.folder("home/Old");
    tree.folder("home/Old/Kiv 6 Projects");
    struct Case {
        std::string chosen;
        long isdevice;
        std::string buffer;  // the folder that will be used
    };
    // Music lacks the standard name, so Projects goes below it, while Work/Projects already ends
    // in it and stays as it is. The older name "Kiv 6 Projects" is kept where that folder exists,
    // as in Old; in Music it does not exist, and the choice lands in Documents/Kiv/Projects.
    const Case cases[] = {
        {home + "/Music", 0, home + "/Music/Projects"},
        {home + "/Work/Projects", 0, home + "/Work/Projects"},
        {home + "/Old/Kiv 6 Projects", 0, home + "/Old/Kiv 6 Projects"},
        {home + "/Music", 1, home + "/Music/Kiv for Navo Devices"},
        // Not there yet: a last component of another name becomes the standard one.
        {home + "/Music/Songs", 0, home + "/Music/Projects"},
        {home + "/Music/Kiv 6 Projects", 0, home + "/Documents/Kiv/Projects"},
        {home + "/Documents/Kiv for Navo Devices", 1, home + "/Documents/Kiv/Kiv for Navo Devices"},
        {home + "/Music/Kiv for Navo Devices", 1, home + "/Music/Kiv for Navo Devices"},
    };
    // Two rows end up in Documents/Kiv, and pathname() below needs a parent folder that exists.
    tree.folder("home/Documents");
    tree.folder("home/Documents/Kiv");
    for (const auto& c : cases) {
        // Each row starts without the choice of the row before, which could otherwise supply the
        // answer.
        project_defaultpaths_forget();
        std::string parent = c.buffer.substr(0, c.buffer.find_last_of('/'));
        // The last folder may not exist yet, so only its parent is converted. For
        // home/Music/Projects, home/Music goes through pathname() and "/Projects" is added as it
        // stands.
        std::string expected = pathname(parent) + c.buffer.substr(c.buffer.find_last_of('/'));
        EXPECT_EQ(choose(c.chosen, c.isdevice), expected) << c.chosen;
        EXPECT_EQ(shown(c.isdevice), expected) << c.chosen;
        // Device rows end after the two text comparisons; the 0 is only a filler for them. For the
        // others this call makes the folder, whose id can then be compared.
        short folder = c.isdevice ? 0 : project_get_defaultpath(nullptr);
        if (c.isdevice)
            continue;
        ASSERT_NE(folder, 0) << c.chosen;
        EXPECT_EQ(folder, posix_folder_id(c.buffer)) << c.chosen;
    }
}

TEST_F(HomeFolders, AnEmptyOrUnresolvableChoiceChangesNothing)
{
    // Settles the default folder first, so there is a known id to compare with after each refused
    // choice.
    short before = project_get_defaultpath(nullptr);
    ASSERT_NE(before, 0);
    EXPECT_EQ(choose("", 0), "");
    EXPECT_EQ(project_get_defaultpath(nullptr), before);
    // The buffer held a path on the way in, so the empty result shows that a refusal clears it.
    EXPECT_EQ(choose("/no/such/place/at/all", 0), "");
    EXPECT_EQ(project_get_defaultpath(nullptr), before);
}

TEST_F(HomeFolders, AnEmptyDefaultFolderGoesAtQuitAndOneWithEntriesStays)
{
    tree.folder("home/Music");
    choose(home + "/Music", 0);
    ASSERT_NE(project_get_defaultpath(nullptr), 0);
    ASSERT_TRUE(is_dir(home + "/Music/Projects"));
    // Projects was made by the question above and holds nothing, so cleaning takes it away again.
    project_clean_defaultpath(0);
    EXPECT_FALSE(is_dir(home + "/Music/Projects"));

    // The second round starts over, since the folder has just been deleted and must be made anew
    // before a file can be put in it.
    project_defaultpaths_forget();
    choose(home + "/Music", 0);
    ASSERT_NE(project_get_defaultpath(nullptr), 0);
    tree.file("home/Music/Projects/.keep", "");
    project_clean_defaultpath(0);
    EXPECT_TRUE(is_dir(home + "/Music/Projects")) << "a hidden file is an entry too";
}

TEST_F(HomeFolders, AProjectWithoutAFolderOfItsOwnIsFoundInTheDefaultFolder)
{
    short defaults = project_get_defaultpath(nullptr);
    ASSERT_NE(defaults, 0);
    t_project* loose = make_project("Loose", 0);
    ASSERT_NE(loose, nullptr);
    // No folder called Loose exists yet, so the answer is 0. The same project finds it two lines
    // on, which shows that the first miss is not remembered.
    EXPECT_EQ(project_getprojectfolder(loose), 0);
    tree.folder("home/Documents/Kiv/Projects/Loose");
    EXPECT_EQ(project_getprojectfolder(loose),
              posix_folder_id(home + "/Documents/Kiv/Projects/Loose"));
    object_free(loose);

    // The folder of all projects is never a project's own.
    t_project* itself = make_project("Projects", defaults);
    ASSERT_NE(itself, nullptr);
    // Both the name and the path fit the default folder, and still the answer is 0.
    // project_has_path says 1 for the same project, so having a path does not mean having a folder
    // of its own.
    EXPECT_EQ(project_getprojectfolder(itself), 0);
    EXPECT_EQ(project_has_path(itself), 1);
    object_free(itself);
}

TEST_F(HomeFolders, ADeviceProjectsFolderIsNamedForTheDevice)
{
    tree.folder("home/Documents");
    tree.folder("home/Documents/Kiv");
    tree.folder("home/Documents/Kiv/Kiv for Navo Devices");
    tree.folder("home/Documents/Kiv/Kiv for Navo Devices/Lead Project");
    DevicePatcher device;
    t_project* lead = make_project("Lead.kivd", PROJECT_NOPATH);
    ASSERT_NE(lead, nullptr);
    // This link makes it a device project; the check after it comes first because the names below
    // depend on it.
    lead->devicepatcher = device.patcher;
    ASSERT_EQ(project_is_device(lead), 1);
    char name[PATH_NAME_SIZE];
    // The .kivd ending comes off and " Project" is added, so Lead.kivd gives "Lead Project", the
    // folder made above.
    project_getprojectfoldername(lead, name);
    EXPECT_STREQ(name, "Lead Project");
    EXPECT_EQ(project_getprojectfolder(lead),
              posix_folder_id(home + "/Documents/Kiv/Kiv for Navo Devices/Lead Project"));
    // Through the message too.
    char viamessage[PATH_NAME_SIZE] = "";
    object_method(lead, gensym("getfoldername"), viamessage);
    EXPECT_STREQ(viamessage, "Lead Project");
    struct Case { const char* name; const char* folder; };
    // The ending counts only at the very end of a name: Pad has none to lose, and a.kivd.x keeps
    // the .kivd in its middle.
    const Case cases[] = {{"Bass.kivd", "Bass Project"}, {"Pad", "Pad Project"},
                          {"a.kivd.x", "a.kivd.x Project"}};
    for (const auto& c : cases) {
        lead->name = gensym(c.name);
        project_getprojectfoldername(lead, name);
        EXPECT_STREQ(name, c.folder) << c.name;
    }
    // Back to the first name, so the last check differs from the first in the device patcher
    // alone: "Lead Project" with it, "Lead.kivd" without.
    lead->name = gensym("Lead.kivd");
    lead->devicepatcher = nullptr;
    project_getprojectfoldername(lead, name);
    EXPECT_STREQ(name, "Lead.kivd") << "without its device patcher it is a plain project";
    object_free(lead);
}

TEST_F(HomeFolders, ADeviceProjectTakesItsNameFromItsDeviceAndWritesNone)
{
    DevicePatcher device;
    t_project* p = make_project("Lead.kivd", PROJECT_NOPATH);
    ASSERT_NE(p, nullptr);
    p->devicepatcher = device.patcher;
    t_dictionary* d = dictionary_new();
    dictionary_appendsym(d, gensym("name"), gensym("Other"));
    // An entry besides the name shows whether reading goes on after the name turned out bad.
    dictionary_appendlong(d, gensym("showdependencies"), 0);
    {
        // Each reading has a capture in a block of its own, so the second one starts with no
        // messages.
        PostCapture posts;
        // A missing device name is reported but does not stop the reading: the result is 0 and the
        // other entry is still taken over.
        EXPECT_EQ(project_deserialize(p, d), 0);
        EXPECT_EQ(posts.texts(), std::vector<std::string>{"bad name"});
        EXPECT_EQ(p->name, gensym("Lead.kivd")) << "no device name: the name stays";
        EXPECT_EQ(p->showdependencies, 0) << "the file's name is not checked";
    }
    // The project looks for its name on the device patcher under this symbol. Once it is there,
    // the same dictionary gives Bass.kivd and no message, and "Other" is ignored as before.
    object_obex_storesym(device.patcher, gensym("##devicename##"), gensym("Bass.kivd"));
    {
        PostCapture posts;
        EXPECT_EQ(project_deserialize(p, d), 0);
        EXPECT_EQ(posts.texts(), std::vector<std::string>{});
        EXPECT_EQ(p->name, gensym("Bass.kivd"));
    }
    // The name is left out on writing because reading takes it from the device anyway.
    t_dictionary* out = project_serialize(p, nullptr);
    EXPECT_FALSE(dictionary_hasentry(out, gensym("name")));
    object_free(out);
    object_free(d);
    // The patcher came from device and not from the project, so the link is cut before the project
    // is freed.
    p->devicepatcher = nullptr;
    object_free(p);
}

TEST_F(HomeFolders, ShowingTheProjectFolderRevealsItInItsParent)
{
    // Needs to be in place before the first reveal, since workspace_reveals() below reads back
    // what was noted.
    workspace_standin();
    tree.folder("work");
    tree.folder("work/Song");
    t_project* p = make_project("Song", posix_folder_id(tree.path("work/Song")));
    ASSERT_NE(p, nullptr);
    // The command selects the folder inside its parent, giving "work | Song". project_reveal goes
    // one level deeper and selects the project file, giving "work/Song | Song.kivproj".
    EXPECT_EQ(object_handlecommand(&p->ob, gensym("showprojectfolder"), 0, nullptr, nullptr), 0);
    project_reveal(p);
    EXPECT_EQ(workspace_reveals(),
              (Lines{pathname(tree.path("work")) + " | Song",
                     pathname(tree.path("work/Song")) + " | Song.kivproj"}));
    object_free(p);
}
