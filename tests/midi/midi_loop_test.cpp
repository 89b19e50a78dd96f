// midi_loop_test.cpp: the MIDI system with the loopback driver alone: two
// port pairs, the objects on both ends, the ring under load, bad input and
// the driver's settings file.

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kernel/sched_internal.h"
#include "kiv/atoms.h"
#include "kiv/attributes.h"
#include "kiv/classes.h"
#include "kiv/object_attributes.h"
#include "kiv/dispatch.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/midi.h"
#include "kiv/paths.h"
#include "kiv/preferences.h"
#include "kiv/symbols.h"
#include "midi/midi_internal.h"
#include "support/bundle_host.h"
#include "support/patch_fixture.h"

namespace {

// Exercises the MIDI system from end to end over a loopback driver that is loaded once and shared
// by the tests. Bytes enter as an inject message to the driver or go straight into the ring with
// sysmidi_enqbigpacket, and drain then takes the packets out and hands them to the objects. Output
// is read from the lines the driver posts to the console, and what objects send out from the
// probes that p.take empties. Ports, abbreviations and settings are global, so the fixture empties
// the ring, renumbers the ports and enables them before each test.
t_object* s_driver = nullptr;

// Loads kivloop alone, once, with two pairs; "" or why it could not.
const char* load_loopback()
{
    // The lambda runs on the first call alone. A failure is kept as well, so later tests report
    // the same reason without another attempt.
    static const char* why = []() -> const char* {
        if (!binary_serves_as_libkiv())
            return "this binary cannot host the loopback bundle";
        // Set before the driver is loaded, and over any value already in the environment, as the
        // tests count on exactly two pairs.
        setenv("KIV_MIDI_LOOPBACK", "2", 1);
        short path = 0;
        char name[PATH_NAME_SIZE];
        if (path_frompathname(KIV_TEST_APP_DIR "/mididrivers", &path, name))
            return "no mididrivers folder";
        if (!sysmidi_trydriver("kivloop.kvo", path))
            return "the loopback driver was not accepted";
        sysmidi_loaded(path);
        // No other driver has been loaded, so the one at index 0 is the loopback driver.
        s_driver = (t_object*)linklist_getindex(sysmidi_instance()->drivers, 0);
        return "";
    }();
    return why;
}

void sm(const char* selector, std::vector<t_atom> args = {})
{
    // The receiver is whatever object is bound to #SM, the same name that the lines of the
    // settings file address.
    typedmess(gensym("#SM")->thing, gensym(selector), (short)args.size(), args.data());
}

t_atom sym(const char* s)
{
    t_atom a;
    atom_setsym(&a, gensym(s));
    return a;
}

t_atom num(t_atom_long n)
{
    t_atom a;
    atom_setlong(&a, n);
    return a;
}

// Feeds bytes to an input as the device would.
void inject(const char* port, const std::vector<int>& bytes)
{
    // The driver message carries the driver's own selector, the port's name and one atom per byte:
    // {0x92, 61, 90} for loopB becomes "driver inject loopB 146 61 90".
    std::vector<t_atom> args = {sym("inject"), sym(port)};
    for (int b : bytes)
        args.push_back(num(b));
    sm("driver", args);
}

// Takes every packet out of the ring and distributes it, as the poll does.
void drain()
{
    t_midiport* port = nullptr;
    unsigned char* bytes = nullptr;
    double stamp = 0;
    long length = 0;
    // A nonzero result means the ring is empty.
    while (sysmidi_rcvpacket(&port, &bytes, &stamp, &length) == 0)
        sched_midipacket_scheduler(port, bytes, length, nullptr, stamp);
}

std::vector<std::string> posts(const Patch& p)
{
    std::vector<std::string> out;
    for (const auto& line : p.console())
        if (line.rfind("post", 0) == 0)
            out.push_back(line.substr(line.find(": ") + 2));
    return out;
}

// The lines of one probe group, in order; receivers of one channel hear
// a message in an order of the channel's own.
std::vector<std::string> only(const std::vector<std::string>& log, const std::string& prefix)
{
    std::vector<std::string> out;
    // The character after the prefix has to be the outlet's digit, so the prefix "s" takes "s0:
    // int 60" but not "sx0: int 60".
    for (const auto& s : log)
        if (s.rfind(prefix, 0) == 0 && isdigit((unsigned char)s[prefix.size()]))
            out.push_back(s);
    return out;
}

class Loop : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* why = load_loopback();
        // A fatal failure in SetUp keeps the test body from running, so the bodies can count on
        // the driver and s_driver.
        ASSERT_STREQ(why, "");
        // Packets left over from an earlier test would otherwise reach the objects of this one.
        drain();
        sm("autosetup");
        for (t_atom_long i = 0; i < 2; i++) {
            // PortenableWithOneTurnsOffTheOutput, for one, leaves a port disabled, so both
            // directions are switched on again.
            sysmidi_indextoport(i, 1)->enabled = 1;
            sysmidi_indextoport(i, 0)->enabled = 1;
        }
    }
};

