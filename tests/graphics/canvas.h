// canvas.h: an image surface with a context on it, for tests that draw and
// then look at chosen pixels; a picture can be kept as a PNG for a person to
// look at (in the build's graphics-pictures folder).
#pragma once

#include <string>

#include "kiv/jgraphics.h"
#include "kiv/juce_interop.h"

struct Canvas {
    t_jsurface* surface;
    t_jgraphics* g;

    Canvas(int width, int height, t_jgraphics_format format = JGRAPHICS_FORMAT_ARGB32)
        : surface(jgraphics_image_surface_create(format, width, height)),
          g(jgraphics_create(surface))
    {
    }
    ~Canvas()
    {
        jgraphics_destroy(g);
        jgraphics_surface_destroy(surface);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    t_jrgba at(int x, int y) const
    {
        t_jrgba c = {-1., -1., -1., -1.};
        jgraphics_image_surface_get_pixel(surface, x, y, &c);
        return c;
    }
    double alpha(int x, int y) const { return at(x, y).alpha; }
    juce::Image& image() const { return *jgraphics_image_from_surface(surface); }

    // A white background, for pictures a person looks at.
    void paper()
    {
        jgraphics_set_source_rgb(g, 1., 1., 1.);
        jgraphics_paint(g);
    }
    void keep(const std::string& name) const
    {
        juce::File folder(KIV_GRAPHICS_PICTURES);
        folder.createDirectory();
        jgraphics_write_image_to_png(image(), folder.getChildFile(name + ".png").getFullPathName().toRawUTF8());
    }
};

// The largest difference of one 8-bit channel between two images of one size.
inline int image_difference(const juce::Image& a, const juce::Image& b)
{
    int worst = 0;
    for (int y = 0; y < a.getHeight(); y++)
        for (int x = 0; x < a.getWidth(); x++) {
            juce::PixelARGB p = a.getPixelAt(x, y).getPixelARGB();
            juce::PixelARGB q = b.getPixelAt(x, y).getPixelARGB();
            worst = juce::jmax(worst, std::abs((int)p.getAlpha() - (int)q.getAlpha()),
                               std::abs((int)p.getRed() - (int)q.getRed()),
                               std::abs((int)p.getGreen() - (int)q.getGreen()));
            worst = juce::jmax(worst, std::abs((int)p.getBlue() - (int)q.getBlue()));
        }
    return worst;
}
