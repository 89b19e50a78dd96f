// class_properties.h: the class properties that external bundles declare in
// their property lists, and the version check of the externals that ship
// with the application.
#pragma once

#include "kiv/kernel.h"
#include "platform/cfbundle.h"

extern "C" {

// The value of a property of the class's file; null when it has none.
t_symbol* class_getproperty(t_class* c, t_symbol* property);
// The same by file name, the file located on the search path.
t_symbol* classfilename_getproperty(t_symbol* filename, t_symbol* property);
// The same in the folder of path (0: located); each file is read once.
t_symbol* classfilename_getproperty_forfile(t_symbol* filename, short path, t_symbol* property);
// Fills table (property -> value symbols) from the file: 0, or -1 when the
// file is not found or cannot be read.
long classfilename_readproperties(t_symbol* filename, short path, t_hashtab* table);
// The same for a file in a known folder: -1 for path 0, no bundle, or no
// dictionary of properties.
long classfilename_doreadproperties(const char* filename, short path, t_hashtab* table);
// The bundle of the file, released by the caller (cfbundle_release); null
// when it is no bundle.
t_cfbundle* classfilename_loadbundle(const char* filename, short path);
// For an external marked "wbtfactoryexternal" "yes": 0 when its bundle
// version is the application's, 1 when newer, -1 when older (reporting both
// when report is set); 0 for every other file.
short classfilename_verify_version(const char* filename, short path, const char* classname,
                                   long report);

}  // extern "C"
