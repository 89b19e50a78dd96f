// alerts_testing.h: the test hook of the alerts. Tests queue answers; while
// any are queued, each alert takes the next one and records its texts
// instead of opening a window.
#pragma once

#include "kiv/base.h"

extern "C" {
// Tests answer alerts without showing them: while answers are queued, each alert
// takes the next one and records its texts instead of opening a window.
KIV_API void alerts_testing_push(short answer);
KIV_API void alerts_testing_clear(void);   // drops queued answers and recorded texts
KIV_API long alerts_testing_count(void);   // alerts answered from the queue so far
KIV_API const char* alerts_testing_text(long index); // "message\nexplanation" of alert index (0 = first), null past the end

// For the alerts: 1 with *answer taken from the queue (the texts recorded),
// 0 when nothing is queued.
short alerts_testing_take(const char* message, const char* explanation, short* answer);
}
