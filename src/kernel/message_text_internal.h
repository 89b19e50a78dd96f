// message_text_internal.h: the lexer's variants, symbol escaping, float
// writing and the atom utilities the kernel's text writers share.
#pragma once

#include <cstddef>
#include <string>

#include "kiv/message_text.h"

extern "C" {

// Parse flags: commas, semicolons are ordinary characters. Object-box text uses both.
enum { READATOM_COMMA_ORDINARY = 1, READATOM_SEMI_ORDINARY = 2 };
// The token buffer every lexer call is given.
enum { READATOM_BUFSIZE = 32768 };

short readatom_flags(char* buffer, char** text, long* pos, long len, t_atom* out, int flags);
short readatom_new_flags(char* buffer, char** text, long* pos, long len, t_atom* out, int flags);
short readatom_old(char* buffer, char** text, long* pos, long len, t_atom* out);
// Switches readatom_flags to the old rules; returns the previous setting.
long cmdlex_setoldreadatom(long on);

// This thread's scratch buffer of TEXT_SCRATCH_SIZE bytes for one use, made
// on the heap at first use (static thread-local storage would come out of
// every thread's stack); null when memory ran out.
enum { TEXT_SCRATCH_SIZE = READATOM_BUFSIZE + 32 };
enum {
    TEXT_SCRATCH_LEX,
    TEXT_SCRATCH_TOATOMS,
    TEXT_SCRATCH_QUOTE,
    TEXT_SCRATCH_APPEND,
    TEXT_SCRATCH_STRING,
    TEXT_SCRATCH_EVAL,
    // The token buffer of a text read whole into atoms (atombuf_text_flags,
    // binbuf_text).
    TEXT_SCRATCH_READ_TOKEN,
    TEXT_SCRATCH_COUNT
};
char* text_scratch(int slot);

// This thread's batch of TEXT_SCRATCH_ATOMS atoms, which a text read whole
// fills before keeping them; made as text_scratch's buffers are.
enum { TEXT_SCRATCH_ATOMS = 4096 };
t_atom* text_scratch_atoms(void);

// Reads the whole text into atoms; stops at 32,767 atoms, all a short counts.
void text_toatoms(char* text, short* count, t_atom* atoms);
void textToAtoms(char* text, short* count, t_atom* atoms);
short strtoatoms(char* text, short* count, t_atom* atoms);

const char* attostr(unsigned char type, const void* value);
void atomprint(const t_atom* a, char* buffer);

// Escapes a symbol's name so the lexer reads it back as one symbol: 1 when
// out (room for twice the text) got an escaped copy, 0 when none is needed.
long slash_flags(char* out, const char* text, long flags);
long slash(char* out, const char* text);
// Wraps the text in double quotes when the lexer would otherwise split it or
// read a number; the buffer needs room for two more characters (at most
// 32,768 bytes are written).
void requote(char* text);
void unslash(t_symbol** s);
void dollarprocess(const char* name, t_atom* a);
void dollarprocess2(const char* name, t_atom* a);

// Float writing: text is "%f" output, integer the value truncated to zero.
void eatzeros(char* text, long integer);
// 1 when the fraction was dropped and the integer part must move away from zero.
long correctfloat(char* fraction);
void incrementintegerpart(char* text, long step);
// "%f" in the C locale with eatzeros applied: the kernel's written float.
void float_totext(double value, char* out, size_t size);

t_atom_long atom_toint(const t_atom* a);
double atom_tofloat(const t_atom* a);
short atom_equal(const t_atom* a, const t_atom* b);
long copyatoms(long count, const t_atom* src, long* capacity, t_atom** dst);
short atom_replacearg(t_atom* a, long argc, const t_atom* argv, char lead, char keepmissing,
                      char keepold);

}  // extern "C"

// Message text of an atom list as binbufs and atombufs write it: blanks
// between atoms, none before ";" or "," and none after ";", which ends its
// line with a carriage return.
struct t_message_writer {
    std::string out;
    bool first = true;
    bool aftersemi = false;
};

// Appends one atom (null for an atom of unknown type, written "???"),
// escaping symbols by the lexer flags.
void message_writer_add(t_message_writer* w, const t_atom* a, long flags);
