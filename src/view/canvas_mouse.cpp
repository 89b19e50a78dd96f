// canvas_mouse.cpp: mouse routing on a canvas. Box components ask the canvas
// before they hand an event to their object; the canvas answers whether the
// object gets it, and otherwise uses the event for editing. It keeps the
// gesture state between mouse down, drag and up and what the pointer is
// near, which drives the listeners' hover feedback.
//
// Cord making, re-targeting and bending are cord_editing's; the other
// editing operations a click leads to (moving, sizing, the circle menu, the
// sizing tool, the inlet menu, text editing) come later; their places are
// marked below and do nothing yet.

#include <cmath>

#include "graphics/input_codes.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jpatchercontroller.h"
#include "kiv/linklist.h"
#include "kiv/objects.h"
#include "kiv/preferences.h"
#include "kiv/symbols.h"
#include "patcher/box_internal.h"
#include "patcher/patcher_internal.h"
#include "view/box_moving.h"
#include "view/circle_menu.h"
#include "view/cord_editing.h"
#include "view/cord_handles.h"
#include "view/inlet_assistance.h"
#include "view/inlet_menu.h"
#include "view/object_insert.h"
#include "view/patcher_component.h"
#include "view/signal_probe.h"
#include "view/sizing_handles.h"
#include "view/snapping.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

long mods_of(const juce::MouseEvent& e) { return kiv_modifiers_from_juce_modifier_keys(e.mods, 0); }
bool command_held(long m) { return (m & kivmod_command) != 0; }
bool shift_held(long m) { return (m & kivmod_shift) != 0; }
bool option_held(long m) { return (m & kivmod_option) != 0; }
bool context_click(long m) { return (m & kivmod_contextclick) != 0; }
bool keyboard_modifier(long m)
{
    // The context-click bit is not part of this set, so code that must tell such a click apart
    // tests it with context_click() as well.
    return (m & (kivmod_command | kivmod_shift | kivmod_control | kivmod_option)) != 0;
}

char pref_char(const char* name)
{
    // Without the application object there are no preferences: all off.
    return gensym("kiv")->thing ? preferences_getchar(name) : 0;
}

// ---- editing operations that land with their own features ----
void start_connecting(PatcherComponent* c, BoxComponent* box, long index, bool outlet)
{
    cordedit_startconnecting(c, box->getObject(), index, outlet);
}
void show_inlet_menu(BoxComponent* box, long index, bool option) { inletmenu_show(box, index, option); }
void remove_editing_aids(PatcherComponent* c)
{
    c->removeMoveAndSizeAids(false);
    circlemenu_removeaids(c);
}
void drag_autoscroll(PatcherComponent* c, const juce::MouseEvent& e) { c->handleDragAutoScroll(e); }
void select_within(PatcherComponent* c, juce::Rectangle<int> band, bool cords, bool toggle)
{
    c->selectWithin(true, cords, &band, toggle);
}
void move_boxes(PatcherComponent* c, double dx, double dy) { boxmoving_dragmove(c, dx, dy); }
void size_boxes(PatcherComponent* c, long mode, double dx, double dy)
{
    boxmoving_dragsize(c, mode, dx, dy);
}
void duplicate_selection(PatcherComponent* c)
{
    // A dragged copy lands where the drag puts it, not a step further.
    c->dupMemory.width = c->dupMemory.height = 0;
    c->menu_dup();
}
void show_object_palette(PatcherComponent* c, const juce::MouseEvent& e)
{
    objectinsert_showpalette(c, e);
}
void open_help(BoxComponent* box) { boxcomponent_openhelp(box); }
// Whether text editing began.
bool begin_edit(BoxComponent* box) { return boxcomponent_beginclickedit(box); }

void deselect_all(PatcherComponent* c)
{
    c->boxSelection.deselectAll();
    c->lineSelection.deselectAll();
}

// Whether the pointer is on an inlet or outlet of a box: where a pending
// cord lands.
bool near_pin(PatcherComponent* c)
{
    const CanvasGesture& g = c->gesture();
    // Reads the stored near state and makes no hit test of its own. The callers therefore run
    // cordedit_updateendpoint with the new position first and ask afterwards.
    return (g.nearCode == 2 || g.nearCode == 3) && dynamic_cast<BoxComponent*>(g.nearComponent);
}

bool locked_cord_editing(PatcherComponent* c)
{
    // True only on a locked canvas whose patcher has lockededit set; an unlocked canvas gives
    // false, since cords are edited there in the normal way.
    return c->getLocked() && c->patcher &&
           reinterpret_cast<t_jpatcher*>(c->patcher)->lockededit != 0;
}

}  // namespace

// ---- the content forwards empty-canvas events unchanged ----

void PatcherContentComponent::mouseEnter(const juce::MouseEvent& e) { owner_->mouseEnter(e); }
void PatcherContentComponent::mouseExit(const juce::MouseEvent& e) { owner_->mouseExit(e); }
void PatcherContentComponent::mouseDown(const juce::MouseEvent& e) { owner_->mouseDown(e); }
void PatcherContentComponent::mouseMove(const juce::MouseEvent& e) { owner_->mouseMove(e); }
void PatcherContentComponent::mouseDrag(const juce::MouseEvent& e) { owner_->mouseDrag(e); }
void PatcherContentComponent::mouseUp(const juce::MouseEvent& e) { owner_->mouseUp(e); }
void PatcherContentComponent::mouseDoubleClick(const juce::MouseEvent& e)
{
    owner_->mouseDoubleClick(e);
}

// ---- state ----

