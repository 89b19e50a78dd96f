// ovk.cpp: the list processor: its record, creation, the maximum size, how
// input reaches the modes, the output rule, clearing, the inlet hints and
// help texts, the generator `scramble` draws from, and the collecting,
// reordering and splitting modes.

#include "ovk.h"
#include "ovk_random.h"

#include "kiv/translation.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Runs one of a fixed set of list operations on two buffers of `maxsize` atoms. Input at the left
// inlet goes to ovk_process1, which stores it and usually ends in run_mode; input at the right
// inlet goes to ovk_process2, which stores an operand or argument for later. What `leftcount`,
// `rightcount` and `modearg` mean depends on the mode, so ovk_mode resets them before it picks a
// new one. Results leave through ovk_genout, which sends longer lists from a copy so that a
// receiver may feed messages back in. Registration must fill the symbol tables before an object is
// made.
t_class* s_ovk_class = nullptr;
t_common_symbols_table* s_common = nullptr;
t_symbol* s_list = nullptr;
t_symbol* s_empty = nullptr;
t_symbol* s_ovk = nullptr;
t_symbol* s_modesyms[OVK_MODECOUNT];

// The position of a name is its mode number, and k_assist is indexed by the same number. A new
// mode needs its entry at the same place in both tables, as well as its cases in the switches
// below.
const char* const k_modenames[OVK_MODECOUNT] = {
    "",       "group",  "join",   "iter",  "len",    "reg",   "rev",    "rot",
    "scramble", "sect", "slice",  "union", "ecils",  "sub",   "nth",    "mth",
    "lookup", "queue",  "stack",  "sort",  "sum",    "median", "stream", "unique",
    "lace",   "delace", "change", "compare", "thin", "filter"};

// Help texts: left inlet, right inlet, left outlet, right outlet.
const char* const k_assist[OVK_MODECOUNT][4] = {
    {nullptr, nullptr, nullptr, nullptr},
    {"(anything) items to collect into a list", "(int) maximum output list length",
     "(list) collected items as list", nullptr},
    {"(anything) first segment of list", "(anything) second segment of list",
     "(list) both segments joined as one list", nullptr},
    {"(anything) list to output in chunks", "(int) maximum size of output chunk",
     "(list) input list as consecutive chunks", nullptr},
    {"(anything) list to test", nullptr, "(int) length of list", nullptr},
    {"(anything) list to store and output immediately", "(anything) list to store",
     "(list) stored list", nullptr},
    {"(anything) list to reverse", nullptr, "(list) input list in reverse order", nullptr},
    {"(anything) list to rotate", "(int) rotate distance (positive=right, negative=left)",
     "(list) rotated input list", nullptr},
    {"(anything) items to scramble", "(anything) set items to scramble",
     "(anything) scrambled items", "(list) reordered indexes list"},
    {"(anything) first list to intersect", "(anything) second list to intersect",
     "(list) list of items in common between both input lists",
     "(bang) bang if nothing is common between both input lists"},
    {"(anything) list to split into two slices", "(int) size of left slice",
     "(list) left slice of input list", "(list) right slice of input list"},
    {"(anything) first list to union", "(anything) second list to union",
     "(list) all items in both input lists, no duplicates", nullptr},
    {"(anything) list to split into two slices", "(int) size of right slice",
     "(list) left slice of input list", "(list) right slice of input list"},
    {"(anything) list to search for sub-list", "(anything) sub-list to find",
     "(int) position of sub-list matches (if any)", "(int) number of sub-list matches (0 if none)"},
    {"(anything) list from which to extract nth element", "(int) position in list to extract",
     "(anything) nth element of list", "(list) source list with nth element removed"},
    {"(anything) list from which to extract mth element", "(int) position in list to extract",
     "(anything) mth element of list", "(list) source list with mth element removed"},
    {"(int/list) position (start at 0) in list to extract",
     "(anything) list from which to extract nth element", "(anything) nth element(s) of list",
     nullptr},
    {"(anything) items to add to queue", nullptr, "(anything) FIFO items on bang",
     "(int) number of items in queue"},
    {"(anything) items to push onto stack", nullptr, "(anything) items popped from stack",
     "(int) number of items in stack"},
    {"(anything) list to sort", "(int) sort direction", "(anything) sorted list",
     "(list) reordered indexes list"},
    {"(list) list of numbers", nullptr, "(int/float) sum of the list", nullptr},
    {"(list) list of numbers", nullptr, "(int/float) median value of the list", nullptr},
    {"(anything) item to collect", "(int) defines output list length",
     "(anything) last %ld elements", "(int) 1 if the %ld elements are defined"},
    {"(anything) left list input", "(anything) right list input",
     "(anything) list of items in the left list which are not in the right list", nullptr},
    {"(anything) left list input", "(anything) right list input", "(anything) interlaced list",
     nullptr},
    {"(anything) list input", nullptr, "(anything) deinterlaced left list",
     "(anything) deinterlaced right list"},
    {"(anything) list input", "(anything) set input list (without triggering)",
     "(anything) output list if it changed", "(int) 1 if the list changed, 0 otherwise"},
    {"(anything) left list input", "(anything) right list input",
     "(int) 1 when lists are equals, 0 otherwise", "(int/list) index(es) of the non equal item(s)"},
    {"(anything) list input", nullptr, "(anything) output list with no duplicate", nullptr},
    {"(anything) items to filter", "(anything) filtering items", "(anything) filtered items",
     "(list) indexes of filtered items"},
};

// The lower limit of 1 matters: ovk_anything always needs room for the message name, and the
// buffers are never asked for with zero atoms.
t_atom_long clamp_size(t_atom_long n)
{
    return n < 1 ? 1 : n > OVK_MAXSIZE_LIMIT ? OVK_MAXSIZE_LIMIT : n;
}

