// color_accessors.cpp: colours for plug-ins: colour attributes of any object
// and of boxes, cords and patchers, the getter and setter pair of colour
// attributes kept as four doubles, colours as atoms, the box colour palette
// by index, and points, rectangles and colours as dictionary entries.

#include "kiv/jgraphics.h"
#include "kiv/kernel.h"
#include "kiv/box_colors.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/message_text.h"

namespace {

// Converts colours, points and rectangles between their structs and the forms other parts use:
// attribute values, atom lists, palette indices and dictionary entries. Attribute access runs
// through object_attr_getcolor and object_attr_setcolor, which the macro-made accessors call with
// a fixed name. Dictionary access runs through append_floats and get_entry, which check the
// dictionary and key for their callers. Components are doubles from 0 to 1, scaled by 255 or 65535
// at the palettes. No state is kept between calls.
t_symbol* S(const char* s) { return gensym(s); }

// The 16 box colours, alpha 1, numbered from 1.
const unsigned char kBoxColors[16][3] = {
    {255, 255, 255}, {204, 156, 97},  {255, 189, 156}, {204, 140, 140},
    {255, 156, 156}, {255, 227, 23},  {40, 204, 140},  {74, 156, 97},
    {97, 156, 156},  {156, 179, 255}, {194, 181, 207}, {153, 153, 255},
    {102, 102, 204}, {153, 102, 153}, {255, 92, 174},  {255, 138, 215},
};

// Fetches an entry's atoms and fails if there are fewer than least; a longer entry passes and its
// surplus is ignored. The callers read the atoms in place and do not free them.
t_kiv_err get_entry(t_dictionary* d, t_symbol* key, long least, long* ac, t_atom** av)
{
    if (!d || !key)
        return -1;
    if (t_kiv_err err = dictionary_getatoms(d, key, ac, av))
        return err;
    return *ac < least ? -1 : 0;
}

t_kiv_err append_floats(t_dictionary* d, t_symbol* key, long n, const double* v)
{
    if (!d || !key)
        return -1;
    // Room for four atoms, so n must not exceed 4; the callers pass 2 or 4.
    t_atom a[4];
    for (long i = 0; i < n; i++)
        atom_setfloat(a + i, v[i]);
    return dictionary_appendatoms(d, key, n, a);
}

}  // namespace

// ---- colour attributes ----

extern "C" KIV_API t_kiv_err object_attr_getcolor(t_object* o, t_symbol* name, t_jrgba* c)
{
    if (!o || !name || !c)
        return -1;
    long ac = 0;
    t_atom* av = nullptr;
    // Exactly four atoms make a colour. On any other count c keeps its value, and atoms that did
    // arrive are still freed, since this call owns them.
    if (object_attr_getvalueof(o, name, &ac, &av) != 0 || ac != 4) {
        if (av)
            sysmem_freeptr(av);
        return -1;
    }
    *c = t_jrgba{atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2),
                 atom_getfloat(av + 3)};
    sysmem_freeptr(av);
    return 0;
}

// Stores the colour through a float array, so a value may come back slightly changed: 0.1 returns
// as about 0.1000000015.
extern "C" KIV_API t_kiv_err object_attr_setcolor(t_object* o, t_symbol* name, t_jrgba* c)
{
    if (!o || !c)
        return -1;
    // Colours keep single precision, as the files do.
    float v[4] = {(float)c->red, (float)c->green, (float)c->blue, (float)c->alpha};
    return object_attr_setfloat_array(o, name, 4, v);
}

