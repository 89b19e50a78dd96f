// message_text.cpp: the lexer that turns message text into atoms (current
// rules and the older ones old-format patchers need), and the escaping and
// quoting that let the text writers' symbols read back as the same atoms.

#include "kernel/message_text_internal.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kernel/atoms_internal.h"
#include "kiv/symbols.h"

namespace {

constexpr long kTokenLongest = READATOM_BUFSIZE - 1;

std::atomic<long> s_cmdlex_oldreadatom{0};

// A NUL byte counts as white space: no symbol can hold one, and a text
// handed over with its terminator counted must not end in an empty symbol.
bool lex_iswhite(char c)
{
    return c == 0 || c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool lex_isdigit(char c) { return c >= '0' && c <= '9'; }

bool lex_ishexletter(char c) { return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// An argument marker alone: the lead character and one digit, nothing after
// it. The lexer, the typed-text conversion and the insertion of "#" forms all
// ask this, so a word such as "#1foo.aif" is never taken for an argument by
// one of them while another keeps it a word. The digit, or -1.
int lone_marker(const char* name, char lead)
{
    if (name[0] != lead || !lex_isdigit(name[1]) || name[2])
        return -1;
    return name[1] - '0';
}

enum class NumberKind { none, decimal, hex, floating };

NumberKind number_kind(const char* token)
{
    const char* p = token;
    bool hex = p[0] == '0' && p[1] == 'x';
    if (hex)
        p += 2;
    else if (*p == '-')
        p++;
    if (!*p)
        return NumberKind::none;  // "-", "0x"
    int points = 0;
    for (; *p; p++) {
        if (*p == '.')
            points++;
        else if (!lex_isdigit(*p) && !(hex && lex_ishexletter(*p)))
            return NumberKind::none;
    }
    if (points == 0)
        return hex ? NumberKind::hex : NumberKind::decimal;
    if (points == 1 && std::strcmp(token, ".") != 0)
        return NumberKind::floating;
    return NumberKind::none;
}

// Integers beyond 64 bits become floats, so their size survives.
void number_read(const char* token, NumberKind kind, t_atom* out)
{
    char* end = nullptr;
    errno = 0;
    if (kind == NumberKind::decimal) {
        long long v = std::strtoll(token, &end, 10);
        if (errno != ERANGE) {
            atom_setlong(out, v);
            return;
        }
    } else if (kind == NumberKind::hex) {
        unsigned long long v = std::strtoull(token, &end, 16);
        if (errno != ERANGE) {
            atom_setlong(out, static_cast<t_atom_long>(v));
            return;
        }
    }
    double d = text_todouble(token, &end);
    atom_setfloat(out, end == token ? 0.0 : d);  // "-." holds no digit
}

// Steps 6 to 9 of both rule sets: dollar forms, numbers, else a symbol.
short token_toatom(const char* token, long n, bool dollar_first, t_atom* out)
{
    if (n == 0)
        return 0;
    if (dollar_first && lex_isdigit(token[1])) {
        int digit = lone_marker(token, '$');
        if (digit >= 0) {
            out->type = A_DOLLAR;
            out->value.w_long = digit;
            return 1;
        }
        if (!(token[2] >= '1' && token[2] <= '9')) {
            out->type = A_DOLLSYM;
            out->value.w_sym = gensym(token + 1);
            return 1;
        }
    }
    NumberKind kind = number_kind(token);
    if (kind != NumberKind::none)
        number_read(token, kind, out);
    else
        atom_setsym(out, gensym(token));
    return 1;
}

struct LexInput {
    const char* text;
    long len;
    long pos;
};

bool lex_begin(char*& buffer, char** text, long* pos, long len, t_atom* out, LexInput& in)
{
    if (!text || !*text || !pos || !out || *pos < 0 || len <= 0)
        return false;
    // A caller without a buffer gets this thread's own.
    if (!buffer)
        buffer = text_scratch(TEXT_SCRATCH_LEX);
    if (!buffer)
        return false;
    in = {*text, len, *pos};
    while (in.pos < in.len && lex_iswhite(in.text[in.pos]))
        in.pos++;
    *pos = in.pos;
    return in.pos < in.len;
}

}  // namespace

extern "C" short readatom_new_flags(char* buffer, char** text, long* pos, long len, t_atom* out,
                                    int flags)
{
    LexInput in;
    if (!lex_begin(buffer, text, pos, len, out, in))
        return 0;
    const bool comma_sep = !(flags & READATOM_COMMA_ORDINARY);
    const bool semi_sep = !(flags & READATOM_SEMI_ORDINARY);
    char c = in.text[in.pos];
    if ((c == ';' && semi_sep) || (c == ',' && comma_sep)) {
        out->type = c == ';' ? A_SEMI : A_COMMA;
        out->value.w_long = 0;
        *pos = in.pos + 1;
        return 1;
    }
    const bool dollar_first = c == '$';
    bool in_quote = false, quoted = false;
    long n = 0;
    long p = in.pos;
    while (p < in.len && n < kTokenLongest) {
        c = in.text[p];
        if (c == '\\') {
            p++;
            if (p < in.len)
                buffer[n++] = in.text[p++];
            continue;
        }
        if (c == '"') {
            if (in_quote)
                quoted = true;
            in_quote = !in_quote;
            p++;
            continue;
        }
        if (!in_quote && (lex_iswhite(c) || (c == ';' && semi_sep) || (c == ',' && comma_sep)))
            break;
        buffer[n++] = c;
        p++;
    }
    buffer[n] = 0;
    *pos = p;
    if (quoted) {
        atom_setsym(out, gensym(buffer));
        return 1;
    }
    return token_toatom(buffer, n, dollar_first, out);
}

extern "C" short readatom_old(char* buffer, char** text, long* pos, long len, t_atom* out)
{
    LexInput in;
    if (!lex_begin(buffer, text, pos, len, out, in))
        return 0;
    char c = in.text[in.pos];
    if (c == ';' || c == ',') {
        out->type = c == ';' ? A_SEMI : A_COMMA;
        out->value.w_long = 0;
        *pos = in.pos + 1;
        return 1;
    }
    const bool dollar_first = c == '$';
    bool in_quote = false, quote_white = false, quotes_kept = false;
    long quote_at = 0;  // where the open stretch's quote sits in the token
    long n = 0;
    long p = in.pos;
    bool ended_by_separator = false;
    while (p < in.len && n < kTokenLongest) {
        c = in.text[p];
        if (c == '\\') {
            p++;
            if (p < in.len)
                buffer[n++] = in.text[p++];
            continue;
        }
        if (c == ';' || c == ',') {
            ended_by_separator = true;
            break;
        }
        if (c == '"') {
            p++;
            if (!in_quote) {
                in_quote = true;
                quote_white = false;
                quote_at = n;
                buffer[n++] = '"';
            } else {
                in_quote = false;
                if (quote_white) {
                    std::memmove(buffer + quote_at, buffer + quote_at + 1,
                                 static_cast<size_t>(n - quote_at - 1));
                    n--;
                } else if (n < kTokenLongest) {
                    buffer[n++] = '"';
                    quotes_kept = true;
                }
            }
            continue;
        }
        if (lex_iswhite(c)) {
            if (!in_quote)
                break;
            quote_white = true;
        }
        buffer[n++] = c;
        p++;
    }
    if (in_quote) {
        // An unclosed stretch keeps no quote, so "12 still reads as a number.
        std::memmove(buffer + quote_at, buffer + quote_at + 1, static_cast<size_t>(n - quote_at - 1));
        n--;
        if (ended_by_separator && !quotes_kept && p > 0 && in.text[p - 1] == '"' &&
            n < kTokenLongest)
            buffer[n++] = ' ';
    }
    buffer[n] = 0;
    *pos = p;
    return token_toatom(buffer, n, dollar_first, out);
}

extern "C" short readatom_flags(char* buffer, char** text, long* pos, long len, t_atom* out,
                                int flags)
{
    if (s_cmdlex_oldreadatom.load(std::memory_order_relaxed))
        return readatom_old(buffer, text, pos, len, out);
    return readatom_new_flags(buffer, text, pos, len, out, flags);
}

extern "C" KIV_API short readatom(char* buffer, char** text, long* pos, long len, t_atom* out)
{
    return readatom_flags(buffer, text, pos, len, out, 0);
}

extern "C" long cmdlex_setoldreadatom(long on)
{
    return s_cmdlex_oldreadatom.exchange(on ? 1 : 0);
}

extern "C" short strtoatoms(char* text, short* count, t_atom* atoms)
{
    if (!count)
        return 0;
    *count = 0;
    if (!text || !atoms)
        return 0;
    char* token = text_scratch(TEXT_SCRATCH_TOATOMS);
    if (!token)
        return 0;
    char* p = text;
    long pos = 0;
    long len = static_cast<long>(std::strlen(text));
    short result = 0;
    // The count is 16-bit: stop where it can no longer say how many were read.
    while (*count < SHRT_MAX && (result = readatom(token, &p, &pos, len, atoms + *count)) != 0)
        (*count)++;
    return result;
}

extern "C" void text_toatoms(char* text, short* count, t_atom* atoms)
{
    strtoatoms(text, count, atoms);
}

extern "C" void textToAtoms(char* text, short* count, t_atom* atoms)
{
    strtoatoms(text, count, atoms);
}

// ---- escaping and quoting ----

extern "C" long slash_flags(char* out, const char* text, long flags)
{
    if (!out || !text)
        return 0;
    if (text[0] == '$' && text[1] >= '1' && text[1] <= '9') {
        out[0] = '\\';
        std::strcpy(out + 1, text);
        return 1;
    }
    auto special = [flags](char c) {
        return (c == ';' && !(flags & READATOM_SEMI_ORDINARY)) ||
               (c == ',' && !(flags & READATOM_COMMA_ORDINARY)) || c == '"' || c == '\\';
    };
    const char* p = text;
    while (*p && !special(*p))
        p++;
    if (!*p)
        return 0;
    char* o = out;
    for (p = text; *p; p++) {
        if (special(*p))
            *o++ = '\\';
        *o++ = *p;
    }
    *o = 0;
    return 1;
}

extern "C" long slash(char* out, const char* text) { return slash_flags(out, text, 0); }

extern "C" void requote(char* text)
{
    if (!text)
        return;
    // Not only a blank: any white space would split the word, and the empty
    // text or any text the lexer reads as a number (hex and "-." too) would
    // not come back as the same symbol.
    bool must = text[0] == 0 || number_kind(text) != NumberKind::none;
    for (const char* p = text; *p && !must; p++)
        must = lex_iswhite(*p);
    if (!must)
        return;
    char* built = text_scratch(TEXT_SCRATCH_QUOTE);
    if (!built)
        return;
    long n = 0;
    built[n++] = '"';
    for (const char* p = text; *p && n < READATOM_BUFSIZE - 2; p++) {
        if (*p == '\\') {
            if (!p[1])
                break;
            if (p[1] == '"' || p[1] == '\\') {
                if (n + 2 > READATOM_BUFSIZE - 2)
                    break;
                built[n++] = '\\';
            }
            p++;
        }
        built[n++] = *p;
    }
    built[n++] = '"';
    built[n] = 0;
    std::memcpy(text, built, static_cast<size_t>(n + 1));
}

namespace {

// The name with every backslash dropped and the character after it kept.
t_symbol* unescaped(const char* name)
{
    if (!std::strchr(name, '\\'))
        return gensym(name);
    std::string out;
    out.reserve(std::strlen(name));
    for (const char* p = name; *p && out.size() < static_cast<size_t>(kTokenLongest); p++) {
        if (*p == '\\') {
            if (!p[1])
                break;
            p++;
        }
        out += *p;
    }
    return gensym(out.c_str());
}

}  // namespace

extern "C" void unslash(t_symbol** s)
{
    if (s && *s && std::strchr((*s)->name, '\\'))
        *s = unescaped((*s)->name);
}

extern "C" void dollarprocess(const char* name, t_atom* a)
{
    if (!name || !a)
        return;
    if (name[0] == '$' && name[1] >= '1' && name[1] <= '9') {
        if (int digit = lone_marker(name, '$'); digit >= 0) {
            a->type = A_DOLLAR;
            a->value.w_long = digit;
            return;
        }
        if (!(name[2] >= '1' && name[2] <= '9')) {
            a->type = A_DOLLSYM;
            a->value.w_sym = unescaped(name + 1);
            return;
        }
    }
    atom_setsym(a, unescaped(name));
}

// Only "#" and one digit are an argument. Longer words stay symbols: the
// insertion's callers hand it names of files, ports and menu items, and
// "#1foo.aif" read as argument 1 followed by "foo.aif" would be written out
// and read back as another name.
extern "C" void dollarprocess2(const char* name, t_atom* a)
{
    int digit = name && a ? lone_marker(name, '#') : -1;
    if (digit < 0)
        return;
    a->type = A_DOLLAR;
    a->value.w_long = digit;
}
