// string_object.cpp: the string class, a growable zero-terminated byte string
// as an object. Appends grow the block by 512 bytes beyond the need, so a
// string built piece by piece is not reallocated on every piece.

#include "object/string_object_internal.h"

#include <cstring>

#include "kiv/atom_format.h"

// Implements a text object whose bytes are in one of three places: nowhere, in the object's own
// short buffer, or in a sysmem block the object owns. The static helpers keep pointer and size in
// step with that choice: set_copy() places new text, grown_block() finds more room, and
// replace_text() lets go of the old block before adopting another. The methods above them mostly
// check arguments and pick a helper. string_initclass() has to run first, since string_new()
// returns null while this class pointer is unset.
t_class* g_string_class = nullptr;

namespace {

// A sysmem copy of the text, or null when memory ran out.
char* copy_text(const char* text, size_t length)
{
    char* block = sysmem_newptr((unsigned long)length + 1);
    if (block) {
        memcpy(block, text, length);
        block[length] = 0;
    }
    return block;
}

bool is_short(const t_string* x) { return x->s_text == x->s_short; }

// Adopts text without copying it, so it must be null or a sysmem block that nothing else will
// free. It must not be the block the string already holds, because that one is freed first.
void replace_text(t_string* x, char* text, t_atom_long size)
{
    if (x->s_text && !is_short(x))
        sysmem_freeptr(x->s_text);
    x->s_text = text;
    x->s_size = size;
}

// The text of a fresh string or clone: in the object when it fits.
bool set_copy(t_string* x, const char* text, size_t length)
{
    // The strict comparison leaves room for the terminator: 15 bytes fit in the 16 of s_short,
    // while 16 bytes go to a sysmem block of 17.
    if (length < sizeof x->s_short) {
        memcpy(x->s_short, text, length);
        x->s_short[length] = 0;
        x->s_text = x->s_short;
    } else {
        x->s_text = copy_text(text, length);
        if (!x->s_text)
            return false;
    }
    // A short text also reports length plus one rather than 16, so appending even one byte to it
    // straight after this moves it out to a block.
    x->s_size = (t_atom_long)length + 1;
    return true;
}

// A block of size bytes holding the text so far: a short text moves out of
// the object, which cannot grow.
char* grown_block(t_string* x, t_atom_long size)
{
    if (!x->s_text)
        return sysmem_newptr((unsigned long)size);
    if (!is_short(x))
        return sysmem_resizeptr(x->s_text, (unsigned long)size);
    char* block = sysmem_newptr((unsigned long)size);
    // s_size counts the terminator, so the copied text arrives terminated. Callers ask for more
    // than s_size, so the copy fits.
    if (block)
        memcpy(block, x->s_short, (size_t)x->s_size);
    return block;
}

size_t text_length(const t_string* x) { return x->s_text ? strlen(x->s_text) : 0; }

}  // namespace

extern "C" KIV_API t_string* string_new(const char* text)
{
    if (!g_string_class)
        return nullptr;
    t_string* x = (t_string*)object_alloc(g_string_class);
    if (!x)
        return nullptr;
    x->s_text = nullptr;
    x->s_size = 0;
    if (text && !set_copy(x, text, strlen(text))) {
        object_free(x);
        return nullptr;
    }
    return x;
}

extern "C" KIV_API const char* string_getptr(t_string* x)
{
    return x ? x->s_text : nullptr;
}

extern "C" KIV_API void string_append(t_string* x, const char* text)
{
    if (!x || !text)
        return;
    size_t have = text_length(x);
    size_t more = strlen(text);
    // For "abc" the size is 4. Appending "de" gives 3 + 2 >= 4, so the block becomes 4 + 2 + 512 =
    // 518 bytes, and the next 512 bytes of text fit without another allocation.
    if ((t_atom_long)(have + more) >= x->s_size) {
        t_atom_long size = x->s_size + (t_atom_long)more + 512;
        char* block = grown_block(x, size);
        if (!block)
            return;  // the text stays as it was
        // A block made for a string without text holds no terminator yet, and strncat_zero needs
        // one to find where to append.
        if (!x->s_text)
            block[0] = 0;
        x->s_text = block;
        x->s_size = size;
    }
    strncat_zero(x->s_text, text, (long)x->s_size);
}

extern "C" KIV_API void string_reserve(t_string* x, long size)
{
    // The capacity only grows here; a request at or below it leaves the text where it is.
    if (!x || size <= x->s_size)
        return;
    char* block = grown_block(x, size);
    if (!block)
        return;
    if (!x->s_text)
        block[0] = 0;
    x->s_text = block;
    x->s_size = size;
}

extern "C" KIV_API void string_chop(t_string* x, long count)
{
    if (!x || !x->s_text || count <= 0)
        return;
    size_t length = strlen(x->s_text);
    // Counts bytes, not characters: "hello" chopped by 2 is cut at index 3 and becomes "hel". A
    // count of the whole length or more empties the text, and the capacity stays.
    x->s_text[(size_t)count >= length ? 0 : length - (size_t)count] = 0;
}

extern "C" void string_setptr(t_string* x, char* text)
{
    if (!x)
        return;
    // The capacity is taken from the text's length, so spare room in the caller's block is not
    // counted.
    replace_text(x, text, text ? (t_atom_long)strlen(text) + 1 : 0);
}

