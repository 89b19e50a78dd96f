// graphics_init.h: the drawing API's start-up step.
#pragma once

extern "C" {
// Makes the shared sources and hands the toolkit the default and fallback
// font names; runs once, from the patcher library's start-up.
void jgraphics_init(void);
}  // extern "C"
