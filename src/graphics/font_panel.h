// font_panel.h: the font panel object between the font panel window and the
// objects whose font is edited, the font client windows, and the lists of
// recent and favourite fonts.
#pragma once

#include "kiv/classes.h"

extern "C" {

typedef struct _fontpanel t_fontpanel;
struct _dictionary;

// The one instance, made with its class on first use.
t_fontpanel* fontpanel_getinstance(void);
void fontpanel_addrecent(t_symbol* name);
void fontpanel_addfavorite(t_symbol* name);
struct _dictionary* fontpanel_getrecent(void);
struct _dictionary* fontpanel_getfavorites(void);
// Writes both lists to the preferences folder (through temporary files).
void fontpanel_shutdown(void);
// Shows the targets' font in the panel.
void fontpanel_refresh(void);
long fontpanel_isvisible(void);
void fontpanel_hide(void);
void fontpanel_platform_makevisible(long on);
t_symbol* fontpanel_enforce_fixedwidth(t_symbol* name);

// The targets now (count and array, owned by the panel) and the view.
long fontpanel_gettargets(t_object*** targets);
t_object* fontpanel_getview(void);
// Makes the objects the targets and the view the panel's view (the "set"
// method without a message).
void fontpanel_settargets(long count, t_atom* targets, t_object* view);

// Font client windows: the attributes and commands a window class adds.
void fontpanel_clientwindow_initclass(t_class* c);
void fontpanel_clientwindow_getfontinfo(t_object* w, t_symbol** name, double* size, long* face);
void fontpanel_clientwindow_setfontinfo(t_object* w, t_symbol* name, long face, double size);
// Forgets a client window's stored values: its free calls it, so that a new
// window at the same address starts from the defaults.
void fontpanel_clientwindow_free(t_object* w);
// Whether values are kept for the client window.
bool fontpanel_clientwindow_known(t_object* w);

// Forgets the instance's lists (tests).
void fontpanel_reset(void);

}  // extern "C"
