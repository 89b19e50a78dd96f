// devices_test.cpp: the "jaw_typelist" and "jaudiowrapper" classes over the
// toolkit's ALSA type and our "Dummy" type, which offers 48000 and 96000 Hz.

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audioglue/audio_glue_fixture.h"
#include "kiv/memory.h"
#include "support/post_capture.h"

namespace {

// What the device thread reports, and a wait for it with a bound.
struct Blocks {
    // Guards count, frames and offmain, which the device thread writes while the test thread reads
    // them.
    std::mutex lock;
    std::condition_variable changed;
    int count = 0;
    std::vector<int> frames;
    bool offmain = true;
    // Taken when the record is constructed, so a Blocks must be made on the test thread for
    // offmain to mean anything.
    std::thread::id main = std::this_thread::get_id();

    // The count runs from construction and is never reset, so a wait for a number already reached
    // returns at once. It gives false after ten seconds, so a device that never calls back fails
    // the test instead of hanging it.
    bool wait_for(int n)
    {
        std::unique_lock<std::mutex> l(lock);
        return changed.wait_for(l, std::chrono::seconds(10), [&] { return count >= n; });
    }
};
// record_block finds its record here, so this must be set before "start", and the Blocks must
// outlive the running device.
Blocks* s_blocks;

void record_block(t_object*, const float* const*, int, float* const*, int, int frames)
{
    std::lock_guard<std::mutex> l(s_blocks->lock);
    s_blocks->count++;
    s_blocks->frames.push_back(frames);
    if (std::this_thread::get_id() == s_blocks->main)
        s_blocks->offmain = false;
    s_blocks->changed.notify_all();
}

class AudioDevices : public ::testing::Test {
protected:
    // The device types are made on first use, after this.
    static void SetUpTestSuite() { setenv("KIV_AUDIO_DUMMY", "48000 96000", 1); }

