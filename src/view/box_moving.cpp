// box_moving.cpp: moving and sizing boxes on a canvas. Each operation has a
// begin step that records where the boxes started, update steps that place
// them at a distance measured from that start (so rounding never adds up
// over a long drag), and an end step; the whole is one undo step. The
// listeners hear every step, which is where snapping happens. Dragging
// outside the visible area scrolls the canvas.

#include "view/box_moving.h"

#include <algorithm>
#include <cmath>

#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jpatcher_sets.h"
#include "kiv/jpatchercontroller.h"
#include "kiv/jpatchline.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"
#include "patcher/box_internal.h"
#include "toolkit/utf8_text.h"
#include "view/canvas_drops.h"
#include "view/patcher_component.h"
#include "view/patcherview_geometry.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

const juce::Identifier kStartX("start_x"), kStartY("start_y"), kStartWidth("start_width"),
    kStartHeight("start_height"), kStartFontsize("start_fontsize");

// The rectangle the canvas shows now: start values are recorded from it, and sizing changes only
// this one.
t_symbol* mode_rect(PatcherComponent* c)
{
    return S(c->getPresentation() ? "presentation_rect" : "patching_rect");
}

bool shift_now() { return juce::ModifierKeys::currentModifiers.isShiftDown(); }

// A start property, or the present value when the begin step left none.
double start_of(BoxComponent* bc, const juce::Identifier& name, double present)
{
    // Lets an update step work for a box without a recorded start: the distance then counts from
    // where the box is now.
    const juce::var* v = bc->getProperties().getVarPointer(name);
    return v ? (double)*v : present;
}

// The box objects of the operation, for the drag-over badges.
std::vector<t_object*> current_objects(PatcherComponent* c)
{
    std::vector<t_object*> v;
    for (auto& bc : c->currentBoxes())
        if (bc)
            v.push_back(bc->getObject());
    return v;
}

// The flag marks a transaction the gesture holds, so a second begin joins it instead of nesting
// another. Without a controller it stays false, and finishMoveOrSizeObjects() has nothing to end.
void open_transaction(PatcherComponent* c, CanvasGesture& g, const char* name, bool localized)
{
    if (g.transaction || !c->controller)
        return;
    if (localized)
        jpatchercontroller_begintransaction_localized(c->controller, S(name));
    else
        jpatchercontroller_begintransaction(c->controller, name);
    g.transaction = true;
}

}  // namespace

// Modes run clockwise from the top left corner: even ones are corners, odd ones sides. The
// rectangle is made to keep the proportions of o, and the edges passed in are changed in place. A
// start without width or height has no ratio to keep and would divide by zero, so the edges stay
// as they are.
void constrainAspectRatio(long mode, double* left, double* top, double* right, double* bottom,
                          const t_rect& o)
{
    if (mode < 0 || mode > 7 || o.width == 0 || o.height == 0)
        return;
    double& l = *left;
    double& t = *top;
    double& r = *right;
    double& b = *bottom;
    switch (mode) {
    case 1:
    case 5: {
        // Dragging the top or bottom edge sets the height; the width follows and is spread evenly
        // on both sides of the start rectangle.
        double dw = (b - t) * o.width / o.height - o.width;
        l = o.x - dw / 2;
        r = o.x + o.width + dw / 2;
        break;
    }
    case 3:
    case 7: {
        // Dragging a side sets the width and the height follows, half above and half below. A 100
        // by 50 start pulled to 120 wide gives dh = 120 * 50 / 100 - 50 = 10, so top and bottom
        // each move out by 5.
        double dh = (r - l) * o.height / o.width - o.height;
        t = o.y - dh / 2;
        b = o.y + o.height + dh / 2;
        break;
    }
    case 0:
        // At a corner the side that grew more in proportion leads, and the opposite corner stays
        // put. With a 100 by 50 start at 0, 0 and both edges pulled out by 10, the test gives 10 *
        // 50 - 100 * 10 = -500: height leads, and l becomes 100 - 60 * 2 = -20, for 120 by 60. The
        // other corners make the same comparison with their own edges.
        if ((o.x - l) * o.height + o.width * (t - o.y) < 0)
            l = r - (b - t) * o.width / o.height;
        else
            t = b - (r - l) * o.height / o.width;
        break;
    case 2:
        if ((t - o.y - o.height) * o.width + o.height * (r - o.x) < 0)
            r = l + (b - t) * o.width / o.height;
        else
            t = b - (r - l) * o.height / o.width;
        break;
    case 4:
        if ((o.x - r) * o.height + o.width * (b - o.y) > 0)
            r = l + (b - t) * o.width / o.height;
        else
            b = t + (r - l) * o.height / o.width;
        break;
    case 6:
        if ((b - o.y - o.height) * o.width + o.height * (l - o.x) > 0)
            l = r - (b - t) * o.width / o.height;
        else
            b = t + (r - l) * o.height / o.width;
        break;
    default: break;
    }
}

