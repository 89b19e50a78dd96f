// soundfile_test.cpp: the "jsoundfile" class and its raw format, driven by
// direct calls as an audio external makes them.

#include <juce_audio_formats/juce_audio_formats.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "audioglue/audio_glue_fixture.h"
#include "files/temp_tree.h"
#include "params/audio_rawformat.h"
#include "params/audio_reversible.h"
#include "support/file_size_limit.h"
#include "support/post_capture.h"

namespace {

constexpr t_fourcc kDATA = KIV_FOURCC('D', 'A', 'T', 'A');
constexpr t_fourcc kWAVE = KIV_FOURCC('W', 'A', 'V', 'E');
constexpr t_fourcc kAIFF = KIV_FOURCC('A', 'I', 'F', 'F');
constexpr t_fourcc kFLAC = KIV_FOURCC('F', 'L', 'A', 'C');

typedef void (*t_notify)(t_object*);

class SoundFile : public ::testing::Test {
protected:
    // Opens the file by its folder's id through the path services, or (by
    // absolute path) through a folder id with bit 15 set.
    long open(const std::string& path, long channels = 1, long block = 0)
    {
        char name[PATH_NAME_SIZE];
        short folder = folder_of(path, name);
        return sf.call<long>("open", folder, (const char*)name, channels, block);
    }
    std::vector<float> read(long first, long count, long channels)
    {
        std::vector<float> out((size_t)(count * channels), -7.0f);
        sf.call<void>("readfloats", out.data(), first, count, channels);
        return out;
    }
    // Opening by absolute path names the file to write, also when no format
    // reads it (yet).
    long write(const std::string& path, t_fourcc format, const std::vector<float>& values,
               long channels, long bits, long floatflag)
    {
        open(path);
        sf.call<void>("format", format);
        sf.call<long>("sr", 44100.0);
        return sf.call<long>("writefloats", values.data(), (long)(values.size() / channels),
                             channels, bits, floatflag);
    }

