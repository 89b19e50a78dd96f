// pending.cpp: stands in for what the object system needs of modules that
// land later.

#include "object/pending.h"

// ---- the version check of factory externals (loader) ----
extern "C" short classfilename_verify_version(const char*, short, const char*, long) { return 0; }

// ---- the regular-expression class (start-up sequence) ----
extern "C" void kivpcre_init(void) {}
