// registry_internal.h: the registry's records and the functions the object
// system's own modules use beyond the plug-in interface.
#pragma once

#include <atomic>

#include "kiv/kernel.h"

extern "C" {

// One registration: what the name-space table holds under the name.
typedef struct reg_object {
    t_object ob;
    t_symbol* name;
    t_object* object;
    t_atom_long refcount; // registrations; the attribute "refcount"
    t_hashtab* clients;   // client -> client, not owned; made on first attach
    // Beyond the record as the documents give it: the clients counted (a
    // grown table's size is a walk of all its slots), and the client tables
    // this one replaced as it grew, kept for a notification still walking one.
    t_atom_long clientcount;
    struct reg_retired* retired;
} t_reg_object;

// The pointer map's record for a registered object.
typedef struct reg_object_pmap {
    t_object ob;
    t_object* object;
    t_symbol* name;
    t_symbol* name_space;
} t_reg_object_pmap;

// Everyone waiting for one name in one name space.
typedef struct reg_object_subscription_entry {
    t_object ob;
    t_symbol* name_space;
    t_symbol* name;
    t_hashtab* subscribers; // client -> t_reg_object_subscriber
    t_atom_long subscribercount; // as the registration's
    struct reg_retired* retired;
} t_reg_object_subscription_entry;

typedef struct reg_object_subscriber {
    t_object ob;
    t_symbol* name_space;
    t_symbol* name;
    t_symbol* classname; // only objects of this class attach it; null for any
    t_object* client;
} t_reg_object_subscriber;

// Name space -> (name -> subscription entry); made on the first subscription.
extern t_hashtab* _reg_object_subscription;

// Drops one reference; 1 when none remain and the object may be freed.
long object_release_canfree(t_object* x);
// 1 when no references remain or the object has no obex.
long object_canfree(t_object* x);
// Lowers the registration count of an object registered more than once.
long object_decrement_registered(t_object* x);
// Notifies one client only, as object_notify would.
long object_notify_specific(void* x, t_symbol* s, void* data, void* client);
// Takes a registered object out of a client's server list.
long object_detach_removeserver(void* client, void* server);
// 1 for the letter u followed by exactly nine digits.
long symbol_is_unique(t_symbol* s);
// Ends every subscription of a client that is being freed.
void object_subscriptions_remove(void* client);
// Makes and registers the four registry classes; a start-up step of obex_init.
void reg_object_init(void);

}  // extern "C"

// Registrations of objects that have no obex, and so no fast record to keep
// their names: the pointer map keeps them, and freeing such an object asks
// the registry only while there are any. Read inline: containers ask at
// every element they free.
extern std::atomic<long> g_registry_bare_registrations;
inline long registry_bare_count()
{
    return g_registry_bare_registrations.load(std::memory_order_acquire);
}
