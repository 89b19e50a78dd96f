// jed_window_test.cpp: the text editor window's own behaviour: syntax by
// file name or owner, closing, find, line selection, scrolling, window
// listing and placement, error marks and the status line.

#include <gtest/gtest.h>

#include "editor/editor_fixture.h"
#include "graphics/font_panel.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/dictionary.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "shell/menus_internal.h"
#include "shell/native_menus.h"
#include "toolkit/systemclip.h"
#include "tools/syntax_tokenisers.h"
#include "view/view_fixture.h"
#include "windows/window_fixture.h"

namespace {

// Plain covers two situations: an editor with no tokeniser at all, and one whose tokeniser is none
// of the four classes that kind_of tries.
enum Kind { Plain, Cpp, Js, Expr, Lua };

// Tells tokenisers apart by their dynamic type. A null pointer is answered before the casts, and a
// class that matches none of them also comes back as Plain, so an expected Plain does not prove
// that the tokeniser is missing.
Kind kind_of(juce::CodeTokeniser* t)
{
    if (!t)
        return Plain;
    if (dynamic_cast<juce::CPlusPlusCodeTokeniser*>(t))
        return Cpp;
    if (dynamic_cast<JSCodeTokeniser*>(t))
        return Js;
    if (dynamic_cast<ExprCodeTokeniser*>(t))
        return Expr;
    return dynamic_cast<LuaCodeTokeniser*>(t) ? Lua : Plain;
}

juce::Range<int> selection(JedCodeEditorComponent& e) { return e.getHighlightedRegion(); }

// Wraps the dictionary in an object atom, the form in which the typed seterror method takes its
// argument. The result is the error code of the call; what the method leaves in rv is dropped. The
// dictionary stays the caller's, who frees it afterwards.
t_kiv_err seterror(t_jed* x, t_dictionary* d)
{
    t_atom a, rv;
    atom_setobj(&a, d);
    return object_method_typed(x, gensym("seterror"), 1, &a, &rv);
}

}  // namespace

using JedWindow = EditorTest;

TEST_F(JedWindow, TheSuffixChoosesTheColouringCaseSensitively)
{
    struct Case {
        const char* name;
        Kind kind;
    };
    // The near misses matter most: "a.c" stays plain while "a.cp" and "a.cpp" are coloured, "a.JS"
    // differs from "a.js" by case alone, and "a" has no suffix at all.
    const Case cases[] = {
        {"a.c", Plain},  {"a.cp", Cpp},  {"a.cpp", Cpp}, {"a.JS", Plain},     {"a.js", Js},
        {"a.lua", Lua}, {"a.vogexpr", Expr}, {"a", Plain}, {"a.txt", Plain},
    };
    // Each name gets a fresh editor, so no colouring carries over from the case before.
    for (const auto& c : cases) {
        t_jed* x = make();
        jed_filename(x, c.name, folder);
        jed_updatesyntax(x);
        EXPECT_EQ(kind_of(x->editor->getTokeniser()), c.kind) << c.name;
        EXPECT_EQ(object_attr_getsym(x, gensym("syntax")), x->syntax) << c.name;
    }
}

TEST_F(JedWindow, AnOwnersSyntaxWinsOverTheSuffix)
{
    t_recordingowner* o = recordingowner_new(true, false);
    o->syntax = gensym(".lua");
    t_jed* x = make((t_object*)o);
    EXPECT_EQ(kind_of(x->editor->getTokeniser()), Lua);
    jed_filename(x, "a.js", folder);
    jed_updatesyntax(x);
    EXPECT_EQ(kind_of(x->editor->getTokeniser()), Lua);
    // With the owner's syntax gone, the name "a.js" set earlier decides, but not until
    // jed_updatesyntax runs again.
    o->syntax = nullptr;
    jed_updatesyntax(x);
    EXPECT_EQ(kind_of(x->editor->getTokeniser()), Js);
    // The editor is freed by hand and before its owner, so the owner is still there while the
    // editor goes. Emptying made then drops the pointer to the freed editor.
    object_free(x);
    made.clear();
    recordingowner_free(o);
}

