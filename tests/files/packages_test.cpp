// packages_test.cpp: package roots found from the application folder, the
// user's Packages folder and "packages.txt"; the package folders in the
// search list; package information; files of one kind; the watcher that
// brings new packages in. All on real folders under a tree of the test's own.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/prefs_internal.h"
#include "files/filewatcher_internal.h"
#include "files/packages_internal.h"
#include "files/pathlists_internal.h"
#include "files/temp_tree.h"
#include "kernel/sched_internal.h"
#include "kernel/scheduler_internal.h"
#include "kiv/atomarray.h"
#include "kiv/dictionary.h"
#include "kiv/linklist.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/typed_calls.h"
#include "support/post_capture.h"

namespace {

using Clock = std::chrono::steady_clock;
using Paths = std::vector<short>;

// The main tick's two scheduler steps: the global scheduler's poll moves the
// time on, the main-thread scheduler runs the watchers' updates.
void tick()
{
    sched_poll(1);
    scheduler_tickmainthread();
}

Paths items(t_linklist* list)
{
    Paths out;
    for (long i = 0; list && i < linklist_getsize(list); i++)
        out.push_back((short)(t_ptr_int)linklist_getindex(list, i));
    return out;
}

Paths search_list()
{
    Paths out;
    for (t_pathlink* n = g_pathlist_search; n; n = n->l_next)
        out.push_back(n->l_path);
    return out;
}

long position(const Paths& paths, short path)
{
    for (size_t i = 0; i < paths.size(); i++)
        if (paths[i] == path)
            return (long)i;
    return -1;
}

// An application bundle, a home and an empty search list of the test's
// own; the packages found afresh for each test. Watchers use the folder
// watch of our own (inotify), the notice source that needs no bundle.
class Packages : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(tree.root().empty());
        const char* home = getenv("HOME");
        had_home_ = home != nullptr;
        saved_home_ = home ? home : "";
        setenv("HOME", tree.folder("home").c_str(), 1);
        app_ = tree.folder("app");
        tree.folder("app/Kiv.app");
        tree.folder("app/Kiv.app/Contents");
        tree.folder("app/Kiv.app/Contents/Linux");
        path_getappfileref_from(tree.file("app/Kiv.app/Contents/Linux/runtime").c_str());
        path_findappfolders();
        filewatcher_setextensionsfolder(tree.folder("noextensions").c_str());
        filewatcher_resetclasssearch();
        // The lists stop mirroring into the fast cache while we swap them.
        path_dropcache();
        saved_search_ = g_pathlist_search;
        g_pathlist_search = nullptr;
        packages_reset();
        user_ = home_packages();
    }
    void TearDown() override
    {
        packages_reset();
        path_freelist(g_pathlist_search);
        g_pathlist_search = saved_search_;
        path_buildcache();
        path_getappfileref();
        path_findappfolders();
        filewatcher_setextensionsfolder(nullptr);
        filewatcher_resetclasssearch();
        if (had_home_)
            setenv("HOME", saved_home_.c_str(), 1);
        else
            unsetenv("HOME");
    }

    // The user's Packages folder, which finding the roots makes.
    std::string home_packages()
    {
        tree.folder("home/Documents");
        tree.folder("home/Documents/Kiv");
        return tree.folder("home/Documents/Kiv/Packages");
    }

    // A package folder in the root with the named subfolders.
    std::string package(const std::string& root, const std::string& name,
                        const std::vector<std::string>& folders)
    {
        std::string p = root + "/" + name;
        mkdir(p.c_str(), 0755);
        for (const auto& f : folders)
            mkdir((p + "/" + f).c_str(), 0755);
        return p;
    }

    Paths roots()
    {
        short found[16];
        long n = packages_getroots(found);
        return Paths(found, found + n);
    }

    // Finds the roots again with this "packages.txt" in the application folder.
    Paths roots_with(const std::string& text)
    {
        std::FILE* f = std::fopen((app_ + "/packages.txt").c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        packages_reset();
        object_free(packages_createsubpathlist(".", 0));
        return roots();
    }

    static short id(const std::string& posix) { return posix_folder_id(posix); }

    TempTree tree;
    std::string app_, user_;

private:
    t_pathlink* saved_search_ = nullptr;
    std::string saved_home_;
    bool had_home_ = false;
};

TEST_F(Packages, RootsAreTheApplicationsTheUsersAndTheFirstFourteenOfTheFile)
{
    tree.folder("app/packages");
    std::string text;
    Paths listed;
    for (int i = 0; i < 20; i++) {
        std::string folder = tree.folder("listed" + std::to_string(i));
        text += folder + ";\n";
        listed.push_back(id(folder));
    }
    Paths expected = {id(app_ + "/packages"), id(user_)};
    expected.insert(expected.end(), listed.begin(), listed.begin() + 14);
    EXPECT_EQ(roots_with(text), expected);
    EXPECT_EQ(packages_watchedroots(), 16);
}

