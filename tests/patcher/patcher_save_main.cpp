// patcher_save_main.cpp: reads a patcher file and writes it again in a
// process of its own, so a test can hold what two runs write side by side.
//   patcher_save_run BLOCKS IN OUT
// BLOCKS 16-byte blocks are taken before the start-up, so every symbol the
// start-up interns lies elsewhere than in a run with another count, whatever
// the address space's randomisation does. The program prints the slot walk
// of the object box class's attribute table, which tells the runs apart.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/startup.h"
#include "kiv/kernel.h"
#include "patcher/patcher_internal.h"
#include "support/private_home.h"

namespace {

// Kept, not freed: the blocks are there to move what comes after them.
void* s_shift = nullptr;

short file_in(const char* full, char* name)
{
    short path = 0;
    if (path_frompotentialpathname(full, &path, name))
        return 0;
    return path;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    long blocks = std::atol(argv[1]);
    if (blocks > 0)
        s_shift = std::malloc((size_t)blocks * 16);
    private_home::enter();
    kiv_startup_headless();

    char name[PATH_NAME_SIZE];
    short path = file_in(argv[2], name);
    t_dictionary* file = nullptr;
    if (!path || dictionary_read(name, path, &file) || !file)
        return 3;
    t_object* inner = nullptr;
    if (dictionary_getdictionary(file, gensym("patcher"), &inner) || !inner)
        return 4;
    t_atom a;
    atom_setobj(&a, inner);
    auto* patcher = (t_object*)object_new_typed(gensym("nobox"), gensym("jpatcher"), 1, &a);
    if (!patcher)
        return 5;
    t_dictionary* written = dictionary_new();
    if (jpatcher_appendtodictionary(patcher, written))
        return 6;
    path = file_in(argv[3], name);
    if (!path || dictionary_write(written, name, path))
        return 7;

    t_class* c = class_findbyname(gensym("box"), gensym("newobj"));
    long count = 0;
    t_symbol** keys = nullptr;
    if (c && c->c_attributes && !hashtab_getkeys(c->c_attributes, &count, &keys))
        for (long i = 0; i < count; i++)
            std::printf("%s ", keys[i]->name);
    std::printf("\n");
    if (keys)
        sysmem_freeptr(keys);
    object_free(written);
    object_free(patcher);
    object_free(file);
    std::fflush(stdout);
    return 0;
}
