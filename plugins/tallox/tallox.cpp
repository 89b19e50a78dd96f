// tallox.cpp: the number boxes `number` (a 64-bit integer) and `flonum` (a
// double): the bundle's entry, the classes' registration, construction,
// the messages that set and send the value, its bounds and the conversion
// of old patchers' arguments and flag words.

#include "tallox.h"

#include <cmath>
#include <cstdio>

#include "commonsyms.h"
#include "jpatcher_syms.h"
#include "uiclass.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/parameters.h"
#include "kiv/translation.h"

// Defines two number box classes over one struct, told apart by whether the value atom holds a
// long or a float. Incoming numbers are clamped, stored and marked for drawing under the box's
// lock; the notice, the repaint and the sending follow after it is released. Bounds are changed
// through attributes, which clamp the current value again. Old patchers' argument lists are turned
// into dictionary entries that the constructor then reads. The integer class must be registered
// first, because it fills the "none" atom that both classes' bounds use.
t_class* s_tallox_class = nullptr;
t_class* s_jflonum_class = nullptr;
TalloxSymbols s_tallox_syms;
// The symbol that stands for a missing bound towards the outside; inside a box, a missing bound is
// an atom of type A_NOTHING.
t_atom s_tallox_none;

namespace {

constexpr long kClassFlags = 0x102800;  // text field, "color", 0x100000
constexpr long kBoxFlags = 0x11909;

t_symbol* S(const char* s) { return gensym(s); }

// A double truncated toward zero into the integer range; NaN gives 0.
t_atom_long truncate_to_long(double v)
{
    if (!(v == v))
        return 0;
    // As a double this constant is 2^63, one more than the largest integer, so `>=` catches the
    // first value the cast could not hold.
    if (v >= 9223372036854775807.0)
        return (t_atom_long)9223372036854775807LL;
    if (v <= -9223372036854775807.0 - 1.0)
        return (t_atom_long)(-9223372036854775807LL - 1);
    return (t_atom_long)v;
}

bool finite_number(double v) { return std::isfinite(v); }

}  // namespace

// Reads the type without the lock, which relies on a box keeping the type it was built with:
// `tallox_assign` must not be used on a float box, nor `jflonum_assign` on an integer one.
bool tallox_isfloat(const t_tallox* x) { return x && x->value.type == A_FLOAT; }

void tallox_lock(t_tallox* x)
{
    if (x->lock)
        systhread_mutex_lock(x->lock);
}

void tallox_unlock(t_tallox* x)
{
    if (x->lock)
        systhread_mutex_unlock(x->lock);
}

// ---- assignment ----

t_atom_long tallox_assign(t_tallox* x, t_atom_long v, bool force, bool notify)
{
    // Returns the value as stored, after clamping, and callers send that rather than what they
    // were given. With a minimum of 10 and a maximum of 5, 7 rises to 10 and then drops to 5, so
    // the maximum wins when the bounds cross.
    tallox_lock(x);
    if (x->minimum.type && v < atom_getlong(&x->minimum))
        v = atom_getlong(&x->minimum);
    if (x->maximum.type && v > atom_getlong(&x->maximum))
        v = atom_getlong(&x->maximum);
    atom_setlong(&x->value, v);
    // A number already on show is not painted again. `force` is for changes that keep the value
    // but alter how it looks, such as a new format.
    bool redraw = force || x->drawnvalue.type != A_LONG || atom_getlong(&x->drawnvalue) != v;
    if (redraw) {
        atom_setlong(&x->drawnvalue, v);
        x->textdirty = 1;
    }
    // Released before the notice and the repaint, since whoever reacts to them may read the value
    // and take the lock again.
    tallox_unlock(x);
    if (notify)
        object_notify(x, common_symbols->s_modified, nullptr);
    if (redraw)
        jbox_redraw(&x->j_box);
    return v;
}

double jflonum_assign(t_tallox* x, bool force, bool notify, double v)
{
    // NaN fails both comparisons, so it passes the bounds and is stored as it is.
    tallox_lock(x);
    if (x->minimum.type && v < atom_getfloat(&x->minimum))
        v = atom_getfloat(&x->minimum);
    if (x->maximum.type && v > atom_getfloat(&x->maximum))
        v = atom_getfloat(&x->maximum);
    atom_setfloat(&x->value, v);
    double drawn = atom_getfloat(&x->drawnvalue);
    // NaN and the infinities always repaint.
    bool same = x->drawnvalue.type == A_FLOAT && v == drawn && finite_number(v) &&
                finite_number(drawn);
    bool redraw = force || !same;
    if (redraw) {
        atom_setfloat(&x->drawnvalue, v);
        x->textdirty = 1;
    }
    tallox_unlock(x);
    if (notify)
        object_notify(x, common_symbols->s_modified, nullptr);
    if (redraw)
        jbox_redraw(&x->j_box);
    return v;
}

t_atom_long tallox_getlong(t_tallox* x)
{
    tallox_lock(x);
    // A float value is truncated toward zero: 3.9 gives 3 and -3.9 gives -3.
    t_atom_long v = x->value.type == A_FLOAT ? truncate_to_long(atom_getfloat(&x->value))
                                                : atom_getlong(&x->value);
    tallox_unlock(x);
    return v;
}

