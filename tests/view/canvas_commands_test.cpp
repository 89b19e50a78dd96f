// canvas_commands_test.cpp: the selection of a canvas, the rubber band and the
// edit commands with their enablement.

#include <gtest/gtest.h>

#include <string>

#include "kernel/msg_stack_internal.h"
#include "kiv/atoms.h"
#include "kiv/attributes.h"
#include "kiv/attr_access.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jpatchercontroller.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "patcher/box_internal.h"
#include "patcher/clipboard_internal.h"
#include "toolkit/systemclip.h"
#include "support/syslog_capture.h"
#include "view/view_fixture.h"
#include "windows/window_fixture.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

t_rect rect_of(t_object* box)
{
    t_rect r{0, 0, 0, 0};
    jbox_get_patching_rect(box, &r);
    return r;
}

// Notes the attribute notifications a view sends.
struct t_watcher {
    t_object ob;
    long selectedboxes;
};
t_class* s_watcher = nullptr;
void* s_watched = nullptr;

// Counts a notification when its data is the attribute object kept in s_watched. The test on data
// itself keeps a message without data from counting while s_watched is still null. The sender is
// not looked at.
void watcher_notify(t_watcher* x, t_symbol*, t_symbol* msg, t_object*, void* data)
{
    if (msg == S("attr_modified") && data && data == s_watched)
        x->selectedboxes++;
}

t_watcher* watcher_new()
{
    // The class is made and registered on the first call and kept in a static for the rest of the
    // run, so several tests can use it without registering the name twice.
    if (!s_watcher) {
        s_watcher = class_new("cmdtestwatcher", nullptr, nullptr, (long)sizeof(t_watcher),
                              nullptr, 0);
        class_addmethod(s_watcher, (method)watcher_notify, "notify", A_CANT, 0);
        class_register(S("nobox"), s_watcher);
    }
    auto* x = (t_watcher*)object_alloc(s_watcher);
    x->selectedboxes = 0;
    return x;
}

// An owner class answering commands and their enablement as told.
struct t_cmdowner {
    t_object ob;
    t_object* activeview;
    long result;        // left in the result atom of a command
    long enabled;       // its answer to updatecommand
    long sethandled;    // whether it claims the answer
    long commands;      // commands it heard
    long sawactiveview; // activeview was the view during the call
};
t_class* s_owner = nullptr;
// The view that activeview should name during a call. The owner compares inside its methods,
// because by the time the test looks the attribute has been cleared.
t_object* s_expectedview = nullptr;

// Leaves result in the return atom, so a test picks what the view finds there: 0 lets the view go
// on with its own copy, 5 makes it stop and return 5. The method's own return value is just an
// error code and stays 0.
t_kiv_err owner_copy(t_cmdowner* x, t_symbol*, long, t_atom*, t_atom* rv)
{
    x->commands++;
    x->sawactiveview = x->activeview == s_expectedview;
    atom_setlong(rv, x->result);
    return 0;
}

// Gives two answers: the return value is the enablement, and handled tells whether that enablement
// counts. handled is left untouched when the owner does not claim the answer, so the caller's
// starting value stands.
long owner_updatecommand(t_cmdowner* x, t_symbol*, long* handled)
{
    x->sawactiveview = x->activeview == s_expectedview;
    if (x->sethandled)
        *handled = 1;
    return x->enabled;
}

t_cmdowner* owner_new()
{
    if (!s_owner) {
        s_owner = class_new("cmdtestowner", nullptr, nullptr, (long)sizeof(t_cmdowner), nullptr,
                            0);
        class_addmethod(s_owner, (method)owner_copy, "copy", A_GIMMEBACK, 0);
        class_addmethod(s_owner, (method)owner_updatecommand, "updatecommand", A_CANT, 0);
        class_addattr(s_owner, attr_offset_new("activeview", S("object"), 0, nullptr, nullptr,
                                               (long)offsetof(t_cmdowner, activeview)));
        class_register(S("nobox"), s_owner);
    }
    auto* x = (t_cmdowner*)object_alloc(s_owner);
    x->activeview = nullptr;
    x->result = x->enabled = x->sethandled = x->commands = x->sawactiveview = 0;
    return x;
}

