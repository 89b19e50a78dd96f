// offscreen_gl.cpp: OSMesa contexts rendering into a sketch's own memory.

#include "platform/offscreen_gl.h"

#include <GL/osmesa.h>

#include <cstdio>
#include <vector>

struct _nsgl_pixelformat {
    GLenum format;
    GLint depthbits;
};

struct _nsgl_context {
    OSMesaContext mesa;
    void* memory;
    int width, height, rowbytes;
};

_nsgl_pixelformat* sketch_nsglChoosePixelFormat(void*)
{
    return new _nsgl_pixelformat{OSMESA_BGRA, 16};
}

void sketch_nsglDestroyPixelFormat(_nsgl_pixelformat* format) { delete format; }

_nsgl_context* sketch_nsglCreateContext(_nsgl_pixelformat* format, _nsgl_context* share)
{
    if (!format)
        return nullptr;
    OSMesaContext mesa =
        OSMesaCreateContextExt(format->format, format->depthbits, 0, 0, share ? share->mesa : nullptr);
    if (!mesa)
        return nullptr;
    return new _nsgl_context{mesa, nullptr, 0, 0, 0};
}

void sketch_nsglSetOffscreen(_nsgl_context* context, int width, int height, int rowbytes,
                             void* memory)
{
    if (!context)
        return;
    context->memory = memory;
    context->width = width;
    context->height = height;
    context->rowbytes = rowbytes;
}

int sketch_nsglSetCurrentContext(_nsgl_context* context)
{
    if (!context || !context->memory)
        return -1;
    if (!OSMesaMakeCurrent(context->mesa, context->memory, GL_UNSIGNED_BYTE, context->width,
                           context->height))
        return -1;
    // The memory's rows are padded to 16 bytes, and row 0 is the top.
    OSMesaPixelStore(OSMESA_ROW_LENGTH, context->rowbytes / 4);
    OSMesaPixelStore(OSMESA_Y_UP, 0);
    return 0;
}

void sketch_nsglUpdateContext(_nsgl_context*) {}

void sketch_nsglClearCurrentContext(void)
{
    if (OSMesaGetCurrentContext())
        OSMesaMakeCurrent(nullptr, nullptr, GL_UNSIGNED_BYTE, 0, 0);
}

void sketch_nsglSwapBuffers(_nsgl_context* context)
{
    if (context && OSMesaGetCurrentContext() == context->mesa)
        glFlush();
}

void sketch_nsglDestroyContext(_nsgl_context* context)
{
    if (!context)
        return;
    if (OSMesaGetCurrentContext() == context->mesa)
        OSMesaMakeCurrent(nullptr, nullptr, GL_UNSIGNED_BYTE, 0, 0);
    OSMesaDestroyContext(context->mesa);
    delete context;
}
