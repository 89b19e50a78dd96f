// kiv_object.cpp: the application object `kiv`: its class, attributes and
// message index, the instance bound to "kiv", the support information and
// the video-family placeholder bound to "brelix" and "brx".

#include <cstring>

#include "app/kiv_files.h"
#include "app/kiv_internal.h"
#include "app/prefs_internal.h"
#include "app/sysinfo.h"
#include "graphics/font_numbers.h"
#include "kernel/creation_internal.h"
#include "kernel/dispatch_internal.h"
#include "kernel/inlets_internal.h"
#include "kiv/attr_access.h"
#include "kiv/attr_attrs.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/compat.h"
#include "kiv/dictionary.h"
#include "kiv/dispatch.h"
#include "kiv/fileformats.h"
#include "kiv/hashtab.h"
#include "kiv/jgraphics.h"
#include "kiv/locate.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/pathlists.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/registry.h"
#include "kiv/symbols.h"
#include "shell/about_box.h"

// The file references read it; the "resolvealias" attribute sets it.
std::atomic<char> g_kiv_resolvealias{0};

namespace {

// Null until kiv_initclass has registered the class, so it doubles as that function's run-once
// guard. A failed class_new leaves it null and a later call tries again.
t_class* s_kiv_class = nullptr;
t_class* s_brelix_class = nullptr;
t_kiv* s_kiv = nullptr;
// The same dictionary is also reachable through the symbol "#kiv:supportinfo". Nothing here frees
// it, and a non-null value stops kiv_initsupportinfo from building a second one.
t_dictionary* s_supportinfo = nullptr;

// ---- attributes ----

t_kiv_err kiv_attr_setactivewindow(t_kiv* x, t_object*, long ac, t_atom* av)
{
    // An empty or null atom list clears the window. The setter just stores the pointer, without
    // retaining the window or freeing the previous one.
    x->activewindow = ac > 0 && av ? (t_object*)atom_getobj(av) : nullptr;
    return 0;
}

t_kiv_err kiv_attr_setactivenonfloatingwindow(t_kiv* x, t_object*, long ac, t_atom* av)
{
    x->activenonfloatingwindow = ac > 0 && av ? (t_object*)atom_getobj(av) : nullptr;
    return 0;
}

// Keeps two copies in step: the field that the attribute reports and the atomic global that the
// file references read. Without atoms both keep their value, unlike the window setters above,
// which clear theirs.
t_kiv_err kiv_attr_setresolvealias(t_kiv* x, t_object*, long ac, t_atom* av)
{
    if (ac > 0 && av) {
        x->resolvealias = (char)atom_getlong(av);
        // Stored from the field rather than from the atom, so both copies hold the value after
        // narrowing to char. There is one global for the process, so setting the attribute on any
        // further object from kiv_new changes it too.
        g_kiv_resolvealias.store(x->resolvealias);
    }
    return 0;
}

// Adds one attribute that reads and writes t_kiv directly at a byte offset. The type word must
// match the C type of the field: "float32" for a float, "float64" for a double, "char" for a char
// and "long" for a t_atom_long. A null setter leaves storing to the attribute itself, and a size
// above 1 makes an array attribute of that many elements.
void kiv_addattr(t_class* c, const char* name, const char* type, long flags, size_t offset,
                 method set = nullptr, long size = 1)
{
    t_object* a = size > 1 ? attr_offset_array_new(name, gensym(type), size, flags, nullptr, set,
                                                   0, (long)offset)
                           : attr_offset_new(name, gensym(type), flags, nullptr, set,
                                             (long)offset);
    // An attribute that could not be made is skipped without a message, and the class is built
    // without it.
    if (a)
        class_addattr(c, a);
}

// Attaches the default as text to an attribute that must already be on the class, so each call
// follows its kiv_addattr. A new object does not get its start values from here: kiv_initvalues
// writes those separately, and a changed default has to be changed in both places.
void kiv_attrdefault(t_class* c, const char* name, const char* type, const char* text)
{
    class_attr_addattr_parse(c, name, "default", type, 0, text);
}

#define KIV_OFF(field) offsetof(t_kiv, field)

// Works as a bracket: a sticky "invisible" of 1 is put on the class first, the attributes added
// after it pick it up, and the last line takes it off again.
void kiv_addattributes(t_class* c)
{
    // None of them belong in the inspector.
    t_symbol* sticky = gensym("sticky_attr");
    // On success the class takes over the attribute object. A non-zero result means it did not, so
    // the object is still ours and is freed here.
    if (t_object* inv = attribute_new_parse("invisible", gensym("long"), 0, "1"))
        if (class_sticky(c, sticky, gensym("invisible"), inv))
            object_free(inv);

    // Given to the two window pointers, the font panel values and "quitting". The attributes from
    // "eventinterval" on pass 0 instead.
    const long nouser = ATTR_FLAG_USER_NOSET;
    kiv_addattr(c, "activewindow", "object", nouser, KIV_OFF(activewindow),
                (method)kiv_attr_setactivewindow);
    kiv_addattr(c, "activenonfloatingwindow", "object", nouser, KIV_OFF(activenonfloatingwindow),
                (method)kiv_attr_setactivenonfloatingwindow);
    kiv_addattr(c, "fontpanelfontname", "symbol", nouser, KIV_OFF(fontpanelfontname));
    kiv_attrdefault(c, "fontpanelfontname", "symbol", "Arial");
    kiv_addattr(c, "fontpanelfontsize", "float32", nouser, KIV_OFF(fontpanelfontsize));
    kiv_attrdefault(c, "fontpanelfontsize", "float32", "12");
    kiv_addattr(c, "fontpanelfontface", "char", nouser, KIV_OFF(fontpanelfontface));
    kiv_attrdefault(c, "fontpanelfontface", "char", "0");
    // The only array attribute: size 4 covers the four doubles of the field, in the order red,
    // green, blue, alpha. The default "0. 0. 0. 1." is therefore opaque black.
    kiv_addattr(c, "fontpanelfontcolor", "float64", nouser, KIV_OFF(fontpanelfontcolor),
                (method)jgraphics_attr_setrgba, 4);
    class_attr_addattr_parse(c, "fontpanelfontcolor", "paint", "long", 0, "1");
    kiv_attrdefault(c, "fontpanelfontcolor", "float64", "0. 0. 0. 1.");
    kiv_addattr(c, "quitting", "char", nouser, KIV_OFF(quitting));
    kiv_attrdefault(c, "quitting", "char", "0");
    kiv_addattr(c, "eventinterval", "long", 0, KIV_OFF(eventinterval));
    kiv_addattr(c, "mixerlatency", "float64", 0, KIV_OFF(mixerlatency));
    kiv_addattr(c, "mixerramptime", "float64", 0, KIV_OFF(mixerramptime));
    kiv_addattr(c, "mixerparallel", "char", 0, KIV_OFF(mixerparallel));
    kiv_addattr(c, "mixerasyncmode", "char", 0, KIV_OFF(mixerasyncmode));
    kiv_addattr(c, "mixergbitmode", "char", 0, KIV_OFF(mixergbitmode));
    kiv_addattr(c, "usedynamicdocs", "char", 0, KIV_OFF(usedynamicdocs));
    kiv_addattr(c, "openkivzip", "char", 0, KIV_OFF(openkivzip));
    kiv_addattr(c, "scrollbarmode", "char", 0, KIV_OFF(scrollbarmode));
    kiv_addattr(c, "isruntime", "char", 0, KIV_OFF(isruntime));
    // Needs its own setter, because plain storage at the offset would change the field and leave
    // g_kiv_resolvealias at its old value.
    kiv_addattr(c, "resolvealias", "char", 0, KIV_OFF(resolvealias),
                (method)kiv_attr_setresolvealias);

    // Ends the bracket, so attributes that are added to the class later, after this function has
    // returned, do not inherit "invisible".
    class_sticky_clear(c, sticky, gensym("invisible"));
}

// ---- the message index ----

// Argument words: i int, f float, s symbol, I [int], S [symbol], g list,
// c private, r list+result (private, with the caller's result atom last).
struct IndexEntry {
    // Serves both as the selector registered with the class and as the key by which
    // kiv_message_function finds the function, so it must match the name in the message tables
    // exactly.
    const char* name;
    // One letter for each argument, in order. For example, "ssI" on "openfile" becomes A_SYM,
    // A_SYM, A_DEFLONG. kiv_addmessage uses at most seven letters.
    const char* args;
    bool documented;
};

// The constants have the opposite sense of the attribute: D is true and leads to "undocumented" 0,
// while U is false and leaves the sticky 1 in place.
constexpr bool D = true;   // "undocumented" 0
constexpr bool U = false;  // "undocumented" 1

// A row fixes a message's name, argument types and documented state, but not its function, which
// is looked up by name. A row that no message table answers is still registered, with
// kiv_pending_message behind it.
const IndexEntry kIndex[] = {
    // settings, scheduler and system; diagnostics; files and windows
    {"debug", "I", D}, {"set", "f", U}, {"v2", "", U}, {"kiv", "g", U}, {"brx", "g", U},
    {"dsp", "g", U}, {"int", "i", U}, {"stop", "I", U}, {"counter", "", U},
    {"goto", "iii", U}, {"reset", "", U}, {"size", "", D}, {"preempt", "i", D},
    {"lockoverdrive", "c", U}, {"unlockoverdrive", "c", U}, {"checkpreempt", "s", D},
    {"pupdate", "ii", D}, {"quitnow", "g", U}, {"quit", "g", D}, {"clean", "", D},
    {"write", "i", U}, {"start", "", U}, {"granularity", "i", U}, {"interval", "f", D},
    {"sendinterval", "s", D}, {"getversion", "s", D}, {"hidemenubar", "", D},
    {"showmenubar", "", D}, {"kivinwmenu", "i", D}, {"takedump", "", U}, {"paths", "", D},
    {"externs", "", D}, {"dumppathcache", "", D},

    {"modifiers", "i", U}, {"enabledspstatus", "", U}, {"boxcolor", "iiiii", U},
    {"getboxcolor", "is", U}, {"refresh", "", D}, {"setcontext", "i", U},
    {"usecontext", "i", U}, {"pathtest", "SI", U}, {"sendapppath", "s", D},
    {"midilist", "", U}, {"seteventinterval", "i", D}, {"geteventinterval", "s", D},
    {"setslop", "f", D}, {"getslop", "s", D}, {"setpollthrottle", "i", D},
    {"getpollthrottle", "s", D}, {"setqueuethrottle", "i", D}, {"getqueuethrottle", "s", D},
    {"setsysqelemthrottle", "i", D}, {"getsysqelemthrottle", "s", D},
    {"objectfile", "ssS", D}, {"fileformat", "g", D}, {"midi", "g", D}, {"setoption", "g", U},
    {"system", "g", D}, {"getsystem", "s", D}, {"getarch", "s", D}, {"runtime", "g", D},
    {"getruntime", "s", D},

    {"setkivwindowsize", "iiii", U}, {"setfinderwindowsize", "iiii", U},
    {"setkistwindowsize", "iiii", U}, {"setsearchpath", "g", U},
    {"setsearchpath_nonrecursive", "g", U}, {"sethelppath", "S", U},
    {"setactionpath", "S", U}, {"definesniffer", "g", U}, {"fontmap", "ss", U},
    {"genericfontmap", "ss", U}, {"savefontmap", "ss", U}, {"genericsavefontmap", "ss", U},
    {"fontinfo", "is", U}, {"fontinfomake", "s", U}, {"fontinfomakecode", "s", U},
    {"oblist", "ssS", U}, {"findertest", "", U}, {"printsymvalue", "s", U},
    {"notypeinfo", "i", D}, {"printthreads", "", U}, {"printqueue", "", U},
    {"launchbrowser", "g", D}, {"htmlref", "g", D}, {"launch_browser", "g", U},
    {"html_ref", "g", U}, {"refreshrate", "f", D}, {"getrefreshrate", "s", D},
    {"enablerefresh", "i", D}, {"getenablerefresh", "s", D},
    {"setdefaultpatcherwidth", "i", D}, {"getdefaultpatcherwidth", "s", D},
    {"setdefaultpatcherheight", "i", D}, {"getdefaultpatcherheight", "s", D},
    {"printproperty", "ss", U}, {"setencrypt", "sS", U}, {"hidecursor", "", D},
    {"showcursor", "", D}, {"movecursor", "II", U}, {"portenforce", "i", U},
    {"crash", "", U}, {"debugbreak", "", U},

    {"openfile", "ssI", D}, {"openfilefront", "ssI", U}, {"openhelp", "s", U},
    {"tinge", "g", U}, {"showtinge", "g", U}, {"notify", "c", U}, {"exportimage", "g", U},
    {"closefile", "s", D}, {"buildcollective", "sS", D}, {"lowprioritycollectives", "i", U},
    {"shortcut", "g", U}, {"setfloatkivwindow", "i", U}, {"getfloatkivwindow", "s", U},
    {"setmirrortoconsole", "i", U}, {"getmirrortoconsole", "s", U},
    {"within_freeobject", "c", U}, {"autoboxedit", "i", U}, {"autoboxedit_patching", "i", U},
    {"autoboxedit_presentation", "i", U}, {"selecttextonclick_patching", "i", U},
    {"selecttextonclick_presentation", "i", U}, {"getautoboxedit", "s", U},
    {"getautoboxedit_patching", "s", U}, {"getautoboxedit_presentation", "s", U},
    {"getselecttextonclick_patching", "s", U}, {"getselecttextonclick_presentation", "s", U},
    {"fixwidthratio", "f", D}, {"getfixwidthratio", "s", D}, {"importfontscale", "f", U},
    {"getimportfontscale", "s", U}, {"useslowbutcompletesearching", "i", U},
    {"sortpatcherdictonsave", "i", U}, {"setdlgtofilepath", "i", U},
    {"getsetdlgtofilepath", "s", U}, {"setdialogpath", "ss", U}, {"enablepathcache", "i", D},
    {"getenablepathcache", "s", D}, {"recentfile", "ssI", U}, {"recentproject", "ssI", U},
    {"updatepath", "s", U}, {"dumpxpcolls", "i", U}, {"flange", "", U}, {"formats", "", U},
    {"userprefcfminstall", "i", U}, {"disablecfmobjects", "i", U}, {"test2floats", "ff", U},
    {"test3floats", "fff", U}, {"test4floats", "ffff", U}, {"test5floats", "fffff", U},
    {"setdefaultscrollbarwidth", "i", U},

    // menu and window commands
    {"newpatcher", "g", U}, {"newjpatcher", "g", U}, {"newproj", "g", U},
    {"newtable", "g", U}, {"newtimeline", "g", U}, {"template", "g", U},
    {"templatebyname", "g", U}, {"runtime_newtext", "g", U}, {"newtext", "g", U},
    {"about", "g", U}, {"newfromclipboard", "g", U}, {"open", "g", U},
    {"openastext", "g", U}, {"jopen", "g", U}, {"openrecent", "g", U},
    {"recentbyname", "g", U}, {"sendrecentlist", "s", U}, {"openrecentproject", "g", U},
    {"recentprojectbyname", "g", U}, {"sendrecentprojectlist", "s", U},
    {"midisetup", "g", U}, {"install", "g", U}, {"resume", "g", U}, {"optionsdirty", "", U},
    {"editor", "g", U}, {"traceenable", "g", U}, {"tracedisable", "g", U},
    {"tracestep", "g", U}, {"tracecontinue", "g", U}, {"traceabort", "g", U},
    {"tracepause", "g", U}, {"traceautostep", "i", U}, {"extra", "r", U},
    {"extrabyname", "g", U}, {"hidesubs", "g", U}, {"kivwindow", "g", U},
    {"magnifier", "g", U}, {"window", "r", U}, {"subwindow", "r", U}, {"closeall", "g", U},
    {"cascade", "g", U}, {"tilehorizontally", "g", U}, {"tilevertically", "g", U},
    {"minimizeall", "g", U}, {"restoreall", "g", U}, {"bringalltofront", "g", U},
    {"listrecent", "c", U}, {"listrecentprojects", "c", U}, {"listtemplates", "c", U},
    {"listcolors", "c", U}, {"listfonts", "c", U}, {"listeditors", "c", U},
    {"listwindows", "c", U}, {"listextras", "c", U}, {"listclippings", "c", U},
    {"updatecommand", "c", U}, {"updatemenu", "c", U}, {"refreshmenu", "c", U},
    {"snaptogrid", "i", U}, {"preferences", "g", U}, {"debugpanel", "g", U},
    {"filepreferences", "g", U}, {"defaults", "g", U}, {"listskinfiles", "c", U},

    // file database
    {"db.filter", "g", U}, {"db.flushorphans", "", U}, {"db.reset", "", U},
    {"db.object_addinternal", "g", U}, {"db.addvirtual", "g", U}, {"db.object_typed", "s", U},
    {"db.addobjectmetadata", "g", U}, {"db.addmetadata", "g", U},
    {"db.updatemetadata", "i", U}, {"db.exportmetadata", "g", U},
    {"db.importmetadata", "g", U}, {"newfilebrowser", "g", U}, {"db.enable", "i", U},
    {"db.log", "g", U}, {"db.dump", "g", U}, {"db.search", "g", U},
    {"db.simpledocsearch", "g", U},

    // tools, documentation, commands and services
    {"showdebugger", "g", U}, {"showmatrixprobe", "g", U}, {"showclue", "g", U},
    {"showwiretaps", "g", U}, {"showwatchpoints", "g", U}, {"jargon", "g", U},
    {"definejargon", "g", U}, {"killjargon", "", U}, {"showdoc", "g", U},
    {"opendoc", "g", U}, {"openweb", "g", U}, {"dictionarytosignedtext", "c", U},
    {"signedtexttodictionary", "c", U}, {"reportnonfactoryexternals", "", U},
    {"docintro", "g", U}, {"docnew", "g", U}, {"doctesting", "g", U}, {"docnavo", "g", U},
    {"shortcuts", "g", U}, {"keycommands", "g", U}, {"kivindex", "g", U},
    {"ruvindex", "g", U}, {"brxindex", "g", U}, {"showwelcomescreen", "g", U},
    {"definekind", "g", U}, {"dumpkinds", "", U}, {"definecommand", "g", U},
    {"lookupcommand", "r", U}, {"definecommandinstructions", "g", U},
    {"lookupcommandinstructions", "r", U}, {"favoritefont", "s", U}, {"makekivd", "g", U},
    {"startkivserver", "g", U}, {"stopkivserver", "", U}, {"handleremotesend", "g", U},
    {"refgen", "g", U}, {"ref_generate", "g", U}, {"openrefbar", "s", U},
    {"getpattr_separator", "c", U}, {"testdialog", "ss", U}, {"debugipc", "i", U},
    {"setscrollmultiplier", "f", U}, {"loadbangsuspend", "r", U},
    {"loadbangresume", "r", U}, {"checkpatcherversion", "c", U}, {"settranslation", "S", U},
    {"mempagealign", "I", U}, {"mempagetest", "", U}, {"membench", "", U},
    {"sendattr", "ss", U}, {"editmenustatus", "", U}, {"nameandpassword", "", U},
    {"addobjecttocategory", "ss", U}, {"setbadgeforcategory", "ss", U},
};

// Registered after the sticky "undocumented" is cleared: they carry none.
const IndexEntry kIndexPlain[] = {
    {"dspstatus", "g", D},
    {"sendtonamed", "g", D},
    {"copysupportinfotoclipboard", "", D},
    {"testing_dialogsuppress", "I", D},
};

// The messages whose Parts are not built yet: they are in the index so that
// old patchers and scripts sending them get no error, and come with their
// owners.
void* kiv_pending_message(t_kiv*) { return nullptr; }

// Turns one argument letter into the type code class_addmethod expects.
short kiv_argtype(char word)
{
    switch (word) {
    case 'i': return A_LONG;
    case 'f': return A_FLOAT;
    case 's': return A_SYM;
    case 'I': return A_DEFLONG;
    case 'S': return A_DEFSYM;
    case 'g': return A_GIMME;
    // Takes in both 'c' and 'r', so the difference between them tells a reader the signature and
    // has no effect on registration. Any other unknown letter also ends up as A_CANT, so a
    // mistyped letter makes the message private instead of causing an error.
    default: return A_CANT;
    }
}

// The messages the files layer answers for the application object.
const t_kiv_message kFileMessages[] = {
    {"setsearchpath", (method)path_setsearchpath},
    {"setsearchpath_nonrecursive", (method)path_setsearchpath},
    {"sethelppath", (method)path_sethelppath},
    {"setactionpath", (method)path_setactionpath},
};

// The messages the font tables answer for the application object.
const t_kiv_message kFontMessages[] = {
    {"fontinfo", (method)fontinfo_msg},
    {"fontinfomake", (method)fontinfomake_msg},
    {"fontinfomakecode", (method)fontinfomake_msg},
    {"fontmap", (method)fontmap_msg},
    {"genericfontmap", (method)genericfontmap_msg},
    {"savefontmap", (method)savefontmap_msg},
    {"genericsavefontmap", (method)genericsavefontmap_msg},
};

// Finds the function for an index row by a linear search with exact name comparison. It runs while
// the class is being built, once for each row, and not when a message is sent.
method kiv_message_function(const char* name)
{
    // The order decides between duplicates: the first table with the name wins. A name in the
    // settings table hides the same name in the menu table, and these eight come before the file
    // and font tables below.
    for (auto messages : {kiv_settings_messages, kiv_recent_messages, kiv_prefs_messages,
                          kiv_boxcolor_messages, kiv_files_messages, kiv_diag_messages,
                          kiv_db_messages, kiv_menu_messages}) {
        // Reset for each table, so a count from the previous one cannot carry over into the loop
        // below.
        long count = 0;
        const t_kiv_message* built = messages(&count);
        for (long i = 0; i < count; i++)
            if (!std::strcmp(built[i].name, name))
                return built[i].fn;
    }
    for (const t_kiv_message& m : kFileMessages)
        if (!std::strcmp(m.name, name))
            return m.fn;
    for (const t_kiv_message& m : kFontMessages)
        if (!std::strcmp(m.name, name))
            return m.fn;
    // Reached when no table has the name. Returning a function that does nothing, rather than
    // null, lets the row be registered and its message be accepted.
    return (method)kiv_pending_message;
}

void kiv_addmessage(t_class* c, const IndexEntry& e)
{
    // Zero-filled because a 0 ends the type list. For "iiiii" the first five entries become A_LONG
    // and the rest stay 0, so class_addmethod sees exactly five arguments.
    int types[8] = {0};
    const size_t n = std::strlen(e.args);
    // The limit of seven matches the types[0] to types[6] passed below. The literal 0 after them
    // ends the list even when all seven are in use.
    for (size_t i = 0; i < n && i < 7; i++)
        types[i] = kiv_argtype(e.args[i]);
    class_addmethod(c, kiv_message_function(e.name), e.name, types[0], types[1], types[2],
                    types[3], types[4], types[5], types[6], 0);
}

// The method object of a selector while the class is being built (the
// class's own lookup serves registered classes only).
t_object* kiv_methodobject(t_class* c, t_symbol* s)
{
    // The class keeps its method objects in a hash table filed under "methods", and this reads
    // that table directly.
    auto* methods = (t_hashtab*)class_extra_lookup(c, gensym("methods"));
    t_object* mo = nullptr;
    // hashtab_lookup returns non-zero when the key is not there, so both a missing table and a
    // missing selector give null.
    if (!methods || hashtab_lookup(methods, s, &mo))
        return nullptr;
    return mo;
}

// Registers both index tables. The first is added under a sticky "undocumented" of 1, so that only
// the documented rows need a correction; the second is added with no sticky attribute in force.
void kiv_addmessages(t_class* c)
{
    t_symbol* sticky = gensym("sticky_method");
    t_symbol* undocumented = gensym("undocumented");
    if (t_object* a = attribute_new_parse("undocumented", gensym("long"), 0, "1"))
        if (class_sticky(c, sticky, undocumented, a))
            object_free(a);
    for (const IndexEntry& e : kIndex) {
        // Has to come before the lookup below, because the method object exists only once the
        // message has been added.
        kiv_addmessage(c, e);
        // Overrides the inherited 1 with 0 on this one method. If the method object cannot be
        // found, the message still works but stays marked as undocumented.
        if (e.documented)
            if (t_object* mo = kiv_methodobject(c, gensym(e.name)))
                object_attr_setlong(mo, undocumented, 0);
    }
    // Must stay between the two loops. If it came later, the plain rows would pick up the
    // attribute as well.
    class_sticky_clear(c, sticky, undocumented);
    for (const IndexEntry& e : kIndexPlain)
        kiv_addmessage(c, e);
}

// ---- the instance ----

void kiv_initvalues(t_kiv* x)
{
    // Every field after the object header is set here by plain assignment, so no attribute setter
    // runs. A field added to t_kiv needs a line here to get a defined start value.
    x->activewindow = nullptr;
    x->activenonfloatingwindow = nullptr;
    x->eventinterval = 2;
    // The font name, size, face and colour repeat the default texts given in kiv_addattributes:
    // Arial, 12, 0 and opaque black.
    x->fontpanelfontname = gensym("Arial");
    x->fontpanelfontsize = 12.f;
    x->mixerlatency = 30.0;
    x->mixerramptime = 10.0;
    x->fontpanelfontcolor[0] = 0.;
    x->fontpanelfontcolor[1] = 0.;
    x->fontpanelfontcolor[2] = 0.;
    x->fontpanelfontcolor[3] = 1.;
    x->fontpanelfontface = 0;
    x->mixerparallel = 0;
    x->mixerasyncmode = 0;
    x->mixergbitmode = 0;
    x->usedynamicdocs = 1;
    x->openkivzip = 1;
    x->scrollbarmode = 2;
    x->quitting = 0;
    // Changes the field only. Making a further object therefore leaves g_kiv_resolvealias as it
    // is, even when the application object has set it to 1.
    x->resolvealias = 0;
    x->isruntime = 1;
}

// ---- the placeholder class ----

void brelixdummy_initclass(void)
{
    t_class* c = class_new("brelixdummy", (method)brelixdummy_new, nullptr,
                           (long)sizeof(t_brelixdummy), nullptr, A_CANT, 0);
    // s_brelix_class then stays null, and brelixdummy_new returns null unless something is already
    // bound to "brelix".
    if (!c)
        return;
    // One catch-all method receives every selector that has no method of its own, together with
    // its atoms, so the placeholder can pass on messages it knows nothing about.
    class_addmethod(c, (method)brelixdummy_anything, "anything", A_GIMME, 0);
    class_register(gensym("nobox"), c);
    s_brelix_class = c;
}

}  // namespace

