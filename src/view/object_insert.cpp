// object_insert.cpp: new object boxes put into a patcher through its view.
// A double click on empty canvas inserts an empty object box there and
// starts editing its text; in a patcher of the "box" name space the object
// explorer opens beside the view, and may fill that box in as its target.

#include "view/object_insert.h"

#include "kiv/atoms.h"
#include "kiv/classes.h"
#include "kiv/jbox.h"
#include "kiv/attr_access.h"
#include "kiv/dictionary.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jpatcher_sets.h"
#include "kiv/jpatchercontroller.h"
#include "kiv/objects.h"
#include "kiv/registry.h"
#include "kiv/memory.h"
#include "kiv/symbols.h"
#include "browser/drawer.h"
#include "browser/explorer.h"
#include "dataview/inspector_windows.h"
#include "dataview/quickref.h"
#include "kiv/atom_format.h"
#include "kiv/translation.h"
#include "toolkit/dialogs.h"
#include "shell/jdialog.h"
#include "patcher/box_internal.h"
#include "patcher/patcher_snap.h"
#include "view/box_component_lookup.h"
#include "view/inspector_button.h"
#include "view/jdrag_internal.h"
#include "view/patcher_component.h"
#include "view/patcher_frame.h"
#include "view/patcherview_geometry.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

// The inserted box opens its text, the given text in place of its own.
void begin_edit_box(PatcherComponent* canvas, t_object* box, t_symbol* text)
{
    if (box)
        canvas->beginEditBox(box, text && text != S("") ? text->name : nullptr);
}

// Text editing elsewhere in the window ends before a box is inserted.
void end_edit_boxes(PatcherComponent* canvas) { canvas->endEditBox(); }

void set_target(t_patcherview* x, t_object* target)
{
    t_object* prev = x->explorertarget;
    if (prev == target)
        return;
    // Only a target the view still listens to can be live: one that went
    // has cleared the field through its "free" notice.
    if (prev)
        object_detach_byptr(x, prev);
    x->explorertarget = nullptr;
    if (target && !object_attach_byptr_register(x, target, S("box")))
        x->explorertarget = target;
    // Both are live: the view listened to them until now.
    if (prev)
        jbox_redraw((t_jbox*)prev);
    if (x->explorertarget)
        jbox_redraw((t_jbox*)x->explorertarget);
}

void patcherview_nothing4(t_patcherview*, void*, void*, void*) {}

}  // namespace

