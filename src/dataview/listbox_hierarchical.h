// listbox_hierarchical.h: a list box whose rows are grouped into sections,
// each with an optional header row over its items, open or closed, showing
// a limited number of items until the header's "Show More" asks for all.
// A model answers everything in section terms; sections are its own
// pointers, compared and never looked into. Rows in a section count from 0;
// a header is row -1.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "dataview/listbox_toolkit.h"

// Every operation has a default body, so a model overrides only what it
// needs.
class HierarchicalListBoxModel {
public:
    virtual ~HierarchicalListBoxModel() = default;

    virtual int getNumSections();
    virtual void* getSectionAtIndex(int index);
    virtual bool sectionHeaderIsSelectable(void* section);
    virtual bool isSectionOpen(void* section);
    virtual void sectionSetOpen(void* section, bool open);
    virtual bool sectionShowsAll(void* section);
    virtual void sectionSetShowsAll(void* section, bool showsAll);
    virtual bool isSectionHeaderVisible(void* section);
    // The selection moved past an end onto the top (see getTopIsSelectable).
    virtual void topWasSelected();
    virtual int getNumRowsForSection(void* section);
    virtual bool sectionShowsMoreOrLess(void* section);
    virtual juce::String getSectionHeaderName(void* section);
    // 0 shows every item.
    virtual int getSectionDefaultShowingItemCount(void* section);
    virtual juce::String getSectionHeaderShowMoreText(void* section);
    // Whether the header's title ends in the item count, "Files (3)".
    virtual bool getSectionHeaderShowItemCount(void* section);
    virtual juce::Image getSectionHeaderIcon(void* section);
    virtual juce::Font getSectionHeaderFont(void* section);
    virtual void getSectionItem(void* section, int row, juce::Image& icon, juce::String& text,
                                juce::String& detail);
    virtual juce::Font getSectionItemFont(void* section, int row);
    virtual void sectionOpeningChanged(void* section);
    virtual void sectionShowingAllChanged(void* section);
    virtual void sectionItemSelected(void* section, int row);
    virtual void sectionItemClicked(void* section, int row, const juce::MouseEvent& e);
    virtual void sectionItemDoubleClicked(void* section, int row, const juce::MouseEvent& e);
    virtual void sectionHeaderSelected(void* section);
    // True when the model took the click; the box then does nothing more.
    virtual bool sectionHeaderClicked(void* section, const juce::MouseEvent& e);
    virtual bool sectionHeaderDoubleClicked(void* section, const juce::MouseEvent& e);
    virtual void selectedRowsChangedInSection(void* section, int lastRowSelectedInSection);
    // True when the model painted the row itself.
    virtual bool paintSectionRowItem(void* section, int row, juce::Graphics& g, int width,
                                     int height, bool selected);
    virtual bool paintSectionHeader(void* section, juce::Graphics& g, int width, int height,
                                    bool selected);
    virtual void drawDisclosureTriangle(void* section, juce::Graphics& g, int width, int height,
                                        bool open, bool selected, bool keepColour);
    virtual void drawMoreOrLess(void* section, juce::Graphics& g, int width, int height);
    // The item's own component; the box owns what it returns.
    virtual juce::Component* refreshComponentForSectionRow(void* section, int row, bool selected,
                                                           juce::Component* existing);
    virtual juce::Colour getSectionHeaderBackgroundColour(void* section, bool selected);
    virtual juce::Colour getSectionHeaderTextColour(void* section, bool selected);
    virtual juce::Colour getSectionItemTextColour(void* section, int row, bool selected);
    virtual juce::Colour getSectionItemBackgroundColour(void* section, int row, bool selected);
    virtual int getRowHeight();
    // Keys other than the arrows up and down; true when used.
    virtual bool otherKeyPressed(const juce::KeyPress& key, int lastRowSelected);
    virtual bool getSelectionIsCircular();
    // Whether moving past an end leaves nothing selected and tells the model
    // (a text field above a completion list takes the selection back).
    virtual bool getTopIsSelectable();
    virtual juce::String getSectionDragSourceDescription(void* section,
                                                         const juce::SparseSet<int>& rows);

    // The items a section hides until it shows all: n - d when its default
    // showing count d is not 0 and less than its n items, else 0.
    int getNumExtraRowsForSection(void* section);
};

class HierarchicalListBox : public KivListBox, public KivListBoxModel {
public:
    HierarchicalListBox(const juce::String& name, HierarchicalListBoxModel* model);
    ~HierarchicalListBox() override;

    // Null only until a model is set: the box is shown with one.
    void setModel(HierarchicalListBoxModel* model);

    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height,
                          bool selected) override;
    void listBoxItemClicked(int row, const juce::MouseEvent& e) override;
    void listBoxItemDoubleClicked(int row, const juce::MouseEvent& e) override;
    bool otherKeyPressed(const juce::KeyPress& key, int lastRowSelected) override;
    juce::Component* refreshComponentForRow(int row, bool selected,
                                            juce::Component* existing) override;
    juce::var getDragSourceDescription(const juce::SparseSet<int>& rows) override;
    void selectedRowsChanged(int lastRowSelected) override;

    int sectionRowCount(void* section);
    // The section is always set (null for a row in none), as is the header
    // flag; the row in section only for a row found.
    void rowToSectionAndRow(int row, void*& section, int& rowInSection, bool& isHeader);
    // 0 for a section the model does not list.
    void sectionAndRowToRow(void* section, int rowInSection, int& row);
    void scrollToSectionHeader(void* section);
    void setHeaderOpen(void* section, bool open);
    void toggleHeaderOpen(void* section);
    void toggleMoreOrLess(void* section);
    void selectPrevious();
    void selectNext();
    // Flat rows as rows in section, with their section; the set is the
    // box's own and holds until the next call.
    const juce::SparseSet<int>& transformRows(const juce::SparseSet<int>& rows, void*& section);
    bool isClickOnDisclosureTriangle(const juce::MouseEvent& e) const;
    bool isClickOnMoreOrLess(void* section, const juce::MouseEvent& e) const;

private:
    void paintHeader(void* section, juce::Graphics& g, int width, int height, bool selected);
    void paintItem(void* section, int row, juce::Graphics& g, int width, int height,
                   bool selected);
    void contentChanged();

    HierarchicalListBoxModel* model;
    // A header click right of it counts as one on "Show More".
    int moreOrLessEdge = 0;
    juce::SparseSet<int> transformed;
};
