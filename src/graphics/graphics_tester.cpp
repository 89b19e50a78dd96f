// graphics_tester.cpp: the "jgraphics_tester" box, which paints one of thirty
// sample drawings through the drawing API, optionally over a pattern, under a
// user matrix that messages change. It is the API's living example, so each
// drawing keeps to plain, readable calls.

#include <cmath>
#include <cstring>
#include <vector>

#include "kiv/atoms.h"
#include "kiv/attr_attrs.h"
#include "kiv/classes.h"
#include "kiv/filedialogs.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/locate.h"
#include "kiv/objects.h"
#include "kiv/post.h"
#include "kiv/qelem.h"
#include "kiv/symbols.h"
#include "view/patcherview.h"

namespace {

// Used for angles in radians: the sample arcs run to 2 * kPi for a full circle, and the rotate
// messages turn degrees into radians with it.
constexpr double kPi = 3.14159265358979323846;

struct t_jgraphics_tester;
// One sample drawing. It gets the context with the tester's matrix already set, and the size to
// fill: the box's width and height, or 1 by 1 when autoscale has put the box's size into the
// matrix.
typedef void (*t_drawing)(t_jgraphics* g, double w, double h);

// One gradient stop: its place along the gradient, then its colour and alpha. The member order
// matters, because tester_addcolorstop fills it from a brace list in the order of the message's
// arguments.
struct t_colorstop {
    double offset, r, g, b, a;
};

// The box's state. Messages only change these fields and ask for a redraw; tester_paint reads them
// later to set the matrix, lay down the pattern and call the chosen drawing. The box base must
// stay the first member, since the object is cast to t_object and tester_new clears everything
// that lies after the base.
struct t_jgraphics_tester {
    t_jbox box;
    // Read when the mouse enters: 0 or more is a cursor number, -2 asks for the cursor drawn in
    // tester_mouseenter, and any other negative value leaves the cursor alone.
    long cursor;
    // Null paints no drawing, which is the state of a new box until an int, paintmeth or read
    // message picks one. The pattern, if there is one, is still painted.
    t_drawing drawing;
    double param[4];
    t_jmatrix matrix;
    // Handed to the pattern at each paint, so it outlives the pattern: a pattern built later takes
    // on the same matrix.
    t_jmatrix patternmatrix;
    t_jpattern* pattern;
    // Owned here, as is the SVG below. A read frees both before it loads one of them, so at most
    // one of the two is set.
    t_jsurface* image;
    t_jsvg* svg;
    // The gradient's geometry, kept apart from the pattern so that a change of stops can build the
    // gradient again. The radii count only for a radial one.
    double x0, y0, r0, x1, y1, r1;
    long radial;
    // A pointer, because object_alloc runs no C++ constructors: tester_new makes the vector and
    // tester_free deletes it. It is null until the box base has been made.
    std::vector<t_colorstop>* stops;
    long autoscale;
    t_symbol* text;
};

t_class* s_tester_class = nullptr;
// The drawings that read data (the image, the SVG, the text) take it from
// the tester that paints now.
t_jgraphics_tester* s_current = nullptr;

// gensym gives the same pointer for the same text, which is why the message handlers can compare
// symbols with == instead of comparing strings.
t_symbol* S(const char* s) { return gensym(s); }

// Message arguments may be left out from the end: an index at or past ac gives the default, so the
// handlers need no count checks of their own.
double arg_double(long ac, t_atom* av, long i, double dflt)
{
    return i < ac ? atom_getfloat(av + i) : dflt;
}

// Lets a drawing work in coordinates from 0 to 1 whatever the box's size. The line width is set in
// the same units, so 0.04 is about 4 pixels in a box of 100 by 100. Under autoscale w and h are 1,
// the scale here changes nothing and the matrix set by tester_paint does the work.
void unit_square(t_jgraphics* g, double w, double h)
{
    jgraphics_scale(g, w, h);
    jgraphics_set_line_width(g, 0.04);
}

// ---- the drawings ----

void tester_rectangle(t_jgraphics* g, double w, double h)
{
    unit_square(g, w, h);
    // Centred on the origin, so with an identity matrix only the quarter from 0 to 0.5 lies in the
    // box. A translate message brings the rest into view.
    jgraphics_rectangle(g, -0.5, -0.5, 1, 1);
    jgraphics_stroke(g);
}

// Draws the same two angles, 45 and 180 degrees, joined one way or the other: the plain arc goes
// through rising angles and covers 135 degrees, the negative one covers the remaining 225. The dot
// and the two radii added afterwards mark the centre and the angles.
void arc_common(t_jgraphics* g, double w, double h, bool negative)
{
    unit_square(g, w, h);
    const double xc = 0.5, yc = 0.5, radius = 0.4, a1 = kPi / 4, a2 = kPi;
    if (negative)
        jgraphics_arc_negative(g, xc, yc, radius, a1, a2);
    else
        jgraphics_arc(g, xc, yc, radius, a1, a2);
    jgraphics_stroke(g);
    jgraphics_set_source_rgba(g, 1, 0.2, 0.2, 0.6);
    jgraphics_arc(g, xc, yc, 0.05, 0, 2 * kPi);
    jgraphics_fill(g);
    jgraphics_set_line_width(g, 0.03);
    // An arc with equal angles adds no length, only the point on the circle at that angle, which
    // saves working it out: for 45 degrees it is 0.5 + 0.4 * 0.707, about (0.78, 0.78). The line
    // then runs from there to the centre.
    jgraphics_arc(g, xc, yc, radius, a1, a1);
    jgraphics_line_to(g, xc, yc);
    jgraphics_arc(g, xc, yc, radius, a2, a2);
    jgraphics_line_to(g, xc, yc);
    jgraphics_stroke(g);
}

void snippet_arc(t_jgraphics* g, double w, double h) { arc_common(g, w, h, false); }
void snippet_arc_negative(t_jgraphics* g, double w, double h) { arc_common(g, w, h, true); }

void snippet_curve_rectangle(t_jgraphics* g, double w, double h)
{
    unit_square(g, w, h);
    const double x0 = 0.1, y0 = 0.1, x1 = 0.9, y1 = 0.9, r = 0.2;
    jgraphics_move_to(g, x0, y0 + r);
    // Both control points sit on the corner itself, which pulls the curve towards it. The first
    // one goes from (0.1, 0.3) to (0.3, 0.1) with the controls at (0.1, 0.1).
    jgraphics_curve_to(g, x0, y0, x0, y0, x0 + r, y0);
    jgraphics_line_to(g, x1 - r, y0);
    jgraphics_curve_to(g, x1, y0, x1, y0, x1, y0 + r);
    jgraphics_line_to(g, x1, y1 - r);
    jgraphics_curve_to(g, x1, y1, x1, y1, x1 - r, y1);
    jgraphics_line_to(g, x0 + r, y1);
    jgraphics_curve_to(g, x0, y1, x0, y1, x0, y1 - r);
    jgraphics_close_path(g);
    jgraphics_set_source_rgb(g, 0.5, 0.5, 1);
    // The preserving fill keeps the path for the stroke below; a plain fill would use it up and
    // leave nothing to outline.
    jgraphics_fill_preserve(g);
    jgraphics_set_source_rgba(g, 0.5, 0, 0, 0.5);
    jgraphics_stroke(g);
}

void snippet_curve_to(t_jgraphics* g, double w, double h)
{
    unit_square(g, w, h);
    jgraphics_move_to(g, 0.1, 0.5);
    jgraphics_curve_to(g, 0.4, 0.9, 0.6, 0.1, 0.9, 0.5);
    jgraphics_stroke(g);
    jgraphics_set_source_rgba(g, 1, 0.2, 0.2, 0.6);
    jgraphics_set_line_width(g, 0.03);
    // These two lines join each end of the curve to its control point, so the numbers must stay
    // the same as those given to the curve above.
    jgraphics_move_to(g, 0.1, 0.5);
    jgraphics_line_to(g, 0.4, 0.9);
    jgraphics_move_to(g, 0.6, 0.1);
    jgraphics_line_to(g, 0.9, 0.5);
    jgraphics_stroke(g);
}

// Leaves the path open at (0.5, 0.5) and does not draw it. The relative line ends at (0.5, 0.9),
// where the curve starts. The fill samples close the path themselves, while the path and dash
// samples stroke it open.
void path_of_ten(t_jgraphics* g)
{
    jgraphics_move_to(g, 0.5, 0.1);
    jgraphics_line_to(g, 0.9, 0.9);
    jgraphics_rel_line_to(g, -0.4, 0);
    jgraphics_curve_to(g, 0.2, 0.9, 0.2, 0.5, 0.5, 0.5);
}

// Works on whatever path the caller has built. The fill comes first and keeps the path, so the
// inner half of the outline lies over the blue and is not covered by it.
void fill_blue_stroke_black(t_jgraphics* g)
{
    jgraphics_set_source_rgb(g, 0, 0, 1);
    jgraphics_fill_preserve(g);
    jgraphics_set_source_rgb(g, 0, 0, 0);
    jgraphics_stroke(g);
}

void snippet_fill_and_stroke2(t_jgraphics* g, double w, double h)
{
    unit_square(g, w, h);
    path_of_ten(g);
    jgraphics_close_path(g);
    // A second closed figure in the same path: a diamond through (0.25, 0.1), (0.45, 0.3), (0.25,
    // 0.5) and (0.05, 0.3). One fill and one stroke then draw both figures.
    jgraphics_move_to(g, 0.25, 0.1);
    jgraphics_rel_line_to(g, 0.2, 0.2);
    jgraphics_rel_line_to(g, -0.2, 0.2);
    jgraphics_rel_line_to(g, -0.2, -0.2);
    jgraphics_close_path(g);
    fill_blue_stroke_black(g);
}

void snippet_fill_and_stroke(t_jgraphics* g, double w, double h)
{
    unit_square(g, w, h);
    path_of_ten(g);
    jgraphics_close_path(g);
    fill_blue_stroke_black(g);
}

void snippet_gradient(t_jgraphics* g, double w, double h)
{
    unit_square(g, w, h);
    // Runs from y 0 to y 1 with no change in x, so the unit square goes from white at the top to
    // black at the bottom.
    t_jpattern* p = jgraphics_pattern_create_linear(0, 0, 0, 1);
    jgraphics_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 1);
    jgraphics_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 1);
    jgraphics_rectangle(g, 0, 0, 1, 1);
    jgraphics_set_source(g, p);
    jgraphics_fill(g);
    // Gives back the reference taken at creation. Each pattern made here needs one such call, or
    // every paint would leak it.
    jgraphics_pattern_destroy(p);
    // The inner circle's centre is a little to the right of the outer one's, which puts the
    // highlight off centre in the disc filled with it.
    p = jgraphics_pattern_create_radial(0.45, 0.4, 0.1, 0.4, 0.4, 0.5);
    jgraphics_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 1);
    jgraphics_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 1);
    jgraphics_set_source(g, p);
    jgraphics_arc(g, 0.5, 0.5, 0.3, 0, 2 * kPi);
    jgraphics_fill(g);
    jgraphics_pattern_destroy(p);
}

