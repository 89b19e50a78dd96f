// kiv_settings.cpp: the application object's settings, scheduler, system and
// quitting messages, the process-wide settings they store, the overdrive
// lock and the warning for patchers newer than the application.

#include <cstdio>
#include <cstring>
#include <mutex>

#include "app/kiv_internal.h"
#include "app/prefs_internal.h"
#include "app/standalone.h"
#include "files/fileformats_internal.h"
#include "files/locate_internal.h"
#include "kernel/qelem_internal.h"
#include "kernel/sched_internal.h"
#include "kiv/attr_access.h"
#include "kiv/classes.h"
#include "kiv/compat.h"
#include "kiv/dispatch.h"
#include "kiv/fileformats.h"
#include "kiv/locate.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/qelem.h"
#include "kiv/sched.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"
#include "shell/windows_quit.h"
#include "toolkit/rsa_keys.h"

// ---- the settings ----

// A refresh rate of 30 per second. Atomic: the system queue service reads it.
std::atomic<double> g_kiv_flushrate{1000.0 / 30.0};
// Set to 0 or 1 by "enablerefresh" and reported by "getenablerefresh".
char g_kiv_flush = 1;
// The overdrive state last passed to kiv_overdrive_apply, which is what "checkpreempt" reports. It
// is written after g_kiv_overdrive and after the scheduler has been told.
bool g_kiv_wantpreempt = false;
// How many overdrive locks are held; 0 means unlocked. Changed only under s_lock_mutex.
unsigned char g_kiv_lockpreempt = 0;
// The overdrive state found by the outermost lock and put back by the last unlock. It has a
// meaning only while g_kiv_lockpreempt is above 0.
bool g_kiv_savepreempt = false;
short g_kiv_defaultpatcherwidth = 600;
short g_kiv_defaultpatcherheight = 400;
int32_t g_kiv_scrollbarwidth = 10;
double g_kiv_fixwidthratio = 1.0;
// The "importfontscale" message is ignored by the table below, so in this code the value is only
// read, by "getimportfontscale".
double g_kiv_importfontscale = 1.0;
char g_kiv_autoboxedit_patching = 0;
char g_kiv_autoboxedit_presentation = 0;
char g_kiv_selecttextonclick_patching = 0;
char g_kiv_selecttextonclick_presentation = 0;
std::atomic<char> g_kiv_mirrortoconsole{0};
std::atomic<char> g_kiv_overdrive{0};
std::atomic<char> g_kiv_quitting{0};
bool g_kiv_lowprioritycollectives = false;
bool g_kiv_sort_patcher_dict_on_save = true;
char g_kiv_setdlgtofilepath = 0;
bool g_kiv_enabledatabase = false;
std::atomic<char> g_kiv_enablepathcache{1};
// Unlike the on/off switches around it, this keeps the number sent by "userprefcfminstall" and
// does not reduce it to 0 or 1.
char g_kiv_cfm_dontaskuseragain = 0;
// The old-format loader's switch (the "disablecfmobjects" message).
std::atomic<char> g_kiv_disablecfmobjects{1};

// Returns milliseconds between refreshes, not a rate: the initial setting of 30 per second reads
// as about 33.3.
extern "C" double kiv_getrefreshinterval(void) { return g_kiv_flushrate.load(); }

extern "C" long kiv_getenablepathcache(void) { return g_kiv_enablepathcache.load(); }

// ---- replies ----

extern "C" void kiv_reply(t_symbol* receiver, t_symbol* selector, short ac, t_atom* av)
{
    // A receiver that does not exist is no error: the patcher just is not
    // listening.
    if (!receiver || !selector || !receiver->thing)
        return;
    // The bound object is looked up at the moment of the reply, so the same symbol can reach a
    // different object, or none, on the next call.
    typedmess(receiver->thing, selector, ac, av);
}

// Sends the value as an ordinary "int" message, so a getter's answer looks to the receiver like a
// number arriving from a patch cord. The atom lives on this stack frame and is valid only during
// the call.
extern "C" void kiv_reply_long(t_symbol* receiver, t_atom_long value)
{
    t_atom a;
    atom_setlong(&a, value);
    kiv_reply(receiver, gensym("int"), 1, &a);
}