// Three boxes with one cord from a to b. c has no cord, so a test can delete or duplicate it
// without touching the cord. The patcher is filled before the view opens, and each test calls
// open() itself to choose locked or unlocked.
struct Commands : ::testing::Test {
    ViewPatcher p;
    t_object* view = nullptr;
    long wasmemory = 0;
    void SetUp() override
    {
        wasmemory = systemclip_usememory(1);
        p.box("a", 20, 20, 60, 30, juce::Colours::red);
        p.box("b", 120, 20, 60, 30, juce::Colours::green);
        p.box("c", 20, 120, 60, 30, juce::Colours::blue);
        p.cord("a", "b");
    }
    void TearDown() override
    {
        // The view goes first: p, a member of the fixture, is destroyed after TearDown, so the
        // patcher still exists while its view is freed.
        if (view)
            object_free(view);
        patcherview_test_startunlocked(0);
        systemclip_usememory(wasmemory);
    }
    void open(bool unlocked)
    {
        // The start state is a switch outside the view, so it is set just while p.view() makes the
        // view and does not carry over to another one.
        patcherview_test_startunlocked(unlocked ? 1 : 0);
        view = p.view();
        patcherview_test_startunlocked(0);
        ASSERT_NE(view, nullptr);
        ASSERT_NE(canvas(), nullptr);
    }
    PatcherComponent* canvas() { return rec(view)->canvas; }
    t_object* controller() { return jpatcher_get_controller(p.obj); }
    BoxComponent* comp(const char* id) { return canvas()->boxComponentFromBox(p.byid(id)); }
    // Replaces the box selection and works on boxSelection alone. Tests that want a box and a cord
    // deleted together add the cord afterwards.
    void select(std::initializer_list<const char*> ids)
    {
        canvas()->boxSelection.deselectAll();
        for (const char* id : ids)
            canvas()->boxSelection.addToSelection(comp(id));
    }
    PatchlineComponent* cordcomp()
    {
        return canvas()->lineComponents().empty() ? nullptr : canvas()->lineComponents()[0];
    }
    long enabled(const char* command)
    {
        return patcherview_updatecommand(view, S(command));
    }
    // A box's bounds on the world, as the rubber band sees them.
    juce::Rectangle<int> world_bounds(const char* id)
    {
        BoxComponent* bc = comp(id);
        // getBounds() is relative to the parent, so the conversion to world coordinates starts
        // from the parent; starting from the box itself would add its position twice.
        return canvas()->getWorld()->getLocalArea(bc->getParentComponent(), bc->getBounds());
    }
};

TEST_F(Commands, SettingTheSelectedBoxesSelectsThemAndTellsTheViewsClients)
{
    open(true);
    t_watcher* w = watcher_new();
    s_watched = object_attr_get(view, S("selectedboxes"));
    object_attach_byptr_register(w, view, S("nobox"));
    t_atom a[2];
    atom_setobj(a, p.byid("a"));
    atom_setobj(a + 1, p.byid("c"));
    ASSERT_EQ(object_attr_setvalueof(view, S("selectedboxes"), 2, a), 0);
    EXPECT_EQ(canvas()->boxSelection.getNumSelected(), 2);
    EXPECT_TRUE(comp("a")->isSelected());
    EXPECT_TRUE(comp("c")->isSelected());
    EXPECT_GT(w->selectedboxes, 0);
    // The watcher is detached before it is freed because the view lives until TearDown and would
    // otherwise keep a client that no longer exists.
    object_detach_byptr(w, view);
    object_free(w);
}

