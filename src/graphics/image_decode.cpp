// image_decode.cpp: PNG, JPEG and GIF bytes decoded into toolkit images.
// Image files come from anywhere, so none of the toolkit's own readers is
// used: they allocate whatever size a header claims, and on damaged data
// its JPEG reader returns from libjpeg's error exit (which libjpeg forbids)
// and its PNG and GIF readers read past their tables. Here the size is read
// and checked before anything is allocated, and every decoder stops cleanly
// at the first fault.

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "graphics/graphics_internal.h"

bool image_size_accepted(long long width, long long height)
{
    return width >= 1 && height >= 1 && width <= kImageMaxSide && height <= kImageMaxSide &&
           width * height <= kImageMaxPixels;
}

// ---- PNG ----

// libpng's simplified reader keeps its own error recovery and tells the size
// before the pixels are read.
juce::Image image_decode_png(const unsigned char* data, size_t size)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data, size))
        return {};
    if (!image_size_accepted(png.width, png.height)) {
        png_image_free(&png);
        return {};
    }
    const bool alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    // The toolkit keeps pixels in blue, green, red (and alpha) order.
    png.format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
    juce::Image image(alpha ? juce::Image::ARGB : juce::Image::RGB, (int)png.width,
                      (int)png.height, false);
    bool ok;
    {
        juce::Image::BitmapData bits(image, juce::Image::BitmapData::writeOnly);
        ok = png_image_finish_read(&png, nullptr, bits.data, bits.lineStride, nullptr) != 0;
        if (ok && alpha)
            for (int y = 0; y < bits.height; y++) {
                auto* p = reinterpret_cast<juce::PixelARGB*>(bits.getLinePointer(y));
                for (int x = 0; x < bits.width; x++)
                    p[x].premultiply();
            }
    }
    png_image_free(&png);
    if (!ok)
        return {};
    image.getProperties()->set("originalImageHadAlpha", alpha);
    return image;
}

// ---- JPEG ----

namespace {

struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

void jpeg_fail(j_common_ptr c) { longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1); }
void jpeg_quiet(j_common_ptr) {}
void jpeg_quiet_level(j_common_ptr, int) {}

// A progressive file of very many scans costs time without bound; more than
// any encoder writes is refused.
constexpr int kJpegMaxScans = 500;

void jpeg_progress(j_common_ptr c)
{
    if (c->is_decompressor) {
        auto* d = reinterpret_cast<j_decompress_ptr>(c);
        if (d->input_scan_number > kJpegMaxScans)
            longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1);
    }
}

void source_init(j_decompress_ptr) {}
// The whole file is in memory: asking for more means it was cut short, and a
// cut-short file is refused rather than shown half grey.
boolean source_fill(j_decompress_ptr c)
{
    longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1);
}
void source_skip(j_decompress_ptr c, long count)
{
    if (count <= 0)
        return;
    if ((size_t)count > c->src->bytes_in_buffer)
        source_fill(c);
    c->src->next_input_byte += count;
    c->src->bytes_in_buffer -= (size_t)count;
}
void source_term(j_decompress_ptr) {}

// Everything the decoder touches lives here, out of the frame that the
// error exit jumps back to.
struct JpegRead {
    jpeg_decompress_struct cinfo;
    JpegError err;
    jpeg_source_mgr source;
    jpeg_progress_mgr progress;
    juce::Image image;
    std::unique_ptr<juce::Image::BitmapData> bits;
    std::vector<JSAMPLE> row;
    bool created = false;
};

bool jpeg_run(JpegRead* r, const unsigned char* data, size_t size)
{
    if (setjmp(r->err.jump))
        return false;
    jpeg_create_decompress(&r->cinfo);
    r->created = true;
    r->source.init_source = source_init;
    r->source.fill_input_buffer = source_fill;
    r->source.skip_input_data = source_skip;
    r->source.resync_to_restart = jpeg_resync_to_restart;
    r->source.term_source = source_term;
    r->source.next_input_byte = data;
    r->source.bytes_in_buffer = size;
    r->cinfo.src = &r->source;
    r->progress.progress_monitor = jpeg_progress;
    r->cinfo.progress = &r->progress;
    if (jpeg_read_header(&r->cinfo, TRUE) != JPEG_HEADER_OK)
        return false;
    if (!image_size_accepted(r->cinfo.image_width, r->cinfo.image_height))
        return false;
    r->cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&r->cinfo);
    const int w = (int)r->cinfo.output_width, h = (int)r->cinfo.output_height;
    if (!image_size_accepted(w, h) || r->cinfo.output_components != 3)
        return false;
    r->image = juce::Image(juce::Image::RGB, w, h, false);
    r->bits = std::make_unique<juce::Image::BitmapData>(r->image, juce::Image::BitmapData::writeOnly);
    r->row.resize((size_t)w * 3);
    while (r->cinfo.output_scanline < r->cinfo.output_height) {
        JSAMPROW rows[1] = {r->row.data()};
        const int y = (int)r->cinfo.output_scanline;
        if (jpeg_read_scanlines(&r->cinfo, rows, 1) != 1)
            return false;
        auto* dest = reinterpret_cast<juce::PixelRGB*>(r->bits->getLinePointer(y));
        const JSAMPLE* src = r->row.data();
        for (int x = 0; x < w; x++, src += 3)
            dest[x].setARGB(0xff, src[0], src[1], src[2]);
    }
    jpeg_finish_decompress(&r->cinfo);
    return true;
}

}  // namespace

