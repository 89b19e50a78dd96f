/* jdrag.h: the drag-and-drop model: a drag carries items from a source to a
   target, which offers drop actions; on the drop one action runs, creating
   boxes through the target patcher's editing controller. */
#ifndef KIV_JDRAG_H
#define KIV_JDRAG_H

#include "kiv/base.h"
#include "kiv/dictionary.h"

KIV_EXTERN_C_BEGIN

/* The drop location in canvas coordinates (whole numbers). */
KIV_API void jdrag_getlocation(t_object* drag, t_object* view, double* x, double* y);
/* The next created object goes 40 units above this box, once. */
KIV_API void jdrag_setboxlocation(t_object* drag, t_object* box);
/* The source object of the item, or null. */
KIV_API t_object* jdrag_getobject(t_object* drag, long index);
/* One box made at the drop point from the box dictionary, as one undoable
   edit of the view's patcher; the new object or null. The dictionary is the
   creation's from then on (the caller does not free it). */
KIV_API t_object* jdrag_createobject(t_object* drag, t_object* view, t_dictionary* d, long index);
KIV_API t_object* jdrag_createmessage(t_object* drag, t_object* view, t_symbol* selector,
                                      long ac, t_atom* av);
KIV_API t_object* jdrag_createnewobj(t_object* drag, t_object* view, const char* classname,
                                     const char* args);
/* The item's name in a buffer the next call overwrites; with quote, in
   double quotes when it holds white space. Empty when there is none. */
KIV_API const char* jdrag_getitemstring(t_object* drag, long index, long quote, long escape);
KIV_API void jdrag_add(t_object* drag, t_object* receiver, t_symbol* selector,
                       const char* description, void* arg);
KIV_API void jdrag_box_add(t_object* drag, t_object* box, t_symbol* msg);
KIV_API void jdrag_object_add(t_object* drag, t_object* obj, t_symbol* msg);
/* 1 when the items' drag role is the role: any item with flag bit 1, else
   all of them. */
KIV_API long jdrag_matchdragrole(t_object* drag, t_symbol* role, long flag);

KIV_EXTERN_C_END

#endif /* KIV_JDRAG_H */
