// front.h: what the toolkit knows of our windows being in front, for the
// X-server layers below it (platform/platform_hooks.h).
#pragma once

// 1 when there is no toolkit, or when this is its thread and it knows that
// no window of ours is in front; 0 when one may be.
long toolkit_behind(void);
