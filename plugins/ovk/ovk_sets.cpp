// ovk_sets.cpp: the list processor's modes of sets, search, comparison,
// sorting and statistics. The set modes scan the other list for each atom;
// above a small size they ask a hashed index of it instead, which answers
// exactly what the scan would, NaN included.

#include "ovk.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Lists whose scans compare no more pairs than this are scanned.
const t_atom_long k_scan_pairs = 1024;
// Sorted by selection up to this many atoms: its tie order shows in the
// index list.
const t_atom_long k_selection_max = 6;

// Types other than integer and float count as non-numbers, so the sort groups them with symbols
// and `median` rejects them.
bool is_number(const t_atom* a) { return a->type == A_LONG || a->type == A_FLOAT; }

double number_of(const t_atom* a)
{
    return a->type == A_LONG ? (double)a->value.w_long : a->value.w_float;
}

// Floats are compared by their stored bits here, so 0.0 and -0.0 differ, while two NaNs with the
// same bits are identical. `ovk_atom_eq` answers the other way in the first case.
bool identical(const t_atom* a, const t_atom* b)
{
    return a->type == b->type && a->value.w_long == b->value.w_long;
}

// An empty list gives false. `ovk_sect` passes its growing result as the list, so n may be smaller
// than the array behind it.
bool eq_any(const t_atom* list, t_atom_long n, const t_atom* a)
{
    for (t_atom_long i = 0; i < n; i++)
        if (ovk_atom_eq(list + i, a))
            return true;
    return false;
}

// ---- the hashed index ----

struct Slot {
    t_atom_long word;
    short type;
    char used;
};

// A set of atoms under the modes' equality (or, for `thin`, identity).
// Floats other than NaN are kept by value with -0.0 as 0.0; NaN is only
// noted, since it equals every float and a float equals it.
struct AtomSet {
    Slot* slots;
    uint64_t mask;
    bool identity;
    bool has_float;
    bool has_nan;
};

