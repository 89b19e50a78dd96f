// patchline_geometry.cpp: where a cord runs: its end points, the editing of
// its midpoints with snapping to straight lines, the fixed "lineup" layout,
// the A* "route" around the boxes and the segment hit test.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include <juce_graphics/juce_graphics.h>

#include "kiv/kernel.h"
#include "kiv/atoms.h"
#include "kiv/classes.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatchline.h"
#include "kiv/linklist.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "object/astar_internal.h"
#include "patcher/box_internal.h"
#include "patcher/patchline_internal.h"
#include "patcher/patcher_internal.h"

namespace {

// A plain cast without a check: the object must really be a t_jbox, and callers test box1 or box2
// for null before using the result.
t_jbox* as_box(t_object* b) { return reinterpret_cast<t_jbox*>(b); }

t_jpatcher* patcher_of(t_jpatchline* l)
{
    return l && l->patcher && jpatcher_is_patcher(l->patcher) ? (t_jpatcher*)l->patcher
                                                              : nullptr;
}

// Midpoints lie in one flat array of doubles, x then y, so midpoint 2 is at doubles 4 and 5. The
// index isn't checked, and the pointer goes stale as soon as the array is replaced.
double* mid(t_jpatchline* l, long i) { return l->midpoints + 2 * i; }

// Grows the array by 20 slots when full.
bool room_for_one(t_jpatchline* l)
{
    if (l->midpoints && l->nummidpoints < l->midpointcapacity)
        return true;
    // A slot is one point, so 20 more slots take 40 more doubles.
    long capacity = l->midpointcapacity + 20;
    auto* p = reinterpret_cast<double*>(sysmem_newptr(sizeof(double) * 2 * capacity));
    // Nothing has been changed yet at this point, so a failed allocation leaves the cord with its
    // old midpoints.
    if (!p)
        return false;
    if (l->midpoints) {
        memcpy(p, l->midpoints, sizeof(double) * 2 * l->nummidpoints);
        sysmem_freeptr(l->midpoints);
    }
    l->midpoints = p;
    l->midpointcapacity = capacity;
    return true;
}

// The snapped form of midpoint index's new position.
void snap_midpoint(t_jpatchline* l, long index, double* x, double* y)
{
    // A threshold of 0 or less turns snapping off.
    if (l->straightthresh <= 0)
        return;
    t_pt ref = {0, 0};
    // The reference is the point the cord comes from: the previous midpoint, or the outlet for the
    // first one. Without a box at the start the first midpoint is itself the start point, so it
    // would only be compared with itself; it is measured against the following midpoint or the end
    // instead.
    if (index > 0) {
        ref.x = mid(l, index - 1)[0];
        ref.y = mid(l, index - 1)[1];
    } else if (l->box1) {
        jpatchline_getstartpoint(l, &ref.x, &ref.y);
    } else if (l->nummidpoints >= 2) {
        ref.x = mid(l, 1)[0];
        ref.y = mid(l, 1)[1];
    } else {
        jpatchline_getendpoint(l, &ref.x, &ref.y);
    }
    // Only one axis is snapped, the one with the smaller distance. With a threshold of 5 and a
    // reference at 100, 50, the point 140, 53 becomes 140, 50 and the point 103, 90 becomes 100,
    // 90.
    double dx = std::fabs(ref.x - *x), dy = std::fabs(ref.y - *y);
    if (dx > dy && dy <= l->straightthresh) {
        // The first midpoint after a box keeps its own height and isn't pulled level with the
        // outlet. It still takes this branch, so its x isn't snapped either.
        if (!(index == 0 && l->box1))
            *y = ref.y;
    } else if (dx <= l->straightthresh) {
        *x = ref.x;
    }
}

// Any index out of range, negative ones included, means the last midpoint: with three midpoints,
// -1 and 7 both give 2. There must be at least one midpoint, or the result is -1.
long clamp_index(t_jpatchline* l, long index)
{
    return index < 0 || index >= l->nummidpoints ? l->nummidpoints - 1 : index;
}

// Missing trailing arguments read as 0.
double arg(long ac, t_atom* av, long i) { return i < ac ? atom_getfloat(av + i) : 0; }

// Takes an index, x and y; an index out of range appends. The new point is stored exactly as
// given, without the snapping that setmidpoint does.
t_kiv_err line_insertsegment(t_jpatchline* l, t_symbol*, long ac, t_atom* av)
{
    if (ac < 3 || !av)
        return -1;
    // Room has to be made before mid is called, because growing replaces the array. On failure the
    // cord is unchanged.
    if (!room_for_one(l))
        return -4;
    long index = (long)atom_getlong(av);
    if (index < 0 || index >= l->nummidpoints)
        index = l->nummidpoints;
    // The later points move up one slot, and the ranges overlap, hence memmove. Inserting at 1
    // among three points moves points 1 and 2 to 2 and 3.
    memmove(mid(l, index + 1), mid(l, index),
            sizeof(double) * 2 * (size_t)(l->nummidpoints - index));
    mid(l, index)[0] = arg(ac, av, 1);
    mid(l, index)[1] = arg(ac, av, 2);
    l->nummidpoints++;
    jpatchline_notifychanged(l);
    return 0;
}

// Without an argument the last midpoint goes. Having nothing to remove counts as success and sends
// no notification. The array keeps its capacity for later inserts.
t_kiv_err line_removesegment(t_jpatchline* l, t_symbol*, long ac, t_atom* av)
{
    if (l->nummidpoints <= 0)
        return 0;
    long index = clamp_index(l, ac > 0 && av ? (long)atom_getlong(av) : -1);
    memmove(mid(l, index), mid(l, index + 1),
            sizeof(double) * 2 * (size_t)(l->nummidpoints - index - 1));
    l->nummidpoints--;
    jpatchline_notifychanged(l);
    return 0;
}

// Messages that answer put the answer in the result atom too.
t_kiv_err answer(t_atom* rv, t_kiv_err result)
{
    if (rv)
        atom_setlong(rv, result);
    return result;
}

t_kiv_err setmidpoint(t_jpatchline* l, long ac, t_atom* av)
{
    if (l->nummidpoints <= 0 || ac < 3 || !av)
        return -1;
    // Setting never adds a point: an index out of range changes the last midpoint.
    long index = clamp_index(l, (long)atom_getlong(av));
    double x = arg(ac, av, 1), y = arg(ac, av, 2);
    snap_midpoint(l, index, &x, &y);
    mid(l, index)[0] = x;
    mid(l, index)[1] = y;
    jpatchline_notifychanged(l);
    return 0;
}

// Moves all midpoints by the same amount, then lines the outer ones up with the ends again where
// the cord is marked straight there, since the offset may have pulled them away.
t_kiv_err line_offsetmidpoints(t_jpatchline* l, t_symbol*, long ac, t_atom* av)
{
    if (l->nummidpoints <= 0)
        return 0;
    double dx = arg(ac, av, 0), dy = arg(ac, av, 1);
    for (long i = 0; i < l->nummidpoints; i++) {
        mid(l, i)[0] += dx;
        mid(l, i)[1] += dy;
    }
    // Passing 0 keeps this call quiet, so the whole move is reported once by the line after it.
    jpatchline_dostraighten(l, 0);
    jpatchline_notifychanged(l);
    return 0;
}

t_kiv_err line_setmidpoint(t_jpatchline* l, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    return answer(rv, setmidpoint(l, ac, av));
}

// Moves the piece between midpoints index - 1 and index by shifting both. The pieces that touch
// the cord's ends have no second midpoint to shift, so valid indexes run from 1 to the last
// midpoint; others return -1 rather than being clamped.
t_kiv_err movesegment(t_jpatchline* l, long ac, t_atom* av)
{
    if (ac < 3 || !av)
        return -1;
    long index = (long)atom_getlong(av);
    if (index <= 0 || index >= l->nummidpoints)
        return -1;
    double dx = atom_getfloat(av + 1), dy = atom_getfloat(av + 2);
    bool free = ac > 3 && atom_getlong(av + 3);
    double* a = mid(l, index - 1);
    double* b = mid(l, index);
    // Unless a nonzero fourth argument frees it, a vertical piece moves only sideways and a
    // horizontal one only up or down, which keeps its neighbours at right angles. Moving the piece
    // from 100, 50 to 200, 50 by 7, 9 gives 100, 59 to 200, 59. A slanted piece moves both ways.
    if (!free) {
        if (a[0] == b[0])
            dy = 0;
        else if (a[1] == b[1])
            dx = 0;
    }
    a[0] += dx;
    a[1] += dy;
    b[0] += dx;
    b[1] += dy;
    jpatchline_notifychanged(l);
    return 0;
}

t_kiv_err line_movesegment(t_jpatchline* l, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    return answer(rv, movesegment(l, ac, av));
}

// Notifies unless the first argument is 0, and does so even when no point had to move.
t_kiv_err line_straighten(t_jpatchline* l, t_symbol*, long ac, t_atom* av)
{
    bool notify = !(ac > 0 && av && atom_getlong(av) == 0);
    jpatchline_dostraighten(l, 0);
    if (notify)
        jpatchline_notifychanged(l);
    return 0;
}

t_kiv_err line_lineup(t_jpatchline* l, t_symbol*, long, t_atom*, t_atom* rv)
{
    return answer(rv, jpatchline_lineup(l));
}

t_kiv_err line_route(t_jpatchline* l, t_symbol*, long, t_atom*, t_atom* rv)
{
    return answer(rv, jpatchline_route(l));
}

// The four atoms are x, y, width and height. Unlike the other answering methods, the return value
// only tells whether the arguments were usable; the segment number, or -1 for no hit, goes into
// rv.
t_kiv_err line_hittest(t_jpatchline* l, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    if (ac < 4 || !av)
        return -1;
    t_rect r = {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2),
                atom_getfloat(av + 3)};
    long hit = jpatchline_hittest(l, &r);
    if (rv)
        atom_setlong(rv, hit);
    return 0;
}

