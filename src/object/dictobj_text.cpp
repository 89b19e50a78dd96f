// dictobj_text.cpp: dictionaries to and from atom lists and the compact
// text of keys, colons and values (a : 1 b : x y), which goes through JSON.

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kiv/atom_format.h"
#include "kiv/dictobj.h"
#include "kiv/kernel.h"
#include "object/dictionary_internal.h"
#include "object/json_internal.h"

namespace {

// ---- flattening ----

struct Flat {
    // May start out as the caller's own block, and can move whenever flat_push grows it.
    t_atom* atoms;
    long count;
    // Counted in atoms, not bytes.
    long capacity;
    // Stays set once growing has failed: later pushes do nothing, so flatten can run to its end
    // without checking each push.
    bool failed;
};

// Appends a copy of the atom, doubling the room when it is full: 16, 32, 64 and so on. Objects
// inside atoms are not retained, so the finished list must not be used after the dictionary that
// owns them is gone.
void flat_push(Flat* f, const t_atom* a)
{
    if (f->failed)
        return;
    if (f->count == f->capacity) {
        long grown = f->capacity ? f->capacity * 2 : 16;
        auto* p = (t_atom*)(f->atoms ? sysmem_resizeptr(f->atoms, grown * sizeof(t_atom))
                                     : sysmem_newptr(grown * sizeof(t_atom)));
        if (!p) {
            f->failed = true;
            return;
        }
        f->atoms = p;
        f->capacity = grown;
    }
    f->atoms[f->count++] = *a;
}

void flat_sym(Flat* f, const char* text)
{
    t_atom a;
    atom_setsym(&a, gensym(text));
    flat_push(f, &a);
}

// Nested dictionaries recurse; a chain deep enough to matter was refused
// by the readers that made it.
void flatten(Flat* f, const t_dictionary* d)
{
    // Keys come out in the order they were first set. A dictionary with a = 1 and b holding c = 2
    // flattens to the ten atoms a : 1 b : { c : 2 }, the same form that compact_to_json reads
    // back.
    long n = 0;
    t_symbol** keys = nullptr;
    if (dictionary_getkeys_ordered(d, &n, &keys) || !keys)
        return;
    for (long i = 0; i < n; i++) {
        long ac = 0;
        t_atom* av = nullptr;
        if (dictionary_getatoms(d, keys[i], &ac, &av) || ac < 1 || !av)
            continue;
        t_atom k;
        atom_setsym(&k, keys[i]);
        flat_push(f, &k);
        flat_sym(f, ":");
        // Only a dictionary that is the whole value is written out between braces. One inside a
        // longer list is pushed as a plain object atom.
        if (ac == 1 && av[0].type == A_OBJ && av[0].value.w_obj &&
            object_classname(av[0].value.w_obj) == gensym("dictionary")) {
            flat_sym(f, "{");
            flatten(f, (const t_dictionary*)av[0].value.w_obj);
            flat_sym(f, "}");
        } else {
            for (long j = 0; j < ac; j++)
                flat_push(f, av + j);
        }
    }
    dictionary_freekeys((t_dictionary*)d, n, keys);
}

// ---- compact text ----

struct Token {
    std::string text;
    // Keeps text from quotes apart from syntax: a quoted ":" or "{" is not a mark, and a quoted 12
    // stays a string when it is a lone value.
    bool quoted;
};

bool is_mark(const Token& t, char c) { return !t.quoted && t.text.size() == 1 && t.text[0] == c; }

// Marks need no spaces around them: a:1 and a : 1 both give the three tokens a, : and 1. Only the
// space character separates words, so a tab or newline stays part of its word.
std::vector<Token> tokenize(const char* s)
{
    std::vector<Token> out;
    std::string cur;
    // Tells whether a token has begun, which cur alone cannot: "" must give an empty quoted token,
    // while two spaces in a row must give none.
    bool pending = false;
    bool inquote = false;
    auto flush = [&](bool quoted) {
        if (pending)
            out.push_back({cur, quoted});
        cur.clear();
        pending = false;
    };
    for (; *s; s++) {
        char c = *s;
        if (inquote) {
            if (c == '"') {
                flush(true);
                inquote = false;
            } else {
                cur += c;
            }
        } else if (c == ' ') {
            flush(false);
        } else if (c == ':' || c == '{' || c == '}') {
            flush(false);
            out.push_back({std::string(1, c), false});
        } else if (c == '"') {
            flush(false);
            inquote = true;
            pending = true;
        } else {
            cur += c;
            pending = true;
        }
    }
    // Ends the last word. A quote that was never closed runs to the end of the text and still
    // counts as quoted.
    flush(inquote);
    return out;
}

// JSON needs quotes, backslashes and control characters escaped, or a value
// holding one gives text the reader refuses or reads as something else.
void put_quoted(std::string& out, const std::string& text)
{
    out += '"';
    // The bytes are read as unsigned, or those of 0x80 and up in UTF-8 text could turn negative
    // and be taken for control characters below 0x20.
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (c < 0x20) {
                char esc[8];
                snprintf_zero(esc, sizeof esc, "\\u%04x", c);
                out += esc;
            } else {
                out += (char)c;
            }
        }
    }
    out += '"';
}

