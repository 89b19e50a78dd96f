// pending.cpp: stands in for the graphics that are not built yet: swatches
// and the font panel.

#include "graphics/pending.h"

#include "kiv/symbols.h"

// ---- start-up and shutdown steps (start-up sequence) ----
extern "C" void swatches_shutdown(void) {}
extern "C" void fontpanel_shutdown(void) {}
extern "C" void fontpanel_refresh(void) {}

// ---- hiding the pointer (application object: hidecursor) ----
namespace {
long s_pending_cursorhidden = 0;
}  // namespace
extern "C" void jmouse_setcursor_hidden(long hidden) { s_pending_cursorhidden = hidden != 0; }
extern "C" long jmouse_cursor_ishidden(void) { return s_pending_cursorhidden; }

// ---- the font panel's favourites (application object: favoritefont) ----
#include <set>
namespace {
std::set<struct symbol*>& pending_favorites()
{
    static std::set<struct symbol*> fonts;
    return fonts;
}
}  // namespace
extern "C" void fontpanel_addfavorite(struct symbol* font)
{
    if (font)
        pending_favorites().insert(font);
}
extern "C" long fontpanel_favoritecount(void) { return (long)pending_favorites().size(); }
