// midifile.cpp: reading and writing `seq`'s events as standard MIDI files and
// as message text. Files come from outside: every length is checked against
// the bytes that are there, and a file is read into a store of its own, so a
// bad or truncated one leaves the sequence it would have replaced untouched.

#include "builtins/midiseq.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kiv/fileops.h"
#include "kiv/kernel.h"
#include "tools/jed.h"

namespace {

// Converts between the event store and three outside forms: standard MIDI files, semicolon-ended
// message text, and a decimal byte listing. On reading, midiseq_readfile loads the bytes, picks
// the MIDI or text parser and has it append events to a fresh store, which replaces the live one
// only on success. On writing, midifile_write and text_of walk the store's blocks, add up deltas
// into absolute time and fold filler events into what follows. The store keeps milliseconds as
// 16-bit deltas, so readers call msstore_fill before each append. The entry points at the end
// defer work that may open dialogs.
constexpr size_t kMaxFileBytes = 16u << 20;
constexpr t_fourcc kTypeMidi = KIV_FOURCC('M', 'i', 'd', 'i');
// A file of this type is parsed as bare track data from its first byte, with no header chunk
// expected.
constexpr t_fourcc kType9n8n = KIV_FOURCC('9', 'n', '8', 'n');
constexpr t_fourcc kTypeText = KIV_FOURCC('T', 'E', 'X', 'T');

// Products of ticks and 1,024,000 outgrow 64 bits at the fastest tempos.
__extension__ typedef __int128 wide;

// Program change (0xC0) and channel pressure (0xD0) carry one data byte; other channel messages
// carry two. The low four bits are the channel and are masked off, so 0xC5 counts as 0xC0. Both
// readers and both writers depend on this to agree on an event's length.
bool two_byte_kind(unsigned char status)
{
    unsigned char kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0;
}

// A caller that wants no message may pass a null buffer or a size of 0. Longer text is cut to fit
// and still terminated.
void set_error(char* err, size_t errsize, const char* text)
{
    if (err && errsize)
        snprintf(err, errsize, "%s", text);
}

// ---- standard MIDI file reading ----

struct MidiReader {
    // Borrowed from the caller and never freed here. The parser keeps pos <= end, which lets it
    // compute end - pos without wrapping round.
    const unsigned char* data;
    size_t pos;
    size_t end;     // the end of the track being read
    t_msstore* store;
    // System-exclusive bytes are packed four to an event; `sxpos` is the
    // place of the next byte in the current one, `pending` the delta of the
    // next event it opens.
    int sxpos;
    int64_t pending;
    // Set from a 240 until its 247 is stored. While it is set, a 247 packet continues the message;
    // otherwise such a packet is an escape.
    bool sysexopen;
    bool nomemory;
};

// Success must stay 0, because callers write `if (ReadResult e = ...)` and pass on any other
// value.
enum ReadResult { kReadOk = 0, kReadBad, kReadTruncated, kReadTooLong, kReadNoMemory, kReadFormat };

// A variable-length number of at most four bytes, within the track.
ReadResult read_var(MidiReader* r, int64_t* out)
{
    int64_t v = 0;
    for (int i = 0; i < 4; i++) {
        // Checked before each byte, since the number may run into the end of the track at any
        // point.
        if (r->pos >= r->end)
            return kReadTruncated;
        unsigned char b = r->data[r->pos++];
        // Seven bits a byte, highest group first: 0x81 0x48 gives 1 * 128 + 72 = 200. Four bytes
        // give at most 0x0FFFFFFF.
        v = (v << 7) | (b & 0x7F);
        if (b < 128) {
            *out = v;
            return kReadOk;
        }
    }
    // The fourth byte still had its continuation bit set.
    return kReadBad;
}

// Adds one byte of a message: place 0 opens a new event that takes the pending delta, and places 1
// to 3 patch the event appended last. Nothing else may be appended while sxpos is not 0, or the
// patch would land in the wrong event. Failure is only flagged, so read_track has to look at
// nomemory.
void store_byte(MidiReader* r, unsigned char b)
{
    if (r->sxpos == 0) {
        if (!msstore_append(r->store, (uint16_t)r->pending, b, 0, 0, 0))
            r->nomemory = true;
        r->pending = 0;
    } else if (r->store->curevent > r->store->curblock->events) {
        // The write position is one past the last event, so the guard above keeps this from
        // stepping before the block's array.
        r->store->curevent[-1].bytes[r->sxpos] = b;
    }
    // After the fourth byte the place returns to 0, so 240 1 2 3 4 247 becomes the events {240, 1,
    // 2, 3} and {4, 247, 0, 0}.
    r->sxpos = (r->sxpos + 1) % 4;
}

// Ends a message that something else interrupts, so that a stored message has its 247. Does
// nothing when none is open, so callers need not test first.
void close_sysex(MidiReader* r)
{
    if (!r->sysexopen)
        return;
    store_byte(r, 247);
    r->sysexopen = false;
    r->sxpos = 0;
}

// Carries a delta that no stored event takes.
void store_filler(MidiReader* r, int64_t gap)
{
    // A gap of 0 needs no event, and leaving sxpos alone then lets an open message go on filling
    // its current event.
    if (gap <= 0)
        return;
    if (!msstore_append(r->store, (uint16_t)gap, kMsFiller, 0, 0, 0))
        r->nomemory = true;
    // Bytes of an open message go on in an event after the filler.
    r->sxpos = 0;
}

// A division of ticks per quarter note starts at 120 beats per minute and
// follows tempo events; a time-code division counts ticks per second and
// has no tempo.
ReadResult read_track(MidiReader* r, int64_t division, bool timecode)
{
    // 120 beats per minute is two quarter notes a second, so a division of 96 gives 192 ticks per
    // second.
    int64_t tps = timecode ? division : 2 * division;
    // Times count from the start of the stretch since the last tempo change,
    // so that no rounding accumulates from event to event.
    int64_t stretch_start = 0;   // 1/1,024 ms
    int64_t stretch_ticks = 0;
    int64_t total = 0;           // ms given to events so far
    unsigned char running = 0;
    while (r->pos < r->end) {
        // The helpers that store bytes and fillers return nothing, so their failures are picked up
        // here, one event later.
        if (r->nomemory)
            return kReadNoMemory;
        int64_t delta = 0;
        if (ReadResult e = read_var(r, &delta))
            return e;
        stretch_ticks += delta;
        // One second is 1,024,000 units. At 192 ticks per second, 96 ticks give 96 * 1024000 / 192
        // = 512,000 units, which is 500 ms after the shift by 10.
        wide units = stretch_start + (wide)stretch_ticks * 1024000 / tps;
        // Checked before the narrowing below, so the shifted value always fits in 64 bits.
        if (units >= (wide)kMsMaxTime << 10)
            return kReadTooLong;
        // The difference between two rounded absolute times, not a rounded delta: a fraction
        // dropped at one event is made up at a later one.
        int64_t gap = (int64_t)(units >> 10) - total;
        total += gap;
        const t_msevent* before = r->store->curevent;
        // May append events for a long gap and takes their time out of `gap`. What is left must
        // fit the uint16_t casts further down.
        if (!msstore_fill(r->store, &gap))
            return kReadNoMemory;
        // If events were added, the last one is no longer part of the open message, so its next
        // byte has to start a new event.
        if (r->store->curevent != before)
            r->sxpos = 0;
        if (r->pos >= r->end)
            return kReadTruncated;
        unsigned char b = r->data[r->pos];
        if (b == 240 || b == 247) {
            r->pos++;
            int64_t len = 0;
            if (ReadResult e = read_var(r, &len))
                return e;
            // Comparing with the bytes that remain, rather than adding len to pos, cannot
            // overflow.
            if ((uint64_t)len > r->end - r->pos)
                return kReadTruncated;
            const unsigned char* bytes = r->data + r->pos;
            r->pos += (size_t)len;
            if (b == 247 && !r->sysexopen) {
                // An escape outside a message: nothing of it is kept but its time.
                store_filler(r, gap);
                continue;
            }
            if (b == 240) {
                // Must come before pending is set: a closing 247 that opens an event of its own
                // would otherwise take the delta meant for the new message.
                close_sysex(r);
                r->sxpos = 0;
                r->pending = gap;
                store_byte(r, 240);
                r->sysexopen = true;
            } else {
                // A continuation packet. Its delta goes to the next event opened, which may not be
                // the event its first bytes land in.
                r->pending = gap;
            }
            for (int64_t i = 0; i < len; i++) {
                unsigned char c = bytes[i];
                // 247 is accepted only as the last byte of a packet; anywhere else it falls into
                // the bad-byte case below, like any other byte of 128 or more.
                if (c == 247 && i == len - 1) {
                    store_byte(r, 247);
                    r->sysexopen = false;
                    r->sxpos = 0;
                } else if (c >= 128) {
                    return kReadBad;
                } else {
                    store_byte(r, c);
                }
            }
            // No event was opened to take the delta, because the packet was empty or fitted in the
            // current event. With one place free, a one-byte packet 5 ms later leaves pending at
            // 5, and a filler carries it.
            if (r->pending > 0) {
                store_filler(r, r->pending);
                r->pending = 0;
            }
            continue;
        }
        // Only 255 with type 47 or 81 has an effect here. The rest are skipped by their length,
        // but their time is kept.
        if (b >= 241) {
            r->pos++;
            if (r->pos >= r->end)
                return kReadTruncated;
            unsigned char type = r->data[r->pos++];
            int64_t len = 0;
            if (ReadResult e = read_var(r, &len))
                return e;
            if ((uint64_t)len > r->end - r->pos)
                return kReadTruncated;
            const unsigned char* bytes = r->data + r->pos;
            r->pos += (size_t)len;
            // Closed before the filler goes in, since a filler would otherwise split the open
            // event from its 247.
            close_sysex(r);
            store_filler(r, gap);
            // End of track. Its delta is already stored, so silence at the end of a sequence
            // survives; bytes after it are ignored.
            if (b == 255 && type == 47)
                break;
            // The value is microseconds per quarter note in three bytes, high byte first.
            if (b == 255 && type == 81 && len >= 3 && !timecode) {
                int64_t tempo = ((int64_t)bytes[0] << 16) | ((int64_t)bytes[1] << 8) | bytes[2];
                // A tempo of 0 would divide by zero; a very slow one still
                // leaves a tick rate that divides.
                if (tempo > 0) {
                    // The ticks so far are converted at the old rate, so this has to run before
                    // tps changes.
                    stretch_start += (int64_t)((wide)stretch_ticks * 1024000 / tps);
                    stretch_ticks = 0;
                    // With a division of 96, a tempo of 600,000 gives 100 beats per minute and 100
                    // * 96 / 60 = 160 ticks per second.
                    tps = (60000000 / tempo) * division / 60;
                    if (tps < 1)
                        tps = 1;
                }
            }
            continue;
        }
        close_sysex(r);
        unsigned char status = running;
        // A byte below 128 is already the first data byte under the running status. It is not
        // consumed here, so the read of d1 picks it up.
        if (b >= 128) {
            status = b;
            running = b;
            r->pos++;
        } else if (!running) {
            // Data came before any status byte, so there is no status to repeat.
            return kReadBad;
        }
        unsigned char d1 = 0, d2 = 0;
        if (r->pos >= r->end)
            return kReadTruncated;
        d1 = r->data[r->pos++];
        if (!two_byte_kind(status)) {
            if (r->pos >= r->end)
                return kReadTruncated;
            d2 = r->data[r->pos++];
        }
        if (d1 >= 128 || d2 >= 128)
            return kReadBad;
        if (!msstore_append(r->store, (uint16_t)gap, status, d1, d2, 0))
            return kReadNoMemory;
    }
    // A track may stop without an end-of-track event; a message still open is then closed here.
    close_sysex(r);
    // Catches a failure from the last pass or from the close above, which the test at the top of
    // the loop did not see.
    return r->nomemory ? kReadNoMemory : kReadOk;
}

// Widening to 32 bits before the shift keeps a first byte of 128 or more from shifting into the
// sign of an int.
uint32_t be32(const unsigned char* p)
{
    return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
}

}  // namespace

