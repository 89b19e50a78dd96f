// sndfile_juce_test.cpp: the toolkit's own readers and this reader agree on
// the files this writer makes and on the files the toolkit's WAV and AIFF
// writers make at every depth they offer.

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <fstream>
#include <memory>
#include <string>

#include "files/sndfile_internal.h"
#include "files/temp_tree.h"
#include "kiv/fileops.h"

namespace {

// WAVE and AIFF are file types, NONE and FL32 compression types. All are four characters packed
// into one number, so they compare as plain integers.
constexpr t_fourcc WAVE = KIV_FOURCC('W', 'A', 'V', 'E');
constexpr t_fourcc AIFF = KIV_FOURCC('A', 'I', 'F', 'F');
constexpr t_fourcc NONE = KIV_FOURCC('N', 'O', 'N', 'E');
constexpr t_fourcc FL32 = KIV_FOURCC('F', 'L', '3', '2');
constexpr long kFrames = 1000;

// Fixture that runs both readers over one file in a temporary folder and compares their answers.
// The formats have to be registered first, or the toolkit finds no reader for any stream.
struct Agreement : ::testing::Test {
    TempTree tree;
    short folder = 0;
    juce::AudioFormatManager formats;

    void SetUp() override
    {
        folder = posix_folder_id(tree.root());
        formats.registerBasicFormats();
    }

    // Gives null when no registered format takes the stream. The reader owns the stream, so the
    // file stays open until the reader is destroyed.
    std::unique_ptr<juce::AudioFormatReader> toolkit_reader(const std::string& name)
    {
        // From a stream, every format is tried, whatever the name's suffix.
        auto in = std::make_unique<juce::FileInputStream>(juce::File(juce::String(tree.path(name))));
        return std::unique_ptr<juce::AudioFormatReader>(formats.createReaderFor(std::move(in)));
    }

    // Both readers on one file; bits is what the toolkit should say.
    void agree(const std::string& name, t_fourcc type, int bits, const std::string& what)
    {
        t_sndfileinfo info{};
        // A failed ASSERT leaves only this helper, so the loop in the calling test goes on with
        // its next file.
        ASSERT_EQ(sndfile_info(name.c_str(), folder, type, &info), 0) << what;
        auto reader = toolkit_reader(name);
        ASSERT_TRUE(reader) << what;
        EXPECT_EQ((long)reader->numChannels, info.channels) << what;
        EXPECT_EQ((long)reader->sampleRate, info.samplerate) << what;
        EXPECT_EQ((uint64_t)reader->lengthInSamples, info.frames) << what;
        // The expected bits are passed in and not worked out from info.samplesize, because the two
        // may differ: a float AIFC gives 16 bits here and 4 bytes there.
        EXPECT_EQ(reader->bitsPerSample, bits) << what;
        bool isfloat = info.comptype == FL32 || info.comptype == KIV_FOURCC('F', 'L', '6', '4');
        EXPECT_EQ(reader->usesFloatingPointData, isfloat) << what;
    }
};

TEST_F(Agreement, OnThisWritersFiles)
{
    const struct {
        const char* what;
        t_fourcc type, comp;
        long channels, samplesize, rate;
        int toolkitbits;
    } cases[] = {
        {"WAVE 16-bit stereo", WAVE, NONE, 2, 2, 44100, 16},
        {"WAVE 24-bit stereo", WAVE, NONE, 2, 3, 48000, 24},
        {"WAVE float, 6 channels", WAVE, FL32, 6, 4, 48000, 32},
        {"WAVE 16-bit, 6 channels", WAVE, NONE, 6, 2, 44100, 16},
        {"AIFF 16-bit stereo", AIFF, NONE, 2, 2, 44100, 16},
        {"AIFF 24-bit, 6 channels", AIFF, NONE, 6, 3, 96000, 24},
        // By design every AIFC header of this writer says 16 bits in its
        // size field; the compression type gives the real size, 4 bytes.
        {"AIFC float stereo", AIFF, FL32, 2, 4, 44100, 16},
    };
    for (const auto& c : cases) {
        // For six float channels this is 1000 * 6 * 4 = 24000 bytes. The header states the size
        // before any sample is written, so exactly this many must follow.
        long datasize = kFrames * c.channels * c.samplesize;
        t_filehandle fh = nullptr;
        ASSERT_EQ(path_createsysfile("w.snd", folder, 0, &fh), 0);
        ASSERT_EQ(sndfile_writeheader(fh, c.type, datasize, c.channels, c.samplesize, c.rate, c.comp), 0);
        std::string zeros((size_t)datasize, '\0');
        // The count is passed by address, so the call gets a copy and datasize keeps the value
        // given to the header.
        long count = datasize;
        sysfile_write(fh, &count, zeros.data());
        // Closed before the comparison, which opens the file again by name in both readers.
        sysfile_close(fh);
        agree("w.snd", c.type, c.toolkitbits, c.what);
        t_sndfileinfo info{};
        sndfile_info("w.snd", folder, c.type, &info);
        // Checks the true width, which the toolkit's bits do not show for AIFC: 4 bytes a sample
        // where the header says 16 bits.
        EXPECT_EQ(info.samplesize, c.samplesize) << c.what;
        remove(tree.path("w.snd").c_str());
    }
}

TEST_F(Agreement, OnTheToolkitWritersFiles)
{
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    const struct {
        juce::AudioFormat* format;
        t_fourcc type;
    } writers[] = {{&wav, WAVE}, {&aiff, AIFF}};
    for (const auto& w : writers) {
        // The depths come from the format itself, so whatever it offers is tested, integer or
        // float.
        for (int bits : w.format->getPossibleBitDepths()) {
            for (int channels : {2, 6}) {
                std::string what = w.format->getFormatName().toStdString() + " " + std::to_string(bits) +
                                   " bits, " + std::to_string(channels) + " channels";
                // A toolkit file stream appends to a file that exists: every file is new.
                std::string name = std::string(w.type == WAVE ? "w" : "a") + std::to_string(bits) + "_" + std::to_string(channels);
                juce::File file(juce::String(tree.path(name)));
                // A raw pointer, because the writer takes the stream over only if one is created.
                // On failure the stream still belongs to this code, which deletes it below.
                auto* stream = new juce::FileOutputStream(file);
                std::unique_ptr<juce::AudioFormatWriter> writer(
                    w.format->createWriterFor(stream, 44100, (unsigned)channels, bits, {}, 0));
                if (!writer) {
                    delete stream;
                    ADD_FAILURE() << what << ": no writer";
                    // The failure is recorded, and the remaining depths and channel counts still
                    // run.
                    continue;
                }
                juce::AudioBuffer<float> buffer(channels, (int)kFrames);
                buffer.clear();
                ASSERT_TRUE(writer->writeFromAudioSampleBuffer(buffer, 0, (int)kFrames)) << what;
                // Destroying the writer completes the header and closes the file. Read any
                // earlier, the sizes in the header would not be final.
                writer.reset();
                agree(name, w.type, bits, what);
            }
        }
    }
}

}  // namespace
