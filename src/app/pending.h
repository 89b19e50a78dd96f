// pending.h: the application's settings and resources that the kernel reads,
// until the application object is built.
#pragma once

#include <atomic>

extern "C" {

// Copies string number n of a resource's string list into out (256 bytes).
long sysres_getstring(short resource_id, long number, char* out);
// The application's debug setting.
long kiv_debugsetting(void);
// The start-up setting that shows the console at start-up.
long kiv_showconsoleatstartup(void);
// Non-zero when the object is an object box of the old kind.
long isnewex(void* x);

}  // extern "C"

// ---- the application object and its settings: built ----
#include "app/kiv_internal.h"

// ---- Object Defaults (attribute dispatch) ----
extern "C" {
// Registers a class attribute that has a "defaultname" with Object Defaults.
void defaults_register(struct kivclass* c, struct object* attr);
}  // extern "C"

// ---- creation table ----
extern "C" {
// The old-format patcher of old patcher text; null while there is none.
void* vpatcher_new(long x, long y, long width, long height);
}  // extern "C"

// ---- quitting and the overdrive lock (message-stack debugger) ----
// Set when the application has begun to quit.
extern std::atomic<char> g_kiv_quitting;

// ---- the application's version word (compatibility entry points) ----
extern "C" {
// The 16-bit version word set at start-up.
unsigned short kiv_getversionword(void);
}  // extern "C"

// ---- the overdrive flag and "disableschedstop" (scheduler poll) ----
// Overdrive: the scheduler polls on the timer thread. The takeover record
// holds its address, so it stays a byte-sized flag.
extern std::atomic<char> g_kiv_overdrive;
// The preference that keeps Command-period from stopping the scheduler.
extern std::atomic<char> g_kiv_disableschedstop;

// ---- object debugging and Object Defaults (dictionary) ----
extern "C" {
// Records the values under the name when object debugging is on; 0.
long kivdebug_setformat(struct symbol* name, const char* fmt, ...);
// The global object-defaults object; null until Object Defaults exist.
struct object* defaults_getinstance(void);
// The defaults value for (class name, key) into out: 0, or -1 for none.
long defaults_getatom(struct object* defaults, struct symbol* classname, struct symbol* key,
                      struct atom* out);
}  // extern "C"

// ---- the file layer's settings: aliases, standalone mode, preferences resource file ----
// The preferences resource-file number, whose address the file layer publishes.
extern short g_kiv_prefresfile;
extern "C" {
// True when the application runs from its own collective: never, until collectives exist.
short single_check(void);
void kiv_setstandalone(short flag);
short kiv_getstandalone(void);
}  // extern "C"

// ---- the preferences folder and the path cache setting (path lists, special folders) ----
extern "C" {
// The preferences folder ($XDG_CONFIG_HOME/Kiv, mode 0700), or its named
// subfolder, into *path; made when create is set: 0, or -1.
short preferences_path(const char* name, short create, short* path);
}  // extern "C"

// ---- translation and the code-fragment setting (loader) ----
extern "C" {
// The translation of the text while a translation is active: none yet, so
// the text itself.
const char* str_tr(const char* text);
}  // extern "C"

// ---- the "cantclosetoplevelpatchers" option (collectives) ----
extern "C" {
// The option set by the `;kiv` option message: off until the application
// object reads options.
long kiv_getcantclosetoplevelpatchers(void);
}  // extern "C"

// ---- object defaults and number preferences (box base) ----
extern "C" {
// 1 when the object's attribute equals its Object Defaults value; no
// defaults are defined yet, so 0.
long defaults_comparevalue(struct object* x, struct symbol* attrname);
// A number preference; what the patcher model reads ("fixwidthratio", the
// `kiv` setting, "default_fontsize" 12) until preferences exist, else 0.
double preferences_getfloat(const char* name);
}  // extern "C"
// ---- char preferences (box autocompletion) ----
extern "C" {
// A char preference: "autocompletion" (Object Box Autocompletion) is on
// until preferences exist; any other name 0.
char preferences_getchar(const char* name);
}  // extern "C"
// ---- symbol preferences (patcher defaults) ----
extern "C" {
// A symbol preference: "default_fontname" and "system_fontname" give "Arial"
// until preferences exist; any other name the empty symbol.
struct symbol* preferences_getsym(const char* name);
}  // extern "C"
// ---- the "noloadbangdisable" option (loadbang objects) ----
extern "C" {
// The option set by the `;kiv` option message: off until the application
// object reads options.
long kiv_getnoloadbangdisable(void);
}  // extern "C"
// ---- start-up and shutdown steps (start-up sequence) ----
struct symbol;
extern "C" {
// Translation: nothing to load yet.
void translation_init(void);
void translation_initpaths(void);
// The preferred language: "en", "English" until translation exists.
void translation_getpreferredlanguage(struct symbol** code, struct symbol** name);
// Preferences, simple preferences and Object Defaults: none are kept yet.
void preferences_preload(void);
void preferences_startup(void);
void preferences_shutdown(void);
void simpleprefs_init(void);
void defaults_startup(void);
void defaults_shutdown(void);
// The version word stays as the compatibility entry points give it.
void get_kivversion(void);
// The `onecopy` class is not registered yet.
void onecopy_init(void);
// Start-up folders are not loaded yet.
void startup_load(const char* foldername);
void startup_load_from_packages(const char* foldername);
// Prototypes: none yet.
void prototype_init5(void);
// The update checker never checks anything.
void kivupdatechecker_init(void);
// Standalone collectives: none open yet.
void single_open(void);
long single_checkappforfiles(void);
}  // extern "C"
// ---- application preferences (application object class) ----
extern "C" {
// Adds the application's preference attributes to the class of `kiv`: none
// until the preferences are built.
void preferences_kivclass(struct kivclass* c);
// Gives the preference attributes their defaults: none to give yet.
void preferences_defaults(void);
}  // extern "C"
// ---- formatted translation (application class menu texts) ----
extern "C" {
// Formats into the caller's buffer, which must hold the result, with the
// translation of the format: none is active yet, so the format itself. The
// count of characters written.
int sprintf_tr(char* buffer, const char* format, ...) __attribute__((format(printf, 2, 3)));
}  // extern "C"
// ---- the Extras folder list (package watcher) ----
struct _linklist;
extern "C" {
// Replaces the Extras folder list with the packages' "extras" folders (the
// application's own first) and asks `kiv` to refresh its "extra" menu.
void extras_update(void);
// The list the last extras_update made (path IDs as plain integers), or null.
struct _linklist* extras_getfolders(void);
}  // extern "C"
// ---- translated symbols (time-value attributes) ----
extern "C" {
// The symbol for the text, translated while a translation is active: none
// is yet, so the text's own symbol.
struct symbol* gensym_tr(const char* text);
}  // extern "C"
// ---- translated element strings and prototypes (editing controller) ----
struct _dictionary;
extern "C" {
// The key's text in the localized element strings of the class; no
// translations are loaded yet, so the key's own text and -1.
long localize_lookupstring(struct symbol* classname, struct symbol* key, const char** text);
// A named prototype as a dictionary or as old text: no prototypes are kept
// yet, so -1 and none.
long prototype_getdictionary(struct symbol* classname, struct symbol* name,
                             struct _dictionary** d);
long prototype_getbinbuf(struct symbol* classname, struct symbol* name, void** binbuf);
}  // extern "C"
