// cord_handles.cpp: the end handles of selected cords, the menu button on
// the cord under the pointer and the deleter of locked cord editing, and
// the canvas listener that shows and hides the button.

#include "tools/clue.h"
#include "view/cord_handles.h"

#include <algorithm>
#include <cmath>

#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/qelem.h"
#include "kiv/symbols.h"
#include "patcher/patcher_internal.h"
#include "toolkit/utf8_text.h"
#include "view/cord_editing.h"

namespace {

// Puts small controls over the cords of a canvas: a handle at each end of a selected cord, a menu
// button on the hovered cord and a deleter for locked editing. Handles have no list of their own;
// they are found by walking the editing overlay layer, and a queued task rebuilds them from the
// line selection, sparing the one the pointer holds in cordEdit. Handles measure, draw and
// hit-test themselves but pass presses and drags to the canvas, which runs the gesture. The
// listener keeps the hovered cord, its button and a timer in step, and its destructor tears
// everything down. JUCE parents do not own their children, so these components are deleted
// explicitly.
t_jpatchline* L(PatchlineComponent* lc)
{
    return lc ? reinterpret_cast<t_jpatchline*>(lc->getObject()) : nullptr;
}

// The number of points of a cord, its two ends included.
long point_count(PatchlineComponent* lc)
{
    // The attribute arrives as a flat list of x, y atoms in memory the caller must free. A
    // straight cord gives 4 atoms and so 2 points; a missing cord or a failed read counts as 0.
    long n = 0;
    t_atom* pts = nullptr;
    if (!lc || object_attr_getvalueof(lc->getObject(), gensym("allpoints"), &n, &pts))
        return 0;
    if (pts)
        sysmem_freeptr(pts);
    return n / 2;
}

// Boxes and cords count together, so one box plus one cord already makes a multiple selection.
int selected_items(PatcherComponent* c)
{
    return c->boxSelection.getNumSelected() + c->lineSelection.getNumSelected();
}

// Shapes are kept in canvas coordinates, so after t they still need the zoom origin added and the
// component's own position taken off. With an origin of 100 and a component at 130, a point that t
// puts at 40 is drawn at 10.
juce::AffineTransform canvas_to_local(ZoomController* zc, juce::Component* self,
                                      const juce::AffineTransform& t)
{
    return t.followedBy(juce::AffineTransform::translation((float)(zc->originX() - self->getX()),
                                                           (float)(zc->originY() - self->getY())));
}

// Runs from the queue element made in cordhandles_schedule, outside the mouse callback that asked
// for it, so the update can delete handles freely.
void handle_task(PatcherComponent* c)
{
    if (c)
        cordhandles_update(c);
}

}  // namespace

// ---- end handles ----

PatchlineHandleComponent::PatchlineHandleComponent(PatcherComponent* canvas,
                                                   PatchlineComponent* cord, long end)
    : ZoomableComponent(canvas->getZoomController()), canvas_(canvas), end_(end)
{
    setMouseCursor(juce::MouseCursor::UpDownLeftRightResizeCursor);
    setWantsKeyboardFocus(false);
    moveHandleToPatchline(cord);
}

// Passing null takes this handle off the cord's listener list; otherwise the cord would later call
// a deleted object.
PatchlineHandleComponent::~PatchlineHandleComponent() { moveHandleToPatchline(nullptr); }

void PatchlineHandleComponent::moveHandleToPatchline(PatchlineComponent* cord)
{
    // The old cord must be read and unregistered before cord_ is overwritten. Passing the same
    // cord again is harmless: the handle is removed and added once.
    if (auto* old = cord_.getComponent())
        old->removeComponentListener(this);
    cord_ = cord;
    if (cord)
        cord->addComponentListener(this);
}

void PatchlineHandleComponent::componentBeingDeleted(juce::Component& c)
{
    // JUCE sends this at the start of the component's destructor, while the pointer still
    // resolves, so the handle lets go before the cord is gone.
    if (&c == cord_.getComponent())
        moveHandleToPatchline(nullptr);
}

// End 0 is the outlet side; any other value, the index of the last point, is the inlet side. Once
// the cord is gone this gives null and getIndex gives -1, which callers must expect.
t_object* PatchlineHandleComponent::getBox() const
{
    t_jpatchline* l = L(cord_.getComponent());
    return l ? (end_ ? l->box2 : l->box1) : nullptr;
}

