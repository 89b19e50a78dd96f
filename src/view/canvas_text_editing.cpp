// canvas_text_editing.cpp: the box whose text is being edited, one a window,
// the canvas's entry points that open, end and steer it, the view messages
// that reach them, and the box component's side of the editing.

#include <algorithm>

#include "dataview/autocompletion.h"
#include "kernel/msg_stack_internal.h"
#include "kiv/atoms.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/objects.h"
#include "kiv/preferences.h"
#include "kiv/symbols.h"
#include "patcher/textfield_internal.h"
#include "view/patcher_component.h"
#include "view/textfield_component.h"
#include "view/textfield_editor.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

bool in_trace_loop() { return g_msg_debug.intraceloop.load(std::memory_order_relaxed) != 0; }

// Preferences are read only once an object is bound to the symbol; until then each setting counts
// as 0.
long pref_long(const char* name) { return S("kiv")->thing ? (long)preferences_getlong(name) : 0; }

}  // namespace

// ---- the canvas's edit box ----

void PatcherComponent::setCurrentEditBox(BoxComponent* box)
{
    // The top-level canvas records which canvas in the window holds the edit box, so nested
    // canvases can find each other's. A canvas without a top level keeps the record itself.
    PatcherComponent* top = getTopLevelPatcherComponent();
    if (!top)
        top = this;
    PatcherComponent* other = top->editCanvas_.getComponent();
    // An edit open in another canvas is ended before this one is recorded, which keeps it to one a
    // window.
    if (box && other && other != this)
        if (BoxComponent* theirs = other->getCurrentEditBox())
            theirs->endEdit();
    BoxComponent* old = editBox_.getComponent();
    if (old && old != box) {
        old->invalidateFrame();
        old->repaint();
    }
    editBox_ = box;
    // The record is cleared only if it still names this canvas; otherwise a late clear would wipe
    // out the claim of another one.
    if (box)
        top->editCanvas_ = this;
    else if (top->editCanvas_.getComponent() == this)
        top->editCanvas_ = nullptr;
    // Sent last, so whoever reads the attribute in answer finds the new state.
    if (view)
        patcherview_notifyattr(view, "editbox");
}

void PatcherComponent::beginEditBox(t_object* box, const char* text)
{
    BoxComponent* bc = box ? boxComponentFromBox(box) : nullptr;
    // Opening a box while the debugger shows a message would run its object.
    if (!bc || in_trace_loop())
        return;
    // Clearing the selections and opening the editor can run other code that removes the box, so
    // the pointer is checked again after each step.
    juce::Component::SafePointer<BoxComponent> guard(bc);
    boxSelection.deselectAll();
    lineSelection.deselectAll();
    if (!guard || !bc->beginEdit(nullptr))
        return;
    if (text && guard)
        if (TextfieldComponent* tf = bc->getTextfieldComponent())
            tf->insertText(text);
}

BoxComponent* PatcherComponent::endEditBox()
{
    BoxComponent* bc = editBox_.getComponent();
    if (!bc)
        return nullptr;
    juce::Component::SafePointer<PatcherComponent> guard(this);
    // The moniker has to be taken while the old object still exists. After the edit it is the only
    // way to find the box that took its place.
    t_dictionary* moniker = jpatcher_monikerforobject(patcher, bc->getObject());
    // The box may be replaced by one made from its new text.
    bc->endEdit();
    t_object* again =
        guard && moniker ? jpatcher_objectformoniker(patcher, (t_object*)moniker) : nullptr;
    // The moniker is owned here and freed even when the canvas itself went away during the edit.
    if (moniker)
        object_free(moniker);
    // May differ from the component that was being edited, and is null if no box answers to the
    // moniker any more. Callers should go on with this result and not with a pointer kept from
    // before.
    return guard && again ? boxComponentFromBox(again) : nullptr;
}

void PatcherComponent::endEditingForClickOn(BoxComponent* clicked)
{
    PatcherComponent* top = getTopLevelPatcherComponent();
    PatcherComponent* holder = top ? top->editCanvas_.getComponent() : nullptr;
    if (!holder)
        holder = this;
    BoxComponent* editing = holder->getCurrentEditBox();
    // A click inside the box being edited leaves it open. A null argument matches no box and so
    // ends whatever edit is open.
    if (editing && editing != clicked)
        holder->endEditBox();
}

void PatcherComponent::setEditBoxCaretPosition(long position)
{
    if (BoxComponent* bc = editBox_.getComponent())
        if (TextfieldComponent* tf = bc->getTextfieldComponent())
            tf->setTextCaretPosition(position);
}

void PatcherComponent::setEditBoxHighlightedRegion(long start, long end)
{
    // Turns an end position into a length: 3 to 8 becomes start 3, length 5. Any negative end is
    // passed on as -1.
    if (BoxComponent* bc = editBox_.getComponent())
        if (TextfieldComponent* tf = bc->getTextfieldComponent())
            tf->setTextHighlightedRegion(start, end < 0 ? -1 : end - start);
}

// ---- the box component's side ----

bool BoxComponent::beginEdit(const juce::KeyPress* key)
{
    if (!textfield_)
        return false;
    // A locked canvas opens any text field, an unlocked one only those that allow it.
    if (!canvas_->getLocked() && !textfield_->editWhenUnlocked)
        return false;
    SafePointer<BoxComponent> guard(this);
    // The editor takes the keys and the clicks while it is open.
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    textfield_->beginEdit(key);
    // The edit did begin, so the answer is true even if opening it destroyed this box; members are
    // off limits from here.
    if (!guard)
        return true;
    repaint();
    MouseHider::getInstance().hideUntilMouseMoves();
    return true;
}

