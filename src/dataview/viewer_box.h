// viewer_box.h: the view methods of a box class that shows one data view
// filling it, as the tool windows' viewer boxes do. The data view follows
// each patcher view of the box, and the box keeps its place and fills the
// rest of its container. `Dv` names the box record's data view member.
#pragma once

#include "kiv/classes.h"
#include "kiv/jdataview.h"

template <class Box, t_jdataview* Box::*Dv>
void viewerbox_newpatcherview(Box* x, t_object* view)
{
    if (x->*Dv)
        jdataview_patchervis(x->*Dv, view, (t_object*)x);
}

template <class Box, t_jdataview* Box::*Dv>
void viewerbox_freepatcherview(Box* x, t_object* view)
{
    if (x->*Dv)
        jdataview_patcherinvis(x->*Dv, view);
}

template <class Box>
long viewerbox_containersizechange(Box* x, double* width, double* height, long, long,
                                   double containerwidth, double containerheight)
{
    return jdataview_containersizechange((t_object*)x, width, height, 1, 1, containerwidth,
                                         containerheight);
}

// Adds the three as the class's "newpatcherview", "freepatcherview" and
// "containersizechange".
template <class Box, t_jdataview* Box::*Dv>
void viewerbox_addmethods(t_class* c)
{
    class_addmethod(c, (method)viewerbox_newpatcherview<Box, Dv>, "newpatcherview", A_CANT, 0);
    class_addmethod(c, (method)viewerbox_freepatcherview<Box, Dv>, "freepatcherview", A_CANT, 0);
    class_addmethod(c, (method)viewerbox_containersizechange<Box>, "containersizechange", A_CANT,
                    0);
}