// Digits with at most one point, and a leading minus in a longer token. An
// empty token or one without a digit is no number: bare, it would leave the
// JSON without a value.
bool lone_number(const std::string& t)
{
    // The minus is skipped only when something follows it, so a lone "-" fails in the loop.
    // "-12.5" passes, while "1.2.3" fails on its second point.
    size_t i = t.size() >= 2 && t[0] == '-' ? 1 : 0;
    int points = 0;
    bool digit = false;
    for (; i < t.size(); i++) {
        if (t[i] == '.')
            points++;
        else if (t[i] >= '0' && t[i] <= '9')
            digit = true;
        else
            return false;
    }
    return digit && points <= 1;
}

bool all_digits(const std::string& t)
{
    if (t.empty())
        return false;
    for (char c : t)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// A float with its point, read whole: strtod alone would pass "1.5x" or hex.
bool point_number(const std::string& t)
{
    if (t.find('.') == std::string::npos)
        return false;
    // This filter turns away hex, "inf" and "nan", which strtod accepts. The end check below
    // catches what the filter lets through, such as "1.5-2", where strtod stops at the second
    // minus.
    for (char c : t)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return false;
    char* end = nullptr;
    strtod(t.c_str(), &end);
    return end && *end == 0 && end != t.c_str();
}

// Beyond this, brace groups are written as strings rather than recursing.
constexpr int kMaxNesting = 256;

std::string compact_to_json(const std::vector<Token>& tokens, int depth);

// True when the opening brace at from is closed by the very last token. { a : 1 } { b : 2 } starts
// and ends with braces too, but its depth is back at 0 after the first group, so it is no single
// group.
bool one_group(const std::vector<Token>& v, size_t from, size_t to)
{
    if (to - from < 2 || !is_mark(v[from], '{') || !is_mark(v[to - 1], '}'))
        return false;
    int d = 0;
    for (size_t i = from; i < to; i++) {
        if (is_mark(v[i], '{'))
            d++;
        else if (is_mark(v[i], '}'))
            d--;
        if (d == 0 && i + 1 < to)
            return false;
    }
    return d == 0;
}

// Writes the JSON for tokens from up to, but not including, to. Each way out ends in a comma and
// one whitespace character, and compact_to_json relies on that when it cuts the last two
// characters.
void put_value(std::string& out, const std::vector<Token>& v, size_t from, size_t to, int depth)
{
    // The last value of a nested text runs into the closing braces of the
    // groups around it; they are not part of the value.
    long net = 0;
    // For { b : 1 } converted as a group, the value of b arrives as the two tokens 1 and }. The
    // sum is -1, so one brace is dropped and 1 is left. A value that is itself a balanced group
    // sums to 0 and keeps its braces.
    for (size_t i = from; i < to; i++)
        net += is_mark(v[i], '{') ? 1 : is_mark(v[i], '}') ? -1 : 0;
    while (net < 0 && to > from && is_mark(v[to - 1], '}')) {
        to--;
        net++;
    }
    size_t n = to - from;
    // A key without a value gets the string "*", which dictobj_validate accepts as a match for any
    // value when it stands in a schema.
    if (n == 0) {
        out += "\"*\",\n";
        return;
    }
    // A lone token is written without list brackets. It goes bare only when it is an unquoted
    // number, so words such as true or null become strings.
    if (n == 1) {
        if (lone_number(v[from].text) && !v[from].quoted)
            out += v[from].text;
        else
            put_quoted(out, v[from].text);
        out += ",\n";
        return;
    }
    if (depth < kMaxNesting && one_group(v, from, to)) {
        // Converted whole, braces included: the outer brace is the first
        // token, which the entry scan passes over.
        std::vector<Token> group(v.begin() + (long)from, v.begin() + (long)to);
        out += compact_to_json(group, depth + 1);
        out += ", ";
        return;
    }
    while (to > from && is_mark(v[to - 1], '}'))
        to--;
    size_t kept = to - from;
    std::string items;
    for (size_t i = from; i < to; i++) {
        const Token& t = v[i];
        items += '\t';
        // Decided item by item, so x 1 2.5 becomes [ "x", 1, 2.5 ].
        bool bare = !t.quoted && t.text.find(' ') == std::string::npos &&
                    t.text.find('"') == std::string::npos &&
                    (point_number(t.text) || all_digits(t.text));
        if (bare)
            items += t.text;
        else
            put_quoted(items, t.text);
        items += ", ";
    }
    if (items.size() >= 2)
        items.resize(items.size() - 2);
    // Counted again after the closing braces were dropped: although at least two tokens came in,
    // one or none may be left here.
    if (kept >= 2)
        out += "[ " + items + " ],\n";
    else if (kept == 1)
        out += items + " ,\n";
    else
        out += "[ ],\n";
}

// Finds the colons outside inner braces first, then takes the token before each as a key and what
// follows as its value. For a : 1 b : x y the colons are tokens 1 and 4, so a gets token 2 and b
// gets tokens 5 and 6.
std::string compact_to_json(const std::vector<Token>& tokens, int depth)
{
    std::vector<size_t> colons;
    int d = 0;
    // Starts at 1 because a colon needs a key before it, and because this passes over the outer
    // brace of a group. Its entries are thus seen at depth 0, just like those of text without
    // braces.
    for (size_t i = 1; i < tokens.size(); i++) {
        if (is_mark(tokens[i], '{'))
            d++;
        else if (is_mark(tokens[i], '}'))
            d--;
        else if (d == 0 && is_mark(tokens[i], ':'))
            colons.push_back(i);
    }
    std::string out = "{\n";
    for (size_t k = 0; k < colons.size(); k++) {
        size_t c = colons[k];
        // The value stops one token short of the next colon, since that token is the next key.
        // With two colons in a row this would fall before the value's start, and the unsigned
        // length in put_value would wrap, so the end is raised to give an empty value.
        size_t end = k + 1 < colons.size() ? colons[k + 1] - 1 : tokens.size();
        if (end < c + 1)
            end = c + 1;
        out += '\t';
        put_quoted(out, tokens[c - 1].text);
        out += " : ";
        put_value(out, tokens, c + 1, end, depth);
    }
    out.resize(out.size() >= 2 ? out.size() - 2 : 0);
    out += "\n}\n";
    return out;
}

}  // namespace