// The mode argument rule shared by most modes: clamped to M when positive.
t_atom_long clamp_positive(t_ovk* x, t_atom_long v)
{
    // With a maximum of 256, 300 becomes 256, 12 stays 12 and -5 becomes 0.
    return v > 0 ? (v < x->maxsize ? v : x->maxsize) : 0;
}

// The value of a right-inlet input: the first atom as an integer, 0 for
// none or a symbol (whose text is never parsed).
t_atom_long input_value(long ac, const t_atom* av)
{
    if (ac < 1 || !av)
        return 0;
    if (av[0].type == A_LONG)
        return av[0].value.w_long;
    if (av[0].type == A_FLOAT) {
        double f = av[0].value.w_float;
        // Only NaN differs from itself. It has to be caught here because it would pass both range
        // tests below.
        if (!(f == f))
            return 0;
        // Converting a double outside the 64-bit range is undefined, so values near the limits
        // (about 9.22e18) are pinned first. Others lose their fraction: 2.9 gives 2 and -2.9 gives
        // -2.
        if (f >= 9.2e18)
            return INT64_MAX;
        if (f <= -9.2e18)
            return INT64_MIN;
        return (t_atom_long)f;
    }
    return 0;
}

// A count of zero or less copies nothing, so callers may pass a remainder without testing it. The
// ranges may overlap.
void copy_atoms(t_atom* to, const t_atom* from, t_atom_long n)
{
    if (n > 0)
        std::memmove(to, from, (size_t)n * sizeof(t_atom));
}

// ---- the generator ----

t_atom_long random_index(t_ovk* x, t_atom_long n)
{
    ovk_ran1s(&x->seed, x->table, &x->last);
    // The remainder takes the sign of `last`, so a negative one is moved up into 0..n-1: -7 with n
    // = 5 gives -2, then 3. The caller must make sure that n is above 0.
    t_atom_long r = x->last % n;
    return r < 0 ? r + n : r;
}

// A value other than 0 gives a repeatable start. With 0 the seed is drawn from the tick count,
// passed once through the generator.
void scramble_seed(t_ovk* x, t_atom_long value)
{
    if (value) {
        x->seed = -value;
        return;
    }
    // A process-wide count that never repeats, so two objects made in one
    // tick still scramble differently.
    static std::atomic<t_atom_long> s_lasttick{0};
    t_atom_long now = (t_atom_long)systime_ticks();
    t_atom_long seen = s_lasttick.load(std::memory_order_relaxed);
    t_atom_long next;
    do {
        // Takes the clock when it has moved on, else one more than the last value handed out: two
        // calls at tick 100 get 100 and 101. When another thread gets in between, the exchange
        // reloads `seen` and the choice is made again.
        next = now > seen ? now : seen + 1;
    } while (!s_lasttick.compare_exchange_weak(seen, next, std::memory_order_relaxed));
    t_atom_long seed = -next;
    t_atom_long last = 0;
    t_atom_long word = ovk_ran1s(&seed, x->table, &last);
    x->seed = -word;
    x->last = 0;
}

// ---- the modes of this file ----

void ovk_process2(t_ovk* x, long ac, t_atom* av);

// Adds to the group begun in `left` and sends each full one. With a size of 3 and 1 2 stored, the
// input 3 4 5 6 7 8 sends 1 2 3 and 4 5 6 and keeps 7 8. The size never exceeds the maximum, so
// the stored part fits.
void group_input(t_ovk* x, t_atom_long n, const t_atom* av)
{
    t_atom_long g = x->modearg;
    if (g < 1)
        return;
    t_atom_long k = x->leftcount;
    t_atom_long used = 0;
    if (k < g) {
        t_atom_long take = n < g - k ? n : g - k;
        copy_atoms(x->left + k, av, take);
        used = take;
        k += take;
        x->leftcount = k;
    }
    if (k < g)
        return;
    // Counted as gone before it is sent, so a bang that comes back in during the output cannot
    // send the same group twice.
    x->leftcount = 0;
    ovk_genout(x, x->leftout, g, x->left);
    // Further full groups are sent straight from the input; only the rest that is too short goes
    // into `left`.
    while (n - used >= g) {
        ovk_genout(x, x->leftout, g, av + used);
        used += g;
    }
    t_atom_long r = n - used;
    copy_atoms(x->left, av + used, r);
    x->leftcount = r;
}

// In this mode the input waits in `right` while `leftcount` holds its length, and `left` serves as
// the chunk being sent. Seven items with a size of 3 leave as 3, 3 and 1.
void iter_send(t_ovk* x)
{
    t_atom_long c = x->modearg;
    if (c <= 0)
        return;
    // While this is set, ovk_process2 refuses a new chunk size with a warning.
    x->iterating = 1;
    for (t_atom_long pos = 0; pos < x->leftcount; pos += c) {
        t_atom_long k = x->leftcount - pos < c ? x->leftcount - pos : c;
        copy_atoms(x->left, x->right + pos, k);
        ovk_genout(x, x->leftout, k, x->left);
    }
    x->iterating = 0;
}

void join_send(t_ovk* x)
{
    t_atom_long n = x->leftcount;
    if (x->rightcount <= 0) {
        ovk_genout(x, x->leftout, n, x->left);
        return;
    }
    t_atom_long r = x->rightcount;
    // The left list has priority and the right one is cut to fit: with a maximum of 10, 8 items on
    // the left leave room for 2 from the right.
    if (n + r > x->maxsize)
        r = x->maxsize - n;
    if (r < 0)
        r = 0;
    // Built in a temporary array so that both stored lists stay intact and a bang can send the
    // same result again. If no array can be had, nothing is sent.
    t_atom fixed[OVK_TEMP_ATOMS];
    t_atom* out = ovk_temp_start(fixed, OVK_TEMP_ATOMS, (long)(n + r));
    if (!out)
        return;
    copy_atoms(out, x->left, n);
    copy_atoms(out + n, x->right, r);
    ovk_genout(x, x->leftout, n + r, out);
    ovk_temp_end(fixed, out);
}

