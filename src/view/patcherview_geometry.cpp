// patcherview_geometry.cpp: the view's geometry as other code sees it: its
// place on screen and its window's, the part of the canvas it shows and at
// which zoom, its mode, scroll bars and grid, and scrolling requests. The
// view keeps little of it: it asks its owner, its canvas or its holder.

#include "view/patcherview_geometry.h"
#include "view/patcher_frame.h"
#include "view/patcher_toolbar.h"
#include "view/patcherview_window.h"

#include <cmath>

#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jpatchline.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "graphics/graphics_internal.h"
#include "object/attr_give.h"
#include "shell/native_windows.h"
#include "shell/toplevel_window.h"
#include "toolkit/screens.h"
#include "view/patcher_component.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

t_kiv_err give_rect(long* ac, t_atom** av, const t_rect& r)
{
    const double v[4] = {r.x, r.y, r.width, r.height};
    return attr_give_rect(ac, av, v);
}

// Atoms that are not numbers read as 0.
bool take_rect(long ac, t_atom* av, t_rect* r)
{
    if (ac < 4 || !av)
        return false;
    double v[4];
    for (int i = 0; i < 4; i++) {
        long t = atom_gettype(av + i);
        v[i] = t == A_LONG || t == A_FLOAT ? atom_getfloat(av + i) : 0;
    }
    *r = t_rect{v[0], v[1], v[2], v[3]};
    return true;
}

// An owner's answer wins when it is non-zero.
bool owner_answers(t_patcherview* x, const char* selector, t_rect* r)
{
    return x->owner && zgetfn(x->owner, S(selector)) &&
           object_method(x->owner, S(selector), x, r) != nullptr;
}

// The frame is stored untyped in the view record: only its own accessor
// turns it back into a component.
juce::Component* window_component(t_patcherview* x)
{
    if (PatcherFrameComponent* f = patcherview_frame(x))
        return f;
    return x->canvas;
}

juce::Rectangle<int> r_int(const t_rect& r)
{
    return {juce::roundToInt(r.x), juce::roundToInt(r.y), juce::roundToInt(r.width),
            juce::roundToInt(r.height)};
}

bool integer_atom(long ac, t_atom* av) { return ac >= 1 && av && atom_gettype(av) == A_LONG; }

}  // namespace

void patcherview_getrect(t_patcherview* x, t_rect* r)
{
    if (owner_answers(x, "getrect", r))
        return;
    // What holds the canvas: the frame's tabs when it shows them.
    juce::Component* c = x->canvas;
    if (PatcherFrameComponent* f = patcherview_frame(x))
        if (auto* tabs = f->getTabs())
            c = tabs;
    if (c && x->visible) {
        auto p = c->getScreenPosition();
        *r = t_rect{(double)p.x, (double)p.y, (double)c->getWidth(), (double)c->getHeight()};
        // A window cut to what can be shown keeps the size asked for.
        if (auto* top = dynamic_cast<KivTopLevelWindow*>(c->getTopLevelComponent())) {
            auto shown = top->getOwnerArea(), asked = top->getAskedOwnerArea();
            r->width += asked.getWidth() - shown.getWidth();
            r->height += asked.getHeight() - shown.getHeight();
        }
        return;
    }
    jpatcher_get_defrect(x->patcher, r);
}

void patcherview_getwindowrect(t_patcherview* x, t_rect* r)
{
    if (owner_answers(x, "getwindowrect", r))
        return;
    if (x->frame) {
        auto b = patcherview_framerect(x);
        *r = t_rect{(double)b.getX(), (double)b.getY(), (double)b.getWidth(),
                    (double)b.getHeight()};
        return;
    }
    juce::Component* c = window_component(x);
    if (!c) {
        *r = t_rect{0, 0, 0, 0};
        return;
    }
    if (auto* peer = c->getPeer()) {
        auto b = kivtk::areaBelowMenuBar(peer);
        *r = t_rect{(double)b.getX(), (double)b.getY(), (double)b.getWidth(),
                    (double)b.getHeight()};
        return;
    }
    auto p = c->getScreenPosition();
    *r = t_rect{(double)p.x, (double)p.y, (double)c->getWidth(), (double)c->getHeight()};
}

