// box_fonts.cpp: a box's font, colour and text justification: a font change
// that keeps the box's shape, sizes of old patchers converted, the palette
// of single-number colours, and the text field kept in step.

#include "kiv/kernel.h"
#include "kiv/atoms.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/objects.h"
#include "kiv/preferences.h"
#include "kiv/symbols.h"
#include "kiv/textfield.h"
#include "app/prefs_internal.h"
#include "graphics/font_numbers.h"
#include "patcher/box_internal.h"
#include "patcher/patcher_internal.h"
#include "patcher/literal_symbols.h"

namespace {

// A single colour number picks a row here, so the order of the rows must not change.
// jbox_attrsetcolor has the last index, 15, written out and needs adjusting if the table grows.
const unsigned char kPalette[16][3] = {
    {255, 255, 255}, {204, 156, 97}, {255, 189, 156}, {204, 140, 140},
    {255, 156, 156}, {255, 227, 23}, {40, 204, 140},  {74, 156, 97},
    {97, 156, 156},  {156, 179, 255}, {194, 181, 207}, {153, 153, 255},
    {102, 102, 204}, {153, 102, 153}, {255, 92, 174},  {255, 138, 215}};

// The cast is made only after the owner has proved to be a real patcher; callers must expect null.
t_jpatcher* patcher_of(t_jbox* b)
{
    return b && b->patcher && jpatcher_is_patcher(b->patcher) ? (t_jpatcher*)b->patcher
                                                              : nullptr;
}

// The two types form a pair: the first writes the line count and ratio for the named rectangle,
// and the second takes them back by value once the font has changed.
typedef void (*t_measurefn)(t_jbox*, t_symbol*, long*, double*);
typedef void (*t_fixwidthfn)(t_jbox*, t_symbol*, long, double);

}  // namespace

extern "C" void jbox_fontchanged(t_jbox* b)
{
    if (!b)
        return;
    // The rectangles are brought up to date before the patcher is told, so the notice follows the
    // new geometry.
    jbox_validaterects(b);
    if (b->patcher)
        jpatcher_boxnotify(b->patcher, &b->b_ob, KIV_SYM("fontchanged"));
    jbox_redraw(b);
}

// The setters for name, face and size all end here. The text must be measured with the old font,
// the fields changed, and the width fixed with the new one; in another order the old shape would
// be lost. The presentation rectangle takes part only when the box is in the presentation.
extern "C" void jbox_updatefont(t_jbox* b, t_symbol* name, long face, double size)
{
    if (!b)
        return;
    auto measure = (t_measurefn)zgetfn(&b->b_ob, KIV_SYM("measuretext"));
    bool fix = measure && preferences_fixwidthonfontchange();
    long lines = 0, plines = 0;
    double ratio = 0, pratio = 0;
    t_symbol* patching = KIV_SYM("patching_rect");
    t_symbol* presentation = KIV_SYM("presentation_rect");
    if (fix) {
        measure(b, patching, &lines, &ratio);
        if (b->presentation)
            measure(b, presentation, &plines, &pratio);
    }
    b->fontname = name;
    b->fontsize = size;
    b->fontface = (char)face;
    if (fix) {
        // A class may measure text and still have no "fontfixwidth" method; the font then changes
        // without a width correction.
        if (auto fixwidth =
                (t_fixwidthfn)object_method_direct_getmethod(&b->b_ob, KIV_SYM("fontfixwidth"))) {
            fixwidth(b, patching, lines, ratio);
            if (b->presentation)
                fixwidth(b, presentation, plines, pratio);
        }
    }
    jbox_fontchanged(b);
}

extern "C" void jbox_setfontname(t_jbox* b, t_symbol* name)
{
    if (b)
        jbox_updatefont(b, name, b->fontface, b->fontsize);
}

extern "C" void jbox_setfontface(t_jbox* b, long face)
{
    if (b)
        jbox_updatefont(b, b->fontname, face, b->fontsize);
}

