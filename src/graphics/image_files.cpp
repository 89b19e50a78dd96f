// image_files.cpp: image surfaces made from files on the search path, from
// encoded bytes and from bundle resources, the cache of surfaces shared by
// file name, the outside fallback reader, the writing of surfaces as PNG
// and JPEG files and bytes, and image files read as toolkit images for the
// sketch object.

#include <dlfcn.h>
#include <link.h>

#include <sys/stat.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "graphics/graphics_internal.h"
#include "graphics/image_cache.h"
#include "kiv/atoms.h"
#include "kiv/fileops.h"
#include "kiv/hashtab.h"
#include "kiv/linklist.h"
#include "kiv/memory.h"
#include "kiv/paths.h"
#include "kiv/post.h"
#include "kiv/special_folders.h"
#include "kiv/symbols.h"
#include "toolkit/utf8_text.h"

namespace {

// Bigger files are not read into memory: no accepted image needs more.
constexpr juce::int64 kMaxImageFile = 256 * 1024 * 1024;

// Maps cache_key symbols to live surfaces. It stays null until
// jgraphics_image_surface_create_referenced first needs it, so image_cache_forget has to test for
// null. Entries are plain pointers without a reference, which means a surface must be taken out
// through image_cache_forget before it is freed, or a later lookup would return a dangling
// pointer.
t_hashtab* s_jgraphics_surftab;

typedef t_jsurface* (*t_qtfile_reader)(const char* name, short path);
// Null until a reader is found on the symbol of the same name. Once set, it is kept and the symbol
// is not consulted again.
t_qtfile_reader p_qtimage_image_surface_create_from_qtfile;

// The path is part of the key, so equal names in two folders do not share a surface: "logo.png" in
// path 3 becomes "logo.png_3". Only the digits after the last underscore are the path, so a name
// that itself contains underscores cannot collide with another pair.
t_symbol* cache_key(const char* name, short path)
{
    std::string key = std::string(name) + "_" + std::to_string(path);
    return gensym(key.c_str());
}

// The native form of a file of the path, or "" when it has none.
std::string native_name(short path, const char* name, bool mustexist)
{
    char full[PATH_NAME_SIZE], native[PATH_NAME_SIZE];
    // Reading needs a file that is there already; writing only needs the name the file would have,
    // so a new file can be made.
    short err = mustexist ? path_topathname(path, name, full)
                          : path_topotentialname(path, name, full, 0);
    if (err || path_nameconform(full, native, 3, 3))
        return {};
    return native;
}

// What the decoded pictures hold now, and may hold at once.
std::atomic<long long> s_pictures_held{0};
// A variable rather than the constant itself, because image_budget_test_set replaces it at run
// time.
std::atomic<long long> s_picture_budget{kPictureBudget};

// Takes a picture's bytes from the budget; false when they would pass it.
bool budget_take(long long bytes)
{
    // Test and addition have to be one atomic step: two threads that each checked and then added
    // could both fit alone and together pass the budget. When the exchange fails, it loads the
    // current total into held, and the loop tests the budget again with that.
    long long held = s_pictures_held.load();
    do {
        if (held + bytes > s_picture_budget.load())
            return false;
    } while (!s_pictures_held.compare_exchange_weak(held, held + bytes));
    return true;
}

// A surface of the picture the bytes hold, its pixels counted against the
// budget while it lives (ARGB when asked); null for bytes that hold no
// picture, and for a picture past the budget, which is refused before its
// pixels are allocated and told on the console under `what`.
t_jsurface* picture_surface(const void* data, size_t size, const char* what, bool argb,
                            bool* refused)
{
    long long taken = 0;
    // Filled in by the callback for the error text, since a refused picture leaves no valid image
    // to ask for its size.
    int width = 0, height = 0;
    *refused = false;
    // The decoder hands the size to this callback before it allocates pixels, and a false result
    // stops it. The bytes are therefore reserved first and given back below if decoding then
    // fails.
    juce::Image image = image_decode(data, size, [&](int w, int h) {
        // Each pixel is counted as four bytes whatever the format, so 1000 x 500 counts 2000000.
        // Widening before the multiplication matters: 40000 x 40000 x 4 is 6.4 billion, more than
        // an int holds.
        const long long bytes = (long long)w * h * 4;
        if (!budget_take(bytes)) {
            *refused = true;
            width = w;
            height = h;
            return false;
        }
        // Set only after the budget has granted the bytes, so that after a refusal the subtraction
        // below takes away zero.
        taken = bytes;
        return true;
    });
    if (!image.isValid()) {
        s_pictures_held -= taken;
        // A refusal is reported, while bytes that simply hold no picture fail silently, which lets
        // the caller try another reader. The shift rounds the budget up to whole megabytes, so a
        // budget of one byte is shown as 1 MB rather than 0.
        if (*refused)
            error("%s: a picture of %d x %d is not read: decoded pictures would hold more than "
                  "%lld MB",
                  what, width, height, (s_picture_budget.load() + (1 << 20) - 1) >> 20);
        return nullptr;
    }
    // Needs no further budget, because the count already assumed four bytes per pixel. Formats
    // other than RGB are left as they are.
    if (argb && image.getFormat() == juce::Image::RGB)
        image = image.convertedToFormat(juce::Image::ARGB);
    t_jsurface* s = surface_new(image);
    // Hands the reservation to the surface. From here on image_budget_release gives the bytes
    // back, not this function.
    s->picturebytes = taken;
    return s;
}

// The file as it is now; nothing is known of a file inside a collective.
t_filestamp file_stamp(const char* name, short path)
{
    // Stays at its default when the file has no native name or stat fails. Otherwise device and
    // inode notice a file replaced by another of the same name, and size and change time notice
    // one rewritten in place.
    t_filestamp stamp;
    std::string native = native_name(path, name, true);
    struct stat st;
    if (!native.empty() && stat(native.c_str(), &st) == 0) {
        stamp.device = (long long)st.st_dev;
        stamp.inode = (long long)st.st_ino;
        stamp.size = (long long)st.st_size;
        // Seconds and nanoseconds are joined into one count of nanoseconds, so two writes within
        // the same second can still be told apart.
        stamp.changed = (long long)st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec;
    }
    return stamp;
}

}  // namespace