long PatchlineHandleComponent::getIndex() const
{
    t_jpatchline* l = L(cord_.getComponent());
    return l ? (end_ ? l->inletnum : l->outletnum) : -1;
}

namespace {

// An arrow with a plus badge, drawn here: the toolkit's own copying cursor
// is a GIF whose decoder reads outside its table. Made once and kept, so it
// never outlives the display it belongs to in a static destructor.
const juce::MouseCursor& copying_cursor()
{
    static const juce::MouseCursor* cursor = [] {
        juce::Image image(juce::Image::ARGB, 20, 20, true);
        juce::Graphics g(image);
        juce::Path arrow;
        arrow.startNewSubPath(1, 1);
        arrow.lineTo(1, 14);
        arrow.lineTo(4.5f, 10.5f);
        arrow.lineTo(7, 16);
        arrow.lineTo(9, 15);
        arrow.lineTo(6.5f, 9.5f);
        arrow.lineTo(11, 9.5f);
        arrow.closeSubPath();
        g.setColour(juce::Colours::black);
        g.fillPath(arrow);
        g.setColour(juce::Colours::white);
        g.strokePath(arrow, juce::PathStrokeType(1.0f));
        g.setColour(juce::Colours::white);
        g.fillRect(11, 11, 9, 9);
        g.setColour(juce::Colours::black);
        g.drawRect(11, 11, 9, 9);
        g.fillRect(13, 15, 5, 1);
        g.fillRect(15, 13, 1, 5);
        // The hot spot (1, 1) is the tip of the arrow, so the copying cursor points at the same
        // place as an ordinary one.
        return new juce::MouseCursor(image, 1, 1);
    }();
    return *cursor;
}

}  // namespace

void PatchlineHandleComponent::updateMouseCursor(const juce::ModifierKeys& mods)
{
    // Matches the drag to come: with Alt the cords are copied, without it they are moved.
    if (mods.isAltDown())
        setMouseCursor(copying_cursor());
    else
        setMouseCursor(juce::MouseCursor::UpDownLeftRightResizeCursor);
}

// Places the handle along the cord and stores its two tips, its centre and its colours for
// updatePath and paint. When there is nothing to lie on, the bounds stay empty and the handle
// cannot be seen or hit.
void PatchlineHandleComponent::getBoundsCanvasRelative(double* x, double* y, double* w,
                                                       double* h)
{
    *x = *y = *w = *h = 0;
    PatchlineComponent* lc = cord_.getComponent();
    t_jpatchline* l = L(lc);
    // The cached path only: computing it here would draw the cord early.
    auto* path = l ? static_cast<t_jpath*>(l->path) : nullptr;
    long n = point_count(lc);
    if (!path || n < 2 || end_ >= n)
        return;
    double len = jgraphics_path_getlength(path);
    // s is the gap between the cord's end and the handle, each handle being 10 long. From 24 up it
    // is 2; below that the two handles share what is left. At length 22, s is 1, giving 1 to 11
    // for the source and 11 to 21 for the other end; at 20 they just meet with no gap. Below 20, s
    // turns negative, down to -5, and the handles stand upright instead.
    double s = len >= 24 ? 2 : std::max((len - 20) / 2, -5.0);
    bool source = end_ == 0;
    fillColour = (source ? juce::Colours::lightgreen : juce::Colours::red).withAlpha(0.3f);
    outlineColour = source ? juce::Colours::darkgreen : juce::Colours::darkred;
    double ax = 0, ay = 0, bx = 0, by = 0;
    if (s >= 0) {
        double d = source ? s : len - s - 10;
        jgraphics_path_getpointalongpath(path, d, &ax, &ay);
        jgraphics_path_getpointalongpath(path, d + 10, &bx, &by);
    } else if (source) {
        // Too short to lie along: upright, pushed past the cord's end.
        double px = 0, py = 0;
        // With a length of 12, s is -4: the source handle runs from 4 above the cord's start to 6
        // below it, and the other one from 6 above the cord's end to 4 below it.
        jgraphics_path_getpointalongpath(path, 0, &px, &py);
        ax = px, ay = py + s, bx = px, by = py + s + 10;
    } else {
        double px = 0, py = 0;
        jgraphics_path_getpointalongpath(path, len, &px, &py);
        bx = px, by = py - s, ax = px, ay = py - s - 10;
    }
    first = {(float)ax, (float)ay};
    second = {(float)bx, (float)by};
    auto along = second - first;
    float dist = along.getDistanceFromOrigin();
    // The centre lies 5 from the first tip, halfway along a handle of 10. On a bend the straight
    // distance between the tips can be under 10, and if both tips coincide the first one serves,
    // which avoids a division by zero.
    centre = dist > 0 ? first + along * (5.0f / dist) : first;
    // An empty shape is the sign that it is out of date; the next paint or hit test rebuilds it
    // from the new tips.
    shape.clear();
    *x = centre.x - 10;
    *y = centre.y - 10;
    *w = 20;
    *h = 20;
}

