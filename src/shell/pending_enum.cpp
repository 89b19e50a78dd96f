// pending_enum.cpp: stands in for the shell's date, language and folder-menu
// services until the shell is built: the local date now, the preferred
// language from the locale variables, and folder menus as a walk, a filter
// and an item table.

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <string>

#include "kiv/fileformats.h"
#include "kiv/fileops.h"
#include "kiv/hashtab.h"
#include "kiv/kernel.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/symbols.h"
#include "shell/pending.h"

// ---- the date now ----

extern "C" KIV_API void systime_datetime(t_datetime* d)
{
    if (!d)
        return;
    using namespace std::chrono;
    // A single reading of the clock feeds both the seconds and the milliseconds, so the two can't
    // straddle a second: 1500 ms since the epoch gives t = 1 and millisecond = 500.
    auto now = system_clock::now();
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count();
    time_t t = (time_t)(ms / 1000);
    struct tm tm {};
    localtime_r(&t, &tm);
    // struct tm counts years from 1900 and months from 0, so tm_year 124 and tm_mon 0 become 2024
    // and 1.
    d->year = tm.tm_year + 1900;
    d->month = tm.tm_mon + 1;
    d->day = tm.tm_mday;
    d->hour = tm.tm_hour;
    d->minute = tm.tm_min;
    d->second = tm.tm_sec;
    d->millisecond = (int32_t)(ms % 1000);
}

// ---- languages ----

namespace {

struct LanguageName {
    const char* code;
    const char* name;
};

const LanguageName kLanguages[] = {
    {"ar", "Arabic"},   {"cs", "Czech"},     {"da", "Danish"},    {"de", "German"},
    {"el", "Greek"},    {"en", "English"},   {"es", "Spanish"},   {"fi", "Finnish"},
    {"fr", "French"},   {"he", "Hebrew"},    {"hu", "Hungarian"}, {"it", "Italian"},
    {"ja", "Japanese"}, {"ko", "Korean"},    {"nb", "Norwegian Bokmål"},
    {"nl", "Dutch"},    {"pl", "Polish"},    {"pt", "Portuguese"}, {"ro", "Romanian"},
    {"ru", "Russian"},  {"sk", "Slovak"},    {"sv", "Swedish"},   {"tr", "Turkish"},
    {"uk", "Ukrainian"}, {"zh", "Chinese"},
};

// Copies the text with its closing zero into a block from sysmem_newptr, which passes to the
// caller; null when the allocation fails.
char* copy_block(const std::string& text)
{
    auto* p = (char*)sysmem_newptr((long)text.size() + 1);
    if (p)
        memcpy(p, text.c_str(), text.size() + 1);
    return p;
}

// "de_AT.UTF-8@euro" -> "de"; C and POSIX are English.
std::string language_of(const char* value)
{
    std::string v = value ? value : "";
    size_t colon = v.find(':');  // LANGUAGE lists several; the first is preferred
    if (colon != std::string::npos)
        v.resize(colon);
    size_t cut = v.find_first_of("_.@");
    if (cut != std::string::npos)
        v.resize(cut);
    // The encoding is already cut off here, so "C.UTF-8" is caught as "C" too. An empty result
    // means that the value names no language, and the caller chooses the fallback.
    if (v.empty() || v == "C" || v == "POSIX")
        return "";
    // Lowers ASCII letters only, since the table of names holds lower-case codes and is compared
    // exactly.
    for (char& ch : v)
        if (ch >= 'A' && ch <= 'Z')
            ch = (char)(ch - 'A' + 'a');
    return v;
}

}  // namespace

// Leaves *name null for a null or unknown code, which cocoa_utils_getpreferredlanguage relies on
// for its fallback; otherwise the caller receives a block of its own.
extern "C" void cocoa_utils_getnameforlanguagecode(const char* code, char** name)
{
    if (!name)
        return;
    *name = nullptr;
    if (!code)
        return;
    for (const LanguageName& l : kLanguages)
        if (!strcmp(l.code, code)) {
            *name = copy_block(l.name);
            return;
        }
}

