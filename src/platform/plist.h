// plist.h: string values of a bundle's Info.plist, an XML property list.
#pragma once

#include <string>

// The string value of a key of the property list's top-level dictionary;
// "" when the file, the key or a string value is missing, or the file is
// not a well-formed property list.
std::string plist_string(const std::string& path, const char* key);

// The executable inside a bundle folder (NAME.kvo, NAME.framework): the
// "CFBundleExecutable" of its Info.plist, else the folder's base name, in
// Contents/Linux with the suffix ".so". A name with a path in it is not
// trusted, so a property list cannot point outside its bundle.
std::string plist_bundleexecutable(const std::string& folder);
