// code_editor_test.cpp: the code editor component: indentation on Return,
// token selection, keys, paste, highlight ranges, the gutter, and the
// frame drawn as the user sees it.

#include <gtest/gtest.h>

#include "editor/editor_fixture.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "object/compression_internal.h"
#include "kiv/dictionary.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "patcher/clipboard_internal.h"
#include "toolkit/systemclip.h"
#include "shell/jwind.h"
#include "view/view_fixture.h"
#include "windows/window_fixture.h"

namespace {

// A jed whose syntax is JavaScript, so Return indents.
struct CodeEditor : EditorTest {
    // The file name is set before the syntax is updated, because the ".js" ending is what selects
    // JavaScript. The text goes in last, once the syntax is in place.
    t_jed* code(const char* t)
    {
        t_jed* x = make();
        jed_filename(x, "a.js", folder);
        jed_updatesyntax(x);
        settext(x, t);
        return x;
    }
    // The offset counts characters from the start of the whole document, with a tab or a newline
    // as one character. The false argument moves the caret without selecting.
    void caret(t_jed* x, int offset)
    {
        ed(x).moveCaretTo(juce::CodeDocument::Position(x->editor->getDocument(), offset), false);
    }
};

void find(t_jed* x)
{
    t_atom rv;
    object_method_typed(x, gensym("find"), 0, nullptr, &rv);
}

// Counts evaluate calls, so a test can tell a key that was merely consumed from one that reached a
// listener.
struct Listener : JedCodeEditorComponent::JedListener {
    int evaluations = 0;
    void evaluate() override { ++evaluations; }
};

}  // namespace

TEST_F(CodeEditor, ReturnIndentsByTabsAndOpeningBraces)
{
    struct Case {
        const char* text;
        int caret;
        const char* after;
    };
    // The text "\t\tif (x) {" is two tabs and eight characters, so caret 10 is the end of the
    // line: two tabs plus one for the brace make three. At caret 4 the line is split with a bare
    // newline. "{ { }" expects two tabs, as the closing brace takes nothing off.
    const Case cases[] = {
        {"\t\tif (x) {", 10, "\t\tif (x) {\n\t\t\t"},
        {"\t\tif (x) {\nz", 10, "\t\tif (x) {\n\t\t\t\nz"},
        {"\t\tif (x) {", 4, "\t\tif\n (x) {"},
        {"plain", 5, "plain\n"},
        {"{ { }", 5, "{ { }\n\t\t"},
    };
    for (const auto& c : cases) {
        t_jed* x = code(c.text);
        caret(x, c.caret);
        ed(x).keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        EXPECT_EQ(text(x).toStdString(), c.after) << c.text;
    }
    // The same text and caret in a jed without the JavaScript file name gives a newline and no
    // tabs, which ties the indentation to the syntax.
    t_jed* plain = make();
    settext(plain, "\t\tif (x) {");
    caret(plain, 10);
    ed(plain).keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    EXPECT_EQ(text(plain).toStdString(), "\t\tif (x) {\n");
}

TEST_F(CodeEditor, ADoubleClickTakesTheTokenAroundIt)
{
    struct Case {
        const char* text;
        int at;
        const char* token;
    };
    // A dot joins digits but splits names: offset 5 in "y = 3.14;" is the dot itself and yields
    // 3.14, while "a.b" yields a or b. In "12.5e3", offset 4 is the e, and the token reaches back
    // to the 5 but not across the dot. Empty text gives an empty token.
    const Case cases[] = {
        {"x = my_var2;", 6, "my_var2"}, {"y = 3.14;", 5, "3.14"}, {"12.5e3", 4, "5e3"},
        {"a.b", 0, "a"},                {"a.b", 2, "b"},          {"", 0, ""},
    };
    for (const auto& c : cases) {
        t_jed* x = code(c.text);
        juce::CodeDocument& doc = x->editor->getDocument();
        // Both positions start at the same offset and detectToken moves them apart in place, so
        // the text between them afterwards is the token.
        juce::CodeDocument::Position s(doc, c.at), e(doc, c.at);
        ed(x).detectToken(s, e);
        EXPECT_EQ(doc.getTextBetween(s, e).toStdString(), c.token) << c.text;
    }
}

TEST_F(CodeEditor, CommandReturnEvaluatesAndEscapeHidesTheFindBar)
{
    t_jed* x = code("abc");
    Listener l;
    const juce::KeyPress cmdreturn(juce::KeyPress::returnKey, juce::ModifierKeys::commandModifier, 0);
    // With no listener added the key is still reported as handled and must not insert a newline;
    // the unchanged text shows that.
    EXPECT_TRUE(ed(x).keyPressed(cmdreturn));
    EXPECT_EQ(text(x).toStdString(), "abc");
    ed(x).addJedListener(&l);
    EXPECT_TRUE(ed(x).keyPressed(cmdreturn));
    EXPECT_EQ(l.evaluations, 1);
    // The listener is a local of this test, so it is removed while it is still alive and the
    // editor is left with no pointer to it.
    ed(x).removeJedListener(&l);
    find(x);
    EXPECT_TRUE(x->frame->getFindBar()->isVisible());
    ed(x).keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_FALSE(x->frame->getFindBar()->isVisible());
}

