// patcher_sets.cpp: sets of boxes and cords. Filters rewrite a box set in
// place; temporary marks make membership a bit test; the cord queries, the
// reach of a set along its cords, the new-object log, box lists and the
// bounding rectangle of a set are built on them.

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kiv/kernel.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jpatcher_sets.h"
#include "kernel/post_internal.h"
#include "patcher/box_internal.h"
#include "patcher/patchline_internal.h"
#include "patcher/patcher_sets_internal.h"
#include "patcher/patcher_syms.h"

namespace {

// Gives the object back as a box, or null for a null pointer, an object whose magic does not
// match, or one whose class is not a UI class. The magic is compared before the class is asked
// for, so the order of the three tests matters. Callers can pass objects of other kinds and just
// test the result.
t_jbox* as_box(t_object* o)
{
    return o && o->magic == KIV_OBJECT_MAGIC && class_is_ui(object_class(o))
               ? reinterpret_cast<t_jbox*>(o)
               : nullptr;
}

// Atoms holding numbers or symbols give null, so the filters drop them instead of taking their
// value for a pointer.
t_object* atom_object(t_atom* a)
{
    return a && atom_gettype(a) == A_OBJ ? static_cast<t_object*>(atom_getobj(a)) : nullptr;
}

// The shared frame of every filter: the arguments checked, then the kept
// atoms moved to the front in their order and the count written back.
template <typename Keep>
t_kiv_err filter(long* count, t_atom* atoms, bool ready, Keep keep)
{
    if (!count)
        return -1;
    // An empty set succeeds before the array and the filter's own arguments are looked at, so a
    // null array with a zero count is no error.
    if (*count <= 0)
        return 0;
    if (!atoms || !ready)
        return -1;
    long kept = 0;
    for (long i = 0; i < *count; i++) {
        t_object* o = atom_object(atoms + i);
        // Writing in place is fine because kept never runs ahead of i. From a, b, c with b
        // refused, the array becomes a, c, c and the count 2; the block itself is not shrunk.
        if (o && keep(o))
            atoms[kept++] = atoms[i];
    }
    *count = kept;
    return 0;
}

// Compares types first and then the raw value word, so the integer 1 and the float 1.0 are
// different, and symbols are equal when they are the same symbol pointer.
bool same_atoms(long ac, const t_atom* av, long bc, const t_atom* bv)
{
    if (ac != bc)
        return false;
    for (long i = 0; i < ac; i++)
        if (av[i].type != bv[i].type || av[i].value.w_long != bv[i].value.w_long)
            return false;
    return true;
}

// The type of the attribute's value decides how the query is read. An integer attribute of 2
// tested against 2.9 compares 2 with 2 and is not less. Lists, symbols and other types post an
// error and count as not less.
bool less_than(long ac, const t_atom* av, const t_atom* query)
{
    if (ac != 1) {
        error("jpatcher_queryattr: can't test array attr in this way");
        return false;
    }
    if (av->type == A_FLOAT)
        return atom_getfloat(av) < atom_getfloat(query);
    if (av->type == A_LONG)
        return atom_getlong(av) < atom_getlong(query);
    error("jpatcher_queryattr: not meaningful on this data type");
    return false;
}

// The attribute test of one object: -1 when it has no such attribute, else
// whether the test holds.
int attr_test(t_object* o, t_symbol* attr, long op, long vc, t_atom* vv, long* negate)
{
    long ac = 0;
    t_atom* av = nullptr;
    if (object_attr_getvalueof(o, attr, &ac, &av) != 0) {
        // A failed read may still have left an array behind, so it is released on this path too.
        if (av)
            sysmem_freeptr(av);
        return -1;
    }
    // "Not less than" is "less than" with negate turned round, whatever the
    // value holds.
    if (op == 1)
        *negate = !*negate;
    bool result = false;
    // Values of different lengths fail the test without being compared. The equal length also
    // guarantees that the query has an atom to read when less_than sees a single value.
    if (ac == vc) {
        switch (op) {
        case 0: result = same_atoms(ac, av, vc, vv); break;
        case -1:
        case 1: result = less_than(ac, av, vv); break;
        default: error("jpatcher_queryattr: unknown attr_op"); break;
        }
    }
    if (av)
        sysmem_freeptr(av);
    return result ? 1 : 0;
}

// A new array of the atoms; none for an empty set.
t_kiv_err hand_out(const std::vector<t_object*>& things, long* count, t_atom** atoms)
{
    *count = 0;
    *atoms = nullptr;
    if (things.empty())
        return 0;
    // The caller owns this array and releases it with sysmem_freeptr. Count and pointer are set
    // only after it is filled, so a failed allocation leaves them at zero and null.
    auto* out = reinterpret_cast<t_atom*>(sysmem_newptr(sizeof(t_atom) * things.size()));
    if (!out)
        return -1;
    for (size_t i = 0; i < things.size(); i++)
        atom_setobj(out + i, things[i]);
    *count = (long)things.size();
    *atoms = out;
    return 0;
}

// The cords of the patcher that touch the marked set, in cord-list order:
// with both ends marked when fully, else with either end.
std::vector<t_object*> marked_lines(t_jpatcher* x, uint64_t bit, bool fully)
{
    std::vector<t_object*> lines;
    jpatcher_eachitem(x->linelist, false, [&](void* item) {
        auto* l = static_cast<t_jpatchline*>(item);
        if (fully ? jpatchline_countfullyconnected(l, bit) : jpatchline_countsemiconnected(l, bit))
            lines.push_back(&l->ob);
    });
    return lines;
}

// Runs fn with the given boxes marked with a bit of their own, which is
// cleared from every box and given back afterwards.
template <typename Fn>
void with_marked(t_jpatcher* x, long count, t_atom* atoms, Fn fn)
{
    // The push selects a fresh bit, so marks set by an enclosing user of the mark word survive.
    // The clear that follows removes whatever an earlier use left in that bit, which would
    // otherwise add boxes to the set. The closing clear must come before the pop, since the pop
    // changes which bit is current.
    jpatcher_box_pushtemp(&x->ob);
    jpatcher_box_cleartemp(&x->ob);
    jpatcher_box_marktemp(&x->ob, count, atoms);
    fn(jpatcher_tempbit(x));
    jpatcher_box_cleartemp(&x->ob);
    jpatcher_box_poptemp(&x->ob);
}

t_kiv_err connected_lines(t_object* p, long count, t_atom* atoms, long* linecount, t_atom** lines,
                          bool fully)
{
    t_jpatcher* x = jpatcher_record(p);
    if (!x || !linecount || !lines || (count > 0 && !atoms))
        return -1;
    // The cords are collected while the marks are up, and the array is built only after the bit
    // has been given back, so a failed allocation leaves no marks behind.
    std::vector<t_object*> found;
    with_marked(x, count, atoms, [&](uint64_t bit) { found = marked_lines(x, bit, fully); });
    return hand_out(found, linecount, lines);
}

// Bounds are kept as left, top, right, bottom, while the rectangle carries a width and height. A
// rectangle at 100, 40 sized 30 by 20 pushes the right edge to at least 130 and the bottom to at
// least 60.
void widen(double* bounds, const t_rect& r)
{
    bounds[0] = std::min(bounds[0], r.x);
    bounds[1] = std::min(bounds[1], r.y);
    bounds[2] = std::max(bounds[2], r.x + r.width);
    bounds[3] = std::max(bounds[3], r.y + r.height);
}

// Reads 0 when there is no view or the view's class lacks the attribute, so a null view behaves as
// unlocked and not in presentation.
long view_flag(t_object* view, t_symbol* name)
{
    return view && object_attr_get(view, name) ? (long)object_attr_getlong(view, name) : 0;
}

}  // namespace

