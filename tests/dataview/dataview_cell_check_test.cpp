// dataview_cell_check_test.cpp: the check box cell: the tick its value
// shows, the writes a click makes, the Return key, a disabled box, and a
// client that deletes the cell or the view while it hears of the write.

#include <gtest/gtest.h>

#include "dataview/cell_check.h"
#include "dataview/dataview_cells_fixture.h"

namespace {

struct Ticked {
    const char* what;
    std::vector<t_atom> value;  // empty: the client answers nothing
    bool ticked;
};

TEST_F(CellsHeadless, ACheckBoxShowsItsValueAsATickAndNeverWritesItBack)
{
    const Ticked cases[] = {
        {"5", atoms_of({"5"}), true},     {"1", atoms_of({"1"}), true},
        {"-1", atoms_of({"-1"}), true},   {"0", atoms_of({"0"}), false},
        {"0.75", atoms_of({"0.75"}), false}, {"nothing", {}, false},
    };
    cells->script.kind = kDataViewCellCheckBox;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        if (!k.value.empty())
            cells->script.values[1] = k.value;
        else
            cells->script.values.erase(1);
        DataViewComponent* c = show();
        auto* cell = cell_of<CheckBoxCustomComponent>(c, *cells, 0);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->getButton().getToggleState(), k.ticked);
        // Told again where it stands, it reads the value again, silently.
        cell->setSectionRowAndColumn(cells->section, 0, cells->columnId());
        EXPECT_EQ(cell->getButton().getToggleState(), k.ticked);
        EXPECT_EQ(cells->heard(), std::vector<std::string>{});
    }
}

struct Clicks {
    const char* what;
    const char* start;
    // What the client is told by two clicks on the box.
    std::vector<std::string> first, second;
};

