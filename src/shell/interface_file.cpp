// interface_file.cpp: "kivinterface.json", read once at start-up: commands,
// then menus, then the menu bar and the toolbars, each element built on its
// own so one bad entry costs only itself.

#include <cstring>
#include <string>

#include "kiv/atomarray.h"
#include "kiv/dictionary.h"
#include "kiv/fileinfo.h"
#include "kiv/json.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/translation.h"
#include "shell/menus_internal.h"

namespace {

// Turns an interface dictionary into commands, menus, one menu bar and toolbars. interface_init
// starts the work: it finds the interfaces folder, calls jmenu_init and then has the file read,
// and jmenu_interface_fromdictionary hands its sections to the builders. The builders share small
// readers that look up a key, its "_mac" form or a default, and they free the atom lists they get
// from platform_atoms. The dictionary read last belongs to s_interface until
// jmenu_interface_forget frees it or another file replaces it.
t_dictionary* s_interface = nullptr;
// The application's menu bar, kept for the life of the process.
t_jmenubar* s_bar = nullptr;

t_symbol* S(const char* s) { return gensym(s); }

t_symbol* key_with(const char* key, const char* suffix)
{
    return gensym((std::string(key) + suffix).c_str());
}

// The text under the key, or null. The JSON reader makes a lone "," or ";"
// a separator atom, as the message language has them; here they are the
// texts the file wrote (Preferences' shortcut is ",").
t_symbol* text_sym(t_dictionary* d, t_symbol* key)
{
    t_atom a;
    if (dictionary_getatom(d, key, &a))
        return nullptr;
    switch (atom_gettype(&a)) {
    case A_SYM: return atom_getsym(&a);
    case A_COMMA: return gensym(",");
    case A_SEMI: return gensym(";");
    default: return nullptr;
    }
}

// Gives def when the key is missing or text_sym accepts nothing there. An empty text in the file
// counts as found and is returned as the empty symbol, so def does not replace it.
t_symbol* plain_sym(t_dictionary* d, const char* key, t_symbol* def)
{
    t_symbol* s = text_sym(d, S(key));
    return s ? s : def;
}

// The key itself, then with "_mac".
t_symbol* platform_sym(t_dictionary* d, const char* key)
{
    if (t_symbol* s = text_sym(d, S(key)))
        return s;
    if (t_symbol* s = text_sym(d, key_with(key, "_mac")))
        return s;
    // Not null, so callers may read the name without a test, as the error for a skipped command
    // does.
    return gensym("");
}

// The plain key wins over its "_mac" form even when its value is 0, because the test is on the
// lookup's error and not on the number.
long platform_long(t_dictionary* d, const char* key)
{
    t_atom_long v = 0;
    if (!dictionary_getlong(d, S(key), &v))
        return (long)v;
    if (!dictionary_getlong(d, key_with(key, "_mac"), &v))
        return (long)v;
    return 0;
}

// Null and the empty symbol pass through as they are, so a missing caption reaches jcommand_new
// and jmenu_new as null.
t_symbol* translated(t_symbol* s) { return s && s->name[0] ? symbol_tr(s) : s; }

// Only the first byte of the text counts: "File" gives 70, the code of "F". A missing or empty
// navkey gives 0, and the unsigned cast keeps bytes above 127 positive.
long navkey_of(t_dictionary* d)
{
    t_symbol* s = plain_sym(d, "navkey", nullptr);
    return s ? (unsigned char)s->name[0] : 0;
}

// A list of names with its runtime variants; a new array the caller frees.
bool platform_atoms(t_dictionary* d, const char* key, long* count, t_atom** atoms)
{
    const std::string k = key;
    // For "commands" the names are tried in the order commands_runtime, commands_runtime_mac,
    // commands, commands_mac. The first that exists and can be read is used alone; lists are not
    // merged.
    for (const std::string& name : {k + "_runtime", k + "_runtime_mac", k, k + "_mac"}) {
        t_symbol* s = gensym(name.c_str());
        if (!dictionary_hasentry(d, s))
            continue;
        long ac = 0;
        t_atom* av = nullptr;
        if (dictionary_getatoms(d, s, &ac, &av))
            continue;
        jmenu_stringstosymbols(ac, av, atoms);
        *count = ac;
        return true;
    }
    *count = 0;
    *atoms = nullptr;
    return false;
}

bool is_dictionary(const t_atom* a)
{
    return atom_gettype(a) == A_OBJ && atom_getobj(a) &&
           object_classname(atom_getobj(a)) == S("dictionary");
}

// Calls fn for the dictionaries in the list under the key, in list order. A missing dictionary,
// key or list builds nothing and is no error; an entry of another kind is reported, counted from
// 1, and skipped.
void each_object(t_dictionary* d, const char* key, void (*fn)(t_dictionary*))
{
    long ac = 0;
    t_atom* av = nullptr;
    if (!d || dictionary_getatoms(d, S(key), &ac, &av) || !av)
        return;
    for (long i = 0; i < ac; i++) {
        if (!is_dictionary(av + i)) {
            error("jmenu: %s: entry %ld is not an object", key, i + 1);
            continue;
        }
        fn((t_dictionary*)atom_getobj(av + i));
    }
}

void build_command(t_dictionary* d) { jcommand_fromdictionary(d); }
void build_menu(t_dictionary* d) { jmenu_fromdictionary(d); }
void build_toolbar(t_dictionary* d) { jtoolbar_fromdictionary(d); }

}  // namespace

