// preset_grid.cpp: the preset box's slots as a grid of bubbles: empty,
// stored, last recalled and clicked slots in their colours, the one under
// the mouse ringed and labelled. A click recalls, shift-click stores on
// mouse-up, shift-option-click clears.

#include <algorithm>
#include <cstdio>
#include <string>

#include "kiv/jgraphics.h"
#include "kiv/jpatcher_accessors.h"
#include "params/preset.h"
#include "params/preset_internal.h"

namespace {

// Divides the box into equal cells, draws one bubble per slot and turns mouse points back into
// slot numbers. Painting and the mouse both take their geometry from jpreset_grid, so a click
// lands on the bubble drawn there. The mouse methods leave their state in hover, pressed and
// store_pending; paint reads hover itself and gets each bubble's look from jpreset_getstate. A
// store spans two events, noted on mouse-down and done on mouse-up, while a recall or a clear is
// done at once.
constexpr long kShift = 2;
constexpr long kOption = 8;

// The gradient runs from the bubble's top to its bottom and ignores x, so one pattern fits every
// bubble of the same row and colour pair, but not the next row. It is made on first use and left
// in the caller's pointer; if that fails, the bubble stays unfilled and the next call tries again.
void fill_gradient(t_jgraphics* g, t_jpattern*& cached, const t_jrgba& top,
                   const t_jrgba& bottom, const t_rect& r)
{
    if (!cached) {
        cached = jgraphics_pattern_create_linear(0, r.y, 0, r.y + r.height);
        if (!cached)
            return;
        jgraphics_pattern_add_color_stop_rgba(cached, 0, top.red, top.green, top.blue, top.alpha);
        jgraphics_pattern_add_color_stop_rgba(cached, 1, bottom.red, bottom.green, bottom.blue,
                                              bottom.alpha);
    }
    jgraphics_set_source(g, cached);
    jgraphics_ellipse(g, r.x, r.y, r.width, r.height);
    jgraphics_fill(g);
}

// One pattern for each filled state, indexed by the state number 0 to 2. There is no destructor,
// so the user must call release, which also nulls the pointers so that fill_gradient builds
// afresh.
struct RowPatterns {
    t_jpattern* p[3] = {nullptr, nullptr, nullptr};
    void release()
    {
        for (t_jpattern*& q : p) {
            if (q)
                jgraphics_pattern_destroy(q);
            q = nullptr;
        }
    }
};

void draw_label(t_jpreset* x, t_jgraphics* g, t_atom_long n, const t_rect& bubble, double w,
                double h)
{
    char text[256];
    snprintf(text, sizeof text, "%ld", (long)n);
    if (x->storage) {
        auto* name = (t_symbol*)object_method(x->storage, gensym("slotname_get"),
                                              (void*)(t_ptr_int)n);
        if (name && *name->name) {
            std::string whole = std::string(text) + ": " + name->name;
            snprintf(text, sizeof text, "%s", whole.c_str());
        }
    }
    t_object* box = &x->b.b_ob;
    t_symbol* family = jbox_get_fontname(box);
    t_jfont* font = jfont_create(family ? family->name : "Arial", jbox_get_font_slant(box),
                                 jbox_get_font_weight(box), jbox_get_fontsize(box));
    if (!font)
        return;
    double tw = 0, th = 0;
    jfont_text_measure(font, text, &tw, &th);
    const double bx = bubble.x, by = bubble.y, bw = bubble.width, bh = bubble.height;
    const double spacing = (double)x->spacing;
    double lx = bx, ly = by, lw = bw, lh = bh;
    long flags = 0;
    // Text that fits with some room to spare stays on the bubble. Text that only just fits keeps
    // the bubble's size but moves beside it.
    if (bw > tw + 1 && bh > th + 2) {
        // Inside the bubble.
    } else if (tw < bw && th < bh) {
        lx = bx + bw + tw + 5 > w - 2 ? bx - bw - spacing : bx + bw + spacing;
        ly = by + th > h ? h - th : by;
    } else {
        // Larger text goes to the right, or to the left when the box's edge is too near. If the
        // left is too narrow as well, the wider side is taken and the width cut to it: with w 100,
        // spacing 2, a bubble from 40 to 50 and text 60 wide, the left would start at -22, and as
        // 40 is less than 50 the label gets x 52 and width 46.
        const double e = bx + bw;
        lx = e + tw + 5 > w - 2 ? bx - tw - spacing : e + spacing;
        lw = tw;
        if (lx < 5) {
            if (bx < w - e) {
                lx = e + spacing;
                lw = w - 2 - lx;
            } else {
                lw = bx - 2 - spacing;
                lx = 2;
            }
        }
        ly = by + th > h ? h - th : by;
        lh = std::max(th, bh);
        flags = 3;
    }
    if (t_jtextlayout* layout = jtextlayout_withbgcolor(g, &x->bgcolor)) {
        jtextlayout_set(layout, text, font, lx, ly, lw, lh, 36, flags);
        jtextlayout_settextcolor(layout, &x->textcolor);
        jtextlayout_draw(layout, g);
        jtextlayout_destroy(layout);
    }
    jfont_destroy(font);
}

void jpreset_paint(t_jpreset* x, t_object* view)
{
    PresetBindingHold hold;
    t_jgraphics* g = (t_jgraphics*)patcherview_get_jgraphics(view);
    t_rect r;
    if (!g || jbox_get_rect_for_view(&x->b.b_ob, view, &r))
        return;
    PresetGrid grid = jpreset_grid(x, r.width, r.height);
    const long count = grid.columns * grid.rows;
    if (count <= 0)
        return;
    RowPatterns row;
    long lastrow = -1;
    bool hovered = false;
    t_rect hoverbubble = {0, 0, 0, 0};
    t_atom_long hovern = 0;
    // Both tables follow jpreset_getstate's numbering: clicked, active, stored. State 3 has no
    // entry, so it must be handled before they are indexed.
    const t_jrgba* tops[3] = {&x->clicked1, &x->active1, &x->stored1};
    const t_jrgba* bottoms[3] = {&x->clicked2, &x->active2, &x->stored2};
    for (t_atom_long n = 1; n <= count; n++) {
        long rowof = (long)((n - 1) / grid.columns);
        if (rowof != lastrow) {
            row.release();
            lastrow = rowof;
        }
        t_rect b = jpreset_bubble(x, grid, n);
        long state = jpreset_getstate(x, n);
        if (state == 3) {
            jgraphics_set_source_jrgba(g, &x->emptycolor);
            jgraphics_ellipse(g, b.x, b.y, b.width, b.height);
            jgraphics_fill(g);
        } else {
            fill_gradient(g, row.p[state], *tops[state], *bottoms[state], b);
        }
        if (n == x->hover) {
            jgraphics_set_source_jrgba(g, &x->circlecolor);
            jgraphics_set_line_width(g, (double)x->spacing);
            jgraphics_ellipse(g, b.x - 1, b.y - 1, b.width + 2, b.height + 2);
            jgraphics_stroke(g);
            hovered = true;
            hoverbubble = b;
            hovern = n;
        }
    }
    row.release();
    // Drawn after the loop, so that no later bubble covers the label.
    if (hovered && x->showtrack)
        draw_label(x, g, hovern, hoverbubble, r.width, r.height);
}

void jpreset_getdrawparams(t_jpreset* x, t_object*, t_jboxdrawparams* params)
{
    if (!params)
        return;
    params->cornersize = 8;
    params->borderwidth = 2;
    params->bordercolor = x->bordercolor;
    params->fillcolor = x->bgcolor;
}

t_atom_long slot_under(t_jpreset* x, t_object* view, t_pt pt)
{
    t_rect r;
    if (jbox_get_rect_for_view(&x->b.b_ob, view, &r))
        return 0;
    PresetGrid grid = jpreset_grid(x, r.width, r.height);
    if (grid.columns <= 0 || grid.rows <= 0)
        return 0;
    return jpreset_slot_at(x, grid, pt.x, pt.y);
}

void jpreset_mousedown(t_jpreset* x, t_object* view, t_pt pt, long modifiers)
{
    PresetBindingHold hold;
    t_atom_long n = slot_under(x, view, pt);
    x->store_pending = 0;
    x->pressed = 0;
    if (n <= 0)
        return;
    if (modifiers & kShift) {
        if (modifiers & kOption) {
            jpreset_clear(x, n);
        } else {
            // Only noted here: jpreset_mouseup stores into this slot wherever the mouse is
            // released, as it does not look at the point.
            x->pressed = n;
            x->store_pending = 1;
            jbox_redraw(&x->b);
        }
    } else if (jpreset_getstate(x, n) != 3) {
        jpreset_execute(x, n);
        outlet_int(x->recalled_outlet, n);
        x->pressed = n;
    }
}

void jpreset_mouseup(t_jpreset* x, t_object*, t_pt, long)
{
    PresetBindingHold hold;
    if (x->store_pending) {
        if (x->pressed == 0)
            return;
        // Copied first, so the outlet reports the slot that was stored even if pressed changes
        // meanwhile.
        t_atom_long n = x->pressed;
        jpreset_store(x, n);
        outlet_int(x->stored_outlet, n);
        x->store_pending = 0;
    }
    if (x->pressed) {
        x->pressed = 0;
        jbox_redraw(&x->b);
    }
}

void jpreset_mousemove(t_jpreset* x, t_object* view, t_pt pt, long)
{
    PresetBindingHold hold;
    t_atom_long n = slot_under(x, view, pt);
    if (n != x->hover) {
        x->hover = n;
        jbox_redraw(&x->b);
    }
}

void jpreset_mouseleave(t_jpreset* x, t_object*, t_pt, long)
{
    PresetBindingHold hold;
    if (x->hover) {
        x->hover = 0;
        jbox_redraw(&x->b);
    }
}

void jpreset_mousenothing(t_jpreset*, t_object*, t_pt, long) {}

}  // namespace

