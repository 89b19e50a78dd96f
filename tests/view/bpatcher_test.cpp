// bpatcher_test.cpp: bpatcher boxes made from box dictionaries as a patcher
// file makes them: loading the named file from the search path, the old text
// form, embedding, and what bad input leaves.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "kiv/atoms.h"
#include "kiv/attributes.h"
#include "kiv/attr_access.h"
#include "kiv/classes.h"
#include "kiv/dispatch.h"
#include "kiv/inlets.h"
#include "kiv/memory.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/objects.h"
#include "kiv/object_attributes.h"
#include "kiv/pathlists.h"
#include "kiv/symbols.h"
#include "kiv/jpatcher_accessors.h"
#include "kernel/qelem_internal.h"
#include "kiv/jdrag.h"
#include "kiv/jpatchercontroller.h"
#include "support/clue_text.h"
#include "support/post_capture.h"
#include "view/bpatcher_box.h"
#include "view/jdrag_internal.h"
#include "view/view_fixture.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

// A patcher file with one inlet and two outlets.
const char* kInner =
    "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 0.0, 0.0, 200.0, 100.0 ], "
    "\"boxes\" : [ "
    "{ \"box\" : { \"id\" : \"obj-1\", \"kivclass\" : \"inlet\", \"patching_rect\" : [ 10.0, 10.0, 25.0, 25.0 ] } }, "
    "{ \"box\" : { \"id\" : \"obj-2\", \"kivclass\" : \"outlet\", \"patching_rect\" : [ 10.0, 60.0, 25.0, 25.0 ] } }, "
    "{ \"box\" : { \"id\" : \"obj-3\", \"kivclass\" : \"outlet\", \"patching_rect\" : [ 50.0, 60.0, 25.0, 25.0 ] } } "
    "], \"lines\" : [ ] } }\n";

// Lays out n boxes in a row: box i has the id "o" followed by i and sits at x = 10 + 30 * i, so
// the last of twenty is at 580. The default class gives outlets; passing "inlet" gives a row of
// inlets in spite of the function's name.
std::string many_outlets(int n, const char* cls = "outlet")
{
    std::string boxes;
    for (int i = 0; i < n; i++) {
        // The comma goes in front of each box but the first, so the list has no trailing comma.
        if (i)
            boxes += ", ";
        boxes += "{ \"box\" : { \"id\" : \"o" + std::to_string(i) +
                 "\", \"kivclass\" : \"" + cls + "\", \"patching_rect\" : [ " + std::to_string(10 + 30 * i) +
                 ".0, 60.0, 25.0, 25.0 ] } }";
    }
    return "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 0.0, 0.0, 900.0, 100.0 ], "
           "\"boxes\" : [ " + boxes + " ], \"lines\" : [ ] } }\n";
}

// Each test gets a fresh temporary folder of patcher files on the search path. Boxes from make()
// are freed in the destructor, which gtest runs after TearDown, so they outlive the folder; its
// body runs before the members go, so parent_ is still there when they are freed.
class BPatcher : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Runs before each test in the same process, so the class setup has to bear being
        // repeated.
        jbpatcher_initclass();
        // mkdtemp writes the folder's real name over the X's, so this has to be a writable array
        // and not a pointer to a literal.
        char templ[] = "/tmp/kiv-bpatcher-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir_ = templ;
        write("inner.kivpat", kInner);
        // An old-format file with a current one of the same name beside it.
        write("both.txt", "#N vpatcher 0 0 100 100;\n#P pop;\n");
        write("both.kivpat", kInner);
        // Twenty is more than the sixteen sockets a module shows, so these two files test that
        // limit.
        write("many.kivpat", many_outlets(20).c_str());
        write("manyin.kivpat", many_outlets(20, "inlet").c_str());
        // Comes after the writes: a file added to a folder already on the path is not counted on
        // until the folder is removed and added again, as BPatcherShown does.
        ASSERT_EQ(path_addnamed(PATHLIST_SEARCH, dir_.c_str(), 0, 0), 0);
    }
    void TearDown() override
    {
        path_removenamed(0, dir_.c_str());
        std::string cmd = "rm -rf '" + dir_ + "'";
        (void)system(cmd.c_str());
    }

    void write(const std::string& name, const char* text)
    {
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // on disk when this returns. An existing file of that name is overwritten.
        std::ofstream(dir_ + "/" + name) << text;
    }

    // A bpatcher from a box dictionary; `fill` adds entries before it is made.
    template <typename F>
    t_jbpatcher* make(F fill, bool withparent = true)
    {
        t_dictionary* d = dictionary_new();
        dictionary_appendsym(d, S("kivclass"), S("bpatcher"));
        // Marked as a reference because d is freed below, while the parent has to live on for this
        // box and the next. Without this entry no box is made, which BadInputLeavesNoPatcher
        // relies on.
        if (withparent)
            dictionary_appendobject_flags(d, S("#P"), parent_.obj, OBJ_FLAG_REF);
        fill(d);
        t_atom a;
        atom_setobj(&a, d);
        auto* b = (t_jbpatcher*)object_new_typed(S("box"), S("bpatcher"), 1, &a);
        // The dictionary stays the caller's whether or not a box came of it.
        object_free(d);
        // A failed creation is handed back as null and not recorded, so free_all never meets a
        // null. A test must not free a box that is recorded here.
        if (b)
            made_.push_back((t_object*)b);
        return b;
    }
    t_jbpatcher* named(const char* name)
    {
        return make([&](t_dictionary* d) { dictionary_appendsym(d, S("name"), S(name)); });
    }

    void free_all()
    {
        for (t_object* o : made_)
            object_free(o);
        // Emptying the list lets a test free its boxes early; the destructor's second call then
        // finds nothing to free twice.
        made_.clear();
    }
    ~BPatcher() override { free_all(); }

    // firstin is the inner patcher only while haspatcher is set; without one it points at the box
    // itself, whose outlets would be counted instead. -1 keeps "no patcher" apart from a patcher
    // with no outlets.
    static long outlets(t_jbpatcher* b) { return b->haspatcher ? outlet_count(b->box.firstin) : -1; }

    ViewPatcher parent_;
    std::string dir_;
    // Holds what make() returned. Boxes from place() are left out because they live inside the
    // parent patcher.
    std::vector<t_object*> made_;
};

