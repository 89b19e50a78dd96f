// dataview_view_fixture.h: what the tests of the data view's table
// component share: a client whose answers a test scripts and which notes
// what it is told, a data view of it, components shown in patcher views
// that are not in windows (painted into images) or in a window driven
// through its peer, and cells of the tests' own behind the cell hook.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "dataview/dataview_cells.h"
#include "dataview/dataview_component.h"
#include "dataview/jdataview_internal.h"
#include "dataview/listbox_fixture.h"
#include "view/view_fixture.h"

// A row reference: the number itself.
inline void* ref(long n) { return (void*)(t_ptr_int)n; }
inline long number_of(void* row) { return (long)(t_ptr_int)row; }

// What the client answers and what it was told, one line a message:
// "selected <column> <row>", "paint <column> <row>", "sortdata <column>" ...
struct ViewScript {
    // Cell texts; without one, "<column> <row>".
    std::function<std::string(const std::string& column, long row)> text;
    // One value for a cell; false answers nothing.
    std::function<bool(const std::string& column, long row, t_atom* value)> value;
    // Cell colours (asked only of a client made to colour by cell).
    std::function<t_jrgba(const std::string& column, long row, long odd)> cellColor;
    // The row component message's kind and options.
    std::function<long(const std::string& column, long row, long* options)> kind;
    // The custom comparison: whether the first row may stay before the second.
    std::function<bool(long a, long b)> compare;
    // The column menu's items.
    std::vector<std::string> menu;
    // What "getrowobject" answers.
    std::map<long, t_object*> rowObjects;
    std::string tooltip;
    std::vector<std::string> told;
    // How often each column's text was asked.
    std::map<std::string, long> textsAsked;
    // Lines of told that begin with the word.
    std::vector<std::string> toldOf(const std::string& word) const;
};

// A data view whose client follows a script.
struct ScriptedView {
    // With colourByCell the client answers "getcellcolor".
    explicit ScriptedView(bool colourByCell = false);
    ~ScriptedView();
    ScriptedView(const ScriptedView&) = delete;
    ScriptedView& operator=(const ScriptedView&) = delete;

    // A column of that name, labelled with it, of that width.
    t_jcolumn* column(const char* name, long width = 100);
    // A new section, open.
    t_jsection* section(const char* name, bool headerVisible = true);
    void rows(t_jsection* s, std::initializer_list<long> refs);
    // The section's rows in order, as numbers.
    std::vector<long> order(t_jsection* s);

    ViewScript script;
    t_object* client = nullptr;
    t_jdataview* view = nullptr;
};

// Cells of the tests' own, made through the cell hook while the fixture
// holds it: they note what the view tells them.
struct TestCell : DataViewCellComponent {
    TestCell(DataViewComponent* view, long kind, long options);
    ~TestCell() override;
    void setSectionRowAndColumn(void* section, int row, int columnId) override;
    void setRowRef(void* row) override { rowRef = row; }
    void* getRowRef() override { return rowRef; }
    void edit() override;
    bool isEditing() override { return editing; }
    bool returnKeyPressed() override;
    void paint(juce::Graphics& g) override;

    DataViewComponent* view;
    long kind, options;
    void* section = nullptr;
    int row = -1, columnId = -1;
    void* rowRef = nullptr;
    bool editing = false;
    bool takesReturn = true;
    // Every cell the hook made, with what each heard; kept past the cells.
    struct Heard {
        long kind;
        long options;
        std::vector<std::string> calls;
        bool alive = true;
    };
    // Shared with the list of made cells, which a new maker empties while
    // cells of an earlier one may still be about.
    std::shared_ptr<Heard> heardRecord;
    Heard* heard;
    static std::vector<std::shared_ptr<Heard>>& made();
};

// Installs the tests' cells for its scope.
struct TestCellMaker {
    TestCellMaker();
    ~TestCellMaker();
    t_dataview_cellmaker old;
};

// Components shown in patcher views of their own that are not in windows,
// owned by the test, at a size it chooses.
class DataViewViewTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Shows the view in a new patcher view; the component, sized.
    DataViewComponent* show(int width = 300, int height = 200);
    // The component painted whole into an image of its size.
    juce::Image picture(DataViewComponent* c);

    ViewPatcher p;
    std::unique_ptr<ScriptedView> dv;
    std::vector<t_object*> patcherviews;
    std::vector<std::unique_ptr<DataViewComponent>> shown;
};

// A component of a scripted view shown in a box of a patcher window,
// 300 by 240, driven through the window's peer.
struct ShownDataView : ShownList {
    ~ShownDataView() override;
    DataViewComponent* showInWindow();
    // The point of a cell's centre in the component.
    juce::Point<int> cellCentre(DataViewComponent* c, t_jsection* s, int row, const char* column);
    std::unique_ptr<ScriptedView> dv = std::make_unique<ScriptedView>();
};

// The component a patcher view holds in a box, or null.
DataViewComponent* component_in(t_object* patcherview, t_object* box);

// The section at an index of the view.
inline t_jsection* section_at(t_jdataview* v, long i) { return jdataview_getnthsection(v, i); }

// A colour of the drawing layer's record.
inline t_jrgba rgba(double r, double g, double b, double a = 1) { return t_jrgba{r, g, b, a}; }
