// project_locate_test.cpp: finding files through a project: by its items,
// by its index, by the standard search and in the current default folder,
// and the file layer handing a project's event its look-ups.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unistd.h>

#include "browser/project_test_support.h"
#include "browser/project_searchpath.h"
#include "files/locate_internal.h"
#include "files/pathlists_internal.h"
#include "files/temp_tree.h"
#include "kiv/eventcontext.h"
#include "kiv/fileformats.h"
#include "kiv/locate.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/pathlists.h"
#include "kiv/strings.h"
#include "kiv/symbols.h"

namespace {

const t_fourcc kAiff = KIV_FOURCC('A', 'I', 'F', 'F');
const t_fourcc kWave = KIV_FOURCC('W', 'A', 'V', 'E');
const t_fourcc kAudio[] = {kAiff, kWave};

// What one look-up left behind in its in-and-out arguments, gathered so a test can check them
// together. The islocal field is -1 when the caller passed no pointer for it.
struct Found {
    short result;
    std::string name;
    short path;
    long islocal;
};

// The project "Song" with its patchers and media, a folder on the global
// search path holding another drum.aif, and a folder to make the default.
class ProjectLocate : public ::testing::Test {
protected:
    // The file names are spread so that the folder a look-up returns tells which search answered:
    // drum.aif lies in both Song/media and global, loose.aif only below the project and only.aif
    // only in def. The folder elsewhere starts empty.
    void SetUp() override
    {
        register_audio_formats();
        tree_.folder("Song");
        tree_.folder("Song/patchers");
        tree_.folder("Song/media");
        tree_.file("Song/patchers/main.kivpat", "{ \"patcher\" : {} }");
        tree_.file("Song/media/drum.aif", "FORM\x00\x00\x00\x04" "AIFF");
        tree_.file("Song/media/loose.aif", "FORM\x00\x00\x00\x04" "AIFF");
        // Bytes no sniffer takes, under a suffix nothing registers.
        tree_.file("Song/notes.xyz", std::string("\x00\x01\x02\xff", 4));
        tree_.folder("global");
        tree_.file("global/drum.aif", "FORM\x00\x00\x00\x04" "AIFF");
        tree_.folder("def");
        tree_.folder("def/sub");
        tree_.file("def/only.aif", "FORM\x00\x00\x00\x04" "AIFF");
        tree_.folder("elsewhere");
        x_ = (t_project*)object_new(gensym("nobox"), gensym("project"), gensym("Song"),
                                    (long)id("Song"), 1L);
        ASSERT_NE(x_, nullptr);
        // The default list belongs to the whole process and some tests replace it, so a copy is
        // taken here for TearDown to put back. The slow flag is kept for the same reason.
        path_copylist(g_pathlist_default, &saved_default_);
        saved_slow_ = locate_getslowbutcomplete();
    }
    void TearDown() override
    {
        if (x_)
            object_free(x_);
        // Takes the folder off the search list only if this test put it there.
        if (on_search_)
            path_removenamed(0, tree_.path("global").c_str());
        path_setdefaultlist(saved_default_);
        // The copy made in SetUp is freed only after it has been put back as the default.
        path_freelist(saved_default_);
        locate_setslowbutcomplete(saved_slow_);
    }

    short id(const std::string& rel) const { return posix_folder_id(tree_.path(rel)); }
    // An item as the project keeps it, in the category of its kind.
    t_dataspec* item(const char* name, const char* kind, long local, short path = 0)
    {
        // The memory is cleared, so a field not set below, such as patcher, reads as zero or null.
        // Tests that need more set it on the returned spec.
        auto* spec = (t_dataspec*)sysmem_newptrclear(sizeof(t_dataspec));
        spec->name = gensym(name);
        spec->kind = gensym(kind);
        spec->explicit_ = 1;
        spec->local = local;
        spec->path = path;
        // The kind decides the list: "audiofile" goes to media, "patcher" to patchers and "file"
        // to other. A kind without a category would give the index -1, so it must not be used
        // here.
        t_project_catref* category = project_category_for_filekind(spec->kind);
        project_items_append(x_, project_category_to_index(category), spec);
        return spec;
    }
    // The global folder on the search list, walked folder by folder.
    void global_on_search_path()
    {
        ASSERT_EQ(path_addnamed(PATHLIST_SEARCH, tree_.path("global").c_str(), 0, 0), 0);
        // Set after the assertion, so a folder that could not be added is not removed later.
        on_search_ = true;
        locate_setslowbutcomplete(1);
    }
    // Asks the project for a file. What islocal points to is both the wish and the answer: 1
    // prefers the project's own file, 0 the global copy, and the look-up writes back which one it
    // found.
    Found look(const char* name, const t_fourcc* types, short count, long* islocal,
               long flags = 0)
    {
        // The look-up needs a writable buffer of full size because it replaces the name with that
        // of the file found: "drum.wav" can come back as "drum.aif".
        char buf[PATH_NAME_SIZE];
        strncpy_zero(buf, name, sizeof buf);
        short path = 0;
        t_fourcc type = 0;
        short r = project_locatefile_flags(x_, buf, &path, &type, types, count, islocal, flags);
        return {r, buf, path, islocal ? *islocal : -1};
    }

