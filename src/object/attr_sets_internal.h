// attr_sets_internal.h: attribute sets that many objects share, for the
// object system's own modules and for the rooms that build many objects
// alike (parameters).
#pragma once

#include "kiv/kernel.h"

struct t_attrset;

// ---- for those that build objects alike ----

// The attributes the model holds itself, in their order, as a shared set: an
// equal set made before is answered instead. The model is freed. Null when
// the sets are full; the model is then left as it was.
t_attrset* attrset_take(t_object* model);
// x's attributes fall back on the set after its own and before its class's.
t_kiv_err object_attrset_use(void* x, t_attrset* set);
// object_addattr into x's shared set, which then holds the attribute (or an
// equal one made before, this one being freed); into x's own table when x
// already has one of that name or the sets are full. Notifies "attr_added".
t_kiv_err object_addattr_shared(void* x, t_object* attr);

// ---- for the attribute dispatch ----

// x's set, or null.
t_attrset* object_attrset_get(void* x);
// The set's attribute of that name, or null.
t_object* attrset_lookup(const t_attrset* set, t_symbol* name);
// The set's names in its order, in a new array the caller frees: 0, or -1
// when memory ran out.
t_kiv_err attrset_names(const t_attrset* set, long* count, t_symbol*** names);
// Whether x's set holds the attribute itself (it is not x's own).
bool object_attr_isshared(void* x, t_object* attr);

// What a change to an attribute of x's set did: the set does not hold the
// attribute (nothing happened), it is done (x is in the set that holds the
// change), or the sets are full and x must take its own copy first.
enum class attrset_move { absent, done, own };

// The value of a value-holding attribute of the set. *now: the attribute x
// has after the move.
attrset_move attrset_setvalue(void* x, t_symbol* name, long ac, t_atom* av, t_kiv_err* err,
                              t_object** now);
// An attr-attr's value: -1 in *err, and no move, when there is none.
attrset_move attrset_setattrattr(void* x, t_symbol* name, t_symbol* attrattr, long ac,
                                 t_atom* av, t_kiv_err* err);
// A new attr-attr, taken when x moved.
attrset_move attrset_addattrattr(void* x, t_symbol* name, t_object* attrattr);
// Takes the attribute out of x's view; never answers own (full sets give x
// its own copies of the rest).
attrset_move attrset_delete(void* x, t_symbol* name);
// How many sets there are, for tests and the benchmark's notes.
long attrset_count(void);
// The most sets made before objects take their own copies (below 0: the
// usual bound); answers the previous bound. For tests.
long attrset_limit(long most);
