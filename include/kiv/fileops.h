/* fileops.h: opening and creating files by folder path ID and plain name;
   copying, moving, renaming and deleting items; folders; listing a folder.
   Results are 0, or non-zero: -1 for a path ID without folder, else the file
   layer's code (-43 not found, -5000 read-only, -48 exists, -34 disk full). */
#ifndef KIV_FILEOPS_H
#define KIV_FILEOPS_H

#include "kiv/base.h"
#include "kiv/sysfile.h"

KIV_EXTERN_C_BEGIN

/* Flags of path_foldernextfile. */
enum {
    PATH_REPORTPACKAGEASFOLDER = 1, /* a package is listed as 'fold', counted as a subfolder */
    PATH_FOLDER_SNIFF = 2,          /* type detection may read the file's data */
    PATH_NOALIASRESOLUTION = 4      /* aliases are listed as they are */
};

typedef struct folderstate t_folderstate;

KIV_API short path_opensysfile(const char* name, short path, t_filehandle* fh, short perm);
/* Creates the file, or empties the one of that name; a link of that name is
   refused, not followed, and one on the way as path_replacefilecontent
   says (-5000). */
KIV_API short path_createsysfile(const char* name, short path, t_fourcc type, t_filehandle* fh);
/* Resource forks do not exist here: these fail as for a file without one. */
KIV_API short path_openressysfile(const char* name, short path, t_filehandle* fh, short perm);
KIV_API short path_createressysfile(const char* name, short path, t_fourcc type, t_filehandle* fh);
KIV_API short path_openresfile(const char* name, short path, t_filehandle fh, short perm);
KIV_API short path_opendataforkresfile(short path, const char* name, short* refnum);
/* The file the next creation replaces; null or "" clears it. */
KIV_API void path_setexistingfile(const char* name, short path);

KIV_API short path_copyfile(short path, const char* name, short destpath, const char* destname);
KIV_API short path_movefile(short path, const char* name, short destpath, const char* destname);
KIV_API short path_renamefile(const char* name, short path, const char* newname);
KIV_API short path_deletefile(const char* name, short path);
KIV_API short path_overwritefile(const char* source, short path, const char* target, t_fourcc type);
/* Replaces the content of the file of exactly that name with the bytes
   given, or makes the file (mode 0666 less the umask): written whole to a
   new file beside it with the old file's owner, group, mode and extended
   attributes and renamed over it, or written where it is when the folder
   is not the writer's to write or a new file could not keep those or the
   file's other names. A link at the name or on the way to it is followed,
   unless another user made it in a folder anyone may write (-5000). A pipe
   or a socket at the name is refused (-1302); a device is written as it
   is. On failure the old file is left whole: the new file is removed, and
   a file written where it is gets its old content back from memory. Only
   where that fails too, or the old content could not be read first, may a
   file written where it is hold part of each, and the console says so.
   The error is returned; a refused link or pipe is posted as well. */
KIV_API short path_replacefilecontent(const char* name, short path, const char* data, long size,
                                      t_fourcc type);
KIV_API short path_setpermissions(short path, const char* name, long mode);

KIV_API short path_createfolder(short path, const char* name, short* out);
KIV_API short path_createnewfolder(short path, const char* name, short* out);
KIV_API short path_deletefolder(short path, const char* subname);
KIV_API short path_copyfolder(short source, short destparent, const char* destname, short recursive,
                              short* out);
KIV_API short path_mergefolder(short source, short destparent, const char* destname, short recursive,
                               short* out);

KIV_API t_folderstate* path_openfolder(short path);
/* 1 with the next item's name (and type when asked), 0 at the end. */
KIV_API short path_foldernextfile(t_folderstate* state, t_fourcc* type, char* name, long flags);
KIV_API void path_closefolder(t_folderstate* state);

KIV_EXTERN_C_END

#endif
