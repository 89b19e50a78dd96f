// attr_attrs_internal.h: what the object system's own modules use of
// attributes of attributes beyond the plug-in interface.
#pragma once

#include "kiv/kernel.h"
#include "kiv/attr_access.h"
#include "kiv/attr_attrs.h"

extern "C" {

// The attr-attr's first value as an integer; 0 when there is none.
t_atom_long object_attr_attr_getlong(t_object* x, t_symbol* attrname, t_symbol* attrattrname);
// The attribute's "style" attr-attr, or null.
t_symbol* attr_style_get(t_object* attr);

}  // extern "C"
