/* jgraphics.h: the 2D drawing interface: contexts and surfaces, paths with
   fills and strokes, sources, patterns and matrices, fonts and text layouts,
   image surfaces and files, SVG drawings, and the colour and rectangle
   utilities. Geometry is in doubles; angles are radians from the positive x
   axis, growing clockwise on screen. The functions that take or give toolkit
   types are in juce_interop.h. */
#ifndef KIV_JGRAPHICS_H
#define KIV_JGRAPHICS_H

#include "kiv/base.h"
#include "kiv/geometry.h"

/* Declares a 2D drawing model in which a context on a surface holds the current path, source, font
   and user transform, and the fill, stroke and text calls draw with them. A caller sets that
   state, builds a path, then fills or strokes it; groups divert drawing to a surface that comes
   back as a pattern, a surface or the new source. Handles are opaque, so their lifetime is managed
   through the calls alone: counted ones pair a create or reference with a destroy, single-owner
   ones get one destroy. The later parts cover pixels, image files, colours, rectangles, displays,
   keys and the mouse. */
KIV_EXTERN_C_BEGIN

/* Handles. Contexts, surfaces, patterns and fonts are reference counted;
   paths, layouts and SVG drawings have one owner and a destroy call. */
typedef struct _jgraphics t_jgraphics;
typedef struct _jsurface t_jsurface;
typedef struct _jpattern t_jpattern;
typedef struct _jpath t_jpath;
typedef struct _jfont t_jfont;
typedef struct _jtextlayout t_jtextlayout;
typedef struct _jsvg t_jsvg;

/* An affine matrix: x' = xx x + xy y + x0, y' = yx x + yy y + y0. */
typedef struct _jmatrix {
    /* The fields run column by column: xx and yx multiply x, xy and yy multiply y. A positional
       initialiser must keep this order. With xx 2, yy 3, x0 10, y0 20 and both cross terms 0, the
       point (4, 5) becomes (18, 35). */
    double xx;
    double yx;
    double xy;
    double yy;
    double x0;
    double y0;
} t_jmatrix;

typedef enum _jgraphics_format {
    JGRAPHICS_FORMAT_ARGB32 = 0,
    JGRAPHICS_FORMAT_RGB24 = 1,
    JGRAPHICS_FORMAT_A8 = 2 /* and any other value: one alpha channel */
} t_jgraphics_format;

/* The rules differ where outlines overlap. For a small outline inside a large one, both drawn in
   the same direction, the winding count in the middle is 2, which is not zero, so it is filled;
   even-odd sees an even count and leaves a hole. */
typedef enum _jgraphics_fill_rule {
    JGRAPHICS_FILL_RULE_WINDING = 0,
    JGRAPHICS_FILL_RULE_EVEN_ODD = 1
} t_jgraphics_fill_rule;

typedef enum _jgraphics_line_cap {
    JGRAPHICS_LINE_CAP_BUTT = 0,
    JGRAPHICS_LINE_CAP_ROUND = 1,
    JGRAPHICS_LINE_CAP_SQUARE = 2
} t_jgraphics_line_cap;

typedef enum _jgraphics_line_join {
    JGRAPHICS_LINE_JOIN_MITER = 0,
    JGRAPHICS_LINE_JOIN_ROUND = 1,
    JGRAPHICS_LINE_JOIN_BEVEL = 2
} t_jgraphics_line_join;

typedef enum _jgraphics_pattern_type {
    JGRAPHICS_PATTERN_TYPE_SOLID = 0,
    JGRAPHICS_PATTERN_TYPE_SURFACE = 1,
    JGRAPHICS_PATTERN_TYPE_LINEAR = 2,
    JGRAPHICS_PATTERN_TYPE_RADIAL = 3
} t_jgraphics_pattern_type;

typedef enum _jgraphics_font_slant {
    JGRAPHICS_FONT_SLANT_NORMAL = 0,
    JGRAPHICS_FONT_SLANT_ITALIC = 1
} t_jgraphics_font_slant;

typedef enum _jgraphics_font_weight {
    JGRAPHICS_FONT_WEIGHT_NORMAL = 0,
    JGRAPHICS_FONT_WEIGHT_BOLD = 1
} t_jgraphics_font_weight;

/* Bits; only those below 128 are used. */
typedef enum _jgraphics_text_justification {
    /* Combine one horizontal choice (1, 2, 4 or 64) with one vertical choice (8, 16 or 32): right
       and bottom is 2 + 16 = 18. */
    JGRAPHICS_TEXT_JUSTIFICATION_LEFT = 1,
    JGRAPHICS_TEXT_JUSTIFICATION_RIGHT = 2,
    JGRAPHICS_TEXT_JUSTIFICATION_HCENTERED = 4,
    JGRAPHICS_TEXT_JUSTIFICATION_TOP = 8,
    JGRAPHICS_TEXT_JUSTIFICATION_BOTTOM = 16,
    JGRAPHICS_TEXT_JUSTIFICATION_VCENTERED = 32,
    JGRAPHICS_TEXT_JUSTIFICATION_HJUSTIFIED = 64,
    /* Not a bit of its own but HCENTERED with VCENTERED, 4 + 32. Testing it with a plain "and" is
       also true when just one of the two is set; compare the masked value with 36 instead. */
    JGRAPHICS_TEXT_JUSTIFICATION_CENTERED = 36
} t_jgraphics_text_justification;

