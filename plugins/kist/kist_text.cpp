// kist_text.cpp: the collection's text form. A line is the key atoms, a
// comma, the data atoms and a semicolon; line breaks are only separators
// when reading, and a carriage return ends each line when writing.

#include "kist_text.h"

#include <cstring>

#include "kiv/atom_format.h"
#include "kiv/memory.h"
#include "kiv/message_text.h"

namespace {

// The working element: grown as data atoms arrive, so it always holds the
// element being read whatever its length.
struct Work {
    t_atom* atoms = nullptr;
    long count = 0;
    long capacity = 0;
    ~Work() { sysmem_freeptr(atoms); }
    bool push(const t_atom* a)
    {
        if (count == capacity) {
            long grown = capacity ? capacity * 2 : 64;
            auto* bigger = (t_atom*)sysmem_resizeptr(atoms, (unsigned long)grown * sizeof(t_atom));
            if (!bigger)
                return false;
            atoms = bigger;
            capacity = grown;
        }
        atoms[count++] = *a;
        return true;
    }
};

struct TextSource {
    char* buffer;
    char* text;
    long pos;
    long len;
};

short text_next(void* src, t_atom* out)
{
    auto* s = (TextSource*)src;
    return readatom(s->buffer, &s->text, &s->pos, s->len, out);
}

bool grow(t_kist_textbuf* b, long more)
{
    if (b->size + more + 1 <= b->capacity)
        return true;
    long cap = b->capacity ? b->capacity : 256;
    while (cap < b->size + more + 1)
        cap *= 2;
    auto* bigger = (char*)sysmem_resizeptr(b->text, (unsigned long)cap);
    if (!bigger)
        return false;
    b->text = bigger;
    b->capacity = cap;
    return true;
}

bool put(t_kist_textbuf* b, const char* s, long n)
{
    if (!grow(b, n))
        return false;
    std::memcpy(b->text + b->size, s, (size_t)n);
    b->size += n;
    b->text[b->size] = 0;
    return true;
}

bool is_control(char c) { return (unsigned char)c < 0x20 || c == 0x7f; }

// Control characters (line breaks, tabs, form feeds) are left as they are
// in the kernel's text of a symbol, and a reader takes them as separators:
// each is written behind a backslash, as the reader reads it back.
bool put_escaped(t_kist_textbuf* b, const char* text)
{
    const char* run = text;
    for (const char* c = text; *c; c++)
        if (is_control(*c)) {
            if (!put(b, run, (long)(c - run)) || !put(b, "\\", 1))
                return false;
            run = c;
        }
    return put(b, run, (long)std::strlen(run));
}

// The kernel's text of one atom; a symbol whose text would read back as a
// number or a placeholder ("12", "1.5", "$1") is written in quotes, so the
// file reads back as it was written.
bool put_atom(t_kist_textbuf* b, t_atom* a, char* scratch)
{
    char* text = nullptr;
    long size = 0;
    if (atom_gettext(1, a, &size, &text, 0) != 0 || !text)
        return false;
    bool quote = false;
    if (a->type == A_SYM && text[0] && !std::strchr(text, '"')) {
        char* p = text;
        long pos = 0;
        t_atom back;
        quote = readatom(scratch, &p, &pos, (long)std::strlen(text), &back) && back.type != A_SYM;
    }
    bool ok = (!quote || put(b, "\"", 1)) && put_escaped(b, text) && (!quote || put(b, "\"", 1));
    sysmem_freeptr(text);
    return ok;
}

bool put_atoms(t_kist_textbuf* b, long count, t_atom* atoms)
{
    bool simple = true;
    for (long i = 0; i < count && simple; i++)
        simple = atoms[i].type != A_SYM;
    if (simple) {
        char* text = nullptr;
        long size = 0;
        if (atom_gettext(count, atoms, &size, &text, 0) != 0 || !text)
            return false;
        bool ok = put(b, text, (long)std::strlen(text));
        sysmem_freeptr(text);
        return ok;
    }
    char* scratch = (char*)sysmem_newptr(32768);
    if (!scratch)
        return false;
    bool ok = true;
    for (long i = 0; i < count && ok; i++)
        ok = (i == 0 || put(b, " ", 1)) && put_atom(b, atoms + i, scratch);
    sysmem_freeptr(scratch);
    return ok;
}

}  // namespace

extern "C" long kist_parse_atoms(t_kist_nextatom_fn next, void* src, t_kist_parsed_fn fn, void* arg)
{
    Work work;
    t_atom a;
    for (long line = 1;; line++) {
        t_kist_parsed e = {};
        work.count = 0;
        if (!next(src, &a))
            return 0;
        // The key: integers and symbols up to the comma.
        for (;;) {
            if (a.type == A_LONG) {
                e.has_index = 1;
                e.index = a.value.w_long;
            } else if (a.type == A_SYM) {
                e.has_sym = 1;
                e.sym = a.value.w_sym;
            } else if (a.type == A_COMMA) {
                break;
            } else {
                return line;
            }
            if (!next(src, &a))
                return line;
        }
        // The data, up to the semicolon.
        for (;;) {
            if (!next(src, &a))
                return line;
            if (a.type == A_SEMI)
                break;
            if (a.type != A_LONG && a.type != A_FLOAT && a.type != A_SYM && a.type != A_DOLLAR &&
                a.type != A_DOLLSYM)
                return line;
            if (!work.push(&a))
                return line;
        }
        e.count = work.count;
        e.atoms = work.atoms;
        fn(arg, &e);
    }
}

extern "C" long kist_parse_text(const char* text, long len, t_kist_parsed_fn fn, void* arg)
{
    if (!text || len <= 0)
        return 0;
    // The reader's token buffer is large; it lives on the heap, not the stack.
    char* buffer = (char*)sysmem_newptr(32768);
    if (!buffer)
        return 1;
    TextSource src = {buffer, (char*)text, 0, len};
    long r = kist_parse_atoms(text_next, &src, fn, arg);
    sysmem_freeptr(buffer);
    return r;
}

extern "C" long kist_textbuf_line(t_kist_textbuf* b, short flags, t_atom_long index, t_symbol* sym,
                                  long count, t_atom* atoms)
{
    t_atom keys[2];
    long nkeys = 0;
    if (flags & 1)
        atom_setlong(&keys[nkeys++], index);
    if ((flags & 2) && sym)
        atom_setsym(&keys[nkeys++], sym);
    if (nkeys && !put_atoms(b, nkeys, keys))
        return -1;
    if (!put(b, ",", 1))
        return -1;
    if (count > 0 && (!put(b, " ", 1) || !put_atoms(b, count, atoms)))
        return -1;
    return put(b, ";\r", 2) ? 0 : -1;
}

extern "C" void kist_textbuf_free(t_kist_textbuf* b)
{
    sysmem_freeptr(b->text);
    b->text = nullptr;
    b->size = b->capacity = 0;
}
