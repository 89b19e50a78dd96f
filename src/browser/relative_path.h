// relative_path.h: a path name made relative to another, as projects store
// their folders and the documentation search points a page at its results;
// a relative path resolved from a folder; and a file found anywhere below a
// folder.
#pragma once

extern "C" {

// The path of target relative to source (both path names) into out, which
// holds 2,048 bytes: "./" for a way down, one "../" per level up, "." for
// the same place, never a trailing "/". 0; or -1, with the unconverted
// target in out when the two lie on different volumes, with out empty when
// a name cannot be converted.
short path_torelativepath(const char* source, const char* target, char* out);

// Resolves the relative path ("./x", "../../x", "x", "..", "."; "/" or "\\"
// as its separator) from the base folder into the folder's path ID and the
// file name, empty for a folder. 0; or -1, with path 0 and name empty.
short path_fromrelativepath(short base, const char* relative, char* name, short* path);

// The folder at or below `folder` that holds the file, depth first in
// folder order, skipping the folders a project walk leaves out. 0; or -1
// for a missing argument, else the last look-up's error.
short path_resolvefile_recursive(const char* name, short folder, short* path);

// Whether a project walk leaves the subfolder of that name out: ".git",
// ".svn", "_DeletedItems", and names beginning "discarded" or "duplicates".
bool path_project_excludedfolder(const char* name);

}  // extern "C"

#include <string>

// The path name in the boot volume's rooted form ("root:/…"), else its
// absolute form; empty when neither can be made.
std::string path_bootform(const char* name);