// ---- shared helpers ----

extern "C" t_jpatcher* jpatcher_record(t_object* p)
{
    // The checked way from an object to its patcher record: null for a null pointer or an object
    // that is not a patcher. The entry points below rely on it before touching a field.
    return p && jpatcher_is_patcher(p) ? reinterpret_cast<t_jpatcher*>(p) : nullptr;
}

// Resolves an atom to a box only if the box belongs to this very patcher. Marking depends on that:
// clearing walks this patcher's own box list, so a mark put on a box elsewhere would stay set.
extern "C" t_jbox* jpatcher_boxofpatcher(t_jpatcher* x, t_atom* a)
{
    if (!x || !a)
        return nullptr;
    t_jbox* b = as_box(jpatcher_boxfromatom(&x->ob, a));
    return b && b->patcher == &x->ob ? b : nullptr;
}

extern "C" uint64_t jpatcher_tempbit(t_jpatcher* x)
{
    // The step through unsigned long matters where long has 32 bits. With the top bit in use the
    // mark is negative, and widening it directly would set the upper 32 bits as well instead of
    // leaving one bit.
    return x ? (uint64_t)(unsigned long)x->tempmark : 0;
}

extern "C" void jbox_cleartemp(t_jbox* b, uint64_t bit)
{
    if (b)
        b->tempmarks &= ~bit;
}

