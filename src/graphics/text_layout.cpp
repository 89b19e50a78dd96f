// text_layout.cpp: text laid out in rectangles (wrapped, curtailed and
// justified) and measured glyph by glyph, and one-line text drawn or turned
// into outlines at a context's current point.

#include <cmath>
#include <set>

#include "graphics/graphics_internal.h"
#include "toolkit/utf8_text.h"

namespace {

constexpr long kBlockBits = JGRAPHICS_TEXT_JUSTIFICATION_BOTTOM |
                            JGRAPHICS_TEXT_JUSTIFICATION_VCENTERED |
                            JGRAPHICS_TEXT_JUSTIFICATION_HJUSTIFIED;

void draw_glyphs(t_jgraphics* g, const juce::GlyphArrangement& glyphs)
{
    juce::Graphics* gr = context_graphics(g);
    if (!gr)
        return;
    const juce::AffineTransform t = context_user_to_screen(g);
    if (t.isIdentity())
        glyphs.draw(*gr);
    else
        glyphs.draw(*gr, t);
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
    // A rectangle with no room holds no text.
    if (!(width > 0.) || !(height > 0.) || !std::isfinite(width) || !std::isfinite(height))
        return;
    const juce::Font& f = font ? font->font : font_state_default();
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
    draw_glyphs(g, layout->glyphs);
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
        glyphs.getBoundingBox((int)start, (int)count, includewhitespace != 0);
    if (width)
        *width = box.getWidth();
    if (height)
        *height = box.getHeight();
    if (numlines) {
        std::set<float> baselines;
        for (int i = 0; i < n; i++)
            baselines.insert(glyphs.getGlyph(i).getBaselineY());
        *numlines = (long)baselines.size();
    }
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
