// patcher_notify.cpp: the patcher's side of the view protocol (view list,
// cord and patcher notifications, transaction brackets, spooled redraws) and
// the upkeep of cords when boxes move, change their inlets and outlets or go:
// bulk updates during drags, cord lookups and the "disconnect" message.

#include <unordered_map>
#include <vector>

#include "kiv/kernel.h"
#include "kiv/atoms.h"
#include "kiv/classes.h"
#include "kiv/jpatchline.h"
#include "kiv/linklist.h"
#include "kiv/objects.h"
#include "kiv/qelem.h"
#include "kiv/registry.h"
#include "kiv/symbols.h"
#include "kernel/msg_stack_internal.h"
#include "patcher/box_internal.h"
#include "patcher/patchline_internal.h"
#include "patcher/patcher_internal.h"
#include "patcher/patcher_syms.h"

namespace {

// Gives null for a null pointer and for an object that isn't a patcher, so the entry points below
// need a single test to cover both. The cast rests on jpatcher_is_patcher having accepted the
// object first.
t_jpatcher* as_patcher(t_object* p)
{
    return p && jpatcher_is_patcher(p) ? reinterpret_cast<t_jpatcher*>(p) : nullptr;
}

// Needs a patcher with a cord list. Loops bounded by line_count meet this, since it gives 0 when
// the patcher or its list is missing and the body then doesn't run.
t_jpatchline* line_at(t_jpatcher* x, long i)
{
    return static_cast<t_jpatchline*>(linklist_getindex(x->linelist, i));
}

long line_count(t_jpatcher* x)
{
    return x && x->linelist ? (long)linklist_getsize(x->linelist) : 0;
}

// A copy of the cord list: the cords being visited may be freed or may add
// cords while the walk goes on.
std::vector<t_jpatchline*> lines_of(t_jpatcher* x)
{
    std::vector<t_jpatchline*> v;
    if (!line_count(x))
        return v;
    // By item: an index walk costs the whole prefix at every step.
    v.reserve((size_t)line_count(x));
    for (void* item = linklist_getindex(x->linelist, 0); item;) {
        v.push_back(static_cast<t_jpatchline*>(item));
        // Set to null at each step, so the walk ends after the last cord if linklist_next has
        // nothing to hand back.
        void* next = nullptr;
        linklist_next(x->linelist, item, &next);
        item = next;
    }
    return v;
}

// Tells whether a cord taken from an earlier lines_of copy is still in the patcher. The pointer is
// only looked up in the list, not followed here. Each call searches the list, so long walks should
// avoid it when nothing can have changed.
bool still_linked(t_jpatcher* x, t_jpatchline* l)
{
    return x->linelist && linklist_objptr2index(x->linelist, l) >= 0;
}

void call_views_typed(t_jpatcher* x, t_symbol* selector, long argc, t_atom* argv)
{
    if (!x->viewlist)
        return;
    // A view may unlink itself while it is told.
    std::vector<t_object*> views;
    // Empty slots are dropped here, so the sending loop can use each pointer without a test. The
    // views' return values are ignored.
    for (long i = 0, n = (long)linklist_getsize(x->viewlist); i < n; i++)
        if (auto* v = static_cast<t_object*>(linklist_getindex(x->viewlist, i)))
            views.push_back(v);
    for (t_object* v : views)
        object_method_typed(v, selector, argc, argv, nullptr);
}

// The patcher's "linefromobjects" (source object, destination object, outlet, inlet).
t_object* patcher_linefromobjects(t_jpatcher* x, t_object* src, t_object* dst, long outletnum,
                                  long)
{
    // The inlet argument is accepted but plays no part in the match. With cords from outlet 0 to
    // two inlets of the same destination, the one earlier in the cord list is returned whichever
    // inlet was asked for.
    return jpatcher_linefromobjects(&x->ob, src, dst, outletnum);
}

t_kiv_err patcher_restorelines_msg(t_jpatcher* x, long argc, t_atom* argv)
{
    return jpatcher_restorelines(x, argc, argv);
}

// "freelinesconnectedto" (box, free flag, inlet or outlet object).
t_kiv_err patcher_freelinesconnectedto(t_jpatcher* x, t_object* box, long freeit, void* io)
{
    if (!io)
        return 0;
    t_atom a;
    atom_setobj(&a, static_cast<t_object*>(io));
    // Cords are matched by comparing their stored end pointers with io, so they must go before io
    // itself is freed below. Freeing one cord may take others with it, hence the test on each.
    for (t_jpatchline* l : lines_of(x))
        if (still_linked(x, l))
            jpatcher_freelineifattached(l, nullptr, 1, &a);
    // Without the free flag only the cords go; the inlet or outlet stays and the box isn't
    // refreshed.
    if (!freeit)
        return 0;
    freeobject(static_cast<t_object*>(io));
    // The box is refreshed only after io has gone, so the inlet and outlet numbers of its
    // remaining cords are worked out anew from what is left. Views hear of the change before the
    // redraw is asked for.
    if (auto* b = reinterpret_cast<t_jbox*>(box)) {
        jbox_io(b);
        jpatcher_updateconnectedlines(&x->ob, box);
        jbox_notifyviews(b, ps_inletoutlet);
        jbox_redraw(b);
    }
    return 0;
}

}  // namespace

