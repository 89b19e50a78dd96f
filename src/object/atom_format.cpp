// atom_format.cpp: plain values to atoms and back, atoms from format letters,
// message text, binbufs and object values, and atom lists as text.
//
// Atoms gathered for a caller start in a small array on the stack and move to
// the heap only past it, so short lists cost no allocation while a deep
// message chain never holds kilobytes of atoms in each frame.

#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "kernel/binbuf_internal.h"
#include "kernel/message_text_internal.h"
#include "kernel/strings_internal.h"
#include "kiv/atom_format.h"
#include "kiv/kernel.h"
#include "object/atom_format_internal.h"

namespace {

// Atoms kept on the stack before a list moves to the heap.
enum { kStackAtoms = 64 };
// The most atoms one format gathers without a caller array, and the most one
// nested source (b, p, v, @) contributes.
enum { kFormatAtoms = 2048 };
// The most atoms one text is read into when they are allocated.
enum { kParseAtoms = 1048576 };

// ---- value arrays ----

template <typename T, typename Set>
t_kiv_err set_array(long ac, t_atom* av, long count, T* vals, Set set)
{
    // An empty list, a null array or a count of zero or less is not an error: the answer is 0 and
    // nothing is written.
    if (ac <= 0 || count <= 0 || !av || !vals)
        return 0;
    // The shorter length wins, and -1 tells that values were left over although those that fit are
    // stored. With ac 3 and count 5, three atoms are set and the result is -1; with ac 5 and count
    // 3, the last two atoms keep what they held and the result is 0.
    long n = count < ac ? count : ac;
    for (long i = 0; i < n; i++)
        set(av + i, vals[i]);
    return count > ac ? -1 : 0;
}

// The mirror of set_array, so the leftover test turns round: -1 means atoms remained unread. With
// ac 5 and count 3, three values are read and the result is -1; with ac 3 and count 5, the last
// two values are untouched and the result is 0, so a caller should preset its defaults.
template <typename T, typename Get>
t_kiv_err get_array(long ac, t_atom* av, long count, T* vals, Get get)
{
    if (ac <= 0 || count <= 0 || !av || !vals)
        return 0;
    long n = count < ac ? count : ac;
    for (long i = 0; i < n; i++)
        vals[i] = get(av + i);
    return count < ac ? -1 : 0;
}

// ---- gathering atoms ----

// Atoms being made: the caller's array, or the stack array moving to a heap
// block of up to `limit` atoms as it fills.
struct Gather {
    t_atom local[kStackAtoms];
    t_atom* data;
    // Atoms that fit at data now; limit is how far cap may grow. For a caller's array the two are
    // equal, which is what keeps gather_room from ever replacing it.
    long cap;
    long limit;
    long n;
    // True only while data is a block made by gather_room, so neither the stack array nor the
    // caller's array is ever freed.
    bool heap;
    // Set when memory runs out and never cleared while gathering, so gather_room gives no more
    // room and the format loop stops.
    bool failed;
};

// Without a caller's array, data points into the Gather itself. A Gather must therefore be passed
// by reference: a copy would still point at the first one's stack array.
void gather_init(Gather& g, t_atom* caller, long capacity)
{
    g.n = 0;
    g.heap = false;
    g.failed = false;
    if (caller) {
        g.data = caller;
        g.cap = g.limit = capacity;
    } else {
        g.data = g.local;
        g.cap = kStackAtoms;
        g.limit = kFormatAtoms;
    }
}

// Neither data nor n is reset here: n can still be reported afterwards, but data must be replaced
// or left alone once its block is gone.
void gather_release(Gather& g)
{
    if (g.heap)
        sysmem_freeptr(g.data);
    g.heap = false;
}

bool gather_full(const Gather& g) { return g.failed || g.n >= g.limit; }

// Room for up to `want` more atoms: how many may be written at data + n.
long gather_room(Gather& g, long want)
{
    if (want <= 0 || gather_full(g))
        return 0;
    // Growth doubles, unless the request needs more, and stops at the limit. From n 60 and cap 64,
    // a want of 10 gives cap 128 and a want of 200 gives 260; a want of 3000 is first cut to 1988,
    // which gives cap 2048.
    long left = g.limit - g.n;
    if (want > left)
        want = left;
    if (g.n + want > g.cap) {
        long cap = g.cap * 2;
        if (cap < g.n + want)
            cap = g.n + want;
        if (cap > g.limit)
            cap = g.limit;
        t_atom* grown = (t_atom*)sysmem_newptr(sizeof(t_atom) * (unsigned long)cap);
        if (!grown) {
            g.failed = true;
            return 0;
        }
        // The atoms are copied before the old block is released. On the first growth there is no
        // block to release, as the source is still the stack array.
        std::memcpy(grown, g.data, sizeof(t_atom) * (size_t)g.n);
        gather_release(g);
        g.data = grown;
        g.cap = cap;
        g.heap = true;
    }
    return want;
}

// gather_room must run before data is read, since it may move the atoms. It does not advance n
// itself; that is done here for one atom, and by the callers that ask for several.
t_atom* gather_next(Gather& g) { return gather_room(g, 1) ? g.data + g.n++ : nullptr; }

// A nested source's atoms (b, p, v, @), read through `fill` into scratch of
// at most kFormatAtoms and then cut to the room that remains.
template <typename Fill>
void gather_nested(Gather& g, Fill fill)
{
    // Asking for no more than the remaining room keeps the source from producing atoms that would
    // be thrown away. A caller's array of 10 that already holds 4 asks for 6, which fits the small
    // scratch on the stack.
    long want = g.limit - g.n;
    if (want > kFormatAtoms)
        want = kFormatAtoms;
    if (want <= 0 || g.failed)
        return;
    t_atom local[kStackAtoms];
    t_atom* scratch = local;
    if (want > kStackAtoms) {
        scratch = (t_atom*)sysmem_newptr(sizeof(t_atom) * (unsigned long)want);
        if (!scratch) {
            g.failed = true;
            return;
        }
    }
    // A positive count with a non-null array reads as a caller's array to atom_setbinbuf and
    // atom_setparse, so they fill the scratch and allocate nothing.
    long count = want;
    t_atom* av = scratch;
    fill(&count, &av);
    // A source that ignored the supplied array handed back one of its own.
    if (av != scratch) {
        if (count > want)
            count = want;
    } else if (count > want || count < 0) {
        // No more than want atoms can be real in the scratch, so a larger reported count is cut to
        // that and a negative one counts as none.
        count = count < 0 ? 0 : want;
    }
    long room = gather_room(g, count);
    if (room > 0 && av) {
        std::memcpy(g.data + g.n, av, sizeof(t_atom) * (size_t)room);
        g.n += room;
    }
    // This runs even when no atoms were taken, so a block handed back by the source is released
    // after a failure too.
    if (av && av != scratch)
        sysmem_freeptr(av);
    if (scratch != local)
        sysmem_freeptr(scratch);
}

// A null text becomes the visible symbol <NULL> and not a null symbol, for both the 'z' and the
// 'Z' letters.
t_symbol* text_symbol(const char* text) { return gensym(text ? text : "<NULL>"); }

// A null source still yields one atom, the long 0, so the atoms for later letters keep their
// positions.
void set_atom_copy(t_atom* dst, const t_atom* src)
{
    if (src)
        *dst = *src;
    else
        atom_setlong(dst, 0);
}

// The upper-case letters: a count, then an array converted item by item.
template <typename T, typename Set>
void gather_array(Gather& g, int count, T* array, Set set)
{
    // A null array adds a single <NULL> symbol whatever its count says, so the list is then not
    // count atoms long.
    if (!array) {
        if (t_atom* a = gather_next(g))
            atom_setsym(a, text_symbol(nullptr));
        return;
    }
    // A negative count gets no room and adds nothing; a count beyond the room is cut, and the rest
    // of the array is not read.
    long room = gather_room(g, count);
    for (long i = 0; i < room; i++)
        set(g.data + g.n + i, array[i]);
    g.n += room;
}

// ---- text of atoms ----

// A growing text on the memory blocks, so running out of memory is a code.
struct TextBuffer {
    char* data;
    long size;
    // Characters in use, without the terminating zero. The next item is written at data + length,
    // over that zero.
    long length;
};

// Makes room for more characters and the terminating zero, at least doubling so that many short
// items cost few moves. With size 128 and length 120, asking for 20 needs 141 and grows the block
// to 256.
bool text_reserve(TextBuffer& t, long more)
{
    if (t.length + more + 1 <= t.size)
        return true;
    long size = t.size * 2;
    if (size < t.length + more + 1)
        size = t.length + more + 1;
    char* grown = (char*)sysmem_resizeptr(t.data, (unsigned long)size);
    // The buffer is changed only after the resize succeeds, so on failure data still names the old
    // block and atom_gettext can free it.
    if (!grown)
        return false;
    t.data = grown;
    t.size = size;
    return true;
}

// Does no check of its own: text_reserve must have succeeded for at least n characters first.
void text_put(TextBuffer& t, const char* s, long n)
{
    std::memcpy(t.data + t.length, s, (size_t)n);
    t.length += n;
    t.data[t.length] = 0;
}

// The address test comes first so that null and very small values, such as a number stored as an
// object, are turned away without being read as memory.
bool is_valid_object(const void* p)
{
    return (uintptr_t)p >= 4096 && ((const t_object*)p)->magic == KIV_OBJECT_MAGIC;
}

// Bits of the flags argument of atom_gettext. With both TEXT_RAW and TEXT_QUOTE set, quoting wins;
// with neither, a symbol is quoted if it holds a space and escaped otherwise.
enum {
    TEXT_RAW = 0x2,
    TEXT_QUOTE = 0x4,
    TEXT_COMMA_SEPARATED = 0x8,
    TEXT_FLOAT_ZEROS = 0x10,
    TEXT_FLOAT_TWO_DECIMALS = 0x40
};

// A symbol or dollar-symbol written by the flags: quoted (the opening quote
// before a dollar-symbol's dollar), raw, or escaped so it reads back whole.
bool text_symbol_item(TextBuffer& t, const char* prefix, const char* name, long flags)
{
    long len = (long)std::strlen(name);
    // Room for the worst case, because the loop below writes without checking: each character
    // escaped takes 2 * len, and two quotes and a one-character prefix take 3 more.
    if (!text_reserve(t, 2 * len + 8))
        return false;
    bool quote = (flags & TEXT_QUOTE) || (!(flags & TEXT_RAW) && std::strchr(name, ' '));
    if (!quote && (flags & TEXT_RAW)) {
        text_put(t, prefix, (long)std::strlen(prefix));
        text_put(t, name, len);
        return true;
    }
    char* o = t.data + t.length;
    if (quote)
        *o++ = '"';
    for (const char* p = prefix; *p; p++)
        *o++ = *p;
    // Inside quotes only the quote and the backslash need escaping; outside them the comma,
    // semicolon and dollar do too, as they would otherwise read as atoms of their own. So a,b
    // becomes a\,b while a b becomes "a b". The prefix was written unescaped, so a dollar-symbol
    // keeps its leading dollar.
    for (const char* p = name; *p; p++) {
        char c = *p;
        bool escape = quote ? (c == '"' || c == '\\')
                            : (c == '"' || c == '\\' || c == ',' || c == ';' || c == '$');
        if (escape)
            *o++ = '\\';
        *o++ = c;
    }
    if (quote)
        *o++ = '"';
    *o = 0;
    t.length = (long)(o - t.data);
    return true;
}

bool text_plain_item(TextBuffer& t, const char* s)
{
    long n = (long)std::strlen(s);
    if (!text_reserve(t, n + 6))
        return false;
    text_put(t, s, n);
    return true;
}

// An object writes itself through "getvaluetext" when it answers it with
// some text, else it is named by its class.
bool text_object_item(TextBuffer& t, t_object* o)
{
    if (!is_valid_object(o))
        return text_plain_item(t, "<nogood_object>");
    // Looked up once and kept, as this runs for each object atom in a list.
    static t_symbol* const getvaluetext = gensym("getvaluetext");
    if (object_getmethod(o, getvaluetext)) {
        long size = 0;
        char* text = nullptr;
        // The object hands over a block, which is freed here on both paths. The size only tells
        // whether there is an answer: the text is measured by its terminating zero, so it must
        // have one.
        object_method(o, getvaluetext, &size, &text);
        if (size != 0 && text) {
            bool ok = text_plain_item(t, text);
            sysmem_freeptr(text);
            return ok;
        }
        if (text)
            sysmem_freeptr(text);
    }
    t_symbol* name = object_classname(o);
    return text_plain_item(t, name && name->name ? name->name : "<unknown>");
}

bool text_atom_item(TextBuffer& t, const t_atom* a, long flags)
{
    // Large enough for the longest %f: the greatest double has 309 digits before the point, which
    // with a sign, the point and six decimals makes 317 characters.
    char number[512];
    switch (a->type) {
    case A_LONG:
        snprintf_zero(number, sizeof number, "%lld", (long long)a->value.w_long);
        return text_plain_item(t, number);
    case A_FLOAT:
        snprintf_zero(number, sizeof number,
                      (flags & TEXT_FLOAT_TWO_DECIMALS) ? "%.2f" : "%f", a->value.w_float);
        // Trimming also follows the two-decimal form, so TEXT_FLOAT_ZEROS has to be set as well to
        // keep that form exactly as printed.
        if (!(flags & TEXT_FLOAT_ZEROS))
            truncate_zeros(number);
        return text_plain_item(t, number);
    case A_DOLLAR:
        snprintf_zero(number, sizeof number, "$%lld", (long long)a->value.w_long);
        return text_plain_item(t, number);
    case A_SYM:
    case A_DOLLSYM:
        // A null symbol, or one without a name, is written as a placeholder; text_symbol_item
        // measures the name and so must not be given null.
        if (!a->value.w_sym || !a->value.w_sym->name)
            return text_plain_item(t, "<unknown>");
        return text_symbol_item(t, a->type == A_DOLLSYM ? "$" : "", a->value.w_sym->name, flags);
    case A_SEMI:
        return text_plain_item(t, ";");
    case A_COMMA:
        return text_plain_item(t, ",");
    case A_OBJ:
        return text_object_item(t, a->value.w_obj);
    default:
        return text_plain_item(t, "<unknown>");
    }
}

}  // namespace

