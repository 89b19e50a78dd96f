// jdataview_columns_test.cpp: a data view's columns: their order and ids,
// finding and deleting them, the attributes that are announced and those
// that are only kept, and saving and restoring their widths.

#include <functional>
#include <string>
#include <vector>

#include "dataview/jdataview_fixture.h"
#include "support/post_capture.h"

namespace {

using Names = std::vector<std::string>;

// Walks the columns by position through jdataview_getnthcolumn, so the result follows a display's
// header order once there is one. A name can then occur twice and another not at all.
std::vector<std::string> order_of(t_jdataview* x)
{
    std::vector<std::string> out;
    for (long i = 0; i < jdataview_getnumcolumns(x); i++)
        out.push_back(jcolumn_getname(jdataview_getnthcolumn(x, i))->name);
    return out;
}

// A null or unknown neighbour puts the column at the end, and "a" as neighbour puts c in front of
// it. Ids follow the order of creation, positions do not: c has the highest id and index 0.
TEST_F(DataViewTest, ColumnsAddedBeforeAnotherGoInFrontOfItWithRisingIds)
{
    t_jcolumn* a = jdataview_addcolumn(view, gensym("a"), nullptr);
    t_jcolumn* b = jdataview_addcolumn(view, gensym("b"), gensym("nosuch"));
    t_jcolumn* c = jdataview_addcolumn(view, gensym("c"), gensym("a"));
    EXPECT_EQ(order_of(view), (Names{"c", "a", "b"}));
    EXPECT_LT(jcolumn_getid(a), jcolumn_getid(b));
    EXPECT_LT(jcolumn_getid(b), jcolumn_getid(c));
    EXPECT_EQ(jdataview_colname2index(view, gensym("c")), 0);
    EXPECT_EQ(jdataview_colname2index(view, gensym("b")), 2);
    EXPECT_EQ(jcolumn_getinsertbefore(c), gensym("a"));
}

// The width starts at its minimum, 50, and the maximum is 100, so code that sets a larger or
// smaller width may have to move these limits first.
TEST_F(DataViewTest, ANewColumnStartsWithItsDefaults)
{
    t_jcolumn* c = jdataview_addcolumn(view, gensym("a"), nullptr);
    EXPECT_EQ(jcolumn_getwidth(c), 50);
    EXPECT_EQ(jcolumn_getminwidth(c), 50);
    EXPECT_EQ(jcolumn_getmaxwidth(c), 100);
    EXPECT_EQ(jcolumn_getlabel(c), gensym(""));
    EXPECT_EQ(jcolumn_getvisible(c), 1);
    EXPECT_EQ(jcolumn_getsortable(c), 1);
    EXPECT_EQ(jcolumn_getdraggable(c), 1);
    EXPECT_EQ(jcolumn_gethideable(c), 0);
    EXPECT_EQ(jcolumn_getautosize(c), 0);
    EXPECT_EQ(jcolumn_getcomponent(c), 0);
}

TEST_F(DataViewTest, AddingAColumnIsAnnouncedWithIt)
{
    RecordingDisplay* d = show();
    // Emptied so that the checks by index below see only what adding the columns announces.
    d->heard.clear();
    t_jcolumn* a = jdataview_addcolumn(view, gensym("a"), nullptr);
    t_jcolumn* h = jdataview_addcolumn_hidden(view, gensym("h"), nullptr);
    ASSERT_EQ(d->names(), (Names{"columnadded", "columnadded_hidden"}));
    EXPECT_EQ(d->heard[0].data, a);
    EXPECT_EQ(d->heard[1].data, h);
    EXPECT_EQ(jcolumn_getvisible(h), 0);
    EXPECT_EQ(jdataview_getnumcolumns(view), 2);
}

// A name and an id that lead to no column; each case tries both.
struct LookupCase {
    const char* what;
    t_symbol* name;
    long id;
};

TEST_F(DataViewTest, UnknownNamesAndIdsFindNoColumn)
{
    t_jcolumn* a = jdataview_addcolumn(view, gensym("a"), nullptr);
    EXPECT_EQ(jdataview_getnamedcolumn(view, gensym("a")), a);
    EXPECT_EQ(jdataview_id2column(view, jcolumn_getid(a)), a);
    EXPECT_EQ(jdataview_id2colname(view, jcolumn_getid(a)), gensym("a"));
    EXPECT_EQ(jdataview_colname2id(view, gensym("a")), jcolumn_getid(a));
    EXPECT_EQ(jdataview_column2id(view, a), jcolumn_getid(a));
    // The added 1000 lies beyond the id of the view's single column. The id -1 is tried as well
    // because a failed search by name returns it: passed on to a search by id, it must again find
    // nothing.
    const LookupCase cases[] = {
        {"unknown", gensym("zz"), jcolumn_getid(a) + 1000},
        {"null", nullptr, 0},
        {"empty", gensym(""), -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(jdataview_getnamedcolumn(view, c.name), nullptr) << c.what;
        EXPECT_EQ(jdataview_colname2id(view, c.name), -1) << c.what;
        EXPECT_EQ(jdataview_colname2index(view, c.name), -1) << c.what;
        EXPECT_EQ(jdataview_id2column(view, c.id), nullptr) << c.what;
        EXPECT_EQ(jdataview_id2colname(view, c.id), nullptr) << c.what;
    }
    EXPECT_EQ(jdataview_getnthcolumn(view, 1), nullptr);
    EXPECT_EQ(jdataview_getnthcolumn(view, -1), nullptr);
    // A column needs a name: null is refused and the number of columns stays at 1.
    EXPECT_EQ(jdataview_addcolumn(view, nullptr, nullptr), nullptr);
    EXPECT_EQ(jdataview_getnumcolumns(view), 1);
}

TEST_F(DataViewTest, DeletingAColumnAnnouncesItThenForgetsIt)
{
    RecordingDisplay* d = show();
    t_jcolumn* a = jdataview_addcolumn(view, gensym("a"), nullptr);
    t_jcolumn* b = jdataview_addcolumn(view, gensym("b"), nullptr);
    jdataview_setsearchcolumn(view, a);
    // The id is read before the deletion, because the column may not be asked for it afterwards.
    // Later the old pointer is only compared, not followed.
    long id = jcolumn_getid(a);
    d->heard.clear();
    jdataview_deletecolumn(view, a);
    ASSERT_EQ(d->names(), Names{"columndeleted"});
    EXPECT_EQ(d->heard[0].data, a);
    EXPECT_EQ(jdataview_getnumcolumns(view), 1);
    EXPECT_EQ(jdataview_getnamedcolumn(view, gensym("a")), nullptr);
    EXPECT_EQ(jdataview_id2column(view, id), nullptr);
    EXPECT_EQ(jdataview_getnthcolumn(view, 0), b);
    // The search column pointed to the deleted column and must be reset, or the view would keep a
    // dangling pointer.
    EXPECT_EQ(jdataview_getsearchcolumn(view), nullptr);
    t_jdataview* other = jdataview_new();
    // The foreign column shares its name with the one left in this view. Deleting must therefore
    // go by the column itself; going by name would remove the wrong b.
    t_jcolumn* foreign = jdataview_addcolumn(other, gensym("b"), nullptr);
    d->heard.clear();
    jdataview_deletecolumn(view, foreign);
    EXPECT_TRUE(d->heard.empty());
    EXPECT_EQ(jdataview_getnumcolumns(other), 1);
    object_free(other);
}

// A second column of a name takes the name over; deleting the first one
// leaves the second findable.
TEST_F(DataViewTest, ASecondColumnOfANameTakesTheNameOver)
{
    t_jcolumn* first = jdataview_addcolumn(view, gensym("a"), nullptr);
    t_jcolumn* second = jdataview_addcolumn(view, gensym("a"), nullptr);
    EXPECT_EQ(jdataview_getnamedcolumn(view, gensym("a")), second);
    EXPECT_EQ(jdataview_getnumcolumns(view), 2);
    // The name already leads to the second column. Deleting the first must remove the name's entry
    // only if it still points to the column being deleted.
    jdataview_deletecolumn(view, first);
    EXPECT_EQ(jdataview_getnamedcolumn(view, gensym("a")), second);
}

TEST_F(DataViewTest, DeletingAColumnByAnUnknownNameIsReportedAndChangesNothing)
{
    jdataview_addcolumn(view, gensym("a"), nullptr);
    PostCapture posts;
    jdataview_colname_delete(view, gensym("nosuch"));
    EXPECT_EQ(posts.texts(), Names{"jdataview: no column nosuch to delete"});
    EXPECT_EQ(jdataview_getnumcolumns(view), 1);
    jdataview_colname_delete(view, gensym("a"));
    EXPECT_EQ(jdataview_getnumcolumns(view), 0);
    // Still the one message from before: a deletion that succeeds posts nothing.
    EXPECT_EQ(posts.texts().size(), 1u);
}

TEST_F(DataViewTest, ColumnsComeInTheFirstDisplaysHeaderOrderWhenItHasThem)
{
    t_jcolumn* a = jdataview_addcolumn(view, gensym("a"), nullptr);
    t_jcolumn* b = jdataview_addcolumn(view, gensym("b"), nullptr);
    t_jcolumn* c = jdataview_addcolumn(view, gensym("c"), nullptr);
    EXPECT_EQ(order_of(view), (Names{"a", "b", "c"}));
    RecordingDisplay* d = show();
    // The user dragged c to the front; the header knows two columns only.
    d->header = {{jcolumn_getid(c), 50, true}, {jcolumn_getid(a), 50, false}};
    // Positions 0 and 1 come from the header, c and a. Position 2 lies past its two entries and
    // falls back to the order of adding, whose third column is c again. So c appears twice and b
    // not at all; a loop over the positions does not visit each column once when the header is
    // incomplete.
    EXPECT_EQ(order_of(view), (Names{"c", "a", "c"}));
    EXPECT_EQ(jdataview_getnthcolumn(view, 2), c) << "past the header: the order of adding";
    (void)b;
}

// One change to a column and the announcements it must cause, in order; an empty list means that
// the display hears nothing.
struct AnnouncedCase {
    const char* what;
    std::function<void(t_jcolumn*)> set;
    Names heard;
};

TEST_F(DataViewTest, ColumnAttributesAreAnnouncedOnlyWhenTheyChange)
{
    RecordingDisplay* d = show();
    t_jcolumn* c = jdataview_addcolumn(view, gensym("a"), nullptr);
    // The cases run in order on one column, and each builds on the state the earlier ones left.
    // The second label is silent because the first has just set it. Flags are stored as 0 or 1:
    // hideable 3 is kept as 1, so setting 1 afterwards changes nothing. Numeric and indent do
    // change but are not announced.
    const AnnouncedCase cases[] = {
        {"same width", [](t_jcolumn* x) { jcolumn_setwidth(x, 50); }, {}},
        {"new width", [](t_jcolumn* x) { jcolumn_setwidth(x, 80); }, {"columnwidthchanged"}},
        {"minimum", [](t_jcolumn* x) { jcolumn_setminwidth(x, 20); }, {"columnminmaxchanged"}},
        {"same maximum", [](t_jcolumn* x) { jcolumn_setmaxwidth(x, 100); }, {}},
        {"maximum", [](t_jcolumn* x) { jcolumn_setmaxwidth(x, 200); }, {"columnminmaxchanged"}},
        {"label", [](t_jcolumn* x) { jcolumn_setlabel(x, gensym("A")); }, {"columnnamechanged"}},
        {"same label", [](t_jcolumn* x) { jcolumn_setlabel(x, gensym("A")); }, {}},
        {"hidden", [](t_jcolumn* x) { jcolumn_setvisible(x, 0); }, {"visibilitychanged"}},
        {"hidden again", [](t_jcolumn* x) { jcolumn_setvisible(x, 0); }, {}},
        {"shown, any truth", [](t_jcolumn* x) { jcolumn_setvisible(x, 9); },
         {"visibilitychanged"}},
        {"hideable", [](t_jcolumn* x) { jcolumn_sethideable(x, 3); }, {"hideablechanged"}},
        {"hideable again", [](t_jcolumn* x) { jcolumn_sethideable(x, 1); }, {}},
        {"not sortable", [](t_jcolumn* x) { jcolumn_setsortable(x, 0); }, {"sortablechanged"}},
        {"not draggable", [](t_jcolumn* x) { jcolumn_setdraggable(x, 0); }, {"draggablechanged"}},
        {"numeric", [](t_jcolumn* x) { jcolumn_setnumeric(x, 1); }, {}},
        {"indent", [](t_jcolumn* x) { jcolumn_setindentspacing(x, 4); }, {}},
        {"any name", [](t_jcolumn* x) { jcolumn_update(x, gensym("resort")); }, {"resort"}},
    };
    for (const auto& k : cases) {
        d->heard.clear();
        k.set(c);
        EXPECT_EQ(d->names(), k.heard) << k.what;
        for (const Heard& h : d->heard)
            EXPECT_EQ(h.data, c) << k.what;
    }
    EXPECT_EQ(jcolumn_getwidth(c), 80);
    EXPECT_EQ(jcolumn_getminwidth(c), 20);
    EXPECT_EQ(jcolumn_getmaxwidth(c), 200);
    EXPECT_EQ(jcolumn_getlabel(c), gensym("A"));
    EXPECT_EQ(jcolumn_gethideable(c), 1);
}

TEST_F(DataViewTest, ACheckBoxColumnIsNumericAndSetsItsValueWithTheMessage)
{
    t_jcolumn* c = jdataview_addcolumn(view, gensym("on"), nullptr);
    jcolumn_setcheckbox(c, gensym("toggle"));
    EXPECT_EQ(jcolumn_getcomponent(c), 1);
    EXPECT_EQ(jcolumn_getvaluemsg(c), gensym("toggle"));
    EXPECT_EQ(jcolumn_getnumeric(c), 1);
    // Null takes back what the check box set: the component, the value message and the numeric
    // flag.
    jcolumn_setcheckbox(c, nullptr);
    EXPECT_EQ(jcolumn_getcomponent(c), 0);
    EXPECT_EQ(jcolumn_getvaluemsg(c), nullptr);
    EXPECT_EQ(jcolumn_getnumeric(c), 0);
}

// Renaming changes the name the column reports but not the key the view finds it by, so searches
// must go on using the name it was added with.
TEST_F(DataViewTest, RenamingAColumnKeepsTheIndexByItsOldName)
{
    t_jcolumn* c = jdataview_addcolumn(view, gensym("a"), nullptr);
    jcolumn_setname(c, gensym("b"));
    EXPECT_EQ(jcolumn_getname(c), gensym("b"));
    EXPECT_EQ(jdataview_getnamedcolumn(view, gensym("a")), c);
    EXPECT_EQ(jdataview_getnamedcolumn(view, gensym("b")), nullptr);
}

TEST_F(DataViewTest, SavedWidthsStoreZeroForAHiddenColumnAndRestoringHidesIt)
{
    t_jcolumn* a = jdataview_addcolumn(view, gensym("a"), nullptr);
    t_jcolumn* b = jdataview_addcolumn(view, gensym("b"), nullptr);
    t_dictionary* saved = nullptr;
    // Even with nothing to save a dictionary is created. It belongs to the caller, who must free
    // it before the pointer is used for another save.
    jdataview_savecolumnwidths(view, &saved);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(dictionary_getentrycount(saved), 0) << "no display, no header";
    object_free(saved);
    RecordingDisplay* d = show();
    // The header shows b before a, and the keys are saved in that order. Column a has a width of
    // 64 but is not visible, so it is stored as 0 and the 64 is lost.
    d->header = {{jcolumn_getid(b), 120, true}, {jcolumn_getid(a), 64, false}};
    jdataview_savecolumnwidths(view, &saved);
    long count = 0;
    t_symbol** keys = nullptr;
    ASSERT_EQ(dictionary_getkeys_ordered(saved, &count, &keys), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(keys[0], gensym("b"));
    EXPECT_EQ(keys[1], gensym("a"));
    dictionary_freekeys(saved, count, keys);
    t_atom_long w = -1;
    dictionary_getlong(saved, gensym("a"), &w);
    EXPECT_EQ(w, 0);
    dictionary_getlong(saved, gensym("b"), &w);
    EXPECT_EQ(w, 120);
    // A saved name that no column has is passed over: restoring announces changes to a and b
    // alone.
    dictionary_appendlong(saved, gensym("gone"), 30);
    d->heard.clear();
    jdataview_restorecolumnwidths(view, saved);
    // b goes from its default of 50 to 120, which announces the width, and the 0 stored for a
    // hides it without changing its width.
    EXPECT_EQ(d->names(), (Names{"columnwidthchanged", "visibilitychanged"}));
    EXPECT_EQ(jcolumn_getvisible(a), 0);
    EXPECT_EQ(jcolumn_getwidth(b), 120);
    jcolumn_setvisible(a, 1);
    jcolumn_setvisible(b, 0);
    // The new entry replaces the 120 saved for b. Since b is hidden and a shown by now, restoring
    // makes three changes: b becomes visible, its width becomes 90, and a is hidden again.
    dictionary_appendlong(saved, gensym("b"), 90);
    d->heard.clear();
    jdataview_restorecolumnwidths(view, saved);
    EXPECT_EQ(d->names(), (Names{"visibilitychanged", "columnwidthchanged", "visibilitychanged"}));
    EXPECT_EQ(jcolumn_getvisible(b), 1);
    EXPECT_EQ(jcolumn_getwidth(b), 90);
    EXPECT_EQ(jcolumn_getvisible(a), 0);
    object_free(saved);
}

// The dictionary yields no column, and setting visibility by name leaves the column visible;
// reading it by name and from the column both give 1.
TEST_F(DataViewTest, ColumnsFromDictionariesAndVisibilityByNameAreNotKept)
{
    t_dictionary* d = dictionary_new();
    EXPECT_EQ(jdataview_addcolumnfromdictionary(view, d), nullptr);
    EXPECT_EQ(jdataview_getnumcolumns(view), 0);
    jdataview_addcolumn(view, gensym("a"), nullptr);
    jdataview_colname_setvisible(view, gensym("a"), 0);
    EXPECT_EQ(jdataview_colname_getvisible(view, gensym("a")), 1);
    EXPECT_EQ(jcolumn_getvisible(jdataview_getnamedcolumn(view, gensym("a"))), 1);
    object_free(d);
}

}  // namespace