// A zero bit, meaning no push is in effect, gives 0 for every box.
extern "C" long jbox_counttemp(t_jbox* b, uint64_t bit) { return b && (b->tempmarks & bit) ? 1 : 0; }

extern "C" void jpatchline_cleartemp(t_jpatchline* l)
{
    if (l)
        l->tempmark = 0;
}

extern "C" long jpatchline_counttemp(t_jpatchline* l) { return l && l->tempmark ? 1 : 0; }

extern "C" long jpatchline_countsemiconnected(t_jpatchline* l, uint64_t bit)
{
    if (!l || !bit)
        return 0;
    // A missing end, or an end that is not a box, counts as unmarked, so a cord with one end
    // attached can be semi-connected but not fully connected.
    return jbox_counttemp(as_box(l->box1), bit) || jbox_counttemp(as_box(l->box2), bit);
}

// Appends the cord at index n and advances n, so one array can be filled over successive calls.
// The caller must provide room for each cord it offers; no size is checked here.
extern "C" void jpatchline_getsemiconnected(t_jpatchline* l, uint64_t bit, t_atom* out, long* n)
{
    if (out && n && jpatchline_countsemiconnected(l, bit))
        atom_setobj(out + (*n)++, &l->ob);
}

extern "C" long jpatchline_countfullyconnected(t_jpatchline* l, uint64_t bit)
{
    if (!l || !bit)
        return 0;
    return jbox_counttemp(as_box(l->box1), bit) && jbox_counttemp(as_box(l->box2), bit);
}

extern "C" void jpatchline_getfullyconnected(t_jpatchline* l, uint64_t bit, t_atom* out, long* n)
{
    if (out && n && jpatchline_countfullyconnected(l, bit))
        atom_setobj(out + (*n)++, &l->ob);
}

extern "C" void jpatchline_pathbounds(t_jpatchline* l, t_rect* r)
{
    *r = t_rect{0, 0, 0, 0};
    if (!l)
        return;
    // A built path has its rectangle stored in bounds, which is handed out as it stands, without
    // the margin added below.
    if (l->path) {
        *r = t_rect{l->bounds[0], l->bounds[1], l->bounds[2], l->bounds[3]};
        return;
    }
    // Until the cord's drawing builds its path, the path is the straight run
    // through its points.
    std::vector<t_pt> points;
    t_pt pt;
    if (l->box1) {
        jpatchline_endpoint(l, true, &pt);
        points.push_back(pt);
    }
    // Midpoints are stored flat as x, y pairs, so point i sits at entries 2i and 2i + 1.
    for (long i = 0; i < l->nummidpoints; i++)
        points.push_back(t_pt{l->midpoints[2 * i], l->midpoints[2 * i + 1]});
    if (l->box2) {
        jpatchline_endpoint(l, false, &pt);
        points.push_back(pt);
    }
    if (points.empty())
        return;
    // The extremes start from a real point, so negative coordinates work too. The result gets a
    // margin of 2 on each side: points 10, 20 and 50, 80 give a rectangle at 8, 18 sized 44 by 64.
    // This also gives a perfectly horizontal or vertical cord some area.
    double left = points[0].x, right = points[0].x, top = points[0].y, bottom = points[0].y;
    for (const t_pt& q : points) {
        left = std::min(left, q.x);
        right = std::max(right, q.x);
        top = std::min(top, q.y);
        bottom = std::max(bottom, q.y);
    }
    *r = t_rect{left - 2, top - 2, right - left + 4, bottom - top + 4};
}

