// cord_editing.cpp: cords drawn, re-targeted and bent by mouse. The canvas's
// mouse routing (canvas_mouse.cpp) decides when; this does it, always
// through the patcher's controller, so each finished gesture is one undo
// step.

#include "view/cord_editing.h"

#include <algorithm>
#include <cmath>

#include "graphics/input_codes.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jpatcher_sets.h"
#include "kiv/jpatcher_stacking.h"
#include "kiv/jpatchercontroller.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "patcher/box_internal.h"
#include "patcher/patcher_internal.h"
#include "patcher/patcher_snap.h"
#include "view/cord_handles.h"
#include "view/patcher_component.h"

namespace {

// Turns mouse gestures into new, re-targeted and bent cords. A connection begins with a pending
// cord fixed at one box, its free end kept as a bend point; each move shifts that end and picks a
// target pin, and finishing connects the cord there or abandons it. Dragging a connection's handle
// sends several selected cords down the same road at once. The shared state is the canvas's
// cordEdit, where pending and recorded run in parallel, one original pin number per cord. Both
// outcomes end in cordedit_abandon, which resets this state and closes an open transaction.
t_symbol* S(const char* s) { return gensym(s); }

t_jpatchline* L(t_object* cord) { return reinterpret_cast<t_jpatchline*>(cord); }

t_object* view_of(PatcherComponent* c) { return c->view ? &c->view->ob : nullptr; }

long mods_of(const juce::MouseEvent& e) { return kiv_modifiers_from_juce_modifier_keys(e.mods, 0); }

juce::Point<double> to_canvas(PatcherComponent* c, juce::Point<int> w)
{
    double x = 0, y = 0;
    c->worldToCanvas(w.x, w.y, &x, &y);
    return {x, y};
}

// The distance between the pins 0 and 1 of a box, inlets or outlets.
bool pin_spacing(PatcherComponent* c, t_object* box, bool inlets, double* spacing)
{
    t_jbox* b = reinterpret_cast<t_jbox*>(box);
    long n = inlets ? jbox_numinlets(b) : jbox_numoutlets(b);
    // With fewer than two pins there is no distance to measure; the caller's value is then left
    // alone, as it is when a placement fails.
    if (n < 2)
        return false;
    t_rect r0{0, 0, 0, 0}, r1{0, 0, 0, 0};
    if (jbox_ioplacement(b, view_of(c), 0, &r0, nullptr, inlets ? 0 : 1) ||
        jbox_ioplacement(b, view_of(c), 1, &r1, nullptr, inlets ? 0 : 1))
        return false;
    *spacing = r1.x - r0.x;
    return true;
}

// The box a pending cord is fixed at.
t_object* fixed_box(t_object* cord)
{
    return L(cord)->box1 ? L(cord)->box1 : L(cord)->box2;
}

bool held_open(PatcherComponent* c) { return c->gestureState().transaction; }

void open_transaction(PatcherComponent* c, const char* name)
{
    // At most one transaction is open per gesture. The flag set below tells cordedit_abandon that
    // there is one to close.
    if (held_open(c) || !c->controller)
        return;
    jpatchercontroller_begintransaction_localized(c->controller, S(name));
    c->gestureState().transaction = true;
}

}  // namespace

t_object* cordedit_startconnecting(PatcherComponent* c, t_object* box, long index, bool outlet)
{
    CordEditState& s = c->cordEdit;
    if (!c->patcher || !box)
        return nullptr;
    // The arguments are the patcher, then box and pin of the outlet end, then of the inlet end.
    // The free end is null and -1: starting at outlet 2 gives patcher, box, 2, null, -1.
    t_atom a[5];
    atom_setobj(a, c->patcher);
    atom_setobj(a + 1, outlet ? box : nullptr);
    atom_setlong(a + 2, outlet ? index : -1);
    atom_setobj(a + 3, outlet ? nullptr : box);
    atom_setlong(a + 4, outlet ? -1 : index);
    auto* cord = (t_object*)object_new_typed(S("nobox"), S("jpatchline"), 5, a);
    if (!cord)
        return nullptr;
    s.fromOutlet = outlet;
    s.pending.push_back(cord);
    // Keeps recorded as long as pending. An ordinary connection does not use the value;
    // cordedit_dragconnection replaces it with the old pin number.
    s.recorded.push_back(-1);
    c->callListeners([c](PatcherComponentListener* l) { l->mouseConnectBegin(c); });
    jpatchline_set_straightthresh(cord, c->gesture().segmented ? 5 : 0);
    // No mouse event is passed in, so the pointer's present position is read from the desktop.
    auto screen = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
    juce::Point<int> w = c->getWorld()->getLocalPoint(nullptr, screen).roundToInt();
    // The free end must be inserted before it can be moved: cordedit_updateendpoint only sets an
    // existing bend point.
    cordedit_insertendpoint(c, cord, w);
    cordedit_updateendpoint(c, w);
    return cord;
}

