// preferences.cpp: preferences are attributes of the class of `kiv`; this
// file defines them, reads and writes them, keeps them in
// "kivpreferences.kivpref" and keeps the simple-preferences dictionary.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/kiv_internal.h"
#include "app/prefs_internal.h"
#include "files/file_platform.h"
#include "files/fileref_internal.h"
#include "kiv/attr_access.h"
#include "kiv/attr_attrs.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/hashtab.h"
#include "kiv/json.h"
#include "kiv/linklist.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/qelem.h"
#include "kiv/registry.h"
#include "kiv/symbols.h"
#include "object/attr_internal.h"
#include "object/dictionary_internal.h"
#include "object/json_internal.h"
#include "platform/own_folder.h"
#include "platform/printable.h"

// Each preference becomes a class attribute carrying label, category and "save" settings of its
// own, and the typed getters and setters are thin calls on the one object bound to the symbol kiv.
// preferences_preload applies a single key early; preferences_startup then restores the rest,
// keeps the parsed dictionary in s_read and tells the clients. Saving runs the other way: flagged
// attributes are gathered into a dictionary, turned into JSON and handed to prefs_writefile.
// Simple preferences follow a separate path, a dictionary whose key table is watched and written
// back from a qelem. Folder numbers come from preferences_path, which refuses a settings folder
// that fails its ownership check.
short g_kiv_prefresfile = 0;