TEST_F(Loop, AutosetupNumbersThePairsAndMidioutListsThem)
{
    Patch p;
    t_object* out = p.make("midiout");
    ASSERT_NE(out, nullptr);
    p.clear_console();
    p.send(out, "info");
    // The last figure of each line is the port's channel offset: 0 for a, 16 for b.
    const std::vector<std::string> expected = {
        "input ports",  " 1 -- loopA (kivloop) a 0 1 0", " 2 -- loopB (kivloop) b 1 3 16",
        "output ports", " 1 -- loopA (kivloop) a 0 2 0", " 2 -- loopB (kivloop) b 1 4 16",
    };
    EXPECT_EQ(posts(p), expected);
    // Two ports of 16 channels each.
    EXPECT_EQ(sysmidi_inchans(), 32);
    EXPECT_EQ(sysmidi_outchans(), 32);
}

TEST_F(Loop, ANoteSentComesBackOnTheLoopedInput)
{
    Patch p;
    t_object* note = p.make("noteout");
    t_object* in = p.make_probed("notein");
    ASSERT_NE(note, nullptr);
    ASSERT_NE(in, nullptr);
    p.clear_console();
    // Goes to the velocity inlet, where it is clamped to 127 and sends nothing by itself; the
    // pitch in the left inlet sends the note.
    p.send(note, "200", 1);
    p.send(note, "60");
    // The length comes first, then the bytes: 144 is a note-on for channel 1.
    EXPECT_EQ(posts(p), std::vector<std::string>{"kivloop: loopA 3 144 60 127"});
    drain();
    // The outlets fire from right to left, channel, velocity and then pitch, so the order of the
    // lines matters here.
    EXPECT_EQ(p.take(), (std::vector<std::string>{"out2: int 1", "out1: int 127", "out0: int 60"}));
}

TEST_F(Loop, ChannelsCountAcrossPortsAndFilter)
{
    Patch p;
    t_object* all = p.make_probed("notein", "all");
    // Names channel 3 within port b, while "notein 19" below names the same channel counted across
    // the ports, 16 + 3.
    t_object* b3 = p.make_probed("notein b 3", "b3");
    t_object* c19 = p.make_probed("notein 19", "c19");
    ASSERT_TRUE(all && b3 && c19);
    inject("loopB", {0x92, 61, 90});  // channel 3 of the port at offset 16
    inject("loopB", {0x91, 62, 91});  // channel 2: only the unfiltered one
    drain();
    std::vector<std::string> log = p.take();
    // The unfiltered object has a third outlet for the channel, which includes the port's offset:
    // 0x91 is channel 2 of loopB and comes out as 18.
    EXPECT_EQ(only(log, "all"), (std::vector<std::string>{"all2: int 19", "all1: int 90", "all0: int 61",
                                                          "all2: int 18", "all1: int 91", "all0: int 62"}));
    // A label is the prefix followed by the outlet, so "b31" is outlet 1 of the probe "b3".
    EXPECT_EQ(only(log, "b3"), (std::vector<std::string>{"b31: int 90", "b30: int 61"}));
    EXPECT_EQ(only(log, "c19"), (std::vector<std::string>{"c191: int 90", "c190: int 61"}));
}

TEST_F(Loop, ASystemExclusiveArrivesWholeAndAClockByteApart)
{
    Patch p;
    t_object* sx = p.make("sysexin");
    t_object* rt = p.make("rtin");
    ASSERT_TRUE(sx && rt);
    p.probe_outlets(sx, "sx");
    p.probe_outlets(rt, "rt");
    std::vector<int> bytes = {0xF0};
    for (int i = 0; i < 598; i++) {
        // The remainder keeps the data below 128; a higher value would be a status byte and end
        // the message. With 0xF0 and 0xF7 the message has 600 bytes, more than one packet can
        // hold, so it has to cross the ring in pieces.
        bytes.push_back(i % 128);
        // Lands after the data byte for i = 300, in the middle of the message, where a real-time
        // byte is allowed.
        if (i == 300)
            bytes.push_back(0xF8);
    }
    bytes.push_back(0xF7);
    inject("loopA", bytes);
    drain();
    std::vector<std::string> got = p.take();
    std::vector<std::string> want;
    for (int b : bytes)
        want.push_back(b == 0xF8 ? "rt0: int 248" : "sx0: int " + std::to_string(b));
    // The clock byte was sent when it came, between two pieces.
    std::vector<std::string> sysex, clock;
    // The two streams are compared apart, so the test does not fix the exact place of the clock
    // byte among the pieces.
    for (const auto& s : got)
        (s.rfind("rt", 0) == 0 ? clock : sysex).push_back(s);
    std::vector<std::string> wantsysex;
    for (const auto& s : want)
        if (s.rfind("rt", 0) != 0)
            wantsysex.push_back(s);
    EXPECT_EQ(sysex, wantsysex);
    EXPECT_EQ(clock, std::vector<std::string>{"rt0: int 248"});
}

