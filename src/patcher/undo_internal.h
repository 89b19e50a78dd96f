// undo_internal.h: the records of undoable edits. A command is one message
// with its atoms; a command group is an ordered list of commands and nested
// groups (one transaction); the undo object keeps an undo and a redo stack of
// groups for one editing controller.
#pragma once

#include "kiv/kernel.h"
#include "kiv/linklist.h"
#include "kiv/dictionary.h"

extern "C" {

typedef struct _jundo_command {
    t_object ob;
    char* name;
    t_symbol* message;
    t_atom_long argc;
    t_atom* argv;
    long serialnumber;
} t_jundo_command;

typedef struct _jundo_commandgroup {
    t_object ob;
    char* name;
    t_linklist* commands;
    long serialnumber;
} t_jundo_commandgroup;

typedef struct _jundo {
    t_object ob;
    t_object* owner;
    t_jundo_commandgroup* undostack;
    t_jundo_commandgroup* redostack;
    long context;
    char insideredo;
    char insideundo;
    long nextserial;
} t_jundo;

// Registers "jundo", "jundo_command" and "jundo_commandgroup" in "nobox"; idempotent.
void jundo_initclass(void);

t_jundo* jundo_new(t_object* owner);
t_kiv_err jundo_pushcommand(t_jundo* x, long stack, t_jundo_commandgroup* group);
t_kiv_err jundo_popcommand(t_jundo* x, long stack, t_jundo_commandgroup** group);
t_jundo_commandgroup* jundo_topcommand(t_jundo* x, long stack);
const char* jundo_topname(t_jundo* x, long stack);
long jundo_topserialnumber(t_jundo* x, long stack);
long jundo_canundo(t_jundo* x);
long jundo_canredo(t_jundo* x);
t_kiv_err jundo_undo(t_jundo* x);
t_kiv_err jundo_redo(t_jundo* x);
t_jundo_commandgroup* jundo_getundostack(t_jundo* x, long stack);
long jundo_getcurrentcontext(t_jundo* x);
long jundo_insideundo(t_jundo* x);
long jundo_insideredo(t_jundo* x);
t_kiv_err jundo_appendtodictionary(t_jundo* x, t_dictionary* d);

// The command takes the object atoms' objects; the caller keeps its array.
t_jundo_command* jundo_command_new(const char* name, t_symbol* message, long argc, t_atom* argv);
t_kiv_err jundo_command_execute(t_jundo_command* x, t_object* target);
const char* jundo_command_getname(t_jundo_command* x);
t_symbol* jundo_command_getmessage(t_jundo_command* x);
t_kiv_err jundo_command_getargs(t_jundo_command* x, long* argc, t_atom** argv);
void jundo_command_setname(t_jundo_command* x, const char* name);
t_kiv_err jundo_command_appendtodictionary(t_jundo_command* x, t_dictionary* d);

t_jundo_commandgroup* jundo_commandgroup_new(const char* name);
t_kiv_err jundo_commandgroup_push(t_jundo_commandgroup* x, t_object* entry);
t_kiv_err jundo_commandgroup_append(t_jundo_commandgroup* x, t_object* entry);
t_kiv_err jundo_commandgroup_pop(t_jundo_commandgroup* x, t_object** entry);
t_kiv_err jundo_commandgroup_execute(t_jundo_commandgroup* x, t_object* target);
long jundo_commandgroup_getsize(t_jundo_commandgroup* x);
long jundo_commandgroup_numcommands(t_jundo_commandgroup* x);
t_kiv_err jundo_commandgroup_getindex(t_jundo_commandgroup* x, long index, t_object** entry);
t_kiv_err jundo_commandgroup_getcommand(t_jundo_commandgroup* x, long index, t_object** entry);
t_kiv_err jundo_commandgroup_getargsiftopmatches(t_jundo_commandgroup* x, t_symbol* s,
                                                 long* argc, t_atom** argv);
typedef long (*t_jundo_commandfn)(t_jundo_command* c, void* arg);
void jundo_commandgroup_funall_break(t_jundo_commandgroup* x, t_jundo_commandfn fn, void* arg);
const char* jundo_commandgroup_getname(t_jundo_commandgroup* x);
void jundo_commandgroup_setname(t_jundo_commandgroup* x, const char* name);
t_kiv_err jundo_commandgroup_appendtodictionary(t_jundo_commandgroup* x, t_dictionary* d);

}  // extern "C"
