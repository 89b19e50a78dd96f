// heap_in_use.h: the heap's bytes in use, as the allocator of this build
// counts them (the sanitizer's own under AddressSanitizer, where glibc's
// counts stay still), for tests that measure what a structure holds.
#pragma once

#include <malloc.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KIV_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KIV_TEST_ASAN 1
#endif
#ifdef KIV_TEST_ASAN
#include <sanitizer/allocator_interface.h>
#endif

inline double heap_in_use()
{
#ifdef KIV_TEST_ASAN
    return (double)__sanitizer_get_current_allocated_bytes();
#else
    struct mallinfo2 m = mallinfo2();
    return (double)m.uordblks + (double)m.hblkhd;
#endif
}
