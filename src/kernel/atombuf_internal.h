// atombuf_internal.h: the atombuf calls kept inside the kernel.
#pragma once

#include "kiv/atombuf.h"

extern "C" {

// As atombuf_text and atombuf_totext with parse flags; the object box uses 3
// so its commas and semicolons stay inside symbols.
void atombuf_text_flags(t_atombuf** x, char** text, long size, long flags);
short atombuf_totext_flags(t_atombuf* x, char** text, long* size, long flags);
short atombuf_replaceargs(t_atombuf* x, long argc, t_atom* argv, char lead, char keepmissing);
// A new atombuf of the binbuf's atoms from the cursor to the end; skip atoms
// lie before the cursor.
t_atombuf* atombuf_frombinbuf(void* b, long typeoffset, long valueoffset, long skip);
// The long atoms after a leading symbol s as 64-bit integers in a new handle:
// 0, 1 when the atoms do not begin with s, -1 when memory runs out.
long atombuf_gethandle(long argc, t_atom* argv, t_handle* h, long* count, t_symbol* s);

}  // extern "C"
