// midi_objects.h: what the MIDI box classes share: their arguments, the
// host's plug-in interface, their channel subscriptions and port menus.
#pragma once

#include "builtins/through_internal.h"
#include "kiv/kernel.h"
#include "midi/midi_internal.h"

constexpr long kMidiAssistInlet = 1;
constexpr size_t kMidiAssistSize = 512;

// The parsed box arguments of a port class.
struct t_midiargs {
    t_atom_long portid;
    t_atom_long n1;
    t_atom_long n2;
    long count;  // numbers after the port symbol
    short abbrev;
    short found;
};

// False (after "%s: bad argument") when an argument is neither a port, an
// integer nor an unfilled "#N" placeholder.
bool midi_getargs(const char* classname, bool isinput, long ac, t_atom* av, t_midiargs* out);

// The host's plug-in interface of the patcher being built, or null.
t_object* midi_findplug(void);
// The port the interface gives (midiinport or midioutport), or null.
t_midiport* midi_plugport(t_object* plug, bool isinput);

// A port an input message claims to come from, when it is one the system
// made and still has; null for anything else.
t_midiport* midi_liveport(const t_atom* a);

// Joins and leaves the reserved channel of a class.
t_through* midi_subscribe(int which, t_object* x, t_object** sched);
void midi_unsubscribe(t_through* channel, t_object* sched, t_object* x);

// The context-menu items of a port object: the array the object box
// shows, with the current port marked.
void midi_enumerate(long flags, t_midiport* current, bool isinput, long* count, t_symbol*** items);

void midi_assist(char* dest, const char* text);
