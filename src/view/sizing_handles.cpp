// sizing_handles.cpp: the box sizing handles. A handle follows its box's
// component and hands its clicks to the canvas as clicks on a handle (or,
// when passive, on the box), so sizing runs through the canvas's own
// gesture like any other drag.

#include "tools/clue.h"
#include "view/sizing_handles.h"

#include <cmath>

#include "graphics/input_codes.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/preferences.h"
#include "kiv/symbols.h"
#include "patcher/box_internal.h"
#include "view/box_moving.h"

namespace {

// The application object is tested first, so the preference is read only when there is one.
bool layoutbubbles() { return gensym("kiv")->thing && preferences_getlong("layoutbubbles"); }

// Column and row of a handle: 0 left or top, 1 middle, 2 right or bottom.
int column_of(long m) { return sizingmode_left(m) ? 0 : (m == 1 || m == 5) ? 1 : 2; }
// Modes 1 and 5 take the middle column, modes 3 and 7 the middle row. What the left or top test
// and the middle test leave over counts as right or bottom.
int row_of(long m) { return sizingmode_top(m) ? 0 : (m == 3 || m == 7) ? 1 : 2; }

// At least two pixels at any zoom.
double handle_size(double zoom) { return 8 * zoom < 2 ? 2 / zoom : 8; }

}  // namespace

BoxSizingComponent::BoxSizingComponent(BoxComponent* box, long mode, bool active)
    : ZoomableComponent(box->getZoomController()), box_(box), mode_(mode), active_(active)
{
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    // From here on the box's moves and resizes reach componentMovedOrResized, which lays the
    // handle out again. The destructor must undo this registration while the box still lives.
    box->addComponentListener(this);
}

BoxSizingComponent::~BoxSizingComponent()
{
    // The pointer is null once the box has been destroyed, and then there is no listener list left
    // to leave.
    if (auto* b = box_.getComponent())
        b->removeComponentListener(this);
}

// Works from the box and a mode alone, so the hit test can ask where a handle would be before one
// exists. The result is in canvas units, as getBoundsCanvasRelative needs.
void BoxSizingComponent::getBoundsCanvasRelativeForBox(BoxComponent* box, long mode, double* x,
                                                       double* y, double* w, double* h)
{
    PatcherComponent* c = box->canvas();
    // Outside presentation the mode given is overridden: a box that grows in width only asks with
    // mode 3, yet its handle still sits in the bottom-right corner.
    if (!c->getPresentation())
        mode = 4;
    ZoomController* zc = box->getZoomController();
    double s = handle_size(zc->getZoomFactor());
    int m = (int)std::lround(BoxComponent::getMargin());
    juce::Rectangle<int> inner = box->getBounds().reduced(m);
    inner.setSize(std::max(0, inner.getWidth()), std::max(0, inner.getHeight()));
    double X = 0, Y = 0, X2 = 0, Y2 = 0;
    // Both corners are converted, and the size is taken from their difference, so W and H are
    // canvas units like s and B.
    zc->worldToCanvas(inner.getX(), inner.getY(), &X, &Y);
    zc->worldToCanvas(inner.getRight(), inner.getBottom(), &X2, &Y2);
    double W = X2 - X, H = Y2 - Y;
    t_jboxdrawparams params{};
    jbox_getdrawparams(box->box(), c->view ? &c->view->ob : nullptr, &params);
    double B = params.borderwidth;
    int col = column_of(mode), row = row_of(mode);
    // A handle is centred on the middle of the border line. With W = 100, B = 2 and s = 8 the
    // columns start at -3, 46 and 95, the last one centred on 99.
    double ox = col == 0 ? B / 2 - s / 2 : col == 1 ? W / 2 - s / 2 : W - B / 2 - s / 2;
    double oy = row == 0 ? B / 2 - s / 2 : row == 1 ? H / 2 - s / 2 : H - B / 2 - s / 2;
    // The one patching handle sits inside the box, above its bottom edge.
    if (!c->getPresentation())
        oy = H - s - B - 1;
    *x = X + ox;
    *y = Y + oy;
    *w = s;
    *h = s;
}

