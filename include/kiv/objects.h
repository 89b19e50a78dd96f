/* objects.h: making, dispatching to and freeing objects, and the extended
   object header (obex) that carries named entries for any object. */
#ifndef KIV_OBJECTS_H
#define KIV_OBJECTS_H

#include "kiv/classes.h"

/* Gives C linkage to the calls that work on objects at run time, with classes, methods and stored
   entries named by symbols instead of C++ types. A message can take three forms: variable
   arguments, eight pointer words in the _imp variants, or a counted array of atoms. Stores and
   lookups on an object return an error code, so what a lookup finds comes back through a pointer
   argument. */
KIV_EXTERN_C_BEGIN

struct _dictionary;
/* Declared at file scope because in C a struct tag first named inside a parameter list belongs to
   that prototype alone, and callers' pointers would then not match. */
struct _hashtab;

/* creating */
KIV_API void* object_alloc(t_class* c);
/* Variable arguments carry no types, so a null pointer argument needs a cast: a bare 0 is passed
   as an int. */
KIV_API void* object_new(t_symbol* name_space, t_symbol* classname, ...);
KIV_API void* object_new_imp(void* name_space, void* classname, void* p1, void* p2,
                             void* p3, void* p4, void* p5, void* p6, void* p7, void* p8);
KIV_API void* object_new_typed(t_symbol* name_space, t_symbol* classname, long ac,
                               t_atom* av);
KIV_API struct _dictionary* object_dictionaryarg(long ac, t_atom* av);
KIV_API struct _dictionary* object_dictionary_fromnewargs(t_object* patcher, t_class* c,
                                                          long argc, t_atom* argv,
                                                          long flags, char* owned);
KIV_API struct _dictionary* class_cloneprototype(t_class* c);
KIV_API t_object* object_clone(t_object* x);
KIV_API t_object* object_clone_generic(t_object* x);
KIV_API long object_clonable(t_object* x);

/* freeing */
KIV_API t_kiv_err object_free(void* x);
KIV_API t_kiv_err object_release(t_object* x);

/* dispatch by selector, with word arguments (never floats) */
KIV_API void* object_method(void* x, t_symbol* s, ...);
KIV_API void* object_method_imp(void* x, void* sym, void* p1, void* p2, void* p3,
                                void* p4, void* p5, void* p6, void* p7, void* p8);
/* The plain method type hides the real parameters, so cast the result to the function's true
   signature before calling it. */
KIV_API method object_getmethod(void* x, t_symbol* s);
KIV_API void* object_method_direct_getobject(t_object* x, t_symbol* sym);
KIV_API method object_method_direct_getmethod(t_object* x, t_symbol* sym);
/* Arguments are counted atoms instead of raw words, so floats can be passed here. The return value
   is an error code, which leaves rv to carry the method's result. */
KIV_API t_kiv_err object_method_typed(void* x, t_symbol* s, long ac, t_atom* av,
                                      t_atom* rv);
KIV_API t_kiv_err object_method_typedfun(void* x, t_messlist* m, t_symbol* s, long ac,
                                         t_atom* av, t_atom* rv);
KIV_API void* object_this_method(void* x, t_symbol* s, ...);
KIV_API void* object_this_method_imp(void* x, void* sym, void* p1, void* p2, void* p3,
                                     void* p4, void* p5, void* p6, void* p7, void* p8);
KIV_API void* object_super_method(void* x, t_symbol* s, ...);
KIV_API void* object_super_method_imp(void* x, void* sym, void* p1, void* p2, void* p3,
                                      void* p4, void* p5, void* p6, void* p7, void* p8);

/* class of an object */
KIV_API t_class* object_class(void* x);
KIV_API t_symbol* object_classname(void* x);
KIV_API long object_classname_compare(void* x, t_symbol* name);
KIV_API t_symbol* object_namespace(t_object* x);
KIV_API void object_zero(void* x);

/* posting for an object from any thread; the text is never a format */
KIV_API void post_sym(void* x, t_symbol* s);
KIV_API void error_sym(void* x, t_symbol* s);

/* No comparison function is passed in, and only an error code is returned, so the sorted order can
   reach the caller only through av itself. */
KIV_API t_kiv_err symbolarray_sort(long ac, t_symbol** av);

/* the extended header */
KIV_API struct _hashtab* object_obex_get(void* x);
KIV_API t_kiv_err object_obex_set(void* x, struct _hashtab* obex);
KIV_API struct _hashtab* object_obex_enforce(void* x);
KIV_API t_kiv_err object_obex_lookup(void* x, t_symbol* key, t_object** value);
KIV_API t_kiv_err object_obex_lookupsym(void* x, t_symbol* key, t_symbol** value);
/* Pass the address of a full t_atom_long: writing through a pointer to a narrower integer would
   run past it. */
KIV_API t_kiv_err object_obex_lookuplong(void* x, t_symbol* key, t_atom_long* value);
KIV_API t_kiv_err object_obex_storeflags(void* x, t_symbol* key, t_object* value,
                                         long flags);
KIV_API t_kiv_err object_obex_store(void* x, t_symbol* key, t_object* value);
KIV_API t_kiv_err object_obex_storesym(void* x, t_symbol* key, t_symbol* value);
KIV_API t_kiv_err object_obex_storelong(void* x, t_symbol* key, t_atom_long value);
KIV_API t_kiv_err object_obex_chuck(void* x, t_symbol* key);
KIV_API t_kiv_err object_obex_dumpout(void* x, t_symbol* s, long argc, t_atom* argv);
KIV_API void object_obex_free(void* x);
KIV_API void object_obex_quickref(void* x, long* numitems, t_symbol** items);
KIV_API t_kiv_err object_sticky(void* x, t_symbol* kind, t_symbol* name, t_object* o);
KIV_API t_kiv_err object_sticky_clear(void* x, t_symbol* kind, t_symbol* name);
/* The name is a C string here, while deleting, chucking and finding a method take a symbol. */
KIV_API t_kiv_err object_addmethod(void* x, method m, const char* name, ...);
KIV_API t_kiv_err object_deletemethod(void* x, t_symbol* s);
KIV_API t_kiv_err object_chuckmethod(void* x, t_symbol* s);
KIV_API t_method_object* object_getmethod_object(void* x, t_symbol* s);

KIV_EXTERN_C_END

#endif