// *argc and *argv are read as well as written, so both must be set before the call. With *argc at
// 0 or *argv null a new block is made; otherwise *argv must be a sysmem block, which may be
// resized and moved.
extern "C" KIV_API t_kiv_err dictobj_dictionarytoatoms(const struct _dictionary* d, long* argc,
                                                       t_atom** argv)
{
    if (!d || !argc || !argv)
        return -1;
    Flat f = {nullptr, 0, 0, false};
    if (*argc > 0 && *argv) {
        f.atoms = *argv;
        // The room comes from the block's real size, not from *argc, which only signals that a
        // block was given. With 16-byte atoms, a 256-byte block takes 16 before it has to grow.
        f.capacity = (long)(sysmem_ptrsize(*argv) / sizeof(t_atom));
    }
    flatten(&f, d);
    // A dictionary that yields no atoms ends here too, so an empty one returns -1 with *argc at 0.
    if (f.failed || f.count == 0 || !f.atoms) {
        *argc = 0;
        return -1;
    }
    *argc = f.count;
    *argv = f.atoms;
    return 0;
}

// The caller frees *json with sysmem_freeptr. jsonsize may be null and does not count the
// terminator. A null str is treated as empty text, and -4 means the block could not be made.
extern "C" KIV_API t_kiv_err dictobj_jsonfromstring(long* jsonsize, char** json, const char* str)
{
    if (!json)
        return -1;
    std::string text = compact_to_json(tokenize(str ? str : ""), 0);
    char* block = (char*)sysmem_newptr((long)text.size() + 1);
    if (!block)
        return -4;
    memcpy(block, text.c_str(), text.size() + 1);
    *json = block;
    if (jsonsize)
        *jsonsize = (long)text.size();
    return 0;
}

