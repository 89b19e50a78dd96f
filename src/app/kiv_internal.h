// kiv_internal.h: the application object `kiv`, its class and its companions.
#pragma once

#include <atomic>
#include <cstdint>

#include "kiv/kernel.h"

extern "C" {

// The application object. The fields follow the header in the documented
// order.
typedef struct _kiv {
    t_object k_ob;
    t_object* activewindow;
    t_object* activenonfloatingwindow;
    t_atom_long eventinterval;
    t_symbol* fontpanelfontname;
    float fontpanelfontsize;
    double mixerlatency;
    double mixerramptime;
    double fontpanelfontcolor[4];
    char fontpanelfontface;
    char mixerparallel;
    char mixerasyncmode;
    char mixergbitmode;
    char usedynamicdocs;
    char openkivzip;
    char scrollbarmode;
    char quitting;
    char resolvealias;
    char isruntime;
} t_kiv;

// The video-family placeholder bound to "brelix" and "brx" until the library
// rebinds them.
typedef struct _brelixdummy {
    t_object b_ob;
    t_atom_long loaded;
} t_brelixdummy;

// Start-up step: the legacy creator record bound to "#N", the class and the
// instance bound to "kiv", the preference defaults and the video-family
// placeholder bound to "brelix" and "brx". A second call does nothing.
void m_obj_init(void);

// Builds and registers the class `kiv` and the placeholder class; once.
void kiv_initclass(void);
// A further application object with the initial values; bound to nothing.
t_kiv* kiv_new(void);
// The support-information dictionary bound to "#kiv:supportinfo"; once.
void kiv_initsupportinfo(void);
// The object bound to "brelix" when there is one, else a new placeholder.
void* brelixdummy_new(void);
void brelixdummy_anything(t_brelixdummy* x, t_symbol* s, long argc, t_atom* argv);

// The overdrive lock: a nesting count that forces overdrive to a state and
// gives the user's state back when the last level is released.
void kiv_lockoverdrive(void* x, long state);
void kiv_unlockoverdrive(void* x, long flag);
// Warns on the console when a patcher's major version is newer than ours.
void kiv_checkpatcherversion(void* x, long major);

// The class, null before kiv_initclass; the application object, null before
// m_obj_init.
t_class* kiv_getclass(void);
t_kiv* kiv_getobject(void);

// Least spacing of system queue services in ms: `g_kiv_flushrate`.
double kiv_getrefreshinterval(void);
// The "enablepathcache" setting: on by default.
long kiv_getenablepathcache(void);

// The reply of every query: the selector and atoms go to the object bound
// to the receiver's name; nothing when none is bound.
void kiv_reply(t_symbol* receiver, t_symbol* selector, short ac, t_atom* av);
void kiv_reply_long(t_symbol* receiver, t_atom_long value);
void kiv_reply_float(t_symbol* receiver, double value);

// Sets the "overdrive" attribute of x (null: of the application object),
// so attached objects hear of it.
void kiv_setoverdrive(t_object* x, long on);
// What the attribute's setter does: switches the scheduler between its two
// modes and keeps the state as the wanted one.
void kiv_overdrive_apply(long on);

// The messages built with the settings, by name; the class set-up takes
// their functions from here.
typedef struct _kiv_message {
    const char* name;
    method fn;
} t_kiv_message;
const t_kiv_message* kiv_settings_messages(long* count);
// The recent-items messages, likewise.
const t_kiv_message* kiv_recent_messages(long* count);
// The skins and language messages, likewise.
const t_kiv_message* kiv_prefs_messages(long* count);
// The box colour palette messages, likewise.
const t_kiv_message* kiv_boxcolor_messages(long* count);
// The menu messages of the application shell, likewise.
const t_kiv_message* kiv_menu_messages(long* count);
// The file database's messages, likewise.
extern "C" const t_kiv_message* kiv_db_messages(long* count);

// Non-zero when a file of the external object named lies on the search path
// among the external-object types.
long kiv_externalfile_exists(const char* name);

}  // extern "C"

// ---- process-wide settings the messages store ----
extern std::atomic<double> g_kiv_flushrate;
extern char g_kiv_flush;
extern bool g_kiv_wantpreempt;
extern unsigned char g_kiv_lockpreempt;
extern bool g_kiv_savepreempt;
extern short g_kiv_defaultpatcherwidth;
extern short g_kiv_defaultpatcherheight;
extern int32_t g_kiv_scrollbarwidth;
extern double g_kiv_fixwidthratio;
extern double g_kiv_importfontscale;
extern char g_kiv_autoboxedit_patching;
extern char g_kiv_autoboxedit_presentation;
extern char g_kiv_selecttextonclick_patching;
extern char g_kiv_selecttextonclick_presentation;
extern bool g_kiv_lowprioritycollectives;
extern bool g_kiv_sort_patcher_dict_on_save;
// The preference "savedialogshowsfilelocation" and the `setdlgtofilepath`
// message set the one flag the save dialogs read.
extern char g_kiv_setdlgtofilepath;
extern bool g_kiv_enabledatabase;
extern std::atomic<char> g_kiv_enablepathcache;
extern char g_kiv_cfm_dontaskuseragain;

// Settings read from other threads are atomic; the byte-sized ones keep the
// type their readers (the scheduler's takeover record among them) expect.
extern std::atomic<char> g_kiv_mirrortoconsole;
extern std::atomic<char> g_kiv_resolvealias;
// The "disablecfmobjects" setting: 1 at start-up; the old-format loader reads it.
extern std::atomic<char> g_kiv_disablecfmobjects;
// Overdrive: the scheduler polls on the timer thread. The takeover record
// holds its address, so it stays a byte-sized flag.
extern std::atomic<char> g_kiv_overdrive;
// Set when the application has begun to quit; the message-stack debugger
// reads it after its nested loop returns.
extern std::atomic<char> g_kiv_quitting;
