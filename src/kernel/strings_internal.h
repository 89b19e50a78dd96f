// strings_internal.h: kernel-internal string, random-number, byte-order and
// rounding helpers.
#pragma once

#include <cstdarg>
#include <cstdint>
#include "kiv/strings.h"

extern "C" {

int vsnprintf_zero(char* buffer, size_t size, const char* format, va_list args);
char* newstr(const char* text);
void freestring(char* block);

void quotestring_copy(const char* src, char* dst, long escaped);

int char_tolower(int c);
int char_toupper(int c);
int char_islower(int c);
int char_isupper(int c);
void lower_string(char* text);
void upper_string(char* text);
void lowstrcpy(char* dst, const char* src);
int stringcasecmp(const char* a, const char* b);

void debracket(char* text);
void truncate_zeros(char* number_text);
const char* OSTypeString(uint32_t code);

void rand_setseed(long seed);
// One generator's state, owned by the caller (the random object keeps one).
struct t_ranstate {
    int32_t state;
    int32_t table[32];
    int32_t last;
};
// A zeroed record is a fresh generator; the first draw fills its table.
long ran1s(t_ranstate* r);
// One step of the minimal standard generator: 16807 * state mod (2^31 - 1),
// for a state from 1 to 2^31 - 2.
int32_t rand_step(int32_t state);

void byteorder_swap_pointer_16(void* p);
void byteorder_swap_pointer_32(void* p);
void byteorder_swap_pointer_64(void* p);
void byteorder_swap_pointer_16_copy(const void* src, void* dst);
void byteorder_swap_pointer_32_copy(const void* src, void* dst);
void byteorder_swap_pointer_64_copy(const void* src, void* dst);
float byteorder_swap_pointer_32_to_float32(const void* p);
double byteorder_swap_pointer_64_to_float64(const void* p);
float swapf32(float value);
double swapf64(double value);

double kiv_trunc(double value);
double kiv_round(double value);

}  // extern "C"
