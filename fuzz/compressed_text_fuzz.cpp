// compressed_text_fuzz.cpp: compressed patcher text (the framed form that
// the clipboard and signed texts carry, and the headless form) through the
// recognizer and the decompressors.

#include <string>

#include "fuzz_startup.h"
#include "kiv/memory.h"
#include "object/compression_internal.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_startup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The decompressors are handed text with its length, seldom terminated.
    const char* text = reinterpret_cast<const char*>(data);
    long length = (long)size;
    compression_istextcompressedjson(text, length);
    for (int headless = 0; headless < 2; headless++) {
        t_handle h = sysmem_newhandle(0);
        if (!h)
            return 0;
        if (headless)
            compression_decompressjson_headless(text, length, h);
        else
            compression_decompressjson(text, length, h);
        sysmem_freehandle(h);
    }
    return 0;
}
