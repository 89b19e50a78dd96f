// same_run.h: a figure judged against its reference in the same run. The
// two are timed in turns, round after round, and the ratio is taken of
// their medians, so that a neighbour's build slowing one round slows both
// sides of it and a lone slow round does not count.

#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

namespace same_run {

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// The seconds f takes.
template <class F>
double timed(F&& f)
{
    auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Figures {
    double ours = 0.0;        // median seconds of one round of ours
    double reference = 0.0;   // median seconds of one round of the reference
    double ratio() const { return reference > 0.0 ? ours / reference : 0.0; }
};

// Each callable runs one round and returns the seconds that count, so that
// setting up and freeing stay out. The order swaps every round, so that
// neither side always runs on a cache the other warmed.
template <class Ours, class Reference>
Figures in_turns(int rounds, Ours ours, Reference reference)
{
    std::vector<double> a, b;
    for (int i = 0; i < rounds; i++) {
        if (i % 2) {
            b.push_back(reference());
            a.push_back(ours());
        } else {
            a.push_back(ours());
            b.push_back(reference());
        }
    }
    return Figures{median(a), median(b)};
}

}  // namespace same_run