TEST_F(BPatcher, LoadsTheNamedFileAndShowsItsInletsAndOutlets)
{
    t_jbpatcher* b = named("inner.kivpat");
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->haspatcher, 1);
    EXPECT_EQ(object_classname(b->box.firstin), S("jpatcher"));
    EXPECT_EQ(b->loadedfromfile, 1);
    EXPECT_EQ(object_attr_getlong(b, S("numinlets")), 1);
    EXPECT_EQ(object_attr_getlong(b, S("numoutlets")), 2);
    EXPECT_STREQ((const char*)object_method(b, S("pname")), "inner.kivpat");
}

// The drag inquiry once handed the bpatcher's method its out argument,
// into which it appended a dictionary as though it were a list.
TEST_F(BPatcher, ADragInquiryGivesOneRecordForReplacingThePatcher)
{
    t_jbpatcher* b = named("inner.kivpat");
    ASSERT_NE(b, nullptr);
    // Starts as null and is filled in through the pointer; the list is then the caller's to free
    // with jdrag_freeinquirylist.
    t_linklist* list = nullptr;
    jdrag_inquire((t_object*)b, &list);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(linklist_getsize(list), 1);
    auto* r = (t_draginquiry*)linklist_getindex(list, 0);
    EXPECT_EQ(r->role, S("bpatchers"));
    EXPECT_EQ(r->message, S("replace"));
    jdrag_freeinquirylist(list);
}

TEST_F(BPatcher, FindsTheFileFromBoxTextOrWithoutAWrongSuffix)
{
    t_jbpatcher* fromtext = make([](t_dictionary* d) {
        // The first word is the class, the run of three spaces counts as one break, and the next
        // word is the file. The 3 and 4 must not end up in the name.
        dictionary_appendstring(d, S("boxtext"), "bpatcher   inner.kivpat 3 4");
    });
    ASSERT_NE(fromtext, nullptr);
    EXPECT_EQ(fromtext->haspatcher, 1);
    EXPECT_EQ(fromtext->name, S("inner.kivpat"));

    // There is no inner.txt, so the lookup has to try the name with the patcher suffix. The box
    // then keeps the name of the file it found, not the one asked for.
    t_jbpatcher* suffixed = named("inner.txt");
    ASSERT_NE(suffixed, nullptr);
    EXPECT_EQ(suffixed->haspatcher, 1);
    EXPECT_EQ(suffixed->name, S("inner.kivpat"));
}

TEST_F(BPatcher, PrefersTheCurrentFormatBesideAnOldFile)
{
    t_jbpatcher* b = named("both.txt");
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->name->name, "both.kivpat");
    // The old file describes no boxes, so two outlets show that the contents, and not just the
    // name, came from both.kivpat.
    EXPECT_EQ(outlets(b), 2);
}

TEST_F(BPatcher, BadInputLeavesNoPatcher)
{
    // Without a parent in the dictionary there is no box at all, whereas a missing file below
    // still gives a box, only an empty one.
    EXPECT_EQ(make([](t_dictionary*) {}, false), nullptr);

    PostCapture posts;
    t_jbpatcher* missing = named("nowhere.kivpat");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->haspatcher, 0);
    // An empty box is its own firstin, so code that wants the inner patcher must look at
    // haspatcher first.
    EXPECT_EQ(missing->box.firstin, (t_object*)missing);
    EXPECT_EQ(posts.texts(), std::vector<std::string>{"bpatcher: error loading patcher nowhere.kivpat"});

    posts.clear();
    // A dictionary is a real object of the wrong class. It is refused with a message and not taken
    // over, so the test still frees it.
    t_object* notpatcher = (t_object*)dictionary_new();
    jbpatcher_setpatcher(missing, notpatcher);
    object_free(notpatcher);
    EXPECT_EQ(missing->haspatcher, 0);
    EXPECT_EQ(posts.texts(), std::vector<std::string>{"what was loaded is not a patcher!"});

    // The dictionary attribute takes exactly one dictionary.
    t_atom two[2];
    atom_setlong(two, 1);
    atom_setlong(two + 1, 2);
    // The first call has the right count but a number where the dictionary belongs; the second has
    // the wrong count as well. Both must report an error and leave the box empty.
    EXPECT_NE(object_attr_setvalueof(missing, S("patcherdictionary"), 1, two), 0);
    EXPECT_NE(object_attr_setvalueof(missing, S("patcherdictionary"), 2, two), 0);
    EXPECT_EQ(missing->haspatcher, 0);
}