// The sample picture from the search path; posts when it is missing.
t_jsurface* sample_image(void)
{
    // A writable array and not a literal, because the search takes the name as a buffer that it
    // may write to.
    char name[512] = "prototypes1.png";
    short path = 0;
    t_fourcc type = 0;
    if (locatefile_extended(name, &path, &type, nullptr, 0)) {
        post("can't find prototypes1.png");
        return nullptr;
    }
    // The caller owns the surface and must destroy it. Nothing is kept between calls, so a sample
    // that uses the picture asks for it again at each paint.
    return jgraphics_image_surface_create_from_file(name, path);
}

void snippet_image(t_jgraphics* g, double w, double h)
{
    unit_square(g, w, h);
    t_jsurface* s = sample_image();
    if (!s)
        return;
    const double iw = jgraphics_image_surface_get_width(s), ih = jgraphics_image_surface_get_height(s);
    // The scales below divide by both sizes. The destroy call stands outside this block, so a
    // surface without a size is still released.
    if (iw > 0 && ih > 0) {
        // The transforms reach a point in reverse order of the calls: the picture is moved so that
        // its middle is at the origin, shrunk to a unit square, turned by 45 degrees and moved to
        // the middle of the box. Pixel (100, 50) of a 200 by 100 picture goes to (0, 0) and ends
        // at (0.5, 0.5).
        jgraphics_translate(g, 0.5, 0.5);
        jgraphics_rotate(g, kPi / 4);
        jgraphics_scale(g, 1 / iw, 1 / ih);
        jgraphics_translate(g, -0.5 * iw, -0.5 * ih);
        jgraphics_set_source_surface(g, s, 0, 0);
        jgraphics_paint(g);
    }
    jgraphics_surface_destroy(s);
}