// Makes a diamond from the two tips and two side corners, 5 to either side of the centre at right
// angles to the handle.
void PatchlineHandleComponent::updatePath()
{
    shape.clear();
    juce::Point<float> s1, s2;
    // The upright case also catches two equal tips. The level case must be split off because n.x
    // below would be 0 and is divided by.
    if (first.x == second.x) {
        s1 = centre - juce::Point<float>(5, 0);
        s2 = centre + juce::Point<float>(5, 0);
    } else if (first.y == second.y) {
        s1 = centre - juce::Point<float>(0, 5);
        s2 = centre + juce::Point<float>(0, 5);
    } else {
        // The perpendicular through the centre, followed to where it
        // crosses x = 0.
        auto d = second - first;
        // Example: tips (10, 10) and (16, 18) have their centre at (13, 14). Then n is (-8, 6), t
        // is 1.625 and q is (0, 23.75), 16.25 away. Five units that way gives s1 = (9, 17), and
        // ten units back through the centre gives s2 = (17, 11).
        juce::Point<float> n(-d.y, d.x);
        float t = -centre.x / n.x;
        auto q = centre + n * t;
        auto toQ = q - centre;
        float lq = toQ.getDistanceFromOrigin();
        if (lq <= 0)
            return;
        s1 = centre + toQ * (5.0f / lq);
        auto back = centre - s1;
        s2 = s1 + back * (10.0f / back.getDistanceFromOrigin());
    }
    // The side corners must alternate with the tips; any other order would make the outline cross
    // itself.
    shape.startNewSubPath(first);
    shape.lineTo(s2);
    shape.lineTo(second);
    shape.lineTo(s1);
    shape.closeSubPath();
}

void PatchlineHandleComponent::paint(juce::Graphics& g, const juce::AffineTransform& t)
{
    if (shape.isEmpty())
        updatePath();
    if (shape.isEmpty())
        return;
    // A copy is transformed so that the stored shape stays in canvas coordinates, where hitTest
    // needs it.
    juce::Path p(shape);
    p.applyTransform(canvas_to_local(zc_, this, t));
    g.setColour(fillColour);
    g.fillPath(p);
    g.setColour(outlineColour);
    g.strokePath(p, juce::PathStrokeType(1.0f));
}

// The bounds are a 20 by 20 square but only the diamond takes the mouse, so clicks on the corners
// reach what lies beneath. The local point is first moved into the parent's pixels and then into
// canvas coordinates, to match the shape.
bool PatchlineHandleComponent::hitTest(int x, int y)
{
    if (shape.isEmpty())
        updatePath();
    if (shape.isEmpty())
        return false;
    double cx = 0, cy = 0;
    canvas_->worldToCanvas(x + getX(), y + getY(), &cx, &cy);
    return shape.contains((float)cx, (float)cy);
}

void PatchlineHandleComponent::mouseEnter(const juce::MouseEvent& e)
{
    cordhandles_setactive(canvas_, this);
    updateMouseCursor(e.mods);
}

void PatchlineHandleComponent::mouseExit(const juce::MouseEvent&)
{
    // This may delete the handle itself, when its cord is gone or no longer selected, so nothing
    // here may touch a member after the call.
    cordhandles_setactive(canvas_, nullptr);
}

void PatchlineHandleComponent::mouseMove(const juce::MouseEvent& e)
{
    updateMouseCursor(e.mods);
    // The canvas does the tracking for handles as for itself; the event has to be converted
    // because its position is relative to this handle.
    canvas_->mouseMove(e.getEventRelativeTo(canvas_));
}

void PatchlineHandleComponent::mouseDown(const juce::MouseEvent& e)
{
    canvas_->mouseDown(e.getEventRelativeTo(canvas_));
}