// The counterpart of kiv_reply_long for values with a fraction; the selector is "float", so the
// receiver can tell the two kinds of answer apart.
extern "C" void kiv_reply_float(t_symbol* receiver, double value)
{
    t_atom a;
    atom_setfloat(&a, value);
    kiv_reply(receiver, gensym("float"), 1, &a);
}

// ---- overdrive and its lock ----

namespace {

// The lock's count and saved state change together; the notification of
// the attribute change may come back into the lock, hence recursive.
std::recursive_mutex s_lock_mutex;

}  // namespace

// The normal way to switch overdrive. With an application object the change goes through its
// "overdrive" attribute, so whoever watches the attribute hears of it; calling kiv_overdrive_apply
// directly would skip that. A null x means the application object.
extern "C" void kiv_setoverdrive(t_object* x, long on)
{
    t_object* target = x ? x : (t_object*)kiv_getobject();
    if (target) {
        object_attr_setchar(target, gensym("overdrive"), on ? 1 : 0);
        return;
    }
    // No application object yet: switch the flag as its attribute would.
    kiv_overdrive_apply(on);
}

extern "C" void kiv_overdrive_apply(long on)
{
    // Stored before the scheduler hears of the change: the timer task it
    // wakes reads it.
    const char was = g_kiv_overdrive.exchange(on ? 1 : 0);
    // The exchange returns the earlier state in one step, so two threads switching at once cannot
    // both see the same change. Applying a state that is already in force does not disturb the
    // scheduler.
    const char now = on ? 1 : 0;
    if (was != now)
        sched_preempt(was, now);
    g_kiv_wantpreempt = now;
}

// Locks nest. The first one saves the present state, and each then asks for the state it wants.
// Example: overdrive is on and a first lock with state 0 saves "on", sets the count to 1 and
// switches off; a second lock with state 1 sets the count to 2 and switches on; the last unlock
// brings back "on".
extern "C" void kiv_lockoverdrive(void*, long state)
{
    std::lock_guard<std::recursive_mutex> hold(s_lock_mutex);
    const bool on = g_kiv_overdrive.load() != 0;
    // Only the outermost lock may save. A nested one would record the state forced by the lock
    // around it, and the last unlock would then restore that instead of the user's setting.
    if (g_kiv_lockpreempt == 0)
        g_kiv_savepreempt = on;
    // A nested lock cannot switch off overdrive that is on while an outer lock is held; its
    // request for 0 is turned into 1.
    if (state == 0 && on && g_kiv_lockpreempt > 0)
        state = 1;
    // Counted before the state is switched, so a lock that comes back in through the attribute's
    // notification already counts as nested and leaves the saved state alone.
    g_kiv_lockpreempt++;
    kiv_setoverdrive(nullptr, state != 0);
}

// Undoes one lock. The last unlock restores the saved state and ignores flag; an earlier one picks
// the state for the locks that remain, as below.
extern "C" void kiv_unlockoverdrive(void*, long flag)
{
    std::lock_guard<std::recursive_mutex> hold(s_lock_mutex);
    // An unlock without its lock would wrap the count and hand back a state
    // nobody saved.
    if (g_kiv_lockpreempt == 0)
        return;
    // Lowered before the state is switched, for the same reason that the lock raises it first:
    // code called back by the change must see the new depth.
    g_kiv_lockpreempt--;
    if (g_kiv_lockpreempt == 0) {
        kiv_setoverdrive(nullptr, g_kiv_savepreempt);
        return;
    }
    // Locks are still held here. Overdrive goes off only when it is on now and flag is nonzero; in
    // the other three cases it is switched on, or stays on.
    const bool on = g_kiv_overdrive.load() != 0;
    kiv_setoverdrive(nullptr, (on && flag) ? 0 : 1);
}

// ---- the version warning ----

