// nomain_bundle.cpp: an external that loads but has no entry point.

#include "kiv/kernel.h"

extern "C" KIV_API int nomain_answer(void) { return 42; }
