// sprintf.cpp: the outside box class "sprintf". Its argument is a
// printf-like format, which comes from patcher files (a parameter's custom
// units), so the class parses it itself and never hands it to the C
// library: each %d, %i or %ld takes an integer, %f, %e or %g a float and %s
// a symbol, with the flags that conversion allows and a width and precision
// of at most 64; %% is a percent sign. Anything else (%n, %p, %x, a '*',
// a positional argument) makes no object. "getargs" gives one typed atom
// per conversion; "eval" fills an output text of 4,096 bytes from atoms.

#include <cstring>

#include "kiv/atom_format.h"
#include "kiv/atoms.h"
#include "kiv/bundle.h"
#include "kiv/classes.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/post.h"
#include "kiv/strings.h"
#include "kiv/symbols.h"

namespace {

constexpr long kOutputSize = 4096;
constexpr long kFieldMost = 64;
constexpr long kFormatLongest = 4096;

enum Kind : char { kText = 0, kInt = 'i', kFloat = 'f', kSymbol = 's' };

// One piece of the format: literal text (start and length in the format)
// or one conversion with its spec rebuilt from the parts that passed.
struct Piece {
    Kind kind;
    long start;
    long length;
    char spec[16];
};

struct t_sprintf {
    t_object ob;
    char* format;
    Piece* pieces;
    long npieces;
    long nargs;
};

t_class* s_sprintf_class = nullptr;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads a field of digits (width or precision); false when it is over the
// limit or names a positional argument.
bool read_field(const char* f, long* i, long* value)
{
    long v = 0;
    while (is_digit(f[*i])) {
        v = v * 10 + (f[*i] - '0');
        if (v > kFieldMost)
            return false;
        (*i)++;
    }
    *value = v;
    return f[*i] != '$';
}

// Parses one conversion after its '%'; false for anything not allowed.
bool parse_conversion(const char* f, long* i, Piece* p)
{
    char flags[8] = "";
    long nflags = 0;
    while (f[*i] && std::strchr("-+ #0", f[*i])) {
        // C takes a flag given twice as given once.
        if (!std::strchr(flags, f[*i])) {
            flags[nflags++] = f[*i];
            flags[nflags] = 0;
        }
        (*i)++;
    }
    if (f[*i] == '*')
        return false;
    long width = -1, precision = -1;
    if (is_digit(f[*i]) && !read_field(f, i, &width))
        return false;
    if (f[*i] == '.') {
        (*i)++;
        if (f[*i] == '*')
            return false;
        if (!read_field(f, i, &precision))
            return false;
    }
    bool lng = false;
    if (f[*i] == 'l') {
        lng = true;
        (*i)++;
    }
    char conv = f[*i];
    const char* allowed = nullptr;
    switch (conv) {
    case 'd':
    case 'i':
        p->kind = kInt;
        allowed = "-+ 0";
        break;
    case 'f':
    case 'e':
    case 'g':
        p->kind = lng ? kText : kFloat;
        allowed = "-+ #0";
        break;
    case 's':
        p->kind = lng ? kText : kSymbol;
        allowed = "-";
        break;
    default:
        return false;
    }
    if (p->kind == kText)
        return false;
    for (long k = 0; k < nflags; k++)
        if (!std::strchr(allowed, flags[k]))
            return false;
    (*i)++;
    // Rebuilt from what was read, so only these forms ever reach the
    // formatter, each with an argument of its own type.
    char w[8] = "", pr[8] = "";
    if (width >= 0)
        snprintf_zero(w, sizeof w, "%ld", width);
    if (precision >= 0)
        snprintf_zero(pr, sizeof pr, ".%ld", precision);
    const char* length = p->kind == kInt ? "ll" : "";
    snprintf_zero(p->spec, sizeof p->spec, "%%%s%s%s%s%c", flags, w, pr, length,
                  p->kind == kInt ? 'd' : conv);
    return true;
}

// Splits the format into pieces; false when it holds anything not allowed.
bool parse(t_sprintf* x)
{
    const char* f = x->format;
    long n = (long)std::strlen(f);
    x->pieces = (Piece*)sysmem_newptrclear(sizeof(Piece) * (unsigned long)(n + 1));
    if (!x->pieces)
        return false;
    long i = 0;
    while (i < n) {
        Piece* p = x->pieces + x->npieces;
        if (f[i] != '%') {
            p->kind = kText;
            p->start = i;
            while (i < n && f[i] != '%')
                i++;
            p->length = i - p->start;
            x->npieces++;
            continue;
        }
        if (f[i + 1] == '%') {
            p->kind = kText;
            p->start = i + 1;
            p->length = 1;
            x->npieces++;
            i += 2;
            continue;
        }
        i++;
        if (!parse_conversion(f, &i, p))
            return false;
        x->npieces++;
        x->nargs++;
    }
    return true;
}

void sprintf_free(t_sprintf* x)
{
    if (x->pieces)
        sysmem_freeptr(x->pieces);
    if (x->format)
        sysmem_freeptr(x->format);
    x->pieces = nullptr;
    x->format = nullptr;
}

void* sprintf_new(t_symbol*, long ac, t_atom* av)
{
    char* text = nullptr;
    long size = 0;
    if (ac < 1 || !av || atom_gettext(ac, av, &size, &text, 0x2) || !text)
        return nullptr;
    if ((long)std::strlen(text) > kFormatLongest) {
        sysmem_freeptr(text);
        return nullptr;
    }
    auto* x = (t_sprintf*)object_alloc(s_sprintf_class);
    if (!x) {
        sysmem_freeptr(text);
        return nullptr;
    }
    x->format = text;
    x->pieces = nullptr;
    x->npieces = 0;
    x->nargs = 0;
    if (!parse(x)) {
        // Asked for again with each value shown: said once per format.
        static t_symbol* s_refused = nullptr;
        t_symbol* refused = gensym(text);
        if (__atomic_exchange_n(&s_refused, refused, __ATOMIC_RELAXED) != refused)
            error("sprintf: format not supported: %s", text);
        object_free(x);
        return nullptr;
    }
    return x;
}

t_kiv_err sprintf_getargs(t_sprintf* x, long* count, t_atom** atoms)
{
    if (!count || !atoms)
        return -1;
    *count = 0;
    *atoms = nullptr;
    if (x->nargs <= 0)
        return 0;
    auto* av = (t_atom*)sysmem_newptrclear(sizeof(t_atom) * (unsigned long)x->nargs);
    if (!av)
        return -4;
    long k = 0;
    for (long i = 0; i < x->npieces; i++) {
        const Piece& p = x->pieces[i];
        if (p.kind == kInt)
            atom_setlong(av + k++, 0);
        else if (p.kind == kFloat)
            atom_setfloat(av + k++, 0);
        else if (p.kind == kSymbol)
            atom_setsym(av + k++, gensym(""));
    }
    *count = x->nargs;
    *atoms = av;
    return 0;
}

// Appends n bytes, keeping room for the terminator.
void put(char* out, long* used, const char* s, long n)
{
    long room = kOutputSize - 1 - *used;
    if (n > room)
        n = room;
    if (n > 0) {
        std::memcpy(out + *used, s, (size_t)n);
        *used += n;
    }
    out[*used] = 0;
}

t_kiv_err sprintf_eval(t_sprintf* x, char* out, long count, t_atom* atoms)
{
    if (!out)
        return -1;
    long used = 0;
    out[0] = 0;
    long arg = 0;
    // A field is at most 64 wide, a number's digits far fewer; symbols are
    // cut to the room left.
    char field[kOutputSize];
    for (long i = 0; i < x->npieces; i++) {
        const Piece& p = x->pieces[i];
        if (p.kind == kText) {
            put(out, &used, x->format + p.start, p.length);
            continue;
        }
        t_atom* a = arg < count && atoms ? atoms + arg : nullptr;
        arg++;
        field[0] = 0;
        if (p.kind == kInt)
            snprintf_zero(field, sizeof field, p.spec, (long long)(a ? atom_getlong(a) : 0));
        else if (p.kind == kFloat)
            snprintf_zero(field, sizeof field, p.spec, a ? atom_getfloat(a) : 0.0);
        else {
            t_symbol* s = a ? atom_getsym(a) : nullptr;
            snprintf_zero(field, sizeof field, p.spec, s && s->name ? s->name : "");
        }
        put(out, &used, field, (long)std::strlen(field));
    }
    return 0;
}

}  // namespace

KIV_BUNDLE_MAIN(bundle)
{
    (void)bundle;
    if (s_sprintf_class)
        return 0;
    t_class* c = class_new("sprintf", (method)sprintf_new, (method)sprintf_free,
                           (long)sizeof(t_sprintf), nullptr, A_GIMME, 0);
    if (!c)
        return -1;
    class_addmethod(c, (method)sprintf_getargs, "getargs", A_CANT, 0);
    class_addmethod(c, (method)sprintf_eval, "eval", A_CANT, 0);
    if (class_register(gensym("box"), c))
        return -1;
    s_sprintf_class = c;
    return 0;
}
