// menu_commands.cpp: the messages of the application object `kiv` that
// serve the menus: the actions, the enumerators of the Window, templates,
// editors, extras and clippings menus, the "updatecommand" answer, menu
// enabling for the front window, key commands and documentation.

#include "shell/menu_commands.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/app_services.h"
#include "app/kiv_internal.h"
#include "app/prefs_internal.h"
#include "docs/web_instance.h"
#include "files/recent_internal.h"
#include "kernel/msg_stack_internal.h"
#include "kernel/post_internal.h"
#include "kernel/sched_internal.h"
#include "kiv/atomarray.h"
#include "kiv/attr_access.h"
#include "kiv/classes.h"
#include "kiv/compat.h"
#include "kiv/dictionary.h"
#include "kiv/hashtab.h"
#include "kiv/jwind.h"
#include "kiv/loader.h"
#include "kiv/objects.h"
#include "kiv/packages.h"
#include "kiv/midi.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/translation.h"
#include "loader/loader_internal.h"
#include "shell/about_box.h"
#include "shell/jwind.h"
#include "shell/menu_options.h"
#include "shell/native_menus.h"
#include "shell/toplevel_window.h"
#include "tools/clue.h"
#include "tools/jed.h"
#include "tools/wiretap.h"
#include "view/magnifier.h"

