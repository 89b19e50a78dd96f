// syntax_tokenisers.cpp: reading tokens of JavaScript, the expression
// language and Lua for the code editors' colouring. The three share their
// number, string and word rules; Lua has its own operators, long brackets
// and comments. Every token but the one at the end of the text consumes at
// least one character, so an editor painting a line always gets past it.

#include "tools/syntax_tokenisers.h"

#include <atomic>
#include <cstring>

#include "kiv/symbols.h"

// Splits source text into coloured tokens for three languages. Each tokeniser's readNextToken
// hands over to read_js_like or read_lua, which skips whitespace, chooses by the next character
// and returns a token type. That type also indexes the colour table and the name list from
// token_types, so the three orders must agree. Words are looked up in the fixed keyword tables
// first and then in these static lists, which syntax_addtoken fills and which lock themselves
// against concurrent use.
SyntaxNameList JSTokeniser::coreFunctions;
SyntaxNameList JSTokeniser::kivObjectFunctions;
SyntaxNameList ExprTokeniser::coreFunctions;
SyntaxNameList ExprTokeniser::userFunctions;
SyntaxNameList LuaTokeniser::coreFunctions;
SyntaxNameList LuaTokeniser::userFunctions;

namespace {

using juce::juce_wchar;

// One colour for a token type, in the order of the names in token_types; the thirteenth is for the
// named constants of the expression language.
const juce::Colour s_syntax_colours[syntax_colourcount] = {
    juce::Colour(204, 0, 0),    juce::Colour(12, 127, 61),  juce::Colour(190, 35, 13),
    juce::Colour(0, 0, 0),      juce::Colour(27, 57, 245),  juce::Colour(27, 57, 245),
    juce::Colour(154, 50, 210), juce::Colour(0, 0, 0),      juce::Colour(0, 0, 0),
    juce::Colour(0, 0, 0),      juce::Colour(0, 0, 156),    juce::Colour(242, 5, 159),
    juce::Colour(0, 109, 255),
};

// Keywords by length: index 0 is length 2 ... 4 is length 6, 5 holds every
// length from 7 to 16.
using KeywordTable = const char* const* const[6];

// Each list ends in nullptr, where in_list stops. A word has to stand in the list for its own
// length, since is_keyword looks in no other.
const char* const js2[] = {"if", "do", "or", "in", nullptr};
const char* const js3[] = {"for", "int", "new", "try", "xor", "and", "var", "not", nullptr};
const char* const js4[] = {"void", "this", "true", "with", "else",
                           "null", "enum", "case", "goto", nullptr};
const char* const js5[] = {"while", "bitor", "break", "catch", "class", "compl",
                           "const", "false", "throw", "final", "or_eq", nullptr};
const char* const js6[] = {"return", "typeof", "and_eq", "bitand", "delete", "double",
                           "extern", "friend", "inline", "not_eq", "public", "sizeof",
                           "static", "switch", "xor_eq", nullptr};
// Words of 7 to 16 characters share this list, so their lengths may differ.
const char* const js7[] = {"continue", "default",  "instanceof", "private",
                           "protected", "function", "volatile",  nullptr};
KeywordTable s_js_keywords = {js2, js3, js4, js5, js6, js7};

const char* const ex2[] = {"if", "do", "or", "in", nullptr};
const char* const ex3[] = {"for", "xor", "and", "not", "out", "in1", "in2", "in3",
                           "in4", "in5", "in6", "in7", "in8", "in9", nullptr};
// The numbered inlets and outlets are spread by length: "in9" is in the list of three, "in10" and
// "out9" here, "out10" in the next.
const char* const ex4[] = {"else", "out1", "out2", "out3", "out4", "out5", "out6",
                           "out7", "out8", "out9", "in10", "in11", "in12", "in13",
                           "in14", "in15", "in16", "in17", "in18", "in19", nullptr};
const char* const ex5[] = {"out10", "out11", "out12", "out13", "out14", "out15", "out16",
                           "out17", "out18", "out19", "while", "break", nullptr};
const char* const ex6[] = {"return", nullptr};
const char* const ex7[] = {"continue", nullptr};
KeywordTable s_expr_keywords = {ex2, ex3, ex4, ex5, ex6, ex7};

const char* const s_expr_constants[] = {
    "pi",  "twopi",  "halfpi", "invpi", "degtorad", "radtodeg", "e",      "ln2",   "ln10",
    "log10e", "log2e", "sqrt2", "sqrt1_2", "PI", "TWOPI",   "HALFPI",   "INVPI",  "DEGTORAD",
    "RADTODEG", "E",  "LN2",   "LN10",  "LOG10E", "LOG2E", "SQRT2",    "SQRT1_2", nullptr};

const char* const lu2[] = {"if", "do", "or", "in", nullptr};
const char* const lu3[] = {"for", "and", "not", "end", "nil", nullptr};
const char* const lu4[] = {"else", "true", "then", nullptr};
const char* const lu5[] = {"while", "break", "false", "local", "until", nullptr};
const char* const lu6[] = {"return", "repeat", "elseif", nullptr};
const char* const lu7[] = {"function", nullptr};
KeywordTable s_lua_keywords = {lu2, lu3, lu4, lu5, lu6, lu7};

enum { word_max = 16 };

// A word as read, with its length; only the first word_max + 1 characters
// are kept, enough to tell a word too long for the tables.
struct Word {
    // One place more than the longest word in the tables. Places past the word's length are not
    // set, so length must be checked before reading.
    juce_wchar text[word_max + 1];
    int length = 0;

