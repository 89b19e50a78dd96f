// plist.h: string values of a bundle's Info.plist, an XML property list.
#pragma once

#include <string>

// The string value of a key of the property list's top-level dictionary;
// "" when the file, the key or a string value is missing, or the file is
// not a well-formed property list.
std::string plist_string(const std::string& path, const char* key);
