// patcher_snap.cpp: where dragged things should land: the grid, the edges
// and centres of other boxes, the place that makes a cord straight, and the
// nearest inlet or outlet that takes a cord.

#include <cmath>
#include <vector>

#include "kiv/kernel.h"
#include "kiv/atoms.h"
#include "kiv/geometry.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_sets.h"
#include "kiv/jpatcher_stacking.h"
#include "kiv/linklist.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "patcher/box_internal.h"
#include "patcher/patchline_internal.h"
#include "patcher/patcher_internal.h"
#include "patcher/patcher_snap.h"

namespace {

// Works out landing places for dragged points and cords without moving a box itself: results go
// back through the caller's pointers. Object snapping copies the candidate boxes, narrows them by
// exclusion, visibility and an edge test, then takes the edge of the nearest one left. The edge
// tests are callbacks that share one t_neartest, which must hold the same rectangle kind as the
// final edge lookup. Cord straightening scans the patcher's cords for the box, and the four inlet
// and outlet searches are thin forms of one loop over candidate boxes. Patcher arguments are
// checked first, and a wrong one ends the call with the null, -1 or untouched result of that
// function.
t_jpatcher* as_patcher(t_object* p)
{
    return p && jpatcher_is_patcher(p) ? reinterpret_cast<t_jpatcher*>(p) : nullptr;
}

// Checks the atom's type, not the object's class, so arrays handed to this code must hold boxes
// wherever they hold objects.
t_jbox* box_of(const t_atom* a)
{
    return atom_gettype(a) == A_OBJ ? static_cast<t_jbox*>(atom_getobj(a)) : nullptr;
}

// The attribute is looked up before it is read, so a null view, or one without "presentation",
// falls back to the patching rectangle.
t_symbol* kind_for(t_object* view)
{
    bool presentation = view && object_attr_get(view, gensym("presentation")) &&
                        object_attr_getlong(view, gensym("presentation"));
    return gensym(presentation ? "presentation_rect" : "patching_rect");
}

// Shifts by half a step away from zero, then cuts back to a multiple. fmod keeps the sign of its
// first argument, so the cut goes towards zero on both sides. With g = 15, 22 becomes 29.5 and
// lands on 15, 23 becomes 30.5 and lands on 30, and -8 becomes -15.5 and lands on -15. Callers
// must pass g above 0.
double snap(double v, double g)
{
    double w = v > 0 ? v + g / 2 : v - g / 2;
    return w - std::fmod(w, g);
}

// Starts from an all-zero rectangle, so the result is defined even if jbox_getrect leaves it
// unfilled.
t_rect rect_of(t_object* box, t_symbol* kind)
{
    t_rect r = {0, 0, 0, 0};
    jbox_getrect(reinterpret_cast<t_jbox*>(box), kind, &r);
    return r;
}

// Both limits count as near: with v = 100 and d = 5, edges from 95 to 105 pass. A distance of 0
// asks for an exact match, and a negative one matches nothing.
bool within(double e, double v, double d) { return v - d <= e && e <= v + d; }

// Rectangles that only touch count as meeting, so a box that ends exactly at the border of the
// visible area stays a candidate.
bool meets(const t_rect& a, const t_rect& b)
{
    return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height &&
           b.y <= a.y + a.height;
}

}  // namespace

extern "C" void jpatcher_snappointtogrid(t_object* p, double* x, double* y)
{
    t_jpatcher* px = as_patcher(p);
    if (!px)
        return;
    // The coordinates are independent: either pointer may be null, and a grid step of 0 on one
    // axis still lets the other one snap. The step check also keeps a zero divisor away from fmod.
    if (x && px->gridsize[0] > 0)
        *x = snap(*x, px->gridsize[0]);
    if (y && px->gridsize[1] > 0)
        *y = snap(*y, px->gridsize[1]);
}

// One of six tests with the t_jpatcher_selector signature; nonzero means the box passes. arg must
// be the t_neartest that jpatcher_snappointtoobject fills, and only the coordinate on the tested
// axis is compared.
extern "C" long jpatcher_leftedgeisnearto_selector(t_object* box, void* arg)
{
    auto* t = static_cast<t_neartest*>(arg);
    return within(rect_of(box, t->kind).x, t->x, t->distance);
}

