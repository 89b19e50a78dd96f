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
    // The writer hands back a buffer and its size, which the caller owns. It is freed with
    // sysmem_freeptr, and only after the base64 text has been made from it.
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
    // The size is that of the shapes and not the declared width of 40: the square starts at 0 and
    // the circle ends at 30 + 8 = 38.
    EXPECT_NEAR(w, 38., 0.5);
    EXPECT_NEAR(h, 20., 0.5);
    Canvas c(60, 20);
    jsvg_render(d, c.g);
    EXPECT_EQ(c.at(5, 5).red, 1.);
    EXPECT_GT(c.at(30, 10).blue, 0.99);
    EXPECT_EQ(c.alpha(45, 10), 0.);
    Canvas moved(60, 20);
    // The move is made on the context and not in the drawing, so the same drawing lands 20 pixels
    // further right: the square covers 20 to 40 and the circle is centred on 50.
    jgraphics_translate(moved.g, 20, 0);
    jsvg_render(d, moved.g);
    EXPECT_EQ(moved.alpha(5, 5), 0.);
    EXPECT_EQ(moved.at(25, 5).red, 1.);
    EXPECT_GT(moved.at(50, 10).blue, 0.99);
    jsvg_destroy(d);
    // A null drawing must draw nothing harmful and has a size of 0. The width still holds about 38
    // from the earlier call, so reading 0 shows that the call wrote it.
    jsvg_render(nullptr, c.g);
    jsvg_get_size(nullptr, &w, &h);
    EXPECT_EQ(w, 0.);
}

// Path data that ends inside a horizontal or vertical line: the reader must
// stop at the end of the text (the sanitizer build sees a step past it), and
// what came before is drawn.
TEST(Svg, PathDataEndingWithoutItsNumberIsDrawnUpToThere)
{
    // Each path closes a square from 2 to 18 and then starts one more line that has no number: the
    // text stops at the letter, after a space, at a character that is no number, or after bare
    // commas.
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
    // The picture has 2 pixels a side but fills the 10 by 10 place at x 10. The two empty pixels
    // lie to its left and below it, so drawing it at the wrong place or too large would show.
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
    // Only the rectangle is checked, which proves that the image before it did not stop the
    // drawing or make the parser refuse it.
    EXPECT_EQ(r.alpha(25, 5), 1.);
    jsvg_destroy(d);
}

struct DashCase {
    const char* what;
    std::string body;
    bool dashed;  // the row y 10 alternates from x 0 every 2 pixels, else it is solid
};

// Dash arrays are read as the toolkit reads them (attribute, style, style
// sheet, inherited) and checked against the path before the toolkit dashes
// it: lengths too fine for the path, or more pieces than a drawing may cut,
// stroke solid instead of keeping the toolkit's dasher looping.
TEST(Svg, DashedStrokesAreDashedWithinBounds)
{
    // The element is left open on purpose, so that each case can add its own attributes and close
    // it.
    const std::string line = "<line x1=\"0\" y1=\"10\" x2=\"40\" y2=\"10\" stroke=\"black\" "
                             "stroke-width=\"4\" ";
    // A dash list with an odd count is used twice over: "2" becomes 2 on and 2 off, and "2 2 2"
    // keeps alternating every 2. The two long lines run far off the canvas, but their whole length
    // counts: 100000 / 0.0001 is a billion pieces, and 300000 / 1 is 300,000.
    const DashCase cases[] = {
        {"an attribute", line + "stroke-dasharray=\"2 2\"/>", true},
        {"a style", line + "style=\"stroke-dasharray: 2, 2\"/>", true},
        {"a style sheet", "<style>.d { stroke-dasharray: 2 2 }</style>" + line + "class=\"d\"/>",
         true},
        {"a group's", "<g stroke-dasharray=\"2\">" + line + "/></g>", true},
        {"an odd count, repeated", line + "stroke-dasharray=\"2 2 2\"/>", true},
        {"none", line + "stroke-dasharray=\"none\"/>", false},
        {"a single zero", line + "stroke-dasharray=\"0\"/>", false},
        {"too fine for a long line",
         "<line x1=\"0\" y1=\"10\" x2=\"100000\" y2=\"10\" stroke=\"black\" stroke-width=\"4\" "
         "stroke-dasharray=\"0.0001\"/>",
         false},
        {"more pieces than a drawing may cut",
         "<line x1=\"0\" y1=\"10\" x2=\"300000\" y2=\"10\" stroke=\"black\" stroke-width=\"4\" "
         "stroke-dasharray=\"1 1\"/>",
         false},
    };
    for (const auto& k : cases) {
        t_jsvg* d = jsvg_create_from_xmlstring(svg(k.body + "\n").c_str());
        ASSERT_NE(d, nullptr) << k.what;
        Canvas c(40, 20);
        jsvg_render(d, c.g);
        // Pixel 1 lies in the first dash (0 to 2), pixel 3 in the gap (2 to 4) and pixel 5 in the
        // next dash (4 to 6). Only pixel 3 tells a dashed line from a solid one; the others show
        // that the line was drawn at all.
        EXPECT_EQ(c.alpha(1, 10), 1.) << k.what;
        EXPECT_EQ(c.alpha(3, 10), k.dashed ? 0. : 1.) << k.what;
        EXPECT_EQ(c.alpha(5, 10), 1.) << k.what;
        jsvg_destroy(d);
    }
}

