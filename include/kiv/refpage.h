/* refpage.h: the class reference data that plug-ins may ask for: whether a
   method is hidden from documentation or documents a group, and a class's
   reference dictionary, of which this edition has none (null). */
#ifndef KIV_REFPAGE_H
#define KIV_REFPAGE_H

#include "kiv/base.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"

KIV_EXTERN_C_BEGIN

/* Non-zero when the method object marks the method undocumented or
   obsolete, or names the object's help name among its "undocumentedfor". */
KIV_API long object_refpage_method_is_undocumented(t_object* x, t_object* method_object);
/* Non-zero when the method object's "groupreference" is; the class is not
   consulted. */
KIV_API long object_refpage_method_is_groupreference(t_class* c, t_object* method_object);
/* The class-info dictionary of an object or of a class name: always null. */
KIV_API t_dictionary* object_refpage_get_class_info(t_object* x);
KIV_API t_dictionary* object_refpage_get_class_info_fromclassname(t_symbol* classname);

KIV_EXTERN_C_END

#endif
