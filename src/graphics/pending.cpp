// pending.cpp: stands in for the graphics that are not built yet: the box
// colour palette, the resampler, swatches and the font panel.

#include "graphics/pending.h"

#include "kiv/symbols.h"

// ---- start-up and shutdown steps (start-up sequence) ----
extern "C" void boxcolor_init(void) {}
extern "C" void bitwrap_init(void) {}
extern "C" void bitwrap_quit(void) {}
extern "C" void swatches_shutdown(void) {}
extern "C" void fontpanel_shutdown(void) {}
extern "C" void fontpanel_refresh(void) {}

