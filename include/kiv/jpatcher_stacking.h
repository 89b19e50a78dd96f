/* jpatcher_stacking.h: the stacking order of a patcher's boxes (the box list
   from back to front, background boxes first), the moves within it, what a
   point of a view hits, sorting box sets by position or by stacking order,
   and replacing boxes in place. */
#ifndef KIV_JPATCHER_STACKING_H
#define KIV_JPATCHER_STACKING_H

#include "kiv/base.h"
#include "kiv/jbox.h"

KIV_EXTERN_C_BEGIN

/* ---- moves of one box: 0, or -1 when the box is not in its patcher's list
   or the move is refused; the four plain moves run later, from the low
   queue, while the box list is being iterated ---- */
KIV_API t_kiv_err jbox_bringtofront(t_jbox* b);
KIV_API t_kiv_err jbox_sendtoback(t_jbox* b);
KIV_API t_kiv_err jbox_bringforward(t_jbox* b);
KIV_API t_kiv_err jbox_sendbackward(t_jbox* b);
KIV_API long jbox_canmoveforward(t_jbox* b);
KIV_API long jbox_canmovebackward(t_jbox* b);
KIV_API t_kiv_err jbox_orderbefore(t_jbox* b, t_jbox* other);
KIV_API t_kiv_err jbox_orderafter(t_jbox* b, t_jbox* other);
KIV_API t_kiv_err jbox_orderdecrement(t_jbox* b);
KIV_API t_kiv_err jbox_orderincrement(t_jbox* b);
/* Moves the box into or out of the background layer, to the back of it. */
KIV_API t_kiv_err jbox_setbackground(t_jbox* b, long on);

/* ---- moves of box sets (the patcher messages; the atoms are boxes, box ids
   or monikers) ---- */
KIV_API t_kiv_err jpatcher_bringtofront(t_object* p, t_symbol* s, long argc, t_atom* argv);
KIV_API t_kiv_err jpatcher_sendtoback(t_object* p, t_symbol* s, long argc, t_atom* argv);
KIV_API t_kiv_err jpatcher_bringforward(t_object* p, t_symbol* s, long argc, t_atom* argv);
KIV_API t_kiv_err jpatcher_sendbackward(t_object* p, t_symbol* s, long argc, t_atom* argv);
KIV_API t_kiv_err jpatcher_includebg(t_object* p, t_symbol* s, long argc, t_atom* argv);
KIV_API t_kiv_err jpatcher_excludebg(t_object* p, t_symbol* s, long argc, t_atom* argv);
/* Puts the first box of the list into the background (old patcher text). */
KIV_API void jpatcher_background(t_object* p);
KIV_API long jpatcher_getbgcount(t_object* p);
KIV_API long jpatcher_getfgcount(t_object* p);
KIV_API long jpatcher_getcount(t_object* p);

/* ---- what a point hits ---- */
/* Part code 0 when nothing was hit; -1 without patcher or view. */
KIV_API t_kiv_err jpatcher_hittest(t_object* p, t_object* view, long* part, t_object** box,
                                   long* extra, double x, double y);
/* The frontmost of the boxes that contain the point, else the nearest. */
KIV_API t_kiv_err jpatcher_nearestbox(t_object* p, t_object* view, long count, t_atom* boxes,
                                      t_object** box, double x, double y);

/* ---- sorting box sets ---- */
typedef long (*t_jbox_cmpfn)(void* a, void* b);
KIV_API t_kiv_err jpatcher_sortboxes_byzorder(t_object* p, long frontfirst, long count,
                                              t_atom* boxes);
KIV_API t_kiv_err jpatcher_sortboxes(t_object* p, long count, t_atom* boxes, t_jbox_cmpfn cmp);
KIV_API t_kiv_err jpatcher_sortboxes_byxpos_sym(t_object* p, t_symbol* rectname, long ascending,
                                                long count, t_atom* boxes);
KIV_API t_kiv_err jpatcher_sortboxes_byypos_sym(t_object* p, t_symbol* rectname, long ascending,
                                                long count, t_atom* boxes);
KIV_API t_kiv_err jpatcher_sortboxes_byxpos(t_object* p, t_object* view, long ascending,
                                            long count, t_atom* boxes);
KIV_API t_kiv_err jpatcher_sortboxes_byypos(t_object* p, t_object* view, long ascending,
                                            long count, t_atom* boxes);
/* Order tests: true when a goes first. */
KIV_API long jbox_cmpfn_patching_rect_leftright(void* a, void* b);
KIV_API long jbox_cmpfn_patching_rect_rightleft(void* a, void* b);
KIV_API long jbox_cmpfn_patching_rect_topbottom(void* a, void* b);
KIV_API long jbox_cmpfn_patching_rect_bottomtop(void* a, void* b);
KIV_API long jbox_cmpfn_presentation_rect_leftright(void* a, void* b);
KIV_API long jbox_cmpfn_presentation_rect_rightleft(void* a, void* b);
KIV_API long jbox_cmpfn_presentation_rect_topbottom(void* a, void* b);
KIV_API long jbox_cmpfn_presentation_rect_bottomtop(void* a, void* b);

/* ---- replacing boxes ("replace"): atom 1 a patcher dictionary whose first
   box is the template, then an optional keep-attributes flag, then the boxes;
   each new box keeps the old one's id, place, name and cords ---- */
KIV_API t_kiv_err jpatcher_replace(t_object* p, t_symbol* s, long argc, t_atom* argv);

KIV_EXTERN_C_END

#endif /* KIV_JPATCHER_STACKING_H */