// ---- routing ----

// Integer rectangles of the boxes, and a bucket index over them so that the
// step cost finds what a cell touches without testing every box.
struct t_irect {
    long x, y, w, h;
};

// The right and bottom edges are exclusive, so rectangles that merely touch don't overlap: one
// from 0 with width 10 misses one starting at 10.
bool overlaps(const t_irect& a, long x, long y, long w, long h)
{
    return a.x < x + w && x < a.x + a.w && a.y < y + h && y < a.y + a.h;
}

// The plane is cut into square buckets, and each one lists the indexes of the rectangles that
// reach into it. A rectangle spanning several buckets is listed in each of them, so a query only
// has to look at the buckets under its own area.
struct t_rectindex {
    static constexpr long kBucket = 64;
    std::vector<t_irect> rects;
    std::unordered_map<uint64_t, std::vector<int>> buckets;

    // Rounds down rather than toward zero, so buckets are equally large on both sides of 0: -1 and
    // -64 fall in bucket -1, -65 in bucket -2.
    static long floordiv(long v) { return v >= 0 ? v / kBucket : -((-v + kBucket - 1) / kBucket); }
    static uint64_t key(long bx, long by)
    {
        // The casts to 32 bits keep the sign bits of a negative by out of the half that holds bx.
        return ((uint64_t)(uint32_t)bx << 32) | (uint32_t)by;
    }
    void add(const t_irect& r)
    {
        int n = (int)rects.size();
        rects.push_back(r);
        // The last covered coordinate is r.y + r.h - 1, as the edge is exclusive: a height of 64
        // from 0 stays in bucket 0 alone.
        for (long by = floordiv(r.y); by <= floordiv(r.y + r.h - 1); by++)
            for (long bx = floordiv(r.x); bx <= floordiv(r.x + r.w - 1); bx++)
                buckets[key(bx, by)].push_back(n);
    }
    bool hits(long x, long y, long w, long h) const
    {
        for (long by = floordiv(y); by <= floordiv(y + h - 1); by++)
            for (long bx = floordiv(x); bx <= floordiv(x + w - 1); bx++) {
                auto it = buckets.find(key(bx, by));
                if (it == buckets.end())
                    continue;
                // Sharing a bucket only makes a rectangle a candidate, so the exact test still
                // decides. One that is listed in several buckets may be tested more than once,
                // which doesn't change the answer.
                for (int i : it->second)
                    if (overlaps(rects[(size_t)i], x, y, w, h))
                        return true;
            }
        return false;
    }
};

