// midi_alsa_test.cpp: the ALSA driver alone. Without a sequencer it is
// taken with no ports and says so once; with one (snd-seq-dummy gives
// "Midi Through") a note sent to a port comes back on it.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "kiv/linklist.h"
#include "kiv/midi.h"
#include "kiv/paths.h"
#include "kiv/symbols.h"
#include "midi/midi_internal.h"
#include "support/bundle_host.h"
#include "support/patch_fixture.h"

namespace {

struct Loaded {
    bool accepted = false;
    std::string stderr_text;
    std::vector<std::string> console;
};

// Loads the driver once, with what it wrote to stderr meanwhile.
const Loaded& load_alsa()
{
    static Loaded loaded = [] {
        Loaded l;
        if (!binary_serves_as_libkiv())
            return l;
        short path = 0;
        char name[PATH_NAME_SIZE];
        if (path_frompathname(KIV_TEST_APP_DIR "/mididrivers", &path, name))
            return l;
        char tmpl[] = "/tmp/alsastderrXXXXXX";
        int fd = mkstemp(tmpl);
        fflush(stderr);
        int saved = dup(2);
        dup2(fd, 2);
        Patch p;
        l.accepted = sysmidi_trydriver("alsamidi.kvo", path);
        if (l.accepted)
            sysmidi_loaded(path);
        fflush(stderr);
        dup2(saved, 2);
        close(saved);
        l.console = p.console();
        char buf[4096];
        lseek(fd, 0, SEEK_SET);
        ssize_t n = read(fd, buf, sizeof buf);
        l.stderr_text.assign(buf, n > 0 ? (size_t)n : 0);
        close(fd);
        unlink(tmpl);
        return l;
    }();
    return loaded;
}

bool have_sequencer() { return access("/dev/snd/seq", R_OK | W_OK) == 0; }

}  // namespace

TEST(AlsaDriver, WithoutASequencerItLoadsWithNoPortsAndAQuietStderr)
{
    if (have_sequencer())
        GTEST_SKIP() << "an ALSA sequencer is present";
    const Loaded& l = load_alsa();
    ASSERT_TRUE(l.accepted);
    EXPECT_EQ(sysmidi_numinports(), 0);
    EXPECT_EQ(sysmidi_numoutports(), 0);
    EXPECT_EQ(l.stderr_text, "");
    EXPECT_EQ(l.console, std::vector<std::string>{"post : alsamidi: no ALSA sequencer, so no MIDI ports"});
}

TEST(AlsaDriver, ANoteSentToMidiThroughComesBack)
{
    if (!have_sequencer())
        GTEST_SKIP() << "no ALSA sequencer";
    const Loaded& l = load_alsa();
    ASSERT_TRUE(l.accepted);
    t_midiport* out = sysmidi_nametoport(gensym("Midi Through Port-0"), 0);
    t_midiport* in = sysmidi_nametoport(gensym("Midi Through Port-0"), 1);
    if (!out || !in)
        GTEST_SKIP() << "no Midi Through port (load snd-seq-dummy)";
    sysmidi_openports();
    sysmidi_sendbytes(out, 3, 0x90, 60, 100);
    t_midiport* port = nullptr;
    unsigned char* bytes = nullptr;
    double stamp = 0;
    long length = 0;
    // The sequencer delivers on its own thread: wait for it, within reason.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (sysmidi_rcvpacket(&port, &bytes, &stamp, &length) != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(port, in);
    ASSERT_EQ(length, 3);
    EXPECT_EQ(bytes[0], 0x90);
    EXPECT_EQ(bytes[1], 60);
    EXPECT_EQ(bytes[2], 100);
}
