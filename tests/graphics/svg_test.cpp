// svg_test.cpp: SVG drawings parsed, checked and drawn, and the drawings
// that are refused, each with the line that says why.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "files/temp_tree.h"
#include "graphics/canvas.h"
#include "graphics/graphics_internal.h"
#include "kiv/kernel.h"
#include "support/post_capture.h"

namespace {

const char* const kHead =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
    "width=\"40\" height=\"20\">\n";

std::string svg(const std::string& body) { return kHead + body + "</svg>\n"; }

// A PNG of a small red square, as an SVG embeds it.
std::string red_png_uri(int side)
{
    t_jsurface* s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, side, side);
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++)
            jgraphics_image_surface_set_pixel(s, x, y, t_jrgba{1, 0, 0, 1});
    char* data = nullptr;
    long size = 0;
    jgraphics_write_image_surface_to_filedata(s, 0, &data, &size);
    std::string uri = "data:image/png;base64," + juce::Base64::toBase64(data, (size_t)size).toStdString();
    sysmem_freeptr(data);
    jgraphics_surface_destroy(s);
    return uri;
}

}  // namespace

TEST(Svg, ADrawingRendersThroughTheContextsTransforms)
{
    t_jsvg* d = jsvg_create_from_xmlstring(
        svg("<rect x=\"0\" y=\"0\" width=\"20\" height=\"20\" fill=\"#ff0000\"/>\n"
            "<circle cx=\"30\" cy=\"10\" r=\"8\" fill=\"blue\"/>\n")
            .c_str());
    ASSERT_NE(d, nullptr);
    double w = 0, h = 0;
    jsvg_get_size(d, &w, &h);
    EXPECT_NEAR(w, 38., 0.5);
    EXPECT_NEAR(h, 20., 0.5);
    Canvas c(60, 20);
    jsvg_render(d, c.g);
    EXPECT_EQ(c.at(5, 5).red, 1.);
    EXPECT_GT(c.at(30, 10).blue, 0.99);
    EXPECT_EQ(c.alpha(45, 10), 0.);
    Canvas moved(60, 20);
    jgraphics_translate(moved.g, 20, 0);
    jsvg_render(d, moved.g);
    EXPECT_EQ(moved.alpha(5, 5), 0.);
    EXPECT_EQ(moved.at(25, 5).red, 1.);
    EXPECT_GT(moved.at(50, 10).blue, 0.99);
    jsvg_destroy(d);
    jsvg_render(nullptr, c.g);
    jsvg_get_size(nullptr, &w, &h);
    EXPECT_EQ(w, 0.);
}

// Path data that ends inside a horizontal or vertical line: the reader must
// stop at the end of the text (the sanitizer build sees a step past it), and
// what came before is drawn.
TEST(Svg, PathDataEndingWithoutItsNumberIsDrawnUpToThere)
{
    for (const char* d : {"M 2 2 H 18 V 18 H 2 Z h", "M 2 2 H 18 V 18 H 2 Z v ",
                          "M 2 2 H 18 V 18 H 2 Z h ; ", "M 2 2 H 18 V 18 H 2 Z V,,"}) {
        SCOPED_TRACE(d);
        t_jsvg* s = jsvg_create_from_xmlstring(
            svg(std::string("<path d=\"") + d + "\" fill=\"#ff0000\"/>\n").c_str());
        ASSERT_NE(s, nullptr);
        Canvas c(40, 20);
        jsvg_render(s, c.g);
        EXPECT_EQ(c.at(10, 10).red, 1.);
        EXPECT_EQ(c.alpha(30, 10), 0.);
        jsvg_destroy(s);
    }
}

