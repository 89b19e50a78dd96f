// app_preferences.cpp: the application's own preferences on the class of
// `kiv`, their defaults, and the methods that show `kiv` as the
// Preferences window.

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>

#include "app/kiv_internal.h"
#include "app/prefs_internal.h"
#include "kernel/qelem_internal.h"
#include "kernel/sched_internal.h"
#include "kiv/attr_access.h"
#include "kiv/attr_attrs.h"
#include "kiv/classes.h"
#include "kiv/jgraphics.h"
#include "kiv/menus.h"
#include "kiv/message_text.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/qelem.h"
#include "kiv/sched.h"
#include "kiv/special_folders.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"
#include "object/attr_give.h"
#include "patcher/patcher_internal.h"

// Ties the preferences of the `kiv` class to the places that hold their values: statics here,
// globals of other modules, get and set functions of those modules, or other attributes of the
// `kiv` object. preferences_kivclass comes first: it fills in the symbol defaults and defines the
// attributes, whose getters and setters then run whenever one is read or written. Setters return 0
// even when they ignore their input, so a caller can't tell a refused value from an accepted one.
// preferences_keptvalue reads the statics directly, and so works without the object.
// preferences_defaults goes through the attributes when the object exists and writes the statics
// when it does not.
std::atomic<char> g_kiv_disableschedstop{0};

