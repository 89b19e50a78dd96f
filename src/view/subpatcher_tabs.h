// subpatcher_tabs.h: the tabs that show a patcher's chosen subpatchers (and
// optionally itself) inside its window, each tab holding a view's canvas.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

#include "view/patcherview.h"

// Ties each tab to a patcher view: TabData holds an entry's view and canvas, and
// PatcherTabbedComponent owns the TabData and finds them again by the canvas a tab shows. The
// canvas pointer is good only as long as the view, so tabs are removed before their data.
struct TabData {
    TabData(t_patcherview* owner, t_object* entry);
    ~TabData();
    t_patcherview* owner;
    t_object* entry;
    t_object* view;
    juce::Component* content;
    juce::Component::SafePointer<juce::Component> lastFocused;
    bool pendingFree = false;
};

class PatcherTabbedComponent : public juce::TabbedComponent, public juce::FocusChangeListener {
public:
    explicit PatcherTabbedComponent(t_patcherview* owner);
    ~PatcherTabbedComponent() override;

    void updateTabs();
    void addPatchertabIfNeededElseUpdateName(t_object* entry);
    t_object* getPatcherviewForTab(int index) const;
    t_object* getCurrentTabPatcherview() const { return getPatcherviewForTab(getCurrentTabIndex()); }
    int getIndexForPatcherview(t_object* view) const;
    void deletePendingFreeOnAllTabData();
    void activateCurrentTabPatcherview();

    void paint(juce::Graphics& g) override;
    void currentTabChanged(int index, const juce::String& name) override;
    void popupMenuClickOnTab(int index, const juce::String& name) override;
    juce::TabBarButton* createTabButton(const juce::String& name, int index) override;
    void globalFocusChanged(juce::Component* focused) override;
    bool isBusy() const { return busy_; }

private:
    struct BarMouse;
    TabData* dataForContent(juce::Component* c) const;

    t_object* holder_;
    t_patcherview* owner_;
    // Held by pointer, so a TabData keeps its address and its single destructor call when the
    // vector grows or shrinks.
    std::vector<std::unique_ptr<TabData>> data_;
    // True while a "?" tab is selected for its menu only.
    bool busy_ = false;
    // Tabs added since updateTabs last began; the next one's index.
    int added_ = 0;
    std::unique_ptr<BarMouse> barMouse_;
};
