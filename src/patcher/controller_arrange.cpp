// controller_arrange.cpp: the Arrange edits of the editing controller: lining
// boxes up, aligning their edges or centres, spacing them evenly and moving
// boxes so that the cords between them run straight. Each is one undo step:
// every move records its own reverse "setboxrect" inside one transaction.

#include <algorithm>
#include <vector>

#include "kiv/kernel.h"
#include "kiv/atoms.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_sets.h"
#include "kiv/jpatcher_stacking.h"
#include "kiv/memory.h"
#include "kiv/symbols.h"
#include "patcher/box_internal.h"
#include "patcher/controller_internal.h"
#include "patcher/patcher_internal.h"

namespace {

typedef t_jpatchercontroller t_ctl;

// Pairs a box with a copy of its rectangle taken before any move. Targets are worked out from
// these copies, so moving one box does not disturb the figures for the next.
struct t_item {
    t_object* box;
    t_rect r;
};

// The boxes named after the first `skip` atoms, resolved in order, with
// their rectangles in the attribute.
std::vector<t_item> boxes_of(t_ctl* x, t_symbol* attr, long ac, t_atom* av)
{
    // The callers pass the atoms already advanced past the leading words, so every atom here
    // should name a box. Those that do not resolve are dropped, and the result can be shorter than
    // ac, which is why callers test its size.
    std::vector<t_item> v;
    for (long i = 0; i < ac; i++) {
        t_object* box = jpatcher_boxfromatom(x->patcher, av + i);
        if (!box)
            continue;
        t_rect r = {0, 0, 0, 0};
        jbox_getrect(reinterpret_cast<t_jbox*>(box), attr, &r);
        v.push_back({box, r});
    }
    return v;
}

// Gives the same code both as the return value and in the reply atom of the message. A null reply
// atom is allowed.
t_kiv_err done(t_atom* rv, t_kiv_err err)
{
    if (rv)
        atom_setlong(rv, err);
    return err;
}

// The controller call records the old rectangle itself, so this must run inside the transaction
// that is to hold the undo step.
void move(t_ctl* x, const t_item& it, t_symbol* attr, t_rect r)
{
    jpatchercontroller_setboxrect(&x->ob, 1, it.box, attr, &r);
    (void)it;
}

// The first line measures how far the boxes' top left corners are spread, the second the outline
// around the boxes. The minima start very high and the maxima very low so that the first box
// replaces them. With no boxes those values remain, so check for an empty list first.
struct t_extent {
    double minx = 1e10, maxx = -1e10, miny = 1e10, maxy = -1e10;  // of left and top edges
    double left = 1e10, right = -1e10, top = 1e10, bottom = -1e10;
    double widths = 0, heights = 0;
};

t_extent extent_of(const std::vector<t_item>& v)
{
    t_extent e;
    for (const t_item& it : v) {
        e.minx = std::min(e.minx, it.r.x);
        e.maxx = std::max(e.maxx, it.r.x);
        e.miny = std::min(e.miny, it.r.y);
        e.maxy = std::max(e.maxy, it.r.y);
        e.left = std::min(e.left, it.r.x);
        e.right = std::max(e.right, it.r.x + it.r.width);
        e.top = std::min(e.top, it.r.y);
        e.bottom = std::max(e.bottom, it.r.y + it.r.height);
        e.widths += it.r.width;
        e.heights += it.r.height;
    }
    return e;
}

t_kiv_err alignboxes_imp(t_ctl* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    if (!x || ac < 1 || !av || atom_gettype(av) != A_SYM)
        return done(rv, -1);
    t_symbol* attr = atom_getsym(av);
    std::vector<t_item> v = boxes_of(x, attr, ac - 1, av + 1);
    if (v.size() < 2)
        return done(rv, 0);
    t_extent e = extent_of(v);
    // Decides whether the boxes form a row or a column by the larger spread of their corners.
    // Corners at (10,10), (100,14) and (200,12) spread 190 across and 4 down, so they are a row
    // and all take y = 10 from the leftmost box. Equal spreads count as a column.
    bool row = e.maxx - e.minx > e.maxy - e.miny;
    // The anchor is the leftmost box of a row or the topmost of a column, and the earliest in the
    // list on a tie. The exact comparison works because the minimum was copied from one of these
    // same values.
    const t_item* anchor = &v[0];
    for (const t_item& it : v)
        if (row ? it.r.x == e.minx : it.r.y == e.miny) {
            anchor = &it;
            break;
        }
    t_rect a = anchor->r;
    // Opened only after the checks above, so the early returns leave no transaction behind.
    jpatchercontroller_begintransaction_command(&x->ob, gensym("lineup"));
    for (const t_item& it : v) {
        t_rect r = it.r;
        if (row)
            r.y = a.y;
        else
            r.x = a.x;
        move(x, it, attr, r);
    }
    return done(rv, jpatchercontroller_endtransaction(&x->ob));
}

t_kiv_err alignboxes_specific_imp(t_ctl* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    if (!x || ac < 2 || !av || atom_gettype(av) != A_SYM || atom_gettype(av + 1) != A_SYM)
        return done(rv, -1);
    t_symbol* attr = atom_getsym(av);
    t_symbol* mode = atom_getsym(av + 1);
    std::vector<t_item> v = boxes_of(x, attr, ac - 2, av + 2);
    if (v.size() < 2)
        return done(rv, 0);
    // The position in this table is the case number in the switch below, so the two must be kept
    // in the same order.
    static const char* const kModes[] = {"align_left",  "align_center", "align_right",
                                         "align_top",   "align_middle", "align_bottom"};
    int m = -1;
    for (int i = 0; i < 6; i++)
        if (mode == gensym(kModes[i]))
            m = i;
    // The menus send only the words above.
    if (m < 0)
        return done(rv, -1);
    t_extent e = extent_of(v);
    jpatchercontroller_begintransaction_submenu_command(&x->ob, gensym("alignmenu"), mode);
    for (const t_item& it : v) {
        t_rect r = it.r;
        // With an outline from 10 to 110 and a box 20 wide, left gives x = 10, centre gives 60 -
        // 10 = 50 and right gives 110 - 20 = 90. Sizes are never changed.
        switch (m) {
        case 0: r.x = e.left; break;
        case 1: r.x = (e.left + e.right) / 2 - r.width / 2; break;
        case 2: r.x = e.right - r.width; break;
        case 3: r.y = e.top; break;
        case 4: r.y = (e.top + e.bottom) / 2 - r.height / 2; break;
        case 5: r.y = e.bottom - r.height; break;
        }
        move(x, it, attr, r);
    }
    return done(rv, jpatchercontroller_endtransaction(&x->ob));
}

t_kiv_err distribute_imp(t_ctl* x, t_symbol*, long ac, t_atom* av, t_atom* rv)
{
    if (!x || ac < 2 || !av || atom_gettype(av) != A_SYM || atom_gettype(av + 1) != A_SYM)
        return done(rv, -1);
    t_symbol* attr = atom_getsym(av);
    t_symbol* direction = atom_getsym(av + 1);
    bool horizontal = direction == gensym("distribute_horizontally");
    if (!horizontal && direction != gensym("distribute_vertically"))
        return done(rv, -1);
    // Holds only the boxes that resolve, as direct object atoms, so that n below matches the boxes
    // measured and the sort can reorder the atoms in place.
    std::vector<t_atom> atoms;
    for (long i = 2; i < ac; i++)
        if (t_object* box = jpatcher_boxfromatom(x->patcher, av + i)) {
            t_atom a;
            atom_setobj(&a, box);
            atoms.push_back(a);
        }
    // The outer boxes set the limits, so it takes at least three boxes for there to be one in
    // between to space out.
    if (atoms.size() < 3)
        return done(rv, 0);
    std::vector<t_item> v = boxes_of(x, attr, (long)atoms.size(), atoms.data());
    t_extent e = extent_of(v);
    long n = (long)atoms.size();
    double gap;
    if (horizontal) {
        jpatcher_sortboxes_byxpos_sym(x->patcher, attr, 1, n, atoms.data());
        // The free space is the outline less all widths, shared among the n - 1 gaps. Boxes 20
        // wide at x = 0, 30 and 100 leave 120 - 60 = 60, so the gap is 30 and they end up at 0, 50
        // and 100.
        gap = (e.right - e.left - e.widths) / (double)(n - 1);
    } else {
        jpatcher_sortboxes_byypos_sym(x->patcher, attr, 1, n, atoms.data());
        gap = (e.bottom - e.top - e.heights) / (double)(n - 1);
    }
    // Boxes too large for the outline would give a negative gap and overlap. With 0 they are set
    // edge to edge instead, and the last one then reaches past the old outline.
    if (gap < 0)
        gap = 0;
    // Read again because the sort changed the order of the atoms, and the loop below must visit
    // the boxes from left to right or top to bottom.
    v = boxes_of(x, attr, n, atoms.data());
    jpatchercontroller_begintransaction_submenu_command(&x->ob, gensym("distributemenu"),
                                                        direction);
    // The first box stays where it is, and the cursor starts one gap beyond its far edge.
    double cursor = horizontal ? v[0].r.x + v[0].r.width + gap : v[0].r.y + v[0].r.height + gap;
    for (size_t i = 1; i < v.size(); i++) {
        t_rect r = v[i].r;
        if (horizontal) {
            r.x = cursor;
            cursor += r.width + gap;
        } else {
            r.y = cursor;
            cursor += r.height + gap;
        }
        move(x, v[i], attr, r);
    }
    return done(rv, jpatchercontroller_endtransaction(&x->ob));
}

// Runs a message handler directly from the C entry points, so that both ways in share the same
// checks and the same undo step.
t_kiv_err call(t_ctl* x, t_kiv_err (*h)(t_ctl*, t_symbol*, long, t_atom*, t_atom*),
               const char* sel, std::vector<t_atom>& atoms)
{
    t_atom rv;
    atom_setlong(&rv, 0);
    return h(x, gensym(sel), (long)atoms.size(), atoms.data(), &rv);
}

// The placement is relative to the box, so the box's own x is added: a box at 100 with an outlet
// at 30 that is 10 wide gives 135. The last argument is 1 for an outlet and 0 for an inlet.
double io_centre(t_jbox* b, long n, long outlet)
{
    t_rect io = {0, 0, 0, 0};
    jbox_ioplacement(b, nullptr, n, &io, nullptr, outlet);
    return b->patching_rect.x + io.x + io.width * 0.5;
}

}  // namespace

