// image_encode.cpp: images encoded as PNG (with their resolution) or JPEG,
// and written to files by the one writer of users' files, so a write that
// fails half way never leaves a damaged file behind.

#include <zlib.h>

#include <cmath>
#include <cstring>

#include "files/fileref_internal.h"
#include "graphics/graphics_internal.h"

namespace {

void put_be32(unsigned char* p, juce::uint32 v)
{
    p[0] = (unsigned char)(v >> 24);
    p[1] = (unsigned char)(v >> 16);
    p[2] = (unsigned char)(v >> 8);
    p[3] = (unsigned char)v;
}

// The toolkit's PNG writer records no resolution: a pHYs chunk in pixels per
// metre goes right after the header chunk, where the format wants it.
juce::MemoryBlock with_resolution(const juce::MemoryBlock& png, int dpi)
{
    const size_t kAfterHeader = 8 + 4 + 4 + 13 + 4;
    if (dpi <= 0 || png.getSize() < kAfterHeader ||
        std::memcmp(static_cast<const char*>(png.getData()) + 12, "IHDR", 4) != 0)
        return png;
    const juce::uint32 ppm = (juce::uint32)std::lround(dpi / 0.0254);
    unsigned char chunk[4 + 4 + 9 + 4];
    put_be32(chunk, 9);
    std::memcpy(chunk + 4, "pHYs", 4);
    put_be32(chunk + 8, ppm);
    put_be32(chunk + 12, ppm);
    chunk[16] = 1;  // the unit is the metre
    put_be32(chunk + 17, (juce::uint32)crc32(crc32(0L, Z_NULL, 0), chunk + 4, 4 + 9));
    juce::MemoryBlock out;
    out.append(png.getData(), kAfterHeader);
    out.append(chunk, sizeof chunk);
    out.append(static_cast<const char*>(png.getData()) + kAfterHeader, png.getSize() - kAfterHeader);
    return out;
}

}  // namespace

juce::MemoryBlock image_encode_png(const juce::Image& image, int dpi)
{
    if (!image.isValid())
        return {};
    juce::MemoryOutputStream out;
    juce::PNGImageFormat png;
    if (!png.writeImageToStream(image, out))
        return {};
    return with_resolution(out.getMemoryBlock(), dpi);
}

juce::MemoryBlock image_encode_jpeg(const juce::Image& image, float quality)
{
    // Past JPEG's largest side libjpeg stops with an error the toolkit's
    // writer does not survive.
    if (!image.isValid() || image.getWidth() > 65500 || image.getHeight() > 65500)
        return {};
    const juce::Image rgb =
        image.getFormat() == juce::Image::RGB ? image : image.convertedToFormat(juce::Image::RGB);
    juce::MemoryOutputStream out;
    juce::JPEGImageFormat jpeg;
    if (quality >= 0.f)
        jpeg.setQuality(quality);
    if (!jpeg.writeImageToStream(rgb, out))
        return {};
    return out.getMemoryBlock();
}

long image_write_file(const char* fullpath, const juce::MemoryBlock& bytes)
{
    if (!fullpath || !*fullpath || bytes.getSize() == 0)
        return -1;
    // A new picture is as any new file of the user's (0666 less the umask).
    return file_replacecontent(fullpath, bytes.getData(), bytes.getSize(), 0666) ? -1 : 0;
}

KIV_API void jgraphics_write_image_to_png(const juce::Image& image, const char* fullpath)
{
    image_write_file(fullpath, image_encode_png(image, 0));
}

KIV_API void jgraphics_write_image_to_jpeg(const juce::Image& image, const char* fullpath)
{
    image_write_file(fullpath, image_encode_jpeg(image, -1.f));
}