extern "C" t_class* kiv_getclass(void) { return s_kiv_class; }

// Set by m_obj_init alone. Objects made by calling kiv_new directly are not returned here.
extern "C" t_kiv* kiv_getobject(void) { return s_kiv; }

// Builds the class in full before registering it: messages, attributes, then whatever the
// preferences add. The placeholder class and the support information follow only when the class
// was made, so a failed class_new leaves those out too.
extern "C" void kiv_initclass(void)
{
    if (s_kiv_class)
        return;
    t_class* c = class_new("kiv", (method)kiv_new, nullptr, (long)sizeof(t_kiv), nullptr, A_CANT,
                           0);
    if (!c)
        return;
    // Must run before class_register, since kiv_methodobject reads the method table of a class
    // that is still being built.
    kiv_addmessages(c);
    kiv_addattributes(c);
    // Outside code asks for a name and password through this symbol.
    gensym("name+password")->thing = (t_object*)(void*)jdialog_getnameandpassword;
    preferences_kivclass(c);
    class_register(gensym("nobox"), c);
    // Published only after registration, so kiv_getclass and kiv_new do not see a half-built
    // class.
    s_kiv_class = c;
    brelixdummy_initclass();
    kiv_initsupportinfo();
}

extern "C" t_kiv* kiv_new(void)
{
    // Without the class there is nothing to allocate from, so a call before kiv_initclass gives
    // null instead of an object.
    if (!s_kiv_class)
        return nullptr;
    auto* x = (t_kiv*)object_alloc(s_kiv_class);
    if (x)
        kiv_initvalues(x);
    return x;
}

