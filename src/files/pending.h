// pending.h: what the built modules need of files and the search path before
// they are built: file types by kind, suffix removal and locating a file.
#pragma once

#include <cstdint>

#include "kiv/base.h"
#include "kiv/paths.h"

extern "C" {

// Fills types by kind: bit 2 the external-object types, bit 1 the document
// types, bit 4 the collective type.
void typelist_make(t_fourcc* types, long kind, short* count);
// Removes a trailing suffix of one of the listed types, in place.
void fileformat_stripsuffix(char* name, const t_fourcc* types, short count);
// Finds a file along the search path: 0 when found.
short locatefile_extended(char* name, short* outvol, t_fourcc* outtype,
                          const t_fourcc* filetypelist, short numtypes);

}  // extern "C"

// ---- default path and temporary resource file (compatibility entry points) ----
extern "C" {
// The default path ID.
short path_getdefault(void);
// The 16-bit reference of the temporary resource file; 0 while there is none.
short path_tempresfile(void);
}  // extern "C"

// ---- file handles, file operations and file information: built; callers
// of the old stand-ins reach them through this file ----
#include "kiv/sysfile.h"
#include "kiv/fileops.h"
#include "kiv/fileinfo.h"
// ---- separators in names (locating files) ----
extern "C" {
// 1 when the name holds a folder separator.
short path_namehasseparators(const char* name, char* sep);
}  // extern "C"

// ---- path lists, special folders and remote path sync (path table start-up) ----
extern "C" {
struct pathlink;
// The list heads whose addresses path_init publishes; empty until the lists exist.
extern struct pathlink* g_pathlist_search;
extern struct pathlink* g_pathlist_startup;
extern struct pathlink* g_pathlist_help;
extern struct pathlink* g_pathlist_default;
// The path ID at the head of the default list: 0 while the list is empty.
short path_defaultlist_head(void);
void path_setdefault(short path, short recursive);
void path_build(struct pathlink** list, short path, short recursive);
void path_enableskiplist(short flag);
void path_addtoskiplist(t_symbol* name);
long path_getsearchpath_forcontext(long* count, short** paths);
long locatefile_extended_flags(char* name, short* outvol, t_fourcc* outtype,
                               const t_fourcc* filetypelist, short numtypes, long flags);
void remotekivpathsync_initclass(void);
// Special folders: the home folder from $HOME; no Desktop or temporary folder yet (0).
short path_userfolder(void);
short path_desktopfolder(void);
short path_tempfolder(void);
}  // extern "C"

// ---- file types by suffix (file information and folder listing) ----
extern "C" {
// Decides a file's type from its suffix (the registered table's first entry);
// the package and folder checks and sniffing come with the format registry.
// 1 when a type was written, else 0.
short fileformat_filetype_foldertest(const char* name, short path, t_fourcc* type,
                                     const t_fourcc* typelist, short count, short sniff,
                                     short foldertest);
// 1 with the type when the name's suffix maps to a listed type, else 0.
short fileformat_match(const char* name, const t_fourcc* typelist, short count, char* base,
                       t_fourcc* type);
// 1 with the suffix's type (0 when unknown) for a name with a suffix; 0 without one.
short fileformat_type(const char* name, t_fourcc* type);
}  // extern "C"

// ---- the support list (standalone start-up) ----
extern "C" {
extern struct pathlink* g_pathlist_support;
}  // extern "C"
