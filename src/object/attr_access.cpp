// attr_access.cpp: attributes of objects read and written as plain values,
// and the attribute settings a new object receives as @-arguments or from a
// creation dictionary.

#include <cstring>

#include "kiv/kernel.h"
#include "kiv/atomarray.h"
#include "kiv/attr_access.h"
#include "kiv/attr_attrs.h"
#include "kiv/dictionary.h"
#include "kiv/string_object.h"
#include "object/attr_internal.h"
#include "object/dictionary_internal.h"

namespace {

// Array setters build their atoms on the stack, so longer arrays are cut.
const long kMaxSetAtoms = 256;
// Both dictionary passes below test this mask against an attribute's flags: entry_apply skips an
// attribute that carries it, and entry_check reports it as invalid.
const t_atom_long kNoDictionaryFlag = 0x10000000;

// Interned names are compared by pointer, so one gensym for each is enough for the life of the
// process.
struct AccessSymbols {
    t_symbol* getflags = gensym("getflags");
    t_symbol* atomarray = gensym("atomarray");
    t_symbol* empty = gensym("");
    t_symbol* hash_p = gensym("#P");
};

const AccessSymbols& syms()
{
    // A function-local static is built on the first call rather than at load time, so gensym does
    // not run during static initialization.
    static const AccessSymbols s;
    return s;
}

// Reads the first value through a one-atom array of the caller's, so the
// default getters write into it without allocating. A getter may still hand
// back atoms of its own; those are freed here.
bool first_value(void* x, t_symbol* s, t_atom* out)
{
    if (!x || !s)
        return false;
    t_atom one;
    // These go in describing the one-atom buffer and come back describing what the getter used.
    // Both are tested after the call, since an attribute may hold no values.
    long ac = 1;
    t_atom* av = &one;
    t_kiv_err err = object_attr_getvalueof(x, s, &ac, &av);
    bool ok = !err && ac > 0 && av;
    if (ok)
        *out = av[0];
    // Comparing pointers tells the stack atom from a getter's own block. This runs after the copy
    // to out, and on an error too, so a getter that allocated and then failed leaks nothing.
    if (av && av != &one)
        sysmem_freeptr(av);
    return ok;
}

// All values in atoms the getter allocates; the caller frees *av. 0 values
// when the attribute cannot be read.
long all_values(void* x, t_symbol* s, t_atom** av)
{
    *av = nullptr;
    if (!x || !s)
        return 0;
    long ac = 0;
    t_kiv_err err = object_attr_getvalueof(x, s, &ac, av);
    // A failed getter may still have allocated. Clearing *av here lets callers free any non-null
    // pointer without knowing whether the read worked.
    if (err) {
        if (*av)
            sysmem_freeptr(*av);
        *av = nullptr;
        return 0;
    }
    // A count that comes without atoms is taken as no values, so get_array can index av up to the
    // result.
    return *av ? ac : 0;
}

// Writes at most max values but returns the attribute's full count. With 6 values and a max of 4,
// four are written and 6 is returned, so a caller must clamp the result before looping over vals.
template <typename T, typename Convert>
long get_array(void* x, t_symbol* s, long max, T* vals, Convert convert)
{
    if (!vals)
        return 0;
    t_atom* av = nullptr;
    long ac = all_values(x, s, &av);
    // A negative max makes n negative, and the loop then writes nothing.
    long n = max < ac ? max : ac;
    for (long i = 0; i < n; i++)
        vals[i] = convert(av + i);
    if (av)
        sysmem_freeptr(av);
    return ac;
}

// Shared by the array setters, which differ only in how make turns a value into an atom. Null vals
// is refused even when count is 0.
template <typename T, typename Make>
t_kiv_err set_array(void* x, t_symbol* s, long count, T* vals, Make make)
{
    if (!x || !s || !vals)
        return -1;
    // The cut has to come before the fill, as the stack array has a fixed size. A count of 300
    // sets the first 256 values and reports no error for the rest.
    if (count > kMaxSetAtoms)
        count = kMaxSetAtoms;
    // A negative count is treated as an empty list: the setter is still called, with 0 atoms.
    if (count < 0)
        count = 0;
    t_atom atoms[kMaxSetAtoms];
    for (long i = 0; i < count; i++)
        make(atoms + i, vals[i]);
    return object_attr_setvalueof(x, s, count, atoms);
}

// The type is tested first because w_sym is only meaningful for a symbol atom. A lone "@" also
// counts, and gives an empty name.
bool is_at_name(const t_atom* a)
{
    return a->type == A_SYM && a->value.w_sym && a->value.w_sym->name[0] == '@';
}

// Walks the @-arguments: for each, the name after the @ and the atoms up to
// the next @-name.
template <typename Apply>
void walk_at_args(short ac, t_atom* av, Apply apply)
{
    if (!av || ac <= 0)
        return;
    long i = 0;
    // Atoms ahead of the first @-name are ordinary arguments and are passed over.
    while (i < ac && !is_at_name(av + i))
        i++;
    while (i < ac) {
        t_symbol* name = gensym(av[i].value.w_sym->name + 1);
        long first = ++i;
        while (i < ac && !is_at_name(av + i))
            i++;
        // For "3 @color 1 0 @size 5" the calls are color with 2 atoms and size with 1. A name
        // followed directly by another @-name, or by the end, is applied with a count of 0, and
        // its pointer must not be read.
        apply(name, i - first, av + first);
    }
}

// The attribute classes' own "getflags" is called directly: a creation
// dictionary asks it for every entry of every box, and the untyped send
// would gather eight words to hand over none. Any other answerer is sent
// the message as before.
t_atom_long attr_flags(t_object* attr)
{
    if (attr_answers_directly(attr))
        return attr_getflags((t_attr*)attr);
    method m = zgetfn(attr, syms().getflags);
    if (m == (method)attr_getflags)
        return attr_getflags((t_attr*)attr);
    // The untyped send returns a pointer-sized word, so the result goes through t_ptr_int before
    // it becomes a number.
    return (t_atom_long)(t_ptr_int)object_method(attr, syms().getflags);
}

// Runs for each entry of a creation dictionary, with x the object being set up. A key that names
// no attribute is skipped silently here; entry_check is the pass that reports it.
void entry_apply(t_dictionary_entry* e, void* x)
{
    t_symbol* key = dictionary_entry_getkey(e);
    t_object* attr = key ? object_attr_get(x, key) : nullptr;
    if (!attr || (attr_flags(attr) & kNoDictionaryFlag))
        return;
    t_atom value;
    dictionary_entry_getvalue(e, &value);
    if (!atomisatomarray(&value)) {
        // The copy takes the string's text; the dictionary keeps its string.
        if (atomisstring(&value)) {
            const char* text = string_getptr((t_string*)value.value.w_obj);
            atom_setsym(&value, gensym(text ? text : ""));
        } else if (value.type == A_SYM && !value.value.w_sym) {
            // A symbol atom with a null pointer becomes the empty symbol, so a setter can read the
            // name without a test.
            atom_setsym(&value, syms().empty);
        }
        object_attr_setvalueof_found(x, attr, key, 1, &value);
        return;
    }
    // An attribute whose own "atomarray" attribute is nonzero wants the array object itself, as
    // one atom. Any other attribute gets the contents spread out, so an array of three numbers
    // arrives as three atoms.
    if (object_attr_getlong(attr, syms().atomarray)) {
        object_attr_setvalueof_found(x, attr, key, 1, &value);
        return;
    }
    long ac = 0;
    t_atom* av = nullptr;
    atomarray_getatoms((t_atomarray*)value.value.w_obj, &ac, &av);
    for (long i = 0; i < ac; i++)
        string_toatom(av + i);
    object_attr_setvalueof_found(x, attr, key, ac, av);
}

// Changes nothing on the object and only posts errors. "#P" is let through before the lookup, so
// it is never reported.
void entry_check(t_dictionary_entry* e, void* x)
{
    t_symbol* key = dictionary_entry_getkey(e);
    if (!key || key == syms().hash_p)
        return;
    t_object* attr = object_attr_get(x, key);
    if (!attr || (attr_flags(attr) & kNoDictionaryFlag))
        object_error((t_object*)x, "invalid attribute %s", key->name);
}

}  // namespace

