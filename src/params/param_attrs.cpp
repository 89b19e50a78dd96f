// param_attrs.cpp: the companion's attributes, the only way the hub, the
// owner's value attribute and the host read and write a parameter's
// description. Saved settings come through here from patcher files, so every
// setter takes only well-formed values: non-numbers where numbers belong and
// non-finite numbers are refused, arrays are cut to 256 atoms and texts to
// their bounds.

#include <cmath>
#include <cstring>
#include <string>

#include "kiv/atom_format.h"
#include "kiv/atomarray.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher_accessors.h"
#include "params/params_internal.h"

namespace {

const ParamSyms& S() { return param_syms(); }

// Reads a field the same way whether it is atomic or plain, so the getter templates below need no
// variant for each. For an atomic field this overload is the more specialized match and wins; the
// load is relaxed, so it gives that one value and no ordering against other fields.
template <class T>
T ld(const std::atomic<T>& a)
{
    return a.load(std::memory_order_relaxed);
}
template <class T>
T ld(const T& a)
{
    return a;
}

// Null counts as "not a number", so callers can test an atom before touching it.
bool is_number(const t_atom* a) { return a && (a->type == A_LONG || a->type == A_FLOAT); }

// A finite number from the first atom; false for anything else.
bool first_double(long ac, t_atom* av, double* v)
{
    if (ac < 1 || !is_number(av))
        return false;
    double d = atom_getfloat(av);
    // NaN compares false with everything, so it would pass straight through clamps such as "v < 0
    // ? 0 : v > 4 ? 4 : v". Stopping it here lets the setters rely on ordinary comparisons.
    if (!std::isfinite(d))
        return false;
    *v = d;
    return true;
}

bool first_long(long ac, t_atom* av, t_atom_long* v)
{
    double d = 0;
    if (!first_double(ac, av, &d))
        return false;
    // Integers are read again as integers: a double holds whole numbers exactly only up to 2^53,
    // so a large value would lose its low digits on the way through d. Floats are cut toward zero,
    // so 2.9 gives 2 and -2.9 gives -2.
    if (av->type == A_LONG) {
        *v = atom_getlong(av);
        return true;
    }
    // Far outside any count or index: clamped rather than overflowed.
    if (d > 9.0e18)
        d = 9.0e18;
    // 9.0e18 lies just inside the 64-bit limit of about 9.22e18, so the cast below stays defined
    // for any finite input.
    if (d < -9.0e18)
        d = -9.0e18;
    *v = (t_atom_long)d;
    return true;
}

// The single-value answer used by the getters. It fails with -1 when either pointer is null or no
// atom can be had; the alloc flag stays local, so the caller is not told here whether the atom is
// new memory.
t_kiv_err give_long(long* ac, t_atom** av, t_atom_long v)
{
    char alloc = 0;
    if (!ac || !av || atom_alloc(ac, av, &alloc))
        return -1;
    atom_setlong(*av, v);
    *ac = 1;
    return 0;
}

t_kiv_err give_float(long* ac, t_atom** av, double v)
{
    char alloc = 0;
    if (!ac || !av || atom_alloc(ac, av, &alloc))
        return -1;
    atom_setfloat(*av, v);
    *ac = 1;
    return 0;
}

t_kiv_err give_sym(long* ac, t_atom** av, t_symbol* v)
{
    char alloc = 0;
    if (!ac || !av || atom_alloc(ac, av, &alloc))
        return -1;
    // A field that was never set holds null; it reads as the empty symbol, so callers get a symbol
    // atom either way.
    atom_setsym(*av, v ? v : S().empty);
    *ac = 1;
    return 0;
}

// n atoms into the caller's array or a new one; the count is 0 when they
// cannot be had.
t_kiv_err give_atoms(long* ac, t_atom** av, long n, const t_atom* src)
{
    if (!ac || !av)
        return -1;
    // An empty list is a success with count 0, and *av is left as it was. Callers must look at the
    // count before the pointer.
    if (n <= 0) {
        *ac = 0;
        return 0;
    }
    char alloc = 0;
    if (atom_alloc_array(n, ac, av, &alloc)) {
        *ac = 0;
        return -1;
    }
    std::memcpy(*av, src, sizeof(t_atom) * (size_t)n);
    *ac = n;
    return 0;
}

// The atoms as one text, symbols unquoted, cut to `limit` characters.
std::string atoms_text(long ac, t_atom* av, long limit)
{
    if (ac <= 0 || !av)
        return std::string();
    // Limits the work for an oversized list before any text is made; the atoms past the limit are
    // dropped without an error.
    if (ac > kParamArrayMax)
        ac = kParamArrayMax;
    // One byte more than the limit, for the terminator. The zero fill also means the buffer reads
    // as an empty string until something is written to it.
    std::string buffer((size_t)limit + 1, '\0');
    char* text = &buffer[0];
    long size = limit + 1;
    if (atom_gettext(ac, av, &size, &text, 0x2))
        return std::string();
    // Built from the C string, so the result ends at the terminator instead of carrying the
    // buffer's full limit + 1 bytes.
    return std::string(text);
}

// ---- plain fields ----

template <auto M>
t_kiv_err get_long(t_param_object* x, t_object*, long* ac, t_atom** av)
{
    return give_long(ac, av, (t_atom_long)ld(x->*M));
}

// M is a pointer to a member, fixed when the template is instantiated, so every field gets its own
// function with the plain getter signature that the attribute table needs. ld takes the field by
// reference, since an atomic cannot be copied.
template <auto M>
t_kiv_err get_float(t_param_object* x, t_object*, long* ac, t_atom** av)
{
    return give_float(ac, av, (double)ld(x->*M));
}

template <auto M>
t_kiv_err get_sym(t_param_object* x, t_object*, long* ac, t_atom** av)
{
    return give_sym(ac, av, x->*M);
}

// Stores the first atom as it comes, with no range rule; fields that need one have their own
// setter below. Bad input leaves the field alone and still returns 0, so loading a patcher goes on
// past it.
template <auto M>
t_kiv_err set_long(t_param_object* x, t_object*, long ac, t_atom* av)
{
    t_atom_long v = 0;
    // decltype(ld(...)) is the field's value type with any atomic wrapper removed: a
    // std::atomic<int32_t> field gives int32_t, and the value is cast to that before the store.
    if (first_long(ac, av, &v))
        x->*M = (std::remove_reference_t<decltype(ld(x->*M))>)v;
    return 0;
}

template <auto M>
t_kiv_err set_float(t_param_object* x, t_object*, long ac, t_atom* av)
{
    double v = 0;
    if (first_double(ac, av, &v))
        x->*M = v;
    return 0;
}

template <auto M>
t_kiv_err set_sym(t_param_object* x, t_object*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return 0;
    // A number is taken as the text it prints as, since a name typed as digits arrives as a number
    // atom. Any other atom type leaves the field unchanged.
    if (av->type == A_SYM)
        x->*M = atom_getsym(av);
    else if (is_number(av))
        x->*M = gensym(atoms_text(1, av, 255).c_str());
    return 0;
}

// ---- the owner's side of the disabled states ----

t_object* value_attr(t_param_object* x) { return x->owner ? x->value_attribute : nullptr; }

// Sets an attribute of an attribute, creating it if it is not there yet. An attr that is null or
// has no attribute called sub makes this a no-op, so callers need not check what the owner
// supports.
void set_attrattr(t_object* attr, t_symbol* sub, t_symbol* aaname, const char* text)
{
    if (!attr || !object_attr_get(attr, sub))
        return;
    if (object_attr_attr_get(attr, sub, aaname)) {
        long ac = 0;
        t_atom* av = nullptr;
        if (!atom_setparse(&ac, &av, text)) {
            object_attr_attr_setvalueof(attr, sub, aaname, ac, av);
            // atom_setparse made these atoms for this call, so they are released here once the set
            // has run.
            sysmem_freeptr(av);
        }
    } else {
        object_attr_addattr_parse(attr, sub->name, aaname->name, "atom", 0, text);
    }
}

// The owner's copy of an attribute carries a leading underscore: "parameter_units" is mirrored as
// "_parameter_units".
t_symbol* mirror_name(t_symbol* sub)
{
    std::string s = std::string("_") + sub->name;
    return gensym(s.c_str());
}

// Greys an attribute in two places that have to agree: on the value attribute, and on the owner's
// underscore mirror where it has one. Only the inspector state changes; the setters do not look at
// it.
void set_disabled(t_param_object* x, const char* name, bool disabled)
{
    t_symbol* sub = gensym(name);
    set_attrattr(value_attr(x), sub, S().disabled, disabled ? "1" : "0");
    t_symbol* mirror = mirror_name(sub);
    if (x->owner && object_attr_get(x->owner, mirror))
        object_attr_setdisabled(x->owner, mirror, disabled ? 1 : 0);
}

// Which modulation modes and visibilities the owner's inspector offers.
void set_enumenabled(t_param_object* x, const char* name, const char* text)
{
    // text holds one flag per enum index, in order: "1 0 0 0 1" offers entries 0 and 4 and greys
    // out 1 to 3.
    t_symbol* sub = gensym(name);
    set_attrattr(value_attr(x), sub, S().enumenabled, text);
    t_symbol* mirror = mirror_name(sub);
    if (x->owner && object_attr_get(x->owner, mirror)) {
        set_attrattr(x->owner, mirror, S().enumenabled, text);
        object_attr_touch(x->owner, mirror);
    }
}

// ---- range helpers shared by the minimum, maximum and range rules ----

void relinearize(t_param_object* x)
{
    double lval = x->parameter_lval.load();
    // The setter runs only when clipping and stepping would change the stored value, so a range
    // change that still contains the value causes no further update. It is handed the stored
    // value, not the clipped one.
    if (param_object_clip_and_step(x, lval) != lval)
        param_object_parameter_lval_setter(x, lval);
}

// Moves the lower end for both the parameter's own range and the linear one, and lifts an
// automation value left below it: raising the minimum from 0 to 10 turns an automation value of 4
// into 10. The value check comes last, once all the bounds are in place.
void apply_min(t_param_object* x, double v)
{
    x->parameter_mmin = v;
    if (x->parameter_automation_value.load() < v)
        x->parameter_automation_value = v;
    x->parameter_lmin = v;
    relinearize(x);
}

// The mirror image of apply_min. An automation value above the new maximum is lowered to it.
void apply_max(t_param_object* x, double v)
{
    x->parameter_mmax = v;
    if (x->parameter_automation_value.load() > v)
        x->parameter_automation_value = v;
    x->parameter_lmax = v;
    relinearize(x);
}

// ---- the rules ----

t_kiv_err type_get(t_param_object* x, t_object*, long* ac, t_atom** av)
{
    return give_long(ac, av, x->parameter_type.load());
}

t_kiv_err mmin_get(t_param_object* x, t_object*, long* ac, t_atom** av)
{
    // An enum's range is its item indexes, so the stored minimum is passed over and the answer is
    // an integer 0.
    if (x->parameter_type.load() == PARAM_TYPE_ENUM)
        return give_long(ac, av, 0);
    return give_float(ac, av, x->parameter_mmin.load());
}

t_kiv_err mmax_get(t_param_object* x, t_object*, long* ac, t_atom** av)
{
    if (x->parameter_type.load() == PARAM_TYPE_ENUM)
        return give_long(ac, av, x->enum_count.load() - 1);
    // For an enum the maximum is the last index: five items give 4.
    return give_float(ac, av, x->parameter_mmax.load());
}

t_kiv_err mmin_set(t_param_object* x, t_object*, long ac, t_atom* av)
{
    double v = 0;
    if (!first_double(ac, av, &v))
        return 0;
    // An integer parameter spans at most 256 values. Here the end being set gives way and the
    // other stays: with a maximum of 127, a minimum of -500 becomes -128.
    if (x->parameter_type.load() == PARAM_TYPE_INT && v < x->parameter_mmax.load() - 255)
        v = x->parameter_mmax.load() - 255;
    apply_min(x, v);
    return 0;
}

t_kiv_err mmax_set(t_param_object* x, t_object*, long ac, t_atom* av)
{
    double v = 0;
    if (!first_double(ac, av, &v))
        return 0;
    // The same span limit seen from the other end: with a minimum of 0, a maximum of 1000 becomes
    // 255.
    if (x->parameter_type.load() == PARAM_TYPE_INT && v > x->parameter_mmin.load() + 255)
        v = x->parameter_mmin.load() + 255;
    apply_max(x, v);
    return 0;
}

t_kiv_err range_set(t_param_object* x, t_object*, long ac, t_atom* av)
{
    if (ac < 2 || !av)
        return 0;
    int32_t type = x->parameter_type.load();
    // For an enum the "range" is its list of items, so the atoms go to parameter_enum, and need
    // not be numbers.
    if (type == PARAM_TYPE_ENUM)
        return object_attr_setvalueof(x, gensym("parameter_enum"), ac, av);
    if (type != PARAM_TYPE_FLOAT && type != PARAM_TYPE_INT)
        return 0;
    if (!is_number(av) || !is_number(av + 1))
        return 0;
    double a = atom_getfloat(av), b = atom_getfloat(av + 1);
    if (!std::isfinite(a) || !std::isfinite(b))
        return 0;
    // The two ends may come in either order; 10 0 is taken as 0 10.
    double lo = a < b ? a : b, hi = a < b ? b : a;
    // Whole numbers first, then the span limit, measured from the lower end: 0.9 and 300.7 become
    // 0 and 300, then 0 and 255.
    if (type == PARAM_TYPE_INT) {
        lo = std::trunc(lo);
        hi = std::trunc(hi);
        if (hi > lo + 255)
            hi = lo + 255;
    }
    // Both ends at once: a new range far from the old one would otherwise be
    // pulled back by the 255 limit against the old end.
    apply_min(x, lo);
    apply_max(x, hi);
    return 0;
}

t_kiv_err range_get(t_param_object* x, t_object*, long* ac, t_atom** av)
{
    int32_t type = x->parameter_type.load();
    t_atom out[2];
    if (type == PARAM_TYPE_FLOAT) {
        atom_setfloat(out, x->parameter_mmin.load());
        atom_setfloat(out + 1, x->parameter_mmax.load());
        return give_atoms(ac, av, 2, out);
    }
    if (type == PARAM_TYPE_INT) {
        atom_setlong(out, (t_atom_long)x->parameter_mmin.load());
        atom_setlong(out + 1, (t_atom_long)x->parameter_mmax.load());
        return give_atoms(ac, av, 2, out);
    }
    if (type == PARAM_TYPE_ENUM)
        return object_attr_getvalueof(x, gensym("parameter_enum"), ac, av);
    // The remaining types have no range: they answer with no atoms, and that is not an error.
    if (ac)
        *ac = 0;
    return 0;
}

t_kiv_err enum_get(t_param_object* x, t_object*, long* ac, t_atom** av)
{
    // Held across the whole copy, because enum_set may swap the array and free the old one on
    // another thread. The caller gets its own atoms and never a pointer into enum_items.
    critical_enter(x->lock);
    long n = (long)x->enum_count.load();
    t_kiv_err err = give_atoms(ac, av, x->enum_items ? n : 0, x->enum_items);
    critical_exit(x->lock);
    return err;
}

t_kiv_err enum_set(t_param_object* x, t_object*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return 0;
    if (ac > kParamArrayMax)
        ac = kParamArrayMax;
    auto* items = (t_atom*)sysmem_newptr(sizeof(t_atom) * (unsigned long)ac);
    if (!items)
        return -4;
    // Items are kept as symbols throughout, so the readers meet a single atom type. Numbers and
    // others are turned into their text, cut to 255 characters.
    for (long i = 0; i < ac; i++) {
        if (av[i].type == A_SYM)
            atom_setsym(items + i, atom_getsym(av + i));
        else
            atom_setsym(items + i, gensym(atoms_text(1, av + i, 255).c_str()));
    }
    // Only the swap is done under the lock, with the array and its count changing together. The
    // slow work of making symbols is already finished, and the old array is freed after the lock
    // is released, when enum_get can no longer be reading it.
    critical_enter(x->lock);
    t_atom* old = x->enum_items;
    x->enum_items = items;
    x->enum_count = ac;
    critical_exit(x->lock);
    if (old)
        sysmem_freeptr(old);
    // Setting the type to what it already is makes the type setter run again, and that works out
    // the linear maximum from the new count: going from 3 items to 5 moves it from 2 to 4. Without
    // this the bounds would stay at the old list's size.
    param_setattr_long(x, gensym("parameter_type"), x->parameter_type.load());
    return 0;
}

t_kiv_err steps_set(t_param_object* x, t_object*, long ac, t_atom* av)
{
    t_atom_long v = 0;
    if (!x->owner || !x->value_attribute || !first_long(ac, av, &v))
        return 0;
    x->parameter_steps = v < 0 ? 0 : v;
    // The value itself is unchanged; passing it through the setter again applies the new step
    // count to it.
    param_object_parameter_lval_setter(x, x->parameter_lval.load());
    return 0;
}

t_kiv_err invisible_get(t_param_object* x, t_object*, long* ac, t_atom** av)
{
    return give_long(ac, av, param_object_visibility(x));
}

t_kiv_err modmode_get(t_param_object* x, t_object*, long* ac, t_atom** av)
{
    return give_long(ac, av, param_object_modmode(x));
}

t_kiv_err modmode_set(t_param_object* x, t_object*, long ac, t_atom* av)
{
    t_atom_long v = 0;
    if (!first_long(ac, av, &v))
        return 0;
    // Clamped to 0..4 first, then narrowed by type: an integer parameter takes only 0 or 4, so 2
    // becomes 0, and types beyond integer take only 0. The same rule is applied on reading in
    // param_object_modmode.
    v = v < 0 ? 0 : v > 4 ? 4 : v;
    int32_t type = x->parameter_type.load();
    if (type == PARAM_TYPE_INT && v != 0 && v != 4)
        v = 0;
    if (type > PARAM_TYPE_INT)
        v = 0;
    x->parameter_modmode = (int32_t)v;
    // The modulation range can be edited only in mode 4.
    set_disabled(x, "parameter_modrange", v != 4);
    // A change of mode drops the modulation in progress: the value restarts at 1 for mode 1 and at
    // 0 for the others, with no rate carried over.
    x->parameter_modulation_value = v == 1 ? 1.0 : 0.0;
    x->modulation_rate = 0.0;
    return 0;
}

t_kiv_err modrange_set(t_param_object* x, t_object*, long ac, t_atom* av)
{
    if (ac < 2 || !av || !is_number(av) || !is_number(av + 1))
        return 0;
    double a = atom_getfloat(av), b = atom_getfloat(av + 1);
    if (!std::isfinite(a) || !std::isfinite(b))
        return 0;
    // Stored sorted, so modmin never exceeds modmax when set through here. Both numbers are
    // checked beforehand, so a bad pair leaves the old range complete.
    x->parameter_modmin = a < b ? a : b;
    x->parameter_modmax = a < b ? b : a;
    return 0;
}

t_kiv_err modrange_get(t_param_object* x, t_object*, long* ac, t_atom** av)
{
    t_atom out[2];
    atom_setfloat(out, x->parameter_modmin);
    atom_setfloat(out + 1, x->parameter_modmax);
    return give_atoms(ac, av, 2, out);
}

// The units text matters only for the custom unit style on a float or integer parameter. The
// comparison relies on those two types having the lowest type numbers.
bool units_apply(t_param_object* x)
{
    return x->parameter_unitstyle.load() == PARAM_UNIT_CUSTOM &&
           x->parameter_type.load() <= PARAM_TYPE_INT;
}

t_kiv_err unitstyle_set(t_param_object* x, t_object*, long ac, t_atom* av)
{
    t_atom_long v = 0;
    if (!x->owner || !first_long(ac, av, &v))
        return 0;
    x->parameter_unitstyle = (int32_t)(v < 0 ? 0 : v > 10 ? 10 : v);
    // Choosing or leaving the custom style decides whether the units text can be edited, so its
    // state is renewed with each change of style.
    set_disabled(x, "parameter_units", !units_apply(x));
    return 0;
}

t_kiv_err units_set(t_param_object* x, t_object*, long ac, t_atom* av)
{
    // All the atoms together form the text, so several words need no quotes. Unlike the name
    // setters, this one accepts an empty text, which clears the units.
    x->parameter_units = gensym(atoms_text(ac, av, 4096).c_str());
    return 0;
}

t_kiv_err longname_set(t_param_object* x, t_object*, long ac, t_atom* av)
{
    std::string text = atoms_text(ac, av, 4095);
    if (!text.empty()) {
        x->parameter_longname = gensym(text.c_str());
        t_object* box = nullptr;
        if (x->parameter_linknames && x->owner && !object_obex_lookup(x->owner, S().pound_b, &box) &&
            box) {
            // The flag is up only while the box's varname is being changed from here, so that code
            // reacting to the new varname can tell it from a rename made on the box.
            x->syncing_varname = 1;
            jbox_set_varname(box, x->parameter_longname);
            x->syncing_varname = 0;
        }
    }
    // Any call ends the current registration, even with an empty text that leaves the name as it
    // was. During a load the setter stops here and queues nothing; otherwise the flag and the
    // queue element put the new registration off until later.
    x->registered = 0;
    if (object_parameter_isloading())
        return 0;
    x->register_deferred = 1;
    if (x->register_element)
        qelem_set(x->register_element);
    return 0;
}

t_kiv_err shortname_set(t_param_object* x, t_object*, long ac, t_atom* av)
{
    std::string text = atoms_text(ac, av, 4095);
    if (!text.empty())
        x->parameter_shortname = gensym(text.c_str());
    return 0;
}

t_kiv_err order_set(t_param_object* x, t_object*, long ac, t_atom* av)
{
    // Takes integer atoms only. A float is ignored here, where most numeric setters would cut it
    // to a whole number.
    if (ac >= 1 && av && av->type == A_LONG)
        x->parameter_order = atom_getlong(av);
    return 0;
}

t_kiv_err initial_enable_set(t_param_object* x, t_object*, long ac, t_atom* av)
{
    t_atom_long v = 0;
    if (!first_long(ac, av, &v))
        return 0;
    bool was = x->parameter_initial_enable != 0;
    x->parameter_initial_enable = v != 0;
    // Only the step from off to on captures the current value as the initial one. Setting 1 again
    // must not overwrite an initial value that is already stored, and before registration nothing
    // is captured.
    if (!was && v && x->registered.load() && x->owner)
        object_parameter_current_to_initial(x->owner);
    return 0;
}

t_kiv_err initial_set(t_param_object* x, t_object*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return 0;
    if (ac > kParamArrayMax)
        ac = kParamArrayMax;
    // A saved value that is not a number the owner can take is refused whole.
    for (long i = 0; i < ac; i++)
        if (av[i].type == A_FLOAT && !std::isfinite(atom_getfloat(av + i)))
            return 0;
    if (atom_gettype(av) == A_OBJ && atomisatomarray(av)) {
        // An atom array is cloned, so the stored value does not depend on the sender's object. The
        // old value is freed only once the clone exists, so a failed clone leaves it in place.
        t_object* copy = object_clone((t_object*)atom_getobj(av));
        if (!copy)
            return -4;
        atomarray_flags((t_atomarray*)copy, 1);
        if (x->initial_value)
            object_free(x->initial_value);
        x->initial_value = copy;
        return 0;
    }
    int32_t type = x->parameter_type.load();
    // Float, integer and enum parameters hold one value, so extra atoms are dropped; the types
    // above them keep the whole list.
    long used = type <= PARAM_TYPE_ENUM ? 1 : ac;
    auto* copy = (t_atom*)sysmem_newptr(sizeof(t_atom) * (unsigned long)used);
    if (!copy)
        return -4;
    for (long i = 0; i < used; i++)
        parameter_atom_fix_objects(av + i, copy + i, 0);
    t_atomarray* made = atomarray_new(0, nullptr);
    if (!made) {
        // The copies may own objects made by parameter_atom_fix_objects. With no array to take
        // them over, they are freed one by one before the block that holds them.
        for (long i = 0; i < used; i++)
            if (atom_gettype(copy + i) == A_OBJ)
                object_free(atom_getobj(copy + i));
        sysmem_freeptr(copy);
        return -4;
    }
    atomarray_setatoms(made, used, copy);
    atomarray_flags(made, 1);
    sysmem_freeptr(copy);
    if (x->initial_value)
        object_free(x->initial_value);
    x->initial_value = (t_object*)made;
    // Before registration the initial value also becomes the current one. Once registered, the
    // live value is left alone.
    if (!x->registered.load())
        param_object_parameter_setblobval(x, used, av);
    return 0;
}

t_kiv_err initial_get(t_param_object* x, t_object*, long* ac, t_atom** av)
{
    if (!ac || !av)
        return -1;
    long n = 0;
    t_atom* items = nullptr;
    // No stored value, an unreadable array and an empty one all give the same answer: zero atoms,
    // with success.
    if (!x->initial_value ||
        atomarray_getatoms((t_atomarray*)x->initial_value, &n, &items) || n <= 0) {
        *ac = 0;
        return 0;
    }
    return give_atoms(ac, av, n, items);
}

t_kiv_err mval_get(t_param_object* x, t_object*, long* ac, t_atom** av)
{
    if (!x->owner)
        return 0;
    // The value lives with the owner, so reading and writing parameter_mval goes to the owner's
    // value attribute and no second copy is kept here.
    return object_attr_getvalueof(x->owner, S().valueof, ac, av);
}

t_kiv_err mval_set(t_param_object* x, t_object*, long ac, t_atom* av)
{
    if (!x->owner || ac < 1 || !av)
        return 0;
    return object_attr_setvalueof(x->owner, S().valueof, ac, av);
}

t_kiv_err lval_get(t_param_object* x, t_object*, long* ac, t_atom** av)
{
    return give_float(ac, av, x->parameter_lval.load());
}

t_kiv_err lval_set(t_param_object* x, t_object*, long ac, t_atom* av)
{
    double v = 0;
    // Ignored until the parameter is registered, so a linear value found in saved settings cannot
    // move the parameter while it is still being set up.
    if (x->owner && x->registered.load() && first_double(ac, av, &v))
        param_object_parameter_lval_setter(x, v);
    return 0;
}

// parameter_scriptname and parameter_initial_editable live on the value
// attribute.
template <const char* Name>
t_kiv_err value_attr_get(t_param_object* x, t_object*, long* ac, t_atom** av)
{
    if (!value_attr(x))
        return 0;
    return object_attr_getvalueof(x->value_attribute, gensym(Name), ac, av);
}

template <const char* Name>
t_kiv_err value_attr_set(t_param_object* x, t_object*, long ac, t_atom* av)
{
    if (!value_attr(x))
        return 0;
    return object_attr_setvalueof(x->value_attribute, gensym(Name), ac, av);
}

// Template arguments of type const char* must point to an object with static storage; a string
// literal is not accepted, hence these named arrays.
constexpr char kScriptname[] = "parameter_scriptname";
constexpr char kInitialEditable[] = "parameter_initial_editable";

t_kiv_err type_enable_set(t_param_object* x, t_object*, long ac, t_atom* av)
{
    t_atom_long v = 0;
    first_long(ac, av, &v);
    x->type_enable = (char)(v < 0 ? 0 : v > 2 ? 2 : v);
    if (value_attr(x)) {
        t_atom a;
        atom_setlong(&a, x->type_enable);
        object_attr_setvalueof(x->value_attribute, gensym("parameter_type_enable"), 1, &a);
    }
    return 0;
}

t_kiv_err type_enable_get(t_param_object* x, t_object*, long* ac, t_atom** av)
{
    // The value attribute's answer comes first; the local copy serves only while there is no owner
    // or no value attribute.
    if (value_attr(x))
        return object_attr_getvalueof(x->value_attribute, gensym("parameter_type_enable"), ac,
                                      av);
    return give_long(ac, av, x->type_enable);
}

t_kiv_err learning_mode_get(t_param_object* x, t_object*, long* ac, t_atom** av)
{
    int32_t result = 0;
    t_object* device = nullptr;
    if (x->owner)
        object_parameter_getplugdevice((t_object*)x, &device);
    if (device) {
        // The device's function is fetched and called directly, so the cast below must match its
        // real signature. The colour comes along because the call fills it; only the mode is used.
        // With no device, method or receiver the answer is 0.
        method m = object_method_direct_getmethod(device, S().getlearningcolor);
        auto* receiver = (t_object*)object_method_direct_getobject(device, S().getlearningcolor);
        double color[4] = {0, 0, 0, 0};
        if (m && receiver)
            ((void (*)(t_object*, double*, int32_t*))m)(receiver, color, &result);
    }
    // Kept in the field as well, so it holds the mode found at the last query.
    x->parameter_learning_mode = result;
    return give_long(ac, av, result);
}

t_kiv_err mapping_index_set(t_param_object* x, t_object*, long ac, t_atom* av)
{
    if (ac < 1 || !av || av->type != A_LONG)
        return -1;
    t_atom_long index = atom_getlong(av);
    // Index 0 skips the check for duplicates. For other indexes a clash only gives a warning, and
    // the index is stored all the same.
    if (index != 0) {
        long exists = 0;
        t_object* hub = x->owner ? object_parameter_get_hub(x->owner) : nullptr;
        if (hub)
            object_method(hub, S().automappingindexexists, (void*)(t_ptr_int)index, &exists);
        if (exists)
            object_warn(x->owner, "Automapping index exists.");
    }
    x->parameter_mapping_index = index;
    return 0;
}

t_kiv_err fileref_path_set(t_param_object* x, t_object*, long ac, t_atom* av)
{
    if (ac < 1 || !av || av->type != A_SYM)
        return 0;
    x->parameter_fileref_path = atom_getsym(av);
    // The host tracks the file: its hub tells it of the new path.
    if (auto* hub = (t_param_hub*)(x->owner ? object_parameter_get_hub(x->owner) : nullptr))
        param_hub_fileref_changed(hub, x->parameter_longname, x->parameter_fileref_path);
    return 0;
}

t_kiv_err focus_set(t_param_object* x, t_object*, long ac, t_atom* av)
{
    t_atom_long v = 0;
    if (first_long(ac, av, &v))
        x->parameter_focus = v != 0;
    return 0;
}

t_kiv_err linknames_set(t_param_object* x, t_object*, long ac, t_atom* av)
{
    t_atom_long v = 0;
    if (first_long(ac, av, &v))
        x->parameter_linknames = v != 0;
    return 0;
}

t_kiv_err defer_set(t_param_object* x, t_object*, long ac, t_atom* av)
{
    t_atom_long v = 0;
    if (first_long(ac, av, &v))
        x->parameter_defer = v != 0;
    return 0;
}

t_kiv_err dirty_set(t_param_object* x, t_object*, long ac, t_atom* av)
{
    t_atom_long v = 0;
    if (first_long(ac, av, &v))
        x->parameter_dirty = v != 0;
    return 0;
}

t_kiv_err speedlim_set(t_param_object* x, t_object*, long ac, t_atom* av)
{
    double v = 0;
    // A negative limit is stored as 0.
    if (first_double(ac, av, &v))
        x->parameter_speedlim = v < 0 ? 0 : v;
    return 0;
}

t_kiv_err bogus_set(t_param_object* x, t_object*, long ac, t_atom* av)
{
    t_atom_long v = 0;
    if (first_long(ac, av, &v))
        x->parameter_bogus = (int32_t)(v < 0 ? 0 : v > 3 ? 3 : v);
    return 0;
}

// The host device answers this one; nothing sets it.
t_kiv_err readonly_set(t_param_object*, t_object*, long, t_atom*) { return 0; }

// One row of the attribute table. The functions are held as the generic method type, so the
// compiler no longer checks them: a getter must take (object, attribute, long*, t_atom**) and a
// setter (object, attribute, long, t_atom*).
struct AttrRow {
    const char* name;
    const char* type;
    long flags;
    method get;
    method set;
};

}  // namespace

