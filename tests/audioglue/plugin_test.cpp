// plugin_test.cpp: "jpluginwrapper" hosting the in-tree VST3 test plug-in
// (testplugin/), made by name and called as an audio external does, with
// an owner that answers the wrapper's questions. The toolkit's hosting runs
// on its message thread, which the fixture makes.

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audioglue/audio_glue_fixture.h"
#include "files/temp_tree.h"
#include "kiv/memory.h"
#include "support/post_capture.h"

namespace {

// The owner's time record, at the positions the wrapper reads.
struct TimeRecord {
    // The highest field the tests set is the 8-byte tempo at 120, which ends exactly at byte 128.
    // A field further on needs a larger array.
    unsigned char bytes[128] = {};
    // Copied bytewise, so the position needs no alignment and the array is not accessed through a
    // pointer to another type.
    void set(int at, double v) { memcpy(bytes + at, &v, 8); }
    void set32(int at, int32_t v) { memcpy(bytes + at, &v, 4); }
};

// The t_object must stay the first member, as the object system handles the owner through a
// t_object pointer. The memory comes from object_alloc, which runs no C++ constructors, so the
// other members are plain pointers to things the fixture or a test owns.
struct PluginOwner {
    t_object ob;
    std::vector<std::pair<long, float>>* changes;
    TimeRecord* time;
    std::atomic<bool>* inside;  // set when the plug-in asks the time in a block
};

void owner_parameterchanged(PluginOwner* x, long index, float value)
{
    if (x->changes)
        x->changes->push_back({index, value});
}

// Hands out the address of the owner's bytes, not a copy, so the TimeRecord must live as long as a
// block may ask for it. Null stands for no time record. The flag is atomic because the block may
// run on another thread than the test that polls it.
void owner_timeupdate(PluginOwner* x, const unsigned char** record)
{
    if (x->inside)
        x->inside->store(true);
    *record = x->time ? x->time->bytes : nullptr;
}

t_class* owner_class()
{
    // The class is built on the first call and kept for the process, so later tests reuse it
    // instead of registering the name again.
    static t_class* c = [] {
        t_class* k = class_new("testpluginowner", nullptr, nullptr, sizeof(PluginOwner), nullptr,
                               0);
        // A_CANT declares no argument types, so these functions must match by hand what the
        // wrapper passes when it calls them.
        class_addmethod(k, (method)owner_parameterchanged, "parameterchanged", A_CANT, 0);
        class_addmethod(k, (method)owner_timeupdate, "timeupdate", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

class Plugins : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner = (PluginOwner*)object_alloc(owner_class());
        owner->changes = &changes;
    }
    void TearDown() override
    {
        // The wrappers go first because they were given the owner and may still call it. This runs
        // before the fixture's members are destroyed, so the toolkit and the changes vector are
        // still there.
        for (t_object* w : wrappers)
            object_free(w);
        object_free(owner);
    }

    // By name, as an external makes it.
    t_object* make(const char* format, const std::string& path = KIV_TEST_PLUGIN)
    {
        char name[PATH_NAME_SIZE];
        short folder = folder_of(path, name);
        jpluginwrapper_initclass();
        // These are variable arguments, which are not converted to the type the callee reads. The
        // casts give each its full width: without (long), the short folder id would be passed as
        // an int.
        auto* w = (t_object*)object_new(gensym("nobox"), gensym("jpluginwrapper"),
                                        gensym(format), (const char*)name, (long)folder,
                                        (t_object*)owner, "", (t_atom_long)0);
        // A refused plug-in gives null and is not listed, so TearDown frees real objects only.
        if (w)
            wrappers.push_back(w);
        return w;
    }

    // First of the members, so it is made before them and destroyed after them. The thread that
    // runs the test becomes the toolkit's message thread.
    juce::ScopedJuceInitialiser_GUI gui;
    PluginOwner* owner = nullptr;
    std::vector<std::pair<long, float>> changes;
    std::vector<t_object*> wrappers;
};

template <typename R, typename... A>
R call(t_object* x, const char* name, A... args)
{
    auto fn = (R(*)(t_object*, A...))(void (*)(void))object_getmethod(x, gensym(name));
    EXPECT_NE(fn, nullptr) << name;
    return fn ? fn(x, args...) : R();
}

// Two channels of samples, with lanes pointing into the object's own vectors. Copying a Block or
// resizing a vector would leave lanes pointing at the wrong storage.
struct Block {
    std::vector<float> left, right;
    float* lanes[2];
    Block(long frames, float value) : left((size_t)frames, value), right((size_t)frames, value)
    {
        lanes[0] = left.data();
        lanes[1] = right.data();
    }
};

// The block is worked on in place: the samples in the lanes are the input, and the output replaces
// them.
void perform(t_object* w, Block& b, long channels, long frames, t_midieventbuf* in = nullptr,
             t_midieventbuf* out = nullptr)
{
    call<void>(w, "perform", (float**)b.lanes, channels, frames, in, out);
}

TEST_F(Plugins, FormatNamesAreFoundIgnoringCase)
{
    EXPECT_NE(make("vst"), nullptr);
    EXPECT_NE(make("VST3"), nullptr);
    // Capturing starts after the two successful makes, so the texts hold what the refused format
    // posts.
    PostCapture posts;
    EXPECT_EQ(make("AudioUnit"), nullptr);
    EXPECT_EQ(posts.texts(), (std::vector<std::string>{"AudioUnit: not a valid plug-in format"}));
}

TEST_F(Plugins, AMissingFileIsNamed)
{
    TempTree tree;
    PostCapture posts;
    EXPECT_EQ(make("VST", tree.path("Nothing.vst3")), nullptr);
    EXPECT_EQ(posts.texts(), (std::vector<std::string>{"Nothing.vst3: plugin file not found"}));
}

TEST_F(Plugins, ABundleOfOnePluginHasNoIdTable)
{
    t_object* w = make("VST");
    ASSERT_NE(w, nullptr);
    // A non-null marker that must not be dereferenced. It shows that the method really writes
    // null, rather than leaving the variable alone.
    t_hashtab* tab = (t_hashtab*)1;
    call<void>(w, "getidtab", &tab);
    EXPECT_EQ(tab, nullptr);
}

TEST_F(Plugins, BlocksAreDoubledOnceThePluginIsPrepared)
{
    t_object* w = make("VST");
    ASSERT_NE(w, nullptr);
    Block before(64, 0.25f);
    perform(w, before, 2, 64);  // not prepared yet: nothing happens
    EXPECT_EQ(before.left, std::vector<float>(64, 0.25f));
    call<void>(w, "setsamplerateandvectorsize", 44100L, 64L);
    struct Case {
        long channels;
        long frames;
    };
    // one channel into the stereo plug-in; counts past the prepared size
    const Case cases[] = {{2, 64}, {1, 64}, {2, 200}, {2, 7}};
    // Each case gets a fresh block of 0.25, since processing overwrites it; the doubling gives
    // 0.5. 200 frames is more than three times the 64 prepared for, so the check over the whole
    // vector fails if the frames past 64 are left out.
    for (const Case& c : cases) {
        Block b(c.frames, 0.25f);
        perform(w, b, c.channels, c.frames);
        EXPECT_EQ(b.left, std::vector<float>((size_t)c.frames, 0.5f)) << c.channels << c.frames;
        // With one channel the right lane is not part of the call, so nothing is expected of it.
        if (c.channels == 2) {
            EXPECT_EQ(b.right, std::vector<float>((size_t)c.frames, 0.5f)) << c.frames;
        }
    }
}

// Copies the first four bytes of each event, so events compare as plain lists and stay valid after
// the buffer is cleared.
std::vector<std::vector<int>> events_of(t_midieventbuf* b)
{
    std::vector<std::vector<int>> out;
    for (long i = 0; i < (long)b->count; i++) {
        const unsigned char* e = midieventbuf_event(b, i);
        out.push_back({e[0], e[1], e[2], e[3]});
    }
    return out;
}

TEST_F(Plugins, MidiGoesInAndComesBack)
{
    t_object* w = make("VST");
    ASSERT_NE(w, nullptr);
    call<void>(w, "setsamplerateandvectorsize", 44100L, 64L);
    t_midieventbuf* in = midieventbuf_new(8);
    t_midieventbuf* out = midieventbuf_new(8);
    midieventbuf_append(in, 0xC0, 5, 77, 0);
    midieventbuf_append(in, 0x90, 60, 100, 0);
    midieventbuf_append(in, 0x80, 60, 0, 0);
    Block b(64, 0);
    perform(w, b, 2, 64, in, out);
    // the program change goes as its two bytes, so its third comes back 0
    EXPECT_EQ(events_of(out), (std::vector<std::vector<int>>{
                                  {0xC0, 5, 0, 0}, {0x90, 60, 100, 0}, {0x80, 60, 0, 0}}));
    // a small buffer takes the first events only
    t_midieventbuf* small = midieventbuf_new(2);
    // Without this the three events of the first block would go in again ahead of the notes. Notes
    // 60 to 64 then go in, and the buffer with room for two keeps 60 and 61.
    midieventbuf_clear(in);
    for (int n = 0; n < 5; n++)
        midieventbuf_append(in, 0x90, (unsigned char)(60 + n), 100, 0);
    perform(w, b, 2, 64, in, small);
    EXPECT_EQ(events_of(small),
              (std::vector<std::vector<int>>{{0x90, 60, 100, 0}, {0x90, 61, 100, 0}}));
    // nothing produced leaves the out buffer as it was
    midieventbuf_clear(in);
    perform(w, b, 2, 64, in, small);
    // The two events are those of the previous block. A caller that reuses an out buffer must
    // clear it between blocks, or it takes old events for new ones.
    EXPECT_EQ(small->count, 2);
    midieventbuf_free(in);
    midieventbuf_free(out);
    midieventbuf_free(small);
}

TEST_F(Plugins, ParametersAreSetNamedAndReported)
{
    t_object* w = make("VST");
    ASSERT_NE(w, nullptr);
    // The index is the parameter's position: "gain" is 0 and "delay" is 1, and an unknown name
    // gives -1.
    EXPECT_EQ(call<long>(w, "getparameterindex", gensym("delay")), 1);
    EXPECT_EQ(call<long>(w, "getparameterindex", gensym("none")), -1);
    const char* name = nullptr;
    call<void>(w, "getparametername", 0L, &name);
    EXPECT_STREQ(name, "gain");
    call<void>(w, "setparameter", 0L, 0.125);
    double value = 0;
    call<void>(w, "getparameter", 0L, &value);
    EXPECT_FLOAT_EQ(value, 0.125);
    // An ASSERT, because back() on an empty vector is undefined. The report has to arrive through
    // owner_parameterchanged before this line, as nothing here waits for it.
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back().first, 0);
    EXPECT_FLOAT_EQ(changes.back().second, 0.125f);
}

TEST_F(Plugins, ABankRoundTripsAndAProgramSaveSaysItKeepsNone)
{
    TempTree tree;
    char leaf[PATH_NAME_SIZE];
    // Only the folder id is used, so the file need not exist yet. The last argument of the preset
    // calls picks the kind: 1 for a bank, 0 for a program.
    short folder = folder_of(tree.path("bank.fxb"), leaf);
    t_object* w = make("VST");
    ASSERT_NE(w, nullptr);
    call<void>(w, "setparameter", 0L, 0.125);
    call<void>(w, "savepresetfile", "bank.fxb", folder, 1L);
    EXPECT_FALSE(read_bytes(tree.path("bank.fxb")).empty());
    // Moves the value away from the saved one, so that reading 0.125 afterwards proves the load
    // restored it.
    call<void>(w, "setparameter", 0L, 0.75);
    call<void>(w, "loadpresetfile", "bank.fxb", folder, 1L);
    double value = 0;
    call<void>(w, "getparameter", 0L, &value);
    EXPECT_FLOAT_EQ(value, 0.125);

    PostCapture posts;
    call<void>(w, "savepresetfile", "program.fxp", folder, 0L);
    // The refused save must not leave even an empty file behind.
    EXPECT_EQ(access(tree.path("program.fxp").c_str(), F_OK), -1);
    EXPECT_EQ(posts.texts(),
              (std::vector<std::string>{
                  "KivTestGain.vst3: the VST plug-in format keeps no program state"}));
}

// Saving over a longer file replaces it whole: no tail of the old file is
// left after the new state.
TEST_F(Plugins, ABankSavedOverALongerFileLeavesNoOldTail)
{
    TempTree tree;
    char leaf[PATH_NAME_SIZE];
    short folder = folder_of(tree.path("fresh.fxb"), leaf);
    t_object* w = make("VST");
    ASSERT_NE(w, nullptr);
    // Saved where no file exists, this is the reference for what the state looks like by itself.
    call<void>(w, "savepresetfile", "fresh.fxb", folder, 1L);
    const auto fresh = read_bytes(tree.path("fresh.fxb"));
    ASSERT_FALSE(fresh.empty());
    {
        FILE* f = fopen(tree.path("bank.fxb").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // 4096 bytes longer than the state, so a save that wrote over the start without truncating
        // would leave that many X bytes and fail the comparison.
        std::string old(fresh.size() + 4096, 'X');
        fwrite(old.data(), 1, old.size(), f);
        fclose(f);
    }
    call<void>(w, "savepresetfile", "bank.fxb", folder, 1L);
    EXPECT_EQ(read_bytes(tree.path("bank.fxb")), fresh);
}

TEST_F(Plugins, ThePlayHeadFollowsTheOwnersTimeRecord)
{
    t_object* w = make("VST");
    ASSERT_NE(w, nullptr);
    call<void>(w, "setsamplerateandvectorsize", 44100L, 64L);
    TimeRecord time;
    // All the fields are filled once and stay filled; the cases change only the flags. A -1 in a
    // report therefore shows that the wrapper withheld a value whose flag is off, not that the
    // value was missing.
    time.set(24, 9.5);    // position in quarter notes
    time.set32(32, 3);    // numerator
    time.set32(40, 4);    // denominator
    time.set(72, 1.5);    // offset within the bar
    time.set(120, 132.0); // tempo
    owner->time = &time;
    struct Case {
        int32_t flags;
        std::vector<float> report;  // tempo, position, numerator, bar start, playing
    };
    // One flag at a time: 2 gives the position and the bar start, 4 the numerator, 8 the tempo and
    // 16 playing. The bar start is derived as position less offset in the bar, 9.5 - 1.5 = 8.0.
    const Case cases[] = {
        {0, {-1, -1, -1, -1, 0}},
        {2, {-1, 9.5f, -1, 8.0f, 0}},
        {4, {-1, -1, 3, -1, 0}},
        {8, {132, -1, -1, -1, 0}},
        {16, {-1, -1, -1, -1, 1}},
    };
    for (const Case& c : cases) {
        time.set32(96, c.flags);
        // Made anew for each case, because the plug-in writes its five answers over the start of
        // the left channel.
        Block b(64, 0);
        b.right[0] = 777.0f;  // the test plug-in's question for its play head
        perform(w, b, 2, 64);
        EXPECT_EQ(std::vector<float>(b.left.begin(), b.left.begin() + 5), c.report) << c.flags;
    }
    // The record is a local of this test, while the wrapper lives until TearDown, so the owner
    // must not keep its address.
    owner->time = nullptr;
}

TEST_F(Plugins, FreeingDuringASlowBlockReturnsAfterIt)
{
    t_object* w = make("VST");
    ASSERT_NE(w, nullptr);
    call<void>(w, "setsamplerateandvectorsize", 44100L, 64L);
    call<void>(w, "setparameter", 1L, 0.2);  // 200 ms a block
    std::atomic<bool> inside{false};
    TimeRecord time;
    owner->time = &time;
    owner->inside = &inside;
    Block b(64, 0.25f);
    b.right[0] = 777.0f;  // the plug-in asks its play head, from within the block
    std::thread audio([&] { perform(w, b, 2, 64); });
    // Waits up to about ten seconds for owner_timeupdate to set the flag from within the block.
    // Only then is the free below sure to start after the block has begun; freeing earlier could
    // miss the overlap under test.
    for (int i = 0; i < 10000 && !inside.load(); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(inside.load());
    // The object is freed by hand next, so it is taken off the list first, or TearDown would free
    // it a second time.
    wrappers.clear();
    object_free(w);
    // Checked before the join on purpose: if object_free returned early, the samples would still
    // be 0.25. Joining first would let the block finish and hide that. The first right sample is
    // left out because it carried the question.
    EXPECT_EQ(std::vector<float>(b.right.begin() + 1, b.right.end()),
              std::vector<float>(63, 0.5f));  // the block was done
    audio.join();
    owner->inside = nullptr;
    owner->time = nullptr;
}

}  // namespace
