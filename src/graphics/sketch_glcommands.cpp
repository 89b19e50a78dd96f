// sketch_glcommands.cpp: the sketch messages that map onto single GL and GLU
// calls (vertices, colour, switches, matrices and camera, lights, materials,
// fog, blending, polygon modes, texture state) and binding a sketch_image
// as the texture. Parameter names are symbols made once and compared by
// identity.

#include <GL/glu.h>

#include <cstring>
#include <vector>

#include "graphics/sketch_internal.h"
#include "kiv/atoms.h"
#include "kiv/classes.h"
#include "kiv/memory.h"
#include "kiv/post.h"
#include "kiv/symbols.h"

namespace {

// The initialisers give only text and value, so sym is null until intern fills it. lookup compares
// sym and never the text, so a table that has not been interned matches no name.
struct Name {
    const char* text;
    GLenum value;
    t_symbol* sym;
};

// A name table, with the values integer codes stand for (code = index), and
// what a missing, unknown name or unknown code selects.
struct Table {
    // Several names may share one value, as tri_strip, tri_grid and triangle_strip do. Where codes
    // are copied from the names, the order of this list also fixes the integer codes.
    std::vector<Name> names;
    // May be empty, in which case a number selects the missing value. A value may appear twice, so
    // that two codes mean the same thing.
    std::vector<GLenum> codes;
    // Not a reliable sign of failure by itself: GL_ZERO and GL_POINTS are 0 as well, which is why
    // lookup has a separate found flag.
    GLenum missing;
};

// Shared by all sketches and empty until sketch_glcommands_syminit fills them. After that the
// handlers only read them.
Table t_prim, t_enable, t_blend, t_clip, t_cull, t_face, t_light, t_lightparam, t_lightmodel,
    t_material, t_matrix, t_logic, t_polymode, t_hint, t_hintmode, t_texenv, t_texenvmode,
    t_texcoord, t_texgen, t_texgenmode, t_texparam, t_texvalue, t_clear;
// Words that choose between different GL calls or argument layouts, and so are tested directly in
// a handler instead of through a table. They are null until sketch_glcommands_syminit runs.
t_symbol *s_smooth, *s_color, *s_border_color, *s_linear, *s_exp, *s_exp2, *s_density, *s_start,
    *s_end;

// gensym gives one pointer for equal text, so after this step lookup can match a name by comparing
// pointers.
void intern(Table& t)
{
    for (Name& n : t.names)
        n.sym = gensym(n.text);
}

// The value of the atom at i by the table; `found` says whether a name or code
// of the table matched.
GLenum lookup(const Table& t, long ac, const t_atom* av, long i, bool* found = nullptr)
{
    // Cleared first, so that each early return below reports no match without touching it again.
    if (found)
        *found = false;
    // An absent argument is not an error here: the caller gets the table's fallback and passes it
    // on to GL.
    if (!av || i >= ac)
        return t.missing;
    const t_atom* a = av + i;
    if (atom_gettype(a) == A_SYM) {
        t_symbol* s = atom_getsym(a);
        for (const Name& n : t.names)
            if (n.sym == s) {
                if (found)
                    *found = true;
                return n.value;
            }
        return t.missing;
    }
    // A float is read through atom_getlong and then serves as a code just as an integer does.
    if (atom_gettype(a) == A_LONG || atom_gettype(a) == A_FLOAT) {
        const long code = (long)atom_getlong(a);
        // The sign test must precede the cast to size_t, which would turn a negative code into a
        // huge index. With t_cull, which has four codes, 3 gives GL_FRONT_AND_BACK, while 4 and -1
        // fall through to GL_BACK.
        if (code >= 0 && code < (long)t.codes.size()) {
            if (found)
                *found = true;
            return t.codes[(size_t)code];
        }
    }
    return t.missing;
}

// Fills exactly n floats, so out must have room for n, and 0 is the default for arguments past the
// end of the list. gl_light asks for 4 values from atom 2: with five atoms it gets atoms 2, 3 and
// 4, then 0.
void values(long ac, const t_atom* av, long from, long n, float* out)
{
    for (long i = 0; i < n; i++)
        out[i] = sketch_argfloat(ac, av, from + i, 0.f);
}

// The signature shared by the message handlers. It has to agree with the A_GIMME registration in
// sketch_glcommands_addmethods, where casts to method hide any mismatch from the compiler.
#define ARGS t_sketch *x, t_symbol *, long ac, t_atom *av

void gl_begin(ARGS)
{
    sketch_enforce(x);
    // GL does not allow glBegin inside an open glBegin, so a primitive still open from an earlier
    // message is closed first. This makes a second glbegin without a glend start a new primitive.
    if (x->beginopen)
        glEnd();
    x->beginopen = 1;
    // t_prim has no codes, so a number, like an unknown name or no argument, draws GL_LINES.
    glBegin(lookup(t_prim, ac, av, 0));
}

void gl_end(ARGS) { sketch_end_drawing(x, true); }

// glFinish is not allowed between glBegin and glEnd, so drawing is ended first. glFinish then
// blocks until GL has carried out everything sent so far.
void gl_finish(ARGS)
{
    sketch_end_drawing(x, true);
    glFinish();
}

// Ends drawing first for the same reason as glfinish, but glFlush only pushes the commands on
// their way and does not wait for them.
void gl_flush(ARGS)
{
    sketch_end_drawing(x, true);
    glFlush();
}

void gl_vertex(ARGS)
{
    float v[3];
    values(ac, av, 0, 3, v);
    glVertex3f(v[0], v[1], v[2]);
    // Keeps the last vertex as it was given, before any matrix is applied. Missing coordinates are
    // stored as 0, so "glvertex 1 2" leaves the pen at 1, 2, 0.
    x->pen[0] = v[0];
    x->pen[1] = v[1];
    x->pen[2] = v[2];
}

void gl_normal(ARGS)
{
    (void)x;
    float v[3];
    values(ac, av, 0, 3, v);
    glNormal3f(v[0], v[1], v[2]);
}

void gl_texcoord(ARGS)
{
    (void)x;
    float v[2];
    values(ac, av, 0, 2, v);
    glTexCoord2f(v[0], v[1]);
}

void gl_color(ARGS)
{
    sketch_enforce(x);
    float v[4];
    values(ac, av, 0, 4, v);
    // values has put 0 in the missing alpha, which would make a plain RGB colour fully transparent
    // under blending. "glcolor 1 0 0" is therefore stored as 1, 0, 0, 1.
    if (ac < 4) {
        v[3] = 1.f;
        glColor3f(v[0], v[1], v[2]);
    } else {
        glColor4fv(v);
    }
    // Copies all four floats in both cases, so v[3] must be settled by now. The copy also feeds
    // the material calls below.
    std::memcpy(x->color, v, sizeof(v));
    // A flag of the sketch itself, separate from the GL_COLOR_MATERIAL switch that glenable turns
    // on. When it is set, the colour is written into the diffuse and ambient material, so that lit
    // surfaces follow glcolor.
    if (x->colormaterial) {
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, x->color);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, x->color);
    }
}

