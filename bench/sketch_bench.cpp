// sketch_bench.cpp: shapes drawn through sketch messages against the same GL
// calls made directly on an OSMesa context of the same size, in one run.
// Each frame clears, draws a few thousand discs and reads one pixel back,
// which is where both sides wait for GL.

#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/osmesa.h>

#include <cmath>
#include <vector>

#include "graphics/sketch_internal.h"
#include "kiv/kernel.h"
#include "same_run.h"

namespace {

// Draws the same list of discs twice, once by sending messages to a sketch object and once by
// calling GL directly, and compares the median frame times. Each side has a GL context of its own,
// but only one can be current on the thread, so the reference round switches to its context before
// its clock starts and hands the sketch's back after it stops. Both sides must keep the same
// shapes, slice count and image size for the ratio to mean anything.
constexpr int kShapes = 3000;
constexpr int kSlices = 12;

struct Disc {
    float x, y, radius, r, g, b;
};

// Remainders scatter the discs without a random source, so each run draws the same picture. Disc
// 10 has x = 370 % 200 / 100 - 1 = 0.7, y = 530 % 200 / 100 - 1 = 0.3 and radius 0.02 + 0.01 =
// 0.03. Radii run from 0.02 to 0.10.
std::vector<Disc> discs()
{
    std::vector<Disc> out;
    for (int i = 0; i < kShapes; i++)
        out.push_back({(float)((i * 37) % 200) / 100.f - 1.f, (float)((i * 53) % 200) / 100.f - 1.f,
                       0.02f + (float)(i % 9) / 100.f, (float)(i % 7) / 7.f, (float)(i % 5) / 5.f,
                       (float)(i % 3) / 3.f});
    return out;
}

void send(t_object* x, t_symbol* s, std::vector<t_atom>& args)
{
    object_method_typed(x, s, (long)args.size(), args.data(), nullptr);
}

// The calls the sketch's glcolor, moveto and circle messages make.
void direct_disc(const Disc& d)
{
    const float color[4] = {d.r, d.g, d.b, 1.f};
    glColor3f(d.r, d.g, d.b);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, color);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, color);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslatef(d.x, d.y, 0.f);
    // Turning by zero degrees changes nothing in the picture; the three calls are there for their
    // cost, to match the sketch's.
    glRotatef(0.f, 1.f, 0.f, 0.f);
    glRotatef(0.f, 0.f, 1.f, 0.f);
    glRotatef(0.f, 0.f, 0.f, 1.f);
    glBegin(GL_TRIANGLE_FAN);
    glNormal3f(0.f, 0.f, 1.f);
    glVertex3f(0.f, 0.f, 0.f);
    // One slice in radians: 360 / 12 = 30 degrees, about 0.524.
    const double step = 360. / kSlices * (2. * M_PI / 360.);
    // Runs to kSlices inclusive: the thirteenth rim point falls on the first and closes the fan.
    for (int i = 0; i <= kSlices; i++) {
        glNormal3f(0.f, 0.f, 1.f);
        glVertex3d(d.radius * std::cos(i * step), d.radius * std::sin(i * step), 0.);
    }
    glEnd();
    glPopMatrix();
}

