// atom_text_internal.h: the text form of a single atom.
#pragma once

#include <cstddef>

#include "kiv/message_text.h"

extern "C" {

// Appends the atom's text and one blank to dest, a buffer of size bytes that
// already holds a terminated text; the result is always terminated.
void atom_appendtext(const t_atom* a, char* dest, size_t size);

}  // extern "C"
