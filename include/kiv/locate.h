/* locate.h: finding a file by name (or path name) and a list of acceptable
   four-char types along the fixed search order: a collective being loaded,
   the current project, path names, open collectives, the default list, the
   fast path cache and, when switched on, the whole search list. Name buffers
   hold PATH_NAME_SIZE bytes; on success they hold the name found. The
   locators answer 0 found, 1 not found, -1 when the current project answered
   and did not find the file. */
#ifndef KIV_LOCATE_H
#define KIV_LOCATE_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

struct pathlink;
struct symbol;

KIV_API short locatefile_extended(char* name, short* outpath, t_fourcc* outtype,
                                  const t_fourcc* typelist, short numtypes);

/* Older entry points. */
KIV_API short locatefile(const char* name, short* outpath, short* isbinary);
KIV_API short locatefilelist(const char* name, short* outpath, t_fourcc* outtype,
                             const t_fourcc* typelist, short numtypes);
KIV_API short locatefile_pathlist(struct pathlink* list, char* name, short* outpath,
                                  t_fourcc* outtype, const t_fourcc* typelist, short numtypes);
KIV_API short locateanyfile(const char* name, char* outname, short* outpath);
KIV_API short locatefiletype(const char* name, short* outpath, t_fourcc type, t_fourcc creator);
KIV_API short path_searchanyfile(struct pathlink* list, char* name, short* outpath);
KIV_API short path_searchkivfile(struct pathlink* list, const char* name, short* outpath,
                                 short* isbinary);

/* The absolute path name of a located file: 0, 1 when nothing matched, -1
   when its path name cannot be made. */
KIV_API short path_absolutepath(struct symbol** out, struct symbol* name, const t_fourcc* typelist,
                                short numtypes);
/* A "file://" URL (PATH_NAME_SIZE bytes) for a located file: 0 or -1. */
KIV_API short path_tourl(const char* name, char* url);

/* 1 when the name holds a slash, a colon or a backslash; flag (when given)
   is set when the name is relative in the locator's sense. */
KIV_API short path_namehasseparators(const char* name, char* flag);
/* Rewrites the name in composed Unicode form when it holds non-ASCII bytes. */
KIV_API void locatefile_conformname(char* name);

KIV_EXTERN_C_END

#endif
