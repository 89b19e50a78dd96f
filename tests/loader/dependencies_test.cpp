// dependencies_test.cpp: the list of files a patcher needs: externals met once
// whatever the box count, abstractions, declared files, listed folders and
// their contents, listed patcher files walked without their start-up code
// and, when unchanged, not loaded again; and collectives built from a list.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <sys/stat.h>
#include <utime.h>
#include <vector>

#include "files/fileformats_internal.h"
#include "kiv/binbuf.h"
#include "kiv/fileformats.h"
#include "kiv/jpatcher.h"
#include "kiv/loader.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "loader/collected_patcher.h"
#include "loader/collective_internal.h"
#include "loader/dependencies_internal.h"
#include "loader/loader_internal.h"
#include "loader/patcher_probe.h"
#include "loader/xpcoll_internal.h"
#include "support/bundle_host.h"
#include "support/post_capture.h"
#include "support/syslog_capture.h"

extern "C" {
KIV_API long jpatcher_adddependency(t_object* p, t_symbol* name, t_fourcc type);
KIV_API t_object* jpatcher_getdependencylist(t_object* p);
KIV_API void jpatcher_cleardependencylist(t_object* p);
}

namespace {

constexpr t_fourcc kFold = KIV_FOURCC('f', 'o', 'l', 'd');
constexpr t_fourcc kJSON = KIV_FOURCC('J', 'S', 'O', 'N');
constexpr t_fourcc kExternal = KIV_FOURCC('i', 'L', 'a', 'X');

using Texts = std::vector<std::string>;

// "kivusesfile" declares loop.aif and kick.wav, and a file with bit 0 set
// that must be ignored.
void usesfile_fileusage(t_object*, void* list)
{
    fileusage_addfile(list, 0, "loop.aif", 0);
    fileusage_addfile(list, 1, "ignored.aif", 0);
    fileusage_addfilename(list, 0, "kick.wav");
}

long& loadbangs()
{
    static long count = 0;
    return count;
}

void loadrec_loadbang(t_object*) { loadbangs()++; }

void* plain_new(t_symbol* s, long, t_atom*)
{
    return object_alloc(class_findbyname(gensym("box"), s));
}

void register_class(const char* name, const char* message, method m)
{
    if (class_findbyname(gensym("box"), gensym(name)))
        return;
    t_class* c = class_new(name, (method)plain_new, nullptr, sizeof(t_object), nullptr, A_GIMME, 0);
    class_addmethod(c, m, message, A_CANT, 0);
    class_register(gensym("box"), c);
}

std::string names_of(t_dependency* d)
{
    std::string out;
    long ac = 0;
    t_atom* av = nullptr;
    if (object_attr_getvalueof(d, gensym("sources"), &ac, &av))
        return "(none)";
    for (long i = 0; i < ac; i++)
        out += (i ? "," : "") + std::string(atom_getsym(av + i)->name);
    if (av)
        sysmem_freeptr(av);
    return out;
}

// A patcher file whose explicit list names these entries ({name, type}).
std::string with_listed(const std::vector<std::string>& boxes,
                        const std::vector<std::pair<std::string, std::string>>& listed)
{
    std::string text = patcher_text(boxes);
    std::string deps = "\t\t\"dependencies\" : [ ";
    for (size_t i = 0; i < listed.size(); i++)
        deps += std::string(i ? ", " : "") + "{ \"name\" : \"" + listed[i].first +
                "\", \"type\" : \"" + listed[i].second + "\" }";
    deps += " ],\n";
    size_t at = text.find("\t\t\"boxes\"");
    return text.insert(at, deps);
}

class Dependencies : public PatcherFolder {
protected:
    void SetUp() override
    {
        PatcherFolder::SetUp();
        fileformat_init();
        dependencylist_initclass();
        register_class("kivusesfile", "fileusage", (method)usesfile_fileusage);
        register_class("kivloadrec", "loadbang", (method)loadrec_loadbang);
        loadbangs() = 0;
    }
    void TearDown() override
    {
        samples_.reset();
        PatcherFolder::TearDown();
    }

