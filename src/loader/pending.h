// pending.h: what the built modules need of the loader before it is built.
#pragma once

#include "kiv/base.h"

extern "C" {

// Loads an external-object file and runs its main: 0 on success.
short external_load(const char* filename, short path, t_symbol* objectname);

}  // extern "C"
