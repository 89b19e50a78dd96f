// tivra_test.cpp: the audio status object from its bundle, against the
// audio engine stand-in: "cycle~" loads the engine object bound to "dsp",
// and the test sets the engine's state record through the framework's
// accessor, then reads what the object shows and what the engine heard.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <string>
#include <vector>

#include "kiv_audio_state.h"
#include "plugin_fixture.h"

namespace {

using Log = std::vector<std::string>;

// The macro must expand to a string literal, because the path is built by joining adjacent
// literals at compile time.
const char* const k_externals = KIV_PLUGINS_DIR "/../packages/kivaudio/externals";
const char* const k_framework =
    KIV_PLUGINS_DIR "/../Kiv.app/Contents/Frameworks/KivAudioAPI.framework/Contents/Linux/KivAudioAPI.so";

// The engine's state record and the "dsp" binding are shared by the whole process. The fixture
// therefore saves the record before changing it, and puts both back after each test.
class Tivra : public PluginTest {
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        ASSERT_EQ(path_addnamed(PATHLIST_SEARCH, k_externals, 0, 0), 0);
        // RTLD_LOCAL keeps the framework's symbols out of the global scope, so the accessor is
        // looked up through this handle.
        framework = dlopen(k_framework, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(framework, nullptr) << dlerror();
        auto get = (t_kivaudio_getstate_fn)dlsym(framework, "kivaudio_getstate");
        ASSERT_NE(get, nullptr);
        state = get();
        // Copies the record before the engine is loaded and before any field is set, so the copy
        // holds the values from before this test.
        saved = *state;
        // Loading "cycle~" makes the engine object.
        ASSERT_NE(patch.make("cycle~"), nullptr);
        ASSERT_NE(gensym("dsp")->thing, nullptr);
        engine = gensym("dsp")->thing;
        // The current rate 48000 sits at index 1 of its choices, and so does the vector size 128
        // below, which is why both menus are expected to show "set 1".
        state->nsr = 2;
        state->sr_choices[0] = 44100;
        state->sr_choices[1] = 48000;
        state->driver_sr = 48000;
        state->niovs = 3;
        state->iovs_choices[0] = 64;
        state->iovs_choices[1] = 128;
        state->iovs_choices[2] = 256;
        state->driver_iovs = 128;
        // Menu entry 0 is None. A driver without sub-drivers has one entry, while ad_rewire has
        // one for each sub-driver: CoreAudio is 1, ad_rewire A is 2 and ad_rewire B is 3.
        state->ndrivers = 2;
        std::strcpy(state->drivers[0].name, "CoreAudio");
        state->drivers[0].menuindex = 1;
        std::strcpy(state->drivers[1].name, "ad_rewire");
        state->drivers[1].nsub = 2;
        std::strcpy(state->drivers[1].sub[0].name, "A");
        state->drivers[1].sub[0].menuindex = 2;
        std::strcpy(state->drivers[1].sub[1].name, "B");
        state->drivers[1].sub[1].menuindex = 3;
        state->ninputs = 2;
        std::strcpy(state->innames[0], "In1");
        std::strcpy(state->innames[1], "In2");
        // The map holds indexes from 0 and the objects show them from 1, so channel 2 mapped to 0
        // is reported as 1.
        state->inmap[1] = 0;
        // An empty command lets a test tell that the engine heard nothing.
        state->lastcommand[0] = 0;
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp stops early, so state can still be null here.
        if (state) {
            // Keeps the live driver pointer across the restore. The saved copy dates from before
            // the engine was loaded, so its pointer may not belong to the engine that is running
            // now.
            void* driver = state->driver;
            *state = saved;
            state->driver = driver;
            // Binds the engine again, since a test may have cleared "dsp" or bound another object
            // to it.
            gensym("dsp")->thing = engine;
        }
        // Unloading comes after the record is restored, because state points into memory that the
        // framework supplies.
        path_removenamed(0, k_externals);
        if (framework)
            dlclose(framework);
        PluginTest::TearDown();
    }

    // Makes a new object, drops its creation output, sends the inputs and frees it, so each call
    // starts from the engine record alone.
    Log run_on(const char* box, const std::vector<const char*>& inputs)
    {
        t_object* x = patch.make_probed(box);
        EXPECT_NE(x, nullptr) << box;
        if (!x)
            return {};
        patch.take();
        for (const char* m : inputs) {
            // The word reset calls the method directly; other texts go through the patch as
            // ordinary messages.
            if (std::strcmp(m, "reset") == 0)
                object_method(x, gensym("reset"));
            else
                patch.send(x, m);
        }
        Log got = patch.take();
        patch.free(x);
        return got;
    }

    void* framework = nullptr;
    // Supplied by the framework and not owned here; writing through it changes what the objects
    // show.
    t_kivaudio_state* state = nullptr;
    t_kivaudio_state saved = {};
    t_object* engine = nullptr;
};

}  // namespace

