// pending.h: what the built modules need of the loader before it is built.
#pragma once

#include "kiv/base.h"

extern "C" {

// Loads an external-object file and runs its main: 0 on success.
short external_load(const char* filename, short path, t_symbol* objectname);

}  // extern "C"

// ---- creation table ----
extern "C" {
// Creates an object of the named class from an external or an abstraction on
// the search path; null when there is none.
void* newload(t_symbol* classname, long ac, t_atom* av);
}  // extern "C"

// ---- loader: the no-unlock flag of patchers loaded from protected files ----
extern "C" {
void loader_setnounlock(short flag);
short loader_getnounlock(void);
}  // extern "C"

// ---- loader: the state of an outermost patcher load ----
extern "C" {
void loader_sethide(long hide);
long loader_loadunderway(void);
void loader_setloadunderway(long underway);
}  // extern "C"

// ---- collectives: where an open collective's file lies (path names) ----
extern "C" {
// The folder path ID and file name of the collective with that volume number:
// 0, or -1 when none is open (none are, until collectives exist).
short xpcoll_filelocation(short volume, short* path, char* name);
}  // extern "C"

// ---- collectives: entries opened and typed by volume number (file operations) ----
#include "kiv/sysfile.h"
extern "C" {
// Opens the named entry of the collective with that volume into the zeroed
// handle: 0, or -1 (no collectives are open yet).
short xpcoll_openfile(const char* name, short volume, t_filehandle fh, short perm);
// Finds the named entry with a type in the list: 0 with the type, else -1.
short xpcoll_filesearch(const char* name, short volume, short* outvolume, t_fourcc* type,
                        const t_fourcc* typelist, short numtypes, char* lowpriority);
// Whether the collective with that volume is an old resource-based one: 0.
short xpcoll_fileisresource(short volume);
}  // extern "C"
