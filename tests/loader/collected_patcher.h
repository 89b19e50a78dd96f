// collected_patcher.h: what the tests of patchers saved into collectives
// share: the boxes and cords of a patcher as the dictionary writer gives
// them, and the patchers a collective loads when it opens.
#pragma once

#include <string>
#include <vector>

#include "kiv/dictionary.h"
#include "kiv/jpatcher.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "loader/collective_internal.h"
#include "loader/xpcoll_internal.h"
#include "object/json_internal.h"

// The JSON of the patcher's "boxes" and "lines" in the canonical order: a
// load keeps the boxes' order but gives the patcher its cords the other way
// round from the file.
inline std::string boxes_and_cords(t_object* p)
{
    t_dictionary* d = dictionary_new();
    jpatcher_doappendboxestodictionary(p, d, 0);
    jpatcher_doappendlinestodictionary(p, d, 0);
    jpatcher_sortdictionary(d);
    std::string out;
    t_jsonwriter* w = jsonwriter_new();
    t_handle text = nullptr;
    if (w && !jsonwriter_writedictionary(w, reinterpret_cast<t_object*>(d)) &&
        !jsonwriter_getoutput(w, &text) && text && *text)
        out = *text;
    if (w)
        object_free(w);
    object_free(d);
    return out;
}

// Loads the collective as opening it does, each loaded object handed to the
// test instead of being shown; the caller frees them.
inline std::vector<t_object*> load_collected(t_xpcoll* x)
{
    struct Taken {
        static void* take(void* client, t_xpcoll*, t_object* loaded)
        {
            if (loaded)
                static_cast<std::vector<t_object*>*>(client)->push_back(loaded);
            return loaded;
        }
    };
    std::vector<t_object*> loaded;
    xpcoll_setclientcallback(x, reinterpret_cast<t_object*>(&loaded), (method)Taken::take);
    xpcoll_load(x, 0, nullptr);
    xpcoll_setclientcallback(x, nullptr, nullptr);
    return loaded;
}
