// hub_calls.h: calling the hub's private methods with typed arguments, as
// the host does.
#pragma once

#include "params/params_internal.h"

template <typename R = t_kiv_err, typename... A>
R hub_call(t_param_hub* hub, const char* name, A... args)
{
    method m = zgetfn((t_object*)hub, gensym(name));
    if (!m)
        return R();
    return ((R(*)(t_param_hub*, A...))m)(hub, args...);
}

inline t_param_hub* hub_of_patcher(t_object* patcher)
{
    return (t_param_hub*)parameter_get_hub_for_patcher(patcher, 0);
}
