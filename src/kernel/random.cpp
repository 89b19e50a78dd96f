// random.cpp: the kernel's random numbers: the minimal standard generator
// behind a 32-entry shuffle table, two kernel instances for rerand and the
// same draw on state a caller owns.

#include "kernel/strings_internal.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

constexpr int32_t kModulus = 2147483647;  // 2^31 - 1
constexpr int32_t kMultiplier = 16807;
constexpr int32_t kQuotient = 127773;  // kModulus / kMultiplier
constexpr int32_t kRemainder = 2836;   // kModulus % kMultiplier
constexpr int kTableSize = 32;
constexpr int kWarmup = 8;
constexpr int32_t kDivisor = 67108864;  // 2^31 / kTableSize

// Any seed maps into 1 .. kModulus - 1. Within that range this is what the
// draw itself does (0 becomes 1, a negative value is negated); kModulus
// itself would step to 0 and stick there, and INT32_MIN cannot be negated.
constexpr int32_t rand_normalise(int64_t seed)
{
    int64_t s = seed % kModulus;
    if (s < 0)
        s = -s;
    return s == 0 ? 1 : static_cast<int32_t>(s);
}

// The second kernel generator gets its own point on the cycle: seeded alike,
// it would hand a thread that finds the first one busy a value the first has
// already given or will give.
constexpr int32_t rand_second_seed(int32_t first)
{
    return static_cast<int32_t>(static_cast<int64_t>(first) * 48271 % kModulus);
}

struct t_kernelgen {
    // Held for the whole draw; a thread that cannot take it goes elsewhere.
    std::atomic_flag busy = ATOMIC_FLAG_INIT;
    t_ranstate r;
};

t_kernelgen s_first{ATOMIC_FLAG_INIT, {1, {}, 0}};
t_kernelgen s_second{ATOMIC_FLAG_INIT, {rand_second_seed(1), {}, 0}};
// The order rerand tries them in.
t_kernelgen* const s_generators[] = {&s_first, &s_second};

bool gen_tryenter(t_kernelgen& g) { return !g.busy.test_and_set(std::memory_order_acquire); }

void gen_enter(t_kernelgen& g)
{
    while (!gen_tryenter(g))
        std::this_thread::yield();
}

void gen_exit(t_kernelgen& g) { g.busy.clear(std::memory_order_release); }

void gen_reset(t_kernelgen& g, int32_t state)
{
    g.r.state = state;
    for (int32_t& v : g.r.table)
        v = 0;
    g.r.last = 0;  // the next draw fills the table from the new state
}

uint64_t mix64(uint64_t z)
{
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Differs between runs and between calls within a run.
int32_t rand_runseed()
{
    static std::atomic<uint64_t> calls{0};
    using namespace std::chrono;
    uint64_t z = mix64(static_cast<uint64_t>(steady_clock::now().time_since_epoch().count()));
    z = mix64(z ^ static_cast<uint64_t>(system_clock::now().time_since_epoch().count()));
    z = mix64(z ^ (static_cast<uint64_t>(getpid()) << 32) ^ calls.fetch_add(1));
    return rand_normalise(static_cast<int64_t>(z >> 1));
}

}  // namespace

// Schrage's method: 16807 * s mod (2^31 - 1) without leaving 32 bits.
extern "C" int32_t rand_step(int32_t state)
{
    int32_t k = state / kQuotient;
    int32_t s = kMultiplier * (state - k * kQuotient) - kRemainder * k;
    return s < 0 ? s + kModulus : s;
}

extern "C" long ran1s(t_ranstate* r)
{
    if (!r)
        return 0;
    if (r->state <= 0 || r->state >= kModulus || r->last == 0) {
        r->state = rand_normalise(r->state);
        for (int j = kTableSize + kWarmup - 1; j >= 0; j--) {
            r->state = rand_step(r->state);
            if (j < kTableSize)
                r->table[j] = r->state;
        }
        r->last = r->table[0];
    }
    r->state = rand_step(r->state);
    // The mask changes nothing for a last value the draw made; it keeps a
    // corrupt one a caller handed in inside the table.
    int j = static_cast<int>(static_cast<uint32_t>(r->last) / kDivisor) & (kTableSize - 1);
    r->last = r->table[j];
    r->table[j] = r->state;
    return r->last;
}

extern "C" KIV_API long rerand(void)
{
    // The draw is a few dozen instructions, so a thread that finds both
    // generators busy just waits its turn.
    for (;;) {
        for (t_kernelgen* g : s_generators) {
            if (gen_tryenter(*g)) {
                long value = ran1s(&g->r);
                gen_exit(*g);
                return value;
            }
        }
        std::this_thread::yield();
    }
}

extern "C" void rand_setseed(long seed)
{
    int32_t state = seed == 0 ? rand_runseed() : rand_normalise(seed);
    // Both at once, so no draw sees one generator reseeded and not the other.
    gen_enter(s_first);
    gen_enter(s_second);
    gen_reset(s_first, state);
    gen_reset(s_second, rand_second_seed(state));
    gen_exit(s_second);
    gen_exit(s_first);
}
