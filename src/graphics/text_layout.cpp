// text_layout.cpp: text laid out in rectangles (wrapped, curtailed and
// justified) and measured glyph by glyph, and one-line text drawn or turned
// into outlines at a context's current point.

#include <algorithm>
#include <cmath>
#include <set>

#include "graphics/graphics_internal.h"
#include "toolkit/utf8_text.h"

namespace {

constexpr long kBlockBits = JGRAPHICS_TEXT_JUSTIFICATION_BOTTOM |
                            JGRAPHICS_TEXT_JUSTIFICATION_VCENTERED |
                            JGRAPHICS_TEXT_JUSTIFICATION_HJUSTIFIED;

// Past this many glyphs a layout is drawn from the lines near the clip only.
constexpr int kCullFrom = 512;

// The glyphs of the lines that can reach the clip, the clip taken into the
// layout's space; all of them when they do not come a line after another.
// A glyph's ink may reach past its ascent and descent: two lines' height is
// kept on either side.
void glyphs_near_clip(const juce::GlyphArrangement& glyphs, juce::Graphics& gr,
                      const juce::AffineTransform& t, float lineheight,
                      const juce::PositionedGlyph** first, const juce::PositionedGlyph** last)
{
    *first = glyphs.begin();
    *last = glyphs.end();
    if (glyphs.getNumGlyphs() < kCullFrom || !(lineheight > 0.f) || t.isSingularity())
        return;
    for (const juce::PositionedGlyph* p = *first + 1; p < *last; p++)
        if (!(p[-1].getBaselineY() <= p->getBaselineY()))
            return;
    const juce::Rectangle<float> clip = gr.getClipBounds().toFloat();
    const juce::AffineTransform back = t.inverted();
    float top = 0.f, bottom = 0.f;
    const juce::Point<float> corners[] = {clip.getTopLeft(), clip.getTopRight(),
                                          clip.getBottomLeft(), clip.getBottomRight()};
    for (int i = 0; i < 4; i++) {
        const float y = corners[i].transformedBy(back).y;
        top = i ? juce::jmin(top, y) : y;
        bottom = i ? juce::jmax(bottom, y) : y;
    }
    top -= 2.f * lineheight;
    bottom += 2.f * lineheight;
    if (!std::isfinite(top) || !std::isfinite(bottom))
        return;
    *first = std::partition_point(*first, *last, [&](const juce::PositionedGlyph& pg) {
        return pg.getBaselineY() < top;
    });
    *last = std::partition_point(*first, *last, [&](const juce::PositionedGlyph& pg) {
        return pg.getBaselineY() <= bottom;
    });
}

// A text of thousands of lines in a box of a few, or a window's worth of it:
// the toolkit draws every glyph it is given, each through its glyph cache.
void draw_glyphs(t_jgraphics* g, const juce::GlyphArrangement& glyphs, float lineheight = 0.f)
{
    juce::Graphics* gr = context_graphics(g);
    if (!gr)
        return;
    const juce::AffineTransform t = context_user_to_screen(g);
    const juce::PositionedGlyph *first, *last;
    glyphs_near_clip(glyphs, *gr, t, lineheight, &first, &last);
    const juce::GlyphArrangement* drawn = &glyphs;
    juce::GlyphArrangement near;
    if (first != glyphs.begin() || last != glyphs.end()) {
        for (const juce::PositionedGlyph* p = first; p < last; p++)
            near.addGlyph(*p);
        drawn = &near;
    }
    if (t.isIdentity())
        drawn->draw(*gr);
    else
        drawn->draw(*gr, t);
}

// The union of the glyphs' boxes, to the bit as the toolkit's getBoundingBox
// forms it. That asks each glyph's font for its ascent, under the font's
// lock; a layout's glyphs share one font, whose ascent is read once.
juce::Rectangle<float> glyphs_box(const t_jtextlayout* layout, int start, int num,
                                  bool includewhitespace)
{
    const juce::GlyphArrangement& glyphs = layout->glyphs;
    if (num < 0 || start + num > glyphs.getNumGlyphs())
        num = glyphs.getNumGlyphs() - start;
    const float ascent = num > 0 ? layout->font.getAscent() : 0.f;
    const float height = layout->font.getHeight();
    float x = 0.f, y = 0.f, w = 0.f, h = 0.f;
    while (--num >= 0) {
        const juce::PositionedGlyph& pg = glyphs.begin()[start++];
        if (!includewhitespace && pg.isWhitespace())
            continue;
        const float left = pg.getLeft(), right = pg.getRight();
        const float top = pg.getBaselineY() - ascent;
        // A glyph's width is positive exactly when its right lies past its
        // left, unless it is too narrow to move it: those few are asked.
        const bool empty = !(right > left) ? pg.getBounds().isEmpty() : height <= 0.f;
        if (empty)
            continue;
        if (w <= 0.f || h <= 0.f) {
            x = left;
            y = top;
            w = pg.getBounds().getWidth();
            h = height;
            continue;
        }
        const float nx = juce::jmin(x, left), ny = juce::jmin(y, top);
        w = juce::jmax(x + w, right) - nx;
        h = juce::jmax(y + h, top + height) - ny;
        x = nx;
        y = ny;
    }
    return {x, y, w, h};
}

// The lines of a layout: its glyphs' distinct baselines. They come in order,
// a line after the one above it, so the count is that of the steps down;
// any other order is counted the long way.
long glyphs_lines(const juce::GlyphArrangement& glyphs)
{
    const juce::PositionedGlyph* g = glyphs.begin();
    const int n = glyphs.getNumGlyphs();
    long lines = n > 0 ? 1 : 0;
    for (int i = 1; i < n; i++) {
        const float above = g[i - 1].getBaselineY(), here = g[i].getBaselineY();
        if (here > above) {
            lines++;
        } else if (!(here == above)) {
            std::set<float> baselines;
            for (int k = 0; k < n; k++)
                baselines.insert(g[k].getBaselineY());
            return (long)baselines.size();
        }
    }
    return lines;
}

// One line of text with its baseline at (x, y).
void textlayout_line(juce::GlyphArrangement& glyphs, const juce::Font& font, const char* text,
                     float x, float y)
{
    glyphs.addLineOfText(font, utf8_string(text), x, y);
}

}  // namespace

