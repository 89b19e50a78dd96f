/* jpopupmenu.h: context and choice menus shown modally: items with colours,
   ticks, icons, headers, separators and submenus, styled and placed at a
   point, under a rectangle, by a box or left of a point. Each popup call
   answers the chosen item's id, 0 when the menu was dismissed. */
#ifndef KIV_JPOPUPMENU_H
#define KIV_JPOPUPMENU_H

#include "kiv/base.h"
#include "kiv/geometry.h"
#include "kiv/jgraphics.h"

KIV_EXTERN_C_BEGIN

typedef struct _jpopupmenu t_jpopupmenu;

/* callback(userdata, item text, item id, flag, flag, flag, item component) */
typedef void (*t_jpopupmenu_itemcallback)(void* userdata, const char* text, int id, int flag1,
                                          int flag2, int flag3, void* component);

KIV_API t_jpopupmenu* jpopupmenu_create(void);
KIV_API void jpopupmenu_destroy(t_jpopupmenu* menu);
KIV_API void jpopupmenu_clear(t_jpopupmenu* menu);
KIV_API void jpopupmenu_additem(t_jpopupmenu* menu, int itemid, const char* utf8,
                                t_jrgba* textcolor, long checked, long disabled, t_jsurface* icon);
KIV_API void jpopupmenu_addownerdrawitem(t_jpopupmenu* menu, int itemid, t_object* owner);
KIV_API void jpopupmenu_addseperator(t_jpopupmenu* menu);
KIV_API void jpopupmenu_addheader(t_jpopupmenu* menu, const char* utf8);
KIV_API void jpopupmenu_addsubmenu(t_jpopupmenu* menu, const char* utf8, t_jpopupmenu* submenu,
                                   long disabled);
KIV_API void jpopupmenu_setitemcallback(t_jpopupmenu_itemcallback callback, void* userdata);
KIV_API void jpopupmenu_setitemtooltip(void* itemcomponent, const char* utf8);
KIV_API void jpopupmenu_setfont(t_jpopupmenu* menu, t_jfont* font);
KIV_API void jpopupmenu_setcolors(t_jpopupmenu* menu, t_jrgba text, t_jrgba bg,
                                  t_jrgba highlightedtext, t_jrgba highlightedbg);
KIV_API void jpopupmenu_setheadercolor(t_jpopupmenu* menu, t_jrgba* color);
KIV_API void jpopupmenu_setstandardstyle(t_jpopupmenu* menu, long style, long margin,
                                         double fontsize);
KIV_API void jpopupmenu_estimatesize(t_jpopupmenu* menu, int* width, int* height);
KIV_API void jpopupmenu_closeall(void);
KIV_API int jpopupmenu_popup(t_jpopupmenu* menu, t_pt screen, int defitemid);
KIV_API int jpopupmenu_popup_belowrect(t_jpopupmenu* menu, t_rect screen, int defitemid);
KIV_API int jpopupmenu_popup_nearbox(t_jpopupmenu* menu, t_object* box, t_object* view,
                                     int defitemid);
KIV_API int jpopupmenu_popup_abovebox(t_jpopupmenu* menu, t_object* box, t_object* view,
                                      int offset, int defitemid);
KIV_API int jpopupmenu_popup_leftofpt(t_jpopupmenu* menu, t_pt screen, int defitemid,
                                      long compact);
/* The toolkit PopupMenu itself (a juce::PopupMenu*), and the dark style for
   toolkit menus made elsewhere. */
KIV_API void* jpopupmenu_getjucemenu(t_jpopupmenu* menu);
KIV_API void jpopupmenu_setstandardstyle_forjucemenu(void* jucemenu, long style,
                                                     t_jrgba* headercolor, double fontsize);
/* The toolkit's standard command number of an edit command, else 0. */
KIV_API long jmenu_jucecommandid(t_symbol* name);

KIV_EXTERN_C_END


#endif
