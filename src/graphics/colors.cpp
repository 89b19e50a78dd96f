// colors.cpp: the colour and rectangle values of the drawing interface:
// colours to and from atoms, attributes and the toolkit's 8-bit colours,
// the setters of colour attributes, rectangle tests and placement, rounding.

#include <climits>
#include <cmath>

#include <juce_gui_basics/juce_gui_basics.h>

#include "graphics/graphics_internal.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/dispatch.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"

namespace {

// Converts colours between doubles, atoms, object attributes and JUCE's 8-bit colours, then tests,
// places and rounds rectangles. The functions keep no state of their own and fill structures that
// the caller supplies. Colours bound for the toolkit go through juce_color_from_doubles, which
// brings each channel into 0 to 255 by itself, so they need no clipping first. Placement with
// rect_positionrect ends by asking jmonitor_getdisplayrect_forpoint for the screen area, where a
// zero size means that there is none.
juce::uint8 channel(double c)
{
    if (!(c > 0.))  // also for a channel that is not a number
        return 0;
    // Infinity ends here too, so the cast below only sees values from 0 to 255.
    if (c >= 1.)
        return 255;
    // Adding a half before the floor rounds to the nearest step: 0.5 gives 127.5, then 128.
    return (juce::uint8)std::floor(c * 255. + 0.5);
}

// Truncated towards zero and held inside the int's range; 0 for a value
// that is not a number.
int trunc_int(double d)
{
    // Only a value that is not a number differs from itself.
    if (!(d == d))
        return 0;
    // The limit is applied while the value is still a double, because casting one outside the
    // int's range is undefined.
    return (int)juce::jlimit((double)INT_MIN, (double)INT_MAX, std::trunc(d));
}

}  // namespace

// Stores the channels as given, even outside 0 to 1; jgraphics_clip_rgba is the function that
// bounds them.
extern "C" KIV_API void jrgba_set(t_jrgba* c, double r, double g, double b, double a)
{
    if (!c)
        return;
    c->red = r;
    c->green = g;
    c->blue = b;
    c->alpha = a;
}

extern "C" KIV_API void jrgba_copy(t_jrgba* dest, const t_jrgba* src)
{
    if (dest && src)
        *dest = *src;
}

// The comparison is exact, without tolerance. A colour that went through 8 bits may no longer
// match: 0.5 comes back as 128/255, about 0.502. A null on either side, or on both, counts as
// different.
extern "C" KIV_API long jrgba_compare(const t_jrgba* a, const t_jrgba* b)
{
    return a && b && a->red == b->red && a->green == b->green && a->blue == b->blue &&
                   a->alpha == b->alpha
               ? 1
               : 0;
}

// The caller provides room for four atoms, filled in the order red, green, blue, alpha.
extern "C" KIV_API void jrgba_to_atoms(const t_jrgba* c, t_atom* atoms)
{
    if (!c || !atoms)
        return;
    atom_setfloat(atoms, c->red);
    atom_setfloat(atoms + 1, c->green);
    atom_setfloat(atoms + 2, c->blue);
    atom_setfloat(atoms + 3, c->alpha);
}

extern "C" KIV_API t_kiv_err atoms_to_jrgba(long argc, t_atom* argv, t_jrgba* c)
{
    // Checked before the first write, so a failed call leaves the colour as it was.
    if (argc < 3 || !argv || !c)
        return -1;
    c->red = atom_getfloat(argv);
    c->green = atom_getfloat(argv + 1);
    c->blue = atom_getfloat(argv + 2);
    // Three values make an opaque colour; values after the fourth are ignored.
    c->alpha = argc > 3 ? atom_getfloat(argv + 3) : 1.;
    return 0;
}

extern "C" KIV_API void jgraphics_clip_rgba(t_jrgba* c)
{
    if (!c)
        return;
    c->red = juce::jlimit(0., 1., c->red);
    c->green = juce::jlimit(0., 1., c->green);
    c->blue = juce::jlimit(0., 1., c->blue);
    c->alpha = juce::jlimit(0., 1., c->alpha);
}

