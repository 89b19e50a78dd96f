// pending.h: what the built modules need of the reference pages before they
// are built.
#pragma once

#include "kiv/base.h"

extern "C" {

void object_refpage_get_class_info_fromclassname(t_symbol* classname);
void object_refpage_free(void);

}  // extern "C"
// ---- help file names and reference names (help entry points) ----
extern "C" {
// The help file name of an object: none are known yet, so the buffer stays
// as it was.
void object_gethelpfilename(t_object* x, char* name);
// The name an object's help and reference are filed under: "jpatcher" is
// "patcher", every other name itself.
t_symbol* object_refpage_objname2objname(t_symbol* name);
}  // extern "C"
