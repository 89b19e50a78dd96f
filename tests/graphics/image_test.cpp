// image_test.cpp: image surfaces from files and bytes, the cache shared by
// file name, pixel memory of the caller's, pixels, scrolling, drawing, and
// writing PNG and JPEG files; damaged, cut-short and oversized files.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <png.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "files/temp_tree.h"
#include "graphics/canvas.h"
#include "graphics/graphics_internal.h"
#include "kiv/kernel.h"
#include "support/file_size_limit.h"
#include "support/picture_budget.h"
#include "support/post_capture.h"
#include "support/replaced_file.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A surface of four opaque quarters, set pixel by pixel, with a transparent
// middle when it has alpha.
t_jsurface* quarters(t_jgraphics_format format, int w, int h)
{
    // The caller owns the surface returned and destroys it.
    t_jsurface* s = jgraphics_image_surface_create(format, w, h);
    const t_jrgba colours[4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}};
    // The index adds 1 for the right half and 2 for the lower half. In a 20 x 10 surface pixel
    // (12, 7) gives 1 + 2 = 3, yellow, and (3, 7) gives 2, blue.
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            jgraphics_image_surface_set_pixel(s, x, y, colours[(x >= w / 2) + 2 * (y >= h / 2)]);
    // Only ARGB32 can hold transparent pixels. The 2 x 2 hole takes one pixel from each quarter:
    // at 20 x 10 it starts at (9, 4).
    if (format == JGRAPHICS_FORMAT_ARGB32)
        jgraphics_image_surface_clear(s, w / 2 - 1, h / 2 - 1, 2, 2);
    return s;
}

Bytes encoded(t_jsurface* s, long format)
{
    // The writer allocates the buffer and it is released here after copying. Format 0 gives PNG
    // and 1 gives JPEG; if writing fails with these start values, the result is empty.
    char* data = nullptr;
    long size = 0;
    EXPECT_EQ(jgraphics_write_image_surface_to_filedata(s, format, &data, &size), 0);
    Bytes out(data, data + size);
    sysmem_freeptr(data);
    return out;
}

Bytes file_bytes(const std::string& path)
{
    // A file that cannot be opened gives an empty vector and no error, so callers notice it by
    // size or content.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_bytes(const std::string& path, const Bytes& b)
{
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the caller goes on. An existing file is truncated and keeps its inode, which the tests of
    // changed files depend on.
    std::ofstream(path, std::ios::binary).write((const char*)b.data(), (std::streamsize)b.size());
}

t_jsurface* decoded(const Bytes& b)
{
    // Null when the bytes are refused; otherwise the caller owns the surface.
    return jgraphics_image_surface_create_from_filedata(b.data(), (long)b.size());
}

void put_be32(Bytes& b, size_t at, uint32_t v)
{
    // Highest byte first: 20000 is 0x4E20 and is stored as 00 00 4E 20. The vector must already
    // reach at + 4.
    for (int i = 0; i < 4; i++)
        b[at + i] = (unsigned char)(v >> (24 - 8 * i));
}

// A PNG whose header claims another size, its checksum made right again so
// that only the size is wrong.
Bytes png_claiming(Bytes png, uint32_t w, uint32_t h)
{
    // After the 8-byte signature and the chunk's length and type, the width lies at 16 and the
    // height at 20.
    put_be32(png, 16, w);
    put_be32(png, 20, h);
    // The checksum covers the chunk type and its 13 data bytes, 17 bytes from offset 12, and is
    // stored right behind them at 29. It must be computed after both sizes are written, or a
    // reader would refuse the file for the checksum instead of the size.
    put_be32(png, 29, (uint32_t)crc32(crc32(0L, Z_NULL, 0), png.data() + 12, 17));
    return png;
}

// A JPEG whose frame header claims another size.
Bytes jpeg_claiming(Bytes jpeg, unsigned w, unsigned h)
{
    // Starts behind the two bytes that open a JPEG; the bound keeps the offsets used below inside
    // the data.
    for (size_t i = 2; i + 9 < jpeg.size(); i++)
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            // Marker, length and precision take five bytes, then come height and width, in that
            // order, each high byte first. A width of 20000 is written as 4E 20.
            jpeg[i + 5] = (unsigned char)(h >> 8);
            jpeg[i + 6] = (unsigned char)h;
            jpeg[i + 7] = (unsigned char)(w >> 8);
            jpeg[i + 8] = (unsigned char)w;
            // Only the first frame header is changed; going on could alter image data that happens
            // to look like a marker.
            break;
        }
    return jpeg;
}

