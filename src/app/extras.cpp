// extras.cpp: the Extras menu (patchers of the "extras" folders), loading a
// patcher only once, and dates as the locale writes them with "Today " and
// "Yesterday " for recent ones.

#include <clocale>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <langinfo.h>
#include <locale.h>
#include <string>

#include "app/prefs_internal.h"
#include "kiv/classes.h"
#include "kiv/fileformats.h"
#include "kiv/hashtab.h"
#include "kiv/linklist.h"
#include "kiv/loader.h"
#include "kiv/menus.h"
#include "kiv/objects.h"
#include "kiv/pathlists.h"
#include "kiv/special_folders.h"
#include "kiv/symbols.h"
#include "shell/menus_internal.h"

namespace {

// Builds the Extras menu from a list of folders and opens what is picked from it. extras_enumerate
// fills s_table while it makes the menu items, and extras_fromcmd and extras_fromname look a pick
// up there, so both find nothing until the menu has been built. Opening goes through
// onecopy_fileload, which shows a window already open for the file rather than loading it again.
// The date functions share no state with the menu; sysdateformat_formatdatetime asks
// sysdateformat_relativeday which prefix to use.
t_linklist* s_folders = nullptr;
bool s_haslist = false;
short s_default = 0;
bool s_defaultchosen = false;
t_hashtab* s_table = nullptr;

short default_folder(void)
{
    if (s_defaultchosen)
        return s_default;
    // Set before the search, so it runs once even if it finds nothing, and a later change of
    // language does not alter the folder.
    s_defaultchosen = true;
    t_symbol* lang = translation_getcurrent();
    short patches = 0;
    if (strstr(lang->name, "(en)") && !path_sysnameinpath("patches", &patches) && patches &&
        !path_getpath(patches, "extras", &s_default) && s_default)
        return s_default;
    // A translation may have put its own "extras" on the search path.
    if (nameinpath("extras", &s_default))
        s_default = 0;
    return s_default;
}

t_linklist* make_list(void)
{
    short first = default_folder();
    return packages_createsubpathlist("extras", first ? first : 1);
}

// Only patchers are extras.
long skip_nonpatchers(t_fourcc, const char* name, short)
{
    return strstr(name, ".kivpat") ? 0 : 1;
}

void open_found(const char* name, short path)
{
    // The file is shown even when it is not a patcher; the class test only guards the firstview
    // step.
    t_object* p = (t_object*)onecopy_fileload(name, path);
    if (!p || !object_classname_compare(p, gensym("jpatcher")))
        return;
    // An extra is not listed in the Window menu.
    if (t_object* view = (t_object*)object_attr_getobj(p, gensym("firstview")))
        object_attr_setlong(view, gensym("listwindow"), 0);
}

t_class* s_onecopy = nullptr;

void* onecopy_new(void)
{
    return s_onecopy ? object_alloc(s_onecopy) : nullptr;
}

}  // namespace

extern "C" void extras_enumerate(t_object* cmd, t_object* item)
{
    if (!s_haslist) {
        s_folders = make_list();
        s_haslist = true;
    }
    if (!s_folders || linklist_getsize(s_folders) == 0)
        return;
    // The old table goes with the old menu: ids and names from before this point are no longer
    // looked up.
    if (s_table)
        object_free(s_table);
    s_table = hashtab_new(0);
    long n = linklist_getsize(s_folders);
    for (long i = 0; i < n; i++) {
        short folder = (short)(intptr_t)linklist_getindex(s_folders, i);
        // All folders fill the same table, and 8 is added for each one but the first.
        jmenu_enumerate_path(item, cmd, folder, 1 | 2 | (i ? 8 : 0), (method)skip_nonpatchers,
                             TYPELIST_DOCUMENTS, s_table);
    }
}

extern "C" void extras_fromcmd(t_atom_long id)
{
    char name[PATH_NAME_SIZE];
    short path = 0;
    t_fourcc type = 0;
    if (s_table && !jmenu_enumerate_getfile(s_table, id, &type, name, &path, nullptr))
        open_found(name, path);
}

extern "C" void extras_fromname(const char* filename)
{
    char name[PATH_NAME_SIZE];
    short path = 0;
    t_fourcc type = 0;
    if (s_table && filename &&
        !jmenu_enumerate_getfilebyname(s_table, gensym(filename), &type, name, &path, nullptr))
        open_found(name, path);
}

extern "C" void extras_update(void)
{
    t_linklist* fresh = make_list();
    t_linklist* old = s_folders;
    // The new list is in place before "refreshmenu" is sent and the old one is freed last, so
    // s_folders never points at a freed list while the menu is refreshed.
    s_folders = fresh;
    s_haslist = true;
    if (t_object* kiv = gensym("kiv")->thing)
        object_method(kiv, gensym("refreshmenu"), gensym("extra"));
    if (old)
        object_free(old);
}

extern "C" t_linklist* extras_getfolders(void) { return s_folders; }