// Unlike glcolor, a missing alpha stays 0 here: "glclearcolor 1 1 1" clears to white with alpha 0.
void gl_clearcolor(ARGS)
{
    sketch_enforce(x);
    float v[4];
    values(ac, av, 0, 4, v);
    glClearColor(v[0], v[1], v[2], v[3]);
}

void gl_clear(ARGS)
{
    sketch_enforce(x);
    // Only the first atom is read, so one message clears one named buffer. With no argument, an
    // unknown name or a number, colour and depth are cleared together.
    GLbitfield bits = lookup(t_clear, ac, av, 0);
    // The table's missing value stands for both buffers.
    glClear(bits);
}

void gl_cleardepth(ARGS)
{
    sketch_enforce(x);
    glClearDepth(sketch_argfloat(ac, av, 0, 0.f));
}

// A nonzero argument lets its channel be written, and a missing one blocks it: "glcolormask 1"
// leaves only red writable.
void gl_colormask(ARGS)
{
    sketch_enforce(x);
    GLboolean m[4];
    for (long i = 0; i < 4; i++)
        m[i] = sketch_arglong(ac, av, i, 0) ? GL_TRUE : GL_FALSE;
    glColorMask(m[0], m[1], m[2], m[3]);
}

void gl_colormaterial(ARGS)
{
    sketch_enforce(x);
    // With no arguments the tables give GL_FRONT_AND_BACK and GL_AMBIENT_AND_DIFFUSE, which are
    // also GL's initial settings.
    glColorMaterial(lookup(t_face, ac, av, 0), lookup(t_material, ac, av, 1));
}

void gl_blendfunc(ARGS)
{
    sketch_enforce(x);
    // Absent arguments are told apart by ac, because the table's own fallback is GL_ZERO. No
    // arguments thus give ordinary alpha blending, while an unknown name gives GL_ZERO. The codes
    // 6 and 7 spell out the same pair as the defaults.
    const GLenum src = ac > 0 ? lookup(t_blend, ac, av, 0) : GL_SRC_ALPHA;
    const GLenum dst = ac > 1 ? lookup(t_blend, ac, av, 1) : GL_ONE_MINUS_SRC_ALPHA;
    glBlendFunc(src, dst);
}

void gl_enable(ARGS)
{
    sketch_enforce(x);
    bool found;
    const GLenum e = lookup(t_enable, ac, av, 0, &found);
    // The flag is needed because the table's fallback 0 is no GL capability. Unknown names are
    // ignored, and so are numbers, since t_enable has no codes.
    if (found)
        glEnable(e);
}

void gl_disable(ARGS)
{
    sketch_enforce(x);
    bool found;
    const GLenum e = lookup(t_enable, ac, av, 0, &found);
    if (found)
        glDisable(e);
}

void gl_shademodel(ARGS)
{
    sketch_enforce(x);
    GLenum model = GL_FLAT;
    // A symbol is tested first: "smooth" selects smooth shading and any other word flat. Otherwise
    // a nonzero number selects smooth, and no argument leaves flat.
    if (t_symbol* s = sketch_argsym(ac, av, 0))
        model = s == s_smooth ? GL_SMOOTH : GL_FLAT;
    else if (ac > 0 && av)
        model = atom_getlong(av) ? GL_SMOOTH : GL_FLAT;
    glShadeModel(model);
}

void gl_hint(ARGS)
{
    sketch_enforce(x);
    // GL_FASTEST is the fallback of t_hintmode, so any mode word other than dont_care or nicest, a
    // number, or no mode at all selects it.
    glHint(lookup(t_hint, ac, av, 0), lookup(t_hintmode, ac, av, 1));
}

void gl_fog(ARGS)
{
    sketch_enforce(x);
    // A fog mode name sets the mode; density, start and end set that value.
    t_symbol* s = sketch_argsym(ac, av, 0);
    const float value = sketch_argfloat(ac, av, 1, 0.f);
    // A missing symbol counts as linear, as does an unknown word in the last branch, so such a
    // message still changes the fog mode. "glfog density 0.3" reaches the second branch and leaves
    // the mode alone.
    if (s == s_linear || s == s_exp || s == s_exp2 || !s)
        glFogi(GL_FOG_MODE, s == s_exp ? GL_EXP : (s == s_exp2 ? GL_EXP2 : GL_LINEAR));
    else if (s == s_density)
        glFogf(GL_FOG_DENSITY, value);
    else if (s == s_start)
        glFogf(GL_FOG_START, value);
    else if (s == s_end)
        glFogf(GL_FOG_END, value);
    else
        glFogi(GL_FOG_MODE, GL_LINEAR);
}

