// module_helper.cpp: a cord dragged between modules. While the mouse drags
// from an outlet socket a temporary box of the parent draws the line, and
// the other modules light the inlets whose tags match the outlet's; the
// release makes an ordinary cord to the nearest of them.

#include "view/module_helper.h"

#include <cmath>
#include <cstddef>
#include <vector>

#include "kiv/atoms.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/memory.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "patcher/box_internal.h"
#include "view/patcher_component.h"
#include "view/patcherview.h"

namespace {

// Decides which inlets can take a dragged outlet and carries the drag from press to cord.
// bpatcher_module_startconnection makes the line box and stores it in the source module,
// bpatcher_module_findtarget picks the nearest fitting inlet as the mouse moves, and
// bpatcher_module_endconnection frees the line and makes the cord from the remembered target. The
// drag's state lives in the source module's own fields, so currentoutlet and start have to be set
// before the drag begins. Lighting and targeting share one test, can_take, so the inlet chosen is
// one that is also lit.
t_class* s_helper_class = nullptr;

t_symbol* S(const char* s) { return gensym(s); }

struct t_module_helper {
    // Has to stay first: the struct is cast to t_object* and used as a box.
    t_jbox box;
    t_object* view;
    t_jbpatcher* module;
    t_pt end;
};

bool is_module(t_object* b)
{
    // The class is tested before the cast, since modulemode exists only in a t_jbpatcher.
    return b && object_classname(b) == S("bpatcher") && ((t_jbpatcher*)b)->modulemode;
}

t_rect rect_in(t_object* box, t_object* view)
{
    t_rect r{0, 0, 0, 0};
    if (view)
        jbox_get_rect_for_view(box, view, &r);
    else
        jbox_get_patching_rect(box, &r);
    return r;
}

// The inner patcher's inlet or outlet box numbered `index` (from 1).
t_object* iobox(t_jbpatcher* x, const char* cls, long index)
{
    // firstin is walked as a patcher only when haspatcher says that it holds one.
    if (!x->haspatcher)
        return nullptr;
    for (t_object* b = jpatcher_get_firstobject(x->box.firstin); b; b = jbox_get_nextobject(b)) {
        t_object* o = jbox_get_object(b);
        // zgetfn makes sure that the object answers getindex before the message is sent to it.
        if (o && object_classname(o) == S(cls) && zgetfn(o, S("getindex")) &&
            (long)(t_ptr_int)object_method(o, S("getindex"), x->box.firstin) == index)
            return b;
    }
    return nullptr;
}

void add_tags(t_object* o, std::vector<t_symbol*>& tags)
{
    long ac = 0;
    t_atom* av = nullptr;
    if (object_attr_getvalueof(o, S("tags"), &ac, &av) != 0 || !av)
        return;
    for (long i = 0; i < ac; i++) {
        if (atom_gettype(av + i) != A_SYM)
            continue;
        t_symbol* s = atom_getsym(av + i);
        bool seen = false;
        // Several tag objects on one socket may repeat a tag. Symbols are unique per name, so
        // comparing pointers is enough.
        for (t_symbol* t : tags)
            seen = seen || t == s;
        if (!seen)
            tags.push_back(s);
    }
    // The call above was given a null array and allocated this one, so it is freed here.
    sysmem_freeptr(av);
}

// An outlet's tags come from the tag senders feeding its outlet box; an
// inlet's from the tag receivers its inlet box feeds.
std::vector<t_symbol*> tags_of(t_jbpatcher* x, long n, bool outlet)
{
    std::vector<t_symbol*> tags;
    // Sockets count from 0 but inlet and outlet boxes from 1: socket 0 belongs to the box with
    // index 1.
    t_object* io = iobox(x, outlet ? "outlet" : "inlet", n + 1);
    if (!io)
        return tags;
    for (t_object* l = jpatcher_get_firstline(x->box.firstin); l; l = jpatchline_get_nextline(l)) {
        // Looks just one cord away: a tag object reached through another object does not count.
        t_object* other = outlet ? (jpatchline_get_box2(l) == io ? jpatchline_get_box1(l) : nullptr)
                                 : (jpatchline_get_box1(l) == io ? jpatchline_get_box2(l) : nullptr);
        t_object* o = other ? jbox_get_object(other) : nullptr;
        if (!o)
            continue;
        t_symbol* c = object_classname(o);
        if (outlet ? (c == S("tagout") || c == S("tagout~")) : (c == S("tagin") || c == S("tagin~")))
            add_tags(o, tags);
    }
    return tags;
}

bool shares(const std::vector<t_symbol*>& a, const std::vector<t_symbol*>& b)
{
    // An empty list on either side gives false, so a socket without tags never matches, not even
    // another without tags.
    for (t_symbol* s : a)
        for (t_symbol* t : b)
            if (s == t)
                return true;
    return false;
}

long socket_count(t_jbpatcher* x, bool outlet)
{
    long n = outlet ? jbox_numoutlets(&x->box) : jbox_numinlets(&x->box);
    // Clamped because the result bounds the index into inletstate; inlets past the limit are
    // neither lit nor targeted.
    return n > MODULE_MAXSOCKETS ? MODULE_MAXSOCKETS : (n < 0 ? 0 : n);
}

bool can_take(t_jbpatcher* from, long outlet, const std::vector<t_symbol*>& outtags, t_jbpatcher* to,
              long inlet)
{
    // The cord test comes first, so the inlet's tags, which take a walk through the inner patcher,
    // are gathered only for a permitted cord.
    return jbox_outletcanconnecttoinlet(&from->box, &to->box, outlet, inlet) &&
           shares(outtags, tags_of(to, inlet, false));
}

void helper_paint(t_module_helper* x, t_object* view)
{
    t_jgraphics* g = patcherview_get_jgraphics(view);
    // module is null until bpatcher_module_startconnection fills it in, and a paint before that
    // draws nothing.
    if (!g || !x->module)
        return;
    jgraphics_set_source_rgba(g, 0, 0, 0, 1);
    jgraphics_set_line_width(g, 1);
    // The helper box is placed at 0, 0 in the parent, so the parent's coordinates serve here
    // unchanged.
    jgraphics_move_to(g, x->module->module.start.x, x->module->module.start.y);
    jgraphics_line_to(g, x->end.x, x->end.y);
    jgraphics_stroke(g);
}

void* helper_new(t_symbol*, long argc, t_atom* argv)
{
    if (!s_helper_class)
        return nullptr;
    auto* x = (t_module_helper*)object_alloc(s_helper_class);
    if (!x)
        return nullptr;
    // Cleared before jbox_new, because if that fails object_free runs helper_free, which reads
    // module.
    x->view = nullptr;
    x->module = nullptr;
    x->end = t_pt{0, 0};
    if (jbox_new(&x->box, JBOX_NOFRAME | JBOX_NOEFFECT_8, argc, argv)) {
        object_free(x);
        return nullptr;
    }
    x->box.firstin = (t_object*)x;
    jbox_ready(&x->box);
    return x;
}

void helper_free(t_module_helper* x)
{
    // Freed with the parent before the module: the module must not free it again.
    if (x->module && x->module->module.connection == (t_object*)x)
        x->module->module.connection = nullptr;
    jbox_free(&x->box);
}

}  // namespace