// ---- single-copy loading ----

extern "C" void onecopy_init(void)
{
    if (s_onecopy)
        return;
    t_class* c = class_new("onecopy", (method)onecopy_new, nullptr, (long)sizeof(t_object),
                           nullptr, 0, 0);
    if (!c)
        return;
    class_register(gensym("box"), c);
    s_onecopy = c;
}

extern "C" KIV_API void* onecopy_fileload(const char* name, short path)
{
    if (!name)
        return nullptr;
    // reuse 1: the window already open for the file comes back instead.
    void* p = nameload_unique_internal(name, path, 0, 0, nullptr, 1, 1);
    if (p)
        object_method(p, gensym("vis"));
    return p;
}

// ---- dates ----

namespace {

long days_in(long month, long year)
{
    switch (month) {
    case 4: case 6: case 9: case 11: return 30;
    case 2: return year % 4 == 0 ? 29 : 28;
    default: return 31;
    }
}

}  // namespace

// Answers 1 for today, 2 for yesterday and 0 for everything else, later dates included. Both
// arguments must be in the same time zone, as only calendar fields are compared.
extern "C" long sysdateformat_relativeday(const t_datetime* d, const t_datetime* now)
{
    if (d->year == now->year && d->month == now->month) {
        if (d->day == now->day)
            return 1;
        if (now->day == d->day + 1)
            return 2;
        return 0;
    }
    // Yesterday across a month end: for 28 February and 1 March 2023 days_in gives 28, so the
    // answer is 2; in 2024 it gives 29, and the answer is 0.
    if (d->year == now->year && now->month == d->month + 1 && now->day == 1)
        return d->day == days_in(d->month, d->year) ? 2 : 0;
    if (now->year == d->year + 1 && now->month == 1 && now->day == 1 && d->month == 12 &&
        d->day == 31)
        return 2;
    return 0;
}

extern "C" KIV_API void sysdateformat_formatdatetime(t_datetime* d, long flags, long, char* text,
                                                     long size)
{
    if (!text || size <= 0)
        return;
    text[0] = 0;
    if (!d)
        return;
    struct tm utc {};
    utc.tm_year = d->year - 1900;
    utc.tm_mon = d->month - 1;
    utc.tm_mday = d->day;
    utc.tm_hour = d->hour;
    utc.tm_min = d->minute;
    utc.tm_sec = d->second;
    // The fields of d are read as UTC; timegm and localtime_r turn them into local time, so the
    // day shown may differ from d->day.
    time_t t = timegm(&utc);
    struct tm local {};
    localtime_r(&t, &local);

    long relative = 0;
    if (flags & 0x10) {
        t_datetime rec{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                       local.tm_min,         local.tm_sec,     0};
        t_datetime now{};
        systime_datetime(&now);
        relative = sysdateformat_relativeday(&rec, &now);
    }
    locale_t loc = newlocale(LC_ALL_MASK, "", (locale_t)0);
    if (!loc)
        loc = newlocale(LC_ALL_MASK, "C", (locale_t)0);
    // A short time: hours and minutes, with the locale's AM/PM when it has one.
    const char* tfmt = loc ? nl_langinfo_l(T_FMT, loc) : "%H:%M";
    const bool twelve = tfmt && (strstr(tfmt, "%p") || strstr(tfmt, "%r") || strstr(tfmt, "%I"));
    // A prefix takes the place of the date: 15:05 today in an English twelve-hour locale becomes
    // "Today 3:05 PM".
    std::string format = relative ? "" : "%e %b %Y ";
    format += twelve ? "%l:%M %p" : "%H:%M";
    char body[256];
    size_t n = loc ? strftime_l(body, sizeof body, format.c_str(), &local, loc)
                   : strftime(body, sizeof body, format.c_str(), &local);
    if (loc)
        freelocale(loc);
    // strftime returns 0 when the text does not fit and leaves the buffer undefined, so this makes
    // it an empty string.
    body[n] = 0;
    const char* start = body;
    // %e and %l pad single digits with a space, which would double the one after the prefix.
    while (*start == ' ')
        start++;
    std::string out = relative == 1 ? str_tr("Today ") : relative == 2 ? str_tr("Yesterday ") : "";
    out += start;
    // The prefix counts against the buffer too.
    snprintf(text, (size_t)size, "%s", out.c_str());
}

extern "C" KIV_API void sysdateformat_strftimetodatetime(const char* text, t_datetime* d)
{
    if (!d)
        return;
    // Fields that sscanf does not reach stay 0: "2024-3-5" gives midnight on that day, and a null
    // text gives all zeros.
    int y = 0, mo = 0, da = 0, h = 0, mi = 0, s = 0;
    if (text)
        sscanf(text, "%d-%d-%d %d:%d:%d", &y, &mo, &da, &h, &mi, &s);
    *d = t_datetime{y, mo, da, h, mi, s, 0};
}