TEST_F(CodeEditor, PastingCompressedPatcherTextInsertsItsJson)
{
    const char* json = "{\"patcher\":{\"boxes\":[]}}";
    t_handle packed = sysmem_newhandle(0);
    ASSERT_EQ(compression_compressjson(json, (int)strlen(json), packed), 0);
    // The length comes from strlen, so the packed form has to be null-terminated text. The handle
    // is dereferenced after the compression, since it started with zero bytes and had to grow.
    systemclip_puttext(*packed, (long)strlen(*packed));
    sysmem_freehandle(packed);
    t_jed* x = code("");
    ed(x).handlePaste();
    EXPECT_EQ(text(x).toStdString(), json);
    // Text that is not packed goes in as it is. The first paste left the caret after the JSON, so
    // the word lands behind it.
    systemclip_puttext("plain", 5);
    ed(x).handlePaste();
    EXPECT_EQ(text(x).toStdString(), std::string(json) + "plain");
}

TEST_F(CodeEditor, TheGutterCountsDigitsFromTheLinesOnScreen)
{
    t_jed* x = code("");
    std::string lines;
    for (int i = 0; i < 13000; ++i)
        lines += "x\n";
    settext(x, lines.c_str());
    // The first lines on screen have small numbers, yet room for four digits is expected, and the
    // 13000 lines below do not widen it to five. The 8 is added to the width of the digits.
    EXPECT_EQ(x->editor->getAnnotations().getGutter().determineWidth(),
              juce::roundToInt(4 * ed(x).getCharWidth() + 8));
    EXPECT_EQ(x->editor->getAnnotations().getGutter().getDigitCount(), 4);
    ed(x).scrollToLine(12300);
    x->editor->getAnnotations().resized();
    EXPECT_EQ(x->editor->getAnnotations().getGutter().getDigitCount(), 5);
}

// Lines typed at the end of the text are numbered on the screen as they
// come: the gutter paints again when the number of lines changes, though
// the first line shown stays where it was.
TEST_F(CodeEditor, TheGutterNumbersLinesAsTheyAreTyped)
{
    auto* x = (t_jed*)jed_new(nullptr, 0);
    ASSERT_TRUE(x);
    made.push_back(x);
    settext(x, "one\ntwo\nthree\nfour");
    JedLineNumberComponent& gutter = x->editor->getAnnotations().getGutter();
    // xdotool sends its keys to whatever holds the focus on the X server, so both the toolkit and
    // the server must agree that the editor has it. Keys sent sooner could go to another window.
    ASSERT_TRUE(pump_until([&] {
        return gutter.isShowing() && ed(x).hasKeyboardFocus(true) && server_focus_on(&ed(x));
    }));
    const int lh = ed(x).getLineHeight();
    // Whether the gutter on the screen shows a number in that line's row:
    // its digits are drawn darker than its grey.
    auto numbered = [&](int line) {
        // Rows are counted from the top of the gutter, so line is zero-based and equals the
        // document line only while the view is unscrolled. Reading the real screen rather than a
        // component snapshot matters: a snapshot would paint the gutter afresh and hide a missing
        // repaint.
        const auto area = gutter.getScreenBounds();
        const juce::Image screen = screen_image();
        for (int y = area.getY() + line * lh; y < area.getY() + (line + 1) * lh; ++y)
            for (int px = area.getX(); px < area.getRight() - 2; ++px)
                if (screen.getPixelAt(px, y).getBrightness() < 0.7f)
                    return true;
        return false;
    };
    ASSERT_TRUE(pump_until([&] { return numbered(3) && !numbered(4); }));
    // Four lines and three Returns make seven, with the x on the last, which is index 6. The keys
    // arrive asynchronously, hence the waits that follow.
    ASSERT_EQ(run_command("xdotool key --clearmodifiers ctrl+End Return Return Return x"), 0);
    ASSERT_TRUE(pump_until([&] { return x->editor->getDocument().getNumLines() == 7; }));
    EXPECT_TRUE(pump_until([&] { return numbered(6); })) << "line 7 has no number on the screen";
    EXPECT_EQ(ed(x).getCaretPos().getLineNumber(), 6);
    EXPECT_FALSE(numbered(7));
    // The picture once the status line has caught up with the caret too.
    EXPECT_TRUE(pump_until([&] { return x->frame->getStatusLine()->getCaretLine() == 6; }));
    settle();
    viewtest_save_picture(screen_image().getClippedImage(x->frame->getScreenBounds()),
                          "jed-lines-typed.png");
}

