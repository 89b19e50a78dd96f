// sndfile_test.cpp: sound-file headers written byte for byte, read back, and
// read from hand-made and hostile headers.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "files/sndfile_internal.h"
#include "files/temp_tree.h"
#include "kiv/fileformats.h"
#include "kiv/memory.h"
#include "kiv/symbols.h"
#include "support/post_capture.h"

namespace {

using Bytes = std::string;

// Makes one byte of each number. The string carries its length, so zero bytes are kept like any
// other.
Bytes hex(std::initializer_list<int> values)
{
    Bytes b;
    for (int v : values)
        b += (char)v;
    return b;
}
// Uses the low 16 bits only, so le32 can hand its value over whole: le32(44100) gives the bytes 44
// AC 00 00.
Bytes le16(uint32_t v) { return hex({(int)(v & 0xFF), (int)((v >> 8) & 0xFF)}); }
Bytes le32(uint32_t v) { return le16(v) + le16(v >> 16); }
Bytes be16(uint32_t v) { return hex({(int)((v >> 8) & 0xFF), (int)(v & 0xFF)}); }
// High half first: be32(1000) gives the bytes 00 00 03 E8.
Bytes be32(uint32_t v) { return be16(v >> 16) + be16(v); }
Bytes zeros(size_t n) { return Bytes(n, '\0'); }

// 44100 as the 80-bit float of an AIFF header. The exponent 0x400E less the bias 16383 is 15, so
// the top mantissa bit stands for 2^15 and the leading bytes 0xAC44 read directly as 44100.
const Bytes kRate44100 = hex({0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0});

// The header the writer makes, through a growable memory handle: the
// result and the bytes.
long write_header(t_fourcc type, long datasize, long channels, long samplesize, long rate, t_fourcc comp,
                  Bytes* out)
{
    t_handle h = sysmem_newhandle(0);
    t_filehandle fh = nullptr;
    // The file lies over the memory handle and grows from zero bytes. The handle outlives the
    // file, so it is freed separately below.
    sysfile_openhandle(h, SYSFILE_FLAG_WRITABLE | SYSFILE_FLAG_GROWABLE | SYSFILE_FLAG_LEAVE, &fh);
    long err = sndfile_writeheader(fh, type, datasize, channels, samplesize, rate, comp);
    long size = 0;
    // The end of the file tells how much was written, so a refused header gives an empty string.
    sysfile_geteof(fh, &size);
    *out = Bytes(*h, (size_t)size);
    // The bytes have been copied to `out` by now; before that, neither the file nor the handle may
    // go.
    sysfile_close(fh);
    sysmem_freehandle(h);
    return err;
}

// A complete format chunk of 24 bytes, 8 of them the chunk head. The byte rate and frame size are
// derived: 44100 Hz, 2 channels and 16 bits give 176400 bytes a second and 4 bytes a frame.
Bytes wave_fmt(uint32_t tag, uint32_t channels, uint32_t rate, uint32_t bits)
{
    return "fmt " + le32(16) + le16(tag) + le16(channels) + le32(rate) + le32(rate * channels * bits / 8) +
           le16(channels * bits / 8) + le16(bits);
}
// The size counts what follows it: the four bytes of "WAVE" and the chunks. A 24-byte format chunk
// with 8 data bytes under an 8-byte head gives 40 + 4 = 44. form() counts the same way.
Bytes wave(const Bytes& chunks) { return "RIFF" + le32((uint32_t)chunks.size() + 4) + "WAVE" + chunks; }
// Size and content agree here; rows that need a wrong size put the chunk together by hand.
Bytes data_chunk(uint32_t size) { return "data" + le32(size) + zeros(size); }

// The 18 bytes are 2 for channels, 4 for frames, 2 for bits and 10 for the rate. The frame count
// is 0 throughout, so no test that reads these files takes its result from it.
Bytes comm(int channels, int bits, const Bytes& rate = kRate44100) { return "COMM" + be32(18) + be16(channels) + be32(0) + be16(bits) + rate; }
// Six bytes longer than the plain chunk: the four-character compression type and two zero bytes
// for an empty, padded name.
Bytes comm_c(int channels, int bits, const char* comp)
{
    return "COMM" + be32(24) + be16(channels) + be32(0) + be16(bits) + kRate44100 + comp + hex({0, 0});
}
// The size is 8 more than the sound data because it includes the two fields before the data:
// ssnd(6) says 14.
Bytes ssnd(uint32_t size) { return "SSND" + be32(size + 8) + be32(0) + be32(0) + zeros(size); }
Bytes form(const char* type, const Bytes& chunks) { return "FORM" + be32((uint32_t)chunks.size() + 4) + type + chunks; }

// Exactly 24 bytes, so offset 24 means data right behind the header. With a larger offset the
// caller has to supply the bytes between.
Bytes au(uint32_t offset, uint32_t size, uint32_t enc, uint32_t rate, uint32_t ch)
{
    return ".snd" + be32(offset) + be32(size) + be32(enc) + be32(rate) + be32(ch);
}

// Fixture that turns bytes into a file in a temporary folder and runs the reader over it.
struct SoundFiles : ::testing::Test {
    TempTree tree;
    short folder = 0;
    void SetUp() override { folder = posix_folder_id(tree.root()); }

