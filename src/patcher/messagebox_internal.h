// messagebox_internal.h: the message box (class "message"), which keeps its
// text as message text and sends it, and the comment box (class "comment"),
// which only keeps and shows its text. Both are box classes of the "box"
// name space built on the box base with a text field.
#pragma once

#include "kiv/kernel.h"
#include "kiv/jbox.h"

extern "C" {

typedef struct _jmessage {
    t_jbox b;
    void* outlet;       // the one outlet, made on the box itself
    t_object* relay;    // receives the first line of the text and passes it out of `outlet`
    char pressed;       // held down by the mouse with the pointer inside: drawn highlighted
} t_jmessage;

typedef struct _jcomment {
    t_jbox b;
} t_jcomment;

// Register the box classes "message" and "comment"; idempotent.
void jmessage_initclass(void);
void jcomment_initclass(void);

void* jmessage_new(t_symbol* s, long argc, t_atom* argv);
void jmessage_free(t_jmessage* x);
// Sends the text with $1 … $9 taken from the atoms (none for bang).
void jmessage_send(t_jmessage* x, long argc, t_atom* argv);
// Replaces the text with the atoms, without sending.
void jmessage_set(t_jmessage* x, t_symbol* s, long argc, t_atom* argv);
// Takes the text typed into the text field as the new message text.
void jmessage_enter(t_jmessage* x);
// Reads old patcher text (x, y, width, font, then the text) into a box entry.
t_kiv_err jmessage_stdargs(t_dictionary* d, t_symbol* s, long argc, t_atom* argv);

void* jcomment_new(t_symbol* s, long argc, t_atom* argv);
void jcomment_free(t_jcomment* x);

// The "comlet" creator of old patcher text: keeps its atoms as the pending
// comment of the next old inlet or outlet box (published through the symbol
// "g_inout_binlet" as a binbuf); makes no object.
void* comlet_new(t_symbol* s, long ac, t_atom* av);

}  // extern "C"