double tallox_getfloat(t_tallox* x)
{
    tallox_lock(x);
    double v = atom_getfloat(&x->value);
    tallox_unlock(x);
    return v;
}

t_atom_long tallox_getformat(t_tallox* x)
{
    tallox_lock(x);
    t_atom_long f = x->format;
    tallox_unlock(x);
    return f;
}

void tallox_output(t_tallox* x)
{
    if (!x->valueout)
        return;
    // The getters release the lock before the send starts, as a patch may feed the output straight
    // back into this box.
    if (tallox_isfloat(x))
        outlet_float(x->valueout, tallox_getfloat(x));
    else
        outlet_int(x->valueout, tallox_getlong(x));
}

namespace {

// ---- messages that set and send ----

void tallox_int(t_tallox* x, t_atom_long n)
{
    // The outlet gets the clamped number: with a maximum of 100, an incoming 250 sends 100.
    t_atom_long v = tallox_assign(x, n, false, true);
    if (x->valueout)
        outlet_int(x->valueout, v);
}

void tallox_float(t_tallox* x, double f) { tallox_int(x, truncate_to_long(f)); }

void tallox_set(t_tallox* x, t_atom_long n) { tallox_assign(x, n, false, true); }

void jflonum_float(t_tallox* x, double f)
{
    double v = jflonum_assign(x, false, true, f);
    if (x->valueout)
        outlet_float(x->valueout, v);
}

void jflonum_int(t_tallox* x, t_atom_long n) { jflonum_float(x, (double)n); }

void jflonum_set(t_tallox* x, double f) { jflonum_assign(x, false, true, f); }

t_kiv_err tallox_getvalueof(t_tallox* x, long* ac, t_atom** av)
{
    return uiclass_getvalueof_long(tallox_getlong(x), ac, av);
}

t_kiv_err jflonum_getvalueof(t_tallox* x, long* ac, t_atom** av)
{
    return uiclass_getvalueof_float(tallox_getfloat(x), ac, av);
}

t_kiv_err tallox_setvalueof(t_tallox* x, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return 0;
    // Leaves out the modified notice, which would report the value back as a fresh change to those
    // who follow the box's state. The output below still passes the clamped value on to the patch.
    tallox_assign(x, atom_getlong(av), false, false);
    tallox_output(x);
    return 0;
}

t_kiv_err jflonum_setvalueof(t_tallox* x, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return 0;
    jflonum_assign(x, false, false, atom_getfloat(av));
    tallox_output(x);
    return 0;
}

void tallox_preset(t_tallox* x) { preset_int((t_object*)x, (long)tallox_getlong(x)); }

// The store takes only objects, symbols and longs by letters: the float
// record goes in as atoms.
void jflonum_preset(t_tallox* x)
{
    // The symbol's `thing` is the place to store to; when it is null, there is nothing to record
    // into.
    void* store = s_tallox_syms.preset->thing;
    if (!store)
        return;
    // The record is the box, its class name, the message "float" and the value, in that order, so
    // that recalling it can send the message to the box.
    t_atom a[4];
    atom_setobj(a, x);
    atom_setsym(a + 1, object_classname(x));
    atom_setsym(a + 2, common_symbols->s_float);
    atom_setfloat(a + 3, tallox_getfloat(x));
    binbuf_insert(store, nullptr, 4, a);
}

// The bound a "min" or "max" message names, set through its attribute.
void set_bound(t_tallox* x, t_symbol* attr, long ac, t_atom* av)
{
    t_atom bound;
    // No argument or the "none" symbol removes the bound, a number is converted to the box's own
    // kind, and other symbols change nothing.
    if (ac < 1 || !av) {
        bound = s_tallox_none;
    } else if (atom_gettype(av) == A_LONG || atom_gettype(av) == A_FLOAT) {
        if (tallox_isfloat(x))
            atom_setfloat(&bound, atom_getfloat(av));
        else
            atom_setlong(&bound, atom_gettype(av) == A_FLOAT ? truncate_to_long(atom_getfloat(av))
                                                             : atom_getlong(av));
    } else if (atom_gettype(av) == A_SYM && atom_getsym(av) == s_tallox_syms.none) {
        bound = s_tallox_none;
    } else {
        return;
    }
    // Going through the attribute runs `bound_set`, which also clamps the current value; writing
    // the field directly would leave the value outside its bound.
    object_attr_setvalueof(x, attr, 1, &bound);
}

void tallox_min(t_tallox* x, t_symbol*, long ac, t_atom* av)
{
    set_bound(x, s_tallox_syms.minimum, ac, av);
}

void tallox_max(t_tallox* x, t_symbol*, long ac, t_atom* av)
{
    set_bound(x, s_tallox_syms.maximum, ac, av);
}

void tallox_color(t_tallox* x, t_atom_long n)
{
    // The palette index runs from 1 to 16: 0 and negatives give 1, 3 gives 4, and 15 or more give
    // 16.
    long index = n <= 0 ? 1 : n >= 16 ? 16 : (long)n + 1;
    t_jrgba c{0, 0, 0, 1};
    set_jrgba_from_boxcolor_index(index, &c);
    object_attr_setjrgba((t_object*)x, ps_bgcolor, &c);
    jbox_redraw(&x->j_box);
}

void set_alpha(t_tallox* x, t_symbol* attr, double alpha)
{
    t_jrgba c{0, 0, 0, 1};
    // A nonzero result means the colour could not be read, and it is then left as it is. Otherwise
    // the alpha alone changes.
    if (object_attr_getjrgba((t_object*)x, attr, &c))
        return;
    c.alpha = alpha;
    object_attr_setjrgba((t_object*)x, attr, &c);
}

// The format an old flag word names.
t_atom_long format_of_flags(t_atom_long flags)
{
    // The order of the tests decides when several bits are set: 0x410 is hex, not octal.
    if (flags & 0x10)
        return kFormatHex;
    if (flags & 0x800)
        return kFormatBinary;
    if (flags & 0x400)
        return kFormatOctal;
    if (flags & 0x1000)
        return kFormatMidiC4;
    if (flags & 0x100)
        return kFormatMidi;
    return kFormatDecimal;
}

void tallox_flags(t_tallox* x, t_atom_long flags)
{
    // The word carries no bound values, so it can remove a bound but not set one: a set bit leaves
    // the present bound alone. For example, 0x2040 removes both bounds, turns `mouseup` on, hides
    // the triangle and makes three colours transparent.
    if (!(flags & 0x1))
        object_attr_setvalueof(x, s_tallox_syms.minimum, 1, &s_tallox_none);
    if (!(flags & 0x2))
        object_attr_setvalueof(x, s_tallox_syms.maximum, 1, &s_tallox_none);
    object_attr_setchar(x, S("triangle"), (flags & 0x20) || (flags & 0x2000) ? 0 : 1);
    object_attr_setchar(x, S("mouseup"), (flags & 0x40) ? 1 : 0);
    object_attr_setchar(x, S("cantchange"), (flags & 0x80) ? 1 : 0);
    if (!tallox_isfloat(x))
        object_attr_setlong(x, S("format"), format_of_flags(flags));
    // Without 0x2000 the alpha goes back to 1, so a box can be made transparent and opaque again
    // with its colours kept.
    double alpha = (flags & 0x2000) ? 0. : 1.;
    set_alpha(x, ps_bgcolor, alpha);
    set_alpha(x, S("hbgcolor"), alpha);
    set_alpha(x, S("bordercolor"), alpha);
    object_attr_setchar(x, ps_fontface, (flags & 0x4) ? 1 : 0);
}

void tallox_assist(t_tallox*, void*, long kind, long index, char* text)
{
    if (!text)
        return;
    const char* what = nullptr;
    if (kind == 1 && index == 0)
        what = "Set Displayed Number and Repeat to Output";
    else if (kind == 2 && index == 0)
        what = "Output Incoming or Entered Number";
    else if (kind == 2 && index == 1)
        what = "bang When Tab Key Pressed";
    // Inlets and outlets without a description leave the caller's text untouched.
    if (what)
        std::snprintf(text, 512, "%s", str_tr(what));
}

// ---- old-format arguments ----

void append_rgb(t_dictionary* d, t_symbol* key, t_atom* av)
{
    t_atom c[4];
    // Scales 0-255 to 0-1, so 51 becomes 0.2 and 255 becomes 1. The old format has no alpha, so
    // the colour is made opaque.
    for (int i = 0; i < 3; i++)
        atom_setfloat(c + i, (double)atom_getlong(av + i) * (1. / 255.));
    atom_setfloat(c + 3, 1.);
    dictionary_appendatoms(d, key, 4, c);
}

// x, y, width, font size, minimum, maximum, flags, font number, then up to
// four colours of three 0-255 components.
t_kiv_err tallox_stdargs(t_dictionary* d, t_symbol* s, long ac, t_atom* av)
{
    if (!d || !av || ac < 3)
        return 0;
    // Every name but "number" counts as the float box, the same test as in `tallox_new`; the two
    // must agree, or the bounds would be written in the wrong kind.
    bool isfloat = s != S("number");
    t_atom rect[4];
    rect[0] = av[0];
    rect[1] = av[1];
    rect[2] = av[2];
    // The old arguments hold no height, so 0 is written in its place.
    atom_setlong(rect + 3, 0);
    dictionary_appendatoms(d, ps_patching_rect, 4, rect);

    double size = ac >= 4 ? fontinfo_getsize((short)atom_getlong(av + 3)) : 0.;
    if (ac >= 8) {
        t_object* patcher = nullptr;
        // The box does not exist yet, so the patcher whose font numbers apply is taken from the
        // dictionary. The lookup is also handed the size and may replace the one found above.
        dictionary_getobject(d, S("#P"), &patcher);
        t_symbol* name = nullptr;
        jpatcher_getboxfont(patcher, (short)atom_getlong(av + 7), &size, &name);
        if (name)
            dictionary_appendsym(d, ps_fontname, name);
    }
    // A size of 0 means none was given, and the key is left out so that the default applies.
    if (size > 0)
        dictionary_appendfloat(d, ps_fontsize, size);

    // Read as a float and truncated, so the word may be stored as either kind of number. Having it
    // also guarantees that the two bounds before it are there, so the tests below need no count of
    // their own.
    t_atom_long flags = ac >= 7 ? truncate_to_long(atom_getfloat(av + 6)) : 0;
    // Old records carry a minimum and maximum whether or not they were in use; the low two flag
    // bits say which count.
    if (flags & 0x1) {
        if (isfloat)
            dictionary_appendfloat(d, S("minimum"), atom_getfloat(av + 4));
        else
            dictionary_appendlong(d, S("minimum"), truncate_to_long(atom_getfloat(av + 4)));
    }
    if (flags & 0x2) {
        if (isfloat)
            dictionary_appendfloat(d, S("maximum"), atom_getfloat(av + 5));
        else
            dictionary_appendlong(d, S("maximum"), truncate_to_long(atom_getfloat(av + 5)));
    }
    bool transparent = (flags & 0x2000) != 0;
    // Clear white goes into the three colours, and the background colours given later in the
    // arguments are skipped, since they would make the box opaque again.
    if (transparent) {
        t_atom clear[4];
        for (int i = 0; i < 3; i++)
            atom_setfloat(clear + i, 1.);
        atom_setfloat(clear + 3, 0.);
        dictionary_appendatoms(d, ps_bgcolor, 4, clear);
        dictionary_appendatoms(d, S("hbgcolor"), 4, clear);
        dictionary_appendatoms(d, S("bordercolor"), 4, clear);
        dictionary_appendlong(d, S("triangle"), 0);
    } else {
        dictionary_appendlong(d, S("triangle"), (flags & 0x20) ? 0 : 1);
    }
    dictionary_appendlong(d, S("mouseup"), (flags & 0x40) ? 1 : 0);
    dictionary_appendlong(d, S("cantchange"), (flags & 0x80) ? 1 : 0);
    // Converted boxes get a slightly smaller triangle than new ones, for which the attribute's
    // default is 1.
    dictionary_appendfloat(d, S("triscale"), 0.9);
    if (flags & 0x4)
        dictionary_appendlong(d, ps_fontface, 1);
    if (!isfloat)
        dictionary_appendlong(d, S("format"), format_of_flags(flags));

    // Eight fixed arguments come first and then three per colour, so the colours are complete at
    // 11, 14, 17 and 20 arguments. A colour cut short is ignored.
    if (ac >= 11)
        append_rgb(d, ps_textcolor, av + 8);
    if (!transparent && ac >= 14)
        append_rgb(d, ps_bgcolor, av + 11);
    if (ac >= 17)
        append_rgb(d, S("htextcolor"), av + 14);
    if (!transparent && ac >= 20)
        append_rgb(d, S("hbgcolor"), av + 17);
    return 0;
}

// ---- attributes ----

t_kiv_err bound_get(t_atom* bound, long* ac, t_atom** av)
{
    char alloc = 0;
    // `atom_alloc` provides room for one atom when the caller brought none; a failure there is
    // returned as an error.
    if (!ac || !av || atom_alloc(ac, av, &alloc))
        return -1;
    **av = bound->type ? *bound : s_tallox_none;
    *ac = 1;
    return 0;
}

t_kiv_err tallox_attr_getminimum(t_tallox* x, t_object*, long* ac, t_atom** av)
{
    // Copies the bound under the lock so that `bound_get` can allocate memory without holding it.
    tallox_lock(x);
    t_atom bound = x->minimum;
    tallox_unlock(x);
    return bound_get(&bound, ac, av);
}

t_kiv_err tallox_attr_getmaximum(t_tallox* x, t_object*, long* ac, t_atom** av)
{
    tallox_lock(x);
    t_atom bound = x->maximum;
    tallox_unlock(x);
    return bound_get(&bound, ac, av);
}

// A new bound that the value lies outside of clamps it, without sending.
t_kiv_err bound_set(t_tallox* x, t_atom* bound, bool lower, long ac, t_atom* av)
{
    // With a value of 50, a new maximum of 40 is stored, found to be below the value, and the
    // assignment after the unlock brings the value down to 40 with a notice and a repaint.
    bool clear = ac < 1 || !av;
    if (!clear && atom_gettype(av) == A_SYM)
        clear = atom_getsym(av) == s_tallox_syms.none || atom_getsym(av) == s_tallox_syms.empty;
    bool outside = false;
    tallox_lock(x);
    if (clear) {
        // A_NOTHING is zero, which is what the assign functions test before they apply a bound.
        bound->type = A_NOTHING;
        bound->value.w_long = 0;
    } else if (atom_gettype(av) == A_LONG || atom_gettype(av) == A_FLOAT) {
        // The bound is kept in the value's own kind, so an integer box given 2.7 stores 2. A
        // symbol that does not clear gets past both branches and changes nothing.
        if (x->value.type == A_LONG) {
            t_atom_long b = atom_gettype(av) == A_FLOAT ? truncate_to_long(atom_getfloat(av))
                                                        : atom_getlong(av);
            atom_setlong(bound, b);
            t_atom_long v = atom_getlong(&x->value);
            outside = lower ? v < b : v > b;
        } else {
            double b = atom_getfloat(av);
            atom_setfloat(bound, b);
            double v = atom_getfloat(&x->value);
            outside = lower ? v < b : v > b;
        }
    }
    tallox_unlock(x);
    // Must come after the unlock, because the getters and assign functions take the lock
    // themselves. The old value is passed in again and clamped there by the bound just stored.
    if (outside) {
        if (tallox_isfloat(x))
            jflonum_assign(x, true, true, tallox_getfloat(x));
        else
            tallox_assign(x, tallox_getlong(x), true, true);
    }
    return 0;
}

t_kiv_err tallox_attr_setminimum(t_tallox* x, t_object*, long ac, t_atom* av)
{
    return bound_set(x, &x->minimum, true, ac, av);
}

t_kiv_err tallox_attr_setmaximum(t_tallox* x, t_object*, long ac, t_atom* av)
{
    return bound_set(x, &x->maximum, false, ac, av);
}

t_kiv_err tallox_attr_setformat(t_tallox* x, t_object*, long ac, t_atom* av)
{
    if (ac < 1 || !av)
        return 0;
    t_atom_long format = atom_getlong(av);
    tallox_lock(x);
    bool changed = format != x->format;
    x->format = format;
    tallox_unlock(x);
    // The number stays the same, so without `force` the repaint would be skipped and the old text
    // would stay. This setter belongs to the integer class alone; on a float box `tallox_assign`
    // would change the value's type.
    if (changed)
        tallox_assign(x, tallox_getlong(x), true, true);
    return 0;
}

void attr_label(t_class* c, const char* name, const char* label)
{
    class_attr_addattr_format(c, name, "label", "symbol", 0, "s", gensym_tr(label));
}

void attr_flag(t_class* c, const char* name, const char* attrattr)
{
    class_attr_addattr_parse(c, name, attrattr, "long", 0, "1");
}

void sticky_category(t_class* c, const char* label)
{
    if (t_object* a = attribute_new_format("category", S("symbol"), 0, "s", gensym_tr(label)))
        if (class_sticky(c, S("sticky_attr"), S("category"), a))
            object_free(a);
}

void sticky_end(t_class* c) { class_sticky_clear(c, S("sticky_attr"), S("category")); }

// The 0-255 name and the four-value name of a colour attribute; the latter
// takes the colour attribute's own setter.
void colour_aliases(t_class* c, const char* colour, const char* rgb, const char* rgba)
{
    uiclass_attr_rgb_alias(c, rgb, colour);
    t_object* original = class_attr_get(c, S(colour));
    // A clone keeps the original's offset and setter, so both names write the same field. Changes
    // to the original must therefore be made before this call.
    t_object* clone = original ? (t_object*)object_clone(original) : nullptr;
    if (!clone)
        return;
    object_method(clone, S("setname"), S(rgba));
    // No default of its own: one would overwrite the colour a box's
    // dictionary sets.
    object_deleteattr(clone, S("defaultname"));
    class_addattr(c, clone);
    class_attr_addattr_parse(c, rgba, "alias", "symbol", 0, colour);
    // The alias is not saved, as the original already is; saving both would store one colour
    // twice.
    class_attr_addattr_parse(c, rgba, "save", "long", 0, "0");
}

void add_colour(t_class* c, const char* name, long offset, const char* label, const char* value,
                const char* rgb, const char* rgba)
{
    uiclass_attr_rgba(c, name, offset, label, value);
    colour_aliases(c, name, rgb, rgba);
}

void add_onoff(t_class* c, const char* name, long offset, const char* label, method setter)
{
    // A null setter leaves the plain store at the offset to the attribute itself. No default is
    // given here, so callers add their own.
    class_addattr(c, attr_offset_new(name, S("char"), 0, nullptr, setter, offset));
    attr_flag(c, name, "save");
    attr_flag(c, name, "paint");
    class_attr_addattr_parse(c, name, "style", "symbol", 0, "onoff");
    attr_label(c, name, label);
}

void add_bound(t_class* c, const char* name, long offset, const char* label, long order,
               method getter, method setter)
{
    // The type is "atom" because a bound may be an integer, a float or nothing. The default below
    // copies `s_tallox_none`, which must be filled by then.
    class_addattr(c, attr_offset_new(name, S("atom"), 0, getter, setter, offset));
    class_attr_addattr_atoms(c, name, "default", "atom", 0, 1, &s_tallox_none);
    attr_flag(c, name, "save");
    attr_flag(c, name, "paint");
    attr_label(c, name, label);
    char text[32];
    std::snprintf(text, sizeof text, "%ld", order);
    class_attr_addattr_parse(c, name, "order", "long", 0, text);
    attr_flag(c, name, "basic");
}

#define TALLOX_OFF(field) (long)offsetof(t_tallox, field)

void add_common_attributes(t_class* c)
{
    class_attr_addattr_parse(c, "patching_rect", "default", "float64", 0, "0. 0. 50. 0.");
    class_addattr(c, attr_offset_new("colorattrname", S("symbol"), 0, nullptr, nullptr,
                                     TALLOX_OFF(colorattrname)));
    attr_flag(c, "colorattrname", "invisible");
    uiclass_hide_color(c);

    sticky_category(c, "Color");
    add_colour(c, "bgcolor", TALLOX_OFF(bgcolor), "Background Color", "1. 1. 1. 1.", "brgb",
               "brgba");
    attr_flag(c, "bgcolor", "basic");
    uiclass_attr_rgba(c, "textcolor", TALLOX_OFF(textcolor), "Text Color", "0. 0. 0. 1.");
    // The setter is exchanged before `colour_aliases` clones the attribute; in the other order the
    // four-value alias would bypass `tallox_attr_settextcolor`.
    if (t_object* attr = class_attr_get(c, ps_textcolor))
        object_method(attr, S("setmethod"), ps__set, (method)tallox_attr_settextcolor);
    colour_aliases(c, "textcolor", "frgb", "frgba");
    attr_flag(c, "textcolor", "basic");
    add_colour(c, "htextcolor", TALLOX_OFF(htextcolor), "Highlighted Text Color", "1. 1. 1. 1.",
               "rgb2", "rgba2");
    add_colour(c, "hbgcolor", TALLOX_OFF(hbgcolor), "Highlighted Background Color",
               "0. 0. 0. 1.", "rgb3", "rgba3");
    add_colour(c, "bordercolor", TALLOX_OFF(bordercolor), "Border Color", "0.5 0.5 0.5 1.",
               "rgb4", "rgba4");
    uiclass_attr_rgba(c, "tricolor", TALLOX_OFF(tricolor), "Triangle Color", "0.75 0.75 0.75 1.");
    uiclass_attr_rgba(c, "htricolor", TALLOX_OFF(htricolor), "Highlighted Triangle Color",
                      "0.87 0.82 0.24 1.");
    sticky_end(c);

    sticky_category(c, "Tracking");
    add_onoff(c, "mouseup", TALLOX_OFF(mouseup), "Send Value on Mouse Up", nullptr);
    class_attr_addattr_parse(c, "mouseup", "default", "char", 0, "0");
    attr_flag(c, "mouseup", "basic");
    add_onoff(c, "cantchange", TALLOX_OFF(cantchange), "Can't Change", nullptr);
    class_attr_addattr_parse(c, "cantchange", "default", "char", 0, "0");
    attr_flag(c, "cantchange", "basic");
    add_onoff(c, "outputonclick", TALLOX_OFF(outputonclick), "Send Value on Mouse Click", nullptr);
    class_attr_addattr_parse(c, "outputonclick", "default", "char", 0, "0");
    sticky_end(c);

    sticky_category(c, "Appearance");
    add_onoff(c, "triangle", TALLOX_OFF(triangle), "Draw Triangle",
              (method)tallox_attr_settriangle);
    class_attr_addattr_parse(c, "triangle", "default", "char", 0, "1");
    t_object* triscale = attr_offset_new("triscale", S("float64"), 0, nullptr,
                                         (method)tallox_attr_settriscale, TALLOX_OFF(triscale));
    // Values outside 0 to 2 are clipped to the nearer end before the setter sees them.
    attr_addfilter_clip(triscale, 0., 2., 1, 1);
    class_addattr(c, triscale);
    class_attr_addattr_parse(c, "triscale", "default", "float64", 0, "1.");
    attr_flag(c, "triscale", "save");
    attr_flag(c, "triscale", "paint");
    attr_label(c, "triscale", "Triangle Scale Factor");
    sticky_end(c);

    sticky_category(c, "Value");
    add_bound(c, "minimum", TALLOX_OFF(minimum), "Minimum", 1, (method)tallox_attr_getminimum,
              (method)tallox_attr_setminimum);
    add_bound(c, "maximum", TALLOX_OFF(maximum), "Maximum", 2, (method)tallox_attr_getmaximum,
              (method)tallox_attr_setmaximum);
    sticky_end(c);
}

void register_colour_roles(t_class* c)
{
    struct Role {
        const char* attr;
        const char* role;
    };
    const Role roles[] = {
        {"bgcolor", "control_text_bg"},     {"textcolor", "control_fg_on"},
        {"htextcolor", "control_text_bg"},  {"hbgcolor", "control_fg_zombie"},
        {"bordercolor", "control_bg"},      {"tricolor", "control_bg"},
        {"htricolor", "numbox_triangle"},
    };
    // Ties each colour to a named role, so a box without a colour of its own can follow the
    // application's colour scheme. Several attributes share a role on purpose of the table: the
    // text background also serves as the highlighted text's colour.
    for (const Role& r : roles)
        class_parameter_register_default_color(c, S(r.attr), S(r.role));
}

// ---- construction ----

void tallox_selectqelem(t_tallox* x) { jbox_grabfocus(&x->j_box); }

void* tallox_new(t_symbol* s, long argc, t_atom* argv)
{
    // Both classes are built from a dictionary; without one no box is made.
    t_dictionary* d = object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    bool isfloat = s != S("number");
    auto* x = (t_tallox*)object_alloc(isfloat ? s_jflonum_class : s_tallox_class);
    if (!x)
        return nullptr;
    // The value's kind tells the classes apart from the start: attribute
    // setters run before the value is first assigned.
    if (isfloat) {
        atom_setfloat(&x->value, 0.);
        // Differs from the starting value 0, so that a first assignment of 0 still counts as a
        // change and is drawn.
        atom_setfloat(&x->drawnvalue, -12345.6789);
        atom_setfloat(&x->downvalue, 0.);
    } else {
        atom_setlong(&x->value, 0);
        atom_setlong(&x->drawnvalue, -123456789);
        atom_setlong(&x->downvalue, 0);
    }
    // Made before the attributes are read, since the setters for the bounds and the format take
    // it.
    systhread_mutex_new(&x->lock, 0);
    // On failure `object_free` runs `tallox_free` on a half-built box, which is why that function
    // tests for the queue element and the lock.
    if (jbox_new(&x->j_box, kBoxFlags, argc, argv)) {
        object_free(x);
        return nullptr;
    }
    // Lets the keyboard focus be asked for from elsewhere and grabbed later, when the queue is
    // served on the main thread.
    x->selectqelem = qelem_new(x, (t_qelemfn)tallox_selectqelem);
    // Outlets are created from right to left: the tab outlet comes first and so gets index 1, as
    // `tallox_assist` describes it.
    x->tabout = bangout(x);
    x->valueout = isfloat ? floatout(x) : intout(x);
    x->j_box.firstin = (t_object*)x;
    x->focus = 0;
    x->dragging = 0;
    // The saved attributes are applied before the text field is set up and before `jbox_ready`,
    // which announces the finished box and so comes last.
    attr_dictionary_process(x, d);
    tallox_setup_textfield(x);
    x->colorattrname = ps_bgcolor;
    jbox_ready(&x->j_box);
    return x;
}

void tallox_free(t_tallox* x)
{
    // The box part is taken down first, while the queue element and the lock still exist; the lock
    // goes last, since the other steps may still need it.
    jbox_free(&x->j_box);
    if (x->selectqelem)
        qelem_free(x->selectqelem);
    if (x->lock)
        systhread_mutex_free(x->lock);
}

// ---- registration ----

// A method the view and the object system call directly, never a cord.
void tallox_addmethod(t_class* c, method m, const char* name)
{
    class_addmethod(c, m, name, A_CANT, 0);
}

t_class* tallox_newclass(const char* name)
{
    t_class* c = class_new(name, (method)tallox_new, (method)tallox_free, (long)sizeof(t_tallox),
                           nullptr, A_GIMME, 0);
    if (!c)
        return nullptr;
    // Makes the object system hand the constructor a dictionary, which `tallox_new` cannot do
    // without.
    c->c_flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, kClassFlags);
    return c;
}