TEST(Svg, AnEmbeddedImageIsDrawnAtItsSize)
{
    t_jsvg* d = jsvg_create_from_xmlstring(
        svg("<image x=\"10\" y=\"0\" width=\"10\" height=\"10\" xlink:href=\"" + red_png_uri(2) +
            "\"/>\n")
            .c_str());
    ASSERT_NE(d, nullptr);
    Canvas c(40, 20);
    jsvg_render(d, c.g);
    EXPECT_EQ(c.at(15, 5).red, 1.);
    EXPECT_EQ(c.alpha(5, 5), 0.);
    EXPECT_EQ(c.alpha(15, 15), 0.);
    jsvg_destroy(d);

    // Image data the readers refuse is left out; the rest still draws.
    d = jsvg_create_from_xmlstring(
        svg("<image width=\"10\" height=\"10\" xlink:href=\"data:image/png;base64,iVBORw0KGgoAAAAN\"/>\n"
            "<rect x=\"20\" y=\"0\" width=\"10\" height=\"10\" fill=\"black\"/>\n")
            .c_str());
    ASSERT_NE(d, nullptr);
    Canvas r(40, 20);
    jsvg_render(d, r.g);
    EXPECT_EQ(r.alpha(25, 5), 1.);
    jsvg_destroy(d);
}

TEST(Svg, DashedStrokesAreDrawnSolid)
{
    // A dash too fine for a line this long would keep the toolkit's dasher
    // looping for ever.
    t_jsvg* d = jsvg_create_from_xmlstring(
        svg("<line x1=\"0\" y1=\"5\" x2=\"100000\" y2=\"5\" stroke=\"black\" stroke-width=\"4\" "
            "stroke-dasharray=\"0.0001\"/>\n"
            "<line x1=\"0\" y1=\"15\" x2=\"40\" y2=\"15\" stroke-width=\"4\" "
            "style=\"stroke:black;stroke-dasharray:2 2\"/>\n")
            .c_str());
    ASSERT_NE(d, nullptr);
    Canvas c(40, 20);
    jsvg_render(d, c.g);
    EXPECT_EQ(c.alpha(5, 5), 1.);
    EXPECT_EQ(c.alpha(3, 15), 1.);
    EXPECT_EQ(c.alpha(5, 15), 1.);
    jsvg_destroy(d);
}

struct Refusal {
    const char* what;
    std::string text;
    std::string line;
};

