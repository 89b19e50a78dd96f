// patcherview_window.h: the view's side of its holder window: showing,
// hiding, activation and closing, the messages passed on to the holder,
// the computed title, the bar switches and the menus the frame asks for.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "view/patcherview.h"

class PatcherFrameComponent;

// The frame of a view held by a window, or null.
PatcherFrameComponent* patcherview_frame(t_patcherview* x);

// ---- messages of the view class (registered in patcherview_initclass) ----
void patcherview_vis(t_patcherview* x);
void patcherview_makevisible(t_patcherview* x);
void patcherview_hidewindow(t_patcherview* x);
void patcherview_okclose(t_patcherview* x, char* prompt, short* result);
void* patcherview_forbidclose(t_patcherview* x);
long patcherview_refcountoverride(t_patcherview* x);
void* patcherview_wclose(t_patcherview* x);
void patcherview_activate(t_patcherview* x, short flag);
void patcherview_processactive(t_patcherview* x, long flag);
long patcherview_addtempwindow(t_patcherview* x, t_object* window);
long patcherview_removetempwindow(t_patcherview* x, t_object* window);
void patcherview_opendrawerwithpatcherview(t_patcherview* x, t_object* drawerview);
void patcherview_deactivatedrawerview(t_patcherview* x);
void patcherview_kivwindow(t_patcherview* x);
// Opens the drawer of a window's view on its default tab.
void patcherview_patcherdrawer(t_patcherview* x);
void patcherview_recreate_vis(t_patcherview* x);
void patcherview_recreate_invis(t_patcherview* x);

void* patcherview_window(t_patcherview* x, t_symbol* s, long ac, t_atom* av);
void patcherview_fullscreen(t_patcherview* x, t_object* o, long flag);
void patcherview_topmost(t_patcherview* x, t_object* o, long flag);
void patcherview_savewindow(t_patcherview* x, void* data, t_symbol* name);
t_object* patcherview_getwind(t_patcherview* x);
void* patcherview_getsyswind(t_patcherview* x);
void* patcherview_ownerdrawsresizer(t_patcherview* x);
void patcherview_updatelookandfeel(t_patcherview* x);
void patcherview_extension(t_patcherview* x, char* buf, long size);
void patcherview_seteventcontextparam(t_patcherview* x, t_object* holder);
t_object* patcherview_getassoc(t_patcherview* x);
t_object* patcherview_rootpatcherview(t_patcherview* x, t_object** out);
t_object* patcherview_currenttabpatcherview(t_patcherview* x, t_object** out);
void patcherview_popupmenu(t_patcherview* x, t_object* menu, long px, long py);
void patcherview_invalidatetoolbar(t_patcherview* x);
void patcherview_toolbarclick(t_patcherview* x, void* item);
long patcherview_gettypelist(t_patcherview* x, long* count, t_fourcc** types);
long patcherview_getdeftype(t_patcherview* x, t_fourcc* type);
long patcherview_getdefext(t_patcherview* x, char* out);
long patcherview_rawsave(t_patcherview* x, long* flag);

void patcherview_listparents(t_patcherview* x, t_object* menu, t_object* command);
void patcherview_tabmenu(t_patcherview* x, void* data, long px, long py);
void patcherview_listboxcontextitems(t_patcherview* x, t_object* menu, t_object* command);
void patcherview_boxcontextitems(t_patcherview* x, t_object* box, t_object* menu,
                                 t_object* command);

// ---- attributes ----
t_symbol* patcherview_computedtitle(t_patcherview* x);
t_kiv_err patcherview_title_get(t_patcherview* x, t_object* attr, long* ac, t_atom** av);
t_kiv_err patcherview_titleoverride_get(t_patcherview* x, t_object* attr, long* ac,
                                        t_atom** av);
t_kiv_err patcherview_toolbarid_set(t_patcherview* x, t_object* attr, long ac, t_atom* av);
t_kiv_err patcherview_bar_set(t_patcherview* x, t_object* attr, long ac, t_atom* av);

// ---- the frame's life with the view ----
// Makes the frame of a view held by a window (not for owners or popups).
void patcherview_makeframe(t_patcherview* x);
void patcherview_freeframe(t_patcherview* x);
// The window rectangle for a canvas rectangle: the frame adds its bars.
juce::Rectangle<int> patcherview_framebounds(t_patcherview* x, juce::Rectangle<int> canvas);
// The window's rectangle: on screen the window's, else the frame's own.
juce::Rectangle<int> patcherview_framerect(t_patcherview* x);
// The frame as the view's `jframe` (windows and errors ask for it).
t_kiv_err patcherview_jframe_get(t_patcherview* x, t_object* attr, long* ac, t_atom** av);
// Patcher notifications the frame follows.
void patcherview_frame_patchernotify(t_patcherview* x, t_symbol* msg);
