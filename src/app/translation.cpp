// translation.cpp: every user-visible text passes through here. A
// translation is a folder of string tables for one language; the chosen one
// is loaded at start-up and maps English texts to translated ones.

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/prefs_internal.h"
#include "kiv/dictionary.h"
#include "kiv/fileops.h"
#include "kiv/hashtab.h"
#include "kiv/json.h"
#include "kiv/objects.h"
#include "kiv/pathlists.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/special_folders.h"
#include "kiv/symbols.h"
#include "shell/languages.h"

namespace {

constexpr t_fourcc kTextType = KIV_FOURCC('T', 'E', 'X', 'T');
constexpr t_fourcc kFolderType = KIV_FOURCC('f', 'o', 'l', 'd');
// Limit in bytes for a decoded string in a pairs file; the excess is dropped, but scanning goes on
// to the closing quote.
constexpr size_t kPairsStringMax = 4000;
constexpr const char* kPrefFile = "translation.kivpref";

// One language folder found at load time: its folder name, its path number and the version from
// its versioninfo.json, 0 when there is none.
struct Translation {
    t_symbol* name;
    short folder;
    t_atom_long version;
};

struct State {
    bool initialised = false;
    t_hashtab* table = nullptr;
    std::vector<Translation> records;
    t_symbol* current = nullptr;
    // Points into records, so records must not grow or be cleared while this is set;
    // translation_load fills the list first and translation_reset drops both.
    const Translation* active = nullptr;
    bool activeflag = false;
    t_dictionary* prefs = nullptr;
    short interfaces = 0;
    t_hashtab* interfacefiles = nullptr;
    t_hashtab* elements = nullptr;
    // The language menu's entries, built once by translation_initpreferences and kept until a
    // reset.
    std::string enumvals;
};

// The state is built on first use, so a lookup made before translation_init finds valid, empty
// members.
State& st()
{
    static State s;
    return s;
}

t_hashtab* table()
{
    State& s = st();
    if (!s.table)
        s.table = hashtab_new(0);
    return s.table;
}

// "xx (xx)" and "xx" both name the folder "xx".
bool record_matches(const Translation& r, const char* wanted)
{
    if (!wanted)
        return false;
    if (!strcmp(wanted, r.name->name))
        return true;
    // Only two letters after the parenthesis are compared with the first two of the folder name,
    // so "Portuguese (pt-BR)" matches a folder "pt" as well as "pt-BR".
    const char* paren = strchr(wanted, '(');
    if (!paren)
        return false;
    std::string code(paren + 1, strnlen(paren + 1, 2));
    return code == std::string(r.name->name, strnlen(r.name->name, 2));
}

// The first match in folder order wins when several folders share their first two letters.
const Translation* find_record(const char* wanted)
{
    for (const Translation& r : st().records)
        if (record_matches(r, wanted))
            return &r;
    return nullptr;
}

// A null name counts as English, as does one with "en" right after its first parenthesis, such as
// "English (en)"; the bare word "English" does not.
bool is_english(const char* wanted)
{
    if (!wanted)
        return true;
    if (!strcmp(wanted, "en"))
        return true;
    const char* paren = strchr(wanted, '(');
    return paren && !strncmp(paren + 1, "en", 2);
}

void store_entry(void*, const char* source, const char* translated)
{
    if (t_hashtab* t = table())
        hashtab_storesym(t, gensym(source), gensym(translated));
}

std::string read_text(const char* name, short path)
{
    char** h = nullptr;
    long size = 0;
    std::string text;
    if (readtohandle(name, path, &h, &size) || !h)
        return text;
    text.assign(*h, (size_t)size);
    sysmem_freehandle(h);
    // A byte-order mark is no part of the first source text.
    if (text.size() >= 3 && (unsigned char)text[0] == 0xEF && (unsigned char)text[1] == 0xBB &&
        (unsigned char)text[2] == 0xBF)
        text.erase(0, 3);
    return text;
}

// Loads all tables of one language into the single shared hash table. A name containing ".csv" is
// parsed as CSV whatever its type; other files must have the text type and are parsed as quoted
// pairs.
void read_tables(const Translation& r)
{
    t_folderstate* f = path_openfolder(r.folder);
    if (!f)
        return;
    char name[PATH_NAME_SIZE];
    t_fourcc type = 0;
    while (path_foldernextfile(f, &type, name, 0)) {
        if (type == kFolderType)
            continue;
        const bool csv = strstr(name, ".csv") != nullptr;
        if (!csv && type != kTextType)
            continue;
        std::string text = read_text(name, r.folder);
        if (csv)
            translation_parsecsv(text.data(), text.size(), store_entry, nullptr);
        else
            translation_parsepairs(text.data(), text.size(), store_entry, nullptr);
    }
    path_closefolder(f);
}

t_atom_long read_version(short folder)
{
    t_dictionary* d = nullptr;
    t_atom_long version = 0;
    if (!dictionary_read("versioninfo.json", folder, &d) && d) {
        dictionary_getlong(d, gensym("version"), &version);
        object_free(d);
    }
    return version;
}

// The English entry as the enumeration and the preference file name it.
std::string entry_for(const char* code)
{
    char* name = nullptr;
    cocoa_utils_getnameforlanguagecode(code, &name);
    std::string out;
    // Gives "German (de)" when the system knows a name for the code and the bare "de" when it
    // doesn't; record_matches accepts both.
    if (name && *name)
        out = std::string(name) + " (" + code + ")";
    else
        out = code;
    if (name)
        sysmem_freeptr(name);
    return out;
}

// ---- format checking ----

// The arguments a format takes, one letter each: 'i' integers by length,
// 'f' doubles, 's' strings, 'p' pointers, '*' a width or precision.
bool format_signature(const char* f, std::string* sig)
{
    // Each conversion ends with a comma in the signature, so "%5.2f of %ld" gives "f,il," and
    // "%*d" gives "*i,". Plain digits, flags and "%%" leave no trace, as they take no argument.
    for (const char* p = f; *p; p++) {
        if (*p != '%')
            continue;
        p++;
        if (*p == '%')
            continue;
        if (!*p)
            return false;
        while (*p && strchr("-+ #0'", *p))
            p++;
        if (*p == '*') {
            *sig += '*';
            p++;
        }
        while (*p >= '0' && *p <= '9')
            p++;
        if (*p == '$')
            return false;  // positional: the order could differ from the caller's
        if (*p == '.') {
            p++;
            if (*p == '*') {
                *sig += '*';
                p++;
            }
            while (*p >= '0' && *p <= '9')
                p++;
        }
        std::string length;
        // The length letters stay in the signature because %d and %ld read arguments of different
        // types.
        while (*p && strchr("hlLqjzt", *p))
            length += *p++;
        if (!*p)
            return false;
        switch (*p) {
        case 'd': case 'i': case 'o': case 'u': case 'x': case 'X': case 'c':
            *sig += 'i' + length;
            break;
        case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
            *sig += 'f' + length;
            break;
        case 's': *sig += 's' + length; break;
        case 'p': *sig += 'p'; break;
        default: return false;  // %n among them: a translation must never write memory
        }
        *sig += ',';
    }
    return true;
}

// The format to use: the translation when it converts the same arguments.
const char* usable_format(const char* format)
{
    // Falls back to the English format when no translation is active, none is stored, or its
    // arguments differ, so the result can be used with the caller's arguments.
    if (!st().activeflag || !format)
        return format;
    t_symbol* tr = nullptr;
    if (hashtab_lookupsym(table(), gensym(format), &tr) || !tr || tr->name == format)
        return format;
    return translation_formatsmatch(format, tr->name) ? tr->name : format;
}

}  // namespace