// Makes a getter and a setter from a prefix and an attribute name. COLOR_ACCESSORS(jbox, color)
// defines jbox_get_color and jbox_set_color, both using the attribute "color", so the second
// argument must be spelled exactly like the attribute.
#define COLOR_ACCESSORS(prefix, attr)                                              \
    extern "C" KIV_API t_kiv_err prefix##_get_##attr(t_object* o, t_jrgba* c)      \
    {                                                                              \
        return object_attr_getcolor(o, S(#attr), c);                               \
    }                                                                              \
    extern "C" KIV_API t_kiv_err prefix##_set_##attr(t_object* o, t_jrgba* c)      \
    {                                                                              \
        return object_attr_setcolor(o, S(#attr), c);                               \
    }

COLOR_ACCESSORS(jpatchline, color)
COLOR_ACCESSORS(jbox, color)
COLOR_ACCESSORS(jpatcher, bgcolor)

#undef COLOR_ACCESSORS

extern "C" KIV_API t_kiv_err jpatcher_get_editing_bgcolor(t_object* p, t_jrgba* c)
{
    return object_attr_getcolor(p, S("editing_bgcolor"), c);
}

// Getter for a colour held in a struct: gives it as four atoms in the array that atom_alloc_array
// provides through argc and argv. If that fails, its error is returned and no colour is written.
extern "C" KIV_API t_kiv_err jrgba_attr_get(t_jrgba* c, long* argc, t_atom** argv)
{
    if (!c || !argc || !argv)
        return -1;
    char allocated = 0;
    if (t_kiv_err err = atom_alloc_array(4, argc, argv, &allocated))
        return err;
    jrgbatoatoms(c, *argv);
    *argc = 4;
    return 0;
}

// The matching setter. Fewer than four atoms are refused and leave the colour alone, where
// atomstojrgba would fill in defaults; atoms after the fourth are ignored.
extern "C" KIV_API t_kiv_err jrgba_attr_set(t_jrgba* c, long argc, t_atom* argv)
{
    if (!c || argc < 4 || !argv)
        return -1;
    *c = t_jrgba{atom_getfloat(argv), atom_getfloat(argv + 1), atom_getfloat(argv + 2),
                 atom_getfloat(argv + 3)};
    return 0;
}

extern "C" KIV_API void jrgbatoatoms(t_jrgba* c, t_atom* atoms) { jrgba_to_atoms(c, atoms); }

extern "C" KIV_API void atomstojrgba(long argc, t_atom* argv, t_jrgba* c)
{
    if (!c)
        return;
    // Defaults for components that are not given: a single atom 0.5 yields 0.5, 0, 0 with alpha 1,
    // and an empty or null list yields opaque black.
    double v[4] = {0, 0, 0, 1};
    for (long i = 0; argv && i < argc && i < 4; i++)
        v[i] = atom_getfloat(argv + i);
    *c = t_jrgba{v[0], v[1], v[2], v[3]};
}

// ---- the palettes by index ----

extern "C" KIV_API void set_jrgba_from_boxcolor_index(long index, t_jrgba* c)
{
    if (!c)
        return;
    // Indices count from 1, rows from 0: index 16 reads row 15. Anything outside 1 to 16 falls
    // back to row 0 instead of reading past the table.
    const unsigned char* rgb = kBoxColors[index >= 1 && index <= 16 ? index - 1 : 0];
    *c = t_jrgba{rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0, 1};
}

extern "C" KIV_API long get_boxcolor_index_from_jrgba(t_jrgba* c)
{
    if (!c)
        return -1;
    // Scales 0..1 to 0..65535, with 0.5 added so that the cast rounds: 0.5 becomes 32768 and 1.0
    // becomes 65535. Components must lie within 0 to 1 for the result to fit. Alpha plays no part
    // in the lookup.
    RGBColor rgb = {(unsigned short)(c->red * 65535 + 0.5), (unsigned short)(c->green * 65535 + 0.5),
                    (unsigned short)(c->blue * 65535 + 0.5)};
    return boxcolor_rgb2index(&rgb);
}

// Counts from 0, unlike the box colours, and does not fall back to a first entry.
extern "C" KIV_API void set_jrgba_from_palette_index(long index, t_jrgba* c)
{
    // The fixed palette has 48 entries; any other index leaves the colour.
    if (!c || index < 0 || index >= 48)
        return;
    // Starts as black, so the conversion below has defined values to read.
    RGBColor rgb = {0, 0, 0};
    palette_getcolor(nullptr, index, &rgb);
    *c = t_jrgba{rgb.red / 65535.0, rgb.green / 65535.0, rgb.blue / 65535.0, 1};
}

// ---- dictionary entries ----

extern "C" KIV_API t_kiv_err dictionary_appendtpt(t_dictionary* d, t_symbol* key, t_pt* pt)
{
    if (!pt)
        return -1;
    const double v[2] = {pt->x, pt->y};
    return append_floats(d, key, 2, v);
}

extern "C" KIV_API t_kiv_err dictionary_appendtrect(t_dictionary* d, t_symbol* key, t_rect* r)
{
    if (!r)
        return -1;
    // The order x, y, width, height is the stored format; dictionary_gettrect reads it back the
    // same way.
    const double v[4] = {r->x, r->y, r->width, r->height};
    return append_floats(d, key, 4, v);
}

extern "C" KIV_API t_kiv_err dictionary_appendjrgba(t_dictionary* d, t_symbol* key, t_jrgba* c)
{
    if (!c)
        return -1;
    const double v[4] = {c->red, c->green, c->blue, c->alpha};
    return append_floats(d, key, 4, v);
}

extern "C" KIV_API t_kiv_err dictionary_gettpt(t_dictionary* d, t_symbol* key, t_pt* pt)
{
    long ac = 0;
    t_atom* av = nullptr;
    if (!pt)
        return -1;
    // On a missing or too short entry the error is passed on and pt keeps its value.
    if (t_kiv_err err = get_entry(d, key, 2, &ac, &av))
        return err;
    *pt = t_pt{atom_getfloat(av), atom_getfloat(av + 1)};
    return 0;
}

extern "C" KIV_API t_kiv_err dictionary_gettrect(t_dictionary* d, t_symbol* key, t_rect* r)
{
    long ac = 0;
    t_atom* av = nullptr;
    if (!r)
        return -1;
    if (t_kiv_err err = get_entry(d, key, 4, &ac, &av))
        return err;
    *r = t_rect{atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2),
                atom_getfloat(av + 3)};
    return 0;
}

// A missing entry is not an error: the default is copied and 0 returned, or c is left as it was if
// there is no default. The default applies to the whole entry only; a short one gets its gaps from
// atomstojrgba, so three atoms give alpha 1.
extern "C" KIV_API t_kiv_err dictionary_getdefjrgba(t_dictionary* d, t_symbol* key, t_jrgba* c,
                                                    t_jrgba* defcolor)
{
    if (!d || !key || !c)
        return -1;
    long ac = 0;
    t_atom* av = nullptr;
    if (dictionary_getatoms(d, key, &ac, &av)) {
        if (defcolor)
            *c = *defcolor;
        return 0;
    }
    atomstojrgba(ac, av, c);
    return 0;
}
