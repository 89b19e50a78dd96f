// regex_fuzz.cpp: patterns and texts as patchers hand them to the
// regular-expression class. The input is a pattern, a NUL, a substitution
// text, a NUL and the text searched; missing parts are empty.

#include <string>

#include "fuzz_startup.h"
#include "kiv/kernel.h"
#include "object/kivpcre_internal.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_startup();
    kivpcre_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 14)
        return 0;
    std::string input(reinterpret_cast<const char*>(data), size);
    std::string parts[3];
    size_t at = 0;
    for (int i = 0; i < 3 && at <= input.size(); i++) {
        size_t end = i < 2 ? input.find('\0', at) : std::string::npos;
        if (end == std::string::npos)
            end = input.size();
        parts[i] = input.substr(at, end - at);
        at = end + 1;
    }
    auto* x = (t_kivpcre*)object_new(gensym("nobox"), gensym("kivpcre"), parts[0].c_str(),
                                     parts[1].c_str());
    if (!x)
        return 0;
    t_atomarray* matches = nullptr;
    t_string* out = nullptr;
    if (kivpcre_execute(x, parts[2].c_str(), &matches, &out) == 0) {
        object_free(matches);
        if (out)
            object_free(out);
    }
    t_atomarray* positions = nullptr;
    if (kivpcre_findall(x, parts[2].c_str(), &positions, nullptr) == 0)
        object_free(positions);
    object_free(x);
    return 0;
}