// ---- the operation's boxes ----

namespace {

// Through the controller, so that the change joins the gesture's undo step;
// directly when the view has none.
void set_box_rect(t_object* controller, t_object* box, t_symbol* kind, t_rect* r)
{
    if (controller)
        jpatchercontroller_setboxrect(controller, 0, box, kind, r);
    else
        jbox_set_rect_for_sym(box, kind, r);
}

// Records the start rectangles of the named boxes shown here, last to first.
void take_boxes(PatcherComponent* c, std::vector<juce::Component::SafePointer<BoxComponent>>& to,
                long count, t_atom* boxes)
{
    // The list may end up shorter than count: a box with no component here, or whose rectangle
    // can't be read, is left out. It holds safe pointers, so a box deleted during the gesture
    // turns null, which is why the loops over it test each entry.
    to.clear();
    t_symbol* kind = mode_rect(c);
    for (long i = count; i-- > 0;) {
        t_object* box = c->patcher ? jpatcher_boxfromatom(c->patcher, boxes + i) : nullptr;
        BoxComponent* bc = box ? c->boxComponentFromBox(box) : nullptr;
        t_rect r;
        if (!bc || jbox_get_rect_for_sym(box, kind, &r))
            continue;
        auto& props = bc->getProperties();
        props.set(kStartX, r.x);
        props.set(kStartY, r.y);
        props.set(kStartWidth, r.width);
        props.set(kStartHeight, r.height);
        // Zero means the font size has not been touched; sizeBoxes() records the real one when it
        // first scales the font.
        props.set(kStartFontsize, 0.0);
        to.push_back(bc);
    }
}

}  // namespace

// With a count of 0 the array is allocated here and the caller frees it with sysmem_freeptr();
// with no boxes left it is null and the call still succeeds. A nonzero count is the room in the
// caller's own array, and too little room is an error.
t_kiv_err PatcherComponent::getCurrentBoxes(long* count, t_atom** atoms)
{
    if (!count || !atoms)
        return -1;
    long n = 0;
    for (auto& bc : currentBoxes_)
        if (bc)
            n++;
    if (*count == 0) {
        *atoms = n ? (t_atom*)sysmem_newptr(n * (long)sizeof(t_atom)) : nullptr;
        if (n && !*atoms)
            return -1;
        *count = n;
    } else if (*count < n || !*atoms) {
        return -1;
    }
    long i = 0;
    for (auto& bc : currentBoxes_)
        if (bc)
            atom_setobj(*atoms + i++, bc->getObject());
    return 0;
}

// ---- moving ----

void PatcherComponent::beginMoveBoxes(long count, t_atom* boxes, const char* verb,
                                      bool mouseDriven)
{
    CanvasGesture& g = gesture_;
    if (g.moving) {
        endMoveBoxes();
        return;
    }
    // The undo name joins the verb and a translated noun, or the plain key when the lookup finds
    // none: "Move" with three boxes then gives "Move boxes". A transaction that is already open
    // keeps its name.
    if (!g.transaction && controller) {
        const char* noun = nullptr;
        t_symbol* key = S(count < 2 ? "box" : "boxes");
        localize_lookupstring(S("things"), key, &noun);
        juce::String name = utf8_string(verb) + " " + utf8_string(noun ? noun : key->name);
        open_transaction(this, g, name.toRawUTF8(), false);
    }
    // Has to come after the transaction is opened and before the first box moves, so that the undo
    // step holds the old rectangles.
    if (controller && count > 0)
        jpatchercontroller_saveboxrects(controller, mode_rect(this), count, boxes);
    take_boxes(this, currentBoxes_, count, boxes);
    g.moving = true;
    firstMove_ = true;
    callListeners([this, mouseDriven](PatcherComponentListener* l) {
        l->moveBoxBegin(this, mouseDriven);
    });
    if (view)
        object_notify(view, S("startmoveboxes"), nullptr);
    boundsAtEnd_ = true;
}

