// box_io.cpp: a box's inlets and outlets: mirroring the kernel lists of the
// object it shows, counting and finding them, reordering a subpatcher box's
// inlets and outlets, connection checks and the firing order of an outlet.

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "kiv/kernel.h"
#include "kiv/jbox.h"
#include "kernel/inlets_internal.h"
#include "patcher/box_internal.h"
#include "patcher/literal_symbols.h"
#include "patcher/patcher_internal.h"

namespace {

bool has_lists(t_object* x)
{
    t_class* c = x ? object_class(x) : nullptr;
    return c && !c->c_noheader;
}

// The first proxy inlet of an object; null when it has none (an obex
// container heading the list is not an inlet).
t_inlet* first_proxy(t_object* x)
{
    return has_lists(x) ? (t_inlet*)inlet_nth(x, 1) : nullptr;
}

t_outlet* first_outlet(t_object* x)
{
    return has_lists(x) ? (t_outlet*)x->outlets : nullptr;
}

// The box an object is shown in: a box shows itself; a held object finds its
// box under "#B" in its obex.
t_jbox* box_of_object(t_object* x)
{
    if (!x)
        return nullptr;
    t_class* c = object_class(x);
    if (c && class_is_ui(c))
        return (t_jbox*)x;
    t_object* box = nullptr;
    if (object_obex_lookup(x, KIV_SYM("#B"), &box) || !box)
        return nullptr;
    return (t_jbox*)box;
}

t_symbol* sym_inlet() { static t_symbol* s = gensym("inlet"); return s; }
t_symbol* sym_outlet() { static t_symbol* s = gensym("outlet"); return s; }

// The single object of a box's attribute, or -1.
t_kiv_err single_object_attr(t_jbox* b, t_symbol* name, void** out)
{
    if (!b || !out)
        return -1;
    long ac = 0;
    t_atom* av = nullptr;
    t_kiv_err err = object_attr_getvalueof(b, name, &ac, &av);
    if (!err && ac == 1 && av && atom_gettype(av) == A_OBJ)
        *out = atom_getobj(av);
    else
        err = -1;
    if (av)
        sysmem_freeptr(av);
    return err;
}

// The patching x of the inlet or outlet box (inside the subpatcher of box b)
// that stands for the given inlet or outlet of b's held object.
bool io_box_x(t_jbox* b, void* io, bool outlet, double* x)
{
    (void)b;
    if (!outlet) {
        // An inlet box receives what enters its inlet of the enclosing object.
        if (t_jbox* owner = box_of_object(((t_inlet*)io)->i_dest)) {
            *x = owner->patching_rect.x;
            return true;
        }
    }
    t_object* inner = nullptr;
    if (t_object* held = b->firstin)
        inner = (t_object*)object_method(held, gensym("subpatcher"), (void*)0, (void*)0);
    if (!inner || !jpatcher_is_patcher(inner) || !((t_jpatcher*)inner)->boxlist)
        return false;
    t_linklist* boxes = ((t_jpatcher*)inner)->boxlist;
    long count = (long)linklist_getsize(boxes);
    for (long i = 0; i < count; i++) {
        t_jbox* ib = (t_jbox*)linklist_getindex(boxes, i);
        if (!ib)
            continue;
        void* mine = nullptr;
        t_kiv_err err = outlet ? joutlet_get_outlet(ib, &mine) : jinlet_get_inlet(ib, &mine);
        if (!err && mine == io) {
            *x = ib->patching_rect.x;
            return true;
        }
    }
    return false;
}

void announce_io_change(t_jbox* b)
{
    jbox_notifyviews(b, gensym("inletoutlet"));
    jbox_redraw(b);
}

// Renumber the cords that start or end at a box after its lists changed: each
// cord keeps its kernel outlet and receiver, whose places give the numbers.
void renumber_cords(t_jbox* b)
{
    t_jpatcher* p = b && b->patcher ? (t_jpatcher*)b->patcher : nullptr;
    if (!p || !p->linelist)
        return;
    long count = (long)linklist_getsize(p->linelist);
    for (long i = 0; i < count; i++) {
        t_jpatchline* l = (t_jpatchline*)linklist_getindex(p->linelist, i);
        if (!l)
            continue;
        if (l->box1 == (t_object*)b && l->outlet) {
            long n = jbox_getoutletindex(b, l->outlet);
            if (n > 0)
                l->outletnum = n - 1;
        }
        if (l->box2 == (t_object*)b && l->receiver) {
            long nin = jbox_numinlets(b);
            for (long m = 0; m < nin; m++)
                if (jbox_getinlet(b, m) == l->receiver) {
                    l->inletnum = m;
                    break;
                }
        }
    }
}

}  // namespace

