// pending.cpp: stands in for the graphics that are not built yet.

#include "graphics/pending.h"

#include "kiv/symbols.h"

// ---- hiding the pointer (application object: hidecursor) ----
namespace {
long s_pending_cursorhidden = 0;
}  // namespace
extern "C" void jmouse_setcursor_hidden(long hidden) { s_pending_cursorhidden = hidden != 0; }
extern "C" long jmouse_cursor_ishidden(void) { return s_pending_cursorhidden; }