juce::Point<int> PatcherComponent::worldPoint(const juce::MouseEvent& e) const
{
    // Measured in world_ whichever component received the event, so a press on a box and a drag
    // reported by the canvas can be compared and subtracted directly.
    return e.getEventRelativeTo(world_).getPosition();
}

void PatcherComponent::setUnlockedInteraction(bool on)
{
    // The flag lives in the view, not in the canvas. While it is set, the gesture belongs to a
    // box's object although the canvas may be unlocked: mouseDown sets it, mouseDrag obeys it and
    // mouseUp clears it.
    if (view)
        view->unlockedinteraction = on ? 1 : 0;
}

void PatcherComponent::setCurrentUseBox(BoxComponent* box)
{
    if (box == useBox_.getComponent())
        return;
    // Both the box that loses this state and the one that gains it are repainted. The old one may
    // have been deleted meanwhile, in which case the pointer reads as null and there is nothing to
    // repaint.
    if (auto* old = useBox_.getComponent())
        old->repaint();
    useBox_ = box;
    if (box)
        box->repaint();
}

PatchlineComponent* PatcherComponent::getMouseNearLine() const
{
    // Gives null when a box or nothing is near, because the cast fails for anything but a cord.
    return dynamic_cast<PatchlineComponent*>(gesture_.nearComponent);
}

void PatcherComponent::setDragAndDropActive(bool on)
{
    if (on == dragAndDropActive_)
        return;
    dragAndDropActive_ = on;
    repaint();
}

PatchlineComponent* PatcherComponent::getPatchLineForMouseEvent(const juce::MouseEvent& e,
                                                                long* segment)
{
    // While the button is down on a cord's handle, that cord is the answer wherever the pointer
    // goes, so the gesture cannot slip to another cord it crosses. No segment is worked out in
    // this case; 0 is reported.
    if (auto* h = cordEdit.activeHandle.getComponent())
        if (gesture_.mouseIsDown && h->getCord()) {
            if (segment)
                *segment = 0;
            return h->getCord();
        }
    auto w = worldPoint(e);
    // The selected cords first: the one the user works on wins.
    for (int i = 0; i < lineSelection.getNumSelected(); i++) {
        auto* lc = dynamic_cast<PatchlineComponent*>(lineSelection.getSelectedItem(i));
        long seg = 0;
        // hitTest wants coordinates local to the cord's component. With the pointer at (120, 80)
        // in the world and the component placed at (100, 50), the point tested is (20, 30).
        if (lc && lc->isVisible() && lc->hitTest(w.x - lc->getX(), w.y - lc->getY(), &seg)) {
            if (segment)
                *segment = seg;
            return lc;
        }
    }
    // Front to back: the cord drawn last is the one the user sees on top.
    for (int i = lineLayer_->getNumChildComponents(); i-- > 0;) {
        auto* lc = dynamic_cast<PatchlineComponent*>(lineLayer_->getChildComponent(i));
        if (!lc || !lc->isVisible())
            continue;
        long seg = 0;
        if (lc->hitTest(w.x - lc->getX(), w.y - lc->getY(), &seg)) {
            if (segment)
                *segment = seg;
            return lc;
        }
    }
    return nullptr;
}

void PatcherComponent::updateMouseNearParameters(long code, juce::Component* component,
                                                 long index)
{
    CanvasGesture& g = gesture_;
    // Index counts as part of the state: going from inlet 0 to inlet 1 of the same box sends an
    // exit and then an enter, while repeated moves over one inlet send nothing.
    if (g.nearCode == code && g.nearComponent == component && g.nearIndex == index)
        return;
    // The exit calls go out before the fields change, so a listener that asks the canvas what is
    // near still gets the thing being left. The enter calls below come after the change and find
    // the new one. Codes are 1 for a box, 2 for an inlet, 3 for an outlet, 5 for a cord and 6 for
    // a cord on a locked canvas; other codes, 0 among them, send no call.
    switch (g.nearCode) {
    case 1: callListeners([this](PatcherComponentListener* l) { l->mouseExitBox(this); }); break;
    case 2: callListeners([this](PatcherComponentListener* l) { l->mouseExitInletArea(this); }); break;
    case 3: callListeners([this](PatcherComponentListener* l) { l->mouseExitOutletArea(this); }); break;
    case 5: callListeners([this](PatcherComponentListener* l) { l->mouseExitLine(this); }); break;
    case 6: callListeners([this](PatcherComponentListener* l) { l->mouseExitLineLocked(this); }); break;
    default: break;
    }
    g.nearCode = code;
    g.nearComponent = component;
    g.nearIndex = index;
    switch (code) {
    case 1:
        callListeners([this](PatcherComponentListener* l) { l->mouseEnterBox(this); });
        if (auto* box = dynamic_cast<BoxComponent*>(component))
            box->showAnnotation();
        break;
    case 2: callListeners([this](PatcherComponentListener* l) { l->mouseEnterInletArea(this); }); break;
    case 3: callListeners([this](PatcherComponentListener* l) { l->mouseEnterOutletArea(this); }); break;
    case 5: callListeners([this](PatcherComponentListener* l) { l->mouseEnterLine(this); }); break;
    case 6: callListeners([this](PatcherComponentListener* l) { l->mouseEnterLineLocked(this); }); break;
    default: break;
    }
}