// ---- the view list and box listeners ----

extern "C" KIV_API void jpatcher_linkview(t_object* p, t_object* view)
{
    if (t_jpatcher* x = as_patcher(p))
        if (x->viewlist && view)
            linklist_append(x->viewlist, view);
}

extern "C" KIV_API void jpatcher_unlinkview(t_object* p, t_object* view)
{
    t_jpatcher* x = as_patcher(p);
    // While the patcher is freed the list goes whole, views and all.
    if (!x || x->freeing || !x->viewlist || !view)
        return;
    if (linklist_objptr2index(x->viewlist, view) >= 0)
        linklist_chuckobject(x->viewlist, view);
}

extern "C" KIV_API void jpatcher_viewnotify(t_object* p, t_object* view, t_symbol* msg)
{
    // Views change the model through its messages; their own notifications
    // need no answer.
    (void)p;
    (void)view;
    (void)msg;
}

extern "C" KIV_API void jpatcher_addboxlistener(t_object* p, t_object* listener)
{
    t_jpatcher* x = as_patcher(p);
    if (!x || !listener)
        return;
    // The list is made on the first add, and jpatcher_removeboxlistener drops it again when the
    // last listener leaves, so null simply means that nobody listens.
    if (!x->boxlisteners) {
        x->boxlisteners = linklist_new();
        if (!x->boxlisteners)
            return;
        // The list only refers to the listeners and doesn't own them. Without this flag, freeing
        // the list would free the listeners still in it.
        linklist_flags(x->boxlisteners, OBJ_FLAG_REF);
    }
    // A listener added twice has one entry, so a single removal is enough to undo both.
    if (linklist_objptr2index(x->boxlisteners, listener) < 0)
        linklist_append(x->boxlisteners, listener);
}

extern "C" KIV_API void jpatcher_removeboxlistener(t_object* p, t_object* listener)
{
    t_jpatcher* x = as_patcher(p);
    if (!x || !x->boxlisteners || !listener)
        return;
    linklist_chuckobject(x->boxlisteners, listener);
    if (!linklist_getsize(x->boxlisteners)) {
        object_free(x->boxlisteners);
        x->boxlisteners = nullptr;
    }
}

// ---- notifications ----

extern "C" void jpatcher_dolinenotify(t_jpatcher* x, t_symbol*, long argc, t_atom* argv)
{
    // The handlers expect a message symbol and its subject, so a shorter argument list is dropped
    // rather than passed to the views.
    if (x && argc >= 2)
        call_views_typed(x, ps_linenotify, argc, argv);
}

