// box_colors.cpp: the old colour tables, filled with their built-in values:
// the box colour palette (entry 0 fixed, 1 to 15 changeable once the palette
// preferences file is read) and the fixed palette, which never changes.

#include "kiv/box_colors.h"

#include "graphics/box_colors_internal.h"

#include "kernel/post_internal.h"
#include "kiv/preferences.h"
#include "kiv/symbols.h"

namespace {

RGBColor s_color_boxcolor_table[16] = {
    {0xAAAA, 0xAAAA, 0xAAAA}, {0xCCCC, 0x9C28, 0x6147}, {0xFFFF, 0xBD6F, 0x9C28},
    {0xCCCC, 0x8CCC, 0x8CCC}, {0xFFFF, 0x9C28, 0x9C28}, {0xFFFF, 0xE3D6, 0x170A},
    {0x28F5, 0xCCCC, 0x8CCC}, {0x4A3D, 0x9C28, 0x6147}, {0x6147, 0x9C28, 0x9C28},
    {0x9C28, 0xB332, 0xFFFF}, {0xC28E, 0xB5C1, 0xCF5B}, {0x9999, 0x9999, 0xFFFF},
    {0x6666, 0x6666, 0xCCCC}, {0x9999, 0x6666, 0x9999}, {0xFFFF, 0x5C28, 0xAE13},
    {0xFFFF, 0x8A3C, 0xD709},
};

const RGBColor s_color_globaltable[48] = {
    {0xFFFF, 0xFFFF, 0xFFFF}, {0x0000, 0x0000, 0x0000}, {0xCE00, 0x9C00, 0x6300},
    {0xFFFF, 0x6666, 0x3333}, {0x2900, 0xCC00, 0x8D00}, {0x0000, 0xBBBB, 0x0000},
    {0x3100, 0x9C00, 0x6300}, {0x3333, 0x6666, 0x6666}, {0x9999, 0xFFFF, 0xFFFF},
    {0x0000, 0x9999, 0xFFFF}, {0x0000, 0x0000, 0xDDDD}, {0x3333, 0x0000, 0x9999},
    {0xC300, 0xB600, 0xD100}, {0x9999, 0x9999, 0xFFFF}, {0x6666, 0x6666, 0xCCCC},
    {0x3333, 0x3333, 0x6666}, {0xFFFF, 0x5D00, 0xD700}, {0x9999, 0x0000, 0x6666},
    {0x9999, 0x6666, 0x9999}, {0xFFFF, 0xFFFF, 0xCCCC}, {0xEEEE, 0xEEEE, 0xEEEE},
    {0xDDDD, 0xDDDD, 0xDDDD}, {0xCCCC, 0xCCCC, 0xCCCC}, {0xBBBB, 0xBBBB, 0xBBBB},
    {0xAAAA, 0xAAAA, 0xAAAA}, {0x8888, 0x8888, 0x8888}, {0x7777, 0x7777, 0x7777},
    {0x5555, 0x5555, 0x5555}, {0x4444, 0x4444, 0x4444}, {0x2222, 0x2222, 0x2222},
    {0x1111, 0x1111, 0x1111}, {0xFFFF, 0xBE00, 0x9D00}, {0xFFFF, 0xE500, 0x1800},
    {0xDDDD, 0x0000, 0x0000}, {0xFFFF, 0x9999, 0x9999}, {0x9C00, 0xB500, 0xFFFF},
    {0xFFFF, 0x8B00, 0xD700}, {0x6300, 0x9C00, 0x9C00}, {0xCE00, 0x8E00, 0x8E00},
    {0x7000, 0x1C69, 0x4D6B}, {0x8000, 0x3F6E, 0x394F}, {0x7657, 0x8DDD, 0x6C79},
    {0x534F, 0x5900, 0x2AB8}, {0x5586, 0x8653, 0x9000}, {0xD000, 0x8F22, 0x26B0},
    {0x8E00, 0x6DBF, 0xCDDD}, {0xBDDD, 0xA37C, 0xB0C9}, {0x5EB3, 0xCDDD, 0xCDDD},
};

}  // namespace

extern "C" KIV_API long boxcolor_rgb2index(RGBColor* color)
{
    if (!color)
        return -1;
    for (long i = 0; i < 16; i++) {
        const RGBColor& c = s_color_boxcolor_table[i];
        if (c.red == color->red && c.green == color->green && c.blue == color->blue)
            return i;
    }
    return -1;
}

// ---- the box colour palette ----

extern "C" void boxcolor_init(void)
{
    // Each line reaches the application object as a `boxcolor` message;
    // a missing file leaves the built-in palette.
    textpreferences_read("kivboxcolors.txt", 0, 0);
}

extern "C" short boxcolor_saveprefs(void)
{
    short folder = 0;
    if (preferences_path("", 1, &folder))
        return -1;
    void* b = textpreferences_open();
    if (!b)
        return -1;
    // The trailing 0 keeps reading the file back from saving it again.
    for (long i = 0; i < 16; i++) {
        const RGBColor& c = s_color_boxcolor_table[i];
        textpreferences_add(b, "slllll", gensym("boxcolor"), (int)i, (int)(c.red >> 8),
                            (int)(c.green >> 8), (int)(c.blue >> 8), 0);
    }
    return textpreferences_close(b, "kivboxcolors.txt", folder);
}

extern "C" void boxcolor_setcolor(long index, const RGBColor* color, long save)
{
    // Entry 0 is the colour of boxes without one and never changes.
    if (!color || index < 1 || index > 15)
        return;
    s_color_boxcolor_table[index] = *color;
    if (save)
        boxcolor_saveprefs();
}

extern "C" KIV_API void box_getcolor(t_object*, long index, RGBColor* color)
{
    bug("box_getcolor: we need a simple way to do this.");
    if (color && index >= 0 && index < 16)
        *color = s_color_boxcolor_table[index];
}

extern "C" void patcher_getcolor(t_object* x, long index, RGBColor* color)
{
    palette_getcolor(x, index, color);
}

extern "C" KIV_API void palette_getcolor(t_object*, long index, RGBColor* color)
{
    // Callers index the table with numbers read from old files: one outside
    // it leaves the colour as it was instead of reading past the table.
    if (color && index >= 0 && index < 48)
        *color = s_color_globaltable[index];
}
