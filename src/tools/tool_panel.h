// tool_panel.h: what the MIDI Setup and Watchpoints windows share: a locked
// window patcher holding one viewer box that fills it, and their viewer
// classes' colour attributes; and the rectangle preference every tool
// window keeps.
#pragma once

#include "kiv/kernel.h"

// A white window patcher of that title at that rectangle, in patching mode
// with the toolbar of that name (none for ""), locked and without scroll
// bars; null when it could not be made.
t_object* toolpanel_newpatcher(const char* title, const double rect[4],
                               const char* toolbarid = "");
// A box of the class filling the patcher, in the system font at that size
// with rows 21 high; null, with an error posted, when it could not be made.
t_object* toolpanel_addviewer(t_object* patcher, const char* cls, double fontsize);
// Attaches the client to the object, registering the object in "nobox"
// first when it has no name to attach by.
void toolpanel_attach(t_object* client, t_object* to);
// Makes the patcher's views forget the owner, which goes before they do:
// a view asks its owner for its place as it goes.
void toolpanel_forgetowner(t_object* patcher, t_object* owner);
// A colour attribute of a viewer class: four doubles at the offset through
// the shared colour setter, with its default, repainting when set; `rgba`
// gives it the colour style too.
void toolpanel_addcolour(t_class* c, const char* name, long offset, const char* deflt, bool rgba);
// A window's rectangle preference: the getter gives the view's "rect" when
// there is a view (keeping it as the saved rectangle), else the saved one;
// the setter takes four numbers, raising width and height to `least`, and
// refuses anything shorter.
t_kiv_err toolpanel_getrect(t_object* view, double rect[4], long* ac, t_atom** av);
t_kiv_err toolpanel_setrect(double rect[4], double least, long ac, t_atom* av);