TEST(Svg, HostileDrawingsAreRefusedWithWhy)
{
    std::string doubling;
    for (int i = 1; i <= 14; i++)
        doubling += "<g id=\"a" + std::to_string(i) + "\"><use xlink:href=\"#a" + std::to_string(i - 1) +
                    "\"/><use xlink:href=\"#a" + std::to_string(i - 1) + "\"/></g>";
    std::string nested;
    for (int i = 0; i < 70; i++)
        nested += "<g>";
    for (int i = 0; i < 70; i++)
        nested += "</g>";
    std::string many;
    for (int i = 0; i < 10001; i++)
        many += "<g/>";
    std::string chain;
    for (int i = 1; i <= 40; i++)
        chain += "<use id=\"c" + std::to_string(i) + "\" xlink:href=\"#c" + std::to_string(i - 1) + "\"/>";
    const Refusal cases[] = {
        {"an entity declaration",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [<!ENTITY lol \"lol\">]>\n<svg>&lol;</svg>",
         "jsvg: line 2: DOCTYPE declarations are not accepted"},
        {"a self-referring use", svg("<rect width=\"4\" height=\"4\"/>\n<use id=\"u\" xlink:href=\"#u\"/>\n"),
         "jsvg: line 3: \"#u\" refers back to itself"},
        {"a loop of two uses",
         svg("<g id=\"a\">\n<use xlink:href=\"#b\"/>\n</g>\n<g id=\"b\">\n<use xlink:href=\"#a\"/>\n</g>\n"),
         "jsvg: line 6: \"#a\" refers back to itself"},
        {"a clip path clipped by itself",
         svg("<clipPath id=\"c\">\n<g clip-path=\"url(#c)\">\n<rect width=\"4\" height=\"4\"/>\n"
             "</g>\n</clipPath>\n<rect clip-path=\"url(#c)\" width=\"9\" height=\"9\"/>\n"),
         "jsvg: line 4: \"#c\" refers back to itself"},
        {"an image naming a file",
         svg("<rect width=\"4\" height=\"4\"/>\n<image xlink:href=\"/etc/hostname\" width=\"4\" height=\"4\"/>\n"),
         "jsvg: line 3: an image names a file; only data: images are drawn"},
        {"an image scaled past a side",
         svg("<image width=\"20000\" height=\"4\" xlink:href=\"" + red_png_uri(1) + "\"/>\n"),
         "jsvg: line 2: an image is scaled past 16384 pixels a side"},
        {"links that expand too far", svg("<g id=\"a0\"><rect/></g>" + doubling + "\n"),
         "jsvg: links expand past 10000 elements"},
        {"links that nest too deep", svg("<rect id=\"c0\"/>" + chain + "\n"),
         "jsvg: line 2: links nest deeper than 32"},
        {"elements that nest too deep", "<svg>" + nested + "</svg>",
         "jsvg: line 1: elements nest deeper than 64"},
        {"too many elements", "<svg>" + many + "</svg>", "jsvg: line 1: more than 10000 elements"},
        {"5 MiB", "<svg>" + std::string(5 * 1024 * 1024, ' ') + "</svg>",
         "jsvg: the drawing is larger than 4 MiB"},
        {"a coordinate past a million", svg("<path d=\"M 50 20000000000000000 L 4 4\"/>\n"),
         "jsvg: its coordinates pass 1000000"},
        {"scales nested past a thousand",
         svg("<g transform=\"scale(40)\"><g transform=\"matrix(40 0 0 40 5 5)\">"
             "<rect width=\"4\" height=\"4\"/></g></g>\n"),
         "jsvg: its coordinates pass 1000000"},
        {"text that is not XML", "<svg><g></svg>", "jsvg: line 1: mismatched tag"},
        {"no element at all", "  ", "jsvg: line 1: no element found"},
    };
    for (const auto& k : cases) {
        PostCapture capture;
        EXPECT_EQ(jsvg_create_from_xmlstring(k.text.c_str()), nullptr) << k.what;
        EXPECT_EQ(capture.texts(), std::vector<std::string>{k.line}) << k.what;
    }
}

TEST(Svg, ManyImagesTogetherMayNotHoldTooManyPixels)
{
    std::string body = "<image id=\"big\" width=\"8000\" height=\"8000\" xlink:href=\"" + red_png_uri(1) + "\"/>\n";
    PostCapture capture;
    EXPECT_EQ(jsvg_create_from_xmlstring(svg(body + "<use xlink:href=\"#big\"/>\n").c_str()), nullptr);
    EXPECT_EQ(capture.texts(), std::vector<std::string>{"jsvg: its images hold more than 67108864 pixels"});
}

TEST(Svg, ADrawingWithoutAnSvgRootHoldsNothingToDraw)
{
    t_jsvg* d = jsvg_create_from_xmlstring("<notsvg/>");
    ASSERT_NE(d, nullptr);
    Canvas c(4, 4);
    jsvg_render(d, c.g);
    double w = 1, h = 1;
    jsvg_get_size(d, &w, &h);
    EXPECT_EQ(w, 0.);
    jsvg_destroy(d);
}

TEST(Svg, FilesAreReadAndTheSearchPathOnesKeptByName)
{
    TempTree tree;
    std::ofstream(tree.path("square.svg")) << svg("<rect width=\"10\" height=\"10\" fill=\"black\"/>\n");
    const short folder = posix_folder_id(tree.root());
    t_jsvg* d = jsvg_create_from_file("square.svg", folder);
    ASSERT_NE(d, nullptr);
    Canvas c(20, 20);
    jsvg_render(d, c.g);
    EXPECT_EQ(c.alpha(5, 5), 1.);
    jsvg_destroy(d);
    {
        PostCapture capture;
        EXPECT_EQ(jsvg_create_from_file("absent.svg", folder), nullptr);
        EXPECT_EQ(capture.texts(), std::vector<std::string>{"jsvg_create_from_file: can't get pathname"});
    }

    path_addpath(folder, 0, 0);
    juce::Drawable* first = nullptr;
    juce::Drawable* again = nullptr;
    jsvg_load_drawable(gensym("square.svg"), &first);
    jsvg_load_drawable(gensym("square.svg"), &again);
    juce::Drawable* missing = (juce::Drawable*)1;
    jsvg_load_drawable(gensym("nowhere.svg"), &missing);
    path_removepath(folder);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, again);
    EXPECT_EQ(missing, nullptr);
}
