// va_words.h: reading the word arguments of the variadic senders.
#pragma once

#include <cstdarg>

// Reads n pointer-sized words from ap whatever the caller passed. The
// variadic senders (object_method and its kin) take "up to eight" words and
// hand all of them on; on x86-64 the absent ones are stale registers or
// words of the caller's frame, always mapped, and a method that does not
// declare them never reads them.
void va_words(va_list ap, void** out, int n);
