// digests.cpp: MD5 digest text. The digest is written out here (RFC 1321)
// so the path cache and the object system need no toolkit below them; the
// text is what signed dictionaries and stored folder signatures hold, so it
// must match every other MD5 bit for bit.

#include "object/digests_internal.h"

#include <cstdint>
#include <cstring>

#include "kiv/kernel.h"

namespace {

// Computes an MD5 digest incrementally and turns it into hexadecimal text. Input goes through add,
// which gathers it into 64-byte blocks and passes each full one to block, where it is mixed into
// the four state words. finish pads the message through the same add and writes the state out as
// 16 bytes, which md5_hex spells as digits. An Md5 serves one message: finish leaves the padding
// mixed into the state, so a new message needs a new object.
struct Md5 {
    uint32_t a = 0x67452301, b = 0xefcdab89, c = 0x98badcfe, d = 0x10325476;
    unsigned char pending[64];
    size_t used = 0;
    uint64_t total = 0;

    // n must stay within 1 to 31, since shifting a 32-bit word by 32 is undefined; the table in
    // block uses 4 to 23.
    static uint32_t rotate(uint32_t x, int n) { return x << n | x >> (32 - n); }

    void block(const unsigned char* p)
    {
        // The per-round shifts and the sines' integer parts, step by step.
        static const int shift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                      5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                      4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                      6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
        static const uint32_t sine[64] = {
            0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613,
            0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193,
            0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d,
            0x02441453, 0xd8a1e681, 0xe7d3fbc8, 0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
            0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122,
            0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
            0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665, 0xf4292244,
            0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
            0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb,
            0xeb86d391};
        uint32_t m[16];
        // Words are assembled low byte first by shifts, so the result depends on neither the
        // host's byte order nor p's alignment. Bytes 61 62 63 80 (hex) give 0x80636261.
        for (int i = 0; i < 16; i++)
            m[i] = (uint32_t)p[4 * i] | (uint32_t)p[4 * i + 1] << 8 | (uint32_t)p[4 * i + 2] << 16 |
                   (uint32_t)p[4 * i + 3] << 24;
        uint32_t aa = a, bb = b, cc = c, dd = d;
        for (int i = 0; i < 64; i++) {
            uint32_t f;
            int g;
            if (i < 16) {
                // A bitwise choice: where bb has a 1 the bit comes from cc, elsewhere from dd.
                f = (bb & cc) | (~bb & dd);
                g = i;
            } else if (i < 32) {
                f = (dd & bb) | (~dd & cc);
                // Each round reads all sixteen words in another order; here i = 16, 17, 18 pick
                // words 1, 6, 11.
                g = (5 * i + 1) % 16;
            } else if (i < 48) {
                f = bb ^ cc ^ dd;
                g = (3 * i + 5) % 16;
            } else {
                f = cc ^ (bb | ~dd);
                g = (7 * i) % 16;
            }
            // dd is saved before the words shift along, because it becomes the next aa while the
            // old aa is still needed in the sum.
            const uint32_t next = dd;
            dd = cc;
            cc = bb;
            bb = bb + rotate(aa + f + sine[i] + m[g], shift[i]);
            aa = next;
        }
        // The result is added to the state the block started from, which chains the blocks
        // together.
        a += aa;
        b += bb;
        c += cc;
        d += dd;
    }

    void add(const unsigned char* p, size_t n)
    {
        total += n;
        while (n) {
            size_t take = 64 - used < n ? 64 - used : n;
            memcpy(pending + used, p, take);
            used += take;
            p += take;
            n -= take;
            // A full block is consumed at once, so used is 0 to 63 whenever add returns; the
            // padding sum in finish relies on that.
            if (used == 64) {
                block(pending);
                used = 0;
            }
        }
    }

    void finish(unsigned char out[16])
    {
        // Taken before the padding, because add counts the padding bytes into total as well.
        const uint64_t bits = total * 8;
        static const unsigned char pad[64] = {0x80};
        // Pads to 56 bytes modulo 64, leaving room for the 8-byte length. With used 3 it adds 53;
        // with used 60 it adds 60, finishing this block and filling 56 bytes of the next.
        add(pad, used < 56 ? 56 - used : 120 - used);
        unsigned char length[8];
        for (int i = 0; i < 8; i++)
            length[i] = (unsigned char)(bits >> (8 * i));
        add(length, 8);
        // The length has just completed the last block, so the state is final only from here on.
        const uint32_t words[4] = {a, b, c, d};
        for (int w = 0; w < 4; w++)
            for (int i = 0; i < 4; i++)
                out[4 * w + i] = (unsigned char)(words[w] >> (8 * i));
    }
};

}  // namespace

void md5_hex(const void* bytes, size_t count, char out[33])
{
    Md5 state;
    state.add((const unsigned char*)bytes, count);
    unsigned char digest[16];
    state.finish(digest);
    static const char digits[] = "0123456789abcdef";
    for (int i = 0; i < 16; i++) {
        out[2 * i] = digits[digest[i] >> 4];
        out[2 * i + 1] = digits[digest[i] & 15];
    }
    out[32] = 0;
}

// Unlike md5_hex this refuses a count of 0. On failure *text is left untouched; on success the
// caller owns the block.
extern "C" long md5_hash(const char* bytes, long count, char** text)
{
    if (!bytes || !text || count <= 0)
        return -1;
    char hex[33];
    md5_hex(bytes, (size_t)count, hex);
    char* out = sysmem_newptrclear(sizeof hex);
    if (!out)
        return -1;
    memcpy(out, hex, sizeof hex);
    *text = out;
    return 0;
}
