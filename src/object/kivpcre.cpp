// kivpcre.cpp: the regular-expression class over PCRE. One pattern, every
// match of it in a text with its capture groups as atoms, and texts with
// each match replaced by a substitution that names the groups as %1 ... %9.
// Patterns come from patchers, so every match runs under PCRE's match and
// recursion limits: a runaway pattern ends with an error, not a hang or a
// blown stack.

#include <pcre.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "kiv/kernel.h"
#include "object/kivpcre_internal.h"

namespace {

t_class* s_kivpcre_class = nullptr;
std::once_flag s_tables_once;
const unsigned char* s_tables = nullptr;

constexpr int kMaxGroups = 255;
constexpr int kOvectorSize = (kMaxGroups + 1) * 3;
constexpr size_t kPieceMax = 32767;
constexpr unsigned long kMatchLimit = 10000000;
constexpr unsigned long kStackBudget = 1 << 20;

const unsigned char* tables(void)
{
    std::call_once(s_tables_once, [] { s_tables = pcre_maketables(); });
    return s_tables;
}

// PCRE's matcher recurses with a frame of this size; asked once, as PCRE
// answers a call with these arguments.
unsigned long frame_size(void)
{
    static unsigned long size = [] {
        int answer = pcre_exec(nullptr, nullptr, nullptr, -999, -999, 0, nullptr, 0);
        return answer < 0 ? (unsigned long)-answer : 1000ul;
    }();
    return size;
}

pcre_extra limited(const pcre_extra* study)
{
    pcre_extra e;
    memset(&e, 0, sizeof e);
    if (study)
        e = *study;
    e.flags |= PCRE_EXTRA_MATCH_LIMIT | PCRE_EXTRA_MATCH_LIMIT_RECURSION;
    e.match_limit = kMatchLimit;
    e.match_limit_recursion = kivpcre_recursionlimit();
    return e;
}

void free_compiled(pcre*& p, pcre_extra*& study)
{
    if (study)
        pcre_free_study(study);
    if (p)
        pcre_free(p);
    p = nullptr;
    study = nullptr;
}

// Blanks between words make two atoms for the lexer unless quotes or a
// backslash join them: such a text is its own symbol without lexing it.
bool plainly_several(const char* text, size_t length)
{
    bool word = false, gap = false;
    for (size_t i = 0; i < length; i++) {
        char c = text[i];
        if (c == '"' || c == '\\')
            return false;
        bool white = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
        if (white) {
            gap = word;
        } else {
            if (gap)
                return true;
            word = true;
        }
    }
    return false;
}

enum class Plain { other, word, digits };

// Texts every rule set of the lexer reads the same way, whose atom is known
// without lexing: a word of letters, digits and a few marks that starts
// with a letter, and a short run of digits.
Plain plain_kind(const char* text, size_t length)
{
    if (length == 0 || length > 18)
        return Plain::other;
    auto letter = [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
    };
    const unsigned char first = (unsigned char)text[0];
    if (first >= '0' && first <= '9') {
        for (size_t i = 1; i < length; i++)
            if (text[i] < '0' || text[i] > '9')
                return Plain::other;
        return Plain::digits;
    }
    if (!letter(first))
        return Plain::other;
    for (size_t i = 1; i < length; i++) {
        unsigned char c = (unsigned char)text[i];
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '.' && c != '-' && c != ':' && c != '/')
            return Plain::other;
    }
    return Plain::word;
}

