// jdataview_test.cpp: the data view's sections and rows, its displays and
// what they hear, redrawing from any thread, editing later, selection,
// scrolling, container sizing and the view-wide settings.

#include <atomic>
#include <functional>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "dataview/jdataview_fixture.h"
#include "kiv/clocks.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/preferences.h"
#include "patcher/test_patcher.h"

namespace {

using Names = std::vector<std::string>;

// The range excludes `to`: 0, 3 adds rows 0, 1 and 2. Each row is a call of its own, so a shown
// view notifies for each, and tests clear what was heard afterwards.
void add_rows(t_jdataview* x, t_jsection* s, long from, long to)
{
    for (long i = from; i < to; i++)
        jdataview_addrowtosection(x, s, row_ref(i));
}

// ---- a new view, sections ----

TEST_F(DataViewTest, NewViewHasOneOpenDefaultSectionAndNothingElse)
{
    EXPECT_EQ(jdataview_numsections(view), 1);
    t_jsection* s = jdataview_defaultsection(view);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(jdataview_getnthsection(view, 0), s);
    // An index past the last section answers null.
    EXPECT_EQ(jdataview_getnthsection(view, 1), nullptr);
    EXPECT_STREQ(jdataview_section_getname(view, s)->name, "default");
    EXPECT_EQ(jdataview_section_isopen(view, s), 1);
    EXPECT_EQ(jdataview_section_headervisible(view, s), 0);
    EXPECT_EQ(jdataview_getnumrows(view), 0);
    EXPECT_EQ(jdataview_getnumcolumns(view), 0);
    EXPECT_EQ(jdataview_getheight(view), 18);
    EXPECT_EQ(jdataview_getcolumnheaderheight(view), 22);
    EXPECT_EQ(jdataview_getfontsize(view), 14);
    // Symbols are unique per name, so comparing pointers is enough. The expected name is read from
    // the preferences and not written here, as it can differ between machines.
    EXPECT_EQ(jdataview_getfontname(view), preferences_getsym("system_fontname"));
    // The two row colours differ by default, 1 against 0.95 in red, so that alternate rows can be
    // told apart.
    t_jrgba c1{}, c2{};
    jdataview_getrowcolor1(view, &c1);
    jdataview_getrowcolor2(view, &c2);
    EXPECT_EQ(c1.red, 1);
    EXPECT_EQ(c2.red, 0.95);
}

// Six rows in three sections go in one call. The displays must hear one notification for the whole
// change, not one per section or row, and pointers to the first section must stay valid.
TEST_F(DataViewTest, ClearKeepsTheFirstSectionEmptyAndNotifiesOnce)
{
    RecordingDisplay* d = show();
    t_jsection* first = jdataview_defaultsection(view);
    t_jsection* b = jdataview_newsection(view, "b", nullptr, nullptr, 1, 1);
    t_jsection* c = jdataview_newsection(view, "c", nullptr, nullptr, 0, 1);
    add_rows(view, first, 0, 3);
    add_rows(view, b, 3, 5);
    add_rows(view, c, 5, 6);
    // Drops what the setup announced; without this the rows added above would be counted too.
    d->heard.clear();
    jdataview_clear(view);
    EXPECT_EQ(d->names(), Names{"numrowschanged"});
    EXPECT_EQ(jdataview_numsections(view), 1);
    EXPECT_EQ(jdataview_defaultsection(view), first);
    EXPECT_EQ(jdataview_getnumrows(view), 0);
    // Row 0 was in the section that stays and row 4 in one that goes; both lookups must fail.
    EXPECT_EQ(jdataview_row2id(view, row_ref(0), nullptr), -1);
    EXPECT_EQ(jdataview_row2id(view, row_ref(4), nullptr), -1);
}

TEST_F(DataViewTest, SettingASectionOpenNotifiesOnlyAChange)
{
    RecordingDisplay* d = show();
    t_jsection* s = jdataview_defaultsection(view);
    d->heard.clear();
    jdataview_section_setopen(view, s, 1);
    // Any non-zero value means open, so 7 on an open section is no change and stays silent.
    jdataview_section_setopen(view, s, 7);
    EXPECT_TRUE(d->heard.empty());
    jdataview_section_setopen(view, s, 0);
    EXPECT_EQ(d->names(), Names{"numrowschanged"});
    EXPECT_EQ(jdataview_section_isopen(view, s), 0);
}

// A section of another view, or one the view has dropped, is not the
// view's: nothing is read of it and nothing changes.
TEST_F(DataViewTest, SectionsNotTheViewsOwnAreLeftAlone)
{
    RecordingDisplay* d = show();
    t_jdataview* other = jdataview_new();
    ASSERT_NE(other, nullptr);
    // Clear removes this section below, while the test keeps its old address, as a careless caller
    // might.
    t_jsection* dropped = jdataview_newsection(view, "dropped", nullptr, nullptr, 1, 1);
    jdataview_clear(view);
    add_rows(view, jdataview_defaultsection(view), 0, 2);
    // The three kinds of section pointer the view has to refuse; each goes through the same calls.
    struct Foreign {
        const char* what;
        t_jsection* section;
    } const sections[] = {
        {"another view's", jdataview_defaultsection(other)},
        {"dropped by clear", dropped},
        {"null", nullptr},
    };
    for (const auto& f : sections) {
        d->heard.clear();
        jdataview_addrowtosection(view, f.section, row_ref(7));
        void* two[] = {row_ref(8), row_ref(9)};
        jdataview_addrowstosection(view, f.section, 2, two);
        // Row 0 is in the view's default section. A deletion that ignored the section argument and
        // searched everywhere would remove it, and the row count below would drop from 2.
        jdataview_deleterowfromsection(view, f.section, row_ref(0));
        jdataview_deleterowsfromsection(view, f.section, 2, two);
        jdataview_section_setopen(view, f.section, 0);
        jdataview_section_setheadervisible(view, f.section, 1);
        jdataview_scrolltosection(view, f.section);
        EXPECT_TRUE(d->heard.empty()) << f.what;
        EXPECT_TRUE(d->scrolledTo.empty()) << f.what;
        EXPECT_EQ(jdataview_getnumrows(view), 2) << f.what;
        // Questions about such a section get neutral answers: no rows, no name, not open.
        EXPECT_EQ(jdataview_section_getnumrows(view, f.section), 0) << f.what;
        EXPECT_EQ(jdataview_section_getname(view, f.section), nullptr) << f.what;
        EXPECT_EQ(jdataview_section_isopen(view, f.section), 0) << f.what;
        EXPECT_EQ(jdataview_id2row(view, f.section, 0), nullptr) << f.what;
        EXPECT_EQ(jdataview_row2id(view, row_ref(7), nullptr), -1) << f.what;
    }
    // The first case passed this view's real section through the wrong view, so it too must have
    // gained nothing.
    EXPECT_EQ(jdataview_getnumrows(other), 0);
    object_free(other);
}

// ---- rows ----

TEST_F(DataViewTest, AddingRowsNotifiesOncePerCall)
{
    RecordingDisplay* d = show();
    d->heard.clear();
    // Five rows in one call make one notification; the single row added afterwards makes the
    // second.
    void* five[] = {row_ref(1), row_ref(2), row_ref(3), row_ref(4), row_ref(5)};
    jdataview_addrows(view, 5, five);
    EXPECT_EQ(d->names(), Names{"numrowschanged"});
    jdataview_addrow(view, row_ref(6));
    EXPECT_EQ(d->count("numrowschanged"), 2);
    EXPECT_EQ(jdataview_getnumrows(view), 6);
    // Indexes start at 0, so the fifth row added has index 4.
    EXPECT_EQ(jdataview_row2id(view, row_ref(5), nullptr), 4);
}

struct RowPlaceCase {
    const char* what;
    void* row;
    // -1 when the view does not have the row.
    long index;
    int section;  // 0 the default one, 1 the second
};

// The lookup gives an index within a section and names that section through its out parameter. A
// row found nowhere gives -1 together with the default section.
TEST_F(DataViewTest, RowsAreFoundInTheirSectionsAndUnknownOnesInNone)
{
    t_jsection* sections[2] = {jdataview_defaultsection(view),
                               jdataview_newsection(view, "more", nullptr, nullptr, 1, 1)};
    add_rows(view, sections[0], 0, 3);
    add_rows(view, sections[1], 3, 6);
    // Row 2 moves up from index 2 to 1, while the second section keeps its own numbering.
    jdataview_deleterow(view, row_ref(1));
    const RowPlaceCase cases[] = {
        {"first row", row_ref(0), 0, 0},
        {"after the deleted one", row_ref(2), 1, 0},
        {"deleted", row_ref(1), -1, 0},
        {"second section", row_ref(4), 1, 1},
        {"never added", row_ref(99), -1, 0},
        {"null", nullptr, -1, 0},
    };
    for (const auto& c : cases) {
        // Starts as null, so that the default section expected for unknown rows must have been
        // written by the call.
        t_jsection* s = nullptr;
        EXPECT_EQ(jdataview_row2id(view, c.row, &s), c.index) << c.what;
        EXPECT_EQ(s, sections[c.section]) << c.what;
        // The way back: the section and index just found must lead to the same row.
        if (c.index >= 0) {
            EXPECT_EQ(jdataview_id2row(view, s, c.index), c.row) << c.what;
        }
    }
    EXPECT_EQ(jdataview_getnumrows(view), 5);
    // Index 2 was valid until the deletion left two rows in this section.
    EXPECT_EQ(jdataview_id2row(view, sections[0], 2), nullptr);
    EXPECT_EQ(jdataview_id2row(view, sections[0], -1), nullptr);
}

// A non-zero answer puts `a` before `b`, so the highest reference comes first. Equal rows give 0.
long descending(void* a, void* b) { return (t_ptr_int)a > (t_ptr_int)b; }

// Indexes found once are found again after the section's rows moved, by a
// deletion or by a sort of the section's map itself.
TEST_F(DataViewTest, RowIndexesFollowDeletionsAndReordersOfTheirSection)
{
    t_jsection* s = jdataview_defaultsection(view);
    add_rows(view, s, 0, 5);
    // Every row is looked up once here, so that an index remembered from this pass would be wrong
    // after the changes below.
    for (long i = 0; i < 5; i++)
        EXPECT_EQ(jdataview_row2id(view, row_ref(i), nullptr), i);
    jdataview_deleterow(view, row_ref(1));
    EXPECT_EQ(jdataview_row2id(view, row_ref(4), nullptr), 3);
    EXPECT_EQ(jdataview_row2id(view, row_ref(0), nullptr), 0);
    // Sorts the section's map directly, without any call on the view, so the view gets no word
    // that its indexes are out of date.
    indexmap_sort(s->rows, descending);
    // After row 1 is deleted the order is 0, 2, 3, 4, and sorted it is 4, 3, 2, 0. Row 0 is then
    // at 3, row 2 at 2, row 3 at 1 and row 4 at 0.
    const long expected[] = {3, -1, 2, 1, 0};
    for (long i = 0; i < 5; i++) {
        long index = jdataview_row2id(view, row_ref(i), nullptr);
        EXPECT_EQ(index, expected[i]) << i;
        if (index >= 0) {
            EXPECT_EQ(jdataview_id2row(view, s, index), row_ref(i)) << i;
        }
    }
}

TEST_F(DataViewTest, DeletingRowsSkipsThoseNotInTheSection)
{
    RecordingDisplay* d = show();
    t_jsection* more = jdataview_newsection(view, "more", nullptr, nullptr, 1, 1);
    add_rows(view, jdataview_defaultsection(view), 0, 4);
    add_rows(view, more, 4, 6);
    d->heard.clear();
    // Only rows 3 and 1 are in the default section, which this call works on. Row 4 is in the
    // other section, row 77 was never added and one entry is null; none of these may stop the
    // rest.
    void* some[] = {row_ref(3), row_ref(4), row_ref(77), nullptr, row_ref(1)};
    jdataview_deleterows(view, 5, some);
    EXPECT_EQ(d->names(), Names{"numrowschanged"});
    EXPECT_EQ(jdataview_row2id(view, row_ref(2), nullptr), 1);
    EXPECT_EQ(jdataview_row2id(view, row_ref(4), nullptr), 0) << "another section's row stays";
    // Two rows are left in each section.
    EXPECT_EQ(jdataview_getnumrows(view), 4);
    // With nothing to delete there is nothing to announce, so the count stays at the one
    // notification from before.
    void* absent[] = {row_ref(4), row_ref(77)};
    jdataview_deleterows(view, 2, absent);
    jdataview_deleterow(view, row_ref(77));
    EXPECT_EQ(d->count("numrowschanged"), 1);
}

TEST_F(DataViewTest, AllRowsComeSectionBySectionOnlyWhileShown)
{
    t_jsection* more = jdataview_newsection(view, "more", nullptr, nullptr, 0, 1);
    // The second section is filled first, so the expected list, with rows 0 and 1 in front, shows
    // that order follows the sections and not the time of adding.
    add_rows(view, more, 10, 12);
    add_rows(view, jdataview_defaultsection(view), 0, 2);
    // Without a display the answer is null even though the view has four rows.
    EXPECT_EQ(jdataview_getallrows(view), nullptr);
    show();
    void** all = jdataview_getallrows(view);
    ASSERT_NE(all, nullptr);
    std::vector<void*> rows;
    // The array ends with a null entry, and the caller has to free it.
    for (void** r = all; *r; r++)
        rows.push_back(*r);
    sysmem_freeptr(all);
    EXPECT_EQ(rows, (std::vector<void*>{row_ref(0), row_ref(1), row_ref(10), row_ref(11)}));
}

// ---- redrawing ----

TEST_F(DataViewTest, RedrawOfADeletedRowRedrawsEveryCellAtOnce)
{
    RecordingDisplay* d = show();
    add_rows(view, jdataview_defaultsection(view), 0, 2);
    jdataview_deleterow(view, row_ref(1));
    d->heard.clear();
    // The row has no index any more, so no single row can be named. The display hears
    // "cellschanged" before the queue is drained, so this redraw is not put off.
    jdataview_redrawrow(view, row_ref(1));
    EXPECT_EQ(d->names(), Names{"cellschanged"});
}

TEST_F(DataViewTest, WholeRedrawsAskedBeforeTheQueueRunsGiveOne)
{
    RecordingDisplay* d = show();
    jdataview_addcolumn(view, gensym("a"), nullptr);
    add_rows(view, jdataview_defaultsection(view), 0, 1);
    // Runs the display's deferred start and anything else the setup queued, so that the drain
    // below shows only the redraws.
    drain_queue();
    d->heard.clear();
    // An empty column name, a null column or a null row each ask for a whole redraw. These are
    // eight requests in all, and they must merge into one.
    for (int i = 0; i < 5; i++)
        jdataview_redrawcell(view, gensym(""), row_ref(0));
    jdataview_redrawcell(view, nullptr, row_ref(0));
    jdataview_redrawcell(view, gensym("a"), nullptr);
    jdataview_redrawrow(view, nullptr);
    // Nothing may be heard until the queue runs; that delay is what lets the requests merge.
    EXPECT_TRUE(d->heard.empty());
    drain_queue();
    EXPECT_EQ(d->names(), Names{"cellschanged"});
}

// One redraw request and the single notification expected from it.
struct RedrawCase {
    const char* what;
    bool wholeRow;
    // Null for whole-row cases, which do not use it.
    const char* column;
    long row;
    const char* heard;
    long index;     // of the record
    bool columnId;  // the record carries the column's id, else -1
};

TEST_F(DataViewTest, RedrawsNameTheirCellOrRedrawEverything)
{
    RecordingDisplay* d = show();
    t_jsection* more = jdataview_newsection(view, "more", nullptr, nullptr, 1, 1);
    t_jcolumn* b = jdataview_addcolumn(view, gensym("b"), nullptr);
    add_rows(view, jdataview_defaultsection(view), 0, 2);
    // The second section holds rows 2, 3 and 4, so row 3 has index 1 and row 4 has index 2 there.
    // An index counted over the whole view would be 3 or 4.
    add_rows(view, more, 2, 5);
    const RedrawCase cases[] = {
        {"row", true, nullptr, 3, "rowchanged", 1, false},
        {"cell", false, "b", 4, "1cellchanged", 2, true},
        {"unknown column", false, "zz", 4, "cellschanged", 0, false},
        {"unknown row", false, "b", 9, "cellschanged", 0, false},
        {"unknown row, whole", true, nullptr, 9, "cellschanged", 0, false},
    };
    for (const auto& c : cases) {
        d->heard.clear();
        if (c.wholeRow)
            jdataview_redrawrow(view, row_ref(c.row));
        else
            jdataview_redrawcell(view, gensym(c.column), row_ref(c.row));
        // An ASSERT, because the record at heard[0] is read right after it.
        ASSERT_EQ(d->names(), Names{c.heard}) << c.what;
        // "cellschanged" carries no cell record, so there is nothing more to compare.
        if (!RecordingDisplay::is_cell(c.heard))
            continue;
        const t_jdv_cell& cell = d->heard[0].cell;
        EXPECT_EQ(cell.desc.row, c.index) << c.what;
        EXPECT_EQ(cell.desc.section, more) << c.what;
        EXPECT_EQ(cell.desc.column, c.columnId ? jcolumn_getid(b) : -1) << c.what;
    }
}

// Off the main thread nothing of the view is read: the row and the column's
// name travel to the main thread and are looked up there, when the
// redraw runs.
TEST_F(DataViewTest, RedrawsFromAnotherThreadFindTheirCellWhenTheyRun)
{
    RecordingDisplay* d = show();
    t_jcolumn* a = jdataview_addcolumn(view, gensym("a"), nullptr);
    add_rows(view, jdataview_defaultsection(view), 0, 10);
    // Empties the queue, so that only the three redraws from the thread are waiting in it later.
    drain_queue();
    std::thread engine([&] {
        jdataview_redrawrow(view, row_ref(2));
        jdataview_redrawcell(view, gensym("a"), row_ref(3));
        jdataview_redrawrow(view, row_ref(9));
    });
    // The thread ends before any row is deleted. All three requests are therefore queued with the
    // old rows, and the test does not depend on timing.
    engine.join();
    // Row 2 moves from index 2 to 1 and row 3 from 3 to 2. Row 9 goes too, so its redraw has no
    // target and becomes a whole one.
    jdataview_deleterow(view, row_ref(0));
    jdataview_deleterow(view, row_ref(9));
    // Drops the notifications of the two deletions.
    d->heard.clear();
    drain_queue();
    ASSERT_EQ(d->names(), (Names{"rowchanged", "1cellchanged", "cellschanged"}));
    // 1 is the index at the time the redraw runs; looked up when it was asked for, it would have
    // been 2.
    EXPECT_EQ(d->heard[0].cell.desc.row, 1);
    EXPECT_EQ(d->heard[0].cell.desc.column, -1);
    EXPECT_EQ(d->heard[1].cell.desc.row, 2);
    EXPECT_EQ(d->heard[1].cell.desc.column, jcolumn_getid(a));
}

// One thread asks for redraws while the main thread adds, deletes and clears rows. Every record a
// display receives must name a row and column that exist at that moment.
TEST_F(DataViewTest, SchedulerThreadRedrawsWhileRowsComeAndGoStayConsistent)
{
    RecordingDisplay* d = show();
    jdataview_addcolumn(view, gensym("a"), nullptr);
    const long n = 10000;
    // Filled before the thread starts and only read afterwards, so both threads can use it without
    // a lock.
    std::vector<void*> rows;
    for (long i = 0; i < n; i++)
        rows.push_back(row_ref(i));
    std::atomic<bool> done{false};
    std::thread engine([&] {
        t_symbol* a = gensym("a");
        // 30000 requests, three passes over the rows. As n is even, odd rows always get cell
        // redraws and even rows always get row redraws.
        for (long i = 0; i < 3 * n; i++) {
            if (i % 2)
                jdataview_redrawcell(view, a, rows[(size_t)(i % n)]);
            else
                jdataview_redrawrow(view, rows[(size_t)(i % n)]);
        }
        done = true;
    });
    long rounds = 0;
    // At least three rounds, and then on until the thread has finished, so that rows keep changing
    // for as long as redraws arrive.
    while (rounds < 3 || !done) {
        jdataview_addrows(view, n, rows.data());
        drain_queue();
        // Every third row goes, which shifts the indexes of nearly all the others between two
        // drains.
        for (long i = 0; i < n; i += 3)
            jdataview_deleterow(view, rows[(size_t)i]);
        drain_queue();
        // Clearing with requests possibly still on their way makes some of them arrive for rows
        // that no longer exist.
        jdataview_clear(view);
        drain_queue();
        rounds++;
    }
    engine.join();
    // Runs the requests that came in after the last round.
    drain_queue();
    long cells = 0;
    for (const Heard& h : d->heard) {
        // The display worked this out as each notification arrived; the rows have all been cleared
        // by now, so it could not be checked here.
        EXPECT_TRUE(h.consistent) << h.name;
        cells += RecordingDisplay::is_cell(h.name) || h.name == "cellschanged";
    }
    // Without this the test would also pass if no redraw had ever reached the display.
    EXPECT_GT(cells, 0);
}

TEST_F(DataViewTest, RedrawsAndStartsQueuedForAViewThatIsFreedAreDropped)
{
    RecordingDisplay* d = show();
    add_rows(view, jdataview_defaultsection(view), 0, 3);
    // Three row redraws and a whole one are waiting when the view is freed, along with the
    // display's deferred start from show().
    std::thread engine([&] {
        for (long i = 0; i < 3; i++)
            jdataview_redrawrow(view, row_ref(i));
        jdataview_redrawrow(view, nullptr);
    });
    engine.join();
    size_t before = d->heard.size();
    object_free(view);
    // Tells TearDown that the view is already freed.
    view = nullptr;
    drain_queue();
    EXPECT_EQ(d->heard.size(), before);
    // "deferredStart" is absent: the start was still queued when the view went, and had to be
    // dropped with the redraws.
    EXPECT_EQ(d->calls, (Names{"patchervis", "dataViewFreed"}));
}

// ---- editing later ----

class DataViewEditTest : public DataViewTest {
protected:
    void SetUp() override
    {
        // The base class makes the view, which must exist before the scheduler can be stored in
        // it.
        DataViewTest::SetUp();
        sched = scheduler_new();
        ASSERT_NE(sched, nullptr);
        // A fixed start time makes due times exact: a delay of 300 ends at 1300.
        scheduler_settime(sched, 1000.0);
        // The view's calls run on this scheduler.
        object_obex_store(view, gensym("#S"), sched);
    }
    void TearDown() override
    {
        // The view goes first, because its pending calls sit on this scheduler and must be
        // withdrawn while it still exists.
        DataViewTest::TearDown();
        object_free(sched);
    }
    t_object* sched = nullptr;
};

TEST_F(DataViewEditTest, EditingStartsLaterAtTheCellTheRowThenHas)
{
    RecordingDisplay* d = show();
    t_jcolumn* a = jdataview_addcolumn(view, gensym("a"), nullptr);
    add_rows(view, jdataview_defaultsection(view), 0, 4);
    d->heard.clear();
    // Three edits are asked for: one whose row will move, one whose row will go, and one in a
    // column that does not exist.
    jdataview_editcell(view, gensym("a"), row_ref(2));
    jdataview_editcell(view, gensym("a"), row_ref(3));
    jdataview_editcell(view, gensym("nope"), row_ref(2));
    // Row 2 moves from index 2 to 1 before the edit is due, and the record must carry the new
    // index.
    jdataview_deleterow(view, row_ref(0));
    jdataview_deleterow(view, row_ref(3));
    d->heard.clear();
    // The clock stands at 1000 and the edit starts 300 later. Nothing may happen at 1299, and at
    // 1300 it is due.
    scheduler_run(sched, 1299.0);
    EXPECT_TRUE(d->heard.empty());
    scheduler_run(sched, 1300.0);
    ASSERT_EQ(d->names(), Names{"editcell"}) << "the gone row and the unknown column start none";
    EXPECT_EQ(d->heard[0].cell.desc.row, 1);
    EXPECT_EQ(d->heard[0].cell.desc.column, jcolumn_getid(a));
}

TEST_F(DataViewEditTest, AnEditAskedForAFreedViewNeverStarts)
{
    RecordingDisplay* d = show();
    jdataview_addcolumn(view, gensym("a"), nullptr);
    add_rows(view, jdataview_defaultsection(view), 0, 1);
    // Asked for from another thread, so the request may still be on its way when the view is
    // freed.
    std::thread engine([&] { jdataview_editcell(view, gensym("a"), row_ref(0)); });
    engine.join();
    size_t before = d->heard.size();
    object_free(view);
    view = nullptr;
    // Well past 1300, when the edit would have started. The queue is drained as well, so the
    // request is caught by whichever way it travels.
    scheduler_run(sched, 2000.0);
    drain_queue();
    EXPECT_EQ(d->heard.size(), before);
}

// ---- displays ----

TEST_F(DataViewTest, ANewDisplayTakesOverTheViewsStateBeforeItIsListed)
{
    // Set before there is a display, so the view has to remember it and pass it on when one is
    // made.
    jdataview_setusecharheightfont(view, 1);
    // Attached before the display is made, to hear its opening notifications too.
    std::vector<std::string>& listened = attach();
    RecordingDisplay* d = show(fake_view(1));
    ASSERT_NE(d, nullptr);
    // The whole opening sequence in its exact order; a setting added to it has to be added here.
    EXPECT_EQ(d->names(), (Names{"usecharheight", "rowheightchanged", "fontnamechanged",
                                 "fontsizechanged", "canselectchanged", "update",
                                 "keyfocuschanged", "borderchanged"}));
    EXPECT_EQ(d->calls, Names{"patchervis"});
    EXPECT_EQ(d->getPatcherView(), fake_view(1));
    // The attached object hears the same sequence, one entry for each notification to the display.
    EXPECT_EQ(listened, d->names());
    EXPECT_EQ(jdataview_componentforview(view, fake_view(1)), d);
    // A null patcher view means the first display, while an address that no display was made for
    // answers null.
    EXPECT_EQ(jdataview_componentforview(view, nullptr), d);
    EXPECT_EQ(jdataview_componentforview(view, fake_view(2)), nullptr);
}

TEST_F(DataViewTest, DeferredStartRunsOnceForADisplayStillListed)
{
    RecordingDisplay* first = show(fake_view(1));
    RecordingDisplay* gone = show(fake_view(2));
    // Let go while its start is still queued, so the start must find it no longer listed.
    jdataview_patcherinvis(view, fake_view(2));
    drain_queue();
    // The second drain would show a start that was queued again or not removed.
    drain_queue();
    EXPECT_EQ(first->calls, (Names{"patchervis", "deferredStart"}));
    EXPECT_EQ(gone->calls, (Names{"patchervis", "patcherinvis"}));
}

// The start is held by the display's serial: a display made where a gone
// one stood is started once, for itself.
TEST_F(DataViewTest, ADeferredStartOfAGoneDisplayReachesNoNewOneMadeInItsPlace)
{
    RecordingDisplay* place = show(fake_view(1));
    jdataview_patcherinvis(view, fake_view(1));
    // Ends the display and builds another in the same storage, so both have the same address and
    // only something other than the pointer can tell them apart. The list in made() still owns the
    // storage and deletes the new object at the end.
    place->~RecordingDisplay();
    new (place) RecordingDisplay(view);
    // Static, because the maker below has to be a lambda without captures, which cannot reach a
    // local variable.
    static RecordingDisplay* s_reused;
    s_reused = place;
    jdataview_setcomponentmaker([](t_jdataview*) -> DataViewDisplay* { return s_reused; });
    jdataview_patchervis(view, fake_view(2), nullptr);
    // The special maker is needed for one display only.
    jdataview_setcomponentmaker(&DataViewTest::make);
    drain_queue();
    // Two starts were queued, one for each display, yet the new one is started once. Its list
    // begins afresh with its own "patchervis".
    EXPECT_EQ(place->calls, (Names{"patchervis", "deferredStart"}));
}

// A patcher view lets go of its display before it deletes it; the view
// freed in between must not be reached by that display either.
TEST_F(DataViewTest, ADisplayLetGoButNotYetDeletedHearsThatTheViewIsFreed)
{
    RecordingDisplay* d = show(fake_view(1));
    jdataview_patcherinvis(view, fake_view(1));
    object_free(view);
    view = nullptr;
    // The display must have dropped its pointer to the view, though the view no longer listed it
    // when it was freed.
    EXPECT_EQ(d->getDataView(), nullptr);
    EXPECT_EQ(d->calls, (Names{"patchervis", "patcherinvis", "dataViewFreed"}));
}

TEST_F(DataViewTest, ADisplayDeletedWhileListedLeavesTheList)
{
    show(fake_view(1));
    RecordingDisplay* kept = show(fake_view(2));
    // Erasing the owner runs the display's destructor while the view still lists it. If it stayed
    // on the list, the notification below would go to freed memory.
    made().erase(made().begin());
    EXPECT_EQ(jdataview_componentforview(view, nullptr), kept);
    kept->heard.clear();
    jdataview_addrow(view, row_ref(1));
    EXPECT_EQ(kept->names(), Names{"numrowschanged"});
}

TEST_F(DataViewTest, ASortColumnChosenBeforeAnyDisplayGoesToTheFirstOneMadeOnly)
{
    t_jcolumn* a = jdataview_addcolumn(view, gensym("a"), nullptr);
    // There is nobody to tell yet, so the column stores the direction and the view remembers the
    // choice for the first display.
    jdataview_sortcolumn(view, gensym("a"), 0);
    EXPECT_EQ(a->sortdirection, 0);
    RecordingDisplay* first = show(fake_view(1));
    ASSERT_EQ(first->count("sortcolumn"), 1);
    // It comes last, after the opening state, and carries the column itself.
    EXPECT_EQ(first->heard.back().name, "sortcolumn");
    EXPECT_EQ(first->heard.back().data, a);
    RecordingDisplay* second = show(fake_view(2));
    // The first display has used up the remembered choice, so a second one does not get it.
    EXPECT_EQ(second->count("sortcolumn"), 0);
    // Once a display shows the view, every one of them hears the choice.
    jdataview_sortcolumn(view, gensym("a"), 5);
    // Any non-zero direction is stored as 1.
    EXPECT_EQ(a->sortdirection, 1);
    // The first display has now heard the remembered choice and this one, the second only this
    // one.
    EXPECT_EQ(first->count("sortcolumn"), 2);
    EXPECT_EQ(second->count("sortcolumn"), 1);
}

TEST_F(DataViewTest, APendingSortColumnDeletedBeforeAnyDisplayIsForgotten)
{
    t_jcolumn* a = jdataview_addcolumn(view, gensym("a"), nullptr);
    jdataview_sortcolumn(view, gensym("a"), 1);
    // The view still remembers this column for its first display. It has to forget it here, or
    // show() would hand out a deleted column.
    jdataview_deletecolumn(view, a);
    RecordingDisplay* d = show(fake_view(1));
    EXPECT_EQ(d->count("sortcolumn"), 0);
}

TEST_F(DataViewTest, PatcherInvisLetsThatViewsDisplayGoAndNoOther)
{
    RecordingDisplay* one = show(fake_view(1));
    RecordingDisplay* two = show(fake_view(2));
    // No display belongs to this patcher view, so nothing happens to the two that exist.
    jdataview_patcherinvis(view, fake_view(3));
    EXPECT_EQ(two->calls, Names{"patchervis"});
    jdataview_patcherinvis(view, fake_view(2));
    EXPECT_EQ(two->calls, (Names{"patchervis", "patcherinvis"}));
    one->heard.clear();
    two->heard.clear();
    jdataview_addrow(view, row_ref(1));
    EXPECT_EQ(one->names(), Names{"numrowschanged"});
    // A display that was let go still exists but gets no more notifications.
    EXPECT_TRUE(two->heard.empty());
    EXPECT_EQ(jdataview_componentforview(view, fake_view(2)), nullptr);
}

TEST_F(DataViewTest, AttachedObjectsHearEachNotificationOncePerDisplayAndNeverWithoutOne)
{
    std::vector<std::string>& listened = attach();
    // Changes made without a display reach no attached object either, since notifications go out
    // through the displays.
    jdataview_addrow(view, row_ref(1));
    jdataview_setcanpaste(view, 1);
    EXPECT_TRUE(listened.empty());
    show(fake_view(1));
    show(fake_view(2));
    // Drops the opening notifications of both displays.
    listened.clear();
    jdataview_addrow(view, row_ref(2));
    jdataview_setcanpaste(view, 0);
    // Two changes through two displays make four entries, grouped by change and not by display.
    EXPECT_EQ(listened,
              (Names{"numrowschanged", "numrowschanged", "canpastechanged", "canpastechanged"}));
}

// The view is freed while displays still show it: they hear it is gone,
// and a display used afterwards answers nothing and reaches nothing of it.
TEST_F(DataViewTest, DisplaysOutliveTheirFreedViewWithoutReachingIt)
{
    RecordingDisplay* d = show();
    add_rows(view, jdataview_defaultsection(view), 0, 2);
    d->heard.clear();
    object_free(view);
    view = nullptr;
    EXPECT_EQ(d->getDataView(), nullptr);
    EXPECT_EQ(d->calls.back(), "dataViewFreed");
    // Calls the display directly after its view has gone. notify() must stop before it reaches
    // handleNotification, which would use the view.
    d->notify(gensym("numrowschanged"), nullptr);
    EXPECT_TRUE(d->heard.empty());
    drain_queue();
    EXPECT_TRUE(d->heard.empty());
}

TEST_F(DataViewTest, AFreedViewInAChangeTellsItsDisplaysToWantFree)
{
    RecordingDisplay* d = show();
    jdataview_addcolumn(view, gensym("a"), nullptr);
    add_rows(view, jdataview_defaultsection(view), 0, 1);
    // Opens a change that is not ended, so the view is freed in the middle of it and says so to
    // its displays.
    jdataview_begincellchange(view, gensym("a"), row_ref(0));
    d->heard.clear();
    object_free(view);
    view = nullptr;
    EXPECT_EQ(d->names(), Names{"wantfree"});
}

// A client that frees its view when it hears that a cell's change begins.
struct t_freeingclient {
    t_object ob;
    // Points to the fixture's own pointer, so the test and TearDown see that the view is gone.
    t_jdataview** view;
};

void freeing_beginchange(t_freeingclient* x, t_symbol*, void*)
{
    // Runs inside jdataview_begincellchange, so the view disappears under a call that has yet to
    // return.
    object_free(*x->view);
    *x->view = nullptr;
}

TEST_F(DataViewTest, AViewItsClientFreesAsAChangeBeginsTellsItsDisplaysToWantFree)
{
    // Built once per process, like the other test classes, so a repeated run of this test does not
    // register it again.
    static t_class* cls = [] {
        t_class* k = test_keepclass(class_new("dvtest_freeingclient", nullptr, nullptr,
                                              (long)sizeof(t_freeingclient), nullptr, 0));
        class_addmethod(k, (method)freeing_beginchange, "beginchange", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto* client = (t_freeingclient*)object_alloc(cls);
    client->view = &view;
    jdataview_setclient(view, (t_object*)client);
    RecordingDisplay* d = show();
    t_jcolumn* c = jdataview_addcolumn(view, gensym("a"), nullptr);
    // Names the message sent to the client as a change begins; without it the view would not call
    // the method that frees it.
    jcolumn_setvaluemsg(c, nullptr, gensym("beginchange"), nullptr);
    add_rows(view, jdataview_defaultsection(view), 0, 1);
    d->heard.clear();
    // Must return without touching the view again, and must count the change as begun before the
    // client is told. Otherwise the displays would not hear "wantfree".
    jdataview_begincellchange(view, gensym("a"), row_ref(0));
    EXPECT_EQ(view, nullptr);
    EXPECT_EQ(d->names(), Names{"wantfree"});
    object_free(client);
}

// ---- scrolling ----

TEST_F(DataViewTest, ScrollBarsSetBeforeAnyDisplayReachTheFirstOne)
{
    // Arguments are vertical, then horizontal, and 5 counts as true. The call succeeds without a
    // display and keeps the setting for later.
    EXPECT_EQ(jdataview_setscrollvisible(view, 0, 5), 0);
    RecordingDisplay* one = show(fake_view(1));
    EXPECT_EQ(one->bars, (std::vector<std::pair<bool, bool>>{{false, true}}));
    RecordingDisplay* two = show(fake_view(2));
    jdataview_setscrollvisible(view, 1, 0);
    EXPECT_EQ(one->bars.back(), std::make_pair(true, false));
    // The second display got the same stored setting when it was made, and then the change sent to
    // both.
    EXPECT_EQ(two->bars, (std::vector<std::pair<bool, bool>>{{false, true}, {true, false}}));
}

TEST_F(DataViewTest, ADisplayMadeWithoutScrollSettingsIsLeftAsItIs)
{
    RecordingDisplay* d = show();
    // With no setting made, the view must not call the display at all, rather than pass a default.
    EXPECT_TRUE(d->bars.empty());
}

TEST_F(DataViewTest, ScrollValuesGoToEveryDisplayAndComeFromTheFirst)
{
    double v[4] = {-1, -1, -1, -1};
    // Without a display there is nobody to ask, and the answer is -1.
    EXPECT_EQ(jdataview_getvertscrollvalues(view, v, v + 1, v + 2, v + 3), -1);
    RecordingDisplay* one = show(fake_view(1));
    RecordingDisplay* two = show(fake_view(2));
    jdataview_setvertscrollvalues(view, 40, 100);
    jdataview_sethorizscrollvalues(view, 5, 50);
    EXPECT_EQ(two->vert, std::make_pair(40.0, 100.0));
    EXPECT_EQ(two->horiz, std::make_pair(5.0, 50.0));
    EXPECT_EQ(jdataview_getvertscrollvalues(view, v, v + 1, v + 2, v + 3), 0);
    // Order is minimum, maximum, start, size. The range is the display's own and the last two are
    // what was set above.
    EXPECT_EQ(std::vector<double>(v, v + 4), (std::vector<double>{0, 1000, 40, 100}));
    EXPECT_EQ(jdataview_gethorizscrollvalues(view, v, v + 1, v + 2, v + 3), 0);
    EXPECT_EQ(std::vector<double>(v, v + 4), (std::vector<double>{0, 500, 5, 50}));
    // The second display still has bars, but only the first is asked, so the call fails instead of
    // falling back on the other.
    one->hasScrollBars = false;
    v[0] = -7;
    EXPECT_EQ(jdataview_gethorizscrollvalues(view, v, v + 1, v + 2, v + 3), -1);
    // A failed call leaves the outputs as they were.
    EXPECT_EQ(v[0], -7);
}

TEST_F(DataViewTest, ScrollingToASectionReachesEveryDisplay)
{
    RecordingDisplay* one = show(fake_view(1));
    RecordingDisplay* two = show(fake_view(2));
    t_jsection* more = jdataview_newsection(view, "more", nullptr, nullptr, 1, 1);
    jdataview_scrolltosection(view, more);
    // Arrives as a scroll to the default section; displays have no separate call for the top.
    jdataview_scrolltotop(view);
    std::vector<t_jsection*> expected{more, jdataview_defaultsection(view)};
    EXPECT_EQ(one->scrolledTo, expected);
    EXPECT_EQ(two->scrolledTo, expected);
}

// ---- selection ----

TEST_F(DataViewTest, SelectionIsTheFirstDisplaysOrThatPatcherViewsOwn)
{
    add_rows(view, jdataview_defaultsection(view), 0, 4);
    // Without a display there is no selection, so the list is null and the count 0.
    EXPECT_EQ(jdataview_getselectedrows(view), nullptr);
    EXPECT_EQ(jdataview_selectedrowcount(view), 0);
    RecordingDisplay* one = show(fake_view(1));
    RecordingDisplay* two = show(fake_view(2));
    EXPECT_EQ(jdataview_getselectedrows(view), nullptr) << "nothing selected";
    // The two selections differ in rows and in number, so an answer from the wrong display cannot
    // pass.
    one->selection = {row_ref(1)};
    two->selection = {row_ref(2), row_ref(3)};
    void** rows = jdataview_getselectedrowsforview(view, fake_view(2));
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows[0], row_ref(2));
    EXPECT_EQ(rows[1], row_ref(3));
    EXPECT_EQ(rows[2], nullptr);
    // The array was allocated for this call and is the caller's to free.
    sysmem_freeptr(rows);
    EXPECT_EQ(jdataview_selectedrowcount(view), 1);
    EXPECT_EQ(jdataview_selectedrowcountforview(view, fake_view(2)), 2);
    // An unknown patcher view counts as nothing selected; it does not fall back on the first
    // display.
    EXPECT_EQ(jdataview_selectedrowcountforview(view, fake_view(3)), 0);
    jdataview_selectall(view);
    jdataview_selectnoneforview(view, fake_view(2));
    jdataview_selectallforview(view, fake_view(2));
    // Select all without a patcher view reaches the first display only, while the calls that name
    // a view reach only that one.
    EXPECT_EQ(one->calls, (Names{"patchervis", "selectAll"}));
    EXPECT_EQ(two->calls, (Names{"patchervis", "deselect", "selectAll"}));
}

// A selection that spans sections is deleted row by row from the section
// each row is in, and the selection cleared is the one that was read.
TEST_F(DataViewTest, DeletingASelectionOverTwoSectionsRemovesEveryRowFromItsOwn)
{
    t_jsection* first = jdataview_defaultsection(view);
    t_jsection* more = jdataview_newsection(view, "more", nullptr, nullptr, 1, 1);
    add_rows(view, first, 0, 3);
    add_rows(view, more, 3, 6);
    RecordingDisplay* one = show(fake_view(1));
    RecordingDisplay* two = show(fake_view(2));
    one->selection = {row_ref(0)};
    // Row 1 is in the first section and rows 4 and 5 are in the second, so one section alone
    // cannot serve the whole selection.
    two->selection = {row_ref(1), row_ref(4), row_ref(5)};
    one->heard.clear();
    jdataview_deleteselectedrowsforview(view, fake_view(2));
    // Three rows from two sections, and still a single notification.
    EXPECT_EQ(one->names(), Names{"numrowschanged"});
    // 3 - 1 rows are left in the first section and 3 - 2 in the second.
    EXPECT_EQ(jdataview_section_getnumrows(view, first), 2);
    EXPECT_EQ(jdataview_section_getnumrows(view, more), 1);
    EXPECT_EQ(jdataview_row2id(view, row_ref(4), nullptr), -1);
    EXPECT_EQ(jdataview_row2id(view, row_ref(3), nullptr), 0);
    EXPECT_EQ(jdataview_row2id(view, row_ref(2), nullptr), 1);
    EXPECT_TRUE(two->selection.empty());
    EXPECT_EQ(one->selection, std::vector<void*>{row_ref(0)}) << "another display's selection";
    // Without a patcher view the first display's selection is used, which is row 0.
    jdataview_deleteselectedrows(view);
    EXPECT_EQ(jdataview_row2id(view, row_ref(0), nullptr), -1);
    EXPECT_TRUE(one->selection.empty());
}

TEST_F(DataViewTest, ApplyingAMessageGoesToTheClientPerRowOrPerColumn)
{
    ClientScript script;
    t_testclient* client = client_new(&script);
    jdataview_addcolumn(view, gensym("a"), nullptr);
    jdataview_addcolumn(view, gensym("b"), nullptr);
    // The list has no count with it and ends at the null entry.
    void* rows[] = {row_ref(1), row_ref(2), nullptr};
    jdataview_applytorows(view, gensym("applyrow"), 0, rows);
    EXPECT_TRUE(script.told.empty()) << "without a client";
    jdataview_setclient(view, (t_object*)client);
    // With 0 the message goes once for each row; with 1, in the next call, once for each column of
    // each row. A null list does nothing.
    jdataview_applytorows(view, gensym("applyrow"), 0, rows);
    jdataview_applytorows(view, gensym("apply"), 1, rows);
    jdataview_applytorows(view, gensym("apply"), 1, nullptr);
    RecordingDisplay* d = show();
    d->selection = {row_ref(3)};
    jdataview_applytoselectedrows(view, gensym("applyrow"), 0);
    // Columns run inside rows: both columns of row 1 come before the first of row 2. The last
    // entry is from the display's selection.
    EXPECT_EQ(script.told, (Names{"applyrow 1", "applyrow 2", "apply a 1", "apply b 1",
                                  "apply a 2", "apply b 2", "applyrow 3"}));
    object_free(client);
}

// ---- cells ----

TEST_F(DataViewTest, EnablingARowOrCellNotifiesItsRecordThenItsRedraw)
{
    RecordingDisplay* d = show();
    t_jcolumn* b = jdataview_addcolumn(view, gensym("b"), nullptr);
    add_rows(view, jdataview_defaultsection(view), 0, 3);
    d->heard.clear();
    jdataview_enablerow(view, row_ref(2), 0);
    // The value 5 reaches the displays as 1.
    jdataview_enablecell(view, gensym("b"), row_ref(1), 5);
    // This and the next two calls name an unknown column or row and must produce neither a record
    // nor a redraw.
    jdataview_enablecell(view, gensym("zz"), row_ref(1), 1);
    jdataview_enablecell(view, gensym("b"), row_ref(9), 1);
    jdataview_enablerow(view, row_ref(9), 1);
    ASSERT_EQ(d->names(), (Names{"rowenabled", "rowchanged", "cellenabled", "1cellchanged"}));
    // One entry for each notification. The enabling and its redraw name the same cell and value,
    // and a whole row has column -1.
    struct Expected {
        long row, column, value;
    } const expected[] = {{2, -1, 0}, {2, -1, 0}, {1, jcolumn_getid(b), 1},
                          {1, jcolumn_getid(b), 1}};
    for (size_t i = 0; i < 4; i++) {
        EXPECT_EQ(d->heard[i].cell.desc.row, expected[i].row) << i;
        EXPECT_EQ(d->heard[i].cell.desc.column, expected[i].column) << i;
        EXPECT_EQ(d->heard[i].cell.value, expected[i].value) << i;
        EXPECT_EQ(d->heard[i].cell.desc.section, jdataview_defaultsection(view)) << i;
    }
}

TEST_F(DataViewTest, SelectingACellSelectsItInTheViewsThenTellsTheClient)
{
    ClientScript script;
    t_testclient* client = client_new(&script);
    jdataview_setclient(view, (t_object*)client);
    jdataview_addcolumn(view, gensym("a"), nullptr);
    add_rows(view, jdataview_defaultsection(view), 0, 3);
    RecordingDisplay* one = show(fake_view(1));
    RecordingDisplay* two = show(fake_view(2));
    one->heard.clear();
    jdataview_selectcell(view, gensym("a"), row_ref(1));
    // The second display is asked to select the row itself, but "selectcell" still goes to every
    // display, so the first hears both.
    jdataview_selectcellinview(view, fake_view(2), gensym("a"), row_ref(2));
    // Row 9 does not exist; neither the displays nor the client may hear of it.
    jdataview_selectcell(view, gensym("a"), row_ref(9));
    EXPECT_EQ(one->names(), (Names{"selectcell", "selectcell"}));
    EXPECT_EQ(one->heard[1].cell.desc.row, 2);
    EXPECT_EQ(two->selectedAt, std::make_pair(jdataview_defaultsection(view), 2L));
    // Still the starting value: the first display was notified but was not told to select.
    EXPECT_EQ(one->selectedAt.second, -1);
    EXPECT_EQ(script.told, (Names{"selected a 1", "selected a 2"}));
    object_free(client);
}

TEST_F(DataViewTest, ForcingACellVisibleScrollsEveryDisplayToIt)
{
    t_jcolumn* a = jdataview_addcolumn(view, gensym("a"), nullptr);
    add_rows(view, jdataview_defaultsection(view), 0, 3);
    RecordingDisplay* one = show(fake_view(1));
    RecordingDisplay* two = show(fake_view(2));
    jdataview_forcecellvisible(view, gensym("a"), row_ref(2));
    // An unknown column or row scrolls nothing, so each display has one request in the end.
    jdataview_forcecellvisible(view, gensym("zz"), row_ref(2));
    jdataview_forcecellvisible(view, gensym("a"), row_ref(7));
    for (RecordingDisplay* d : {one, two}) {
        ASSERT_EQ(d->forced.size(), 1u);
        EXPECT_EQ(d->forced[0].row, 2);
        EXPECT_EQ(d->forced[0].column, jcolumn_getid(a));
    }
}

TEST_F(DataViewTest, ShowingARowHandsTheRowItself)
{
    RecordingDisplay* d = show();
    d->heard.clear();
    jdataview_showrow(view, row_ref(4));
    ASSERT_EQ(d->names(), Names{"showrow"});
    // The data is the row reference, not a cell record. Row 4 was not added to the view, so no
    // lookup takes place.
    EXPECT_EQ(d->heard[0].data, row_ref(4));
}

TEST_F(DataViewTest, TheClassMethodsAnswerAndNotify)
{
    RecordingDisplay* d = show();
    jdataview_setheight(view, 25);
    // object_method answers in a pointer-sized value, so the height is cast back to an integer.
    EXPECT_EQ((t_ptr_int)object_method(view, gensym("getheight")), 25);
    d->heard.clear();
    object_method(view, gensym("showhidden"));
    // The name and data pass through unchanged to the displays; the pointer here is just a
    // recognizable value.
    object_method(view, gensym("notifycomponents"), gensym("insetchanged"), row_ref(1));
    ASSERT_EQ(d->names(), (Names{"showallcolumns", "insetchanged"}));
    EXPECT_EQ(d->heard[1].data, row_ref(1));
}

// ---- settings ----

struct SettingCase {
    const char* what;
    // A std::function, because some of the cases capture the colour by reference.
    std::function<void(t_jdataview*)> set;
    const char* heard;  // "" for none
};

TEST_F(DataViewTest, SettingsThatDisplaysShowAreAnnounced)
{
    // Notifications go only through displays, so one has to be shown for any of this to be heard.
    RecordingDisplay* d = show();
    t_jrgba red{1, 0, 0, 1};
    const SettingCase cases[] = {
        {"row height", [](t_jdataview* x) { jdataview_setheight(x, 20); }, "rowheightchanged"},
        {"auto height", [](t_jdataview* x) { jdataview_setautoheight(x, 0); }, "autoheightchanged"},
        {"row colour 1", [&](t_jdataview* x) { jdataview_setrowcolor1(x, &red); },
         "rowcolorchanged"},
        {"row colour 2", [&](t_jdataview* x) { jdataview_setrowcolor2(x, &red); },
         "rowcolorchanged"},
        {"select colour", [&](t_jdataview* x) { jdataview_setselectcolor(x, &red); },
         "rowcolorchanged"},
        {"border colour", [&](t_jdataview* x) { jdataview_setbordercolor(x, &red); },
         "borderchanged"},
        {"border thickness", [](t_jdataview* x) { jdataview_setborderthickness(x, 2); },
         "borderchanged"},
        {"font name", [](t_jdataview* x) { jdataview_setfontname(x, gensym("Arial")); },
         "fontnamechanged"},
        {"font size", [](t_jdataview* x) { jdataview_setfontsize(x, 11); }, "fontsizechanged"},
        {"multiple selection", [](t_jdataview* x) { jdataview_setcanselectmultiple(x, 1); },
         "canselectchanged"},
        {"copy", [](t_jdataview* x) { jdataview_setcancopy(x, 1); }, "cancopychanged"},
        {"paste", [](t_jdataview* x) { jdataview_setcanpaste(x, 1); }, "canpastechanged"},
        {"key focus", [](t_jdataview* x) { jdataview_setkeyfocusable(x, 0); }, "keyfocuschanged"},
        {"header height", [](t_jdataview* x) { jdataview_setcolumnheaderheight(x, 30); }, ""},
        {"custom select colour", [](t_jdataview* x) { jdataview_setcustomselectcolor(x, 1); }, ""},
        {"gradient", [](t_jdataview* x) { jdataview_setusegradient(x, 1); }, ""},
        {"system font", [](t_jdataview* x) { jdataview_setusesystemfont(x, 0); }, ""},
        {"character height", [](t_jdataview* x) { jdataview_setusecharheightfont(x, 1); }, ""},
        {"inset", [](t_jdataview* x) { jdataview_setinset(x, 4); }, ""},
        {"row inset", [](t_jdataview* x) { jdataview_setrowinset(x, 1, 2); }, ""},
        {"grid", [](t_jdataview* x) { jdataview_setdrawgrid(x, 0); }, ""},
        {"autosize right", [](t_jdataview* x) { jdataview_setautosizeright(x, 1); }, ""},
        {"drag", [](t_jdataview* x) { jdataview_setdragenabled(x, 1); }, ""},
        {"delete key", [](t_jdataview* x) { jdataview_setenabledeletekey(x, 1); }, ""},
    };
    for (const auto& c : cases) {
        // Cleared for each setting, since all of them are applied to the same view one after
        // another.
        d->heard.clear();
        c.set(view);
        // An empty expectation means that the setting must stay silent; it is stored without
        // telling the displays.
        EXPECT_EQ(d->names(), *c.heard ? Names{c.heard} : Names{}) << c.what;
    }
}

struct StoredFlag {
    const char* what;
    // Most setters and getters fit these types as they are. Those that take or return char are
    // wrapped in lambdas that convert.
    std::function<void(t_jdataview*, long)> set;
    std::function<long(t_jdataview*)> get;
    long stored;  // for an argument of 5
};

TEST_F(DataViewTest, FlagsStoreOneForAnyNonZeroUnlessKeptAsGiven)
{
    const StoredFlag cases[] = {
        {"auto height", jdataview_setautoheight, jdataview_getautoheight, 1},
        {"gradient", jdataview_setusegradient, jdataview_getusegradient, 1},
        {"multiple", jdataview_setcanselectmultiple, jdataview_getcanselectmultiple, 1},
        {"key focus", jdataview_setkeyfocusable, jdataview_getkeyfocusable, 1},
        {"override focus", jdataview_setoverridefocus, jdataview_getoverridefocus, 1},
        {"delete key", jdataview_setenabledeletekey, jdataview_getenabledeletekey, 1},
        {"autosize bottom", jdataview_setautosizebottom, jdataview_getautosizebottom, 1},
        {"right column", jdataview_setautosizerightcolumn, jdataview_getautosizerightcolumn, 1},
        {"drag", jdataview_setdragenabled, jdataview_getdragenabled, 1},
        {"grid, as given", [](t_jdataview* x, long v) { jdataview_setdrawgrid(x, (char)v); },
         [](t_jdataview* x) { return (long)jdataview_getdrawgrid(x); }, 5},
        {"separator, as given",
         [](t_jdataview* x, long v) { jdataview_setpaintcellseparator(x, (char)v); },
         [](t_jdataview* x) { return (long)jdataview_getpaintcellseparator(x); }, 5},
        {"custom select colour, as given",
         [](t_jdataview* x, long v) { jdataview_setcustomselectcolor(x, (char)v); },
         [](t_jdataview* x) { return (long)jdataview_getcustomselectcolor(x); }, 5},
    };
    for (const auto& c : cases) {
        // 5 is neither 0 nor 1, so the value read back shows whether the setter reduced it. The 0
        // afterwards checks that the flag can be turned off again.
        c.set(view, 5);
        EXPECT_EQ(c.get(view), c.stored) << c.what;
        c.set(view, 0);
        EXPECT_EQ(c.get(view), 0) << c.what;
    }
}

TEST_F(DataViewTest, BorderColourIsReportedOnlyOnceSet)
{
    // Filled with values of its own, so that a write by the first call would be noticed.
    t_jrgba c{0.1, 0.2, 0.3, 0.4};
    // 0 means that no border colour was set, and the caller's colour is left alone.
    EXPECT_EQ(jdataview_getbordercolor(view, &c), 0);
    EXPECT_EQ(c.red, 0.1);
    t_jrgba green{0, 1, 0, 1};
    jdataview_setbordercolor(view, &green);
    EXPECT_EQ(jdataview_getbordercolor(view, &c), 1);
    EXPECT_EQ(c.green, 1);
}

// ---- container sizing ----

struct t_sizedbox {
    // A box with a sizing method of its own, which counts its calls and keeps the arguments of the
    // last one.
    t_object ob;
    long calls;
    long right, bottom;
    double cw, ch;
};

long sizedbox_containersizechange(t_sizedbox* x, double* width, double* height, long right,
                                  long bottom, double cw, double ch)
{
    x->calls++;
    x->right = right, x->bottom = bottom, x->cw = cw, x->ch = ch;
    *width = 11;
    *height = 22;
    // 7, like the sizes 11 and 22, can come from no edge calculation here, so these results prove
    // that the view passed on the method's own answer.
    return 7;
}

struct ContainerCase {
    const char* what;
    long right, bottom;
    // Whether the box is passed; without it the view works out the size itself.
    bool withMethod;
    long result;
    double width, height;
};

TEST_F(DataViewTest, ContainerSizeFollowsTheAutosizeFlagsOrTheBoxsMethod)
{
    static t_class* boxclass = test_nobox_class("dvtest_sizedbox", (long)sizeof(t_sizedbox),
                                                (method)sizedbox_containersizechange,
                                                "containersizechange", A_CANT);
    auto* box = (t_sizedbox*)object_alloc(boxclass);
    // The size starts at 40 by 30 in a container of 300 by 200. A set flag takes that dimension
    // from the container, and a clear one leaves it.
    const ContainerCase cases[] = {
        {"neither", 0, 0, false, 0, 40, 30},
        {"right", 1, 0, false, 1, 300, 30},
        {"bottom", 0, 1, false, 1, 40, 200},
        {"both", 1, 1, false, 1, 300, 200},
        {"the box's own", 1, 1, true, 7, 11, 22},
        {"the box's own, not asked", 0, 0, true, 0, 40, 30},
    };
    for (const auto& c : cases) {
        jdataview_setautosizeright(view, c.right);
        jdataview_setautosizebottom(view, c.bottom);
        // Set afresh each time, because the call writes through these pointers.
        double w = 40, h = 30;
        EXPECT_EQ(jdataview_containersize(view, c.withMethod ? &box->ob : nullptr, &w, &h, 300,
                                          200),
                  c.result)
            << c.what;
        EXPECT_EQ(w, c.width) << c.what;
        EXPECT_EQ(h, c.height) << c.what;
    }
    // Two cases pass the box, but with both flags off the method is not asked, so it ran once. The
    // values below are from that one call.
    EXPECT_EQ(box->calls, 1);
    EXPECT_EQ(box->right, 1);
    EXPECT_EQ(box->cw, 300);
    EXPECT_EQ(box->ch, 200);
    object_free(box);
}

// The box's size after the call. The pointers get only the dimensions whose flag is set.
struct EdgeCase {
    long right, bottom;
    double width, height;  // through the pointers and on the box
};

TEST_F(DataViewTest, ContainerSizeChangeKeepsABoxOnTheContainersEdges)
{
    TestPatcher p;
    // The box's corner is at 20, 10, and the expected sizes follow from that.
    t_object* box = p.box("obj-1", "t b", 20, 10);
    ASSERT_NE(box, nullptr);
    // In a container of 300 by 200, the right edge needs a width of 300 - 20 = 280 and the bottom
    // edge a height of 200 - 10 = 190. Otherwise the starting 60 by 22 remains.
    const EdgeCase cases[] = {{1, 1, 280, 190}, {1, 0, 280, 22}, {0, 1, 60, 190}, {0, 0, 60, 22}};
    for (const auto& c : cases) {
        t_size start{60, 22};
        // Undoes the resizing of the case before, so each one starts from the same size.
        jbox_set_patching_size(box, &start);
        double w = -1, h = -1;
        // The answer is 1 even when neither edge is followed.
        EXPECT_EQ(jdataview_containersizechange(box, &w, &h, c.right, c.bottom, 300, 200), 1);
        // -1 shows that the output was not written for an edge that is not followed.
        EXPECT_EQ(w, c.right ? c.width : -1) << c.right << c.bottom;
        EXPECT_EQ(h, c.bottom ? c.height : -1) << c.right << c.bottom;
        t_rect r;
        jbox_get_patching_rect(box, &r);
        // Only the size may change; the corner stays where it was.
        EXPECT_EQ(r.x, 20);
        EXPECT_EQ(r.y, 10);
        EXPECT_EQ(r.width, c.width) << c.right << c.bottom;
        EXPECT_EQ(r.height, c.height) << c.right << c.bottom;
    }
}

}  // namespace