// ---- mirroring ----

extern "C" void jbox_io(t_jbox* b)
{
    if (!b)
        return;
    t_object* fi = b->firstin;
    if (fi != (t_object*)b) {
        b->b_ob.inlets = fi ? (struct inlet*)first_proxy(fi) : nullptr;
        b->b_ob.outlets = fi ? (struct outlet*)first_outlet(fi) : nullptr;
    }
    jbox_updateinletoutletxpos(b);
    jbox_geometry_moved();
}

extern "C" void jbox_iosetup(t_jbox* b, t_object* x)
{
    if (!b)
        return;
    t_class* c = x ? object_class(x) : nullptr;
    if (c && !c->c_noinlet)
        b->drawfirstin = 1;
    jbox_io(b);
}

extern "C" void jbox_setinlet(t_jbox* b, t_object* x)
{
    if (!b)
        return;
    jbox_redraw(b);
    b->drawfirstin = 0;
    // Mirrored lists belong to the object shown so far: let go of them. A box
    // that showed itself keeps its own.
    if (b->firstin != (t_object*)b)
        jbox_forget_io(b);
    b->firstin = x;
    if (!x)
        return;
    if (method imbed = zgetfn(x, KIV_SYM("imbed"))) {
        ((void (*)(t_object*, t_jbox*))imbed)(x, b);
        return;
    }
    t_class* c = object_class(x);
    if (c && !c->c_noinlet)
        b->drawfirstin = 1;
    jbox_io(b);
}

extern "C" void jbox_forget_io(t_jbox* b)
{
    if (b && b->firstin != (t_object*)b) {
        // The lists belong to the held object, which frees them itself (it
        // may be gone already: they are not walked).
        b->b_ob.inlets = nullptr;
        b->b_ob.outlets = nullptr;
    }
}

// The kernel's inlet and outlet records have no room for an x offset, and a
// table of them would outlive freed records: the offset is worked out from
// the box's placement whenever it is asked for.
extern "C" short jbox_getioxpos(void* io)
{
    if (!io)
        return 0;
    bool outlet = outlet_isoutlet(io) != 0;
    if (!outlet && !inlet_isinlet(io))
        return 0;
    t_object* owner = outlet ? ((t_outlet*)io)->o_owner : ((t_inlet*)io)->i_owner;
    t_jbox* box = box_of_object(owner);
    if (!box || box->firstin != owner)
        return 0;
    long n = outlet ? jbox_numoutlets(box) : jbox_numinlets(box);
    for (long i = 0; i < n; i++) {
        void* other = outlet ? jbox_getoutlet(box, i) : jbox_getinlet(box, i);
        if (other == io) {
            t_rect r;
            if (jbox_ioplacement(box, nullptr, i, &r, nullptr, outlet ? 1 : 0))
                return 0;
            // A box far out or very wide places its inlets past what the
            // record's short holds: the offset stops at its ends.
            if (std::isnan(r.x))
                return 0;
            return (short)std::clamp(r.x, (double)SHRT_MIN, (double)SHRT_MAX);
        }
    }
    return 0;
}

// ---- counting and finding ----

extern "C" long jbox_numinlets(t_jbox* b)
{
    if (!b || !b->firstin)
        return 0;
    long n = b->drawfirstin ? 1 : 0;
    for (t_inlet* in = (t_inlet*)b->b_ob.inlets; in; in = in->i_next)
        n++;
    return n;
}

extern "C" long jbox_numoutlets(t_jbox* b)
{
    if (!b || !b->firstin)
        return 0;
    long n = 0;
    for (t_outlet* out = (t_outlet*)b->b_ob.outlets; out; out = out->o_next)
        n++;
    return n;
}

