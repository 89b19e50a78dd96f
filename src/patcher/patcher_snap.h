// patcher_snap.h: snapping dragged points to the grid, to other boxes and to
// straight cords, and finding the nearest inlet or outlet for a cord.
#pragma once

#include "kiv/kernel.h"

// What a near-to test compares: the rectangle kind of the boxes, the point
// and the distance.
struct t_neartest {
    t_symbol* kind;
    double x, y;
    double distance;
};

extern "C" {

// Each coordinate given moves to the nearest multiple of its grid step,
// halves away from zero; a step of 0 or less leaves it.
void jpatcher_snappointtogrid(t_object* p, double* x, double* y);
long jpatcher_leftedgeisnearto_selector(t_object* box, void* test);
long jpatcher_rightedgeisnearto_selector(t_object* box, void* test);
long jpatcher_hcenterisnearto_selector(t_object* box, void* test);
long jpatcher_topedgeisnearto_selector(t_object* box, void* test);
long jpatcher_bottomedgeisnearto_selector(t_object* box, void* test);
long jpatcher_vcenterisnearto_selector(t_object* box, void* test);
// Edge codes 1 left, 2 top, 3 right, 4 bottom, 5 vertical centre, 6
// horizontal centre; the box snapped to, or null.
t_object* jpatcher_snappointtoobject(t_object* p, t_object* view, double* x, double* y,
                                     long count, t_atom* boxes, double distance,
                                     long exclusioncount, t_atom* exclusions, long edge);
void jpatcher_snapobjecttoconnection(t_object* p, t_object* box, long selcount,
                                     t_atom* selection, long skipfirst, long* index,
                                     double threshold, double* ownx, double* owny, long* isinlet,
                                     double* otherx, double* othery);
t_kiv_err jpatcher_nearestconnectableio(t_object* p, t_object* view, t_object* box, long index,
                                        long inletmode, long count, double x, double y,
                                        t_atom* boxes, t_object** bestbox, long* bestindex);
t_kiv_err jpatcher_nearestconnectableinlet(t_object* p, t_object* view, t_object* box,
                                           long outlet, long count, double x, double y,
                                           t_atom* boxes, t_object** bestbox, long* bestindex);
t_kiv_err jpatcher_nearestinlet(t_object* p, t_object* view, long count, double x, double y,
                                t_atom* boxes, t_object** bestbox, long* bestindex);
t_kiv_err jpatcher_nearestconnectableoutlet(t_object* p, t_object* view, t_object* box,
                                            long inlet, long count, double x, double y,
                                            t_atom* boxes, t_object** bestbox, long* bestindex);
t_kiv_err jpatcher_nearestoutlet(t_object* p, t_object* view, long count, double x, double y,
                                 t_atom* boxes, t_object** bestbox, long* bestindex);

}  // extern "C"
