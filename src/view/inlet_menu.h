// inlet_menu.h: the menu a click on a box's inlet opens.
#pragma once

class BoxComponent;

// Pops up the inlet menu of the box for that inlet; Option also lists what
// the box itself and read-only attributes offer.
void inletmenu_show(BoxComponent* box, long inlet, bool option);