extern "C" void kiv_initsupportinfo(void)
{
    if (s_supportinfo)
        return;
    t_dictionary* d = dictionary_new();
    if (!d)
        return;
    // Starts as an empty string, so the append below gets a terminated string even if nothing is
    // written into the buffer.
    char version[256] = "";
    sysabout_getversion(version);
    dictionary_appendstring(d, gensym("version"), version);
    // Platform and architecture are fixed words. Only the version and the system version are asked
    // for at run time.
    dictionary_appendsym(d, gensym("platform"), gensym("mac"));
    dictionary_appendsym(d, gensym("arch"), gensym("x64"));
    const char* os = sysinfo_getosversion();
    // A null system version becomes an empty string, so the "osversion" key is present either way.
    dictionary_appendstring(d, gensym("osversion"), os ? os : "");
    s_supportinfo = d;
    gensym("#kiv:supportinfo")->thing = (t_object*)d;
}

// Runs the start-up steps in the order they depend on each other: the class before the instance,
// the instance bound before the preference defaults, and the placeholder last.
extern "C" void m_obj_init(void)
{
    // Tests the instance and not the class, so a call that failed to make the object can be
    // repeated. kiv_initclass has its own guard and does not build the class twice.
    if (s_kiv)
        return;
    // Binds "#N" to the creator's static record; a creator already made
    // stays as it is.
    creator_init();
    kiv_initclass();
    t_kiv* x = kiv_new();
    // Returns before anything is bound to "kiv", and the preference defaults and the placeholder
    // are skipped as well.
    if (!x) {
        cpost("m_obj_init: the application object could not be made");
        return;
    }
    // From here on kiv_getobject returns the object, and after the next line the symbol "kiv"
    // leads to it, so the steps below can reach it either way.
    s_kiv = x;
    gensym("kiv")->thing = (t_object*)x;
    // Registered under a generated name, which cannot clash with another object in the "nobox"
    // namespace.
    object_register(gensym("nobox"), symbol_unique(), x);
    // The record of this, the main thread (include/kiv/dispatch.h).
    gensym("g_kiv_newest")->thing = (t_object*)(void*)&g_kiv_newest;
    preferences_defaults();
    dll_initclass();
    // Both names get the same object. If "brelix" is already bound, that object comes back,
    // "brelix" is rebound to itself and "brx" joins it. If no placeholder can be made, both
    // symbols end up null.
    void* placeholder = brelixdummy_new();
    gensym("brelix")->thing = (t_object*)placeholder;
    gensym("brx")->thing = (t_object*)placeholder;
}