extern "C" KIV_API void* jbox_getinlet(t_jbox* b, long n)
{
    if (!b || !b->firstin || n < 0)
        return nullptr;
    if (b->drawfirstin) {
        if (n == 0)
            return b->firstin;
        n--;
    }
    for (t_inlet* in = (t_inlet*)b->b_ob.inlets; in; in = in->i_next)
        if (n-- == 0)
            return in;
    return nullptr;
}

extern "C" KIV_API void* jbox_getoutlet(t_jbox* b, long n)
{
    if (!b || !b->firstin || n < 0)
        return nullptr;
    for (t_outlet* out = (t_outlet*)b->b_ob.outlets; out; out = out->o_next)
        if (n-- == 0)
            return out;
    return nullptr;
}

extern "C" long jbox_getinletindex(t_jbox* b, void* inlet)
{
    if (!b || !b->firstin)
        return 0;
    long i = 1;
    for (t_inlet* in = (t_inlet*)b->b_ob.inlets; in; in = in->i_next, i++)
        if (in == inlet)
            return i;
    return 0;
}

extern "C" long jbox_getoutletindex(t_jbox* b, void* outlet)
{
    if (!b || !b->firstin)
        return 0;
    long i = 1;
    for (t_outlet* out = (t_outlet*)b->b_ob.outlets; out; out = out->o_next, i++)
        if (out == outlet)
            return i;
    return 0;
}

extern "C" t_kiv_err jinlet_get_inlet(t_jbox* b, void** inlet)
{
    return single_object_attr(b, sym_inlet(), inlet);
}

extern "C" t_kiv_err joutlet_get_outlet(t_jbox* b, void** outlet)
{
    return single_object_attr(b, sym_outlet(), outlet);
}

// ---- reordering a subpatcher box's inlets and outlets ----

extern "C" void jbox_moveinlet(t_jbox* b, void* inlet)
{
    if (!b || !inlet || !b->firstin || !has_lists(b->firstin))
        return;
    t_object* held = b->firstin;
    t_inlet* x = (t_inlet*)inlet;
    double xpos = 0;
    if (!io_box_x(b, x, false, &xpos))
        return;
    t_inlet** head = (t_inlet**)&held->inlets;
    // The owner's obex may ride on the head of the list; it stays with
    // whichever inlet heads it after the move.
    t_hashtab* obex = *head ? (*head)->i_obex : nullptr;
    if (*head)
        (*head)->i_obex = nullptr;
    t_inlet** p = head;
    while (*p && *p != x)
        p = &(*p)->i_next;
    if (!*p) {
        if (*head)
            (*head)->i_obex = obex;
        return;
    }
    *p = x->i_next;
    x->i_next = nullptr;
    t_inlet** at = head;
    for (; *at; at = &(*at)->i_next) {
        double other = 0;
        if (io_box_x(b, *at, false, &other) && other >= xpos)
            break;
    }
    x->i_next = *at;
    *at = x;
    (*head)->i_obex = obex;
    jbox_io(b);
    renumber_cords(b);
    announce_io_change(b);
}

extern "C" void jbox_moveoutlet(t_jbox* b, void* outlet)
{
    if (!b || !outlet || !b->firstin || !has_lists(b->firstin))
        return;
    t_object* held = b->firstin;
    t_outlet* x = (t_outlet*)outlet;
    double xpos = 0;
    if (!io_box_x(b, x, true, &xpos))
        return;
    t_outlet** head = (t_outlet**)&held->outlets;
    t_outlet** p = head;
    while (*p && *p != x)
        p = &(*p)->o_next;
    if (!*p)
        return;
    *p = x->o_next;
    x->o_next = nullptr;
    t_outlet** at = head;
    for (; *at; at = &(*at)->o_next) {
        double other = 0;
        if (io_box_x(b, *at, true, &other) && other >= xpos)
            break;
    }
    x->o_next = *at;
    *at = x;
    jbox_io(b);
    renumber_cords(b);
    announce_io_change(b);
}

extern "C" void jbox_inlet(t_jbox* b, void* inlet)
{
    if (!b)
        return;
    jbox_io(b);
    jbox_moveinlet(b, inlet);
}