extern "C" void cocoa_utils_getpreferredlanguage(char** code, char** name)
{
    std::string found;
    // The order is the precedence. Only LANGUAGE lets the search go on when it yields no language:
    // LANGUAGE=C with LANG=fr_FR gives "fr", while LC_ALL=C with LANG=fr_FR stops at LC_ALL and
    // ends as "en".
    for (const char* var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = getenv(var);
        if (v && *v) {
            found = language_of(v);
            // An empty LANGUAGE or a C locale hides nothing behind it.
            if (!found.empty() || strcmp(var, "LANGUAGE"))
                break;
        }
    }
    if (found.empty())
        found = "en";
    if (code)
        *code = copy_block(found);
    if (name) {
        cocoa_utils_getnameforlanguagecode(found.c_str(), name);
        // A language outside the table is named by its code: "eo" gives "eo" for both code and
        // name.
        if (!*name)
            *name = copy_block(found);
    }
}

// ---- folder menus ----

namespace {

constexpr t_fourcc kFolder = KIV_FOURCC('f', 'o', 'l', 'd');

// What a menu item stands for, kept in the caller's table. The object header must stay the first
// field, because entries are stored as t_object* and cast back.
struct t_jenum {
    t_object ob;
    t_symbol* name;
    short path;
    t_fourcc type;
    long data;
};

t_class* s_jenum_class = nullptr;
std::mutex s_texts_lock;
// Item texts by enum id, read and written under s_texts_lock. An id stored again replaces its
// earlier text.
std::map<long long, std::string> s_texts;

t_jenum* jenum_new(t_fourcc type, const char* name, short path, long data)
{
    // The class is registered on first need. If class_new fails, the pointer stays null and the
    // next call tries again.
    if (!s_jenum_class) {
        t_class* c = class_new("jenum", nullptr, nullptr, (long)sizeof(t_jenum), nullptr, 0, 0);
        if (!c)
            return nullptr;
        class_register(gensym("nobox"), c);
        s_jenum_class = c;
    }
    auto* x = (t_jenum*)object_alloc(s_jenum_class);
    if (!x)
        return nullptr;
    x->name = gensym(name);
    x->path = path;
    x->type = type;
    x->data = data;
    return x;
}

// Turns an id into the table's key, its decimal digits as a symbol (4711 becomes "4711"). Storing
// and looking up must both go through here, or entries won't be found.
t_symbol* key_of(long long id)
{
    char text[32];
    snprintf(text, sizeof text, "%lld", id);
    return gensym(text);
}

void add_item(t_object* menu, t_object* cmd, const std::string& text, t_fourcc type,
              const char* name, short path, t_hashtab* table)
{
    // The id the menu hands back ties everything together: it keys the text here and the file
    // entry in the table.
    long long id = jmenu_addenum(menu, cmd, text.c_str());
    {
        std::lock_guard<std::mutex> g(s_texts_lock);
        // At most 511 bytes of the text are kept.
        s_texts[id] = text.substr(0, 511);
    }
    // Without a table the item still appears in the menu, but no file can be looked up for it.
    if (table)
        if (t_jenum* e = jenum_new(type, name, path, 0))
            hashtab_store(table, key_of(id), (t_object*)e);
}

// Adds the folder's entries to the menu in the order path_foldernextfile gives them, going down
// into a subfolder at the point where it is met. A folder that can't be opened adds nothing.
void walk(t_object* menu, t_object* cmd, short path, long flags, method filter,
          const t_fourcc* types, short ntypes, t_hashtab* table)
{
    t_folderstate* f = path_openfolder(path);
    if (!f)
        return;
    char name[PATH_NAME_SIZE];
    t_fourcc type = 0;
    while (path_foldernextfile(f, &type, name, 0)) {
        // Skips hidden files, and with them "." and "..", which would otherwise send the recursion
        // round in circles.
        if (name[0] == '.')
            continue;
        // A null list lets every type through, so folders then become items themselves. Folders
        // are entered only when a list is given that lacks the folder type and flag 1 is set.
        if (types && !typelist_included(type, types, ntypes)) {
            if (type == kFolder && (flags & 1)) {
                short sub = 0;
                // A submenu of the folder's name: its items follow here.
                if (!path_getpath(path, name, &sub) && sub)
                    walk(menu, cmd, sub, flags | 8, filter, types, ntypes, table);
            }
            continue;
        }
        using t_filter = long (*)(t_fourcc, const char*, short);
        // A nonzero answer from the filter drops the entry. It is asked with the full file name,
        // before any suffix is cut.
        if (filter && ((t_filter)filter)(type, name, path))
            continue;
        std::string text = name;
        // Flag 2 cuts only the last suffix ("a.b.txt" shows as "a.b"). The table entry keeps the
        // full name, so the file can still be found.
        if (flags & 2) {
            size_t dot = text.rfind('.');
            if (dot != std::string::npos && dot > 0)
                text.resize(dot);
        }
        if (flags & 4)
            text += "...";
        add_item(menu, cmd, text, type, name, path, table);
    }
    // The loop has no early return, so this one call closes every folder that was opened; a new
    // exit above would have to close it too.
    path_closefolder(f);
}

}  // namespace

