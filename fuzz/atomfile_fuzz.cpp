// atomfile_fuzz.cpp: binary atom files (header, then tagged atom records and
// the symbol table they refer to) read into a binbuf from memory, as files
// and file images are, then written back as text.

#include "fuzz_startup.h"
#include "kernel/binbuf_internal.h"
#include "kiv/memory.h"
#include "kiv/objects.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_startup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    t_handle h = fuzz_handle(data, size);
    if (!h)
        return 0;
    auto* b = (t_binbuf*)binbuf_new();
    binbuf_newread(b, "fuzz.kvb", h, (long)size);
    t_handle text = sysmem_newhandle(0);
    long length = 0;
    if (text) {
        binbuf_totext(b, text, &length);
        sysmem_freehandle(text);
    }
    freeobject((t_object*)b);
    sysmem_freehandle(h);
    return 0;
}