extern "C" void module_helper_initclass(void)
{
    if (s_helper_class)
        return;
    t_class* c = class_new("module_helper", (method)helper_new, (method)helper_free,
                           (long)sizeof(t_module_helper), nullptr, A_GIMME, 0);
    if (!c)
        return;
    c->c_flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, JBOX_NOFRAME | JBOX_NOEFFECT_8);
    class_addmethod(c, (method)helper_paint, "paint", A_CANT, 0);
    class_addmethod(c, (method)jbox_notify, "notify", A_CANT, 0);
    // Set only once registration has succeeded; until then helper_new returns null.
    if (class_register(S("box"), c) == 0)
        s_helper_class = c;
}

bool bpatcher_module_cantake(t_jbpatcher* from, long outlet, t_jbpatcher* to, long inlet)
{
    return from && to && can_take(from, outlet, tags_of(from, outlet, true), to, inlet);
}

void bpatcher_module_light(t_jbpatcher* x, long outlet, t_object* target, long inlet, char lit)
{
    t_object* parent = x->box.patcher;
    if (!parent)
        return;
    // The outlet's tags are the same for every inlet tested, so they are gathered once, before the
    // loop.
    std::vector<t_symbol*> outtags = tags_of(x, outlet, true);
    for (t_object* b = jpatcher_get_firstobject(parent); b; b = jbox_get_nextobject(b)) {
        if (b == (t_object*)x || !is_module(b))
            continue;
        auto* m = (t_jbpatcher*)b;
        long n = socket_count(m, false);
        for (long i = 0; i < n; i++) {
            // With `lit` 1 and the target's inlet 2, that inlet gets 2, other fitting inlets 1 and
            // the rest 0. With no target and `lit` 0 every state becomes 0, which is how the
            // drag's end clears the lights.
            char state = 0;
            if (outlet >= 0 && can_take(x, outlet, outtags, m, i))
                state = (b == target && i == inlet) ? 2 : lit;
            m->module.inletstate[i] = state;
        }
        jbox_redraw(&m->box);
    }
}

