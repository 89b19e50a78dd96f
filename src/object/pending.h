// pending.h: what the built object-system modules need of object-system
// modules that land later (attribute access, attributes of attributes,
// dictionaries, the string object). src/object/pending.cpp holds them until
// then.
#pragma once

#include "kiv/kernel.h"
#include "kiv/atom_format.h"
#include "object/attr_attrs_internal.h"

extern "C" {

struct _dictionary;




}  // extern "C"

// ---- atom utilities, dictionaries of attribute values (attribute dispatch) ----
extern "C" {
}  // extern "C"

// The UTF-8 counting and stepping functions moved to the character-set module.
#include "kiv/charset.h"
#include "kiv/string_object.h"
