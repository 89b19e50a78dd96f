// stacking_order.cpp: the stacking order of a patcher's boxes. The box list
// runs from the back to the front, the background boxes first; a box moves
// within its own layer, and the patcher moves box sets by marking them and
// walking the list once.

#include "kiv/kernel.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jpatcher_sets.h"
#include "kiv/jpatcher_stacking.h"
#include "object/containers_internal.h"
#include "patcher/box_internal.h"
#include "patcher/patcher_sets_internal.h"

namespace {

t_symbol* sym_zorder()
{
    static t_symbol* s = gensym("zorder");
    return s;
}

t_jpatcher* patcher_of(t_jbox* b) { return b ? jpatcher_record(b->patcher) : nullptr; }

// The box's place in its patcher's list, -1 when it is not there.
long index_of(t_jbox* b)
{
    t_jpatcher* x = patcher_of(b);
    return x && x->boxlist ? (long)linklist_objptr2index(x->boxlist, b) : -1;
}

long count_layer(t_jpatcher* x, bool background)
{
    long n = 0;
    jpatcher_eachitem(x->boxlist, false, [&](void* item) {
        if ((static_cast<t_jbox*>(item)->background != 0) == background)
            n++;
    });
    return n;
}

// The count of the box's own layer: the background boxes for a background
// box, all boxes for a foreground one (its layer ends at the list's end).
long layer_count(t_jpatcher* x, t_jbox* b)
{
    return b->background ? count_layer(x, true) : (long)linklist_getsize(x->boxlist);
}

void notify_zorder(t_jbox* b) { jbox_notifyviews(b, sym_zorder()); }

enum Move { MOVE_FRONT, MOVE_BACK, MOVE_FORWARD, MOVE_BACKWARD };

t_kiv_err move(t_jbox* b, Move m);

// A move asked while the box list is being iterated runs from the low queue;
// the box is found again by its patcher's and its own id, so one freed
// meanwhile is let go.
void deferred_move(t_object*, t_symbol* patcherid, short ac, t_atom* av)
{
    if (ac < 2 || !av)
        return;
    t_object* p = jpatcher_frompatcherid(patcherid);
    t_object* box = p ? jpatcher_getboxfromid(p, atom_getsym(av)) : nullptr;
    if (box)
        move(reinterpret_cast<t_jbox*>(box), (Move)atom_getlong(av + 1));
}

bool defer_if_iterating(t_jpatcher* x, t_jbox* b, Move m)
{
    if (!linklist_isiterating(x->boxlist))
        return false;
    t_atom a[2];
    atom_setsym(a, b->id);
    atom_setlong(a + 1, m);
    defer_low(nullptr, deferred_move, x->patcherid, 2, a);
    return true;
}

t_kiv_err move(t_jbox* b, Move m)
{
    t_jpatcher* x = patcher_of(b);
    long index = index_of(b);
    if (index < 0)
        return -1;
    if (defer_if_iterating(x, b, m))
        return 0;
    t_linklist* list = x->boxlist;
    switch (m) {
    case MOVE_FRONT:
        linklist_chuckobject(list, b);
        if (b->background)
            linklist_insertindex(list, b, count_layer(x, true));
        else
            linklist_append(list, b);
        break;
    case MOVE_BACK:
        linklist_chuckobject(list, b);
        linklist_insertindex(list, b, b->background ? 0 : count_layer(x, true));
        break;
    case MOVE_FORWARD:
        if (index < layer_count(x, b) - 1) {
            void* next = nullptr;
            linklist_next(list, b, &next);
            if (next)
                linklist_moveafterobjptr(list, b, next);
        }
        break;
    case MOVE_BACKWARD: {
        if (index == 0)
            return -1;
        if (b->background || index > count_layer(x, true)) {
            void* prev = nullptr;
            linklist_prev(list, b, &prev);
            if (prev)
                linklist_movebeforeobjptr(list, b, prev);
        }
        break;
    }
    }
    // The views restack also when the box stayed where it was.
    notify_zorder(b);
    return 0;
}

// Moves the marked boxes of the set one at a time, walking the list from
// the back (or from the front); each mark goes as soon as its box is done,
// so a box moved ahead of the walk is not met twice.
template <typename Fn>
t_kiv_err move_set(t_object* p, long argc, t_atom* argv, bool fromfront, Fn fn)
{
    t_jpatcher* x = jpatcher_record(p);
    if (!x)
        return 0;
    jpatcher_box_pushtemp(p);
    jpatcher_box_cleartemp(p);
    jpatcher_box_marktemp(p, argc, argv);
    uint64_t bit = jpatcher_tempbit(x);
    jpatcher_eachitem(x->boxlist, fromfront, [&](void* item) {
        auto* b = static_cast<t_jbox*>(item);
        if (!jbox_counttemp(b, bit))
            return;
        jbox_cleartemp(b, bit);
        fn(b);
    });
    jpatcher_box_cleartemp(p);
    jpatcher_box_poptemp(p);
    return 0;
}

t_kiv_err send_each(t_object* p, long argc, t_atom* argv, bool fromfront, const char* selector)
{
    t_symbol* s = gensym(selector);
    return move_set(p, argc, argv, fromfront, [s](t_jbox* b) { object_method(b, s); });
}

}  // namespace