    // Valid for words whose characters were kept in full; is_keyword and read_js_like check the
    // length before they come here. Both must end together: "for" against "fork" stops after three
    // characters with "k" left over, so it is no match.
    bool equals(const char* s) const
    {
        int i = 0;
        for (; i < length && s[i]; ++i)
            if (text[i] != (juce_wchar)(unsigned char)s[i])
                return false;
        return i == length && !s[i];
    }
    juce::String string() const
    {
        juce::String s;
        // Stops at the 17 stored characters even when length is larger.
        for (int i = 0; i < length && i <= word_max; ++i)
            s += juce::String::charToString(text[i]);
        return s;
    }
};

bool in_list(const Word& w, const char* const* list)
{
    for (; *list; ++list)
        if (w.equals(*list))
            return true;
    return false;
}

bool is_keyword(const Word& w, KeywordTable& table)
{
    if (w.length < 2 || w.length > word_max)
        return false;
    // Lengths 2 to 6 map to indexes 0 to 4, longer ones to 5: "while" has 5 letters and uses index
    // 3, "function" has 8 and uses index 5.
    return in_list(w, table[w.length < 7 ? w.length - 2 : 5]);
}

Word word_of(const juce::String& text)
{
    Word w;
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p) {
        // Counting goes on after storing stops: a word of 20 characters ends with length 20 and 17
        // characters kept, so it is recognised as too long.
        if (w.length <= word_max)
            w.text[w.length] = *p;
        ++w.length;
    }
    return w;
}