namespace {

// The code compares symbols by pointer, as in s == S("opendoc"), which relies on gensym returning
// one symbol for one name.
t_symbol* S(const char* s) { return gensym(s); }

// While set, interface_setmenus_forwindow ignores the front window and the menus get the default
// state plus the edit commands.
bool s_editoverride = false;
bool s_cancelwelcome = false;
long s_cancelwelcome_count = 0;
long s_refreshes = 0;
long s_optionsdirty = 0;
// These hold objects for the life of the process: never destroyed, so what
// they hold stays reachable to the end.
std::vector<t_object*>& s_windowlist = *new std::vector<t_object*>;
t_linklist* s_clipfolders = nullptr;
// Kept apart from the pointer because the folder list may come back null: the flag records that
// the search was made, so it is not repeated at each opening of the menu.
bool s_clipmade = false;
t_hashtab* s_cliptable = nullptr;
// context -> key -> record; record -> instruction text.
std::map<t_symbol*, std::map<t_symbol*, t_object*>>& s_keycommands =
    *new std::map<t_symbol*, std::map<t_symbol*, t_object*>>;
std::map<t_object*, t_symbol*>& s_keytexts = *new std::map<t_object*, t_symbol*>;

// Null until an object is bound to the symbol, so callers test the result before asking it for
// attributes.
t_object* kiv_obj() { return S("kiv")->thing; }

bool option_down() { return (jkeyboard_getcurrentmodifiers() & 8) != 0; }

// Reads the id of an enumerated command, whose first atom is the row's text. A command with fewer
// than two atoms gives 0, which callers must take as no item: kiv_extra tests for it, and
// interface_selectwindow_fromcmd finds no row.
t_atom_long item_id(long ac, t_atom* av) { return ac >= 2 && av ? atom_getlong(av + 1) : 0; }

// A plain command comes with its item's id alone; an enumerated one with
// the row's text before it.
void notify_menubar(long ac, t_atom* av)
{
    // With one atom the id is av[0]; with two, as in "Untitled 57", it is av[1]. An empty message
    // tells the menu bar nothing.
    if (ac >= 1 && av)
        interface_menubar_process(atom_getlong(av + (ac >= 2 ? 1 : 0)));
}

// Bound to messages that the application must understand but that have no effect here, so sending
// one does nothing.
void nothing(t_kiv*, t_symbol*, long, t_atom*) {}

// The MIDI system opens its window.
void kiv_midisetup(t_kiv*, t_symbol*, long, t_atom*) { sysmidi_setup(); }

void kiv_newtable(t_kiv*, t_symbol*, long, t_atom*) { bug("kiv_newtable: no longer supported"); }

void kiv_newtext(t_kiv*, t_symbol*, long, t_atom*)
{
    // The editor may fail to open, and the title is set only where the object has such an
    // attribute.
    if (t_object* ed = jed_new(nullptr, 0))
        if (object_attr_get(ed, S("title")))
            object_attr_setsym(ed, S("title"), jwind_nextuntitled());
}

void kiv_open(t_kiv*, t_symbol*, long, t_atom*) { menuload(); }

void kiv_openastext(t_kiv*, t_symbol*, long, t_atom*) { jed_open(); }

void kiv_about(t_kiv*, t_symbol*, long, t_atom*) { sysabout_show(1); }

void kiv_resume(t_kiv*, t_symbol*, long, t_atom*) { sched_restart(); }

void kiv_optionsdirty_msg(t_kiv*) { s_optionsdirty++; }

void kiv_editor(t_kiv*, t_symbol*, long ac, t_atom* av) { prefeditors_fromcmd(item_id(ac, av)); }

void kiv_extra(t_kiv*, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    // The answer is set before any work, so the caller reads a defined 0 even when no id came with
    // the message.
    if (rv)
        atom_setlong(rv, 0);
    if (t_atom_long id = item_id(ac, av))
        extras_fromcmd(id);
}

void kiv_extrabyname(t_kiv*, t_symbol*, long ac, t_atom* av)
{
    if (ac >= 1 && av && atom_gettype(av) == A_SYM)
        extras_fromname(atom_getsym(av)->name);
}

void kiv_hidesubs(t_kiv*, t_symbol*, long ac, t_atom* av)
{
    windowlist_hidesubwindows();
    notify_menubar(ac, av);
}

void kiv_magnifier(t_kiv*, t_symbol*, long, t_atom*) { magnifier_toggle(); }

void kiv_kivwindow(t_kiv*, t_symbol*, long ac, t_atom* av)
{
    post_shownew();
    notify_menubar(ac, av);
}

void kiv_window(t_kiv*, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    if (rv)
        atom_setlong(rv, 0);
    interface_selectwindow_fromcmd(item_id(ac, av));
}

void kiv_closeall(t_kiv*, t_symbol*, long ac, t_atom* av)
{
    jwind_closeall();
    notify_menubar(ac, av);
}

void each_window(void (*fn)(KivTopLevelWindow*))
{
    // Counting down keeps the remaining indexes valid if fn makes a window leave the list.
    // Top-level windows of another class fail the cast and are passed over.
    for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
        if (auto* w = dynamic_cast<KivTopLevelWindow*>(juce::TopLevelWindow::getTopLevelWindow(i)))
            fn(w);
}

void kiv_minimizeall(t_kiv*, t_symbol*, long ac, t_atom* av)
{
    each_window([](KivTopLevelWindow* w) {
        // Floating windows stay where they are, and hidden ones are not touched.
        if (w->isVisible() && !w->floating)
            w->setMinimised(true);
    });
    notify_menubar(ac, av);
}

void kiv_bringalltofront(t_kiv*, t_symbol*, long ac, t_atom* av)
{
    each_window([](KivTopLevelWindow* w) {
        // The false argument raises the window without giving it the keyboard focus, so focus does
        // not jump through every window in turn.
        if (w->isVisible())
            w->toFront(false);
    });
    notify_menubar(ac, av);
}

// These messages bring the menu first and the command second, while the enumerators of templates,
// editors and extras take them the other way round. Both are t_object*, so the compiler would not
// notice a swap; interface_listwindows keeps the order of the message.
void kiv_listtemplates(t_kiv*, t_object* menu, t_object* cmd) { templates_enumerate(cmd, menu); }
void kiv_listeditors(t_kiv*, t_object* menu, t_object* cmd) { prefeditors_enumerate(cmd, menu); }
void kiv_listextras(t_kiv*, t_object* menu, t_object* cmd) { extras_enumerate(cmd, menu); }
void kiv_listwindows(t_kiv*, t_object* menu, t_object* cmd) { interface_listwindows(menu, cmd); }

void kiv_listclippings(t_kiv*, t_object* menu, t_object* cmd)
{
    // The folders are looked up once per process; only their contents are enumerated anew at each
    // call.
    if (!s_clipmade) {
        s_clipfolders = packages_createsubpathlist("clippings", 0);
        s_clipmade = true;
    }
    // With no folders it returns before the table is made or watched is set, so the symbol
    // __clippings_hashtab__ is left as it was.
    long n = s_clipfolders ? (long)linklist_getsize(s_clipfolders) : 0;
    if (!n)
        return;
    // The menu is filled many times but each folder needs one watch, so the watches are set in the
    // first pass that has folders and skipped afterwards.
    static bool watched = false;
    if (s_cliptable)
        object_free(s_cliptable);
    // A new table for each pass drops the entries of the previous one. The symbol is bound again
    // at once, since its old binding points at the table just freed.
    s_cliptable = hashtab_new(0);
    S("__clippings_hashtab__")->thing = (t_object*)s_cliptable;
    for (long i = 0; i < n; i++) {
        // The list holds path ids in its pointer slots, not pointers to objects, so an element is
        // cast back to a number and never dereferenced.
        short path = (short)(t_ptr_int)linklist_getindex(s_clipfolders, i);
        jmenu_enumerate_path(menu, cmd, path, i ? 11 : 3, nullptr, 1, s_cliptable);
        if (!watched)
            jcommand_watchpath((t_jcommand*)cmd, path, 0);
    }
    watched = true;
}

void kiv_listcolors(t_kiv*, t_object* menu, t_object* cmd)
{
    for (int i = 0; i < 17; i++)
        jmenu_addenum(menu, cmd, "");
}

void kiv_listfonts(t_kiv*, t_object*, t_object*) {}

// The answer for the menus: check marks from the application's attributes;
// enabling is left as it is (-1) except where the state decides it.
long kiv_updatecommand(t_kiv* x, t_symbol* message, long* answer)
{
    // Without a message or a place for the answer nothing is looked up, and -1 is returned as for
    // a command whose enabling is left alone.
    if (!message || !answer)
        return -1;
    const char* m = message->name;
    // The rows of these menus are enumerated, so they are marked stale here. Control then goes on
    // to the attribute lookup below, unlike the branches that return an answer of their own.
    if (!std::strcmp(m, "openrecent") || !std::strcmp(m, "openrecentproject")) {
        jmenu_command_invalidate(message, nullptr, nullptr);
    } else if (!std::strcmp(m, "tracestep") || !std::strcmp(m, "tracecontinue") ||
               !std::strcmp(m, "traceabort")) {
        *answer = msg_debug_canstep();
        return *answer;
    } else if (!std::strcmp(m, "tracepause")) {
        *answer = msg_debug_canpause();
        return *answer;
    } else if (!std::strcmp(m, "resume")) {
        *answer = sched_isstopped() ? 1 : 0;
        return *answer;
    } else if (!std::strcmp(m, "removeallwiretaps")) {
        *answer = wiretap_count();
        return *answer;
    } else if (!std::strcmp(m, "subwindow")) {
        jmenu_command_invalidate(message, nullptr, nullptr);
    }
    // A command that shares its name with an attribute of the application shows that attribute's
    // value as its check mark. Values that are not integers leave the mark unchanged.
    if (object_attr_get(x, message)) {
        long ac = 0;
        t_atom* av = nullptr;
        if (!object_attr_getvalueof(x, message, &ac, &av) && ac > 0 && av &&
            atom_gettype(av) == A_LONG)
            jmenu_command_setstate(message, (long)atom_getlong(av));
        // The call allocates the atoms because ac and av start empty, so they are released here,
        // also when the value was of another type or the call failed after allocating.
        if (av)
            sysmem_freeptr(av);
    }
    *answer = -1;
    return -1;
}

void kiv_updatemenu(t_kiv* x, t_jm* native)
{
    // Nothing is updated while a window is setting its name; the menu keeps its present state
    // until the next request.
    if (KivTopLevelWindow::settingName)
        return;
    t_object* top = x ? object_attr_getobj((t_object*)x, S("activewindow")) : nullptr;
    interface_setmenus_forwindow(top, native);
}

void kiv_refreshmenu(t_kiv*, t_symbol* name) { jmenu_command_invalidate(name, nullptr, nullptr); }

long notify_snap(t_object* patcher, void*)
{
    // The patcher is asked for the method first, so one that does not implement it is passed over.
    if (zgetfn(patcher, S("snaptogrid_notify")))
        object_method(patcher, S("snaptogrid_notify"));
    return 0;
}

void kiv_snaptogrid(t_kiv*, t_atom_long on)
{
    // An unchanged value stops here, which spares every open patcher a notification. Otherwise the
    // global is stored before the patchers are told, so a patcher that reads it in its handler
    // finds the new value.
    if (on == g_kiv_snaptogrid)
        return;
    g_kiv_snaptogrid = (long)on;
    jmenu_command_setstate(S("snaptogrid"), (long)on);
    patcher_eachdo(notify_snap, nullptr);
}

void kiv_preferences(t_kiv* x, t_symbol*, long, t_atom*)
{
    // When the inspector class is not registered the command does nothing, rather than trying to
    // create an object of an unknown class.
    if (class_findbyname(S("nobox"), S("singleinspector")))
        object_new(S("nobox"), S("singleinspector"), x);
}

void kiv_showclue(t_kiv*, t_symbol*, long ac, t_atom* av)
{
    jclue_show();
    notify_menubar(ac, av);
}

// Whether a full path (a path name or a native path) names a file inside a
// documentation folder: the loader opens a document file by its full path.
bool in_docs(const char* a)
{
    char native[PATH_NAME_SIZE];
    // A name that cannot be converted to a native path counts as outside the documentation, so a
    // failure refuses the document.
    if (path_nameconform(a, native, 1, 5))
        return false;
    return webinstance_indocs(native);
}

// Only web pages and documents of our own may be opened from a message.
bool allowed_address(const char* a)
{
    if (!std::strncmp(a, "http://", 7) || !std::strncmp(a, "https://", 8))
        return true;
    if (std::strstr(a, "://"))
        return false;
    // A colon or a leading slash marks a full path, which must lie in a documentation folder. What
    // remains is a relative name: "intro.xml" passes, while "../intro.xml" and "~/intro.xml" are
    // refused below.
    if (std::strchr(a, ':') || a[0] == '/')
        return in_docs(a);
    if (std::strstr(a, ".."))
        return false;
    return a[0] != '~';
}

// All documentation commands come through here, so the address rule is applied in one place. The
// name is tested before the window class is looked up, so a refused name is reported even where no
// such class exists.
void open_doc(const char* name, t_symbol* style, bool inwindow)
{
    if (!allowed_address(name)) {
        error("kiv: %s: only web pages and bundled documents can be opened", name);
        post_shownew();
        return;
    }
    if (!class_findbyname(S("nobox"), S("docwindow")))
        return;
    // With nothing to show, the window says why on the console, which
    // comes forward: the user asked for a window and would see none.
    if (!object_new(S("nobox"), S("docwindow"), gensym(name), style, (t_atom_long)inwindow))
        post_shownew();
}

void kiv_showdoc(t_kiv*, t_symbol* s, long ac, t_atom* av)
{
    if (ac < 1 || !av || atom_gettype(av) != A_SYM) {
        error("kiv showdoc needs URL/filename and optional style arg");
        return;
    }
    // The style is optional, and an atom that is not a symbol counts as no style rather than as an
    // error.
    t_symbol* style = ac >= 2 && atom_gettype(av + 1) == A_SYM ? atom_getsym(av + 1) : nullptr;
    // One handler serves showdoc and opendoc; the message name tells them apart. The message
    // opendoc asks for a window of its own, and holding the option key makes showdoc do the same.
    open_doc(atom_getsym(av)->name, style, s == S("opendoc") || option_down());
}

// The message name is the document's name: docintro opens docintro.kivvig.xml. A new entry in the
// message table that uses this handler therefore needs a document named after it.
void kiv_vignette(t_kiv*, t_symbol* s, long, t_atom*)
{
    open_doc((std::string(s->name) + ".kivvig.xml").c_str(), nullptr, option_down());
}

void kiv_tutorial(t_kiv*, t_symbol* s, long, t_atom*)
{
    open_doc((std::string(s->name) + ".kivtut.xml").c_str(), nullptr, option_down());
}

void kiv_doctesting(t_kiv*, t_symbol*, long, t_atom*)
{
    long v = kivversion();
    char address[256];
    // Each part of the version is one hexadecimal digit: 0x812 gives version_8_1_2. Bits above the
    // lowest twelve are dropped, and no part can exceed 15.
    snprintf(address, sizeof address, "https://kiv.example.org/support/version_%ld_%ld_%ld.html",
             (v >> 8) & 15, (v >> 4) & 15, v & 15);
    open_doc(address, nullptr, option_down());
}

void kiv_openweb(t_kiv*, t_symbol*, long ac, t_atom* av)
{
    if (ac < 1 || !av || atom_gettype(av) != A_SYM) {
        error("kiv showweb needs URL/filename");
        return;
    }
    const char* address = atom_getsym(av)->name;
    // Stricter than allowed_address: bundled documents are refused too, since the address goes
    // straight to a browser box.
    if (std::strncmp(address, "http://", 7) && std::strncmp(address, "https://", 8)) {
        error("kiv: %s: only web pages can be opened", address);
        return;
    }
    // The address is pasted into the text that describes the box below. A space would end it there
    // and let the rest be read as further arguments, so such characters are refused before
    // anything is created.
    if (std::strpbrk(address, " \";\\"))
        return error("kiv: %s: not a web address", address);
    t_dictionary* d = dictionary_new();
    t_atom rect[4];
    atom_setlong(rect, 50);
    atom_setlong(rect + 1, 50);
    atom_setlong(rect + 2, 600);
    atom_setlong(rect + 3, 700);
    dictionary_appendatoms(d, S("defrect"), 4, rect);
    dictionary_appendsym(d, S("title"), S("Web Page"));
    t_atom bg[4];
    for (int i = 0; i < 4; i++)
        atom_setlong(bg + i, 1);
    dictionary_appendatoms(d, S("bgcolor"), 4, bg);
    dictionary_appendlong(d, S("presentation"), 0);
    t_atom a;
    atom_setobj(&a, d);
    // The patcher is built from the dictionary passed as its one argument. The dictionary is still
    // ours afterwards and is freed whether or not the patcher came into being.
    t_object* p = (t_object*)object_new_typed(S("nobox"), S("jpatcher"), 1, &a);
    object_free(d);
    if (!p)
        return;
    object_attr_setchar(p, S("locked"), 1);
    newobject_sprintf(p, "@kivclass jweb @patching_rect 0.0 0.0 600.0 700.0 @scrollbars 1 "
                         "@autosize 1 @url %s",
                      address);
    // Sent last, so the window appears with the browser box already in it.
    object_method(p, S("vis"));
}

void kiv_showwelcomescreen(t_kiv*, t_symbol*, long, t_atom*)
{
    short path = 0;
    // A nonzero result means the file was not found, and a path of 0 is treated likewise; the
    // command then ends without a message.
    if (translation_getinterfacepath("kiv_welcome.kivpat", &path) || !path)
        return;
    nameload_unique_internal("kiv_welcome.kivpat", path, KIV_FOURCC('J', 'S', 'O', 'N'), 0,
                             nullptr, 1, 1);
}

// definecommand key context instruction...
void kiv_definecommand(t_kiv*, t_symbol*, long ac, t_atom* av)
{
    // Three atoms are the least: key, context and the message to send. Anything shorter, or a key
    // or context that is not a symbol, is ignored silently.
    if (ac < 3 || !av || atom_gettype(av) != A_SYM || atom_gettype(av + 1) != A_SYM)
        return;
    long n = ac - 3;
    // The record has as many atoms as the message: two numbers take the places of key and context,
    // and the instruction keeps its positions. For "b patcher insertobj button" ac is 4 and the
    // record is 1, 0, insertobj, button, where 1 counts the arguments after insertobj.
    // interface_keycommand_enabled depends on this layout.
    std::vector<t_atom> rec((size_t)(ac - 2 + 2));
    atom_setlong(&rec[0], n);
    atom_setlong(&rec[1], 0);
    for (long i = 2; i < ac; i++)
        rec[(size_t)i] = av[i];
    t_object* record = (t_object*)atomarray_new((long)ac, rec.data());
    if (!record)
        return;
    auto& table = s_keycommands[atom_getsym(av + 1)];
    auto it = table.find(atom_getsym(av));
    // A second definition of a key in the same context replaces the first. Its text goes before
    // the record is freed, because s_keytexts is keyed by the record's address and a later record
    // could be given the same one.
    if (it != table.end()) {
        s_keytexts.erase(it->second);
        object_free(it->second);
    }
    table[atom_getsym(av)] = record;
}

// Takes the context first and the key second, the reverse of kiv_definecommand. It searches with
// find rather than operator[], so asking for an unknown context or key adds no empty entry to the
// tables.
t_object* find_record(long ac, t_atom* av)
{
    if (ac < 2 || !av || atom_gettype(av) != A_SYM || atom_gettype(av + 1) != A_SYM)
        return nullptr;
    auto c = s_keycommands.find(atom_getsym(av));
    if (c == s_keycommands.end())
        return nullptr;
    auto k = c->second.find(atom_getsym(av + 1));
    return k == c->second.end() ? nullptr : k->second;
}

void kiv_definecommandinstructions(t_kiv*, t_symbol*, long ac, t_atom* av)
{
    if (ac < 3)
        return;
    // The text belongs to the record, so the command must be defined first; for an unknown one the
    // text is dropped. Defining the command again loses its text, which must then be sent again.
    if (t_object* record = find_record(ac, av))
        s_keytexts[record] = atom_getsym(av + 2);
}

t_kiv_err kiv_lookupcommand(t_kiv*, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    if (!rv)
        return -1;
    // The atom refers to the table's own record, which stays the table's property and is freed
    // when the key is defined again. An unknown command is answered with a symbol, so the caller
    // can tell by the atom's type.
    if (t_object* record = find_record(ac, av))
        atom_setobj(rv, record);
    else
        atom_setsym(rv, S(""));
    return 0;
}

t_kiv_err kiv_lookupcommandinstructions(t_kiv*, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    if (!rv)
        return -1;
    t_object* record = find_record(ac, av);
    // A missing record and a record without a text both end at s_keytexts.end() and give the same
    // answer.
    auto it = record ? s_keytexts.find(record) : s_keytexts.end();
    atom_setsym(rv, it == s_keytexts.end() ? S("") : it->second);
    return 0;
}

// The handlers do not share one signature: some take the message's atoms, some also a result atom,
// others a menu and a command. The cast to method hides this from the compiler, so a change to a
// handler's parameters must be matched to how its message is sent.
const t_kiv_message s_messages[] = {
    {"newpatcher", (method)nothing},
    {"newjpatcher", (method)nothing},
    {"newproj", (method)nothing},
    {"newtimeline", (method)nothing},
    {"template", (method)nothing},
    {"templatebyname", (method)nothing},
    {"newfromclipboard", (method)nothing},
    {"newtable", (method)kiv_newtable},
    {"newtext", (method)kiv_newtext},
    {"runtime_newtext", (method)kiv_newtext},
    {"open", (method)kiv_open},
    {"jopen", (method)kiv_open},
    {"openastext", (method)kiv_openastext},
    {"about", (method)kiv_about},
    {"midisetup", (method)kiv_midisetup},
    {"install", (method)nothing},
    {"resume", (method)kiv_resume},
    {"optionsdirty", (method)kiv_optionsdirty_msg},
    {"editor", (method)kiv_editor},
    {"extra", (method)kiv_extra},
    {"extrabyname", (method)kiv_extrabyname},
    {"traceenable", (method)nothing},
    {"tracedisable", (method)nothing},
    {"tracestep", (method)nothing},
    {"tracecontinue", (method)nothing},
    {"traceabort", (method)nothing},
    {"tracepause", (method)nothing},
    {"traceautostep", (method)nothing},
    {"hidesubs", (method)kiv_hidesubs},
    {"kivwindow", (method)kiv_kivwindow},
    {"magnifier", (method)kiv_magnifier},
    {"window", (method)kiv_window},
    {"subwindow", (method)kiv_window},
    {"closeall", (method)kiv_closeall},
    {"cascade", (method)nothing},
    {"tilehorizontally", (method)nothing},
    {"tilevertically", (method)nothing},
    {"restoreall", (method)nothing},
    {"minimizeall", (method)kiv_minimizeall},
    {"bringalltofront", (method)kiv_bringalltofront},
    {"listtemplates", (method)kiv_listtemplates},
    {"listeditors", (method)kiv_listeditors},
    {"listextras", (method)kiv_listextras},
    {"listwindows", (method)kiv_listwindows},
    {"listclippings", (method)kiv_listclippings},
    {"listcolors", (method)kiv_listcolors},
    {"listfonts", (method)kiv_listfonts},
    {"updatecommand", (method)kiv_updatecommand},
    {"updatemenu", (method)kiv_updatemenu},
    {"refreshmenu", (method)kiv_refreshmenu},
    {"snaptogrid", (method)kiv_snaptogrid},
    {"preferences", (method)kiv_preferences},
    {"debugpanel", (method)nothing},
    {"filepreferences", (method)nothing},
    {"defaults", (method)nothing},
    {"showclue", (method)kiv_showclue},
    {"showdoc", (method)kiv_showdoc},
    {"opendoc", (method)kiv_showdoc},
    {"openweb", (method)kiv_openweb},
    {"doctesting", (method)kiv_doctesting},
    {"docintro", (method)kiv_vignette},
    {"docnew", (method)kiv_vignette},
    {"docnavo", (method)kiv_vignette},
    {"shortcuts", (method)kiv_vignette},
    {"keycommands", (method)kiv_vignette},
    {"kivindex", (method)kiv_tutorial},
    {"ruvindex", (method)kiv_tutorial},
    {"brxindex", (method)kiv_tutorial},
    {"showwelcomescreen", (method)kiv_showwelcomescreen},
    {"definecommand", (method)kiv_definecommand},
    {"definecommandinstructions", (method)kiv_definecommandinstructions},
    {"lookupcommand", (method)kiv_lookupcommand},
    {"lookupcommandinstructions", (method)kiv_lookupcommandinstructions},
    {"setoption", (method)menu_setoption},
};

// Serves as the callback of windowlist_traverse and is also called directly for a given list of
// owners. The items it makes belong to s_windowlist until forget_windows frees them.
long collect_window(t_object* owner, void*)
{
    if (!owner)
        return 0;
    // A missing attribute reads as 0: the window is not listed.
    auto flag = [owner](const char* name) { return object_attr_getlong(owner, S(name)) != 0; };
    if (flag("listwindow") && flag("visible"))
        if (t_object* item = windowitem_new(owner, 0))
            s_windowlist.push_back(item);
    return 0;
}

}  // namespace

