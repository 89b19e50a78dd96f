/* paths.h: path IDs and path names. Folders are named by 16-bit path IDs
   (negative: a registered folder; 0: the head of the default list; positive:
   an open collective), files by a path ID and a plain name. Path names are
   UTF-8 in composed form, at most 2,047 bytes; buffers that receive one hold
   2,048 bytes. */
#ifndef KIV_PATHS_H
#define KIV_PATHS_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

/* Bytes of every buffer that receives a path name, its terminator included. */
enum { PATH_NAME_SIZE = 2048 };

/* path_nameconform styles: 2 colon, 4 backslash, anything else slash. Kinds:
   1 absolute, 2 relative to the application folder, 3 and 5 rooted native,
   4 below the maker folder, 6 Desktop, 7 home, 8 temporary; others keep the
   form. */

/* The platform reference of a file or folder: 80 bytes, as plug-ins expect
   of it. Its fields belong to the file layer; plug-ins copy it whole. */
typedef struct fsref {
    uint64_t r_dev;        /* identity: device and inode of the item itself */
    uint64_t r_ino;
    const char* r_path;    /* interned real path of the item; null when unset */
    uint32_t r_mode;       /* st_mode of the item (not of an alias's target) */
    uint32_t r_flags;      /* 1: valid */
    char r_reserved[48];
} t_fsref;

/* ---- the path table ---- */
KIV_API short path_getapppath(void);
KIV_API short path_contentspath(void);
KIV_API short path_getsupportpath(void);
KIV_API short path_allocate(long count);
KIV_API short path_fromfsref(const t_fsref* ref);
KIV_API short path_tofsref(short path, const char* name, t_fsref* ref);
KIV_API short path_getname(short path, char* name, short* parent);
KIV_API short path_getpath(short path, const char* subname, short* out);
KIV_API short path_isroot(short path);

/* ---- path names ---- */
KIV_API short path_nameconform(const char* src, char* dst, long style, long kind);
KIV_API short path_topathname(short path, const char* name, char* out);
KIV_API short path_topotentialname(short path, const char* name, char* out, short check);
KIV_API short path_frompathname(const char* pathname, short* path, char* name);
KIV_API short path_frompotentialpathname(const char* pathname, short* path, char* name);
KIV_API short path_fromunicodepathname(const unsigned short* pathname, short* path, char* name,
                                       short mustexist);
KIV_API short path_topotentialunicodename(short path, const char* name, unsigned short** out,
                                          long* length);
KIV_API short path_toabsolutesystempath(short path, const char* name, char* out);
KIV_API void path_splitnames(const char* pathname, char* folder, char* name);
KIV_API void path_lastname(const char* pathname, char* out);
KIV_API void path_namefrompathname(const char* pathname, char* out);
KIV_API short path_getstyle(const char* pathname);
KIV_API short path_getseparator(const char* pathname);
KIV_API short path_nameisrelative(const char* pathname, long* kind);
KIV_API void path_finalseparator(char* pathname, long style);
KIV_API void path_concat(char* out, const char* folder, const char* name, char separator);
KIV_API short path_fsreftopath(const t_fsref* ref, char* name, short* path);
KIV_API short path_collpathnamefrompath(short volume, short* path, char* name);

KIV_EXTERN_C_END

#endif
