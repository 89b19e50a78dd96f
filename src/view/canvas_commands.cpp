// canvas_commands.cpp: the editing commands of a canvas and the view's
// command table. Each command turns the selection into calls on the
// patcher's editing controller, which makes them undoable edits; in a locked
// view the box holding the keyboard focus takes them instead.

#include <cmath>
#include <unordered_set>
#include <vector>

#include "kernel/msg_stack_internal.h"
#include "kiv/application.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/attr_attrs.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jpatcher_sets.h"
#include "kiv/jpatchercontroller.h"
#include "kiv/objects.h"
#include "kiv/post.h"
#include "kiv/symbols.h"
#include "loader/loader_internal.h"
#include "patcher/clipboard_internal.h"
#include "patcher/patcher_internal.h"
#include "view/patcher_component.h"
#include "view/textfield_component.h"
#include "view/textfield_editor.h"

extern "C" void jpatcher_setoffset(t_object* p, double dx, double dy);

namespace {

// Symbols are unique per string, which is why commands below can be compared by pointer.
t_symbol* S(const char* s) { return gensym(s); }

t_object* object_of(BoxComponent* bc) { return jbox_get_object(bc->getObject()); }

// The selected boxes (or cords) as an owned atom array; empty when none.
struct Selected {
    long count = 0;
    t_atom* atoms = nullptr;
    Selected(SelectedComponentSet& set)
    {
        // A non-zero result counts as failure and is treated like an empty selection.
        if (set.getSelectedObjects(&count, &atoms, 0, 0))
            count = 0;
    }
    ~Selected()
    {
        if (atoms)
            sysmem_freeptr(atoms);
    }
    // A copy would free the same array twice.
    Selected(const Selected&) = delete;
    Selected& operator=(const Selected&) = delete;
};

// The controller's edits place their results in this view while it runs.
struct ControllerView {
    t_object* controller;
    ControllerView(t_object* c, t_patcherview* view) : controller(c)
    {
        // Set for the lifetime of this object and cleared in the destructor, so the controller
        // does not keep pointing at a view after the edit.
        jpatchercontroller_setpatcherview(controller, view ? &view->ob : nullptr);
    }
    ~ControllerView() { jpatchercontroller_setpatcherview(controller, nullptr); }
};

// Locked, an edit command is the focused box's own business.
bool send_to_focused_box(PatcherComponent* c, const char* selector)
{
    // The result tells the caller whether to stop, not whether a box took the command: locked
    // gives true even if no box has the focus or its object lacks the method.
    if (!c->getLocked())
        return false;
    if (BoxComponent* bc = c->getFocusedBox())
        if (t_object* o = object_of(bc))
            if (zgetfn(o, S(selector)))
                object_method(o, S(selector), c->view ? &c->view->ob : nullptr);
    return true;
}

// The editor of the box whose text is being edited here, or null.
TextfieldTextEditor* edit_box_editor(const PatcherComponent* c)
{
    BoxComponent* bc = c->getCurrentEditBox();
    TextfieldComponent* tf = bc ? bc->getTextfieldComponent() : nullptr;
    return tf ? tf->getEditor() : nullptr;
}

}  // namespace

BoxComponent* PatcherComponent::getFocusedBox() const
{
    // The argument includes child components, so a box counts as focused when an editor inside it
    // has the keyboard.
    for (BoxComponent* bc : boxes_)
        if (bc->hasKeyboardFocus(true))
            return bc;
    return nullptr;
}

// The edited text comes first, then the focused box of a locked view, then the selection. The
// other editing commands, except duplicate, keep the same order.
void PatcherComponent::menu_cut()
{
    if (TextfieldTextEditor* ed = edit_box_editor(this)) {
        ed->menuCut();
        return;
    }
    // The box is asked before the controller is tested, so a locked view without a controller
    // still passes the command on.
    if (send_to_focused_box(this, "bcut") || !controller)
        return;
    // The list is a copy taken now, so it stays the same while the edit changes the selection. An
    // empty one makes no edit.
    Selected boxes(boxSelection);
    if (boxes.count)
        jpatchercontroller_cutboxes(controller, boxes.count, boxes.atoms);
}

void PatcherComponent::menu_copy(bool compressed)
{
    if (TextfieldTextEditor* ed = edit_box_editor(this)) {
        ed->menuCopy();
        return;
    }
    if (send_to_focused_box(this, "bcopy") || !controller)
        return;
    Selected boxes(boxSelection);
    // The compressed form applies to boxes alone; edited text and focused boxes copy the same way
    // for both commands.
    if (boxes.count)
        jpatchercontroller_copyboxes(controller, boxes.count, boxes.atoms, compressed ? 1 : 0);
}