void cordedit_insertendpoint(PatcherComponent* c, t_object* cord, juce::Point<int> w)
{
    if (!cord)
        return;
    auto p = to_canvas(c, w);
    t_atom a[3];
    // Bend points run from the outlet to the inlet, so the free end is the last one (-1) for a
    // cord drawn from an outlet and the first (0) for one drawn from an inlet.
    atom_setlong(a, c->cordEdit.fromOutlet ? -1 : 0);
    atom_setfloat(a + 1, p.x);
    atom_setfloat(a + 2, p.y);
    object_method_typed(cord, S("insertsegment"), 3, a, nullptr);
}

void cordedit_removelastpoint(PatcherComponent* c)
{
    CordEditState& s = c->cordEdit;
    if (s.pending.empty())
        return;
    t_object* cord = s.pending.front();
    long n = L(cord)->nummidpoints;
    // The free end is a bend point too: at least one placed besides it.
    if (n < 2)
        return;
    t_atom a;
    // Removes the neighbour of the free end. With three points drawn from an outlet, the free end
    // is 2 and point 1 goes; drawn from an inlet, the free end is 0 and point 1 goes again.
    atom_setlong(&a, s.fromOutlet ? n - 2 : 1);
    object_method_typed(cord, S("removesegment"), 1, &a, nullptr);
}

void cordedit_updateendpoint(PatcherComponent* c, juce::Point<int> w)
{
    CordEditState& s = c->cordEdit;
    if (s.pending.empty())
        return;
    auto p = to_canvas(c, w);
    for (size_t i = 0; i < s.pending.size(); i++) {
        t_object* cord = s.pending[i];
        t_object* box = nullptr;
        // The pin spacing comes from the box under the pointer, so the free ends spread to match a
        // possible target; away from any box it comes from the box the drag began at.
        if (auto* bc = dynamic_cast<BoxComponent*>(c->gesture().nearComponent))
            box = bc->getObject();
        else
            box = s.refBox;
        if (box) {
            double sp = 40;
            // A cord from an outlet looks for inlets, so their spacing is tried first, then that
            // of the outlets. If neither can be measured, 40 is used.
            if (!(s.fromOutlet && pin_spacing(c, box, true, &sp)) &&
                !pin_spacing(c, box, false, &sp))
                sp = 40;
            s.spacing = sp;
        }
        // Keeps re-targeted cords as far apart as their old pins were. With reference pin 1, old
        // pin 3 and spacing 20, this end lies 40 to the right of the pointer.
        double offset = s.retarget ? (double)(s.recorded[i] - s.refIndex) * s.spacing : 0;
        t_atom a[3];
        atom_setlong(a, s.fromOutlet ? -1 : 0);
        atom_setfloat(a + 1, p.x + offset);
        atom_setfloat(a + 2, p.y);
        t_atom rv;
        object_method_typed(cord, S("setmidpoint"), 3, a, &rv);
        if (s.move) {
            t_atom one;
            atom_setlong(&one, 1);
            object_method_typed(cord, S("straighten"), 1, &one, nullptr);
        }
    }
    // Runs once after all ends have moved, as the target has to suit all pending cords together.
    cordedit_updatehighlight(c, p.x, p.y);
}

