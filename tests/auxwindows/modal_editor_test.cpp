// modal_editor_test.cpp: the modal text editor on a display of its own:
// where it opens, Return and Escape, following its owner, and the box editor
// dialog around it.

#include <gtest/gtest.h>

#include "auxwindows/aux_fixture.h"
#include "kiv/jgraphics.h"
#include "kiv/memory.h"
#include "patcher/test_patcher.h"
#include "shell/jdialog.h"
#include "shell/modal_editor.h"

using namespace aux;

// Declared by hand for the dialog test, which must register this class before it can make a box of
// it.
extern "C" void jgraphics_tester_initclass(void);

namespace {

// An owner component in a window of its own.
struct OwnerWindow {
    juce::DocumentWindow window{"patcher", juce::Colours::white, 0};
    juce::Component box;
    explicit OwnerWindow(juce::Rectangle<int> bounds)
    {
        window.setTitleBarHeight(0);
        box.setSize(60, 20);
        // The window doesn't own the box, which is a member here, and false keeps it from
        // shrinking to the box's 60 by 20; the bounds set next decide the size.
        window.setContentNonOwned(&box, false);
        window.setBounds(bounds);
        window.setVisible(true);
        pump_until([&] { return window.isShowing(); });
        settle(100);
        // A busy window manager may place the window by its own rules after
        // it has shown, before it honours the position asked for: asked
        // again until the window stays where the test put it.
        const juce::Point<int> want = bounds.getPosition();
        int steady = 0;
        // Succeeds after two readings in a row at the wanted place, with a pause after each. One
        // reading elsewhere sets the count back to 0 and asks for the position again.
        pump_until([&] {
            if (window.getScreenPosition() != want) {
                steady = 0;
                window.setTopLeftPosition(want);
            } else {
                steady++;
            }
            settle(50);
            return steady >= 2;
        });
    }
};

// Runs the window modally while `step` acts on it from the message loop.
int run_with(ModalEditorWindow& w, std::function<void(ModalEditorWindow&)> step)
{
    w.setVisible(true);
    // Posted before the loop starts, because runModalLoop doesn't return until the window is
    // dismissed; the step then runs from inside that loop. The reference to w stays valid because
    // this function is still waiting.
    juce::MessageManager::callAsync([&w, step] { step(w); });
    return w.runModalLoop();
}

void press(ModalEditorWindow& w, int key)
{
    // Hands the key straight to the text editor, so the tests don't depend on which window has the
    // keyboard focus.
    w.editorComponent()->editor.keyPressed(juce::KeyPress(key));
}

}  // namespace

TEST(ModalEditor, NearTheLowerRightItIsPulledInsideTheWorkArea)
{
    t_rect work = {};
    // The editor normally opens 25 pixels right of and below its owner, here at 1225, 785. With
    // its size of 418 by 260 it would reach 1643, 1045, so the test relies on a work area that
    // ends before that.
    jmonitor_getdisplayrect_forpoint(1, t_pt{1200, 760}, &work);
    OwnerWindow owner({1200, 760, 60, 20});
    ModalEditorWindow w(&owner.box, "text", "Title", true);
    EXPECT_EQ(w.getRight(), (int)(work.x + work.width));
    EXPECT_EQ(w.getBottom(), (int)(work.y + work.height));
    EXPECT_EQ(w.getWidth(), 418);
    EXPECT_EQ(w.getHeight(), 260);
}

TEST(ModalEditor, ItOpensBesideItsOwnerAndFollowsItsWindow)
{
    OwnerWindow owner({100, 100, 300, 200});
    ModalEditorWindow w(&owner.box, "text", "Title", true);
    const juce::Point<int> corner = owner.box.getScreenPosition();
    EXPECT_EQ(w.getPosition(), corner + juce::Point<int>(25, 25));
    owner.window.setTopLeftPosition(160, 130);
    // Checked without running the message loop in between: the editor has to follow within the
    // owner's own move.
    EXPECT_EQ(w.getPosition(), owner.box.getScreenPosition() + juce::Point<int>(25, 25));
}

TEST(ModalEditor, ReturnConfirmsWithFlagOneAndAddsALineWithZero)
{
    OwnerWindow owner({100, 100, 300, 200});
    {
        ModalEditorWindow w(&owner.box, "one", "Title", true);
        w.editorComponent()->editor.moveCaretToEnd();
        // With the flag true, Return ends the loop with 1 and must not leave a line break in the
        // text, which is still "one" afterwards.
        EXPECT_EQ(run_with(w, [](ModalEditorWindow& m) { press(m, juce::KeyPress::returnKey); }), 1);
        juce::String text;
        w.getEditorText(text);
        EXPECT_EQ(text, "one");
    }
    {
        ModalEditorWindow w(&owner.box, "one", "Title", false);
        // The caret decides where Return puts its line break; at the end, "one" becomes "one\n".
        w.editorComponent()->editor.moveCaretToEnd();
        const int result = run_with(w, [](ModalEditorWindow& m) {
            press(m, juce::KeyPress::returnKey);
            // Still open: only OK confirms.
            EXPECT_TRUE(m.isCurrentlyModal(false));
            // triggerClick delivers the click later through the message loop, so the step returns
            // first and the loop ends when the click arrives.
            m.editorComponent()->ok.triggerClick();
        });
        EXPECT_EQ(result, 1);
        juce::String text;
        w.getEditorText(text);
        EXPECT_EQ(text, "one\n");
    }
}