// ---- the video-family placeholder ----

extern "C" void* brelixdummy_new(void)
{
    // Once the library has rebound the symbol, this is the library's object and not a
    // t_brelixdummy, so a caller must not assume the type of the result.
    if (t_object* bound = gensym("brelix")->thing)
        return bound;
    if (!s_brelix_class)
        return nullptr;
    auto* x = (t_brelixdummy*)object_alloc(s_brelix_class);
    // With 0, the first message that arrives makes brelixdummy_anything try to load the library.
    if (x)
        x->loaded = 0;
    return x;
}

extern "C" long kiv_externalfile_exists(const char* name)
{
    char found[PATH_NAME_SIZE];
    // The search works on a local copy, because locatefile_extended may rewrite the name it is
    // given. The caller's string stays unchanged, and a name too long for the buffer is cut to
    // fit.
    strncpy_zero(found, name, sizeof found);
    t_fourcc types[16];
    short ntypes = 0;
    typelist_make(types, TYPELIST_EXTERNALS, &ntypes);
    short path = 0;
    t_fourcc type = 0;
    // locatefile_extended returns 0 when it finds a file, so the comparison turns that into 1 for
    // found and 0 for not found. The path and type it reports are dropped.
    return locatefile_extended(found, &path, &type, types, ntypes) == 0;
}