void cordedit_updatehighlight(PatcherComponent* c, double x, double y)
{
    CordEditState& s = c->cordEdit;
    if (s.pending.empty() || !c->patcher)
        return;
    t_jpatchline* first = L(s.pending.front());
    // Pending cords are all fixed at the same kind of end, so the first one decides for them all.
    bool fromOutlet = first->box1 != nullptr;
    std::vector<t_atom> fixed(s.pending.size());
    for (size_t i = 0; i < s.pending.size(); i++)
        atom_setobj(&fixed[i], fixed_box(s.pending[i]));

    long count = 0;
    t_atom* boxes = nullptr;
    // The list starts with the patcher's boxes, and each step below narrows the same array and
    // lowers count. Once count is 0 the remaining steps are skipped.
    jpatcher_getboxes(c->patcher, &count, &boxes);
    // Segmented drawing needs the pointer almost on the box, a square of 2 by 2; otherwise a
    // square of 48 by 48 catches boxes nearby.
    double half = c->gesture().segmented ? 1 : 24;
    t_rect square{x - half, y - half, 2 * half, 2 * half};
    if (count > 0)
        jpatcher_rectintersectsboxrect(c->patcher, square, S("patching_rect"), &count, boxes);
    // A box that holds the fixed end of a pending cord is no target.
    if (count > 0)
        jpatcher_excludeboxes(c->patcher, (long)fixed.size(), fixed.data(), &count, boxes);
    // With the background locked, only boxes whose background attribute is 0 remain.
    if (count > 0 && jpatcher_get_bglocked(c->patcher)) {
        t_atom zero;
        atom_setlong(&zero, 0);
        jpatcher_queryattr(c->patcher, S("background"), 0, 0, 1, &zero, &count, boxes);
    }
    // Each pending cord filters in turn, so the boxes left over accept all of them.
    for (size_t i = 0; i < s.pending.size() && count > 0; i++) {
        t_jpatchline* l = L(s.pending[i]);
        if (fromOutlet)
            jpatcher_outletcanconnect(c->patcher, l->box1, l->outletnum, &count, boxes);
        else
            jpatcher_inletcanconnect(c->patcher, l->box2, l->inletnum, &count, boxes);
    }

    t_object* target = nullptr;
    long number = -1;
    if (count > 0) {
        t_object* nearest = nullptr;
        jpatcher_nearestbox(c->patcher, view_of(c), count, boxes, &nearest, x, y);
        if (nearest) {
            t_atom one;
            atom_setobj(&one, nearest);
            if (fromOutlet)
                jpatcher_nearestinlet(c->patcher, view_of(c), 1, x, y, &one, &target, &number);
            else
                jpatcher_nearestoutlet(c->patcher, view_of(c), 1, x, y, &one, &target, &number);
        }
        // Every pending cord must land: a spread that runs off the target's
        // pins, or a pin that refuses, lights nothing.
        for (size_t i = 0; target && i < s.pending.size(); i++) {
            t_jpatchline* l = L(s.pending[i]);
            // The pin for this cord keeps its old distance from the reference pin. With pin 2
            // nearest, old pin 0 and reference 1 it is pin 1; with pin 0 nearest it would be -1,
            // which drops the target.
            long n = number + (s.retarget ? s.recorded[i] - s.refIndex : 0);
            long out = fromOutlet ? l->outletnum : n;
            long in = fromOutlet ? n : l->inletnum;
            t_object* src = fromOutlet ? l->box1 : target;
            t_object* dst = fromOutlet ? target : l->box2;
            if (n < 0 || out < 0 || in < 0 ||
                !jbox_outletcanconnecttoinlet(reinterpret_cast<t_jbox*>(src),
                                              reinterpret_cast<t_jbox*>(dst), out, in)) {
                target = nullptr;
                number = -1;
            }
        }
    }
    // The array is freed whatever the filters left in it.
    if (boxes)
        sysmem_freeptr(boxes);
    BoxComponent* bc = target ? c->boxComponentFromBox(target) : nullptr;
    // Code 2 stands for an inlet and 3 for an outlet. cordedit_finish connects to what is noted
    // here, so the lit pin is the one that gets the cord.
    if (bc)
        c->updateMouseNearParameters(fromOutlet ? 2 : 3, bc, number);
    else
        c->updateMouseNearParameters(0, nullptr, 0);
}