void snippet_imagepattern(t_jgraphics* g, double w, double h)
{
    unit_square(g, w, h);
    t_jsurface* s = sample_image();
    if (!s)
        return;
    const double iw = jgraphics_image_surface_get_width(s), ih = jgraphics_image_surface_get_height(s);
    t_jpattern* p = jgraphics_pattern_create_for_surface(s);
    jgraphics_pattern_set_extend(p, 1);
    t_jmatrix m;
    jgraphics_matrix_init_scale(&m, iw * 5, ih * 5);
    jgraphics_pattern_set_matrix(p, &m);
    jgraphics_translate(g, 0.5, 0.5);
    jgraphics_rotate(g, kPi / 4);
    // A unit square turned by 45 degrees is as wide as its diagonal, about 1.414. Shrinking it by
    // the same factor makes the turned square just fit the box, its corners touching the middles
    // of the sides.
    jgraphics_scale(g, 1 / std::sqrt(2.), 1 / std::sqrt(2.));
    jgraphics_translate(g, -0.5, -0.5);
    jgraphics_set_source(g, p);
    jgraphics_rectangle(g, 0, 0, 1, 1);
    jgraphics_fill(g);
    jgraphics_pattern_destroy(p);
    jgraphics_surface_destroy(s);
}

void snippet_path(t_jgraphics* g, double w, double h)
{
    unit_square(g, w, h);
    path_of_ten(g);
    jgraphics_stroke(g);
}

void snippet_set_line_cap(t_jgraphics* g, double w, double h)
{
    unit_square(g, w, h);
    jgraphics_set_line_width(g, 0.12);
    const double xs[3] = {0.25, 0.5, 0.75};
    for (int i = 0; i < 3; i++) {
        // The loop index is the cap value itself. Each line needs its own stroke, as a stroke
        // draws the whole path with a single cap.
        jgraphics_set_line_cap(g, i);
        jgraphics_move_to(g, xs[i], 0.2);
        jgraphics_line_to(g, xs[i], 0.8);
        jgraphics_stroke(g);
    }
    jgraphics_set_line_width(g, 0.01);
    jgraphics_set_source_rgb(g, 1, 0.2, 0.2);
    // Thin lines over the same end points show how far each thick cap reaches past the true ends
    // at 0.2 and 0.8.
    for (double x : xs) {
        jgraphics_move_to(g, x, 0.2);
        jgraphics_line_to(g, x, 0.8);
    }
    jgraphics_stroke(g);
}

void snippet_set_line_join(t_jgraphics* g, double w, double h)
{
    unit_square(g, w, h);
    jgraphics_set_line_width(g, 0.16);
    const double ys[3] = {0.33, 0.63, 0.93};
    const int joins[3] = {0, 2, 1};
    for (int i = 0; i < 3; i++) {
        jgraphics_move_to(g, 0.3, ys[i]);
        jgraphics_rel_line_to(g, 0.2, -0.2);
        jgraphics_rel_line_to(g, 0.2, 0.2);
        // Set after the path is laid and still in time, because the join takes effect when the
        // path is stroked.
        jgraphics_set_line_join(g, joins[i]);
        jgraphics_stroke(g);
    }
}

void snippet_dash(t_jgraphics* g, double w, double h)
{
    unit_square(g, w, h);
    // Lengths drawn and skipped in turn: 0.2 drawn, 0.05 skipped, 0.05 drawn, 0.05 skipped, then
    // again from the start after 0.35. They are in unit-square units, so the pattern grows with
    // the box.
    double dashes[4] = {0.2, 0.05, 0.05, 0.05};
    jgraphics_set_dash(g, dashes, 4, 0);
    path_of_ten(g);
    jgraphics_stroke(g);
}

void snippet_long_lines(t_jgraphics* g, double w, double h)
{
    unit_square(g, w, h);
    const double colours[4][3] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}};
    // Far outside the unit square on purpose: in a box 100 pixels high the first line runs from
    // -5000 to 5000, so the drawing relies on clipping to the visible part.
    const double ends[4][2] = {{-50, 50}, {-60, 60}, {-70, 70}, {-80, 80}};
    for (int i = 0; i < 4; i++) {
        jgraphics_move_to(g, 0.1 * (i + 1), ends[i][0]);
        jgraphics_line_to(g, 0.1 * (i + 1), ends[i][1]);
        jgraphics_set_source_rgb(g, colours[i][0], colours[i][1], colours[i][2]);
        jgraphics_stroke(g);
    }
}

void snippet_multi_segment_caps(t_jgraphics* g, double w, double h)
{
    unit_square(g, w, h);
    // Three separate segments in one path. The width and cap set below them apply to all three at
    // the single stroke, and each segment gets its own two round ends.
    jgraphics_move_to(g, 0.2, 0.3);
    jgraphics_line_to(g, 0.8, 0.3);
    jgraphics_move_to(g, 0.2, 0.5);
    jgraphics_line_to(g, 0.8, 0.5);
    jgraphics_move_to(g, 0.2, 0.7);
    jgraphics_line_to(g, 0.8, 0.7);
    jgraphics_set_line_width(g, 0.12);
    jgraphics_set_line_cap(g, JGRAPHICS_LINE_CAP_ROUND);
    jgraphics_stroke(g);
}

void snippet_self_intersect(t_jgraphics* g, double w, double h)
{
    unit_square(g, w, h);
    jgraphics_move_to(g, 0.3, 0.3);
    jgraphics_line_to(g, 0.7, 0.3);
    // Goes back over the line just drawn before turning down, so the path covers itself. One
    // stroke takes the path as a whole.
    jgraphics_line_to(g, 0.5, 0.3);
    jgraphics_line_to(g, 0.5, 0.7);
    jgraphics_set_line_width(g, 0.22);
    jgraphics_set_line_cap(g, JGRAPHICS_LINE_CAP_ROUND);
    jgraphics_set_line_join(g, 1);
    jgraphics_stroke(g);
}

