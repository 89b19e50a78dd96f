// digests_internal.h: MD5 digests as text, for signed dictionaries
// (toolkit/rsa_keys.h) and the path cache's folder signatures.
#pragma once

#include <cstddef>

extern "C" {

// The 32 lower-case hexadecimal digits of the bytes' MD5 digest in a new
// block: 0, or -1 for no bytes or a null argument.
long md5_hash(const char* bytes, long count, char** text);

}  // extern "C"

// The same into out, with a terminator; any count, none included.
void md5_hex(const void* bytes, size_t count, char out[33]);