void PatchlineHandleComponent::mouseDrag(const juce::MouseEvent& e)
{
    canvas_->mouseDrag(e.getEventRelativeTo(canvas_));
}

void PatchlineHandleComponent::mouseUp(const juce::MouseEvent& e)
{
    canvas_->mouseUp(e.getEventRelativeTo(canvas_));
}

// ---- the canvas's handles ----

std::vector<PatchlineHandleComponent*> cordhandles_all(PatcherComponent* c)
{
    // The result is a snapshot, so callers can delete handles while looping over it, which would
    // upset a walk over the layer's live child list. Without a layer it is empty.
    std::vector<PatchlineHandleComponent*> v;
    auto* layer = c->editingOverlayLayer();
    for (int i = 0; layer && i < layer->getNumChildComponents(); i++)
        if (auto* h = dynamic_cast<PatchlineHandleComponent*>(layer->getChildComponent(i)))
            v.push_back(h);
    return v;
}

void cordhandles_create(PatcherComponent* c, PatchlineComponent* cord)
{
    // While the pointer holds a handle no new ones appear; they come with the update queued when
    // it lets go.
    if (c->cordEdit.activeHandle || !cord)
        return;
    long n = point_count(cord);
    if (n < 2)
        return;
    // The second handle remembers the index of the last point, for instance 3 on a cord with two
    // bend points. Only whether it is 0 decides which end it stands for.
    for (long end : {0L, n - 1}) {
        auto* h = new PatchlineHandleComponent(c, cord, end);
        c->editingOverlayLayer()->addAndMakeVisible(h);
        // Bounds are worked out only once the handle has its parent, since they are positions
        // within that layer.
        h->updateComponentBounds();
    }
}

// Rebuilds rather than compares: all handles go and the selected cords get new ones. With an
// active handle, that one alone stays and follows its cord, so a drag in progress keeps its
// component.
void cordhandles_update(PatcherComponent* c)
{
    PatchlineHandleComponent* active = c->cordEdit.activeHandle.getComponent();
    for (auto* h : cordhandles_all(c))
        if (h != active)
            delete h;
    if (active) {
        active->updateComponentBounds();
        return;
    }
    for (int i = 0; i < c->lineSelection.getNumSelected(); i++)
        if (auto* lc = dynamic_cast<PatchlineComponent*>(c->lineSelection.getSelectedItem(i)))
            cordhandles_create(c, lc);
}

void cordhandles_schedule(PatcherComponent* c)
{
    CordEditState& s = c->cordEdit;
    // After teardown a late request must not make a new queue element, as nobody would free it and
    // it would run on a dying canvas.
    if (s.tornDown)
        return;
    // Made on first use and reused until teardown frees it.
    if (!s.handleq)
        s.handleq = qelem_new(c, (t_qelemfn)handle_task);
    if (s.handleq)
        qelem_set(s.handleq);
}

// A handle given here becomes the one that updates spare. Null lets go of the current one and
// queues a rebuild.
void cordhandles_setactive(PatcherComponent* c, PatchlineHandleComponent* handle)
{
    CordEditState& s = c->cordEdit;
    if (handle) {
        s.activeHandle = handle;
        return;
    }
    if (auto* active = s.activeHandle.getComponent()) {
        PatchlineComponent* cord = active->getCord();
        // A handle whose cord is still selected stays on screen until the queued update replaces
        // it; otherwise it goes at once.
        bool keep = cord && cord->isSelected();
        s.activeHandle = nullptr;
        if (!keep)
            delete active;
    }
    s.activeHandle = nullptr;
    cordhandles_schedule(c);
}

// Called while the cord is being freed. The handles are only detached, not deleted, since one of
// them may be carrying the current drag.
void cordhandles_release(PatcherComponent* c, PatchlineComponent* cord)
{
    for (auto* h : cordhandles_all(c))
        if (h->getCord() == cord)
            h->moveHandleToPatchline(nullptr);
}

void cordhandles_free(PatcherComponent* c)
{
    PatchlineHandleComponent* active = c->cordEdit.activeHandle.getComponent();
    // The active handle is spared because it is the component receiving the mouse events of the
    // drag.
    for (auto* h : cordhandles_all(c))
        if (h != active)
            delete h;
}