t_object* cordedit_finish(PatcherComponent* c, const juce::MouseEvent& e)
{
    CordEditState& s = c->cordEdit;
    const CanvasGesture& g = c->gesture();
    auto* bc = dynamic_cast<BoxComponent*>(g.nearComponent);
    bool onPin = (g.nearCode == 2 || g.nearCode == 3) && bc;
    // A moved cord dropped on the pin it came from changes nothing. It is abandoned while still
    // pending, which cancels the transaction and brings the old cord back.
    bool backHome = s.move && s.handle && bc && bc->getObject() == s.refBox &&
                    g.nearIndex == s.refIndex;
    if (!onPin || backHome || s.pending.empty()) {
        cordedit_abandon(c);
        return nullptr;
    }
    t_object* target = bc->getObject();
    long nearIndex = g.nearIndex;
    bool outlet = s.fromOutlet;
    t_object* againBox = nullptr;
    long againIndex = -1;
    // With shift held, another cord starts from the same fixed pin afterwards. The pin is read
    // now, before the first cord leaves pending.
    if (e.mods.isShiftDown()) {
        t_jpatchline* l = L(s.pending.front());
        againBox = outlet ? l->box1 : l->box2;
        againIndex = outlet ? l->outletnum : l->inletnum;
    }
    bool repeat = againBox && againIndex >= 0;
    // The loop works on copies because each connected cord is erased from the shared lists.
    std::vector<t_object*> cords = s.pending;
    std::vector<long> recorded = s.recorded;
    for (size_t i = 0; i < cords.size(); i++) {
        t_object* cord = cords[i];
        long n = nearIndex + (s.retarget ? recorded[i] - s.refIndex : 0);
        if (!repeat)
            if (PatchlineComponent* lc = c->lineComponentFromLine(cord))
                c->lineSelection.addToSelection(lc);
        // The bend point that stood for the free end must go before the real pin takes its place,
        // or the finished cord would keep an extra bend there.
        t_atom a;
        atom_setlong(&a, outlet ? -1 : 0);
        object_method_typed(cord, S("removesegment"), 1, &a, nullptr);
        long err = c->controller ? jpatchercontroller_completeconnection(c->controller, cord,
                                                                           target, n)
                                 : -1;
        // A cord that could not connect stays pending and is freed below,
        // never left in the patcher with an open end.
        if (err == 0) {
            auto at = std::find(s.pending.begin(), s.pending.end(), cord);
            if (at != s.pending.end()) {
                s.recorded.erase(s.recorded.begin() + (at - s.pending.begin()));
                s.pending.erase(at);
            }
        }
    }
    // Also the normal ending. If all cords connected, pending is empty and the transaction is
    // kept; a moved cord that failed is still pending, so the whole move is cancelled.
    cordedit_abandon(c);
    if (!repeat)
        return nullptr;
    // Set before starting the next cord, which reads it for its straightening threshold and for
    // the size of the target square.
    c->gestureState().segmented = true;
    return cordedit_startconnecting(c, againBox, againIndex, outlet);
}

void cordedit_abandon(PatcherComponent* c)
{
    CordEditState& s = c->cordEdit;
    bool hadPending = !s.pending.empty();
    std::vector<t_object*> cords;
    // The list is emptied before the cords are freed, so code that runs meanwhile finds no dead
    // cord in it.
    cords.swap(s.pending);
    s.recorded.clear();
    for (t_object* cord : cords)
        object_free(cord);
    c->callListeners([c](PatcherComponentListener* l) { l->mouseConnectEnd(c); });
    CanvasGesture& g = c->gestureState();
    if (g.transaction && c->controller) {
        jpatchercontroller_setpatcherview(c->controller, view_of(c));
        // A re-targeting dropped where it began puts the old cords back.
        if (!hadPending || !s.move)
            jpatchercontroller_endtransaction(c->controller);
        else
            jpatchercontroller_canceltransaction(c->controller);
        jpatchercontroller_setpatcherview(c->controller, nullptr);
        g.transaction = false;
    }
    s.retarget = false;
    s.move = false;
    s.refBox = nullptr;
    s.refIndex = -1;
    s.spacing = 0;
    s.handle = nullptr;
}

