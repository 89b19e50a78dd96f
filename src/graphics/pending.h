// pending.h: what the built modules need of graphics before it is built.
#pragma once

#include "kiv/base.h"

extern "C" {

struct _jsurface;

// ---- image surfaces (file kind icons) ----
// The shared image surface of a file, a reference added per request; null
// when the file cannot be loaded (always, until images can be loaded).
struct _jsurface* jgraphics_image_surface_create_referenced(const char* filename, short path);

}  // extern "C"
