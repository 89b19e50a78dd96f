// midi_hooks.h: the MIDI system (src/midi) as the scheduler's poll sees it:
// whether a driver runs, the next packet from it, the MIDI input objects
// that hear a packet, and the system's start and stop. Registered by
// kiv_rooms_connect() (app/room_hooks.cpp) before the start-up sequence's
// first step; see platform/hook_point.h. While nothing is registered there is
// no driver, no packet and nobody to hear one.
#pragma once

#include "platform/hook_point.h"
#include "kiv/kernel.h"
#include "kiv/midi.h"

#define KIV_MIDI_HOOKS(F, V)                                                                  \
    F(t_atom_long, sysmidi_usingdriver, (void), (), 0)                                        \
    F(long, sysmidi_rcvpacket,                                                                \
      (t_midiport * *port, unsigned char** bytes, double* stamp, long* length),               \
      (port, bytes, stamp, length), -1)                                                       \
    F(void, midiin_sendinput,                                                                 \
      (long kind, t_object* sched, t_midiport* state, t_midiport* port, unsigned char* bytes, \
       long length),                                                                          \
      (kind, sched, state, port, bytes, length), (void)0)                                     \
    F(void, stdin_sendinput,                                                                  \
      (t_object * sched, t_midiport* state, t_midiport* port, unsigned char* bytes),          \
      (sched, state, port, bytes), (void)0)                                                   \
    F(void, sysmidi_init, (void), (), (void)0)                                                \
    F(void, sysmidi_stop, (void), (), (void)0)

KIV_HOOK_POINT(midi_hooks, KIV_MIDI_HOOKS)