    TempTree tree;
    GlueObject sf{"jsoundfile"};
};

std::unique_ptr<juce::AudioFormatReader> juce_reader(const std::string& path)
{
    juce::AudioFormatManager m;
    m.registerBasicFormats();
    return std::unique_ptr<juce::AudioFormatReader>(
        m.createReaderFor(juce::File(juce::String::fromUTF8(path.c_str()))));
}

std::vector<float> juce_read(juce::AudioFormatReader& r)
{
    juce::AudioBuffer<float> b((int)r.numChannels, (int)r.lengthInSamples);
    r.read(&b, 0, (int)r.lengthInSamples, 0, true, true);
    std::vector<float> out;
    for (int k = 0; k < b.getNumSamples(); k++)
        for (int c = 0; c < b.getNumChannels(); c++)
            out.push_back(b.getSample(c, k));
    return out;
}

// Words whose value tells their byte position: word i is i * 65537.
Bytes counting_words(size_t count)
{
    Bytes b;
    for (size_t i = 0; i < count; i++)
        b += be32((uint32_t)(i * 65537u));
    return b;
}

TEST_F(SoundFile, ARawFileReadsAsMonoWordsOfItsSize)
{
    // By absolute path (a folder id with bit 15 set) the toolkit picks the
    // format by extension; read into memory, as from a collective, any data
    // the other formats refuse is raw.
    const Bytes words = counting_words(1000);
    for (std::string leaf : {"words.raw", "words.data", ""}) {
        if (leaf.empty()) {
            ASSERT_EQ(jsoundfile_open_bytes(sf.get(), words.data(), words.size(), 1, 0), 0);
        } else {
            write_bytes(tree.path(leaf), words);
            ASSERT_EQ(open(tree.path(leaf)), 0) << leaf;
        }
        EXPECT_EQ(sf.call<long>("getformat"), (long)kDATA) << leaf;
        EXPECT_EQ(sf.call<long>("getlength"), 1000) << leaf;
        EXPECT_EQ(sf.call<long>("getchannelcount"), 1) << leaf;
        std::vector<float> got = read(100, 100, 1);
        for (int i = 0; i < 100; i++)
            ASSERT_FLOAT_EQ(got[i], (float)((100 + i) * 65537.0 / 2147483648.0)) << leaf << i;
    }
}

TEST_F(SoundFile, RawFilesTooShortForAWordHoldNoFrames)
{
    for (size_t size : {0u, 1u, 3u}) {
        for (bool inmemory : {false, true}) {
            const Bytes bytes(size, '\x7f');
            if (inmemory) {
                ASSERT_EQ(jsoundfile_open_bytes(sf.get(), bytes.data(), size, 1, 0), 0) << size;
            } else {
                std::string path = tree.path("short" + std::to_string(size) + ".raw");
                write_bytes(path, bytes);
                ASSERT_EQ(open(path), 0) << size;
            }
            EXPECT_EQ(sf.call<long>("getlength"), 0) << size;
            std::vector<float> got = read(0, 4, 1);
            for (float v : got)
                EXPECT_EQ(v, 0.0f) << size << inmemory;
        }
    }
}

TEST_F(SoundFile, ChannelsAreAveragedOrRepeated)
{
    std::string stereo = tree.path("stereo.wav"), mono = tree.path("mono.wav");
    ASSERT_EQ(write(stereo, kWAVE, {0.5f, 0.25f, -0.5f, 0.0f}, 2, 32, 1), 0);
    ASSERT_EQ(write(mono, kWAVE, {0.5f, -0.25f}, 1, 32, 1), 0);
    ASSERT_EQ(open(stereo), 0);
    std::vector<float> avg = read(0, 2, 1);
    EXPECT_FLOAT_EQ(avg[0], 0.375f);
    EXPECT_FLOAT_EQ(avg[1], -0.25f);
    ASSERT_EQ(open(mono), 0);
    std::vector<float> both = read(0, 2, 2);
    EXPECT_EQ(both, (std::vector<float>{0.5f, 0.5f, -0.25f, -0.25f}));
}

TEST_F(SoundFile, RawWritesBigEndianWordsOfTheDepth)
{
    struct Case {
        long bits;
        long floatflag;
        std::vector<float> values;
        Bytes bytes;
    };
    const Case cases[] = {
        // each channel's high half, left then right
        {16, 0, {0.5f, -0.5f}, be16(0x3FFF) + be16(0xC000)},
        {32, 1, {0.5f, -2.0f}, be32(0x3F000000) + be32(0xC0000000)},
        {8, 0, {1.0f, -1.0f}, Bytes{'\x7f', '\x80'}},
        // the float flag at a depth a float does not fill writes integers
        {16, 1, {0.5f, -0.5f}, be16(0x3FFF) + be16(0xC000)},
        // values past full scale are clamped, not wrapped
        {32, 0, {2.0f, -3.0f}, be32(0x7FFFFFFF) + be32(0x80000001)},
    };
    for (const Case& c : cases) {
        std::string path = tree.path("out.data");
        unlink(path.c_str());
        ASSERT_EQ(write(path, kDATA, c.values, 2, c.bits, c.floatflag), 0) << c.bits;
        EXPECT_EQ(read_bytes(path), c.bytes) << c.bits << " " << c.floatflag;
    }
}

TEST_F(SoundFile, WavAndFlacTakeTheWordsTheirWritersExpect)
{
    struct Case {
        t_fourcc format;
        const char* leaf;
        long bits;
        long floatflag;
        int depth;      // what the file says
        bool isfloat;   // what its reader reports
    };
    const Case cases[] = {
        {kWAVE, "a.wav", 0, 0, 24, false},
        {kWAVE, "b.wav", 32, 0, 32, true},
        {kWAVE, "c.wav", 32, 1, 32, true},
        {kWAVE, "d.wav", 16, 1, 16, false},
        {kFLAC, "e.flac", 16, 1, 16, false},
        {kFLAC, "f.flac", 0, 1, 24, false},
        {kAIFF, "g.aif", 24, 0, 24, false},
    };
    const std::vector<float> values = {1.0f, -0.5f, 0.25f, 0.0f};
    for (const Case& c : cases) {
        std::string path = tree.path(c.leaf);
        ASSERT_EQ(write(path, c.format, values, 1, c.bits, c.floatflag), 0) << c.leaf;
        auto r = juce_reader(path);
        ASSERT_TRUE(r) << c.leaf;
        EXPECT_EQ((int)r->bitsPerSample, c.depth) << c.leaf;
        EXPECT_EQ(r->usesFloatingPointData, c.isfloat) << c.leaf;
        std::vector<float> back = juce_read(*r);
        ASSERT_EQ(back.size(), values.size()) << c.leaf;
        for (size_t i = 0; i < values.size(); i++)
            EXPECT_NEAR(back[i], values[i], 1.0 / 16384) << c.leaf << " " << i;
    }
}

TEST_F(SoundFile, AiffWithTheFloatFlagIsAiffcFloat)
{
    std::string path = tree.path("f.aif");
    const std::vector<float> values = {0.5f, -1.5f, 0.125f, 2.0f};
    ASSERT_EQ(write(path, kAIFF, values, 2, 0, 1), 0);
    Bytes b = read_bytes(path);
    EXPECT_EQ(b.substr(8, 4), "AIFC");
    EXPECT_NE(b.find("fl32"), Bytes::npos);
    EXPECT_EQ(b.substr(b.size() - 8), be32(0x3E000000) + be32(0x40000000));
    auto r = juce_reader(path);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->usesFloatingPointData);
    EXPECT_EQ(r->numChannels, 2u);
    EXPECT_EQ(juce_read(*r), values);
    // and the object reads its own file back
    ASSERT_EQ(open(path), 0);
    EXPECT_EQ(sf.call<long>("getformat"), (long)kAIFF);
    EXPECT_EQ(read(0, 2, 2), values);
}