// Zeroing the count makes a second call for the same surface harmless: it subtracts nothing.
void image_budget_release(t_jsurface* s)
{
    s_pictures_held -= s->picturebytes;
    s->picturebytes = 0;
}

// Returns the budget that was in force, so a test can put it back afterwards. Zero or a negative
// value restores kPictureBudget. Pictures already held are not touched, even when they exceed the
// new limit; only later requests are refused.
long long image_budget_test_set(long long bytes)
{
    return s_picture_budget.exchange(bytes > 0 ? bytes : kPictureBudget);
}

long long image_budget_held(void) { return s_pictures_held.load(); }

// Removes the entry by key without checking which surface it holds. That is correct only while a
// surface's cachekey is non-null exactly when the table's entry is that surface, a rule that
// jgraphics_image_surface_create_referenced keeps. Surfaces that were never cached have a null key
// and pass through unchanged.
void image_cache_forget(t_jsurface* s)
{
    if (s_jgraphics_surftab && s->cachekey)
        hashtab_chuckkey(s_jgraphics_surftab, s->cachekey);
    s->cachekey = nullptr;
}

extern "C" KIV_API t_jsurface* jgraphics_image_surface_create_from_qtfile(const char* filename,
                                                                          short path)
{
    // The lookup is repeated on each call while no reader is known, so one that is registered
    // later is still picked up.
    if (!p_qtimage_image_surface_create_from_qtfile) {
        t_symbol* s = gensym("qtimage_image_surface_create_from_qtfile");
        p_qtimage_image_surface_create_from_qtfile = reinterpret_cast<t_qtfile_reader>(s->thing);
    }
    if (!p_qtimage_image_surface_create_from_qtfile)
        return nullptr;
    return p_qtimage_image_surface_create_from_qtfile(filename, path);
}