void cordedit_clickonline(PatcherComponent* c, const juce::MouseEvent& e, PatchlineComponent* lc,
                          long segment)
{
    CanvasGesture& g = c->gestureState();
    long mods = mods_of(e);
    g.hitCode = 5;
    g.hitIndex = segment;
    g.downModifiers = e.mods;
    g.clickedItem = lc;
    // A listener may delete the cord component, and lc must not be used after that.
    juce::Component::SafePointer<PatchlineComponent> guard(lc);
    c->callListeners([c](PatcherComponentListener* l) { l->mouseDownOverLine(c); });
    if (!guard)
        return;
    t_object* cord = lc->getObject();
    // Segment k begins at bend point k - 1, so a command-click on segment 2 removes point 1.
    // Segment 0 begins at the outlet and has no point to remove.
    if ((mods & kivmod_command) && segment > 0) {
        if (c->controller)
            jpatchercontroller_removesegment(c->controller, cord, segment - 1);
        return;
    }
    if (mods & kivmod_shift) {
        if (lc->isSelected())
            c->lineSelection.deselect(lc);
        else
            c->lineSelection.addToSelection(lc);
        return;
    }
    // Clicking an unselected cord replaces the whole selection, boxes included. A selected cord
    // leaves it as it is, so several cords can be dragged together.
    if (!lc->isSelected()) {
        c->lineSelection.deselectAll();
        c->boxSelection.deselectAll();
    }
    c->lineSelection.addToSelection(lc);
    if (mods & kivmod_contextclick)
        return;
    // Only a segment between two bend points can be dragged, as the outer ones hang on a pin. With
    // three points the segments are 0 to 3, and 1 and 2 can move.
    if (segment > 0 && segment < (long)jpatchline_get_nummidpoints(cord)) {
        g.draggedLine = lc;
        g.draggedSegment = segment;
        open_transaction(c, "movesegment");
        c->cordEdit.firstMove = true;
    }
}

void cordedit_dragsegment(PatcherComponent* c, const juce::MouseEvent& e)
{
    CanvasGesture& g = c->gestureState();
    PatchlineComponent* lc = g.draggedLine;
    if (!lc || !c->controller)
        return;
    c->setBoundsPending();
    juce::Point<int> p = e.getEventRelativeTo(c->getWorld()).getPosition();
    double z = c->getZoomFactor();
    // The distance is measured in world pixels and divided by the zoom: 10 pixels at zoom 2 move
    // the segment by 5.
    double dx = (p.x - g.lastPoint.x) / z, dy = (p.y - g.lastPoint.y) / z;
    // The flag marks the first step of a drag; it is cleared after this call, and
    // cordedit_clickonline sets it for the next drag.
    jpatchercontroller_movesegment(c->controller, lc->getObject(), c->cordEdit.firstMove ? 1 : 0,
                                   g.draggedSegment, dx, dy);
    c->cordEdit.firstMove = false;
    g.lastPoint = p;
}

