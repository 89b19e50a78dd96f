// audio_rawformat.h: the headerless sound-file format of the audio glue:
// big-endian sample words and nothing else. The sound file object adds it
// last to its format manager, so it takes whatever the other formats refuse,
// and it sets the reader's length from the data's size, as no header gives it.
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

class KivRawAudioFormat : public juce::AudioFormat {
public:
    KivRawAudioFormat();

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;
    bool canDoStereo() override { return false; }
    bool canDoMono() override { return true; }

    juce::AudioFormatReader* createReaderFor(juce::InputStream* source,
                                             bool deleteStreamIfOpeningFails) override;
    juce::AudioFormatWriter* createWriterFor(juce::OutputStream* out, double sampleRate,
                                             unsigned int channels, int bitsPerSample,
                                             const juce::StringPairArray& metadata,
                                             int quality) override;
    using juce::AudioFormat::createWriterFor;
    // Null for a depth with no conversion (anything but 8, 16, 24 and 32):
    // a writer for it could only write unfilled bytes.
    juce::AudioFormatWriter* createWriterFor(juce::OutputStream* out, double sampleRate,
                                             unsigned int channels, int bitsPerSample,
                                             const juce::StringPairArray& metadata, int quality,
                                             bool floatFlag);
};

// The format name the sound file object tells this format's readers by.
extern const char* const kiv_raw_format_name;
