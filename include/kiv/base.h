/* base.h: the records plug-ins read directly and the types every interface
   header shares. Field order and widths are part of the plug-in interface and
   are held by the assertions at the end. */
#ifndef KIV_BASE_H
#define KIV_BASE_H

#include <stddef.h>
#include <stdint.h>
#include <stdarg.h>

#ifdef __cplusplus
#define KIV_EXTERN_C_BEGIN extern "C" {
#define KIV_EXTERN_C_END }
#else
#define KIV_EXTERN_C_BEGIN
#define KIV_EXTERN_C_END
#endif

/* Marks a function of the plug-in interface. Everything else in libkiv.so is
   hidden. */
#define KIV_API __attribute__((visibility("default")))

#if defined(__GNUC__)
#define KIV_FORMAT(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define KIV_FORMAT(fmt, args)
#endif

KIV_EXTERN_C_BEGIN

typedef long long t_atom_long;
typedef unsigned long long t_atom_ulong;
typedef double t_atom_float;
typedef intptr_t t_ptr_int;
typedef uintptr_t t_ptr_uint;
typedef long t_kiv_err;
typedef char** t_handle;
typedef char* t_ptr;
typedef void* (*method)(void* x, ...);

struct object;

/* A name interned once and never freed. Plug-ins read `name` and `thing`. */
typedef struct symbol {
    const char* name;
    struct object* thing;
} t_symbol;

typedef enum {
    A_NOTHING = 0,
    A_LONG = 1,
    A_FLOAT = 2,
    A_SYM = 3,
    A_OBJ = 4,
    A_SEMI = 10,
    A_COMMA = 11,
    A_DOLLAR = 12,
    A_DOLLSYM = 13
} e_atomtype;

typedef enum {
    A_END = 0,
    A_ARG_LONG = 1,
    A_ARG_FLOAT = 2,
    A_ARG_SYM = 3,
    A_ARG_OBJ = 4,
    A_DEFLONG = 5,
    A_DEFFLOAT = 6,
    A_DEFSYM = 7,
    A_GIMME = 8,
    A_CANT = 9,
    A_GIMMEBACK = 14
} e_argtype;

union word {
    t_atom_long w_long;
    t_atom_float w_float;
    t_symbol* w_sym;
    struct object* w_obj;
};

/* The unit of every message argument: a type code and a 64-bit value. */
typedef struct atom {
    short type;
    union word value;
} t_atom;

/* One method entry of a class's message list. */
typedef struct messlist {
    t_symbol* sel;
    method fn;
    char argtypes[8];
} t_messlist;

/* The header that starts every object. Classes with the no-header flag stop
   after the magic word. */
typedef struct object {
    t_messlist* messlist;
    t_ptr_int magic;
    struct inlet* inlets;
    struct outlet* outlets;
} t_object;

#define KIV_OBJECT_MAGIC ((t_ptr_int)0x68CEBD9BL)

KIV_EXTERN_C_END

#ifdef __cplusplus
#define KIV_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define KIV_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

KIV_STATIC_ASSERT(sizeof(t_symbol) == 16, "symbol is two words");
KIV_STATIC_ASSERT(offsetof(t_symbol, name) == 0, "symbol name first");
KIV_STATIC_ASSERT(offsetof(t_symbol, thing) == 8, "symbol thing second");
KIV_STATIC_ASSERT(sizeof(t_atom) == 16, "atom is 16 bytes");
KIV_STATIC_ASSERT(offsetof(t_atom, type) == 0, "atom type first");
KIV_STATIC_ASSERT(offsetof(t_atom, value) == 8, "atom value at 8");
KIV_STATIC_ASSERT(sizeof(union word) == 8, "atom value is one word");
KIV_STATIC_ASSERT(sizeof(t_messlist) == 24, "messlist entry is 24 bytes");
KIV_STATIC_ASSERT(offsetof(t_messlist, fn) == 8, "messlist method at 8");
KIV_STATIC_ASSERT(offsetof(t_messlist, argtypes) == 16, "messlist types at 16");
KIV_STATIC_ASSERT(sizeof(t_object) == 32, "object header is four words");
KIV_STATIC_ASSERT(offsetof(t_object, magic) == 8, "magic word second");
KIV_STATIC_ASSERT(offsetof(t_object, inlets) == 16, "inlet list third");
KIV_STATIC_ASSERT(offsetof(t_object, outlets) == 24, "outlet list fourth");

/* Four-char codes (file types, chunk tags): the first character in the most
   significant byte. */
typedef uint32_t t_fourcc;
#define KIV_FOURCC(a, b, c, d)                                                    \
    ((t_fourcc)(((uint32_t)(a) << 24) | ((uint32_t)(b) << 16) | ((uint32_t)(c) << 8) | \
                (uint32_t)(d)))

#endif