extern "C" long jpatcher_rightedgeisnearto_selector(t_object* box, void* arg)
{
    auto* t = static_cast<t_neartest*>(arg);
    t_rect r = rect_of(box, t->kind);
    return within(r.x + r.width, t->x, t->distance);
}

// Compares the middle across the width, so it goes with x and edge code 6; a box at x = 100 with
// width 50 is tested at 125.
extern "C" long jpatcher_hcenterisnearto_selector(t_object* box, void* arg)
{
    auto* t = static_cast<t_neartest*>(arg);
    t_rect r = rect_of(box, t->kind);
    return within(r.x + r.width * 0.5, t->x, t->distance);
}

extern "C" long jpatcher_topedgeisnearto_selector(t_object* box, void* arg)
{
    auto* t = static_cast<t_neartest*>(arg);
    return within(rect_of(box, t->kind).y, t->y, t->distance);
}

extern "C" long jpatcher_bottomedgeisnearto_selector(t_object* box, void* arg)
{
    auto* t = static_cast<t_neartest*>(arg);
    t_rect r = rect_of(box, t->kind);
    return within(r.y + r.height, t->y, t->distance);
}

// Compares the middle down the height, so it goes with y and edge code 5.
extern "C" long jpatcher_vcenterisnearto_selector(t_object* box, void* arg)
{
    auto* t = static_cast<t_neartest*>(arg);
    t_rect r = rect_of(box, t->kind);
    return within(r.y + r.height * 0.5, t->y, t->distance);
}

// Changes only the coordinate that the edge code governs, and only when a box is found; on every
// null return x and y keep their values. For edge 3, x = 147 and distance 5, a box at 100 with
// width 50 has its right edge at 150, which lies within 142 to 152, so if it is the nearest, x
// becomes 150 and y stays.
extern "C" t_object* jpatcher_snappointtoobject(t_object* p, t_object* view, double* x, double* y,
                                                long count, t_atom* boxes, double distance,
                                                long exclusioncount, t_atom* exclusions,
                                                long edge)
{
    t_jpatcher* px = as_patcher(p);
    if (!px || !x || !y)
        return nullptr;
    t_jpatcher_selector test = nullptr;
    switch (edge) {
    case 1: test = jpatcher_leftedgeisnearto_selector; break;
    case 2: test = jpatcher_topedgeisnearto_selector; break;
    case 3: test = jpatcher_rightedgeisnearto_selector; break;
    case 4: test = jpatcher_bottomedgeisnearto_selector; break;
    case 5: test = jpatcher_vcenterisnearto_selector; break;
    case 6: test = jpatcher_hcenterisnearto_selector; break;
    default: return nullptr;
    }
    // A private copy, because the steps below filter in place and the caller's array must stay as
    // it was. With no boxes given, every box of the patcher is a candidate.
    std::vector<t_atom> candidates;
    if (boxes && count > 0) {
        candidates.assign(boxes, boxes + count);
    } else if (px->boxlist) {
        for (long i = 0, n = (long)linklist_getsize(px->boxlist); i < n; i++) {
            t_atom a;
            atom_setobj(&a, linklist_getindex(px->boxlist, i));
            candidates.push_back(a);
        }
    }
    if (candidates.empty())
        return nullptr;
    t_symbol* kind = kind_for(view);
    // From here n, not the vector's size, says how many leading entries are live; each filter
    // takes it by address or rewrites it.
    long n = (long)candidates.size();
    if (exclusioncount > 0 && exclusions)
        jpatcher_excludeboxes(p, exclusioncount, exclusions, &n, candidates.data());
    if (view && zgetfn(view, gensym("getvisiblecanvasrect"))) {
        t_rect visible = {0, 0, 0, 0};
        object_method(view, gensym("getvisiblecanvasrect"), &visible);
        long k = 0;
        // Compacts in place: k never passes i, so an entry is overwritten only after it has been
        // read. If the second of three boxes lies outside the view, the first and third move to
        // slots 0 and 1 and n becomes 2. Atoms that hold no object drop out here too.
        for (long i = 0; i < n; i++)
            if (t_jbox* b = box_of(&candidates[(size_t)i]))
                if (meets(rect_of(&b->b_ob, kind), visible))
                    candidates[(size_t)k++] = candidates[(size_t)i];
        n = k;
    }
    t_neartest t = {kind, *x, *y, distance};
    jpatcher_apply_selector(p, test, &t, &n, candidates.data());
    if (n <= 0)
        return nullptr;
    // Several boxes can have an edge within the distance; the one nearest to the original point
    // decides, so x and y must not change before this call.
    t_object* nearest = nullptr;
    jpatcher_nearestbox(p, view, n, candidates.data(), &nearest, *x, *y);
    if (!nearest)
        return nullptr;
    t_rect r = rect_of(nearest, kind);
    switch (edge) {
    case 1: *x = r.x; break;
    case 2: *y = r.y; break;
    case 3: *x = r.x + r.width; break;
    case 4: *y = r.y + r.height; break;
    case 5: *y = r.y + r.height * 0.5; break;
    case 6: *x = r.x + r.width * 0.5; break;
    }
    return nearest;
}