    // Reads the bytes as a file of the given type.
    long read(const Bytes& bytes, t_fourcc type, t_sndfileinfo* info, const char* name = "s.snd")
    {
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete when the reader opens it.
        std::ofstream(tree.path(name), std::ios::binary) << bytes;
        *info = t_sndfileinfo{};
        // The info was zeroed just before, so a field the reader does not fill shows as 0 and a
        // chunk it does not copy as null.
        return sndfile_info(name, folder, type, info);
    }
};

constexpr t_fourcc WAVE = KIV_FOURCC('W', 'A', 'V', 'E');
constexpr t_fourcc AIFF = KIV_FOURCC('A', 'I', 'F', 'F');
// Used for reading only: the writer refuses it as a file type and makes an AIFC by itself when an
// AIFF is asked for with FL32.
constexpr t_fourcc AIFC = KIV_FOURCC('A', 'I', 'F', 'C');
constexpr t_fourcc ULAW = KIV_FOURCC('U', 'L', 'A', 'W');
constexpr t_fourcc NONE = KIV_FOURCC('N', 'O', 'N', 'E');
constexpr t_fourcc FL32 = KIV_FOURCC('F', 'L', '3', '2');
constexpr t_fourcc FL64 = KIV_FOURCC('F', 'L', '6', '4');
constexpr t_fourcc UNSN = KIV_FOURCC('U', 'N', 'S', 'N');
constexpr t_fourcc ALAW = KIV_FOURCC('A', 'L', 'A', 'W');
// What the reader reports for a WAVE format it does not know. The file still reads with result 0,
// so callers have to look at the compression type.
constexpr t_fourcc UNKNOWN = KIV_FOURCC('?', '?', '?', '?');

TEST(SoundHeaderWriting, TheHeadersComeOutByteForByte)
{
    // Each outer size counts the bytes behind it, so it is header plus data less 8. The plain WAVE
    // has a 48-byte header: 176400 + 40 = 176440, or 0x2B138, stored as 38 B1 02 00. The 54-byte
    // AIFF header gives 176446 and the 72-byte AIFC header 176464.
    struct Case {
        const char* what;
        t_fourcc type, comp;
        // The frame count in COMM comes from these: 176400 / (2 * 2) = 44100 for the AIFF row, and
        // 176400 / (1 * 4), again 44100, for the AIFC row.
        long datasize, channels, samplesize, rate;
        Bytes expected;
    } cases[] = {
        {"WAVE", WAVE, NONE, 176400, 2, 2, 44100,
         hex({0x52, 0x49, 0x46, 0x46, 0x38, 0xB1, 0x02, 0x00}) + "WAVE" + "fmt " + le32(20) + le16(1) + le16(2) +
             le32(44100) + le32(176400) + le16(4) + le16(16) + le16(0) + le16(0) + "data" + le32(176400)},
        {"AIFF", AIFF, NONE, 176400, 2, 2, 44100,
         "FORM" + be32(176446) + "AIFF" + "COMM" + be32(18) + be16(2) + be32(44100) + be16(16) + kRate44100 +
             "SSND" + be32(176408) + be32(0) + be32(0)},
        {"AIFC", AIFF, FL32, 176400, 1, 4, 44100,
         "FORM" + be32(176464) + "AIFC" + "FVER" + be32(4) + be32(0xA2805140) + "COMM" + be32(24) + be16(1) +
             be32(44100) + be16(16) + kRate44100 + "fl32" + hex({0, 0}) + "SSND" + be32(176408) + be32(0) + be32(0)},
        {"extensible WAVE", WAVE, FL32, 1152000, 6, 4, 48000,
         "RIFF" + le32(1152060) + "WAVE" + "fmt " + le32(40) + hex({0xFE, 0xFF}) + le16(6) + le32(48000) +
             le32(1152000) + le16(24) + le16(32) + le16(22) + le16(32) + le32(0x3F) + le32(3) + le16(0) +
             le16(0x10) + hex({0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}) + "data" + le32(1152000)},
        {"AU", ULAW, NONE, 176400, 2, 2, 44100, ".snd" + be32(24) + be32(176400) + be32(3) + be32(44100) + be32(2)},
        // A-law in AU is encoding 27, which the reader takes back.
        {"AU A-law", ULAW, ALAW, 1000, 1, 1, 8000, ".snd" + be32(24) + be32(1000) + be32(27) + be32(8000) + be32(1)},
        {"WAVE unsigned", WAVE, UNSN, 100, 1, 1, 8000,
         "RIFF" + le32(140) + "WAVE" + "fmt " + le32(20) + le16(1) + le16(1) + le32(8000) + le32(8000) + le16(1) +
             le16(8) + le32(0) + "data" + le32(100)},
    };
    for (const auto& c : cases) {
        Bytes out;
        EXPECT_EQ(write_header(c.type, c.datasize, c.channels, c.samplesize, c.rate, c.comp, &out), 0) << c.what;
        EXPECT_EQ(out, c.expected) << c.what;
    }
}

TEST(SoundHeaderWriting, RefusedHeadersWriteNothing)
{
    // Unsigned samples are refused for AIFF and AU only; the test above writes them as WAVE. The
    // rows with a zero would make a frame of 0 bytes.
    struct Case {
        const char* what;
        t_fourcc type, comp;
        long channels, samplesize;
    } cases[] = {
        {"AIFC as file type", AIFC, NONE, 2, 2},
        {"AIFF unsigned", AIFF, UNSN, 1, 1},
        {"AU unsigned", ULAW, UNSN, 1, 1},
        {"WAVE 0 channels", WAVE, NONE, 0, 2},
        {"AIFF sample size 0", AIFF, NONE, 2, 0},
        {"AU 0 channels", ULAW, NONE, 0, 2},
        // Taken as 16 bits, 65,536 channels leave nothing to divide by.
        {"AIFF 65536 channels", AIFF, NONE, 65536, 2},
    };
    for (const auto& c : cases) {
        Bytes out;
        EXPECT_EQ(write_header(c.type, 1000, c.channels, c.samplesize, 44100, c.comp, &out), -1) << c.what;
        // The refusal comes before the first byte goes out, so the file is left empty and not with
        // half a header.
        EXPECT_EQ(out.size(), 0u) << c.what;
    }
}

TEST(SoundHeaderWriting, TheChannelMaskFitsOrIsZero)
{
    // The mask has one low bit set for each channel, so 3 channels give binary 111. From 33 on the
    // channels no longer fit in 32 bits, and the mask is 0.
    const struct {
        long channels;
        uint32_t mask;
    } cases[] = {{3, 0x7}, {31, 0x7FFFFFFF}, {32, 0xFFFFFFFF}, {33, 0}, {100, 0}};
    for (const auto& c : cases) {
        Bytes out;
        ASSERT_EQ(write_header(WAVE, 0, c.channels, 2, 44100, NONE, &out), 0);
        // The mask follows 12 bytes of RIFF head, 8 of chunk head and 20 of format fields, 40 in
        // all. Three 16-bit channels are enough to bring the extensible layout.
        EXPECT_EQ(out.substr(40, 4), le32(c.mask)) << c.channels;
    }
}

TEST(SoundHeaderWriting, AFailedWriteIsTheResult)
{
    char block[10];
    t_filehandle fh = nullptr;
    // Ten bytes of memory that may be written but not grown.
    ASSERT_EQ(sysfile_openptrsize(block, sizeof block, SYSFILE_FLAG_WRITABLE, &fh), 0);
    // The header needs 48 bytes and the block holds 10, so a write must fall short, and its error
    // has to reach the caller.
    EXPECT_NE(sndfile_writeheader(fh, WAVE, 100, 2, 2, 44100, NONE), 0);
    sysfile_close(fh);
}

TEST(SoundHeaderWriting, RatesTakeTheirTenBytes)
{
    // The value 1 has just the bias 0x3FFF as exponent and the top mantissa bit set. For 8000 the
    // exponent is 12 above the bias and 0xFA00 is 64000, which is 8 times 8000. The minus sign
    // changes only the top bit, 0x40 to 0xC0.
    const struct {
        double rate;
        Bytes bytes;
    } cases[] = {
        {44100, kRate44100},
        {48000, hex({0x40, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0})},
        {8000, hex({0x40, 0x0B, 0xFA, 0x00, 0, 0, 0, 0, 0, 0})},
        {1, hex({0x3F, 0xFF, 0x80, 0x00, 0, 0, 0, 0, 0, 0})},
        {-44100, hex({0xC0, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0})},
    };
    for (const auto& c : cases) {
        unsigned char out[10];
        double_to_ieee_80(out, c.rate);
        EXPECT_EQ(Bytes((const char*)out, 10), c.bytes) << c.rate;
        EXPECT_EQ(ieee_80_to_double(out), c.rate) << c.rate;
    }
}

TEST_F(SoundFiles, WrittenHeadersReadBack)
{
    struct Case {
        const char* what;
        t_fourcc type, comp;
        long channels, samplesize, rate;
        // Where the data begins, which is the length of the header written: 48 for a WAVE with its
        // 20-byte format chunk, 68 for the extensible one.
        uint64_t offset;
        t_fourcc readcomp;
    } cases[] = {
        {"WAVE", WAVE, NONE, 2, 2, 44100, 48, NONE},
        {"AIFF", AIFF, NONE, 2, 2, 44100, 54, NONE},
        {"AIFC", AIFF, FL32, 1, 4, 44100, 72, FL32},
        {"extensible WAVE", WAVE, FL32, 6, 4, 48000, 68, FL32},
        {"AU", ULAW, NONE, 2, 2, 44100, 24, NONE},
        {"AU A-law", ULAW, ALAW, 1, 1, 8000, 24, ALAW},
    };
    for (const auto& c : cases) {
        // Ten frames in each row, which is what info.frames must give when the reader divides the
        // size again.
        long datasize = c.channels * c.samplesize * 10;
        Bytes header;
        ASSERT_EQ(write_header(c.type, datasize, c.channels, c.samplesize, c.rate, c.comp, &header), 0);
        t_sndfileinfo info;
        // Read with the type it was written with, so the float row also shows that an AIFC file is
        // accepted under the type AIFF.
        ASSERT_EQ(read(header + zeros((size_t)datasize), c.type, &info), 0) << c.what;
        EXPECT_EQ(info.dataoffset, c.offset) << c.what;
        EXPECT_EQ(info.datasize, datasize) << c.what;
        EXPECT_EQ(info.channels, c.channels) << c.what;
        EXPECT_EQ(info.samplesize, c.samplesize) << c.what;
        EXPECT_EQ(info.samplerate, c.rate) << c.what;
        EXPECT_EQ(info.comptype, c.readcomp) << c.what;
        EXPECT_EQ(info.frames, 10u) << c.what;
        EXPECT_STREQ(info.filename, "s.snd") << c.what;
    }
}

TEST_F(SoundFiles, TheStereoWaveOfTheTextReads)
{
    t_sndfileinfo info;
    // The format chunk has 16 bytes here, so the data begins at 12 + 24 + 8 = 44 and not at 48 as
    // in the writer's own files. The frames are 176400 / 4 = 44100.
    ASSERT_EQ(read(wave(wave_fmt(1, 2, 44100, 16) + data_chunk(176400)), WAVE, &info), 0);
    EXPECT_EQ(info.samplerate, 44100);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.samplesize, 2);
    EXPECT_EQ(info.comptype, NONE);
    EXPECT_EQ(info.bigendian, 0);
    EXPECT_EQ(info.framesize, 4u);
    EXPECT_EQ(info.frames, 44100u);
    EXPECT_EQ(info.dataoffset, 44u);
    EXPECT_EQ(info.filetype, WAVE);
}

