// clue_text.h: the headline and text the clue window shows, read from the
// clue object as its clients read them.
#pragma once

#include <string>

#include "kiv/attr_access.h"
#include "kiv/paths.h"
#include "kiv/symbols.h"
#include "tools/clue.h"

// "headline: text", or empty when both are.
inline std::string clue_text()
{
    t_symbol* head = object_attr_getsym(jclue_getinstance(), gensym("headline"));
    t_symbol* text = object_attr_getsym(jclue_getinstance(), gensym("text"));
    const std::string h = head ? head->name : "", t = text ? text->name : "";
    return h.empty() && t.empty() ? "" : h + ": " + t;
}

// Reads a clue file of the fixtures' "clues" folder into the clue table (the
// tests' start-up reads none); 0 when it was a dictionary.
inline long clue_fixture(const char* name)
{
    short path = 0;
    char leaf[512];
    if (path_frompathname(KIV_FIXTURES_DIR "/clues", &path, leaf))
        return -1;
    return jclue_readfile(name, path);
}
