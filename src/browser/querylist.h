// querylist.h: the query result list, the files and objects of the file
// database in thirteen fixed categories, filtered by a text the patcher
// sends it. The categories are filled once per process.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "dataview/listbox_hierarchical.h"
#include "kiv/base.h"

extern "C" void querylist_initclass(void);

struct t_querylist;

class QueryList : public HierarchicalListBoxModel {
public:
    explicit QueryList(t_querylist* box) : box(box) {}
    ~QueryList() override;
    int getNumSections() override;
    void* getSectionAtIndex(int index) override;
    bool isSectionOpen(void* section) override;
    void sectionSetOpen(void* section, bool open) override;
    bool sectionShowsAll(void* section) override;
    void sectionSetShowsAll(void* section, bool showsAll) override;
    bool isSectionHeaderVisible(void* section) override;
    int getNumRowsForSection(void* section) override;
    juce::String getSectionHeaderName(void* section) override;
    int getSectionDefaultShowingItemCount(void*) override { return 10; }
    void getSectionItem(void* section, int row, juce::Image& icon, juce::String& text,
                        juce::String& detail) override;
    void sectionItemClicked(void* section, int row, const juce::MouseEvent& e) override;
    void sectionItemDoubleClicked(void* section, int row, const juce::MouseEvent& e) override;
    void selectedRowsChangedInSection(void* section, int row) override;
    bool paintSectionRowItem(void* section, int row, juce::Graphics& g, int width, int height,
                             bool selected) override;
    bool paintSectionHeader(void* section, juce::Graphics& g, int width, int height,
                            bool selected) override;
    int getRowHeight() override { return 22; }
    bool getSelectionIsCircular() override { return false; }
    bool getTopIsSelectable() override { return false; }
    juce::String getSectionDragSourceDescription(void* section,
                                                 const juce::SparseSet<int>& rows) override;

    // The r-th marked entry of a category, or null.
    t_object* entryAt(void* section, int row);

    t_querylist* box;
    t_object* drag = nullptr;
};

class QueryListComponent : public juce::Component {
public:
    explicit QueryListComponent(t_querylist* box);
    void resized() override;

    QueryList model;
    HierarchicalListBox list;
};

// The file kind whose icon an entry's row shows.
t_symbol* querylist_iconkind(t_object* entry);
// The list of a box's latest view, or null.
QueryListComponent* querylist_getcomponent(t_object* box);
// Forgets the shared categories, so that the next box builds them again
// from the file database (between tests).
void querylist_test_reset(void);
