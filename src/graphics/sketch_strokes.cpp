// sketch_strokes.cpp: strokes, smooth curves a sketch builds from points
// given one by one and draws as B-splines when they end: a coloured 3D
// polyline, or a 2D ribbon of varying width with an outline.

#include <algorithm>
#include <cmath>
#include <vector>

#include "graphics/sketch_internal.h"
#include "graphics/spline.h"
#include "kiv/atoms.h"
#include "kiv/classes.h"
#include "kiv/linklist.h"
#include "kiv/post.h"
#include "kiv/symbols.h"

namespace {

// Collects the points and parameters of one stroke while a sketch sends them, then samples the
// curve and draws it with immediate-mode OpenGL. beginstroke makes a helper object of one of two
// classes, later messages are forwarded to it, and endstroke detaches, draws and frees it. The
// object keeps a template point with the current colours, width and texture value, and each new
// point is a copy of it, so a changed colour reaches only the points that follow.
// sketch_strokes_init has to run first, as it fills the words and registers the classes used here.
t_class* s_line_class = nullptr;
t_class* s_basic2d_class = nullptr;

struct Words {
    t_symbol *segments, *slices, *order, *color, *alpha, *outcolor, *scale, *texture, *closed,
        *outline, *strokepoint, *strokeparam;
} w;

// Channels of a ribbon: 0-1 position, 2-5 fill colour, 6-9 outline colour, 10 width, 11 texture
// coordinate. Channels of a line: 0-2 position, 3-6 colour. The object is returned even when its
// curve or template could not be made, so the methods that use them test for null.
t_sketch_stroke* stroke_make(t_class* c, bool basic2d)
{
    auto* x = (t_sketch_stroke*)object_alloc(c);
    if (!x)
        return nullptr;
    const long channels = basic2d ? 13 : 7;
    x->basic2d = basic2d;
    x->flags = basic2d ? STROKE_OUTLINE : 0;
    x->npoints = 0;
    x->segments = 20;
    x->curve = spline_curve_new(channels, 3);
    x->templ = spline_curve_point_new(channels, nullptr);
    if (x->curve) {
        // Coordinates are curves; colours, width and texture start constant.
        const long coords = basic2d ? 2 : 3;
        for (long i = coords; i < channels; i++)
            x->curve->degrees[i] = -1;
    }
    if (x->templ) {
        // The values start at 0, so setting the alphas to 1 makes the default colours opaque
        // black.
        double* v = x->templ->values;
        if (basic2d) {
            v[5] = 1.;   // fill alpha
            v[9] = 1.;   // outline alpha
            v[10] = 0.001;
        } else {
            v[6] = 1.;
        }
    }
    return x;
}

void* stroke_line_new(t_symbol*, long, t_atom*) { return stroke_make(s_line_class, false); }
void* stroke_basic2d_new(t_symbol*, long, t_atom*) { return stroke_make(s_basic2d_class, true); }

// Both calls accept null, which covers a stroke whose curve or template was never made.
void stroke_free(t_sketch_stroke* x)
{
    spline_curve_free(x->curve);
    spline_curve_point_free(x->templ);
}

long degree0(t_sketch_stroke* x) { return x->curve->degrees[0]; }

// Turns constant channels into curves of the same degree as channel 0. Equal degrees give equal
// sample counts, so sample j of a colour or width belongs to sample j of the position. Callers do
// this only once points exist: before that, a new value simply becomes the first point's, which is
// the one a constant channel uses.
void interpolate(t_sketch_stroke* x, long from, long count)
{
    for (long i = from; i < from + count; i++)
        x->curve->degrees[i] = degree0(x);
}

void stroke_point(t_sketch_stroke* x, t_symbol*, long ac, t_atom* av)
{
    if (!x->curve || !x->templ)
        return;
    const long coords = x->basic2d ? 2 : 3;
    // Coordinates left out keep those of the previous point: after 1 2 3, a line point given only
    // 5 lands at 5 2 3.
    for (long i = 0; i < coords && i < ac && av; i++)
        x->templ->values[i] = atom_getfloat(av + i);
    t_spline_curve_point* p = spline_curve_point_new(x->templ->count, x->templ);
    if (!p)
        return;
    // From here the curve owns p, and spline_curve_free releases it.
    linklist_append(x->curve->points, p);
    x->npoints++;
}

// Stores the values given into channels from..from+3.
bool store_color(t_sketch_stroke* x, long from, long ac, t_atom* av)
{
    // av[0] is the parameter's name, so values start at av[1]. Components left out keep their old
    // value: color 1 0 changes red and green only.
    for (long i = 0; i < 4 && i + 1 < ac && av; i++)
        x->templ->values[from + i] = atom_getfloat(av + 1 + i);
    return ac > 1;
}

void stroke_param(t_sketch_stroke* x, t_symbol*, long ac, t_atom* av)
{
    if (!x->curve || !x->templ || ac < 1 || !av || atom_gettype(av) != A_SYM)
        return;
    t_symbol* name = atom_getsym(av);
    double* v = x->templ->values;
    const long fill = x->basic2d ? 2 : 3;
    if (name == w.segments || name == w.slices) {
        if (ac > 1)
            x->segments = (long)atom_getlong(av + 1);
        if (x->segments <= 0)
            x->segments = 1;
    } else if (name == w.order) {
        long k = ac > 1 ? (long)atom_getlong(av + 1) : degree0(x);
        // The lower bound keeps the coordinates curves, since a degree of 0 would make them
        // constant. Only channels that already vary take the new degree, which keeps their sample
        // counts equal.
        k = std::clamp(k, 1L, 64L);
        for (long i = 0; i < x->curve->count; i++)
            if (x->curve->degrees[i] > 0)
                x->curve->degrees[i] = k;
    } else if (name == w.color) {
        const bool red = store_color(x, fill, ac, av);
        if (red && x->npoints > 0)
            interpolate(x, fill, 4);
        // Until the outline has a colour of its own, its channels follow the fill. A later
        // outcolor with fewer than four values then starts from the fill colour, and so do the
        // points already stored.
        if (x->basic2d && !(x->flags & STROKE_OUTCOLOR))
            for (long i = 0; i < 4; i++)
                v[6 + i] = v[2 + i];
    } else if (name == w.alpha) {
        if (ac > 1)
            v[fill + 3] = atom_getfloat(av + 1);
        if (x->npoints > 0)
            interpolate(x, fill, 4);
    } else if (!x->basic2d) {
        // The names below apply to ribbons; a line ignores them.
        return;
    } else if (name == w.outcolor) {
        // Set even when no values follow: from now on the outline reads channels 6-9 and color no
        // longer overwrites them.
        x->flags |= STROKE_OUTCOLOR;
        if (store_color(x, 6, ac, av) && x->npoints > 0)
            interpolate(x, 6, 4);
    } else if (name == w.scale || name == w.texture) {
        const long ch = name == w.scale ? 10 : 11;
        if (ac < 2)
            return;
        v[ch] = atom_getfloat(av + 1);
        if (x->npoints > 0)
            interpolate(x, ch, 1);
    } else if (name == w.closed) {
        // The stroke's flag drops the end caps when the outline is drawn piece by piece; bit 0 of
        // the curve's flags reaches the evaluator.
        x->flags |= STROKE_CLOSED;
        x->curve->flags |= 1;
    } else if (name == w.outline) {
        if (ac < 2)
            return;
        if (atom_getfloat(av + 1) == 0.)
            x->flags &= ~STROKE_OUTLINE;
        else
            x->flags |= STROKE_OUTLINE;
    }
}

// Value j of a channel; a constant channel has its one value.
struct Eval {
    // Both pointers are borrowed: stroke_end frees the evaluation after drawing, and the stroke
    // owns the curve.
    t_spline_curve_eval* e;
    t_spline_curve* curve;
    double at(long c, long j) const
    {
        const t_spline_curve_channel* ch = e->channels[c];
        if (!ch || ch->count <= 0)
            return 0.;
        if (curve->degrees[c] <= 0)
            return ch->values[0];
        // Clamped so that an index past the channel's end reads its last sample.
        return ch->values[std::min(j, ch->count - 1)];
    }
    bool varies(long c) const { return curve->degrees[c] > 0; }
};

void color_at(const Eval& ev, long from, long j)
{
    glColor4f((float)ev.at(from, j), (float)ev.at(from + 1, j), (float)ev.at(from + 2, j),
              (float)ev.at(from + 3, j));
}

void draw_line_style(t_sketch_stroke* x, const Eval& ev, long n)
{
    color_at(ev, 3, 0);
    glBegin(GL_LINE_STRIP);
    for (long j = 0; j < n; j++) {
        // The colour is state for the vertices that follow, so it has to be set before glVertex3f.
        // A constant colour was set once above.
        if (ev.varies(3))
            color_at(ev, 3, j);
        glVertex3f((float)ev.at(0, j), (float)ev.at(1, j), (float)ev.at(2, j));
    }
    glEnd();
    (void)x;
}

// Moves each sample sideways by half the width to get a left and a right edge, then fills between
// them and outlines them. Needs n of at least 2, which stroke_end checks, because the last offset
// is taken from sample n - 2.
void draw_basic2d(t_sketch_stroke* x, const Eval& ev, long n)
{
    const bool fillvaries = ev.varies(2);
    const long outfrom = (x->flags & STROKE_OUTCOLOR) ? 6 : 2;
    const bool outvaries = ev.varies(outfrom);
    const bool widthvaries = ev.varies(10);
    const bool outline = (x->flags & STROKE_OUTLINE) != 0;
    const bool closed = (x->flags & STROKE_CLOSED) != 0;
    std::vector<double> ox((size_t)n), oy((size_t)n), s((size_t)n);
    double E = 0., F = 1.;
    for (long j = 0; j < n; j++)
        s[(size_t)j] = ev.at(11, ev.varies(11) ? j : 0);
    // (-E, F) is the unit normal on the left of the direction of travel. From (0, 0) to (3, 4)
    // with width 2, len is 5, E 0.8, F 0.6 and h 1, so the left edge starts at (-0.8, 0.6) and the
    // right at (0.8, -0.6).
    for (long j = 0; j + 1 < n; j++) {
        const double dx = ev.at(0, j + 1) - ev.at(0, j), dy = ev.at(1, j + 1) - ev.at(1, j);
        const double len = std::sqrt(dx * dx + dy * dy);
        // Neighbouring spans both sample their shared knot, so two samples can coincide. Such a
        // step has no direction and keeps the previous one; at the very start that is along x.
        if (len != 0.) {
            E = dy / len;
            F = dx / len;
        }
        const double h = ev.at(10, widthvaries ? j : 0) * 0.5;
        ox[(size_t)j] = E * h;
        oy[(size_t)j] = F * h;
    }
    // The last sample starts no segment, so it borrows the offset of the one before.
    ox[(size_t)(n - 1)] = ox[(size_t)(n - 2)];
    oy[(size_t)(n - 1)] = oy[(size_t)(n - 2)];
    // The borrowed offset carries the width of sample n - 2 and is rescaled to the last one:
    // widths 4 then 2 give k = 0.5. A width of 0 before it leaves the end at 0.
    if (widthvaries) {
        const double before = ev.at(10, n - 2), last = ev.at(10, n - 1);
        const double k = before != 0. ? last / before : 0.;
        ox[(size_t)(n - 1)] *= k;
        oy[(size_t)(n - 1)] *= k;
    }
    GLboolean textured = glIsEnabled(GL_TEXTURE_2D);
    // With mean set, the offset is averaged with that of the previous segment, which softens the
    // corner where two directions meet. Sample 0 has no previous segment and uses its own.
    auto offsets = [&](long j, bool mean, double* px, double* py) {
        if (mean && j >= 1) {
            *px = (ox[(size_t)j] + ox[(size_t)(j - 1)]) * 0.5;
            *py = (oy[(size_t)j] + oy[(size_t)(j - 1)]) * 0.5;
        } else {
            *px = ox[(size_t)j];
            *py = oy[(size_t)j];
        }
    };
    auto left = [&](long j, bool mean, bool tex) {
        double px, py;
        offsets(j, mean, &px, &py);
        if (tex && textured)
            glTexCoord2f((float)s[(size_t)j], 0.f);
        glVertex3f((float)(ev.at(0, j) - px), (float)(ev.at(1, j) + py), 0.f);
    };
    auto right = [&](long j, bool mean, bool tex) {
        double px, py;
        offsets(j, mean, &px, &py);
        if (tex && textured)
            glTexCoord2f((float)s[(size_t)j], 1.f);
        glVertex3f((float)(ev.at(0, j) + px), (float)(ev.at(1, j) - py), 0.f);
    };
    const bool outgiven = (x->flags & STROKE_OUTCOLOR) != 0;
    // A constant fill allows one strip for the whole ribbon. An outline can take this path only if
    // it shares the fill's colour and no texture is on; otherwise the ribbon is drawn piece by
    // piece below.
    if (!fillvaries && (!outline || (!textured && !outgiven))) {
        color_at(ev, 2, 0);
        glBegin(GL_TRIANGLE_STRIP);
        for (long j = 0; j + 1 < n; j++) {
            left(j, true, true);
            right(j, true, true);
        }
        left(n - 1, false, true);
        right(n - 1, false, true);
        glEnd();
        if (outline) {
            glBegin(GL_LINE_LOOP);
            // Forward along the right edge and back along the left, so the loop goes round the
            // ribbon and the two ends become its caps.
            for (long j = 0; j < n; j++)
                right(j, true, false);
            for (long j = n - 1; j >= 0; j--)
                left(j, true, false);
            glEnd();
        }
        return;
    }
    for (long k = 0; k + 1 < n; k++) {
        if (fillvaries) {
            glBegin(GL_TRIANGLE_STRIP);
            color_at(ev, 2, k);
        } else {
            color_at(ev, 2, 0);
            glBegin(GL_TRIANGLE_STRIP);
        }
        // Offsets are not averaged here. Piece k ends on the offset of sample k + 1, the same edge
        // piece k + 1 starts from, so the pieces meet.
        left(k, false, true);
        right(k, false, true);
        if (fillvaries)
            color_at(ev, 2, k + 1);
        left(k + 1, false, true);
        right(k + 1, false, true);
        glEnd();
        if (!outline)
            continue;
        // The fill has just changed the current colour, so the outline's is set again for each
        // piece.
        if (!outvaries)
            color_at(ev, outfrom, 0);
        if (k == 0 && !closed) {
            color_at(ev, outfrom, 0);
            glBegin(GL_LINES);
            left(0, false, false);
            right(0, false, false);
            glEnd();
        }
        glBegin(GL_LINES);
        // GL_LINES takes vertices in pairs: the first two make the left edge of this piece, the
        // last two the right.
        const long order[4] = {k, k + 1, k, k + 1};
        for (int i = 0; i < 4; i++) {
            if (outvaries)
                color_at(ev, outfrom, order[i]);
            if (i < 2)
                left(order[i], false, false);
            else
                right(order[i], false, false);
        }
        glEnd();
    }
    // The cap at the far end, matching the one drawn at k == 0.
    if (outline && !closed) {
        color_at(ev, outfrom, outvaries ? n - 1 : 0);
        glBegin(GL_LINES);
        left(n - 1, false, false);
        right(n - 1, false, false);
        glEnd();
        sketch_gl_report_error("YOWSER2");
    }
}

void stroke_end(t_sketch_stroke* x, t_symbol*, long, t_atom*)
{
    if (!x->curve)
        return;
    t_spline_curve_eval* e = nullptr;
    // Without points the evaluation fails and e stays null, so an empty stroke draws nothing.
    spline_curve_evaluate(x->curve, x->segments, &e);
    if (!e)
        return;
    const Eval ev{e, x->curve};
    const long n = e->channels[0] ? e->channels[0]->count : 0;
    // One point has no span of curve to draw.
    if (x->npoints >= 2 && n >= 2) {
        if (x->basic2d)
            draw_basic2d(x, ev, n);
        else
            draw_line_style(x, ev, n);
    }
    spline_curve_eval_free(e);
}

// The methods are reached through object_method with a symbol, a count and an atom pointer, so
// their signatures have to match what pass_to_stroke and sketch_endstroke send.
t_class* stroke_class(const char* name, method make)
{
    t_class* c = class_new(name, make, (method)stroke_free, (long)sizeof(t_sketch_stroke), nullptr,
                           A_GIMME, 0);
    if (!c)
        return nullptr;
    class_addmethod(c, (method)stroke_point, "strokepoint", A_CANT, 0);
    class_addmethod(c, (method)stroke_param, "strokeparam", A_CANT, 0);
    class_addmethod(c, (method)stroke_end, "endstroke", A_CANT, 0);
    class_register(gensym("nobox"), c);
    return c;
}

// ---- the sketch's stroke messages ----

void pass_to_stroke(t_sketch* x, t_symbol* s, long ac, t_atom* av)
{
    if (x->stroke)
        object_method(x->stroke, s, s, (void*)(intptr_t)ac, av);
}

// Each span of the curve is sampled segments + 1 times in every channel, so
// a huge count would allocate and draw without end. Refused here, where the
// sketch can say so; counts of 0 or less still mean one segment.
constexpr long kMaxSegments = 1000;

void sketch_strokeparam(t_sketch* x, t_symbol* s, long ac, t_atom* av)
{
    if (!x->stroke)
        return;
    t_symbol* name = sketch_argsym(ac, av, 0);
    if ((name == w.segments || name == w.slices) && ac > 1) {
        const long n = sketch_arglong(ac, av, 1, 0);
        if (n > kMaxSegments) {
            object_error(&x->ob,
                         "strokeparam: %ld is past the limit of %ld segments; nothing changed", n,
                         kMaxSegments);
            return;
        }
    }
    pass_to_stroke(x, s, ac, av);
}

void sketch_endstroke(t_sketch* x, t_symbol*, long, t_atom*)
{
    if (!x->stroke)
        return;
    sketch_end_drawing(x, false);
    // The sketch lets go of the stroke before it draws and is freed, so x->stroke never points to
    // a freed object. Without a context the stroke is freed undrawn.
    t_object* stroke = x->stroke;
    x->stroke = nullptr;
    if (x->context)
        object_method(stroke, sketch_words.endstroke, sketch_words.endstroke, (void*)0, nullptr);
    object_free(stroke);
}

void sketch_beginstroke(t_sketch* x, t_symbol* s, long ac, t_atom* av)
{
    // A stroke still open is ended first, and so drawn, rather than lost.
    if (x->stroke)
        sketch_endstroke(x, s, 0, nullptr);
    t_symbol* style = sketch_argsym(ac, av, 0);
    // A style other than basic2d, or none at all, gives a line.
    t_symbol* cls = gensym(style == sketch_words.basic2d ? "sketch_stroke_basic2d"
                                                         : "sketch_stroke_line");
    x->stroke = (t_object*)object_new(sketch_words.nobox, cls);
}

}  // namespace

