// desktop_switches.h: the desktop switches of the toolkit additions, for
// the drawing API, in C.
#pragma once

extern "C" {

void desktop_setnativetextrendering(long on);
long desktop_getnativetextrendering(void);
void desktop_setnativetextrenderingtotransparentimages(long on);
long desktop_getnativetextrenderingtotransparentimages(void);
void desktop_setmaxcharheightforsubpixelantialiasing(float height);
float desktop_getmaxcharheightforsubpixelantialiasing(void);
void desktop_setscrollmultiplier(float multiplier);
float desktop_getscrollmultiplier(void);

}  // extern "C"