namespace {

constexpr const char* kPrefsFile = "kivpreferences.kivpref";
constexpr const char* kSimpleFile = "kivsimplepreferences.json";

// preferences_restore skips these keys for the kiv object. They get no placeholder attribute
// there, so unless something still defines them the next save leaves them out of the file.
const char* const kObsolete[] = {"fallback_fontname", "objectpalette_bgcolor",
                                 "setmixerasyncmode", "politeautocompletion"};

// Holds plain function pointers called with (kind, path): kind 1 at the end of
// preferences_startup, kind 2 after a save that succeeded. It is made by the first
// preferences_addclient, so null just means nobody has registered.
t_linklist* s_clients = nullptr;
t_dictionary* s_read = nullptr;       // the file read at start-up
// Points inside s_read and is not owned separately, so it has to be cleared wherever s_read is
// freed.
t_dictionary* s_readprefs = nullptr;  // its "preferences"
t_dictionary* s_simple = nullptr;
t_object* s_simplewatcher = nullptr;
// Counts write attempts: it goes up before the file is written, whether or not that write
// succeeds.
long s_simplewrites = 0;

// Null until something is bound to the symbol, so callers test the result. Without the object the
// getters fall back on preferences_keptvalue or an empty result, and the setters do nothing or
// return -1.
t_object* kiv_instance(void) { return gensym("kiv")->thing; }

bool is_obsolete(t_symbol* key)
{
    for (const char* name : kObsolete)
        if (!strcmp(key->name, name))
            return true;
    return false;
}

void set_symattr(t_class* c, const char* name, const char* attrattr, t_symbol* value)
{
    t_atom a;
    atom_setsym(&a, value);
    class_attr_addattr_atoms(c, name, attrattr, "symbol", 0, 1, &a);
}

void set_longattr(t_class* c, const char* name, const char* attrattr, t_atom_long value)
{
    t_atom a;
    atom_setlong(&a, value);
    class_attr_addattr_atoms(c, name, attrattr, "long", 0, 1, &a);
}

// A null category, label or style is left unset; style_if_text also treats an empty style string
// as none. The "save" mark is what preferences_savefile looks for, so a preference flagged
// PREFERENCES_FLAGS_DONTSAVE stays out of the file in an ordinary save.
void set_common(t_class* c, const char* name, const char* label, const char* style,
                const char* category, long flags, bool style_if_text)
{
    if (category)
        set_symattr(c, name, "category", gensym(str_tr(category)));
    // The label goes through a parser, so it is quoted first to keep a label of several words
    // together as one symbol.
    if (label)
        class_attr_addattr_parse(c, name, "label", "symbol", 0, mayquote(str_tr(label)));
    if (style && (!style_if_text || *style))
        set_symattr(c, name, "style", gensym(style));
    if (flags & PREFERENCES_FLAGS_INVISIBLE)
        set_longattr(c, name, "invisible", 1);
    if (!(flags & PREFERENCES_FLAGS_DONTSAVE))
        set_longattr(c, name, "save", 1);
}

// The on/off preferences read and write a byte the defining code owns.
t_kiv_err option_get(t_object*, t_object* attr, long* ac, t_atom** av)
{
    // define_option stored the byte's address as a number in the attribute's own "optionpointer".
    // The byte must therefore outlive the attribute; a null address reads as 0.
    auto* flag = (char*)(intptr_t)object_attr_getlong(attr, gensym("optionpointer"));
    long value = flag ? *flag : 0;
    return atom_alloc(ac, av, nullptr) ? -1 : (atom_setlong(*av, value), 0);
}

// Setting with no atoms changes nothing and still reports success. Otherwise the value is cut to a
// char, so 256 is stored as 0, and the notifier runs after the byte is written so that it finds
// the new value there. It runs even when the value did not change.
t_kiv_err option_set(t_object*, t_object* attr, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return 0;
    auto* flag = (char*)(intptr_t)object_attr_getlong(attr, gensym("optionpointer"));
    char value = (char)atom_getlong(av);
    if (flag)
        *flag = value;
    using t_notifier = void (*)(t_object*, long);
    if (auto fn = (t_notifier)(intptr_t)object_attr_getlong(attr, gensym("notifier")))
        fn(attr, (long)value);
    return 0;
}

// With always_new false, an attribute of that name already on the class is reused instead of
// adding a second; preferences_restore may have put it there for a key read before its owner was
// loaded. With always_new true a new attribute is made without looking. Null comes back when the
// class or name is missing or the attribute cannot be added.
t_object* define_option(t_class* c, bool always_new, const char* name, const char* label,
                        const char* category, char* ptr, method notify, long flags)
{
    if (!c || !name)
        return nullptr;
    t_object* a = always_new ? nullptr : class_attr_get(c, gensym(name));
    if (!a) {
        a = attribute_new(name, gensym("char"), 0, ptr ? (method)option_get : nullptr,
                          ptr ? (method)option_set : nullptr);
        if (!a || class_addattr(c, a))
            return nullptr;
    }
    set_common(c, name, label, "onoff", category, flags, false);
    if (ptr)
        set_longattr(c, name, "optionpointer", (t_atom_long)(intptr_t)ptr);
    if (notify)
        set_longattr(c, name, "notifier", (t_atom_long)(intptr_t)notify);
    return a;
}

void call_clients(long kind, short path)
{
    if (!s_clients)
        return;
    using t_client = void (*)(long, short);
    // The count is taken once, so a client that a callback appends is not called in this round.
    long n = linklist_getsize(s_clients);
    for (long i = 0; i < n; i++)
        if (auto fn = (t_client)linklist_getindex(s_clients, i))
            fn(kind, path);
}

// Every attribute of the object's class, then its instance attributes.
std::vector<t_object*> attributes_of(t_object* x)
{
    std::vector<t_object*> out;
    std::vector<t_symbol*> names;
    t_class* c = object_class(x);
    if (c && c->c_attributes) {
        long n = 0;
        t_symbol** keys = nullptr;
        hashtab_getkeys(c->c_attributes, &n, &keys);
        // With no keys the pointer stays null and n is 0, which gives an empty vector. The key
        // array is a copy that has to be freed here; the symbols in it are not.
        std::vector<t_symbol*> sorted(keys, keys + n);
        if (keys)
            sysmem_freeptr(keys);
        // A stable order keeps the file readable from one run to the next.
        std::sort(sorted.begin(), sorted.end(),
                  [](t_symbol* a, t_symbol* b) { return strcmp(a->name, b->name) < 0; });
        for (t_symbol* s : sorted)
            if (t_object* a = class_attr_get(c, s))
                out.push_back(a);
    }
    t_object* local = nullptr;
    if (!object_obex_lookup(x, gensym("attributes"), &local) && local) {
        long n = 0;
        t_symbol** keys = nullptr;
        hashtab_getkeys((t_hashtab*)local, &n, &keys);
        std::vector<t_symbol*> sorted(keys, keys + n);
        if (keys)
            sysmem_freeptr(keys);
        std::sort(sorted.begin(), sorted.end(),
                  [](t_symbol* a, t_symbol* b) { return strcmp(a->name, b->name) < 0; });
        for (t_symbol* s : sorted) {
            t_object* a = nullptr;
            // An instance attribute whose name the class also has is passed over, so that a name
            // is listed once. With class attributes "a" and "c" and instance attributes "b" and
            // "c", the result is a, c, b.
            if (!hashtab_lookup((t_hashtab*)local, s, &a) && a &&
                !(c && c->c_attributes && class_attr_get(c, s)))
                out.push_back(a);
        }
    }
    return out;
}

// Compares count, order, type and value. The atoms 1 and 1.0 match through their float values,
// while 1 and the symbol "1" do not. Symbols are compared by pointer, which works because gensym
// gives one symbol for each name.
bool same_atoms(long ac, const t_atom* av, long bc, const t_atom* bv)
{
    if (ac != bc)
        return false;
    for (long i = 0; i < ac; i++) {
        if (atom_gettype(av + i) != atom_gettype(bv + i)) {
            // 1 and 1.0 are the same default.
            bool numbers = (atom_gettype(av + i) == A_LONG || atom_gettype(av + i) == A_FLOAT) &&
                           (atom_gettype(bv + i) == A_LONG || atom_gettype(bv + i) == A_FLOAT);
            if (!numbers || atom_getfloat(av + i) != atom_getfloat(bv + i))
                return false;
            continue;
        }
        switch (atom_gettype(av + i)) {
        case A_LONG:
            if (atom_getlong(av + i) != atom_getlong(bv + i))
                return false;
            break;
        case A_FLOAT:
            if (atom_getfloat(av + i) != atom_getfloat(bv + i))
                return false;
            break;
        default:
            if (atom_getsym(av + i) != atom_getsym(bv + i) ||
                atom_getobj(av + i) != atom_getobj(bv + i))
                return false;
        }
    }
    return true;
}

// Runs from the watcher's qelem and ignores its argument, working on s_simple instead. Without a
// dictionary or a settings folder nothing is written or counted.
void simpleprefs_write(t_object*)
{
    short path = 0;
    if (!s_simple || preferences_path("", 1, &path))
        return;
    s_simplewrites++;
    prefs_writedictionary(s_simple, kSimpleFile, path);
}

struct t_simplewatcher {
    t_object ob;
    void* qelem;
};

// Only a new key in the table leads to a write. The qelem is set instead of writing here, so the
// file is not written in the middle of the table's own notification.
void simplewatcher_notify(t_simplewatcher* x, t_symbol*, t_symbol* msg, void*, void*)
{
    if (msg == gensym("hashtab_entry_new") && x->qelem)
        qelem_set(x->qelem);
}

void simplewatcher_free(t_simplewatcher* x)
{
    if (x->qelem)
        qelem_free(x->qelem);
}

t_class* s_watcher_class = nullptr;

}  // namespace

