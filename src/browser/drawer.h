// drawer.h: the controller behind a patcher window's side drawer: its tabs,
// the tool views it makes for them (the Object Explorer, the inspector, the
// reference view and the console), and the one drawer width every drawer
// shares with its preference.
#pragma once

#include "kiv/base.h"

extern "C" {

void drawercontroller_initclass(void);
// A controller for a window's view: attributes "activeview",
// "activeviewname", "tabs" (read only) and "drawerwidth".
t_object* drawercontroller_new(t_object* view);
// A click on the drawer tab of that title; other titles do nothing.
void drawercontroller_clicked(t_object* controller, t_symbol* title);
// The first tab, or the empty symbol.
t_symbol* drawercontroller_defaulttab(t_object* controller);
long drawercontroller_objectexplorer(t_object* controller, long draweropen, double x, double y);
void drawercontroller_inspector(t_object* controller, long draweropen, long editname);
void drawercontroller_reference(t_object* controller, long flag);
void drawercontroller_kivwindow(t_object* controller, long draweropen);
// Asks the owner view to show the view in its drawer.
void drawercontroller_openview(t_object* controller, t_object* view);
long drawercontroller_shouldopenindrawer(long flag);

}  // extern "C"

// Shows the shared Explorer in its own window, aimed at the view and the
// canvas point.
long drawer_showexplorer(t_object* view, double x, double y);

// Test hooks: the views the controller made, as it keeps them.
struct DrawerParts {
    t_object* explorerview;
    t_object* consoleview;
    t_object* inspectorview;
    t_object* referenceview;
    t_object* explorer;
    t_object* reference;
};
DrawerParts drawercontroller_test_parts(t_object* controller);
