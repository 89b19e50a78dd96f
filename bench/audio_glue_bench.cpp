// audio_glue_bench.cpp: the audio glue for externals against the toolkit
// called directly: jsoundfile's readfloats over a 64 MB WAV file against
// the toolkit's reader (throughput_ratio: ours over the reader's, at least
// 0.8), and jpluginwrapper's perform of 64-frame blocks through the test
// plug-in against the instance's own processBlock (time_ratio: ours over
// direct, at most 1.3).

#include <benchmark/benchmark.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <string>
#include <vector>

#include "kiv/kernel.h"
#include "kiv/objects.h"
#include "kiv/paths.h"
#include "params/audio_glue.h"
#include "same_run.h"

namespace {

// Times two pairs of jobs, each pair doing equal work on both sides: reading the same WAV chunk by
// chunk, and pushing 2,000 blocks through the same plug-in. The externals are reached by method
// name through call, with folder_of turning a full path into the folder id and leaf name they are
// opened with. The JUCE side is called directly. Both sides go as lambdas to in_turns, whose
// Figures are turned into counters once the benchmark loop has ended.
template <typename R, typename... A>
R call(t_object* x, const char* name, A... args)
{
    // The argument types are deduced from the call itself, so callers must write exactly the types
    // the method takes: 1L for a long, a cast for a typed null pointer. Nothing checks a mismatch.
    // A name without a method gives R().
    auto fn = (R(*)(t_object*, A...))(void (*)(void))object_getmethod(x, gensym(name));
    return fn ? fn(x, args...) : R();
}

// leaf must have room for PATH_NAME_SIZE characters. "/tmp/a.wav" gives the id of "/tmp" and
// leaves "a.wav" in leaf.
short folder_of(const std::string& path, char* leaf)
{
    char folder[PATH_NAME_SIZE], unused[PATH_NAME_SIZE];
    snprintf(folder, sizeof folder, "%s", path.substr(0, path.rfind('/')).c_str());
    snprintf(leaf, PATH_NAME_SIZE, "%s", path.substr(path.rfind('/') + 1).c_str());
    short id = 0;
    path_frompathname(folder, &id, unused);
    return id;
}

void BM_ReadFloatsOfALargeWav(benchmark::State& state)
{
    constexpr int kFrames = 16 * 1024 * 1024;  // 64 MB of 32-bit float samples
    constexpr int kChunk = 65536;
    juce::TemporaryFile temp(".wav");
    {
        // The writer lives in its own scope because its destructor completes the WAV header and
        // closes the stream; the file must be finished before either reader opens it.
        std::unique_ptr<juce::AudioFormatWriter> w(juce::WavAudioFormat().createWriterFor(
            new juce::FileOutputStream(temp.getFile()), 44100, 1, 32, {}, 0));
        juce::AudioBuffer<float> block(1, kChunk);
        for (int k = 0; k < kChunk; k++)
            block.setSample(0, k, (float)std::sin(k * 0.01));
        // 16,777,216 frames in chunks of 65,536 make exactly 256 writes, so no partial chunk is
        // left over here or in the timed loops.
        for (int done = 0; done < kFrames; done += kChunk)
            w->writeFromAudioSampleBuffer(block, 0, kChunk);
    }
    const std::string path = temp.getFile().getFullPathName().toStdString();
    jsoundfile_initclass();
    t_object* sf = (t_object*)object_new(gensym("nobox"), gensym("jsoundfile"));
    char leaf[PATH_NAME_SIZE];
    short folder = folder_of(path, leaf);
    if (call<long>(sf, "open", folder, (const char*)leaf, 1L, 0L) != 0) {
        state.SkipWithError("jsoundfile could not open the file");
        object_free(sf);
        return;
    }
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(temp.getFile()));
    std::vector<float> dest(kChunk);
    juce::AudioBuffer<float> direct(1, kChunk);
    same_run::Figures f;
    for (auto _ : state) {
        f = same_run::in_turns(
            5,
            [&] {
                return same_run::timed([&] {
                    // first is a long here but an int in the reader's loop, since call passes on
                    // the type it is given.
                    for (long first = 0; first < kFrames; first += kChunk)
                        call<void>(sf, "readfloats", dest.data(), first, (long)kChunk, 1L);
                });
            },
            [&] {
                return same_run::timed([&] {
                    // The file is mono, so the reader fills the left channel alone.
                    for (int first = 0; first < kFrames; first += kChunk)
                        reader->read(&direct, 0, kChunk, first, true, false);
                });
            });
        benchmark::DoNotOptimize(dest.data());
    }
    const double mb = kFrames * 4.0 / (1024 * 1024);
    state.counters["ours_MBps"] = mb / f.ours;
    state.counters["juce_reader_MBps"] = mb / f.reference;
    // Both sides read the same bytes, so the throughput ratio is the inverse of the time ratio:
    // 0.05 s for ours against 0.04 s for the reader gives 0.8.
    state.counters["throughput_ratio"] = f.reference / f.ours;
    object_free(sf);
}
BENCHMARK(BM_ReadFloatsOfALargeWav)->Iterations(1)->Unit(benchmark::kMillisecond);