namespace {

// Values kept here.
t_symbol* s_default_fontname = nullptr;
// The starting size 12, and the 72 dpi below, are repeated as literals in preferences_defaults, so
// a changed default has to be changed in both places. The symbol values start as null because
// preferences_kivclass interns them.
float s_default_fontsize = 12.f;
t_symbol* s_system_fontname = nullptr;
t_atom_long s_export_dpi = 72;
t_symbol* s_twobytesourcemode = nullptr;
// Nonzero only while preferences_defaults runs. set_system_fontname tests it, and
// preferences_applyingdefaults shows it to other modules. It is a plain flag set to 1 and back to
// 0, not a nesting count.
long s_applyingdefaults = 0;

// On/off preferences: flags their readers look at.
char s_autofixwidth = 1, s_segpatchcords = 0, s_assistance = 1, s_layoutbubbles = 1;
char s_kivatstartup = 1, s_filebrowseratstartup = 0, s_helpinlockedpatchers = 0;
char s_autocompletion = 1, s_probeenable = 0;
char s_gridsnapdefault = 0, s_gridshowdefault = 0, s_snaptoobjectsdefault = 1;
char s_showwelcome = 1, s_bigwheel = 0, s_buttonfirst = 0, s_checkencoding = 1;
char s_fixwidthonfontchange = 1, s_checkforupdates = 1;

using t_getter = t_kiv_err (*)(t_object*, t_object*, long*, t_atom**);
using t_setter = t_kiv_err (*)(t_object*, t_object*, long, t_atom*);

// Makes room for count atoms in the caller's ac and av. The alloc flag is dropped, so the result
// tells only failure (nonzero) from success.
t_kiv_err give(long* ac, t_atom** av, long count)
{
    char alloc = 0;
    return atom_alloc_array(count, ac, av, &alloc);
}

// May return null, so the accessors that use it test the result and fall back to a fixed value or
// do nothing.
t_kiv* kiv_obj() { return kiv_getobject(); }

// ---- fonts, resolution, import ----

t_kiv_err get_default_fontname(t_object*, t_object*, long* ac, t_atom** av)
{
    return attr_give_sym(ac, av, s_default_fontname);
}
t_kiv_err set_default_fontname(t_object*, t_object*, long ac, t_atom* av)
{
    // A value that is not a symbol, or an empty argument list, leaves the current font as it was.
    // The result is still 0.
    if (ac > 0 && av && atom_gettype(av) == A_SYM)
        s_default_fontname = atom_getsym(av);
    return 0;
}
t_kiv_err get_default_fontsize(t_object*, t_object*, long* ac, t_atom** av)
{
    return attr_give_float(ac, av, s_default_fontsize);
}
t_kiv_err set_default_fontsize(t_object*, t_object*, long ac, t_atom* av)
{
    if (ac > 0 && av)
        s_default_fontsize = (float)atom_getfloat(av);
    return 0;
}
// Runs deferred from set_system_fontname. It looks up `kiv` when it runs instead of being handed
// the object, so an object that is gone by then, or not yet there, simply means no refresh.
void refreshall(t_object*, t_symbol*, short, t_atom*)
{
    if (t_object* kiv = gensym("kiv")->thing)
        object_method(kiv, gensym("refreshall"));
}
t_kiv_err get_system_fontname(t_object*, t_object*, long* ac, t_atom** av)
{
    return attr_give_sym(ac, av, s_system_fontname);
}
t_kiv_err set_system_fontname(t_object*, t_object*, long ac, t_atom* av)
{
    // All bad input is turned away before anything is stored, so s_system_fontname is never null
    // after this point and its name can be passed on below.
    if (ac < 1 || !av || atom_gettype(av) != A_SYM)
        return 0;
    s_system_fontname = atom_getsym(av);
    // The refresh is queued, not done inside the setter, and it is queued while defaults are
    // applied too. Only the toolkit call below depends on s_applyingdefaults.
    defer_low(nullptr, (t_deferfn)refreshall, nullptr, 0, nullptr);
    // While the defaults are applied the toolkit keeps its own default.
    if (!s_applyingdefaults)
        jfont_set_juce_default_fontname(s_system_fontname->name);
    return 0;
}
t_kiv_err get_export_dpi(t_object*, t_object*, long* ac, t_atom** av)
{
    return attr_give_long(ac, av, s_export_dpi);
}
t_kiv_err set_export_dpi(t_object*, t_object*, long ac, t_atom* av)
{
    if (ac > 0 && av)
        s_export_dpi = atom_getlong(av);
    return 0;
}
t_kiv_err get_twobyte(t_object*, t_object*, long* ac, t_atom** av)
{
    return attr_give_sym(ac, av, s_twobytesourcemode);
}
t_kiv_err set_twobyte(t_object*, t_object*, long ac, t_atom* av)
{
    if (ac > 0 && av && atom_gettype(av) == A_SYM)
        s_twobytesourcemode = atom_getsym(av);
    return 0;
}

// ---- scheduler flags: the timer thread reads them ----

t_kiv_err get_overdrive(t_object*, t_object*, long* ac, t_atom** av)
{
    return attr_give_long(ac, av, g_kiv_overdrive.load());
}
// Any nonzero number means on. The switch itself is left to kiv_overdrive_apply, and the getter
// reads g_kiv_overdrive, so no second copy here can drift from the real state.
t_kiv_err set_overdrive(t_object*, t_object*, long ac, t_atom* av)
{
    if (ac > 0 && av)
        kiv_overdrive_apply(atom_getlong(av) != 0);
    return 0;
}
t_kiv_err get_disableschedstop(t_object*, t_object*, long* ac, t_atom** av)
{
    return attr_give_long(ac, av, g_kiv_disableschedstop.load());
}
t_kiv_err set_disableschedstop(t_object*, t_object*, long ac, t_atom* av)
{
    if (ac > 0 && av)
        g_kiv_disableschedstop.store((char)atom_getlong(av));
    return 0;
}

// ---- graphics switches ----

t_kiv_err get_nativetext(t_object*, t_object*, long* ac, t_atom** av)
{
    // The graphics module holds this switch and the subpixel limit below. Reading it from there
    // each time means a change made by other code shows up in the Preferences window's value as
    // well.
    return attr_give_long(ac, av, jgraphics_getnativetextrendering());
}
t_kiv_err set_nativetext(t_object*, t_object*, long ac, t_atom* av)
{
    if (ac > 0 && av)
        jgraphics_setnativetextrendering(atom_getlong(av));
    return 0;
}
t_kiv_err get_subpixel(t_object*, t_object*, long* ac, t_atom** av)
{
    return attr_give_float(ac, av, jgraphics_getmaxcharheightforsubpixelantialiasing());
}
t_kiv_err set_subpixel(t_object*, t_object*, long ac, t_atom* av)
{
    if (ac > 0 && av)
        jgraphics_setmaxcharheightforsubpixelantialiasing(atom_getfloat(av));
    return 0;
}

// ---- patching ----

t_kiv_err get_gridsize(t_object*, t_object*, long* ac, t_atom** av)
{
    double x = 0, y = 0;
    jpatcher_getdefaultgridsize(&x, &y);
    // The sizes are fetched before this, so a failed allocation returns -1 with no atom written.
    // On success there are two atoms, x and then y, and the count is set to match.
    if (give(ac, av, 2))
        return -1;
    atom_setfloat(*av, x);
    atom_setfloat(*av + 1, y);
    *ac = 2;
    return 0;
}
t_kiv_err set_gridsize(t_object*, t_object*, long ac, t_atom* av)
{
    // Both sizes must come together: a single number changes neither axis.
    if (ac < 2 || !av)
        return 0;
    double x = 0, y = 0;
    jpatcher_getdefaultgridsize(&x, &y);
    // A grid of one pixel or less is no grid: that value stays.
    double nx = atom_getfloat(av), ny = atom_getfloat(av + 1);
    // Each axis is judged on its own. With a current grid of 15 by 15, the input "1 20" gives 15
    // by 20: the 1 is refused and the old x is written back, while y takes the new value.
    jpatcher_setdefaultgridsize(nx > 1 ? nx : x, ny > 1 ? ny : y);
    return 0;
}
t_kiv_err get_fixwidthratio(t_object*, t_object*, long* ac, t_atom** av)
{
    return attr_give_float(ac, av, g_kiv_fixwidthratio);
}
t_kiv_err set_fixwidthratio(t_object*, t_object*, long ac, t_atom* av)
{
    if (ac > 0 && av)
        g_kiv_fixwidthratio = atom_getfloat(av);
    return 0;
}

// ---- scheduler ----

t_kiv_err get_refreshrate(t_object*, t_object*, long* ac, t_atom** av)
{
    return attr_give_float(ac, av, g_kiv_flushrate.load());
}
t_kiv_err set_refreshrate(t_object*, t_object*, long ac, t_atom* av)
{
    // Zero and negative rates are ignored and the last good rate stays. This differs from
    // set_interval, which raises a low value to its minimum. The rate is atomic, hence load and
    // store in this pair.
    if (ac > 0 && av && atom_getfloat(av) > 0)
        g_kiv_flushrate.store(atom_getfloat(av));
    return 0;
}
t_kiv_err get_interval(t_object*, t_object*, long* ac, t_atom** av)
{
    return attr_give_float(ac, av, systimer_getinterval());
}
t_kiv_err set_interval(t_object*, t_object*, long ac, t_atom* av)
{
    if (ac > 0 && av) {
        double ms = atom_getfloat(av);
        // Intervals below one millisecond are raised, not refused: 0.25 and -3 both become 1.0,
        // and 1.5 passes unchanged.
        systimer_setinterval(ms < 1.0 ? 1.0 : ms);
    }
    return 0;
}
t_kiv_err get_eventinterval(t_object*, t_object*, long* ac, t_atom** av)
{
    t_kiv* x = kiv_obj();
    // Read straight from the object's field. Without the object the answer is 2.
    return attr_give_long(ac, av, x ? x->eventinterval : 2);
}
t_kiv_err set_eventinterval(t_object*, t_object*, long ac, t_atom* av)
{
    t_kiv* x = kiv_obj();
    if (x && ac > 0 && av) {
        t_atom_long v = atom_getlong(av);
        // Written through the object's own "eventinterval" attribute and not into the field that
        // the getter reads. Zero or less becomes 1, so 0 and -5 both store 1. The preference is
        // named "seteventinterval", so this call does not come back to this setter.
        object_attr_setlong(x, gensym("eventinterval"), v > 0 ? v : 1);
    }
    return 0;
}
t_kiv_err get_slop(t_object*, t_object*, long* ac, t_atom** av)
{
    return attr_give_float(ac, av, sched_getslop());
}
t_kiv_err set_slop(t_object*, t_object*, long ac, t_atom* av)
{
    if (ac > 0 && av)
        sched_setslop(nullptr, atom_getfloat(av));
    return 0;
}
t_kiv_err get_pollthrottle(t_object*, t_object*, long* ac, t_atom** av)
{
    t_atom_long n = 0;
    // The same function reads and writes. Here -1 goes in place of a new value and the current one
    // comes back through the pointer; the setter below passes a value and a null pointer. The
    // queue and redraw throttles follow the same pattern.
    sched_setpollthrottle(-1, &n);
    return attr_give_long(ac, av, n);
}
t_kiv_err set_pollthrottle(t_object*, t_object*, long ac, t_atom* av)
{
    if (ac > 0 && av)
        sched_setpollthrottle(atom_getlong(av), nullptr);
    return 0;
}
t_kiv_err get_queuethrottle(t_object*, t_object*, long* ac, t_atom** av)
{
    t_atom_long n = 0;
    sched_setqueuethrottle(-1, &n);
    return attr_give_long(ac, av, n);
}
t_kiv_err set_queuethrottle(t_object*, t_object*, long ac, t_atom* av)
{
    if (ac > 0 && av)
        sched_setqueuethrottle(atom_getlong(av), nullptr);
    return 0;
}
t_kiv_err get_sysqelemthrottle(t_object*, t_object*, long* ac, t_atom** av)
{
    t_atom_long n = 0;
    sysqelem_setthrottle(-1, &n);
    return attr_give_long(ac, av, n);
}
t_kiv_err set_sysqelemthrottle(t_object*, t_object*, long ac, t_atom* av)
{
    if (ac > 0 && av)
        sysqelem_setthrottle(atom_getlong(av), nullptr);
    return 0;
}

// ---- forwarded to attributes of `kiv` ----

template <const char* Name>
t_kiv_err get_forward(t_object*, t_object*, long* ac, t_atom** av)
{
    // Answers a preference from another attribute of the same object, such as "setmixerlatency"
    // from "mixerlatency". The two names must differ: with equal names the lookup would land in
    // this getter again and never end. A missing object reads as 0.
    t_kiv* x = kiv_obj();
    if (!x)
        return attr_give_long(ac, av, 0);
    long n = 0;
    t_atom* v = nullptr;
    // Starting with a zero count and a null pointer makes the attribute allocate its own atoms,
    // which this function then owns and has to free on every way out.
    t_kiv_err err = object_attr_getvalueof(x, gensym(Name), &n, &v);
    if (err || n < 1 || !v) {
        // An error or an empty answer can still come with memory attached, so it is released
        // before 0 is given instead.
        if (v)
            sysmem_freeptr(v);
        return attr_give_long(ac, av, 0);
    }
    // Only the first atom counts. A float stays a float, so a latency of 2.5 is not cut to 2;
    // anything else is read as a whole number. The copy into the caller's atoms has to happen
    // before the free below.
    t_kiv_err out = atom_gettype(v) == A_FLOAT ? attr_give_float(ac, av, atom_getfloat(v))
                                               : attr_give_long(ac, av, atom_getlong(v));
    sysmem_freeptr(v);
    return out;
}

// Passes on the first atom with its type untouched and drops any others. The checks on the value
// are those of the target attribute, and its error, if there is one, is not handed back.
template <const char* Name>
t_kiv_err set_forward(t_object*, t_object*, long ac, t_atom* av)
{
    t_kiv* x = kiv_obj();
    if (x && ac > 0 && av)
        object_attr_setvalueof(x, gensym(Name), 1, av);
    return 0;
}

// These are named arrays because a string literal can't be a template argument, while an array
// with static storage can. Each one gives get_forward and set_forward their own instance, so the
// accessors need no lookup table.
constexpr char kMixergbitmode[] = "mixergbitmode";
constexpr char kMixerlatency[] = "mixerlatency";
constexpr char kMixerramptime[] = "mixerramptime";
constexpr char kMixerparallel[] = "mixerparallel";
constexpr char kUsedynamicdocs[] = "usedynamicdocs";
constexpr char kOpenkivzip[] = "openkivzip";
constexpr char kScrollbarmode[] = "scrollbarmode";
constexpr char kResolvealias[] = "resolvealias";

// ---- folders of the project module, kept here until projects exist ----

std::string s_folders[2];

// The project module's defaults: folders of the user's Kiv folder.
std::string default_folder(int kind)
{
    // Kind 0 is the projects folder and any other kind the device projects folder. With HOME set
    // to /Users/me, kind 1 gives /Users/me/Documents/Kiv/Device Projects. An unset or empty HOME
    // gives a path that starts at /Documents. Nothing is created on disk here.
    const char* home = getenv("HOME");
    std::string base = std::string(home && *home ? home : "") + "/Documents/Kiv/";
    return base + (kind ? "Device Projects" : "Projects");
}

// Kind indexes s_folders and so must be 0 or 1.
template <int Kind>
t_kiv_err get_folder(t_object*, t_object*, long* ac, t_atom** av)
{
    // The default is worked out on the first read and then kept, so a later change of HOME has no
    // effect. Setting an empty name empties the slot, and the next read brings the default back.
    if (s_folders[Kind].empty())
        s_folders[Kind] = default_folder(Kind);
    if (s_folders[Kind].empty()) {
        *ac = 0;
        return 0;
    }
    return attr_give_sym(ac, av, gensym(s_folders[Kind].c_str()));
}

template <int Kind>
t_kiv_err set_folder(t_object*, t_object*, long ac, t_atom* av)
{
    // The name is copied, and anything past 2047 bytes is cut off. The folder is not looked up, so
    // a path that does not exist is stored as well.
    if (ac > 0 && av && atom_gettype(av) == A_SYM)
        s_folders[Kind] = std::string(atom_getsym(av)->name).substr(0, 2047);
    return 0;
}

void checkforupdates_notify(t_object*, long) {}

// ---- the Preferences window's methods ----

long kiv_command_enable(t_object*, t_symbol* cmd) { return cmd == gensym("showprefsfolder"); }

// What the Preferences window asks of the application object: its place,
// title, toolbar, clue class and font attributes, each through the pointer
// it is given.
void kiv_inspector_rect(t_object*, double* x, double* y, double* width, double* height)
{
    (void)x;
    (void)y;
    // The size is 640 by 360. x and y are left untouched, so the window's position stays whatever
    // the caller put there. Either size pointer may be null.
    if (width)
        *width = 640;
    if (height)
        *height = 360;
}

void kiv_inspector_customize(t_object*, t_object* inspector)
{
    if (!inspector)
        return;
    object_attr_setfloat(inspector, gensym("name_width"), 336);
    // The values take whatever width the window is given: kept to the
    // inspector's usual most, a widened window showed an empty strip
    // beside them.
    object_attr_setfloat(inspector, gensym("value_maxwidth"), 32767);
    object_attr_setlong(inspector, gensym("cluelookupattr"), 1);
}

void kiv_inspector_title(t_object*, t_symbol** title)
{
    // The title is shown to the user, so it is translated before it is interned.
    if (title)
        *title = gensym_tr("Preferences");
}

void kiv_inspector_clueclass(t_object*, t_symbol** name)
{
    if (name)
        *name = gensym("kiv");
}

void kiv_inspector_fontattr(t_object*, t_symbol** name, t_symbol** size, t_symbol** face)
{
    if (name)
        *name = gensym("default_fontname");
    if (size)
        *size = gensym("default_fontsize");
    if (face)
        *face = gensym("default_fontface");
}

void kiv_inspector_toolbarid(t_object*, t_symbol** id)
{
    // A key and not shown text, so unlike the title it is interned without translation.
    if (id)
        *id = gensym("preferenceswindow");
}

void kiv_showprefsfolder(t_object*)
{
    // A nonzero result means that there is no folder to show, and the command ends without a
    // message.
    short path = 0;
    if (preferences_path("", 1, &path))
        return;
    t_object* ws = (t_object*)object_new(gensym("nobox"), gensym("workspace"));
    if (!ws)
        return;
    // The method receives its arguments as pointers, so the short path id is widened through
    // intptr_t first. The workspace object is made for this one call and freed right after it.
    object_method(ws, gensym("revealinfinder"), (void*)(intptr_t)path, (void*)"");
    object_free(ws);
}

// One on/off preference. Rows are filled by position, so the order of the fields must match the
// rows in preferences_kivclass.
struct OptionRow {
    const char* name;
    const char* label;
    const char* category;
    // The attribute works on this address directly, with no getter or setter, so the flag must be
    // a plain char that lives as long as the class.
    char* flag;
    long flags;
};

// One preference with its own accessors, for values that are not plain char flags. These rows are
// filled by position too.
struct TypedRow {
    const char* name;
    const char* type;
    const char* label;
    const char* category;
    const char* style;
    // Read only when style is "enum" or "enumindex". The first takes choices separated by spaces,
    // the second by '|'. It is null for the other styles.
    const char* enumvals;
    bool basic;
    t_getter get;
    t_setter set;
};

// Attaches the list of choices to an attribute that is already defined. Plain "enum" text is real
// values, such as font sizes, and goes through unchanged.
void add_enum(t_class* c, const char* name, const char* text, bool translate)
{
    if (!text)
        return;
    if (!translate) {
        class_attr_addattr_parse(c, name, "enumvals", "atom", 0, text);
        return;
    }
    // "enumindex" choices are shown, so they are translated one by one.
    std::string joined;
    // Splitting at '|' lets a choice contain spaces. "Dynamically|Always|System Default" gives
    // three words; each is translated, then quoted where needed so that the parser, which splits
    // at spaces, still sees "System Default" as one choice. Translating the whole text at once
    // would miss the single entries.
    const char* p = text;
    while (*p) {
        const char* end = strchr(p, '|');
        std::string word = end ? std::string(p, end) : std::string(p);
        if (!joined.empty())
            joined += ' ';
        joined += mayquote(str_tr(word.c_str()));
        if (!end)
            break;
        p = end + 1;
    }
    class_attr_addattr_parse(c, name, "enumvals", "atom", 0, joined.c_str());
}

// Marks an attribute as basic by giving it an attribute of its own with the value 1. It is called
// after the definition, because it finds the attribute by name.
void set_basic(t_class* c, const char* name)
{
    t_atom a;
    atom_setlong(&a, 1);
    class_attr_addattr_atoms(c, name, "basic", "long", 0, 1, &a);
}

// ---- messages of `kiv` kept here ----

long skip_nonskins(t_fourcc, const char* name, short) { return strstr(name, ".kivdefaults") ? 0 : 1; }

// The skins of "default-settings", for the menu that loads them.
void kiv_listskinfiles(t_object*, t_object* menu, t_object* cmd)
{
    // If the folder can't be found, the menu is left as it was, with no entry added.
    short folder = 0;
    if (path_sysnameinpath("default-settings", &folder) || !folder)
        return;
    jmenu_enumerate_path(menu, cmd, folder, 2, (method)skip_nonskins, 0, nullptr);
}

void kiv_settranslation(t_object*, t_symbol* language) { translation_set(language); }

const t_kiv_message kPrefsMessages[] = {
    {"listskinfiles", (method)kiv_listskinfiles},
    {"settranslation", (method)kiv_settranslation},
};

// Pairs a name with the same flag that its option row uses. A new on/off preference needs an entry
// in both places: without one here, preferences_keptvalue answers -1 for it.
struct KeptOption {
    const char* name;
    char* flag;
};

// The values kept here, by name, for readers that ask before `kiv` exists.
const KeptOption kKeptOptions[] = {
    {"autofixwidth", &s_autofixwidth},
    {"segpatchcords", &s_segpatchcords},
    {"assistance", &s_assistance},
    {"layoutbubbles", &s_layoutbubbles},
    {"kivatstartup", &s_kivatstartup},
    {"filebrowseratstartup", &s_filebrowseratstartup},
    {"helpinlockedpatchers", &s_helpinlockedpatchers},
    {"savedialogshowsfilelocation", &g_kiv_setdlgtofilepath},
    {"autocompletion", &s_autocompletion},
    {"autoboxedit_patching", &g_kiv_autoboxedit_patching},
    {"autoboxedit_presentation", &g_kiv_autoboxedit_presentation},
    {"selecttextonclick_patching", &g_kiv_selecttextonclick_patching},
    {"selecttextonclick_presentation", &g_kiv_selecttextonclick_presentation},
    {"probeenable", &s_probeenable},
    {"gridsnapdefault", &s_gridsnapdefault},
    {"gridshowdefault", &s_gridshowdefault},
    {"snaptoobjectsdefault", &s_snaptoobjectsdefault},
    {"showwelcome", &s_showwelcome},
    {"bigwheel", &s_bigwheel},
    {"buttonfirst", &s_buttonfirst},
    {"checkencoding", &s_checkencoding},
    {"fixwidthonfontchange", &s_fixwidthonfontchange},
    {"enablerefresh", &g_kiv_flush},
    {"checkforupdates", &s_checkforupdates},
};

}  // namespace