extern "C" {

void patcherview_doinsert(t_patcherview* x, t_dictionary* box)
{
    t_object* controller = x->patcher ? jpatcher_get_controller(x->patcher) : nullptr;
    if (!controller || !box)
        return;
    t_dictionary* d = dictionary_new();
    if (!d)
        return;
    // The holder keeps the box dictionary: the caller frees it.
    dictionary_appenddictionary(d, S("box"), (t_object*)box);
    jpatchercontroller_setautoeditnextbox(controller);
    jpatchercontroller_setpatcherview(controller, &x->ob);
    t_atom a;
    atom_setobj(&a, d);
    jpatchercontroller_newobjects(controller, 81, 1, &a);
    jpatchercontroller_setpatcherview(controller, nullptr);
    dictionary_chuckentry(d, S("box"));
    object_free(d);
}

t_object* patcherview_inserttextobj_autocomplete(t_patcherview* x, long ac, t_atom* av, t_pt pt,
                                                 long autocomplete)
{
    PatcherComponent* canvas = x->canvas;
    t_object* controller = x->patcher ? jpatcher_get_controller(x->patcher) : nullptr;
    if (!canvas || !controller)
        return nullptr;
    t_symbol* text = ac > 0 && av ? atom_getsym(av) : S("");
    end_edit_boxes(canvas);
    t_dictionary* d = dictionary_sprintf(
        "@patching_position %.2f %.2f @kivclass newobj @orderfront 1", pt.x, pt.y);
    if (!d)
        return nullptr;
    jpatchercontroller_setkeepnewobjects(controller, 1);
    patcherview_doinsert(x, d);
    object_free(d);
    t_object* made = nullptr;
    long n = 0;
    t_atom* boxes = nullptr;
    if (!jpatcher_getnewobjects(x->patcher, &n, &boxes) && n > 0 && boxes) {
        made = (t_object*)atom_getobj(boxes);
        begin_edit_box(canvas, made, text);
        if (autocomplete)
            if (BoxComponent* c = canvas->boxComponentFromBox(made))
                c->showAutocompletion();
    }
    if (boxes)
        sysmem_freeptr(boxes);
    jpatchercontroller_setkeepnewobjects(controller, 0);
    jpatcher_endlognewobjects(x->patcher);
    return made;
}

long patcherview_explorer(t_patcherview* x, double px, double py)
{
    bool boxspace = x->patcher && jpatcher_is_box_namespace(x->patcher);
    if (g_explorer_createobjectbox || !boxspace) {
        if (px == 0 && py == 0) {
            t_rect r{0, 0, 0, 0};
            patcherview_getvisiblecanvasrect(x, &r);
            px = r.x + r.width / 2;
            py = r.y + r.height / 2;
        }
        t_object* made = patcherview_inserttextobj_autocomplete(x, 0, nullptr, t_pt{px, py}, 0);
        if (g_explorer_createobjectbox && made)
            set_target(x, made);
    }
    if (!boxspace)
        return 0;
    t_patcherview* serve = x;
    if (x->holder && object_attr_get(x->holder, S("assoc")))
        if (t_patcherview* assoc = patcherview_record(object_attr_getobj(x->holder, S("assoc"))))
            serve = assoc;
    auto* frame = static_cast<PatcherFrameComponent*>(serve->frame);
    // A view without a drawer opens the Explorer in its own window.
    if (!serve->drawercontroller)
        return drawer_showexplorer(&serve->ob, px, py);
    return drawercontroller_objectexplorer(serve->drawercontroller,
                                           frame && frame->isDrawerOpen() ? 1 : 0, px, py);
}

void patcherview_insertboxtext(t_patcherview* x, t_object* box, t_symbol* text)
{
    if (x->canvas && box)
        begin_edit_box(x->canvas, box, text);
}

t_kiv_err patcherview_attrsetexplorertarget(t_patcherview* x, t_object*, long ac, t_atom* av)
{
    set_target(x, ac >= 1 && av && atom_gettype(av) == A_OBJ ? (t_object*)atom_getobj(av)
                                                               : nullptr);
    return 0;
}

// Asks for a message and sends it to the box's object; under the tests'
// dialog suppression nothing is asked and nothing sent.
void patcherview_sendboxmsg(t_patcherview* x, t_object* box)
{
    if (!box || g_kiv_testing_dialogsuppress)
        return;
    char* text = nullptr;
    if (!cocoa_utils_textdialog(str_tr("Send Message to Object"), "", 0, &text) || !text)
        return;
    long ac = 0;
    t_atom* av = nullptr;
    if (atom_setparse(&ac, &av, text) == 0 && ac > 0 && av) {
        t_object* o = jbox_get_object(box);
        if (!o)
            o = box;
        if (atom_gettype(av) == A_SYM)
            typedmess(o, atom_getsym(av), ac - 1, av + 1);
        else
            typedmess(o, gensym(atom_gettype(av) == A_FLOAT ? "float" : "int"), ac, av);
    }
    if (av)
        sysmem_freeptr(av);
    sysmem_freeptr(text);
    (void)x;
}

void patcherview_objectlist(t_patcherview* x, t_object* box)
{
    if (box)
        jbox_objectlist_show(box, &x->ob);
}

// Opens the inspector on the view's selection, or brings it forward.
void patcherview_inspector(t_patcherview* x)
{
    long n = 0;
    t_atom* av = nullptr;
    object_attr_getvalueof(&x->ob, gensym("selectedboxes"), &n, &av);
    if (t_inspectorcontroller* c = inspectorcontroller_setup(&x->ob, n, av, 0))
        inspectorcontroller_vis(c, 0);
    if (av)
        sysmem_freeptr(av);
}

bool patcherview_isboxclass(t_symbol* name)
{
    // Classes that are objects inside an object box live in "box" too: only
    // a user-interface class is a box of its own name.
    t_class* c = name ? class_findbyname(S("box"), name) : nullptr;
    return name == S("newobj") || (c && class_is_ui(c));
}

// Creates a box of the class at the point as one undoable edit, without
// editing its text: a user-interface class by its own name, any other as
// an object box of that text.
t_object* insert_class(t_patcherview* x, t_symbol* name, t_pt pt)
{
    t_object* controller = x->patcher ? jpatcher_get_controller(x->patcher) : nullptr;
    if (!controller)
        return nullptr;
    bool boxclass = patcherview_isboxclass(name);
    t_dictionary* box = boxclass ? dictionary_sprintf("@patching_position %.2f %.2f @kivclass %s",
                                                      pt.x, pt.y, name->name)
                                 : dictionary_sprintf("@patching_position %.2f %.2f @kivclass newobj",
                                                      pt.x, pt.y);
    if (!box)
        return nullptr;
    if (!boxclass)
        dictionary_appendsym(box, S("text"), name);
    t_dictionary* d = dictionary_new();
    dictionary_appenddictionary(d, S("box"), (t_object*)box);
    jpatchercontroller_setkeepnewobjects(controller, 1);
    jpatchercontroller_setpatcherview(controller, &x->ob);
    t_atom a;
    atom_setobj(&a, d);
    jpatchercontroller_newobjects(controller, 81, 1, &a);
    jpatchercontroller_setpatcherview(controller, nullptr);
    object_free(d);
    t_object* made = nullptr;
    long n = 0;
    t_atom* boxes = nullptr;
    if (!jpatcher_getnewobjects(x->patcher, &n, &boxes) && n > 0 && boxes)
        made = (t_object*)atom_getobj(boxes);
    if (boxes)
        sysmem_freeptr(boxes);
    jpatchercontroller_setkeepnewobjects(controller, 0);
    jpatcher_endlognewobjects(x->patcher);
    return made;
}

t_pt visible_centre(t_patcherview* x)
{
    t_rect r{0, 0, 0, 0};
    patcherview_getvisiblecanvasrect(x, &r);
    return t_pt{r.x + r.width / 2, r.y + r.height / 2};
}

// (class name, 1 [, x, y]): the explorer's target box becomes the class in
// its place; without one a new box goes to the point, else to the middle
// of what the view shows.
void patcherview_insertincenter(t_patcherview* x, t_symbol*, long ac, t_atom* av)
{
    if (ac < 1 || atom_gettype(av) != A_SYM || atom_getsym(av) == S(""))
        return;
    t_symbol* name = atom_getsym(av);
    t_pt pt = ac >= 4 ? t_pt{atom_getfloat(av + 2), atom_getfloat(av + 3)} : visible_centre(x);
    if (t_object* target = x->explorertarget) {
        t_rect r{0, 0, 0, 0};
        jbox_get_patching_rect(target, &r);
        pt = t_pt{r.x, r.y};
        if (x->canvas)
            end_edit_boxes(x->canvas);
        set_target(x, nullptr);
        if (t_object* controller = x->patcher ? jpatcher_get_controller(x->patcher) : nullptr) {
            t_atom a;
            atom_setobj(&a, target);
            jpatchercontroller_removeobjects(controller, 1, &a);
        }
    }
    insert_class(x, name, pt);
}

// (drag text): the drag dropped in the middle of what the view shows, when
// the patcher takes it.
void patcherview_dragincenter(t_patcherview* x, t_symbol*, long ac, t_atom* av)
{
    t_jdrag* d = ac >= 1 && atom_gettype(av) == A_SYM ? jdrag_fromstring(atom_getsym(av)->name)
                                                      : nullptr;
    if (!d || !x->patcher)
        return;
    jdrag_clearactions(d);
    if (!object_method(x->patcher, S("acceptsdrag"), d, &x->ob))
        return;
    t_pt pt = visible_centre(x);
    jdrag_process_drop(d, x->patcher, &x->ob, nullptr, pt.x, pt.y);
}

void patcherview_addinsertmessages(t_class* c)
{
    class_addmethod(c, (method)patcherview_insertincenter, "insertincenter", A_GIMME, 0);
    class_addmethod(c, (method)patcherview_dragincenter, "dragincenter", A_GIMME, 0);
    class_addmethod(c, (method)patcherview_inspector, "inspector", 0);
    class_addmethod(c, (method)patcherview_insertboxtext, "insertboxtext", A_CANT, 0);
    class_addmethod(c, (method)patcherview_sendboxmsg, "sendboxmsg", A_CANT, 0);
    class_addmethod(c, (method)patcherview_objectlist, "objectlist", A_CANT, 0);
    class_addmethod(c, (method)patcherview_showtarget, "showtarget", A_CANT, 0);
    // Prototypes are not kept in this edition.
    for (const char* name :
         {"saveboxprototype", "listprototypes", "listboxprototype", "applyboxprototype"})
        class_addmethod(c, (method)patcherview_nothing4, name, A_CANT, 0);
}

}  // extern "C"

void objectinsert_showpalette(PatcherComponent* canvas, const juce::MouseEvent& e)
{
    if (!canvas->view)
        return;
    // The event's own fractions, not whole pixels: a zoomed view places the
    // box between them.
    juce::Point<float> world = e.getEventRelativeTo(canvas->getWorld()).position;
    double x = 0, y = 0;
    canvas->worldToCanvas(world.x, world.y, &x, &y);
    if (canvas->view->gridsnap && canvas->patcher)
        jpatcher_snappointtogrid(canvas->patcher, &x, &y);
    patcherview_explorer(canvas->view, x, y);
}
