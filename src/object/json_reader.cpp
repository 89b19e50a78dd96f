// json_reader.cpp: the JSON reader, a push-down automaton driven by one table
// lookup per byte. Objects become read-only dictionaries, arrays atom arrays
// and strings string objects, with the message language's ";", "," and
// dollar forms layered on plain strings.

#include <array>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "kernel/atoms_internal.h"
#include "kernel/memory_internal.h"
#include "kiv/atomarray.h"
#include "kiv/dictionary.h"
#include "kiv/kernel.h"
#include "kiv/string_object.h"
#include "object/containers_internal.h"
#include "object/dictionary_internal.h"
#include "object/json_internal.h"

namespace {

// The console keeps its lines; they must not hold a chunk of the arena.
void reader_post(const char* line)
{
    kiv_arena* a = sysmem_arena_pause();
    post("%s", line);
    sysmem_arena_resume(a);
}

t_class* g_jsonreader_class = nullptr;
t_class* g_stack_entry_class = nullptr;
std::once_flag g_reader_once;

// Deep enough for any patcher, shallow enough that the recursive frees and
// writers of what was read stay far from the end of a thread's stack.
constexpr int64_t kMaxDepth = 1024;
constexpr int64_t kBufferStart = 8192;
// Below this a text builds less than one of the arena's chunks holds, and
// what the caller keeps of it would hold the whole chunk: a thousand small
// abstractions held a thousand mostly empty chunks.
constexpr int64_t kArenaLeastText = 32 << 10;
static_assert(kBufferStart >= 8, "key_symbol reads the first word");

// ---- character classes ----
enum {
    C_SPACE, C_WHITE, C_LCURB, C_RCURB, C_LSQRB, C_RSQRB, C_COLON, C_COMMA, C_QUOTE,
    C_BACKS, C_SLASH, C_PLUS, C_MINUS, C_POINT, C_ZERO, C_DIGIT, C_LOW_A, C_LOW_B,
    C_LOW_C, C_LOW_D, C_LOW_E, C_LOW_F, C_LOW_L, C_LOW_N, C_LOW_R, C_LOW_S, C_LOW_T,
    C_LOW_U, C_ABCDF, C_E, C_ETC,
    NR_CLASSES,
    // Bytes that need more than the table: they count lines, are dropped, or
    // depend on the bytes before them.
    C_LF = NR_CLASSES, C_CR, C_SKIP, C_NBSP
};

constexpr std::array<uint8_t, 256> make_classes()
{
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 256; i++)
        t[i] = C_ETC;
    for (int i = 1; i < 0x20; i++)
        t[i] = C_SKIP;
    t['\t'] = C_WHITE;
    t['\n'] = C_LF;
    t['\r'] = C_CR;
    t[' '] = C_SPACE;
    t['{'] = C_LCURB;
    t['}'] = C_RCURB;
    t['['] = C_LSQRB;
    t[']'] = C_RSQRB;
    t[':'] = C_COLON;
    t[','] = C_COMMA;
    t['"'] = C_QUOTE;
    t['\\'] = C_BACKS;
    t['/'] = C_SLASH;
    t['+'] = C_PLUS;
    t['-'] = C_MINUS;
    t['.'] = C_POINT;
    t['0'] = C_ZERO;
    for (int i = '1'; i <= '9'; i++)
        t[i] = C_DIGIT;
    t['a'] = C_LOW_A;
    t['b'] = C_LOW_B;
    t['c'] = C_LOW_C;
    t['d'] = C_LOW_D;
    t['e'] = C_LOW_E;
    t['f'] = C_LOW_F;
    t['l'] = C_LOW_L;
    t['n'] = C_LOW_N;
    t['r'] = C_LOW_R;
    t['s'] = C_LOW_S;
    t['t'] = C_LOW_T;
    t['u'] = C_LOW_U;
    t['A'] = t['B'] = t['C'] = t['D'] = t['F'] = C_ABCDF;
    t['E'] = C_E;
    t[0xA0] = C_NBSP;
    return t;
}

constexpr std::array<uint8_t, 256> kClasses = make_classes();

// ---- states and actions ----
enum {
    S_NUMBER_FIRST = 20,
    S_NUMBER_LAST = 26,
    NR_STATES = 30,
    // Actions follow the states: after a number the state takes the action's
    // value, and the error description names it.
    A_END_EMPTY = 30, A_BEGIN_OBJECT, A_END_OBJECT, A_BEGIN_ARRAY, A_END_ARRAY,
    A_END_STRING, A_COMMA_ACTION, A_COLON_ACTION, A_ERROR,
    // Not a table entry: the nesting limit was reached.
    A_TOO_DEEP
};

inline bool is_number_state(int s) { return s >= S_NUMBER_FIRST && s <= S_NUMBER_LAST; }

using StateTable = std::array<std::array<uint8_t, NR_CLASSES>, NR_STATES>;

constexpr void set_value_start(std::array<uint8_t, NR_CLASSES>& row)
{
    row[C_LCURB] = A_BEGIN_OBJECT;
    row[C_LSQRB] = A_BEGIN_ARRAY;
    row[C_QUOTE] = 3;
    row[C_MINUS] = 20;
    row[C_ZERO] = 21;
    row[C_DIGIT] = 22;
    row[C_LOW_F] = 13;
    row[C_LOW_N] = 17;
    row[C_LOW_T] = 10;
}

constexpr void set_value_end(std::array<uint8_t, NR_CLASSES>& row)
{
    row[C_SPACE] = row[C_WHITE] = 9;
    row[C_RCURB] = A_END_OBJECT;
    row[C_RSQRB] = A_END_ARRAY;
    row[C_COMMA] = A_COMMA_ACTION;
}