extern "C" KIV_API t_jtextlayout* jtextlayout_create(void) { return new _jtextlayout; }

extern "C" KIV_API t_jtextlayout* jtextlayout_withbgcolor(t_jgraphics*, const t_jrgba*)
{
    return jtextlayout_create();
}

extern "C" KIV_API void jtextlayout_destroy(t_jtextlayout* layout) { delete layout; }

extern "C" KIV_API void jtextlayout_settextcolor(t_jtextlayout* layout, const t_jrgba* color)
{
    if (layout && color)
        layout->color = *color;
}

extern "C" KIV_API void jtextlayout_set(t_jtextlayout* layout, const char* text, t_jfont* font,
                                        double x, double y, double width, double height,
                                        long justification, long flags)
{
    if (!layout)
        return;
    juce::GlyphArrangement& glyphs = layout->glyphs;
    glyphs.clear();
    layout->font = font ? font->font : font_state_default();
    // A rectangle with no room holds no text.
    if (!(width > 0.) || !(height > 0.) || !std::isfinite(width) || !std::isfinite(height))
        return;
    const juce::Font& f = layout->font;
    const float X = (float)jgraphics_round(x), Y = (float)jgraphics_round(y);
    const juce::Justification just((int)(justification & 127));
    const bool block = (justification & kBlockBits) != 0;
    const float baseline = block ? 0.f : (float)jgraphics_round(Y + f.getAscent());
    const juce::String s = utf8_string(text);
    if (flags & JGRAPHICS_TEXTLAYOUT_NOWRAP)
        glyphs.addCurtailedLineOfText(f, s, X, baseline, (float)width,
                                      (flags & JGRAPHICS_TEXTLAYOUT_USEELLIPSIS) != 0);
    else
        glyphs.addJustifiedText(f, s, X, baseline, (float)width, just);
    if (((flags & JGRAPHICS_TEXTLAYOUT_NOWRAP) && justification > 1) || block)
        glyphs.justifyGlyphs(0, glyphs.getNumGlyphs(), X, Y, (float)width, (float)height, just);
}

