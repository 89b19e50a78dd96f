// bpatcher_box.h: the "bpatcher" box record and what the view's parts of it
// call on the box.
#pragma once

#include "kiv/jbox.h"
#include "kiv/linklist.h"

// The old text form and the attribute both hold at most this many args.
constexpr long BPATCHER_MAXARGS = 256;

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
};

extern "C" {
void jbpatcher_initclass(void);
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
// Opens a view of the inner patcher in a window of its own.
void bpatcher_newview(t_jbpatcher* x);