// The atom a piece of text reads as: one atom when the lexer reads the
// whole text as exactly one (a number, say), else the text's own symbol.
t_atom text_atom(const char* text, size_t length)
{
    if (length > kPieceMax) {
        length = kPieceMax;
        while (length > 0 && ((unsigned char)text[length] & 0xC0) == 0x80)
            length--;
    }
    // One buffer per thread: a match makes several pieces, and a text many
    // matches.
    thread_local std::string piece;
    piece.assign(text, length);
    t_atom a;
    switch (plain_kind(text, length)) {
    case Plain::word:
        atom_setsym(&a, gensym(piece.c_str()));
        return a;
    case Plain::digits:
        atom_setlong(&a, strtoll(piece.c_str(), nullptr, 10));
        return a;
    default:
        break;
    }
    if (!piece.empty() && !plainly_several(text, length)) {
        char* p = &piece[0];
        long pos = 0;
        t_atom second;
        if (readatom(nullptr, &p, &pos, (long)piece.size(), &a) == 1 &&
            readatom(nullptr, &p, &pos, (long)piece.size(), &second) == 0)
            return a;
    }
    atom_setsym(&a, gensym(piece.c_str()));
    return a;
}

void report_exec_error(t_kivpcre* x, int rc, const int* ovector)
{
    switch (rc) {
    case PCRE_ERROR_MATCHLIMIT:
        object_error(&x->ob, "match stopped: the pattern takes too many steps (PCRE error %d)", rc);
        break;
    case PCRE_ERROR_RECURSIONLIMIT:
        object_error(&x->ob, "match stopped: the pattern nests too deeply (PCRE error %d)", rc);
        break;
    case PCRE_ERROR_BADUTF8:
    case PCRE_ERROR_SHORTUTF8:
        object_error(&x->ob, "text is not valid UTF-8 at byte %d (PCRE error %d)", ovector[0], rc);
        break;
    case PCRE_ERROR_BADUTF8_OFFSET:
        object_error(&x->ob, "match start is not on a UTF-8 character (PCRE error %d)", rc);
        break;
    default:
        object_error(&x->ob, "PCRE match error %d", rc);
        break;
    }
}

enum class Newline { cr, lf, crlf, any, anycrlf };

Newline newline_of(const pcre* p)
{
    unsigned long options = 0;
    pcre_fullinfo(p, nullptr, PCRE_INFO_OPTIONS, &options);
    switch (options & 0x00700000) {
    case PCRE_NEWLINE_CR: return Newline::cr;
    case PCRE_NEWLINE_LF: return Newline::lf;
    case PCRE_NEWLINE_CRLF: return Newline::crlf;
    case PCRE_NEWLINE_ANY: return Newline::any;
    case PCRE_NEWLINE_ANYCRLF: return Newline::anycrlf;
    default: break;
    }
    int d = 10;
    pcre_config(PCRE_CONFIG_NEWLINE, &d);
    switch (d) {
    case 13: return Newline::cr;
    case 3338: return Newline::crlf;
    case -1: return Newline::any;
    case -2: return Newline::anycrlf;
    default: return Newline::lf;
    }
}

bool is_utf8(const pcre* p)
{
    unsigned long options = 0;
    pcre_fullinfo(p, nullptr, PCRE_INFO_OPTIONS, &options);
    return options & PCRE_UTF8;
}

struct Found {
    std::vector<t_atom> positions;
    std::vector<t_atom> matches;
};

void record(Found& f, const char* text, int length, int n, const int* ov)
{
    // An empty match right at the end adds nothing a caller can use.
    if (ov[0] == length && ov[1] == length)
        return;
    t_atom a;
    atom_setlong(&a, ov[0]);
    f.positions.push_back(a);
    atom_setlong(&a, ov[1]);
    f.positions.push_back(a);
    f.matches.push_back(text_atom(text + ov[0], (size_t)(ov[1] - ov[0])));
    if (n >= 2) {
        thread_local std::vector<t_atom> groups;
        groups.clear();
        for (int g = 1; g < n; g++) {
            int from = ov[2 * g], to = ov[2 * g + 1];
            if (from < 0 || to < from)
                from = to = 0;
            groups.push_back(text_atom(text + from, (size_t)(to - from)));
        }
        t_atomarray* arr = atomarray_new((long)groups.size(), groups.data());
        if (arr) {
            atomarray_flags(arr, ATOMARRAY_FLAG_FREECHILDREN);
            atom_setobj(&a, (t_object*)arr);
            f.matches.push_back(a);
        }
    }
}