extern "C" const t_kiv_message* kiv_menu_messages(long* count)
{
    *count = (long)(sizeof s_messages / sizeof s_messages[0]);
    return s_messages;
}

extern "C" long kiv_optionsdirty_count(void) { return s_optionsdirty; }

extern "C" short interface_process(t_atom_long id, t_object* window)
{
    return (short)jmenu_process(id, window);
}

extern "C" t_object* interface_gettopwindow(void)
{
    t_object* kiv = kiv_obj();
    return kiv && object_attr_get(kiv, S("activewindow"))
               ? object_attr_getobj(kiv, S("activewindow"))
               : nullptr;
}

extern "C" t_object* interface_gettopnonfloatingwindow(void)
{
    t_object* kiv = kiv_obj();
    return kiv && object_attr_get(kiv, S("activenonfloatingwindow"))
               ? object_attr_getobj(kiv, S("activenonfloatingwindow"))
               : nullptr;
}

// Translates an item's id into its index and sends that to the object bound to the symbol menubar.
// An unknown id, or no such object, makes this a no-op, so callers need not check first.
extern "C" void interface_menubar_process(t_atom_long id)
{
    t_jmenuitem* item = jmenuitem_fromid(id);
    t_object* bar = S("menubar")->thing;
    // Typed: the receiver takes its arguments as atoms.
    if (item && bar) {
        t_atom index;
        atom_setlong(&index, item->index);
        object_method_typed(bar, S("windowmenuindex"), 1, &index, nullptr);
    }
}