// What line_movementcost needs to know about the boxes during one search. It is built in
// jpatchline_route_within and reached through the cord's routestate.
struct t_routestate {
    t_rectindex obstacles;
    t_rectindex margins;
};

// Shared edges count as inside, so a rectangle contains itself.
bool contains(const t_rect& outer, const t_rect& inner)
{
    return inner.x >= outer.x && inner.y >= outer.y &&
           inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

void build_routestate(t_jpatchline* l, t_routestate* rs)
{
    t_jpatcher* x = patcher_of(l);
    if (!x || !x->boxlist)
        return;
    t_rect src = {0, 0, 0, 0}, dst = {0, 0, 0, 0};
    if (l->box1)
        src = as_box(l->box1)->patching_rect;
    if (l->box2)
        dst = as_box(l->box2)->patching_rect;
    long n = (long)linklist_getsize(x->boxlist);
    for (long i = 0; i < n; i++) {
        auto* b = static_cast<t_jbox*>(linklist_getindex(x->boxlist, i));
        if (!b)
            continue;
        t_rect r = b->patching_rect;
        // As a box contains its own rectangle, the two end boxes are told apart by pointer below;
        // otherwise they would drop themselves from the obstacles.
        t_object* o = &b->b_ob;
        // A panel under either end must not wall it in.
        if (o != l->box1 && l->box1 && contains(r, src))
            continue;
        if (o != l->box2 && l->box2 && contains(r, dst))
            continue;
        t_irect ir = {(long)r.x, (long)r.y, (long)r.width, (long)r.height};
        rs->obstacles.add(ir);
        // The margin reaches 10 units past the box on every side: a box at 100, 50 of 60 by 20
        // gets 90, 40 of 80 by 40.
        rs->margins.add(t_irect{ir.x - 10, ir.y - 10, ir.w + 20, ir.h + 20});
    }
}

// Weighs one step of the search by multiplying the base cost. Nothing is forbidden, only made
// expensive, so a cord can still cross a box when no cheaper way exists. From a base of 10, a
// straight step through a margin costs 20 and a turn into a box 10 * 2 * 50 = 1000.
long line_movementcost(t_jpatchline* l, t_astar* search, t_astarnode* node, long cx, long cy,
                       long direction)
{
    long cost = astar_movementcost(search, node, cx, cy);
    // A change of direction doubles the cost, which favours paths with few corners.
    if (node && node->direction != direction)
        cost *= 2;
    auto* rs = static_cast<t_routestate*>(l->routestate);
    // A cell is 3 units wide and high, matching cell_of. Only the first matching case below
    // applies, and boxes are tested before margins because each margin covers its whole box.
    long px = 3 * cx, py = 3 * cy;
    if (px < 0 || py < 0)
        cost *= 10;
    else if (rs && rs->obstacles.hits(px, py, 3, 3))
        cost *= 50;
    else if (rs && rs->margins.hits(px, py, 3, 3))
        cost *= 2;
    return cost;
}

// Dividing toward zero, as the cell of a coordinate is defined.
long cell_of(double v) { return (long)v / 3; }

}  // namespace

