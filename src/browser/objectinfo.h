// objectinfo.h: the item and category records that reference lists and the
// object browser share. Items are objects of the "nobox" class
// "obc_objectinfo", so lists own and free them as objects.
#pragma once

#include "kiv/kernel.h"

extern "C" {

typedef struct _objectinfo {
    t_object ob;
    t_symbol* name;
    t_symbol* name_space;
    t_symbol* kind;  // also the item's drag role; the empty symbol when unknown
    t_symbol* digest;  // null for none
    long marked;  // passes the current filter
    t_dictionary* info;  // the class info found for it, not owned
} t_objectinfo;

typedef struct _catinfo {
    t_symbol* key;
    t_symbol* label;
    long filtered;  // items that pass the current filter
    t_linklist* items;  // t_objectinfo, owned
    long open;
    long showsall;
} t_catinfo;

// Registers "obc_objectinfo" (once).
void objectinfo_initclass(void);
// A zero-filled item record; null when the class is not registered.
t_objectinfo* objectinfo_new(void);
// A category record, open and showing its default count, with an empty
// item list; freed with catinfo_free.
t_catinfo* catinfo_new(t_symbol* key, t_symbol* label);
void catinfo_free(t_catinfo* c);

}  // extern "C"