extern "C" KIV_API void jtextlayout_draw(t_jtextlayout* layout, t_jgraphics* g)
{
    if (!layout || !g)
        return;
    jgraphics_save(g);
    jgraphics_set_source_rgba(g, layout->color.red, layout->color.green, layout->color.blue,
                              layout->color.alpha);
    if (juce::Graphics* gr = context_graphics(g))
        gr->setColour(g->state->color);
    draw_glyphs(g, layout->glyphs, layout->font.getHeight());
    jgraphics_restore(g);
}

extern "C" KIV_API long jtextlayout_getnumchars(t_jtextlayout* layout)
{
    return layout ? layout->glyphs.getNumGlyphs() : 0;
}

extern "C" KIV_API t_kiv_err jtextlayout_getchar(t_jtextlayout* layout, long index, long* character)
{
    if (!layout || !character)
        return -1;
    if (index < 0 || index >= layout->glyphs.getNumGlyphs())
        return -1;
    *character = (long)layout->glyphs.getGlyph((int)index).getCharacter();
    return 0;
}

extern "C" KIV_API t_kiv_err jtextlayout_getcharbox(t_jtextlayout* layout, long index, t_rect* rect)
{
    if (!layout || !rect)
        return -1;
    if (index < 0 || index >= layout->glyphs.getNumGlyphs())
        return -1;
    const juce::Rectangle<float> b = layout->glyphs.getGlyph((int)index).getBounds();
    rect->x = b.getX();
    rect->y = b.getY();
    rect->width = b.getWidth();
    rect->height = b.getHeight();
    return 0;
}

extern "C" KIV_API t_kiv_err jtextlayout_measuretext(t_jtextlayout* layout, long start, long count,
                                                     long includewhitespace, double* width,
                                                     double* height, long* numlines)
{
    if (!layout)
        return -1;
    juce::GlyphArrangement& glyphs = layout->glyphs;
    const int n = glyphs.getNumGlyphs();
    start = juce::jlimit(0L, (long)n, start);
    if (count < 0 || count > n - start)
        count = n - start;
    const juce::Rectangle<float> box =
        glyphs_box(layout, (int)start, (int)count, includewhitespace != 0);
    if (width)
        *width = box.getWidth();
    if (height)
        *height = box.getHeight();
    if (numlines)
        *numlines = glyphs_lines(glyphs);
    return 0;
}

// ---- one line at the current point ----

extern "C" KIV_API void jgraphics_show_text(t_jgraphics* g, const char* text)
{
    double x, y;
    jgraphics_get_current_point(g, &x, &y);
    juce::GlyphArrangement glyphs;
    textlayout_line(glyphs, g->state->font.font, text, (float)x, (float)y);
    context_apply_source(g, 1.);
    draw_glyphs(g, glyphs);
    jgraphics_move_to(g, x + glyphs.getBoundingBox(0, -1, true).getWidth(), y);
}

extern "C" KIV_API void jgraphics_text_path(t_jgraphics* g, const char* text)
{
    double x, y;
    jgraphics_get_current_point(g, &x, &y);
    juce::GlyphArrangement glyphs;
    textlayout_line(glyphs, g->state->font.font, text, (float)x, (float)y);
    juce::Path outlines;
    glyphs.createPath(outlines);
    g->path.addPath(outlines, g->state->user);
    jgraphics_move_to(g, x + glyphs.getBoundingBox(0, -1, true).getWidth(), y);
}
