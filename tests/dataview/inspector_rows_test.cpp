// inspector_rows_test.cpp: the rows an inspector makes for the objects it
// inspects, the Basic ones, what happens when an inspected object goes, and
// the objects box text and patcher files can not name.

#include "dataview/inspector_fixture.h"

#include "files/temp_tree.h"
#include "kiv/loader.h"
#include "kiv/paths.h"
#include "support/post_capture.h"

using namespace insptest;

namespace {

// The names of the first box's attributes that a row can stand for, in its
// order: every other box has it, can show it and, with several boxes, does
// not hold it alone.
std::vector<std::string> common_names(std::vector<t_object*> boxes)
{
    long count = 0;
    t_symbol** names = nullptr;
    // The list must hold at least one box, as the first one supplies both the names and their
    // order.
    object_attr_getnames_ordered(boxes[0], &count, &names);
    std::vector<std::string> out;
    for (long i = 0; i < count; i++) {
        bool keep = true;
        // A single box is checked against itself, which drops its hidden attributes. With several,
        // the check starts at the second box, as the first is where the names come from.
        for (size_t j = boxes.size() == 1 ? 0 : 1; j < boxes.size(); j++)
            keep = keep && object_attr_get(boxes[j], names[i]) &&
                   object_attr_inspectable(boxes[j], names[i]) &&
                   !(boxes.size() > 1 && object_attr_unique(boxes[j], names[i]));
        // A name is kept just when every box tested passed; for boxes a and b that means b has it,
        // can show it and does not mark it unique.
        if (keep)
            out.push_back(names[i]->name);
    }
    if (names)
        sysmem_freeptr(names);
    return out;
}

}  // namespace

// "level", "tint" and "secret" drop out because "insp_ui2" lacks them. "flag" is in both classes
// but is marked unique, so it drops out as well.
TEST_F(InspectorTest, TwoBoxesGiveTheirCommonBoxAttributesInTheFirstBoxsOrder)
{
    t_object* a = uibox("insp_ui");
    t_object* b = uibox("insp_ui2");
    ASSERT_TRUE(a && b);
    t_jinspector* x = inspect({a, b});
    ASSERT_NE(x, nullptr);
    const std::vector<std::string> rows = row_order(x);
    EXPECT_EQ(rows, common_names({a, b}));
    // Two empty lists would also compare equal, so the match above needs this to mean something.
    EXPECT_FALSE(rows.empty());
    for (const char* absent : {"level", "tint", "flag", "secret"})
        EXPECT_FALSE(contains(rows, absent)) << absent;
    for (const char* present : {"patching_rect", "hidden", "color"})
        EXPECT_TRUE(contains(rows, present)) << present;
    // The boxes are their own objects: no inner rows.
    EXPECT_EQ(x->innerlist, nullptr);
    // Compares pointers: the rows share the inspector's one box list and hold no copies of it.
    for (const std::string& name : rows)
        EXPECT_EQ(jinspector_row(x, gensym(name.c_str()))->objects, x->boxlist) << name;
}

// An object box stands for two things, the box and the object it holds. Attributes of the held
// objects get rows at object level 1 on the inner list, and those of the boxes get rows at level 0
// on the box list.
TEST_F(InspectorTest, ObjectBoxesOfOneClassAddInnerRowsAndABoxAttributeReplacesItsNamesake)
{
    t_object* a = objectbox("insp_thing");
    t_object* b = objectbox("insp_thing");
    ASSERT_TRUE(a && b);
    t_jinspector* x = inspect({a, b});
    ASSERT_NE(x, nullptr);
    ASSERT_NE(x->innerlist, nullptr);
    EXPECT_EQ(x->innerlist->count, 2);
    // The inner list holds the objects inside the boxes, in the order the boxes were given.
    EXPECT_EQ(x->innerlist->objects[0], jbox_get_object(a));
    for (const char* name : {"a", "b", "c", "d", "e", "f"}) {
        t_attreditor* row = jinspector_row(x, gensym(name));
        ASSERT_NE(row, nullptr) << name;
        EXPECT_EQ(row->objectlevel, 1) << name;
        EXPECT_EQ(row->objects, x->innerlist) << name;
    }
    // "hidden" is the held object's and the box's: the box's row stands.
    t_attreditor* hidden = jinspector_row(x, gensym("hidden"));
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->objectlevel, 0);
    EXPECT_EQ(hidden->objects, x->boxlist);
    EXPECT_EQ(hidden->boxattr, 1);
}

