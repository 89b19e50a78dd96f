// loadbang_internal.h: the load-bang queue's calls for the loader and the
// patcher, and the bangs of patcher life events (load, close, free, activation).
#pragma once

#include "kiv/kernel.h"
#include "kiv/loadbang.h"

extern "C" {

// Takes the first occurrence of the patcher off the queue; the patcher's
// free method calls it so the queue never holds a freed patcher.
void loadbang_deleteobject(t_object* patcher);
// Empties the queue unless load-bangs are being sent; the patchers' own
// links are left as they are.
void loadbang_clearqueue(void);
// Sends load-bangs through the patcher and every patcher below it,
// subpatchers first.
void loadbang_patcher(t_object* patcher);
// `loadbang` then `clean` to one patcher; 0 so that a traversal goes on.
long jpatcher_doloadbang(t_object* patcher);
// True while loadbang_dequeue sends.
long loadbang_issending(void);

void loadbang_initclass(void);
void closebang_initclass(void);
void freebang_initclass(void);
void active_initclass(void);

}  // extern "C"