void snippet_clock(t_jgraphics* g, double w, double h)
{
    unit_square(g, w, h);
    jgraphics_set_source_rgb(g, 1, 1, 1);
    jgraphics_paint(g);
    jgraphics_set_source_rgb(g, 0, 0, 0);
    // Puts the origin at the middle of the face, so the ring and the hands are given from the
    // centre, with negative y pointing up.
    jgraphics_translate(g, 0.5, 0.5);
    jgraphics_set_line_cap(g, JGRAPHICS_LINE_CAP_ROUND);
    jgraphics_set_line_width(g, 0.1);
    jgraphics_arc(g, 0, 0, 0.4, 0, 2 * kPi);
    jgraphics_stroke(g);
    jgraphics_arc(g, 0, -0.4, 0.05, 0, 2 * kPi);
    jgraphics_fill(g);
    jgraphics_move_to(g, 0, 0);
    jgraphics_line_to(g, 0.2, -0.1);
    jgraphics_move_to(g, 0, 0);
    jgraphics_line_to(g, -0.05, -0.3);
    jgraphics_stroke(g);
}

void green_square_outlined(t_jgraphics* g)
{
    jgraphics_rectangle(g, 0.3, 0.3, 0.4, 0.4);
    jgraphics_set_source_rgb(g, 0, 1, 0);
    jgraphics_fill_preserve(g);
    jgraphics_set_source_rgb(g, 0, 0, 1);
    jgraphics_stroke(g);
}

void snippet_group(t_jgraphics* g, double w, double h)
{
    unit_square(g, w, h);
    jgraphics_set_source_rgb(g, 1, 0, 0);
    jgraphics_paint(g);
    // Until the group is popped, drawing goes to a temporary picture, which then becomes the
    // source. The half alpha is thus applied once to the finished square. Drawn directly at half
    // alpha, the fill would show through the inner half of its outline.
    jgraphics_push_group(g);
    green_square_outlined(g);
    jgraphics_pop_group_to_source(g);
    jgraphics_paint_with_alpha(g, 0.5);
}

void snippet_offscreen(t_jgraphics* g, double w, double h)
{
    t_jmatrix m;
    // Taken before unit_square adds its scale. The offscreen picture is already w by h pixels, so
    // it is later painted under this matrix and not under the scaled one.
    jgraphics_get_matrix(g, &m);
    unit_square(g, w, h);
    jgraphics_set_source_rgb(g, 1, 0, 0);
    jgraphics_paint(g);
    t_jsurface* s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, (int)w, (int)h);
    if (!s)
        return;
    t_jgraphics* off = jgraphics_create(s);
    // The new context has its own state and knows nothing of the scale set on g, so it needs the
    // unit square again.
    unit_square(off, w, h);
    green_square_outlined(off);
    jgraphics_destroy(off);
    t_jpattern* p = jgraphics_pattern_create_for_surface(s);
    jgraphics_pattern_set_matrix(p, &m);
    jgraphics_identity_matrix(g);
    jgraphics_set_matrix(g, &m);
    jgraphics_set_source(g, p);
    jgraphics_paint_with_alpha(g, 0.5);
    jgraphics_pattern_destroy(p);
    jgraphics_surface_destroy(s);
}

void snippet_doughnut(t_jgraphics* g, double w, double h)
{
    jgraphics_rectangle(g, 0, 0, 100, 100);
    jgraphics_rectangle(g, w - 100, h - 100, 100, 100);
    // A point inside both squares is crossed twice and stays empty. At the default 128 by 128 box
    // the second square starts at 28, so the two overlap from 28 to 100 and leave a hole 72 wide;
    // from 200 by 200 upwards they no longer overlap.
    jgraphics_set_fill_rule(g, JGRAPHICS_FILL_RULE_EVEN_ODD);
    jgraphics_set_source_rgb(g, 0.2, 0.8, 0);
    jgraphics_fill(g);
}

void fill_path_with_surface(t_jgraphics* g, double w, double h)
{
    t_jsurface* s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, (int)w, (int)h);
    if (!s)
        return;
    t_jgraphics* hatch = jgraphics_create(s);
    jgraphics_set_source_rgb(hatch, 0.3, 0.3, 0.6);
    jgraphics_set_line_width(hatch, 1);
    // Each line falls at 45 degrees from the top edge to the bottom one, h further right. Starting
    // at -h covers the lower left corner as well. For 128 by 128, d runs from -128 to 124 and
    // gives 43 lines, all drawn by one stroke.
    for (double d = -h; d < w; d += 6) {
        jgraphics_move_to(hatch, d, 0);
        jgraphics_line_to(hatch, d + h, h);
    }
    jgraphics_stroke(hatch);
    jgraphics_destroy(hatch);
    jgraphics_set_source_surface(g, s, 0, 0);
    jgraphics_rectangle_rounded(g, 0, 0, w, h, w, h);
    jgraphics_fill_preserve(g);
    jgraphics_set_source_rgb(g, 0, 0, 0);
    jgraphics_set_line_width(g, 2);
    jgraphics_stroke(g);
    jgraphics_surface_destroy(s);
}

void antialiased_lines(t_jgraphics* g, double w, double h)
{
    // Whole numbers for the centre make the offsets below decide how the lines meet the pixel
    // grid. With cy 64 and no scaling, the line at 53.5 covers just the row from 53 to 54, while
    // the one at 59 lies half on each of two rows and looks wider and paler.
    const double cx = std::floor(w / 2), cy = std::floor(h / 2);
    jgraphics_set_line_width(g, 1);
    jgraphics_move_to(g, cx - 20, cy - 10.5);
    jgraphics_line_to(g, cx + 20, cy - 10.5);
    jgraphics_move_to(g, cx - 20, cy - 5);
    jgraphics_line_to(g, cx + 20, cy - 5);
    jgraphics_move_to(g, cx - 20, cy);
    jgraphics_line_to(g, cx + 20, cy + 7);
    jgraphics_move_to(g, cx - 20, cy + 5);
    jgraphics_line_to(g, cx + 20, cy + 20);
    jgraphics_stroke(g);
}

