/* classes.h: class records and their methods, name spaces, extras, method
   objects, and the older step-by-step way of defining a class. */
#ifndef KIV_CLASSES_H
#define KIV_CLASSES_H

#include "kiv/base.h"

/* Declares the class record and the calls that build, register, search and extend it. A class made
   by class_new gains entries through class_addmethod and is entered in a name space by
   class_register, where class_findbyname looks it up by name space and name. The record keeps its
   methods as a message list and also has a table of method objects, which wrap one entry each so
   that it can carry attributes. The older calls starting at setup describe a class in steps
   without passing a t_class. */
KIV_EXTERN_C_BEGIN

struct _hashtab;

/* The class record. Plug-ins read it directly: field order and widths are
   held by the assertions at the end. */
typedef struct kivclass {
    t_symbol* c_sym;
    method c_freefun;
    t_atom_long c_size;
    /* Instances of a class with this flag end after the magic word, 16 bytes in, so their inlet
       and outlet fields must not be touched. */
    char c_noheader;
    char c_noinlet;
    /* Starts at offset 32: the two flag bytes take 24 and 25, and six bytes of padding follow. */
    t_symbol* c_filename;
    t_messlist* c_newmess;
    method c_menufun;
    t_atom_long c_flags;
    /* A class with three methods counts 5: entry 0 is hidden, 1 to 3 are the methods and 4 is the
       terminator. */
    t_atom_long c_messcount; /* hidden entry and terminator included */
    t_messlist* c_messlist;
    struct _hashtab* c_attributes;
    struct _hashtab* c_extra;
    t_atom_long c_obexoffset;
    struct _hashtab* c_methods;
    /* A null test is not enough before calling a hook, because -1 is a marker and not an address. */
    method c_attr_get; /* the three hooks: 0 not looked up, -1 none */
    method c_attr_gettarget;
    method c_attr_getnames;
    struct kivclass* c_superclass;
} t_class;

/* Each value is a single bit, so flags combine with |: a box that is also a UI object has 0x11. */
typedef enum {
    CLASS_FLAG_BOX = 0x1,
    CLASS_FLAG_NEWDICTIONARY = 0x4,
    CLASS_FLAG_METHODOBJECTS_ONLY = 0x8,
    CLASS_FLAG_UIOBJECT = 0x10,
    CLASS_FLAG_ALIAS = 0x20,
    CLASS_FLAG_STDARGS_ALL = 0x80,
    CLASS_FLAG_NOZERO = 0x100,
    CLASS_FLAG_NOATTRIBUTES = 0x10000,
    CLASS_FLAG_PARAMETER = 0x40000
} e_class_flags;

/* The kind word in the hidden entry 0 of a class's message list. */
#define CLASS_KIND_OBEX ((t_atom_long)0x6F626578LL) /* 'obex' */
#define CLASS_KIND_BRX ((t_atom_long)0x42525821LL)  /* 'BRX!' */

/* One method entry as an object, so that it can carry attributes. */
typedef struct method_object {
    t_object ob;
    /* Held by value and not as a pointer, so the object has its own selector, function and
       argument types, 24 bytes after the 32-byte header. */
    t_messlist messlist;
} t_method_object;

/* building and registering */
KIV_API t_class* class_new(const char* name, method mnew, method mfree, long size,
                           method mmenu, short type, ...);
/* The compiler cannot check m against the type codes after the name; a wrong code goes unnoticed
   until the method is called. */
KIV_API t_kiv_err class_addmethod(t_class* c, method m, const char* name, ...);
KIV_API t_kiv_err class_register(t_symbol* name_space, t_class* c);
KIV_API t_kiv_err class_alias(t_class* c, t_symbol* aliasname);
KIV_API t_kiv_err class_copy(t_symbol* src_ns, t_symbol* src_name, t_symbol* dst_ns,
                             t_symbol* dst_name);
KIV_API t_kiv_err class_free(t_class* c);
KIV_API t_kiv_err class_subclass(t_class* superclass, t_class* subclass);
KIV_API t_object* class_super_construct(t_class* c, ...);
KIV_API t_object* class_super_construct_imp(t_class* c, void* a1, void* a2, void* a3,
                                            void* a4, void* a5, void* a6, void* a7,
                                            void* a8);

/* finding and reading */
KIV_API t_class* class_findbyname(t_symbol* name_space, t_symbol* classname);
KIV_API t_symbol* class_nameget(t_class* c);
KIV_API long class_obexoffset_get(t_class* c);
KIV_API void class_obexoffset_set(t_class* c, long offset);
KIV_API long class_is_box(t_class* c);
KIV_API long class_is_ui(t_class* c);
KIV_API t_symbol* class_namespace(t_class* c);
/* The record has no field for the path, so it has to be read and changed through this pair. */
KIV_API short class_getpath(t_class* c);
KIV_API t_kiv_err class_setpath(t_class* c, short path);