struct BadInput {
    const char* what;
    // An empty list stands for the long case, which the loop builds itself: 0xF0, then 100000 data
    // bytes and no 0xF7.
    std::vector<int> bytes;
};

TEST_F(Loop, BadInputIsDroppedAndWhatFollowsArrivesWhole)
{
    const BadInput cases[] = {
        {"stray data bytes", {1, 2, 3}},
        {"a truncated note", {0x90, 60}},
        {"a truncated note before a status", {0x90, 60, 0xB0}},
        {"an unended system exclusive", {}},
    };
    // The driver stays loaded from one case to the next, so a half-read message left by one could
    // still affect the next.
    for (const auto& c : cases) {
        Patch p;
        t_object* in = p.make_probed("notein");
        ASSERT_NE(in, nullptr);
        std::vector<int> bytes = c.bytes;
        if (bytes.empty()) {
            bytes.push_back(0xF0);
            bytes.insert(bytes.end(), 100000, 5);
        }
        inject("loopA", bytes);
        drain();
        // Whatever the bad bytes produced is thrown away; the check is on the complete note after
        // them.
        p.take();
        // A new status byte has to end whatever was unfinished. The release velocity 33 does not
        // come through: notein reports a note-off as velocity 0.
        inject("loopA", {0x80, 64, 33});
        drain();
        EXPECT_EQ(p.take(), (std::vector<std::string>{"out2: int 1", "out1: int 0", "out0: int 64"})) << c.what;
    }
}

TEST_F(Loop, ForgedInputMessagesDoNothing)
{
    Patch p;
    t_object* in = p.make_probed("notein");
    t_object* raw = p.make_probed("midiin", "raw");
    t_object* s = p.make("s ##stdin_notein##");
    ASSERT_TRUE(in && raw && s);
    p.send(s, "input 60 100 1");
    p.send(in, "input 60 100 1");
    // A zeroed object that is not a port, put where the input message carries its port.
    t_object fake{};
    t_atom forged[4];
    // The values are those of an ordinary note, so the object in the first atom is what marks the
    // message as forged.
    atom_setobj(forged, &fake);
    atom_setlong(forged + 1, 60);
    atom_setlong(forged + 2, 100);
    atom_setlong(forged + 3, 1);
    p.send(in, gensym("input"), 4, forged);
    atom_setobj(forged, sysmidi_indextoport(0, 1));
    atom_setobj(forged + 1, &fake);  // a port, but not one of the distribution's blocks
    p.send(raw, gensym("input"), 3, forged);
    // One check covers all four messages, since p.take holds the output of both probed objects.
    EXPECT_TRUE(p.take().empty());
}

TEST_F(Loop, ChannelMessagesOfEveryKindReachTheirObjects)
{
    Patch p;
    t_object* ctl7 = p.make_probed("ctlin 7", "ctl");
    // Controller 0 is asked for as 128, here on channel 1.
    t_object* ctl0 = p.make_probed("ctlin 128 1", "zero");
    t_object* pgm = p.make_probed("pgmin", "pgm");
    t_object* bend = p.make_probed("bendin", "bend");
    ASSERT_TRUE(ctl7 && ctl0 && pgm && bend);
    // One status byte serves three pairs: 7 with 99, 8 with 1 and 0 with 55. No object here
    // listens to controller 8, so its pair leaves no line.
    inject("loopA", {0xB0, 7, 99, 8, 1, 0, 55});  // running status: controllers 7, 8 and 0
    // Programs count from 1 at the outlet, so the byte 0 comes out as 1.
    inject("loopA", {0xC0, 0});
    // Of the two data bytes bendin reports the high one, 70, and leaves out the 5.
    inject("loopA", {0xE0, 5, 70});
    drain();
    EXPECT_EQ(p.take(), (std::vector<std::string>{"ctl1: int 1", "ctl0: int 99", "zero0: int 55",
                                                  "pgm1: int 1", "pgm0: int 1", "bend1: int 1",
                                                  "bend0: int 70"}));
}