bool BoxSizingComponent::isPointOverBox(BoxComponent* box, long mode, t_pt p)
{
    double x = 0, y = 0, w = 0, h = 0;
    getBoundsCanvasRelativeForBox(box, mode, &x, &y, &w, &h);
    // The right and bottom edges are outside, so a point on the far edge does not hit.
    return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h;
}

void BoxSizingComponent::getBoundsCanvasRelative(double* x, double* y, double* w, double* h)
{
    if (auto* b = box_.getComponent())
        getBoundsCanvasRelativeForBox(b, mode_, x, y, w, h);
    else
        *x = *y = *w = *h = 0;
}

void BoxSizingComponent::paint(juce::Graphics& g, const juce::AffineTransform& t)
{
    double zoom = zc_->getZoomFactor();
    // One unit less than handle_size, because the square starts at 0.5 and its outline needs half
    // a unit on both sides. At zoom 1 it runs from 0.5 to 7.5 within 8 units; at zoom 0.2 the side
    // is 9 within 10.
    double side = 8 * zoom < 2 ? 2 / zoom - 1 : 7;
    juce::Path square;
    square.addRectangle(0.5f, 0.5f, (float)side, (float)side);
    // The path is transformed rather than the graphics context, so the outline below keeps its
    // width of 1 at any zoom.
    square.applyTransform(t);
    g.setColour(juce::Colours::white.withAlpha(0.35f));
    g.fillPath(square);
    g.setColour(active_ ? juce::Colours::black : juce::Colours::lightgrey);
    g.strokePath(square, juce::PathStrokeType(1.0f));
}

juce::MouseCursor BoxSizingComponent::getMouseCursor()
{
    // A passive handle resizes nothing, so it shows no resize cursor.
    if (!active_)
        return juce::MouseCursor::NormalCursor;
    switch (mode_) {
    case 1:
    case 5: return juce::MouseCursor::TopEdgeResizeCursor;
    case 2:
    case 6: return juce::MouseCursor::BottomLeftCornerResizeCursor;
    case 3:
    case 7: return juce::MouseCursor::LeftEdgeResizeCursor;
    default: return juce::MouseCursor::BottomRightCornerResizeCursor;
    }
}

void BoxSizingComponent::mouseEnter(const juce::MouseEvent&)
{
    if (layoutbubbles())
        jclue_writemessage("jpatcher", "growbox");
}

void BoxSizingComponent::mouseExit(const juce::MouseEvent&)
{
    jclue_clear();
    // While a drag runs the pointer may leave the handle: it stays until the up.
    BoxComponent* b = box_.getComponent();
    if (b && b->canvas()->isSizingBoxes())
        return;
    if (b)
        b->canvas()->removeBoxSizingTool(this);  // deletes this
}

void BoxSizingComponent::mouseDown(const juce::MouseEvent& e)
{
    // A passive handle passes hit code 1 and drops its mode, so the canvas sees a plain press on
    // the box instead of a sizing.
    if (BoxComponent* b = box_.getComponent())
        b->canvas()->mouseDown(e, b, active_ ? 4 : 1, active_ ? mode_ : 0, false);
}

void BoxSizingComponent::mouseDrag(const juce::MouseEvent& e)
{
    if (BoxComponent* b = box_.getComponent())
        b->canvas()->mouseDrag(e, b);
}

void BoxSizingComponent::mouseUp(const juce::MouseEvent& e)
{
    // The canvas's mouseUp may delete this handle. The box and canvas are therefore held in
    // locals, and the guard is tested before any member is touched.
    juce::Component::SafePointer<BoxSizingComponent> guard(this);
    BoxComponent* b = box_.getComponent();
    if (!b)
        return;
    PatcherComponent* c = b->canvas();
    c->mouseUp(e, b);
    // The hover handle goes once the pointer has left it.
    if (guard && c->getBoxSizingTool() == this && !isMouseOver())
        c->removeBoxSizingTool(this);
}

// ---- the canvas's side ----

void PatcherComponent::setBoxSizingTool(juce::Component* tool) { boxSizingTool_.reset(tool); }

void PatcherComponent::removeBoxSizingTool(juce::Component* tool)
{
    // The pointer must match the canvas's own hover handle. A presentation handle that calls this
    // from mouseExit does not match and stays.
    if (tool && boxSizingTool_.get() == tool)
        boxSizingTool_.reset();
}

