// param_interface.cpp: what parameter-enabled classes ask of the parameter
// system by number and by text: single settings by their info index, a
// companion's notifications turned into those numbers, values to and from
// display text, the focus; and the glue to the host's device for the box
// context menu, help texts and selection.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_accessors.h"
#include "params/params_internal.h"

namespace {

const ParamSyms& S() { return param_syms(); }

// Index 35 has its own branch in object_parameter_getinfo and object_parameter_notify and is
// refused by object_parameter_setinfo, because no attribute name stands behind it.
constexpr long kDeviceState = 35;

// The attribute names by info index; null for 19 (none) and 35 (the
// device's state, not an attribute).
const char* const kInfoNames[] = {
    "parameter_mval", "parameter_type", "parameter_type_enable", "parameter_order",
    "parameter_longname", "parameter_shortname", "parameter_mmin", "parameter_mmax",
    "parameter_enum", "parameter_modmode", "parameter_modmin", "parameter_modmax",
    "parameter_initial_enable", "parameter_initial", "parameter_initial_editable",
    "parameter_unitstyle", "parameter_exponent", "parameter_steps", "parameter_speedlim", nullptr,
    "parameter_units", "parameter_info", "parameter_focus", "parameter_invisible",
    "parameter_automation_value", "parameter_automation_state", "parameter_modulation_value",
    "parameter_dirty", "parameter_assignment_text_midi", "parameter_assignment_text_key",
    "parameter_assignment_text_macro", "parameter_learning_mode", "parameter_fileref_path",
    "parameter_fileref_displaypath", "parameter_fileref_displayname", nullptr,
    "parameter_defer", "parameter_mapping_index"};
// The position in the table is the info index, 0 to 37. New names belong at the end: one put in
// the middle would shift the numbers that marks_dirty and kDeviceState rely on.
constexpr long kInfoCount = (long)(sizeof kInfoNames / sizeof kInfoNames[0]);

// Info indexes whose change makes the owner's patcher dirty; the initial
// value (13) only while it is enabled.
bool marks_dirty(long index)
{
    // Index 0 (the value itself), 22 (the focus), 25 (the automation state) and 27 to 31 fall to
    // the default, so a change there leaves the patcher as it was.
    switch (index) {
    case 1: case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 10: case 11: case 12:
    case 13: case 15: case 16: case 17: case 18: case 20: case 21: case 23: case 24: case 26:
    case 32: case 36: case 37:
        return true;
    default:
        return false;
    }
}

bool enabled(t_object* x) { return x && object_attr_getchar(x, S().parameter_enable) != 0; }

t_param_object* enabled_companion(t_object* x) { return enabled(x) ? param_object_of(x) : nullptr; }

long info_index(t_symbol* name)
{
    // A null name skips the loop and gives -1. The test of the entry comes first because 19 and 35
    // have no text to compare. "parameter_mmin" gives 6.
    for (long i = 0; name && i < kInfoCount; i++)
        if (kInfoNames[i] && std::strcmp(kInfoNames[i], name->name) == 0)
            return i;
    return -1;
}

// Bound by the host while its kernel object lives.
t_object* kernel_object() { return gensym("tobra_kernel")->thing; }

}  // namespace

extern "C" t_symbol* object_parameter_type2symbol(long index)
{
    // A number outside 0 to 37, or one without a name, gives the empty symbol and not null;
    // object_parameter_getinfo and object_parameter_setinfo test for exactly that.
    return index >= 0 && index < kInfoCount && kInfoNames[index] ? gensym(kInfoNames[index])
                                                                  : S().empty;
}

extern "C" KIV_API t_kiv_err object_parameter_getinfo(t_object* x, long index, long* count,
                                                      t_atom** atoms)
{
    if (index == kDeviceState) {
        // The device's state is asked of the hub, not of the companion. The method is looked up
        // first, so a hub without one gives -1.
        auto* hub = (t_param_hub*)object_parameter_get_hub(x);
        method m = hub ? zgetfn((t_object*)hub, gensym("getdevicestate")) : nullptr;
        if (!m || !count || !atoms)
            return -1;
        char alloc = 0;
        if (atom_alloc(count, atoms, &alloc))
            return -1;
        atom_setlong(*atoms, ((t_atom_long(*)(t_param_hub*))m)(hub));
        *count = 1;
        return 0;
    }
    t_param_object* p = count && atoms ? enabled_companion(x) : nullptr;
    t_symbol* name = object_parameter_type2symbol(index);
    if (!p || name == S().empty)
        return -1;
    return object_attr_getvalueof(p, name, count, atoms);
}