// Finds a cord of the box that is already nearly vertical and reports both of its ends. The box is
// not moved: otherx - ownx is the horizontal shift that would make the cord straight. When no cord
// qualifies, index is -1 and the other outputs are left unwritten, so a caller must check index
// first.
extern "C" void jpatcher_snapobjecttoconnection(t_object* p, t_object* box, long selcount,
                                                t_atom* selection, long skipfirst, long* index,
                                                double threshold, double* ownx, double* owny,
                                                long* isinlet, double* otherx, double* othery)
{
    if (index)
        *index = -1;
    t_jpatcher* px = as_patcher(p);
    if (!px || !box || !px->linelist)
        return;
    bool found = false;
    long found_index = -1, found_inlet = 0;
    auto selected = [&](t_object* o) {
        for (long i = 0; selection && i < selcount; i++)
            if (atom_gettype(selection + i) == A_OBJ && atom_getobj(selection + i) == o)
                return true;
        return false;
    };
    // One pass over the cords: an index walk would count from the head for each.
    std::vector<void*> cords((size_t)linklist_getsize(px->linelist));
    if (cords.empty())
        return;
    t_atom_long got = linklist_makearray(px->linelist, cords.data(), (long)cords.size());
    // Trims the array to the number of items really delivered; a negative count leaves nothing to
    // scan.
    cords.resize(got > 0 ? (size_t)got : 0);
    for (void* item : cords) {
        auto* l = static_cast<t_jpatchline*>(item);
        if (!l || (l->box1 != box && l->box2 != box))
            continue;
        // A cord from the box to itself is treated as arriving, so it is numbered by its inlet.
        bool destination = l->box2 == box;
        long number = destination ? l->inletnum : l->outletnum;
        t_object* other = destination ? l->box1 : l->box2;
        // A cord with midpoints has more than one segment, so lining up its ends would not make it
        // straight.
        if (l->nummidpoints > 0 || (skipfirst && number == 0))
            continue;
        // Later cords replace earlier ones under two rules: an outlet cord never replaces an inlet
        // cord, and a lower number never replaces a higher one. Equal numbers do replace, so the
        // last in list order wins. If outlet 0, inlet 1 and outlet 5 all qualify in that order,
        // inlet 1 is the result.
        if (found) {
            if (!destination && found_inlet)
                continue;
            if (number < found_index)
                continue;
        }
        // The far box must lie outside the selection: if both ends shift together, the cord's
        // slant stays the same.
        if (!other || selected(other))
            continue;
        double sx = 0, sy = 0, ex = 0, ey = 0;
        if (jpatchline_getstartpoint(l, &sx, &sy) || jpatchline_getendpoint(l, &ex, &ey))
            continue;
        // The cord must start at a smaller y than it ends, and its ends may differ in x by up to
        // the threshold itself: with 5, starts at 100 and ends at 105 pass, 106 does not.
        if (!(sy < ey) || std::fabs(ex - sx) > threshold)
            continue;
        found = true;
        found_index = number;
        found_inlet = destination ? 1 : 0;
        if (index)
            *index = number;
        if (isinlet)
            *isinlet = found_inlet;
        // The own end is the cord's end point when the box receives it and its start point when
        // the box sends it; the other pair is the reverse.
        if (ownx)
            *ownx = destination ? ex : sx;
        if (owny)
            *owny = destination ? ey : sy;
        if (otherx)
            *otherx = destination ? sx : ex;
        if (othery)
            *othery = destination ? sy : ey;
    }
}

