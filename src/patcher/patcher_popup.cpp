// patcher_popup.cpp: the pop-up menus the patcher model shows (the box
// context menu, the choice of drop actions). The menus layer installs how
// they are shown when it starts; before that, and without a display, every
// menu is dismissed, so nothing is chosen.

#include "patcher/patcher_internal.h"

namespace {

t_patcher_popupfn s_show = nullptr;

}  // namespace

extern "C" long patcher_popupmenu_show(const t_patcher_menuitem* items, long count,
                                       const t_patcher_menustyle* style, int x, int y)
{
    return s_show && items && count > 0 ? s_show(items, count, style, x, y) : 0;
}

extern "C" void patcher_setpopupfn(t_patcher_popupfn fn) { s_show = fn; }

extern "C" t_patcher_popupfn patcher_getpopupfn(void) { return s_show; }