#ifdef KIV_TEST_PLUGIN
void BM_PerformBlocksOfAPlugin(benchmark::State& state)
{
    // Declared first, so that it is destroyed last: the format manager and the plug-in instance
    // need JUCE's message manager while they exist.
    juce::ScopedJuceInitialiser_GUI gui;
    constexpr int kBlocks = 2000;
    char leaf[PATH_NAME_SIZE];
    short folder = folder_of(KIV_TEST_PLUGIN, leaf);
    t_object* w = jpluginwrapper_new(gensym("VST"), leaf, folder, nullptr, "", 0);
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    juce::OwnedArray<juce::PluginDescription> found;
    for (auto* format : formats.getFormats())
        if (format->getName() == "VST3")
            format->findAllTypesForFile(found, KIV_TEST_PLUGIN);
    juce::String message;
    // An empty scan leaves direct null instead of dereferencing a first description that is not
    // there.
    std::unique_ptr<juce::AudioPluginInstance> direct =
        found.isEmpty() ? nullptr : formats.createPluginInstance(*found[0], 44100, 64, message);
    if (!w || !direct) {
        state.SkipWithError("the test plug-in could not be loaded");
        if (w)
            object_free(w);
        return;
    }
    // Both sides are set to 44,100 Hz and 64 frames before the first block; an instance has to be
    // prepared before processBlock.
    call<void>(w, "setsamplerateandvectorsize", 44100L, 64L);
    direct->prepareToPlay(44100, 64);
    std::vector<float> left(64, 0.1f), right(64, 0.1f);
    float* lanes[2] = {left.data(), right.data()};
    juce::AudioBuffer<float> buffer(2, 64);
    juce::MidiBuffer midi;
    same_run::Figures f;
    for (auto _ : state) {
        f = same_run::in_turns(
            9,
            [&] {
                return same_run::timed([&] {
                    for (int i = 0; i < kBlocks; i++)
                        call<void>(w, "perform", (float**)lanes, 2L, 64L, (t_midieventbuf*)nullptr,
                                   (t_midieventbuf*)nullptr);
                });
            },
            [&] {
                return same_run::timed([&] {
                    for (int i = 0; i < kBlocks; i++) {
                        // processBlock may leave its own output events in the buffer, and those
                        // would otherwise be fed back in with the next block.
                        midi.clear();
                        direct->processBlock(buffer, midi);
                    }
                });
            });
    }
    // A pass covers kBlocks blocks: 0.02 s for 2,000 of them is 10 us a block.
    state.counters["ours_us_per_block"] = f.ours / kBlocks * 1e6;
    state.counters["direct_us_per_block"] = f.reference / kBlocks * 1e6;
    state.counters["time_ratio"] = f.ratio();
    direct.reset();
    object_free(w);
}
BENCHMARK(BM_PerformBlocksOfAPlugin)->Iterations(1)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
