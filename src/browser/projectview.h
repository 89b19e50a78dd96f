// projectview.h: the project tree box, collapsible category headers with
// their items, all read from a model object by message. A box made without a
// model shows a built-in sample model. Main thread only.
#pragma once

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "kiv/base.h"

extern "C" void projectview_initclass(void);

struct t_projectview;
class ProjectCategoryHeaderItem;

class ProjectViewComponent : public juce::Component {
public:
    ProjectViewComponent(t_projectview* box, t_object* view, t_object* model);
    ~ProjectViewComponent() override;
    void paint(juce::Graphics& g) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void resized() override;

    // Builds the tree again from the model, keeping the selected item.
    void rebuild();
    t_projectview* owner() const { return box; }
    t_object* patcherView() const { return view; }
    t_object* getModel() const { return model; }
    juce::TreeView& getTree() { return tree; }
    // The invisible root, holding the headers.
    juce::TreeViewItem* getRoot();
    // Keeps the drag last made from the tree, freeing the one before: a drag
    // is read back from its text while the toolkit carries it.
    void keepDrag(t_object* drag);
    // The header of that category reference, or null.
    ProjectCategoryHeaderItem* headerFor(void* category);

private:
    t_projectview* box;
    t_object* view;
    t_object* model;
    juce::TreeView tree;
    std::unique_ptr<ProjectCategoryHeaderItem> root;
    t_object* lastdrag = nullptr;
};

// The tree of a box, or null while it has none.
ProjectViewComponent* projectview_getcomponent(t_object* box);
// The object the box asks: its model, else its sample model.
t_object* projectview_getmodel(t_object* box);
// The shared row height of the items.
double projectview_rowheight(void);
