// alsa_seq_fake.h: a sequencer of our own behind the ALSA sequencer calls the
// MIDI driver makes, so the driver's port lists, announcements and reader
// thread are tested on machines without /dev/snd/seq. The library defines
// those calls under ALSA's own symbol version and is loaded ahead of
// libasound, so the driver bundle binds to it; the rest of libasound (the
// byte coders) stays the real one.
#pragma once

#include <alsa/asoundlib.h>

#include <utility>
#include <vector>

extern "C" {

// Forgets every client, port, connection, sent and queued event; the next
// opened handle is client 128.
void fakeseq_reset(void);
// A port of another client, as the system lists it.
void fakeseq_addport(int client, int port, unsigned caps, const char* name);
void fakeseq_removeport(int client, int port);
// The system's announcement of a port that started or ended, as the reader
// receives it from the announce port.
void fakeseq_announce(bool started, int client, int port);
// An event from a port, as the reader receives it.
void fakeseq_receive(const snd_seq_event_t* ev);
// Output sent to this port comes back as input from it (a "Midi Through").
void fakeseq_setthrough(int client, int port);
// Whether a handle is open.
int fakeseq_isopen(void);
// Events the reader has not taken yet.
int fakeseq_pending(void);

}  // extern "C"

// Sources the driver subscribed to, in order.
std::vector<std::pair<int, int>> fakeseq_connections();
// Events the driver sent, in order.
std::vector<snd_seq_event_t> fakeseq_sent();
