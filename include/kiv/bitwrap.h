/* bitwrap.h: the filtered image resampler: scales a 4-plane, 8-bit bitmap
   into another of any size with a separable reconstruction filter. The
   caller owns both bitmaps' pixels. */
#ifndef KIV_BITWRAP_H
#define KIV_BITWRAP_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

typedef struct _bitwrap {
    unsigned char* data; /* the first pixel */
    int width;
    int height;
    int rowbytes; /* distance between rows */
    int planecount; /* bytes per pixel, consecutive */
    int bitdepth; /* bits per plane */
    long reserved[2];
} t_bitwrap;

/* A reconstruction filter: the weight of a distance. */
typedef double (*t_bitwrap_filter)(double x);

KIV_API double bitwrap_box_filter(double x); /* radius 0.5 */
KIV_API double bitwrap_triangle_filter(double x); /* radius 1 */
KIV_API double bitwrap_bell_filter(double x); /* radius 1.5 */
KIV_API double bitwrap_bspline_filter(double x); /* radius 2 */
KIV_API double bitwrap_mitchell_filter(double x); /* radius 2, B = C = 1/3 */
KIV_API double bitwrap_lanczos3_filter(double x); /* radius 3 */
KIV_API double bitwrap_filter_filter(double x); /* radius 1, the cubic Hermite step */

/* The Mitchell filter, whatever the bitmaps. */
KIV_API t_bitwrap_filter bitwrap_filter_default(t_bitwrap* src, t_bitwrap* dst);
/* Resamples the whole source into the whole destination; 0, or -1 (and
   nothing written) when the plane counts are not both 4, the bit depths
   differ, either bitmap is a single row or column, lacks pixels or has
   rows shorter than width times planes, or there is no filter. For a filter
   other than the seven above, `radius` is its radius; for those it is
   ignored. */
KIV_API long bitwrap_interp(t_bitwrap* src, t_bitwrap* dst, t_bitwrap_filter filter,
                            double radius);
/* The old platform offscreens do not exist here: posts and answers -1. */
KIV_API long bitwrap_wrap_gworld(void* a, void* b, void* c, void* d, void* e, void* f);

KIV_EXTERN_C_END

#endif /* KIV_BITWRAP_H */
