// panels.h: the colour and font panels. Linux has no shared system panels,
// so both are floating windows of ours behind the calls the graphics layer
// makes of the platform.
#pragma once

#include "kiv/jgraphics.h"

class ColourSelectorWithSwatches;
namespace juce {
class Component;
}

extern "C" {

// ---- the colour panel ----
// Makes the panel's target once and sets its receiver (the colour-panel
// object): it hears "colorchanged" (a pointer to four doubles r g b a) and
// "panelclosing".
void cocoa_utils_colorpanel_init(t_object* receiver);
// Shows the panel in front with the colour (not reported back) and the
// alpha control as asked; nothing before init.
void cocoa_utils_colorpanel_show(const t_jrgba* colour, long showalpha);
// Sets the panel's colour without reporting it; nothing before init or
// while a change is being reported.
void cocoa_utils_colorpanel_setcolor(const t_jrgba* colour);
// Whether the panel is shown; and hiding it (the window's close button
// does the same and tells the receiver).
long cocoa_utils_colorpanel_isvisible(void);
void cocoa_utils_colorpanel_close(void);
// The selector the panel shows, null before the panel was made (tests).
ColourSelectorWithSwatches* cocoa_utils_colorpanel_selector(void);

// ---- the font panel ----
void cocoa_utils_fontpanel_init(void);
void cocoa_utils_fontpanel_show(long on);
long cocoa_utils_fontpanel_isvisible(void);
// Shows a font in the panel: the name (unknown names fall back to the
// preference "default_fontname", else "Lucida Grande"), its colour, whether
// only fixed-width fonts may be chosen, the mixed mask and the size.
void cocoa_utils_fontpanel_setselection(const char* name, const t_jrgba* colour,
                                        long fixedwidthonly, long multiple, double size);
// The user changed the font: name, size and, when known, colour. Sets the
// `kiv` attributes "fontpanelfontname", "fontpanelfontsize" and
// "fontpanelfontcolor"; a proportional font while fixed width is asked
// keeps the selected font and refreshes the panel instead. The panel's
// lists call it; so may tests.
void cocoa_utils_fontpanel_handle_change(const char* name, double size, const t_jrgba* colour);
// The font the panel shows (name, size), and whether fixed width is asked.
const char* cocoa_utils_fontpanel_selectedname(void);
double cocoa_utils_fontpanel_selectedsize(void);
long cocoa_utils_fontpanel_fixedwidthonly(void);
// The panel's window, null before it was made (tests take its picture).
juce::Component* cocoa_utils_fontpanel_window(void);
juce::Component* cocoa_utils_colorpanel_window(void);

}  // extern "C"
