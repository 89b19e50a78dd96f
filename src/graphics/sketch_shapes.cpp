// sketch_shapes.cpp: the sketch's one-message shapes (points, lines, quads,
// triangles and the tessellated shapes placed at the pen), the pen, and text
// drawn into the picture through the drawing API.

#include <GL/glu.h>

#include <cmath>

#include "graphics/sketch_internal.h"
#include "kiv/atomarray.h"
#include "kiv/atoms.h"
#include "kiv/classes.h"
#include "kiv/post.h"
#include "kiv/symbols.h"

namespace {

// Both conversions are used below: kDegree is radians per degree, so 360 * kDegree is a full turn
// of 2 * kPi.
const double kPi = 3.14159265358979323846;
const double kDegree = 2. * kPi / 360.;

struct Vec {
    float x, y, z;
};

// Reads three consecutive atoms starting at index k, so a message of several points uses k = 0, 3,
// 6, 9. Coordinates the message leaves out are asked for with 0 as the fallback.
Vec arg_point(long ac, const t_atom* av, long k)
{
    return {sketch_argfloat(ac, av, k, 0.f), sketch_argfloat(ac, av, k + 1, 0.f),
            sketch_argfloat(ac, av, k + 2, 0.f)};
}

// Double precision counterpart for the tessellated shapes. The fallback may depend on an earlier
// argument, which is how one size given to a cube or plane spreads to its other sides.
double arg_double(long ac, const t_atom* av, long i, double missing)
{
    return av && i < ac ? atom_getfloat(av + i) : missing;
}

void set_pen(t_sketch* x, Vec p)
{
    x->pen[0] = p.x;
    x->pen[1] = p.y;
    x->pen[2] = p.z;
}

// Sends the unit normal of the corner at b, from the cross product of the edges a to b and b to c.
// For a = (0,1,0), b = (0,0,0), c = (1,0,0) the edges are (0,-1,0) and (1,0,0), giving (0,0,1):
// points running counterclockwise face the viewer on +z.
void emit_normal_of(Vec a, Vec b, Vec c)
{
    const Vec u{b.x - a.x, b.y - a.y, b.z - a.z}, v{c.x - b.x, c.y - b.y, c.z - b.z};
    Vec n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    // Coincident or collinear points give a zero cross product; dividing by its length would put
    // NaNs into the GL normal, so the zero vector is sent as it is.
    if (len != 0.f) {
        n.x /= len;
        n.y /= len;
        n.z /= len;
    }
    glNormal3f(n.x, n.y, n.z);
}

void vertex(Vec p) { glVertex3f(p.x, p.y, p.z); }

// Every shape message ends the drawing in progress first.
void begin_shape(t_sketch* x) { sketch_end_drawing(x, false); }

// The tessellated shapes are drawn at the pen with the shape orientation.
void place_shape(t_sketch* x)
{
    // Has to come after begin_shape, since GL refuses matrix calls between glBegin and glEnd. Each
    // call pushes one matrix and needs exactly one unplace_shape, so the shapes make their early
    // returns before this point.
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslatef(x->pen[0], x->pen[1], x->pen[2]);
    // GL applies the last matrix call to a vertex first: the shape is turned about z, then y, then
    // x around its own origin, and only then moved to the pen. Changing the order of these calls
    // changes what the three angles mean.
    glRotatef(x->orient[0], 1.f, 0.f, 0.f);
    glRotatef(x->orient[1], 0.f, 1.f, 0.f);
    glRotatef(x->orient[2], 0.f, 0.f, 1.f);
}

// Pops whichever matrix stack is current. That is the modelview stack only as long as nothing
// between place_shape and here changes the matrix mode.
void unplace_shape() { glPopMatrix(); }

void sketch_moveto(t_sketch* x, t_symbol*, long ac, t_atom* av) { set_pen(x, arg_point(ac, av, 0)); }

// Relative to the pen, where moveto is absolute: with the pen at (1,2,0), "move 1 0 0" leaves it
// at (2,2,0). Neither one draws or ends the drawing in progress.
void sketch_move(t_sketch* x, t_symbol*, long ac, t_atom* av)
{
    const Vec d = arg_point(ac, av, 0);
    set_pen(x, {x->pen[0] + d.x, x->pen[1] + d.y, x->pen[2] + d.z});
}

void sketch_point(t_sketch* x, t_symbol*, long ac, t_atom* av)
{
    const Vec p = arg_point(ac, av, 0);
    begin_shape(x);
    glBegin(GL_POINTS);
    vertex(p);
    glEnd();
    set_pen(x, p);
}

// Shared by the three line messages, which differ only in how they find the end points. The pen
// ends at b, so repeated line or lineto messages join into a path.
void draw_line(t_sketch* x, Vec a, Vec b)
{
    begin_shape(x);
    glBegin(GL_LINES);
    vertex(a);
    vertex(b);
    glEnd();
    set_pen(x, b);
}

void sketch_line(t_sketch* x, t_symbol*, long ac, t_atom* av)
{
    // The arguments are an offset from the pen here, while lineto takes an absolute end point.
    const Vec d = arg_point(ac, av, 0), a{x->pen[0], x->pen[1], x->pen[2]};
    draw_line(x, a, {a.x + d.x, a.y + d.y, a.z + d.z});
}

void sketch_lineto(t_sketch* x, t_symbol*, long ac, t_atom* av)
{
    draw_line(x, {x->pen[0], x->pen[1], x->pen[2]}, arg_point(ac, av, 0));
}

void sketch_linesegment(t_sketch* x, t_symbol*, long ac, t_atom* av)
{
    draw_line(x, arg_point(ac, av, 0), arg_point(ac, av, 3));
}

// Takes four absolute points from twelve atoms; prim selects filled or outlined. The pen is left
// at the fourth point.
void draw_quad(t_sketch* x, long ac, t_atom* av, GLenum prim)
{
    const Vec p[4] = {arg_point(ac, av, 0), arg_point(ac, av, 3), arg_point(ac, av, 6),
                      arg_point(ac, av, 9)};
    begin_shape(x);
    glBegin(prim);
    for (int i = 0; i < 4; i++) {
        // Each corner gets its own normal from its two neighbours, wrapping around: corner 0 uses
        // points 3, 0, 1. A flat convex quad gets the same normal four times, while a quad bent
        // out of its plane is shaded smoothly between differing ones.
        emit_normal_of(p[(i + 3) % 4], p[i], p[(i + 1) % 4]);
        vertex(p[i]);
    }
    glEnd();
    set_pen(x, p[3]);
}

void sketch_quad(t_sketch* x, t_symbol*, long ac, t_atom* av) { draw_quad(x, ac, av, GL_QUADS); }
void sketch_framequad(t_sketch* x, t_symbol*, long ac, t_atom* av)
{
    draw_quad(x, ac, av, GL_LINE_LOOP);
}

void draw_tri(t_sketch* x, long ac, t_atom* av, GLenum prim)
{
    const Vec p[3] = {arg_point(ac, av, 0), arg_point(ac, av, 3), arg_point(ac, av, 6)};
    begin_shape(x);
    glBegin(prim);
    for (int i = 0; i < 3; i++) {
        // Three points always lie in one plane, so every vertex is given the same normal, taken at
        // the first corner.
        emit_normal_of(p[2], p[0], p[1]);
        vertex(p[i]);
    }
    glEnd();
    set_pen(x, p[2]);
}

void sketch_tri(t_sketch* x, t_symbol*, long ac, t_atom* av) { draw_tri(x, ac, av, GL_TRIANGLES); }
void sketch_frametri(t_sketch* x, t_symbol*, long ac, t_atom* av)
{
    draw_tri(x, ac, av, GL_LINE_LOOP);
}

// Stores the angles in degrees, as glRotatef takes them in place_shape. They affect only the
// shapes placed at the pen, not points, lines, quads or triangles.
void sketch_shapeorient(t_sketch* x, t_symbol*, long ac, t_atom* av)
{
    const Vec o = arg_point(ac, av, 0);
    x->orient[0] = o.x;
    x->orient[1] = o.y;
    x->orient[2] = o.z;
}

// The shapes draw up to slices times stacks strips in one message: counts
// past this would keep a single sphere drawing for minutes.
constexpr long kMaxSlices = 1000;

void sketch_shapeslice(t_sketch* x, t_symbol*, long ac, t_atom* av)
{
    // The first count stands in for the ones left out: "20" sets all four to 20, "20 10" sets 20,
    // 10, 20, 20. The shapes here read only the first two.
    const long first = sketch_arglong(ac, av, 0, 0);
    long slices[4];
    for (long i = 0; i < 4; i++) {
        slices[i] = sketch_arglong(ac, av, i, first);
        // All four are checked before any is stored, so a refused message leaves the old counts
        // whole. Zero and negative counts pass; each shape deals with them itself.
        if (slices[i] > kMaxSlices || slices[i] < -kMaxSlices) {
            object_error(&x->ob, "shapeslice: %ld is past the limit of %ld slices; nothing changed",
                         slices[i], kMaxSlices);
            return;
        }
    }
    for (long i = 0; i < 4; i++)
        x->slices[i] = slices[i];
}

void sketch_shapeprim(t_sketch* x, t_symbol*, long ac, t_atom* av)
{
    static const struct {
        const char* name;
        long prim;
    } names[] = {{"points", GL_POINTS},         {"lines", GL_LINES},
                 {"line_strip", GL_LINE_STRIP}, {"line_loop", GL_LINE_LOOP},
                 {"triangles", GL_TRIANGLES},   {"tri_strip", GL_TRIANGLE_STRIP},
                 {"tri_grid", GL_TRIANGLE_STRIP}, {"tri_fan", GL_TRIANGLE_FAN},
                 {"quads", GL_QUADS},           {"quad_strip", GL_QUAD_STRIP},
                 {"quad_grid", GL_QUAD_STRIP},  {"polygon", GL_POLYGON}};
    t_symbol* s = sketch_argsym(ac, av, 0);
    // Set first so that a missing or unknown name falls back to quad strips. The shapes emit their
    // vertices in strip order, in pairs across each band, so other primitives join the same
    // vertices differently.
    x->prim = GL_QUAD_STRIP;
    for (const auto& n : names)
        if (s && s == gensym(n.name))
            x->prim = n.prim;
}

// Angles come in degrees. The filled form is a fan around the centre, the outline an open strip,
// so a partial outline gets no line back to its start. It ignores the shapeprim setting.
void draw_arc(t_sketch* x, double rx, double ry, double start, double end, bool filled)
{
    const long n = x->slices[0];
    const double step = n != 0 ? (end - start) / (double)n * kDegree : 0.;
    const double a0 = start * kDegree;
    begin_shape(x);
    place_shape(x);
    glBegin(filled ? GL_TRIANGLE_FAN : GL_LINE_STRIP);
    if (filled) {
        glNormal3f(0.f, 0.f, 1.f);
        glVertex3f(0.f, 0.f, 0.f);
    }
    // n segments need n + 1 points: with 20 slices over 0 to 360 the step is 18 degrees and the
    // 21st point closes the circle on the first. With n zero or negative a single point at the
    // start angle is emitted.
    for (long i = 0; i <= n || (n <= 0 && i == 0); i++) {
        const double a = a0 + (double)i * step;
        glNormal3f(0.f, 0.f, 1.f);
        glVertex3d(rx * std::cos(a), ry * std::sin(a), 0.);
        if (n <= 0)
            break;
    }
    glEnd();
    unplace_shape();
}

void arc_message(t_sketch* x, long ac, t_atom* av, bool ellipse, bool filled)
{
    const double rx = arg_double(ac, av, 0, 1.);
    // An ellipse has a second radius, which moves its angles one place along: "circle 1 0 180" and
    // "ellipse 1 0.5 0 180" are both half turns.
    const long k = ellipse ? 2 : 1;
    const double ry = ellipse ? arg_double(ac, av, 1, rx) : rx;
    draw_arc(x, rx, ry, arg_double(ac, av, k, 0.), arg_double(ac, av, k + 1, 360.), filled);
}

void sketch_circle(t_sketch* x, t_symbol*, long ac, t_atom* av) { arc_message(x, ac, av, false, true); }
void sketch_framecircle(t_sketch* x, t_symbol*, long ac, t_atom* av)
{
    arc_message(x, ac, av, false, false);
}
void sketch_ellipse(t_sketch* x, t_symbol*, long ac, t_atom* av) { arc_message(x, ac, av, true, true); }
void sketch_frameellipse(t_sketch* x, t_symbol*, long ac, t_atom* av)
{
    arc_message(x, ac, av, true, false);
}

// Argument 0 is the radius, 1 and 2 the range of angles around the z axis, 3 and 4 the range
// measured down from +z. slices[0] divides the first range and slices[1] the second, with one
// glBegin block per band.
void sketch_sphere(t_sketch* x, t_symbol*, long ac, t_atom* av)
{
    const double radius = arg_double(ac, av, 0, 1.);
    const double t0 = arg_double(ac, av, 1, 0.), t1 = arg_double(ac, av, 2, 360.);
    const double p0 = arg_double(ac, av, 3, 0.), p1 = arg_double(ac, av, 4, 180.);
    const long n = x->slices[0], m = x->slices[1];
    begin_shape(x);
    // m is a divisor below, so this check must precede the step computation. The drawing in
    // progress has already been ended by then, even though nothing is drawn.
    if (m <= 0)
        return;
    const double dt = n != 0 ? (t1 - t0) / (double)n * kDegree : 0.;
    const double dp = (p1 - p0) / (double)m * (kPi / 180.);
    place_shape(x);
    for (long i = 0; i < m; i++) {
        const double f0 = p0 * (kPi / 180.) + (double)i * dp, f1 = f0 + dp;
        glBegin((GLenum)x->prim);
        // Each step emits a vertex on the band's upper edge and one on its lower edge, the order a
        // quad or triangle strip expects. n = 0 yields one pair and a negative n none.
        for (long j = 0; j <= n; j++) {
            const double t = t0 * kDegree + (double)j * dt;
            const double s = n != 0 ? (double)j / (double)n : 0.;
            // The point on the unit sphere is also its outward normal, so it is computed once and
            // scaled by the radius for the vertex.
            const double n0[3] = {std::sin(f0) * std::cos(t), std::sin(f0) * std::sin(t), std::cos(f0)};
            const double n1[3] = {std::sin(f1) * std::cos(t), std::sin(f1) * std::sin(t), std::cos(f1)};
            glNormal3dv(n0);
            glTexCoord2d(s, (double)i / (double)m);
            glVertex3d(radius * n0[0], radius * n0[1], radius * n0[2]);
            glNormal3dv(n1);
            glTexCoord2d(s, (double)(i + 1) / (double)m);
            glVertex3d(radius * n1[0], radius * n1[1], radius * n1[2]);
        }
        glEnd();
    }
    unplace_shape();
}

void sketch_cylinder(t_sketch* x, t_symbol*, long ac, t_atom* av)
{
    const double r1 = arg_double(ac, av, 0, 1.), r2 = arg_double(ac, av, 1, r1);
    // This is half the height: the ends lie at z = +length and z = -length, so the default of 1
    // gives a cylinder 2 high. The sign is dropped so that r1 stays at the +z end.
    const double length = std::fabs(arg_double(ac, av, 2, 1.));
    const double a0 = arg_double(ac, av, 3, 0.), a1 = arg_double(ac, av, 4, 360.);
    const long n = x->slices[0], m = x->slices[1];
    begin_shape(x);
    if (m <= 0)
        return;
    const double nz = r2 < r1 ? 1. - r2 / r1 : (r1 < r2 ? r1 / r2 - 1. : 0.);
    const double da = n != 0 ? (a1 - a0) / (double)n * kDegree : 0.;
    place_shape(x);
    for (long i = 0; i < m; i++) {
        const double u0 = (double)i / (double)m, u1 = (double)(i + 1) / (double)m;
        // The radius runs linearly from r1 to r2 over the bands: with r1 = 1, r2 = 0.5 and two
        // bands the edges have radii 1, 0.75 and 0.5. Only the side is drawn, without end caps.
        const double ra = (1. - u0) * r1 + u0 * r2, rb = (1. - u1) * r1 + u1 * r2;
        const double za = length - 2. * length * u0, zb = length - 2. * length * u1;
        glBegin((GLenum)x->prim);
        for (long j = 0; j <= n; j++) {
            const double t = a0 * kDegree + (double)j * da;
            const double s = n != 0 ? (double)j / (double)n : 0.;
            glNormal3d(std::cos(t), std::sin(t), nz);
            glTexCoord2d(s, u0);
            glVertex3d(ra * std::cos(t), ra * std::sin(t), za);
            glNormal3d(std::cos(t), std::sin(t), nz);
            glTexCoord2d(s, u1);
            glVertex3d(rb * std::cos(t), rb * std::sin(t), zb);
        }
        glEnd();
    }
    unplace_shape();
}

// Arguments 2 and 3 are the range of angles around the tube, divided by slices[0]; 4 and 5 are the
// range around the z axis, divided by slices[1]. Each band is one segment of the sweep around z,
// with its strip running around the tube.
void sketch_torus(t_sketch* x, t_symbol*, long ac, t_atom* av)
{
    const double major = arg_double(ac, av, 0, 1.), minor = arg_double(ac, av, 1, 0.25);
    const double p0 = arg_double(ac, av, 2, 0.), p1 = arg_double(ac, av, 3, 360.);
    const double w0 = arg_double(ac, av, 4, 0.), w1 = arg_double(ac, av, 5, 360.);
    const long n = x->slices[0], m = x->slices[1];
    begin_shape(x);
    if (m <= 0)
        return;
    const double dp = n != 0 ? (p1 - p0) / (double)n * kDegree : 0.;
    const double dw = (w1 - w0) / (double)m * kDegree;
    place_shape(x);
    for (long i = 0; i < m; i++) {
        const double o0 = w0 * kDegree + (double)i * dw, o1 = o0 + dw;
        glBegin((GLenum)x->prim);
        for (long j = 0; j <= n; j++) {
            const double psi = p0 * kDegree + (double)j * dp;
            // Distance from the z axis: with major 1 and minor 0.25 it goes from 1.25 on the
            // outside (psi = 0) to 0.75 on the inside (psi = 180 degrees).
            const double d = minor * std::cos(psi) + major;
            const double s = n != 0 ? (double)j / (double)n : 0.;
            glNormal3d(std::cos(o0) * std::cos(psi), std::sin(o0) * std::cos(psi), std::sin(psi));
            glTexCoord2d(s, (double)i / (double)m);
            glVertex3d(d * std::cos(o0), d * std::sin(o0), minor * std::sin(psi));
            glNormal3d(std::cos(o1) * std::cos(psi), std::sin(o1) * std::cos(psi), std::sin(psi));
            glTexCoord2d(s, (double)(i + 1) / (double)m);
            glVertex3d(d * std::cos(o1), d * std::sin(o1), minor * std::sin(psi));
        }
        glEnd();
    }
    unplace_shape();
}

void sketch_cube(t_sketch* x, t_symbol*, long ac, t_atom* av)
{
    // The sizes are half extents, so "cube 1" reaches from -1 to 1 on each axis. A missing second
    // or third size takes the first.
    const double sx = arg_double(ac, av, 0, 1.), sy = arg_double(ac, av, 1, sx),
                 sz = arg_double(ac, av, 2, sx);
    // Each face is an f by f grid, with slices[1] unused: 20 slices give 10 by 10 cells. One slice
    // halves to 0, and the cube then draws nothing.
    const long f = x->slices[0] / 2;
    begin_shape(x);
    if (f <= 0)
        return;
    place_shape(x);
    // Indexed by the face number of the switch below; the two must stay in the same order or faces
    // are lit from the wrong side.
    static const double normals[6][3] = {{0, 0, 1},  {0, 0, -1}, {0, -1, 0},
                                         {0, 1, 0},  {-1, 0, 0}, {1, 0, 0}};
    for (int face = 0; face < 6; face++) {
        for (long r = 0; r < f; r++) {
            glBegin((GLenum)x->prim);
            for (long c = 0; c <= f; c++) {
                for (long row = r; row <= r + 1; row++) {
                    // U falls from 1 to -1 along the columns and V rises from -1 to 1 over the
                    // rows. Opposite faces take U with opposite signs, so that with positive sizes
                    // a quad strip runs counterclockwise seen from outside on all six.
                    const double U = 1. - 2. * (double)c / (double)f;
                    const double V = 2. * (double)row / (double)f - 1.;
                    double p[3];
                    switch (face) {
                    case 0: p[0] = sx * U; p[1] = sy * V; p[2] = sz; break;
                    case 1: p[0] = -sx * U; p[1] = sy * V; p[2] = -sz; break;
                    case 2: p[0] = sx * U; p[1] = -sy; p[2] = sz * V; break;
                    case 3: p[0] = -sx * U; p[1] = sy; p[2] = sz * V; break;
                    case 4: p[0] = -sx; p[1] = -sy * U; p[2] = sz * V; break;
                    default: p[0] = sx; p[1] = sy * U; p[2] = sz * V; break;
                    }
                    glNormal3dv(normals[face]);
                    glTexCoord2d((double)c / (double)f, (double)row / (double)f);
                    glVertex3dv(p);
                }
            }
            glEnd();
        }
    }
    unplace_shape();
}

void sketch_plane(t_sketch* x, t_symbol*, long ac, t_atom* av)
{
    // Half extents: e0 is half the width of the top edge and e2 of the bottom, e1 half the height
    // of the left side and e3 of the right. One argument gives a square, two a rectangle, and
    // differing ones a skewed quadrilateral.
    const double e0 = arg_double(ac, av, 0, 1.), e1 = arg_double(ac, av, 1, e0),
                 e2 = arg_double(ac, av, 2, e0), e3 = arg_double(ac, av, 3, e1);
    // Corners at texture coordinates (0,0), (1,0), (0,1), (1,1).
    const double c[4][2] = {{-e0, e1}, {e0, e3}, {-e2, -e1}, {e2, -e3}};
    const long n = x->slices[0], m = x->slices[1];
    begin_shape(x);
    if (m <= 0)
        return;
    // Blends the four corners bilinearly, with s going left to right and t top to bottom. At s = t
    // = 0.5 every corner weighs 0.25, so a rectangle's middle lands on the pen.
    auto at = [&](double s, double t) {
        glNormal3d(0., 0., 1.);
        glTexCoord2d(s, t);
        glVertex3d((1 - s) * (1 - t) * c[0][0] + s * (1 - t) * c[1][0] + (1 - s) * t * c[2][0] +
                       s * t * c[3][0],
                   (1 - s) * (1 - t) * c[0][1] + s * (1 - t) * c[1][1] + (1 - s) * t * c[2][1] +
                       s * t * c[3][1],
                   0.);
    };
    place_shape(x);
    for (long i = 0; i < m; i++) {
        glBegin((GLenum)x->prim);
        for (long j = 0; j <= n; j++) {
            const double s = n != 0 ? (double)j / (double)n : 0.;
            at(s, (double)i / (double)m);
            at(s, (double)(i + 1) / (double)m);
        }
        glEnd();
    }
    unplace_shape();
}

// Built from nine pieces: four corner fans, four edge strips and a centre grid. X and Y are half
// extents and r is the corner radius. The pieces share their border coordinates, so a change to
// one formula must be carried into its neighbours or gaps and texture seams appear.
void sketch_roundedplane(t_sketch* x, t_symbol*, long ac, t_atom* av)
{
    double r = arg_double(ac, av, 0, 0.1);
    const double X = arg_double(ac, av, 1, 1.), Y = arg_double(ac, av, 2, X);
    if (r < 0.)
        r = 0.;
    // With positive half extents the radius cannot exceed either one: r = 0.1 with X = 0.05
    // becomes 0.05, and the inner rectangle shrinks to no width.
    if ((X >= 0. && r > X) || (X < 0. && r < X))
        r = X;
    if ((Y >= 0. && r > Y) || (Y < 0. && r < Y))
        r = Y;
    // The corners of the inner rectangle, which are also the centres of the four corner arcs.
    const double TL[2] = {r - X, Y - r}, TR[2] = {X - r, Y - r}, BR[2] = {X - r, r - Y},
                 BL[2] = {r - X, r - Y};
    // Scales texture coordinates to 0..1: the inner rectangle counts as 1 and the rim as r on each
    // side. With r = 0.1 the inner part runs from 0.1 / 1.2 = 0.083 to 1.1 / 1.2 = 0.917, whatever
    // X and Y are.
    const double L = 1. / (2. * r + 1.);
    const long n = x->slices[0], m = x->slices[1], k = 2 * m;
    begin_shape(x);
    if (m <= 0)
        return;
    auto v = [](double px, double py, double s, double t) {
        glNormal3d(0., 0., 1.);
        glTexCoord2d(s, t);
        glVertex3d(px, py, 0.);
    };
    // Draws a quarter disc clockwise from the angle a0, given in units of pi. The 2m steps are 45
    // / m degrees each, so m = 10 gives 20 steps of 4.5 degrees, 90 in all. It is a fan whatever
    // shapeprim says; the edges and the centre follow that setting.
    auto corner = [&](const double C[2], double cs, double ct, double a0, double sign_t_base,
                      double s_base) {
        glBegin(GL_TRIANGLE_FAN);
        v(C[0], C[1], cs, ct);
        for (long i = 0; i <= k; i++) {
            const double a = kPi * (a0 - (double)i / (4. * (double)m));
            v(C[0] + r * std::cos(a), C[1] + r * std::sin(a), (s_base + r + r * std::cos(a)) * L,
              (sign_t_base + r - r * std::sin(a)) * L);
        }
        glEnd();
    };
    // With n = 0 the loops over n run once, at i = 0; dividing by 1 keeps that pass from computing
    // 0 / 0.
    const double nn = n != 0 ? (double)n : 1.;
    place_shape(x);
    corner(TL, r * L, r * L, 1., 0., 0.);
    glBegin((GLenum)x->prim);
    for (long i = 0; i <= n; i++) {
        const double u = (double)i / nn, px = TL[0] + u * (TR[0] - TL[0]);
        v(px, Y - r, (u + r) * L, r * L);
        v(px, Y, (u + r) * L, 0.);
    }
    glEnd();
    corner(TR, (1. + r) * L, r * L, 0.5, 0., 1.);
    glBegin((GLenum)x->prim);
    for (long i = 0; i <= m; i++) {
        const double q = (double)i / (double)m, py = TR[1] + q * (BR[1] - TR[1]);
        v(X - r, py, (1. + r) * L, (q + r) * L);
        v(X, py, 1., (q + r) * L);
    }
    glEnd();
    corner(BR, (1. + r) * L, (1. + r) * L, 0., 1., 1.);
    glBegin((GLenum)x->prim);
    for (long i = 0; i <= n; i++) {
        const double w = (double)i / nn, px = BR[0] + w * (BL[0] - BR[0]);
        v(px, r - Y, (1. - w + r) * L, (1. + r) * L);
        v(px, -Y, (1. - w + r) * L, 1.);
    }
    glEnd();
    corner(BL, r * L, (1. + r) * L, -0.5, 1., 0.);
    glBegin((GLenum)x->prim);
    for (long i = 0; i <= m; i++) {
        const double q = (double)i / (double)m, py = BL[1] + q * (TL[1] - BL[1]);
        v(r - X, py, r * L, (1. - q + r) * L);
        v(-X, py, 0., (1. - q + r) * L);
    }
    glEnd();
    // Blends the four inner corners as the plane does, with A across and t down. The texture
    // coordinates are shifted by r to meet those of the edge strips.
    auto centre = [&](double A, double t) {
        const double px = (1 - A) * (1 - t) * TL[0] + A * (1 - t) * TR[0] + (1 - A) * t * BL[0] +
                          A * t * BR[0];
        const double py = (1 - A) * (1 - t) * TL[1] + A * (1 - t) * TR[1] + (1 - A) * t * BL[1] +
                          A * t * BR[1];
        v(px, py, (A + r) * L, (t + r) * L);
    };
    for (long i = 0; i < m; i++) {
        glBegin((GLenum)x->prim);
        for (long j = 0; j <= n; j++) {
            const double A = (double)j / nn;
            centre(A, (double)i / (double)m);
            centre(A, (double)(i + 1) / (double)m);
        }
        glEnd();
    }
    unplace_shape();
}

// A missing name counts as the generic sans serif, which is then replaced by a concrete face. Only
// the name is stored; sketch_text selects it into the drawing context.
void sketch_font(t_sketch* x, t_symbol*, long ac, t_atom* av)
{
    t_symbol* s = sketch_argsym(ac, av, 0);
    if (!s)
        s = sketch_words.sans_serif;
    x->fontname = s == sketch_words.sans_serif ? sketch_words.geneva : s;
}

void sketch_fontsize(t_sketch* x, t_symbol*, long ac, t_atom* av)
{
    const float size = sketch_argfloat(ac, av, 0, 9.f);
    x->fontsize = size <= 1.f ? 1.f : size;
}

// Each alignment changes only if its symbol is given. Names are not checked here: in sketch_text
// an unknown horizontal one behaves as left, and an unknown vertical one puts the baseline at the
// pen.
void sketch_textalign(t_sketch* x, t_symbol*, long ac, t_atom* av)
{
    if (t_symbol* h = sketch_argsym(ac, av, 0))
        x->halign = h;
    if (t_symbol* v = sketch_argsym(ac, av, 1))
        x->valign = v;
}

// Creates the drawing context over the sketch's own pixel memory on first use and keeps it in
// x->textg, so text lands directly in the picture. Returns false when there are no pixels or a
// step fails, and callers must then not touch x->textg.
bool make_text_context(t_sketch* x)
{
    if (x->textg)
        return true;
    t_sketch_native_image* im = x->image;
    if (!im || !im->data)
        return false;
    // GL draws into the same memory, so its work is completed before the drawing API is set up
    // over it.
    sketch_finish_gl(x);
    x->texts = jgraphics_image_surface_create_for_data_premult(
        im->data, JGRAPHICS_FORMAT_ARGB32, im->width, im->height, im->rowstride, nullptr, nullptr);
    if (!x->texts)
        return false;
    x->textg = jgraphics_create(x->texts);
    if (!x->textg)
        return false;
    jgraphics_select_font_face(x->textg, x->fontname->name, JGRAPHICS_FONT_SLANT_NORMAL,
                               JGRAPHICS_FONT_WEIGHT_NORMAL);
    sketch_cpu_wrote(x);
    return true;
}

void sketch_text(t_sketch* x, t_symbol*, long ac, t_atom* av)
{
    t_symbol* s = sketch_argsym(ac, av, 0);
    const char* text = s ? s->name : "";
    sketch_end_drawing(x, false);
    const double pen[3] = {x->pen[0], x->pen[1], x->pen[2]};
    double screen[3];
    sketch_world_to_screen(x, pen, screen);
    const bool super = sketch_supersampled(x);
    double sx = screen[0], sy = screen[1];
    // The pixel buffer has twice the resolution of the screen coordinates when supersampled: a pen
    // at screen x 50 is buffer column 100. The font size is doubled to match, and the new pen
    // position is halved again at the end.
    if (super) {
        sx *= 2.;
        sy *= 2.;
    }
    if (!make_text_context(x))
        return;
    GLboolean blend = GL_FALSE;
    GLfloat color[4] = {0.f, 0.f, 0.f, 1.f};
    // Text takes the current GL colour. Without a context there is no GL state to ask, and opaque
    // black stands.
    if (x->context) {
        blend = glIsEnabled(GL_BLEND);
        glGetFloatv(GL_CURRENT_COLOR, color);
    }
    // The context outlives font messages, so the face is chosen again for each text.
    jgraphics_select_font_face(x->textg, x->fontname->name, JGRAPHICS_FONT_SLANT_NORMAL,
                               JGRAPHICS_FONT_WEIGHT_NORMAL);
    jgraphics_set_font_size(x->textg, super ? 2. * x->fontsize : x->fontsize);
    // With blending off GL would ignore alpha when writing, so the text is drawn opaque as well.
    jgraphics_set_source_rgba(x->textg, color[0], color[1], color[2], blend ? color[3] : 1.);
    double w = 0., h = 0.;
    jgraphics_text_measure(x->textg, text, &w, &h);
    t_jgraphics_font_extents ext;
    jgraphics_font_extents(x->textg, &ext);
    // Offset from the pen's y to the baseline. With ascent 9 and descent 3, top gives 9 and center
    // gives 6 - 3 = 3.
    double lift = 0.;
    if (x->valign == sketch_words.top)
        lift = ext.ascent;
    else if (x->valign == sketch_words.center)
        lift = (ext.ascent + ext.descent) / 2. - ext.descent;
    double drawx = sx, penx;
    if (x->halign == sketch_words.right) {
        drawx = sx - w;
        penx = sx - w;
    } else if (x->halign == sketch_words.center) {
        drawx = sx - (w + 0.5) / 2.;
        penx = sx;
    } else {
        penx = sx + w;
    }
    // For "right" the pen comes back to where it was.
    if (x->halign == sketch_words.right)
        penx = sx;
    // Pending GL drawing must reach the pixels before the text does, or it could land on top of
    // it. sketch_cpu_wrote follows once the pixels have changed.
    sketch_finish_gl(x);
    // The text starts on a whole pixel, but the pen below advances by the exact measured width, so
    // rounding does not add up over successive texts.
    jgraphics_move_to(x->textg, (double)sketch_trunc(drawx), (double)sketch_trunc(sy + lift));
    jgraphics_show_text(x->textg, text);
    sketch_cpu_wrote(x);
    // Keeps the depth of the old pen position, so the way back to world coordinates stays at the
    // same distance from the viewer.
    double newscreen[3] = {penx, sy, screen[2]};
    if (super) {
        newscreen[0] *= 0.5;
        newscreen[1] *= 0.5;
    }
    double world[3];
    // Zero means success here; on any other result the pen stays where it was.
    if (!sketch_screen_to_world(x, newscreen, world)) {
        x->pen[0] = (float)world[0];
        x->pen[1] = (float)world[1];
        x->pen[2] = (float)world[2];
    }
}

// Returns width and height as a two element array of whole numbers, fractions cut off. If no
// drawing context can be made the answer is 0 0, not an error; only a failed array allocation
// gives -1.
t_kiv_err sketch_gettextinfo(t_sketch* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    t_symbol* s = sketch_argsym(ac, av, 0);
    double w = 0., h = 0.;
    if (make_text_context(x))
        jgraphics_text_measure(x->textg, s ? s->name : "", &w, &h);
    if (!rv)
        return 0;
    t_atom out[2];
    atom_setlong(out, sketch_trunc(w));
    atom_setlong(out + 1, sketch_trunc(h));
    t_atomarray* aa = atomarray_new(2, out);
    if (!aa)
        return -1;
    atom_setobj(rv, aa);
    return 0;
}

}  // namespace

