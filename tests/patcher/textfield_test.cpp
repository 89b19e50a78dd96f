// textfield_test.cpp: the text field on its own, owned by a small stand-in
// box that has the font attributes the field measures with.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "kiv/kernel.h"
#include "kiv/attr_access.h"
#include "kiv/attributes.h"
#include "kiv/jgraphics.h"
#include "kiv/string_object.h"
#include "kiv/textfield.h"
#include "patcher/textfield_internal.h"
#include "support/post_capture.h"

namespace {

// An owner with a 10-point Arial, a "locked" flag so it can also play a
// view, and a count of the "textchanged" announcements it hears.
struct Owner {
    // The header must stay the first member, because the same pointer serves as a t_object and as
    // an Owner.
    t_object ob;
    t_symbol* fontname;
    double fontsize;
    char fontface;
    char locked;
    double rect[4];
    // SetUp does not assign this, so the counts the tests expect rest on object_alloc handing out
    // cleared memory.
    long textchanged;
};

t_class* owner_class()
{
    // The function static builds and registers the class on the first call; later calls return the
    // same pointer.
    static t_class* c = [] {
        // The unary plus turns the captureless lambda into a plain function pointer that can be
        // cast to method. Its call back into owner_class() works because it runs when an object is
        // made, after the static is set; during the static's own initialisation it would be
        // undefined.
        t_class* k = class_new("tf_test_owner", (method) + [](t_symbol*, long, t_atom*) -> void* {
            return object_alloc(owner_class());
        }, nullptr, sizeof(Owner), nullptr, A_GIMME, 0);
        // The scalar attributes have no getter or setter, so access by name goes straight to the
        // member at the offset. A test can thus assign owner->locked and the field finds the new
        // value.
        class_addattr(k, attr_offset_new("fontname", gensym("symbol"), 0, nullptr, nullptr,
                                         offsetof(Owner, fontname)));
        class_addattr(k, attr_offset_new("fontsize", gensym("float64"), 0, nullptr, nullptr,
                                         offsetof(Owner, fontsize)));
        class_addattr(k, attr_offset_new("fontface", gensym("char"), 0, nullptr, nullptr,
                                         offsetof(Owner, fontface)));
        class_addattr(k, attr_offset_new("locked", gensym("char"), 0, nullptr, nullptr,
                                         offsetof(Owner, locked)));
        class_addattr(k, attr_offset_array_new("patching_rect", gensym("float64"), 4, 0, nullptr,
                                               nullptr, 0, offsetof(Owner, rect)));
        class_addmethod(k, (method) + [](Owner* o) { o->textchanged++; }, "textchanged",
                        A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// The width of a text in the owner's font, and the font's em; lines are 10
// high. The field rounds each up, after taking off a ten-thousandth.
double text_width(const char* text)
{
    // Name and size must match what SetUp gives the owner. Measuring here instead of writing
    // widths down keeps the expectations right whatever font the platform supplies for Arial.
    t_jfont* f = jfont_create("Arial", 0, 0, 10);
    double w = 0., h = 0.;
    jfont_text_measure(f, text, &w, &h);
    jfont_destroy(f);
    return w;
}

double em_width()
{
    t_jfont* f = jfont_create("Arial", 0, 0, 10);
    double w = 0., h = 0.;
    jfont_get_em_dimensions(f, &w, &h);
    jfont_destroy(f);
    return w;
}

// The small allowance keeps a width that is whole but for rounding noise from gaining a unit:
// 40.00005 gives 40, while 40.2 gives 41.
double up(double v) { return std::ceil(v - 0.0001); }

class TextField : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner = (Owner*)object_alloc(owner_class());
        owner->fontname = gensym("Arial");
        owner->fontsize = 10.;
        t_atom a;
        // The owner is the field's one required creation argument and must exist before the field.
        atom_setobj(&a, owner);
        tf = (t_textfield*)object_new_typed(gensym("nobox"), gensym("textfield"), 1, &a);
        // A fatal failure here skips the test body, but TearDown still runs, hence its null check.
        ASSERT_NE(tf, nullptr);
    }
    void TearDown() override
    {
        // The field refers to its owner, so it is freed first.
        if (tf)
            object_free(tf);
        object_free(owner);
    }

    struct Layout {
        double width, height;
        long lines;
        double minwidth, minheight;
    };
    Layout layout(double width, double height = 0.)
    {
        // The width and height go in as the space offered and are overwritten with the measured
        // size.
        Layout l{width, height, 0, 0., 0.};
        // EXPECT rather than ASSERT, because the ASSERT macros need a function that returns void.
        EXPECT_EQ(textfield_getlayoutinfo(tf, 1, &l.width, &l.height, &l.lines, &l.minwidth,
                                          &l.minheight),
                  0);
        return l;
    }

    Owner* owner = nullptr;
    t_textfield* tf = nullptr;
};

TEST_F(TextField, StartsWithTheDocumentedValues)
{
    EXPECT_STREQ(tf->text, "");
    EXPECT_EQ(tf->capacity, 31);
    EXPECT_EQ(textfield_get_owner((t_object*)tf), (t_object*)owner);
    double l, t, r, b;
    ASSERT_EQ(textfield_get_textmargins((t_object*)tf, &l, &t, &r, &b), 0);
    // The order is left, top, right, bottom. The layout tests below add the sums: 4 + 4 = 8 to
    // widths and 3 + 3 = 6 to heights.
    EXPECT_EQ((std::vector<double>{l, t, r, b}), (std::vector<double>{4., 3., 4., 3.}));
    t_jrgba c;
    ASSERT_EQ(textfield_get_textcolor((t_object*)tf, &c), 0);
    EXPECT_EQ((std::vector<double>{c.red, c.green, c.blue, c.alpha}),
              (std::vector<double>{0., 0., 0., 1.}));
    EXPECT_EQ(textfield_get_wordwrap((t_object*)tf), 1);
    EXPECT_EQ(textfield_get_editonclick((t_object*)tf), 1);
    EXPECT_EQ(textfield_get_selectallonedit((t_object*)tf), 1);
    EXPECT_EQ(textfield_get_wantsreturn((t_object*)tf), 1);
    EXPECT_EQ(textfield_get_justification((t_object*)tf), 1);
    EXPECT_EQ(textfield_get_emptytext((t_object*)tf), gensym(""));
    // The owner, the edit view and readiness are the field's own business.
    EXPECT_NE(object_attr_setobj(tf, gensym("owner"), nullptr), 0);
    // The refused write must also leave the old owner in place, not just return an error.
    EXPECT_EQ(textfield_get_owner((t_object*)tf), (t_object*)owner);
    object_attr_setchar(tf, gensym("ready"), 1);
    // Writing the attribute by name has no effect; the tests that need a ready field call
    // textfield_setready.
    EXPECT_EQ(tf->ready, 0);
}

TEST(TextFieldNew, RefusesAMissingOwnerAndTakesTextFromADictionary)
{
    // The capture must exist before the failing call, or the posted message would be missed.
    PostCapture capture;
    t_atom n;
    // A number stands where the owner object belongs, so creation answers null and posts one
    // message.
    atom_setlong(&n, 3);
    EXPECT_EQ(object_new_typed(gensym("nobox"), gensym("textfield"), 1, &n), nullptr);
    EXPECT_EQ(capture.texts(),
              (std::vector<std::string>{"textfield_new: first parameter needs to be the owner."}));

    t_object* owner = (t_object*)object_alloc(owner_class());
    t_dictionary* d = dictionary_new();
    dictionary_appendstring(d, gensym("text"), "metro 100");
    t_atom av[2];
    atom_setobj(av, owner);
    atom_setobj(av + 1, d);
    // The dictionary is an optional second argument; the fixture makes its field with the owner
    // alone.
    auto* tf = (t_textfield*)object_new_typed(gensym("nobox"), gensym("textfield"), 2, av);
    ASSERT_NE(tf, nullptr);
    EXPECT_STREQ(textfield_getptr(tf), "metro 100");
    object_free(tf);
    object_free(d);
    object_free(owner);
}

TEST_F(TextField, SettingTheSameTextAnnouncesNothing)
{
    // Without this the count would stay 0, since changes made before readiness are silent.
    textfield_setready((t_object*)tf, 1);
    EXPECT_EQ(object_method(tf, gensym("settext"), "abc"), nullptr);
    EXPECT_EQ(owner->textchanged, 1);
    textfield_settext(tf, "abc");
    // The count stays at 1 because the text is compared with the one held; "abd" then differs in
    // one letter and raises it to 2.
    EXPECT_EQ(owner->textchanged, 1);
    textfield_settext(tf, "abd");
    EXPECT_EQ(owner->textchanged, 2);
    EXPECT_EQ(textfield_settext(tf, nullptr), -1);
    EXPECT_EQ(textfield_settext(nullptr, "x"), -1);
}

TEST_F(TextField, ChangesBeforeReadyAreNotAnnounced)
{
    // The fixture never marks the field ready, so neither the set nor the append reaches the
    // owner.
    textfield_settext(tf, "abc");
    textfield_appendtext(tf, "d");
    EXPECT_EQ(owner->textchanged, 0);
}

TEST_F(TextField, ALongTextGrowsTheBufferToExactlyItsLength)
{
    // 40 characters exceed the initial capacity of 31, which forces the buffer to grow.
    std::string text(40, 'x');
    ASSERT_EQ(textfield_settext(tf, text.c_str()), 0);
    char* ptr = nullptr;
    long capacity = 0;
    ASSERT_EQ(textfield_gettextptr(tf, &ptr, &capacity), 0);
    // Capacity counts characters without the terminator, so 40 characters give 40.
    EXPECT_EQ(capacity, 40);
    EXPECT_EQ(ptr, text);
    // A shorter text reuses the buffer.
    textfield_settext(tf, "short");
    textfield_gettextptr(tf, &ptr, &capacity);
    EXPECT_EQ(capacity, 40);
    EXPECT_STREQ(ptr, "short");
    EXPECT_EQ(textfield_gettextptr(tf, nullptr, &capacity), -1);
}

TEST_F(TextField, AppendAndPrependGrowTheBuffer)
{
    textfield_settext(tf, "middle");
    // The 6 characters of "middle" fit in 31, but these 34 more make 40 and force growth. The
    // prepend then brings the text to 46 and must shift what is there.
    ASSERT_EQ(textfield_appendtext(tf, " and a rather long end of the text"), 0);
    ASSERT_EQ(textfield_prependtext(tf, "start "), 0);
    EXPECT_STREQ(textfield_getptr(tf), "start middle and a rather long end of the text");
    // Just the lower bound is checked, so growing by more than needed is allowed here.
    EXPECT_GE(tf->capacity, (long)strlen(tf->text));
}

TEST_F(TextField, ResizingTheBufferKeepsATerminatedText)
{
    textfield_settext(tf, "abcdefgh");
    // Shrinking below the text's length cuts it: of 8 characters the first 4 stay, and the
    // terminator has room beyond the capacity of 4.
    ASSERT_EQ(textfield_resizetextbuffer(tf, 4), 0);
    EXPECT_EQ(tf->capacity, 4);
    EXPECT_STREQ(tf->text, "abcd");
    EXPECT_EQ(textfield_resizetextbuffer(nullptr, 4), -1);
}

TEST_F(TextField, TheEditViewMarksEditing)
{
    // The owner plays the view. The isediting attribute follows whether an edit view is set, so
    // passing null ends editing.
    textfield_seteditview(tf, &owner->ob);
    EXPECT_EQ(tf->editview, &owner->ob);
    EXPECT_EQ(object_attr_getchar(tf, gensym("isediting")), 1);
    textfield_seteditview(tf, nullptr);
    EXPECT_EQ(object_attr_getchar(tf, gensym("isediting")), 0);
}

TEST_F(TextField, WithoutWordWrapALongLineSetsTheWidth)
{
    textfield_settext(tf, "one two three four");
    textfield_set_wordwrap((t_object*)tf, 0);
    Layout l = layout(50.);
    // The 50 offered does not limit the width: without wrapping, the result is the rounded text
    // width plus the 8 of the side margins.
    EXPECT_EQ(l.width, up(text_width("one two three four")) + 8);
    EXPECT_EQ(l.lines, 1);
    EXPECT_EQ(l.height, 10 + 6);
    // The minimum width leaves room for one em between the margins, whatever the text.
    EXPECT_EQ(l.minwidth, up(em_width()) + 8);
    EXPECT_EQ(l.minheight, 10 + 6);
}

TEST_F(TextField, WithWordWrapTheTextWrapsAtTheWidthLessTheMargins)
{
    textfield_settext(tf, "one two three four");
    // Less the margins, "one two" fits and "three four" does not.
    const double wrap = (text_width("one two") + text_width("three four")) / 2.;
    // The midpoint separates the two pairs only if "one two" is the narrower, so this premise is
    // checked before the layout.
    ASSERT_LT(text_width("one two"), text_width("three four"));
    // The field takes the margins off the offered width, so their 8 is added to leave exactly wrap
    // for the text.
    Layout l = layout(wrap + 8.);
    EXPECT_EQ(l.lines, 3);  // "one two", "three", "four"
    // Measured with its blanks, the first line is the widest.
    EXPECT_EQ(l.width, up(text_width("one two ")) + 8);
    EXPECT_EQ(l.height, 3 * 10 + 6);
}

TEST_F(TextField, ANewlineCountsAnExtraLineOnlyInAnEditor)
{
    textfield_settext(tf, "abc\n");
    EXPECT_EQ(layout(200.).lines, 1);
    textfield_seteditview(tf, &owner->ob);
    // Text and width are unchanged, so without this the layout measured before editing could be
    // answered again.
    textfield_clearlayoutcache(tf);
    EXPECT_EQ(layout(200.).lines, 2);
}

TEST_F(TextField, LayoutIsCachedUntilTheTextPointerIsTaken)
{
    textfield_settext(tf, "abc");
    layout(100.);
    // The cached font serves as the sign of a stored layout; its pointer is compared, never
    // followed.
    struct _jfont* cached = tf->cache_font;
    ASSERT_NE(cached, nullptr);
    layout(100.);
    EXPECT_EQ(tf->cache_font, cached) << "the second layout measured again";
    layout(80.);
    EXPECT_NE(tf->cache_font, cached) << "another wrap width must measure again";
    textfield_getptr(tf);
    // Taking the text pointer drops the stored layout, so the next call measures again although
    // the width is still 80.
    EXPECT_EQ(tf->cache_font, nullptr);
    EXPECT_EQ(layout(80.).width, up(text_width("abc")) + 8);
}

TEST_F(TextField, TheFrozenTextIsMeasuredAndEditedWhenLonger)
{
    // The attribute is added to this one owner and not to its class, so owners in other tests do
    // not have it.
    t_object* attr = attribute_new("frozen_text", gensym("object"), 0, nullptr, nullptr);
    ASSERT_EQ(object_addattr(owner, attr), 0);
    t_string* frozen = string_new("+ #1 #2");
    object_attr_setobj(owner, gensym("frozen_text"), (t_object*)frozen);
    textfield_settext(tf, "+ 5 6");  // shorter than "+ #1 #2"
    textfield_set_wordwrap((t_object*)tf, 0);
    // The frozen text has 7 characters against 5 in the current one, so it sets the width.
    EXPECT_EQ(layout(10.).width, up(text_width("+ #1 #2")) + 8);

    // An unlocked view edits the text as written; a locked one shows the values.
    owner->locked = 0;
    EXPECT_STREQ(textfield_getptr_forview(tf, &owner->ob), "+ #1 #2");
    owner->locked = 1;
    EXPECT_STREQ(textfield_getptr_forview(tf, &owner->ob), "+ 5 6");
    // No view at all counts like a locked one and gives the values.
    EXPECT_STREQ(textfield_getptr_forview(tf, nullptr), "+ 5 6");
    // The attribute goes before the string is freed, so the owner is not left holding a dead
    // object.
    object_deleteattr(owner, gensym("frozen_text"));
    object_free(frozen);
}

TEST_F(TextField, AttributeChangesAfterReadyNeedAPatcher)
{
    PostCapture capture;
    textfield_settext(tf, "abc");
    // This fills the cache, so that its loss below shows the effect of the change.
    layout(100.);
    // Before the box is ready a change only drops the cache.
    textfield_set_wordwrap((t_object*)tf, 0);
    EXPECT_EQ(tf->cache_font, nullptr);
    EXPECT_TRUE(capture.texts().empty());

    textfield_setready((t_object*)tf, 1);
    textfield_set_underline((t_object*)tf, 1);
    EXPECT_EQ(capture.texts(), (std::vector<std::string>{"textfield_notify: no patcher."}));
}

TEST_F(TextField, AccessorsPassNumbersThroughSinglePrecision)
{
    ASSERT_EQ(textfield_set_textmargins((t_object*)tf, 1.1, 2., 3., 4.), 0);
    double l = 0.;
    textfield_get_textmargins((t_object*)tf, &l, nullptr, nullptr, nullptr);
    // 1.1 has no exact binary form, so the value stored as a float reads back as 1.1f. The null
    // pointers in the call skip the margins not wanted.
    EXPECT_EQ(l, (double)1.1f);
    EXPECT_EQ(textfield_set_textmargins(nullptr, 1., 2., 3., 4.), -1);

    // 1 and 0.5 are exact in single precision, so these can be compared without a cast.
    t_jrgba red = {1., 0., 0., 0.5};
    ASSERT_EQ(textfield_set_textcolor((t_object*)tf, &red), 0);
    t_jrgba got;
    textfield_get_textcolor((t_object*)tf, &got);
    EXPECT_EQ(got.red, 1.);
    EXPECT_EQ(got.alpha, 0.5);
    EXPECT_EQ(textfield_get_bgcolor((t_object*)tf, &got), -1) << "the field has no bgcolor";

    textfield_set_emptytext((t_object*)tf, gensym("type here"));
    EXPECT_EQ(textfield_get_emptytext((t_object*)tf), gensym("type here"));
    // The cast to char keeps the low byte, so 0x124 arrives as 0x24.
    textfield_set_justification((t_object*)tf, (char)0x124);
    EXPECT_EQ(textfield_get_justification((t_object*)tf), 0x24);
}

TEST_F(TextField, AppendsItsTextToADictionary)
{
    textfield_settext(tf, "pack 0 0");
    t_dictionary* d = dictionary_new();
    ASSERT_EQ(object_method(tf, gensym("appendtodictionary"), d), nullptr);
    const char* text = nullptr;
    ASSERT_EQ(dictionary_getstring(d, gensym("text"), &text), 0);
    // The text is compared before the dictionary it was read from is freed.
    EXPECT_STREQ(text, "pack 0 0");
    object_free(d);
}

}  // namespace
