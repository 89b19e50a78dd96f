// pending.cpp: stands in for the loader until it is built: nothing loads.

#include "loader/pending.h"

extern "C" short external_load(const char*, short, t_symbol*) { return -1; }

// ---- creation table ----
extern "C" void* newload(t_symbol*, long, t_atom*) { return nullptr; }