void patcherview_getviewspan(t_patcherview* x, t_rect* r)
{
    if (!x || !r || !x->canvas)
        return;
    juce::Component* content = x->canvas->getViewport()->getViewedComponent();
    if (!content)
        return;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    x->canvas->componentPositionToCanvas(content, 0, 0, &x0, &y0);
    x->canvas->componentPositionToCanvas(content, content->getWidth(), content->getHeight(), &x1,
                                         &y1);
    *r = t_rect{x0, y0, x1 - x0, y1 - y0};
}

void patcherview_getvisiblecanvasrect(t_patcherview* x, t_rect* r)
{
    if (!r)
        return;
    *r = t_rect{0, 0, 0, 0};
    if (!x || !x->canvas || !x->canvas->getViewport())
        return;
    juce::Component* content = x->canvas->getViewport()->getViewedComponent();
    if (!content)
        return;
    // What the viewport's window onto the content leaves unclipped.
    auto b = x->canvas->getViewport()->getViewArea().getIntersection(content->getLocalBounds());
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    x->canvas->componentPositionToCanvas(content, b.getX(), b.getY(), &x0, &y0);
    x->canvas->componentPositionToCanvas(content, b.getRight(), b.getBottom(), &x1, &y1);
    *r = t_rect{x0, y0, x1 - x0, y1 - y0};
}

// ---- attributes ----

t_kiv_err patcherview_rect_get(t_patcherview* x, t_object*, long* ac, t_atom** av)
{
    t_rect r{0, 0, 0, 0};
    patcherview_getrect(x, &r);
    return give_rect(ac, av, r);
}

t_kiv_err patcherview_rect_set(t_patcherview* x, t_object*, long ac, t_atom* av)
{
    t_rect r;
    if (!take_rect(ac, av, &r))
        return -1;
    if (owner_answers(x, "setrect", &r))
        return 0;
    if (!x->holder)
        return 0;
    // With a window frame the holder is asked for the frame's bounds around
    // this canvas rectangle.
    if (x->frame) {
        auto b = patcherview_framebounds(x, r_int(r));
        r = t_rect{(double)b.getX(), (double)b.getY(), (double)b.getWidth(), (double)b.getHeight()};
    }
    if (zgetfn(x->holder, S("setrect")))
        object_method(x->holder, S("setrect"), &r);
    return 0;
}

t_kiv_err patcherview_windowrect_get(t_patcherview* x, t_object*, long* ac, t_atom** av)
{
    t_rect r{0, 0, 0, 0};
    patcherview_getwindowrect(x, &r);
    return give_rect(ac, av, r);
}

t_kiv_err patcherview_windowrect_set(t_patcherview* x, t_object*, long ac, t_atom* av)
{
    t_rect r;
    if (!take_rect(ac, av, &r))
        return -1;
    if (owner_answers(x, "setwindowrect", &r))
        return 0;
    juce::Component* c = window_component(x);
    if (auto* peer = c ? c->getPeer() : nullptr) {
        auto bounds = kivtk::boundsAroundAreaBelowMenuBar(peer, r_int(r));
        peer->setBounds(bounds, false);
        if (auto* top = dynamic_cast<KivTopLevelWindow*>(&peer->getComponent()))
            top->followPlace(bounds.getPosition());
        return 0;
    }
    if (x->holder && zgetfn(x->holder, S("setrect")))
        object_method(x->holder, S("setrect"), &r);
    return 0;
}

t_kiv_err patcherview_viewspan_get(t_patcherview* x, t_object*, long* ac, t_atom** av)
{
    t_rect r{0, 0, 0, 0};
    patcherview_getviewspan(x, &r);
    return give_rect(ac, av, r);
}

