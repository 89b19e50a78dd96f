// dictview.h: a dictionary shown as an indented tree: the toolkit component
// the box "dict.view" puts in each patcher view, its branch and leaf rows,
// and the window class "dvwindow" that shows a dictionary of its own.
#pragma once

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "kiv/base.h"

struct _dictionary;
struct object;

// A nested dictionary, or an array holding objects: a row that opens and
// closes, titled by its key and, for an array, its number of elements.
class BranchItem : public juce::TreeViewItem {
public:
    BranchItem(const juce::String& key, long count);

    bool mightContainSubItems() override { return true; }
    int getItemWidth() const override { return -1; }
    int getItemHeight() const override { return 20; }
    void paintItem(juce::Graphics& g, int width, int height) override;
    void paintOpenCloseButton(juce::Graphics& g, const juce::Rectangle<float>& area,
                              juce::Colour backgroundColour, bool isMouseOver) override;

    const juce::String& getText() const { return text_; }

private:
    juce::String text_;
};

// A plain value, or an array without objects: the key, a colon and the value
// in bold.
class LeafItem : public juce::TreeViewItem {
public:
    // An atom array value is copied: the row outlives the dictionary's own.
    LeafItem(const juce::String& key, const t_atom& value);
    ~LeafItem() override;

    bool mightContainSubItems() override { return false; }
    int getItemWidth() const override { return width_; }
    int getItemHeight() const override { return 20; }
    void paintItem(juce::Graphics& g, int width, int height) override;
    void itemClicked(const juce::MouseEvent&) override {}
    void itemDoubleClicked(const juce::MouseEvent&) override {}

    const juce::String& getKey() const { return key_; }
    // The value as the row draws it.
    juce::String getValueText() const;
    // "key: value", the row's text.
    juce::String getText() const;

private:
    juce::String key_;
    t_atom value_;
    int width_ = -1;
};

// What a dict.view box shows in one patcher view: a tree of its
// dictionary's entries under a hidden root.
class DictionaryViewComponent : public juce::Component {
public:
    // Made for the view that will hold it.
    explicit DictionaryViewComponent(t_object* patcherview);
    ~DictionaryViewComponent() override;

    void paint(juce::Graphics&) override {}
    void resized() override;

    // Drops every row and adds the dictionary's (none for null), scrolled
    // to the top left.
    void rebuild(struct _dictionary* d);

    juce::TreeView& getTree() { return *tree_; }
    BranchItem& getRoot() { return *root_; }
    t_object* getPatcherView() const { return patcherview_; }

private:
    std::unique_ptr<BranchItem> root_;
    std::unique_ptr<juce::TreeView> tree_;
    t_object* patcherview_;
};

// The component of a dict.view box's latest view, null without one.
DictionaryViewComponent* dictview_getcomponent(t_object* box);

// Registers "dict.view" (also "dictionaryview") and "dvwindow".
extern "C" void dictionaryview_initclass(void);
// The box classes, registered by dictionaryview_initclass.
void dictview_box_initclass(void);
void dvwindow_initclass(void);
