// alerts_testing.h: tests answer alerts without showing them. While answers
// are queued, each alert takes the next one and records its texts instead
// of opening a window. Nothing in the product queues answers.
#pragma once

#include "kiv/base.h"

extern "C" {

// Queues one answer (1, 2 or 3, as the alert would have answered).
KIV_API void alerts_testing_push(short answer);
// Drops queued answers and recorded texts.
KIV_API void alerts_testing_clear(void);
// Alerts answered from the queue so far.
KIV_API long alerts_testing_count(void);
// "message\nexplanation" of alert index (0 = first); null past the end. The
// text stays valid until alerts_testing_clear.
KIV_API const char* alerts_testing_text(long index);

// The next queued answer, its texts recorded; 0 when none is queued.
short alerts_testing_take(const char* message, const char* explanation);

}  // extern "C"
