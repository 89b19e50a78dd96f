// edit_test.cpp: the editing controller and its undo stack: transactions,
// serial numbers, removing boxes and getting them back, typed text, the
// stacking order and the attribute edits.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kiv/jpatcher_traverse.h"
#include "kiv/jpatchercontroller.h"
#include "kiv/object_attributes.h"
#include "kiv/preferences.h"
#include "kiv/string_object.h"
#include "patcher/controller_internal.h"
#include "patcher/patcher_sets_support.h"
#include "patcher/undo_internal.h"
#include "support/queue_drain.h"

namespace {

using Strings = std::vector<std::string>;

// A→B→C as obj-1 to obj-3, with B→D to obj-4 outside the three.
struct Chain : SetPatcher {
    // The tests work out their expected numbers from this layout: obj-1 to obj-3 stand at x 10 and
    // y 10, 50 and 90, so moving obj-1 by 5 must read back as x 15. All three cords touch obj-2,
    // so removing that one box empties the line list, while removing obj-3 takes one cord.
    Chain()
    {
        box("obj-1", "+ 1", 10, 10);
        box("obj-2", "+ 1", 10, 50);
        box("obj-3", "+ 1", 10, 90);
        box("obj-4", "+ 1", 100, 90);
        line("obj-1", 0, "obj-2", 0);
        line("obj-2", 0, "obj-3", 0);
        line("obj-2", 0, "obj-4", 1);
        drain_queue();
    }
    t_object* controller() const { return (*this)->controller; }
    long lines() const { return (long)linklist_getsize((*this)->linelist); }
    // "src>dst" of every cord.
    Strings cords() const
    {
        // Sorting makes the result depend only on which cords exist, not on their place in the
        // line list, so it compares equal before and after an undo.
        Strings out;
        for (void* l = linklist_getindex((*this)->linelist, 0); l;) {
            auto* pl = static_cast<t_jpatchline*>(l);
            out.push_back(std::string(reinterpret_cast<t_jbox*>(pl->box1)->id->name) + ">" +
                          reinterpret_cast<t_jbox*>(pl->box2)->id->name);
            void* next = nullptr;
            linklist_next((*this)->linelist, l, &next);
            l = next;
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    t_rect rect(const char* id) const
    {
        t_rect r = {0, 0, 0, 0};
        jbox_get_patching_rect(byid(id), &r);
        return r;
    }
    void move(const char* id, double dx)
    {
        t_atom a = obj_atom(byid(id));
        jpatchercontroller_moveboxes(controller(), 1, &a, gensym("patching_rect"), dx, 0);
    }
};

TEST(EditingController, RemovingABoxAndUndoingBringsItBackWithItsCordsInPlace)
{
    Chain p;
    RecordingView view(p.obj);
    const Strings before = p.order();
    t_atom b = obj_atom(p.byid("obj-2"));
    ASSERT_EQ(jpatchercontroller_removeobjects(p.controller(), 1, &b), 0);
    EXPECT_EQ(p.byid("obj-2"), nullptr);
    EXPECT_EQ(p.lines(), 0);

    view.heard().clear();
    ASSERT_EQ(jpatchercontroller_undo(p.controller()), 0);
    ASSERT_NE(p.byid("obj-2"), nullptr);
    // The box must return to its old place in the stacking order, between obj-3 and obj-1, and not
    // just to one end of it.
    EXPECT_EQ(p.order(), before);
    EXPECT_EQ(p.cords(), (Strings{"obj-1>obj-2", "obj-2>obj-3", "obj-2>obj-4"}));
    EXPECT_EQ(view.selection(), Strings{"obj-2"});
    EXPECT_EQ(p.rect("obj-2").y, 50);

    ASSERT_EQ(jpatchercontroller_redo(p.controller()), 0);
    EXPECT_EQ(p.byid("obj-2"), nullptr);
    EXPECT_EQ(p.lines(), 0);
    EXPECT_EQ(p.order(), (Strings{"obj-4", "obj-3", "obj-1"}));
}

TEST(EditingController, ALockedViewGetsNoSelection)
{
    Chain p;
    // The 1 makes this view a locked one. Edit and undo are those of the test before, which ended
    // with obj-2 selected, so only the lock can account for the empty selection.
    RecordingView view(p.obj, 1);
    t_atom b = obj_atom(p.byid("obj-2"));
    jpatchercontroller_removeobjects(p.controller(), 1, &b);
    jpatchercontroller_undo(p.controller());
    EXPECT_TRUE(view.selection().empty());
}

TEST(EditingController, SerialsFollowTransactionsAcrossUndoAndRedo)
{
    Chain p;
    t_object* c = p.controller();
    EXPECT_EQ(jpatchercontroller_topserialnumber(c), 0);
    p.move("obj-1", 5);
    EXPECT_EQ(jpatchercontroller_topserialnumber(c), 1);
    p.move("obj-1", 5);
    EXPECT_EQ(jpatchercontroller_topserialnumber(c), 2);
    // Undo lowers the top serial to that of the transaction now on top, here 1, and takes x from
    // 20 back to 15. Redo brings the transaction back under its old number 2, not a new one.
    jpatchercontroller_undo(c);
    EXPECT_EQ(jpatchercontroller_topserialnumber(c), 1);
    EXPECT_EQ(p.rect("obj-1").x, 15);
    jpatchercontroller_redo(c);
    EXPECT_EQ(jpatchercontroller_topserialnumber(c), 2);
    EXPECT_EQ(p.rect("obj-1").x, 20);

    jpatchercontroller_undo(c);
    EXPECT_EQ(jpatchercontroller_canredo(c), 1);
    // A new edit after an undo throws away what could be redone. The number 2 of the dropped
    // transaction is not given out again: the top serial goes from 1 to 3, so a serial seen
    // earlier does not come to mean a different edit.
    p.move("obj-3", 1);
    EXPECT_EQ(jpatchercontroller_canredo(c), 0);
    EXPECT_EQ(jpatchercontroller_topserialnumber(c), 3);
    EXPECT_EQ(jpatchercontroller_redo(c), -1);
}

TEST(EditingController, TransactionsNotifyOnceAndDropWhenEmpty)
{
    Chain p;
    RecordingView view(p.obj);
    t_object* c = p.controller();

    jpatchercontroller_begintransaction(c, "nothing");
    jpatchercontroller_endtransaction(c);
    // The begin is announced before it is known whether an edit will follow, so the view hears it
    // even here. An empty transaction gives no end notice and no undo step, so a view cannot count
    // on the two notices coming in pairs.
    EXPECT_EQ(view.heard(), Strings{"notify begintransaction"});
    EXPECT_EQ(jpatchercontroller_canundo(c), 0);

    // Two edits inside one transaction undo in one step.
    view.heard().clear();
    jpatchercontroller_begintransaction(c, "both");
    p.move("obj-1", 7);
    t_atom a = obj_atom(p.byid("obj-3"));
    jpatchercontroller_hideobjects(c, 1, &a);
    jpatchercontroller_endtransaction(c);
    // Neither the move nor the hiding announces a transaction of its own while one is open: the
    // two notices are those of the outer begin and end.
    EXPECT_EQ(view.heard(), (Strings{"notify begintransaction", "notify endtransaction"}));
    EXPECT_STREQ(jpatchercontroller_topundoname(c), "both");
    EXPECT_EQ(object_attr_getlong(p.byid("obj-3"), gensym("hidden")), 1);
    jpatchercontroller_undo(c);
    EXPECT_EQ(p.rect("obj-1").x, 10);
    EXPECT_EQ(object_attr_getlong(p.byid("obj-3"), gensym("hidden")), 0);
    EXPECT_EQ(jpatchercontroller_canundo(c), 0);
    jpatchercontroller_redo(c);
    EXPECT_EQ(p.rect("obj-1").x, 17);
    EXPECT_EQ(object_attr_getlong(p.byid("obj-3"), gensym("hidden")), 1);

    EXPECT_EQ(jpatchercontroller_endtransaction(c), -1);
    EXPECT_EQ(jpatchercontroller_canceltransaction(c), -1);
}

TEST(EditingController, CancellingUndoesWhatTheTransactionDidAndLeavesNoStep)
{
    Chain p;
    t_object* c = p.controller();
    // Cancelling has to take back edits of two kinds: x goes from 10 to 40 and back to 10, and the
    // line list drops from 3 cords to 2 when obj-3 leaves, then returns to 3.
    jpatchercontroller_begintransaction(c, "drag");
    p.move("obj-1", 30);
    t_atom b = obj_atom(p.byid("obj-3"));
    jpatchercontroller_removeobjects(c, 1, &b);
    ASSERT_EQ(jpatchercontroller_canceltransaction(c), 0);
    EXPECT_EQ(p.rect("obj-1").x, 10);
    EXPECT_NE(p.byid("obj-3"), nullptr);
    EXPECT_EQ(p.lines(), 3);
    EXPECT_EQ(jpatchercontroller_canundo(c), 0);
    EXPECT_EQ(jpatchercontroller_toptransaction(c), nullptr);
}

TEST(EditingController, MalformedEditsAreRefusedAndRecordNothing)
{
    Chain p;
    RecordingView view(p.obj);
    t_object* c = p.controller();
    t_rect r = {1, 2, 30, 40};
    // With 0 as its second argument the call changes the rectangle but records no step and tells
    // the view nothing, so undo cannot take this change back.
    ASSERT_EQ(jpatchercontroller_setboxrect(c, 0, p.byid("obj-1"), gensym("patching_rect"), &r), 0);
    EXPECT_EQ(p.rect("obj-1").x, 1);
    EXPECT_TRUE(view.heard().empty());
    EXPECT_EQ(jpatchercontroller_canundo(c), 0);

    t_atom odd[3];
    atom_setsym(odd, gensym("obj-1"));
    atom_setsym(odd + 1, gensym("obj-2"));
    atom_setsym(odd + 2, gensym("obj-3"));
    t_atom rv;
    EXPECT_EQ(object_method_typed(c, gensym("setzorder"), 3, odd, &rv), -1);
    EXPECT_EQ(object_method_typed(c, gensym("moveboxes"), 2, odd, &rv), -1);
    EXPECT_EQ(jpatchercontroller_canundo(c), 0);

    // Edits of boxes that are gone record nothing.
    t_atom gone;
    atom_setsym(&gone, gensym("obj-99"));
    // What matters is that no empty step lands on the stack, which would cost the user an undo
    // that changes nothing.
    jpatchercontroller_hideobjects(c, 1, &gone);
    EXPECT_EQ(jpatchercontroller_canundo(c), 0);
}

TEST(EditingController, SetZOrderSettlesOrStopsAndUndoes)
{
    Chain p;
    t_object* c = p.controller();
    const Strings before = p.order();  // back to front: obj-4 obj-3 obj-2 obj-1
    // Each pair names a box and the one to come right after it in back-to-front order. From 4 3 2
    // 1 the first pair puts obj-1 just behind obj-4, giving 1 4 3 2; after the second pair obj-3
    // is at the front, giving 1 4 2 3.
    t_atom pairs[4];
    atom_setsym(pairs, gensym("obj-1"));
    atom_setsym(pairs + 1, gensym("obj-4"));
    atom_setsym(pairs + 2, gensym("obj-3"));
    atom_setsym(pairs + 3, gensym(""));
    t_atom rv;
    ASSERT_EQ(object_method_typed(c, gensym("setzorder"), 4, pairs, &rv), 0);
    EXPECT_EQ(p.order(), (Strings{"obj-1", "obj-4", "obj-2", "obj-3"}));
    jpatchercontroller_undo(c);
    EXPECT_EQ(p.order(), before);

    // Two boxes that both want obj-2 after them never settle.
    atom_setsym(pairs, gensym("obj-1"));
    atom_setsym(pairs + 1, gensym("obj-2"));
    atom_setsym(pairs + 2, gensym("obj-3"));
    atom_setsym(pairs + 3, gensym("obj-2"));
    // The call returns 0 even though no order can satisfy both pairs, so only the number of boxes
    // is checked and not where they end up.
    EXPECT_EQ(object_method_typed(c, gensym("setzorder"), 4, pairs, &rv), 0);
    EXPECT_EQ(p.order().size(), 4u);
}

TEST(EditingController, StackingEditsUndoToTheOldOrder)
{
    Chain p;
    t_object* c = p.controller();
    const Strings before = p.order();
    // The boxes are passed as 3 then 4 but arrive at the front as 4 then 3: they keep the relative
    // order they had in 4 3 2 1. Moving them one by one in argument order would give 2 1 3 4
    // instead.
    std::vector<t_atom> two = atoms_of({p.byid("obj-3"), p.byid("obj-4")});
    jpatchercontroller_bringtofront(c, 2, two.data());
    EXPECT_EQ(p.order(), (Strings{"obj-2", "obj-1", "obj-4", "obj-3"}));
    jpatchercontroller_undo(c);
    EXPECT_EQ(p.order(), before);
    jpatchercontroller_redo(c);
    EXPECT_EQ(p.order(), (Strings{"obj-2", "obj-1", "obj-4", "obj-3"}));
    drain_queue();
}

TEST(EditingController, TypingNewTextKeepsTheIdAndCordsAndUndoesInOneStep)
{
    Chain p;
    t_object* c = p.controller();
    t_atom b;
    // The atom holds the id and not the box, so it stays good if typing replaces the box object.
    // For the same reason the box is looked up by id again after each step.
    atom_setsym(&b, gensym("obj-2"));
    jpatchercontroller_beginentertext(c, &b);
    ASSERT_EQ(jpatchercontroller_entertext(c, &b, 0, "* 2"), 0);
    t_object* retyped = p.byid("obj-2");
    ASSERT_NE(retyped, nullptr);
    EXPECT_EQ(object_classname(jbox_get_object(retyped)), gensym("*"));
    EXPECT_EQ(p.cords(), (Strings{"obj-1>obj-2", "obj-2>obj-3", "obj-2>obj-4"}));

    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    t_object* back = p.byid("obj-2");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(object_classname(jbox_get_object(back)), gensym("+"));
    EXPECT_EQ(p.cords(), (Strings{"obj-1>obj-2", "obj-2>obj-3", "obj-2>obj-4"}));
    EXPECT_EQ(jpatchercontroller_canundo(c), 0);
    jpatchercontroller_redo(c);
    EXPECT_EQ(object_classname(jbox_get_object(p.byid("obj-2"))), gensym("*"));
}

TEST(EditingController, GlobalAttributesOnlyThroughTheEntryPointOrItsReplay)
{
    Chain p;
    t_object* c = p.controller();
    t_symbol* name = gensym("edit_test_global");
    name->thing = p.byid("obj-1");
    t_atom args[4];
    atom_setsym(args, name);
    atom_setsym(args + 1, gensym("hidden"));
    atom_setlong(args + 2, 1);
    atom_setlong(args + 3, 1);
    t_atom rv;
    // Sent as a plain message the edit is refused and the box keeps its value. The entry point
    // below makes the same edit and succeeds, and redo can replay it, so the refusal turns on how
    // the call comes in, not on the values.
    EXPECT_EQ(object_method_typed(c, gensym("setglobalattr"), 4, args, &rv), -1);
    EXPECT_EQ(object_attr_getlong(p.byid("obj-1"), gensym("hidden")), 0);

    t_atom on;
    atom_setlong(&on, 1);
    EXPECT_EQ(jpatchercontroller_setglobalattr(c, name, gensym("hidden"), 1, &on), 0);
    EXPECT_EQ(object_attr_getlong(p.byid("obj-1"), gensym("hidden")), 1);
    jpatchercontroller_undo(c);
    EXPECT_EQ(object_attr_getlong(p.byid("obj-1"), gensym("hidden")), 0);
    jpatchercontroller_redo(c);
    EXPECT_EQ(object_attr_getlong(p.byid("obj-1"), gensym("hidden")), 1);
    // The symbol table outlives the patcher, so a name left bound would go on pointing at a box
    // that is destroyed with p.
    name->thing = nullptr;
}

TEST(EditingController, DirtyMeansTheTopSerialMovedSinceClean)
{
    Chain p;
    p->cansave = 1;
    t_object* c = p.controller();
    // Clean takes the current top serial, 0, as the reference. The move raises it to 1 and the
    // patcher is dirty; undo returns it to 0 and the patcher is clean again without a second clean
    // message.
    object_method(p.obj, gensym("clean"));
    EXPECT_EQ(jpatcher_getdirty(p.obj), 0);
    p.move("obj-1", 1);
    EXPECT_EQ(jpatcher_getdirty(p.obj), 1);
    jpatchercontroller_undo(c);
    EXPECT_EQ(jpatcher_getdirty(p.obj), 0);
    object_method(p.obj, gensym("dirty"));
    EXPECT_EQ(jpatcher_getdirty(p.obj), 1);
    object_method(p.obj, gensym("clean"));
    EXPECT_EQ(object_attr_getlong(p.obj, gensym("dirty")), 0);
    drain_queue();
}

// ---- the undo records themselves ----

TEST(UndoStack, GroupsRunNewestFirstAndDumpTheirNames)
{
    t_jundo_commandgroup* g = jundo_commandgroup_new(nullptr);
    t_atom a;
    atom_setlong(&a, 1);
    jundo_commandgroup_push(g, &jundo_command_new(nullptr, gensym("first"), 1, &a)->ob);
    jundo_commandgroup_push(g, &jundo_command_new("named", gensym("second"), 0, nullptr)->ob);
    t_object* top = nullptr;
    ASSERT_EQ(jundo_commandgroup_getindex(g, 0, &top), 0);
    EXPECT_EQ(jundo_command_getmessage(reinterpret_cast<t_jundo_command*>(top)), gensym("second"));

    // The 5 is a marker. The call returns 0 whether the name matches or not, so a caller can tell
    // a match only by argc and argv being filled in. The name is compared with the oldest entry,
    // not with the newest one at index 0; on a match argc becomes 1, the one atom "first" was made
    // with.
    long argc = 5;
    t_atom* argv = nullptr;
    EXPECT_EQ(jundo_commandgroup_getargsiftopmatches(g, gensym("second"), &argc, &argv), 0);
    EXPECT_EQ(argc, 5);  // the last entry is "first": untouched
    EXPECT_EQ(jundo_commandgroup_getargsiftopmatches(g, gensym("first"), &argc, &argv), 0);
    EXPECT_EQ(argc, 1);

    t_dictionary* d = dictionary_new();
    jundo_commandgroup_appendtodictionary(g, d);
    t_object* head = nullptr;
    ASSERT_EQ(dictionary_getdictionary(d, gensym("commandgroup"), &head), 0);
    const char* name = nullptr;
    dictionary_getstring(reinterpret_cast<t_dictionary*>(head), gensym("name"), &name);
    EXPECT_STREQ(name, "");
    long n = 0;
    t_atom* entries = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, gensym("commands"), &n, &entries), 0);
    EXPECT_EQ(n, 2);
    object_free(d);
    object_free(g);