// Makes a new surface on each call, outside the cache. The file's bytes go through picture_surface
// first; when they give no picture, or the file is over the size limit, the outside reader gets
// its turn. The result is null when neither succeeds.
extern "C" KIV_API t_jsurface* jgraphics_image_surface_create_from_file(const char* filename,
                                                                        short path)
{
    if (!filename)
        return nullptr;
    char name[PATH_NAME_SIZE];
    std::snprintf(name, sizeof name, "%s", filename);
    short readpath = path;
    char tempname[PATH_NAME_SIZE] = "";
    bool temporary = false;
    // Files in a positive path are copied out to a temporary file and read from there. From this
    // point name and readpath mean the copy, while filename and path keep the original for
    // messages.
    if (path > 0) {
        short temppath = 0;
        if (path_copytotempfile(path, name, &temppath, tempname)) {
            error("jgraphics_image_surface_create_from_file: unable to write temp file");
            return nullptr;
        }
        temporary = true;
        readpath = temppath;
        std::snprintf(name, sizeof name, "%s", tempname);
    }
    t_jsurface* s = nullptr;
    std::string native = native_name(readpath, name, true);
    if (!native.empty()) {
        juce::File file(utf8_string(native.c_str()));
        juce::MemoryBlock bytes;
        bool refused = false;
        // The size is tested before loading, so an oversized file is never brought into memory
        // here. ARGB is asked for, and the original file name is passed so that a refusal on the
        // console names the file the caller knows.
        if (file.getSize() <= kMaxImageFile && file.loadFileAsData(bytes))
            s = picture_surface(bytes.getData(), bytes.getSize(), filename, true, &refused);
        // A picture past the budget is not read by another reader either.
        if (!s && !refused)
            s = temporary ? jgraphics_image_surface_create_from_qtfile(name, readpath)
                          : jgraphics_image_surface_create_from_qtfile(filename, path);
    }
    // Reached whether or not a surface came out, and only after both readers are done with the
    // copy. An early return added above this line would leave the temporary file behind.
    if (temporary)
        path_deletefile(name, readpath);
    return s;
}

// Either result carries one reference for the caller: a cached surface gets an extra one, and a
// newly read one keeps the one it was made with.
extern "C" KIV_API t_jsurface* jgraphics_image_surface_create_referenced(const char* filename,
                                                                         short path)
{
    if (!filename)
        return nullptr;
    if (!s_jgraphics_surftab) {
        s_jgraphics_surftab = hashtab_new(0);
        // The cache holds surfaces, not objects, and no reference of its own.
        hashtab_flags(s_jgraphics_surftab, OBJ_FLAG_DATA | OBJ_FLAG_SILENT);
    }
    t_symbol* key = cache_key(filename, path);
    // Taken before the file is read. If the file changes during the read, the surface keeps the
    // older stamp, and the next request sees a difference and reads again instead of trusting
    // stale pixels.
    const auto stamp = file_stamp(filename, path);
    t_object* found = nullptr;
    if (hashtab_lookup(s_jgraphics_surftab, key, &found) == 0 && found) {
        auto* cached = reinterpret_cast<t_jsurface*>(found);
        if (cached->filestamp == stamp)
            return jgraphics_surface_reference(cached);
        // The file changed since it was read: its holders keep the picture
        // they show, and the file is read again for this one.
        hashtab_chuckkey(s_jgraphics_surftab, key);
        // The old surface must lose its key together with its entry. The new surface is stored
        // under the same key, and with the key still set the old one would remove the new one's
        // entry when it is forgotten.
        cached->cachekey = nullptr;
    }
    t_jsurface* s = jgraphics_image_surface_create_from_file(filename, path);
    // A failed read is not remembered, so the next request for the same name tries the file again.
    if (s) {
        s->cachekey = key;
        s->filestamp = stamp;
        hashtab_store(s_jgraphics_surftab, key, reinterpret_cast<t_object*>(s));
    }
    return s;
}

// Unlike the file reader, this keeps the decoded pixel format and does not convert RGB to ARGB.
// Both a refused picture and undecodable bytes come back as null.
extern "C" KIV_API t_jsurface* jgraphics_image_surface_create_from_filedata(const void* data,
                                                                            long size)
{
    if (!data || size <= 0)
        return nullptr;
    bool refused = false;
    return picture_surface(data, (size_t)size, "image data", false, &refused);
}

// ---- bundle resources ----

namespace {

// The Resources folder of the bundle whose handle a plug-in's main was given.
juce::File bundle_resources_folder(const void* bundle)
{
    if (!bundle)
        return {};
    struct link_map* map = nullptr;
    // Asks the dynamic loader which file the handle was loaded from, so the folder is found
    // wherever the bundle is installed.
    if (dlinfo(const_cast<void*>(bundle), RTLD_DI_LINKMAP, &map) != 0 || !map)
        return {};
    juce::File executable;
    // The loader gives an empty name for the main program itself, in which case its file is found
    // through /proc/self/exe.
    if (map->l_name && *map->l_name) {
        executable = juce::File(utf8_string(map->l_name));
    }
    else {
        char real[PATH_MAX];
        if (!realpath("/proc/self/exe", real))
            return {};
        executable = juce::File(utf8_string(real));
    }
    // NAME.kvo/Contents/Linux/NAME.so: the resources are in Contents/Resources.
    return executable.getParentDirectory().getParentDirectory().getChildFile("Resources");
}

}  // namespace