TEST_F(SoundFiles, ReaderCases)
{
    // The SubFormat with its first fields in big-endian order: the tag 3 is stored as 00 00 00 03
    // and not as 03 00 00 00. The reader must still see float.
    const Bytes be_float_guid = hex({0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x10, 0x80, 0x00, 0x00, 0xAA,
                                     0x00, 0x38, 0x9B, 0x71});
    // Six channels of 32 bits at 48000 Hz, 24 bytes a frame. Only the SubFormat at the end differs
    // between the rows.
    auto extensible = [](const Bytes& guid) {
        return "fmt " + le32(40) + le16(0xFFFE) + le16(6) + le32(48000) + le32(48000 * 24) + le16(24) + le16(32) +
               le16(22) + le16(32) + le32(0x3F) + guid;
    };
    const Bytes unknown_guid = zeros(16);
    struct Case {
        const char* what;
        Bytes bytes;
        t_fourcc type;
        long result;
        // A 0 here, or -1 in the three numbers below, means that the field is not compared. For
        // AIFC the compression type can overrule the rest: in24 gives 3 bytes a sample although
        // COMM says 16 bits, and sowt reads as NONE with little-endian samples.
        t_fourcc comp;
        long samplesize;
        long bigendian;
        long rate;
        // Compared for every row, so an empty list means that nothing may be posted, even where
        // the result is -1, as with the 46-byte format chunk.
        std::vector<std::string> posted;
    } cases[] = {
        {"8-bit PCM", wave(wave_fmt(1, 1, 8000, 8) + data_chunk(8)), WAVE, 0, UNSN, 1, 0, 8000, {}},
        {"64-bit float", wave(wave_fmt(3, 1, 8000, 64) + data_chunk(8)), WAVE, 0, FL64, 8, 0, 8000, {}},
        {"ADPCM tag", wave(wave_fmt(2, 1, 8000, 16) + data_chunk(8)), WAVE, 0, UNKNOWN, 2, 0, 8000,
         {"wave_parse: unknown WAVE_FORMAT_EXTENSIBLE SubFormat"}},
        {"unknown SubFormat", wave(extensible(unknown_guid) + data_chunk(24)), WAVE, 0, UNKNOWN, 4, 0, 48000, {}},
        {"big-endian SubFormat", wave(extensible(be_float_guid) + data_chunk(24)), WAVE, 0, FL32, 4, 0, 48000, {}},
        {"46 format bytes", wave("fmt " + le32(46) + wave_fmt(1, 1, 8000, 16).substr(8) + zeros(30) +
                                 data_chunk(8)),
         WAVE, -1, 0, -1, -1, -1, {}},
        {"AIFF 24-bit", form("AIFF", comm(1, 24) + ssnd(6)), AIFF, 0, NONE, 3, 1, 44100, {}},
        {"AIFC NONE 24-bit", form("AIFC", comm_c(1, 24, "NONE") + ssnd(6)), AIFC, 0, NONE, 3, 1, 44100, {}},
        {"AIFC in24", form("AIFC", comm_c(1, 16, "in24") + ssnd(6)), AIFC, 0, NONE, 3, 1, 44100, {}},
        {"AIFC sowt", form("AIFC", comm_c(1, 16, "sowt") + ssnd(6)), AIFC, 0, NONE, 2, 0, 44100, {}},
        {"AIFC sowt 24-bit", form("AIFC", comm_c(1, 24, "sowt") + ssnd(6)), AIFC, 0, NONE, 3, 0, 44100, {}},
        {"AIFC unknown type", form("AIFC", comm_c(1, 16, "zzzz") + ssnd(6)), AIFC, -1, 0, -1, -1, -1, {}},
        {"exponent 0x7FFF",
         form("AIFF", comm(1, 16, hex({0x7F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0})) + ssnd(4)), AIFF, 0, NONE, 2, 1,
         1, {}},
        {"odd chunk padded",
         form("AIFF", "ANNO" + be32(3) + "abc" + hex({0}) + comm(1, 16) + ssnd(4)), AIFF, 0, NONE, 2, 1, 44100, {}},
        {"AU encoding 28", au(24, 8, 28, 8000, 1) + zeros(8), ULAW, -1, NONE, 0, 1, 8000,
         {"s.snd: the header gives no channels or no sample size"}},
        {"AU A-law", au(24, 8, 27, 8000, 1) + zeros(8), ULAW, 0, ALAW, 1, 1, 8000, {}},
        {"TEXT", wave(wave_fmt(1, 1, 8000, 16) + data_chunk(8)), KIV_FOURCC('T', 'E', 'X', 'T'), -1, 0, 0, 0, 0, {}},
    };
    for (const auto& c : cases) {
        PostCapture posts;
        t_sndfileinfo info;
        EXPECT_EQ(read(c.bytes, c.type, &info), c.result) << c.what;
        if (c.comp) {
            EXPECT_EQ(info.comptype, c.comp) << c.what;
        }
        if (c.samplesize >= 0) {
            EXPECT_EQ(info.samplesize, c.samplesize) << c.what;
        }
        // Byte order is compared only when the file reads. The other fields are compared after a
        // failure too: AU encoding 28 fails with sample size 0, but the rate of 8000 is already
        // filled in.
        if (c.bigendian >= 0 && c.result == 0) {
            EXPECT_EQ(info.bigendian, c.bigendian) << c.what;
        }
        if (c.rate >= 0) {
            EXPECT_EQ(info.samplerate, c.rate) << c.what;
        }
        EXPECT_EQ(posts.texts(), c.posted) << c.what;
    }
}

