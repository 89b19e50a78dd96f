// clipboard_fuzz.cpp: clipboard text (outside input) through the clipboard
// object: the type tests, the object count, the copy text, the JSON reading
// with its decompression, and the old-text reading with the filter that
// keeps its messages to the patcher receivers. Patcher JSON is then pasted
// into a patcher through the editing controller, undone and redone.
// Evaluating old text is left out: its messages run patcher methods that
// open windows and load files by name.

#include <string>

#include "fuzz_startup.h"
#include "kiv/binbuf.h"
#include "kiv/jpatchercontroller.h"
#include "kiv/memory.h"
#include "patcher/clipboard_internal.h"
#include "patcher/patcher_internal.h"
#include "toolkit/systemclip.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_startup();
    systemclip_usememory(1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    systemclip_puttext(reinterpret_cast<const char*>(data), (long)size);
    long types = jclipboard_datatypes();
    t_clipboard* clip = clipboard_new();
    if (!clip)
        return 0;
    clipboard_objectcount(clip);
    t_handle copied = sysmem_newhandle(0);
    clipboard_getcopytext(clip, copied);
    sysmem_freehandle(copied);

    for (long header = 0; header < 2; header++) {
        void* b = binbuf_new();
        long flag = header;
        if (b && !clipboard_tobinbuf(clip, b, &flag)) {
            t_handle text = sysmem_newhandle(0);
            long length = 0;
            binbuf_totext(b, text, &length);
            sysmem_freehandle(text);
        }
        if (b)
            freeobject(static_cast<t_object*>(b));
    }

    t_dictionary* d = nullptr;
    if (!clipboard_todictionary(clip, &d) && d) {
        if (types & CLIPBOARD_JSON) {
            t_object* p = static_cast<t_object*>(
                object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
            if (p) {
                t_object* c = reinterpret_cast<t_jpatcher*>(p)->controller;
                jpatchercontroller_pastefromdictionary(c, d, 83);
                jpatchercontroller_undo(c);
                jpatchercontroller_redo(c);
                object_free(p);
            }
        }
        object_free(d);
    }
    object_free(clip);
    return 0;
}
