// menu_options.h: the `kiv` message "setoption" and the switches it sets.
#pragma once

#include "kiv/base.h"

extern "C" {

// "setoption" (option name, value): the options old text preference files
// send; an unknown option changes nothing.
void menu_setoption(t_object* kiv, t_symbol* s, long ac, t_atom* av);
// The load-bang switch: while non-zero, holding Command and Shift while a
// patcher loads does not disable its load-bangs.
KIV_API long* noloadbangdisable_set(long value);
KIV_API long noloadbangdisable_get(void);
long kiv_getnoloadbangdisable(void);
// Patchers opened from a collective may not be closed.
long kiv_getcantclosetoplevelpatchers(void);
// A collective finds only its own files while set.
long kiv_getcollectiveownfilesonly(void);

}  // extern "C"