// Both classes have an attribute "a" with the same type, label and order, and still no row is made
// for it: the held objects must be of one class, and matching names are not enough.
TEST_F(InspectorTest, ObjectBoxesOfDifferentClassesGiveNoInnerRows)
{
    t_object* a = objectbox("insp_thing");
    t_object* b = objectbox("insp_other");
    ASSERT_TRUE(a && b);
    t_jinspector* x = inspect({a, b});
    ASSERT_NE(x, nullptr);
    EXPECT_FALSE(has_row(x, "a"));
    // What is left comes from the boxes alone.
    for (const std::string& name : row_order(x))
        EXPECT_EQ(jinspector_row(x, gensym(name.c_str()))->objectlevel, 0) << name;
}

// Four inspectors are made on the same two boxes and stay alive together until TearDown frees
// them, newest first.
TEST_F(InspectorTest, AUniqueAttributeIsKeptForOneObjectAndDroppedForTwo)
{
    t_object* a = uibox();
    t_object* b = uibox();
    EXPECT_TRUE(has_row(inspect({a}), "flag"));
    EXPECT_FALSE(has_row(inspect({a, b}), "flag"));
    // "varname" is unique for every box.
    EXPECT_TRUE(has_row(inspect({a}), "varname"));
    EXPECT_FALSE(has_row(inspect({a, b}), "varname"));
}

// In the first case the two basic box rows, "varname" and "bx", leave room for three of the four
// exclusive rows, so "d" misses out: 2 + 3 = 5. In the second, "varname" and two exclusive rows
// make three, and "hidden", "annotation" and "color" join them, so six rows are basic and five is
// not a limit on the total. "varname" counts as basic in both without carrying the mark.
TEST_F(InspectorTest, TheBasicRowsFollowTheBudgetOfFiveAndTheExclusiveCount)
{
    struct Case {
        const char* what;
        const char* cls;
        std::vector<const char*> exclusive, boxattrs, basics;
        std::vector<std::string> basic;
    };
    const Case cases[] = {
        {"two basic box rows and four exclusive ones", "insp_marks_four", {"a", "b", "c", "d"},
         {"varname", "bx", "hidden", "annotation", "color"}, {"bx"},
         {"a", "b", "bx", "c", "varname"}},
        {"the varname row and two exclusive ones", "insp_marks_two", {"a", "b"},
         {"varname", "hidden", "annotation", "color"}, {},
         {"a", "annotation", "b", "color", "hidden", "varname"}},
    };
    for (const Case& k : cases) {
        // Each case brings its own class name, because marks_class registers a new class on every
        // call.
        t_class* c = marks_class(k.cls, k.exclusive, k.boxattrs, k.basics);
        // This object sits in no box and no patcher, so the test frees it itself, after the
        // inspector that lists it.
        auto* o = (t_object*)object_alloc(c);
        t_jinspector* x = inspect({o});
        ASSERT_NE(x, nullptr) << k.what;
        std::vector<std::string> basic;
        for (const std::string& name : row_order(x))
            if (jinspector_row(x, gensym(name.c_str()))->basic)
                basic.push_back(name);
        // Sorted to match the expected lists, which are alphabetical and say nothing about row
        // order.
        std::sort(basic.begin(), basic.end());
        EXPECT_EQ(basic, k.basic) << k.what;
        free_inspector(x);
        object_free(o);
    }
}

