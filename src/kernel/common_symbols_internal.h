// common_symbols_internal.h: the common symbols table as the kernel builds
// and reads it.
#pragma once

#include "kiv/common_symbols.h"

extern "C" {

// The table once built; null before.
extern t_common_symbols_table* common_symbols;

// Builds the table unless it exists; the symbol table's start-up ends with it.
void common_symbols_init(void);

}  // extern "C"
