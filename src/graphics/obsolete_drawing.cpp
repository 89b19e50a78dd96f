// obsolete_drawing.cpp: the old picture and movie-image entry points. They
// only say so, once per call, so a plug-in that still calls one shows up.

#include "kiv/obsolete_drawing.h"

#include "kernel/post_internal.h"

// Generates exported C functions that do nothing except report, through bug, that the called
// operation is gone. Two macros write the bodies: one for functions without a result, one that
// also returns a fixed value. The list after them supplies the exported name, the message and,
// where there is a result, its type and value. The functions share no state and read no arguments,
// so they can be called in any order.
#define KIV_GONE_VOID(name, text)                                                              \
    extern "C" KIV_API void name(void) { bug(text); }
// The result is what a caller gets in place of real data, so it has to fit the type: the long
// functions give -1, or 0 for the two flags calls, and qti_extra_new gives nullptr.
#define KIV_GONE(type, name, text, result)                                                     \
    extern "C" KIV_API type name(void)                                                         \
    {                                                                                          \
        bug(text);                                                                             \
        return result;                                                                         \
    }

// The name becomes the function's own name and the message repeats it as text, so renaming an
// entry means changing both.
KIV_GONE_VOID(CopyFromGWorld, "CopyFromGWorld: not supported on 64 bit build of kiv")
KIV_GONE_VOID(drawstr, "drawstr: no longer supported")
KIV_GONE_VOID(GWorldFromPict, "GWorldFromPict: no longer supported")
KIV_GONE(long, qtimage_open, "qtimage_open: unsupported in this version", -1)
KIV_GONE(long, handle2tempfile, "handle2tempfile: unsupported in this version", -1)
KIV_GONE(long, qtimage_getrect, "qtimage_getrect: unsupported in this version", -1)
KIV_GONE(void*, qti_extra_new, "qti_extra_new: unsupported in this version", nullptr)
KIV_GONE_VOID(qti_extra_free, "qti_extra_free: unsupported in this version")
KIV_GONE(long, qti_extra_flags_set, "qti_extra_flags_set: unsupported in this version", 0)
KIV_GONE(long, qti_extra_flags_get, "qti_extra_flags_get: unsupported in this version", 0)
KIV_GONE(long, qti_extra_time_set, "qti_extra_time_set: unsupported in this version", -1)
KIV_GONE(long, qti_extra_time_get, "qti_extra_time_get: unsupported in this version", -1)
KIV_GONE(long, qti_extra_scalemode_set, "qti_extra_scalemode_set: unsupported in this version", -1)
KIV_GONE(long, qti_extra_scalemode_get, "qti_extra_scalemode_get: unsupported in this version", -1)
KIV_GONE(long, qti_extra_rect_set, "qti_extra_rect_set: unsupported in this version", -1)
KIV_GONE(long, qti_extra_rect_get, "qti_extra_rect_get: unsupported in this version", -1)
KIV_GONE(long, qti_extra_pixelformat_set, "qti_extra_pixelformat_set: unsupported in this version",
         -1)
KIV_GONE(long, qti_extra_pixelformat_get, "qti_extra_pixelformat_get: unsupported in this version",
         -1)
KIV_GONE(long, qti_extra_matrix_set, "qti_extra_matrix_set: unsupported in this version", -1)
KIV_GONE(long, qti_extra_matrix_get, "qti_extra_matrix_get: unsupported in this version", -1)
