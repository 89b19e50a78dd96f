// drag_test.cpp: the drag model as a whole (drags as texts, drop actions and
// the drop, boxes made at the drop point, inquiries, colour drags), drop
// targets, file drops on the canvas and the drag-over badges.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "files/temp_tree.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/jbox.h"
#include "kiv/jdrag.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/linklist.h"
#include "kiv/objects.h"
#include "kiv/pathlists.h"
#include "kiv/symbols.h"
#include "patcher/patcher_internal.h"
#include "view/canvas_drops.h"
#include "view/drag_badge.h"
#include "view/drag_recipient.h"
#include "view/jdrag_internal.h"
#include "view/view_fixture.h"

namespace {

// The tests compare symbols by pointer, which works because gensym gives the same symbol for the
// same text.
t_symbol* S(const char* s) { return gensym(s); }

// ---- a drag source and a drop receiver of the tests' own ----

struct t_source {
    // The object header has to stay the first field: the same pointer is used both as a t_source
    // and as a t_object.
    t_object ob;
    t_symbol* name;
    t_symbol* dragrole;
};

// Hands out the symbol itself through the out parameter, so the result is null for a source made
// without a name.
void source_getname(t_source* x, t_symbol** out) { *out = x->name; }

t_class* source_class()
{
    // The static initialiser runs on the first call only, so the class is registered once however
    // many sources the tests make.
    static t_class* c = [] {
        t_class* k = class_new("dragtestsource", nullptr, nullptr, (long)sizeof(t_source),
                               nullptr, 0);
        class_addmethod(k, (method)source_getname, "getname", A_CANT, 0);
        // The attribute reads the field straight from its offset, so dragrole has to remain a
        // t_symbol* for the declared "symbol" type to hold.
        class_addattr(k, attr_offset_new("dragrole", S("symbol"), 0, nullptr, nullptr,
                                         (long)offsetof(t_source, dragrole)));
        return k;
    }();
    return c;
}

// The caller owns the result and releases it with object_free.
t_source* new_source(const char* name, const char* role = "file")
{
    auto* s = (t_source*)object_alloc(source_class());
    s->name = name ? S(name) : nullptr;
    s->dragrole = S(role);
    return s;
}

// One log shared by all the tests in the process. Entries stay until somebody clears them, so a
// test that reads the log has to clear it first.
std::vector<std::string>& heard()
{
    static std::vector<std::string> v;
    return v;
}
// How many actions receiver_acceptsdrag offers. It is a global because that method is called
// through the class and has no parameter to carry it, so set it before the receiver is asked.
long g_actions = 1;

struct t_receiver {
    t_object ob;
};

// Adds one action per count, capped by the four selectors in the table. With g_actions at 2 the
// drag gets act1 "Do 1 with %s" and act2 "Do 2 with %s". It appends without clearing, so asking
// twice for the same drag needs jdrag_clearactions in between.
long receiver_acceptsdrag(t_receiver* x, t_object* drag, t_object*)
{
    const char* sels[] = {"act1", "act2", "act3", "act4"};
    for (long i = 0; i < g_actions && i < 4; i++) {
        // The "%s" is plain text here and stays in the description; the item's name takes its
        // place when the menu text is made.
        std::string d = std::string("Do ") + std::to_string(i + 1) + " with %s";
        jdrag_add(drag, &x->ob, S(sels[i]), d.c_str(), nullptr);
    }
    return 1;
}

// Writes entries such as "act2 0". The tests' drags carry a single source, so the index they
// expect is 0.
void receiver_act(const char* what, t_object*, long index)
{
    heard().push_back(std::string(what) + " " + std::to_string(index));
}
void receiver_act1(t_receiver*, t_object* d, long i, t_object*, void*) { receiver_act("act1", d, i); }
void receiver_act2(t_receiver*, t_object* d, long i, t_object*, void*) { receiver_act("act2", d, i); }
void receiver_act3(t_receiver*, t_object* d, long i, t_object*, void*) { receiver_act("act3", d, i); }
// Logs before it processes the drop, so "dragdrop" comes ahead of the action's own entry in the
// log. The receiver passes itself on as the object whose action is to run.
void receiver_dragdrop(t_receiver* x, t_object* drag, t_object* view, void*, double px, double py)
{
    heard().push_back("dragdrop");
    jdrag_process_drop((t_jdrag*)drag, &x->ob, view, S("dropaction"), px, py);
}
void receiver_dragenter(t_receiver*, t_object*, t_object*, void*, double, double)
{
    heard().push_back("dragenter");
}
void receiver_dragexit(t_receiver*, t_object*, t_object*, void*) { heard().push_back("dragexit"); }

// An object that tells which drags it would take while unlocked.
void receiver_unlocked(t_receiver* x, t_object* drag, t_object*)
{
    // The two checks are nested, so the add is reached only when both roles match. That suits an
    // inquiry, which is expected to report "patcher" and "prototype" in the order asked here, each
    // with the message "X" from the add that follows.
    if (jdrag_matchdragrole(drag, S("patcher"), 0))
        if (jdrag_matchdragrole(drag, S("prototype"), 0))
            jdrag_add(drag, &x->ob, S("X"), "whatever", nullptr);
}

t_class* receiver_class()
{
    static t_class* c = [] {
        t_class* k = class_new("dragtestreceiver", nullptr, nullptr, (long)sizeof(t_receiver),
                               nullptr, 0);
        class_addmethod(k, (method)receiver_acceptsdrag, "acceptsdrag", A_CANT, 0);
        // The names have to equal the selectors that receiver_acceptsdrag offers, since a chosen
        // action is run by its selector.
        class_addmethod(k, (method)receiver_act1, "act1", A_CANT, 0);
        class_addmethod(k, (method)receiver_act2, "act2", A_CANT, 0);
        class_addmethod(k, (method)receiver_act3, "act3", A_CANT, 0);
        class_addmethod(k, (method)receiver_dragdrop, "dragdrop", A_CANT, 0);
        class_addmethod(k, (method)receiver_dragenter, "dragenter", A_CANT, 0);
        class_addmethod(k, (method)receiver_dragexit, "dragexit", A_CANT, 0);
        class_addmethod(k, (method)receiver_unlocked, "acceptsdrag_unlocked", A_CANT, 0);
        return k;
    }();
    return c;
}

// The action menu: where it opened and what it answers.
struct Menu {
    // The defaults mean that no menu opened: a test can tell from count still being 0.
    int x = -1, y = -1;
    long count = 0;
    std::vector<std::string> texts;
    // Counts from 1, so 2 picks the second item; 0 means the menu was closed without a choice.
    long answer = 0;
} g_menu;

// Answers at once with g_menu.answer, so no test waits for a real menu. The texts are copied into
// strings and can be read after the items are gone.
long fake_menu(const t_patcher_menuitem* items, long count, const t_patcher_menustyle*, int x,
               int y)
{
    g_menu.x = x;
    g_menu.y = y;
    g_menu.count = count;
    // Without this a second menu would add its texts to those of the first, as a test may drop
    // twice without resetting g_menu.
    g_menu.texts.clear();
    for (long i = 0; i < count; i++)
        g_menu.texts.push_back(items[i].text);
    return g_menu.answer;
}

struct DragModel : ::testing::Test {
    void SetUp() override
    {
        viewtest_setup();
        jdrag_initclass();
        heard().clear();
        g_menu = Menu{};
        // The popup function is global to the process. It is kept here so that TearDown can put it
        // back and later tests don't get fake_menu.
        oldmenu = patcher_getpopupfn();
        patcher_setpopupfn(fake_menu);
        receiver = (t_receiver*)object_alloc(receiver_class());
        src = new_source("/some/folder/My Song.kivpat", "patcher");
        drag = jdrag_new();
        jdrag_addsource(drag, &src->ob, nullptr);
    }
    void TearDown() override
    {
        // drop() leaves this at 0 or 1, and it belongs to no single drag, so it is set to a value
        // that is neither before the next test.
        jdrag_setoptiondown(-1);
        patcher_setpopupfn(oldmenu);
        // The drag goes first because it refers to the source.
        object_free(drag);
        object_free(src);
        object_free(receiver);
    }
    // Asks the receiver for its actions and drops on it at (px, py).
    void drop(long actions, bool option, double px = 12.4, double py = 7.6)
    {
        g_actions = actions;
        // Actions would otherwise add up over several drops: a drop with 1 and then one with 2
        // would leave 3 on the drag and open a menu.
        jdrag_clearactions(drag);
        receiver_acceptsdrag(receiver, &drag->ob, nullptr);
        jdrag_setoptiondown(option);
        // The global position is kept apart from px and py. The menu opens at the global one,
        // while px and py become the drag's location.
        drag->globalx = 300;
        drag->globaly = 400;
        jdrag_process_drop(drag, &receiver->ob, nullptr, S("dropaction"), px, py);
    }
    t_patcher_popupfn oldmenu = nullptr;
    t_receiver* receiver = nullptr;
    t_source* src = nullptr;
    t_jdrag* drag = nullptr;
};

TEST_F(DragModel, TextsNameOnlyDragsThatExistNow)
{
    std::string mine = jdrag_tostring(drag);
    EXPECT_EQ(jdrag_fromstring(mine.c_str()), drag);
    // Its text is taken while the drag lives and looked up after it is freed, so a text that was
    // once right must stop working.
    t_jdrag* gone = jdrag_new();
    std::string gonetext = jdrag_tostring(gone);
    object_free(gone);
    for (const char* text : std::vector<const char*>{"", "0x1234", "random text", "0x", gonetext.c_str(), nullptr})
        EXPECT_EQ(jdrag_fromstring(text), nullptr) << (text ? text : "(null)");
    // A live object of another class at a valid address is no drag either.
    char other[32];
    snprintf(other, sizeof other, "%p", (void*)src);
    EXPECT_EQ(jdrag_fromstring(other), nullptr);
}

TEST_F(DragModel, TheOptionKeyAndTheNumberOfActionsChooseWhatRuns)
{
    // With one action the option key changes nothing; with two it selects the second. Neither case
    // may open the menu.
    struct Case {
        long actions;
        bool option;
        const char* runs;
        bool menu;
    } cases[] = {
        {1, false, "act1 0", false},
        {1, true, "act1 0", false},
        {2, false, "act1 0", false},
        {2, true, "act2 0", false},
    };
    for (const Case& c : cases) {
        heard().clear();
        g_menu = Menu{};
        drop(c.actions, c.option);
        // Exactly one action has to run. The assertion also guards the heard()[0] below.
        ASSERT_EQ(heard().size(), 1u) << c.actions << " " << c.option;
        EXPECT_EQ(heard()[0], c.runs);
        EXPECT_EQ(g_menu.count, 0);
    }
    double lx = 0, ly = 0;
    // The default drop point 12.4, 7.6 is rounded to the nearest whole numbers, 12 and 8; cutting
    // off the fraction would give 7 for y.
    jdrag_getlocation(&drag->ob, nullptr, &lx, &ly);
    EXPECT_EQ(lx, 12);
    EXPECT_EQ(ly, 8);
}

TEST_F(DragModel, ThreeActionsOpenAMenuAtTheDropPointWhateverTheOptionKey)
{
    for (bool option : {false, true}) {
        heard().clear();
        g_menu = Menu{};
        // The second item is chosen, so act2 has to run with the option key up as well as down.
        g_menu.answer = 2;
        drop(3, option);
        EXPECT_EQ(g_menu.count, 3);
        EXPECT_EQ(g_menu.x, 300);
        EXPECT_EQ(g_menu.y, 400);
        ASSERT_EQ(g_menu.texts.size(), 3u);
        // The item's name goes in for the "%s", as text, not as a format.
        EXPECT_EQ(g_menu.texts[1], "Do 2 with /some/folder/My Song.kivpat");
        ASSERT_EQ(heard().size(), 1u);
        EXPECT_EQ(heard()[0], "act2 0");
    }
    heard().clear();
    // Nothing may run in this case, not even the first action as a fallback.
    g_menu.answer = 0;  // dismissed
    drop(3, false);
    EXPECT_TRUE(heard().empty());
}

TEST_F(DragModel, TheHintShowsTheActionTheOptionKeyWouldChoose)
{
    // With three actions the hint speaks of the menu only while the option key is held; with the
    // key up it shows the first action's text.
    struct Case {
        long actions;
        bool option;
        const char* text;
    } cases[] = {
        {1, false, "Do 1 with %s"},
        {1, true, "Do 1 with %s"},
        {2, true, "Do 2 with %s"},
        {3, true, "Multiple actions possible, menu will appear when item dropped"},
        {3, false, "Do 1 with %s"},
    };
    for (const Case& c : cases) {
        g_actions = c.actions;
        jdrag_clearactions(drag);
        receiver_acceptsdrag(receiver, &drag->ob, nullptr);
        juce::String title, text;
        // The hint keeps the "%s" as it stands. Its title is built from the source's dragrole and
        // the receiver's class name.
        DragRecipient::dragHint(drag, &receiver->ob, c.option, title, text);
        EXPECT_EQ(text, c.text) << c.actions << " " << c.option;
        EXPECT_EQ(title, "Drag patcher to dragtestreceiver");
    }
}

TEST_F(DragModel, ItemNamesAndObjectsOutOfRangeAreNothing)
{
    EXPECT_EQ(jdrag_getobject(&drag->ob, 0), &src->ob);
    // The drag has one source, so 1 is the first index past the end.
    EXPECT_EQ(jdrag_getobject(&drag->ob, 1), nullptr);
    EXPECT_EQ(jdrag_getobject(&drag->ob, -1), nullptr);
    EXPECT_STREQ(jdrag_getitemstring(&drag->ob, 1, 0, 0), "");
    EXPECT_STREQ(jdrag_getitemstring(&drag->ob, -3, 1, 1), "");
    // The item string is here the whole path in double quotes, while the item symbol below is the
    // bare file name without folder or extension.
    EXPECT_STREQ(jdrag_getitemstring(&drag->ob, 0, 1, 0), "\"/some/folder/My Song.kivpat\"");
    EXPECT_EQ(jdrag_getitemsymbol(drag, 0), S("My Song"));
    // An index out of range gives the empty symbol, not null, so a caller can read its name
    // without a check.
    EXPECT_EQ(jdrag_getitemsymbol(drag, 4), S(""));
}

TEST_F(DragModel, ABoxOffersReadingLockedAndConnectingTooUnlocked)
{
    ViewPatcher p;
    t_object* box = p.box("a", 40, 50, 60, 20, juce::Colours::red);
    // The name is full of percent signs on purpose. Used as a format, "%s", "%n" and "%d" would be
    // taken as conversions; the expected descriptions show them unchanged.
    src->name = S("100%s %n%d.txt");
    jdrag_clearactions(drag);
    jdrag_box_add(&drag->ob, box, S("read"));
    // The patcher is still locked here, so connecting a new message box is not on offer.
    ASSERT_EQ(linklist_getsize(drag->actions), 1);
    auto* a = (t_dropaction*)linklist_getindex(drag->actions, 0);
    EXPECT_EQ(a->selector, S("drag_jbox_message"));
    EXPECT_STREQ(a->description, "Read 100%s %n%d.txt into this object (using message read)");
    ((t_jpatcher*)p.obj)->locked = 0;
    // Clears the action from the locked case, which would otherwise make the count below 3.
    jdrag_clearactions(drag);
    jdrag_box_add(&drag->ob, box, S("read"));
    ASSERT_EQ(linklist_getsize(drag->actions), 2);
    a = (t_dropaction*)linklist_getindex(drag->actions, 1);
    EXPECT_EQ(a->selector, S("drag_jbox_connect"));
    EXPECT_STREQ(a->description,
                 "Connect a message box containing read 100%s %n%d.txt to this object");
}

TEST_F(DragModel, TheAnchorBoxPlacesOnlyTheNextObject)
{
    ViewPatcher p;
    t_object* anchor = p.box("a", 100, 200, 60, 20, juce::Colours::red);
    t_object* v = p.view("");
    // The place a new box gets when no anchor is set; the second message lands here.
    drag->locationx = 30;
    drag->locationy = 40;
    // The anchor is used up by the first box made. That box takes the anchor's x of 100 and sits
    // 40 above its top, 200 - 40 = 160; the next one falls back to 30, 40.
    jdrag_setboxlocation(&drag->ob, anchor);
    t_object* first = jdrag_createmessage(&drag->ob, v, S("open"), 0, nullptr);
    t_object* second = jdrag_createmessage(&drag->ob, v, S("close"), 0, nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    t_rect r1{}, r2{};
    jbox_get_patching_rect(first, &r1);
    jbox_get_patching_rect(second, &r2);
    EXPECT_EQ(r1.x, 100);
    EXPECT_EQ(r1.y, 160);
    EXPECT_EQ(r2.x, 30);
    EXPECT_EQ(r2.y, 40);
    object_free(v);
}

TEST_F(DragModel, AnInquiryGivesEachRoleTheNextActionsMessage)
{
    t_linklist* list = nullptr;
    // The list is made by the call and belongs to the caller, who gives it back with
    // jdrag_freeinquirylist.
    jdrag_inquire(&receiver->ob, &list);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(linklist_getsize(list), 2);
    auto* r0 = (t_draginquiry*)linklist_getindex(list, 0);
    auto* r1 = (t_draginquiry*)linklist_getindex(list, 1);
    EXPECT_EQ(r0->role, S("patcher"));
    EXPECT_EQ(r1->role, S("prototype"));
    EXPECT_EQ(r0->message, S("X"));
    EXPECT_EQ(r1->message, S("X"));
    jdrag_freeinquirylist(list);
    // An object that answers neither leaves the list alone.
    t_linklist* untouched = (t_linklist*)0x1;
    // The source's class has neither acceptsdrag nor acceptsdrag_unlocked. The pointer starts as a
    // dummy that is never followed, so finding null afterwards proves that the call wrote it, and
    // there is no list to free.
    jdrag_inquire(&src->ob, &untouched);
    EXPECT_EQ(untouched, nullptr);
}

TEST_F(DragModel, ColoursWithinOneEightBitStepShareOneDrag)
{
    t_symbol* a = jdrag_color_tostring(1, 0, 0, 1);
    t_symbol* b = jdrag_color_tostring(1, 0, 0, 1);
    // In steps of 1/255, 0.999 is 254.7 and rounds to 255, and 0.001 is 0.26 and rounds to 0. The
    // colour is therefore the same red as above and gets the same symbol.
    t_symbol* c = jdrag_color_tostring(0.999, 0.001, 0, 1);
    t_symbol* d = jdrag_color_tostring(0, 0, 1, 1);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
    EXPECT_NE(a, d);
    // The text names a live drag that the test did not make and does not free; equal colours share
    // it.
    t_jdrag* x = jdrag_fromstring(a->name);
    ASSERT_NE(x, nullptr);
    t_object* colour = jdrag_getobject(&x->ob, 0);
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(object_attr_getsym(colour, S("dragrole")), S("color"));
    EXPECT_EQ(jdrag_matchdragrole(&x->ob, S("color"), 0), 1);
}

// ---- drop targets ----

struct Target : juce::Component, DragRecipient {
    t_object* receiver = nullptr;
    t_object* getDragReceiver() override { return receiver; }
};

TEST_F(DragModel, ATargetIgnoresTextsThatNameNoDragAndDropsTheOthers)
{
    Target t;
    t.receiver = &receiver->ob;
    g_actions = 1;
    for (const char* text : {"", "0x1234", "not a drag"})
        EXPECT_FALSE(t.isInterestedInDragSource({juce::var(text), nullptr, {0, 0}}));
    juce::var mine(jdrag_tostring(drag));
    juce::DragAndDropTarget::SourceDetails at(mine, nullptr, {5, 6});
    // Asking is not a mere query: it has the receiver put its actions on the drag, and the later
    // drop runs one of them.
    EXPECT_TRUE(t.isInterestedInDragSource(at));
    EXPECT_EQ(linklist_getsize(drag->actions), 1);
    // The calls are made by hand in the order enter, drop, exit. The drop reaches
    // receiver_dragdrop, which runs the single action, so "act1 0" stands between "dragdrop" and
    // "dragexit".
    t.itemDragEnter(at);
    t.itemDropped(at);
    t.itemDragExit(at);
    EXPECT_EQ(heard(), (std::vector<std::string>{"dragenter", "dragdrop", "act1 0", "dragexit"}));
    // Asked again, the target starts from an empty list of actions.
    EXPECT_TRUE(t.isInterestedInDragSource(at));
    // Still 1: without the fresh start the second question would leave two actions.
    EXPECT_EQ(linklist_getsize(drag->actions), 1);
}

// ---- files dropped on the canvas ----

struct t_fileview {
    t_object ob;
};
// Builds one log line from the method's name, the count, the paths and the position, as in
// "catchels 2 /a/one.txt /b/two.wav @15,25". For dragexit the position is left out, so the tests
// don't depend on what is passed there.
long fileview_message(const char* what, long ac, t_atom* av, double x, double y)
{
    std::string s = std::string(what) + " " + std::to_string(ac);
    for (long i = 0; i < ac; i++)
        s += std::string(" ") + atom_getsym(av + i)->name;
    if (std::string(what) != "dragexit")
        s += " @" + std::to_string((int)x) + "," + std::to_string((int)y);
    heard().push_back(s);
    return 1;
}
long fileview_catchels(t_fileview*, long ac, t_atom* av, double x, double y)
{
    return fileview_message("catchels", ac, av, x, y);
}
long fileview_dragexit(t_fileview*, long ac, t_atom* av, double x, double y)
{
    return fileview_message("dragexit", ac, av, x, y);
}
long fileview_dragenter(t_fileview*, long ac, t_atom* av, double x, double y)
{
    return fileview_message("dragenter", ac, av, x, y);
}

TEST(CanvasDrops, DroppedFilesReachTheViewThenTheExit)
{
    viewtest_setup();
    static t_class* c = [] {
        t_class* k = class_new("dragtestfileview", nullptr, nullptr, (long)sizeof(t_fileview),
                               nullptr, 0);
        class_addmethod(k, (method)fileview_catchels, "catchels", A_CANT, 0);
        class_addmethod(k, (method)fileview_dragexit, "dragexit", A_CANT, 0);
        class_addmethod(k, (method)fileview_dragenter, "dragenter", A_CANT, 0);
        return k;
    }();
    auto* v = (t_fileview*)object_alloc(c);
    juce::Component canvas;
    canvas.setBounds(0, 0, 200, 100);
    heard().clear();
    canvasdrops_droppedto(&v->ob, &canvas, {"/a/one.txt", "/b/two.wav"}, 15, 25);
    // One drop makes two calls: the files first, then an exit with the same files, so the view can
    // end its drag state.
    ASSERT_EQ(heard().size(), 2u);
    EXPECT_EQ(heard()[0], "catchels 2 /a/one.txt /b/two.wav @15,25");
    EXPECT_EQ(heard()[1], "dragexit 2 /a/one.txt /b/two.wav");
    heard().clear();
    // An empty file list is still sent, with a count of 0.
    EXPECT_TRUE(canvasdrops_send(&v->ob, S("dragenter"), {}, 1, 2));
    EXPECT_EQ(heard(), (std::vector<std::string>{"dragenter 0 @1,2"}));
    // A view without the method hears nothing and says no.
    EXPECT_FALSE(canvasdrops_send(&v->ob, S("dragmove"), {"/x"}, 1, 2));
    object_free(v);
}

// ---- drag-over badges ----

std::vector<std::pair<t_object*, t_object*>> g_accepts;  // (taker, taken)

// The pairs have a direction: {b, a} means that b takes a and says nothing about a taking b.
long viewtest_testdragover(t_object* x, t_object* other)
{
    for (auto& a : g_accepts)
        if (a.first == x && a.second == other)
            return 1;
    return 0;
}

// The picture the boxes name for their badges; none unless a test sets one.
t_symbol* g_badge_picture = nullptr;

// Leaves *name untouched when no picture is set, so the caller's own starting value stands.
void viewtest_drawdragover(t_object*, t_symbol** name)
{
    if (g_badge_picture)
        *name = g_badge_picture;
}

struct Dragover : ::testing::Test {
    void SetUp() override
    {
        viewtest_setup();
        // The methods go on a class that all the view tests' boxes share, so they are added once
        // and stay after the test. With g_accepts empty they accept nothing, which is why TearDown
        // clears it.
        static bool added = false;
        if (!added) {
            t_class* c = class_findbyname(S("box"), S("viewtestbox"));
            class_addmethod(c, (method)viewtest_testdragover, "testdragoverfeedback", A_CANT, 0);
            class_addmethod(c, (method)viewtest_drawdragover, "drawdragoverfeedback", A_CANT, 0);
            added = true;
        }
        g_accepts.clear();
        g_badge_picture = nullptr;
        // a covers 20 to 80 across and 20 to 60 down, b 50 to 110 and 30 to 70, so they overlap
        // from the start. c lies clear of both.
        a = p.box("a", 20, 20, 60, 40, juce::Colours::red);
        b = p.box("b", 50, 30, 60, 40, juce::Colours::green);
        c = p.box("c", 300, 300, 60, 40, juce::Colours::blue);
        v = p.view("");
        canvas = rec(v)->canvas;
    }
    void TearDown() override
    {
        // Ends any running operation while the canvas still exists. The hit list is not tied to
        // one canvas, so entries left in it would reach the next test.
        canvasdrops_updatefeedback(canvas, {}, false, true);
        object_free(v);
        g_accepts.clear();
        g_badge_picture = nullptr;
    }
    // Changes the position only; the size is read first and written back.
    void move(t_object* box, double x, double y)
    {
        t_rect r{};
        jbox_get_patching_rect(box, &r);
        r.x = x;
        r.y = y;
        jbox_set_patching_rect(box, &r);
    }
    ViewPatcher p;
    t_object *a = nullptr, *b = nullptr, *c = nullptr, *v = nullptr;
    PatcherComponent* canvas = nullptr;
};

TEST_F(Dragover, AMovedBoxOverATakerIsBadgedUntilItLeaves)
{
    // b is the taker, yet the badge goes on a, the box being moved.
    g_accepts.push_back({b, a});
    canvasdrops_updatefeedback(canvas, {a}, false, false);
    EXPECT_EQ(dragbadge_find(canvas, a), nullptr) << "no operation runs";
    canvasdrops_updatefeedback(canvas, {a}, true, false);
    DragoverFeedbackBadgeComponent* badge = dragbadge_find(canvas, a);
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->getComponentID(), dragbadge_id(a));
    EXPECT_EQ(dragbadge_find(canvas, b), nullptr);
    // a now covers 200 to 260 by 200 to 240 and no longer touches b.
    move(a, 200, 200);
    canvasdrops_updatefeedback(canvas, {a}, true, false);
    EXPECT_EQ(dragbadge_find(canvas, a), nullptr);
    move(a, 40, 30);
    canvasdrops_updatefeedback(canvas, {a}, true, false);
    EXPECT_NE(dragbadge_find(canvas, a), nullptr);
    // The last argument ends the operation, which removes the badge even though a still overlaps
    // b.
    canvasdrops_updatefeedback(canvas, {a}, true, true);
    EXPECT_EQ(dragbadge_find(canvas, a), nullptr);
    // The badge has to leave the overlay layer too, not just stop being found.
    EXPECT_EQ(canvas->patchingOverlayLayer()->getNumChildComponents(), 0);
}

TEST_F(Dragover, AMovedTakerBadgesWhatItWouldTakeAndDropsWhatItLeft)
{
    // This time the moved box is the taker, so the badge goes on b, the box it would take.
    g_accepts.push_back({a, b});
    canvasdrops_updatefeedback(canvas, {a}, true, false);
    EXPECT_NE(dragbadge_find(canvas, b), nullptr);
    EXPECT_EQ(canvasdrops_hitlist(), (std::vector<t_object*>{b}));
    // a now covers 280 to 340 by 290 to 330, which overlaps c and is far from b. The pair {a, b}
    // is still accepted, so b loses its badge by distance alone.
    move(a, 280, 290);
    g_accepts.push_back({a, c});
    canvasdrops_updatefeedback(canvas, {a}, true, false);
    EXPECT_EQ(dragbadge_find(canvas, b), nullptr);
    EXPECT_NE(dragbadge_find(canvas, c), nullptr);
    canvasdrops_updatefeedback(canvas, {a}, true, true);
    EXPECT_EQ(canvas->patchingOverlayLayer()->getNumChildComponents(), 0);
    EXPECT_TRUE(canvasdrops_hitlist().empty());
}

TEST_F(Dragover, ABadgeGrowsWithTheZoomButItsCircleDoesNot)
{
    g_accepts.push_back({b, a});
    canvas->ZoomTo(2.0);
    canvasdrops_updatefeedback(canvas, {a}, true, false);
    DragoverFeedbackBadgeComponent* badge = dragbadge_find(canvas, a);
    ASSERT_NE(badge, nullptr);
    // 16 at normal zoom times 2.0 gives 32, while size, the circle's measure, stays 16.
    EXPECT_EQ(badge->getWidth(), 32);
    EXPECT_EQ(badge->getHeight(), 32);
    EXPECT_EQ(badge->size, 16);
    // The box's object names no picture: the badge stays blank.
    juce::Image img(juce::Image::ARGB, 32, 32, true);
    juce::Graphics g(img);
    badge->paintEntireComponent(g, false);
    EXPECT_FALSE(badge->hasPicture());
    EXPECT_EQ(img.getPixelAt(8, 0).getAlpha(), 0);
}


TEST_F(Dragover, ABadgePictureOutlivesTheBadgesThatShowIt)
{
    // Drawings stay cached by name for the process, so the name is this test's.
    TempTree tree;
    std::ifstream in(std::string(KIV_FIXTURES_DIR) + "/pictures/square.svg", std::ios::binary);
    // The output stream is a temporary, so it is closed at the end of this statement and the file
    // is complete before anything looks it up.
    std::ofstream(tree.path("dragtest-badge.svg"), std::ios::binary) << in.rdbuf();
    const short folder = posix_folder_id(tree.root());
    // The badge picture is given by name alone, so its folder has to be on the search path. It is
    // taken off again at the end, as the path is shared with later tests.
    path_addpath(folder, 0, 0);
    g_badge_picture = S("dragtest-badge.svg");
    g_accepts.push_back({b, a});
    // Each badge goes before the next one shows the same cached picture.
    for (int shown = 1; shown <= 3; shown++) {
        canvasdrops_updatefeedback(canvas, {a}, true, false);
        DragoverFeedbackBadgeComponent* badge = dragbadge_find(canvas, a);
        ASSERT_NE(badge, nullptr) << shown;
        juce::Image img(juce::Image::ARGB, 16, 16, true);
        juce::Graphics g(img);
        badge->paintEntireComponent(g, false);
        EXPECT_TRUE(badge->hasPicture()) << shown;
        // The centre of the 16 by 16 badge has to be opaque red in every pass. If a badge took the
        // cached drawing with it when it went, the second or third pass would fail.
        EXPECT_EQ(img.getPixelAt(8, 8), juce::Colour(0xffff0000)) << shown;
        if (shown == 1)
            viewtest_save_picture(img, "drag_badge_picture.png");
        canvasdrops_updatefeedback(canvas, {a}, true, true);
        EXPECT_EQ(dragbadge_find(canvas, a), nullptr) << shown;
    }
    path_removepath(folder);
}
}  // namespace

