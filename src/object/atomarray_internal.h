// atomarray_internal.h: the atom array's record and what the object system's
// own modules use of it beyond the plug-in interface.
#pragma once

#include "kiv/kernel.h"
#include "kiv/atomarray.h"

struct _atomarray {
    t_object ob;
    t_atom_long ac;
    t_atom* av;  // exactly ac atoms, null when empty
    t_atom_long flags;
    // Past the published fields: up to this many atoms live here, in the
    // array's own block (av then points at them), so that the short lists a
    // patcher holds (rectangles, outlet types, cord ends) are one block
    // rather than two. Growing past it moves the atoms to a block of their
    // own; shrinking back within it moves them home.
    t_atom a_inline[4];
};

KIV_STATIC_ASSERT(offsetof(t_atomarray, ac) == 32, "count after the header");
KIV_STATIC_ASSERT(offsetof(t_atomarray, flags) == 48, "flags after the atoms");

// Atoms are 64-bit already; the 64 forms keep old callers working.
typedef t_atom t_atom64;

extern "C" {

// Makes the class (once) and registers it in "nobox".
void atomarray_init(void);
extern t_class* g_atomarray_class;

t_kiv_err atomarray_setindex(t_atomarray* x, long index, t_atom* a);
t_atomarray* atomarray_clone(t_atomarray* x);
void atomarray_free(t_atomarray* x);

// The array as JSON text in a new handle the caller owns.
t_kiv_err atomarray_serializeblob(t_atomarray* x, t_handle* out);
// Replaces the contents by the JSON array in text; the parse result.
t_kiv_err atomarray_deserializeblob(t_atomarray* x, long length, const char* text);

// 1 when any atom was replaced.
long atomarray_replaceargs(t_atomarray* x, long argc, t_atom* argv, char lead, char keepmissing);
long atomarray_replacepoundargs(t_atomarray* x, long argc, t_atom* argv);

t_kiv_err atomarray_getatoms64(t_atomarray* x, long* ac, t_atom64** av);
t_kiv_err atomarray_setatoms64(t_atomarray* x, long ac, t_atom64* av);
void atom_from_atom64(const t_atom64* src, t_atom* dst);
void atom64_from_atom(const t_atom* src, t_atom64* dst);
t_kiv_err atomarray_reset64(t_atomarray* x);

}  // extern "C"
