// collective_internal.h: the collective file's byte layout (chunks, header,
// directory) and the writer, for the collective code alone.
#pragma once

#include "kiv/collectives.h"
#include "kiv/sysfile.h"

extern "C" {

// ==== the file format and the writer ====

// Chunk tags and entry types the layout names.
enum : t_fourcc {
    XPC_TAG_HEADER = KIV_FOURCC('k', 'v', '@', 'c'),
    XPC_TAG_DIRECTORY = KIV_FOURCC('d', 'l', 's', 't'),
    XPC_TAG_ENTRY = KIV_FOURCC('d', 'i', 'r', 'e'),
    XPC_TYPE_RESOURCE = KIV_FOURCC('r', 's', 'r', 'c'),
    XPC_TYPE_EXTERNAL = KIV_FOURCC('i', 'L', 'a', 'X'),
    XPC_TYPE_WIN32 = KIV_FOURCC('x', 'd', 'l', 'l'),
    XPC_TYPE_WIN64 = KIV_FOURCC('k', 'v', '6', '4')
};

// Entry data must end below this offset: readers take offsets and sizes as
// signed 32-bit numbers.
enum : uint32_t { XPC_DATA_LIMIT = 0x80000000u };

// Texts in the directory (names, authors) are at most this many bytes.
enum { XPC_TEXT_MAX = 511 };

// A chunk being read. A top-level chunk owns its payload; a sub-chunk is a
// view into its parent's.
typedef struct xpcchunk {
    struct xpcchunk* c_parent;
    unsigned char* c_data;
    uint32_t c_size;      // the whole chunk as stored, header included
    t_fourcc c_tag;
    long c_filepos;       // the payload's file position (top level only)
    uint32_t c_cursor;    // read position within the payload
} t_xpcchunk;

typedef short (*t_xpcchunkfn)(t_xpcoll* x, void* arg);

// ---- writing: each answers 0 or the file layer's error code ----
short xpcoll_writechunkheader(t_xpcoll* x, t_fourcc tag, uint32_t size);
short xpcoll_write32bitchunk(t_xpcoll* x, t_fourcc tag, const int32_t* value);
short xpcoll_writeu32bitchunk(t_xpcoll* x, t_fourcc tag, const uint32_t* value);
short xpcoll_writechunkstring(t_xpcoll* x, t_fourcc tag, const char* text);
short xpcoll_write64bit(t_xpcoll* x, const uint64_t* value);
short xpcoll_writeheader(t_xpcoll* x, uint64_t diroffset);
short xpcoll_writechunk(t_xpcoll* x, t_fourcc tag, t_xpcchunkfn fn, void* arg);
short xpcoll_writedirentry(t_xpcoll* x, t_xpcentry* e);
short xpcoll_writeentry(t_xpcentry* e, t_xpcoll* x);
short xpcoll_writedirchunk(t_xpcoll* x);
short xpcoll_writedirectory(t_xpcoll* x);

// ---- reading ----
t_xpcchunk* xpcoll_newchunk(t_xpcchunk* parent);
void xpcoll_freechunk(t_xpcchunk* c);
t_fourcc xpcoll_chunktype(const t_xpcchunk* c);
// Reads the next chunk of the file (parent null) or of the parent into out:
// 0, or -1 at the end or when the chunk is damaged.
short xpcoll_getchunk(t_xpcoll* x, t_xpcchunk* parent, t_xpcchunk* out);
short xpcoll_get32bit(t_xpcoll* x, t_xpcchunk* parent, uint32_t* out);
short xpcoll_getchunk32bit(t_xpcchunk* c, uint32_t* out);
short xpcoll_getchunk64bit(t_xpcchunk* c, uint64_t* out);
// dest holds XPC_TEXT_MAX + 1 bytes.
short xpcoll_getchunkstring(t_xpcchunk* c, char* dest);
short xpcoll_seek(t_xpcoll* x, long offset);
short xpcoll_seekto(t_xpcoll* x, long offset);
short xpcoll_readheader(t_xpcoll* x, uint64_t* diroffset);
short xpcoll_loaddirectory(t_xpcoll* x);
short xpcoll_resdirectory(t_xpcoll* x);
short xpcoll_restypedirectory(t_xpcoll* x, t_fourcc restype);
const char* xpcoll_debugtypestring(t_fourcc type);

// ---- entries ----
// A cleared entry (merge action 2) owned by the collective; null when
// memory runs out.
t_xpcentry* xpcentry_new(t_xpcoll* x);
// The lookup form of a name: ASCII letters lower-cased, cut to 511 bytes.
t_symbol* xpcentry_lookupname(const char* name);

// ---- writing a collective ----
short xpcoll_beginwrite(const char* name, short path, t_xpcoll** out);
short xpcoll_beginwritetofilehandle(const char* name, short path, t_filehandle fh, t_xpcoll** out);
// Writes the directory and closes the file: 0, or the first error any step
// of the write met (the target is then left as it was).
short xpcoll_endwrite(t_xpcoll* x);
short xpcoll_addfile(t_xpcoll* x, const char* filename, const char* entryname, short path,
                     t_fourcc type, uint32_t moddate, long flags);
t_xpcentry* xpcoll_addfilehandle(t_xpcoll* x, const char* entryname, t_filehandle src,
                                 t_fourcc type, uint32_t moddate, long flags);
t_xpcentry* xpcoll_addhandle(t_xpcoll* x, t_handle h, const char* entryname, t_fourcc type,
                             t_fourcc restype, long resid, long flags, uint32_t moddate);
short xpcoll_addentry(t_xpcoll* x, const char* name, t_fourcc type, t_filehandle fh,
                      uint32_t offset);
short xpcoll_addresfile(t_xpcoll* x, const char* name, short path, long ignored, uint32_t moddate);
short xpcoll_addmachoextern(t_xpcoll* x, const char* bundlename, short path, uint32_t moddate,
                            long flags);
short xpcoll_zipmachoextern(t_xpcoll* x, const char* bundlename, short path, uint32_t moddate,
                            long flags);
void xpcoll_addmachoresources(t_xpcoll* x, const char* bundlename, const char* basename, short path,
                              uint32_t moddate, long flags);
void xpcoll_addwinextern(t_xpcoll* x, const char* basename, long flags, t_fourcc type);
short xpcoll_copyentry(t_xpcentry* e, t_xpcoll* dest);
void xpcoll_duplicate(t_xpcoll* x, t_xpcoll* dest);
// The first error a write through this collective met; 0 when none.
short xpcoll_writeerror(t_xpcoll* x);

// ---- the outside zip class ----
// Makes sure the "kivzlib" class is registered, loading its bundle from the
// application's extensions folder the first time: 0, or -1 when it cannot be.
short kivzlib_load(void);
// Where kivzlib_load looks for "kivzlib.kvo" instead (tests name the build's
// own); null restores the application's extensions folders.
void kivzlib_setextensionsfolder(const char* folder);

}  // extern "C"