TEST_F(SoundFiles, SsndDataBeginsAfterItsOffsetFields)
{
    // The offset field says 100; the data still begins 8 bytes after the size.
    Bytes chunks = comm(1, 16) + "ANNO" + be32(1) + "x" + hex({0}) + "SSND" + be32(12) + be32(100) + be32(0) +
                   zeros(4);
    t_sndfileinfo info;
    ASSERT_EQ(read(form("AIFF", chunks), AIFF, &info), 0);
    // The FORM head takes 12 bytes and the sound data is the last 4 bytes of the chunks, so it
    // begins at 12 plus their length less 4.
    EXPECT_EQ(info.dataoffset, 12u + chunks.size() - 4);
    EXPECT_EQ(info.datasize, 4);
}

TEST_F(SoundFiles, AnAuOfUnknownSizeRunsToTheEnd)
{
    t_sndfileinfo info;
    // The header has 24 bytes and 1004 follow, so the file is 1028 long. From offset 28 to the end
    // that leaves 1000 bytes.
    ASSERT_EQ(read(au(28, 0xFFFFFFFF, 3, 8000, 1) + zeros(1028 - 24), ULAW, &info), 0);
    EXPECT_EQ(info.datasize, 1000);
    EXPECT_EQ(info.dataoffset, 28u);
}

