// box_text_editing_test.cpp: a box's text edited in a real window (Xvfb with
// openbox): a click on a field that edits on click opens the editor, keys
// typed through the window reach the object as they are typed, and Return
// and Tab end the editing as the field asks.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kiv/atoms.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jpatcher_traverse.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "kiv/textfield.h"
#include "patcher/box_internal.h"
#include "patcher/textfield_internal.h"
#include "view/textfield_component.h"
#include "view/textfield_editor.h"
#include "toolkit/systemclip.h"
#include "view/view_fixture.h"
#include "windows/window_fixture.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

std::vector<std::string>& heard()
{
    static std::vector<std::string> h;
    return h;
}

// A box with a text field that edits on click, noting each `settext` (with
// what the keystroke inserted, read while it runs) and each `enter`.
struct t_edittestbox {
    t_jbox b;
};

std::string narrow(const wchar_t* w)
{
    std::string s;
    for (; w && *w; w++)
        s += (char)*w;
    return s;
}

void edittestbox_settext(t_edittestbox* x, const char* text)
{
    auto* inserted = (const wchar_t*)(void*)S("textfield_inserted")->thing;
    heard().push_back(std::string("settext ") + text + " [" + narrow(inserted) + "]");
    jbox_settext(&x->b, text);
}

void edittestbox_enter(t_edittestbox*) { heard().push_back("enter"); }

long edittestbox_key(t_edittestbox*, t_object*, long, long, long character)
{
    heard().push_back("key " + std::to_string(character));
    return 1;
}

long edittestbox_keyup(t_edittestbox*, t_object*, long, long, long character)
{
    heard().push_back("keyup " + std::to_string(character));
    return 0;
}

void* edittestbox_new(t_symbol* s, long argc, t_atom* argv)
{
    auto* x = (t_edittestbox*)viewtest_boxalloc(s, JBOX_TEXTFIELD, argc, argv);
    if (!x)
        return nullptr;
    // Return ends the editing; Shift-Return makes a line break.
    textfield_set_editonclick(jbox_get_textfield((t_object*)x), 1);
    textfield_set_wantsreturn(jbox_get_textfield((t_object*)x), 0);
    jbox_ready(&x->b);
    return x;
}

void edittestbox_free(t_edittestbox* x) { jbox_free(&x->b); }

void edittestbox_textchangedfrommenu(t_edittestbox*, t_object*) { heard().push_back("frommenu"); }

// The box's own editing, which the edit commands reach only while its text
// is not being edited.
void edittestbox_bcopy(t_edittestbox*, t_object*) { heard().push_back("bcopy"); }

void edittestbox_setup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    t_class* c = class_new("edittestbox", (method)edittestbox_new, (method)edittestbox_free,
                           (long)sizeof(t_edittestbox), nullptr, A_GIMME, 0);
    jbox_initclass(c, JBOX_TEXTFIELD);
    class_addmethod(c, (method)edittestbox_settext, "settext", A_CANT, 0);
    class_addmethod(c, (method)edittestbox_enter, "enter", A_CANT, 0);
    class_addmethod(c, (method)edittestbox_key, "key", A_CANT, 0);
    class_addmethod(c, (method)edittestbox_keyup, "keyup", A_CANT, 0);
    class_addmethod(c, (method)edittestbox_textchangedfrommenu, "textchangedfrommenu", A_CANT, 0);
    for (const char* m : {"bcut", "bcopy", "bpaste", "bclear"})
        class_addmethod(c, (method)edittestbox_bcopy, m, A_CANT, 0);
    class_register(S("box"), c);
}

// A key delegate that notes what reaches it and takes nothing.
struct t_delegate {
    t_object ob;
};

long delegate_key(t_delegate*, t_object*, long, long, long character)
{
    heard().push_back("delegate " + std::to_string(character));
    return 0;
}

t_object* delegate_new()
{
    static t_class* c = nullptr;
    if (!c) {
        c = class_new("edittestdelegate", nullptr, nullptr, (long)sizeof(t_delegate), nullptr, 0);
        class_addmethod(c, (method)delegate_key, "key", A_CANT, 0);
        class_register(S("nobox"), c);
    }
    return (t_object*)object_alloc(c);
}

t_object* add_edit_box(t_object* patcher, const char* id, double x, double y, double w,
                       double h)
{
    return viewtest_makebox(patcher, viewtest_boxdict("edittestbox", id, x, y, w, h));
}