typedef enum _jgraphics_textlayout_flags {
    /* The two flags are separate bits, so one line that ends in an ellipsis when it is cut is
       asked for with 1 + 2 = 3. */
    JGRAPHICS_TEXTLAYOUT_NOWRAP = 1,      /* one curtailed line */
    JGRAPHICS_TEXTLAYOUT_USEELLIPSIS = 2  /* ending in an ellipsis */
} t_jgraphics_textlayout_flags;

/* Because both advance fields stay 0, text widths cannot be estimated from this structure; use the
   text measuring calls for them. */
typedef struct _jgraphics_font_extents {
    double ascent;
    double descent;
    double height;
    double max_x_advance; /* always 0 */
    double max_y_advance; /* always 0 */
} t_jgraphics_font_extents;

/* A free function for pixel memory handed to
   jgraphics_image_surface_create_for_data. */
typedef void (*t_jgraphics_surface_freefn)(void* freearg);

/* ---- contexts, state and surfaces ---- */
/* A context on the surface; NULL makes it a 1 by 1 ARGB surface of its own. */
KIV_API t_jgraphics* jgraphics_create(t_jsurface* target);
KIV_API t_jgraphics* jgraphics_create_zoomed(t_jsurface* target, double zoom);
/* Adds one to the context's count, so it needs one more jgraphics_destroy to balance it. */
KIV_API t_jgraphics* jgraphics_reference(t_jgraphics* g);
KIV_API void jgraphics_destroy(t_jgraphics* g);
KIV_API t_jsurface* jgraphics_get_target(t_jgraphics* g);
KIV_API t_jsurface* jgraphics_get_group_target(t_jgraphics* g);
KIV_API void jgraphics_save(t_jgraphics* g);
KIV_API void jgraphics_restore(t_jgraphics* g);
/* Pair this with one of the three pop calls below. They differ in what they hand over: a pattern,
   the bare surface, or nothing because the group becomes the source. */
KIV_API void jgraphics_push_group(t_jgraphics* g);
/* A new image pattern over the group (the caller releases it). */
KIV_API t_jpattern* jgraphics_pop_group(t_jgraphics* g);
/* Nothing is returned, so unlike with the other two pops the caller has no reference to release. */
KIV_API void jgraphics_pop_group_to_source(t_jgraphics* g);
/* The group surface (the caller releases it). */
KIV_API t_jsurface* jgraphics_pop_group_surface(t_jgraphics* g);
/* x and y are both input and result: the caller's values are overwritten, so keep a copy when the
   user-space point is still needed. */
KIV_API void jgraphics_user_to_device(t_jgraphics* g, double* x, double* y);
/* The inverse of jgraphics_user_to_device, also converting in place; use it to bring points taken
   from a copied path back to user space. */
KIV_API void jgraphics_device_to_user(t_jgraphics* g, double* x, double* y);
KIV_API void jgraphics_user_to_screen(t_jgraphics* g, double* x, double* y);
KIV_API void jgraphics_screen_to_user(t_jgraphics* g, double* x, double* y);
/* Green is called gr here because g is the context; in the pattern calls, where the handle is p,
   green is g. */
KIV_API void jgraphics_scale_source_rgba(t_jgraphics* g, double r, double gr, double b, double a);
KIV_API void jgraphics_translate_source_rgba(t_jgraphics* g, double r, double gr, double b,
                                             double a);
/* The four components are read and replaced through the pointers, so pass copies if the
   untransformed colour must survive. */
KIV_API void jgraphics_apply_color_transform(t_jgraphics* g, double* r, double* gr, double* b,
                                             double* a);

/* A cleared image surface (a size of 0 becomes 1); count 1. */
KIV_API t_jsurface* jgraphics_image_surface_create(t_jgraphics_format format, int width,
                                                   int height);
/* Adds a count to the same surface and copies no pixels, so drawing through one holder's handle is
   seen by the others. */
KIV_API t_jsurface* jgraphics_surface_reference(t_jsurface* s);
KIV_API void jgraphics_surface_destroy(t_jsurface* s);
/* A size requested as 0 was raised to 1 at creation, so loops and strides should use the size read
   here, not the one asked for. */
KIV_API int jgraphics_image_surface_get_width(t_jsurface* s);
KIV_API int jgraphics_image_surface_get_height(t_jsurface* s);
KIV_API void jgraphics_surface_set_device_offset(t_jsurface* s, double x, double y);
KIV_API void jgraphics_surface_get_device_offset(t_jsurface* s, double* x, double* y);

/* ---- paths ---- */
KIV_API void jgraphics_new_path(t_jgraphics* g);
KIV_API void jgraphics_move_to(t_jgraphics* g, double x, double y);
KIV_API void jgraphics_line_to(t_jgraphics* g, double x, double y);
KIV_API void jgraphics_curve_to(t_jgraphics* g, double x1, double y1, double x2, double y2,
                                double x3, double y3);