void gl_lightmodel(ARGS)
{
    sketch_enforce(x);
    float v[4];
    // The values start after the parameter name. Ambient uses all four floats, while local_viewer
    // and two_side look only at the first, so the zeros behind it do no harm.
    values(ac, av, 1, 4, v);
    glLightModelfv(lookup(t_lightmodel, ac, av, 0), v);
}

// Atom 0 is the light, atom 1 the parameter, and the values follow. Missing values are 0, which
// matters for position: "gllight light0 position 0 0 5" has w = 0, so GL takes it as a direction.
// A fourth value of 1 makes it a point. GL transforms the position by the modelview matrix current
// at this moment.
void gl_light(ARGS)
{
    sketch_enforce(x);
    float v[4];
    values(ac, av, 2, 4, v);
    glLightfv(lookup(t_light, ac, av, 0), lookup(t_lightparam, ac, av, 1), v);
}

// Same layout as gllight, with a face in front. As t_face maps code 0 to both sides, "glmaterial 0
// diffuse 1 0 0 1" colours front and back. Shininess uses only the first value.
void gl_material(ARGS)
{
    sketch_enforce(x);
    float v[4];
    values(ac, av, 2, 4, v);
    glMaterialfv(lookup(t_face, ac, av, 0), lookup(t_material, ac, av, 1), v);
}

// The operation shows only while a logic op switch is enabled, for instance with "glenable
// color_logic_op".
void gl_logicop(ARGS)
{
    sketch_enforce(x);
    glLogicOp(lookup(t_logic, ac, av, 0));
}

void gl_cullface(ARGS)
{
    sketch_enforce(x);
    glCullFace(lookup(t_cull, ac, av, 0));
}

void gl_polygonmode(ARGS)
{
    sketch_enforce(x);
    glPolygonMode(lookup(t_face, ac, av, 0), lookup(t_polymode, ac, av, 1));
}

void gl_polygonoffset(ARGS)
{
    sketch_enforce(x);
    glPolygonOffset(sketch_argfloat(ac, av, 0, 0.f), sketch_argfloat(ac, av, 1, 0.f));
}

void gl_edgeflag(ARGS)
{
    sketch_enforce(x);
    glEdgeFlag((GLboolean)(sketch_arglong(ac, av, 0, 0) ? GL_TRUE : GL_FALSE));
}

// No argument counts as 0 and stops depth writes. This also keeps glclear from changing the depth
// buffer until the mask is turned on again.
void gl_depthmask(ARGS)
{
    sketch_enforce(x);
    glDepthMask((GLboolean)(sketch_arglong(ac, av, 0, 0) ? GL_TRUE : GL_FALSE));
}

void gl_depthrange(ARGS)
{
    sketch_enforce(x);
    glDepthRange(sketch_argfloat(ac, av, 0, 0.f), sketch_argfloat(ac, av, 1, 0.f));
}

void gl_linestipple(ARGS)
{
    sketch_enforce(x);
    // The default pattern 240 has bits 4 to 7 set. GL reads the lowest bit first, so at factor 1
    // it leaves four pixels off, draws four and leaves eight off. The mask keeps the low 16 bits,
    // so 65776 gives 240 as well.
    glLineStipple((GLint)sketch_argcoord(ac, av, 0, 1),
                  (GLushort)(sketch_arglong(ac, av, 1, 240) & 0xFFFF));
}

void gl_linewidth(ARGS)
{
    sketch_enforce(x);
    const float w = sketch_argfloat(ac, av, 0, 0.f);
    // Scaled together with the viewport in gl_viewport: a width of 3 is sent as 6 when
    // supersampling, and so keeps its proportion to the picture. Point size is treated the same
    // way.
    glLineWidth(sketch_supersampled(x) ? 2.f * w : w);
}

void gl_pointsize(ARGS)
{
    sketch_enforce(x);
    const float s = sketch_argfloat(ac, av, 0, 0.f);
    glPointSize(sketch_supersampled(x) ? 2.f * s : s);
}

// The four values are the coefficients of a plane, and GL keeps the side where ax + by + cz + d is
// not negative. "glclipplane clip_plane0 0 1 0 0" keeps y >= 0 in the coordinates of the current
// modelview matrix. The plane cuts nothing until glenable names it.
void gl_clipplane(ARGS)
{
    sketch_enforce(x);
    float v[4];
    values(ac, av, 1, 4, v);
    const GLdouble eq[4] = {v[0], v[1], v[2], v[3]};
    glClipPlane(lookup(t_clip, ac, av, 0), eq);
}

void gl_scissor(ARGS)
{
    sketch_enforce(x);
    glScissor((GLint)sketch_argcoord(ac, av, 0, 0), (GLint)sketch_argcoord(ac, av, 1, 0),
              (GLsizei)sketch_argcoord(ac, av, 2, 0), (GLsizei)sketch_argcoord(ac, av, 3, 0));
}

void gl_viewport(ARGS)
{
    sketch_enforce(x);
    // Position and size must scale by the same factor. "glviewport 0 0 320 240" becomes 0, 0, 640,
    // 480 when supersampling.
    const long k = sketch_supersampled(x) ? 2 : 1;
    glViewport((GLint)(k * sketch_argcoord(ac, av, 0, 0)), (GLint)(k * sketch_argcoord(ac, av, 1, 0)),
               (GLsizei)(k * sketch_argcoord(ac, av, 2, 0)),
               (GLsizei)(k * sketch_argcoord(ac, av, 3, 0)));
}

