// project_searchpath.h: the messages of a project's own search path, the
// slots the File Preferences window edits, and the folder walk they share
// with the project's file look-up. The entry record and the functions other
// modules call are in browser/project.h.
#pragma once

#include "browser/project.h"
#include "kiv/pathlists.h"

extern "C" {

// Appends the entry's folder and, for a recursive entry, every folder below
// it, depth first in folder order, without the folders a project walk leaves
// out. Each folder is listed once, so a link back up the tree ends the walk.
void project_searchpath_entryfolders(const t_project_searchentry* entry, t_pathlink** list);

// The entry at a list index (0 is the first), or null.
t_project_searchentry* project_searchpath_entry(t_project* x, long index);

// ---- messages ----
long project_addsearchpath(t_project* x, t_symbol* s, long ac, t_atom* av);
void project_removesearchpath(t_project* x, long index);
void project_listsearchpath(t_project* x);
void project_reordersearchpath(t_project* x, long from, long to);
void project_recursivesearchpath(t_project* x, long index, long flag);
void project_enablesearchpath(t_project* x, long index, long flag);

// ---- slots, numbered from 1 (slot 1 is the project folder) ----
long project_pathslot_getprefsize(t_project* x);
void project_pathslot_getname(t_project* x, long slot, t_symbol** name);
void project_pathslot_setname(t_project* x, long slot, t_symbol* name);
void project_pathslot_getpath(t_project* x, long slot, t_symbol** path);
void project_pathslot_setpath(t_project* x, long slot, t_symbol* path);
void project_pathslot_getflags(t_project* x, long slot, long* flags);
void project_pathslot_setflags(t_project* x, long slot, long flags);
long project_pathslot_isreadonly(t_project* x, long slot);
void project_pathslot_addslot(t_project* x, long slot, t_symbol* path, long flags,
                              t_symbol* label);
void project_pathslot_removeslot(t_project* x, long slot);
// A new text handle of every listed folder, one a line, ended by a zero
// byte; null when the project has no entries.
t_handle project_pathslot_listpaths(t_project* x);

// ---- locating (project_locate.cpp) ----
// The `locatefile` message: 0 when the project finds the name, else -1; a
// non-zero flag asks for the global copy first.
long project_locatefile_message(t_project* x, t_symbol* name, long global);

}  // extern "C"
