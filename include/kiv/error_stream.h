/* error_stream.h: listening to every error reported through object_error.
   Each error text comes back as atoms in an `error` message to every
   subscriber, the most recent subscriber first. */
#ifndef KIV_ERROR_STREAM_H
#define KIV_ERROR_STREAM_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

/* One subscription: a 16-byte node of the global list. */
typedef struct _error_subscriber {
    t_object* object; /* null once unsubscribed while the list was being walked */
    struct _error_subscriber* next;
} t_error_subscriber;

/* Puts a node for the object at the head of the list; an object subscribed
   twice is in the list twice. Null when memory ran out. */
KIV_API t_error_subscriber* error_subscribe(t_object* x);
/* Removes the first node, from the head, that holds the object; nothing
   when there is none. */
KIV_API void error_unsubscribe(t_object* x);

KIV_EXTERN_C_END

KIV_STATIC_ASSERT(sizeof(t_error_subscriber) == 16, "subscriber node");

#endif
