// juce_interop.h: the drawing functions that take or give toolkit types.
// They have C++ linkage, so their exported names are mangled: only bundles
// built in this tree against the same JUCE may use them.
#ifndef KIV_JUCE_INTEROP_H
#define KIV_JUCE_INTEROP_H

#include <juce_graphics/juce_graphics.h>

#include "kiv/jgraphics.h"

namespace juce {
class Drawable;
}

// ---- contexts and surfaces ----
// A context drawing through a caller's Graphics (not owned), with that device
// transform and nominal size: the entry of every component that lets an
// object paint.
KIV_API t_jgraphics* jgraphics_create_internal(juce::Graphics& g,
                                               const juce::AffineTransform& device,
                                               double width, double height);
// The user transform followed by the device transform.
KIV_API juce::AffineTransform jgraphics_get_user_to_screen_transform(t_jgraphics* g);
// A surface sharing the image; count 1.
KIV_API t_jsurface* jgraphics_image_surface_create_from_juce_image(juce::Image& image);
KIV_API juce::Image::PixelFormat jgraphics_format_to_juce_pixelformat(t_jgraphics_format format);
// The surface's image (null for a null surface), and a copied path's Path.
KIV_API juce::Image* jgraphics_image_from_surface(t_jsurface* s);
KIV_API juce::Path* jgraphics_juce_path_from_path(t_jpath* path);

// ---- strokes and matrices ----
KIV_API juce::PathStrokeType::JointStyle juce_jointstyle_from_linejoin(int join);
KIV_API juce::PathStrokeType::EndCapStyle juce_endcapstyle_from_linecap(int cap);
// 1 for the identity, else the length of T(√½, √½) − T(0, 0).
KIV_API double jgraphics_scale_factor_from_transform(const juce::AffineTransform& t);
KIV_API juce::AffineTransform juce_matrix_from_matrix(const t_jmatrix* m);
KIV_API void matrix_from_juce_matrix(const juce::AffineTransform& t, t_jmatrix* m);

// ---- fonts ----
KIV_API t_jfont* jfont_create_from_juce_font(const juce::Font& font);
// The font's toolkit Font, or null for null.
KIV_API juce::Font* jfont_get_juce_font(t_jfont* font);

// ---- image files and SVG drawings ----
KIV_API void jgraphics_write_image_to_png(const juce::Image& image, const char* fullpath);
KIV_API void jgraphics_write_image_to_jpeg(const juce::Image& image, const char* fullpath);
// The cached drawing of an SVG file found on the search path; the cache keeps
// it. Null when the file is not found or not accepted.
KIV_API void jsvg_load_drawable(t_symbol* name, juce::Drawable** out);

// ---- colours and rectangles ----
KIV_API juce::Colour juce_color_from_doubles(double r, double g, double b, double a);
KIV_API juce::Colour juce_color_from_jrgba(const t_jrgba* c);
KIV_API t_jrgba jrgba_from_juce_color(const juce::Colour& colour);
KIV_API juce::Colour object_attr_juce_color(t_object* x, const char* attrname);
KIV_API void rect_from_juce_rectangle(const juce::Rectangle<int>* in, t_rect* out);
KIV_API void juce_rectangle_from_rect(juce::Rectangle<int>* out, const t_rect* in);

#endif