// A GIF of four colours whose image data never lets the code table grow: a
// clear code before every pair of pixels keeps every code three bits wide.
Bytes gif(int w, int h, const std::vector<int>& pixels, int transparent = -1, int descriptor_w = -1,
          int descriptor_h = -1, int mincode = 2)
{
    Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
    // GIF stores numbers low byte first, so 20000 goes out as 20 4E.
    auto le16 = [&](int v) {
        b.push_back((unsigned char)v);
        b.push_back((unsigned char)(v >> 8));
    };
    le16(w);
    le16(h);
    b.insert(b.end(), {0x81, 0, 0});  // a global table of four colours
    // Pixel values index this table: 0 is black, 1 red, 2 green and 3 blue.
    b.insert(b.end(), {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255});
    // A graphic control extension: four bytes of data, a flag that says one colour is transparent,
    // no delay, that colour's index and a closing zero. It has to precede the image it applies to.
    if (transparent >= 0)
        b.insert(b.end(), {0x21, 0xF9, 4, 1, 0, 0, (unsigned char)transparent, 0});
    b.push_back(0x2C);
    le16(0);
    le16(0);
    // Only a negative size falls back to the screen's, so a test can pass 0 or a huge value here
    // while the pixel data stays as it is.
    le16(descriptor_w < 0 ? w : descriptor_w);
    le16(descriptor_h < 0 ? h : descriptor_h);
    b.push_back(0);
    // With 2 here the values 0 to 3 are colours, 4 clears the table, 5 ends the data and codes
    // begin three bits wide. The codes below are written for 2 whatever the caller passes, so
    // another value makes the stream inconsistent.
    b.push_back((unsigned char)mincode);
    Bytes codes;
    unsigned bits = 0;
    int nbits = 0;
    auto code = [&](int c) {
        // Codes are packed from the lowest bit up. Codes 4, 0 and 1 make 4 + (0 << 3) + (1 << 6) =
        // 0x44; that byte goes out and one bit waits for the next code.
        bits |= (unsigned)c << nbits;
        nbits += 3;
        while (nbits >= 8) {
            codes.push_back((unsigned char)bits);
            bits >>= 8;
            nbits -= 8;
        }
    };
    for (size_t i = 0; i < pixels.size(); i++) {
        // After a clear the table ends at 5, and two pixels add at most entry 6. That is below 8,
        // so the decoder never moves on to four bits.
        if (i % 2 == 0)
            code(4);
        code(pixels[i]);
    }
    code(5);
    // The last code may leave a part of a byte, which goes out padded with zero bits.
    if (nbits)
        codes.push_back((unsigned char)bits);
    // Image data travels in blocks of at most 255 bytes, each led by its length: 600 bytes become
    // 255, 255 and 90.
    for (size_t at = 0; at < codes.size(); at += 255) {
        size_t n = std::min<size_t>(255, codes.size() - at);
        b.push_back((unsigned char)n);
        b.insert(b.end(), codes.begin() + (long)at, codes.begin() + (long)(at + n));
    }
    // A block of length zero ends the image data; without it a reader would take the closing
    // semicolon for a length.
    b.push_back(0);
    b.push_back(';');
    return b;
}

juce::Image::PixelFormat format_of(t_jsurface* s) { return jgraphics_image_from_surface(s)->getFormat(); }

// Keeps counting for the whole process, so a test compares it with the value it found at its
// start.
int s_fallback_calls;
bool s_fallback_answers;
t_jsurface* fallback_reader(const char*, short)
{
    s_fallback_calls++;
    // A size of 3 x 3 lets the test recognise that the surface came from here.
    return s_fallback_answers ? jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 3, 3) : nullptr;
}

}  // namespace

TEST(ImageFiles, WrittenPngBytesReadBackEqual)
{
    for (t_jgraphics_format format : {JGRAPHICS_FORMAT_ARGB32, JGRAPHICS_FORMAT_RGB24}) {
        t_jsurface* s = quarters(format, 20, 10);
        // PNG loses nothing, so the comparison below can demand no difference at all, the
        // transparent middle of the ARGB32 surface included.
        t_jsurface* back = decoded(encoded(s, 0));
        ASSERT_NE(back, nullptr) << format;
        EXPECT_EQ(format_of(back), format == JGRAPHICS_FORMAT_ARGB32 ? juce::Image::ARGB
                                                                      : juce::Image::RGB);
        EXPECT_EQ(image_difference(*jgraphics_image_from_surface(s),
                                   *jgraphics_image_from_surface(back)),
                  0);
        jgraphics_surface_destroy(back);
        jgraphics_surface_destroy(s);
    }
}

// Grey files, with and without alpha, made by libpng's own writer.
TEST(ImageFiles, GreyPngsComeInColourAndGreyWithAlphaWithIt)
{
    for (bool alpha : {false, true}) {
        png_image png;
        // libpng's simplified interface requires a cleared structure with its version set before
        // any call.
        std::memset(&png, 0, sizeof png);
        png.version = PNG_IMAGE_VERSION;
        png.width = 2;
        png.height = 1;
        png.format = alpha ? PNG_FORMAT_GA : PNG_FORMAT_GRAY;
        // Pairs of grey and alpha: an opaque pixel of 200, then a fully transparent one of 50. The
        // plain row has the same greys without alpha.
        const unsigned char grey[] = {200, 255, 50, 0};
        const unsigned char plain[] = {200, 50};
        png_alloc_size_t size = 0;
        // The first call only finds the size needed; the second writes and may change size, so the
        // vector is cut to it afterwards.
        ASSERT_TRUE(png_image_write_get_memory_size(png, size, 0, alpha ? grey : plain, 0, nullptr));
        Bytes bytes(size);
        ASSERT_TRUE(png_image_write_to_memory(&png, bytes.data(), &size, 0, alpha ? grey : plain, 0,
                                              nullptr));
        bytes.resize(size);
        t_jsurface* s = decoded(bytes);
        ASSERT_NE(s, nullptr) << alpha;
        EXPECT_EQ(format_of(s), alpha ? juce::Image::ARGB : juce::Image::RGB);
        t_jrgba c;
        jgraphics_image_surface_get_pixel(s, 0, 0, &c);
        EXPECT_EQ(c.red, 200. / 255.);
        EXPECT_EQ(c.blue, 200. / 255.);
        jgraphics_image_surface_get_pixel(s, 1, 0, &c);
        // Without alpha in the file the second pixel must come out opaque.
        EXPECT_EQ(c.alpha, alpha ? 0. : 1.);
        jgraphics_surface_destroy(s);
    }
}

