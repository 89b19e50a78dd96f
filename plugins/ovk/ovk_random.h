// ovk_random.h: the generator `scramble` draws from: an integer form of the
// minimal-standard generator with a 32-entry shuffle table.
#pragma once

#include <cstdint>

#include "kiv/base.h"

// One step of the seed.
inline t_atom_long ovk_seed_step(t_atom_long s)
{
    s = 16807 * (s % 127773) - 2836 * (s / 127773);
    if (s < 0)
        s += 2147483647;
    return s;
}

// One draw: rebuilds the shuffle table when the seed or the last word asks
// for it, then takes a word from the table and puts the new seed there.
inline t_atom_long ovk_ran1s(t_atom_long* seed, t_atom_long* table, t_atom_long* last)
{
    if (*seed <= 0 || *last == 0) {
        if (*seed == 0)
            *seed = 1;
        else if (*seed < 0)
            *seed = *seed == INT64_MIN ? INT64_MAX : -*seed;
        // 40 steps; the last 32 fill the table from its end.
        for (int k = 0; k < 40; k++) {
            *seed = ovk_seed_step(*seed);
            if (k >= 8)
                table[39 - k] = *seed;
        }
    }
    *last = table[0];
    *seed = ovk_seed_step(*seed);
    t_atom_long j = *last / 67108864;
    if (j < 0 || j > 31)
        j = 0;
    *last = table[j];
    table[j] = *seed;
    return *last;
}