constexpr StateTable make_states()
{
    StateTable t{};
    for (auto& row : t)
        for (auto& cell : row)
            cell = A_ERROR;
    // 0 start
    t[0][C_SPACE] = t[0][C_WHITE] = 0;
    t[0][C_LCURB] = A_BEGIN_OBJECT;
    t[0][C_LSQRB] = A_BEGIN_ARRAY;
    // 1 object opened
    t[1][C_SPACE] = t[1][C_WHITE] = 1;
    t[1][C_RCURB] = A_END_EMPTY;
    t[1][C_QUOTE] = 3;
    // 2 array opened
    t[2][C_SPACE] = t[2][C_WHITE] = 2;
    set_value_start(t[2]);
    t[2][C_RSQRB] = A_END_ARRAY;
    // 3 string
    for (auto& cell : t[3])
        cell = 3;
    t[3][C_QUOTE] = A_END_STRING;
    t[3][C_BACKS] = 4;
    t[3][C_WHITE] = A_ERROR;
    // 4 escape
    t[4][C_QUOTE] = t[4][C_BACKS] = t[4][C_SLASH] = 3;
    t[4][C_LOW_B] = t[4][C_LOW_F] = t[4][C_LOW_N] = t[4][C_LOW_R] = t[4][C_LOW_T] = 3;
    t[4][C_LOW_U] = 5;
    // 5 to 8 the four hex digits of \u
    for (int s = 5; s <= 8; s++) {
        uint8_t next = s == 8 ? 3 : static_cast<uint8_t>(s + 1);
        for (int c : {C_ZERO, C_DIGIT, C_LOW_A, C_LOW_B, C_LOW_C, C_LOW_D, C_LOW_E, C_LOW_F,
                      C_ABCDF, C_E})
            t[s][c] = next;
    }
    // 9 after a value
    set_value_end(t[9]);
    // 10 to 12 true, 13 to 16 false, 17 to 19 null
    t[10][C_LOW_R] = 11;
    t[11][C_LOW_U] = 12;
    t[12][C_LOW_E] = 9;
    t[13][C_LOW_A] = 14;
    t[14][C_LOW_L] = 15;
    t[15][C_LOW_S] = 16;
    t[16][C_LOW_E] = 9;
    t[17][C_LOW_U] = 18;
    t[18][C_LOW_L] = 19;
    t[19][C_LOW_L] = 9;
    // 20 minus
    t[20][C_ZERO] = 21;
    t[20][C_DIGIT] = 22;
    // 21 zero
    set_value_end(t[21]);
    t[21][C_POINT] = 23;
    // 22 integer
    set_value_end(t[22]);
    t[22][C_POINT] = 23;
    t[22][C_ZERO] = t[22][C_DIGIT] = 22;
    t[22][C_LOW_E] = t[22][C_E] = 24;
    // 23 fraction
    set_value_end(t[23]);
    t[23][C_ZERO] = t[23][C_DIGIT] = 23;
    t[23][C_LOW_E] = t[23][C_E] = 24;
    // 24 exponent sign, 25 exponent digit, 26 exponent
    t[24][C_PLUS] = t[24][C_MINUS] = 25;
    t[24][C_ZERO] = t[24][C_DIGIT] = 26;
    t[25][C_ZERO] = t[25][C_DIGIT] = 26;
    set_value_end(t[26]);
    t[26][C_ZERO] = t[26][C_DIGIT] = 26;
    // 27 colon expected
    t[27][C_SPACE] = t[27][C_WHITE] = 27;
    t[27][C_COLON] = A_COLON_ACTION;
    // 28 value expected
    t[28][C_SPACE] = t[28][C_WHITE] = 28;
    set_value_start(t[28]);
    // 29 key expected
    t[29][C_SPACE] = t[29][C_WHITE] = 29;
    t[29][C_QUOTE] = 3;
    return t;
}

constexpr StateTable kStates = make_states();

const char* const kModeNames[] = {"unknown", "done",  "dictionary", "key",    "string",
                                  "dictvalue", "value", "number", "string", "array"};

const char* mode_name(long mode)
{
    return mode >= 0 && mode <= 9 ? kModeNames[mode] : "unknown";
}

bool is_lead(unsigned char c, int min_length)
{
    if (min_length <= 2 && (c & 0xE0) == 0xC0)
        return true;
    if (min_length <= 3 && (c & 0xF0) == 0xE0)
        return true;
    return (c & 0xF8) == 0xF0;
}

inline bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// 0xA0 is a no-break space in Latin-1 text but also a common UTF-8
// continuation byte; only the bytes before it tell which.
int nbsp_class(const unsigned char* text, int64_t pos)
{
    if (pos >= 1 && is_lead(text[pos - 1], 2))
        return C_ETC;
    if (pos >= 2 && is_continuation(text[pos - 1]) && is_lead(text[pos - 2], 3))
        return C_ETC;
    if (pos >= 3 && is_continuation(text[pos - 1]) && is_continuation(text[pos - 2]) &&
        is_lead(text[pos - 3], 4))
        return C_ETC;
    return C_WHITE;
}

// ---- stack entries ----

t_jsonreader_stack_entry* entry_new(t_jsonreader* x, int mode)
{
    auto* e = static_cast<t_jsonreader_stack_entry*>(object_alloc(g_stack_entry_class));
    if (!e)
        return nullptr;
    e->reader = x;
    e->mode = mode;
    e->argc = 0;
    e->nextfree = nullptr;
    e->node = nullptr;
    e->nodelinked = 0;
    e->capacity = 4;
    e->argv = reinterpret_cast<t_atom*>(sysmem_newptr(4 * sizeof(t_atom)));
    if (!e->argv) {
        object_free(e);
        return nullptr;
    }
    return e;
}

void stack_entry_free(t_jsonreader_stack_entry* e)
{
    // A failed parse leaves half-built values here; a successful one has
    // handed every object on.
    if (e->reader && e->reader->result != 0)
        for (t_atom_long i = 0; i < e->argc; i++)
            if (e->argv[i].type == A_OBJ && e->argv[i].value.w_obj)
                object_free(e->argv[i].value.w_obj);
    if (e->argv)
        sysmem_freeptr(e->argv);
    e->argv = nullptr;
    e->argc = 0;
    if (e->node && !e->nodelinked)
        sysmem_freeptr(e->node);
    e->node = nullptr;
}

__attribute__((noinline)) bool entry_grow(t_jsonreader_stack_entry* e)
{
    t_atom_long cap = e->capacity * 2;
    auto* grown = reinterpret_cast<t_atom*>(
        sysmem_resizeptr(e->argv, static_cast<unsigned long>(cap) * sizeof(t_atom)));
    if (!grown)
        return false;
    e->argv = grown;
    e->capacity = cap;
    return true;
}