void rot_send(t_ovk* x)
{
    t_atom_long n = x->leftcount;
    if (n <= 0)
        return;
    // The remainder keeps the sign of the distance, so 7 on five items acts like 2, and -1 stays
    // -1.
    t_atom_long r = x->modearg % n;
    t_atom fixed[OVK_TEMP_ATOMS];
    t_atom* out = ovk_temp_start(fixed, OVK_TEMP_ATOMS, (long)n);
    if (!out)
        return;
    // The two branches keep the source index from going negative. For 1 2 3 4 5 a distance of 2
    // starts at index 3 and gives 4 5 1 2 3; -1 starts at index 1 and gives 2 3 4 5 1.
    for (t_atom_long i = 0; i < n; i++)
        out[i] = r >= 0 ? x->left[(n - r + i) % n] : x->left[(i - r) % n];
    ovk_genout(x, x->leftout, n, out);
    ovk_temp_end(fixed, out);
}

void scramble_send(t_ovk* x)
{
    t_atom_long n = x->leftcount;
    if (n <= 0)
        return;
    // `right` starts as 0, 1, 2 and so on and goes through the same swaps as the items, so in the
    // end it tells where each item stood before this call. The order in `left` is changed for
    // good: another bang scrambles the scrambled list.
    for (t_atom_long i = 0; i < n; i++)
        atom_setlong(x->right + i, i);
    x->rightcount = n;
    for (t_atom_long i = 0; i < n; i++) {
        t_atom_long j = random_index(x, n);
        t_atom t = x->right[i];
        x->right[i] = x->right[j];
        x->right[j] = t;
        t = x->left[i];
        x->left[i] = x->left[j];
        x->left[j] = t;
    }
    // The right outlet goes first, as in the other modes here with two outputs, so that a receiver
    // has the indexes before the list arrives.
    ovk_genout(x, x->rightout, n, x->right);
    ovk_genout(x, x->leftout, n, x->left);
}

// The argument is the length of the left part: 1 2 3 4 5 with 2 sends 3 4 5 right, then 1 2 left.
// A list no longer than the argument leaves whole at the left and the right outlet stays silent.
// With 0 everything goes right, as ovk_genout drops an empty list.
void slice_send(t_ovk* x)
{
    t_atom_long n = x->leftcount;
    t_atom_long s = x->modearg;
    if (n > s) {
        copy_atoms(x->right, x->left + s, n - s);
        x->rightcount = n - s;
        ovk_genout(x, x->rightout, n - s, x->right);
    }
    ovk_genout(x, x->leftout, n < s ? n : s, x->left);
}

// Counts from the end of the list: 1 2 3 4 5 with 2 sends 4 5 right, then 1 2 3 left. If the
// argument covers the whole list, all of it goes right and the left outlet stays silent.
void ecils_send(t_ovk* x)
{
    t_atom_long n = x->leftcount;
    t_atom_long k = x->modearg < n ? x->modearg : n;
    if (k > 0) {
        copy_atoms(x->right, x->left + (n - k), k);
        x->rightcount = k;
        ovk_genout(x, x->rightout, k, x->right);
    }
    if (n - k > 0)
        ovk_genout(x, x->leftout, n - k, x->left);
}

// Serves `nth` and `mth` alike, because the argument is stored counting from 1 for both. For 10 20
// 30 and a stored 2 it sends 10 30 right, then 20 left.
void nth_send(t_ovk* x)
{
    t_atom_long n = x->leftcount;
    t_atom_long k = x->modearg - 1;
    t_atom fixed[OVK_TEMP_ATOMS];
    // Asks for at least one atom, so an empty list does not request an empty array.
    t_atom* out = ovk_temp_start(fixed, OVK_TEMP_ATOMS, (long)(n > 0 ? n : 1));
    if (!out)
        return;
    t_atom_long count = 0;
    for (t_atom_long i = 0; i < n; i++) {
        if (i == k) {
            // A substitute stored by ovk_process2 takes the place of the element instead of
            // leaving a gap: with 99 stored, 10 20 30 leaves the right outlet as 10 99 30.
            if (x->rightcount > 0)
                out[count++] = x->right[0];
        } else {
            out[count++] = x->left[i];
        }
    }
    if (count > 0)
        ovk_genout(x, x->rightout, count, out);
    ovk_temp_end(fixed, out);
    // A position outside the list sends nothing here, while the whole list has already gone out at
    // the right.
    if (k >= 0 && k < n)
        ovk_genout(x, x->leftout, 1, x->left + k);
}

// The left list holds positions counting from 0, the right list the items: with a b c stored, 2 0
// 7 sends c a. Positions out of range and symbols are passed over, and a float loses its fraction.
void lookup_send(t_ovk* x)
{
    t_atom_long n = x->leftcount;
    t_atom fixed[OVK_TEMP_ATOMS];
    t_atom* out = ovk_temp_start(fixed, OVK_TEMP_ATOMS, (long)(n > 0 ? n : 1));
    if (!out)
        return;
    t_atom_long count = 0;
    for (t_atom_long i = 0; i < n && i < x->maxsize; i++) {
        const t_atom* a = x->left + i;
        t_atom_long index;
        if (a->type == A_LONG)
            index = a->value.w_long;
        else if (a->type == A_FLOAT)
            index = input_value(1, a);
        else
            continue;
        if (index >= 0 && index < x->rightcount)
            out[count++] = x->right[index];
    }
    if (count > 0)
        ovk_genout(x, x->leftout, count, out);
    ovk_temp_end(fixed, out);
}

