// kiv_files.cpp: the application object's file, window, device and service
// messages: patchers opened and closed by name, device container files, web
// pages and reference files opened by the desktop, registrations of object
// names and formats, the pointer, help text and messages to named objects.

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/app_services.h"
#include "app/kiv_files.h"
#include "app/kiv_internal.h"
#include "app/prefs_internal.h"
#include "browser/objdata.h"
#include "browser/project.h"
#include "builtins/through_internal.h"
#include "files/file_dialogs_internal.h"
#include "files/fileformats_internal.h"
#include "graphics/font_panel.h"
#include "kernel/creation_internal.h"
#include "kiv/atom_format.h"
#include "kiv/attr_access.h"
#include "kiv/attr_attrs.h"
#include "kiv/categories.h"
#include "kiv/dictionary.h"
#include "kiv/fileformats.h"
#include "kiv/fileops.h"
#include "kiv/hashtab.h"
#include "kiv/input_state.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/loader.h"
#include "kiv/locate.h"
#include "kiv/memory.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/parameters.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/qelem.h"
#include "kiv/registry.h"
#include "kiv/special_folders.h"
#include "kiv/symbols.h"
#include "kiv/sysfile.h"
#include "loader/loader_internal.h"
#include "params/parameter_system.h"
#include "params/remote_internal.h"
#include "platform/input_state.h"
#include "shell/menus_internal.h"
#include "tools/clue.h"
#include "tools/console.h"
#include "view/canvas_export.h"

// Turns messages to the application object into checked calls on patchers, files, the desktop and
// named objects. A patcher opened with openfile is bound to its name symbol, while openfilefront
// moves it into the s_openfront table, which tinge reads and kiv_notify prunes when the patcher is
// freed. Web and reference pages are deferred, then pass through kiv_launchurl, which checks the
// address before starting the opener. Device containers are assembled in memory and written in one
// step. The table s_messages ties names to handlers, and several names share one that does
// nothing.
extern char** environ;

// The inverse of the "kivinwmenu" argument: sending 0 makes this true.
bool g_kiv_nostatusitem = false;