// Every key and value passes here: the growing is out of line, so that the
// rest inlines into the reader's loop.
inline bool entry_append(t_jsonreader_stack_entry* e, const t_atom* a)
{
    if (__builtin_expect(e->argc >= e->capacity, 0) && !entry_grow(e))
        return false;
    e->argv[e->argc++] = *a;
    return true;
}

// The top is looked at for every value and every byte that ends a number:
// the reader keeps it at hand rather than reading it off the list.
inline t_jsonreader_stack_entry* stack_top(t_jsonreader* x) { return x->top; }

inline t_jsonreader_stack_entry* stack_below(t_jsonreader* x)
{
    t_llelem* e = x->top ? x->top->node->next : nullptr;
    return e ? static_cast<t_jsonreader_stack_entry*>(e->thing) : nullptr;
}

// Entries come and go once per object member; reusing them keeps the
// allocator out of the inner loop.
bool push(t_jsonreader* x, int mode)
{
    t_jsonreader_stack_entry* e = x->freeentries;
    if (e) {
        x->freeentries = e->nextfree;
        e->nextfree = nullptr;
        e->mode = mode;
        e->argc = 0;
    } else {
        e = entry_new(x, mode);
    }
    if (!e)
        return false;
    // Each entry keeps its element, so pushing and popping allocate nothing
    // once the stack has been as deep before.
    if (!e->node) {
        e->node = reinterpret_cast<t_llelem*>(sysmem_newptr(sizeof(t_llelem)));
        if (!e->node) {
            object_free(e);
            return false;
        }
    }
    // The stack is read-only and the reader's own, and only its head ever
    // changes: it is linked there directly.
    t_llelem* node = e->node;
    node->thing = e;
    node->flags = 0;
    linklist_link_head(x->stack, node);
    e->nodelinked = 1;
    x->top = e;
    return true;
}

// Removes the top entry; what it handed on is no longer its own.
void drop_top(t_jsonreader* x, t_jsonreader_stack_entry* e)
{
    e->argc = 0;
    linklist_unlink(x->stack, e->node);
    e->nodelinked = 0;
    t_llelem* head = x->stack->head;
    x->top = head ? static_cast<t_jsonreader_stack_entry*>(head->thing) : nullptr;
    e->nextfree = x->freeentries;
    x->freeentries = e;
}

void free_entries(t_jsonreader* x)
{
    while (t_jsonreader_stack_entry* e = x->freeentries) {
        x->freeentries = e->nextfree;
        object_free(e);
    }
}

void free_atom_objects(long argc, t_atom* argv)
{
    for (long i = 0; i < argc; i++)
        if (argv[i].type == A_OBJ && argv[i].value.w_obj)
            object_free(argv[i].value.w_obj);
}

t_symbol* key_of(t_atom* a)
{
    if (a->type == A_SYM)
        return a->value.w_sym;
    if (a->type == A_OBJ && a->value.w_obj) {
        const char* text = string_getptr(reinterpret_cast<t_string*>(a->value.w_obj));
        t_symbol* s = gensym(text ? text : "");
        object_free(a->value.w_obj);
        a->type = A_NOTHING;
        return s;
    }
    if (a->type == A_SEMI)
        return gensym(";");
    if (a->type == A_COMMA)
        return gensym(",");
    return nullptr;
}

// Moves what the top entry holds to where it belongs (the entry below, the
// current key, the dictionary below), leaving the entry on the stack.
bool hand_on(t_jsonreader* x, t_jsonreader_stack_entry* e, int mode)
{
    t_jsonreader_stack_entry* below = stack_below(x);
    switch (mode) {
    case JSON_MODE_DICTIONARY:
        if (e->argc != 1) {
            reader_post("jsonreader_pop: MODE_DICTIONARY: argc not 1!");
            free_atom_objects(static_cast<long>(e->argc), e->argv);
        } else if (!below || !entry_append(below, &e->argv[0])) {
            return false;
        }
        break;
    case JSON_MODE_KEY:
        if (e->argc >= 1)
            if (t_symbol* k = key_of(&e->argv[0]))
                x->currentkey = k;
        break;
    case JSON_MODE_DICTVALUE: {
        t_atom value;
        if (e->argc >= 2) {
            value = e->argv[1];
        } else {
            value.type = A_NOTHING;
            value.value.w_long = 0;
        }
        if (!below || below->argc < 1 || below->argv[0].type != A_OBJ) {
            reader_post("jsonreader_pop: MODE_OBJECT: e1 is not an obj!");
            free_atom_objects(static_cast<long>(e->argc), e->argv);
        } else {
            t_symbol* key = e->argc >= 1 && e->argv[0].type == A_SYM ? e->argv[0].value.w_sym
                                                                       : gensym("");
            auto* d = reinterpret_cast<t_dictionary*>(below->argv[0].value.w_obj);
            if (dictionary_appendatom(d, key, &value) != 0) {
                if (value.type == A_OBJ)
                    object_free(value.value.w_obj);
            }
            // Anything past the value cannot come from the grammar, only from
            // jsonreader_append_atoms; it must not leak.
            if (e->argc > 2)
                free_atom_objects(static_cast<long>(e->argc - 2), e->argv + 2);
        }
        break;
    }
    case JSON_MODE_ARRAY: {
        if (!below)
            return false;
        t_atomarray* aa = atomarray_new(static_cast<long>(e->argc), e->argc ? e->argv : nullptr);
        if (!aa)
            return false;
        atomarray_flags(aa, ATOMARRAY_FLAG_FREECHILDREN);
        // The array now holds the objects; the entry gives them up first so
        // a failure below frees them once, through the array.
        e->argc = 0;
        t_atom a;
        atom_setobj(&a, aa);
        if (!entry_append(below, &a)) {
            object_free(aa);
            return false;
        }
        break;
    }
    default:
        break;
    }
    e->argc = 0;
    return true;
}

bool pop(t_jsonreader* x, int mode)
{
    t_jsonreader_stack_entry* e = stack_top(x);
    if (!e || e->mode != mode || !hand_on(x, e, mode))
        return false;
    drop_top(x, e);
    return true;
}

