// box_layers.h: the cached offscreen layer of one named part of one box in
// one view.
#pragma once

#include <cstddef>

#include "kiv/kernel.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"

struct t_boxlayer {
    t_object ob;
    t_symbol* name;
    double width, height;  // unzoomed units, when the surface was made
    double zoom;           // the view's zoom at the last start
    double surfacezoom;    // the zoom of the surface: the view's, at most 4
    t_jsurface* surface;
    size_t bytes;          // the surface's, counted in the box image budget
    t_jgraphics* context;  // open between start and end
    long invalid;
};

extern "C" {

// Registers "boxlayer" in "nobox" (constructor: the layer's name).
void boxlayer_initclass(void);
void boxlayer_invalidate(t_boxlayer* x);
// The view's layer of that name for the box; null when an argument is missing.
t_boxlayer* jbox_get_layer(t_jbox* box, t_object* view, t_symbol* name);

}  // extern "C"
