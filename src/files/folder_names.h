// folder_names.h: the names a folder holds, read once and kept until the
// folder changes, for matching names on disk ignoring case.
#pragma once

#include <string>
#include <vector>

// The disk's names in the folder whose name key (file_platform_namekey) is
// the key, in the order the folder lists them. 0, or the file layer's code
// for a folder that cannot be read.
short folder_names_matching(const char* folder, const std::string& key, std::vector<std::string>* out);

// Forgets every folder kept; the next lookups read their folders again.
void folder_names_forget(void);
