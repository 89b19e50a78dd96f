// syntax_tokens_fuzz.cpp: any text an editor may show, read by the three
// tokenisers as the editor paints it. Each token before the end must consume
// at least one character, and none may read past the end of the document.

#include <cstdlib>

#include "fuzz_startup.h"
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
        if (after <= before || after > length || type < 0 || type > 12)
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 14)
        return 0;
    juce::CodeDocument doc;
    doc.replaceAllContent(juce::String::fromUTF8((const char*)data, (int)size));
    int length = doc.getNumCharacters();
    JSCodeTokeniser js;
    ExprCodeTokeniser expr;
    LuaCodeTokeniser lua;
    read_all(js, doc, length);
    read_all(expr, doc, length);
    read_all(lua, doc, length);
    return 0;
}