void image_surface_draw(t_jgraphics* g, double w, double h)
{
    t_jsurface* s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 256, 256);
    if (!s)
        return;
    const t_jrgba c = {0.1, 0.1, 1, 1};
    // Writes 65536 pixels one by one at every paint, to exercise the pixel setter. The result is
    // then stretched from 256 by 256 to the box.
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++)
            jgraphics_image_surface_set_pixel(s, x, y, c);
    t_rect src = {0, 0, 256, 256}, dst = {0, 0, w, h};
    jgraphics_image_surface_draw(g, s, src, dst);
    jgraphics_surface_destroy(s);
}

// Gives an empty string when no tester is painting or it has no text, so callers always have a
// string to lay out.
const char* current_text(void)
{
    return s_current && s_current->text ? s_current->text->name : "";
}

void textlayout(t_jgraphics* g, double w, double h)
{
    // Indexed by column and then by row: the first group of three fills the left column from top
    // to bottom.
    const long justifications[3][3] = {{9, 33, 17}, {12, 36, 20}, {10, 34, 18}};
    t_jfont* font = jfont_create("Arial", 0, 0, 16);
    t_jtextlayout* layout = jtextlayout_create();
    const double cw = w / 3, ch = h / 3;
    jgraphics_set_line_width(g, 1);
    for (int col = 0; col < 3; col++)
        for (int row = 0; row < 3; row++) {
            const double x = col * cw, y = row * ch;
            jgraphics_rectangle(g, x, y, cw, ch);
            jgraphics_stroke(g);
            // One layout serves all nine cells, so it has to be drawn before the next cell sets it
            // again.
            jtextlayout_set(layout, current_text(), font, x, y, cw, ch,
                            justifications[col][row], 0);
            jtextlayout_draw(layout, g);
        }
    jtextlayout_destroy(layout);
    jfont_destroy(font);
}

// The scrolling picture lives as long as the process, like the tester's
// example of a surface kept between paints.
t_jsurface* s_scroll = nullptr;
// The row that gets the next dark pixel. Like the picture it is shared by every tester box, so two
// boxes showing this drawing move the same trace on.
int s_scroll_row = 0;

void scroll(t_jgraphics* g, double w, double h)
{
    const int iw = (int)w, ih = (int)h;
    // A box less than one pixel wide or high has no picture to make, and a height of 0 would also
    // divide by zero in the row's remainder below.
    if (iw <= 0 || ih <= 0)
        return;
    // The picture must match the size being painted, so a resize throws the old trace away. So do
    // two boxes of different sizes that paint in turn.
    if (s_scroll && (jgraphics_image_surface_get_width(s_scroll) != iw ||
                     jgraphics_image_surface_get_height(s_scroll) != ih)) {
        jgraphics_surface_destroy(s_scroll);
        s_scroll = nullptr;
    }
    if (!s_scroll) {
        s_scroll = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, iw, ih);
        if (!s_scroll)
            return;
        t_jgraphics* sg = jgraphics_create(s_scroll);
        jgraphics_set_source_rgb(sg, 0.7, 0.7, 0.7);
        jgraphics_paint(sg);
        jgraphics_destroy(sg);
    }
    // Each paint moves the picture by one pixel and then rewrites column 0: light all over, with
    // one dark pixel a row lower than last time. Over many paints the dark pixels form a slanting
    // line. The column is cleared after the move, since its old contents have to be carried along
    // first.
    jgraphics_image_surface_scroll(s_scroll, 0, 0, iw, ih, 1, 0, nullptr);
    const t_jrgba light = {0.9, 0.9, 0.9, 1}, dark = {0.1, 0.1, 0.1, 1};
    for (int y = 0; y < ih; y++)
        jgraphics_image_surface_set_pixel(s_scroll, 0, y, light);
    jgraphics_image_surface_set_pixel(s_scroll, 0, s_scroll_row, dark);
    s_scroll_row = (s_scroll_row + 1) % ih;
    t_rect r = {0, 0, w, h};
    jgraphics_image_surface_draw(g, s_scroll, r, r);
}

void showtext(t_jgraphics* g, double, double)
{
    jgraphics_select_font_face(g, "Arial", 0, 1);
    jgraphics_set_font_size(g, 8);
    jgraphics_move_to(g, 5, 13);
    jgraphics_set_source_rgb(g, 0.7, 0.7, 0.7);
    jgraphics_show_text(g, "f");
}

void strokeroundedrect(t_jgraphics* g, double w, double h)
{
    // The stroke is centred on the path and 50 wide, so it reaches 25 outwards. With the path 50
    // in from the edge, the outline stays 25 pixels clear of the box.
    jgraphics_rectangle_rounded(g, 50, 50, w - 100, h - 100, 10, 10);
    jgraphics_set_line_width(g, 50);
    jgraphics_stroke(g);
}

void textlayouttransformed(t_jgraphics* g, double w, double h)
{
    t_jfont* font = jfont_create("Arial", 0, 0, 16);
    t_jtextlayout* layout = jtextlayout_create();
    jtextlayout_set(layout, "herding cats", font, 0, 0, w, h / 2, 36, 0);
    jtextlayout_draw(layout, g);
    // The layout is set once and drawn twice; only the context's matrix changes, which shows that
    // a drawn layout follows the matrix.
    jgraphics_translate(g, 0, h / 2);
    jtextlayout_draw(layout, g);
    jtextlayout_destroy(layout);
    jfont_destroy(font);
}

void ellipsevsoval(t_jgraphics* g, double w, double h)
{
    jgraphics_scale(g, 0.5, 0.5);
    jgraphics_set_line_width(g, 2);
    jgraphics_oval(g, 10, 10, w - 20, h - 20);
    jgraphics_set_source_rgb(g, 1, 0, 0);
    jgraphics_stroke(g);
    // Takes the same rectangle as the oval and is stroked over it, so red stays visible only where
    // the two outlines differ.
    jgraphics_ellipse(g, 10, 10, w - 20, h - 20);
    jgraphics_set_source_rgb(g, 0, 1, 0);
    jgraphics_stroke(g);
}

void image_drawing(t_jgraphics* g, double w, double h)
{
    // Comes from the tester that is painting. It is null when the last read could not load the
    // picture, and then nothing is drawn.
    t_jsurface* s = s_current ? s_current->image : nullptr;
    if (!s)
        return;
    const double iw = jgraphics_image_surface_get_width(s), ih = jgraphics_image_surface_get_height(s);
    if (iw <= 0 || ih <= 0)
        return;
    // Stretches the picture to the box without keeping its proportions: 200 by 100 in a box of 128
    // by 128 is scaled by 0.64 across and 1.28 down.
    jgraphics_scale(g, w / iw, h / ih);
    jgraphics_set_source_surface(g, s, 0, 0);
    jgraphics_paint(g);
}

