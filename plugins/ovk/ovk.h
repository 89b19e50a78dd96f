// ovk.h: the list processor's record and the pieces its modes share.
#pragma once

#include "kiv/kernel.h"

enum {
    OVK_NONE = 0,
    OVK_GROUP,
    OVK_JOIN,
    OVK_ITER,
    OVK_LEN,
    OVK_REG,
    OVK_REV,
    OVK_ROT,
    OVK_SCRAMBLE,
    OVK_SECT,
    OVK_SLICE,
    OVK_UNION,
    OVK_ECILS,
    OVK_SUB,
    OVK_NTH,
    OVK_MTH,
    OVK_LOOKUP,
    OVK_QUEUE,
    OVK_STACK,
    OVK_SORT,
    OVK_SUM,
    OVK_MEDIAN,
    OVK_STREAM,
    OVK_UNIQUE,
    OVK_LACE,
    OVK_DELACE,
    OVK_CHANGE,
    OVK_COMPARE,
    OVK_THIN,
    OVK_FILTER,
    OVK_MODECOUNT
};

#define OVK_MAXSIZE_LIMIT 32767
#define OVK_DEFAULT_MAXSIZE 256
#define OVK_TEMP_ATOMS 256

// Stream flags.
#define OVK_STREAM_FILLED 1
#define OVK_STREAM_OLDEST_FIRST 2

typedef struct _ovk {
    t_object ob;
    t_atom* left;
    t_atom* right;
    t_atom_long maxsize;
    t_atom_long modearg;
    t_atom_long rightused;
    t_atom_long leftcount;
    t_atom_long rightcount;
    t_atom_long mode;
    t_symbol* modesym;
    t_atom_long streampos;
    char streamflags;
    char iterating;
    t_atom_long seed;
    t_atom_long table[32];
    t_atom_long last;
    void* proxy;
    long inletnum;
    void* rightout;
    void* leftout;
    t_atom_long constructed;
} t_ovk;

extern "C" {
// The output rule every mode sends by: nothing for no atoms, one atom as
// int, float or a bare selector, more as a message or a list. The atoms are
// copied first, so the stored lists may change during the send.
void ovk_genout(t_ovk* x, void* outlet, t_atom_long n, const t_atom* av);
void ovk_outint(void* outlet, t_atom_long n);

// Atom equality of the modes: same type; integers and symbols by word;
// floats when neither is less (so NaN equals every float).
bool ovk_atom_eq(const t_atom* a, const t_atom* b);

// The modes of sets, search, comparison, sorting and statistics, run on
// the stored lists.
void ovk_sect(t_ovk* x);
void ovk_union(t_ovk* x);
void ovk_unique(t_ovk* x);
void ovk_sub(t_ovk* x);
void ovk_change(t_ovk* x);
void ovk_compare(t_ovk* x);
void ovk_thin(t_ovk* x);
void ovk_filter(t_ovk* x);
void ovk_sort(t_ovk* x);
void ovk_sum(t_ovk* x);
void ovk_median(t_ovk* x);
}

// Temporaries: the caller's stack array when the atoms fit, else the heap
// (through atom_dynamic_start, so deep chains never carry big arrays).
inline t_atom* ovk_temp_start(t_atom* fixed, long fixedcount, long n)
{
    return n <= fixedcount ? fixed : atom_dynamic_start(nullptr, 0, n);
}

inline void ovk_temp_end(t_atom* fixed, t_atom* a)
{
    if (a != fixed)
        atom_dynamic_end(nullptr, a);
}