TEST_F(CellsShown, EachClickOnACheckBoxWritesZeroOrOneFramedOnceAndSelectsTheRow)
{
    const Clicks cases[] = {
        {"ticked by 5", "5",
         {"begin 1", "set 1 0", "end 1", "selected 1"},
         {"begin 1", "set 1 1", "end 1", "selected 1"}},
        {"unticked", "0",
         {"begin 1", "set 1 1", "end 1", "selected 1"},
         {"begin 1", "set 1 0", "end 1", "selected 1"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        if (view)
            object_free(view);
        view = nullptr;
        if (p.byid("list"))
            object_free(p.byid("list"));
        cells = std::make_unique<CellView>();
        cells->script.kind = kDataViewCellCheckBox;
        cells->script.values[1] = atoms_of({k.start});
        DataViewComponent* c = showInWindow();
        ASSERT_NE(c, nullptr);
        ASSERT_NE(cell_of<CheckBoxCustomComponent>(c, *cells, 0), nullptr);
        cells->heard();
        const juce::Point<int> box = inCell(c, 0, 10, 9);
        click(c, box.x, box.y);
        EXPECT_EQ(cells->heard(), k.first);
        click(c, box.x, box.y);
        EXPECT_EQ(cells->heard(), k.second);
        auto* cell = cell_of<CheckBoxCustomComponent>(c, *cells, 0);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->getButton().getToggleState(), std::string(k.start) != "0");
    }
}

TEST_F(CellsShown, TheReturnKeyClicksACheckBoxOnce)
{
    cells->script.kind = kDataViewCellCheckBox;
    cells->script.values[2] = atoms_of({"0"});
    DataViewComponent* c = showInWindow();
    ASSERT_NE(c, nullptr);
    auto* cell = cell_of<CheckBoxCustomComponent>(c, *cells, 1);
    ASSERT_NE(cell, nullptr);
    cells->heard();
    EXPECT_TRUE(cell->returnKeyPressed());
    ASSERT_TRUE(pump_until([&] { return cells->script.told.size() >= 4; }));
    settle();
    EXPECT_EQ(cells->heard(),
              (std::vector<std::string>{"begin 2", "set 2 1", "end 2", "selected 2"}));
}

TEST_F(CellsShown, ADisabledCheckBoxTakesNoClick)
{
    cells->script.kind = kDataViewCellCheckBox;
    cells->script.options = kDataViewCellDisabled;
    cells->script.values[1] = atoms_of({"1"});
    DataViewComponent* c = showInWindow();
    ASSERT_NE(c, nullptr);
    auto* cell = cell_of<CheckBoxCustomComponent>(c, *cells, 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_FALSE(cell->isEnabled());
    cells->heard();
    const juce::Point<int> box = inCell(c, 0, 10, 9);
    click(c, box.x, box.y);
    EXPECT_EQ(cells->toldOf("set"), std::vector<std::string>{});
    EXPECT_EQ(cells->toldOf("begin"), std::vector<std::string>{});
    EXPECT_TRUE(cell_of<CheckBoxCustomComponent>(c, *cells, 0)->getButton().getToggleState());
}

TEST_F(CellsShown, ThePointerEnteringACellOrItsBoxIsToldOnce)
{
    cells->script.kind = kDataViewCellCheckBox;
    jcolumn_setcellcluemsg(cells->column, gensym("cellclue"));
    DataViewComponent* c = showInWindow();
    ASSERT_NE(c, nullptr);
    auto* cell = cell_of<CheckBoxCustomComponent>(c, *cells, 1);
    ASSERT_NE(cell, nullptr);
    const juce::Point<int> outside = inCell(c, 1, 0, 0) + juce::Point<int>(0, 120);
    hover(c, outside.x, outside.y);
    cells->heard();
    // The cell's own edge, outside its box.
    const juce::Point<int> edge = inCell(c, 1, 1, 1);
    hover(c, edge.x, edge.y);
    EXPECT_EQ(cells->heard(), std::vector<std::string>{"clue 2"});
    hover(c, outside.x, outside.y);
    cells->heard();
    // Straight onto the box, a child of the cell.
    const juce::Point<int> box = c->getLocalPoint(cell, cell->getButton().getBounds().getCentre());
    hover(c, box.x, box.y);
    EXPECT_EQ(cells->heard(), std::vector<std::string>{"clue 2"});
    // From the box to the cell's edge and back, all within the cell.
    hover(c, edge.x, edge.y);
    hover(c, box.x, box.y);
    EXPECT_EQ(cells->heard(), std::vector<std::string>{});
    // On to the next row's cell.
    const juce::Point<int> next = inCell(c, 2, 1, 1);
    hover(c, next.x, next.y);
    EXPECT_EQ(cells->heard(), std::vector<std::string>{"clue 3"});
}

// The write reaches the client at once; what it takes away then is not
// reached, and the change's end goes to the row it began on or to none.
enum class Taking { row, rowMoved, component, dataView };

struct Deleting {
    const char* what;
    const char* on;  // the line the client acts at
    Taking taking;
    std::vector<std::string> told;
};

TEST_F(CellsHeadless, ACheckBoxWhoseCellOrViewGoesDuringItsWriteTouchesNeither)
{
    const Deleting cases[] = {
        // The row's place then holds row 2, which began no change.
        {"the row at the write", "set 1 1", Taking::row, {"begin 1", "set 1 1"}},
        {"the row moved to the end", "set 1 1", Taking::rowMoved,
         {"begin 1", "set 1 1", "end 1"}},
        {"the component at the write", "set 1 1", Taking::component, {"begin 1", "set 1 1"}},
        {"the component at the begin", "begin 1", Taking::component, {"begin 1"}},
        {"the data view at the write", "set 1 1", Taking::dataView, {"begin 1", "set 1 1"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        shown.clear();
        cells = std::make_unique<CellView>();
        cells->script.kind = kDataViewCellCheckBox;
        cells->script.values[1] = atoms_of({"0"});
        DataViewComponent* c = show();
        juce::Component::SafePointer<CheckBoxCustomComponent> cell =
            cell_of<CheckBoxCustomComponent>(c, *cells, 0);
        ASSERT_NE(cell.getComponent(), nullptr);
        CellView* v = cells.get();
        bool done = false;
        v->script.hearing = [&, v](const std::string& line) {
            if (line != k.on || done)
                return;
            done = true;
            switch (k.taking) {
            case Taking::row:
                jdataview_deleterow(v->view, ref(1));
                break;
            case Taking::rowMoved:
                jdataview_deleterow(v->view, ref(1));
                jdataview_addrowtosection(v->view, v->section, ref(1));
                break;
            case Taking::component:
                shown.clear();
                break;
            case Taking::dataView:
                object_free(v->view);
                v->view = nullptr;
                break;
            }
        };
        cells->heard();
        cell->getButton().setToggleState(true, juce::sendNotification);
        EXPECT_EQ(cells->heard(), k.told);
    }
}

}  // namespace