// ---- single values ----

extern "C" KIV_API t_atom_long object_attr_getlong(void* x, t_symbol* s)
{
    t_atom a;
    // A missing attribute, a failed getter and an empty value all read as 0, so a caller cannot
    // tell them from a stored 0.
    return first_value(x, s, &a) ? atom_getlong(&a) : 0;
}

extern "C" KIV_API char object_attr_getchar(void* x, t_symbol* s)
{
    t_atom a;
    // Only the low byte is kept: a stored 300 reads as 44.
    return first_value(x, s, &a) ? (char)(atom_getlong(&a) & 0xff) : 0;
}

extern "C" KIV_API t_atom_float object_attr_getfloat(void* x, t_symbol* s)
{
    t_atom a;
    return first_value(x, s, &a) ? atom_getfloat(&a) : 0.0;
}

extern "C" KIV_API t_symbol* object_attr_getsym(void* x, t_symbol* s)
{
    t_atom a;
    // Null means there was no value to read, so test the result before using its name.
    return first_value(x, s, &a) ? atom_getsym(&a) : nullptr;
}

extern "C" KIV_API t_object* object_attr_getobj(void* x, t_symbol* s)
{
    t_atom a;
    return first_value(x, s, &a) ? (t_object*)atom_getobj(&a) : nullptr;
}

