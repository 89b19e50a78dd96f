// va_words.cpp: reading the variadic arguments of the senders and of method
// declarations. The word reader is the one place that reads past what a
// caller may have passed, so the address sanitizer is told that it is meant.

#include "kernel/va_words.h"

__attribute__((no_sanitize("address"))) void va_words(va_list ap, void** out, int n)
{
    for (int i = 0; i < n; i++)
        out[i] = va_arg(ap, void*);
}

long va_type_codes(va_list ap, int first, char* out, long max)
{
    long n = 0;
    for (int code = first; code; code = va_arg(ap, int)) {
        if (n == max)
            return 1;
        out[n++] = (char)code;
    }
    return 0;
}
