// plist.h: string values of a bundle's Info.plist, an XML property list.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The string value of a key of the property list's top-level dictionary;
// "" when the file, the key or a string value is missing, or the file is
// not a well-formed property list.
std::string plist_string(const std::string& path, const char* key);

// The executable inside a bundle folder (NAME.kvo, NAME.framework): the
// "CFBundleExecutable" of its Info.plist, else the folder's base name, in
// Contents/Linux with the suffix ".so". A name with a path in it is not
// trusted, so a property list cannot point outside its bundle.
std::string plist_bundleexecutable(const std::string& folder);

// The string entries of the dictionary under a key of the top-level
// dictionary, in file order, into out: keys cut to at most 255 bytes and
// values to at most 511, on a character boundary. Entries whose value is not
// a string are left out. False when the file, the key or the dictionary is
// missing, or the file is not a well-formed property list.
bool plist_stringdictionary(const std::string& path, const char* key,
                            std::vector<std::pair<std::string, std::string>>* out);

// "CFBundleVersion" ("major.minor.bugfix") packed as the bundle's version
// number: major in the top byte, minor and bugfix as the two nibbles of the
// next. 0 when there is none, it is not made of numbers and dots, or a field
// does not fit its byte or nibble.
uint32_t plist_bundleversion(const std::string& path);

// One entry of "CFBundleDocumentTypes": its "CFBundleTypeName" (at most 255
// bytes) and the strings of its "CFBundleTypeExtensions" and
// "CFBundleTypeOSTypes" arrays (at most 64 of 127 bytes each).
struct PlistDocumentType {
    std::string name;
    std::vector<std::string> extensions;
    std::vector<std::string> ostypes;
};
// The document types of the property list, in file order (at most 256;
// entries without a name are left out); false when the file or the array is
// missing or the file is not a well-formed property list.
bool plist_documenttypes(const std::string& path, std::vector<PlistDocumentType>* out);

// Cuts text to at most max bytes without splitting a UTF-8 character.
void plist_cut_utf8(std::string* text, size_t max);