// Returns 0 on every path, found or not. Success shows only in data and size being written, and on
// failure they are left untouched, so the caller has to set data to null first. The block comes
// from sysmem_newptr and passes to the caller, who frees it with sysmem_freeptr.
extern "C" KIV_API t_kiv_err jgraphics_get_resource_data(const void* bundle, const char* name,
                                                         long ntypes, t_atom* extensions,
                                                         char** data, long* size)
{
    if (!bundle || !name || !data || !size)
        return 0;
    juce::File folder = bundle_resources_folder(bundle);
    if (!folder.isDirectory())
        return 0;
    const juce::String base = utf8_string(name);
    juce::File found;
    // Extensions are tried in the order given and the first existing file wins. Empty symbols are
    // skipped; they would otherwise ask for a name ending in a bare dot.
    for (long i = 0; i < ntypes && extensions && found == juce::File(); i++) {
        t_symbol* ext = atom_getsym(extensions + i);
        if (!ext || !*ext->name)
            continue;
        juce::File f = folder.getChildFile(base + "." + utf8_string(ext->name));
        if (f.existsAsFile())
            found = f;
    }
    // The name without an added extension comes last, which lets a caller pass a full file name
    // such as "logo.png".
    if (found == juce::File() && folder.getChildFile(base).existsAsFile())
        found = folder.getChildFile(base);
    juce::MemoryBlock bytes;
    if (found == juce::File() || found.getSize() > kMaxImageFile || !found.loadFileAsData(bytes))
        return 0;
    // At least one byte is allocated, so an empty file yields a non-null block with size 0 and
    // differs from a resource that was not found.
    char* block = (char*)sysmem_newptr((unsigned long)juce::jmax((size_t)1, bytes.getSize()));
    if (!block)
        return 0;
    if (bytes.getSize())
        std::memcpy(block, bytes.getData(), bytes.getSize());
    *data = block;
    *size = (long)bytes.getSize();
    return 0;
}

extern "C" KIV_API t_jsurface* jgraphics_image_surface_create_from_resource(const void* bundle,
                                                                            const char* name)
{
    t_atom ext[2];
    atom_setsym(ext, gensym("png"));
    atom_setsym(ext + 1, gensym("jpg"));
    // Must start as null, as the only sign of failure is that the call leaves it alone.
    char* data = nullptr;
    long size = 0;
    jgraphics_get_resource_data(bundle, name, 2, ext, &data, &size);
    if (!data)
        return nullptr;
    // The block is freed right after decoding, so the surface may not keep a pointer into the
    // encoded bytes. An empty resource gives a null surface here, and its block is still freed.
    t_jsurface* s = jgraphics_image_surface_create_from_filedata(data, size);
    sysmem_freeptr(data);
    return s;
}

extern "C" KIV_API void jgraphics_getfiletypes(void*, long* count, long** types, char* mustfree)
{
    // Static because the caller receives a pointer to the table itself; mustfree is set to 0 to
    // say it must not be freed. A new entry needs both 34s below changed.
    static long kTypes[] = {
        (long)KIV_FOURCC('M', 'o', 'o', 'V'), (long)KIV_FOURCC('s', 'o', 'o', 'V'),
        (long)KIV_FOURCC('T', 'V', 'e', 'x'), (long)KIV_FOURCC('M', 'P', 'G', ' '),
        (long)KIV_FOURCC('M', 'P', 'E', 'G'), (long)KIV_FOURCC('V', 'f', 'W', ' '),
        (long)KIV_FOURCC('d', 'v', 'c', '!'), (long)KIV_FOURCC('F', 'L', 'I', ' '),
        (long)KIV_FOURCC('G', 'I', 'F', 'f'), (long)KIV_FOURCC('B', 'I', 'N', 'A'),
        (long)KIV_FOURCC('q', 'm', 'e', 'd'), (long)KIV_FOURCC('C', 'a', 'c', 'h'),
        (long)KIV_FOURCC('S', 'W', 'F', 'L'), (long)KIV_FOURCC('R', 'T', 'S', 'P'),
        (long)KIV_FOURCC('S', 'D', 'P', ' '), (long)KIV_FOURCC('S', 'w', 'a', 'T'),
        (long)KIV_FOURCC('.', 'S', 'M', 'I'), (long)KIV_FOURCC('J', 'P', 'E', 'G'),
        (long)KIV_FOURCC('3', 'D', 'M', 'F'), (long)KIV_FOURCC('M', 'P', 'G', 'v'),
        (long)KIV_FOURCC('M', 'P', 'G', 'x'), (long)KIV_FOURCC('B', 'M', 'P', ' '),
        (long)KIV_FOURCC('8', 'B', 'P', 'S'), (long)KIV_FOURCC('P', 'N', 'G', 'f'),
        (long)KIV_FOURCC('P', 'N', 'G', ' '), (long)KIV_FOURCC('q', 'd', 'g', 'x'),
        (long)KIV_FOURCC('q', 't', 'i', 'f'), (long)KIV_FOURCC('S', 'G', 'I', ' '),
        (long)KIV_FOURCC('T', 'P', 'I', 'C'), (long)KIV_FOURCC('T', 'I', 'F', 'F'),
        (long)KIV_FOURCC('F', 'L', 'I', ' '), (long)KIV_FOURCC('P', 'I', 'C', 'S'),
        (long)KIV_FOURCC('P', 'I', 'C', 'T'), (long)KIV_FOURCC('s', 'v', 'g', ' '),
    };
    static_assert(sizeof kTypes / sizeof kTypes[0] == 34, "the image file types");
    if (count)
        *count = 34;
    if (types)
        *types = kTypes;
    if (mustfree)
        *mustfree = 0;
}