void svg_drawing(t_jgraphics* g, double w, double h)
{
    t_jsvg* svg = s_current ? s_current->svg : nullptr;
    if (!svg)
        return;
    double sw = 0, sh = 0;
    jsvg_get_size(svg, &sw, &sh);
    if (sw <= 0 || sh <= 0)
        return;
    // The height alone sets the scale, which keeps the proportions. The width is filled with
    // copies 5 SVG units apart, so x is in SVG units and is scaled before it is compared with w. A
    // 50 by 64 SVG in a box of 128 by 128 has scale 2 and is drawn at x 0 and 55.
    const double scale = h / sh;
    jgraphics_scale(g, scale, scale);
    for (double x = 0; x * scale < w; x += sw + 5) {
        // Saved and restored around each copy, because x counts from the left edge; without this
        // the translations would add up.
        jgraphics_save(g);
        jgraphics_translate(g, x, 0);
        jsvg_render(svg, g);
        jgraphics_restore(g);
    }
}

// The int message's number is the index here. The 30 is repeated in tester_int's range check, and
// tester_paintmeth relies on the rectangle being first. The image and SVG drawings are left out
// because they need a file; only a read selects them.
const t_drawing kDrawings[30] = {
    tester_rectangle, snippet_arc, snippet_arc_negative, snippet_curve_rectangle,
    snippet_curve_to, snippet_fill_and_stroke2, snippet_fill_and_stroke, snippet_gradient,
    snippet_image, snippet_imagepattern, snippet_path, snippet_set_line_cap,
    snippet_set_line_join, snippet_dash, snippet_long_lines, snippet_multi_segment_caps,
    snippet_self_intersect, snippet_clock, snippet_group, snippet_offscreen, snippet_doughnut,
    fill_path_with_surface, antialiased_lines, image_surface_draw, textlayout, scroll, showtext,
    strokeroundedrect, textlayouttransformed, ellipsevsoval,
};

// ---- messages ----

void redraw(t_jgraphics_tester* x) { jbox_redraw(&x->box); }

// Paints in a fixed order: matrix, pattern, drawing. The pattern is a background, so it has to
// come before the drawing, and both are drawn under the user matrix.
void tester_paint(t_jgraphics_tester* x, t_object* view)
{
    t_jgraphics* g = patcherview_get_jgraphics(view);
    t_rect r = {};
    if (!g || jbox_get_rect_for_view((t_object*)x, view, &r))
        return;
    t_jmatrix m = x->matrix;
    if (x->autoscale) {
        t_jmatrix s;
        jgraphics_matrix_init_scale(&s, r.width, r.height);
        // The scale goes first and the user matrix second. A unit drawing is brought to the box's
        // size before the user matrix acts, so a translate message still moves it in pixels and
        // not in box widths.
        jgraphics_matrix_multiply(&m, &s, &x->matrix);
    }
    jgraphics_set_matrix(g, &m);
    if (x->pattern) {
        jgraphics_pattern_set_matrix(x->pattern, &x->patternmatrix);
        jgraphics_set_source(g, x->pattern);
        jgraphics_rectangle(g, 0, 0, r.width, r.height);
        jgraphics_fill(g);
    }
    if (x->drawing) {
        // The pattern may still be the source at this point. Drawings that set no colour of their
        // own, such as the rectangle, count on starting with black.
        jgraphics_set_source_rgb(g, 0, 0, 0);
        // Set only around the call, so the data drawings see the right tester when several boxes
        // paint in turn and find null at any other time.
        s_current = x;
        if (x->autoscale)
            x->drawing(g, 1, 1);
        else
            x->drawing(g, r.width, r.height);
        s_current = nullptr;
    }
}

void tester_int(t_jgraphics_tester* x, long n)
{
    // A number outside 0 to 29 keeps the present drawing; the box is redrawn all the same.
    if (n >= 0 && n < 30)
        x->drawing = kDrawings[n];
    redraw(x);
}

void tester_paintmeth(t_jgraphics_tester* x, t_symbol* s)
{
    // Any word other than "rectangle" turns the drawing off.
    x->drawing = s == S("rectangle") ? kDrawings[0] : nullptr;
    redraw(x);
}

// Appends "followed by" to a matrix, as every user-matrix message does.
void then(t_jmatrix* m, const t_jmatrix& step) { jgraphics_matrix_multiply(m, m, &step); }

// Moves the centre to the origin, turns, and moves back, so the point (cx, cy) stays where it is.
// Turning about (64, 64) takes that point to (0, 0) and back to (64, 64).
void rotate_about(t_jmatrix* m, double radians, double cx, double cy)
{
    t_jmatrix t;
    jgraphics_matrix_init_translate(&t, -cx, -cy);
    then(m, t);
    jgraphics_matrix_init_rotate(&t, radians);
    then(m, t);
    jgraphics_matrix_init_translate(&t, cx, cy);
    then(m, t);
}

// Serves both families of messages. The name is searched for a word and not compared whole, so
// "rotate" and "patternrotate" take the same branch. Each step is added to what the matrix already
// holds; only identity starts afresh.
void matrix_message(t_jmatrix* m, t_symbol* s, long ac, t_atom* av, bool centred)
{
    t_jmatrix t;
    const char* n = s->name;
    if (strstr(n, "identity")) {
        jgraphics_matrix_init_identity(m);
    } else if (strstr(n, "translate")) {
        jgraphics_matrix_init_translate(&t, arg_double(ac, av, 0, 0), arg_double(ac, av, 1, 0));
        then(m, t);
    } else if (strstr(n, "rotate")) {
        // The message gives degrees: 90 becomes about 1.571. When centred, arguments 1 and 2 are
        // the centre; left out they are 0, which is the same as a plain rotation.
        const double radians = arg_double(ac, av, 0, 0) * kPi / 180.;
        if (centred)
            rotate_about(m, radians, arg_double(ac, av, 1, 0), arg_double(ac, av, 2, 0));
        else {
            jgraphics_matrix_init_rotate(&t, radians);
            then(m, t);
        }
    } else if (strstr(n, "scale")) {
        jgraphics_matrix_init_scale(&t, arg_double(ac, av, 0, 0), arg_double(ac, av, 1, 0));
        then(m, t);
    }
}