// ---- value arrays ----

extern "C" KIV_API t_kiv_err atom_setlong_array(long ac, t_atom* av, long count, t_atom_long* vals)
{
    return set_array(ac, av, count, vals, [](t_atom* a, t_atom_long v) { atom_setlong(a, v); });
}

extern "C" KIV_API t_kiv_err atom_setchar_array(long ac, t_atom* av, long count,
                                                unsigned char* vals)
{
    // The values are unsigned, so a byte of 200 becomes the long 200 and not a negative number.
    return set_array(ac, av, count, vals, [](t_atom* a, unsigned char v) { atom_setlong(a, v); });
}

extern "C" KIV_API t_kiv_err atom_setfloat_array(long ac, t_atom* av, long count, float* vals)
{
    return set_array(ac, av, count, vals, [](t_atom* a, float v) { atom_setfloat(a, v); });
}

extern "C" KIV_API t_kiv_err atom_setdouble_array(long ac, t_atom* av, long count, double* vals)
{
    return set_array(ac, av, count, vals, [](t_atom* a, double v) { atom_setfloat(a, v); });
}

extern "C" KIV_API t_kiv_err atom_setsym_array(long ac, t_atom* av, long count, t_symbol** vals)
{
    return set_array(ac, av, count, vals, [](t_atom* a, t_symbol* v) { atom_setsym(a, v); });
}

