// byteorder.cpp: byte reversal for data written big-endian, and the rounding
// helpers. Bytes go through memcpy so unaligned pointers into file buffers
// are fine.

#include "kernel/strings_internal.h"

#include <cmath>
#include <cstring>

namespace {

template <typename T>
T load(const void* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T>
void store(void* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

// Reads n bytes most significant first, whatever the host's order.
template <typename T>
T load_big(const void* p)
{
    const unsigned char* b = static_cast<const unsigned char*>(p);
    T v = 0;
    for (size_t i = 0; i < sizeof(T); i++)
        v = static_cast<T>((v << 8) | b[i]);
    return v;
}

}  // namespace

extern "C" void byteorder_swap_pointer_16(void* p)
{
    store(p, __builtin_bswap16(load<uint16_t>(p)));
}

extern "C" void byteorder_swap_pointer_32(void* p)
{
    store(p, __builtin_bswap32(load<uint32_t>(p)));
}

extern "C" void byteorder_swap_pointer_64(void* p)
{
    store(p, __builtin_bswap64(load<uint64_t>(p)));
}

// The value is read whole before writing, so source and destination may be
// the same.
extern "C" void byteorder_swap_pointer_16_copy(const void* src, void* dst)
{
    store(dst, __builtin_bswap16(load<uint16_t>(src)));
}

extern "C" void byteorder_swap_pointer_32_copy(const void* src, void* dst)
{
    store(dst, __builtin_bswap32(load<uint32_t>(src)));
}

extern "C" void byteorder_swap_pointer_64_copy(const void* src, void* dst)
{
    store(dst, __builtin_bswap64(load<uint64_t>(src)));
}

extern "C" float byteorder_swap_pointer_32_to_float32(const void* p)
{
    uint32_t bits = load_big<uint32_t>(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

extern "C" double byteorder_swap_pointer_64_to_float64(const void* p)
{
    uint64_t bits = load_big<uint64_t>(p);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

extern "C" float swapf32(float value)
{
    byteorder_swap_pointer_32(&value);
    return value;
}

extern "C" double swapf64(double value)
{
    byteorder_swap_pointer_64(&value);
    return value;
}

extern "C" double kiv_trunc(double value) { return std::trunc(value); }

// std::round takes halves away from zero, which is what callers expect of
// -2.5 (-3), unlike the banker's rounding of nearbyint.
extern "C" double kiv_round(double value) { return std::round(value); }
