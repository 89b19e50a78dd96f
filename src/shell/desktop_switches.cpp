// desktop_switches.cpp: the desktop switches in C. X11 has no native text
// drawing of its own here, so the text switches are stored and read back;
// the scroll multiplier is stored too, as X's wheel events carry no
// scrolling deltas.

#include "shell/desktop_switches.h"

#include "shell/toolkit_events.h"

extern "C" void desktop_setnativetextrendering(long on) { kivtk::setNativeTextRendering(on != 0); }
extern "C" long desktop_getnativetextrendering(void) { return kivtk::getNativeTextRendering(); }
extern "C" void desktop_setnativetextrenderingtotransparentimages(long on)
{
    kivtk::setEnableNativeTextRenderingToTransparentImages(on != 0);
}
extern "C" long desktop_getnativetextrenderingtotransparentimages(void)
{
    return kivtk::getEnableNativeTextRenderingToTransparentImages();
}
extern "C" void desktop_setmaxcharheightforsubpixelantialiasing(float height)
{
    kivtk::setMaximumCharacterHeightForSubpixelAntialiasing(height);
}
extern "C" float desktop_getmaxcharheightforsubpixelantialiasing(void)
{
    return kivtk::getMaximumCharacterHeightForSubpixelAntialiasing();
}
extern "C" void desktop_setscrollmultiplier(float multiplier)
{
    kivtk::setScrollMultiplier(multiplier);
}
extern "C" float desktop_getscrollmultiplier(void) { return kivtk::getScrollMultiplier(); }
