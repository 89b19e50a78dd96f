// json_writer.cpp: the JSON writer. Its layout (tabs, " : ", one-line arrays,
// each closing brace on its own line) is what every patcher file looks like,
// so the bytes are fixed. Text is appended into one growing handle, numbers
// by hand so no locale can touch them.

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>

#include "kiv/atomarray.h"
#include "kiv/dictionary.h"
#include "kiv/kernel.h"
#include "kiv/string_object.h"
#include "object/atomarray_internal.h"
#include "object/dictionary_internal.h"
#include "object/json_internal.h"
#include "object/string_object_internal.h"

namespace {

// Turns dictionaries, atom arrays and single atoms into JSON text held in a memory handle that the
// writer owns until it is detached. jsonwriter_writeatom picks the form for one value and hands
// containers to jsonwriter_writedictionary and jsonwriter_writeatomarray, which call it again for
// their contents. The shared state of that recursion sits in the writer: level gives the indent
// and stops runaway nesting, and entrywritten tells whether the current dictionary still awaits
// its first entry. Text goes through put or put_char, which keep a zero after the last byte. A
// caller creates a writer, writes, takes the handle with jsonwriter_getoutput, and detaches it to
// keep it after the writer is freed.
t_class* g_jsonwriter_class = nullptr;
std::once_flag g_writer_once;

// Caps only the tabs written per line; level itself goes on counting up to kMaxLevel.
constexpr int64_t kMaxIndent = 511;
// A dictionary holding itself would recurse forever; nothing the reader
// makes is this deep.
constexpr int64_t kMaxLevel = 8192;

t_symbol* ps_getsize = nullptr;
t_symbol* ps_getindex = nullptr;

// What a byte becomes inside a string: 0 itself, 1 a two-character escape,
// 2 a \u00XX escape.
constexpr std::array<uint8_t, 256> make_escapes()
{
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 0x20; i++)
        t[i] = 2;
    // Must follow the loop: these five bytes lie below 0x20 and have just been set to 2.
    t['\b'] = t['\t'] = t['\n'] = t['\f'] = t['\r'] = 1;
    t['"'] = t['\\'] = 1;
    return t;
}

constexpr std::array<uint8_t, 256> kEscapes = make_escapes();

// Covers the bytes of kind 1. The quote and the backslash stand for themselves after the
// backslash, so they take the default; a new kind 1 byte with a letter of its own needs a case
// here.
char escape_letter(unsigned char c)
{
    switch (c) {
    case '\b': return 'b';
    case '\t': return 't';
    case '\n': return 'n';
    case '\f': return 'f';
    case '\r': return 'r';
    default: return static_cast<char>(c);
    }
}

// Room for n more bytes and the terminating zero; doubles what is needed so
// appends stay amortised constant.
bool reserve(t_jsonwriter* x, size_t n)
{
    // length leaves out the terminating zero, hence the 1. With length 250, capacity 256 and n 10,
    // need is 261 and the handle grows to 522 bytes.
    int64_t need = x->length + static_cast<int64_t>(n) + 1;
    if (need <= x->capacity)
        return true;
    if (!x->output)
        return false;
    int64_t size = need * 2;
    if (sysmem_resizehandle(x->output, static_cast<long>(size)) != 0)
        return false;
    // Set only after the resize has succeeded, so a failed one leaves capacity matching the old
    // block and the text so far intact.
    x->capacity = size;
    return true;
}

inline void put(t_jsonwriter* x, const char* bytes, size_t n)
{
    if (!reserve(x, n))
        return;
    // The handle is dereferenced after reserve, since resizing may move the block; a pointer taken
    // earlier could dangle.
    char* out = *x->output + x->length;
    memcpy(out, bytes, n);
    out[n] = 0;
    x->length += static_cast<int64_t>(n);
}

inline void put_char(t_jsonwriter* x, char c)
{
    if (!reserve(x, 1))
        return;
    char* out = *x->output + x->length;
    out[0] = c;
    out[1] = 0;
    x->length++;
}

template <size_t N>
inline void put_literal(t_jsonwriter* x, const char (&text)[N])
{
    // N counts the literal's own zero, which must not land in the text.
    put(x, text, N - 1);
}

void put_long(t_jsonwriter* x, t_atom_long v)
{
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(v));
    put(x, buf, static_cast<size_t>(r.ptr - buf));
}