// ---- parsing ----

extern "C" void translation_parsecsv(const char* text, size_t length, t_translation_entryfn fn,
                                     void* arg)
{
    // Calls fn once for each line, blank ones included, with the first field as source. A line
    // without a comma gives an empty translation.
    if (!text || !fn)
        return;
    size_t pos = 0;
    while (pos < length) {
        const char* nl = (const char*)memchr(text + pos, '\n', length - pos);
        size_t end = nl ? (size_t)(nl - text) : length;
        const char* line = text + pos;
        size_t n = end - pos;
        pos = nl ? end + 1 : length;

        std::string field, source, translated;
        // inq is true between quotes. started marks a field that has begun, which lets a doubled
        // quote stand for one quote character: `"a ""b""",x` yields the source `a "b"` and the
        // translation x.
        bool inq = false, started = false;
        long ended = 0;
        for (size_t i = 0; i < n; i++) {
            char ch = line[i];
            const bool escaping = started || inq;
            if (ch == '"') {
                if (escaping && i + 1 < n && line[i + 1] == '"') {
                    field += '"';
                    i++;
                    started = !started;
                    continue;
                }
                inq = !inq;
                started = !started;
                // A quote inside running text is kept, as in `say "hi" now`; one beside a comma or
                // at the end of the line only delimits the field and is dropped.
                if (i >= 3 && line[i - 1] != ',' && i + 1 < n && line[i + 1] != ',')
                    field += '"';
            } else if (ch == ',' && !inq) {
                (ended == 0 ? source : translated) = field;
                // Later fields all go to translated, each replacing the one before.
                ended++;
                field.clear();
                started = false;
            } else if (ch == '\\') {
                // A backslash is never copied by itself: before a quote or another backslash in a
                // started field it yields that character, elsewhere it vanishes and the next
                // character is read as usual.
                if (escaping && i + 1 < n && (line[i + 1] == '"' || line[i + 1] == '\\')) {
                    field += line[i + 1];
                    i++;
                }
            } else {
                field += ch;
                started = true;
            }
        }
        // Stores the last field, which no comma ends. If its quote is still open the field is
        // dropped, but fn is called all the same.
        if (!inq && !field.empty())
            (ended == 0 ? source : translated) = field;
        fn(arg, source.c_str(), translated.c_str());
    }
}

