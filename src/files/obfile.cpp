// obfile.cpp: the "obfile" class, a file for code that works through
// messages: opened by name (along the search path when it has no folder),
// read and written as numbers, bytes, characters, strings and lines in a
// chosen byte order and line-break style. Reads and writes answer through
// the result atom and always return 0 to the dispatcher.

#include <climits>
#include <cstddef>
#include <cstring>

#include "files/obfile_internal.h"
#include "kiv/atomarray.h"
#include "kiv/atoms.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/fileops.h"
#include "kiv/locate.h"
#include "kiv/memory.h"
#include "kiv/message_text.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "kiv/symbols.h"

namespace {

// Sizes the list in the object, the array in obfile_doopen and the limit given to the "typelist"
// attribute, so the three stay equal as long as they all use this constant.
constexpr long kMaxTypes = 128;
// Size in bytes of the path buffers, the closing zero included. obfile_doopen cuts a longer file
// name to 2047 bytes.
constexpr long kNameMax = 2048;
constexpr long kDefaultLine = 512;

// Holds the settings for the next open and the state of the current one. A successful
// obfile_doopen writes the resolved name, folder and type back over the settings, so they then
// describe the file that was opened. The attributes reach several fields by offset, so a field's
// type has to agree with its class_addattr line.
struct t_obfile {
    t_object ob;
    void* obex;
    t_symbol* filename;
    // 0 means not resolved yet, which makes obfile_doopen search. A successful open stores the
    // folder it used, and closing keeps it, so a later open goes straight there if it is not 0.
    short folder;
    t_atom_long typecount;
    t_symbol* typelist[kMaxTypes];
    t_symbol* filetype;
    t_symbol* byteorder;
    t_symbol* linebreak;
    t_symbol* access;
    long isopen;
    // Null while closed. The read and write methods test this handle, while isopen is the copy
    // kept for the attribute.
    t_filehandle file;
};

t_class* _obfile_class;
// The words are compared by pointer, which works because gensym gives one symbol for one text.
// obfile_init has to fill them before the first object is made.
t_symbol *ps_native, *ps_big, *ps_little, *ps_mac, *ps_dos, *ps_unix, *ps_read, *ps_write, *ps_readwrite;
// One symbol for each byte value, filled by obfile_init and null until then.
t_symbol* symcharmap[256];

// The first four characters, padded with blanks, the first one highest.
t_fourcc sym2type(t_symbol* s)
{
    // A null symbol or an empty name gives four blanks. "txt" gives 't', 'x', 't', ' ', and
    // anything after the fourth character is ignored.
    const char* t = s && s->name ? s->name : "";
    unsigned char c[4] = {' ', ' ', ' ', ' '};
    for (int i = 0; i < 4 && t[i]; i++)
        c[i] = (unsigned char)t[i];
    return KIV_FOURCC(c[0], c[1], c[2], c[3]);
}

// Undoes sym2type but keeps the padding: "txt" comes back as "txt ", a different symbol that still
// converts to the same code.
t_symbol* type2sym(t_fourcc type)
{
    char t[5] = {(char)(type >> 24), (char)(type >> 16), (char)(type >> 8), (char)type, 0};
    return gensym(t);
}

// True for "big" alone. "native" and "little" both leave numbers in the order they have in memory.
// It is asked for each number, so a change of the attribute counts from the next read or write,
// even on an open file.
bool swapped(const t_obfile* x) { return x->byteorder == ps_big; }

// Swaps from both ends towards the middle, in place. With width 4, bytes 1 2 3 4 become 4 3 2 1
// after two swaps.
void reverse(unsigned char* p, long width)
{
    for (long i = 0; i < width / 2; i++) {
        unsigned char t = p[i];
        p[i] = p[width - 1 - i];
        p[width - 1 - i] = t;
    }
}

// May be called repeatedly, since the handle is cleared once closed. Name, folder and type stay,
// so "open" can open the same file again.
void obfile_doclose(t_obfile* x)
{
    if (x->file) {
        sysfile_close(x->file);
        x->file = nullptr;
    }
    x->isopen = 0;
}

// The file is the caller's to change in place, a number or a line at a time
// with positions it chooses, so it is opened as it is rather than replaced
// whole through the writer of users' files.
void obfile_doopen(t_obfile* x)
{
    // This type serves twice: it is given to a newly created file, and it is reported for an
    // existing one when the search finds no type.
    t_fourcc type = x->filetype == gensym("") ? KIV_FOURCC('T', 'E', 'X', 'T') : sym2type(x->filetype);
    t_fourcc types[kMaxTypes];
    short count = (short)(x->typecount < kMaxTypes ? x->typecount : kMaxTypes);
    for (short i = 0; i < count; i++)
        types[i] = sym2type(x->typelist[i]);
    // The old file is closed before the name is looked at, so opening with an empty name leaves
    // the object closed.
    if (x->isopen || x->file)
        obfile_doclose(x);
    if (x->filename == gensym(""))
        return;
    // The search and the split below rewrite the name in place, so they work on a copy; the
    // symbol's own text is shared and must not change.
    char name[kNameMax];
    strncpy(name, x->filename->name, kNameMax - 1);
    name[kNameMax - 1] = 0;

    short folder = x->folder;
    short err = 0;
    bool located = true;
    t_fourcc intype = type;
    if (!folder) {
        t_fourcc found = 0;
        err = locatefile_extended(name, &folder, &found, types, count);
        if (err)
            located = false;
        else if (found)
            intype = found;
    }
    t_filehandle fh = nullptr;
    // Reading needs an existing file. With any other access word a failed search leads to creating
    // one.
    if (x->access == ps_read) {
        if (!located)
            return;
        err = path_opensysfile(name, folder, &fh, READ_PERM);
    } else if (!located) {
        // A name the search path lacks is made in the folder of its path.
        char* cut = nullptr;
        // Finds the last separator of any of the three kinds. For "/a/b/new.txt" it stops at index
        // 4, giving the folder "/a/b" and the leaf "new.txt".
        for (char* p = name; *p; p++)
            if (*p == '/' || *p == ':' || *p == '\\')
                cut = p;
        const char* leaf = name;
        folder = 0;
        if (cut) {
            char part[kNameMax];
            size_t n = (size_t)(cut - name);
            memcpy(part, name, n);
            part[n] = 0;
            char dummy[kNameMax];
            short made = 0;
            // A file directly under the root, such as "/new.txt", has nothing before its
            // separator, so "/" stands in for the empty folder text. If the folder can't be
            // resolved, folder stays 0.
            if (path_frompathname(n ? part : "/", &made, dummy) == 0)
                folder = made;
            leaf = cut + 1;
        }
        // The leaf lies inside name itself, so the ranges can overlap and memcpy would not do. The
        // extra byte carries the closing zero along.
        memmove(name, leaf, strlen(leaf) + 1);
        err = path_createsysfile(name, folder, type, &fh);
    } else {
        // Any word but "read" and "write" ends up here as reading and writing, including an
        // unknown word given to the constructor.
        err = path_opensysfile(name, folder, &fh, x->access == ps_write ? WRITE_PERM : READWRITE_PERM);
    }
    // A failed open leaves the object closed, with its earlier name, folder and type, so a new
    // attempt starts from the same settings.
    if (err)
        return;
    x->file = fh;
    x->isopen = fh ? 1 : 0;
    x->filetype = type2sym(intype);
    x->filename = gensym(name);
    x->folder = folder;
}

void* obfile_new(t_symbol*, long ac, t_atom* av)
{
    // The code below leaves typecount, folder, file and isopen unset, so it depends on
    // object_alloc handing out zeroed memory: typecount is used as an index, and obfile_doopen
    // tests file before it has ever been set.
    auto* x = (t_obfile*)object_alloc(_obfile_class);
    if (!x)
        return nullptr;
    t_symbol* empty = gensym("");
    x->filename = empty;
    x->filetype = empty;
    x->byteorder = ps_native;
    x->linebreak = ps_native;
    x->access = ps_read;
    // An argument that is missing or no symbol counts as the empty symbol, so a number in the type
    // list still takes up a place.
    auto symarg = [&](long i) { return i < ac && av[i].type == A_SYM ? av[i].value.w_sym : empty; };
    if (ac > 0)
        x->filename = symarg(0);
    // The constructor takes the access word as given.
    if (ac > 1)
        x->access = symarg(1);
    // Arguments run name, access, then types. Types past the 128th are dropped, and the first one
    // becomes the file type.
    for (long i = 2; i < ac && x->typecount < kMaxTypes; i++)
        x->typelist[x->typecount++] = symarg(i);
    if (x->typecount)
        x->filetype = x->typelist[0];
    // The object is returned even when this open fails; a script learns the outcome from "isopen".
    obfile_doopen(x);
    return x;
}

void obfile_free(t_obfile* x) { obfile_doclose(x); }

void obfile_open(t_obfile* x, t_symbol*, long, t_atom*) { obfile_doopen(x); }

void obfile_close(t_obfile* x) { obfile_doclose(x); }

// ---- writing ----

// Writes and answers the whole units written.
void write_answer(t_obfile* x, const void* data, long bytes, long width, t_atom* rv)
{
    // sysfile_write takes the wanted byte count and leaves the written one here. If 10 of 12 bytes
    // of 32-bit numbers went out, the answer is 10 / 4 = 2.
    long count = bytes;
    if (bytes > 0)
        sysfile_write(x->file, &count, data);
    else
        count = 0;
    if (rv)
        atom_setlong(rv, count / width);
}

// Shared by the four number writers. The numbers are gathered in one block and written with a
// single call; with no file, no arguments or no memory the answer is 0. Width has to be 2 or 4 for
// integers and 4 or 8 for floats, since the branches copy exactly that many bytes.
t_kiv_err write_numbers(t_obfile* x, long ac, t_atom* av, t_atom* rv, long width, bool isfloat)
{
    if (!x->file) {
        if (rv)
            atom_setlong(rv, 0);
        return 0;
    }
    if (ac <= 0 || !av) {
        write_answer(x, nullptr, 0, width, rv);
        return 0;
    }
    auto* buf = (unsigned char*)sysmem_newptr(ac * width);
    if (!buf) {
        if (rv)
            atom_setlong(rv, 0);
        return 0;
    }
    for (long i = 0; i < ac; i++) {
        unsigned char* p = buf + i * width;
        if (isfloat && width == 4) {
            float f = (float)atom_getfloat(av + i);
            memcpy(p, &f, 4);
        } else if (isfloat) {
            double d = atom_getfloat(av + i);
            memcpy(p, &d, 8);
        } else if (width == 2) {
            // Keeps the low 16 bits: 70000 is stored as 4464 and -1 as 65535, which
            // obfile_readint16 reads back as -1.
            uint16_t v = (uint16_t)atom_getlong(av + i);
            memcpy(p, &v, 2);
        } else {
            uint32_t v = (uint32_t)atom_getlong(av + i);
            memcpy(p, &v, 4);
        }
        // On a little-endian machine the 16-bit number 258 lies in memory as 02 01, and "big"
        // turns it into 01 02.
        if (swapped(x))
            reverse(p, width);
    }
    write_answer(x, buf, ac * width, width, rv);
    sysmem_freeptr(buf);
    return 0;
}

t_kiv_err obfile_writeint16(t_obfile* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    return write_numbers(x, ac, av, rv, 2, false);
}
t_kiv_err obfile_writeint32(t_obfile* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    return write_numbers(x, ac, av, rv, 4, false);
}
t_kiv_err obfile_writefloat32(t_obfile* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    return write_numbers(x, ac, av, rv, 4, true);
}
t_kiv_err obfile_writefloat64(t_obfile* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    return write_numbers(x, ac, av, rv, 8, true);
}

// Writes one byte for each atom, so the answer counts atoms that reached the file.
t_kiv_err write_bytes(t_obfile* x, long ac, t_atom* av, t_atom* rv, bool chars)
{
    if (!x->file || ac <= 0 || !av) {
        if (rv)
            atom_setlong(rv, 0);
        return 0;
    }
    auto* buf = (unsigned char*)sysmem_newptr(ac);
    if (!buf) {
        if (rv)
            atom_setlong(rv, 0);
        return 0;
    }
    for (long i = 0; i < ac; i++) {
        if (chars) {
            // A character is the first byte of a symbol: "abc" writes 'a'. A number or an empty
            // symbol writes a zero byte, so the later ones keep their places.
            t_symbol* s = av[i].type == A_SYM ? av[i].value.w_sym : nullptr;
            buf[i] = s && s->name ? (unsigned char)s->name[0] : 0;
        } else {
            // Keeps the low eight bits, so 300 is written as 44.
            buf[i] = (unsigned char)atom_getlong(av + i);
        }
    }
    write_answer(x, buf, ac, 1, rv);
    sysmem_freeptr(buf);
    return 0;
}

t_kiv_err obfile_writebytes(t_obfile* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    return write_bytes(x, ac, av, rv, false);
}
t_kiv_err obfile_writechars(t_obfile* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    return write_bytes(x, ac, av, rv, true);
}

t_kiv_err obfile_writestring(t_obfile* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    if (!x->file || ac < 1 || !av) {
        if (rv)
            atom_setlong(rv, 0);
        return 0;
    }
    // Takes the first argument and ignores the rest. Neither a closing zero nor a line break is
    // written, so a reader has to know the length.
    t_symbol* s = atom_getsym(av);
    const char* text = s && s->name ? s->name : "";
    write_answer(x, text, (long)strlen(text), 1, rv);
    return 0;
}

t_kiv_err obfile_writeline(t_obfile* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    if (!x->file) {
        if (rv)
            atom_setlong(rv, 0);
        return 0;
    }
    // Without an argument this writes an empty line, that is, the break alone.
    t_symbol* s = ac > 0 && av ? atom_getsym(av) : nullptr;
    const char* text = s && s->name ? s->name : "";
    long count = (long)strlen(text);
    if (count)
        sysfile_write(x->file, &count, text);
    // "native" and "unix" both give a line feed.
    const char* brk = x->linebreak == ps_dos ? "\r\n" : x->linebreak == ps_mac ? "\r" : "\n";
    long brklen = (long)strlen(brk);
    sysfile_write(x->file, &brklen, brk);
    // The answer counts the text without its break: "abc" answers 3, though 5 bytes go out with
    // "dos". An empty line therefore answers 0, the same as a closed file.
    if (rv)
        atom_setlong(rv, count);
    return 0;
}

// ---- reading ----

// What is left of the file, at most want: a count from a message never
// allocates more than the file can give.
long bytes_left(long want, t_filehandle fh)
{
    long pos = 0, eof = 0;
    // If position or size can't be had, the wanted count stands. A position past the end gives a
    // negative result, which the callers treat as nothing to read.
    if (sysfile_getpos(fh, &pos) || sysfile_geteof(fh, &eof))
        return want;
    return eof - pos < want ? eof - pos : want;
}

// Reads up to count units; the bytes read, in a new block the caller frees.
unsigned char* read_units(t_obfile* x, long ac, t_atom* av, long width, long* units)
{
    *units = 0;
    if (!x->file || ac < 1 || !av)
        return nullptr;
    t_atom_long count = atom_getlong(av);
    // Checked before the cast and the product, since an atom's integer may be wider than long.
    // With a 32-bit long and width 8 the largest count let through is 268435455.
    if (count <= 0 || count > LONG_MAX / width)
        return nullptr;
    long bytes = bytes_left((long)count * width, x->file);
    if (bytes <= 0)
        return nullptr;
    auto* buf = (unsigned char*)sysmem_newptr(bytes);
    if (!buf)
        return nullptr;
    // Sets bytes to the count really read. With 10 bytes left and three 32-bit numbers wanted, 10
    // are read and units becomes 2; the last 2 bytes are not answered, but the file position has
    // passed them.
    sysfile_read(x->file, &bytes, buf);
    *units = bytes / width;
    return buf;
}

// Shared by the readers of bytes, characters and numbers; the answer is an atom array, even for
// one unit. When nothing could be read, rv is left as the caller passed it. Kind picks the
// conversion and must match width: 0 and 1 take one byte, 2 takes two, 3 and 4 take four, 5 takes
// eight.
t_kiv_err read_numbers(t_obfile* x, long ac, t_atom* av, t_atom* rv, long width, int kind)
{
    long units = 0;
    unsigned char* buf = read_units(x, ac, av, width, &units);
    if (units > 0 && rv) {
        auto* atoms = (t_atom*)sysmem_newptr(units * (long)sizeof(t_atom));
        if (atoms) {
            for (long i = 0; i < units; i++) {
                unsigned char* p = buf + i * width;
                if (width > 1 && swapped(x))
                    reverse(p, width);
                switch (kind) {
                case 0: atom_setlong(atoms + i, p[0]); break;
                case 1: atom_setsym(atoms + i, symcharmap[p[0]]); break;
                case 2: {
                    // The signed type makes high values negative: bytes FF FF answer -1, not
                    // 65535.
                    int16_t v;
                    memcpy(&v, p, 2);
                    atom_setlong(atoms + i, v);
                    break;
                }
                case 3: {
                    int32_t v;
                    memcpy(&v, p, 4);
                    atom_setlong(atoms + i, v);
                    break;
                }
                case 4: {
                    float v;
                    memcpy(&v, p, 4);
                    atom_setfloat(atoms + i, v);
                    break;
                }
                default: {
                    double v;
                    memcpy(&v, p, 8);
                    atom_setfloat(atoms + i, v);
                    break;
                }
                }
            }
            if (t_atomarray* array = atomarray_new(units, atoms))
                atom_setobj(rv, array);
            sysmem_freeptr(atoms);
        }
    }
    sysmem_freeptr(buf);
    return 0;
}

t_kiv_err obfile_readbytes(t_obfile* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    return read_numbers(x, ac, av, rv, 1, 0);
}
t_kiv_err obfile_readchars(t_obfile* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    return read_numbers(x, ac, av, rv, 1, 1);
}
t_kiv_err obfile_readint16(t_obfile* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    return read_numbers(x, ac, av, rv, 2, 2);
}
t_kiv_err obfile_readint32(t_obfile* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    return read_numbers(x, ac, av, rv, 4, 3);
}
t_kiv_err obfile_readfloat32(t_obfile* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    return read_numbers(x, ac, av, rv, 4, 4);
}
t_kiv_err obfile_readfloat64(t_obfile* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    return read_numbers(x, ac, av, rv, 8, 5);
}

// The symbol of the bytes; its text ends at the first zero byte.
t_symbol* text_symbol(const unsigned char* bytes, long n)
{
    // The bytes come from the file without a closing zero, and gensym needs one, hence the copy
    // one byte longer. With n 0 the result is the empty symbol.
    char* text = (char*)sysmem_newptr(n + 1);
    if (!text)
        return nullptr;
    memcpy(text, bytes, (size_t)n);
    text[n] = 0;
    t_symbol* s = gensym(text);
    sysmem_freeptr(text);
    return s;
}

t_kiv_err obfile_readstring(t_obfile* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    long units = 0;
    unsigned char* buf = read_units(x, ac, av, 1, &units);
    // The file position moves past the full count, even when a zero byte ends the symbol early.
    if (units > 0 && rv)
        if (t_symbol* s = text_symbol(buf, units))
            atom_setsym(rv, s);
    sysmem_freeptr(buf);
    return 0;
}

t_kiv_err obfile_readline(t_obfile* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    // Cleared first, so that the end of the file (no value) can be told from an empty line (the
    // empty symbol).
    if (rv)
        rv->type = A_NOTHING;
    if (!x->file)
        return 0;
    // The limit counts bytes read from the file, the break included. A longer line comes back in
    // pieces over several calls.
    t_atom_long max = ac > 0 && av ? atom_getlong(av) : kDefaultLine;
    // Leaves room for the closing zero that text_symbol adds, so its n + 1 can't overflow.
    if (max <= 0 || max > LONG_MAX - 1)
        return 0;
    long want = bytes_left((long)max, x->file);
    if (want <= 0)
        return 0;
    auto* buf = (unsigned char*)sysmem_newptr(want);
    if (!buf)
        return 0;
    long got = want;
    sysfile_read(x->file, &got, buf);
    // line is the length of the text and next is where the following line starts. If no break
    // turns up, the whole window is the answer and the position stays at its end.
    long line = got, next = got;
    for (long i = 0; i < got; i++) {
        // CR, LF and CR LF are each accepted as a break, whatever "linebreak" says; that attribute
        // steers writing.
        if (buf[i] != '\r' && buf[i] != '\n')
            continue;
        line = i;
        next = i + 1;
        if (buf[i] == '\r') {
            if (i + 1 < got) {
                if (buf[i + 1] == '\n')
                    next = i + 2;
            } else {
                // The window ended on the CR: its LF, when it follows, belongs
                // to this break, not to an empty line of its own.
                unsigned char c = 0;
                long one = 1;
                // With a limit of 4, "abc" CR LF "x" fills the window up to the CR. The LF is then
                // taken here, and the next call starts at "x". Any other byte is given back by
                // stepping back one.
                if (!sysfile_read(x->file, &one, &c) && one == 1 && c != '\n')
                    sysfile_setpos(x->file, SYSFILE_FROMMARK, -1);
            }
        }
        break;
    }
    // The window was read ahead of the line, so the surplus is given back. For "ab" CR LF "cd",
    // got is 6 and next is 4, so the position moves back by 2.
    if (next < got)
        sysfile_setpos(x->file, SYSFILE_FROMMARK, next - got);
    if (got > 0 && rv)
        if (t_symbol* s = text_symbol(buf, line))
            atom_setsym(rv, s);
    sysmem_freeptr(buf);
    return 0;
}

// ---- attributes ----

t_kiv_err obfile_setaccess(t_obfile* x, void*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return 0;
    t_symbol* s = atom_getsym(av);
    // An unknown word falls back to "read", the choice that can't create or change a file. An open
    // file keeps its mode until the next open.
    x->access = s == ps_write || s == ps_readwrite ? s : ps_read;
    return 0;
}

t_kiv_err obfile_setbyteorder(t_obfile* x, void*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return 0;
    t_symbol* s = atom_getsym(av);
    x->byteorder = s == ps_big || s == ps_little ? s : ps_native;
    return 0;
}

t_kiv_err obfile_setlinebreak(t_obfile* x, void*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return 0;
    t_symbol* s = atom_getsym(av);
    x->linebreak = s == ps_dos || s == ps_mac || s == ps_unix ? s : ps_native;
    return 0;
}

// atom_alloc_array has to succeed before *av is written, here and in the other getters.
t_kiv_err obfile_getisopen(t_obfile* x, void*, long* ac, t_atom** av)
{
    if (t_kiv_err err = atom_alloc_array(1, ac, av, nullptr))
        return err;
    atom_setlong(*av, x->isopen);
    return 0;
}

t_kiv_err obfile_getfoldername(t_obfile* x, void*, long* ac, t_atom** av)
{
    if (t_kiv_err err = atom_alloc_array(1, ac, av, nullptr))
        return err;
    char name[kNameMax] = "";
    path_topotentialname(x->folder, "", name, 0);
    atom_setsym(*av, gensym(name));
    return 0;
}

t_kiv_err obfile_getposition(t_obfile* x, void*, long* ac, t_atom** av)
{
    if (t_kiv_err err = atom_alloc_array(1, ac, av, nullptr))
        return err;
    long pos = 0;
    if (x->file)
        sysfile_getpos(x->file, &pos);
    atom_setlong(*av, pos);
    return 0;
}

// Counts from the start of the file and is ignored while no file is open.
t_kiv_err obfile_setposition(t_obfile* x, void*, long ac, t_atom* av)
{
    if (ac > 0 && av && x->file)
        sysfile_setpos(x->file, SYSFILE_FROMSTART, (long)atom_getlong(av));
    return 0;
}

t_kiv_err obfile_geteof(t_obfile* x, void*, long* ac, t_atom** av)
{
    if (t_kiv_err err = atom_alloc_array(1, ac, av, nullptr))
        return err;
    long size = 0;
    if (x->file)
        sysfile_geteof(x->file, &size);
    atom_setlong(*av, size);
    return 0;
}

t_kiv_err obfile_seteof(t_obfile* x, void*, long ac, t_atom* av)
{
    // A negative size is ignored, and so is a call while no file is open.
    if (ac > 0 && av && x->file && atom_getlong(av) >= 0)
        sysfile_seteof(x->file, (long)atom_getlong(av));
    return 0;
}

// Setter of the two read-only attributes, "isopen" and "foldername"; it answers an error, where
// the other setters answer 0.
t_kiv_err refuse(t_obfile*, void*, long, t_atom*) { return -1; }

}  // namespace