// A pop followed by a push: the top entry is kept and takes the new mode,
// which saves two list changes for every object member.
bool pop_push(t_jsonreader* x, int mode, int newmode)
{
    t_jsonreader_stack_entry* e = stack_top(x);
    if (!e || e->mode != mode || !hand_on(x, e, mode))
        return false;
    e->mode = newmode;
    return true;
}

// ---- the buffer ----

bool buffer_reserve(t_jsonreader* x, int64_t extra = 0)
{
    while (x->bufferlength + extra >= x->buffercapacity - 8) {
        if (x->buffercapacity > INT64_MAX / 2)
            return false;
        int64_t cap = x->buffercapacity * 2;
        char* grown = sysmem_resizeptr(x->buffer, static_cast<unsigned long>(cap));
        if (!grown)
            return false;
        x->buffer = grown;
        x->buffercapacity = cap;
    }
    return true;
}

inline void buffer_put_utf8(t_jsonreader* x, uint32_t u)
{
    char* b = x->buffer + x->bufferlength;
    if (u < 0x80) {
        b[0] = static_cast<char>(u);
        x->bufferlength += 1;
    } else if (u < 0x800) {
        b[0] = static_cast<char>(0xC0 | (u >> 6));
        b[1] = static_cast<char>(0x80 | (u & 0x3F));
        x->bufferlength += 2;
    } else if (u < 0x10000) {
        b[0] = static_cast<char>(0xE0 | (u >> 12));
        b[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        b[2] = static_cast<char>(0x80 | (u & 0x3F));
        x->bufferlength += 3;
    } else {
        b[0] = static_cast<char>(0xF0 | (u >> 18));
        b[1] = static_cast<char>(0x80 | ((u >> 12) & 0x3F));
        b[2] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        b[3] = static_cast<char>(0x80 | (u & 0x3F));
        x->bufferlength += 4;
    }
}

constexpr uint32_t kReplacement = 0xFFFD;

// A high surrogate not followed by its low half stands for nothing valid.
inline void flush_surrogate(t_jsonreader* x)
{
    if (x->pendingsurrogate) {
        buffer_put_utf8(x, kReplacement);
        x->pendingsurrogate = 0;
    }
}

int hex_value(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c - 'A' + 10;
}

// Surrogate pairs become one four-byte character; a lone half becomes U+FFFD.
void buffer_put_escape(t_jsonreader* x, uint32_t u)
{
    if (u >= 0xD800 && u <= 0xDBFF) {
        flush_surrogate(x);
        x->pendingsurrogate = u;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
        if (x->pendingsurrogate) {
            uint32_t cp = 0x10000 + ((x->pendingsurrogate - 0xD800) << 10) + (u - 0xDC00);
            x->pendingsurrogate = 0;
            buffer_put_utf8(x, cp);
        } else {
            buffer_put_utf8(x, kReplacement);
        }
    } else {
        flush_surrogate(x);
        buffer_put_utf8(x, u);
    }
    x->escaped = 1;
}

char unescape(unsigned char c)
{
    switch (c) {
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    default: return static_cast<char>(c);
    }
}

bool buffer_byte(t_jsonreader* x, const unsigned char* text, int64_t pos, int oldstate)
{
    if (!buffer_reserve(x))
        return false;
    unsigned char c = text[pos];
    if (oldstate == 8) {
        uint32_t u = 0;
        for (int64_t i = pos - 3; i <= pos; i++)
            u = (u << 4) | static_cast<uint32_t>(hex_value(text[i]));
        buffer_put_escape(x, u);
        return true;
    }
    if (oldstate != 3 && oldstate != 4 && !is_number_state(oldstate)) {
        x->bufferlength = 0;
        x->escaped = 0;
        x->pendingsurrogate = 0;
    }
    if (x->pendingsurrogate)
        flush_surrogate(x);
    if (oldstate == 4)
        x->buffer[x->bufferlength++] = unescape(c);
    else if (c != '"')
        x->buffer[x->bufferlength++] = static_cast<char>(c);
    return true;
}

constexpr std::array<uint8_t, 256> make_plain()
{
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 256; i++) {
        int cls = kClasses[i];
        t[i] = i != 0 && cls < NR_CLASSES && kStates[3][cls] == 3 && cls != C_BACKS;
    }
    return t;
}

constexpr std::array<uint8_t, 256> kPlainInString = make_plain();

// The bytes that end a plain run: the quote, the backslash, control bytes
// (dropped, or an error for the tab) and 0xA0 (see nbsp_class).
constexpr bool ends_plain(int i) { return i < 0x20 || i == '"' || i == '\\' || i == 0xA0; }

constexpr bool plain_matches_table()
{
    for (int i = 0; i < 256; i++)
        if (kPlainInString[i] == ends_plain(i))
            return false;
    return true;
}

static_assert(plain_matches_table(), "the vector scan stops where the table does");

// String bodies are most of a patcher's bytes: sixteen at a time where the
// text has them.
int64_t plain_run(const unsigned char* bytes, int64_t pos, int64_t length)
{
    int64_t end = pos;
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i nbsp = _mm_set1_epi8(static_cast<char>(0xA0));
    const __m128i control = _mm_set1_epi8(0x1F);
    while (length - end >= 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + end));
        __m128i hit = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
            _mm_or_si128(_mm_cmpeq_epi8(v, nbsp),
                         _mm_cmpeq_epi8(_mm_max_epu8(v, control), control)));
        if (int mask = _mm_movemask_epi8(hit))
            return end + __builtin_ctz(static_cast<unsigned>(mask)) - pos;
        end += 16;
    }
#endif
    while (end < length && kPlainInString[bytes[end]])
        end++;
    return end - pos;
}

// The indent after a line break: a written patcher nests its entries a tab
// deeper at every level, and most of its bytes are these runs. Spaces and
// tabs only; anything else ends the run, as in the loop that calls this.
int64_t indent_run(const unsigned char* bytes, int64_t pos, int64_t length)
{
    int64_t end = pos;
#if defined(__SSE2__)
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i space = _mm_set1_epi8(' ');
    while (length - end >= 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + end));
        __m128i blank = _mm_or_si128(_mm_cmpeq_epi8(v, tab), _mm_cmpeq_epi8(v, space));
        unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(blank)) & 0xFFFFu;
        if (other)
            return end + __builtin_ctz(other) - pos;
        end += 16;
    }