TEST_F(SoundFiles, ChunkCopiesComeInHostOrder)
{
    // Two markers of 10 bytes each behind a 2-byte count: 2 for the ID, 4 for the position and 4
    // for the name. "abc" fills its 4 with the length byte, while "xy" needs a pad byte.
    Bytes mark = "MARK" + be32(2 + 2 * 10) + be16(2) + be16(7) + be32(1000) + hex({3}) + "abc" + be16(9) +
                 be32(0x01020304) + hex({2}) + "xy" + hex({0});
    // The 20 bytes are six single bytes, the gain, and two loops of three 16-bit numbers each: 1,
    // 7, 9 and then 2, 3, 4.
    Bytes inst = "INST" + be32(20) + hex({60, 0, 0, 127, 1, 127}) + be16(0xFFFE) + be16(1) + be16(7) + be16(9) +
                 be16(2) + be16(3) + be16(4);
    t_sndfileinfo info;
    ASSERT_EQ(read(form("AIFF", comm(1, 16) + mark + inst + ssnd(2)), AIFF, &info), 0);
    ASSERT_NE(info.markers, nullptr);
    ASSERT_NE(info.instrument, nullptr);
    // The copy keeps the chunk head, so the size is at 4, the count at 8 and the markers at 10 and
    // 20. The fields are read with memcpy because a 4-byte position at 22 is not aligned.
    auto* m = (const unsigned char*)info.markers;
    uint32_t size;
    uint16_t count, id;
    uint32_t pos;
    memcpy(&size, m + 4, 4);
    memcpy(&count, m + 8, 2);
    memcpy(&id, m + 10, 2);
    memcpy(&pos, m + 12, 4);
    EXPECT_EQ(size, 22u);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(id, 7);
    EXPECT_EQ(pos, 1000u);
    memcpy(&id, m + 20, 2);
    memcpy(&pos, m + 22, 4);
    EXPECT_EQ(id, 9);
    EXPECT_EQ(pos, 0x01020304u);
    auto* in = (const unsigned char*)info.instrument;
    int16_t gain;
    uint16_t play, relplay;
    // Behind 8 bytes of head and six single bytes comes the gain at 14, then the first loop at 16
    // and the second at 22. The second keeps its stored bytes 00 02, which a little-endian host
    // reads as 0x0200.
    memcpy(&gain, in + 14, 2);
    memcpy(&play, in + 16, 2);
    memcpy(&relplay, in + 22, 2);
    EXPECT_EQ(in[8], 60);
    EXPECT_EQ(gain, -2);
    EXPECT_EQ(play, 1);
    // The release loop stays as stored.
    EXPECT_EQ(relplay, 0x0200);
    // The copies belong to the caller, who has to free both.
    sysmem_freeptr(info.markers);
    sysmem_freeptr(info.instrument);
}

