// codebox_test.cpp: the code box in shown patcher views: its stored code,
// views that edit apart, highlight ranges, error marks, the compile button
// clicked through the window's peer, and the look of the box.

#include <gtest/gtest.h>

#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/dictionary.h"
#include "kiv/objects.h"
#include "kiv/string_object.h"
#include "kiv/symbols.h"
#include "tools/codebox.h"
#include "tools/error_marks.h"
#include "tools/jed.h"
#include "tools/syntax_tokenisers.h"
#include "view/view_fixture.h"
#include "windows/window_fixture.h"

namespace {

// Stands in for an object that can be compiled and counts the messages it gets. The t_object must
// stay the first member, since a pointer to the struct is used as an object pointer.
struct t_target {
    t_object ob;
    long compiles;
};

void target_compile(t_target* x) { ++x->compiles; }

// The class is kept in a static and registered on the first call, so later calls just allocate.
// The counter is set by hand after the allocation.
t_target* target_new()
{
    static t_class* c = nullptr;
    if (!c) {
        c = class_new("codeboxtarget", nullptr, nullptr, (long)sizeof(t_target), nullptr, 0);
        class_addmethod(c, (method)target_compile, "compile", 0);
        class_register(gensym("nobox"), c);
    }
    auto* x = (t_target*)object_alloc(c);
    x->compiles = 0;
    return x;
}

struct CodeBox : ShownViewTest {
    // The class is set up before the box, and the box before the view that shows it. The view is
    // locked when false is passed. A failed ASSERT here leaves this helper but not the test that
    // called it.
    void open(bool unlocked = true)
    {
        jed_initclass();
        box = viewtest_makebox(p.obj, viewtest_boxdict("codebox", "c", 20, 20, 300, 200));
        ASSERT_NE(box, nullptr);
        openView(unlocked);
        ASSERT_TRUE(pump_until([&] { return component(view) && component(view)->isShowing(); }));
    }
    // Asks a view for the component it holds for the box. The pointer starts as null, so a view
    // that fills in nothing gives null, as does a component of another type; callers can assert on
    // that.
    CodeBoxComponent* component(t_object* v)
    {
        void* c = nullptr;
        object_method(v, gensym("getcontainedcomponent"), box, &c);
        return dynamic_cast<CodeBoxComponent*>((juce::Component*)c);
    }
    juce::String text(t_object* v)
    {
        return component(v)->getTextEditor().getDocument().getAllContent();
    }
    // The code is passed as a string object inside an atom. The helper owns that object and frees
    // it when the message has returned.
    void setcode(const char* code)
    {
        t_object* s = (t_object*)string_new(code);
        t_atom a;
        atom_setobj(&a, s);
        object_method_typed(box, gensym("setcode"), 1, &a, nullptr);
        object_free(s);
    }
    void typed(const char* selector, std::vector<t_atom> args)
    {
        t_atom rv;
        object_method_typed(box, gensym(selector), (long)args.size(), args.data(), &rv);
    }
    std::string saved()
    {
        t_dictionary* d = dictionary_new();
        object_method(box, gensym("jsave"), d);
        const char* code = nullptr;
        std::string out = dictionary_getstring(d, gensym("code"), &code) == 0 ? code : "<none>";
        object_free(d);
        return out;
    }
    // The button's centre is in the box component's coordinates, while the mouse events go through
    // the window's peer, so it is converted to the peer's component.
    juce::Point<float> compile_point()
    {
        CodeBoxComponent* c = component(view);
        juce::Point<int> mid = c->compileArea().getCentre().toInt();
        return peer()->getComponent().getLocalPoint(c, mid).toFloat();
    }
    t_object* box = nullptr;
};

t_atom num(long n)
{
    t_atom a;
    atom_setlong(&a, n);
    return a;
}

}  // namespace

TEST_F(CodeBox, ABoxWithoutCodeOrViewsSavesNoCode)
{
    // The class is set up here because open() is not used; calling it would create the view this
    // test has to do without.
    jed_initclass();
    box = viewtest_makebox(p.obj, viewtest_boxdict("codebox", "c", 20, 20, 300, 200));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(saved(), "<none>");
}

