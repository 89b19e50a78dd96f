// bpatcher_box.h: the "bpatcher" box record and what the view's parts of it
// call on the box.
#pragma once

#include "kiv/classes.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/linklist.h"

namespace juce {
class Graphics;
}

// The old text form and the attribute both hold at most this many args.
constexpr long BPATCHER_MAXARGS = 256;

// Only this many inlets and outlets of a module get sockets.
constexpr int MODULE_MAXSOCKETS = 16;

// What a module's frame shows, for drawing.
struct t_module_socket {
    t_rect rect;
    char visible;
    t_jrgba color;
};
struct t_module_positions {
    float barheight;   // top and bottom bars
    float sidewidth;
    t_jrgba framecolor;
    long numinlets;
    long numoutlets;
    t_module_socket inlets[MODULE_MAXSOCKETS];
    t_module_socket outlets[MODULE_MAXSOCKETS];
};

struct t_module_state {
    t_object* connection;
    t_pt start;
    char outletstate[MODULE_MAXSOCKETS];
    char inletstate[MODULE_MAXSOCKETS];
    int currentoutlet;
    char moving;
    char deletehover;
    char expandhover;
    char haspanel;
    char panelopen;
    t_pt boxorigin;
    t_pt pressed;
    t_object* panelview;
    t_object* panelbox;
    // Where a dragged connection would go: a module box and its inlet.
    t_object* target;
    long targetinlet;
};

struct t_jbpatcher {
    t_jbox box;                // firstin: the inner patcher while one is held, else the box
    t_linklist* components;    // one per parent view showing the box; not owned
    t_symbol* name;
    t_atom_long argc;
    t_atom args[BPATCHER_MAXARGS];
    t_object* previousbp;      // what "#BP" named before an embedded box took it
    double offset[2];
    t_atom_long ready;         // notifications wait for the construction to end
    t_pt dragpt;
    t_atom_long dragscrolling;
    t_jrgba bgcolor;
    t_jrgba patchercolor;
    short loadedfromfile;
    short path;
    char clickthrough;
    char lockeddragscroll;
    char embed;
    char border;
    char enablehscroll;
    char enablevscroll;
    char haspatcher;
    char bgmode;
    t_fourcc filetype;
    char modulemode;
    t_module_state module;
};

extern "C" {
void jbpatcher_initclass(void);
// The holder of an inner view: registered with the box class.
void bpatcher_holder_initclass(void);
// The parent view changed its zoom: each inner view follows it.
void jbpatcher_notifyzoom(t_jbpatcher* x, t_object* parentview);
void jbpatcher_setpatcher(t_jbpatcher* x, t_object* p);
// Loads the named file (found on the search path) as the inner patcher; with
// undo, the patcher it replaces is kept in the parent's open transaction.
void jbpatcher_replace(t_jbpatcher* x, t_symbol* s, long undo);
t_object* jbpatcher_load(t_jbpatcher* x, const char* name, short path, t_fourcc type);
void jbpatcher_setoffset(t_jbpatcher* x, double ox, double oy);
}

// The inner view that shows the box's patcher in a parent view; null while
// that view has none.
t_object* bpatcher_innerview(t_jbpatcher* x, t_object* parentview);
// The components of every parent view drop, take or shift the inner patcher.
void bpatcher_components_drop(t_jbpatcher* x);
void bpatcher_components_attach(t_jbpatcher* x);
void bpatcher_components_move(t_jbpatcher* x);
// Opens a view of the inner patcher in a window of its own.
void bpatcher_newview(t_jbpatcher* x);

// Module mode: the frame, its sockets and buttons (box coordinates).
void bpatcher_module_init(t_jbpatcher* x);
void bpatcher_module_free(t_jbpatcher* x);
void bpatcher_module_findpanel(t_jbpatcher* x);
void bpatcher_module_initclass(t_class* c);
t_rect bpatcher_module_socket(long index, long count, double w, double h, bool outlet);
t_rect bpatcher_module_deleter(double w);
t_rect bpatcher_module_expander(double w);
void bpatcher_module_calcpositions(t_jbpatcher* x, t_rect* r, t_module_positions* out);
// Each answers true when the module took the event.
bool bpatcher_module_mousedown(t_jbpatcher* x, t_object* view, t_pt pt, long modifiers);
bool bpatcher_module_mousedrag(t_jbpatcher* x, t_object* view, t_pt pt, long modifiers);
void bpatcher_module_mouseup(t_jbpatcher* x, t_object* view, t_pt pt, long modifiers);
void bpatcher_module_mousemove(t_jbpatcher* x, t_object* view, t_pt pt, long modifiers);
void bpatcher_module_mouseleave(t_jbpatcher* x, t_object* view, t_pt pt, long modifiers);
// The frame, its sockets and buttons over a component of that size.
void bpatcher_module_draw(t_jbpatcher* x, juce::Graphics& g, double w, double h);
// The frame's bars and sides, which the inner canvas keeps clear of.
constexpr int MODULE_BARHEIGHT = 18;
constexpr int MODULE_SIDEWIDTH = 6;
// The components of every parent view take a new border or scroll bars.
void bpatcher_components_updateborder(t_jbpatcher* x);
void bpatcher_components_updatescroll(t_jbpatcher* x);