// A freed editor's font values once stayed behind for whatever window came
// next at its address.
TEST_F(JedWindow, AFreedEditorsFontValuesAreForgotten)
{
    t_jed* x = make();
    ASSERT_NE(x, nullptr);
    // Setting a font panel attribute is what makes the panel know this editor; the assertion below
    // proves that there is an entry to forget.
    object_attr_setlong(x, gensym("fontpanel_isfixedwidth"), 1);
    ASSERT_TRUE(fontpanel_clientwindow_known((t_object*)x));
    made.clear();
    object_free(x);
    // x no longer points to a live object here. The call asks about the old address, which a later
    // window could be given.
    EXPECT_FALSE(fontpanel_clientwindow_known((t_object*)x));
}

TEST_F(JedWindow, ADirtyScratchEditorClosesWithoutAskingAndTheOwnerGetsTheText)
{
    t_recordingowner* o = recordingowner_new(false, false);
    t_jed* x = make((t_object*)o);
    object_attr_setchar(x, gensym("scratch"), 1);
    settext(x, "keep\r\nme");
    // Typing at the caret, here at the start of the text, marks the editor dirty, which the
    // assertion below confirms before the close is tried.
    ed(x).insertTextAtCaret(">");
    ASSERT_EQ(x->dirty, 1);
    // Starting from 0 shows that the 3 below was written by okclose. It is the same value the
    // kist's closing check gives once the user has saved or discarded.
    short answer = 0;
    object_method(x, gensym("okclose"), (char*)"question", &answer);
    EXPECT_EQ(answer, 3);
    // The close goes through the window and takes the editor with it, so x leaves made first and
    // is not touched afterwards.
    made.clear();
    object_method(x->wind, gensym("close"));
    EXPECT_EQ(o->closes, 1);
    // The owner gets the edited text with its "\r\n" line end intact, and the count above shows
    // that it was told once.
    EXPECT_EQ(*o->closedtext, ">keep\r\nme");
    recordingowner_free(o);
}

// The matches lie at 0-3, 7-10 and 14-17. A forward search counts a match that starts at the caret
// and wraps from 17 to 0. A backward search needs a match that ends at or before the caret: from
// 8, the one at 7-10 reaches past it, so 0-3 is the hit.
TEST_F(JedWindow, FindWrapsBothWaysIgnoringCase)
{
    t_jed* x = make();
    settext(x, "abc xx ABC yy abc");
    t_atom rv;
    object_method_typed(x, gensym("find"), 0, nullptr, &rv);
    x->frame->getFindBar()->setFindText("ABC");
    struct Step {
        const char* selector;
        int caret;
        juce::Range<int> hit;
    };
    const Step steps[] = {
        {"findnextclicked", 0, {0, 3}},      {"findnextclicked", 3, {7, 10}},
        {"findnextclicked", 17, {0, 3}},     {"findreturnkeypressed", 8, {14, 17}},
        {"findprevclicked", 0, {14, 17}},    {"findprevclicked", 14, {7, 10}},
        {"findprevclicked", 8, {0, 3}},
    };
    for (const auto& s : steps) {
        // Moving the caret without selecting drops the previous hit, so each step searches from
        // its own position.
        ed(x).moveCaretTo(juce::CodeDocument::Position(x->editor->getDocument(), s.caret), false);
        object_method(x, gensym(s.selector));
        EXPECT_EQ(selection(ed(x)), s.hit) << s.selector << " from " << s.caret;
    }
}

TEST_F(JedWindow, SelectingALineTakesItUpToIndex1000)
{
    t_jed* x = make();
    std::string longline(1500, 'x');
    settext(x, ("first\nsecond\n" + longline + "\n").c_str());
    struct Case {
        long n;
        juce::Range<int> range;
    };
    const Case cases[] = {{0, {0, 5}}, {1, {0, 5}}, {2, {6, 12}}, {3, {13, 1013}}};
    for (const auto& c : cases) {
        // The untyped call passes its arguments as pointers; going through t_atom_long first gives
        // the number a pointer's width.
        object_method(x, gensym("selectline"), (void*)(t_atom_long)c.n);
        EXPECT_EQ(selection(ed(x)), c.range) << c.n;
    }
}

