// rsa_keys.cpp: RSA keys applied to byte values, and signed dictionaries,
// on the toolkit's big integers. A signed text is the compressed patcher
// text of: the signature length (8 bytes, least significant first), the
// signature (the key applied to the 32-character MD5 digest text of the
// JSON) and the dictionary's JSON. Texts signed elsewhere must still verify,
// so the form stays; only the checks are strict.

#include "toolkit/rsa_keys.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include <juce_cryptography/juce_cryptography.h>

#include "kiv/kernel.h"
#include "object/compression_internal.h"
#include "object/digests_internal.h"
#include "object/json_internal.h"

namespace {

constexpr long kDigestLength = 32;
// Keys of up to 4096 bits: the toolkit's modular arithmetic grows with the
// cube of the size, so a longer key text could cost minutes.
constexpr size_t kKeyDigitsMax = 1024;

bool hex_digits(const char* from, const char* to)
{
    if (from == to || (size_t)(to - from) > kKeyDigitsMax)
        return false;
    bool nonzero = false;
    for (const char* p = from; p < to; p++) {
        char c = *p;
        bool digit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!digit)
            return false;
        nonzero |= c != '0';
    }
    return nonzero;
}

// The toolkit's key text is two non-zero hexadecimal numbers joined by a
// comma, the second the modulus; anything else is refused before the
// toolkit applies it.
bool parse_key(const char* text, juce::RSAKey* key, juce::BigInteger* modulus)
{
    if (!text)
        return false;
    const char* comma = strchr(text, ',');
    if (!comma || !hex_digits(text, comma) || !hex_digits(comma + 1, comma + strlen(comma)))
        return false;
    juce::BigInteger n;
    n.parseString(juce::String(comma + 1), 16);
    // A modulus of 1 would keep the toolkit dividing for ever, and one of a
    // few bits is no key: the toolkit makes none below 17 bits.
    if (n.getHighestBit() < 16)
        return false;
    *key = juce::RSAKey(juce::String(text));
    if (modulus)
        *modulus = n;
    return true;
}

char* copy_block(const void* bytes, size_t count)
{
    char* block = sysmem_newptrclear((unsigned long)count + 1);
    if (block && count)
        memcpy(block, bytes, count);
    return block;
}

char* copy_text(const juce::String& s)
{
    const char* utf8 = s.toRawUTF8();
    return copy_block(utf8, strlen(utf8));
}

bool fill_random(void* into, size_t size)
{
    auto* p = (unsigned char*)into;
    while (size) {
        ssize_t n = getrandom(p, size, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        size -= (size_t)n;
    }
    return true;
}

// The key applied to a value already read: the result's bytes, or false.
bool apply(const juce::RSAKey& key, juce::BigInteger value, juce::MemoryBlock* out)
{
    if (value.isZero() || value.isNegative())
        return false;
    if (!key.applyToValue(value))
        return false;
    *out = value.toMemoryBlock();
    return true;
}

uint64_t read_length(const unsigned char* p)
{
    uint64_t n = 0;
    for (int i = 7; i >= 0; i--)
        n = n << 8 | p[i];
    return n;
}

}  // namespace

extern "C" long rsakey_apply(const char* key, const char* bytes, long count, char** block,
                             long* length)
{
    if (block)
        *block = nullptr;
    if (length)
        *length = 0;
    juce::RSAKey k;
    if (!key || !bytes || !block || !length || count <= 0 || !parse_key(key, &k, nullptr))
        return -1;
    juce::BigInteger value;
    value.loadFromMemoryBlock(juce::MemoryBlock(bytes, (size_t)count));
    juce::MemoryBlock result;
    if (!apply(k, value, &result))
        return -1;
    char* out = copy_block(result.getData(), result.getSize());
    if (!out)
        return -1;
    *block = out;
    *length = (long)result.getSize();
    return 0;
}

extern "C" long rsakey_createkeypair(char** publickey, char** privatekey, long bits)
{
    if (!publickey || !privatekey || bits <= 16 || bits > 16384)
        return -1;
    // The toolkit's own seeds come from its time-seeded generator; these
    // come from the kernel's.
    int seeds[32];
    if (!fill_random(seeds, sizeof seeds))
        return -1;
    juce::RSAKey pub, priv;
    juce::RSAKey::createKeyPair(pub, priv, (int)bits, seeds, 32);
    char* a = copy_text(pub.toString());
    char* b = copy_text(priv.toString());
    if (!a || !b) {
        if (a)
            sysmem_freeptr(a);
        if (b)
            sysmem_freeptr(b);
        return -1;
    }
    *publickey = a;
    *privatekey = b;
    return 0;
}

