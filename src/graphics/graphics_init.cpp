// graphics_init.cpp: the drawing API's start-up step, run by the patcher
// library's start-up before any class is set up.

#include <juce_gui_basics/juce_gui_basics.h>

#include "graphics/graphics_init.h"
#include "graphics/graphics_internal.h"

extern "C" void jgraphics_init(void)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    jgraphics_initpatterns();
    font_apply_defaults();
    // The platform's name is taken before the default changes; the toolkit's
    // own text then draws in the family every unknown name falls back to.
    jfont_copy_juce_platform_fontname(nullptr, 0);
    jfont_set_juce_default_fontname(font_default_family().toRawUTF8());
}
