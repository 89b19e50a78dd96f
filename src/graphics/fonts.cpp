// fonts.cpp: font handles, the global font scale, measuring, the fonts of
// boxes, the font of a drawing state, the installed-font list and the
// toolkit's text-rendering switches.

#include <cstring>

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/prefs_internal.h"
#include "graphics/font_numbers.h"
#include "graphics/graphics_internal.h"
#include "kiv/attr_access.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/memory.h"
#include "kiv/symbols.h"
#include "shell/desktop_switches.h"
#include "shell/jwind.h"
#include "toolkit/utf8_text.h"

namespace {

// Wraps toolkit fonts in counted handles and applies one global scale wherever a size comes in, so
// callers pass unscaled sizes while measurements come back scaled. Handles are made through
// font_new, shared with jfont_reference and given up with jfont_destroy. A drawing context holds a
// font of the same handle type in its state, which lets the context functions reuse the handle
// functions for measuring. The names of the toolkit's default and fallback fonts are resolved
// before they are set, and the rendering switches are passed on to the desktop and window layers.
double s_jgraphics_fontscale = 1.;
// Holds the name stored by the last jfont_copy_juce_platform_fontname call with a null buffer.
char s_jgraphics_juce_fontname[128];
juce::String s_default_fontname;  // what the look and feel was last given

t_jfont* font_new(const juce::Font& f)
{
    // The caller gets the handle and gives it up with jfont_destroy rather than delete, since
    // others may have taken references.
    auto* font = new _jfont;
    font->font = f;
    return font;
}

void copy_name(const juce::String& name, char* buffer, long size)
{
    if (!buffer || size <= 0)
        return;
    const char* utf8 = name.toRawUTF8();
    // The size includes the closing zero, and a longer name is cut by bytes: "Helvetica" into a
    // buffer of 5 gives "Helv".
    size_t n = juce::jmin(std::strlen(utf8), (size_t)(size - 1));
    std::memcpy(buffer, utf8, n);
    buffer[n] = 0;
}

}  // namespace

extern "C" KIV_API t_jfont* jfont_create(const char* family, long slant, long weight, double size)
{
    // Any nonzero weight means bold and any nonzero slant means italic. The scale is applied here
    // once: size 12 at scale 1.5 makes a font 18 high.
    return font_new(font_make(family, weight != 0, slant != 0, (float)(size * s_jgraphics_fontscale)));
}

KIV_API t_jfont* jfont_create_from_juce_font(const juce::Font& font) { return font_new(font); }

// Points into the handle: it is valid only as long as the handle is, and changes made through it
// change the handle's font.
KIV_API juce::Font* jfont_get_juce_font(t_jfont* font) { return font ? &font->font : nullptr; }

extern "C" KIV_API t_jfont* jfont_create_from_kivfont(int number, int size)
{
    t_symbol* name = fontinfo_getname(number);
    // An unknown number already comes back as "Arial"; "Courier" is used only when the table
    // yields no name or an empty one.
    const char* family = name && name != gensym("") ? name->name : "Courier";
    // The size is cut to 16 bits before use, so 65548 becomes 12.
    return jfont_create(family, 0, 0, (double)(short)size);
}

extern "C" KIV_API void jbox_fontface_to_weight_slant(t_object* box, long* weight, long* slant)
{
    // The face combines two styles: 1 is bold, 2 is italic and 3 is both. Any other value, and a
    // null box, gives a plain font. Either result pointer may be null, which the two getters below
    // make use of.
    const char face = box ? object_attr_getchar(box, gensym("fontface")) : 0;
    if (weight)
        *weight = (face == 1 || face == 3) ? 1 : 0;
    if (slant)
        *slant = (face == 2 || face == 3) ? 1 : 0;
}

extern "C" KIV_API long jbox_get_font_weight(t_object* box)
{
    long weight = 0;
    jbox_fontface_to_weight_slant(box, &weight, nullptr);
    return weight;
}

extern "C" KIV_API long jbox_get_font_slant(t_object* box)
{
    long slant = 0;
    jbox_fontface_to_weight_slant(box, nullptr, &slant);
    return slant;
}