long g_kiv_snaptogrid = 0;

// Fills a new array in which string objects have become symbols and other atoms are plain copies.
// Room for one atom is requested even for a count of 0, so an empty list also leaves the caller
// something to free.
extern "C" void jmenu_stringstosymbols(long count, t_atom* atoms, t_atom** out)
{
    *out = (t_atom*)sysmem_newptr((long)sizeof(t_atom) * (count > 0 ? count : 1));
    for (long i = 0; i < count && *out; i++) {
        t_atom* a = atoms + i;
        if (atom_gettype(a) == A_OBJ && atom_getobj(a) &&
            object_classname(atom_getobj(a)) == S("string")) {
            auto* text = (const char*)object_method(atom_getobj(a), S("getptr"));
            atom_setsym(*out + i, gensym(text ? text : ""));
        } else {
            (*out)[i] = *a;
        }
    }
}

// A command needs a non-empty "message"; without one the result is null. Of the keys left out,
// target becomes "kiv", the message and clue names become the empty symbol, and icons and captions
// stay null.
extern "C" t_jcommand* jcommand_fromdictionary(t_dictionary* d)
{
    if (!d)
        return nullptr;
    t_symbol* message = plain_sym(d, "message", nullptr);
    if (!message || !message->name[0]) {
        t_symbol* label = platform_sym(d, "label");
        error("jmenu: command \"%s\" has no \"message\", skipped", label->name);
        return nullptr;
    }
    long ac = 0;
    t_atom* av = nullptr;
    dictionary_getatoms(d, S("attributes"), &ac, &av);
    return jcommand_new(message, translated(platform_sym(d, "label")),
                        plain_sym(d, "target", S("kiv")), plain_sym(d, "enumtarget", nullptr),
                        plain_sym(d, "enummsg", S("")), plain_sym(d, "invmsg", S("")),
                        translated(platform_sym(d, "invlabel")), platform_sym(d, "shortcut"),
                        platform_long(d, "flags"), navkey_of(d), plain_sym(d, "icon", nullptr),
                        plain_sym(d, "downicon", nullptr),
                        translated(plain_sym(d, "caption", nullptr)),
                        translated(plain_sym(d, "downcaption", nullptr)),
                        plain_sym(d, "cluename", S("")), ac, av);
}

extern "C" t_jmenu* jmenu_fromdictionary(t_dictionary* d)
{
    if (!d)
        return nullptr;
    long ac = 0;
    t_atom* av = nullptr;
    platform_atoms(d, "commands", &ac, &av);
    auto* m = (t_jmenu*)jmenu_new(plain_sym(d, "id", S("")), translated(platform_sym(d, "label")),
                                  plain_sym(d, "enabler", S("")), plain_sym(d, "icon", nullptr),
                                  plain_sym(d, "downicon", nullptr),
                                  translated(plain_sym(d, "caption", nullptr)),
                                  translated(plain_sym(d, "downcaption", nullptr)),
                                  plain_sym(d, "defaultcommand", nullptr), navkey_of(d), ac, av);
    if (av)
        sysmem_freeptr(av);
    return m;
}

extern "C" t_jtoolbar* jtoolbar_fromdictionary(t_dictionary* d)
{
    if (!d)
        return nullptr;
    long ac = 0;
    t_atom* av = nullptr;
    platform_atoms(d, "commands", &ac, &av);
    t_jtoolbar* t = nullptr;
    // A toolbar with an empty or missing command list is not made, and the result is null.
    if (ac > 0) {
        t = jtoolbar_new(plain_sym(d, "id", S("")), ac, av);
        t_atom_long flags = 0;
        if (t && !dictionary_getlong(d, S("flags"), &flags))
            t->flags = (long)flags;
    }
    if (av)
        sysmem_freeptr(av);
    return t;
}

