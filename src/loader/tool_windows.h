// tool_windows.h: what the Dependencies and Conflicts windows share: a
// locked patcher window holding one viewer box, the box class that keeps a
// data view for the editor owning the window, the editor's life with its
// window and the patcher it shows, and its stored window preferences.
#pragma once

#include "kiv/kernel.h"
#include "kiv/jbox.h"
#include "kiv/jdataview.h"
#include "kiv/jgraphics.h"

// The viewer box: a data view whose client is the box; the box hands the
// client messages to its owner.
struct t_toolviewer {
    t_jbox box;
    t_jdataview* dv;
    t_jrgba bgcolor;
    t_jrgba framecolor;
    t_jrgba selectcolor;
    double rowheight;
    t_object* owner;  // the editor; null once it has gone
};

// What every editor begins with.
struct t_tooleditor {
    t_object ob;
    t_object* window;   // the window patcher, owned
    t_object* viewer;   // the viewer box inside it, owned by the window patcher
    t_object* patcher;  // the patcher shown, not owned
};

// The stored window preferences of both windows.
struct t_toolprefs {
    t_object ob;
    double rect[4];
    char showobjects;
    char showfoldercontents;
};

// A viewer box class in the "box" name space, with the shared attributes
// and box messages; `methods` adds the class's client messages, `columns`
// makes each box's data view's columns.
t_class* toolviewer_newclass(const char* name, void (*methods)(t_class* c),
                             void (*columns)(t_toolviewer* x));
// A column of the data view with its label and width, at least 35 wide and
// at most `maxwidth`, that the user can hide.
t_jcolumn* toolviewer_addcolumn(t_toolviewer* x, const char* name, t_symbol* label, long width,
                                long maxwidth);
// The editor behind a viewer box, or null.
t_object* toolviewer_owner(void* box);

// The preferences classes, and a record of the editor's window now; null
// when there is no window.
t_class* toolprefs_newclass(const char* name);
t_toolprefs* toolprefs_new(t_class* c, t_tooleditor* x);
// The record stored on the patcher under the key when it is of the class.
t_toolprefs* toolprefs_lookup(t_object* patcher, t_symbol* key, t_class* c);

// What makes one kind of window.
struct t_toolwindow_kind {
    const char* titleformat;  // "%s Dependencies"
    const char* toolbarid;
    const char* viewerclass;
    t_symbol* editorkey;      // where the patcher holds its editor
    t_symbol* prefskey;       // where it holds the preferences record
};

// Makes the editor's window patcher and its viewer box for the patcher:
// the editor attaches to both and to the patcher. 0, or -1 when not even
// the window could be made.
long toolwindow_make(t_tooleditor* x, const t_toolwindow_kind* kind, t_object* patcher,
                     const double rect[4]);
// Brings the patcher's window forward and updates it; without an editor
// under the kind's key, `make` makes one, whose table is filled before its
// window shows.
void toolwindow_show(t_object* patcher, const t_toolwindow_kind* kind,
                     t_tooleditor* (*make)(t_object* patcher), void (*update)(t_tooleditor* x));
// The editor's "notify": the window patcher going stores the preferences
// `prefs` makes and frees the editor; the patcher going frees the editor;
// the viewer box going is forgotten.
void tooleditor_notify(t_tooleditor* x, const t_toolwindow_kind* kind, t_symbol* msg,
                       void* sender, t_toolprefs* (*prefs)(t_tooleditor* x));
// The shared part of an editor's free: lets go of the patcher, the box and
// the window patcher, freeing the window patcher when it still has it.
void tooleditor_free(t_tooleditor* x, const t_toolwindow_kind* kind);
// "updatecommand" (command, out handled): 1 in handled, and whether the
// editor enables the command.
long tooleditor_updatecommand(t_tooleditor* x, t_symbol* command, long* handled);
// The data view of the editor's window, or null.
t_jdataview* tooleditor_dataview(t_tooleditor* x);
// The first selected row's number (1 and up), 0 without one.
long tooleditor_firstselected(t_tooleditor* x);

// Brings the view's rows 1..count to that count: missing rows are added one
// by one and each scrolled into view, surplus rows deleted from the last
// down; every row is redrawn, and the view sorted again.
void toolwindow_setrowcount(t_jdataview* v, long count);
// Shows a file in the desktop's file browser through the "workspace" class;
// nothing without the class.
void toolwindow_reveal(short path, const char* name);

// A version of a collective entry as the Conflicts window shows it: the
// date, and after it the size unless the entry is an external.
void resolveconflicts_infostr(t_fourcc type, uint32_t time, uint32_t size, char* text,
                              long length);
