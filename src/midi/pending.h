// pending.h: what the kernel needs of the MIDI system before it is built.
#pragma once

#include "kiv/objects.h"

// The fields of a MIDI port that the scheduler's packet service touches.
struct t_midiinstate {
    long type;      // (status >> 4) & 7
    long channel;   // status & 15, plus the port's channel offset
    char insysex;
};

struct t_midiport {
    unsigned char* bytes;   // the packet being served
    long length;
    t_midiinstate in;
    short channeloffset;
};

extern "C" {

// Non-zero when the MIDI system exists and a driver is loaded; none yet.
long sysmidi_usingdriver(void);
// Takes one packet from the input ring: 0 when one was taken, -1 when empty.
long sysmidi_rcvpacket(t_midiport** port, unsigned char** bytes, double* stamp, long* length);
void sysmidi_init(void);
void sysmidi_stop(void);
// Sends the bytes to the MIDI input objects of that kind (1, 2 or 3).
void midiin_sendinput(long kind, t_object* sched, t_midiinstate* state, t_midiport* port,
                      unsigned char* bytes, long length);
// The standard MIDI parser over the bytes after the status byte.
void stdin_sendinput(t_object* sched, t_midiinstate* state, t_midiport* port, unsigned char* bytes);

}  // extern "C"
// ---- listing the MIDI ports (application object: midilist) ----
extern "C" {
// Posts the MIDI input and output ports; no MIDI driver lists any yet.
void sysmidi_listinfo(void);
}  // extern "C"