TEST_F(BPatcher, OldTextFormReadsRectOffsetNameFlagsAndArgs)
{
    // The order is x, y, width, height, the two offsets, the name at index 6, the flags at 7 and
    // then 300 arguments. Each argument holds its own index, so the last one kept, args[255], must
    // read 8 + 255 = 263.
    std::vector<t_atom> av(7 + 1 + 300);
    const double nums[6] = {5, 6, 120, 80, 2, 3};
    for (int i = 0; i < 6; i++)
        atom_setfloat(&av[i], nums[i]);
    atom_setsym(&av[6], S("inner.kivpat"));
    // 6 is 4 + 2 with the lowest bit clear. The checks below expect embed and noscroll on and
    // border off from it.
    atom_setlong(&av[7], 6);
    for (size_t i = 8; i < av.size(); i++)
        atom_setlong(&av[i], (t_atom_long)i);
    using stdargs_fn = long (*)(t_dictionary*, t_symbol*, long, t_atom*);
    // Looked up on the class because no box exists yet: the method turns the old atoms into
    // dictionary entries from which a box can then be made.
    auto stdargs = (stdargs_fn)class_method(class_findbyname(S("box"), S("bpatcher")), S("stdargs"));
    ASSERT_NE(stdargs, nullptr);
    t_dictionary* few = dictionary_new();
    // Five atoms end before the second offset and the name, so the form is refused with a non-zero
    // result.
    EXPECT_NE(stdargs(few, S("bpatcher"), 5, av.data()), 0);
    object_free(few);

    t_dictionary* form = dictionary_new();
    ASSERT_EQ(stdargs(form, S("bpatcher"), (long)av.size(), av.data()), 0);
    t_jbpatcher* b = make([&](t_dictionary* d) { dictionary_copyunique(d, form); });
    // The fill function reads this while make() runs, so it can go only now.
    object_free(form);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->box.patching_rect.x, 5);
    EXPECT_EQ(b->box.patching_rect.width, 120);
    EXPECT_EQ(b->offset[0], 2);
    EXPECT_EQ(b->offset[1], 3);
    EXPECT_EQ(b->embed, 1);
    EXPECT_EQ(object_attr_getchar(b, S("noscroll")), 1);
    EXPECT_EQ(b->lockeddragscroll, 0);
    EXPECT_EQ(b->border, 0);
    // The args are a fixed array of 256: the rest of a long list is dropped.
    EXPECT_EQ(b->argc, 256);
    EXPECT_EQ(atom_getlong(&b->args[255]), 8 + 255);
}

TEST_F(BPatcher, PatcherDictionaryRoundTripsAndEmbedMakesAnEmptyPatcher)
{
    t_jbpatcher* b = named("inner.kivpat");
    ASSERT_NE(b, nullptr);
    long ac = 0;
    t_atom* av = nullptr;
    // With a zero count and a null pointer the call supplies the atom array itself. The array and
    // the dictionary inside it are separate, and the test frees both at the end.
    ASSERT_EQ(object_attr_getvalueof(b, S("patcherdictionary"), &ac, &av), 0);
    ASSERT_EQ(ac, 1);
    auto* d = (t_dictionary*)atom_getobj(av);
    t_jbpatcher* empty = make([](t_dictionary*) {});
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->haspatcher, 0);
    EXPECT_EQ(object_attr_setvalueof(empty, S("patcherdictionary"), 1, av), 0);
    EXPECT_EQ(outlets(empty), 2);
    object_free(d);
    sysmem_freeptr(av);

    t_jbpatcher* e = make([](t_dictionary*) {});
    // Turning embed on in an empty box gives it a new patcher with no outlets, which does not
    // count as loaded from a file.
    object_attr_setchar(e, S("embed"), 1);
    EXPECT_EQ(e->haspatcher, 1);
    EXPECT_EQ(outlets(e), 0);
    EXPECT_EQ(e->loadedfromfile, 0);
    object_attr_setsym(e, S("name"), S("inner.kivpat"));
    // With embed off the box follows its name again: inner.kivpat replaces the empty patcher, and
    // the outlets go from none to two.
    object_attr_setchar(e, S("embed"), 0);
    EXPECT_EQ(e->loadedfromfile, 1);
    EXPECT_EQ(outlets(e), 2);
}

