/* jpatcher_sets.h: sets of boxes and cords: filters that rewrite a box set in
   place, the temporary marks that make membership cheap, the cords of a box
   set, the boxes a set reaches, the new-object log, box lists and the
   bounding rectangle of a set. A box set is an atom array of box objects;
   the filters keep the order of what they keep and write the new count back. */
#ifndef KIV_JPATCHER_SETS_H
#define KIV_JPATCHER_SETS_H

#include "kiv/base.h"
#include "kiv/jbox.h"

KIV_EXTERN_C_BEGIN

/* ---- filters: -1 for a missing argument, else 0; a count of 0 returns at
   once; atoms holding no object are dropped ---- */
typedef long (*t_jpatcher_selector)(t_object* obj, void* arg);
KIV_API t_kiv_err jpatcher_apply_selector(t_object* p, t_jpatcher_selector test, void* arg,
                                          long* count, t_atom* atoms);
KIV_API t_kiv_err jpatcher_understands(t_object* p, t_symbol* selector, long* count,
                                       t_atom* atoms);
/* Operation 0 equal, -1 less than, 1 not less than; the object stays when the
   test differs from negate. Objects without the attribute always go. */
KIV_API t_kiv_err jpatcher_queryattr(t_object* p, t_symbol* attr, long op, long negate,
                                     long valuecount, t_atom* values, long* count,
                                     t_atom* atoms);
KIV_API t_kiv_err jpatcher_ptintersectsboxrect(t_object* p, t_pt pt, t_symbol* rectname,
                                               long* count, t_atom* atoms);
KIV_API t_kiv_err jpatcher_rectintersectsboxrect(t_object* p, t_rect r, t_symbol* rectname,
                                                 long* count, t_atom* atoms);
KIV_API t_kiv_err jpatcher_inletcanconnect(t_object* p, t_object* box, long outlet, long* count,
                                           t_atom* atoms);
KIV_API t_kiv_err jpatcher_outletcanconnect(t_object* p, t_object* box, long inlet, long* count,
                                            t_atom* atoms);
KIV_API t_kiv_err jpatcher_excludeboxes(t_object* p, long exclusioncount, t_atom* exclusions,
                                        long* count, t_atom* atoms);
KIV_API t_kiv_err jpatcher_excludemarkedboxes(t_object* p, long* count, t_atom* atoms);
/* Copies the atoms, allocating *dest when it is null. */
KIV_API t_kiv_err atom_copyargv(long count, t_atom* atoms, t_atom** dest);

/* ---- temporary marks: each nested marking takes the next bit of the
   patcher's mark word and gives it back in reverse order ---- */
KIV_API void jpatcher_box_pushtemp(t_object* p);
KIV_API void jpatcher_box_poptemp(t_object* p);
KIV_API void jpatcher_box_cleartemp(t_object* p);
KIV_API void jpatcher_box_marktemp(t_object* p, long count, t_atom* atoms);
KIV_API long jpatcher_box_checktemp(t_object* p, t_object* box);
KIV_API void jpatcher_box_settemp(t_object* p, t_object* box, long flag);
KIV_API void jpatcher_patchline_marktemp(t_object* p, long count, t_atom* atoms);
KIV_API void jpatcher_patchline_cleartemp(t_object* p);

/* ---- cords of a box set: new atom arrays of cords in cord-list order ---- */
KIV_API t_kiv_err jpatcher_getsemiconnectedlines(t_object* p, long count, t_atom* atoms,
                                                 long* linecount, t_atom** lines);
KIV_API t_kiv_err jpatcher_getfullyconnectedlines(t_object* p, long count, t_atom* atoms,
                                                  long* linecount, t_atom** lines);
/* The cords at the box as line dictionaries; the caller frees them. */
KIV_API t_kiv_err jpatcher_baglines(t_object* p, t_object* box, long* count, t_atom** lines);
/* The boxes and every box reached from them along cords, in box-list order:
   how many, with a new array in *boxes. */
KIV_API long jpatcher_findconnected(t_object* p, long count, t_atom* atoms, long* boxcount,
                                    t_atom** boxes);

/* ---- the new-object log and box lists ---- */
KIV_API void jpatcher_beginlognewobjects(t_object* p);
KIV_API void jpatcher_endlognewobjects(t_object* p);
KIV_API void jpatcher_appendnewobject(t_object* p, t_object* box);
KIV_API long jpatcher_getnewobjectssize(t_object* p);
KIV_API t_kiv_err jpatcher_getnewobjects(t_object* p, long* count, t_atom** atoms);
KIV_API t_kiv_err jpatcher_getboxes(t_object* p, long* count, t_atom** atoms);
KIV_API t_kiv_err jpatcher_atomrealloc(long newcount, long* count, t_atom** atoms);
KIV_API t_object* jpatcher_getlastobject(t_object* p);

/* ---- the bounding rectangle of a box set (all boxes when none given) ---- */
KIV_API t_kiv_err jpatcher_boxspan(t_object* p, t_object* view, long count, t_atom* atoms,
                                   t_rect* span);

KIV_EXTERN_C_END

#endif /* KIV_JPATCHER_SETS_H */