void PatcherComponent::beginMoveSelectedBoxes(bool mouseDriven)
{
    long count = 0;
    t_atom* atoms = nullptr;
    if (getSelectedBoxes(&count, &atoms) || !count)
        return;
    beginMoveBoxes(count, atoms, str_tr("Move"), mouseDriven);
    // The atoms are needed only during the begin step; take_boxes() has turned them into component
    // pointers by now.
    sysmem_freeptr(atoms);
}

void PatcherComponent::moveBoxes(double dx, double dy)
{
    CanvasGesture& g = gesture_;
    if (!g.moving || currentBoxes_.empty() || !patcher)
        return;
    // After a duplication both rectangles are moved, whichever of them the canvas shows; otherwise
    // only the shown one is.
    bool presentation = getPresentation();
    bool patching = g.duplicated || !presentation;
    bool present = g.duplicated || presentation;
    if (shift_now()) {
        // Shift holds the move to one axis until the lesser distance passes 9. A move of 4, 30
        // becomes 0, 30 and one of 30, 4 becomes 30, 0, while 30, 12 is kept whole. Equal small
        // distances keep the horizontal one.
        long ix = (long)dx, iy = (long)dy;
        if (std::labs(iy) > std::labs(ix) && std::labs(ix) <= 9)
            dx = 0;
        else if (std::labs(iy) <= 9)
            dy = 0;
    }
    // One box stands for the whole group when the patch cords follow: its patching position is
    // read before this step and again after the listeners have run.
    BoxComponent* first = currentBoxes_.front().getComponent();
    t_rect firstBefore{0, 0, 0, 0};
    bool haveFirst = patching && first &&
                     !jbox_get_rect_for_sym(first->getObject(), S("patching_rect"), &firstBefore);
    jpatcher_beginbulkupdate(patcher);
    for (auto& sp : currentBoxes_) {
        BoxComponent* bc = sp.getComponent();
        if (!bc)
            continue;
        t_object* box = bc->getObject();
        for (int k = 0; k < 2; k++) {
            if ((k == 0 && !patching) || (k == 1 && !present))
                continue;
            t_symbol* kind = S(k == 0 ? "patching_rect" : "presentation_rect");
            t_rect r;
            if (jbox_get_rect_for_sym(box, kind, &r))
                continue;
            // With a start at 100, updates of 7 and then 12 put the box at 107 and then 112, not
            // at 119.
            r.x = start_of(bc, kStartX, r.x) + dx;
            r.y = start_of(bc, kStartY, r.y) + dy;
            set_box_rect(controller, box, kind, &r);
        }
    }
    jpatcher_finishbulkupdate(patcher);
    // The listeners may still shift the boxes, so they have to run before the distance for the
    // cords is measured below.
    callListeners([this](PatcherComponentListener* l) { l->movedBox(this); });
    // Cords have no recorded start, so unlike the boxes they move by what this one step added.
    // Taking that from the first box's real change, not from dx and dy, keeps them in line with
    // snapped boxes.
    if (patching && haveFirst && first) {
        long n = 0;
        t_atom* atoms = nullptr;
        if (!getCurrentBoxes(&n, &atoms) && n) {
            long lines = 0;
            t_atom* cords = nullptr;
            if (!jpatcher_getfullyconnectedlines(patcher, n, atoms, &lines, &cords) && lines) {
                // Saved once per gesture, before the first shift: saving on later updates would
                // record midpoints that have already moved.
                if (firstMove_ && controller)
                    jpatchercontroller_savelinemidpoints(controller, lines, cords);
                t_rect after;
                if (!jbox_get_rect_for_sym(first->getObject(), S("patching_rect"), &after) &&
                    controller)
                    jpatchercontroller_movelines(controller, 0, lines, cords,
                                                 after.x - firstBefore.x, after.y - firstBefore.y);
            }
            if (cords)
                sysmem_freeptr(cords);
        }
        if (atoms)
            sysmem_freeptr(atoms);
    }
    firstMove_ = false;
    canvasdrops_updatefeedback(this, current_objects(this), true, false);
}

