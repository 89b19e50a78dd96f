// modal_editor.cpp: the modal text editor window and the box editor dialog.

#include "shell/modal_editor.h"

#include <cstring>

#include "kiv/jgraphics.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/kernel.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/preferences.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"
#include "shell/jdialog.h"
#include "toolkit/utf8_text.h"

namespace {

// Shows a text editor with OK and Cancel in a modal window and hands the edited text back to a C
// caller. jdialog_boxeditorwindow finds the box's component on screen, opens the window beside it
// and blocks in runModalLoop. Return, Escape and the two buttons all end in buttonClicked, which
// leaves the loop with 1 or 0. The text has to be read after the loop and before the window is
// deleted, because the window owns the editor.
juce::String tr(const char* text) { return utf8_string(str_tr(text)); }

juce::Point<int> beside(juce::Component* owner)
{
    return owner->getScreenPosition() + juce::Point<int>(25, 25);
}

}  // namespace

// ---- the window ----

ModalEditorWindow::ModalEditorWindow(juce::Component* o, const juce::String& text,
                                     const juce::String& titletext, bool returnconfirms)
    : juce::ResizableWindow("", juce::Colours::white, true),
      juce::ComponentMovementWatcher(o),
      owner(o)
{
    setWantsKeyboardFocus(false);
    setResizable(true, true);
    content = new ModalEditorComponent(this, text, titletext, returnconfirms);
    // From here the window owns the content and deletes it, so the member pointer only borrows it.
    // The false leaves the window size alone; setBounds below decides it.
    setContentOwned(content, false);
    juce::Point<int> p = owner ? beside(owner) : juce::Point<int>(25, 25);
    t_rect work = {};
    const juce::Point<int> corner = owner ? owner->getScreenPosition() : juce::Point<int>();
    jmonitor_getdisplayrect_forpoint(1, t_pt{(double)corner.x, (double)corner.y}, &work);
    const int bottom = (int)(work.y + work.height), right = (int)(work.x + work.width);
    // With a work area of 1920 by 1080 and an owner at (1700, 900), p starts at (1725, 925). 925 +
    // 260 passes 1080, so y becomes 820; 1725 + 418 passes 1920, so x becomes 1502.
    if (p.y + kHeight > bottom)
        p.y = bottom - kHeight;
    if (p.x + kWidth > right)
        p.x = right - kWidth;
    setBounds(p.x, p.y, kWidth, kHeight);
}

ModalEditorWindow::~ModalEditorWindow() = default;

void ModalEditorWindow::getEditorText(juce::String& text) const { text = content->editor.getText(); }

void ModalEditorWindow::componentMovedOrResized(bool wasMoved, bool)
{
    // The place depends on the owner's top left corner alone, so a mere resize needs no reaction.
    if (!wasMoved || !owner)
        return;
    setTopLeftPosition(beside(owner));
    toFront(true);
}

// ---- the content ----

ModalEditorComponent::ModalEditorComponent(ModalEditorWindow* w, const juce::String& text,
                                           const juce::String& titletext, bool returnconfirms)
    : ok(tr("OK")), cancel(tr("Cancel")), window(w)
{
    t_symbol* font = preferences_getsym("system_fontname");
    editor.setFont(juce::Font(utf8_string(font && *font->name ? font->name : "Arial"),
                              13.f, juce::Font::plain));
    editor.setMultiLine(true, true);
    // When Return does not start a new line, JUCE reports it through textEditorReturnKeyPressed,
    // which clicks OK.
    editor.setReturnKeyStartsNewLine(!returnconfirms);
    editor.setText(text, false);
    editor.setIndents(1, 1);
    editor.setBorder(juce::BorderSize<int>(1));
    editor.setScrollbarsShown(true);
    editor.addListener(this);
    addAndMakeVisible(editor);
    // buttonClicked tells the two buttons apart by these names, so they must be the same
    // translated words it compares with.
    ok.setName(tr("OK"));
    cancel.setName(tr("Cancel"));
    ok.addListener(this);
    cancel.addListener(this);
    addAndMakeVisible(ok);
    addAndMakeVisible(cancel);
    title.setText(titletext, juce::dontSendNotification);
    addAndMakeVisible(title);
}

ModalEditorComponent::~ModalEditorComponent()
{
    editor.removeListener(this);
    ok.removeListener(this);
    cancel.removeListener(this);
}

void ModalEditorComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    editor.setBounds(21, 44, w - 43, h - 91);
    ok.setBounds(w - 74, h - 36, 51, 18);
    cancel.setBounds(w - 133, h - 36, 51, 18);
    title.setBounds(21, 17, title.getFont().getStringWidth(title.getText()) + 7, 18);
}

void ModalEditorComponent::paint(juce::Graphics& g)
{
    g.setColour(juce::Colours::black);
    // Drawn one pixel outside the editor, since a child component paints over its parent.
    g.drawRect(editor.getBounds().expanded(1), 1);
}

void ModalEditorComponent::mouseDown(const juce::MouseEvent&) { pressedat = window->getPosition(); }

void ModalEditorComponent::mouseDrag(const juce::MouseEvent& e)
{
    // The offset counts from the press, so it is added to the position stored at the press; adding
    // it to the current position would count earlier movement again.
    window->setTopLeftPosition(pressedat + e.getOffsetFromDragStart());
}

void ModalEditorComponent::textEditorReturnKeyPressed(juce::TextEditor&)
{
    ok.triggerClick();
}

void ModalEditorComponent::textEditorEscapeKeyPressed(juce::TextEditor&) { cancel.triggerClick(); }

void ModalEditorComponent::buttonClicked(juce::Button* b)
{
    if (b->getName() == tr("OK"))
        window->exitModalState(1);
    else if (b->getName() == tr("Cancel"))
        window->exitModalState(0);
}

// ---- the box editor dialog ----

extern "C" long jdialog_boxeditorwindow(t_object* box, t_object* view, const char* title,
                                        const char* text, long flags, char** out)
{
    if (g_kiv_testing_dialogsuppress)
        return -1;
    if (!view && box)
        if (t_object* patcher = jbox_get_patcher(box))
            view = jpatcher_get_firstview(patcher);
    if (!view || !box || !zgetfn(view, gensym("patchercomponent")) ||
        !zgetfn(view, gensym("boxcomponent")))
        return -1;
    juce::Component* pc = nullptr;
    object_method(view, gensym("patchercomponent"), &pc);
    juce::Component* bc = nullptr;
    if (pc)
        object_method(view, gensym("boxcomponent"), box, &bc);
    if (!bc)
        return -1;
    auto* w = new ModalEditorWindow(bc, utf8_string(text), utf8_string(title), (flags & 1) != 0);
    w->setVisible(true);
    const int result = w->runModalLoop();
    if (result && out) {
        juce::String edited;
        w->getEditorText(edited);
        // The length is in UTF-8 bytes, not characters: "é" gives 2, so 3 bytes are allocated and
        // copied with the terminating zero.
        const size_t n = strlen(edited.toRawUTF8());
        *out = (char*)sysmem_newptr((long)n + 1);
        if (*out)
            memcpy(*out, edited.toRawUTF8(), n + 1);
    }
    delete w;
    return result ? 0 : -1;
}
