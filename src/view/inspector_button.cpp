// inspector_button.cpp: the inspector button at a box's left edge and the
// palette target, two overlays of the canvas's editing layer. Both are
// placed from canvas units, so they follow zoom and scrolling; the button
// keeps 15 screen points at any zoom.

#include "tools/clue.h"
#include "view/inspector_button.h"

#include "kiv/jpatcher_accessors.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "view/circle_menu.h"

namespace {

// Screen points. getBoundsCanvasRelative divides it by the zoom, which is what holds the size on
// screen.
constexpr double kButtonSize = 15;

}  // namespace

// ---- the inspector button ----

InspectorButtonComponent::InspectorButtonComponent(BoxComponent* box)
    : ZoomableComponent(box->getZoomController()), box_(box)
{
    // The effect is only lent to the component: shadow_ is a member of this object, so the
    // destructor has to unhook it before the member goes.
    juce::DropShadow ds(juce::Colours::black.withAlpha(0.6f), 2, {0, 0});
    shadow_.setShadowProperties(ds);
    setComponentEffect(&shadow_);
    box->addComponentListener(this);
    setInterceptsMouseClicks(true, true);
}

InspectorButtonComponent::~InspectorButtonComponent()
{
    // A box that was deleted first has already emptied box_, and there is then no listener left to
    // remove.
    if (BoxComponent* b = box_.getComponent())
        b->removeComponentListener(this);
    setComponentEffect(nullptr);
}

void InspectorButtonComponent::getBoundsCanvasRelative(double* x, double* y, double* w,
                                                       double* h)
{
    double bx = 0, by = 0, bw = 0, bh = 0;
    if (BoxComponent* b = box_.getComponent())
        b->getBoundsCanvasRelative(&bx, &by, &bw, &bh);
    // One screen point in canvas units. At zoom 2 this is 0.5, so the button is 7.5 units wide,
    // which the zoom turns back into 15 points. If the box is gone its bounds count as zero.
    double s = 1.0 / zc_->getZoomFactor();
    // Ends half a margin inside the box's left edge.
    *x = bx + 1.5 * BoxComponent::getMargin() - kButtonSize * s;
    *y = by + bh / 2 - kButtonSize / 2 * s;
    *w = kButtonSize * s;
    *h = kButtonSize * s;
}

void InspectorButtonComponent::componentMovedOrResized(juce::Component&, bool, bool)
{
    // The box moved or changed size, so the place worked out from its bounds is stale and is
    // computed again.
    updateComponentBounds();
}

void InspectorButtonComponent::paint(juce::Graphics& g)
{
    CircleMenuComponent::paintLogoCircle(g, 13, hover || pressed);
}

bool InspectorButtonComponent::actionIsObjectList() const
{
    // Asked afresh on each hover and each release, because the box can enter or leave text editing
    // while the button is up.
    BoxComponent* b = box_.getComponent();
    if (!b)
        return false;
    t_object* box = b->getObject();
    return object_classname(box) == gensym("newobj") && b->canvas()->getCurrentEditBox() == b;
}

void InspectorButtonComponent::mouseEnter(const juce::MouseEvent&)
{
    hover = true;
    repaint();
    // The clue is picked on entry and is not updated if editing starts while the pointer stays on
    // the button.
    jclue_writemessage("jpatcher", actionIsObjectList() ? "objectlistbutton" : "inspectorbutton");
}

void InspectorButtonComponent::mouseExit(const juce::MouseEvent&)
{
    hover = false;
    repaint();
    jclue_clear();
}

void InspectorButtonComponent::mouseDown(const juce::MouseEvent&)
{
    pressed = true;
    repaint();
}

void InspectorButtonComponent::mouseDrag(const juce::MouseEvent& e)
{
    // The toolkit keeps sending drags to the component that was pressed, even with the pointer
    // outside it. The pressed look follows the pointer, repainting just when it crosses the edge.
    juce::Point<int> p = e.getPosition();
    bool inside = p.x >= 0 && p.x < getWidth() && p.y >= 0 && p.y < getHeight();
    if (inside != pressed) {
        pressed = inside;
        repaint();
    }
}

void InspectorButtonComponent::mouseUp(const juce::MouseEvent& e)
{
    pressed = false;
    repaint();
    juce::Point<int> p = e.getPosition();
    // Letting go outside the button cancels the click.
    if (p.x < 0 || p.x >= getWidth() || p.y < 0 || p.y >= getHeight())
        return;
    // Stored before anything is sent, so the field tells which of the two actions the last click
    // chose.
    objectListAction = actionIsObjectList();
    BoxComponent* b = box_.getComponent();
    if (!b)
        return;
    PatcherComponent* canvas = b->canvas();
    // Without a view the click on an edited object box does nothing; it does not fall through to
    // the circle menu.
    if (objectListAction) {
        if (canvas->view)
            object_method(&canvas->view->ob, gensym("objectlist"), b->getObject());
        return;
    }
    if (canvas->patcher && jpatcher_is_box_namespace(canvas->patcher))
        canvas->showCircleMenuFor(b);  // deletes this button
}