#endif
    while (end < length && (bytes[end] == '\t' || bytes[end] == ' '))
        end++;
    return end - pos;
}

// The rest of a number: its bytes take number states only, so they are
// stepped through without the checks the other bytes need, and copied once.
int64_t number_run(const unsigned char* bytes, int64_t pos, int64_t length, int* state)
{
    int s = *state;
    int64_t end = pos;
    while (end < length) {
        int cls = kClasses[bytes[end]];
        if (cls >= NR_CLASSES)
            break;
        int t = kStates[s][cls];
        if (!is_number_state(t))
            break;
        s = t;
        end++;
    }
    *state = s;
    return end - pos;
}

// Appends bytes of the string being read, after its opening quote.
bool buffer_append_run(t_jsonreader* x, const unsigned char* bytes, int64_t n)
{
    if (x->pendingsurrogate) {
        if (!buffer_reserve(x))
            return false;
        flush_surrogate(x);
    }
    if (!buffer_reserve(x, n))
        return false;
    memcpy(x->buffer + x->bufferlength, bytes, static_cast<size_t>(n));
    x->bufferlength += n;
    return true;
}

// ---- values ----

// A patcher's numbers are mostly short decimals ("117.5"): with at most 15
// digits the digits and the power of ten are both exact doubles, so their
// quotient is the correctly rounded value, as from_chars would give.
bool short_decimal(const char* first, const char* last, double* out)
{
    static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    bool negative = first < last && *first == '-';
    const char* p = first + (negative ? 1 : 0);
    uint64_t digits = 0;
    int count = 0;
    int fraction = -1;
    for (; p < last; p++) {
        if (*p == '.') {
            if (fraction >= 0)
                return false;
            fraction = 0;
            continue;
        }
        if (*p < '0' || *p > '9' || ++count > 15)
            return false;
        digits = digits * 10 + static_cast<uint64_t>(*p - '0');
        if (fraction >= 0)
            fraction++;
    }
    if (count == 0 || fraction < 0)
        return false;
    double v = static_cast<double>(digits) / kPowers[fraction];
    *out = negative ? -v : v;
    return true;
}

bool finish_number(t_jsonreader* x, int state)
{
    const char* first = x->buffer;
    const char* last = x->buffer + x->bufferlength;
    x->buffer[x->bufferlength] = 0;
    t_atom a;
    if (state == 21 || state == 22) {
        long long v = 0;
        auto r = std::from_chars(first, last, v);
        // Like "%lld", a value out of range is held at the nearest end.
        if (r.ec == std::errc::result_out_of_range)
            v = *first == '-' ? LLONG_MIN : LLONG_MAX;
        atom_setlong(&a, v);
    } else if (double d; state == 23 && short_decimal(first, last, &d)) {
        atom_setfloat(&a, d);
    } else {
        double v = 0;
        auto r = std::from_chars(first, last, v);
        if (r.ec != std::errc() || r.ptr != last)
            v = text_todouble(x->buffer, nullptr);
        atom_setfloat(&a, v);
    }
    t_jsonreader_stack_entry* top = stack_top(x);
    return top && entry_append(top, &a);
}

// Plain strings carry the message language's separators and dollar forms;
// a string that needed \u escapes is always text.
bool make_string_atom(t_jsonreader* x, t_atom* a)
{
    const char* s = x->buffer;
    if (!x->escaped) {
        if (s[0] == ';' && !s[1]) {
            a->type = A_SEMI;
            a->value.w_long = 0;
            return true;
        }
        if (s[0] == ',' && !s[1]) {
            a->type = A_COMMA;
            a->value.w_long = 0;
            return true;
        }
        if (s[0] == '$' && s[1] >= '1' && s[1] <= '9') {
            if (!s[2]) {
                a->type = A_DOLLAR;
                a->value.w_long = s[1] - '0';
                return true;
            }
            if (!(s[2] >= '1' && s[2] <= '9')) {
                a->type = A_DOLLSYM;
                a->value.w_sym = gensym(s + 1);
                return true;
            }
        }
    }
    t_string* str = string_new(s);
    if (!str)
        return false;
    atom_setobj(a, str);
    return true;
}

// The symbol of the key in the buffer. A cached symbol stands for its key
// only when its name is that text exactly: names interned under a changed
// form (the "---" context names, names cut to length) are asked for anew.
t_symbol* key_symbol(t_jsonreader* x)
{
    const auto* b = reinterpret_cast<const unsigned char*>(x->buffer);
    const int64_t n = x->bufferlength;
    // The length and the first and last eight bytes tell a patcher's keys
    // apart, and hold the whole of a key of up to sixteen. The buffer is
    // never shorter than eight bytes and starts cleared, so its first word
    // is always there to read; what lies past a shorter key is masked off.
    uint64_t head;
    memcpy(&head, b, 8);
    if (n < 8) {
        static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ||
                          __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__,
                      "the key's first bytes are found in the word");
        if (n == 0)
            head = 0;
        else if (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__)
            head &= (uint64_t(1) << (8 * n)) - 1;
        else
            head &= ~uint64_t(0) << (8 * (8 - n));
    }
    uint64_t tail = 0;
    if (n > 8)
        memcpy(&tail, b + n - 8, 8);
    uint64_t h = (head * 0x9E3779B97F4A7C15ull) ^ (tail * 0xC2B2AE3D27D4EB4Full) ^
                 (static_cast<uint64_t>(n) * 0x165667B19E3779F9ull);
    h ^= h >> 32;
    auto& slot = x->keys[(h ^ (h >> 29)) & (sizeof x->keys / sizeof x->keys[0] - 1)];
    if (slot.symbol && slot.length == n && slot.head == head && slot.tail == tail &&
        (n <= 16 || memcmp(slot.symbol->name, b, static_cast<size_t>(n)) == 0))
        return slot.symbol;
    t_symbol* s = gensym(x->buffer);
    bool plain = !(n >= 3 && b[0] == '-' && b[1] == '-' && b[2] == '-');
    if (s && plain && strlen(x->buffer) == static_cast<size_t>(n) &&
        strcmp(s->name, x->buffer) == 0) {
        slot.symbol = s;
        slot.length = n;
        slot.head = head;
        slot.tail = tail;
    }
    return s;
}