TEST_F(BPatcher, NoscrollIsTheNegationOfLockedDragScroll)
{
    t_jbpatcher* b = make([](t_dictionary*) {});
    ASSERT_NE(b, nullptr);
    // One stored value serves both attributes: noscroll 1 stores 0 in lockeddragscroll and reads
    // back as 1.
    object_attr_setchar(b, S("noscroll"), 1);
    EXPECT_EQ(b->lockeddragscroll, 0);
    EXPECT_EQ(object_attr_getchar(b, S("noscroll")), 1);
    object_attr_setchar(b, S("noscroll"), 0);
    EXPECT_EQ(b->lockeddragscroll, 1);
}

TEST_F(BPatcher, EmptyNameEmptiesTheBox)
{
    t_jbpatcher* b = named("inner.kivpat");
    ASSERT_EQ(b->haspatcher, 1);
    object_attr_setsym(b, S("name"), S(""));
    EXPECT_EQ(b->haspatcher, 0);
    EXPECT_EQ(b->name, S("<none>"));
}

}  // namespace

namespace {

// A bpatcher made inside the parent, as a patcher file's box is.
t_object* place(ViewPatcher& parent, const char* id, const char* name)
{
    // Unlike make(), this has the parent create the box, so it can be found by id, joined by
    // cords, deleted and undone. No parent entry is put in the dictionary here.
    t_dictionary* d = dictionary_new();
    dictionary_appendsym(d, S("kivclass"), S("bpatcher"));
    dictionary_appendsym(d, S("id"), S(id));
    dictionary_appendsym(d, S("name"), S(name));
    t_atom a, rv;
    atom_setobj(&a, d);
    // Cleared first, so that if no box is stored here the function returns null and the test's
    // check catches it.
    atom_setobj(&rv, nullptr);
    jpatcher_newobject(parent.obj, S("newobject"), 1, &a, &rv);
    object_free(d);
    return (t_object*)atom_getobj(&rv);
}

long cords_at(ViewPatcher& parent, t_object* box)
{
    long n = 0;
    // Walks all the parent's cords. One that starts or ends at the box counts once, even if both
    // ends are on it.
    for (t_object* l = jpatcher_get_firstline(parent.obj); l; l = jpatchline_get_nextline(l))
        if (jpatchline_get_box1(l) == box || jpatchline_get_box2(l) == box)
            n++;
    return n;
}

TEST_F(BPatcher, AReplacedPatcherKeepsTheBoxsCords)
{
    t_object* b = place(parent_, "bp", "inner.kivpat");
    ASSERT_NE(b, nullptr);
    parent_.box("dest", 10, 200, 20, 20, juce::Colours::red);
    parent_.box("src", 10, 0, 20, 20, juce::Colours::blue);
    parent_.cord("bp", "dest");
    // One cord leaves the box and one enters it, so both sides are tested. The two files have the
    // same inlets and outlets, so each cord still has a place to go after the replacement.
    parent_.cord("src", "bp");
    ASSERT_EQ(cords_at(parent_, b), 2);
    t_object* before = ((t_jbpatcher*)b)->box.firstin;
    object_method(b, S("replace"), S("both.kivpat"));
    EXPECT_NE(((t_jbpatcher*)b)->box.firstin, before);
    EXPECT_EQ(((t_jbpatcher*)b)->haspatcher, 1);
    EXPECT_EQ(cords_at(parent_, b), 2);
}

// Mouse methods take the point by value: called with their own type.
void mouse(t_object* box, const char* msg, t_object* view, double x, double y, long modifiers)
{
    using fn = void (*)(t_object*, t_object*, t_pt, long);
    auto f = (fn)zgetfn(box, S(msg));
    ASSERT_NE(f, nullptr);
    f(box, view, t_pt{x, y}, modifiers);
}

TEST_F(BPatcher, CommandShiftDragMovesTheContents)
{
    t_jbpatcher* b = named("inner.kivpat");
    t_object* view = parent_.view();
    ASSERT_NE(view, nullptr);
    t_object* box = (t_object*)b;
    object_attr_setchar(box, S("lockeddragscroll"), 1);
    // The drag goes from (50, 50) to (62, 53), so the offset must move from (0, 0) to (12, 3), and
    // the clue text must show the same numbers.
    mouse(box, "mousedown", view, 50, 50, 1 | 2);
    mouse(box, "mousedrag", view, 62, 53, 1 | 2);
    mouse(box, "mouseup", view, 62, 53, 0);
    EXPECT_EQ(b->offset[0], 12);
    EXPECT_EQ(b->offset[1], 3);
    EXPECT_EQ(clue_text(), "Move bpatcher Contents: X Offset 12, Y Offset 3");

    // Without the modifiers, a locked drag leaves the offset alone.
    mouse(box, "mousedown", view, 50, 50, 0);
    mouse(box, "mousedrag", view, 70, 70, 0);
    EXPECT_EQ(b->offset[0], 12);
    object_free(view);
}

TEST_F(BPatcher, ContextMenuNamesTheFileOnlyWithAPatcher)
{
    t_jbpatcher* b = named("inner.kivpat");
    t_symbol* items[2] = {nullptr, nullptr};
    long count = 0;
    object_method(b, S("contextmenu"), &count, items);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(items[0]->name, "Open Original inner.kivpat");
    EXPECT_STREQ(items[1]->name, "New View of inner.kivpat");

    t_jbpatcher* none = make([](t_dictionary*) {});
    // The method reports through the count and leaves old entries in the array alone, so the count
    // has to be reset before it is called again.
    count = 0;
    object_method(none, S("contextmenu"), &count, items);
    EXPECT_EQ(count, 0);
}

}  // namespace