TEST_F(JedWindow, ScrollKeepsItsArithmetic)
{
    t_jed* x = make();
    // A single line without breaks, so the expected offsets are plain character indexes.
    settext(x, std::string(100, 'a').c_str());
    struct Case {
        long a, b;
        juce::Range<int> range;
    };
    // Each range starts at a and ends at b - 10, but never before a: 10 and 40 give 10-30, while
    // 10 and 15 would end at 5 and collapse to 10-10.
    const Case cases[] = {{10, 15, {10, 10}}, {10, 40, {10, 30}}, {0, 0, {0, 0}}, {5, 10, {5, 5}}};
    for (const auto& c : cases) {
        object_method(x, gensym("scroll"), (void*)(t_atom_long)c.a, (void*)(t_atom_long)c.b);
        EXPECT_EQ(selection(ed(x)), c.range) << c.a << " " << c.b;
    }
}

TEST_F(JedWindow, ListwindowReadsTheVisibility)
{
    t_jed* x = make();
    EXPECT_EQ(object_attr_getlong(x, gensym("listwindow")), 0);
    object_attr_setchar(x, gensym("visible"), 1);
    // A visible window reads as 255, not 1, so code that compares this attribute with 1 would miss
    // it.
    EXPECT_EQ(object_attr_getlong(x, gensym("listwindow")), 255);
    object_attr_setchar(x, gensym("visible"), 0);
    EXPECT_EQ(object_attr_getlong(x, gensym("listwindow")), 0);
}

TEST_F(JedWindow, AnOwnerThatPlacesTheWindowKeepsItStoredHere)
{
    t_recordingowner* o = recordingowner_new(false, false, true);
    o->setrectanswer = 1;
    t_jed* x = make((t_object*)o);
    t_atom r[4];
    for (int i = 0; i < 4; ++i)
        atom_setfloat(r + i, 10.0 * (i + 1));
    EXPECT_EQ(object_attr_setvalueof(x, gensym("rect"), 4, r), 0);
    EXPECT_EQ(x->rect[0], 10.0);
    EXPECT_EQ(x->rect[3], 40.0);
    EXPECT_EQ(o->setrect[2], 30.0);
    // Three atoms are too few for a rectangle: the setter must report an error and leave the
    // stored values as they were.
    EXPECT_NE(object_attr_setvalueof(x, gensym("rect"), 3, r), 0);
    EXPECT_EQ(x->rect[3], 40.0);
    object_free(x);
    made.clear();
    recordingowner_free(o);
}