uint64_t mix(uint64_t z)
{
    z += 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// The table gets at least twice as many slots as atoms, rounded up to a power of two so that
// `mask` can replace a modulo. A capacity of 100 asks for 200 and gets 256 slots with mask 255.
// Adding more atoms than the capacity would break the promise of free slots that the search loop
// needs. False means the allocation failed, and callers then fall back to scanning.
bool atomset_init(AtomSet* s, t_atom_long capacity, bool identity)
{
    uint64_t size = 16;
    while (size < (uint64_t)capacity * 2)
        size <<= 1;
    s->slots = (Slot*)sysmem_newptrclear((unsigned long)(size * sizeof(Slot)));
    s->mask = size - 1;
    s->identity = identity;
    s->has_float = s->has_nan = false;
    return s->slots != nullptr;
}

// Clearing the pointer makes a second call harmless and lets a set that never got its slots pass
// through here.
void atomset_free(AtomSet* s)
{
    if (s->slots)
        sysmem_freeptr(s->slots);
    s->slots = nullptr;
}

// The key an atom is kept under; false for a NaN under equality.
bool atomset_key(const AtomSet* s, const t_atom* a, Slot* key)
{
    key->type = a->type;
    key->word = a->value.w_long;
    if (!s->identity && a->type == A_FLOAT) {
        // Integers, symbols and atoms under identity keep their raw word. Only floats under
        // equality need the work below.
        double f = a->value.w_float;
        if (std::isnan(f))
            return false;
        // -0.0 compares equal to 0.0, so this assignment replaces its sign bit. Without it the two
        // would hash to different slots although the scan calls them equal.
        if (f == 0.0)
            f = 0.0;
        std::memcpy(&key->word, &f, sizeof f);
    }
    return true;
}

// Linear probing: returns the slot holding the key, or the free slot where it belongs. The loop
// has no other end than a free slot, which is why `atomset_init` keeps the table at most half
// full. The type is mixed into the hash and compared too, so an integer and a symbol with the same
// word stay apart.
Slot* atomset_find(const AtomSet* s, const Slot& key)
{
    uint64_t i = mix((uint64_t)key.word ^ ((uint64_t)(uint16_t)key.type << 48)) & s->mask;
    while (s->slots[i].used) {
        if (s->slots[i].type == key.type && s->slots[i].word == key.word)
            return s->slots + i;
        i = (i + 1) & s->mask;
    }
    return s->slots + i;
}

void atomset_add(AtomSet* s, const t_atom* a)
{
    Slot key;
    // Set before the NaN test below, because a NaN in the set must also match a later float or NaN
    // query.
    if (!s->identity && a->type == A_FLOAT)
        s->has_float = true;
    if (!atomset_key(s, a, &key)) {
        s->has_nan = true;
        return;
    }
    Slot* slot = atomset_find(s, key);
    if (!slot->used) {
        *slot = key;
        // `atomset_key` leaves `used` unset, so the mark has to follow the copy of the key.
        slot->used = 1;
    }
}

bool atomset_has(const AtomSet* s, const t_atom* a)
{
    Slot key;
    // A NaN query equals whatever float the set holds, so it needs no lookup, just the knowledge
    // that a float was added.
    if (!atomset_key(s, a, &key))
        return s->has_float;
    // The reverse case: once a NaN is in the set, a float query matches whatever its value.
    if (!s->identity && a->type == A_FLOAT && s->has_nan)
        return true;
    return atomset_find(s, key)->used != 0;
}

// Which atoms of `list` are equal to some atom of `other`: the plain scan
// for small lists, the index above.
struct Membership {
    const t_atom* other;
    t_atom_long count;
    AtomSet set;
    bool indexed;
};

// `queries` is how many lookups the caller expects. Count times queries is the cost of scanning:
// 32 by 32 gives 1024 and is scanned, 33 by 32 gives 1056 and is indexed. If the table can't be
// allocated, `indexed` stays false and the scan gives the same answers. `other` is not copied, so
// it must stay unchanged until `membership_free`.
void membership_init(Membership* m, const t_atom* other, t_atom_long count, t_atom_long queries)
{
    m->other = other;
    m->count = count;
    m->indexed = false;
    // Null slots let `membership_free` run after the scan path as well.
    m->set.slots = nullptr;
    if (count * queries > k_scan_pairs && atomset_init(&m->set, count, false)) {
        for (t_atom_long i = 0; i < count; i++)
            atomset_add(&m->set, other + i);
        m->indexed = true;
    }
}

bool membership_has(const Membership* m, const t_atom* a)
{
    return m->indexed ? atomset_has(&m->set, a) : eq_any(m->other, m->count, a);
}

void membership_free(Membership* m) { atomset_free(&m->set); }

// A temporary list of up to n atoms.
struct Temp {
    // `atoms` may point into this array, so a Temp must not be copied or moved while in use.
    t_atom fixed[OVK_TEMP_ATOMS];
    t_atom* atoms;
};

// Up to 256 atoms use the array inside the Temp, and 257 go to the heap. On false the caller
// returns without calling `temp_end`.
bool temp_start(Temp* t, t_atom_long n)
{
    t->atoms = ovk_temp_start(t->fixed, OVK_TEMP_ATOMS, (long)(n > 0 ? n : 1));
    return t->atoms != nullptr;
}

void temp_end(Temp* t) { ovk_temp_end(t->fixed, t->atoms); }

// ---- sorting ----

// The selection sort's order test: a after b, numbers by value (so NaN is
// after nothing and nothing after it), all numbers before all symbols.
const char* name_of(const t_atom* a)
{
    // Anything that is not a symbol, or has a null symbol, sorts as an empty name.
    return a->type == A_SYM && a->value.w_sym ? a->value.w_sym->name : "";
}

bool greater(const t_atom* a, const t_atom* b)
{
    bool na = is_number(a), nb = is_number(b);
    if (na && nb)
        return number_of(a) > number_of(b);
    // With one number and one non-number, a comes after b exactly when b is the number.
    if (na != nb)
        return nb;
    return std::strcmp(name_of(a), name_of(b)) > 0;
}

// The same order made total for the fast sort: NaN after every other
// number and before the symbols.
int rank_of(const t_atom* a)
{
    if (!is_number(a))
        return 2;
    return std::isnan(number_of(a)) ? 1 : 0;
}

// std::sort needs a strict weak ordering, which plain `<` on floats loses once a NaN is present.
// Ranks settle mixed pairs first, so values are compared only between ordinary numbers.
bool before(const t_atom* a, const t_atom* b)
{
    int ra = rank_of(a), rb = rank_of(b);
    if (ra != rb)
        return ra < rb;
    if (ra == 0)
        return number_of(a) < number_of(b);
    // NaNs tie with each other, so neither comes before the other.
    if (ra == 1)
        return false;
    return std::strcmp(name_of(a), name_of(b)) < 0;
}

// Carries each atom's index entry along with it, since std::sort moves one array only.
struct Indexed {
    t_atom atom;
    t_atom_long index;
};

void swap_atoms(t_atom* a, t_atom* b)
{
    t_atom t = *a;
    *a = *b;
    *b = t;
}

// Sorts atoms, exchanging the entries of `index` with them when given.
void sort_atoms(t_atom* atoms, t_atom* index, t_atom_long n, bool descending)
{
    // Selection sort: `cand` ends as the place of the next atom to put at i. Ascending keeps the
    // earlier of two equal atoms, while descending takes the later one because `!g` is true for a
    // tie. Two equal atoms with index 0 1 therefore stay 0 1 ascending and become 1 0 descending.
    if (n <= k_selection_max) {
        for (t_atom_long i = 0; i < n; i++) {
            t_atom_long cand = i;
            for (t_atom_long k = i + 1; k < n; k++) {
                bool g = greater(atoms + cand, atoms + k);
                if (descending ? !g : g)
                    cand = k;
            }
            if (cand != i) {
                swap_atoms(atoms + cand, atoms + i);
                if (index)
                    swap_atoms(index + cand, index + i);
            }
        }
        return;
    }
    Indexed* work = (Indexed*)sysmem_newptr((unsigned long)((size_t)n * sizeof(Indexed)));
    if (!work)
        return;
    for (t_atom_long i = 0; i < n; i++) {
        work[i].atom = atoms[i];
        work[i].index = index ? index[i].value.w_long : i;
    }
    // Swapping the arguments reverses the ranks as well: symbols come first, then NaNs, then
    // numbers from high to low. std::sort promises no order among ties.
    if (descending)
        std::sort(work, work + n,
                  [](const Indexed& a, const Indexed& b) { return before(&b.atom, &a.atom); });
    else
        std::sort(work, work + n,
                  [](const Indexed& a, const Indexed& b) { return before(&a.atom, &b.atom); });
    for (t_atom_long i = 0; i < n; i++) {
        atoms[i] = work[i].atom;
        if (index)
            atom_setlong(index + i, work[i].index);
    }
    sysmem_freeptr(work);
}

}  // namespace

