// obc.h: the objects-by-category box, the category database's classes as a
// list of collapsible categories, one row per class with its digest.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "dataview/listbox_hierarchical.h"
#include "kiv/base.h"

// Splits the box's view between a component, which holds the list, and a model, which answers the
// list's questions about sections, rows, header names, clicks and painting. Component and model
// are each constructed with the same t_obc pointer, so both work on one box. Sections travel
// through the interface as untyped pointers, and a row is an index that means something only
// together with its section.
extern "C" void obc_initclass(void);

struct t_obc;

class ObjectsByCategory : public HierarchicalListBoxModel {
public:
    // Stores the pointer and reads nothing through it, so the model can be built while the box is
    // still being set up.
    explicit ObjectsByCategory(t_obc* box) : box(box) {}
    int getNumSections() override;
    void* getSectionAtIndex(int index) override;
    bool isSectionOpen(void* section) override;
    void sectionSetOpen(void* section, bool open) override;
    bool sectionShowsAll(void* section) override;
    void sectionSetShowsAll(void* section, bool showsAll) override;
    bool isSectionHeaderVisible(void* section) override;
    int getNumRowsForSection(void* section) override;
    juce::String getSectionHeaderName(void* section) override;
    bool getSectionHeaderShowItemCount(void*) override { return false; }
    int getSectionDefaultShowingItemCount(void*) override { return 10; }
    void getSectionItem(void* section, int row, juce::Image& icon, juce::String& text,
                        juce::String& detail) override;
    void sectionItemClicked(void* section, int row, const juce::MouseEvent& e) override;
    void sectionItemDoubleClicked(void* section, int row, const juce::MouseEvent& e) override;
    void selectedRowsChangedInSection(void* section, int row) override;
    bool paintSectionRowItem(void* section, int row, juce::Graphics& g, int width, int height,
                             bool selected) override;
    int getRowHeight() override { return 22; }
    bool getSelectionIsCircular() override { return false; }
    juce::String getSectionDragSourceDescription(void* section,
                                                 const juce::SparseSet<int>& rows) override;

    t_obc* box;
    t_object* drag = nullptr;
};

class ObjectsByCategoryComponent : public juce::Component {
public:
    explicit ObjectsByCategoryComponent(t_obc* box);
    ~ObjectsByCategoryComponent() override;
    void resized() override;

    void saveOpenness();
    void restoreOpenness();

    t_obc* box;
    // Must stay declared before the list: members are destroyed in reverse order, so the list goes
    // first and cannot outlive the model.
    ObjectsByCategory model;
    HierarchicalListBox list;
    bool firstfilter = true;
};

ObjectsByCategoryComponent* obc_getcomponent(t_object* box);
// Forgets which categories were open (between tests).
void obc_test_forgetopenness();