void PatcherComponent::endMoveBoxes()
{
    CanvasGesture& g = gesture_;
    if (g.moving) {
        // Listeners hear the end while the move still counts as running and the start properties
        // and transaction are still there, so a last change they make through the controller joins
        // the same undo step.
        callListeners([this](PatcherComponentListener* l) { l->moveBoxEnd(this); });
        g.moving = false;
    }
    if (view)
        object_notify(view, S("endmoveboxes"), nullptr);
    canvasdrops_updatefeedback(this, current_objects(this), false, true);
    finishMoveOrSizeObjects();
}

// ---- sizing ----

void PatcherComponent::beginSizeBoxes(long count, t_atom* boxes, bool mouseDriven, long mode)
{
    CanvasGesture& g = gesture_;
    if (g.sizing)
        endSizeBoxes();
    // Opened before the rectangles are saved, for the same reason as in beginMoveBoxes().
    open_transaction(this, g, count < 2 ? "sizebox" : "sizeboxes", true);
    if (controller && count > 0)
        jpatchercontroller_saveboxrects(controller, mode_rect(this), count, boxes);
    take_boxes(this, currentBoxes_, count, boxes);
    g.sizing = true;
    sizingMode_ = mode;
    boundsAtEnd_ = true;
    callListeners([this, mouseDriven](PatcherComponentListener* l) {
        l->sizeBoxBegin(this, mouseDriven);
    });
}

void PatcherComponent::beginSizeSelectedBoxes(bool mouseDriven, long mode)
{
    long count = 0;
    t_atom* atoms = nullptr;
    if (getSelectedBoxes(&count, &atoms) || !count)
        return;
    beginSizeBoxes(count, atoms, mouseDriven, mode);
    sysmem_freeptr(atoms);
}

void PatcherComponent::sizeBoxes(double dx, double dy)
{
    CanvasGesture& g = gesture_;
    if (!g.sizing || !patcher)
        return;
    const long mode = sizingMode_;
    const bool shift = shift_now();
    t_symbol* kind = mode_rect(this);
    jpatcher_beginbulkupdate(patcher);
    for (auto& sp : currentBoxes_) {
        BoxComponent* bc = sp.getComponent();
        if (!bc)
            continue;
        t_object* box = bc->getObject();
        // A box that may not grow keeps its rectangle, though others in the same selection are
        // sized.
        if (jbox_get_nogrow(box))
            continue;
        t_rect now;
        if (jbox_get_rect_for_sym(box, kind, &now))
            continue;
        const t_rect start{start_of(bc, kStartX, now.x), start_of(bc, kStartY, now.y),
                           start_of(bc, kStartWidth, now.width),
                           start_of(bc, kStartHeight, now.height)};
        // A box with growy alone keeps its proportions even without shift; one with growboth sizes
        // freely. With neither, only the width changes, unless shift scales the font.
        bool growy = jbox_get_growy(box) != 0, growboth = jbox_get_growboth(box) != 0;
        bool canHeight = growy || growboth;
        bool aspect = shift || (growy && !growboth);
        // Each box corrects its own edges: one box's limits never move another.
        double dl = sizingmode_left(mode) ? dx : 0, dr = sizingmode_right(mode) ? dx : 0;
        double dt = sizingmode_top(mode) ? dy : 0, db = sizingmode_bottom(mode) ? dy : 0;
        bool scaleFont = false;
        t_rect r = now;
        // The first pass tries the mouse's distance and the second repeats it with the distances
        // corrected by what jbox_checksize() allowed. Two passes are the limit, so the loop ends
        // even if the box goes on changing the size; the last checked rectangle is used.
        for (int pass = 0; pass < 2; pass++) {
            double l = start.x + dl, t = start.y + dt;
            double rt = start.x + start.width + dr, b = start.y + start.height + db;
            if (aspect)
                constrainAspectRatio(mode, &l, &t, &rt, &b, start);
            r = t_rect{l, t, rt - l, b - t};
            if (!canHeight) {
                // Shift has made the rectangle keep its proportions already, so it goes on as it
                // is, height included, and the size check is skipped.
                if (shift && object_attr_get(box, S("fontsize")) != nullptr) {
                    scaleFont = true;
                    break;
                }
                r.y = start.y;
                r.height = start.height;
            }
            t_rect checked = r;
            jbox_checksize(reinterpret_cast<t_jbox*>(box), kind, &checked);
            bool again = false;
            if (checked.width != r.width) {
                // The correction goes to the dragged edge so that the other one holds. Take a box
                // from 0 to 100 with its left edge dragged by 90: it is 10 wide, and if the check
                // asks for 20, dl drops to 80 and the second pass gives 80 to 100. Using the
                // checked width at once would push the right edge to 110.
                if (sizingmode_left(mode))
                    dl -= checked.width - r.width;
                else
                    dr += checked.width - r.width;
                again = true;
            }
            if (checked.height != r.height) {
                // Modes 0 to 2 drag the top edge and take the correction there; the others, plain
                // side drags included, take it at the bottom.
                if (mode > 2)
                    db += checked.height - r.height;
                else
                    dt -= checked.height - r.height;
                again = true;
            }
            r = checked;
            if (!again)
                break;
        }
        auto& props = bc->getProperties();
        double startFont = (double)props.getWithDefault(kStartFontsize, 0.0);
        if (scaleFont) {
            // Runs once per box and gesture, before the first scaling, so that the start size can
            // be put back and undo has the old value.
            if (startFont == 0) {
                props.set(kStartFontsize, jbox_get_fontsize(box));
                if (controller) {
                    t_atom a;
                    atom_setobj(&a, box);
                    jpatchercontroller_saveattr(controller,
                                                jpatchercontroller_toptransaction(controller), 1,
                                                &a, S("fontsize"));
                }
            }
            jbox_setrect_scalefontsize(reinterpret_cast<t_jbox*>(box), kind, &r);
        } else {
            // Shift was let go during the drag: the font returns to its start size before the box
            // is sized by width alone.
            if (startFont > 0)
                jbox_set_fontsize(box, startFont);
            set_box_rect(controller, box, kind, &r);
        }
    }
    jpatcher_finishbulkupdate(patcher);
    callListeners([this](PatcherComponentListener* l) { l->sizedBox(this); });
    canvasdrops_updatefeedback(this, current_objects(this), true, false);
}