    // An unsaved patcher made from text, freed after the test.
    t_object* unsaved(const std::vector<std::string>& boxes)
    {
        std::string text = patcher_text(boxes);
        return keep(lowload_jpatcher_frombuffer(text.c_str(), (long)text.size()));
    }
    t_dependencylist* list_of(t_object* p)
    {
        auto* list = reinterpret_cast<t_dependencylist*>(jpatcher_getdependencylist(p));
        EXPECT_NE(list, nullptr);
        return list;
    }
    t_dependency* named(t_dependencylist* list, const char* name)
    {
        for (long i = 0; i < dependencylist_getsize(list); i++)
            if (!strcmp(dependencylist_getindex(list, i)->d_name->name, name))
                return dependencylist_getindex(list, i);
        return nullptr;
    }
    // Samples/ with two sound files, a hidden file and a subfolder, on the
    // search path by itself so its name is known there.
    void samples()
    {
        tree_.folder("Samples");
        tree_.folder("Samples/sub");
        tree_.file("Samples/kick.wav", "RIFF");
        tree_.file("Samples/snare.aif", "FORM");
        tree_.file("Samples/.hidden", "x");
        samples_ = std::make_unique<OnSearchPath>(tree_.path("Samples"));
    }
    void set_mtime(const std::string& rel, time_t when)
    {
        struct utimbuf t{when, when};
        utime(tree_.path(rel).c_str(), &t);
    }

