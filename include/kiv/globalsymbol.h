/* globalsymbol.h: objects finding each other through names: named
   connections between one server and its clients, global symbols binding one
   object per (name, class name), and symbol objects for lists. */
#ifndef KIV_GLOBALSYMBOL_H
#define KIV_GLOBALSYMBOL_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

/* Supplied by the clients of a named connection: returns the client's
   successor (null for the last) and stores in link the address of the
   client's own link field. */
typedef void* (*t_connection_nextfn)(void* client, void*** link);

KIV_API long connection_server(t_object* x, t_symbol* name);
KIV_API long connection_client(t_object* x, t_symbol* name, t_symbol* classname,
                               t_connection_nextfn next);
KIV_API long connection_send(t_object* server, t_symbol* name, t_symbol* mess, void* arg);
KIV_API long connection_delete(t_object* x, t_symbol* name);

KIV_API long globalsymbol_bind(t_object* x, const char* name);
KIV_API void globalsymbol_unbind(t_object* x, const char* name);
KIV_API void* globalsymbol_reference(t_object* x, const char* name, const char* classname);
KIV_API void globalsymbol_dereference(t_object* x, const char* name, const char* classname);
KIV_API void globalsymbol_notify(t_object* x, const char* name, t_symbol* mess, void* data);
KIV_API void globalsymbol_initclass(void);

/* A minimal object holding a symbol, for lists whose items must be objects. */
typedef struct _symobject {
    t_object obj;
    t_symbol* sym;
    long flags;
    void* thing;
} t_symobject;

KIV_API void* symobject_new(t_symbol* sym);
KIV_API long symobject_linklist_match(void* a, void* b);
KIV_API void symobject_initclass(void);

KIV_EXTERN_C_END

#endif
