// project_zip_bench.cpp: unpacking a zipped project of 1,000 files with the
// "kivzlib" bundle's "unkivzip", beside a bare libzip loop that writes the
// same members into a folder: the checks, the folder of its own and the
// move into place are what the ratio shows.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/symbols.h"
#include "loader/collective_internal.h"
#include "same_run.h"

namespace {

// Builds a small project tree and its archive once, then times two ways of unpacking it and
// reports both medians and their ratio. The fixture stays on disk until the process ends; each
// unpacking goes to its own folder under the fixture's root and deletes it after its clock stops,
// so the next round starts from nothing. same_run::in_turns alternates the two sides, and a
// failure in one unkivzip round is carried in a flag to the end, where it turns the run into an
// error.
constexpr int kFiles = 1000;

int remove_one(const char* p, const struct stat*, int, struct FTW*) { return remove(p); }
// FTW_DEPTH visits a folder's contents before the folder itself, which remove() needs because it
// deletes only empty folders. FTW_PHYS keeps the walk from following symbolic links out of the
// tree. A nonzero result from remove_one ends the walk early.
void remove_tree(const std::string& p) { nftw(p.c_str(), remove_one, 16, FTW_DEPTH | FTW_PHYS); }

// A project folder of 1,000 small files in its category folders, packed once.
struct Fixture {
    std::string root, archive;
    Fixture()
    {
        char pattern[] = "/tmp/kivzipbenchXXXXXX";
        root = mkdtemp(pattern) ? pattern : "";
        std::string song = root + "/Song";
        mkdir(song.c_str(), 0755);
        const char* folders[] = {"patchers", "media", "data", "code", "other"};
        for (const char* f : folders)
            mkdir((song + "/" + f).c_str(), 0755);
        FILE* p = fopen((song + "/Song.kivproj").c_str(), "w");
        if (p) {
            fputs("{}", p);
            fclose(p);
        }
        std::string body(2048, 'k');
        // Starts at 1 because Song.kivproj is the first of the 1,000 files. The remainder spreads
        // the other 999: item7 has 7 % 5 = 2 and lands in data.
        for (int i = 1; i < kFiles; i++) {
            std::string name = song + "/" + folders[i % 5] + "/item" + std::to_string(i) + ".txt";
            if (FILE* f = fopen(name.c_str(), "w")) {
                fwrite(body.data(), 1, body.size(), f);
                fclose(f);
            }
        }
        archive = root + "/Song.kivzip";
        int err = 0;
        zip_t* za = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        // Folder entries go in first, so the bare loop, which walks by index, has made a folder
        // before it opens a file inside it.
        zip_dir_add(za, "Song", 0);
        for (const char* f : folders)
            zip_dir_add(za, (std::string("Song/") + f).c_str(), 0);
        zip_file_add(za, "Song/Song.kivproj",
                     zip_source_file(za, (song + "/Song.kivproj").c_str(), 0, -1), 0);
        for (int i = 1; i < kFiles; i++) {
            std::string inner =
                std::string("Song/") + folders[i % 5] + "/item" + std::to_string(i) + ".txt";
            zip_file_add(za, inner.c_str(),
                         zip_source_file(za, (root + "/" + inner).c_str(), 0, -1), 0);
        }
        // libzip reads the source files only here, so they must stay on disk until the archive is
        // closed.
        zip_close(za);
    }
    ~Fixture() { remove_tree(root); }
};

// The reference: every member read and written to a new file, folders made
// as met, nothing checked.
double bare_libzip(const std::string& archive, const std::string& dest)
{
    mkdir(dest.c_str(), 0755);
    auto t0 = std::chrono::steady_clock::now();
    int err = 0;
    zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY, &err);
    zip_int64_t n = za ? zip_get_num_entries(za, 0) : 0;
    char buf[65536];
    for (zip_int64_t i = 0; i < n; i++) {
        std::string name = dest + "/" + zip_get_name(za, (zip_uint64_t)i, 0);
        if (name.back() == '/') {
            mkdir(name.c_str(), 0755);
            continue;
        }
        int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        zip_file_t* zf = zip_fopen_index(za, (zip_uint64_t)i, 0);
        zip_int64_t got;
        while (zf && fd >= 0 && (got = zip_fread(zf, buf, sizeof buf)) > 0)
            benchmark::DoNotOptimize(write(fd, buf, (size_t)got));
        if (zf)
            zip_fclose(zf);
        if (fd >= 0)
            close(fd);
    }
    if (za)
        zip_discard(za);
    // The clock covers opening and discarding the archive as well as the files, but not the
    // removal below.
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    remove_tree(dest);
    return s;
}

double unkivzip(t_object* zip, const std::string& archive, const std::string& projects,
                bool* failed)
{
    // Filled by the call. If it is still empty afterwards the round counts as failed, just as it
    // does on a non-null result.
    char name[PATH_NAME_SIZE] = "";
    short folder = 0;
    auto t0 = std::chrono::steady_clock::now();
    void* r = object_method(zip, gensym("unkivzip"), archive.c_str(), projects.c_str(), name,
                            &folder);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    *failed |= r != nullptr || !name[0];
    remove_tree(projects);
    return s;
}

void BM_UnkivzipAgainstBareLibzip(benchmark::State& state)
{
    kivzlib_setextensionsfolder(KIV_KIVZLIB_BUNDLE_DIR);
    if (kivzlib_load()) {
        state.SkipWithError("the kivzlib bundle did not load");
        return;
    }
    // Static, so the archive is built only once the bundle has loaded, and is removed at exit.
    static Fixture f;
    auto* zip = (t_object*)object_new(gensym("nobox"), gensym("kivzlib"));
    same_run::Figures figures;
    bool failed = false;
    for (auto _ : state) {
        figures = same_run::in_turns(
            5, [&] { return unkivzip(zip, f.archive, f.root + "/Projects", &failed); },
            [&] { return bare_libzip(f.archive, f.root + "/bare"); });
        // UseManualTime makes this median the reported time; the loop's own time would also hold
        // the reference rounds and the removals.
        state.SetIterationTime(figures.ours);
    }
    object_free(zip);
    if (failed)
        state.SkipWithError("unkivzip refused the archive");
    state.counters["unkivzip_ms"] = figures.ours * 1000;
    state.counters["libzip_ms"] = figures.reference * 1000;
    state.counters["ratio"] = figures.ratio();
}
BENCHMARK(BM_UnkivzipAgainstBareLibzip)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