int end_string(t_jsonreader* x)
{
    flush_surrogate(x);
    x->buffer[x->bufferlength] = 0;
    t_jsonreader_stack_entry* top = stack_top(x);
    if (!top)
        return A_ERROR;
    t_atom a;
    // A key only ever becomes a symbol: no string object in between.
    if (top->mode == JSON_MODE_KEY)
        atom_setsym(&a, key_symbol(x));
    else if (!make_string_atom(x, &a))
        return A_ERROR;
    if (!entry_append(top, &a)) {
        if (a.type == A_OBJ)
            object_free(a.value.w_obj);
        return A_ERROR;
    }
    if (top->mode == JSON_MODE_KEY)
        return 27;
    if (top->mode == JSON_MODE_DICTVALUE || top->mode == JSON_MODE_ARRAY)
        return 9;
    return A_ERROR;
}

bool begin_object(t_jsonreader* x)
{
    if (x->depth >= kMaxDepth)
        return false;
    t_dictionary* d = dictionary_new_readonly();
    if (!d)
        return false;
    t_atom a;
    atom_setobj(&a, d);
    if (!push(x, JSON_MODE_DICTIONARY)) {
        object_free(d);
        return false;
    }
    if (!entry_append(stack_top(x), &a)) {
        object_free(d);
        return false;
    }
    x->depth++;
    return push(x, JSON_MODE_KEY);
}

// The next state after the action, or A_ERROR (A_TOO_DEEP) when it failed.
int perform(t_jsonreader* x, int action)
{
    switch (action) {
    case A_BEGIN_OBJECT:
        if (x->depth >= kMaxDepth)
            return A_TOO_DEEP;
        return begin_object(x) ? 1 : A_ERROR;
    case A_END_EMPTY:
        if (!pop(x, JSON_MODE_KEY) || !pop(x, JSON_MODE_DICTIONARY))
            return A_ERROR;
        x->depth--;
        return 9;
    case A_END_OBJECT:
        if (!pop(x, JSON_MODE_DICTVALUE) || !pop(x, JSON_MODE_DICTIONARY))
            return A_ERROR;
        x->depth--;
        return 9;
    case A_BEGIN_ARRAY:
        if (x->depth >= kMaxDepth)
            return A_TOO_DEEP;
        if (!push(x, JSON_MODE_ARRAY))
            return A_ERROR;
        x->depth++;
        return 2;
    case A_END_ARRAY:
        if (!pop(x, JSON_MODE_ARRAY))
            return A_ERROR;
        x->depth--;
        return 9;
    case A_END_STRING:
        return end_string(x);
    case A_COMMA_ACTION: {
        t_jsonreader_stack_entry* top = stack_top(x);
        if (!top)
            return A_ERROR;
        if (top->mode == JSON_MODE_ARRAY)
            return 28;
        if (top->mode == JSON_MODE_DICTVALUE)
            return pop_push(x, JSON_MODE_DICTVALUE, JSON_MODE_KEY) ? 29 : A_ERROR;
        return A_ERROR;
    }
    case A_COLON_ACTION: {
        if (!pop_push(x, JSON_MODE_KEY, JSON_MODE_DICTVALUE))
            return A_ERROR;
        t_atom k;
        atom_setsym(&k, x->currentkey ? x->currentkey : gensym(""));
        return entry_append(stack_top(x), &k) ? 28 : A_ERROR;
    }
    default:
        return A_ERROR;
    }
}

void reader_initclass_once()
{
    t_class* c = class_new("jsonreader", (method)jsonreader_new, (method)jsonreader_free,
                           sizeof(t_jsonreader), 0L, A_CANT, 0);
    if (c) {
        class_addmethod(c, (method)jsonreader_parse, "parse", A_CANT, 0);
        class_addmethod(c, (method)jsonreader_parse_len, "parse_len", A_CANT, 0);
        class_addmethod(c, (method)jsonreader_errorstring, "errorstring", A_CANT, 0);
        class_register(gensym("nobox"), c);
    }
    t_class* e = class_new("jsonreader_stack_entry", (method)entry_new, (method)stack_entry_free,
                           sizeof(t_jsonreader_stack_entry), 0L, A_CANT, 0);
    if (e)
        class_register(gensym("nobox"), e);
    g_stack_entry_class = e;
    g_jsonreader_class = c;
}

bool ready(void)
{
    std::call_once(g_reader_once, reader_initclass_once);
    return g_jsonreader_class && g_stack_entry_class;
}

void append_key_phrase(char* out, size_t size, const char* format, t_symbol* key)
{
    // Keys can be of any length; the description must fit its buffer.
    snprintf_zero(out, size, format, key ? key->name : "<unknown>");
}

}  // namespace

// ---- the class ----

extern "C" void jsonreader_initclass(void) { ready(); }

extern "C" t_jsonreader* jsonreader_new(void)
{
    if (!ready())
        return nullptr;
    auto* x = static_cast<t_jsonreader*>(object_alloc(g_jsonreader_class));
    if (!x)
        return nullptr;
    x->text = nullptr;
    x->length = 0;
    x->position = 0;
    x->state = 0;
    x->currentkey = nullptr;
    x->stack = nullptr;
    x->result = 0;
    x->line = 1;
    x->lastlinebreak = 0;
    x->column = 1;
    x->finalmode = -1;
    x->buffer = nullptr;
    x->bufferlength = 0;
    x->buffercapacity = 0;
    x->escaped = 0;
    x->pendingsurrogate = 0;
    x->depth = 0;
    x->freeentries = nullptr;
    x->top = nullptr;
    for (auto& k : x->keys) {
        k.symbol = nullptr;
        k.length = 0;
        k.head = 0;
        k.tail = 0;
    }
    return x;
}

extern "C" void jsonreader_free(t_jsonreader* x)
{
    free_entries(x);
    if (x->stack)
        object_free(x->stack);
    x->stack = nullptr;
    x->top = nullptr;
    if (x->buffer)
        sysmem_freeptr(x->buffer);
    x->buffer = nullptr;
}

// ---- parsing ----

extern "C" long jsonreader_parse(t_jsonreader* x, const char* text, t_atom* result)
{
    if (!x || !text || !result)
        return -1;
    return jsonreader_parse_len(x, text, static_cast<t_atom_long>(strlen(text)), result);
}