void lace_send(t_ovk* x)
{
    if (x->leftcount <= 0)
        return;
    // The shorter list sets the length and what the longer one has left over is dropped: 1 2 3
    // with a b gives 1 a 2 b. The maximum may cut the last pair after its left item.
    t_atom_long m = x->leftcount < x->rightcount ? x->leftcount : x->rightcount;
    t_atom_long count = 2 * m < x->maxsize ? 2 * m : x->maxsize;
    if (count <= 0)
        return;
    t_atom fixed[OVK_TEMP_ATOMS];
    t_atom* out = ovk_temp_start(fixed, OVK_TEMP_ATOMS, (long)count);
    if (!out)
        return;
    for (t_atom_long i = 0; i < count; i++)
        out[i] = (i & 1) ? x->right[i / 2] : x->left[i / 2];
    ovk_genout(x, x->leftout, count, out);
    ovk_temp_end(fixed, out);
}

void delace_send(t_ovk* x)
{
    t_atom_long n = x->leftcount;
    if (n <= 0)
        return;
    // Counts whole pairs, so the last item of an odd list is dropped: 1 2 3 4 5 sends 2 4 right,
    // then 1 3 left. A single item sends nothing.
    t_atom_long h = n / 2 < x->maxsize ? n / 2 : x->maxsize;
    if (h <= 0)
        return;
    t_atom fixed[OVK_TEMP_ATOMS];
    // One array holds both halves, the left items from 0 and the right ones from h.
    t_atom* out = ovk_temp_start(fixed, OVK_TEMP_ATOMS, (long)(2 * h));
    if (!out)
        return;
    for (t_atom_long i = 0; i < h; i++) {
        out[i] = x->left[2 * i];
        out[h + i] = x->left[2 * i + 1];
    }
    ovk_genout(x, x->rightout, h, out + h);
    ovk_genout(x, x->leftout, h, out);
    ovk_temp_end(fixed, out);
}

// `left` is a ring here: `modearg` is the index of the oldest item and `leftcount` the number
// waiting.
void queue_input(t_ovk* x, t_atom_long n, const t_atom* av)
{
    t_atom_long m = x->maxsize;
    t_atom_long q = x->leftcount;
    t_atom_long w = x->modearg + q;
    // Both terms stay within the maximum, so one subtraction is enough to wrap. With room for 4,
    // the oldest at 3 and 2 waiting, the next item goes to 5 - 4 = 1.
    if (w >= m)
        w -= m;
    // When the queue is full the new items are dropped; those already waiting are never
    // overwritten.
    t_atom_long k = n < m - q ? n : m - q;
    for (t_atom_long i = 0; i < k; i++) {
        x->left[w] = av[i];
        if (++w >= m)
            w = 0;
    }
    x->leftcount = q + k;
    ovk_outint(x->rightout, x->leftcount);
}

void queue_bang(t_ovk* x)
{
    if (x->leftcount <= 0)
        return;
    // The item is copied and the ring moved on before any output, so that a message coming back in
    // meets a consistent queue. The new count is sent before the item. An empty queue sends
    // nothing.
    t_atom item = x->left[x->modearg];
    if (++x->modearg >= x->maxsize)
        x->modearg = 0;
    x->leftcount--;
    ovk_outint(x->rightout, x->leftcount);
    ovk_genout(x, x->leftout, 1, &item);
}

void stack_input(t_ovk* x, t_atom_long n, const t_atom* av)
{
    t_atom_long q = x->leftcount;
    // Items that no longer fit are dropped; the top of the stack is the last one stored.
    t_atom_long k = n < x->maxsize - q ? n : x->maxsize - q;
    copy_atoms(x->left + q, av, k);
    x->leftcount = q + k;
    ovk_outint(x->rightout, x->leftcount);
}

void stack_bang(t_ovk* x)
{
    if (x->leftcount <= 0) {
        // An empty stack answers with -1, while popping its last item reports 0.
        ovk_outint(x->rightout, -1);
        return;
    }
    x->leftcount--;
    t_atom item = x->left[x->leftcount];
    ovk_outint(x->rightout, x->leftcount);
    ovk_genout(x, x->leftout, 1, &item);
}

// `right` is a ring of the latest items and `left` receives them in output order; `leftcount` is
// the window length and not a number of stored items. Until the ring has been filled once, only a
// 0 is sent.
void stream_send(t_ovk* x)
{
    t_atom_long s = x->leftcount;
    if (!(x->streamflags & OVK_STREAM_FILLED) || s <= 0) {
        ovk_outint(x->rightout, 0);
        return;
    }
    // In a full ring the next place to write holds the oldest item. With a length of 3, `right` as
    // 4 2 3 and the position at 1, oldest first gives 2 3 4 and newest first gives 4 3 2.
    t_atom_long w = x->streampos;
    for (t_atom_long i = 0; i < s; i++) {
        if (x->streamflags & OVK_STREAM_OLDEST_FIRST)
            x->left[i] = x->right[(w + i) % s];
        else
            x->left[i] = x->right[(w + s - 1 - i) % s];
    }
    ovk_outint(x->rightout, 1);
    ovk_genout(x, x->leftout, s, x->left);
}