void PatcherComponent::canSizeOpenRect(juce::Point<int> w, bool* right, bool* bottom,
                                       bool* deviceWidth)
{
    // Both edges may be sized unless the view's owner has a cansizeopenrect method and refuses
    // one. Refusing the bottom edge also switches to device mode, where the edges come from
    // devicewidth and deviceheight instead of the patcher's openrect.
    t_atom_long allowRight = 1, allowBottom = 1;
    bool devmode = false;
    if (view && view->owner && zgetfn(view->owner, S("cansizeopenrect")))
        object_method(view->owner, S("cansizeopenrect"), &allowRight, &allowBottom);
    bool r = allowRight != 0, b = allowBottom != 0;
    if (!b)
        devmode = true;
    double width = 0, height = 0;
    if (patcher) {
        if (devmode) {
            width = object_attr_getfloat(patcher, S("devicewidth"));
            height = object_attr_getfloat(patcher, S("deviceheight"));
        } else {
            double rect[4] = {0, 0, 0, 0};
            object_attr_getdouble_array(patcher, S("openrect"), 4, rect);
            width = rect[2];
            height = rect[3];
        }
    }
    double x = 0, y = 0;
    worldToCanvas(w.x, w.y, &x, &y);
    // The cast cuts off the fraction, so a distance just under 3 still counts as 2. With a width
    // of 400, x = 402.9 is on the edge and x = 403 is not. The pointer must also lie no lower than
    // the rectangle's bottom plus 2, unless the height is below 1 and gives no limit.
    r = r && width > 0 && (long)std::fabs(x - width) <= 2 && (height < 1 || y < height + 2);
    b = b && height != 0 && (long)std::fabs(y - height) <= 2 && (width < 1 || x < width + 2);
    // Each output pointer may be null, so a caller can ask for just the answers it needs.
    if (right)
        *right = r;
    if (bottom)
        *bottom = b;
    if (deviceWidth)
        *deviceWidth = devmode;
}

// ---- box forms ----

bool PatcherComponent::mouseDown(const juce::MouseEvent& e, BoxComponent* box, long code,
                                 long index, bool fromBox)
{
    juce::Component::SafePointer<BoxComponent> guard(box);
    CanvasGesture& g = gesture_;
    long mods = mods_of(e);
    bool ignore = box->box()->ignoreclick != 0;
    g.mouseIsDown = true;
    g.downBox = box;
    // Kept for the whole gesture because the lock state can change before the button comes up; the
    // canvas form of mouseUp goes by this value.
    g.lockedAtDown = getLocked();
    if (view)
        object_notify(view, S("startdrag"), nullptr);
    juce::Point<int> p = worldPoint(e);
    g.downPoint = p;
    t_pt pt{0, 0};
    worldToCanvas(p.x, p.y, &pt.x, &pt.y);

    bool result = false;
    // The object gets the click when the canvas is locked, when command is held, or when this is
    // the box in use and the press is not on an inlet or outlet. A pending cord or a sizing handle
    // (code 4) overrides all three, so a command click with a cord in hand goes on to the editing
    // code below, which abandons the cord.
    bool toObject = (getLocked() || command_held(mods) ||
                     (box == useBox_.getComponent() && code != 2 && code != 3)) &&
                    !hasPendingLines() && code != 4;
    if (toObject) {
        if (ignore)
            return false;
        // The flag is already up while the hit test runs and is taken back if the test finds no
        // part of the box at the point. The press then goes on as an editing click.
        setUnlockedInteraction(true);
        long part = 0, idx = 0;
        jbox_hittest(box->box(), view ? &view->ob : nullptr, pt, &part, &idx);
        if (part == 0)
            setUnlockedInteraction(false);
        else
            result = true;
    }
    // Ending another canvas's text editing may free this box: see the guard.
    if (code != 4)
        endEditingForClickOn(box);
    if (!guard)
        return false;
    // The object's click ends here, so selection, near state and hit code stay as they were.
    if (result)
        return true;

    if (code == 0) {
        remove_editing_aids(this);
        // With a cord in hand, a click on a box belongs to the cord: on an inlet or outlet it
        // tries to finish it, elsewhere it adds a bend. The second hasPendingLines check stands
        // before front() because the calls in between may have emptied the list, and front() of an
        // empty list is undefined.
        if (hasPendingLines()) {
            if (command_held(mods) || box == useBox_.getComponent()) {
                cordedit_abandon(this);
            } else {
                cordedit_updateendpoint(this, p);
                if (near_pin(this))
                    cordedit_finish(this, e);
                else if (hasPendingLines())
                    cordedit_insertendpoint(this, cordEdit.pending.front(), p);
            }
            g.lastPoint = p;
            return false;
        }
        long part = 0, idx = 0;
        jbox_hittest(box->box(), view ? &view->ob : nullptr, pt, &part, &idx);
        g.hitCode = part;
        g.hitIndex = idx;
        // An inlet or outlet wins over a cord that crosses it. On the other parts of the box, a
        // cord under the pointer takes the click and the box is not selected.
        if (part != 2 && part != 3) {
            long seg = 0;
            if (PatchlineComponent* lc = getPatchLineForMouseEvent(e, &seg)) {
                cordedit_clickonline(this, e, lc, seg);
                g.lastPoint = p;
                return false;
            }
        }
    } else {
        g.hitCode = code;
        g.hitIndex = index;
    }
    // A click without a move before it would otherwise leave the near state behind, so it is set
    // here from the part that was hit.
    updateMouseNearParameters(g.hitCode, box, g.hitIndex);
    g.downModifiers = e.mods;
    g.duplicated = false;

    bool boxNamespace = patcher && jpatcher_is_box_namespace(patcher);
    long hc = g.hitCode;
    if (hc == 3 || (hc == 2 && !context_click(mods))) {
        deselect_all(this);
        // Shift reverses the preference for this one cord. With segpatchcords on and no shift the
        // cord is segmented; with both, or with neither, it is not.
        g.segmented = (pref_char("segpatchcords") != 0) != shift_held(mods);
        // A segmented cord starts at the press and stays in hand between clicks. The other kind
        // waits for the first real drag, so a plain click on an inlet makes no cord and mouseUp
        // can still open the inlet menu.
        if (g.segmented)
            start_connecting(this, box, g.hitIndex, hc == 3);
        else
            g.connectOnDrag = true;
    } else if (hc == 2 && boxNamespace) {
        show_inlet_menu(box, g.hitIndex, option_held(mods));
        // Showing the menu may cost the box its life, so the guard is asked before anything else
        // touches it. The listener call in the next branch is treated the same way.
        if (!guard)
            return false;
    } else if (hc != 0) {
        g.clickedItem = box;
        callListeners([this](PatcherComponentListener* l) { l->mouseDownOverBox(this); });
        if (!guard)
            return false;
        bool selected = box->isSelected();
        // An unselected box becomes the whole selection. One that is already selected leaves the
        // selection alone, so that a drag can move everything selected; if no drag follows,
        // mouseUp narrows the selection to this box.
        if (!shift_held(mods)) {
            char pref = pref_char(getPresentation() ? "selecttextonclick_presentation"
                                                    : "selecttextonclick_patching");
            bool stop = false;
            if (!selected) {
                deselect_all(this);
                boxSelection.addToSelection(box);
                // With the preference at 0, the click that selects a box does not also open its
                // text, and only a click on an already selected box does. With the preference on,
                // the first click does both. Editing itself waits for mouseUp, since the press may
                // still turn into a drag.
                stop = pref == 0;
            }
            if (!stop && !keyboard_modifier(mods) && fromBox)
                g.beginEdit = true;
        } else if (!selected) {
            boxSelection.addToSelection(box);
            // Tells mouseUp that this very click added the box; without it, the release would take
            // the box straight out of the selection again.
            g.shiftAdded = true;
        }
    }
    g.lastPoint = p;
    return false;
}