extern "C" t_jmenubar* jmenubar_fromdictionary(t_dictionary* d, t_symbol* name,
                                               const char* listkey)
{
    if (!d || !listkey)
        return nullptr;
    long ac = 0;
    t_atom* av = nullptr;
    platform_atoms(d, listkey, &ac, &av);
    // The second argument is -1 for a list key that begins with an underscore and 0 otherwise, so
    // "menus_runtime" gives 0.
    t_jmenubar* bar = jmenubar_new(name ? name : plain_sym(d, "id", S("")),
                                   listkey[0] == '_' ? -1 : 0, ac, av);
    if (av)
        sysmem_freeptr(av);
    return bar;
}

extern "C" long jmenu_interface_fromdictionary(t_dictionary* d)
{
    if (!d)
        return 0;
    // Named things are built before the lists that name them: menus hold command names, and the
    // bar holds menu names.
    each_object(d, "commands", build_command);
    each_object(d, "menus", build_menu);
    t_dictionary* bar = nullptr;
    if (!dictionary_getdictionary(d, S("menubar"), (t_object**)&bar) && bar)
        if (t_jmenubar* made = jmenubar_fromdictionary(bar, nullptr, "menus_runtime")) {
            // The old bar is freed only once the new one exists, so a bar that cannot be built
            // leaves the old one in place.
            if (s_bar)
                object_free(s_bar);
            s_bar = made;
        }
    each_object(d, "toolbars", build_toolbar);
    return 0;
}

extern "C" long jmenu_interface_fromjsonfile(const char* name, short path)
{
    t_dictionary* outer = nullptr;
    if (long err = dictionary_read(name, path, &outer)) {
        cpost("jmenu: %s: the interface file cannot be read\n", name);
        return err;
    }
    t_dictionary* inner = nullptr;
    t_kiv_err err = dictionary_getdictionary(outer, S("interface"), (t_object**)&inner);
    if (!err && inner) {
        jmenu_interface_fromdictionary(inner);
        // A second file replaces the first; what was built from it stays.
        jmenu_interface_forget();
        s_interface = inner;
        // Ownership of inner has passed to s_interface. It must leave outer before outer is freed,
        // or it would be freed as well and s_interface would dangle.
        dictionary_chuckentry(outer, S("interface"));
    }
    object_free(outer);
    return err;
}

extern "C" long jmenu_interface_fromfile(const char* name, short path)
{
    char buf[512];
    std::strncpy(buf, name ? name : "", sizeof buf - 1);
    buf[sizeof buf - 1] = 0;
    t_fileinfo info{};
    if (path_fileinfo(buf, path, &info))
        return -1;
    // A file of another type loads nothing and still returns 0; a file that path_fileinfo cannot
    // find gives -1.
    if (info.type != KIV_FOURCC('J', 'S', 'O', 'N') && info.type != KIV_FOURCC('T', 'E', 'X', 'T'))
        return 0;
    return jmenu_interface_fromjsonfile(buf, path);
}

extern "C" t_dictionary* jmenu_interface_getdictionary(void) { return s_interface; }

extern "C" void jmenu_interface_forget(void)
{
    if (s_interface)
        object_free(s_interface);
    s_interface = nullptr;
}

extern "C" void interface_init(void)
{
    // The symbol's thing is the address of a plain long and not an object, so code that finds it
    // by name must not send it messages.
    S("g_kiv_snaptogrid")->thing = (t_object*)&g_kiv_snaptogrid;
    for (const char* s : {"snaptogrid", "overdrive", "window", "subwindow", "close", "selectwindow",
                          "windowmenu", "windowsubmenu", "listwindow", "visible", "activewindow"})
        gensym(s);
    short folder = 0;
    if (path_sysnameinpath("interfaces", &folder) || !folder) {
        cpost("no interfaces folder, you are in serious trouble!\n");
        return;
    }
    jmenu_init();
    jmenu_interface_fromfile("kivinterface.json", folder);
    // The ids are set after the file is read, when the commands built from it exist.
    jmenu_command_setid(S("quit"), 0x71756974);
    jmenu_command_setid(S("about"), 0x61626F75);
    jmenu_command_setid(S("preferences"), 0x70726566);
}