TEST_F(Loop, OutputsClampAndFollowTheirChannel)
{
    Patch p;
    t_object* pgm = p.make("pgmout");
    t_object* note = p.make("noteout 17");
    t_object* raw = p.make("midiout b");
    ASSERT_TRUE(pgm && note && raw);
    p.clear_console();
    // Program 1 is sent as the byte 0, and program 0 is clamped to that same byte, so both give
    // the same line.
    p.send(pgm, "1");
    p.send(pgm, "0");
    // Channel 17 is channel 1 of loopB, so the status stays 144. The pitch is clamped to 0, and
    // the velocity is 0 as none was set.
    p.send(note, "-5");
    // midiout sends a list one byte at a time, and the float 64.5 is left out rather than rounded.
    p.send(raw, "144 60 64.5");
    EXPECT_EQ(posts(p), (std::vector<std::string>{"kivloop: loopA 2 192 0", "kivloop: loopA 2 192 0",
                                                  "kivloop: loopB 3 144 0 0", "kivloop: loopB 1 144",
                                                  "kivloop: loopB 1 60"}));
}

TEST_F(Loop, PortsParseByNameThenByAbbreviation)
{
    short abbrev = 0, found = 0;
    EXPECT_EQ(sysmidi_parseport(gensym("b"), 1, &abbrev, &found), sysmidi_indextoid(1, 1));
    // Abbreviations are numbers counted from 1 for a, so b is 2.
    EXPECT_EQ(abbrev, 2);
    EXPECT_EQ(found, 1);
    // An unknown name still yields a usable id, that of the first port; found is what tells it
    // from a match.
    EXPECT_EQ(sysmidi_parseport(gensym("nothing"), 1, &abbrev, &found), sysmidi_indextoid(0, 1));
    EXPECT_EQ(found, 0);
    // Channels 17 to 32 belong to the second port, so 20 is its fourth.
    EXPECT_EQ(sysmidi_chantoid(20, 1), sysmidi_indextoid(1, 1));
}

TEST_F(Loop, PortenableWithOneTurnsOffTheOutput)
{
    // The second argument is the new state and the third the direction, 0 for input and 1 for
    // output. That is the reverse of the flag of sysmidi_nametoport, where 1 means input.
    sm("portenable", {sym("loopB"), num(0), num(1)});
    EXPECT_EQ(sysmidi_nametoport(gensym("loopB"), 0)->enabled, 0);
    EXPECT_EQ(sysmidi_nametoport(gensym("loopB"), 1)->enabled, 1);
}

TEST_F(Loop, TheContextMenuMarksTheCurrentChoice)
{
    Patch p;
    t_object* in = p.make("notein");
    ASSERT_NE(in, nullptr);
    long count = 0;
    t_symbol** items = nullptr;
    // The array is allocated for the caller, who frees it with sysmem_freeptr; the names are
    // symbols and are not freed.
    object_method(in, gensym("objectspecific_enumerate"), &count, &items);
    ASSERT_EQ(count, 5);
    // The "!" in front marks the current choice, which is all devices until a port is picked.
    EXPECT_STREQ(items[1]->name, "!All Devices by Channel");
    EXPECT_STREQ(items[3]->name, "loopA");
    sysmem_freeptr(items);
    // The number is the item's index in the list just read, where loopA is at 3.
    object_method(in, gensym("objectspecific_itemchosen"), (void*)3);
    object_method(in, gensym("objectspecific_enumerate"), &count, &items);
    EXPECT_STREQ(items[3]->name, "!loopA");
    sysmem_freeptr(items);
}

TEST_F(Loop, ThePacketEndingOnTheWrapLimitSendsTheWriterHome)
{
    t_sysmidi* x = sysmidi_instance();
    sysmidi_critical_enter();
    // Equal positions mean an empty ring. This start makes a header and 3 bytes end exactly on
    // kMidiRingWrap, neither short of it nor past it.
    x->qread = x->qwrite = kMidiRingWrap - (kMidiPacketHeader + 3);
    sysmidi_critical_exit();
    const unsigned char note[] = {0x90, 1, 2};
    sysmidi_enqbigpacket(sysmidi_indextoport(0, 1), note, 3, 1, 0);
    // Reaching the limit exactly already counts as the end, so the next packet would start at 0.
    EXPECT_EQ(x->qwrite, 0);
    t_midiport* port = nullptr;
    unsigned char* bytes = nullptr;
    double stamp = -1;
    long length = 0;
    ASSERT_EQ(sysmidi_rcvpacket(&port, &bytes, &stamp, &length), 0);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(memcmp(bytes, note, 3), 0);
    // The reader has to wrap by the same rule as the writer, or it would look for the next packet
    // where none was put.
    EXPECT_EQ(x->qread, 0);
    // With both positions at 0 the ring reads as empty again.
    EXPECT_EQ(sysmidi_rcvpacket(&port, &bytes, &stamp, &length), -1);
}

TEST_F(Loop, APacketLongerThanTheSlackIsDroppedAndCounted)
{
    std::vector<unsigned char> big(400, 1);
    t_atom_long before = sysmidi_droppedcount();
    sysmidi_enqbigpacket(sysmidi_indextoport(0, 1), big.data(), (t_atom_long)big.size(), 1, 0);
    // The packet is refused whole and counted once, and the read below shows that no part of it
    // entered the ring.
    EXPECT_EQ(sysmidi_droppedcount(), before + 1);
    t_midiport* port = nullptr;
    unsigned char* bytes = nullptr;
    double stamp = 0;
    long length = 0;
    EXPECT_EQ(sysmidi_rcvpacket(&port, &bytes, &stamp, &length), -1);
}