extern "C" long jcrypto_dictionarytosignedtext(const char* key, t_dictionary* d, t_handle* text)
{
    if (!key || !d || !text)
        return -1;
    t_jsonwriter* writer = jsonwriter_new();
    if (!writer)
        return -1;
    long result = -1;
    t_handle json = nullptr;
    char* digest = nullptr;
    char* signature = nullptr;
    long signaturelength = 0;
    if (!jsonwriter_writedictionary(writer, (t_object*)d) && !jsonwriter_getoutput(writer, &json) &&
        json && *json && !md5_hash(*json, (long)strlen(*json), &digest) &&
        !rsakey_apply(key, digest, kDigestLength, &signature, &signaturelength)) {
        const size_t jsonlength = strlen(*json);
        juce::MemoryBlock payload;
        unsigned char lengthbytes[8];
        for (int i = 0; i < 8; i++)
            lengthbytes[i] = (unsigned char)((uint64_t)signaturelength >> (8 * i));
        payload.append(lengthbytes, 8);
        payload.append(signature, (size_t)signaturelength);
        payload.append(*json, jsonlength);
        t_handle out = sysmem_newhandle(0);
        if (out && payload.getSize() < 0x7FFFFFFF) {
            result = compression_compressjson((const char*)payload.getData(),
                                              (int)payload.getSize(), out);
            if (result == 0)
                *text = out;
        }
        if (out && result != 0)
            sysmem_freehandle(out);
    }
    object_free(writer);
    if (digest)
        sysmem_freeptr(digest);
    if (signature)
        sysmem_freeptr(signature);
    return result;
}

extern "C" long jcrypto_signedtexttodictionary(const char* key, const char* text, long length,
                                               t_dictionary** d)
{
    if (!key || !text || !d || length <= 0)
        return -1;
    juce::RSAKey k;
    juce::BigInteger modulus;
    if (!parse_key(key, &k, &modulus))
        return -1;
    t_handle payload = sysmem_newhandle(0);
    if (!payload)
        return -1;
    long result = compression_decompressjson(text, length, payload);
    if (result != 0) {
        sysmem_freehandle(payload);
        return result;
    }
    // The handle holds the payload and a terminator after it.
    const long size = sysmem_handlesize(payload) - 1;
    const auto* bytes = (const unsigned char*)*payload;
    result = -1;
    char* digest = nullptr;
    juce::MemoryBlock decrypted;
    if (size >= 8) {
        const uint64_t n = read_length(bytes);
        // An empty signature, one longer than what follows it, or one that
        // is no value below the key's modulus can be nobody's signature.
        if (n > 0 && n <= (uint64_t)(size - 8)) {
            juce::BigInteger value;
            value.loadFromMemoryBlock(juce::MemoryBlock(bytes + 8, (size_t)n));
            const char* json = (const char*)bytes + 8 + n;
            const size_t jsonlength = (size_t)size - 8 - (size_t)n;
            if (value.compare(modulus) < 0 && apply(k, value, &decrypted) && jsonlength > 0 &&
                !md5_hash(json, (long)strnlen(json, jsonlength), &digest) &&
                decrypted.getSize() == (size_t)kDigestLength &&
                memcmp(decrypted.getData(), digest, (size_t)kDigestLength) == 0) {
                t_jsonreader* reader = jsonreader_new();
                if (reader) {
                    t_atom parsed;
                    atom_setobj(&parsed, nullptr);
                    result = jsonreader_parse(reader, json, &parsed);
                    if (result == 0 && atomisdictionary(&parsed))
                        *d = (t_dictionary*)parsed.value.w_obj;
                    else if (parsed.type == A_OBJ && parsed.value.w_obj)
                        object_free(parsed.value.w_obj);
                    object_free(reader);
                }
            }
        }
    }
    if (digest)
        sysmem_freeptr(digest);
    sysmem_freehandle(payload);
    return result;
}