extern "C" void interface_editmenuoverride_enable(long on) { s_editoverride = on != 0; }

extern "C" void interface_setmenus_default(void)
{
    // Everything that needs an owner or a window is turned off first; the edit commands are turned
    // on after that, as the reverse order could disable them again.
    jmenu_command_enableall_fortarget(S("owner"), 0);
    jmenu_command_enableall_fortarget(S("window"), 0);
    if (s_editoverride)
        for (const char* c : {"cut", "copy", "paste", "undo", "redo", "selectall"})
            jmenu_command_enable(S(c), 1);
}

extern "C" void interface_setmenus_forwindow(t_object* window, t_jm* native)
{
    if (s_editoverride) {
        interface_setmenus_default();
        return;
    }
    // A menu opened for a particular window acts on that window, so it takes precedence over the
    // one passed in.
    if (t_object* popup = jmenu_gettargetwind())
        window = popup;
    t_jmenu* menu = nullptr;
    if (native) {
        menu = (t_jmenu*)jm_getreference(native);
        // The reference kept in the native menu may no longer name a live menu. Returning here,
        // before any command is touched, leaves all enabling as it was.
        if (!jmenu_isvalid(menu))
            return;
    }
    t_object* owner = nullptr;
    if (window) {
        if (object_classname(window) == S("jwind"))
            jmenu_command_enableall_fortarget(S("window"), 1);
        else
            interface_setmenus_default();
        if (zgetfn(window, S("getassoc")))
            owner = (t_object*)object_method(window, S("getassoc"));
        if (zgetfn(window, S("canclose")))
            jmenu_command_enable(S("close"), object_method(window, S("canclose")) != nullptr);
        // Bringing a window to the front is offered only when it is not there already, as with a
        // menu opened over a window further back.
        jmenu_command_enable(S("selectwindow"), window != (t_object*)jwind_gettopwindow());
    } else {
        interface_setmenus_default();
    }
    if (menu) {
        // Done after the commands were enabled or disabled above, so that the menu is brought up
        // to date with their new state. The owner stays null when there is no window or it has no
        // getassoc method.
        jmenu_update((t_object*)menu, owner);
        if (menu->id == S("windowmenu") || menu->id == S("windowsubmenu"))
            jmenu_command_invalidate(S("window"), nullptr, nullptr);
    }
}

