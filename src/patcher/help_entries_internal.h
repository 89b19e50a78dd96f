// help_entries_internal.h: what tests hear of the help entry points, which
// open nothing in this edition.
#pragma once

extern "C" {

// Hands each name `openrefpage` is asked for to fn (null stops).
void openrefpage_test_listen(void (*fn)(const char* name));

}  // extern "C"