TEST_F(Tivra, CreationErrors)
{
    struct {
        const char* box;
        const char* error;
    } cases[] = {
        {"tivra", "tivra: bad/missing arguments"},
        {"tivra 3", "tivra: bad/missing arguments"},
        {"tivra volume", "tivra: bad argument volume"},
        {"tivra option", "tivra: number argument required"},
        {"tivra input x", "tivra: number argument required"},
        {"tivra optionname 1.5", "tivra: number argument required"},
    };
    // Each bad box must give no object and exactly one console line. The text is searched for
    // within the line, so a prefix does no harm.
    for (const auto& c : cases) {
        patch.clear_console();
        EXPECT_EQ(patch.make(c.box), nullptr) << c.box;
        Log console = patch.console();
        ASSERT_EQ(console.size(), 1u) << c.box;
        EXPECT_NE(console[0].find(c.error), std::string::npos) << console[0];
    }
}

TEST_F(Tivra, ShowsTheEngineState)
{
    struct Case {
        const char* box;
        std::vector<const char*> inputs;
        Log expected;
    };
    // The two pairs come out on opposite sides: latency sends element 0 from the left outlet,
    // while info sends element 0 from the right.
    state->latency[0] = 5;
    state->latency[1] = 7;
    state->info[0] = 11;
    state->info[1] = 12;
    // The load is shown in percent as raw times scale: 0.5 * 0.5 * 100 gives 25. The limit of 0.75
    // is shown as 75 in the same way.
    state->cpuraw = 0.5;
    state->cpuscale = 0.5;
    state->driver_inputs = 4;
    state->optimize = 1;
    state->cpulimit = 0.75;
    // Driver and sub-driver together pick the menu entry, and ad_rewire with B has menuindex 3,
    // hence "set 3".
    std::strcpy(state->curdriver, "ad_rewire");
    std::strcpy(state->cursubdriver, "B");
    // A bang shows the current value and reset rebuilds the menu; cpu has no menu, so its reset
    // adds nothing. In the last row, set 3 and set 0 lie outside the two inputs and leave no
    // output.
    const std::vector<Case> cases = {
        {"tivra sr", {"bang"}, {"out1: int 48000", "out0: set 1"}},
        {"tivra sr", {"reset"}, {"out0: clear", "out0: append 44100", "out0: append 48000"}},
        {"tivra iovs", {"bang"}, {"out1: int 128", "out0: set 1"}},
        {"tivra driver", {"bang"}, {"out0: set 3"}},
        {"tivra driver", {"reset"},
         {"out0: clear", "out0: append None", "out0: append CoreAudio", "out0: append ad_rewire A",
          "out0: append ad_rewire B"}},
        {"tivra input 2", {"bang"}, {"out1: int 1", "out0: set 1"}},
        {"tivra input 1", {"reset"}, {"out0: clear", "out0: append Off", "out0: append 1 In1",
                                      "out0: append 2 In2"}},
        {"tivra info", {"bang"}, {"out1: int 11", "out0: int 12"}},
        {"tivra latency", {"bang"}, {"out1: int 7", "out0: int 5"}},
        {"tivra cpu", {"bang", "reset"}, {"out0: int 25"}},
        {"tivra cpulimit", {"bang"}, {"out0: set 75"}},
        {"tivra optimize", {"bang", "reset"}, {"out1: int 1", "out0: set 1", "out0: clear",
                                               "out0: append Off", "out0: append On"}},
        {"tivra numinputs", {"bang"}, {"out1: int 4", "out0: set 4"}},
        {"tivra timecode", {"bang"}, {"out0: 1. 0 0 0 0 0 0"}},
        {"tivra switch", {"int 1", "bang", "update", "int 0", "update"},
         {"out1: int 1", "out0: set 1", "out1: int 0", "out0: set 0"}},
        {"tivra controlfp", {"bang", "int 3", "reset"}, {}},
        {"tivra input 1", {"set 2", "set 3", "set 0"},
         {"out0: clear", "out0: append Off", "out0: append 1 In1", "out0: append 2 In2",
          "out1: int 1", "out0: set 1"}},
    };
    // The time code line may print its first number as "1" or "1.", with or without the word list,
    // so those spellings are made one before comparing.
    for (const Case& c : cases) {
        Log got = run_on(c.box, c.inputs);
        for (std::string& s : got)
            if (s == "out0: list 1. 0 0 0 0 0 0" || s == "out0: list 1 0 0 0 0 0 0" ||
                s == "out0: 1 0 0 0 0 0 0")
                s = "out0: 1. 0 0 0 0 0 0";
        EXPECT_EQ(got, c.expected) << c.box;
    }
    // Without a current driver object the channel maps show nothing.
    void* driver = state->driver;
    state->driver = nullptr;
    EXPECT_EQ(run_on("tivra input 2", {"bang"}), Log({"out1: int 0", "out0: set 0"}));
    // TearDown carries the live driver pointer over, so a null left here would last beyond this
    // test.
    state->driver = driver;
}