// The mode stays in force for the matrix messages that follow, whose effect depends on it.
// gl_bindtexture also changes it and leaves it at modelview.
void gl_matrixmode(ARGS)
{
    sketch_enforce(x);
    glMatrixMode(lookup(t_matrix, ac, av, 0));
}

void gl_loadidentity(ARGS)
{
    (void)ac;
    (void)av;
    sketch_enforce(x);
    glLoadIdentity();
}

// Works on the stack of the current matrix mode, so the matching glpopmatrix must be sent in the
// same mode.
void gl_pushmatrix(ARGS)
{
    (void)ac;
    (void)av;
    sketch_enforce(x);
    glPushMatrix();
}

void gl_popmatrix(ARGS)
{
    (void)ac;
    (void)av;
    sketch_enforce(x);
    glPopMatrix();
}

void gl_pushattrib(ARGS)
{
    (void)ac;
    (void)av;
    sketch_enforce(x);
    // The mask has its lowest twenty bits set, covering the attribute groups from GL_CURRENT_BIT
    // up to GL_SCISSOR_BIT. Only GL state is stacked; fields of the sketch such as x->color are
    // not part of it.
    glPushAttrib(0xFFFFF);
}

void gl_popattrib(ARGS)
{
    (void)ac;
    (void)av;
    sketch_enforce(x);
    glPopAttrib();
}

// Starts from the identity, whose ones sit at 0, 5, 10 and 15, the indices divisible by 5, and
// then overwrites as many entries as there are atoms. A short list therefore still gives a
// complete matrix: "2 0 0" scales x by 2. Atoms past the sixteenth are ignored.
void read_matrix(long ac, const t_atom* av, GLdouble m[16])
{
    for (int i = 0; i < 16; i++)
        m[i] = (i % 5 == 0) ? 1. : 0.;
    for (long i = 0; i < 16 && av && i < ac; i++)
        m[i] = atom_getfloat(av + i);
}

void gl_loadmatrix(ARGS)
{
    sketch_enforce(x);
    GLdouble m[16];
    read_matrix(ac, av, m);
    // GL takes the sixteen values column by column, so a translation belongs in entries 12, 13 and
    // 14.
    glLoadMatrixd(m);
}

void gl_multmatrix(ARGS)
{
    sketch_enforce(x);
    GLdouble m[16];
    read_matrix(ac, av, m);
    glMultMatrixd(m);
}

// The angle in degrees comes first, then the axis: "glrotate 90 0 0 1" turns a quarter around z.
void gl_rotate(ARGS)
{
    sketch_enforce(x);
    float v[4];
    values(ac, av, 0, 4, v);
    glRotatef(v[0], v[1], v[2], v[3]);
}

// A missing factor is 0 and not 1, so "glscale 2" flattens y and z. All three factors are needed
// for a usable matrix.
void gl_scale(ARGS)
{
    sketch_enforce(x);
    float v[3];
    values(ac, av, 0, 3, v);
    glScalef(v[0], v[1], v[2]);
}

void gl_translate(ARGS)
{
    sketch_enforce(x);
    float v[3];
    values(ac, av, 0, 3, v);
    glTranslatef(v[0], v[1], v[2]);
}

void gl_rect(ARGS)
{
    sketch_enforce(x);
    float v[4];
    values(ac, av, 0, 4, v);
    glRectf(v[0], v[1], v[2], v[3]);
}

// Multiplies the current matrix and does not replace it, as glfrustum, gluortho2d and
// gluperspective also do. The projection mode and a glloadidentity normally come first, or
// repeated messages pile up.
void gl_ortho(ARGS)
{
    sketch_enforce(x);
    float v[6];
    values(ac, av, 0, 6, v);
    glOrtho(v[0], v[1], v[2], v[3], v[4], v[5]);
}

// The last two values are the near and far distances. Both must be positive and must differ, or GL
// rejects the call and keeps the matrix.
void gl_frustum(ARGS)
{
    float v[6];
    values(ac, av, 0, 6, v);
    sketch_enforce(x);
    glFrustum(v[0], v[1], v[2], v[3], v[4], v[5]);
}

void glu_ortho2d(ARGS)
{
    sketch_enforce(x);
    double v[4];
    for (long i = 0; i < 4; i++)
        v[i] = av && i < ac ? atom_getfloat(av + i) : 0.;
    gluOrtho2D(v[0], v[1], v[2], v[3]);
}

// Takes the vertical angle in degrees, the aspect ratio, and the near and far distances. Missing
// values are 0, so all four are needed for a usable projection.
void glu_perspective(ARGS)
{
    sketch_enforce(x);
    double v[4];
    for (long i = 0; i < 4; i++)
        v[i] = av && i < ac ? atom_getfloat(av + i) : 0.;
    gluPerspective(v[0], v[1], v[2], v[3]);
}

// Three triples: eye position, point looked at, and up direction. The up direction has no default
// other than 0, 0, 0, so it must be sent too.
void glu_lookat(ARGS)
{
    sketch_enforce(x);
    float v[9];
    values(ac, av, 0, 9, v);
    gluLookAt(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
}

void gl_texenv(ARGS)
{
    sketch_enforce(x);
    // The colour needs four floats, while the mode is one enum, so it is split off before the
    // table lookup. Any other first word is taken to introduce a mode in the second atom.
    if (sketch_argsym(ac, av, 0) == s_color) {
        float v[4];
        values(ac, av, 1, 4, v);
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, v);
        return;
    }
    const GLfloat mode = (GLfloat)lookup(t_texenvmode, ac, av, 1);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
}