extern "C" t_kiv_err string_getvaluetext(t_string* x, long* textsize, char** text)
{
    if (!x || !textsize || !text)
        return -2;
    size_t length = text_length(x);
    // A caller offering no buffer gets a new block, which it then owns, and its size with the
    // terminator. A caller's own buffer is filled instead.
    if (*textsize <= 0 || !*text) {
        *text = sysmem_newptr((unsigned long)length + 1);
        if (!*text) {
            *textsize = 0;
            return -4;
        }
        *textsize = (long)length + 1;
    }
    // One byte is kept for the terminator: with *textsize 4, "hello" is cut to n = 3 and comes
    // back as "hel".
    size_t n = (size_t)*textsize - 1;
    if (n > length)
        n = length;
    if (n)
        memcpy(*text, x->s_text, n);
    (*text)[n] = 0;
    return 0;
}

extern "C" t_kiv_err string_setvaluetext(t_string* x, const char* text)
{
    if (!x)
        return -2;
    if (!text) {
        replace_text(x, nullptr, 0);
        return 0;
    }
    size_t length = strlen(text);
    // Copied before the old text goes, so a failure changes nothing and text may even point into
    // this string's present text.
    char* block = copy_text(text, length);
    if (!block)
        return -4;
    replace_text(x, block, (t_atom_long)length + 1);
    return 0;
}

extern "C" t_kiv_err string_setvalueof(t_string* x, long ac, t_atom* av)
{
    if (!x)
        return -2;
    long size = 0;
    char* text = nullptr;
    // The new text is made before the old one goes, so a failure keeps it.
    t_kiv_err err = atom_gettext(ac, av, &size, &text, 0);
    if (err)
        return err;
    replace_text(x, text, size);
    return 0;
}

extern "C" t_kiv_err string_getvalueof(t_string* x, long* ac, t_atom** av)
{
    if (!x || !ac || !av)
        return -2;
    return atom_setparse(ac, av, x->s_text ? x->s_text : "");
}

extern "C" t_string* string_clone(t_string* x)
{
    if (!x)
        return nullptr;
    // Until s_text is cleared below, y still points at x's text, inside x's own record when it is
    // short, so y must not be freed before that.
    t_string* y = (t_string*)object_clone_generic((t_object*)x);
    if (!y)
        return nullptr;
    // The generic clone shares the source's block; the clone gets its own.
    y->s_text = nullptr;
    y->s_size = 0;
    if (x->s_text && !set_copy(y, x->s_text, strlen(x->s_text))) {
        object_free(y);
        return nullptr;
    }
    return y;
}

extern "C" t_kiv_err string_serializeblob(t_string* x, t_handle* out)
{
    if (!x || !out)
        return -1;
    size_t length = text_length(x);
    t_handle h = sysmem_newhandle((long)length + 1);
    if (!h)
        return -1;
    if (length)
        memcpy(*h, x->s_text, length);
    (*h)[length] = 0;
    *out = h;
    return 0;
}

extern "C" t_kiv_err string_deserializeblob(t_string* x, long length, const char* bytes)
{
    // Without a byte there is no room for the terminator: refuse rather than
    // keep an unterminated text.
    if (!x || !bytes || length <= 0)
        return -2;
    char* block = sysmem_newptr((unsigned long)length);
    if (!block)
        return -1;
    // The length includes a terminator, as string_serializeblob() writes it: "hello" travels as 6
    // bytes. The last byte is replaced by zero whatever it was.
    strncpy_zero(block, bytes, length);
    replace_text(x, block, length);
    return 0;
}

extern "C" void string_free(t_string* x)
{
    if (x)
        replace_text(x, nullptr, 0);
}

extern "C" void string_initclass(void)
{
    if (g_string_class)
        return;
    t_class* c = class_new("string", (method)string_new, (method)string_free, sizeof(t_string),
                           0L, A_CANT, 0);
    if (!c)
        return;
    class_addmethod(c, (method)string_getptr, "getptr", A_CANT, 0);
    class_addmethod(c, (method)string_reserve, "reserve", A_CANT, 0);
    class_addmethod(c, (method)string_append, "append", A_CANT, 0);
    class_addmethod(c, (method)string_chop, "chop", A_CANT, 0);
    class_addmethod(c, (method)string_getvalueof, "getvalueof", A_CANT, 0);
    class_addmethod(c, (method)string_setvalueof, "setvalueof", A_CANT, 0);
    class_addmethod(c, (method)string_getvaluetext, "getvaluetext", A_CANT, 0);
    class_addmethod(c, (method)string_setvaluetext, "setvaluetext", A_CANT, 0);
    class_addmethod(c, (method)string_clone, "object_clone", A_CANT, 0);
    class_addmethod(c, (method)string_setptr, "setptr", A_CANT, 0);
    class_addmethod(c, (method)string_serializeblob, "serializeblob", A_CANT, 0);
    class_addmethod(c, (method)string_deserializeblob, "deserializeblob", A_CANT, 0);
    class_register(gensym("nobox"), c);
    // Set last, so string_new() cannot see the class before its methods are in place. The test at
    // the top makes a second call do nothing.
    g_string_class = c;
}
