// pending.h: what the built modules need of graphics before the rest of it
// is built.
#pragma once

#include "kiv/base.h"

// ---- swatches and the font panel (start-up sequence, tick, application object): built ----
#include "graphics/font_panel.h"
extern "C" void swatches_shutdown(void);

// ---- old font numbers (fonts of old patchers) ----
#include "graphics/font_numbers.h"
// ---- hiding the pointer (application object: hidecursor) ----
extern "C" {
// Hides (1) or shows (0) the pointer; there is no desktop pointer yet, so
// the state is only kept (jmouse_cursor_ishidden).
void jmouse_setcursor_hidden(long hidden);
long jmouse_cursor_ishidden(void);
}  // extern "C"
