// jwind.h: the window object of a top-level document window, `jwind`, and
// the module functions the rest of the system calls.
#pragma once

#include "kiv/kernel.h"
#include "kiv/jgraphics.h"
#include "kiv/jwind.h"

class KivTopLevelWindow;

enum { jwind_maxwords = 20 };

typedef struct _jwind {
    t_object ob;
    void* obex;
    KivTopLevelWindow* window;
    t_object* assoc;
    t_object* commandtarget;
    t_atom_long refcount;
    t_symbol* words[jwind_maxwords];
    t_atom pendingrect[4];
    t_atom_long wordcount;
    void* repaintq;
    char pendingrectkind;
    char hasmenu;
    char active;
    int32_t constraint[4];
} t_jwind;

extern "C" {

void jwind_initclass(void);
t_class* jwind_class(void);
void jwind_close_temporaries(void);
void jwind_notifyprocessactive(long flag);
void jwind_setrenderingengine(long index);
void jwind_setactivelock(long flag);
void jwind_setlockactivewindow(long flag);
void* jwind_getsyswind(t_jwind* x);
t_jwind* jwind_fromsyswind(void* handle);
t_jwind* jwind_getprev(t_jwind* x);
t_jwind* jwind_getnext(t_jwind* x);
t_jwind* jwind_gettopwindow(void);
long jwind_iterate(t_jwind* ignored, method fn, void* arg);
long jwind_closeall(void);
long jwind_close(t_jwind* x);
void jwind_setrect(t_jwind* x, const t_rect* r);
long jwind_save(t_jwind* x);
long jwind_saveas(t_jwind* x);

// The `window` vocabulary of patchers (window_commands.cpp).
void jwind_window(t_jwind* x, t_object* patcher, long ac, t_atom* av);
void jwind_savewindow(t_jwind* x, t_object* binbuf, t_symbol* lead);
void jwind_addcommands(t_class* c);

// The view of the active window (its window object's owner); null when no
// window is active.
t_object* window_activetopview(void);
// The next untitled window name, from the same counter as the windows' own:
// "Untitled1", "Untitled2", ...
t_symbol* wind_nextuntitledname(void);

}  // extern "C"

// The window object of a toolkit window, or null when it is not ours.
t_jwind* jwind_of(void* toolkitwindow);
