// bitwrap.cpp: the filtered resampler. Two separable passes, horizontal
// into a float buffer, then vertical into the destination; the seven
// exported filters are sampled into tables at start-up so the weights are
// lookups.

#include "kiv/bitwrap.h"

#include <cmath>
#include <vector>

#include "graphics/graphics_init.h"
#include "kernel/post_internal.h"
#include "kiv/memory.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Table samples per unit of distance. A radius of 1.5 gives 24576 steps and, with the one at
// distance 0, 24577 entries.
constexpr int kPerUnit = 16384;

struct FilterTable {
    t_bitwrap_filter fn;
    double radius;
    double* table;  // kPerUnit * radius + 1 entries, or null
    long size;
};

// The radius is one-sided. The tables hold only distances from 0 up, which works because these
// filters are symmetric, apart from the edge of the box. A radius smaller than the reach of its
// function would cut the filter off.
FilterTable s_tables[] = {
    {bitwrap_box_filter, 0.5, nullptr, 0},      {bitwrap_triangle_filter, 1., nullptr, 0},
    {bitwrap_bell_filter, 1.5, nullptr, 0},     {bitwrap_bspline_filter, 2., nullptr, 0},
    {bitwrap_mitchell_filter, 2., nullptr, 0},  {bitwrap_lanczos3_filter, 3., nullptr, 0},
    {bitwrap_filter_filter, 1., nullptr, 0},
};

// Null means the filter is the caller's own; bitwrap_interp() then calls it directly and uses the
// radius it was given.
FilterTable* table_of(t_bitwrap_filter fn)
{
    for (FilterTable& t : s_tables)
        if (t.fn == fn)
            return &t;
    return nullptr;
}

double sinc(double t)
{
    // At 0 the division below would be 0 / 0 and put a NaN into the middle of the filter.
    if (t == 0.)
        return 1.;
    t *= kPi;
    return std::sin(t) / t;
}

// The weight of a distance: from the table when the filter has one.
struct Weigher {
    t_bitwrap_filter fn;
    const FilterTable* table;
    double operator()(double x) const
    {
        if (!table)
            return fn(x);
        const double ax = std::fabs(x);
        // Written as a negated test so that a NaN distance also gets weight 0 and never reaches
        // the conversion to an index.
        if (!(ax <= table->radius))
            return 0.;
        // The nearest sample: 0.25 becomes 4096.5 and so entry 4096. The sign is gone here, so 0.5
        // and -0.5 both lead to entry 8192.
        const long i = (long)(ax * kPerUnit + 0.5);
        if (i >= table->size)
            return 0.;
        // The box filter is open on its left edge.
        if (table->fn == bitwrap_box_filter && x <= -0.5)
            return 0.;
        return table->table[i];
    }
};

// The index always lies within the source, so the passes in bitwrap_interp() use it without a
// check.
struct Contribution {
    int index;
    float weight;
};

// Per destination position, its source positions and weights.
struct Contributions {
    std::vector<int> start;  // offsets into entries, one per position plus one
    std::vector<Contribution> entries;
};

// Position i is centred on source position i / scale. When shrinking, the filter is stretched by 1
// / scale and its weights multiplied by scale, so their sum stays about the same. From 9 pixels to
// 5 the scale is 4 / 8 = 0.5; radius 2 becomes 4, and position 2 is centred on 4 and takes in
// source positions 0 to 8. The weights are not divided by their sum afterwards.
Contributions contributions(int dstsize, int srcsize, double scale, double radius, const Weigher& weigh)
{
    Contributions out;
    out.start.reserve((size_t)dstsize + 1);
    const bool shrinking = scale < 1.;
    const double w = shrinking ? radius / scale : radius;
    // A span of 2w holds at most this many whole positions, 9 for w = 4, so the limit only matters
    // if rounding widens the span.
    const long most = (long)(2. * w + 1.);
    for (int i = 0; i < dstsize; i++) {
        out.start.push_back((int)out.entries.size());
        const double c = i / scale;
        const long first = (long)std::ceil(c - w), last = (long)std::floor(c + w);
        long n = 0;
        for (long j = first; j <= last && n < most; j++, n++) {
            const double weight = shrinking ? weigh((c - j) * scale) * scale : weigh(c - j);
            // Positions outside are folded back in. With 9 source pixels, -2 becomes 2, 9 becomes
            // 8 and 10 becomes 7.
            long k = j < 0 ? -j : j >= srcsize ? 2L * srcsize - j - 1 : j;
            // A filter wider than a small source mirrors past the far edge:
            // such positions stay on the edge pixel.
            if (k < 0)
                k = 0;
            if (k >= srcsize)
                k = srcsize - 1;
            out.entries.push_back({(int)k, (float)weight});
        }
    }
    // The closing offset lets the passes read start[i + 1] for the last position as well.
    out.start.push_back((int)out.entries.size());
    return out;
}

