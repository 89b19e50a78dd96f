// digests_test.cpp: MD5 digest text and dictionaries signed with RSA keys.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <juce_cryptography/juce_cryptography.h>

#include "kiv/kernel.h"
#include "object/compression_internal.h"
#include "object/digests_internal.h"
#include "toolkit/rsa_keys.h"

namespace {

// Digests are compared with a known value and with the toolkit's, and dictionaries are signed with
// one key and read back with the other. The helpers below convert between the library's blocks and
// handles and std::string, releasing each after copying. A signed text is compressed, so the tests
// unpack it with payload_of, alter the bytes and pack them again with text_of_payload before check
// reads them. The payload holds an 8-byte signature length, the signature and then the JSON text.
// The signing tests all share the key pair made by the first call of keys.
std::string take(char* block)
{
    std::string s = block ? block : "";
    if (block)
        sysmem_freeptr(block);
    return s;
}

TEST(Digests, Md5TextIsTheDigestInLowerCaseHex)
{
    char* text = nullptr;
    ASSERT_EQ(md5_hash("abc", 3, &text), 0);
    EXPECT_EQ(take(text), "900150983cd24fb0d6963f7d28e17f72");
    std::string big(100000, 'q');
    ASSERT_EQ(md5_hash(big.data(), (long)big.size(), &text), 0);
    EXPECT_EQ(take(text), juce::MD5(big.data(), big.size()).toHexString().toStdString());
    // A length of 0 is refused like a null pointer, although MD5 itself is defined for empty
    // input.
    EXPECT_EQ(md5_hash("abc", 0, &text), -1);
    EXPECT_EQ(md5_hash(nullptr, 3, &text), -1);
    EXPECT_EQ(md5_hash("abc", 3, nullptr), -1);
}

// The digest is our own (the published examples are checked where the
// foundation is linked alone): every length around the 64-byte blocks and
// the padding's 56-byte mark gives the toolkit's digest.
TEST(Digests, Md5MatchesTheToolkitsAtEveryBlockEdge)
{
    std::string bytes;
    // 37 is odd, so the byte values repeat only after 256 steps and neighbouring blocks differ.
    for (int i = 0; i < 300; i++)
        bytes += (char)(i * 37 + 11);
    // Padding adds one byte and an 8-byte length: 55 + 1 + 8 = 64 still fits one block, while 56
    // needs a second. The same edge returns at 119 and 120.
    for (size_t n : {1, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 300}) {
        char hex[33];
        md5_hex(bytes.data(), n, hex);
        EXPECT_EQ(hex, juce::MD5(bytes.data(), n).toHexString().toStdString()) << n << " bytes";
    }
}

TEST(Digests, MalformedKeyTextIsRefusedBeforeTheToolkitSeesIt)
{
    // A key is two hexadecimal numbers with a comma between them. The entries lack a part, contain
    // other characters or a space, have zero as a part, or fail on the size of the numbers.
    const char* const bad[] = {"",       "11",     ",11",       "11,",
                               "11,xyz", "0,11",   "11,00",     "11, 13",
                               "a5,1",   "11,ffff" /* too small a modulus */};
    for (const char* key : bad) {
        // The outputs start with values that are not empty, so the checks show that a refusal
        // clears both.
        char* block = (char*)0x1;
        long length = 5;
        EXPECT_EQ(rsakey_apply(key, "ab", 2, &block, &length), -1) << key;
        EXPECT_EQ(block, nullptr);
        EXPECT_EQ(length, 0);
    }
    char* block = nullptr;
    long length = 0;
    // The explicit length of 1 passes the null byte as data. The same key accepts the value 5
    // below, so the refusal is due to the 0.
    EXPECT_EQ(rsakey_apply("11,1ffff", "\0", 1, &block, &length), -1);  // the value 0
    EXPECT_EQ(rsakey_apply("11,1ffff", "\x05", 1, &block, &length), 0);
    sysmem_freeptr(block);
}

// One key pair for the whole file: making one takes a while.
struct Keys {
    std::string pub, priv;
    Keys()
    {
        char* a = nullptr;
        char* b = nullptr;
        // If the pair cannot be made, both strings stay empty, which the first signing test checks
        // for.
        if (rsakey_createkeypair(&a, &b, 512) == 0) {
            pub = take(a);
            priv = take(b);
        }
    }
};
const Keys& keys()
{
    // The pair is created on the first call and then kept for the whole run.
    static Keys k;
    return k;
}

t_dictionary* sample()
{
    t_dictionary* d = dictionary_new();
    dictionary_appendlong(d, gensym("answer"), 42);
    // The apostrophe has to survive the way through JSON and back, and 42 is the number a later
    // test alters in the payload.
    dictionary_appendstring(d, gensym("text"), "don't");
    return d;
}

std::string signed_text(t_dictionary* d)
{
    t_handle h = nullptr;
    if (jcrypto_dictionarytosignedtext(keys().priv.c_str(), d, &h) || !h)
        return {};
    std::string s(*h);
    sysmem_freehandle(h);
    return s;
}

// The payload of a signed text, and a signed text made of a payload.
std::string payload_of(const std::string& text)
{
    t_handle h = sysmem_newhandle(0);
    std::string p;
    // The handle's size includes a terminating null, which is left out so that offsets and lengths
    // count payload bytes only.
    if (!compression_decompressjson(text.data(), (long)text.size(), h))
        p.assign(*h, (size_t)sysmem_handlesize(h) - 1);
    sysmem_freehandle(h);
    return p;
}

std::string text_of_payload(const std::string& payload)
{
    t_handle h = sysmem_newhandle(0);
    std::string s;
    if (!compression_compressjson(payload.data(), (int)payload.size(), h))
        s = *h;
    sysmem_freehandle(h);
    return s;
}

long check(const std::string& text, t_dictionary** out)
{
    return jcrypto_signedtexttodictionary(keys().pub.c_str(), text.data(), (long)text.size(), out);
}

TEST(SignedText, OneKeySignsAndTheOtherReadsBack)
{
    ASSERT_FALSE(keys().pub.empty());
    t_dictionary* d = sample();
    std::string text = signed_text(d);
    ASSERT_FALSE(text.empty());
    t_dictionary* back = nullptr;
    ASSERT_EQ(check(text, &back), 0);
    ASSERT_NE(back, nullptr);
    t_atom_long answer = 0;
    EXPECT_EQ(dictionary_getlong(back, gensym("answer"), &answer), 0);
    EXPECT_EQ(answer, 42);
    const char* s = nullptr;
    EXPECT_EQ(dictionary_getstring(back, gensym("text"), &s), 0);
    EXPECT_STREQ(s, "don't");
    object_free(back);
    object_free(d);
}

TEST(SignedText, AChangedOrForgedPayloadIsRefused)
{
    t_dictionary* d = sample();
    const std::string payload = payload_of(signed_text(d));
    ASSERT_GT(payload.size(), 8u);
    uint64_t n = 0;
    // The length is stored with its lowest byte first, so the loop starts from the last byte.
    // Bytes 40 00 and six more zeros, in hexadecimal, give 64, and the JSON then begins at 8 + 64
    // = 72.
    for (int i = 7; i >= 0; i--)
        n = n << 8 | (unsigned char)payload[(size_t)i];
    const std::string json = payload.substr(8 + (size_t)n);
    // Writes a length in the same byte order, so that a payload can claim any signature length.
    auto with_length = [](uint64_t length) {
        std::string s(8, '\0');
        for (int i = 0; i < 8; i++)
            s[(size_t)i] = (char)(length >> (8 * i));
        return s;
    };
    std::string changed = payload;
    size_t at = changed.find("42");
    ASSERT_NE(at, std::string::npos);
    // Turns 42 into 32: the text keeps its length, but the signature no longer fits the content.
    changed[at] = '3';
    const std::string cases[] = {
        changed,
        with_length(0) + json,                                    // no signature
        with_length(payload.size()) + payload.substr(8),          // longer than the payload
        with_length(1) + std::string(1, payload[8]) + json,       // a short signature
        with_length(80) + std::string(80, '\xff') + json,         // not below the modulus
    };
    for (const std::string& p : cases) {
        t_dictionary* out = nullptr;
        // The payload is compressed again properly, so unpacking succeeds and the refusal has to
        // come from the checks on the signature.
        EXPECT_EQ(check(text_of_payload(p), &out), -1);
        EXPECT_EQ(out, nullptr);
    }
    object_free(d);
}

TEST(SignedText, ASignatureOfOnlyPartOfTheDigestIsRefused)
{
    // The private key applied to the first 31 digest characters: a value
    // that decrypts to a prefix of the digest text.
    t_dictionary* d = sample();
    const std::string payload = payload_of(signed_text(d));
    uint64_t n = 0;
    for (int i = 7; i >= 0; i--)
        n = n << 8 | (unsigned char)payload[(size_t)i];
    const std::string json = payload.substr(8 + (size_t)n);
    char* digest = nullptr;
    ASSERT_EQ(md5_hash(json.data(), (long)json.size(), &digest), 0);
    char* sig = nullptr;
    long siglength = 0;
    // The digest text has 32 characters and only 31 are signed. A comparison that stopped at the
    // end of the decrypted text would accept this, so the lengths have to agree too.
    ASSERT_EQ(rsakey_apply(keys().priv.c_str(), digest, 31, &sig, &siglength), 0);
    sysmem_freeptr(digest);
    // Builds the usual layout by hand: the length with its lowest byte first, the signature, then
    // the unchanged JSON.
    std::string forged(8, '\0');
    for (int i = 0; i < 8; i++)
        forged[(size_t)i] = (char)((uint64_t)siglength >> (8 * i));
    forged += std::string(sig, (size_t)siglength) + json;
    sysmem_freeptr(sig);
    t_dictionary* out = nullptr;
    EXPECT_EQ(check(text_of_payload(forged), &out), -1);
    EXPECT_EQ(out, nullptr);
    object_free(d);
}

TEST(SignedText, TextThatIsNoSignedTextGivesTheDecompressorsCode)
{
    t_dictionary* out = nullptr;
    EXPECT_EQ(check("plain words", &out), -1);
    EXPECT_EQ(out, nullptr);
    // Here the key text is malformed as well, and the call must still leave out at null.
    EXPECT_EQ(jcrypto_signedtexttodictionary("zz", "x", 1, &out), -1);
    t_handle h = nullptr;
    t_dictionary* d = sample();
    // A key without a comma cannot sign, and no handle is given out, so there is nothing to free.
    EXPECT_EQ(jcrypto_dictionarytosignedtext("nokey", d, &h), -1);
    EXPECT_EQ(h, nullptr);
    object_free(d);
}

}  // namespace