extern "C" void jpatcher_dopatchernotify(t_jpatcher* x, t_symbol*, long argc, t_atom* argv)
{
    if (x && argc >= 2)
        call_views_typed(x, ps_patchernotify, argc, argv);
}

extern "C" KIV_API void jpatcher_linenotify(t_object* p, t_object* line, t_symbol* msg)
{
    t_jpatcher* x = as_patcher(p);
    if (!x || !line || !msg)
        return;
    // Nobody to tell: skip the deferral, which off the main thread would queue
    // a pointer to a cord that may be gone when it runs.
    if (!x->viewlist || !linklist_getsize(x->viewlist))
        return;
    // The order is message first, then cord: a changed cord travels as the pair (ps_linechanged,
    // line). jpatcher_dolinenotify passes both on to the views unaltered.
    t_atom a[2];
    atom_setsym(a, msg);
    atom_setobj(a + 1, line);
    defer(p, (t_deferfn)jpatcher_dolinenotify, msg, 2, a);
}

extern "C" void jpatcher_doredraw(t_jpatcher* x, t_symbol*, long, t_atom*)
{
    if (x)
        jpatcher_patchernotify(&x->ob, ps_redraw);
}

extern "C" KIV_API void jpatcher_redraw(t_object* p)
{
    // The view calls are left to the deferred function, so a redraw can be asked for from another
    // thread.
    if (as_patcher(p))
        defer(p, (t_deferfn)jpatcher_doredraw, nullptr, 0, nullptr);
}

extern "C" void jpatcher_notifyview_fun(t_object* view, t_symbol* msg)
{
    // Null entries and views without a "notify" method are passed over, which lets
    // notify_transaction hand over its copy of the view list unfiltered.
    if (view && zgetfn(view, gensym("notify")))
        object_method(view, gensym("notify"), gensym("nobox"), msg, nullptr, nullptr);
}

namespace {

void notify_transaction(t_object* p, t_object* client, t_symbol* msg)
{
    t_jpatcher* x = as_patcher(p);
    if (!x)
        return;
    // A given client is the only one told, and it need not be in the view list. Only a null client
    // makes the message go to all the views.
    if (client) {
        jpatcher_notifyview_fun(client, msg);
        return;
    }
    if (!x->viewlist)
        return;
    std::vector<t_object*> views;
    for (long i = 0, n = (long)linklist_getsize(x->viewlist); i < n; i++)
        views.push_back(static_cast<t_object*>(linklist_getindex(x->viewlist, i)));
    for (t_object* v : views)
        jpatcher_notifyview_fun(v, msg);
}

}  // namespace

extern "C" KIV_API void jpatcher_notifybegintransaction(t_object* p, t_object* client)
{
    notify_transaction(p, client, gensym("begintransaction"));
}

extern "C" KIV_API void jpatcher_notifyendtransaction(t_object* p, t_object* client)
{
    notify_transaction(p, client, gensym("endtransaction"));
}

// ---- spooled redraws ----

extern "C" KIV_API void jbox_boxnotifyredrawifspooled(t_jbox* b)
{
    if (!b || !b->redrawmode)
        return;
    char mode = b->redrawmode;
    // Cleared before the notification goes out: a redraw spooled by a receiver then survives for
    // the next flush, and a repeated call finds nothing to do. The pending mark is also dropped
    // when the box has no patcher.
    b->redrawmode = 0;
    // Bit 0 picks the message. Modes 1 and 3 give ps_redrawcontents, while mode 2 gives ps_redraw.
    if (b->patcher)
        jpatcher_boxnotify(b->patcher, &b->b_ob, (mode & 1) ? ps_redrawcontents : ps_redraw);
}

