// string_object_internal.h: the string object's record and what the object
// system's own modules use of it beyond the plug-in interface.
#pragma once

#include "kiv/kernel.h"
#include "kiv/string_object.h"

struct _string {
    t_object s_obj;
    char* s_text;        // a sysmem_newptr block or s_short, null for a string made without text
    t_atom_long s_size;  // bytes allocated for the text
    // Past the published fields: a short text lives here, in the object's
    // own block (s_text then points at it), so that most strings a patcher
    // holds are one block rather than two. Its size still reads as the
    // text's length and one.
    char s_short[16];
};

KIV_STATIC_ASSERT(offsetof(t_string, s_text) == 32, "text after the header");
KIV_STATIC_ASSERT(offsetof(t_string, s_size) == 40, "capacity after the text");

extern "C" {

// Makes the class (once) and registers it in "nobox".
void string_initclass(void);
extern t_class* g_string_class;

// Takes ownership of the zero-terminated sysmem block.
void string_setptr(t_string* x, char* text);
t_kiv_err string_getvaluetext(t_string* x, long* textsize, char** text);
t_kiv_err string_setvaluetext(t_string* x, const char* text);
t_kiv_err string_setvalueof(t_string* x, long ac, t_atom* av);
t_kiv_err string_getvalueof(t_string* x, long* ac, t_atom** av);
t_string* string_clone(t_string* x);
t_kiv_err string_serializeblob(t_string* x, t_handle* out);
t_kiv_err string_deserializeblob(t_string* x, long length, const char* bytes);
void string_free(t_string* x);

}  // extern "C"
