// prefs_internal.h: what the preferences, Object Defaults, prototypes,
// translation and Extras modules share inside the application.
#pragma once

#include <atomic>
#include <cstddef>
#include <vector>

#include "kiv/application.h"
#include "kiv/kernel.h"
#include "kiv/preferences.h"
#include "kiv/systime.h"
#include "kiv/translation.h"

struct _dictionary;
struct _linklist;

extern "C" {

// ---- preferences (preferences.cpp) ----
t_class* preferences_class(void);
// A number preference (what the patcher model reads, "fixwidthratio" and
// "default_fontsize" among them); 0 before `kiv` exists.
double preferences_getfloat(const char* name);
float preferences_getfloat32(const char* name);
void preferences_setfloat(const char* name, float value);
long preferences_addclient(method fn);
long preferences_removeclient(method fn);
void preferences_savenow(void);
// Start-up and shutdown steps.
void preferences_preload(void);
void preferences_startup(void);
void preferences_shutdown(void);
void simpleprefs_init(void);
struct _dictionary* simpleprefs_dictionary(void);
// Saves the attributes of x under key into the named file of the folder.
// flags: 1 every attribute, 2 leave out those equal to the class prototype.
long preferences_savefile(t_object* x, t_symbol* key, const char* filename, short path,
                          long flags);
// Restores x's attributes from the file's key: 0, or -1 when file or key
// is missing. The dictionary read and its sub-dictionary go to the caller.
long preferences_restore(t_object* x, const char* filename, t_symbol* key, short path,
                         struct _dictionary** read, struct _dictionary** sub);
// The times the simple preferences were written this run.
long simpleprefs_writecount(void);

// Writes text as the named file of the folder: a mode-0600 temporary file
// beside it, renamed over the old one. 0, or an error code; on failure the
// old file stays and "error %d writing %s" is posted. A file marked
// unreadable (prefs_setunreadable) is kept aside first.
long prefs_writefile(short path, const char* name, const char* text, size_t length);
// Whether the folder holds a file of that name: optional settings files
// that are missing are no error.
bool prefs_hasfile(const char* name, short folder);
// Reads a text file of the folder as messages, one a semicolon, and gives
// each (with its line number from 1, and at most maxatoms of its atoms) to
// fn; the text after the last semicolon comes last. 0 when the file was read,
// -2 when it could not be read, -1 when its text could not be parsed.
long prefs_readmessages(const char* name, short folder, size_t maxatoms,
                        void (*fn)(void* arg, long line, std::vector<t_atom>& msg), void* arg);
// Reads a settings file of the folder: 0 with the dictionary, or an error
// with none. A file that is there but cannot be read is first kept aside
// (prefs_setaside), so that the defaults saved in its place never replace
// it.
t_kiv_err prefs_readsettings(const char* name, short path, struct _dictionary** d);
// The same for a store that reads its file when it is first used and writes
// it only when it was: reading moves nothing, and a file that is there but
// cannot be read is marked (prefs_setunreadable) instead.
t_kiv_err prefs_readstore(const char* name, short path, struct _dictionary** d);
// Renames the named file of the folder to the first free "NAME.unreadable"
// (then ".unreadable.2", ...) beside it and posts both names: 0, also when
// the file is not there or the folder is not the preferences folder, or the
// error that kept it in place (posted too).
short prefs_setaside(const char* name, short path);
// Marks (or, when it was read after all, unmarks) a settings file of the
// preferences folder that its store found there but could not read, or
// whose content held nothing of the store's form: the next prefs_writefile
// of that name keeps it aside first and, when it cannot, writes nothing.
void prefs_setunreadable(const char* name, short path, long unreadable);
// The same for a dictionary as JSON text.
long prefs_writedictionary(struct _dictionary* d, const char* name, short path);

// ---- application preferences (app_preferences.cpp) ----
// Adds the application's preferences to the class of `kiv`.
void preferences_kivclass(t_class* c);
// Applies the defaults of the values kept here.
void preferences_defaults(void);
// A value kept by the application's preferences, read without `kiv` (the
// readers that ask before the application object exists): 0, or -1.
long preferences_keptvalue(const char* name, t_atom* out);
// Whether a box keeps its shape when its font changes ("fixwidthonfontchange").
long preferences_fixwidthonfontchange(void);
// Set while preferences_defaults runs.
long preferences_applyingdefaults(void);
// The "kivatstartup" preference: the console opens at start-up.
long kiv_showconsoleatstartup(void);

// ---- translation (translation.cpp) ----
// Parses a table text into (source, translation) pairs.
typedef void (*t_translation_entryfn)(void* arg, const char* source, const char* translated);
void translation_parsecsv(const char* text, size_t length, t_translation_entryfn fn, void* arg);
void translation_parsepairs(const char* text, size_t length, t_translation_entryfn fn,
                            void* arg);
// The sized form internal callers use: never writes more than size bytes.
int snprintf_tr(char* buffer, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// The translation of a format for any printf-like call (snprintf, post,
// object_error...): the translation only when it converts the same
// arguments as the English format, which the compiler checks against them.
const char* tr_format(const char* format) __attribute__((format_arg(1)));
// True when the translated format converts the same arguments, one for one,
// as the source format (no %n, no positional conversions).
bool translation_formatsmatch(const char* source, const char* translated);
void translation_init(void);
void translation_initpaths(void);
void translation_initpreferences(void);
void translation_set(t_symbol* language);
void translation_getpreferredlanguage(t_symbol** code, t_symbol** name);
void localize_init(void);
// The current language name ("English (en)" when none was chosen).
t_symbol* translation_getcurrent(void);
// The folder of the active translation, 0 while English is used.
short translation_getfolder(void);
// Forgets every translation, for tests that start again; translation_initfrom
// then loads a translations folder of the test's own.
void translation_reset(void);
void translation_initfrom(short translations);

// ---- Object Defaults (object_defaults.cpp) ----
void defaults_register(t_class* c, t_object* attr);
void defaults_startup(void);
void defaults_shutdown(void);
long defaults_isdirty(void);
// Lets a test run start-up and shutdown again.
void defaults_reset_forrun(void);

// ---- prototypes (prototypes.cpp) ----
void prototype_init5(void);
long prototype_count(t_symbol* classname);
long prototype_contains(t_symbol* classname, t_symbol* name);
long prototype_getlist(t_symbol* classname, short* path, long* argc, t_atom** argv);
long prototype_getdictionary(t_symbol* classname, t_symbol* name, struct _dictionary** d);
long prototype_getbinbuf(t_symbol* classname, t_symbol* name, void** b);
short prototype_getpath(t_symbol* classname, long create);
void prototype_updatelist(t_symbol* classname);
long prototype_enumerate(t_symbol* classname, t_object* cmd, t_object* item);
void prototype_reset(void);
void prototype_initfrom(const short* folders, long count);

// ---- Extras, onecopy and dates (extras.cpp) ----
void extras_enumerate(t_object* cmd, t_object* item);
void extras_fromcmd(t_atom_long id);
void extras_fromname(const char* name);
void extras_update(void);
struct _linklist* extras_getfolders(void);
void onecopy_init(void);
// 1 today, 2 yesterday, 0 neither, for the record (read as UTC) against
// the local date now.
long sysdateformat_relativeday(const t_datetime* d, const t_datetime* now);

}  // extern "C"

// The preferences resource-file number, whose address the file layer
// publishes; there are no resource files, so it stays 0.
extern short g_kiv_prefresfile;
// The "disableschedstop" preference: Ctrl-period does not stop the
// scheduler. The timer thread reads it.
extern std::atomic<char> g_kiv_disableschedstop;
