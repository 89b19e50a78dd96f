// yaml_fuzz.cpp: YAML text through the "yaml" class's buffer reader into a
// dictionary, and the dictionary written back by its writer.

#include <string>

#include "fuzz_startup.h"
#include "kiv/kernel.h"
#include "yaml_codec.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_startup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    struct _dictionary* d = nullptr;
    if (yaml_codec_read(reinterpret_cast<const char*>(data), size, "fuzz", nullptr, &d) == 0 && d) {
        std::string text;
        yaml_codec_write(d, &text);
        object_free(d);
    }
    return 0;
}
