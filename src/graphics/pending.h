// pending.h: what the built modules need of graphics before it is built.
#pragma once

#include "kiv/base.h"

extern "C" {

struct _jsurface;

// ---- image surfaces (file kind icons) ----
// The shared image surface of a file, a reference added per request; null
// when the file cannot be loaded (always, until images can be loaded).
struct _jsurface* jgraphics_image_surface_create_referenced(const char* filename, short path);

}  // extern "C"

// ---- fonts and text layouts (text field, object box) ----
extern "C" {

typedef struct _jfont t_jfont;
typedef struct _jtextlayout t_jtextlayout;
typedef struct _jgraphics t_jgraphics;

// A font record keeping its name, style and size; measuring treats every
// character as 0.6 of the size wide and every line as 1.2 of it high.
t_jfont* jfont_create(const char* family, long slant, long weight, double size);
void jfont_destroy(t_jfont* font);
long jfont_isequalto(t_jfont* a, t_jfont* b);
void jfont_set_underline(t_jfont* font, long on);
// One character's width and one line's height.
void jfont_get_em_dimensions(t_jfont* font, double* width, double* height);
// Greedy word wrap at the wrap width; a text ending in a line break does not
// count the empty line after it.
void jfont_text_measuretext_wrapped(t_jfont* font, const char* text, long mode, double* width,
                                    double* height, long* numlines, double wrapwidth);
// The box's "fontname", "fontsize" and "fontface" (bit 0 bold, bit 1 italic).
t_jfont* jbox_createfont(t_object* box);

// A layout keeps what it is given; drawing does nothing meanwhile.
t_jtextlayout* jtextlayout_withbgcolor(t_jgraphics* g, const void* bgcolor);
void jtextlayout_set(t_jtextlayout* layout, const char* text, t_jfont* font, double x, double y,
                     double width, double height, long justification, long flags);
void jtextlayout_settextcolor(t_jtextlayout* layout, const void* color);
void jtextlayout_draw(t_jtextlayout* layout, t_jgraphics* g);
void jtextlayout_destroy(t_jtextlayout* layout);

}  // extern "C"

// ---- outlines and hatching (placeholder boxes) ----
extern "C" {
// Nothing is drawn before graphics exist; no view hands out a context yet.
void jgraphics_rectangle(t_jgraphics* g, double x, double y, double width, double height);
void jgraphics_set_source_jrgba(t_jgraphics* g, const void* color);
void jgraphics_stroke(t_jgraphics* g);
void jgraphics_diagonal_line_fill(t_jgraphics* g, double spacing, double x, double y,
                                  double width, double height);
}  // extern "C"

// ---- drawing state and filled shapes (inlet and outlet boxes) ----
extern "C" {
// Nothing is drawn before graphics exist; no view hands out a context yet.
void jgraphics_save(t_jgraphics* g);
void jgraphics_restore(t_jgraphics* g);
void jgraphics_scale(t_jgraphics* g, double sx, double sy);
void jgraphics_rectangle_rounded(t_jgraphics* g, double x, double y, double width,
                                 double height, double ovalwidth, double ovalheight);
void jgraphics_fill(t_jgraphics* g);
}  // extern "C"
// ---- start-up and shutdown steps (start-up sequence) ----
extern "C" {
// Font tables, the box colour palette, the resampling tables, swatches and
// the font panel: nothing to set up or take down yet.
void fontinfo_init(void);
void fontmap_init(void);
void boxcolor_init(void);
void bitwrap_init(void);
void bitwrap_quit(void);
void swatches_shutdown(void);
void fontpanel_shutdown(void);
// Refreshes the font panel from its targets: there is no panel yet.
void fontpanel_refresh(void);
}  // extern "C"
// ---- colour attributes (application object) ----
extern "C" {
// The setter of colour attributes: r, g, b, a from the atoms as floats at the
// attribute's offset, missing r, g, b 0 and missing alpha 1; 0.
long jgraphics_attr_setrgba(t_object* x, t_object* attr, long argc, t_atom* argv);
}  // extern "C"
// ---- toolkit colours (application class colour drags) ----
#include "kiv/jbox.h"
namespace juce {
class Colour;
}
// The colour's four 8-bit channels, each divided by 255.
t_jrgba jrgba_from_juce_color(const juce::Colour& colour);