void PatcherComponent::removeMoveAndSizeAids(bool scaleToo)
{
    // A handle in its own drag stays: the gesture's up removes it.
    if (!gesture_.sizing)
        boxSizingTool_.reset();
    if (scaleToo)
        scaleTool_.reset();
}

void PatcherComponent::freeMoveAndSizeAids()
{
    // The sizing exception holds here too: during a sizing gesture the hover handle survives this
    // call, while the scale tool goes.
    removeMoveAndSizeAids(true);
    // Presentation handles belong to the overlay, which never deletes children.
    if (PatcherLayerComponent* layer = editingOverlayLayer())
        for (int i = layer->getNumChildComponents(); i-- > 0;)
            if (auto* h = dynamic_cast<BoxSizingComponent*>(layer->getChildComponent(i)))
                delete h;
}

void sizinghandles_mousemove(PatcherComponent* c, BoxComponent* box, const juce::MouseEvent& e,
                             long code)
{
    t_object* b = box->getObject();
    long mods = kiv_modifiers_from_juce_modifier_keys(e.mods, 0);
    bool grows = !jbox_get_nogrow(b);
    // Mode 4 sizes both directions, mode 3 the width alone.
    long mode = !grows ? kSizingNone : (jbox_get_growy(b) || jbox_get_growboth(b)) ? 4 : 3;
    // The event may come from any component, so its position goes through the world to canvas
    // units, the ones isPointOverBox compares in.
    juce::Point<int> w = e.getEventRelativeTo(c->getWorld()).getPosition();
    t_pt pt{0, 0};
    c->worldToCanvas(w.x, w.y, &pt.x, &pt.y);
    if (grows && !c->getPresentation() && !(mods & (kivmod_command | kivmod_shift | kivmod_option)) &&
        code == 1 && BoxSizingComponent::isPointOverBox(box, mode, pt)) {
        auto* tool = dynamic_cast<BoxSizingComponent*>(c->getBoxSizingTool());
        // A handle already on this box is kept. For another box the new one replaces it, and
        // setBoxSizingTool deletes the old.
        if (!tool || tool->getBox() != box) {
            tool = new BoxSizingComponent(box, mode, true);
            c->setBoxSizingTool(tool);
            if (juce::Component* layer = box->getParentComponent()) {
                // Placed directly above its box, so boxes further up still cover it. It is added
                // hidden and shown only after its bounds are set.
                layer->addChildComponent(tool, layer->getIndexOfChildComponent(box) + 1);
            }
        }
        tool->updateComponentBounds();
        tool->setVisible(true);
        return;
    }
    // Reached whenever a condition above fails: a modifier held, another hit code, the pointer off
    // the handle or a box that cannot grow.
    c->removeMoveAndSizeAids(false);
}

void sizinghandles_update(PatcherComponent* c, BoxComponent* box)
{
    PatcherLayerComponent* layer = c->editingOverlayLayer();
    if (!layer)
        return;
    // Old handles go before the tests below, so a box just deselected loses them and a repeated
    // call leaves no duplicates. The loop runs backwards because a delete shifts the later
    // children down.
    for (int i = layer->getNumChildComponents(); i-- > 0;)
        if (auto* h = dynamic_cast<BoxSizingComponent*>(layer->getChildComponent(i)))
            if (h->getBox() == box)
                delete h;
    if (!c->getPresentation() || !box->isSelected())
        return;
    t_object* b = box->getObject();
    bool growy = jbox_get_growy(b) != 0, growboth = jbox_get_growboth(b) != 0;
    bool nogrow = jbox_get_nogrow(b) != 0;
    for (long mode = 0; mode < 8; mode++) {
        // A box that grows in width only gets active side handles 3 and 7 and six passive ones.
        // With growy the four corners are active, with growboth the corners and the top and bottom
        // too.
        bool active = (mode == 3 || mode == 7)   ? !growy && !nogrow
                      : (mode == 1 || mode == 5) ? growboth
                                                 : growy || growboth;
        auto* h = new BoxSizingComponent(box, mode, active);
        layer->addAndMakeVisible(h);
        h->updateComponentBounds();
    }
}