extern "C" bool prefs_sameatoms(long ac, const t_atom* av, long bc, const t_atom* bv)
{
    return same_atoms(ac, av, bc, bv);
}

// ---- writing files ----

namespace {

// A folder's own path without its closing slash; "" when it has none.
std::string folder_of(short path)
{
    t_fsref ref;
    if (path_tofsref(path, "", &ref) || !ref.r_path)
        return "";
    std::string dir = ref.r_path;
    // "/home/u/.config/Kiv/" becomes "/home/u/.config/Kiv", so callers can add "/" and a name, and
    // own_settings_file can compare two folders as plain strings.
    if (!dir.empty() && dir.back() == '/')
        dir.pop_back();
    return dir;
}

// The full path of a settings file of the user's own preferences folder;
// "" for a name that is not one plain name, or a file of any other folder
// (a skin the application brings), which is never moved.
std::string own_settings_file(const char* name, short path)
{
    if (!name || !*name || strchr(name, '/'))
        return "";
    const std::string dir = folder_of(path);
    short prefs = 0;
    // The folder is asked for with create 0, so merely checking where a file belongs never makes
    // the settings folder.
    if (dir.empty() || preferences_path("", 0, &prefs) || folder_of(prefs) != dir)
        return "";
    return dir + "/" + name;
}

// The settings files whose store found them there but could not read them,
// by full path: the write that would replace one keeps it aside first.
std::mutex s_unreadable_lock;
std::set<std::string> s_unreadable;

bool is_unreadable(const std::string& file)
{
    std::lock_guard<std::mutex> hold(s_unreadable_lock);
    return s_unreadable.count(file) > 0;
}

void mark_unreadable(const std::string& file, bool unreadable)
{
    if (file.empty())
        return;
    std::lock_guard<std::mutex> hold(s_unreadable_lock);
    if (unreadable)
        s_unreadable.insert(file);
    else
        s_unreadable.erase(file);
}

// On return *d is set exactly when the result is 0. A read that reports success without a
// dictionary becomes -1, and a dictionary that came along with an error is freed, so callers never
// have to clean up after a failure.
t_kiv_err read_dictionary(const char* name, short path, t_dictionary** d)
{
    *d = nullptr;
    t_kiv_err err = dictionary_read(name, path, d);
    if (!err && *d)
        return 0;
    if (*d) {
        object_free(*d);
        *d = nullptr;
    }
    return err ? err : -1;
}

}  // namespace

// The steps share one err, and each runs only while it is still 0: check that the name is plain
// and the folder is known, set an unreadable predecessor aside, then replace the content. The
// failure is reported here, so callers only need to pass the code on.
extern "C" long prefs_writefile(short path, const char* name, const char* text, size_t length)
{
    long err = 0;
    const std::string dir = name && *name && !strchr(name, '/') ? folder_of(path) : "";
    if (dir.empty())
        err = -43;
    // A file its store could not read is kept aside before this one takes
    // its place; one that cannot be kept aside is not written over.
    const std::string own = err ? "" : own_settings_file(name, path);
    if (!err && !own.empty() && is_unreadable(own)) {
        // The mark is removed only after the file was set aside. If that fails the mark stays,
        // this write is given up, and the next one tries again.
        err = prefs_setaside(name, path);
        if (!err)
            mark_unreadable(own, false);
    }
    // A new settings file is the user's own (0600); one that exists keeps
    // its mode.
    if (!err)
        err = file_replacecontent((dir + "/" + name).c_str(), text, length, 0600);
    if (err)
        object_error(nullptr, "error %d writing %s", (int)err, printable_text(name).c_str());
    return err;
}

