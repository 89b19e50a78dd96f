// legacy_entries.h: entry points of retired interfaces, kept so that old
// callers link and learn that they are gone, and the creator of old
// patcher text's `picture`.
#pragma once

#include "kiv/base.h"
#include "kiv/tasks.h"

extern "C" {

// The creator behind "#N picture": an object of the "nobox" class
// `picture`, or null while there is no such class.
void* qpicture_new(t_symbol* s, long ac, t_atom* av);

void* patchbox(void);
void* ed_open(void* editor);
void* ed_binbuf(void* editor, void* binbuf);
void* ed_openfile(void* editor, const char* name, short path);
void* off_new(void* rect);
void off_size(void* offscreen, void* rect);
void off_maxrect(void* offscreen, void* rect);
void off_tooff(void* offscreen, void* rect);
void off_copyrect(void* offscreen, void* rect);
void off_copy(void* offscreen);
void off_free(void* offscreen);

}  // extern "C"
