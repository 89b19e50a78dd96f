// midi_internal.h: the MIDI system's record and the calls its files share
// with the kernel's packet handler, the MIDI objects and the tests.
#pragma once

#include <vector>

#include "kiv/linklist.h"
#include "kiv/midi.h"
#include "kiv/objects.h"

// Ring geometry: positions run below the wrap limit; the slack past it holds
// the end of a packet that starts before it, so no packet may be longer.
constexpr t_atom_long kMidiRingWrap = 150000;
constexpr t_atom_long kMidiRingSlack = 300;
constexpr t_atom_long kMidiPacketHeader = 8 + 1 + 8;

struct t_sysmidi {
    t_object ob;
    short inchans;
    short outchans;
    t_atom_long qcapacity;
    t_atom_long qread;
    t_atom_long qwrite;
    t_atom_long qwrap;
    unsigned char* qbuf;
    t_linklist* drivers;
    t_linklist* inports;
    t_linklist* outports;
    short portsopen;
    short supportpath;
    // Where the packet being distributed starts (-1 none): its bytes are read
    // in place, so writers must not reach them before the next take.
    t_atom_long qhold;
    // Packets that did not fit or were too long; read under the MIDI mutex.
    t_atom_long qdropped;
};

extern "C" {

t_sysmidi* sysmidi_instance(void);
void sysmidi_init(void);
void sysmidi_stop(void);
long sysmidi_rcvpacket(t_midiport** port, unsigned char** bytes, double* stamp, long* length);
void sysmidi_enqpacket(t_midiport* port, const unsigned char* bytes, t_atom_long count,
                       t_atom_long nostamp, double time);

// Driver loading, for start-up and for tests that load one driver alone.
// Tries every driver bundle of the folder; the count accepted.
long sysmidi_tryfolder(short path);
// Tries one bundle file of the folder; true when its driver was accepted.
bool sysmidi_trydriver(const char* filename, short path);
// After loading: remembers the folder and counts the channels.
void sysmidi_loaded(short path);
// The folder the drivers were loaded from (0 before).
short sysmidi_driverpath(void);

// A port record made by the MIDI system and never deleted.
bool sysmidi_portislive(const void* port);
// Packets dropped by the ring since start-up.
t_atom_long sysmidi_droppedcount(void);

// The distribution (midi_queue.cpp), called by the kernel's packet handler.
void midiin_sendinput(long kind, t_object* sched, t_midiport* state, t_midiport* port,
                      unsigned char* bytes, long length);
void stdin_sendinput(t_object* sched, t_midiport* state, t_midiport* port, unsigned char* bytes);
// True when the atom holds one of the distribution's byte blocks; the bytes
// and their count then come out.
bool midiin_blockbytes(const t_atom* a, const unsigned char** bytes, long* count);

// The reserved channels the input objects listen on.
enum {
    kMidiChanMidiin, kMidiChanRtin, kMidiChanSysexin, kMidiChanNotein, kMidiChanPolyin,
    kMidiChanCtlin, kMidiChanPgmin, kMidiChanTouchin, kMidiChanBendin, kMidiChannelCount
};
const char* midichannel_name(int which);
// Null until the first class listening on it registered.
struct _through* midichannel(int which);
void midichannel_make(int which);

// Preferences (midi_prefs.cpp).
void sysmidi_savedriverprefs(t_object* driver, t_sysmidi* x);
void sysmidi_restoreprefs(t_sysmidi* x, t_object* driver);
void sysmidi_driverprefname(t_object* driver, char* name);
void sysmidi_copysupport(short path);

// The port pop-up menu of a MIDI object's double-click.
long sysmidi_portdialog(long isinput, long flags, t_midiport** port);

// The MIDI Setup window's redraw; nothing until that window exists.
void midisetup_invalidate(void);
// Switches the port on or off and tells its driver, as the "enable"
// messages do.
void sysmidi_setportenabled(t_midiport* port, long on);

// MIDI object classes (midi_inputs.cpp, midi_outputs.cpp, midi_convert.cpp).
void midiin_initclass(void);
void rtin_initclass(void);
void sysexin_initclass(void);
void notein_initclass(void);
void polyin_initclass(void);
void ctlin_initclass(void);
void pgmin_initclass(void);
void touchin_initclass(void);
void bendin_initclass(void);
void noteout_initclass(void);
void polyout_initclass(void);
void ctlout_initclass(void);
void pgmout_initclass(void);
void touchout_initclass(void);
void bendout_initclass(void);
void midiout_initclass(void);
void midiparse_initclass(void);
void midiformat_initclass(void);
void stripnote_initclass(void);
void* stripnote_new(void);

}  // extern "C"

// The port lists as menu data, for the menus layer to show as it likes.
struct t_midiportmenu {
    std::vector<t_symbol*> items;  // "All Devices by Channel" and "-" first, unless left out
    long checked;                  // 1-based item with the check mark
    long firstport;                // 1-based item of the first port
};

// Fills the menu data for a direction; false when that list is empty.
bool sysmidi_portmenu(long isinput, long flags, t_midiport* current, t_midiportmenu* out);

// The menus layer shows the menu at (x, y) and answers the 1-based item
// chosen, or 0 for none. Until one is set, the pop-up answers no choice.
typedef long (*t_midipopupfn)(const t_midiportmenu* menu, long x, long y);
void sysmidi_setpopupfn(t_midipopupfn fn);
t_midipopupfn sysmidi_getpopupfn(void);
