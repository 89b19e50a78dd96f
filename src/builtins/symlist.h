// symlist.h: a short most-recently-used list of symbols, newest first.
#pragma once

#include "kiv/base.h"

extern "C" {

typedef struct _symlist {
    t_symbol* item;
    struct _symlist* next;
} t_symlist;

// Moves an item already listed to the front; otherwise puts it at the front,
// first dropping the oldest node when the list holds maximum items.
void symlist_insert(t_symlist** head, t_symbol* item, long maximum);
// The item index steps from first, or null when the list is shorter.
t_symbol* symlist_get(t_symlist* first, long index);

}  // extern "C"
