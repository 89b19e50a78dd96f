// refbar.h: the reference sidebar box "refbar": reference items grouped
// into collapsible categories, filtered by a text, with the selection
// published in two attributes; and the related-page entries and their
// opening that the patcher view's See Also tab uses.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "browser/objectinfo.h"
#include "dataview/listbox_hierarchical.h"
#include "kiv/jbox.h"
#include "kiv/kernel.h"

class refbarComponent;

extern "C" {

enum { REFBAR_FILTER_MAX = 63 };

typedef struct _refbar {
    t_jbox b;
    // The latest view's component, watched: the view owns it and may free it
    // before the box goes.
    juce::Component::SafePointer<refbarComponent>* component;
    char contains[REFBAR_FILTER_MAX + 1];
    char startswith[REFBAR_FILTER_MAX + 1];
    t_symbol* selectedname;
    t_symbol* fontname;
    double scrollpos;
    t_symbol* objectname;
    t_symbol* classnamespace;
    t_catinfo** categories;
    long categorycount;
    t_hashtab* categorytable;
    long selecteditemcount;
    t_atom selecteditem[2];
} t_refbar;

void refbar_initclass(void);

// Related pages: a new array (sysmem) of one item per key of the see-also
// dictionary, and its count; 0 and no array for an empty one.
void objectinfo_getseealsos(t_dictionary* seealsos, long* count, t_objectinfo*** items);
void objectinfo_getseealso_docinfo(t_objectinfo* item);
void objectinfo_open(t_objectinfo* item);

}  // extern "C"

// The list model over a box's categories.
class refbar : public HierarchicalListBoxModel {
public:
    explicit refbar(t_refbar* box);
    ~refbar() override;

    int getNumSections() override;
    void* getSectionAtIndex(int index) override;
    bool isSectionOpen(void* section) override;
    void sectionSetOpen(void* section, bool open) override;
    bool sectionShowsAll(void* section) override;
    void sectionSetShowsAll(void* section, bool showsAll) override;
    bool isSectionHeaderVisible(void* section) override;
    int getNumRowsForSection(void* section) override;
    juce::String getSectionHeaderName(void* section) override;
    int getSectionDefaultShowingItemCount(void* section) override;
    void getSectionItem(void* section, int row, juce::Image& icon, juce::String& text,
                        juce::String& detail) override;
    void sectionItemClicked(void* section, int row, const juce::MouseEvent& e) override;
    void sectionItemDoubleClicked(void* section, int row, const juce::MouseEvent& e) override;
    void selectedRowsChangedInSection(void* section, int lastRowSelectedInSection) override;
    bool paintSectionRowItem(void* section, int row, juce::Graphics& g, int width, int height,
                             bool selected) override;
    bool paintSectionHeader(void* section, juce::Graphics& g, int width, int height,
                            bool selected) override;
    int getRowHeight() override;
    bool getSelectionIsCircular() override;
    bool getTopIsSelectable() override;
    juce::String getSectionDragSourceDescription(void* section,
                                                 const juce::SparseSet<int>& rows) override;

    // The n-th item of a section that passes the filter.
    t_objectinfo* markedItem(void* section, int row);
    void setListBox(HierarchicalListBox* list) { listBox = list; }

private:
    t_refbar* box;
    HierarchicalListBox* listBox = nullptr;
    t_object* drag = nullptr;
};

class refbarComponent : public juce::Component {
public:
    explicit refbarComponent(t_refbar* box);
    ~refbarComponent() override;
    void resized() override;
    HierarchicalListBox* getListBox() { return list.get(); }
    refbar* getModel() { return model.get(); }

private:
    t_refbar* box;
    std::unique_ptr<refbar> model;
    std::unique_ptr<HierarchicalListBox> list;
};
