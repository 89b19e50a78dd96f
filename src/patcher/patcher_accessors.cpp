// patcher_accessors.cpp: the exported get and set functions over the
// attributes of patchers, patcher views, cords and watchpoints, and the
// rectangle, point and size accessors of any object: thin wrappers that name
// one attribute each, for plug-ins that call them by name.

#include "kiv/kernel.h"
#include "kiv/jpatcher_accessors.h"
#include "patcher/patcher_internal.h"

namespace {

// The accessors compare and pass names as interned symbols: gensym returns the same pointer for
// the same text, which is why a plain == on two symbols is enough further down.
t_symbol* S(const char* s) { return gensym(s); }

// Reads an attribute that must hold exactly n numbers; the output is left
// alone otherwise.
t_kiv_err get_numbers(t_object* o, t_symbol* name, long n, double* out)
{
    // The accessors below hand their object on unchecked, so this test is what turns a null object
    // into -1 for rectangles, points and sizes.
    if (!o || !name || !out)
        return -1;
    // Both start empty so that the attribute call supplies the array. From then on the array
    // belongs to this function, which frees it on each path that leaves.
    long ac = 0;
    t_atom* av = nullptr;
    // The count must match exactly, not just suffice: a rectangle asks for 4, so an attribute
    // holding 2 or 5 numbers gives -1.
    if (object_attr_getvalueof(o, name, &ac, &av) != 0 || ac != n) {
        // A wrong count can come with an allocated array, while a failed call may leave none,
        // hence the test before freeing.
        if (av)
            sysmem_freeptr(av);
        return -1;
    }
    // Writing starts only after the count is known to equal n, so the loop stays inside the array
    // and out is filled whole or not at all.
    for (long i = 0; i < n; i++)
        out[i] = atom_getfloat(av + i);
    sysmem_freeptr(av);
    return 0;
}

// Stored numbers keep single precision, as the files do.
t_kiv_err set_numbers(t_object* o, t_symbol* name, long n, const double* in)
{
    // As in get_numbers, null objects are caught here on behalf of the setters that don't test
    // them.
    if (!o || !name || !in)
        return -1;
    // Room for four values sets the limit on n, which is not checked: rectangles use all four,
    // points, sizes and grid spacing use two.
    float v[4];
    // The narrowing means a value may not read back as it was given: 0.1 returns as about
    // 0.100000001, while whole numbers up to 16777216 are kept exactly.
    for (long i = 0; i < n; i++)
        v[i] = (float)in[i];
    // The attribute call's own result goes back to the caller, so an error from here need not be
    // -1.
    return object_attr_setfloat_array(o, name, n, v);
}

}  // namespace

// ---- rectangles, points and sizes of any object ----

extern "C" KIV_API t_kiv_err object_attr_get_rect(t_object* o, t_symbol* name, t_rect* r)
{
    double v[4];
    // The null test on r comes first, so nothing is fetched without a place to put it. On failure
    // v is unset, and returning here keeps it from reaching *r.
    if (!r || get_numbers(o, name, 4, v))
        return -1;
    *r = t_rect{v[0], v[1], v[2], v[3]};
    return 0;
}

extern "C" KIV_API t_kiv_err object_attr_set_rect(t_object* o, t_symbol* name, t_rect* r)
{
    if (!r)
        return -1;
    // The order x, y, width, height is the stored layout and has to agree with the one
    // object_attr_get_rect reads: 10 20 300 200 is a box 300 wide and 200 high at (10, 20).
    const double v[4] = {r->x, r->y, r->width, r->height};
    return set_numbers(o, name, 4, v);
}

extern "C" KIV_API t_kiv_err object_attr_getpt(t_object* o, t_symbol* name, t_pt* pt)
{
    double v[2];
    // An attribute that holds a rectangle is refused here, since its four numbers don't match the
    // two asked for.
    if (!pt || get_numbers(o, name, 2, v))
        return -1;
    *pt = t_pt{v[0], v[1]};
    return 0;
}

extern "C" KIV_API t_kiv_err object_attr_setpt(t_object* o, t_symbol* name, t_pt* pt)
{
    if (!pt)
        return -1;
    // Stored as x then y, the order object_attr_getpt reads back.
    const double v[2] = {pt->x, pt->y};
    return set_numbers(o, name, 2, v);
}

extern "C" KIV_API t_kiv_err object_attr_getsize(t_object* o, t_symbol* name, t_size* size)
{
    double v[2];
    // Sizes and points share the same two-number form, so a point attribute read through here
    // succeeds and gives x as the width.
    if (!size || get_numbers(o, name, 2, v))
        return -1;
    *size = t_size{v[0], v[1]};
    return 0;
}

extern "C" KIV_API t_kiv_err object_attr_setsize(t_object* o, t_symbol* name, t_size* size)
{
    if (!size)
        return -1;
    // Width goes first, to match object_attr_getsize.
    const double v[2] = {size->width, size->height};
    return set_numbers(o, name, 2, v);
}

// ---- the families ----

