// midi_queue.cpp: the byte ring between driver threads and the scheduler,
// and the distribution of each packet into the MIDI objects' channels.

#include <atomic>
#include <cstring>
#include <mutex>

#include "builtins/through_internal.h"
#include "kernel/sched_internal.h"
#include "kiv/atoms.h"
#include "kiv/clocks.h"
#include "kiv/memory.h"
#include "kiv/symbols.h"
#include "kiv/systhread.h"
#include "midi/midi_internal.h"

namespace {

constexpr unsigned char kNoStamp = 0x80;

// A copy of a packet's bytes as raw input receives it. The tag tells the
// distribution's blocks from any other object pointer an atom may carry.
constexpr uint64_t kBlockTag = 0x4b69764d49444942ull;  // "KivMIDIB"

struct t_midiblock {
    uint64_t tag;
    long count;
    unsigned char bytes[1];
};

void block_free(void* arg)
{
    auto* b = (t_midiblock*)arg;
    b->tag = 0;
    sysmem_freeptr(b);
}

t_atom_long ring_used(const t_sysmidi* x, t_atom_long tail)
{
    t_atom_long used = x->qwrite - tail;
    return used < 0 ? used + x->qwrap : used;
}

const char* const kChannelNames[kMidiChannelCount] = {
    "##midiin_midiin##", "##midiin_rtin##",   "##midiin_sysexin##", "##stdin_notein##",
    "##stdin_polyin##",  "##stdin_ctlin##",   "##stdin_pgmin##",    "##stdin_touchin##",
    "##stdin_bendin##"};

// Made once when the first class of a family registers, then kept: the
// system holds one reference on each for the life of the process.
std::atomic<t_through*> s_channels[kMidiChannelCount];
std::mutex s_channels_lock;

}  // namespace

extern "C" const char* midichannel_name(int which)
{
    return which >= 0 && which < kMidiChannelCount ? kChannelNames[which] : nullptr;
}

extern "C" t_through* midichannel(int which)
{
    if (which < 0 || which >= kMidiChannelCount)
        return nullptr;
    return s_channels[which].load(std::memory_order_acquire);
}

extern "C" void midichannel_make(int which)
{
    if (which < 0 || which >= kMidiChannelCount)
        return;
    std::lock_guard<std::mutex> lock(s_channels_lock);
    if (!s_channels[which].load())
        s_channels[which].store(through_new(gensym(kChannelNames[which])), std::memory_order_release);
}

extern "C" KIV_API void sysmidi_enqbigpacket(t_midiport* port, const unsigned char* bytes, t_atom_long count,
                                             t_atom_long nostamp, double time)
{
    t_sysmidi* x = sysmidi_instance();
    if (!x || !bytes || count <= 0)
        return;
    t_atom_long size = kMidiPacketHeader + (nostamp ? 0 : 8) + count;
    sysmidi_critical_enter();
    t_atom_long tail = x->qhold >= 0 ? x->qhold : x->qread;
    t_atom_long w = x->qwrite;
    // A packet that reaches the wrap limit ends the lap there, so it uses the
    // rest of the lap whatever its length; one position always stays free so
    // that a full ring never reads as empty.
    t_atom_long advance = w + size >= x->qwrap ? x->qwrap - w : size;
    if (size > kMidiRingSlack || ring_used(x, tail) + advance > x->qwrap - 1) {
        x->qdropped++;
        sysmidi_critical_exit();
        return;
    }
    unsigned char* at = x->qbuf + w;
    unsigned char flags = nostamp ? kNoStamp : 0;
    memcpy(at, &port, 8);
    at[8] = flags;
    int64_t n = count;
    memcpy(at + 9, &n, 8);
    at += kMidiPacketHeader;
    if (!nostamp) {
        memcpy(at, &time, 8);
        at += 8;
    }
    memcpy(at, bytes, (size_t)count);
    w += size;
    x->qwrite = w >= x->qwrap ? 0 : w;
    sysmidi_critical_exit();
    sched_midiarrived();
}

extern "C" void sysmidi_enqpacket(t_midiport* port, const unsigned char* bytes, t_atom_long count,
                                  t_atom_long nostamp, double time)
{
    sysmidi_enqbigpacket(port, bytes, count, nostamp, time);
}

