// atoms.cpp: building and reading atoms. Text is read as C-locale numbers
// whatever the user's locale, so patchers never read "1,5".

#include "kernel/atoms_internal.h"

#include <locale.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <limits>
#include <cstdlib>

#include "kernel/post_internal.h"
#include "kernel/symbols_internal.h"
#include "kiv/memory.h"
#include "kiv/symbols.h"
#include "kiv/kernel.h"
#include "kiv/string_object.h"

namespace {

// The locale is built on the first call and kept for the life of the process, so atom_getfloat and
// text_todouble share one object and nothing here frees it.
locale_t c_locale()
{
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

bool atom_isvalidobject(const t_atom* a)
{
    // The order matters: the type is tested before w_obj is followed, and magic is read last
    // because it dereferences the pointer.
    return a && a->type == A_OBJ && a->value.w_obj && a->value.w_obj->magic == KIV_OBJECT_MAGIC;
}

long atom_isobjectofclass(const t_atom* a, t_symbol* name)
{
    return atom_isvalidobject(a) && object_classname_compare(a->value.w_obj, name) ? 1 : 0;
}

}  // namespace

extern "C" KIV_API t_kiv_err atom_setlong(t_atom* a, t_atom_long value)
{
    if (!a)
        return -2;
    a->type = A_LONG;
    a->value.w_long = value;
    return 0;
}

extern "C" KIV_API t_kiv_err atom_setfloat(t_atom* a, double value)
{
    if (!a)
        return -2;
    a->type = A_FLOAT;
    a->value.w_float = value;
    return 0;
}

extern "C" KIV_API t_kiv_err atom_setsym(t_atom* a, t_symbol* s)
{
    if (!a)
        return -2;
    a->type = A_SYM;
    a->value.w_sym = s;
    return 0;
}

// The pointer is stored as given, without a look at its magic and without taking a reference. A
// null is accepted too; atom_isvalidobject turns it down later.
extern "C" KIV_API t_kiv_err atom_setobj(t_atom* a, void* o)
{
    if (!a)
        return -2;
    a->type = A_OBJ;
    a->value.w_obj = static_cast<t_object*>(o);
    return 0;
}

extern "C" KIV_API long atom_gettype(const t_atom* a) { return a ? a->type : 0; }

// Only the type is tested here, so the result can be null or point to something atomisstring and
// its siblings would refuse.
extern "C" KIV_API void* atom_getobj(const t_atom* a)
{
    return a && a->type == A_OBJ ? a->value.w_obj : nullptr;
}

extern "C" KIV_API t_atom_long atom_getlong(const t_atom* a)
{
    if (!a)
        return 0;
    switch (a->type) {
    case A_LONG:
        return a->value.w_long;
    case A_FLOAT: {
        // A float past the integer range saturates and NaN reads 0: the
        // plain conversion of those is undefined.
        const double f = a->value.w_float;
        // NaN compares false with both bounds below, so without this test it would reach the cast.
        if (std::isnan(f))
            return 0;
        // As a double this literal rounds up to 2^63, one past the largest integer, hence >= and
        // not >.
        if (f >= 9223372036854775807.0)
            return std::numeric_limits<t_atom_long>::max();
        if (f <= -9223372036854775808.0)
            return std::numeric_limits<t_atom_long>::min();
        // The cast drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
        return static_cast<t_atom_long>(f);
    }
    case A_SYM: {
        const char* text = a->value.w_sym ? a->value.w_sym->name : "";
        char* end = nullptr;
        errno = 0;
        long long v = std::strtoll(text, &end, 10);
        // Only text with no leading number lands here. "12abc" reads as 12 and "3.7" as 3, without
        // a warning.
        if (end == text) {
            warn("%s: bad number", text);
            return 0;
        }
        return v;
    }
    default:
        return 0;
    }
}

extern "C" KIV_API t_atom_float atom_getfloat(const t_atom* a)
{
    if (!a)
        return 0;
    switch (a->type) {
    case A_FLOAT:
        return a->value.w_float;
    case A_LONG:
        return static_cast<t_atom_float>(a->value.w_long);
    case A_SYM: {
        const char* text = a->value.w_sym ? a->value.w_sym->name : "";
        char* end = nullptr;
        // Read at single precision, as the text form of a float always was.
        float v = strtof_l(text, &end, c_locale());
        // Reading stops at the first character that does not fit, so "1,5" gives 1 without a
        // warning, while "abc" warns and gives 0.
        if (end == text) {
            warn("%s: bad number", text);
            return 0;
        }
        return v;
    }
    default:
        return 0;
    }
}

// Numbers are not turned into text: they give ps_, as do a null atom, a null symbol and objects of
// other classes. A string object gives the symbol of its text.
extern "C" KIV_API t_symbol* atom_getsym(const t_atom* a)
{
    if (!a)
        return ps_;
    if (a->type == A_SYM)
        return a->value.w_sym ? a->value.w_sym : ps_;
    static t_symbol* s_string = gensym("string");
    if (atom_isobjectofclass(a, s_string))
        if (const char* text = string_getptr((t_string*)a->value.w_obj))
            return gensym(text);
    return ps_;
}

// Integers are taken as 0 to 255 already, while floats are scaled from 0 to 1. So the integer 1
// stays 1, the float 1.0 gives 255 and 0.5 gives 127 (127.5 cut). Symbols and objects give 0.
extern "C" KIV_API t_atom_long atom_getcharfix(const t_atom* a)
{
    if (!a)
        return 0;
    t_atom_long v = 0;
    if (a->type == A_LONG)
        v = a->value.w_long;
    else if (a->type == A_FLOAT)
        v = static_cast<t_atom_long>(a->value.w_float * 255.0);
    if (v < 0)
        return 0;
    if (v > 255)
        return 255;
    return v;
}

namespace {

bool atom_arg_ok(const void* out, long index, long count, const t_atom* atoms)
{
    return count != 0 && out && atoms && index >= 0 && index < count;
}

}  // namespace

// On -1 *out is left untouched, so a default stored there beforehand survives. A wrong type is no
// error: a symbol such as "abc" stores 0 and still returns 0. The three getters below follow the
// same rule.
extern "C" KIV_API t_kiv_err atom_arg_getlong(t_atom_long* out, long index, long count, const t_atom* atoms)
{
    if (!atom_arg_ok(out, index, count, atoms))
        return -1;
    *out = atom_getlong(atoms + index);
    return 0;
}

extern "C" KIV_API t_kiv_err atom_arg_getdouble(double* out, long index, long count, const t_atom* atoms)
{
    if (!atom_arg_ok(out, index, count, atoms))
        return -1;
    *out = atom_getfloat(atoms + index);
    return 0;
}

extern "C" KIV_API t_kiv_err atom_arg_getfloat(float* out, long index, long count, const t_atom* atoms)
{
    if (!atom_arg_ok(out, index, count, atoms))
        return -1;
    *out = static_cast<float>(atom_getfloat(atoms + index));
    return 0;
}

extern "C" KIV_API t_kiv_err atom_arg_getsym(t_symbol** out, long index, long count, const t_atom* atoms)
{
    if (!atom_arg_ok(out, index, count, atoms))
        return -1;
    *out = atom_getsym(atoms + index);
    return 0;
}

// Most atoms a dictionary hands out are not objects: they are answered
// before the class name is looked at.
extern "C" KIV_API long atomisstring(const t_atom* a)
{
    if (!a || a->type != A_OBJ)
        return 0;
    static t_symbol* s_name = gensym("string");
    return atom_isobjectofclass(a, s_name);
}

extern "C" KIV_API long atomisdictionary(const t_atom* a)
{
    if (!a || a->type != A_OBJ)
        return 0;
    static t_symbol* s_name = gensym("dictionary");
    return atom_isobjectofclass(a, s_name);
}

extern "C" KIV_API long atomisatomarray(const t_atom* a)
{
    if (!a || a->type != A_OBJ)
        return 0;
    static t_symbol* s_name = gensym("atomarray");
    return atom_isobjectofclass(a, s_name);
}

// With a fixedcount of 16, n = 16 returns the caller's own array and n = 17 a new block. Nothing
// is copied from fixed into that block. Testing n <= 0 keeps a negative n from becoming a huge
// unsigned size.
extern "C" KIV_API t_atom* atom_dynamic_start(const t_atom* fixed, long fixedcount, long n)
{
    if (n <= fixedcount || n <= 0)
        return const_cast<t_atom*>(fixed);
    return reinterpret_cast<t_atom*>(sysmem_newptr(sizeof(t_atom) * static_cast<unsigned long>(n)));
}

// Ownership is decided by comparing addresses, so fixed must be the same pointer that was given to
// atom_dynamic_start; otherwise the caller's own array would be freed.
extern "C" KIV_API void atom_dynamic_end(const t_atom* fixed, t_atom* array)
{
    if (array && array != fixed)
        sysmem_freeptr(array);
}

extern "C" long ispound(const t_atom* a)
{
    if (!a || a->type != A_SYM || !a->value.w_sym)
        return 0;
    const char* text = a->value.w_sym->name;
    // "#1" and "#2abc" match, "#x" and a lone "#" do not. text[1] is read only after a '#', so at
    // worst it is the terminator. The cast is needed because isdigit is undefined for negative
    // values.
    return text[0] == '#' && std::isdigit(static_cast<unsigned char>(text[1])) ? 1 : 0;
}

// Reads at double precision, unlike atom_getfloat, and does not warn: when no number is found,
// *end equals text and the caller has to check.
extern "C" double text_todouble(const char* text, char** end)
{
    return strtod_l(text, end, c_locale());
}
