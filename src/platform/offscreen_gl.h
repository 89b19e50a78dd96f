// offscreen_gl.h: the offscreen GL context of the sketch object, in place of
// the native calls the sketch layer was written against. The context is
// OSMesa's and needs no display.
#pragma once

struct _nsgl_pixelformat;
struct _nsgl_context;

// The pixel format is fixed (BGRA, 16-bit depth); the argument is ignored.
_nsgl_pixelformat* sketch_nsglChoosePixelFormat(void* ignored);
void sketch_nsglDestroyPixelFormat(_nsgl_pixelformat* format);
// None when OSMesa cannot make one.
_nsgl_context* sketch_nsglCreateContext(_nsgl_pixelformat* format, _nsgl_context* share);
// Renders into that memory from the next time the context is made current;
// row 0 of the memory is the top of the picture.
void sketch_nsglSetOffscreen(_nsgl_context* context, int width, int height, int rowbytes,
                             void* memory);
// 0, or -1 when the context has no memory or OSMesa refuses it.
int sketch_nsglSetCurrentContext(_nsgl_context* context);
void sketch_nsglUpdateContext(_nsgl_context* context);
// No context current: GL calls then do nothing.
void sketch_nsglClearCurrentContext(void);
void sketch_nsglSwapBuffers(_nsgl_context* context);
// Clears the current context first when it is this one.
void sketch_nsglDestroyContext(_nsgl_context* context);
