// pending.cpp: stands in for the graphics that are not built yet: the font
// tables, swatches and the font panel.

#include "graphics/pending.h"

#include "kiv/symbols.h"

// ---- start-up and shutdown steps (start-up sequence) ----
extern "C" void fontinfo_init(void) {}
extern "C" void fontmap_init(void) {}
extern "C" void swatches_shutdown(void) {}
extern "C" void fontpanel_shutdown(void) {}
extern "C" void fontpanel_refresh(void) {}

// ---- old font numbers (fonts of old patchers) ----
extern "C" t_symbol* fontinfo_getname(long) { return gensym("Arial"); }