// ---- filters ----

extern "C" KIV_API t_kiv_err jpatcher_apply_selector(t_object*, t_jpatcher_selector test,
                                                     void* arg, long* count, t_atom* atoms)
{
    return filter(count, atoms, test != nullptr, [&](t_object* o) { return test(o, arg) != 0; });
}

extern "C" KIV_API t_kiv_err jpatcher_understands(t_object*, t_symbol* selector, long* count,
                                                  t_atom* atoms)
{
    // Keeps the objects whose class has a method for the selector; the method is only looked up,
    // not called.
    return filter(count, atoms, selector != nullptr,
                  [&](t_object* o) { return my_object_getmethod(o, selector) != nullptr; });
}

extern "C" KIV_API t_kiv_err jpatcher_queryattr(t_object*, t_symbol* attr, long op, long negate,
                                                long valuecount, t_atom* values, long* count,
                                                t_atom* atoms)
{
    // Values may be null only when none are counted.
    bool ready = attr && (valuecount <= 0 || values);
    return filter(count, atoms, ready, [&](t_object* o) {
        // Each object gets its own copy of negate, because attr_test turns it round for op 1; a
        // shared one would alternate from object to object. With op 1, an attribute of 5 and a
        // query of 3, less-than is false, flip becomes 1, and the object is kept. An object
        // without the attribute is dropped whatever negate says.
        long flip = negate ? 1 : 0;
        int result = attr_test(o, attr, op, valuecount, values, &flip);
        return result >= 0 && (result != 0) != (flip != 0);
    });
}

extern "C" KIV_API t_kiv_err jpatcher_ptintersectsboxrect(t_object*, t_pt pt, t_symbol* rectname,
                                                          long* count, t_atom* atoms)
{
    // Objects that are not boxes have no such rectangle and leave the set.
    return filter(count, atoms, rectname != nullptr, [&](t_object* o) {
        t_jbox* b = as_box(o);
        return b && jbox_intersectspt(b, rectname, pt);
    });
}

extern "C" KIV_API t_kiv_err jpatcher_rectintersectsboxrect(t_object*, t_rect r,
                                                            t_symbol* rectname, long* count,
                                                            t_atom* atoms)
{
    return filter(count, atoms, rectname != nullptr, [&](t_object* o) {
        t_jbox* b = as_box(o);
        return b && jbox_intersectsrect(b, rectname, r);
    });
}

extern "C" KIV_API t_kiv_err jpatcher_inletcanconnect(t_object*, t_object* box, long inlet,
                                                      long* count, t_atom* atoms)
{
    // The box given is the fixed receiving end and every box of the set is tried as the sender.
    // The outlet filter below swaps the two roles.
    t_jbox* dst = as_box(box);
    return filter(count, atoms, dst != nullptr, [&](t_object* o) {
        t_jbox* src = as_box(o);
        return src && jbox_inletcanconnect(dst, src, inlet);
    });
}

extern "C" KIV_API t_kiv_err jpatcher_outletcanconnect(t_object*, t_object* box, long outlet,
                                                       long* count, t_atom* atoms)
{
    t_jbox* src = as_box(box);
    return filter(count, atoms, src != nullptr, [&](t_object* o) {
        t_jbox* dst = as_box(o);
        return dst && jbox_outletcanconnect(src, dst, outlet);
    });
}