void PatcherComponent::endSizeBoxes()
{
    CanvasGesture& g = gesture_;
    if (g.sizing) {
        callListeners([this](PatcherComponentListener* l) { l->sizeBoxEnd(this); });
        g.sizing = false;
        sizingMode_ = kSizingNone;
    }
    canvasdrops_updatefeedback(this, current_objects(this), false, true);
    finishMoveOrSizeObjects();
}

void PatcherComponent::finishMoveOrSizeObjects()
{
    // The span has to be taken first, while the list still names the boxes; it decides at the end
    // whether the canvas scrolls.
    long n = 0;
    t_atom* atoms = nullptr;
    t_rect span{0, 0, 0, 0};
    if (!getCurrentBoxes(&n, &atoms) && n && patcher)
        jpatcher_boxspan(patcher, view ? &view->ob : nullptr, n, atoms, &span);
    if (atoms)
        sysmem_freeptr(atoms);
    // Start values left behind would be taken by start_of() as the start of a later gesture.
    for (auto& bc : currentBoxes_)
        if (bc)
            for (auto* id : {&kStartX, &kStartY, &kStartWidth, &kStartHeight, &kStartFontsize})
                bc->getProperties().remove(*id);
    bool had = !currentBoxes_.empty() && n > 0;
    currentBoxes_.clear();
    if (gesture_.transaction && controller)
        jpatchercontroller_endtransaction(controller);
    gesture_.transaction = false;
    boundsAtEnd_ = false;
    if (!had || !view)
        return;
    t_rect visible{0, 0, 0, 0};
    patcherview_getvisiblecanvasrect(view, &visible);
    // Touching edges don't count as meeting: with 0 to 500 visible, a span that starts at 500 is
    // out of view and gets scrolled to.
    bool meets = span.x < visible.x + visible.width && visible.x < span.x + span.width &&
                 span.y < visible.y + visible.height && visible.y < span.y + span.height;
    if (meets)
        doUpdateBounds();
    else
        scrollViewportToShow(&span, true);
}

// ---- drags from the canvas's mouse routing ----