extern "C" bool ovk_atom_eq(const t_atom* a, const t_atom* b)
{
    // An integer 1 and a float 1.0 differ here, before their values are looked at.
    if (a->type != b->type)
        return false;
    if (a->type == A_FLOAT)
        return !(a->value.w_float < b->value.w_float) && !(a->value.w_float > b->value.w_float);
    return a->value.w_long == b->value.w_long;
}

// Keeps the left list's order and each shared atom once: left 1 2 2 3 with right 2 3 4 sends 2 3.
// With nothing in common, or an empty list, the right outlet gets a bang instead.
extern "C" void ovk_sect(t_ovk* x)
{
    t_atom_long n = x->leftcount, m = x->rightcount;
    if (n <= 0 || m <= 0) {
        outlet_bang(x->rightout);
        return;
    }
    Temp out;
    if (!temp_start(&out, n))
        return;
    Membership inright;
    membership_init(&inright, x->right, m, n);
    // Atoms already in the result, indexed as they come when the lists are big.
    AtomSet seen;
    // `seen` is set up only when this is true, so the uses below must stay behind the same flag.
    // Otherwise the result so far is scanned, which holds the same atoms.
    bool indexed = n * n > k_scan_pairs && atomset_init(&seen, n, false);
    t_atom_long count = 0;
    for (t_atom_long i = 0; i < n; i++) {
        const t_atom* a = x->left + i;
        if (!membership_has(&inright, a))
            continue;
        if (indexed ? atomset_has(&seen, a) : eq_any(out.atoms, count, a))
            continue;
        out.atoms[count++] = *a;
        if (indexed)
            atomset_add(&seen, a);
    }
    if (indexed)
        atomset_free(&seen);
    membership_free(&inright);
    if (count == 0)
        outlet_bang(x->rightout);
    else
        ovk_genout(x, x->leftout, count, out.atoms);
    temp_end(&out);
}

