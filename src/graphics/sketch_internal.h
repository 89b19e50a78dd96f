// sketch_internal.h: the sketch object's record and what its message files
// (set-up and pixels, shapes and text, GL commands, strokes) share.
#pragma once

#include <GL/gl.h>

#include "graphics/graphics_init.h"
#include "graphics/graphics_internal.h"
#include "graphics/sketch_native.h"
#include "kiv/jgraphics.h"
#include "kiv/objects.h"

struct t_sketch {
    t_object ob;
    void* obex;
    t_sketch_native_image* image;  // owned
    t_sketch_context* context;     // owned
    long sizecount;                // always 2, for the size attribute
    long width, height;            // requested; the buffer is twice this when supersampled
    long defaultmode;
    long depthbuffer, fsaa, nofsaa, quality;
    float color[4];
    float pen[3];
    float orient[3];
    long slices[4];
    long prim;
    char colormaterial, autonormals, beginopen;
    t_symbol* fontname;
    float fontsize;
    t_symbol* halign;
    t_symbol* valign;
    char texmade;
    GLuint texname;
    long texwidth, texheight;
    unsigned char* texbuf;  // owned
    t_object* stroke;       // owned
    t_jgraphics* textg;     // owned
    t_jsurface* texts;      // owned
    // OSMesa draws into a buffer of its own and copies it into the image
    // only when GL is finished: gl_ahead marks GL drawing the image does not
    // show yet, mem_ahead CPU writes GL's buffer does not hold yet.
    char gl_ahead, mem_ahead;
};

struct _spline_curve;
struct _spline_curve_point;

enum { STROKE_CLOSED = 1, STROKE_OUTLINE = 2, STROKE_OUTCOLOR = 4 };

// A stroke in progress: its points as a curve with one channel per value,
// and the values the next point takes.
struct t_sketch_stroke {
    t_object ob;
    long flags;
    long npoints;
    long segments;
    _spline_curve* curve;         // owned
    _spline_curve_point* templ;   // owned
    bool basic2d;
};

// The symbols the handlers compare with, made once.
struct t_sketch_words {
    t_symbol *nobox, *sketch, *sketch_image, *getnative, *fsaa, *empty;
    t_symbol *left, *center, *right, *bottom, *top;
    t_symbol *sans_serif, *geneva, *basic2d, *line, *endstroke;
};
extern t_sketch_words sketch_words;
extern t_class* sketch_class;

bool sketch_supersampled(const t_sketch* x);
// Makes the sketch's context current when it is not, and brings GL's buffer
// up to date with CPU writes; every GL call of a handler follows this.
void sketch_enforce(t_sketch* x);
// Closes an open glBegin; finishes GL at once when asked, else only marks the
// image stale.
void sketch_end_drawing(t_sketch* x, bool finish);
// Before the CPU reads or writes the image: GL's drawing copied into it.
void sketch_finish_gl(t_sketch* x);
// After a CPU write to the image.
void sketch_cpu_wrote(t_sketch* x);
// Saves the current sketch context and makes this one's current; restore
// puts the saved one back (a saved none as none).
t_sketch_context* sketch_borrow(t_sketch* x);
void sketch_restore(t_sketch_context* saved);
void sketch_gl_report_error(const char* label);
// 0 or -1; y grows down from the top, in the requested size's pixels.
long sketch_world_to_screen(t_sketch* x, const double in[3], double out[3]);
long sketch_screen_to_world(t_sketch* x, const double in[3], double out[3]);

// Argument readers: a value past the end counts as missing.
float sketch_argfloat(long ac, const t_atom* av, long i, float missing);
long sketch_arglong(long ac, const t_atom* av, long i, long missing);
// A pixel coordinate or size held where doubling and adding cannot overflow;
// every buffer is far smaller.
long sketch_argcoord(long ac, const t_atom* av, long i, long missing);
t_symbol* sketch_argsym(long ac, const t_atom* av, long i);
// A list answer of floats as a new atom array in the return atom.

// The messages of the sibling files, added to the class.
void sketch_shapes_addmethods(t_class* c);
void sketch_glcommands_addmethods(t_class* c);
void sketch_glcommands_syminit(void);
void sketch_strokes_addmethods(t_class* c);
void sketch_strokes_init(void);
void sketch_image_init(void);

// The native image of a sketch or sketch_image, with whether it holds 2 x 2
// pixels per logical pixel; none for anything else. A sketch's GL drawing
// is finished first.
t_sketch_native_image* sketch_source_image(t_object* o, bool* supersampled, bool* is_sketch);