bool is_digit(juce_wchar c) { return c >= '0' && c <= '9'; }
bool is_octal(juce_wchar c) { return c >= '0' && c <= '7'; }
bool is_hex(juce_wchar c)
{
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// Setting bit 0x20 turns capitals into small letters: "A", 0x41, becomes 0x61. The neighbours stay
// outside the range, as "@" becomes 0x60 and "[" becomes 0x7B.
bool is_ascii_letter(juce_wchar c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
// ASCII first: most code is, and the toolkit's test asks the C library.
bool is_letter(juce_wchar c)
{
    return c < 128 ? is_ascii_letter(c) : juce::CharacterFunctions::isLetter(c);
}
bool is_letter_or_digit(juce_wchar c)
{
    return c < 128 ? is_ascii_letter(c) || is_digit(c) : juce::CharacterFunctions::isLetterOrDigit(c);
}
// "@" and "_" can start a word, but a digit cannot; inside a word digits are accepted too.
bool is_word_start(juce_wchar c) { return is_letter(c) || c == '@' || c == '_'; }
bool is_word_char(juce_wchar c) { return is_letter_or_digit(c) || c == '@' || c == '_'; }

using Iterator = juce::CodeDocument::Iterator;

// Digits, an optional point and digits, an optional exponent and "f": a
// Float literal only with a point, an exponent or the "f".
bool read_float(Iterator& s)
{
    // Counts the digits on both sides of the point, so "5." and ".5" are both floats.
    int digits = 0;
    bool point = false, exponent = false;
    while (is_digit(s.peekNextChar())) {
        s.skip();
        ++digits;
    }
    if (s.peekNextChar() == '.') {
        s.skip();
        point = true;
        while (is_digit(s.peekNextChar())) {
            s.skip();
            ++digits;
        }
    }
    // A point alone, or no number at all, ends here.
    if (digits == 0)
        return false;
    juce_wchar c = s.peekNextChar();
    if (c == 'e' || c == 'E') {
        s.skip();
        c = s.peekNextChar();
        if (c == '+' || c == '-')
            s.skip();
        int exponent_digits = 0;
        while (is_digit(s.peekNextChar())) {
            s.skip();
            ++exponent_digits;
        }
        // "1e" or "1e+" is not a float. The caller worked on a copy, so what was read is given
        // back.
        if (exponent_digits == 0)
            return false;
        exponent = true;
    }
    c = s.peekNextChar();
    if (c == 'f' || c == 'F') {
        s.skip();
        return true;
    }
    // Plain digits such as "12" fail here on purpose and are left to the integer forms.
    return point || exponent;
}

// After an integer's digits: one optional suffix letter, then no letter or
// digit may follow.
bool integer_ends(Iterator& s)
{
    juce_wchar c = s.peekNextChar();
    if (c == 'L' || c == 'l' || c == 'U' || c == 'u')
        s.skip();
    // Accepts "10L" but not "10UL", where a letter still follows the one suffix, nor "12ab".
    return !is_letter_or_digit(s.peekNextChar());
}

bool read_hex(Iterator& s)
{
    if (s.nextChar() != '0')
        return false;
    juce_wchar x = s.nextChar();
    if (x != 'x' && x != 'X')
        return false;
    int digits = 0;
    while (is_hex(s.peekNextChar())) {
        s.skip();
        ++digits;
    }
    // "0x" without digits is refused; "0x1F" passes.
    return digits > 0 && integer_ends(s);
}

bool read_octal(Iterator& s)
{
    // A single "0" is refused here and falls to read_decimal. So does "019", whose 9 makes
    // integer_ends fail after the octal digits.
    if (s.nextChar() != '0' || !is_octal(s.peekNextChar()))
        return false;
    while (is_octal(s.peekNextChar()))
        s.skip();
    return integer_ends(s);
}

bool read_decimal(Iterator& s)
{
    int digits = 0;
    while (is_digit(s.peekNextChar())) {
        s.skip();
        ++digits;
    }
    return digits > 0 && integer_ends(s);
}

// A number at the position, the first form that matches; otherwise the
// position stays and the answer is -1.
int read_number(Iterator& s)
{
    // Each attempt runs on a copy, and s moves only on success. The float has to be tried first:
    // read_decimal would take the "1" of "1.5" as a whole integer and split the number.
    Iterator t = s;
    if (read_float(t)) {
        s = t;
        return syntax_float;
    }
    t = s;
    if (read_hex(t)) {
        s = t;
        return syntax_integer;
    }
    t = s;
    if (read_octal(t)) {
        s = t;
        return syntax_integer;
    }
    t = s;
    if (read_decimal(t)) {
        s = t;
        return syntax_integer;
    }
    return -1;
}

// Expects to stand on the opening quote, which also decides the closing one. A string left open
// runs to the end of the text, across lines.
void read_quoted(Iterator& s)
{
    juce_wchar quote = s.nextChar();
    while (!s.isEOF()) {
        juce_wchar c = s.nextChar();
        if (c == quote)
            return;
        // Skips the character after a backslash, so an escaped quote does not end the string.
        if (c == '\\' && !s.isEOF())
            s.skip();
    }
}

Word read_word(Iterator& s)
{
    Word w;
    // At the end of the text the next character reads as 0, which is no word character, so the
    // loop ends there as well.
    while (is_word_char(s.peekNextChar())) {
        juce_wchar c = s.nextChar();
        if (w.length <= word_max)
            w.text[w.length] = c;
        ++w.length;
    }
    return w;
}

// Most lists stay empty: the word is made a string only for a list to search.
bool listed(const SyntaxNameList& list, const Word& w)
{
    return !list.empty() && list.contains(w.string());
}

// Joins "=" after the operator's first character.
void join_equals(Iterator& s)
{
    if (s.peekNextChar() == '=')
        s.skip();
}

int read_js_like(Iterator& s, bool expr)
{
    s.skipWhitespace();
    juce_wchar c = s.peekNextChar();
    // A zero character alone is not proof of the end, so isEOF is asked too. A zero inside the
    // text goes on to the error case and is consumed there.
    if (c == 0 && s.isEOF()) {
        s.skip();
        return syntax_error;
    }
    if (is_digit(c)) {
        int t = read_number(s);
        if (t >= 0)
            return t;
        // Steps over one digit only, to be sure of progress. "12ab" thus gives an error for "1",
        // another for "2" and then the identifier "ab".
        s.skip();
        return syntax_error;
    }
    switch (c) {
    case '.': {
        // ".5" is a float, whereas the point in "a.b" is punctuation.
        int t = read_number(s);
        if (t >= 0)
            return t;
        s.skip();
        return syntax_punctuation;
    }
    case ',': case ':': case ';':
        s.skip();
        return syntax_punctuation;
    case '(': case ')': case '[': case ']': case '{': case '}':
        s.skip();
        return syntax_bracket;
    case '"': case '\'':
        read_quoted(s);
        return syntax_string;
    case '+':
        s.skip();
        if (s.peekNextChar() == '+' || s.peekNextChar() == '=')
            s.skip();
        return syntax_operator;
    case '-': {
        s.skip();
        // A minus directly before a number joins it, so "-5" is one integer token, and "a-5" is
        // read as "a" and "-5". A plus is not joined that way.
        int t = read_number(s);
        if (t >= 0)
            return t;
        if (s.peekNextChar() == '-' || s.peekNextChar() == '=')
            s.skip();
        return syntax_operator;
    }
    case '*': case '%': case '=': case '!':
        s.skip();
        // Takes one "=" at most, so "===" comes out as "==" and "=", both operators and coloured
        // alike.
        join_equals(s);
        return syntax_operator;
    case '?': case '~':
        s.skip();
        return syntax_operator;
    case '/':
        s.skip();
        if (s.peekNextChar() == '=') {
            s.skip();
            return syntax_operator;
        }
        if (s.peekNextChar() == '/') {
            s.skipToEndOfLine();
            return syntax_comment;
        }
        if (s.peekNextChar() == '*') {
            s.skip();
            bool star = false;
            while (!s.isEOF()) {
                juce_wchar d = s.nextChar();
                if (star && d == '/')
                    break;
                star = d == '*';
            }
            return syntax_comment;
        }
        return syntax_operator;
    case '<': case '>':
        s.skip();
        if (s.peekNextChar() == '=') {
            s.skip();
        } else if (s.peekNextChar() == '<') {
            s.skip();
            join_equals(s);
        }
        return syntax_operator;
    case '|': case '&': case '^':
        s.skip();
        if (s.peekNextChar() == '=') {
            // Covers "|=", and the branch below the doubled sign with an optional "=", such as
            // "&&" and "&&=".
            s.skip();
        } else if (s.peekNextChar() == c) {
            s.skip();
            join_equals(s);
        }
        return syntax_operator;
    default:
        break;
    }
    if (!is_word_start(c)) {
        s.skip();
        return syntax_error;
    }
    Word w = read_word(s);
    if (!expr) {
        // Words of one letter or more than 16 characters skip the lookups, so a name of such a
        // length added through syntax_addtoken stays an identifier.
        if (w.length < 2 || w.length > word_max)
            return syntax_identifier;
        // Keywords are tested before the added names, so an added name cannot recolour a keyword.
        if (is_keyword(w, s_js_keywords))
            return syntax_keyword;
        if (listed(JSTokeniser::coreFunctions, w))
            return syntax_corefunction;
        if (listed(JSTokeniser::kivObjectFunctions, w))
            return syntax_userfunction;
        return syntax_identifier;
    }
    // One letter can only be the constant e or E; it is settled here without a search through the
    // lists.
    if (w.length == 1)
        return w.text[0] == 'e' || w.text[0] == 'E' ? syntax_namedconstant : syntax_identifier;
    if (w.length > word_max)
        return syntax_identifier;
    if (is_keyword(w, s_expr_keywords))
        return syntax_keyword;
    // Named constants come after keywords but before added functions, so a function added under
    // the name "pi" still shows as a constant.
    if (w.length < 9 && in_list(w, s_expr_constants))
        return syntax_namedconstant;
    if (listed(ExprTokeniser::coreFunctions, w))
        return syntax_corefunction;
    if (listed(ExprTokeniser::userFunctions, w))
        return syntax_userfunction;
    return syntax_identifier;
}

// After "[" (or "--["): "="s and a second "[" open a long bracket of that
// level; the answer is the level, or -1 when no second "[" follows.
int open_long_bracket(Iterator& s)
{
    // The level is the count of "=": "[[" has level 0 and "[==[" level 2.
    int level = 0;
    while (s.peekNextChar() == '=') {
        s.skip();
        ++level;
    }
    // The "=" signs already read stay consumed on failure; read_lua makes them part of the token
    // it returns.
    if (s.peekNextChar() != '[')
        return -1;
    s.skip();
    return level;
}

// Runs to "]", exactly `level` "="s and "]" (consumed), or the end.
void close_long_bracket(Iterator& s, int level)
{
    while (!s.isEOF()) {
        if (s.nextChar() != ']')
            continue;
        // Looks ahead on a copy, so that a failed match gives its characters back. At level 2,
        // "]=]==]" fails at the first bracket, yet the second one, seen during that attempt, still
        // closes the text.
        Iterator t = s;
        int n = 0;
        while (t.peekNextChar() == '=') {
            t.skip();
            ++n;
        }
        if (n == level && t.peekNextChar() == ']') {
            t.skip();
            s = t;
            return;
        }
    }
}

int read_lua(Iterator& s)
{
    s.skipWhitespace();
    juce_wchar c = s.peekNextChar();
    if (c == 0 && s.isEOF()) {
        s.skip();
        return syntax_error;
    }
    if (is_digit(c)) {
        int t = read_number(s);
        if (t >= 0)
            return t;
        s.skip();
        return syntax_error;
    }
    switch (c) {
    case '.': {
        // Sorts out the points: a number such as ".5" first, then "." and "..." as punctuation and
        // ".." as an operator.
        int t = read_number(s);
        if (t >= 0)
            return t;
        s.skip();
        if (s.peekNextChar() != '.')
            return syntax_punctuation;
        s.skip();
        if (s.peekNextChar() == '.') {
            s.skip();
            return syntax_punctuation;
        }
        return syntax_operator;
    }
    case ',': case ':': case ';':
        s.skip();
        return syntax_punctuation;
    case '(': case ')': case ']': case '{': case '}':
        s.skip();
        return syntax_bracket;
    case '[': {
        s.skip();
        // A bracket not followed by "[" or "=" is an ordinary one, as in "t[1]".
        if (s.peekNextChar() != '[' && s.peekNextChar() != '=')
            return syntax_bracket;
        int level = open_long_bracket(s);
        // "[=" without a second "[" opens nothing; the token covers the bracket and the "=" signs.
        if (level < 0)
            return syntax_error;
        close_long_bracket(s, level);
        return syntax_string;
    }
    case '"': case '\'':
        read_quoted(s);
        return syntax_string;
    case '-': {
        s.skip();
        // Tried before the comment test, so "-5" is one number; "--" cannot begin a number and
        // goes on.
        int t = read_number(s);
        if (t >= 0)
            return t;
        if (s.peekNextChar() != '-')
            return syntax_operator;
        s.skip();
        // "--[[" or "--[=[" starts a comment that may cover several lines. If the second bracket
        // is missing, it is an ordinary comment to the end of the line.
        if (s.peekNextChar() == '[') {
            s.skip();
            int level = open_long_bracket(s);
            if (level >= 0) {
                close_long_bracket(s, level);
                return syntax_comment;
            }
        }
        s.skipToEndOfLine();
        return syntax_comment;
    }
    case '<': case '=': case '>':
        s.skip();
        join_equals(s);
        return syntax_operator;
    case '#': case '%': case '*': case '+': case '/': case '^':
        s.skip();
        return syntax_operator;
    case '~':
        s.skip();
        if (s.peekNextChar() == '=') {
            s.skip();
            return syntax_operator;
        }
        // Here "~" has a meaning only as part of "~=".
        return syntax_error;
    default:
        break;
    }
    if (!is_word_start(c)) {
        s.skip();
        return syntax_error;
    }
    Word w = read_word(s);
    // The same length limits as for JavaScript: shorter or longer words are identifiers without a
    // lookup.
    if (w.length < 2 || w.length > word_max)
        return syntax_identifier;
    if (is_keyword(w, s_lua_keywords))
        return syntax_keyword;
    if (listed(LuaTokeniser::coreFunctions, w))
        return syntax_corefunction;
    if (listed(LuaTokeniser::userFunctions, w))
        return syntax_userfunction;
    return syntax_identifier;
}

juce::StringArray token_types(const char* language, const char* core, const char* user,
                              bool constants)
{
    // The position in this array is the token type that the readers return. Inserting or moving a
    // name shifts the names and colours of those after it.
    juce::StringArray a = {"Error", "Comment", juce::String(language) + " keyword",
                           "Identifier", "Integer literal", "Float literal", "String literal",
                           "Operator", "Bracket", "Punctuation", core, user};
    // Added last, so the languages without named constants keep the same first twelve positions.
    if (constants)
        a.add("Expr Named Constant");
    return a;
}

}  // namespace

juce::Colour syntax_getcolor(int index)
{
    // An index outside the table gives black instead of reading past its end.
    if (index < 0 || index >= syntax_colourcount)
        return juce::Colour(0, 0, 0);
    return s_syntax_colours[index];
}

bool SyntaxNameList::add(const juce::String& name)
{
    // The lock covers both the search and the insertion, so two threads adding the same name
    // cannot both succeed.
    std::lock_guard<std::mutex> hold(lock_);
    for (const auto& n : names_)
        if (n == name)
            return false;
    names_.push_back(name);
    // Published after the name is in place. The release pairs with the acquire in contains, which
    // reads the size without the lock.
    size_.store(names_.size(), std::memory_order_release);
    return true;
}

bool SyntaxNameList::contains(const juce::String& name) const
{
    // Most lists stay empty; a tokeniser then never takes the lock.
    if (size_.load(std::memory_order_acquire) == 0)
        return false;
    // A size above zero only says that a search is worthwhile; the vector itself may be growing,
    // so it is read under the lock.
    std::lock_guard<std::mutex> hold(lock_);
    for (const auto& n : names_)
        if (n == name)
            return true;
    return false;
}

juce::CodeEditorComponent::ColourScheme SyntaxCodeTokeniser::getDefaultColourScheme()
{
    juce::CodeEditorComponent::ColourScheme scheme;
    juce::StringArray names = getTokenTypes();
    // The index i serves as token type for both name and colour, which keeps the scheme in the
    // order of getTokenTypes.
    for (int i = 0; i < names.size(); ++i)
        scheme.set(names[i], getDefaultColour(i));
    return scheme;
}

int JSCodeTokeniser::readNextToken(juce::CodeDocument::Iterator& source)
{
    return read_js_like(source, false);
}

juce::StringArray JSCodeTokeniser::getTokenTypes()
{
    // "C++" becomes the type name "C++ keyword"; a scheme that sets colours by name has to use
    // that spelling.
    return token_types("C++", "JS Core Function", "Kiv JS Object Function", false);
}

// Flag 0 means a core function, and other values mean a function of the Kiv object.
void JSCodeTokeniser::addFunctionName(const juce::String& name, long flag)
{
    (flag == 0 ? JSTokeniser::coreFunctions : JSTokeniser::kivObjectFunctions).add(name);
}

bool JSCodeTokeniser::isReservedKeyword(const juce::String& text)
{
    // The text is taken whole, so surrounding blanks or a second word make the answer false.
    return is_keyword(word_of(text), s_js_keywords);
}

int ExprCodeTokeniser::readNextToken(juce::CodeDocument::Iterator& source)
{
    return read_js_like(source, true);
}

juce::StringArray ExprCodeTokeniser::getTokenTypes()
{
    return token_types("Expr", "Expr Core Function", "Expr User Function", true);
}

void ExprCodeTokeniser::addFunctionName(const juce::String& name, long flag)
{
    (flag == 0 ? ExprTokeniser::coreFunctions : ExprTokeniser::userFunctions).add(name);
}

bool ExprCodeTokeniser::isReservedKeyword(const juce::String& text)
{
    // Tests the keyword table alone: "in1" is reserved, but a named constant such as "pi" is not.
    return is_keyword(word_of(text), s_expr_keywords);
}

int LuaCodeTokeniser::readNextToken(juce::CodeDocument::Iterator& source)
{
    return read_lua(source);
}

juce::StringArray LuaCodeTokeniser::getTokenTypes()
{
    return token_types("Lua", "Lua Core Function", "Lua User Function", false);
}

void LuaCodeTokeniser::addFunctionName(const juce::String& name, long flag)
{
    (flag == 0 ? LuaTokeniser::coreFunctions : LuaTokeniser::userFunctions).add(name);
}

bool LuaCodeTokeniser::isReservedKeyword(const juce::String& text)
{
    return is_keyword(word_of(text), s_lua_keywords);
}

// Null arguments and unknown syntax symbols are ignored without a message, and a name already in
// the list is not added twice. The lists are static, so a new name applies to the tokenisers of
// that language from the next word they read.
extern "C" KIV_API void syntax_addtoken(t_symbol* syntax, const char* name, long flag)
{
    if (!syntax || !name)
        return;
    juce::String n = juce::String::fromUTF8(name);
    if (syntax == gensym(".js"))
        JSCodeTokeniser::addFunctionName(n, flag);
    else if (syntax == gensym(".expr"))
        ExprCodeTokeniser::addFunctionName(n, flag);
    else if (syntax == gensym(".lua"))
        LuaCodeTokeniser::addFunctionName(n, flag);
}