// Returns 0, or -1 with a message in err. Events are appended as they are parsed, so after a
// failure `into` may hold part of the track; callers pass a store they can throw away.
extern "C" long midifile_read(t_msstore* into, const unsigned char* data, size_t size,
                              bool headerless, char* err, size_t errsize)
{
    if (size > kMaxFileBytes) {
        set_error(err, errsize, "file too large");
        return -1;
    }
    // By default the whole buffer is the track. This stands for headerless data, which is read at
    // 96 ticks per quarter note.
    MidiReader r = {data, 0, size, into, 0, 0, false, false};
    int64_t division = 96;
    bool timecode = false;
    if (!headerless) {
        if (size < 4 || memcmp(data, "MThd", 4) != 0) {
            set_error(err, errsize, "bad midi file");
            return -1;
        }
        if (size < 14) {
            set_error(err, errsize, "bad midi file (truncated)");
            return -1;
        }
        uint32_t length = be32(data + 4);
        int format = (data[8] << 8) | data[9];
        // Read as signed, because the top bit marks a time-code division.
        int raw = (int16_t)((data[12] << 8) | data[13]);
        if (length != 6) {
            set_error(err, errsize, "bad midi file");
            return -1;
        }
        if (format != 0) {
            set_error(err, errsize, "sorry, I take single-track files only");
            return -1;
        }
        if (raw > 0)
            division = raw;
        else {
            // The high byte is the negated frame rate and the low byte the ticks per frame: 0xE7
            // 0x28 is -25 and 40, so 1,000 ticks per second.
            division = (int64_t)(data[13]) * -(int64_t)(int8_t)data[12];
            timecode = true;
        }
        // A zero in either time-code byte ends up here; read_track divides by this number.
        if (division <= 0) {
            set_error(err, errsize, "bad midi file");
            return -1;
        }
        // Chunks before the track are skipped.
        size_t pos = 14;
        for (;;) {
            // pos never passes size, so the subtraction cannot wrap. Each round moves on by at
            // least the 8 bytes of a chunk header, so the loop ends.
            if (size - pos < 8) {
                set_error(err, errsize, "bad midi file (truncated)");
                return -1;
            }
            uint32_t chunk = be32(data + pos + 4);
            bool track = memcmp(data + pos, "MTrk", 4) == 0;
            pos += 8;
            if (chunk > size - pos) {
                set_error(err, errsize, "bad midi file (truncated)");
                return -1;
            }
            // The first track chunk is the one read. Its own length becomes the limit, so data
            // after it is never parsed.
            if (track) {
                r.pos = pos;
                r.end = pos + chunk;
                break;
            }
            pos += chunk;
        }
    }
    switch (read_track(&r, division, timecode)) {
    case kReadOk:
        return 0;
    case kReadTruncated:
        set_error(err, errsize, "bad midi file (truncated)");
        break;
    case kReadTooLong:
        set_error(err, errsize, "sequence too long");
        break;
    case kReadNoMemory:
        set_error(err, errsize, "out of memory");
        break;
    default:
        set_error(err, errsize, "bad midi file");
        break;
    }
    return -1;
}