namespace {

// Maps an openfilefront name to its patcher. It is null until the first one is stored, so every
// reader tests it first.
t_hashtab* s_openfront = nullptr;
// True between a hide and the matching show, so each hide of the pointer is paired with a single
// show.
bool s_cursorhidden = false;
// Word to help text. Created by the first definejargon, owned here, and null again after
// killjargon.
t_dictionary* s_jargon = nullptr;

t_symbol* argsym(long ac, t_atom* av, long i)
{
    // The index is tested before the atom is read, so callers may ask for an argument that was not
    // sent. Null means either missing or not a symbol.
    return i < ac && atom_gettype(av + i) == A_SYM ? atom_getsym(av + i) : nullptr;
}

// Tells an object from anything else a symbol may be bound to by its magic field. This reads
// through the pointer, so the memory must still be readable.
bool is_valid_object(t_object* x) { return x && x->magic == KIV_OBJECT_MAGIC; }

// ---- patchers by name ----

void kiv_openfile_imp(t_kiv*, t_symbol* name, t_symbol* filename, long path, t_object** opened)
{
    // Cleared first, so every early return below reports that no patcher was opened.
    if (opened)
        *opened = nullptr;
    if (!name || !filename || name == gensym("") || filename == gensym(""))
        return;
    // A name already bound to something is refused rather than rebound, since the old binding
    // would be lost.
    if (name->thing) {
        error("openfile: %s: symbol in use", name->name);
        return;
    }
    char file[PATH_NAME_SIZE];
    strncpy_zero(file, filename->name, sizeof file);
    // Path 0 means search for the file. Any other value is taken as its folder, and then the type
    // stays 0 and the file goes straight to fileload.
    short where = (short)path;
    t_fourcc type = 0;
    if (!where) {
        const t_fourcc types[] = {KIV_FOURCC('k', 'i', 'v', 'b'), KIV_FOURCC('T', 'E', 'X', 'T'),
                                  KIV_FOURCC('J', 'S', 'O', 'N'), KIV_FOURCC('m', 'P', 'r', 'j'),
                                  KIV_FOURCC('m', 'Z', 'i', 'p')};
        // A nonzero result means not found; on success where and type are filled in for the steps
        // below.
        if (locatefile_extended(file, &where, &type, types, 5)) {
            error("openfile: %s: file not found", filename->name);
            return;
        }
    }
    // Projects and zipped projects are handed to dropload. The name stays unbound and the caller
    // gets no patcher.
    if (type == KIV_FOURCC('m', 'P', 'r', 'j') || type == KIV_FOURCC('m', 'Z', 'i', 'p')) {
        dropload(file, where);
        return;
    }
    auto* p = (t_object*)fileload(file, where);
    // Only a patcher is brought to the front and bound to the name; another kind of loaded object
    // is left unbound.
    if (p && ispatcher(p)) {
        object_method(p, gensym("front"));
        name->thing = p;
        if (opened)
            *opened = p;
    }
}

void kiv_openfile(t_kiv* x, t_symbol* name, t_symbol* filename, long path)
{
    kiv_openfile_imp(x, name, filename, path, nullptr);
}

void kiv_openfilefront(t_kiv* x, t_symbol* name, t_symbol* filename, long path)
{
    t_object* remembered = nullptr;
    // A name that is still remembered only has its patcher shown again; the file name and path of
    // the new message are not looked at. hashtab_lookup returns zero when it finds the key.
    if (s_openfront && name && !hashtab_lookup(s_openfront, name, &remembered) && remembered) {
        object_method(remembered, gensym("vis"));
        return;
    }
    t_object* p = nullptr;
    kiv_openfile_imp(x, name, filename, path, &p);
    // A failed load, a name in use or a project file all end here, so the table never stores a
    // null patcher.
    if (!p)
        return;
    if (!s_openfront) {
        s_openfront = hashtab_new(0);
        if (!s_openfront)
            return;
        // The table only names the patchers; they free themselves.
        hashtab_flags(s_openfront, OBJ_FLAG_REF);
    }
    hashtab_store(s_openfront, name, p);
    // The name is also kept on the patcher itself, because kiv_notify gets only the sender and
    // needs the key to remove.
    object_addattr_parse(p, "openfrontname", "symbol", 0, name->name);
    object_attr_setsym(p, gensym("openfrontname"), name);
    // If the first attach fails, the patcher is registered under a fresh unique name and the
    // attach is tried again. Being attached is what brings its "free" notice to kiv_notify, which
    // clears the table entry.
    if (object_attach_byptr(x, p)) {
        object_register(gensym("nobox"), symbol_unique(), p);
        object_attach_byptr(x, p);
    }
    // The name is free again for a later openfile.
    name->thing = nullptr;
}

void kiv_closefile(t_kiv*, t_symbol* name)
{
    t_object* p = name ? name->thing : nullptr;
    // Works on the name's binding, not on the openfront table. A missing name, an unbound one and
    // one bound to something other than a patcher all give the same error.
    if (!is_valid_object(p) || !ispatcher(p)) {
        error("closefile: no patcher associated with %s", name ? name->name : "");
        return;
    }
    object_method(p, gensym("clean"));
    // Unbound before the free, so nothing that runs during it can reach the patcher through the
    // name.
    name->thing = nullptr;
    object_free(p);
}

void kiv_notify(t_kiv* x, t_symbol* s, t_symbol* msg, void* sender, void*)
{
    (void)s;
    // Any other notice is ignored, and so is "free" before a first openfilefront.
    if (msg != gensym("free") || !s_openfront || !sender)
        return;
    t_symbol* name = object_attr_getsym(sender, gensym("openfrontname"));
    t_object* remembered = nullptr;
    // The entry is removed only if it still points to the sender; a name that now belongs to
    // another patcher keeps its entry.
    if (name && !hashtab_lookup(s_openfront, name, &remembered) && remembered == sender)
        hashtab_chuckkey(s_openfront, name);
    // Done even when no entry was removed, since the sender is going away.
    object_detach_byptr(x, sender);
}

void kiv_openhelp(t_kiv*, t_symbol* s) { openhelp(s ? s->name : ""); }

void kiv_openrefbar(t_kiv*, t_symbol* s) { openrefbar(s ? s->name : ""); }

void kiv_exportimage(t_kiv*, t_symbol*, long ac, t_atom* av)
{
    if (ac < 1) {
        error("exportimage: missing arguments\n");
        return;
    }
    t_symbol* name = argsym(ac, av, 0);
    t_object* p = name ? name->thing : nullptr;
    if (!is_valid_object(p) || !ispatcher(p)) {
        char text[256] = "";
        long size = sizeof text;
        char* ptr = text;
        // Formats the first atom whatever its type, so a number sent by mistake still shows in the
        // error.
        atom_gettext(1, av, &size, &ptr, 0);
        error("exportimage: no patcher associated with %s", text);
        return;
    }
    // The export is drawn from a view, so a patcher without one cannot be exported.
    t_object* view = jpatcher_get_firstview(p);
    if (!view) {
        error("exportimage: no patcherview for patcher");
        return;
    }
    // Walks the optional arguments in order: file, dpi, rectangle. For "p out.png 144 0 0 300
    // 200", i goes from 1 to 2 after the file and to 3 after the dpi, which leaves the four
    // numbers.
    long i = 1;
    t_symbol* file = argsym(ac, av, i);
    if (file)
        i++;
    long dpi = 0;
    // An integer here is always taken as the dpi, so a rectangle that begins with an integer needs
    // a dpi before it.
    if (i < ac && atom_gettype(av + i) == A_LONG)
        dpi = (long)atom_getlong(av + i++);
    t_rect r = {0, 0, 0, 0};
    // With fewer than four numbers left the rectangle stays all zero.
    if (ac - i >= 4) {
        r.x = atom_getfloat(av + i);
        r.y = atom_getfloat(av + i + 1);
        r.width = atom_getfloat(av + i + 2);
        r.height = atom_getfloat(av + i + 3);
    }
    patcherview_doexportimage(view, file, dpi, &r);
}

// ---- device container files ----

void kiv_makekivd(t_kiv*, t_symbol*, long ac, t_atom* av)
{
    kiv_makekivd_file(ac, av);
}

// ---- files, formats and names ----

void kiv_objectfile(t_kiv*, t_symbol* object, t_symbol* file, t_symbol* help)
{
    // An empty help symbol is passed on as null, the same as leaving it out.
    if (object && file)
        nametab_add(object, file, help && help != gensym("") ? help : nullptr);
}

void kiv_definesniffer(t_kiv* x, t_symbol* s, long ac, t_atom* av)
{
    fileformat_definesniffer(x, s, ac, av);
}

void kiv_sendapppath(t_kiv*, t_symbol* s) { path_sendapppath(s); }

void kiv_oblist(t_kiv* x, t_symbol* category, t_symbol* classname, t_symbol* extra)
{
    finder_symaddclass((t_object*)x, category, classname, extra);
}

// ---- pointer, colours and fonts ----

void kiv_pupdate(t_kiv*, long x, long y) { jmouse_setposition_global((int)x, (int)y); }

void kiv_hidecursor(t_kiv*)
{
    // A repeated hide is not passed on, so one show is enough to undo it.
    if (!s_cursorhidden)
        cocoa_utils_hidecursor();
    s_cursorhidden = true;
}

void kiv_showcursor(t_kiv*)
{
    // Only a pointer this message hid is shown again.
    if (!s_cursorhidden)
        return;
    cocoa_utils_showcursor();
    s_cursorhidden = false;
}

void kiv_kivinwmenu(t_kiv*, long on) { g_kiv_nostatusitem = on == 0; }

void kiv_setscrollmultiplier(t_kiv*, double m) { jgraphics_setscrollmultiplier(m); }

void kiv_settranslation(t_kiv*, t_symbol* s) { translation_set(s); }

// ---- help text ----

void kiv_jargon(t_kiv*, t_symbol*, long ac, t_atom* av)
{
    t_symbol* word = argsym(ac, av, 0);
    if (!word)
        return;
    // "clear" empties the clue text, which is why kiv_definejargon refuses it as a word.
    if (word == gensym("clear")) {
        jclue_writetext(-1, "", "");
        return;
    }
    t_symbol* text = nullptr;
    // An unknown word leaves the clue as it is.
    if (s_jargon && !dictionary_getsym(s_jargon, word, &text) && text)
        jclue_writetext(-1, word->name, text->name);
}

void kiv_definejargon(t_kiv*, t_symbol*, long ac, t_atom* av)
{
    t_symbol* word = argsym(ac, av, 0);
    if (ac < 2 || !word || word == gensym("clear"))
        return;
    if (!s_jargon && !(s_jargon = dictionary_new())) {
        error("could not initialize jargon dictionary");
        return;
    }
    // Null with size 0 asks atom_gettext to allocate the buffer, so text of any length fits; it is
    // released below after being made into a symbol.
    char* text = nullptr;
    long size = 0;
    atom_gettext(ac - 1, av + 1, &size, &text, 0);
    dictionary_appendsym(s_jargon, word, gensym(text ? text : ""));
    if (text)
        sysmem_freeptr(text);
}

void kiv_killjargon(t_kiv*)
{
    // Also clears the pointer, so the next definejargon starts a new dictionary.
    if (s_jargon)
        object_free(s_jargon);
    s_jargon = nullptr;
}

// ---- web pages and reference files ----

void kiv_launchbrowser_deferred(t_object*, t_symbol*, short ac, t_atom* av)
{
    t_symbol* url = argsym(ac, av, 0);
    if (!url)
        return;
    long err = kiv_launchurl(url->name);
    // The number is -1 for a refused address, or the error from starting the opener, such as 2 on
    // Linux when no such program is found.
    if (err)
        error("Kiv could not launch URL. err = %ld", err);
}

void kiv_launchbrowser(t_kiv* x, t_symbol* s, long ac, t_atom* av)
{
    // Checked before deferring, so a message without a symbol queues nothing. Only the first atom
    // is passed on.
    if (argsym(ac, av, 0))
        defer_medium((t_object*)x, kiv_launchbrowser_deferred, s, (short)(ac > 1 ? 1 : ac), av);
}

void kiv_htmlref_deferred(t_object*, t_symbol*, short ac, t_atom* av)
{
    t_symbol* name = argsym(ac, av, 0);
    if (!name)
        return;
    char full[PATH_MAX];
    if (kiv_htmlref_locate(name->name, full, sizeof full)) {
        error("Kiv could not locate %s.html", name->name);
        error("Please make sure that the html object ");
        error("reference is in the Kiv search path.");
        return;
    }
    std::string url = std::string("file://") + full;
    long err = kiv_launchurl(url.c_str());
    if (err)
        error("Kiv could not launch URL. err = %ld", err);
}

void kiv_htmlref(t_kiv* x, t_symbol* s, long ac, t_atom* av)
{
    if (argsym(ac, av, 0))
        defer_medium((t_object*)x, kiv_htmlref_deferred, s, 1, av);
}

// ---- attributes and messages to named objects ----

void kiv_sendattr(t_kiv* x, t_symbol* attr, t_symbol* receiver)
{
    if (!attr || !receiver || !receiver->thing)
        return;
    long ac = 0;
    t_atom* av = nullptr;
    // The attribute's value arrives in memory this handler must free, including when the call
    // fails or gives no atoms.
    if (object_attr_getvalueof(x, attr, &ac, &av) || ac < 1 || !av) {
        if (av)
            sysmem_freeptr(av);
        return;
    }
    // The attribute's name is the selector of the reply, so one receiver can tell several
    // attributes apart.
    kiv_reply(receiver, attr, (short)ac, av);
    sysmem_freeptr(av);
}

void kiv_sendtonamed(t_kiv*, t_symbol*, long ac, t_atom* av)
{
    // The first two atoms are the name and the selector, the rest are the arguments: "foo set 5"
    // sends "set" with 5 to whatever foo is bound to.
    t_symbol* name = argsym(ac, av, 0);
    t_symbol* selector = argsym(ac, av, 1);
    if (ac < 2 || !name || !selector)
        return;
    t_object* target = name->thing;
    // Unbound names, and names bound to something that is not an object, are passed over without
    // an error.
    if (is_valid_object(target))
        object_method_typed(target, selector, ac - 2, av + 2, nullptr);
}

void kiv_handleremotesend(t_kiv* x, t_symbol*, long ac, t_atom* av)
{
    t_symbol* name = argsym(ac, av, 0);
    t_symbol* selector = argsym(ac, av, 1);
    if (ac < 2 || !name || !selector)
        return;
    t_object* channel = name->thing;
    // Only a "through" object accepts remote messages, so a remote sender cannot reach other named
    // objects this way.
    if (!is_valid_object(channel) || object_classname(channel) != gensym("through"))
        return;
    through_scheduler_sendit((t_through*)channel, (t_object*)x, nullptr, 0, selector, ac - 2,
                             av + 2);
}

// The server keeps its own singleton, which its quit task frees: asked each
// time, it is never kept here past its free.
void kiv_startkivserver(t_kiv*, t_symbol*, long ac, t_atom* av)
{
    // A second start is ignored while a server exists.
    if (kivserver_getinstance())
        return;
    if (void* server = kivserver_new())
        kivserver_start(server, nullptr, ac > 0 ? 1 : 0, av);
}

void kiv_stopkivserver(t_kiv*)
{
    if (void* server = kivserver_getinstance())
        kivserver_free(server);
}

void kiv_loadbangsuspend(t_kiv*, t_symbol*, long, t_atom*, t_atom* rv)
{
    // The result is optional, and it is written before the call so the sender gets 0.
    if (rv)
        atom_setlong(rv, 0);
    loadbang_suspend();
}

void kiv_loadbangresume(t_kiv*, t_symbol*, long, t_atom*, t_atom* rv)
{
    if (rv)
        atom_setlong(rv, 0);
    loadbang_resume();
}

const char* kiv_getpattr_separator(t_kiv*) { return "::"; }

void kiv_shortcut(t_kiv*, t_symbol*, long ac, t_atom* av) { kiv_shortcut_add(ac, av); }

void kiv_movecursor(t_kiv*, long x, long y)
{
    // Packs both coordinates into one number, x in the upper 16 bits and y in the lower. x 100 and
    // y 50 give 6553650. The masks keep a negative y from spilling into x.
    movecursor((long)(((unsigned long)x & 0xFFFF) << 16 | ((unsigned long)y & 0xFFFF)));
}

void kiv_hidemenubar(t_kiv*) { cocoa_utils_showmenubar(0); }

void kiv_showmenubar(t_kiv*) { cocoa_utils_showmenubar(1); }

void kiv_refreshall_deferred(t_object*, t_symbol*, short, t_atom*) { kiv_refreshall(); }

// The redraw is deferred, so the message returns without waiting for it.
void kiv_refresh(t_kiv* x) { defer((t_object*)x, kiv_refreshall_deferred, nullptr, 0, nullptr); }

void kiv_favoritefont(t_kiv*, t_symbol* s)
{
    if (s && s != gensym(""))
        fontpanel_addfavorite(s);
}

void kiv_setdialogpath(t_kiv*, t_symbol* key, t_symbol* path)
{
    fileutils_setdialogpath(key, path);
}

void kiv_addobjecttocategory(t_kiv*, t_symbol* object, t_symbol* category)
{
    objdata_addobjecttocategory(object, category);
}

void kiv_setbadgeforcategory(t_kiv*, t_symbol* category, t_symbol* badge)
{
    objdata_setcategorybadge(category, badge);
}

void kiv_tinge_imp(long ac, t_atom* av, bool show)
{
    t_symbol* name = argsym(ac, av, 0);
    t_object* p = nullptr;
    // Works only with patchers opened by openfilefront; names bound by openfile are not looked up
    // here.
    if (ac < 2 || !name || !s_openfront || hashtab_lookup(s_openfront, name, &p) || !p)
        return;
    t_object* boxes[256];
    long n = 0;
    // Stops at 256 boxes, the size of the array; further names are ignored.
    for (long i = 1; i < ac && n < 256; i++) {
        t_symbol* boxname = argsym(ac, av, i);
        if (!boxname)
            continue;
        // A name with no box in the patcher is skipped, and the others still count.
        if (auto* box = (t_object*)object_method(p, gensym("getnamedbox"), boxname))
            boxes[n++] = box;
    }
    if (n == 0)
        return;
    // Both messages share the lookup and differ only here: "showtinge" uses object_show, "tinge"
    // the variant for boxes already visible.
    if (show)
        object_show(n, boxes, nullptr);
    else
        object_show_ifvisible(n, boxes, nullptr);
}

void kiv_tinge(t_kiv*, t_symbol*, long ac, t_atom* av) { kiv_tinge_imp(ac, av, false); }

void kiv_showtinge(t_kiv*, t_symbol*, long ac, t_atom* av) { kiv_tinge_imp(ac, av, true); }

// Bound to messages that are accepted without effect; any arguments they carry go unread.
void kiv_files_ignore(t_kiv*) {}

// launchbrowser and htmlref are listed under two spellings each, with the same handler behind
// both.
const t_kiv_message s_messages[] = {
    {"openfile", (method)kiv_openfile},
    {"openfilefront", (method)kiv_openfilefront},
    {"closefile", (method)kiv_closefile},
    {"notify", (method)kiv_notify},
    {"openhelp", (method)kiv_openhelp},
    {"openrefbar", (method)kiv_openrefbar},
    {"exportimage", (method)kiv_exportimage},
    {"makekivd", (method)kiv_makekivd},
    {"objectfile", (method)kiv_objectfile},
    {"definesniffer", (method)kiv_definesniffer},
    {"sendapppath", (method)kiv_sendapppath},
    {"oblist", (method)kiv_oblist},
    {"pupdate", (method)kiv_pupdate},
    {"hidecursor", (method)kiv_hidecursor},
    {"showcursor", (method)kiv_showcursor},
    {"kivinwmenu", (method)kiv_kivinwmenu},
    {"setscrollmultiplier", (method)kiv_setscrollmultiplier},
    {"settranslation", (method)kiv_settranslation},
    {"jargon", (method)kiv_jargon},
    {"definejargon", (method)kiv_definejargon},
    {"killjargon", (method)kiv_killjargon},
    {"launchbrowser", (method)kiv_launchbrowser},
    {"launch_browser", (method)kiv_launchbrowser},
    {"htmlref", (method)kiv_htmlref},
    {"html_ref", (method)kiv_htmlref},
    {"sendattr", (method)kiv_sendattr},
    {"sendtonamed", (method)kiv_sendtonamed},
    {"handleremotesend", (method)kiv_handleremotesend},
    {"startkivserver", (method)kiv_startkivserver},
    {"stopkivserver", (method)kiv_stopkivserver},
    {"loadbangsuspend", (method)kiv_loadbangsuspend},
    {"loadbangresume", (method)kiv_loadbangresume},
    {"getpattr_separator", (method)kiv_getpattr_separator},
    {"shortcut", (method)kiv_shortcut},
    {"movecursor", (method)kiv_movecursor},
    {"hidemenubar", (method)kiv_hidemenubar},
    {"showmenubar", (method)kiv_showmenubar},
    {"refresh", (method)kiv_refresh},
    {"favoritefont", (method)kiv_favoritefont},
    {"setdialogpath", (method)kiv_setdialogpath},
    {"addobjecttocategory", (method)kiv_addobjecttocategory},
    {"setbadgeforcategory", (method)kiv_setbadgeforcategory},
    {"tinge", (method)kiv_tinge},
    {"showtinge", (method)kiv_showtinge},
    {"buildcollective", (method)kiv_files_ignore},
    {"setencrypt", (method)kiv_files_ignore},
    {"updatepath", (method)kiv_files_ignore},
    {"newfilebrowser", (method)kiv_files_ignore},
    {"showdebugger", (method)kiv_files_ignore},
    {"showmatrixprobe", (method)kiv_files_ignore},
    {"showwiretaps", (method)kiv_files_ignore},
    {"showwatchpoints", (method)kiv_files_ignore},
    {"refgen", (method)kiv_files_ignore},
    {"ref_generate", (method)kiv_files_ignore},
};

}  // namespace

