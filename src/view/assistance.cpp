// assistance.cpp: inlet and outlet descriptions. Objects with an "assist"
// method write their own text after the box's description; the others get
// one built from the box's description and what their inlets and outlets
// take or carry.

#include "view/assistance.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "kiv/classes.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/jpatcher_traverse.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "kernel/inlets_internal.h"

namespace {

typedef void (*assist_fn)(t_object*, t_object*, long, long, char*);
typedef void (*inletinfo_fn)(t_object*, t_object*, long, char*);

const char* text_of(t_symbol* s) { return s && s->name ? s->name : ""; }

// Names of numbered inlet methods ("in1", "ft2"): not messages a user sends.
bool numbered_inlet_method(const char* name)
{
    return (name[0] == 'i' && name[1] == 'n' && name[2] >= '0' && name[2] <= '9') ||
           (name[0] == 'f' && name[1] == 't' && name[2] >= '0' && name[2] <= '9');
}

// The first four message names of the class, joined by ",", with "..." once
// a fourth was taken.
std::string message_list(t_object* obj)
{
    std::string list;
    t_messlist* m = obj ? obj->messlist : nullptr;
    if (!m)
        return list;
    long count = 0;
    // Entry 0 is the class's hidden entry; the list ends at a null selector.
    for (long i = 1; m[i].sel; i++) {
        const char* name = m[i].sel->name;
        if (m[i].argtypes[0] == A_CANT || !strcmp(name, "preset") || numbered_inlet_method(name))
            continue;
        if (count)
            list += ",";
        list += name;
        if (++count == 4) {
            list += "...";
            break;
        }
    }
    return list;
}

t_inlet* nth_inlet(t_object* obj, long n)
{
    t_inlet* in = obj ? obj->inlets : nullptr;
    for (long i = 1; in && i < n; i++)
        in = in->i_next;
    return n >= 1 ? in : nullptr;
}

t_outlet* nth_outlet(t_object* obj, long n)
{
    t_outlet* out = obj && n >= 0 ? obj->outlets : nullptr;
    for (long i = 0; out && i < n; i++)
        out = out->o_next;
    return out;
}

}  // namespace

extern "C" void assist_getstring(t_object* box, long type, long index, char* text, char* inletinfo)
{
    t_object* obj = box ? jbox_get_object(box) : nullptr;
    if (!obj || !text)
        return;
    t_symbol* d = object_attr_getsym(box, gensym("description"));
    t_symbol* v = jbox_get_varname(box);
    const char* desc = text_of(d);
    const char* name = text_of(v);
    // Every text below goes in as an argument, never as a format: names and
    // descriptions may hold "%".
    if (method fn = zgetfn(obj, gensym("assist"))) {
        text[0] = 0;
        if (*desc) {
            if (*name)
                snprintf(text, ASSIST_STRING_MAX, "%s (%s): ", desc, name);
            else
                snprintf(text, ASSIST_STRING_MAX, "%s: ", desc);
        }
        // The object writes as if it had a whole assistance buffer: give it
        // one of its own, so a long prefix never lets it write past ours.
        char own[ASSIST_STRING_MAX + 1] = "";
        ((assist_fn)fn)(obj, box, type, index, own);
        own[ASSIST_STRING_MAX] = 0;
        size_t used = strlen(text);
        snprintf(text + used, ASSIST_STRING_MAX - used, "%s", own);
        if (type == ASSIST_INLET && inletinfo) {
            *inletinfo = 0;
            if (method info = zgetfn(obj, gensym("inletinfo")))
                ((inletinfo_fn)info)(obj, box, index, inletinfo);
        }
        return;
    }
    text[0] = 0;
    char prefix[600] = "";
    if (*name)
        snprintf(prefix, sizeof prefix, "(%s) ", name);
    if (type == ASSIST_INLET && index == 0) {
        std::string list;
        if (!ispatcher(obj) && object_classname(obj) != gensym("patcher"))
            list = message_list(obj);
        if (!list.empty())
            snprintf(text, ASSIST_STRING_MAX, "%s %sinlet 1 (%s)", desc, prefix, list.c_str());
        else
            snprintf(text, ASSIST_STRING_MAX, "%s %sinlet 1", desc, prefix);
    } else if (type == ASSIST_INLET && index > 0) {
        t_inlet* in = nth_inlet(obj, index);
        std::string detail;
        if (in && in->i_sel)
            detail = std::string("(") + text_of(in->i_sel) + ")";
        snprintf(text, ASSIST_STRING_MAX, "%s %sinlet %ld %s", desc, prefix, index + 1,
                 detail.c_str());
    } else if (type == ASSIST_OUTLET && *desc) {
        t_outlet* out = nth_outlet(obj, index);
        std::string detail;
        if (out && out->o_type)
            detail = std::string("(") + text_of(out->o_type) + ")";
        snprintf(text, ASSIST_STRING_MAX, "%s %soutlet %ld %s", desc, prefix, index + 1,
                 detail.c_str());
    }
    if (inletinfo)
        *inletinfo = 0;
}