// ---- text reading ----

namespace {

enum TokenKind { kTokEnd, kTokNumber, kTokSemi, kTokOther };

struct TextReader {
    void* binbuf;
    // The two offsets are the cursor: binbuf_getatom moves them, and both start at 0.
    long typeoffset;
    long valueoffset;
};

// Integers and floats both come back as a double, so callers have one range check to make. `value`
// is left alone for every other kind of token.
TokenKind next_token(TextReader* t, double* value)
{
    t_atom a;
    if (binbuf_getatom(t->binbuf, &t->typeoffset, &t->valueoffset, &a))
        return kTokEnd;
    if (a.type == A_LONG) {
        *value = (double)a.value.w_long;
        return kTokNumber;
    }
    if (a.type == A_FLOAT) {
        *value = a.value.w_float;
        return kTokNumber;
    }
    return a.type == A_SEMI ? kTokSemi : kTokOther;
}

}  // namespace

// Each line is an absolute time in ms, then the bytes of one event, then a semicolon. A message
// longer than four bytes runs over several lines, so insysex has to last from line to line. As
// with midifile_read, `into` may be partly filled on failure.
extern "C" long midiseq_readtextbinbuf(t_msstore* into, void* binbuf, char* err, size_t errsize)
{
    TextReader t = {binbuf, 0, 0};
    const char* truncated = "bad MIDI file (truncated)";
    double previous = 0;
    bool insysex = false;
    for (;;) {
        double v = 0;
        TokenKind k = next_token(&t, &v);
        if (k == kTokEnd)
            return 0;
        if (k == kTokSemi)
            continue;
        if (k != kTokNumber) {
            set_error(err, errsize, "bad MIDI file");
            return -1;
        }
        // Written as negated comparisons so that a NaN fails too. It also keeps the later casts to
        // int64_t in range.
        if (!(v < (double)kMsMaxTime) || !(v > -(double)kMsMaxTime)) {
            set_error(err, errsize, "sequence too long");
            return -1;
        }
        double time = v;
        unsigned char bytes[4] = {0, 0, 0, 0};
        int count = 0;
        k = next_token(&t, &v);
        if (k == kTokEnd)
            return 0;
        if (k != kTokNumber || !(v >= 0 && v <= 255)) {
            set_error(err, errsize, k == kTokNumber ? "bad MIDI file (byte out of range)" : truncated);
            return -1;
        }
        auto status = (unsigned char)v;
        bool expect_semi = true;
        if (!insysex && status != 240) {
            // Text has no running status, so a line outside a message must start with a status
            // byte. The filler mark belongs to the store and is refused as input.
            if (status < 128 || status == kMsFiller) {
                set_error(err, errsize, truncated);
                return -1;
            }
            bytes[count++] = status;
            int data = two_byte_kind(status) ? 1 : 2;
            for (int i = 0; i < data; i++) {
                k = next_token(&t, &v);
                if (k != kTokNumber || !(v >= 0 && v <= 255)) {
                    set_error(err, errsize, k == kTokNumber ? "bad MIDI file (byte out of range)" : truncated);
                    return -1;
                }
                if (v >= 128) {
                    set_error(err, errsize, truncated);
                    return -1;
                }
                bytes[count++] = (unsigned char)v;
            }
        } else {
            // A new message may start inside one, as the recorder stores it.
            if (insysex && status >= 128 && status != 247 && status != 240) {
                set_error(err, errsize, truncated);
                return -1;
            }
            // This is 240, a data byte that continues the message, or a 247 that stands alone and
            // closes it.
            bytes[count++] = status;
            insysex = status != 247;
            while (insysex && count < 4) {
                k = next_token(&t, &v);
                if (k == kTokSemi) {
                    // The semicolon has been consumed, so the check after the bytes must not ask
                    // for another.
                    expect_semi = false;
                    break;
                }
                if (k != kTokNumber || !(v >= 0 && v <= 255)) {
                    set_error(err, errsize, k == kTokNumber ? "bad MIDI file (byte out of range)" : truncated);
                    return -1;
                }
                if (v >= 128) {
                    // Any byte of 128 or more ends the message and is stored as 247.
                    bytes[count++] = 247;
                    insysex = false;
                } else {
                    bytes[count++] = (unsigned char)v;
                }
            }
        }
        // Reached with the semicolon unread: after a channel message, after the end of a
        // system-exclusive message, or after four bytes of one that goes on.
        if (expect_semi && next_token(&t, &v) != kTokSemi) {
            set_error(err, errsize, truncated);
            return -1;
        }
        // Times that go back play at once.
        int64_t gap = time > previous ? (int64_t)time - (int64_t)previous : 0;
        // Moves only forward and keeps whole milliseconds, matching the truncated gap: times 10.9
        // and 11.2 give gaps of 10 and 1.
        if (time > previous)
            previous = (double)(int64_t)time;
        // The fill must come first, since it brings `gap` down to what the cast can hold.
        if (!msstore_fill(into, &gap) ||
            !msstore_append(into, (uint16_t)gap, bytes[0], bytes[1], bytes[2], bytes[3])) {
            set_error(err, errsize, "out of memory");
            return -1;
        }
    }
}

