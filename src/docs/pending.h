// pending.h: what the built modules need of the reference pages before they
// are built.
#pragma once

#include "kiv/base.h"

extern "C" {

void object_refpage_get_class_info_fromclassname(t_symbol* classname);
void object_refpage_free(void);

}  // extern "C"