extern "C" long sysmidi_rcvpacket(t_midiport** port, unsigned char** bytes, double* stamp, long* length)
{
    t_sysmidi* x = sysmidi_instance();
    if (!x)
        return -1;
    sysmidi_critical_enter();
    // The packet handed out last time has been distributed by now.
    x->qhold = -1;
    if (ring_used(x, x->qread) == 0) {
        sysmidi_critical_exit();
        return -1;
    }
    t_atom_long r = x->qread;
    unsigned char* at = x->qbuf + r;
    t_midiport* p = nullptr;
    memcpy(&p, at, 8);
    unsigned char flags = at[8];
    int64_t n = 0;
    memcpy(&n, at + 9, 8);
    at += kMidiPacketHeader;
    double t = 0;
    if (flags & kNoStamp) {
        clock_getftime(&t);
    } else {
        memcpy(&t, at, 8);
        at += 8;
    }
    x->qhold = r;
    r = (t_atom_long)(at - x->qbuf) + n;
    x->qread = r >= x->qwrap ? 0 : r;
    sysmidi_critical_exit();
    *port = p;
    *bytes = at;
    *stamp = t;
    *length = (long)n;
    return 0;
}

extern "C" t_atom_long sysmidi_droppedcount(void)
{
    t_sysmidi* x = sysmidi_instance();
    if (!x)
        return 0;
    sysmidi_critical_enter();
    t_atom_long n = x->qdropped;
    sysmidi_critical_exit();
    return n;
}

// ---- distribution ----

extern "C" void midiin_sendinput(long kind, t_object* sched, t_midiport*, t_midiport* port,
                                 unsigned char* bytes, long length)
{
    t_through* channel = midichannel(kind == 1   ? kMidiChanRtin
                                     : kind == 2 ? kMidiChanMidiin
                                     : kind == 3 ? kMidiChanSysexin
                                                 : -1);
    if (!channel || !bytes || length <= 0)
        return;
    auto* block = (t_midiblock*)sysmem_newptr((unsigned long)(sizeof(t_midiblock) + (size_t)length));
    if (!block)
        return;
    block->tag = kBlockTag;
    block->count = length;
    memcpy(block->bytes, bytes, (size_t)length);
    t_atom a[3];
    atom_setobj(a, port);
    atom_setobj(a + 1, block);
    atom_setlong(a + 2, length);
    static t_symbol* const input = gensym("input");
    through_scheduler_sendit_extended(channel, sched, nullptr, 0, input, 3, a, block_free, block);
}

extern "C" bool midiin_blockbytes(const t_atom* a, const unsigned char** bytes, long* count)
{
    if (!a || atom_gettype(a) != A_OBJ)
        return false;
    auto* b = (const t_midiblock*)atom_getobj(a);
    if (!b || b->tag != kBlockTag)
        return false;
    *bytes = b->bytes;
    *count = b->count;
    return true;
}

extern "C" void stdin_sendinput(t_object* sched, t_midiport* state, t_midiport* port, unsigned char* bytes)
{
    static const int kChannels[7] = {kMidiChanNotein, kMidiChanNotein, kMidiChanPolyin, kMidiChanCtlin,
                                     kMidiChanPgmin,  kMidiChanTouchin, kMidiChanBendin};
    static const int kDataBytes[7] = {2, 2, 2, 2, 1, 1, 2};
    if (!state || !port || !bytes || !port->pktbytes)
        return;
    t_atom_long kind = state->parsekind;
    if (kind < 0 || kind > 6)
        return;
    // Only the first message of a packet is decoded; one too short for its
    // kind, or with a status byte where data belongs, is not a message.
    long left = (long)(port->pktbytes + port->pktlen - bytes);
    int need = kDataBytes[kind];
    if (left < need)
        return;
    for (int i = 0; i < need; i++)
        if (bytes[i] & 0x80)
            return;
    t_through* channel = midichannel(kChannels[kind]);
    if (!channel)
        return;
    t_atom a[4];
    long ac = 0;
    atom_setobj(a + ac++, port);
    switch (kind) {
    case 0:
        atom_setlong(a + ac++, bytes[0]);
        atom_setlong(a + ac++, 0);
        break;
    case 1: case 2: case 3:
        atom_setlong(a + ac++, bytes[0]);
        atom_setlong(a + ac++, bytes[1]);
        break;
    case 4: case 5:
        atom_setlong(a + ac++, bytes[0]);
        break;
    case 6:
        atom_setlong(a + ac++, bytes[1]);
        break;
    }
    atom_setlong(a + ac++, state->parsechan + 1);
    static t_symbol* const input = gensym("input");
    through_scheduler_sendit(channel, sched, nullptr, 0, input, ac, a);
}