struct BoxTextEditing : ShownViewTest {
    void SetUp() override
    {
        viewtest_setup();
        edittestbox_setup();
        heard().clear();
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
        box = add_edit_box(p.obj, "t", 40, 40, 120, 24);
        ASSERT_NE(box, nullptr);
    }
    void TearDown() override
    {
        // The view goes before the delegate it names.
        if (view)
            object_free(view);
        view = nullptr;
        if (delegate)
            object_free(delegate);
    }
    void open()
    {
        delegate = delegate_new();
        openView(false, [this](t_object* v) { rec(v)->keydelegate = delegate; });
        ASSERT_TRUE(pump_until([&] { return canvas()->getPeer()->isFocused(); }));
        settle();
    }
    BoxComponent* component() { return canvas()->boxComponentFromBox(box); }
    TextfieldComponent* field() { return component()->getTextfieldComponent(); }
    void mouse(juce::Point<float> pos, int buttons) { ShownViewTest::mouse(pos, {}, buttons); }
    void clickField()
    {
        auto centre = peer()->getComponent().getLocalPoint(field(),
                                                           field()->getLocalBounds().getCentre());
        mouse(centre.toFloat(), 0);
        mouse(centre.toFloat(), juce::ModifierKeys::leftButtonModifier);
        mouse(centre.toFloat(), 0);
        time += 1000;  // never a double click
    }
    void type(const juce::KeyPress& k)
    {
        peer()->handleKeyPress(k);
        // The toolkit's own later notices must not reach the object again.
        settle(20);
    }
    void type(const char* text)
    {
        for (const char* c = text; *c; c++)
            type(juce::KeyPress(*c, juce::ModifierKeys(), (juce::juce_wchar)*c));
    }
    std::vector<std::string> heard_of(const char* what)
    {
        std::vector<std::string> v;
        for (auto& s : heard())
            if (s.rfind(what, 0) == 0)
                v.push_back(s);
        return v;
    }

    t_object* box = nullptr;
    t_object* delegate = nullptr;
};

