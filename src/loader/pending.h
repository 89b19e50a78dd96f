// pending.h: what the built modules need of the parts of the loader that land
// later; it also gathers the built loader headers for older callers.
#pragma once

#include "kiv/base.h"

#include "loader/loader_internal.h"


// ---- loader: the state of an outermost patcher load ----
extern "C" {
void loader_sethide(long hide);
}  // extern "C"

// ---- collectives: open collectives and their hooks of the file layer ----
#include "loader/xpcoll_internal.h"

// ---- collectives: loading a collective's contents and copying its assets ----
#include "loader/collective_internal.h"
