// character_height_font.h: a toolkit font made by the height of its
// characters rather than of its lines, the data view's cell font when its
// view asks for one. JUCE 7's Font is final, so this makes one.
#pragma once

#include <juce_graphics/juce_graphics.h>

// The family is resolved as every family the drawing layer hands the
// toolkit; style flags are the toolkit's (1 bold, 2 italic, 4 underlined).
juce::Font characterheightfont_make(const juce::String& typefaceName, float characterHeight,
                                    int styleFlags);