extern "C" KIV_API t_kiv_err jpatcher_excludeboxes(t_object* p, long exclusioncount,
                                                   t_atom* exclusions, long* count, t_atom* atoms)
{
    // The exclusions are resolved to box pointers once, up front, so each atom of the set costs a
    // single hash lookup. Exclusions that do not resolve to a box are ignored.
    std::unordered_set<t_object*> out;
    for (long i = 0; exclusions && i < exclusioncount; i++)
        if (t_object* o = jpatcher_boxfromatom(p, exclusions + i))
            out.insert(o);
    return filter(count, atoms, exclusioncount <= 0 || exclusions,
                  [&](t_object* o) { return !out.count(o); });
}

extern "C" KIV_API t_kiv_err jpatcher_excludemarkedboxes(t_object* p, long* count, t_atom* atoms)
{
    t_jpatcher* x = jpatcher_record(p);
    uint64_t bit = jpatcher_tempbit(x);
    // Outside a push the bit is 0, so nothing counts as marked and all objects stay. Objects that
    // are not boxes stay as well.
    return filter(count, atoms, x != nullptr,
                  [&](t_object* o) { return !jbox_counttemp(as_box(o), bit); });
}

extern "C" KIV_API t_kiv_err atom_copyargv(long count, t_atom* atoms, t_atom** dest)
{
    if (!atoms || !dest || count < 0)
        return -1;
    // A null dest pointer asks for a new block, at least one atom long even for a count of 0,
    // which the caller then frees. A block passed in is written over and must already hold count
    // atoms.
    if (!*dest) {
        *dest = reinterpret_cast<t_atom*>(sysmem_newptr(sizeof(t_atom) * (count ? count : 1)));
        if (!*dest)
            return -1;
    }
    atom_copy(count, atoms, *dest);
    return 0;
}

// ---- temporary marks ----

extern "C" KIV_API void jpatcher_box_pushtemp(t_object* p)
{
    // Nested pushes use the bits 1, 2, 4 and so on, with 0 meaning that no level is open. Each
    // push needs a matching pop. The new bit may still be set in some boxes, so clear it before
    // marking.
    if (t_jpatcher* x = jpatcher_record(p))
        x->tempmark = x->tempmark ? (long)((unsigned long)x->tempmark << 1) : 1;
}

extern "C" KIV_API void jpatcher_box_poptemp(t_object* p)
{
    // The shift is done unsigned so that a mark in the sign bit moves down as a single bit instead
    // of dragging copies of the sign along. Popping the first level turns 1 into 0.
    if (t_jpatcher* x = jpatcher_record(p))
        x->tempmark = (long)((unsigned long)x->tempmark >> 1);
}

extern "C" KIV_API void jpatcher_box_cleartemp(t_object* p)
{
    t_jpatcher* x = jpatcher_record(p);
    uint64_t bit = jpatcher_tempbit(x);
    // Without an open level there is no bit to clear, and the box list is not walked.
    if (!bit)
        return;
    jpatcher_eachitem(x->boxlist, false,
                      [bit](void* item) { jbox_cleartemp(static_cast<t_jbox*>(item), bit); });
}

extern "C" KIV_API void jpatcher_box_marktemp(t_object* p, long count, t_atom* atoms)
{
    t_jpatcher* x = jpatcher_record(p);
    if (!x)
        return;
    uint64_t bit = jpatcher_tempbit(x);
    if (!bit) {
        bug("jpatcher_box_marktemp: not inside jpatcher_box_pushtemp!");
        return;
    }
    // Atoms that do not resolve to a box of this patcher are skipped, and marking a box twice
    // changes nothing.
    for (long i = 0; atoms && i < count; i++)
        if (t_jbox* b = jpatcher_boxofpatcher(x, atoms + i))
            b->tempmarks |= bit;
}

