// hit_testing.cpp: what a point of a view hits, the box nearest to a point,
// and sorting box sets by position. A click goes to the frontmost box that
// takes it; a box that contains the point but reports no part lets it fall
// to the boxes behind.

#include <vector>

#include "kiv/kernel.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jpatcher_sets.h"
#include "kiv/jpatcher_stacking.h"
#include "patcher/box_internal.h"
#include "patcher/patcher_sets_internal.h"
#include "patcher/patcher_syms.h"

namespace {

t_jbox* as_box(t_atom* a)
{
    // The class is read only once the magic number matches, so an atom that holds some other kind
    // of object yields null here instead of being treated as a box. Callers skip a null result,
    // and non-box atoms drop out of the distance search and the sorts.
    t_object* o = a && atom_gettype(a) == A_OBJ ? static_cast<t_object*>(atom_getobj(a)) : nullptr;
    return o && o->magic == KIV_OBJECT_MAGIC && class_is_ui(object_class(o))
               ? reinterpret_cast<t_jbox*>(o)
               : nullptr;
}

bool in_presentation(t_object* view)
{
    // The symbol is looked up once and kept for later calls.
    static t_symbol* s_presentation = gensym("presentation");
    // A null view, or one without the attribute, counts as not being in presentation. The
    // attribute is looked for before its value is read.
    return view && object_attr_get(view, s_presentation) &&
           object_attr_getlong(view, s_presentation);
}

// Callers that pass no view get the patching rectangle. Hit testing and the sorts by view both
// choose their rectangle here, so they agree on where a box stands.
t_symbol* rect_for_view(t_object* view)
{
    return in_presentation(view) ? ps_presentation_rect : ps_patching_rect;
}

// Keeps the boxes whose attribute holds the one value (or, with negate, any
// other value).
void keep_valued(long* count, t_atom* boxes, const char* attr, long value, long negate)
{
    t_atom v;
    atom_setlong(&v, value);
    jpatcher_queryattr(nullptr, gensym(attr), 0, negate, 1, &v, count, boxes);
}

// Distance along one axis from v to the span lo to hi, and zero inside it or on its edges. For a
// span of 10 to 50, v = 4 gives 6, v = 57 gives 7 and v = 30 gives 0.
double gap(double lo, double hi, double v)
{
    if (lo > v)
        return lo - v;
    if (v > hi)
        return v - hi;
    return 0;
}

t_kiv_err sort_with(t_object* p, long count, t_atom* boxes, t_jbox_cmpfn cmp)
{
    return jpatcher_sortboxes(p, count, boxes, cmp);
}

// The argument must be an item of the list built in jpatcher_sortboxes, which holds t_jbox
// pointers only; there is no check here.
const t_rect& patching(void* b) { return static_cast<t_jbox*>(b)->patching_rect; }
const t_rect& presentation(void* b) { return static_cast<t_jbox*>(b)->presentation_rect; }

}  // namespace

// ---- the box nearest to a point ----

extern "C" KIV_API t_kiv_err jpatcher_nearestbox(t_object* p, t_object* view, long count,
                                                 t_atom* boxes, t_object** box, double x,
                                                 double y)
{
    // A bad argument returns -1 before *box is touched. An empty set is not an error: it returns 0
    // with *box null.
    if (!jpatcher_record(p) || !boxes || !box)
        return -1;
    *box = nullptr;
    if (count <= 0)
        return 0;
    t_symbol* kind = rect_for_view(view);
    // The filter below shrinks the array it is given, so it works on a copy. The distance search
    // needs the caller's full set again when no box contains the point.
    std::vector<t_atom> inside(boxes, boxes + count);
    long n = count;
    jpatcher_ptintersectsboxrect(p, t_pt{x, y}, kind, &n, inside.data());
    // Boxes that contain the point win over any distance. After sorting by stacking order, the
    // first atom is the one taken.
    if (n > 0) {
        jpatcher_sortboxes_byzorder(p, 1, n, inside.data());
        *box = static_cast<t_object*>(atom_getobj(inside.data()));
        return 0;
    }
    // Squared distances are compared, so this start value rules out a box 100000 or more units
    // away. If no box is closer, *box stays null.
    double best = 1e10;
    for (long i = 0; i < count; i++) {
        t_jbox* b = as_box(boxes + i);
        if (!b)
            continue;
        t_rect r;
        jbox_getrect(b, kind, &r);
        double dx = gap(r.x, r.x + r.width, x);
        double dy = gap(r.y, r.y + r.height, y);
        double d = dx * dx + dy * dy;
        // The strict comparison keeps the earlier box of the array when two are equally near.
        if (d < best) {
            best = d;
            *box = &b->b_ob;
        }
    }
    return 0;
}