    TempTree tree_;
    t_project* x_ = nullptr;
    t_pathlink* saved_default_ = nullptr;
    long saved_slow_ = 0;
    bool on_search_ = false;
};

}  // namespace

TEST_F(ProjectLocate, AnItemIsFoundByItsNameInAnyCase)
{
    // The item stores no folder, so its folder has to come out of the search. The name comes back
    // in the item's spelling, not in that of the question.
    item("main.kivpat", "patcher", 1);
    long islocal = 1;
    Found f = look("MAIN.KIVPAT", nullptr, 0, &islocal);
    EXPECT_EQ(f.result, 0);
    EXPECT_EQ(f.name, "main.kivpat");
    EXPECT_EQ(f.path, id("Song/patchers"));
    EXPECT_EQ(f.islocal, 1);
}

TEST_F(ProjectLocate, DrumWithAudioTypesFindsDrumAifInTheProjectsEvent)
{
    // Through the item drum.aif, then, with the item gone, through the index.
    t_dataspec* drum = item("drum.aif", "audiofile", 1);
    for (int round = 0; round < 2; round++) {
        char name[PATH_NAME_SIZE] = "drum";
        short path = 0;
        t_fourcc type = 0;
        // locatefile_extended takes no project. It learns of this one from the event context,
        // whose object is the project, so the call has to lie between begin and end.
        eventcontext_begin(class_ui, variant_command, nullptr, (t_object*)x_);
        short r = locatefile_extended(name, &path, &type, kAudio, 2);
        eventcontext_end();
        EXPECT_EQ(r, 0) << round;
        EXPECT_STREQ(name, "drum.aif") << round;
        EXPECT_EQ(path, id("Song/media")) << round;
        EXPECT_EQ(type, kAiff) << round;
        // The spec leaves the project's list before its memory is freed, or the second round would
        // search a list holding a dangling pointer.
        project_items_remove(x_, drum);
        sysmem_freeptr(drum);
        drum = nullptr;
    }
}

TEST_F(ProjectLocate, DrumWavIsNoItemButFindsDrumAifBelowTheProjectFolder)
{
    item("drum.aif", "audiofile", 1);
    char name[PATH_NAME_SIZE] = "drum.wav";
    short path = 0;
    t_dataspec* spec = nullptr;
    // This call compares with item names alone, so "drum.wav" does not match the item "drum.aif",
    // and spec stays null.
    EXPECT_EQ(project_containsfile(x_, name, &path, kAudio, 2, &spec), -1);
    EXPECT_EQ(spec, nullptr);
    long islocal = 0;
    // The full look-up goes further: with the audio types given, the suffix of the question does
    // not bind it and drum.aif answers for drum.wav.
    Found f = look("drum.wav", kAudio, 2, nullptr);
    EXPECT_EQ(f.result, 0);
    EXPECT_EQ(f.name, "drum.aif");
    EXPECT_EQ(f.path, id("Song/media"));
    // The assignment yields the variable itself, so this sets the wish to 1 and passes its address
    // in one expression.
    f = look("drum.wav", kAudio, 2, &(islocal = 1));
    EXPECT_EQ(f.islocal, 1);
}

