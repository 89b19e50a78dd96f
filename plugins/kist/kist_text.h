// kist_text.h: the collection's text form, read from text or from the atoms
// of a binary atom file, and written one line per element. Kept apart from
// the object so that the fuzz target can drive the reader alone.
#pragma once

#include "kiv/kernel.h"

extern "C" {

// One element as the reader hands it over: the key atoms it saw (the last
// integer is the index, the last symbol the symbol key) and the data atoms.
typedef struct _kist_parsed {
    char has_index;
    char has_sym;
    t_atom_long index;
    t_symbol* sym;
    long count;
    t_atom* atoms;
} t_kist_parsed;

// Called once per complete element, in order.
typedef void (*t_kist_parsed_fn)(void* arg, const t_kist_parsed* elem);

// Gives the next atom of the source: 1 with an atom, 0 at the end.
typedef short (*t_kist_nextatom_fn)(void* src, t_atom* out);

// Reads elements from an atom source: 0 when the source ended between
// elements, else the 1-based number of the element that was malformed
// (the elements before it have been handed over).
long kist_parse_atoms(t_kist_nextatom_fn next, void* src, t_kist_parsed_fn fn, void* arg);

// The same over text of len bytes, read as the kernel reads message text.
long kist_parse_text(const char* text, long len, t_kist_parsed_fn fn, void* arg);

// Appends one element's line ("KEYS, DATA;" and a carriage return) to a
// growing buffer; 0, or -1 when memory runs out.
typedef struct _kist_textbuf {
    char* text;
    long size;
    long capacity;
} t_kist_textbuf;

long kist_textbuf_line(t_kist_textbuf* b, short flags, t_atom_long index, t_symbol* sym, long count,
                       t_atom* atoms);
void kist_textbuf_free(t_kist_textbuf* b);

}  // extern "C"
