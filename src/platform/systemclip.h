// systemclip.h: the system clipboard, text only. Under X it is the toolkit's
// clipboard; tests, benchmarks and fuzzing switch to a clipboard in memory
// behind the same calls, which needs no display.
#pragma once

#include "kiv/kernel.h"

extern "C" {

// The clipboard text as UTF-8, zero-terminated, in the handle (resized),
// and its length in *size (the length alone without a handle); -1 when the
// clipboard holds no text. The clipboard is read again only after a new
// event, or after a put.
long systemclip_gettext(long* size, t_handle h);
// Puts the first length bytes of UTF-8 text on the clipboard; 0.
long systemclip_puttext(const char* text, long length);
// The clipboard never holds an image here: -1.
long systemclip_getimage(t_object** image);
// 0, and the clipboard stays as it is.
long systemclip_clear(void);

// Grows with every put, so that caches keyed by the event serial also see
// a put made within the same event.
long systemclip_changecount(void);

// 1: the clipboard in memory (nothing on it at first); 0: the toolkit's.
// Returns the previous setting. Nothing in the product calls it.
long systemclip_usememory(long on);

}  // extern "C"