// ---- writing ----

namespace {

// Walks the events with the system-exclusive state a reader needs.
struct EventWalk {
    // The walk holds pointers into the store, so the store must not change while it runs.
    const t_msstore* store;
    const t_msblock* block;
    long index;
    long count;
};

// Returns null at the end, and again on later calls. The loop steps over blocks that hold no
// events.
const t_msevent* walk_next(EventWalk* w)
{
    while (w->block) {
        if (w->index < w->count)
            return &w->block->events[w->index++];
        w->block = w->block->next;
        w->index = 0;
        // Counted through the store rather than taken as the block's capacity, since a block may
        // be only partly filled.
        w->count = w->block ? msstore_blockcount(w->store, w->block) : 0;
    }
    return nullptr;
}

EventWalk walk_begin(const t_msstore* s)
{
    return EventWalk{s, &s->block0, 0, msstore_blockcount(s, &s->block0)};
}

struct ByteOut {
    std::vector<unsigned char> bytes;
    void put(unsigned char b) { bytes.push_back(b); }
    // The inverse of read_var, good up to kMaxVar. Groups are collected lowest first and put out
    // in reverse: 200 is kept as 0x48, 0x81 and written as 0x81 0x48. Only the lowest group,
    // written last, lacks the continuation bit.
    void var(uint32_t v)
    {
        unsigned char tmp[4];
        int n = 0;
        tmp[n++] = v & 0x7F;
        while ((v >>= 7) && n < 4)
            tmp[n++] = (unsigned char)(0x80 | (v & 0x7F));
        while (n--)
            put(tmp[n]);
    }
};

// The largest delta a four-byte number holds.
constexpr int64_t kMaxVar = 0x0FFFFFFF;

void put_delta(ByteOut* out, int64_t* ticks)
{
    // A gap too long for one number is carried by empty text events.
    while (*ticks > kMaxVar) {
        out->var((uint32_t)kMaxVar);
        out->put(255);
        out->put(1);
        out->put(0);
        *ticks -= kMaxVar;
    }
    out->var((uint32_t)*ticks);
    *ticks = 0;
}

}  // namespace