// The strokes of one drawing share the pieces it may cut: two lines of
// 100,000 pieces each are dashed, the third is solid.
TEST(Svg, TheDashesOfADrawingShareOneBudget)
{
    // Dashes and gaps both count as pieces, so a line of 100000 with 1 on and 1 off costs 100,000.
    // The lines are spent in document order, which is why the one at y 16 is the one left solid.
    std::string body;
    for (int y : {4, 10, 16})
        body += "<line x1=\"0\" y1=\"" + std::to_string(y) + "\" x2=\"100000\" y2=\"" +
                std::to_string(y) + "\" stroke=\"black\" stroke-width=\"2\" "
                "stroke-dasharray=\"1 1\"/>\n";
    t_jsvg* d = jsvg_create_from_xmlstring(svg(body).c_str());
    ASSERT_NE(d, nullptr);
    Canvas c(40, 20);
    jsvg_render(d, c.g);
    EXPECT_EQ(c.alpha(0, 4), 1.);
    // Pixel 1 is the first gap of each line, so it is empty where the line is dashed and inked
    // where it is solid.
    EXPECT_EQ(c.alpha(1, 4), 0.);
    EXPECT_EQ(c.alpha(1, 10), 0.);
    EXPECT_EQ(c.alpha(1, 16), 1.);
    jsvg_destroy(d);
}

// Zero-length dashes with round caps are dots, as the toolkit draws them.
TEST(Svg, ZeroLengthDashesWithRoundCapsAreDots)
{
    // The dots sit where the dashes of length 0 fall, every 10 from the start: at 4, 14, 24 and
    // 34. Each has a radius of 2, half the stroke width, so x 9 lies clear between two of them.
    t_jsvg* d = jsvg_create_from_xmlstring(
        svg("<line x1=\"4\" y1=\"10\" x2=\"40\" y2=\"10\" stroke=\"black\" stroke-width=\"4\" "
            "stroke-linecap=\"round\" stroke-dasharray=\"0 10\"/>\n")
            .c_str());
    ASSERT_NE(d, nullptr);
    Canvas c(40, 20);
    // The checks below read the red of a pixel, and a light ground is what tells a gap from the
    // black dots.
    c.paper();
    jsvg_render(d, c.g);
    c.keep("svg_dots");
    EXPECT_LT(c.at(4, 10).red, 0.2);
    EXPECT_LT(c.at(14, 10).red, 0.2);
    EXPECT_GT(c.at(9, 10).red, 0.9);
    jsvg_destroy(d);
}

struct PlacedImage {
    const char* what;
    std::string body;
    std::vector<std::pair<int, int>> red, clear;  // pixels of the 40 by 20 canvas
};