void BM_sketch_against_direct_gl(benchmark::State& state)
{
    const long side = state.range(0);
    const std::vector<Disc> shapes = discs();
    t_atom size[2];
    atom_setlong(size, side);
    atom_setlong(size + 1, side);
    auto* x = (t_object*)object_new_typed(gensym("nobox"), gensym("sketch"), 2, size);
    object_method(x, gensym("nofsaa"), (void*)1);
    std::vector<t_atom> slices(1);
    atom_setlong(&slices[0], kSlices);
    send(x, gensym("shapeslice"), slices);
    t_symbol *glclear = gensym("glclear"), *glcolor = gensym("glcolor"),
             *moveto = gensym("moveto"), *circle = gensym("circle"),
             *getpixel = gensym("getpixel");

    // The reference: its own context and buffer, the sketch's 2D set-up.
    const int stride = (int)((4 * side + 15) & ~15L);
    std::vector<unsigned char> memory((size_t)stride * (size_t)side);
    OSMesaContext direct = OSMesaCreateContextExt(OSMESA_BGRA, 16, 0, 0, nullptr);
    auto make_direct_current = [&] {
        OSMesaMakeCurrent(direct, memory.data(), GL_UNSIGNED_BYTE, (GLsizei)side, (GLsizei)side);
        OSMesaPixelStore(OSMESA_ROW_LENGTH, stride / 4);
        OSMesaPixelStore(OSMESA_Y_UP, 0);
    };
    // GL calls act on the current context, so this must come before the set-up below, or that
    // would change the sketch's context instead.
    make_direct_current();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1., 1., -1., 1., -1., 100.);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Puts the discs, drawn at z = 0, two units in front of the eye, inside the depth range from
    // -1 to 100 given to glOrtho.
    glTranslatef(0.f, 0.f, -2.f);
    glClearColor(1.f, 1.f, 1.f, 1.f);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    // Made once and refilled for each disc, so that the timed loop does not allocate argument
    // lists of its own.
    std::vector<t_atom> none, color(3), point(3), radius(1), where(2);
    atom_setlong(&where[0], side / 2);
    atom_setlong(&where[1], side / 2);
    double sink = 0.;
    same_run::Figures f;
    for (auto _ : state) {
        f = same_run::in_turns(
            5,
            [&] {
                return same_run::timed([&] {
                    send(x, glclear, none);
                    for (const Disc& d : shapes) {
                        atom_setfloat(&color[0], d.r);
                        atom_setfloat(&color[1], d.g);
                        atom_setfloat(&color[2], d.b);
                        send(x, glcolor, color);
                        atom_setfloat(&point[0], d.x);
                        atom_setfloat(&point[1], d.y);
                        atom_setfloat(&point[2], 0.);
                        send(x, moveto, point);
                        atom_setfloat(&radius[0], d.radius);
                        send(x, circle, radius);
                    }
                    t_atom rv;
                    object_method_typed(x, getpixel, 2, where.data(), &rv);
                    // An object handed back in rv is freed here, inside the timed frame, so pixels
                    // do not pile up over the rounds.
                    if (atom_gettype(&rv) == A_OBJ)
                        object_free(atom_getobj(&rv));
                });
            },
            [&] {
                // The sketch made its own context current; switching is
                // part of neither side's frame.
                make_direct_current();
                const double t = same_run::timed([&] {
                    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                    for (const Disc& d : shapes)
                        direct_disc(d);
                    // Finishes the drawing before the pixel is read straight from memory, so the
                    // clock covers the rendering too.
                    glFinish();
                    // Byte offset of the middle pixel: for a side of 256 that is row 128 and byte
                    // 512, which is 128 pixels of 4 bytes. Adding to sink keeps the read from
                    // being dropped.
                    sink += memory[(size_t)(side / 2) * (size_t)stride + (size_t)side * 2];
                });
                // Gives the sketch its context back, since its next round sends messages without a
                // switch of its own here.
                sketch_setcontext_sys(((t_sketch*)x)->context);
                return t;
            });
    }
    benchmark::DoNotOptimize(sink);
    // Lets go of the context and its buffer before the context is destroyed; memory itself lives
    // until the function returns.
    OSMesaMakeCurrent(nullptr, nullptr, GL_UNSIGNED_BYTE, 0, 0);
    OSMesaDestroyContext(direct);
    sketch_setcontext_sys(nullptr);
    object_free(x);
    state.counters["sketch_ms"] = f.ours * 1e3;
    state.counters["direct_gl_ms"] = f.reference * 1e3;
    state.counters["ratio"] = f.ratio();
}
// Coordinates span the image, so discs grow with it: the largest radius is about 13 pixels at 256
// and 102 at 2048. The small size weighs the cost of the calls, the large one that of filling
// pixels.
BENCHMARK(BM_sketch_against_direct_gl)->Arg(256)->Arg(2048)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