extern "C" void jpatcher_redrawqfn(t_jpatcher* x)
{
    if (!x || !x->boxlist)
        return;
    // Copied first, because the notifications run other code that may change the box list during
    // the walk.
    std::vector<t_jbox*> boxes;
    for (void* item = linklist_getindex(x->boxlist, 0); item;) {
        boxes.push_back(static_cast<t_jbox*>(item));
        void* next = nullptr;
        linklist_next(x->boxlist, item, &next);
        item = next;
    }
    for (t_jbox* b : boxes)
        jbox_boxnotifyredrawifspooled(b);
}

extern "C" KIV_API void jpatcher_redrawpendingnow(t_object* p)
{
    jpatcher_redrawqfn(as_patcher(p));
}

// ---- cord upkeep ----

namespace {

// The outlets that a walk over a box's cords found in order, each with its
// first connection then. Sorted again with the same connections, which lie
// where they did, they would stay as they are.
struct SortedOutlets {
    // Maps an outlet to its o_connections pointer as it was when a sort last left the order alone.
    // A new first connection makes the pointers differ and so forces another sort.
    std::unordered_map<void*, void*> heads;
    long moves = -1;  // jbox_geometry_serial when they were found
};

// Brings one cord up to date after a change at either end: numbers first, then the outlet's order
// and the path, and the notification last, so that listeners see the finished state. A null
// changedbox skips the sort, and a null sorted makes each call sort afresh.
void update_line(t_jpatchline* l, t_object* changedbox, SortedOutlets* sorted)
{
    jpatchline_updateinletnum(l, 0);
    jpatchline_updateoutletnum(l, 0);
    if (changedbox && changedbox == l->box2 && l->outlet) {
        auto* o = static_cast<t_outlet*>(l->outlet);
        bool inorder = false;
        if (sorted) {
            // Some box geometry has changed since the orders were recorded, so none of them can be
            // relied on and all are forgotten.
            if (sorted->moves != jbox_geometry_serial()) {
                sorted->heads.clear();
                sorted->moves = jbox_geometry_serial();
            }
            auto it = sorted->heads.find(o);
            inorder = it != sorted->heads.end() && it->second == o->o_connections;
        }
        if (!inorder) {
            // An outlet is recorded only once a sort moves nothing. With three cords from one
            // outlet to the changed box, the first sort may move connections and leave no record,
            // the second finds them in order and records that, and the third is skipped.
            const long moved = jbox_sort_outlet(reinterpret_cast<t_jbox*>(l->box1), o);
            if (sorted && moved)
                sorted->heads.erase(o);
            else if (sorted)
                sorted->heads[o] = o->o_connections;
        }
        // Done even when the sort was skipped, since that shortcut concerns the outlet's order and
        // not this cord.
        jpatchline_patchlineupdate(l, 2);
    }
    jpatchline_dostraighten(l, 0);
    jpatchline_notifychanged(l);
}

}  // namespace

extern "C" void jpatchline_updateifconnected_func(t_jpatchline* l, t_object* changedbox)
{
    if (l)
        update_line(l, changedbox, nullptr);
}

extern "C" KIV_API void jpatcher_updateconnectedlines(t_object* p, t_object* box)
{
    t_jpatcher* x = as_patcher(p);
    if (!x || !box)
        return;
    // A box with many cords would look each one up in the whole list while
    // no cord has gone.
    const long unlinks = x->lineunlinks;
    // Shared by the whole walk, so an outlet that feeds the box through many cords isn't sorted
    // again for each of them.
    SortedOutlets sorted;
    for (t_jpatchline* l : lines_of(x))
        if ((l->box1 == box || l->box2 == box) &&
            (x->lineunlinks == unlinks || still_linked(x, l)))
            update_line(l, box, &sorted);
}

extern "C" KIV_API void jpatcher_updatelines(t_object* p)
{
    t_jpatcher* x = as_patcher(p);
    if (!x)
        return;
    // Only announces the cords as changed; their numbers, order and path aren't worked out again,
    // unlike in jpatcher_updateconnectedlines.
    for (t_jpatchline* l : lines_of(x))
        jpatcher_linenotify(p, &l->ob, ps_linechanged);
}