    t_jundo_commandgroup* empty = jundo_commandgroup_new("none");
    d = dictionary_new();
    jundo_commandgroup_appendtodictionary(empty, d);
    // n still holds 2 from the first group, so the 0 must come from this call: a group without
    // commands writes an empty list and does not leave the key out.
    ASSERT_EQ(dictionary_getatoms(d, gensym("commands"), &n, &entries), 0);
    EXPECT_EQ(n, 0);
    object_free(d);
    object_free(empty);
}

TEST(UndoStack, BadStacksAndEmptyStacksAreRefused)
{
    t_jundo* u = jundo_new(nullptr);
    EXPECT_EQ(jundo_undo(u), -1);
    EXPECT_EQ(jundo_redo(u), -1);
    t_jundo_commandgroup* refused = jundo_commandgroup_new("x");
    // A refused push leaves the group with the caller, who has to free it. The accepted push
    // further down hands its group over, so there only u is freed; freeing that group as well
    // would release it twice.
    EXPECT_EQ(jundo_pushcommand(u, 2, refused), -1);
    object_free(refused);
    EXPECT_EQ(jundo_topname(u, 0), nullptr);
    EXPECT_EQ(jundo_topserialnumber(u, 0), 0);
    t_jundo_commandgroup* g = jundo_commandgroup_new("one");
    ASSERT_EQ(jundo_pushcommand(u, 0, g), 0);
    EXPECT_EQ(jundo_topserialnumber(u, 0), 1);
    EXPECT_STREQ(jundo_topname(u, 0), "one");
    object_free(u);
}

TEST(EditingController, SetDefaultsResetsOnlyChangedColoursInOneUndoStep)
{
    Chain p;
    t_object* c = p.controller();
    t_object* changed = p.byid("obj-1");
    t_object* same = p.byid("obj-2");
    double red[4] = {1, 0, 0, 1};
    // The colour is set straight on the box and not through the controller, so it leaves no undo
    // step of its own. That is why a single undo empties the stack at the end.
    object_attr_setdouble_array(changed, gensym("bgcolor"), 4, red);
    ASSERT_FALSE(defaults_comparevalue(changed, gensym("bgcolor")));
    ASSERT_TRUE(defaults_comparevalue(same, gensym("bgcolor")));
    t_atom boxes[2] = {obj_atom(changed), obj_atom(same)};
    EXPECT_EQ(jpatchercontroller_setdefaults(c, 2, boxes), 0);
    EXPECT_TRUE(defaults_comparevalue(changed, gensym("bgcolor")));
    EXPECT_TRUE(defaults_comparevalue(same, gensym("bgcolor")));
    EXPECT_EQ(jpatchercontroller_canundo(c), 1);

    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    double got[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(changed, gensym("bgcolor"), 4, got);
    EXPECT_EQ(got[0], 1);
    EXPECT_EQ(got[1], 0);
    EXPECT_TRUE(defaults_comparevalue(same, gensym("bgcolor")));
    EXPECT_EQ(jpatchercontroller_canundo(c), 0);
}

}  // namespace