// The toolkit places an image through a transform of its component and
// moves it again when its group fits itself round its children, so under a
// rotation or a mirror images drifted away or vanished. They are drawn by a
// drawable of ours into the place the transforms give.
TEST(Svg, ImagesAreDrawnWhereTheirTransformsPlaceThem)
{
    // The image covers x to x + 4 and 0 to 4 before any transform. The second argument takes
    // further attributes, such as an id or a clip path.
    auto image = [](int x, const char* more = "") {
        return "<image x=\"" + std::to_string(x) + "\" y=\"0\" width=\"4\" height=\"4\" " +
               more + " xlink:href=\"" + red_png_uri(2) + "\"/>";
    };
    // The pixels follow from the transforms. The quarter turn takes (x, y) to (20 - y, 10 + x), so
    // the image covers 16 to 20 by 10 to 14. The mirror takes x to 30 - x, which puts the three
    // images at 26 to 30, 18 to 22 and 10 to 14. The half turn takes (x, y) to (40 - x, 20 - y).
    // The clear pixels lie just outside these places, or in the part that the clip removes.
    const PlacedImage cases[] = {
        {"plain", image(2), {{3, 1}}, {{7, 1}}},
        {"rotated a quarter", "<g transform=\"translate(20 10) rotate(90)\">" + image(0) + "</g>",
         {{17, 11}}, {{21, 11}, {17, 9}}},
        {"three mirrored",
         "<g transform=\"translate(30 0) scale(-1 1)\">" + image(0) + image(8) + image(16) +
             "</g>",
         {{28, 1}, {20, 1}, {12, 1}}, {{31, 1}, {24, 1}, {16, 1}, {8, 1}}},
        {"rotated with turned text beside",
         "<g transform=\"rotate(180 20 10)\">" + image(0) + image(10) +
             "<text x=\"30\" y=\"10\">a<tspan>b</tspan>c</text></g>",
         {{38, 18}, {28, 18}}, {{34, 18}, {38, 14}}},
        {"used, moved by the use", "<defs>" + image(0, "id=\"pic\"") +
                                        "</defs><use xlink:href=\"#pic\" x=\"10\" y=\"10\"/>",
         {{11, 11}}, {{1, 1}, {15, 11}}},
        {"clipped",
         "<clipPath id=\"half\"><rect x=\"0\" y=\"0\" width=\"4\" height=\"2\"/></clipPath>" +
             image(0, "clip-path=\"url(#half)\""),
         {{1, 1}}, {{1, 3}}},
    };
    for (const auto& k : cases) {
        t_jsvg* d = jsvg_create_from_xmlstring(svg(k.body + "\n").c_str());
        ASSERT_NE(d, nullptr) << k.what;
        Canvas c(40, 20);
        jsvg_render(d, c.g);
        for (auto [x, y] : k.red) {
            EXPECT_EQ(c.at(x, y).red, 1.) << k.what << " at " << x << "," << y;
            EXPECT_EQ(c.alpha(x, y), 1.) << k.what << " at " << x << "," << y;
        }
        // Clear means not red, so black text would pass here too.
        for (auto [x, y] : k.clear)
            EXPECT_LT(c.at(x, y).red, 0.5) << k.what << " at " << x << "," << y;
        jsvg_destroy(d);
    }
}

// The toolkit sets each run of a text in a component of its own and moves
// the runs of one element without placing them again, so under a rotation
// or a mirror they drifted further at each run, past the range of the int
// bounds it keeps (the drawing from fuzzing is one such). Each run now has
// a span of its own, and the drawing keeps its size.
TEST(Svg, TextRunsUnderARotationOrMirrorStayInPlace)
{
    // The empty elements break the text into seven short runs, so an error added at each run would
    // grow large enough to see.
    const std::string runs = "<text x=\"4\" y=\"12\" font-size=\"10\">Kv<tspan>a<u/>b<u/>c<u/>"
                             "d</tspan>e<u/>f</text>";
    // Each transform keeps the 40 by 20 area on the canvas or close to it: both turns are about
    // its centre, and the mirror takes x to 40 - x.
    for (const char* t :
         {"rotate(104 20 10)", "scale(-1 1) translate(-40 0)", "rotate(180 20 10)"}) {
        t_jsvg* d = jsvg_create_from_xmlstring(
            svg("<g transform=\"" + std::string(t) + "\"><svg><g><rect width=\"40\"/></g>" + runs +
                "</svg></g>\n")
                .c_str());
        ASSERT_NE(d, nullptr) << t;
        double w = 0., h = 0.;
        jsvg_get_size(d, &w, &h);
        // The limit leaves some room around the 40 by 20 area for turned corners, while runs that
        // drift apart would stretch the bounds well past it.
        EXPECT_LT(w, 60.) << t;
        EXPECT_LT(h, 60.) << t;
        Canvas c(40, 20);
        jsvg_render(d, c.g);
        double ink = 0.;
        for (int y = 0; y < 20; y++)
            for (int x = 0; x < 40; x++)
                ink += c.alpha(x, y);
        // An empty drawing would pass the size checks as well, so this sums the coverage of all
        // pixels and asks for more than five full ones.
        EXPECT_GT(ink, 5.) << t;
        jsvg_destroy(d);
    }
}

