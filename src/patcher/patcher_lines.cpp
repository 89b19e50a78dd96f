// patcher_lines.cpp: the least patch cord a patcher dictionary needs: it
// connects the source box's object outlet to the destination's inlet and
// keeps the pair, so the patcher can write the cord back and free it.

#include <cstring>

#include "kiv/kernel.h"
#include "kiv/atomarray.h"
#include "kiv/atoms.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/inlets.h"
#include "kiv/linklist.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "patcher/box_internal.h"
#include "patcher/patcher_internal.h"
#include "patcher/patcher_syms.h"

namespace {

t_class* s_jpatchline_class = nullptr;

// A box end "[id, number]" of a line entry, through the paste's name changes.
bool line_end(t_jpatcher* x, t_dictionary* d, t_symbol* key, t_object** box, long* number)
{
    long ac = 0;
    t_atom* av = nullptr;
    if (dictionary_getatoms(d, key, &ac, &av) || ac < 2 || atom_gettype(av) != A_SYM)
        return false;
    t_symbol* id = jpatcher_getnamechange(&x->ob, atom_getsym(av));
    *box = jpatcher_getboxfromid(&x->ob, id);
    *number = (long)atom_getlong(av + 1);
    return *box != nullptr;
}

void jpatchline_free(t_jpatchline* l)
{
    if (l->outlet && l->receiver)
        outlet_rm(static_cast<struct outlet*>(l->outlet), l->receiver);
    l->outlet = l->receiver = nullptr;
    if (t_jpatcher* x = jpatcher_is_patcher(l->patcher) ? (t_jpatcher*)l->patcher : nullptr)
        if (x->linelist && !x->freeing)
            jpatcher_unlinkline(l->patcher, &l->ob);
    if (l->midpoints) {
        sysmem_freeptr(l->midpoints);
        l->midpoints = nullptr;
    }
}

}  // namespace

extern "C" void jpatchline_initclass(void)
{
    if (s_jpatchline_class)
        return;
    t_class* c = class_new("jpatchline", (method)jpatchline_new, (method)jpatchline_free,
                           sizeof(t_jpatchline), nullptr, A_GIMME, 0);
    class_addmethod(c, (method)jpatchline_appendtodictionary, "appendtodictionary", A_CANT, 0);
    class_register(gensym("nobox"), c);
    s_jpatchline_class = c;
}

extern "C" void* jpatchline_new(t_symbol*, long argc, t_atom* argv)
{
    if (argc < 2 || !argv)
        return nullptr;
    auto* p = static_cast<t_object*>(atom_getobj(argv));
    auto* d = static_cast<t_dictionary*>(atom_getobj(argv + 1));
    if (!jpatcher_is_patcher(p) || !d)
        return nullptr;
    auto* x = reinterpret_cast<t_jpatcher*>(p);
    t_object* box1 = nullptr;
    t_object* box2 = nullptr;
    long outletnum = 0, inletnum = 0;
    // A line with an end that names no box makes no cord.
    if (!line_end(x, d, gensym("source"), &box1, &outletnum) ||
        !line_end(x, d, gensym("destination"), &box2, &inletnum))
        return nullptr;
    auto* l = static_cast<t_jpatchline*>(object_alloc(s_jpatchline_class));
    if (!l)
        return nullptr;
    l->patcher = p;
    l->box1 = box1;
    l->outletnum = outletnum;
    l->box2 = box2;
    l->inletnum = inletnum;
    t_atom_long flag = 0;
    if (!dictionary_getlong(d, gensym("hidden"), &flag))
        l->hidden = flag ? 1 : 0;
    if (!dictionary_getlong(d, gensym("disabled"), &flag))
        l->disabled = flag ? 1 : 0;
    long ac = 0;
    t_atom* av = nullptr;
    if (!dictionary_getatoms(d, ps_color, &ac, &av) && ac >= 4) {
        l->color = {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2),
                    atom_getfloat(av + 3)};
        l->hascolor = 1;
    }
    if (!dictionary_getatoms(d, ps_midpoints, &ac, &av) && ac >= 2) {
        l->nummidpoints = ac / 2;
        l->midpoints = reinterpret_cast<double*>(sysmem_newptr(sizeof(double) * 2 * l->nummidpoints));
        if (l->midpoints) {
            for (long i = 0; i < 2 * l->nummidpoints; i++)
                l->midpoints[i] = atom_getfloat(av + i);
        } else {
            l->nummidpoints = 0;
        }
    }
    t_object* src = jbox_getobject(reinterpret_cast<t_jbox*>(box1));
    t_object* dst = jbox_getobject(reinterpret_cast<t_jbox*>(box2));
    struct outlet* o = src ? outlet_nth(src, outletnum) : nullptr;
    void* in = dst ? inlet_nth(dst, inletnum) : nullptr;
    if (o && in && !l->disabled && !outlet_add(o, in)) {
        l->outlet = o;
        l->receiver = in;
    }
    jpatcher_linkline(p, &l->ob);
    x->lastline = &l->ob;
    return l;
}

extern "C" void jpatchline_appendtodictionary(t_jpatchline* l, t_dictionary* d)
{
    if (!l || !d)
        return;
    t_atom a[2];
    atom_setsym(a, reinterpret_cast<t_jbox*>(l->box1)->id);
    atom_setlong(a + 1, l->outletnum);
    dictionary_appendatoms(d, gensym("source"), 2, a);
    atom_setsym(a, reinterpret_cast<t_jbox*>(l->box2)->id);
    atom_setlong(a + 1, l->inletnum);
    dictionary_appendatoms(d, gensym("destination"), 2, a);
    dictionary_appendlong(d, gensym("hidden"), l->hidden);
    auto* x = reinterpret_cast<t_jpatcher*>(l->patcher);
    if (l->hascolor || (x && x->imprint)) {
        t_jrgba c = l->hascolor ? l->color : x->default_plcolor;
        t_atom col[4];
        atom_setfloat(col, c.red);
        atom_setfloat(col + 1, c.green);
        atom_setfloat(col + 2, c.blue);
        atom_setfloat(col + 3, c.alpha);
        dictionary_appendatoms(d, ps_color, 4, col);
    }
    t_atomarray* mid = atomarray_new(0, nullptr);
    for (long i = 0; i < 2 * l->nummidpoints; i++) {
        t_atom v;
        atom_setfloat(&v, l->midpoints[i]);
        atomarray_appendatom(mid, &v);
    }
    dictionary_appendatomarray(d, ps_midpoints, (t_object*)mid);
    dictionary_appendlong(d, gensym("disabled"), l->disabled);
}

extern "C" void jpatcher_freelinesofbox(t_jpatcher* x, t_object* box)
{
    if (!x || !x->linelist || !box)
        return;
    for (t_atom_long i = linklist_getsize(x->linelist) - 1; i >= 0; i--) {
        auto* l = static_cast<t_jpatchline*>(linklist_getindex(x->linelist, (long)i));
        if (l && (l->box1 == box || l->box2 == box)) {
            linklist_chuckindex(x->linelist, (long)i);
            object_free(l);
        }
    }
}