TEST_F(JedWindow, MarksShowOnTheirLineAndBadInputCrashesNothing)
{
    t_jed* x = make();
    settext(x, "1\n2\n3\n4\n5\n");
    // Sends one mark, with a text message or, to try a wrong type, a number as its message.
    auto mark = [&](t_atom_long line, bool stringmsg) {
        t_dictionary* d = dictionary_new();
        dictionary_appendlong(d, gensym("line"), line);
        if (stringmsg)
            dictionary_appendstring(d, gensym("msg"), "bad");
        else
            dictionary_appendlong(d, gensym("msg"), 7);
        EXPECT_EQ(seterror(x, d), 0);
        // The dictionary goes right after the call, so the message read back further down must be
        // the editor's own copy.
        object_free(d);
    };
    mark(3, true);
    mark(1000000000, true);
    mark(-5, true);
    mark(2, false);
    JedCodeAnnotationComponent& marks = x->editor->getAnnotations();
    // All four marks are kept, in the order they were sent, even the two whose lines do not exist;
    // those differ in having a hidden badge.
    ASSERT_EQ(marks.getNumAnnotations(), 4);
    struct Case {
        int index;
        bool shown;
    };
    for (const Case& c : {Case{0, true}, Case{1, false}, Case{2, false}, Case{3, true}})
        EXPECT_EQ(marks.getAnnotation(c.index)->badge.isVisible(), c.shown) << c.index;
    const int lh = ed(x).getLineHeight();
    EXPECT_EQ(marks.getAnnotation(0)->badge.getBounds(), juce::Rectangle<int>(4, 2 * lh, lh, lh));
    EXPECT_EQ(marks.getAnnotation(0)->message, "bad");
    EXPECT_EQ(marks.getAnnotation(3)->message, "");
    // A rebuilt editor shows the kept marks again; clearing forgets them.
    jed_filename(x, "a.js", folder);
    // This rebuilds the editor, so the marks reference taken above must not be used from here on;
    // the annotations are fetched again through x->editor.
    jed_updatesyntax(x);
    EXPECT_EQ(x->editor->getAnnotations().getNumAnnotations(), 4);
    t_atom rv;
    object_method_typed(x, gensym("clearerrors"), 0, nullptr, &rv);
    EXPECT_EQ(x->editor->getAnnotations().getNumAnnotations(), 0);
    // An atom that holds a number instead of an object must add no mark.
    t_atom notobject;
    atom_setlong(&notobject, 3);
    object_method_typed(x, gensym("seterror"), 1, &notobject, &rv);
    EXPECT_EQ(x->editor->getAnnotations().getNumAnnotations(), 0);
}

TEST_F(JedWindow, ClickingAStatusNamingALineSelectsIt)
{
    t_recordingowner* o = recordingowner_new(false, false, false, true);
    t_jed* x = make((t_object*)o, 600, 400);
    std::string lines;
    for (int i = 1; i <= 20; ++i)
        lines += "line" + std::to_string(i) + "\n";
    settext(x, lines.c_str());
    JedLineComponent* status = x->frame->getStatusLine();
    struct Case {
        const char* text;
        bool clickable;
        juce::Range<int> selected;
    };
    const Case cases[] = {
        {"error at line 12: bad token", true, {68, 74}},
        {"Line 12", true, {0, 0}},
        {"syntax error", false, {0, 0}},
    };
    for (const auto& c : cases) {
        *o->status = c.text;
        // Back to 0 with nothing selected, so a selection left by the case before cannot pass for
        // this one's.
        ed(x).moveCaretTo(juce::CodeDocument::Position(x->editor->getDocument(), 0), false);
        const juce::Point<float> at((float)status->getWidth() - 20.0f, 10.0f);
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        // A hand-made event in the status line's own coordinates, 20 pixels from its right edge,
        // with one click and no drag. It serves for both the move and the release.
        juce::MouseEvent move(source, at, {}, 1.0f, 0, 0, 0, 0, status, status,
                              juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1,
                              false);
        status->mouseMove(move);
        EXPECT_EQ(status->isOverClickableStatus(), c.clickable) << c.text;
        status->mouseUp(move);
        EXPECT_EQ(selection(ed(x)), c.selected) << c.text;
    }
    object_free(x);
    made.clear();
    recordingowner_free(o);
}

TEST_F(JedWindow, AShownEditorWithItsFindBar)
{
    auto* x = (t_jed*)jed_new(nullptr, 0);
    ASSERT_TRUE(x);
    made.push_back(x);
    jed_filename(x, "shown.js", folder);
    jed_updatesyntax(x);
    settext(x, "// a shown editor\nfunction twice(a) {\n\treturn a * 2;\n}\n");
    t_atom rv;
    object_method_typed(x, gensym("find"), 0, nullptr, &rv);
    x->frame->getFindBar()->setFindText("twice");
    object_method(x, gensym("findnextclicked"));
    ASSERT_TRUE(pump_until([&] { return x->frame->isShowing() && x->frame->getFindBar()->isShowing(); }));
    EXPECT_EQ(x->frame->getFindBar()->getHeight(), FindComponent::kHeight);
    // The first line takes 18 characters with its line end and "function " another 9, so "twice"
    // covers 27 to 32. The later text has no second match to confuse it with.
    EXPECT_EQ(selection(ed(x)), juce::Range<int>(27, 32));
    settle();
    viewtest_save_picture(screen_image(), "jed-screen.png");
}