// Atomic, because the wake may come from the thread that queues the packet rather than from the
// test's own.
std::atomic<int> g_tick_wakes{0};

void count_tick_wake() { g_tick_wakes.fetch_add(1); }

// A packet a driver thread puts in the ring while the main thread's tick
// sleeps wakes it, with a poll to make at once; the poll that takes the
// packets leaves nothing more of them to poll for.
TEST_F(Loop, APacketWakesTheSleepingTickToPoll)
{
    const double period = 2.0;
    sched_setmainwake(count_tick_wake);
    g_tick_wakes.store(0);
    // The tick has to be asleep before the packet arrives, or there would be no wake to count.
    ASSERT_EQ(sched_main_sleep(sched_main_nextdue(period), period), 1);
    t_midiport* in = sysmidi_indextoport(0, 1);
    std::thread driver([in] {
        const unsigned char note[3] = {0x90, 60, 100};
        sysmidi_enqbigpacket(in, note, 3, 1, 0.0);
    });
    // The join comes before the count is read, so the packet and its wake are complete by then.
    driver.join();
    EXPECT_EQ(g_tick_wakes.load(), 1);
    EXPECT_EQ(sched_main_asleep(), 0);
    EXPECT_EQ(sched_polling_continues(), 1);
    sched_poll(1);
    EXPECT_EQ(sched_polling_continues(), 0);
    // The wake function is global; left in place, it would go on counting in later tests.
    sched_setmainwake(nullptr);
    sched_mainticked();
    drain();
}

TEST_F(Loop, ADriverThreadFillsTheRingWhileTheSchedulerDrains)
{
    constexpr uint32_t kPackets = 200000;
    t_midiport* in = sysmidi_indextoport(0, 1);
    // The count of dropped packets runs on through the whole process, so only its growth from here
    // means anything.
    t_atom_long before = sysmidi_droppedcount();
    std::thread driver([in] {
        for (uint32_t i = 0; i < kPackets; i++) {
            unsigned char bytes[4];
            // Each packet carries its own number, which lets the reader check both order and loss.
            memcpy(bytes, &i, 4);
            sysmidi_enqbigpacket(in, bytes, 4, 0, 1.0);
        }
    });
    uint32_t received = 0;
    // Starts below the first number, so that packet 0 passes the order check; the signed 64-bit
    // type makes room for -1.
    int64_t last = -1;
    bool ordered = true;
    auto take = [&] {
        t_midiport* port = nullptr;
        unsigned char* bytes = nullptr;
        double stamp = 0;
        long length = 0;
        while (sysmidi_rcvpacket(&port, &bytes, &stamp, &length) == 0) {
            uint32_t i = 0;
            memcpy(&i, bytes, 4);
            // Later than the last one is enough, not exactly one more, as dropped packets leave
            // gaps in the numbers.
            ordered = ordered && (int64_t)i > last && length == 4 && port == in && stamp == 1.0;
            last = i;
            received++;
        }
    };
    // Ends once the last packet has been seen or all are accounted for. The second condition is
    // needed when the final packets are dropped: 199990 received and 10 dropped also make 200000.
    while (last + 1 < kPackets && received + (sysmidi_droppedcount() - before) < kPackets)
        take();
    driver.join();
    // Nothing is written after the join, so this pass empties the ring.
    take();
    EXPECT_TRUE(ordered);
    // A full ring may cost packets, but each one has to be either received or counted as dropped.
    EXPECT_EQ(received + (uint32_t)(sysmidi_droppedcount() - before), kPackets);
}

std::string prefs_file()
{
    short folder = 0;
    t_fsref ref;
    // A failure of either call, or a folder without a path, gives "", which the test asserts
    // against before it uses the file.
    if (preferences_path("", 1, &folder) || path_tofsref(folder, "", &ref) || !ref.r_path)
        return "";
    return std::string(ref.r_path) + "/midi@kivloop.txt";
}