// Both outputs are zeroed first, so a caller that ignores the error, as jpatchline_lineup does,
// works with 0, 0. Without a box the cord starts at its first midpoint.
extern "C" long jpatchline_getstartpoint(t_jpatchline* l, double* x, double* y)
{
    if (x)
        *x = 0;
    if (y)
        *y = 0;
    if (!l)
        return -1;
    if (!l->box1) {
        if (l->nummidpoints <= 0)
            return -1;
        if (x)
            *x = l->midpoints[0];
        if (y)
            *y = l->midpoints[1];
        return 0;
    }
    t_jbox* b = as_box(l->box1);
    t_rect io;
    long err = jbox_ioplacement(b, nullptr, l->outletnum, &io, nullptr, 1);
    if (err)
        return err;
    // The outlet's rectangle is relative to the box. With the box at 100, 50 and the outlet at 10,
    // 18 of 8 by 3, the cord starts at 114, 70: the outlet's middle, one unit above its lower
    // edge.
    if (x)
        *x = b->patching_rect.x + io.x + io.width * 0.5;
    if (y)
        *y = b->patching_rect.y + io.y + io.height - 1;
    return 0;
}

// The counterpart of jpatchline_getstartpoint: the last midpoint stands in for a missing box, and
// a connected cord ends at the middle of the inlet's top edge.
extern "C" long jpatchline_getendpoint(t_jpatchline* l, double* x, double* y)
{
    if (x)
        *x = 0;
    if (y)
        *y = 0;
    if (!l)
        return -1;
    if (!l->box2) {
        if (l->nummidpoints <= 0)
            return -1;
        if (x)
            *x = mid(l, l->nummidpoints - 1)[0];
        if (y)
            *y = mid(l, l->nummidpoints - 1)[1];
        return 0;
    }
    t_jbox* b = as_box(l->box2);
    t_rect io;
    long err = jbox_ioplacement(b, nullptr, l->inletnum, &io, nullptr, 0);
    if (err)
        return err;
    if (x)
        *x = b->patching_rect.x + io.x + io.width * 0.5;
    if (y)
        *y = b->patching_rect.y + io.y;
    return 0;
}