extern "C" KIV_API t_kiv_err object_attr_setlong(void* x, t_symbol* s, t_atom_long c)
{
    if (!x || !s)
        return -1;
    t_atom a;
    atom_setlong(&a, c);
    return object_attr_setvalueof(x, s, 1, &a);
}

extern "C" KIV_API t_kiv_err object_attr_setchar(void* x, t_symbol* s, char c)
{
    if (!x || !s)
        return -1;
    // Char attributes store the same byte whichever way it is read, so the
    // sign of plain char must not depend on the platform.
    t_atom a;
    // The byte 200 is passed on as -56 here, while object_attr_setchar_array passes 200. The char
    // getters mask with 0xff, so both read back as the same byte.
    atom_setlong(&a, (t_atom_long)(signed char)c);
    return object_attr_setvalueof(x, s, 1, &a);
}

extern "C" KIV_API t_kiv_err object_attr_setfloat(void* x, t_symbol* s, t_atom_float c)
{
    if (!x || !s)
        return -1;
    t_atom a;
    atom_setfloat(&a, c);
    return object_attr_setvalueof(x, s, 1, &a);
}

extern "C" KIV_API t_kiv_err object_attr_setsym(void* x, t_symbol* s, t_symbol* c)
{
    if (!x || !s)
        return -1;
    t_atom a;
    atom_setsym(&a, c);
    return object_attr_setvalueof(x, s, 1, &a);
}

extern "C" KIV_API t_kiv_err object_attr_setobj(void* x, t_symbol* s, t_object* o)
{
    if (!x || !s)
        return -1;
    t_atom a;
    atom_setobj(&a, o);
    return object_attr_setvalueof(x, s, 1, &a);
}

// ---- arrays ----

extern "C" KIV_API long object_attr_getlong_array(void* x, t_symbol* s, long max,
                                                  t_atom_long* vals)
{
    return get_array(x, s, max, vals, [](t_atom* a) { return atom_getlong(a); });
}

extern "C" KIV_API long object_attr_getchar_array(void* x, t_symbol* s, long max,
                                                  unsigned char* vals)
{
    return get_array(x, s, max, vals,
                     [](t_atom* a) { return (unsigned char)(atom_getlong(a) & 0xff); });
}

extern "C" KIV_API long object_attr_getfloat_array(void* x, t_symbol* s, long max, float* vals)
{
    return get_array(x, s, max, vals, [](t_atom* a) { return (float)atom_getfloat(a); });
}

