// follow.cpp: the score follower. It keeps a score of notes in `seq`'s event
// store, and while following it looks for each incoming pitch a little ahead
// of its place in the score, and outputs the numbers of the notes passed.

#include <cstdio>
#include <cstring>

#include "builtins/midiseq.h"
#include "kiv/kernel.h"

namespace {

// Follows a player through a stored score. follow_follow puts the place on the first note;
// follow_int then looks for each incoming pitch from that place on, and either moves the place
// past the match or restores it. The place is block, index, noteindex and scoretime taken
// together, so follow_fwd advances them as one and a failed search puts them all back. Notes
// jumped over are kept in a small table, so that one played late is absorbed without moving the
// place. Bytes from the embedded sequencer come back through follow_bytes and leave as pitches.
constexpr long kAssistInlet = 1;
constexpr size_t kAssistSize = 512;
constexpr int kSkipped = 16;

struct t_skipnote {
    // Score time, the running sum of event deltas, not clock time.
    double time;
    short key;      // -1: a free entry
};

struct t_follow {
    // Has to stay the first member: follow_bytes casts a t_midiseq pointer back to t_follow, and
    // the midiseq methods registered on this class receive the t_follow pointer as their own.
    t_midiseq seq;
    void* indexout;
    // How many notes a search may pass before `window` begins to bound it.
    short skiplimit;
    short window;
    long noteindex;
    double scoretime;
    double lastmatch;
    double matchtime;
    void* pitchout;
    t_skipnote skipped[kSkipped];
    long pendingkey;
    char octaves;
    // 0 ignores data bytes, 1 expects a key, 2 expects the velocity that completes the note.
    char pxstate;
    // The current place: an event of a block, index -1 before the first
    // event; a null block is the end of the score.
    t_msblock* block;
    long index;
};

t_class* s_follow_class = nullptr;

double now_ms()
{
    double t = 0;
    clock_getftime(&t);
    return t;
}

// The mask drops the channel. A note-on with velocity 0 means note-off in MIDI, so it is no score
// note.
bool is_note(const t_msevent* e) { return (e->bytes[0] & 0xF0) == 0x90 && e->bytes[2] != 0; }

bool at_end(const t_follow* x)
{
    // Index -1 does not count as the end, even with an empty first block, so the first step can go
    // ahead.
    return !x->block || x->index >= msstore_blockcount(&x->seq.store, x->block);
}

// Needs at_end to be false and the index not to be -1; neither is checked here.
const t_msevent* current(const t_follow* x) { return &x->block->events[x->index]; }

void step_event(t_follow* x)
{
    x->index++;
    if (x->index < msstore_blockcount(&x->seq.store, x->block))
        return;
    x->block = x->block->next;
    x->index = 0;
}

void clear_skipped(t_follow* x)
{
    for (auto& s : x->skipped)
        s.key = -1;
}

bool matches(const t_follow* x, long key, long v)
{
    // With octaves on, a score key of 60 is matched by 48, 60 and 72.
    return key == v || (x->octaves && (key == v + 12 || key == v - 12));
}

// Steps to the next score note, adding the deltas passed to the score time.
void follow_fwd(t_follow* x)
{
    if (at_end(x)) {
        object_post(&x->seq.ob, "still end of score");
        return;
    }
    // Raised before the next note is looked for, so passing the last note counts too: at the end
    // of a score of 3 notes, noteindex is 3.
    x->noteindex++;
    for (;;) {
        step_event(x);
        if (at_end(x))
            return;
        // Deltas of events that are not notes must be added as well, or the score time would fall
        // behind.
        x->scoretime += current(x)->delta;
        if (is_note(current(x)))
            return;
    }
}

void follow_follow(t_follow* x, t_atom_long n)
{
    midiseq_stop(&x->seq);
    clear_skipped(x);
    x->block = &x->seq.store.block0;
    x->index = -1;
    x->seq.following = 1;
    x->noteindex = -1;
    x->lastmatch = x->scoretime = 0;
    follow_fwd(x);
    x->matchtime = now_ms();
    // Each extra step skips one note: n = 2 leaves the place on the third note, number 2. Zero or
    // a negative n stays on the first.
    for (t_atom_long i = 0; i < n; i++)
        follow_fwd(x);
    outlet_int(x->indexout, x->noteindex);
}

void follow_next(t_follow* x)
{
    clear_skipped(x);
    if (!x->seq.following) {
        object_error(&x->seq.ob, "next: need to turn on follow");
        return;
    }
    if (!at_end(x)) {
        t_msevent e = *current(x);
        if (!is_note(&e))
            object_bug(&x->seq.ob, "follow_next");
        // follow_in1 sends the pitch during these calls, so it leaves before the new note number
        // does.
        for (int i = 0; i < 3; i++)
            x->seq.bytefn(&x->seq, e.bytes[i]);
        follow_fwd(x);
    } else {
        object_post(&x->seq.ob, "end of score");
    }
    x->matchtime = now_ms();
    x->lastmatch = 0;
    outlet_int(x->indexout, x->noteindex);
}

void follow_int(t_follow* x, t_atom_long v)
{
    if (x->seq.recording) {
        // While recording, a bare pitch is stored as a full note-on on the first channel with
        // velocity 60.
        midiseq_int(&x->seq, 0x90);
        midiseq_int(&x->seq, v & 0x7F);
        midiseq_int(&x->seq, 60);
        return;
    }
    if (!x->seq.following)
        return;
    for (auto& s : x->skipped) {
        if (s.key < 0)
            continue;
        // Both times are score times. With a window of 150, a note skipped at 100 is dropped once
        // the last match is at 250 or later.
        if (x->lastmatch - s.time >= x->window) {
            s.key = -1;
            continue;
        }
        // A late note, such as one of a chord played in another order, uses up its entry. The
        // place stays and nothing is output.
        if (matches(x, s.key, v)) {
            s.key = -1;
            return;
        }
    }
    // The search moves the real place, so all four values are needed to undo it when nothing
    // matches.
    t_msblock* saved_block = x->block;
    long saved_index = x->index;
    long saved_note = x->noteindex;
    double saved_time = x->scoretime;
    // The notes passed in this search, a ring of the latest sixteen.
    t_skipnote passed[kSkipped];
    long npassed = 0;
    bool limited = false;
    double limit = 0;
    while (!at_end(x)) {
        const t_msevent* e = current(x);
        if (matches(x, e->bytes[1], v)) {
            x->lastmatch = x->scoretime;
            t_skipnote kept[kSkipped];
            int n = 0;
            long first = npassed > kSkipped ? npassed - kSkipped : 0;
            // Copies oldest first. After 20 passed notes, first is 4, and the slots are read as 4
            // to 15, then 0 to 3.
            for (long i = first; i < npassed; i++)
                kept[n++] = passed[i % kSkipped];
            // Earlier skipped notes only fill the room left, so the newly passed ones win when
            // there are more than sixteen.
            for (const auto& s : x->skipped)
                if (s.key >= 0 && n < kSkipped)
                    kept[n++] = s;
            for (int i = 0; i < kSkipped; i++)
                x->skipped[i] = i < n ? kept[i] : t_skipnote{0, -1};
            follow_fwd(x);
            x->matchtime = now_ms();
            // Sends every number gained, not just the last: from note 0, a match on note 2 moves
            // to 3 and sends 1, 2, 3.
            for (long i = saved_note + 1; i <= x->noteindex; i++)
                outlet_int(x->indexout, i);
            return;
        }
        passed[npassed % kSkipped] = t_skipnote{x->scoretime, (short)e->bytes[1]};
        npassed++;
        // The time limit is set once, from the first note over the allowance. With skiplimit 2 and
        // window 150, passing notes at 0, 100 and 200 lets the search go on up to score time 350.
        if (npassed > x->skiplimit && !limited) {
            limited = true;
            limit = x->scoretime + x->window;
        }
        follow_fwd(x);
        if (limited && x->scoretime > limit)
            break;
    }
    x->block = saved_block;
    x->index = saved_index;
    x->noteindex = saved_note;
    x->scoretime = saved_time;
}

void follow_float(t_follow* x, double f) { follow_int(x, (t_atom_long)f); }

// The pitch extractor: what the store plays comes out as pitches.
void follow_in1(t_follow* x, t_atom_long b)
{
    if (b >= 128) {
        // Any status byte restarts the parser, and only a note-on, on whichever channel, lets data
        // bytes through.
        x->pxstate = (b & 0xF0) == 0x90 ? 1 : 0;
    } else if (x->pxstate == 1) {
        x->pendingkey = b;
        x->pxstate = 2;
    } else if (x->pxstate == 2) {
        outlet_int(x->pitchout, x->pendingkey & 0x7F);
        // Back to expecting a key, so running status works: further key and velocity pairs need no
        // new status byte.
        x->pxstate = 1;
    }
}

void follow_bytes(t_midiseq* s, long b) { follow_in1((t_follow*)s, b); }

void follow_assist(t_follow*, void*, long message, long index, char* dest)
{
    if (!dest)
        return;
    const char* text = message == kAssistInlet ? " MIDI Pitch Input, Many Other Messages"
                       : index == 0            ? " Number of Note In Score"
                                               : " MIDI Pitch Output";
    snprintf(dest, kAssistSize, "%s", text);
}

void* follow_new(t_symbol*, long ac, t_atom* av)
{
    auto* x = (t_follow*)object_alloc(s_follow_class);
    if (!x)
        return nullptr;
    x->pitchout = intout(x);
    x->indexout = intout(x);
    midiseq_init(&x->seq);
    // Set after midiseq_init, so that these values replace whatever it put there and played bytes
    // reach follow_bytes.
    x->seq.out = nullptr;
    x->seq.doneout = nullptr;
    x->seq.bytefn = follow_bytes;
    x->skiplimit = 2;
    x->window = 150;
    x->noteindex = -1;
    x->scoretime = x->lastmatch = x->matchtime = 0;
    clear_skipped(x);
    x->pendingkey = 0;
    x->octaves = 0;
    x->pxstate = 0;
    x->block = nullptr;
    x->index = 0;
    long i = 0;
    if (ac > 0 && av[0].type == A_SYM && !strcmp(av[0].value.w_sym->name, "-o")) {
        x->octaves = 1;
        i = 1;
    }
    if (i < ac) {
        if (av[i].type == A_SYM) {
            x->seq.filename = av[i].value.w_sym;
            if (midiseq_locate(&x->seq, x->seq.filename))
                object_error(&x->seq.ob, "couldn't read %s", x->seq.filename->name);
        } else {
            object_error(&x->seq.ob, "bad filename");
        }
        i++;
    }
    if (i < ac) {
        if (av[i].type == A_LONG) {
            t_atom_long n = av[i].value.w_long;
            // Clamped before the cast to short, since 40000 would otherwise wrap to -25536.
            x->skiplimit = (short)(n < 0 ? 0 : n > 32767 ? 32767 : n);
        } else {
            object_error(&x->seq.ob, "third arg needs an integer");
        }
        i++;
    }
    if (i < ac) {
        if (av[i].type == A_LONG) {
            t_atom_long n = av[i].value.w_long;
            x->window = (short)(n < -32768 ? -32768 : n > 32767 ? 32767 : n);
        } else {
            object_error(&x->seq.ob, "fourth arg needs an integer");
        }
    }
    return x;
}

void follow_free(t_follow* x) { midiseq_free(&x->seq); }

}  // namespace