TEST(ImageFiles, AnRgbJpegFromAFileIsArgbAndFromBytesRgb)
{
    TempTree tree;
    t_jsurface* s = quarters(JGRAPHICS_FORMAT_RGB24, 32, 16);
    const Bytes jpeg = encoded(s, 1);
    ASSERT_GT(jpeg.size(), 100u);
    EXPECT_EQ(jpeg[0], 0xFF);
    write_bytes(tree.path("photo.jpg"), jpeg);
    // The same bytes are read in two ways, and the format of the result depends on the way, not on
    // the picture.
    t_jsurface* fromfile = jgraphics_image_surface_create_from_file("photo.jpg", posix_folder_id(tree.root()));
    ASSERT_NE(fromfile, nullptr);
    EXPECT_EQ(format_of(fromfile), juce::Image::ARGB);
    t_jsurface* frombytes = decoded(jpeg);
    ASSERT_NE(frombytes, nullptr);
    EXPECT_EQ(format_of(frombytes), juce::Image::RGB);
    EXPECT_EQ(jgraphics_image_surface_get_width(frombytes), 32);
    t_jrgba c;
    // Pixel (4, 4) lies inside the red quarter, which is 16 x 8. JPEG changes colours slightly, so
    // the checks use bounds instead of equality.
    jgraphics_image_surface_get_pixel(frombytes, 4, 4, &c);
    EXPECT_GT(c.red, 0.9);
    EXPECT_LT(c.green, 0.1);
    jgraphics_surface_destroy(frombytes);
    jgraphics_surface_destroy(fromfile);
    jgraphics_surface_destroy(s);
}

TEST(ImageFiles, AGifDecodesItsColoursAndItsTransparentOne)
{
    // Read as rows of four: 0 1 2 3, then 3 2 1 0, then 1 1 2 2. Pixel (0, 1) is therefore the
    // fifth value, 3, blue.
    const std::vector<int> pixels = {0, 1, 2, 3, 3, 2, 1, 0, 1, 1, 2, 2};
    t_jsurface* opaque = decoded(gif(4, 3, pixels));
    ASSERT_NE(opaque, nullptr);
    EXPECT_EQ(format_of(opaque), juce::Image::RGB);
    t_jrgba c;
    jgraphics_image_surface_get_pixel(opaque, 1, 0, &c);
    EXPECT_EQ(c.red, 1.);
    jgraphics_image_surface_get_pixel(opaque, 2, 0, &c);
    EXPECT_EQ(c.green, 1.);
    jgraphics_image_surface_get_pixel(opaque, 0, 1, &c);
    EXPECT_EQ(c.blue, 1.);
    jgraphics_surface_destroy(opaque);

    // The same pixels with index 0 made transparent: (0, 0) has index 0 and vanishes, while (3, 0)
    // has index 3 and stays opaque blue.
    t_jsurface* clear = decoded(gif(4, 3, pixels, 0));
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(format_of(clear), juce::Image::ARGB);
    jgraphics_image_surface_get_pixel(clear, 0, 0, &c);
    EXPECT_EQ(c.alpha, 0.);
    jgraphics_image_surface_get_pixel(clear, 3, 0, &c);
    EXPECT_EQ(c.alpha, 1.);
    EXPECT_EQ(c.blue, 1.);
    jgraphics_surface_destroy(clear);
}

struct BadImage {
    const char* what;
    Bytes bytes;
};

TEST(ImageFiles, DamagedCutShortAndOversizedFilesGiveNothing)
{
    t_jsurface* s = quarters(JGRAPHICS_FORMAT_RGB24, 16, 16);
    const Bytes png = encoded(s, 0), jpeg = encoded(s, 1);
    jgraphics_surface_destroy(s);
    const std::vector<int> pixels(16, 1);
    const Bytes good_gif = gif(4, 4, pixels);
    // The undamaged files must decode first; otherwise the refusals below could come from a bad
    // starting file and would prove nothing about the damage.
    for (const Bytes* good : {&png, &jpeg, &good_gif}) {
        t_jsurface* fine = decoded(*good);
        ASSERT_NE(fine, nullptr);
        jgraphics_surface_destroy(fine);
    }

    // Both helpers take their bytes by value, so the good files stay intact for the other cases.
    auto cut = [](Bytes b) { b.resize(b.size() / 2); return b; };
    auto flip = [](Bytes b, size_t from_end) { b[b.size() - from_end] ^= 0x5A; return b; };
    // Counted from the end, 12 bytes are the closing chunk and 4 the checksum before it, so 20
    // falls in the last bytes of the image data and that checksum no longer matches.
    Bytes png_idat_damaged = flip(png, 20);
    Bytes jpeg_components = jpeg;
    for (size_t i = 2; i + 9 < jpeg_components.size(); i++)
        if (jpeg_components[i] == 0xFF && jpeg_components[i + 1] == 0xC0) {
            jpeg_components[i + 9] = 7;  // components the frame does not describe
            break;
        }
    // The size cases test separate limits: 20000 x 16 is only 320,000 pixels but has a long side,
    // while 10000 x 10000 has shorter sides and 100,000,000 pixels. Sizes of zero are refused as
    // well.
    const BadImage cases[] = {
        {"png damaged", png_idat_damaged},
        {"png cut short", cut(png)},
        {"png over a side", png_claiming(png, 20000, 16)},
        {"png over the pixel count", png_claiming(png, 10000, 10000)},
        {"png of no width", png_claiming(png, 0, 16)},
        {"jpeg damaged", jpeg_components},
        {"jpeg cut short", cut(jpeg)},
        {"jpeg over a side", jpeg_claiming(jpeg, 20000, 16)},
        {"jpeg over the pixel count", jpeg_claiming(jpeg, 10000, 10000)},
        {"jpeg of no height", jpeg_claiming(jpeg, 16, 0)},
        {"gif damaged", gif(4, 4, pixels, -1, -1, -1, 12)},
        {"gif cut short", Bytes(good_gif.begin(), good_gif.end() - 6)},
        {"gif over a side", gif(4, 4, pixels, -1, 20000, 4)},
        {"gif over the pixel count", gif(4, 4, pixels, -1, 10000, 10000)},
        {"gif of no width", gif(4, 4, pixels, -1, 0, 4)},
        {"no image at all", Bytes{'h', 'e', 'l', 'l', 'o', '!'}},
    };
    for (const auto& k : cases) {
        t_jsurface* got = decoded(k.bytes);
        // Not an assertion that stops the test, so one wrongly accepted file does not hide the
        // cases after it.
        EXPECT_EQ(got, nullptr) << k.what;
        jgraphics_surface_destroy(got);
    }
    // Null bytes with a length, and good bytes with a length of zero, are refused in the same way.
    EXPECT_EQ(jgraphics_image_surface_create_from_filedata(nullptr, 10), nullptr);
    EXPECT_EQ(jgraphics_image_surface_create_from_filedata(png.data(), 0), nullptr);
}

