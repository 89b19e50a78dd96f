// sketch_native.h: the sketch's pixel buffer (32-bit pixels in memory order
// blue, green, red, alpha, row 0 first, rows padded to 16 bytes), its pixel,
// channel and rectangle operations, and the offscreen GL context that draws
// into it, with the one current sketch context of the process.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include "kiv/base.h"

struct _nsgl_context;

struct t_sketch_native_image {
    unsigned char* data;  // owned; none when it could not be allocated
    int width, height;
    int rowstride;        // 4 x width rounded up to 16 bytes
    int planes, bitsperplane, reserved;
    juce::Image* platform;  // over the same memory, straight (not premultiplied) alpha; owned
};

struct t_sketch_context {
    _nsgl_context* context;
    t_sketch_native_image* drawable;
    t_sketch_native_image* readable;
    long reserved[3];
};

// Copy mode bits of sketch_native_image_copypixels.
enum {
    SKETCH_COPY_SRC_HALVED = 1,
    SKETCH_COPY_DST_DOUBLED = 2,
    SKETCH_COPY_BLEND = 4,
    SKETCH_COPY_SRC_SKETCH = 8,
};
// Flag bits of sketch_native_image_copychannel.
enum { SKETCH_CHANNEL_BLEND = 4, SKETCH_CHANNEL_INVERT = 16 };

// The integer part of a value from a message, held inside the range of a
// long (0 for a value that is not a number).
long sketch_trunc(double v);

t_sketch_native_image* sketch_native_image_new(long width, long height);
void sketch_native_image_free(t_sketch_native_image* image);
int sketch_native_image_getwidth(t_sketch_native_image* image);
int sketch_native_image_getheight(t_sketch_native_image* image);
int sketch_native_image_getrowstride(t_sketch_native_image* image);
unsigned char* sketch_native_image_getdata(t_sketch_native_image* image);
long sketch_native_image_getpixelfloat(t_sketch_native_image* image, long x, long y, float* red,
                                       float* green, float* blue, float* alpha);
long sketch_native_image_setpixelfloat(t_sketch_native_image* image, long x, long y, float red,
                                       float green, float blue, float alpha);
void sketch_native_image_clearchar(t_sketch_native_image* image, unsigned char red,
                                   unsigned char green, unsigned char blue, unsigned char alpha);
void sketch_native_image_clearfloat(t_sketch_native_image* image, float red, float green,
                                    float blue, float alpha);
long sketch_native_image_clearchannelchar(t_sketch_native_image* image, long channel,
                                          unsigned char value);
long sketch_native_image_clearchannelfloat(t_sketch_native_image* image, long channel,
                                           float value);
long sketch_native_image_adjustchannel(t_sketch_native_image* image, long channel, float scale,
                                       float offset);
long sketch_native_image_copychannel(t_sketch_native_image* dst, t_sketch_native_image* src,
                                     long flags, long dstchannel, long srcchannel, float opacity);
long sketch_native_image_copypixels(t_sketch_native_image* dst, t_sketch_native_image* src,
                                    long flags, long dx, long dy, long dw, float opacity, long dh,
                                    long sx, long sy, long sw, long sh);
long sketch_native_image_flip(t_sketch_native_image* image, long horizontal, long vertical);
long sketch_native_image_swapxy(t_sketch_native_image* dst, t_sketch_native_image* src);
// From a toolkit image (premultiplied, as the toolkit keeps them): straight
// alpha again. None for none.
t_sketch_native_image* sketch_native_image_newfromcgimage(const juce::Image* image);
// "red" 2, "green" 1, "blue" 0, "alpha" 3, anything else -1.
long sketch_native_image_channel_sym2int(t_symbol* name);
// The pixels premultiplied, in a toolkit image of its own: the toolkit takes
// ARGB as premultiplied, which the buffer is not.
juce::Image sketch_native_image_premultiplied(t_sketch_native_image* image);

void sketch_sys_init(void);
t_sketch_context* sketch_create_context(t_sketch_native_image* target, long flags);
void sketch_destroy_context(t_sketch_context* context);
void sketch_setcontext_sys(t_sketch_context* context);
t_sketch_context* sketch_getcontext_sys(void);
