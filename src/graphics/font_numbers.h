// font_numbers.h: old font numbers and font substitution. Old patchers name
// fonts by number and size in old units; some of their fonts need a
// substitute. Both tables are filled at start-up and kept until exit.
#pragma once

#include "kiv/base.h"

extern "C" {
void fontinfo_init(void);
void fontmap_init(void);

// Enters a number and its name (both lookups), overwriting earlier entries.
long fontinfo_add(long number, t_symbol* name);
// The name of an old font number (taken as 16 bits); "Arial" when the table
// has none, since no system font is looked up by old number here.
KIV_API t_symbol* fontinfo_getname(long number);
// The number of a font name, ignoring the case of ASCII letters; -1 when the
// table has none.
KIV_API long fontinfo_getnumber(t_symbol* name);
// An old font size in points: the size times the import font scale.
KIV_API double fontinfo_getsize(long size);
KIV_API long fontinfo_getencoding(void);
// The "checkencoding" preference: whether old texts are to be converted.
KIV_API long fontinfo_prefcheckencoding(void);

// Old-encoded text (a classic text-encoding number) to a new zero-ended
// UTF-8 buffer in *out, freed with sysmem_freeptr. 0, or -8783 when some
// byte had no mapping and became U+FFFD; any other status posts an error on
// the object and leaves *out unset.
KIV_API long fontinfo_convert(t_object* x, const char* text, long length, long encoding,
                              char** out);
// UTF-8 text that was decoded as MacRoman but was really in the encoding:
// back to MacRoman bytes, then converted as fontinfo_convert does; -1 when
// the text has characters MacRoman lacks.
long fontinfo_reconvert(t_object* x, const char* text, long length, long encoding, char** out);
// The same on the text of a handle, which gets the result on success.
KIV_API long fontinfo_reconverthandle(t_object* x, t_handle h, long encoding);
long fontinfo_makefile(t_symbol* name);
long fontinfo_makecode(t_symbol* name);

// Substitution: the first record for a source gets the new substitute, else
// one is appended; the save list always appends.
void fontmap_add(t_symbol* source, t_symbol* substitute);
void fontmap_addgeneric(t_symbol* source, t_symbol* substitute);
void fontmap_addsave(t_symbol* source, t_symbol* substitute);
void fontmap_addsavegeneric(t_symbol* source, t_symbol* substitute);
// The substitute of the first record whose source is the very symbol, with
// the flag 1; else the name itself with the flag 0.
KIV_API t_symbol* fontmap_getmapping(t_symbol* name, char* mapped);
KIV_API t_symbol* fontmap_getsavemapping(t_symbol* name);

// The application object's messages (its object comes first).
void fontinfo_msg(void* kiv, long number, t_symbol* name);
void fontinfomake_msg(void* kiv, t_symbol* name);
void fontmap_msg(void* kiv, t_symbol* source, t_symbol* substitute);
void genericfontmap_msg(void* kiv, t_symbol* source, t_symbol* substitute);
void savefontmap_msg(void* kiv, t_symbol* source, t_symbol* substitute);
void genericsavefontmap_msg(void* kiv, t_symbol* source, t_symbol* substitute);
}  // extern "C"