void gl_texgen(ARGS)
{
    sketch_enforce(x);
    GLenum coord;
    // A word that is not a coordinate falls back to GL_S. A number outside 0 to 3 becomes 0
    // instead, which GL refuses, so it does not alter the S coordinate.
    if (sketch_argsym(ac, av, 0) || ac < 1) {
        coord = lookup(t_texcoord, ac, av, 0);
    } else {
        bool found;
        coord = lookup(t_texcoord, ac, av, 0, &found);
        if (!found)
            coord = 0;
    }
    const GLenum param = ac >= 2 ? lookup(t_texgen, ac, av, 1) : GL_TEXTURE_GEN_MODE;
    float v[4] = {0.f, 0.f, 0.f, 0.f};
    // The third atom is an enum name or code for the mode, but plane coefficients for the other
    // parameters. "gltexgen s object_plane 1 0 0 0" takes the second branch and reads four floats
    // from atom 2.
    if (param == GL_TEXTURE_GEN_MODE && ac >= 3)
        v[0] = (float)lookup(t_texgenmode, ac, av, 2);
    else
        values(ac, av, 2, 4, v);
    glTexGenfv(coord, param, v);
}

// Changes the texture currently bound. gl_bindtexture sets wrapping and filters anew each time, so
// this message has to come after it to last.
void gl_texparameter(ARGS)
{
    sketch_enforce(x);
    if (sketch_argsym(ac, av, 0) == s_border_color) {
        float v[4];
        values(ac, av, 1, 4, v);
        glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, v);
        return;
    }
    // Both name and value are required. An unknown word becomes 0, which GL rejects as an enum,
    // leaving the texture as it was.
    if (ac >= 2)
        glTexParameteri(GL_TEXTURE_2D, lookup(t_texparam, ac, av, 0),
                        (GLint)lookup(t_texvalue, ac, av, 1));
}

// Doubles from 4 until v fits, so the result is never below 4: 1 gives 4, 100 gives 128, and 128
// stays 128.
long power_of_two_at_least(long v)
{
    long p = 4;
    while (p < v)
        p <<= 1;
    return p;
}

// Copies the image into a power-of-two buffer, uploads it and scales the texture matrix to hide
// the padding. The sketch keeps one texture name and one buffer, so each new image replaces the
// one before.
void gl_bindtexture(ARGS)
{
    if (ac < 1 || !av || atom_gettype(av) != A_OBJ)
        return;
    auto* o = (t_object*)atom_getobj(av);
    // The class is checked before getnative is sent, because the result is cast to
    // t_sketch_native_image without any further test.
    if (!o || object_classname(o) != sketch_words.sketch_image)
        return;
    auto* im = (t_sketch_native_image*)object_method(o, sketch_words.getnative);
    // Positive sizes are required further down, where column w - 1 and row h - 1 are read to fill
    // the padding.
    if (!im || !im->data || im->width <= 0 || im->height <= 0)
        return;
    sketch_enforce(x);
    const long w = im->width, h = im->height;
    const long tw = power_of_two_at_least(w), th = power_of_two_at_least(h);
    glEnable(GL_TEXTURE_2D);
    // The texture name is made once per sketch and used again for later images.
    if (!x->texmade) {
        glGenTextures(1, &x->texname);
        sketch_gl_report_error("bindtexture: glGenTextures");
        x->texmade = 1;
    }
    // The buffer is kept while the padded size is unchanged. A 100 by 60 image and then a 120 by
    // 50 one both need 128 by 64, so nothing is allocated the second time.
    if (x->texbuf && (x->texwidth != tw || x->texheight != th)) {
        sysmem_freeptr(x->texbuf);
        x->texbuf = nullptr;
    }
    x->texwidth = tw;
    x->texheight = th;
    if (!x->texbuf) {
        x->texbuf = (unsigned char*)sysmem_newptr((unsigned long)(tw * th * 4));
        // texbuf is null after a failure, so the next message tries to allocate again even though
        // the sizes are already recorded.
        if (!x->texbuf) {
            error("sketch: could not allocate memory for texture");
            return;
        }
    }
    auto* texels = (uint32_t*)x->texbuf;
    for (long i = 0; i < h; i++) {
        // Source rows are rowstride bytes apart, which need not equal w * 4, while the rows of the
        // buffer are tw pixels apart. The two offsets must stay separate.
        const auto* row = (const uint32_t*)(im->data + (size_t)i * (size_t)im->rowstride);
        uint32_t* out = texels + (size_t)i * (size_t)tw;
        std::memcpy(out, row, (size_t)w * 4);
        // Repeats the last pixel of the row across the padding, so that linear filtering at the
        // image's edge does not mix in leftover data.
        for (long j = w; j < tw; j++)
            out[j] = row[w - 1];
    }
    // Repeats the last image row downwards. It must follow the loop above, since it copies the
    // full width tw including the padding on the right, which also fills the corner.
    for (long i = h; i < th; i++)
        std::memcpy(texels + (size_t)i * (size_t)tw, texels + (size_t)(h - 1) * (size_t)tw,
                    (size_t)tw * 4);
    // The parameter and upload calls below act on whatever texture is bound, so binding comes
    // first.
    glBindTexture(GL_TEXTURE_2D, x->texname);
    sketch_gl_report_error("bindtexture: glBindTexture");
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // Only level 0 is uploaded. GL's initial minifying filter expects mipmaps, and without this
    // setting the texture would count as incomplete and not be applied.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    sketch_gl_report_error("bindtexture: glTexParameteri");
    // Zero means that rows are as long as the uploaded width, which is how the buffer is packed. A
    // row length left over from another upload would skew the picture.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // This format and type read each pixel as one 32-bit number with alpha in the top byte, then
    // red, green and blue, whatever the byte order of the machine.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, (GLsizei)tw, (GLsizei)th, 0, GL_BGRA,
                 GL_UNSIGNED_INT_8_8_8_8_REV, x->texbuf);
    sketch_gl_report_error("bindtexture: glTexImage2D");
    // Shrinks texture coordinates so that 0 to 1 spans the image and not the padding. For 100 by
    // 60 in 128 by 64 the factors are 0.78125 and 0.9375. Any texture matrix set earlier is lost.
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glScaled((double)w / (double)tw, (double)h / (double)th, 1.);
    // The earlier matrix mode is not restored, so a patch working on the projection matrix must
    // send glmatrixmode again after glbindtexture.
    glMatrixMode(GL_MODELVIEW);
}