bool PatcherComponent::mouseDrag(const juce::MouseEvent& e, BoxComponent* box)
{
    CanvasGesture& g = gesture_;
    if (isCurrentlyBlockedByAnotherModalComponent())
        return false;
    // The object took the press, so it also gets the drags; no editing state changes on the way.
    if (getUnlockedInteraction())
        return true;
    drag_autoscroll(this, e);
    juce::Point<int> p = worldPoint(e);
    if (p != g.lastPoint) {
        // Offsets run from the press and not from the last event, so each call passes the total
        // distance. Dividing by the zoom turns screen distance into canvas units: 30 pixels at a
        // zoom of 2 are 15 units.
        double dx = (p.x - g.downPoint.x) / getZoomFactor();
        double dy = (p.y - g.downPoint.y) / getZoomFactor();
        // The flag is cleared at once, so the later drag events move the end of this cord and do
        // not start another.
        if (g.connectOnDrag) {
            start_connecting(this, box, g.hitIndex, g.hitCode == 3);
            g.connectOnDrag = false;
        }
        if (hasPendingLines())
            cordedit_updateendpoint(this, p);
        else if (g.draggedLine)
            cordedit_dragsegment(this, e);
        if (g.hitCode == 4) {
            size_boxes(this, g.hitIndex, dx, dy);
        } else if (g.hitCode == 1) {
            bool move = true;
            // An option drag copies once, when the pointer is at least 4 pixels from the press; at
            // 3 pixels nothing moves yet. The modifiers are those of the press, so pressing option
            // halfway through a move makes no copy.
            if (g.downModifiers.isAltDown() && !g.duplicated) {
                if (p.getDistanceFrom(g.downPoint) < 4) {
                    move = false;
                } else {
                    g.duplicated = true;
                    // The transaction opens before the copy is made and stays open until
                    // endGesture closes it, so it covers both the copying and the moves that
                    // follow.
                    if (!g.transaction && controller) {
                        jpatchercontroller_begintransaction_command(controller, S("dup"));
                        g.transaction = true;
                    }
                    duplicate_selection(this);
                }
            }
            if (!move)
                return false;
            move_boxes(this, dx, dy);
        }
        g.lastPoint = p;
    }
    return false;
}

bool PatcherComponent::mouseUp(const juce::MouseEvent& e, BoxComponent* box)
{
    CanvasGesture& g = gesture_;
    // The flag goes down, but the answer is still true, so the object that got the press also gets
    // this last event.
    if (getUnlockedInteraction()) {
        setUnlockedInteraction(false);
        g.mouseIsDown = false;
        g.downBox = nullptr;
        return true;
    }
    long mods = mods_of(e);
    juce::Component::SafePointer<BoxComponent> guard(box);
    // A cord drawn by dragging ends with the release. A segmented one stays in hand, since its
    // bends and its end come from later clicks.
    if (hasPendingLines() && !g.segmented)
        cordedit_finish(this, e);
    // What is left after these tests is a plain click on the box: nothing was moved, sized or
    // copied. Shift takes an already selected box out of the selection, option opens the help, and
    // an unmodified click edits the text or leaves this box as the only one selected.
    if (box && g.clickedItem == box && g.hitCode == 1 && !g.moving && !g.sizing &&
        !g.duplicated && !getLocked()) {
        if (shift_held(mods)) {
            if (!g.shiftAdded)
                boxSelection.deselect(box);
        } else if (option_held(mods)) {
            open_help(box);
        } else if (!context_click(mods)) {
            deselect_all(this);
            bool editing = g.beginEdit && begin_edit(box);
            // Starting to edit may have deleted the box, so the guard is asked after begin_edit
            // and before the box is selected again.
            if (!editing && guard)
                boxSelection.addToSelection(box);
        }
    } else if (box && g.hitCode == 2 && g.lastPoint == g.downPoint &&
               !context_click(kiv_modifiers_from_juce_modifier_keys(g.downModifiers, 0)) &&
               patcher && jpatcher_is_box_namespace(patcher)) {
        // lastPoint equals downPoint only if no drag changed it, so this is a click and not the
        // start of a cord. A press that was a context click is excluded because mouseDown has
        // already shown the menu for it.
        show_inlet_menu(box, g.hitIndex, option_held(mods));
    }
    endGesture(guard.getComponent());
    return false;
}