extern "C" KIV_API t_kiv_err dictobj_dictionaryfromstring(struct _dictionary** d, const char* str,
                                                          int str_is_already_json,
                                                          char* errorstring)
{
    if (!d || !str)
        return -2;
    // *d must be null or a dictionary the caller can give up, as it is freed before str is even
    // read. A later failure therefore leaves *d null, and str must not point into memory owned by
    // the old dictionary.
    if (*d) {
        object_free(*d);
        *d = nullptr;
    }
    // Stays null when str is already JSON, so only text converted here is freed and str remains
    // the caller's.
    char* converted = nullptr;
    const char* text = str;
    long length = (long)strlen(str);
    if (!str_is_already_json) {
        if (dictobj_jsonfromstring(&length, &converted, str))
            return -1;
        text = converted;
    }
    // Must come before object_new, which looks the class up by name.
    jsonreader_initclass();
    auto* reader = (t_jsonreader*)object_new(gensym("nobox"), gensym("jsonreader"));
    if (!reader) {
        sysmem_freeptr(converted);
        return -1;
    }
    t_atom result;
    atom_setobj(&result, nullptr);
    long rc = jsonreader_parse_len(reader, text, length, &result);
    if (rc) {
        // errorstring is written only when the parse itself fails. The other error returns leave
        // it untouched, so a caller who wants to show it should clear it first.
        if (errorstring)
            jsonreader_errorstring(reader, text, errorstring);
        else
            cpost("dict_dictionaryfromstring(): json parsing failed to produce dictionary \n");
    } else if (result.type == A_OBJ && result.value.w_obj) {
        // A top level that is not a dictionary is freed and *d stays null although 0 is returned,
        // so callers have to test *d as well as the result.
        if (object_classname(result.value.w_obj) == gensym("dictionary"))
            *d = (t_dictionary*)result.value.w_obj;
        else
            object_free(result.value.w_obj);
    }
    object_free(reader);
    sysmem_freeptr(converted);
    return rc;
}

// Goes from atoms to text, to JSON, to a dictionary, and so takes the form that
// dictobj_dictionarytoatoms writes. As in dictobj_dictionaryfromstring, a dictionary already in *d
// is freed.
extern "C" KIV_API t_kiv_err dictobj_dictionaryfromatoms(struct _dictionary** d, const long argc,
                                                         const t_atom* argv)
{
    char* text = nullptr;
    long size = 0;
    if (argc > 0 && argv)
        atom_gettext(argc, (t_atom*)argv, &size, &text, 0);
    t_kiv_err err = dictobj_dictionaryfromstring(d, text ? text : "", 0, nullptr);
    sysmem_freeptr(text);
    return err;
}

// Walks the schema's keys only, so extra keys in the candidate do no harm. Values are compared,
// not just types: with a : 1 in the schema, a : 1 passes and a : 2 fails.
extern "C" KIV_API long dictobj_validate(const struct _dictionary* schema,
                                         const struct _dictionary* candidate)
{
    if (!schema || !candidate)
        return 0;
    long n = 0;
    t_symbol** keys = nullptr;
    if (dictionary_getkeys_ordered(schema, &n, &keys))
        return 0;
    long ok = 1;
    for (long i = 0; i < n && ok; i++) {
        long pc = 0, cc = 0;
        t_atom *pv = nullptr, *cv = nullptr;
        dictionary_getatoms(schema, keys[i], &pc, &pv);
        if (dictionary_getatoms(candidate, keys[i], &cc, &cv) || cc < 1) {
            ok = 0;
            break;
        }
        if (pc >= 1 && pv[0].type == A_SYM && pv[0].value.w_sym == gensym("*"))
            continue;
        // The candidate may hold more atoms than the schema but not fewer: a : 1 in the schema
        // also accepts a : 1 2, because the loop below compares only the first pc atoms.
        if (cc < pc) {
            ok = 0;
            break;
        }
        for (long j = 0; j < pc; j++) {
            // Types must agree, so an integer 1 does not match a float 1.0. Comparing the raw
            // value means symbols and objects match by pointer. Floats get a second chance by
            // number, since 0.0 and -0.0 are equal but differ in their bits.
            if (pv[j].type != cv[j].type || memcmp(&pv[j].value, &cv[j].value, sizeof pv[j].value)) {
                if (!(pv[j].type == A_FLOAT && cv[j].type == A_FLOAT &&
                      pv[j].value.w_float == cv[j].value.w_float)) {
                    ok = 0;
                    break;
                }
            }
        }
    }
    if (keys)
        dictionary_freekeys((t_dictionary*)schema, n, keys);
    return ok;
}
