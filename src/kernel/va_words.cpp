// va_words.cpp: reading the word arguments of the variadic senders. The one
// place that reads past what a caller may have passed, so the address
// sanitizer is told that this is intended here.

#include "kernel/va_words.h"

__attribute__((no_sanitize("address"))) void va_words(va_list ap, void** out, int n)
{
    for (int i = 0; i < n; i++)
        out[i] = va_arg(ap, void*);
}