// ---- the desktop's opener ----

extern "C" long kiv_url_allowed(const char* url)
{
    // A leading dash would be read by the opener as an option instead of an address.
    if (!url || !url[0] || url[0] == '-')
        return 0;
    // Refuses control characters. The cast matters: bytes of 0x80 and above, as in UTF-8 names,
    // would be negative as signed chars and fail the test.
    for (const char* p = url; *p; p++)
        if ((unsigned char)*p < 0x20 || *p == 0x7f)
            return 0;
    for (const char* scheme : {"http://", "https://", "file://"})
        if (!strncasecmp(url, scheme, std::strlen(scheme)))
            return 1;
    return 0;
}

extern "C" long kiv_launchurl(const char* url)
{
    // Only web pages and local files: any other scheme could run a program
    // or a command through the desktop's handlers.
    if (!kiv_url_allowed(url))
        return -1;
    char program[] = "xdg-open";
    // argv needs writable strings, so the address is copied. It is passed as one argument with no
    // shell in between, so spaces and quotes in it have no special meaning.
    std::string arg = url;
    char* argv[] = {program, &arg[0], nullptr};
    pid_t pid = 0;
    // posix_spawnp returns the error number itself instead of setting errno, and that number goes
    // back to the caller.
    int err = posix_spawnp(&pid, program, nullptr, nullptr, argv, environ);
    if (err)
        return err;
    // The opener returns at once; its exit is collected off the main thread.
    std::thread([pid] {
        // Retries when a signal interrupts the wait; an uncollected child would remain as a
        // zombie. The pid is captured by value because the thread outlives this function.
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    // Says only that the opener was started, not that a page was shown.
    return 0;
}

extern "C" long kiv_htmlref_locate(const char* name, char* full, size_t size)
{
    // A bare name: nothing that leaves the search path's folders.
    if (!name || !name[0] || std::strchr(name, '/') || std::strchr(name, '\\')
        || std::strstr(name, ".."))
        return -1;
    char file[PATH_NAME_SIZE];
    // snprintf returns the length it wanted to write, so a name that would be cut short is refused
    // instead of finding a different file.
    if (std::snprintf(file, sizeof file, "%s.html", name) >= (int)sizeof file)
        return -1;
    short path = 0;
    t_fourcc type = 0;
    if (locatefile_extended(file, &path, &type, nullptr, 0))
        return -1;
    t_fsref ref;
    // The search gives a folder number and the opener needs an absolute path, so the folder is
    // resolved here.
    if (path_tofsref(path, "", &ref) || !ref.r_path)
        return -1;
    std::string abs = ref.r_path;
    if (!abs.empty() && abs.back() != '/')
        abs += '/';
    abs += file;
    // Equal sizes are refused too, leaving room for the terminating zero: a buffer of 10 takes at
    // most 9 characters.
    if (abs.size() >= size)
        return -1;
    std::strcpy(full, abs.c_str());
    return 0;
}

extern "C" t_fourcc kiv_makekivd_kind(t_symbol* s)
{
    // Accepts the full word or its first letter, in lower case only. Zero means the symbol is no
    // kind, and kiv_makekivd_file then treats it as a file name.
    if (!s)
        return 0;
    const char* k = s->name;
    if (!std::strcmp(k, "audio") || !std::strcmp(k, "a"))
        return KIV_FOURCC('a', 'a', 'a', 'a');
    if (!std::strcmp(k, "midi") || !std::strcmp(k, "m"))
        return KIV_FOURCC('m', 'm', 'm', 'm');
    if (!std::strcmp(k, "instrument") || !std::strcmp(k, "i"))
        return KIV_FOURCC('i', 'i', 'i', 'i');
    return 0;
}

namespace {

void put32(unsigned char* p, uint32_t v)
{
    // Lowest byte first whatever the machine's own order: 1000 is stored as E8 03 00 00.
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
    p[2] = (unsigned char)(v >> 16);
    p[3] = (unsigned char)(v >> 24);
}

// The four characters in reading order, as the header shows them.
void putcode(unsigned char* p, t_fourcc c)
{
    // Highest byte first, the opposite of put32.
    p[0] = (unsigned char)(c >> 24);
    p[1] = (unsigned char)(c >> 16);
    p[2] = (unsigned char)(c >> 8);
    p[3] = (unsigned char)c;
}

}  // namespace

extern "C" long kiv_makekivd_file(long ac, t_atom* av)
{
    t_fourcc kind = 0;
    long i = 0;
    t_symbol* first = argsym(ac, av, 0);
    // "midi a.kivb" sets the kind and reads the file from place 1. "a.kivb" alone is no kind, so i
    // stays 0 and it is the file. "midi" alone leaves nothing at place 1, so the dialog asks for
    // the file.
    if (ac > 0) {
        if (first && first != gensym(""))
            kind = kiv_makekivd_kind(first);
        // A kind, the empty symbol or a non-symbol takes the first place.
        if (kind || !first || first == gensym(""))
            i = 1;
    }
    char file[PATH_NAME_SIZE] = "";
    short path = 0;
    t_fourcc type = 0;
    const t_fourcc types[] = {KIV_FOURCC('J', 'S', 'O', 'N'), KIV_FOURCC('k', 'i', 'v', 'b'),
                              KIV_FOURCC('T', 'E', 'X', 'T')};
    t_symbol* filename = i < ac ? argsym(ac, av, i) : nullptr;
    if (i < ac && (ac >= 2 || !kind)) {
        // A place that is filled but holds no usable name fails instead of falling back to the
        // dialog.
        if (!filename || filename == gensym(""))
            return -1;
        strncpy_zero(file, filename->name, sizeof file);
        // A full path name names its file directly.
        if (locatefile_extended(file, &path, &type, types, 3)
            && (!std::strchr(filename->name, '/')
                || path_frompathname(filename->name, &path, file)))
            return -1;
    } else if (open_dialog(file, &path, &type, types, 3)) {
        // A cancelled or failed dialog ends here, without an error in the console.
        return -1;
    }
    t_filehandle fh = nullptr;
    if (path_opensysfile(file, path, &fh, READ_PERM))
        return -1;
    long length = 0;
    sysfile_geteof(fh, &length);
    // The header takes 20 bytes, so a patcher of 1000 bytes gives a file of 1020. Bytes 0 to 11
    // hold "ampf", the number 4 and the kind; 12 to 19 hold "ptch" and the content length; the
    // content follows.
    std::string data((size_t)length + 20, '\0');
    auto* p = (unsigned char*)&data[0];
    std::memcpy(p, "ampf", 4);
    put32(p + 4, 4);
    // With no kind given, the device is written as audio.
    putcode(p + 8, kind ? kind : KIV_FOURCC('a', 'a', 'a', 'a'));
    std::memcpy(p + 12, "ptch", 4);
    put32(p + 16, (uint32_t)length);
    // The read replaces count with the bytes it got, so length is kept apart for the comparison.
    long count = length;
    t_kiv_err err = sysfile_read(fh, &count, p + 20);
    // Closed before the result is tested, so a failed read does not leave the file open.
    sysfile_close(fh);
    if (err || count != length)
        return -1;
    std::string newname = file;
    // Only the last extension is replaced: "synth.v2.kivb" becomes "synth.v2.kivd", and a name
    // without a dot just gains ".kivd". The new file goes into the source's folder.
    size_t dot = newname.rfind('.');
    if (dot != std::string::npos)
        newname.resize(dot);
    newname += ".kivd";
    // Written beside the old one and renamed over it, so a failed write
    // never leaves half a device behind; it is a document, not a setting.
    if (path_replacefilecontent(newname.c_str(), path, data.data(), (long)data.size(), 0)) {
        error("Could not open %s for writing", newname.c_str());
        return -1;
    }
    return 0;
}

extern "C" t_object* kiv_openfront_lookup(t_symbol* name)
{
    t_object* p = nullptr;
    // An unknown name, a null name and a table not yet created all give null.
    if (!s_openfront || !name || hashtab_lookup(s_openfront, name, &p))
        return nullptr;
    return p;
}

extern "C" const t_kiv_message* kiv_files_messages(long* count)
{
    // The count is optional; the table returned is static and must not be freed.
    if (count)
        *count = (long)(sizeof(s_messages) / sizeof(s_messages[0]));
    return s_messages;
}
