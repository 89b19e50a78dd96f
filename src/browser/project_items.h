// project_items.h: what the project's items offer beyond project.h: the
// check of an item's name and the forwarding object of file usage. Main
// thread only.
#pragma once

#include "browser/project.h"

struct _dependencylist;

extern "C" {

// Whether a name can be an item's: a plain file name, neither empty nor "."
// or "..", without "/". A refused name gets a warning from the project.
long project_itemname_is_valid(t_project* x, const char* name);

// Walks over the items (project_iterate_specs) and collective helpers that
// nothing in this edition calls. counttoplevel adds the top-level items to
// the long that arg points to; fixpatcherspecname gives the item that stands
// for the patcher arg the patcher's file name and updates its dependencies;
// setxpcolltlp marks each top-level item's entry of the collective arg with
// the entry flags 0x11. The other three do nothing and answer 0.
long project_itfn_counttoplevel(t_project* x, t_dataspec* spec, void* count);
long project_itfn_fixpatcherspecname(t_project* x, t_dataspec* spec, void* patcher);
long project_itfn_setxpcolltlp(t_project* x, t_dataspec* spec, void* collective);
long project_add_spec_to_dependencylist(t_project* x, t_dataspec* spec, void* list);
void* project_getdependencylist(t_project* x);
long project_do_buildcollective(t_project* x, t_symbol* name, short path);

// While a batch is open, copies into the category folders leave the
// project's index stale; closing the last batch rebuilds it once when any
// copy was made and the index still exists. Batches nest.
void project_items_batch_begin(t_project* x);
void project_items_batch_end(t_project* x);

// The forwarding object of file usage: it hands the "#CX" declarations it
// receives to the dependency list. Made as object_new("nobox", "project_cx",
// project, list); it owns neither.
typedef struct _project_cx {
    t_object ob;
    t_project* project;
    struct _dependencylist* list;
} t_project_cx;

// Evaluates a list of "#CX" file-usage messages (a binbuf) with "#CX" bound
// to a forwarding object of the project and the list, so each declared file
// reaches the list; what "#CX" was bound to before is bound again after.
void project_copyobjectfiles(t_project* x, struct _dependencylist* list, void* usage);

}  // extern "C"