extern "C" long jsonreader_parse_len(t_jsonreader* x, const char* text, t_atom_long length,
                                     t_atom* result)
{
    if (!x || !text || !result)
        return -1;
    // Reset first, so the description of this failure is not the last one's.
    x->text = text;
    x->length = length;
    x->position = 0;
    x->readlength = 0;
    x->state = 0;
    x->currentkey = nullptr;
    x->line = 1;
    x->lastlinebreak = 0;
    x->column = 1;
    x->result = 0;
    x->escaped = 0;
    x->pendingsurrogate = 0;
    x->depth = 0;
    x->finalmode = -1;
    if (length <= 0) {
        x->result = -1;
        return -1;
    }
    if (text[length - 1] == 0)
        length--;
    x->readlength = length;
    if (x->stack)
        object_free(x->stack);
    if (x->buffer)
        sysmem_freeptr(x->buffer);
    x->top = nullptr;
    x->stack = linklist_new_readonly();
    // Cleared: key_symbol reads its first word whatever the key's length.
    x->buffer = sysmem_newptrclear(kBufferStart);
    x->bufferlength = 0;
    x->buffercapacity = kBufferStart;
    long rc = 0;
    // What a long text builds comes from an arena: thousands of entries,
    // elements and strings cut one after the other, each still freed alone.
    kiv_arena arena;
    const bool in_arena = length >= kArenaLeastText;
    if (in_arena)
        sysmem_arena_enter(&arena);
    if (!x->stack || !x->buffer || !push(x, JSON_MODE_DONE)) {
        rc = -1;
    } else {
        const auto* bytes = reinterpret_cast<const unsigned char*>(text);
        int state = 0;
        int64_t pos = 0;
        int64_t column = 1;
        for (; pos < length; pos++) {
            // Runs of plain string bytes, of blanks between values and of the
            // bytes of a number take the same transitions byte after byte:
            // take them at once.
            int64_t run = 0;
            if (state == 3) {
                run = plain_run(bytes, pos, length);
            } else if (kStates[state][C_SPACE] == state) {
                // Line breaks between values count lines as the table step
                // below does: a CR LF pair is one line.
                for (; pos < length; pos++) {
                    unsigned char b = bytes[pos];
                    // Most steps here are a token's first byte: above every
                    // blank, it leaves at once.
                    if (b > ' ')
                        break;
                    if (b == ' ' || b == '\t') {
                        column++;
                    } else if (b == '\n') {
                        if (pos == 0 || bytes[pos - 1] != '\r')
                            x->line++;
                        x->lastlinebreak = pos;
                        // The indent that follows, at once: the loop's step
                        // moves past its last byte.
                        int64_t indent = indent_run(bytes, pos + 1, length);
                        pos += indent;
                        column = 1 + indent;
                    } else if (b == '\r') {
                        x->line++;
                        x->lastlinebreak = pos;
                        column = 1;
                    } else {
                        break;
                    }
                }
                if (pos >= length)
                    break;
            } else if (is_number_state(state)) {
                run = number_run(bytes, pos, length, &state);
            }
            if (run > 0) {
                if (!buffer_append_run(x, bytes + pos, run)) {
                    reader_post("jsonreader_parse: out of memory");
                    rc = -1;
                    break;
                }
                pos += run;
                column += run;
                if (pos >= length)
                    break;
            }
            unsigned char c = bytes[pos];
            if (!c)
                break;
            column++;
            int cls = kClasses[c];
            if (cls >= NR_CLASSES) {
                if (cls == C_SKIP)
                    continue;
                if (cls == C_LF) {
                    column = 1;
                    if (pos == 0 || bytes[pos - 1] != '\r')
                        x->line++;
                    x->lastlinebreak = pos;
                    cls = C_WHITE;
                } else if (cls == C_CR) {
                    column = 1;
                    x->line++;
                    x->lastlinebreak = pos;
                    cls = C_WHITE;
                } else {
                    cls = nbsp_class(bytes, pos);
                }
            }
            int t = kStates[state][cls];
            if (is_number_state(state) && !is_number_state(t)) {
                if (!finish_number(x, state)) {
                    rc = -1;
                    break;
                }
                state = t;
            }
            if (t >= NR_STATES) {
                if (t == A_ERROR) {
                    rc = -1;
                    break;
                }
                int next = perform(x, t);
                if (next >= NR_STATES) {
                    if (next == A_TOO_DEEP)
                        state = A_TOO_DEEP;
                    rc = -1;
                    break;
                }
                state = next;
                continue;
            }
            if (t == 3 || is_number_state(t)) {
                if (!buffer_byte(x, bytes, pos, state)) {
                    reader_post("jsonreader_parse: out of memory");
                    rc = -1;
                    break;
                }
            }
            state = t;
        }
        x->position = pos;
        x->column = column;
        x->state = state;
        if (rc == 0) {
            t_jsonreader_stack_entry* top = stack_top(x);
            if (state == 9 && top && top->mode == JSON_MODE_DONE && top->argc == 1) {
                *result = top->argv[0];
                drop_top(x, top);
            } else {
                if (state == 9 && top && top->mode == JSON_MODE_DONE)
                    reader_post("jsonreader_parse: done but e->s_argc != 1");
                rc = -1;
            }
        }
    }
    if (in_arena)
        sysmem_arena_leave(&arena);
    x->result = rc;
    t_jsonreader_stack_entry* top = stack_top(x);
    x->finalmode = top ? top->mode : -1;
    // The entries free what was built only when the result says it failed.
    if (x->stack)
        object_free(x->stack);
    x->stack = nullptr;
    x->top = nullptr;
    free_entries(x);
    if (x->buffer)
        sysmem_freeptr(x->buffer);
    x->buffer = nullptr;
    x->bufferlength = 0;
    x->buffercapacity = 0;
    return rc;
}

// ---- describing errors ----

