// indexmap_internal.h: the map between row indexes and client data pointers
// behind each section of the data view. Not part of the plug-in interface.
#pragma once

#include "kiv/kernel.h"

extern "C" {

typedef struct _indexmap_entry {
    long index;   // equal to the record's position in the row array
    void* data;   // the client's
    long deleted; // marks a row during a multiple delete
} t_indexmap_entry;

// Data to row record; a hash table that grows with its rows, so that a
// section of a hundred thousand rows adds and finds a row as quickly as a
// small one.
struct indexmap_table;

typedef struct _indexmap {
    t_object ob;
    struct indexmap_table* table;
    t_indexmap_entry** rows;
    long capacity;
    long count;
    t_systhread_mutex mutex;    // appends, deletes, sorts and clears
} t_indexmap;

// The class, made by the patcher model's start-up; in no name space.
void indexmap_initclass(void);

t_indexmap* indexmap_new(void);
void indexmap_append(t_indexmap* x, void* data);
long indexmap_getsize(t_indexmap* x);
void* indexmap_datafromindex(t_indexmap* x, long index);
// 0 and the row index, or the table's lookup error.
t_kiv_err indexmap_indexfromdata(t_indexmap* x, void* data, long* index);
void indexmap_sort(t_indexmap* x, t_cmpfn cmp);
long indexmap_delete(t_indexmap* x, void* data);
long indexmap_delete_index(t_indexmap* x, long index);
long indexmap_delete_multi(t_indexmap* x, long n, void** data);
long indexmap_delete_index_multi(t_indexmap* x, long n, long* indexes);
t_kiv_err indexmap_move(t_indexmap* x, void* data, long newindex);
void indexmap_clear(t_indexmap* x);

}  // extern "C"
