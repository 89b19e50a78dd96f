// syntax_tokens_fuzz.cpp: any text an editor may show, read by the three
// tokenisers as the editor paints it. Each token before the end must consume
// at least one character, and none may read past the end of the document.

#include <cstdlib>

#include "fuzz_startup.h"
#include "kiv/charset.h"
#include "tools/syntax_tokenisers.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_startup();
    return 0;
}

namespace {

void read_all(juce::CodeTokeniser& t, const juce::CodeDocument& doc, int length)
{
    juce::CodeDocument::Iterator it(doc);
    while (true) {
        it.skipWhitespace();
        if (it.isEOF())
            break;
        int before = it.getPosition();
        int type = t.readNextToken(it);
        int after = it.getPosition();
        if (type < 0 || type > 12 || after > length)
            std::abort();
        // Past the last line break the iterator is at the end before it
        // says so: there the end of the text is read, consuming nothing.
        if (after == before) {
            if (before != length || type != 0)
                std::abort();
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 14)
        return 0;
    // Editors hold text: bytes that are no UTF-8 arrive converted (as Mac
    // Roman would give one character a byte), never as broken UTF-8. The
    // editor's own check decides, as it does when it reads a file: the
    // toolkit's would pass an overlong NUL that no editor ever holds.
    juce::String text;
    if (charset_isvalidutf8((const char*)data, (long)size, nullptr)) {
        text = juce::String::fromUTF8((const char*)data, (int)size);
    } else {
        for (size_t i = 0; i < size; ++i)
            text += juce::String::charToString((juce::juce_wchar)(data[i] ? data[i] : ' '));
    }
    juce::CodeDocument doc;
    doc.replaceAllContent(text);
    int length = doc.getNumCharacters();
    JSCodeTokeniser js;
    ExprCodeTokeniser expr;
    LuaCodeTokeniser lua;
    read_all(js, doc, length);
    read_all(expr, doc, length);
    read_all(lua, doc, length);
    return 0;
}
