// web_scheme.cpp: what a web view box does with a page's links to the kiv:
// and kivmessage: schemes: the text after the scheme decoded, cut into
// pieces at its slashes, each piece an atom; a message to the application
// object or out of the outlet; and the documentation search, whose results
// the page is loaded again to show.

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "browser/relative_path.h"
#include "docs/jweb.h"
#include "files/percent_escapes.h"
#include "files/filedb_internal.h"
#include "kernel/atoms_internal.h"
#include "kiv/atoms.h"
#include "kiv/objects.h"
#include "kiv/outlets.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/qelem.h"
#include "kiv/registry.h"
#include "kiv/special_folders.h"
#include "kiv/symbols.h"
#include "toolkit/utf8_text.h"

namespace {

// The link's text as the box keeps it: 1,023 bytes.
constexpr size_t kTextMax = 1023;
// A search's results file and its URL.
constexpr size_t kSearchMax = 2047;
constexpr long kAtomsMax = 1024;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A number has digits, at most one point anywhere and a minus sign only in
// front. A text of signs and points alone ("-.") is none.
bool number_text(const char* s, bool* isfloat)
{
    bool point = false, digit = false;
    for (const char* p = s; *p; ++p) {
        if (is_digit(*p))
            digit = true;
        else if (*p == '.' && !point)
            point = true;
        else if (!(*p == '-' && p == s))
            return false;
    }
    *isfloat = point;
    return digit;
}

}  // namespace

bool webscheme_kivmessage(t_symbol* selector)
{
    static t_symbol* const allowed[] = {gensym("openfilefront"), gensym("showdoc"),
                                        gensym("docintro")};
    for (t_symbol* a : allowed)
        if (selector == a)
            return true;
    return false;
}

bool webscheme_unescape_link(const std::string& text, std::string* out)
{
    out->clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            *out += text[i];
            continue;
        }
        if (i + 2 >= text.size())
            return false;
        const int hi = percent_hexvalue(text[i + 1]), lo = percent_hexvalue(text[i + 2]);
        if (hi < 0 || lo < 0)
            return false;
        const char c = (char)(hi * 16 + lo);
        // An escaped slash is part of its piece; it is decoded with it.
        if (c == '/')
            out->append(text, i, 3);
        else
            *out += c;
        i += 2;
    }
    return utf8_wellformed(out->data(), out->size()) && out->find('\0') == std::string::npos;
}

std::vector<std::string> webscheme_split(const std::string& text)
{
    std::vector<std::string> pieces;
    std::string piece;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '/' && i > 0 && text[i - 1] != '\\') {
            pieces.push_back(piece);
            piece.clear();
            continue;
        }
        piece += c;
    }
    // A slash at the end separates nothing from what went before; a text
    // of one slash alone is such an end too.
    const bool endsinslash = !text.empty() && text.back() == '/' &&
                             (text.size() == 1 || text[text.size() - 2] != '\\');
    if (!endsinslash && !text.empty())
        pieces.push_back(piece);
    return pieces;
}

std::string webscheme_unescape_piece(const std::string& piece)
{
    std::string bytes;
    for (size_t i = 0; i < piece.size(); ++i) {
        const char c = piece[i];
        if (c == '+') {
            bytes += ' ';
        } else if (c == '%' && i + 2 < piece.size() && percent_hexvalue(piece[i + 1]) >= 0 &&
                   percent_hexvalue(piece[i + 2]) >= 0) {
            bytes += (char)(percent_hexvalue(piece[i + 1]) * 16 + percent_hexvalue(piece[i + 2]));
            i += 2;
        } else {
            bytes += c;
        }
    }
    // A zero byte would end the symbol early, and escapes of bytes that are
    // no character (a second decoding can make them): both stand for
    // U+FFFD, as the toolkit shows such bytes.
    std::string clean;
    for (char c : bytes)
        clean += c ? std::string(1, c) : std::string("\xEF\xBF\xBD");
    if (utf8_wellformed(clean.data(), clean.size()))
        return clean;
    return utf8_string(clean.data(), clean.size()).toStdString();
}

std::string webscheme_escape(const std::string& text)
{
    return percent_escape(text, "-_.!~*'();/?:@&=+$,");
}

extern "C" long make_atom(t_atom* a, const char* s)
{
    if (!s[0]) {
        atom_setsym(a, gensym(""));
        return 0;
    }
    bool isfloat = false;
    if (!s[1] && !is_digit(s[0]))
        atom_setsym(a, gensym(s));
    else if (!number_text(s, &isfloat))
        atom_setsym(a, gensym(s));
    else if (isfloat)
        atom_setfloat(a, text_todouble(s, nullptr));
    else
        // Past the 64-bit range a number holds at its end, never wraps.
        atom_setlong(a, (t_atom_long)std::strtoll(s, nullptr, 10));
    return 1;
}