namespace {

// A shown text window holding the text, once its editor has the keys from
// the server.
t_jed* shown_with(EditorTest& t, const char* text)
{
    auto* x = (t_jed*)jed_new(nullptr, 0);
    if (!x)
        return nullptr;
    // Registered before the wait, so the fixture still knows the editor when the focus never comes
    // and null is returned.
    t.made.push_back(x);
    t.settext(x, text);
    JedCodeEditorComponent& e = t.ed(x);
    // The toolkit's idea of the focus is not enough: the tests send keys through the X server,
    // which delivers them to the window that it holds focused itself.
    if (!pump_until([&] { return e.isShowing() && e.hasKeyboardFocus(true) && server_focus_on(&e); }))
        return nullptr;
    return x;
}

}  // namespace

// Ctrl (or Alt) with Delete or Backspace deletes a selection and no more,
// as Edit > Clear does; without a selection it still deletes a word. The
// toolkit deleted the selection and then the next word: "one four", saved
// so.
TEST_F(JedWindow, WordDeleteKeysWithASelectionDeleteTheSelectionOnly)
{
    struct Case {
        const char* keys;
        int from, to;  // the selection; none when equal
        const char* after;
    };
    // "two " is 4-8 and "two three " is 4-14. Rows with from greater than to select backwards,
    // leaving the caret at the front of the selection. In the last two rows nothing is selected,
    // and the word after or before the caret goes.
    const Case cases[] = {
        {"ctrl+Delete", 4, 8, "one three four"},
        {"ctrl+BackSpace", 4, 8, "one three four"},
        {"alt+Delete", 4, 8, "one three four"},
        {"ctrl+Delete", 8, 4, "one three four"},
        {"ctrl+BackSpace", 14, 4, "one four"},
        {"ctrl+Delete", 4, 4, "one three four"},
        {"ctrl+BackSpace", 8, 8, "one three four"},
    };
    t_jed* x = shown_with(*this, "");
    ASSERT_NE(x, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.keys << " " << c.from << "-" << c.to);
        settext(x, "one two three four");
        juce::CodeDocument& doc = x->editor->getDocument();
        ed(x).selectRegion(juce::CodeDocument::Position(doc, c.from),
                           juce::CodeDocument::Position(doc, c.to));
        ASSERT_EQ(run_command(std::string("xdotool key --clearmodifiers ") + c.keys), 0);
        // The key arrives through the server some time after the command returns, hence the wait
        // for the text to change.
        EXPECT_TRUE(pump_until([&] { return text(x) != "one two three four"; }, 5000));
        // Words and their spaces: the toolkit keeps a space on one side.
        EXPECT_EQ(text(x).removeCharacters(" "), juce::String(c.after).removeCharacters(" "))
            << text(x);
        // The comparison above ignores spaces, so this catches a deletion that also took the space
        // after "one".
        EXPECT_TRUE(text(x).startsWith("one ")) << text(x);
    }
}

// The status line's "Insertion Point Line" follows the caret however it
// moves: after a paste of 49 lines it reads 50. A paste once left it at 1.
TEST_F(JedWindow, TheInsertionPointLineFollowsAPaste)
{
    t_jed* x = shown_with(*this, "");
    ASSERT_NE(x, nullptr);
    JedLineComponent* status = x->frame->getStatusLine();
    // Starting from a confirmed 0 makes the later 49 a real change of the status line.
    ASSERT_TRUE(pump_until([&] { return status->getCaretLine() == 0; }));
    std::string lines;
    for (int i = 1; i <= 49; i++)
        lines += "line " + std::to_string(i) + "\n";
    ASSERT_EQ(systemclip_puttext(lines.c_str(), (long)lines.size()), 0);
    ASSERT_EQ(run_command("xdotool key --clearmodifiers ctrl+v"), 0);
    // 49 lines that each end in a line break make 50, the last one empty. The caret ends there, at
    // index 49 counted from 0, which the status line shows as 50.
    ASSERT_TRUE(pump_until([&] { return x->editor->getDocument().getNumLines() == 50; }));
    EXPECT_EQ(ed(x).getCaretPos().getLineNumber(), 49);
    EXPECT_TRUE(pump_until([&] { return status->getCaretLine() == 49; }))
        << "the status line shows line " << status->getCaretLine() + 1;
    settle();
    viewtest_save_picture(screen_image().getClippedImage(x->frame->getScreenBounds()),
                          "jed-pasted-status.png");
}

