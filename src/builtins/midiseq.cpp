// midiseq.cpp: `seq`, which records the MIDI bytes it receives with their
// timing and plays them back, at a chosen speed or driven by ticks. The
// events live in six-byte slots in blocks of sixteen, so recording never
// moves data and a block is allocated only every sixteenth event.

#include "builtins/midiseq.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "kernel/old_classes_internal.h"
#include "kiv/kernel.h"

namespace {

// Incoming bytes are assembled into messages by midiseq_int, stamped with the milliseconds since
// the previous event and appended to a store; playback walks that store and sends the bytes out
// again one at a time. Recording and playing share the position curblock, curevent and curend, so
// each mode first halts whatever is running and then sets the pointers for its own use.
// midiseq_start arms the clock, or leaves that to ticks, and midiseq_clk sends what is due, moves
// on and arms the clock for the next event. Receivers can call back into the object during any
// output, so the state is checked again after sending.
constexpr long kAssistInlet = 1;
constexpr size_t kAssistSize = 512;

t_messlist* s_midiseq_class = nullptr;

t_msblock* msblock_new()
{
    auto* b = (t_msblock*)sysmem_newptr(sizeof(t_msblock));
    if (b)
        b->next = nullptr;
    return b;
}

void msblock_free(t_msblock* b) { sysmem_freeptr(b); }

// Lengths of the messages of status 0xF0-0xFF, by the low four bits.
const char kSystemLength[16] = {0, 1, 3, 2, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

// The channel bits are masked off, so 192 to 223 all count as one status and one data byte.
// Statuses from 240 up give false and take their length from kSystemLength.
bool two_byte_kind(unsigned char status)
{
    unsigned char kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0;
}

double now_ms()
{
    double t = 0;
    clock_getftime(&t);
    return t;
}

// Bytes go to bytefn when one is set and otherwise to the outlet, never to both.
void midiseq_out(t_midiseq* x, long b)
{
    if (x->bytefn)
        x->bytefn(x, b);
    else if (x->out)
        outlet_int(x->out, b);
}

}  // namespace

// ---- the store ----

extern "C" void msstore_init(t_msstore* s)
{
    // The pointers refer to block0 inside the store itself, so a store cannot be moved by a plain
    // copy; msstore_adopt does that. Blocks hanging on block0.next are not freed here, so a store
    // in use must go through msstore_clear.
    memset(&s->block0, 0, sizeof s->block0);
    s->lastcount = 0;
    s->curblock = &s->block0;
    s->curevent = s->block0.events;
    s->curend = s->block0.events + kMsBlockEvents;
}

extern "C" void msstore_clear(t_msstore* s)
{
    t_msblock* b = s->block0.next;
    while (b) {
        t_msblock* next = b->next;
        msblock_free(b);
        b = next;
    }
    msstore_init(s);
}

extern "C" bool msstore_append(t_msstore* s, uint16_t delta, unsigned char b0, unsigned char b1,
                               unsigned char b2, unsigned char b3)
{
    // Here curend must mark the capacity of the block, as msstore_init and msstore_toend set it,
    // whereas midiseq_start sets it to the end of the used events. The seventeenth event is the
    // first to allocate, and a failed allocation leaves the store unchanged.
    if (s->curevent >= s->curend) {
        t_msblock* b = msblock_new();
        if (!b)
            return false;
        s->curblock->next = b;
        s->curblock = b;
        s->curevent = b->events;
        s->curend = b->events + kMsBlockEvents;
        // lastcount describes the last block alone; the block before it now counts as full because
        // it has a successor.
        s->lastcount = 0;
    }
    t_msevent* e = s->curevent++;
    e->delta = delta;
    e->bytes[0] = b0;
    e->bytes[1] = b1;
    e->bytes[2] = b2;
    e->bytes[3] = b3;
    s->lastcount++;
    return true;
}

extern "C" bool msstore_fill(t_msstore* s, int64_t* gap)
{
    // A gap of 150000 becomes two fillers of 65535 and leaves 18930 for the real event, while a
    // gap of exactly 65535 needs no filler. On failure the fillers already appended stay in the
    // store.
    while (*gap > kMsMaxDelta) {
        if (!msstore_append(s, kMsMaxDelta, kMsFiller, 0, 0, 0))
            return false;
        *gap -= kMsMaxDelta;
    }
    if (*gap < 0)
        *gap = 0;
    return true;
}

extern "C" long msstore_blockcount(const t_msstore* s, const t_msblock* b)
{
    return b->next ? kMsBlockEvents : s->lastcount;
}

extern "C" bool msstore_empty(const t_msstore* s) { return !s->block0.next && s->lastcount == 0; }

extern "C" void msstore_toend(t_msstore* s)
{
    t_msblock* b = &s->block0;
    while (b->next)
        b = b->next;
    // With a full last block curevent equals curend, and the next append allocates.
    s->curblock = b;
    s->curevent = b->events + s->lastcount;
    s->curend = b->events + kMsBlockEvents;
}

extern "C" void msstore_adopt(t_msstore* dst, t_msstore* src)
{
    // The inline events are copied, but the allocated blocks change owner by pointer. lastcount
    // must be set before msstore_toend, which works out a write point inside dst; the pointers of
    // src would lead into src's own block0. The two stores must differ, since dst is emptied
    // first.
    msstore_clear(dst);
    memcpy(dst->block0.events, src->block0.events, sizeof dst->block0.events);
    dst->block0.next = src->block0.next;
    dst->lastcount = src->lastcount;
    msstore_toend(dst);
    src->block0.next = nullptr;
    msstore_init(src);
}

// ---- recording ----

namespace {

void midiseq_insevent(t_midiseq* x, unsigned char b0, unsigned char b1, unsigned char b2,
                      unsigned char b3)
{
    double now = now_ms();
    // The delta is cut to whole milliseconds, 12.9 giving 12, and a clock that went backwards
    // gives 0. The fillers for a long gap must precede the event, because the remainder only fits
    // 16 bits after msstore_fill.
    double d = now - x->lasttime;
    int64_t gap = d > 0 ? (int64_t)d : 0;
    x->lasttime = now;
    if (!msstore_fill(&x->store, &gap) || !msstore_append(&x->store, (uint16_t)gap, b0, b1, b2, b3))
        object_error(&x->ob, "out of memory");
}

}  // namespace

extern "C" void midiseq_int(t_midiseq* x, t_atom_long n)
{
    if (!x->recording || n < 0 || n > 255 || n == kMsFiller)
        return;
    auto b = (unsigned char)n;
    if (b == 240)
        x->insysex = 1;
    // Inside a system-exclusive message bytes go straight into stored events, and msgcount counts
    // those used in the latest event. Outside one, msgcount counts the bytes gathered in msgbuf.
    if (x->insysex) {
        if (b == 240 || b == 247 || b < 128) {
            // Four bytes share an event: 240 1 2 3 4 247 is stored as 240 1 2 3 and then 4 247 0
            // 0, each with the time of its first byte. The test for the first slot of a block
            // keeps curevent[-1] from reaching in front of the array.
            if (b == 240 || x->msgcount >= 4 || x->msgcount < 1 || x->store.curevent == x->store.curblock->events) {
                midiseq_insevent(x, b, 0, 0, 0);
                x->msgcount = 1;
            } else {
                // The event just appended is the one before the write point.
                x->store.curevent[-1].bytes[(int)x->msgcount] = b;
                x->msgcount++;
            }
            if (b == 247) {
                x->insysex = 0;
                x->msgcount = 0;
            }
            return;
        }
        object_post(&x->ob, "unterminated sysex");
        // Any other status byte ends the message. The nested call stores the closing 247 and
        // clears insysex, after which b is handled below as an ordinary status.
        midiseq_int(x, 247);
    }
    if (b >= 128) {
        if (b >= 0xF0)
            x->msglen = kSystemLength[b & 15];
        else
            x->msglen = two_byte_kind(b) ? 2 : 3;
        // A count above 1 means data bytes had arrived for a message that never became complete;
        // it is dropped when msgbuf is overwritten.
        if (x->msgcount > 1)
            object_post(&x->ob, "truncated midi message");
        x->msgbuf[0] = b;
        x->msgbuf[1] = x->msgbuf[2] = x->msgbuf[3] = 0;
        x->msgcount = 1;
    } else {
        // A data byte needs a status that takes data.
        if (x->msglen <= 1 || x->msgcount < 1 || x->msgcount >= x->msglen)
            return;
        x->msgbuf[(int)x->msgcount] = b;
        x->msgcount++;
    }
    if (x->msgcount == x->msglen) {
        midiseq_insevent(x, x->msgbuf[0], x->msgbuf[1], x->msgbuf[2], x->msgbuf[3]);
        // The status stays in msgbuf for running status: 144 60 100 62 100 gives two events, the
        // second being 144 62 100. After a one-byte message msglen is 1, so data bytes that follow
        // it are ignored.
        x->msgcount = 1;
        x->msgbuf[1] = x->msgbuf[2] = x->msgbuf[3] = 0;
    }
}

namespace {

void midiseq_float(t_midiseq* x, double f) { midiseq_int(x, (t_atom_long)f); }

void midiseq_halt(t_midiseq* x)
{
    // Changing the serial makes a midiseq_clk that is still in its sending loop return, even if
    // playing is set again before it looks.
    x->playserial++;
    if (x->insysex) {
        object_post(&x->ob, "incomplete sysex");
        if (x->recording) {
            // This must run before recording is cleared, since midiseq_int ignores input when not
            // recording. During playback the closing 247 is sent instead, so that the receiver is
            // not left inside an open message.
            midiseq_int(x, 247);
        } else {
            x->insysex = 0;
            midiseq_out(x, 247);
        }
    }
    x->insysex = 0;
    x->playing = 0;
    x->recording = 0;
    x->following = 0;
    x->msgcount = 0;
    x->msglen = 0;
    clock_unset(x->playclock);
}

}  // namespace

extern "C" void midiseq_stop(t_midiseq* x) { midiseq_halt(x); }

extern "C" void midiseq_clear(t_midiseq* x)
{
    // Playback is halted before the blocks go, because curevent may point into one of them.
    midiseq_halt(x);
    msstore_clear(&x->store);
}

extern "C" void midiseq_record(t_midiseq* x)
{
    midiseq_clear(x);
    // The first event's delta counts from this moment, so silence before the first note is kept.
    x->lasttime = now_ms();
    x->recording = 1;
}

extern "C" void midiseq_append(t_midiseq* x)
{
    midiseq_halt(x);
    // Playing leaves the position in the middle of the sequence with curend cut to the used
    // events; recording on from there would overwrite events.
    msstore_toend(&x->store);
    x->lasttime = now_ms();
    x->recording = 1;
}

extern "C" void midiseq_delay(t_midiseq* x, t_atom_long d)
{
    if (msstore_empty(&x->store)) {
        object_warn(&x->ob, "empty");
        return;
    }
    // The range is tested before the cast to 16 bits, which would turn 65536 into 0.
    if (d >= kMsMaxDelta) {
        object_error(&x->ob, "delay limited to 65535");
        return;
    }
    if (d < 0)
        return;
    x->store.block0.events[0].delta = (uint16_t)d;
}

namespace {

void midiseq_hook(t_midiseq* x, double factor)
{
    // A product past the 16-bit delta is held at its largest value rather
    // than wrapped into a short one.
    for (t_msblock* b = &x->store.block0; b; b = b->next) {
        long n = msstore_blockcount(&x->store, b);
        for (long i = 0; i < n; i++) {
            double v = b->events[i].delta * factor;
            // Written as a negation so that NaN, which fails every comparison, also becomes 0.
            if (!(v > 0))
                v = 0;
            else if (v > kMsMaxDelta)
                v = kMsMaxDelta;
            b->events[i].delta = (uint16_t)v;
        }
    }
}

}  // namespace

// ---- playing ----

extern "C" void midiseq_start(t_midiseq* x, t_atom_long speed)
{
    // A negative speed selects tick mode: ticktime stays at -1 and no clock is set until the
    // second tick.
    x->ticktime = speed < 0 ? -1 : 0;
    midiseq_halt(x);
    t_msstore* s = &x->store;
    s->curblock = &s->block0;
    s->curevent = s->block0.events;
    // Speed 1024 is normal and also stands in for 0 and negative values. The upper limit keeps
    // ratefactor at 1 or more: speed 2048 gives 512, and a delta of 1000 then waits (512 * 1000)
    // >> 10 = 500 ms.
    long divisor = speed > 0 ? (long)(speed > 1048576 ? 1048576 : speed) : 1024;
    s->curend = s->block0.events + msstore_blockcount(s, &s->block0);
    if (s->curevent >= s->curend)
        return;
    x->playing = 1;
    x->ratefactor = 1048576 / divisor;
    // elapsed is the sequence time at which the event at curevent is due, counted in unscaled
    // deltas.
    x->elapsed = s->curevent->delta;
    x->tickcount = 0;
    x->insysex = 0;
    if (x->ticktime == 0)
        clock_fdelay(x->playclock, (double)((x->ratefactor * (long)s->curevent->delta) >> 10));
}

extern "C" void midiseq_bang(t_midiseq* x) { midiseq_start(x, 1024); }

namespace {

void midiseq_send(t_midiseq* x, const t_msevent* e)
{
    unsigned char st = e->bytes[0];
    // Fillers only carry time, inside a system-exclusive message as well.
    if (st == kMsFiller)
        return;
    if (x->insysex || st == 240) {
        for (int i = 0; i < 4; i++) {
            unsigned char b = e->bytes[i];
            if (b == 240)
                x->insysex = 1;
            midiseq_out(x, b);
            // Stopping at 247 keeps the zeros that pad the last event from being sent.
            if (b == 247) {
                x->insysex = 0;
                break;
            }
        }
        return;
    }
    if (st < 240) {
        midiseq_out(x, st);
        midiseq_out(x, e->bytes[1]);
        if (!two_byte_kind(st))
            midiseq_out(x, e->bytes[2]);
        return;
    }
    if (st & 15)
        midiseq_out(x, st);
    if (st == 242 || st == 243 || st == 245)
        midiseq_out(x, e->bytes[1]);
    if (st == 242)
        midiseq_out(x, e->bytes[2]);
}

// Moves to the next event; false at the end of the sequence.
bool midiseq_advance(t_midiseq* x)
{
    t_msstore* s = &x->store;
    s->curevent++;
    if (s->curevent < s->curend)
        return true;
    t_msblock* next = s->curblock->next;
    if (!next)
        return false;
    // The position moves only when there is a next block, and curend follows the number of events
    // used in it.
    s->curblock = next;
    s->curevent = next->events;
    s->curend = next->events + msstore_blockcount(s, next);
    return s->curevent < s->curend;
}

}  // namespace

extern "C" void midiseq_clk(t_midiseq* x)
{
    if (!x->playing)
        return;
    // A receiver may stop and restart the player while an event is being sent. playing would then
    // be set again, and only the changed serial shows that this loop is out of date.
    unsigned long serial = x->playserial;
    for (;;) {
        // Copied: a receiver may clear or refill the store meanwhile.
        t_msevent e = *x->store.curevent;
        midiseq_send(x, &e);
        if (!x->playing || x->playserial != serial)
            return;
        if (!midiseq_advance(x)) {
            // The player is marked as finished before the bang, so a receiver can start it again
            // at once to loop the sequence.
            x->playing = 0;
            x->playserial++;
            if (x->doneout)
                outlet_bang(x->doneout);
            return;
        }
        // Events with delta 0 belong to the same moment, such as the notes of a chord, and are
        // sent in this one call.
        if (x->store.curevent->delta != 0)
            break;
    }
    long d = x->store.curevent->delta;
    long wait = (x->ratefactor * d) >> 10;
    if (x->ticktime == 0)
        clock_fdelay(x->playclock, (double)wait);
    else if (now_ms() + (double)wait < x->ticktime)
        clock_fdelay(x->playclock, (double)wait);
    x->elapsed += d;
}

namespace {

void midiseq_tick(t_midiseq* x)
{
    if (!x->playing || x->ticktime == 0)
        return;
    double now = now_ms();
    long nowms = (long)now;
    // The first tick only records its time, as an interval needs two.
    if (x->tickcount == 0) {
        x->lasttick = nowms;
        x->tickcount = 1;
        return;
    }
    long interval = nowms - x->lasttick;
    // The lower bound also keeps the division below from dividing by zero.
    if (interval < 2)
        interval = 2;
    else if (interval > 1200)
        interval = 1200;
    x->lasttick = nowms;
    x->ratefactor = 21333 / interval;
    long n = x->tickcount++;
    // The sequence position after n ticks, at 48 ticks to 1000 ms. Whole groups of 48 are counted
    // exactly, so the rounding never adds up: 60 ticks give 1000 + ((12 * 21333) >> 10) = 1249.
    long position = (n / 48) * 1000 + (((n % 48) * 21333) >> 10);
    double wait = (double)x->ratefactor * (double)(x->elapsed - position) / 1024.0;
    if (wait < 0)
        wait = 0;
    // Playback may run on for 40 ms after a tick. If the ticks cease, it pauses there until the
    // next one.
    x->ticktime = now + 40;
    if (now + wait < x->ticktime)
        clock_fdelay(x->playclock, wait);
}

}  // namespace

// ---- printing ----

extern "C" void midiseq_print(t_midiseq* x)
{
    t_msstore* s = &x->store;
    if (msstore_empty(s)) {
        object_post(&x->ob, "no sequence");
        return;
    }
    object_post(&x->ob, "midiseq:");
    // A local flag, so printing does not disturb the insysex of a running player or recorder.
    bool insysex = false;
    // Only the first block is listed, at most sixteen events; the dots at the end stand for the
    // rest.
    long n = msstore_blockcount(s, &s->block0);
    for (long i = 0; i < n; i++) {
        const t_msevent* e = &s->block0.events[i];
        const unsigned char* b = e->bytes;
        char line[96];
        if (b[0] == kMsFiller) {
            snprintf(line, sizeof line, "(%ld)-> ", (long)e->delta);
        } else if (insysex || b[0] == 240) {
            std::string text = "(" + std::to_string(e->delta) + (insysex ? ")-> " : ") ");
            insysex = true;
            for (int k = 0; k < 4; k++) {
                text += std::to_string(b[k]) + " ";
                if (b[k] == 247) {
                    insysex = false;
                    break;
                }
            }
            object_post(&x->ob, "%s", text.c_str());
            continue;
        } else if (two_byte_kind(b[0])) {
            snprintf(line, sizeof line, "(%ld) %d %d", (long)e->delta, b[0], b[1]);
        } else {
            snprintf(line, sizeof line, "(%ld) %d %d %d", (long)e->delta, b[0], b[1], b[2]);
        }
        object_post(&x->ob, "%s", line);
    }
    if (s->block0.next)
        object_post(&x->ob, "...");
}

// ---- the class ----

namespace {

void midiseq_assist(t_midiseq*, void*, long message, long index, char* dest)
{
    if (!dest)
        return;
    const char* text = message == kAssistInlet ? " MIDI Data In, Many Other Messages"
                       : index == 0            ? " MIDI Data Out When Playing"
                                               : " bang When Sequence Done";
    snprintf(dest, kAssistSize, "%s", text);
}

void midiseq_freemethod(t_midiseq* x) { midiseq_free(x); }

void c_midiseq(void*)
{
    c_new(gensym("seq"), (method)midiseq_freemethod, (long)sizeof(t_midiseq), 0, 0);
    c_addmess((method)midiseq_int, gensym("int"), A_LONG, 0);
    c_addmess((method)midiseq_float, gensym("float"), A_FLOAT, 0);
    // The argument is optional; without it midiseq_start gets 0 and plays at normal speed.
    c_addmess((method)midiseq_start, gensym("start"), A_DEFLONG, 0);
    c_addmess((method)midiseq_bang, gensym("bang"), A_NOTHING);
    c_addmess((method)midiseq_tick, gensym("tick"), A_NOTHING);
    c_addmess((method)midiseq_stop, gensym("stop"), A_NOTHING);
    c_addmess((method)midiseq_record, gensym("record"), A_NOTHING);
    c_addmess((method)midiseq_append, gensym("append"), A_NOTHING);
    c_addmess((method)midiseq_delay, gensym("delay"), A_LONG, 0);
    c_addmess((method)midiseq_hook, gensym("hook"), A_FLOAT, 0);
    c_addmess((method)midiseq_print, gensym("print"), A_NOTHING);
    c_addmess((method)midiseq_read, gensym("read"), A_DEFSYM, 0);
    c_addmess((method)midiseq_write, gensym("write"), A_DEFSYM, 0);
    c_addmess((method)midiseq_dump, gensym("dump"), A_NOTHING);
    c_addmess((method)midiseq_assist, gensym("assist"), A_CANT, 0);
    c_addmess((method)stdinletinfo, gensym("inletinfo"), A_CANT, 0);
}

t_midiseq* midiseq_alloc()
{
    static std::once_flag built;
    t_midiseq* x = nullptr;
    // The first caller gets its object from inside call_once. Later callers, for whom the lambda
    // does not run, find x still null and create theirs below.
    std::call_once(built, [&x] { x = (t_midiseq*)box_obj_new(&s_midiseq_class, (method)c_midiseq); });
    if (!x)
        x = (t_midiseq*)box_obj_new(&s_midiseq_class, (method)c_midiseq);
    return x;
}

}  // namespace

extern "C" void midiseq_init(t_midiseq* x)
{
    msstore_init(&x->store);
    x->playclock = clock_new(x, (method)midiseq_clk);
    x->elapsed = x->tickcount = x->lasttick = 0;
    x->ticktime = 0;
    x->ratefactor = 1024;
    memset(x->msgbuf, 0, sizeof x->msgbuf);
    x->lasttime = 0;
    x->filename = nullptr;
    x->playing = x->recording = x->following = 0;
    x->insysex = x->msgcount = x->msglen = x->writemode = 0;
    x->playserial = 0;
    x->bytefn = nullptr;
}

extern "C" void midiseq_free(t_midiseq* x)
{
    // Clearing unsets the clock, so the clock object can only be freed afterwards.
    midiseq_clear(x);
    if (x->playclock)
        freeobject((t_object*)x->playclock);
    x->playclock = nullptr;
}

extern "C" void* midiseq_new(t_symbol*, long ac, t_atom* av)
{
    t_midiseq* x = midiseq_alloc();
    if (!x)
        return nullptr;
    // Outlets are created from right to left, which makes the data outlet the left one, index 0 in
    // midiseq_assist.
    x->doneout = bangout(x);
    x->out = intout(x);
    // The store must be set up before midiseq_locate reads a file into it.
    midiseq_init(x);
    if (ac > 0 && av && av[0].type == A_SYM && av[0].value.w_sym && av[0].value.w_sym->name[0]) {
        x->filename = av[0].value.w_sym;
        midiseq_locate(x, x->filename);
    }
    return x;
}