extern "C" KIV_API t_kiv_err atom_setobj_array(long ac, t_atom* av, long count, t_object** vals)
{
    return set_array(ac, av, count, vals, [](t_atom* a, t_object* v) { atom_setobj(a, v); });
}

extern "C" KIV_API t_kiv_err atom_setatom_array(long ac, t_atom* av, long count, t_atom* vals)
{
    return set_array(ac, av, count, vals, [](t_atom* a, const t_atom& v) { *a = v; });
}

extern "C" KIV_API t_kiv_err atom_getlong_array(long ac, t_atom* av, long count, t_atom_long* vals)
{
    return get_array(ac, av, count, vals, [](const t_atom* a) { return atom_getlong(a); });
}

extern "C" KIV_API t_kiv_err atom_getchar_array(long ac, t_atom* av, long count,
                                                unsigned char* vals)
{
    // Only the low 8 bits are kept, without clamping: 300 reads as 44 and -1 as 255.
    return get_array(ac, av, count, vals,
                     [](const t_atom* a) { return (unsigned char)(atom_getlong(a) & 0xff); });
}

extern "C" KIV_API t_kiv_err atom_getfloat_array(long ac, t_atom* av, long count, float* vals)
{
    return get_array(ac, av, count, vals, [](const t_atom* a) { return (float)atom_getfloat(a); });
}