void PatcherComponent::endGesture(BoxComponent*)
{
    CanvasGesture& g = gesture_;
    // Kept past the end of the gesture for the canvas form of mouseUp: a double click opens the
    // object palette only if the click before it hit nothing either.
    g.previousHitCode = g.hitCode;
    g.hitCode = g.hitIndex = 0;
    g.clickedItem = nullptr;
    g.rubberBand = false;
    g.beginEdit = false;
    g.duplicated = false;
    g.draggedLine = nullptr;
    g.draggedSegment = -1;
    g.shiftAdded = false;
    g.connectOnDrag = false;
    g.downBox = nullptr;
    if (g.transaction && controller)
        jpatchercontroller_endtransaction(controller);
    g.transaction = false;
    if (g.sizing)
        endSizeBoxes();
    if (g.moving)
        endMoveBoxes();
    // While a segmented cord is still in hand, the release is only a step in making it, so the
    // listeners are not told.
    if (!hasPendingLines())
        callListeners([this](PatcherComponentListener* l) { l->mouseUpOverBox(this); });
    if (view)
        object_notify(view, S("enddrag"), nullptr);
    g.mouseIsDown = false;
}

void PatcherComponent::boxGoingDuringGesture(BoxComponent* box)
{
    CanvasGesture& g = gesture_;
    // Runs while the box still exists. A gesture that began on it is finished first, and the near
    // state is cleared after that, so the exit call goes out while the stored component is still
    // there.
    if (useBox_.getComponent() == box)
        useBox_ = nullptr;
    if (g.mouseIsDown && (g.downBox == box || g.clickedItem == box))
        finishGestureOf(box);
    if (g.nearComponent == box)
        updateMouseNearParameters(0, nullptr, 0);
}

void PatcherComponent::finishGestureOf(BoxComponent* box)
{
    CanvasGesture& g = gesture_;
    // Otherwise the view would stay in the object's gesture (or half in an
    // editing one) once the box is gone: its mouse up never comes.
    auto src = juce::Desktop::getInstance().getMainMouseSource();
    auto now = juce::Time::getCurrentTime();
    auto at = box->getLocalPoint(nullptr, src.getScreenPosition());
    // Stands in for the mouse up the box will not receive, built from the present pointer position
    // and modifiers. Event time and press time are the same, and it counts as one click without
    // movement.
    juce::MouseEvent e(src, at, juce::ModifierKeys::currentModifiers, 0.0f, 0.0f, 0.0f, 0.0f,
                       0.0f, box, box, now, at, now, 1, false);
    mouseUp(e, box);
    // mouseUp leaves early when the object held the gesture and does not reset clickedItem on that
    // path, so both pointers to the box are cleared here whichever path it took.
    g.clickedItem = nullptr;
    g.downBox = nullptr;
}

bool PatcherComponent::mouseMove(const juce::MouseEvent& e, BoxComponent* box)
{
    CanvasGesture& g = gesture_;
    if (getLocked()) {
        // On a locked canvas the pointer has come from a cord onto a box, so the cord's hover
        // ends; the move itself goes to the object.
        if (g.nearCode == 6)
            updateMouseNearParameters(0, nullptr, 0);
        return true;
    }
    if (hasPendingLines()) {
        cordedit_updateendpoint(this, worldPoint(e));
        return false;
    }
    juce::Point<int> p = worldPoint(e);
    t_pt pt{0, 0};
    worldToCanvas(p.x, p.y, &pt.x, &pt.y);
    long code = 0, index = 0;
    jbox_hittest(box->box(), view ? &view->ob : nullptr, pt, &code, &index);
    long seg = 0;
    PatchlineComponent* lc = getPatchLineForMouseEvent(e, &seg);
    // A cord lying over the body of a box (codes 0 and 1) takes the hover, while inlets, outlets
    // and sizing handles keep it. Were it otherwise, a cord ending at an inlet would hide that
    // inlet from the pointer.
    if (lc && code < 2) {
        updateMouseNearParameters(5, lc, 0);
    } else {
        updateMouseNearParameters(code, box, index);
        if (code == 1)
            callListeners([this](PatcherComponentListener* l) { l->mouseMoveOverBox(this); });
        // The circle menu or the inspector button stays while offered; the
        // sizing handle keeps itself while the pointer is over its place.
        if (!circlemenu_offer(this, box, code, e))
            circlemenu_removeaids(this);
        sizinghandles_mousemove(this, box, e, code);
    }
    return false;
}

bool PatcherComponent::mouseEnter(const juce::MouseEvent&, BoxComponent*)
{
    if (getLocked())
        return true;
    callListeners([this](PatcherComponentListener* l) { l->mouseEnterBox(this); });
    return false;
}