void stream_input(t_ovk* x, t_atom_long n, const t_atom* av)
{
    t_atom_long s = x->leftcount;
    if (s <= 0)
        return;
    for (t_atom_long i = 0; i < n; i++) {
        if (x->streampos < 0 || x->streampos >= s)
            x->streampos = 0;
        x->right[x->streampos] = av[i];
        if (++x->streampos >= s) {
            x->streampos = 0;
            x->streamflags |= OVK_STREAM_FILLED;
        }
        // Sent once per item, so a list of five arriving at a full window of three gives five
        // outputs.
        stream_send(x);
    }
}

// Zero means the full maximum, and the sign picks the order: 4 is a window of four with the oldest
// first, -4 the same window with the newest first. The items collected so far no longer count.
void stream_setlength(t_ovk* x, long ac, const t_atom* av)
{
    x->streampos = 0;
    x->streamflags &= ~OVK_STREAM_FILLED;
    t_atom_long v = input_value(ac, av);
    t_atom_long s;
    if (v < 0) {
        // The lowest 64-bit integer has no positive counterpart, so negating it would overflow.
        s = v == INT64_MIN ? INT64_MAX : -v;
        x->streamflags &= ~OVK_STREAM_OLDEST_FIRST;
    } else {
        s = v;
        x->streamflags |= OVK_STREAM_OLDEST_FIRST;
    }
    s = s > 0 ? (s < x->maxsize ? s : x->maxsize) : x->maxsize;
    x->leftcount = s;
    x->rightcount = s;
    ovk_outint(x->rightout, 0);
}

// Runs the operation of the mode on the stored lists: what a left input
// does after storing, and what `bang` does.
void run_mode(t_ovk* x)
{
    switch (x->mode) {
    case OVK_JOIN: join_send(x); break;
    case OVK_ITER: iter_send(x); break;
    case OVK_LEN:
    case OVK_REG:
    // These three send what ovk_process1 has already prepared in `left`: the length, the plain
    // list or the reversed one. A bang therefore repeats the result without working it out again.
    case OVK_REV: ovk_genout(x, x->leftout, x->leftcount, x->left); break;
    case OVK_ROT: rot_send(x); break;
    case OVK_SCRAMBLE: scramble_send(x); break;
    case OVK_SECT: ovk_sect(x); break;
    case OVK_SLICE: slice_send(x); break;
    case OVK_UNION: ovk_union(x); break;
    case OVK_ECILS: ecils_send(x); break;
    case OVK_SUB: ovk_sub(x); break;
    case OVK_NTH:
    case OVK_MTH: nth_send(x); break;
    case OVK_LOOKUP: lookup_send(x); break;
    case OVK_SORT: ovk_sort(x); break;
    case OVK_SUM: ovk_sum(x); break;
    case OVK_MEDIAN: ovk_median(x); break;
    case OVK_UNIQUE: ovk_unique(x); break;
    case OVK_LACE: lace_send(x); break;
    case OVK_DELACE: delace_send(x); break;
    case OVK_CHANGE: ovk_change(x); break;
    case OVK_COMPARE: ovk_compare(x); break;
    case OVK_THIN: ovk_thin(x); break;
    case OVK_FILTER: ovk_filter(x); break;
    // `group`, `queue`, `stack` and `stream` do nothing here; ovk_process1 and ovk_bang handle
    // them directly.
    default: break;
    }
}

// Cuts the input to the maximum, then stores it the way the mode needs. The cases that return do
// their own output; the others fall to run_mode.
void ovk_process1(t_ovk* x, long ac, t_atom* av)
{
    t_atom_long n = ac < 0 ? 0 : ac;
    if (n > x->maxsize)
        n = x->maxsize;
    switch (x->mode) {
    case OVK_GROUP: group_input(x, n, av); return;
    case OVK_ITER:
        copy_atoms(x->right, av, n);
        x->leftcount = n;
        iter_send(x);
        return;
    case OVK_LEN:
        // The list itself is not kept: `left` holds its length as a single atom.
        atom_setlong(x->left, n);
        x->leftcount = 1;
        break;
    case OVK_REV:
        for (t_atom_long i = 0; i < n; i++)
            x->left[i] = av[n - 1 - i];
        x->leftcount = n;
        break;
    case OVK_QUEUE: queue_input(x, n, av); return;
    case OVK_STACK: stack_input(x, n, av); return;
    case OVK_STREAM: stream_input(x, n, av); return;
    default:
        copy_atoms(x->left, av, n);
        x->leftcount = n;
        break;
    }
    run_mode(x);
}

// Stores without running the operation, so a result comes with the next left input or bang. The
// exception is `stream`, which reports 0 because its window has been emptied.
void ovk_process2(t_ovk* x, long ac, t_atom* av)
{
    t_atom_long n = ac < 0 ? 0 : ac;
    if (n > x->maxsize)
        n = x->maxsize;
    // Tells ovk_maxsize that the argument came in this way and should be carried over to the new
    // size.
    x->rightused = 1;
    t_atom_long v = input_value((long)n, av);
    switch (x->mode) {
    case OVK_GROUP:
        // A new size throws away the group collected so far; zero or less stands for the maximum.
        x->leftcount = 0;
        x->modearg = v > 0 ? clamp_positive(x, v) : x->maxsize;
        break;
    case OVK_ITER:
        if (x->iterating)
            object_warn((t_object*)x, "ignoring value during iteration");
        else
            x->modearg = clamp_positive(x, v);
        break;
    case OVK_JOIN:
    case OVK_SECT:
    case OVK_UNION:
    case OVK_UNIQUE:
    case OVK_SUB:
    case OVK_CHANGE:
    case OVK_COMPARE:
    case OVK_FILTER:
        copy_atoms(x->right, av, n);
        x->rightcount = n;
        x->modearg = n;
        break;
    case OVK_LOOKUP:
    case OVK_LACE:
        copy_atoms(x->right, av, n);
        x->rightcount = n;
        break;
    case OVK_REG:
    case OVK_SCRAMBLE:
        // Goes into `left`, not `right`, so that the next bang sends or scrambles this list.
        copy_atoms(x->left, av, n);
        x->leftcount = n;
        break;
    case OVK_ROT:
    // Left unclamped because a negative value has a meaning for the rotation, and rot_send reduces
    // large ones itself.
    case OVK_SORT: x->modearg = v; break;
    case OVK_SLICE:
    // Only the low 16 bits count, read as signed: 70000 becomes 4464, while 40000 turns negative
    // and so ends as 0.
    case OVK_ECILS: x->modearg = clamp_positive(x, (int16_t)(uint16_t)(v & 0xffff)); break;
    case OVK_NTH:
    case OVK_MTH:
        // `mth` counts from 0 and nth_send from 1, so position 0 is stored as 1. The test keeps
        // the largest integer from overflowing.
        if (x->mode == OVK_MTH && v < INT64_MAX)
            v++;
        x->modearg = clamp_positive(x, v);
        // A second atom is the substitute for the extracted element: `2 99` picks element 2 and
        // puts 99 in its place. A position alone removes an earlier substitute.
        if (n >= 2) {
            x->right[0] = av[1];
            x->rightcount = 1;
        } else {
            x->rightcount = 0;
        }
        break;
    case OVK_STREAM: stream_setlength(x, (long)n, av); break;
    default: break;
    }
}

