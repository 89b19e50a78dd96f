// bpatcher_drag.cpp: a patcher file dropped on an unlocked bpatcher becomes
// its patcher, as one step the user can undo.

#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/jdrag.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jpatchercontroller.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"
#include "view/bpatcher_box.h"
#include "view/jdrag_internal.h"

extern "C" {

long jbpatcher_acceptsdrag_unlocked(t_jbpatcher* x, t_object* drag, t_object*)
{
    if (!drag || !(jdrag_matchdragrole(drag, gensym("patcher"), 0) ||
                   jdrag_matchdragrole(drag, gensym("helpfile"), 0)))
        return 0;
    jdrag_add(drag, (t_object*)x, gensym("drag_replace"), str_tr("Set Patcher"), nullptr);
    return 1;
}

void jbpatcher_drag_replace(t_jbpatcher* x, t_object* drag, long index)
{
    t_symbol* name = drag ? jdrag_getitemsymbol((t_jdrag*)drag, index) : nullptr;
    if (!name || !*name->name)
        return;
    t_object* c = x->box.patcher ? jpatcher_get_controller(x->box.patcher) : nullptr;
    if (c) {
        jpatchercontroller_begintransaction(c, "dragpatcher");
        // The old name is what undo sets back, which reloads the old file.
        t_atom box;
        atom_setobj(&box, x);
        jpatchercontroller_saveattr(c, jpatchercontroller_toptransaction(c), 1, &box,
                                    gensym("name"));
    }
    // Setting the name reloads through the box's own notification.
    object_attr_setsym(x, gensym("name"), name);
    if (c)
        jpatchercontroller_endtransaction(c);
}

}  // extern "C"