TEST_F(CodeBox, SetCodeThenSaveStoresTheCode)
{
    open();
    setcode("var x = 1;\n");
    EXPECT_EQ(text(view), "var x = 1;\n");
    EXPECT_EQ(object_attr_getchar(box, gensym("dirty")), 1);
    // The edit is made in the view and not through setcode, so the save has to pick up the
    // editor's current text: "// " in front of the stored line.
    component(view)->getTextEditor().setCaretPosition(0);
    component(view)->getTextEditor().getEditor().insertTextAtCaret("// ");
    EXPECT_EQ(saved(), "// var x = 1;\n");
    EXPECT_EQ(object_attr_getsym(box, gensym("syntax")), gensym(".js"));
    EXPECT_NE(dynamic_cast<JSCodeTokeniser*>(component(view)->getTextEditor().getTokeniser()),
              nullptr);
}

TEST_F(CodeBox, WithoutADictionaryThereIsNoBox)
{
    jed_initclass();
    EXPECT_EQ(object_new_typed(gensym("box"), gensym("codebox"), 0, nullptr), nullptr);
}

TEST_F(CodeBox, HighlightRangesGoToTheFirstViewWithFourNumbersOnly)
{
    open();
    setcode("zero\none\n0123456789abc\n");
    JedCodeEditorComponent& ed = component(view)->getTextEditor().getEditor();
    typed("highlight_range", {num(2), num(4), num(2)});
    EXPECT_EQ(ed.getNumHighlightRanges(), 0u);
    typed("highlight_range", {num(2), num(4), num(2), num(9)});
    ASSERT_EQ(ed.getNumHighlightRanges(), 1u);
    ed.setColour(juce::CodeEditorComponent::highlightColourId, juce::Colour(0, 200, 0));
    juce::Image img = ed.createComponentSnapshot(ed.getLocalBounds(), false);
    const int lh = ed.getLineHeight();
    const float cw = ed.getCharWidth();
    const int x0 = ed.getCharacterBounds({ed.getDocument(), 0, 0}).getX();
    auto green = [&](float col) {
        juce::Colour c = img.getPixelAt(x0 + juce::roundToInt(col * cw), 2 * lh + lh / 2);
        return c.getGreen() > 150 && c.getRed() < 100;
    };
    for (float col : {4.5f, 6.5f, 8.5f})
        EXPECT_TRUE(green(col)) << col;
    for (float col : {3.5f, 9.5f})
        EXPECT_FALSE(green(col)) << col;
    object_method(box, gensym("clear_highlights"));
    EXPECT_EQ(ed.getNumHighlightRanges(), 0u);
}

TEST_F(CodeBox, ClosingOneOfTwoViewsKeepsItsEdits)
{
    open();
    setcode("start");
    // The second view is opened after setcode, so it has to start from the stored code. Its edit
    // must outlive it, both in what is saved and in the view still open.
    t_object* second = p.view();
    ASSERT_NE(component(second), nullptr);
    EXPECT_EQ(text(second), "start");
    component(second)->getTextEditor().getEditor().moveCaretToEnd(false);
    component(second)->getTextEditor().getEditor().insertTextAtCaret(" edited");
    object_free(second);
    EXPECT_EQ(saved(), "start edited");
    EXPECT_EQ(text(view), "start edited");
}

TEST_F(CodeBox, ClosingAnEditedViewKeepsItsTextForTheNextView)
{
    open();
    setcode("start");
    t_object* second = p.view();
    ASSERT_NE(component(second), nullptr);
    // The first view is left as the stored code; only the second is edited.
    component(view)->getTextEditor().setText("start", false, true);
    component(second)->getTextEditor().getEditor().moveCaretToEnd(false);
    component(second)->getTextEditor().getEditor().insertTextAtCaret(" edited");
    object_free(second);
    // The third view is opened while the unedited first one is still there, so it shows which text
    // won: that of the edited view that closed, not that of the one left open.
    t_object* third = p.view();
    ASSERT_NE(component(third), nullptr);
    EXPECT_EQ(text(third), "start edited");
    object_free(third);
}

