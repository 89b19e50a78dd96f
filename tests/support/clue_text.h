// clue_text.h: the text the clue window shows, read from the clue object as
// its clients read it.
#pragma once

#include <string>

#include "kiv/attr_access.h"
#include "kiv/symbols.h"
#include "tools/pending.h"

inline std::string clue_text()
{
    t_symbol* text = object_attr_getsym(jclue_getinstance(), gensym("text"));
    return text ? text->name : "";
}