extern "C" KIV_API void jpatcher_freeconnectedlines(t_object* p, t_object* box)
{
    t_jpatcher* x = as_patcher(p);
    if (!x || !box)
        return;
    for (t_jpatchline* l : lines_of(x))
        if ((l->box1 == box || l->box2 == box) && still_linked(x, l))
            object_free(l);
}

// Bulk updates mark moved boxes with the patcher's current mark bit; a nested
// set operation takes the next bit up and gives it back before it returns.
extern "C" KIV_API void jpatcher_beginbulkupdate(t_object* p)
{
    t_jpatcher* x = as_patcher(p);
    if (!x)
        return;
    // The first level uses bit 1, one nested inside it bit 2, the next bit 4; finishing shifts
    // back down, from 2 to 1 and from 1 to 0. The unsigned cast keeps the shift clear of the sign
    // bit.
    x->tempmark = x->tempmark ? (long)((unsigned long)x->tempmark << 1) : 1;
    // Wipes leftovers of this bit, so that only boxes marked after this point count as moved. The
    // bits of outer levels are untouched.
    for (long i = 0, n = x->boxlist ? (long)linklist_getsize(x->boxlist) : 0; i < n; i++)
        if (auto* b = static_cast<t_jbox*>(linklist_getindex(x->boxlist, i)))
            b->tempmarks &= ~(uint64_t)(unsigned long)x->tempmark;
    x->linesuspended = 1;
}

extern "C" KIV_API void jpatcher_finishbulkupdate(t_object* p)
{
    t_jpatcher* x = as_patcher(p);
    // A finish with no bulk update open does nothing. Otherwise it would shift away a mark bit
    // that belongs to someone else.
    if (!x || !x->linesuspended)
        return;
    // The step through unsigned long stops sign extension. Where long has 32 bits, a mark in bit
    // 31 would otherwise widen to 0xFFFFFFFF80000000 and match marks in the upper half of
    // tempmarks.
    uint64_t bit = (uint64_t)(unsigned long)x->tempmark;
    auto marked = [bit](t_object* box) {
        return box && (reinterpret_cast<t_jbox*>(box)->tempmarks & bit);
    };
    for (t_jpatchline* l : lines_of(x)) {
        if (!still_linked(x, l) || !(marked(l->box1) || marked(l->box2)))
            continue;
        // The outlet re-sort is for cords whose destination moved.
        jpatchline_updateifconnected_func(l, marked(l->box2) ? l->box2 : nullptr);
    }
    // The bit is cleared on all boxes before it is given up, so the next user of it doesn't
    // inherit these marks.
    for (long i = 0, n = x->boxlist ? (long)linklist_getsize(x->boxlist) : 0; i < n; i++)
        if (auto* b = static_cast<t_jbox*>(linklist_getindex(x->boxlist, i)))
            b->tempmarks &= ~bit;
    x->tempmark = (long)((unsigned long)x->tempmark >> 1);
    x->linesuspended = 0;
}

// ---- lookups and disconnecting ----

extern "C" long jpatcher_findpatchline(t_jpatchline* l, t_object* box1, long outletnum,
                                       t_object* box2, long inletnum)
{
    return l && l->box1 == box1 && l->outletnum == outletnum && l->box2 == box2 &&
           l->inletnum == inletnum;
}

// Matches the boxes themselves, whereas jpatcher_linefromobjects matches the objects inside them.
// The first cord that fits is returned; a null or foreign p has a count of 0 and yields null.
extern "C" KIV_API t_object* jpatcher_getpatchline(t_object* p, t_object* box1, long outletnum,
                                                   t_object* box2, long inletnum)
{
    t_jpatcher* x = as_patcher(p);
    for (long i = 0, n = line_count(x); i < n; i++)
        if (jpatcher_findpatchline(line_at(x, i), box1, outletnum, box2, inletnum))
            return &line_at(x, i)->ob;
    return nullptr;
}