TEST_F(SoundFiles, ChunkPointersAreNullOrUntouched)
{
    t_sndfileinfo info;
    ASSERT_EQ(read(form("AIFF", comm(1, 16) + ssnd(2)), AIFF, &info), 0);
    EXPECT_EQ(info.markers, nullptr);
    EXPECT_EQ(info.instrument, nullptr);

    // Written without read(), which would zero the info and wipe out the pointers set below.
    std::ofstream(tree.path("w.wav"), std::ios::binary) << wave(wave_fmt(1, 1, 8000, 16) + data_chunk(2));
    int marker = 0;
    // A WAVE read leaves both pointers as they came in, so a caller has to clear them beforehand
    // to tell a copy from an old value.
    info.markers = &marker;
    info.instrument = &marker;
    ASSERT_EQ(sndfile_info("w.wav", folder, WAVE, &info), 0);
    EXPECT_EQ(info.markers, &marker);
    EXPECT_EQ(info.instrument, &marker);
}

TEST_F(SoundFiles, ATypeOfZeroIsLookedUp)
{
    // With type 0 the reader goes by the name's suffix, so ".wav" must be registered before the
    // read can succeed.
    fileformat_add(gensym(".wav"), gensym("WAVE"), 0, nullptr, nullptr);
    std::ofstream(tree.path("t.wav"), std::ios::binary) << wave(wave_fmt(1, 1, 8000, 16) + data_chunk(2));
    t_sndfileinfo info{};
    ASSERT_EQ(sndfile_info("t.wav", folder, 0, &info), 0);
    EXPECT_EQ(info.filetype, WAVE);
    EXPECT_EQ(info.channels, 1);
}

