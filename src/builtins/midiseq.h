// midiseq.h: the event store, recorder, player and file readers of `seq`,
// shared with the score follower, whose record begins with a whole t_midiseq.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kiv/base.h"

extern "C" {

// Six bytes: the milliseconds since the previous event and the message.
struct t_msevent {
    uint16_t delta;
    unsigned char bytes[4];
};

constexpr long kMsBlockEvents = 16;
// A status that is never sent, printed or written: only its delta counts.
constexpr unsigned char kMsFiller = 254;
constexpr uint16_t kMsMaxDelta = 65535;
// Longer sequences are refused when read: their times no longer fit a long
// on every platform a file may travel to.
constexpr int64_t kMsMaxTime = (int64_t)1 << 31;

// A plain allocation, not an object: nothing sends a block messages, and an
// object header would take a sixth of the block.
struct t_msblock {
    t_msblock* next;
    t_msevent events[kMsBlockEvents];
};

// The events and the write or play position. All blocks but the last are
// full; the last holds lastcount events.
struct t_msstore {
    t_msblock block0;
    long lastcount;
    t_msblock* curblock;
    t_msevent* curend;
    t_msevent* curevent;
};

struct t_midiseq {
    t_object ob;
    t_msstore store;
    void* out;
    void* doneout;          // null for the follower
    long elapsed;
    long tickcount;
    long lasttick;
    double ticktime;        // 0 internal clock; -1 until the second tick; else the play limit
    long ratefactor;        // 1,048,576 / speed
    void* playclock;
    unsigned char msgbuf[4];
    double lasttime;
    t_symbol* filename;
    char playing;
    char recording;
    char following;
    char insysex;
    char msgcount;
    char msglen;
    char writemode;
    // Counts starts and stops, so that the clock function notices when a
    // receiver of what it sent restarted or stopped the player.
    unsigned long playserial;
    // Where played bytes go when they do not leave by `out`: the follower
    // hands them to its pitch extractor.
    void (*bytefn)(t_midiseq* x, long byte);
};

// ---- the store ----
void msstore_init(t_msstore* s);
// Frees every allocated block and empties the store.
void msstore_clear(t_msstore* s);
// Appends one event; false when no block could be allocated.
bool msstore_append(t_msstore* s, uint16_t delta, unsigned char b0, unsigned char b1,
                    unsigned char b2, unsigned char b3);
// Appends filler events while the gap exceeds a delta, then returns the rest.
bool msstore_fill(t_msstore* s, int64_t* gap);
// Moves src's events into dst (dst's old events are freed); src is left empty.
void msstore_adopt(t_msstore* dst, t_msstore* src);
// The number of used events in a block of the store.
long msstore_blockcount(const t_msstore* s, const t_msblock* b);
// Positions the write point after the last event.
void msstore_toend(t_msstore* s);
bool msstore_empty(const t_msstore* s);

// ---- readers over memory (files and the fuzz target) ----
// Reads a standard MIDI file (or, with headerless, the header-less form of
// 96 ticks per quarter note) into an empty store. 0 when the whole file was
// read; else non-zero with a message in err ("bad midi file", ...).
long midifile_read(t_msstore* into, const unsigned char* data, size_t size, bool headerless,
                   char* err, size_t errsize);
// Reads the text form from a binbuf of message text into an empty store.
long midiseq_readtextbinbuf(t_msstore* into, void* binbuf, char* err, size_t errsize);
// The standard MIDI file bytes of a store; null when out of memory. The
// caller frees it with sysmem_freeptr.
unsigned char* midifile_write(const t_msstore* s, size_t* size);
// The text form as a binbuf of messages; the caller frees it with freeobject.
void* midiseq_writetextbinbuf(const t_msstore* s);

// ---- shared with the follower ----
void midiseq_clk(t_midiseq* x);
void midiseq_int(t_midiseq* x, t_atom_long n);
void midiseq_free(t_midiseq* x);
void midiseq_clear(t_midiseq* x);
// Finds the named file on the search path and reads it; 0 when read.
long midiseq_locate(t_midiseq* x, t_symbol* name);
// Sets up the seq part of a new record: clock, empty store, modes cleared.
void midiseq_init(t_midiseq* x);
void midiseq_start(t_midiseq* x, t_atom_long speed);
void midiseq_bang(t_midiseq* x);
void midiseq_stop(t_midiseq* x);
void midiseq_record(t_midiseq* x);
void midiseq_append(t_midiseq* x);
void midiseq_delay(t_midiseq* x, t_atom_long d);
void midiseq_print(t_midiseq* x);
void midiseq_read(t_midiseq* x, t_symbol* s);
void midiseq_write(t_midiseq* x, t_symbol* s);
void midiseq_dump(t_midiseq* x);

// The old-style creator's entry ("seq").
void* midiseq_new(t_symbol* s, long ac, t_atom* av);

}  // extern "C"
