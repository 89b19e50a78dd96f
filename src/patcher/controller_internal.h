// controller_internal.h: the editing controller's record and the calls the
// rest of the patcher model makes on it.
#pragma once

#include "kiv/jpatchercontroller.h"
#include "kiv/kernel.h"
#include "kiv/linklist.h"
#include "patcher/undo_internal.h"

extern "C" {

typedef struct _jpatchercontroller {
    t_object ob;
    t_object* patcher;
    t_jundo* undo;
    t_linklist* transactions;  // open transactions, innermost first
    t_jundo_commandgroup* savebox;
    t_jundo_commandgroup* savetext;
    t_object* view;
    double runningoffset[2];
    char disableoffset;
    char autoeditnextbox;
    char keepnewobjects;
    t_symbol* protoname;
    double position[2];
    // Beyond the record as the documents give it:
    long cleanserial;   // the top serial when the patcher was last clean; -1: marked dirty
    char globalentry;   // inside the C entry point of "setglobalattr"
} t_jpatchercontroller;

void jpatchercontroller_initclass(void);
// The dependency edit messages (controller_dependencies.cpp).
void jpatchercontroller_adddependencymessages(t_class* c);
// "alignboxes", "alignboxes_specific" and "distribute" (controller_arrange.cpp).
void jpatchercontroller_addarrangemessages(t_class* c);

// True when the top serial differs from the one the last "clean" recorded.
long jpatchercontroller_isdirty(t_object* c);
// "clean" records the top serial; "dirty" makes every serial differ.
void jpatchercontroller_markclean(t_object* c);
void jpatchercontroller_markdirty(t_object* c);

// Shared by the two controller files.
t_jpatchercontroller* jpatchercontroller_record(t_object* c);
t_jundo_commandgroup* jpatchercontroller_topgroup(t_jpatchercontroller* x);
long jpatchercontroller_replaying(t_jpatchercontroller* x);
t_symbol* jpatchercontroller_rectattr(t_object* view);
t_kiv_err jpatchercontroller_pushcommand(t_object* group, const char* name, t_symbol* message,
                                         long argc, t_atom* argv);
// The handlers of the messages defined in controller_paste.cpp.
t_kiv_err jpatchercontroller_copy_imp(t_jpatchercontroller* x, t_symbol* s, long ac, t_atom* av,
                                      t_atom* rv);
t_kiv_err jpatchercontroller_cut_imp(t_jpatchercontroller* x, t_symbol* s, long ac, t_atom* av,
                                     t_atom* rv);
t_kiv_err jpatchercontroller_paste_imp(t_jpatchercontroller* x, t_symbol* s, long ac, t_atom* av,
                                       t_atom* rv);
t_kiv_err jpatchercontroller_duplicate_imp(t_jpatchercontroller* x, t_symbol* s, long ac,
                                           t_atom* av, t_atom* rv);
t_kiv_err jpatchercontroller_replace_imp(t_jpatchercontroller* x, t_symbol* s, long ac,
                                         t_atom* av, t_atom* rv);
t_kiv_err jpatchercontroller_pastereplace_imp(t_jpatchercontroller* x, t_symbol* s, long ac,
                                              t_atom* av, t_atom* rv);

}  // extern "C"

// One atom of each kind, for the argument lists of undo records.
inline t_atom sym_atom(t_symbol* s)
{
    t_atom a;
    atom_setsym(&a, s);
    return a;
}

inline t_atom long_atom(t_atom_long n)
{
    t_atom a;
    atom_setlong(&a, n);
    return a;
}

inline t_atom float_atom(double f)
{
    t_atom a;
    atom_setfloat(&a, f);
    return a;
}

inline t_atom obj_atom(void* o)
{
    t_atom a;
    atom_setobj(&a, o);
    return a;
}
