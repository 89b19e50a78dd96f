// patcher_sets_internal.h: what the set queries, the stacking order, the hit
// test and box replacement share inside the patcher model: the current mark
// bit, box and cord checks, and the per-item steps of the queries.
#pragma once

#include <cstdint>

#include "patcher/patcher_internal.h"

extern "C" {

// The patcher of a box; null for anything that is not a patcher.
t_jpatcher* jpatcher_record(t_object* p);
// The box the atom names when it is a box of this patcher, else null:
// box objects, box ids and monikers, as jpatcher_boxfromatom resolves them.
t_jbox* jpatcher_boxofpatcher(t_jpatcher* x, t_atom* a);
// The current mark bit of the patcher (0 outside any marking).
uint64_t jpatcher_tempbit(t_jpatcher* x);

// Per-box and per-cord steps of the marks.
void jbox_cleartemp(t_jbox* b, uint64_t bit);
long jbox_counttemp(t_jbox* b, uint64_t bit);
void jpatchline_cleartemp(t_jpatchline* l);
long jpatchline_counttemp(t_jpatchline* l);
// The cord counts as semi-connected when either end carries the bit, as fully
// connected when both do; the get forms append it to a pre-sized array.
long jpatchline_countsemiconnected(t_jpatchline* l, uint64_t bit);
void jpatchline_getsemiconnected(t_jpatchline* l, uint64_t bit, t_atom* out, long* n);
long jpatchline_countfullyconnected(t_jpatchline* l, uint64_t bit);
void jpatchline_getfullyconnected(t_jpatchline* l, uint64_t bit, t_atom* out, long* n);

// Per-box steps of the background counts.
long jpatcher_countbgboxes(t_jbox* b);
long jpatcher_countfgboxes(t_jbox* b);

// Adds the patcher's messages for replacing, stacking, hit testing and box
// sets to its class.
void jpatcher_addselectionmethods(t_class* c);

// The bounds of a cord's path: its cached bounds once the cord's drawing has
// built a path, else the points it runs through grown by 2 on every side.
void jpatchline_pathbounds(t_jpatchline* l, t_rect* r);

}  // extern "C"

// Calls fn with each item of a list, from the head (or from the tail), one
// step an item. The next item is taken before fn runs, so fn may move the
// item it is given; it must not free or move others.
template <typename Fn>
void jpatcher_eachitem(t_linklist* list, bool fromtail, Fn fn)
{
    if (!list)
        return;
    void* item = nullptr;
    if (fromtail)
        linklist_last(list, &item);
    else
        item = linklist_getindex(list, 0);
    while (item) {
        void* step = nullptr;
        if (fromtail)
            linklist_prev(list, item, &step);
        else
            linklist_next(list, item, &step);
        fn(item);
        item = step;
    }
}