extern "C" KIV_API t_kiv_err atom_getdouble_array(long ac, t_atom* av, long count, double* vals)
{
    return get_array(ac, av, count, vals, [](const t_atom* a) { return atom_getfloat(a); });
}

extern "C" KIV_API t_kiv_err atom_getsym_array(long ac, t_atom* av, long count, t_symbol** vals)
{
    return get_array(ac, av, count, vals, [](const t_atom* a) { return atom_getsym(a); });
}

extern "C" KIV_API t_kiv_err atom_getobj_array(long ac, t_atom* av, long count, t_object** vals)
{
    return get_array(ac, av, count, vals,
                     [](const t_atom* a) { return (t_object*)atom_getobj(a); });
}

extern "C" KIV_API t_kiv_err atom_getatom_array(long ac, t_atom* av, long count, t_atom* vals)
{
    return get_array(ac, av, count, vals, [](const t_atom* a) { return *a; });
}

// ---- atoms from format letters ----

extern "C" t_kiv_err atom_setformat_va(long* ac, t_atom** av, const char* fmt, va_list args)
{
    if (!ac || !av)
        return -2;
    // What *ac and *av hold on entry chooses the mode: a positive count with a non-null array
    // means fill that array, anything else means allocate. Callers who want a new array must
    // therefore clear them first.
    bool caller = *ac > 0 && *av;
    Gather g;
    gather_init(g, caller ? *av : nullptr, caller ? *ac : 0);
    // The loop also ends once the list is full, leaving the remaining letters and their arguments
    // unread. Letters not listed below consume no argument and add no atom.
    for (const char* p = fmt; p && *p && !gather_full(g); p++) {
        t_atom* a;
        switch (*p) {
        case 'c':
        case 'l': {
            // A char passed through variable arguments arrives as an int, and 'l' is read the same
            // way; a full t_atom_long has to be passed with 'x'.
            int v = va_arg(args, int);
            if ((a = gather_next(g)))
                atom_setlong(a, v);
            break;
        }
        case 'x': {
            t_atom_long v = va_arg(args, t_atom_long);
            if ((a = gather_next(g)))
                atom_setlong(a, v);
            break;
        }
        case 'd':
        case 'f': {
            // A float passed through variable arguments arrives as a double, so 'd' and 'f' are
            // read alike.
            double v = va_arg(args, double);
            if ((a = gather_next(g)))
                atom_setfloat(a, v);
            break;
        }
        case 's': {
            t_symbol* v = va_arg(args, t_symbol*);
            if ((a = gather_next(g)))
                atom_setsym(a, v);
            break;
        }
        case 'z': {
            const char* v = va_arg(args, const char*);
            if ((a = gather_next(g)))
                atom_setsym(a, text_symbol(v));
            break;
        }
        case 'o': {
            void* v = va_arg(args, void*);
            if ((a = gather_next(g)))
                atom_setobj(a, v);
            break;
        }
        case 'a': {
            const t_atom* v = va_arg(args, const t_atom*);
            if ((a = gather_next(g)))
                set_atom_copy(a, v);
            break;
        }
        case 'b': {
            void* b = va_arg(args, void*);
            // The argument is taken before the call and captured by value: va_arg must advance
            // this function's own list, once per argument, whatever the source then does.
            gather_nested(g, [b](long* n, t_atom** out) { atom_setbinbuf(n, out, b); });
            break;
        }
        case 'p': {
            const char* text = va_arg(args, const char*);
            gather_nested(g, [text](long* n, t_atom** out) { atom_setparse(n, out, text); });
            break;
        }
        case 'v': {
            t_object* o = va_arg(args, t_object*);
            gather_nested(g, [o](long* n, t_atom** out) {
                // A failed read is turned into an empty contribution, so the other letters still
                // yield their atoms and the result does not report it.
                if (object_getvalueof(o, n, out) != 0)
                    *n = 0;
            });
            break;
        }
        case '@': {
            // This letter takes two arguments, the attribute name first and then the object.
            t_symbol* name = va_arg(args, t_symbol*);
            t_object* o = va_arg(args, t_object*);
            gather_nested(g, [name, o](long* n, t_atom** out) {
                if (object_attr_getvalueof(o, name, n, out) != 0)
                    *n = 0;
            });
            break;
        }
        case 'A': {
            int n = va_arg(args, int);
            t_atom* v = va_arg(args, t_atom*);
            gather_array(g, n, v, [](t_atom* out, const t_atom& x) { *out = x; });
            break;
        }
        case 'C': {
            int n = va_arg(args, int);
            unsigned char* v = va_arg(args, unsigned char*);
            gather_array(g, n, v, [](t_atom* out, unsigned char x) { atom_setlong(out, x); });
            break;
        }
        case 'D': {
            int n = va_arg(args, int);
            double* v = va_arg(args, double*);
            gather_array(g, n, v, [](t_atom* out, double x) { atom_setfloat(out, x); });
            break;
        }
        case 'F': {
            int n = va_arg(args, int);
            float* v = va_arg(args, float*);
            gather_array(g, n, v, [](t_atom* out, float x) { atom_setfloat(out, x); });
            break;
        }
        case 'L':
        case 'X': {
            // 'L' once meant 32-bit longs; it is read as 64-bit like 'X', and
            // callers are told so their values are not silently misread.
            if (*p == 'L')
                post("atom_setformat: warning! 'L' is ambiguous!");
            int n = va_arg(args, int);
            t_atom_long* v = va_arg(args, t_atom_long*);
            gather_array(g, n, v, [](t_atom* out, t_atom_long x) { atom_setlong(out, x); });
            break;
        }
        case 'O': {
            int n = va_arg(args, int);
            t_object** v = va_arg(args, t_object**);
            gather_array(g, n, v, [](t_atom* out, t_object* x) { atom_setobj(out, x); });
            break;
        }
        case 'S': {
            int n = va_arg(args, int);
            t_symbol** v = va_arg(args, t_symbol**);
            gather_array(g, n, v, [](t_atom* out, t_symbol* x) { atom_setsym(out, x); });
            break;
        }
        case 'Z': {
            int n = va_arg(args, int);
            const char** v = va_arg(args, const char**);
            gather_array(g, n, v,
                         [](t_atom* out, const char* x) { atom_setsym(out, text_symbol(x)); });
            break;
        }
        default:
            break;
        }
    }
    // The atoms are already in the caller's own array, so just the count is reported. A list cut
    // short because that array was full still answers 0.
    if (caller) {
        *ac = g.n;
        return g.failed ? -4 : 0;
    }
    if (g.failed) {
        gather_release(g);
        *ac = g.n;
        *av = nullptr;
        return -4;
    }
    if (g.n) {
        // The atoms may sit in the stack array, and a grown block is usually larger than needed,
        // so the result is a new block of exactly n atoms. The caller owns it and frees it with
        // sysmem_freeptr.
        t_atom* out = (t_atom*)sysmem_newptr(sizeof(t_atom) * (unsigned long)g.n);
        if (out)
            std::memcpy(out, g.data, sizeof(t_atom) * (size_t)g.n);
        gather_release(g);
        *ac = g.n;
        *av = out;
        if (!out)
            return -4;
        return 0;
    }
    *ac = 0;
    // With no atoms nothing is allocated and *av keeps what it held, so the count has to be tested
    // before the array is used.
    return 0;
}