namespace {

// One quoted string from just after its opening quote: false when the text
// ends first. *next is the position after the closing quote.
bool pairs_string(const char* text, size_t length, size_t pos, std::string* out, size_t* next)
{
    out->clear();
    size_t i = pos;
    while (i < length) {
        char ch = text[i];
        if (ch == '"') {
            *next = i + 1;
            return true;
        }
        // Only an escaped quote is special; any other backslash is dropped and the character after
        // it is handled normally.
        if (ch == '\\') {
            i++;
            if (i < length && text[i] == '"') {
                if (out->size() < kPairsStringMax)
                    *out += '"';
                i++;
            }
            continue;
        }
        // Normalises spacing around a percent sign: one space before it, none after, so "Level:%
        // d" becomes "Level: %d" and a leading "%d" becomes " %d". A percent sign right before the
        // closing quote gets no extra space, so "100%" stays whole.
        if (ch == '%') {
            const bool quote_next = i + 1 < length && text[i + 1] == '"';
            if ((out->empty() || out->back() != ' ') && !quote_next &&
                out->size() < kPairsStringMax)
                *out += ' ';
            if (out->size() < kPairsStringMax)
                *out += '%';
            i++;
            while (i < length && text[i] == ' ')
                i++;
            continue;
        }
        if (out->size() < kPairsStringMax)
            *out += ch;
        i++;
    }
    return false;
}

}  // namespace

// Takes quoted strings two at a time and ignores what lies between them, so `"Open" = "Oeffnen";`
// gives one entry. It stops at the first string without a partner or closing quote; pairs already
// passed to fn stand.
extern "C" void translation_parsepairs(const char* text, size_t length, t_translation_entryfn fn,
                                       void* arg)
{
    if (!text || !fn)
        return;
    size_t pos = 0;
    std::string source, translated;
    for (;;) {
        const char* q = pos < length ? (const char*)memchr(text + pos, '"', length - pos) : nullptr;
        if (!q)
            return;
        size_t next = 0;
        if (!pairs_string(text, length, (size_t)(q - text) + 1, &source, &next))
            return;
        q = next < length ? (const char*)memchr(text + next, '"', length - next) : nullptr;
        if (!q)
            return;
        if (!pairs_string(text, length, (size_t)(q - text) + 1, &translated, &pos))
            return;
        fn(arg, source.c_str(), translated.c_str());
    }
}

// The signatures must be equal in order, type and length: "%d files" does not match "%ld Dateien".
// A format that format_signature rejects on either side gives false.
extern "C" bool translation_formatsmatch(const char* source, const char* translated)
{
    std::string a, b;
    return source && translated && format_signature(source, &a) &&
           format_signature(translated, &b) && a == b;
}

// ---- lookups ----

extern "C" KIV_API t_symbol* symbol_tr(t_symbol* s)
{
    // Looks in the table without testing activeflag and returns the symbol itself when there is no
    // entry, so null comes back only for null.
    if (!s)
        return nullptr;
    t_symbol* tr = nullptr;
    if (st().table && !hashtab_lookupsym(st().table, s, &tr) && tr)
        return tr;
    return s;
}

extern "C" KIV_API t_symbol* gensym_tr(const char* text)
{
    t_symbol* s = gensym(text ? text : "");
    return st().activeflag ? symbol_tr(s) : s;
}

// Returns either the caller's own pointer or the name of a symbol, so the result must not be
// freed.
extern "C" KIV_API const char* str_tr(const char* text)
{
    if (!st().activeflag || !text)
        return text;
    return gensym_tr(text)->name;
}