extern "C" void jbox_outlet(t_jbox* b, void* outlet)
{
    if (!b)
        return;
    jbox_io(b);
    jbox_moveoutlet(b, outlet);
}

// ---- inlets and outlets that change while the object runs ----

extern "C" void jbox_dynlet_begin(t_jbox* b)
{
    (void)b;
    jbox_sort_flush();
    critical_enter(KIV_CRITICAL_DEFAULT);
}

extern "C" void jbox_dynlet_update(t_jbox* b)
{
    if (!b)
        return;
    jbox_io(b);
    renumber_cords(b);
    announce_io_change(b);
}

extern "C" void jbox_dynlet_end(t_jbox* b)
{
    jbox_dynlet_update(b);
    critical_exit(KIV_CRITICAL_DEFAULT);
}

// ---- may an outlet connect to an inlet ----

extern "C" long jbox_outletcanconnecttoinlet(t_jbox* src, t_jbox* dst, long n, long m)
{
    if (!src || !dst || src == dst)
        return 0;
    long nin = jbox_numinlets(dst);
    long nout = jbox_numoutlets(src);
    if (!nin || !nout)
        return 0;
    t_outlet* outlet = nullptr;
    void* inlet = nullptr;
    if (n >= 0 && !(outlet = (t_outlet*)jbox_getoutlet(src, n)))
        return 0;
    if (m >= 0 && !(inlet = jbox_getinlet(dst, m)))
        return 0;
    if (outlet && inlet) {
        if (!outlet_canadd(outlet, inlet))
            return 0;
        if (src->firstin && dst->firstin) {
            if (method accept = zgetfn(dst->firstin, gensym("connectionaccept"))) {
                auto fn = (long (*)(t_object*, t_object*, long, long, void*, void*))accept;
                return fn(dst->firstin, src->firstin, n, m, outlet, inlet) ? 1 : 0;
            }
        }
        return 1;
    }
    if (outlet) {
        for (long i = 0; i < nin; i++)
            if (void* in = jbox_getinlet(dst, i))
                if (outlet_canadd(outlet, in))
                    return 1;
        return 0;
    }
    if (inlet) {
        for (long i = 0; i < nout; i++)
            if (t_outlet* out = (t_outlet*)jbox_getoutlet(src, i))
                if (outlet_canadd(out, inlet))
                    return 1;
        return 0;
    }
    // Both open: any pair the kernel accepts.
    for (long i = 0; i < nout; i++)
        if (t_outlet* out = (t_outlet*)jbox_getoutlet(src, i))
            for (long j = 0; j < nin; j++)
                if (void* in = jbox_getinlet(dst, j))
                    if (outlet_canadd(out, in))
                        return 1;
    return 0;
}

extern "C" long jbox_outletcanconnect(t_jbox* src, t_jbox* dst, long n)
{
    return jbox_outletcanconnecttoinlet(src, dst, n, -1);
}

extern "C" long jbox_inletcanconnect(t_jbox* dst, t_jbox* src, long m)
{
    return jbox_outletcanconnecttoinlet(src, dst, -1, m);
}

// ---- firing order of an outlet's connections ----

extern "C" void jbox_inlet_loc(void* dest, double* x, double* y)
{
    double px = 0, py = 0;
    if (dest && inlet_isinlet(dest)) {
        t_inlet* in = (t_inlet*)dest;
        px = jbox_getioxpos(in);
        if (t_jbox* box = box_of_object(in->i_owner)) {
            px += box->patching_rect.x;
            py = box->patching_rect.y;
        }
    } else if (t_jbox* box = box_of_object((t_object*)dest)) {
        px = box->patching_rect.x;
        py = box->patching_rect.y;
    } else {
        // No box: the inlet offset stands in for the x.
        px = dest ? jbox_getioxpos(dest) : 0;
    }
    if (x)
        *x = px;
    if (y)
        *y = py;
}

extern "C" long jbox_compare_inlets(void* a, void* b)
{
    double xa, ya, xb, yb;
    jbox_inlet_loc(((t_dll*)a)->d_receiver, &xa, &ya);
    jbox_inlet_loc(((t_dll*)b)->d_receiver, &xb, &yb);
    return jbox_compare_locs({xa, ya}, {xb, yb});
}

