// pending.cpp: stands in for the MIDI system until it is built: no drivers,
// no packets, no input objects.

#include "midi/pending.h"

extern "C" long sysmidi_usingdriver(void) { return 0; }

extern "C" long sysmidi_rcvpacket(t_midiport**, unsigned char**, double*, long*) { return -1; }

extern "C" void sysmidi_init(void) {}

extern "C" void sysmidi_stop(void) {}

extern "C" void midiin_sendinput(long, t_object*, t_midiinstate*, t_midiport*, unsigned char*, long) {}

extern "C" void stdin_sendinput(t_object*, t_midiinstate*, t_midiport*, unsigned char*) {}

// ---- listing the MIDI ports (application object: midilist) ----
extern "C" void sysmidi_listinfo(void) {}