t_kiv_err tallox_initclass(void)
{
    t_class* c = tallox_newclass("number");
    if (!c)
        return -1;
    class_addmethod(c, (method)tallox_int, "int", A_LONG, 0);
    // The integer box accepts floats but truncates them, so 2.9 arrives as 2.
    class_addmethod(c, (method)tallox_float, "float", A_FLOAT, 0);
    class_addmethod(c, (method)tallox_bang, "bang", 0);
    tallox_addmethod(c, (method)tallox_enter, "enter");
    class_addmethod(c, (method)tallox_set, "set", A_LONG, 0);
    class_addmethod(c, (method)tallox_select, "select", 0);
    tallox_addmethod(c, (method)tallox_key, "key");
    tallox_addmethod(c, (method)tallox_keyfilter, "keyfilter");
    tallox_addmethod(c, (method)tallox_paint, "paint");
    tallox_addmethod(c, (method)tallox_oksize, "oksize");
    tallox_addmethod(c, (method)tallox_getdrawparams, "getdrawparams");
    tallox_addmethod(c, (method)tallox_tostring, "tostring");
    class_addmethod(c, (method)tallox_preset, "preset", 0);
    class_addmethod(c, (method)tallox_color, "color", A_LONG, 0);
    uiclass_mark_method(c, "color", "undocumented");
    class_addmethod(c, (method)tallox_min, "min", A_GIMME, 0);
    class_addmethod(c, (method)tallox_max, "max", A_GIMME, 0);
    class_addmethod(c, (method)tallox_flags, "flags", A_LONG, 0);
    uiclass_mark_method(c, "flags", "undocumented");
    tallox_addmethod(c, (method)tallox_mousedown, "mousedown");
    tallox_addmethod(c, (method)tallox_mousedragdelta, "mousedragdelta");
    tallox_addmethod(c, (method)tallox_mouseup, "mouseup");
    tallox_addmethod(c, (method)tallox_focusgained, "focusgained");
    tallox_addmethod(c, (method)tallox_focuslost, "focuslost");
    tallox_addmethod(c, (method)tallox_assist, "assist");
    tallox_addmethod(c, (method)tallox_notify, "notify");
    tallox_addmethod(c, (method)tallox_getvalueof, "getvalueof");
    tallox_addmethod(c, (method)tallox_setvalueof, "setvalueof");
    tallox_addmethod(c, (method)tallox_stdargs, "stdargs");

    // Has to be ready before `add_common_attributes`, which copies it as the default of both
    // bounds.
    s_tallox_syms.none = gensym_tr("<none>");
    atom_setsym(&s_tallox_none, s_tallox_syms.none);
    add_common_attributes(c);

    t_object* format = attr_offset_new("format", S("long"), 0, nullptr,
                                       (method)tallox_attr_setformat, TALLOX_OFF(format));
    // The clip to 0-5 matches the six names below, which are picked by position; a further format
    // needs both extended.
    attr_addfilter_clip(format, 0., 5., 1, 1);
    class_addattr(c, format);
    class_attr_addattr_parse(c, "format", "default", "long", 0, "0");
    attr_flag(c, "format", "save");
    attr_flag(c, "format", "paint");
    class_attr_addattr_parse(c, "format", "style", "symbol", 0, "enumindex");
    class_attr_addattr_format(c, "format", "enumvals", "symbol", 0, "ssssss",
                              gensym_tr("Decimal"), gensym_tr("Hex"), gensym_tr("Octal (1-8)"),
                              gensym_tr("Binary"), gensym_tr("MIDI"), gensym_tr("MIDI (C4)"));
    attr_label(c, "format", "Display Format");
    // Set by hand, because the sticky categories ended in `add_common_attributes`.
    class_attr_addattr_format(c, "format", "category", "symbol", 0, "s", gensym_tr("Appearance"));
    attr_flag(c, "format", "basic");

    register_colour_roles(c);
    if (t_kiv_err err = class_register(S("box"), c))
        return err;
    // Set after the registration has succeeded, so the pointer does not name a class that failed
    // to register.
    s_tallox_class = c;
    s_tallox_syms.empty = gensym("");
    return 0;
}

