/* object_attributes.h: attributes of classes and objects: adding them,
   finding them by name, reaching them by message, reading and setting their
   values, and the value protocol of parameters and presets. */
#ifndef KIV_OBJECT_ATTRIBUTES_H
#define KIV_OBJECT_ATTRIBUTES_H

#include "kiv/classes.h"

KIV_EXTERN_C_BEGIN

struct _hashtab;

/* class attributes */
KIV_API t_kiv_err class_addattr(t_class* c, t_object* attr);
KIV_API t_object* class_attr_get(t_class* c, t_symbol* attrname);
KIV_API method class_attr_method(t_class* c, t_symbol* methodname, void** attr, long* get);
KIV_API t_kiv_err class_buildprototype(t_class* c);
KIV_API t_kiv_err class_dumpout_wrap(t_class* c);

/* finding an object's attributes */
KIV_API t_object* object_attr_get(void* x, t_symbol* attrname);
KIV_API t_kiv_err object_attr_getnames(void* x, long* argc, t_symbol*** argv);
KIV_API method object_attr_method(t_object* x, t_symbol* methodname, void** attr, long* get);
KIV_API long object_attr_usercanget(void* x, t_symbol* attrname);
KIV_API long object_attr_usercanset(void* x, t_symbol* attrname);

/* values, by name and by message */
KIV_API t_kiv_err object_attr_getvalueof(void* x, t_symbol* attrname, long* argc, t_atom** argv);
KIV_API t_kiv_err object_attr_setvalueof(void* x, t_symbol* attrname, long argc, t_atom* argv);
KIV_API t_kiv_err object_attr_touch(void* x, t_symbol* attrname);
KIV_API t_kiv_err object_attr_touch_parse(void* x, const char* attrnames);
KIV_API void object_attr_getdump(void* x, t_symbol* s, long argc, t_atom* argv);
KIV_API t_kiv_err attr_typedfun_set(void* x, t_object* attr, long argc, t_atom* argv);

/* object-local attributes */
KIV_API t_kiv_err object_addattr(void* x, t_object* attr);
KIV_API t_kiv_err object_deleteattr(void* x, t_symbol* attrname);
KIV_API t_kiv_err object_chuckattr(void* x, t_symbol* attrname);
KIV_API t_kiv_err object_attrhash_apply(t_object* x, struct _hashtab* attrs);

/* the value protocol */
KIV_API t_kiv_err object_getvalueof(void* x, long* ac, t_atom** av);
KIV_API t_kiv_err object_setvalueof(void* x, long ac, t_atom* av);
KIV_API t_kiv_err object_getvalueof_ext(void* x, long* ac, t_atom** av, void* extra);
KIV_API t_kiv_err object_setvalueof_ext(void* x, long ac, t_atom* av, void* extra);

KIV_EXTERN_C_END

#endif