// ---- moves of one box ----

extern "C" KIV_API t_kiv_err jbox_bringtofront(t_jbox* b) { return move(b, MOVE_FRONT); }
extern "C" KIV_API t_kiv_err jbox_sendtoback(t_jbox* b) { return move(b, MOVE_BACK); }
extern "C" KIV_API t_kiv_err jbox_bringforward(t_jbox* b) { return move(b, MOVE_FORWARD); }
extern "C" KIV_API t_kiv_err jbox_sendbackward(t_jbox* b) { return move(b, MOVE_BACKWARD); }

extern "C" KIV_API long jbox_canmoveforward(t_jbox* b)
{
    long index = index_of(b);
    return index >= 0 && index < layer_count(patcher_of(b), b) - 1;
}

extern "C" KIV_API long jbox_canmovebackward(t_jbox* b)
{
    long index = index_of(b);
    return index > 0 && (b->background || index > count_layer(patcher_of(b), true));
}

extern "C" KIV_API t_kiv_err jbox_orderbefore(t_jbox* b, t_jbox* other)
{
    if (!other)
        return jbox_bringtofront(b);
    t_jpatcher* x = patcher_of(b);
    if (!x || other->patcher != b->patcher || index_of(b) < 0)
        return -1;
    if (!linklist_movebeforeobjptr(x->boxlist, b, other))
        return -1;
    notify_zorder(b);
    return 0;
}

extern "C" KIV_API t_kiv_err jbox_orderafter(t_jbox* b, t_jbox* other)
{
    if (!other)
        return jbox_sendtoback(b);
    t_jpatcher* x = patcher_of(b);
    if (!x || other->patcher != b->patcher || index_of(b) < 0)
        return -1;
    if (!linklist_moveafterobjptr(x->boxlist, b, other))
        return -1;
    notify_zorder(b);
    return 0;
}

extern "C" KIV_API t_kiv_err jbox_orderdecrement(t_jbox* b)
{
    t_jpatcher* x = patcher_of(b);
    if (!x || index_of(b) < 0)
        return -1;
    void* prev = nullptr;
    linklist_prev(x->boxlist, b, &prev);
    return prev ? jbox_orderbefore(b, static_cast<t_jbox*>(prev)) : -1;
}

extern "C" KIV_API t_kiv_err jbox_orderincrement(t_jbox* b)
{
    t_jpatcher* x = patcher_of(b);
    if (!x || index_of(b) < 0)
        return -1;
    void* next = nullptr;
    linklist_next(x->boxlist, b, &next);
    return next ? jbox_orderafter(b, static_cast<t_jbox*>(next)) : -1;
}

extern "C" KIV_API t_kiv_err jbox_setbackground(t_jbox* b, long on)
{
    if (!b)
        return -1;
    char value = on ? 1 : 0;
    if (value == (b->background ? 1 : 0))
        return 0;
    b->background = value;
    // A box not linked yet (one being built) takes its place when it is.
    jbox_sendtoback(b);
    static t_symbol* s_background = gensym("background");
    jbox_notifyviews(b, s_background);
    jbox_redraw(b);
    return 0;
}

// ---- moves of box sets ----

extern "C" KIV_API t_kiv_err jpatcher_bringtofront(t_object* p, t_symbol*, long argc, t_atom* argv)
{
    return send_each(p, argc, argv, false, "bringtofront");
}

extern "C" KIV_API t_kiv_err jpatcher_bringforward(t_object* p, t_symbol*, long argc, t_atom* argv)
{
    return send_each(p, argc, argv, false, "bringforward");
}