// The result is a sysmem block that the caller frees. It is null when that allocation fails, and
// `size` is then left unset.
extern "C" unsigned char* midifile_write(const t_msstore* s, size_t* size)
{
    // Format 0, one track, 96 ticks per quarter note, then a track length of 0 that is patched
    // once the track is complete. No tempo event is written, so the default of 120 beats per
    // minute applies.
    static const unsigned char kHeader[22] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0,
                                              1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0, 0};
    ByteOut out;
    out.bytes.assign(kHeader, kHeader + sizeof kHeader);
    // Ticks of 1/0.192 ms, counted from the start so that no rounding
    // accumulates; fillers' time goes into the next written event.
    int64_t time = 0;
    int64_t written = 0;
    bool insysex = false;
    EventWalk w = walk_begin(s);
    while (const t_msevent* e = walk_next(&w)) {
        time += e->delta;
        const unsigned char* b = e->bytes;
        if (b[0] == kMsFiller)
            continue;
        // 24576 / 125 is 0.192 * 1,024, so 1,000 ms gives 196,608, and the shift leaves 192 ticks.
        // Subtracting what is already written turns the absolute time into a delta.
        int64_t ticks = ((time * 24576 / 125) >> 10) - written;
        written += ticks;
        if (insysex || b[0] == 240) {
            // The status byte of the packet stands for a leading 240, so the 240 is neither
            // counted nor repeated in the payload.
            int first = b[0] == 240 ? 1 : 0;
            int n = 0;
            for (int i = first; i < 4; i++) {
                n++;
                if (b[i] == 247)
                    break;
            }
            put_delta(&out, &ticks);
            // {240, 1, 2, 3} is written as 240, length 3, 1 2 3. A following {4, 247, 0, 0}
            // becomes a 247 packet of length 2 holding 4 247, which read_track joins to the first.
            out.put(first ? 240 : 247);
            out.var((uint32_t)n);
            insysex = true;
            for (int i = first; i < first + n; i++) {
                out.put(b[i]);
                if (b[i] == 247)
                    insysex = false;
            }
            continue;
        }
        put_delta(&out, &ticks);
        // The status is written out for every event; running status is not used.
        out.put(b[0]);
        out.put(b[1]);
        if (!two_byte_kind(b[0]))
            out.put(b[2]);
    }
    // Time left over from fillers at the end goes into the end-of-track event, so the sequence
    // keeps its full length.
    int64_t ticks = ((time * 24576 / 125) >> 10) - written;
    put_delta(&out, &ticks);
    out.put(255);
    out.put(47);
    out.put(0);
    // The track length leaves out the 22 bytes of header and is stored high byte first, as be32
    // reads it.
    size_t length = out.bytes.size() - 22;
    out.bytes[18] = (unsigned char)(length >> 24);
    out.bytes[19] = (unsigned char)(length >> 16);
    out.bytes[20] = (unsigned char)(length >> 8);
    out.bytes[21] = (unsigned char)length;
    auto* p = (unsigned char*)sysmem_newptr((unsigned long)out.bytes.size());
    if (!p)
        return nullptr;
    memcpy(p, out.bytes.data(), out.bytes.size());
    *size = out.bytes.size();
    return p;
}

