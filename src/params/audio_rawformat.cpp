// audio_rawformat.cpp: the headerless sound-file format: mono 32-bit
// big-endian words in, interleaved big-endian words of 8 to 32 bits out.

#include "params/audio_rawformat.h"

#include <cstring>

// Reads and writes sound data that has no header, so everything a header would say is either fixed
// here or passed in by the caller. The format object is a factory: it hands a stream to a reader
// or a writer, which then holds it through its toolkit base class. The reader turns big-endian
// 32-bit words into one channel of integers, and gives only silence until its length is set. The
// writer packs channel arrays into interleaved big-endian bytes and sends each block in a single
// stream write.
const char* const kiv_raw_format_name = "Kiv raw file";

namespace {

class KivRawAudioFormatReader : public juce::AudioFormatReader {
public:
    explicit KivRawAudioFormatReader(juce::InputStream* in)
        : juce::AudioFormatReader(in, kiv_raw_format_name)
    {
        sampleRate = 44100.0;
        bitsPerSample = 32;
        lengthInSamples = 0;  // set by the owner from the data's size
        numChannels = 1;
        usesFloatingPointData = false;
    }

    bool readSamples(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                     juce::int64 startSampleInFile, int numSamples) override
    {
        // Zeroes the part of the request past the end and shortens numSamples to match, since it
        // is taken by reference. With a length of 0 nothing is left to read, and the next test
        // returns success.
        clearSamplesBeyondAvailableLength(destChannels, numDestChannels, startOffsetInDestBuffer,
                                          startSampleInFile, numSamples, lengthInSamples);
        if (numSamples <= 0 || !destChannels[0])
            return true;
        // With no header, a sample's byte offset is its index times four: sample 1000 starts at
        // byte 4000.
        if (!input->setPosition(startSampleInFile * 4))
            return false;
        int* out = destChannels[0] + startOffsetInDestBuffer;
        for (int i = 0; i < numSamples; i++)
            out[i] = input->readIntBigEndian();
        return true;
    }
};

class KivRawAudioFormatWriter : public juce::AudioFormatWriter {
public:
    KivRawAudioFormatWriter(juce::OutputStream* out, double rate, unsigned int channels, int bits,
                            bool floatFlag)
        : juce::AudioFormatWriter(out, kiv_raw_format_name, rate, channels, (unsigned int)bits)
    {
        // The flag counts only at 32 bits; at smaller depths the words are handled as integers.
        usesFloatingPointData = floatFlag && bits == 32;
    }

    bool write(const int** samples, int numSamples) override
    {
        if (numSamples <= 0)
            return true;
        const size_t bytes = bitsPerSample / 8;
        const size_t size = (size_t)numSamples * numChannels * bytes;
        // The block is kept between calls and only grows, so it may be larger than this call
        // needs; the write below therefore passes size, not the block's own size.
        block_.ensureSize(size);
        auto* p = (unsigned char*)block_.getData();
        // A shorter source list than the writer's channels reads as silence,
        // as the toolkit's writers treat a null channel.
        int available = 0;
        while (available < (int)numChannels && samples[available])
            available++;
        for (int i = 0; i < numSamples; i++) {
            for (int c = 0; c < (int)numChannels; c++) {
                uint32_t word = c < available ? (uint32_t)samples[c][i] : 0u;
                // The float flag's words are already a float's bits, which go
                // out as they are, big-endian.
                for (size_t b = 0; b < bytes; b++)
                    *p++ = (unsigned char)(word >> (24 - 8 * b));
            }
        }
        return output->write(block_.getData(), size);
    }

private:
    juce::MemoryBlock block_;
};

}  // namespace

KivRawAudioFormat::KivRawAudioFormat()
    : juce::AudioFormat(kiv_raw_format_name, juce::StringArray(".data", ".raw"))
{
}

juce::Array<int> KivRawAudioFormat::getPossibleSampleRates()
{
    return {22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000};
}

juce::Array<int> KivRawAudioFormat::getPossibleBitDepths() { return {32}; }

juce::AudioFormatReader* KivRawAudioFormat::createReaderFor(juce::InputStream* source, bool)
{
    // Only a null source fails, so there is never a stream to delete on failure.
    return source ? new KivRawAudioFormatReader(source) : nullptr;
}

juce::AudioFormatWriter* KivRawAudioFormat::createWriterFor(juce::OutputStream* out,
                                                            double sampleRate,
                                                            unsigned int channels,
                                                            int bitsPerSample,
                                                            const juce::StringPairArray& metadata,
                                                            int quality)
{
    return createWriterFor(out, sampleRate, channels, bitsPerSample, metadata, quality, false);
}

juce::AudioFormatWriter* KivRawAudioFormat::createWriterFor(juce::OutputStream* out,
                                                            double sampleRate,
                                                            unsigned int channels,
                                                            int bitsPerSample,
                                                            const juce::StringPairArray&, int,
                                                            bool floatFlag)
{
    switch (bitsPerSample) {
    case 8:
    case 16:
    case 24:
    case 32: break;
    default: return nullptr;
    }
    // On a null return the stream still belongs to the caller; once a writer is made, the writer
    // deletes it.
    if (!out || channels == 0)
        return nullptr;
    return new KivRawAudioFormatWriter(out, sampleRate, channels, bitsPerSample, floatFlag);
}