TEST(ImageFiles, ReferencedSurfacesAreSharedByNameAndPath)
{
    TempTree tree;
    t_jsurface* s = quarters(JGRAPHICS_FORMAT_ARGB32, 8, 8);
    // Both folders get the same name and the same bytes, so only the folder can keep the two
    // entries apart.
    write_bytes(tree.folder("a") + "/icon.png", encoded(s, 0));
    write_bytes(tree.folder("b") + "/icon.png", encoded(s, 0));
    jgraphics_surface_destroy(s);
    const short a = posix_folder_id(tree.path("a")), b = posix_folder_id(tree.path("b"));
    ASSERT_NE(a, b);

    t_jsurface* first = jgraphics_image_surface_create_referenced("icon.png", a);
    t_jsurface* second = jgraphics_image_surface_create_referenced("icon.png", a);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->refcount, 2);
    // The cache key is the file name, an underscore and the folder's number: folder 12 would give
    // icon.png_12.
    EXPECT_EQ(first->cachekey, gensym(("icon.png_" + std::to_string(a)).c_str()));
    t_jsurface* other = jgraphics_image_surface_create_referenced("icon.png", b);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, first);
    EXPECT_EQ(other->refcount, 1);
    // first and second are one surface with two references, so it takes both calls to release it.
    jgraphics_surface_destroy(first);
    jgraphics_surface_destroy(second);
    jgraphics_surface_destroy(other);
    // Released, the entry is gone: the next request reads the file again.
    t_jsurface* again = jgraphics_image_surface_create_referenced("icon.png", a);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->refcount, 1);
    jgraphics_surface_destroy(again);
    EXPECT_EQ(jgraphics_image_surface_create_referenced("missing.png", a), nullptr);
}

namespace {

// The PNG bytes of a picture of one colour.
Bytes plain_png(int w, int h, const t_jrgba& colour)
{
    t_jsurface* s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, w, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            jgraphics_image_surface_set_pixel(s, x, y, colour);
    Bytes png = encoded(s, 0);
    jgraphics_surface_destroy(s);
    return png;
}

double red_of(t_jsurface* s)
{
    // Cleared, so that the answer is 0 and not a stray value if no pixel is delivered.
    t_jrgba c{};
    jgraphics_image_surface_get_pixel(s, 0, 0, &c);
    return c.red;
}

// Writes the bytes over the file in place and puts its access and
// modification times back, as `cp -p` does, so that only its change time
// moves. A write within one tick of the file system's clock after the last
// change leaves that too: the times are put back again until it has moved,
// for at most five seconds. False when it never did or a call failed.
bool rewrite_keeping_times(const std::string& path, const Bytes& b)
{
    // The state before the write is the reference for the comparisons in the loop.
    struct stat before;
    if (stat(path.c_str(), &before) != 0)
        return false;
    write_bytes(path, b);
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
        struct stat after;
        // Setting the two times also sets the file's change time to the present, which is why
        // repeating the call can move it.
        if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0 || stat(path.c_str(), &after) != 0)
            return false;
        // Seconds and nanoseconds both count, since the change may fall within the same second.
        // Once the change time differs, the answer is true only if size, inode and modification
        // time are as before.
        if (after.st_ctim.tv_sec != before.st_ctim.tv_sec ||
            after.st_ctim.tv_nsec != before.st_ctim.tv_nsec)
            return after.st_size == before.st_size && after.st_ino == before.st_ino &&
                   after.st_mtim.tv_sec == before.st_mtim.tv_sec &&
                   after.st_mtim.tv_nsec == before.st_mtim.tv_nsec;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

}  // namespace

// A file changed after its picture was shared is read again for the next
// request, rewritten later, rewritten with its old times kept or replaced;
// those holding the old picture keep it, and letting it go leaves the new one
// shared.
TEST(ImageFiles, AChangedFileIsReadAgainAndTheOldPictureStaysWithItsHolders)
{
    const t_jrgba red{1, 0, 0, 1}, blue{0, 0, 1, 1};
    const struct {
        const char* what;
        void (*change)(const std::string& path, const Bytes& blue8);
    } changes[] = {
        {"written at its size, later",
         [](const std::string& path, const Bytes& blue8) {
             write_bytes(path, blue8);
             touch_later(path);
         }},
        {"written at its size in place, its times kept",
         [](const std::string& path, const Bytes& blue8) {
             EXPECT_TRUE(rewrite_keeping_times(path, blue8));
         }},
        {"replaced by a rename",
         [](const std::string& path, const Bytes& blue8) {
             // Writing beside the file and renaming puts another inode at the same path, unlike
             // the two cases above, which write into the existing file.
             write_bytes(path + ".new", blue8);
             std::rename((path + ".new").c_str(), path.c_str());
         }},
    };
    for (const auto& c : changes) {
        // A new folder for each kind of change, so that no case starts from the file another has
        // altered.
        TempTree tree;
        const std::string path = tree.root() + "/picture.png";
        write_bytes(path, plain_png(8, 8, red));
        const short folder = posix_folder_id(tree.root());
        t_jsurface* old = jgraphics_image_surface_create_referenced("picture.png", folder);
        ASSERT_NE(old, nullptr) << c.what;
        // One size for both, so that only the time tells them apart.
        ASSERT_EQ(plain_png(8, 8, blue).size(), plain_png(8, 8, red).size());
        c.change(path, plain_png(8, 8, blue));
        // The old surface is still held here, so its entry exists under this very name; the
        // request must notice the change and not return it.
        t_jsurface* changed = jgraphics_image_surface_create_referenced("picture.png", folder);
        ASSERT_NE(changed, nullptr) << c.what;
        EXPECT_NE(changed, old) << c.what;
        EXPECT_EQ(red_of(old), 1.) << c.what;
        EXPECT_EQ(red_of(changed), 0.) << c.what;
        // Old and new were requested under one name. Releasing the old one must not take the new
        // one out of the cache, which the next request checks.
        jgraphics_surface_destroy(old);
        t_jsurface* again = jgraphics_image_surface_create_referenced("picture.png", folder);
        EXPECT_EQ(again, changed) << c.what;
        // One reference from the request after the change and one from the request just made.
        EXPECT_EQ(changed->refcount, 2) << c.what;
        jgraphics_surface_destroy(again);
        jgraphics_surface_destroy(changed);
    }
}