/* methods */
KIV_API t_messlist* class_mess(t_class* c, t_symbol* s);
/* Answers the bare function; use class_mess when the argument types are needed too, since they
   stay in the entry. */
KIV_API method class_method(t_class* c, t_symbol* s);
KIV_API t_method_object* class_getmethod_object(t_class* c, t_symbol* s);
KIV_API long class_clonable(t_class* c);
KIV_API long method_true(void);
KIV_API long method_false(void);

/* extras, stickies, typed wrappers, adornments */
KIV_API void* class_extra_lookup(t_class* c, t_symbol* key);
KIV_API t_kiv_err class_extra_store(t_class* c, t_symbol* key, t_object* value);
KIV_API t_kiv_err class_extra_storeflags(t_class* c, t_symbol* key, t_object* value,
                                         long flags);
KIV_API t_kiv_err class_sticky(t_class* c, t_symbol* kind, t_symbol* name, t_object* o);
KIV_API t_kiv_err class_sticky_clear(t_class* c, t_symbol* kind, t_symbol* name);
KIV_API t_kiv_err class_addtypedwrapper(t_class* c, method m, const char* name, ...);
KIV_API t_messlist* class_typedwrapper_get(t_class* c, t_symbol* s);
KIV_API t_kiv_err class_addadornment(t_class* c, t_object* o);
KIV_API void* class_adornment_get(t_class* c, t_symbol* classname);

/* method objects */
KIV_API t_method_object* method_object_new(method m, const char* name, ...);
KIV_API t_method_object* method_object_new_messlist(t_messlist* m);
KIV_API void method_object_free(t_method_object* x);
KIV_API t_symbol* method_object_getname(t_method_object* x);
KIV_API void method_object_setname(t_method_object* x, t_symbol* s);
KIV_API method method_object_getmethod(t_method_object* x);
KIV_API void method_object_setmethod(t_method_object* x, method m);
KIV_API t_messlist* method_object_getmesslist(t_method_object* x);
KIV_API void method_object_setmesslist(t_method_object* x, t_messlist* m);

/* the older way: an install record filled step by step */
KIV_API void setup(t_messlist** ident, method makefun, method freefun, short size,
                   method menufun, short type, ...);
/* Neither this call nor the add calls below name a class, so they depend on the install record
   that setup begins. */
KIV_API void class_setname(const char* classname, const char* filename);
KIV_API void addmess(method f, const char* s, short type, ...);
KIV_API void addbang(method f);
KIV_API void addint(method f);
KIV_API void addfloat(method f);
KIV_API void addinx(method f, short n);
KIV_API void addftx(method f, short n);
KIV_API void alias(const char* name);
KIV_API void class_noinlet(t_messlist* m);
KIV_API void* newobject(void* classhandle);
KIV_API t_kiv_err freeobject(t_object* op);
KIV_API void quittask_install(method m, void* a);
KIV_API void quittask_remove(method m);
/* Takes the argument as well, which tells apart two tasks installed with the same method but
   different arguments. */
KIV_API void quittask_remove2(method m, void* a);

KIV_EXTERN_C_END

KIV_STATIC_ASSERT(offsetof(t_class, c_freefun) == 8, "free method second");
KIV_STATIC_ASSERT(offsetof(t_class, c_size) == 16, "instance size third");
KIV_STATIC_ASSERT(offsetof(t_class, c_noheader) == 24, "no-header flag byte");
KIV_STATIC_ASSERT(offsetof(t_class, c_noinlet) == 25, "no-leftmost-inlet flag byte");
KIV_STATIC_ASSERT(offsetof(t_class, c_filename) == 32, "file name after the flag bytes");
KIV_STATIC_ASSERT(offsetof(t_class, c_newmess) == 40, "constructor entry");
KIV_STATIC_ASSERT(offsetof(t_class, c_flags) == 56, "flags word");
KIV_STATIC_ASSERT(offsetof(t_class, c_messcount) == 64, "entry count");
KIV_STATIC_ASSERT(offsetof(t_class, c_messlist) == 72, "message list");
KIV_STATIC_ASSERT(offsetof(t_class, c_obexoffset) == 96, "obex offset");
KIV_STATIC_ASSERT(offsetof(t_class, c_methods) == 104, "method-object table");
KIV_STATIC_ASSERT(offsetof(t_class, c_superclass) == 136, "superclass last");
/* The superclass pointer at 136 plus its 8 bytes gives 144. Fields without an assertion of their
   own, such as c_attributes and c_extra, have the same size, so their order must be kept by hand. */
KIV_STATIC_ASSERT(sizeof(t_class) == 144, "class record is 18 words");
KIV_STATIC_ASSERT(offsetof(t_method_object, messlist) == 32, "entry after the header");

#endif