void PatcherComponent::menu_paste()
{
    if (TextfieldTextEditor* ed = edit_box_editor(this)) {
        ed->menuPaste();
        return;
    }
    if (send_to_focused_box(this, "bpaste") || !controller)
        return;
    // Cords selected earlier would otherwise remain selected beside the pasted boxes, and a
    // following delete would take them too.
    lineSelection.deselectAll();
    ControllerView cv(controller, view);
    jpatchercontroller_paste(controller);
}

void PatcherComponent::menu_clear()
{
    if (TextfieldTextEditor* ed = edit_box_editor(this)) {
        ed->menuClear();
        return;
    }
    // The controller is not tested here, because deleteSelection does so itself.
    if (send_to_focused_box(this, "bclear"))
        return;
    deleteSelection();
}

void PatcherComponent::deleteSelection()
{
    if (!controller)
        return;
    // Both lists are taken before anything is removed, so removing the boxes cannot disturb the
    // list of cords.
    Selected boxes(boxSelection);
    Selected lines(lineSelection);
    // A cord to a removed box goes with it: naming it afterwards would name
    // a freed cord.
    std::unordered_set<t_object*> going;
    for (long i = 0; i < boxes.count; i++)
        going.insert((t_object*)atom_getobj(boxes.atoms + i));
    std::vector<t_atom> kept;
    // With boxes A and B selected and the cords A-C and C-D, A-C is dropped here and leaves with
    // A; only C-D is removed by name.
    for (long i = 0; i < lines.count; i++) {
        t_object* line = (t_object*)atom_getobj(lines.atoms + i);
        if (!going.count(jpatchline_get_box1(line)) && !going.count(jpatchline_get_box2(line)))
            kept.push_back(lines.atoms[i]);
    }
    // A mixed selection takes two calls, and the transaction joins them into one edit. It must be
    // closed on the same condition that opened it.
    bool both = boxes.count > 0 && lines.count > 0;
    if (both)
        jpatchercontroller_begintransaction_localized(controller, S("delete"));
    if (boxes.count)
        jpatchercontroller_removeobjects(controller, boxes.count, boxes.atoms);
    if (!kept.empty())
        jpatchercontroller_removelines(controller, (long)kept.size(), kept.data());
    if (both)
        jpatchercontroller_endtransaction(controller);
}

void PatcherComponent::menu_dup()
{
    // Unlike cut or copy, duplicate is not offered to the focused box of a locked view.
    if (getLocked() || !controller)
        return;
    // The edited box is duplicated with its new text.
    if (getCurrentEditBox()) {
        // Ending the edit can run code that takes this canvas away, so the guard is tested before
        // any member is used again.
        juce::Component::SafePointer<PatcherComponent> guard(this);
        BoxComponent* edited = endEditBox();
        if (!guard)
            return;
        // The box just edited joins the selection, so it is part of the list taken below.
        if (edited)
            boxSelection.addToSelection(edited);
    }
    Selected boxes(boxSelection);
    if (!boxes.count)
        return;
    t_rect span{0, 0, 0, 0};
    // Measured before duplicating, while the selection is still the originals.
    jpatcher_boxspan(patcher, view ? &view->ob : nullptr, boxes.count, boxes.atoms, &span);
    {
        ControllerView cv(controller, view);
        // NaN compares unequal to 0 and so counts as remembered.
        if (dupMemory.width != 0 || dupMemory.height != 0) {
            // Repeats the step the user made with the last copies: originals at (100, 100) whose
            // copies were dragged to (130, 150) give an offset of (30, 50) for the next ones.
            jpatcher_setoffset(patcher, span.x - dupMemory.x, span.y - dupMemory.y);
            jpatchercontroller_disableoffset(controller, 1);
        }
        lineSelection.deselectAll();
        jpatchercontroller_duplicateboxes(controller, boxes.count, boxes.atoms);
    }
    // Switched back on every path, so a later paste is not left with the offset disabled.
    jpatchercontroller_disableoffset(controller, 0);
    // After the copies became the selection, which emptied the memory.
    dupMemory = span;
}