void ovk_input(t_ovk* x, long ac, t_atom* av)
{
    if (proxy_getinlet((t_object*)x) == 0)
        ovk_process1(x, ac, av);
    else
        ovk_process2(x, ac, av);
}

void ovk_bang(t_ovk* x)
{
    if (proxy_getinlet((t_object*)x) != 0)
        return;
    switch (x->mode) {
    case OVK_GROUP:
        // Sends the unfinished group. The count is cleared first, so the items cannot go out again
        // or be mixed into the next group.
        if (x->leftcount > 0) {
            t_atom_long k = x->leftcount;
            x->leftcount = 0;
            ovk_genout(x, x->leftout, k, x->left);
        }
        break;
    case OVK_QUEUE: queue_bang(x); break;
    case OVK_STACK: stack_bang(x); break;
    case OVK_STREAM: stream_send(x); break;
    default: run_mode(x); break;
    }
}

void ovk_int(t_ovk* x, t_atom_long n)
{
    t_atom a;
    atom_setlong(&a, n);
    ovk_input(x, 1, &a);
}

void ovk_float(t_ovk* x, double f)
{
    t_atom a;
    atom_setfloat(&a, f);
    ovk_input(x, 1, &a);
}

void ovk_list(t_ovk* x, t_symbol*, long ac, t_atom* av)
{
    if (ac > x->maxsize)
        ac = (long)x->maxsize;
    ovk_input(x, ac, av);
}

// The message name is the first item of the list, so it is joined with the atoms in a temporary
// array. One place is kept for it: with a maximum of 4, `a b c d e` is stored as a b c d.
void ovk_anything(t_ovk* x, t_symbol* s, long ac, t_atom* av)
{
    if (ac < 0)
        ac = 0;
    if (ac > x->maxsize - 1)
        ac = (long)(x->maxsize - 1);
    t_atom fixed[OVK_TEMP_ATOMS];
    t_atom* all = ovk_temp_start(fixed, OVK_TEMP_ATOMS, ac + 1);
    if (!all)
        return;
    atom_setsym(all, s ? s : s_empty);
    copy_atoms(all + 1, av, ac);
    ovk_input(x, ac + 1, all);
    ovk_temp_end(fixed, all);
}

void ovk_mode(t_ovk* x, t_symbol* s, t_atom_long arg)
{
    // Cleared before the mode changes, because the same numbers mean a fill count, a window length
    // or a ring index depending on the mode.
    x->leftcount = 0;
    x->rightcount = 0;
    x->modearg = 0;
    x->modesym = s ? s : s_empty;
    if (!s || s == s_empty) {
        x->mode = OVK_NONE;
        object_error((t_object*)x, "unknown mode (must be a symbol)");
        return;
    }
    long mode = OVK_NONE;
    // Starts at 1 since entry 0 is the name of no mode. Comparing pointers is enough, as gensym
    // gives equal names the same symbol.
    for (long i = 1; i < OVK_MODECOUNT; i++) {
        if (s == s_modesyms[i]) {
            mode = i;
            break;
        }
    }
    x->mode = mode;
    switch (mode) {
    case OVK_NONE: object_error((t_object*)x, "%s unknown mode", s->name); break;
    case OVK_GROUP: x->modearg = arg > 0 ? clamp_positive(x, arg) : x->maxsize; break;
    case OVK_ITER:
    case OVK_SLICE:
    case OVK_ECILS:
    case OVK_NTH:
    case OVK_LOOKUP: x->modearg = clamp_positive(x, arg); break;
    case OVK_MTH: x->modearg = arg > 0 ? clamp_positive(x, arg) + 1 : 1; break;
    case OVK_ROT:
    case OVK_SORT: x->modearg = arg; break;
    case OVK_STREAM: {
        t_atom a;
        atom_setlong(&a, arg);
        // Goes through the right-inlet path so that the length, order and ring are set in one
        // place; this also sends a 0.
        ovk_process2(x, 1, &a);
        break;
    }
    default: break;
    }
}

// Without a symbol in front, ovk_mode gets null, reports an error and leaves the object with no
// mode.
void ovk_mode_message(t_ovk* x, t_symbol*, long ac, t_atom* av)
{
    t_symbol* s = ac > 0 && av[0].type == A_SYM ? av[0].value.w_sym : nullptr;
    t_atom_long arg = ac > 1 ? input_value(1, av + 1) : 0;
    ovk_mode(x, s, arg);
}