std::vector<std::string> file_lines(const std::string& path)
{
    // A file that can't be opened gives no lines, and the count of lines then fails the test.
    std::ifstream in(path);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

TEST_F(Loop, TheSettingsFileKeepsEveryPortAndRunsOnlyItsOwnLines)
{
    std::string path = prefs_file();
    ASSERT_FALSE(path.empty());
    sysmidi_savedriverprefs(s_driver, sysmidi_instance());
    std::vector<std::string> lines = file_lines(path);
    // One line for the driver and three for each of the four ports: 1 + 4 * 3 = 13.
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[0], "kiv midi driverselect \"\";");
    EXPECT_EQ(lines[1], "#SM portabbrev innum loopA 1;");
    EXPECT_EQ(lines[3], "#SM portenable loopA 1 0;");
    EXPECT_EQ(lines[12], "#SM portenable loopB 1 1;");
    {
        std::ofstream out(path, std::ios::app);
        // The first line is valid and stands after the saved one for the same port, so it wins.
        // The second is no line of the driver's settings, and the third has a float where the
        // number must be whole.
        out << "#SM portenable loopB 0 0;\nkiv quit;\n#SM portabbrev innum loopA 1.5;\n";
    }
    Patch p;
    sysmidi_restoreprefs(sysmidi_instance(), s_driver);
    EXPECT_EQ(sysmidi_nametoport(gensym("loopB"), 1)->enabled, 0);
    // The rejected 1.5 must not be cut down to a number; the saved line had already set 1.
    EXPECT_EQ(sysmidi_nametoport(gensym("loopA"), 1)->abbrev, 1);
    EXPECT_EQ(sysmidi_nametoport(gensym("loopB"), 0)->enabled, 1);
    int skipped = 0;
    // A true comparison adds 1, so this counts the lines that report something skipped.
    for (const auto& line : p.console())
        skipped += line.find("skipped") != std::string::npos;
    // The driverselect line addresses kiv too, as "kiv quit" does, but is not among the skipped.
    EXPECT_EQ(skipped, 2);
}

TEST_F(Loop, PortNamesWithPunctuationRoundTripThroughTheFile)
{
    // Each name holds something that plain message text would treat as syntax: the end of a
    // message, a comma, an argument to replace, or a run of blanks.
    const char* names[] = {"semi;colon", "com,ma", "dollar $1 sign", "two  blanks"};
    std::vector<t_midiport*> ports;
    // These are inputs made without MIDIPORT_ENABLED, so the file records them as disabled.
    for (const char* n : names)
        ports.push_back(sysmidi_createport(sysmidi_uniqueid(), 9, gensym(n), s_driver, 1, MIDIPORT_SAVED));
    for (size_t i = 0; i < ports.size(); i++)
        ports[i]->offset = (short)(16 * (i + 3));
    sysmidi_savedriverprefs(s_driver, sysmidi_instance());
    for (t_midiport* port : ports) {
        // Both settings are changed after the save, so the checks can pass only if the file's
        // lines find their ports again.
        port->offset = 0;
        port->enabled = 1;
    }
    Patch p;
    sysmidi_restoreprefs(sysmidi_instance(), s_driver);
    for (size_t i = 0; i < ports.size(); i++) {
        EXPECT_EQ(ports[i]->offset, 16 * (i + 3)) << names[i];
        EXPECT_EQ(ports[i]->enabled, 0) << names[i];
    }
    for (t_midiport* port : ports)
        port->deletemark = 1;
    // The loopback driver agrees only for its own pairs; these go directly.
    sysmidi_deletemarked(1);
    // The pairs' own two inputs are all that is left, as the tests that follow expect.
    EXPECT_EQ(sysmidi_numinports(), 2);
    for (t_midiport* port : ports)
        EXPECT_FALSE(sysmidi_portislive(port));
}

TEST_F(Loop, ConvertersParseAndFormatBytes)
{
    Patch p;
    t_object* parse = p.make_probed("midiparse");
    t_object* format = p.make_probed("midiformat", "f");
    t_object* strip = p.make_probed("stripnote", "s");
    ASSERT_TRUE(parse && format && strip);
    // The clock byte 248 between the notes must not disturb running status: 64 and 0 still count
    // as a second note on channel 1.
    for (const char* b : {"144", "60", "100", "248", "64", "0"})
        p.send(parse, b);
    // Inlet 5 is pitch bend, given as one value from 0 to 127. The middle, 64, is sent as the
    // bytes 0 and 64, and 127 as 126 and 127.
    p.send(format, "64", 5);
    p.send(format, "127", 5);
    // Velocity 0 is stored first, so the first 60 is a note-off and is held back; with 90 the same
    // pitch passes.
    p.send(strip, "0", 1);
    p.send(strip, "60");
    p.send(strip, "90", 1);
    p.send(strip, "60");
    EXPECT_EQ(p.take(), (std::vector<std::string>{
                            "out6: int 1", "out0: list 60 100", "out6: int 1", "out0: list 64 0",
                            "f0: int 224", "f0: int 0", "f0: int 64", "f0: int 224", "f0: int 126",
                            "f0: int 127", "s1: int 90", "s0: int 60"}));
}

// ---- the host's plug-in interface ----

