// textfield_paint_test.cpp: a box's text painted through a view's context:
// a long text keeps the layout it was painted with, and is laid out again
// whenever what the layout was made from changes.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "kiv/attr_access.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/juce_interop.h"
#include "kiv/symbols.h"
#include "graphics/graphics_internal.h"
#include "patcher/textfield_internal.h"
#include "view/patcherview.h"
#include "view/view_fixture.h"

namespace {

// Paints one text field off screen and compares the pictures pixel by pixel, to tell whether a
// kept layout still fits the field. One helper paints with whatever layout the field holds;
// another sets that layout aside, paints with a new one and puts the old one back. The test makes
// its changes one after another on the same box, so a case starts from the state the one before it
// left.
t_symbol* S(const char* s) { return gensym(s); }

// The field painted by itself, as its component paints it, into an image.
juce::Image painted(t_textfield* tf, t_object* view)
{
    // Cleared on creation, so pixels the field leaves alone are equal in two pictures.
    juce::Image image(juce::Image::ARGB, 300, 200, true);
    juce::Graphics gr(image);
    t_jgraphics* g = jgraphics_create_internal(gr, juce::AffineTransform(), 300, 200);
    // The view points at this context for the length of the paint and is reset before the context
    // is destroyed, so it never keeps a dangling pointer.
    patcherview_set_jgraphics(view, g);
    textfield_paint(tf, view);
    patcherview_set_jgraphics(view, nullptr);
    jgraphics_destroy(g);
    return image;
}

bool same(const juce::Image& a, const juce::Image& b)
{
    // The size is taken from the first image alone, so both must be equally large; here both come
    // out of painted().
    for (int y = 0; y < a.getHeight(); y++)
        for (int x = 0; x < a.getWidth(); x++)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

// What the field paints when it keeps no layout: the layout made afresh.
juce::Image painted_afresh(t_textfield* tf, t_object* view)
{
    // The kept layout is moved out, not freed, so the caller's survives. What the paint stores in
    // its place belongs to this function, which frees the layout and the font before the record
    // that points to them.
    textfield_painted* kept = tf->painted;
    tf->painted = nullptr;
    juce::Image image = painted(tf, view);
    if (tf->painted) {
        jtextlayout_destroy(tf->painted->layout);
        jfont_destroy(tf->painted->font);
        delete tf->painted;
    }
    tf->painted = kept;
    return image;
}

struct Change {
    const char* what;
    std::function<void(t_object* box, t_textfield* tf)> make;
};

TEST(TextfieldPaint, ALongTextIsLaidOutAgainWhenWhatItIsMadeFromChanges)
{
    viewtest_setup();
    ViewPatcher p;
    std::string text;
    // Numbered words make the text differ along its whole length. The size is past what the field
    // needs to keep a layout, which the check on tf->painted below confirms.
    for (int i = 0; text.size() < 6000; i++)
        text += "word" + std::to_string(i) + " ";
    t_dictionary* d = viewtest_boxdict("comment", "obj-1", 0, 0, 280, 180);
    dictionary_appendstring(d, S("text"), text.c_str());
    t_object* box = viewtest_makebox(p.obj, d);
    ASSERT_NE(box, nullptr);
    auto* tf = reinterpret_cast<t_textfield*>(jbox_get_textfield(box));
    ASSERT_NE(tf, nullptr);
    t_object* view = p.view();
    ASSERT_NE(view, nullptr);

    juce::Image before = painted(tf, view);
    ASSERT_NE(tf->painted, nullptr);
    EXPECT_TRUE(same(painted(tf, view), before));
    const Change changes[] = {
        {"the text changed in place",
         [](t_object*, t_textfield* f) {
             // The bytes are overwritten in the field's own buffer without a terminator: "word0
             // word1" becomes "CHANGEDord1". Pointer and length stay the same, so the characters
             // alone tell of the change.
             char* t = nullptr;
             textfield_gettextptr(f, &t, nullptr);
             std::memcpy(t, "CHANGED", 7);
         }},
        {"a narrower box",
         [](t_object* b, t_textfield*) {
             t_rect r = {0, 0, 150, 180};
             jbox_set_patching_rect(b, &r);
         }},
        {"a larger font", [](t_object* b, t_textfield*) { object_attr_setfloat(b, S("fontsize"), 17.); }},
        {"no word wrap", [](t_object*, t_textfield* f) { f->wordwrap = 0; }},
        {"centred", [](t_object*, t_textfield* f) { f->justification = 2; }},
    };
    for (const Change& c : changes) {
        // Painting just before the change leaves a layout made for the old state, which is what
        // the next paint must not reuse.
        const juce::Image earlier = painted(tf, view);
        c.make(box, tf);
        const juce::Image now = painted(tf, view);
        EXPECT_FALSE(same(now, earlier)) << c.what;
        // A different picture could still be a wrong one, so it must also equal a painting that
        // had no kept layout to start from.
        EXPECT_TRUE(same(now, painted_afresh(tf, view))) << c.what;
    }
    object_free(view);
}

}  // namespace