extern "C" KIV_API t_kiv_err object_attr_setjrgba(t_object* x, t_symbol* attr, const t_jrgba* c)
{
    if (!c)
        return -1;
    double values[4] = {c->red, c->green, c->blue, c->alpha};
    return object_attr_setdouble_array(x, attr, 4, values);
}

extern "C" KIV_API t_kiv_err object_attr_getjrgba(t_object* x, t_symbol* attr, t_jrgba* c)
{
    if (!c)
        return 1;
    // Starts from the caller's colour, so a channel the read does not fill keeps its value.
    double values[4] = {c->red, c->green, c->blue, c->alpha};
    const long read = object_attr_getdouble_array(x, attr, 4, values);
    if (read <= 0)
        return 1;
    c->red = values[0];
    c->green = values[1];
    c->blue = values[2];
    // An attribute with three values has no alpha and is taken as opaque.
    c->alpha = read == 3 ? 1. : values[3];
    return 0;
}

// Writes straight into the object's memory, so the attribute must describe four doubles in a row
// at its offset. No setter runs here.
extern "C" KIV_API t_kiv_err jgraphics_attr_setrgba(t_object* x, t_object* attr, long argc,
                                                    t_atom* argv)
{
    if (!x || !attr)
        return 0;
    const long offset = (long)(t_ptr_int)object_method(attr, gensym("getoffset"));
    // Offset 0 is the start of the object itself, so it is taken to mean that the attribute has no
    // storage.
    if (!offset)
        return 0;
    double* rgba = (double*)((char*)x + offset);
    // Missing channels become 0 and a missing alpha 1: the single value 0.2 gives 0.2 0 0 1.
    for (long i = 0; i < 4; i++)
        rgba[i] = i < argc && argv ? atom_getfloat(argv + i) : (i == 3 ? 1. : 0.);
    return 0;
}

// Takes red, green and blue as integers from 0 to 255 and hands them on as doubles with alpha 1,
// whatever a fourth value says. 51 becomes 0.2, and 300 is held at 1.
extern "C" KIV_API t_kiv_err jgraphics_attr_setrgb_alias(t_object* x, t_object* attr, long argc,
                                                         t_atom* argv)
{
    t_atom rgba[4];
    for (long i = 0; i < 3; i++) {
        double c = i < argc && argv ? (double)atom_getlong(argv + i) / 255. : 0.;
        atom_setfloat(rgba + i, juce::jlimit(0., 1., c));
    }
    atom_setfloat(rgba + 3, 1.);
    // With an alias the colour is set by name through the attribute it stands for; otherwise it is
    // written at this attribute's own offset.
    t_symbol* alias = attr ? object_attr_getsym(attr, gensym("alias")) : nullptr;
    if (alias && alias != gensym("") && alias != gensym("attrname"))
        return object_attr_setvalueof(x, alias, 4, rgba);
    return jgraphics_attr_setrgba(x, attr, 4, rgba);
}

KIV_API juce::Colour juce_color_from_doubles(double r, double g, double b, double a)
{
    return juce::Colour(channel(r), channel(g), channel(b), channel(a));
}

// A null colour gives JUCE's default colour, transparent black.
KIV_API juce::Colour juce_color_from_jrgba(const t_jrgba* c)
{
    return c ? juce_color_from_doubles(c->red, c->green, c->blue, c->alpha) : juce::Colour();
}

// Every 8-bit value survives the way back through juce_color_from_doubles, as the rounding there
// absorbs the tiny error of the division.
KIV_API t_jrgba jrgba_from_juce_color(const juce::Colour& colour)
{
    return t_jrgba{colour.getRed() / 255.0, colour.getGreen() / 255.0, colour.getBlue() / 255.0,
                   colour.getAlpha() / 255.0};
}