// The whole left list comes first, then the right atoms it lacks. Right atoms are checked against
// the left list alone, so left 1 2 with right 3 3 gives 1 2 3 3. The buffer holds `maxsize` atoms,
// so `leftcount` must not exceed that, and the loop stops adding at the same limit.
extern "C" void ovk_union(t_ovk* x)
{
    t_atom_long n = x->leftcount, m = x->rightcount;
    Temp out;
    if (!temp_start(&out, x->maxsize))
        return;
    std::memcpy(out.atoms, x->left, (size_t)(n > 0 ? n : 0) * sizeof(t_atom));
    t_atom_long count = n > 0 ? n : 0;
    Membership inleft;
    membership_init(&inleft, x->left, count, m);
    for (t_atom_long i = 0; i < m && count < x->maxsize; i++)
        if (!membership_has(&inleft, x->right + i))
            out.atoms[count++] = x->right[i];
    membership_free(&inleft);
    ovk_genout(x, x->leftout, count, out.atoms);
    temp_end(&out);
}

// Drops left atoms found in the right list but keeps repeats of the rest: left 1 2 2 3 with right
// 3 gives 1 2 2.
extern "C" void ovk_unique(t_ovk* x)
{
    t_atom_long n = x->leftcount;
    Temp out;
    if (!temp_start(&out, n))
        return;
    Membership inright;
    membership_init(&inright, x->right, x->rightcount, n);
    t_atom_long count = 0;
    for (t_atom_long i = 0; i < n; i++)
        if (!membership_has(&inright, x->left + i))
            out.atoms[count++] = x->left[i];
    membership_free(&inright);
    ovk_genout(x, x->leftout, count, out.atoms);
    temp_end(&out);
}

// Like `ovk_unique`, but also reports where the kept atoms stood, counted from 0. Left 5 6 7 with
// right 6 sends 0 2 from the right outlet and then 5 7 from the left. When nothing is kept,
// neither outlet sends.
extern "C" void ovk_filter(t_ovk* x)
{
    t_atom_long n = x->leftcount;
    Temp out, positions;
    if (!temp_start(&out, n))
        return;
    if (!temp_start(&positions, n)) {
        temp_end(&out);
        return;
    }
    Membership inright;
    membership_init(&inright, x->right, x->rightcount, n);
    t_atom_long count = 0;
    for (t_atom_long i = 0; i < n; i++) {
        if (membership_has(&inright, x->left + i))
            continue;
        out.atoms[count] = x->left[i];
        atom_setlong(positions.atoms + count, i);
        count++;
    }
    membership_free(&inright);
    if (count > 0) {
        ovk_genout(x, x->rightout, count, positions.atoms);
        ovk_genout(x, x->leftout, count, out.atoms);
    }
    temp_end(&positions);
    temp_end(&out);
}

