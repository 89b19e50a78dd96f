// loader_internal.h: the loader's entry points that only the system itself
// calls: making objects by class name and loading external bundles.
#pragma once

#include "kiv/loader.h"

extern "C" {

// ---- creating objects by class name ----

// The object creator's anything method: a loaded class, an external or an
// abstraction for the class name; null (with "No such object") otherwise.
void* newload(t_symbol* classname, long ac, t_atom* av);
// Loads a document as an abstraction with the padded arguments.
void* intload_type(const char* filename, short path, t_fourcc type, t_symbol* classname,
                   short ac, t_atom* av, short editor);

// ---- external bundle loading ----

// Loads an external from an open collective or from disk and runs its main:
// 0, or -1 or a file error.
short external_load(const char* filename, short path, t_symbol* classname);
// Loads the bundle (image must be null) and calls its main inside an
// install context: 0 or an error code.
short external_bundleload(void* image, const char* filename, const char* classname, short path);
// Code-fragment externals do not exist here: reported when the setting is
// on; -1, nothing registered.
short external_fragload(void* image, const char* filename, const char* classname, short path);
// The application object's "install" message: nothing to do.
void Install(void);
// Closes a resource file unless an open collective owns it.
void external_close(short refnum);
// 1 when the class came from an external file.
short IsExternal(t_symbol* classname);
// The folder the class's file came from.
short external_vol(t_symbol* classname);

// ---- patcher file loading ----

// Loads a patcher file by its type's route inside the outermost-load
// bracket; the object or null. editor: a file that is no patcher opens as text.
void* lowload_type(const char* filename, short path, t_fourcc type, short ac, t_atom* av,
                   short editor);
// Finds the file's type first; null when it has none.
void* lowload(const char* filename, short path, short ac, t_atom* av, short editor);
void* primload(const char* filename, short path);
void* primload_type(const char* filename, short path, t_fourcc type);
// With reuse, the patcher of an open window of the file; else a top-level load.
void* fileload_unique(const char* filename, short path, t_fourcc type, short reuse);
void* stringload_path_unique(const char* filename, short path, short reuse);
void* memload_type(t_handle text, long size, const char* name, t_fourcc type, short ac,
                   t_atom* av);
void* memload(t_handle image, long size, short ac, t_atom* av);
// How many patcher texts have been parsed as JSON since start-up.
unsigned long loader_parsecount(void);
// How many parsed patcher files the load under way holds for later uses.
unsigned long loader_keptparses(void);
// Called before every evaluation of patcher text; nothing to reset here.
void newobject_reset(void);
// Starts (or, when one runs, ends) the check for patchers that load themselves.
void loader_startrecursecheck(void);
// Non-zero leaves the lexer's old-atom mode alone; the previous value.
long loader_setdisablesetoldreadatom(long value);
// The patcher of the open top-level window showing the file, or null.
t_object* loader_findtoplevelwindow(const char* filename, short path);
// The protected-load flag: set while a file from a collective loads.
void loader_setnounlock(short flag);
short loader_getnounlock(void);
// The load-in-progress flag of an outermost load.
long loader_loadunderway(void);
void loader_setloadunderway(long underway);
// The hide-this-object flag, cleared before every outermost binary load.
void loader_sethide(long hide);
long loader_gethide(void);

// Documents that could not be read so far (opened, read, parsed), whatever
// asked for them; the number grows by one for each.
long loader_failurecount(void);

// ---- opening documents ----

// Told when a document the user asked for (a drop, the command line, File >
// Open) could not be read, once its reason is posted: the application brings
// the console forward, where the reason is. Without one (tests that open
// files in-process) the reason stays on the console alone.
void loader_setopenfailedhandler(void (*handler)(void));

void* stringload_unique(const char* name, short reuse);
// A file dropped on the application or named on the command line: 1 handled.
short dropload(const char* filename, short path);
// The File Open command.
void menuload(void);
// What the File Open command does with the file the dialog gave, of the type
// it reported; the recent-files menu opens its items through it too.
void menuload_file(const char* name, short path, t_fourcc type);
// Loads one file of a start-up folder: 1 loaded.
short startupfile(const char* filename, short path, t_fourcc type);

// ---- the tool windows ----

// The patcher's Dependencies and Conflicts windows: each opens the window or
// brings it forward, then updates it.
void dependencies_show(t_object* patcher);
void resolveconflicts_show(t_object* patcher);

// ---- file usage declarations ----

// Handed to the API framework but not exported: fileusage_addfile with the
// file's type appended as a symbol without its trailing blanks.
void fileusage_addfiletype(void* list, long flags, const char* name, short path, t_fourcc type);

// ---- bundle lookups ----

// The bundle folder around an image file into out: the path before its last
// "/Contents/" component. 0, or -1 when the image lies in no bundle or out
// is too small.
short bundle_folderofimage(const char* image, char* out, long size);
// Tests put the location file elsewhere, with the owner it must have (the
// product reads only the administrator's file, owned by root); null goes
// back to that file.
void pluginlib_setlocationfile(const char* file, long owner);
// Tests replace the default plug-in support folder; null goes back to the
// installed one.
void pluginlib_setdefaultfolder(const char* folder);
// Tests replace the system frameworks folder LoadFrameworkBundle looks in;
// null goes back to it.
void loadframework_setfolder(const char* folder);

}  // extern "C"

// The number of patcher file loads in progress; the patcher reads it while it
// makes boxes.
extern unsigned long g_jpatcher_loaddepth;