void cordhandles_teardown(PatcherComponent* c)
{
    CordEditState& s = c->cordEdit;
    // Order matters: first block new requests, then free the queue element so that no update can
    // run, and only then delete the handles, this time including the active one.
    s.tornDown = true;
    if (s.handleq)
        qelem_free(s.handleq);
    s.handleq = nullptr;
    s.activeHandle = nullptr;
    for (auto* h : cordhandles_all(c))
        delete h;
    if (auto* d = s.deleter.getComponent())
        delete d;
}

// ---- the menu button ----

PatchlineMenuButtonComponent::PatchlineMenuButtonComponent(PatcherComponent* canvas,
                                                           PatchlineComponent* cord)
    : ZoomableComponent(canvas->getZoomController()), canvas_(canvas), cord_(cord)
{
    shadow_.setShadowProperties(juce::DropShadow(juce::Colours::black.withAlpha(0.6f), 2, {0, 0}));
    setComponentEffect(&shadow_);
    setInterceptsMouseClicks(true, true);
    if (cord)
        cord->addChangeListener(this);
}

PatchlineMenuButtonComponent::~PatchlineMenuButtonComponent()
{
    // The component holds a bare pointer to shadow_, a member that is destroyed before the base
    // class, so it is detached first.
    setComponentEffect(nullptr);
    if (auto* cord = cord_.getComponent())
        cord->removeChangeListener(this);
}

void PatchlineMenuButtonComponent::getBoundsCanvasRelative(double* x, double* y, double* w,
                                                           double* h)
{
    *x = *y = *w = *h = 0;
    PatchlineComponent* cord = cord_.getComponent();
    if (!cord)
        return;
    double x1, y1, x2, y2;
    cord->getLongestSegmentCanvasRelative(&x1, &y1, &x2, &y2);
    // The segment must be at least 21 longer than the button's size. Both sides are compared
    // squared, which saves a square root; a shorter segment leaves empty bounds, so the button
    // exists but does not show.
    double reach = size + 1 + 20;
    // Too short a segment: the button would hide it.
    if (reach * reach > (x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1))
        return;
    double mx = (x1 + x2) / 2, my = (y1 + y2) / 2;
    *x = mx - size / 2;
    *y = my - size / 2;
    *w = size + 2;
    *h = size + 2;
}

void PatchlineMenuButtonComponent::paint(juce::Graphics& g, const juce::AffineTransform& t)
{
    g.addTransform(t);
    g.setColour(hovered ? colour.brighter(0.5f) : colour);
    g.fillEllipse(0, 0, size, size);
    g.setColour(juce::Colours::black);
    g.setFont(juce::Font("Arial", size - 2, juce::Font::bold));
    g.drawText(utf8_string("\xe2\x96\xbc"), juce::Rectangle<float>(0, 0, size, size),
               juce::Justification::centred, false);
}

void PatchlineMenuButtonComponent::mouseEnter(const juce::MouseEvent&)
{
    // With several items selected, or when locked, a press on the button does nothing, so the cord
    // is not lit up either.
    if (!canvas_->getLocked() && selected_items(canvas_) <= 1)
        if (auto* cord = cord_.getComponent())
            cord->setMouseIsOver(true);
    hovered = true;
    repaint();
}

void PatchlineMenuButtonComponent::mouseExit(const juce::MouseEvent&)
{
    hovered = false;
    auto* cord = cord_.getComponent();
    // If the pointer went from the button onto the cord itself, the cord is still hovered and
    // keeps its highlight.
    if (cord && canvas_->gesture().nearComponent != cord)
        cord->setMouseIsOver(false);
    repaint();
    jclue_clear();
}

void PatchlineMenuButtonComponent::mouseDown(const juce::MouseEvent&)
{
    // Leaves a multiple selection untouched. Otherwise this cord becomes the only selected item,
    // whatever was selected before.
    if (canvas_->getLocked() || selected_items(canvas_) > 1)
        return;
    auto* cord = cord_.getComponent();
    canvas_->boxSelection.deselectAll();
    canvas_->lineSelection.deselectAll();
    if (cord)
        canvas_->lineSelection.addToSelection(cord);
}

// ---- the deleter ----

PatchlineDeleterComponent::PatchlineDeleterComponent(PatcherComponent* canvas,
                                                     PatchlineComponent* cord, int px, int py)
    : ZoomableComponent(canvas->getZoomController()), x(px), y(py), canvas_(canvas), cord_(cord)
{
    shadow_.setShadowProperties(juce::DropShadow(juce::Colours::black.withAlpha(0.6f), 2, {0, 0}));
    setComponentEffect(&shadow_);
}