extern "C" KIV_API t_kiv_err jpatchercontroller_alignboxes(t_object* c, t_symbol* attr, long count,
                                                           t_atom* boxes)
{
    t_ctl* x = jpatchercontroller_record(c);
    if (!x || !attr)
        return -1;
    // Builds the same atom list that the message would carry, attribute first. With no boxes given
    // the handler finds fewer than two and changes nothing.
    std::vector<t_atom> atoms{sym_atom(attr)};
    if (boxes && count > 0)
        atoms.insert(atoms.end(), boxes, boxes + count);
    call(x, alignboxes_imp, "alignboxes", atoms);
    return 0;
}

extern "C" KIV_API t_kiv_err jpatchercontroller_alignboxes_specific(t_object* c, t_symbol* attr,
                                                                    t_symbol* mode, long count,
                                                                    t_atom* boxes)
{
    t_ctl* x = jpatchercontroller_record(c);
    if (!x || !attr || !mode)
        return -1;
    std::vector<t_atom> atoms{sym_atom(attr), sym_atom(mode)};
    if (boxes && count > 0)
        atoms.insert(atoms.end(), boxes, boxes + count);
    call(x, alignboxes_specific_imp, "alignboxes_specific", atoms);
    return 0;
}

extern "C" KIV_API t_kiv_err jpatchercontroller_distribute(t_object* c, t_symbol* attr,
                                                           t_symbol* direction, long count,
                                                           t_atom* boxes)
{
    t_ctl* x = jpatchercontroller_record(c);
    if (!x || !attr || !direction)
        return -1;
    std::vector<t_atom> atoms{sym_atom(attr), sym_atom(direction)};
    if (boxes && count > 0)
        atoms.insert(atoms.end(), boxes, boxes + count);
    call(x, distribute_imp, "distribute", atoms);
    return 0;
}