// ---- writing ----

namespace {

// Shared end of the PNG and JPEG writers. An encoder that produced no bytes is treated as a
// failure before the file is opened, so an existing file is not replaced by an empty one.
t_kiv_err write_surface(const char* filename, short path,
                        const juce::MemoryBlock& bytes)
{
    if (!filename)
        return -1;
    std::string native = native_name(path, filename, false);
    if (native.empty() || bytes.getSize() == 0)
        return -1;
    return image_write_file(native.c_str(), bytes) == 0 ? 0 : -1;
}

}  // namespace

extern "C" KIV_API t_kiv_err jgraphics_image_surface_writepng(t_jsurface* s, const char* filename,
                                                              short path, int dpi)
{
    if (!s || !s->image.isValid())
        return -1;
    return write_surface(filename, path, image_encode_png(s->image, dpi));
}

extern "C" KIV_API t_kiv_err jgraphics_image_surface_writejpeg(t_jsurface* s,
                                                               const char* filename, short path)
{
    if (!s || !s->image.isValid())
        return -1;
    return write_surface(filename, path, image_encode_jpeg(s->image, 1.f));
}

extern "C" KIV_API t_kiv_err jgraphics_write_image_surface_to_filedata(t_jsurface* s, long format,
                                                                       char** data, long* size)
{
    // Cleared before any check, so after a failure the caller sees null and 0 rather than old
    // values.
    if (data)
        *data = nullptr;
    if (size)
        *size = 0;
    if (!s || !s->image.isValid() || !data || !size)
        return -1;
    // Format 0 is PNG and 1 is JPEG. Any other value returns 0 with data still null, so a caller
    // has to look at data as well as the result.
    juce::MemoryBlock bytes;
    if (format == 0)
        bytes = image_encode_png(s->image, 0);
    else if (format == 1)
        bytes = image_encode_jpeg(s->image, -1.f);
    else
        return 0;
    if (bytes.getSize() == 0)
        return -1;
    char* block = (char*)sysmem_newptr((unsigned long)bytes.getSize());
    if (!block)
        return -1;
    std::memcpy(block, bytes.getData(), bytes.getSize());
    *data = block;
    *size = (long)bytes.getSize();
    return 0;
}

// Takes a native path, not a name on the search path. The image is allocated with new and belongs
// to the caller, who gives it back through cocoa_utils_cgimage_release. Its pixels are not
// reserved through budget_take, so there is no count to release.
juce::Image* cocoa_utils_cgimage_from_file(const char* path)
{
    if (!path)
        return nullptr;
    juce::File file(utf8_string(path));
    // The readers refuse larger pictures anyway; this keeps a huge file
    // that is not an image from being read whole.
    if (!file.existsAsFile() || file.getSize() > ((juce::int64)1 << 30))
        return nullptr;
    juce::MemoryBlock bytes;
    if (!file.loadFileAsData(bytes))
        return nullptr;
    juce::Image image = image_decode(bytes.getData(), bytes.getSize());
    if (!image.isValid())
        return nullptr;
    return new juce::Image(image.convertedToFormat(juce::Image::ARGB));
}

void cocoa_utils_cgimage_release(juce::Image* image) { delete image; }