extern "C" void jsonreader_statestring(t_jsonreader* x, char* out, size_t size)
{
    if (!out || !size)
        return;
    *out = 0;
    if (!x)
        return;
    long mode = static_cast<long>(x->finalmode);
    t_symbol* key = x->currentkey;
    // Key names are cut so that the whole description fits its buffer.
    const char* keyfmt_value = "syntax error in value for key '%.256s'";
    switch (x->state) {
    case A_END_EMPTY: snprintf_zero(out, size, "'}' character unexpected (empty)"); break;
    case A_BEGIN_OBJECT: snprintf_zero(out, size, "'{' character unexpected"); break;
    case A_END_OBJECT: snprintf_zero(out, size, "'}' character unexpected"); break;
    case A_BEGIN_ARRAY: snprintf_zero(out, size, "'[' character unexpected"); break;
    case A_END_ARRAY: snprintf_zero(out, size, "']' character unexpected"); break;
    case A_END_STRING: snprintf_zero(out, size, "'\"' character unexpected"); break;
    case A_COMMA_ACTION: snprintf_zero(out, size, "',' character unexpected"); break;
    case A_COLON_ACTION: snprintf_zero(out, size, "':' character unexpected"); break;
    case A_ERROR:
        if (mode == JSON_MODE_DICTVALUE)
            append_key_phrase(out, size, keyfmt_value, key);
        else
            snprintf_zero(out, size, "syntax error in %s", mode_name(mode));
        break;
    case A_TOO_DEEP:
        snprintf_zero(out, size, "nesting deeper than %lld levels", (long long)kMaxDepth);
        break;
    case 0:
        snprintf_zero(out, size, "parsing object, possible missing initial '{' character");
        break;
    case 1: snprintf_zero(out, size, "parsing object"); break;
    case 2: snprintf_zero(out, size, "parsing array"); break;
    case 3:
    case 4:
        snprintf_zero(out, size,
                      mode == JSON_MODE_KEY ? "parsing key, possible missing quote"
                                            : "parsing string, possible missing quote");
        break;
    case 5:
    case 6:
    case 7:
    case 8: snprintf_zero(out, size, "parsing unicode escape"); break;
    case 9:
        if (mode == JSON_MODE_DICTVALUE)
            append_key_phrase(out, size,
                              "',' or '}' character expected after value for key '%.256s'", key);
        else if (mode == JSON_MODE_ARRAY)
            snprintf_zero(out, size, "',' or ']' character expected in array");
        else
            snprintf_zero(out, size, "',' or ']' or '}' character expected");
        break;
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16: snprintf_zero(out, size, "parsing boolean"); break;
    case 17:
    case 18:
    case 19: snprintf_zero(out, size, "parsing null"); break;
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26: snprintf_zero(out, size, "parsing number"); break;
    case 27:
        snprintf_zero(out, size,
                      mode == JSON_MODE_KEY || mode == JSON_MODE_DICTVALUE
                          ? "':' character expected after key"
                          : "':' character expected");
        break;
    case 28:
        if (mode == JSON_MODE_DICTVALUE)
            append_key_phrase(out, size, "value expected for key '%.256s'", key);
        else if (mode == JSON_MODE_ARRAY)
            snprintf_zero(out, size, "value expected in array, possible extra comma or missing ']'");
        else
            snprintf_zero(out, size, "value expected, possible extra comma");
        break;
    case 29: snprintf_zero(out, size, "key expected, possible extra comma or missing '}'"); break;
    default: snprintf_zero(out, size, "state=%d", (int)x->state); break;
    }
}

extern "C" long jsonreader_errorstring(t_jsonreader* x, const char* text, char* out)
{
    if (!out)
        return 0;
    if (!x || x->result == 0) {
        strcpy(out, "error: none");
        return 0;
    }
    char state[512];
    jsonreader_statestring(x, state, sizeof state);
    char excerpt[70];
    long n = 0;
    if (text && x->length > 0) {
        int64_t end = x->position < x->length ? x->position : x->length - 1;
        int64_t start = end - 64 > 0 ? end - 64 : 0;
        bool blank = false;
        for (int64_t i = start; i <= end && text[i]; i++) {
            char c = text[i];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                if (!blank)
                    excerpt[n++] = ' ';
                blank = true;
            } else {
                excerpt[n++] = c;
                blank = false;
            }
        }
    }
    excerpt[n] = 0;
    snprintf_zero(out, JSON_ERRORSTRING_SIZE, "%s: line=%ld, char=%ld, text='...%s'", state,
                  (long)x->line, (long)x->column, excerpt);
    return 0;
}

extern "C" int64_t jsonreader_endedearly(t_jsonreader* x)
{
    if (!x || x->result == 0 || x->readlength <= 0 || x->position < x->readlength)
        return 0;
    // A whole text that holds more than one value ends in the done mode.
    return x->finalmode != JSON_MODE_DONE ? x->readlength : 0;
}

extern "C" long jsonreader_gettopmode(t_jsonreader* x)
{
    if (!x || !x->stack)
        return -1;
    t_jsonreader_stack_entry* top = stack_top(x);
    return top ? top->mode : -1;
}

extern "C" const char* jsonreader_modestring(t_jsonreader* x)
{
    return mode_name(x ? static_cast<long>(x->finalmode) : -1);
}

extern "C" long jsonreader_append_atoms(t_jsonreader* x, long argc, t_atom* argv)
{
    if (!x || !x->stack || argc < 0 || (argc && !argv))
        return -1;
    t_jsonreader_stack_entry* top = stack_top(x);
    if (!top)
        return -1;
    for (long i = 0; i < argc; i++)
        if (!entry_append(top, &argv[i]))
            return -1;
    return 0;
}

// ---- skipping ----

namespace {

// Braces inside strings do not count; an escaped quote does not end one.
const char* skip_nested(const char* text, char open, char close)
{
    if (!text || *text != open)
        return nullptr;
    long depth = 0;
    bool quoted = false;
    for (const char* p = text; *p; p++) {
        if (quoted) {
            if (*p == '\\' && p[1])
                p++;
            else if (*p == '"')
                quoted = false;
        } else if (*p == '"') {
            quoted = true;
        } else if (*p == open) {
            depth++;
        } else if (*p == close && --depth == 0) {
            return p + 1;
        }
    }
    return nullptr;
}

}  // namespace

extern "C" const char* json_skipobject(const char* text) { return skip_nested(text, '{', '}'); }

extern "C" const char* json_skiparray(const char* text) { return skip_nested(text, '[', ']'); }