TEST_F(Commands, SelectedObjectsRefuseAShortArrayAndNullPointers)
{
    open(true);
    select({"a", "b", "c"});
    t_atom slots[2];
    // The 7s are marks. Three selected boxes do not fit in two slots, so the call must refuse
    // before writing anything: both marks and the count of 2 have to survive.
    atom_setlong(slots, 7);
    atom_setlong(slots + 1, 7);
    t_atom* given = slots;
    long count = 2;
    EXPECT_EQ(canvas()->boxSelection.getSelectedObjects(&count, &given, 0, 0), -1);
    EXPECT_EQ(atom_getlong(slots), 7);
    EXPECT_EQ(atom_getlong(slots + 1), 7);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(canvas()->boxSelection.getSelectedObjects(nullptr, &given, 0, 0), -1);
    EXPECT_EQ(canvas()->boxSelection.getSelectedObjects(&count, nullptr, 0, 0), -1);
}

TEST_F(Commands, TheColourOfTheSelectionIsTheCordsWhenACordIsSelected)
{
    open(true);
    t_jrgba colour{0, 0, 0, 0};
    EXPECT_EQ(canvas()->getColorOfSelection(&colour), 0);
    ASSERT_NE(cordcomp(), nullptr);
    t_jrgba cordcolour{0.25, 0.5, 0.75, 1};
    object_attr_setjrgba(cordcomp()->getObject(), S("color"), &cordcolour);
    select({"a"});
    canvas()->lineSelection.addToSelection(cordcomp());
    ASSERT_EQ(canvas()->getColorOfSelection(&colour), 1);
    EXPECT_DOUBLE_EQ(colour.red, 0.25);
    EXPECT_DOUBLE_EQ(colour.green, 0.5);
    EXPECT_DOUBLE_EQ(colour.blue, 0.75);
}

TEST_F(Commands, ARubberBandCatchesBoxesByTheirInsideOnly)
{
    open(true);
    for (double zoom : {1.0, 2.0}) {
        SCOPED_TRACE(zoom);
        canvas()->ZoomTo(zoom);
        // Read again after ZoomTo, since the bounds grow with the zoom. The outline margin grows
        // too: 3 pixels at zoom 1, 6 at zoom 2.
        juce::Rectangle<int> b = world_bounds("a");
        int margin = (int)std::lround(3 * zoom);
        // Reaching just into the outline: missed.
        juce::Rectangle<int> graze(b.getRight() - margin, b.getY(), 40, b.getHeight());
        canvas()->selectWithin(true, false, &graze, false);
        EXPECT_FALSE(comp("a")->isSelected());
        // Two pixels further in than the graze: 5 from the right edge at zoom 1 and 8 at zoom 2,
        // which is past the outline and catches the box.
        juce::Rectangle<int> touch(b.getRight() - margin - 2, b.getY(), 40, b.getHeight());
        canvas()->selectWithin(true, false, &touch, false);
        EXPECT_TRUE(comp("a")->isSelected());
        EXPECT_FALSE(comp("c")->isSelected());
    }
    canvas()->ZoomTo(1.0);
}

TEST_F(Commands, AShiftedBandInvertsAgainstTheSelectionAtItsStart)
{
    open(true);
    select({"a", "c"});
    // The band inverts against this property and not against the live selection. A drag sends many
    // bands, and inverting the live state would flip a box back and forth while it stays covered.
    // No mouse drag runs here, so the test stores the property itself.
    for (BoxComponent* bc : canvas()->boxComponents())
        bc->getProperties().set("selected_at_drag_start", bc->isSelected());
    // Over a and b: a was selected and goes, b comes, c stays.
    juce::Rectangle<int> band = world_bounds("a").getUnion(world_bounds("b"));
    canvas()->selectWithin(true, false, &band, true);
    EXPECT_FALSE(comp("a")->isSelected());
    EXPECT_TRUE(comp("b")->isSelected());
    EXPECT_TRUE(comp("c")->isSelected());
    // The picture, for looking at the selection's highlight.
    juce::File pictures(KIV_WINDOW_PICTURES);
    pictures.createDirectory();
    juce::File file = pictures.getChildFile("canvas-band-selection.png");
    // An existing file is deleted first because juce::FileOutputStream appends to it.
    file.deleteFile();
    juce::FileOutputStream out(file);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream(render(view), out);
}