// Needs obfile_init to have run, since it reads the table directly.
extern "C" t_symbol* byte2symchar(unsigned char c) { return symcharmap[c]; }

extern "C" unsigned char symchar2byte(t_symbol* s) { return s && s->name ? (unsigned char)s->name[0] : 0; }

extern "C" void obfile_init(void)
{
    // The class pointer is set at the very end, so a run that failed in class_new can be tried
    // again, while a finished one is not repeated.
    if (_obfile_class)
        return;
    ps_native = gensym("native");
    ps_big = gensym("big");
    ps_little = gensym("little");
    ps_mac = gensym("mac");
    ps_dos = gensym("dos");
    ps_unix = gensym("unix");
    ps_read = gensym("read");
    ps_write = gensym("write");
    ps_readwrite = gensym("readwrite");
    symcharmap[0] = gensym("");
    // Starts at 1 because byte 0 is the end of a string and has the empty symbol above.
    for (int i = 1; i < 256; i++) {
        char t[2] = {(char)i, 0};
        symcharmap[i] = gensym(t);
    }

    t_class* c = class_new("obfile", (method)obfile_new, (method)obfile_free, (long)sizeof(t_obfile), nullptr,
                           A_GIMME, 0);
    if (!c)
        return;
    class_obexoffset_set(c, offsetof(t_obfile, obex));
    class_addmethod(c, (method)obfile_open, "open", A_GIMME, 0);
    class_addmethod(c, (method)obfile_close, "close", 0);
    // These share one signature, with the result atom last, which goes with A_GIMMEBACK below. A
    // new read or write method needs a row here to be reachable by message.
    const struct {
        const char* name;
        method fn;
    } calls[] = {
        {"writebytes", (method)obfile_writebytes},     {"writechars", (method)obfile_writechars},
        {"writestring", (method)obfile_writestring},   {"writeline", (method)obfile_writeline},
        {"writeint16", (method)obfile_writeint16},     {"writeint32", (method)obfile_writeint32},
        {"writefloat32", (method)obfile_writefloat32}, {"writefloat64", (method)obfile_writefloat64},
        {"readbytes", (method)obfile_readbytes},       {"readchars", (method)obfile_readchars},
        {"readint16", (method)obfile_readint16},       {"readint32", (method)obfile_readint32},
        {"readfloat32", (method)obfile_readfloat32},   {"readfloat64", (method)obfile_readfloat64},
        {"readstring", (method)obfile_readstring},     {"readline", (method)obfile_readline},
    };
    for (const auto& m : calls)
        class_addmethod(c, m.fn, m.name, A_GIMMEBACK, 0);

    t_symbol* sym = gensym("symbol");
    t_symbol* lng = gensym("long");
    class_addattr(c, attr_offset_new("filename", sym, 0, nullptr, nullptr, offsetof(t_obfile, filename)));
    // The count and the list are registered together, so setting the attribute changes both;
    // obfile_doopen reads them at the next open.
    class_addattr(c, attr_offset_array_new("typelist", sym, kMaxTypes, 0, nullptr, nullptr,
                                           offsetof(t_obfile, typecount), offsetof(t_obfile, typelist)));
    class_addattr(c, attr_offset_new("filetype", sym, 0, nullptr, nullptr, offsetof(t_obfile, filetype)));
    class_addattr(c, attr_offset_new("byteorder", sym, 0, nullptr, (method)obfile_setbyteorder,
                                     offsetof(t_obfile, byteorder)));
    class_addattr(c, attr_offset_new("linebreak", sym, 0, nullptr, (method)obfile_setlinebreak,
                                     offsetof(t_obfile, linebreak)));
    class_addattr(c, attr_offset_new("access", sym, 0, nullptr, (method)obfile_setaccess,
                                     offsetof(t_obfile, access)));
    class_addattr(c, attr_offset_new("isopen", lng, ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET,
                                     (method)obfile_getisopen, (method)refuse, 0));
    class_addattr(c, attr_offset_new("foldername", sym, ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET,
                                     (method)obfile_getfoldername, (method)refuse, 0));
    // Position and eof have no field in the object. Their own getter and setter ask the open file
    // each time, and the getters answer 0 when it is closed.
    class_addattr(c, attr_offset_new("position", lng, 0, (method)obfile_getposition,
                                     (method)obfile_setposition, 0));
    class_addattr(c, attr_offset_new("eof", lng, 0, (method)obfile_geteof, (method)obfile_seteof, 0));
    class_register(gensym("nobox"), c);
    _obfile_class = c;
}