// Edit > Clear of the application's menu bar, clicked in a text window
// with a selection, deletes the selection: the menu's command is the one
// the window answers.
TEST_F(JedWindow, EditClearFromTheMenuBarDeletesTheSelection)
{
    // The bar is set before the window is made, and the test then looks for it on that window.
    sysmenu_setbar(application_menu_bar());
    auto* x = (t_jed*)jed_new(nullptr, 0);
    ASSERT_TRUE(x);
    made.push_back(x);
    settext(x, "keep this; drop that");
    auto* bar = dynamic_cast<juce::MenuBarComponent*>(((t_jwind*)x->wind)->window->getMenuBarComponent());
    ASSERT_NE(bar, nullptr);
    auto* model = dynamic_cast<KivMenuModel*>(bar->getModel());
    ASSERT_NE(model, nullptr);
    const int edit = model->getMenuBarNames().indexOf("Edit");
    ASSERT_GE(edit, 0);
    // These row texts identify the Edit menu among the windows on the screen.
    const std::vector<std::string> rows = {"Undo", "Redo", "Cut", "Copy", "Paste", "Clear",
                                           "Select All"};
    // The menus are brought up to date for the active window, and the menu
    // stays up only while the application has the focus.
    ASSERT_TRUE(pump_until([&] {
        return ed(x).hasKeyboardFocus(true) && server_focus_on(&ed(x)) &&
               interface_gettopwindow() == x->wind;
    }));
    // Selects from the semicolon at 9 to the end at 20, so "keep this" is what must remain.
    ed(x).selectRegion(juce::CodeDocument::Position(x->editor->getDocument(), 9),
                       juce::CodeDocument::Position(x->editor->getDocument(), 20));
    // The position of "Edit" among the menu names also serves as the index of its item among the
    // bar's child components.
    ASSERT_TRUE(pointer_to(bar->getChildComponent(edit), true));
    juce::Component* menu = nullptr;
    ASSERT_TRUE(pump_until([&] { return (menu = menu_window_showing(rows)) != nullptr; }));
    juce::Component* clear = menu_window_row(menu, "Clear");
    ASSERT_NE(clear, nullptr);
    // The menu the bar was given for it, as it shows.
    ASSERT_GT(model->cache.size(), (size_t)edit);
    // Starts false, so a menu without a "Clear" row fails the check just as a greyed one does. The
    // iterator stays on the top level and does not enter submenus.
    bool enabled = false;
    for (juce::PopupMenu::MenuItemIterator it(*model->cache[(size_t)edit], false); it.next();)
        if (it.getItem().text == "Clear")
            enabled = it.getItem().isEnabled;
    EXPECT_TRUE(enabled);
    settle();
    viewtest_save_picture(
        screen_image().getClippedImage(((t_jwind*)x->wind)->window->getScreenBounds()),
        "jed-edit-clear.png");
    // The click waits until the menu takes it (the fixture's pointer_to).
    ASSERT_TRUE(pointer_to(clear, true));
    // The result of the wait is not checked here, so that the comparison below can report the text
    // and whether the menu is still up.
    pump_until([&] { return text(x) == "keep this"; });
    EXPECT_EQ(text(x), "keep this")
        << (menu_window_showing(rows) ? "the menu took no click" : "the menu went unchosen");
    sysmenu_clearbar();
}