void BoxComponent::endEdit()
{
    if (!textfield_)
        return;
    SafePointer<BoxComponent> guard(this);
    notify_canhilite(canvas_->getLocked());
    // Asked before the editor closes, and with children included, because the focus may sit in the
    // editor inside this box. Afterwards that can no longer be told.
    bool hadFocus = hasKeyboardFocus(true);
    textfield_->endEdit();
    // Focus goes back to the box only if it had it, so an edit ended by a click elsewhere doesn't
    // steal it. A component must be showing to take focus.
    if (guard && hadFocus && isShowing())
        grabKeyboardFocus();
}

void BoxComponent::showAutocompletion()
{
    if (!textfield_ || canvas_->getLocked())
        return;
    if (AutoCompletionComponent* c = textfield_->getCompletion())
        c->tryToComplete(false);
}

void BoxComponent::textfieldComponentNotifyTextChanged(const char* text)
{
    // The object's own settext may remove this box, so the guard is checked before any member is
    // used again.
    SafePointer<BoxComponent> guard(this);
    if (method m = zgetfn(box_, S("settext")))
        ((void (*)(t_object*, const char*))m)(box_, text);
    if (!guard || !textfield_)
        return;
    t_patcherview* view = canvas_->view;
    t_object* tf = textfield_->textfield();
    if (textfield_->editWhenUnlocked && view && tf) {
        bool autofix = pref_long("autofixwidth") && textfield_get_autofixwidth(tf);
        t_rect r{0, 0, 0, 0};
        jbox_get_rect_for_view(box_, &view->ob, &r);
        double limit = r.width;
        if (autofix) {
            t_rect visible{0, 0, 0, 0};
            object_method(&view->ob, S("getvisiblecanvasrect"), &visible);
            // With automatic width the text may run to 5 units short of the visible right edge,
            // but no wider than 600. With 800 units visible from 0, a box at 300 gets 495 and a
            // box at 100 gets 600.
            limit = std::min(600.0, visible.x + visible.width - r.x - 5);
        }
        auto* f = reinterpret_cast<t_textfield*>(tf);
        double width = limit, height = r.height, minw = 0, minh = 0;
        // Width and height go in as limits and come back as what the text takes up. The minimums
        // are filled in alongside.
        textfield_getlayoutinfo(f, 1, &width, &height, nullptr, &minw, &minh);
        // If the text can't fit the box's width, the box grows to the minimum and the layout is
        // done again, since the height depends on where lines wrap.
        if (minw > r.width) {
            r.width = minw;
            width = minw;
            height = r.height;
            textfield_getlayoutinfo(f, 1, &width, &height, nullptr, &minw, &minh);
        }
        // Three units are added to the measured width. Nothing here makes a box narrower; only its
        // height can go down.
        if (width > r.width)
            r.width = width + 3;
        r.height = std::max(height, minh);
        jbox_set_rect_for_view(box_, &view->ob, &r);
    }
    // Setting the rectangle can notify others, so the box may be gone by now.
    if (!guard)
        return;
    updateComponentBounds();
    // Shown again so that it matches the box's new bounds.
    if (annotationShown_)
        showAnnotation();
}

void BoxComponent::textfieldComponentNotifyTextChangedFromMenuCommand()
{
    if (method m = zgetfn(box_, S("textchangedfrommenu")))
        ((void (*)(t_object*))m)(box_);
}

// ---- view messages ----

namespace {

void patcherview_begineditbox(t_patcherview* x, t_object* thing)
{
    if (!x->canvas || !thing)
        return;
    // The lookup takes an atom, so the object is wrapped in one first. If no box is found, nothing
    // is opened.
    t_atom a;
    atom_setobj(&a, thing);
    if (t_object* box = jpatcher_boxfromatom(x->patcher, &a))
        x->canvas->beginEditBox(box, nullptr);
}

void patcherview_endeditbox(t_patcherview* x)
{
    if (x->canvas)
        x->canvas->endEditBox();
}

void patcherview_seteditboxcaretposition(t_patcherview* x, long position)
{
    if (x->canvas)
        x->canvas->setEditBoxCaretPosition(position);
}

void patcherview_seteditboxhighlightedregion(t_patcherview* x, long start, long end)
{
    if (x->canvas)
        x->canvas->setEditBoxHighlightedRegion(start, end);
}

}  // namespace

// A_CANT means the arguments are not type-checked and the messages can't be sent from a patch.
// Callers in code must pass exactly the types that the functions above declare.
void patcherview_addtexteditingmessages(t_class* c)
{
    class_addmethod(c, (method)patcherview_begineditbox, "begineditbox", A_CANT, 0);
    class_addmethod(c, (method)patcherview_endeditbox, "endeditbox", A_CANT, 0);
    class_addmethod(c, (method)patcherview_seteditboxcaretposition, "seteditboxcaretposition",
                    A_CANT, 0);
    class_addmethod(c, (method)patcherview_seteditboxhighlightedregion,
                    "seteditboxhighlightedregion", A_CANT, 0);
}

// ---- what a click on a box leads to ----

bool boxcomponent_beginclickedit(BoxComponent* box)
{
    // Follows the same rule as beginEditBox, no opening during a trace, but leaves the selection
    // alone. True tells the caller that the click was used to start an edit.
    return box && !in_trace_loop() && box->beginEdit(nullptr);
}

void boxcomponent_openhelp(BoxComponent* box)
{
    if (box)
        box->help();
}
