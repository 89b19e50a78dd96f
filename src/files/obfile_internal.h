// obfile_internal.h: the start-up of the "obfile" class, which the object
// system's set-up calls, and its byte-to-symbol table.
#pragma once

#include "kiv/base.h"

extern "C" {

// Registers "obfile" in the "nobox" name space and makes its tables; once.
void obfile_init(void);
// The one-character symbol of a byte (the empty symbol for 0), and back.
t_symbol* byte2symchar(unsigned char c);
unsigned char symchar2byte(t_symbol* s);

}  // extern "C"