extern "C" KIV_API t_kiv_err atom_setformat(long* ac, t_atom** av, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    t_kiv_err err = atom_setformat_va(ac, av, fmt, args);
    va_end(args);
    return err;
}

// ---- atoms from text, binbufs and values ----

extern "C" KIV_API t_kiv_err atom_setparse(long* ac, t_atom** av, const char* parsestr)
{
    if (!ac || !av)
        return -2;
    bool caller = *ac > 0 && *av;
    long len = parsestr ? (long)std::strlen(parsestr) : 0;
    if (!len) {
        *ac = 0;
        return 0;
    }
    // The lexer's token buffer is this thread's own (a null buffer asks for
    // it); it only lives through each single readatom call.
    t_atom a;
    // A caller's array takes as many atoms as it has room for; the rest of the text is ignored and
    // the result is still 0.
    long capacity = *ac;
    // Without an array the text is read twice: this pass only counts, each atom overwriting the
    // last, so the block can be made the right size.
    if (!caller) {
        char* text = (char*)parsestr;
        long pos = 0;
        capacity = 0;
        while (capacity < kParseAtoms && readatom(nullptr, &text, &pos, len, &a))
            capacity++;
        if (!capacity) {
            *ac = 0;
            return 0;
        }
        *av = (t_atom*)sysmem_newptr(sizeof(t_atom) * (unsigned long)capacity);
        if (!*av) {
            *ac = 0;
            return 0;
        }
    }
    // Both the text pointer and the position start afresh, because the counting pass moved them.
    char* text = (char*)parsestr;
    long pos = 0;
    long n = 0;
    while (n < capacity && readatom(nullptr, &text, &pos, len, *av + n))
        n++;
    *ac = n;
    return 0;
}

