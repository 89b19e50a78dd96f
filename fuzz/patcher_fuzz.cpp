// patcher_fuzz.cpp: patcher files: JSON text read into a dictionary and a
// patcher made from it, with its boxes, cords and subpatchers, then freed.

#include "fuzz_startup.h"
#include "kiv/loader.h"
#include "kiv/objects.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_startup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    t_object* p = jpatcher_load_frombuffer("fuzz.kivpat", 0, reinterpret_cast<const char*>(data),
                                           (long)size, 0, nullptr);
    if (p)
        object_free(p);
    return 0;
}