namespace {

void fill_windows(t_object* menu, t_object* cmd)
{
    // Each title is read once; the order is windowitem_comparetitles's.
    struct Entry {
        std::string title;
        t_object* item;
    };
    std::vector<Entry> entries;
    entries.reserve(s_windowlist.size());
    for (t_object* item : s_windowlist) {
        char title[jmenu_textmax];
        windowitem_makemenutitle(item, title);
        entries.push_back({title, item});
    }
    // strcmp compares bytes, so capitals come before small letters: "Zoo" stands before "apple".
    // Windows with equal titles keep the order in which they were collected.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return std::strcmp(a.title.c_str(), b.title.c_str()) < 0;
    });
    for (const Entry& e : entries) {
        void* out = nullptr;
        jmenu_addenum2(menu, cmd, e.title.c_str(), &out);
        // The row keeps the window's owner, not the window item, so the row does not depend on
        // items that forget_windows frees. interface_selectwindow_fromcmd reads the owner back
        // from here.
        if (auto* item = (t_jmenuitem*)out)
            item->data = (t_atom_long)(t_ptr_int)windowitem_getowner(e.item);
    }
}

void forget_windows()
{
    for (t_object* item : s_windowlist)
        object_free(item);
    s_windowlist.clear();
}

}  // namespace