// "%f" in the C locale, then the trailing zeros but one after the point.
void put_float(t_jsonwriter* x, double v)
{
    if (!std::isfinite(v)) {
        object_warn(nullptr,
                    "detected out-of-range float value (inf or nan) when writing JSON file, "
                    "replacing with 0");
        put_literal(x, "0.");
        return;
    }
    char buf[400];  // the largest double has 309 digits before the point
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    char* end = r.ptr;
    // Six decimals always come out, so 2.5 arrives as 2.500000 and is cut to 2.5, while 2.000000
    // stops at 2.0 because the zero after the point stays. A value such as 0.0000001 rounds to
    // 0.0.
    while (end - buf > 2 && end[-1] == '0' && end[-2] != '.')
        end--;
    put(x, buf, static_cast<size_t>(end - buf));
}

// Copies unescaped stretches in one go: run marks the first byte not yet written, and each escape
// first flushes what lies before it. For a"b it writes a, then the escaped quote, then b after the
// loop. Bytes from 0x80 up have kind 0, so UTF-8 text passes through unchanged.
void put_string_body(t_jsonwriter* x, const char* text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* run = p;
    for (;; p++) {
        unsigned char c = *p;
        if (!c)
            break;
        uint8_t kind = kEscapes[c];
        if (!kind)
            continue;
        put(x, reinterpret_cast<const char*>(run), static_cast<size_t>(p - run));
        if (kind == 1) {
            char esc[2] = {'\\', escape_letter(c)};
            put(x, esc, 2);
        } else {
            // Other control bytes are escaped so the reader, which drops them
            // raw, gets them back.
            static const char hex[] = "0123456789abcdef";
            char esc[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
            put(x, esc, 6);
        }
        // Skips the byte just escaped; otherwise the next flush would write it again in raw form.
        run = p + 1;
    }
    put(x, reinterpret_cast<const char*>(run), static_cast<size_t>(p - run));
}

// Both parts are escaped and share one pair of quotes, so a prefix joins the text without a
// temporary string.
void put_string(t_jsonwriter* x, const char* prefix, const char* text)
{
    put_char(x, '"');
    if (prefix)
        put_string_body(x, prefix);
    if (text)
        put_string_body(x, text);
    put_char(x, '"');
}

// The message language's separators and "$" would read back as other atom
// kinds; escaped they read back as text.
void put_symbol(t_jsonwriter* x, t_symbol* s)
{
    const char* name = s ? s->name : "";
    if ((name[0] == ';' || name[0] == ',' || name[0] == '$') && !name[1]) {
        static const char hex[] = "0123456789abcdef";
        unsigned char c = static_cast<unsigned char>(name[0]);
        char esc[8] = {'"', '\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF], '"'};
        // esc has no terminating zero, so its length is passed explicitly.
        put(x, esc, 8);
        return;
    }
    put_string(x, nullptr, name);
}

// Compares the exact class; a class global that is still null matches nothing.
bool is_instance(t_object* o, t_class* c) { return c && object_class(o) == c; }

// Puts the comma before an entry instead of after it, so no entry needs to know whether it is the
// last. The line is left open: jsonwriter_writedictionary ends it after the final entry. The void
// pointer argument suits dictionary_funall, which passes the writer through.
void write_entry(t_dictionary_entry* e, void* arg)
{
    auto* x = static_cast<t_jsonwriter*>(arg);
    if (x->entrywritten)
        put_literal(x, ",\n");
    else
        x->entrywritten = 1;
    jsonwriter_writeindent(x);
    put_string(x, nullptr, e->de_key ? e->de_key->name : "");
    put_literal(x, " : ");
    jsonwriter_writeatom(x, &e->de_value);
}

void writer_initclass_once()
{
    // jsonwriter_writeatomarray looks methods up by these symbols, so they depend on class setup,
    // which jsonwriter_new runs before it makes a writer.
    ps_getsize = gensym("getsize");
    ps_getindex = gensym("getindex");
    t_class* c = class_new("jsonwriter", (method)jsonwriter_new, (method)jsonwriter_free,
                           sizeof(t_jsonwriter), 0L, A_CANT, 0);
    if (c) {
        class_addmethod(c, (method)jsonwriter_writedictionary, "writedictionary", A_CANT, 0);
        class_addmethod(c, (method)jsonwriter_writeatomarray, "writeatomarray", A_CANT, 0);
        class_addmethod(c, (method)jsonwriter_writeatom, "writeatom", A_CANT, 0);
        class_addmethod(c, (method)jsonwriter_getoutput, "getoutput", A_CANT, 0);
        class_addmethod(c, (method)jsonwriter_detachoutput, "detachoutput", A_CANT, 0);
        class_register(gensym("nobox"), c);
    }
    // Stays null if class_new failed. The once flag is used up by then, so jsonwriter_new goes on
    // returning null.
    g_jsonwriter_class = c;
}

}  // namespace

extern "C" void jsonwriter_initclass(void) { std::call_once(g_writer_once, writer_initclass_once); }

extern "C" t_jsonwriter* jsonwriter_new(void)
{
    jsonwriter_initclass();
    if (!g_jsonwriter_class)
        return nullptr;
    auto* x = static_cast<t_jsonwriter*>(object_alloc(g_jsonwriter_class));
    if (!x)
        return nullptr;
    x->level = 0;
    x->length = 0;
    x->entrywritten = 0;
    x->detached = 0;
    x->capacity = 256;
    x->output = sysmem_newhandle(static_cast<long>(x->capacity));
    if (!x->output) {
        // Runs jsonwriter_free, which skips the null output.
        object_free(x);
        return nullptr;
    }
    **x->output = 0;
    return x;
}

extern "C" void jsonwriter_free(t_jsonwriter* x)
{
    // A detached handle belongs to whoever took it, so it must outlive the writer.
    if (x->output && !x->detached)
        sysmem_freehandle(x->output);
    x->output = nullptr;
}

// Appends raw text: no quotes, no escaping, and neither level nor entrywritten changes.
extern "C" void jsonwriter_write(t_jsonwriter* x, const char* text)
{
    if (x && text)
        put(x, text, strlen(text));
}

extern "C" void jsonwriter_writestring(t_jsonwriter* x, const char* text)
{
    if (x)
        put_string(x, nullptr, text ? text : "");
}

extern "C" void jsonwriter_writeindent(t_jsonwriter* x)
{
    static const char tabs[] =
        "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
    // Level 70 gives chunks of 32, 32 and 6 tabs; level 600 is cut to 511. A chunk may not exceed
    // the length of tabs.
    int64_t n = x->level < kMaxIndent ? x->level : kMaxIndent;
    while (n > 0) {
        int64_t chunk = n < 32 ? n : 32;
        put(x, tabs, static_cast<size_t>(chunk));
        n -= chunk;
    }
}

extern "C" void jsonwriter_writeline(t_jsonwriter* x, const char* text)
{
    if (!x)
        return;
    jsonwriter_writeindent(x);
    jsonwriter_write(x, text);
    put_char(x, '\n');
}

// Writes the indent even after a key, so a nested dictionary's brace follows " : " and the tabs of
// its level. An empty or null dictionary still gets both braces, with an empty line between them.
extern "C" long jsonwriter_writedictionary(t_jsonwriter* x, t_object* d)
{
    if (!x)
        return 0;
    jsonwriter_writeindent(x);
    put_literal(x, "{\n");
    x->level++;
    // A nested dictionary starts its own comma count. Without the restore below, an empty inner
    // one would leave 0 behind and the outer dictionary's next entry would lose its comma.
    t_atom_long saved = x->entrywritten;
    x->entrywritten = 0;
    // Arrays and dictionaries share this counter, so a cycle through both ends too. A container
    // that reaches the limit is written with its brackets but without contents.
    if (d && x->level < kMaxLevel) {
        auto* dict = reinterpret_cast<t_dictionary*>(d);
        // A read-only order list (every dictionary the reader made) takes no
        // lock, and nothing the writer calls changes it, so its chain is read
        // directly; others are walked with their locks.
        if (dict->d_order && dict->d_order->readonly) {
            for (t_llelem* el = dict->d_order->head; el; el = el->next)
                write_entry(static_cast<t_dictionary_entry*>(el->thing), x);
        } else {
            dictionary_funall(dict, (method)write_entry, x);
        }
    }
    x->entrywritten = saved;
    x->level--;
    put_char(x, '\n');
    jsonwriter_writeindent(x);
    put_literal(x, "}\n");
    return 0;
}

extern "C" long jsonwriter_writeatomarray(t_jsonwriter* x, t_object* a)
{
    if (!x)
        return 0;
    put_literal(x, "[ ");
    // Arrays stay on one line, yet they raise the level, so a dictionary inside one is indented
    // one tab deeper.
    x->level++;
    if (a && x->level < kMaxLevel) {
        if (is_instance(a, g_atomarray_class)) {
            long ac = 0;
            t_atom* av = nullptr;
            atomarray_getatoms(reinterpret_cast<t_atomarray*>(a), &ac, &av);
            for (long i = 0; i < ac; i++) {
                if (i)
                    put_literal(x, ", ");
                jsonwriter_writeatom(x, &av[i]);
            }
        } else if (object_getmethod(a, ps_getsize) && object_getmethod(a, ps_getindex)) {
            auto count = reinterpret_cast<t_atom_long>(object_method(a, ps_getsize));
            for (t_atom_long i = 0; i < count; i++) {
                t_atom atom;
                // Preset so that an element which getindex leaves untouched is written as null.
                atom.type = A_NOTHING;
                atom.value.w_long = 0;
                object_method(a, ps_getindex, reinterpret_cast<void*>(i), &atom);
                if (i)
                    put_literal(x, ", ");
                jsonwriter_writeatom(x, &atom);
            }
        }
    }
    x->level--;
    put_literal(x, " ]");
    return 0;
}

// Returns 0 when the value has a direct JSON form and -1 when it was replaced by a string or null;
// that text is still written, so the output keeps its shape. The container writers ignore the
// result and return 0, so a -1 from deep inside does not reach the top.
extern "C" long jsonwriter_writeatom(t_jsonwriter* x, const t_atom* a)
{
    if (!x || !a)
        return -1;
    switch (a->type) {
    case A_NOTHING:
        put_literal(x, "null");
        return 0;
    case A_LONG:
        put_long(x, a->value.w_long);
        return 0;
    case A_FLOAT:
        put_float(x, a->value.w_float);
        return 0;
    case A_SYM:
        put_symbol(x, a->value.w_sym);
        return 0;
    case A_OBJ: {
        t_object* o = a->value.w_obj;
        if (!o) {
            put_literal(x, "null");
            return -1;
        }
        t_class* c = object_class(o);
        if (c == g_dictionary_class)
            return jsonwriter_writedictionary(x, o);
        if (c == g_atomarray_class)
            return jsonwriter_writeatomarray(x, o);
        if (c == g_string_class) {
            const char* text = string_getptr(reinterpret_cast<t_string*>(o));
            put_string(x, nullptr, text ? text : "");
            return 0;
        }
        t_symbol* name = object_classname(o);
        put_string(x, nullptr, name ? name->name : "");
        return -1;
    }
    case A_SEMI:
        // Left unescaped on purpose, unlike in put_symbol: the plain form stands for the separator
        // atom, the escaped one for a symbol with that name.
        put_literal(x, "\";\"");
        return -1;
    case A_COMMA:
        put_literal(x, "\",\"");
        return -1;
    case A_DOLLAR: {
        put_literal(x, "\"$");
        put_long(x, a->value.w_long);
        put_char(x, '"');
        return -1;
    }
    case A_DOLLSYM:
        put_string(x, "$", a->value.w_sym ? a->value.w_sym->name : "");
        return -1;
    default:
        post("jsonwriter_writeatom: unsupported atom type: %d", (int)a->type);
        put_literal(x, "null");
        return -1;
    }
}

extern "C" long jsonwriter_getoutput(t_jsonwriter* x, t_handle* out)
{
    if (!x || !out)
        return -1;
    // Trims the handle to the text and its zero, so 40 bytes of text leave 41. capacity must
    // follow, or the next append would trust room that is gone; writing may go on afterwards.
    if (x->output && sysmem_resizehandle(x->output, static_cast<long>(x->length + 1)) == 0)
        x->capacity = x->length + 1;
    *out = x->output;
    return 0;
}

// Nonzero hands the handle over to the caller, who must then free it; zero gives it back to the
// writer.
extern "C" void jsonwriter_detachoutput(t_jsonwriter* x, long detach)
{
    if (x)
        x->detached = detach;
}