TEST_F(Commands, ALockedBandSelectsNothing)
{
    open(false);
    juce::Rectangle<int> band(0, 0, 400, 300);
    // The boxes end at x 180 and y 150, well inside 400 by 300, so an empty selection is not due
    // to a band that missed them. The second argument is the one that differs from the unlocked
    // calls.
    canvas()->selectWithin(true, true, &band, false);
    EXPECT_EQ(canvas()->boxSelection.getNumSelected(), 0);
    EXPECT_EQ(canvas()->lineSelection.getNumSelected(), 0);
}

struct EnableCase {
    const char* command;
    long onlycords;   // enabled with only a cord selected
    long withbox;     // enabled with a box selected
};

TEST_F(Commands, UnlockedEnablementFollowsTheSelection)
{
    open(true);
    const EnableCase cases[] = {
        {"copy", 0, 1}, {"copycompressed", 0, 1}, {"cut", 0, 1}, {"dup", 0, 1}, {"clr", 1, 1},
    };
    // The first round has just the cord selected: clr is the one command of the table that works
    // on cords alone, the others need a box.
    canvas()->lineSelection.addToSelection(cordcomp());
    for (const EnableCase& c : cases)
        EXPECT_EQ(enabled(c.command) != 0, c.onlycords != 0) << c.command;
    select({"a"});
    for (const EnableCase& c : cases)
        EXPECT_EQ(enabled(c.command) != 0, c.withbox != 0) << c.command;
}

TEST_F(Commands, PasteIsOfferedForPatchTextButNotForCompressedTextAlone)
{
    open(true);
    struct {
        const char* text;
        long on;
    } cases[] = {
        {"{ \"boxes\" : [ ] }", 1},
        {"#P connect 0 0 1 0;", 1},
        {"{ \"attributes\" : { } }", 0},
        {"plain words", 0},
    };
    for (auto& c : cases) {
        // The length leaves out the closing zero byte. Nothing is selected, so the answer depends
        // on the clipboard's text: a dictionary with boxes or a line starting with #P counts as a
        // patch, a dictionary without boxes or plain words does not.
        systemclip_puttext(c.text, (long)strlen(c.text));
        EXPECT_EQ(enabled("paste") != 0, c.on != 0) << c.text;
    }
}

TEST_F(Commands, TheDebuggersTraceLoopTurnsCutAndClearOff)
{
    open(true);
    select({"a"});
    long copy = enabled("copy");
    g_msg_debug.intraceloop = 1;
    EXPECT_EQ(enabled("cut"), 0);
    EXPECT_EQ(enabled("clr"), 0);
    EXPECT_EQ(enabled("copy"), copy);
    // g_msg_debug is shared by the whole process, so the flag is cleared here; left on, it would
    // turn cut and clear off for later tests too.
    g_msg_debug.intraceloop = 0;
    EXPECT_NE(enabled("cut"), 0);
}

TEST_F(Commands, InAnOpenTransactionNothingIsEnabledAndOneLineIsLogged)
{
    open(true);
    select({"a"});
    SyslogCapture log;
    jpatchercontroller_begintransaction(controller(), "test");
    for (const char* c : {"copy", "cut", "paste", "clr", "dup", "copy"})
        EXPECT_EQ(enabled(c), 0) << c;
    jpatchercontroller_endtransaction(controller());
    std::string text = log.text();
    const std::string line = "patcherview_updatecommand: called while inside a transaction";
    size_t first = text.find(line);
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(text.find(line, first + 1), std::string::npos);
    EXPECT_NE(enabled("copy"), 0);
}