// The old items and rows go first, since collect_window only appends and would otherwise list the
// windows twice. The rows can be filled only after the traversal, when all titles are there to be
// sorted.
extern "C" void interface_listwindows(t_object* menu, t_object* cmd)
{
    forget_windows();
    jmenu_clearenums(menu, cmd);
    windowlist_traverse((method)collect_window, nullptr);
    fill_windows(menu, cmd);
    cocoa_utils_updatewindowsmenu();
}

// Lists just the given owners, in place of every window. The flags listwindow and visible still
// apply, so fewer than count rows may appear, and null owners are passed over.
extern "C" void interface_listwindows_of(t_object* menu, t_object* cmd, long count,
                                         t_object** owners)
{
    forget_windows();
    jmenu_clearenums(menu, cmd);
    for (long i = 0; i < count; i++)
        collect_window(owners[i], nullptr);
    fill_windows(menu, cmd);
}

// Follows the row's data, set by fill_windows, to the owner and asks that for its window. With the
// option key held the window moves to the main screen before it comes forward. The menu bar is
// told of the choice even when no window was found.
extern "C" void interface_selectwindow_fromcmd(t_atom_long id)
{
    t_jmenuitem* item = jmenuitem_fromid(id);
    auto* owner = item ? (t_object*)(t_ptr_int)item->data : nullptr;
    if (owner && owner->magic == KIV_OBJECT_MAGIC && zgetfn(owner, S("getwind")))
        if (auto* w = (t_object*)object_method(owner, S("getwind"))) {
            if (option_down())
                object_method(w, S("movetomainscreen"));
            object_method(w, S("bringtofront"));
        }
    interface_menubar_process(id);
}