void tester_matrix(t_jgraphics_tester* x, t_symbol* s, long ac, t_atom* av)
{
    matrix_message(&x->matrix, s, ac, av, true);
    redraw(x);
}

void tester_patternmatrix(t_jgraphics_tester* x, t_symbol* s, long ac, t_atom* av)
{
    matrix_message(&x->patternmatrix, s, ac, av, false);
    redraw(x);
}

// Clears the pointer as well, so it can be called again or with no pattern set, and a later paint
// does not use a destroyed one.
void drop_pattern(t_jgraphics_tester* x)
{
    if (x->pattern)
        jgraphics_pattern_destroy(x->pattern);
    x->pattern = nullptr;
}

// Makes the pattern anew from the kept geometry and stops. Each handler that changes one of them
// comes through here, so the two can arrive in either order. With fewer than two stops there is no
// gradient and the box has no pattern.
void build_gradient(t_jgraphics_tester* x)
{
    drop_pattern(x);
    if (x->stops->size() >= 2) {
        x->pattern = x->radial
                         ? jgraphics_pattern_create_radial(x->x0, x->y0, x->r0, x->x1, x->y1, x->r1)
                         : jgraphics_pattern_create_linear(x->x0, x->y0, x->x1, x->y1);
        for (const t_colorstop& c : *x->stops)
            jgraphics_pattern_add_color_stop_rgba(x->pattern, c.offset, c.r, c.g, c.b, c.a);
    }
    redraw(x);
}

// A first argument that is a symbol names a kind of gradient; numbers make a solid colour. So
// "setpattern 1 0 0" gives opaque red, with the alpha defaulting to 1, and "setpattern" alone only
// removes the pattern.
void tester_setpattern(t_jgraphics_tester* x, t_symbol*, long ac, t_atom* av)
{
    drop_pattern(x);
    if (ac > 0 && atom_gettype(av) == A_SYM) {
        t_symbol* kind = atom_getsym(av);
        if (kind == S("linear")) {
            x->radial = 0;
            x->x0 = arg_double(ac, av, 1, 0);
            x->y0 = arg_double(ac, av, 2, 0);
            x->x1 = arg_double(ac, av, 3, 0);
            x->y1 = arg_double(ac, av, 4, 0);
            build_gradient(x);
            return;
        }
        if (kind == S("radial")) {
            x->radial = 1;
            x->x0 = arg_double(ac, av, 1, 0);
            x->y0 = arg_double(ac, av, 2, 0);
            x->r0 = arg_double(ac, av, 3, 1);
            x->x1 = arg_double(ac, av, 4, 0);
            x->y1 = arg_double(ac, av, 5, 0);
            x->r1 = arg_double(ac, av, 6, 1);
            build_gradient(x);
            return;
        }
        // "image" (and any other word) only drops the pattern.
        redraw(x);
        return;
    }
    if (ac > 0)
        x->pattern = jgraphics_pattern_create_rgba(arg_double(ac, av, 0, 0), arg_double(ac, av, 1, 0),
                                                   arg_double(ac, av, 2, 0), arg_double(ac, av, 3, 1));
    redraw(x);
}

// Stops are kept in the order they arrive. The rebuild replaces whatever pattern is set, also a
// solid colour, with a gradient of the last geometry once there are two stops.
void tester_addcolorstop(t_jgraphics_tester* x, t_symbol*, long ac, t_atom* av)
{
    x->stops->push_back({arg_double(ac, av, 0, 0), arg_double(ac, av, 1, 0),
                         arg_double(ac, av, 2, 0), arg_double(ac, av, 3, 0),
                         arg_double(ac, av, 4, 1)});
    build_gradient(x);
}

void tester_clearcolorstops(t_jgraphics_tester* x)
{
    x->stops->clear();
    // Only a gradient depends on the stops, so a solid pattern is left as it is. For a gradient
    // the rebuild finds no stops and therefore just drops it and redraws.
    if (x->pattern && jgraphics_pattern_get_type(x->pattern) != JGRAPHICS_PATTERN_TYPE_SOLID &&
        jgraphics_pattern_get_type(x->pattern) != JGRAPHICS_PATTERN_TYPE_SURFACE)
        build_gradient(x);
}

bool ends_with_svg(const char* name)
{
    const size_t n = strlen(name);
    // Ignores case and asks for at least one character before the extension: "a.svg" has 5
    // characters and passes, ".svg" alone does not.
    return n >= 5 && strcasecmp(name + n - 4, ".svg") == 0;
}

// The part of a read that does the work. Leaving early, when the file is not found or the dialog
// gives none, keeps the old picture. After that point the old one is gone, and a file that fails
// to load leaves a drawing that paints nothing.
void tester_doread(t_jgraphics_tester* x, t_symbol* s, short, t_atom*)
{
    char name[512] = "";
    short path = 0;
    t_fourcc type = 0;
    if (s && s != S("")) {
        // Copies at most 511 characters into an array that starts zeroed, so the name is always
        // terminated.
        strncpy(name, s->name, sizeof name - 1);
        if (locatefile_extended(name, &path, &type, nullptr, 0)) {
            object_error((t_object*)x, "%s: can't find file", s->name);
            return;
        }
    } else if (open_dialog(name, &path, &type, nullptr, 0)) {
        return;
    }
    if (x->image)
        jgraphics_surface_destroy(x->image);
    x->image = nullptr;
    if (x->svg)
        jsvg_destroy(x->svg);
    x->svg = nullptr;
    if (ends_with_svg(name)) {
        x->svg = jsvg_create_from_file(name, path);
        x->drawing = svg_drawing;
    } else {
        x->image = jgraphics_image_surface_create_from_file(name, path);
        x->drawing = image_drawing;
    }
    redraw(x);
}

void tester_read(t_jgraphics_tester* x, t_symbol* s)
{
    // Looking for the file, the dialog and the loading are put on the low-priority queue, so they
    // do not run inside the message that asked for them.
    defer_low((t_object*)x, (t_deferfn)tester_doread, s, 0, nullptr);
}