// Loads the library on demand and passes the message on. The first message that succeeds sets
// `loaded`; later ones skip the search and go straight to the object bound to "brelix".
extern "C" void brelixdummy_anything(t_brelixdummy* x, t_symbol* s, long argc, t_atom* argv)
{
    t_symbol* brelix = gensym("brelix");
    if (x->loaded) {
        // The binding is read afresh for each message. If it is null the message is dropped. If it
        // were this placeholder, sending would come straight back into this function and recurse
        // without end.
        if (brelix->thing && brelix->thing != (t_object*)x)
            typedmess(brelix->thing, s, (short)argc, argv);
        return;
    }
    // Without the library's file the message is ignored with no console error. `loaded` stays 0,
    // so the next message searches again and a file added in the meantime is found.
    if (!kiv_externalfile_exists("brx.matrix"))
        return;
    // Loading the library rebinds "brelix" to the library's own object.
    void* instance = newinstance(gensym("brx.matrix"), 0, nullptr);
    // Has to be read after newinstance, since it is the loading that changes the binding.
    t_object* library = brelix->thing;
    // An instance alone is not enough: the symbol must also have moved from this placeholder to
    // another object. Otherwise the error is posted, `loaded` stays 0 and the next message tries
    // again.
    if (instance && library && library != (t_object*)x) {
        typedmess(library, s, (short)argc, argv);
        x->loaded = 1;
    } else {
        error("brelixdummy: could not initialize Brelix");
    }
    // The instance was needed only to bring the library in; the message went to the object bound
    // to "brelix". It is freed on the failure path too, when it was made but the symbol was not
    // rebound.
    if (instance)
        object_free(instance);
}