extern "C" void jweb_schememessage(t_jweb* x, int32_t kind, const char* text)
{
    const std::vector<std::string> pieces = webscheme_split(text ? text : "");
    std::vector<t_atom> atoms;
    for (const std::string& piece : pieces) {
        if ((long)atoms.size() >= kAtomsMax)
            break;
        t_atom a;
        make_atom(&a, webscheme_unescape_piece(piece).c_str());
        atoms.push_back(a);
    }
    if (kind == 1) {
        outlet_anything(x->outlet, gensym("kivmessage"), (short)atoms.size(),
                        atoms.empty() ? nullptr : atoms.data());
        return;
    }
    // A page's link may open documents and files, never run other
    // application messages (quit, scripting, preferences).
    if (atoms.empty() || !webscheme_kivmessage(atom_getsym(&atoms[0])))
        return;
    t_object* kiv = gensym("kiv")->thing;
    if (kiv)
        object_method_typed(kiv, atom_getsym(&atoms[0]), (long)atoms.size() - 1,
                            atoms.size() > 1 ? &atoms[1] : nullptr, nullptr);
}

extern "C" void jweb_refwindowsearch(t_jweb* x, const char* text)
{
    const char* slash = std::strrchr(text, '/');
    // Without a slash there is no query to look for.
    if (!slash)
        return;
    const std::string query = slash + 1;

    char folder[PATH_NAME_SIZE] = "";
    if (path_topathname(path_tempfolder(), "", folder))
        return;
    std::string name = symbol_unique()->name;
    for (char& c : name)
        if (is_digit(c))
            c = (char)('a' + (c - '0'));
    std::string results = folder;
    if (!results.empty() && results.back() == '/')
        results.pop_back();
    results += "/" + name + ".json";
    if (results.size() > kSearchMax)
        return;
    t_atom args[2];
    atom_setsym(args, gensym(results.c_str()));
    atom_setsym(args + 1, gensym(query.c_str()));
    pathcache_db_simpledocsearch(x, nullptr, 2, args);

    std::string url = x->url ? x->url->name : "";
    const size_t old = url.find("?search_results");
    if (old != std::string::npos)
        url.resize(old);
    const size_t file = url.find("file://");
    if (file == std::string::npos)
        return;
    char relative[PATH_NAME_SIZE] = "";
    path_torelativepath(url.c_str() + file + 7, results.c_str(), relative);
    url += "?search_results=" + webscheme_escape(relative) + "&query=" + webscheme_escape(query);
    if (url.size() > kSearchMax)
        return;
    defer((t_object*)x, (t_deferfn)jweb_doread, gensym(url.c_str()), 0, nullptr);
}

bool webscheme_breaksline(const std::string& text)
{
    if (text.find_first_of("\r\n") != std::string::npos)
        return true;
    for (const std::string& piece : webscheme_split(text))
        if (webscheme_unescape_piece(piece).find_first_of("\r\n") != std::string::npos)
            return true;
    return false;
}

extern "C" WebLink jweb_schemelink(t_jweb* x, int32_t kind, const char* raw, size_t* length)
{
    std::string text;
    // A text whose escapes do not decode is dropped, as the page's link.
    if (!raw || !webscheme_unescape_link(raw, &text))
        return WebLink::broken;
    if (length)
        *length = text.size();
    if (text.size() > kTextMax)
        return WebLink::toolong;
    if (webscheme_breaksline(text))
        return WebLink::linebreak;
    if (kind == 0 && text.find("db.refwindowsearch") != std::string::npos)
        jweb_refwindowsearch(x, text.c_str());
    else
        jweb_schememessage(x, kind, text.c_str());
    return WebLink::taken;
}

extern "C" void jweb_schemereport(t_jweb* x, int32_t kind, const char* raw)
{
    size_t length = 0;
    const char* scheme = kind ? "kivmessage:" : "kiv:";
    switch (jweb_schemelink(x, kind, raw, &length)) {
    case WebLink::toolong:
        object_error((t_object*)x, "%s link of %lu bytes is longer than %lu: dropped", scheme,
                     (unsigned long)length, (unsigned long)kTextMax);
        break;
    case WebLink::linebreak:
        object_error((t_object*)x, "%s link holding a line break: dropped", scheme);
        break;
    default:
        break;
    }
}