extern "C" KIV_API t_kiv_err jpatcher_sendtoback(t_object* p, t_symbol*, long argc, t_atom* argv)
{
    return send_each(p, argc, argv, true, "sendtoback");
}

extern "C" KIV_API t_kiv_err jpatcher_sendbackward(t_object* p, t_symbol*, long argc, t_atom* argv)
{
    return send_each(p, argc, argv, true, "sendbackward");
}

extern "C" KIV_API t_kiv_err jpatcher_includebg(t_object* p, t_symbol*, long argc, t_atom* argv)
{
    return move_set(p, argc, argv, true, [](t_jbox* b) { jbox_set_background(&b->b_ob, 1); });
}

extern "C" KIV_API t_kiv_err jpatcher_excludebg(t_object* p, t_symbol*, long argc, t_atom* argv)
{
    return move_set(p, argc, argv, true, [](t_jbox* b) { jbox_set_background(&b->b_ob, 0); });
}

extern "C" KIV_API void jpatcher_background(t_object* p)
{
    t_jpatcher* x = jpatcher_record(p);
    if (auto* first = x ? static_cast<t_object*>(linklist_getindex(x->boxlist, 0)) : nullptr)
        jbox_set_background(first, 1);
}

extern "C" long jpatcher_countbgboxes(t_jbox* b) { return b && b->background ? 1 : 0; }
extern "C" long jpatcher_countfgboxes(t_jbox* b) { return b && !b->background ? 1 : 0; }

extern "C" KIV_API long jpatcher_getbgcount(t_object* p)
{
    t_jpatcher* x = jpatcher_record(p);
    return x ? count_layer(x, true) : 0;
}

extern "C" KIV_API long jpatcher_getfgcount(t_object* p)
{
    t_jpatcher* x = jpatcher_record(p);
    return x ? count_layer(x, false) : 0;
}

extern "C" KIV_API long jpatcher_getcount(t_object* p)
{
    t_jpatcher* x = jpatcher_record(p);
    return x && x->boxlist ? (long)linklist_getsize(x->boxlist) : 0;
}

// ---- the patcher's messages ----

extern "C" void jpatcher_addselectionmethods(t_class* c)
{
    struct entry {
        const char* name;
        method fn;
        short type;
    };
    const entry methods[] = {
        {"replace", (method)jpatcher_replace, A_GIMME},
        {"bringtofront", (method)jpatcher_bringtofront, A_GIMME},
        {"sendtoback", (method)jpatcher_sendtoback, A_GIMME},
        {"bringforward", (method)jpatcher_bringforward, A_GIMME},
        {"sendbackward", (method)jpatcher_sendbackward, A_GIMME},
        {"includebg", (method)jpatcher_includebg, A_GIMME},
        {"excludebg", (method)jpatcher_excludebg, A_GIMME},
        {"background", (method)jpatcher_background, A_NOTHING},
        {"boxspan", (method)jpatcher_boxspan, A_CANT},
        {"hittest", (method)jpatcher_hittest, A_CANT},
        {"baglines", (method)jpatcher_baglines, A_CANT},
        {"findconnected", (method)jpatcher_findconnected, A_CANT},
    };
    for (const entry& m : methods) {
        if (m.type == A_NOTHING)
            class_addmethod(c, m.fn, m.name, 0);
        else
            class_addmethod(c, m.fn, m.name, m.type, 0);
    }
}

// ---- sorting by stacking order ----

extern "C" KIV_API t_kiv_err jpatcher_sortboxes_byzorder(t_object* p, long frontfirst, long count,
                                                         t_atom* boxes)
{
    t_jpatcher* x = jpatcher_record(p);
    if (!x || !boxes)
        return -1;
    if (count < 2)
        return 0;
    jpatcher_box_pushtemp(p);
    jpatcher_box_cleartemp(p);
    jpatcher_box_marktemp(p, count, boxes);
    uint64_t bit = jpatcher_tempbit(x);
    long n = 0;
    jpatcher_eachitem(x->boxlist, frontfirst != 0, [&](void* item) {
        auto* b = static_cast<t_jbox*>(item);
        if (n < count && jbox_counttemp(b, bit))
            atom_setobj(boxes + n++, &b->b_ob);
    });
    jpatcher_box_cleartemp(p);
    jpatcher_box_poptemp(p);
    return 0;
}