// A cell is a bubble plus its spacing, and only whole cells count: width 100, margin 4, bubblesize
// 14 and spacing 2 give a pitch of 16 and 96 / 16 = 6 columns. A box that is too small, or a pitch
// of zero or less, gives no columns or rows; callers must check for that first, as jpreset_bubble
// divides by the columns.
PresetGrid jpreset_grid(const t_jpreset* x, double width, double height)
{
    PresetGrid g;
    g.pitch = (double)(x->bubblesize + x->spacing);
    if (g.pitch <= 0) {
        g.columns = g.rows = 0;
        return g;
    }
    g.columns = (long)((width - (double)x->margin) / g.pitch);
    g.rows = (long)((height - (double)x->margin) / g.pitch);
    if (g.columns < 0)
        g.columns = 0;
    if (g.rows < 0)
        g.rows = 0;
    return g;
}

// Points outside the cells are pulled to the nearest column and row, so margins and gaps belong to
// a slot too. With margin 4, pitch 16, 6 columns and two rows, the point 40, 25 gives u 2.25 and v
// 1.31, which is column 3 of the second row: 1 * 6 + 3 = slot 9.
t_atom_long jpreset_slot_at(const t_jpreset* x, const PresetGrid& g, double px, double py)
{
    double u = (px - (double)x->margin) / g.pitch;
    long column = u <= 0 ? 1 : (long)std::min(u, (double)(g.columns - 1)) + 1;
    double v = (py - (double)x->margin) / g.pitch;
    long row = v <= 0 ? 0 : (long)std::min(v, (double)(g.rows - 1));
    return (t_atom_long)row * g.columns + column;
}

