// box_fonts_test.cpp: box fonts, colours and justification: face names,
// the colour palette and refused colours, old patchers' font sizes, the
// text field's justification bits and widths kept on a font change.

#include <cmath>

#include <gtest/gtest.h>

#include "kiv/kernel.h"
#include "kiv/atoms.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/object_attributes.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "kiv/textfield.h"
#include "patcher/box_internal.h"
#include "patcher/patcher_internal.h"
#include "patcher/test_patcher.h"

namespace {

// Gives direct access to the box fields, so a test can check what was stored without going through
// a getter. The object passed must be a box.
t_jbox* B(t_object* o) { return reinterpret_cast<t_jbox*>(o); }

TEST(BoxFonts, FaceFromNamesAndNumbers)
{
    TestPatcher p;
    t_object* b = p.box("obj-1", "+ 1", 10, 10);
    struct Case {
        const char* name;  // null: the number
        long number;
        long face;
    } cases[] = {
        {"bold", 0, 1}, {"italic", 0, 2}, {"bold italic", 0, 3}, {"oblique", 0, 0},
        {nullptr, 2, 2}, {nullptr, 3, 3},
    };
    for (const Case& c : cases) {
        // Puts the face back to 1 before each case, so "oblique", which names no known face, has
        // to write 0 and cannot pass on a leftover value.
        object_attr_setlong(b, gensym("fontface"), 1);
        t_atom a;
        if (c.name)
            atom_setsym(&a, gensym(c.name));
        else
            atom_setlong(&a, c.number);
        object_attr_setvalueof(b, gensym("fontface"), 1, &a);
        EXPECT_EQ(B(b)->fontface, c.face) << (c.name ? c.name : "number");
    }
    // Other atoms are ignored.
    t_atom f;
    // Accepting the float would give face 2; the 3 left by the last case shows that it was
    // ignored.
    atom_setfloat(&f, 2.0);
    object_attr_setvalueof(b, gensym("fontface"), 1, &f);
    EXPECT_EQ(B(b)->fontface, 3);
}

TEST(BoxFonts, ColourFromThePaletteOrComponents)
{
    TestPatcher p;
    t_object* b = p.box("obj-1", "+ 1", 10, 10);
    // Sends up to four values, the size of av, as integers or as floats. A single integer is taken
    // as a palette index, several floats as colour components.
    auto set = [&](std::initializer_list<double> v, bool whole = true) {
        t_atom av[4];
        long n = 0;
        for (double d : v) {
            if (whole)
                atom_setlong(av + n++, (t_atom_long)d);
            else
                atom_setfloat(av + n++, d);
        }
        return jbox_attrsetcolor(B(b), nullptr, n, av);
    };
    // The index counts from 0 here, so 5 is the colour that set_jrgba_from_boxcolor_index gives
    // for 6.
    EXPECT_EQ(set({5}), 0);
    EXPECT_DOUBLE_EQ(B(b)->color.red, 1);
    EXPECT_DOUBLE_EQ(B(b)->color.green, 227 / 255.);
    EXPECT_DOUBLE_EQ(B(b)->color.blue, 23 / 255.);
    EXPECT_DOUBLE_EQ(B(b)->color.alpha, 1);
    // Valid indexes run from 0 to 15. Setting 5 first makes the colour non-white, so a sum of 3,
    // white, can only come from the outside index.
    for (double outside : {16.0, -1.0}) {
        set({5});
        set({outside});
        EXPECT_EQ(B(b)->color.red + B(b)->color.green + B(b)->color.blue, 3) << outside;
    }
    EXPECT_EQ(set({0.1, 0.2, 0.3}, false), 0);
    EXPECT_DOUBLE_EQ(B(b)->color.blue, 0.3);
    EXPECT_DOUBLE_EQ(B(b)->color.alpha, 1);
    // Two components are neither an index nor a colour. The call fails and red keeps the 0.1 set
    // before.
    EXPECT_EQ(set({0.5, 0.6}, false), -1);
    EXPECT_DOUBLE_EQ(B(b)->color.red, 0.1);
    EXPECT_EQ(set({0.4, 0.5, 0.6, 0.7}, false), 0);
    EXPECT_DOUBLE_EQ(B(b)->color.alpha, 0.7);
}

TEST(BoxFonts, OldTextSizesAreScaledByTheFontRatio)
{
    TestPatcher p;
    t_object* b = p.box("obj-1", "+ 1", 10, 10);
    object_attr_setfloat(b, gensym("fontsize"), 12);
    EXPECT_DOUBLE_EQ(B(b)->fontsize, 12);
    // Version 0 marks the patcher as an old one, and from here the same request for 12 is
    // converted.
    p->fileversion = 0;
    object_attr_setfloat(b, gensym("fontsize"), 12);
    t_jfont* f = jfont_create(B(b)->fontname->name, 0, 0, 12);
    ASSERT_TRUE(f);
    double ratio = jfont_get_heighttocharheightratio(f);
    jfont_destroy(f);
    // 12 times 1.3333 is 16, which is then divided by the font's own height ratio; a ratio of
    // 1.25, for instance, would store 12.8.
    EXPECT_NEAR(B(b)->fontsize, 12 * 1.333333333333 / ratio, 1e-9);
}

TEST(BoxFonts, JustificationReachesTheTextFieldAsLayoutBits)
{
    TestPatcher p;
    t_object* b = p.box("obj-1", "+ 1", 10, 10);
    ASSERT_TRUE(B(b)->textfield);
    struct {
        // A value outside the known ones, such as 7, is stored as 0 and gets the same bits as 0.
        // The field's bits are not the box's numbers: 1 becomes 36.
        long value, stored, bits;
    } cases[] = {{2, 2, 2}, {1, 1, 36}, {0, 0, 1}, {7, 0, 1}};
    for (auto& c : cases) {
        jbox_settextjustification(B(b), c.value);
        EXPECT_EQ(B(b)->textjustification, c.stored);
        EXPECT_EQ(textfield_get_justification(B(b)->textfield), c.bits);
    }
}

TEST(BoxFonts, DoublingTheSizeKeepsOneLineAndWidens)
{
    TestPatcher p;
    t_object* b = p.box("obj-1", "metro 100", 10, 10);
    object_attr_setfloat(b, gensym("fontsize"), 12);
    double before = B(b)->patching_rect.width;
    long lines = 0;
    double ratio = 0;
    jbox_measuretext(B(b), gensym("patching_rect"), &lines, &ratio);
    ASSERT_EQ(lines, 1);
    // Setting the size must also refit the width. With the old width kept, text twice as large
    // could wrap onto a second line.
    object_attr_setfloat(b, gensym("fontsize"), 24);
    long after_lines = 0;
    jbox_measuretext(B(b), gensym("patching_rect"), &after_lines, &ratio);
    EXPECT_EQ(after_lines, 1);
    // The width need not double exactly, so the test asks only for more than half as much again.
    EXPECT_GT(B(b)->patching_rect.width, before * 1.5);
}

}  // namespace