void bpatcher_module_startconnection(t_jbpatcher* x, t_object* view)
{
    t_object* parent = x->box.patcher;
    // One line at a time: a second helper would overwrite the only pointer to the first.
    if (!parent || x->module.connection)
        return;
    double w = 0, h = 0;
    if (t_patcherview* v = view ? patcherview_record(view) : nullptr)
        if (v->canvas) {
            w = v->canvas->getWidth();
            h = v->canvas->getHeight();
        }
    auto* helper = (t_module_helper*)newobject_sprintf(
        parent, "@kivclass module_helper @patching_rect %.6f %.6f %.6f %.6f", 0., 0., w, h);
    // The class name is checked before the helper's own fields are touched.
    if (!helper || object_classname((t_object*)helper) != S("module_helper"))
        return;
    helper->view = view;
    helper->module = x;
    helper->end = x->module.start;
    // The two now point at each other. If the helper is freed first it clears this field; if the
    // module goes first, bpatcher_module_free frees the helper.
    x->module.connection = (t_object*)helper;
    object_method(helper, S("bringtofront"));
}

void bpatcher_module_findtarget(t_jbpatcher* x, t_object* view, t_pt pt)
{
    long outlet = x->module.currentoutlet;
    t_object* best = nullptr;
    long bestinlet = -1;
    t_rect own = rect_in((t_object*)x, view);
    // Over the module's own box there is no target, so releasing the mouse there makes no cord.
    bool inside = pt.x >= own.x && pt.x < own.x + own.width && pt.y >= own.y &&
                  pt.y < own.y + own.height;
    t_object* parent = x->box.patcher;
    if (!inside && parent && outlet >= 0) {
        std::vector<t_symbol*> outtags = tags_of(x, outlet, true);
        double bestdist = 0;
        for (t_object* b = jpatcher_get_firstobject(parent); b; b = jbox_get_nextobject(b)) {
            if (b == (t_object*)x || !is_module(b))
                continue;
            auto* m = (t_jbpatcher*)b;
            t_rect r = rect_in(b, view);
            long n = socket_count(m, false);
            // The loop stops at the socket limit, but positions are spread over all inlets, so
            // both counts are needed.
            long all = jbox_numinlets(&m->box);
            for (long i = 0; i < n; i++) {
                if (!can_take(x, outlet, outtags, m, i))
                    continue;
                t_rect s = bpatcher_module_socket(i, all, r.width, r.height, false);
                // Distance is across plus down, to the socket's centre. For a module at 100, 50
                // the centre of inlet 0 is at 109, 59, so a point at 112, 55 is 3 + 4 = 7 away.
                // There is no upper limit: a far inlet still wins if it is the nearest that fits.
                double d = std::fabs(pt.x - (r.x + s.x + 5)) + std::fabs(pt.y - (r.y + 4 + 5));
                // Of equally near inlets the first met in box order stays.
                if (!best || d < bestdist) {
                    best = b;
                    bestinlet = i;
                    bestdist = d;
                }
            }
        }
    }
    // Stored even when nothing was found, so moving back over the module drops an earlier target.
    x->module.target = best;
    x->module.targetinlet = bestinlet;
    bpatcher_module_light(x, outlet, best, bestinlet, 1);
    if (auto* helper = (t_module_helper*)x->module.connection) {
        helper->end = pt;
        jbox_redraw(&helper->box);
    }
}

void bpatcher_module_endconnection(t_jbpatcher* x)
{
    if (!x->module.connection)
        return;
    t_object* helper = x->module.connection;
    // Cleared before the free, so that helper_free finds the field no longer pointing at it.
    x->module.connection = nullptr;
    object_free(helper);
    long outlet = x->module.currentoutlet;
    bpatcher_module_light(x, outlet, nullptr, -1, 0);
    for (int i = 0; i < MODULE_MAXSOCKETS; i++)
        x->module.outletstate[i] = 1;
    t_object* target = x->module.target;
    long inlet = x->module.targetinlet;
    // The target is copied and cleared before the cord is made, so none is left over for the next
    // drag.
    x->module.target = nullptr;
    x->module.targetinlet = -1;
    if (target && x->box.patcher && outlet >= 0)
        jpatcher_connectobj(x->box.patcher, (t_object*)x, outlet, target, inlet, 1, 0, 0);
    jbox_redraw(&x->box);
}