// Drops repeats within the left list by identity, keeping the first of each, so 0.0 and -0.0 both
// survive. The right list plays no part.
extern "C" void ovk_thin(t_ovk* x)
{
    t_atom_long n = x->leftcount;
    if (n <= 0)
        return;
    Temp out;
    if (!temp_start(&out, n))
        return;
    AtomSet seen;
    bool indexed = n * n > k_scan_pairs && atomset_init(&seen, n, true);
    t_atom_long count = 0;
    for (t_atom_long i = 0; i < n; i++) {
        const t_atom* a = x->left + i;
        bool repeat = false;
        if (indexed) {
            repeat = atomset_has(&seen, a);
        } else {
            for (t_atom_long k = 0; k < count && !repeat; k++)
                repeat = identical(out.atoms + k, a);
        }
        if (repeat)
            continue;
        out.atoms[count++] = *a;
        if (indexed)
            atomset_add(&seen, a);
    }
    if (indexed)
        atomset_free(&seen);
    ovk_genout(x, x->leftout, count, out.atoms);
    temp_end(&out);
}

// Sends how often the right list occurs in the left, then the start positions in rising order,
// counted from 1. Left 1 2 3 1 2 with right 1 2 sends count 2, then 1 and 4.
extern "C" void ovk_sub(t_ovk* x)
{
    t_atom_long n = x->leftcount, m = x->rightcount;
    if (m <= 0)
        return;
    Temp starts;
    if (!temp_start(&starts, n))
        return;
    // Found from the end toward the start; kept in that order.
    t_atom_long count = 0;
    // j is the right atom wanted next, matched from last to first. On a mismatch the current left
    // atom may itself be the last atom of a new match, so j goes to m - 2 in that case.
    t_atom_long j = m - 1;
    for (t_atom_long i = n - 1; i >= 0; i--) {
        if (ovk_atom_eq(x->left + i, x->right + j))
            j--;
        else
            j = ovk_atom_eq(x->left + i, x->right + (m - 1)) ? m - 2 : m - 1;
        if (j < 0) {
            atom_setlong(starts.atoms + count++, i + 1);
            // A full restart after a match means that matches never share atoms: left 1 1 1 with
            // right 1 1 finds one, at position 2.
            j = m - 1;
        }
    }
    ovk_outint(x->rightout, count);
    for (t_atom_long k = count - 1; k >= 0; k--)
        ovk_outint(x->leftout, starts.atoms[k].value.w_long);
    temp_end(&starts);
}

// Sends 0 for a repeat of the list held on the right. Otherwise it stores the left list there as
// the next reference, then sends 1 and the list. The right buffer must have room for `leftcount`
// atoms.
extern "C" void ovk_change(t_ovk* x)
{
    t_atom_long n = x->leftcount;
    if (n <= 0)
        return;
    bool same = n == x->rightcount;
    for (t_atom_long i = 0; same && i < n; i++)
        same = ovk_atom_eq(x->left + i, x->right + i);
    if (same) {
        ovk_outint(x->rightout, 0);
        return;
    }
    std::memcpy(x->right, x->left, (size_t)n * sizeof(t_atom));
    x->rightcount = n;
    ovk_outint(x->rightout, 1);
    ovk_genout(x, x->leftout, n, x->left);
}

