// binbuf.cpp: the kernel's growable list of atoms holding message text, its
// text form, evaluation and files.
#include "binbuf_internal.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "atomfile_internal.h"
#include "dispatch_internal.h"
#include "files/fileref_internal.h"
#include "kernel/loader_hooks.h"
#include "kernel/memory_internal.h"
#include "kernel/patcher_hooks.h"
#include "kiv/charset.h"
#include "kiv/memory.h"
#include "kiv/post.h"
#include "kiv/symbols.h"
#include "platform/printable.h"
#include "message_text_internal.h"
#include "old_classes_internal.h"

namespace {

// Reads every atom of a binary atom file held by a byte stream into b.
short binbuf_read_atomfile(t_binbuf* b, t_toolfile* tf, const char* name)
{
    // On failure the toolfile is freed here, since no reader took it over. On success it is not
    // freed in this function, and bf_closeread ends the reading.
    if (bf_openfromtoolfile(tf, 1) != 0) {
        object_free(tf);
        error("%s: bad magic number", printable_text(name).c_str());
        return -1;
    }
    short result = 0;
    t_atom a;
    while (bf_getatom(&a) == 0) {
        // Atoms go in one at a time, so both growth flags are set: the type area gets slack and
        // the handle is not cut back to the exact size between atoms. A failed insert empties b,
        // so the caller never sees half a file.
        if (binbuf_insq(b, 1, &a, 1, 1) != 0) {
            binbuf_clear(b);
            result = 1;
            break;
        }
    }
    bf_closeread();
    g_binbuf_format = 2;
    return result;
}

}  // namespace

extern "C" {
// Set to 1 when binbuf_insq can't grow the storage. Only binbuf_dotext sets it back to 0, at the
// start of a read, so it can outlast the call that failed.
long g_binbuf_error = 0;
// What the last read met: 0 for text, 1 for an old binary file that was refused, 2 for a binary
// atom file.
long g_binbuf_format = 0;
}

namespace {

// Bytes in an empty binbuf: a type area of eight bytes and no values. b_typesize and b_used both
// start from it.
constexpr long kEmpty = 8;
constexpr long kBatch = 4096;
constexpr long kEvalStack = 4096;

t_messlist* s_binbuf_class = nullptr;

// Semicolons and commas are a type byte alone. Writers and readers of the storage must agree on
// this, or all values after the first such atom would be read from the wrong offset.
bool has_value(unsigned char type) { return type != A_SEMI && type != A_COMMA; }

// The typed-text conversion of set and append, done in the caller's array.
void convert_typed(short argc, t_atom* argv)
{
    for (short i = 0; i < argc; i++) {
        if (argv[i].type != A_SYM || !argv[i].value.w_sym)
            continue;
        const char* name = argv[i].value.w_sym->name;
        // Where only the type changes, the symbol pointer stays in the atom's value. It does no
        // harm, because binbuf_insq stores no value for A_SEMI and A_COMMA.
        if (name[0] == '$')
            dollarprocess(name, &argv[i]);
        else if (name[0] == ';')
            argv[i].type = A_SEMI;
        else if (name[0] == ',')
            argv[i].type = A_COMMA;
        else
            unslash(&argv[i].value.w_sym);
    }
}

void binbuf_setup(void)
{
    c_new(gensym("binbuf"), (method)binbuf_free, sizeof(t_binbuf), 1, 1);
    c_addmess((method)binbuf_set, gensym("set"), A_GIMME, 0);
    c_addmess((method)binbuf_append, gensym("append"), A_GIMME, 0);
}

// Argument padding: $0 is a number unique to the evaluation.
long s_padcounter = 1000;
std::mutex s_padlock;

// Fills out[0] to out[9], so out must have room for ten atoms. With two arguments, out[1] and
// out[2] hold them and out[3] to out[9] are the integer 0; arguments after the ninth are dropped.
void pad_arguments(short argc, const t_atom* argv, t_atom* out)
{
    {
        // The lock covers only the counter, so evaluations on different threads each get their own
        // number, the first being 1000.
        std::lock_guard<std::mutex> g(s_padlock);
        atom_setlong(&out[0], s_padcounter++);
    }
    for (int i = 1; i < 10; i++) {
        if (i - 1 < argc && argv)
            out[i] = argv[i - 1];
        else
            atom_setlong(&out[i], 0);
    }
}

// The text reader may leave a terminator in the handle: it is not text.
long text_length(t_handle h)
{
    long n = sysmem_handlesize(h);
    // Strips every zero byte at the end, not just one, and gives 0 for a handle that holds nothing
    // else.
    while (n > 0 && (*h)[n - 1] == 0)
        n--;
    return n;
}

}  // namespace