t_kiv_err patcherview_visiblecanvasrect_get(t_patcherview* x, t_object*, long* ac, t_atom** av)
{
    t_rect r{0, 0, 0, 0};
    patcherview_getvisiblecanvasrect(x, &r);
    return give_rect(ac, av, r);
}

t_kiv_err patcherview_visiblecanvasrect_set(t_patcherview* x, t_object*, long ac, t_atom* av)
{
    t_rect r;
    if (!take_rect(ac, av, &r))
        return -1;
    // The fitting zoom divides by the size: an empty rectangle has none.
    if (!(r.width > 0) || !(r.height > 0) || !x->canvas)
        return -1;
    PatcherViewport* vp = x->canvas->getViewport();
    juce::Component* content = vp ? vp->getViewedComponent() : nullptr;
    if (!content)
        return -1;
    t_rect span{0, 0, 0, 0};
    patcherview_getviewspan(x, &span);
    double t = vp->getScrollBarThickness();
    double W = vp->getWidth(), H = vp->getHeight();
    double z0 = std::min(W / r.width, H / r.height);
    if (vp->isHorizontalScrollBarShown() &&
        (r.x > span.x || span.x + span.width > r.x + r.width))
        H -= t;
    if (vp->isVerticalScrollBarShown() && (r.y > span.y || span.y + span.height > r.y + r.height))
        W -= t;
    double z = std::min(W / r.width, H / r.height);
    if (z < 1 && z0 > 1)
        z = 1;
    object_attr_setfloat(&x->ob, S("zoomfactor"), z);
    int px = 0, py = 0;
    x->canvas->canvasToComponentPosition(content, r.x, r.y, &px, &py);
    vp->setPatcherViewPosition(px, py);
    return 0;
}

t_kiv_err patcherview_zoomfactor_get(t_patcherview* x, t_object*, long* ac, t_atom** av)
{
    return attr_give_float(ac, av, x->canvas ? x->canvas->getZoomFactor() : 1.0);
}

t_kiv_err patcherview_zoomfactor_set(t_patcherview* x, t_object*, long ac, t_atom* av)
{
    if (ac < 1 || !av || !x->canvas)
        return -1;
    double z = atom_getfloat(av);
    // A zero, negative or endless zoom places nothing anywhere.
    if (!(z > 0) || !std::isfinite(z))
        return -1;
    x->canvas->ZoomTo(z);
    return 0;
}

t_kiv_err patcherview_presentation_set(t_patcherview* x, t_object*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return -1;
    if (!x->patcher)
        return 0;
    x->presentation = atom_getlong(av) ? 1 : 0;
    if (x->canvas)
        x->canvas->patcherviewnotify_presentation();
    patcherview_notifyattr(x, "title");
    jpatcher_viewnotify(x->patcher, &x->ob, S("presentation"));
    return 0;
}

void patcherview_setenablescrollbars(t_patcherview* x, long h, long v)
{
    x->enablehscroll = h ? 1 : 0;
    x->enablevscroll = v ? 1 : 0;
    if (x->canvas && x->canvas->getViewport())
        x->canvas->getViewport()->setScrollBarsShown(x->enablevscroll, x->enablehscroll);
}

t_kiv_err patcherview_hscroll_set(t_patcherview* x, t_object*, long ac, t_atom* av)
{
    // A float is refused: only an integer toggles a scroll bar.
    if (!integer_atom(ac, av))
        return -1;
    patcherview_setenablescrollbars(x, atom_getlong(av), x->enablevscroll);
    return 0;
}

t_kiv_err patcherview_vscroll_set(t_patcherview* x, t_object*, long ac, t_atom* av)
{
    if (!integer_atom(ac, av))
        return -1;
    patcherview_setenablescrollbars(x, x->enablehscroll, atom_getlong(av));
    return 0;
}