// Gives both lists or neither: if one allocation fails the other is released and both pointers
// come back null, which ovk_free passes over.
bool allocate_lists(t_atom_long size, t_atom** left, t_atom** right)
{
    *left = (t_atom*)sysmem_newptrclear((unsigned long)size * sizeof(t_atom));
    *right = (t_atom*)sysmem_newptrclear((unsigned long)size * sizeof(t_atom));
    if (*left && *right)
        return true;
    if (*left)
        sysmem_freeptr(*left);
    if (*right)
        sysmem_freeptr(*right);
    *left = *right = nullptr;
    return false;
}

// Changing the size empties both lists; setting the size already in use keeps them.
void ovk_maxsize(t_ovk* x, t_atom_long n)
{
    n = clamp_size(n);
    if (n == x->maxsize)
        return;
    t_atom* left = nullptr;
    t_atom* right = nullptr;
    // The new lists are obtained before anything is changed, so on failure the object keeps its
    // old size and contents.
    if (!allocate_lists(n, &left, &right))
        return;
    t_atom* oldleft = x->left;
    t_atom* oldright = x->right;
    t_atom_long oldarg = x->modearg;
    x->maxsize = n;
    x->left = left;
    x->right = right;
    x->leftcount = 0;
    x->rightcount = 0;
    x->streampos = 0;
    // Counts and argument have to be set up again for the new size. During construction this is
    // left to ovk_new, which picks the mode after the size is final.
    if (x->constructed)
        ovk_mode(x, x->modesym, x->rightused ? oldarg : 0);
    sysmem_freeptr(oldleft);
    sysmem_freeptr(oldright);
}

t_kiv_err ovk_attr_ovkmaxsize_set(t_ovk* x, t_object*, long ac, t_atom* av)
{
    if (ac > 0 && av)
        ovk_maxsize(x, input_value(1, av));
    return 0;
}

void ovk_clear(t_ovk* x)
{
    // After this a change of the maximum no longer carries the old argument over.
    x->rightused = 0;
    if (x->mode == OVK_STREAM) {
        x->streampos = 0;
        // The window length and order stay; only the items are forgotten.
        x->streamflags &= ~OVK_STREAM_FILLED;
        ovk_outint(x->rightout, 0);
    } else if (x->mode == OVK_GROUP) {
        x->leftcount = 0;
        x->rightcount = 0;
    } else {
        x->leftcount = 0;
        x->rightcount = 0;
        // The argument goes too, so `iter` then sends nothing until a new size arrives. For
        // `queue` this puts the read index back at the start. `group` above keeps its size.
        x->modearg = 0;
    }
}

void ovk_inletinfo(t_ovk* x, void*, long index, char* t)
{
    if (!t)
        return;
    if (index != 0)
        *t = 1;
    else if (x->mode == OVK_STREAM && !(x->streamflags & OVK_STREAM_FILLED) &&
             x->streampos < x->leftcount - 1)
        *t = 1;
}

void ovk_assist(t_ovk* x, void*, long kind, long index, char* text)
{
    if (!text)
        return;
    // Written first as the answer for the early returns below: no mode, an unexpected position or
    // a place without a help text.
    std::sprintf(text, "(inactive)");
    if (x->mode <= OVK_NONE || x->mode >= OVK_MODECOUNT || (kind != 1 && kind != 2) ||
        (index != 0 && index != 1))
        return;
    // Each row holds two inlets, then two outlets: kind 2 with index 0 gives column 2, the left
    // outlet.
    const char* s = k_assist[x->mode][(kind - 1) * 2 + index];
    if (!s)
        return;
    // The outlet texts of `stream` contain a number format that takes the window length, so they
    // serve as the format string. The other texts are printed as plain data.
    if (x->mode == OVK_STREAM && kind == 2)
        std::sprintf(text, s, (long)x->leftcount);
    else
        std::sprintf(text, "%s", s);
}

void* ovk_new(t_symbol* s, long ac, t_atom* av)
{
    t_atom_long maxsize = OVK_DEFAULT_MAXSIZE;
    t_symbol* modesym = s_empty;
    if (ac < 0 || !av)
        ac = 0;
    if (s == s_ovk) {
        // Under the plain name a leading number is the maximum: `ovk 512 rev` takes 512 and steps
        // past it, so the mode is again the first argument.
        if (ac >= 1 && av[0].type != A_SYM) {
            maxsize = input_value(1, av);
            av++;
            ac--;
        }
    } else if (s && std::strncmp(s->name, "ovk.", 4) == 0) {
        // The mode is what follows the first four characters: `ovk.rot` gives `rot`. Arguments
        // then start with the right-inlet input.
        modesym = gensym(s->name + 4);
    }
    t_ovk* x = (t_ovk*)object_alloc(s_ovk_class);
    if (!x)
        return nullptr;
    x->leftcount = x->rightcount = x->modearg = 0;
    x->rightused = x->constructed = 0;
    x->inletnum = 0;
    x->mode = OVK_NONE;
    x->modesym = modesym;
    x->streampos = 0;
    x->streamflags = 0;
    x->iterating = 0;
    x->maxsize = clamp_size(maxsize);
    if (!allocate_lists(x->maxsize, &x->left, &x->right)) {
        object_free(x);
        return nullptr;
    }
    x->proxy = proxy_new(x, 1, &x->inletnum);
    x->rightout = outlet_new(x, nullptr);
    x->leftout = outlet_new(x, nullptr);
    scramble_seed(x, 0);
    // The maximum may change in here. That is harmless at this stage because `constructed` is
    // still 0, so ovk_maxsize does not enter a mode.
    attr_args_process(x, (short)(ac > 32767 ? 32767 : ac), av);
    long plain = ac > 0 ? attr_args_offset((int)ac, av) : 0;

    // A maximum saved with the object comes after the typed one and replaces it. Both must be
    // settled before the mode is chosen, because arguments are clamped to the maximum and resizing
    // empties the lists.
    t_symbol* pound_d = gensym("#D");
    if (pound_d->thing && s_common) {
        t_dictionary* d = (t_dictionary*)pound_d->thing;
        t_dictionary* frozen = nullptr;
        t_atom_long size = 0;
        if (!dictionary_getdictionary(d, s_common->s_frozen_object_attributes, (t_object**)&frozen) &&
            frozen && !dictionary_getlong(frozen, gensym("ovkmaxsize"), &size))
            ovk_maxsize(x, size);
    }

    if (x->modesym == s_empty) {
        // Typed as `ovk slice 3`, the first argument is the mode and the 3 is handled like
        // right-inlet input. It has to follow ovk_mode, which clears the argument and both counts.
        if (plain >= 1 && av[0].type == A_SYM)
            ovk_mode(x, av[0].value.w_sym, x->modearg);
        else
            ovk_mode(x, nullptr, x->modearg);
        if (plain >= 2)
            ovk_process2(x, plain - 1, av + 1);
    } else {
        // Under a name such as `ovk.slice` the mode is known, so all plain arguments are
        // right-inlet input.
        ovk_mode(x, x->modesym, x->modearg);
        if (plain >= 1)
            ovk_process2(x, plain, av);
    }
    // From here on a change of the maximum sets up the mode again.
    x->constructed = 1;
    return x;
}