// Freeing a box clears the whole table at once, not just its share of the rows, and the list
// closes up behind it.
TEST_F(InspectorTest, FreeingAnInspectedBoxEmptiesTheTableAndTheList)
{
    t_object* a = uibox();
    t_object* b = uibox();
    t_jinspector* x = inspect({a, b});
    jinspector_selectview(x, JINSPECTOR_VIEW_ALL);
    // Without rows to begin with, the zero after the free would prove nothing.
    ASSERT_GT(jdataview_getnumrows(x->dataview), 0);
    object_free(a);
    EXPECT_EQ(jdataview_getnumrows(x->dataview), 0);
    ASSERT_EQ(x->boxlist->count, 1);
    // The second box has moved to index 0, so an index taken before the free no longer names the
    // same box.
    EXPECT_EQ(x->boxlist->objects[0], b);
    // The rows of the class's attributes stay and show again.
    jinspector_selectview(x, JINSPECTOR_VIEW_ALL);
    EXPECT_GT(jdataview_getnumrows(x->dataview), 0);
}

// "extra" is added to each box and not to the class, so each box has an attribute object of its
// own. The shared row points at the first box's, which dies with that box, and so the row has to
// go although the second box still has an "extra".
TEST_F(InspectorTest, FreeingTheFirstOfTwoBoxesTakesTheRowsOfItsOwnAttributesAlong)
{
    t_object* a = uibox();
    t_object* b = uibox();
    for (t_object* box : {a, b}) {
        t_object* attr = attribute_new("extra", gensym("long"), 0, nullptr, nullptr);
        ASSERT_EQ(object_addattr(box, attr), 0);
        // These marks make it an attribute of the instance and give it a category of its own,
        // which is selected further down to look for leftovers.
        object_attr_addattr_parse(box, "extra", "instanceattr", "long", 0, "1");
        object_attr_addattr_parse(box, "extra", "category", "symbol", 0, "Added");
    }
    t_jinspector* x = inspect({a, b});
    t_attreditor* row = jinspector_row(x, gensym("extra"));
    ASSERT_NE(row, nullptr);
    // The reason for the removal below: the row keeps the first box's attribute object. From the
    // free on, the local row pointer must not be used.
    ASSERT_EQ(row->attribute, object_attr_get(a, gensym("extra")));
    object_free(a);
    // The row held the freed box's attribute: it is gone, and a new view
    // reads nothing of it.
    EXPECT_FALSE(has_row(x, "extra"));
    jinspector_selectview(x, JINSPECTOR_VIEW_ALL);
    jinspector_selectcategory(x, gensym("Added"));
    EXPECT_EQ(shown(x), std::vector<std::string>{});
    jinspector_selectview(x, JINSPECTOR_VIEW_ALL);
    // The rows that rest on class attributes are untouched by the removal.
    EXPECT_TRUE(contains(shown(x), "patching_rect"));
}

// The inspector follows changes of visibility while it is open: showing an attribute makes its
// row, hiding one takes the row out of both the row table and the view.
TEST_F(InspectorTest, RowsComeAndGoAsTheirAttributesAreShownAndHidden)
{
    t_object* box = uibox();
    t_jinspector* x = inspect({box});
    jinspector_selectview(x, JINSPECTOR_VIEW_ALL);
    ASSERT_FALSE(has_row(x, "secret"));
    ASSERT_TRUE(contains(shown(x), "level"));
    // No view is selected between this call and the checks, so the row must come from the change
    // itself.
    object_attr_setinvisible(box, gensym("secret"), 0);
    t_attreditor* row = jinspector_row(x, gensym("secret"));
    ASSERT_NE(row, nullptr);
    t_jsection* section = nullptr;
    // An id of zero or more means that the table holds the row; the call also reports the section
    // it went into.
    EXPECT_GE(jdataview_row2id(x->dataview, row, &section), 0);
    EXPECT_EQ(section, jdataview_defaultsection(x->dataview));
    object_attr_setinvisible(box, gensym("level"), 1);
    EXPECT_FALSE(has_row(x, "level"));
    EXPECT_FALSE(contains(shown(x), "level"));
    // The new row's category had no section yet: the next view makes one.
    jinspector_selectview(x, JINSPECTOR_VIEW_ALL);
    EXPECT_TRUE(contains(sections(x), "Secrets: secret"));
    // The marks are the class's: put them back.
    object_attr_setinvisible(box, gensym("secret"), 1);
    object_attr_setinvisible(box, gensym("level"), 0);
}

