// spline.cpp: B-spline curves evaluated channel by channel with de Boor's
// algorithm over uniform knots (clamped for open curves, wrapped for closed
// ones).

#include "graphics/spline.h"

#include <cstring>
#include <vector>

#include "kiv/memory.h"
#include "kiv/objects.h"

namespace {

// Stores curves as lists of multi-channel points and samples each channel separately into arrays
// the caller frees. spline_curve_evaluate takes a snapshot of the point list, gives a constant
// channel a single value and hands the others to evaluate_channel, which runs de Boor's recurrence
// span by span. Channels of equal degree get equal sample counts, so callers can match them by
// index. Memory comes zeroed from alloc_array, and the clean-up code relies on this to recognise
// slots not filled yet.
template <typename T>
T* alloc_array(long n)
{
    return (T*)sysmem_newptrclear((long)sizeof(T) * (n > 0 ? n : 1));
}

// Copies the list's pointers into an array, cut to the number linklist_makearray reports. The
// records still belong to the curve.
std::vector<t_spline_curve_point*> points_of(t_spline_curve* curve)
{
    std::vector<t_spline_curve_point*> points;
    const long n = curve->points ? (long)linklist_getsize(curve->points) : 0;
    if (n <= 0)
        return points;
    points.resize((size_t)n);
    const long got = (long)linklist_makearray(curve->points, (void**)points.data(), n);
    points.resize((size_t)(got > 0 ? got : 0));
    return points;
}

// A missing point, or one with fewer channels than the curve, counts as 0.
double value_of(const t_spline_curve_point* p, long c)
{
    return p && p->values && c < p->count ? p->values[c] : 0.;
}

t_spline_curve_channel* channel_new(long capacity)
{
    auto* ch = alloc_array<t_spline_curve_channel>(1);
    if (!ch)
        return nullptr;
    ch->capacity = capacity;
    ch->count = 0;
    ch->values = alloc_array<double>(capacity);
    if (!ch->values) {
        sysmem_freeptr(ch);
        return nullptr;
    }
    return ch;
}

// One B-spline channel of degree k; false when memory runs out.
bool evaluate_channel(const std::vector<t_spline_curve_point*>& pts, long c, long k, bool closed,
                      long segments, t_spline_curve_channel** out)
{
    // P is at least 1, as the caller rejects an empty list. Span i reads C[i] to C[i + k], so k -
    // 1 extra control values are needed after the points; an open curve repeats its last point
    // there.
    const long P = (long)pts.size();
    std::vector<double> C((size_t)(P + k - 1));
    for (long i = 0; i < P; i++)
        C[(size_t)i] = value_of(pts[(size_t)i], c);
    for (long j = 0; j <= k - 2; j++)
        C[(size_t)(P + j)] = closed ? C[(size_t)((P - 1 + j) % P)] : C[(size_t)(P + j - 1)];
    std::vector<double> t((size_t)(P + 2 * k - 2));
    // The start is raised until it is not negative, because % keeps the sign: P = 4 and k = 6 give
    // -1, which becomes 3.
    long f = P + 1 - k;
    while (f < 0)
        f += P;
    // In both cases t[k - 1 + i] equals i, so span i runs from i to i + 1. An open curve with P =
    // 4 and k = 3 gets 0 0 0 1 2 3 3 3; the repeated end knots make it start at the first point
    // and finish at the last.
    for (long d = 0; d < (long)t.size(); d++) {
        if (closed) {
            t[(size_t)d] = (double)((f + d) % P);
        } else {
            long v = d - k + 1;
            t[(size_t)d] = (double)(v < 0 ? 0 : v > P - 1 ? P - 1 : v);
        }
    }
    t_spline_curve_channel* ch = channel_new((P + 2 * k + 2) * (segments + 1));
    if (!ch)
        return false;
    std::vector<double> dv((size_t)(k + 1));
    for (long i = 0; i <= P - 2; i++) {
        const double a = t[(size_t)(k + i - 1)], b = t[(size_t)(k + i)];
        if (!(b > a))
            continue;
        // Both ends of a span are sampled, so a shared knot appears twice. Four points make 3
        // spans, and 20 segments then give 3 * 21 = 63 samples. segments is at least 1 here, which
        // the division needs.
        for (long j = 0; j <= segments; j++) {
            const double u = a + (double)j * (b - a) / (double)segments;
            for (long q = 0; q <= k; q++)
                dv[(size_t)q] = C[(size_t)(i + q)];
            // Each round blends neighbouring values, and after k rounds dv[k] is the point on the
            // curve. q runs downwards so that dv[q - 1] still holds the previous round's value.
            // With k = 1, values 10 and 20 and u = 0.25, alpha is 0.25 and the result 12.5.
            for (long r = 1; r <= k; r++)
                for (long q = k; q >= r; q--) {
                    const double lo = t[(size_t)(i + q - 1)], hi = t[(size_t)(i + q + k - r)];
                    // Coincident knots weigh the lower value alone rather
                    // than dividing by zero.
                    const double alpha = hi != lo ? (u - lo) / (hi - lo) : 0.;
                    dv[(size_t)q] = alpha * dv[(size_t)q] + (1. - alpha) * dv[(size_t)(q - 1)];
                }
            if (ch->count < ch->capacity)
                ch->values[ch->count++] = dv[(size_t)k];
        }
    }
    *out = ch;
    return true;
}

}  // namespace