void ovk_free(t_ovk* x)
{
    if (x->proxy)
        freeobject((t_object*)x->proxy);
    if (x->left)
        sysmem_freeptr(x->left);
    if (x->right)
        sysmem_freeptr(x->right);
    x->proxy = nullptr;
    x->left = x->right = nullptr;
}

}  // namespace

extern "C" void ovk_outint(void* outlet, t_atom_long n) { outlet_int(outlet, n); }

// Picks the message by content: one atom goes out as an int, float or bare symbol, a longer list
// as a message named by its first item if that is a symbol, else as a list. Empty lists send
// nothing, which callers rely on.
extern "C" void ovk_genout(t_ovk*, void* outlet, t_atom_long n, const t_atom* av)
{
    if (n <= 0 || !av)
        return;
    if (n == 1) {
        switch (av[0].type) {
        case A_LONG: outlet_int(outlet, av[0].value.w_long); break;
        case A_FLOAT: outlet_float(outlet, av[0].value.w_float); break;
        case A_SYM: outlet_anything(outlet, av[0].value.w_sym, 0, nullptr); break;
        default: break;
        }
        return;
    }
    // A receiver may feed messages back in, which can overwrite the object's lists or, through a
    // new maximum, free them. The copy keeps the atoms valid until the outlet call returns.
    t_atom fixed[OVK_TEMP_ATOMS];
    t_atom* copy = ovk_temp_start(fixed, OVK_TEMP_ATOMS, (long)n);
    if (!copy)
        return;
    copy_atoms(copy, av, n);
    if (copy[0].type == A_SYM)
        outlet_anything(outlet, copy[0].value.w_sym, (short)(n - 1), copy + 1);
    else
        outlet_list(outlet, s_list, (short)n, copy);
    ovk_temp_end(fixed, copy);
}

KIV_BUNDLE_MAIN(bundle)
{
    (void)bundle;
    s_common = common_symbols_gettable();
    t_class* c = class_new("ovk", (method)ovk_new, (method)ovk_free, (long)sizeof(t_ovk), nullptr,
                           A_GIMME, 0);
    class_addmethod(c, (method)ovk_assist, "assist", A_CANT, 0);
    class_addmethod(c, (method)ovk_inletinfo, "inletinfo", A_CANT, 0);
    class_addmethod(c, (method)ovk_float, "float", A_FLOAT, 0);
    class_addmethod(c, (method)ovk_int, "int", A_LONG, 0);
    class_addmethod(c, (method)ovk_bang, "bang", 0);
    class_addmethod(c, (method)ovk_anything, "anything", A_GIMME, 0);
    class_addmethod(c, (method)ovk_list, "list", A_GIMME, 0);
    class_addmethod(c, (method)ovk_mode_message, "mode", A_GIMME, 0);
    class_addmethod(c, (method)ovk_clear, "ovkclear", 0);
    class_addattr(c, attr_offset_new("ovkmaxsize", gensym("atom_long"), 0, nullptr,
                                     (method)ovk_attr_ovkmaxsize_set, offsetof(t_ovk, maxsize)));
    t_atom a;
    atom_setsym(&a, gensym_tr("Maximum List Length"));
    class_attr_addattr_atoms(c, "ovkmaxsize", "label", "symbol", 0, 1, &a);
    t_kiv_err err = class_register(gensym("box"), c);
    if (err)
        return (int)err;
    // Set after registration has succeeded; ovk_new and ovk_mode rely on the class and the symbols
    // below.
    s_ovk_class = c;
    s_list = gensym("list");
    s_empty = gensym("");
    s_ovk = gensym("ovk");
    s_modesyms[0] = s_empty;
    char alias[32];
    // Each mode gets an alias such as `ovk.rev`, whose prefix must stay four characters long
    // because ovk_new cuts it off by length.
    for (long i = 1; i < OVK_MODECOUNT; i++) {
        s_modesyms[i] = gensym(k_modenames[i]);
        std::snprintf(alias, sizeof alias, "ovk.%s", k_modenames[i]);
        class_alias(c, gensym(alias));
    }
    return 0;
}
