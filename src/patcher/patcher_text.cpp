// patcher_text.cpp: a patcher's text in memory, as a patcher file holds it:
// its dictionary through the patcher dictionary writer, then the JSON
// writer. A collective's patcher entries are this text; files are never
// written from it here.

#include <cstring>

#include "kiv/kernel.h"
#include "kiv/dictionary.h"
#include "kiv/jpatcher.h"
#include "kiv/memory.h"
#include "object/json_internal.h"
#include "patcher/patcher_internal.h"

extern "C" KIV_API long jpatcher_savetohandle(t_object* p, void* handle)
{
    auto* out = static_cast<t_handle*>(handle);
    if (out)
        *out = nullptr;
    if (!out || !p || !jpatcher_is_patcher(p))
        return -1;
    t_dictionary* d = dictionary_new();
    if (!d)
        return -1;
    long err = jpatcher_appendtodictionary(p, d);
    t_jsonwriter* writer = err ? nullptr : jsonwriter_new();
    t_handle text = nullptr;
    if (!err && writer) {
        err = jsonwriter_writedictionary(writer, reinterpret_cast<t_object*>(d));
        if (!err)
            err = jsonwriter_getoutput(writer, &text);
        if (!err && text && *text) {
            // Taken from the writer, and cut to the text: a file holds no
            // terminator, and an entry holds what the file would.
            jsonwriter_detachoutput(writer, 1);
            err = sysmem_resizehandle(text, (long)strlen(*text));
        } else {
            text = nullptr;
            err = -1;
        }
    } else {
        err = -1;
    }
    if (writer)
        object_free(writer);
    object_free(d);
    if (err) {
        if (text)
            sysmem_freehandle(text);
        return err;
    }
    *out = text;
    return 0;
}
