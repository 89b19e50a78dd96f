// relative_path.h: a path name made relative to another, as projects store
// their folders and the documentation search points a page at its results.
#pragma once

extern "C" {

// The path of target relative to source (both path names) into out, which
// holds 2,048 bytes: "./" for a way down, one "../" per level up, "." for
// the same place, never a trailing "/". 0; or -1, with the unconverted
// target in out when the two lie on different volumes, with out empty when
// a name cannot be converted.
short path_torelativepath(const char* source, const char* target, char* out);

}  // extern "C"
