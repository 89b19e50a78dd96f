// paths_internal.h: folder records, the path table and the start-up state of
// the file layer, for the modules of the files subsystem.
#pragma once

#include "kiv/paths.h"
#include "kiv/symbols.h"

extern "C" {

// A folder: its path ID (0 while not registered) and its platform reference.
// A value type: copies with a non-zero ID name the same registered folder.
typedef struct pathobject {
    short p_id;
    t_fsref p_ref;
} t_pathobject;

struct fileref;

// ---- start-up ----
// Finds the application bundle from /proc/self/exe; before path_init.
void path_getappfileref(void);
// The same from a given executable path (tests point it at a bundle layout).
void path_getappfileref_from(const char* exe);
// Steps 6-7 of start-up: registers the application folder and finds Contents
// from the stored application reference.
void path_findappfolders(void);
// The file layer's start-up; a second call does nothing.
void path_init(void);
// Copies the stored application file reference: 0, or -1 before start-up.
long fileref_fromapp(struct fileref* dst);
// The application bundle's reference (a copy); its folder is the application folder.
short path_getappfsref(t_fsref* out);
// The bundle's Contents folder (the executable's folder's parent).
long path_getcontentspathobject(t_pathobject* out);
void path_getplugpaths(void);
void path_getapppaths(void);
void path_getboot(void);
// The boot volume's name ("root").
const char* path_bootname(void);
// The "pathtest" message of the kiv object.
void path_test(void* x, t_symbol* name, long unused);

// ---- the path table (any thread) ----
// The record of a path ID, or null; 0 is the head of the default list.
t_pathobject* path_indexlookup(short path);
long pathobject_frompath(short path, t_pathobject* out);
t_pathobject* pathobject_newfrompath(short path);
// The record's ID, registering it when new; 0 when registration fails.
short pathobject_genpath(t_pathobject* p);
short pathobject_lookup(t_pathobject* p);
long pathobject_equal(const t_pathobject* a, const t_pathobject* b);
long pathobject_fromfsref(t_pathobject* p, const t_fsref* ref);
long pathobject_tofsref(const t_pathobject* p, t_fsref* ref);
long pathobject_fromstring(t_pathobject* p, const char* pathname);
t_pathobject* pathobject_newfromstring(const char* pathname);
long pathobject_getparent(const t_pathobject* p, t_pathobject* parent);
long pathobject_getparent_inplace(t_pathobject* p);
long pathobject_subfolder(const t_pathobject* p, const char* name, t_pathobject* out);
long pathobject_subfolder_inplace(t_pathobject* p, const char* name);
long pathobject_isroot(const t_pathobject* p);
long pathobject_getname(const t_pathobject* p, char* out);

// ---- path names ----
long pathobject_tostring(const t_pathobject* p, char* out);
long pathobject_topotentialname(const t_pathobject* p, const char* name, char* out, short check);
// flags 1: aliases are not resolved.
long pathobject_parse(const char* pathname, t_pathobject* out, char* name, long flags);
long pathname_fromfsref(short* path, char* name, const t_fsref* ref);
long fileref_tostring(const struct fileref* ref, char* out);

// ---- test hooks ----
// Lowers the number of folders a run may register (32,767 by default).
void path_setidceiling(long ceiling);
long path_tablecapacity(void);
long path_tablehighest(void);

}  // extern "C"
