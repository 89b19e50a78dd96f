// param_queries.cpp: what other objects ask about a parameter (is it one,
// automated, registered, plugged into a host), the host device that serves a
// patcher and the gestures sent to it, and the setting state a companion
// reads from the calling thread's event contexts.

#include "kiv/jpatcher.h"
#include "params/params_internal.h"

namespace {

// Answers questions about a parameter from its companion, its patcher and the calling thread's
// event contexts. Setting states nest: param_begin_setting_state opens a context and
// param_end_setting_state closes the latest one without checking whose it is, so the two must be
// paired on the same thread.
const ParamSyms& S() { return param_syms(); }

// Null counts as not enabled, so the queries below can take x unchecked and call param_object_of
// only on an object that passed.
bool enabled(t_object* x) { return x && object_attr_getchar(x, S().parameter_enable) != 0; }

void send_begingesture(t_object* device, t_symbol*, short, t_atom*)
{
    object_method(device, S().begingesture);
}

long variant_of(long state)
{
    // Any other state passes through unchanged, so a caller can give a variant directly: 2 becomes
    // 2306, while 2308 stays 2308.
    switch (state) {
    case 1:
        return PARAM_VARIANT_VALUEOF;
    case 2:
        return PARAM_VARIANT_LVAL;
    case 3:
        return PARAM_VARIANT_ECHO;
    default:
        return state;
    }
}

}  // namespace

extern "C" long object_parameter_is_parameter(t_object* x)
{
    return enabled(x) && param_object_of(x) ? 1 : 0;
}

extern "C" KIV_API long object_parameter_is_automated(t_object* x)
{
    t_param_object* p = enabled(x) ? param_object_of(x) : nullptr;
    // The <= relies on the order of the type constants, Enum being the last that counts. Index 0
    // is a valid place; a negative one means the host has none for it.
    return p && p->parameter_type.load() <= PARAM_TYPE_ENUM && p->parameter_index.load() >= 0 &&
                   param_object_visibility(p) == 0
               ? 1
               : 0;
}

extern "C" KIV_API long object_parameter_is_initialized(t_object* x)
{
    t_param_object* p = enabled(x) ? param_object_of(x) : nullptr;
    return p && p->registered.load() ? 1 : 0;
}

extern "C" KIV_API long object_parameter_is_plugged(t_object* x)
{
    // Must start as null: for a companion without an owner the call returns before writing to it.
    t_object* device = nullptr;
    object_parameter_getplugdevice(x, &device);
    return device ? 1 : 0;
}

extern "C" long param_host_is_navo9(void)
{
    // The marker is the number 1 stored as a pointer, so it is compared and never dereferenced.
    return S().is_host_navo9->thing == (t_object*)(t_ptr_int)1 ? 1 : 0;
}

extern "C" void object_parameter_getplugdevice(t_object* x, t_object** device)
{
    if (!device)
        return;
    t_object* owner = x;
    // x may be the companion itself; the patcher is then looked up through its owner.
    if (x && object_class(x) == param_object_class()) {
        owner = ((t_param_object*)x)->owner;
        if (!owner)
            return;
    }
    *device = nullptr;
    t_object* patcher = nullptr;
    // object_obex_lookup returns nonzero on failure, hence the plain test here and the negated one
    // below.
    if (!owner || object_obex_lookup(owner, S().pound_p, &patcher) || !patcher)
        return;
    t_object* top = jpatcher_get_toppatcher(patcher);
    t_object* found = nullptr;
    if (top && !object_obex_lookup(top, S().plugdevice, &found))
        *device = found;
}

extern "C" void object_parameter_navo_gesture_begin(t_object* device)
{
    if (!device)
        return;
    t_symbol* cls = object_classname(device);
    if (cls != S().tobra_device && cls != S().navoowner)
        return;
    defer(device, (t_deferfn)send_begingesture, nullptr, 0, nullptr);
}

extern "C" long object_parameter_is_in_endrestorepreset(t_object* device)
{
    // Walks outward through the enclosing contexts, so a restore still counts when other contexts
    // were opened inside it.
    for (t_eventcontext* c = eventcontext_get(); c; c = c->previous)
        if (c->kind == PARAM_CONTEXT_KIND && c->variant == PARAM_VARIANT_ENDRESTOREPRESET &&
            c->object == device)
            return 1;
    return 0;
}

extern "C" long object_parameter_isloading(void)
{
    for (t_eventcontext* c = eventcontext_get(); c; c = c->previous)
        if (c->kind == class_loading)
            return 1;
    return 0;
}

// ---- setting states ----

extern "C" void param_begin_setting_state(t_param_object* x, long state)
{
    eventcontext_begin(PARAM_CONTEXT_KIND, variant_of(state), nullptr, (t_object*)x);
}

extern "C" void param_end_setting_state(void) { eventcontext_end(); }

extern "C" long param_get_setting_state(t_param_object* x)
{
    t_eventcontext* c = eventcontext_get();
    // Only the innermost context is read: one opened for another companion hides this one's state
    // until it ends.
    if (!c || c->kind != PARAM_CONTEXT_KIND || c->object != (t_object*)x)
        return 0;
    switch (c->variant) {
    case PARAM_VARIANT_VALUEOF:
        return 1;
    case PARAM_VARIANT_LVAL:
        return 2;
    case PARAM_VARIANT_ECHO:
        return 3;
    default:
        return 0;
    }
}
