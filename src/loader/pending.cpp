// pending.cpp: stands in for the loader until it is built: nothing loads.

#include "loader/pending.h"

extern "C" short external_load(const char*, short, t_symbol*) { return -1; }
