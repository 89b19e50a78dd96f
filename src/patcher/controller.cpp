// controller.cpp: the editing controller: transactions, the recording of
// reverse commands, and the edits of attributes, rectangles, stacking,
// cords, box removal and creation, and typed text. Undo replays recorded
// messages to the controller itself, so every reverse record is one of the
// edit messages here, and replaying it records the reverse again for redo.
// Records name boxes and cords by moniker or id, never by pointer: a box
// that is removed and made again is another object.

#include "patcher/controller_internal.h"

#include <cstring>
#include <string>
#include <vector>

#include "kernel/msg_stack_internal.h"
#include "kiv/dictionary.h"
#include "kiv/eventcontext.h"
#include "kiv/inlets.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_sets.h"
#include "kiv/jpatchline.h"
#include "kiv/memory.h"
#include "kiv/menus.h"
#include "kiv/object_attributes.h"
#include "kiv/post.h"
#include "kiv/string_object.h"
#include "kiv/translation.h"
#include "patcher/clipboard_internal.h"
#include "patcher/patcher_internal.h"
#include "patcher/patcher_sets_internal.h"
#include "patcher/patcher_syms.h"

namespace {

typedef t_jpatchercontroller t_ctl;

t_symbol* S(const char* s) { return gensym(s); }

t_ctl* ctl(t_object* c) { return jpatchercontroller_record(c); }

t_object* group_object(t_jundo_commandgroup* g) { return g ? &g->ob : nullptr; }

t_jundo_commandgroup* as_group(t_object* g) { return reinterpret_cast<t_jundo_commandgroup*>(g); }

// The moniker is a dictionary held in an object atom. Once the atom is in a record the record owns
// it, so call this afresh for each record instead of sharing one atom between two.
t_atom moniker_atom(t_ctl* x, t_object* thing)
{
    t_atom a;
    atom_setobj(&a, jpatcher_monikerforobject(x->patcher, thing));
    return a;
}

// Gives null when the atom names nothing in this patcher. Callers that loop over several boxes
// skip such an entry and go on with the rest.
t_object* resolve(t_ctl* x, t_atom* a) { return jpatcher_boxfromatom(x->patcher, a); }

bool transaction_open(t_ctl* x) { return x->transactions && linklist_getsize(x->transactions) > 0; }

t_symbol* box_id(t_object* box) { return box ? reinterpret_cast<t_jbox*>(box)->id : nullptr; }

// A null array counts as holding no object, so callers that need actual values must test the
// pointer as well.
bool holds_object(long n, const t_atom* values)
{
    for (long i = 0; values && i < n; i++)
        if (values[i].type == A_OBJ)
            return true;
    return false;
}

// ---- naming transactions ----

std::string command_label(t_symbol* command)
{
    // An unknown command and a command without a label both give an empty string, so the
    // transaction name built from it is never null.
    t_object* c = command ? jcommand_lookup(command) : nullptr;
    if (!c)
        return std::string();
    t_symbol* label = object_attr_getsym(c, S("label"));
    return label && label->name ? label->name : std::string();
}

}  // namespace

