// patchline_component.cpp: the component of one cord on a canvas. The cord
// object owns its geometry and draws itself; the component places it from
// the bounds the cord reports, hands it a drawing context and asks it which
// segment a small square touches.

#include <cmath>

#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/juce_interop.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "patcher/patchline_internal.h"
#include "view/cord_badge.h"
#include "view/patcher_component.h"

PatchlineComponent::PatchlineComponent(PatcherComponent* canvas, t_object* line)
    : SelectableComponent(canvas->getZoomController()), canvas_(canvas), line_(line)
{
    getProperties().set("PatchlineComponent", true);
    getProperties().set("selected", false);
    trimProperties();
    setInterceptsMouseClicks(false, false);
    updateBadge();
}

PatchlineComponent::~PatchlineComponent()
{
    // Badge, dot and bubble point at this component: they go first.
    cordbadge_release(this);
    setComponentEffect(nullptr);
    shadow_.reset();
    // The area the cord covered shows what lies under it again.
    if (auto* parent = getParentComponent())
        parent->repaint(getBounds());
}

void PatchlineComponent::getBoundsCanvasRelative(double* x, double* y, double* w, double* h)
{
    t_rect r{0, 0, 0, 0};
    jpatchline_getbounds(reinterpret_cast<t_jpatchline*>(line_), &r);
    *x = r.x;
    *y = r.y;
    *w = r.width;
    *h = r.height;
}

void PatchlineComponent::paint(juce::Graphics& g, const juce::AffineTransform& t)
{
    t_patcherview* view = canvas_->view;
    if (!view)
        return;
    ZoomController* zc = canvas_->getZoomController();
    // The cord draws in canvas units: the world origin, seen from here.
    auto transform = t.followedBy(juce::AffineTransform::translation(
        (float)(zc->originX() - getX()), (float)(zc->originY() - getY())));
    double x, y, w, h;
    getBoundsCanvasRelative(&x, &y, &w, &h);
    t_jgraphics* jg = jgraphics_create_internal(g, transform, w, h);
    if (!jg)
        return;
    patcherview_set_jgraphics(&view->ob, jg);
    object_method(line_, gensym("paint"), &view->ob, (void*)(t_atom_long)(isSelected() ? 1 : 0),
                  (void*)(t_atom_long)(mouseOver_ ? 1 : 0));
    patcherview_set_jgraphics(&view->ob, nullptr);
    jgraphics_destroy(jg);
}

int patchline_tolerance(double zoom)
{
    // Single precision, an exact half to the even neighbour, never 0: the
    // square the user must touch stays the same across platforms.
    float f = 3.0f * (float)zoom;
    int s = (int)std::nearbyintf(f);
    return s < 1 ? 1 : s;
}

bool PatchlineComponent::hitTest(int x, int y, long* segment)
{
    int s = patchline_tolerance(canvas_->getZoomFactor());
    juce::Rectangle<int> square(x + getX() - s / 2, y + getY() - s / 2, s, s);
    return intersects(square, segment);
}

bool PatchlineComponent::intersects(juce::Rectangle<int> r, long* segment)
{
    auto mine = getBounds();
    if (!r.intersects(mine))
        return false;
    if (r.contains(mine))
        return true;
    double l = 0, t = 0, rr = 0, b = 0;
    canvas_->worldToCanvas(r.getX(), r.getY(), &l, &t);
    canvas_->worldToCanvas(r.getRight(), r.getBottom(), &rr, &b);
    t_atom a[4], rv;
    atom_setfloat(a, l);
    atom_setfloat(a + 1, t);
    atom_setfloat(a + 2, rr - l);
    atom_setfloat(a + 3, b - t);
    atom_setlong(&rv, -1);
    if (object_method_typed(line_, gensym("hittest"), 4, a, &rv))
        return false;
    long hit = (long)atom_getlong(&rv);
    if (segment)
        *segment = hit;
    return hit != -1;
}

void PatchlineComponent::getLongestSegmentCanvasRelative(double* x1, double* y1, double* x2,
                                                         double* y2)
{
    *x1 = *y1 = *x2 = *y2 = 0;
    long n = 0;
    t_atom* pts = nullptr;
    if (object_attr_getvalueof(line_, gensym("allpoints"), &n, &pts) || !pts)
        return;
    double best = -1;
    for (long i = 0; i + 3 < n; i += 2) {
        double ax = atom_getfloat(pts + i), ay = atom_getfloat(pts + i + 1);
        double bx = atom_getfloat(pts + i + 2), by = atom_getfloat(pts + i + 3);
        double d = (bx - ax) * (bx - ax) + (by - ay) * (by - ay);
        if (d > best) {
            best = d;
            *x1 = ax;
            *y1 = ay;
            *x2 = bx;
            *y2 = by;
        }
    }
    sysmem_freeptr(pts);
}

void PatchlineComponent::setMouseIsOver(bool over)
{
    if (over) {
        if (!shadow_) {
            shadow_ = std::make_unique<juce::DropShadowEffect>();
            shadow_->setShadowProperties(juce::DropShadow(juce::Colours::black, 3, {0, 0}));
        }
        setComponentEffect(shadow_.get());
    } else {
        setComponentEffect(nullptr);
    }
    mouseOver_ = over;
    updateBadge();
}

void PatchlineComponent::notify_linechanged()
{
    updateComponentBounds();
    repaint();
    updateBadge();
    sendChangeMessage();
}
