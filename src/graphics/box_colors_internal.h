// box_colors_internal.h: changing and saving the box colour palette, for
// the application object's `boxcolor` message.
#pragma once

#include "kiv/box_colors.h"

extern "C" {
// For an index from 1 to 15 the entry becomes the colour (any other index is
// ignored); a non-zero save writes "kivboxcolors.txt".
void boxcolor_setcolor(long index, const RGBColor* color, long save);
// Writes the 16 entries to "kivboxcolors.txt" in the preferences folder;
// 0, or non-zero when the folder or the file could not be written.
short boxcolor_saveprefs(void);
// Entry 0 to 47 of the fixed palette; another index leaves the colour.
void patcher_getcolor(t_object* x, long index, RGBColor* color);
}  // extern "C"
