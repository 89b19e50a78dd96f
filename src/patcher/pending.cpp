// pending.cpp: stands in for what the patcher model needs of the pop-up
// menus before they are built: every menu is dismissed, so nothing is chosen.

#include "patcher/patcher_internal.h"

extern "C" long patcher_popupmenu_show(const t_patcher_menuitem*, long,
                                       const t_patcher_menustyle*, int, int)
{
    return 0;
}