// The casts to method hide the real signatures from the compiler, so each handler in the table
// must take exactly (object, symbol, count, atoms) as A_GIMME passes them.
void sketch_shapes_addmethods(t_class* c)
{
    const struct {
        const char* name;
        method fn;
    } whole[] = {
        {"moveto", (method)sketch_moveto},         {"move", (method)sketch_move},
        {"point", (method)sketch_point},           {"line", (method)sketch_line},
        {"lineto", (method)sketch_lineto},         {"linesegment", (method)sketch_linesegment},
        {"quad", (method)sketch_quad},             {"framequad", (method)sketch_framequad},
        {"tri", (method)sketch_tri},               {"frametri", (method)sketch_frametri},
        {"shapeorient", (method)sketch_shapeorient}, {"shapeslice", (method)sketch_shapeslice},
        {"shapeprim", (method)sketch_shapeprim},   {"circle", (method)sketch_circle},
        {"framecircle", (method)sketch_framecircle}, {"ellipse", (method)sketch_ellipse},
        {"frameellipse", (method)sketch_frameellipse}, {"sphere", (method)sketch_sphere},
        {"cylinder", (method)sketch_cylinder},     {"torus", (method)sketch_torus},
        {"cube", (method)sketch_cube},             {"plane", (method)sketch_plane},
        {"roundedplane", (method)sketch_roundedplane}, {"font", (method)sketch_font},
        {"fontsize", (method)sketch_fontsize},     {"textalign", (method)sketch_textalign},
        {"text", (method)sketch_text},
    };
    for (const auto& m : whole)
        class_addmethod(c, m.fn, m.name, A_GIMME, 0);
    // Registered apart from the table because A_GIMMEBACK passes an extra atom for the result.
    class_addmethod(c, (method)sketch_gettextinfo, "gettextinfo", A_GIMMEBACK, 0);
}
