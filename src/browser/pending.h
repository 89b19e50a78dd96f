// pending.h: what the built modules need of projects before they are built.
#pragma once

// The project itself: its start-up and shutdown, the project of the current
// event and opening a project file.
#include "browser/project.h"

// ---- unpacking projects (opening documents) ----
extern "C" {
// Unpacks a zipped project; nothing while zipped projects do not exist.
void project_unpack(const char* filename, short path);
}  // extern "C"
// ---- the project's folder watchers, folder organisation and open actions ----
extern "C" {
// Nothing is watched, organised or run while these do not exist.
void project_filewatchers_start(t_project* x);
void project_filewatchers_stop(t_project* x);
void project_filewatchers_free(t_project* x);
void project_watch_dataspec_forfile(t_project* x, t_dataspec* spec, short folder);
long project_organize_setup(t_project* x, long allfiles);
void project_openactions_read(t_project* x);
}  // extern "C"
// ---- the side-drawer controller (patcher window frame) ----
extern "C" {
// The drawer controller of a window view: attributes `activeview`,
// `activeviewname`, `tabs` (symbols) and `drawerwidth`. The drawer's tools
// are not built, so clicking a tab only names it.
t_object* drawercontroller_new(t_object* view);
void drawercontroller_clicked(t_object* controller, t_symbol* tab);
t_symbol* drawercontroller_defaulttab(t_object* controller);
void drawercontroller_reference(t_object* controller, long flag);
void drawercontroller_kivwindow(t_object* controller, long draweropen);
}  // extern "C"
// ---- the object explorer (inserting objects into a view) ----
#include "browser/explorer.h"
extern "C" {
// Shows the explorer aimed at the controller's view and the canvas point.
// The explorer is not built: the request is only remembered.
long drawercontroller_objectexplorer(t_object* controller, long draweropen, double x, double y);
// Test only: how many requests came, and the last one's controller and point.
long drawercontroller_test_explorerrequests(t_object** controller, double* x, double* y);
}  // extern "C"
