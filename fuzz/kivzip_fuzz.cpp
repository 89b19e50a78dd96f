// kivzip_fuzz.cpp: any bytes as a zipped project unpacked with "unkivzip"
// into a projects folder inside a scratch folder. Whatever the archive
// holds, nothing may appear outside the scratch folder, and a refused
// archive leaves the projects folder as it was.

#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_startup.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/symbols.h"
#include "kivzlib_class.h"

namespace {

std::string s_root, s_scratch;
t_object* s_zip = nullptr;

int remove_one(const char* p, const struct stat*, int, struct FTW*) { return remove(p); }

void remove_root() { nftw(s_root.c_str(), remove_one, 16, FTW_DEPTH | FTW_PHYS); }

// The names in a folder but "." and "..".
long count_in(const std::string& folder, std::string* first)
{
    long n = 0;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (name == "." || name == "..")
                continue;
            if (!n && first)
                *first = name;
            n++;
        }
        closedir(d);
    }
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_startup();
    char pattern[] = "/tmp/kivzipfuzzXXXXXX";
    if (!mkdtemp(pattern))
        abort();
    s_root = pattern;
    s_scratch = s_root + "/scratch";
    mkdir(s_scratch.c_str(), 0755);
    atexit(remove_root);
    if (kivzlib_classinit())
        abort();
    s_zip = (t_object*)object_new(gensym("nobox"), gensym("kivzlib"));
    if (!s_zip)
        abort();
    // Small bounds keep a bomb from filling the disk while the checks stay
    // the same.
    object_method(s_zip, gensym("setunkivziplimits"), (void*)(long)2000, (void*)(long)(4 << 20));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string archive = s_scratch + "/in.kivzip";
    std::string projects = s_scratch + "/Projects";
    if (FILE* f = fopen(archive.c_str(), "wb")) {
        fwrite(data, 1, size, f);
        fclose(f);
    }
    char name[PATH_NAME_SIZE] = "";
    short folder = 0;
    void* failed = object_method(s_zip, gensym("unkivzip"), archive.c_str(), projects.c_str(),
                                 name, &folder);
    std::string first;
    // The scratch folder is all there is beside the fuzzer's own root.
    if (count_in(s_root, &first) != 1 || first != "scratch")
        abort();
    // A refusal takes away the projects folder it made; a success leaves one
    // new folder holding the project file it names.
    long made = count_in(projects, nullptr);
    if (failed ? made != 0 : (made != 1 || !name[0]))
        abort();
    nftw(projects.c_str(), remove_one, 16, FTW_DEPTH | FTW_PHYS);
    unlink(archive.c_str());
    return 0;
}