// ---- hit testing ----

extern "C" KIV_API t_kiv_err jpatcher_hittest(t_object* p, t_object* view, long* part,
                                              t_object** box, long* extra, double x, double y)
{
    t_jpatcher* px = jpatcher_record(p);
    // The results are cleared before the arguments are checked, so a failing call still leaves
    // defined values. Each of the three pointers may be null.
    if (part)
        *part = JBOX_HIT_NONE;
    if (box)
        *box = nullptr;
    if (extra)
        *extra = 0;
    if (!px || !view)
        return -1;
    long count = 0;
    t_atom* candidates = nullptr;
    if (jpatcher_getboxes(p, &count, &candidates))
        return -1;
    // The temporary mark records which boxes were already tried. Push, clear and reading the bit
    // come in this order, and the clear and pop after the loop undo them.
    jpatcher_box_pushtemp(p);
    jpatcher_box_cleartemp(p);
    uint64_t bit = jpatcher_tempbit(px);
    // The attributes do not change while the loop runs: filtered once, the
    // set only loses the boxes tried.
    keep_valued(&count, candidates, "hidden", 0, 0);
    // With value 0 and no negation, only boxes whose attribute is 0 stay: neither hidden nor
    // ignoring clicks.
    keep_valued(&count, candidates, "ignoreclick", 0, 0);
    // A locked background takes its boxes out of reach. The value is 1 with negate set, so boxes
    // whose background attribute is not 1 stay.
    if (px->bglocked)
        keep_valued(&count, candidates, "background", 1, 1);
    long hitpart = JBOX_HIT_NONE, hitextra = 0;
    t_object* hit = nullptr;
    while (count > 0) {
        // This drops the box marked in the pass before. Without it the same nearest box would come
        // back each time and the loop would not end.
        jpatcher_excludemarkedboxes(p, &count, candidates);
        t_object* nearest = nullptr;
        // The nearest box need not contain the point. A box beside it is asked as well, since its
        // own hit test decides whether the point belongs to it.
        jpatcher_nearestbox(p, view, count, candidates, &nearest, x, y);
        if (!nearest)
            break;
        auto* b = reinterpret_cast<t_jbox*>(nearest);
        long found = JBOX_HIT_NONE, index = 0;
        jbox_hittest(b, view, t_pt{x, y}, &found, &index);
        if (found != JBOX_HIT_NONE) {
            hit = nearest;
            hitpart = found;
            hitextra = index;
            break;
        }
        // The box reported no part, so it is marked and the next pass moves on to the next
        // candidate.
        b->tempmarks |= bit;
    }
    jpatcher_box_cleartemp(p);
    jpatcher_box_poptemp(p);
    // The array from jpatcher_getboxes is owned here and freed once the loop is done with it.
    if (candidates)
        sysmem_freeptr(candidates);
    if (part)
        *part = hitpart;
    if (box)
        *box = hit;
    if (extra)
        *extra = hitextra;
    // A miss is also a success: it returns 0 with a null box and JBOX_HIT_NONE.
    return 0;
}

// ---- sorting by position ----

extern "C" KIV_API long jbox_cmpfn_patching_rect_leftright(void* a, void* b)
{
    return patching(a).x <= patching(b).x;
}

// The exact negation of the leftright comparison. Two boxes both at x = 10 give 0 here and 1
// there.
extern "C" KIV_API long jbox_cmpfn_patching_rect_rightleft(void* a, void* b)
{
    return patching(a).x > patching(b).x;
}