// Goes through the cords that join two of the given boxes and shifts one box of each sideways
// until outlet and inlet share the same x. It works on the patching rectangle only.
extern "C" KIV_API t_kiv_err jpatchercontroller_alignconnections(t_object* c, void*, long count,
                                                                 t_atom* boxes)
{
    t_ctl* x = jpatchercontroller_record(c);
    if (!x || !x->patcher)
        return -1;
    t_object* p = x->patcher;
    t_symbol* patching = gensym("patching_rect");
    // The temporary marks record which boxes must stay put. They are pushed here and popped at the
    // end so that a caller's own marks survive.
    jpatcher_box_pushtemp(p);
    jpatcher_box_cleartemp(p);
    long nlines = 0;
    t_atom* lines = nullptr;
    t_kiv_err err = jpatcher_getfullyconnectedlines(p, count, boxes, &nlines, &lines);
    bool open = false;
    for (long i = 0; !err && i < nlines; i++) {
        auto* l = static_cast<t_jpatchline*>(atom_getobj(lines + i));
        // Only cords that use a first inlet or a first outlet are lined up. One that runs between
        // a later outlet and a later inlet is left as it is.
        if (!l || (l->inletnum != 0 && l->outletnum != 0) || !l->box1 || !l->box2)
            continue;
        auto* src = reinterpret_cast<t_jbox*>(l->box1);
        auto* dst = reinterpret_cast<t_jbox*>(l->box2);
        // Positive when the outlet lies to the right of the inlet. It is measured anew for every
        // cord, because an earlier pass may have moved either box.
        double d = io_centre(src, l->outletnum, 1) - io_centre(dst, l->inletnum, 0);
        // The transaction starts with the first usable cord, so a selection without one opens no
        // undo step. If one is opened and no box moves, ending it discards the empty group.
        if (!open) {
            jpatchercontroller_begintransaction_command(c, gensym("lineupconnections"));
            open = true;
        }
        if (l->inletnum != 0) {
            // This box already served as the fixed end of an earlier cord, and moving it now would
            // bend that cord again.
            if (jpatcher_box_checktemp(p, l->box1))
                continue;
            jpatcher_box_settemp(p, l->box2, 1);
            t_rect r = src->patching_rect;
            // With the outlet at 120 and the inlet at 100, d is 20. Here the source box moves 20
            // to the left, while in the other branch the destination moves 20 to the right.
            r.x -= d;
            jpatchercontroller_setboxrect(c, 1, l->box1, patching, &r);
        } else {
            if (jpatcher_box_checktemp(p, l->box2))
                continue;
            jpatcher_box_settemp(p, l->box1, 1);
            t_rect r = dst->patching_rect;
            r.x += d;
            jpatchercontroller_setboxrect(c, 1, l->box2, patching, &r);
        }
    }
    if (lines)
        sysmem_freeptr(lines);
    // Runs only if a transaction was opened above, since otherwise it would close one that belongs
    // to the caller.
    if (open)
        jpatchercontroller_endtransaction(c);
    jpatcher_box_cleartemp(p);
    jpatcher_box_poptemp(p);
    return err;
}

// The argument type gives the handlers the whole atom list and a reply atom, which is the rv that
// they fill.
extern "C" void jpatchercontroller_addarrangemessages(t_class* c)
{
    class_addmethod(c, (method)alignboxes_imp, "alignboxes", A_GIMMEBACK, 0);
    class_addmethod(c, (method)alignboxes_specific_imp, "alignboxes_specific", A_GIMMEBACK, 0);
    class_addmethod(c, (method)distribute_imp, "distribute", A_GIMMEBACK, 0);
}
