// midi_bench.cpp: 1,000 notes from `noteout` through the loopback driver,
// the MIDI ring and the distribution to `notein`, against the same packets
// through a plain byte ring under a std::mutex, timed in the same run.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <deque>
#include <mutex>
#include <vector>

#include "kiv/kernel.h"
#include "kiv/midi.h"
#include "kiv/paths.h"
#include "kernel/sched_internal.h"
#include "midi/midi_internal.h"
#include "same_run.h"

namespace {

constexpr int kNotes = 1000;

// The object header comes first, so a Sink pointer can be passed wherever a t_object is expected.
struct Sink {
    t_object ob;
    t_atom_long count;
};

// Ignores the value: only the number of arrivals matters.
void sink_int(Sink* x, t_atom_long) { x->count++; }

// The static initialiser makes and registers the class on the first call; later calls return the
// same one.
t_class* sink_class()
{
    static t_class* c = [] {
        t_class* k = class_new("bench_midi_sink", nullptr, nullptr, sizeof(Sink), nullptr, 0);
        class_addmethod(k, (method)sink_int, "int", A_LONG, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Tries once and remembers the outcome, so a failure is not retried. The variable is set before
// the driver is loaded, and sysmidi_loaded is reached only when both the path lookup and the load
// succeed.
bool load_loopback()
{
    static bool loaded = [] {
        setenv("KIV_MIDI_LOOPBACK", "1", 1);
        short path = 0;
        char name[PATH_NAME_SIZE];
        if (path_frompathname(KIV_APP_MIDIDRIVERS, &path, name) || !sysmidi_trydriver("kivloop.kvo", path))
            return false;
        sysmidi_loaded(path);
        return true;
    }();
    return loaded;
}

// Passes on received packets one by one until sysmidi_rcvpacket returns nonzero.
void drain()
{
    t_midiport* port = nullptr;
    unsigned char* bytes = nullptr;
    double stamp = 0;
    long length = 0;
    while (sysmidi_rcvpacket(&port, &bytes, &stamp, &length) == 0)
        sched_midipacket_scheduler(port, bytes, length, nullptr, stamp);
}

// The reference: the packets' bytes through a byte ring under a mutex.
struct ByteRing {
    std::mutex lock;
    std::deque<unsigned char> bytes;
};

void BM_NotesThroughTheLoopback(benchmark::State& state)
{
    if (!load_loopback()) {
        state.SkipWithError("the loopback driver did not load");
        return;
    }
    auto* out = (t_object*)newinstance(gensym("noteout"), 0, nullptr);
    auto* in = (t_object*)newinstance(gensym("notein"), 0, nullptr);
    auto* sink = (Sink*)object_alloc(sink_class());
    sink->count = 0;
    // Connects the first outlet of notein to the sink, so each int leaving it adds one to the
    // count.
    outlet_add(outlet_nth(in, 0), sink);
    ByteRing ring;
    same_run::Figures f;
    long checksum = 0;
    for (auto _ : state) {
        f = same_run::in_turns(
            15,
            [&] {
                return same_run::timed([&] {
                    for (int i = 0; i < kNotes; i++) {
                        t_atom a;
                        // The velocity goes to the right inlet first, because the int sent to the
                        // left one is what triggers the note.
                        atom_setlong(&a, 64);
                        typedmess(out, gensym("in1"), 1, &a);
                        // Keeps the note number within MIDI's 0 to 127: i = 130 sends 2.
                        atom_setlong(&a, i & 127);
                        typedmess(out, gensym("int"), 1, &a);
                        drain();
                    }
                });
            },
            [&] {
                return same_run::timed([&] {
                    for (int i = 0; i < kNotes; i++) {
                        // The same note as a raw note-on message: status, note number, velocity
                        // 64.
                        const unsigned char note[3] = {0x90, (unsigned char)(i & 127), 64};
                        {
                            // This scope must end before the reader locks below; a std::mutex
                            // cannot be taken twice by one thread.
                            std::lock_guard<std::mutex> hold(ring.lock);
                            ring.bytes.insert(ring.bytes.end(), note, note + 3);
                        }
                        std::lock_guard<std::mutex> hold(ring.lock);
                        while (!ring.bytes.empty()) {
                            checksum += ring.bytes.front();
                            ring.bytes.pop_front();
                        }
                    }
                });
            });
    }
    benchmark::DoNotOptimize(checksum);
    // Without this, a path that delivers nothing would still report a time.
    if (sink->count == 0)
        state.SkipWithError("no note came back");
    // Seconds to microseconds for a whole pass of 1,000 notes, so 1,000 here means 1 a note.
    state.counters["ours_us"] = f.ours * 1e6;
    state.counters["mutex_ring_us"] = f.reference * 1e6;
    state.counters["ratio"] = f.ratio();
    // The sender goes before the sink its outlet points to.
    object_free(in);
    object_free(out);
    object_free(sink);
}

// One iteration is enough: in_turns does the repeating, and f keeps only the last iteration's
// figures.
BENCHMARK(BM_NotesThroughTheLoopback)->Iterations(1);

}  // namespace
