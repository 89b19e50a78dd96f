// va_words.h: reading the variadic arguments of the senders (words) and of
// method declarations (type codes).
#pragma once

#include <cstdarg>

// Reads n pointer-sized words from ap whatever the caller passed. The
// variadic senders (object_method and its kin) take "up to eight" words and
// hand all of them on; on x86-64 the absent ones are stale registers or
// words of the caller's frame, always mapped, and a method that does not
// declare them never reads them.
void va_words(va_list ap, void** out, int n);

// Reads type codes (ints after promotion) from first on until a 0, keeping at
// most max of them in out; returns 1 when another code followed the last one
// kept, 0 otherwise.
long va_type_codes(va_list ap, int first, char* out, long max);
