// pending.h: what the built object-system modules need of modules that land
// later. src/object/pending.cpp holds them until then.
#pragma once

#include "kiv/kernel.h"

// ---- the version check of factory externals (loader) ----
extern "C" {
// 0 when the file is no factory external or its version is the
// application's; 1 newer, -1 older (posting when post is set). No file is
// marked as a factory external yet, so always 0.
short classfilename_verify_version(const char* filename, short path, const char* classname,
                                   long post);
}  // extern "C"
// ---- the regular-expression class (start-up sequence) ----
extern "C" {
// Registers the regular-expression class: not built yet.
void kivpcre_init(void);
}  // extern "C"
