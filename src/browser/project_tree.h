// project_tree.h: the project as the model of a tree box: its categories,
// items, flags and path names, drops onto it, the item and header menus and
// their results, selection, and the commands that add files and inspect the
// project. Main thread only.
#pragma once

#include <string>

#include "browser/project.h"

extern "C" {

// Adds the tree model's messages and commands to the project class; called
// from project_init after the other shares, so its commands are the ones kept.
void project_tree_classinit(t_class* c);

// The item at that index of the category, or null for a reference not in
// the table or an index past its end.
t_dataspec* project_tree_item(t_project* x, t_project_catref* category, long index);

// The item's menu entries: a new array (sysmem_freeptr it) and its count.
long project_getcontextualmenu(t_project* x, t_project_catref* category, long index, long* count,
                               t_symbol*** items);
void project_contextualmenuresult(t_project* x, t_project_catref* category, long index,
                                  long chosen);

// Sets the refresh of the tree like `update`.
void project_update_projectview(t_project* x);

}  // extern "C"

// The details text the project window's details box would show for the item
// (or, with index -1, for the category).
std::string project_details_text(t_project* x, t_project_catref* category, long index);
