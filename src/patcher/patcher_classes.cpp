// patcher_classes.cpp: the patcher model's classes in their start-up order.
// The patcher class comes first: the box classes look up its symbols.

#include "patcher/patcher_classes.h"

#include "object/indexmap_internal.h"
#include "patcher/box_internal.h"
#include "patcher/jinlet_internal.h"
#include "patcher/messagebox_internal.h"
#include "patcher/objectbox_internal.h"
#include "patcher/patcher_internal.h"
#include "patcher/textfield_internal.h"

extern "C" void jpatcher_initclasses(void)
{
    jpatcher_initclass();
    textfield_initclass();
    jnewobj_initclass();
    jbogus_initclass();
    jmessage_initclass();
    jcomment_initclass();
    jinlet_initclass();
    joutlet_initclass();
    // The data view's row maps.
    indexmap_initclass();
}