namespace {

TEST_F(BPatcher, ClickThroughMissesOnlyWhereNothingIsInside)
{
    using hit_fn = long (*)(t_object*, t_object*, t_pt);
    t_jbpatcher* empty = make([](t_dictionary*) {});
    auto hit = (hit_fn)zgetfn((t_object*)empty, S("hittest"));
    ASSERT_NE(hit, nullptr);
    t_object* view = parent_.view();
    // With clickthrough off even an empty box takes the click; with it on the same point misses,
    // since there is no patcher inside to hit.
    EXPECT_EQ(hit((t_object*)empty, view, t_pt{5, 5}), 1);
    object_attr_setchar(empty, S("clickthrough"), 1);
    EXPECT_EQ(hit((t_object*)empty, view, t_pt{5, 5}), 0);
    object_free(view);
}

}  // namespace

namespace {

// An object for a drag to carry: its "getname" method gives the file name and its "dragrole"
// attribute says what kind of file it is.
struct t_dragsource {
    t_object ob;
    t_symbol* name;
    t_symbol* dragrole;
};

void dragsource_getname(t_dragsource* x, t_symbol** out) { *out = x->name; }

t_dragsource* new_dragsource(const std::string& name, const char* role)
{
    // The class is made once, on the first call, and kept for later ones. It is not registered
    // because object_alloc takes the class pointer directly.
    static t_class* c = [] {
        t_class* k = class_new("bpatchertestsource", nullptr, nullptr,
                               (long)sizeof(t_dragsource), nullptr, 0);
        class_addmethod(k, (method)dragsource_getname, "getname", A_CANT, 0);
        // The attribute reads the struct field at this offset with no getter, so the field has to
        // stay a symbol pointer.
        class_addattr(k, attr_offset_new("dragrole", S("symbol"), 0, nullptr, nullptr,
                                         (long)offsetof(t_dragsource, dragrole)));
        return k;
    }();
    auto* s = (t_dragsource*)object_alloc(c);
    s->name = S(name.c_str());
    s->dragrole = S(role);
    return s;
}

TEST_F(BPatcher, ADroppedPatcherFileBecomesThePatcherInOneStep)
{
    jdrag_initclass();
    t_object* b = place(parent_, "bp", "inner.kivpat");
    ASSERT_NE(b, nullptr);
    t_object* before = ((t_jbpatcher*)b)->box.firstin;
    t_object* c = jpatcher_get_controller(parent_.obj);
    ASSERT_NE(c, nullptr);

    // Only patcher and help files are taken.
    t_dragsource* text = new_dragsource(dir_ + "/notes.txt", "textfile");
    t_jdrag* wrong = jdrag_new();
    jdrag_addsource(wrong, &text->ob, nullptr);
    EXPECT_EQ((long)(t_ptr_int)object_method(b, S("acceptsdrag_unlocked"), wrong, nullptr), 0);
    // The drag holds a pointer to its source, so it is freed before the source.
    object_free(wrong);
    object_free(text);

    t_dragsource* src = new_dragsource(dir_ + "/both.kivpat", "patcher");
    t_jdrag* drag = jdrag_new();
    jdrag_addsource(drag, &src->ob, nullptr);
    EXPECT_EQ((long)(t_ptr_int)object_method(b, S("acceptsdrag_unlocked"), drag, nullptr), 1);
    jdrag_process_drop(drag, b, nullptr, S("dropaction"), 0, 0);
    object_free(drag);
    object_free(src);

    // The drag carried the full path, but the folder is on the search path, so the box keeps only
    // the bare file name.
    EXPECT_EQ(((t_jbpatcher*)b)->name, S("both.kivpat"));
    EXPECT_NE(((t_jbpatcher*)b)->box.firstin, before);
    EXPECT_EQ(((t_jbpatcher*)b)->haspatcher, 1);
    EXPECT_EQ(jpatchercontroller_canundo(c), 1);
    EXPECT_STREQ(jpatchercontroller_topundoname(c), "dragpatcher");
    // A single undo has to bring back both the old name and a loaded patcher; if the drop were
    // recorded in pieces, one of them would be left behind.
    jpatchercontroller_undo(c);
    EXPECT_EQ(((t_jbpatcher*)b)->name, S("inner.kivpat"));
    EXPECT_EQ(((t_jbpatcher*)b)->haspatcher, 1);
}

}  // namespace

