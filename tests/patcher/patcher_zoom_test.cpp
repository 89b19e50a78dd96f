// patcher_zoom_test.cpp: scaling box geometry and fonts, zoom and
// presentation with and without views, the inspector's hooks, and a
// picture of a scaled patcher in presentation.

#include <cstring>

#include <gtest/gtest.h>

#include "kiv/kernel.h"
#include "kiv/jbox.h"
#include "kiv/jpatchline.h"
#include "kiv/object_attributes.h"
#include "patcher/paint_view.h"
#include "patcher/patchline_internal.h"
#include "patcher/patcher_zoom.h"
#include "patcher/test_patcher.h"

namespace {

// Checks, on a small test patcher, how scaling, font scaling, zoom and presentation mode act on
// its boxes and on the views linked to it. place and rect write and read a box's two rectangles,
// so the scaling tests can compare numbers before and after a call. The tests with linked views
// change the patcher or the views and then read the views' own fields. The last test draws boxes
// and cords into two views, one for each mode, and joins the pictures into one PNG.
void place(t_object* box, t_symbol* which, double x, double y, double w, double h)
{
    t_atom r[4];
    double v[4] = {x, y, w, h};
    for (int i = 0; i < 4; i++)
        atom_setfloat(r + i, v[i]);
    object_attr_setvalueof(box, which, 4, r);
}

// Only the exact name "patching_rect" selects the patching rectangle; every other name reads the
// presentation one.
t_rect rect(t_object* box, const char* which)
{
    t_rect r = {0, 0, 0, 0};
    if (!strcmp(which, "patching_rect"))
        jbox_get_patching_rect(box, &r);
    else
        jbox_get_presentation_rect(box, &r);
    return r;
}

// The scale is a level, not a step: a call brings the rectangles to that multiple of their
// unscaled size. From x = 10, scale 2 gives 20, a second 2 leaves 20, and 20 is held to 10, which
// gives 100.
TEST(PatcherZoom, ScaleIsHeldToOneToTenAndMovesBothRectangles)
{
    TestPatcher p;
    t_object* b = p.box("obj-1", "+ 1", 0, 0);
    place(b, gensym("patching_rect"), 10, 20, 40, 22);
    place(b, gensym("presentation_rect"), 5, 6, 40, 22);
    jpatcher_scale(p.obj, 0.5);
    EXPECT_EQ(rect(b, "patching_rect").x, 10) << "0.5 acts as 1";
    jpatcher_scale(p.obj, 2);
    EXPECT_EQ(rect(b, "patching_rect").x, 20);
    EXPECT_EQ(rect(b, "patching_rect").width, 80);
    EXPECT_EQ(rect(b, "presentation_rect").y, 12);
    jpatcher_scale(p.obj, 2);
    EXPECT_EQ(rect(b, "patching_rect").x, 20) << "the second time changes nothing";
    jpatcher_scale(p.obj, 20);
    EXPECT_EQ(p->scale, 10);
    EXPECT_EQ(rect(b, "patching_rect").x, 100);
}

// The factor applies to the unscaled size, not to the last result: 10 becomes 15 at 1.5 and then
// 30 at 3, where compounding would give 45.
TEST(PatcherZoom, FontScaleMultipliesSizes)
{
    TestPatcher p;
    t_object* b = p.box("obj-1", "+ 1", 0, 0);
    object_attr_setfloat(b, gensym("fontsize"), 10);
    jpatcher_scalefonts(p.obj, 1.5);
    EXPECT_DOUBLE_EQ(reinterpret_cast<t_jbox*>(b)->fontsize, 15);
    jpatcher_scalefonts(p.obj, 3);
    EXPECT_DOUBLE_EQ(reinterpret_cast<t_jbox*>(b)->fontsize, 30);
}

TEST(PatcherZoom, ZoomAndPresentationWaitForTheFirstView)
{
    TestPatcher p;
    // 7 reads back as 1, so the attribute holds a flag and not the number it was given.
    object_attr_setlong(p.obj, gensym("presentation"), 7);
    EXPECT_EQ(object_attr_getlong(p.obj, gensym("presentation")), 1);
    // With no view linked yet, the patcher itself has to hold the zoom factor.
    jpatcher_setzoomfactor(p.obj, 1.5);
    EXPECT_EQ(p->zoomfactor, 1.5);
    t_paintview* a = paintview_new(p.obj, 0, 0);
    t_paintview* b = paintview_new(p.obj, 0, 0);
    jpatcher_linkview(p.obj, &a->ob);
    jpatcher_linkview(p.obj, &b->ob);
    // Once views are linked, the answer comes from the first of them, so the 1 stored above is no
    // longer what is read.
    EXPECT_EQ(jpatcher_getpresentation(p.obj), 0) << "the first view's mode";
    // The setter reaches both linked views, not just the one the getter reads.
    jpatcher_setpresentation(p.obj, 1);
    EXPECT_EQ(a->presentation, 1);
    EXPECT_EQ(b->presentation, 1);
    object_attr_setfloat(p.obj, gensym("zoomfactor"), 2);
    EXPECT_EQ(a->zoomfactor, 2);
    EXPECT_EQ(b->zoomfactor, 2);
    // Without atoms there is no value to take: the setter returns -1 and the view keeps its 2.
    EXPECT_EQ(jpatcher_attrsetzoomfactor(reinterpret_cast<t_jpatcher*>(p.obj), nullptr, 0, nullptr),
              -1);
    EXPECT_EQ(a->zoomfactor, 2);
    // Unlinked before being freed, so that the patcher is not left holding a link to a dead view.
    jpatcher_unlinkview(p.obj, &a->ob);
    jpatcher_unlinkview(p.obj, &b->ob);
    object_free(a);
    object_free(b);
}

// The windows ask with four separate doubles and symbol pointers; each
// variable sits between guards that a hook writing a wider form would touch.
TEST(PatcherZoom, InspectorHooksWriteOnlyTheVariablesTheyAreGiven)
{
    TestPatcher p;
    // value and after are four doubles in a row, as many as a whole t_rect holds. A hook that
    // wrote a rectangle through the first pointer would overwrite the -7s in after, and before
    // catches a write that starts too early.
    struct Guarded {
        double before = -7;
        double value = 0;
        double after[3] = {-7, -7, -7};
    } x, y, w, h;
    object_method(p.obj, gensym("inspector_rect"), &x.value, &y.value, &w.value, &h.value);
    for (const Guarded* g : {&x, &y, &w, &h}) {
        EXPECT_EQ(g->before, -7);
        for (double a : g->after)
            EXPECT_EQ(a, -7);
    }
    EXPECT_EQ(x.value, 100);
    EXPECT_EQ(y.value, 100);
    EXPECT_EQ(w.value, 560);
    EXPECT_EQ(h.value, 500);
    t_jrgba c = {0, 0, 0, 0};
    object_method(p.obj, gensym("inspector_color"), &c);
    EXPECT_DOUBLE_EQ(c.green, 237 / 255.);
    struct GuardedSym {
        t_symbol* value = gensym("");
        t_symbol* after[4] = {nullptr, nullptr, nullptr, nullptr};
    } id, title;
    object_method(p.obj, gensym("inspector_toolbarid"), &id.value);
    EXPECT_EQ(id.value, gensym("patcherinspector"));
    object_method(p.obj, gensym("inspector_title"), &title.value);
    // Stops the test on a null symbol, because the next line reads its name.
    ASSERT_TRUE(title.value);
    EXPECT_TRUE(strstr(title.value->name, "inspector")) << title.value->name;
    for (const GuardedSym* g : {&id, &title})
        for (t_symbol* a : g->after)
            EXPECT_EQ(a, nullptr);
}

TEST(PatcherZoom, SelectionTintsOnlyUnlockedViewsOfTheOtherMode)
{
    TestPatcher p;
    t_object* box = p.box("obj-1", "+ 1", 0, 0);
    t_paintview* views[4];
    for (auto& v : views) {
        v = paintview_new(p.obj, 0, 0);
        jpatcher_linkview(p.obj, &v->ob);
    }
    views[1]->presentation = 1;  // takes the tint
    views[2]->presentation = 1;
    views[2]->locked = 1;        // locked: no tint
    views[3]->presentation = 0;  // the same mode: no tint
    t_atom a;
    atom_setobj(&a, box);
    // The selection belongs to views[0]; its box is what the other three views may or may not
    // tint.
    paintview_selection(views[0]).push_back(a);
    t_linklist* pairs = jpatcher_checktinge(p.obj, &views[0]->ob, 4, 0, 1);
    ASSERT_TRUE(pairs);
    // The single tint, one box in one view, accounts for two entries in the list.
    EXPECT_EQ(linklist_getsize(pairs), 2);
    EXPECT_EQ(views[1]->tinged, 1);
    EXPECT_EQ(views[2]->tinged, -1);
    EXPECT_EQ(views[3]->tinged, -1);
    jpatcher_fadetinges(pairs);
    EXPECT_EQ(views[1]->faded, 1);
    // Nothing selected: nothing tinted and no list.
    paintview_selection(views[0]).clear();
    EXPECT_EQ(jpatcher_checktinge(p.obj, &views[0]->ob, 4, 0, 1), nullptr);
    for (auto& v : views) {
        jpatcher_unlinkview(p.obj, &v->ob);
        object_free(v);
    }
}

// Asks the box for its rectangle in the given view, so the same call draws it at its patching
// place in one view and at its presentation place in another.
void draw_box(t_jgraphics* g, t_object* box, t_object* view)
{
    t_rect r;
    jbox_get_rect_for_view(box, view, &r);
    jgraphics_set_source_rgba(g, 0.95, 0.95, 0.95, 1);
    jgraphics_rectangle(g, r.x, r.y, r.width, r.height);
    jgraphics_fill(g);
    jgraphics_set_source_rgba(g, 0.3, 0.3, 0.3, 1);
    jgraphics_set_line_width(g, 1);
    jgraphics_rectangle(g, r.x + 0.5, r.y + 0.5, r.width - 1, r.height - 1);
    jgraphics_stroke(g);
}

// The same three boxes, scaled by 1.5, drawn in patching mode with their
// cords and in presentation mode (cords are not shown there), side by side.
TEST(PatcherZoom, ScaledPatcherInPatchingAndPresentation)
{
    TestPatcher p;
    t_object* a = p.box("obj-1", "+ 1", 0, 0);
    t_object* b = p.box("obj-2", "+ 1", 0, 0);
    t_object* c = p.box("obj-3", "+ 1", 0, 0);
    place(a, gensym("patching_rect"), 20, 20, 60, 22);
    place(b, gensym("patching_rect"), 120, 100, 60, 22);
    place(c, gensym("patching_rect"), 20, 160, 60, 22);
    for (t_object* box : {a, b, c})
        object_attr_setlong(box, gensym("presentation"), 1);
    place(a, gensym("presentation_rect"), 10, 10, 60, 22);
    place(b, gensym("presentation_rect"), 10, 40, 60, 22);
    place(c, gensym("presentation_rect"), 10, 70, 60, 22);
    t_object* l1 = p.line("obj-1", 0, "obj-2", 0);
    t_object* l2 = p.line("obj-2", 0, "obj-3", 1);
    // The widest reach in patching mode is b's right edge, (120 + 60) * 1.5 = 270, which still
    // fits a view 300 wide.
    jpatcher_scale(p.obj, 1.5);
    EXPECT_EQ(rect(b, "presentation_rect").y, 60);
    paintview_setcurved(1);
    t_paintview* patching = paintview_new(p.obj, 300, 300);
    t_paintview* shown = paintview_new(p.obj, 300, 300);
    // Set before any drawing, because draw_box asks for each rectangle by view.
    shown->presentation = 1;
    for (t_object* box : {a, b, c}) {
        draw_box(patching->g, box, &patching->ob);
        draw_box(shown->g, box, &shown->ob);
    }
    jpatchline_paint(reinterpret_cast<t_jpatchline*>(l1), &patching->ob, 0, 0);
    jpatchline_paint(reinterpret_cast<t_jpatchline*>(l2), &patching->ob, 1, 0);
    // Two pictures 300 wide with 10 between them: the second starts at 310, and the bar from 304
    // to 306 lies in the gap.
    t_paintview* both = paintview_new(p.obj, 610, 300);
    jgraphics_image_surface_draw(both->g, patching->surface, t_rect{0, 0, 300, 300},
                                 t_rect{0, 0, 300, 300});
    jgraphics_set_source_rgba(both->g, 0.6, 0.6, 0.6, 1);
    jgraphics_rectangle(both->g, 304, 0, 2, 300);
    jgraphics_fill(both->g);
    jgraphics_image_surface_draw(both->g, shown->surface, t_rect{0, 0, 300, 300},
                                 t_rect{310, 0, 300, 300});
    EXPECT_EQ(paintview_writepng(both, "patcher_scaled_presentation.png"), 0);
    // Presentation boxes sit at their scaled presentation places.
    t_jrgba px;
    // The corner of b at (10, 40) is scaled to (15, 60). Four pixels further in lies its 0.95
    // fill, while bare white would read 1.
    jgraphics_image_surface_get_pixel(shown->surface, 15 + 4, 60 + 4, &px);
    EXPECT_LT(px.red, 0.99);
    object_free(patching);
    object_free(shown);
    object_free(both);
}

}  // namespace