extern "C" KIV_API long jpatcher_box_checktemp(t_object* p, t_object* box)
{
    return jbox_counttemp(as_box(box), jpatcher_tempbit(jpatcher_record(p)));
}

extern "C" KIV_API void jpatcher_box_settemp(t_object* p, t_object* box, long flag)
{
    t_jbox* b = as_box(box);
    uint64_t bit = jpatcher_tempbit(jpatcher_record(p));
    if (!b || !bit)
        return;
    // Touches only the current level's bit; the marks of enclosing levels in the same word are
    // kept.
    if (flag)
        b->tempmarks |= bit;
    else
        b->tempmarks &= ~bit;
}

extern "C" KIV_API void jpatcher_patchline_marktemp(t_object* p, long count, t_atom* atoms)
{
    for (long i = 0; atoms && i < count; i++) {
        t_object* o = jpatcher_objectformoniker(p, atom_object(atoms + i));
        // The class name is checked before the cast, since the atom may lead to some other kind of
        // object. A cord has a plain on or off mark without levels, so nested users would share
        // it, unlike the box marks.
        if (o && object_classname(o) == ps_jpatchline)
            reinterpret_cast<t_jpatchline*>(o)->tempmark = 1;
    }
}

extern "C" KIV_API void jpatcher_patchline_cleartemp(t_object* p)
{
    if (t_jpatcher* x = jpatcher_record(p))
        jpatcher_eachitem(x->linelist, false, [](void* item) {
            jpatchline_cleartemp(static_cast<t_jpatchline*>(item));
        });
}

// ---- cords of a box set ----

extern "C" KIV_API t_kiv_err jpatcher_getsemiconnectedlines(t_object* p, long count,
                                                            t_atom* atoms, long* linecount,
                                                            t_atom** lines)
{
    return connected_lines(p, count, atoms, linecount, lines, false);
}

extern "C" KIV_API t_kiv_err jpatcher_getfullyconnectedlines(t_object* p, long count,
                                                             t_atom* atoms, long* linecount,
                                                             t_atom** lines)
{
    return connected_lines(p, count, atoms, linecount, lines, true);
}

extern "C" KIV_API t_kiv_err jpatcher_baglines(t_object* p, t_object* box, long* count,
                                               t_atom** lines)
{
    if (!jpatcher_record(p) || !box || !count || !lines)
        return -1;
    *count = 0;
    *lines = nullptr;
    // The box is wrapped as a set of one, so a cord qualifies when either of its ends is this box.
    t_atom a;
    atom_setobj(&a, box);
    long n = 0;
    t_atom* cords = nullptr;
    if (t_kiv_err err = jpatcher_getsemiconnectedlines(p, 1, &a, &n, &cords))
        return err;
    // An empty result comes without an array, so there is nothing to free here.
    if (!n)
        return 0;
    t_atom* dictionaries = nullptr;
    t_kiv_err err = jpatcher_linestodictionaries(p, n, cords, &dictionaries);
    // The cord array served only as input for the dictionaries and is released before the error
    // test, so both outcomes free it. Count and lines are still zero and null if the conversion
    // failed.
    sysmem_freeptr(cords);
    if (err)
        return err;
    *count = n;
    *lines = dictionaries;
    return 0;
}

