// markup_parser_test.cpp: the mark-up parser's runs, fonts, colours, links
// and errors, read back from a hypertext component that is not on screen.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

#include "docs/hypertext.h"
#include "docs/markup.h"
#include "kiv/hashtab.h"
#include "kiv/linklist.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"

namespace {

// Without DISPLAY the toolkit would connect to ":0.0", which may be another
// run's server; a name that cannot connect keeps these tests off every one.
struct NoStrayDisplay {
    // An empty DISPLAY counts as unset, and the last argument of setenv() lets the new name
    // replace it. A DISPLAY that names a server is left as it is.
    NoStrayDisplay()
    {
        const char* d = std::getenv("DISPLAY");
        if (!d || !*d)
            setenv("DISPLAY", ":kiv-no-display", 1);
    }
};

// Plain text is given black and links blue, so a token's colour tells which of the two styles it
// took.
const t_jrgba k_black = {0, 0, 0, 1};
const t_jrgba k_blue = {0, 0, 1, 1};

// Parses texts into one component and reads the tokens back from it. The component and the table
// of user elements last for the whole test, while each parse makes and frees its own layout
// object.
class MarkupParser : public ::testing::Test {
public:
    void SetUp() override
    {
        layout_initclass();
        component_.setSize(400, 100);
        elements_ = hashtab_new(0);
    }
    void TearDown() override
    {
        // The elements are ours, not the table's.
        long n = 0;
        t_symbol** keys = nullptr;
        // The array of keys is ours to free; it stays null if the call hands none back.
        hashtab_getkeys(elements_, &n, &keys);
        for (long i = 0; i < n; ++i) {
            t_object* e = nullptr;
            hashtab_lookup(elements_, keys[i], &e);
            element_free((t_markup_element*)e);
        }
        if (keys)
            sysmem_freeptr(keys);
        // The table still points at the elements just freed, so it must go without touching them;
        // define() stores them as data for the same reason.
        hashtab_chuck(elements_);
    }

    void define(const char* name, const char* format, long link, long underline,
                const t_jrgba* colour = nullptr)
    {
        // The same name serves the element and its key in the table. A null colour gives the
        // element none of its own.
        t_markup_element* e =
            element_new(gensym(name), gensym(format), link, 0, 0, underline, colour);
        hashtab_storeflags(elements_, gensym(name), (t_object*)e, OBJ_FLAG_DATA);
    }

    // Parses as the mark-up box does; returns expat's status and keeps the
    // error message.
    long parse(const std::string& text)
    {
        // A new layout for each text, so that no open tag or font of an earlier text, failed ones
        // included, carries over.
        auto* x = (t_layout*)object_new(gensym("nobox"), gensym("layout"));
        object_method(x, gensym("setcomponent"), &component_);
        // Numbers travel as pointer-sized arguments, hence the cast through t_atom_long.
        object_method(x, gensym("setjustification"), (void*)(t_atom_long)0);
        // Copies, because the constants cannot be passed as pointers to non-const; they outlive
        // the layout, which is freed before this function returns.
        t_jrgba black = k_black, blue = k_blue;
        object_method(x, gensym("setinitialfont"), gensym("Arial"), (void*)(t_atom_long)11,
                      &black);
        object_method(x, gensym("setlinkstyle"), (void*)(t_atom_long)0, (void*)(t_atom_long)1,
                      &blue);
        object_method(x, gensym("initparsing"), (void*)text.c_str(), elements_);
        long status = (long)(t_atom_long)object_method(x, gensym("parse"));
        // Copied before the layout is freed, so that error_ does not depend on it.
        error_ = layout_geterrorstring(x);
        object_free(x);
        return status;
    }

    // Reads from the component, not the layout object, so the result can still be looked at after
    // parse() has returned.
    const HypertextLayout& tokens() { return component_.getLayout()->getTextLayout(); }
    std::string shown()
    {
        // Nothing is put between the tokens: the blanks and "\r" in the expected strings come from
        // the tokens' own text.
        juce::String s;
        for (int i = 0; i < tokens().getNumTokens(); ++i)
            s += tokens().getTokenText(i);
        return s.toStdString();
    }
    // The first token whose text is the word.
    int token(const char* word)
    {
        for (int i = 0; i < tokens().getNumTokens(); ++i)
            if (tokens().getTokenText(i) == juce::String::fromUTF8(word))
                return i;
        // Only a token equal to the whole word counts, so a word that was cut or joined to another
        // gives -1.
        return -1;
    }