#undef ARGS

}  // namespace

// Has to run before any handler is used, since until then the tables are empty and the symbols
// null. Each table is assigned whole, so a second run would not append the codes twice.
void sketch_glcommands_syminit(void)
{
    t_prim = {{{"points", GL_POINTS},
               {"lines", GL_LINES},
               {"line_strip", GL_LINE_STRIP},
               {"line_loop", GL_LINE_LOOP},
               {"triangles", GL_TRIANGLES},
               {"quads", GL_QUADS},
               {"quad_strip", GL_QUAD_STRIP},
               {"polygon", GL_POLYGON},
               {"tri_strip", GL_TRIANGLE_STRIP},
               {"tri_grid", GL_TRIANGLE_STRIP},
               {"triangle_strip", GL_TRIANGLE_STRIP},
               {"tri_fan", GL_TRIANGLE_FAN},
               {"triangle_fan", GL_TRIANGLE_FAN},
               {"quad_grid", GL_QUAD_STRIP}},
              {},
              GL_LINES};
    t_enable = {{{"fog", GL_FOG},
                 {"lighting", GL_LIGHTING},
                 {"texture", GL_TEXTURE_2D},
                 {"line_stipple", GL_LINE_STIPPLE},
                 {"polygon_stipple", GL_POLYGON_STIPPLE},
                 {"cull_face", GL_CULL_FACE},
                 {"alpha_test", GL_ALPHA_TEST},
                 {"blend", GL_BLEND},
                 {"index_logic_op", GL_INDEX_LOGIC_OP},
                 {"color_logic_op", GL_COLOR_LOGIC_OP},
                 {"dither", GL_DITHER},
                 {"stencil_test", GL_STENCIL_TEST},
                 {"depth_test", GL_DEPTH_TEST},
                 {"clip_plane0", GL_CLIP_PLANE0},
                 {"clip_plane1", GL_CLIP_PLANE1},
                 {"clip_plane2", GL_CLIP_PLANE2},
                 {"clip_plane3", GL_CLIP_PLANE3},
                 {"clip_plane4", GL_CLIP_PLANE4},
                 {"clip_plane5", GL_CLIP_PLANE5},
                 {"light0", GL_LIGHT0},
                 {"light1", GL_LIGHT1},
                 {"light2", GL_LIGHT2},
                 {"light3", GL_LIGHT3},
                 {"light4", GL_LIGHT4},
                 {"light5", GL_LIGHT5},
                 {"light6", GL_LIGHT6},
                 {"light7", GL_LIGHT7},
                 {"texture_gen_s", GL_TEXTURE_GEN_S},
                 {"texture_gen_t", GL_TEXTURE_GEN_T},
                 {"texture_gen_r", GL_TEXTURE_GEN_R},
                 {"texture_gen_q", GL_TEXTURE_GEN_Q},
                 {"point_smooth", GL_POINT_SMOOTH},
                 {"line_smooth", GL_LINE_SMOOTH},
                 {"polygon_smooth", GL_POLYGON_SMOOTH},
                 {"scissor_test", GL_SCISSOR_TEST},
                 {"color_material", GL_COLOR_MATERIAL},
                 {"normalize", GL_NORMALIZE},
                 {"auto_normal", GL_AUTO_NORMAL},
                 {"polygon_offset_point", GL_POLYGON_OFFSET_POINT},
                 {"polygon_offset_line", GL_POLYGON_OFFSET_LINE},
                 {"polygon_offset_fill", GL_POLYGON_OFFSET_FILL}},
                {},
                0};
    t_blend = {{{"zero", GL_ZERO},
                {"one", GL_ONE},
                {"dst_color", GL_DST_COLOR},
                {"src_color", GL_SRC_COLOR},
                {"one_minus_dst_color", GL_ONE_MINUS_DST_COLOR},
                {"one_minus_src_color", GL_ONE_MINUS_SRC_COLOR},
                {"src_alpha", GL_SRC_ALPHA},
                {"one_minus_src_alpha", GL_ONE_MINUS_SRC_ALPHA},
                {"dst_alpha", GL_DST_ALPHA},
                {"one_minus_dst_alpha", GL_ONE_MINUS_DST_ALPHA},
                {"src_alpha_saturate", GL_SRC_ALPHA_SATURATE}},
               {},
               GL_ZERO};
    // Codes follow the order of the names, so moving or inserting a name changes what integers in
    // existing patches select. t_clip and t_light are filled the same way.
    for (const Name& n : t_blend.names)
        t_blend.codes.push_back(n.value);
    t_clip = {{{"clip_plane0", GL_CLIP_PLANE0},
               {"clip_plane1", GL_CLIP_PLANE1},
               {"clip_plane2", GL_CLIP_PLANE2},
               {"clip_plane3", GL_CLIP_PLANE3},
               {"clip_plane4", GL_CLIP_PLANE4},
               {"clip_plane5", GL_CLIP_PLANE5}},
              {},
              GL_CLIP_PLANE0};
    for (const Name& n : t_clip.names)
        t_clip.codes.push_back(n.value);
    // Codes 0 and 1 both mean back here, unlike in t_face, where 0 means both sides.
    t_cull = {{{"front", GL_FRONT}, {"back", GL_BACK}, {"front_and_back", GL_FRONT_AND_BACK}},
              {GL_BACK, GL_BACK, GL_FRONT, GL_FRONT_AND_BACK},
              GL_BACK};
    t_face = {{{"front", GL_FRONT}, {"back", GL_BACK}, {"front_and_back", GL_FRONT_AND_BACK}},
              {GL_FRONT_AND_BACK, GL_BACK, GL_FRONT},
              GL_FRONT_AND_BACK};
    t_light = {{{"light0", GL_LIGHT0},
                {"light1", GL_LIGHT1},
                {"light2", GL_LIGHT2},
                {"light3", GL_LIGHT3},
                {"light4", GL_LIGHT4},
                {"light5", GL_LIGHT5},
                {"light6", GL_LIGHT6},
                {"light7", GL_LIGHT7}},
               {},
               GL_LIGHT0};
    for (const Name& n : t_light.names)
        t_light.codes.push_back(n.value);
    t_lightparam = {{{"ambient", GL_AMBIENT},
                     {"diffuse", GL_DIFFUSE},
                     {"specular", GL_SPECULAR},
                     {"position", GL_POSITION},
                     {"spot_direction", GL_SPOT_DIRECTION},
                     {"spot_exponent", GL_SPOT_EXPONENT},
                     {"spot_cutoff", GL_SPOT_CUTOFF},
                     {"constant_attenuation", GL_CONSTANT_ATTENUATION},
                     {"linear_attenuation", GL_LINEAR_ATTENUATION},
                     {"quadratic_attenuation", GL_QUADRATIC_ATTENUATION}},
                    {},
                    GL_AMBIENT};
    t_lightmodel = {{{"ambient", GL_LIGHT_MODEL_AMBIENT},
                     {"local_viewer", GL_LIGHT_MODEL_LOCAL_VIEWER},
                     {"two_side", GL_LIGHT_MODEL_TWO_SIDE}},
                    {},
                    GL_LIGHT_MODEL_AMBIENT};
    t_material = {{{"ambient", GL_AMBIENT},
                   {"diffuse", GL_DIFFUSE},
                   {"specular", GL_SPECULAR},
                   {"emission", GL_EMISSION},
                   {"ambient_and_diffuse", GL_AMBIENT_AND_DIFFUSE},
                   {"shininess", GL_SHININESS}},
                  {},
                  GL_AMBIENT_AND_DIFFUSE};
    t_matrix = {{{"modelview", GL_MODELVIEW}, {"projection", GL_PROJECTION}, {"texture", GL_TEXTURE}},
                {GL_MODELVIEW, GL_PROJECTION, GL_TEXTURE},
                GL_MODELVIEW};
    t_logic = {{{"clear", GL_CLEAR},
                {"and", GL_AND},
                {"and_inverse", GL_AND_REVERSE},
                {"copy", GL_COPY},
                {"noop", GL_NOOP},
                {"xor", GL_XOR},
                {"or", GL_OR},
                {"nor", GL_NOR},
                {"equiv", GL_EQUIV},
                {"invert", GL_INVERT},
                {"or_reverse", GL_OR_REVERSE},
                {"copy_inverted", GL_COPY_INVERTED},
                {"or_inverted", GL_OR_INVERTED},
                {"nand", GL_NAND},
                {"set", GL_SET}},
               {},
               GL_COPY};
    t_polymode = {{{"fill", GL_FILL}, {"line", GL_LINE}, {"point", GL_POINT}},
                  {GL_FILL, GL_LINE, GL_POINT},
                  GL_FILL};
    t_hint = {{{"perspective_correction", GL_PERSPECTIVE_CORRECTION_HINT},
               {"point_smooth", GL_POINT_SMOOTH_HINT},
               {"line_smooth", GL_LINE_SMOOTH_HINT},
               {"polygon_smooth", GL_POLYGON_SMOOTH_HINT},
               {"fog", GL_FOG_HINT}},
              {},
              0};
    // No name for GL_FASTEST is listed; it is reached as the fallback.
    t_hintmode = {{{"dont_care", GL_DONT_CARE}, {"nicest", GL_NICEST}}, {}, GL_FASTEST};
    t_texenv = {{{"mode", GL_TEXTURE_ENV_MODE}, {"color", GL_TEXTURE_ENV_COLOR}},
                {},
                GL_TEXTURE_ENV_MODE};
    t_texenvmode = {{{"modulate", GL_MODULATE},
                     {"decal", GL_DECAL},
                     {"blend", GL_BLEND},
                     {"replace", GL_REPLACE}},
                    {},
                    GL_MODULATE};
    t_texcoord = {{{"s", GL_S}, {"t", GL_T}, {"r", GL_R}, {"q", GL_Q}},
                  {GL_S, GL_T, GL_R, GL_Q},
                  GL_S};
    t_texgen = {{{"texture_gen_mode", GL_TEXTURE_GEN_MODE},
                 {"object_plane", GL_OBJECT_PLANE},
                 {"eye_plane", GL_EYE_PLANE}},
                {GL_TEXTURE_GEN_MODE, GL_OBJECT_PLANE, GL_EYE_PLANE},
                GL_TEXTURE_GEN_MODE};
    // Codes 0 and 1 both select object_linear, so sphere_map is 2 and eye_linear is 3.
    t_texgenmode = {{{"object_linear", GL_OBJECT_LINEAR},
                     {"sphere_map", GL_SPHERE_MAP},
                     {"eye_linear", GL_EYE_LINEAR}},
                    {GL_OBJECT_LINEAR, GL_OBJECT_LINEAR, GL_SPHERE_MAP, GL_EYE_LINEAR},
                    GL_OBJECT_LINEAR};
    t_texparam = {{{"mag_filter", GL_TEXTURE_MAG_FILTER},
                   {"min_filter", GL_TEXTURE_MIN_FILTER},
                   {"wrap_s", GL_TEXTURE_WRAP_S},
                   {"wrap_t", GL_TEXTURE_WRAP_T},
                   {"border_color", GL_TEXTURE_BORDER_COLOR}},
                  {},
                  0};
    t_texvalue = {{{"nearest", GL_NEAREST},
                   {"linear", GL_LINEAR},
                   {"clamp", GL_CLAMP},
                   {"repeat", GL_REPEAT}},
                  {},
                  0};
    // These are bit masks and not enums, which is why the fallback can combine two buffers.
    t_clear = {{{"color", GL_COLOR_BUFFER_BIT},
                {"depth", GL_DEPTH_BUFFER_BIT},
                {"stencil", GL_STENCIL_BUFFER_BIT},
                {"accum", GL_ACCUM_BUFFER_BIT}},
               {},
               GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT};
    // Takes pointers so that the tables themselves are changed and not copies. A new table must be
    // added to this list, or its symbols stay null and its names never match. It runs after the
    // assignments above, which would wipe the symbols.
    for (Table* t : {&t_prim, &t_enable, &t_blend, &t_clip, &t_cull, &t_face, &t_light,
                     &t_lightparam, &t_lightmodel, &t_material, &t_matrix, &t_logic, &t_polymode,
                     &t_hint, &t_hintmode, &t_texenv, &t_texenvmode, &t_texcoord, &t_texgen,
                     &t_texgenmode, &t_texparam, &t_texvalue, &t_clear})
        intern(*t);
    s_smooth = gensym("smooth");
    s_color = gensym("color");
    s_border_color = gensym("border_color");
    s_linear = gensym("linear");
    s_exp = gensym("exp");
    s_exp2 = gensym("exp2");
    s_density = gensym("density");
    s_start = gensym("start");
    s_end = gensym("end");
}

