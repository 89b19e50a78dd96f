// json_files.cpp: dictionaries to and from JSON files. A file is written
// beside its old self and renamed over it, so a failed write never leaves
// half a patcher behind.

#include <cstdio>
#include <cstring>
#include <string>

#include "files/fileref_internal.h"
#include "kiv/dictionary.h"
#include "kiv/json.h"
#include "kiv/kernel.h"
#include "kiv/paths.h"
#include "object/dictionary_internal.h"
#include "object/json_internal.h"
#include "platform/printable.h"

namespace {

constexpr t_fourcc kJsonType = KIV_FOURCC('J', 'S', 'O', 'N');
constexpr long kNativeLineBreaks = 1;

// A name with folders in it under path ID 0 stands for its own folder,
// whose ID the read needs.
struct Place {
    short path;
    const char* name;
    char leaf[2048];
};

void place_resolve(Place* w, const char* filename, short path)
{
    w->path = path;
    w->name = filename;
    short resolved = 0;
    if (path == 0 && path_namehasseparators(filename, nullptr) &&
        path_frompotentialpathname(filename, &resolved, w->leaf) == 0 && w->leaf[0]) {
        w->path = resolved;
        w->name = w->leaf;
    }
}

}  // namespace

extern "C" KIV_API long dictionary_write(struct _dictionary* d, const char* filename, short path)
{
    if (!d || !filename || !*filename)
        return -1;
    jsonwriter_initclass();
    auto* w = static_cast<t_jsonwriter*>(object_new(gensym("nobox"), gensym("jsonwriter")));
    if (!w)
        return -1;
    jsonwriter_writedictionary(w, reinterpret_cast<t_object*>(d));
    t_handle text = nullptr;
    jsonwriter_getoutput(w, &text);

    // Written whole beside the file and renamed over it, keeping the file's
    // mode and a link of that name.
    t_filehandle fh = nullptr;
    long err = path_openreplacement(&fh);
    if (!err)
        err = path_closereplacement(fh, (short)sysfile_writetextfile(fh, text, kNativeLineBreaks), filename,
                                    path, kJsonType);
    if (err) {
        object_error(nullptr, "error %ld writing %s", err, printable_text(filename).c_str());
    }
    object_free(w);
    return err;
}

extern "C" KIV_API long dictionary_read(const char* filename, short path, struct _dictionary** d)
{
    if (!d)
        return -1;
    *d = nullptr;
    if (!filename)
        return -1;
    Place where;
    place_resolve(&where, filename, path);
    t_filehandle fh;
    if (short err = path_opensysfile(where.name, where.path, &fh, READ_PERM))
        return err;
    t_handle text = sysmem_newhandle(0);
    if (!text) {
        sysfile_close(fh);
        return -1;
    }
    t_kiv_err err = sysfile_readtextfile(fh, text, 0, 0);
    sysfile_close(fh);
    if (err) {
        object_error(nullptr, "dictionary_read: error %ld reading %s", (long)err, printable_text(filename).c_str());
        sysmem_freehandle(text);
        return err;
    }
    jsonreader_initclass();
    auto* reader = static_cast<t_jsonreader*>(object_new(gensym("nobox"), gensym("jsonreader")));
    if (!reader) {
        sysmem_freehandle(text);
        return -1;
    }
    t_atom result;
    long rc = jsonreader_parse_len(reader, *text, sysmem_handlesize(text), &result);
    if (rc) {
        char state[512];
        jsonreader_statestring(reader, state, sizeof state);
        // The system log names the place but never shows the file's content.
        cpost("dictionary_read error in %s:\n", filename);
        cpost("%s: line=%ld, char=%ld", state, (long)reader->line, (long)reader->column);
        cpost("\n");
        object_error(nullptr, "dictionary_read: error in %s: %s: line=%ld, char=%ld", printable_text(filename).c_str(),
                     state, (long)reader->line, (long)reader->column);
    } else if (result.type == A_OBJ && result.value.w_obj &&
               object_class(result.value.w_obj) == g_dictionary_class) {
        *d = reinterpret_cast<t_dictionary*>(result.value.w_obj);
    } else {
        // An array holds no dictionary to hand back: success would leave the
        // caller with a null one.
        if (result.type == A_OBJ && result.value.w_obj)
            object_free(result.value.w_obj);
        object_error(nullptr, "dictionary_read: %s holds no dictionary", printable_text(filename).c_str());
        rc = -1;
    }
    object_free(reader);
    sysmem_freehandle(text);
    return rc;
}