// Decoded pictures hold no more than the budget: one that would pass it is
// refused before its pixels are made, with a line that says why, and fits
// once another is let go. A shared picture counts once however often it is
// asked for.
TEST(ImageFiles, DecodedPicturesKeepToTheBudget)
{
    // Four bytes a pixel: 64 * 64 * 4 = 16384.
    const long long picture = 64 * 64 * 4;
    const long long before = image_budget_held();
    // Room for two and a half pictures beyond what is already held: two take 32768 of the 40960
    // bytes, and a third would need 49152.
    PictureBudget budget(before + 2 * picture + picture / 2);
    TempTree tree;
    const short folder = posix_folder_id(tree.root());
    for (const char* name : {"a.png", "b.png", "c.png"})
        write_bytes(tree.root() + "/" + name, plain_png(64, 64, {0, 1, 0, 1}));
    t_jsurface* a = jgraphics_image_surface_create_referenced("a.png", folder);
    // A second request for a shared picture returns the same surface, so three requests here add
    // only two pictures to the amount held.
    t_jsurface* shared = jgraphics_image_surface_create_referenced("a.png", folder);
    t_jsurface* b = jgraphics_image_surface_create_from_file("b.png", folder);
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(shared, a);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(image_budget_held(), before + 2 * picture);
    {
        PostCapture posts;
        EXPECT_EQ(jgraphics_image_surface_create_from_file("c.png", folder), nullptr);
        const Bytes c = file_bytes(tree.root() + "/c.png");
        EXPECT_EQ(jgraphics_image_surface_create_from_filedata(c.data(), (long)c.size()), nullptr);
        // The budget is told in whole megabytes, rounded up.
        const std::string why = ": a picture of 64 x 64 is not read: decoded pictures would hold "
                                "more than " +
                                std::to_string((before + 2 * picture + picture / 2 + 1048575) >> 20) +
                                " MB";
        // Both ways of reading must report the refusal; they differ only in the start of the line,
        // the file's name or the words image data.
        EXPECT_EQ(posts.texts(), (std::vector<std::string>{"c.png" + why, "image data" + why}));
    }
    // The refused pictures must leave nothing behind in the count.
    EXPECT_EQ(image_budget_held(), before + 2 * picture);
    // b has a single reference, so this frees its 16384 bytes at once and makes room for c.
    jgraphics_surface_destroy(b);
    EXPECT_EQ(image_budget_held(), before + picture);
    t_jsurface* c = jgraphics_image_surface_create_from_file("c.png", folder);
    EXPECT_NE(c, nullptr);
    EXPECT_EQ(image_budget_held(), before + 2 * picture);
    jgraphics_surface_destroy(c);
    // The picture shared by a and shared leaves the count with its last reference, so both calls
    // are needed to get back to the starting amount.
    jgraphics_surface_destroy(shared);
    jgraphics_surface_destroy(a);
    EXPECT_EQ(image_budget_held(), before);
}

TEST(ImageFiles, AFileTheReadersCannotDecodeGoesToTheFallbackReader)
{
    TempTree tree;
    tree.file("notes.png", "not an image");
    const short folder = posix_folder_id(tree.root());
    // The fallback is found through this symbol, whose thing holds the function's address. It
    // stays set after the test.
    gensym("qtimage_image_surface_create_from_qtfile")->thing = (t_object*)&fallback_reader;
    const int calls = s_fallback_calls;
    s_fallback_answers = true;
    t_jsurface* s = jgraphics_image_surface_create_from_file("notes.png", folder);
    // Switched off at once, so later files that cannot be decoded give null again even though the
    // function is still installed.
    s_fallback_answers = false;
    EXPECT_EQ(s_fallback_calls, calls + 1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_width(s), 3);
    jgraphics_surface_destroy(s);
    // The fallback is asked again and declines this time, so the caller gets nothing.
    EXPECT_EQ(jgraphics_image_surface_create_from_file("notes.png", folder), nullptr);
    // A file that is not there never reaches it.
    EXPECT_EQ(jgraphics_image_surface_create_from_file("gone.png", folder), nullptr);
    // Two calls for the two attempts on notes.png, and none for the missing file.
    EXPECT_EQ(s_fallback_calls, calls + 2);
}