void PatchlineDeleterComponent::getBoundsCanvasRelative(double* bx, double* by, double* w,
                                                        double* h)
{
    *bx = x;
    *by = y;
    *w = size;
    *h = size;
}

void PatchlineDeleterComponent::paint(juce::Graphics& g)
{
    // The circle follows the zoom; the cross stays in the component's own
    // pixels, which at zoom 1 is the same.
    float d = (float)(size * zc_->getZoomFactor());
    auto red = juce::Colours::red.withAlpha(0.85f);
    g.setColour(pressed ? red.darker(0.25f) : red);
    g.fillEllipse(0, 0, d, d);
    g.setColour(juce::Colours::white);
    g.drawLine(4, 4, 9, 9);
    g.drawLine(4, 9, 9, 4);
}

void PatchlineDeleterComponent::mouseDown(const juce::MouseEvent&)
{
    pressed = true;
    repaint();
}

void PatchlineDeleterComponent::mouseUp(const juce::MouseEvent&)
{
    // Releasing the button frees the cord and leaving it does not: the cord passed here, or null
    // in mouseExit, makes the difference. Either call deletes this component, so it must come
    // last.
    corddeleter_disappear(canvas_, this, cord_.getComponent());
}

void PatchlineDeleterComponent::mouseExit(const juce::MouseEvent&)
{
    corddeleter_disappear(canvas_, this, nullptr);
}

PatchlineDeleterComponent* corddeleter_current(PatcherComponent* c)
{
    return c->cordEdit.deleter.getComponent();
}

PatchlineDeleterComponent* corddeleter_show(PatcherComponent* c, PatchlineComponent* cord,
                                            juce::Point<int> world)
{
    // Removing the old deleter first keeps to one deleter per canvas.
    if (auto* old = corddeleter_current(c))
        delete old;
    double cx = 0, cy = 0;
    c->worldToCanvas(world.x, world.y, &cx, &cy);
    auto* d = new PatchlineDeleterComponent(c, cord, (int)cx - 8, (int)cy - 8);
    c->cordEdit.deleter = d;
    c->patchingOverlayLayer()->addAndMakeVisible(d);
    // Half the 16 pixel size is taken off each way to centre the deleter on the pointer.
    d->setBounds(world.x - 8, world.y - 8, 16, 16);
    return d;
}

void corddeleter_disappear(PatcherComponent* c, PatchlineDeleterComponent* d,
                           PatchlineComponent* cord)
{
    // The object is read out first and freed last, after the deleter over it is gone, because
    // freeing it sets off the canvas's own clean-up for that cord.
    t_object* line = cord ? cord->getObject() : nullptr;
    // Cleared only if it is this one, so a deleter shown since then keeps its place.
    if (c->cordEdit.deleter.getComponent() == d)
        c->cordEdit.deleter = nullptr;
    delete d;
    if (line)
        object_free(line);
}

// ---- the listener ----

PatchlinePatcherComponentListener::~PatchlinePatcherComponentListener()
{
    // The timer stops before anything is deleted. The teardown walks the canvas's overlay layer,
    // so the canvas must still have its layers when this listener goes.
    stopTimer();
    if (auto* b = menuButton_.getComponent())
        delete b;
    cordhandles_teardown(canvas_);
}

