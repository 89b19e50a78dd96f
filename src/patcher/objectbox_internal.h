// objectbox_internal.h: the object box (class "newobj", alias "newex"), the
// box that makes and holds the object its text names.
#pragma once

#include "kiv/kernel.h"
#include "kiv/jbox.h"

extern "C" {

typedef struct newobj {
    t_jbox b;
    t_jrgba bgcolor;  // attribute "bgcolor"
} t_newobj;

// Registers the box class "newobj" and its alias "newex"; idempotent.
void jnewobj_initclass(void);

void* jnewobj_new(t_symbol* s, long argc, t_atom* argv);
void jnewobj_free(t_newobj* x);
void jnewobj_enter(t_newobj* x);
void jnewobj_pupdate(t_newobj* x);
void jnewobj_jsave(t_newobj* x, t_dictionary* d);

void jnewobj_paint(t_newobj* x, t_object* view);
void jnewobj_getdrawparams(t_newobj* x, t_object* view, t_jboxdrawparams* params);
void jnewobj_preset(t_newobj* x);
void jnewobj_color(t_newobj* x, long n);
long jnewobj_getimage(t_newobj* x);
void jnewobj_setimage(t_newobj* x);
void jnewobj_mousedoubleclick(t_newobj* x, t_object* view, t_pt pt, long modifiers);
void jnewobj_postname(t_newobj* x, t_symbol** name);
void jnewobj_autocompletion(t_newobj* x, t_object** completion);
void jnewobj_drag_newobj_message(t_newobj* x, t_object* drag, long index, void* ignored,
                                 t_symbol* selector);

}  // extern "C"