extern "C" void jmenu_enumerate_path(t_object* menu, t_object* cmd, short path, long flags,
                                     method filter, long selector, t_hashtab* table)
{
    // Flag 8 appends to the items already there; without it the menu's earlier enumerated items go
    // first.
    if (!(flags & 8))
        jmenu_clearenums(menu, cmd);
    t_fourcc types[256];
    short ntypes = 0;
    // Stays null when the selector is 0, which walk takes as no restriction on types.
    const t_fourcc* list = nullptr;
    if (selector) {
        typelist_make(types, selector, &ntypes);
        list = types;
    }
    walk(menu, cmd, path, flags, filter, list, ntypes, table);
}

// Finds the file behind an item id. Returns 0 on success, -1 without a table, else the lookup's
// error; on failure the outputs are left untouched. Each output may be null, and name needs room
// for PATH_NAME_SIZE bytes.
extern "C" long jmenu_enumerate_getfile(t_hashtab* table, long long id, t_fourcc* type,
                                        char* name, short* path, long* data)
{
    t_object* found = nullptr;
    if (!table)
        return -1;
    if (t_max_err err = hashtab_lookup(table, key_of(id), &found))
        return err;
    auto* e = (t_jenum*)found;
    if (type)
        *type = e->type;
    if (name)
        strncpy_zero(name, e->name->name, PATH_NAME_SIZE);
    if (path)
        *path = e->path;
    if (data)
        *data = e->data;
    return 0;
}

namespace {

struct ByName {
    t_symbol* name;
    t_jenum* found;
};

void find_byname(t_hashtab_entry* e, void* arg)
{
    auto* b = (ByName*)arg;
    auto* j = (t_jenum*)e->value;
    // Symbols are unique per text, so comparing pointers compares names. The visit can't be
    // stopped, hence the test of found: of several files with one name, the first visited is kept.
    if (!b->found && j && j->name == b->name)
        b->found = j;
}

}  // namespace

extern "C" long jmenu_enumerate_getfilebyname(t_hashtab* table, t_symbol* name, t_fourcc* type,
                                              char* filename, short* path, long* data)
{
    if (!table || !name)
        return -1;
    ByName b{name, nullptr};
    hashtab_funall(table, (t_entryfn)find_byname, &b);
    if (!b.found)
        return -1;
    if (type)
        *type = b.found->type;
    if (filename)
        strncpy_zero(filename, b.found->name->name, PATH_NAME_SIZE);
    if (path)
        *path = b.found->path;
    if (data)
        *data = b.found->data;
    return 0;
}

extern "C" const char* jmenu_enumerate_itemtext(long long id)
{
    std::lock_guard<std::mutex> g(s_texts_lock);
    auto it = s_texts.find(id);
    // The text stays the map's property, so the caller must not free it. An unknown id gives null.
    return it == s_texts.end() ? nullptr : it->second.c_str();
}
