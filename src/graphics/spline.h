// spline.h: multi-channel B-spline curves: each channel of the points is its
// own curve of its own degree, or held constant, sampled when evaluated.
#pragma once

#include "kiv/linklist.h"

extern "C" {

typedef struct _spline_curve_point {
    void* tag;  // copied from a template
    long count;
    double* values;  // owned
    long reserved;
} t_spline_curve_point;

typedef struct _spline_curve {
    long flags;  // bit 0: closed
    long count;  // channels
    long* degrees;  // owned; 1 or more a B-spline of that degree, else constant
    t_linklist* points;  // owned; of t_spline_curve_point, appended by the user
    long reserved;
} t_spline_curve;

typedef struct _spline_curve_channel {
    long capacity;
    long count;
    double* values;  // owned
} t_spline_curve_channel;

typedef struct _spline_curve_eval {
    long count;
    t_spline_curve_channel** channels;  // owned, one per channel
} t_spline_curve_eval;

// Null when memory runs out; a degree of 0 or less gives 3.
t_spline_curve* spline_curve_new(long count, long degree);
void spline_curve_free(t_spline_curve* curve);
// Values all 0, or the first `count` of a template that has as many.
t_spline_curve_point* spline_curve_point_new(long count, const t_spline_curve_point* templ);
void spline_curve_point_free(t_spline_curve_point* point);
// `*result` becomes the evaluation, or stays null when it fails (a B-spline
// channel of a curve without points, or no memory).
void spline_curve_evaluate(t_spline_curve* curve, long segments, t_spline_curve_eval** result);
void spline_curve_eval_free(t_spline_curve_eval* eval);

}  // extern "C"
