// creator.cpp: the creation table, a kernel class "#N" whose methods are
// constructors, and its one instance, the creator object. Old patcher text
// sends class names to "#N"; a name the table does not list goes to the
// loader.

#include "kernel/creation_internal.h"

#include "app/app_services.h"
#include "builtins/error_dispatch.h"
#include "builtins/legacy_entries.h"
#include "builtins/midiseq.h"
#include "builtins/patcher_control.h"
#include "builtins/route_select.h"
#include "builtins/setclock_internal.h"
#include "builtins/storage_constructors.h"
#include "kernel/old_classes_internal.h"
#include "loader/loader_internal.h"
#include "midi/midi_internal.h"
#include "object/object_internal.h"
#include "params/preset.h"
#include "patcher/messagebox_internal.h"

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
    c_addmess((method)newload, gensym("anything"), A_GIMME, 0);
    c_addmess((method)vpatcher_new, gensym("vpatcher"), A_LONG, A_LONG, A_LONG, A_LONG, 0);
    c_addmess((method)vpreset_new, gensym("vpreset"), A_DEFLONG, 0);
    c_addmess((method)qpicture_new, gensym("picture"), A_GIMME, 0);
    c_addmess((method)comlet_new, gensym("comlet"), A_GIMME, 0);
    c_addmess((method)real_new, gensym("f"), A_DEFFLOAT, 0);
    c_addmess((method)real_new, gensym("float"), A_DEFFLOAT, 0);
    c_addmess((method)unpack_new, gensym("unpack"), A_GIMME, 0);
    c_addmess((method)swap_new, gensym("swap"), A_GIMME, 0);
    c_addmess((method)fswap_new, gensym("fswap"), A_GIMME, 0);
    c_addmess((method)select_new, gensym("select"), A_GIMME, 0);
    c_addmess((method)select_new, gensym("sel"), A_GIMME, 0);
    c_addmess((method)vtable_new, gensym("vtable"), A_GIMME, 0);
    c_addmess((method)midiseq_new, gensym("seq"), A_GIMME, 0);
    c_addmess((method)stripnote_new, gensym("stripnote"), A_NOTHING);
    c_addmess((method)setclock_new, gensym("setclock"), A_GIMME, 0);
    c_addmess((method)opened_new, gensym("opened"), A_DEFSYM, A_DEFSYM, 0);
}

extern "C" t_messlist* qnew_getclass(void) { return nullptr; }

extern "C" void* vtable_new(t_symbol*, long ac, t_atom* av)
{
    return newload(gensym("table"), ac, av);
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