TEST_F(SoundFiles, HostileHeadersFailClearlyOrClamp)
{
    struct Case {
        const char* what;
        // The outer sizes are worked out from the bytes as cut, so only the chunk under test is
        // wrong. In the valid COMT row the 24 bytes are 2 for the count, 8 + 3 + 1 pad for "abc"
        // and 8 + 2 for "de".
        Bytes bytes;
        t_fourcc type;
        long result;
        // Set to -1 where the read fails and there is nothing to compare. A sound data size that
        // is too large does not fail but is cut to what the file holds: 0x7FFFFFF0 with 100 bytes
        // present gives 100.
        int64_t datasize;
        std::string posted;
    } cases[] = {
        {"MARK size 0xFFFFFFF0", form("AIFF", comm(1, 16) + "MARK" + be32(0xFFFFFFF0) + zeros(10) + ssnd(2)), AIFF,
         -1, -1, "s.snd: the 'MARK' chunk runs past the end of the file"},
        {"INST past the end", form("AIFF", comm(1, 16) + ssnd(2) + "INST" + be32(20) + zeros(4)), AIFF, -1, -1,
         "s.snd: the 'INST' chunk runs past the end of the file"},
        {"COMM cut short", form("AIFF", comm(1, 16).substr(0, 16)), AIFF, -1, -1,
         "s.snd: the 'COMM' chunk runs past the end of the file"},
        {"fmt cut short", wave(wave_fmt(1, 1, 8000, 16).substr(0, 14)), WAVE, -1, -1,
         "s.snd: the 'fmt ' chunk runs past the end of the file"},
        {"AU cut short", au(24, 8, 3, 8000, 1).substr(0, 20), ULAW, -1, -1,
         "s.snd: the AU header runs past the end of the file"},
        {"AU offset past the end", au(5000, 8, 3, 8000, 1) + zeros(8), ULAW, -1, -1,
         "s.snd: the AU sample data begins past the end of the file"},
        {"SSND offset past the end", form("AIFF", comm(1, 16) + "SSND" + be32(100) + be32(0)), AIFF, -1, -1,
         "s.snd: the 'SSND' chunk begins past the end of the file"},
        {"NaN rate", form("AIFF", comm(1, 16, hex({0x7F, 0xFF, 0xC0, 0, 0, 0, 0, 0, 0, 0})) + ssnd(2)), AIFF, -1,
         -1, "s.snd: the 'COMM' chunk gives a sample rate out of range"},
        {"huge rate", form("AIFF", comm(1, 16, hex({0x7F, 0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0})) + ssnd(2)), AIFF, -1,
         -1, "s.snd: the 'COMM' chunk gives a sample rate out of range"},
        {"WAVE rate 0", wave(wave_fmt(1, 1, 0, 16) + data_chunk(2)), WAVE, -1, -1,
         "s.snd: the 'fmt ' chunk gives a sample rate out of range"},
        {"AU rate 2^31", au(24, 8, 3, 0x80000000u, 1) + zeros(8), ULAW, -1, -1,
         "s.snd: the AU sample rate is out of range"},
        {"0 channels", wave(wave_fmt(1, 0, 8000, 16) + data_chunk(2)), WAVE, -1, -1,
         "s.snd: the header gives no channels or no sample size"},
        {"negative AIFF channels", form("AIFF", comm(-2, 16) + ssnd(2)), AIFF, -1, -1,
         "s.snd: the header gives no channels or no sample size"},
        {"COMT counting more comments than it holds",
         form("AIFF", comm(1, 16) + "COMT" + be32(2) + be16(0xFFFF) + ssnd(2)), AIFF, -1, -1,
         "s.snd: the 'COMT' chunk gives more comments than it holds"},
        {"COMT text longer than the chunk",
         form("AIFF", comm(1, 16) + "COMT" + be32(14) + be16(1) + be32(0) + be16(0) + be16(200) + "abcd" +
                          ssnd(2)),
         AIFF, -1, -1, "s.snd: the 'COMT' chunk gives more comments than it holds"},
        {"COMT past the end", form("AIFF", comm(1, 16) + ssnd(2) + "COMT" + be32(100) + be16(1)), AIFF, -1, -1,
         "s.snd: the 'COMT' chunk runs past the end of the file"},
        {"COMT holding its comments",
         form("AIFF", comm(1, 16) + "COMT" + be32(24) + be16(2) + be32(0) + be16(0) + be16(3) + "abc" +
                          zeros(1) + be32(0) + be16(1) + be16(2) + "de" + ssnd(2)),
         AIFF, 0, 2, ""},
        {"lying data size", wave(wave_fmt(1, 1, 8000, 16) + "data" + le32(0x7FFFFFF0) + zeros(100)), WAVE, 0, 100,
         ""},
        {"lying SSND size", form("AIFF", comm(1, 16) + "SSND" + be32(0xFFFFFFF0) + zeros(8) + zeros(50)), AIFF, 0,
         50, ""},
        {"lying AU size", au(24, 0x7FFFFFFF, 3, 8000, 1) + zeros(10), ULAW, 0, 10, ""},
    };
    for (const auto& c : cases) {
        PostCapture posts;
        t_sndfileinfo info;
        EXPECT_EQ(read(c.bytes, c.type, &info), c.result) << c.what;
        if (c.datasize >= 0) {
            EXPECT_EQ(info.datasize, c.datasize) << c.what;
        }
        // A row that fails posts exactly one message, and a row that reads posts none, even when
        // its size was cut.
        std::vector<std::string> expected;
        if (!c.posted.empty())
            expected.push_back(c.posted);
        EXPECT_EQ(posts.texts(), expected) << c.what;
        // Done after failures too, since a chunk may have been copied before a later one failed.
        sysmem_freeptr(info.markers);
        sysmem_freeptr(info.instrument);
    }
}

}  // namespace