// Stands in for the interface an outside audio engine puts in the patchers
// it hosts: it hands out the ports it chose.
struct PlugInterface {
    // Kept first, so a pointer to the struct is also one to its t_object.
    t_object ob;
    // Read as an attribute: with 1 the objects take the ports below, with 0 they behave as if
    // there were no interface.
    t_atom_long plugcontext;
    t_midiport* in;
    t_midiport* out;
};

void* plug_inport(PlugInterface* x) { return x->in; }
void* plug_outport(PlugInterface* x) { return x->out; }

// A patcher stand-in: only its object table is read.
struct PlugHost {
    t_object ob;
    // class_obexoffset_set tells the class where this lies, which object_obex_store needs to
    // attach the interface.
    void* obex;
};

TEST_F(Loop, AHostedPatcherTakesItsPortsFromThePlugInInterface)
{
    // Static, so that each class is registered once even if the test is repeated in the same
    // process.
    static t_class* plug_class = [] {
        t_class* c = class_new("midi_test_pluginterface", nullptr, nullptr, sizeof(PlugInterface), nullptr, 0);
        class_addmethod(c, (method)plug_inport, "midiinport", A_CANT, 0);
        class_addmethod(c, (method)plug_outport, "midioutport", A_CANT, 0);
        class_addattr(c, attr_offset_new("plugcontext", gensym("long"), 0, nullptr, nullptr,
                                         offsetof(PlugInterface, plugcontext)));
        class_register(gensym("nobox"), c);
        return c;
    }();
    static t_class* host_class = [] {
        t_class* c = class_new("midi_test_plughost", nullptr, nullptr, sizeof(PlugHost), nullptr, 0);
        class_obexoffset_set(c, offsetof(PlugHost, obex));
        class_register(gensym("nobox"), c);
        return c;
    }();
    struct Case {
        t_atom_long plugcontext;
        const char* expected;
    };
    // Both cases offer loopB and differ in plugcontext alone, so loopA in the second shows that
    // the interface was passed over.
    const Case cases[] = {{1, "kivloop: loopB 3 144 60 64"}, {0, "kivloop: loopA 3 144 60 64"}};
    for (const auto& c : cases) {
        auto* plug = (PlugInterface*)object_alloc(plug_class);
        plug->plugcontext = c.plugcontext;
        plug->in = sysmidi_indextoport(1, 1);
        plug->out = sysmidi_indextoport(1, 0);
        auto* host = (PlugHost*)object_alloc(host_class);
        object_obex_store(host, gensym("##pluginterface##"), &plug->ob);
        t_symbol* ps = gensym("#P");
        t_object* was = ps->thing;
        // Objects find the patcher they are made in through #P, so it names the host while the two
        // are made.
        ps->thing = &host->ob;
        Patch p;
        t_object* note = p.make("noteout");
        t_object* in = p.make_probed("notein");
        // Put back before the assertion below can leave the test, so #P never goes on naming this
        // host.
        ps->thing = was;
        ASSERT_TRUE(note && in);
        p.clear_console();
        p.send(note, "64", 1);
        p.send(note, "port loopA");  // ignored under an interface
        p.send(note, "60");
        EXPECT_EQ(posts(p), std::vector<std::string>{c.expected}) << c.plugcontext;
        // The same channel goes to both ports. Without the interface loopB's note arrives as
        // channel 17, and with it loopA's is not heard at all.
        inject("loopA", {0x90, 1, 1});
        inject("loopB", {0x90, 2, 2});
        drain();
        std::vector<std::string> log = p.take();
        // The note sent comes back first. Under the interface notein hears
        // loopB only, by its own channel.
        std::vector<std::string> want =
            c.plugcontext ? std::vector<std::string>{"out2: int 1", "out1: int 64", "out0: int 60",
                                                     "out2: int 1", "out1: int 2", "out0: int 2"}
                          : std::vector<std::string>{"out2: int 1", "out1: int 64", "out0: int 60",
                                                     "out2: int 1", "out1: int 1", "out0: int 1",
                                                     "out2: int 17", "out1: int 2", "out0: int 2"};
        EXPECT_EQ(log, want) << c.plugcontext;
        // The objects go before the host, as they took their ports from the interface it holds.
        p.free(in);
        p.free(note);
        object_free(host);  // and with it the interface it holds
    }
}