void cordedit_dragconnection(PatcherComponent* c, const juce::MouseEvent& e)
{
    CordEditState& s = c->cordEdit;
    PatchlineHandleComponent* h = s.activeHandle.getComponent();
    // Once retarget is set, further drag events stop here, so the cords are set up only once per
    // gesture.
    if (s.retarget || !h || !h->getCord())
        return;
    bool inletEnd = !h->isOutletEnd();
    s.refBox = h->getBox();
    s.refIndex = h->getIndex();
    s.handle = h;
    s.retarget = true;
    // With alt held the old cords stay and copies are dragged; otherwise the old ones are
    // replaced.
    s.move = !e.mods.isAltDown();
    s.spacing = 0;
    c->gestureState().segmented = false;
    open_transaction(c, s.move ? "moveconnection" : "dupconnection");

    juce::Point<int> w = e.getEventRelativeTo(c->getWorld()).getPosition();
    auto p = to_canvas(c, w);
    // The selection is copied first because the loop changes it. The guards skip a cord component
    // that disappears meanwhile.
    std::vector<PatchlineComponent*> selected;
    for (int i = 0; i < c->lineSelection.getNumSelected(); i++)
        if (auto* lc = dynamic_cast<PatchlineComponent*>(c->lineSelection.getSelectedItem(i)))
            selected.push_back(lc);
    std::vector<t_atom> removed;
    std::vector<juce::Component::SafePointer<PatchlineComponent>> guards(selected.begin(),
                                                                        selected.end());
    for (auto& guard : guards) {
        PatchlineComponent* lc = guard.getComponent();
        if (!lc)
            continue;
        t_object* old = lc->getObject();
        t_jpatchline* l = L(old);
        // Of the selected cords, only those attached to the dragged end's box take part.
        if ((inletEnd ? l->box2 : l->box1) != s.refBox)
            continue;
        t_object* farBox = inletEnd ? l->box1 : l->box2;
        long farNum = inletEnd ? l->outletnum : l->inletnum;
        long number = inletEnd ? l->inletnum : l->outletnum;
        t_symbol* type = jpatchline_gettype(l);
        t_jrgba colour = l->color;
        bool owncolour = l->owncolor != 0;
        char disabled = l->disabled, hidden = l->hidden;
        long tapid = l->wiretapid, tapflags = l->wiretapflags;
        std::vector<double> mids(l->midpoints, l->midpoints + 2 * l->nummidpoints);
        if (s.move) {
            t_atom a;
            atom_setobj(&a, old);
            removed.push_back(a);
        } else {
            c->lineSelection.deselectAll();
        }
        // The new cord is fixed at the far end of the old one. Dragging the inlet end therefore
        // starts it from the outlet.
        t_object* cord = cordedit_startconnecting(c, farBox, farNum, inletEnd);
        if (!cord)
            continue;
        // Overwrites the -1 that cordedit_startconnecting has just added for this cord.
        s.recorded.back() = number;
        if (PatchlineComponent* nc = c->lineComponentFromLine(cord)) {
            c->lineSelection.addToSelection(nc);
            // The handle follows the cord that replaces its own, before the old one is removed.
            if (number == s.refIndex)
                if (auto* hh = s.handle.getComponent())
                    hh->moveHandleToPatchline(nc);
        }
        if (type)
            object_attr_setsym(cord, S("defpaintmethod"), type);
        // Only a colour set on the cord itself is copied, so the others go on following the
        // default.
        if (owncolour) {
            t_atom col[4];
            atom_setfloat(col, colour.red);
            atom_setfloat(col + 1, colour.green);
            atom_setfloat(col + 2, colour.blue);
            atom_setfloat(col + 3, colour.alpha);
            object_attr_setvalueof(cord, S("color"), 4, col);
        }
        object_attr_setchar(cord, S("hidden"), hidden);
        // A watchpoint moves along with its cord but is not duplicated.
        if (s.move && tapflags)
            object_method(cord, S("addwiretap"), (void*)(t_ptr_int)tapid,
                          (void*)(t_ptr_int)tapflags);
        if (disabled)
            object_attr_setchar(cord, S("disabled"), 1);
        // Setting the attribute replaces the whole list, including the free end already inserted,
        // so that end is added again. An old bend at (10,20) with the inlet end dragged to (50,60)
        // gives 10 20 50 60.
        if (s.move && !mids.empty()) {
            // The free end is the new first (outlet end dragged) or last
            // point; the old bend points keep their places.
            std::vector<t_atom> pts;
            auto add = [&pts](double x, double y) {
                t_atom a[2];
                atom_setfloat(a, x);
                atom_setfloat(a + 1, y);
                pts.push_back(a[0]);
                pts.push_back(a[1]);
            };
            if (!inletEnd)
                add(p.x, p.y);
            for (size_t k = 0; k + 1 < mids.size(); k += 2)
                add(mids[k], mids[k + 1]);
            if (inletEnd)
                add(p.x, p.y);
            object_attr_setvalueof(cord, S("midpoints"), (long)pts.size(), pts.data());
        }
        // The first placement was made before the old pin number was recorded, so the end is
        // placed again with its proper offset.
        cordedit_updateendpoint(c, w);
    }
    // The old cords go last and in one call, after their properties have been read. This happens
    // inside the transaction, so cancelling it restores them.
    if (s.move && !removed.empty() && c->controller)
        jpatchercontroller_removelines(c->controller, (long)removed.size(), removed.data());
}

void cordedit_lockedmousemove(PatcherComponent* c, const juce::MouseEvent& e)
{
    long seg = 0;
    PatchlineComponent* lc = c->getPatchLineForMouseEvent(e, &seg);
    if (!lc)
        return;
    PatchlineDeleterComponent* d = corddeleter_current(c);
    // A deleter already shown for this cord stays where it is instead of following the pointer.
    if (d && d->getCord() == lc)
        return;
    corddeleter_show(c, lc, e.getEventRelativeTo(c->getWorld()).getPosition());
}