extern "C" KIV_API t_kiv_err atom_setbinbuf(long* ac, t_atom** av, void* buf)
{
    if (!ac || !av)
        return 0;
    long count = buf ? binbuf_countatoms((t_binbuf*)buf) : 0;
    bool caller = *ac > 0 && *av;
    if (count <= 0) {
        *ac = 0;
        return 0;
    }
    // A caller's array that is too small takes the first atoms and the result is still 0, so
    // compare with binbuf_countatoms if the whole buffer matters.
    long capacity = caller ? *ac : count;
    if (!caller) {
        *av = (t_atom*)sysmem_newptr(sizeof(t_atom) * (unsigned long)count);
        if (!*av) {
            *ac = 0;
            return -1;
        }
    }
    // The two offsets are the reading position, moved on by binbuf_getatom. They start at zero and
    // must be kept together between calls. The count reported is what was really read, which can
    // be less than the capacity.
    long typeoffset = 0, valueoffset = 0, n = 0;
    while (n < capacity && binbuf_getatom(buf, &typeoffset, &valueoffset, *av + n) == 0)
        n++;
    *ac = n;
    return 0;
}

extern "C" KIV_API t_kiv_err atom_setobjval(long* ac, t_atom** av, t_object* obj)
{
    return object_getvalueof(obj, ac, av);
}