TEST(ImageFiles, WritingReplacesTheFileAndAFailedWriteKeepsIt)
{
    TempTree tree;
    const short folder = posix_folder_id(tree.root());
    t_jsurface* small = quarters(JGRAPHICS_FORMAT_ARGB32, 4, 4);
    t_jsurface* large = quarters(JGRAPHICS_FORMAT_ARGB32, 30, 20);
    ASSERT_EQ(jgraphics_image_surface_writepng(small, "out.png", folder, 144), 0);
    const Bytes written = file_bytes(tree.path("out.png"));
    // The resolution follows the header: 144 dots per inch, in pixels per metre.
    ASSERT_GT(written.size(), 60u);
    // The signature and the header chunk take 8 + 25 = 33 bytes, and four more hold the next
    // chunk's length, so its type starts at 37.
    EXPECT_EQ(std::string((const char*)written.data() + 37, 4), "pHYs");
    // An inch is 0.0254 metres, and 144 / 0.0254 is 5669.3. The value is stored high byte first.
    EXPECT_EQ((written[41] << 24) | (written[42] << 16) | (written[43] << 8) | written[44], 5669);
    // Unit 1 means that the density is given per metre.
    EXPECT_EQ(written[49], 1);
    // Writes to the name that holds the 4 x 4 picture, so a width of 30 read back proves the
    // replacement.
    ASSERT_EQ(jgraphics_image_surface_writepng(large, "out.png", folder, 72), 0);
    t_jsurface* back = jgraphics_image_surface_create_from_file("out.png", folder);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_width(back), 30);
    jgraphics_surface_destroy(back);

    // Wider than JPEG allows: nothing is written, the old file stays.
    const Bytes before = file_bytes(tree.path("out.png"));
    // JPEG stores each side in 16 bits, at most 65535, so a width of 70000 cannot be written.
    t_jsurface* wide = jgraphics_image_surface_create(JGRAPHICS_FORMAT_RGB24, 70000, 1);
    // Aims at out.png on purpose, so that there is an existing file for the failed write to spoil.
    EXPECT_EQ(jgraphics_image_surface_writejpeg(wide, "out.png", folder), -1);
    EXPECT_EQ(file_bytes(tree.path("out.png")), before);
    EXPECT_EQ(jgraphics_image_surface_writejpeg(large, "out.jpg", folder), 0);
    EXPECT_EQ(file_bytes(tree.path("out.jpg"))[0], 0xFF);
    EXPECT_EQ(jgraphics_image_surface_writepng(nullptr, "none.png", folder, 72), -1);
    jgraphics_surface_destroy(wide);
    jgraphics_surface_destroy(small);
    jgraphics_surface_destroy(large);
}

// A picture is written as every file of the user's: the old one is replaced
// whole, keeping its mode, and through a link of the writer's own the file
// it names; a new one has the writer's mode less the umask; a write that
// fails half way leaves the old file and nothing beside it.
TEST(ImageFiles, APictureReplacesTheOldFileWholeOrLeavesIt)
{
    struct Writer {
        const char* what;
        // The lambdas below bring both writers to this signature, fixing the resolution that only
        // the PNG writer takes.
        t_kiv_err (*write)(t_jsurface*, const char*, short);
    } writers[] = {
        {"png", [](t_jsurface* s, const char* n, short p) { return jgraphics_image_surface_writepng(s, n, p, 72); }},
        {"jpeg", [](t_jsurface* s, const char* n, short p) { return jgraphics_image_surface_writejpeg(s, n, p); }},
    };
    enum Start { OLD_FILE, LINK_TO_OLD, NO_FILE };
    struct Case {
        const char* what;
        Start start;
        rlim_t limit;  // bytes a write may reach; 0 for no limit
        mode_t mode;   // of the picture after the write
    } cases[] = {
        {"over an old picture", OLD_FILE, 0, 0640},
        {"through a link to it", LINK_TO_OLD, 0, 0640},
        {"a new picture", NO_FILE, 0, 0640},
        {"cut short by a full disk", OLD_FILE, 100, 0640},
    };
    t_jsurface* picture = quarters(JGRAPHICS_FORMAT_ARGB32, 64, 64);
    // With this mask a new file asked for with 0666 gets 0666 & ~027 = 0640, the mode expected of
    // the new picture. The mask belongs to the whole process, so the old one is put back at the
    // end.
    const mode_t umask_was = umask(027);
    for (const Writer& w : writers) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(w.what) + ": " + c.what);
            TempTree tree;
            const short folder = posix_folder_id(tree.root());
            const std::string old = tree.file("old.png", "old picture");
            ASSERT_EQ(chmod(old.c_str(), 0640), 0);
            const char* name = c.start == NO_FILE ? "new.png" : c.start == LINK_TO_OLD ? "link.png" : "old.png";
            if (c.start == LINK_TO_OLD)
                tree.link("link.png", "old.png");
            // Takes hold of the old file before the write. If it still reads the old text
            // afterwards, the writer has put a new file in its place and not written over the old
            // one.
            HeldFile reader(old);
            t_kiv_err err = 0;
            {
                // The limit lives only inside these braces; it must be gone before the checks and
                // the next case's files are written.
                std::unique_ptr<FileSizeLimit> limit = file_size_limit_unless_zero(c.limit);
                err = w.write(picture, name, folder);
            }
            EXPECT_EQ(reader.bytes(), "old picture");
            const std::string written = tree.path(name);
            EXPECT_EQ(permissions_of(written), c.mode);
            // The exact list of names also catches a temporary file left behind by the writer.
            std::vector<std::string> names{"old.png"};
            if (c.start != OLD_FILE)
                names.push_back(name);
            std::sort(names.begin(), names.end());
            EXPECT_EQ(names_in(tree.root()), names);
            if (c.start == LINK_TO_OLD) {
                struct stat st {};
                // lstat looks at the link itself, where stat would follow it; the link must
                // survive and not be replaced by the picture.
                EXPECT_EQ(lstat(written.c_str(), &st), 0);
                EXPECT_TRUE(S_ISLNK(st.st_mode));
            }
            if (c.limit) {
                // The picture needs more than the 100 bytes allowed, so the write stops part way,
                // reports -1 and the old text is still complete.
                EXPECT_EQ(err, -1);
                const std::string kept = "old picture";
                EXPECT_EQ(file_bytes(old), Bytes(kept.begin(), kept.end()));
            } else {
                EXPECT_EQ(err, 0);
                t_jsurface* back = jgraphics_image_surface_create_from_file(name, folder);
                ASSERT_NE(back, nullptr);
                EXPECT_EQ(jgraphics_image_surface_get_width(back), 64);
                jgraphics_surface_destroy(back);
            }
        }
    }
    umask(umask_was);
    jgraphics_surface_destroy(picture);
}

TEST(ImageFiles, BytesOfAnUnknownFormatAreNone)
{
    t_jsurface* s = quarters(JGRAPHICS_FORMAT_ARGB32, 4, 4);
    // Values that are neither null nor zero, so the checks below show that the call itself has
    // cleared both.
    char* data = (char*)1;
    long size = 7;
    // An unknown format is no error: the status is 0, and only the empty result tells the caller.
    EXPECT_EQ(jgraphics_write_image_surface_to_filedata(s, 2, &data, &size), 0);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0);
    jgraphics_surface_destroy(s);
}

