/* pathlists.h: ordered lists of folders. The search list is where names are
   looked for; the default list holds the folder of the document being loaded
   (path ID 0 means its head); the start-up and help lists hold the folders of
   their kinds. A list never holds two nodes with the same path ID. Lists are
   used on the main thread only. */
#ifndef KIV_PATHLISTS_H
#define KIV_PATHLISTS_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

/* One listed folder. Plug-ins walk the published heads, so the field order
   and widths stay as they are. */
typedef struct pathlink {
    short l_path;              /* the listed folder */
    short l_root;              /* the folder whose build added this node */
    unsigned short l_mark;     /* scratch, only while a folder change is applied */
    struct pathlink* l_next;
    short l_parent;            /* the folder whose walk found this one; 0 for a root */
    unsigned short l_recursive; /* 1 when built with its subfolders */
} t_pathlink;

KIV_STATIC_ASSERT(offsetof(t_pathlink, l_next) == 8, "next link after the three shorts");
KIV_STATIC_ASSERT(offsetof(t_pathlink, l_parent) == 16, "parent after the link");
KIV_STATIC_ASSERT(sizeof(t_pathlink) == 24, "path list node is 24 bytes");

/* List kinds of path_addnamed. */
enum { PATHLIST_STARTUP = 0, PATHLIST_SEARCH = 1, PATHLIST_HELP = 3 };

KIV_API void path_build(t_pathlink** list, short path, short recursive);
KIV_API long path_addnamed(long kind, const char* pathname, short recursive, long unused);
KIV_API void path_addpath(short path, long recursive, long row);
KIV_API short path_addsearchpath(short path, short parent);
KIV_API void path_removepath(short root);
KIV_API void path_removenamed(long unused, const char* pathname);
KIV_API void path_removefromlist(t_pathlink** list, short root);
KIV_API void path_remove(t_pathlink** list, short path, short recursive);

KIV_API void path_setdefault(short path, short recursive);
KIV_API void path_restoredefault(short path);
KIV_API short path_getdefault(void);
KIV_API void path_setdefaultlist(t_pathlink* list);

KIV_API void path_copylist(t_pathlink* list, t_pathlink** out);
KIV_API void path_freelist(t_pathlink* list);
KIV_API t_pathlink* pathlink_new(short path, short root, short parent, short recursive);
KIV_API void pathlink_free(t_pathlink* node);
KIV_API short path_getnext(t_pathlink* list, short* path);
KIV_API short path_getnextlink(t_pathlink* list, t_pathlink** cur);
KIV_API long path_listcount(t_pathlink* list);
KIV_API t_pathlink* path_topathlink(short path);
KIV_API void path_settemp(t_pathlink* list, short path, short recursive, long mark);
KIV_API void path_printlist(t_pathlink* list);
KIV_API t_handle path_tobuffer(t_pathlink* list);

KIV_API short nameinpath(const char* name, short* path);
KIV_API short path_nameinpath(const char* name, short key, short* path);

KIV_API void path_enableskiplist(short flag);
KIV_API void path_addtoskiplist(t_symbol* name);
KIV_API long path_checkskiplist(t_symbol* name);

/* The search path of the current event context: the count, with a new
   array the caller frees (sysmem_freeptr); 0 when none applies. */
KIV_API long path_getsearchpath_forcontext(long* count, short** paths);

KIV_API void path_buildcache(void);
KIV_API t_object* path_getcache(void);
KIV_API void path_dumppathcache(void);
KIV_API void path_initprefs(void);
KIV_API void path_getprefpaths(void);

/* Search-path preference rows, numbered from 1: a path name ("<none>" for
   an empty row), a label and flags (1: with its subfolders). The rows are
   made with the first one stored, 16 at first. Kinds: 0 the start-up folder
   name, 1 the search rows, 3 the help path name. */
KIV_API void path_setprefstring(long kind, long index, t_symbol* path, long flags, t_symbol* label,
                                long unused);
/* 1 only when the normalised name is "<none>" itself, else 0. */
KIV_API short path_getprefstring(long kind, long index, t_symbol** out);
KIV_API long path_getpreflabel(long unused, long index, t_symbol** out);
KIV_API long path_getprefflags(long unused, long index, long* out);
/* The number of the last used search row; 1 when none is used. */
KIV_API long path_getprefsize(long kind);
/* The row an index stores to, made when needed: a negative index takes the
   first empty row; 0 when no row is chosen. */
KIV_API long path_expandsearchnames(long index);
/* Empties the rows after row first. */
KIV_API void path_fillsearchnames(long first);
/* The `kiv` messages "setsearchpath" and "setsearchpath_nonrecursive"
   (optional row, optional path name, optional label), "sethelppath" and
   "setactionpath". */
KIV_API void path_setsearchpath(void* x, t_symbol* s, long argc, t_atom* argv);
KIV_API void path_sethelppath(void* x, t_symbol* path);
KIV_API long path_setactionpath(void* x, t_symbol* path);
/* The preferences keep the rows; these do nothing. */
KIV_API void path_saveprefpaths(void);
KIV_API void path_setpermanent(void);

KIV_EXTERN_C_END

#endif