TEST(ModalEditor, EscapeCancels)
{
    OwnerWindow owner({100, 100, 300, 200});
    // The flag changes what Return does; Escape must give 0 with either value.
    for (bool flag : {true, false}) {
        ModalEditorWindow w(&owner.box, "text", "Title", flag);
        EXPECT_EQ(run_with(w, [](ModalEditorWindow& m) { press(m, juce::KeyPress::escapeKey); }), 0);
    }
}

TEST(ModalEditor, TheLayoutPutsTheButtonsAtTheLowerRight)
{
    OwnerWindow owner({100, 100, 300, 200});
    ModalEditorWindow w(&owner.box, "text", "Title", true);
    ModalEditorComponent* c = w.editorComponent();
    const int cw = c->getWidth(), ch = c->getHeight();
    // All places count from the component's right and bottom edges. The editor ends at cw - 22 and
    // ch - 47, which is 11 pixels above the buttons. OK ends at cw - 23 and Cancel at cw - 82,
    // leaving 8 pixels between them. For a component 400 wide, Cancel spans 267 to 318 and OK 326
    // to 377.
    EXPECT_EQ(c->editor.getBounds(), juce::Rectangle<int>(21, 44, cw - 43, ch - 91));
    EXPECT_EQ(c->ok.getBounds(), juce::Rectangle<int>(cw - 74, ch - 36, 51, 18));
    EXPECT_EQ(c->cancel.getBounds(), juce::Rectangle<int>(cw - 133, ch - 36, 51, 18));
    EXPECT_EQ(c->ok.getButtonText(), "OK");
}

// ---- the box editor dialog ----

TEST(BoxEditorDialog, WithoutAViewItAnswersMinusOne)
{
    jgraphics_tester_initclass();
    TestPatcher p;
    t_atom a;
    atom_setobj(&a, p.obj);
    auto* box = (t_object*)object_new_typed(S("box"), S("jgraphics_tester"), 1, &a);
    ASSERT_NE(box, nullptr);
    char* out = nullptr;
    // With no view the call fails without writing to out, so the caller has nothing to free.
    EXPECT_EQ(jdialog_boxeditorwindow(box, nullptr, "t", "x", 1, &out), -1);
    EXPECT_EQ(out, nullptr);
    object_free(box);
}

TEST(BoxEditorDialog, ConfirmedItGivesACopyOfTheTextAndSuppressedItAnswersAtOnce)
{
    StubView view(0, 0, 300, 200);
    t_object* box = view.addBox(20, 20, 60, 20, juce::Colours::orange);
    juce::DocumentWindow window("patcher", juce::Colours::white, 0);
    window.setTitleBarHeight(0);
    window.setContentNonOwned(view.v->component, false);
    window.setBounds(100, 100, 300, 200);
    window.setVisible(true);
    ASSERT_TRUE(pump_until([&] { return window.isShowing(); }));
    // Queued before the dialog call, which blocks until the dialog closes. The callback runs
    // inside the dialog's modal loop and finds the editor as the current modal component, since
    // the dialog function doesn't hand it out.
    juce::MessageManager::callAsync([] {
        auto* w = dynamic_cast<ModalEditorWindow*>(juce::Component::getCurrentlyModalComponent());
        ASSERT_NE(w, nullptr);
        w->editorComponent()->editor.setText("edited", false);
        w->editorComponent()->ok.triggerClick();
    });
    char* out = nullptr;
    // The dialog answers 0 when confirmed, although the editor window's own modal loop returns 1
    // for the same thing. The two results must not be mixed up.
    EXPECT_EQ(jdialog_boxeditorwindow(box, view.obj(), "Title", "start", 1, &out), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(out, "edited");
    // The text is a copy that the caller owns and has to release.
    sysmem_freeptr(out);
    // Cleared so that the last check shows the suppressed call wrote nothing, instead of seeing
    // the old pointer.
    out = nullptr;
    g_kiv_testing_dialogsuppress = 1;
    EXPECT_EQ(jdialog_boxeditorwindow(box, view.obj(), "Title", "start", 1, &out), -1);
    // The switch is global to the process; left on, it would silence the dialogs of later tests
    // too.
    g_kiv_testing_dialogsuppress = 0;
    EXPECT_EQ(out, nullptr);
    // The component belongs to the view, so the window lets go of it before either is destroyed.
    window.clearContentComponent();
}