// Binds each message name to its handler. A handler that is missing from this list cannot be
// reached by a message.
void sketch_glcommands_addmethods(t_class* c)
{
    const struct {
        const char* name;
        method fn;
    } whole[] = {
        {"glbegin", (method)gl_begin},
        {"glend", (method)gl_end},
        {"glfinish", (method)gl_finish},
        {"glflush", (method)gl_flush},
        {"glvertex", (method)gl_vertex},
        {"glnormal", (method)gl_normal},
        {"gltexcoord", (method)gl_texcoord},
        {"glcolor", (method)gl_color},
        {"glclearcolor", (method)gl_clearcolor},
        {"glclear", (method)gl_clear},
        {"glcleardepth", (method)gl_cleardepth},
        {"glcolormask", (method)gl_colormask},
        {"glcolormaterial", (method)gl_colormaterial},
        {"glblendfunc", (method)gl_blendfunc},
        {"glenable", (method)gl_enable},
        {"gldisable", (method)gl_disable},
        {"glshademodel", (method)gl_shademodel},
        {"glhint", (method)gl_hint},
        {"glfog", (method)gl_fog},
        {"gllightmodel", (method)gl_lightmodel},
        {"gllight", (method)gl_light},
        {"glmaterial", (method)gl_material},
        {"gllogicop", (method)gl_logicop},
        {"glcullface", (method)gl_cullface},
        {"glpolygonmode", (method)gl_polygonmode},
        {"glpolygonoffset", (method)gl_polygonoffset},
        {"gledgeflag", (method)gl_edgeflag},
        {"gldepthmask", (method)gl_depthmask},
        {"gldepthrange", (method)gl_depthrange},
        {"gllinestipple", (method)gl_linestipple},
        {"gllinewidth", (method)gl_linewidth},
        {"glpointsize", (method)gl_pointsize},
        {"glclipplane", (method)gl_clipplane},
        {"glscissor", (method)gl_scissor},
        {"glviewport", (method)gl_viewport},
        {"glmatrixmode", (method)gl_matrixmode},
        {"glloadidentity", (method)gl_loadidentity},
        {"glpushmatrix", (method)gl_pushmatrix},
        {"glpopmatrix", (method)gl_popmatrix},
        {"glpushattrib", (method)gl_pushattrib},
        {"glpopattrib", (method)gl_popattrib},
        {"glloadmatrix", (method)gl_loadmatrix},
        {"glmultmatrix", (method)gl_multmatrix},
        {"glrotate", (method)gl_rotate},
        {"glscale", (method)gl_scale},
        {"gltranslate", (method)gl_translate},
        {"glrect", (method)gl_rect},
        {"glortho", (method)gl_ortho},
        {"glfrustum", (method)gl_frustum},
        {"gluortho2d", (method)glu_ortho2d},
        {"gluperspective", (method)glu_perspective},
        {"glulookat", (method)glu_lookat},
        {"gltexenv", (method)gl_texenv},
        {"gltexgen", (method)gl_texgen},
        {"gltexparameter", (method)gl_texparameter},
        {"glbindtexture", (method)gl_bindtexture},
    };
    // A_GIMME hands the handler the message symbol, the atom count and the atoms unchecked, so
    // each handler deals with missing or mistyped arguments itself. The 0 ends the list of
    // argument types.
    for (const auto& m : whole)
        class_addmethod(c, m.fn, m.name, A_GIMME, 0);
}
