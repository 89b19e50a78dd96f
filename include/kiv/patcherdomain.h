/* patcherdomain.h: the library that classes of other class name spaces than
   "box" build on: the name space's set-up, inlet and outlet arrays, and one
   directed graph of the domain's objects per patcher, kept in step with the
   patch cords. */
#ifndef KIV_PATCHERDOMAIN_H
#define KIV_PATCHERDOMAIN_H

#include "kiv/base.h"
#include "kiv/classes.h"
#include "kiv/multigraph.h"

KIV_EXTERN_C_BEGIN

struct outlet;

/* The maker of a domain's objects: (name space, class name, count, atoms,
   name space). */
typedef t_object* (*t_patcherdomain_factory)(t_symbol* name_space, t_symbol* classname,
                                             long argc, t_atom* argv, t_symbol* name_space2);

KIV_API t_class* patcherdomain_namespace_init(t_symbol* name_space,
                                              t_patcherdomain_factory factory);
KIV_API void patcherdomain_class_register(t_symbol* name_space, t_class* c);

/* Inlet arrays: count - 1 proxies (slot k - 1 holds inlet k) and a null
   slot; null below 2. Outlet arrays: count outlets and a null slot; null
   below 1. */
KIV_API void patcherdomain_makeinlets(t_object* x, long count, void*** inlets, long* stuffloc);
KIV_API void patcherdomain_freeinlets(t_object* x, void** inlets);
KIV_API void patcherdomain_inlets_resize(t_object* x, long newcount, void*** inlets,
                                         long oldcount);
KIV_API void patcherdomain_makeoutlets(t_object* x, long count, struct outlet*** outlets,
                                       const char* type);
KIV_API void patcherdomain_freeoutlets(t_object* x, struct outlet** outlets);
KIV_API void patcherdomain_outlets_resize(t_object* x, long newcount, struct outlet*** outlets,
                                          long oldcount, const char* type);

KIV_API t_multinode* patcherdomain_node_new(t_object* x, t_symbol* domain, long inletcount,
                                            long outletcount, t_multigraph** graph);
KIV_API void patcherdomain_node_free(t_object* x, t_symbol* domain, t_multinode* node);

/* Ready-made "connectionaccept" and "patchlineupdate" methods. */
KIV_API long patcherdomain_simple_connectionaccept(t_object* src, t_object* dst, long outlet,
                                                   long inlet);
KIV_API long patcherdomain_simple_patchlineupdate(t_object* x, t_object* line, long code,
                                                  t_object* src, long outlet, t_object* dst,
                                                  long inlet);

KIV_EXTERN_C_END

#endif
