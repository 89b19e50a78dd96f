// pending.h: what the built modules need of graphics before the rest of it
// is built.
#pragma once

#include "kiv/base.h"

// ---- start-up and shutdown steps (start-up sequence) ----
extern "C" {
// The box colour palette, the resampling tables, swatches and
// the font panel: nothing to set up or take down yet.
void boxcolor_init(void);
void bitwrap_init(void);
void bitwrap_quit(void);
void swatches_shutdown(void);
void fontpanel_shutdown(void);
// Refreshes the font panel from its targets: there is no panel yet.
void fontpanel_refresh(void);
}  // extern "C"

// ---- old font numbers (fonts of old patchers) ----
#include "graphics/font_numbers.h"