bool PatcherComponent::mouseExit(const juce::MouseEvent&, BoxComponent* box)
{
    if (gesture_.nearCode == 3)
        callListeners([this](PatcherComponentListener* l) { l->mouseExitOutletArea(this); });
    else if (gesture_.nearCode == 2)
        callListeners([this](PatcherComponentListener* l) { l->mouseExitInletArea(this); });
    updateMouseNearParameters(0, nullptr, 0);
    if (getUnlockedInteraction() || getLocked())
        return true;
    // The canvas may have left another cursor on the box while the pointer was over it, so the
    // normal one is put back. In the cases that return above, the cursor is left to the object.
    if (box)
        box->setMouseCursor(juce::MouseCursor::NormalCursor);
    return false;
}

bool PatcherComponent::mouseDoubleClick(const juce::MouseEvent& e, BoxComponent* box)
{
    // The object gets the double click when the canvas is locked, with command held, or when it is
    // the box in use.
    return getLocked() || command_held(mods_of(e)) || box == useBox_.getComponent();
}

bool PatcherComponent::mouseWheelMove(const juce::MouseEvent&, BoxComponent*)
{
    return getLocked();
}

// ---- canvas forms ----

void PatcherComponent::mouseDown(const juce::MouseEvent& e)
{
    CanvasGesture& g = gesture_;
    long mods = mods_of(e);
    g.mouseIsDown = true;
    // Null means the click is on no box.
    endEditingForClickOn(nullptr);
    if (content_->isShowing())
        content_->grabKeyboardFocus();
    juce::Point<int> p = worldPoint(e);
    g.downPoint = g.lastPoint = p;
    // The band starts empty at the press, so the first repaint of the old band in mouseDrag covers
    // this point and not the place of an earlier band.
    g.band = juce::Rectangle<int>(p.x, p.y, 0, 0);
    setCurrentUseBox(nullptr);
    // A locked canvas leaves before startdrag is sent; mouseUp matches this by returning before
    // enddrag when lockedAtDown is set.
    if (getLocked()) {
        g.lockedAtDown = true;
        return;
    }
    g.lockedAtDown = false;
    if (view)
        object_notify(view, S("startdrag"), nullptr);
    // With a cord in hand, the click does one of three things: option takes back the last point,
    // an inlet or outlet finishes the cord, and any other place adds a bend there. The selection
    // is not touched.
    if (hasPendingLines()) {
        if (option_held(mods)) {
            cordedit_removelastpoint(this);
            return;
        }
        cordedit_updateendpoint(this, p);
        if (near_pin(this)) {
            cordedit_finish(this, e);
            return;
        }
        cordedit_insertendpoint(this, cordEdit.pending.front(), p);
        g.selectionChanged = false;
        return;
    }
    // Boxes are deselected before the cord test, so a plain click on a cord drops them too.
    // Selected cords are dropped only further down, when neither a cord nor a window edge was hit,
    // and otherwise cordedit_clickonline has its say over them.
    if (!shift_held(mods) && !context_click(mods))
        boxSelection.deselectAll();
    long seg = 0;
    if (PatchlineComponent* lc = getPatchLineForMouseEvent(e, &seg)) {
        cordedit_clickonline(this, e, lc, seg);
        return;
    }
    bool right = false, bottom = false, dev = false;
    canSizeOpenRect(p, &right, &bottom, &dev);
    if (right || bottom) {
        g.sizeRight = right;
        g.sizeBottom = bottom;
        g.deviceWidthMode = dev;
        double r[4] = {0, 0, 0, 0};
        if (patcher)
            object_attr_getdouble_array(patcher, S("openrect"), 4, r);
        if (dev && patcher)
            r[2] = object_attr_getfloat(patcher, S("devicewidth"));
        // The drag adds its distance to this copy of the rectangle and not to the patcher's
        // current value, so rounding does not build up and going back to the start restores the
        // size.
        g.openRectAtDown = t_rect{r[0], r[1], r[2], r[3]};
        if (controller) {
            jpatchercontroller_begintransaction_localized(
                controller, S(dev ? "Change Device Width" : "Change Initial Window Position"));
            g.transaction = true;
            // Saved after the transaction opens and before any drag changes the value, so the old
            // size is recorded inside the transaction that mouseUp closes.
            jpatchercontroller_savepatcherattr(controller, nullptr,
                                               S(dev ? "devicewidth" : "openrect"));
        }
    } else if (!shift_held(mods) && !context_click(mods)) {
        lineSelection.deselectAll();
    }
    g.selectionChanged = false;
}

