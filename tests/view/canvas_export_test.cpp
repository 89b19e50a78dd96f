// canvas_export_test.cpp: the editing grid's tile, pictures of a view and of
// one box, and PNG export with its resolution, all leaving the view as it
// was.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/juce_interop.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "support/post_capture.h"
#include "view/canvas_export.h"
#include "view/view_fixture.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

// Width, height and pixels per metre of a PNG file; zeros when unreadable.
struct PngInfo {
    long width = 0, height = 0, ppm = 0;
};

// Reads four bytes, highest first, the way PNG stores numbers: 00 00 01 90 gives 400. The top byte
// is widened to long before the shift, so with a 64-bit long a value of 0x80 or more does not run
// into the sign bit.
long be32(const unsigned char* p) { return (long)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

PngInfo png_info(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> d((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
    PngInfo info;
    // Walks the chunks after the 8-byte signature: 4 bytes of length, 4 of type, the body, then a
    // 4-byte checksum, hence the steps of 12 plus the length. A missing file gives no bytes and
    // the loop does not start; a chunk running past the end stops it, and what was read so far is
    // returned.
    for (size_t i = 8; i + 8 <= d.size();) {
        long len = be32(&d[i]);
        std::string type(d.begin() + (long)i + 4, d.begin() + (long)i + 8);
        if (i + 12 + (size_t)len > d.size())
            break;
        const unsigned char* body = &d[i + 8];
        if (type == "IHDR") {
            info.width = be32(body);
            info.height = be32(body + 4);
        } else if (type == "pHYs") {
            info.ppm = be32(body);
        }
        i += 12 + (size_t)len;
    }
    return info;
}

std::string temp_png(const char* name)
{
    return juce::File(::testing::TempDir())
        .getChildFile(juce::String("kiv-canvas-export-") + name + ".png")
        .getFullPathName()
        .toStdString();
}

void save_png(const juce::Image& image, const std::string& name)
{
    juce::File pictures(KIV_WINDOW_PICTURES);
    pictures.createDirectory();
    juce::File file = pictures.getChildFile(name);
    file.deleteFile();
    juce::FileOutputStream out(file);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream(image, out);
}

struct CanvasExport : ::testing::Test {
    void SetUp() override { viewtest_setup(); }
    void TearDown() override
    {
        if (view)
            object_free(view);
        patcherview_test_startunlocked(0);
    }
    // Called by the tests and not by SetUp, so that boxes and patcher attributes can be set before
    // the view is made. The unlocked start applies to this one view and is turned off again at
    // once.
    void make_view(bool unlocked = false)
    {
        patcherview_test_startunlocked(unlocked ? 1 : 0);
        view = p.view("");
        patcherview_test_startunlocked(0);
    }
    PatcherComponent* canvas() { return rec(view)->canvas; }
    // What every picture must leave as it was.
    struct State {
        double zoom;
        juce::Point<int> position;
        int selected;
        // Zoom is compared exactly: a picture has to put the old value back, not one computed
        // close to it. Of the selection the number of boxes is compared, not which ones.
        bool operator==(const State& o) const
        {
            return zoom == o.zoom && position == o.position && selected == o.selected;
        }
    };
    State state()
    {
        return {canvas()->getZoomFactor(), canvas()->getViewport()->getViewPosition(),
                canvas()->boxSelection.getNumSelected()};
    }
    ViewPatcher p;
    t_object* view = nullptr;
};

TEST_F(CanvasExport, TheGridTileIsAWholeNumberOfCellsNear512Pixels)
{
    make_view(true);
    t_atom g[2];
    atom_setfloat(g, 15);
    atom_setfloat(g + 1, 15);
    object_attr_setvalueof(p.obj, S("gridsize"), 2, g);
    PatcherContentComponent* content = canvas()->getContent();
    // Cells of 15 are 15 pixels at zoom 1, and 34 of them make 510, the multiple nearest 512. At
    // zoom 1.5 a cell is 22.5 pixels; 23 make 517.5, which needs an image of 518 and leaves 0.5
    // over as the remainder.
    struct Case {
        double zoom;
        int tile;
        double remainder;
    } cases[] = {{1.0, 510, 0.0}, {1.5, 518, 0.5}};
    for (const Case& c : cases) {
        canvas()->ZoomTo(c.zoom);
        content->makeGridBrushImageCurrent();
        EXPECT_EQ(content->gridImage.getWidth(), c.tile) << c.zoom;
        EXPECT_EQ(content->gridImage.getHeight(), c.tile) << c.zoom;
        EXPECT_DOUBLE_EQ(content->gridRemainderX, c.remainder) << c.zoom;
    }
    // The same spacing again keeps the tile it has.
    const juce::Image::BitmapData before(content->gridImage, juce::Image::BitmapData::readOnly);
    content->makeGridBrushImageCurrent();
    const juce::Image::BitmapData after(content->gridImage, juce::Image::BitmapData::readOnly);
    // Compares the addresses of the pixels, so a tile drawn anew would fail even if it looked the
    // same.
    EXPECT_EQ(before.data, after.data);
}

TEST_F(CanvasExport, EditingShowsTheOpeningAreaFramedAndTheRestShaded)
{
    t_atom r[4];
    atom_setfloat(r, 0);
    atom_setfloat(r + 1, 0);
    atom_setfloat(r + 2, 200);
    atom_setfloat(r + 3, 150);
    object_attr_setvalueof(p.obj, S("openrect"), 4, r);
    p.box("a", 40, 40, 60, 30, juce::Colours::red);
    make_view(true);
    object_attr_setlong(view, S("grid"), 1);
    juce::Image image = render(view);
    save_png(image, "canvas-editing-openrect.png");
    t_jrgba e{1, 1, 1, 1};
    jpatcher_get_editing_bgcolor(p.obj, &e);
    juce::Colour editing = juce_color_from_jrgba(&e);
    // The opening area is 200 by 150: 7, 7 lies inside it, 307, 203 outside it, and 200, 75 and
    // 100, 150 on its right and bottom edges, where the frame is drawn.
    EXPECT_EQ(image.getPixelAt(7, 7), editing);
    EXPECT_EQ(image.getPixelAt(307, 203), editing.contrasting(0.05f));
    EXPECT_EQ(image.getPixelAt(200, 75), editing.contrasting(0.7f));
    EXPECT_EQ(image.getPixelAt(100, 150), editing.contrasting(0.7f));
    // The grid's lines run through the origin on its spacing.
    double gx = 0, gy = 0;
    jpatcher_get_gridsize(p.obj, &gx, &gy);
    ASSERT_GT(gx, 3);
    EXPECT_LT(image.getPixelAt((int)gx, 7).getBrightness(), editing.getBrightness());
    EXPECT_EQ(image.getPixelAt((int)gx + 2, 7), editing);

    // Shown in presentation, the opening area is not the one shown: no frame.
    object_attr_setlong(view, S("presentation"), 1);
    juce::Image shown = render(view);
    save_png(shown, "canvas-editing-presentation.png");
    EXPECT_NE(shown.getPixelAt(200, 75), editing.contrasting(0.7f));
}

TEST_F(CanvasExport, ALockedCanvasIsThePatchersColour)
{
    t_atom c[4];
    atom_setfloat(c, 0.9);
    atom_setfloat(c + 1, 0.8);
    atom_setfloat(c + 2, 0.7);
    atom_setfloat(c + 3, 1);
    object_attr_setvalueof(p.obj, S("bgcolor"), 4, c);
    p.box("a", 40, 40, 60, 30, juce::Colours::red);
    make_view();
    juce::Image image = render(view);
    save_png(image, "canvas-locked.png");
    t_jrgba bg{0.9, 0.8, 0.7, 1};
    // A point away from the box, which covers 40 to 100 by 40 to 70, then one inside it. Locked,
    // the background is the set colour without shading.
    EXPECT_EQ(image.getPixelAt(300, 200), juce_color_from_jrgba(&bg));
    EXPECT_EQ(image.getPixelAt(60, 50), juce::Colours::red);
}

TEST_F(CanvasExport, PicturesAreTheContentsSizeAndLeaveTheViewAsItWas)
{
    t_object* a = p.box("a", 50, 50, 100, 60, juce::Colours::red);
    p.box("far", 700, 500, 40, 40, juce::Colours::blue);
    make_view();
    canvas()->boxSelection.addToSelection(canvas()->boxComponentFromBox(a));
    // A scroll position and a selection are set first, because a view still at its defaults could
    // not show that a picture had reset them. The far box makes the content large enough to
    // scroll.
    canvas()->getViewport()->setPatcherViewPosition(30, 20, 0);
    State before = state();

    auto* whole = (t_jsurface*)object_method(view, S("getimage"), nullptr);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_width(whole), canvas()->getContent()->getWidth());
    EXPECT_EQ(jgraphics_image_surface_get_height(whole), canvas()->getContent()->getHeight());
    jgraphics_surface_destroy(whole);
    EXPECT_TRUE(state() == before);

    t_rect r{50, 50, 100, 60};
    t_jsurface* zoomed = patcherview_getzoomedimage(rec(view), &r, 2.0);
    ASSERT_NE(zoomed, nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_width(zoomed), 200);
    EXPECT_EQ(jgraphics_image_surface_get_height(zoomed), 120);
    jgraphics_surface_destroy(zoomed);
    EXPECT_TRUE(state() == before);

    auto* boxpic = (t_jsurface*)object_method(view, S("getboximage"), a, &r);
    ASSERT_NE(boxpic, nullptr);
    // The rectangle is 100 units wide and the picture 400 pixels: four pixels a unit here, where
    // the call above asked for two.
    EXPECT_EQ(jgraphics_image_surface_get_width(boxpic), 400);
    jgraphics_surface_destroy(boxpic);
    EXPECT_TRUE(state() == before);
}

TEST_F(CanvasExport, ABoxTheViewDoesNotShowHasNoPicture)
{
    p.box("a", 50, 50, 100, 60, juce::Colours::red);
    ViewPatcher other;
    t_object* stranger = other.box("s", 10, 10, 20, 20, juce::Colours::green);
    make_view();
    t_rect r{10, 10, 20, 20};
    // The box belongs to another patcher, so this canvas has no component for it. The call answers
    // null and leaves the zoom at 1.
    EXPECT_EQ(object_method(view, S("getboximage"), stranger, &r), nullptr);
    EXPECT_EQ(canvas()->getZoomFactor(), 1.0);
}

TEST_F(CanvasExport, ExportRecordsItsResolutionAndRendersAtWholeZooms)
{
    p.box("a", 50, 50, 100, 60, juce::Colours::red);
    make_view();
    State before = state();
    // 72 dpi is zoom 1, so 144 doubles and 216 triples the 100 pixels; 0 and 50 are treated as 72.
    // Pixels per metre are dpi / 0.0254, rounded: 144 gives 5669.3, written as 5669, and 72 gives
    // 2834.6, written as 2835.
    struct Case {
        long dpi;
        long width;  // of the 100-unit-wide box rectangle
        long ppm;    // pixels per metre of the dpi written
    } cases[] = {{144, 200, 5669}, {72, 100, 2835}, {0, 100, 2835}, {50, 100, 2835},
                 {216, 300, 8504}};
    for (const Case& c : cases) {
        std::string file = temp_png(("dpi" + std::to_string(c.dpi)).c_str());
        // A file from an earlier run could pass for a fresh export; with it gone, a failed export
        // reads as zeros.
        std::remove(file.c_str());
        t_rect r{50, 50, 100, 60};
        patcherview_doexportimage(view, gensym(file.c_str()), c.dpi, &r);
        PngInfo info = png_info(file);
        EXPECT_EQ(info.width, c.width) << c.dpi;
        EXPECT_EQ(info.ppm, c.ppm) << c.dpi;
        EXPECT_TRUE(state() == before) << c.dpi;
        std::remove(file.c_str());
    }
}

TEST_F(CanvasExport, AnEmptyPatcherOrAnUnwritableFileIsReported)
{
    make_view();
    std::string file = temp_png("empty");
    std::remove(file.c_str());
    {
        // Has a scope of its own, so this capture ends before the next one starts and the second
        // message is counted alone.
        PostCapture capture;
        patcherview_doexportimage(view, gensym(file.c_str()), 72, nullptr);
        EXPECT_EQ(capture.texts(),
                  (std::vector<std::string>{"export image: nothing to do since patcher is empty"}));
    }
    EXPECT_FALSE(juce::File(file).exists());

    p.box("a", 50, 50, 100, 60, juce::Colours::red);
    PostCapture capture;
    patcherview_doexportimage(view, gensym("/no/such/folder/kiv-export.png"), 72, nullptr);
    EXPECT_EQ(capture.lines().size(), 1u);
}

}  // namespace