// ---- the palette target ----

PaletteTargetComponent::PaletteTargetComponent(PatcherComponent* canvas, long x, long y)
    : ZoomableComponent(canvas->getZoomController()), x_(x), y_(y)
{
    // Clicks and drags pass through the marker to what lies beneath it.
    setInterceptsMouseClicks(false, false);
    startTimer(kPeriod);
}

PaletteTargetComponent::~PaletteTargetComponent() { stopTimer(); }

void PaletteTargetComponent::getBoundsCanvasRelative(double* x, double* y, double* w, double* h)
{
    *x = (double)x_;
    *y = (double)y_;
    *w = kSize;
    *h = kSize;
}

// One step every 200 ms: from 0.2 the first climb to 0.8 takes six ticks, 1.2 seconds, and then
// the step turns negative.
void PaletteTargetComponent::timerCallback()
{
    alpha += step;
    // Turns at the ends, so the alpha swings between 0.2 and 0.8.
    if (alpha > 0.7)
        step = -0.1;
    else if (alpha < 0.3)
        step = 0.1;
    repaint();
}

void PaletteTargetComponent::paint(juce::Graphics& g)
{
    g.setColour(juce::Colours::red.withAlpha((float)alpha));
    int w = getWidth(), h = getHeight();
    // The 4-pixel line is centred on a rectangle inset by 2, so it reaches the component's edge
    // without being clipped. At a width of 20 it covers pixels 0 to 4, and the dot covers 7 to 13.
    g.drawRoundedRectangle(juce::Rectangle<float>(2, 2, (float)(w - 4), (float)(h - 4)), 6, 4);
    g.fillRoundedRectangle(juce::Rectangle<float>((float)(w / 2 - 3), (float)(h / 2 - 3), 6, 6), 2);
}

// ---- the canvas's side ----

void PatcherComponent::showTarget(long x, long y)
{
    // The old target is deleted before the new one is made; paletteTargetAid owns whichever is
    // shown.
    paletteTargetAid.reset();
    auto* t = new PaletteTargetComponent(this, x, y);
    paletteTargetAid.reset(t);
    editingOverlayLayer()->addAndMakeVisible(t);
    t->updateComponentBounds();
}

void PatcherComponent::hideTarget() { paletteTargetAid.reset(); }

PaletteTargetComponent* PatcherComponent::getPaletteTarget() const
{
    // The cast holds because showTarget is what puts a component here; with no target it gives
    // null.
    return static_cast<PaletteTargetComponent*>(paletteTargetAid.get());
}

InspectorButtonComponent* PatcherComponent::getInspectorButton() const
{
    return static_cast<InspectorButtonComponent*>(inspectorButtonAid.get());
}

void PatcherComponent::showInspectorButtonFor(BoxComponent* box)
{
    // Asking again for the same box keeps the button, and with it the hover and pressed state of a
    // click in progress.
    if (InspectorButtonComponent* b = getInspectorButton())
        if (b->getBox() == box)
            return;
    // The button and the circle menu replace each other, so an open menu goes first.
    circleMenuAid.reset();
    auto* b = new InspectorButtonComponent(box);
    inspectorButtonAid.reset(b);
    editingOverlayLayer()->addAndMakeVisible(b);
    b->updateComponentBounds();
}

void PatcherComponent::freeInspectorButtonIfSafe()
{
    // The button goes unconditionally, but the menu stays while its canDelete says no.
    inspectorButtonAid.reset();
    if (CircleMenuComponent* m = getCircleMenu())
        if (m->canDelete())
            circleMenuAid.reset();
}

// Compares live pointers, so it has to run while the box still exists: after that getBox of the
// button gives null and nothing matches. A match on either aid frees both, within the limits of
// freeInspectorButtonIfSafe.
void PatcherComponent::freeAidsOfBox(BoxComponent* box)
{
    InspectorButtonComponent* b = getInspectorButton();
    CircleMenuComponent* m = getCircleMenu();
    if ((b && b->getBox() == box) || (m && m->getBox() == box))
        freeInspectorButtonIfSafe();
}

extern "C" void patcherview_showtarget(t_patcherview* x, long flag, long px, long py)
{
    // A view without a canvas has nowhere to draw, so the request is dropped.
    if (!x->canvas)
        return;
    if (flag)
        x->canvas->showTarget(px, py);
    else
        x->canvas->hideTarget();
}