t_kiv_err jflonum_initclass(void)
{
    t_class* c = tallox_newclass("flonum");
    if (!c)
        return -1;
    // Integers are converted to double and take the float path, so beyond 2^53 they may lose their
    // last digits.
    class_addmethod(c, (method)jflonum_int, "int", A_LONG, 0);
    class_addmethod(c, (method)jflonum_float, "float", A_FLOAT, 0);
    class_addmethod(c, (method)jflonum_set, "set", A_FLOAT, 0);
    class_addmethod(c, (method)tallox_bang, "bang", 0);
    tallox_addmethod(c, (method)tallox_enter, "enter");
    class_addmethod(c, (method)tallox_select, "select", 0);
    tallox_addmethod(c, (method)tallox_key, "key");
    tallox_addmethod(c, (method)tallox_keyfilter, "keyfilter");
    tallox_addmethod(c, (method)tallox_paint, "paint");
    tallox_addmethod(c, (method)tallox_oksize, "oksize");
    tallox_addmethod(c, (method)tallox_getdrawparams, "getdrawparams");
    tallox_addmethod(c, (method)tallox_tostring, "tostring");
    tallox_addmethod(c, (method)tallox_notify, "notify");
    class_addmethod(c, (method)jflonum_preset, "preset", 0);
    class_addmethod(c, (method)tallox_color, "color", A_LONG, 0);
    uiclass_mark_method(c, "color", "undocumented");
    class_addmethod(c, (method)tallox_min, "min", A_GIMME, 0);
    class_addmethod(c, (method)tallox_max, "max", A_GIMME, 0);
    class_addmethod(c, (method)tallox_flags, "flags", A_LONG, 0);
    uiclass_mark_method(c, "flags", "undocumented");
    // The mouse handlers, the state access and the preset are the float box's own; drawing, keys
    // and focus are shared with the integer box.
    tallox_addmethod(c, (method)jflonum_mousedown, "mousedown");
    tallox_addmethod(c, (method)jflonum_mousedragdelta, "mousedragdelta");
    tallox_addmethod(c, (method)jflonum_mouseup, "mouseup");
    tallox_addmethod(c, (method)tallox_focusgained, "focusgained");
    tallox_addmethod(c, (method)tallox_focuslost, "focuslost");
    tallox_addmethod(c, (method)tallox_assist, "assist");
    tallox_addmethod(c, (method)jflonum_getvalueof, "getvalueof");
    tallox_addmethod(c, (method)jflonum_setvalueof, "setvalueof");
    tallox_addmethod(c, (method)tallox_stdargs, "stdargs");

    // Relies on the "none" atom that `tallox_initclass` filled; registered on its own, this class
    // would have empty bound defaults.
    add_common_attributes(c);
    t_object* places = attr_offset_new("numdecimalplaces", S("long"), 0, nullptr, nullptr,
                                       TALLOX_OFF(numdecimalplaces));
    // The clip keeps the number of places between 0 and 52, so the drawing code is not handed a
    // negative one through this attribute.
    attr_addfilter_clip(places, 0., 52., 1, 1);
    class_addattr(c, places);
    class_attr_addattr_parse(c, "numdecimalplaces", "default", "long", 0, "0");
    attr_flag(c, "numdecimalplaces", "save");
    attr_flag(c, "numdecimalplaces", "paint");
    attr_label(c, "numdecimalplaces", "Number of Decimal Places");
    class_attr_addattr_format(c, "numdecimalplaces", "category", "symbol", 0, "s",
                              gensym_tr("Appearance"));

    register_colour_roles(c);
    if (t_kiv_err err = class_register(S("box"), c))
        return err;
    s_jflonum_class = c;
    return 0;
}

}  // namespace

// Sends the stored value again without changing it, repainting or giving notice.
void tallox_bang(t_tallox* x) { tallox_output(x); }

KIV_BUNDLE_MAIN(bundle)
{
    (void)bundle;
    // The symbol tables come first, because the registration below already uses symbols such as
    // `ps_textcolor` and `ps__set`.
    common_symbols_init();
    jpatcher_syms_init();
    tallox_text_init();
    // An error stops the loading at once, so the float class is not registered when the integer
    // class failed.
    if (t_kiv_err err = tallox_initclass())
        return (int)err;
    if (t_kiv_err err = jflonum_initclass())
        return (int)err;
    // In this code these are read by messages to existing boxes and not during registration, so
    // they can be filled last; a use inside the class setup would need them moved up.
    s_tallox_syms.preset = gensym("_preset");
    s_tallox_syms.minimum = gensym("minimum");
    s_tallox_syms.maximum = gensym("maximum");
    s_tallox_syms.tostring = gensym("tostring");
    s_tallox_syms.settext = gensym("settext");
    s_tallox_syms.getptr = gensym("getptr");
    s_tallox_syms.bang = gensym("bang");
    s_tallox_syms.editview = gensym("editview");
    s_tallox_syms.createfont = gensym("createfont");
    return 0;
}
