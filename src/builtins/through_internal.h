// through_internal.h: named channels, the records that carry a message from
// senders to the receivers sharing a name, across schedulers. The MIDI
// objects and grab reach channels through these calls.
#pragma once

#include <atomic>

#include "kiv/kernel.h"
#include "kiv/linklist.h"
#include "kiv/systhread.h"

extern "C" {

typedef void (*t_through_donefn)(void* arg);

// The main channel object (bound to the name's symbol) and its per-scheduler
// peers share this record.
typedef struct _through {
    t_object ob;
    t_symbol* name;
    std::atomic<int32_t> refcount;
    t_atom* value_atoms;
    // 64-bit end to end: a 16-bit count wraps past 32767 atoms and the copy
    // into the shorter array then runs off its end.
    t_atom_long value_count;
    t_object* scheduler;  // null for the main object
    t_linklist* peers;
    t_linklist* pending;
    void* flush_clock;
    t_systhread_rwlock peers_lock;
    // A peer's main object; a peer holds one reference on it, so a peer
    // that outlives its last user mid-delivery still finds its list.
    struct _through* channel;
    // Separates reads and writes of the stored value arriving on different
    // threads; never held while anything is sent.
    t_systhread_mutex value_lock;
} t_through;

// One message queued for delivery on another scheduler; reference counted
// with object_retain and object_release.
typedef struct _through_sendit_data {
    t_object ob;
    t_symbol* selector;
    t_atom_long argc;
    t_atom* argv;
    t_through_donefn done;
    void* done_arg;
} t_through_sendit_data;

void through_initclass(void);
void send_initclass(void);
void receive_initclass(void);
void value_initclass(void);

t_through* through_new(t_symbol* name);
void through_detach(t_through* channel);
void through_add(t_through* channel, t_object* scheduler, void* destination);
void through_rm(t_through* channel, t_object* scheduler, void* destination);
t_through* through_findpeer(t_through* channel, t_object* scheduler);

void through_scheduler_sendit(t_through* channel, t_object* sender, t_object* handler, long flags,
                              t_symbol* selector, long argc, t_atom* argv);
void through_scheduler_sendit_extended(t_through* channel, t_object* sender, t_object* handler,
                                       long flags, t_symbol* selector, long argc, t_atom* argv,
                                       t_through_donefn done, void* done_arg);
void through_scheduler_bang(t_through* channel, t_object* sender, t_object* handler, long flags);
void through_scheduler_int(t_through* channel, t_object* sender, t_object* handler, long flags,
                           t_atom_long n);
void through_scheduler_float(t_through* channel, t_object* sender, t_object* handler, long flags,
                             double f);
void through_scheduler_list(t_through* channel, t_object* sender, t_object* handler, long flags,
                            t_symbol* selector, long argc, t_atom* argv);
void through_scheduler_anything(t_through* channel, t_object* sender, t_object* handler,
                                long flags, t_symbol* selector, long argc, t_atom* argv);

// Replaces the stored value by `count` uninitialised atoms; the caller holds
// the channel's value_lock. 0 on success, -1 when memory ran out (the value
// is then empty).
long through_newdata(t_through* channel, t_atom_long count);
// Delivery through one record's outlet, at once.
void through_sendit(t_through* x, t_symbol* selector, long argc, t_atom* argv);

t_class* value_getclass(void);

}  // extern "C"
