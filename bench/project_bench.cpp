// project_bench.cpp: a project of 1,000 items whose files lie in a library
// of 300 folders on the project's recursive search path.
//
// BM_ProjectLookupAgainstStandardSearch looks each item's name up through
// the project in one of its events, as the file layer hands it over, against
// locatefile_extended_flags_internal over the same 300 folders on the
// global search list and its fast cache, without a project: at most three
// times as long ("ratio").
//
// BM_ProjectIndexAgainstReaddirWalk rebuilds the project's index against a
// plain readdir walk of the same trees. The aim is at most five times as
// long; the rebuild misses it, at about 7.5 times (while the look-up above
// takes about 0.6 times the standard search's). It was 17 times until the
// folder listing stopped resolving each folder's "." and ".." (a realpath
// each, only for them to be skipped) and the index took each file's dates
// and size from the listing that had just read them, and 9 times until the
// walk for subfolders passed over the entries the listing already says are
// plain files instead of reading each. Where a rebuild of these 301 folders
// and 1,300 entries goes now, about 24 ms against 3.3 ms for the readdir
// walk, measured by profile: filling the file layer's index about 60%
// (listing each folder 44%: opening and reading the folder about half of
// that, an lstat and a statx per entry the other half; the folder watchers
// it starts, one a folder, 10%; adding the names 8%), the walk for the
// subfolders of the recursive entries 24% (it lists every folder once more,
// the fill's listing not being shared with it) and freeing the old index
// 12%. The readdir walk makes no call per entry at all. Closing the rest of
// the gap means one listing per folder shared by the walk and the index,
// read from one stat call per entry, in the file layer.

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "browser/project_searchpath.h"
#include "files/locate_internal.h"
#include "files/pathlists_internal.h"
#include "kiv/atoms.h"
#include "kiv/eventcontext.h"
#include "kiv/fileformats.h"
#include "kiv/locate.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/strings.h"
#include "kiv/symbols.h"
#include "same_run.h"

extern "C" void path_dropcache(void);

namespace {

constexpr int kItems = 1000;
constexpr int kTops = 10;
constexpr int kPerTop = 29;   // with the ten, 300 folders
const t_fourcc kText = KIV_FOURCC('T', 'E', 'X', 'T');

short folder_id(const std::string& folder)
{
    short id = 0;
    char name[PATH_NAME_SIZE];
    return path_frompathname(folder.c_str(), &id, name) == 0 && !name[0] ? id : 0;
}

// The project "Song", its library and the items' names.
struct SongProject {
    std::string root;
    std::vector<std::string> names;
    t_project* x = nullptr;

