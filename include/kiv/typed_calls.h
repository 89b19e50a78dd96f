/* typed_calls.h: sending an object a typed message, calling a method
   function, making an object or setting an attribute, with the atoms built
   from plain values, a value array, format letters, message text, a binbuf
   or another object's value. The return atom may be null. Every atom these
   functions allocate is freed before they return. */
#ifndef KIV_TYPED_CALLS_H
#define KIV_TYPED_CALLS_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

/* typed messages: the result of object_method_typed */
KIV_API t_kiv_err object_method_long(void* x, t_symbol* s, t_atom_long number, t_atom* rv);
KIV_API t_kiv_err object_method_char(void* x, t_symbol* s, unsigned char c, t_atom* rv);
KIV_API t_kiv_err object_method_float(void* x, t_symbol* s, float f, t_atom* rv);
KIV_API t_kiv_err object_method_double(void* x, t_symbol* s, double d, t_atom* rv);
KIV_API t_kiv_err object_method_sym(void* x, t_symbol* s, t_symbol* sym, t_atom* rv);
KIV_API t_kiv_err object_method_obj(void* x, t_symbol* s, t_object* obj, t_atom* rv);
KIV_API t_kiv_err object_method_long_array(void* x, t_symbol* s, long ac, t_atom_long* values,
                                           t_atom* rv);
KIV_API t_kiv_err object_method_char_array(void* x, t_symbol* s, long ac, unsigned char* values,
                                           t_atom* rv);
KIV_API t_kiv_err object_method_float_array(void* x, t_symbol* s, long ac, float* values,
                                            t_atom* rv);
KIV_API t_kiv_err object_method_double_array(void* x, t_symbol* s, long ac, double* values,
                                             t_atom* rv);
KIV_API t_kiv_err object_method_sym_array(void* x, t_symbol* s, long ac, t_symbol** values,
                                          t_atom* rv);
KIV_API t_kiv_err object_method_obj_array(void* x, t_symbol* s, long ac, t_object** values,
                                          t_atom* rv);
KIV_API t_kiv_err object_method_format(void* x, t_symbol* s, t_atom* rv, const char* fmt, ...);
KIV_API t_kiv_err object_method_parse(void* x, t_symbol* s, const char* parsestr, t_atom* rv);
KIV_API t_kiv_err object_method_binbuf(void* x, t_symbol* s, void* buf, t_atom* rv);
KIV_API t_kiv_err object_method_objval(void* x, t_symbol* s, t_object* valueowner, t_atom* rv);
KIV_API t_kiv_err object_method_attrval(void* x, t_symbol* s, t_symbol* attrname,
                                        t_object* valueowner, t_atom* rv);

/* direct calls of a method function m(x, s, ac, av, rv): its result, or -2
   when m is null */
KIV_API t_kiv_err call_method_typed(method m, void* x, t_symbol* s, long ac, t_atom* av,
                                    t_atom* rv);
KIV_API t_kiv_err call_method_long(method m, void* x, t_symbol* s, t_atom_long number,
                                   t_atom* rv);
KIV_API t_kiv_err call_method_char(method m, void* x, t_symbol* s, unsigned char c, t_atom* rv);
KIV_API t_kiv_err call_method_float(method m, void* x, t_symbol* s, float f, t_atom* rv);
KIV_API t_kiv_err call_method_double(method m, void* x, t_symbol* s, double d, t_atom* rv);
KIV_API t_kiv_err call_method_sym(method m, void* x, t_symbol* s, t_symbol* sym, t_atom* rv);
KIV_API t_kiv_err call_method_obj(method m, void* x, t_symbol* s, t_object* obj, t_atom* rv);
KIV_API t_kiv_err call_method_long_array(method m, void* x, t_symbol* s, long ac,
                                         t_atom_long* values, t_atom* rv);
KIV_API t_kiv_err call_method_char_array(method m, void* x, t_symbol* s, long ac,
                                         unsigned char* values, t_atom* rv);
KIV_API t_kiv_err call_method_float_array(method m, void* x, t_symbol* s, long ac, float* values,
                                          t_atom* rv);
KIV_API t_kiv_err call_method_double_array(method m, void* x, t_symbol* s, long ac,
                                           double* values, t_atom* rv);
KIV_API t_kiv_err call_method_sym_array(method m, void* x, t_symbol* s, long ac,
                                        t_symbol** values, t_atom* rv);
KIV_API t_kiv_err call_method_obj_array(method m, void* x, t_symbol* s, long ac,
                                        t_object** values, t_atom* rv);
KIV_API t_kiv_err call_method_format(method m, void* x, t_symbol* s, t_atom* rv,
                                     const char* fmt, ...);
KIV_API t_kiv_err call_method_parse(method m, void* x, t_symbol* s, const char* parsestr,
                                    t_atom* rv);
KIV_API t_kiv_err call_method_binbuf(method m, void* x, t_symbol* s, void* buf, t_atom* rv);
KIV_API t_kiv_err call_method_objval(method m, void* x, t_symbol* s, t_object* valueowner,
                                     t_atom* rv);
KIV_API t_kiv_err call_method_attrval(method m, void* x, t_symbol* s, t_symbol* attrname,
                                      t_object* valueowner, t_atom* rv);

/* making an object: the new object, or null */
KIV_API void* object_new_format(t_symbol* name_space, t_symbol* classname, const char* fmt, ...);
KIV_API void* object_new_parse(t_symbol* name_space, t_symbol* classname, const char* parsestr);
KIV_API void* object_new_binbuf(t_symbol* name_space, t_symbol* classname, void* buf);
KIV_API void* object_new_objval(t_symbol* name_space, t_symbol* classname, t_object* valueowner);
KIV_API void* object_new_attrval(t_symbol* name_space, t_symbol* classname, t_symbol* attrname,
                                 t_object* valueowner);

/* setting an attribute: the result of object_attr_setvalueof */
KIV_API t_kiv_err object_attr_setformat(void* x, t_symbol* attrname, const char* fmt, ...);
KIV_API t_kiv_err object_attr_setparse(void* x, t_symbol* attrname, const char* parsestr);
KIV_API t_kiv_err object_attr_setbinbuf(void* x, t_symbol* attrname, void* buf);
KIV_API t_kiv_err object_attr_setobjval(void* x, t_symbol* attrname, t_object* valueowner);
KIV_API t_kiv_err object_attr_setattrval(void* x, t_symbol* attrname, t_symbol* valueattrname,
                                         t_object* valueowner);

/* Replaces the placeholders (lead character and a digit) in the caller's
   atoms by the arguments of the object's patcher: -1 when the object has no
   patcher, else 0. */
KIV_API t_kiv_err object_replaceargs(void* x, long argc, t_atom* argv, char match,
                                     char keepmissing);

KIV_EXTERN_C_END

#endif