juce::Image image_decode_jpeg(const unsigned char* data, size_t size)
{
    auto r = std::make_unique<JpegRead>();
    r->cinfo.err = jpeg_std_error(&r->err.mgr);
    r->err.mgr.error_exit = jpeg_fail;
    r->err.mgr.output_message = jpeg_quiet;
    r->err.mgr.emit_message = jpeg_quiet_level;
    const bool ok = jpeg_run(r.get(), data, size);
    if (r->created)
        jpeg_destroy_decompress(&r->cinfo);
    r->bits.reset();
    if (!ok)
        return {};
    r->image.getProperties()->set("originalImageHadAlpha", false);
    return r->image;
}

// ---- GIF ----

namespace {

// The bytes of a GIF file, read with their end in view.
struct GifInput {
    const unsigned char* p;
    const unsigned char* end;
    bool take(size_t n, const unsigned char** out)
    {
        if ((size_t)(end - p) < n)
            return false;
        *out = p;
        p += n;
        return true;
    }
    int byte()
    {
        return p < end ? *p++ : -1;
    }
    // Skips the data sub-blocks up to and including the empty one.
    bool skip_blocks()
    {
        for (;;) {
            int n = byte();
            if (n < 0)
                return false;
            if (n == 0)
                return true;
            const unsigned char* ignored;
            if (!take((size_t)n, &ignored))
                return false;
        }
    }
};

// The image's LZW codes, least significant bit first, across sub-blocks.
struct GifCodes {
    GifInput* in;
    unsigned block_left = 0;
    unsigned bits = 0;
    int nbits = 0;
    bool ended = false;
    int next(int width)
    {
        while (nbits < width) {
            if (block_left == 0) {
                if (ended)
                    return -1;
                int n = in->byte();
                if (n <= 0) {
                    ended = true;
                    return -1;
                }
                block_left = (unsigned)n;
            }
            int b = in->byte();
            if (b < 0) {
                ended = true;
                return -1;
            }
            block_left--;
            bits |= (unsigned)b << nbits;
            nbits += 8;
        }
        int code = (int)(bits & ((1u << width) - 1));
        bits >>= width;
        nbits -= width;
        return code;
    }
};

struct GifPixels {
    juce::Image::BitmapData* bits;
    const juce::PixelARGB* palette;
    int ncolours;
    bool alpha;
    bool interlaced;
    int x = 0, y = 0, pass = 0;
    bool done = false;
    void put(int index)
    {
        if (done)
            return;
        juce::PixelARGB c = index < ncolours ? palette[index] : juce::PixelARGB(0xff, 0, 0, 0);
        juce::uint8* p = bits->getPixelPointer(x, y);
        if (alpha)
            reinterpret_cast<juce::PixelARGB*>(p)->set(c);
        else
            reinterpret_cast<juce::PixelRGB*>(p)->set(c);
        if (++x < bits->width)
            return;
        x = 0;
        if (!interlaced) {
            done = ++y >= bits->height;
            return;
        }
        static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        y += step[pass];
        while (y >= bits->height) {
            if (++pass > 3) {
                done = true;
                return;
            }
            y = start[pass];
        }
    }
};

bool gif_lzw(GifInput* in, int mincode, GifPixels* out)
{
    if (mincode < 1 || mincode > 8)
        return false;
    const int clear = 1 << mincode, eoi = clear + 1;
    static thread_local unsigned short prefix[4096];
    static thread_local unsigned char suffix[4096];
    static thread_local unsigned char stack[4097];
    for (int i = 0; i < clear + 2; i++) {
        prefix[i] = 0;
        suffix[i] = (unsigned char)(i < clear ? i : 0);
    }
    GifCodes codes{in};
    int width = mincode + 1, next = clear + 2, old = -1;
    unsigned char first = 0;
    while (!out->done) {
        int code = codes.next(width);
        if (code < 0 || code == eoi)
            break;
        if (code == clear) {
            width = mincode + 1;
            next = clear + 2;
            old = -1;
            continue;
        }
        if (old < 0) {
            if (code >= clear)
                return false;
            first = suffix[code];
            out->put(first);
            old = code;
            continue;
        }
        int sp = 0, c = code;
        if (code >= next) {
            if (code > next)
                return false;
            stack[sp++] = first;
            c = old;
        }
        while (c >= clear) {
            if (sp >= 4096)
                return false;
            stack[sp++] = suffix[c];
            c = prefix[c];
        }
        first = suffix[c];
        stack[sp++] = first;
        if (next < 4096) {
            prefix[next] = (unsigned short)old;
            suffix[next] = first;
            if (++next == (1 << width) && width < 12)
                width++;
        }
        old = code;
        while (sp > 0)
            out->put(stack[--sp]);
    }
    // The rest of the image data is skipped to its terminator when it is there.
    return true;
}

bool gif_palette(GifInput* in, int flags, juce::PixelARGB* palette, int* count)
{
    if (!(flags & 0x80))
        return true;
    const int n = 2 << (flags & 7);
    const unsigned char* rgb;
    if (!in->take((size_t)n * 3, &rgb))
        return false;
    for (int i = 0; i < n; i++)
        palette[i] = juce::PixelARGB(0xff, rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
    *count = n;
    return true;
}

}  // namespace

// The first image of the file, in the size its image descriptor gives;
// with a transparent colour it has alpha.
juce::Image image_decode_gif(const unsigned char* data, size_t size)
{
    GifInput in{data, data + size};
    const unsigned char* header;
    if (!in.take(13, &header) ||
        (std::memcmp(header, "GIF87a", 6) != 0 && std::memcmp(header, "GIF89a", 6) != 0))
        return {};
    juce::PixelARGB global[256], local[256];
    int nglobal = 0, transparent = -1;
    if (!gif_palette(&in, header[10], global, &nglobal))
        return {};
    for (;;) {
        int kind = in.byte();
        if (kind == 0x21) {
            int label = in.byte();
            if (label == 0xF9) {
                const unsigned char* block;
                int n = in.byte();
                if (n < 0 || !in.take((size_t)n, &block))
                    return {};
                if (n >= 4 && (block[0] & 1))
                    transparent = block[3];
            }
            else if (label < 0) {
                return {};
            }
            if (!in.skip_blocks())
                return {};
            continue;
        }
        if (kind != 0x2C)  // the trailer, an unknown block or the end: no image
            return {};
        const unsigned char* d;
        if (!in.take(9, &d))
            return {};
        const int w = d[4] | (d[5] << 8), h = d[6] | (d[7] << 8);
        if (!image_size_accepted(w, h))
            return {};
        int nlocal = 0;
        if (!gif_palette(&in, d[8], local, &nlocal))
            return {};
        const juce::PixelARGB* palette = nlocal ? local : global;
        int ncolours = nlocal ? nlocal : nglobal;
        juce::PixelARGB colours[256];
        std::copy(palette, palette + ncolours, colours);
        if (transparent >= 0 && transparent < ncolours)
            colours[transparent] = juce::PixelARGB(0, 0, 0, 0);
        const bool alpha = transparent >= 0;
        int mincode = in.byte();
        if (mincode < 0)
            return {};
        juce::Image image(alpha ? juce::Image::ARGB : juce::Image::RGB, w, h, true);
        bool ok;
        {
            juce::Image::BitmapData bits(image, juce::Image::BitmapData::writeOnly);
            GifPixels out{&bits, colours, ncolours, alpha, (d[8] & 0x40) != 0};
            ok = gif_lzw(&in, mincode, &out);
        }
        if (!ok)
            return {};
        image.getProperties()->set("originalImageHadAlpha", alpha);
        return image;
    }
}

juce::Image image_decode(const void* data, size_t size)
{
    if (!data || size < 4)
        return {};
    const auto* p = static_cast<const unsigned char*>(data);
    static const unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size >= 8 && std::memcmp(p, png, 8) == 0)
        return image_decode_png(p, size);
    if (p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF)
        return image_decode_jpeg(p, size);
    if (std::memcmp(p, "GIF8", 4) == 0)
        return image_decode_gif(p, size);
    return {};
}