// ---- rules other modules use ----

extern "C" long param_object_visibility(t_param_object* x)
{
    char v = x->parameter_invisible.load();
    // Types above enum are never reported as 0: a stored 0 or 1 reads as 1, and 2 stays 2.
    if (x->parameter_type.load() > PARAM_TYPE_ENUM)
        return v == 2 ? 2 : 1;
    return v;
}

extern "C" long param_object_modmode(t_param_object* x)
{
    // The stored mode outlives a change of type and is filtered on reading. With 3 stored, an
    // integer parameter reports 0, and turning it back to float reports 3 again.
    int32_t mode = x->parameter_modmode.load();
    int32_t type = x->parameter_type.load();
    if (type == PARAM_TYPE_FLOAT)
        return mode;
    if (type == PARAM_TYPE_INT)
        return mode == 0 || mode == 4 ? mode : 0;
    return 0;
}

extern "C" t_kiv_err param_object_parameter_invisible_set(t_param_object* x, t_object*, long ac,
                                                          t_atom* av)
{
    t_atom_long v = 0;
    if (!first_long(ac, av, &v))
        return 0;
    v = v < 0 ? 0 : v > 2 ? 2 : v;
    // The type is consulted after the clamp, and 0 is raised to 1 for the types above enum. This
    // overwrites the stored value, so returning to a simpler type later does not bring the 0 back.
    if (x->parameter_type.load() > PARAM_TYPE_ENUM && v < 2)
        v = 1;
    x->parameter_invisible = (char)v;
    // A mapping index can be edited only at visibility 0.
    set_disabled(x, "parameter_mapping_index", v != 0);
    return 0;
}