// With inletmode set, the candidates' inlets are searched and index is an outlet of box; otherwise
// their outlets are searched and index is an inlet of box. A null box skips the connection check.
// Returns 0 even when nothing fits, so callers tell a hit by bestindex being 0 or more, or by
// bestbox.
extern "C" t_kiv_err jpatcher_nearestconnectableio(t_object* p, t_object* view, t_object* box,
                                                   long index, long inletmode, long count,
                                                   double x, double y, t_atom* boxes,
                                                   t_object** bestbox, long* bestindex)
{
    if (bestbox)
        *bestbox = nullptr;
    if (bestindex)
        *bestindex = -1;
    if (!as_patcher(p) || !boxes)
        return -1;
    // Distances are compared squared, so the start value limits the search to points less than
    // 100000 units away.
    double best = 1e10;
    t_symbol* kind = kind_for(view);
    for (long i = 0; i < count; i++) {
        t_jbox* c = box_of(boxes + i);
        if (!c || &c->b_ob == box)
            continue;
        long n = inletmode ? jbox_numinlets(c) : jbox_numoutlets(c);
        t_rect br = rect_of(&c->b_ob, kind);
        for (long j = 0; j < n; j++) {
            if (box) {
                auto* given = reinterpret_cast<t_jbox*>(box);
                // The sending box and its outlet come first in this call, so the roles of the
                // given box and the candidate swap with the mode.
                long ok = inletmode ? jbox_outletcanconnecttoinlet(given, c, index, j)
                                    : jbox_outletcanconnecttoinlet(c, given, j, index);
                if (!ok)
                    continue;
            }
            t_rect io;
            if (jbox_ioplacement(c, view, j, &io, nullptr, inletmode ? 0 : 1))
                continue;
            // The placement is relative to the box, so the box's corner is added. With the box at
            // x = 100, an inlet at 10 that is 8 wide and a point at 110, cx is 4; if cy is 3, d is
            // 25.
            double cx = br.x + io.x + io.width * 0.5 - x;
            double cy = br.y + io.y + io.height * 0.5 - y;
            double d = cx * cx + cy * cy;
            // Strictly less, so on a tie the earlier box in the array, and the lower index within
            // a box, is kept.
            if (d < best) {
                best = d;
                if (bestbox)
                    *bestbox = &c->b_ob;
                if (bestindex)
                    *bestindex = j;
            }
        }
    }
    return 0;
}

extern "C" t_kiv_err jpatcher_nearestconnectableinlet(t_object* p, t_object* view, t_object* box,
                                                      long outlet, long count, double x, double y,
                                                      t_atom* boxes, t_object** bestbox,
                                                      long* bestindex)
{
    return jpatcher_nearestconnectableio(p, view, box, outlet, 1, count, x, y, boxes, bestbox,
                                         bestindex);
}

extern "C" t_kiv_err jpatcher_nearestinlet(t_object* p, t_object* view, long count, double x,
                                           double y, t_atom* boxes, t_object** bestbox,
                                           long* bestindex)
{
    // With a null box the index 0 is never read.
    return jpatcher_nearestconnectableio(p, view, nullptr, 0, 1, count, x, y, boxes, bestbox,
                                         bestindex);
}

extern "C" t_kiv_err jpatcher_nearestconnectableoutlet(t_object* p, t_object* view,
                                                       t_object* box, long inlet, long count,
                                                       double x, double y, t_atom* boxes,
                                                       t_object** bestbox, long* bestindex)
{
    return jpatcher_nearestconnectableio(p, view, box, inlet, 0, count, x, y, boxes, bestbox,
                                         bestindex);
}

extern "C" t_kiv_err jpatcher_nearestoutlet(t_object* p, t_object* view, long count, double x,
                                            double y, t_atom* boxes, t_object** bestbox,
                                            long* bestindex)
{
    return jpatcher_nearestconnectableio(p, view, nullptr, 0, 0, count, x, y, boxes, bestbox,
                                         bestindex);
}