// The passes step through four bytes per pixel, hence exactly 4 planes. The scales divide by the
// side minus 1, hence at least 2 pixels each way.
bool usable(const t_bitwrap* b)
{
    return b && b->data && b->planecount == 4 && b->width > 1 && b->height > 1 &&
           (long)b->rowbytes >= (long)b->width * b->planecount;
}

}  // namespace

// ---- filters ----

extern "C" KIV_API double bitwrap_box_filter(double x) { return x > -0.5 && x <= 0.5 ? 1. : 0.; }

extern "C" KIV_API double bitwrap_triangle_filter(double x)
{
    const double ax = std::fabs(x);
    return ax < 1. ? 1. - ax : 0.;
}

extern "C" KIV_API double bitwrap_bell_filter(double x)
{
    const double ax = std::fabs(x);
    if (ax < 0.5)
        return 0.75 - x * x;
    if (ax < 1.5)
        return 0.5 * (ax - 1.5) * (ax - 1.5);
    return 0.;
}

// The two pieces meet at 1, where both give 1/6.
extern "C" KIV_API double bitwrap_bspline_filter(double x)
{
    const double ax = std::fabs(x);
    if (ax < 1.)
        return 0.5 * ax * ax * ax - x * x + 2. / 3.;
    if (ax < 2.)
        return (2. - ax) * (2. - ax) * (2. - ax) / 6.;
    return 0.;
}

// Falls below zero between 1 and 2, about -0.035 at 1.5, so a resampled value can leave the range
// 0 to 255; the clamp at the end of bitwrap_interp() is there for such values.
extern "C" KIV_API double bitwrap_mitchell_filter(double x)
{
    const double ax = std::fabs(x), x2 = x * x, x3 = x2 * ax;
    if (ax < 1.)
        return (7. * x3 - 12. * x2 + 16. / 3.) / 6.;
    if (ax < 2.)
        return (-(7. / 3.) * x3 + 12. * x2 - 20. * ax + 32. / 3.) / 6.;
    return 0.;
}

extern "C" KIV_API double bitwrap_lanczos3_filter(double x)
{
    return std::fabs(x) < 3. ? sinc(x) * sinc(x / 3.) : 0.;
}

// 1 at 0, 0.5 at 0.5 and 0 at 1, never negative. The weights at x and 1 - x add up to 1, so two
// neighbouring pixels are blended without changing the brightness.
extern "C" KIV_API double bitwrap_filter_filter(double x)
{
    const double ax = std::fabs(x);
    return ax < 1. ? 2. * ax * ax * ax - 3. * x * x + 1. : 0.;
}

// ---- tables ----

extern "C" void bitwrap_init(void)
{
    // Tables that are already filled are skipped, so a further call only retries those whose
    // memory could not be had. Until its table exists, bitwrap_interp() refuses a built-in filter
    // instead of computing it directly.
    for (FilterTable& t : s_tables) {
        if (t.table)
            continue;
        const long n = (long)(t.radius * kPerUnit) + 1;
        t.table = (double*)sysmem_newptr((unsigned long)n * sizeof(double));
        t.size = t.table ? n : 0;
        for (long i = 0; i < t.size; i++)
            t.table[i] = t.fn((double)i / kPerUnit);
    }
}

extern "C" void bitwrap_quit(void)
{
    for (FilterTable& t : s_tables) {
        if (t.table)
            sysmem_freeptr(t.table);
        // Cleared so that bitwrap_init() fills the table again and bitwrap_interp() does not read
        // freed memory.
        t.table = nullptr;
        t.size = 0;
    }
}

// ---- resampling ----