extern "C" KIV_API t_kiv_err atom_setattrval(long* ac, t_atom** av, t_symbol* attrname,
                                             t_object* obj)
{
    return object_attr_getvalueof(obj, attrname, ac, av);
}

// ---- atoms into variables ----

namespace {

// Shared by the upper-case letters: reads up to count atoms from position i and moves i past them.
// With 5 atoms, i at 3 and a count of 4, two items are set, the other two are untouched and i
// becomes 5, which ends the format loop.
template <typename T, typename Get>
void get_into(long& i, long ac, const t_atom* av, int count, T* array, Get get)
{
    long n = count < 0 ? 0 : count;
    if (n > ac - i)
        n = ac - i;
    // A null array skips its atoms: i still moves on, so the letters after it read from the right
    // place.
    if (array)
        for (long k = 0; k < n; k++)
            array[k] = get(av + i + k);
    i += n;
}

}  // namespace

extern "C" t_kiv_err atom_getformat_va(long ac, t_atom* av, const char* fmt, va_list args)
{
    // With no atoms each variable keeps its value, so callers can set defaults beforehand. This
    // comes before the null checks, so an empty list may have a null array.
    if (ac <= 0)
        return 0;
    if (!av || !fmt)
        return -2;
    long i = 0;
    // The format may ask for more than the list holds: letters past the last atom are not
    // processed, their variables stay as they were and the result is still 0. For "lls" with two
    // atoms, the symbol is not set.
    for (const char* p = fmt; *p && i < ac; p++) {
        const t_atom* a = av + i;
        switch (*p) {
        case 'a':
            if (t_atom* out = va_arg(args, t_atom*))
                *out = *a;
            // The position advances even when the variable is null, so passing null skips one
            // atom. The other lower-case letters do the same.
            i++;
            break;
        case 'c':
            if (char* out = va_arg(args, char*))
                *out = (char)(atom_getlong(a) & 0xff);
            i++;
            break;
        case 'l':
        case 'x':
            if (t_atom_long* out = va_arg(args, t_atom_long*))
                *out = atom_getlong(a);
            i++;
            break;
        case 'd':
            if (double* out = va_arg(args, double*))
                *out = atom_getfloat(a);
            i++;
            break;
        case 'f':
            if (float* out = va_arg(args, float*))
                *out = (float)atom_getfloat(a);
            i++;
            break;
        case 's':
            if (t_symbol** out = va_arg(args, t_symbol**))
                *out = atom_getsym(a);
            i++;
            break;
        case 'z':
            if (const char** out = va_arg(args, const char**)) {
                // The text belongs to the symbol and is not copied, so the caller must not free or
                // change it. An atom without a symbol gives an empty string.
                t_symbol* s = atom_getsym(a);
                *out = s ? s->name : "";
            }
            i++;
            break;
        case 'o':
            if (void** out = va_arg(args, void**))
                *out = atom_getobj(a);
            i++;
            break;
        case 'A': {
            // The count is read in a statement of its own, because the order in which two va_arg
            // calls in one argument list would run is not fixed. The array's va_arg can then stand
            // in the call.
            int n = va_arg(args, int);
            get_into(i, ac, av, n, va_arg(args, t_atom*), [](const t_atom* x) { return *x; });
            break;
        }
        case 'C': {
            int n = va_arg(args, int);
            get_into(i, ac, av, n, va_arg(args, unsigned char*), [](const t_atom* x) {
                return (unsigned char)(atom_getlong(x) & 0xff);
            });
            break;
        }
        case 'D': {
            int n = va_arg(args, int);
            get_into(i, ac, av, n, va_arg(args, double*),
                     [](const t_atom* x) { return atom_getfloat(x); });
            break;
        }
        case 'F': {
            int n = va_arg(args, int);
            get_into(i, ac, av, n, va_arg(args, float*),
                     [](const t_atom* x) { return (float)atom_getfloat(x); });
            break;
        }
        case 'L':
        case 'X': {
            // The warning does not change the reading: both letters expect an array of
            // t_atom_long.
            if (*p == 'L')
                post("atom_getformat: warning! 'L' is ambiguous!");
            int n = va_arg(args, int);
            get_into(i, ac, av, n, va_arg(args, t_atom_long*),
                     [](const t_atom* x) { return atom_getlong(x); });
            break;
        }
        case 'O': {
            int n = va_arg(args, int);
            get_into(i, ac, av, n, va_arg(args, t_object**),
                     [](const t_atom* x) { return (t_object*)atom_getobj(x); });
            break;
        }
        case 'S': {
            int n = va_arg(args, int);
            get_into(i, ac, av, n, va_arg(args, t_symbol**),
                     [](const t_atom* x) { return atom_getsym(x); });
            break;
        }
        case 'Z': {
            int n = va_arg(args, int);
            get_into(i, ac, av, n, va_arg(args, const char**), [](const t_atom* x) {
                t_symbol* s = atom_getsym(x);
                return s ? s->name : "";
            });
            break;
        }
        default:
            break;
        }
    }
    return 0;
}

