// translation_pairs_fuzz.cpp: string tables in the pairs form, as a
// translation folder gives them. The bytes are handed over with their
// length and no terminating zero, so a read past the end is caught; each
// entry is stored in the translation table and looked up again.

#include <cstdint>
#include <cstring>
#include <vector>

#include "app/prefs_internal.h"
#include "fuzz_startup.h"
#include "kiv/kernel.h"

namespace {

void check_entry(void*, const char* source, const char* translated)
{
    // Both are whole C strings: a missing terminator shows here.
    volatile size_t n = strlen(source) + strlen(translated);
    (void)n;
    (void)symbol_tr(gensym(source));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = [] {
        fuzz_startup();
        return true;
    }();
    (void)started;
    std::vector<char> bytes(data, data + size);
    translation_parsepairs(bytes.data(), bytes.size(), check_entry, nullptr);
    return 0;
}
