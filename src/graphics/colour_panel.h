// colour_panel.h: the colour panel object, the colour proxy and the
// colorselector box class.
#pragma once

#include "kiv/jgraphics.h"

class PatcherComponent;

extern "C" {

typedef struct _colorpanel t_colorpanel;
typedef struct _colorproxy t_colorproxy;
// Called with (user data, phase, colour or null): 1 the first colour of an
// edit, 2 further colours, 3 the edit ended, 4 the panel left this client.
typedef void (*colorproxy_callback)(void* userdata, long phase, const t_jrgba* colour);

// Registers "colorpanel", "colorproxy" and the box class "colorselector",
// and makes the one panel.
void colorpanel_initclass(void);
t_colorpanel* colorpanel_get(void);
// With a colour, the panel works for the client (null: the front patcher's
// selection) and opens with the colour; without one the client is let go.
void colorpanel_enable(t_object* client, const t_jrgba* colour);
void colorpanel_open(t_colorpanel* x);
void colorpanel_setcolor(t_colorpanel* x);
void colorpanel_mouseup(t_colorpanel* x);
void colorpanel_clientwantsmousetracktimer(t_object* client);
// A canvas's selection changed: while the panel works on the selection, the
// selection's colour is shown without being sent back.
void colorpanel_notify_selection_changed(PatcherComponent* canvas);
// The colour of a canvas's selection: the first selected cord when a cord is
// selected, else the first selected box; 0 when nothing is selected.
long colorpanel_selectioncolor(PatcherComponent* canvas, t_jrgba* colour);
// Builds the colour window: a floating patcher holding a colorselector box
// that reports to the panel; null when it cannot be made.
t_object* colorpanel_makepatcher(t_colorpanel* x);
// The colour window and its colorselector box, null while there is none.
t_object* colorpanel_getpatcher(void);
t_object* colorpanel_getselectorbox(void);
t_object* colorpanel_getclient(void);
long colorpanel_isopen(void);

t_colorproxy* colorproxy_new(colorproxy_callback callback, void* userdata);
void colorproxy_enable(t_colorproxy* x, const t_jrgba* colour);
void colorproxy_setcolor(t_colorproxy* x, const t_jrgba* colour);
long colorproxy_getphase(t_colorproxy* x);

void colorselector_initclass(void);

}  // extern "C"
