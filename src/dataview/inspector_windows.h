// inspector_windows.h: the windows that show an inspector: the controller
// that follows the selection of a patcher view (the global inspector window
// and one per patcher window's drawer), the single-object windows, and the
// building blocks both share (window patcher, inspector box, tab bar and
// search box, layout).
#pragma once

#include "dataview/inspector.h"

extern "C" {

typedef struct _inspectorcontroller {
    t_object ob;
    t_objectlist* objects;  // owned
    t_object* patcher;      // owned: holds the window's boxes
    t_object* view;
    t_jinspector* inspector;
    t_object* app;
    t_object* followed;
    t_object* holder;
    t_object* tabbox;
    t_object* searchbox;
    char dragging;
    char intransaction;
    char pending;
    t_atom_long viewindex;
    double headerheight;
    t_dictionary* columnwidths;  // owned
    t_atom_long perwindow;
} t_inspectorcontroller;

typedef struct _singleinspector {
    t_object ob;
    t_object* inspectee;
    t_object* patcher;  // owned
    t_object* view;
    t_jinspector* inspector;
    t_object* tabbox;
    t_object* searchbox;
    t_symbol* category;
    t_objectlist* objects;  // owned
    double headerheight;
    char canshowattrs;
} t_singleinspector;

// ---- building blocks (inspector_windows.cpp) ----
// A locked window patcher at the rectangle (x, y, width, height), the owner
// attached to it.
t_object* inspector_makepatcher(t_object* owner, const double* rect, t_symbol* toolbarid);
// An inspector box of the objects, filling the patcher below the tab row.
t_jinspector* inspector_makeinspector(t_object* owner, t_object* patcher, long count,
                                      t_object** objects, const t_jrgba* stripe, long boxtarget,
                                      double headerheight, long attrvisible, long tabrow);
// The tab bar over the inspector and, through `search`, the search field.
t_object* inspector_maketab(t_object* owner, t_object* patcher, t_jinspector* inspector,
                            t_object** search, double headerheight);
void inspector_resized(t_object* patcher, t_jinspector* inspector, t_object* tabbox,
                       t_object* searchbox, double headerheight);
// Attaches, registering the object under a new name first when it has none.
void inspector_attach(t_object* client, t_object* o);

// ---- the controller (inspector_windows.cpp) ----
void inspectorcontroller_initclass(void);
t_inspectorcontroller* inspectorcontroller_global(void);
t_inspectorcontroller* inspectorcontroller_setup(t_object* view, long count, t_atom* objects,
                                                 long perwindow);
t_object* inspectorcontroller_vis(t_inspectorcontroller* x, long editname);
void inspectorcontroller_checkselection(t_inspectorcontroller* x, long forced);
void inspectorcontroller_forcecheckselection(t_object* controller);
void inspectorcontroller_setactiveview(t_inspectorcontroller* x, t_object* view);
void inspectorcontroller_activewindow(t_inspectorcontroller* x, t_object* window);
void inspectorcontroller_change_view(t_inspectorcontroller* x, t_atom_long index);
void inspectorcontroller_settitle(t_inspectorcontroller* x);
// The saved window rectangle and last tab index, for tests that start again.
void inspectorcontroller_forget(void);

// ---- single-object windows (singleinspector.cpp) ----
void singleinspector_initclass(void);
t_singleinspector* singleinspector_new(t_object* object);
void singleinspector_change_category(t_singleinspector* x, t_symbol* name);
long singleinspector_fontupdate(t_singleinspector* x, t_symbol* name);
void singleinspector_getclientrect(t_object* object, double* rect);
// The window of an object, or null.
t_singleinspector* singleinspector_find(t_object* object);
// The remembered rectangles and tabs, for tests that start again.
void singleinspector_forget(void);

}  // extern "C"
