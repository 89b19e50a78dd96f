/* parameters.h: what the user-interface classes ask of the parameter and
   preset system: colour roles for their colour attributes and the records
   they add to a preset being stored. */
#ifndef KIV_PARAMETERS_H
#define KIV_PARAMETERS_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

/* Ties the class's colour attribute to a colour role ("control_bg",
   "control_fg" ...) and publishes the attribute's object default, named
   "class_attr". A role known to the colour styles sets the default to its
   colour; an unknown one leaves the default as it is. */
KIV_API void class_parameter_register_default_color(t_class* c, t_symbol* attrname,
                                                     t_symbol* role);
/* The colour of a role: the host's when it sent one, else the role's
   built-in colour; -1 for a role that is neither (only alpha is set, to 1).
   The object is not used. */
KIV_API t_kiv_err object_parameter_color_get(struct object* x, t_symbol* role,
                                             struct _jrgba* color);
/* While a preset is being stored (an object is bound to "_preset"), appends
   the record: the object, its class name, "int" and the value. */
KIV_API void preset_int(struct object* x, long n);
/* The same with "set". */
KIV_API void preset_set(struct object* x, long n);
/* While a preset is being stored, appends one record made from the values by
   the format letters: 'o' object, 's' symbol, 'l' long; any other letter
   ends the record. */
KIV_API void preset_store(const char* fmt, ...);

KIV_EXTERN_C_END

#endif
