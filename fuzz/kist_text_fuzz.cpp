// kist_text_fuzz.cpp: the keyed collection's text reader over any bytes, as
// files and the editor hand it text; what it reads is written back in the
// collection's text form and read again, which must give the same elements.

#include <cstdlib>
#include <cstring>

#include "fuzz_startup.h"
#include "kist_text.h"
#include "kiv/kernel.h"

namespace {

struct Collected {
    t_kist_textbuf text = {};
    long elements = 0;
    bool failed = false;
};

void collect(void* arg, const t_kist_parsed* e)
{
    auto* c = (Collected*)arg;
    short flags = (short)((e->has_index ? 1 : 0) | (e->has_sym ? 2 : 0));
    if (kist_textbuf_line(&c->text, flags, e->index, e->sym, e->count, e->atoms) != 0)
        c->failed = true;
    c->elements++;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_startup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Collected first;
    kist_parse_text((const char*)data, (long)size, collect, &first);
    if (!first.failed && first.text.text) {
        Collected again;
        long bad = kist_parse_text(first.text.text, first.text.size, collect, &again);
        // Symbols that read back as numbers or placeholders may differ in
        // kind, but every written element is one well-formed line.
        if (bad != 0 || again.elements != first.elements)
            std::abort();
        kist_textbuf_free(&again.text);
    }
    kist_textbuf_free(&first.text);
    return 0;
}