extern "C" {

// Accepts an object only if its class name is the controller's. Symbols are unique per string, so
// comparing pointers is enough. Null and objects of other classes give null, which lets the entry
// points reject a bad handle before they touch any field.
t_jpatchercontroller* jpatchercontroller_record(t_object* c)
{
    static t_symbol* const name = gensym("jpatchercontroller");
    return c && object_classname(c) == name ? reinterpret_cast<t_ctl*>(c) : nullptr;
}

// Index 0 is the innermost transaction, because new groups are inserted at the head of the list.
// Null means that no transaction is open.
t_jundo_commandgroup* jpatchercontroller_topgroup(t_jpatchercontroller* x)
{
    if (!x || !transaction_open(x))
        return nullptr;
    return static_cast<t_jundo_commandgroup*>(linklist_getindex(x->transactions, 0));
}

// True only while an undo or a redo is running its records through the controller.
long jpatchercontroller_replaying(t_jpatchercontroller* x)
{
    return x && x->undo && (x->undo->insideundo || x->undo->insideredo) ? 1 : 0;
}

// Without a view the patching rectangle is the one used.
t_symbol* jpatchercontroller_rectattr(t_object* view)
{
    return view && object_attr_getlong(view, S("presentation")) ? ps_presentation_rect
                                                                 : ps_patching_rect;
}

// Adds one reverse command to a group. A finished inner transaction is pushed onto its outer group
// with the same call, so a group can hold both single commands and whole groups.
t_kiv_err jpatchercontroller_pushcommand(t_object* group, const char* name, t_symbol* message,
                                         long argc, t_atom* argv)
{
    if (!group)
        return -1;
    t_jundo_command* c = jundo_command_new(name, message, argc, argv);
    if (!c)
        return -1;
    return jundo_commandgroup_push(as_group(group), &c->ob);
}

// Compares the serial number on top of the undo stack with the one stored when the patcher was
// last marked clean. If that was 12, a new entry 13 on top makes the patcher dirty, and having 12
// on top again makes it clean without a save.
long jpatchercontroller_isdirty(t_object* c)
{
    t_ctl* x = ctl(c);
    if (!x)
        return 0;
    return jundo_topserialnumber(x->undo, 0) != x->cleanserial ? 1 : 0;
}

void jpatchercontroller_markclean(t_object* c)
{
    if (t_ctl* x = ctl(c))
        x->cleanserial = jundo_topserialnumber(x->undo, 0);
}

void jpatchercontroller_markdirty(t_object* c)
{
    // With -1 stored, going back through the undo history does not make the patcher clean, as long
    // as no entry carries that serial. A later markclean stores a real serial again.
    if (t_ctl* x = ctl(c))
        x->cleanserial = -1;
}

// ---- transactions ----

KIV_API t_kiv_err jpatchercontroller_begintransaction(t_object* c, const char* name)
{
    t_ctl* x = ctl(c);
    if (!x || !x->transactions)
        return -1;
    // Must be read before the insertion below, after which a transaction is open in any case. It
    // limits the begin notification to the outermost transaction.
    bool wasopen = transaction_open(x);
    t_jundo_commandgroup* g = jundo_commandgroup_new(name);
    if (!g)
        return -1;
    // Inserting at the head makes the new group innermost, so whatever is recorded next goes into
    // it until it is ended, cancelled or popped.
    linklist_insertindex(x->transactions, g, 0);
    if (!wasopen)
        jpatcher_notifybegintransaction(x->patcher, x->view);
    return 0;
}

KIV_API t_kiv_err jpatchercontroller_begintransaction_localized(t_object* c, t_symbol* key)
{
    // Stays null if the lookup finds no text for the key, and the transaction then starts with an
    // empty name.
    const char* text = nullptr;
    localize_lookupstring(S("transactions"), key, &text);
    return jpatchercontroller_begintransaction(c, text ? text : "");
}

KIV_API t_kiv_err jpatchercontroller_begintransaction_command(t_object* c, t_symbol* command)
{
    return jpatchercontroller_begintransaction(c, command_label(command).c_str());
}

KIV_API t_kiv_err jpatchercontroller_begintransaction_submenu_command(t_object* c, t_symbol* menu,
                                                                      t_symbol* command)
{
    // Joins the menu's title and the command's label, so a title "Align" and a label "Left" give
    // "Align Left". A menu or command that cannot be found adds nothing.
    std::string name;
    if (t_object* m = menu ? jmenu_lookup(menu) : nullptr) {
        t_symbol* title = object_attr_getsym(m, S("title"));
        if (title && title->name)
            name = title->name;
    }
    if (command && jcommand_lookup(command))
        name += " " + command_label(command);
    if (name.size() > 2047)
        name.resize(2047);
    return jpatchercontroller_begintransaction(c, name.c_str());
}

// Closes the innermost transaction. Its group goes one of three ways: freed if empty, pushed into
// the enclosing group if there is one, or pushed onto the undo stack as a single step.
KIV_API t_kiv_err jpatchercontroller_endtransaction(t_object* c)
{
    t_ctl* x = ctl(c);
    t_jundo_commandgroup* g = jpatchercontroller_topgroup(x);
    if (!g)
        return -1;
    // Takes the group off the list without freeing it, since it is still needed. From here on the
    // top group is the enclosing transaction, which the test for an outer group below depends on.
    linklist_chuckindex(x->transactions, 0);
    // An edit that recorded nothing leaves no step in the undo history, so callers may open a
    // transaction before they know whether anything will change.
    if (!jundo_commandgroup_getsize(g)) {
        object_free(g);
        return 0;
    }
    // A nested group becomes one entry of the enclosing group, so undoing the outer step undoes
    // the inner one with it. The dirty state and the end notification wait for the outermost end.
    if (t_jundo_commandgroup* outer = jpatchercontroller_topgroup(x))
        return jundo_commandgroup_push(outer, &g->ob);
    // On success the undo object holds the group. On failure it is still ours and is freed here,
    // and the error goes back to the caller after the patcher has been updated.
    t_kiv_err err = jundo_pushcommand(x->undo, jundo_getcurrentcontext(x->undo), g);
    if (err)
        object_free(g);
    jpatcher_updatedirty(x->patcher);
    jpatcher_notifyendtransaction(x->patcher, x->view);
    return err;
}

// Takes back what the innermost transaction has done so far by running its reverse commands on
// this controller, then drops the group so that nothing reaches the undo stack.
KIV_API t_kiv_err jpatchercontroller_canceltransaction(t_object* c)
{
    t_ctl* x = ctl(c);
    t_jundo_commandgroup* g = jpatchercontroller_topgroup(x);
    if (!g)
        return -1;
    // What the reverse commands record goes into this group, which is
    // still innermost, and is freed with it; the run covers only what was
    // there when the cancel began.
    jundo_commandgroup_execute(g, c);
    // Taken out by pointer and not by index, so it is this group that goes even if the run changed
    // the list. It must leave the list before it is freed, or the list would keep a dangling
    // pointer.
    linklist_chuckobject(x->transactions, g);
    object_free(g);
    return 0;
}

// Makes an existing group the innermost transaction again, without a begin notification. With
// poptransaction it lets a caller set an open transaction aside and resume it later.
KIV_API t_kiv_err jpatchercontroller_pushtransaction(t_object* c, t_object* group)
{
    t_ctl* x = ctl(c);
    if (!x || !group)
        return -1;
    linklist_insertindex(x->transactions, group, 0);
    return 0;
}

// Hands over the innermost group without freeing it or pushing it to undo. The caller then holds
// it and has to push it back or free it.
KIV_API t_object* jpatchercontroller_poptransaction(t_object* c)
{
    t_ctl* x = ctl(c);
    t_jundo_commandgroup* g = jpatchercontroller_topgroup(x);
    if (!g)
        return nullptr;
    linklist_chuckindex(x->transactions, 0);
    return &g->ob;
}

// This is the group to pass to the save functions below. It stays in the transaction list, so the
// caller must not free it.
KIV_API t_object* jpatchercontroller_toptransaction(t_object* c)
{
    return group_object(jpatchercontroller_topgroup(ctl(c)));
}

KIV_API long jpatchercontroller_toptransactioncount(t_object* c)
{
    return jundo_commandgroup_getsize(jpatchercontroller_topgroup(ctl(c)));
}

// ---- undo ----

KIV_API t_kiv_err jpatchercontroller_undo(t_object* c)
{
    t_ctl* x = ctl(c);
    if (!x)
        return -1;
    // Replaying sends edit messages back to this controller, so the edit functions are entered
    // again before this call returns.
    t_kiv_err err = jundo_undo(x->undo);
    // The top serial number has moved, so the dirty state has to be worked out again, even if the
    // undo reported an error.
    jpatcher_updatedirty(x->patcher);
    return err;
}

KIV_API t_kiv_err jpatchercontroller_redo(t_object* c)
{
    t_ctl* x = ctl(c);
    if (!x)
        return -1;
    t_kiv_err err = jundo_redo(x->undo);
    jpatcher_updatedirty(x->patcher);
    return err;
}

KIV_API long jpatchercontroller_canundo(t_object* c)
{
    t_ctl* x = ctl(c);
    return x ? jundo_canundo(x->undo) : 0;
}

KIV_API long jpatchercontroller_canredo(t_object* c)
{
    t_ctl* x = ctl(c);
    return x ? jundo_canredo(x->undo) : 0;
}

KIV_API const char* jpatchercontroller_topundoname(t_object* c)
{
    t_ctl* x = ctl(c);
    // The second argument selects the stack: 0 for undo, 1 for redo.
    return x ? jundo_topname(x->undo, 0) : nullptr;
}

KIV_API const char* jpatchercontroller_topredoname(t_object* c)
{
    t_ctl* x = ctl(c);
    return x ? jundo_topname(x->undo, 1) : nullptr;
}

KIV_API long jpatchercontroller_topserialnumber(t_object* c)
{
    t_ctl* x = ctl(c);
    return x ? jundo_topserialnumber(x->undo, 0) : 0;
}

// Writes the undo history into a dictionary and places that on the clipboard. The dictionary stays
// this function's own throughout and is freed at the end, whether or not a clipboard could be
// made.
KIV_API void jpatchercontroller_copyjundo(t_object* c)
{
    t_ctl* x = ctl(c);
    if (!x || !x->undo)
        return;
    t_dictionary* d = dictionary_new();
    if (!d)
        return;
    jundo_appendtodictionary(x->undo, d);
    if (t_clipboard* clip = clipboard_new()) {
        clipboard_fromdictionary(clip, d);
        object_free(clip);
    }
    object_free(d);
}

// ---- settings and lookups ----

KIV_API void jpatchercontroller_setpatcherview(t_object* c, t_object* view)
{
    // Keeps the bare pointer, which is later passed along with the begin and end notifications.
    // Set it anew when the view changes or goes away.
    if (t_ctl* x = ctl(c))
        x->view = view;
}

KIV_API void jpatchercontroller_setautoeditnextbox(t_object* c)
{
    if (t_ctl* x = ctl(c))
        x->autoeditnextbox = 1;
}

KIV_API void jpatchercontroller_setkeepnewobjects(t_object* c, long flag)
{
    if (t_ctl* x = ctl(c))
        x->keepnewobjects = flag ? 1 : 0;
}

KIV_API void jpatchercontroller_setprotoname(t_object* c, t_symbol* name)
{
    if (t_ctl* x = ctl(c))
        x->protoname = name;
}

KIV_API void jpatchercontroller_setposition(t_object* c, double px, double py)
{
    if (t_ctl* x = ctl(c)) {
        x->position[0] = px;
        x->position[1] = py;
    }
}

// Returns the previous setting so that a caller can restore it: keep the result of a call with 1,
// do the work, then call again with that result. Nested uses then leave the outer setting as it
// was.
KIV_API long jpatchercontroller_disableoffset(t_object* c, long flag)
{
    t_ctl* x = ctl(c);
    if (!x)
        return 0;
    long was = x->disableoffset;
    x->disableoffset = flag ? 1 : 0;
    return was;
}

KIV_API t_object* jpatchercontroller_boxfromatom(t_object* c, t_atom* a)
{
    t_ctl* x = ctl(c);
    return x ? jpatcher_boxfromatom(x->patcher, a) : nullptr;
}

KIV_API t_dictionary* jpatchercontroller_monikerforobject(t_object* c, t_object* thing)
{
    t_ctl* x = ctl(c);
    return x ? jpatcher_monikerforobject(x->patcher, thing) : nullptr;
}

KIV_API t_object* jpatchercontroller_objectformoniker(t_object* c, t_object* thing)
{
    t_ctl* x = ctl(c);
    return x ? jpatcher_objectformoniker(x->patcher, thing) : nullptr;
}

// ---- recording ----

KIV_API t_kiv_err jpatchercontroller_saveattr(t_object* c, t_object* group, long count,
                                              t_atom* boxes, t_symbol* attr)
{
    // Records the present value of one attribute for each box, so it has to run before the
    // attribute is changed. Cords can be named too, as savelinemidpoints does.
    t_ctl* x = ctl(c);
    if (!x || !group || !boxes || !attr || count <= 0)
        return -1;
    t_kiv_err err = 0;
    for (long i = 0; i < count; i++) {
        t_object* box = resolve(x, boxes + i);
        if (!box)
            continue;
        long n = 0;
        t_atom* values = nullptr;
        // A record owns the objects its atoms hold: a value that is an
        // object stays the attribute's, so it is not recorded.
        if (object_attr_getvalueof(box, attr, &n, &values) || !values || holds_object(n, values)) {
            // The getter may have allocated the array even though its contents are not used, so it
            // is freed before the box is skipped.
            if (values)
                sysmem_freeptr(values);
            continue;
        }
        std::vector<t_atom> atoms;
        atoms.push_back(sym_atom(attr));
        // The count tells the replay where the values end and the moniker begins. An attribute
        // with four values gives seven atoms: the name, 4, the four values and the moniker.
        atoms.push_back(long_atom(n));
        atoms.insert(atoms.end(), values, values + n);
        atoms.push_back(moniker_atom(x, box));
        // The atoms were copied into the vector, so only the array that carried them is released.
        sysmem_freeptr(values);
        err = jpatchercontroller_pushcommand(group, nullptr, S("setattr"), (long)atoms.size(),
                                             atoms.data());
    }
    return err;
}

KIV_API t_kiv_err jpatchercontroller_savepatcherattr(t_object* c, t_object* group, t_symbol* attr)
{
    t_ctl* x = ctl(c);
    if (!x || !group || !attr)
        return -1;
    long n = 0;
    t_atom* values = nullptr;
    // Unlike saveattr, a value that cannot be read or that holds an object still gives a record,
    // with a count of 0 and no values after it.
    if (object_attr_getvalueof(x->patcher, attr, &n, &values) || holds_object(n, values))
        n = 0;
    // No moniker follows the values, because the target is the controller's own patcher.
    std::vector<t_atom> atoms{sym_atom(attr), long_atom(n)};
    if (values && n > 0)
        atoms.insert(atoms.end(), values, values + n);
    if (values)
        sysmem_freeptr(values);
    return jpatchercontroller_pushcommand(group, nullptr, S("setpatcherattr"), (long)atoms.size(),
                                          atoms.data());
}

KIV_API t_kiv_err jpatchercontroller_saveglobalattr(t_object* c, t_object* group, t_symbol* name,
                                                    t_symbol* attr)
{
    t_ctl* x = ctl(c);
    // The target is whatever object is bound to the symbol. The record keeps the symbol and not
    // the object, so a replay acts on the object bound to that name at that time.
    if (!x || !group || !name || !attr || name == S("") || !name->thing)
        return -1;
    long n = 0;
    t_atom* values = nullptr;
    if (object_attr_getvalueof(name->thing, attr, &n, &values) || !values ||
        holds_object(n, values)) {
        if (values)
            sysmem_freeptr(values);
        // An attribute that cannot be recorded is not an error here: the group stays as it was and
        // the caller carries on.
        return 0;
    }
    std::vector<t_atom> atoms{sym_atom(name), sym_atom(attr), long_atom(n)};
    atoms.insert(atoms.end(), values, values + n);
    sysmem_freeptr(values);
    return jpatchercontroller_pushcommand(group, nullptr, S("setglobalattr"), (long)atoms.size(),
                                          atoms.data());
}

KIV_API t_kiv_err jpatchercontroller_savelines(t_object* c, t_object* group, long count,
                                               t_atom* lines)
{
    t_ctl* x = ctl(c);
    if (!x || !group)
        return -1;
    // The array is allocated by the call below and freed here, while the dictionaries in it pass
    // into the record along with their atoms.
    t_atom* dicts = nullptr;
    t_kiv_err err = jpatcher_linestodictionaries(x->patcher, count, lines, &dicts);
    if (err)
        return err;
    std::vector<t_atom> atoms;
    // Entries without a dictionary are left out, so the record may describe fewer cords than were
    // asked for.
    for (long i = 0; i < count; i++)
        if (atom_gettype(dicts + i) == A_OBJ && atom_getobj(dicts + i))
            atoms.push_back(dicts[i]);
    sysmem_freeptr(dicts);
    jpatchercontroller_pushcommand(group, nullptr, S("newlines"), (long)atoms.size(), atoms.data());
    return 0;
}

// Records the box's whole text as it stands, so call it before the text changes. A box without a
// text field gives an error and records nothing.
KIV_API t_kiv_err jpatchercontroller_savetext(t_object* c, t_object* group, t_atom* boxref)
{
    t_ctl* x = ctl(c);
    t_object* box = x ? resolve(x, boxref) : nullptr;
    t_object* tf = box ? reinterpret_cast<t_jbox*>(box)->textfield : nullptr;
    if (!group || !box || !tf)
        return -1;
    auto* text = static_cast<char*>(object_method(tf, S("getptr")));
    // The text is copied into a string object that belongs to the record, so later typing cannot
    // alter what undo will restore. A null text pointer is stored as an empty string.
    t_atom atoms[3] = {moniker_atom(x, box), long_atom(0), obj_atom(string_new(text ? text : ""))};
    return jpatchercontroller_pushcommand(group, nullptr, S("entertext"), 3, atoms);
}

KIV_API t_kiv_err jpatchercontroller_savezorders(t_object* c, t_object* group, long count,
                                                 t_atom* boxes)
{
    t_ctl* x = ctl(c);
    if (!x || !group || !boxes)
        return -1;
    // One walk of the box list with the boxes marked: finding each box's
    // successor by itself would walk the list once a box.
    auto* p = reinterpret_cast<t_jpatcher*>(x->patcher);
    // The push, clear and pop keep these marks apart from those of a caller that is using the
    // temporary marks itself. Every push needs its pop before the function returns.
    jpatcher_box_pushtemp(x->patcher);
    jpatcher_box_cleartemp(x->patcher);
    jpatcher_box_marktemp(x->patcher, count, boxes);
    // Read after the push, so that it is the bit in which the boxes above were marked.
    uint64_t bit = jpatcher_tempbit(p);
    std::vector<t_atom> atoms;
    for (void* item = linklist_getindex(p->boxlist, 0); item;) {
        void* next = nullptr;
        linklist_next(p->boxlist, item, &next);
        if (jbox_counttemp(static_cast<t_jbox*>(item), bit)) {
            // Each marked box adds a pair of ids: its own and that of the box after it in the
            // list. For a list a, b, c, d with b and d marked, the atoms are b, c, d and an empty
            // symbol, which says that d was last.
            atoms.push_back(sym_atom(box_id(static_cast<t_object*>(item))));
            atoms.push_back(sym_atom(next ? box_id(static_cast<t_object*>(next)) : S("")));
        }
        item = next;
    }
    jpatcher_box_cleartemp(x->patcher);
    jpatcher_box_poptemp(x->patcher);
    return jpatchercontroller_pushcommand(group, nullptr, S("setzorder"), (long)atoms.size(),
                                          atoms.data());
}

// Records what is needed to bring the boxes back after a removal: the cords attached to them and a
// full dictionary of each box. It has to run while the boxes and cords still exist.
KIV_API t_kiv_err jpatchercontroller_saveboxes(t_object* c, t_object* group, long count,
                                               t_atom* boxes)
{
    t_ctl* x = ctl(c);
    if (!x || !group || !boxes || count <= 0)
        return -1;
    // A cord with just one end on a saved box goes away with that box too, so the semi-connected
    // cords are collected and not only those between saved boxes.
    long linecount = 0;
    t_atom* lines = nullptr;
    t_kiv_err err = jpatcher_getsemiconnectedlines(x->patcher, count, boxes, &linecount, &lines);
    // The cords are recorded ahead of the boxes. A cord can only be made when both its boxes
    // exist, so this order relies on the group being run from its last record to its first.
    if (!err && linecount > 0)
        jpatchercontroller_savelines(c, group, linecount, lines);
    if (lines)
        sysmem_freeptr(lines);

    auto* p = reinterpret_cast<t_jpatcher*>(x->patcher);
    jpatcher_box_pushtemp(x->patcher);
    jpatcher_box_cleartemp(x->patcher);
    jpatcher_box_marktemp(x->patcher, count, boxes);
    uint64_t bit = jpatcher_tempbit(p);
    std::vector<t_atom> atoms{long_atom(17)};
    // Front-most first: undo makes them in this order, each in front of
    // the box that followed it, which by then is back in place.
    void* item = nullptr;
    linklist_last(p->boxlist, &item);
    void* after = nullptr;
    while (item) {
        auto* b = static_cast<t_jbox*>(item);
        void* before = nullptr;
        linklist_prev(p->boxlist, item, &before);
        if (jbox_counttemp(b, bit)) {
            // The inner dictionary takes the box's own state and its place in the stacking order.
            // The outer one holds it under the box key, and only the outer one goes into the
            // record.
            t_dictionary* inner = dictionary_new();
            t_dictionary* wrap = dictionary_new();
            if (inner && wrap) {
                object_method(b, S("appendtodictionary"), inner);
                // For a list a, b, c with c in front and b and c saved, c comes first and is
                // marked for the front, then b is told to go before c. The neighbour is named by
                // id, since its object may be a new one by then.
                if (after)
                    dictionary_appendsym(inner, S("orderbefore"), box_id(static_cast<t_object*>(after)));
                else
                    dictionary_appendlong(inner, S("orderfront"), 1);
                dictionary_appenddictionary(wrap, ps_box, reinterpret_cast<t_object*>(inner));
                atoms.push_back(obj_atom(wrap));
            } else {
                // Only one of the two dictionaries could be made, so that one is freed and this
                // box is left out of the record.
                if (inner)
                    object_free(inner);
                if (wrap)
                    object_free(wrap);
            }
        }
        // Advances over unmarked boxes too, so a saved box can be placed relative to a neighbour
        // that is not being removed.
        after = item;
        item = before;
    }
    jpatcher_box_cleartemp(x->patcher);
    jpatcher_box_poptemp(x->patcher);
    jpatchercontroller_pushcommand(group, nullptr, S("newobjects"), (long)atoms.size(),
                                   atoms.data());
    // The result is that of collecting the cords. The boxes have been recorded even when that
    // failed.
    return err;
}

KIV_API t_kiv_err jpatchercontroller_dosaveboxrects(t_object* c, t_object* group,
                                                    t_symbol* rectattr, long count, t_atom* boxes)
{
    t_ctl* x = ctl(c);
    if (!x || !group || !rectattr || !boxes)
        return -1;
    t_kiv_err err = 0;
    for (long i = 0; i < count; i++) {
        t_object* box = resolve(x, boxes + i);
        // A selection can contain cords, which have no rectangle to save.
        if (!box || object_classname(box) == ps_jpatchline)
            continue;
        t_rect r;
        if (jbox_get_rect_for_sym(box, rectattr, &r))
            continue;
        // Each box gets a record of its own, which starts with the attribute, so patching and
        // presentation rectangles can lie side by side in one group.
        t_atom atoms[7] = {sym_atom(rectattr), long_atom(1), moniker_atom(x, box),
                           float_atom(r.x), float_atom(r.y), float_atom(r.width),
                           float_atom(r.height)};
        err = jpatchercontroller_pushcommand(group, nullptr, S("setboxrect"), 7, atoms);
    }
    return err;
}

// The first atom chooses the rectangle, either as the attribute's name or as a view whose
// presentation setting decides. The atoms after it name boxes, and those that are neither objects
// nor symbols are ignored.
KIV_API t_kiv_err jpatchercontroller_saveboxrect(t_object* c, t_object* group, long count,
                                                 t_atom* atoms)
{
    if (!atoms || count < 1)
        return -1;
    t_symbol* rectattr = atom_gettype(atoms) == A_SYM
                             ? atom_getsym(atoms)
                             : jpatchercontroller_rectattr(static_cast<t_object*>(atom_getobj(atoms)));
    std::vector<t_atom> boxes;
    for (long i = 1; i < count; i++)
        if (atom_gettype(atoms + i) == A_OBJ || atom_gettype(atoms + i) == A_SYM)
            boxes.push_back(atoms[i]);
    return jpatchercontroller_dosaveboxrects(c, group, rectattr, (long)boxes.size(), boxes.data());
}

KIV_API t_kiv_err jpatchercontroller_savebothboxrects(t_object* c, t_object* group, long count,
                                                      t_atom* boxes)
{
    jpatchercontroller_dosaveboxrects(c, group, ps_patching_rect, count, boxes);
    return jpatchercontroller_dosaveboxrects(c, group, ps_presentation_rect, count, boxes);
}

// Makes an undo step of the present rectangles without moving anything. Call it before the boxes
// are moved, since the values are read here. Inside an open transaction the step joins that one.
KIV_API t_kiv_err jpatchercontroller_saveboxrects(t_object* c, t_symbol* rectattr, long count,
                                                  t_atom* boxes)
{
    t_ctl* x = ctl(c);
    if (!x)
        return -1;
    jpatchercontroller_begintransaction_localized(c, S("saveboxrects"));
    jpatchercontroller_dosaveboxrects(c, jpatchercontroller_toptransaction(c), rectattr, count,
                                      boxes);
    return jpatchercontroller_endtransaction(c);
}

KIV_API t_kiv_err jpatchercontroller_savelinemidpoints(t_object* c, long count, t_atom* lines)
{
    t_ctl* x = ctl(c);
    if (!x)
        return -1;
    jpatchercontroller_begintransaction_localized(c, S("movelines"));
    // The group just opened is the top one, so the records land in this step and not in an
    // enclosing transaction.
    jpatchercontroller_saveattr(c, jpatchercontroller_toptransaction(c), count, lines,
                                S("midpoints"));
    return jpatchercontroller_endtransaction(c);
}

// Tells a caller whether it should leave these boxes alone: -1 as soon as one of their objects is
// found on the message stack, with an error posted on that object. Boxes that do not resolve or
// have no object are passed over.
KIV_API t_kiv_err jpatchercontroller_checkdebugstack(t_object* c, long count, t_atom* boxes,
                                                     const char* name)
{
    t_ctl* x = ctl(c);
    if (!x || !boxes)
        return 0;
    for (long i = 0; i < count; i++) {
        t_object* box = resolve(x, boxes + i);
        t_object* obj = box ? jbox_get_object(box) : nullptr;
        if (obj && msg_stack_contains_object(obj)) {
            object_error(obj, "%s: object in use by debugger", name ? name : "");
            return -1;
        }
    }
    return 0;
}

}  // extern "C"