extern "C" void jpatchline_endpoint(t_jpatchline* l, bool start, t_pt* pt)
{
    if (start)
        jpatchline_getstartpoint(l, &pt->x, &pt->y);
    else
        jpatchline_getendpoint(l, &pt->x, &pt->y);
}

// Replaces all midpoints with the given x, y pairs; an empty list clears them. The layouts from
// jpatchline_lineup and jpatchline_route_within come through here too, so they get the same
// offset, snapping and straightening as points set from outside.
extern "C" t_kiv_err jpatchline_setmidpoints(t_jpatchline* l, long ac, t_atom* av)
{
    if (!l)
        return -1;
    // As many as the getter gives back.
    if (ac > 1024)
        ac = 1024;
    // An odd atom at the end is ignored: five atoms make two points.
    long count = ac > 0 && av ? ac / 2 : 0;
    long want = count > 10 ? count : 10;
    // The old points aren't copied, as all of them are about to be replaced. The new array is
    // allocated before the old one is freed, so a failure leaves the cord as it was.
    if (!l->midpoints || l->midpointcapacity < want) {
        auto* p = reinterpret_cast<double*>(sysmem_newptr(sizeof(double) * 2 * want));
        if (!p)
            return -4;
        if (l->midpoints)
            sysmem_freeptr(l->midpoints);
        l->midpoints = p;
        l->midpointcapacity = want;
    }
    double ox = 0, oy = 0;
    if (t_jpatcher* x = patcher_of(l)) {
        ox = x->pasteoffset[0];
        oy = x->pasteoffset[1];
    }
    l->nummidpoints = count;
    // Points are stored in order, so each one after the first snaps to its predecessor in final,
    // already snapped form.
    for (long i = 0; i < count; i++) {
        double px = atom_getfloat(av + 2 * i) + ox, py = atom_getfloat(av + 2 * i + 1) + oy;
        snap_midpoint(l, i, &px, &py);
        mid(l, i)[0] = px;
        mid(l, i)[1] = py;
    }
    jpatchline_straightenends(l);
    jpatchline_notifychanged(l);
    return 0;
}

