// pending.cpp: stands in for the reference pages until they are built; the
// class-registration hook does nothing in this system anyway.

#include "docs/pending.h"

extern "C" void object_refpage_get_class_info_fromclassname(t_symbol*) {}

extern "C" void object_refpage_free(void) {}

// ---- help file names and reference names (help entry points) ----
#include "kiv/symbols.h"

extern "C" void object_gethelpfilename(t_object*, char*) {}

extern "C" t_symbol* object_refpage_objname2objname(t_symbol* name)
{
    return name == gensym("jpatcher") ? gensym("patcher") : name;
}