TEST_F(SoundFile, AFailedWriteLeavesTheOldFileWhole)
{
    struct Case {
        const char* what;
        bool readonly;
        rlim_t limit;
        bool nofiles;  // no descriptor left to open the new file with
    };
    const Case cases[] = {
        {"read-only folder", true, RLIM_INFINITY, false},
        {"file-size limit", false, 4096, false},
        {"no descriptors", false, RLIM_INFINITY, true},
    };
    const std::vector<float> values(20000, 0.25f);
    for (const Case& c : cases) {
        if (c.readonly && geteuid() == 0) {
            // root writes into a read-only folder
            continue;
        }
        std::string folder = tree.folder(c.what);
        std::string path = folder + "/old.wav";
        ASSERT_EQ(write(path, kWAVE, {0.5f, -0.5f}, 1, 16, 0), 0) << c.what;
        const Bytes old = read_bytes(path);
        PostCapture posts;
        long result;
        {
            // The file too: one the writer may write is written in place.
            if (c.readonly) {
                chmod(path.c_str(), 0444);
                chmod(folder.c_str(), 0555);
            }
            FileSizeLimit limit(c.limit);
            rlimit files;
            getrlimit(RLIMIT_NOFILE, &files);
            if (c.nofiles) {
                rlimit none = files;
                none.rlim_cur = 0;
                setrlimit(RLIMIT_NOFILE, &none);
            }
            result = sf.call<long>("writefloats", values.data(), (long)values.size(), 1L, 16L,
                                   0L);
            setrlimit(RLIMIT_NOFILE, &files);
            chmod(folder.c_str(), 0755);
        }
        EXPECT_EQ(result, -1) << c.what;
        EXPECT_EQ(posts.texts(), (std::vector<std::string>{
                                     "jsoundfile_writefloats: could not create output stream. "
                                     "check permissions of output directory."}))
            << c.what;
        EXPECT_EQ(read_bytes(path), old) << c.what;
        // nothing left beside it
        std::string listing;
        const juce::File dir(folder);
        for (const auto& f :
             dir.findChildFiles(juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
            listing += f.getFileName().toStdString() + " ";
        EXPECT_EQ(listing, "old.wav ") << c.what;
    }
}

TEST_F(SoundFile, AnUnsupportedRawDepthMakesNoWriter)
{
    std::string path = tree.path("old.data");
    write_bytes(path, "keep");
    PostCapture posts;
    EXPECT_EQ(write(path, kDATA, {0.5f}, 1, 12, 0), -1);
    EXPECT_EQ(posts.texts(),
              (std::vector<std::string>{"jsoundfile_writefloats: bogus format specified"}));
    EXPECT_EQ(read_bytes(path), "keep");
}

TEST_F(SoundFile, WritingNeedsFramesChannelsAndAnOpenFile)
{
    const float v[2] = {0, 0};
    EXPECT_EQ(sf.call<long>("writefloats", v, 1L, 1L, 16L, 0L), -1);  // nothing open
    std::string path = tree.path("x.wav");
    ASSERT_EQ(write(path, kWAVE, {0.5f}, 1, 16, 0), 0);
    EXPECT_EQ(sf.call<long>("writefloats", v, 0L, 1L, 16L, 0L), -1);
    EXPECT_EQ(sf.call<long>("writefloats", v, 1L, 0L, 16L, 0L), -1);
}

// An AIFF file with the chunks given after its sound data.
Bytes aiff(const Bytes& chunks)
{
    // 1 channel, 2 frames, 16 bits, 44100 Hz
    Bytes comm = "COMM" + be32(18) + be16(1) + be32(2) + be16(16) +
                 Bytes("\x40\x0e\xac\x44\0\0\0\0\0\0", 10);
    Bytes ssnd = "SSND" + be32(12) + be32(0) + be32(0) + zeros(4);
    Bytes body = "AIFF" + comm + ssnd + chunks;
    return "FORM" + be32((uint32_t)body.size()) + body;
}

Bytes marker(uint16_t id, uint32_t pos, const std::string& name)
{
    Bytes m = be16(id) + be32(pos) + Bytes(1, (char)name.size()) + name;
    if (!(name.size() & 1))
        m += zeros(1);
    return m;
}

// An AIFF header of that shape over a little silence.
Bytes aiff_shaped(uint16_t channels, uint16_t bits)
{
    Bytes comm = "COMM" + be32(18) + be16(channels) + be32(4) + be16(bits) +
                 Bytes("\x40\x0e\xac\x44\0\0\0\0\0\0", 10);
    Bytes ssnd = "SSND" + be32(8 + 64) + be32(0) + be32(0) + zeros(64);
    Bytes body = "AIFF" + comm + ssnd;
    return "FORM" + be32((uint32_t)body.size()) + body;
}

// A header whose frames are of no sample size a format has, or larger than
// a read can take whole, is refused rather than read forever.
TEST_F(SoundFile, HeadersOfImpossibleFramesAreRefused)
{
    const struct {
        uint16_t channels, bits;
        bool opens;
    } cases[] = {
        {1, 16, true},      {2, 24, true},     {512, 64, true},
        {256, 4096, false}, {2, 12, false},    {600, 64, false},
    };
    for (const auto& c : cases) {
        std::string path = tree.path("shaped.aif");
        write_bytes(path, aiff_shaped(c.channels, c.bits));
        EXPECT_EQ(open(path, 2) == 0, c.opens) << c.channels << " x " << c.bits;
        if (c.opens) {
            EXPECT_EQ(read(0, 4, 2).size(), 8u);
            sf.call<void>("close");
        }
    }
}

// An AIFF file whose comments chunk counts more comments, or longer texts,
// than it holds is refused with one error before the toolkit's reader sees
// it: that reader builds every comment counted, for seconds. A chunk that
// holds what it counts opens.
TEST_F(SoundFile, CommentsThatTheChunkDoesNotHoldAreRefusedBeforeTheToolkitReads)
{
    const struct {
        const char* what;
        Bytes comt;
        bool opens;
    } cases[] = {
        {"65,535 comments in 2 bytes", "COMT" + be32(2) + be16(0xFFFF), false},
        {"a text past the chunk", "COMT" + be32(12) + be16(1) + be32(0) + be16(0) + be16(0xFFFF) + "ab",
         false},
        {"one comment held", "COMT" + be32(14) + be16(1) + be32(0) + be16(0) + be16(3) + "abc" + zeros(1),
         true},
    };
    for (const auto& c : cases) {
        const Bytes bytes = aiff(c.comt);
        std::string path = tree.path("comments.aif");
        write_bytes(path, bytes);
        for (bool from_memory : {false, true}) {
            PostCapture posts;
            long result = from_memory ? jsoundfile_open_bytes(sf.get(), bytes.data(), bytes.size(), 1, 0)
                                      : open(path);
            EXPECT_EQ(result == 0, c.opens) << c.what << (from_memory ? " in memory" : "");
            const std::string name = from_memory ? "sound file" : "comments.aif";
            EXPECT_EQ(posts.texts(),
                      c.opens ? std::vector<std::string>{}
                              : std::vector<std::string>{
                                    name + ": the 'COMT' chunk gives more comments than it holds"})
                << c.what;
            sf.call<void>("close");
        }
    }
}

// The toolkit's reader walks a category chunk's tags as records of 50
// bytes (118 for a genre) and looks three bytes into each: a chunk too
// short for its first four bytes, or whose last record starts a tag too
// near its end, is refused with one error before that reader looks past
// the chunk. So is a tag whose text runs on past its record, as that
// reader takes each tag's text to its first 0: records of such tags would
// make texts that grow with the square of the chunk. Whole records open.
TEST_F(SoundFile, CategoryTagsCutShortAreRefusedBeforeTheToolkitReads)
{
    auto record = [](const std::string& tag, size_t size) { return tag + zeros(size - tag.size()); };
    auto cate = [](const Bytes& tags) {
        Bytes c = "cate" + be32((uint32_t)(4 + tags.size())) + zeros(4) + tags;
        return tags.size() & 1 ? c + zeros(1) : c;
    };
    // A whole record of a tag whose text has no 0.
    const Bytes unended = "Abc" + std::string(47, 'x');
    const struct {
        const char* what;
        Bytes chunk;
        bool opens;
    } cases[] = {
        {"no room for the first four bytes", "cate" + be32(0), false},
        {"a tag and one capital after it", cate(record("Abc", 50) + "D"), false},
        {"a tag and two letters after it", cate(record("Abc", 50) + "Ab"), false},
        {"a tag and a byte that starts none", cate(record("Abc", 50) + "1"), true},
        {"a tag and a genre", cate(record("Abc", 50) + record("Jazz", 118)), true},
        {"a genre and one capital after it", cate(record("Jazz", 118) + "D"), false},
        {"a zero-led record, a tag 168 on and a capital", cate(zeros(168) + record("Abc", 50) + "D"),
         false},
        {"a tag without a 0 in its record, and a byte after it", cate(unended + "1"), false},
        {"records of tags without a 0", cate(unended + unended + unended), false},
        {"a tag whose 0 is its record's last byte",
         cate("Abc" + std::string(46, 'x') + zeros(1) + "1"), true},
        {"a last tag that ends with the chunk inside its record", cate(record("Abc", 50) + "Abcx"),
         true},
    };
    for (const auto& c : cases) {
        const Bytes bytes = aiff(c.chunk);
        std::string path = tree.path("tags.aif");
        write_bytes(path, bytes);
        PostCapture posts;
        EXPECT_EQ(open(path) == 0, c.opens) << c.what;
        EXPECT_EQ(posts.texts(), c.opens ? std::vector<std::string>{}
                                         : std::vector<std::string>{
                                               "tags.aif: the 'cate' chunk holds a tag cut short"})
            << c.what;
        sf.call<void>("close");
    }
}

// The toolkit's reader is given only a file that was opened and checked:
// none that could not be opened to check (no handle), none whose metadata
// chunks are damaged (after the console line); a sound one is, its handle
// back at its start.
TEST_F(SoundFile, OnlyAFileOpenedAndCheckedGoesToTheToolkitsReader)
{
    const struct {
        const char* what;
        bool handle;
        Bytes bytes;
        bool readable;
        std::vector<std::string> said;
    } cases[] = {
        {"no handle: it could not be opened", false, aiff(""), false, {}},
        {"a sound AIFF file", true, aiff(""), true, {}},
        {"comments counted past the chunk", true, aiff("COMT" + be32(2) + be16(0xFFFF)), false,
         {"checked.aif: the 'COMT' chunk gives more comments than it holds"}},
        {"a file of another format", true, "RIFF" + zeros(40), true, {}},
    };
    for (const auto& c : cases) {
        t_filehandle fh = nullptr;
        if (c.handle) {
            ASSERT_EQ(sysfile_openptrsize((t_ptr)c.bytes.data(), (long)c.bytes.size(),
                                          SYSFILE_FLAG_LEAVE, &fh),
                      0)
                << c.what;
        }
        PostCapture posts;
        EXPECT_EQ(jsoundfile_readable(fh, "checked.aif"), c.readable) << c.what;
        EXPECT_EQ(posts.texts(), c.said) << c.what;
        if (fh) {
            long pos = -1;
            EXPECT_EQ(sysfile_getpos(fh, &pos), 0);
            EXPECT_EQ(pos, 0) << c.what;
            sysfile_close(fh);
        }
    }
}

Bytes le16(uint32_t v) { return Bytes{(char)v, (char)(v >> 8)}; }
Bytes le32(uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }
Bytes le64(uint64_t v) { return le32((uint32_t)v) + le32((uint32_t)(v >> 32)); }

// A RIFF/WAVE file of 1 channel, 2 frames of 16 bits at 44100 Hz; then the
// chunks, inside the size the header gives.
Bytes wave(const Bytes& chunks)
{
    Bytes fmt = "fmt " + le32(16) + le16(1) + le16(1) + le32(44100) + le32(88200) + le16(2) +
                le16(16);
    Bytes body = "WAVE" + fmt + "data" + le32(4) + zeros(4) + chunks;
    return "RIFF" + le32((uint32_t)body.size()) + body;
}

// The same as RF64: the sizes of the whole and of the data are in 'ds64',
// and the data chunk's own size is all ones.
Bytes rf64(const Bytes& chunks)
{
    Bytes fmt = "fmt " + le32(16) + le16(1) + le16(1) + le32(44100) + le32(88200) + le16(2) +
                le16(16);
    Bytes rest = fmt + "data" + le32(0xFFFFFFFF) + zeros(4) + chunks;
    Bytes ds64 = "ds64" + le32(28) + le64(4 + 36 + rest.size()) + le64(4) + le64(2) + le32(0);
    return "RF64" + le32(0xFFFFFFFF) + "WAVE" + ds64 + rest;
}

// The chunks the toolkit's reader allocates at the size they claim (an AIFF
// file's instrument and category chunks, a WAVE file's instrument, sampler,
// cue and broadcast chunks) or builds an entry for each item counted (the
// markers): one that claims more than the file or the chunk holds is refused
// with one error, before that reader asks for gigabytes or spends seconds on
// markers that are not there.
TEST_F(SoundFile, ChunksTheToolkitTakesWholeMustFitInTheFile)
{
    const struct {
        const char* kind;
        Bytes file;
        const char* says;
    } cases[] = {
        {"INST", aiff("INST" + be32(0x9E9E9E9E) + zeros(20)), "runs past the end of the file"},
        {"cate", aiff("cate" + be32(0x7FFFFFF0) + zeros(8)), "runs past the end of the file"},
        {"MARK", aiff("MARK" + be32(0xFFFF) + be16(0xFFFF) + zeros(8)), "runs past the end of the file"},
        {"MARK", aiff("MARK" + be32(8) + be16(0xFFFF) + zeros(6)), "gives more markers than it holds"},
        {"INST", wave("INST" + le32(0x9E9E9E9E) + zeros(20)), "runs past the end of the file"},
        {"inst", wave("inst" + le32(0x9E9E9E9E) + zeros(20)), "runs past the end of the file"},
        {"smpl", wave("smpl" + le32(0x7FFFFFF0) + zeros(40)), "runs past the end of the file"},
        {"cue ", wave("cue " + le32(0xFFFFFFF0) + zeros(28)), "runs past the end of the file"},
        {"bext", wave("bext" + le32(0x40000000) + zeros(64)), "runs past the end of the file"},
        // Past a data chunk whose size only the 'ds64' chunk gives.
        {"inst", rf64("inst" + le32(0x9E9E9E9E) + zeros(20)), "runs past the end of the file"},
    };
    for (const auto& c : cases) {
        const Bytes& bytes = c.file;
        for (bool from_memory : {false, true}) {
            const bool is_aiff = bytes.compare(0, 4, "FORM") == 0;
            std::string path = tree.path(is_aiff ? "claims.aif" : "claims.wav");
            write_bytes(path, bytes);
            PostCapture posts;
            long result = from_memory ? jsoundfile_open_bytes(sf.get(), bytes.data(), bytes.size(), 1, 0)
                                      : open(path);
            EXPECT_NE(result, 0) << c.kind;
            const std::string name =
                from_memory ? "sound file" : is_aiff ? "claims.aif" : "claims.wav";
            EXPECT_EQ(posts.texts(), std::vector<std::string>{name + ": the '" + c.kind +
                                                               "' chunk " + c.says})
                << c.kind << (from_memory ? " in memory" : "");
            sf.call<void>("close");
        }
    }
}

// Those chunks, holding what they claim, take nothing from a file: it opens
// with its frames, as the toolkit's reader reads them.
TEST_F(SoundFile, WaveChunksThatFitTheFileOpen)
{
    const Bytes files[] = {
        wave(""),
        wave("inst" + le32(7) + zeros(8)),
        wave("smpl" + le32(36) + zeros(36) + "cue " + le32(4) + zeros(4)),
        rf64("inst" + le32(7) + zeros(8)),
    };
    for (const auto& bytes : files) {
        PostCapture posts;
        EXPECT_EQ(jsoundfile_open_bytes(sf.get(), bytes.data(), bytes.size(), 1, 0), 0)
            << bytes.size();
        EXPECT_TRUE(posts.texts().empty()) << bytes.size();
        EXPECT_EQ(sf.call<long>("getlength"), 2) << bytes.size();
        sf.call<void>("close");
    }
}

TEST_F(SoundFile, AiffInstrumentValuesAndMarkers)
{
    Bytes inst = "INST" + be32(20) + Bytes{60, (char)-10, 1, 100, 2, 120} + be16(0xFFFA) +
                 be16(1) + be16(2) + be16(3) + be16(2) + be16(4) + be16(5);
    Bytes marks = marker(1, 100, "abcd") + marker(2, 200, "abcde") + marker(3, 300, "abcdef");
    Bytes mark = "MARK" + be32((uint32_t)(2 + marks.size())) + be16(3) + marks;
    std::string path = tree.path("inst.aif");
    write_bytes(path, aiff(inst + mark));
    ASSERT_EQ(open(path), 0);
    EXPECT_EQ(sf.call<long>("getformat"), (long)kAIFF);
    struct Value {
        const char* getter;
        long value;
    };
    const Value values[] = {
        {"getbasepitch", 60},       {"getdetune", -10},         {"getlowpitch", 1},
        {"gethighpitch", 100},      {"getlowvelocity", 2},      {"gethighvelocity", 120},
        {"getgain", -6},            {"getsustainloopmode", 1},  {"getsustainloopstart", 2},
        {"getsustainloopend", 3},   {"getreleaseloopmode", 2},  {"getreleaseloopstart", 4},
        {"getreleaseloopend", 5},
    };
    for (const Value& v : values)
        EXPECT_EQ(sf.call<long>(v.getter), v.value) << v.getter;
    EXPECT_EQ(sf.call<long>("searchmarkers", 3L), 300);
    EXPECT_EQ(sf.call<long>("searchmarkers", 1L), 100);
    EXPECT_EQ(sf.call<long>("searchmarkers", 9L), 0);
}

TEST_F(SoundFile, HostileAiffChunksAreReadOnlyInsideTheFile)
{
    // A long name makes the copy as large as the chunk, so a walk past it
    // leaves the copy (the sanitizer build sees it).
    Bytes longname = marker(1, 100, std::string(255, 'n'));
    struct Case {
        const char* what;
        Bytes chunks;
        long search;
        long found;
    };
    const Case cases[] = {
        {"marker count past the chunk", "MARK" + be32((uint32_t)(2 + longname.size())) +
                                            be16(40) + longname, 7, 0},
        {"name length past the chunk", "MARK" + be32(2 + 7) + be16(1) + be16(5) + be32(9) +
                                           Bytes(1, (char)200), 5, 9},
        {"marker cut short", "MARK" + be32(2 + 3) + be16(1) + be16(5) + Bytes(1, 1), 5, 0},
        {"instrument cut short", "INST" + be32(4) + Bytes{60, 1, 2, 3}, 1, 0},
    };
    for (const Case& c : cases) {
        std::string path = tree.path("hostile.aif");
        write_bytes(path, aiff(c.chunks));
        if (open(path) != 0)
            continue;  // refused whole is fine too
        EXPECT_EQ(sf.call<long>("searchmarkers", c.search), c.found) << c.what;
        sf.call<void>("close");
    }
}

// The word index a raw counting word was read back as.
int word_index(float v) { return (int)std::lround(v * 2147483648.0 / 65537.0); }

TEST_F(SoundFile, BackwardsBlocksWalkTowardsTheStartAndWrapWhenLooping)
{
    const Bytes words = counting_words(1000);
    KivRawAudioFormat raw;
    std::unique_ptr<juce::AudioFormatReader> reader(raw.createReaderFor(
        new juce::MemoryInputStream(words.data(), words.size(), false), true));
    reader->lengthInSamples = 1000;
    juce::AudioFormatReaderSource source(reader.get(), false);
    ReversibleAudioSource reversed(&source);
    reversed.prepareToPlay(100, 44100);
    reversed.forward = false;
    source.setLooping(true);
    juce::AudioBuffer<float> block(1, 100);
    struct Step {
        int64_t from;  // the next read position before the block
        int first, last;  // the words the block holds, first to last
    };
    const Step steps[] = {
        {1000, 899, 800},  // from before the last block, reversed
        {900, 799, 700},
        {100, 999, 900},   // past the start: the end, looping
    };
    for (const Step& st : steps) {
        source.setNextReadPosition(st.from);
        reversed.getNextAudioBlock(juce::AudioSourceChannelInfo(&block, 0, 100));
        EXPECT_EQ(word_index(block.getSample(0, 0)), st.first) << st.from;
        EXPECT_EQ(word_index(block.getSample(0, 99)), st.last) << st.from;
        for (int k = 1; k < 100; k++)
            ASSERT_EQ(word_index(block.getSample(0, k)), st.first - k) << st.from;
    }
    // forward again, the reader source's own order
    reversed.forward = true;
    source.setNextReadPosition(10);
    reversed.getNextAudioBlock(juce::AudioSourceChannelInfo(&block, 0, 100));
    EXPECT_EQ(word_index(block.getSample(0, 0)), 10);
    EXPECT_EQ(word_index(block.getSample(0, 99)), 109);
}

int s_notified;
void count_notify(t_object*) { s_notified++; }

TEST_F(SoundFile, PlaybackIsSilentUntilPrepared)
{
    std::string path = tree.path("play.wav");
    ASSERT_EQ(write(path, kWAVE, std::vector<float>(256, 0.5f), 1, 16, 0), 0);
    ASSERT_EQ(open(path, 2, 64), 0);
    std::vector<double> l(64, 9.0), r(64, 9.0);
    double* outs[2] = {l.data(), r.data()};
    sf.call<void>("start");
    // before preparetoplay the resampler has no buffer to work in
    sf.call<void>("playsamples", 2L, 64L, outs);
    EXPECT_EQ(l, std::vector<double>(64, 0.0));
    EXPECT_EQ(r, std::vector<double>(64, 0.0));
}

TEST_F(SoundFile, PlaybackNotifiesOnceAtTheEnd)
{
    std::string path = tree.path("play.wav");
    ASSERT_EQ(write(path, kWAVE, std::vector<float>(1000, 0.5f), 1, 16, 0), 0);
    ASSERT_EQ(open(path, 1, 64), 0);
    double rate = 44100.0;
    sf.call<void>("preparetoplay", 64L, &rate);
    sf.call<void>("setcallback", (t_object*)nullptr, (t_notify)count_notify);
    s_notified = 0;
    sf.call<void>("start");
    // three blocks at once, and a caller with more channels than the buffer:
    // pieces of the block size, silence in the extra channel
    std::vector<double> a(192), b(192, 9.0);
    double* outs[2] = {a.data(), b.data()};
    for (int i = 0; i < 40; i++)
        sf.call<void>("playsamples", 2L, 192L, outs);
    EXPECT_EQ(s_notified, 1);
    EXPECT_EQ(b, std::vector<double>(192, 0.0));
}

TEST_F(SoundFile, WithoutAPlaybackChainBlocksAreSilent)
{
    std::string path = tree.path("quiet.wav");
    ASSERT_EQ(write(path, kWAVE, {0.5f, 0.5f}, 1, 16, 0), 0);
    ASSERT_EQ(open(path), 0);
    std::vector<double> a(8, 3.0);
    double* outs[1] = {a.data()};
    sf.call<void>("playsamples", 1L, 8L, outs);
    EXPECT_EQ(a, std::vector<double>(8, 0.0));
}

}  // namespace
