/* fileinfo.h: what an item on disk is (its four-char type, whether it is a
   folder, a package or an alias) and its dates and size, by path ID and name.
   Dates are whole seconds since 1 January 1904, 00:00 UTC. */
#ifndef KIV_FILEINFO_H
#define KIV_FILEINFO_H

#include "kiv/base.h"
#include "kiv/sysfile.h"

KIV_EXTERN_C_BEGIN

/* fileinfo flags: the has-bundle variants add 4. */
enum {
    PATH_FILEINFO_ALIAS = 1,
    PATH_FILEINFO_FOLDER = 2,
    PATH_FILEINFO_PACKAGE = 4
};

/* Filled for callers and plug-ins; the order is the one they read. */
typedef struct fileinfo {
    t_fourcc type;     /* 0 for folders unless detection gives one */
    t_fourcc creator;
    uint32_t unused;   /* not set by these functions */
    uint32_t flags;    /* PATH_FILEINFO_* */
} t_fileinfo;

KIV_API short path_extendedfileinfo(const char* name, short path, t_fileinfo* info,
                                    const t_fourcc* typelist, short numtypes, short sniff);
KIV_API short path_fileinfo(const char* name, short path, t_fileinfo* info);
KIV_API short path_getkivfiletype(const char* name, short path, t_fourcc* type);
KIV_API short path_setfileinfo(const char* name, short path, const t_fileinfo* info);
KIV_API short path_namesfolder(short path, const char* name, short packagesarefiles);
KIV_API short path_exists(short path, const char* name);
/* name is in/out: a folder leaves it empty with its own ID in outpath. */
KIV_API short path_resolvefile(char* name, short path, short* outpath);
KIV_API short path_getfilesize(const char* name, short path, int64_t* size);
KIV_API short path_getfilecreationdate(const char* name, short path, int64_t* date);
KIV_API short path_getfilemoddate(const char* name, short path, int64_t* date);
KIV_API short path_setfilemoddate(const char* name, short path, int64_t date);
KIV_API short path_getfiledatesandsize(const char* name, short path, int64_t* creation,
                                       int64_t* modification, int64_t* access, int64_t* size);
KIV_API short path_getmoddate(short path, int64_t* date);
KIV_API short path_infoforopensysfile(t_filehandle fh, char* name, short* path);
KIV_API short path_fileisresource(const char* unused, short path);
KIV_API short path_extension(const char* name, t_fourcc* type, const t_fourcc* typelist,
                             short numtypes);

KIV_EXTERN_C_END

#endif