// The extra dictionary entries set a colour and a row height but no font, so Arial at 10 are the
// inspector's defaults.
TEST_F(InspectorTest, TheTableTakesTheInspectorsFontAndColours)
{
    t_jinspector* x = inspect({uibox()}, nullptr, [](t_dictionary* d) {
        t_atom grey[4];
        // Gives 0.5, 0.5, 0.5 for the colour and 1 for the alpha.
        for (int i = 0; i < 4; i++)
            atom_setfloat(grey + i, i < 3 ? 0.5 : 1.);
        dictionary_appendatoms(d, gensym("frgba"), 4, grey);
        dictionary_appendfloat(d, gensym("rowheight"), 21.);
    });
    EXPECT_STREQ(jdataview_getfontname(x->dataview)->name, "Arial");
    EXPECT_EQ(jdataview_getfontsize(x->dataview), 10.);
    EXPECT_EQ(jdataview_getheight(x->dataview), 21);
    t_jrgba c;
    // The inspector's "frgba" reaches the table as its second row colour.
    jdataview_getrowcolor2(x->dataview, &c);
    EXPECT_EQ(c.red, 0.5);
    // Set after the table exists, to show that later changes are passed on and not just the values
    // the inspector was made with.
    object_attr_setsym(x, gensym("fontname"), gensym("Courier"));
    object_attr_setfloat(x, gensym("fontsize"), 13.);
    EXPECT_STREQ(jdataview_getfontname(x->dataview)->name, "Courier");
    EXPECT_EQ(jdataview_getfontsize(x->dataview), 13.);
    // The three columns, the attribute names hidden.
    EXPECT_EQ(jdataview_getnumcolumns(x->dataview), 3);
    EXPECT_FALSE(jcolumn_getvisible(jdataview_getnamedcolumn(x->dataview, gensym("attrname"))));
    EXPECT_TRUE(jcolumn_getvisible(jdataview_getnamedcolumn(x->dataview, gensym("name"))));
    EXPECT_TRUE(jcolumn_getvisible(jdataview_getnamedcolumn(x->dataview, gensym("value"))));
}

// Being attached to an object is not enough: the inspector has to find the sender in one of its
// lists before it acts on the free.
TEST_F(InspectorTest, AnObjectNotInAnyListIsNotHeard)
{
    t_object* a = uibox();
    t_object* other = uibox();
    t_jinspector* x = inspect({a});
    jinspector_selectview(x, JINSPECTOR_VIEW_ALL);
    const long rows = jdataview_getnumrows(x->dataview);
    // Attaches the inspector to a box it does not inspect, so that freeing that box notifies it.
    object_attach_byptr_register(x, other, gensym("box"));
    object_free(other);
    // Freeing a listed box empties the table, so an unchanged count shows that the notice was
    // passed over.
    EXPECT_EQ(jdataview_getnumrows(x->dataview), rows);
    EXPECT_EQ(x->boxlist->count, 1);
}

TEST_F(InspectorTest, NoDictionaryOrNoInspecteesMakesNoInspector)
{
    // The patcher puts a placeholder where the class refuses.
    t_object* made = newobject_sprintf(patcher, "@kivclass inspector @patching_rect 0 0 50 50");
    // Passes both when nothing was made and when something of another class stands in the box's
    // place.
    EXPECT_NE(made ? object_classname(made) : nullptr, gensym("inspector"));
    t_atom none;
    atom_setobj(&none, nullptr);
    // Called directly, with a null object where the dictionary belongs and no patcher to put in a
    // placeholder, the class gives back null.
    EXPECT_EQ(object_new_typed(gensym("box"), gensym("inspector"), 0, &none), nullptr);
}