TEST_F(Packages, TheUsersPackagesFolderIsMadeWhenMissing)
{
    rmdir(user_.c_str());
    object_free(packages_createsubpathlist(".", 0));
    EXPECT_EQ(roots(), Paths{id(user_)});
    EXPECT_EQ(packages_watchedroots(), 1);
}

TEST_F(Packages, WithoutAnyRootNothingIsWatchedAndTheNextCallLooksAgain)
{
    // A file where the Packages folder belongs, and no other root.
    rmdir(user_.c_str());
    tree.file("home/Documents/Kiv/Packages", "in the way");
    for (int call = 0; call < 3; call++) {
        t_linklist* list = packages_createsubpathlist("help", -7);
        EXPECT_EQ(items(list), Paths{-7});
        object_free(list);
        EXPECT_EQ(roots(), Paths{});
        EXPECT_EQ(packages_watchedroots(), -1);
    }
    tree.folder("app/packages");
    object_free(packages_createsubpathlist(".", 0));
    EXPECT_EQ(roots(), Paths{id(app_ + "/packages")});
    EXPECT_EQ(packages_watchedroots(), 1);
}

struct ListCase {
    std::string text;                  // {A}, {B} and {C} stand for folders of the tree
    std::vector<std::string> roots;
};

// Puts each folder's path in place of its mark.
std::string with_folders(std::string text, const std::vector<std::pair<std::string, std::string>>& folders)
{
    for (const auto& [mark, folder] : folders)
        for (size_t at = 0; (at = text.find(mark, at)) != std::string::npos; at += folder.size())
            text.replace(at, mark.size(), folder);
    return text;
}

TEST_F(Packages, PackagesTxtEntriesEndAtSemicolons)
{
    const ListCase cases[] = {
        {"{A};\n{B}", {"A"}},                      // no ';' after the last line: no entry
        {"missing;\n{A};\n{B};\n", {"A", "B"}},    // a name of nothing is skipped
        {"{A};\r\n\r\n{B};{C};", {"A", "B", "C"}},  // line breaks after ';' are skipped
        {" {A};{B};", {"B"}},                     // nothing else is trimmed
        {"{A};;{B};", {"A", "B"}},                // an empty entry names nothing
        {"{A};{A};{B};", {"A", "B"}},             // a folder is one root, however often named
        {"./rel;", {"app/rel"}},                  // relative to the application folder
        {"{A}/file.txt;{B};", {"B"}},             // a file is no root
    };
    const std::vector<std::pair<std::string, std::string>> folders = {
        {"{A}", tree.folder("A")}, {"{B}", tree.folder("B")}, {"{C}", tree.folder("C")}};
    tree.folder("app/rel");
    tree.file("A/file.txt");
    for (const auto& k : cases) {
        Paths expected = {id(user_)};
        for (const auto& r : k.roots)
            expected.push_back(id(tree.path(r)));
        EXPECT_EQ(roots_with(with_folders(k.text, folders)), expected) << k.text;
    }
}

TEST_F(Packages, BadPackagesTxtLeavesOnlyTheOtherRoots)
{
    std::string binary;
    for (int i = 0; i < 4096; i++)
        binary += (char)((i * 131 + 7) & 0xFF);
    const std::string cases[] = {
        "",
        binary,
        std::string(4 << 20, 'x'),              // huge, and no ';' in it
        std::string(1 << 20, ';'),              // a million empty entries
        std::string(3000, 'y') + ";",           // longer than any path name
        "{\"roots\": [\"/\"]}",                 // mistyped: JSON
    };
    for (const auto& text : cases)
        EXPECT_EQ(roots_with(text), Paths{id(user_)}) << text.size() << " bytes";
    // A folder in the file's place cannot be read as one.
    remove((app_ + "/packages.txt").c_str());
    tree.folder("app/packages.txt");
    packages_reset();
    object_free(packages_createsubpathlist(".", 0));
    EXPECT_EQ(roots(), Paths{id(user_)});
}

