// canvas_scroll.cpp: scrolling a canvas to a canvas point or to show a
// canvas rectangle, animated or at once.

#include "kiv/jpatcher_sets.h"
#include "kiv/memory.h"
#include "view/patcher_component.h"

void PatcherComponent::scrollViewportTo(const t_pt* point, bool animate)
{
    if (!point || !viewport_)
        return;
    int x = 0, y = 0;
    // The viewport works in the content component's pixels, so the canvas point is converted
    // first. An animation time of 0 asks for an immediate move.
    canvasToComponentPosition(content_, point->x, point->y, &x, &y);
    viewport_->setPatcherViewPosition(x, y, animate ? (int)s_scrollanimatetime : 0);
    viewport_->constrainVisibleArea();
}

void PatcherComponent::scrollViewportToShow(const t_rect* rect, bool animate)
{
    if (!rect || !viewport_)
        return;
    // Bounds are brought up to date before any position is read, because all the conversions below
    // go through the content component.
    doUpdateBounds();
    auto pos = getViewPositionTarget();
    double l = 0, t = 0, r = 0, b = 0;
    componentPositionToCanvas(content_, pos.x, pos.y, &l, &t);
    componentPositionToCanvas(content_, pos.x + viewport_->getMaximumVisibleWidth(),
                              pos.y + viewport_->getMaximumVisibleHeight(), &r, &b);
    // Starts from the present corner and moves each axis only as far as needed. With a view from 0
    // to 400, a rectangle at 350 of width 100 ends at 450 and gives 50; one at 100 of width 500
    // can't fit and gives 100.
    double nl = l, nt = t;
    // A rectangle larger than the view shows its left and top edges.
    if (rect->x < l || (rect->x + rect->width > r && rect->width > r - l))
        nl = rect->x;
    else if (rect->x + rect->width > r)
        nl = rect->x + rect->width - (r - l);
    if (rect->y < t || (rect->y + rect->height > b && rect->height > b - t))
        nt = rect->y;
    else if (rect->y + rect->height > b)
        nt = rect->y + rect->height - (b - t);
    int x = 0, y = 0;
    canvasToComponentPosition(content_, nl, nt, &x, &y);
    // A rectangle already in view starts no scroll, but the visible area is still constrained.
    if (x != pos.x || y != pos.y)
        viewport_->setPatcherViewPosition(x, y, animate ? (int)s_scrollanimatetime : 0);
    viewport_->constrainVisibleArea();
}

void PatcherComponent::scrollSelectedObjectsIntoView(bool animate)
{
    long n = 0;
    t_atom* sel = nullptr;
    if (!getSelectedBoxes(&n, &sel) && n > 0 && patcher && view) {
        t_rect span{0, 0, 0, 0};
        jpatcher_boxspan(patcher, &view->ob, n, sel, &span);
        scrollViewportToShow(&span, animate);
    }
    // The array belongs to this caller and is freed even when nothing was scrolled.
    if (sel)
        sysmem_freeptr(sel);
}
