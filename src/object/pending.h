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

// ---- the version check of factory externals (loader) ----
extern "C" {
// 0 when the file is no factory external or its version is the
// application's; 1 newer, -1 older (posting when post is set). No file is
// marked as a factory external yet, so always 0.
short classfilename_verify_version(const char* filename, short path, const char* classname,
                                   long post);
}  // extern "C"
