// toolwindow_fixture.h: what the tests of the Dependencies and Conflicts
// windows share: patchers of their own in a folder on the search path, the
// window an editor opened for one, its table asked and written as the data
// view asks and writes it, its commands sent through the window's view as
// the toolbar sends them, and a "workspace" class that records what it is
// asked to reveal.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "dataview/dataview_component.h"
#include "dataview/jdataview_internal.h"
#include "loader/patcher_probe.h"
#include "loader/tool_windows.h"

// What the recording "workspace" class was asked: (path, name) per reveal.
std::vector<std::pair<short, std::string>>& revealed();

class ToolWindowTest : public PatcherFolder {
protected:
    void SetUp() override;
    void TearDown() override;

    // An unsaved patcher made from text with these boxes and named, freed
    // after the test unless the test frees it through `release`.
    t_object* patcher(const std::vector<std::string>& boxes = {}, const char* name = "Untitled");
    void release(t_object* p);
    // A view of the patcher without a window, as its first view.
    t_object* view_of(t_object* p);

    // The editor the patcher holds under the key ("dependencies_editor",
    // "resolveconflicts_editor"), or null.
    static t_tooleditor* editor(t_object* p, const char* key);
    static t_jdataview* table(t_tooleditor* x) { return tooleditor_dataview(x); }
    // The first view of the editor's window patcher.
    static t_object* window_view(t_tooleditor* x);
    // The table's component in that view, once it shows; null otherwise.
    static DataViewComponent* shown_table(t_tooleditor* x);

    // A cell's text as the view asks for it (2,048 bytes).
    static std::string cell(t_tooleditor* x, const char* column, long row);
    // The texts of a column, rows 1 to the view's count.
    static std::vector<std::string> column(t_tooleditor* x, const char* column);
    static long rows(t_tooleditor* x) { return jdataview_getnumrows(table(x)); }
    // Selects the row in every component of the view.
    static void select(t_tooleditor* x, long row);

    // A command sent to the window's view as the toolbar sends it; and
    // whether the view reports it enabled.
    static void command(t_tooleditor* x, const char* name);
    static long enabled(t_tooleditor* x, const char* name);

    // The window's top-level component once it shows and the window
    // manager has placed it; null otherwise.
    static juce::Component* window_of(t_tooleditor* x);
    // The component painted whole into an image of its size.
    static juce::Image picture(DataViewComponent* c);
    // A cell's rectangle in the shown table's component.
    static juce::Rectangle<int> cell_bounds(t_tooleditor* x, DataViewComponent* c,
                                            const char* column, long row);
    // A press and release at a point of the shown table, through the
    // window's peer as the toolkit hands them on; the next press never makes
    // a double click.
    static void click(t_tooleditor* x, DataViewComponent* c, juce::Point<int> at);

    std::vector<t_object*> made_;
    std::vector<std::pair<t_object*, t_object*>> views_;
};

// A row reference: the row number itself.
inline void* row_ref(long n) { return (void*)(t_ptr_int)n; }