extern "C" long preferences_keptvalue(const char* name, t_atom* out)
{
    // Returns 0 with the value in out, or -1 for a null argument or an unknown name, in which case
    // out is not written. Flags are looked up in the table first, then the few values of other
    // types by name.
    if (!name || !out)
        return -1;
    for (const KeptOption& o : kKeptOptions)
        if (!strcmp(o.name, name)) {
            atom_setlong(out, *o.flag);
            return 0;
        }
    if (!strcmp(name, "default_fontname") || !strcmp(name, "system_fontname")) {
        t_symbol* v = !strcmp(name, "default_fontname") ? s_default_fontname : s_system_fontname;
        // The symbols are null until preferences_kivclass has run, so an early reader gets the
        // same defaults that it would set later.
        atom_setsym(out, v ? v : gensym("Arial"));
    } else if (!strcmp(name, "twobytesourcemode")) {
        atom_setsym(out, s_twobytesourcemode ? s_twobytesourcemode : gensym("Autodetect"));
    } else if (!strcmp(name, "default_fontsize")) {
        atom_setfloat(out, s_default_fontsize);
    } else if (!strcmp(name, "fixwidthratio")) {
        atom_setfloat(out, g_kiv_fixwidthratio);
    } else if (!strcmp(name, "export_dpi")) {
        atom_setlong(out, s_export_dpi);
    } else {
        return -1;
    }
    return 0;
}

