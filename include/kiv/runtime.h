/* runtime.h: the process entry the runtime executable calls. */
#ifndef KIV_RUNTIME_H
#define KIV_RUNTIME_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

KIV_API int kiv_runtime_main(int argc, char** argv);

KIV_EXTERN_C_END

#endif