extern "C" KIV_API t_object* jpatcher_linefromobjects(t_object* p, t_object* src, t_object* dst,
                                                      long outletnum)
{
    t_jpatcher* x = as_patcher(p);
    for (long i = 0, n = line_count(x); i < n; i++) {
        t_jpatchline* l = line_at(x, i);
        if (l && l->box1 && l->box2 && l->outletnum == outletnum &&
            jbox_getobject(reinterpret_cast<t_jbox*>(l->box1)) == src &&
            jbox_getobject(reinterpret_cast<t_jbox*>(l->box2)) == dst)
            return &l->ob;
    }
    return nullptr;
}

// Reads four atoms in the order source box, outlet number, destination box, inlet number, so the
// caller must make sure there are four. Types are matched strictly: a float where a number is
// expected means no match, not a conversion.
extern "C" long jpatcher_findline(t_jpatchline* l, t_atom* ends)
{
    if (!l || !ends || atom_gettype(ends) != A_OBJ || atom_gettype(ends + 1) != A_LONG ||
        atom_gettype(ends + 2) != A_OBJ || atom_gettype(ends + 3) != A_LONG)
        return 0;
    return jpatcher_findpatchline(l, static_cast<t_object*>(atom_getobj(ends)),
                                  (long)atom_getlong(ends + 1),
                                  static_cast<t_object*>(atom_getobj(ends + 2)),
                                  (long)atom_getlong(ends + 3));
}

extern "C" KIV_API t_kiv_err jpatcher_disconnect(t_object* p, t_symbol*, long argc, t_atom* argv)
{
    t_jpatcher* x = as_patcher(p);
    // While this flag is set the cords are left alone and the call fails. Relaxed order is enough,
    // as only the flag's own value is used.
    if (g_msg_debug.intraceloop.load(std::memory_order_relaxed))
        return -1;
    if (!x || !x->linelist || argc < 4 || !argv)
        return -1;
    for (long i = 0, n = line_count(x); i < n; i++)
        if (t_jpatchline* l = line_at(x, i))
            if (jpatcher_findline(l, argv)) {
                // Returning at once matters, because the count and index of this loop no longer
                // fit the list once the cord has been freed. At most one cord goes per message.
                freeobject(&l->ob);
                return 0;
            }
    return -1;
}

extern "C" void jpatcher_freelineifattached(t_jpatchline* l, t_symbol*, long argc, t_atom* argv)
{
    if (!l || argc < 1 || !argv || atom_gettype(argv) != A_OBJ)
        return;
    void* io = atom_getobj(argv);
    // The null test keeps a cord whose inlet or outlet pointer is unset from matching a null
    // object and being freed by mistake.
    if (io && (io == l->outlet || io == l->inlet))
        object_free(l);
}

extern "C" void jpatcher_addlinemethods(t_class* c)
{
    if (!c)
        return;
    struct entry {
        const char* name;
        method fn;
        short type;
    };
    // A_CANT entries take raw C arguments and can't be called by a typed message, which suits the
    // handlers that receive pointers. A_GIMMEBACK lets "newpatchline" return a result through an
    // atom.
    const entry methods[] = {
        {"disconnect", (method)jpatcher_disconnect, A_GIMME},
        {"newpatchline", (method)jpatcher_newpatchline, A_GIMMEBACK},
        {"restorelines", (method)patcher_restorelines_msg, A_CANT},
        {"linefromobjects", (method)patcher_linefromobjects, A_CANT},
        {"freelinesconnectedto", (method)patcher_freelinesconnectedto, A_CANT},
    };
    for (const entry& m : methods) {
        // The patcher's message table may already answer it.
        if (class_mess(c, gensym(m.name)))
            continue;
        class_addmethod(c, m.fn, m.name, m.type, 0);
    }
}