TEST_F(Tivra, SendsCommandsToTheEngine)
{
    struct Case {
        const char* box;
        std::vector<const char*> inputs;
        const char* command;  // what the engine heard last ("" nothing)
    };
    // An int picks a menu index, while in1 carries the value itself: for iovs, int 2 sends 256,
    // the third choice, but in1 1000 sends 1000 unchanged. Floats are truncated, so 1.9 picks
    // index 1 and 2.9 picks index 2, which is past the two rates. An index out of range sends
    // nothing.
    const std::vector<Case> cases = {
        {"tivra driver", {"int 0"}, "setdriver \"\" \"\""},
        {"tivra driver", {"int 3"}, "setdriver \"ad_rewire\" \"B\""},
        {"tivra driver", {"int 9"}, ""},
        {"tivra iovs", {"override 1", "int 2"}, "override iovs 256"},
        {"tivra iovs", {"int 2"}, "iovs 256"},
        {"tivra iovs", {"int 3"}, ""},
        {"tivra iovs", {"int -1"}, ""},
        {"tivra iovs", {"in1 1000"}, "iovs 1000"},
        {"tivra sr", {"2.9"}, ""},
        {"tivra sr", {"1.9"}, "sr 48000"},
        {"tivra input 2", {"int 1"}, "inremap 2 1"},
        {"tivra input 2", {"override 1", "in1 2"}, "override inremap 2 2"},
        {"tivra input 2", {"int 3"}, ""},
        {"tivra switch", {"int 1"}, "start"},
        {"tivra takeover", {"int 5"}, "takeover 1"},
        {"tivra cpulimit", {"in1 80"}, "cpulimit 80"},
        {"tivra info", {"int 1", "in1 1"}, ""},
    };
    for (const Case& c : cases) {
        // The record keeps the last command, so without this a row that sends nothing would see
        // the one before it.
        state->lastcommand[0] = 0;
        run_on(c.box, c.inputs);
        EXPECT_STREQ(state->lastcommand, c.command) << c.box;
    }
    // The option commands need the option and its value names.
    state->noptions = 1;
    std::strcpy(state->options[0].name, "Clock");
    state->options[0].nvalues = 2;
    std::strcpy(state->options[0].values[0], "Internal");
    std::strcpy(state->options[0].values[1], "External");
    state->lastcommand[0] = 0;
    EXPECT_EQ(run_on("tivra option 1", {"int 1", "bang", "reset"}),
              Log({"out1: int 1", "out0: set 1", "out0: clear", "out0: append Internal",
                   "out0: append External"}));
    // The option number starts at 1 and the value index at 0, so this sets the first option to
    // External.
    EXPECT_STREQ(state->lastcommand, "setoption 1 1");
    EXPECT_EQ(run_on("tivra optionname 1", {"reset", "bang"}), Log({"out0: clear", "out0: append Clock"}));
    state->lastcommand[0] = 0;
    // With two values the last index is 1, so 2 is refused and no command goes out.
    run_on("tivra option 1", {"int 2"});
    EXPECT_STREQ(state->lastcommand, "");
}

TEST_F(Tivra, WithoutAnEngine)
{
    // Clearing the binding is enough to hide the engine; the object itself lives on, and TearDown
    // binds it again.
    gensym("dsp")->thing = nullptr;
    // Reset still clears the menu but has no entries to add, and the later messages give neither
    // output nor a command.
    EXPECT_EQ(run_on("tivra sr", {"reset", "bang", "int 1", "in1 44100"}), Log({"out0: clear"}));
    EXPECT_EQ(run_on("tivra cpu", {"reset", "bang"}), Log());
    EXPECT_EQ(run_on("tivra input 1", {"set 1", "loadbang"}), Log({"out0: clear"}));
    EXPECT_STREQ(state->lastcommand, "");
    // Something else bound to "dsp" is no engine either.
    gensym("dsp")->thing = patch.probe("imposter");
    EXPECT_EQ(run_on("tivra iovs", {"reset", "bang"}), Log({"out0: clear"}));
}

TEST_F(Tivra, ChainAndStatus)
{
    t_object* a = patch.make("tivra cpu");
    t_object* b = patch.make("tivra sr");
    ASSERT_TRUE(a && b);
    // The symbol holds the address of the head pointer and not an object, so *head can be read
    // again after each change to the chain.
    auto** head = (t_object**)gensym("##tivra_head##")->thing;
    ASSERT_NE(head, nullptr);
    // New objects go in at the front, so b, made last, is the head and a follows it.
    EXPECT_EQ(*head, b);
    EXPECT_EQ(object_method(b, gensym("next")), a);
    // Freeing the head must move it on to the next object, or the chain would start at freed
    // memory.
    patch.free(b);
    EXPECT_EQ(*head, a);
    EXPECT_EQ(Patch::assist(a, 1, 1), "(int) Value Commands");
    EXPECT_EQ(Patch::assist(a, 2, 0), "Sets Menu and Menu Index State");
    patch.clear_console();
    patch.send(engine, "status");
    Log console = patch.console();
    ASSERT_EQ(console.size(), 1u);
    EXPECT_NE(console[0].find("audio off"), std::string::npos) << console[0];
}
