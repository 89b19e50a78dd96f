// kivsettings_test.cpp: the application object's settings, scheduler,
// system and quitting messages, the overdrive lock and the version warning.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/kiv_internal.h"
#include "app/prefs_internal.h"
#include "app/standalone.h"
#include "files/locate_internal.h"
#include "kernel/qelem_internal.h"
#include "kernel/sched_internal.h"
#include "kiv/kernel.h"
#include "kiv/preferences.h"
#include "support/patch_fixture.h"
#include "support/queue_drain.h"
#include "support/syslog_capture.h"

namespace {

using Lines = std::vector<std::string>;

// Runs the object initialisation before it reads the binding, because the symbol is only looked at
// afterwards. SetUp calls this for every test, so the initialisation is repeated within one
// process.
t_object* app()
{
    m_obj_init();
    return gensym("kiv")->thing;
}

// The application object with a probe bound to "kivtest_reply", so replies
// land in the patch's log.
class KivSettings : public ::testing::Test {
protected:
    // A failed assertion here ends the set-up before the probe is bound, and the test body is then
    // not run, so the tests can use kiv without checking it for null.
    void SetUp() override
    {
        kiv = app();
        ASSERT_NE(kiv, nullptr);
        gensym("kivtest_reply")->thing = p.probe("out");
    }
    // The symbol outlives the fixture while the probe belongs to the patch member. Clearing the
    // binding keeps a later message from reaching a probe that is gone.
    void TearDown() override { gensym("kivtest_reply")->thing = nullptr; }

    void send(const char* text) { p.send(kiv, text); }
    // The reply of a query sent with the probe's name.
    Lines ask(const char* query)
    {
        // The reply name goes in as the query's last argument, so "getslop" is sent as "getslop
        // kivtest_reply". The tests compare the result with a list of exactly one line, so a reply
        // left in the log by an earlier query would show up as an extra line.
        p.send(kiv, (std::string(query) + " kivtest_reply").c_str());
        return p.take();
    }

