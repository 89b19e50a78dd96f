// window_order.h: the platform's order of top-level windows and its zoom,
// by native window (the X window of a toolkit window's peer).
#pragma once

extern "C" {

// The native window on top, or at the bottom, of the stacking order; null
// when there is none.
void* cocoa_utils_topwindow(void);
void* cocoa_utils_bottomwindow(void);
// The window below (next) or above (previous) the given one in the order
// from the top: the next of the last is null, the previous of the first is
// the last; null when the window is not in the order.
void* cocoa_utils_nextwindow(void* view);
void* cocoa_utils_prevwindow(void* view);
// Maximises the window, or gives it back its size when it is maximised.
void cocoa_utils_zoom(void* view);
// Keeps the file a window shows as its document; X11 title bars have no
// proxy icon, so it is only read back (cocoa_utils_proxyicon).
void cocoa_utils_setproxyicon(void* view, const char* path);
const char* cocoa_utils_proxyicon(void* view);
// Minimises every document window.
void cocoa_utils_miniaturizeall(void);

}  // extern "C"
