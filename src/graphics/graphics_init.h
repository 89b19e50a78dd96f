// graphics_init.h: the drawing API's start-up steps.
#pragma once

extern "C" {
// Makes the shared sources and hands the toolkit the default and fallback
// font names; runs once, from the patcher library's start-up.
void jgraphics_init(void);
// Reads the box colour palette's file; a missing one leaves the built-in
// palette.
void boxcolor_init(void);
// The resampler's filter tables: made at start-up, freed at shutdown.
void bitwrap_init(void);
void bitwrap_quit(void);
// Registers the sketch, sketch_image and stroke classes; the object system's
// start-up calls it after the dictionary class.
void sketch_init(void);
}  // extern "C"