TEST(ImageFiles, TheFileTypesListIsFixed)
{
    long count = 0;
    long* types = nullptr;
    // Starts at 1, so that the 0 below must come from the call; it tells the caller not to free
    // the list.
    char mustfree = 1;
    jgraphics_getfiletypes(nullptr, &count, &types, &mustfree);
    EXPECT_EQ(count, 34);
    EXPECT_EQ(mustfree, 0);
    EXPECT_EQ(types[24], (long)KIV_FOURCC('P', 'N', 'G', ' '));
    // Index 33 is the last of the 34 entries.
    EXPECT_EQ(types[33], (long)KIV_FOURCC('s', 'v', 'g', ' '));
}

// ---- pixels ----

namespace {
int s_freed;
// Adds the number behind arg, so the total shows both that the callback ran and that it got the
// caller's pointer.
void count_free(void* arg) { s_freed += *(int*)arg; }
}  // namespace

TEST(ImagePixels, PremultiplyingScalesColourByAlpha)
{
    // Each colour becomes colour * alpha / 255: 200 * 128 / 255 is about 100. The second pixel has
    // alpha 0, so its colours all become 0.
    unsigned char data[2 * 4] = {200, 100, 50, 128, 90, 80, 70, 0};
    int weight = 1;
    const int freed = s_freed;
    t_jsurface* s = jgraphics_image_surface_create_for_data_premult(
        data, JGRAPHICS_FORMAT_ARGB32, 2, 1, 8, count_free, &weight);
    ASSERT_NE(s, nullptr);
    const unsigned char want[8] = {100, 50, 25, 128, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(data, want, 8), 0);
    // The bytes stay the caller's while the surface lives; the callback runs when the surface is
    // destroyed, and once only.
    EXPECT_EQ(s_freed, freed);
    jgraphics_surface_destroy(s);
    EXPECT_EQ(s_freed, freed + 1);
}

TEST(ImagePixels, DrawingIntoCallersMemoryWritesIt)
{
    // Four rows of 48 bytes. A row of four pixels uses 16 of them, so the test also covers rows
    // with unused bytes at the end.
    std::vector<unsigned char> data(12 * 4 * 4, 0);
    t_jsurface* s = jgraphics_image_surface_create_for_data(data.data(), JGRAPHICS_FORMAT_ARGB32, 4,
                                                            4, 48, nullptr, nullptr);
    ASSERT_NE(s, nullptr);
    t_jgraphics* g = jgraphics_create(s);
    jgraphics_set_source_rgb(g, 1., 0., 0.);
    jgraphics_rectangle(g, 0, 0, 2, 4);
    jgraphics_fill(g);
    // The context is finished before the memory is examined.
    jgraphics_destroy(g);
    // Blue, green, red, alpha in memory.
    EXPECT_EQ(data[2], 255);
    EXPECT_EQ(data[3], 255);
    // Row 3 starts at 48 * 3; pixel 1 is 4 bytes further on and its alpha another 3. It lies in
    // the rectangle's last row and last column.
    EXPECT_EQ(data[48 * 3 + 4 + 3], 255);
    // The alpha of pixel 2 in the first row, just right of the two columns filled.
    EXPECT_EQ(data[8 + 3], 0);
    jgraphics_surface_destroy(s);
    // Twenty pixels need 20 * 4 = 80 bytes a row, more than the stride of 48, so no surface is
    // made.
    EXPECT_EQ(jgraphics_image_surface_create_for_data(data.data(), JGRAPHICS_FORMAT_ARGB32, 20, 4,
                                                      48, nullptr, nullptr),
              nullptr);
}

TEST(ImagePixels, ScrollingMovesPixelsAndReportsWhatItUncovers)
{
    t_jsurface* s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 10, 10);
    jgraphics_image_surface_set_pixel(s, 0, 0, t_jrgba{1, 0, 0, 1});
    t_jpath* invalid = nullptr;
    // Moves the whole area one pixel to the right, which takes the red pixel from (0, 0) to (1, 0)
    // and uncovers the first column.
    jgraphics_image_surface_scroll(s, 0, 0, 10, 10, 1, 0, &invalid);
    t_jrgba c;
    jgraphics_image_surface_get_pixel(s, 1, 0, &c);
    EXPECT_EQ(c.red, 1.);
    ASSERT_NE(invalid, nullptr);
    EXPECT_EQ(jgraphics_path_contains(invalid, 0.5, 5), 1);
    EXPECT_EQ(jgraphics_path_contains(invalid, 1.5, 5), 0);
    EXPECT_EQ(jgraphics_juce_path_from_path(invalid)->getBounds(), juce::Rectangle<float>(0, 0, 1, 10));
    // The path with the uncovered area is handed to the caller, who has to destroy it.
    jgraphics_path_destroy(invalid);
    // A caller that does not need the uncovered area may pass null; the negative distance also
    // tries the other direction.
    jgraphics_image_surface_scroll(s, 0, 0, 10, 10, 0, -2, nullptr);
    jgraphics_surface_destroy(s);
}

