// outlet_order.cpp: the order an outlet's connections are sorted into. It is
// the order of an insertion sort that takes the connections as they are
// listed and puts each before the first one already placed that lies further
// left. That sort walks the placed connections for every one it places, and
// a sort follows every cord made, so a fan of n cords cost n³ comparisons to
// load. The same order is found here with a walk over the few connections
// that are out of place only.

#include <algorithm>
#include <climits>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "patcher/box_internal.h"

namespace {

// Below this the comparison's truncations follow from the differences
// alone (the whole-number parts and the differences are exact); places past
// it, or not numbers, are sorted the slow way.
constexpr double kPlain = 4503599627370496.;  // 2^52

bool plain(const io_loc& l) { return std::fabs(l.x) < kPlain && std::fabs(l.y) < kPlain; }

// The whole-number part of x, which decides whether x or y is compared.
long long column(const io_loc& l) { return (long long)std::trunc(l.x); }

// jbox_compare_locs (a, b) > 0 for plain places: a lies further left than b.
bool further_left(const io_loc& a, long long ca, const io_loc& b, long long cb)
{
    return ca != cb ? b.x - a.x >= 1. : b.y - a.y >= 1.;
}

// The places of a set, enough to tell in constant time whether any of them
// lies further right than a given one: the greatest y of each column, and
// the two columns whose greatest x are the greatest. A difference grows with
// its first term, so the greatest term decides whether any reaches 1.
struct Rightmost {
    struct Column {
        double x, y;
    };
    std::unordered_map<long long, Column> columns;
    long long c1 = 0, c2 = 0;
    double x1 = 0, x2 = 0;
    int tops = 0;

    void add(long long c, const io_loc& l)
    {
        auto [it, fresh] = columns.try_emplace(c, Column{l.x, l.y});
        if (!fresh) {
            it->second.x = std::fmax(it->second.x, l.x);
            it->second.y = std::fmax(it->second.y, l.y);
        }
        const double x = it->second.x;
        if (tops > 0 && c == c1) {
            x1 = x;
        } else if (tops > 1 && c == c2) {
            x2 = x;
            if (x2 > x1) {
                std::swap(c1, c2);
                std::swap(x1, x2);
            }
        } else if (tops == 0) {
            c1 = c;
            x1 = x;
            tops = 1;
        } else if (x > x1) {
            c2 = c1;
            x2 = x1;
            c1 = c;
            x1 = x;
            tops = 2;
        } else if (tops == 1 || x > x2) {
            c2 = c;
            x2 = x;
            tops = 2;
        }
    }

    bool any_further_right(long long c, const io_loc& l) const
    {
        // The greatest x in another column than l's.
        const bool other = tops > 0 && (c1 != c || tops > 1);
        if (other && (c1 != c ? x1 : x2) - l.x >= 1.)
            return true;
        auto it = columns.find(c);
        return it != columns.end() && it->second.y - l.y >= 1.;
    }
};

std::vector<long> insertion_order_slow(const std::vector<io_loc>& locs)
{
    std::vector<long> sorted;
    sorted.reserve(locs.size());
    for (long i = 0; i < (long)locs.size(); i++) {
        auto at = sorted.begin();
        while (at != sorted.end() && jbox_compare_locs(locs[(size_t)*at], locs[(size_t)i]) <= 0)
            ++at;
        sorted.insert(at, i);
    }
    return sorted;
}

// At whole-number places a connection lies further left than another
// exactly when it is left of it, or at the same x and higher: the insertion
// sort is a stable sort by x, then y, from the greatest.
std::vector<long> whole_order(const std::vector<io_loc>& locs)
{
    std::vector<long> order(locs.size());
    for (size_t i = 0; i < order.size(); i++)
        order[i] = (long)i;
    std::stable_sort(order.begin(), order.end(), [&](long a, long b) {
        const io_loc& p = locs[(size_t)a];
        const io_loc& q = locs[(size_t)b];
        return p.x != q.x ? p.x > q.x : p.y > q.y;
    });
    return order;
}

}  // namespace

bool jbox_loc_whole(const io_loc& l)
{
    return plain(l) && l.x == std::trunc(l.x) && l.y == std::trunc(l.y);
}

long jbox_compare_locs(const io_loc& a, const io_loc& b)
{
    // A difference past what a long holds (boxes of a damaged file far out)
    // keeps its sign; one that is no number compares equal.
    auto truncated = [](double d) -> long {
        if (std::isnan(d))
            return 0;
        if (d >= (double)LONG_MAX)
            return LONG_MAX;
        if (d <= (double)LONG_MIN)
            return LONG_MIN;
        return (long)std::trunc(d);
    };
    if (std::trunc(a.x) != std::trunc(b.x))
        return truncated(b.x - a.x);
    return truncated(b.y - a.y);
}

// A connection that lies further left than one after it in the list ("out
// of place") may be passed over by later ones; one that lies further left
// than none after it never is, since every connection before it is placed
// first. So the connections are taken from the last to the first and each is
// kept in place unless it lies further left than one kept already. A kept
// connection then goes before the first out-of-place one placed that lies
// further left, and only those are walked; an out-of-place one walks the
// whole list placed so far, as the insertion sort does.
std::vector<long> jbox_insertion_order(const std::vector<io_loc>& locs)
{
    const long n = (long)locs.size();
    for (const io_loc& l : locs)
        if (!plain(l))
            return insertion_order_slow(locs);
    if (std::all_of(locs.begin(), locs.end(), jbox_loc_whole))
        return whole_order(locs);
    std::vector<long long> col((size_t)n);
    for (long i = 0; i < n; i++)
        col[(size_t)i] = column(locs[(size_t)i]);
    auto left_of = [&](long a, long b) {
        return further_left(locs[(size_t)a], col[(size_t)a], locs[(size_t)b], col[(size_t)b]);
    };

    std::vector<char> out((size_t)n, 0);
    Rightmost kept;
    for (long i = n - 1; i >= 0; i--) {
        if (kept.any_further_right(col[(size_t)i], locs[(size_t)i]))
            out[(size_t)i] = 1;
        else
            kept.add(col[(size_t)i], locs[(size_t)i]);
    }

    // The placed list, linked by index, and its out-of-place members in its order.
    std::vector<long> next((size_t)n, -1), prev((size_t)n, -1);
    long head = -1, tail = -1;
    std::vector<long> placed_out;
    for (long i = 0; i < n; i++) {
        long before = -1;
        if (!out[(size_t)i]) {
            for (long u : placed_out)
                if (left_of(u, i)) {
                    before = u;
                    break;
                }
        } else {
            size_t passed = 0;
            for (long s = head; s != -1; s = next[(size_t)s]) {
                if (left_of(s, i)) {
                    before = s;
                    break;
                }
                passed += out[(size_t)s];
            }
            placed_out.insert(placed_out.begin() + (long)passed, i);
        }
        if (before < 0) {
            prev[(size_t)i] = tail;
            if (tail >= 0)
                next[(size_t)tail] = i;
            else
                head = i;
            tail = i;
        } else {
            const long p = prev[(size_t)before];
            prev[(size_t)i] = p;
            next[(size_t)i] = before;
            prev[(size_t)before] = i;
            if (p >= 0)
                next[(size_t)p] = i;
            else
                head = i;
        }
    }
    std::vector<long> order;
    order.reserve((size_t)n);
    for (long s = head; s != -1; s = next[(size_t)s])
        order.push_back(s);
    return order;
}
