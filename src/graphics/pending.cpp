// pending.cpp: stands in for graphics until it is built: no image loads.

#include "graphics/pending.h"

// ---- image surfaces (file kind icons) ----
extern "C" struct _jsurface* jgraphics_image_surface_create_referenced(const char*, short) { return nullptr; }

// ---- fonts and text layouts (text field, object box) ----
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "kiv/attr_access.h"
#include "kiv/memory.h"
#include "kiv/symbols.h"

struct _jfont {
    t_symbol* family;
    long slant;
    long weight;
    double size;
    long underline;
};

struct _jtextlayout {
    std::string text;
    t_jfont* font;
    double rect[4];
    long justification;
    long flags;
    double color[4];
};

namespace {

constexpr double kCharWidth = 0.6;
constexpr double kLineHeight = 1.2;

}  // namespace

extern "C" t_jfont* jfont_create(const char* family, long slant, long weight, double size)
{
    t_jfont* f = new _jfont{gensym(family ? family : ""), slant, weight, size, 0};
    return f;
}

extern "C" void jfont_destroy(t_jfont* font) { delete font; }

extern "C" long jfont_isequalto(t_jfont* a, t_jfont* b)
{
    if (!a || !b)
        return 0;
    return a->family == b->family && a->slant == b->slant && a->weight == b->weight &&
           a->size == b->size && a->underline == b->underline;
}

extern "C" void jfont_set_underline(t_jfont* font, long on)
{
    if (font)
        font->underline = on ? 1 : 0;
}

extern "C" void jfont_get_em_dimensions(t_jfont* font, double* width, double* height)
{
    double size = font ? font->size : 0.;
    if (width)
        *width = size * kCharWidth;
    if (height)
        *height = size * kLineHeight;
}

extern "C" void jfont_text_measuretext_wrapped(t_jfont* font, const char* text, long,
                                               double* width, double* height, long* numlines,
                                               double wrapwidth)
{
    double cw = font ? font->size * kCharWidth : 0.;
    double lh = font ? font->size * kLineHeight : 0.;
    long lines = 0;
    double widest = 0.;
    const char* p = text ? text : "";
    // Paragraphs end at CR or LF; each wraps greedily at blanks, and a word
    // wider than the wrap width is broken between characters.
    while (*p) {
        const char* end = p + strcspn(p, "\r\n");
        double linew = 0.;
        const char* q = p;
        bool empty_para = (q == end);
        while (q < end) {
            const char* wend = q;
            while (wend < end && *wend != ' ')
                wend++;
            double ww = cw * (double)(wend - q);
            if (linew > 0. && linew + cw + ww > wrapwidth) {
                widest = std::max(widest, linew);
                lines++;
                linew = 0.;
            }
            else if (linew > 0.)
                linew += cw;
            while (ww > wrapwidth && wrapwidth >= cw && linew == 0.) {
                long fit = (long)(wrapwidth / cw);
                widest = std::max(widest, cw * (double)fit);
                lines++;
                q += fit;
                ww = cw * (double)(wend - q);
            }
            linew += ww;
            q = wend;
            while (q < end && *q == ' ') {
                q++;
                if (q < end && *q == ' ')
                    linew += cw;
            }
        }
        if (linew > 0. || empty_para) {
            widest = std::max(widest, linew);
            lines++;
        }
        p = end;
        if (*p == '\r' && p[1] == '\n')
            p += 2;
        else if (*p)
            p++;
    }
    if (width)
        *width = widest;
    if (height)
        *height = lh * (double)lines;
    if (numlines)
        *numlines = lines;
}

extern "C" t_jfont* jbox_createfont(t_object* box)
{
    if (!box)
        return nullptr;
    t_symbol* name = object_attr_getsym(box, gensym("fontname"));
    double size = object_attr_getfloat(box, gensym("fontsize"));
    long face = object_attr_getchar(box, gensym("fontface"));
    return jfont_create(name ? name->name : "", (face & 2) ? 1 : 0, (face & 1) ? 1 : 0, size);
}

extern "C" t_jtextlayout* jtextlayout_withbgcolor(t_jgraphics*, const void*)
{
    return new _jtextlayout{std::string(), nullptr, {0., 0., 0., 0.}, 0, 0, {0., 0., 0., 1.}};
}

extern "C" void jtextlayout_set(t_jtextlayout* layout, const char* text, t_jfont* font, double x,
                                double y, double width, double height, long justification,
                                long flags)
{
    if (!layout)
        return;
    layout->text = text ? text : "";
    layout->font = font;
    layout->rect[0] = x;
    layout->rect[1] = y;
    layout->rect[2] = width;
    layout->rect[3] = height;
    layout->justification = justification;
    layout->flags = flags;
}

extern "C" void jtextlayout_settextcolor(t_jtextlayout* layout, const void* color)
{
    if (layout && color)
        memcpy(layout->color, color, sizeof(layout->color));
}

extern "C" void jtextlayout_draw(t_jtextlayout*, t_jgraphics*) {}

extern "C" void jtextlayout_destroy(t_jtextlayout* layout) { delete layout; }

// ---- outlines and hatching (placeholder boxes) ----
extern "C" void jgraphics_rectangle(t_jgraphics*, double, double, double, double) {}
extern "C" void jgraphics_set_source_jrgba(t_jgraphics*, const void*) {}
extern "C" void jgraphics_stroke(t_jgraphics*) {}
extern "C" void jgraphics_diagonal_line_fill(t_jgraphics*, double, double, double, double, double)
{
}

// ---- drawing state and filled shapes (inlet and outlet boxes) ----
extern "C" void jgraphics_save(t_jgraphics*) {}
extern "C" void jgraphics_restore(t_jgraphics*) {}
extern "C" void jgraphics_scale(t_jgraphics*, double, double) {}
extern "C" void jgraphics_rectangle_rounded(t_jgraphics*, double, double, double, double, double,
                                            double)
{
}
extern "C" void jgraphics_fill(t_jgraphics*) {}

// ---- start-up and shutdown steps (start-up sequence) ----
extern "C" void fontinfo_init(void) {}
extern "C" void fontmap_init(void) {}
extern "C" void boxcolor_init(void) {}
extern "C" void bitwrap_init(void) {}
extern "C" void bitwrap_quit(void) {}
extern "C" void swatches_shutdown(void) {}
extern "C" void fontpanel_shutdown(void) {}
extern "C" void fontpanel_refresh(void) {}

// ---- colour attributes (application object) ----
#include "kiv/atoms.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"

extern "C" long jgraphics_attr_setrgba(t_object* x, t_object* attr, long argc, t_atom* argv)
{
    if (!x || !attr)
        return 0;
    const long offset = (long)(t_ptr_int)object_method(attr, gensym("getoffset"));
    if (!offset)
        return 0;
    double* rgba = (double*)((char*)x + offset);
    for (long i = 0; i < 4; i++)
        rgba[i] = i < argc && argv ? atom_getfloat(argv + i) : (i == 3 ? 1. : 0.);
    return 0;
}

// ---- toolkit colours (application class colour drags) ----
#include <juce_graphics/juce_graphics.h>
t_jrgba jrgba_from_juce_color(const juce::Colour& colour)
{
    return t_jrgba{colour.getRed() / 255.0, colour.getGreen() / 255.0, colour.getBlue() / 255.0,
                   colour.getAlpha() / 255.0};
}