    static std::vector<std::string> types()
    {
        jaudiowrapper_initclass();
        t_object* list = (t_object*)object_new(gensym("nobox"), gensym("jaw_typelist"));
        auto gettypes = (void (*)(t_object*, t_symbol***, long*))(void (*)(void))object_getmethod(
            list, gensym("gettypes"));
        t_symbol** names = nullptr;
        long count = 0;
        gettypes(list, &names, &count);
        // The names are copied into strings before the list object is freed, so the result does
        // not depend on the list's lifetime.
        std::vector<std::string> out;
        for (long i = 0; i < count; i++)
            out.push_back(names[i]->name);
        object_free(list);
        return out;
    }
};

// Calls a method of the wrapper as its owner does.
template <typename R, typename... A>
R call(t_object* x, const char* name, A... args)
{
    // The method's signature is built from the argument types exactly as passed, and nothing
    // checks it against the real one. Literals therefore need their suffix: 128L calls with a
    // long, while a plain 128 would call with an int.
    auto fn = (R(*)(t_object*, A...))(void (*)(void))object_getmethod(x, gensym(name));
    EXPECT_NE(fn, nullptr) << name;
    return fn ? fn(x, args...) : R();
}

// Owns the wrapper object for a scope, so a test that leaves early through an ASSERT still frees
// it. x is null when the type is unknown.
struct Wrapper {
    explicit Wrapper(const char* type) : x(jaudiowrapper_make(nullptr, gensym(type))) {}
    ~Wrapper()
    {
        if (x)
            object_free(x);
    }
    t_object* x;
};

std::vector<std::string> device_names(t_object* x, long output)
{
    t_symbol** names = nullptr;
    long count = 0;
    call<void>(x, "getdevicenames", output, &names, &count);
    std::vector<std::string> out;
    for (long i = 0; i < count; i++)
        out.push_back(names[i]->name);
    // The array belongs to the caller and is freed here; the symbols it points to are not.
    sysmem_freeptr(names);
    return out;
}

TEST_F(AudioDevices, TheTypesAreAlsaThenDummy)
{
    // ALSA is listed whether or not the machine has a card.
    EXPECT_EQ(types(), (std::vector<std::string>{"ALSA", "Dummy"}));
}

TEST_F(AudioDevices, AnUnknownTypeMakesNoWrapper)
{
    // Made before the wrapper, so that the line posted during construction is captured.
    PostCapture posts;
    Wrapper w("foo");
    EXPECT_EQ(w.x, nullptr);
    EXPECT_EQ(posts.texts(), (std::vector<std::string>{"unknown audio device type foo"}));
}

TEST_F(AudioDevices, TheEmptySymbolUsesTheFirstType)
{
    Wrapper first(""), alsa("ALSA");
    ASSERT_NE(first.x, nullptr);
    ASSERT_NE(alsa.x, nullptr);
    for (long output : {0L, 1L})
        EXPECT_EQ(device_names(first.x, output), device_names(alsa.x, output)) << output;
}

TEST_F(AudioDevices, TheDummyDeviceReportsItself)
{
    Wrapper w("Dummy");
    ASSERT_NE(w.x, nullptr);
    double rate = 0;
    call<void>(w.x, "getdefaultsamplerate", &rate);
    EXPECT_EQ(rate, 48000.0);  // 44100 is not offered
    double* rates = nullptr;
    long count = 0;
    call<void>(w.x, "getsamplerates", &rates, &count);
    // An ASSERT, because the two reads below index the array.
    ASSERT_EQ(count, 2);
    EXPECT_EQ(rates[0], 48000.0);
    EXPECT_EQ(rates[1], 96000.0);
    sysmem_freeptr(rates);
    // Starts at a value that is no valid index, so the 0 expected below must have been written by
    // the call.
    long index = -1;
    EXPECT_EQ(call<long>(w.x, "getcurrentoutputdeviceindex", &index), 0);
    EXPECT_EQ(index, 0);
    long channels = 0;
    call<void>(w.x, "getnumoutputchannels", &channels);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(device_names(w.x, 1), (std::vector<std::string>{"Dummy"}));
}

TEST_F(AudioDevices, BlocksOfTheVectorSizeComeOnTheDeviceThread)
{
    // Declared outside the wrapper's scope: if the wait below fails, the test returns and the
    // wrapper is freed while the record its callback uses still exists.
    Blocks blocks;
    s_blocks = &blocks;
    {
        Wrapper w("Dummy");
        ASSERT_NE(w.x, nullptr);
        call<void>(w.x, "setvectorsize", 128L);
        call<void>(w.x, "setiocallback", (t_jaudiowrapper_io)record_block);
        call<void>(w.x, "start");
        ASSERT_TRUE(blocks.wait_for(3));
        call<void>(w.x, "stop");
    }
    // The wrapper is gone by now, yet the lock is still taken to read what the device thread
    // wrote.
    std::lock_guard<std::mutex> l(blocks.lock);
    for (int f : blocks.frames)
        EXPECT_EQ(f, 128);
    EXPECT_TRUE(blocks.offmain);
}

TEST_F(AudioDevices, ANewRateReopensARunningDevice)
{
    // Declared before the wrapper, so it is destroyed after it.
    Blocks blocks;
    s_blocks = &blocks;
    Wrapper w("Dummy");
    ASSERT_NE(w.x, nullptr);
    call<void>(w.x, "setsamplerate", 48000L);  // not open yet: stored only
    call<void>(w.x, "setiocallback", (t_jaudiowrapper_io)record_block);
    // Other tests in this process may have opened the dummy device too, so the opens are compared
    // with this starting count rather than with fixed numbers.
    const int before = audio_dummy_opens();
    call<void>(w.x, "start");
    ASSERT_TRUE(blocks.wait_for(1));
    EXPECT_EQ(audio_dummy_opens(), before + 1);
    EXPECT_EQ(audio_dummy_rate(), 48000.0);
    // The rate the device already runs at: the count of opens stays at before + 1. The 96000 below
    // differs, so the device is opened a second time.
    call<void>(w.x, "setsamplerate", 48000L);
    EXPECT_EQ(audio_dummy_opens(), before + 1);
    call<void>(w.x, "setsamplerate", 96000L);
    EXPECT_EQ(audio_dummy_opens(), before + 2);
    EXPECT_EQ(audio_dummy_rate(), 96000.0);
    int seen;
    {
        // Read after the change of rate, so blocks counted before it cannot satisfy the wait
        // below: with 7 seen, the wait needs an eighth.
        std::lock_guard<std::mutex> l(blocks.lock);
        seen = blocks.count;
    }
    EXPECT_TRUE(blocks.wait_for(seen + 1));  // running again
    call<void>(w.x, "stop");
}

}  // namespace