/* The offsets are added to the current point, so there has to be one already. From (10, 20),
   offsets of 5 and -5 lead to (15, 15), which is up and to the right on screen. */
KIV_API void jgraphics_rel_move_to(t_jgraphics* g, double dx, double dy);
KIV_API void jgraphics_rel_line_to(t_jgraphics* g, double dx, double dy);
KIV_API void jgraphics_rel_curve_to(t_jgraphics* g, double dx1, double dy1, double dx2,
                                    double dy2, double dx3, double dy3);
KIV_API void jgraphics_close_path(t_jgraphics* g);
KIV_API void jgraphics_get_current_point(t_jgraphics* g, double* x, double* y);
/* Angle 0 points right and a quarter turn points down, since angles grow clockwise. Around (50,
   50) with radius 10, an arc from 0 to pi/2 starts at (60, 50) and ends at (50, 60). Degrees must
   be converted to radians first. */
KIV_API void jgraphics_arc(t_jgraphics* g, double xc, double yc, double radius, double angle1,
                           double angle2);
KIV_API void jgraphics_arc_negative(t_jgraphics* g, double xc, double yc, double radius,
                                    double angle1, double angle2);
KIV_API void jgraphics_ovalarc(t_jgraphics* g, double xc, double yc, double radiusx,
                               double radiusy, double angle1, double angle2);
KIV_API void jgraphics_rectangle(t_jgraphics* g, double x, double y, double width, double height);
/* Use this rather than jgraphics_oval when the user transform is not the identity: after a
   translation by 100 an ellipse moves along with the other shapes, while the points of an oval
   stay where the bare numbers put them. */
KIV_API void jgraphics_ellipse(t_jgraphics* g, double x, double y, double width, double height);
/* The ellipse as a full-turn arc, its points not mapped by the user transform. */
KIV_API void jgraphics_oval(t_jgraphics* g, double x, double y, double width, double height);
/* Do not assume that ovalwidth and ovalheight can be passed on to jgraphics_ptinroundedrect
   unchanged; that call takes its arguments of the same names as corner radii. */
KIV_API void jgraphics_rectangle_rounded(t_jgraphics* g, double x, double y, double width,
                                         double height, double ovalwidth, double ovalheight);
KIV_API void jgraphics_bubble(t_jgraphics* g, double bodyx, double bodyy, double bodywidth,
                              double bodyheight, double cornersize, double arrowtipx,
                              double arrowtipy, int whichside, double arrowedgeprop,
                              double arrowwidth);
/* A path from jgraphics_copy_path already had the user transform applied when it was copied, so
   its points are not in the units that the other path calls take. */
KIV_API void jgraphics_append_path(t_jgraphics* g, t_jpath* path);
KIV_API void jgraphics_path_roundcorners(t_jgraphics* g, double radius);

/* Copied paths hold device-space points. */
KIV_API t_jpath* jgraphics_copy_path(t_jgraphics* g);
/* Paths have no reference count. Destroy a path once, and only when no other code still holds the
   pointer. */
KIV_API void jgraphics_path_destroy(t_jpath* path);
/* Join comes before cap, and both are plain ints, so swapped arguments still compile. ROUND is 1
   in both enums and hides the mistake, but 2 means a bevel join in one and a square cap in the
   other. */
KIV_API t_jpath* jgraphics_path_createstroked(t_jpath* path, double thickness, int join, int cap);
/* For a copied path the length is in device units: a user-space line of length 10 copied under a
   scale of 2 measures 20. */
KIV_API double jgraphics_path_getlength(t_jpath* path);
/* distance is on the scale of jgraphics_path_getlength, so half of that length gives the midpoint;
   x and y only receive the result. */
KIV_API void jgraphics_path_getpointalongpath(t_jpath* path, double distance, double* x,
                                              double* y);
/* x and y are the point to search from, and nearx and neary receive the point found. For a copied
   path, pass the search point through jgraphics_user_to_device first, or it is compared in the
   wrong space. */
KIV_API double jgraphics_path_getnearestpoint(t_jpath* path, double x, double y, double* nearx,
                                              double* neary);
/* Tests a path held by the caller, where jgraphics_in_fill tests the path being built in a
   context. The point must be in the path's own space, which is device space for a copied path. */
KIV_API long jgraphics_path_contains(t_jpath* path, double x, double y);
KIV_API long jgraphics_path_intersectsline(t_jpath* path, double x1, double y1, double x2,
                                           double y2);

KIV_API long jgraphics_in_fill(t_jgraphics* g, double x, double y);
KIV_API long jgraphics_path_intersects_line(t_jgraphics* g, double x1, double y1, double x2,
                                            double y2);
/* The results are two corners, not a corner and a size: a rectangle at (10, 20) that is 30 wide
   and 40 high gives 10, 20, 40, 60. Subtract to get the width and height. */
KIV_API void jgraphics_fill_extents(t_jgraphics* g, double* x1, double* y1, double* x2,
                                    double* y2);