extern "C" KIV_API t_kiv_err object_parameter_setinfo(t_object* x, long index, long count,
                                                      t_atom* atoms)
{
    if (index == kDeviceState || count < 1 || !atoms)
        return -1;
    t_param_object* p = enabled_companion(x);
    t_symbol* name = object_parameter_type2symbol(index);
    if (!p || name == S().empty)
        return -1;
    long ac = 0;
    t_atom* av = nullptr;
    // The attribute can carry an attribute of its own called readonly; a nonzero first atom there
    // blocks the write. The atoms read for this test are released again below.
    bool readonly = !object_attr_attr_getvalueof((t_object*)p, name, S().readonly, &ac, &av) &&
                    ac > 0 && av && atom_getlong(av) != 0;
    if (av)
        sysmem_freeptr(av);
    // A read-only setting is left alone and the result is still 0, so the caller cannot tell from
    // it whether the value was taken.
    if (readonly)
        return 0;
    return object_attr_setvalueof(p, name, count, atoms);
}

extern "C" KIV_API long object_parameter_notify(t_object* x, t_symbol*, t_symbol* msg,
                                                void* sender, void* data, t_param_info* info)
{
    if (!info)
        return 0;
    // The answer starts out as index -1 with no atoms, so a caller who looks at info after a
    // return of 0 finds no setting there. After a return of 1 the atoms are not freed here; they
    // pass on with info.
    info->index = -1;
    info->count = 0;
    info->atoms = nullptr;
    if (!sender || !msg || object_class((t_object*)sender) != param_object_class())
        return 0;
    auto* p = (t_param_object*)sender;
    if (msg == gensym("devicestatechanged")) {
        if (!(info->atoms = (t_atom*)sysmem_newptr(sizeof(t_atom))))
            return 0;
        info->index = (int32_t)kDeviceState;
        info->count = 1;
        // The state travels in the data pointer's own bits; it is turned into an integer and not
        // followed.
        atom_setlong(info->atoms, (t_atom_long)(t_ptr_uint)data);
        return 1;
    }
    if (msg != S().attr_modified || !data)
        return 0;
    auto* name = (t_symbol*)object_method((t_object*)data, S().getname);
    long index = info_index(name);
    // Attributes outside the table, such as parameter_lval, end here with a return of 0 and index
    // -1.
    if (index < 0)
        return 0;
    long ac = 0;
    t_atom* av = nullptr;
    object_attr_getvalueof(p, name, &ac, &av);
    info->index = (int32_t)index;
    info->count = ac;
    info->atoms = av;
    // Index 6 marks the patcher whenever it changes; index 13 does so only if
    // parameter_initial_enable is set. x may be null, in which case info is filled all the same.
    if (marks_dirty(index) && (index != 13 || p->parameter_initial_enable) && x) {
        t_object* patcher = nullptr;
        if (!object_obex_lookup(x, S().pound_p, &patcher) && patcher)
            object_method(patcher, gensym("dirty"));
    }
    // The owner's mirror of the setting changed with it.
    char mirror[512];
    // A change of parameter_longname touches the owner's _parameter_longname, so whoever watches
    // the owner's attribute hears of it too.
    snprintf(mirror, sizeof mirror, "_%s", name->name);
    if (x)
        object_attr_touch(x, gensym(mirror));
    return 1;
}

extern "C" KIV_API t_kiv_err object_parameter_string_get(t_object* x, char** text, double linear)
{
    if (!enabled(x))
        return -1;
    if (t_param_object* p = param_object_of(x)) {
        if (text)
            param_object_parameter_string_get(p, text, linear);
    }
    return 0;
}

extern "C" KIV_API t_kiv_err object_parameter_stringtovalue(t_object* x, double* value,
                                                            const char* text)
{
    if (!enabled(x))
        return -1;
    t_param_object* p = param_object_of(x);
    if (p && value && text)
        *value = param_object_parameter_value_get(p, text);
    return 0;
}