TEST_F(Packages, PackageFoldersJoinTheSearchListNameByName)
{
    std::string p = package(user_, "P", {"externals", "help", "init"});
    std::string q = package(user_, "Q", {"help"});
    tree.file("home/Documents/Kiv/Packages/plain.txt");
    ASSERT_EQ(packages_path_build(), 0);
    Paths search = search_list();
    // Every "externals" folder comes before every "help" folder.
    long externals = position(search, id(p + "/externals"));
    ASSERT_GE(externals, 0);
    EXPECT_LT(externals, position(search, id(p + "/help")));
    EXPECT_LT(position(search, id(p + "/help")), position(search, id(q + "/help")));
    // "init" is no search-path name; the package folder itself is not listed.
    EXPECT_EQ(position(search, id(p + "/init")), -1);
    EXPECT_EQ(position(search, id(p)), -1);

    t_linklist* init = packages_createsubpathlist("init", -5);
    EXPECT_EQ(items(init), (Paths{-5, id(p + "/init")}));
    object_free(init);
    t_linklist* all = packages_createsubpathlist(".", 0);
    EXPECT_EQ(items(all), (Paths{id(p), id(q)}));
    object_free(all);
}

TEST_F(Packages, ABundleInARootIsNoPackage)
{
    package(user_, "thing.kvo", {"externals"});
    package(user_, "P", {"externals"});
    t_linklist* list = packages_createsubpathlist("externals", 0);
    EXPECT_EQ(items(list), Paths{id(user_ + "/P/externals")});
    object_free(list);
}

TEST_F(Packages, PackageInformationComesFromPackageInfoJson)
{
    std::string binary;
    for (int i = 0; i < 2048; i++)
        binary += (char)((i * 37 + 11) & 0xFF);
    std::string huge = "{\"name\": \"" + std::string(2 << 20, 'h');   // never closed
    struct Info { const char* folder; std::string json; };
    const Info broken[] = {
        {"Empty", ""}, {"Binary", binary}, {"Huge", huge},
        {"Array", "[1, 2, 3]"}, {"Text", "\"just a string\""}, {"Cut", "{\"name\": \"Cut"},
    };
    for (const auto& b : broken) {
        package(user_, b.folder, {});
        std::FILE* f = std::fopen((user_ + "/" + b.folder + "/package-info.json").c_str(), "wb");
        std::fwrite(b.json.data(), 1, b.json.size(), f);
        std::fclose(f);
    }
    package(user_, "Missing", {});
    package(user_, "Folder", {"package-info.json"});
    package(user_, "Good", {});
    tree.file("home/Documents/Kiv/Packages/Good/package-info.json",
              "{\"name\": \"Good Things\", \"version\": \"1.2\", \"homepatcher\": \"good.kivpat\"}");
    {
        PostCapture swallow;   // the reader reports each broken file
        packages_path_build();
    }
    t_dictionary* info = packages_getinfo();
    ASSERT_NE(info, nullptr);
    for (const char* folder : {"Empty", "Binary", "Huge", "Array", "Text", "Cut", "Missing", "Folder"}) {
        t_dictionary* d = nullptr;
        ASSERT_EQ(dictionary_getdictionary(info, gensym(folder), (t_object**)&d), 0) << folder;
        EXPECT_EQ(dictionary_getentrycount(d), 1) << folder;
        const char* name = nullptr;
        ASSERT_EQ(dictionary_getstring(d, gensym("name"), &name), 0) << folder;
        EXPECT_STREQ(name, folder);
    }
    t_dictionary* good = nullptr;
    ASSERT_EQ(dictionary_getdictionary(info, gensym("Good"), (t_object**)&good), 0);
    EXPECT_EQ(dictionary_getentrycount(good), 3);
    const char* version = nullptr;
    ASSERT_EQ(dictionary_getstring(good, gensym("version"), &version), 0);
    EXPECT_STREQ(version, "1.2");

    // A copy for the support information, and a rebuild replaces in place.
    t_dictionary* copy = packages_cloneinfo();
    EXPECT_EQ(dictionary_getentrycount(copy), dictionary_getentrycount(info));
    object_free(copy);
    long before = (long)dictionary_getentrycount(info);
    packages_path_build();
    EXPECT_EQ((long)dictionary_getentrycount(packages_getinfo()), before);
}

// The records of a file dictionary, key by key, freed as the header asks.
std::vector<std::string> take_names(t_dictionary* names, std::vector<short>* folders)
{
    std::vector<std::string> out;
    long count = 0;
    t_symbol** keys = nullptr;
    dictionary_getkeys_ordered(names, &count, &keys);
    for (long i = 0; i < count; i++) {
        t_object* o = nullptr;
        dictionary_getobject(names, keys[i], &o);
        auto* record = (t_package_file*)o;
        out.push_back(std::string(keys[i]->name) + "=" + record->pf_name->name);
        if (folders)
            folders->push_back(record->pf_path);
        sysmem_freeptr(record);
    }
    dictionary_freekeys(names, count, keys);
    object_free(names);
    return out;
}