// Follows cords from box1 to box2 only, and includes the starting boxes in the result. With cords
// from A to B and B to C, starting at B finds B and C but not A. Returns the number found, or 0 on
// failure.
extern "C" KIV_API long jpatcher_findconnected(t_object* p, long count, t_atom* atoms,
                                               long* boxcount, t_atom** boxes)
{
    t_jpatcher* x = jpatcher_record(p);
    if (!x || !x->linelist || !boxcount || !boxes)
        return 0;
    // A set of its own, not the mark word: a bulk update in progress keeps
    // its marked boxes.
    std::unordered_map<t_object*, std::vector<t_object*>> leads;
    jpatcher_eachitem(x->linelist, false, [&](void* item) {
        auto* l = static_cast<t_jpatchline*>(item);
        // Cords with a loose end lead nowhere and are left out of the map.
        if (l->box1 && l->box2)
            leads[l->box1].push_back(l->box2);
    });
    std::unordered_set<t_object*> reached;
    std::vector<t_object*> pending;
    for (long i = 0; atoms && i < count; i++)
        if (t_jbox* b = jpatcher_boxofpatcher(x, atoms + i))
            if (reached.insert(&b->b_ob).second)
                pending.push_back(&b->b_ob);
    while (!pending.empty()) {
        t_object* from = pending.back();
        pending.pop_back();
        auto it = leads.find(from);
        if (it == leads.end())
            continue;
        for (t_object* to : it->second)
            if (reached.insert(to).second)
                pending.push_back(to);
    }
    std::vector<t_object*> found;
    // Walking the box list puts the result in the patcher's own order instead of the hash set's,
    // and leaves out anything reached that is not in that list.
    jpatcher_eachitem(x->boxlist, false, [&](void* item) {
        if (reached.count(static_cast<t_object*>(item)))
            found.push_back(static_cast<t_object*>(item));
    });
    if (hand_out(found, boxcount, boxes))
        return 0;
    return *boxcount;
}

// ---- the new-object log and box lists ----

extern "C" KIV_API void jpatcher_beginlognewobjects(t_object* p)
{
    t_jpatcher* x = jpatcher_record(p);
    // A log that is already running is kept with its contents, so a second begin does not restart
    // it; the first end closes it.
    if (!x || x->newobjects)
        return;
    x->newobjects = linklist_new();
    // The log only points at the boxes.
    if (x->newobjects)
        linklist_flags(x->newobjects, OBJ_FLAG_REF);
}

extern "C" KIV_API void jpatcher_endlognewobjects(t_object* p)
{
    t_jpatcher* x = jpatcher_record(p);
    if (!x || !x->newobjects)
        return;
    // Chucking frees the list but not the boxes in it, which the log does not own.
    linklist_chuck(x->newobjects);
    x->newobjects = nullptr;
}

extern "C" KIV_API void jpatcher_appendnewobject(t_object* p, t_object* box)
{
    t_jpatcher* x = jpatcher_record(p);
    if (!x || !x->newobjects || !box)
        return;
    // Only an immediate repeat is dropped: logging A, A, B, A stores A, B, A. The test looks at
    // the last entry alone.
    void* last = nullptr;
    linklist_last(x->newobjects, &last);
    if (last != box)
        linklist_append(x->newobjects, box);
}

extern "C" KIV_API long jpatcher_getnewobjectssize(t_object* p)
{
    t_jpatcher* x = jpatcher_record(p);
    return x && x->newobjects ? (long)linklist_getsize(x->newobjects) : 0;
}

extern "C" KIV_API t_kiv_err jpatcher_getnewobjects(t_object* p, long* count, t_atom** atoms)
{
    t_jpatcher* x = jpatcher_record(p);
    if (!count || !atoms)
        return -1;
    *count = 0;
    *atoms = nullptr;
    if (!x || !x->newobjects)
        return -1;
    std::vector<t_object*> boxes;
    jpatcher_eachitem(x->newobjects, false,
                      [&](void* item) { boxes.push_back(static_cast<t_object*>(item)); });
    // An empty log is reported as -1 with a zero count and a null array, unlike jpatcher_getboxes,
    // where an empty patcher succeeds.
    if (boxes.empty() || hand_out(boxes, count, atoms))
        return -1;
    return 0;
}

extern "C" KIV_API t_kiv_err jpatcher_getboxes(t_object* p, long* count, t_atom** atoms)
{
    t_jpatcher* x = jpatcher_record(p);
    if (!x || !count || !atoms)
        return -1;
    // The list is copied into an array the caller frees, so the caller can loop over it while the
    // patcher's list changes. The atoms still point at the boxes themselves.
    std::vector<t_object*> boxes;
    jpatcher_eachitem(x->boxlist, false,
                      [&](void* item) { boxes.push_back(static_cast<t_object*>(item)); });
    return hand_out(boxes, count, atoms);
}

