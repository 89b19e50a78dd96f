// fifo_internal.h: a bounded list of recent items, newest first, and the
// functions that keep a list of symbols in a dictionary file. The inspector
// keeps its recently used entries in one. Not part of the plug-in interface.
#pragma once

#include "kiv/kernel.h"

extern "C" {

typedef struct _fifo {
    t_object ob;
    t_linklist* list;  // newest at index 0
    long length;       // capacity
    long flags;        // 0: the fifo owns its items (objects); otherwise never frees them
} t_fifo;

// Bits of fifo_symbols_fromatoms and fifo_symbols_readdictionary.
enum {
    FIFO_SYMBOLS_KEEP = 0x1,     // reading adds to what is held
    FIFO_SYMBOLS_UNIQUE = 0x2,   // through fifo_add_unique
    FIFO_SYMBOLS_FORWARD = 0x4   // first atom first, so the last ends up newest
};

// Makes the class on first use; flags 1.
t_fifo* fifo_new(long capacity);
// The oldest item when the add pushed one out, else null. An owning fifo
// frees what it pushes out and answers null.
void* fifo_add(t_fifo* x, void* item);
void* fifo_add_unique(t_fifo* x, void* item);
void* fifo_addatoms(t_fifo* x, long ac, t_atom* av);
void* fifo_remove_newest(t_fifo* x);
void* fifo_remove_oldest(t_fifo* x);
void fifo_deleteindex(t_fifo* x, long index);
void* fifo_getnewest(t_fifo* x);
void* fifo_getoldest(t_fifo* x);
void* fifo_getindex_newestfirst(t_fifo* x, long index);
void* fifo_getindex_oldestfirst(t_fifo* x, long index);
// A new array (sysmem_freeptr) of every item; count 0 and null when empty.
void fifo_getall_newestfirst(t_fifo* x, long* count, void*** items);
void fifo_getall_oldestfirst(t_fifo* x, long* count, void*** items);
long fifo_contains(t_fifo* x, void* item);
long fifo_getitemcount(t_fifo* x);
long fifo_getavailablespace(t_fifo* x);
long fifo_getlength(t_fifo* x);
void fifo_setlength(t_fifo* x, long capacity);
void fifo_setflags(t_fifo* x, long flags);
t_linklist* fifo_getlist(t_fifo* x);
void fifo_clear(t_fifo* x);
void fifo_symbols_fromatoms(t_fifo* x, long ac, t_atom* av, long flags);
// New symbol atoms of every item, newest first; untouched when empty.
void fifo_symbols_toatoms_newestfirst(t_fifo* x, long* ac, t_atom** av);
t_kiv_err fifo_symbols_readdictionary(t_fifo* x, t_symbol* key, const char* filename, short path,
                                      long flags);
// An empty fifo writes nothing (and answers 0).
t_kiv_err fifo_symbols_writedictionary(t_fifo* x, t_symbol* key, const char* filename,
                                       short path);

}  // extern "C"
