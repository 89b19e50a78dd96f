// listbox_fixture.h: what the sectioned list box tests share: models whose
// sections are plain records and which note what the boxes tell them, and a
// patcher window that shows a list in a box, driven through the window's
// peer as the toolkit drives it.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "dataview/listbox_hierarchical.h"
#include "dataview/listbox_table.h"
#include "view/view_fixture.h"

// A section as the test models keep it; its address is its handle.
struct TestSection {
    std::string name;
    int items = 0;
    bool open = true;
    bool showsAll = false;
    bool headerVisible = true;
    bool headerSelectable = false;
    int shown = 20;   // the default showing count
};

// The section questions both test models answer alike, and the notes.
struct TestSections {
    std::deque<TestSection> sections;   // a deque: handles stay put as it grows
    std::vector<std::string> heard;

    TestSection& add(const TestSection& s)
    {
        sections.push_back(s);
        return sections.back();
    }
    TestSection* at(void* handle) { return static_cast<TestSection*>(handle); }
    std::string nameOf(void* handle)
    {
        return handle ? static_cast<TestSection*>(handle)->name : std::string("none");
    }
    void note(const std::string& line) { heard.push_back(line); }
    // The notes that begin with that word.
    std::vector<std::string> heardOf(const std::string& word) const;
};

struct TestListModel : HierarchicalListBoxModel, TestSections {
    bool circular = true;
    bool topSelectable = false;
    bool useOtherKeys = false;   // what otherKeyPressed answers

    int getNumSections() override { return (int)sections.size(); }
    void* getSectionAtIndex(int i) override
    {
        return i >= 0 && i < (int)sections.size() ? &sections[(size_t)i] : nullptr;
    }
    bool sectionHeaderIsSelectable(void* s) override { return at(s)->headerSelectable; }
    bool isSectionOpen(void* s) override { return at(s)->open; }
    void sectionSetOpen(void* s, bool open) override;
    bool sectionShowsAll(void* s) override { return at(s)->showsAll; }
    void sectionSetShowsAll(void* s, bool all) override;
    bool isSectionHeaderVisible(void* s) override { return at(s)->headerVisible; }
    void topWasSelected() override { note("top"); }
    int getNumRowsForSection(void* s) override { return at(s)->items; }
    juce::String getSectionHeaderName(void* s) override { return at(s)->name; }
    int getSectionDefaultShowingItemCount(void* s) override { return at(s)->shown; }
    void getSectionItem(void* s, int row, juce::Image& icon, juce::String& text,
                        juce::String& detail) override;
    void sectionOpeningChanged(void* s) override { note("openingchanged " + nameOf(s)); }
    void sectionShowingAllChanged(void* s) override { note("showingallchanged " + nameOf(s)); }
    void sectionItemClicked(void* s, int row, const juce::MouseEvent&) override;
    void sectionItemDoubleClicked(void* s, int row, const juce::MouseEvent&) override;
    void selectedRowsChangedInSection(void* s, int row) override;
    void drawMoreOrLess(void* s, juce::Graphics& g, int width, int height) override;
    juce::Component* refreshComponentForSectionRow(void* s, int row, bool selected,
                                                   juce::Component* existing) override;
    bool otherKeyPressed(const juce::KeyPress& key, int lastRowSelected) override;
    bool getSelectionIsCircular() override { return circular; }
    bool getTopIsSelectable() override { return topSelectable; }
    juce::String getSectionDragSourceDescription(void* s,
                                                 const juce::SparseSet<int>& rows) override;
};

struct TestTableModel : HierarchicalTableListBoxModel, TestSections {
    bool top = true, bottom = true;   // the header outline
    bool useOtherKeys = false;
    bool ignoreKeys = false;
    juce::Colour background = juce::Colours::transparentBlack;   // painted behind the rows
    std::vector<juce::Component*> existingSeen;   // what each cell refresh was handed

    int getNumSections() override { return (int)sections.size(); }
    void* getSectionAtIndex(int i) override
    {
        return i >= 0 && i < (int)sections.size() ? &sections[(size_t)i] : nullptr;
    }
    bool sectionHeaderIsSelectable(void* s) override { return at(s)->headerSelectable; }
    bool isSectionOpen(void* s) override { return at(s)->open; }
    void sectionSetOpen(void* s, bool open) override;
    bool sectionShowsAll(void* s) override { return at(s)->showsAll; }
    void sectionSetShowsAll(void* s, bool all) override;
    bool isSectionHeaderVisible(void* s) override { return at(s)->headerVisible; }
    void topWasSelected() override { note("top"); }
    int getNumRowsForSection(void* s) override { return at(s)->items; }
    juce::String getSectionHeaderName(void* s) override { return at(s)->name; }
    int getSectionDefaultShowingItemCount(void* s) override { return at(s)->shown; }
    void paintSectionCell(juce::Graphics& g, void* s, int row, int columnId, int width,
                          int height, bool selected) override;
    void paintSectionRowBackground(juce::Graphics& g, void* s, int row, int width, int height,
                                   bool selected) override;
    juce::Component* refreshComponentForSectionCell(void* s, int row, int columnId,
                                                    bool selected,
                                                    juce::Component* existing) override;
    void sectionOpeningChanged(void* s) override { note("openingchanged " + nameOf(s)); }
    void sectionShowsAllChanged(void* s) override { note("showsallchanged " + nameOf(s)); }
    void sectionCellClicked(void* s, int row, int columnId, const juce::MouseEvent&) override;
    void mouseEnteredSectionCell(void* s, int row, int columnId,
                                 const juce::MouseEvent&) override;
    void mouseExitedSectionCell(void* s, int row, int columnId,
                                const juce::MouseEvent&) override;
    void mouseMovedInSectionCell(void* s, int row, int columnId,
                                 const juce::MouseEvent&) override;
    void paintBackground(juce::Graphics& g, int x, int y, int width, int height) override;
    void returnKeyPressedInSection(void* s, int row) override;
    void deleteKeyPressedInSection(void* s, int row) override;
    bool otherKeyPressedInSection(const juce::KeyPress& key, void* s, int row) override;
    bool keyPressedWhenNothingSelected(const juce::KeyPress& key) override;
    bool ignoreAllKeyPresses() override { return ignoreKeys; }
    void getSectionHeaderOutline(bool& t, bool& b) override
    {
        t = top;
        b = bottom;
    }
    void selectedRowsChangedInSection(void* s, int row) override;
    int getColumnAutoSizeWidthForSection(void* s, int columnId) override;
};

// The text of a key as the notes write it: "up", "pagedown", "delete",
// "return" or the character.
std::string key_name(const juce::KeyPress& key);

// The cell text the table model paints: "<section> <row>.<column>".
juce::String cell_text(const std::string& section, int row, int columnId);

// A window showing a list in a box of its patcher (locked, so the list takes
// the clicks), 300 by 240.
struct ShownList : ShownViewTest {
    ~ShownList() override;
    // Shows the component in the box; the view owns and deletes it.
    void show(juce::Component* list);
    // A point of the component as the window's peer sees it.
    juce::Point<float> on(juce::Component* c, int x, int y);
    // A press and release there; the next press never makes a double click.
    void click(juce::Component* c, int x, int y);
    void doubleClick(juce::Component* c, int x, int y);
    // The pointer moved there, no button down.
    void hover(juce::Component* c, int x, int y);
    // A key pressed in the window, with the list holding the focus.
    void press(juce::Component* list, const juce::KeyPress& key);

    // The models outlive the view, which deletes the list first.
    TestListModel listModel;
    TestTableModel tableModel;
};
