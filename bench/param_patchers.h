// param_patchers.h: the patcher the parameter benchmarks load: `count`
// parameter-enabled test boxes, float parameters 0..100 named p0001, p0002
// and so on, with no speed limit, so every set is delivered at once however
// close together they come.
#pragma once

#include <cstdio>
#include <string>

inline std::string param_patcher_json(long count)
{
    std::string s = "{ \"patcher\" : { \"fileversion\" : 1, \"boxes\" : [ ";
    char box[512];
    for (long i = 0; i < count; i++) {
        snprintf(box, sizeof box,
                 "%s{ \"box\" : { \"id\" : \"obj-%ld\", \"kivclass\" : \"newobj\", "
                 "\"text\" : \"param_tester\", \"patching_rect\" : [ 10.0, %ld.0, 60.0, 22.0 ], "
                 "\"saved_object_attributes\" : { \"parameter_enable\" : 1 }, "
                 "\"saved_attribute_attributes\" : { \"valueof\" : { "
                 "\"parameter_longname\" : \"p%04ld\", \"parameter_type\" : 0, "
                 "\"parameter_mmin\" : 0.0, \"parameter_mmax\" : 100.0, "
                 "\"parameter_speedlim\" : 0.0 } } } }",
                 i ? ", " : "", i + 1, 10 * i, i);
        s += box;
    }
    return s + " ], \"lines\" : [ ] } }";
}