void free_atoms(std::vector<t_atom>& atoms)
{
    for (t_atom& a : atoms)
        if (a.type == A_OBJ && a.value.w_obj)
            object_free(a.value.w_obj);
    atoms.clear();
}

// Runs one match; 0 counts as the whole vector, after the warning.
int exec(t_kivpcre* x, const pcre* p, const pcre_extra* extra, const char* text, int length,
         int start, int options, int* ov, int ovsize)
{
    int rc = pcre_exec(p, extra, text, length, start, options, ov, ovsize);
    if (rc == 0) {
        object_error(&x->ob, "too many substrings, max: %d\n", kMaxGroups);
        rc = kMaxGroups + 1;
    }
    return rc;
}

// Every match of p in text. 0 with at least one match, -1 with none, or
// PCRE's error code.
int find_all(t_kivpcre* x, const pcre* p, const pcre_extra* study, const char* text, Found& f,
             bool report)
{
    const int length = (int)strnlen(text, 0x7FFFFFFF);
    // Texts searched on one thread tend to be alike: room for as many
    // matches as last time saves growing the lists match by match.
    thread_local size_t s_last_matches = 0;
    f.positions.reserve(s_last_matches * 2);
    f.matches.reserve(s_last_matches * 2);
    pcre_extra extra = limited(study);
    int ov[kOvectorSize];
    // PCRE clears every slot of the vector it is given on each call: it
    // gets only as many as the pattern has groups.
    int groups = 0;
    pcre_fullinfo(p, nullptr, PCRE_INFO_CAPTURECOUNT, &groups);
    const int ovsize = std::min((groups + 1) * 3, kOvectorSize);
    int rc = exec(x, p, &extra, text, length, 0, 0, ov, ovsize);
    if (rc < 0) {
        if (rc != PCRE_ERROR_NOMATCH && report)
            report_exec_error(x, rc, ov);
        return rc;
    }
    record(f, text, length, rc, ov);
    const Newline nl = newline_of(p);
    const bool crlf_is_one = nl == Newline::crlf || nl == Newline::any || nl == Newline::anycrlf;
    const bool utf8 = is_utf8(p);
    // The first call checked the whole text as UTF-8; every later start is a
    // character boundary, so the check need not run again for each match.
    const int again = utf8 ? PCRE_NO_UTF8_CHECK : 0;
    for (;;) {
        int options = again;
        int start = ov[1];
        if (ov[0] == ov[1]) {
            if (ov[0] == length)
                break;
            options |= PCRE_NOTEMPTY_ATSTART | PCRE_ANCHORED;
        }
        rc = exec(x, p, &extra, text, length, start, options, ov, ovsize);
        if (rc == PCRE_ERROR_NOMATCH) {
            if (options == again)
                break;
            // Nothing non-empty here: step one character on and go on.
            ov[1] = start + 1;
            if (crlf_is_one && start < length - 1 && text[start] == '\r' && text[start + 1] == '\n')
                ov[1]++;
            else if (utf8)
                while (ov[1] < length && ((unsigned char)text[ov[1]] & 0xC0) == 0x80)
                    ov[1]++;
            ov[0] = -1;  // no longer an empty match at the new start
            continue;
        }
        if (rc < 0) {
            if (report)
                report_exec_error(x, rc, ov);
            return rc;
        }
        record(f, text, length, rc, ov);
    }
    s_last_matches = std::min(f.positions.size() / 2, (size_t)1 << 20);
    return f.matches.empty() ? -1 : 0;
}