extern "C" t_kiv_err param_object_parameter_type_set(t_param_object* x, t_object*, long ac,
                                                     t_atom* av)
{
    t_atom_long v = 0;
    if (!first_long(ac, av, &v))
        return 0;
    int32_t type = (int32_t)(v > 0 ? (v < 4 ? v : 4) : 0);
    // The type is stored before anything else because the steps below read it: the linear bounds
    // follow from it, then the value is set again within those bounds, then visibility is checked
    // against it.
    x->parameter_type = type;
    if (type == PARAM_TYPE_FLOAT || type == PARAM_TYPE_INT) {
        x->parameter_lmin = x->parameter_mmin.load();
        x->parameter_lmax = x->parameter_mmax.load();
    } else if (type == PARAM_TYPE_ENUM) {
        x->parameter_lmin = 0.0;
        // Indexes run from 0, so four items give a linear maximum of 3.
        x->parameter_lmax = (double)(x->enum_count.load() - 1);
    }
    if (type <= PARAM_TYPE_ENUM)
        param_object_parameter_lval_setter(x, x->parameter_lval.load());
    t_atom vis;
    atom_setlong(&vis, x->parameter_invisible.load());
    // The current visibility is sent through its own setter, since the new type may not allow it.
    param_object_parameter_invisible_set(x, nullptr, 1, &vis);
    if (!x->owner)
        return 0;
    param_update_disabled_states(x);
    return 0;
}