TEST_F(Commands, AnOwnerDecidesOnlyWhatItClaims)
{
    open(true);
    t_cmdowner* owner = owner_new();
    s_expectedview = view;
    rec(view)->owner = (t_object*)owner;
    select({"a"});
    // Not claimed: the view's own enabler answers.
    owner->enabled = 0;
    EXPECT_NE(enabled("copy"), 0);
    EXPECT_TRUE(owner->sawactiveview);
    EXPECT_EQ(owner->activeview, nullptr);
    owner->sethandled = 1;
    EXPECT_EQ(enabled("copy"), 0);
    // A command left at 0 by the owner still runs the view's copy.
    systemclip_puttext("", 0);
    t_atom rv;
    atom_setlong(&rv, 0);
    patcherview_command(view, S("copy"), 0, nullptr, &rv);
    EXPECT_EQ(owner->commands, 1);
    EXPECT_EQ(owner->activeview, nullptr);
    // This bit shows whether the view's copy ran: it is set here, after the owner left 0, and
    // clear further down, where the owner's 5 ended the command.
    EXPECT_NE(jclipboard_datatypes() & 4, 0);
    // One answering non-zero keeps it.
    systemclip_puttext("", 0);
    owner->result = 5;
    EXPECT_EQ(patcherview_command(view, S("copy"), 0, nullptr, &rv), 5);
    EXPECT_EQ(jclipboard_datatypes() & 4, 0);
    // The view is freed later, in TearDown, so it must let go of the owner before the owner is
    // freed.
    rec(view)->owner = nullptr;
    object_free(owner);
}

TEST_F(Commands, DeletingBoxesAndCordsUndoesInOneStep)
{
    open(true);
    t_object* ctl = controller();
    select({"c"});
    // c has no cord, so the cord does not go with the box and has to be deleted in its own right.
    // Both deletions still add one step: the undo count goes from undos to undos + 1 and back with
    // a single undo.
    canvas()->lineSelection.addToSelection(cordcomp());
    long undos = jpatchercontroller_canundo(ctl);
    canvas()->deleteSelection();
    EXPECT_EQ(p.byid("c"), nullptr);
    EXPECT_EQ(cord_count(p.obj), 0);
    EXPECT_EQ(jpatchercontroller_canundo(ctl), undos + 1);
    ASSERT_EQ(jpatchercontroller_undo(ctl), 0);
    EXPECT_NE(p.byid("c"), nullptr);
    EXPECT_EQ(jpatchercontroller_canundo(ctl), undos);
}

TEST_F(Commands, ACordGoingWithItsBoxIsNotRemovedAgain)
{
    open(true);
    // The cord ends at a: removing a frees it, so it must not be named after.
    select({"a"});
    canvas()->lineSelection.addToSelection(cordcomp());
    canvas()->deleteSelection();
    EXPECT_EQ(p.byid("a"), nullptr);
    EXPECT_NE(p.byid("b"), nullptr);
    EXPECT_EQ(cord_count(p.obj), 0);
}

TEST_F(Commands, DeletingOnlyCordsOpensNoEnclosingEdit)
{
    open(true);
    canvas()->lineSelection.addToSelection(cordcomp());
    long undos = jpatchercontroller_canundo(controller());
    canvas()->menu_clear();
    EXPECT_EQ(cord_count(p.obj), 0);
    EXPECT_EQ(jpatchercontroller_canundo(controller()), undos + 1);
    EXPECT_NE(p.byid("a"), nullptr);
    // Undo brings the cord back.
    ASSERT_EQ(jpatchercontroller_undo(controller()), 0);
    EXPECT_EQ(cord_count(p.obj), 1);
}

TEST_F(Commands, ARepeatedDuplicateKeepsTheStepOfTheMovedCopies)
{
    open(true);
    select({"c"});
    canvas()->menu_dup();
    ASSERT_EQ(canvas()->boxSelection.getNumSelected(), 1);
    t_object* first = canvas()->boxSelection.getSelectedItem(0)->getObject();
    ASSERT_NE(first, p.byid("c"));
    // Put the copy 40 right of its source, as a drag would.
    t_rect src = rect_of(p.byid("c"));
    t_rect r = rect_of(first);
    r.x = src.x + 40;
    r.y = src.y;
    // The copy is moved while it stays selected, so the next duplicate still belongs to the same
    // series. c is at 20, 120, the copy is put at 60, 120, and the second copy is expected the
    // same 40 further, at 100, 120.
    jbox_set_patching_rect(first, &r);
    canvas()->menu_dup();
    ASSERT_EQ(canvas()->boxSelection.getNumSelected(), 1);
    t_object* second = canvas()->boxSelection.getSelectedItem(0)->getObject();
    ASSERT_NE(second, first);
    t_rect r2 = rect_of(second);
    EXPECT_DOUBLE_EQ(r2.x, r.x + 40);
    EXPECT_DOUBLE_EQ(r2.y, r.y);
}

