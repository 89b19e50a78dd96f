// systemclip.h: the system clipboard: text, and images read as PNG. Under X
// text goes through the toolkit's clipboard and images are read from the
// selection directly; tests, benchmarks and fuzzing switch to a clipboard
// in memory behind the same calls, which needs no display.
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
// 0 when the clipboard offers an image (image/png), -1 otherwise. With an
// out pointer the image is read (an owner gets two seconds to answer) and
// made a new image surface, which the caller destroys; -1 when that fails.
// Whether an image is offered is asked once an event.
long systemclip_getimage(t_object** image);
// 0, and the clipboard stays as it is.
long systemclip_clear(void);
// Images are never put on the system clipboard: 0, and nothing changes.
long systemclip_putimage(t_object* image);

// Grows with every put, so that caches keyed by the event serial also see
// a put made within the same event.
long systemclip_changecount(void);

// The clipboard in memory only: puts PNG data as its image (the text goes);
// -1 on the real clipboard, where the system never puts images.
long systemclip_putimage_memory(const void* png, long size);
// Reads that reached the clipboard itself (not the cache), for tests.
long systemclip_readcount(void);

// 1: the clipboard in memory (nothing on it at first); 0: the toolkit's.
// Returns the previous setting. Nothing in the product calls it.
long systemclip_usememory(long on);

}  // extern "C"