extern "C" long preferences_fixwidthonfontchange(void)
{
    // The same answer as preferences_getlong("fixwidthonfontchange"), with
    // its names interned once: every font a box is given asks.
    static t_symbol* const kiv = gensym("kiv");
    // Only the names are kept between calls. The object is looked up each time, because it may
    // appear after the first call; until then the flag here answers.
    static t_symbol* const name = gensym("fixwidthonfontchange");
    if (t_object* app = kiv->thing)
        return (long)object_attr_getlong(app, name);
    return s_fixwidthonfontchange;
}

extern "C" long kiv_showconsoleatstartup(void) { return s_kivatstartup; }

extern "C" const t_kiv_message* kiv_prefs_messages(long* count)
{
    *count = (long)(sizeof kPrefsMessages / sizeof kPrefsMessages[0]);
    // The table is static, so the caller must not free it. The count comes from the size of the
    // table and follows when a row is added; the count pointer itself is written without a test.
    return kPrefsMessages;
}

extern "C" long preferences_applyingdefaults(void) { return s_applyingdefaults; }

extern "C" void preferences_kivclass(t_class* c)
{
    if (!c)
        return;
    // These have to be interned at run time, since symbols can't be made in a static initializer
    // as plain constants. Running this again would put the three values back to their defaults.
    s_default_fontname = gensym("Arial");
    s_system_fontname = gensym("Arial");
    s_twobytesourcemode = gensym("Autodetect");

    // The order is the order of the Preferences window.
    auto typed = [c](const TypedRow& r) {
        // The attribute is defined first, and its choices and basic mark are then added by name. A
        // null style is passed on as an empty one.
        preferences_class_define(c, r.name, r.type, r.label, r.style ? r.style : "", r.category,
                                 0, (method)r.get, (method)r.set, 0);
        if (r.style && (!strcmp(r.style, "enum") || !strcmp(r.style, "enumindex")))
            add_enum(c, r.name, r.enumvals, !strcmp(r.style, "enumindex"));
        if (r.basic)
            set_basic(c, r.name);
    };
    auto option = [c](const OptionRow& r) {
        preferences_class_defineoption(c, r.name, r.label, r.category, r.flag, nullptr, r.flags);
    };
    // Used for the two startup rows, which remain attributes that can be read and set but carry
    // the invisible flag.
    const long inv = PREFERENCES_FLAGS_INVISIBLE;

    typed({"default_fontname", "symbol", "Default Font", "Font", "font", nullptr, true,
           get_default_fontname, set_default_fontname});
    typed({"default_fontsize", "float32", "Default Font Size", "Font", "enum",
           "8 9 10 11 12 13 14 16 18 20 24 30 36 48 64 72", true, get_default_fontsize,
           set_default_fontsize});
    typed({"system_fontname", "symbol", "System Font", "Font", "font", nullptr, false,
           get_system_fontname, set_system_fontname});
    // Set by a separate call because a TypedRow has no field for it.
    class_attr_addattr_parse(c, "system_fontname", "nofontpanel", "long", 0, "1");
    typed({"export_dpi", "long", "Export Image Resolution (DPI)", "Interface", "enum",
           "72 96 150 300", false, get_export_dpi, set_export_dpi});
    typed({"twobytesourcemode", "symbol", "Two Byte Comment Import Encoding", "Font", "enum",
           "Autodetect Shift-JIS Macroman", false, get_twobyte, set_twobyte});
    // The scheduler's timer thread reads these two: they stay atomic.
    typed({"overdrive", "char", "Overdrive", "Scheduler", "onoff", nullptr, false, get_overdrive,
           set_overdrive});
    option({"autofixwidth", "Auto Fix Width", "Font", &s_autofixwidth, 0});
    option({"segpatchcords", "Segmented Patch Cords", "Patching", &s_segpatchcords, 0});
    option({"assistance", "Assistance Bubbles", "Assistance", &s_assistance, 0});
    option({"layoutbubbles", "Layout Bubbles", "Assistance", &s_layoutbubbles, 0});
    option({"kivatstartup", "Kiv Window at Startup", "Windows", &s_kivatstartup, inv});
    option({"filebrowseratstartup", "File Browser at Startup", "Browser",
            &s_filebrowseratstartup, inv});
    option({"helpinlockedpatchers", "Help In Locked Patchers", "Assistance",
            &s_helpinlockedpatchers, 0});
    option({"savedialogshowsfilelocation", "Save Dialog Shows File Location", "Interface",
            &g_kiv_setdlgtofilepath, 0});
    option({"autocompletion", "Object Box Autocompletion", "Patching", &s_autocompletion, 0});
    option({"autoboxedit_patching", "Typing Automatically Edits Selected Box (patching mode)",
            "Patching", &g_kiv_autoboxedit_patching, 0});
    set_basic(c, "autoboxedit_patching");
    option({"autoboxedit_presentation",
            "Typing Automatically Edits Selected Box (presentation mode)", "Patching",
            &g_kiv_autoboxedit_presentation, 0});
    option({"selecttextonclick_patching", "Edit Box on Click (patching mode)", "Patching",
            &g_kiv_selecttextonclick_patching, 0});
    option({"selecttextonclick_presentation", "Edit Box on Click (presentation mode)",
            "Patching", &g_kiv_selecttextonclick_presentation, 0});
    option({"probeenable", "Probing", "Debugging", &s_probeenable, 0});
    option({"gridsnapdefault", "Snap to Grid (default for new patchers)", "Patching",
            &s_gridsnapdefault, 0});
    option({"gridshowdefault", "Show Grid (default for new patchers)", "Patching",
            &s_gridshowdefault, 0});
    option({"snaptoobjectsdefault", "Snap to Objects (default for new patchers)", "Patching",
            &s_snaptoobjectsdefault, 0});
    // This can't be an option row: those take a plain char pointer, and this value is atomic, so
    // it goes through accessors that load and store it.
    typed({"disableschedstop", "char", "Disable Scheduler Stopping", "Debugging", "onoff",
           nullptr, false, get_disableschedstop, set_disableschedstop});
    option({"showwelcome", "Show Welcome Screen", "Interface", &s_showwelcome, 0});
    option({"bigwheel", "Large Circular Menu", "Interface", &s_bigwheel, 0});
    option({"buttonfirst", "Show Circular Menu After Click", "Interface", &s_buttonfirst, 0});
    option({"checkencoding", "Attempt Text Encoding Conversion", "Font", &s_checkencoding, 0});
    option({"fixwidthonfontchange", "Fix Width on Font Change", "Font", &s_fixwidthonfontchange,
            0});
    typed({"nativetextrendering", "char", "Native Text Rendering", "Font", "onoff", nullptr,
           false, get_nativetext, set_nativetext});
    typed({"maxcharheightforsubpixelantialiasing", "float32",
           "Max Font Size for Native Subpixel Antialiasing", "Font", nullptr, nullptr, false,
           get_subpixel, set_subpixel});
    // The one row here whose value is two atoms, x and then y.
    typed({"gridsizedefault", "float64", "Grid Size (default for new patchers)", "Patching",
           nullptr, nullptr, false, get_gridsize, set_gridsize});
    typed({"fixwidthratio", "float64", "Fix Width Ratio", "Patching", nullptr, nullptr, false,
           get_fixwidthratio, set_fixwidthratio});
    typed({"refreshrate", "float64", "Refresh Rate (ms)", "Scheduler", nullptr, nullptr, false,
           get_refreshrate, set_refreshrate});
    option({"enablerefresh", "Enable Refresh", "Scheduler", &g_kiv_flush, 0});
    typed({"setinterval", "float64", "Scheduler Interval (ms)", "Scheduler", nullptr, nullptr,
           true, get_interval, set_interval});
    typed({"seteventinterval", "long", "Event Interval (ms)", "Scheduler", nullptr, nullptr,
           false, get_eventinterval, set_eventinterval});
    typed({"setslop", "float64", "Scheduler Slop (ms)", "Scheduler", nullptr, nullptr, false,
           get_slop, set_slop});
    typed({"setpollthrottle", "long", "Poll Throttle", "Scheduler", nullptr, nullptr, false,
           get_pollthrottle, set_pollthrottle});
    typed({"setqueuethrottle", "long", "Queue Throttle", "Scheduler", nullptr, nullptr, false,
           get_queuethrottle, set_queuethrottle});
    typed({"setsysqelemthrottle", "long", "Redraw Queue Throttle", "Scheduler", nullptr,
           nullptr, false, get_sysqelemthrottle, set_sysqelemthrottle});
    // From here on, the mixer rows and several of the interface rows keep nothing in this module:
    // their accessors pass the value to the attribute of the same name without "set".
    typed({"setmixergbitmode", "long", "Enable Mixer Crossfade (Adds Latency)", "Mixer",
           "enumindex", "Off|On|Auto", true, get_forward<kMixergbitmode>,
           set_forward<kMixergbitmode>});
    typed({"setmixerlatency", "float64", "Mixer Crossfade Latency", "Mixer", nullptr, nullptr,
           false, get_forward<kMixerlatency>, set_forward<kMixerlatency>});
    typed({"setmixerramptime", "float64", "Mixer Crossfade Ramp Time", "Mixer", nullptr,
           nullptr, false, get_forward<kMixerramptime>, set_forward<kMixerramptime>});
    typed({"setmixerparallel", "long", "Enable Mixer Parallel Processing", "Mixer", "onoff",
           nullptr, true, get_forward<kMixerparallel>, set_forward<kMixerparallel>});
    typed({"setusedynamicdocs", "long", "Use New Documentation Rendering", "Interface", "onoff",
           nullptr, false, get_forward<kUsedynamicdocs>, set_forward<kUsedynamicdocs>});
    typed({"setopenkivzip", "long", "Open Projects Extracted From .kivzip Files", "Interface",
           "onoff", nullptr, false, get_forward<kOpenkivzip>, set_forward<kOpenkivzip>});
    typed({"defaultprojectsfolder", "symbol", "Default Folder for Projects", "Interface",
           "filefolder", nullptr, false, get_folder<0>, set_folder<0>});
    typed({"defaultkfndevicesfolder", "symbol", "Default Folder for Kiv for Navo Device Projects",
           "Interface", "filefolder", nullptr, false, get_folder<1>, set_folder<1>});
    typed({"setscrollbarmode", "long", "Show Scroll Bars", "Interface", "enumindex",
           "Dynamically|Always|System Default", true, get_forward<kScrollbarmode>,
           set_forward<kScrollbarmode>});
    typed({"setresolvealias", "long", "Resolve Search Path Aliases", "Interface", "onoff",
           nullptr, false, get_forward<kResolvealias>, set_forward<kResolvealias>});
    // Defined directly because it passes a notify method, for which the option helper always gives
    // null.
    preferences_class_defineoption(c, "checkforupdates", "Check for updates automatically",
                                   "Interface", &s_checkforupdates,
                                   (method)checkforupdates_notify, 0);

    // The inspector methods take C pointers and not atoms, hence A_CANT. "command_enable" answers
    // nonzero only for "showprefsfolder", the one command registered here, which takes no
    // arguments.
    class_addmethod(c, (method)kiv_command_enable, "command_enable", A_CANT, 0);
    class_addmethod(c, (method)kiv_inspector_rect, "inspector_rect", A_CANT, 0);
    class_addmethod(c, (method)kiv_inspector_customize, "inspector_customize", A_CANT, 0);
    class_addmethod(c, (method)kiv_inspector_title, "inspector_title", A_CANT, 0);
    class_addmethod(c, (method)kiv_inspector_clueclass, "inspector_clueclass", A_CANT, 0);
    class_addmethod(c, (method)kiv_inspector_fontattr, "inspector_fontattr", A_CANT, 0);
    class_addmethod(c, (method)kiv_inspector_toolbarid, "inspector_toolbarid", A_CANT, 0);
    class_addmethod(c, (method)kiv_showprefsfolder, "showprefsfolder", 0);
}

extern "C" void preferences_defaults(void)
{
    t_object* kiv = gensym("kiv")->thing;
    // Raised before the first attribute is set and lowered after the last. Without it, setting the
    // system font below would also change the toolkit's default font. An early return added in
    // between would leave it raised.
    s_applyingdefaults = 1;
    if (kiv) {
        // With an object, the values go through its attributes, so the setters run and the system
        // font queues its refresh. Without one, the statics are written directly and nothing is
        // refreshed. Both branches must list the same five values; the on/off flags and the other
        // preferences are not reset here.
        object_attr_setsym(kiv, gensym("default_fontname"), gensym("Arial"));
        object_attr_setfloat(kiv, gensym("default_fontsize"), 12);
        object_attr_setsym(kiv, gensym("system_fontname"), gensym("Arial"));
        object_attr_setlong(kiv, gensym("export_dpi"), 72);
        object_attr_setsym(kiv, gensym("twobytesourcemode"), gensym("Autodetect"));
    } else {
        s_default_fontname = gensym("Arial");
        s_default_fontsize = 12.f;
        s_system_fontname = gensym("Arial");
        s_export_dpi = 72;
        s_twobytesourcemode = gensym("Autodetect");
    }
    s_applyingdefaults = 0;
}
