// image_cache.h: the referenced-surface cache, surfaces shared by file name
// and path ID, and the budget of what decoded pictures hold at once.
#pragma once

struct _jsurface;

// Drops the surface's entry; called when the surface is freed.
void image_cache_forget(struct _jsurface* s);

// What the pictures decoded from files and bytes may hold at once, in bytes
// of pixels (four a pixel): four pictures of 8192 a side. A picture that
// would take the decoded ones past it is not read.
constexpr long long kPictureBudget = 1LL << 30;
// Gives back what a freed surface's picture held.
void image_budget_release(struct _jsurface* s);
// Test access: sets the budget (0 for kPictureBudget) and answers the old
// one; and the bytes the decoded pictures hold now.
long long image_budget_test_set(long long bytes);
long long image_budget_held(void);