t_atomarray* to_array(std::vector<t_atom>& atoms)
{
    t_atomarray* arr = atomarray_new((long)atoms.size(), atoms.empty() ? nullptr : atoms.data());
    if (arr)
        atomarray_flags(arr, ATOMARRAY_FLAG_FREECHILDREN);
    else
        free_atoms(atoms);
    return arr;
}

bool compile(t_kivpcre* x, const char* pattern, pcre** out, pcre_extra** study)
{
    const char* err = nullptr;
    int erroffset = 0;
    pcre* p = pcre_compile(pattern, PCRE_UTF8, &err, &erroffset, tables());
    if (!p || err) {
        object_error(&x->ob, "PCRE compile error %s", err ? err : "");
        if (p)
            pcre_free(p);
        return false;
    }
    err = nullptr;
    pcre_extra* s = pcre_study(p, 0, &err);
    if (err) {
        object_error(&x->ob, "PCRE study error %s", err);
        if (s)
            pcre_free_study(s);
        pcre_free(p);
        return false;
    }
    *out = p;
    *study = s;
    return true;
}

void append_atom_text(std::string& out, const t_atom& a)
{
    char buf[64];
    switch (a.type) {
    case A_SYM:
        if (a.value.w_sym)
            out += a.value.w_sym->name;
        break;
    case A_LONG:
        snprintf(buf, sizeof buf, "%lld", (long long)a.value.w_long);
        out += buf;
        break;
    case A_FLOAT:
        snprintf(buf, sizeof buf, "%f", a.value.w_float);
        out += buf;
        break;
    default:
        break;
    }
}

// The substitution text with each %d replaced by the text of that group.
std::string expand(t_kivpcre* x, const std::string& subst, t_atomarray* groups)
{
    if (!x->refpattern && !compile(x, "(?<!%)(%\\d)", (pcre**)&x->refpattern, &x->refstudy))
        return subst;
    Found refs;
    int rc = find_all(x, (pcre*)x->refpattern, x->refstudy, subst.c_str(), refs, true);
    if (rc < 0) {
        free_atoms(refs.matches);
        return subst;
    }
    free_atoms(refs.matches);
    long count = 0;
    t_atom* av = nullptr;
    if (groups)
        atomarray_getatoms(groups, &count, &av);
    std::string out;
    size_t at = 0;
    for (size_t i = 0; i + 1 < refs.positions.size(); i += 2) {
        size_t from = (size_t)refs.positions[i].value.w_long;
        size_t to = (size_t)refs.positions[i + 1].value.w_long;
        out.append(subst, at, from - at);
        at = to;
        long d = subst[from + 1] - '0';
        if (d == 0)
            continue;
        if (d > count) {
            error("only %ld backreferences in result\n", count);
            return out;
        }
        append_atom_text(out, av[d - 1]);
    }
    out.append(subst, at, std::string::npos);
    return out;
}

t_string* substitute(t_kivpcre* x, const char* text, const Found& f)
{
    if (f.positions.size() % 2) {
        object_error(&x->ob, "substring result array malformed\n");
        return nullptr;
    }
    const std::string subst = string_getptr(x->substitution);
    std::string out;
    size_t at = 0;
    size_t m = 0;  // index into the matches: a text atom, maybe its groups after it
    for (size_t i = 0; i < f.positions.size(); i += 2) {
        size_t from = (size_t)f.positions[i].value.w_long;
        size_t to = (size_t)f.positions[i + 1].value.w_long;
        t_atomarray* groups = nullptr;
        if (m + 1 < f.matches.size() && f.matches[m + 1].type == A_OBJ) {
            groups = (t_atomarray*)f.matches[m + 1].value.w_obj;
            m += 2;
        } else {
            m += 1;
        }
        out.append(text + at, from - at);
        out += expand(x, subst, groups);
        at = to;
    }
    out += text + at;
    return string_new(out.c_str());
}

