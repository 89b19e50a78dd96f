// creator.cpp: the creation table, a kernel class "#N" whose methods are
// constructors, and its one instance, the creator object. Old patcher text
// sends class names to "#N"; a name the table does not list goes to the
// loader.

#include "kernel/creation_internal.h"

#include "kernel/builtin_hooks.h"
#include "kernel/old_classes_internal.h"
#include "object/object_internal.h"

// A static header, not an allocated object, so that dispatch can tell the
// creator by its address; its messlist word stays null until start-up.
t_object g_kiv_qnewobj = {};

namespace {

t_messlist* s_qnew_class = nullptr;

}  // namespace

extern "C" void c_qnew(void)
{
    c_new(gensym("#N"), nullptr, sizeof(t_object), 0, 0);
    // The order is part of the table: a kernel class named like an entry
    // from "picture" on takes that entry as its constructor.
    const t_builtin_hooks* b = builtin_hooks::table();
    if (!b) {
        c_addmess((method)vtable_new, gensym("vtable"), A_GIMME, 0);
        return;
    }
    c_addmess((method)b->newload, gensym("anything"), A_GIMME, 0);
    c_addmess((method)b->vpatcher_new, gensym("vpatcher"), A_LONG, A_LONG, A_LONG, A_LONG, 0);
    c_addmess((method)b->vpreset_new, gensym("vpreset"), A_DEFLONG, 0);
    c_addmess((method)b->qpicture_new, gensym("picture"), A_GIMME, 0);
    c_addmess((method)b->comlet_new, gensym("comlet"), A_GIMME, 0);
    c_addmess((method)b->real_new, gensym("f"), A_DEFFLOAT, 0);
    c_addmess((method)b->real_new, gensym("float"), A_DEFFLOAT, 0);
    c_addmess((method)b->unpack_new, gensym("unpack"), A_GIMME, 0);
    c_addmess((method)b->swap_new, gensym("swap"), A_GIMME, 0);
    c_addmess((method)b->fswap_new, gensym("fswap"), A_GIMME, 0);
    c_addmess((method)b->select_new, gensym("select"), A_GIMME, 0);
    c_addmess((method)b->select_new, gensym("sel"), A_GIMME, 0);
    c_addmess((method)vtable_new, gensym("vtable"), A_GIMME, 0);
    c_addmess((method)b->midiseq_new, gensym("seq"), A_GIMME, 0);
    c_addmess((method)b->stripnote_new, gensym("stripnote"), A_NOTHING);
    c_addmess((method)b->setclock_new, gensym("setclock"), A_GIMME, 0);
    c_addmess((method)b->opened_new, gensym("opened"), A_DEFSYM, A_DEFSYM, 0);
}

extern "C" t_messlist* qnew_getclass(void) { return nullptr; }

extern "C" void* vtable_new(t_symbol*, long ac, t_atom* av)
{
    return builtin_hooks::newload(gensym("table"), ac, av);
}

extern "C" void creator_init(void)
{
    if (g_kiv_qnewobj.messlist)
        return;
    auto* made = (t_object*)obj_new(&s_qnew_class, (method)c_qnew);
    if (!made)
        return;
    t_class* c = (t_class*)s_qnew_class[0].sel;
    // The creator has no extended header, so selectors it lacks must go to
    // its anything entry, never to the attribute layer.
    c->c_flags |= CLASS_FLAG_NOATTRIBUTES;
    g_kiv_qnewobj = *made;
    freeraw(made, c, nullptr);
    gensym("#N")->thing = &g_kiv_qnewobj;
}