namespace {

// The text form: one line an event, its absolute time first.
std::string text_of(const t_msstore* s)
{
    std::string text;
    int64_t time = 0;
    bool insysex = false;
    EventWalk w = walk_begin(s);
    while (const t_msevent* e = walk_next(&w)) {
        time += e->delta;
        const unsigned char* b = e->bytes;
        // The filler's delta has been added above, so dropping its line loses no time.
        if (b[0] == kMsFiller)
            continue;
        text += std::to_string(time);
        int n = 3;
        if (insysex || b[0] == 240) {
            insysex = true;
            // Counts up to and including the 247, or all four bytes if the message goes on. Zeros
            // after a 247 are padding and are not written.
            n = 0;
            for (int i = 0; i < 4; i++) {
                n++;
                if (b[i] == 247) {
                    insysex = false;
                    break;
                }
            }
        } else if (two_byte_kind(b[0])) {
            n = 2;
        }
        for (int i = 0; i < n; i++)
            text += " " + std::to_string(b[i]);
        text += ";\n";
    }
    return text;
}

}  // namespace

// The caller owns the returned binbuf. It is null if none could be made, and empty if only the
// text handle could not be allocated.
extern "C" void* midiseq_writetextbinbuf(const t_msstore* s)
{
    std::string text = text_of(s);
    void* b = binbuf_new();
    t_handle h = sysmem_newhandle((long)text.size() + 1);
    if (!b || !h) {
        if (h)
            sysmem_freehandle(h);
        return b;
    }
    memcpy(*h, text.c_str(), text.size() + 1);
    // The handle includes the terminator, but the length passed here does not.
    binbuf_text(b, h, (long)text.size());
    sysmem_freehandle(h);
    return b;
}

// ---- files ----

