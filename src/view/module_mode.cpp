// module_mode.cpp: a bpatcher in module mode: a grey frame whose top bar
// moves the box, whose bottom bar carries the outlet sockets, with a delete
// button and, when the inner patcher has an "editorpanel" box, an expand
// button.

#include <juce_gui_basics/juce_gui_basics.h>

#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/objects.h"
#include "kiv/juce_interop.h"
#include "kiv/qelem.h"
#include "kiv/symbols.h"
#include "patcher/box_internal.h"
#include "view/bpatcher_box.h"
#include "view/module_helper.h"
#include "view/module_panel.h"

namespace {

// Lays out, draws and drives the frame of a bpatcher in module mode. bpatcher_module_socket places
// the sockets for both drawing and hit testing, so the two agree. A press in the top bar starts a
// move and one on an outlet socket starts a cord drag; the drag and release handlers then branch
// on `moving` and `connection`. Hover, socket colours and drag state are kept in x->module between
// events, so bpatcher_module_init has to run before the handlers.
constexpr double kBar = 18;
constexpr double kSide = 6;

// Indexed by the values in inletstate and outletstate, so the order here is part of their meaning.
const t_jrgba kStateColors[4] = {
    {0.75, 0.75, 0.75, 1},  // hidden
    {0.69, 0.69, 0.69, 1},  // normal
    {0.76, 0.82, 0.57, 1},  // active
    {0.68, 0.82, 0.82, 1},  // under the mouse
};

bool inside(t_pt p, const t_rect& r)
{
    // Left and top edges belong to the rectangle, right and bottom do not: one from 4 with width
    // 10 holds 4 but not 14.
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

long sockets(long n) { return n > MODULE_MAXSOCKETS ? MODULE_MAXSOCKETS : (n < 0 ? 0 : n); }

t_rect box_rect(t_jbpatcher* x, t_object* view)
{
    t_rect r{0, 0, 0, 0};
    if (view)
        jbox_get_rect_for_view((t_object*)x, view, &r);
    else
        jbox_get_patching_rect((t_object*)x, &r);
    return r;
}

// The outlet socket under a point in box coordinates; -1 for none.
long outlet_at(t_jbpatcher* x, const t_rect& r, t_pt pt)
{
    long all = jbox_numoutlets(&x->box);
    // The position uses the full outlet count and the loop the clamped one, as in the layout, so
    // hits match what is drawn.
    for (long i = 0; i < sockets(all); i++)
        if (inside(pt, bpatcher_module_socket(i, all, r.width, r.height, true)))
            return i;
    return -1;
}

// The hover flags follow the buttons under the point.
void track_buttons(t_jbpatcher* x, t_object* view, t_pt pt)
{
    t_rect r = box_rect(x, view);
    char del = inside(pt, bpatcher_module_deleter(r.width)) ? 1 : 0;
    // Redraws only on a change, since this runs for each mouse move.
    if (del != x->module.deletehover) {
        x->module.deletehover = del;
        jbox_redraw(&x->box);
    }
    if (!x->module.haspanel)
        return;
    char exp = inside(pt, bpatcher_module_expander(r.width)) ? 1 : 0;
    if (exp != x->module.expandhover) {
        x->module.expandhover = exp;
        jbox_redraw(&x->box);
    }
}

// A box of a patcher leaves it as a deleted box does, so its views and
// cords hear of it; one outside any patcher is simply freed.
void free_deferred(t_object* x, t_symbol*, short, t_atom*)
{
    t_object* p = ((t_jbox*)x)->patcher;
    // The box is looked up in the patcher's own list, as its patcher pointer alone does not show
    // that it is still there.
    for (t_object* b = p ? jpatcher_get_firstobject(p) : nullptr; b; b = jbox_get_nextobject(b))
        if (b == x) {
            object_method(p, gensym("deleteobj"), x);
            // Leaves at once: the patcher has dealt with the box, and the walk must not go on from
            // one that may be gone.
            return;
        }
    object_free(x);
}

}  // namespace

t_rect bpatcher_module_socket(long index, long count, double w, double h, bool outlet)
{
    double sx;
    // A single socket has to be caught here, or the division below would be by zero. With w 118
    // and three sockets, x is 4, then 1 * (100 / 2) + 4 = 54, then 118 - 14 = 104.
    if (count == 1 || index == 0)
        sx = 4;
    else if (index == count - 1)
        sx = w - 14;
    else
        sx = index * ((w - 18) / (count - 1)) + 4;
    return t_rect{sx, outlet ? h - 14 : 4, 10, 10};
}

t_rect bpatcher_module_deleter(double w) { return t_rect{w - 16, 3, 12, 12}; }

// Sits left of the delete button with a gap of 2: at w 118 this one spans 88 to 100 and the delete
// button 102 to 114.
t_rect bpatcher_module_expander(double w) { return t_rect{w - 30, 3, 12, 12}; }

void bpatcher_module_init(t_jbpatcher* x)
{
    t_module_state& m = x->module;
    m.connection = nullptr;
    // -1 stands for no outlet; the handlers test for >= 0 before using it as an index.
    m.currentoutlet = -1;
    m.moving = m.deletehover = m.expandhover = m.panelopen = 0;
    for (int i = 0; i < MODULE_MAXSOCKETS; i++) {
        m.inletstate[i] = 0;
        m.outletstate[i] = 1;
    }
    m.panelview = nullptr;
    m.target = nullptr;
    m.targetinlet = -1;
    bpatcher_module_findpanel(x);
}

void bpatcher_module_free(t_jbpatcher* x)
{
    // The line box points back at this module, so it has to go before the module does.
    if (x->module.connection) {
        object_free(x->module.connection);
        x->module.connection = nullptr;
    }
    bpatcher_module_closepanel(x);
}

void bpatcher_module_findpanel(t_jbpatcher* x)
{
    // The pointer is kept and used as it is when the panel opens, without another lookup.
    x->module.panelbox =
        x->haspatcher ? jpatcher_getnamedbox(x->box.firstin, gensym("editorpanel")) : nullptr;
    x->module.haspanel = x->module.panelbox ? 1 : 0;
}

void bpatcher_module_calcpositions(t_jbpatcher* x, t_rect* r, t_module_positions* out)
{
    if (!r || !out)
        return;
    out->barheight = (float)kBar;
    out->sidewidth = (float)kSide;
    out->framecolor = t_jrgba{0.5, 0.5, 0.5, 1};
    long nin = jbox_numinlets(&x->box), nout = jbox_numoutlets(&x->box);
    out->numinlets = sockets(nin);
    out->numoutlets = sockets(nout);
    for (long i = 0; i < out->numinlets; i++) {
        // Positions spread over every inlet, so the first sixteen keep their places.
        out->inlets[i].rect = bpatcher_module_socket(i, nin, r->width, r->height, false);
        out->inlets[i].visible = x->module.inletstate[i] != 0;
        // The mask keeps the index within the four colours.
        out->inlets[i].color = kStateColors[(int)x->module.inletstate[i] & 3];
    }
    for (long i = 0; i < out->numoutlets; i++) {
        out->outlets[i].rect = bpatcher_module_socket(i, nout, r->width, r->height, true);
        out->outlets[i].visible = 1;
        out->outlets[i].color = kStateColors[(int)x->module.outletstate[i] & 3];
    }
}

bool bpatcher_module_mousedown(t_jbpatcher* x, t_object* view, t_pt pt, long)
{
    t_rect r = box_rect(x, view);
    if (pt.y < kBar) {
        bool onbutton = inside(pt, bpatcher_module_deleter(r.width)) ||
                        (x->module.haspanel && inside(pt, bpatcher_module_expander(r.width)));
        // A press on a button is taken but does nothing yet: the release decides.
        if (!onbutton) {
            x->module.moving = 1;
            x->module.boxorigin = t_pt{r.x, r.y};
            // Kept in the parent's coordinates, because box coordinates shift as the box moves.
            x->module.pressed = t_pt{r.x + pt.x, r.y + pt.y};
        }
        return true;
    }
    long outlet = outlet_at(x, r, pt);
    if (outlet < 0)
        return false;
    // currentoutlet may still name the outlet last hovered, so its colour is reset before another
    // takes its place.
    if (x->module.currentoutlet >= 0)
        x->module.outletstate[x->module.currentoutlet] = 1;
    x->module.currentoutlet = (int)outlet;
    x->module.outletstate[outlet] = 2;
    t_rect s = bpatcher_module_socket(outlet, jbox_numoutlets(&x->box), r.width, r.height, true);
    // The centre of the socket, in the parent's coordinates: for a box at 100, 50 that is 60 high,
    // outlet 0 gives 109, 101.
    x->module.start = t_pt{r.x + s.x + 5, r.y + r.height - 14 + 5};
    x->module.target = nullptr;
    x->module.targetinlet = -1;
    jbox_redraw(&x->box);
    bpatcher_module_light(x, outlet, nullptr, -1, 1);
    // Copies module.start as the line's first end point, so start has to be set by now.
    bpatcher_module_startconnection(x, view);
    return true;
}

bool bpatcher_module_mousedrag(t_jbpatcher* x, t_object* view, t_pt pt, long)
{
    if (x->module.connection) {
        t_rect r = box_rect(x, view);
        bpatcher_module_findtarget(x, view, t_pt{r.x + pt.x, r.y + pt.y});
        return true;
    }
    if (!x->module.moving) {
        // Reached, for example, while a button is held: its highlight goes out when the mouse
        // slides off it.
        track_buttons(x, view, pt);
        return false;
    }
    t_rect r = box_rect(x, view);
    // The point pressed stays under the mouse.
    t_pt mouse{r.x + pt.x, r.y + pt.y};
    // Say the box began at 100, was pressed at 110 and now stands at 105. A point of 15 in the box
    // is 120 in the parent, so the box goes to 100 + (120 - 110) = 110.
    r.x = x->module.boxorigin.x + (mouse.x - x->module.pressed.x);
    r.y = x->module.boxorigin.y + (mouse.y - x->module.pressed.y);
    if (view)
        jbox_set_rect_for_view((t_object*)x, view, &r);
    return true;
}

void bpatcher_module_mouseup(t_jbpatcher* x, t_object* view, t_pt pt, long modifiers)
{
    if (x->module.moving) {
        // One last drag step, so that the box ends where the mouse was released; `moving` has to
        // be still set for it.
        bpatcher_module_mousedrag(x, view, pt, modifiers);
        x->module.moving = 0;
        return;
    }
    if (x->module.connection) {
        bpatcher_module_endconnection(x);
        return;
    }
    t_rect r = box_rect(x, view);
    // The point of release counts, so sliding off the button before letting go cancels the delete.
    if (inside(pt, bpatcher_module_deleter(r.width))) {
        // Freed once the mouse handling that reached it has returned.
        defer_low((t_object*)x, (t_deferfn)free_deferred, nullptr, 0, nullptr);
        return;
    }
    if (x->module.deletehover) {
        x->module.deletehover = 0;
        jbox_redraw(&x->box);
    }
    if (x->module.haspanel && inside(pt, bpatcher_module_expander(r.width))) {
        bpatcher_module_togglepanel(x, view);
    } else if (x->module.expandhover) {
        x->module.expandhover = 0;
        jbox_redraw(&x->box);
    }
}

void bpatcher_module_mousemove(t_jbpatcher* x, t_object* view, t_pt pt, long)
{
    // The handler is registered for the whole class, so bpatchers outside module mode get here
    // too.
    if (!x->modulemode)
        return;
    t_rect r = box_rect(x, view);
    long outlet = outlet_at(x, r, pt);
    // currentoutlet names the hovered outlet here and the dragged one after a press. The old
    // socket returns to state 1 and the new one gets 3.
    if (outlet != x->module.currentoutlet) {
        if (x->module.currentoutlet >= 0)
            x->module.outletstate[x->module.currentoutlet] = 1;
        if (outlet >= 0)
            x->module.outletstate[outlet] = 3;
        x->module.currentoutlet = (int)outlet;
        jbox_redraw(&x->box);
    }
    track_buttons(x, view, pt);
}

void bpatcher_module_mouseleave(t_jbpatcher* x, t_object*, t_pt, long)
{
    if (!x->modulemode)
        return;
    // Gathers both changes into a single redraw.
    bool changed = false;
    if (x->module.currentoutlet >= 0) {
        x->module.outletstate[x->module.currentoutlet] = 1;
        x->module.currentoutlet = -1;
        changed = true;
    }
    if (x->module.deletehover || x->module.expandhover) {
        x->module.deletehover = x->module.expandhover = 0;
        changed = true;
    }
    if (changed)
        jbox_redraw(&x->box);
}

void bpatcher_module_draw(t_jbpatcher* x, juce::Graphics& g, double w, double h)
{
    // Drawing is in the box's own coordinates, so the rectangle starts at 0, 0.
    t_rect r{0, 0, w, h};
    t_module_positions pos{};
    bpatcher_module_calcpositions(x, &r, &pos);
    auto colour = [](const t_jrgba& c) { return juce_color_from_jrgba(&c); };
    g.setColour(colour(pos.framecolor));
    const float fw = (float)w, fh = (float)h, bar = pos.barheight, side = pos.sidewidth;
    g.fillRect(0.f, 0.f, fw, bar);
    g.fillRect(0.f, 0.f, side, fh);
    g.fillRect(0.f, fh - bar, fw, bar);
    g.fillRect(fw - side, 0.f, side, fh);
    bool lit = false;
    auto socket = [&](const t_module_socket& s) {
        g.setColour(colour(s.color));
        g.fillRoundedRectangle((float)s.rect.x, (float)s.rect.y, (float)s.rect.width,
                               (float)s.rect.height, 2.f);
    };
    for (long i = 0; i < pos.numinlets; i++)
        if (pos.inlets[i].visible) {
            socket(pos.inlets[i]);
            // Inlets are visible only in a nonzero state, which bpatcher_module_light sets during
            // a cord drag.
            lit = true;
        }
    for (long i = 0; i < pos.numoutlets; i++)
        socket(pos.outlets[i]);
    // While a connection is being dragged the buttons make way for the sockets.
    if (lit)
        return;
    const juce::Colour idle = juce::Colours::grey.brighter(0.3f);
    if (x->module.haspanel) {
        g.setColour(x->module.expandhover ? juce::Colours::lime : idle);
        g.fillEllipse(fw - 30, 3, 11, 11);
        g.setColour(juce::Colours::white);
        g.drawLine(fw - 28, 9, fw - 22, 9);
        // The upright stroke turns the minus into a plus, shown while the panel is closed.
        if (!x->module.panelopen)
            g.drawLine(fw - 25, 6, fw - 25, 12);
    }
    g.setColour(x->module.deletehover ? juce::Colours::red : idle);
    g.fillEllipse(fw - 16, 3, 11, 11);
    g.setColour(juce::Colours::white);
    g.drawLine(fw - 13, 6, fw - 8, 12);
    g.drawLine(fw - 8, 6, fw - 13, 12);
}

void bpatcher_module_initclass(t_class* c)
{
    // Registers the line box's class along with the bpatcher's, so that a drag can create one.
    module_helper_initclass();
    class_addmethod(c, (method)bpatcher_module_calcpositions, "module_calcpositions", A_CANT, 0);
    class_addmethod(c, (method)bpatcher_module_mousemove, "mousemove", A_CANT, 0);
    class_addmethod(c, (method)bpatcher_module_mouseleave, "mouseleave", A_CANT, 0);
}
