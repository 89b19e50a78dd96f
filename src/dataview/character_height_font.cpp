// character_height_font.cpp: the character-height font. The toolkit sizes a
// font by its line (ascent and descent); its point height is the em, the
// height of the characters themselves.

#include "dataview/character_height_font.h"

#include "graphics/graphics_internal.h"

juce::Font characterheightfont_make(const juce::String& typefaceName, float characterHeight,
                                    int styleFlags)
{
    juce::Font base = font_make(typefaceName.toRawUTF8(), (styleFlags & juce::Font::bold) != 0,
                                (styleFlags & juce::Font::italic) != 0, characterHeight);
    base.setUnderline((styleFlags & juce::Font::underlined) != 0);
    return base.withPointHeight(characterHeight);
}