extern "C" t_spline_curve* spline_curve_new(long count, long degree)
{
    if (count < 1)
        count = 1;
    auto* curve = alloc_array<t_spline_curve>(1);
    if (!curve)
        return nullptr;
    curve->count = count;
    curve->degrees = alloc_array<long>(count);
    curve->points = linklist_new();
    // Either allocation may have failed, so whatever was made is released before giving up.
    if (!curve->degrees || !curve->points) {
        if (curve->degrees)
            sysmem_freeptr(curve->degrees);
        if (curve->points)
            object_free(curve->points);
        sysmem_freeptr(curve);
        return nullptr;
    }
    // The list holds plain records, freed here, never as objects.
    linklist_flags(curve->points, OBJ_FLAG_DATA);
    for (long i = 0; i < count; i++)
        curve->degrees[i] = degree > 0 ? degree : 3;
    return curve;
}

extern "C" void spline_curve_free(t_spline_curve* curve)
{
    if (!curve)
        return;
    if (curve->points) {
        // The records are freed first, then the list is emptied, so object_free gets a list
        // without dead pointers.
        for (t_spline_curve_point* p : points_of(curve))
            spline_curve_point_free(p);
        linklist_clear(curve->points);
        object_free(curve->points);
    }
    if (curve->degrees)
        sysmem_freeptr(curve->degrees);
    sysmem_freeptr(curve);
}

extern "C" t_spline_curve_point* spline_curve_point_new(long count, const t_spline_curve_point* templ)
{
    if (count < 1)
        count = 1;
    auto* p = alloc_array<t_spline_curve_point>(1);
    if (!p)
        return nullptr;
    p->count = count;
    p->values = alloc_array<double>(count);
    if (!p->values) {
        sysmem_freeptr(p);
        return nullptr;
    }
    // A template with fewer values is ignored altogether, tag included, since copying would read
    // past its end.
    if (templ && templ->values && templ->count >= count) {
        std::memcpy(p->values, templ->values, sizeof(double) * (size_t)count);
        p->tag = templ->tag;
    }
    return p;
}

extern "C" void spline_curve_point_free(t_spline_curve_point* point)
{
    if (!point)
        return;
    if (point->values)
        sysmem_freeptr(point->values);
    sysmem_freeptr(point);
}

// Also takes a half-filled evaluation: channels not reached yet are null and skipped.
extern "C" void spline_curve_eval_free(t_spline_curve_eval* eval)
{
    if (!eval)
        return;
    if (eval->channels) {
        for (long i = 0; i < eval->count; i++)
            if (t_spline_curve_channel* ch = eval->channels[i]) {
                if (ch->values)
                    sysmem_freeptr(ch->values);
                sysmem_freeptr(ch);
            }
        sysmem_freeptr(eval->channels);
    }
    sysmem_freeptr(eval);
}

extern "C" void spline_curve_evaluate(t_spline_curve* curve, long segments,
                                      t_spline_curve_eval** result)
{
    if (!curve || !result)
        return;
    *result = nullptr;
    if (segments <= 0)
        segments = 1;
    auto* eval = alloc_array<t_spline_curve_eval>(1);
    if (!eval)
        return;
    eval->count = curve->count;
    eval->channels = alloc_array<t_spline_curve_channel*>(curve->count);
    if (!eval->channels) {
        spline_curve_eval_free(eval);
        return;
    }
    const std::vector<t_spline_curve_point*> pts = points_of(curve);
    const bool closed = (curve->flags & 1) != 0;
    for (long c = 0; c < curve->count; c++) {
        const long k = curve->degrees ? curve->degrees[c] : 0;
        // A constant channel takes its value from the first point alone; later points have no
        // effect on it.
        if (k <= 0) {
            t_spline_curve_channel* ch = channel_new(1);
            if (!ch) {
                spline_curve_eval_free(eval);
                return;
            }
            ch->values[0] = pts.empty() ? 0. : value_of(pts[0], c);
            ch->count = 1;
            eval->channels[c] = ch;
            continue;
        }
        // On failure the channels done so far are freed with eval. *result is set only after the
        // loop, so a caller never sees a partial evaluation.
        if (pts.empty() || !evaluate_channel(pts, c, k, closed, segments, &eval->channels[c])) {
            spline_curve_eval_free(eval);
            return;
        }
    }
    *result = eval;
}