    Patch p;
    t_object* kiv = nullptr;
};

// One step of a table: send the setting, ask the query, compare the reply. The rows run in order
// against the same application object, so an expected reply may come from an earlier row.
struct RangeCase {
    const char* set;     // the setting message with its value
    const char* query;
    const char* reply;   // what the query answers afterwards
};

TEST_F(KivSettings, ValuesOutsideTheirRangesLeaveTheSettingAsItWas)
{
    // These settings belong to the process and not to the fixture, so the present values are read
    // first and handed back at the end of the test.
    const double interval = systimer_getinterval();
    const double slop = sched_getslop();
    const t_atom_long poll = sched_getpollthrottle();
    const t_atom_long queue = sched_getqueuethrottle();
    t_atom_long sysq = 0;
    // Used here to read: the throttle comes back through the pointer, and the last part of the
    // test passes it in again with a null pointer.
    sysqelem_setthrottle(-1, &sysq);

    // Each throttle starts at a value of its own. When "setpollthrottle 0" is refused, the reply
    // 11 can only be the value set here and not a default or a neighbour's setting.
    send("interval 10");
    send("setslop 3");
    send("setpollthrottle 11");
    send("setqueuethrottle 12");
    send("setsysqelemthrottle 13");
    send("setdefaultpatcherwidth 600");
    send("setdefaultpatcherheight 400");
    // A refused value must leave the previous one, so order matters: 0.5 and 25 both answer 10,
    // then 20 and 1 are taken, which puts both ends inside the interval's range. For the patcher
    // width 100 is refused and 101 taken, so that limit is exclusive. The event interval is not
    // set beforehand; its first row relies on it being 2, and its last row puts 2 back.
    const RangeCase cases[] = {
        {"interval 0.5", "sendinterval", "out: float 10"},
        {"interval 25", "sendinterval", "out: float 10"},
        {"interval 20", "sendinterval", "out: float 20"},
        {"interval 1", "sendinterval", "out: float 1"},
        {"setslop 0.5", "getslop", "out: float 3"},
        {"setslop 1", "getslop", "out: float 1"},
        {"setpollthrottle 0", "getpollthrottle", "out: int 11"},
        {"setpollthrottle 40", "getpollthrottle", "out: int 40"},
        {"setqueuethrottle -1", "getqueuethrottle", "out: int 12"},
        {"setqueuethrottle 30", "getqueuethrottle", "out: int 30"},
        {"setsysqelemthrottle 0", "getsysqelemthrottle", "out: int 13"},
        {"setsysqelemthrottle 9", "getsysqelemthrottle", "out: int 9"},
        {"seteventinterval 0", "geteventinterval", "out: int 2"},
        {"seteventinterval -3", "geteventinterval", "out: int 2"},
        {"seteventinterval 5", "geteventinterval", "out: int 5"},
        {"seteventinterval 2", "geteventinterval", "out: int 2"},
        {"setdefaultpatcherwidth 100", "getdefaultpatcherwidth", "out: int 600"},
        {"setdefaultpatcherwidth 101", "getdefaultpatcherwidth", "out: int 101"},
        {"setdefaultpatcherheight 100", "getdefaultpatcherheight", "out: int 400"},
        {"setdefaultpatcherheight 250", "getdefaultpatcherheight", "out: int 250"},
    };
    for (const auto& k : cases) {
        send(k.set);
        EXPECT_EQ(ask(k.query), Lines{k.reply}) << k.set;
    }
    // The rate is kept as its interval, so it comes back within rounding.
    const struct {
        const char* set;
        double rate;
    } rates[] = {{"refreshrate 0", 30}, {"refreshrate 60", 60}};
    // The row for 0 expects 30, the same rate the test sends at its end. The reply is parsed as a
    // number here, since comparing the text would fail on the last digits after the conversion to
    // an interval and back.
    for (const auto& r : rates) {
        send(r.set);
        const Lines reply = ask("getrefreshrate");
        // The size has to be checked by an assertion, because the next lines index the first
        // reply.
        ASSERT_EQ(reply.size(), 1u) << r.set;
        // The prefix "out: float " is 11 characters long, which is why the number is cut out from
        // position 11.
        ASSERT_EQ(reply[0].rfind("out: float ", 0), 0u) << reply[0];
        EXPECT_NEAR(std::stod(reply[0].substr(11)), r.rate, 1e-9) << r.set;
    }
    // The last row left the rate at 60, and 1000 / 60 is about 16.667, so the interval is in
    // milliseconds.
    EXPECT_NEAR(kiv_getrefreshinterval(), 16.667, 0.001);
    // Refusing a value is silent: none of the out-of-range messages above may post to the console.
    EXPECT_EQ(p.console(), Lines{});

    // Saved values go back through the direct setters. The refresh rate and the patcher size were
    // not saved and return to fixed values by message.
    systimer_setinterval(interval);
    sched_setslop(nullptr, slop);
    sched_setpollthrottle(poll, nullptr);
    sched_setqueuethrottle(queue, nullptr);
    sysqelem_setthrottle(sysq, nullptr);
    send("refreshrate 30");
    send("setdefaultpatcherwidth 600");
    send("setdefaultpatcherheight 400");
}

// Reading a switch back gives 0 or 1, whatever non-zero number was sent. Settings that have no
// query message in this test are checked through their globals or getters instead.
TEST_F(KivSettings, SwitchesStoreValueNotZeroAndReplyIt)
{
    // The values 7, 3, 2 and 5 all come back as 1. The ratio is no switch and keeps its number, so
    // 1.5 comes back as 1.5.
    const RangeCase cases[] = {
        {"enablerefresh 0", "getenablerefresh", "out: int 0"},
        {"enablerefresh 7", "getenablerefresh", "out: int 1"},
        {"autoboxedit 3", "getautoboxedit", "out: int 1"},
        {"autoboxedit_patching 0", "getautoboxedit_patching", "out: int 0"},
        {"autoboxedit_presentation 2", "getautoboxedit_presentation", "out: int 1"},
        {"selecttextonclick_patching 1", "getselecttextonclick_patching", "out: int 1"},
        {"selecttextonclick_presentation 1", "getselecttextonclick_presentation", "out: int 1"},
        {"setdlgtofilepath 5", "getsetdlgtofilepath", "out: int 1"},
        {"fixwidthratio 1.5", "getfixwidthratio", "out: float 1.5"},
        {"setmirrortoconsole 0", "getmirrortoconsole", "out: int 0"},
    };
    for (const auto& k : cases) {
        send(k.set);
        EXPECT_EQ(ask(k.query), Lines{k.reply}) << k.set;
    }
    // The patcher model reads the ratio through the preferences.
    EXPECT_EQ(preferences_getfloat("fixwidthratio"), 1.5);
    // Neither setting is sent in this test. The test of ignored messages does send
    // "importfontscale 2." and "enablepathcache 0" and expects both to stay at 1, so the two tests
    // can run in either order.
    EXPECT_EQ(ask("getimportfontscale"), Lines{"out: float 1"});
    EXPECT_EQ(ask("getenablepathcache"), Lines{"out: int 1"});

    // Sent as 4 and read as 1, so this switch is reduced to 0 or 1 as well, although it is read
    // from the file search and not by a query.
    send("useslowbutcompletesearching 4");
    EXPECT_EQ(locate_getslowbutcomplete(), 1);
    send("useslowbutcompletesearching 0");
    EXPECT_EQ(locate_getslowbutcomplete(), 0);
    send("disablecfmobjects 0");
    EXPECT_EQ(g_kiv_disablecfmobjects.load(), 0);
    send("disablecfmobjects 1");
    EXPECT_EQ(g_kiv_disablecfmobjects.load(), 1);
    send("db.enable 1");
    EXPECT_TRUE(g_kiv_enabledatabase);
    send("setdefaultscrollbarwidth 17");
    EXPECT_EQ(g_kiv_scrollbarwidth, 17);

    // Puts the switches back for the tests that follow in the same process, since the application
    // object is shared by all of them.
    send("enablerefresh 1");
    send("autoboxedit 0");
    send("autoboxedit_presentation 0");
    send("selecttextonclick_patching 0");
    send("selecttextonclick_presentation 0");
    send("setdlgtofilepath 0");
    send("fixwidthratio 1");
    send("db.enable 0");
    send("setdefaultscrollbarwidth 10");
}

// The preference "Save Dialog Shows File Location" is the switch the save
// dialogs read, whichever of the two sets it.
TEST_F(KivSettings, TheSaveDialogPreferenceAndItsMessageSetOneSwitch)
{
    // The switch is checked in both directions: set as a preference and asked by message, then set
    // by message and read as a preference. It ends at 0 so that later tests find it off.
    ASSERT_EQ(preferences_setchar("savedialogshowsfilelocation", 1), 0);
    EXPECT_EQ(ask("getsetdlgtofilepath"), Lines{"out: int 1"});
    send("setdlgtofilepath 0");
    EXPECT_EQ(preferences_getchar("savedialogshowsfilelocation"), 0);
    send("setdlgtofilepath 1");
    EXPECT_EQ(preferences_getchar("savedialogshowsfilelocation"), 1);
    ASSERT_EQ(preferences_setchar("savedialogshowsfilelocation", 0), 0);
    EXPECT_EQ(ask("getsetdlgtofilepath"), Lines{"out: int 0"});
}

TEST_F(KivSettings, SystemQueriesAnswerWhatStoredPatchersBranchOn)
{
    // The replies are fixed strings and numbers, compared exactly. The prefix test depends on the
    // same answers, since it expects "system macintosh" and "runtime 1" to match.
    EXPECT_EQ(ask("getsystem"), Lines{"out: macintosh"});
    EXPECT_EQ(ask("getarch"), Lines{"out: x64"});
    EXPECT_EQ(ask("getruntime"), Lines{"out: int 1"});
    // The version word is unsigned, but the reply is its signed 16-bit reading, hence the cast. A
    // word of 0x0812 would answer 2066, while one with the top bit set, such as 0x9000, would
    // answer -28672.
    EXPECT_EQ(ask("getversion"), Lines{"out: int " + std::to_string((short)kiv_getversionword())});
}

// The interval serves as the visible effect of a forwarded message. Every row that must not
// forward carries a number different from the current interval, so a wrong forward would change
// the reply.
TEST_F(KivSettings, SystemAndRuntimePrefixesForwardOnlyWhenTheyMatch)
{
    const double interval = systimer_getinterval();
    send("interval 10");
    struct Case {
        const char* message;
        const char* reply;
    };
    // Starting from 10, "windows" does not match and 10 stays; "macintosh" forwards and gives 2.
    // "system macintosh 5" matches but has no message name after the prefix, so 2 stays. Runtime 0
    // does not match, runtime 1 gives 3, and a symbol in place of the runtime number forwards
    // nothing.
    const Case cases[] = {
        {"system windows interval 2", "out: float 10"},
        {"system macintosh interval 2", "out: float 2"},
        {"system macintosh 5", "out: float 2"},
        {"runtime 0 interval 3", "out: float 2"},
        {"runtime 1 interval 3", "out: float 3"},
        {"runtime foo interval 4", "out: float 3"},
    };
    for (const auto& k : cases) {
        send(k.message);
        EXPECT_EQ(ask("sendinterval"), Lines{k.reply}) << k.message;
    }
    systimer_setinterval(interval);
}

TEST_F(KivSettings, AcceptedAndIgnoredMessagesSayNothing)
{
    // The list includes a query that names the probe, "getfloatkivwindow kivtest_reply", and even
    // that one must not send a reply.
    for (const char* message :
         {"v2", "kiv 1 2", "brx foo", "dsp start", "int 3", "stop", "write 1", "start",
          "granularity 2", "flange", "modifiers 1", "enabledspstatus", "portenforce 1",
          "setkivwindowsize 1 2 3 4", "setfinderwindowsize 1 2 3 4", "setkistwindowsize 1 2 3 4",
          "setfloatkivwindow 1", "getfloatkivwindow kivtest_reply", "importfontscale 2.",
          "enablepathcache 0"})
        send(message);
    // Both outlets are checked: the probe's log shows that no reply was sent, the console that no
    // message was reported as an error.
    EXPECT_EQ(p.take(), Lines{});
    EXPECT_EQ(p.console(), Lines{});
    // Accepting a message is not the same as acting on it: the font scale is still 1 after a 2 was
    // sent, and the path cache is still on after a 0.
    EXPECT_EQ(ask("getimportfontscale"), Lines{"out: float 1"});
    EXPECT_EQ(kiv_getenablepathcache(), 1);
}

TEST_F(KivSettings, MirroredPostsReachTheSystemLog)
{
    // The capture has to exist before the first post. The checks search for each line's own text,
    // so other lines in the system log do not matter.
    SyslogCapture log;
    send("setmirrortoconsole 1");
    post("kivtest mirrored line");
    send("setmirrortoconsole 0");
    post("kivtest console only");
    EXPECT_NE(log.text().find("kivtest mirrored line"), std::string::npos) << log.text();
    EXPECT_EQ(log.text().find("kivtest console only"), std::string::npos) << log.text();
}

// ---- overdrive ----

class Overdrive : public KivSettings {
protected:
    // Locks still held after a failed assertion are released first, because the last unlock brings
    // back the state from before the lock. Only then does "preempt 0" fix the final state. The
    // base class comes last, as the message still needs its patch.
    void TearDown() override
    {
        while (g_kiv_lockpreempt)
            kiv_unlockoverdrive(nullptr, 0);
        send("preempt 0");
        KivSettings::TearDown();
    }
    int on() const { return g_kiv_overdrive.load(); }
};

// One message must show in three places: the global flag, the object's attribute and the query's
// reply. The value 3 is stored as 1.
TEST_F(Overdrive, PreemptSetsTheAttributeAndTheSchedulerFlag)
{
    send("preempt 3");
    EXPECT_EQ(on(), 1);
    EXPECT_EQ(object_attr_getchar(kiv, gensym("overdrive")), 1);
    EXPECT_EQ(ask("checkpreempt"), Lines{"out: int 1"});
    send("preempt 0");
    EXPECT_EQ(on(), 0);
    EXPECT_EQ(ask("checkpreempt"), Lines{"out: int 0"});
}

// A lock imposes its state on the user's setting, off over on and then on over off. Both unlocks
// pass 0 yet end at 1 and at 0, so at the last level the argument does not choose the state; the
// remembered setting does.
TEST_F(Overdrive, LockForcesAStateAndTheLastUnlockGivesTheUsersBack)
{
    send("preempt 1");
    kiv_lockoverdrive(nullptr, 0);
    EXPECT_EQ(on(), 0);
    kiv_unlockoverdrive(nullptr, 0);
    EXPECT_EQ(on(), 1);

    send("preempt 0");
    kiv_lockoverdrive(nullptr, 1);
    EXPECT_EQ(on(), 1);
    kiv_unlockoverdrive(nullptr, 0);
    EXPECT_EQ(on(), 0);
}

// The trace as count and state: the first lock gives 1 and on, the second 2 and on, the unlock
// with a flag 1 and off, the next lock 2 and on, the plain unlock 1 and on, and the last unlock 0
// and off.
TEST_F(Overdrive, NestedLevelsFollowTheirRules)
{
    send("preempt 0");
    kiv_lockoverdrive(nullptr, 1);  // count 1, on
    // State 0 with overdrive on and the lock already held becomes 1.
    kiv_lockoverdrive(nullptr, 0);
    EXPECT_EQ(on(), 1);
    EXPECT_EQ(g_kiv_lockpreempt, 2);
    // An inner release with a flag while on turns it off; without, on.
    kiv_unlockoverdrive(nullptr, 1);
    EXPECT_EQ(on(), 0);
    kiv_lockoverdrive(nullptr, 1);
    kiv_unlockoverdrive(nullptr, 0);
    EXPECT_EQ(on(), 1);
    // This release takes the count to 0, so the rule for inner levels no longer applies and the
    // setting from "preempt 0" returns.
    kiv_unlockoverdrive(nullptr, 0);
    EXPECT_EQ(g_kiv_lockpreempt, 0);
    EXPECT_EQ(on(), 0);  // the state before the first lock
}

TEST_F(Overdrive, AnUnlockWithoutALockChangesNothing)
{
    send("preempt 1");
    // As an inner release, a flag of 1 while overdrive is on would turn it off. With no lock held
    // it must change neither the state nor the count, which may not drop below 0.
    kiv_unlockoverdrive(nullptr, 1);
    EXPECT_EQ(g_kiv_lockpreempt, 0);
    EXPECT_EQ(on(), 1);
    // The count is whole again: a lock and its unlock still pair up.
    kiv_lockoverdrive(nullptr, 0);
    EXPECT_EQ(on(), 0);
    kiv_unlockoverdrive(nullptr, 0);
    EXPECT_EQ(on(), 1);
}

TEST_F(Overdrive, LockIsReachedThroughTheMethodTable)
{
    send("preempt 1");
    // The object takes the place of the first argument, which the direct calls leave null, so only
    // the state is passed. It travels as a pointer-sized value, hence the cast.
    object_method(kiv, gensym("lockoverdrive"), (void*)0);
    EXPECT_EQ(on(), 0);
    object_method(kiv, gensym("unlockoverdrive"), (void*)0);
    EXPECT_EQ(on(), 1);
}

// ---- the version warning ----

TEST_F(KivSettings, NewerPatcherGetsTheFiveLineWarningEachTime)
{
    // The major version is read from bits 8 to 11, the minor from bits 4 to 7 and the last part
    // from bits 0 to 3, so a word of 0x0812 reads as 8.1.2.
    const unsigned short word = kiv_getversionword();
    const long ours = (word >> 8) & 0xF;
    // A patcher of the same major version must stay silent; the comparison that follows needs an
    // empty console to start from.
    object_method(kiv, gensym("checkpatcherversion"), (void*)(t_ptr_int)ours);
    EXPECT_EQ(p.console(), Lines{});

    const long newer = ours + 1;
    char second[128];
    snprintf(second, sizeof second,
             "post : version of the software (%ld.%ld.%ld). It's possible that everything", ours,
             (long)((word >> 4) & 0xF), (long)(word & 0xF));
    // The first line names the patcher's major version and the second the running one in full. For
    // a word of 0x0812 these would be 9 and 8.1.2.
    const Lines warning = {
        "post : You are opening a patcher or device created with Kiv " + std::to_string(newer) +
            " in an older",
        second,
        "post : will work just fine, but please be aware that some functionality",
        "post : may not be backward-compatible. The newest version of the software",
        "post : is available from the place where you got this one.",
    };
    object_method(kiv, gensym("checkpatcherversion"), (void*)(t_ptr_int)newer);
    EXPECT_EQ(p.console(), warning);
    // Emptying the console lets the next comparison see the second warning alone. It has to be
    // complete again, so the warning is not limited to once per run.
    p.clear_console();
    object_method(kiv, gensym("checkpatcherversion"), (void*)(t_ptr_int)newer);
    EXPECT_EQ(p.console(), warning);
}

// ---- audio, MIDI and quitting ----

// Logs "name: selector atoms" for what a bound object gets.
struct Recorder {
    // The object header stands first, so the pointer from object_alloc can be used both as a
    // Recorder and as a plain t_object.
    t_object ob;
};

// The methods below are plain functions with no access to the fixture, so they reach the running
// test's list through this pointer. It is null outside a test that uses Bound, and each method
// checks it before writing.
std::vector<std::string>* s_recorded = nullptr;

// The space is added only when there are atoms, so a bare message is logged as "status" and one
// with arguments as "ports 1 2".
void recorder_anything(Recorder*, t_symbol* s, long ac, t_atom* av)
{
    if (s_recorded)
        s_recorded->push_back(s->name + std::string(ac ? " " : "") + Patch::atoms_text(ac, av));
}

// This method receives the flag as an integer and not as an atom list, and logs it in the same
// form as the general method, for example "quit 1".
void recorder_quit(Recorder*, t_atom_long flag)
{
    if (s_recorded)
        s_recorded->push_back("quit " + std::to_string(flag));
}

// The static initialiser registers the class on the first call only, and later tests in the
// process share it.
t_class* recorder_class()
{
    static t_class* c = [] {
        t_class* k = class_new("kivtest_recorder", nullptr, nullptr, sizeof(Recorder), nullptr, 0);
        class_addmethod(k, (method)recorder_quit, "quit", A_LONG, 0);
        class_addmethod(k, (method)recorder_anything, "anything", A_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Adds a recorder that can be bound to any symbol, so a test sees which messages the application
// object passes on and in what order.
class Bound : public KivSettings {
protected:
    void SetUp() override
    {
        KivSettings::SetUp();
        s_recorded = &recorded;
        recorder = (t_object*)object_alloc(recorder_class());
    }
    // The symbols are cleared before the recorder is freed, so none of them is left pointing at a
    // freed object. The list pointer is dropped before the fixture that holds the list goes away.
    void TearDown() override
    {
        for (t_symbol* s : bound)
            s->thing = nullptr;
        object_free(recorder);
        s_recorded = nullptr;
        KivSettings::TearDown();
    }
    // The symbol is remembered as well as bound, since TearDown clears only the names in that
    // list.
    void bind(const char* name)
    {
        gensym(name)->thing = recorder;
        bound.push_back(gensym(name));
    }

    t_object* recorder = nullptr;
    std::vector<t_symbol*> bound;
    Lines recorded;
};

// With something already bound to "dsp", the request goes straight to it as "status" and nothing
// is created.
TEST_F(Bound, DspStatusAsksTheBoundAudioControl)
{
    bind("dsp");
    send("dspstatus");
    EXPECT_EQ(recorded, Lines{"status"});
}

// Stands in for the audio extension: making "cycle~" binds "dsp".
t_object* s_cycle_binds = nullptr;

// The binding is made while the object is being created, so the caller finds "dsp" bound as soon
// as creation returns. The class is looked up by name because no pointer to it is kept.
void* cycle_new(t_symbol*, long, t_atom*)
{
    gensym("dsp")->thing = s_cycle_binds;
    if (s_recorded)
        s_recorded->push_back("made");
    return object_alloc(class_findbyname(gensym("box"), gensym("cycle~")));
}

void cycle_free(t_object*)
{
    if (s_recorded)
        s_recorded->push_back("freed");
}

// With "dsp" unbound, the application object creates a "cycle~" for its side effect, asks the
// newly bound object for its status and then frees the helper. The recorded order of made, status
// and freed checks all three steps.
TEST_F(Bound, DspStatusLoadsTheAudioExtensionWhenNothingIsBound)
{
    // The class stays registered for the rest of the process, so it is registered once, and the
    // test for a process without audio skips itself when it finds it.
    static bool registered = [] {
        t_class* k = class_new("cycle~", (method)cycle_new, (method)cycle_free,
                               sizeof(t_object) + 16, nullptr, A_GIMME, 0);
        return class_register(gensym("box"), k) == 0;
    }();
    ASSERT_TRUE(registered);
    s_cycle_binds = recorder;
    // The constructor sets the binding itself and does not go through bind(), so the name has to
    // be added by hand for TearDown to clear it.
    bound.push_back(gensym("dsp"));
    send("dspstatus");
    EXPECT_EQ(recorded, (Lines{"made", "status", "freed"}));
    EXPECT_EQ(p.console(), Lines{});
}

TEST_F(Bound, MidiForwardsToTheMidiSystemWhenTheFirstAtomIsASymbol)
{
    {
        // The MIDI system holds "#SM" from start-up; without it nothing happens.
        t_object* system = gensym("#SM")->thing;
        // The binding is taken away only for this one message and put back right after. Since the
        // recorder is not bound yet, the effect that could show is a console line, which the last
        // check covers.
        gensym("#SM")->thing = nullptr;
        send("midi ports 1");
        gensym("#SM")->thing = system;
    }
    bind("#SM");
    // The first atom becomes the forwarded message's name. A number cannot be one, so "midi 3
    // ports" is dropped, while "midi ports 1 2" arrives as "ports" with 1 and 2.
    send("midi 3 ports");
    send("midi ports 1 2");
    EXPECT_EQ(recorded, Lines{"ports 1 2"});
    EXPECT_EQ(p.console(), Lines{});
}

TEST_F(Bound, QuitRunsFromTheLowQueueAndQuitNowAtOnce)
{
    // The queue is emptied first so that the count checked after "quit" comes from that message
    // and not from work left by earlier tests.
    drain_queue();
    bind("kivapplication");
    send("quit");
    // Nothing may arrive during the message itself; the quit only waits in the queue until it is
    // drained.
    EXPECT_EQ(recorded, Lines{});
    EXPECT_GT(qelem_queue_count(), 0);
    drain_queue();
    EXPECT_EQ(recorded, Lines{"quit 1"});

    // There is no draining between this message and its check, so the second "quit 1" has to
    // arrive within the call.
    send("quitnow");
    EXPECT_EQ(recorded, (Lines{"quit 1", "quit 1"}));

    // The window layer marks the application as quitting.
    object_attr_setchar(kiv, gensym("quitting"), 0);
    // The global mark is cleared along with the attribute, so later tests in this process do not
    // run against an application that counts as quitting.
    g_kiv_quitting = 0;
}

}  // namespace

namespace {

// Neither a bound "dsp" nor a class that could bind it exists here, and the failed attempt must
// stay silent. That can only be tested while "cycle~" is unregistered, so the test skips itself
// otherwise.
TEST_F(KivSettings, DspStatusWithoutAnAudioEngineDoesNothing)
{
    if (class_findbyname(gensym("box"), gensym("cycle~")))
        GTEST_SKIP() << "an earlier test of this process registered cycle~";
    ASSERT_EQ(gensym("dsp")->thing, nullptr);
    send("dspstatus");
    EXPECT_EQ(p.take(), Lines{});
    EXPECT_EQ(p.console(), Lines{});
}

}  // namespace
