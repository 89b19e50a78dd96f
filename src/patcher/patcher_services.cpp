// patcher_services.cpp: the patcher class's messages and attributes that the
// services beside its model answer (errors, find, tabs, file watching,
// neighbours).

#include <cstdio>

#include "kiv/attr_attrs.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/kernel.h"
#include "kiv/symbols.h"
#include "kiv/translation.h"
#include "patcher/patcher_services.h"

// Registers on the patcher class the handlers that live beside its model and the showontab
// attribute, then initialises the file watcher manager, watcher client and patcher tab classes.
// The attribute is added before its label and style, because those are attached to it by name. All
// of it works on the class record passed in and hands nothing back.
extern "C" void jpatcher_addservicemethods(t_class* c)
{
    class_addmethod(c, (method)jpatcher_error, "error", A_GIMME, 0);
    class_addmethod(c, (method)jpatcher_error_with_link, "errorwithlink", A_GIMME, 0);
    class_addmethod(c, (method)jpatcher_filechanged, "filechanged", A_CANT, 0);
    class_addmethod(c, (method)jpatcher_find, "find", A_CANT, 0);
    class_addmethod(c, (method)jpatcher_getneighbors, "getneighbors", A_CANT, 0);
    if (t_object* a = attribute_new("showontab", gensym("long"), 0,
                                    (method)jpatcher_attrget_showontab,
                                    (method)jpatcher_attrset_showontab))
        class_addattr(c, a);
    char label[128];
    // The label is parsed as atom text, so the quotes keep a translated phrase with spaces
    // together as one symbol.
    snprintf(label, sizeof(label), "\"%s\"", str_tr("Show on Parent Patcher Tab"));
    class_attr_addattr_parse(c, "showontab", "label", "symbol", 0, label);
    class_attr_addattr_parse(c, "showontab", "style", "symbol", 0, "onoff");
    filewatchermanager_initclass();
    filewatcherclient_initclass();
    patchertabimpl_initclass();
}
