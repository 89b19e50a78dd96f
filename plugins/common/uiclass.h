// uiclass.h: what every user-interface class of the plug-ins does the same
// way: its colour attributes, the hidden box colour, methods kept for old
// patchers, the "color" notification, the single value it hands to presets
// and parameters, and the rectangle its old arguments give.
#pragma once

#include "kiv/kernel.h"

// A colour attribute over four doubles at the offset: repaints, saved,
// edited as "rgba", labelled, with its default published as an object default
// (the text holds four numbers, red to alpha).
void uiclass_attr_rgba(t_class* c, const char* name, long offset, const char* label,
                       const char* defaultvalue);

// Every attribute added until uiclass_category_end goes in the inspector's
// group of that label (translated).
void uiclass_category_begin(t_class* c, const char* label);
void uiclass_category_end(t_class* c);

// The old name of a colour attribute as an invisible clone taking three
// integers 0 to 255 into the attribute it aliases.
void uiclass_attr_rgb_alias(t_class* c, const char* oldname, const char* colorname);

// The box base's "color" stays settable by message but is neither shown nor
// saved.
void uiclass_hide_color(t_class* c);

// Marks a method kept for old patchers, "undocumented" or "obsolete".
void uiclass_mark_method(t_class* c, const char* name, const char* mark);

// The notification every class passes on: a change of "color" becomes a
// change of the class's main colour attribute; then the box base repaints and
// forwards.
void* uiclass_notify(t_jbox* b, t_symbol* s, t_symbol* msg, void* sender, void* data,
                     t_symbol* maincolor);

// "getvalueof" of a single value: allocates the atom when the caller passed
// none; nothing without the pointers.
t_kiv_err uiclass_getvalueof_long(long value, long* ac, t_atom** av);
t_kiv_err uiclass_getvalueof_float(double value, long* ac, t_atom** av);

// The box dictionary's "patching_rect" from old-format arguments.
void uiclass_set_patching_rect(t_dictionary* d, double x, double y, double width, double height);