extern "C" KIV_API t_kiv_err jpatcher_atomrealloc(long newcount, long* count, t_atom** atoms)
{
    if (!count || !atoms || newcount < 0)
        return -1;
    // At least one atom is requested, so a count of 0 still yields a real block instead of a
    // request for zero bytes.
    size_t bytes = sizeof(t_atom) * (size_t)(newcount ? newcount : 1);
    void* block = *atoms ? sysmem_resizeptr(*atoms, bytes) : sysmem_newptr(bytes);
    // On failure the caller's pointer and count stay as they were.
    if (!block)
        return -1;
    *atoms = static_cast<t_atom*>(block);
    *count = newcount;
    return 0;
}

extern "C" KIV_API t_object* jpatcher_getlastobject(t_object* p)
{
    t_jpatcher* x = jpatcher_record(p);
    // Stays null for an object that is not a patcher and for an empty box list.
    void* last = nullptr;
    if (x)
        linklist_last(x->boxlist, &last);
    return static_cast<t_object*>(last);
}

// ---- the bounding rectangle ----

extern "C" KIV_API t_kiv_err jpatcher_boxspan(t_object* p, t_object* view, long count,
                                              t_atom* atoms, t_rect* span)
{
    t_jpatcher* x = jpatcher_record(p);
    if (!x || !span)
        return -1;
    *span = t_rect{0, 0, 0, 0};
    t_atom* all = nullptr;
    // No set given means all boxes of the patcher. The fetched array is kept in all so that it can
    // be freed at the end, while a set passed in remains the caller's.
    if (count <= 0 || !atoms) {
        if (jpatcher_getboxes(p, &count, &all))
            return -1;
        atoms = all;
    }
    if (count <= 0)
        return 0;
    // The limits start inside out, so the first rectangle replaces all four. Boxes at 10, 10 sized
    // 50 by 20 and at 100, 40 sized 30 by 20 give 10, 10, 130, 60, which becomes a span at 10, 10
    // sized 120 by 50.
    double bounds[4] = {1e10, 1e10, -1e10, -1e10};
    bool counted = false;
    for (long i = 0; i < count; i++) {
        t_jbox* b = as_box(atom_object(atoms + i));
        // Boxes the view does not show, or for which it has no rectangle, add nothing to the span.
        if (!b || (view && jbox_hiddenforview(b, view)))
            continue;
        t_rect r;
        if (jbox_get_rect_for_view(&b->b_ob, view, &r))
            continue;
        widen(bounds, r);
        counted = true;
    }
    // With no box counted the limits drop to zero; otherwise the starting values would come out as
    // a width of -2e10.
    if (!counted)
        bounds[0] = bounds[1] = bounds[2] = bounds[3] = 0;
    static t_symbol* s_presentation = gensym("presentation");
    static t_symbol* s_locked = gensym("locked");
    // Cords count only outside presentation. A curved or bent cord can reach beyond the boxes it
    // joins, so the box rectangles alone would be too small.
    if (!view_flag(view, s_presentation)) {
        bool locked = view_flag(view, s_locked) != 0;
        with_marked(x, count, atoms, [&](uint64_t bit) {
            // Only cords with both ends in the set are measured, so one leading out to another box
            // does not stretch the span.
            for (t_object* o : marked_lines(x, bit, true)) {
                auto* l = reinterpret_cast<t_jpatchline*>(o);
                // Hidden cords are left out only for a locked view; an unlocked view, or no view,
                // counts them.
                if (locked && l->hidden)
                    continue;
                t_rect r;
                jpatchline_pathbounds(l, &r);
                widen(bounds, r);
            }
        });
    }
    if (all)
        sysmem_freeptr(all);
    *span = t_rect{bounds[0], bounds[1], bounds[2] - bounds[0], bounds[3] - bounds[1]};
    return 0;
}
