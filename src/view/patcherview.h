// patcherview.h: the view object that shows one patcher (`patcherview`),
// its record and the functions the view's own files share.
#pragma once

#include "kiv/kernel.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher_accessors.h"

#include <vector>

class PatcherComponent;

typedef struct _patcherview {
    t_object ob;
    void* obex;
    t_object* patcher;
    t_object* owner;
    t_object* holder;
    t_atom_long ownsholder;
    PatcherComponent* canvas;
    // The PatcherFrameComponent of a window or drawer view, or null.
    void* frame;
    t_jgraphics* jgraphics;
    t_symbol* title;
    char visible;
    char locked;
    char unlockedinteraction;
    char presentation;
    char enablehscroll;
    char enablevscroll;
    char skipactivationpass;
    char listwindow;
    char recreatingwindow;
    char grid;
    char gridsnap;
    char snaptoobjects;
    char bookmarksbarvisible;
    char statusbarvisible;
    char toolbarvisible;
    char active;
    char freeing;
    char showcpuusage;
    t_symbol* toolbarid;
    t_object* findmaster;
    void* findqelem;
    t_atom_long findindex;
    double minimumviewspan[4];
    t_linklist* mouselisteners;
    t_object* drawercontroller;
    t_object* keydelegate;
    t_linklist* tempwindows;
    t_object* explorertarget;
} t_patcherview;

extern "C" {

void patcherview_initclass(void);
// The view's preferences, once the application object exists; the class's
// registration calls it, and so may a later start of the application.
void patcherview_definepreferences(void);
t_class* patcherview_class(void);
// The view record of an object of the view class; null for anything else.
t_patcherview* patcherview_record(t_object* view);

KIV_API t_object* patcherview_findpatcherview(int x, int y);
KIV_API void plug_setloopfun(void* a, void* b);
long patcherview_isvisible(t_object* view);
// 1 when the box that has the keyboard focus in this view answers the
// command itself: the command enablers ask before the canvas takes it.
long patcherview_checklockedmenu(t_object* view, t_symbol* command);

void patcherview_dovisible(t_patcherview* x, long front);
void patcherview_invis(t_patcherview* x);
void patcherview_close(t_patcherview* x);

// ---- toolkit start-up, listeners and tooltips (view_toolkit.cpp) ----
void patcherview_initjuce(void);
void patcherview_uninitjuce(void);
void patcherview_quittask(void);
// What needs a display: the tooltip window. Made when the first view shows.
void patcherview_initdisplay(void);
void patcherview_track_tooltip_for_component(void* component);
void patcherview_start_tooltip_tracking(void);
void patcherview_stop_tooltip_tracking(void);
long patcherview_get_tooltip_tracking(void);
void patcherview_set_tooltip_tracking(long flag);
long patcherview_addmouselistener(t_patcherview* x, t_object* listener);
long patcherview_removemouselistener(t_patcherview* x, t_object* listener);
// Frees the view's listener records with the view.
void patcherview_freemouselisteners(t_patcherview* x);

// Test only: views made while this is on start unlocked. No message,
// attribute, preference, file or export reaches it.
void patcherview_test_startunlocked(long on);
// Test-only: key presses count as auto-repeats while on.
void patcherview_test_keyrepeat(long on);

// The edit commands (canvas_commands.cpp): registration, dispatch and
// enablement.
void patcherview_addcommands(t_class* c);
long patcherview_command(t_object* view, t_symbol* s, long ac, t_atom* av, t_atom* rv);
long patcherview_updatecommand(t_object* view, t_symbol* command);

}  // extern "C"

namespace juce {
class Component;
}
// The patcher's boxes, a copy: an object told may change the list.
std::vector<t_object*> patcherview_boxes(t_patcherview* x);
// Sends the message with the view to each box's object that has it.
void patcherview_tellboxes(t_patcherview* x, const char* selector);
// Tells the view's listeners that one of its attributes changed.
void patcherview_notifyattr(t_patcherview* x, const char* name);
// The wait before the tooltip of a component shows: a box's own when its
// object names one, else the tooltip window's 700 ms.
int patcherview_tooltipdelay(juce::Component* c);