extern "C" KIV_API long jbox_cmpfn_patching_rect_topbottom(void* a, void* b)
{
    return patching(a).y <= patching(b).y;
}

extern "C" KIV_API long jbox_cmpfn_patching_rect_bottomtop(void* a, void* b)
{
    return patching(a).y > patching(b).y;
}

extern "C" KIV_API long jbox_cmpfn_presentation_rect_leftright(void* a, void* b)
{
    return presentation(a).x <= presentation(b).x;
}

extern "C" KIV_API long jbox_cmpfn_presentation_rect_rightleft(void* a, void* b)
{
    return presentation(a).x > presentation(b).x;
}

extern "C" KIV_API long jbox_cmpfn_presentation_rect_topbottom(void* a, void* b)
{
    return presentation(a).y <= presentation(b).y;
}

extern "C" KIV_API long jbox_cmpfn_presentation_rect_bottomtop(void* a, void* b)
{
    return presentation(a).y > presentation(b).y;
}

extern "C" KIV_API t_kiv_err jpatcher_sortboxes(t_object* p, long count, t_atom* boxes,
                                                t_jbox_cmpfn cmp)
{
    // The comparison function is required; without it nothing is sorted and the array stays as it
    // was.
    if (!jpatcher_record(p) || !boxes || !cmp)
        return -1;
    t_linklist* list = linklist_new();
    if (!list)
        return -1;
    // The list only holds the boxes while they are sorted.
    linklist_flags(list, OBJ_FLAG_REF);
    // Atoms that are not boxes are left out of the list.
    for (long i = 0; i < count; i++)
        if (t_jbox* b = as_box(boxes + i))
            linklist_append(list, b);
    linklist_sort(list, (t_cmpfn)cmp);
    long n = 0;
    // The sorted boxes are written back from the start of the caller's own array, so the sort is
    // in place.
    jpatcher_eachitem(list, false,
                      [&](void* item) { atom_setobj(boxes + n++, static_cast<t_object*>(item)); });
    object_free(list);
    return 0;
}

extern "C" KIV_API t_kiv_err jpatcher_sortboxes_byxpos_sym(t_object* p, t_symbol* rectname,
                                                           long ascending, long count,
                                                           t_atom* boxes)
{
    // Symbols are compared by pointer. Any name other than the patching rectangle, null included,
    // sorts by the presentation rectangle.
    bool patchingrect = rectname == ps_patching_rect;
    t_jbox_cmpfn cmp = patchingrect ? (ascending ? jbox_cmpfn_patching_rect_leftright
                                                 : jbox_cmpfn_patching_rect_rightleft)
                                    : (ascending ? jbox_cmpfn_presentation_rect_leftright
                                                 : jbox_cmpfn_presentation_rect_rightleft);
    return sort_with(p, count, boxes, cmp);
}

extern "C" KIV_API t_kiv_err jpatcher_sortboxes_byypos_sym(t_object* p, t_symbol* rectname,
                                                           long ascending, long count,
                                                           t_atom* boxes)
{
    bool patchingrect = rectname == ps_patching_rect;
    // Ascending means from top to bottom, with y growing downwards: a box at y = 20 goes before
    // one at y = 80.
    t_jbox_cmpfn cmp = patchingrect ? (ascending ? jbox_cmpfn_patching_rect_topbottom
                                                 : jbox_cmpfn_patching_rect_bottomtop)
                                    : (ascending ? jbox_cmpfn_presentation_rect_topbottom
                                                 : jbox_cmpfn_presentation_rect_bottomtop);
    return sort_with(p, count, boxes, cmp);
}

extern "C" KIV_API t_kiv_err jpatcher_sortboxes_byxpos(t_object* p, t_object* view,
                                                       long ascending, long count, t_atom* boxes)
{
    return jpatcher_sortboxes_byxpos_sym(p, rect_for_view(view), ascending, count, boxes);
}

extern "C" KIV_API t_kiv_err jpatcher_sortboxes_byypos(t_object* p, t_object* view,
                                                       long ascending, long count, t_atom* boxes)
{
    return jpatcher_sortboxes_byypos_sym(p, rect_for_view(view), ascending, count, boxes);
}