void PatcherComponent::mouseDrag(const juce::MouseEvent& e)
{
    CanvasGesture& g = gesture_;
    if (isCurrentlyBlockedByAnotherModalComponent() || getLocked())
        return;
    drag_autoscroll(this, e);
    juce::Point<int> p = worldPoint(e);
    if (p == g.lastPoint)
        return;
    // Only the first matching case runs: a cord in hand comes before a dragged segment, then a
    // cord's handle, then a window edge. With none of these, the drag draws a selection band.
    if (hasPendingLines()) {
        cordedit_updateendpoint(this, p);
    } else if (g.draggedLine) {
        cordedit_dragsegment(this, e);
    } else if (cordEdit.activeHandle) {
        cordedit_dragconnection(this, e);
    } else if (g.sizeRight || g.sizeBottom) {
        // Both points are converted to canvas units before they are subtracted. A rectangle 400
        // wide, taken at x = 400 and pulled to x = 450, becomes 450 wide; pulled to x = -10 it
        // would be -10 and is held at 5.
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        worldToCanvas(g.downPoint.x, g.downPoint.y, &x0, &y0);
        worldToCanvas(p.x, p.y, &x1, &y1);
        t_rect r = g.openRectAtDown;
        if (g.sizeRight)
            r.width += x1 - x0;
        if (g.sizeBottom)
            r.height += y1 - y0;
        // A window smaller than this could not be taken hold of again.
        r.width = std::max(r.width, 5.0);
        r.height = std::max(r.height, 5.0);
        if (patcher) {
            if (g.deviceWidthMode) {
                object_attr_setfloat(patcher, S("devicewidth"), r.width);
            } else {
                t_atom a[4];
                atom_setfloat(a, r.x);
                atom_setfloat(a + 1, r.y);
                atom_setfloat(a + 2, r.width);
                atom_setfloat(a + 3, r.height);
                object_attr_setvalueof(patcher, S("openrect"), 4, a);
            }
        }
        repaint();
    } else {
        // The corners are sorted so that the band can be drawn in any direction. A press at (100,
        // 100) and a pointer at (60, 130) give a band at (60, 100), 40 wide and 30 high.
        juce::Rectangle<int> band(std::min(g.downPoint.x, p.x), std::min(g.downPoint.y, p.y),
                                  std::abs(p.x - g.downPoint.x), std::abs(p.y - g.downPoint.y));
        if (!g.rubberBand) {
            g.rubberBand = true;
            // Marks what was selected when the band began. This happens once for each band,
            // because the selection changes as the band grows and the marks must not. Old marks
            // are removed first, or items from an earlier band would still carry them.
            for (BoxComponent* bc : boxes_)
                bc->getProperties().remove("selected_at_drag_start");
            for (PatchlineComponent* lc : lines_)
                lc->getProperties().remove("selected_at_drag_start");
            for (int i = 0; i < boxSelection.getNumSelected(); i++)
                boxSelection.getSelectedItem(i)->getProperties().set("selected_at_drag_start",
                                                                      true);
            for (int i = 0; i < lineSelection.getNumSelected(); i++)
                lineSelection.getSelectedItem(i)->getProperties().set("selected_at_drag_start",
                                                                       true);
        }
        long mods = mods_of(e);
        // The old place and the new one are both repainted, so a shrinking band leaves no trace.
        // The band is kept in world coordinates, hence the shift by the world's position in the
        // content, and the extra pixel covers the outline.
        content_->repaint(g.band.translated(world_->getX(), world_->getY()).expanded(1));
        g.band = band;
        content_->repaint(g.band.translated(world_->getX(), world_->getY()).expanded(1));
        select_within(this, band, option_held(mods), shift_held(mods));
    }
    g.lastPoint = p;
}

void PatcherComponent::mouseUp(const juce::MouseEvent& e)
{
    CanvasGesture& g = gesture_;
    long mods = mods_of(e);
    // Goes by the state at the press, not the present one. A canvas unlocked during the press has
    // had no startdrag, so it must not run the editing release below.
    if (g.lockedAtDown) {
        g.mouseIsDown = false;
        if (command_held(mods) && view && zgetfn(&view->ob, S("updatecommand")))
            object_method(view, S("updatecommand"), S("edit"));
        return;
    }
    bool band = g.rubberBand;
    g.rubberBand = false;
    // A segmented cord passes this test only with command held, which abandons it; without command
    // it stays in hand and the code below runs. A cord that is not segmented is finished by the
    // release, or abandoned with command.
    if (hasPendingLines() && !(g.segmented && !command_held(mods))) {
        if (command_held(mods))
            cordedit_abandon(this);
        else
            cordedit_finish(this, e);
        // The gesture ends here: nothing of it may linger into the next.
        g.previousHitCode = g.hitCode;
        g.hitCode = g.hitIndex = 0;
        g.clickedItem = nullptr;
        g.draggedLine = nullptr;
        g.draggedSegment = -1;
        if (view)
            object_notify(view, S("enddrag"), nullptr);
        g.mouseIsDown = false;
        return;
    }
    // This is the transaction a window edge drag opened. The palette sits in the other branch, so
    // a double click on an edge does not open it. Opening also needs two clicks, no keyboard
    // modifier, no band, and a release before the double-click timeout.
    if (g.transaction) {
        if (controller)
            jpatchercontroller_endtransaction(controller);
        g.transaction = false;
    } else if (!band && !keyboard_modifier(mods) && g.hitCode == 0 && g.previousHitCode == 0 &&
               e.getNumberOfClicks() == 2 &&
               e.getLengthOfMousePress() < juce::MouseEvent::getDoubleClickTimeout()) {
        show_object_palette(this, e);
    }
    if (band && command_held(mods))
        menu_scale();
    // Copied before the reset, because the decision below still needs to know what this gesture
    // had hit.
    long code = g.hitCode;
    g.previousHitCode = g.hitCode;
    g.hitCode = g.hitIndex = 0;
    g.clickedItem = nullptr;
    g.draggedLine = nullptr;
    g.draggedSegment = -1;
    g.sizeRight = g.sizeBottom = g.deviceWidthMode = false;
    content_->repaint(g.band.translated(world_->getX(), world_->getY()).expanded(1));
    if (view)
        object_notify(view, S("enddrag"), nullptr);
    g.mouseIsDown = false;
    // The near state is left as it stands after a command release that changed no selection, or
    // after a context click without command, provided no cord is in hand and nothing was hit.
    bool keep = !hasPendingLines() && code == 0 &&
                ((command_held(mods) && !g.selectionChanged) ||
                 (!command_held(mods) && context_click(mods)));
    if (keep)
        return;
    long seg = 0;
    // No move event needs to follow the release, so what lies under the pointer is looked up again
    // here. With a cord in hand the lookup is skipped and the near state is cleared.
    PatchlineComponent* lc = hasPendingLines() ? nullptr : getPatchLineForMouseEvent(e, &seg);
    if (lc) {
        updateMouseNearParameters(5, lc, seg);
        callListeners([this](PatcherComponentListener* l) { l->mouseUpOverLine(this); });
    } else {
        updateMouseNearParameters(0, nullptr, 0);
    }
}