extern "C" bool interface_keycommand_enabled(t_object* record, t_symbol* ns)
{
    long ac = 0;
    t_atom* av = nullptr;
    // ac counts the two leading numbers as well, so 3 atoms are a bare message and a first
    // argument needs 4.
    if (!record || atomarray_getatoms((t_atomarray*)record, &ac, &av) || ac < 3)
        return false;
    t_symbol* msg = atom_getsym(av + 2);
    if (msg == S("keycommandmenu") || ns == S("box"))
        return true;
    // A command that inserts an object is enabled only if that class exists in the given
    // namespace: the record 1, 0, insertobj, button needs a class named button there. An insertobj
    // without a name is disabled.
    if (msg == S("insertobj") && ac >= 4 && atom_gettype(av + 3) == A_SYM)
        return class_findbyname(ns, atom_getsym(av + 3)) != nullptr;
    return false;
}

extern "C" void interface_getkeycommands(t_symbol* ns, t_symbol* context, long* count,
                                         t_symbol*** keys, t_symbol*** texts)
{
    *count = 0;
    *keys = nullptr;
    *texts = nullptr;
    // The outputs were cleared above, so an unknown or empty context gives a count of 0 and two
    // null arrays.
    auto c = s_keycommands.find(context);
    if (c == s_keycommands.end() || c->second.empty())
        return;
    std::vector<t_symbol*> sorted;
    for (auto& [key, record] : c->second)
        sorted.push_back(key);
    // The map orders its keys by symbol address, which differs from run to run, so the names are
    // sorted here without regard to case.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](t_symbol* a, t_symbol* b) { return strcasecmp(a->name, b->name) < 0; });
    *keys = (t_symbol**)sysmem_newptr((long)(sizeof(t_symbol*) * sorted.size()));
    *texts = (t_symbol**)sysmem_newptr((long)(sizeof(t_symbol*) * sorted.size()));
    // Both arrays have room for every key of the context, but only enabled commands are written,
    // packed from the start. With 5 keys of which 2 are enabled, count is 2 and the other slots
    // stay unset; with none enabled, count is 0 though the arrays exist. The caller takes over
    // both arrays.
    for (t_symbol* key : sorted) {
        t_object* record = c->second[key];
        if (!interface_keycommand_enabled(record, ns))
            continue;
        auto t = s_keytexts.find(record);
        (*keys)[*count] = key;
        (*texts)[*count] = t == s_keytexts.end() ? S("") : t->second;
        (*count)++;
    }
}

extern "C" void kiv_cancelwelcome(void)
{
    s_cancelwelcome = true;
    s_cancelwelcome_count++;
}

extern "C" long kiv_cancelwelcome_count(void) { return s_cancelwelcome_count; }

extern "C" void kiv_overdrive(long on)
{
    // Stored before the scheduler hears of the change: the timer task it
    // wakes reads it.
    long old = g_kiv_overdrive.exchange(on ? 1 : 0);
    if (old != on)
        sched_preempt(old, on);
    g_kiv_wantpreempt = on != 0;
    // The mark and the enabling are refreshed even when the value did not change, so the menu
    // agrees with the state after each call. A nonzero g_kiv_lockpreempt greys the command out.
    jmenu_command_setstate(S("overdrive"), on);
    jmenu_command_enable(S("overdrive"), g_kiv_lockpreempt == 0);
}

extern "C" void kiv_refreshall(void)
{
    s_refreshes++;
    // Counting down means that a window which goes away during its refresh does not make the loop
    // skip another one.
    for (long i = jwind_getcount(); --i >= 0;)
        if (t_object* w = jwind_getat(i))
            object_method(w, S("refresh"));
}

extern "C" long kiv_refreshall_count(void) { return s_refreshes; }
