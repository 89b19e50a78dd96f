// box_layers_test.cpp: offscreen box layers: drawn once until invalidated,
// remade for a new zoom (capped at 4), painted scaled, and invalidated in
// every view of the patcher.

#include <gtest/gtest.h>

#include "kiv/kernel.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatchline.h"
#include "patcher/box_layers.h"
#include "patcher/paint_view.h"
#include "patcher/test_patcher.h"

namespace {

t_jbox* B(t_object* o) { return reinterpret_cast<t_jbox*>(o); }

void place(t_object* box, double x, double y, double w, double h)
{
    t_rect r = {x, y, w, h};
    jbox_set_patching_rect(box, &r);
}

// Members are built before the constructor body runs, so p is ready when the box is made in it.
// The box is 40 by 20, the size the width checks rely on. Each test builds one of these, so
// boxlayer_initclass has to stand repeated calls.
struct LayerFixture {
    LayerFixture()
    {
        boxlayer_initclass();
        box = p.box("obj-1", "+ 1", 0, 0);
        place(box, 10, 10, 40, 20);
    }
    TestPatcher p;
    t_object* box = nullptr;
    t_symbol* name = gensym("face");
};

// Gives 0 both when the view has no such layer and when the layer has no surface.
int surface_width(t_paintview* v, t_object* box, t_symbol* name)
{
    t_boxlayer* l = jbox_get_layer(B(box), &v->ob, name);
    return l && l->surface ? jgraphics_image_surface_get_width(l->surface) : 0;
}

TEST(BoxLayers, DrawnOnceUntilInvalidated)
{
    LayerFixture f;
    t_paintview* v = paintview_new(f.p.obj, 10, 10);
    // A width and height of 0 ask for the box's own size.
    t_jgraphics* g = jbox_start_layer(f.box, &v->ob, f.name, 0, 0);
    ASSERT_TRUE(g);
    EXPECT_EQ(jbox_end_layer(f.box, &v->ob, f.name), 0);
    EXPECT_EQ(surface_width(v, f.box, f.name), 40) << "the box's own width";
    // Null here means that the cached drawing still holds, so a caller skips its drawing code and
    // only paints the layer.
    EXPECT_EQ(jbox_start_layer(f.box, &v->ob, f.name, 0, 0), nullptr);
    EXPECT_EQ(jbox_end_layer(f.box, &v->ob, f.name), -1) << "no context is open";
    jbox_invalidate_layer(f.box, &v->ob, f.name);
    EXPECT_TRUE(jbox_start_layer(f.box, &v->ob, f.name, 0, 0));
    jbox_end_layer(f.box, &v->ob, f.name);
    object_free(v);
}

TEST(BoxLayers, ZoomRemakesTheSurfaceUpToFourTimes)
{
    LayerFixture f;
    t_paintview* v = paintview_new(f.p.obj, 10, 10);
    struct {
        double zoom;
        // The width is 40 times the zoom, with the zoom held at 4: zoom 8 gives 160, not 320.
        int width;
    } steps[] = {{1, 40}, {2, 80}, {8, 160}};
    for (auto& s : steps) {
        v->zoomfactor = s.zoom;
        // Nothing is invalidated between steps, so the change of zoom alone must open a new
        // context.
        EXPECT_TRUE(jbox_start_layer(f.box, &v->ob, f.name, 0, 0)) << s.zoom;
        jbox_end_layer(f.box, &v->ob, f.name);
        EXPECT_EQ(surface_width(v, f.box, f.name), s.width) << s.zoom;
    }
    // Same size and zoom again: the cache stands.
    EXPECT_EQ(jbox_start_layer(f.box, &v->ob, f.name, 0, 0), nullptr);
    object_free(v);
}

TEST(BoxLayers, LessThanAPixelMakesNoSurface)
{
    LayerFixture f;
    t_paintview* v = paintview_new(f.p.obj, 10, 10);
    // A width of 0.5 is under one pixel, so no context opens, and painting the layer afterwards
    // fails as well.
    EXPECT_EQ(jbox_start_layer(f.box, &v->ob, f.name, 0.5, 10), nullptr);
    EXPECT_EQ(jbox_paint_layer(f.box, &v->ob, f.name, 0, 0), -1);
    EXPECT_EQ(jbox_start_layer(nullptr, &v->ob, f.name, 10, 10), nullptr);
    object_free(v);
}

TEST(BoxLayers, InvalidatingWithoutAViewReachesEveryView)
{
    LayerFixture f;
    t_paintview* a = paintview_new(f.p.obj, 10, 10);
    t_paintview* b = paintview_new(f.p.obj, 10, 10);
    a->nextview = &b->ob;
    jpatcher_linkview(f.p.obj, &a->ob);
    jpatcher_linkview(f.p.obj, &b->ob);
    for (t_paintview* v : {a, b}) {
        ASSERT_TRUE(jbox_start_layer(f.box, &v->ob, f.name, 0, 0));
        jbox_end_layer(f.box, &v->ob, f.name);
    }
    // A null view stands for every view of the patcher, and a null name for every layer of the
    // box.
    jbox_invalidate_layer(f.box, nullptr, nullptr);
    for (t_paintview* v : {a, b})
        EXPECT_TRUE(jbox_start_layer(f.box, &v->ob, f.name, 0, 0));
    // The contexts opened just above are still open, so the removal has to cope with a layer in
    // the middle of being drawn.
    jbox_remove_layer(f.box, nullptr, f.name);
    EXPECT_TRUE(b->layers->empty());
    // The views are unlinked before they are freed, so the patcher is not left holding pointers to
    // them.
    jpatcher_unlinkview(f.p.obj, &a->ob);
    jpatcher_unlinkview(f.p.obj, &b->ob);
    object_free(a);
    object_free(b);
}

// A layer drawn at zoom 1, 2 and 8 and painted into views of that zoom: at
// 8 the surface stays at 4 times and is scaled up.
TEST(BoxLayers, PaintedLayersAtZoomOneTwoAndEight)
{
    LayerFixture f;
    place(f.box, 0, 0, 30, 16);
    const double zooms[] = {1, 2, 8};
    // The pictures are 30, 60 and 240 wide with four gaps of 10, which makes 370. The height is
    // 128 plus 10 above and below.
    t_paintview* picture = paintview_new(f.p.obj, 240 + 60 + 30 + 40, 16 * 8 + 20);
    double x = 10;
    for (double z : zooms) {
        t_paintview* v = paintview_new(f.p.obj, (int)(30 * z), (int)(16 * z), z);
        t_jgraphics* g = jbox_start_layer(f.box, &v->ob, f.name, 0, 0);
        ASSERT_TRUE(g);
        jgraphics_set_source_rgba(g, 0.2, 0.5, 0.9, 1);
        // Drawing uses box units at every zoom; the layer's context does the scaling.
        jgraphics_rectangle_rounded(g, 1, 1, 28, 14, 6, 6);
        jgraphics_fill(g);
        jgraphics_set_source_rgba(g, 1, 1, 1, 1);
        jgraphics_set_line_width(g, 3);
        jgraphics_move_to(g, 5, 8);
        jgraphics_line_to(g, 25, 8);
        jgraphics_stroke(g);
        jbox_end_layer(f.box, &v->ob, f.name);
        // At zoom 8 the surface is 120 wide, 30 times 4, and is stretched to twice that to fill
        // the 240 of the view.
        EXPECT_EQ(jbox_paint_layer(f.box, &v->ob, f.name, 0, 0), 0);
        // The middle of the white bar is white at every zoom.
        t_jrgba c;
        // The bar is 3 thick around y = 8, so it covers 6.5 to 9.5. At zoom 8 the pixel read is
        // 120, 64. Red is 0.2 in the blue fill and 1 in the bar, so 0.8 separates them.
        jgraphics_image_surface_get_pixel(v->surface, (int)(15 * z), (int)(8 * z), &c);
        EXPECT_GT(c.red, 0.8) << z;
        // Copy the view's picture beside the others.
        jgraphics_image_surface_draw(picture->g, v->surface, t_rect{0, 0, 30 * z, 16 * z},
                                     t_rect{x, 10, 30 * z, 16 * z});
        // The left edges fall at 10, 50 and 120.
        x += 30 * z + 10;
        object_free(v);
    }
    EXPECT_EQ(paintview_writepng(picture, "layers_zoom_1_2_8.png"), 0);
    object_free(picture);
}

}  // namespace