extern "C" KIV_API int sprintf_tr(char* buffer, const char* format, ...)
{
    if (!buffer || !format)
        return 0;
    va_list ap;
    va_start(ap, format);
    const char* tr = usable_format(format);
    int written;
    if (tr != format) {
        // Formatting uses up an argument list, so the two measuring passes work on copies and ap
        // stays fresh for the final write. If English needs 8 characters and the translation 12,
        // the English format is used.
        va_list a1, a2;
        va_copy(a1, ap);
        va_copy(a2, ap);
        int english = vsnprintf(nullptr, 0, format, a1);
        int translated = vsnprintf(nullptr, 0, tr, a2);
        va_end(a1);
        va_end(a2);
        // The caller's buffer holds the English result; a longer
        // translation would not fit in it.
        if (translated > english)
            tr = format;
    }
    written = vsprintf(buffer, tr, ap);
    va_end(ap);
    return written;
}

// Checks the arguments but not the length, so a caller must allow for a result longer than the
// English one.
extern "C" const char* tr_format(const char* format) { return usable_format(format); }

extern "C" int snprintf_tr(char* buffer, size_t size, const char* format, ...)
{
    if (!buffer || !size || !format)
        return 0;
    va_list ap;
    va_start(ap, format);
    // Output is cut to size, but the return value is the full length the text needed, so a result
    // of size or more means it was cut.
    int n = vsnprintf(buffer, size, usable_format(format), ap);
    va_end(ap);
    return n;
}

// Adds quotes only to text that has a space and is not already quoted. The quoted result lives in
// one static buffer that the next quoting call overwrites; otherwise the argument itself is
// returned.
extern "C" KIV_API const char* mayquote(const char* text)
{
    static char quoted[512];
    if (!text)
        return text;
    size_t n = strlen(text);
    if ((n >= 2 && text[0] == '"' && text[n - 1] == '"') || !strchr(text, ' '))
        return text;
    // 509 bytes, two quotes and the final zero fill the 512-byte buffer exactly.
    if (n > 509)
        n = 509;
    quoted[0] = '"';
    memcpy(quoted + 1, text, n);
    quoted[n + 1] = '"';
    quoted[n + 2] = 0;
    return quoted;
}

// ---- start-up ----

namespace {

// Lists the language folders first, then reads the saved choice and loads its tables. The order
// matters, as the choice is looked up in records and active points into it.
void translation_load(short translations)
{
    State& s = st();
    if (translations) {
        t_folderstate* f = path_openfolder(translations);
        char name[PATH_NAME_SIZE];
        t_fourcc type = 0;
        while (f && path_foldernextfile(f, &type, name, PATH_REPORTPACKAGEASFOLDER)) {
            if (type != kFolderType)
                continue;
            short folder = 0;
            if (path_getpath(translations, name, &folder) || !folder)
                continue;
            s.records.push_back({gensym(name), folder, read_version(folder)});
        }
        if (f)
            path_closefolder(f);
    }
    short prefs = 0;
    if (preferences_path("", 1, &prefs) || prefs_readsettings(kPrefFile, prefs, &s.prefs))
        return;
    t_symbol* wanted = nullptr;
    // With no saved choice, or English, no table is read and activeflag stays false, so lookups
    // hand back the English text.
    if (dictionary_getsym(s.prefs, gensym("current_translation"), &wanted) || !wanted ||
        is_english(wanted->name))
        return;
    // A saved language whose folder is gone leaves English current; the preference itself is not
    // changed.
    if (const Translation* r = find_record(wanted->name)) {
        read_tables(*r);
        s.current = wanted;
        s.active = r;
        s.activeflag = true;
    }
}

}  // namespace

extern "C" void translation_init(void)
{
    State& s = st();
    if (s.initialised)
        return;
    s.initialised = true;
    table();
    s.current = gensym("English (en)");
    // Without a translations folder the number is 0: no languages are listed, but the preferences
    // are still read.
    short translations = 0;
    if (path_getpath(path_getsupportpath(), "translations", &translations))
        translations = 0;
    translation_load(translations);
}

// Tests load a translations folder of their own.
extern "C" void translation_initfrom(short translations)
{
    translation_reset();
    State& s = st();
    s.initialised = true;
    table();
    s.current = gensym("English (en)");
    translation_load(translations);
}

