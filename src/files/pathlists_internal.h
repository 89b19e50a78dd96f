// pathlists_internal.h: the list heads, the folder walk and the hooks of the
// path lists and special folders, for the modules of the files subsystem.
#pragma once

#include "files/paths_internal.h"
#include "kiv/pathlists.h"
#include "kiv/special_folders.h"

extern "C" {

// The process-wide heads. The search, start-up, help and default heads are
// published by address through symbols; the support list exists in
// standalone mode only.
extern t_pathlink* g_pathlist_search;
extern t_pathlink* g_pathlist_startup;
extern t_pathlink* g_pathlist_help;
extern t_pathlink* g_pathlist_default;
extern t_pathlink* g_pathlist_support;

// The path ID at the head of the default list (0 when empty). Safe from any
// thread: path-table lookups of ID 0 come from worker threads too.
short path_defaultlist_head(void);

// A walk function: called for each subfolder found (list, its record, the
// walk's value, the ID of the folder being walked); non-zero walks into it.
typedef long (*t_path_walkfn)(t_pathlink** list, t_pathobject* sub, short value, short parent);

void path_eachdo(short path, t_path_walkfn fn, t_pathlink** list, short value);
void path_getsubdirectories(const t_pathobject* folder, t_path_walkfn fn, t_pathlink** list,
                            short value);
// The walk function of path_build: appends {sub, value as root, parent}.
long pathlink_add(t_pathlink** list, t_pathobject* sub, short value, short parent);
// Appends at the end: 1, or 0 with the node already present in *present
// (the caller frees the new node).
long pathlink_append(t_pathlink** list, t_pathlink* node, t_pathlink** present);
void path_removechildren(t_pathlink** list, short parent);
void path_settemp_children(t_pathlink* list, short parent, long mark);

// The fast cache's folder-changed callback: brings the search list in step
// with the disk below that folder.
void path_pathcache_notifyfolderchanged(void* user, short path);

// Builds an existing folder named by the path name into the list of the
// kind (0 and 2 start-up, 1 search, 3 help); nothing for any other name.
void path_makefromsymbol(long kind, t_symbol* path, short recursive);

// ---- special folders ----
struct tempfile_record {
    char t_name[256];
    short t_path;
};
short path_deltempfile(struct tempfile_record* record);
short path_tempresfile(void);
long pathobject_desktopfolder(t_pathobject* out);
long pathobject_userfolder(t_pathobject* out);
long pathobject_getappresources(t_pathobject* out);
long pathobject_tempfolder(t_pathobject* out);
// The folder holding the bundle that contains the running code.
long path_tobra_apppath(t_pathobject* out);
// The application word of the temporary folder's name; null restores the
// bundle's own identifier (tests give one, since they run outside a bundle).
void path_settempidentifier(const char* identifier);
// The temporary area's name for an identifier ("temp64-" and the word).
void path_tempfoldername(const char* identifier, char* out);

}  // extern "C"

// ---- test hooks ----
extern "C" {
// Frees the fast cache, so the lists stop mirroring into it.
void path_dropcache(void);
// Forgets every search-path row and the help path name.
void path_clearprefrows(void);
}  // extern "C"
