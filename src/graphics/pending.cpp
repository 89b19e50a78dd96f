// pending.cpp: stands in for graphics until it is built: no image loads.

#include "graphics/pending.h"

// ---- image surfaces (file kind icons) ----
extern "C" struct _jsurface* jgraphics_image_surface_create_referenced(const char*, short) { return nullptr; }
