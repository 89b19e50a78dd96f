// fileref_internal.h: the file reference, a cached description of one item,
// the folder listing state, and the record-level forms of the file functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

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

// The one way a user's file is written. The path is walked once, by
// descriptors (file_walkforwrite), and everything after happens inside the
// last folder's descriptor: the bytes go to a new file made there
// exclusively, every write, the fsync and the close checked; it takes the
// old file's owner, group, mode and extended attributes (newmode less the
// umask for a new file) and is renamed over the target there. Where the
// target is a link, the file it names is replaced and the link kept; a link
// another user made in a folder anyone may write (sticky, as /tmp) is not
// followed, and that refusal is posted. A pipe or a socket at the name is
// refused at once (posted too); a device is written as it is. Where no new
// file can take the old one's place (the folder is not the writer's to
// write, the owner or an attribute cannot be given to a new file, the file
// has other names), the file is written where it is, checked and synced,
// its old content kept in memory and written back when that write fails
// (posted where even that fails, or the old content could not be read).
// On failure the temporary is removed, the old file left whole and the
// error returned: 0 or a file error code. path_replacefilecontent
// (kiv/fileops.h) is the same by folder and name. Either writes to the name
// exactly as given.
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
// Tests make the steps fail, as they cannot as root: 1 the write of the new
// content, 2 the rename; 0 fails nothing.
extern int g_kiv_testing_replacefail;
// Tests stand in for the disk under a save's writes to a file (one that
// fills or fails partway, one without fallocate); a null member is the
// system's own call.
typedef struct file_writeshim {
    ssize_t (*pwrite)(int fd, const void* data, size_t size, off_t offset);
    int (*fallocate)(int fd, int mode, off_t offset, off_t length);
} t_file_writeshim;
extern t_file_writeshim g_kiv_testing_writeshim;
// As path_frompotentialpathname, for a writer: 0, the refusal's code
// (-5000) where a link on the way is not the writer's to follow (the
// refusal posted), else -1.
short path_frompotentialpathname_forwrite(const char* pathname, short* path, char* name);

}  // extern "C"

// The folder's path and a name in it.
inline std::string file_joinpath(const std::string& folder, const std::string& name)
{
    if (!folder.empty() && folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}
// The folder part of a path: "." for a bare name, "/" for one at the top.
inline std::string file_folderof(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Where a write goes, found by one walk of descriptors from "/" (a relative
// path from the working folder): each folder is opened from the one before
// without following a link (O_PATH | O_NOFOLLOW) and looked at through its
// descriptor; folders on the way are found ignoring case, an exact match
// first, the last name only as given. A link is followed only where the
// kernel's protected-links rule would follow it (its owner is the writer or
// the owner of the folder it is in, or that folder is not both sticky and
// writable by all), whether or not the kernel has the rule on, by reading it
// through its own descriptor and walking its text the same way. The item at
// the end is held, never opened: what the writer checks is what it writes.
// A name to write need not exist, but a link to nothing is not followed to
// make a file elsewhere.
struct file_writeplace {
    int folder = -1;            // the last folder (O_PATH)
    struct stat folder_st {};
    std::string folder_path;    // its path as walked, which holds no link
    std::string name;           // the item's name in it; "" where the path names the folder itself
    int item = -1;              // the item (O_PATH), -1 where there is none yet
    struct stat st {};          // the item's

    file_writeplace() = default;
    ~file_writeplace() { clear(); }
    file_writeplace(const file_writeplace&) = delete;
    file_writeplace& operator=(const file_writeplace&) = delete;
    void clear();
    std::string path() const;   // the folder's path and the name
};
enum {
    FILE_WALK_QUIET = 1,        // a refused link is not posted: the caller's write will be
    FILE_WALK_KEEPLASTLINK = 2  // a link at the last name given is held as it is, not followed
};
// 0 with the place in `out`, or a file error code; `refused`, where given,
// says that a link the writer may not follow stopped the walk (-5000).
short file_walkforwrite(const std::string& given, file_writeplace* out, long flags, bool* refused);
