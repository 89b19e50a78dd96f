// fileref_internal.h: the file reference, a cached description of one item,
// the folder listing state, and the record-level forms of the file functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "files/paths_internal.h"
#include "kiv/fileinfo.h"
#include "kiv/fileops.h"

extern "C" {

// fileref flags.
enum {
    FILEREF_FOLDER = 1,     // the item is a folder
    FILEREF_PACKAGE = 2,    // a folder treated as one file
    FILEREF_TYPEFINAL = 4   // f_type will not change again
};

// File-like state.
enum { FILEREF_UNDETERMINED = 0, FILEREF_ISPACKAGE = 1, FILEREF_PLAINFILE = 2 };

typedef struct fileref {
    uint64_t f_flags;
    short f_parent;        // 0 until computed
    t_fsref f_ref;
    t_symbol* f_name;      // null until known
    t_fourcc f_type;
    t_fourcc f_creator;    // 0 for folders
    uint64_t f_filelike;
    int64_t f_created;     // 0: dates and size not read yet
    int64_t f_modified;
    int64_t f_accessed;
    int64_t f_size;
} t_fileref;

// What the catalogue gives of an item in one read.
typedef struct fileref_catinfo {
    long c_isfolder;
    long c_isalias;
    t_fourcc c_type;       // no Finder types here: always 0
    t_fourcc c_creator;
    uint32_t c_finderflags;
    int64_t c_created, c_modified, c_accessed, c_size;
} t_fileref_catinfo;

// Reads the catalogue of a reference (lstat, creation time where the disk has one).
short fileref_readcatinfo(const t_fsref* ref, t_fileref_catinfo* out);

long fileref_fromfsref(t_fileref* f, const t_fsref* ref);
long fileref_fromfsref_no_alias_resolution(t_fileref* f, const t_fsref* ref);
long fileref_fromfsref_catinfo(t_fileref* f, const t_fsref* ref, const t_fileref_catinfo* cat,
                               const char* name, const t_pathobject* folder);
long fileref_fromfsref_catinfo_no_alias_resolution(t_fileref* f, const t_fsref* ref,
                                                   const t_fileref_catinfo* cat, const char* name,
                                                   const t_pathobject* folder);
long fileref_fromfsref_catinfo_doit(t_fileref* f, const t_fsref* ref, const t_fileref_catinfo* cat,
                                    const char* name, const t_pathobject* folder, long resolve);
long pathobject_tofileref(const t_pathobject* p, t_fileref* f);
long pathobject_getfileref_name(const t_pathobject* p, const char* name, t_fileref* f);
long pathobject_getfileref_name_no_alias_resolution(const t_pathobject* p, const char* name,
                                                    t_fileref* f);
long pathobject_getfileref_name_doit(const t_pathobject* p, const char* name, t_fileref* f,
                                     long resolve);
long fileref_fromstring(t_fileref* f, const char* pathname);
long fileref_frompath(t_fileref* f, short path, const char* name);

const char* fileref_getname(t_fileref* f);
long fileref_getparent(t_fileref* f, t_pathobject* parent);
short fileref_getparentpath(t_fileref* f);
long fileref_isfolder(const t_fileref* f);
long fileref_ispackage(t_fileref* f);
void fileref_forcepackage(t_fileref* f, long on);
t_fourcc fileref_getfiletype(t_fileref* f, long sniff);
long fileref_getdatesandsize(const t_fileref* f, int64_t* modified, int64_t* accessed,
                             int64_t* created, int64_t* size);
long fileref_getdates(const t_fileref* f, int64_t* modified, int64_t* accessed, int64_t* created);
long fileref_getsize(const t_fileref* f, int64_t* size);
// A date of 0 is left as it is.
long fileref_setdates(const t_fileref* f, int64_t modified, int64_t accessed, int64_t created);
long fileref_resolvealias(t_fileref* f, long chains, long* isfolder, long* wasalias);
long fileref_tofsref(const t_fileref* f, t_fsref* ref);

short path_resolvefile_pack(char* name, short path, short* outpath, long packagetest);
long pathobject_getfileref_potential(void);

long pathobject_getfileinfo(const t_pathobject* p, const char* name, t_fileinfo* info,
                            const t_fourcc* typelist, short numtypes, short sniff);
long pathobject_isfolder(const t_pathobject* p);
long pathobject_getfilesize(const t_pathobject* p, const char* name, int64_t* size);
long pathobject_getfilecreationdate(const t_pathobject* p, const char* name, int64_t* date);
long pathobject_getfilemoddate(const t_pathobject* p, const char* name, int64_t* date);
long pathobject_setfilemoddate(const t_pathobject* p, const char* name, int64_t date);
long pathobject_getfiledatesandsize(const t_pathobject* p, const char* name, int64_t* creation,
                                    int64_t* modification, int64_t* access, int64_t* size);
long pathobject_getmoddate(const t_pathobject* p, int64_t* date);
long pathobject_setfileinfo(const t_pathobject* p, const char* name, const t_fileinfo* info);
long pathobject_setfilealias(const t_pathobject* p, const char* name, long on);

// ---- folder listing ----
struct folderstate {
    t_fileref s_ref;        // the item returned last
    t_pathobject s_folder;
    long s_index;           // items returned plus one
    long s_subfolders;
    void* s_iterator;       // opened by the first request
};

// A listing flag of our own, beside those of fileops.h: entries the disk
// says are plain files (or pipes, sockets, devices) are passed over without
// reading them, for walks that want only the folders.
enum { PATH_LIST_FOLDERSONLY = 0x10000 };

short folderstate_getfileref_first(t_folderstate* s, long flags);
short folderstate_getfileref_next(t_folderstate* s, long flags);
void folderstate_getfileref_close(t_folderstate* s);
short path_foldernextfile_imp(t_folderstate* s, t_fourcc* type, char* name, long flags);

// ---- record-level file and folder operations ----
short pathobject_createfile(const t_pathobject* p, const char* name, t_fourcc type, t_filehandle* fh);
short pathobject_openfile(const t_pathobject* p, const char* name, t_filehandle* fh, short perm);
short pathobject_createresfile(const t_pathobject* p, const char* name, t_fourcc type, t_filehandle* fh);
short pathobject_openresfile(const t_pathobject* p, const char* name, t_filehandle* fh, short perm);
short pathobject_createfile_imp(const t_pathobject* p, const char* name, t_fourcc type, t_filehandle* fh);
short pathobject_createresfile_imp(const t_pathobject* p, const char* name, t_fourcc type, t_filehandle* fh);
short pathobject_createfile_mac(const t_pathobject* p, const char* name, t_fourcc type, t_filehandle* fh,
                                long resfork);
short pathobject_copyfile(const t_pathobject* p, const char* name, const t_pathobject* dest,
                          const char* destname);
short pathobject_movefile(const t_pathobject* p, const char* name, const t_pathobject* dest,
                          const char* destname);
short pathobject_renamefile(const t_pathobject* p, const char* name, const char* newname);

// Copy or move an item to a new name that nothing holds: the copy is made
// under a hidden name beside the destination and renamed onto the exact
// (composed) name without ever replacing anything there; a taken name is
// FILE_ERR_EXISTS. A twin differing only in case is not looked for: a
// caller who minds checks first, once, rather than a folder walk per item.
short path_copynewfile(short path, const char* name, short destpath, const char* destname);
short path_movenewfile(short path, const char* name, short destpath, const char* destname);
short pathobject_deletefile(const t_pathobject* p, const char* name);
short pathobject_createfolder(const t_pathobject* p, const char* name, short* out, long replace);
short path_docreatefolder(short path, const char* name, short* out, long replace);
short path_do_copyfolder(short source, short destparent, const char* destname, short recursive,
                         short* out, long merge);

// ---- the parts of a bundle (for collectives taking up an external) ----
short path_getbundleexecutable(const char* name, short path, char* outname, short* outpath);
short path_getbundleresfile(const char* name, short path, char* outname, short* outpath);
short path_getbundleplist(const char* name, short path, char* outname, short* outpath);
// A new array of the resources folder's file names (the caller's; none when
// the count is 0).
short path_getbundlenamedresfiles(const char* name, short path, t_symbol*** names, long* count,
                                  short* respath);

// The one way a user's file is written: the bytes go to a new file made
// exclusively (mkostemp) beside the target, every write, the fsync and the
// close checked; it takes the old file's owner, group, mode and extended
// attributes (newmode less the umask for a new file) and is renamed over
// the target. Where the target is a link, the file it names is replaced and
// the link kept; a link another user made in a folder anyone may write
// (sticky, as /tmp) is not followed, and that refusal is posted. Where no
// new file can take the old one's place (the folder is not the writer's to
// write, the owner or an attribute cannot be given to a new file, the file
// has other names), the file is written where it is, checked and synced.
// On failure the temporary is removed, the old file left whole (in place,
// a disk too full fails before the file is touched) and the error returned:
// 0 or a file error code. path_replacefilecontent (kiv/fileops.h) is the
// same by folder and name. Either writes to the name exactly as given.
// As path_createsysfile, but a file that exists is opened as it is, not
// emptied: for writers that change part of a file in place.
short path_opencreatesysfile(const char* name, short path, t_filehandle* fh);
short file_replacecontent(const char* fullpath, const void* data, size_t size, long newmode);
// For writers that write through a file handle: the handle is on memory,
// and closing it puts what was written in place of the named file with
// path_replacefilecontent, unless `failed` (the writer's own error, which is
// then the result) says the content is not whole. Either way the handle and
// its memory are freed.
short path_openreplacement(t_filehandle* fh);
short path_closereplacement(t_filehandle fh, short failed, const char* name, short path, t_fourcc type);
// Tests make the steps fail, as they cannot as root: 1 the write, 2 the
// rename; 0 fails nothing.
extern int g_kiv_testing_replacefail;

}  // extern "C"

// The path a write to `given` goes to, with every link on it followed, but
// only a link the kernel's protected-links rule would follow (its owner is
// the writer or its folder's owner, or the folder is not sticky and writable
// by all): 0 with the path, which holds no link, in `out`, or a file error
// code. `refused`, where given, says that such a link stopped the walk; the
// error line is then posted.
short file_resolveforwrite(const std::string& given, std::string* out, bool* refused);