/* ovalwidth and ovalheight are corner radii here. */
KIV_API long jgraphics_ptinroundedrect(t_pt pt, t_rect rect, double ovalwidth, double ovalheight);

/* ---- fill and stroke ---- */
KIV_API void jgraphics_fill_preserve_with_alpha(t_jgraphics* g, double alpha);
/* Keeps the path after filling, so a shape can be filled and then outlined with jgraphics_stroke
   without being built twice. The last call of such a sequence should be a form without preserve,
   or the old path runs into the next shape. */
KIV_API void jgraphics_fill_preserve(t_jgraphics* g);
KIV_API void jgraphics_fill_with_alpha(t_jgraphics* g, double alpha);
KIV_API void jgraphics_fill(t_jgraphics* g);
KIV_API void jgraphics_stroke_preserve_with_alpha(t_jgraphics* g, double alpha);
KIV_API void jgraphics_stroke_preserve(t_jgraphics* g);
KIV_API void jgraphics_stroke_with_alpha(t_jgraphics* g, double alpha);
KIV_API void jgraphics_stroke(t_jgraphics* g);
KIV_API void jgraphics_paint_with_alpha(t_jgraphics* g, double alpha);
KIV_API void jgraphics_paint(t_jgraphics* g);
KIV_API void jgraphics_set_fill_rule(t_jgraphics* g, int rule);
KIV_API int jgraphics_get_fill_rule(t_jgraphics* g);
KIV_API void jgraphics_set_line_cap(t_jgraphics* g, int cap);
KIV_API int jgraphics_get_line_cap(t_jgraphics* g);
KIV_API void jgraphics_set_line_join(t_jgraphics* g, int join);
KIV_API int jgraphics_get_line_join(t_jgraphics* g);
KIV_API void jgraphics_set_line_width(t_jgraphics* g, double width);
KIV_API double jgraphics_get_line_width(t_jgraphics* g);
/* The lengths alternate between drawn and skipped, and count is the number of entries, not of
   pairs. Lengths 6 and 2 repeat every 8 units; an offset of 3 begins inside the first dash and
   leaves 3 units of it. */
KIV_API void jgraphics_set_dash(t_jgraphics* g, double* lengths, int count, double offset);
/* Straight through the toolkit in the current colour. */
KIV_API void jgraphics_line_draw_fast(t_jgraphics* g, double x1, double y1, double x2, double y2,
                                      double linewidth);
/* The line width is an argument here, so the width set with jgraphics_set_line_width has to be
   passed in explicitly if it should match. */
KIV_API void jgraphics_rectangle_draw_fast(t_jgraphics* g, double x, double y, double width,
                                           double height, double linewidth);
KIV_API void jgraphics_rectangle_fill_fast(t_jgraphics* g, double x, double y, double width,
                                           double height);
KIV_API void jgraphics_diagonal_line_fill(t_jgraphics* g, double spacing, double x, double y,
                                          double width, double height);

/* ---- sources and patterns ---- */
KIV_API void jgraphics_set_source(t_jgraphics* g, t_jpattern* pattern);
KIV_API void jgraphics_set_source_rgba(t_jgraphics* g, double r, double gr, double b, double a);
KIV_API void jgraphics_set_source_rgb(t_jgraphics* g, double r, double gr, double b);
KIV_API void jgraphics_set_source_jrgba(t_jgraphics* g, const t_jrgba* rgba);
KIV_API void jgraphics_set_source_surface(t_jgraphics* g, t_jsurface* surface, double x,
                                          double y);
/* Only index 0 exists: a one-pixel checkerboard. */
KIV_API void jgraphics_set_source_shared(t_jgraphics* g, int index);

KIV_API t_jpattern* jgraphics_pattern_create_rgba(double r, double g, double b, double a);
KIV_API t_jpattern* jgraphics_pattern_create_for_surface(t_jsurface* surface);
/* The points only fix the direction and extent of the gradient; its colours have to be added with
   jgraphics_pattern_add_color_stop_rgba before it is used. */
KIV_API t_jpattern* jgraphics_pattern_create_linear(double x1, double y1, double x2, double y2);
KIV_API t_jpattern* jgraphics_pattern_create_radial(double cx0, double cy0, double r0,
                                                    double cx1, double cy1, double r1);
/* offset is a fraction of the way from the gradient's start to its end, not a distance: on a
   linear gradient from x 0 to x 200, an offset of 0.25 lies at x 50. */
KIV_API void jgraphics_pattern_add_color_stop_rgba(t_jpattern* p, double offset, double r,
                                                   double g, double b, double a);
/* The new reference is to the same pattern, so later changes to its stops, extend mode or matrix
   reach all its holders. */
