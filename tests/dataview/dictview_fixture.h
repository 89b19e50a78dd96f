// dictview_fixture.h: what the dictionary view's tests read of a tree: its
// rows as indented lines, and the view found inside a window.
#pragma once

#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "dataview/dictview.h"

// A row's text: "key (count)" for a branch, "key: value" for a leaf.
inline std::string dictview_row_text(juce::TreeViewItem* item)
{
    if (auto* b = dynamic_cast<BranchItem*>(item))
        return b->getText().toStdString();
    if (auto* l = dynamic_cast<LeafItem*>(item))
        return l->getText().toStdString();
    return "?";
}

inline void dictview_collect(juce::TreeViewItem* item, int depth, std::vector<std::string>& out)
{
    for (int i = 0; i < item->getNumSubItems(); ++i) {
        juce::TreeViewItem* sub = item->getSubItem(i);
        out.push_back(std::string(2 * (size_t)depth, ' ') + dictview_row_text(sub));
        dictview_collect(sub, depth + 1, out);
    }
}

// Every row below the hidden root, two blanks of indent a level.
inline std::vector<std::string> dictview_lines(DictionaryViewComponent* c)
{
    std::vector<std::string> out;
    if (c)
        dictview_collect(&c->getRoot(), 0, out);
    return out;
}

// The first dictionary view among the component's children, at any depth.
inline DictionaryViewComponent* dictview_find(juce::Component* c)
{
    if (!c)
        return nullptr;
    if (auto* d = dynamic_cast<DictionaryViewComponent*>(c))
        return d;
    for (int i = 0; i < c->getNumChildComponents(); ++i)
        if (DictionaryViewComponent* d = dictview_find(c->getChildComponent(i)))
            return d;
    return nullptr;
}
