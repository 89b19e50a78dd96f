// project_fuzz.cpp: project files: JSON text read into a dictionary, read
// into a new project (its search path, its items), written back and freed.
//
// Every folder an input names is moved into a scratch folder of the
// harness's own first: a search-path row of ".." or "/" walked recursively
// would otherwise read the whole disk, which is no fault of the reader.

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "browser/project.h"
#include "fuzz_startup.h"
#include "kiv/atomarray.h"
#include "kiv/dictionary.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "object/dictionary_internal.h"

namespace {

std::string s_scratch;

// The scratch folder, in the home fuzz_startup gave the process, with a few
// folders for search-path rows to find.
void scratch_make()
{
    const char* home = getenv("HOME");
    s_scratch = std::string(home ? home : "/nonexistent") + "/project-scratch";
    mkdir(s_scratch.c_str(), 0700);
    for (const char* sub : {"/tmp", "/lib", "/lib/sub", "/media"})
        mkdir((s_scratch + sub).c_str(), 0700);
}

// The name's parts with every separator, ".", ".." and "~" left out, so
// that the result can only lead down from where it is put.
std::string kept_inside(const std::string& name)
{
    std::string out, part;
    auto take = [&] {
        if (!part.empty() && part != "." && part != ".." && part != "~")
            out += (out.empty() ? "" : "/") + part;
        part.clear();
    };
    for (char c : name) {
        if (c == '/' || c == '\\' || c == ':')
            take();
        else
            part += c;
    }
    take();
    return out;
}

bool names_folder(t_symbol* key)
{
    return key == gensym("path") || key == gensym("bootpath") ||
           key == gensym("projectrelativepath");
}

void keep_paths_inside(t_dictionary* d, int depth);

void keep_value_inside(t_dictionary* d, t_symbol* key, int depth)
{
    t_atom a;
    if (dictionary_getatom(d, key, &a))
        return;
    t_object* o = atom_gettype(&a) == A_OBJ ? (t_object*)atom_getobj(&a) : nullptr;
    if (o && object_classname(o) == gensym("dictionary")) {
        keep_paths_inside((t_dictionary*)o, depth + 1);
        return;
    }
    if (o && object_classname(o) == gensym("atomarray")) {
        long ac = 0;
        t_atom* av = nullptr;
        atomarray_getatoms((t_atomarray*)o, &ac, &av);
        for (long i = 0; i < ac; i++) {
            t_object* e = atom_gettype(av + i) == A_OBJ ? (t_object*)atom_getobj(av + i) : nullptr;
            if (e && object_classname(e) == gensym("dictionary"))
                keep_paths_inside((t_dictionary*)e, depth + 1);
        }
        return;
    }
    if (!names_folder(key))
        return;
    const char* text = nullptr;
    if (dictionary_entryisstring(d, key))
        dictionary_getstring(d, key, &text);
    else if (atom_gettype(&a) == A_SYM)
        text = atom_getsym(&a)->name;
    if (!text)
        return;
    std::string inside = kept_inside(text);
    if (key != gensym("projectrelativepath"))
        inside = s_scratch + (inside.empty() ? "" : "/" + inside);
    dictionary_appendstring(d, key, inside.c_str());
}

// The reader takes folders from four levels down at most ("contents",
// category, item, "singleton"); deeper ones are left as they are.
void keep_paths_inside(t_dictionary* d, int depth)
{
    long n = 0;
    t_symbol** keys = nullptr;
    if (!d || depth > 8 || dictionary_getkeys(d, &n, &keys))
        return;
    for (long i = 0; i < n; i++)
        keep_value_inside(d, keys[i], depth);
    dictionary_freekeys(d, n, keys);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_startup();
    scratch_make();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    t_dictionary* d = dictionary_fromjson(text.c_str());
    if (!d)
        return 0;
    keep_paths_inside(d, 0);
    // No folder of its own and nothing opened: the input reaches no file
    // outside the scratch folder.
    auto* p = (t_project*)object_new(gensym("nobox"), gensym("project"), gensym("Fuzz"), (long)0,
                                     (long)1);
    if (p) {
        project_deserialize(p, d);
        if (t_dictionary* back = project_serialize(p, nullptr))
            object_free(back);
        object_free(p);
    }
    object_free(d);
    return 0;
}
