// project_fuzz.cpp: project files: JSON text read into a dictionary, read
// into a new project (its search path, its items), written back and freed.

#include <string>

#include "browser/project.h"
#include "fuzz_startup.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "object/dictionary_internal.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_startup();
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
    // No folder of its own and nothing opened: the input reaches no file.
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