// Dashed strokes, turned and mirrored images and turned text with spans,
// kept for a person to look at.
TEST(Svg, APictureOfDashesImagesAndTurnedText)
{
    const std::string pic = "xlink:href=\"" + red_png_uri(2) + "\"";
    const std::string body =
        "<rect x=\"4\" y=\"4\" width=\"112\" height=\"52\" fill=\"none\" stroke=\"navy\" "
        "stroke-width=\"2\" stroke-dasharray=\"8 3 2 3\"/>\n"
        "<circle cx=\"140\" cy=\"30\" r=\"22\" fill=\"none\" stroke=\"darkgreen\" "
        "stroke-width=\"3\" stroke-linecap=\"round\" style=\"stroke-dasharray: 0 7\"/>\n"
        "<g transform=\"translate(40 90) rotate(30)\"><image x=\"-10\" y=\"-10\" width=\"20\" "
        "height=\"20\" " + pic + "/></g>\n"
        "<g transform=\"translate(90 70) scale(-1 1)\"><image width=\"12\" height=\"12\" " + pic +
        "/><image x=\"16\" width=\"12\" height=\"12\" " + pic + "/></g>\n"
        "<g transform=\"translate(150 110) rotate(-90)\"><text x=\"0\" y=\"0\" font-size=\"12\" "
        "fill=\"black\">turned <tspan fill=\"crimson\">text</tspan></text></g>\n";
    // This drawing writes its own head, since the shared one is only 40 by 20.
    t_jsvg* d = jsvg_create_from_xmlstring(
        ("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
         "width=\"180\" height=\"120\">\n" + body + "</svg>\n").c_str());
    ASSERT_NE(d, nullptr);
    Canvas c(180, 120);
    c.paper();
    jsvg_render(d, c.g);
    c.keep("svg_showcase");
    // The first image runs from -10 to 10 about the point (40, 90), so that pixel is its centre at
    // whatever angle it is turned. White paper has full red too; the low green is what shows the
    // image.
    EXPECT_GT(c.at(40, 90).red, 0.9);
    EXPECT_LT(c.at(40, 90).green, 0.1);
    jsvg_destroy(d);
}

// One drawing that must not load, with the only line it may post.
struct Refusal {
    const char* what;
    std::string text;
    std::string line;
};

TEST(Svg, HostileDrawingsAreRefusedWithWhy)
{
    // Each group uses the one before it twice, so a14 stands for 2 to the power 14, or 16384,
    // copies of a0, though the text holds fewer than 50 elements. Its 14 levels stay below the
    // limit of 32 on nested links, so the count is what refuses it.
    std::string doubling;
    for (int i = 1; i <= 14; i++)
        doubling += "<g id=\"a" + std::to_string(i) + "\"><use xlink:href=\"#a" + std::to_string(i - 1) +
                    "\"/><use xlink:href=\"#a" + std::to_string(i - 1) + "\"/></g>";
    // 70 levels pass the limit of 64, with far too few elements to reach the limit on their
    // number.
    std::string nested;
    for (int i = 0; i < 70; i++)
        nested += "<g>";
    for (int i = 0; i < 70; i++)
        nested += "</g>";
    std::string many;
    for (int i = 0; i < 10001; i++)
        many += "<g/>";
    // Each use points at the one before, so following the last takes 40 links, past the limit of
    // 32. No link is doubled, which keeps the expanded count small and leaves the depth as the
    // reason.
    std::string chain;
    for (int i = 1; i <= 40; i++)
        chain += "<use id=\"c" + std::to_string(i) + "\" xlink:href=\"#c" + std::to_string(i - 1) + "\"/>";
    // Several cases are small in the text and large once placed. Scales of 40 and 40 multiply to
    // 1600, refused although the rectangle only reaches (4 * 40 + 5) * 40 = 6600, while a single
    // scale of 1000 gets past that check and fails on its place, 1000 * 1000000. The skew
    // multiplies a height of 100 by about 5.7 million, and the view box magnifies 100000 / 0.0001
    // times, a billion. Limits on the drawing as a whole are posted without a line number.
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
        {"a scale of a thousand over a coordinate of a million",
         svg("<g transform=\"scale(1000)\"><rect x=\"1000000\" width=\"1\" height=\"1\"/></g>\n"),
         "jsvg: placed by its transforms, it reaches past 100000000"},
        {"translations nested past the range",
         svg("<g transform=\"scale(1000)\">"
             "<g transform=\"translate(900000)\"><g transform=\"translate(900000)\">"
             "<rect width=\"1\" height=\"1\"/></g></g></g>\n"),
         "jsvg: placed by its transforms, it reaches past 100000000"},
        {"a skew close to a right angle",
         svg("<g transform=\"skewX(89.99999)\"><rect width=\"100\" height=\"100\"/></g>\n"),
         "jsvg: placed by its transforms, it reaches past 100000000"},
        {"a view box that magnifies a billion times",
         svg("<svg width=\"100000\" height=\"10\" viewBox=\"0 0 0.0001 0.0001\" "
             "preserveAspectRatio=\"none\"><rect width=\"1\" height=\"1\"/></svg>\n"),
         "jsvg: placed by its transforms, it reaches past 100000000"},
        {"a long run of large text",
         svg("<text font-size=\"5000\">" + std::string(20000, 'W') + "</text>\n"),
         "jsvg: placed by its transforms, it reaches past 100000000"},
        {"text that is not XML", "<svg><g></svg>", "jsvg: line 1: mismatched tag"},
        {"no element at all", "  ", "jsvg: line 1: no element found"},
    };
    for (const auto& k : cases) {
        // A new capture for each case keeps the lines of one drawing out of the next. Comparing
        // with a list of one also fails if a refusal posts nothing or posts twice.
        PostCapture capture;
        EXPECT_EQ(jsvg_create_from_xmlstring(k.text.c_str()), nullptr) << k.what;
        EXPECT_EQ(capture.texts(), std::vector<std::string>{k.line}) << k.what;
    }
}

