// languages.cpp: the preferred language from the locale variables, and the
// names of language codes.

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
#include "shell/languages.h"

// ---- languages ----

namespace {

// Both strings are literals that live as long as the process, so lookups may hand the name to
// copy_block without owning it.
struct LanguageName {
    const char* code;
    const char* name;
};

// The codes are lower case because the lookup compares them exactly, and language_of lowers its
// result to match. A language absent here still works as a preference: its code then stands in for
// its name.
const LanguageName kLanguages[] = {
    {"ar", "Arabic"},   {"cs", "Czech"},     {"da", "Danish"},    {"de", "German"},
    {"el", "Greek"},    {"en", "English"},   {"es", "Spanish"},   {"fi", "Finnish"},
    {"fr", "French"},   {"he", "Hebrew"},    {"hu", "Hungarian"}, {"it", "Italian"},
    {"ja", "Japanese"}, {"ko", "Korean"},    {"nb", "Norwegian Bokmål"},
    {"nl", "Dutch"},    {"pl", "Polish"},    {"pt", "Portuguese"}, {"ro", "Romanian"},
    {"ru", "Russian"},  {"sk", "Slovak"},    {"sv", "Swedish"},   {"tr", "Turkish"},
    {"uk", "Ukrainian"}, {"zh", "Chinese"},
};

// The extra byte holds the terminator that c_str() supplies. When the allocation fails the result
// is null, which goes on to the caller unchanged.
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
    // "pt_BR.UTF-8" is cut at the "_" and leaves "pt"; "de.UTF-8" is cut at the dot.
    size_t cut = v.find_first_of("_.@");
    if (cut != std::string::npos)
        v.resize(cut);
    // This test follows the cuts, so "C.UTF-8" counts as C too. The empty result tells the caller
    // that no language was named.
    if (v.empty() || v == "C" || v == "POSIX")
        return "";
    // Lowering by character range keeps the result independent of the current C locale.
    for (char& ch : v)
        if (ch >= 'A' && ch <= 'Z')
            ch = (char)(ch - 'A' + 'a');
    return v;
}

}  // namespace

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
    // The first variable with a value decides, except a LANGUAGE that names no language.
    // LANGUAGE="C" with LANG="de_DE.UTF-8" gives "de", while LC_ALL="C" with the same LANG stops
    // the search and gives "en".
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
        // The lookup uses `found` and not *code, since `code` may be null. It clears *name before
        // searching, so a null afterwards means there is no name to give.
        cocoa_utils_getnameforlanguagecode(found.c_str(), name);
        if (!*name)
            *name = copy_block(found);
    }
}