TEST_F(ProjectLocate, ANameWithAFolderPartTriesTheStandardSearchFirst)
{
    item("drum.aif", "audiofile", 1);
    struct Case { std::string name; std::string folder; long islocal; };
    const Case cases[] = {
        {tree_.path("global/drum.aif"), "global", 0},   // the path itself
        {tree_.path("elsewhere/drum.aif"), "Song/media", 1},   // then its file part
        {"nowhere/drum.aif", "Song/media", 1},
    };
    for (const auto& c : cases) {
        // The wish is 1 for each case, so the 0 expected for the path into global must have been
        // written by the look-up.
        long islocal = 1;
        Found f = look(c.name.c_str(), kAudio, 2, &islocal);
        EXPECT_EQ(f.result, 0) << c.name;
        EXPECT_EQ(f.name, "drum.aif") << c.name;
        EXPECT_EQ(f.path, id(c.folder)) << c.name;
        EXPECT_EQ(f.islocal, c.islocal) << c.name;
    }
}

TEST_F(ProjectLocate, AskingForTheGlobalCopyOfALocalItem)
{
    item("drum.aif", "audiofile", 1);
    // Without a global copy the project's own is the answer.
    long islocal = 0;
    Found f = look("drum.aif", kAudio, 2, &islocal);
    EXPECT_EQ(f.path, id("Song/media"));
    EXPECT_EQ(f.islocal, 1);
    global_on_search_path();
    // With both copies in reach the wish decides: 0 leads to global and 1 to Song/media, and the
    // answer then equals the wish.
    struct Case { long wish; const char* folder; };
    const Case cases[] = {{0, "global"}, {1, "Song/media"}};
    for (const auto& c : cases) {
        islocal = c.wish;
        f = look("drum.aif", kAudio, 2, &islocal);
        EXPECT_EQ(f.result, 0) << c.wish;
        EXPECT_EQ(f.path, id(c.folder)) << c.wish;
        EXPECT_EQ(f.islocal, c.wish) << c.wish;
    }
    // The message asks the same with a flag.
    auto message = [&](const char* name, long global) {
        // The method's result arrives pointer-sized and is brought back to a long here, so that it
        // can be compared with 0 and -1.
        return (long)(t_ptr_int)object_method(x_, gensym("locatefile"), gensym(name),
                                              (void*)(t_ptr_int)global);
    };
    EXPECT_EQ(message("drum.aif", 1), 0);
    EXPECT_EQ(message("none.aif", 0), -1);
}

TEST_F(ProjectLocate, FilesThatAreNoItemsAreFoundInTheProjectAndTheDefaultFolder)
{
    path_setdefault(id("def"), 0);
    struct Case { const char* name; const t_fourcc* types; short count; const char* folder; };
    const Case cases[] = {
        {"loose.aif", nullptr, 0, "Song/media"},
        {"loose", kAudio, 2, "Song/media"},
        {"only.aif", nullptr, 0, "def"},
    };
    for (const auto& c : cases) {
        // Starting from 0 shows that the look-up sets it to 1, even for only.aif, which lies in
        // the default folder outside the project.
        long islocal = 0;
        Found f = look(c.name, c.types, c.count, &islocal);
        EXPECT_EQ(f.result, 0) << c.name;
        EXPECT_EQ(f.path, id(c.folder)) << c.name;
        EXPECT_EQ(f.islocal, 1) << c.name;
    }
    // Not found anywhere: the name comes back as it was.
    Found f = look("missing", kAudio, 2, nullptr);
    EXPECT_EQ(f.result, -1);
    EXPECT_EQ(f.name, "missing");
}

TEST_F(ProjectLocate, TheStandardSearchRunsFromTheApplicationFolderAndRestoresTheDefault)
{
    // A recursive default list: the folder and its subfolder.
    path_setdefault(id("def"), 1);
    ASSERT_EQ(path_listcount(g_pathlist_default), 2);
    char name[PATH_NAME_SIZE] = "only.aif";
    short path = 0;
    t_fourcc type = 0;
    // only.aif lies in the default folder, yet the result is -1, because that folder is not the
    // default while this search runs.
    EXPECT_EQ(project_locatefile_extended(name, &path, &type, nullptr, 0, 0), -1);
    EXPECT_EQ(path_getdefault(), id("def"));
    // Restoring the first folder alone would leave a count of 1, so the count shows that the whole
    // list came back with def/sub.
    EXPECT_EQ(path_listcount(g_pathlist_default), 2);
}

