// audio_reversible.h: the sound file object's reversible source, between
// its reader source and its transport.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <atomic>

// Plays the reader source backwards a block at a time while the forward
// flag is clear: each block is read from before the last one and reversed.
class ReversibleAudioSource : public juce::PositionableAudioSource {
public:
    explicit ReversibleAudioSource(juce::PositionableAudioSource* source) : source_(source) {}

    void prepareToPlay(int block, double rate) override { source_->prepareToPlay(block, rate); }
    void releaseResources() override { source_->releaseResources(); }
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override
    {
        if (forward.load(std::memory_order_relaxed)) {
            source_->getNextAudioBlock(info);
            return;
        }
        juce::int64 pos = source_->getNextReadPosition() - 2 * (juce::int64)info.numSamples;
        if (pos < 0 && source_->isLooping())
            pos += source_->getTotalLength();
        source_->setNextReadPosition(pos);
        source_->getNextAudioBlock(info);
        for (int c = 0; c < info.buffer->getNumChannels(); c++) {
            float* p = info.buffer->getWritePointer(c, info.startSample);
            std::reverse(p, p + info.numSamples);
        }
    }
    void setNextReadPosition(juce::int64 pos) override { source_->setNextReadPosition(pos); }
    juce::int64 getNextReadPosition() const override { return source_->getNextReadPosition(); }
    juce::int64 getTotalLength() const override { return source_->getTotalLength(); }
    bool isLooping() const override { return source_->isLooping(); }

    std::atomic<bool> forward{true};

private:
    juce::PositionableAudioSource* source_;
};