void PatcherComponent::menu_reference()
{
    // The boxes are collected before any call, since opening a reference could change the
    // selection being walked.
    std::vector<t_object*> selected;
    for (int i = 0; i < boxSelection.getNumSelected(); i++)
        selected.push_back(boxSelection.getSelectedItem(i)->getObject());
    for (t_object* box : selected)
        if (t_object* o = jbox_get_object(box))
            if (zgetfn(o, S("reference")))
                object_method(o, S("reference"));
    // Any selection ends the command here, even when none of its objects has a reference method.
    if (!selected.empty())
        return;
    // Nothing selected: the page of what is being typed.
    BoxComponent* bc = getCurrentEditBox();
    TextfieldComponent* tf = bc ? bc->getTextfieldComponent() : nullptr;
    t_object* field = tf ? tf->textfield() : nullptr;
    const char* text = field ? (const char*)object_method(field, S("getptr")) : nullptr;
    if (text && *text)
        classname_openrefpage(gensym(text));
}

// ---- the view's command table ----

namespace {

// The serial number at which the transaction message was last posted; it limits the message to one
// per number.
long s_lastupdatecommand_serialno = 0;

bool in_trace_loop() { return g_msg_debug.intraceloop.load(std::memory_order_relaxed) != 0; }

// Null for an unknown view as well as for one without a canvas, so the handlers below turn into
// no-ops.
PatcherComponent* canvas_of(t_object* view)
{
    t_patcherview* x = patcherview_record(view);
    return x ? x->canvas : nullptr;
}

long clipboard_types() { return jclipboard_datatypes(); }

}  // namespace