void tester_setmouse(t_jgraphics_tester* x, long n) { x->cursor = n; }

void tester_mouseenter(t_jgraphics_tester* x, t_object* view)
{
    // Cursor numbers from 0 up go straight to the toolkit. Below them only -2 does anything: it
    // draws a half-transparent red disc on a 32 by 32 surface.
    if (x->cursor >= 0) {
        jmouse_setcursor(view, (t_object*)x, x->cursor);
        return;
    }
    if (x->cursor != -2)
        return;
    t_jsurface* s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 32, 32);
    if (!s)
        return;
    t_jgraphics* g = jgraphics_create(s);
    jgraphics_arc(g, 16, 16, 15, 0, 2 * kPi);
    jgraphics_set_source_rgba(g, 0.8, 0.1, 0.1, 0.5);
    jgraphics_fill_preserve(g);
    jgraphics_set_source_rgb(g, 0, 0, 0);
    jgraphics_set_line_width(g, 1);
    jgraphics_stroke(g);
    jgraphics_destroy(g);
    // The hot spot (16, 16) is the centre of the disc drawn above, so the two have to change
    // together.
    jmouse_setcursor_surface(view, (t_object*)x, s, 16, 16);
    jgraphics_surface_destroy(s);
}

void tester_autoscale(t_jgraphics_tester* x, long n)
{
    x->autoscale = n;
    redraw(x);
}

void tester_size(t_jgraphics_tester* x, long w, long h)
{
    t_size sz = {(double)w, (double)h};
    jbox_set_size((t_object*)x, &sz);
}

void tester_param(t_jgraphics_tester* x, t_symbol* s, long ac, t_atom* av)
{
    // The digit at index 5 of "param1" to "param4" picks the element: '1' gives 0 and '4' gives 3.
    // The range check keeps any other character out of the array.
    const int i = s->name[5] - '1';
    if (i >= 0 && i < 4)
        x->param[i] = arg_double(ac, av, 0, 0);
    redraw(x);
}

void tester_settext(t_jgraphics_tester* x, t_symbol* s)
{
    x->text = s;
    redraw(x);
}

void* tester_new(t_symbol*, long ac, t_atom* av)
{
    if (!s_tester_class)
        return nullptr;
    auto* x = (t_jgraphics_tester*)object_alloc(s_tester_class);
    if (!x)
        return nullptr;
    // The fields after the box base stay cleared until the box is made, so a
    // failed box frees nothing of ours.
    memset((char*)x + sizeof(t_jbox), 0, sizeof(t_jgraphics_tester) - sizeof(t_jbox));
    // object_free may run tester_free on this half-made object. That is harmless because the
    // fields cleared above are null, and each release there accepts null or tests for it.
    if (jbox_new(&x->box, 0, ac, av)) {
        object_free(x);
        return nullptr;
    }
    // Messages that come in at the box's inlet go to the tester object itself.
    x->box.firstin = (t_object*)x;
    x->cursor = -1;
    jgraphics_matrix_init_identity(&x->matrix);
    jgraphics_matrix_init_identity(&x->patternmatrix);
    x->r0 = x->r1 = 0;
    x->stops = new std::vector<t_colorstop>();
    x->text = S("testing the textlayout stuff");
    jbox_ready(&x->box);
    return x;
}

// Also runs for a box whose base could not be made, so it must cope with a null pattern, image,
// SVG and stops.
void tester_free(t_jgraphics_tester* x)
{
    jbox_free(&x->box);
    drop_pattern(x);
    if (x->image)
        jgraphics_surface_destroy(x->image);
    if (x->svg)
        jsvg_destroy(x->svg);
    delete x->stops;
    x->stops = nullptr;
}

}  // namespace

// Registers the class once; a second call returns at the first test. The class must have its box
// behaviour, attributes and methods before it is registered.
extern "C" void jgraphics_tester_initclass(void)
{
    if (s_tester_class)
        return;
    t_class* c = class_new("jgraphics_tester", (method)tester_new, (method)tester_free,
                           (long)sizeof(t_jgraphics_tester), nullptr, A_GIMME, 0);
    if (!c)
        return;
    jbox_initclass(c, 0);
    class_attr_addattr_parse(c, "patching_rect", "default", "float64", 0, "0. 0. 128. 128.");
    // A_CANT marks methods that the host calls itself and that a patcher message cannot reach,
    // such as paint, mouseenter and notify.
    class_addmethod(c, (method)tester_paint, "paint", A_CANT, 0);
    class_addmethod(c, (method)tester_int, "int", A_LONG, 0);
    class_addmethod(c, (method)tester_paintmeth, "paintmeth", A_SYM, 0);
    // The four names share one handler, which is given the name as its symbol and picks the step
    // from it. The pattern and param messages work the same way.
    for (const char* name : {"identity", "translate", "rotate", "scale"})
        class_addmethod(c, (method)tester_matrix, name, A_GIMME, 0);
    for (const char* name : {"patternidentity", "patterntranslate", "patternrotate", "patternscale"})
        class_addmethod(c, (method)tester_patternmatrix, name, A_GIMME, 0);
    class_addmethod(c, (method)tester_setpattern, "setpattern", A_GIMME, 0);
    class_addmethod(c, (method)tester_addcolorstop, "addcolorstop", A_GIMME, 0);
    class_addmethod(c, (method)tester_clearcolorstops, "clearcolorstops", 0);
    class_addmethod(c, (method)tester_read, "read", A_DEFSYM, 0);
    class_addmethod(c, (method)tester_setmouse, "setmouse", A_LONG, 0);
    class_addmethod(c, (method)tester_mouseenter, "mouseenter", A_CANT, 0);
    class_addmethod(c, (method)tester_autoscale, "autoscale", A_LONG, 0);
    class_addmethod(c, (method)tester_size, "size", A_LONG, A_LONG, 0);
    for (const char* name : {"param1", "param2", "param3", "param4"})
        class_addmethod(c, (method)tester_param, name, A_GIMME, 0);
    class_addmethod(c, (method)tester_settext, "settext", A_SYM, 0);
    class_addmethod(c, (method)jbox_notify, "notify", A_CANT, 0);
    if (class_register(S("box"), c) != 0)
        return;
    // Stored only after registration has succeeded. Until then tester_new returns null, and a
    // failed attempt can be made again by another call.
    s_tester_class = c;
}
