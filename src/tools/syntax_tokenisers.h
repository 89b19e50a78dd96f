// syntax_tokenisers.h: the tokenisers that colour JavaScript, the expression
// language and Lua in the code editors, and their shared colour table.
#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "kiv/syntax.h"

enum {
    syntax_error = 0,
    syntax_comment,
    syntax_keyword,
    syntax_identifier,
    syntax_integer,
    syntax_float,
    syntax_string,
    syntax_operator,
    syntax_bracket,
    syntax_punctuation,
    syntax_corefunction,
    syntax_userfunction,
    syntax_namedconstant,
    syntax_colourcount
};

// The colour of a token type; opaque black for an index outside the table.
juce::Colour syntax_getcolor(int index);

// A process-wide list of function names, only ever grown. Plug-ins may add
// names from any thread while editors read them, so it is locked.
class SyntaxNameList {
public:
    // False when the name was listed already.
    bool add(const juce::String& name);
    bool contains(const juce::String& name) const;
    bool empty() const { return size_.load(std::memory_order_acquire) == 0; }

private:
    mutable std::mutex lock_;
    std::vector<juce::String> names_;
    std::atomic<size_t> size_{0};
};

struct JSTokeniser {
    static SyntaxNameList coreFunctions;
    static SyntaxNameList kivObjectFunctions;
};
struct ExprTokeniser {
    static SyntaxNameList coreFunctions;
    static SyntaxNameList userFunctions;
};
struct LuaTokeniser {
    static SyntaxNameList coreFunctions;
    static SyntaxNameList userFunctions;
};

// The colour scheme shared by the three tokenisers, named per language.
class SyntaxCodeTokeniser : public juce::CodeTokeniser {
public:
    juce::CodeEditorComponent::ColourScheme getDefaultColourScheme() override;
    virtual juce::StringArray getTokenTypes() = 0;
    juce::Colour getDefaultColour(int type) { return syntax_getcolor(type); }
};

class JSCodeTokeniser : public SyntaxCodeTokeniser {
public:
    JSCodeTokeniser() = default;
    int readNextToken(juce::CodeDocument::Iterator& source) override;
    juce::StringArray getTokenTypes() override;
    static void addFunctionName(const juce::String& name, long flag);
    static bool isReservedKeyword(const juce::String& text);
};

class ExprCodeTokeniser : public SyntaxCodeTokeniser {
public:
    ExprCodeTokeniser() = default;
    int readNextToken(juce::CodeDocument::Iterator& source) override;
    juce::StringArray getTokenTypes() override;
    static void addFunctionName(const juce::String& name, long flag);
    static bool isReservedKeyword(const juce::String& text);
};

class LuaCodeTokeniser : public SyntaxCodeTokeniser {
public:
    LuaCodeTokeniser() = default;
    int readNextToken(juce::CodeDocument::Iterator& source) override;
    juce::StringArray getTokenTypes() override;
    static void addFunctionName(const juce::String& name, long flag);
    static bool isReservedKeyword(const juce::String& text);
};