TEST_F(BoxTextEditing, AClickOpensTheEditorAndTypedKeysReachTheObjectAsTyped)
{
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_EQ(field()->getEditor(), nullptr);
    clickField();
    ASSERT_NE(field()->getEditor(), nullptr);
    EXPECT_TRUE(field()->getEditor()->hasKeyboardFocus(false));
    EXPECT_EQ(canvas()->getCurrentEditBox(), component());
    EXPECT_EQ(object_attr_getobj(view, S("editbox")), box);

    type("abc");
    {
        juce::Image image = canvas()->createComponentSnapshot(canvas()->getLocalBounds());
        juce::File(KIV_WINDOW_PICTURES).createDirectory();
        juce::FileOutputStream out(juce::File(KIV_WINDOW_PICTURES).getChildFile("box-editor.png"));
        out.setPosition(0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream(image, out);
    }
    std::vector<std::string> expected{"settext a [a]", "settext ab [b]", "settext abc [c]"};
    EXPECT_EQ(heard_of("settext"), expected);
    // The slot holds the characters only while the object hears them.
    EXPECT_EQ(S("textfield_inserted")->thing, nullptr);
    // The editor took every key: none reached the view's delegate.
    EXPECT_TRUE(heard_of("delegate").empty());
    EXPECT_TRUE(heard_of("enter").empty());

    type(juce::KeyPress(juce::KeyPress::returnKey));
    EXPECT_EQ(heard_of("enter").size(), 1u);
    EXPECT_EQ(field()->getEditor(), nullptr);
    EXPECT_EQ(canvas()->getCurrentEditBox(), nullptr);
    EXPECT_EQ(object_attr_getobj(view, S("editbox")), nullptr);
    EXPECT_STREQ(textfield_getptr((t_textfield*)jbox_get_textfield(box)), "abc");
}

TEST_F(BoxTextEditing, ShiftReturnDoesWhatPlainReturnWouldNot)
{
    ASSERT_NO_FATAL_FAILURE(open());
    t_object* tf = jbox_get_textfield(box);
    const juce::KeyPress shiftReturn(juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier,
                                     0);
    // A field that wants Return: Shift-Return ends the editing.
    textfield_set_wantsreturn(tf, 1);
    clickField();
    ASSERT_NE(field()->getEditor(), nullptr);
    type("x");
    type(shiftReturn);
    EXPECT_EQ(field()->getEditor(), nullptr);
    EXPECT_EQ(heard_of("enter").size(), 1u);

    // One that does not: Shift-Return is a line break, here in place of
    // the whole text, which a click opening the field highlights.
    heard().clear();
    textfield_set_wantsreturn(tf, 0);
    textfield_set_selectallonedit(tf, 1);
    clickField();
    ASSERT_NE(field()->getEditor(), nullptr);
    EXPECT_EQ(field()->getEditor()->getHighlightedText(), "x");
    type(shiftReturn);
    ASSERT_NE(field()->getEditor(), nullptr);
    EXPECT_TRUE(heard_of("enter").empty());
    std::vector<std::string> expected{"settext \n [\n]"};
    EXPECT_EQ(heard_of("settext"), expected);
}

TEST_F(BoxTextEditing, AnUnchangedTextIsNotEntered)
{
    ASSERT_NO_FATAL_FAILURE(open());
    clickField();
    ASSERT_NE(field()->getEditor(), nullptr);
    type(juce::KeyPress(juce::KeyPress::returnKey));
    EXPECT_EQ(field()->getEditor(), nullptr);
    EXPECT_TRUE(heard().empty());
}

TEST_F(BoxTextEditing, TheViewsMessagesOpenAndEndTheEditingAndIgnoreNoBox)
{
    ASSERT_NO_FATAL_FAILURE(open());
    object_method(view, S("begineditbox"), nullptr);
    canvas()->beginEditBox(nullptr, "text");
    EXPECT_EQ(canvas()->getCurrentEditBox(), nullptr);

    object_method(view, S("begineditbox"), box);
    ASSERT_NE(field()->getEditor(), nullptr);
    object_method(view, S("seteditboxhighlightedregion"), (void*)0, (void*)-1);
    type("q");
    EXPECT_EQ(field()->getEditor()->getText(), "q");
    // The field is told its view edits it, and forgets it at the end.
    EXPECT_EQ(object_attr_getobj(jbox_get_textfield(box), S("editview")), view);
    object_method(view, S("endeditbox"));
    EXPECT_EQ(field()->getEditor(), nullptr);
    EXPECT_EQ(object_attr_getobj(jbox_get_textfield(box), S("editview")), nullptr);
    EXPECT_EQ(heard_of("enter").size(), 1u);
}

// A key the box took twice before its release goes up once.
TEST_F(BoxTextEditing, ABoxKeyPressedTwiceGoesUpOnce)
{
    ASSERT_NO_FATAL_FAILURE(open());
    const juce::KeyPress k('k', {}, 'k');
    EXPECT_TRUE(component()->keyPressed(k));
    EXPECT_TRUE(component()->keyPressed(k));
    component()->keyStateChanged(false);
    component()->keyStateChanged(false);
    EXPECT_EQ(heard(), (std::vector<std::string>{"key 107", "key 107", "keyup 107"}));
}

// A click on empty canvas ends the editing and enters what was typed.
TEST_F(BoxTextEditing, AClickElsewhereEndsTheEditing)
{
    ASSERT_NO_FATAL_FAILURE(open());
    clickField();
    ASSERT_NE(field()->getEditor(), nullptr);
    type("z");
    int x = 0, y = 0;
    canvas()->canvasToComponentPosition(canvas(), 300, 250, &x, &y);
    auto empty = peer()->getComponent().getLocalPoint(canvas(), juce::Point<int>(x, y)).toFloat();
    mouse(empty, 0);
    mouse(empty, juce::ModifierKeys::leftButtonModifier);
    mouse(empty, 0);
    EXPECT_EQ(field()->getEditor(), nullptr);
    EXPECT_EQ(heard_of("enter").size(), 1u);
}

// The text of a comment, a message and an object box belongs to the
// patcher: in a locked view a click and the keys after it leave it as it
// was, no editor opens and the patcher does not count as changed. A comment
// once opened on the click and took the keys.
TEST_F(BoxTextEditing, ALockedViewsBoxTextsKeepTheirTextUnderClicksAndKeys)
{
    struct Case {
        const char* kivclass;
        const char* text;
    };
    const Case cases[] = {
        {"comment", "a comment"}, {"message", "a message"}, {"newobj", "t b"}};
    std::vector<t_object*> boxes;
    double y = 100;
    for (const Case& c : cases) {
        t_dictionary* d = viewtest_boxdict(c.kivclass, c.kivclass, 40, y, 160, 22);
        dictionary_appendstring(d, S("text"), c.text);
        boxes.push_back(viewtest_makebox(p.obj, d));
        ASSERT_NE(boxes.back(), nullptr) << c.kivclass;
        y += 40;
    }
    ASSERT_NO_FATAL_FAILURE(open());
    for (size_t i = 0; i < boxes.size(); i++) {
        SCOPED_TRACE(cases[i].kivclass);
        BoxComponent* bc = canvas()->boxComponentFromBox(boxes[i]);
        ASSERT_NE(bc, nullptr);
        auto centre = peer()->getComponent().getLocalPoint(bc, bc->getLocalBounds().getCentre());
        mouse(centre.toFloat(), 0);
        mouse(centre.toFloat(), juce::ModifierKeys::leftButtonModifier);
        mouse(centre.toFloat(), 0);
        time += 1000;
        EXPECT_EQ(canvas()->getCurrentEditBox(), nullptr);
        type("abc");
        type(juce::KeyPress(juce::KeyPress::deleteKey));
        type(juce::KeyPress(juce::KeyPress::returnKey));
        EXPECT_STREQ(textfield_getptr((t_textfield*)jbox_get_textfield(boxes[i])), cases[i].text);
        EXPECT_EQ(bc->getTextfieldComponent()->getEditor(), nullptr);
    }
    EXPECT_EQ(jpatcher_getdirty(p.obj), 0);
}

// While a box's text is edited the edit commands work on the text, not on
// the box, and are offered as the text allows.
TEST_F(BoxTextEditing, WhileEditingTheEditCommandsWorkOnTheText)
{
    ASSERT_NO_FATAL_FAILURE(open());
    clickField();
    ASSERT_NE(field()->getEditor(), nullptr);
    type("abcd");
    TextfieldTextEditor* editor = field()->getEditor();
    auto enabled = [&](const char* command) {
        return patcherview_updatecommand(view, S(command)) != 0;
    };
    auto run = [&](const char* command) { patcherview_command(view, S(command), 0, nullptr, nullptr); };
    struct Case {
        const char* command;
        bool nothingHighlighted, highlighted;
    } cases[] = {{"copy", false, true}, {"cut", false, true}, {"dup", true, true},
                 {"clr", true, true}};
    editor->setCaretPosition(4);
    for (const Case& c : cases)
        EXPECT_EQ(enabled(c.command), c.nothingHighlighted) << c.command;
    editor->setHighlightedRegion({1, 3});
    for (const Case& c : cases)
        EXPECT_EQ(enabled(c.command), c.highlighted) << c.command;

    heard().clear();
    run("copy");
    EXPECT_EQ(juce::SystemClipboard::getTextFromClipboard(), "bc");
    EXPECT_EQ(editor->getText(), "abcd");
    run("cut");
    EXPECT_EQ(editor->getText(), "ad");
    // Pasting text is offered; a patcher on the clipboard would not paste
    // into text.
    EXPECT_TRUE(enabled("paste"));
    editor->setCaretPosition(2);
    run("paste");
    EXPECT_EQ(editor->getText(), "adbc");
    {
        juce::Image image = canvas()->createComponentSnapshot(canvas()->getLocalBounds());
        juce::File(KIV_WINDOW_PICTURES).createDirectory();
        juce::FileOutputStream out(
            juce::File(KIV_WINDOW_PICTURES).getChildFile("box-editor-pasted.png"));
        out.setPosition(0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream(image, out);
    }
    editor->setHighlightedRegion({0, 1});
    run("clr");
    EXPECT_EQ(editor->getText(), "dbc");
    const char* patch = "{ \"boxes\" : [ ] }";
    systemclip_puttext(patch, (long)strlen(patch));
    EXPECT_FALSE(enabled("paste"));
    // The object heard each change as typed text, the cut and the paste as
    // from the menu too, and the box's own editing heard nothing.
    std::vector<std::string> expected{"settext ad []", "frommenu", "settext adbc [bc]", "frommenu",
                                      "settext dbc []"};
    std::vector<std::string> got;
    for (auto& h : heard())
        if (h.rfind("settext", 0) == 0 || h == "frommenu" || h == "bcopy")
            got.push_back(h);
    EXPECT_EQ(got, expected);
    EXPECT_NE(field()->getEditor(), nullptr);
}

}  // namespace
