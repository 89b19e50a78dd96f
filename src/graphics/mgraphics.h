// mgraphics.h: the message painter: the drawing API behind messages, for
// clients that can only send messages, and its wrappers of patterns, saved
// paths and SVG drawings.
#pragma once

#include "kiv/jgraphics.h"

extern "C" {
// Registers "mgraphics", "mgraphics_pattern", "mgraphics_path" and
// "mgraphics_svg" in the "nobox" name space; runs once.
void mgraphics_initclass(void);

// Wrap a handle code already has; the wrapper owns it from then on.
t_object* mgraphics_pattern_new_cant(t_jpattern* pattern);
t_object* mgraphics_path_new_cant(t_jpath* path);
// The handle a wrapper holds, null for another object or an empty wrapper.
t_jpattern* mgraphics_pattern_get(t_object* x);
t_jpath* mgraphics_path_get(t_object* x);

// Relative coordinates of an object (origin in the centre, y up, the height
// spanning 2): each overwrites the value it is given.
void mgraphics_convert_horz_to_absolute(t_object* x, double* v);
void mgraphics_convert_vert_to_absolute(t_object* x, double* v);
void mgraphics_convert_scale_to_absolute(t_object* x, double* v);
void mgraphics_convert_vertscale_to_absolute(t_object* x, double* v);
void mgraphics_convert_horz_to_relative(t_object* x, double* v);
void mgraphics_convert_vert_to_relative(t_object* x, double* v);
void mgraphics_convert_scale_to_relative(t_object* x, double* v);
void mgraphics_convert_absolute_to_scale(t_object* x, double* v);
}  // extern "C"
