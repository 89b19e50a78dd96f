// svg_fuzz.cpp: SVG text parsed, checked and, when accepted, drawn into a
// small surface through a scaled context, as boxes draw their pictures.

#include <string>

#include "fuzz_startup.h"
#include "kiv/jgraphics.h"

namespace {

t_jsurface* s_target;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_startup();
    s_target = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 48, 48);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The parser takes terminated text; a zero byte ends it early.
    std::string text(reinterpret_cast<const char*>(data), size);
    t_jsvg* svg = jsvg_create_from_xmlstring(text.c_str());
    if (!svg)
        return 0;
    double w = 0., h = 0.;
    jsvg_get_size(svg, &w, &h);
    t_jgraphics* g = jgraphics_create(s_target);
    jgraphics_scale(g, 0.75, 0.75);
    jsvg_render(svg, g);
    jgraphics_destroy(g);
    jsvg_destroy(svg);
    return 0;
}
