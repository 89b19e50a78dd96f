// signed_text_fuzz.cpp: signed dictionary texts against a key. The input is
// the payload (signature length, signature, JSON), packed as signed text
// here, since random bytes would seldom get past the decompressor; an input
// that starts with '<' goes in as text of its own.

#include <cstring>
#include <string>

#include "fuzz_startup.h"
#include "kiv/kernel.h"
#include "object/compression_internal.h"
#include "toolkit/rsa_keys.h"

namespace {

// The public half of a fixed 256-bit key pair: making a pair at start-up
// would cost the fuzzer its first minute under the sanitizers.
const char kPublic[] = "101,a4c59379ebd01475dbe15a80a1647ff659adfcfbf17c04f9ce9d948c72bd5777";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_startup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    const char* bytes = reinterpret_cast<const char*>(data);
    std::string text;
    if (size && bytes[0] == '<') {
        text.assign(bytes, size);
    } else {
        t_handle h = sysmem_newhandle(0);
        if (!h)
            return 0;
        if (compression_compressjson(bytes, (int)size, h) == 0)
            text = *h;
        sysmem_freehandle(h);
    }
    t_dictionary* d = nullptr;
    jcrypto_signedtexttodictionary(kPublic, text.data(), (long)text.size(), &d);
    if (d)
        object_free(d);
    // The key text itself comes from callers too; short ones, so that each
    // input stays quick to try.
    if (size > 128)
        return 0;
    char* block = nullptr;
    long length = 0;
    std::string key(bytes, size);
    if (rsakey_apply(key.c_str(), "digest", 6, &block, &length) == 0)
        sysmem_freeptr(block);
    return 0;
}