void PatchlinePatcherComponentListener::mouseEnterLine(PatcherComponent* c)
{
    // Read before handleMouseExitLine, which clears hovered_.
    PatchlineComponent* previous = hovered_.getComponent();
    handleMouseExitLine();
    if (previous)
        previous->noShadow();
    hovered_ = c->getMouseNearLine();
    PatchlineComponent* lc = hovered_.getComponent();
    if (!lc)
        return;
    lc->setMouseIsOver(true);
    long i = c->gesture().nearIndex;
    long mids = (long)jpatchline_get_nummidpoints(lc->getObject());
    // Segments count from 0, and the first and last end at a box. With three midpoints there are
    // segments 0 to 3, and only 1 and 2 lie between two bend points and get a resize cursor.
    if (i > 0 && i < mids) {
        long n = 0;
        t_atom* pts = nullptr;
        auto cursor = juce::MouseCursor::UpDownLeftRightResizeCursor;
        if (!object_attr_getvalueof(lc->getObject(), gensym("midpoints"), &n, &pts) && pts &&
            2 * i + 1 < n) {
            // Segment i runs from midpoint i - 1 to midpoint i, two atoms each: segment 1 uses
            // atoms 0 to 3. An upright segment shows a left-right cursor and a level one an
            // up-down cursor; a slanted one, or a failed read, keeps the four-way cursor.
            double ax = atom_getfloat(pts + 2 * (i - 1)), ay = atom_getfloat(pts + 2 * (i - 1) + 1);
            double bx = atom_getfloat(pts + 2 * i), by = atom_getfloat(pts + 2 * i + 1);
            if (ax == bx)
                cursor = juce::MouseCursor::LeftRightResizeCursor;
            else if (ay == by)
                cursor = juce::MouseCursor::UpDownResizeCursor;
        }
        if (pts)
            sysmem_freeptr(pts);
        c->getContent()->setMouseCursor(cursor);
    }
    createMenuButtonComponent();
}

void PatchlinePatcherComponentListener::mouseExitLine(PatcherComponent*)
{
    // The cord and its button stay as they are for now, which gives the pointer 350 ms to cross
    // from one to the other. Entering another cord stops the timer through handleMouseExitLine.
    if (hovered_)
        startTimer(350);
}

// Locked, the cord under the pointer only casts its shadow.
void PatchlinePatcherComponentListener::mouseEnterLineLocked(PatcherComponent* c)
{
    handleMouseExitLine();
    hovered_ = c->getMouseNearLine();
    if (auto* lc = hovered_.getComponent())
        lc->setMouseIsOver(true);
}

void PatchlinePatcherComponentListener::mouseExitLineLocked(PatcherComponent*)
{
    handleMouseExitLine();
}

void PatchlinePatcherComponentListener::mouseDownOverLine(PatcherComponent*)
{
    // The button is out of the way during a press or drag on the cord, and mouseUpOverLine brings
    // it back.
    if (auto* b = menuButton_.getComponent())
        delete b;
    menuButton_ = nullptr;
}

void PatchlinePatcherComponentListener::mouseUpOverLine(PatcherComponent*)
{
    if (!menuButton_)
        createMenuButtonComponent();
}

void PatchlinePatcherComponentListener::freeingLine(PatcherComponent* c, PatchlineComponent* lc)
{
    // Must happen while the cord still exists, so that the handles can unregister from it.
    cordhandles_release(c, lc);
    // A pending cord freed by someone else (its box went) is no longer ours
    // to free.
    CordEditState& s = c->cordEdit;
    for (size_t i = 0; i < s.pending.size(); i++)
        if (s.pending[i] == lc->getObject()) {
            // Both lists are erased at the same index because entry i of one belongs to entry i of
            // the other. The loop stops there, as the later indices have shifted.
            s.pending.erase(s.pending.begin() + (long)i);
            s.recorded.erase(s.recorded.begin() + (long)i);
            break;
        }
    if (lc == hovered_.getComponent())
        handleMouseExitLine();
}

// Puts everything back to no hovered cord; calling it when there is none does no harm. The cursor
// is reset on the content component, where mouseEnterLine set it.
void PatchlinePatcherComponentListener::handleMouseExitLine()
{
    if (auto* b = menuButton_.getComponent())
        delete b;
    menuButton_ = nullptr;
    if (auto* lc = hovered_.getComponent()) {
        lc->setMouseIsOver(false);
        hovered_ = nullptr;
        canvas_->getContent()->setMouseCursor(juce::MouseCursor::NormalCursor);
    }
    hovered_ = nullptr;
    stopTimer();
}

void PatchlinePatcherComponentListener::createMenuButtonComponent()
{
    // Replaces any earlier button, so there is at most one. None is made without a hovered cord or
    // with more than one item selected.
    if (auto* b = menuButton_.getComponent())
        delete b;
    menuButton_ = nullptr;
    PatchlineComponent* lc = hovered_.getComponent();
    if (selected_items(canvas_) > 1 || !lc)
        return;
    auto* b = new PatchlineMenuButtonComponent(canvas_, lc);
    menuButton_ = b;
    canvas_->patchingOverlayLayer()->addAndMakeVisible(b);
    b->updateComponentBounds();
}