extern "C" KIV_API t_jfont* jbox_createfont(t_object* box)
{
    if (!box)
        return nullptr;
    long weight = 0, slant = 0;
    jbox_fontface_to_weight_slant(box, &weight, &slant);
    t_symbol* name = jbox_get_fontname(box);
    // The box's size is passed unscaled because jfont_create applies the global scale. The caller
    // owns the new handle.
    return jfont_create(name ? name->name : "", slant, weight, jbox_get_fontsize(box));
}

extern "C" KIV_API t_jfont* jfont_reference(t_jfont* font)
{
    if (font)
        font->refcount++;
    return font;
}

extern "C" KIV_API long jfont_destroy(t_jfont* font)
{
    if (!font)
        return 0;
    // Returns the references left, so 0 means that the handle is gone and must not be used again.
    // With two holders, the first call returns 1 and the second returns 0 and deletes it.
    long left = --font->refcount;
    if (left <= 0)
        delete font;
    return left;
}

extern "C" KIV_API long jfont_isequalto(t_jfont* a, t_jfont* b)
{
    // Compares the toolkit fonts and not the handles, so two handles made separately with the same
    // settings are equal. A null handle equals nothing, not even another null.
    return a && b && a->font == b->font ? 1 : 0;
}

extern "C" KIV_API void jfont_set_font_size(t_jfont* font, double size)
{
    // Replaces the height instead of multiplying the old one, so repeated calls do not add up the
    // scale. Everyone who holds a reference to this handle sees the new size.
    if (font)
        font->font.setHeight((float)(size * s_jgraphics_fontscale));
}

extern "C" KIV_API void jfont_set_underline(t_jfont* font, long underline)
{
    if (font)
        font->font.setUnderline(underline != 0);
}

extern "C" KIV_API void jfont_extents(t_jfont* font, t_jgraphics_font_extents* extents)
{
    if (!font || !extents)
        return;
    extents->ascent = font->font.getAscent();
    extents->descent = font->font.getDescent();
    extents->height = font->font.getHeight();
    // The advances are not measured; they are set to zero so that the structure is filled
    // completely.
    extents->max_x_advance = 0.;
    extents->max_y_advance = 0.;
}

extern "C" KIV_API void jfont_text_measure(t_jfont* font, const char* text, double* width,
                                           double* height)
{
    if (!font)
        return;
    // The height is that of one line of the font, whatever the text, and is given even when the
    // text is null. The width is then left untouched.
    if (height)
        *height = font->font.getHeight();
    if (width && text)
        *width = font->font.getStringWidthFloat(utf8_string(text));
}

extern "C" KIV_API void jfont_text_measuretext_wrapped(t_jfont* font, const char* text,
                                                       double wrapwidth, long includewhitespace,
                                                       double* width, double* height,
                                                       long* numlines)
{
    // Wrapping is the work of a text layout, so one is made for this call alone and destroyed once
    // the results have been written.
    t_jtextlayout* layout = jtextlayout_create();
    jtextlayout_set(layout, text, font, 0., 0., wrapwidth, 100., JGRAPHICS_TEXT_JUSTIFICATION_LEFT,
                    0);
    jtextlayout_measuretext(layout, 0, -1, includewhitespace, width, height, numlines);
    jtextlayout_destroy(layout);
}

extern "C" KIV_API void jfont_get_em_dimensions(t_jfont* font, double* width, double* height)
{
    if (!font)
        return;
    juce::Typeface::Ptr face = font->font.getTypefacePtr();
    if (!face)
        return;
    const double h = font->font.getHeight();
    if (height)
        *height = h;
    // The typeface measures for a font of height 1, so the result is multiplied by the real
    // height: an M of 0.8 in a font 20 high is 16 wide.
    if (width)
        *width = face->getStringWidth("M") * h;
}

// The toolkit sizes fonts by their whole height and measures character
// height in points; the ratio between the two.
extern "C" KIV_API double jfont_get_heighttocharheightratio(t_jfont* font)
{
    juce::Typeface::Ptr face = font ? font->font.getTypefacePtr() : nullptr;
    // Written as a negated comparison so that zero, negative and not-a-number factors all give the
    // neutral ratio 1 instead of reaching the division. A factor of 0.8 gives 1.25.
    if (!face || !(face->getHeightToPointsFactor() > 0.f))
        return 1.;
    return 1. / face->getHeightToPointsFactor();
}

