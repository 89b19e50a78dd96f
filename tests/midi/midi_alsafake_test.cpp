// midi_alsafake_test.cpp: the ALSA driver over a sequencer of the tests' own
// (alsa_seq_fake), so its port lists, the ports other clients open and close
// later, and its reader thread are tested without /dev/snd/seq.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "kiv/midi.h"
#include "kiv/paths.h"
#include "kiv/symbols.h"
#include "midi/alsa_seq_fake.h"
#include "midi/midi_internal.h"
#include "support/bundle_host.h"
#include "support/patch_fixture.h"
#include "support/queue_drain.h"

namespace {

constexpr unsigned kReadable = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
constexpr unsigned kWritable = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;

struct Loaded {
    bool accepted = false;
    std::vector<std::string> console;
};

// The driver is loaded once per process, over "Midi Through" (14:0, both
// ways, output looped back), a synth (20:0, output only) and a port only
// readable without subscription (21:0), which it must not offer.
const Loaded& load_driver()
{
    static Loaded loaded = [] {
        Loaded l;
        if (!binary_serves_as_libkiv())
            return l;
        fakeseq_reset();
        fakeseq_addport(14, 0, kReadable | kWritable, "Midi Through Port-0");
        fakeseq_setthrough(14, 0);
        fakeseq_addport(20, 0, kWritable, "Synth In");
        fakeseq_addport(21, 0, SND_SEQ_PORT_CAP_READ, "Private");
        short path = 0;
        char name[PATH_NAME_SIZE];
        if (path_frompathname(KIV_TEST_APP_DIR "/mididrivers", &path, name))
            return l;
        Patch p;
        l.accepted = sysmidi_trydriver("alsamidi.kvo", path);
        if (l.accepted) {
            sysmidi_loaded(path);
            sysmidi_openports();
        }
        l.console = p.console();
        return l;
    }();
    return loaded;
}

// The reader runs on its own thread: waits for what it hands the main
// thread, running the main thread's queue meanwhile.
bool wait_for(const std::function<bool()>& done)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        drain_queue();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

t_midiport* port_named(const char* name, bool input) { return sysmidi_nametoport(gensym(name), input); }

bool connected(int client, int port)
{
    auto c = fakeseq_connections();
    return std::find(c.begin(), c.end(), std::make_pair(client, port)) != c.end();
}

struct Packet {
    t_midiport* port = nullptr;
    std::vector<unsigned char> bytes;
};

bool receive(Packet* out)
{
    unsigned char* bytes = nullptr;
    double stamp = 0;
    long length = 0;
    return wait_for([&] {
        if (sysmidi_rcvpacket(&out->port, &bytes, &stamp, &length) != 0)
            return false;
        out->bytes.assign(bytes, bytes + length);
        return true;
    });
}

struct AlsaFake : ::testing::Test {
    void SetUp() override
    {
        const Loaded& l = load_driver();
        if (!l.accepted)
            GTEST_SKIP() << "this binary cannot host the driver";
    }
};

TEST_F(AlsaFake, OffersEverySubscribablePortOfOtherClientsAndSubscribesToInputs)
{
    EXPECT_TRUE(load_driver().console.empty());
    EXPECT_NE(port_named("Midi Through Port-0", true), nullptr);
    EXPECT_NE(port_named("Midi Through Port-0", false), nullptr);
    EXPECT_NE(port_named("Synth In", false), nullptr);
    EXPECT_EQ(port_named("Synth In", true), nullptr);
    EXPECT_EQ(port_named("Private", true), nullptr);
    EXPECT_TRUE(connected(14, 0));
    EXPECT_FALSE(connected(20, 0));
    // The system's announcements are followed from the start.
    EXPECT_TRUE(connected(SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE));
}

TEST_F(AlsaFake, BytesGoOutOneEventPerMessageAndComeBackThroughTheLoop)
{
    t_midiport* out = port_named("Midi Through Port-0", false);
    t_midiport* in = port_named("Midi Through Port-0", true);
    ASSERT_TRUE(out && in);
    size_t before = fakeseq_sent().size();
    sysmidi_sendbytes(out, 3, 0x90, 60, 100);
    auto sent = fakeseq_sent();
    ASSERT_EQ(sent.size(), before + 1);
    EXPECT_EQ(sent.back().type, SND_SEQ_EVENT_NOTEON);
    EXPECT_EQ(sent.back().dest.client, 14);
    EXPECT_EQ(sent.back().data.note.note, 60);
    Packet p;
    ASSERT_TRUE(receive(&p));
    EXPECT_EQ(p.port, in);
    EXPECT_EQ(p.bytes, (std::vector<unsigned char>{0x90, 60, 100}));
}

TEST_F(AlsaFake, ALongSystemExclusiveArrivesWholeInPieces)
{
    t_midiport* in = port_named("Midi Through Port-0", true);
    std::vector<unsigned char> sysex(600, 0x11);
    sysex.front() = 0xF0;
    sysex.back() = 0xF7;
    snd_seq_event_t ev;
    snd_seq_ev_clear(&ev);
    ev.type = SND_SEQ_EVENT_SYSEX;
    ev.source.client = 14;
    ev.source.port = 0;
    snd_seq_ev_set_variable(&ev, sysex.size(), sysex.data());
    fakeseq_receive(&ev);
    std::vector<unsigned char> got;
    while (got.size() < sysex.size()) {
        Packet p;
        ASSERT_TRUE(receive(&p));
        EXPECT_EQ(p.port, in);
        got.insert(got.end(), p.bytes.begin(), p.bytes.end());
    }
    EXPECT_EQ(got, sysex);
}

TEST_F(AlsaFake, EventsFromPortsItDoesNotOfferAreDropped)
{
    snd_seq_event_t ev;
    snd_seq_ev_clear(&ev);
    snd_seq_ev_set_noteon(&ev, 0, 61, 90);
    ev.source.client = 21;  // not subscribable: no port of ours
    ev.source.port = 0;
    fakeseq_receive(&ev);
    ev.source.client = 14;
    ev.data.note.note = 62;
    fakeseq_receive(&ev);
    Packet p;
    ASSERT_TRUE(receive(&p));
    EXPECT_EQ(p.bytes, (std::vector<unsigned char>{0x90, 62, 90}));
}

TEST_F(AlsaFake, PortsOpenedLaterJoinAndClosedOnesLeave)
{
    fakeseq_addport(30, 1, kReadable | kWritable, "Keys");
    fakeseq_announce(true, 30, 1);
    ASSERT_TRUE(wait_for([] { return port_named("Keys", true) && port_named("Keys", false); }));
    EXPECT_TRUE(connected(30, 1));
    t_atom_long ins = sysmidi_numinports(), outs = sysmidi_numoutports();

    // A note from the new port reaches its input.
    snd_seq_event_t ev;
    snd_seq_ev_clear(&ev);
    snd_seq_ev_set_noteon(&ev, 2, 64, 70);
    ev.source.client = 30;
    ev.source.port = 1;
    fakeseq_receive(&ev);
    Packet p;
    ASSERT_TRUE(receive(&p));
    EXPECT_EQ(p.port, port_named("Keys", true));
    EXPECT_EQ(p.bytes, (std::vector<unsigned char>{0x92, 64, 70}));

    // An announcement twice, or of a port gone before it was looked up, adds
    // nothing.
    t_midiport* keys_out = port_named("Keys", false);
    fakeseq_announce(true, 30, 1);
    fakeseq_announce(true, 31, 0);
    fakeseq_removeport(30, 1);
    fakeseq_announce(false, 30, 1);
    ASSERT_TRUE(wait_for([] { return !port_named("Keys", true) && !port_named("Keys", false); }));
    EXPECT_EQ(sysmidi_numinports(), ins - 1);
    EXPECT_EQ(sysmidi_numoutports(), outs - 1);
    EXPECT_NE(port_named("Midi Through Port-0", true), nullptr);
    // Output to the closed port, through a pointer kept from before, goes
    // nowhere; the port record itself stays valid.
    size_t before = fakeseq_sent().size();
    sysmidi_sendbytes(keys_out, 3, 0x80, 64, 0);
    EXPECT_EQ(fakeseq_sent().size(), before);
    sysmidi_sendbytes(port_named("Synth In", false), 3, 0x80, 64, 0);
    EXPECT_EQ(fakeseq_sent().size(), before + 1);
}

}  // namespace