KIV_API t_jpattern* jgraphics_pattern_reference(t_jpattern* p);
KIV_API void jgraphics_pattern_destroy(t_jpattern* p);
KIV_API t_jgraphics_pattern_type jgraphics_pattern_get_type(t_jpattern* p);
KIV_API void jgraphics_pattern_set_extend(t_jpattern* p, int extend);
KIV_API int jgraphics_pattern_get_extend(t_jpattern* p);
KIV_API t_jsurface* jgraphics_pattern_get_surface(t_jpattern* p);
KIV_API void jgraphics_pattern_set_matrix(t_jpattern* p, const t_jmatrix* m);
KIV_API void jgraphics_pattern_get_matrix(t_jpattern* p, t_jmatrix* m);
KIV_API void jgraphics_pattern_identity_matrix(t_jpattern* p);
/* Changes the pattern's own matrix and not the user transform of a context, so paths drawn with
   the pattern stay in place while its colours or image shift. */
KIV_API void jgraphics_pattern_translate(t_jpattern* p, double tx, double ty);
KIV_API void jgraphics_pattern_scale(t_jpattern* p, double sx, double sy);
KIV_API void jgraphics_pattern_rotate(t_jpattern* p, double angle);
KIV_API void jgraphics_pattern_transform(t_jpattern* p, const t_jmatrix* m);

/* ---- matrices and the user transform ---- */
KIV_API void jgraphics_matrix_init(t_jmatrix* m, double xx, double yx, double xy, double yy,
                                   double x0, double y0);
/* Sets xx and yy to 1 and the other four fields to 0, which maps a point to itself; a zero-filled
   matrix would instead send all points to (0, 0). */
KIV_API void jgraphics_matrix_init_identity(t_jmatrix* m);
KIV_API void jgraphics_matrix_init_translate(t_jmatrix* m, double tx, double ty);
KIV_API void jgraphics_matrix_init_scale(t_jmatrix* m, double sx, double sy);
/* A quarter turn gives xx 0, yx 1, xy -1 and yy 0, so (1, 0) goes to (0, 1), which is downwards on
   screen and therefore clockwise. */
KIV_API void jgraphics_matrix_init_rotate(t_jmatrix* m, double angle);
/* Changes a matrix that must already hold values, so a new t_jmatrix needs one of the init calls
   first. The order of steps counts: moving by 10 and then doubling takes x 1 to 22, while doubling
   and then moving takes it to 12. */
KIV_API void jgraphics_matrix_translate(t_jmatrix* m, double tx, double ty);
KIV_API void jgraphics_matrix_scale(t_jmatrix* m, double sx, double sy);
KIV_API void jgraphics_matrix_rotate(t_jmatrix* m, double angle);
/* result = a followed by b; result may be a or b. */
KIV_API void jgraphics_matrix_multiply(t_jmatrix* result, const t_jmatrix* a, const t_jmatrix* b);
/* Replaces the matrix with its inverse, so copy it first if both are needed. Doubling and adding
   10 becomes halving and subtracting 5, which takes 18 back to 4. A matrix with xx * yy equal to
   xy * yx, such as a scale by 0, has no inverse. */
KIV_API void jgraphics_matrix_invert(t_jmatrix* m);
KIV_API void jgraphics_matrix_transform_point(const t_jmatrix* m, double* x, double* y);

KIV_API void jgraphics_translate(t_jgraphics* g, double tx, double ty);
KIV_API void jgraphics_scale(t_jgraphics* g, double sx, double sy);
KIV_API void jgraphics_rotate(t_jgraphics* g, double angle);
/* Combines m with the transform already in force, where jgraphics_set_matrix puts m in its place. */
KIV_API void jgraphics_transform(t_jgraphics* g, const t_jmatrix* m);
KIV_API void jgraphics_set_matrix(t_jgraphics* g, const t_jmatrix* m);
/* Read the transform before a temporary change and give it back to jgraphics_set_matrix
   afterwards; undoing a scale or rotation by opposite calls can leave rounding errors. */
KIV_API void jgraphics_get_matrix(t_jgraphics* g, t_jmatrix* m);
KIV_API void jgraphics_identity_matrix(t_jgraphics* g);

/* ---- fonts ---- */
KIV_API t_jfont* jfont_create(const char* family, long slant, long weight, double size);
KIV_API t_jfont* jfont_create_from_kivfont(int number, int size);
/* The font is the caller's, to be released with jfont_destroy. */
KIV_API t_jfont* jbox_createfont(t_object* box);
/* Weight comes before slant here, the reverse of jfont_create and jgraphics_select_font_face. Both
   are longs with the values 0 and 1, so a swap compiles and turns bold into italic. */
KIV_API void jbox_fontface_to_weight_slant(t_object* box, long* weight, long* slant);
KIV_API long jbox_get_font_weight(t_object* box);
KIV_API long jbox_get_font_slant(t_object* box);
/* Shares the font instead of copying it: a size or underline set through one holder applies to the
   others too. Create a second font when they must differ. */
KIV_API t_jfont* jfont_reference(t_jfont* font);
/* The count that is left. */
KIV_API long jfont_destroy(t_jfont* font);
KIV_API long jfont_isequalto(t_jfont* a, t_jfont* b);
KIV_API void jfont_set_font_size(t_jfont* font, double size);
KIV_API void jfont_set_underline(t_jfont* font, long underline);
KIV_API void jfont_extents(t_jfont* font, t_jgraphics_font_extents* extents);
KIV_API void jfont_text_measure(t_jfont* font, const char* utf8, double* width, double* height);
/* wrapwidth is the input limit, while width, height and numlines receive the measured result. */
KIV_API void jfont_text_measuretext_wrapped(t_jfont* font, const char* utf8, double wrapwidth,
                                            long includewhitespace, double* width,
                                            double* height, long* numlines);