TEST_F(Loop, ADeletedPortIsLeftForTheOneWithTheAbbreviationOrTheFirst)
{
    Patch p;
    t_object* out = p.make("midiout b");
    ASSERT_NE(out, nullptr);
    t_midiport* b = sysmidi_indextoport(1, 0);
    // A port with the abbreviation b beside loopB, made as a driver makes one.
    t_midiport* spare = sysmidi_createport(sysmidi_uniqueid(), 7, gensym("spare"), s_driver, 0, MIDIPORT_ENABLED);
    // The abbreviation 2 is b, the one midiout was given.
    spare->abbrev = 2;
    // As after loopB left the list: its abbreviation is no longer found.
    b->abbrev = 0;
    // Tells the object that its port is gone. It looks for another with its abbreviation and finds
    // spare.
    object_method(out, gensym("outportdeleted"), b);
    p.clear_console();
    p.send(out, "1");
    // Now no output carries b, so the second notice leaves the object with the first port, loopA.
    spare->abbrev = 0;
    object_method(out, gensym("outportdeleted"), spare);
    p.send(out, "2");
    EXPECT_EQ(posts(p), (std::vector<std::string>{"kivloop: spare 1 1", "kivloop: loopA 1 2"}));
    spare->deletemark = 1;
    sysmidi_deletemarked(0);
    EXPECT_FALSE(sysmidi_portislive(spare));
    EXPECT_EQ(sysmidi_numoutports(), 2);
    // The port outlives this test, so it gets its abbreviation back.
    b->abbrev = 2;
}

TEST_F(Loop, PortMessagesReportWhatTheyCannotDo)
{
    struct Case {
        const char* selector;
        std::vector<t_atom> args;
        const char* error;
    };
    // Each message fails at a different check: no arguments, a number for a name, a name in use,
    // an unknown driver, a driver that can't create ports. KIVLOOP is found as kivloop, so driver
    // names match in either case.
    const Case cases[] = {
        {"createinport", {}, "error : sysmidi: createinport: missing arguments"},
        {"createinport", {num(3)}, "error : sysmidi: createinport: bad arguments"},
        {"createinport", {sym("loopA")}, "error : sysmidi: createinport: port loopA already exists"},
        {"createinport", {sym("new"), sym("nodriver")}, "error : sysmidi: createinport: no driver nodriver"},
        {"createoutport", {sym("new"), sym("KIVLOOP")},
         "error : sysmidi: createoutport: kivloop does not support dynamic port creation"},
        {"deleteinport", {sym("nothere")}, "error : sysmidi: deleteinport: no port nothere"},
        {"driver", {num(1)}, "error : sysmidi_driver: bad message"},
    };
    for (const auto& c : cases) {
        Patch p;
        sm(c.selector, c.args);
        // The comparison is with the whole console, so a message that posted anything besides its
        // error would fail too.
        EXPECT_EQ(p.console(), std::vector<std::string>{c.error}) << c.selector;
    }
}

TEST_F(Loop, ThePopUpMenuChoosesThroughTheMenusLayer)
{
    // Static, because the function below captures nothing and could not reach locals of the test.
    static long s_chosen = 0;
    static std::vector<std::string> s_items;
    sysmidi_setpopupfn([](const t_midiportmenu* menu, long, long) -> long {
        s_items.clear();
        for (t_symbol* s : menu->items)
            s_items.push_back(s->name);
        return s_chosen;
    });
    Patch p;
    t_object* in = p.make("notein");
    ASSERT_NE(in, nullptr);
    // Choices count from 1, so 4 is the fourth item of the menu.
    s_chosen = 4;  // loopB
    object_method(in, gensym("dblclick"));
    EXPECT_EQ(s_items, (std::vector<std::string>{"All Devices by Channel", "-", "loopA", "loopB"}));
    t_midiport* current = nullptr;
    long count = 0;
    t_symbol** items = nullptr;
    object_method(in, gensym("objectspecific_enumerate"), &count, &items);
    ASSERT_EQ(count, 5);
    // The enumerated list has one entry more in front, which puts loopB at index 4, the same
    // number as the choice.
    EXPECT_STREQ(items[4]->name, "!loopB");
    sysmem_freeptr(items);
    s_chosen = 0;  // nothing chosen: the port stays
    EXPECT_EQ(sysmidi_inputdialog(gensym("notein"), 1, &current), 0);
    // The function is global; without this a later test would get its answer from here.
    sysmidi_setpopupfn(nullptr);
}

TEST_F(Loop, OnlyTheDefaultDriverFallsBackToTheSharedFile)
{
    short folder = 0;
    t_fsref ref;
    ASSERT_EQ(preferences_path("", 1, &folder), 0);
    ASSERT_EQ(path_tofsref(folder, "", &ref), 0);
    std::string own = std::string(ref.r_path) + "/midi@kivloop.txt";
    std::string shared = std::string(ref.r_path) + "/kivmidiprefs.txt";
    // With the driver's own file gone, the shared one is the only place that could turn loopA off.
    std::remove(own.c_str());
    {
        std::ofstream out(shared);
        out << "#SM portenable loopA 0 0;\n";
    }
    sysmidi_restoreprefs(sysmidi_instance(), s_driver);
    // Still on, so the shared file was not applied to this driver.
    EXPECT_EQ(sysmidi_nametoport(gensym("loopA"), 1)->enabled, 1);
    // Removed so that no later test or run finds these settings.
    std::remove(shared.c_str());
}

}  // namespace