void* kivpcre_new(const char* pattern, const char* substitution)
{
    auto* x = (t_kivpcre*)object_alloc(s_kivpcre_class);
    if (!x)
        return nullptr;
    if (pattern) {
        kivpcre_set(x, pattern);
        if (substitution)
            kivpcre_set_substitution_string(x, substitution);
    }
    return x;
}

void kivpcre_free(t_kivpcre* x)
{
    free_compiled((pcre*&)x->pattern, x->study);
    free_compiled((pcre*&)x->refpattern, x->refstudy);
    if (x->substitution)
        object_free(x->substitution);
}

// A debugging aid: posts the symbols of a matches array, nested ones too.
[[maybe_unused]] void kivpcre_postmatches(t_atomarray* matches)
{
    long count = 0;
    t_atom* av = nullptr;
    if (!matches || atomarray_getatoms(matches, &count, &av))
        return;
    for (long i = 0; i < count; i++) {
        if (av[i].type == A_SYM)
            post("%s", av[i].value.w_sym->name);
        else if (av[i].type == A_OBJ)
            kivpcre_postmatches((t_atomarray*)av[i].value.w_obj);
    }
}

}  // namespace

extern "C" long kivpcre_init(void)
{
    if (s_kivpcre_class)
        return 0;
    t_class* c = class_new("kivpcre", (method)kivpcre_new, (method)kivpcre_free,
                           (long)sizeof(t_kivpcre), nullptr, A_CANT, 0);
    if (!c)
        return 0;
    class_addmethod(c, (method)kivpcre_set, "set", A_CANT, 0);
    class_addmethod(c, (method)kivpcre_set_substitution_string, "set_substitution_string", A_CANT,
                    0);
    class_addmethod(c, (method)kivpcre_execute, "execute", A_CANT, 0);
    class_register(gensym("nobox"), c);
    s_kivpcre_class = c;
    return 0;
}

extern "C" unsigned long kivpcre_matchlimit(void) { return kMatchLimit; }

extern "C" unsigned long kivpcre_recursionlimit(void) { return kStackBudget / frame_size(); }

extern "C" void kivpcre_set(t_kivpcre* x, const char* pattern)
{
    if (!x || !pattern)
        return;
    pcre* p = nullptr;
    pcre_extra* s = nullptr;
    if (!compile(x, pattern, &p, &s))
        return;
    free_compiled((pcre*&)x->pattern, x->study);
    x->pattern = p;
    x->study = s;
}

extern "C" void kivpcre_set_substitution_string(t_kivpcre* x, const char* text)
{
    if (!x)
        return;
    t_string* s = string_new(text ? text : "");
    if (!s)
        return;
    if (x->substitution)
        object_free(x->substitution);
    x->substitution = s;
}

extern "C" long kivpcre_findall(t_kivpcre* x, const char* text, t_atomarray** positions,
                                t_atomarray** matches)
{
    if (positions)
        *positions = nullptr;
    if (matches)
        *matches = nullptr;
    if (!x || !x->pattern || !text)
        return -1;
    Found f;
    int rc = find_all(x, (pcre*)x->pattern, x->study, text, f, true);
    if (rc < 0) {
        free_atoms(f.matches);
        return rc;
    }
    if (positions)
        *positions = to_array(f.positions);
    if (matches)
        *matches = to_array(f.matches);
    else
        free_atoms(f.matches);
    return 0;
}

extern "C" long kivpcre_execute(t_kivpcre* x, const char* text, t_atomarray** matches,
                                t_string** result)
{
    if (!x || !x->pattern || !text || !matches)
        return -1;
    Found f;
    int rc = find_all(x, (pcre*)x->pattern, x->study, text, f, true);
    if (rc < 0) {
        free_atoms(f.matches);
        return rc;
    }
    if (x->substitution && result) {
        t_string* out = substitute(x, text, f);
        if (!out) {
            free_atoms(f.matches);
            return -1;
        }
        *result = out;
    }
    *matches = to_array(f.matches);
    return *matches ? 0 : -1;
}