namespace {

struct SocketCase {
    long index, count;
    double x;
};

TEST(BPatcherModule, SocketsSpreadOverTheBottomBarAndButtonsSitTopRight)
{
    // On a bar 128 wide the first socket is at 4 and the last at 128 - 14 = 114, with the rest
    // spaced evenly: for three, the step is (128 - 18) / 2 = 55, giving 4, 59 and 114. A lone
    // socket stays at 4, as there is no gap to divide by.
    const SocketCase cases[] = {{0, 3, 4}, {1, 3, 59}, {2, 3, 114}, {0, 1, 4}, {0, 2, 4}, {1, 2, 114}};
    for (const auto& c : cases) {
        t_rect r = bpatcher_module_socket(c.index, c.count, 128, 100, true);
        EXPECT_EQ(r.x, c.x) << c.index << " of " << c.count;
        EXPECT_EQ(r.y, 100 - 14);
        EXPECT_EQ(r.width, 10);
    }
    EXPECT_EQ(bpatcher_module_socket(0, 1, 128, 100, false).y, 4);
    // The delete button covers x 112 to 124, 4 short of the right edge, and the expand button
    // starts 14 to its left.
    t_rect del = bpatcher_module_deleter(128), exp = bpatcher_module_expander(128);
    EXPECT_EQ(del.x, 112);
    EXPECT_EQ(del.y, 3);
    EXPECT_EQ(del.width, 12);
    EXPECT_EQ(exp.x, 98);
    EXPECT_EQ(exp.height, 12);
}

TEST_F(BPatcher, AModuleGivesSocketsToItsFirstSixteenOutletsOnly)
{
    t_jbpatcher* b = make([&](t_dictionary* box) {
        dictionary_appendlong(box, S("modulemode"), 1);
        dictionary_appendsym(box, S("name"), S("many.kivpat"));
    });
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(object_attr_getlong(b, S("numoutlets")), 20);
    t_module_positions pos{};
    t_rect r{0, 0, 700, 100};
    bpatcher_module_calcpositions(b, &r, &pos);
    EXPECT_EQ(pos.numoutlets, 16);
    // The spacing still comes from all twenty outlets, not the sixteen shown: the step is 682 /
    // 19, about 35.9, which puts the sixteenth at about 542, well short of the right edge.
    EXPECT_EQ(pos.outlets[15].rect.x, 15 * ((700 - 18) / 19.0) + 4);
    // No "editorpanel" box inside: no expand button.
    EXPECT_EQ(b->module.haspanel, 0);

    t_jbpatcher* in = make([&](t_dictionary* box) {
        dictionary_appendlong(box, S("modulemode"), 1);
        dictionary_appendsym(box, S("name"), S("manyin.kivpat"));
    });
    ASSERT_NE(in, nullptr);
    ASSERT_EQ(object_attr_getlong(in, S("numinlets")), 20);
    bpatcher_module_calcpositions(in, &r, &pos);
    EXPECT_EQ(pos.numinlets, 16);
    EXPECT_EQ(pos.inlets[15].rect.y, 4);
}

TEST_F(BPatcher, TheDeleteButtonFreesTheModuleOnceTheClickIsOver)
{
    t_object* b = place(parent_, "bp", "inner.kivpat");
    ASSERT_NE(b, nullptr);
    object_attr_setchar(b, S("modulemode"), 1);
    t_rect r{0, 0, 128, 100};
    jbox_set_patching_rect(b, &r);
    // At a width of 128 the delete button starts at (112, 3) and is 12 wide, so (117, 8) falls
    // inside it.
    mouse(b, "mousedown", nullptr, 117, 8, 0);
    mouse(b, "mouseup", nullptr, 117, 8, 0);
    // The box must outlive its own mouseup method, so the deletion is only queued there.
    // sched_dequeue runs the queue, and after it b must not be used.
    EXPECT_EQ(parent_.byid("bp"), b);
    sched_dequeue();
    EXPECT_EQ(parent_.byid("bp"), nullptr);
}

}  // namespace

namespace {

TEST_F(BPatcher, AFileOutsideTheSearchPathIsLoadedWithAWarning)
{
    char templ[] = "/tmp/kiv-bpatcher-out-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    std::string outside = std::string(templ) + "/away.kivpat";
    std::ofstream(outside) << kInner;
    PostCapture posts;
    t_jbpatcher* b = named(outside.c_str());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->haspatcher, 1);
    ASSERT_EQ(posts.texts().size(), 1u);
    EXPECT_NE(posts.texts()[0].find(": patcher is not in the search path"), std::string::npos)
        << posts.texts()[0];
    // The box goes before the file it was loaded from is removed; the fixture's destructor then
    // finds the list empty.
    free_all();
    unlink(outside.c_str());
    rmdir(templ);
}

}  // namespace