// Slots count from 1 along the rows, hence n - 1: slot 9 with 6 columns gives 8 % 6 = 2 and 8 / 6
// = 1, so with margin 4 and pitch 16 its corner is at 36, 20.
t_rect jpreset_bubble(const t_jpreset* x, const PresetGrid& g, t_atom_long n)
{
    t_rect r;
    r.x = (double)x->margin + (double)((n - 1) % g.columns) * g.pitch;
    r.y = (double)x->margin + (double)((n - 1) / g.columns) * g.pitch;
    r.width = r.height = (double)x->bubblesize;
    return r;
}

void jpreset_grid_addmethods(t_class* c)
{
    class_addmethod(c, (method)jpreset_paint, "paint", A_CANT, 0);
    class_addmethod(c, (method)jpreset_getdrawparams, "getdrawparams", A_CANT, 0);
    class_addmethod(c, (method)jpreset_mousedown, "mousedown", A_CANT, 0);
    class_addmethod(c, (method)jpreset_mouseup, "mouseup", A_CANT, 0);
    class_addmethod(c, (method)jpreset_mousemove, "mousemove", A_CANT, 0);
    class_addmethod(c, (method)jpreset_mouseleave, "mouseleave", A_CANT, 0);
    class_addmethod(c, (method)jpreset_mousenothing, "mousedrag", A_CANT, 0);
    class_addmethod(c, (method)jpreset_mousenothing, "mousenter", A_CANT, 0);
}
