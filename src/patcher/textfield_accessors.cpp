// textfield_accessors.cpp: the exported get and set functions over the text
// field's attributes, thin wrappers that plug-ins call by name.

#include "kiv/textfield.h"

#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/memory.h"
#include "kiv/object_attributes.h"
#include "kiv/symbols.h"
#include "patcher/literal_symbols.h"

namespace {

// Reads an attribute that must hold exactly n numbers.
t_kiv_err get_numbers(t_object* x, t_symbol* name, long n, double* out)
{
    // Nothing is written to out until the count has been checked, so a caller's buffer is
    // unchanged whenever this returns -1.
    if (!x)
        return -1;
    long ac = 0;
    t_atom* av = nullptr;
    // The attribute must hold exactly n values: three numbers for n = 4 fail just as a missing
    // attribute does. An array may have been handed back even then, so this path frees it too.
    if (object_attr_getvalueof(x, name, &ac, &av) != 0 || ac != n) {
        if (av)
            sysmem_freeptr(av);
        return -1;
    }
    for (long i = 0; i < n; i++)
        out[i] = atom_getfloat(av + i);
    sysmem_freeptr(av);
    return 0;
}

// Numbers pass through single precision, as every setter of this family does.
t_kiv_err set_numbers(t_object* x, t_symbol* name, long n, const double* in)
{
    if (!x)
        return -1;
    // Room for four values, so n must not exceed 4; the callers in this file pass exactly 4.
    float vals[4];
    // The narrowing is visible to callers: 0.1 is stored as the nearest float, about 0.100000001,
    // so a value read back may not equal the double that was set.
    for (long i = 0; i < n; i++)
        vals[i] = (float)in[i];
    return object_attr_setfloat_array(x, name, n, vals);
}

}  // namespace

// One token serves as both the function suffix and the attribute name: underline yields
// textfield_get_underline and textfield_set_underline, both working on the attribute "underline".
#define TEXTFIELD_CHAR_ACCESSORS(attr)                                                   \
    extern "C" KIV_API char textfield_get_##attr(t_object* tf)                           \
    {                                                                                    \
        return (signed char)object_attr_getchar(tf, KIV_SYM(#attr));                     \
    }                                                                                    \
    extern "C" KIV_API t_kiv_err textfield_set_##attr(t_object* tf, char c)              \
    {                                                                                    \
        return object_attr_setchar(tf, KIV_SYM(#attr), (char)(c & 0xff));                \
    }

// Renaming an entry changes the exported symbol that plug-ins look up as well as the attribute it
// reaches, so both sides must agree on the spelling.
TEXTFIELD_CHAR_ACCESSORS(autofixwidth)
TEXTFIELD_CHAR_ACCESSORS(justification)
TEXTFIELD_CHAR_ACCESSORS(underline)
TEXTFIELD_CHAR_ACCESSORS(wantstab)
TEXTFIELD_CHAR_ACCESSORS(wantsreturn)
TEXTFIELD_CHAR_ACCESSORS(autoscroll)
TEXTFIELD_CHAR_ACCESSORS(useellipsis)
TEXTFIELD_CHAR_ACCESSORS(wordwrap)
TEXTFIELD_CHAR_ACCESSORS(readonly)
TEXTFIELD_CHAR_ACCESSORS(noactivate)
TEXTFIELD_CHAR_ACCESSORS(selectallonedit)
TEXTFIELD_CHAR_ACCESSORS(editonclick)

extern "C" KIV_API t_symbol* textfield_get_emptytext(t_object* tf)
{
    return tf ? object_attr_getsym(tf, KIV_SYM("emptytext")) : nullptr;
}

extern "C" KIV_API t_kiv_err textfield_set_emptytext(t_object* tf, t_symbol* s)
{
    return object_attr_setsym(tf, KIV_SYM("emptytext"), s);
}

extern "C" KIV_API t_object* textfield_get_owner(t_object* tf)
{
    return tf ? object_attr_getobj(tf, KIV_SYM("owner")) : nullptr;
}

extern "C" KIV_API t_kiv_err textfield_get_textmargins(t_object* tf, double* left, double* top,
                                                       double* right, double* bottom)
{
    // Values go through a local array so that a failed read leaves the four outputs alone and a
    // caller may pass null for a margin it doesn't need.
    double m[4];
    if (t_kiv_err err = get_numbers(tf, KIV_SYM("textmargins"), 4, m))
        return err;
    if (left)
        *left = m[0];
    if (top)
        *top = m[1];
    if (right)
        *right = m[2];
    if (bottom)
        *bottom = m[3];
    return 0;
}

extern "C" KIV_API t_kiv_err textfield_set_textmargins(t_object* tf, double left, double top,
                                                       double right, double bottom)
{
    // The order left, top, right, bottom must match the indices textfield_get_textmargins unpacks.
    const double m[4] = {left, top, right, bottom};
    return set_numbers(tf, KIV_SYM("textmargins"), 4, m);
}

extern "C" KIV_API t_kiv_err textfield_get_textcolor(t_object* tf, t_jrgba* prgba)
{
    // The address of red is used as an array of four doubles, so the colour's components must lie
    // next to each other in t_jrgba, starting with red.
    return prgba ? get_numbers(tf, KIV_SYM("textcolor"), 4, &prgba->red) : -1;
}

extern "C" KIV_API t_kiv_err textfield_set_textcolor(t_object* tf, t_jrgba* prgba)
{
    return prgba ? set_numbers(tf, KIV_SYM("textcolor"), 4, &prgba->red) : -1;
}

extern "C" KIV_API t_kiv_err textfield_get_bgcolor(t_object* tf, t_jrgba* prgba)
{
    return prgba ? get_numbers(tf, KIV_SYM("bgcolor"), 4, &prgba->red) : -1;
}

extern "C" KIV_API t_kiv_err textfield_set_bgcolor(t_object* tf, t_jrgba* prgba)
{
    return prgba ? set_numbers(tf, KIV_SYM("bgcolor"), 4, &prgba->red) : -1;
}