namespace {

// The connections of an outlet in list order, with where each one's
// destination lies. Many cords of one outlet often end at one receiver: its
// place is worked out once.
void outlet_locs(t_outlet* o, std::vector<t_dll*>* records, std::vector<io_loc>* locs)
{
    void* last = nullptr;
    io_loc at = {0, 0};
    for (t_dll* c = o->o_connections; c; c = c->d_next) {
        if (!last || c->d_receiver != last) {
            last = c->d_receiver;
            jbox_inlet_loc(last, &at.x, &at.y);
        }
        if (records)
            records->push_back(c);
        locs->push_back(at);
    }
}

// The cords a patcher's file makes, between jbox_sort_begin and
// jbox_sort_end: the outlets whose sort waits for the end (true) and those
// that sort at every cord (false), and the waiting ones in the order seen.
struct SortBracket {
    int depth = 0;
    std::unordered_map<t_outlet*, bool> seen;
    std::vector<t_outlet*> waiting;
};
thread_local SortBracket tl_sorts;

std::atomic<long> s_geometry_serial{0};

}  // namespace

long jbox_geometry_serial(void) { return s_geometry_serial.load(std::memory_order_relaxed); }

void jbox_geometry_moved(void) { s_geometry_serial.fetch_add(1, std::memory_order_relaxed); }

extern "C" long jbox_sort_outlet(t_jbox* b, void* outlet)
{
    (void)b;
    t_outlet* o = (t_outlet*)outlet;
    if (!o || !o->o_connections)
        return 0;
    // Hold the scheduler off while the list is rebuilt: it walks it to send.
    critical_enter(KIV_CRITICAL_DEFAULT);
    std::vector<t_dll*> records;
    std::vector<io_loc> locs;
    outlet_locs(o, &records, &locs);
    const std::vector<long> order = jbox_insertion_order(locs);
    bool moved = false;
    for (size_t i = 0; i < order.size() && !moved; i++)
        moved = order[i] != (long)i;
    if (moved) {
        t_dll* prev = nullptr;
        for (long i : order) {
            t_dll* c = records[(size_t)i];
            c->d_prev = prev;
            if (prev)
                prev->d_next = c;
            else
                o->o_connections = c;
            prev = c;
        }
        prev->d_next = nullptr;
    }
    critical_exit(KIV_CRITICAL_DEFAULT);
    return moved ? 1 : 0;
}

void jbox_sort_begin(void) { tl_sorts.depth++; }

void jbox_sort_end(void)
{
    if (tl_sorts.depth > 0 && --tl_sorts.depth == 0)
        jbox_sort_flush();
}

void jbox_sort_flush(void)
{
    SortBracket& s = tl_sorts;
    if (s.seen.empty())
        return;
    std::vector<t_outlet*> waiting;
    waiting.swap(s.waiting);
    for (t_outlet* o : waiting)
        if (s.seen[o])
            jbox_sort_outlet(nullptr, o);
    s.seen.clear();
}

bool jbox_sort_later(void* outlet, void* receiver)
{
    SortBracket& s = tl_sorts;
    auto* o = (t_outlet*)outlet;
    if (!s.depth || !o || !receiver)
        return false;
    io_loc at = {0, 0};
    jbox_inlet_loc(receiver, &at.x, &at.y);
    auto it = s.seen.find(o);
    if (it == s.seen.end()) {
        bool waits = jbox_loc_whole(at);
        if (waits) {
            std::vector<io_loc> locs;
            outlet_locs(o, nullptr, &locs);
            waits = std::all_of(locs.begin(), locs.end(), jbox_loc_whole);
        }
        s.seen.emplace(o, waits);
        if (waits)
            s.waiting.push_back(o);
        return waits;
    }
    if (!it->second)
        return false;
    if (jbox_loc_whole(at))
        return true;
    // From here on this outlet sorts at every cord, from the order the cords
    // so far would have left.
    it->second = false;
    jbox_sort_outlet(nullptr, o);
    return false;
}
