// inlet_menu.cpp: the menu a click on a box's inlet opens, in the view's
// own terms: the box and its view handed to the quick-reference menu.

#include "view/inlet_menu.h"

#include "dataview/quickref.h"
#include "view/patcher_component.h"

void inletmenu_show(BoxComponent* box, long inlet, bool option)
{
    auto* canvas = box ? box->findParentComponentOfClass<PatcherComponent>() : nullptr;
    if (!canvas || !canvas->view)
        return;
    jbox_quickref_show(box->getObject(), &canvas->view->ob, option ? 3 : 0, inlet);
}
