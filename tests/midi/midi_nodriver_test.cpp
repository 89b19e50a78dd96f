// midi_nodriver_test.cpp: the MIDI system after a start-up that found no
// driver: empty port lists, and objects that work but stay silent.

#include <gtest/gtest.h>

#include "kiv/midi.h"
#include "midi/midi_internal.h"
#include "support/patch_fixture.h"

TEST(MidiWithoutDrivers, ThePortListsAreEmptyAndTheObjectsSilent)
{
    ASSERT_NE(sysmidi_instance(), nullptr);
    EXPECT_EQ(sysmidi_usingdriver(), 0);
    EXPECT_EQ(sysmidi_numinports(), 0);
    EXPECT_EQ(sysmidi_inchans(), 0);
    EXPECT_EQ(sysmidi_outchans(), 0);
    Patch p;
    t_object* note = p.make("noteout");
    t_object* in = p.make_probed("notein");
    t_object* raw = p.make("midiout");
    ASSERT_TRUE(note && in && raw);
    p.send(note, "60");
    p.send(raw, "144 60 1");
    p.send(raw, "info");
    EXPECT_TRUE(p.take().empty());
    EXPECT_TRUE(p.console().empty());
    t_midiport* port = nullptr;
    unsigned char* bytes = nullptr;
    double stamp = 0;
    long length = 0;
    EXPECT_EQ(sysmidi_rcvpacket(&port, &bytes, &stamp, &length), -1);
}