TEST_F(Packages, FilesOfOneKindFirstOneWinsSortedByFirstLetter)
{
    std::string a = package(user_, "A", {"templates"});
    std::string b = package(user_, "B", {"templates"});
    for (const char* name : {"beta.kivpat", "Alpha.kivpat", "\xC3\xA9mile.kivpat", "notes.txt", "loud.KIVPAT",
                             "noext"})
        tree.file("home/Documents/Kiv/Packages/A/templates/" + std::string(name));
    tree.file("home/Documents/Kiv/Packages/B/templates/beta.kivpat");
    tree.file("home/Documents/Kiv/Packages/B/templates/clip.kivpat");

    PostCapture cap;
    t_linklist* folders = nullptr;
    t_dictionary* names = nullptr;
    ASSERT_EQ(packages_getsubpathcontents("templates", ".kivpat", 0, &folders, &names), 0);
    EXPECT_EQ(cap.texts(),
              std::vector<std::string>{"multiple templates files named 'beta', only the first one will be used"});
    EXPECT_EQ(items(folders), (Paths{id(a + "/templates"), id(b + "/templates")}));
    object_free(folders);
    std::vector<short> where;
    EXPECT_EQ(take_names(names, &where),
              (std::vector<std::string>{"\xC3\xA9mile=\xC3\xA9mile.kivpat", "Alpha=Alpha.kivpat",
                                        "beta=beta.kivpat", "clip=clip.kivpat"}));
    EXPECT_EQ(where[2], id(a + "/templates"));   // the first one found stays
    // Asking for neither is allowed and frees what was found.
    cap.clear();
    EXPECT_EQ(packages_getsubpathcontents("templates", ".kivpat", 0, nullptr, nullptr), 0);
    EXPECT_EQ(cap.texts().size(), 1u);
}

TEST_F(Packages, APackageIsFoundByItsExactName)
{
    std::string foo = package(user_, "foo", {});
    EXPECT_EQ(packages_getpackagepath("foo"), id(foo));
    EXPECT_EQ(packages_getpackagepath("Foo"), 0);
    EXPECT_EQ(packages_getpackagepath("fo"), 0);
    EXPECT_EQ(packages_getpackagepath(nullptr), 0);
}

TEST_F(Packages, GetsubpathsAnswersPathNamesInAnAtomArray)
{
    std::string p = package(user_, "P", {"help"});
    package(user_, "Q", {});
    t_object* x = (t_object*)object_new(gensym("nobox"), gensym("packages"));
    ASSERT_NE(x, nullptr);
    t_atom args[2];
    atom_setsym(&args[0], gensym("help"));
    t_atom rv;
    ASSERT_EQ(object_method_typed(x, gensym("getsubpaths"), 1, args, &rv), 0);
    ASSERT_EQ(atom_gettype(&rv), A_OBJ);
    auto* array = (t_atomarray*)atom_getobj(&rv);
    long ac = 0;
    t_atom* av = nullptr;
    atomarray_getatoms(array, &ac, &av);
    char expected[PATH_NAME_SIZE];
    ASSERT_EQ(path_topathname(id(p + "/help"), "", expected), 0);
    ASSERT_EQ(ac, 1);
    EXPECT_STREQ(atom_getsym(av)->name, expected);
    object_free(array);

    // A folder no package has leaves the result alone; no name is refused.
    atom_setsym(&args[0], gensym("nothing"));
    ASSERT_EQ(object_method_typed(x, gensym("getsubpaths"), 1, args, &rv), 0);
    EXPECT_EQ(atom_gettype(&rv), A_NOTHING);
    atom_setlong(&args[0], 3);
    EXPECT_EQ(object_method_typed(x, gensym("getsubpaths"), 1, args, &rv), -1);
    EXPECT_EQ(object_method_typed(x, gensym("getsubpaths"), 0, nullptr, &rv), -1);
    object_free(x);
}

TEST_F(Packages, ANewPackageJoinsAfterTheWatchersNotice)
{
    tree.folder("app/extras");
    path_build(&g_pathlist_search, id(app_), 1);
    package(user_, "P", {"externals"});
    packages_path_build();
    // Made elsewhere and moved in whole, so the root sees one change.
    std::string made = package(tree.root(), "N", {"externals", "extras"});
    sched_start();
    ASSERT_EQ(rename(made.c_str(), (user_ + "/N").c_str()), 0);
    const short externals = id(user_ + "/N/externals");
    auto end = Clock::now() + std::chrono::seconds(30);  // only keeps a broken build from hanging
    while (Clock::now() < end && position(search_list(), externals) < 0) {
        tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    systimer_stop();
    EXPECT_GE(position(search_list(), externals), 0);
    EXPECT_TRUE(dictionary_hasentry(packages_getinfo(), gensym("N")));
    // The Extras list was rebuilt too: the application's own folder first.
    EXPECT_EQ(items(extras_getfolders()), (Paths{id(app_ + "/extras"), id(user_ + "/N/extras")}));
}

}  // namespace