namespace {

TEST_F(Dragover, AnItemDroppedOnTheCanvasLandsAtCanvasCoordinates)
{
    // The Dragover fixture does not set up the drag class, so the test does it before jdrag_new.
    jdrag_initclass();
    heard().clear();
    auto* receiver = (t_receiver*)object_alloc(receiver_class());
    t_source* src = new_source("/x/y.txt");
    t_jdrag* drag = jdrag_new();
    jdrag_addsource(drag, &src->ob, nullptr);
    Target t;
    t.receiver = &receiver->ob;
    g_actions = 1;
    juce::DragAndDropTarget::SourceDetails at(juce::var(jdrag_tostring(drag)), nullptr, {50, 60});
    // Has to come before the drop, since it puts the receiver's action on the drag.
    ASSERT_TRUE(t.isInterestedInDragSource(at));
    // At zoom 2 component and canvas coordinates differ, so a drop point passed on unconverted
    // would show.
    canvas->ZoomTo(2.0);
    canvasdrops_itemdropped(canvas, &t, at);
    // The log holds neither "dragenter" nor "dragexit": this call delivers the drop alone.
    EXPECT_EQ(heard(), (std::vector<std::string>{"dragdrop", "act1 0"}));
    double want_x = 0, want_y = 0, x = 0, y = 0;
    canvas->componentPositionToCanvas(canvas, 50, 60, &want_x, &want_y);
    jdrag_getlocation(&drag->ob, nullptr, &x, &y);
    // The converted point is stored rounded, as with a drop made directly on a receiver.
    EXPECT_EQ(x, std::round(want_x));
    EXPECT_EQ(y, std::round(want_y));
    // The global position is the same point 50, 60 on the screen; the action menu uses it.
    auto screen = canvas->localPointToGlobal(juce::Point<int>(50, 60));
    EXPECT_EQ(drag->globalx, screen.x);
    EXPECT_EQ(drag->globaly, screen.y);
    object_free(drag);
    object_free(src);
    object_free(receiver);
}

}  // namespace