extern "C" {

KIV_API void* binbuf_new(void)
{
    t_binbuf* b = (t_binbuf*)obj_new(&s_binbuf_class, (method)binbuf_setup);
    if (!b)
        return nullptr;
    // One handle holds the whole list: a type byte per atom with a zero byte after the last,
    // padding up to b_typesize, then eight bytes for each atom that has a value. Cleared memory
    // supplies the first terminator.
    b->b_storage = sysmem_newhandleclear(kEmpty);
    if (!b->b_storage) {
        // binbuf_free tests b_storage for null, so an object whose storage was never made can be
        // freed this way.
        freeobject((t_object*)b);
        return nullptr;
    }
    b->b_typesize = kEmpty;
    b->b_count = 0;
    // b_used counts from the start of the handle and so includes the type area: an empty binbuf
    // has 8 used bytes, not 0.
    b->b_used = kEmpty;
    return b;
}

void binbuf_free(t_binbuf* b)
{
    if (b && b->b_storage) {
        sysmem_freehandle(b->b_storage);
        b->b_storage = nullptr;
    }
}

// Symbols and objects named by the atoms are not touched; only the storage shrinks back to its
// empty form. b must not be null.
void binbuf_clear(t_binbuf* b)
{
    b->b_count = 0;
    b->b_typesize = kEmpty;
    b->b_used = kEmpty;
    sysmem_resizehandle(b->b_storage, kEmpty);
    (*b->b_storage)[0] = 0;
}

// Appends argc atoms as they are, with no text conversion. growextra leaves slack in the type area
// so that later calls move the values less often; growonly keeps a handle that is already larger
// than needed. Null b or an argc of zero or less counts as success.
short binbuf_insq(t_binbuf* b, int argc, const t_atom* argv, int growextra, int growonly)
{
    if (!b || argc <= 0)
        return 0;
    long valuebytes = 0;
    for (int i = 0; i < argc; i++)
        if (has_value((unsigned char)argv[i].type))
            valuebytes += 8;
    long newcount = b->b_count + argc;
    // The next multiple of 8 above newcount, so the terminator always fits: 7 atoms need 8 bytes,
    // but 8 atoms need 16.
    long needed = (newcount / 8 + 1) * 8;
    long typesize = b->b_typesize;
    if (typesize < needed) {
        typesize = needed;
        // Adds about a quarter, rounded down to whole eights: 64 becomes 80, while 16 stays 16.
        if (growextra)
            typesize += (needed / 4) / 8 * 8;
    }
    long growth = typesize - b->b_typesize;
    // Worked through for an empty binbuf given an integer, a symbol and a semicolon: 16 value
    // bytes, no growth, so 8 + 16 = 24. The types go to bytes 0 to 2, the terminator to byte 3,
    // and the values to bytes 8 and 16.
    long used = b->b_used + valuebytes + growth;
    long have = sysmem_handlesize(b->b_storage);
    if (!(growonly && have > used) && have != used) {
        // Nothing in b has been changed yet, so a failure here leaves the old contents whole.
        if (sysmem_resizehandle(b->b_storage, used) != 0) {
            object_warn(nullptr, "couldn't grow binbuf to %ld", used);
            g_binbuf_error = 1;
            return -1;
        }
    }
    // Read only after the resize, which may have moved the block.
    char* p = *b->b_storage;
    if (growth > 0) {
        // The value area slides up to make room for more types. The two ranges can overlap, hence
        // memmove, and it must happen before new type bytes are written where values used to be.
        std::memmove(p + typesize, p + b->b_typesize, (size_t)(b->b_used - b->b_typesize));
        b->b_typesize = typesize;
    }
    long valueend = b->b_used + growth;
    for (int i = 0; i < argc; i++) {
        unsigned char type = (unsigned char)(argv[i].type & 0xff);
        p[b->b_count + i] = (char)type;
        if (has_value(type)) {
            std::memcpy(p + valueend, &argv[i].value, 8);
            valueend += 8;
        }
    }
    b->b_count = newcount;
    p[b->b_count] = 0;
    b->b_used = valueend;
    return 0;
}

KIV_API short binbuf_set(void* x, t_symbol*, short argc, t_atom* argv)
{
    // The old contents go before the new atoms are tried, so a failed set leaves the binbuf empty.
    // The caller's atoms are changed by the conversion.
    t_binbuf* b = (t_binbuf*)x;
    binbuf_clear(b);
    convert_typed(argc, argv);
    return binbuf_insq(b, argc, argv, 0, 0);
}

KIV_API short binbuf_append(void* x, t_symbol*, short argc, t_atom* argv)
{
    convert_typed(argc, argv);
    return binbuf_insq((t_binbuf*)x, argc, argv, 1, 0);
}

// Adds one message and ends it with a semicolon. Unlike append it leaves "$", ";" and "," symbols
// alone and converts only symbols that start with "#". Atoms past the first 4096 are dropped with
// a warning.
KIV_API long binbuf_insert(void* x, t_symbol*, short argc, t_atom* argv)
{
    t_binbuf* b = (t_binbuf*)x;
    if (argc <= 0)
        return 0;
    long n = argc;
    if (n > kBatch) {
        object_warn(nullptr, "message too long");
        n = kBatch;
    }
    for (long i = 0; i < n; i++)
        if (argv[i].type == A_SYM && argv[i].value.w_sym && argv[i].value.w_sym->name[0] == '#')
            dollarprocess2(argv[i].value.w_sym->name, &argv[i]);
    // binbuf_insq adds all or nothing, so on this return no part of the message is in the binbuf
    // and no semicolon is needed.
    if (binbuf_insq(b, (int)n, argv, 1, 0) != 0)
        return -1;
    t_atom semi;
    semi.type = A_SEMI;
    semi.value.w_long = 0;
    return binbuf_insq(b, 1, &semi, 1, 0);
}

// count is the number of integers in the handle, not its bytes.
KIV_API void binbuf_inshandle(void* x, t_handle h, long count)
{
    t_atom batch[128];
    const t_atom_long* values = (const t_atom_long*)*h;
    for (long done = 0; done < count;) {
        // Batches bound the stack use: 300 values go in as 128, 128 and 44. If a batch fails,
        // those before it stay.
        long n = count - done < 128 ? count - done : 128;
        for (long i = 0; i < n; i++)
            atom_setlong(&batch[i], values[done + i]);
        if (binbuf_insq((t_binbuf*)x, (int)n, batch, 1, 0) != 0)
            return;
        done += n;
    }
}

// Removes the atoms from fromtype up to but not including totype. fromvalue and tovalue are byte
// offsets into the value area and must be those that binbuf_getatom reaches at the same two atoms;
// they are not checked against the types. A bad or empty type range does nothing.
KIV_API void binbuf_delete(void* x, long fromtype, long totype, long fromvalue, long tovalue)
{
    t_binbuf* b = (t_binbuf*)x;
    if (fromtype < 0 || totype > b->b_count || fromtype >= totype)
        return;
    char* p = *b->b_storage;
    long removed = totype - fromtype;
    // Types keep their terminator, which sits at b_count.
    std::memmove(p + fromtype, p + totype, (size_t)(b->b_count + 1 - totype));
    // The type area gives back an even number of bytes. Deleting 3 of 10 atoms from a 16-byte area
    // returns 2 and leaves 14, so values need not start at a multiple of 8; they are read and
    // written with memcpy.
    long shrink = removed / 2 * 2;
    long newcount = b->b_count - removed;
    // The type area must still hold the count and its terminator.
    while (shrink > 0 && b->b_typesize - shrink < newcount + 1)
        shrink -= 2;
    long vfrom = b->b_typesize + fromvalue;
    long vto = b->b_typesize + tovalue;
    long tail = b->b_used - vto;
    // Values before the range move down with the shrinking type area, then the tail.
    std::memmove(p + b->b_typesize - shrink, p + b->b_typesize, (size_t)fromvalue);
    // The values before the range must have moved first: this write begins shrink bytes below
    // their old end and would overwrite the last of them.
    std::memmove(p + vfrom - shrink, p + vto, (size_t)tail);
    b->b_typesize -= shrink;
    b->b_count = newcount;
    long used = b->b_used - (tovalue - fromvalue) - shrink;
    if (used < kEmpty)
        used = kEmpty;
    b->b_used = used;
    sysmem_resizehandle(b->b_storage, used);
    if (b->b_count == 0)
        (*b->b_storage)[0] = 0;
}

// Reads one atom and moves both offsets past it. Start both at 0 and pass them on unchanged, since
// the value offset can't be worked out from the type offset alone. Returns 1 at the end and leaves
// the offsets as they were.
KIV_API short binbuf_getatom(void* x, long* typeoffset, long* valueoffset, t_atom* out)
{
    t_binbuf* b = (t_binbuf*)x;
    if (!b || !b->b_storage || *typeoffset >= b->b_count)
        return 1;
    const char* p = *b->b_storage;
    unsigned char type = (unsigned char)p[*typeoffset];
    if (type == 0)
        return 1;
    out->type = type;
    switch (type) {
    case A_LONG: case A_FLOAT: case A_SYM: case A_OBJ: case A_DOLLAR: case A_DOLLSYM:
        std::memcpy(&out->value, p + b->b_typesize + *valueoffset, 8);
        *valueoffset += 8;
        break;
    // Semicolons and commas come here: out->value keeps what it had, and the value offset must not
    // move.
    default:
        break;
    }
    (*typeoffset)++;
    return 0;
}

long binbuf_countatoms(t_binbuf* b) { return b ? b->b_count : 0; }

short binbuf_getint32(t_binbuf* b, long* t, long* v, int32_t* out)
{
    t_atom a;
    // A wrong type also returns 1, but binbuf_getatom has already moved the offsets past that
    // atom. A caller that wants to try it as something else must keep its own copy of them.
    if (binbuf_getatom(b, t, v, &a) != 0 || a.type != A_LONG)
        return 1;
    *out = (int32_t)a.value.w_long;
    return 0;
}

short binbuf_getsemi(t_binbuf* b, long* t, long* v)
{
    t_atom a;
    if (binbuf_getatom(b, t, v, &a) != 0 || a.type != A_SEMI)
        return 1;
    return 0;
}

short binbuf_firstatom(t_binbuf* b, t_atom* out)
{
    long t = 0, v = 0;
    return binbuf_getatom(b, &t, &v, out);
}

short binbuf_chkload(t_binbuf* b)
{
    t_atom a;
    if (binbuf_firstatom(b, &a) != 0 || a.type != A_SYM)
        return 0;
    t_symbol* s = a.value.w_sym;
    // gensym gives one symbol per name, so comparing pointers compares the names.
    return s == gensym("kiv") || s == gensym("new") || s == gensym("#N") || s == gensym("table");
}

short binbuf_issym(t_binbuf* b, t_symbol* s)
{
    t_atom a;
    if (!b || binbuf_firstatom(b, &a) != 0)
        return 0;
    return a.type == A_SYM && a.value.w_sym == s;
}

// Returns two flags added together: 1 when the first atom is "patcher" or "p", 2 when there is a
// semicolon or comma anywhere. A binbuf holding "patcher 5;" gives 3.
long binbuf_misc(t_binbuf* b)
{
    long result = 0;
    if (binbuf_issym(b, gensym("patcher")) || binbuf_issym(b, gensym("p")))
        result |= 1;
    const char* p = *b->b_storage;
    for (long i = 0; i < b->b_count; i++)
        if (p[i] == A_SEMI || p[i] == A_COMMA)
            result |= 2;
    return result;
}

void binbuf_addsym(t_binbuf* b, t_symbol* s)
{
    t_atom a;
    atom_setsym(&a, s);
    // Goes through append, so the symbol is converted like typed text: a symbol ";" is stored as a
    // semicolon.
    binbuf_append(b, nullptr, 1, &a);
}

// Adds the message "kiv v2;", whose first word is one that binbuf_chkload accepts.
void binbuf_version(t_binbuf* b)
{
    t_atom a[2];
    atom_setsym(&a[0], gensym("kiv"));
    atom_setsym(&a[1], gensym("v2"));
    binbuf_insert(b, nullptr, 2, a);
}

// Returns 1 when other's atoms occur in b as one unbroken run: 2 3 is found in 1 2 3 4, but 2 4 is
// not. An empty other is always found, and one longer than b never is.
short binbuf_subset(t_binbuf* b, t_binbuf* other)
{
    long n = other->b_count, m = b->b_count;
    if (n == 0)
        return 1;
    std::vector<t_atom> big((size_t)m), small((size_t)n);
    long t = 0, v = 0;
    for (long i = 0; i < m; i++) binbuf_getatom(b, &t, &v, &big[(size_t)i]);
    t = v = 0;
    for (long i = 0; i < n; i++) binbuf_getatom(other, &t, &v, &small[(size_t)i]);
    for (long start = 0; start + n <= m; start++) {
        long i = 0;
        for (; i < n; i++) {
            const t_atom& x = big[(size_t)(start + i)];
            const t_atom& y = small[(size_t)i];
            // An integer 1 and a float 1.0 differ here. For semicolons and commas the type is all
            // there is to compare.
            if (x.type != y.type) break;
            if (x.type == A_LONG && x.value.w_long != y.value.w_long) break;
            if (x.type == A_FLOAT && x.value.w_float != y.value.w_float) break;
            if (x.type == A_SYM && x.value.w_sym != y.value.w_sym) break;
        }
        if (i == n)
            return 1;
    }
    return 0;
}

// ---- text ----

KIV_API short binbuf_totext(void* x, t_handle dst, long* size)
{
    t_binbuf* b = (t_binbuf*)x;
    t_message_writer w;
    long t = 0, v = 0;
    t_atom a;
    sysmem_lockhandle(b->b_storage, 1);
    while (true) {
        const char* p = *b->b_storage;
        if (t >= b->b_count || p[t] == 0)
            break;
        unsigned char type = (unsigned char)p[t];
        // An unknown type byte has no known value size, so it is stepped over without moving the
        // value offset, and the writer gets a null atom in its place.
        bool known = type == A_LONG || type == A_FLOAT || type == A_SYM || type == A_OBJ ||
                     type == A_SEMI || type == A_COMMA || type == A_DOLLAR || type == A_DOLLSYM;
        if (known)
            binbuf_getatom(b, &t, &v, &a);
        else
            t++;
        message_writer_add(&w, known ? &a : nullptr, 0);
    }
    sysmem_lockhandle(b->b_storage, 0);
    // dst is resized to the exact text with no terminator, so the caller must go by size. On
    // failure size is 0.
    if (sysmem_resizehandle(dst, (long)w.out.size()) != 0) {
        sysmem_resizehandle(dst, 1);
        *size = 0;
        return 1;
    }
    if (!w.out.empty())
        std::memcpy(*dst, w.out.data(), w.out.size());
    *size = (long)w.out.size();
    return 0;
}

// With fresh set, the text replaces the contents and its semicolons and commas keep their meaning.
// Without it, the text is added and they become plain symbols.
short binbuf_dotext(t_binbuf* b, t_handle src, long length, int fresh)
{
    if (fresh)
        binbuf_clear(b);
    g_binbuf_error = 0;
    // The lexer reads a private copy: it must not depend on the caller's handle moving.
    std::string text(length > 0 ? *src : "", length > 0 ? (size_t)length : 0);
    if (!text.empty() && !charset_isvalidutf8(text.data(), (long)text.size(), nullptr)) {
        // Older files are Mac Roman; their curly single quotes once quoted words.
        char* converted = nullptr;
        long convertedsize = 0;
        if (charset_convert(gensym("macroman"), text.data(), (long)text.size(), gensym("utf-8"),
                            &converted, &convertedsize) != 0 || !converted) {
            // Nothing is read from a failed conversion.
            error("binbuf: can't convert text from Mac Roman");
            return 1;
        }
        std::string filtered;
        long n = convertedsize > 0 ? convertedsize - 1 : 0;  // the size counts the NUL
        for (long i = 0; i < n; i++) {
            if (i + 2 < n && (unsigned char)converted[i] == 0xE2 &&
                (unsigned char)converted[i + 1] == 0x80 &&
                ((unsigned char)converted[i + 2] == 0x98 || (unsigned char)converted[i + 2] == 0x99)) {
                filtered.push_back('"');
                // With the loop's own step this skips all three bytes of the quote.
                i += 2;
            } else {
                filtered.push_back(converted[i]);
            }
        }
        sysmem_freeptr(converted);
        text.swap(filtered);
    }
    // Empty text leaves ptr null, so the loop is passed over and the call succeeds with nothing
    // added.
    char* ptr = text.empty() ? nullptr : &text[0];
    long pos = 0;
    // The thread's own buffers: made and zeroed at every call, they cost more
    // than reading a short text.
    char* token = text_scratch(TEXT_SCRATCH_READ_TOKEN);
    auto* batch = text_scratch_atoms();
    if (!token || !batch)
        return 1;
    constexpr long kReadBatch = TEXT_SCRATCH_ATOMS;
    while (ptr) {
        long n = 0;
        while (n < kReadBatch && readatom_flags(token, &ptr, &pos, (long)text.size(),
                                                &batch[n], 0)) {
            t_atom& a = batch[n];
            if (!fresh && a.type == A_SEMI)
                atom_setsym(&a, gensym(";"));
            else if (!fresh && a.type == A_COMMA)
                atom_setsym(&a, gensym(","));
            n++;
        }
        // A failed insert empties b even when adding, so what it held before the call goes too.
        if (n > 0 && binbuf_insq(b, (int)n, batch, 1, 1) != 0) {
            binbuf_clear(b);
            return 1;
        }
        // A batch that isn't full means the reader found no more atoms. Text that fills the last
        // batch exactly takes one more round, with n at 0.
        if (n < kReadBatch)
            break;
    }
    return 0;
}

KIV_API short binbuf_text(void* b, t_handle src, long length)
{
    return binbuf_dotext((t_binbuf*)b, src, length, 1);
}

KIV_API short binbuf_addtext(void* b, t_handle src, long length)
{
    return binbuf_dotext((t_binbuf*)b, src, length, 0);
}

// ---- files ----

KIV_API short readtohandle(const char* name, short path, char*** h, long* size)
{
    // On success the caller owns the handle and must free it; h and size are set only then.
    t_filehandle fh = nullptr;
    if (path_opensysfile(name, path, &fh, READ_PERM) != 0) {
        error("%s: can't open", printable_text(name).c_str());
        return 1;
    }
    long length = 0;
    sysfile_geteof(fh, &length);
    t_handle data = sysmem_newhandle(length);
    if (!data) {
        error("Not enough memory to open %s", name);
        sysfile_close(fh);
        return 1;
    }
    if (sysfile_readtextfile(fh, data, 0, 1) != 0) {
        error("%s: read failed", printable_text(name).c_str());
        sysmem_freehandle(data);
        sysfile_close(fh);
        return 1;
    }
    sysfile_close(fh);
    *h = data;
    *size = text_length(data);
    return 0;
}

short binbuf_binread(t_binbuf*, const char* name)
{
    error("%s: can't read old format files", printable_text(name).c_str());
    return 1;
}

short binbuf_oldread(t_binbuf* b, void*, const char* name)
{
    return binbuf_binread(b, name);
}

KIV_API short binbuf_read(void* x, const char* name, short path, short binary)
{
    t_binbuf* b = (t_binbuf*)x;
    // Cleared before the file is opened, so a read that fails leaves an empty binbuf, not the old
    // contents. Failures return 1 or -1, so test for nonzero.
    binbuf_clear(b);
    if (binary) {
        short current = 0;
        t_toolfile* tf = bf_chktype(name, path, &current);
        if (!tf)
            return 1;
        if (!current) {
            g_binbuf_format = 1;
            // The old-format path only reports an error and never uses the toolfile, so it is
            // freed here. In the other case binbuf_read_atomfile takes it.
            object_free(tf);
            return binbuf_oldread(b, nullptr, name);
        }
        return binbuf_read_atomfile(b, tf, name);
    }
    char** h = nullptr;
    long size = 0;
    t_filehandle fh = nullptr;
    short err = path_opensysfile(name, path, &fh, READ_PERM);
    if (err == 0) {
        h = sysmem_newhandle(0);
        // A missing handle becomes an error code, so that it shares the clean-up and message of a
        // failed read below.
        err = (short)(h ? sysfile_readtextfile(fh, h, 0, 1) : -108);
        sysfile_close(fh);
        if (err == 0)
            size = text_length(h);
    }
    if (err != 0) {
        if (h)
            sysmem_freehandle(h);
        error("%s: can't load, error %d", printable_text(name).c_str(), err);
        return -1;
    }
    short r = binbuf_dotext(b, h, size, 1);
    sysmem_freehandle(h);
    if (r != 0) {
        error("%s: can't load, out of memory", printable_text(name).c_str());
        return -1;
    }
    g_binbuf_format = 0;
    return 0;
}

short binbuf_writefiletype(void* x, const char* name, short path, short binary, long)
{
    t_binbuf* b = (t_binbuf*)x;
    if (binary) {
        short err = bf_opentowrite(name, path, 1);
        if (err != 0) {
            error("%s: error %d creating file", printable_text(name).c_str(), err);
            return 1;
        }
        long t = 0, v = 0;
        t_atom a;
        while (binbuf_getatom(b, &t, &v, &a) == 0)
            bf_putatom(&a, 0, 0);
        err = bf_closewrite();
        if (err != 0) {
            error("%s: error %d writing file", printable_text(name).c_str(), err);
            return 1;
        }
        return 0;
    }
    // The whole text is made in memory before any file is opened, so running out of memory can't
    // harm an existing file.
    t_handle h = sysmem_newhandle(0);
    long size = 0;
    if (!h || binbuf_totext(b, h, &size) != 0) {
        if (h)
            sysmem_freehandle(h);
        error("%s: out of memory before writing file", printable_text(name).c_str());
        return 1;
    }
    // Written whole beside the file and renamed over it, so a failed write
    // leaves the old file as it was.
    t_filehandle fh = nullptr;
    short err = path_openreplacement(&fh);
    // The write is an argument, so it runs first and its result is handed on:
    // path_closereplacement is called after a failed write as well.
    if (err == 0)
        err = path_closereplacement(fh, (short)sysfile_writetextfile(fh, h, 1), name, path,
                                    KIV_FOURCC('T', 'E', 'X', 'T'));
    sysmem_freehandle(h);
    if (err != 0) {
        error("%s: error %d creating file", printable_text(name).c_str(), err);
        return 1;
    }
    return 0;
}

KIV_API short binbuf_write(void* b, const char* name, short path, short binary)
{
    return binbuf_writefiletype(b, name, path, binary,
                                binary ? KIV_FOURCC('k', 'i', 'v', 'b') : KIV_FOURCC('T', 'E', 'X', 'T'));
}

// ---- evaluation ----

KIV_API void* binbuf_eval(void* b, short argc, t_atom* argv, void* receiver)
{
    t_atom padded[10];
    // eval_internal always gets ten atoms, so a missing argument reads as 0.
    pad_arguments(argc, argv, padded);
    std::vector<t_atom> stack((size_t)kEvalStack);
    return eval_internal(b, 10, padded, (t_object*)receiver, stack.data(), kEvalStack);
}

KIV_API void* binbuf_make(void* b, short argc, t_atom* argv, void* receiver)
{
    std::vector<t_atom> stack((size_t)kEvalStack);
    // No padding here: the arguments go on with their own count, and no unique number is used up.
    return eval_internal(b, argc, argv, (t_object*)receiver, stack.data(), kEvalStack);
}

void* binbuf_eval_dynamic(void* x, short argc, t_atom* argv, void* receiver, long stacksize)
{
    t_binbuf* b = (t_binbuf*)x;
    t_atom padded[10];
    pad_arguments(argc, argv, padded);
    // b_used is at least one byte per atom, so as a count of atoms it exceeds those in the binbuf.
    // Ten integers take 16 + 80 = 96 bytes, which gives 116 and fits the local array.
    long size = stacksize > 0 ? stacksize : b->b_used + 20;
    t_atom local[256];
    std::vector<t_atom> big;
    t_atom* stack = local;
    if (size > 256) {
        big.resize((size_t)size);
        stack = big.data();
    }
    return eval_internal(b, 10, padded, (t_object*)receiver, stack, size);
}

// A binbuf that begins with "table" is turned into a table directly; anything else is evaluated.
// The handle is freed here only when no table was made from it.
void* binbuf_loadeval(void* b, short argc, t_atom* argv, void* receiver)
{
    t_handle h = nullptr;
    long count = 0;
    if (binbuf_gethandle(b, &h, &count, gensym("table")) == 0) {
        void* table = patcher_hooks::tabfromhandle(h, count);
        if (!table)
            sysmem_freehandle(h);
        return table;
    }
    void* made = binbuf_make(b, argc, argv, receiver);
    // Only what object creation recorded last counts as loaded.
    return made && made == (void*)g_kiv_newest ? made : nullptr;
}

short binbuf_newread(t_binbuf* b, const char* name, t_handle h, long length)
{
    binbuf_clear(b);
    short current = 0;
    bin_chktype(h, &current);
    if (!current) {
        g_binbuf_format = 1;
        return binbuf_binread(b, name);
    }
    t_toolfile* tf = toolfile_fromhandle(h, length);
    if (!tf)
        return 1;
    return binbuf_read_atomfile(b, tf, name);
}

// Copies the integers that follow a leading symbol s into a new handle, which the caller then
// owns. count is in values, not bytes. On failure h and count are not set.
KIV_API short binbuf_gethandle(void* x, t_handle* h, long* count, t_symbol* s)
{
    t_binbuf* b = (t_binbuf*)x;
    long t = 0, v = 0;
    t_atom a;
    if (binbuf_getatom(b, &t, &v, &a) != 0 || a.type != A_SYM || a.value.w_sym != s)
        return 1;
    std::vector<t_atom_long> values;
    bool more = false;
    while (binbuf_getatom(b, &t, &v, &a) == 0) {
        // Reading stops at the first atom that is not an integer, a semicolon included: "table 1 2
        // 3;" gives three values and the warning.
        if (a.type != A_LONG) {
            more = true;
            break;
        }
        values.push_back(a.value.w_long);
    }
    if (more)
        object_warn(nullptr, "extra baggage after table");
    t_handle out = sysmem_newhandle((long)(values.size() * sizeof(t_atom_long)));
    if (!out) {
        cpost("no space for table\n");
        return 1;
    }
    if (!values.empty())
        std::memcpy(*out, values.data(), values.size() * sizeof(t_atom_long));
    *h = out;
    *count = (long)values.size();
    return 0;
}

// A new binbuf holding count atoms of src from atom start on (fewer when src
// ends first); null when src is null or memory runs out.
t_binbuf* binbuf_copyfrom(t_binbuf* src, long start, long count)
{
    if (!src || start < 0 || count < 0)
        return nullptr;
    std::vector<t_atom> atoms;
    long t = 0, v = 0, index = 0;
    t_atom a;
    // index counts each atom read, kept or not. From 4 atoms, start 2 and count 3 give the last
    // two; a start past the end gives an empty binbuf, not null.
    while ((long)atoms.size() < count && binbuf_getatom(src, &t, &v, &a) == 0)
        if (index++ >= start)
            atoms.push_back(a);
    t_binbuf* b = (t_binbuf*)binbuf_new();
    if (!b)
        return nullptr;
    if (!atoms.empty() && binbuf_insq(b, (int)atoms.size(), atoms.data(), 0, 0) != 0) {
        freeobject((t_object*)b);
        return nullptr;
    }
    return b;
}

// Loads a patcher from a binbuf as an outermost load and frees the binbuf;
// the object made, or null.
void* binbuf_binload(t_binbuf* b, const char* filename, short argc, t_atom* argv)
{
    loader_hooks::loader_sethide(0);
    g_kiv_memislow = false;
    // A load started inside another leaves the loadbang queue and the underway flag to the outer
    // one, so the queued loadbangs run once, after everything has loaded.
    bool outermost = !loader_hooks::loader_loadunderway();
    if (outermost) {
        patcher_hooks::loadbang_clearqueue();
        loader_hooks::loader_setloadunderway(1);
    }
    // Reset so that the test in binbuf_loadeval can't match an object left from an earlier load.
    g_kiv_newest = nullptr;
    void* made = b ? binbuf_loadeval(b, argc, argv, nullptr) : nullptr;
    bool memory_ran_low = g_kiv_memislow;
    if (memory_ran_low && made) {
        post("%s: can't load, out of memory", filename ? filename : "");
        freeobject((t_object*)made);
        made = nullptr;
    }
    // Freed whether or not the load worked, so the caller must not use b again.
    if (b)
        freeobject((t_object*)b);
    if (outermost) {
        // The flag is cleared before the queue is run, so a load started by a loadbang counts as
        // outermost itself. When memory ran low the object has been freed, and its queued
        // loadbangs are dropped instead of run.
        loader_hooks::loader_setloadunderway(0);
        if (memory_ran_low)
            patcher_hooks::loadbang_clearqueue();
        else
            patcher_hooks::loadbang_dequeue();
    }
    return made;
}

}  // extern "C"