KIV_API void jfont_get_em_dimensions(t_jfont* font, double* width, double* height);
KIV_API double jfont_get_heighttocharheightratio(t_jfont* font);
/* Takes a family name, not a font handle, so it can be asked before a font is created. */
KIV_API long jfont_isfixedwidth(const char* family);
KIV_API const char* jfont_get_default_fixedwidth_name(void);
/* The caller supplies the buffer, and size has to be its real capacity; applying sizeof to a
   pointer instead of an array would give the wrong number. */
KIV_API void jfont_copy_juce_default_fontname(char* buffer, long size);
KIV_API void jfont_copy_juce_fallback_fontname(char* buffer, long size);
KIV_API void jfont_copy_juce_platform_fontname(char* buffer, long size);
KIV_API void jfont_set_juce_default_fontname(const char* family);
KIV_API void jfont_set_juce_fallback_fontname(const char* family);
/* The installed families as symbols in a new block the caller frees. */
KIV_API t_kiv_err jfont_getfontlist(long* count, t_symbol*** list);
KIV_API double jgraphics_getfontscale(void);
/* An old font size in points: the size times the import font scale. */
KIV_API double fontinfo_getsize(long size);
KIV_API void jgraphics_setfontscale(double scale);
KIV_API long jgraphics_fontname_hasglyph(const char* family, long character);
KIV_API long jgraphics_system_canantialiastexttotransparentbg(void);
/* There is no context argument, so this setting is shared by all drawing code. For a temporary
   change, read the old value with the getter and put it back. */
KIV_API void jgraphics_setnativetextrendering(long flag);
KIV_API long jgraphics_getnativetextrendering(void);
KIV_API void jgraphics_setnativetextrenderingtotransparentimages(long flag);
KIV_API long jgraphics_getnativetextrenderingtotransparentimages(void);
KIV_API void jgraphics_setmaxcharheightforsubpixelantialiasing(double height);
KIV_API double jgraphics_getmaxcharheightforsubpixelantialiasing(void);
KIV_API void jgraphics_setscrollmultiplier(double multiplier);

/* ---- text on a context ---- */
KIV_API void jgraphics_select_font_face(t_jgraphics* g, const char* family, long slant,
                                        long weight);
KIV_API void jgraphics_select_jfont(t_jgraphics* g, t_jfont* font);
KIV_API void jgraphics_set_font_size(t_jgraphics* g, double size);
KIV_API void jgraphics_set_underline(t_jgraphics* g, long underline);
KIV_API void jgraphics_font_extents(t_jgraphics* g, t_jgraphics_font_extents* extents);
KIV_API void jgraphics_text_measure(t_jgraphics* g, const char* utf8, double* width,
                                    double* height);
KIV_API void jgraphics_text_measuretext_wrapped(t_jgraphics* g, const char* utf8,
                                                double wrapwidth, long includewhitespace,
                                                double* width, double* height, long* numlines);
/* Drawing starts at the current point, so place it with jgraphics_move_to first. */
KIV_API void jgraphics_show_text(t_jgraphics* g, const char* utf8);
/* Adds the outlines of the text to the current path and draws nothing by itself; a fill or stroke
   has to follow. */
KIV_API void jgraphics_text_path(t_jgraphics* g, const char* utf8);

/* ---- text layouts ---- */
KIV_API t_jtextlayout* jtextlayout_create(void);
KIV_API t_jtextlayout* jtextlayout_withbgcolor(t_jgraphics* g, const t_jrgba* bgcolor);
KIV_API void jtextlayout_destroy(t_jtextlayout* layout);
KIV_API void jtextlayout_settextcolor(t_jtextlayout* layout, const t_jrgba* color);
/* Call this before drawing, measuring or asking for characters, as it gives the layout its text,
   font and box. Justification and flags are neighbouring longs with overlapping values: 1 is left
   in the first and no wrapping in the second. */
KIV_API void jtextlayout_set(t_jtextlayout* layout, const char* utf8, t_jfont* font, double x,
                             double y, double width, double height, long justification,
                             long flags);
KIV_API void jtextlayout_draw(t_jtextlayout* layout, t_jgraphics* g);
KIV_API long jtextlayout_getnumchars(t_jtextlayout* layout);
/* Take the upper limit of index from jtextlayout_getnumchars, not from the byte length of the
   string, since a UTF-8 character can take up to four bytes. Check the returned error before using
   the character. */
KIV_API t_kiv_err jtextlayout_getchar(t_jtextlayout* layout, long index, long* character);
KIV_API t_kiv_err jtextlayout_getcharbox(t_jtextlayout* layout, long index, t_rect* rect);
/* startindex and numchars choose a run of characters in the text already set, and the results
   describe that run, not the whole layout. */
