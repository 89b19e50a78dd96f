// listbox_rows.h: how the sectioned list box and table list box lay their
// model's sections out as the toolkit list's flat rows, and the arrow keys'
// walk over those rows. The two models answer the same section questions,
// so one template serves both. Nothing is kept: every call asks the model.
#pragma once

#include <algorithm>

#include <juce_gui_basics/juce_gui_basics.h>

namespace listbox_rows {

// The section's flat rows: its visible header, and when open its items, cut
// to the default showing count unless it shows all.
template <class Model>
int section_count(Model& m, void* section)
{
    int rows = m.isSectionHeaderVisible(section) ? 1 : 0;
    if (m.isSectionOpen(section)) {
        const int items = m.getNumRowsForSection(section);
        const int shown = m.getSectionDefaultShowingItemCount(section);
        rows += shown != 0 && !m.sectionShowsAll(section) ? std::min(items, shown) : items;
    }
    return rows;
}

template <class Model>
int total(Model& m)
{
    int rows = 0;
    const int sections = m.getNumSections();
    for (int i = 0; i < sections; i++)
        rows += section_count(m, m.getSectionAtIndex(i));
    return rows;
}

// The section holding a flat row (null for none, the header flag then
// false); the row in section is set only when the row is found, -1 for a
// header.
template <class Model>
void locate(Model& m, int row, void*& section, int& rowInSection, bool& isHeader)
{
    section = nullptr;
    isHeader = false;
    if (row < 0)
        return;
    int start = 0;
    const int sections = m.getNumSections();
    for (int i = 0; i < sections; i++) {
        void* s = m.getSectionAtIndex(i);
        const int count = section_count(m, s);
        if (row < start + count) {
            const bool header = m.isSectionHeaderVisible(s);
            section = s;
            isHeader = header && row == start;
            rowInSection = isHeader ? -1 : row - start - (header ? 1 : 0);
            return;
        }
        start += count;
    }
}

// The flat row of a section's item (its header for -1); 0 for a section the
// model does not list.
template <class Model>
int row_of(Model& m, void* section, int rowInSection)
{
    if (!section)
        return 0;
    int start = 0;
    const int sections = m.getNumSections();
    for (int i = 0; i < sections; i++) {
        void* s = m.getSectionAtIndex(i);
        if (s == section)
            return start + (m.isSectionHeaderVisible(s) ? 1 : 0) + rowInSection;
        start += section_count(m, s);
    }
    return 0;
}

// Flat ranges as ranges of rows in section, each taken whole from its
// start's section; the section is the last range's. A range that starts in
// no section (rows gone since the list last updated) has no rows in section
// and is left out.
template <class Model>
void transform(Model& m, const juce::SparseSet<int>& rows, juce::SparseSet<int>& result,
               void*& section)
{
    result.clear();
    section = nullptr;
    for (int i = 0; i < rows.getNumRanges(); i++) {
        const juce::Range<int> range = rows.getRange(i);
        int rowInSection = 0;
        bool header = false;
        locate(m, range.getStart(), section, rowInSection, header);
        if (section)
            result.addRange({rowInSection, rowInSection + range.getLength()});
    }
}

// An item row, or a header whose section lets its header be selected.
template <class Model>
bool selectable(Model& m, int row)
{
    void* section = nullptr;
    int rowInSection = 0;
    bool header = false;
    locate(m, row, section, rowInSection, header);
    return section && (!header || m.sectionHeaderIsSelectable(section));
}

// The row the arrow keys move from: the last one selected while it still
// is, else the first selected, -1 for none.
inline int current(const juce::ListBox& list)
{
    const int last = list.getLastRowSelected();
    return list.isRowSelected(last) ? last : list.getSelectedRow(0);
}

// Down to the next selectable row. Past the end: a non-circular selection
// stops; with a selectable top nothing stays selected and the model hears
// of it; otherwise the walk goes on from the first row, once.
template <class Model>
void select_next(juce::ListBox& list, Model& m, bool circular, bool topIsSelectable)
{
    const int from = current(list);
    const int rows = total(m);
    if (rows == 0)
        return;
    bool wrapped = false;
    for (int r = from;;) {
        if (++r >= rows) {
            if (!circular)
                return;
            if (topIsSelectable) {
                list.deselectAllRows();
                m.topWasSelected();
                return;
            }
            if (wrapped)
                return;
            wrapped = true;
            r = 0;
        }
        if (selectable(m, r)) {
            list.selectRow(r, false, true);
            return;
        }
        if (r == from)
            return;
    }
}

// Up to the previous selectable row, passing the top as select_next passes
// the end. An unselectable first row counts as the top (it is then the
// first section's header); a first row that can be selected is one.
template <class Model>
void select_previous(juce::ListBox& list, Model& m, bool circular, bool topIsSelectable)
{
    const int from = current(list);
    const int rows = total(m);
    if (rows == 0)
        return;
    bool wrapped = false;
    int r = from;
    bool test = false;
    if (r < 0) {
        if (!circular)
            return;
        r = rows - 1;
        test = true;
    }
    for (;;) {
        if (!test) {
            r--;
            if (r < 0 || (r == 0 && !selectable(m, 0))) {
                if (topIsSelectable) {
                    list.deselectAllRows();
                    m.topWasSelected();
                    return;
                }
                if (!circular || wrapped)
                    return;
                wrapped = true;
                r = rows - 1;
            }
        }
        test = false;
        if (selectable(m, r)) {
            list.selectRow(r, false, true);
            return;
        }
        if (r == from)
            return;
    }
}

// Scrolls so that the section's first row stands at the top.
template <class Model>
void scroll_to_header(juce::ListBox& list, Model& m, void* section)
{
    const int beyond = total(m) - list.getNumRowsOnScreen();
    if (beyond <= 0) {
        list.setVerticalPosition(0);
        return;
    }
    const int target = row_of(m, section, m.isSectionHeaderVisible(section) ? -1 : 0);
    list.setVerticalPosition((double)target / beyond);
}

// The disclosure triangle of a header row of that height, filled in the
// current colour: pointing down when open, right when closed.
inline void fill_triangle(juce::Graphics& g, int height, bool open)
{
    const float m = (float)height * 0.5f;
    juce::Path triangle;
    if (open)
        triangle.addTriangle(9.f, m - 4.f, 13.5f, m + 4.f, 18.f, m - 4.f);
    else
        triangle.addTriangle(10.f, m - 4.5f, 17.f, m, 10.f, m + 4.5f);
    g.fillPath(triangle);
}

// "Arial" 13, bold or plain: the boxes' default fonts.
juce::Font default_font(bool bold);

}  // namespace listbox_rows
