// proxy_internal.h: the proxy record and its class start-up.
#pragma once

#include "kiv/kernel.h"
#include "kiv/proxy.h"

extern "C" {

typedef struct proxy {
    t_object ob;
    long* stuffloc;      // the owner's current-inlet field, or null
    t_object* owner;
    long id;             // the inlet number this proxy stands for
    method intfn;        // the owner's methods, found once when made
    method bangfn;
    method floatfn;
    method listfn;
    t_symbol* anythingmap; // other messages go to the owner's method of this name
    struct inlet* inlet;   // the inlet whose destination is this proxy
} t_proxy;

// Registers the class "proxy" in "nobox". Idempotent.
void proxy_initclass(void);
// Told by an inlet that goes away while its destination may be a proxy that
// still names it, so a proxy freed later does not reach the freed inlet.
void proxy_inlet_gone(t_object* dest, struct inlet* inlet);

}  // extern "C"
