/* alerts.h: modal alerts. Buttons answer 1 for the first, 3 for the second
   and 2 for the third. Alerts show on the main thread only. */
#ifndef KIV_ALERTS_H
#define KIV_ALERTS_H

#include "kiv/base.h"

KIV_EXTERN_C_BEGIN

/* The message (at most 255 characters) with "OK". From another thread it is
   shown later on the main thread; a second one before that is dropped. */
KIV_API void ouchstring(const char* format, ...) KIV_FORMAT(1, 2);
/* A question (at most 255 characters): 1 "Yes", 3 "No", 2 "Cancel". */
KIV_API short advise(const char* format, ...) KIV_FORMAT(1, 2);
/* A message with an explanation (or null) and up to three buttons; 0
   without a message. */
KIV_API short advise_explain(const char* message, const char* explanation, const char* first,
                             const char* second, const char* third);

KIV_EXTERN_C_END

#endif