namespace {

// Only these four spellings match; a mixed-case ending such as ".Txt" does not.
bool is_text_name(const char* name)
{
    size_t n = strlen(name);
    static const char* const kSuffixes[] = {".txt", ".text", ".TXT", ".TEXT"};
    for (const char* suffix : kSuffixes) {
        size_t k = strlen(suffix);
        // The length test keeps the pointer from starting before the name.
        if (n >= k && !strcmp(name + n - k, suffix))
            return true;
    }
    return false;
}

// 0 with the bytes; -1 when the file cannot be opened, -2 when too large.
long read_bytes(const char* name, short path, std::vector<unsigned char>* out)
{
    t_filehandle fh = nullptr;
    if (path_opensysfile(name, path, &fh, READ_PERM) || !fh)
        return -1;
    long eof = 0;
    long err = 0;
    // The size is checked before the buffer is resized, so an oversized file costs no memory.
    if (sysfile_geteof(fh, &eof) || eof < 0)
        err = -1;
    else if ((size_t)eof > kMaxFileBytes)
        err = -2;
    if (!err) {
        out->resize((size_t)eof);
        long count = eof;
        // `count` goes in as the bytes wanted and comes back as the bytes read; a short read
        // counts as a failure. An empty file skips the read and succeeds with no bytes.
        if (eof > 0 && (sysfile_read(fh, &count, out->data()) || count != eof))
            err = -1;
    }
    sysfile_close(fh);
    return err;
}

// Writes the bytes to a temporary file beside the named one and renames it
// over, so a failed write leaves the old file as it was; a sequence is an
// ordinary document, so a new file gets the usual mode.
long write_replacing(const char* name, short path, const void* data, size_t size)
{
    return path_replacefilecontent(name, path, (const char*)data, (long)size, 0) ? -1 : 0;
}

// Reads a located file into a store of its own and takes it only when the
// whole file was read.
long midiseq_readfile(t_midiseq* x, const char* name, short path, t_fourcc type)
{
    std::vector<unsigned char> bytes;
    long got = read_bytes(name, path, &bytes);
    if (got == -2) {
        object_error(&x->ob, "%s: file too large", name);
        return -1;
    }
    if (got) {
        object_error(&x->ob, "%s: can't open", name);
        return -1;
    }
    bool text = type == kTypeText || is_text_name(name);
    // Content outranks name and type: a MIDI file called "song.txt" is still read as MIDI.
    if (bytes.size() >= 4 && !memcmp(bytes.data(), "MThd", 4))
        text = false;
    t_msstore fresh;
    msstore_init(&fresh);
    char err[128] = "";
    long result = 0;
    if (text) {
        object_post(&x->ob, "reading %s", name);
        void* b = binbuf_new();
        // The handle stays null when the binbuf is null, so one test covers both failures.
        t_handle h = b ? sysmem_newhandle((long)bytes.size() + 1) : nullptr;
        if (!h) {
            snprintf(err, sizeof err, "out of memory");
            result = -1;
        } else {
            if (!bytes.empty())
                memcpy(*h, bytes.data(), bytes.size());
            (*h)[bytes.size()] = 0;
            binbuf_text(b, h, (long)bytes.size());
            sysmem_freehandle(h);
            result = midiseq_readtextbinbuf(&fresh, b, err, sizeof err);
        }
        if (b)
            freeobject((t_object*)b);
    } else {
        bool headerless = type == kType9n8n;
        // A file of another type is accepted only if it starts with "MThd". One typed as MIDI goes
        // on to midifile_read, which checks the header itself.
        if (!headerless && type != kTypeMidi && (bytes.size() < 4 || memcmp(bytes.data(), "MThd", 4))) {
            object_error(&x->ob, "%s: not a MIDI file", name);
            return -1;
        }
        object_post(&x->ob, "reading: %s", name);
        result = midifile_read(&fresh, bytes.data(), bytes.size(), headerless, err, sizeof err);
    }
    if (result) {
        msstore_clear(&fresh);
        object_error(&x->ob, "%s: %s", name, err);
        return -1;
    }
    // Playback stops before its events are replaced. `fresh` is not cleared afterwards, because
    // its contents have been handed over.
    midiseq_stop(x);
    msstore_adopt(&x->store, &fresh);
    return 0;
}

// Works on a copy, because the search may rewrite the name it is given. The null type list lets a
// file of any type match.
bool locate(const char* given, char* name, short* path, t_fourcc* type)
{
    snprintf(name, PATH_NAME_SIZE, "%s", given);
    *type = 0;
    return locatefile_extended(name, path, type, nullptr, 0) == 0;
}

// Falls back to the dialog both when no name is given and when the named file is not found.
// Cancelling leaves the sequence as it is.
void midiseq_doread(t_midiseq* x, t_symbol* s, short, t_atom*)
{
    char name[PATH_NAME_SIZE];
    short path = 0;
    t_fourcc type = 0;
    const t_fourcc types[] = {kType9n8n, kTypeMidi, kTypeText};
    if (!s || !s->name[0] || !locate(s->name, name, &path, &type)) {
        name[0] = 0;
        if (open_dialog(name, &path, &type, types, 3))
            return;
    }
    midiseq_readfile(x, name, path, type);
}

void midiseq_dowrite(t_midiseq* x, t_symbol* s, short, t_atom*)
{
    char name[PATH_NAME_SIZE];
    // Used for a bare name, and also when a name with a slash cannot be split into a folder and a
    // file.
    short path = path_getdefault();
    bool text = false;
    if (s && s->name[0]) {
        snprintf(name, sizeof name, "%s", s->name);
        char leaf[PATH_NAME_SIZE];
        if (strchr(name, '/') && path_frompotentialpathname(name, &path, leaf) == 0 && leaf[0])
            snprintf(name, sizeof name, "%s", leaf);
        // A given name picks the format by its suffix; in the dialog the chosen type does.
        text = is_text_name(name);
    } else {
        const t_fourcc types[] = {kTypeMidi, kTypeText};
        t_fourcc type = kTypeMidi;
        snprintf(name, sizeof name, "%s", x->filename ? x->filename->name : "Untitled.mid");
        if (saveasdialog_extended(name, &path, &type, types, 2))
            return;
        text = type == kTypeText;
    }
    // Set for the length of the write; each exit from here on has to put it back to 0.
    x->writemode = 1;
    size_t size = 0;
    unsigned char* bytes = nullptr;
    std::string body;
    if (text) {
        body = text_of(&x->store);
    } else {
        bytes = midifile_write(&x->store, &size);
        if (!bytes) {
            object_error(&x->ob, "%s: out of memory", name);
            x->writemode = 0;
            return;
        }
    }
    object_post(&x->ob, "writing: %s", name);
    long err = text ? write_replacing(name, path, body.data(), body.size())
                    : write_replacing(name, path, bytes, size);
    // Freed whether or not the write worked. It stays null for text, whose bytes belong to `body`.
    if (bytes)
        sysmem_freeptr(bytes);
    if (err)
        object_error(&x->ob, "%s: can't create", name);
    x->writemode = 0;
}

// Shows the chosen file's raw bytes in an editor window, without parsing them or touching the
// sequence.
void midiseq_dodump(t_midiseq* x, t_symbol*, short, t_atom*)
{
    char name[PATH_NAME_SIZE];
    snprintf(name, sizeof name, "%s", x->filename ? x->filename->name : "");
    short path = 0;
    t_fourcc type = 0;
    const t_fourcc types[] = {kType9n8n, kTypeMidi};
    if (open_dialog(name, &path, &type, types, 2))
        return;
    std::vector<unsigned char> bytes;
    if (read_bytes(name, path, &bytes)) {
        object_error(&x->ob, "%s: can't open", name);
        return;
    }
    std::string text;
    for (size_t i = 0; i < bytes.size(); i++) {
        text += std::to_string(bytes[i]) + " ";
        // Breaks the line after indexes 7, 15, 23 and so on, giving eight numbers a line.
        if (i % 8 == 7)
            text += "\n";
    }
    if (t_object* ed = jed_new(&x->ob, 0))
        object_method(ed, gensym("inserttext"), text.c_str(), gensym("utf-8"));
}

}  // namespace

// Reads at once in the caller's thread and never opens a dialog: a missing or unknown name just
// returns -1.
extern "C" long midiseq_locate(t_midiseq* x, t_symbol* name)
{
    char found[PATH_NAME_SIZE];
    short path = 0;
    t_fourcc type = 0;
    if (!name || !name->name[0] || !locate(name->name, found, &path, &type))
        return -1;
    return midiseq_readfile(x, found, path, type);
}

// File access and dialogs belong on the main thread, and this message may arrive on the
// scheduler's, so the work is deferred.
extern "C" void midiseq_read(t_midiseq* x, t_symbol* s)
{
    defer(&x->ob, (t_deferfn)midiseq_doread, s, 0, nullptr);
}

// The store is read when the deferred call runs, so the file holds the events present then.
extern "C" void midiseq_write(t_midiseq* x, t_symbol* s)
{
    defer(&x->ob, (t_deferfn)midiseq_dowrite, s, 0, nullptr);
}

extern "C" void midiseq_dump(t_midiseq* x)
{
    defer(&x->ob, (t_deferfn)midiseq_dodump, nullptr, 0, nullptr);
}