// ==== loading collective contents and externals ====
extern "C" {

void xpcoll_loadpatchers(t_xpcoll* x, short argc, t_atom* argv);
// The two passes of a load, one entry each: start-up texts, then the
// entries marked to load on open.
long xpcoll_initload(t_xpcentry* e, t_xpcoll* x);
long xpcoll_findload(t_xpcentry* e, t_xpcoll* x);
// The loaded object (or what the client callback answered), null on failure.
void* xpcoll_loadentry(t_xpcoll* x, t_xpcentry* e);

// Resources and "java" files copied out before anything loads.
void xpcoll_copyassets(t_xpcoll* x);
void xpcoll_copyresources(t_xpcoll* x);
void xpcoll_copyjavastuff(t_xpcoll* x);
long xpcoll_findrsrc(t_xpcentry* e, t_xpcoll* x);
long xpcoll_findjava(t_xpcentry* e, t_xpcoll* x);
void xpcoll_copyrsrcentry(t_xpcoll* x, t_xpcentry* e);

// An external stored in the collective of that volume, rebuilt in the shared
// temporary folder and loaded: the loader's result, or -1 when the
// collective holds no such external or it cannot be rebuilt.
short xpcoll_extload(const char* name, t_symbol* classname, short path);
short xpcoll_machoload(t_xpcoll* x, t_xpcentry* e, const char* lowername, const char* name,
                       t_symbol* classname);
short xpcoll_external_load(const char* filename, short path, t_symbol* classname);
// Rebuilds the bundle named filename in the folder, from its zip or else
// from its pieces: 0; -1 without an executable or when any file or folder
// of the bundle could not be made (what was made is taken away again); or
// the status of opening the entry. Names that are not one plain file name
// are refused (-1).
short xpcoll_writemachoextern(t_xpcoll* x, t_xpcentry* e, const char* entryname,
                              const char* filename, short folder, short setdate);
// 1 when the stored zip was unpacked into the folder, else 0.
short xpcoll_unzipmachoextern(t_xpcoll* x, const char* filename, short folder);

// Entries whose lookup name contains the text, in list order, in an array
// the caller frees with sysmem_freeptr (none allocated when there are none).
void xpcoll_getmatchingentries(t_xpcoll* x, t_symbol* text, t_xpcentry*** out, long* count);
long xpcoll_countmatchingentries(t_xpcoll* x, t_symbol* text);
long xpcoll_copymatchingentries(t_xpcoll* x, t_symbol* text, t_xpcentry** out, long room);

// Old code-fragment externals: none can load here, so 0.
short xpcoll_resextload(t_xpcoll* x, long ignored, t_symbol* classname);

}  // extern "C"

// ---- shared by writing and loading externals ----
#include <string>
// The bundle name without its external suffix.
std::string xpcoll_external_base(const char* bundlename);
// The real folder of a path ID; false when it has none.
bool xpcoll_folder_path(short path, std::string* out);