// Decides whether the cord leaves and arrives vertically and records it in straightstart and
// straightend, which jpatchline_dostraighten applies later. With fewer than two midpoints the
// flags stay as they are.
extern "C" void jpatchline_straightenends(t_jpatchline* l)
{
    if (!l || l->nummidpoints < 2)
        return;
    long n = l->nummidpoints;
    double sx = 0, sy = 0, ex = 0, ey = 0;
    bool have_start = !jpatchline_getstartpoint(l, &sx, &sy);
    bool have_end = !jpatchline_getendpoint(l, &ex, &ey);
    if (have_start) {
        // When the first two midpoints are level, the first can slide along that line to the
        // start's x, however far away it is, without tilting the piece.
        if (mid(l, 0)[1] == mid(l, 1)[1])
            mid(l, 0)[0] = sx;
        // Without a box the first midpoint is the start itself, so the second one tells whether
        // the first piece is vertical.
        double other = l->box1 ? mid(l, 0)[0] : mid(l, 1)[0];
        // Less than 6 units off counts as straight: from a start at 100, a midpoint at 105 moves
        // to 100, while one at 106 stays and clears the flag.
        if (std::fabs(sx - other) < 6) {
            l->straightstart = 1;
            mid(l, 0)[0] = sx;
        } else {
            l->straightstart = 0;
        }
    }
    if (have_end) {
        if (mid(l, n - 1)[1] == mid(l, n - 2)[1])
            mid(l, n - 1)[0] = ex;
        double other = l->box2 ? mid(l, n - 1)[0] : mid(l, n - 2)[0];
        if (std::fabs(ex - other) < 6) {
            l->straightend = 1;
            mid(l, n - 1)[0] = ex;
        } else {
            l->straightend = 0;
        }
    }
    jpatchline_dostraighten(l, 0);
}

// Moves only x and only where a flag is set, so a marked end stays vertical after its box has
// moved: when the outlet goes from 100 to 130, the first midpoint follows to 130 and keeps its
// height. Notification needs both the argument and an end that was applied.
extern "C" void jpatchline_dostraighten(t_jpatchline* l, long notify)
{
    if (!l || l->nummidpoints < 2)
        return;
    long n = l->nummidpoints;
    bool applied = false;
    double x = 0, y = 0;
    if (l->straightstart && !jpatchline_getstartpoint(l, &x, &y)) {
        // Without a box midpoint 0 is the start, so its neighbour is the one to line up with it.
        mid(l, l->box1 ? 0 : 1)[0] = x;
        applied = true;
    }
    if (l->straightend && !jpatchline_getendpoint(l, &x, &y)) {
        mid(l, l->box2 ? n - 1 : n - 2)[0] = x;
        applied = true;
    }
    if (notify && applied)
        jpatchline_notifychanged(l);
}

extern "C" t_kiv_err jpatchline_lineup(t_jpatchline* l)
{
    if (!l)
        return -1;
    double sx = 0, sy = 0, ex = 0, ey = 0;
    jpatchline_getstartpoint(l, &sx, &sy);
    jpatchline_getendpoint(l, &ex, &ey);
    t_atom pts[8];
    long n;
    // With the end below the start, two midpoints at half height are enough: 100, 50 to 200, 150
    // gives 100, 100 and 200, 100.
    if (ey > sy) {
        double m = (sy + ey) / 2;
        double v[4] = {sx, m, ex, m};
        for (int i = 0; i < 4; i++)
            atom_setfloat(pts + i, v[i]);
        n = 4;
    } else {
        // Otherwise the cord goes 10 down, across to the middle, up to 10 above the end and across
        // again. From 100, 200 to 300, 100 the midpoints are 100, 210, then 200, 210, then 200,
        // 90, then 300, 90.
        double c = (sx + ex) / 2;
        double v[8] = {sx, sy + 10, c, sy + 10, c, ey - 10, ex, ey - 10};
        for (int i = 0; i < 8; i++)
            atom_setfloat(pts + i, v[i]);
        n = 8;
    }
    return jpatchline_setmidpoints(l, n, pts);
}