extern "C" KIV_API long jfont_isfixedwidth(const char* family)
{
    return font_family_isfixed(utf8_string(family)) ? 1 : 0;
}

extern "C" KIV_API const char* jfont_get_default_fixedwidth_name(void)
{
    // The static string keeps the returned pointer valid until exit. The family is looked up once,
    // on the first call.
    static const std::string name = font_fixed_family().toStdString();
    return name.c_str();
}

extern "C" KIV_API void jfont_copy_juce_default_fontname(char* buffer, long size)
{
    // Until a default has been set through jfont_set_juce_default_fontname, the drawing layer's
    // default family is reported.
    copy_name(s_default_fontname.isNotEmpty() ? s_default_fontname : font_default_family(), buffer,
              size);
}

extern "C" KIV_API void jfont_copy_juce_fallback_fontname(char* buffer, long size)
{
    font_apply_defaults();
    copy_name(juce::Font::getFallbackFontName(), buffer, size);
}

extern "C" KIV_API void jfont_copy_juce_platform_fontname(char* buffer, long size)
{
    // A null buffer means "remember": the present default name is stored. Later calls with a
    // buffer return that stored name, even if the default has changed since; before the first such
    // call it is empty.
    if (!buffer) {
        jfont_copy_juce_default_fontname(s_jgraphics_juce_fontname,
                                         (long)sizeof s_jgraphics_juce_fontname);
        return;
    }
    copy_name(utf8_string(s_jgraphics_juce_fontname), buffer, size);
}

// Both names go through the same resolution as every other family, so the
// toolkit's own text draws with what the drawing layer draws with.
extern "C" KIV_API void jfont_set_juce_default_fontname(const char* family)
{
    juce::String name;
    font_resolve(utf8_string(family), false, false, &name, nullptr);
    // The resolved name is kept, not the one passed in, so jfont_copy_juce_default_fontname
    // reports what the look and feel really got.
    s_default_fontname = name;
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypefaceName(name);
    font_forget_made();
}

extern "C" KIV_API void jfont_set_juce_fallback_fontname(const char* family)
{
    font_apply_defaults();
    juce::String name, style;
    // The style is resolved along with the name, because the toolkit keeps the two as separate
    // fallback settings.
    font_resolve(utf8_string(family), false, false, &name, &style);
    juce::Font::setFallbackFontName(name);
    juce::Font::setFallbackFontStyle(style);
    font_forget_made();
}

// A style of a family that is listed itself is no family of its own.
void font_list_filter(juce::StringArray& names)
{
    // The leading space matters: "Foo Bold" is taken as a style of "Foo", while "Foo Semibold"
    // matches no ending.
    static const char* const endings[] = {" bold",       " italic",        " bold italic",
                                          " bolditalic", " oblique",       " bold oblique",
                                          " boldoblique"};
    // Runs from the end so that removing a name does not shift those still to be looked at.
    for (int i = names.size(); --i >= 0;) {
        const juce::String name = names[i];
        for (const char* ending : endings) {
            if (!name.endsWithIgnoreCase(ending))
                continue;
            juce::String base = name.dropLastCharacters((int)std::strlen(ending)).trimEnd();
            // A name goes only if its base is listed, either as it is or with " plain" added. "Foo
            // Bold Italic" is first tried as the italic of "Foo Bold" and then, if that is not
            // listed, as the bold italic of "Foo".
            if (names.contains(base, false) || names.contains(base + " plain", true)) {
                names.remove(i);
                // The entry is gone, so trying further endings could remove its neighbour instead.
                break;
            }
        }
    }
}

extern "C" KIV_API t_kiv_err jfont_getfontlist(long* count, t_symbol*** list)
{
    juce::StringArray names = juce::Font::findAllTypefaceNames();
    names.removeEmptyStrings(true);
    font_list_filter(names);
    if (count)
        *count = names.size();
    if (list) {
        *list = (t_symbol**)sysmem_newptr(
            (unsigned long)(sizeof(t_symbol*) * (size_t)juce::jmax(1, names.size())));
        if (*list)
            for (int i = 0; i < names.size(); i++)
                (*list)[i] = gensym(names[i].toRawUTF8());
        else if (count)
            *count = 0;
    }
    return 0;
}