KIV_API juce::Colour object_attr_juce_color(t_object* x, const char* attrname)
{
    // Opaque black is the result when the attribute read leaves the colour alone, since its return
    // code is not looked at.
    t_jrgba c = {0., 0., 0., 1.};
    object_attr_getcolor(x, gensym(attrname ? attrname : ""), &c);
    return juce_color_from_jrgba(&c);
}

// ---- rectangles and numbers ----

extern "C" KIV_API long jgraphics_ptinrect(t_pt pt, t_rect rect)
{
    // The left and top edges belong to the rectangle, the right and bottom ones do not, so a point
    // on the border of two neighbours is in only one. With x 0 and width 10, 0 is inside and 10 is
    // outside.
    return pt.x >= rect.x && pt.x < rect.x + rect.width && pt.y >= rect.y &&
                   pt.y < rect.y + rect.height
               ? 1
               : 0;
}

extern "C" KIV_API long jgraphics_rectintersectsrect(const t_rect* a, const t_rect* b)
{
    if (!a || !b)
        return 0;
    // Rectangles that merely touch do not intersect. True is -1 here, not 1 as in
    // jgraphics_ptinrect, so test for non-zero.
    return b->x < a->x + a->width && b->y < a->y + a->height && a->x < b->x + b->width &&
                   a->y < b->y + b->height && a->width > 0. && a->height > 0.
               ? -1
               : 0;
}

extern "C" KIV_API long jgraphics_rectcontainsrect(const t_rect* outer, const t_rect* inner)
{
    if (!outer || !inner)
        return 0;
    // Edges may coincide, so a rectangle contains itself.
    return inner->x >= outer->x && inner->y >= outer->y &&
                   inner->x + inner->width <= outer->x + outer->width &&
                   inner->y + inner->height <= outer->y + outer->height
               ? -1
               : 0;
}

extern "C" KIV_API void jgraphics_position_one_rect_near_another_rect_but_keep_inside_a_third_rect(
    t_rect* moving, const t_rect* anchor, const t_rect* bounds)
{
    if (!moving || !anchor || !bounds)
        return;
    const double w = moving->width, h = moving->height;
    const double aleft = anchor->x, atop = anchor->y;
    const double aright = anchor->x + anchor->width, abottom = anchor->y + anchor->height;
    const double bleft = bounds->x, btop = bounds->y;
    const double bright = bounds->x + bounds->width, bbottom = bounds->y + bounds->height;
    double x = 0., y = 0.;
    // Tries below, above, right and left of the anchor and takes the first side with strictly more
    // room than needed. In bounds of 100 by 100, with the anchor at 10, 70 sized 20 by 20, a 30 by
    // 20 rectangle finds only 10 below and goes above, to 10, 50. If no side fits, it starts from
    // 0, 0.
    if (h < bbottom - abottom) {
        x = aleft;
        y = abottom;
    }
    else if (h < atop - btop) {
        x = aleft;
        y = atop - h;
    }
    else if (w < bright - aright) {
        x = aright;
        y = atop;
    }
    else if (w < aleft - bleft) {
        x = aleft - w;
        y = atop;
    }
    // The choice of side measured one axis only, so the other may still stick out: x 90 with width
    // 30 and a right bound of 100 moves back to 70.
    if (x < bleft)
        x = bleft;
    else if (x + w > bright)
        x = bright - w;
    if (y < btop)
        y = btop;
    else if (y + h > bbottom)
        y = bbottom - h;
    moving->x = x;
    moving->y = y;
}