    // The order of these members matters. DISPLAY has to be set before the toolkit starts, and the
    // toolkit has to run before the component is made. They are destroyed in reverse, so the
    // component goes while the toolkit is still up.
    NoStrayDisplay display_;
    juce::ScopedJuceInitialiser_GUI gui_;
    MarkupComponent component_{nullptr, false};
    t_hashtab* elements_ = nullptr;
    std::string error_;
};

// One text and what it must give: status 1 for a full parse or 0 for an error, and the text of the
// tokens. The check is null where these two say enough; otherwise it gets the fixture as an
// argument, since the lambdas capture nothing.
struct ParseCase {
    const char* name;
    std::string text;
    long status;
    std::string shown;
    std::function<void(MarkupParser&)> check;
};

juce::Colour colour_of(const t_jrgba& c) { return juce::Colour::fromFloatRGBA(
    (float)c.red, (float)c.green, (float)c.blue, (float)c.alpha); }

}  // namespace

TEST_F(MarkupParser, TurnsTagsIntoRunsFontsColoursAndLinks)
{
    // "em" is no link and has no colour of its own, yet its text must turn blue. "Up" is stored
    // with a capital, and the tag <Up> must miss it and leave the text black, although <B> acts as
    // b.
    define("em", "%s", 0, 0);
    define("Up", "%s", 0, 0);
    define("o", "object %s", 1, 1);
    auto& t = *this;
    const ParseCase cases[] = {
        {"empty text is the bare wrapper", "", 1, "", nullptr},
        {"three runs, one bold", "Hello <b>big</b> world", 1, "Hello big world",
         [](MarkupParser& p) {
             EXPECT_FALSE(p.tokens().getTokenFont(p.token("Hello")).isBold());
             EXPECT_TRUE(p.tokens().getTokenFont(p.token("big")).isBold());
             EXPECT_FALSE(p.tokens().getTokenFont(p.token("world")).isBold());
         }},
        {"an upper-case B acts as b", "<B>x</B> y", 1, "x y",
         [](MarkupParser& p) { EXPECT_TRUE(p.tokens().getTokenFont(p.token("x")).isBold()); }},
        {"a user element's text takes the link colour", "<em>x</em>", 1, "x",
         [](MarkupParser& p) {
             EXPECT_EQ(p.tokens().getTokenColour(p.token("x")), colour_of(k_blue));
         }},
        {"an upper-case user element is never found", "<Up>x</Up>", 1, "x",
         [](MarkupParser& p) {
             EXPECT_EQ(p.tokens().getTokenColour(p.token("x")), colour_of(k_black));
         }},
        {"nested font size and colour",
         "<font size=\"12\">a<font color=\"ff0000\">b</font>c</font>", 1, "a b c",
         [](MarkupParser& p) {
             // The inner tag names only a colour, so the size of 12 must reach b as well, and c
             // must go back to black once the inner tag closes.
             for (const char* w : {"a", "b", "c"})
                 EXPECT_FLOAT_EQ(p.tokens().getTokenFont(p.token(w)).getHeight(), 12.0f) << w;
             EXPECT_EQ(p.tokens().getTokenColour(p.token("b")), juce::Colour(255, 0, 0));
             EXPECT_EQ(p.tokens().getTokenColour(p.token("a")), colour_of(k_black));
             EXPECT_EQ(p.tokens().getTokenColour(p.token("c")), colour_of(k_black));
         }},
        {"tags inside a link give one run", "<a href=\"x 1\" title=\"t\">go <b>big</b> now</a>",
         1, "go big now",
         [](MarkupParser& p) {
             auto* h = p.component_.getLayout();
             ASSERT_EQ(h->getNumLinks(), 1);
             EXPECT_EQ(h->getLink(0)->href, "x 1");
             EXPECT_EQ(h->getLink(0)->title, "t");
             EXPECT_EQ(h->getLink(0)->firstToken, 0);
             // The link runs from the first token to the last, although a bold tag opens and
             // closes within it.
             EXPECT_EQ(h->getLink(0)->lastToken, p.tokens().getNumTokens() - 1);
             // Inside a link the bold tag changes nothing: "big" keeps the link's font, underline
             // included.
             EXPECT_FALSE(p.tokens().getTokenFont(p.token("big")).isBold());
             EXPECT_TRUE(p.tokens().getTokenFont(p.token("big")).isUnderlined());
         }},
        {"an empty br breaks the line", "a<br/>b", 1, "a\rb", nullptr},
        {"a br with text shows it, then breaks", "a<br>x</br>b", 1, "a x\rb", nullptr},
        {"a link tag's command quotes blank values",
         "<link name=\"a b\" x=\"1\">go</link>", 1, "go",
         [](MarkupParser& p) {
             // The command is the tag's name, then each attribute and its value, each followed by
             // a blank, the last one too. The value a b holds a blank and is quoted; 1 is not.
             EXPECT_EQ(p.component_.getLayout()->getLink(0)->href, "link name \"a b\" x 1 ");
         }},
        {"a link element formats its target", "see <o>metro</o>", 1, "see metro",
         [](MarkupParser& p) {
             auto* h = p.component_.getLayout();
             ASSERT_EQ(h->getNumLinks(), 1);
             // The element's text takes the place of %s: "object %s" with "metro" gives "object
             // metro".
             EXPECT_EQ(h->getLink(0)->href, "object metro");
             EXPECT_TRUE(p.tokens().getTokenFont(p.token("metro")).isUnderlined());
         }},
        {"white space collapses to one blank", "a \t  b", 1, "a b", nullptr},
        {"escaped text parses back", markup_escapedtext_util("a&b<c"), 1, "a&b<c", nullptr},
        {"an error keeps the runs before it", "a <b>x", 0, "a ", nullptr},
        {"a stray end tag is an error", "a</b>", 0, "", nullptr},
        {"a DOCTYPE is an error", "<!DOCTYPE x [<!ENTITY e \"boom\">]>&e;", 0, "", nullptr},
        {"an entity declaration is an error", "<!ENTITY e \"boom\">&e;", 0, "", nullptr},
        {"an unknown entity is an error", "x &e; y", 0, "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse(c.text), c.status);
        // Runs that touch in the source come out with a blank between them: a, b and c of the font
        // case give "a b c". A line break needs none, as in "a\rb".
        EXPECT_EQ(shown(), c.shown);
        if (c.check)
            c.check(t);
    }
}

TEST_F(MarkupParser, CutsLongTextOnCharacterBoundaries)
{
    // Each text is 3,000 bytes long and the limit is 2,047. Two-byte characters fit 1,023 times
    // (2,046 bytes) and three-byte ones 682 times (also 2,046); one more of either would pass the
    // limit, so the odd byte stays unused.
    struct Cut { const char* name; std::string unit; int repeat; int chars; };
    const Cut cases[] = {
        {"ASCII is cut to 2,047 bytes", "x", 3000, 2047},
        {"two-byte characters are cut whole", "\xc3\xa9", 1500, 1023},
        {"three-byte characters are cut whole", "\xe2\x82\xac", 1000, 682},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        for (int i = 0; i < c.repeat; ++i)
            text += c.unit;
        ASSERT_EQ(parse("<b>" + text + "</b>"), 1);
        // The text has no white space, so it must arrive as one token, and that token's length is
        // the whole of what was kept.
        ASSERT_EQ(tokens().getNumTokens(), 1);
        const juce::String word = tokens().getTokenText(0);
        // length() counts characters, not bytes.
        EXPECT_EQ(word.length(), c.chars);
        EXPECT_TRUE(juce::CharPointer_UTF8::isValidString(word.toRawUTF8(), 4096));
    }
}

TEST_F(MarkupParser, RefusesTextOverOneMebibyte)
{
    // The limit itself is still allowed; one byte more is refused.
    EXPECT_EQ(parse(std::string(MARKUP_MAX_TEXT, 'x')), 1);
    EXPECT_EQ(parse(std::string(MARKUP_MAX_TEXT + 1, 'x')), 0);
    EXPECT_EQ(error_, "text longer than 1 MiB");
    // The text before this one parsed and was shown; the refusal must leave none of it behind.
    EXPECT_EQ(tokens().getNumTokens(), 0);
}

TEST(MarkupHexColour, ReadsSixDigitsElseOpaqueBlack)
{
    // The "#" may be left out and the digits may be of either case: 80 is 128, hence 128/255.
    // Three digits are not read as a short form, and a wrong digit turns the whole colour black.
    struct Hex { const char* text; t_jrgba rgba; };
    const Hex cases[] = {
        {"#00FF80", {0, 1, 128.0 / 255.0, 1}},
        {"00ff80", {0, 1, 128.0 / 255.0, 1}},
        {"#abc", {0, 0, 0, 1}},
        {"", {0, 0, 0, 1}},
        {"#zz0000", {0, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        // 9 lies outside the range of a colour, so a part the function did not write would show.
        t_jrgba got = {9, 9, 9, 9};
        layout_hexcolorstring2jrgba(c.text, &got);
        EXPECT_DOUBLE_EQ(got.red, c.rgba.red) << c.text;
        EXPECT_DOUBLE_EQ(got.green, c.rgba.green) << c.text;
        EXPECT_DOUBLE_EQ(got.blue, c.rgba.blue) << c.text;
        EXPECT_DOUBLE_EQ(got.alpha, c.rgba.alpha) << c.text;
    }
}

TEST(MarkupEscape, ReplacesAmpersandsFirst)
{
    // Were "<" replaced before "&", the ampersand of its own "&#0060;" would be escaped in turn.
    // In the last case the text already holds such a code, whose ampersand is escaped so that it
    // shows as typed.
    struct Escape { const char* text; const char* escaped; };
    const Escape cases[] = {
        {"plain", "plain"},
        {"a&b<c", "a&#0038;b&#0060;c"},
        {"x>y&#0060;", "x&#0062;y&#0038;#0060;"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(markup_escapedtext_util(c.text), c.escaped) << c.text;
}

TEST(MarkupElementFormat, TakesOneStringConversionLiterally)
{
    struct Format { const char* format; bool ok; const char* href; };
    const Format cases[] = {
        {"object %s", true, "object 50%d"},
        {"%s%%", true, "50%d%"},
        {"%s %s", false, nullptr},
        {"%d", false, nullptr},
        {"%n", false, nullptr},
        {"%999999s", false, nullptr},
        {"object", false, nullptr},
        {"%", false, nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(element_format_ok(c.format), c.ok) << c.format;
        // A refused format has no expected text and is never used for formatting.
        if (c.href) {
            char out[MARKUP_BUFSIZE];
            // The target holds a conversion of its own, which must come out as it is: "%s%%" gives
            // "50%d%", where only the format's "%%" has become one sign.
            element_format_href(c.format, "50%d", out, sizeof out);
            EXPECT_STREQ(out, c.href) << c.format;
        }
    }
}

TEST_F(MarkupParser, HostileTextEndsInAnErrorOrALayout)
{
    // Builds the opening tags, an x and as many closing tags: a depth of 2 gives <b><b>x</b></b>.
    auto nested = [](const char* open, const char* close, int depth) {
        std::string s;
        for (int i = 0; i < depth; ++i)
            s += open;
        s += "x";
        for (int i = 0; i < depth; ++i)
            s += close;
        return s;
    };
    struct Hostile { const char* name; std::string text; long status; };
    // The nested texts stay below 1 MiB (1,048,576 bytes), so depth alone is tried: 100,000 times
    // 7 bytes is about 700,000, and 40,000 times 22 is about 880,000. The last text is refused for
    // its length.
    const Hostile cases[] = {
        {"a DOCTYPE with an entity", "<!DOCTYPE foo [<!ENTITY a \"aaaaaaaaaa\">]>&a;", 0},
        {"an external entity", "<!ENTITY e SYSTEM \"file:///etc/passwd\">&e;", 0},
        {"100,000 nested bold tags", nested("<b>", "</b>", 100000), 1},
        {"40,000 nested font tags (under 1 MiB)", nested("<font size=\"9\">", "</font>", 40000),
         1},
        {"invalid UTF-8", "a \xff\xfe <b>\xc3</b>", 0},
        {"10 MiB", std::string(10u << 20, 'x'), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse(c.text), c.status);
        // Whatever the status, the component must still have a layout that can be read.
        EXPECT_GE(component_.getLayout()->getTextLayout().getHeight(), 0.0f);
    }
    // Holds for the last case, which was refused: nothing of the texts before it may remain.
    EXPECT_EQ(shown(), "");
}