extern "C" void param_update_disabled_states(t_param_object* x)
{
    if (!x->owner)
        return;
    int32_t type = x->parameter_type.load();
    const char* blobless[] = {"parameter_range",    "parameter_exponent", "parameter_steps",
                              "parameter_speedlim", "parameter_defer",    "parameter_info"};
    // These attributes describe a single number or index, so they are greyed for every type above
    // enum.
    for (const char* name : blobless)
        set_disabled(x, name, type > PARAM_TYPE_ENUM);
    set_disabled(x, "parameter_unitstyle", type > PARAM_TYPE_INT);
    set_disabled(x, "parameter_units", !units_apply(x));
    set_disabled(x, "parameter_modmode", type > PARAM_TYPE_INT);
    set_disabled(x, "parameter_modrange",
                 !(type <= PARAM_TYPE_INT && x->parameter_modmode.load() == 4));
    // The disabled states above also reach the owner's mirrors, so they come before this exit; the
    // enum choices need a value attribute.
    if (!x->value_attribute)
        return;
    // One flag for each mode from 0 to 4, matching what modmode_set lets through: all of them for
    // float, 0 and 4 for integer, 0 alone for enum. A change to that rule has to be made here too.
    const char* modes = type == PARAM_TYPE_FLOAT ? "1 1 1 1 1"
                        : type == PARAM_TYPE_INT ? "1 0 0 0 1"
                        : type == PARAM_TYPE_ENUM ? "1 0 0 0 0"
                                                  : "0 0 0 0 0";
    set_enumenabled(x, "parameter_modmode", modes);
    set_enumenabled(x, "parameter_invisible", type > PARAM_TYPE_ENUM ? "0 1 1" : "1 1 1");
}

