// message_text_fuzz.cpp: message text from outside (old-format patchers, text
// files, typed messages) through the lexer and binbuf_text. The first byte
// picks the entry point; the rest is the text.

#include <climits>
#include <cstring>
#include <vector>

#include "fuzz_startup.h"
#include "kernel/binbuf_internal.h"
#include "kernel/message_text_internal.h"
#include "kiv/atom_format.h"
#include "kiv/memory.h"
#include "kiv/objects.h"

namespace {

// Current or old rules, through the binbuf, then written back as text.
void fuzz_binbuf(const uint8_t* data, size_t size, bool old)
{
    t_handle src = fuzz_handle(data, size);
    if (!src)
        return;
    void* b = binbuf_new();
    long was = cmdlex_setoldreadatom(old);
    binbuf_text(b, src, (long)size);
    cmdlex_setoldreadatom(was);
    t_handle dst = sysmem_newhandle(0);
    long length = 0;
    if (dst) {
        binbuf_totext(b, dst, &length);
        sysmem_freehandle(dst);
    }
    freeobject((t_object*)b);
    sysmem_freehandle(src);
}

// The lexer alone, token by token, with the separators ordinary or not.
void fuzz_lexer(const uint8_t* data, size_t size, int flags)
{
    if (size == 0)
        return;
    // No terminator: the lexer is bounded by the length, as for text held
    // in a handle, so reading past it is caught.
    std::vector<char> text(data, data + size);
    static std::vector<char> token(READATOM_BUFSIZE);
    char* p = text.data();
    long pos = 0;
    t_atom a;
    while (readatom_flags(token.data(), &p, &pos, (long)size, &a, flags)) {
    }
}

// The zero-terminated readers: a fixed array of atoms and a made one.
void fuzz_strings(const uint8_t* data, size_t size)
{
    std::vector<char> text(data, data + size);
    text.push_back(0);
    static std::vector<t_atom> atoms(SHRT_MAX + 1);
    short count = 0;
    text_toatoms(text.data(), &count, atoms.data());
    long ac = 0;
    t_atom* av = nullptr;
    if (atom_setparse(&ac, &av, text.data()) == 0 && av)
        sysmem_freeptr(av);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_startup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    uint8_t mode = data[0];
    data++;
    size--;
    switch (mode % 4) {
    case 0: fuzz_binbuf(data, size, false); break;
    case 1: fuzz_binbuf(data, size, true); break;
    case 2: fuzz_lexer(data, size, (mode >> 2) & 3); break;
    default: fuzz_strings(data, size); break;
    }
    return 0;
}
