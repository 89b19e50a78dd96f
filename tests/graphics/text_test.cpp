// text_test.cpp: fonts and their names, the font scale, measuring, text
// layouts and one-line text on a context.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "graphics/canvas.h"
#include "graphics/graphics_internal.h"
#include "kiv/kernel.h"

namespace {

// The font must not be null: jfont_get_juce_font answers null for a null font, as a test below
// checks, and the result is dereferenced here.
juce::String family_of(t_jfont* f) { return jfont_get_juce_font(f)->getTypefaceName(); }

// Only the width is kept, but the measuring call reports a height as well, so both outputs are
// passed.
double width_of(t_jfont* f, const char* text)
{
    double w = 0., h = 0.;
    jfont_text_measure(f, text, &w, &h);
    return w;
}

// Restores the font scale whatever a test does with it.
struct FontScale {
    // The scale is set without a context or a font, so it is state shared by the tests in this
    // program. The destructor puts back 1 and not the value found, so one of these must not be
    // nested inside another.
    explicit FontScale(double s) { jgraphics_setfontscale(s); }
    ~FontScale() { jgraphics_setfontscale(1.); }
};

// Holds the native text switch, which the "nativetextrendering" preference
// reads once the application object exists (an earlier test may have made
// it), and puts back what it found.
struct NativeText {
    // The initialiser list runs before the body, so was holds the switch as it stood before this
    // object changed it.
    explicit NativeText(long on) : was(jgraphics_getnativetextrendering())
    {
        jgraphics_setnativetextrendering(on);
    }
    ~NativeText() { jgraphics_setnativetextrendering(was); }
    long was;
};

// An object with the font attributes of a box.
struct FontOwner {
    // The object header has to be the first field: object_alloc returns a pointer to it, which is
    // cast to FontOwner*, and &box->ob goes back to the kernel as the object.
    t_object ob;
    t_symbol* fontname;
    double fontsize;
    char fontface;
};

// The static initialiser runs once, so the class is built and registered on the first call and
// later calls return the same pointer. The constructor lambda calls this function again, which is
// fine because it runs only when an instance is made, after initialisation has finished.
t_class* fontowner_class()
{
    static t_class* c = [] {
        // The unary plus turns the captureless lambda into a plain function pointer, which can
        // then be cast to method. The size given is that of the whole FontOwner, so an instance
        // has room for the attribute fields after its header.
        t_class* k = class_new("gfx_test_fontowner", (method) + [](t_symbol*, long, t_atom*) -> void* {
            return object_alloc(fontowner_class());
        }, nullptr, sizeof(FontOwner), nullptr, A_GIMME, 0);
        // Each attribute is tied to its field by byte offset, so the declared type must match the
        // field: a symbol pointer here, then a double and a char. A mismatch would make attribute
        // access read or write the wrong number of bytes.
        class_addattr(k, attr_offset_new("fontname", gensym("symbol"), 0, nullptr, nullptr,
                                         offsetof(FontOwner, fontname)));
        class_addattr(k, attr_offset_new("fontsize", gensym("float64"), 0, nullptr, nullptr,
                                         offsetof(FontOwner, fontsize)));
        class_addattr(k, attr_offset_new("fontface", gensym("char"), 0, nullptr, nullptr,
                                         offsetof(FontOwner, fontface)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

}  // namespace

// One row: the name given to jfont_create and the family the resulting font must carry.
struct FamilyCase {
    const char* asked;
    const char* drawn;
};

TEST(Fonts, ThePatchersFamiliesMapToTheShippedFaces)
{
    const FamilyCase cases[] = {
        {"Arial", "Liberation Sans"},       {"Helvetica", "Liberation Sans"},
        {"Geneva", "Liberation Sans"},      {"Lucida Grande", "Liberation Sans"},
        {"Sans Serif", "Liberation Sans"},  {"Times", "Liberation Serif"},
        {"Times New Roman", "Liberation Serif"}, {"Courier", "Liberation Mono"},
        {"Courier New", "Liberation Mono"}, {"Monaco", "DejaVu Sans Mono"},
        {"Menlo", "DejaVu Sans Mono"},      {"No Such Family Anywhere", "Liberation Sans"},
        {"", "Liberation Sans"},
    };
    for (const auto& k : cases) {
        t_jfont* f = jfont_create(k.asked, 0, 0, 12);
        EXPECT_EQ(family_of(f), juce::String(k.drawn)) << k.asked;
        // The toolkit really has a face of that name: it draws with it.
        EXPECT_EQ(jfont_get_juce_font(f)->getTypefacePtr()->getName(), juce::String(k.drawn))
            << k.asked;
        jfont_destroy(f);
    }
}

// Two fonts made under different names must measure alike and compare as equal once both resolve
// to the same face.
TEST(Fonts, GenevaMeasuresAsLiberationSans)
{
    t_jfont* geneva = jfont_create("Geneva", 0, 0, 12);
    t_jfont* liberation = jfont_create("Liberation Sans", 0, 0, 12);
    t_jfont* dejavu = jfont_create("DejaVu Sans", 0, 0, 12);
    const char* text = "Kiv measures every box";
    // The lower bound rules out a zero width, with which the equality on the next line would hold
    // without proving anything.
    EXPECT_GT(width_of(geneva, text), 50.);
    EXPECT_EQ(width_of(geneva, text), width_of(liberation, text));
    // DejaVu Sans is the counter-check: its width for the same text differs, so equal widths above
    // do point to the same face.
    EXPECT_NE(width_of(geneva, text), width_of(dejavu, text));
    EXPECT_EQ(jfont_isequalto(geneva, liberation), 1);
    jfont_destroy(geneva);
    jfont_destroy(liberation);
    jfont_destroy(dejavu);
}

TEST(Fonts, StylesResolveToTheFacesOfTheFamily)
{
    // The third and second arguments are weight and slant, slant coming first; both are on here.
    // The face calls its slanted style Oblique, yet the font still has to report itself as italic.
    t_jfont* mono = jfont_create("Monaco", 1, 1, 12);
    EXPECT_EQ(jfont_get_juce_font(mono)->getTypefacePtr()->getStyle(), juce::String("Bold Oblique"));
    EXPECT_TRUE(jfont_get_juce_font(mono)->isBold());
    EXPECT_TRUE(jfont_get_juce_font(mono)->isItalic());
    jfont_destroy(mono);
    // Fixed width is asked by family name, with no font object, so the name has to go through the
    // same mapping: Courier and Monaco land on monospaced faces, Arial does not.
    EXPECT_EQ(jfont_isfixedwidth("Courier"), 1);
    EXPECT_EQ(jfont_isfixedwidth("Monaco"), 1);
    EXPECT_EQ(jfont_isfixedwidth("Arial"), 0);
    EXPECT_STREQ(jfont_get_default_fixedwidth_name(), "DejaVu Sans Mono");
}

TEST(Fonts, TheScaleMultipliesSizesAndSelectingAFaceKeepsTheSize)
{
    // Held to the end of the test, so the context further down is scaled as well as the font.
    FontScale scale(1.5);
    t_jfont* f = jfont_create("Arial", 0, 0, 10);
    t_jgraphics_font_extents e;
    jfont_extents(f, &e);
    // The requested 10 is multiplied once: 10 * 1.5 = 15. Setting the size to 4 later gives 4 *
    // 1.5 = 6, so jfont_set_font_size applies the scale just as creation does.
    EXPECT_EQ(e.height, 15.);
    EXPECT_NEAR(e.ascent + e.descent, 15., 1e-4);
    EXPECT_EQ(e.max_x_advance, 0.);
    jfont_set_font_size(f, 4);
    jfont_extents(f, &e);
    EXPECT_EQ(e.height, 6.);
    jfont_destroy(f);

    Canvas c(10, 10);
    jgraphics_set_font_size(c.g, 10);
    jgraphics_font_extents(c.g, &e);
    EXPECT_EQ(e.height, 15.);
    // Selecting a face must neither scale the size a second time, which would give 22.5, nor reset
    // it. The arguments are slant 1 and weight 0, hence the italic check below.
    jgraphics_select_font_face(c.g, "Times", 1, 0);
    jgraphics_font_extents(c.g, &e);
    EXPECT_EQ(e.height, 15.);
    EXPECT_EQ(c.g->state->font.font.getTypefaceName(), juce::String("Liberation Serif"));
    EXPECT_TRUE(c.g->state->font.font.isItalic());
}

// The face value is a pair of bits: 1 is bold and 2 is italic. A value of 2 therefore gives weight
// 0 and slant 1, and 3 gives both.
TEST(Fonts, ABoxFontFaceGivesWeightAndSlant)
{
    FontOwner* box = (FontOwner*)object_alloc(fontowner_class());
    box->fontname = gensym("Arial");
    box->fontsize = 11.;
    const long expected[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};  // weight, slant
    for (char face = 0; face < 4; face++) {
        box->fontface = face;
        // The outputs start at -1, which is no expected value, so a call that left them untouched
        // would fail the checks.
        long weight = -1, slant = -1;
        jbox_fontface_to_weight_slant(&box->ob, &weight, &slant);
        // The cast to int in the message prints the face as a number; a char would be printed as a
        // control character.
        EXPECT_EQ(weight, expected[(int)face][0]) << (int)face;
        EXPECT_EQ(slant, expected[(int)face][1]) << (int)face;
        EXPECT_EQ(jbox_get_font_weight(&box->ob), weight);
        EXPECT_EQ(jbox_get_font_slant(&box->ob), slant);
    }
    // The loop leaves fontface at 3, so the font made from the box must be both bold and italic.
    t_jfont* f = jbox_createfont(&box->ob);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(jfont_get_juce_font(f)->isBold());
    EXPECT_TRUE(jfont_get_juce_font(f)->isItalic());
    EXPECT_EQ(jfont_get_juce_font(f)->getHeight(), 11.f);
    jfont_destroy(f);
    EXPECT_EQ(jbox_createfont(nullptr), nullptr);
    object_free(&box->ob);
}

// jfont_destroy returns the number of references left. Creation gives one, jfont_reference hands
// back the same pointer with a second, and the two calls to jfont_destroy then answer 1 and 0.
// After the 0 the pointer must not be used.
TEST(Fonts, CountedReferencesAndTheToolkitsNames)
{
    t_jfont* f = jfont_create("Arial", 0, 0, 12);
    EXPECT_EQ(jfont_reference(f), f);
    EXPECT_EQ(jfont_destroy(f), 1);
    EXPECT_EQ(jfont_destroy(f), 0);
    // Two null fonts do not count as equal, so a caller cannot use this function to find that both
    // are missing.
    EXPECT_EQ(jfont_isequalto(nullptr, nullptr), 0);
    EXPECT_EQ(jfont_get_juce_font(nullptr), nullptr);

    t_jfont* copy = jfont_create_from_juce_font(juce::Font("Liberation Serif", 9.f, 0));
    EXPECT_EQ(family_of(copy), juce::String("Liberation Serif"));
    jfont_destroy(copy);

    // An old font number without a table entry gives the table's default.
    t_jfont* old = jfont_create_from_kivfont(4, 65536 + 9);
    EXPECT_EQ(family_of(old), juce::String("Liberation Sans"));
    // From the number 65536 + 9 the font takes a height of 9.
    EXPECT_EQ(jfont_get_juce_font(old)->getHeight(), 9.f);
    jfont_destroy(old);

    char name[8];
    jfont_copy_juce_default_fontname(name, sizeof name);
    EXPECT_STREQ(name, "Liberat");  // cut to the buffer, terminated
    char fallback[64];
    jfont_copy_juce_fallback_fontname(fallback, sizeof fallback);
    EXPECT_STREQ(fallback, "Liberation Sans");
    // Without the preference only Arial answers.
    NativeText off(0);
    EXPECT_EQ(jgraphics_fontname_hasglyph("Arial", 'a'), 1);
    // Times resolves to Liberation Serif, which does have an 'a', so the 0 shows that the answer
    // here goes by the name and not by the glyph.
    EXPECT_EQ(jgraphics_fontname_hasglyph("Times", 'a'), 0);
}

// The em height is the font size itself, and the em width is the measured width of a capital M.
// The ratio is above 1 because the full font height is more than the character height; a null font
// gives the neutral 1.
TEST(Fonts, EmAndCharacterHeightFollowTheTypeface)
{
    t_jfont* f = jfont_create("Arial", 0, 0, 20);
    double w = 0., h = 0.;
    jfont_get_em_dimensions(f, &w, &h);
    EXPECT_EQ(h, 20.);
    EXPECT_NEAR(w, width_of(f, "M"), 0.01);
    EXPECT_GT(jfont_get_heighttocharheightratio(f), 1.);
    EXPECT_EQ(jfont_get_heighttocharheightratio(nullptr), 1.);
    jfont_destroy(f);
}

// The names before filtering, and those that must remain, in the same order. The installed list
// must not be empty, since its first name labels a failure.
struct ListCase {
    std::vector<const char*> installed;
    std::vector<const char*> listed;
};

// A style is dropped only when its family stays in the list, either under the bare name or as
// "plain": "Thing bold" goes because "Thing plain" is there, while "Lonely Bold" stays. The filter
// removes styles and not duplicates, so "Dup" is kept twice.
TEST(Fonts, TheFontListDropsStylesOfListedFamilies)
{
    const ListCase cases[] = {
        {{"Serifa", "Serifa Bold", "Serifa Bold Italic"}, {"Serifa"}},
        // Without the family itself the style stays.
        {{"Lonely Bold", "Other"}, {"Lonely Bold", "Other"}},
        {{"Plainly", "Plainly Oblique"}, {"Plainly"}},
        {{"Thing plain", "Thing bold"}, {"Thing plain"}},
        {{"Dup", "Dup"}, {"Dup", "Dup"}},
    };
    for (const auto& k : cases) {
        juce::StringArray names;
        for (const char* n : k.installed)
            names.add(n);
        // The filter edits the array in place, so the names are built afresh for each case.
        font_list_filter(names);
        juce::StringArray want;
        for (const char* n : k.listed)
            want.add(n);
        EXPECT_EQ(names, want) << k.installed[0];
    }
    long count = 0;
    t_symbol** list = nullptr;
    EXPECT_EQ(jfont_getfontlist(&count, &list), 0);
    bool liberation = false;
    // Comparing pointers is enough, because gensym returns the same symbol for the same string.
    for (long i = 0; i < count; i++)
        liberation = liberation || list[i] == gensym("Liberation Sans");
    EXPECT_TRUE(liberation);
    // The caller owns the array and frees it; the symbols it points to belong to the symbol table
    // and are left alone.
    sysmem_freeptr(list);
}

// ---- layouts ----

TEST(TextLayout, ARectangleWithoutRoomHoldsNoText)
{
    t_jfont* f = jfont_create("Arial", 0, 0, 12);
    t_jtextlayout* l = jtextlayout_create();
    // The numbers after the font are x, y, width, height, justification and flags. The height is
    // zero here and the width in the next call, and either one alone leaves the layout without
    // glyphs. Setting the same layout again replaces what it held.
    jtextlayout_set(l, "text", f, 0, 0, 100, 0, 9, 0);
    EXPECT_EQ(jtextlayout_getnumchars(l), 0);
    jtextlayout_set(l, "text", f, 0, 0, 0, 100, 9, 0);
    EXPECT_EQ(jtextlayout_getnumchars(l), 0);
    jtextlayout_set(l, "text", f, 0, 0, 100, 100, 9, 0);
    EXPECT_EQ(jtextlayout_getnumchars(l), 4);
    long ch = 0;
    EXPECT_EQ(jtextlayout_getchar(l, 1, &ch), 0);
    EXPECT_EQ(ch, 'e');
    // Valid indices run from 0 to 3 for these four characters, so 4 is the first one out of range.
    // A bad index and a null layout both answer -1.
    EXPECT_EQ(jtextlayout_getchar(l, 4, &ch), -1);
    EXPECT_EQ(jtextlayout_getchar(nullptr, 0, &ch), -1);
    jtextlayout_destroy(l);
    jfont_destroy(f);
}

TEST(TextLayout, TopLeftTextStartsItsFirstBaselineOneAscentDown)
{
    t_jfont* f = jfont_create("Arial", 0, 0, 12);
    t_jgraphics_font_extents e;
    jfont_extents(f, &e);
    t_jtextlayout* l = jtextlayout_create();
    // The fractions are there to test rounding: the origin becomes 10, 20.
    jtextlayout_set(l, "Top left", f, 10.4, 20.4, 200, 100, 9, 0);
    t_rect box;
    ASSERT_EQ(jtextlayout_getcharbox(l, 0, &box), 0);
    EXPECT_EQ(box.x, 10.);
    // The baseline is what falls on a whole pixel, not the top of the box. With an ascent of 10.9,
    // for example, it would be floor(20 + 10.9 + 0.5) = 31, and the box would start at 20.1.
    EXPECT_NEAR(box.y + e.ascent, std::floor(20. + e.ascent + 0.5), 1e-4);
    EXPECT_EQ(box.height, e.height);
    jtextlayout_destroy(l);
    jfont_destroy(f);
}

// 36 is 4 + 32, the toolkit's flags for centring horizontally and vertically. The middle of the
// text must therefore lie at 200 / 2 = 100 and 60 / 2 = 30, give or take half a pixel.
TEST(TextLayout, Justification36CentresTheText)
{
    t_jfont* f = jfont_create("Arial", 0, 0, 12);
    t_jtextlayout* l = jtextlayout_create();
    jtextlayout_set(l, "Middle", f, 0, 0, 200, 60, 36, 0);
    const long n = jtextlayout_getnumchars(l);
    ASSERT_EQ(n, 6);
    t_rect first, last;
    jtextlayout_getcharbox(l, 0, &first);
    jtextlayout_getcharbox(l, n - 1, &last);
    EXPECT_NEAR((first.x + last.x + last.width) / 2., 100., 0.5);
    EXPECT_NEAR(first.y + first.height / 2., 30., 0.5);
    jtextlayout_destroy(l);
    jfont_destroy(f);
}

TEST(TextLayout, Flags3GiveOneLineEndingInAnEllipsis)
{
    t_jfont* f = jfont_create("Arial", 0, 0, 12);
    t_jtextlayout* l = jtextlayout_create();
    const char* text = "a text far wider than the rectangle it is given";
    jtextlayout_set(l, text, f, 0, 0, 80, 60, 9, 3);
    double w = 0., h = 0.;
    long lines = 0;
    // A count of -1 measures from the start index to the last glyph, and the 1 after it includes
    // whitespace.
    jtextlayout_measuretext(l, 0, -1, 1, &w, &h, &lines);
    EXPECT_EQ(lines, 1);
    EXPECT_LE(w, 81.);
    const long n = jtextlayout_getnumchars(l);
    // Stops the test before the loop could begin at a negative index. The ellipsis consists of
    // three separate '.' glyphs, not the single ellipsis character.
    ASSERT_GT(n, 3);
    for (long i = n - 3; i < n; i++) {
        long ch = 0;
        jtextlayout_getchar(l, i, &ch);
        EXPECT_EQ(ch, '.') << i;
    }
    // Wrapped, the same text takes several lines.
    jtextlayout_set(l, text, f, 0, 0, 80, 60, 9, 0);
    jtextlayout_measuretext(l, 0, -1, 1, &w, &h, &lines);
    EXPECT_GT(lines, 2);
    jtextlayout_destroy(l);
    jfont_destroy(f);
}

TEST(TextLayout, WrappedMeasuresCountLinesAndTheirHeight)
{
    t_jfont* f = jfont_create("Arial", 0, 0, 10);
    const double one = width_of(f, "one two"), both = width_of(f, "one two three four");
    double w = 0., h = 0.;
    long lines = 0;
    // A width of 1e9 is in effect no limit, so only newlines could break the text.
    jfont_text_measuretext_wrapped(f, "one two three four", 1e9, 1, &w, &h, &lines);
    EXPECT_EQ(lines, 1);
    EXPECT_NEAR(w, both, 0.01);
    EXPECT_EQ(h, 10.);
    // One unit more than "one two" lets that pair fit and nothing longer. The reported width is
    // that of the widest line without the space at the break, and the height is 3 lines * 10 = 30.
    jfont_text_measuretext_wrapped(f, "one two three four", one + 1., 0, &w, &h, &lines);
    EXPECT_EQ(lines, 3);  // "one two", "three", "four"
    EXPECT_NEAR(w, one, 0.01);
    EXPECT_EQ(h, 30.);
    // A newline starts a new line even though the width would hold everything.
    jfont_text_measuretext_wrapped(f, "first\nsecond", 1e9, 0, &w, &h, &lines);
    EXPECT_EQ(lines, 2);
    jfont_destroy(f);
}

// What a layout answers: each glyph's character and box, and its measures
// of the whole and of a part, with and without the whitespace.
struct LayoutAnswers {
    std::vector<long> characters;
    std::vector<std::vector<double>> boxes;
    std::vector<double> measures;
    long lines = 0;
    // The doubles are compared exactly and the vectors by length too, so a difference in the last
    // bit or a single extra glyph makes the answers unequal.
    bool operator==(const LayoutAnswers& o) const
    {
        return characters == o.characters && boxes == o.boxes && measures == o.measures &&
               lines == o.lines;
    }
};

// Reads a layout only through its public functions. The order in which measures are pushed, whole
// before part, without whitespace before with it, width before height, must match toolkit_answers,
// or unlike values would be compared.
LayoutAnswers answers_of(t_jtextlayout* l)
{
    LayoutAnswers a;
    for (long i = 0; i < jtextlayout_getnumchars(l); i++) {
        long c = 0;
        t_rect r;
        jtextlayout_getchar(l, i, &c);
        jtextlayout_getcharbox(l, i, &r);
        a.characters.push_back(c);
        a.boxes.push_back({r.x, r.y, r.width, r.height});
    }
    const long n = jtextlayout_getnumchars(l);
    for (long part : {-1L, n / 2})
        for (long white : {0L, 1L}) {
            double w = -1, h = -1;
            // The part starts a third of the way in and covers half the glyphs: with 9 glyphs it
            // is 4 glyphs from index 3. The line count is taken once, from the whole text with
            // whitespace; the other calls pass null for it.
            jtextlayout_measuretext(l, part < 0 ? 0 : n / 3, part, white, &w, &h,
                                    part < 0 && white ? &a.lines : nullptr);
            a.measures.push_back(w);
            a.measures.push_back(h);
        }
    return a;
}

// The toolkit's own layout and measures of the same text, as a layout places
// it: at the rounded origin, the first baseline one ascent down (rounded)
// unless the block is placed by justification, wrapped or cut to one line.
LayoutAnswers toolkit_answers(const char* text, const juce::Font& f, double x, double y,
                              double width, double height, long justification, long flags)
{
    juce::GlyphArrangement g;
    const juce::String s = juce::String::fromUTF8(text);
    // Halves round upwards: 3.4 becomes 3 and 7.6 becomes 8.
    const float X = (float)std::floor(x + 0.5), Y = (float)std::floor(y + 0.5);
    // The mask keeps only the bits that the toolkit's own justification type uses.
    const juce::Justification just((int)(justification & 127));
    const bool block = (justification & (JGRAPHICS_TEXT_JUSTIFICATION_BOTTOM |
                                         JGRAPHICS_TEXT_JUSTIFICATION_VCENTERED |
                                         JGRAPHICS_TEXT_JUSTIFICATION_HJUSTIFIED)) != 0;
    // For a block the baseline can be 0, because justifyGlyphs below moves the glyphs into the
    // rectangle afterwards. Otherwise this is the final position of the first line.
    const float baseline = block ? 0.f : std::floor(Y + f.getAscent() + 0.5f);
    if (flags & JGRAPHICS_TEXTLAYOUT_NOWRAP)
        g.addCurtailedLineOfText(f, s, X, baseline, (float)width,
                                 (flags & JGRAPHICS_TEXTLAYOUT_USEELLIPSIS) != 0);
    else
        g.addJustifiedText(f, s, X, baseline, (float)width, just);
    // addJustifiedText has already placed wrapped lines horizontally, so these need the extra step
    // only when the block is moved as a whole. A curtailed line merely starts at X, so any
    // justification beyond plain left has to be applied here.
    if (((flags & JGRAPHICS_TEXTLAYOUT_NOWRAP) && justification > 1) || block)
        g.justifyGlyphs(0, g.getNumGlyphs(), X, Y, (float)width, (float)height, just);
    LayoutAnswers a;
    // Glyphs on one line share a baseline, so the number of distinct baselines is the number of
    // lines.
    std::set<float> baselines;
    for (int i = 0; i < g.getNumGlyphs(); i++) {
        const auto b = g.getGlyph(i).getBounds();
        a.characters.push_back((long)g.getGlyph(i).getCharacter());
        a.boxes.push_back({b.getX(), b.getY(), b.getWidth(), b.getHeight()});
        baselines.insert(g.getGlyph(i).getBaselineY());
    }
    const int n = g.getNumGlyphs();
    for (int part : {-1, n / 2})
        for (bool white : {false, true}) {
            const auto b = g.getBoundingBox(part < 0 ? 0 : n / 3, part, white);
            a.measures.push_back(b.getWidth());
            a.measures.push_back(b.getHeight());
        }
    a.lines = (long)baselines.size();
    return a;
}

// One way of laying out a text; what names it in a failure message.
struct LayoutCase {
    const char* what;
    double width, height;
    long justification, flags;
};

// Laying out counts lines and measures without the toolkit's walk of every
// glyph's font; the answers stay the toolkit's, to the bit.
TEST(TextLayout, AnswersAreTheToolkitsForATableOfTexts)
{
    // Builds a text of at least 3000 characters with a newline whenever i is a multiple of 7, so
    // it begins "longerword", newline, "0 word 1 word 2".
    std::string page;
    for (int i = 0; page.size() < 3000; i++)
        page += (i % 7 ? "word " : "longerword\n") + std::to_string(i) + " ";
    const std::string texts[] = {
        "",
        "one line",
        "a sentence of several words that needs more than one line at most widths",
        "line one\nline two\n\nline four\n",
        "carriage\r\nreturns\rand tabs\tbetween",
        std::string(600, 'w'),
        "short then averyveryveryverylongwordthatcannotfitonanylineatall and short",
        "  leading and trailing spaces  ",
        "caf\xC3\xA9 na\xC3\xAFve \xE2\x82\xAC 12",
        page,
    };
    const LayoutCase cases[] = {
        {"wrapped, left", 120, 400, JGRAPHICS_TEXT_JUSTIFICATION_LEFT, 0},
        {"wrapped, narrow", 33.5, 900, JGRAPHICS_TEXT_JUSTIFICATION_LEFT, 0},
        {"wrapped, centred block", 150, 300, 36, 0},
        {"wrapped, right and bottom", 90, 200,
         JGRAPHICS_TEXT_JUSTIFICATION_RIGHT | JGRAPHICS_TEXT_JUSTIFICATION_BOTTOM, 0},
        {"wrapped, spread", 140, 200, JGRAPHICS_TEXT_JUSTIFICATION_HJUSTIFIED, 0},
        {"one line, cut", 100, 30, JGRAPHICS_TEXT_JUSTIFICATION_LEFT, JGRAPHICS_TEXTLAYOUT_NOWRAP},
        {"one line, ellipsis, centred", 100, 30, 36, 3},
        {"unwrapped measure", 1e9, 100, JGRAPHICS_TEXT_JUSTIFICATION_LEFT, 0},
    };
    struct Face {
        const char* family;
        long slant, weight;
        double size;
    };
    // The order is slant, then weight: Courier is slanted and Times is bold. The 19.5 brings in a
    // size that is not whole.
    const Face faces[] = {{"Arial", 0, 0, 12}, {"Courier", 1, 0, 10}, {"Times", 0, 1, 19.5}};
    for (const Face& face : faces) {
        t_jfont* f = jfont_create(face.family, face.slant, face.weight, face.size);
        for (const std::string& text : texts)
            for (const LayoutCase& c : cases) {
                // A new layout for each of the 3 * 10 * 8 = 240 combinations, so nothing carries
                // over from one case to the next.
                t_jtextlayout* l = jtextlayout_create();
                jtextlayout_set(l, text.c_str(), f, 3.4, 7.6, c.width, c.height,
                                c.justification, c.flags);
                // The answers are compared as a whole, so the message has to identify the case;
                // the text in it is cut to 40 characters because one of them runs to thousands.
                EXPECT_TRUE(answers_of(l) == toolkit_answers(text.c_str(), *jfont_get_juce_font(f),
                                                             3.4, 7.6, c.width, c.height,
                                                             c.justification, c.flags))
                    << face.family << ", " << c.what << ": " << text.substr(0, 40);
                jtextlayout_destroy(l);
            }
        jfont_destroy(f);
    }
}

// The bytes are a C string and end at the first zero byte, so a row cannot contain one; the
// overlong nul is spelt C0 80 for that reason.
struct Utf8Case {
    const char* name;
    const char* bytes;
    std::vector<long> characters;
};

// Text from old files or the clipboard need not be UTF-8. The toolkit sizes
// such a string by what it decodes and copies the bytes as they are, past the
// string's end (the sanitizer build sees it); each byte that begins no
// well-formed character is laid out as U+FFFD instead.
TEST(TextLayout, BytesThatAreNotUtf8AreLaidOutAsReplacementCharacters)
{
    const long r = 0xFFFD;
    // Some literals are split because a hex escape swallows every hex digit after it: "\x81b"
    // would be a single escape. A broken sequence gives one U+FFFD for each byte, not one for the
    // sequence, so E2 82 at the end gives two. ED A0 80 would decode to the surrogate D800 and F4
    // 90 80 80 to 110000, one past the last character. The well-formed E2 82 AC gives 2000 + 80 +
    // 2C = 20AC.
    const Utf8Case cases[] = {
        {"lone_continuation", "a\x81" "b", {'a', r, 'b'}},
        {"overlong_nul", "\xC0\x80" "c", {r, r, 'c'}},
        {"overlong_letter", "\xC1\x81", {r, r}},
        {"leads_without_continuations", "\xE0\xE0\xE0\xE0", {r, r, r, r}},
        {"cut_at_the_end", "x\xE2\x82", {'x', r, r}},
        {"surrogate", "\xED\xA0\x80", {r, r, r}},
        {"past_the_last_character", "\xF4\x90\x80\x80", {r, r, r, r}},
        {"well_formed", "\xE2\x82\xAC\xC3\xA9", {0x20AC, 0xE9}},
    };
    t_jfont* f = jfont_create("Arial", 0, 0, 10);
    for (const auto& k : cases) {
        t_jtextlayout* l = jtextlayout_create();
        // The rectangle is far wider than these texts and wrapping is off, so no glyph is cut and
        // the glyphs match the expected characters one for one.
        jtextlayout_set(l, k.bytes, f, 0, 0, 1000, 100, 9, JGRAPHICS_TEXTLAYOUT_NOWRAP);
        std::vector<long> got;
        for (long i = 0; i < jtextlayout_getnumchars(l); i++) {
            long c = 0;
            jtextlayout_getchar(l, i, &c);
            got.push_back(c);
        }
        EXPECT_EQ(got, k.characters) << k.name;
        double w = 0., h = 0.;
        long lines = 0;
        // The two measuring functions take the raw bytes themselves, without a layout, so they
        // must cope with the same input.
        jfont_text_measuretext_wrapped(f, k.bytes, 1000, 1, &w, &h, &lines);
        EXPECT_EQ(lines, 1) << k.name;
        jfont_text_measure(f, k.bytes, &w, &h);
        EXPECT_GT(w, 0.) << k.name;
        jtextlayout_destroy(l);
    }
    jfont_destroy(f);
}

TEST(TextLayout, DrawsInItsColourThroughTheTransforms)
{
    Canvas c(120, 40);
    t_jfont* f = jfont_create("Arial", 0, 1, 24);
    t_jtextlayout* l = jtextlayout_withbgcolor(c.g, nullptr);
    const t_jrgba red = {1., 0., 0., 1.};
    jtextlayout_settextcolor(l, &red);
    jtextlayout_set(l, "IIIII", f, 0, 0, 120, 40, 9, 0);
    // The translation comes after the layout is set, so it has to take effect at drawing time.
    jgraphics_translate(c.g, 10, 0);
    jtextlayout_draw(l, c.g);
    t_rect box;
    // The box is in the layout's own coordinates and knows nothing of the context's translation,
    // so the 10 is added by hand below.
    jtextlayout_getcharbox(l, 0, &box);
    // The I's stem, in the middle of its box, moved by the translation.
    const int x = (int)(10. + box.x + box.width / 2.);
    const int y = (int)(box.y + box.height / 2.);
    EXPECT_GT(c.at(x, y).alpha, 0.9);
    EXPECT_GT(c.at(x, y).red, 0.9);
    // Column 2 lies left of 10, where the translated text begins, so it must stay empty.
    EXPECT_TRUE(c.alpha(2, y) < 0.01);
    // The source and state are the caller's again.
    EXPECT_EQ(c.g->state->color, juce::Colours::black);
    jtextlayout_destroy(l);
    jfont_destroy(f);
}

// The clip is in image pixels, and the transform moves the layout beneath it.
struct ClipCase {
    const char* what;
    juce::Rectangle<int> clip;
    juce::AffineTransform transform;
};

// A long layout drawn into a small clip gives the toolkit only the lines
// near the clip; the pixels are those of all its glyphs drawn.
TEST(TextLayout, ALongLayoutDrawsInAClipAsAllItsGlyphsDo)
{
    std::string text;
    for (int i = 0; text.size() < 40000; i++)
        text += (i % 9 ? "words " : "longer\nlines ") + std::to_string(i) + " ";
    // Empty braces give the identity transform. Negative vertical translations pull later lines up
    // into the clip, and the last row pushes the whole text out of it, so both images stay blank.
    const ClipCase cases[] = {
        {"the top", {0, 0, 200, 60}, {}},
        {"scrolled to the middle", {10, 20, 150, 90}, juce::AffineTransform::translation(4, -9000)},
        {"zoomed", {0, 40, 200, 50}, juce::AffineTransform::scale(1.5f).translated(-3, -12000)},
        {"turned", {0, 0, 200, 150},
         juce::AffineTransform::rotation(0.3f).translated(60, -3000)},
        {"past the end", {0, 0, 200, 150}, juce::AffineTransform::translation(0, -1e6f)},
    };
    // The underline is ink outside the letters themselves, so the choice of lines to draw has to
    // be right for it as well.
    for (bool underlined : {false, true}) {
        t_jfont* f = jfont_create("Arial", 0, 0, 12);
        jfont_set_underline(f, underlined);
        t_jtextlayout* l = jtextlayout_create();
        jtextlayout_set(l, text.c_str(), f, 0, 0, 180, 1e6, 9, 0);
        ASSERT_GT(jtextlayout_getnumchars(l), 1000);
        for (const ClipCase& c : cases) {
            // Both images start cleared to transparent, so any difference comes from the drawing.
            juce::Image ours(juce::Image::ARGB, 200, 150, true);
            juce::Image all(juce::Image::ARGB, 200, 150, true);
            {
                // The inner scope ends the toolkit's graphics object before the image is compared.
                // The context made from it refers to gr and is destroyed first.
                juce::Graphics gr(ours);
                gr.reduceClipRegion(c.clip);
                t_jgraphics* g = jgraphics_create_internal(gr, c.transform, 200, 150);
                jtextlayout_draw(l, g);
                jgraphics_destroy(g);
            }
            {
                juce::Graphics gr(all);
                gr.reduceClipRegion(c.clip);
                gr.setColour(juce::Colours::black);
                // The reference draws the layout's whole glyph arrangement directly, bypassing
                // jtextlayout_draw and its choice of lines. It uses black because the layout was
                // given no text colour of its own.
                l->glyphs.draw(gr, c.transform);
            }
            EXPECT_EQ(image_difference(ours, all), 0) << c.what << (underlined ? ", underlined" : "");
        }
        jtextlayout_destroy(l);
        jfont_destroy(f);
    }
}

TEST(ShowText, TheSecondStringFollowsTheFirst)
{
    Canvas c(200, 40);
    jgraphics_select_font_face(c.g, "Arial", 0, 0);
    jgraphics_set_font_size(c.g, 14);
    double w1 = 0., w2 = 0., h = 0.;
    // The trailing space belongs to the string and must count in the advance, or "second" would
    // start too far left.
    jgraphics_text_measure(c.g, "first ", &w1, &h);
    jgraphics_text_measure(c.g, "second", &w2, &h);
    jgraphics_move_to(c.g, 10, 30);
    jgraphics_show_text(c.g, "first ");
    double x, y;
    jgraphics_get_current_point(c.g, &x, &y);
    EXPECT_NEAR(x, 10. + w1, 0.01);
    EXPECT_EQ(y, 30.);
    jgraphics_show_text(c.g, "second");
    jgraphics_get_current_point(c.g, &x, &y);
    // The tolerance is doubled because the errors of two advances can add up.
    EXPECT_NEAR(x, 10. + w1 + w2, 0.02);
    // The position checks would pass even if nothing were drawn, so the pixels more than half
    // covered are counted too.
    int inked = 0;
    for (int px = 0; px < 200; px++)
        for (int py = 0; py < 40; py++)
            inked += c.alpha(px, py) > 0.5;
    EXPECT_GT(inked, 40);
}

TEST(ShowText, TextPathAddsTheOutlinesToThePath)
{
    Canvas c(100, 40);
    jgraphics_set_font_size(c.g, 20);
    jgraphics_move_to(c.g, 5, 30);
    jgraphics_text_path(c.g, "OK");
    double x1, y1, x2, y2;
    // Measures the path before anything is filled. The y axis points down, so glyphs standing on
    // the baseline at 30 have a top edge below 30 in value, and the outlines cannot start left of
    // 5.
    jgraphics_fill_extents(c.g, &x1, &y1, &x2, &y2);
    EXPECT_GE(x1, 5.);
    EXPECT_LT(y1, 30.);
    EXPECT_GT(x2, 20.);
    jgraphics_set_source_rgb(c.g, 0, 0, 0);
    jgraphics_fill(c.g);
}

// A page of the shipped faces, kept for a person to look at.
TEST(ShowText, APageOfTheShippedFaces)
{
    Canvas c(560, 330);
    c.paper();
    const char* families[] = {"Arial", "Geneva", "Times", "Courier", "Monaco"};
    double y = 24.;
    for (const char* family : families) {
        for (double size : {10., 12., 16.}) {
            jgraphics_set_source_rgb(c.g, 0.1, 0.1, 0.1);
            jgraphics_select_font_face(c.g, family, 0, 0);
            jgraphics_set_font_size(c.g, size);
            jgraphics_move_to(c.g, 10, y);
            std::string line = std::string(family) + " " + std::to_string((int)size) +
                               ": The quick brown fox jumps over 0123456789";
            jgraphics_show_text(c.g, line.c_str());
            // One family advances by 12 + 14 + 18 for its three sizes, plus the gap of 6, which
            // makes 50. The last baseline is then at 24 + 4 * 50 + 26 = 250, clear of the
            // paragraph's box at 270; another family or size would need a taller page.
            y += size + 2.;
        }
        y += 6.;
    }
    t_jfont* f = jfont_create("Arial", 0, 1, 12);
    t_jtextlayout* l = jtextlayout_create();
    const t_jrgba blue = {0.1, 0.2, 0.7, 1.};
    jtextlayout_settextcolor(l, &blue);
    jtextlayout_set(l, "A wrapped, centred paragraph in a box of its own, bold.", f, 10, 270, 200,
                    50, 36, 0);
    jgraphics_set_source_rgb(c.g, 0.6, 0.6, 0.6);
    // The half-pixel offset centres the frame's lines on pixels, which keeps them sharp. The grey
    // set for it does not tint the paragraph, because the layout draws in its own blue.
    jgraphics_rectangle(c.g, 10.5, 270.5, 200, 50);
    jgraphics_stroke(c.g);
    jtextlayout_draw(l, c.g);
    jtextlayout_destroy(l);
    jfont_destroy(f);
    c.keep("text_faces");
}