extern "C" KIV_API t_kiv_err object_parameter_wants_focus(t_object* x)
{
    t_param_object* p = enabled_companion(x);
    // The hub is looked up only for an enabled companion; with no hub there is nobody to take the
    // request, so the result is -1.
    t_object* hub = p ? object_parameter_get_hub(x) : nullptr;
    if (!hub)
        return -1;
    object_method(hub, gensym("wantsfocus"), p);
    return 0;
}

// ---- the host's device ----

extern "C" t_kiv_err object_parameter_getcontextmenuitems(t_object* x, long* count,
                                                          t_symbol*** items, void** second,
                                                          char** flags)
{
    if (!count)
        return -1;
    *count = 0;
    t_object* device = nullptr;
    object_parameter_getplugdevice(x, &device);
    t_param_object* p = param_object_of(x);
    // The count is already 0 here, so an object without device, companion or automation gets an
    // empty menu and no error.
    if (!device || !p || !object_parameter_is_automated(x))
        return 0;
    // The index goes by value in a pointer-sized argument, because object_method passes its
    // arguments on untyped.
    object_method(device, gensym("contextmenu_items"), (void*)(t_ptr_int)p->parameter_index.load(),
                  count, items, second, flags);
    return 0;
}

extern "C" void object_parameter_contextaction(t_object* x, long item)
{
    t_object* device = nullptr;
    object_parameter_getplugdevice(x, &device);
    t_param_object* p = param_object_of(x);
    if (device && p)
        object_method(device, gensym("contextmenu_action"),
                      (void*)(t_ptr_int)p->parameter_index.load(), (void*)(t_ptr_int)item);
}

extern "C" t_object* object_parameter_deviceundermouse(void)
{
    t_object* o = jmouse_getobject();
    if (!o)
        return nullptr;
    t_object* device = nullptr;
    if (jpatcher_is_patcher(o)) {
        // The device is looked for at the top level, so the mouse over a nested patcher leads to
        // the same device as over the outermost one.
        t_object* top = jpatcher_get_toppatcher(o);
        t_object* found = nullptr;
        if (top && !object_obex_lookup(top, gensym("##plugdevice##"), &found))
            device = found;
        return device;
    }
    // A box stands for its object; a user-interface box is its own.
    t_object* inner = jbox_get_object(o);
    object_parameter_getplugdevice(inner ? inner : o, &device);
    return device;
}

extern "C" void object_parameter_clue_clear(void)
{
    if (t_object* k = kernel_object())
        object_method(k, gensym("clearhelptext"), object_parameter_deviceundermouse());
}

extern "C" void object_parameter_clue_writetext(const char* flag, const char* first,
                                                const char* second)
{
    t_object* k = kernel_object();
    if (!k)
        return;
    // Only whether flag is null counts; its text is not read. Null clears the help text.
    if (flag)
        object_method(k, gensym("showhelptext"), first, second);
    else
        object_parameter_clue_clear();
}

extern "C" void object_parameter_box_selected(t_object* box)
{
    t_object* o = box ? jbox_get_object(box) : nullptr;
    t_object* device = nullptr;
    if (o && !object_parameter_is_automated(o)) {
        object_parameter_getplugdevice(o, &device);
        if (device)
            object_method(device, gensym("deviceselected"));
    }
}

extern "C" void object_parameter_getnames(t_object* x)
{
    t_param_object* p = param_object_of(x);
    t_hashtab* htab = p ? param_nametable(p->table_name) : nullptr;
    long n = 0;
    t_symbol** keys = nullptr;
    if (!htab || hashtab_getkeys(htab, &n, &keys) || !keys)
        return;
    // The keys are copied so that their array can be released at once; the sorting works on the
    // copy and leaves the table alone.
    std::vector<t_symbol*> names(keys, keys + n);
    sysmem_freeptr(keys);
    // The order is by byte value, so capitals come before small letters: "Zoom" is listed before
    // "attack".
    std::sort(names.begin(), names.end(),
              [](t_symbol* a, t_symbol* b) { return std::strcmp(a->name, b->name) < 0; });
    for (size_t i = 0; i < names.size(); i++)
        post("name %ld: %s", (long)i, names[i]->name);
}
