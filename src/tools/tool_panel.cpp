// tool_panel.cpp: the window patcher and viewer box the MIDI Setup and
// Watchpoints windows are made of.

#include "tools/tool_panel.h"

#include <algorithm>

#include "kiv/atoms.h"
#include "kiv/attr_attrs.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/objects.h"
#include "kiv/post.h"
#include "kiv/preferences.h"
#include "kiv/registry.h"
#include "kiv/symbols.h"
#include "object/attr_give.h"

namespace {

// Builds a window patcher from a dictionary of settings, then puts one box into it, also described
// by a dictionary and sized from the patcher's rectangle at that moment. So the patcher has to
// exist before the viewer is added. The other helpers attach a client, cut the views' link to
// their owner, declare a colour attribute and move a rectangle of four doubles in and out of
// atoms. No state is kept here between calls: the caller holds the patcher, the box and the
// rectangle.
t_symbol* S(const char* s) { return gensym(s); }

void set_four(t_atom* a, const double v[4])
{
    for (int i = 0; i < 4; i++)
        atom_setfloat(a + i, v[i]);
}

}  // namespace

t_object* toolpanel_newpatcher(const char* title, const double rect[4], const char* toolbarid)
{
    t_dictionary* d = dictionary_new();
    if (!d)
        return nullptr;
    t_atom a[4];
    set_four(a, rect);
    dictionary_appendatoms(d, S("defrect"), 4, a);
    dictionary_appendsym(d, S("title"), S(title));
    const double white[4] = {1, 1, 1, 1};
    set_four(a, white);
    dictionary_appendatoms(d, S("bgcolor"), 4, a);
    dictionary_appendlong(d, S("presentation"), 0);
    dictionary_appendsym(d, S("toolbarid"), S(toolbarid ? toolbarid : ""));
    t_atom arg;
    atom_setobj(&arg, d);
    auto* p = (t_object*)object_new_typed(S("nobox"), S("jpatcher"), 1, &arg);
    // Freed whether or not the patcher was made, so the null return below leaves nothing behind.
    object_free(d);
    if (!p)
        return nullptr;
    object_attr_setchar(p, S("locked"), 1);
    object_attr_setchar(p, S("enablehscroll"), 0);
    object_attr_setchar(p, S("enablevscroll"), 0);
    return p;
}

t_object* toolpanel_addviewer(t_object* patcher, const char* cls, double fontsize)
{
    t_rect r{};
    jpatcher_get_rect(patcher, &r);
    t_dictionary* box = dictionary_new();
    // Asked for only when the first dictionary was made, so a non-null wrapper means both exist.
    t_dictionary* wrapper = box ? dictionary_new() : nullptr;
    t_object* made = nullptr;
    if (wrapper) {
        t_atom a[4];
        // The box starts at the patcher's own origin and takes only the size: a window at {100,
        // 50, 400, 300} gets a box at {0, 0, 400, 300}.
        const double where[4] = {0, 0, r.width, r.height};
        set_four(a, where);
        dictionary_appendsym(box, S("kivclass"), S(cls));
        dictionary_appendatoms(box, S("patching_rect"), 4, a);
        t_symbol* font = preferences_getsym("system_fontname");
        if (font && font->name[0])
            dictionary_appendsym(box, S("fontname"), font);
        dictionary_appendfloat(box, S("fontsize"), fontsize);
        dictionary_appendfloat(box, S("rowheight"), 21);
        dictionary_appenddictionary(wrapper, S("box"), (t_object*)box);
        made = newobject_fromdictionary(patcher, wrapper);
        // The wrapper has owned the box's dictionary since the append, so this frees both; freeing
        // box as well would free it twice.
        object_free(wrapper);
    } else if (box) {
        // Here box was never appended to anything, so it has to be freed by itself.
        object_free(box);
    }
    if (!made)
        error("could not make %s", cls);
    return made;
}

void toolpanel_attach(t_object* client, t_object* to)
{
    // Registered first when it has no name yet: attaching to an object
    // without one posts an error, false where the name is given next.
    object_attach_byptr_register(client, to, S("nobox"));
}

void toolpanel_forgetowner(t_object* patcher, t_object* owner)
{
    // A null patcher gives no first view and the loop does not run. Views with another owner keep
    // it.
    for (t_object* view = patcher ? jpatcher_get_firstview(patcher) : nullptr; view;
         view = patcherview_get_nextview(view))
        if (object_attr_getobj(view, S("owner")) == owner)
            object_attr_setobj(view, S("owner"), nullptr);
}

void toolpanel_addcolour(t_class* c, const char* name, long offset, const char* deflt, bool rgba)
{
    class_addattr(c, attr_offset_array_new(name, S("float64"), 4, 0, nullptr,
                                           (method)jgraphics_attr_setrgba, 0, offset));
    class_attr_addattr_parse(c, name, "default", "atom", 0, deflt);
    class_attr_addattr_parse(c, name, "paint", "long", 0, "1");
    if (rgba)
        class_attr_addattr_parse(c, name, "style", "symbol", 0, "rgba");
}

t_kiv_err toolpanel_getrect(t_object* view, double rect[4], long* ac, t_atom** av)
{
    t_rect r{};
    // The caller's array is overwritten only when a view exists and its rectangle could be read;
    // otherwise it keeps the saved values, and those are what is given back.
    if (view && object_attr_get_rect(view, S("rect"), &r) == 0) {
        rect[0] = r.x;
        rect[1] = r.y;
        rect[2] = r.width;
        rect[3] = r.height;
    }
    return attr_give_rect(ac, av, rect);
}

t_kiv_err toolpanel_setrect(double rect[4], double least, long ac, t_atom* av)
{
    // Tested before the first write, so a refused call leaves the rectangle as it was.
    if (ac < 4 || !av)
        return -1;
    for (int i = 0; i < 4; i++)
        rect[i] = atom_getfloat(av + i);
    // Position is taken as given and only the size is raised: with a least of 100, {10, 20, 50,
    // 300} becomes {10, 20, 100, 300}.
    rect[2] = std::max(rect[2], least);
    rect[3] = std::max(rect[3], least);
    return 0;
}
