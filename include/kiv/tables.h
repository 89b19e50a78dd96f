/* tables.h: named integer tables, as the expression language and plug-ins
   reach them. The table objects themselves (class "tabledata") come from
   outside; only their data and their change notice are reached here. A
   table object answers "gettabhandle" (no arguments, the handle as the
   result) and "getsize" (no arguments, the count as the result). */
#ifndef KIV_TABLES_H
#define KIV_TABLES_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

/* The data of the table bound to name: its handle (an array of 64-bit
   integers) into *handle and its number of values into *size. 0 when name
   names a table, -1 otherwise; the outputs are then left untouched. */
KIV_API short table_get(t_symbol* name, t_atom_long*** handle, long* size);

/* Tells the clients of the table bound to name that its values changed
   ("modified"): 0 when name names a table, -1 otherwise. */
KIV_API short table_dirty(t_symbol* name);

/* The old way to turn loaded table data into a table object. It makes
   none and answers null; the handle stays the caller's. */
KIV_API void* tabfromhandle(t_handle handle, long size);

KIV_EXTERN_C_END

#endif