extern "C" KIV_API t_kiv_err atom_getformat(long ac, t_atom* av, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    t_kiv_err err = atom_getformat_va(ac, av, fmt, args);
    va_end(args);
    return err;
}

// ---- atoms as text ----

extern "C" KIV_API t_kiv_err atom_gettext(long ac, t_atom* av, long* textsize, char** text,
                                          long flags)
{
    if (!textsize || !text)
        return -2;
    // As in the other conversions, the incoming values choose the mode: a non-null text with a
    // positive size is the caller's buffer, anything else asks for a new block.
    bool caller = *text && *textsize > 0;
    if (ac == 0) {
        if (caller) {
            (*text)[0] = 0;
        } else {
            *text = sysmem_newptr(1);
            if (!*text)
                return -4;
            (*text)[0] = 0;
            *textsize = 0;
        }
        return 0;
    }
    // Checked after the empty case, so a count of 0 with a null array gives an empty text and not
    // an error.
    if (!av || ac < 0)
        return -1;
    TextBuffer t;
    // A first guess of 64 characters an atom, 192 for two atoms, which holds numbers with ease;
    // long symbols make text_reserve grow it.
    t.size = 64 * ac + 64;
    t.length = 0;
    t.data = sysmem_newptr((unsigned long)t.size);
    if (!t.data)
        return -4;
    t.data[0] = 0;
    const char* separator = (flags & TEXT_COMMA_SEPARATED) ? ", " : " ";
    long seplen = (long)std::strlen(separator);
    for (long i = 0; i < ac; i++) {
        bool ok = text_atom_item(t, av + i, flags);
        // No separator goes before a comma atom, so the atoms a, comma, b read as "a, b". None
        // follows the last atom either.
        if (ok && i + 1 < ac && av[i + 1].type != A_COMMA) {
            ok = text_reserve(t, seplen);
            if (ok)
                text_put(t, separator, seplen);
        }
        if (!ok) {
            // Nothing has been written to the caller's variables yet, so on failure only the
            // working block has to be freed.
            sysmem_freeptr(t.data);
            return -4;
        }
    }
    if (caller) {
        // The text is cut to leave room for the terminating zero, and the result is still 0. A
        // buffer of 8 receives "hello world" as "hello w"; *textsize is not changed, so it does
        // not show the cut.
        long n = t.length < *textsize - 1 ? t.length : *textsize - 1;
        std::memcpy(*text, t.data, (size_t)n);
        (*text)[n] = 0;
        sysmem_freeptr(t.data);
        return 0;
    }
    // The working block itself becomes the result, shrunk to fit, and the caller frees it with
    // sysmem_freeptr. If shrinking fails the longer block is still good and is handed over
    // instead. The size reported includes the terminating zero.
    char* out = sysmem_resizeptr(t.data, (unsigned long)t.length + 1);
    *text = out ? out : t.data;
    *textsize = t.length + 1;
    return 0;
}
