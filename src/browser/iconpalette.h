// iconpalette.h: the icon palette box, objects shown as pictures in a grid
// under category headers that open and close, and the toolkit component
// each patcher view shows it with.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

#include "kiv/base.h"

extern "C" void iconpalette_initclass(void);

struct t_iconpalette;

// The drawing proportions shared by every icon palette, as fractions of a
// cell's width or height.
struct IconPaletteParams {
    double iconsize = 0.61;
    double fontheight = 0.235;
    double hmargin = 0.175;
    double topmargin = 0.11;
    double gap = 0.04;
    double textborder = 0.06;
    double iconborder = 0.09;
};
IconPaletteParams& iconpalette_params();

// Where one picture of a cell goes.
struct IconCellGeometry {
    juce::Rectangle<float> icon, caption;
};
IconCellGeometry iconpalette_cell(float x, float y, float w, float h, float captionwidth,
                                  bool selected);

struct PaletteIcon {
    juce::String caption, action, digest;
    juce::Drawable* picture = nullptr;  // the drawing cache keeps it
    juce::Drawable* badge = nullptr;
    bool badgeloaded = false;
    juce::Font font;
};

struct Category {
    juce::String name;
    std::vector<std::unique_ptr<PaletteIcon>> icons;
};

class PaletteItem;

class ContainerItem : public juce::TreeViewItem {
public:
    ContainerItem(t_iconpalette* box, juce::TreeView* tree, bool isroot, const juce::String& name);
    bool mightContainSubItems() override { return true; }
    juce::String getUniqueName() const override { return name; }
    void itemOpennessChanged(bool isNowOpen) override;
    int getItemWidth() const override { return -1; }
    int getItemHeight() const override { return 22; }
    void paintItem(juce::Graphics& g, int width, int height) override;
    void paintOpenCloseButton(juce::Graphics& g, const juce::Rectangle<float>& area,
                              juce::Colour backgroundColour, bool isMouseOver) override;
    void itemSelectionChanged(bool isNowSelected) override;
    void updateSelection();

    t_iconpalette* box;
    juce::TreeView* tree;
    bool root;
    juce::String name;
};

class PaletteItem : public juce::TreeViewItem {
public:
    PaletteItem(std::unique_ptr<Category> category, t_iconpalette* box);
    bool mightContainSubItems() override { return false; }
    juce::String getUniqueName() const override { return category->name + category->name; }
    int getItemWidth() const override { return -1; }
    int getItemHeight() const override;
    void paintItem(juce::Graphics& g, int width, int height) override;
    void itemClicked(const juce::MouseEvent& e) override;
    void itemDoubleClicked(const juce::MouseEvent& e) override;
    juce::var getDragSourceDescription() override;
    void itemSelectionChanged(bool) override {}

    void selectionChanged();
    void notifyAltClick();
    // Columns and rows of the grid at a width.
    void getIconGrid(int width, int& columns, int& rows) const;
    // The picture a point of the item hits, -1 for none.
    int findIcon(juce::Point<float> p, int width) const;
    // An arrow key: whether it was handled.
    bool moveSelection(const juce::KeyPress& key);
    // Paints one picture in the cell at (x, y).
    void drawIcon(juce::Graphics& g, int index, float x, float y, bool selected);
    // The width the grid is laid out for.
    int gridWidth() const;
    juce::Image dragImage();

    std::unique_ptr<Category> category;
    t_iconpalette* box;
    int lastwidth = 0;
    int selected = -1;
};

class ContainedComponent : public juce::Component {
public:
    explicit ContainedComponent(t_iconpalette* box);
    ~ContainedComponent() override;
    void paint(juce::Graphics&) override {}
    bool keyPressed(const juce::KeyPress& key) override;
    void resized() override;

    void regenerateTree();
    void saveCategoryDisclosureStates();
    void restoreCategoryDisclosureStates();
    void discloseAllSections();
    void discloseOnlySection(const juce::String& name);
    void scrollToCategory(const juce::String& name);
    long getItemCount();
    bool paletteItemKeyPressed(PaletteItem* item, const juce::KeyPress& key);
    bool containerItemKeyPressed(const juce::KeyPress& key);
    void showTreeView();

    juce::TreeView tree;
    std::unique_ptr<ContainerItem> root;
    t_iconpalette* box;
    bool justmade = true;
    t_object* drag = nullptr;
};

// The component a box shows in its latest view, or null.
ContainedComponent* iconpalette_getcomponent(t_object* box);