#define SYM_GET(prefix, attr)                                            \
    extern "C" KIV_API t_symbol* prefix##_get_##attr(t_object* o)        \
    {                                                                    \
        return o ? object_attr_getsym(o, S(#attr)) : nullptr;            \
    }
// One attribute name makes both the function name and the symbol looked up: SYM_SET(jpatcher,
// title) defines jpatcher_set_title, which sets "title". Renaming either side therefore changes
// the exported name plug-ins look for.
#define SYM_SET(prefix, attr)                                             \
    extern "C" KIV_API t_kiv_err prefix##_set_##attr(t_object* o, t_symbol* s) \
    {                                                                     \
        return object_attr_setsym(o, S(#attr), s);                        \
    }
// The cast brings the value into the range -128 to 127, so a byte of 200 is taken as -56. Flags of
// 0 and 1 pass unchanged.
#define CHAR_GET(prefix, attr)                                           \
    extern "C" KIV_API char prefix##_get_##attr(t_object* o)             \
    {                                                                    \
        return (signed char)object_attr_getchar(o, S(#attr));            \
    }
// The mask and cast leave the eight bits as passed: where char is signed, -1 becomes 255 and then
// -1 again.
#define CHAR_SET(prefix, attr)                                           \
    extern "C" KIV_API t_kiv_err prefix##_set_##attr(t_object* o, char c) \
    {                                                                    \
        return object_attr_setchar(o, S(#attr), (char)(c & 0xff));       \
    }
// A null object gives null, so walks can be chained: asking for the nextview of a missing
// firstview ends the walk. There is no matching setter macro, so these links are read-only through
// this family.
#define OBJ_GET(prefix, attr)                                            \
    extern "C" KIV_API t_object* prefix##_get_##attr(t_object* o)        \
    {                                                                    \
        return o ? object_attr_getobj(o, S(#attr)) : nullptr;            \
    }

// patchers
SYM_GET(jpatcher, title)
SYM_SET(jpatcher, title)
SYM_GET(jpatcher, parentclass)
SYM_GET(jpatcher, kivclass)
SYM_GET(jpatcher, filename)
SYM_GET(jpatcher, filepath)
SYM_GET(jpatcher, name)
CHAR_GET(jpatcher, imprint)
CHAR_SET(jpatcher, imprint)
CHAR_GET(jpatcher, fghidden)
CHAR_SET(jpatcher, fghidden)
CHAR_GET(jpatcher, bghidden)
CHAR_SET(jpatcher, bghidden)
CHAR_GET(jpatcher, bglocked)
CHAR_SET(jpatcher, bglocked)
CHAR_GET(jpatcher, dirty)
CHAR_SET(jpatcher, dirty)
CHAR_GET(jpatcher, presentation)
CHAR_SET(jpatcher, presentation)
CHAR_GET(jpatcher, locked)
CHAR_SET(jpatcher, locked)
CHAR_GET(jpatcher, cansave)
CHAR_GET(jpatcher, noedit)
CHAR_GET(jpatcher, fileversion)
OBJ_GET(jpatcher, controller)
OBJ_GET(jpatcher, firstview)
OBJ_GET(jpatcher, firstline)
OBJ_GET(jpatcher, lastobject)
OBJ_GET(jpatcher, firstobject)
OBJ_GET(jpatcher, collective)
OBJ_GET(jpatcher, box)

extern "C" KIV_API t_atom_long jpatcher_get_count(t_object* p)
{
    return object_attr_getlong(p, S("count"));
}

extern "C" KIV_API t_kiv_err jpatcher_get_rect(t_object* p, t_rect* r)
{
    return object_attr_get_rect(p, S("rect"), r);
}

extern "C" KIV_API t_kiv_err jpatcher_set_rect(t_object* p, t_rect* r)
{
    return object_attr_set_rect(p, S("rect"), r);
}

extern "C" KIV_API t_kiv_err jpatcher_get_defrect(t_object* p, t_rect* r)
{
    return object_attr_get_rect(p, S("defrect"), r);
}

extern "C" KIV_API t_kiv_err jpatcher_set_defrect(t_object* p, t_rect* r)
{
    return object_attr_set_rect(p, S("defrect"), r);
}

extern "C" KIV_API t_kiv_err jpatcher_get_gridsize(t_object* p, double* x, double* y)
{
    double v[2];
    // Both numbers are read before either is delivered, so a failure leaves x and y untouched.
    if (get_numbers(p, S("gridsize"), 2, v))
        return -1;
    // Unlike the cord point getters, either pointer may be null when the caller wants just one of
    // the spacings.
    if (x)
        *x = v[0];
    if (y)
        *y = v[1];
    return 0;
}

extern "C" KIV_API t_kiv_err jpatcher_set_gridsize(t_object* p, double x, double y)
{
    const double v[2] = {x, y};
    return set_numbers(p, S("gridsize"), 2, v);
}

extern "C" KIV_API long jpatcher_is_box_namespace(t_object* p)
{
    // A null patcher is treated like one with no class namespace, and both count as box patchers.
    t_symbol* ns = p ? object_attr_getsym(p, S("classnamespace")) : nullptr;
    // Symbols are compared by pointer. A namespace of "box" gives 1, and one such as "other" gives
    // 0.
    return !ns || ns == S("") || ns == S("box");
}

// A constant that doesn't depend on any patcher; jpatcher_get_fileversion reads the version held
// by a given one.
extern "C" KIV_API long jpatcher_get_currentfileversion(void) { return 1; }

// patcher views
CHAR_GET(patcherview, presentation)
CHAR_SET(patcherview, presentation)
CHAR_GET(patcherview, locked)
CHAR_SET(patcherview, locked)
CHAR_GET(patcherview, visible)
CHAR_SET(patcherview, visible)
OBJ_GET(patcherview, topview)
OBJ_GET(patcherview, patcher)
OBJ_GET(patcherview, nextview)

extern "C" KIV_API double patcherview_get_zoomfactor(t_object* view)
{
    return object_attr_getfloat(view, S("zoomfactor"));
}

extern "C" KIV_API t_kiv_err patcherview_set_zoomfactor(t_object* view, double z)
{
    // The zoom is handed over as a double and skips set_numbers, so it isn't narrowed to single
    // precision here.
    return object_attr_setfloat(view, S("zoomfactor"), z);
}

extern "C" KIV_API t_kiv_err patcherview_get_rect(t_object* view, t_rect* r)
{
    return object_attr_get_rect(view, S("rect"), r);
}

extern "C" KIV_API t_kiv_err patcherview_set_rect(t_object* view, t_rect* r)
{
    return object_attr_set_rect(view, S("rect"), r);
}

// With a null view, or one that has no canvastoscreen method, nothing is called and sx and sy keep
// their old contents, with no error returned. Callers should set them beforehand. The cast must
// match the method's real signature.
extern "C" KIV_API void patcherview_canvas_to_screen(t_object* view, double cx, double cy,
                                                     double* sx, double* sy)
{
    // Called directly: the untyped senders carry no floating-point arguments.
    if (method m = view ? zgetfn(view, S("canvastoscreen")) : nullptr)
        ((void (*)(t_object*, double, double, double*, double*))m)(view, cx, cy, sx, sy);
}

// cords
CHAR_GET(jpatchline, straightend)
CHAR_SET(jpatchline, straightend)
CHAR_GET(jpatchline, straightstart)
CHAR_SET(jpatchline, straightstart)
CHAR_GET(jpatchline, hidden)
CHAR_SET(jpatchline, hidden)
CHAR_GET(jpatchline, pending)
OBJ_GET(jpatchline, wiretap)
OBJ_GET(jpatchline, nextline)
OBJ_GET(jpatchline, box1)
OBJ_GET(jpatchline, box2)

extern "C" KIV_API double jpatchline_get_straightthresh(t_object* l)
{
    return object_attr_getfloat(l, S("straightthresh"));
}

extern "C" KIV_API t_kiv_err jpatchline_set_straightthresh(t_object* l, double d)
{
    return object_attr_setfloat(l, S("straightthresh"), d);
}

extern "C" KIV_API t_atom_long jpatchline_get_inletnum(t_object* l)
{
    return object_attr_getlong(l, S("inletnum"));
}

extern "C" KIV_API t_atom_long jpatchline_get_outletnum(t_object* l)
{
    return object_attr_getlong(l, S("outletnum"));
}

extern "C" KIV_API t_atom_long jpatchline_get_nummidpoints(t_object* l)
{
    return object_attr_getlong(l, S("nummidpoints"));
}

extern "C" KIV_API t_kiv_err jpatchline_get_startpoint(t_object* l, double* x, double* y)
{
    double v[2];
    // Both pointers are required, and they are tested before the attribute is read, so a null one
    // costs no fetch and writes nothing.
    if (!x || !y || get_numbers(l, S("startpoint"), 2, v))
        return -1;
    *x = v[0];
    *y = v[1];
    return 0;
}

extern "C" KIV_API t_kiv_err jpatchline_get_endpoint(t_object* l, double* x, double* y)
{
    double v[2];
    // Same contract as jpatchline_get_startpoint: both coordinates are written or neither is.
    if (!x || !y || get_numbers(l, S("endpoint"), 2, v))
        return -1;
    *x = v[0];
    *y = v[1];
    return 0;
}

// watchpoints
extern "C" KIV_API long wiretap_get_id(t_object* wiretap)
{
    return wiretap ? (long)object_attr_getlong(wiretap, S("id")) : 0;
}

extern "C" KIV_API long wiretap_get_flags(t_object* wiretap)
{
    // A null watchpoint reads as 0, which looks the same as one with no flags set.
    return wiretap ? (long)object_attr_getlong(wiretap, S("flags")) : 0;
}

extern "C" KIV_API t_kiv_err wiretap_set_flags(t_object* wiretap, long flags)
{
    // The value replaces the whole set of flags. To add a bit, read first and combine: with flags
    // 1, adding 2 means passing 3.
    return wiretap ? object_attr_setlong(wiretap, S("flags"), flags) : -1;
}

#undef SYM_GET
#undef SYM_SET
#undef CHAR_GET
#undef CHAR_SET
#undef OBJ_GET
