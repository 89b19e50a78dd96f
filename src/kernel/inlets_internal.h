// inlets_internal.h: the inlet record. The object system needs its shape
// now: an object's extended header can sit in the inlet heading its list.
#pragma once

#include "kiv/kernel.h"

extern "C" {

typedef struct inlet {
    t_messlist* i_messlist; // inlets have no inlet or outlet lists of their own
    t_ptr_int i_magic;
    t_object* i_dest;
    t_object* i_owner;
    t_symbol* i_sel;
    method i_fn;
    struct inlet* i_next;
    void* i_incoming;
    t_hashtab* i_obex; // the owner's obex when this record heads its list
} t_inlet;

typedef struct outlet {
    t_messlist* o_messlist;
    t_ptr_int o_magic;
    void* o_connections;
    t_object* o_owner;
    t_symbol* o_type;
    t_inlet* o_chain;
    struct outlet* o_next;
} t_outlet;

// Free methods of the inlet and outlet classes: each takes itself out of its
// owner's list.
void inlet_free(t_inlet* x);
void outlet_free(t_outlet* x);

}  // extern "C"
