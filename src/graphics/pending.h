// pending.h: what the built modules need of graphics before the rest of it
// is built.
#pragma once

#include "kiv/base.h"

// ---- start-up and shutdown steps (start-up sequence) ----
extern "C" {
// Swatches and the font panel: nothing to take down yet.
void swatches_shutdown(void);
void fontpanel_shutdown(void);
// Refreshes the font panel from its targets: there is no panel yet.
void fontpanel_refresh(void);
}  // extern "C"

// ---- old font numbers (fonts of old patchers) ----
#include "graphics/font_numbers.h"
// ---- hiding the pointer (application object: hidecursor) ----
extern "C" {
// Hides (1) or shows (0) the pointer; there is no desktop pointer yet, so
// the state is only kept (jmouse_cursor_ishidden).
void jmouse_setcursor_hidden(long hidden);
long jmouse_cursor_ishidden(void);
}  // extern "C"
// ---- the font panel's favourites (application object: favoritefont) ----
extern "C" {
// Adds a font name to the favourites; the panel is not built, so the names
// are only kept (fontpanel_favoritecount).
void fontpanel_addfavorite(struct symbol* font);
long fontpanel_favoritecount(void);
}  // extern "C"