namespace {

// A patcher file holding one black test box at (10, 10).
const char* kDrawn =
    "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 0.0, 0.0, 200.0, 100.0 ], "
    "\"boxes\" : [ "
    "{ \"box\" : { \"id\" : \"obj-1\", \"kivclass\" : \"viewtestbox\", \"patching_rect\" : [ 10.0, 10.0, 30.0, 30.0 ] } } "
    "], \"lines\" : [ ] } }\n";

class BPatcherShown : public BPatcher {
protected:
    void SetUp() override
    {
        BPatcher::SetUp();
        viewtest_setup();
        write("drawn.kivpat", kDrawn);
        // Files written after the folder joined the search path are found
        // once it is looked at again.
        path_removenamed(0, dir_.c_str());
        ASSERT_EQ(path_addnamed(PATHLIST_SEARCH, dir_.c_str(), 0, 0), 0);
    }
};

// A cleared ARGB pixel is black as well as transparent, so brightness alone would take an
// unpainted spot for the box. The alpha test rules that out.
bool dark(juce::Colour c) { return c.getBrightness() < 0.2f && c.getAlpha() > 200; }

TEST_F(BPatcherShown, EachViewOfTheParentShowsTheInnerPatcherShiftedByTheOffset)
{
    t_object* b = place(parent_, "bp", "drawn.kivpat");
    ASSERT_NE(b, nullptr);
    t_rect r{50, 40, 128, 128};
    jbox_set_patching_rect(b, &r);
    jbpatcher_setoffset((t_jbpatcher*)b, 20, 10);
    t_object* first = parent_.view();
    t_object* second = parent_.view();
    // Each view of the parent has an inner view of its own, looked up by the box and the outer
    // view together.
    ASSERT_NE(bpatcher_innerview((t_jbpatcher*)b, first), nullptr);
    ASSERT_NE(bpatcher_innerview((t_jbpatcher*)b, second), nullptr);
    juce::Image image = render(first);
    juce::File(KIV_WINDOW_PICTURES).createDirectory();
    juce::FileOutputStream out(juce::File(KIV_WINDOW_PICTURES).getChildFile("bpatcher.png"));
    out.setPosition(0);
    out.truncate();
    juce::PNGImageFormat().writeImageToStream(image, out);
    // The inner box at (10, 10) shows at the box's corner plus offset plus 10.
    EXPECT_TRUE(dark(image.getPixelAt(50 + 20 + 15, 40 + 10 + 15)))
        << image.getPixelAt(85, 65).toString();
    // Without the offset the inner box would start at (60, 50) and cover this point, (62, 52).
    // With it the box starts at (80, 60).
    EXPECT_FALSE(dark(image.getPixelAt(50 + 12, 40 + 12)));

    // Freeing one view leaves the other showing the patcher.
    object_free(first);
    EXPECT_NE(bpatcher_innerview((t_jbpatcher*)b, second), nullptr);
    juce::Image again = render(second);
    EXPECT_TRUE(dark(again.getPixelAt(85, 65)));

    // Deleting the box while a view shows it takes its inner view along.
    object_method(parent_.obj, S("deleteobj"), b);
    EXPECT_EQ(parent_.byid("bp"), nullptr);
    // The view is still open, so drawing it again also shows that it no longer reaches for the
    // inner view that went with the box.
    juce::Image gone = render(second);
    EXPECT_FALSE(dark(gone.getPixelAt(85, 65)));
    object_free(second);
}

TEST_F(BPatcherShown, TheInnerCanvasFollowsTheParentsZoom)
{
    t_object* b = place(parent_, "bp", "drawn.kivpat");
    ASSERT_NE(b, nullptr);
    t_rect r{50, 40, 128, 128};
    jbox_set_patching_rect(b, &r);
    jbpatcher_setoffset((t_jbpatcher*)b, 20, 10);
    t_object* view = parent_.view();
    t_object* inner = bpatcher_innerview((t_jbpatcher*)b, view);
    ASSERT_NE(inner, nullptr);
    object_attr_setfloat(view, S("zoomfactor"), 2.0);
    EXPECT_DOUBLE_EQ(object_attr_getfloat(inner, S("zoomfactor")), 2.0);
    PatcherComponent* canvas = rec(inner)->canvas;
    ASSERT_NE(canvas, nullptr);
    juce::Component* holder = canvas->getParentComponent();
    ASSERT_NE(holder, nullptr);
    // The inner canvas point (-20, -10) still sits at the component's
    // top-left, now twice as far in.
    EXPECT_EQ(canvas->getPosition(), juce::Point<int>(40, 20));
    // The inner box at (10, 10), 30 wide, drawn twice as large past the
    // offset.
    juce::Image image(juce::Image::ARGB, holder->getWidth(), holder->getHeight(), true);
    {
        juce::Graphics g(image);
        // Painting the holder alone makes the pixel positions below relative to the bpatcher's own
        // corner, not to the parent's canvas.
        holder->paintEntireComponent(g, false);
    }
    juce::FileOutputStream out(juce::File(KIV_WINDOW_PICTURES).getChildFile("bpatcher-zoomed.png"));
    out.setPosition(0);
    out.truncate();
    juce::PNGImageFormat().writeImageToStream(image, out);
    // At twice the size the inner box covers (60, 40) to (120, 100), and this is its middle, (90,
    // 70).
    EXPECT_TRUE(dark(image.getPixelAt(40 + 20 + 30, 20 + 20 + 30)));
    // Unzoomed, the box would cover (30, 20) to (60, 50) and darken this point, (50, 30).
    EXPECT_FALSE(dark(image.getPixelAt(40 + 10, 20 + 10)));
    object_free(view);
}

// The listener is a bare function with no data of its own, so the count has to be static, and a
// test resets it before use.
long& keys_heard()
{
    static long n = 0;
    return n;
}
void hear_key(long, long, long, long) { keys_heard()++; }

TEST_F(BPatcherShown, OnlyTheParentsCanvasReportsKeysToTheApplication)
{
    t_object* b = place(parent_, "bp", "drawn.kivpat");
    ASSERT_NE(b, nullptr);
    t_object* view = parent_.view();
    t_object* inner = bpatcher_innerview((t_jbpatcher*)b, view);
    ASSERT_NE(inner, nullptr);
    t_symbol* hook = S("##keylistener##");
    t_object* saved = hook->thing;
    // The symbol's slot holds a function pointer cast to an object. Symbols are shared by the
    // whole process, so the old value is put back at the end.
    hook->thing = reinterpret_cast<t_object*>(&hear_key);
    keys_heard() = 0;
    rec(inner)->canvas->keyPressedFromContentComponent(juce::KeyPress('a'));
    EXPECT_EQ(keys_heard(), 0);
    rec(view)->canvas->keyPressedFromContentComponent(juce::KeyPress('b'));
    EXPECT_EQ(keys_heard(), 1);
    hook->thing = saved;
    object_free(view);
}

// Catches what a thispatcher's outlet would send.
struct WindowCatch {
    t_object ob;
};
std::vector<std::string>& caught()
{
    static std::vector<std::string> log;
    return log;
}
// Never used to make an object: the test allocates both of its objects from the class directly.
void* windowcatch_new() { return nullptr; }
void windowcatch_window(WindowCatch*, t_symbol*, long ac, t_atom* av)
{
    std::string line;
    for (long i = 0; i < ac; i++) {
        if (!line.empty())
            line += ' ';
        // Symbols are written by name and anything else as a whole number, so 10 and 10.0 both log
        // as "10".
        line += atom_gettype(av + i) == A_SYM ? atom_getsym(av + i)->name
                                              : std::to_string((long)atom_getlong(av + i));
    }
    caught().push_back(line);
}

TEST_F(BPatcherShown, AThispatcherInsideAsksItsSizeFromTheBox)
{
    static t_class* k = [] {
        t_class* c = class_new("windowcatch", (method)windowcatch_new, nullptr,
                               (long)sizeof(WindowCatch), nullptr, 0);
        class_addmethod(c, (method)windowcatch_window, "window", A_GIMME, 0);
        class_register(S("nobox"), c);
        return c;
    }();
    auto* catcher = (t_object*)object_alloc(k);
    // Serves only as an owner for the outlet; what is sent to that outlet arrives at the catcher's
    // "window" method.
    auto* emitter = (t_object*)object_alloc(k);
    struct outlet* out = outlet_append(emitter, nullptr, nullptr);
    ASSERT_EQ(outlet_add(out, catcher), 0);

    t_object* b = place(parent_, "bp", "drawn.kivpat");
    ASSERT_NE(b, nullptr);
    t_rect r{10, 20, 100, 50};
    jbox_set_patching_rect(b, &r);
    t_object* view = parent_.view();
    ASSERT_NE(bpatcher_innerview((t_jbpatcher*)b, view), nullptr);

    // The outlet of the thispatcher being served, as its class publishes it.
    t_symbol* slot = S("g_thispatcher_out");
    t_object* saved = slot->thing;
    void* mine = nullptr;
    // The slot holds the address of a variable that in turn holds the outlet. If one is already
    // published, that variable is borrowed; otherwise the slot is pointed at the local one.
    void** published = saved ? reinterpret_cast<void**>(saved) : &mine;
    void* before = *published;
    *published = out;
    if (!saved)
        slot->thing = reinterpret_cast<t_object*>(&mine);
    caught().clear();
    t_atom q;
    atom_setsym(&q, S("getsize"));
    typedmess(((t_jbpatcher*)b)->box.firstin, S("window"), 1, &q);
    *published = before;
    // The local variable ends with the test, so the shared symbol must not keep its address.
    slot->thing = saved;
    // The answer is left, top, right, bottom of the box in the parent: 10, 20, 10 + 100 and 20 +
    // 50.
    EXPECT_EQ(caught(), std::vector<std::string>{"size 10 20 110 70"});

    object_free(view);
    // The emitter's outlet is connected to the catcher, so the emitter goes first.
    object_free(emitter);
    object_free(catcher);
}

}  // namespace
