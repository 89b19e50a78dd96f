// packages_internal.h: what start-up, the application object and the menus
// use of the package folders beyond the plug-in interface.
#pragma once

#include "kiv/packages.h"

extern "C" {

// Start-up step (through path_initprefs) and the watcher's rebuild: adds
// every package's content folders to the search list and reads each
// package's "package-info.json" into the information dictionary. 0.
short packages_path_build(void);
// A deep copy of the package information dictionary (folder name to what
// its "package-info.json" holds); the caller frees it.
t_dictionary* packages_cloneinfo(void);
// Registers the "packages" class; a second call does nothing.
void packages_initclass(void);
void packages_initsupportfolder(void);

// The package file records of packages_getsubpathcontents.
t_package_file* package_file_new(short path, t_symbol* filename, t_symbol* basename);
void package_file_free(t_package_file** record);
// Non-zero when a comes before b: by the first byte of the file name,
// lower-cased, as a signed byte.
long package_file_alphabetical_cmpfn(t_package_file* a, t_package_file* b);

}  // extern "C"

// ---- test hooks ----
extern "C" {
// Stops and frees the watcher, forgets the roots and drops the information
// dictionary, so the next call finds the roots again.
void packages_reset(void);
// The root table's used entries, in order, into roots (16 entries); the count.
long packages_getroots(short* roots);
// The information dictionary itself (not a copy), or null before the first build.
t_dictionary* packages_getinfo(void);
// How many roots the package watcher watches; -1 while there is no watcher.
long packages_watchedroots(void);
}  // extern "C"