extern "C" KIV_API t_bitwrap_filter bitwrap_filter_default(t_bitwrap*, t_bitwrap*)
{
    return bitwrap_mitchell_filter;
}

// Returns 0, or -1 before anything is written to the destination. The radius counts only for a
// caller's own filter; a built-in one uses the radius of its table.
extern "C" KIV_API long bitwrap_interp(t_bitwrap* src, t_bitwrap* dst, t_bitwrap_filter filter,
                                       double radius)
{
    // A one-pixel side makes the scale 0 or infinite: refused, as are
    // bitmaps whose rows could not hold their pixels.
    if (!usable(src) || !usable(dst) || src->bitdepth != dst->bitdepth || !filter)
        return -1;
    const FilterTable* table = table_of(filter);
    if (table && !table->table)
        return -1;
    const double s = table ? table->radius : radius;
    // The negated test refuses a NaN too. An infinite radius would give a span that cannot be
    // converted to whole positions.
    if (!(s > 0.) || !std::isfinite(s))
        return -1;
    const Weigher weigh{filter, table};
    const int sw = src->width, sh = src->height, dw = dst->width, dh = dst->height;
    const double xs = (double)(dw - 1) / (double)(sw - 1);
    const double ys = (double)(dh - 1) / (double)(sh - 1);

    const Contributions cols = contributions(dw, sw, xs, s, weigh);
    // New width by old height, since only the columns are resampled so far: 100 by 50 pixels going
    // to 40 by 20 needs 40 * 50 * 4 = 8000 floats. Values stay unrounded and unclamped here, so
    // the second pass works on the exact sums.
    std::vector<float> buffer((size_t)dw * (size_t)sh * 4);
    // Each source row is converted to floats once, not once per tap.
    std::vector<float> row((size_t)sw * 4);
    for (int y = 0; y < sh; y++) {
        const unsigned char* in = src->data + (size_t)y * (size_t)src->rowbytes;
        for (size_t k = 0; k < row.size(); k++)
            row[k] = in[k];
        float* out = buffer.data() + (size_t)y * (size_t)dw * 4;
        for (int i = 0; i < dw; i++) {
            float a[4] = {0, 0, 0, 0};
            for (int e = cols.start[(size_t)i]; e < cols.start[(size_t)i + 1]; e++) {
                const Contribution& c = cols.entries[(size_t)e];
                const float* p = row.data() + (size_t)c.index * 4;
                for (int k = 0; k < 4; k++)
                    a[k] += c.weight * p[k];
            }
            for (int k = 0; k < 4; k++)
                out[k] = a[k];
            out += 4;
        }
    }

    const Contributions rows = contributions(dh, sh, ys, s, weigh);
    // One whole destination row is summed at a time, so the buffer is read along its rows instead
    // of jumping down a column for each pixel.
    std::vector<float> sum((size_t)dw * 4);
    const size_t span = (size_t)dw * 4;
    for (int j = 0; j < dh; j++) {
        std::fill(sum.begin(), sum.end(), 0.f);
        for (int e = rows.start[(size_t)j]; e < rows.start[(size_t)j + 1]; e++) {
            const Contribution& c = rows.entries[(size_t)e];
            const float* in = buffer.data() + (size_t)c.index * span;
            const float wgt = c.weight;
            for (size_t k = 0; k < span; k++)
                sum[k] += wgt * in[k];
        }
        unsigned char* out = dst->data + (size_t)j * (size_t)dst->rowbytes;
        for (int i = 0; i < dw; i++)
            for (int k = 0; k < 4; k++) {
                // The added half rounds to nearest when the fraction is dropped: 127.6 becomes
                // 128.1 and is stored as 128. Below, -3 becomes 0 and 300 becomes 255, and a NaN
                // from a caller's filter becomes 0; converting such values to a byte unclamped
                // would be undefined.
                const float v = sum[(size_t)i * 4 + (size_t)k] + 0.5f;
                out[(size_t)i * (size_t)dst->planecount + (size_t)k] =
                    (unsigned char)(!(v > 0.f) ? 0.f : v >= 255.f ? 255.f : v);
            }
    }
    return 0;
}

extern "C" KIV_API long bitwrap_wrap_gworld(void*, void*, void*, void*, void*, void*)
{
    bug("bitwrap_wrap_gworld: not yet supported on x64");
    return -1;
}
