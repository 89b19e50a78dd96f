// test_gain_plugin.cpp: the VST3 plug-in the plug-in wrapper's tests host.
// It doubles its input (its "gain"), echoes its MIDI, has three programs, a
// "delay" that makes each block take that many milliseconds, an editor, and
// writes what its play head tells it into the first samples of its first
// channel: tempo, position, time-signature numerator, bar start, playing
// (each -1 when not given), so a test reads the host's time record back. It
// reports only when asked, by a first sample of kAskTime in its second
// channel: a plug-in cannot tell a host without a position from one at 0.

#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <thread>

namespace {

constexpr float kAskTime = 777.0f;

class TestGainProcessor : public juce::AudioProcessor {
public:
    TestGainProcessor()
        : juce::AudioProcessor(BusesProperties()
                                   .withInput("Input", juce::AudioChannelSet::stereo(), true)
                                   .withOutput("Output", juce::AudioChannelSet::stereo(), true))
    {
        addParameter(gain_ = new juce::AudioParameterFloat({"gain", 1}, "gain",
                                                           juce::NormalisableRange<float>(0, 4),
                                                           2.0f));
        addParameter(delay_ = new juce::AudioParameterFloat({"delay", 1}, "delay",
                                                            juce::NormalisableRange<float>(0, 1000),
                                                            0.0f));
    }

    const juce::String getName() const override { return "KivTestGain"; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    double getTailLengthSeconds() const override { return 0; }

    int getNumPrograms() override { return 3; }
    int getCurrentProgram() override { return program_; }
    void setCurrentProgram(int index) override { program_ = juce::jlimit(0, 2, index); }
    const juce::String getProgramName(int index) override
    {
        static const char* const names[] = {"Unity", "Double", "Quiet"};
        return index >= 0 && index < 3 ? names[index] : "";
    }
    void changeProgramName(int, const juce::String&) override {}

    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override
    {
        return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo() &&
               layouts.getMainInputChannelSet() == juce::AudioChannelSet::stereo();
    }

    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        const float delay = delay_->get();
        if (delay > 0)
            std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(delay));
        const bool ask = buffer.getNumChannels() > 1 && buffer.getNumSamples() > 0 &&
                         buffer.getSample(1, 0) == kAskTime;
        buffer.applyGain(gain_->get());
        // The MIDI buffer goes back as it came: an echo.
        if (auto* head = ask ? getPlayHead() : nullptr) {
            if (auto pos = head->getPosition()) {
                const float report[5] = {
                    pos->getBpm() ? (float)*pos->getBpm() : -1.0f,
                    pos->getPpqPosition() ? (float)*pos->getPpqPosition() : -1.0f,
                    pos->getTimeSignature() ? (float)pos->getTimeSignature()->numerator : -1.0f,
                    pos->getPpqPositionOfLastBarStart()
                        ? (float)*pos->getPpqPositionOfLastBarStart()
                        : -1.0f,
                    pos->getIsPlaying() ? 1.0f : 0.0f,
                };
                for (int i = 0; i < 5 && i < buffer.getNumSamples(); i++)
                    buffer.setSample(0, i, report[i]);
            }
        }
    }

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override
    {
        return new juce::GenericAudioProcessorEditor(*this);
    }

    void getStateInformation(juce::MemoryBlock& dest) override
    {
        juce::MemoryOutputStream out(dest, false);
        out.writeFloat(gain_->get());
        out.writeFloat(delay_->get());
        out.writeInt(program_);
    }
    void setStateInformation(const void* data, int size) override
    {
        if (size < 12)
            return;
        juce::MemoryInputStream in(data, (size_t)size, false);
        *gain_ = in.readFloat();
        *delay_ = in.readFloat();
        program_ = juce::jlimit(0, 2, in.readInt());
    }

private:
    juce::AudioParameterFloat* gain_;
    juce::AudioParameterFloat* delay_;
    int program_ = 0;
};

}  // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new TestGainProcessor(); }
