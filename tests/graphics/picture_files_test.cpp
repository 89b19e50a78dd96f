// picture_files_test.cpp: pictures and drawings found on the search path by
// their names alone, as boxes, kinds' icons and editors ask for them.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "files/temp_tree.h"
#include "graphics/canvas.h"
#include "graphics/graphics_internal.h"
#include "kiv/kernel.h"
#include "kiv/locate.h"
#include "kiv/pathlists.h"
#include "support/post_capture.h"

namespace {

// Drawings stay cached by name for the process, so the name is this file's.
const char* const kDrawing = "picturefiles-square.svg";

// A folder on the search path for the test's time, holding the fixture
// pictures and a drawing that does not parse.
struct PictureFolder {
    PictureFolder()
    {
        copy("red.png", "red.png");
        copy("square.svg", kDrawing);
        tree.file("broken.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect");
        folder = posix_folder_id(tree.root());
        path_addpath(folder, 0, 0);
    }
    ~PictureFolder() { path_removepath(folder); }
    void copy(const char* fixture, const char* name) const
    {
        std::ifstream in(std::string(KIV_FIXTURES_DIR) + "/pictures/" + fixture, std::ios::binary);
        std::ofstream(tree.path(name), std::ios::binary) << in.rdbuf();
    }
    TempTree tree;
    short folder = 0;
};

// Where the search path finds a name of one of the listed types; 0 when not.
short locate(const char* asked, std::string* found, t_fourcc* type, const t_fourcc* types,
             short count)
{
    char name[PATH_NAME_SIZE];
    snprintf(name, sizeof name, "%s", asked);
    short path = 0;
    if (locatefile_extended(name, &path, type, types, count))
        return 0;
    *found = name;
    return path;
}

}  // namespace

TEST(PictureFiles, AnImageOnTheSearchPathIsReadByItsName)
{
    PictureFolder f;
    ASSERT_LT(f.folder, 0);
    long count = 0;
    long* imagetypes = nullptr;
    char mustfree = 0;
    jgraphics_getfiletypes(nullptr, &count, &imagetypes, &mustfree);
    std::vector<t_fourcc> types(imagetypes, imagetypes + count);
    struct Case {
        const char* asked;
        bool typed;  // asked with the image types
    } cases[] = {{"red.png", false}, {"red.png", true}, {"red", true}};
    for (const auto& c : cases) {
        std::string found;
        t_fourcc type = 0;
        short path = locate(c.asked, &found, &type, c.typed ? types.data() : nullptr,
                            c.typed ? (short)types.size() : 0);
        ASSERT_EQ(path, f.folder) << c.asked;
        EXPECT_EQ(found, "red.png") << c.asked;
        EXPECT_EQ(type, KIV_FOURCC('P', 'N', 'G', ' ')) << c.asked;
        t_jsurface* s = jgraphics_image_surface_create_referenced(found.c_str(), path);
        ASSERT_NE(s, nullptr) << c.asked;
        EXPECT_EQ(jgraphics_image_surface_get_width(s), 2);
        t_jrgba p = {0, 0, 0, 0};
        jgraphics_image_surface_get_pixel(s, 1, 1, &p);
        EXPECT_EQ(p.red, 1.);
        EXPECT_EQ(p.green, 0.);
        jgraphics_surface_destroy(s);
    }
    std::string found;
    t_fourcc type = 0;
    EXPECT_EQ(locate("blue.png", &found, &type, types.data(), (short)types.size()), 0);
    // A drawing is not found as an image.
    const t_fourcc png = KIV_FOURCC('P', 'N', 'G', ' ');
    EXPECT_EQ(locate("picturefiles-square", &found, &type, &png, 1), 0);
}

TEST(PictureFiles, ADrawingOnTheSearchPathIsLoadedByItsName)
{
    PictureFolder f;
    juce::Drawable* drawing = nullptr;
    jsvg_load_drawable(gensym(kDrawing), &drawing);
    ASSERT_NE(drawing, nullptr);
    EXPECT_EQ(drawing->getDrawableBounds().getRight(), 10.f);
    Canvas c(10, 10);
    drawing->draw(*context_graphics(c.g), 1.f);
    EXPECT_EQ(c.at(5, 5).red, 1.);
    EXPECT_EQ(c.at(5, 5).green, 0.);

    // An image, a drawing that does not parse and a missing one give nothing.
    for (const char* name : {"red.png", "broken.svg", "nowhere.svg"}) {
        PostCapture quiet;
        juce::Drawable* none = drawing;
        jsvg_load_drawable(gensym(name), &none);
        EXPECT_EQ(none, nullptr) << name;
    }
}
