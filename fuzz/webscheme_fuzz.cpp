// webscheme_fuzz.cpp: the text after a kiv: or kivmessage: link's scheme,
// as a page makes it: decoded, cut into pieces, each decoded again and made
// an atom, and the search's escaping of what it puts in a URL.

#include <string>

#include "docs/jweb.h"
#include "fuzz_startup.h"
#include "kiv/atoms.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_startup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string raw(reinterpret_cast<const char*>(data), size);
    std::string text;
    if (!webscheme_unescape_link(raw, &text))
        text = raw;
    // The pieces of a text the box would drop for its length too.
    for (const std::string& piece : webscheme_split(text)) {
        t_atom a;
        make_atom(&a, webscheme_unescape_piece(piece).c_str());
    }
    webscheme_escape(raw);
    return 0;
}