KIV_API t_kiv_err jtextlayout_measuretext(t_jtextlayout* layout, long startindex, long numchars,
                                          long includewhitespace, double* width, double* height,
                                          long* numlines);

/* ---- image surfaces and files ---- */
KIV_API t_jsurface* jgraphics_image_surface_create_from_file(const char* filename, short path);
/* Shared by file name and path; the caller releases its reference. */
KIV_API t_jsurface* jgraphics_image_surface_create_referenced(const char* filename, short path);
KIV_API t_jsurface* jgraphics_image_surface_create_from_filedata(const void* data, long size);
/* bundle: the handle a plug-in's main is given. */
KIV_API t_jsurface* jgraphics_image_surface_create_from_resource(const void* bundle,
                                                                 const char* name);
/* linestride is the distance in bytes between the starts of two lines and may include padding: an
   ARGB32 image 100 wide needs at least 400. The surface uses the caller's memory, so keep it valid
   until freefn is called with freearg. */
KIV_API t_jsurface* jgraphics_image_surface_create_for_data(unsigned char* data,
                                                            t_jgraphics_format format,
                                                            int width, int height,
                                                            int linestride,
                                                            t_jgraphics_surface_freefn freefn,
                                                            void* freearg);
/* Expects colour components already multiplied by alpha: half-transparent full red is stored as
   red 128 with alpha 128, not as red 255. Data in the wrong form gives wrong colours at partly
   transparent pixels. */
KIV_API t_jsurface* jgraphics_image_surface_create_for_data_premult(
    unsigned char* data, t_jgraphics_format format, int width, int height, int linestride,
    t_jgraphics_surface_freefn freefn, void* freearg);
KIV_API t_jsurface* jgraphics_image_surface_create_from_qtfile(const char* filename, short path);
KIV_API t_kiv_err jgraphics_get_resource_data(const void* bundle, const char* name, long ntypes,
                                              t_atom* extensions, char** data, long* size);
/* Look at mustfree after the call: it tells whether the list stored in types has to be freed by
   the caller. */
KIV_API void jgraphics_getfiletypes(void* x, long* count, long** types, char* mustfree);

/* Step by the returned strides instead of assuming a layout: with a linestride of 400 and a
   pixelstride of 4, the pixel 3 across and 2 down in the locked area is at byte 2 * 400 + 3 * 4 =
   812. Give the returned pointer back to jgraphics_image_surface_unlockpixels. */
KIV_API unsigned char* jgraphics_image_surface_lockpixels(t_jsurface* s, int x, int y, int width,
                                                          int height, int* linestride,
                                                          int* pixelstride);
/* For reading only; do not write through the pointer, and end with the readonly unlock call, not
   the plain one. */
KIV_API unsigned char* jgraphics_image_surface_lockpixels_readonly(t_jsurface* s, int x, int y,
                                                                   int width, int height,
                                                                   int* linestride,
                                                                   int* pixelstride);
KIV_API void jgraphics_image_surface_unlockpixels(t_jsurface* s, unsigned char* data);
KIV_API void jgraphics_image_surface_unlockpixels_readonly(t_jsurface* s, unsigned char* data);
KIV_API void jgraphics_image_surface_get_pixel(t_jsurface* s, int x, int y, t_jrgba* color);
KIV_API void jgraphics_image_surface_set_pixel(t_jsurface* s, int x, int y, t_jrgba color);
KIV_API void jgraphics_image_surface_clear(t_jsurface* s, int x, int y, int width, int height);
/* invalid receives a path for the caller; since a path has one owner, destroy it with
   jgraphics_path_destroy after use. */
KIV_API void jgraphics_image_surface_scroll(t_jsurface* s, int x, int y, int width, int height,
                                            int dx, int dy, t_jpath** invalid);
/* The rectangles may differ in size, in which case the image is scaled: a 50 by 50 source drawn
   into 100 by 100 is doubled. */
KIV_API void jgraphics_image_surface_draw(t_jgraphics* g, t_jsurface* s, t_rect srcrect,
                                          t_rect destrect);
KIV_API void jgraphics_image_surface_draw_fast(t_jgraphics* g, t_jsurface* s);

/* 0, or -1 on failure; a failed write leaves an existing file as it was. */
KIV_API t_kiv_err jgraphics_image_surface_writepng(t_jsurface* s, const char* filename,
                                                   short path, int dpi);
/* JPEG has no alpha channel, so use PNG when transparency must be kept. */
KIV_API t_kiv_err jgraphics_image_surface_writejpeg(t_jsurface* s, const char* filename,
                                                    short path);
/* format 0 PNG, 1 JPEG; data is a new block the caller frees. */
KIV_API t_kiv_err jgraphics_write_image_surface_to_filedata(t_jsurface* s, long format,
                                                            char** data, long* size);

