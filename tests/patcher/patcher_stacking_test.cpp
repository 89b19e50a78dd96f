// patcher_stacking_test.cpp: the stacking order and the background layer,
// moves of box sets, the counts, the hit test and the nearest box, sorting
// box sets, and replacing boxes in place.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kiv/kernel.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jpatcher_sets.h"
#include "kiv/jpatcher_stacking.h"
#include "patcher/box_internal.h"
#include "patcher/patcher_sets_support.h"
#include "patcher/patcher_syms.h"
#include "support/queue_drain.h"

namespace {

using Strings = std::vector<std::string>;

void set_background(t_object* box, long on) { jbox_set_background(box, (char)on); }

// A patcher of five boxes, "obj-1" at the back to "obj-5" at the front;
// with `background`, the first two are in the background layer.
struct Stack : SetPatcher {
    explicit Stack(bool background = false)
    {
        // Counting down makes obj-1 the last one created and so the one at the back, which lets
        // the ids read as the stacking order.
        for (int i = 5; i >= 1; i--) {  // each new box goes to the back
            std::string id = "obj-" + std::to_string(i);
            box(id.c_str(), "+ 1", 20.0 * i, 20.0 * i);
        }
        // The layer is switched on after all the boxes exist, for obj-2 and then obj-1. The first
        // test asserts that this leaves them at the back in the order of their ids.
        if (background)
            for (const char* id : {"obj-2", "obj-1"})
                set_background(byid(id), 1);
    }
};

// The front of a box is the front of its own layer: obj-1 passes obj-2 but stops behind obj-3. A
// foreground box such as obj-3 goes to the very end of the list.
TEST(StackingOrder, ABackgroundBoxBroughtToTheFrontStaysBehindTheForeground)
{
    Stack p(true);
    ASSERT_EQ(p.order(), (Strings{"obj-1", "obj-2", "obj-3", "obj-4", "obj-5"}));
    EXPECT_EQ(jbox_bringtofront(p.jbox("obj-1")), 0);
    EXPECT_EQ(p.order(), (Strings{"obj-2", "obj-1", "obj-3", "obj-4", "obj-5"}));
    EXPECT_EQ(jbox_bringtofront(p.jbox("obj-3")), 0);
    EXPECT_EQ(p.order(), (Strings{"obj-2", "obj-1", "obj-4", "obj-5", "obj-3"}));
}

// The back works the same way: obj-5 stops at index 2, behind the other foreground boxes and in
// front of the two background ones, while obj-2 goes to index 0.
TEST(StackingOrder, AForegroundBoxSentBackLandsJustInFrontOfTheBackground)
{
    Stack p(true);
    EXPECT_EQ(jbox_sendtoback(p.jbox("obj-5")), 0);
    EXPECT_EQ(p.order(), (Strings{"obj-1", "obj-2", "obj-5", "obj-3", "obj-4"}));
    EXPECT_EQ(jbox_sendtoback(p.jbox("obj-2")), 0);
    EXPECT_EQ(p.order(), (Strings{"obj-2", "obj-1", "obj-5", "obj-3", "obj-4"}));
}

// A step that would cross the border between the layers, or pass the front end of the list,
// changes no order but still returns 0 and sends one zorder notification.
TEST(StackingOrder, StepsStayInTheirLayerAndStillTellTheViews)
{
    Stack p(true);
    Strings heard;
    t_object* view = setview_new(0, 0, &heard);
    jpatcher_linkview(p.obj, view);
    struct Case {
        const char* id;
        t_kiv_err (*step)(t_jbox*);
        Strings order;
    };
    // The cases run on one patcher, so each expected order starts from the one before. The first
    // two are stopped at the border between obj-2 and obj-3, and the next two really swap
    // neighbours.
    const Case cases[] = {
        {"obj-3", jbox_sendbackward, {"obj-1", "obj-2", "obj-3", "obj-4", "obj-5"}},
        {"obj-2", jbox_bringforward, {"obj-1", "obj-2", "obj-3", "obj-4", "obj-5"}},
        {"obj-1", jbox_bringforward, {"obj-2", "obj-1", "obj-3", "obj-4", "obj-5"}},
        {"obj-4", jbox_sendbackward, {"obj-2", "obj-1", "obj-4", "obj-3", "obj-5"}},
        {"obj-5", jbox_bringforward, {"obj-2", "obj-1", "obj-4", "obj-3", "obj-5"}},
    };
    for (const Case& c : cases) {
        // The record is emptied before each step, so the comparison below also catches a
        // notification sent twice.
        heard.clear();
        EXPECT_EQ(c.step(p.jbox(c.id)), 0) << c.id;
        EXPECT_EQ(p.order(), c.order) << c.id;
        EXPECT_EQ(heard, Strings{std::string("zorder ") + c.id}) << c.id;
    }
    // A step back from the very first place gives -1, unlike the step forward from the last place,
    // which gave 0.
    EXPECT_EQ(jbox_sendbackward(p.jbox("obj-2")), -1) << "the first box";
    // The canmove functions do tell a blocked step from a real one. The order is now 2, 1, 4, 3,
    // 5: obj-4 is the rearmost of the foreground and obj-1 the foremost of the background, so
    // neither can move on.
    EXPECT_FALSE(jbox_canmovebackward(p.jbox("obj-4")));
    EXPECT_TRUE(jbox_canmovebackward(p.jbox("obj-3")));
    EXPECT_FALSE(jbox_canmoveforward(p.jbox("obj-1")));
    EXPECT_TRUE(jbox_canmoveforward(p.jbox("obj-2")));
    // The view is unlinked before it is freed, so the patcher is not left with a dead view to
    // notify.
    jpatcher_unlinkview(p.obj, view);
    object_free(view);
}

// Called for each box while the list is being walked. It asks for the move from inside the walk
// and hands the result back through arg.
void bring_obj3_to_front(void* item, void* arg)
{
    auto* b = static_cast<t_jbox*>(item);
    if (b->id == gensym("obj-3"))
        *static_cast<t_kiv_err*>(arg) = jbox_bringtofront(b);
}

// Reordering the list while it is walked would disturb the walk, so the move is accepted with 0
// and put in the queue. The order stays as it was until the queue is drained.
TEST(StackingOrder, MovesAskedDuringAnIterationRunAfterIt)
{
    Stack p;
    // Whatever making the boxes has queued is run first, so the later drain can be credited with
    // the move alone.
    drain_queue();
    // No expected result has this value, so a 0 afterwards shows that the callback did reach
    // obj-3.
    t_kiv_err result = -5;
    linklist_funall(p->boxlist, bring_obj3_to_front, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(p.order(), (Strings{"obj-1", "obj-2", "obj-3", "obj-4", "obj-5"}));
    drain_queue();
    EXPECT_EQ(p.order(), (Strings{"obj-1", "obj-2", "obj-4", "obj-5", "obj-3"}));
}

// Before means directly behind the other box in the stack, and after means directly in front of
// it. The calls build on each other: 1, 5, 2, 3, 4, then 5, 2, 3, 1, 4, and after the decrement 2,
// 5, 3, 1, 4.
TEST(StackingOrder, OrderBeforeAndAfterMoveNextToTheOtherBox)
{
    Stack p;
    EXPECT_EQ(jbox_orderbefore(p.jbox("obj-5"), p.jbox("obj-2")), 0);
    EXPECT_EQ(p.order(), (Strings{"obj-1", "obj-5", "obj-2", "obj-3", "obj-4"}));
    EXPECT_EQ(jbox_orderafter(p.jbox("obj-1"), p.jbox("obj-3")), 0);
    EXPECT_EQ(p.order(), (Strings{"obj-5", "obj-2", "obj-3", "obj-1", "obj-4"}));
    // At the end of the list this returns -1, where jbox_bringforward returns 0.
    EXPECT_EQ(jbox_orderincrement(p.jbox("obj-4")), -1) << "the last box";
    EXPECT_EQ(jbox_orderdecrement(p.jbox("obj-2")), 0);
    EXPECT_EQ(p.order(), (Strings{"obj-2", "obj-5", "obj-3", "obj-1", "obj-4"}));
    // The two boxes have to be in the same patcher: with a box from another one there is no common
    // list to order them in, and the call gives -1.
    SetPatcher other;
    t_object* stranger = other.box("obj-9", "+ 1");
    EXPECT_EQ(jbox_orderbefore(p.jbox("obj-2"), reinterpret_cast<t_jbox*>(stranger)), -1);
}

// Changing the layer through the attribute also moves the box, since background boxes have to come
// before all others in the list. The view hears of the move first and of the attribute second.
TEST(StackingOrder, TurningBackgroundOnForTheFrontmostBoxMovesItToTheBack)
{
    Stack p;
    Strings heard;
    t_object* view = setview_new(0, 0, &heard);
    jpatcher_linkview(p.obj, view);
    object_attr_setlong(p.byid("obj-5"), gensym("background"), 1);
    EXPECT_EQ(p.order(), (Strings{"obj-5", "obj-1", "obj-2", "obj-3", "obj-4"}));
    EXPECT_EQ(heard, (Strings{"zorder obj-5", "background obj-5"}));
    EXPECT_EQ(jpatcher_getbgcount(p.obj), 1);
    EXPECT_EQ(jpatcher_getfgcount(p.obj), 4);
    jpatcher_unlinkview(p.obj, view);
    object_free(view);
}

// The boxes of a set keep their stacking order among themselves, whatever order the message names
// them in: 4, 1, 2 brought to the front end up as 1, 2, 4.
TEST(StackingOrder, SetMovesKeepTheBoxesInTheirOrder)
{
    struct Case {
        const char* message;
        Strings order;
    };
    // For sendbackward the walk runs from the front: obj-4 passes obj-3, obj-2 passes obj-1, and
    // then obj-1 passes obj-2 again, which leaves 1, 2, 4, 3, 5.
    const Case cases[] = {
        {"bringtofront", {"obj-3", "obj-5", "obj-1", "obj-2", "obj-4"}},
        {"sendtoback", {"obj-1", "obj-2", "obj-4", "obj-3", "obj-5"}},
        // One step each, taken in walking order: the neighbours obj-1 and
        // obj-2 pass each other and are back where they were.
        {"bringforward", {"obj-1", "obj-2", "obj-3", "obj-5", "obj-4"}},
        {"sendbackward", {"obj-1", "obj-2", "obj-4", "obj-3", "obj-5"}},
    };
    for (const Case& c : cases) {
        // A new patcher for each message, so the orders do not build on each other.
        Stack p;
        t_atom set[3];
        atom_setsym(set, gensym("obj-4"));  // by id, in no particular order
        atom_setobj(set + 1, p.byid("obj-1"));
        atom_setsym(set + 2, gensym("obj-2"));
        typedmess(p.obj, gensym(c.message), 3, set);
        EXPECT_EQ(p.order(), c.order) << c.message;
        // The message has to give back any mark bit it took, or later marks would start from the
        // wrong one.
        EXPECT_EQ(p->tempmark, 0) << c.message;
    }
}

// Two boxes moved into the background together keep their order, obj-3 before obj-4.
TEST(StackingOrder, IncludeAndExcludeBackgroundSetTheLayer)
{
    Stack p;
    t_atom set[2];
    atom_setsym(set, gensym("obj-3"));
    atom_setsym(set + 1, gensym("obj-4"));
    typedmess(p.obj, gensym("includebg"), 2, set);
    EXPECT_EQ(p.order(), (Strings{"obj-3", "obj-4", "obj-1", "obj-2", "obj-5"}));
    EXPECT_EQ(object_attr_getlong(p.obj, gensym("bgcount")), 2);
    // Just obj-4 leaves the layer. It already stands directly in front of obj-3, the last
    // background box, so the order does not change and the count alone shows the difference.
    typedmess(p.obj, gensym("excludebg"), 1, set + 1);
    EXPECT_EQ(p.order(), (Strings{"obj-3", "obj-4", "obj-1", "obj-2", "obj-5"}));
    EXPECT_EQ(jpatcher_getbgcount(p.obj), 1);
    typedmess(p.obj, gensym("background"), 0, nullptr);
    EXPECT_EQ(jbox_get_background(p.byid("obj-3")), 1) << "the first box was in already";
}

TEST(StackingOrder, AnEmptyPatcherCountsNothing)
{
    SetPatcher p;
    for (const char* attr : {"count", "bgcount", "fgcount"})
        EXPECT_EQ(object_attr_getlong(p.obj, gensym(attr)), 0) << attr;
    EXPECT_EQ(jpatcher_getcount(p.obj) + jpatcher_getbgcount(p.obj) + jpatcher_getfgcount(p.obj), 0);
}

// The flag chooses the direction: 1 puts the frontmost box first and 0 the rearmost. The atoms are
// sorted in place, and a null array gives -1.
TEST(BoxSorting, ByStackingOrderFrontFirstGivesTheLastBoxFirst)
{
    Stack p;
    std::vector<t_atom> set = atoms_of({p.byid("obj-2"), p.byid("obj-5"), p.byid("obj-3")});
    ASSERT_EQ(jpatcher_sortboxes_byzorder(p.obj, 1, 3, set.data()), 0);
    EXPECT_EQ(ids_of(3, set.data()), (Strings{"obj-5", "obj-3", "obj-2"}));
    ASSERT_EQ(jpatcher_sortboxes_byzorder(p.obj, 0, 3, set.data()), 0);
    EXPECT_EQ(ids_of(3, set.data()), (Strings{"obj-2", "obj-3", "obj-5"}));
    EXPECT_EQ(jpatcher_sortboxes_byzorder(p.obj, 0, 3, nullptr), -1);
}

// The left to right comparison is true for equal edges and the right to left one is false. Code
// that needs a strict order, as std::sort does, therefore cannot use the left to right function as
// it stands.
TEST(BoxSorting, EqualLeftEdgesAreInOrderBothWaysLeftToRightAndNeitherRightToLeft)
{
    SetPatcher p;
    t_object* a = p.box("obj-1", "+ 1", 30, 10);
    t_object* b = p.box("obj-2", "+ 2", 30, 50);
    EXPECT_TRUE(jbox_cmpfn_patching_rect_leftright(a, b));
    EXPECT_TRUE(jbox_cmpfn_patching_rect_leftright(b, a));
    EXPECT_FALSE(jbox_cmpfn_patching_rect_rightleft(a, b));
    EXPECT_FALSE(jbox_cmpfn_patching_rect_rightleft(b, a));
    EXPECT_TRUE(jbox_cmpfn_patching_rect_bottomtop(b, a));
}

// A flag of 1 sorts upwards, so x 10 comes before the two boxes at 50, and of these a stays ahead
// of c as it was in the set. A flag of 0 sorts y downwards: 30, 20, 10.
TEST(BoxSorting, ByPositionSortsInPlaceAndKeepsTiesInTheirOrder)
{
    SetPatcher p;
    t_object* a = p.box("obj-1", "+ 1", 50, 30);
    t_object* b = p.box("obj-2", "+ 2", 10, 20);
    t_object* c = p.box("obj-3", "+ 3", 50, 10);
    std::vector<t_atom> set = atoms_of({a, b, c});
    ASSERT_EQ(jpatcher_sortboxes_byxpos(p.obj, nullptr, 1, 3, set.data()), 0);
    EXPECT_EQ(ids_of(3, set.data()), (Strings{"obj-2", "obj-1", "obj-3"}));
    ASSERT_EQ(jpatcher_sortboxes_byypos_sym(p.obj, ps_patching_rect, 0, 3, set.data()), 0);
    EXPECT_EQ(ids_of(3, set.data()), (Strings{"obj-1", "obj-2", "obj-3"}));
}

// The point 40, 25 lies in both boxes, since they cover 10 to 70 by 10 to 32 and 20 to 80 by 15 to
// 37. The front one gets the hit until the attribute takes it out of the running.
TEST(HitTest, AHiddenOrIgnoreClickBoxLetsTheClickReachTheBoxBehind)
{
    for (const char* attr : {"hidden", "ignoreclick"}) {
        SetPatcher p;
        t_object* back = p.box("obj-1", "+ 1", 10, 10);
        t_object* front = p.box("obj-2", "+ 2", 20, 15);
        // A new box goes to the back, so the second one has to be brought to the front explicitly.
        jbox_bringtofront(reinterpret_cast<t_jbox*>(front));
        t_object* view = setview_new(0, 0);
        long part = -1, extra = -1;
        t_object* hit = nullptr;
        ASSERT_EQ(jpatcher_hittest(p.obj, view, &part, &hit, &extra, 40, 25), 0);
        EXPECT_EQ(hit, front) << attr;
        object_attr_setlong(front, gensym(attr), 1);
        ASSERT_EQ(jpatcher_hittest(p.obj, view, &part, &hit, &extra, 40, 25), 0);
        EXPECT_EQ(hit, back) << attr;
        EXPECT_EQ(part, JBOX_HIT_BODY) << attr;
        EXPECT_EQ(p->tempmark, 0) << attr;
        object_free(view);
    }
}

// A locked background takes its boxes out of the hit test altogether. Finding nothing is a success
// with a null box and JBOX_HIT_NONE, while a null view gives -1.
TEST(HitTest, WithTheBackgroundLockedABackgroundBoxIsNeverHit)
{
    SetPatcher p;
    t_object* box = p.box("obj-1", "+ 1", 10, 10);
    t_object* beside = p.box("obj-2", "+ 2", 200, 10);
    set_background(box, 1);
    jpatcher_setbglocked(p.obj, 1);
    t_object* view = setview_new(0, 0);
    long part = -1, extra = -1;
    // The output starts as the very box that must not be hit, so the null below shows that the
    // call has written it.
    t_object* hit = box;
    ASSERT_EQ(jpatcher_hittest(p.obj, view, &part, &hit, &extra, 30, 20), 0);
    EXPECT_EQ(hit, nullptr) << "the box beside it is tried, and does not take the point";
    EXPECT_EQ(part, JBOX_HIT_NONE);
    jpatcher_setbglocked(p.obj, 0);
    ASSERT_EQ(jpatcher_hittest(p.obj, view, &part, &hit, &extra, 30, 20), 0);
    EXPECT_EQ(hit, box);
    EXPECT_EQ(jpatcher_hittest(p.obj, nullptr, &part, &hit, &extra, 30, 20), -1);
    (void)beside;
    object_free(view);
}

// Containing boxes come first, and among them the frontmost. If none contains the point, the
// distance decides with no upper limit: from 400, 400 the box at 500, 500 is closer than the two
// near the origin.
TEST(NearestBox, TheFrontmostContainingBoxElseTheNearestOne)
{
    SetPatcher p;
    t_object* back = p.box("obj-1", "+ 1", 10, 10);
    t_object* front = p.box("obj-2", "+ 2", 20, 15);
    t_object* far = p.box("obj-3", "+ 3", 500, 500);
    jbox_bringtofront(reinterpret_cast<t_jbox*>(front));
    std::vector<t_atom> set = atoms_of({back, front, far});
    t_object* found = nullptr;
    ASSERT_EQ(jpatcher_nearestbox(p.obj, nullptr, 3, set.data(), &found, 40, 25), 0);
    EXPECT_EQ(found, front);
    ASSERT_EQ(jpatcher_nearestbox(p.obj, nullptr, 3, set.data(), &found, 400, 400), 0);
    EXPECT_EQ(found, far) << "100 units away is still the nearest";
    // An empty set gives 0 and clears the result, so the box found by the call before is not left
    // in it.
    ASSERT_EQ(jpatcher_nearestbox(p.obj, nullptr, 0, set.data(), &found, 40, 25), 0);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(jpatcher_nearestbox(p.obj, nullptr, 3, nullptr, &found, 40, 25), -1);
}

// ---- replacing boxes ----

// {"boxes": [{"box": template}]}, the template filled by the caller.
struct Template {
    // The dictionaries are nested, and freeing the outer one frees them all. The text makes a "-"
    // object, so the tests can tell a new box from the "+" it replaces.
    Template()
    {
        patch = dictionary_new();
        box = dictionary_new();
        dictionary_appendsym(box, gensym("kivclass"), gensym("newobj"));
        dictionary_appendstring(box, gensym("text"), "- 10");
        t_dictionary* entry = dictionary_new();
        dictionary_appenddictionary(entry, gensym("box"), reinterpret_cast<t_object*>(box));
        t_atom a;
        atom_setobj(&a, entry);
        dictionary_appendatoms(patch, gensym("boxes"), 1, &a);
    }
    ~Template() { object_free(patch); }
    // Gives the template a patching_rect. Its origin of 0, 0 is a filler: the new box takes the
    // position of the old one and just the width and height from here.
    void size(double w, double h)
    {
        t_atom r[4];
        for (int i = 0; i < 4; i++)
            atom_setfloat(r + i, i < 2 ? 0 : (i == 2 ? w : h));
        dictionary_appendatoms(box, ps_patching_rect, 4, r);
    }
    // Builds the message as the template dictionary followed by the rest, which is the boxes by
    // id, with an optional number before them. The template stays with this struct, whose
    // destructor frees it.
    t_kiv_err replace(t_object* p, std::vector<t_atom> rest)
    {
        std::vector<t_atom> args(1);
        atom_setobj(&args[0], patch);
        args.insert(args.end(), rest.begin(), rest.end());
        return jpatcher_replace(p, gensym("replace"), (long)args.size(), args.data());
    }
    t_dictionary* patch;
    t_dictionary* box;
};

t_atom id_atom(const char* id)
{
    t_atom a;
    atom_setsym(&a, gensym(id));
    return a;
}

// Gives the class of the object inside the box and not that of the box itself, so it shows whether
// the replacement took place.
std::string held_class(t_object* box)
{
    return object_classname(jbox_getobject(reinterpret_cast<t_jbox*>(box)))->name;
}

// The cords cover the different cases: into a replaced box, out of one, and from one replaced box
// to the other, where both ends have to be joined to new boxes.
TEST(Replace, TwoBoxesKeepTheirIdsPositionsAndEveryCord)
{
    SetPatcher p;
    p.box("obj-1", "t b b", 10, 10);
    p.box("obj-2", "+ 1", 10, 100);
    p.box("obj-3", "+ 2", 100, 100);
    p.box("obj-4", "print", 10, 200);
    p.line("obj-1", 0, "obj-2", 0);
    p.line("obj-1", 1, "obj-3", 0);
    p.line("obj-2", 0, "obj-3", 1);
    p.line("obj-3", 0, "obj-4", 0);
    Template t;
    t.size(80, 22);
    ASSERT_EQ(t.replace(p.obj, {id_atom("obj-2"), id_atom("obj-3")}), 0);
    for (const char* id : {"obj-2", "obj-3"}) {
        ASSERT_NE(p.byid(id), nullptr) << id;
        EXPECT_EQ(held_class(p.byid(id)), "-") << id;
        EXPECT_EQ(p.jbox(id)->patching_rect.width, 80) << id;
    }
    EXPECT_EQ(p.jbox("obj-2")->patching_rect.x, 10);
    EXPECT_EQ(p.jbox("obj-3")->patching_rect.x, 100);
    EXPECT_EQ(p.jbox("obj-3")->patching_rect.y, 100);
    struct End {
        const char* src;
        long outlet;
        const char* dst;
        long inlet;
    };
    const End cords[] = {{"obj-1", 0, "obj-2", 0}, {"obj-1", 1, "obj-3", 0},
                         {"obj-2", 0, "obj-3", 1}, {"obj-3", 0, "obj-4", 0}};
    // The count together with the four lookups below shows that no cord is lost and none is made
    // twice.
    EXPECT_EQ(linklist_getsize(p->linelist), 4);
    for (const End& e : cords)
        EXPECT_NE(jpatcher_getpatchline(p.obj, p.byid(e.src), e.outlet, p.byid(e.dst), e.inlet),
                  nullptr)
            << e.src << " " << e.dst;
    // The caller's template must come back without any cords added to it, so that it can be used
    // again.
    EXPECT_FALSE(dictionary_hasentry(t.patch, gensym("lines")));
}

TEST(Replace, TheScriptingNameStaysAndScriptingFindsTheNewBox)
{
    SetPatcher p;
    t_object* old = p.box("obj-1", "+ 1", 10, 10);
    jbox_set_varname(old, gensym("adder"));
    Template t;
    t.size(80, 22);
    ASSERT_EQ(t.replace(p.obj, {id_atom("obj-1")}), 0);
    // The box is looked up again by name, since the pointer taken before the replacement stands
    // for the old box.
    t_object* now = jpatcher_getnamedbox(p.obj, gensym("adder"));
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now, p.byid("obj-1"));
    EXPECT_EQ(held_class(now), "-");
}

// Without a rect in the template the old position is written into it as patching_position, a pair
// of numbers, and the size is left to the class.
TEST(Replace, ATemplateWithoutAPatchingRectIsPlacedByPosition)
{
    SetPatcher p;
    p.box("obj-1", "+ 1", 35, 45);
    Template t;
    ASSERT_EQ(t.replace(p.obj, {id_atom("obj-1")}), 0);
    long ac = 0;
    t_atom* av = nullptr;
    ASSERT_EQ(dictionary_getatoms(t.box, ps_patching_position, &ac, &av), 0);
    ASSERT_EQ(ac, 2);
    EXPECT_EQ(atom_getfloat(av), 35);
    EXPECT_EQ(atom_getfloat(av + 1), 45);
    EXPECT_EQ(p.jbox("obj-1")->patching_rect.x, 35);
    EXPECT_EQ(p.jbox("obj-1")->patching_rect.y, 45);
    EXPECT_GT(p.jbox("obj-1")->patching_rect.width, 0) << "the class's own width";
}

// A number between the template and the ids says whether attributes are carried over. The old box
// is hidden: with 0 the new one is visible, with 1 it is hidden as well.
TEST(Replace, KeepingAttributesCarriesHiddenAndOnlyThen)
{
    for (long keep : {0, 1}) {
        SetPatcher p;
        object_attr_setlong(p.box("obj-1", "+ 1", 10, 10), gensym("hidden"), 1);
        Template t;
        t.size(80, 22);
        t_atom flag;
        atom_setlong(&flag, keep);
        ASSERT_EQ(t.replace(p.obj, {flag, id_atom("obj-1")}), 0);
        EXPECT_EQ(p.jbox("obj-1")->hidden, keep) << keep;
    }
}

// The ids are given as obj-5 and then obj-2, so the places come from the old boxes and not from
// the order of the message. A new box would otherwise end up at the back.
TEST(Replace, TheNewBoxTakesTheOldOnesPlaceInTheStackingOrder)
{
    Stack p;
    Template t;
    t.size(80, 22);
    ASSERT_EQ(t.replace(p.obj, {id_atom("obj-5"), id_atom("obj-2")}), 0);
    EXPECT_EQ(p.order(), (Strings{"obj-1", "obj-2", "obj-3", "obj-4", "obj-5"}));
    EXPECT_EQ(held_class(p.byid("obj-5")), "-");
    EXPECT_EQ(held_class(p.byid("obj-2")), "-");
}

// Three messages are refused: a template without a boxes list, one whose entry has no box, and one
// with no target after the template. The old object is still there after them.
TEST(Replace, BadMessagesChangeNothing)
{
    SetPatcher p;
    p.box("obj-1", "+ 1", 10, 10);
    t_atom target = id_atom("obj-1");
    t_dictionary* noboxes = dictionary_new();
    t_atom args[2];
    atom_setobj(args, noboxes);
    args[1] = target;
    EXPECT_NE(jpatcher_replace(p.obj, gensym("replace"), 2, args), 0);

    t_dictionary* nobox = dictionary_new();
    t_dictionary* entry = dictionary_new();
    t_atom e;
    atom_setobj(&e, entry);
    dictionary_appendatoms(nobox, gensym("boxes"), 1, &e);
    atom_setobj(args, nobox);
    EXPECT_NE(jpatcher_replace(p.obj, gensym("replace"), 2, args), 0);
    EXPECT_EQ(jpatcher_replace(p.obj, gensym("replace"), 1, args), -1);
    EXPECT_EQ(held_class(p.byid("obj-1")), "+");

    Template t;
    t.size(80, 22);
    // An id that matches nothing is skipped and does not stop the others: obj-1 is replaced, the
    // call returns 0, and no extra box appears for obj-9.
    ASSERT_EQ(t.replace(p.obj, {id_atom("obj-9"), target}), 0) << "obj-9 names no box";
    EXPECT_EQ(held_class(p.byid("obj-1")), "-");
    EXPECT_EQ(linklist_getsize(p->boxlist), 1);
    // A refused template still belongs to the caller. The entry goes with the dictionary that
    // holds it, so it is not freed by itself.
    object_free(noboxes);
    object_free(nobox);
}

}  // namespace
