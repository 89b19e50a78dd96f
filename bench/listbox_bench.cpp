// listbox_bench.cpp: a sectioned table list box of 10,000 rows in 100
// sections, painted whole into an image and then again after each of 100
// scroll steps down the list, against the toolkit's plain table list box
// painting the same texts over the same flat rows. Every row the sectioned
// table paints or refreshes is mapped afresh from its model, and each update
// of a header row makes its header component anew. Needs a display (make
// bench runs it under Xvfb).

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "dataview/listbox_table.h"
#include "same_run.h"
#include "view_patchers.h"

namespace {

constexpr int kSections = 100;
constexpr int kRowsPerSection = 100;
constexpr int kWidth = 600, kHeight = 400;
constexpr int kSteps = 100;

juce::String cell_text(int section, int row, int column)
{
    return juce::String(section) + ":" + juce::String(row) + "." + juce::String(column);
}

juce::String section_name(int section) { return "Section " + juce::String(section); }

void paint_cell_text(juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.setColour(juce::Colours::black);
    g.drawText(text, 4, 0, width - 8, height, juce::Justification::centredLeft, true);
}

// Sections open, headers shown, every row shown, as the data view has them.
struct SectionsModel : HierarchicalTableListBoxModel {
    int handles[kSections] = {};

    int index(void* s) const { return (int)(static_cast<int*>(s) - handles); }
    int getNumSections() override { return kSections; }
    void* getSectionAtIndex(int i) override
    {
        return i >= 0 && i < kSections ? handles + i : nullptr;
    }
    bool isSectionOpen(void*) override { return true; }
    bool isSectionHeaderVisible(void*) override { return true; }
    int getNumRowsForSection(void*) override { return kRowsPerSection; }
    int getSectionDefaultShowingItemCount(void*) override { return 0; }
    juce::String getSectionHeaderName(void* s) override { return section_name(index(s)); }
    void paintSectionRowBackground(juce::Graphics& g, void* s, int row, int, int,
                                   bool selected) override
    {
        g.fillAll(getSectionItemBackgroundColour(s, row, selected));
    }
    void paintSectionCell(juce::Graphics& g, void* s, int row, int column, int width, int height,
                          bool) override
    {
        paint_cell_text(g, cell_text(index(s), row, column), width, height);
    }
};

// The same texts on the same flat rows, each row's place found by
// arithmetic: a header row paints its fill and its section's name.
struct FlatModel : juce::TableListBoxModel {
    static constexpr int kPerSection = kRowsPerSection + 1;
    int getNumRows() override { return kSections * kPerSection; }
    void paintRowBackground(juce::Graphics& g, int row, int, int, bool) override
    {
        const int inSection = row % kPerSection - 1;
        if (inSection < 0)
            g.fillAll(juce::Colour(224, 224, 224));
        else
            g.fillAll(inSection % 2 ? juce::Colours::white : juce::Colours::whitesmoke);
    }
    void paintCell(juce::Graphics& g, int row, int column, int width, int height, bool) override
    {
        const int section = row / kPerSection, inSection = row % kPerSection - 1;
        if (inSection >= 0)
            paint_cell_text(g, cell_text(section, inSection, column), width, height);
        else if (column == 1)
            paint_cell_text(g, section_name(section), width, height);
    }
};

void add_columns(juce::TableListBox& table)
{
    table.getHeader().addColumn("One", 1, 200);
    table.getHeader().addColumn("Two", 2, 200);
    table.getHeader().addColumn("Three", 3, 180);
    table.setRowHeight(20);
    table.setBounds(0, 0, kWidth, kHeight);
}

// The first frame and one after each scroll step, down the whole list.
double frames(juce::TableListBox& table, juce::Image& image)
{
    return same_run::timed([&] {
        table.setVerticalPosition(0.0);
        for (int step = 0; step <= kSteps; step++) {
            if (step > 0)
                table.setVerticalPosition((double)step / kSteps);
            juce::Graphics g(image);
            table.paintEntireComponent(g, false);
        }
    });
}

void BM_SectionedTableFramesAndScrollSteps(benchmark::State& state)
{
    if (!viewbench_setup()) {
        state.SkipWithError("needs a display");
        return;
    }
    SectionsModel sections;
    FlatModel flat;
    HierarchicalTableListBox ours("sectioned", &sections);
    juce::TableListBox plain("plain", &flat);
    add_columns(ours);
    add_columns(plain);
    if (ours.getNumRows() != plain.getNumRows()) {
        state.SkipWithError("the two tables differ in rows");
        return;
    }
    juce::Image image(juce::Image::ARGB, kWidth, kHeight, true);
    same_run::Figures figures;
    for (auto _ : state)
        figures = same_run::in_turns(
            7, [&] { return frames(ours, image); }, [&] { return frames(plain, image); });
    state.counters["sectioned_ms"] = figures.ours * 1e3;
    state.counters["plain_ms"] = figures.reference * 1e3;
    state.counters["ratio"] = figures.ratio();
    if (figures.ratio() > 2.0)
        state.SkipWithError("the sectioned table paints more than twice as slowly as a plain one");
}
BENCHMARK(BM_SectionedTableFramesAndScrollSteps)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
