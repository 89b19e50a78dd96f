// graphics_internal.h: the records behind the drawing handles, and what the
// drawing modules share of one another.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <juce_graphics/juce_graphics.h>

#include "kiv/jgraphics.h"
#include "kiv/juce_interop.h"

// A double rounded (halves up) to an int, held inside the int's range; 0 for
// a value that is not a number.
int round_int(double d);

// ---- surfaces ----
// A file's identity, size and status change time (nanoseconds); all 0 when
// unknown. The change time, not the modification time: a copy that keeps
// its source's times (cp -p, an archive) sets the one but never the other.
struct t_filestamp {
    long long device = 0, inode = 0, size = 0, changed = 0;
    bool operator==(const t_filestamp& o) const
    {
        return device == o.device && inode == o.inode && size == o.size && changed == o.changed;
    }
};

struct _jsurface {
    juce::Image image;                  // invalid for a surface that only wraps a Graphics
    juce::Graphics* graphics = nullptr; // made on demand, or borrowed from a caller
    bool owns_graphics = false;
    double width = 0., height = 0.;     // the nominal size of a context on a caller's Graphics
    double offset_x = 0., offset_y = 0.;
    int refcount = 1;
    t_symbol* cachekey = nullptr;       // set while the referenced-surface cache holds it
    t_filestamp filestamp;              // the file as the cache read it: a change reads it again
    long long picturebytes = 0;         // counted against the budget of decoded pictures
    std::unique_ptr<juce::Image::BitmapData> lock;
};

// A toolkit image over memory its caller keeps (and frees after the image).
juce::Image image_for_data(juce::Image::PixelFormat format, int width, int height,
                           unsigned char* data, int linestride);

// A new surface holding the image (count 1).
t_jsurface* surface_new(const juce::Image& image);
// The surface's Graphics, made on its image when it has none yet.
juce::Graphics* surface_graphics(t_jsurface* s);

// ---- patterns ----
struct _jpattern {
    virtual ~_jpattern() = default;
    virtual t_jgraphics_pattern_type getType() const = 0;
    // The fill to draw with under that pattern-to-device transform and alpha.
    virtual const juce::FillType& getFillType(const juce::AffineTransform& toDevice,
                                              double alpha) = 0;
    void clearFillType() { fill.reset(); }

    int refcount = 1;
    juce::AffineTransform matrix;
    int extend = 0;
    std::unique_ptr<juce::FillType> fill;
};

struct t_jpattern_solid : _jpattern {
    t_jpattern_solid(double r, double g, double b, double a) : red(r), green(g), blue(b), alpha(a) {}
    t_jgraphics_pattern_type getType() const override { return JGRAPHICS_PATTERN_TYPE_SOLID; }
    const juce::FillType& getFillType(const juce::AffineTransform& toDevice, double alpha) override;

    double red, green, blue, alpha;
    double fill_alpha = -1.;  // the alpha the kept fill was made for
};

struct t_jpattern_image : _jpattern {
    explicit t_jpattern_image(t_jsurface* s);
    ~t_jpattern_image() override;
    t_jgraphics_pattern_type getType() const override { return JGRAPHICS_PATTERN_TYPE_SURFACE; }
    const juce::FillType& getFillType(const juce::AffineTransform& toDevice, double alpha) override;

    t_jsurface* surface;
    juce::Image image;
    double offset_x = 0., offset_y = 0.;
    // What the kept fill was made for.
    double fill_alpha = -1.;
    juce::AffineTransform fill_transform;
};

struct t_jpattern_gradient : _jpattern {
    t_jpattern_gradient() { extend = 3; }
    t_jgraphics_pattern_type getType() const override
    {
        return gradient.isRadial ? JGRAPHICS_PATTERN_TYPE_RADIAL : JGRAPHICS_PATTERN_TYPE_LINEAR;
    }
    const juce::FillType& getFillType(const juce::AffineTransform& toDevice, double alpha) override;
    void addStop(double offset, double r, double g, double b, double a);

    juce::ColourGradient gradient;
    double radius0 = 0., radius1 = 0.;
};

// ---- fonts ----
struct _jfont {
    int refcount = 1;
    juce::Font font;
};

// A toolkit font of that family (resolved to an installed one), style and
// height; the same request gives a copy of the same font.
juce::Font font_make(const char* family, bool bold, bool italic, float height);
// Forgets the fonts made: the toolkit's fallback or default names changed.
void font_forget_made(void);
// The font a new drawing state starts with: the toolkit's default font, its
// family resolved like every other.
const juce::Font& font_state_default(void);
// The family every other one falls back to, and the one for fixed-width text.
juce::String font_default_family(void);
juce::String font_fixed_family(void);
// The resolved family and style for a family and style request.
void font_resolve(const juce::String& family, bool bold, bool italic, juce::String* outfamily,
                  juce::String* outstyle);
