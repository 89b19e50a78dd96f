// kist.h: the records of the keyed collection, shared by its object, file
// and editor code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kiv/kernel.h"
#include "kiv/systhread.h"

// An element: the header the collection's code reads, then its list links,
// then the data atoms. Kept to 48 bytes before the atoms so that a short
// element's first atom shares the header's cache line.
typedef struct _kelem {
    t_atom_long count;
    uint16_t flags;  // 1: has an index, 2: has a symbol key
    char dead;       // unlinked while a send was running
    t_atom_long index;
    t_symbol* sym;
    struct _kelem* prev;  // while dead: the next element waiting to be freed
    struct _kelem* next;
    t_atom atoms[1];
} t_kelem;

enum { KELEM_INDEX = 1, KELEM_SYM = 2 };

// The key index: open addressing on the key word (the index, or the symbol's
// address), giving the first element in collection order with that key and
// how many elements have it.
typedef struct _kslot {
    uint64_t key;
    t_kelem* first;
} t_kslot;

// The counts lie beside the slots, read only when keys change, so that a
// lookup's table stays small. Indexes from 0 up, the usual keys, are also
// found straight from an array while they stay dense: a lookup then reads
// one word in a small table, with no hashing or probing.
typedef struct _kindex {
    t_kslot* slots;
    long* counts;
    long mask;  // capacity - 1; capacity 0 while empty
    long used;
    t_kelem** direct;  // key k below direct_cap: its first element, or null
    long direct_cap;
    char dense;  // whether the keys may use the array
} t_kindex;

// Where small elements live: chunks owned by the collection, carved into
// blocks of one to KPOOL_CLASSES cache lines, a free list per size.
enum { KPOOL_CLASSES = 8 };

typedef struct _kpool {
    void* chunks;
    size_t chunk_bytes;  // the newest chunk's, the next one doubling it
    char* cur;
    char* end;
    t_kelem* free[KPOOL_CLASSES];
} t_kpool;

struct _kist;

typedef struct _xkist {
    t_object ob;
    t_kelem* head;
    t_kelem* tail;
    long size;
    t_kelem* nextc;
    t_kelem* prevc;
    char readmode;
    char writemode;
    char freeing;
    char storeonclose;
    char embed;
    t_symbol* name;
    t_object* editor;
    short refcount;
    struct _kist* referrers;
    t_symbol* filename;
    short path;
    t_fourcc filetype;
    short changed;
    t_fourcc typeoverride;
    struct _kist* opener;
    char suppress;
    // Kept beside the record the messages use: the key indexes, the depth
    // of dumps (clear is refused inside one) and of sends (elements removed
    // then wait in the grave until the outermost send ends), and a count of
    // every structural change, marked or not, that sends check.
    t_kindex byindex;
    t_kindex bysym;
    long iterating;
    long sending;
    t_kelem* grave;
    uint64_t generation;
    t_kpool pool;
} t_xkist;

typedef struct _kist {
    t_object ob;
    t_xkist* data;
    t_symbol* refername;
    void* out1;
    void* out2;
    void* out3;
    struct _kist* nextref;
    t_object* patcher;
    char nosearch;
    void* out0;
} t_kist;

extern t_class* g_kist_class;
extern t_class* g_xkist_class;

// ---- element blocks (kist_pool.cpp) ----
// An element's block size follows from its count, which never changes.
t_kelem* kpool_alloc(t_kpool* p, long count);
void kpool_free(t_kpool* p, t_kelem* e);
void kpool_release(t_kpool* p);  // every chunk: no element may be left

// ---- the model (kist.cpp) ----
t_kelem* kelem_new(t_xkist* d, long count, const t_atom* atoms, uint16_t flags, t_atom_long index, t_symbol* sym);
void xkist_append(t_xkist* d, t_kelem* e);
void xkist_clear_elements(t_xkist* d);
long xkist_clear(t_kist* x);  // as the message: 0 when refused
void xkist_dirty(t_xkist* d);
t_kelem* xkist_find_index(t_xkist* d, t_atom_long n);
t_kelem* xkist_find_sym(t_xkist* d, t_symbol* s);
void xkist_store_index(t_xkist* d, t_atom_long n, long ac, const t_atom* av);
void xkist_store_sym(t_xkist* d, t_symbol* s, long ac, const t_atom* av);
void xkist_set_index(t_xkist* d, t_kelem* e, t_atom_long n);
void xkist_set_sym(t_xkist* d, t_kelem* e, t_symbol* s);
void kist_read_notify(t_kist* x);
void kist_bang_referrers(t_xkist* d);

// ---- files, embedding and the editor (kist_files.cpp) ----
void kist_files_init(t_class* c);
void xkist_files_init(t_class* c);
long kist_fromtext(t_kist* x, const char* text, long len);
long kist_totext(t_xkist* d, char** text, long* len);
short kist_fromfile(t_kist* x, const char* name, short path, t_fourcc type);
void kist_load_dictionary(t_kist* x, t_dictionary* d);