void boxmoving_dragmove(PatcherComponent* c, double dx, double dy)
{
    // The first drag event begins the move and later ones only update it, so dx and dy have to be
    // measured from the start of the drag. With nothing selected no move begins, and moveBoxes()
    // returns at once.
    if (!c->isMovingBoxes())
        c->beginMoveSelectedBoxes(true);
    c->moveBoxes(dx, dy);
}

void boxmoving_dragsize(PatcherComponent* c, long mode, double dx, double dy)
{
    if (!c->isSizingBoxes()) {
        // Text editing's box goes first once editing lands; the selection until then.
        if (BoxComponent* edit = c->getCurrentEditBox()) {
            t_atom a;
            atom_setobj(&a, edit->getObject());
            c->beginSizeBoxes(1, &a, true, mode);
        } else {
            c->beginSizeSelectedBoxes(true, mode);
        }
    }
    c->sizeBoxes(dx, dy);
}

// ---- arrow keys ----

bool boxmoving_nudge(PatcherComponent* c, const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    double ux = 0, uy = 0;
    if (code == juce::KeyPress::upKey)
        uy = -1;
    else if (code == juce::KeyPress::downKey)
        uy = 1;
    else if (code == juce::KeyPress::leftKey)
        ux = -1;
    else if (code == juce::KeyPress::rightKey)
        ux = 1;
    else
        return false;
    // While a drag is moving boxes the key is refused, since a begin step would end that drag.
    if (!c->boxSelection.getNumSelected() || c->isMovingBoxes())
        return false;
    double gx = 1, gy = 1;
    bool gridsnap = c->view && c->view->gridsnap;
    // Shift reverses the grid setting: with snapping on, a plain arrow moves by a grid step and
    // shift by 1; with it off, the other way round. The shift rule in moveBoxes() does no harm
    // here, as one distance is always 0.
    if (gridsnap != key.getModifiers().isShiftDown() && c->patcher)
        jpatcher_get_gridsize(c->patcher, &gx, &gy);
    // Begin, one update and end make each key press an undo step of its own.
    c->beginMoveSelectedBoxes(false);
    c->moveBoxes(ux * gx, uy * gy);
    c->endMoveBoxes();
    return true;
}

// ---- scrolling while dragging ----

void PatcherComponent::handleDragAutoScroll(const juce::MouseEvent& e)
{
    PatcherViewport* vp = viewport_;
    juce::Component* content = vp ? vp->getViewedComponent() : nullptr;
    if (!content)
        return;
    juce::Point<int> p = e.getEventRelativeTo(vp).getPosition();
    int vw = vp->getMaximumVisibleWidth(), vh = vp->getMaximumVisibleHeight();
    if (p.x > 0 && p.x < vw && p.y > 0 && p.y < vh)
        return;
    // The toolkit's own repeat runs on its timers; ours steps with the view
    // clock, so the scroll goes on while the mouse stands still outside.
    if (!autoScrollTimer_)
        autoScrollTimer_ = std::make_unique<ViewCallbackTimer>([this] {
            // The repeated mouse event is meant to come back here through the drag routing and
            // scroll one step further. Once the button is up the timer stops itself.
            auto src = juce::Desktop::getInstance().getMainMouseSource();
            if (src.isDragging())
                src.triggerFakeMove();
            else
                autoScrollTimer_->stopTimer();
        });
    if (!autoScrollTimer_->isTimerRunning())
        autoScrollTimer_->startTimer(50);
    // How far the mouse is past the edge: negative to the left or above, positive to the right or
    // below, 0 within.
    auto over = [](int v, int size) { return v >= size ? v - size : v < 0 ? v : 0; };
    // Far past the edge the step stays at 100 pixels, both ways.
    auto step = [](int o) { return std::abs(o) >= 505 ? (o < 0 ? -100 : 100) : o / 5; };
    int sx = step(over(p.x, vw)), sy = step(over(p.y, vh));
    juce::Point<int> at = getViewPositionTarget();
    // Content smaller than the viewport makes the upper limit negative; holding it at 0 keeps the
    // range valid and the view at the origin.
    int x = juce::jlimit(0, std::max(0, content->getWidth() - vw), at.x + sx);
    int y = juce::jlimit(0, std::max(0, content->getHeight() - vh), at.y + sy);
    vp->setPatcherViewPosition(x, y, 0);
}
