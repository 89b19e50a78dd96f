// standalone.h: standalone mode, the start-up folders and the version word.
#pragma once

#include <string>
#include <vector>

#include "kiv/kernel.h"

extern "C" {

// The standalone flag: whether the application runs its own collective
// (single_check's answer, which path_init stores).
void kiv_setstandalone(short flag);
short kiv_getstandalone(void);

// The version word of a "CFBundleVersion" text ("%d.%d.%d b%d"): major and
// minor held at 15, a fix of 10 or more counted as 0, 0x4000 in standalone
// mode; 1120 (4.6.0) without a text.
unsigned short kiv_versionword_fromtext(const char* text, short standalone);
// The same read from the Info.plist of the bundle holding the executable.
unsigned short kiv_versionword_fromexe(const char* exe, short standalone);
// Start-up step: the running bundle's word, kept for kiv_getversionword.
void get_kivversion(void);
unsigned short kiv_getversionword(void);
// Tests stand a word in for the bundle's.
void kiv_setversionword(unsigned short word);

// The standalone collective's file name: the application's file name
// without its application suffix, plus the collective suffix.
void single_filename(char* out);
// True when that file is in the bundle's Contents folder.
short single_check(void);
// Start-up step, in standalone mode only: opens the collective.
void single_open(void);
// Runs the collective's contents when it is open; else whether it exists.
long single_checkappforfiles(void);
// Nothing to do: kept for the outside framework's function table.
void collective_load(void);

// Loads every file of the named folder (application, bundle support, maker
// folder, search path): patchers open, externals load.
void startup_load(const char* foldername);
// The same for the folder of that name in every package, in package order.
void startup_load_from_packages(const char* foldername);
// Every file of one folder, in the folder listing's order; nothing when
// other users can write to the folder.
void startup_load_folder(short path);
// One start-up file by its type; skipped when other users can write to it.
void startup_load_one(t_fourcc type, const char* name, short path);
// Tests see every report text ("Patcher: %s", "External: %s", ...).
void startup_setobserver(void (*fn)(const char* report));

}  // extern "C"

// The items of a folder with their types, in the listing's order; the
// listing is closed before the caller acts on them.
struct t_folderitem {
    t_fourcc type;
    std::string name;
};
std::vector<t_folderitem> kiv_folderitems(short path);
