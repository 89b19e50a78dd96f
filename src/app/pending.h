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

// Asks posted lines to be mirrored to the system log.
extern std::atomic<char> g_kiv_mirrortoconsole;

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
extern "C" {
// Leaves one level of the overdrive lock.
void kiv_unlockoverdrive(void* x, long flag);
}  // extern "C"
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

// ---- the refresh interval (system queue elements) ----
extern "C" {
// 1000 divided by the refresh rate, in ms: the least spacing of system queue
// services.
double kiv_getrefreshinterval(void);
}  // extern "C"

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
// The process-wide switch the "resolvealias" attribute sets; off by default.
extern std::atomic<char> g_kiv_resolvealias;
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
// The "enablepathcache" setting: on by default.
long kiv_getenablepathcache(void);
}  // extern "C"

// ---- translation and the code-fragment setting (loader) ----
extern "C" {
// The translation of the text while a translation is active: none yet, so
// the text itself.
const char* str_tr(const char* text);
}  // extern "C"
// The "disablecfmobjects" setting: 1 at start-up.
extern std::atomic<char> g_kiv_disablecfmobjects;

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
// A number preference; the defaults the patcher model reads ("fixwidthratio"
// 1.0, "default_fontsize" 12) until preferences exist, else 0.
double preferences_getfloat(const char* name);
}  // extern "C"
// ---- symbol preferences (patcher defaults) ----
extern "C" {
// A symbol preference: "default_fontname" and "system_fontname" give "Arial"
// until preferences exist; any other name the empty symbol.
struct symbol* preferences_getsym(const char* name);
}  // extern "C"
// ---- the main-tick serial number (patcher load bangs) ----
extern "C" {
// The serial number of the current main tick; 0 (unknown) until the
// application's main tick counts, which lets every load bang through.
long serialno(void);
}  // extern "C"
// ---- the "noloadbangdisable" option (loadbang objects) ----
extern "C" {
// The option set by the `;kiv` option message: off until the application
// object reads options.
long kiv_getnoloadbangdisable(void);
}  // extern "C"