// Writes through the attribute and not the field, so the setter named in the table runs with its
// clamps and side effects.
extern "C" t_kiv_err param_setattr_long(t_param_object* x, t_symbol* name, t_atom_long v)
{
    t_atom a;
    atom_setlong(&a, v);
    return object_attr_setvalueof(x, name, 1, &a);
}

extern "C" t_kiv_err param_setattr_float(t_param_object* x, t_symbol* name, double v)
{
    t_atom a;
    atom_setfloat(&a, v);
    return object_attr_setvalueof(x, name, 1, &a);
}

// ---- the table ----

extern "C" void param_object_addattrs(t_class* c)
{
    using P = t_param_object;
    // Fields without a rule of their own use the get_ and set_ templates; the rest name a specific
    // function. A new attribute needs its row here, with a getter and a setter, because the
    // registration below passes an offset of 0 and leaves all access to those two.
    const AttrRow rows[] = {
        {"parameter_order", "long", 0, (method)get_long<&P::parameter_order>, (method)order_set},
        {"parameter_index", "long", 0x300, (method)get_long<&P::parameter_index>,
         (method)set_long<&P::parameter_index>},
        {"parameter_linknames", "char", 0, (method)get_long<&P::parameter_linknames>,
         (method)linknames_set},
        {"parameter_longname", "symbol", 0, (method)get_sym<&P::parameter_longname>,
         (method)longname_set},
        {"parameter_scriptname", "symbol", 0, (method)value_attr_get<kScriptname>,
         (method)value_attr_set<kScriptname>},
        {"parameter_shortname", "symbol", 0, (method)get_sym<&P::parameter_shortname>,
         (method)shortname_set},
        {"parameter_type", "int32", 0, (method)type_get, (method)param_object_parameter_type_set},
        {"parameter_mmin", "float64", 0, (method)mmin_get, (method)mmin_set},
        {"parameter_mmax", "float64", 0, (method)mmax_get, (method)mmax_set},
        {"parameter_mval", "atom", 0, (method)mval_get, (method)mval_set},
        {"parameter_enum", "atom", 0, (method)enum_get, (method)enum_set},
        {"parameter_range", "atom", 0, (method)range_get, (method)range_set},
        {"parameter_lmin", "float64", 0, (method)get_float<&P::parameter_lmin>,
         (method)set_float<&P::parameter_lmin>},
        {"parameter_lmax", "float64", 0, (method)get_float<&P::parameter_lmax>,
         (method)set_float<&P::parameter_lmax>},
        {"parameter_lval", "float64", 0, (method)lval_get, (method)lval_set},
        {"parameter_modmode", "int32", 0, (method)modmode_get, (method)modmode_set},
        {"parameter_modmin", "float64", 0, (method)get_float<&P::parameter_modmin>,
         (method)set_float<&P::parameter_modmin>},
        {"parameter_modmax", "float64", 0, (method)get_float<&P::parameter_modmax>,
         (method)set_float<&P::parameter_modmax>},
        {"parameter_modrange", "atom", 0, (method)modrange_get, (method)modrange_set},
        {"parameter_initial_enable", "char", 0, (method)get_long<&P::parameter_initial_enable>,
         (method)initial_enable_set},
        {"parameter_initial", "atom", 0, (method)initial_get, (method)initial_set},
        {"parameter_initial_editable", "char", 0, (method)value_attr_get<kInitialEditable>,
         (method)value_attr_set<kInitialEditable>},
        {"parameter_unitstyle", "int32", 0, (method)get_long<&P::parameter_unitstyle>,
         (method)unitstyle_set},
        {"parameter_exponent", "float64", 0, (method)get_float<&P::parameter_exponent>,
         (method)set_float<&P::parameter_exponent>},
        {"parameter_steps", "long", 0, (method)get_long<&P::parameter_steps>, (method)steps_set},
        {"parameter_speedlim", "float64", 0, (method)get_float<&P::parameter_speedlim>,
         (method)speedlim_set},
        {"parameter_defer", "char", 0, (method)get_long<&P::parameter_defer>, (method)defer_set},
        {"parameter_units", "symbol", 0, (method)get_sym<&P::parameter_units>, (method)units_set},
        {"parameter_info", "symbol", 0, (method)get_sym<&P::parameter_info>,
         (method)set_sym<&P::parameter_info>},
        {"parameter_bogus", "int32", 0, (method)get_long<&P::parameter_bogus>, (method)bogus_set},
        {"parameter_focus", "char", 0, (method)get_long<&P::parameter_focus>, (method)focus_set},
        {"parameter_annotation_name", "symbol", 0, (method)get_sym<&P::parameter_annotation_name>,
         (method)set_sym<&P::parameter_annotation_name>},
        {"parameter_invisible", "char", 0, (method)invisible_get,
         (method)param_object_parameter_invisible_set},
        {"parameter_type_enable", "char", 0, (method)type_enable_get, (method)type_enable_set},
        {"parameter_automation_value", "float64", 0,
         (method)get_float<&P::parameter_automation_value>,
         (method)set_float<&P::parameter_automation_value>},
        {"parameter_modulation_value", "float64", 0,
         (method)get_float<&P::parameter_modulation_value>,
         (method)set_float<&P::parameter_modulation_value>},
        {"parameter_automation_state", "int32", 0,
         (method)get_long<&P::parameter_automation_state>,
         (method)set_long<&P::parameter_automation_state>},
        {"parameter_dirty", "char", 0, (method)get_long<&P::parameter_dirty>, (method)dirty_set},
        {"parameter_assignment_text_midi", "symbol", 0,
         (method)get_sym<&P::parameter_assignment_text_midi>,
         (method)set_sym<&P::parameter_assignment_text_midi>},
        {"parameter_assignment_text_key", "symbol", 0,
         (method)get_sym<&P::parameter_assignment_text_key>,
         (method)set_sym<&P::parameter_assignment_text_key>},
        {"parameter_assignment_text_macro", "symbol", 0,
         (method)get_sym<&P::parameter_assignment_text_macro>,
         (method)set_sym<&P::parameter_assignment_text_macro>},
        {"parameter_learning_mode", "int32", 0x202, (method)learning_mode_get,
         (method)readonly_set},
        {"parameter_mapping_index", "long", 0, (method)get_long<&P::parameter_mapping_index>,
         (method)mapping_index_set},
        {"parameter_fileref_path", "symbol", 0x200, (method)get_sym<&P::parameter_fileref_path>,
         (method)fileref_path_set},
        {"parameter_fileref_displaypath", "symbol", 0x202,
         (method)get_sym<&P::parameter_fileref_displaypath>,
         (method)set_sym<&P::parameter_fileref_displaypath>},
        {"parameter_fileref_displayname", "symbol", 0x202,
         (method)get_sym<&P::parameter_fileref_displayname>,
         (method)set_sym<&P::parameter_fileref_displayname>},
    };
    for (const AttrRow& r : rows)
        class_addattr(c, attr_offset_new(r.name, gensym(r.type), r.flags, r.get, r.set, 0));
    // Comes after the loop, since parameter_focus must already be on the class before an attribute
    // can be added to it.
    class_attr_addattr_parse(c, "parameter_focus", "readonly", "long", 0, "1");
}