TEST_F(CodeEditor, HighlightRangesPaintOverTheirCharacters)
{
    t_jed* x = code("");
    settext(x, "zero\none\n0123456789abc\nthree\nfour\n");
    JedCodeEditorComponent& e = ed(x);
    e.setColour(juce::CodeEditorComponent::highlightColourId, juce::Colour(0, 200, 0));
    e.addHighlightRange(2, 4, 2, 9);
    juce::Image img = e.createComponentSnapshot(e.getLocalBounds(), false);
    const float cw = e.getCharWidth();
    const int lh = e.getLineHeight();
    const int x0 = e.getCharacterBounds(juce::CodeDocument::Position(x->editor->getDocument(), 0, 0)).getX();
    // Samples one pixel at half the height of a row; a column of 4.5 means the middle of character
    // 4. The line is a row on screen, not a document line. The image is captured by reference, so
    // each later snapshot is what gets sampled.
    auto green = [&](float col, int line) {
        juce::Colour c = img.getPixelAt(x0 + juce::roundToInt(col * cw), line * lh + lh / 2);
        return c.getGreen() > 150 && c.getRed() < 100;
    };
    EXPECT_TRUE(green(4.5f, 2));
    EXPECT_TRUE(green(8.5f, 2));
    EXPECT_FALSE(green(3.5f, 2));
    EXPECT_FALSE(green(9.5f, 2));
    EXPECT_FALSE(green(5.5f, 1));
    // Over three lines: the end of the first, all of the middle, the start of the last.
    e.clearHighlightRanges();
    e.addHighlightRange(1, 2, 3, 1);
    img = e.createComponentSnapshot(e.getLocalBounds(), false);
    EXPECT_FALSE(green(1.5f, 1));
    EXPECT_TRUE(green(2.5f, 1));
    EXPECT_TRUE(green(0.5f, 2));
    EXPECT_TRUE(green(0.5f, 3));
    EXPECT_FALSE(green(1.5f, 3));
    // Scrolled by a line, the highlight moves up with the text.
    e.scrollToLine(1);
    img = e.createComponentSnapshot(e.getLocalBounds(), false);
    EXPECT_TRUE(green(2.5f, 0));
    EXPECT_FALSE(green(1.5f, 0));
}

TEST_F(CodeEditor, TheFrameDrawsItsGutterMarksAndStatusLine)
{
    t_jed* x = code("");
    settext(x, "function f(a) {\n\treturn a + 1; // one\n}\nvar s = \"text\";\n");
    t_dictionary* d = dictionary_new();
    dictionary_appendlong(d, gensym("line"), 3);
    dictionary_appendstring(d, gensym("msg"), "missing semicolon");
    t_atom a, rv;
    // The error travels as a dictionary wrapped in an atom. The test made the dictionary and frees
    // it once the message has returned.
    atom_setobj(&a, d);
    object_method_typed(x, gensym("seterror"), 1, &a, &rv);
    object_free(d);
    find(x);
    x->frame->getFindBar()->setFindText("return");
    juce::Image img = x->frame->createComponentSnapshot(x->frame->getLocalBounds(), false);
    viewtest_save_picture(img, "jed-frame.png");
    // The badge's bounds are relative to the annotation area, so the area's position is added
    // before they are used to read pixels from the picture of the frame.
    JedCodeAnnotationComponent& marks = x->editor->getAnnotations();
    const juce::Rectangle<int> badge =
        marks.getAnnotation(0)->badge.getBounds() + marks.getPosition();
    // Row 4 is the empty line after the last newline, and two pixels in from the left lies in the
    // gutter, so its plain background shows.
    EXPECT_EQ(img.getPixelAt(2, marks.getY() + 4 * ed(x).getLineHeight() + 2),
              juce::Colour(241, 241, 241));
    // Beside the "!" in the middle of the disc.
    EXPECT_EQ(img.getPixelAt(badge.getX() + badge.getWidth() / 4 + 1, badge.getCentreY()),
              juce::Colour(255, 35, 35));
    EXPECT_EQ(img.getPixelAt(img.getWidth() / 2, img.getHeight() - 3), juce::Colour(210, 210, 210));
}

TEST_F(CodeEditor, NewFromClipboardTextOpensAnEditorHoldingIt)
{
    systemclip_puttext("pasted words", 12);
    // The new window is found by difference: the windows open beforehand are remembered, and the
    // first one not among them that belongs to a jed is taken.
    std::vector<t_object*> before;
    for (long i = 0; i < jwind_getcount(); ++i)
        before.push_back(jwind_getat(i));
    t_clipboard clip{};
    clipboard_newfrom(&clip);
    t_jed* x = nullptr;
    for (long i = 0; i < jwind_getcount() && !x; ++i) {
        auto* w = (t_jwind*)jwind_getat(i);
        if (w && std::find(before.begin(), before.end(), (t_object*)w) == before.end() &&
            w->assoc && object_classname_compare(w->assoc, gensym("jed")))
            x = (t_jed*)w->assoc;
    }
    ASSERT_TRUE(x);
    made.push_back(x);
    EXPECT_EQ(text(x).toStdString(), "pasted words");
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix
    // and leaves room for whatever follows "Untitled".
    EXPECT_EQ(std::string(x->title->name).rfind("Untitled", 0), 0u);
}