// Box text and files hold numbers, symbols, dictionaries, atom arrays and
// strings: none names an object, so none is read as one.
TEST_F(InspectorTest, InspecteesFromBoxTextAreRefusedWithOneError)
{
    // The texts cover single numbers, symbols, a quoted string and a mixed list. "4096 foo" has
    // two atoms and must still give one error.
    const char* texts[] = {"4096", "140737488355328", "foo", "4096 foo", "\"a b\"", "2.5"};
    for (const char* text : texts) {
        PostCapture posts;
        auto* x = (t_jinspector*)newobject_sprintf(
            patcher, "@kivclass inspector @patching_rect 0 0 100 100 @inspectees %s", text);
        // Unlike a box with no inspectees at all, one with unusable inspectees is still made; it
        // just has no list and no rows.
        ASSERT_NE(x, nullptr) << text;
        // It was not made through inspect(), so it is handed to the fixture here to be freed in
        // TearDown.
        inspectors.push_back((t_object*)x);
        EXPECT_TRUE(row_order(x).empty()) << text;
        EXPECT_EQ(x->boxlist, nullptr) << text;
        // Compares everything posted, so a second error or any other message would fail too.
        EXPECT_EQ(posts.texts(),
                  std::vector<std::string>{
                      "inspectees: only objects can be inspected, not numbers, text or data"})
            << text;
    }
}

// The file brings in shapes that box text does not: a dictionary, an array of numbers, a
// dictionary in an array and a nested array. Each box still loads as an inspector with no list,
// and each posts one error.
TEST_F(InspectorTest, InspecteesFromAPatcherFileAreRefusedWithOneErrorEach)
{
    TempTree tree;
    const char* values[] = {"4096", "\"obj-1\"", "{ \"a\": 1 }", "[ 4096, 8192 ]",
                            "[ { \"b\": 2 } ]", "[ [ 4096 ] ]"};
    std::string boxes;
    int n = 0;
    for (const char* v : values) {
        // Empty for the first box and a comma for the others, so the boxes form a valid JSON
        // array.
        const std::string comma = n ? "," : "";
        n++;
        boxes += comma + "{ \"box\": { \"id\": \"obj-" + std::to_string(n) +
                 "\", \"kivclass\": \"inspector\", \"patching_rect\": [ 0.0, 0.0, 100.0, "
                 "100.0 ], \"inspectees\": " +
                 v + " } }";
    }
    tree.file("addresses.kivpat", "{ \"patcher\": { \"fileversion\": 1, \"rect\": [ 0.0, 0.0, "
                                  "400.0, 300.0 ], \"boxes\": [ " +
                                      boxes + " ], \"lines\": [ ] } }");
    PostCapture posts;
    auto* p = (t_object*)fileload("addresses.kivpat", posix_folder_id(tree.root()));
    ASSERT_NE(p, nullptr);
    long made = 0;
    for (t_object* box = jpatcher_get_firstobject(p); box; box = jbox_get_nextobject(box)) {
        if (object_classname(box) != gensym("inspector"))
            continue;
        made++;
        EXPECT_TRUE(row_order((t_jinspector*)box).empty());
        EXPECT_EQ(((t_jinspector*)box)->boxlist, nullptr);
    }
    // Ensures that the checks in the loop ran for each of the six boxes and were not skipped
    // because the boxes came out as another class.
    EXPECT_EQ(made, n);
    long errors = 0;
    for (const PostedLine& l : posts.lines())
        if (l.text == "inspectees: only objects can be inspected, not numbers, text or data")
            errors++;
    // Counts just the matching lines, so other messages from loading the file do not matter.
    EXPECT_EQ(errors, n);
    // This patcher is the test's own and its inspectors go with it, which is why they are not
    // added to the fixture's list.
    object_free(p);
}

// The rows point at the list itself, so replacing it later would leave them on the wrong objects;
// the attribute therefore refuses a real object too.
TEST_F(InspectorTest, TheInspectedObjectsAreFixedOnceTheRowsAreMade)
{
    t_object* a = uibox();
    t_object* b = uibox();
    t_jinspector* x = inspect({a});
    t_objectlist* list = x->boxlist;
    PostCapture posts;
    t_atom other;
    atom_setobj(&other, b);
    object_attr_setvalueof(x, gensym("inspectees"), 1, &other);
    // The same pointer shows that the list was not rebuilt, and the next check that its content
    // was not altered in place.
    EXPECT_EQ(x->boxlist, list);
    EXPECT_EQ(x->boxlist->objects[0], a);
    EXPECT_EQ(posts.texts(),
              std::vector<std::string>{"inspectees: the inspected objects are fixed once shown"});
}
