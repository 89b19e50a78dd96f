/* jpatchline.h: patch cords, the document objects for the connections
   between boxes, and the patcher's side of keeping them: notifications to
   its views, bulk updates during drags, cord lookups and name paths. */
#ifndef KIV_JPATCHLINE_H
#define KIV_JPATCHLINE_H

#include "kiv/base.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"

KIV_EXTERN_C_BEGIN

struct _jpatchline;

/* ---- the cord (patcher_lines.cpp, patchline_watch.cpp, patchline_type.cpp) ---- */
/* 0 when the kernel connection was made, else -1. */
KIV_API long jpatchline_plugin(struct _jpatchline* l);
KIV_API void jpatchline_unplug(struct _jpatchline* l);
KIV_API void jpatchline_updateinletnum(struct _jpatchline* l, long notify);
KIV_API void jpatchline_updateoutletnum(struct _jpatchline* l, long notify);
/* Tells both end objects: code 0 disconnected, 1 connected, 2 the destination
   moved and the source outlet's connections were re-sorted. */
KIV_API long jpatchline_patchlineupdate(struct _jpatchline* l, long code);
KIV_API void jpatchline_notifychanged(struct _jpatchline* l);
/* Draws cords of a message type with fn (cord, view, selected, second flag)
   in place of the plain stroke; replaces an earlier method for the type. */
KIV_API void jpatchline_addpaintmethod(t_symbol* type, method fn, double a, double b);
KIV_API t_symbol* jpatchline_gettype(struct _jpatchline* l);
KIV_API long jpatchline_istype(struct _jpatchline* l, t_symbol* type);
/* The message type of an outlet, followed up through subpatcher inlet boxes;
   null when the chain gives none. */
KIV_API t_symbol* outlet_gets2(void* outlet);
KIV_API t_symbol* outlet_gets2_nth(void* outlet, long n);

/* ---- views and notifications (patcher_notify.cpp) ---- */
KIV_API void jpatcher_linkview(t_object* p, t_object* view);
KIV_API void jpatcher_unlinkview(t_object* p, t_object* view);
KIV_API void jpatcher_viewnotify(t_object* p, t_object* view, t_symbol* msg);
KIV_API void jpatcher_addboxlistener(t_object* p, t_object* listener);
KIV_API void jpatcher_removeboxlistener(t_object* p, t_object* listener);
KIV_API void jpatcher_linenotify(t_object* p, t_object* line, t_symbol* msg);
KIV_API void jpatcher_redraw(t_object* p);
KIV_API void jpatcher_notifybegintransaction(t_object* p, t_object* client);
KIV_API void jpatcher_notifyendtransaction(t_object* p, t_object* client);
KIV_API void jbox_boxnotifyredrawifspooled(t_jbox* b);
KIV_API void jpatcher_redrawpendingnow(t_object* p);

/* ---- bulk update and cord upkeep (patcher_notify.cpp) ---- */
KIV_API void jpatcher_beginbulkupdate(t_object* p);
KIV_API void jpatcher_finishbulkupdate(t_object* p);
KIV_API void jpatcher_updateconnectedlines(t_object* p, t_object* box);
KIV_API void jpatcher_updatelines(t_object* p);
KIV_API void jpatcher_freeconnectedlines(t_object* p, t_object* box);
/* The patcher's "disconnect": source box, outlet, destination box, inlet. */
KIV_API t_kiv_err jpatcher_disconnect(t_object* p, t_symbol* s, long argc, t_atom* argv);
KIV_API t_object* jpatcher_getpatchline(t_object* p, t_object* box1, long outletnum,
                                        t_object* box2, long inletnum);
/* The first cord between the boxes of the two objects from that outlet; the
   inlet is not compared. */
KIV_API t_object* jpatcher_linefromobjects(t_object* p, t_object* src, t_object* dst,
                                           long outletnum);

/* ---- name paths and views (patchline_restore.cpp) ---- */
/* Splits a scripting name path at ":"; the caller frees the null-ended array
   with sysmem_freeptr. Answers the number of names. */
KIV_API long jpatcher_namepath_symarray_new(t_symbol* path, t_symbol*** names);
KIV_API long jpatcher_clearifunlocked(t_object* view, char* flag);

KIV_EXTERN_C_END

#endif /* KIV_JPATCHLINE_H */
