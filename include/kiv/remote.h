/* remote.h: objects in a peer process of the same user. A handle stands for
   an object the peer's server holds; each call opens its own connection to
   the peer's address ("kivremote://127.0.0.1:PORT" or a local socket name),
   sends one request, reads one response and closes. The server at the other
   end must run as our own user, else nothing is sent. Results are 0 or the
   peer's error code, -1 when the exchange failed; handles are freed with
   object_free, which frees the peer's object too. The forms without flags
   send flags 0; flag 1 asks the peer not to serve the request inside a read
   its main thread waits on. */
#ifndef KIV_REMOTE_H
#define KIV_REMOTE_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

KIV_API void* remote_object_new_typed(const char* address, t_symbol* name_space, t_symbol* classname,
                                      long ac, t_atom* av, long bodylength, const char* body);
KIV_API void* remote_object_new_typed_flags(const char* address, t_symbol* name_space,
                                            t_symbol* classname, long ac, t_atom* av,
                                            t_atom_long flags, long bodylength, const char* body);
KIV_API void* remote_object_get(const char* address, t_symbol* name, long bodylength,
                                const char* body);
KIV_API void* remote_object_get_flags(const char* address, t_symbol* name, t_atom_long flags,
                                      long bodylength, const char* body);
/* An object the peer's method returns comes back as a new local object of
   its class in rv, which the caller frees. */
KIV_API t_kiv_err remote_object_method_typed(void* handle, t_symbol* s, long ac, t_atom* av,
                                             t_atom* rv, long bodylength, const char* body);
KIV_API t_kiv_err remote_object_method_typed_flags(void* handle, t_symbol* s, long ac, t_atom* av,
                                                   t_atom* rv, t_atom_long flags, long bodylength,
                                                   const char* body);
KIV_API t_kiv_err remote_object_attr_setvalueof(void* handle, t_symbol* attrname, long ac,
                                                t_atom* av, long bodylength, const char* body);
KIV_API t_kiv_err remote_object_attr_setvalueof_flags(void* handle, t_symbol* attrname, long ac,
                                                      t_atom* av, t_atom_long flags,
                                                      long bodylength, const char* body);
/* The values come in a new array the caller frees; none, count 0. */
KIV_API t_kiv_err remote_object_attr_getvalueof(void* handle, t_symbol* attrname, long* ac,
                                                t_atom** av, long bodylength, const char* body);
KIV_API t_kiv_err remote_object_attr_getvalueof_flags(void* handle, t_symbol* attrname, long* ac,
                                                      t_atom** av, t_atom_long flags,
                                                      long bodylength, const char* body);

/* Where the peer's own server listens, starting ours first when the command
   line asks for it ("/sms "); null when no server runs or none may. */
KIV_API t_symbol* kivserver_getremoteurl(void);
/* The body of the request being served, for the object serving it: 0, or
   -1 with 0 and null outside a request (nothing written without both). */
KIV_API t_kiv_err kivserver_getcontent(long* bodylength, char** body);

KIV_EXTERN_C_END

#endif