// Duplicating while a box's text is edited ends the editing and copies the
// box with its new text.
TEST_F(Commands, DuplicatingAnEditedBoxCopiesItsNewText)
{
    make_box_text(p.obj, "obj-1", "pack 0 0", 20, 200);
    open(true);
    canvas()->beginEditBox(p.byid("obj-1"), "pack 1 2");
    ASSERT_NE(canvas()->getCurrentEditBox(), nullptr);
    long before = (long)jpatcher_get_count(p.obj);
    canvas()->menu_dup();
    EXPECT_EQ(canvas()->getCurrentEditBox(), nullptr);
    EXPECT_EQ((long)jpatcher_get_count(p.obj), before + 1);
    ASSERT_EQ(canvas()->boxSelection.getNumSelected(), 1);
    t_object* copy = canvas()->boxSelection.getSelectedItem(0)->getObject();
    EXPECT_NE(copy, p.byid("obj-1"));
    t_object* tf = jbox_get_textfield(copy);
    ASSERT_NE(tf, nullptr);
    EXPECT_STREQ((const char*)object_method(tf, S("getptr")), "pack 1 2");
}

TEST_F(Commands, AnUndoGivesUpACordBeingDrawn)
{
    open(true);
    ASSERT_NE(cordedit_startconnecting(canvas(), p.byid("c"), 0, true), nullptr);
    ASSERT_TRUE(canvas()->hasPendingLines());
    patcherview_command(view, S("undo"), 0, nullptr, nullptr);
    EXPECT_FALSE(canvas()->hasPendingLines());
    EXPECT_EQ(cord_count(p.obj), 1);
}

TEST_F(Commands, AChangedSelectionBetweenDuplicatesForgetsTheStep)
{
    open(true);
    select({"c"});
    canvas()->menu_dup();
    t_object* first = canvas()->boxSelection.getSelectedItem(0)->getObject();
    t_rect a = rect_of(first);
    t_rect src = rect_of(p.byid("c"));
    // The selection ends up the same as before the first duplicate, but it changed on the way, and
    // that is enough to drop the remembered step.
    select({"b"});
    select({"c"});
    canvas()->menu_dup();
    t_object* again = canvas()->boxSelection.getSelectedItem(0)->getObject();
    t_rect b = rect_of(again);
    // The default step from the same source both times.
    EXPECT_DOUBLE_EQ(b.x - src.x, a.x - src.x);
    EXPECT_DOUBLE_EQ(b.y - src.y, a.y - src.y);
}

TEST_F(Commands, LockedNothingDuplicatesAndOnlyCopyMayBeOffered)
{
    open(false);
    long boxes = jpatcher_get_count(p.obj);
    // Put straight into the selection, because a band selects nothing in a locked view. It shows
    // that menu_dup() refuses because of the lock and not for want of a selection.
    canvas()->boxSelection.addToSelection(comp("a"));
    canvas()->menu_dup();
    EXPECT_EQ(jpatcher_get_count(p.obj), boxes);
    // Without a focused box none of them.
    for (const char* c : {"copy", "copycompressed", "cut", "paste", "clr", "dup"})
        EXPECT_EQ(enabled(c), 0) << c;
}

}  // namespace

