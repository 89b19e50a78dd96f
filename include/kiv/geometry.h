/* geometry.h: the small records the box, text-field, accessor and drawing
   headers share: a colour as four doubles, a rectangle, a point and a size,
   in unzoomed view units. */
#ifndef KIV_GEOMETRY_H
#define KIV_GEOMETRY_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

typedef struct _jrgba {
    double red;
    double green;
    double blue;
    double alpha;
} t_jrgba;

typedef struct _rect {
    double x;
    double y;
    double width;
    double height;
} t_rect;

typedef struct _pt {
    double x;
    double y;
} t_pt;

typedef struct _size {
    double width;
    double height;
} t_size;

KIV_EXTERN_C_END

#endif