TEST(ImagePixels, LockingGivesTheAreasMemory)
{
    t_jsurface* s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 6, 6);
    int linestride = 0, pixelstride = 0;
    unsigned char* p = jgraphics_image_surface_lockpixels(s, 2, 3, 2, 2, &linestride, &pixelstride);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(pixelstride, 4);
    // The distance between rows is that of the whole surface, 6 * 4 = 24, not of the two pixels
    // locked, so a caller must step by it.
    EXPECT_EQ(linestride, 24);
    p[0] = 255, p[1] = 255, p[2] = 255, p[3] = 255;
    // Unlocked before the pixel is read back, with the same pointer that the lock returned.
    jgraphics_image_surface_unlockpixels(s, p);
    t_jrgba c;
    jgraphics_image_surface_get_pixel(s, 2, 3, &c);
    EXPECT_EQ(c.alpha, 1.);
    // Starting at 5 with a size of 2 ends at 7, past the surface's 6, so nothing is locked.
    EXPECT_EQ(jgraphics_image_surface_lockpixels_readonly(s, 5, 5, 2, 2, nullptr, nullptr), nullptr);
    EXPECT_EQ(jgraphics_image_surface_lockpixels(nullptr, 0, 0, 1, 1, nullptr, nullptr), nullptr);
    jgraphics_image_surface_clear(s, 0, 0, 6, 6);
    jgraphics_image_surface_get_pixel(s, 2, 3, &c);
    EXPECT_EQ(c.alpha, 0.);
    jgraphics_surface_destroy(s);
}

TEST(ImagePixels, ASurfaceDrawsScaledIntoTheMappedRectangle)
{
    t_jsurface* dot = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 2, 2);
    for (int i = 0; i < 4; i++)
        jgraphics_image_surface_set_pixel(dot, i % 2, i / 2, t_jrgba{0, 0, 1, 1});
    Canvas c(60, 60);
    jgraphics_translate(c.g, 10, 10);
    // The target rectangle follows the translation: 10 to 30 becomes 20 to 40 on the canvas.
    // Pixels 21 and 39 are thus covered, 19 and 41 not.
    jgraphics_image_surface_draw(c.g, dot, t_rect{0, 0, 2, 2}, t_rect{10, 10, 20, 20});
    EXPECT_EQ(c.alpha(21, 21), 1.);
    EXPECT_EQ(c.alpha(39, 39), 1.);
    EXPECT_EQ(c.alpha(41, 41), 0.);
    EXPECT_EQ(c.alpha(19, 19), 0.);
    // Takes no rectangles: the 2 x 2 surface lands unscaled at the translated origin, covering 10
    // and 11 but not 12.
    jgraphics_image_surface_draw_fast(c.g, dot);
    EXPECT_EQ(c.alpha(11, 11), 1.);
    EXPECT_EQ(c.alpha(12, 12), 0.);
    jgraphics_surface_destroy(dot);
}

// ---- bundle resources ----

namespace {

// A bundle of its own, NAME.kvo/Contents/Linux/NAME.so and Resources/, its
// executable a library that needs nothing of ours; loaded, it gives the
// handle a plug-in's main is given.
struct ResourceBundle {
    // Members are destroyed after the destructor's body, so the library is closed before this tree
    // goes.
    TempTree tree;
    void* handle = nullptr;
    ResourceBundle()
    {
        tree.folder("Pic.kvo");
        tree.folder("Pic.kvo/Contents");
        tree.folder("Pic.kvo/Contents/Linux");
        tree.folder("Pic.kvo/Contents/Resources");
        const std::string so = tree.path("Pic.kvo/Contents/Linux/Pic.so");
        write_bytes(so, file_bytes(KIV_PLAIN_LIBRARY));
        // RTLD_NOW resolves every symbol at once, so a library that cannot be used fails here;
        // handle is then null, which the test checks first.
        handle = dlopen(so.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    ~ResourceBundle()
    {
        if (handle)
            dlclose(handle);
    }
    std::string resource(const std::string& name) const
    {
        return tree.path("Pic.kvo/Contents/Resources/" + name);
    }
};

}  // namespace

TEST(BundleResources, ImagesAndDrawingsComeFromTheBundlesResources)
{
    ResourceBundle bundle;
    ASSERT_NE(bundle.handle, nullptr) << dlerror();
    t_jsurface* s = quarters(JGRAPHICS_FORMAT_ARGB32, 6, 4);
    write_bytes(bundle.resource("icon.jpg"), encoded(s, 1));
    write_bytes(bundle.resource("icon.png"), encoded(s, 0));
    jgraphics_surface_destroy(s);
    // The temporary stream closes at the end of the statement, so the drawing is complete before
    // it is looked up.
    std::ofstream(bundle.resource("mark.svg"))
        << "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect width=\"5\" height=\"5\"/></svg>";
    std::ofstream(bundle.resource("plain")) << "bytes";

    // PNG is looked for first, then JPEG.
    t_jsurface* icon = jgraphics_image_surface_create_from_resource(bundle.handle, "icon");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(format_of(icon), juce::Image::ARGB);
    jgraphics_surface_destroy(icon);
    t_jsvg* mark = jsvg_create_from_resource(bundle.handle, "mark");
    ASSERT_NE(mark, nullptr);
    jsvg_destroy(mark);

    t_atom ext[2];
    // There is no mark.txt, so the search must go on from the first extension to the second.
    atom_setsym(ext, gensym("txt"));
    atom_setsym(ext + 1, gensym("svg"));
    char* data = nullptr;
    long size = 0;
    EXPECT_EQ(jgraphics_get_resource_data(bundle.handle, "mark", 2, ext, &data, &size), 0);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(data, 4), "<svg");
    sysmem_freeptr(data);
    data = nullptr;
    // Neither plain.txt nor plain.svg exists, so the name is found as it stands, without an
    // extension.
    EXPECT_EQ(jgraphics_get_resource_data(bundle.handle, "plain", 2, ext, &data, &size), 0);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 5);
    sysmem_freeptr(data);
    // Missing resources and a missing bundle leave the answers alone.
    data = (char*)&size;
    size = 77;
    EXPECT_EQ(jgraphics_get_resource_data(bundle.handle, "none", 2, ext, &data, &size), 0);
    EXPECT_EQ(jgraphics_get_resource_data(nullptr, "mark", 2, ext, &data, &size), 0);
    EXPECT_EQ(size, 77);
    EXPECT_EQ(jgraphics_image_surface_create_from_resource(bundle.handle, "none"), nullptr);
    EXPECT_EQ(jsvg_create_from_resource(nullptr, "mark"), nullptr);
}