extern "C" void translation_reset(void)
{
    State& s = st();
    // The table is emptied but kept, so symbol_tr and table() can go on using the same one.
    if (s.table)
        hashtab_clear(s.table);
    if (s.prefs)
        object_free(s.prefs);
    s.prefs = nullptr;
    s.records.clear();
    s.active = nullptr;
    s.activeflag = false;
    s.current = gensym("English (en)");
    s.initialised = false;
    s.enumvals.clear();
}

extern "C" t_symbol* translation_getcurrent(void)
{
    return st().current ? st().current : gensym("English (en)");
}

// Records the choice as current and saves it, but reads no tables and leaves active alone: the
// texts change only when translation_load runs again, normally at the next start.
extern "C" void translation_set(t_symbol* language)
{
    State& s = st();
    t_symbol* name = nullptr;
    // Null, "None" and any English name are all saved under the one spelling entry_for gives, so
    // the value matches the menu's entry.
    if (!language || language == gensym("None") || is_english(language->name)) {
        name = gensym(entry_for("en").c_str());
    } else if (!find_record(language->name)) {
        object_error(nullptr, "%s: no such translation", language->name);
        return;
    } else {
        name = language;
    }
    s.current = name;
    if (!s.prefs)
        s.prefs = dictionary_new();
    if (!s.prefs)
        return;
    // The old entry goes first, so the append leaves a single value under this key.
    if (dictionary_hasentry(s.prefs, gensym("current_translation")))
        dictionary_deleteentry(s.prefs, gensym("current_translation"));
    dictionary_appendsym(s.prefs, gensym("current_translation"), name);
    short prefs = 0;
    if (!preferences_path("", 1, &prefs))
        prefs_writedictionary(s.prefs, kPrefFile, prefs);
}

namespace {

t_kiv_err translation_attr_get(t_object*, t_object*, long* ac, t_atom** av)
{
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc))
        return -1;
    atom_setsym(*av, translation_getcurrent());
    *ac = 1;
    return 0;
}

t_kiv_err translation_attr_set(t_object*, t_object*, long ac, t_atom* av)
{
    // A value that is not a symbol is ignored, and 0 is returned even when translation_set refuses
    // the name.
    if (ac > 0 && av && atom_gettype(av) == A_SYM)
        translation_set(atom_getsym(av));
    return 0;
}

}  // namespace

// Defines the language preference and its menu. It belongs after translation_init, as the menu is
// built from records and would otherwise offer English alone.
extern "C" void translation_initpreferences(void)
{
    t_object* a = preferences_define("translation", "symbol", "Language", "enum", "Language", 0,
                                     (method)translation_attr_get,
                                     (method)translation_attr_set, 0);
    if (!a)
        return;
    t_class* c = preferences_class();
    State& s = st();
    if (s.enumvals.empty()) {
        auto add = [&s](const char* code) {
            std::string entry = entry_for(code);
            // An entry such as German (de) contains spaces, so it is quoted to parse as one atom;
            // a bare code needs no quotes.
            std::string quoted = entry != code ? "\"" + entry + "\"" : entry;
            // Keeps the list within 4095 bytes, counting the separating space. An entry that would
            // not fit is left out whole, while a later, shorter one may still be added.
            if (s.enumvals.size() + quoted.size() + 1 > 4095)
                return;
            if (!s.enumvals.empty())
                s.enumvals += ' ';
            s.enumvals += quoted;
        };
        add("en");
        for (const Translation& r : s.records)
            add(r.name->name);
    }
    class_attr_addattr_parse(c, "translation", "enumvals", "atom", 0, s.enumvals.c_str());
    class_attr_addattr_parse(c, "translation", "basic", "long", 0, "1");
}

extern "C" short translation_getfolder(void)
{
    State& s = st();
    return s.active ? s.active->folder : 0;
}

extern "C" void translation_initpaths(void)
{
    State& s = st();
    if (!s.active)
        return;
    short folder = s.active->folder;
    // The translation's own folders stand before the English ones.
    for (const char* sub : {"help", "docs", "content", "extras"}) {
        short own = 0;
        if (path_getpath(folder, sub, &own) || !own)
            continue;
        // The English folder leaves the search path only when the translation has its own folder
        // of that name; otherwise it stays in use.
        short english = 0;
        if (!nameinpath(sub, &english) && english)
            path_removepath(english);
        path_addpath(own, 1, -1);
    }
    short interfaces = 0;
    if (!path_getpath(folder, "interfaces", &interfaces) && interfaces) {
        // The file names are collected once here, so translation_getinterfacepath can tell from
        // the hash table whether the translation supplies a given file.
        s.interfaces = interfaces;
        if (!s.interfacefiles)
            s.interfacefiles = hashtab_new(0);
        t_folderstate* f = path_openfolder(interfaces);
        char name[PATH_NAME_SIZE];
        t_fourcc type = 0;
        while (f && path_foldernextfile(f, &type, name, 0))
            if (type != kFolderType)
                hashtab_storelong(s.interfacefiles, gensym(name), 1);
        if (f)
            path_closefolder(f);
    }
}

