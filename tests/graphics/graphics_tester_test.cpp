// graphics_tester_test.cpp: the graphics test box painted through a stand-in
// view whose context draws into an image; its thirty drawings are kept side
// by side as a contact sheet for a person to look at.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "graphics/canvas.h"
#include "kiv/atoms.h"
#include "kiv/classes.h"
#include "kiv/kernel.h"
#include "kiv/objects.h"
#include "patcher/test_patcher.h"
#include "support/post_capture.h"

extern "C" void jgraphics_tester_initclass(void);

namespace {

t_symbol* S(const char* s) { return gensym(s); }

// A view that paints into a canvas: all the box asks of it is its context.
struct t_stubview {
    t_object ob;
    t_jgraphics* g;
};

t_jgraphics* stubview_getjgraphics(t_stubview* v) { return v->g; }

t_object* stubview_new(t_jgraphics* g)
{
    static t_class* c = nullptr;
    if (!c) {
        c = class_new("g47testerview", nullptr, nullptr, sizeof(t_stubview), nullptr, 0);
        class_addmethod(c, (method)stubview_getjgraphics, "getjgraphics", A_CANT, 0);
        class_register(S("nobox"), c);
    }
    auto* v = (t_stubview*)object_alloc(c);
    v->g = g;
    return &v->ob;
}

struct TesterBox {
    TestPatcher patcher;
    t_object* box = nullptr;

    TesterBox()
    {
        // The headless start-up registers no box classes of the patcher API.
        jgraphics_tester_initclass();
        t_atom a;
        atom_setobj(&a, patcher.obj);
        box = (t_object*)object_new_typed(S("box"), S("jgraphics_tester"), 1, &a);
    }
    ~TesterBox()
    {
        if (box)
            object_free(box);
    }

    void send(const char* selector, std::initializer_list<double> values = {})
    {
        t_atom av[8];
        long ac = 0;
        for (double v : values)
            atom_setfloat(av + ac++, v);
        object_method_typed(box, S(selector), ac, av, nullptr);
    }
    void send_int(long n)
    {
        t_atom a;
        atom_setlong(&a, n);
        object_method_typed(box, S("int"), 1, &a, nullptr);
    }
    void send_linear(double x1, double y1, double x2, double y2)
    {
        t_atom av[5];
        atom_setsym(av, S("linear"));
        atom_setfloat(av + 1, x1);
        atom_setfloat(av + 2, y1);
        atom_setfloat(av + 3, x2);
        atom_setfloat(av + 4, y2);
        object_method_typed(box, S("setpattern"), 5, av, nullptr);
    }
    // Paints the box once into a fresh 128 by 128 canvas.
    // The view's context wraps the toolkit's graphics at the box's size, as
    // a box component's paint does.
    void paint(Canvas& c)
    {
        juce::Graphics gr(c.image());
        t_jgraphics* g = jgraphics_create_internal(gr, juce::AffineTransform(), 128, 128);
        t_object* view = stubview_new(g);
        object_method(box, S("paint"), view);
        object_free(view);
        jgraphics_destroy(g);
    }
};

bool near(double a, double b) { return a > b - 0.02 && a < b + 0.02; }

}  // namespace

TEST(GraphicsTester, TheThirtyDrawingsMakeAContactSheet)
{
    TesterBox t;
    ASSERT_NE(t.box, nullptr);
    Canvas sheet(6 * 128, 5 * 128);
    sheet.paper();
    for (int n = 0; n < 30; n++) {
        t.send_int(n);
        Canvas c(128, 128);
        c.paper();
        t.paint(c);
        t_rect src = {0, 0, 128, 128};
        t_rect dst = {(double)(n % 6) * 128, (double)(n / 6) * 128, 128, 128};
        jgraphics_image_surface_draw(sheet.g, c.surface, src, dst);
    }
    // Thin grey lines between the cells, so each drawing reads on its own.
    jgraphics_set_source_rgb(sheet.g, 0.6, 0.6, 0.6);
    jgraphics_set_line_width(sheet.g, 1);
    for (int i = 1; i < 6; i++) {
        jgraphics_move_to(sheet.g, i * 128 + 0.5, 0);
        jgraphics_line_to(sheet.g, i * 128 + 0.5, 640);
    }
    for (int i = 1; i < 5; i++) {
        jgraphics_move_to(sheet.g, 0, i * 128 + 0.5);
        jgraphics_line_to(sheet.g, 768, i * 128 + 0.5);
    }
    jgraphics_stroke(sheet.g);
    sheet.keep("graphics_tester_contact_sheet");
}

TEST(GraphicsTester, TheDoughnutIsGreenInOneSquareAndEmptyWhereTheyOverlap)
{
    TesterBox t;
    t.send_int(20);
    Canvas c(128, 128);
    t.paint(c);
    const t_jrgba one = c.at(10, 10);
    EXPECT_TRUE(near(one.red, 0.2) && near(one.green, 0.8) && near(one.blue, 0)) << one.green;
    EXPECT_TRUE(near(c.at(120, 120).green, 0.8));
    EXPECT_LT(c.alpha(64, 64), 0.01);
    // "int" past the table keeps the drawing.
    t.send_int(30);
    Canvas again(128, 128);
    t.paint(again);
    EXPECT_EQ(image_difference(c.image(), again.image()), 0);
}

TEST(GraphicsTester, ALinearPatternWithOneStopPaintsNothingUntilASecond)
{
    TesterBox t;
    t.send_linear(0, 0, 0, 1);
    t.send("addcolorstop", {0, 1, 0, 0});
    Canvas c(128, 128);
    t.paint(c);
    EXPECT_LT(c.alpha(64, 64), 0.01);
    t.send("addcolorstop", {1, 0, 0, 1});
    Canvas c2(128, 128);
    t.paint(c2);
    EXPECT_GT(c2.alpha(64, 64), 0.99);
    // Clearing the stops removes the gradient again.
    t.send("clearcolorstops");
    Canvas c3(128, 128);
    t.paint(c3);
    EXPECT_LT(c3.alpha(64, 64), 0.01);
}

TEST(GraphicsTester, RotatingNinetyDegreesAboutTheCentreTurnsTheDrawingAQuarter)
{
    TesterBox t;
    t.send_int(0);
    // The square's corner quarter shows its edges at x 64 and y 64: the
    // bottom edge runs left of the centre before the turn, right of it after.
    Canvas before(128, 128);
    t.paint(before);
    EXPECT_GT(before.alpha(32, 64), 0.5);
    EXPECT_LT(before.alpha(96, 64), 0.01);
    EXPECT_GT(before.alpha(64, 32), 0.5);
    t.send("rotate", {90, 64, 64});
    Canvas after(128, 128);
    t.paint(after);
    EXPECT_LT(after.alpha(32, 64), 0.01);
    EXPECT_GT(after.alpha(96, 64), 0.5);
    EXPECT_GT(after.alpha(64, 32), 0.5);
    t.send("identity");
    Canvas back(128, 128);
    t.paint(back);
    EXPECT_EQ(image_difference(before.image(), back.image()), 0);
}

TEST(GraphicsTester, TheImageDrawingSaysWhenItsPictureIsMissing)
{
    TesterBox t;
    t.send_int(8);
    PostCapture posts;
    Canvas c(128, 128);
    t.paint(c);
    bool said = false;
    for (const std::string& s : posts.texts())
        said = said || s == "can't find prototypes1.png";
    EXPECT_TRUE(said);
}