extern "C" void kiv_checkpatcherversion(void*, long major)
{
    // The version word holds one hexadecimal digit per part. A word of 0x0857 gives ours = 8, then
    // 5 and 7 for the other two, and is printed as 8.5.7. The top four bits are masked away, so a
    // major version above 15 cannot be expressed.
    const unsigned short word = kiv_getversionword();
    const long ours = (word >> 8) & 0xF;
    // An equal major version gives no warning; differences in the two lower parts are not looked
    // at.
    if (ours >= major)
        return;
    char line[256];
    snprintf(line, sizeof line,
             tr_format("You are opening a patcher or device created with Kiv %ld in an older"),
             major);
    // The translated text is passed as an argument and not as the format, so a percent sign in it
    // is printed as it stands.
    post("%s", line);
    snprintf(line, sizeof line,
             tr_format("version of the software (%ld.%ld.%ld). It's possible that everything"), ours,
             (long)((word >> 4) & 0xF), (long)(word & 0xF));
    post("%s", line);
    post("%s", str_tr("will work just fine, but please be aware that some functionality"));
    post("%s", str_tr("may not be backward-compatible. The newest version of the software"));
    post("%s", str_tr("is available from the place where you got this one."));
}

namespace {

// ---- timing and scheduler ----

void kiv_set(t_kiv*, double ms) { systimer_settime(ms); }

// Takes 1 to 20 ms, both ends included. A value outside the range is dropped, not clamped: 25
// leaves the present interval as it was.
void kiv_interval(t_kiv*, double ms)
{
    if (ms >= 1 && ms <= 20)
        systimer_setinterval(ms);
}

void kiv_sendinterval(t_kiv*, t_symbol* s) { kiv_reply_float(s, systimer_getinterval()); }

// Set through the attribute instead of the field, so the attribute's own setter and its watchers
// take part; the getter below reads the field directly. Zero and negative values are ignored.
void kiv_seteventinterval(t_kiv* x, t_atom_long v)
{
    if (v > 0)
        object_attr_setlong(x, gensym("eventinterval"), v);
}

void kiv_geteventinterval(t_kiv* x, t_symbol* s) { kiv_reply_long(s, x->eventinterval); }

// Values below 1 are ignored, so the scheduler keeps its present slop.
void kiv_setslop(t_kiv*, double v)
{
    if (v >= 1)
        sched_setslop(nullptr, v);
}

void kiv_getslop(t_kiv*, t_symbol* s) { kiv_reply_float(s, sched_getslop()); }

void kiv_setpollthrottle(t_kiv*, t_atom_long v)
{
    if (v > 0)
        sched_setpollthrottle(v, nullptr);
}

void kiv_getpollthrottle(t_kiv*, t_symbol* s) { kiv_reply_long(s, sched_getpollthrottle()); }

void kiv_setqueuethrottle(t_kiv*, t_atom_long v)
{
    if (v > 0)
        sched_setqueuethrottle(v, nullptr);
}

void kiv_getqueuethrottle(t_kiv*, t_symbol* s) { kiv_reply_long(s, sched_getqueuethrottle()); }

void kiv_setsysqelemthrottle(t_kiv*, t_atom_long v)
{
    if (v > 0)
        sysqelem_setthrottle(v, nullptr);
}

// The throttle is read through the setter's second argument, which receives the current value. n
// starts at 0, so the reply is defined even if nothing is written to it.
void kiv_getsysqelemthrottle(t_kiv*, t_symbol* s)
{
    t_atom_long n = 0;
    sysqelem_setthrottle(-1, &n);
    kiv_reply_long(s, n);
}

// The rate is kept as an interval in milliseconds: 50 per second is stored as 20. Zero is refused
// because the division would give an infinite interval.
void kiv_refreshrate(t_kiv*, double rate)
{
    if (rate != 0)
        g_kiv_flushrate.store(1000.0 / rate);
}

// Turns the stored interval back into a rate, so 20 ms answers 50. The test for zero avoids a
// division by zero should other code have stored 0.
void kiv_getrefreshrate(t_kiv*, t_symbol* s)
{
    const double rate = g_kiv_flushrate.load();
    kiv_reply_float(s, rate != 0 ? 1000.0 / rate : 0.0);
}

void kiv_enablerefresh(t_kiv*, t_atom_long v) { g_kiv_flush = v != 0; }

void kiv_getenablerefresh(t_kiv*, t_symbol* s) { kiv_reply_long(s, g_kiv_flush); }

// Goes through kiv_setoverdrive with this object as the target, so the message and the attribute
// end in the same state. It does not touch the lock count: a later last unlock still restores what
// was saved.
void kiv_preempt(t_kiv* x, t_atom_long v) { kiv_setoverdrive((t_object*)x, v != 0); }

void kiv_checkpreempt(t_kiv*, t_symbol* s) { kiv_reply_long(s, g_kiv_wantpreempt); }

// ---- patching and file switches ----

void kiv_setdefaultpatcherwidth(t_kiv*, t_atom_long v)
{
    // The limit is exclusive: 101 is the smallest width taken, and 100 or less leaves the default
    // unchanged. The height follows the same rule.
    if (v > 100)
        g_kiv_defaultpatcherwidth = (short)v;
}

void kiv_setdefaultpatcherheight(t_kiv*, t_atom_long v)
{
    if (v > 100)
        g_kiv_defaultpatcherheight = (short)v;
}

void kiv_getdefaultpatcherwidth(t_kiv*, t_symbol* s)
{
    kiv_reply_long(s, g_kiv_defaultpatcherwidth);
}

void kiv_getdefaultpatcherheight(t_kiv*, t_symbol* s)
{
    kiv_reply_long(s, g_kiv_defaultpatcherheight);
}

void kiv_setdefaultscrollbarwidth(t_kiv*, t_atom_long v) { g_kiv_scrollbarwidth = (int32_t)v; }

void kiv_fixwidthratio(t_kiv*, double v) { g_kiv_fixwidthratio = v; }

void kiv_getfixwidthratio(t_kiv*, t_symbol* s) { kiv_reply_float(s, g_kiv_fixwidthratio); }

void kiv_getimportfontscale(t_kiv*, t_symbol* s) { kiv_reply_float(s, g_kiv_importfontscale); }

void kiv_autoboxedit_patching(t_kiv*, t_atom_long v) { g_kiv_autoboxedit_patching = v != 0; }

void kiv_autoboxedit_presentation(t_kiv*, t_atom_long v)
{
    g_kiv_autoboxedit_presentation = v != 0;
}

void kiv_selecttextonclick_patching(t_kiv*, t_atom_long v)
{
    g_kiv_selecttextonclick_patching = v != 0;
}

void kiv_selecttextonclick_presentation(t_kiv*, t_atom_long v)
{
    g_kiv_selecttextonclick_presentation = v != 0;
}

void kiv_getautoboxedit_patching(t_kiv*, t_symbol* s)
{
    kiv_reply_long(s, g_kiv_autoboxedit_patching);
}

void kiv_getautoboxedit_presentation(t_kiv*, t_symbol* s)
{
    kiv_reply_long(s, g_kiv_autoboxedit_presentation);
}

void kiv_getselecttextonclick_patching(t_kiv*, t_symbol* s)
{
    kiv_reply_long(s, g_kiv_selecttextonclick_patching);
}

void kiv_getselecttextonclick_presentation(t_kiv*, t_symbol* s)
{
    kiv_reply_long(s, g_kiv_selecttextonclick_presentation);
}

void kiv_setmirrortoconsole(t_kiv*, t_atom_long v) { g_kiv_mirrortoconsole.store(v != 0); }

void kiv_getmirrortoconsole(t_kiv*, t_symbol* s)
{
    kiv_reply_long(s, g_kiv_mirrortoconsole.load());
}

void kiv_lowprioritycollectives(t_kiv*, t_atom_long v) { g_kiv_lowprioritycollectives = v != 0; }

// The search keeps the switch itself, so the search and this message never
// disagree.
void kiv_useslowbutcompletesearching(t_kiv*, t_atom_long v)
{
    locate_setslowbutcomplete(v != 0);
}

void kiv_sortpatcherdictonsave(t_kiv*, t_atom_long v) { g_kiv_sort_patcher_dict_on_save = v != 0; }

void kiv_setdlgtofilepath(t_kiv*, t_atom_long v) { g_kiv_setdlgtofilepath = v != 0 ? 1 : 0; }

void kiv_getsetdlgtofilepath(t_kiv*, t_symbol* s) { kiv_reply_long(s, g_kiv_setdlgtofilepath); }

void kiv_dbenable(t_kiv*, t_atom_long v) { g_kiv_enabledatabase = v != 0; }

void kiv_getenablepathcache(t_kiv*, t_symbol* s) { kiv_reply_long(s, g_kiv_enablepathcache.load()); }

// The number is kept as sent; zero and nonzero are not folded into 0 and 1.
void kiv_userprefcfminstall(t_kiv*, t_atom_long v) { g_kiv_cfm_dontaskuseragain = (char)v; }

void kiv_disablecfmobjects(t_kiv*, t_atom_long v) { g_kiv_disablecfmobjects.store((char)v); }

// ---- system and version queries ----

void kiv_getversion(t_kiv*, t_symbol* s) { kiv_reply_long(s, (short)kiv_getversionword()); }

// The name is sent as the selector with no arguments, and is the same word that kiv_system tests
// for. The two have to change together.
void kiv_getsystem(t_kiv*, t_symbol* s) { kiv_reply(s, gensym("macintosh"), 0, nullptr); }

void kiv_getarch(t_kiv*, t_symbol* s) { kiv_reply(s, gensym("x64"), 0, nullptr); }

void kiv_getruntime(t_kiv*, t_symbol* s) { kiv_reply_long(s, 1); }

// A conditional message: "system macintosh refreshrate 60" sends "refreshrate 60" back to this
// object. With another system name, or with no symbol after it, nothing happens, so one script can
// carry lines for several systems.
void kiv_system(t_kiv* x, t_symbol*, long ac, t_atom* av)
{
    if (ac >= 2 && atom_gettype(av) == A_SYM && atom_getsym(av) == gensym("macintosh") &&
        atom_gettype(av + 1) == A_SYM)
        typedmess((t_object*)x, atom_getsym(av + 1), (short)(ac - 2), av + 2);
}

// The same idea with a number for the condition: "runtime 1 clean" sends "clean", while "runtime 0
// clean" does nothing. Any nonzero integer passes, and kiv_getruntime answers 1.
void kiv_runtime(t_kiv* x, t_symbol*, long ac, t_atom* av)
{
    if (ac >= 2 && atom_gettype(av) == A_LONG && atom_getlong(av) != 0 &&
        atom_gettype(av + 1) == A_SYM)
        typedmess((t_object*)x, atom_getsym(av + 1), (short)(ac - 2), av + 2);
}

// ---- audio, MIDI and quitting ----

// Whether "cycle~" can be made: its class is loaded or its file lies on the
// search path. Without an audio extension the question has no answer, and
// asking the loader would post a missing-object error for every status
// request.
bool kiv_audioextension_found(void)
{
    // The class table is asked first, since a class already loaded needs no search of the disk.
    t_symbol* cycle = gensym("cycle~");
    if (class_findbyname(gensym("box"), cycle))
        return true;
    return kiv_externalfile_exists("cycle~") != 0;
}

// Signed dictionaries, for code only: the caller supplies the key.
long kiv_dictionarytosignedtext(t_kiv*, const char* key, t_dictionary* d, t_handle* text)
{
    return jcrypto_dictionarytosignedtext(key, d, text);
}

long kiv_signedtexttodictionary(t_kiv*, const char* key, const char* text, long length,
                                t_dictionary** d)
{
    return jcrypto_signedtexttodictionary(key, text, length, d);
}

// Asks the object bound to "dsp" for its status. If nothing is bound yet and the audio extension
// can be found, a "cycle~" is made just to get the extension loaded.
void kiv_dspstatus(t_kiv*, t_symbol*, long, t_atom*)
{
    t_symbol* dsp = gensym("dsp");
    // Loading the audio extension binds "dsp"; the object only serves that.
    void* temporary = nullptr;
    if (!dsp->thing && kiv_audioextension_found())
        temporary = newinstance(gensym("cycle~"), 0, nullptr);
    // Tested again instead of relying on the instance, because making it may have failed or may
    // not have bound the symbol.
    if (dsp->thing)
        typedmess(dsp->thing, gensym("status"), 0, nullptr);
    // Freed only after the status message, so the instance exists while the request is handled. It
    // stays null when "dsp" was already bound.
    if (temporary)
        object_free(temporary);
}

// Passes a message on to the object bound to "#SM": the first argument becomes the selector and
// the rest its arguments. Without that object, or without a leading symbol, the message is
// dropped.
void kiv_midi(t_kiv*, t_symbol*, long ac, t_atom* av)
{
    t_object* sm = gensym("#SM")->thing;
    if (sm && ac >= 1 && atom_gettype(av) == A_SYM)
        typedmess(sm, atom_getsym(av), (short)(ac - 1), av + 1);
}

void kiv_quit_deferred(t_object*, t_symbol*, short, t_atom*) { wind_quit(); }

// Deferred to the low queue so the message that asked (a menu command, a
// message box) has finished before the windows start closing.
void kiv_quit(t_kiv* x, t_symbol* s, long, t_atom*)
{
    defer_low((t_object*)x, kiv_quit_deferred, s, 0, nullptr);
}

// Runs inside the message that asked, without the deferral of kiv_quit, so windows may start
// closing before the sender has returned.
void kiv_quitnow(t_kiv*, t_symbol*, long, t_atom*) { wind_quit(); }

void kiv_clean(t_kiv*) { wind_allclean(); }

// Old messages the application still takes, so old patchers and scripts
// sending them get no error.
void kiv_ignore(t_kiv*) {}

// Maps each message name to its handler. An old name and its replacement may share one, as
// "autoboxedit" and "autoboxedit_patching" do. "importfontscale" and "enablepathcache" are
// accepted but change nothing, while their getters still answer. The handlers are cast to a common
// type, so the compiler does not check their parameters: a changed signature has to be matched by
// hand wherever the message is declared or sent.
const t_kiv_message s_messages[] = {
    {"set", (method)kiv_set},
    {"v2", (method)kiv_ignore},
    {"kiv", (method)kiv_ignore},
    {"brx", (method)kiv_ignore},
    {"dsp", (method)kiv_ignore},
    {"int", (method)kiv_ignore},
    {"stop", (method)kiv_ignore},
    {"preempt", (method)kiv_preempt},
    {"lockoverdrive", (method)kiv_lockoverdrive},
    {"unlockoverdrive", (method)kiv_unlockoverdrive},
    {"checkpreempt", (method)kiv_checkpreempt},
    {"quitnow", (method)kiv_quitnow},
    {"quit", (method)kiv_quit},
    {"clean", (method)kiv_clean},
    {"write", (method)kiv_ignore},
    {"start", (method)kiv_ignore},
    {"granularity", (method)kiv_ignore},
    {"interval", (method)kiv_interval},
    {"sendinterval", (method)kiv_sendinterval},
    {"getversion", (method)kiv_getversion},
    {"modifiers", (method)kiv_ignore},
    {"enabledspstatus", (method)kiv_ignore},
    {"seteventinterval", (method)kiv_seteventinterval},
    {"geteventinterval", (method)kiv_geteventinterval},
    {"setslop", (method)kiv_setslop},
    {"getslop", (method)kiv_getslop},
    {"setpollthrottle", (method)kiv_setpollthrottle},
    {"getpollthrottle", (method)kiv_getpollthrottle},
    {"setqueuethrottle", (method)kiv_setqueuethrottle},
    {"getqueuethrottle", (method)kiv_getqueuethrottle},
    {"setsysqelemthrottle", (method)kiv_setsysqelemthrottle},
    {"getsysqelemthrottle", (method)kiv_getsysqelemthrottle},
    {"fileformat", (method)fileformat_message},
    {"midi", (method)kiv_midi},
    {"system", (method)kiv_system},
    {"getsystem", (method)kiv_getsystem},
    {"getarch", (method)kiv_getarch},
    {"runtime", (method)kiv_runtime},
    {"getruntime", (method)kiv_getruntime},
    {"setkivwindowsize", (method)kiv_ignore},
    {"setfinderwindowsize", (method)kiv_ignore},
    {"setkistwindowsize", (method)kiv_ignore},
    {"refreshrate", (method)kiv_refreshrate},
    {"getrefreshrate", (method)kiv_getrefreshrate},
    {"enablerefresh", (method)kiv_enablerefresh},
    {"getenablerefresh", (method)kiv_getenablerefresh},
    {"setdefaultpatcherwidth", (method)kiv_setdefaultpatcherwidth},
    {"getdefaultpatcherwidth", (method)kiv_getdefaultpatcherwidth},
    {"setdefaultpatcherheight", (method)kiv_setdefaultpatcherheight},
    {"getdefaultpatcherheight", (method)kiv_getdefaultpatcherheight},
    {"portenforce", (method)kiv_ignore},
    {"lowprioritycollectives", (method)kiv_lowprioritycollectives},
    {"setfloatkivwindow", (method)kiv_ignore},
    {"getfloatkivwindow", (method)kiv_ignore},
    {"setmirrortoconsole", (method)kiv_setmirrortoconsole},
    {"getmirrortoconsole", (method)kiv_getmirrortoconsole},
    {"autoboxedit", (method)kiv_autoboxedit_patching},
    {"autoboxedit_patching", (method)kiv_autoboxedit_patching},
    {"autoboxedit_presentation", (method)kiv_autoboxedit_presentation},
    {"selecttextonclick_patching", (method)kiv_selecttextonclick_patching},
    {"selecttextonclick_presentation", (method)kiv_selecttextonclick_presentation},
    {"getautoboxedit", (method)kiv_getautoboxedit_patching},
    {"getautoboxedit_patching", (method)kiv_getautoboxedit_patching},
    {"getautoboxedit_presentation", (method)kiv_getautoboxedit_presentation},
    {"getselecttextonclick_patching", (method)kiv_getselecttextonclick_patching},
    {"getselecttextonclick_presentation", (method)kiv_getselecttextonclick_presentation},
    {"fixwidthratio", (method)kiv_fixwidthratio},
    {"getfixwidthratio", (method)kiv_getfixwidthratio},
    {"importfontscale", (method)kiv_ignore},
    {"getimportfontscale", (method)kiv_getimportfontscale},
    {"useslowbutcompletesearching", (method)kiv_useslowbutcompletesearching},
    {"sortpatcherdictonsave", (method)kiv_sortpatcherdictonsave},
    {"setdlgtofilepath", (method)kiv_setdlgtofilepath},
    {"getsetdlgtofilepath", (method)kiv_getsetdlgtofilepath},
    {"enablepathcache", (method)kiv_ignore},
    {"getenablepathcache", (method)kiv_getenablepathcache},
    {"flange", (method)kiv_ignore},
    {"userprefcfminstall", (method)kiv_userprefcfminstall},
    {"disablecfmobjects", (method)kiv_disablecfmobjects},
    {"setdefaultscrollbarwidth", (method)kiv_setdefaultscrollbarwidth},
    {"db.enable", (method)kiv_dbenable},
    {"checkpatcherversion", (method)kiv_checkpatcherversion},
    {"dspstatus", (method)kiv_dspstatus},
    {"dictionarytosignedtext", (method)kiv_dictionarytosignedtext},
    {"signedtexttodictionary", (method)kiv_signedtexttodictionary},
};

}  // namespace

// The count is computed from the table, so adding a message needs no second edit. Passing null for
// count is allowed.
extern "C" const t_kiv_message* kiv_settings_messages(long* count)
{
    if (count)
        *count = (long)(sizeof(s_messages) / sizeof(s_messages[0]));
    return s_messages;
}