TEST_F(ProjectLocate, AnItemWhoseFileHasGoneIsNotFoundInItsOldFolder)
{
    tree_.file("elsewhere/gone.aif", "FORM\x00\x00\x00\x04" "AIFF");
    t_dataspec* gone = item("gone.aif", "audiofile", 1, id("elsewhere"));
    char name[PATH_NAME_SIZE];
    short path = 0;
    long islocal = 1;
    // Found once while the file exists, so the failures below can only come from its removal.
    ASSERT_EQ(project_locate_dataspec(x_, gone, name, &path, &islocal), 0);
    EXPECT_EQ(path, id("elsewhere"));
    unlink(tree_.path("elsewhere/gone.aif").c_str());
    EXPECT_NE(project_locate_dataspec(x_, gone, name, &path, &islocal), 0);
    EXPECT_EQ(look("gone.aif", kAudio, 2, nullptr).result, -1);
    // Where the user put it is kept for when the file comes back.
    EXPECT_EQ(gone->path, id("elsewhere"));
}

TEST_F(ProjectLocate, WithoutCollectivesAnItemNeedsNoTypeOfItsFile)
{
    item("notes.xyz", "file", 1);
    struct Case { long flags; short result; };
    // The same question is asked twice and only the flag differs: with 0 the item's file is
    // refused for its unknown type, with LOCATE_NOCOLLECTIVES it is found in Song.
    const Case cases[] = {{0, -1}, {LOCATE_NOCOLLECTIVES, 0}};
    for (const auto& c : cases) {
        long islocal = 1;
        Found f = look("notes.xyz", nullptr, 0, &islocal, c.flags);
        EXPECT_EQ(f.result, c.result) << c.flags;
        if (c.result == 0) {
            EXPECT_EQ(f.path, id("Song"));
            EXPECT_EQ(f.islocal, 1);
        }
    }
}

TEST_F(ProjectLocate, ItemsAreLocatedWhereTheirFlagsSay)
{
    global_on_search_path();
    // Takes the place of an open patcher. The rows "Device" and "Nothing" differ, apart from their
    // names, only in this pointer, and the result changes from 0 to -1 with it.
    t_object* standin = (t_object*)object_new(gensym("nobox"), gensym("linklist"));
    // stored is the folder the item holds before the look-up and storedafter the one it must hold
    // afterwards. path and islocal are the answers the caller gets.
    struct Case {
        const char* name; long local; short stored; t_object* patcher;
        short result; short path; short storedafter; long islocal;
    };
    const Case cases[] = {
        // An embedded patcher has no file.
        {"Device", 1, PROJECT_NOPATH, standin, 0, PROJECT_NOPATH, PROJECT_NOPATH, 1},
        {"Nothing", 1, PROJECT_NOPATH, nullptr, -1, 0, PROJECT_NOPATH, 1},
        // A file still in its stored folder is found there.
        {"only.aif", 1, id("def"), nullptr, 0, id("def"), id("def"), 1},
        // The index's answer clears a stored folder the file has left.
        {"loose.aif", 1, id("elsewhere"), nullptr, 0, id("Song/media"), 0, 1},
        // A global item is looked for on the global search path first.
        {"drum.aif", 0, 0, nullptr, 0, id("global"), 0, 0},
    };
    for (const auto& c : cases) {
        t_dataspec* spec = item(c.name, "audiofile", c.local, c.stored);
        spec->patcher = c.patcher;
        char name[PATH_NAME_SIZE];
        // A start value that no row expects, so the look-up has to write the path even when it
        // fails: "Nothing" must end with 0.
        short path = 99;
        long islocal = c.local;
        EXPECT_EQ(project_locate_dataspec(x_, spec, name, &path, &islocal), c.result) << c.name;
        EXPECT_EQ(path, c.path) << c.name;
        EXPECT_STREQ(name, c.name) << c.name;
        EXPECT_EQ(spec->path, c.storedafter) << c.name;
        EXPECT_EQ(islocal, c.islocal) << c.name;
        // Removed before the next row, so that each item is located with no other item in the
        // project.
        project_items_remove(x_, spec);
        sysmem_freeptr(spec);
    }
    // The specs were freed as plain memory, which leaves the patcher they pointed to untouched, so
    // it is freed here, once.
    object_free(standin);
}