TEST(Svg, ManyImagesTogetherMayNotHoldTooManyPixels)
{
    // One such image holds 8000 * 8000 = 64,000,000 pixels, under the limit of 67,108,864, and its
    // sides are under 16384. The use draws it again and brings the sum to 128,000,000, so repeated
    // images have to be counted each time. The embedded picture is a single pixel: the drawn size
    // is what counts.
    std::string body = "<image id=\"big\" width=\"8000\" height=\"8000\" xlink:href=\"" + red_png_uri(1) + "\"/>\n";
    PostCapture capture;
    EXPECT_EQ(jsvg_create_from_xmlstring(svg(body + "<use xlink:href=\"#big\"/>\n").c_str()), nullptr);
    EXPECT_EQ(capture.texts(), std::vector<std::string>{"jsvg: its images hold more than 67108864 pixels"});
}

TEST(Svg, ADrawingWithoutAnSvgRootHoldsNothingToDraw)
{
    t_jsvg* d = jsvg_create_from_xmlstring("<notsvg/>");
    // A root of another name is not an error: the text is well-formed XML, so a drawing comes
    // back, and it draws nothing.
    ASSERT_NE(d, nullptr);
    Canvas c(4, 4);
    jsvg_render(d, c.g);
    // The sizes start at 1, so that a width of 0 must have been written by the call.
    double w = 1, h = 1;
    jsvg_get_size(d, &w, &h);
    EXPECT_EQ(w, 0.);
    jsvg_destroy(d);
}

TEST(Svg, FilesAreReadAndTheSearchPathOnesKeptByName)
{
    TempTree tree;
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before it is read.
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

    // The loads below give only a name and no folder, so the folder has to be on the search path
    // first.
    path_addpath(folder, 0, 0);
    juce::Drawable* first = nullptr;
    juce::Drawable* again = nullptr;
    jsvg_load_drawable(gensym("square.svg"), &first);
    jsvg_load_drawable(gensym("square.svg"), &again);
    // Starts as a pointer that is not null, to show that a failed load sets it to null and does
    // not just leave it alone.
    juce::Drawable* missing = (juce::Drawable*)1;
    jsvg_load_drawable(gensym("nowhere.svg"), &missing);
    // Done before the assertion, which would leave the test on failure and keep the folder on the
    // search path for the tests that follow.
    path_removepath(folder);
    ASSERT_NE(first, nullptr);
    // Both loads give the very same object, so the drawable is shared by its users, and the test
    // does not delete it.
    EXPECT_EQ(first, again);
    EXPECT_EQ(missing, nullptr);
}
