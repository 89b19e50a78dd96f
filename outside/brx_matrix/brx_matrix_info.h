/* brx_matrix_info.h: the info record of the video family's matrices, as the
   stand-in library fills it for "getinfo" and reads it for "setinfo". Of it
   the system uses the dimension count, the first two dimensions, the second
   dimension's stride, the type and the plane count. */
#ifndef BRX_MATRIX_INFO_H
#define BRX_MATRIX_INFO_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

enum { BRX_MATRIX_MAXDIMS = 32 };

typedef struct _brx_matrix_info {
    long size;                           /* bytes of data */
    t_symbol* type;                      /* "char" */
    long flags;
    long dimcount;
    long dim[BRX_MATRIX_MAXDIMS];
    long dimstride[BRX_MATRIX_MAXDIMS];  /* bytes from one cell to the next along each dimension */
    long planecount;
} t_brx_matrix_info;

KIV_EXTERN_C_END

#endif
