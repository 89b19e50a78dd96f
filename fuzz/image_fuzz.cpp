// image_fuzz.cpp: image files (PNG, JPEG, GIF) decoded from bytes into
// surfaces, as files, resources and embedded pictures are; a decoded image
// is drawn once, so its pixels are read as well as written.

#include "fuzz_startup.h"
#include "kiv/jgraphics.h"

namespace {

t_jsurface* s_target;
t_jgraphics* s_context;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_startup();
    s_target = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 32, 32);
    s_context = jgraphics_create(s_target);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    t_jsurface* s = jgraphics_image_surface_create_from_filedata(data, (long)size);
    if (!s)
        return 0;
    jgraphics_image_surface_draw(s_context, s, t_rect{0, 0, 8, 8}, t_rect{0, 0, 32, 32});
    jgraphics_surface_destroy(s);
    return 0;
}