void sketch_strokes_addmethods(t_class* c)
{
    class_addmethod(c, (method)sketch_beginstroke, "beginstroke", A_GIMME, 0);
    class_addmethod(c, (method)pass_to_stroke, "strokepoint", A_GIMME, 0);
    class_addmethod(c, (method)sketch_strokeparam, "strokeparam", A_GIMME, 0);
    class_addmethod(c, (method)sketch_endstroke, "endstroke", A_GIMME, 0);
}

void sketch_strokes_init(void)
{
    // The line class doubles as the mark that this has run. gensym returns one pointer per name,
    // which is why stroke_param can compare words by pointer.
    if (s_line_class)
        return;
    w.segments = gensym("segments");
    w.slices = gensym("slices");
    w.order = gensym("order");
    w.color = gensym("color");
    w.alpha = gensym("alpha");
    w.outcolor = gensym("outcolor");
    w.scale = gensym("scale");
    w.texture = gensym("texture");
    w.closed = gensym("closed");
    w.outline = gensym("outline");
    w.strokepoint = gensym("strokepoint");
    w.strokeparam = gensym("strokeparam");
    // sketch_beginstroke looks the classes up by these names, so both places have to agree.
    s_line_class = stroke_class("sketch_stroke_line", (method)stroke_line_new);
    s_basic2d_class = stroke_class("sketch_stroke_basic2d", (method)stroke_basic2d_new);
}