extern "C" KIV_API double jgraphics_getfontscale(void) { return s_jgraphics_fontscale; }

// Affects only sizes given from now on; fonts already made keep their height until their size is
// set again.
extern "C" KIV_API void jgraphics_setfontscale(double scale) { s_jgraphics_fontscale = scale; }

extern "C" KIV_API long jgraphics_fontname_hasglyph(const char* family, long)
{
    if (long pref = (long)preferences_getfloat("nativetextrendering"))
        return pref;
    return family && !std::strcmp(family, "Arial") ? 1 : 0;
}

extern "C" KIV_API long jgraphics_system_canantialiastexttotransparentbg(void) { return 1; }

extern "C" KIV_API void jgraphics_setnativetextrendering(long flag)
{
    // Both the desktop switch and the window rendering engine are set so that they agree; the
    // getter asks only the desktop switch.
    desktop_setnativetextrendering(flag ? 1 : 0);
    jwind_setrenderingengine(flag ? 1 : 0);
}

extern "C" KIV_API long jgraphics_getnativetextrendering(void)
{
    return desktop_getnativetextrendering();
}

extern "C" KIV_API void jgraphics_setnativetextrenderingtotransparentimages(long flag)
{
    desktop_setnativetextrenderingtotransparentimages(flag ? 1 : 0);
}

extern "C" KIV_API long jgraphics_getnativetextrenderingtotransparentimages(void)
{
    return desktop_getnativetextrenderingtotransparentimages();
}

extern "C" KIV_API void jgraphics_setmaxcharheightforsubpixelantialiasing(double height)
{
    desktop_setmaxcharheightforsubpixelantialiasing((float)height);
}

extern "C" KIV_API double jgraphics_getmaxcharheightforsubpixelantialiasing(void)
{
    return desktop_getmaxcharheightforsubpixelantialiasing();
}

extern "C" KIV_API void jgraphics_setscrollmultiplier(double multiplier)
{
    desktop_setscrollmultiplier((float)multiplier);
}

// ---- the font of a context ----

extern "C" KIV_API void jgraphics_select_font_face(t_jgraphics* g, const char* family, long slant,
                                                   long weight)
{
    // The state stores the scaled height, so the scale is divided out before it is applied again
    // and the new face keeps the size in use. At scale 2, a height of 24 becomes 12 and then 24
    // again.
    const double size = g->state->font.font.getHeight() / s_jgraphics_fontscale;
    g->state->font.font =
        font_make(family, weight != 0, slant != 0, (float)(size * s_jgraphics_fontscale));
}

extern "C" KIV_API void jgraphics_select_jfont(t_jgraphics* g, t_jfont* font)
{
    // Copies the font into the state, so the handle may be destroyed or resized afterwards without
    // affecting the context. A null handle keeps the font in use.
    if (font)
        g->state->font.font = font->font;
}

extern "C" KIV_API void jgraphics_set_font_size(t_jgraphics* g, double size)
{
    g->state->font.font.setHeight((float)(size * s_jgraphics_fontscale));
}

extern "C" KIV_API void jgraphics_set_underline(t_jgraphics* g, long underline)
{
    g->state->font.font.setUnderline(underline != 0);
}

extern "C" KIV_API void jgraphics_font_extents(t_jgraphics* g, t_jgraphics_font_extents* extents)
{
    // The state's font is part of the state and not a counted handle of its own, so its address is
    // lent for the call and must not go to jfont_destroy.
    jfont_extents(&g->state->font, extents);
}

extern "C" KIV_API void jgraphics_text_measure(t_jgraphics* g, const char* text, double* width,
                                               double* height)
{
    jfont_text_measure(&g->state->font, text, width, height);
}

extern "C" KIV_API void jgraphics_text_measuretext_wrapped(t_jgraphics* g, const char* text,
                                                           double wrapwidth,
                                                           long includewhitespace, double* width,
                                                           double* height, long* numlines)
{
    jfont_text_measuretext_wrapped(&g->state->font, text, wrapwidth, includewhitespace, width,
                                   height, numlines);
}
