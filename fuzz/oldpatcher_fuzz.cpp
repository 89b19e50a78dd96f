// oldpatcher_fuzz.cpp: old patcher text (outside input) read with the old
// atom reader, kept to the patcher receivers by the clipboard's filter, and
// pasted into a fresh patcher, which is then freed with whatever it built.

#include <cstring>

#include "fuzz_startup.h"
#include "kiv/binbuf.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatchercontroller.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kernel/message_text_internal.h"
#include "patcher/oldtext_internal.h"
#include "patcher/patcher_internal.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_startup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    void* b = binbuf_new();
    if (!b)
        return 0;
    t_handle h = sysmem_newhandle((long)size);
    if (h && size)
        memcpy(*h, data, size);
    long old = cmdlex_setoldreadatom(1);
    if (h)
        binbuf_text(b, h, (long)size);
    cmdlex_setoldreadatom(old);
    if (h)
        sysmem_freehandle(h);
    void* kept = oldtext_filterbinbuf(b);
    freeobject(static_cast<t_object*>(b));
    if (!kept)
        return 0;
    auto* p =
        static_cast<t_object*>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
    if (p) {
        jpatcher_pastefrombinbuf(p, kept, 1);
        object_free(p);
    }
    freeobject(static_cast<t_object*>(kept));
    return 0;
}