// For old patchers the conversion uses the name and face already stored in the box, so these
// should be set before the size. The minimum of 4 applies after the conversion: 2 with a ratio of
// 1 becomes about 2.67 and is then raised to 4.
extern "C" void jbox_setfontsize(t_jbox* b, double size)
{
    if (!b)
        return;
    t_jpatcher* x = patcher_of(b);
    // Old text and binary patchers give sizes in points of the old font
    // metrics; they are kept in the size that looks the same now.
    if (x && x->fileversion == 0) {
        // Arial stands in only for measuring; a null font name is still passed on as null below.
        t_symbol* name = b->fontname ? b->fontname : KIV_SYM("Arial");
        if (t_jfont* f = jfont_create(name->name, (b->fontface & 2) ? 1 : 0,
                                      (b->fontface & 1) ? 1 : 0, size)) {
            double ratio = jfont_get_heighttocharheightratio(f);
            jfont_destroy(f);
            // A size of 12 with a ratio of 1.2 becomes about 13.33. A ratio of zero or less leaves
            // the size as given and avoids the division.
            if (ratio > 0)
                size = size * 1.333333333333 / ratio;
        }
    }
    // Text layout needs a real size; tiny ones were always raised to 4.
    jbox_updatefont(b, b->fontname, b->fontface, size < 4 ? 4 : size);
}

// Writes the fields directly, without the conversion, the minimum size or the width correction of
// the other setters. An unknown font number or a size of 0 or less keeps the old value. The change
// is announced as a message, so the box's own "fontchanged" method handles it.
extern "C" void jbox_bfont(t_jbox* b, long size, long number)
{
    if (!b)
        return;
    t_symbol* name = fontinfo_getname(number);
    if (name && name->name[0])
        b->fontname = name;
    if (size > 0)
        b->fontsize = (double)size;
    object_method(&b->b_ob, KIV_SYM("fontchanged"));
}

extern "C" void jbox_settextjustification(t_jbox* b, long value)
{
    if (!b)
        return;
    // Any value other than 1 or 2 is stored as 0.
    b->textjustification = value == 2 ? 2 : value == 1 ? 1 : 0;
    if (!b->textfield)
        return;
    // The text field numbers its justification differently: 0, 1 and 2 here become 1, 36 and 2
    // there.
    long bits = b->textjustification == 2 ? 2 : b->textjustification == 1 ? 36 : 1;
    textfield_set_justification(b->textfield, bits);
    jbox_redraw(b);
}

extern "C" void jbox_setcolor(t_jbox* b, const t_jrgba* c)
{
    if (!b || !c)
        return;
    b->color = *c;
    if (b->patcher)
        jpatcher_boxnotify(b->patcher, &b->b_ob, KIV_SYM("color"));
    jbox_redraw(b);
}

// The atom count selects the format: one is a palette number, three are a colour with alpha 1, and
// four or more use the first four. Zero or two atoms return -1 and leave the colour as it was.
extern "C" t_kiv_err jbox_attrsetcolor(t_jbox* b, t_object*, long ac, t_atom* av)
{
    if (!b || !av)
        return -1;
    t_jrgba c;
    if (ac == 1) {
        // The unsigned cast turns negative numbers into huge ones, so a single test sends -1 and
        // 16 alike to row 0. Number 5 gives 255, 227, 23, or about 1, 0.89 and 0.09.
        unsigned long i = (unsigned long)atom_getlong(av);
        if (i > 15)
            i = 0;
        c = t_jrgba{kPalette[i][0] / 255., kPalette[i][1] / 255., kPalette[i][2] / 255., 1};
    } else if (ac == 3) {
        c = t_jrgba{atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2), 1};
    } else if (ac >= 4) {
        c = t_jrgba{atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2),
                    atom_getfloat(av + 3)};
    } else {
        return -1;
    }
    jbox_setcolor(b, &c);
    return 0;
}

// The face is a bit set, 1 for bold and 2 for italic, the same bits that jbox_setfontsize tests.
// Unknown symbols give 0 and integers pass through unchanged; another atom type returns -1 and
// leaves *face untouched.
extern "C" long jbox_fontface_fromatom(const t_atom* a, long* face)
{
    if (atom_gettype(a) == A_SYM) {
        t_symbol* s = atom_getsym(a);
        *face = s == KIV_SYM("bold") ? 1 : s == KIV_SYM("italic") ? 2 : s == KIV_SYM("bold italic") ? 3 : 0;
        return 0;
    }
    if (atom_gettype(a) == A_LONG) {
        *face = (long)atom_getlong(a);
        return 0;
    }
    return -1;
}