TEST_F(CodeBox, TheCompileButtonAndCommandReturnSendTheTargetCompile)
{
    // Locked, the box's bars take the clicks; unlocked they would move the box.
    open(false);
    t_target* t = target_new();
    // Without a target, a click changes nothing but the button.
    mouse(compile_point(), {}, 0);
    mouse(compile_point(), {}, juce::ModifierKeys::leftButtonModifier);
    mouse(compile_point(), {}, 0);
    t_atom a;
    atom_setobj(&a, t);
    object_method_typed(box, gensym("setcompiletarget"), 1, &a, nullptr);
    // A click is three events: a move with no button, a press and a release. The hover is checked
    // between the move and the press.
    mouse(compile_point(), {}, 0);
    EXPECT_TRUE(component(view)->isOverCompile());
    mouse(compile_point(), {}, juce::ModifierKeys::leftButtonModifier);
    mouse(compile_point(), {}, 0);
    // Exactly one, so the earlier click made without a target was not kept and delivered later.
    // The key and the direct message then add one each, giving 2 and 3.
    EXPECT_EQ(t->compiles, 1);
    component(view)->getTextEditor().getEditor().keyPressed(
        juce::KeyPress(juce::KeyPress::returnKey, juce::ModifierKeys::commandModifier, 0));
    EXPECT_EQ(t->compiles, 2);
    object_method(box, gensym("compile"));
    EXPECT_EQ(t->compiles, 3);
    // Sent with no arguments, the message clears the target. This comes before the target is
    // freed, so that the box does not hold a pointer to a dead object.
    object_method_typed(box, gensym("setcompiletarget"), 0, nullptr, nullptr);
    object_free(t);
}

TEST_F(CodeBox, ALockedViewsEditorIgnoresClicksUnlessInTheDrawer)
{
    open(false);
    // The call fills in two flags, for the component itself and for its children; just the first
    // decides here.
    auto takes = [&](t_object* v) {
        bool self = false, children = false;
        component(v)->getTextEditor().getEditor().getInterceptsMouseClicks(self, children);
        return self;
    };
    EXPECT_FALSE(takes(view));
    // The drawer mode is set before the second view is made, and it is that new view which is
    // checked.
    object_attr_setchar(box, gensym("drawermode"), 1);
    t_object* drawer = p.view();
    ASSERT_NE(component(drawer), nullptr);
    EXPECT_TRUE(takes(drawer));
    object_free(drawer);
}

TEST_F(CodeBox, AnUnlockedViewsEditorTakesClicks)
{
    open(true);
    bool self = false, children = false;
    component(view)->getTextEditor().getEditor().getInterceptsMouseClicks(self, children);
    EXPECT_TRUE(self);
}

TEST_F(CodeBox, MarginsMarksAndZoomLayTheEditorOut)
{
    open();
    CodeBoxComponent* c = component(view);
    JedCodeAnnotationComponent& area = c->getTextEditor().getAnnotations();
    // By default the margin is 4 at the left and right, and a bar of 16 lies above and below, so
    // the width loses 8 and the height 32.
    EXPECT_EQ(area.getBounds(), juce::Rectangle<int>(4, 16, c->getWidth() - 8, c->getHeight() - 32));
    object_attr_setlong(box, gensym("margin"), 10);
    EXPECT_EQ(area.getX(), 10);
    const float font = c->getTextEditor().getEditor().getFont().getHeight();
    c->zoomTo(2.0);
    // At zoom 2 the margin of 10 becomes 20 and the bars of 16 become 32, taking 40 off the width
    // and 64 off the height. The component's size is read after the zoom, so the sums hold
    // whatever size it has then.
    EXPECT_EQ(area.getBounds(), juce::Rectangle<int>(20, 32, c->getWidth() - 40, c->getHeight() - 64));
    EXPECT_FLOAT_EQ(c->getTextEditor().getEditor().getFont().getHeight(), 2.0f * font);
    c->zoomTo(1.0);
    setcode("a\nb\nc\n");
    t_dictionary* d = dictionary_new();
    dictionary_appendlong(d, gensym("line"), 2);
    dictionary_appendstring(d, gensym("msg"), "bad");
    t_atom a;
    atom_setobj(&a, d);
    typed("seterror", {a});
    object_free(d);
    EXPECT_EQ(area.getNumAnnotations(), 1);
    // This view did not exist when the error was sent, so the box has to hand on the marks it
    // already has.
    t_object* second = p.view();
    ASSERT_NE(component(second), nullptr);
    EXPECT_EQ(component(second)->getTextEditor().getAnnotations().getNumAnnotations(), 1);
    object_free(second);
    typed("clearerrors", {});
    EXPECT_EQ(area.getNumAnnotations(), 0);
    ASSERT_TRUE(pump_until([&] { return c->isShowing(); }));
    // The picture is saved for a person to look at; nothing is asserted about it.
    settle();
    viewtest_save_picture(screen_image(), "codebox-screen.png");
}
