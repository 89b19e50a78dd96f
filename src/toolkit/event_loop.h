// event_loop.h: the message loop the application and its tests run. The
// toolkit's own loop gathers every descriptor that is ready into one list
// it keeps between passes, then calls their callbacks from it; a callback
// that runs a modal loop (a save dialog, an alert, a menu shown and waited
// for) passes through the same list again, which clears it and may move it,
// and the outer pass then reads on from freed memory. This loop hands each
// ready descriptor to its callback on its own, so it holds nothing a nested
// loop can take away, at any depth.
#pragma once

// Runs the loop for ms milliseconds, or until the toolkit's quit message has
// been delivered when ms is negative; false once it has been delivered
// (what the toolkit's runDispatchLoopUntil answers).
bool toolkit_dispatch_until(int ms);

// Called before each wait of the loop for its descriptors: events that a
// call outside the display's callback read off its socket wait in the
// display's queue, where no wait would see them.
void toolkit_set_before_wait(void (*fn)(void));