    std::unique_ptr<OnSearchPath> samples_;
};

TEST_F(Dependencies, PatcherListsExternalAbstractionDeclaredFilesAndAListedFolder)
{
    if (!binary_serves_as_libkiv())
        GTEST_SKIP() << "this test binary does not answer for libkiv.so";
    ASSERT_FALSE(copy_test_bundle(tree_, "foo").empty());
    write("subabs.kivpat", patcher_text({"kivprobe"}));
    tree_.file("loop.aif", "FORM");
    samples();
    research();

    std::vector<std::string> boxes(10, "foo");
    boxes.push_back("subabs");
    boxes.push_back("kivusesfile");
    t_object* p = unsaved(boxes);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(jpatcher_adddependency(p, gensym("Samples"), kFold), 0);
    jpatcher_cleardependencylist(p);
    t_dependencylist* list = list_of(p);

    struct Want {
        const char* name;
        t_fourcc type;   // 0: not checked
        bool found;
        long flags;
        const char* sources;
    };
    const Want wants[] = {
        {"Samples", kFold, false, DEPENDENCY_FLAG_EXPLICIT, ""},
        {"snare.aif", 0, true, DEPENDENCY_FLAG_FROMONLYFOLDER, "Samples"},
        // Met in the folder, then declared by a box: no longer folder-only.
        {"kick.wav", 0, true, 0, "Samples,kivusesfile"},
        {"foo.kvo", kExternal, true, 0, ""},
        {"subabs.kivpat", kJSON, true, 0, ""},
        {"loop.aif", 0, true, 0, "kivusesfile"},
    };
    EXPECT_EQ(object_method(list, gensym("getsize")), (void*)(sizeof wants / sizeof wants[0]));
    for (const Want& w : wants) {
        t_dependency* d = named(list, w.name);
        ASSERT_NE(d, nullptr) << w.name;
        if (w.type) {
            EXPECT_EQ(d->d_type, w.type) << w.name;
        }
        EXPECT_EQ(d->d_path != 0, w.found) << w.name;
        EXPECT_EQ(d->d_flags, w.flags) << w.name;
        EXPECT_EQ(names_of(d), w.sources) << w.name;
        if (w.found && w.type != kFold) {
            EXPECT_NE(d->d_modtime, 0u) << w.name;
        }
    }
    EXPECT_EQ(named(list, "ignored.aif"), nullptr);
    EXPECT_EQ(named(list, ".hidden"), nullptr);
    EXPECT_EQ(named(list, "sub"), nullptr);

    // The bare class name finds the bundle's entry through the external types.
    t_fourcc types[32];
    short n = 0;
    typelist_make(types, TYPELIST_EXTERNALS, &n);
    EXPECT_EQ(dependencylist_getnamed(list, gensym("foo"), types, n), named(list, "foo.kvo"));
    EXPECT_EQ(dependencylist_getnamed(list, gensym("foo"), nullptr, 0), nullptr);
    // A collective build would add everything but nothing found as a folder:
    // the folder entry was not found, so it counts.
    EXPECT_EQ(dependencylist_getfilteredsize(list, 0), dependencylist_getsize(list));
}

TEST_F(Dependencies, PatchersOfOtherNameSpacesAndEmptyPatchersAddNothing)
{
    t_object* p = unsaved({});
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(dependencylist_getsize(list_of(p)), 0);

    write("other.kivpat", patcher_text({"kivusesfile"}));
    tree_.file("loop.aif", "FORM");
    research();
    t_object* q = keep(jpatcher_load_namespace("other.kivpat", path_, 0, nullptr, gensym("rack")));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(dependencylist_getsize(list_of(q)), 0);
}

TEST_F(Dependencies, SavedPatcherIsTheSourceOfWhatItRefersTo)
{
    write("top.kivpat", patcher_text({"kivusesfile"}));
    tree_.file("loop.aif", "FORM");
    research();
    t_object* p = keep(static_cast<t_object*>(fileload("top.kivpat", path_)));
    ASSERT_NE(p, nullptr);
    // Declarations are credited to the object's file; a name the search
    // path does not know stays in the list, unfound.
    t_dependencylist* list = list_of(p);
    ASSERT_NE(named(list, "loop.aif"), nullptr);
    EXPECT_EQ(names_of(named(list, "loop.aif")), "kivusesfile");
    ASSERT_NE(named(list, "kick.wav"), nullptr);
    EXPECT_EQ(named(list, "kick.wav")->d_path, 0);
    // "#CX" is given back once the declarations are read.
    EXPECT_EQ(gensym("#CX")->thing, nullptr);
}

TEST_F(Dependencies, ListedPatcherIsInspectedWithoutStartUpCodeAndNotReloadedWhenUnchanged)
{
    write("listed.kivpat", patcher_text({"kivloadrec", "kivusesfile"}));
    tree_.file("loop.aif", "FORM");
    research();
    // Loaded for real, the patcher's load bang runs.
    keep(static_cast<t_object*>(fileload("listed.kivpat", path_)));
    ASSERT_EQ(loadbangs(), 1);
    loadbangs() = 0;

    t_object* p = unsaved({});
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(jpatcher_adddependency(p, gensym("listed.kivpat"), kJSON), 0);
    unsigned long parses = loader_parsecount();
    auto* list = dependencylist_new(p);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(loader_parsecount(), parses + 1);
    EXPECT_EQ(loadbangs(), 0);
    ASSERT_NE(named(list, "loop.aif"), nullptr);
    EXPECT_EQ(names_of(named(list, "loop.aif")), "kivusesfile");
    const long size = dependencylist_getsize(list);

    // Unchanged: nothing is loaded, yet the same files come back with their sources.
    parses = loader_parsecount();
    object_method(list, gensym("refresh"));
    EXPECT_EQ(loader_parsecount(), parses);
    EXPECT_EQ(dependencylist_getsize(list), size);
    ASSERT_NE(named(list, "loop.aif"), nullptr);
    EXPECT_EQ(names_of(named(list, "loop.aif")), "kivusesfile");

    // Touched: loaded again, still without its load bang.
    set_mtime("listed.kivpat", time(nullptr) - 3600);
    dependencylist_refresh(list);
    EXPECT_EQ(loader_parsecount(), parses + 1);
    EXPECT_EQ(loadbangs(), 0);
    EXPECT_EQ(dependencylist_getsize(list), size);
    object_free(list);
}

TEST_F(Dependencies, PatcherFilesThatListEachOtherEnd)
{
    write("a.kivpat", with_listed({}, {{"b.kivpat", "JSON"}}));
    write("b.kivpat", with_listed({"kivusesfile"}, {{"a.kivpat", "JSON"}}));
    tree_.file("loop.aif", "FORM");
    research();
    t_object* p = unsaved({});
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(jpatcher_adddependency(p, gensym("a.kivpat"), kJSON), 0);
    auto* list = dependencylist_new(p);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(named(list, "a.kivpat"), nullptr);
    ASSERT_NE(named(list, "b.kivpat"), nullptr);
    EXPECT_EQ(names_of(named(list, "a.kivpat")), "b.kivpat,");
    EXPECT_EQ(names_of(named(list, "b.kivpat")), "a.kivpat");
    EXPECT_EQ(named(list, "a.kivpat")->d_flags, DEPENDENCY_FLAG_EXPLICIT);
    const long size = dependencylist_getsize(list);
    // From the cache too.
    unsigned long parses = loader_parsecount();
    dependencylist_refresh(list);
    EXPECT_EQ(loader_parsecount(), parses);
    EXPECT_EQ(dependencylist_getsize(list), size);
    ASSERT_NE(named(list, "loop.aif"), nullptr);
    EXPECT_EQ(names_of(named(list, "loop.aif")), "kivusesfile");
    object_free(list);
}

class BuildCollective : public Dependencies {
protected:
    void SetUp() override
    {
        Dependencies::SetUp();
        xpcoll_init();
    }
    // The built collective's entries as "name type flags" ("-" for no type).
    Texts build(t_dependencylist* list, long flags, const char* file)
    {
        t_xpcoll* x = nullptr;
        EXPECT_EQ(xpcoll_beginwrite(file, path_, &x), 0);
        if (!x)
            return {};
        // Driven by the message, as the patcher and the Dependencies window drive it.
        EXPECT_EQ(object_method(list, gensym("buildcollective"), x, (void*)(t_ptr_int)flags),
                  (void*)0);
        EXPECT_EQ(xpcoll_endwrite(x), 0);
        freeobject(reinterpret_cast<t_object*>(x));
        t_xpcoll* back = xpcoll_newfile(gensym(file), path_, READ_PERM);
        Texts out;
        if (back && !xpcoll_loaddirectory(back)) {
            for (long i = 0; i < (long)linklist_getsize(back->c_entries); i++) {
                auto* e = static_cast<t_xpcentry*>(linklist_getindex(back->c_entries, i));
                t_symbol* type = nullptr;
                fileformat_filetypetosym(e->e_type, &type);
                out.push_back(std::string(e->e_name ? e->e_name->name : "") + " " +
                              (type && type->name[0] ? type->name : "-") + " " + std::to_string(e->e_flags));
                if (e->e_type == KIV_FOURCC('b', 'J', 'A', 'M'))
                    marker_size_ = e->e_size;
            }
        }
        if (back)
            freeobject(reinterpret_cast<t_object*>(back));
        return out;
    }
    uint32_t marker_size_ = 0;
};

// [loadbang] -> [i 5] -> [run_addten] -> [print r], the abstraction adding
// 10, and notes.txt in its own dependency list: built into a collective, the
// collective alone gives the patcher back, which runs as the original did.
TEST_F(BuildCollective, SavedPatcherComesBackFromTheCollectiveWithItsBoxesCordsAndFiles)
{
    fixture("collected.kivpat");
    fixture("run_addten.kivpat");
    tree_.file("notes.txt", "some notes");
    tree_.folder("out");
    research();
    PostCapture posts;
    t_object* p = keep(static_cast<t_object*>(fileload("collected.kivpat", path_)));
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(posts.texts(), Texts{"15"});
    const std::string original = boxes_and_cords(p);
    ASSERT_NE(original.find("run_addten"), std::string::npos);

    auto* list = dependencylist_new(p);
    ASSERT_NE(list, nullptr);
    const short out = posix_folder_id(tree_.path("out"));
    t_xpcoll* w = nullptr;
    ASSERT_EQ(xpcoll_beginwrite("collected.kvf", out, &w), 0);
    EXPECT_EQ(dependencylist_buildcollective(list, w, 0), 0);
    ASSERT_EQ(xpcoll_endwrite(w), 0);
    freeobject(reinterpret_cast<t_object*>(w));
    object_free(list);

    // Only the collective knows the files from here on.
    search_.reset();
    std::remove(tree_.path("collected.kivpat").c_str());
    std::remove(tree_.path("run_addten.kivpat").c_str());
    std::remove(tree_.path("notes.txt").c_str());
    posts.clear();
    t_xpcoll* x = xpcoll_open("collected.kvf", out, XPCOLL_FILETYPE, 0, 0, nullptr);
    ASSERT_NE(x, nullptr);
    // Held by the test: closing an entry opened on it lets go of it otherwise.
    xpcoll_reference(x);
    Texts entries;
    for (long i = 0; i < (long)linklist_getsize(x->c_entries); i++) {
        auto* e = static_cast<t_xpcentry*>(linklist_getindex(x->c_entries, i));
        t_symbol* type = nullptr;
        fileformat_filetypetosym(e->e_type, &type);
        entries.push_back(std::string(e->e_name->name) + " " + type->name + " " +
                          std::to_string(e->e_flags));
    }
    EXPECT_EQ(entries, (Texts{"collected.kivpat JSON 17", "notes.txt TEXT 0",
                              "run_addten.kivpat JSON 0"}));
    t_filehandle fh = nullptr;
    ASSERT_EQ(xpcoll_openentry(x, xpcoll_getnamedentry(x, gensym("notes.txt")), &fh), 0);
    char** notes = nullptr;
    EXPECT_EQ(sysfile_readtohandle(fh, &notes), 0);
    sysfile_close(fh);
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(std::string(*notes, sysmem_handlesize(notes)), "some notes");
    sysmem_freehandle(notes);

    std::vector<t_object*> loaded = load_collected(x);
    ASSERT_EQ(loaded.size(), 1u);
    keep(loaded[0]);
    EXPECT_EQ(boxes_and_cords(loaded[0]), original);
    EXPECT_EQ(posts.texts(), Texts{"15"});
    xpcoll_dereference(x);
}

TEST_F(BuildCollective, LowPriorityBuildMarksFilesAndAFolderEntryCannotBeAdded)
{
    tree_.file("loop.aif", "FORM1234");
    samples();
    research();
    t_object* p = unsaved({"kivusesfile"});
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(jpatcher_adddependency(p, gensym("Samples"), kFold), 0);
    auto* list = dependencylist_new(p);
    ASSERT_NE(list, nullptr);

    PostCapture posts;
    SyslogCapture log;
    Texts entries = build(list, 2, "low.kvf");
    std::sort(entries.begin(), entries.end());
    // First the patcher itself, with no name as it was never saved or titled.
    EXPECT_EQ(entries, (Texts{" JSON 17", "kick.wav - 32", "loop.aif - 32", "snare.aif - 32"}));
    Texts texts = posts.texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Unable to add Samples!\n"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Adding file loop.aif\n"), texts.end());
    // Low-priority entries exist, so no marker is added.
    EXPECT_EQ(log.text().find("adding the fake data thingie"), std::string::npos);
    object_free(list);
}

TEST_F(BuildCollective, LowPriorityBuildWithNothingAddedGainsOneMarkerEntry)
{
    t_object* p = unsaved({"kivusesfile"});   // both declared files are missing
    ASSERT_NE(p, nullptr);
    auto* list = dependencylist_new(p);
    for (const char* file : {"m1.kvf", "m2.kvf"}) {
        SyslogCapture log;
        marker_size_ = 0;
        // The patcher's entry is not low priority, so the marker comes too.
        EXPECT_EQ(build(list, 2, file), (Texts{" JSON 17", "fff888aaakkkeee bJAM 32"})) << file;
        EXPECT_EQ(marker_size_, 16u);
        EXPECT_NE(log.text().find("adding the fake data thingie\n"), std::string::npos);
    }
    // Without bit 1 there is no marker.
    EXPECT_EQ(build(list, 0, "m3.kvf"), Texts{" JSON 17"});
    object_free(list);
}

}  // namespace
