// recent_internal.h: the recent-files and recent-projects lists behind the
// recent-items menus and the `kiv` receiver's recent messages.
#pragma once

#include <cstdint>

#include "kiv/base.h"
#include "kiv/recent.h"

struct _linklist;

extern "C" {

// One recent item.
typedef struct recententry {
    t_symbol* name;      // the file name
    short folder;        // the file's folder
    t_fourcc type;
    uint32_t time;       // seconds since 1904 of the last use
    t_atom_long item;    // the menu item that shows it, set when a menu is filled
    t_symbol* pathname;  // the full path name, made on first need; null until then
} t_recententry;

// Each operation has a form for files and one for projects.

// Fills the command's enumerated items of the menu with one item per entry.
// The first use of either list, this or any other below, creates both lists
// and reads "recentitems.txt".
void recent_enumerate(struct object* menu, struct object* command);
void recent_project_enumerate(struct object* menu, struct object* command);
// The first entry shown by that menu item, or null.
t_recententry* recent_fromcmd(t_atom_long item);
t_recententry* recent_project_fromcmd(t_atom_long item);
// The first entry whose full path name is the symbol, or null.
t_recententry* recent_fromname(t_symbol* pathname);
t_recententry* recent_project_fromname(t_symbol* pathname);
// The count of entries and, when there are any, a new array (sysmem_freeptr
// it) of their full path names; with none, *list is left alone.
void recent_getlist(long* count, t_atom** list);
void recent_project_getlist(long* count, t_atom** list);
// Removes and frees the entry used longest ago.
void recent_pruneoldest(void);
void recent_project_pruneoldest(void);

// Opens the entry's file as the File Open command opens the file it is
// given, which makes it the newest entry. An entry whose file is gone is
// reported and taken off its list.
void recent_openentry(t_recententry* entry);

// The "recentfile" and "recentproject" messages: the type, the full path
// name and the time of an item, put into the file or project list by its
// time. A path that names no file is ignored. 0, or the error of writing
// the file.
long recent_recentfile(t_symbol* type, t_symbol* pathname, t_atom_long time);
long recent_recentproject(t_symbol* type, t_symbol* pathname, t_atom_long time);

// Shutdown: writes the file when a change is not in it yet (its write failed).
void recent_save(void);
void recent_exec(void);
// Creates both lists and reads "recentitems.txt".
void recent_init(void);
// Reads "recentitems.txt" from the preferences folder.
void recent_open(void);
// Reads a recent-items file. Only its "kiv recentfile" and "kiv
// recentproject" lines are taken; no other line is ever run. The count of
// lines taken.
long recent_readitems(const char* filename, short path);
// Appends the entry's line of "recentitems.txt" to the handle: 0, or the
// error of making its path name.
short recent_savefile(t_recententry* entry, t_handle h);
// The same with the line's message: "recentfile" or "recentproject".
short recent_saveline(t_recententry* entry, t_handle h, const char* message);
// The preferences folder, made when missing: 0, or an error.
short recent_getpath(short* path);
// Whether a was used later than b.
long recent_checkinsert(const t_recententry* a, const t_recententry* b);
// Whether both name the same file.
long recent_find(const t_recententry* a, const t_recententry* b);
long recent_addinternal(void);

// Whether the lists exist (they have been used).
long recent_inited(void);
// Frees both lists, so their next use starts as the first of a run does.
void recent_forget(void);

}  // extern "C"