extern "C" t_kiv_err jpatchline_route(t_jpatchline* l) { return jpatchline_route_within(l, 1500); }

// Searches a path over cells of 3 by 3 units, reduces it to its corners and stores those as
// midpoints. If the search fails or finds nothing, the cord gets the lineup layout, but the caller
// still receives a nonzero result.
extern "C" t_kiv_err jpatchline_route_within(t_jpatchline* l, long timelimit)
{
    if (!l)
        return -1;
    double sx = 0, sy = 0, ex = 0, ey = 0;
    jpatchline_getstartpoint(l, &sx, &sy);
    jpatchline_getendpoint(l, &ex, &ey);
    t_routestate rs;
    build_routestate(l, &rs);
    // This points to a local variable, so it must be cleared on every way out; a later cost call
    // would otherwise read a dead object.
    l->routestate = &rs;
    t_astar* search = astar_new(&l->ob, timelimit);
    if (!search) {
        l->routestate = nullptr;
        return -1;
    }
    search->orthogonal = 1;
    // The search starts one cell below the outlet and ends one cell above the inlet. A start at
    // 100, 70 is cell 33, 24 and an end at 200, 150 is cell 66, 49.
    long result = astar_process(search, cell_of(sx), cell_of(sy) + 1, cell_of(ex), cell_of(ey) - 1);
    long count = 0;
    long* cells = nullptr;
    if (!result)
        astar_getpath(search, &count, &cells);
    astar_free(search);
    l->routestate = nullptr;
    if (result || count <= 0) {
        if (cells)
            sysmem_freeptr(cells);
        jpatchline_lineup(l);
        return result ? result : -1;
    }
    // A path of one cell counts it twice.
    std::vector<long> c(cells, cells + 2 * count);
    sysmem_freeptr(cells);
    if (count == 1) {
        c.push_back(c[0]);
        c.push_back(c[1]);
        count = 2;
    }
    auto dir = [&](long i) {  // of the step from cell i to cell i + 1
        return std::make_pair(c[2 * (i + 1)] - c[2 * i], c[2 * (i + 1) + 1] - c[2 * i + 1]);
    };
    std::vector<std::pair<double, double>> pts;
    // The first and last cells are kept, and in between only those where the direction changes.
    // The cells 33, 24 then 33, 25 then 34, 25 then 35, 25 give the points 99, 72 and 99, 75 and
    // 105, 75.
    pts.emplace_back(3.0 * c[0], 3.0 * c[1]);
    for (long i = 1; i < count - 1; i++)
        if (dir(i - 1) != dir(i))
            pts.emplace_back(3.0 * c[2 * i], 3.0 * c[2 * i + 1]);
    pts.emplace_back(3.0 * c[2 * (count - 1)], 3.0 * c[2 * (count - 1) + 1]);
    // A path without corners becomes two midpoints at the same height, so any difference in x
    // between the ends is taken up in one level piece.
    if (pts.size() == 2) {
        pts[1].second = pts[0].second;
    } else {
        // An outer point straight above or below its neighbour is dropped, because the cord
        // already runs vertically between the corner and its end. In the example above 99, 72
        // goes, leaving 99, 75 and 105, 75.
        if (pts[pts.size() - 1].first == pts[pts.size() - 2].first)
            pts.pop_back();
        if (pts.size() >= 2 && pts[0].first == pts[1].first)
            pts.erase(pts.begin());
    }
    // Cell coordinates are multiples of 3, so a start at 100 came back as 99. The outer points
    // take the exact x of the ends to make the first and last pieces vertical.
    pts.front().first = sx;
    pts.back().first = ex;
    std::vector<t_atom> av(pts.size() * 2);
    for (size_t i = 0; i < pts.size(); i++) {
        atom_setfloat(&av[2 * i], pts[i].first);
        atom_setfloat(&av[2 * i + 1], pts[i].second);
    }
    jpatchline_setmidpoints(l, (long)av.size(), av.data());
    return 0;
}

