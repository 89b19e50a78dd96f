// pending.cpp: stands in for attribute access, attributes of attributes,
// dictionaries and the string object until they are built. No dictionary
// can be made.

#include "object/pending.h"


#include "kernel/symbols_internal.h"













// ---- atom utilities, dictionaries of attribute values (attribute dispatch) ----
#include <cstdlib>






// ---- the version check of factory externals (loader) ----
extern "C" short classfilename_verify_version(const char*, short, const char*, long) { return 0; }