    SongProject()
    {
        char pattern[] = "/tmp/kivprojbenchXXXXXX";
        root = mkdtemp(pattern);
        mkdir((root + "/Song").c_str(), 0755);
        std::ofstream(root + "/Song/readme.txt") << "x";
        mkdir((root + "/library").c_str(), 0755);
        std::vector<std::string> folders;
        for (int t = 0; t < kTops; t++) {
            const std::string top = root + "/library/t" + std::to_string(t);
            mkdir(top.c_str(), 0755);
            folders.push_back(top);
            for (int k = 0; k < kPerTop; k++) {
                folders.push_back(top + "/s" + std::to_string(k));
                mkdir(folders.back().c_str(), 0755);
            }
        }
        for (int i = 0; i < kItems; i++) {
            names.push_back("item" + std::to_string(i) + ".txt");
            std::ofstream(folders[(size_t)i % folders.size()] + "/" + names.back()) << "x";
        }
        x = (t_project*)object_new(gensym("nobox"), gensym("project"), gensym("Song"),
                                   (long)folder_id(root + "/Song"), 1L);
        if (!x)
            return;
        t_atom av[2];
        atom_setsym(av, gensym((root + "/library").c_str()));
        atom_setlong(av + 1, 1);
        project_addsearchpath(x, gensym("addsearchpath"), 2, av);
        project_searchpath_rebuild(x);
        for (const std::string& n : names) {
            auto* spec = (t_dataspec*)sysmem_newptrclear(sizeof(t_dataspec));
            spec->name = gensym(n.c_str());
            spec->kind = gensym("textfile");
            spec->explicit_ = 1;
            spec->local = 1;
            project_items_append(x, PROJECT_CAT_DATA, spec);
        }
    }
    ~SongProject()
    {
        if (x)
            object_free(x);
        std::system(("rm -rf '" + root + "'").c_str());
    }
};

// The global search list and fast cache over the library alone, for as
// long as it lives.
struct LibraryOnSearchList {
    t_pathlink* saved = nullptr;
    explicit LibraryOnSearchList(const std::string& library)
    {
        saved = g_pathlist_search;
        g_pathlist_search = nullptr;
        path_build(&g_pathlist_search, folder_id(library), 1);
        path_dropcache();
        path_buildcache();
    }
    ~LibraryOnSearchList()
    {
        path_freelist(g_pathlist_search);
        g_pathlist_search = saved;
        path_dropcache();
        path_buildcache();
    }
    long folders() const { return path_listcount(g_pathlist_search); }
};

long readdir_walk(const std::string& folder)
{
    DIR* d = opendir(folder.c_str());
    if (!d)
        return 0;
    long entries = 0;
    std::vector<std::string> subs;
    while (struct dirent* e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        entries++;
        if (e->d_type == DT_DIR)
            subs.push_back(folder + "/" + e->d_name);
    }
    closedir(d);
    for (const std::string& s : subs)
        entries += readdir_walk(s);
    return entries;
}

void BM_ProjectLookupAgainstStandardSearch(benchmark::State& state)
{
    SongProject song;
    if (!song.x) {
        state.SkipWithError("no project");
        return;
    }
    LibraryOnSearchList library(song.root + "/library");
    long misses = 0;
    auto lookups = [&](bool through_project) {
        return same_run::timed([&] {
            if (through_project)
                eventcontext_begin(class_ui, variant_command, nullptr, (t_object*)song.x);
            for (const std::string& n : song.names) {
                char name[PATH_NAME_SIZE];
                strncpy_zero(name, n.c_str(), sizeof name);
                short path = 0;
                t_fourcc type = 0;
                short r =
                    through_project
                        ? locatefile_extended(name, &path, &type, &kText, 1)
                        : locatefile_extended_flags_internal(name, &path, &type, &kText, 1, 0);
                misses += r != 0;
            }
            if (through_project)
                eventcontext_end();
        });
    };
    same_run::Figures f;
    for (auto _ : state) {
        f = same_run::in_turns(9, [&] { return lookups(true); }, [&] { return lookups(false); });
        state.SetIterationTime(f.ours);
    }
    if (misses)
        state.SkipWithError("a name was not found");
    state.counters["items"] = kItems;
    state.counters["folders"] = (double)library.folders();
    state.counters["project_us_per_lookup"] = f.ours * 1e6 / kItems;
    state.counters["standard_us_per_lookup"] = f.reference * 1e6 / kItems;
    state.counters["ratio"] = f.ratio();
}
BENCHMARK(BM_ProjectLookupAgainstStandardSearch)->Unit(benchmark::kMillisecond)->UseManualTime()
    ->Iterations(1);

void BM_ProjectIndexAgainstReaddirWalk(benchmark::State& state)
{
    SongProject song;
    if (!song.x) {
        state.SkipWithError("no project");
        return;
    }
    long walked = 0;
    same_run::Figures f;
    for (auto _ : state) {
        f = same_run::in_turns(
            9, [&] { return same_run::timed([&] { project_searchpath_rebuild(song.x); }); },
            [&] {
                return same_run::timed([&] {
                    walked = readdir_walk(song.root + "/Song") +
                             readdir_walk(song.root + "/library");
                });
            });
        state.SetIterationTime(f.ours);
    }
    state.counters["entries"] = (double)walked;
    state.counters["rebuild_ms"] = f.ours * 1000;
    state.counters["walk_ms"] = f.reference * 1000;
    state.counters["ratio"] = f.ratio();
}
BENCHMARK(BM_ProjectIndexAgainstReaddirWalk)->Unit(benchmark::kMillisecond)->UseManualTime()
    ->Iterations(1);

}  // namespace