t_kiv_err patcherview_grid_set(t_patcherview* x, t_object*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return -1;
    char v = atom_getlong(av) ? 1 : 0;
    if (v != x->grid) {
        x->grid = v;
        if (x->canvas)
            x->canvas->repaint();
    }
    return 0;
}

// ---- messages ----

void patcherview_getvisiblecanvasrect_msg(t_patcherview* x, t_rect* r)
{
    patcherview_getvisiblecanvasrect(x, r);
}

void patcherview_scrollto(t_patcherview* x, t_pt* pt, long animate)
{
    if (pt && x->canvas)
        x->canvas->scrollViewportTo(pt, animate != 0);
}

void patcherview_scrollviewtoshow(t_patcherview* x, t_rect* r, long animate)
{
    if (r && x->canvas)
        x->canvas->scrollViewportToShow(r, animate != 0);
}

void patcherview_scrollselectedobjectsintoview(t_patcherview* x, long animate)
{
    if (x->canvas)
        x->canvas->scrollSelectedObjectsIntoView(animate != 0);
}

void patcherview_getdevicescalefactor(t_patcherview* x, double* scale)
{
    if (!scale)
        return;
    *scale = 1.0;
    if (x->canvas && x->canvas->isShowing())
        if (auto* peer = x->canvas->getPeer())
            *scale = kivtk::getDisplayDeviceScaleFactor(peer);
}

// The screens in device pixels: a box layer larger is never shown whole.
void patcherview_getlargestlayer(t_patcherview* x, long* width, long* height)
{
    double scale = 1;
    patcherview_getdevicescalefactor(x, &scale);
    auto most = screens_total();
    if (width)
        *width = (long)(most.getWidth() * scale);
    if (height)
        *height = (long)(most.getHeight() * scale);
}

long patcherview_getpaintclip(t_patcherview* x, t_rect* r)
{
    t_jgraphics* g = x && r ? patcherview_get_jgraphics(&x->ob) : nullptr;
    return g && context_user_clip(g, r) ? 1 : 0;
}

void patcherview_gettoolbaritemscreenbounds(t_patcherview* x, t_symbol* name, t_rect* r)
{
    if (!r)
        return;
    *r = t_rect{0, 0, 0, 0};
    PatcherFrameComponent* f = patcherview_frame(x);
    if (f && f->getToolbar())
        f->getToolbar()->getToolbarItemScreenBounds(name, r);
}

// The item's screen rectangle in canvas units: its top-left rounded, its
// bottom-right cut toward zero, as a corner and a size.
void patcherview_gettoolbaritemcanvasbounds(t_patcherview* x, t_symbol* name, t_rect* r)
{
    if (!r)
        return;
    *r = t_rect{0, 0, 0, 0};
    PatcherFrameComponent* f = patcherview_frame(x);
    if (!f || !f->getToolbar() || !f->getToolbar()->isVisible() || !x->canvas)
        return;
    t_rect s{0, 0, 0, 0};
    f->getToolbar()->getToolbarItemScreenBounds(name, &s);
    auto to_canvas = [x](long sx, long sy, double* cx, double* cy) {
        auto p = x->canvas->getLocalPoint(nullptr, juce::Point<int>((int)sx, (int)sy));
        x->canvas->componentPositionToCanvas(x->canvas, p.x, p.y, cx, cy);
    };
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    to_canvas(std::lround(s.x), std::lround(s.y), &x0, &y0);
    to_canvas((long)(s.x + s.width), (long)(s.y + s.height), &x1, &y1);
    *r = t_rect{x0, y0, x1 - x0, y1 - y0};
}

void patcherview_resizenotify(t_patcherview* x) { patcherview_notifyattr(x, "rect"); }

void patcherview_visiblecanvasrectnotify(t_patcherview* x)
{
    patcherview_notifyattr(x, "visiblecanvasrect");
}
