// module_panel.cpp: a module's panel: a view of its inner patcher scrolled
// to the "editorpanel" box and sized like it, in a pop-up that follows the
// parent's window and sits under the module.

#include "view/module_panel.h"

#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"

// Each attribute keeps its own word: run together, the border colour would
// never be read.
const char* const kModulePanelHolderText =
    "@autodismiss 0 @followownerview 1 @bordercolor 0.2 0.2 0.2 0. @borderthickness 0. "
    "@bordercornersize 2. ";

namespace {

t_symbol* S(const char* s) { return gensym(s); }

void open_panel(t_jbpatcher* x, t_object* parentview)
{
    t_object* panelbox = x->module.panelbox;
    if (!x->haspatcher || !panelbox || !parentview)
        return;
    t_dictionary* d = dictionary_sprintf("%s", kModulePanelHolderText);
    if (!d)
        return;
    dictionary_appendobject_flags(d, S("ownerview"), parentview, OBJ_FLAG_REF);
    t_atom a[3];
    atom_setobj(a, x->box.firstin);
    atom_setsym(a + 1, S("jpopupholder"));
    atom_setobj(a + 2, d);
    t_object* view = (t_object*)object_new_typed(S("nobox"), S("patcherview"), 3, a);
    object_free(d);
    if (!view)
        return;
    x->module.panelview = view;
    t_rect panel{0, 0, 0, 0};
    if (object_attr_getlong(panelbox, S("presentation"))) {
        jbox_get_presentation_rect(panelbox, &panel);
        object_attr_setlong(view, S("presentation"), 1);
        object_attr_setlong(x->box.firstin, S("boxanimatetime"), 0);
    } else {
        jbox_get_patching_rect(panelbox, &panel);
    }
    // Under the module: its bottom-left corner on the screen.
    t_rect box{0, 0, 0, 0};
    jbox_get_rect_for_view((t_object*)x, parentview, &box);
    double sx = 0, sy = 0;
    patcherview_canvas_to_screen(parentview, box.x, box.y + box.height, &sx, &sy);
    t_rect r{sx, sy, panel.width, panel.height};
    object_attr_set_rect(view, S("rect"), &r);
    object_attr_setlong(view, S("enablehscroll"), 0);
    object_attr_setlong(view, S("enablevscroll"), 0);
    object_method(view, S("vis"));
    t_pt corner{panel.x, panel.y};
    object_method(view, S("scrollto"), &corner, 0L);
}

}  // namespace

void bpatcher_module_togglepanel(t_jbpatcher* x, t_object* parentview)
{
    x->module.panelopen = !x->module.panelopen;
    if (x->module.panelopen)
        open_panel(x, parentview);
    else
        bpatcher_module_closepanel(x);
    jbox_redraw(&x->box);
}

void bpatcher_module_closepanel(t_jbpatcher* x)
{
    x->module.panelopen = 0;
    if (t_object* view = x->module.panelview) {
        x->module.panelview = nullptr;
        object_free(view);
    }
}
