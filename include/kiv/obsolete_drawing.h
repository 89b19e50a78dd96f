/* obsolete_drawing.h: entry points of an older picture and movie-image
   interface, kept so that plug-ins built against it still load and link.
   None does any work: each posts a bug report naming itself and returns at
   once. Their arguments are ignored, so C callers may pass the old ones. */
#ifndef KIV_OBSOLETE_DRAWING_H
#define KIV_OBSOLETE_DRAWING_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

#ifdef __cplusplus
#define KIV_OLD_ARGS void
#else
#define KIV_OLD_ARGS
#endif

KIV_API void CopyFromGWorld(KIV_OLD_ARGS);
KIV_API void drawstr(KIV_OLD_ARGS);
KIV_API void GWorldFromPict(KIV_OLD_ARGS);
KIV_API long qtimage_open(KIV_OLD_ARGS);      /* -1 */
KIV_API long handle2tempfile(KIV_OLD_ARGS);   /* -1 */
KIV_API long qtimage_getrect(KIV_OLD_ARGS);   /* -1 */
KIV_API void* qti_extra_new(KIV_OLD_ARGS);    /* null: no record */
KIV_API void qti_extra_free(KIV_OLD_ARGS);
KIV_API long qti_extra_flags_set(KIV_OLD_ARGS); /* 0 */
KIV_API long qti_extra_flags_get(KIV_OLD_ARGS); /* 0 */
KIV_API long qti_extra_time_set(KIV_OLD_ARGS);  /* the rest: -1 */
KIV_API long qti_extra_time_get(KIV_OLD_ARGS);
KIV_API long qti_extra_scalemode_set(KIV_OLD_ARGS);
KIV_API long qti_extra_scalemode_get(KIV_OLD_ARGS);
KIV_API long qti_extra_rect_set(KIV_OLD_ARGS);
KIV_API long qti_extra_rect_get(KIV_OLD_ARGS);
KIV_API long qti_extra_pixelformat_set(KIV_OLD_ARGS);
KIV_API long qti_extra_pixelformat_get(KIV_OLD_ARGS);
KIV_API long qti_extra_matrix_set(KIV_OLD_ARGS);
KIV_API long qti_extra_matrix_get(KIV_OLD_ARGS);

#undef KIV_OLD_ARGS

KIV_EXTERN_C_END

#endif /* KIV_OBSOLETE_DRAWING_H */
