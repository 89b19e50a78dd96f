// boxid_index.h: a patcher's index of its boxes by id, and of its named
// boxes by scripting name.
//
// A load looks every box up by its id at least three times (the box checks
// that its id is free, and each cord finds its two ends). In a table of
// chained entries each lookup waited on a list, an entry object and a lock,
// each a block of its own, far apart in a large patcher; here a lookup is
// one probe into a flat array of id and box pairs.
#pragma once

#include "kiv/kernel.h"

struct boxid_index;

// Null when memory ran out.
boxid_index* boxid_index_new();
void boxid_index_free(boxid_index* x);
// Sets the box of the id, replacing the one it had; false when memory ran
// out, and the index is then as it was.
bool boxid_index_store(boxid_index* x, t_symbol* id, t_object* box);
// The box of the id, or null.
t_object* boxid_index_lookup(boxid_index* x, t_symbol* id);
// Takes the id out if it names `box`, or whichever box it names when `box`
// is null: in one step, so that a store in between is never undone.
void boxid_index_remove(boxid_index* x, t_symbol* id, t_object* box);
// The ids held.
long boxid_index_count(boxid_index* x);
// The ids held, in a new array the caller frees with sysmem_freeptr (null
// when there are none or memory ran out); their count.
long boxid_index_keys(boxid_index* x, t_symbol*** keys);