// A settings file that is there but cannot be read is never written over
// by the defaults that take its place: it is kept aside beside itself, under
// the first free name of "NAME.unreadable", "NAME.unreadable.2", ..., and
// the user is told once where it went.
extern "C" short prefs_setaside(const char* name, short path)
{
    // A name or folder that is not a settings file of the user's gives 0 with nothing moved, so
    // callers need not check first.
    const std::string from = own_settings_file(name, path);
    if (from.empty())
        return 0;
    // Cuts the name and its slash off the end: "/p/Kiv/a.json" has 13 characters, less 6 for
    // "a.json" and 1 for the slash, which leaves "/p/Kiv".
    const std::string dir = from.substr(0, from.size() - strlen(name) - 1);
    // A folder in the file's place is no settings file: the save that fails
    // on it says so.
    struct stat st;
    // lstat looks at the name itself, so a link whose target is gone is still set aside. A file
    // that does not exist ends here with 0, which is the ordinary case on a first run.
    if (lstat(from.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return 0;
    // Starting from EEXIST lets the loop begin, and only that error moves it on to the next
    // number. Any other error ends it at once, and after 999 taken names it gives up with EEXIST.
    int failure = EEXIST;
    for (int n = 1; n < 1000 && failure == EEXIST; n++) {
        std::string aside = std::string(name) + ".unreadable";
        if (n > 1)
            aside += "." + std::to_string(n);
        const std::string to = dir + "/" + aside;
        // RENAME_NOREPLACE makes the test for a free name and the rename one step. A separate
        // check before a plain rename could overwrite a copy kept earlier if that name appeared in
        // between.
        if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
            // On the console for the user (start-up lines wait there until
            // it exists), and in the system log beside the read error.
            error("%s could not be read: it is kept as %s and the defaults are used", name, aside.c_str());
            cpost("%s could not be read: it is kept as %s and the defaults are used\n", name, aside.c_str());
            return 0;
        }
        failure = errno;
    }
    error("%s could not be read and could not be kept aside: the defaults are used", name);
    return file_platform_errcode(failure);
}

// Only records the state; the file stays where it is until prefs_writefile is about to replace it.
// Files outside the user's settings folder give an empty path, which mark_unreadable ignores.
extern "C" void prefs_setunreadable(const char* name, short path, long unreadable)
{
    mark_unreadable(own_settings_file(name, path), unreadable != 0);
}

// Sets a file that fails to read aside at once, unlike prefs_readstore. The caller gets the read
// error even when the file was kept successfully, and a missing file is an error too, though
// nothing is moved for it.
extern "C" t_kiv_err prefs_readsettings(const char* name, short path, t_dictionary** d)
{
    t_kiv_err err = read_dictionary(name, path, d);
    if (err)
        prefs_setaside(name, path);
    return err;
}

// Leaves a bad file in place and marks it, so it is moved only if something is later written under
// its name. A missing file is not marked, and a later read that succeeds takes the mark away.
extern "C" t_kiv_err prefs_readstore(const char* name, short path, t_dictionary** d)
{
    t_kiv_err err = read_dictionary(name, path, d);
    prefs_setunreadable(name, path, err && prefs_hasfile(name, path));
    return err;
}

// The whole JSON text is built in memory before any file is touched, so a writer that yields no
// text returns -1 and leaves the old file alone. The dictionary is not freed here and stays with
// the caller.
extern "C" long prefs_writedictionary(t_dictionary* d, const char* name, short path)
{
    if (!d)
        return -1;
    jsonwriter_initclass();
    auto* w = (t_jsonwriter*)object_new(gensym("nobox"), gensym("jsonwriter"));
    if (!w)
        return -1;
    jsonwriter_writedictionary(w, (t_object*)d);
    t_handle text = nullptr;
    jsonwriter_getoutput(w, &text);
    long err = -1;
    if (text && *text)
        err = prefs_writefile(path, name, *text, strlen(*text));
    object_free(w);
    return err;
}

// ---- defining ----

extern "C" t_class* preferences_class(void) { return kiv_getclass(); }

// Always adds a new attribute to the given class, without the lookup and hand-over of a restored
// value that preferences_define does. An empty style counts as none, and the unnamed long is
// ignored.
extern "C" KIV_API t_object* preferences_class_define(t_class* c, const char* name,
                                                      const char* type, const char* label,
                                                      const char* style, const char* category,
                                                      long, method get, method set, long flags)
{
    if (!c || !name)
        return nullptr;
    t_object* a = attribute_new(name, gensym(type ? type : "atom"), flags, get, set);
    if (!a || class_addattr(c, a))
        return nullptr;
    set_common(c, name, label, style, category, flags, true);
    return a;
}

// May be called after the preferences were restored. If the file held 5 for a name nobody had
// defined, a placeholder attribute holds it; defining the name then passes 5 to the new setter and
// turns the placeholder into the real preference. A null type means "atom" for a new attribute and
// leaves the type of an existing one alone.
extern "C" KIV_API t_object* preferences_define(const char* name, const char* type,
                                                const char* label, const char* style,
                                                const char* category, long attrflags,
                                                method get, method set, long flags)
{
    t_class* c = preferences_class();
    if (!c || !name)
        return nullptr;
    t_symbol* s = gensym(name);
    t_object* a = class_attr_get(c, s);
    const bool existed = a != nullptr;
    if (!a) {
        a = attribute_new(name, gensym(type ? type : "atom"), attrflags, get, set);
        if (!a || class_addattr(c, a))
            return nullptr;
    }
    set_common(c, name, label, style, category, flags, false);
    if (existed) {
        // A value restored before its owner defined the preference reaches
        // the owner now.
        if (set) {
            long ac = 0;
            t_atom* av = nullptr;
            t_object* kiv = kiv_instance();
            // The value has to be read before the accessors are replaced below: once the owner's
            // getter is installed, a read would ask the owner instead of returning what the file
            // had stored.
            if (kiv && !object_attr_getvalueof(kiv, s, &ac, &av) && ac > 0 && av)
                ((t_kiv_err(*)(t_object*, t_object*, long, t_atom*))set)(kiv, a, ac, av);
            if (av)
                sysmem_freeptr(av);
            attr_setmethod((t_attr*)a, gensym("set"), set);
        }
        if (get)
            attr_setmethod((t_attr*)a, gensym("get"), get);
        if (type)
            attr_settype((t_attr*)a, gensym(type));
    }
    return a;
}

extern "C" KIV_API t_object* preferences_defineoption(const char* name, const char* label,
                                                      const char* category, char* ptr,
                                                      method notify, long flags)
{
    return define_option(preferences_class(), false, name, label, category, ptr, notify, flags);
}

// Works on any class and always adds a fresh attribute, where preferences_defineoption uses the
// shared preferences class and first looks for an attribute already there.
extern "C" KIV_API t_object* preferences_class_defineoption(t_class* c, const char* name,
                                                            const char* label,
                                                            const char* category, char* ptr,
                                                            method notify, long flags)
{
    return define_option(c, true, name, label, category, ptr, notify, flags);
}

// ---- reading and writing values ----

extern "C" KIV_API t_atom_long preferences_getlong(const char* name)
{
    // Before the object exists the value comes from preferences_keptvalue, where a zero return
    // means it was found; otherwise the answer is 0. The char, symbol and float getters follow the
    // same two steps.
    t_object* kiv = kiv_instance();
    t_atom a;
    if (!kiv)
        return !preferences_keptvalue(name, &a) ? atom_getlong(&a) : 0;
    return name ? object_attr_getlong(kiv, gensym(name)) : 0;
}

extern "C" KIV_API t_kiv_err preferences_setlong(const char* name, t_atom_long value)
{
    t_object* kiv = kiv_instance();
    return kiv && name ? object_attr_setlong(kiv, gensym(name), value) : -1;
}

extern "C" KIV_API char preferences_getchar(const char* name)
{
    t_object* kiv = kiv_instance();
    t_atom a;
    if (!kiv)
        return !preferences_keptvalue(name, &a) ? (char)atom_getlong(&a) : 0;
    return name ? object_attr_getchar(kiv, gensym(name)) : 0;
}

extern "C" KIV_API t_kiv_err preferences_setchar(const char* name, char value)
{
    t_object* kiv = kiv_instance();
    return kiv && name ? object_attr_setchar(kiv, gensym(name), value) : -1;
}

// Never returns null: a missing name, an unset value or a kept value that is not a symbol all give
// the empty symbol, so callers can use the name without a test.
extern "C" KIV_API t_symbol* preferences_getsym(const char* name)
{
    t_object* kiv = kiv_instance();
    t_atom a;
    if (!kiv)
        return !preferences_keptvalue(name, &a) && atom_gettype(&a) == A_SYM ? atom_getsym(&a)
                                                                               : gensym("");
    t_symbol* s = name ? object_attr_getsym(kiv, gensym(name)) : nullptr;
    return s ? s : gensym("");
}

extern "C" KIV_API t_kiv_err preferences_setsym(const char* name, t_symbol* value)
{
    t_object* kiv = kiv_instance();
    return kiv && name ? object_attr_setsym(kiv, gensym(name), value) : -1;
}

extern "C" KIV_API t_kiv_err preferences_getatoms(const char* name, long* argc, t_atom** argv)
{
    t_object* kiv = kiv_instance();
    // The outputs are cleared first, so a call that fails for want of an object or a name leaves a
    // count of 0 and a null pointer. The atoms of a successful call are the caller's to free with
    // sysmem_freeptr, as preferences_define does.
    if (argc)
        *argc = 0;
    if (argv)
        *argv = nullptr;
    return kiv && name ? object_attr_getvalueof(kiv, gensym(name), argc, argv) : -1;
}

extern "C" KIV_API t_kiv_err preferences_setatoms(const char* name, long argc, t_atom* argv)
{
    t_object* kiv = kiv_instance();
    return kiv && name ? object_attr_setvalueof(kiv, gensym(name), argc, argv) : -1;
}

extern "C" double preferences_getfloat(const char* name)
{
    t_object* kiv = kiv_instance();
    t_atom a;
    if (!kiv)
        return !preferences_keptvalue(name, &a) ? atom_getfloat(&a) : 0;
    return name ? object_attr_getfloat(kiv, gensym(name)) : 0;
}

extern "C" float preferences_getfloat32(const char* name) { return (float)preferences_getfloat(name); }

extern "C" void preferences_setfloat(const char* name, float value)
{
    if (t_object* kiv = kiv_instance())
        if (name)
            object_attr_setfloat(kiv, gensym(name), value);
}

// Answers from the file as it was read at start-up, not from the current attribute values. It
// returns -1 before preferences_startup, when that read failed, and after preferences_shutdown.
extern "C" KIV_API t_kiv_err preferences_getatomforkey(t_symbol* key, t_atom* value)
{
    if (!s_readprefs)
        return -1;
    return dictionary_getatom(s_readprefs, key, value);
}

// ---- clients ----

extern "C" long preferences_addclient(method fn)
{
    if (!s_clients)
        s_clients = linklist_new();
    if (!s_clients)
        return -1;
    // The entries are functions, not objects, so the list is told to hold references and must
    // never free them. Removal uses linklist_chuckindex for the same reason.
    linklist_flags(s_clients, OBJ_FLAG_REF);
    linklist_append(s_clients, (void*)fn);
    return 0;
}

extern "C" long preferences_removeclient(method fn)
{
    if (!s_clients)
        return -1;
    long i = linklist_objptr2index(s_clients, (void*)fn);
    if (i < 0)
        return -1;
    linklist_chuckindex(s_clients, i);
    return 0;
}

// ---- any object's attributes to and from a file ----

extern "C" long preferences_savefile(t_object* x, t_symbol* key, const char* filename,
                                     short path, long flags)
{
    if (!x || !key || !filename)
        return -1;
    t_dictionary* top = dictionary_new();
    t_dictionary* sub = dictionary_new();
    if (!top || !sub) {
        if (top)
            object_free(top);
        if (sub)
            object_free(sub);
        return -1;
    }
    auto* prototype = (t_dictionary*)class_extra_lookup(object_class(x), gensym("prototype"));
    for (t_object* attr : attributes_of(x)) {
        t_symbol* name = ((t_attr*)attr)->name;
        // Bit 1 of flags takes in attributes not marked "save" as well; preferences_savenow passes
        // 0 and so writes only the marked ones.
        if (!(flags & 1) && !object_attr_getlong(attr, gensym("save")))
            continue;
        // Bit 2 leaves out values equal to those of the class's prototype dictionary, so a
        // prototype of 1 and a value of 1.0 write nothing. A class without a prototype, or an
        // attribute missing from it, is written as usual.
        if ((flags & 2) && prototype && dictionary_hasentry(prototype, name)) {
            long ac = 0, pc = 0;
            t_atom *av = nullptr, *pv = nullptr;
            object_attr_getvalueof(x, name, &ac, &av);
            dictionary_copyatoms(prototype, name, &pc, &pv);
            bool same = same_atoms(ac, av, pc, pv);
            if (av)
                sysmem_freeptr(av);
            if (pv)
                sysmem_freeptr(pv);
            if (same)
                continue;
        }
        dictionary_appendattribute(sub, name, name, x);
    }
    // From here top owns sub, so freeing top frees both. Freeing sub as well would free it twice.
    dictionary_appenddictionary(top, key, (t_object*)sub);
    long err = prefs_writedictionary(top, filename, path);
    object_free(top);
    return err;
}

// Applies every usable entry found under key to x. It returns -1 with nothing applied when the
// file cannot be read or has no such key; since the read goes through prefs_readsettings, a
// damaged file has by then been set aside.
extern "C" long preferences_restore(t_object* x, const char* filename, t_symbol* key, short path,
                                    t_dictionary** read, t_dictionary** sub)
{
    if (read)
        *read = nullptr;
    if (sub)
        *sub = nullptr;
    t_dictionary* d = nullptr;
    if (!x || prefs_readsettings(filename, path, &d))
        return -1;
    t_object* inner = nullptr;
    if (dictionary_getdictionary(d, key, &inner) || !inner) {
        object_free(d);
        return -1;
    }
    auto* prefs = (t_dictionary*)inner;
    const bool is_kiv = x == kiv_instance();
    t_class* c = object_class(x);
    long n = 0;
    t_symbol** keys = nullptr;
    dictionary_getkeys_ordered(prefs, &n, &keys);
    for (long i = 0; i < n; i++) {
        t_symbol* k = keys[i];
        if (is_kiv && is_obsolete(k))
            continue;
        if (!object_attr_get(x, k)) {
            // Kept so that a subsystem not loaded this run finds its value
            // next time, and the next save keeps it.
            t_object* a = attribute_new(k->name, gensym("atom"), 0, nullptr, nullptr);
            if (!a)
                continue;
            // For kiv the placeholder goes on the class, because that is where preferences_define
            // looks for it. For any other object it goes on the instance, so that other objects of
            // the class do not gain the attribute. If adding fails, that one key is skipped and
            // the rest continue.
            if (is_kiv) {
                if (class_addattr(c, a))
                    continue;
                set_longattr(c, k->name, "save", 1);
            } else {
                if (object_addattr(x, a))
                    continue;
                object_attr_addattr_parse(x, k->name, "save", "long", 0, "1");
            }
        }
        dictionary_getattribute(prefs, k, k, x);
    }
    if (keys)
        dictionary_freekeys(prefs, n, keys);
    // A caller that asks for the dictionary takes it over and must free it. Otherwise it is freed
    // here, and sub is left null because it would point into freed memory.
    if (read)
        *read = d;
    else
        object_free(d);
    if (sub)
        *sub = read ? prefs : nullptr;
    return 0;
}

// ---- start-up, saving and shutdown ----

extern "C" void preferences_preload(void)
{
    translation_initpreferences();
    short path = 0;
    t_dictionary* d = nullptr;
    // If the file is damaged, this early read already sets it aside. preferences_startup then
    // finds no file and turns to the defaults.
    if (preferences_path("", 1, &path) || prefs_readsettings(kPrefsFile, path, &d))
        return;
    t_object* prefs = nullptr;
    t_object* kiv = kiv_instance();
    // Aliases on the search path are resolved as the user chose while the
    // search path is built, before the full restore.
    if (kiv && !dictionary_getdictionary(d, gensym("preferences"), &prefs) && prefs &&
        dictionary_hasentry((t_dictionary*)prefs, gensym("setresolvealias")))
        dictionary_getattribute((t_dictionary*)prefs, gensym("setresolvealias"),
                                gensym("setresolvealias"), kiv);
    object_free(d);
}

extern "C" void preferences_startup(void)
{
    short path = 0;
    if (preferences_path("", 1, &path))
        return;
    t_object* kiv = kiv_instance();
    if (!kiv)
        return;
    // A repeated start-up drops the earlier dictionary first, since preferences_restore overwrites
    // both pointers without freeing them.
    if (s_read) {
        object_free(s_read);
        s_read = nullptr;
        s_readprefs = nullptr;
    }
    if (preferences_restore(kiv, kPrefsFile, gensym("preferences"), path, &s_read,
                            &s_readprefs))
        preferences_defaults();
    // Clients are told whether the values came from the file or from the defaults, but not when
    // there is no settings folder or no kiv object.
    call_clients(1, path);
}

extern "C" void preferences_savenow(void)
{
    short path = 0;
    t_object* kiv = kiv_instance();
    if (!kiv || preferences_path("", 1, &path))
        return;
    // A failed write keeps the old file and tells no client it was saved.
    if (preferences_savefile(kiv, gensym("preferences"), kPrefsFile, path, 0) == 0)
        call_clients(2, path);
}

// Saving comes first, while the attributes can still be read; the dictionary from start-up plays
// no part in it and is freed afterwards.
extern "C" void preferences_shutdown(void)
{
    preferences_savenow();
    if (s_read)
        object_free(s_read);
    s_read = nullptr;
    s_readprefs = nullptr;
}

// A plain read: a file that fails is neither set aside nor marked as unreadable, which
// prefs_readsettings and prefs_readstore do.
extern "C" KIV_API t_kiv_err preferences_readdictionary(const char* filename, t_dictionary** d)
{
    if (d)
        *d = nullptr;
    short path = 0;
    if (short err = preferences_path("", 1, &path))
        return err;
    return dictionary_read(filename, path, d);
}

extern "C" KIV_API t_kiv_err preferences_writedictionary(t_dictionary* d, const char* filename)
{
    short path = 0;
    if (short err = preferences_path("", 1, &path))
        return err;
    return prefs_writedictionary(d, filename, path);
}

// ---- simple preferences ----

extern "C" void simpleprefs_init(void)
{
    // The class is registered once and reused if this runs again; the watcher and dictionary below
    // are rebuilt each time.
    if (!s_watcher_class) {
        t_class* c = class_new("simpleprefs_watcher", nullptr, (method)simplewatcher_free,
                               (long)sizeof(t_simplewatcher), nullptr, 0, 0);
        if (!c)
            return;
        class_addmethod(c, (method)simplewatcher_notify, "notify", A_CANT, 0);
        class_register(gensym("nobox"), c);
        s_watcher_class = c;
    }
    // The watcher goes before the dictionary, because it is registered on that dictionary's key
    // table.
    if (s_simplewatcher) {
        object_free(s_simplewatcher);
        s_simplewatcher = nullptr;
    }
    if (s_simple) {
        object_free(s_simple);
        s_simple = nullptr;
    }
    short path = 0;
    if (!preferences_path("", 1, &path))
        prefs_readsettings(kSimpleFile, path, &s_simple);
    // With no folder or no readable file the store starts empty, so simpleprefs_dictionary still
    // has something to return. Without a watcher it still works in memory, but new keys no longer
    // cause a write.
    if (!s_simple)
        s_simple = dictionary_new();
    if (!s_simple)
        return;
    // The watcher listens to the key table, which neither a read dictionary
    // (read-only) nor an empty new one has yet: made here, with locks.
    dictionary_readonly(s_simple, 0);
    auto* w = (t_simplewatcher*)object_alloc(s_watcher_class);
    if (!w)
        return;
    w->qelem = qelem_new(w, (t_qelemfn)simpleprefs_write);
    s_simplewatcher = (t_object*)w;
    // A dictionary's key table is silent unless someone listens: the
    // watcher does.
    hashtab_flags(s_simple->d_entries, (long)(hashtab_getflags(s_simple->d_entries) &
                                              ~(t_atom_long)OBJ_FLAG_SILENT));
    object_attach_byptr_register(w, s_simple->d_entries, gensym("nobox"));
}

extern "C" t_dictionary* simpleprefs_dictionary(void) { return s_simple; }

extern "C" long simpleprefs_writecount(void) { return s_simplewrites; }

// ---- the folder ----

namespace {

// stat follows links, so the base configuration folder may itself be a link, unlike the settings
// folder below. Only the last level is created: if its parent is missing, mkdir fails and so does
// this.
bool make_folder(const std::string& folder, bool create)
{
    struct stat st;
    if (stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    // The settings folder holds the user's private files: nobody else reads it.
    return create && mkdir(folder.c_str(), 0700) == 0;
}

std::mutex s_refused_lock;
std::set<std::string> s_refused;   // settings folders the console was told of

// The settings folder, and a folder in it, is used only while it is the
// user's own: no link, and writable by nobody else. Another user who made it
// first (in a shared XDG_CONFIG_HOME) could otherwise plant links under the
// settings' names and have every save replace a file of the user's, or
// hand the user settings of their own. The console says why, once a run
// for each such folder.
bool settings_folder(const std::string& folder, bool create)
{
    struct stat st;
    if (lstat(folder.c_str(), &st) != 0) {
        // Only a folder that is missing may be created. Any other failure, such as a parent that
        // may not be searched, is a refusal without a message.
        if (errno != ENOENT || !create)
            return false;
        // Made by someone else meanwhile, it is checked like any other.
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    const std::string fault = own_folder_fault(folder);
    if (fault.empty())
        return true;
    bool first;
    {
        // The lock covers only the insert, and error runs after it is released. The insert reports
        // true just the first time a folder is seen, which gives one message a run even with
        // several threads.
        std::lock_guard<std::mutex> hold(s_refused_lock);
        first = s_refused.insert(folder).second;
    }
    if (first)
        error("%s: settings are neither read nor written there, and the defaults are used",
              printable_text(fault.c_str()).c_str());
    return false;
}

}  // namespace

// With HOME "/home/u", no XDG_CONFIG_HOME and the name "skins", the folder is
// "/home/u/.config/Kiv/skins". A relative XDG_CONFIG_HOME is ignored in favour of HOME. The result
// is 0 on success, and a null path simply checks, or creates, the folder.
extern "C" KIV_API short preferences_path(const char* name, short create, short* path)
{
    const char* config = getenv("XDG_CONFIG_HOME");
    const char* home = getenv("HOME");
    std::string base;
    if (config && config[0] == '/')
        base = config;
    else if (home && *home)
        base = std::string(home) + "/.config";
    else
        return -1;
    std::string folder = base + "/Kiv";
    // The base has to come first, since settings_folder creates just one level.
    if (!make_folder(base, create) || !settings_folder(folder, create))
        return -43;
    if (name && *name) {
        // A slash, "." or ".." would let the name lead to something other than a folder directly
        // inside the settings folder.
        if (strchr(name, '/') || !strcmp(name, "..") || !strcmp(name, "."))
            return -37;  // a name, not a path
        folder += "/";
        folder += name;
        if (!settings_folder(folder, create))
            return -43;
    }
    char leaf[PATH_NAME_SIZE];
    short id = 0;
    // A leaf left over means the last part was not taken as a folder, so only an empty leaf with a
    // non-zero number counts as found.
    if (path_frompathname(folder.c_str(), &id, leaf) || leaf[0] || !id)
        return -43;
    if (path)
        *path = id;
    return 0;
}

extern "C" KIV_API short preferences_subpath(const char* name, short parent, short create,
                                             short* path)
{
    if (!name || !*name || strchr(name, '/'))
        return -1;
    short found = 0;
    // An existing folder is returned as it is, so create matters only when the lookup finds
    // nothing.
    if (!path_getpath(parent, name, &found) && found) {
        if (path)
            *path = found;
        return 0;
    }
    if (!create)
        return -1;
    t_fsref ref;
    if (path_tofsref(parent, "", &ref) || !ref.r_path)
        return -1;
    std::string full = std::string(ref.r_path) + "/" + name;
    // A folder that appeared since the lookup is accepted. Any other failure returns the negated
    // errno, so EACCES, 13 on Linux, comes back as -13.
    if (mkdir(full.c_str(), 0700) != 0 && errno != EEXIST)
        return -(short)errno;
    char leaf[PATH_NAME_SIZE];
    if (path_frompathname(full.c_str(), &found, leaf) || leaf[0] || !found)
        return -1;
    if (path)
        *path = found;
    return 0;
}