// 1 when the resolved family is fixed-width.
bool font_family_isfixed(const juce::String& family);
// The fallback and default names handed to the toolkit.
void font_apply_defaults(void);
// Drops from a list of family names those that are a listed family's style.
void font_list_filter(juce::StringArray& names);

// ---- contexts ----
struct t_jgraphics_state {
    t_jsurface* target = nullptr;
    juce::AffineTransform device;
    juce::AffineTransform user;
    juce::AffineTransform inverse;
    juce::AffineTransform pattern;
    double colortransform[4][2] = {{1., 0.}, {1., 0.}, {1., 0.}, {1., 0.}};
    int fillrule = 0;
    int linecap = 0;
    int linejoin = 0;
    double linewidth = 1.;
    int dashcount = 0;
    float* dashes = nullptr;
    double dashoffset = 0.;
    _jfont font;
    t_jpattern* source = nullptr;
    juce::Colour color = juce::Colours::black;
};

struct _jgraphics {
    t_jgraphics_state* state = nullptr;
    juce::Path path;  // device space
    std::vector<t_jgraphics_state*> stack;
    t_jsurface* target = nullptr;
    int refcount = 1;
};

// The target Graphics of the current state (made on demand).
juce::Graphics* context_graphics(t_jgraphics* g);
// The pattern-to-device transform and the source's fill at that alpha, set on
// the target Graphics.
void context_apply_source(t_jgraphics* g, double alpha);
// The user transform followed by the device transform.
juce::AffineTransform context_user_to_screen(t_jgraphics* g);
// Maps a user-space point into device space.
juce::Point<float> context_to_device(t_jgraphics* g, double x, double y);
// The rectangle of the context's user space that bounds what its drawing can
// still reach: its target's clip, mapped back through both transforms.
// False when the context has no target to draw on or its transform cannot
// be undone.
bool context_user_clip(t_jgraphics* g, t_rect* r);

// Dash lengths scaled and made safe for the toolkit's dasher over a path of
// that length (strokes of contexts and of SVG drawings). False when the
// stroke is to be drawn solid. A budget, when given, is the count of pieces
// still allowed and loses what the pattern takes.
bool dash_pattern(const float* lengths, int count, double scale, double pathlength,
                  std::vector<float>* out, double* budget);

// ---- copied paths ----
struct _jpath {
    juce::Path path;
};

t_jpath* path_new(const juce::Path& p);

// ---- text layouts ----
struct _jtextlayout {
    juce::GlyphArrangement glyphs;
    juce::Font font;  // every glyph's, as the layout was last set
    t_jrgba color = {0., 0., 0., 1.};
};

// ---- shared sources ----
void jgraphics_initpatterns(void);

// ---- image decoding ----
// The largest image accepted from outside: a side and the pixel count.
constexpr int kImageMaxSide = 16384;
constexpr long long kImageMaxPixels = 1LL << 26;

// Asked once a picture's size is known, before its pixels are allocated:
// false refuses the picture.
using ImageAdmit = std::function<bool(int width, int height)>;

// An image decoded from PNG, JPEG or GIF bytes, in the pixel format it was
// decoded in; invalid for data that is damaged, truncated, of no known kind,
// of a refused size or refused by the admission.
juce::Image image_decode(const void* data, size_t size, const ImageAdmit& admit = {});

// A new toolkit image of the file's picture (premultiplied, as the toolkit
// keeps them), read by the drawing layer's guarded readers; none when the
// file cannot be read as an image. There is no autorelease pool here: the
// caller deletes it with cocoa_utils_cgimage_release.
juce::Image* cocoa_utils_cgimage_from_file(const char* path);
void cocoa_utils_cgimage_release(juce::Image* image);

// PNG or JPEG bytes of an image; empty on failure. quality < 0 is the
// writer's default.
juce::MemoryBlock image_encode_png(const juce::Image& image, int dpi);
juce::MemoryBlock image_encode_jpeg(const juce::Image& image, float quality);
// Puts the bytes in place of the file at the path, whole (file_replacecontent):
// 0, or -1 with the old file left as it was.
long image_write_file(const char* fullpath, const juce::MemoryBlock& bytes);

// The answer of a getter that gives numbers: an atom array of the floats in
// rv (nothing when rv is null); -1 when no array can be made.
t_kiv_err graphics_answer_floats(t_atom* rv, long n, const double* v);

