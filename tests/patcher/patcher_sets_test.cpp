// patcher_sets_test.cpp: box sets: the filters, the attribute query, nested
// temporary marks, the cords of a set, the boxes a set reaches along its
// cords (also during a bulk update), the new-object log, box lists and the
// bounding rectangle of a set.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kiv/kernel.h"
#include "kiv/jpatcher_sets.h"
#include "patcher/patcher_sets_internal.h"
#include "patcher/patcher_sets_support.h"
#include "patcher/patcher_syms.h"
#include "support/post_capture.h"

namespace {

using Strings = std::vector<std::string>;

// Moves a box and keeps its size: the rect is copied, x and y are replaced, and the copy goes back
// through the setter. The bulk update test depends on this, since it expects the firing order of
// the cords to follow the move.
void place(t_object* box, double x, double y)
{
    t_rect r = reinterpret_cast<t_jbox*>(box)->patching_rect;
    r.x = x;
    r.y = y;
    jbox_set_patching_rect(box, &r);
}

// The filters work in place: they read the count and the atoms, pack the kept boxes at the start
// of the array and write the new count back. A count of zero is a success that touches nothing,
// while a null count or a null attribute name gives -1.
TEST(BoxSets, AnEmptySetIsLeftAloneAndAtomsWithoutObjectsGo)
{
    SetPatcher p;
    t_object* a = p.box("obj-1", "+ 1", 10, 10);
    // Two recognisable numbers stand behind a count of zero, so a filter that read or wrote past
    // its count would show up.
    t_atom sentinel[2];
    atom_setlong(sentinel, 7);
    atom_setlong(sentinel + 1, 8);
    long zero = 0;
    EXPECT_EQ(jpatcher_understands(p.obj, gensym("int"), &zero, sentinel), 0);
    EXPECT_EQ(zero, 0);
    EXPECT_EQ(atom_getlong(sentinel), 7);

    // One atom that is no object, one null object and one box: the first two have to drop out
    // without being asked anything.
    t_atom set[3];
    atom_setlong(set, 3);
    atom_setobj(set + 1, nullptr);
    atom_setobj(set + 2, a);
    long n = 3;
    EXPECT_EQ(jpatcher_understands(p.obj, gensym("nosuchmessage"), &n, set), 0);
    EXPECT_EQ(n, 0) << "a box answers no message of that name";
    // The call before has written 0 to the count and may have moved atoms, so the count and the
    // box are set again before the next filter.
    n = 3;
    atom_setobj(set + 2, a);
    t_atom v;
    atom_setlong(&v, 0);
    EXPECT_EQ(jpatcher_queryattr(p.obj, gensym("hidden"), 0, 0, 1, &v, &n, set), 0);
    // The box went in at index 2 and is read back from index 0, which shows that the kept atoms
    // are packed to the front.
    EXPECT_EQ(objects_of(n, set), std::vector<t_object*>{a});
    long one = 1;
    EXPECT_EQ(jpatcher_queryattr(p.obj, nullptr, 0, 0, 1, &v, &one, set), -1);
    EXPECT_EQ(jpatcher_understands(p.obj, gensym("int"), nullptr, set), -1);
}

// An equality query compares the whole value list. Box a is at 10, 20, b shares just the x and c
// just the y, so {10, 20} keeps a alone, and the negated query keeps b and c.
TEST(BoxSets, EqualityQueryKeepsExactMatchesAndNegateKeepsTheOthersWithTheAttribute)
{
    SetPatcher p;
    t_object* a = p.box("obj-1", "+ 1", 10, 20);
    t_object* b = p.box("obj-2", "+ 2", 10, 30);
    t_object* c = p.box("obj-3", "+ 3", 40, 20);
    // An object without the attribute falls out of both the plain and the negated query, so
    // negating does not simply give the rest of the set. The patcher does not own this dictionary,
    // so the test frees it at the end.
    t_object* plain = reinterpret_cast<t_object*>(dictionary_new());  // no such attribute
    t_atom pos[3];
    atom_setfloat(pos, 10);
    atom_setfloat(pos + 1, 20);
    // The third value is used by the cases with a count of 3. The position has two numbers, so
    // even a leading 10, 20 is no match there.
    atom_setfloat(pos + 2, 0);
    struct Case {
        long valuecount;
        long negate;
        std::vector<t_object*> kept;
    };
    const Case cases[] = {
        {2, 0, {a}},
        {2, 1, {b, c}},
        {3, 0, {}},          // another count never matches
        {3, 1, {a, b, c}},   // ... so negated it keeps every box
    };
    for (const Case& k : cases) {
        // The set is built anew for each case because the query overwrites it.
        std::vector<t_atom> set = atoms_of({a, plain, b, c});
        long n = (long)set.size();
        EXPECT_EQ(jpatcher_queryattr(p.obj, gensym("patching_position"), 0, k.negate,
                                     k.valuecount, pos, &n, set.data()),
                  0);
        EXPECT_EQ(objects_of(n, set.data()), k.kept) << k.valuecount << " " << k.negate;
    }
    object_free(plain);
}

// An op of -1 keeps values below the given number and 1 keeps values above it: with 12, the font
// size 9 passes the first and 14 the second. A comparison that cannot be made drops the box and
// posts a message for it, so two boxes give two equal lines.
TEST(BoxSets, OrderQueriesCompareOneNumberAndReportWhatTheyCannotCompare)
{
    SetPatcher p;
    t_object* a = p.box("obj-1", "+ 1", 10, 20);
    object_attr_setfloat(a, gensym("fontsize"), 9);
    t_object* b = p.box("obj-2", "+ 2", 10, 30);
    object_attr_setfloat(b, gensym("fontsize"), 14);
    t_atom twelve, two[2], name;
    atom_setfloat(&twelve, 12);
    atom_setfloat(two, 1);
    atom_setfloat(two + 1, 2);
    atom_setsym(&name, gensym("x"));
    struct Case {
        const char* attr;
        long op;
        long count;
        t_atom* values;
        std::vector<t_object*> kept;
        Strings posted;
    };
    const Case cases[] = {
        {"fontsize", -1, 1, &twelve, {a}, {}},
        {"fontsize", 1, 1, &twelve, {b}, {}},
        {"patching_position", -1, 2, two, {}, {"jpatcher_queryattr: can't test array attr in this way",
                                               "jpatcher_queryattr: can't test array attr in this way"}},
        {"varname", -1, 1, &name, {}, {"jpatcher_queryattr: not meaningful on this data type",
                                       "jpatcher_queryattr: not meaningful on this data type"}},
        {"fontsize", 5, 1, &twelve, {}, {"jpatcher_queryattr: unknown attr_op",
                                         "jpatcher_queryattr: unknown attr_op"}},
    };
    for (const Case& k : cases) {
        std::vector<t_atom> set = atoms_of({a, b});
        long n = 2;
        // The capture lives for one pass of the loop, so the texts compared below belong to this
        // case alone.
        PostCapture posted;
        jpatcher_queryattr(p.obj, gensym(k.attr), k.op, 0, k.count, k.values, &n, set.data());
        EXPECT_EQ(objects_of(n, set.data()), k.kept) << k.attr << " " << k.op;
        EXPECT_EQ(posted.texts(), k.posted) << k.attr << " " << k.op;
    }
}

// Each filter starts from the same three boxes in the order a, b, c, and the kept ones have to
// come out in that order too. The set and the count are refilled before each call, since the
// filters change both.
TEST(BoxSets, OtherFiltersKeepTheirBoxesInOrder)
{
    SetPatcher p;
    t_object* a = p.box("obj-1", "+ 1", 0, 0);
    t_object* b = p.box("obj-2", "+ 2", 100, 0);
    t_object* c = p.box("obj-3", "print", 50, 10);
    std::vector<t_atom> set = atoms_of({a, b, c});
    long n = 3;
    // The rect covers x 40 to 60 and y 0 to 20. Box a reaches from 0 to 60 and c starts at 50, 10,
    // so both overlap it, while b starts at 100.
    jpatcher_rectintersectsboxrect(p.obj, t_rect{40, 0, 20, 20}, ps_patching_rect, &n, set.data());
    EXPECT_EQ(objects_of(n, set.data()), (std::vector<t_object*>{a, c}));

    set = atoms_of({a, b, c});
    n = 3;
    // The point is the top left corner of b, so the corner itself counts as inside.
    jpatcher_ptintersectsboxrect(p.obj, t_pt{100, 0}, ps_patching_rect, &n, set.data());
    EXPECT_EQ(objects_of(n, set.data()), (std::vector<t_object*>{b}));

    // print has no outlet: only the adders can send into a's left inlet.
    set = atoms_of({a, b, c});
    n = 3;
    // Box a has an outlet of its own but is not kept, so a box is no candidate for a cord to
    // itself.
    jpatcher_inletcanconnect(p.obj, a, 0, &n, set.data());
    EXPECT_EQ(objects_of(n, set.data()), (std::vector<t_object*>{b}));
    set = atoms_of({a, b, c});
    n = 3;
    // The other direction asks who can receive from a's outlet. Here print qualifies, because it
    // has an inlet.
    jpatcher_outletcanconnect(p.obj, a, 0, &n, set.data());
    EXPECT_EQ(objects_of(n, set.data()), (std::vector<t_object*>{b, c}));

    t_atom out;
    // The boxes to exclude may be given by id as well as by object.
    atom_setsym(&out, gensym("obj-2"));
    set = atoms_of({a, b, c});
    n = 3;
    jpatcher_excludeboxes(p.obj, 1, &out, &n, set.data());
    EXPECT_EQ(objects_of(n, set.data()), (std::vector<t_object*>{a, c}));
}

// Marks are bits in each box, and the patcher's tempmark holds the bit in use. Push moves to the
// next bit and pop returns to the one before, so a query that marks boxes can run inside another
// one. The order is push, clear, mark, test, clear, pop.
TEST(BoxMarks, ANestedMarkingTakesTheNextBitAndLeavesTheOuterMarks)
{
    SetPatcher p;
    t_object* a = p.box("obj-1", "+ 1");
    t_object* b = p.box("obj-2", "+ 2");
    t_atom aa, bb;
    atom_setobj(&aa, a);
    atom_setsym(&bb, gensym("obj-2"));  // by id
    jpatcher_box_pushtemp(p.obj);
    jpatcher_box_cleartemp(p.obj);
    jpatcher_box_marktemp(p.obj, 1, &aa);
    EXPECT_EQ(p->tempmark, 1);

    jpatcher_box_pushtemp(p.obj);
    EXPECT_EQ(p->tempmark, 2);
    // Clearing touches the bit in use and no other, so the outer mark on a is still there after
    // the pop.
    jpatcher_box_cleartemp(p.obj);
    jpatcher_box_marktemp(p.obj, 1, &bb);
    EXPECT_EQ(jpatcher_box_checktemp(p.obj, b), 1);
    EXPECT_EQ(jpatcher_box_checktemp(p.obj, a), 0);
    std::vector<t_atom> set = atoms_of({a, b});
    long n = 2;
    jpatcher_excludemarkedboxes(p.obj, &n, set.data());
    EXPECT_EQ(objects_of(n, set.data()), std::vector<t_object*>{a});
    // The clear has to come before the pop. After it the outer bit would be the one in use, and
    // the clear would wipe the outer marks while leaving bit 2 set on b.
    jpatcher_box_cleartemp(p.obj);
    jpatcher_box_poptemp(p.obj);

    EXPECT_EQ(p->tempmark, 1);
    EXPECT_EQ(jpatcher_box_checktemp(p.obj, a), 1);
    EXPECT_EQ(jpatcher_box_checktemp(p.obj, b), 0);
    jpatcher_box_cleartemp(p.obj);
    jpatcher_box_poptemp(p.obj);
    EXPECT_EQ(p->tempmark, 0);
    // All bits of the box are read at once here, so a mark left behind at either depth would be
    // seen.
    EXPECT_EQ(reinterpret_cast<t_jbox*>(a)->tempmarks, 0u);
}

// Without a push there is no bit to set, so the call posts one line and leaves the box as it was.
TEST(BoxMarks, MarkingOutsideAPushReportsItAndMarksNothing)
{
    SetPatcher p;
    t_object* a = p.box("obj-1", "+ 1");
    t_atom aa;
    atom_setobj(&aa, a);
    PostCapture posted;
    jpatcher_box_marktemp(p.obj, 1, &aa);
    ASSERT_EQ(posted.lines().size(), 1u);
    EXPECT_EQ(posted.lines()[0].text, "jpatcher_box_marktemp: not inside jpatcher_box_pushtemp!");
    EXPECT_EQ(reinterpret_cast<t_jbox*>(a)->tempmarks, 0u);
}

// Semi-connected means that at least one end is in the set, fully connected that both are. With a
// and b selected, the cord from a to b is in both answers and the one from b to c just in the
// first.
TEST(BoxSets, ACordBetweenTwoSelectedBoxesIsFullyConnectedOneLeavingTheSetOnlySemi)
{
    SetPatcher p;
    t_object* a = p.box("obj-1", "+ 1", 0, 0);
    t_object* b = p.box("obj-2", "+ 2", 0, 50);
    p.box("obj-3", "+ 3", 0, 100);
    t_jpatchline* ab = p.line("obj-1", 0, "obj-2", 0);
    t_jpatchline* bc = p.line("obj-2", 0, "obj-3", 0);
    std::vector<t_atom> set = atoms_of({a, b});
    long n = 0;
    t_atom* lines = nullptr;
    ASSERT_EQ(jpatcher_getsemiconnectedlines(p.obj, 2, set.data(), &n, &lines), 0);
    std::vector<t_object*> semi = objects_of(n, lines);
    // Both lists are sorted by address, so the comparison does not depend on the order in which
    // the cords are returned.
    std::sort(semi.begin(), semi.end());
    std::vector<t_object*> both = {&ab->ob, &bc->ob};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(semi, both);
    // The atom array belongs to the caller and is freed before the pointer is used for the next
    // query. The cords in it stay with the patcher.
    sysmem_freeptr(lines);
    ASSERT_EQ(jpatcher_getfullyconnectedlines(p.obj, 2, set.data(), &n, &lines), 0);
    EXPECT_EQ(objects_of(n, lines), std::vector<t_object*>{&ab->ob});
    sysmem_freeptr(lines);
    EXPECT_EQ(p->tempmark, 0) << "the queries give their bit back";
}

// Cords in both directions count: one leaves obj-2 and one enters it, which makes two. A box
// without cords is a success with a count of 0 and a null array, while a null box gives -1.
TEST(BoxSets, BaggedLinesAreTheCordsOfTheBoxAsLineDictionaries)
{
    SetPatcher p;
    p.box("obj-1", "+ 1");
    t_object* b = p.box("obj-2", "+ 2");
    t_object* lone = p.box("obj-3", "+ 3");
    p.line("obj-1", 0, "obj-2", 0);
    p.line("obj-2", 0, "obj-1", 1);
    long n = -1;
    t_atom* lines = nullptr;
    ASSERT_EQ(jpatcher_baglines(p.obj, b, &n, &lines), 0);
    ASSERT_EQ(n, 2);
    for (long i = 0; i < n; i++) {
        auto* d = static_cast<t_dictionary*>(atom_getobj(lines + i));
        EXPECT_TRUE(dictionary_entryisdictionary(d, gensym("patchline")));
        // The caller owns each dictionary as well as the array that lists them, so the
        // dictionaries go first and the array after the loop.
        object_free(d);
    }
    sysmem_freeptr(lines);
    ASSERT_EQ(jpatcher_baglines(p.obj, lone, &n, &lines), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(lines, nullptr);
    EXPECT_EQ(jpatcher_baglines(p.obj, nullptr, &n, &lines), -1);
}

// The walk starts at obj-1 and follows outlets to obj-2 and obj-3. The start is part of the
// result, so three boxes are found. Obj-4 has no cords and obj-5 lies upstream, so both stay out.
TEST(BoxSets, FindConnectedFollowsCordsDownstreamInBoxListOrder)
{
    SetPatcher p;
    t_object* a = p.box("obj-1", "+ 1");
    t_object* b = p.box("obj-2", "+ 2");
    t_object* c = p.box("obj-3", "+ 3");
    p.box("obj-4", "+ 4");
    p.box("obj-5", "+ 5");
    p.line("obj-1", 0, "obj-2", 0);
    p.line("obj-2", 0, "obj-3", 0);
    p.line("obj-3", 0, "obj-1", 1);  // a cycle ends the walk, it does not loop
    p.line("obj-5", 0, "obj-1", 0);  // upstream: not followed
    t_atom from;
    atom_setobj(&from, a);
    long n = 0;
    t_atom* found = nullptr;
    EXPECT_EQ(jpatcher_findconnected(p.obj, 1, &from, &n, &found), 3);
    std::vector<std::string> inorder;
    // The expected ids are filtered from the patcher's own order, because the result follows the
    // box list and not the order of creation or of the walk.
    for (const std::string& id : p.order())
        if (id == "obj-1" || id == "obj-2" || id == "obj-3")
            inorder.push_back(id);
    EXPECT_EQ(ids_of(n, found), inorder);
    sysmem_freeptr(found);
    (void)b;
    (void)c;
}

// Three boxes fed by one trigger outlet, in a chain that prints.
struct Fan {
    // The boxes stand at x 100 and 200 and hold 1 and 2. Both cords leave the same outlet, so the
    // positions of the boxes decide which fires first, and the printed numbers show that order.
    explicit Fan(SetPatcher& p)
    {
        trigger = p.box("obj-1", "t b", 0, 0);
        for (int i = 0; i < 2; i++) {
            std::string id = "obj-" + std::to_string(i + 2);
            std::string text = "i " + std::to_string(i + 1);
            boxes[i] = p.box(id.c_str(), text.c_str(), 100.0 * (i + 1), 100);
            p.line("obj-1", 0, id.c_str(), 0);
        }
        p.box("obj-9", "print", 0, 200);
        p.line("obj-2", 0, "obj-9", 0);
        p.line("obj-3", 0, "obj-9", 0);
    }
    // Bangs the object inside the trigger box and returns what print posted meanwhile. The capture
    // has to exist before the bang is sent.
    Strings fire()
    {
        PostCapture posted;
        typedmess(jbox_getobject(reinterpret_cast<t_jbox*>(trigger)), gensym("bang"), 0, nullptr);
        return posted.texts();
    }
    t_object* trigger;
    t_object* boxes[2];
};

// The search must not use up or drop the cord updates that the bulk update holds back. At first
// obj-3 at x 200 fires before obj-2 at 100, which gives 2, 1. With obj-2 at 300 the finished
// update has to give 1, 2.
TEST(BoxSets, FindConnectedDuringABulkUpdateLeavesItsCordUpdatesWorking)
{
    SetPatcher p;
    Fan fan(p);
    EXPECT_EQ(fan.fire(), (Strings{"2", "1"}));
    jpatcher_beginbulkupdate(p.obj);
    place(fan.boxes[0], 300, 100);  // now rightmost: fires first once the cords are updated
    t_atom from;
    atom_setobj(&from, fan.trigger);
    long n = 0;
    t_atom* found = nullptr;
    // Four boxes: the trigger itself, the two it feeds and the print they share.
    EXPECT_EQ(jpatcher_findconnected(p.obj, 1, &from, &n, &found), 4);
    sysmem_freeptr(found);
    jpatcher_finishbulkupdate(p.obj);
    EXPECT_EQ(fan.fire(), (Strings{"1", "2"}));
    EXPECT_EQ(p->tempmark, 0);
}

// The call fails with -1 but still clears both outputs, so a caller that ignores the result does
// not go on with a stale count or pointer.
TEST(NewObjectLog, WithoutALogThereAreNoNewObjects)
{
    SetPatcher p;
    long n = 5;
    t_atom stale;
    t_atom* boxes = &stale;  // must be cleared
    EXPECT_EQ(jpatcher_getnewobjects(p.obj, &n, &boxes), -1);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(boxes, nullptr);
    EXPECT_EQ(jpatcher_getnewobjectssize(p.obj), 0);
}

// The log takes up boxes as they are made, so obj-1, made before it was opened, is not in it. An
// open log without entries answers -1, just like no log at all.
TEST(NewObjectLog, TheLogKeepsTheBoxesMadeWhileItIsOpen)
{
    SetPatcher p;
    p.box("obj-1", "+ 1");
    jpatcher_beginlognewobjects(p.obj);
    long n = 0;
    t_atom* boxes = nullptr;
    EXPECT_EQ(jpatcher_getnewobjects(p.obj, &n, &boxes), -1) << "an empty log gives none";
    t_object* b = p.box("obj-2", "+ 2");
    t_object* c = p.box("obj-3", "+ 3");
    // Making c has logged it already, so appending it again right away must not add a second
    // entry: the size stays 2.
    jpatcher_appendnewobject(p.obj, c);  // already the last entry
    EXPECT_EQ(jpatcher_getnewobjectssize(p.obj), 2);
    ASSERT_EQ(jpatcher_getnewobjects(p.obj, &n, &boxes), 0);
    EXPECT_EQ(objects_of(n, boxes), (std::vector<t_object*>{b, c}));
    // The array is a copy for the caller to free. The boxes in it still belong to the patcher.
    sysmem_freeptr(boxes);
    jpatcher_endlognewobjects(p.obj);
    EXPECT_EQ(jpatcher_getnewobjectssize(p.obj), 0);
    EXPECT_EQ(p.byid("obj-2"), b) << "ending the log leaves the boxes";
}

// An empty patcher is a success with no boxes and a null array, unlike the new-object log, which
// gives -1 when it has none. The last object is the frontmost box.
TEST(BoxLists, BoxesComeInListOrderAndAnEmptyPatcherHasNone)
{
    SetPatcher empty;
    long n = 3;
    t_atom* boxes = nullptr;
    EXPECT_EQ(jpatcher_getboxes(empty.obj, &n, &boxes), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(boxes, nullptr);
    EXPECT_EQ(jpatcher_getlastobject(empty.obj), nullptr);

    SetPatcher p;
    p.box("obj-1", "+ 1");
    p.box("obj-2", "+ 2");
    ASSERT_EQ(jpatcher_getboxes(p.obj, &n, &boxes), 0);
    EXPECT_EQ(ids_of(n, boxes), p.order());
    EXPECT_EQ(jpatcher_getlastobject(p.obj), p.byid(p.order().back().c_str()));
    // Growing the array may move it, so the pointer is passed by address, as is the count, which
    // goes from 2 to 5.
    ASSERT_EQ(jpatcher_atomrealloc(5, &n, &boxes), 0);
    EXPECT_EQ(n, 5);
    sysmem_freeptr(boxes);
}

TEST(BoxSpan, TheSpanOfBoxesIsTheirBoundingRectangle)
{
    SetPatcher p;
    p.box("obj-1", "+ 1", 10, 20);   // 60 by 22
    p.box("obj-2", "+ 2", 100, 60);
    t_rect r;
    // A null set with a count of 0 stands for all boxes. They cover x 10 to 70 and 100 to 160, and
    // y 20 to 42 and 60 to 82, so the span is 150 wide and 62 high.
    ASSERT_EQ(jpatcher_boxspan(p.obj, nullptr, 0, nullptr, &r), 0);
    EXPECT_EQ(r.x, 10);
    EXPECT_EQ(r.y, 20);
    EXPECT_EQ(r.width, 150);
    EXPECT_EQ(r.height, 62);

    SetPatcher empty;
    ASSERT_EQ(jpatcher_boxspan(empty.obj, nullptr, 0, nullptr, &r), 0);
    EXPECT_EQ(r.x + r.y + r.width + r.height, 0);
}

// A hidden box adds an empty rect at 0, 0 instead of being left out, so the span starts at the
// origin and reaches to the far edges of the visible cord.
TEST(BoxSpan, HiddenBoxesSpanNothingButTheirVisibleCordsWidenIt)
{
    SetPatcher p;
    t_object* a = p.box("obj-1", "+ 1", 100, 100);
    t_object* b = p.box("obj-2", "+ 2", 100, 200);
    t_object* c = p.box("obj-3", "+ 3", 300, 300);
    t_jpatchline* shown = p.line("obj-1", 0, "obj-2", 0);
    t_jpatchline* hidden = p.line("obj-2", 0, "obj-3", 0);
    // With this cord hidden too, obj-3 at 300, 300 has no way to widen the span.
    object_attr_setchar(hidden, gensym("hidden"), 1);
    for (t_object* box : {a, b, c})
        object_attr_setchar(box, gensym("hidden"), 1);
    t_object* view = setview_new(1, 0);
    std::vector<t_atom> set = atoms_of({a, b, c});
    t_rect r;
    ASSERT_EQ(jpatcher_boxspan(p.obj, view, 3, set.data(), &r), 0);
    t_rect cord;
    jpatchline_pathbounds(shown, &cord);
    // Without a cord that has some width, the comparisons below would prove nothing.
    ASSERT_GT(cord.width, 0);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 0);
    // The width is the right edge of the cord and not its own width, because the span begins at 0.
    EXPECT_EQ(r.width, cord.x + cord.width);
    EXPECT_EQ(r.height, cord.y + cord.height);
    object_free(view);
}

}  // namespace
