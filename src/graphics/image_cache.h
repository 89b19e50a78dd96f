// image_cache.h: the referenced-surface cache, surfaces shared by file name
// and path ID.
#pragma once

struct _jsurface;

// Drops the surface's entry; called when the surface is freed.
void image_cache_forget(struct _jsurface* s);
