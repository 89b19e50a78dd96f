// quickref.h: the box quick reference: what a box understands (its
// attributes and messages) as entry lists for the inlet menu and the circle
// menu, and the box a chosen entry makes and connects.
#pragma once

#include "kiv/jgraphics.h"
#include "kiv/jpopupmenu.h"
#include "kiv/kernel.h"

extern "C" {

enum { QUICKREF_MAXENTRIES = 512, QUICKREF_ABSENT = 99999 };

// What the inlet menu keeps while it is open, for its hover text and the
// choice.
typedef struct _quickref_record {
    t_object* box;
    long boxcount;  // entries of the box part
    long total;
    long boxmessages, objectmessages, boxattributes, objectattributes;  // heading positions
    t_symbol* entries[QUICKREF_MAXENTRIES];
    t_jsurface* icons[QUICKREF_MAXENTRIES];
} t_quickref_record;

// Fills at most 512 entries of the object, from `count` on (the icons are new
// references the caller releases).
void object_obex_quickref_extended(t_object* x, long flags, long* count, t_symbol** entries,
                                   t_jsurface** icons);
t_jsurface* jbox_quickref_makecoloricon(t_jrgba* colour);
void jbox_quickref_enumerate_attributes(t_object* box, long* count, t_symbol*** names,
                                        t_jsurface*** icons);
void jbox_quickref_enumerate_messages(t_object* box, long* count, t_symbol*** names,
                                      t_jsurface*** icons);
void jbox_quickref_trackitem(t_object* box, t_symbol* text, t_symbol* section, void* menu);
void jbox_quickref_action(t_object* box, t_object* view, t_symbol* item);
// The new box, or null.
t_object* jbox_quickref_makeobject(t_object* box, t_object* view, long inlet, t_symbol* name);
void jbox_objectlist_show(t_object* box, t_object* view);

// The inlet menu of the box, its entries kept in the record (which the caller
// owns, and whose icons it releases with quickref_record_clear); the caller
// destroys the menu.
t_jpopupmenu* quickref_inletmenu_build(t_object* box, long flags, long inlet,
                                       t_quickref_record* record);
// Acts on an id the inlet menu answered.
void quickref_inletmenu_act(t_quickref_record* record, t_object* view, long inlet, int chosen);
void quickref_record_clear(t_quickref_record* record);

// Shows the inlet menu above the box and acts on the choice. Bit 0 of the
// flags also lists the box's own part, bit 1 attributes the user can only
// read.
void jbox_quickref_show(t_object* box, t_object* view, long flags, long inlet);

}  // extern "C"
