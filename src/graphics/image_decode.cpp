// image_decode.cpp: PNG, JPEG and GIF bytes decoded into toolkit images.
// Image files come from anywhere, so none of the toolkit's own readers is
// used: they allocate whatever size a header claims, and on damaged data
// its JPEG and PNG readers return from the libraries' error exits (which the
// libraries forbid) and its GIF reader reads past its tables. Here the size is read
// and checked before anything is allocated, and every decoder stops cleanly
// at the first fault.

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "graphics/graphics_internal.h"

namespace {

// Straight alpha to the toolkit's premultiplied pixels, rounded to the
// nearest value (the toolkit's own shortcut is off by up to two).
void premultiply_row(juce::uint8* p, int width)
{
    for (int x = 0; x < width; x++, p += 4) {
        const unsigned a = p[3];
        if (a == 255)
            continue;
        for (int c = 0; c < 3; c++)
            p[c] = (juce::uint8)((p[c] * a + 127) / 255);
    }
}

// Whether a size may be decoded.
bool image_size_accepted(long long width, long long height)
{
    return width >= 1 && height >= 1 && width <= kImageMaxSide && height <= kImageMaxSide &&
           width * height <= kImageMaxPixels;
}

// ---- PNG ----

// libpng's error exit jumps back to the frame that set it, past no C++
// frames; the pixels land in the toolkit image as they are, with no colour
// processing, so PNG bytes written by the toolkit read back as they were.
struct PngRead {
    png_structp png = nullptr;
    png_infop info = nullptr;
    const unsigned char* data = nullptr;
    size_t size = 0, at = 0;
    juce::Image image;
    std::unique_ptr<juce::Image::BitmapData> bits;
    std::vector<png_bytep> rows;
    bool alpha = false;
    const ImageAdmit* admit = nullptr;
};

void png_fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void png_quiet(png_structp, png_const_charp) {}

void png_read_memory(png_structp png, png_bytep out, png_size_t n)
{
    auto* r = static_cast<PngRead*>(png_get_io_ptr(png));
    if (n > r->size - r->at)
        png_error(png, "cut short");
    std::memcpy(out, r->data + r->at, n);
    r->at += n;
}

bool png_run(PngRead* r)
{
    if (setjmp(png_jmpbuf(r->png)))
        return false;
    png_set_read_fn(r->png, r, png_read_memory);
    png_set_user_limits(r->png, kImageMaxSide, kImageMaxSide);
    png_read_info(r->png, r->info);
    png_uint_32 w = 0, h = 0;
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(r->png, r->info, &w, &h, &depth, &colour, &interlace, nullptr, nullptr);
    if (!image_size_accepted(w, h))
        return false;
    r->alpha = (colour & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(r->png, r->info, PNG_INFO_tRNS);
    if (depth == 16)
        png_set_strip_16(r->png);
    if (colour == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(r->png);
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(r->png);
    if (png_get_valid(r->png, r->info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(r->png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(r->png);
    // The toolkit keeps pixels in blue, green, red (and alpha) order.
    png_set_bgr(r->png);
    png_set_interlace_handling(r->png);
    png_read_update_info(r->png, r->info);
    const size_t channels = r->alpha ? 4 : 3;
    if (png_get_rowbytes(r->png, r->info) != (size_t)w * channels)
        return false;
    if (*r->admit && !(*r->admit)((int)w, (int)h))
        return false;
    r->image = juce::Image(r->alpha ? juce::Image::ARGB : juce::Image::RGB, (int)w, (int)h, false);
    r->bits = std::make_unique<juce::Image::BitmapData>(r->image, juce::Image::BitmapData::writeOnly);
    r->rows.resize(h);
    for (png_uint_32 y = 0; y < h; y++)
        r->rows[y] = r->bits->getLinePointer((int)y);
    png_read_image(r->png, r->rows.data());
    png_read_end(r->png, nullptr);
    return true;
}

juce::Image image_decode_png(const unsigned char* data, size_t size, const ImageAdmit& admit)
{
    auto r = std::make_unique<PngRead>();
    r->admit = &admit;
    r->data = data;
    r->size = size;
    r->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_quiet);
    if (!r->png)
        return {};
    r->info = png_create_info_struct(r->png);
    const bool ok = r->info && png_run(r.get());
    png_destroy_read_struct(&r->png, r->info ? &r->info : nullptr, nullptr);
    if (ok && r->alpha)
        for (int y = 0; y < r->bits->height; y++)
            premultiply_row(r->bits->getLinePointer(y), r->bits->width);
    r->bits.reset();
    if (!ok)
        return {};
    r->image.getProperties()->set("originalImageHadAlpha", r->alpha);
    return r->image;
}

// ---- JPEG ----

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

bool jpeg_run(JpegRead* r, const unsigned char* data, size_t size, const ImageAdmit& admit)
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
    if (admit && !admit(w, h))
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

juce::Image image_decode_jpeg(const unsigned char* data, size_t size, const ImageAdmit& admit)
{
    auto r = std::make_unique<JpegRead>();
    r->cinfo.err = jpeg_std_error(&r->err.mgr);
    r->err.mgr.error_exit = jpeg_fail;
    r->err.mgr.output_message = jpeg_quiet;
    r->err.mgr.emit_message = jpeg_quiet_level;
    const bool ok = jpeg_run(r.get(), data, size, admit);
    if (r->created)
        jpeg_destroy_decompress(&r->cinfo);
    r->bits.reset();
    if (!ok)
        return {};
    r->image.getProperties()->set("originalImageHadAlpha", false);
    return r->image;
}

// ---- GIF ----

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
// The data ends at its empty sub-block; input that stops before that was cut
// short.
struct GifCodes {
    GifInput* in;
    unsigned block_left = 0;
    unsigned bits = 0;
    int nbits = 0;
    bool ended = false;
    bool cut = false;
    int next(int width)
    {
        while (nbits < width) {
            if (block_left == 0) {
                if (ended)
                    return -1;
                int n = in->byte();
                if (n <= 0) {
                    ended = true;
                    cut = n < 0;
                    return -1;
                }
                block_left = (unsigned)n;
            }
            int b = in->byte();
            if (b < 0) {
                ended = cut = true;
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
        if (code < 0)
            return !codes.cut;
        if (code == eoi)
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

// The first image of the file, in the size its image descriptor gives;
// with a transparent colour it has alpha.

juce::Image image_decode_gif(const unsigned char* data, size_t size, const ImageAdmit& admit)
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
        if (mincode < 0 || (admit && !admit(w, h)))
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

}  // namespace

juce::Image image_decode(const void* data, size_t size, const ImageAdmit& admit)
{
    if (!data || size < 4)
        return {};
    const auto* p = static_cast<const unsigned char*>(data);
    static const unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size >= 8 && std::memcmp(p, png, 8) == 0)
        return image_decode_png(p, size, admit);
    if (p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF)
        return image_decode_jpeg(p, size, admit);
    if (std::memcmp(p, "GIF8", 4) == 0)
        return image_decode_gif(p, size, admit);
    return {};
}