extern "C" {

long patcherview_checklockedmenu(t_object* view, t_symbol* command);

// The one place where a command's receiver is chosen: both patcherview_command and
// patcherview_updatecommand ask here, and the answer is the view itself.
t_object* patcherview_targetforcommand(t_object* view, t_symbol*) { return view; }

// Returns 0 whether or not anything was cut. The enabler is not consulted again; menu_cut does its
// own checks.
long patcherview_cut(t_object* view, t_symbol*, long, t_atom*, t_atom*)
{
    if (PatcherComponent* c = canvas_of(view))
        c->menu_cut();
    return 0;
}

long patcherview_copy(t_object* view, t_symbol*, long, t_atom*, t_atom*)
{
    if (PatcherComponent* c = canvas_of(view))
        c->menu_copy(false);
    return 0;
}

long patcherview_copycompressed(t_object* view, t_symbol*, long, t_atom*, t_atom*)
{
    if (PatcherComponent* c = canvas_of(view))
        c->menu_copy(true);
    return 0;
}

long patcherview_paste(t_object* view, t_symbol*, long, t_atom*, t_atom*)
{
    if (PatcherComponent* c = canvas_of(view))
        c->menu_paste();
    return 0;
}

long patcherview_clear(t_object* view, t_symbol*, long, t_atom*, t_atom*)
{
    if (PatcherComponent* c = canvas_of(view))
        c->menu_clear();
    return 0;
}

long patcherview_dup(t_object* view, t_symbol*, long, t_atom*, t_atom*)
{
    if (PatcherComponent* c = canvas_of(view))
        c->menu_dup();
    return 0;
}

// Shared by copy, compressed copy, cut and duplicate. The command symbol matters while text is
// edited or the view is locked; otherwise the selection decides.
long patcherview_copy_enable(t_object* view, t_symbol* command)
{
    PatcherComponent* c = canvas_of(view);
    if (!c)
        return 0;
    if (BoxComponent* bc = c->getCurrentEditBox()) {
        // Possible without a text selection, because menu_dup ends the edit and duplicates the
        // whole box.
        if (command == S("dup"))
            return 1;
        TextfieldComponent* tf = bc->getTextfieldComponent();
        return tf && tf->canCutOrCopy() ? 1 : 0;
    }
    // Copy and cut are put to the focused box under its own method names. Other commands, such as
    // duplicate, are disabled in a locked view.
    if (c->getLocked()) {
        if (command == S("copy"))
            return patcherview_checklockedmenu(view, S("bcopy"));
        if (command == S("cut"))
            return patcherview_checklockedmenu(view, S("bcut"));
        return 0;
    }
    // A count used as a truth value: anything above 0 enables the command.
    return c->boxSelection.getNumSelected();
}

long patcherview_cut_enable(t_object* view, t_symbol*)
{
    // Cutting while the debugger holds the main thread would free what it shows.
    return in_trace_loop() ? 0 : patcherview_copy_enable(view, S("cut"));
}

long patcherview_dup_enable(t_object* view, t_symbol*)
{
    // Passes the name itself instead of the caller's symbol, so the answer does not depend on what
    // was handed in.
    return patcherview_copy_enable(view, S("dup"));
}

long patcherview_paste_enable(t_object* view, t_symbol*)
{
    PatcherComponent* c = canvas_of(view);
    if (!c)
        return 0;
    // Text pastes into the edited text; a patcher on the clipboard would
    // paste as boxes, which typing cannot take.
    if (c->getCurrentEditBox()) {
        long types = clipboard_types();
        // Types 1 or 3 allow pasting into the text; 5 does not, because bit 4 is set, and 2 does
        // not, because bit 1 is missing.
        return (types & 1) && !(types & 4) ? 1 : 0;
    }
    if (c->getLocked())
        return patcherview_checklockedmenu(view, S("bpaste"));
    // Compressed patcher text alone does not paste as boxes.
    return (clipboard_types() & (2 | 4)) ? 1 : 0;
}

long patcherview_clear_enable(t_object* view, t_symbol*)
{
    PatcherComponent* c = canvas_of(view);
    // Blocked in the debugger's loop like cutting, since clearing removes objects too.
    if (!c || in_trace_loop())
        return 0;
    if (c->getCurrentEditBox())
        return 1;
    if (c->getLocked())
        return patcherview_checklockedmenu(view, S("bclear"));
    // Selected cords count here, unlike for copy and cut, since deleteSelection removes them as
    // well.
    return c->boxSelection.getNumSelected() + c->lineSelection.getNumSelected() > 0 ? 1 : 0;
}

// Undo and redo go to the editing controller of the view's patcher.
t_object* controller_of(t_object* view)
{
    // Null for an unknown view, a view without a patcher or a patcher without a controller; undo
    // and redo then do nothing and are disabled.
    t_patcherview* x = patcherview_record(view);
    return x && x->patcher ? jpatcher_get_controller(x->patcher) : nullptr;
}

long patcherview_undo(t_object* view, t_symbol*, long, t_atom*, t_atom*)
{
    if (t_object* controller = controller_of(view))
        jpatchercontroller_undo(controller);
    return 0;
}

long patcherview_redo(t_object* view, t_symbol*, long, t_atom*, t_atom*)
{
    if (t_object* controller = controller_of(view))
        jpatchercontroller_redo(controller);
    return 0;
}

long patcherview_undo_enable(t_object* view, t_symbol*)
{
    t_object* controller = controller_of(view);
    // Neither undo nor redo is offered in the debugger's loop, as both can remove or rebuild
    // objects.
    return controller && !in_trace_loop() ? jpatchercontroller_canundo(controller) : 0;
}

long patcherview_redo_enable(t_object* view, t_symbol*)
{
    t_object* controller = controller_of(view);
    return controller && !in_trace_loop() ? jpatchercontroller_canredo(controller) : 0;
}

long patcherview_dependencies(t_object* view, t_symbol*, long, t_atom*, t_atom*)
{
    if (t_patcherview* x = patcherview_record(view))
        dependencies_show(x->patcher);
    return 0;
}

long patcherview_enable_always(t_object*, t_symbol*) { return 1; }

// Offers a command to the view's owner first and, unless the owner claims it, to the handler
// registered for the view's class.
long patcherview_command(t_object* view, t_symbol* s, long ac, t_atom* av, t_atom*)
{
    t_object* target = patcherview_targetforcommand(view, s);
    t_patcherview* x = patcherview_record(target);
    if (!x || !s)
        return 0;
    // An undo may take away the box a cord being drawn starts from: the
    // cord is given up first.
    if (s == S("undo") && x->canvas && x->canvas->hasPendingLines())
        cordedit_abandon(x->canvas);
    t_atom rv;
    // Starts at 0, so an owner that leaves the result untouched has not claimed the command.
    atom_setlong(&rv, 0);
    if (t_object* owner = x->owner)
        if (zgetfn(owner, s)) {
            // Tells the owner which view the command came from. It is cleared right after the
            // call, so the owner does not keep a view that may go away.
            object_attr_setobj(owner, S("activeview"), target);
            t_kiv_err err = object_method_typed(owner, s, ac, av, &rv);
            object_attr_setobj(owner, S("activeview"), nullptr);
            // Only an integer other than 0 without an error ends the command here. An owner
            // returning 0 or some other type has merely watched, and the view still acts.
            if (!err && atom_gettype(&rv) == A_LONG && atom_getlong(&rv))
                return (long)atom_getlong(&rv);
        }
    return (long)object_handlecommand(target, s, ac, av, &rv);
}

// Fits patcherview_command to the argument list of a message method, which has no place for a
// result.
long patcherview_command_gimme(t_object* view, t_symbol* s, long ac, t_atom* av)
{
    return patcherview_command(view, s, ac, av, nullptr);
}

// Answers whether a command is available now. As with execution, the owner is asked before the
// view's own enablers.
long patcherview_updatecommand(t_object* view, t_symbol* command)
{
    t_object* target = patcherview_targetforcommand(view, command);
    t_patcherview* x = patcherview_record(target);
    if (!x || !command)
        return 0;
    t_object* controller = x->patcher ? jpatcher_get_controller(x->patcher) : nullptr;
    // Inside an open transaction the patcher is half edited, so every command is reported as
    // disabled.
    if (controller && jpatchercontroller_toptransaction(controller)) {
        long now = serialno();
        // Menus may ask about many commands in a row; comparing serial numbers keeps them from
        // posting the same message each time.
        if (now != s_lastupdatecommand_serialno) {
            cpost("patcherview_updatecommand: called while inside a transaction\n");
            s_lastupdatecommand_serialno = now;
        }
        return 0;
    }
    t_object* owner = x->owner;
    if (owner && zgetfn(owner, S("updatecommand"))) {
        long handled = 0;
        object_attr_setobj(owner, S("activeview"), target);
        // The owner answers through the flag, not the result alone, so it can also claim a command
        // and report it disabled: handled 1 with result 0.
        long result = (long)(t_atom_long)object_method(owner, S("updatecommand"), command, &handled);
        object_attr_setobj(owner, S("activeview"), nullptr);
        if (handled)
            return result;
    }
    // Looks up the enabler that patcherview_addcommands registered with the command's name.
    return object_commandenabled(target, command);
}

long patcherview_triggerreference(t_object* view)
{
    if (PatcherComponent* c = canvas_of(view))
        c->menu_reference();
    return 0;
}

void patcherview_addcommand(t_class* c, method handler, method enabler, const char* name, long)
{
    // Every command gets patcherview_command as its common entry, so the owner has its chance
    // before the specific handler. The last parameter is not used.
    class_addcommand(c, handler, enabler, (method)patcherview_command, name);
}

// The table ties each name to its handler and enabler. Both copy commands share an enabler, and
// clearing goes by the name "clr", which is also what an owner must implement to take it over.
void patcherview_addcommands(t_class* c)
{
    patcherview_addcommand(c, (method)patcherview_cut, (method)patcherview_cut_enable,
                           "cut", 0);
    patcherview_addcommand(c, (method)patcherview_copy, (method)patcherview_copy_enable, "copy",
                           0);
    patcherview_addcommand(c, (method)patcherview_copycompressed,
                           (method)patcherview_copy_enable, "copycompressed", 0);
    patcherview_addcommand(c, (method)patcherview_paste, (method)patcherview_paste_enable,
                           "paste", 0);
    patcherview_addcommand(c, (method)patcherview_clear, (method)patcherview_clear_enable, "clr",
                           0);
    patcherview_addcommand(c, (method)patcherview_dup, (method)patcherview_dup_enable, "dup", 0);
    patcherview_addcommand(c, (method)patcherview_undo, (method)patcherview_undo_enable, "undo",
                           0);
    patcherview_addcommand(c, (method)patcherview_redo, (method)patcherview_redo_enable, "redo",
                           0);
    // Showing dependencies changes nothing in the patcher, so it needs neither a selection nor an
    // unlocked view.
    patcherview_addcommand(c, (method)patcherview_dependencies,
                           (method)patcherview_enable_always, "dependencies", 0);
    class_addmethod(c, (method)patcherview_command_gimme, "command", A_GIMME, 0);
    // Messages without a method of their own arrive here with their name as the symbol, so a
    // command can be sent to the view by name.
    class_addmethod(c, (method)patcherview_command_gimme, "anything", A_GIMME, 0);
    // A_CANT keeps these two from being called by messages; C code reaches them with untyped
    // arguments.
    class_addmethod(c, (method)patcherview_updatecommand, "updatecommand", A_CANT, 0);
    class_addmethod(c, (method)patcherview_triggerreference, "triggerreference", A_CANT, 0);
}

}  // extern "C"