extern "C" KIV_API long object_attr_getdouble_array(void* x, t_symbol* s, long max,
                                                    double* vals)
{
    return get_array(x, s, max, vals, [](t_atom* a) { return (double)atom_getfloat(a); });
}

extern "C" KIV_API long object_attr_getsym_array(void* x, t_symbol* s, long max,
                                                 t_symbol** vals)
{
    return get_array(x, s, max, vals, [](t_atom* a) { return atom_getsym(a); });
}

extern "C" KIV_API t_kiv_err object_attr_setlong_array(void* x, t_symbol* s, long count,
                                                       t_atom_long* vals)
{
    return set_array(x, s, count, vals, [](t_atom* a, t_atom_long v) { atom_setlong(a, v); });
}

extern "C" KIV_API t_kiv_err object_attr_setchar_array(void* x, t_symbol* s, long count,
                                                       const unsigned char* vals)
{
    return set_array(x, s, count, vals,
                     [](t_atom* a, unsigned char v) { atom_setlong(a, (t_atom_long)v); });
}

extern "C" KIV_API t_kiv_err object_attr_setfloat_array(void* x, t_symbol* s, long count,
                                                        float* vals)
{
    return set_array(x, s, count, vals, [](t_atom* a, float v) { atom_setfloat(a, v); });
}

extern "C" KIV_API t_kiv_err object_attr_setdouble_array(void* x, t_symbol* s, long count,
                                                         double* vals)
{
    return set_array(x, s, count, vals, [](t_atom* a, double v) { atom_setfloat(a, v); });
}

extern "C" KIV_API t_kiv_err object_attr_setsym_array(void* x, t_symbol* s, long count,
                                                      t_symbol** vals)
{
    return set_array(x, s, count, vals, [](t_atom* a, t_symbol* v) { atom_setsym(a, v); });
}

// ---- @-arguments ----

extern "C" KIV_API long attr_args_offset(int ac, t_atom* av)
{
    // The result is the number of ordinary arguments before the attributes: 2 for "4 0.5 @mode 1",
    // and ac when there is no @-name.
    if (!av)
        return ac;
    for (int i = 0; i < ac; i++)
        if (is_at_name(av + i))
            return i;
    return ac;
}

extern "C" KIV_API void attr_args_process(void* x, short ac, t_atom* av)
{
    if (!x)
        return;
    walk_at_args(ac, av, [x](t_symbol* name, long n, t_atom* values) {
        // The value is set by sending the object a message named after the attribute, with the
        // count and atoms, and only if a user may set that attribute. A refused name posts an
        // error and the walk goes on to the next one.
        if (object_attr_usercanset(x, name)) {
            object_method(x, name, (void*)(t_ptr_int)n, values);
            return;
        }
        t_symbol* cls = object_classname(x);
        error("%s: \"%s\" is not a valid attribute argument", cls ? cls->name : "",
              name->name);
    });
}

extern "C" KIV_API void attr_args_dictionary(t_dictionary* d, short ac, t_atom* av)
{
    if (!d)
        return;
    walk_at_args(ac, av, [d](t_symbol* name, long n, t_atom* values) {
        // One value is stored as a plain atom and several as a list, the two shapes entry_apply
        // tells apart. A name without values leaves the dictionary as it was.
        if (n == 1)
            dictionary_appendatom(d, name, values);
        else if (n > 1)
            dictionary_appendatoms(d, name, n, values);
    });
}

// ---- creation dictionaries ----

extern "C" KIV_API t_kiv_err attr_dictionary_process(void* x, t_dictionary* d)
{
    if (!x || !d)
        return -2;
    // Results of single entries are not collected, so 0 means only that the dictionary was walked.
    dictionary_funall(d, (method)entry_apply, x);
    return 0;
}

extern "C" KIV_API t_kiv_err attr_dictionary_check(void* x, t_dictionary* d)
{
    if (!x || !d)
        return -2;
    dictionary_funall(d, (method)entry_check, x);
    return 0;
}