/* ---- SVG drawings ---- */
KIV_API t_jsvg* jsvg_create_from_file(const char* filename, short path);
/* xml is the SVG text itself, not the name of a file that holds it. */
KIV_API t_jsvg* jsvg_create_from_xmlstring(const char* xml);
KIV_API t_jsvg* jsvg_create_from_resource(const void* bundle, const char* name);
KIV_API void jsvg_get_size(t_jsvg* svg, double* width, double* height);
KIV_API void jsvg_render(t_jsvg* svg, t_jgraphics* g);
KIV_API void jsvg_destroy(t_jsvg* svg);

/* ---- colours, rectangles and colour attributes ---- */
KIV_API void jrgba_set(t_jrgba* c, double r, double g, double b, double a);
KIV_API void jrgba_copy(t_jrgba* dest, const t_jrgba* src);
KIV_API long jrgba_compare(const t_jrgba* a, const t_jrgba* b);
/* Writes one atom per component, so atoms must point to room for four. */
KIV_API void jrgba_to_atoms(const t_jrgba* c, t_atom* atoms);
/* Check the returned error before using c, since the atoms may not describe a colour. */
KIV_API t_kiv_err atoms_to_jrgba(long argc, t_atom* argv, t_jrgba* c);
KIV_API void jgraphics_clip_rgba(t_jrgba* c);
KIV_API t_kiv_err object_attr_setjrgba(t_object* x, t_symbol* attr, const t_jrgba* c);
KIV_API t_kiv_err object_attr_getjrgba(t_object* x, t_symbol* attr, t_jrgba* c);
KIV_API t_kiv_err jgraphics_attr_setrgba(t_object* x, t_object* attr, long argc, t_atom* argv);
KIV_API t_kiv_err jgraphics_attr_setrgb_alias(t_object* x, t_object* attr, long argc,
                                              t_atom* argv);
KIV_API long jgraphics_ptinrect(t_pt pt, t_rect rect);
KIV_API long jgraphics_rectintersectsrect(const t_rect* a, const t_rect* b);
/* The outer rectangle comes first. Both have the same type, so a swap compiles but asks the
   opposite question. */
KIV_API long jgraphics_rectcontainsrect(const t_rect* outer, const t_rect* inner);
/* Only moving is changed; its position on entry is replaced, while anchor and bounds are const and
   stay as they are. */
KIV_API void jgraphics_position_one_rect_near_another_rect_but_keep_inside_a_third_rect(
    t_rect* moving, const t_rect* anchor, const t_rect* bounds);
KIV_API void rect_positionrect(const t_rect* bounds, t_rect* r, long flags, long margin,
                               double x, double y);
KIV_API long jgraphics_round(double d);

/* ---- displays ---- */
/* The work area (workarea non-zero) or the whole area of the display that
   holds the screen point; all zero when no display is known. */
KIV_API void jmonitor_getdisplayrect_forpoint(long workarea, t_pt pt, t_rect* rect);
/* The number of displays; the work area (workarea non-zero) or whole area of
   one of them, or the bounds of all of them. */
KIV_API long jmonitor_getnumdisplays(void);
/* index selects one of the displays counted by jmonitor_getnumdisplays; ask again rather than keep
   the count, as displays can be connected or removed while the program runs. */
KIV_API void jmonitor_getdisplayrect(long workarea, long index, t_rect* rect);
KIV_API void jmonitor_getdisplayrect_foralldisplays(long workarea, t_rect* rect);

/* ---- keys and the mouse ---- */
/* Key codes: letters in lower case, special keys -2 to -54; and back. */
KIV_API long kiv_keycode_from_juce_keycode(long code);
KIV_API long juce_keycode_from_kiv_keycode(long code);
/* The toolkit's text character of a character code (0 for the codes of
   arrows, function and navigation keys). */
KIV_API long juce_textcharacter_from_kiv_character(long c);
/* The modifiers of the most recent event (no repeat bit), and those held now:
   1 command (Ctrl), 2 shift, 4 control (Super), 8 option (Alt), 16, 32, 64
   buttons, 128 context click, 256 caps lock. */
KIV_API long jkeyboard_getcurrentmodifiers(void);
/* Test single bits with a mask, not the whole value: shift alone is 2, but shift with caps lock on
   is 2 + 256 = 258, so a comparison with 2 would fail. */
KIV_API long jkeyboard_getcurrentmodifiers_realtime(void);
KIV_API void jmouse_getposition_global(int* x, int* y);
KIV_API void jmouse_setposition_global(int x, int y);
KIV_API void jmouse_setposition_view(t_object* view, double cx, double cy);
KIV_API void jmouse_setposition_box(t_object* view, t_object* box, double bx, double by);
/* The box under the mouse, else the patcher whose canvas is under it, else
   NULL. Main thread. */
KIV_API t_object* jmouse_getobject(void);
/* Cursor types 0 to 18; any other is the normal cursor. */
KIV_API void jmouse_setcursor(t_object* view, t_object* box, long type);
/* hotx and hoty name the pixel of the surface that sits at the mouse position: 0 and 0 for an
   arrow with its tip in the top left corner, 8 and 8 for the middle of a 16 by 16 cross. */
KIV_API void jmouse_setcursor_surface(t_object* view, t_object* box, t_jsurface* s, int hotx,
                                      int hoty);

KIV_EXTERN_C_END

#endif