// Returns the number of the first piece the rectangle's edges cross, or -1. Piece 0 runs from the
// start to the first midpoint, and piece i ends at midpoint i; with two midpoints and a box at the
// end, the last piece is 2.
extern "C" long jpatchline_hittest(t_jpatchline* l, const t_rect* r)
{
    if (!l || !r)
        return -1;
    const float left = (float)r->x, top = (float)r->y, right = (float)(r->x + r->width),
                bottom = (float)(r->y + r->height);
    const juce::Line<float> edges[4] = {{left, top, left, bottom},
                                        {left, top, right, top},
                                        {left, bottom, right, bottom},
                                        {right, top, right, bottom}};
    // Without midpoints there is a single piece, number 0, and its shape is taken from the path,
    // not assumed to be a straight line.
    if (l->nummidpoints <= 0) {
        auto* path = static_cast<t_jpath*>(jpatchline_getpath(l));
        if (!path)
            return -1;
        const double ex[4][4] = {{left, top, right, top},
                                 {right, top, right, bottom},
                                 {left, bottom, right, bottom},
                                 {left, top, left, bottom}};
        for (auto& e : ex)
            if (jgraphics_path_intersectsline(path, e[0], e[1], e[2], e[3]))
                return 0;
        return -1;
    }
    auto crosses = [&](double x0, double y0, double x1, double y1) {
        // A piece with both ends beyond the same side can't reach the rectangle, which spares the
        // four edge tests. The comparisons are strict, so ends lying exactly on an edge go on to
        // those tests.
        if ((x0 < left && x1 < left) || (y0 < top && y1 < top) || (x0 > right && x1 > right) ||
            (y0 > bottom && y1 > bottom))
            return false;
        juce::Line<float> seg((float)x0, (float)y0, (float)x1, (float)y1);
        for (auto& e : edges)
            if (seg.intersects(e))
                return true;
        return false;
    };
    double sx = 0, sy = 0;
    jpatchline_getstartpoint(l, &sx, &sy);
    if (crosses(sx, sy, mid(l, 0)[0], mid(l, 0)[1]))
        return 0;
    for (long i = 1; i < l->nummidpoints; i++)
        if (crosses(mid(l, i - 1)[0], mid(l, i - 1)[1], mid(l, i)[0], mid(l, i)[1]))
            return i;
    // Without a box the last midpoint is the end, so no further piece follows it.
    if (l->box2) {
        double ex = 0, ey = 0;
        jpatchline_getendpoint(l, &ex, &ey);
        long n = l->nummidpoints;
        if (crosses(mid(l, n - 1)[0], mid(l, n - 1)[1], ex, ey))
            return n;
    }
    return -1;
}

// The type has to match the signature: the A_GIMMEBACK functions take the extra result atom rv,
// the A_GIMME ones don't. As with the inspector hooks, line_movementcost is A_CANT, so its
// arguments go unchecked.
extern "C" void jpatchline_addgeometrymethods(t_class* c)
{
    class_addmethod(c, (method)line_insertsegment, "insertsegment", A_GIMME, 0);
    class_addmethod(c, (method)line_removesegment, "removesegment", A_GIMME, 0);
    class_addmethod(c, (method)line_setmidpoint, "setmidpoint", A_GIMMEBACK, 0);
    class_addmethod(c, (method)line_offsetmidpoints, "offsetmidpoints", A_GIMME, 0);
    class_addmethod(c, (method)line_movesegment, "movesegment", A_GIMMEBACK, 0);
    class_addmethod(c, (method)line_straighten, "straighten", A_GIMME, 0);
    class_addmethod(c, (method)line_lineup, "lineup", A_GIMMEBACK, 0);
    class_addmethod(c, (method)line_route, "route", A_GIMMEBACK, 0);
    class_addmethod(c, (method)line_hittest, "hittest", A_GIMMEBACK, 0);
    class_addmethod(c, (method)line_movementcost, "movementcost", A_CANT, 0);
}