// Chooses per file: a name the translation supplies gives its interfaces folder, and any other
// name gives the standard one.
extern "C" KIV_API short translation_getinterfacepath(const char* name, short* path)
{
    State& s = st();
    t_atom_long found = 0;
    if (name && s.interfacefiles && !hashtab_lookuplong(s.interfacefiles, gensym(name), &found) &&
        found) {
        if (path)
            *path = s.interfaces;
        return 0;
    }
    return path_sysnameinpath("interfaces", path);
}

extern "C" void translation_getpreferredlanguage(t_symbol** code, t_symbol** name)
{
    char* c = nullptr;
    char* n = nullptr;
    cocoa_utils_getpreferredlanguage(&c, &n);
    if (code)
        *code = gensym(c ? c : "en");
    if (name)
        *name = gensym(n ? n : "English");
    // gensym has taken the text by now, so the two system strings can be freed here.
    if (c)
        sysmem_freeptr(c);
    if (n)
        sysmem_freeptr(n);
}

// ---- element labels ----

extern "C" void localize_init(void)
{
    // Builds a table of label tables, class name first and element id second. Labels are
    // translated as they are stored, so the language must be loaded before this runs.
    State& s = st();
    short interfaces = 0;
    if (path_sysnameinpath("interfaces", &interfaces) || !interfaces)
        return;
    if (!s.elements)
        s.elements = hashtab_new(0);
    if (!s.elements)
        return;
    t_dictionary* d = nullptr;
    if (dictionary_read("kivelements.json", interfaces, &d) || !d)
        return;
    long n = 0;
    t_atom* items = nullptr;
    if (!dictionary_getatoms(d, gensym("kivelements"), &n, &items)) {
        for (long i = 0; i < n; i++) {
            t_object* entry = (t_object*)atom_getobj(items + i);
            // Entries that are not dictionaries, or have no class name, are skipped without ending
            // the loop.
            if (atom_gettype(items + i) != A_OBJ || !object_classname_compare(entry,
                                                                              gensym("dictionary")))
                continue;
            auto* cd = (t_dictionary*)entry;
            t_symbol* cls = nullptr;
            if (dictionary_getsym(cd, gensym("class"), &cls) || !cls)
                continue;
            t_hashtab* labels = hashtab_new(0);
            if (!labels)
                continue;
            // Stored before its elements are read, so a class without elements still has an empty
            // table and its lookups fall back to the key.
            hashtab_store(s.elements, cls, (t_object*)labels);
            long en = 0;
            t_atom* elements = nullptr;
            if (dictionary_getatoms(cd, gensym("elements"), &en, &elements))
                continue;
            for (long j = 0; j < en; j++) {
                t_object* e = (t_object*)atom_getobj(elements + j);
                if (atom_gettype(elements + j) != A_OBJ ||
                    !object_classname_compare(e, gensym("dictionary")))
                    continue;
                t_symbol* id = nullptr;
                t_symbol* label = nullptr;
                if (dictionary_getsym((t_dictionary*)e, gensym("id"), &id) || !id)
                    continue;
                // An element without a label is not stored, so looking it up gives its id.
                if (!dictionary_getsym((t_dictionary*)e, gensym("label"), &label) && label)
                    hashtab_storesym(labels, id, symbol_tr(label));
            }
        }
    }
    object_free(d);
}

// Returns 0 with the label, or -1 with the key's own name, or "" for a null key. Text is set in
// both cases, so a caller can show it without testing the result.
extern "C" KIV_API long localize_lookupstring(t_symbol* classname, t_symbol* key,
                                              const char** text)
{
    State& s = st();
    t_object* labels = nullptr;
    t_symbol* label = nullptr;
    if (s.elements && classname && key && !hashtab_lookup(s.elements, classname, &labels) &&
        labels && !hashtab_lookupsym((t_hashtab*)labels, key, &label) && label) {
        if (text)
            *text = label->name;
        return 0;
    }
    if (text)
        *text = key ? key->name : "";
    return -1;
}
