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

// "Add New File...": a save dialog for the new file, in the category's folder
// (none: the project folder), then project_addnewfile_at.
long project_addnewfile(t_project* x, t_project_catref* category);
// Makes the empty file (an empty patcher for 'JSON'), never over one that is
// there ("could not create file %s"), adds it, opens it and unlocks its
// patcher's first view. The new item or null.
t_dataspec* project_addnewfile_at(t_project* x, const char* name, short folder, t_fourcc type);

// Sets the refresh of the tree like `update`.
void project_update_projectview(t_project* x);

}  // extern "C"

// The details text the project window's details box would show for the item
// (or, with index -1, for the category).
std::string project_details_text(t_project* x, t_project_catref* category, long index);
