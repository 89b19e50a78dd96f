// pending.cpp: stands in for the data views until they are built: the
// inlet menu lists what the box's object can be set to and offers its help.

#include "dataview/pending.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "kiv/jbox.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "kiv/memory.h"
#include "kiv/translation.h"

// Builds, shows and answers a box's inlet menu in one blocking pass. The build step numbers the
// sorted attribute rows from 1 and hands back their count through total. The act step needs that
// same count, because the two action rows are told from attributes only by lying just past it. The
// show step carries the count from one to the other and owns the menu in between.
t_jpopupmenu* quickref_inletmenu_build(t_object* box, long flags, long /*inlet*/, long* total)
{
    *total = 0;
    t_object* obj = box ? jbox_get_object(box) : nullptr;
    if (!obj)
        return nullptr;
    t_jpopupmenu* m = jpopupmenu_create();
    long count = 0;
    t_symbol** names = nullptr;
    std::vector<t_symbol*> listed;
    if (object_attr_getnames(obj, &count, &names) == 0 && names) {
        for (long i = 0; i < count; i++)
            if ((flags & 2) || object_attr_usercanset(obj, names[i]))
                listed.push_back(names[i]);
        // Only the array is freed: listed still points to the symbols it held.
        sysmem_freeptr(names);
    }
    std::sort(listed.begin(), listed.end(),
              [](t_symbol* a, t_symbol* b) { return std::strcmp(a->name, b->name) < 0; });
    if (!listed.empty())
        jpopupmenu_addheader(m, gensym_tr("Attributes:")->name);
    for (size_t i = 0; i < listed.size(); i++)
        jpopupmenu_additem(m, (int)i + 1, listed[i]->name, nullptr, 0, 0, nullptr);
    *total = (long)listed.size();
    jpopupmenu_addheader(m, gensym_tr("Actions:")->name);
    const char* name = object_classname(obj)->name;
    char text[512];
    sprintf_tr(text, "Open %s Help File", name);
    // With 3 attributes listed, their ids are 1 to 3, help is 4 and the reference is 5.
    jpopupmenu_additem(m, (int)*total + 1, text, nullptr, 0, 0, nullptr);
    sprintf_tr(text, "Open %s Reference", name);
    jpopupmenu_additem(m, (int)*total + 2, text, nullptr, 0, 0, nullptr);
    return m;
}

void quickref_inletmenu_act(t_object* box, long total, int chosen)
{
    // An attribute row would make a template box: that waits for the data
    // views themselves.
    if (chosen == total + 1)
        object_method(box, gensym("help"));
    else if (chosen == total + 2)
        object_method(box, gensym("reference"));
}

extern "C" void jbox_quickref_show(t_object* box, t_object* view, long flags, long inlet)
{
    long total = 0;
    t_jpopupmenu* m = quickref_inletmenu_build(box, flags, inlet, &total);
    if (!m)
        return;
    int chosen = jpopupmenu_popup_abovebox(m, box, view, 0, 0);
    // The choice is a plain id, so the menu can go before it is acted on.
    jpopupmenu_destroy(m);
    quickref_inletmenu_act(box, total, chosen);
}
