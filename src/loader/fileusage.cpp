// fileusage.cpp: the file-usage declarations an object makes when the files
// a patcher needs are gathered, and the standalone builder's entry points.
// Each declaration appends one "#CX" message to the caller's list; the
// dependency scanner binds "#CX" to itself and evaluates the list.

#include <cstring>

#include "files/file_platform.h"
#include "kiv/binbuf.h"
#include "kiv/dispatch.h"
#include "kiv/fileformats.h"
#include "kiv/fileops.h"
#include "kiv/locate.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/strings.h"
#include "kiv/symbols.h"
#include "loader/loader_internal.h"

namespace {

// Names are copied at most this long before the search, as the scanner has
// always received them.
const long kSearchNameBytes = 512;

t_symbol* cx() { return gensym("#CX"); }

// The name and folder a declaration reports: with a folder given, only the
// name's last component; without one, the name located on the search path
// and the folder it was found in (0 when it is found nowhere).
void prepare(const char* name, short path, char* out, short* outpath)
{
    out[0] = 0;
    *outpath = path;
    if (!name)
        return;
    if (path) {
        path_lastname(name, out);
        return;
    }
    strncpy_zero(out, name, kSearchNameBytes);
    short found = 0;
    t_fourcc type = 0;
    if (locatefile_extended(out, &found, &type, nullptr, 0) != 0)
        found = 0;
    *outpath = found;
}

}  // namespace

extern "C" KIV_API void fileusage_addfile(void* list, long flags, const char* name, short path)
{
    if (!list)
        return;
    char prepared[PATH_NAME_SIZE];
    short folder = 0;
    prepare(name, path, prepared, &folder);
    binbuf_vinsert(list, "sslsl", cx(), gensym("addfile"), (int)flags, gensym(prepared), (int)folder);
}

extern "C" void fileusage_addfiletype(void* list, long flags, const char* name, short path, t_fourcc type)
{
    if (!list)
        return;
    char prepared[PATH_NAME_SIZE];
    short folder = 0;
    prepare(name, path, prepared, &folder);
    binbuf_vinsert(list, "sslsls", cx(), gensym("addfiletype"), (int)flags, gensym(prepared),
                   (int)folder, fileformat_filetypetosym(type, nullptr));
}

extern "C" KIV_API void fileusage_addfilename(void* list, long flags, const char* name)
{
    if (list)
        binbuf_vinsert(list, "ssls", cx(), gensym("addfilename"), (int)flags, gensym(name ? name : ""));
}

extern "C" KIV_API void fileusage_addpathname(void* list, long flags, const char* pathname)
{
    if (list)
        binbuf_vinsert(list, "ssls", cx(), gensym("addpathname"), (int)flags,
                       gensym(pathname ? pathname : ""));
}

extern "C" KIV_API void fileusage_copyfolder(void* list, const char* name, long recursive)
{
    if (list)
        binbuf_vinsert(list, "sssl", cx(), gensym("copyfolder"), gensym(name ? name : ""), (int)recursive);
}

extern "C" KIV_API void fileusage_makefolder(void* list, const char* name)
{
    if (list)
        binbuf_vinsert(list, "sss", cx(), gensym("makefolder"), gensym(name ? name : ""));
}

// ---- the standalone builder ----

extern "C" KIV_API void appbuilder_register(const char*, method) {}

extern "C" KIV_API void appbuilder_keyword(t_symbol*, t_symbol*) {}

extern "C" KIV_API void appbuilder_enabledatabase(short folder)
{
    short init = 0;
    if (short err = path_getpath(folder, "init", &init)) {
        error("error %d creating init folder", err);
        return;
    }
    static const char kText[] = "kiv db.enable 1;\n";
    // Made whole in place of an older one, which a write that fails leaves
    // as it was.
    if (short err = path_replacefilecontent("database.txt", init, kText, (long)strlen(kText),
                                            KIV_FOURCC('T', 'E', 'X', 'T')))
        error("error %d creating database init file", (int)err);
}

extern "C" KIV_API void appbuilder_copyextensions(short folder)
{
    short extensions = 0;
    char name[PATH_NAME_SIZE];
    short err = path_frompathname("Wbt:/extensions", &extensions, name);
    // A name left over means "extensions" is a file, not a folder.
    if (!err && name[0])
        err = FILE_ERR_NOTFOUND;
    if (err) {
        error("error %d locating extensions folder", err);
        return;
    }
    short copied = 0;
    if ((err = path_copyfolder(extensions, folder, "extensions", 1, &copied)))
        error("error %d copying extensions folder", err);
}

extern "C" KIV_API long vstplug_load(void) { return 0; }
