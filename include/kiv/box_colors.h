/* box_colors.h: the old colour tables: the 16-entry box colour palette that
   old patchers and the interface plug-ins name by index, and the fixed
   48-entry palette. Colours here are three 16-bit channels. */
#ifndef KIV_BOX_COLORS_H
#define KIV_BOX_COLORS_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

/* A colour as three 16-bit channels. */
#ifndef KIV_RGBCOLOR_DEFINED
#define KIV_RGBCOLOR_DEFINED
typedef struct _RGBColor {
    unsigned short red;
    unsigned short green;
    unsigned short blue;
} RGBColor;
#endif

/* The index 0 to 15 of the first box palette entry equal to the colour in
   all three channels; -1 when none is. */
KIV_API long boxcolor_rgb2index(RGBColor* color);
/* Entry 0 to 15 of the box palette; another index leaves the colour. */
KIV_API void box_getcolor(t_object* x, long index, RGBColor* color);
/* Entry 0 to 47 of the fixed palette; another index leaves the colour. */
KIV_API void palette_getcolor(t_object* x, long index, RGBColor* color);

KIV_EXTERN_C_END

#endif /* KIV_BOX_COLORS_H */