extern "C" void follow_initclass(void)
{
    t_class* c = class_new("follow", (method)follow_new, (method)follow_free, (long)sizeof(t_follow),
                           nullptr, A_GIMME, 0);
    class_addmethod(c, (method)follow_int, "int", A_LONG, 0);
    class_addmethod(c, (method)follow_float, "float", A_FLOAT, 0);
    class_addmethod(c, (method)follow_follow, "follow", A_DEFLONG, 0);
    class_addmethod(c, (method)follow_next, "next", 0);
    class_addmethod(c, (method)follow_in1, "in1", A_LONG, 0);
    class_addmethod(c, (method)midiseq_start, "start", A_DEFLONG, 0);
    class_addmethod(c, (method)midiseq_bang, "bang", 0);
    class_addmethod(c, (method)midiseq_stop, "stop", 0);
    class_addmethod(c, (method)midiseq_record, "record", 0);
    class_addmethod(c, (method)midiseq_append, "append", 0);
    class_addmethod(c, (method)midiseq_delay, "delay", A_LONG, 0);
    class_addmethod(c, (method)midiseq_read, "read", A_DEFSYM, 0);
    class_addmethod(c, (method)midiseq_write, "write", A_DEFSYM, 0);
    class_addmethod(c, (method)midiseq_dump, "dump", 0);
    class_addmethod(c, (method)midiseq_print, "print", 0);
    class_addmethod(c, (method)follow_assist, "assist", A_CANT, 0);
    class_addmethod(c, (method)stdinletinfo, "inletinfo", A_CANT, 0);
    class_register(gensym("box"), c);
    s_follow_class = c;
}
