// jdatatree_component.h: the toolkit side of the tree view: the tree a
// patcher view holds in the client's box, and the tree item that stands for
// one jdatatreeitem and owns it.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "dataview/jdatatree.h"

class DataTreeItemComponent;

class DataTreeComponent : public juce::TreeView {
public:
    DataTreeComponent(t_jdatatree* tree, t_object* patcherview);
    // Clears the root and deletes the root item, and with it every item.
    ~DataTreeComponent() override;

    t_jdatatree* getTree() const { return tree; }
    t_object* getPatcherView() const { return patcherview; }
    const t_jdatatree_callbacks& getCallbacks() const { return callbacks; }
    void setCallbacks(const t_jdatatree_callbacks& c) { callbacks = c; }
    // The tree is freed or has let this component go: no callback is
    // called from here on.
    void forgetTree();
    // The item under the root whose data is that pointer; null when none.
    t_jdatatreeitem* getitemownerforassoc(void* data);

private:
    t_jdatatree* tree;
    t_object* patcherview;
    t_jdatatree_callbacks callbacks{};
};

class DataTreeItemComponent : public juce::TreeViewItem {
public:
    explicit DataTreeItemComponent(t_jdatatreeitem* item);
    // Frees the item (its "free_cb"); the toolkit deletes the sub-items next.
    ~DataTreeItemComponent() override;

    bool mightContainSubItems() override;
    void itemOpennessChanged(bool isNowOpen) override;
    void paintItem(juce::Graphics& g, int width, int height) override;
    void itemClicked(const juce::MouseEvent& e) override;
    void itemDoubleClicked(const juce::MouseEvent& e) override;
    void itemSelectionChanged(bool isNowSelected) override;

    t_jdatatreeitem* getItem() const { return item; }
    // The item is freed by its creator: the component goes without it.
    void forgetItem() { item = nullptr; }
    // This item or the first below it, depth first, whose data is that pointer.
    DataTreeItemComponent* iterateitemsforassoc(void* data);

private:
    // The owning tree, when it is a tree of ours whose tree object lives.
    DataTreeComponent* owner() const;

    t_jdatatreeitem* item;
    t_symbol* name;
    void* data;
};
