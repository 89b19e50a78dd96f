/* attr_attrs.h: attributes made from value sources, attributes of
   attributes, the frozen, disabled and invisible states of an object's
   attributes, and the command tables of classes. */
#ifndef KIV_ATTR_ATTRS_H
#define KIV_ATTR_ATTRS_H

#include "kiv/classes.h"

KIV_EXTERN_C_BEGIN

/* value-holding attributes set from a value source; null when one cannot be
   made */
KIV_API t_object* attribute_new_atoms(const char* attrname, t_symbol* type, long flags, long ac,
                                      t_atom* av);
KIV_API t_object* attribute_new_format(const char* attrname, t_symbol* type, long flags,
                                       const char* fmt, ...);
KIV_API t_object* attribute_new_parse(const char* attrname, t_symbol* type, long flags,
                                      const char* parsestr);
KIV_API t_object* attribute_new_binbuf(const char* attrname, t_symbol* type, long flags,
                                       void* buf);
KIV_API t_object* attribute_new_objval(const char* attrname, t_symbol* type, long flags,
                                       t_object* obj);
KIV_API t_object* attribute_new_attrval(const char* attrname, t_symbol* type, long flags,
                                        t_symbol* attrname2, t_object* obj);

/* making and adding them; 0, or -1 when the attribute cannot be made or the
   target attribute does not exist */
KIV_API t_kiv_err object_addattr_atoms(t_object* x, const char* attrname, const char* type,
                                       long flags, long ac, t_atom* av);
KIV_API t_kiv_err object_addattr_parse(t_object* x, const char* attrname, const char* type,
                                       long flags, const char* parsestr);
KIV_API t_kiv_err object_addattr_format(t_object* x, const char* attrname, const char* type,
                                        long flags, const char* fmt, ...);
KIV_API t_kiv_err class_addattr_atoms(t_class* c, const char* attrname, const char* type,
                                      long flags, long ac, t_atom* av);
KIV_API t_kiv_err class_addattr_parse(t_class* c, const char* attrname, const char* type,
                                      long flags, const char* parsestr);
KIV_API t_kiv_err class_addattr_format(t_class* c, const char* attrname, const char* type,
                                       long flags, const char* fmt, ...);

KIV_API t_kiv_err object_attr_addattr(t_object* x, t_symbol* attrname, t_object* attr);
KIV_API t_kiv_err object_attr_addattr_atoms(t_object* x, const char* attrname,
                                            const char* attrattrname, const char* type,
                                            long flags, long ac, t_atom* av);
KIV_API t_kiv_err object_attr_addattr_parse(t_object* x, const char* attrname,
                                            const char* attrattrname, const char* type,
                                            long flags, const char* parsestr);
KIV_API t_kiv_err object_attr_addattr_format(t_object* x, const char* attrname,
                                             const char* attrattrname, const char* type,
                                             long flags, const char* fmt, ...);
KIV_API t_kiv_err class_attr_addattr(t_class* c, t_symbol* attrname, t_object* attr);
KIV_API t_kiv_err class_attr_addattr_atoms(t_class* c, const char* attrname,
                                           const char* attrattrname, const char* type,
                                           long flags, long ac, t_atom* av);
KIV_API t_kiv_err class_attr_addattr_parse(t_class* c, const char* attrname,
                                           const char* attrattrname, const char* type,
                                           long flags, const char* parsestr);
KIV_API t_kiv_err class_attr_addattr_format(t_class* c, const char* attrname,
                                            const char* attrattrname, const char* type,
                                            long flags, const char* fmt, ...);

/* reading and writing attributes of attributes */
KIV_API t_object* object_attr_attr_get(t_object* x, t_symbol* attrname, t_symbol* attrattrname);
KIV_API t_kiv_err object_attr_attr_getvalueof(t_object* x, t_symbol* attrname,
                                              t_symbol* attrattrname, long* argc,
                                              t_atom** argv);
KIV_API t_kiv_err object_attr_attr_setvalueof(t_object* x, t_symbol* attrname,
                                              t_symbol* attrattrname, long argc, t_atom* argv);
KIV_API t_object* class_attr_attr_get(t_class* c, t_symbol* attrname, t_symbol* attrattrname);
KIV_API t_kiv_err class_attr_attr_getvalueof(t_class* c, t_symbol* attrname,
                                             t_symbol* attrattrname, long* argc, t_atom** argv);
KIV_API t_kiv_err class_attr_attr_setvalueof(t_class* c, t_symbol* attrname,
                                             t_symbol* attrattrname, long argc, t_atom* argv);
KIV_API t_kiv_err object_attr_enforcelocal(t_object* x, t_symbol* attrname);

/* frozen, disabled and invisible */
KIV_API t_kiv_err object_attr_freeze(t_object* x, t_symbol* attrname, long freeze);
KIV_API t_kiv_err object_attr_getvalueof_frozen(t_object* x, t_symbol* attrname,
                                                long frozenonly, long* argc, t_atom** argv);
KIV_API t_kiv_err object_attr_copyfrozenvalue(t_object* x, t_symbol* attrname);
KIV_API t_kiv_err object_attr_setdisabled(t_object* x, t_symbol* attrname, long disable);
KIV_API long object_attr_getdisabled(t_object* x, t_symbol* attrname);
KIV_API t_kiv_err object_attr_setinvisible(t_object* x, t_symbol* attrname, long invisible);

/* An attribute's value as text, newly allocated even when empty (no value):
   the caller frees it with sysmem_freeptr. *length is its length without
   the terminator. With frozen set, the frozen value is told. 0, or -1 for a
   missing object, name or out-argument. */
KIV_API t_kiv_err object_attr_gettext(t_object* x, t_symbol* attrname, long* length,
                                      char** text);
KIV_API t_kiv_err object_attr_gettext_frozen(t_object* x, t_symbol* attrname, long frozen,
                                             long* length, char** text);

/* commands: a command is called (object, name, count, atoms, return atom) and
   answers long; an enabler (object, name) */
KIV_API void* class_addcommand(t_class* c, method cmd, method enabler, method handler,
                               const char* message);
KIV_API t_kiv_err object_getcommand(t_object* x, t_symbol* command, method* cmd);
KIV_API t_kiv_err object_getenabler(t_object* x, t_symbol* command, method* enabler);
KIV_API t_kiv_err object_handlecommand(t_object* x, t_symbol* s, long argc, t_atom* argv,
                                       t_atom* rv);
KIV_API long object_commandenabled(t_object* x, t_symbol* s);

KIV_EXTERN_C_END

#endif
