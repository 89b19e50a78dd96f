/* bundle.h: the entry point of a plug-in bundle. The loader calls the bundle's
   `main` once, with the bundle, after loading it; the result is ignored.
   C++ does not allow a function named main with this signature, so the
   entry point is given its symbol name through an assembler label. */
#ifndef KIV_BUNDLE_H
#define KIV_BUNDLE_H

#include "kiv/base.h"

#define KIV_BUNDLE_MAIN(bundle_arg)                                              \
    KIV_EXTERN_C_BEGIN                                                           \
    KIV_API int kiv_bundle_main(void* bundle_arg) __asm__("main");              \
    KIV_EXTERN_C_END                                                             \
    int kiv_bundle_main(void* bundle_arg)

typedef int (*t_bundle_main)(void* bundle);

#endif
