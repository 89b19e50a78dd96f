// parameter_system.h: what the rest of the library calls of the parameter
// system: its start-up and shutdown, the colour roles, the settings a new instance keeps, the patcher's hub
// and the host questions the patcher and view ask.
#pragma once

#include "kiv/kernel.h"
#include "kiv/parameter.h"

extern "C" {

// The object system's start-up: the companion and hub classes, the labels
// and the test class; once.
void* parameter_init(void);
// Allocation of an instance of a parameter-capable class: keeps its saved
// settings for the companion.
t_kiv_err object_parameter_alloc(t_object* x);
// The patcher's hub, made with its name tables when create is set; null
// without one.
t_object* parameter_get_hub_for_patcher(t_object* patcher, long create);
// The hub of the object's top-level patcher; never made here.
t_object* object_parameter_get_hub(t_object* x);
// The host edition 9 marker is bound to 1.
long param_host_is_navo9(void);
// The calling thread is loading a patcher or a class.
long object_parameter_isloading(void);

// The host device's part of a box's context menu. The count, and what the
// device hands out: its item texts and enabled flags (one each, new blocks
// the caller frees) and a second array the caller frees too. Only an
// automated parameter of a plugged patcher has items.
t_kiv_err object_parameter_getcontextmenuitems(t_object* x, long* count, t_symbol*** items,
                                               void** second, char** flags);
// Carries out item n (from 0) of those.
void object_parameter_contextaction(t_object* x, long item);
// Help texts for the host's kernel object: shown with a flag, else cleared.
void object_parameter_clue_writetext(const char* flag, const char* first, const char* second);
void object_parameter_clue_clear(void);
// A box selected: a box that is not an automated parameter selects the
// device.
void object_parameter_box_selected(t_object* box);
// The setting name of an info index; the empty symbol for others.
t_symbol* object_parameter_type2symbol(long index);
// Posts the names of the object's name table ("name %ld: %s").
void object_parameter_getnames(t_object* x);

// The object system's shutdown: releases the colour roles' table, list and
// registrations; the singleton and its defaults object stay.
void parameter_free(void);
// The colour-role singleton, "param_global", made when needed; its class is
// registered by param_global_init, which parameter_init calls.
t_object* param_global_getinstance(void);
void param_global_init(void);
// The role last tied to the class's attribute; null when none is.
t_symbol* class_parameter_default_color_role(t_class* c, t_symbol* attrname);

}  // extern "C"