extern "C" KIV_API void rect_positionrect(const t_rect* bounds, t_rect* r, long flags, long margin,
                                          double x, double y)
{
    if (!bounds || !r)
        return;
    // The point -1, -1 stands for the centre of the bounds.
    if (x == -1. && y == -1.) {
        x = bounds->x + bounds->width / 2.;
        y = bounds->y + bounds->height / 2.;
    }
    const double m = (double)margin;
    // The flags are tested in turn and a later one overwrites an earlier one on the same axis; an
    // axis without a flag keeps its coordinate. With x 100, margin 5 and width 40, flag 16 gives
    // 55 and flag 32 gives 105.
    if (flags & 1)
        r->x = x - r->width / 2.;
    if (flags & 2)
        r->y = y - r->height / 2.;
    if (flags & 4)
        r->y = y + m;
    if (flags & 8)
        r->y = y - (m + r->height);
    if (flags & 16)
        r->x = x - (m + r->width);
    if (flags & 32)
        r->x = x + m;
    if (flags & 64)
        r->x = bounds->x + bounds->width - r->width;
    if (flags & 256)
        r->x = bounds->x;
    if (flags & 512)
        r->y = bounds->y;
    if (flags & 128)
        r->y = bounds->y + bounds->height - r->height;
    // Kept on the work area of the display that holds the point; without a
    // display there is no area to keep it on.
    t_rect area = {0., 0., 0., 0.};
    jmonitor_getdisplayrect_forpoint(1, t_pt{x, y}, &area);
    if (area.width <= 0. || area.height <= 0.)
        return;
    // A rectangle that crosses an edge lands 10 units inside it, while one that just touches
    // stays. In an area from 0 to 1000, width 100 at 950 moves to 890.
    if (r->x < area.x)
        r->x = area.x + 10.;
    else if (r->x + r->width > area.x + area.width)
        r->x = area.x + area.width - r->width - 10.;
    if (r->y < area.y)
        r->y = area.y + 10.;
    else if (r->y + r->height > area.y + area.height)
        r->y = area.y + area.height - r->height - 10.;
}

KIV_API void rect_from_juce_rectangle(const juce::Rectangle<int>* in, t_rect* out)
{
    if (!in || !out)
        return;
    out->x = in->getX();
    out->y = in->getY();
    out->width = in->getWidth();
    out->height = in->getHeight();
}

KIV_API void juce_rectangle_from_rect(juce::Rectangle<int>* out, const t_rect* in)
{
    if (!in || !out)
        return;
    // Position and size are truncated separately, so the right edge can move by more than one: x
    // 1.6 with width 2.6 ends at 3 instead of 4.2.
    out->setBounds(trunc_int(in->x), trunc_int(in->y), trunc_int(in->width), trunc_int(in->height));
}

// Halves go up. Values past the range of the result (and values that are
// not numbers, as 0) are held at its ends instead of overflowing.
extern "C" KIV_API long jgraphics_round(double d)
{
    if (!(d == d))
        return 0;
    // 9.2e18 lies just below 2 to the power 63, which keeps the cast below inside a 64-bit long.
    if (d >= 9.2e18)
        return LONG_MAX;
    if (d <= -9.2e18)
        return LONG_MIN;
    // 2.5 gives 3 and -2.5 gives -2.
    return (long)std::floor(d + 0.5);
}

// Rounds as a long first and then limits to the int's range, so 3e9 becomes INT_MAX.
int round_int(double d) { return (int)juce::jlimit((long)INT_MIN, (long)INT_MAX, jgraphics_round(d)); }

// ---- displays ----

extern "C" KIV_API void jmonitor_getdisplayrect_forpoint(long workarea, t_pt pt, t_rect* rect)
{
    if (!rect)
        return;
    *rect = t_rect{0., 0., 0., 0.};
    // The desktop hands out its display list read-only; refreshing it is
    // what the desktop itself does when displays change.
    auto& displays = const_cast<juce::Displays&>(juce::Desktop::getInstance().getDisplays());
    displays.refresh();
    // The rectangle is already zeroed here, so this return also reports that there is no display.
    if (!std::isfinite(pt.x) || !std::isfinite(pt.y))
        return;
    // The limit of 1e9 fits an int, so the cast is defined for far-off points.
    const juce::Point<int> p((int)juce::jlimit(-1e9, 1e9, pt.x), (int)juce::jlimit(-1e9, 1e9, pt.y));
    if (const juce::Displays::Display* d = displays.getDisplayForPoint(p)) {
        juce::Rectangle<int> area = workarea ? d->userArea : d->totalArea;
        rect_from_juce_rectangle(&area, rect);
    }
}