void PatcherComponent::mouseMove(const juce::MouseEvent& e)
{
    gesture_.lastPoint = worldPoint(e);
    remove_editing_aids(this);
    if (hasPendingLines()) {
        // With a cord in hand, its end follows the pointer and nothing else is offered: no cord
        // hover, no deleter and no resize cursor.
        cordedit_updateendpoint(this, gesture_.lastPoint);
        return;
    }
    long seg = 0;
    if (PatchlineComponent* lc = getPatchLineForMouseEvent(e, &seg)) {
        bool locked = getLocked();
        // Separate codes let the listeners tell a cord on a locked canvas from one that can be
        // edited; the move call below goes out only for the second.
        updateMouseNearParameters(locked ? 6 : 5, lc, seg);
        if (!locked)
            callListeners([this](PatcherComponentListener* l) { l->mouseMoveOverLine(this); });
        // A locked patcher open to cord editing offers a deleter for the
        // cord under the pointer.
        if (locked_cord_editing(this))
            cordedit_lockedmousemove(this, e);
        return;
    }
    // A deleter the pointer left without passing over it goes too.
    if (auto* d = corddeleter_current(this))
        if (!d->isMouseOver())
            corddeleter_disappear(this, d, nullptr);
    updateMouseNearParameters(0, nullptr, 0);
    if (getLocked())
        return;
    bool right = false, bottom = false, dev = false;
    canSizeOpenRect(gesture_.lastPoint, &right, &bottom, &dev);
    // Nothing but an edge of the initial window changes the cursor here, and both edges together
    // make the corner. Setting it on every move puts the normal cursor back once the pointer
    // leaves the edge.
    auto cursor = right && bottom ? juce::MouseCursor::BottomRightCornerResizeCursor
                  : right         ? juce::MouseCursor::RightEdgeResizeCursor
                  : bottom        ? juce::MouseCursor::BottomEdgeResizeCursor
                                  : juce::MouseCursor::NormalCursor;
    content_->setMouseCursor(cursor);
}

namespace {

// A canvas inside a box: the box and the canvas that holds it.
bool enclosing_box(PatcherComponent* c, BoxComponent** box, PatcherComponent** outer)
{
    *box = c->findParentComponentOfClass<BoxComponent>();
    *outer = *box ? (*box)->findParentComponentOfClass<PatcherComponent>() : nullptr;
    // Both must be found. A canvas that lies in no box gives false, and entering or leaving it
    // then does nothing.
    return *box && *outer;
}

void tell_box_listeners(PatcherComponent* outer, BoxComponent* box, const char* selector)
{
    auto* p = reinterpret_cast<t_jpatcher*>(outer->patcher);
    if (!p || !p->boxlisteners)
        return;
    // The list is copied before any message goes out, because a listener may add or remove entries
    // in reply and so shift the indexes of the live list.
    std::vector<t_object*> listeners;
    for (long i = 0, n = (long)linklist_getsize(p->boxlisteners); i < n; i++)
        listeners.push_back((t_object*)linklist_getindex(p->boxlisteners, i));
    for (t_object* o : listeners)
        if (o && zgetfn(o, S(selector)))
            object_method(o, S(selector), box->getObject());
}

}  // namespace

void PatcherComponent::mouseEnter(const juce::MouseEvent&)
{
    BoxComponent* box = nullptr;
    PatcherComponent* outer = nullptr;
    if (!enclosing_box(this, &box, &outer))
        return;
    // A listener may delete the box while it handles the message, so the guard is asked before the
    // annotation is shown. That happens only when the outer canvas is locked.
    juce::Component::SafePointer<BoxComponent> guard(box);
    tell_box_listeners(outer, box, "boxmouseenter");
    if (guard && outer->getLocked())
        box->showAnnotation();
}

void PatcherComponent::mouseExit(const juce::MouseEvent&)
{
    BoxComponent* box = nullptr;
    PatcherComponent* outer = nullptr;
    if (!enclosing_box(this, &box, &outer))
        return;
    juce::Component::SafePointer<BoxComponent> guard(box);
    tell_box_listeners(outer, box, "boxmouseleave");
    // The annotation is cleared whether or not the outer canvas is locked, so one shown earlier
    // does not stay after the lock state has changed.
    if (guard)
        box->clearAnnotation();
}

// ---- the standard listeners ----

// Each goes with its canvas; assistance, sizing, the probe and the cord
// listener are their own (inlet_assistance.h, snapping.h, signal_probe.h,
// cord_handles.h).
void patchercomponent_addstandardlisteners(PatcherComponent* c)
{
    c->addPatcherComponentListener(new AssistancePatcherComponentListener());
    c->addPatcherComponentListener(new SizingPatcherComponentListener(c));
    // The probe asks the canvas which cord the pointer is near.
    SignalProbePatcherComponentListener::s_mouseNearLine = [](PatcherComponent* canvas) {
        return canvas->getMouseNearLine();
    };
    c->addPatcherComponentListener(new SignalProbePatcherComponentListener(c));
    c->addPatcherComponentListener(new PatchlinePatcherComponentListener(c));
}
