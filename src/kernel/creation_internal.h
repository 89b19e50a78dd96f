// creation_internal.h: the creator object and the object name table, as the
// kernel and the object system use them.
#pragma once

#include "kiv/kernel.h"

extern "C" {

// ---- the creator object ----

// The creator object bound to "#N": its methods are constructors, called
// without a receiver. Its message list is null until creator_init has run.
extern t_object g_kiv_qnewobj;

// Makes the creator object and binds "#N" to it; after obex_init, once (a
// second call does nothing).
void creator_init(void);
// The setup function of the "#N" class, for obj_new.
void c_qnew(void);
// Always null: the creator's class is defined on first use by obj_new.
t_messlist* qnew_getclass(void);
// The creator's "vtable" constructor: a table made through the loader.
void* vtable_new(t_symbol* ignored, long ac, t_atom* av);

// ---- the object name table ----

// One object name of a file. The lists of nametab_oblist hold these.
typedef struct _nametab_entry {
    t_symbol* objectname;
    t_symbol* filename;
    t_symbol* helpname;
} t_nametab_entry;

// Empties both tables, making them when they do not exist.
void nametab_init(void);
// Records that the file defines the object name and that the help name
// documents it; the empty symbol as help name stands for the file name.
void nametab_add(t_symbol* objectname, t_symbol* filename, t_symbol* helpname);
// As nametab_filename, but -1 when the file name does not fit in out's 512
// bytes (both post an error; nametab_filename gives the name cut): callers
// that look for the file stop there rather than look for another one.
long nametab_filename_whole(char* out, t_symbol* name);
// Copies the help name of a registered object name into out, which holds
// size bytes, and returns 1; else (also when the name does not fit) empties
// out and returns 0.
long nametab_helpname(char* out, long size, t_symbol* name);
// The first object name the file defines, with 1; else the file name without
// its suffix, with 0.
long nametab_objectname(const char* filename, t_symbol** out);
// The list of the file's entries, or null; out gets the file name without its
// suffix.
t_linklist* nametab_oblist(const char* filename, t_symbol** out);
// The file's object names plus one for the file's own name.
long nametab_objectcount(const char* filename);
// Object name number index of the file; index one past the last gives the
// file's own name.
long nametab_objectname_index(const char* filename, long index, t_symbol** out);
// Adds the object names of the file as aliases of the class being installed,
// except names a loaded box class already has.
void nametab_makealiases(t_symbol* filename);

}  // extern "C"