namespace {

// A box whose object takes the edit commands itself, as a text-holding
// object does in a locked view.
struct t_cmdbox {
    t_jbox b;
};
t_class* s_cmdbox = nullptr;

// One list for the whole class, in the order the messages came. It outlives a test, so the test
// clears it at its start.
std::vector<std::string>& cmdbox_heard()
{
    static std::vector<std::string> h;
    return h;
}

void* cmdbox_new(t_symbol* s, long argc, t_atom* argv)
{
    auto* x = (t_cmdbox*)viewtest_boxalloc(s, JBOX_DRAWFIRSTIN, argc, argv);
    if (!x)
        return nullptr;
    x->b.canhilite = 1;
    jbox_ready(&x->b);
    return x;
}
void cmdbox_free(t_cmdbox* x) { jbox_free(&x->b); }
void cmdbox_bcopy(t_cmdbox*, t_object*) { cmdbox_heard().push_back("bcopy"); }
void cmdbox_bclear(t_cmdbox*, t_object*) { cmdbox_heard().push_back("bclear"); }

t_object* add_cmdbox(t_object* patcher)
{
    if (!s_cmdbox) {
        s_cmdbox = class_new("cmdtestbox", (method)cmdbox_new, (method)cmdbox_free,
                             (long)sizeof(t_cmdbox), nullptr, A_GIMME, 0);
        jbox_initclass(s_cmdbox, 0);
        // bcopy and bclear are the two edit messages this class answers. It has nothing for cut,
        // paste or duplicate, which is why the test finds copy and clr enabled and the rest off.
        class_addmethod(s_cmdbox, (method)cmdbox_bcopy, "bcopy", A_CANT, 0);
        class_addmethod(s_cmdbox, (method)cmdbox_bclear, "bclear", A_CANT, 0);
        class_register(S("box"), s_cmdbox);
    }
    return viewtest_makebox(patcher, viewtest_boxdict("cmdtestbox", "t", 40, 40, 80, 40));
}

TEST(CommandsWindow, LockedTheFocusedBoxAloneTakesTheEditCommands)
{
    viewtest_setup();
    cmdbox_heard().clear();
    ViewPatcher p;
    p.box("a", 200, 40, 60, 30, juce::Colours::red);
    t_object* t = add_cmdbox(p.obj);
    ASSERT_NE(t, nullptr);
    t_atom arg;
    atom_setobj(&arg, p.obj);
    auto* v = (t_object*)object_new_typed(S("nobox"), S("patcherview"), 1, &arg);
    ASSERT_NE(v, nullptr);
    PatcherComponent* c = rec(v)->canvas;
    object_method(v, S("vis"));
    // Focus needs a real window, so the test runs the message loop until the window has it.
    // isShowing() comes first because a component that is not on screen may have no peer to ask.
    ASSERT_TRUE(pump_until([&] { return c->isShowing() && c->getPeer()->isFocused(); }));
    object_method(v, S("boxnotify"), S("canhilite"), t);
    object_method(v, S("boxnotify"), S("grabfocus"), t);
    ASSERT_EQ(c->getFocusedBox(), c->boxComponentFromBox(t));
    const struct {
        const char* command;
        long on;
    } cases[] = {{"copy", 1}, {"cut", 0}, {"copycompressed", 0}, {"dup", 0},
                 {"paste", 0}, {"clr", 1}};
    for (const auto& k : cases)
        EXPECT_EQ(patcherview_updatecommand(v, S(k.command)) != 0, k.on != 0) << k.command;
    long boxes = (long)jpatcher_get_count(p.obj);
    for (const char* command : {"copy", "cut", "clr", "dup"}) {
        t_atom rv;
        atom_setlong(&rv, 0);
        patcherview_command(v, S(command), 0, nullptr, &rv);
    }
    EXPECT_EQ(cmdbox_heard(), (std::vector<std::string>{"bcopy", "bclear"}));
    // cut and dup were sent too, but the box heard nothing of them and the locked patcher neither
    // lost nor gained a box.
    EXPECT_EQ((long)jpatcher_get_count(p.obj), boxes);
    object_free(v);
}

}  // namespace