// Positions that differ go out on the right, counted from 0, then 1 or 0 for equal or not on the
// left. Left 1 2 3 with right 1 5 sends 1 2, then 0.
extern "C" void ovk_compare(t_ovk* x)
{
    t_atom_long n = x->leftcount, m = x->rightcount;
    if (n <= 0)
        return;
    t_atom_long most = n > m ? n : m;
    Temp diffs;
    if (!temp_start(&diffs, most))
        return;
    t_atom_long count = 0;
    // A position past the end of either list counts as a difference, and testing that first keeps
    // the comparison within the stored counts.
    for (t_atom_long i = 0; i < most; i++)
        if (i >= n || i >= m || !ovk_atom_eq(x->left + i, x->right + i))
            atom_setlong(diffs.atoms + count++, i);
    ovk_genout(x, x->rightout, count, diffs.atoms);
    ovk_outint(x->leftout, count == 0 ? 1 : 0);
    temp_end(&diffs);
}

// Overwrites the right list with the original positions and sends it before the sorted atoms. Left
// 30 10 20 sends 1 2 0, then 10 20 30. The left list keeps its order, since a copy is sorted.
extern "C" void ovk_sort(t_ovk* x)
{
    t_atom_long n = x->leftcount;
    if (n <= 0)
        return;
    Temp sorted;
    if (!temp_start(&sorted, n))
        return;
    std::memcpy(sorted.atoms, x->left, (size_t)n * sizeof(t_atom));
    for (t_atom_long i = 0; i < n; i++)
        atom_setlong(x->right + i, i);
    x->rightcount = n;
    sort_atoms(sorted.atoms, x->right, n, x->modearg == -1);
    ovk_genout(x, x->rightout, n, x->right);
    ovk_genout(x, x->leftout, n, sorted.atoms);
    temp_end(&sorted);
}

extern "C" void ovk_sum(t_ovk* x)
{
    t_atom_long n = x->leftcount;
    if (n <= 0)
        return;
    // Symbols are skipped. One float makes the result a float even when it is whole, so 1 and 2.0
    // give 3.0, and a list without numbers gives integer 0.
    double sum = 0.0;
    bool sawfloat = false;
    for (t_atom_long i = 0; i < n; i++) {
        const t_atom* a = x->left + i;
        if (a->type == A_LONG) {
            sum += (double)a->value.w_long;
        } else if (a->type == A_FLOAT) {
            sum += a->value.w_float;
            sawfloat = true;
        }
    }
    // Casting a double outside the 64-bit range to an integer is undefined, so totals beyond
    // 9.2e18, just under 2 to the power 63, go to the nearest end of the range.
    if (sawfloat)
        outlet_float(x->leftout, sum);
    else if (sum >= -9.2e18 && sum <= 9.2e18)
        ovk_outint(x->leftout, (t_atom_long)sum);
    else
        ovk_outint(x->leftout, sum < 0 ? INT64_MIN : INT64_MAX);
}

// Checks that the whole list is numeric before it sorts, so a rejected list is left as it was. The
// sort works on the stored left list itself, which stays in rising order afterwards.
extern "C" void ovk_median(t_ovk* x)
{
    t_atom_long n = x->leftcount;
    if (n <= 0)
        return;
    for (t_atom_long i = 0; i < n; i++) {
        if (!is_number(x->left + i)) {
            object_error((t_object*)x, "median mode: list containing numbers only expected");
            return;
        }
    }
    sort_atoms(x->left, nullptr, n, false);
    if (n % 2 == 1) {
        // The middle atom is sent as it is, so an integer stays an integer and a float stays a
        // float.
        t_atom a = x->left[n / 2];
        ovk_genout(x, x->leftout, 1, &a);
        return;
    }
    // The mean of the two middle atoms: 1 2 3 4 gives 2.5 as a float, and 1 3 gives 2 as an
    // integer. A whole mean goes out as an integer even when the atoms were floats.
    double m = (number_of(x->left + n / 2) + number_of(x->left + n / 2 - 1)) * 0.5;
    if (std::isfinite(m) && m == std::trunc(m) && std::fabs(m) < 9.2e18)
        ovk_outint(x->leftout, (t_atom_long)m);
    else
        outlet_float(x->leftout, m);
}
