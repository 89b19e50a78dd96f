// box_component_test.cpp: a box's text field child, the box component's
// text settings, cursor, annotation and hint delay, and the view's file
// drags answered by its owner.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/classes.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/juce_interop.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "kiv/textfield.h"
#include "patcher/textfield_internal.h"
#include "support/clue_text.h"
#include "tools/clue.h"
#include "view/textfield_component.h"
#include "view/textfield_editor.h"
#include "view/view_fixture.h"
#include "windows/window_fixture.h"

namespace {

t_symbol* S(const char* s) { return gensym(s); }

struct BoxComponents : ::testing::Test {
    void SetUp() override
    {
        viewtest_setup();
        viewtest_log().clear();
    }
    void TearDown() override { patcherview_test_startunlocked(0); }
    ViewPatcher p;
};

BoxComponent* component(t_object* view, t_object* box)
{
    return rec(view)->canvas->boxComponentFromBox(box);
}

int dark_pixels(const juce::Image& image, juce::Rectangle<int> r)
{
    int dark = 0;
    for (int y = r.getY(); y < r.getBottom(); y++)
        for (int x = r.getX(); x < r.getRight(); x++)
            dark += image.getPixelAt(x, y).getBrightness() < 0.5f;
    return dark;
}

TEST_F(BoxComponents, TheTextFieldSitsInsideTheMarginsAtEveryZoom)
{
    t_object* b = make_box_text(p.obj, "obj-1", "pack 0 0", 20, 20);
    t_object* plain = p.box("a", 200, 20, 40, 40, juce::Colours::red);
    t_object* v = p.view();
    EXPECT_EQ(component(v, plain)->getTextfieldComponent(), nullptr);
    BoxComponent* bc = component(v, b);
    TextfieldComponent* tf = bc->getTextfieldComponent();
    ASSERT_NE(tf, nullptr);
    EXPECT_EQ(tf->getParentComponent(), bc);
    EXPECT_EQ(tf->textfield(), jbox_get_textfield(b));

    textfield_set_textmargins(tf->textfield(), 4, 2, 6, 1);
    object_method(v, S("boxnotify"), S("textmargins"), b);
    struct Case {
        double zoom;
    };
    for (Case c : {Case{1}, Case{2}}) {
        rec(v)->canvas->ZoomTo(c.zoom);
        int z = (int)c.zoom;
        SCOPED_TRACE(c.zoom);
        // The box component's own margin of 3, then the text margins.
        EXPECT_EQ(tf->getBounds(),
                  juce::Rectangle<int>((3 + 4) * z, (3 + 2) * z, bc->getWidth() - (6 + 10) * z,
                                       bc->getHeight() - (6 + 3) * z));
    }
    object_free(v);
}

TEST_F(BoxComponents, ABoxWhoseTextIsBeingEditedIsTheEditBoxAndCannotBeSelected)
{
    t_object* b = make_box_text(p.obj, "obj-1", "pack 0 0", 20, 20);
    t_object* v = p.view();
    BoxComponent* bc = component(v, b);
    t_object* tf = jbox_get_textfield(b);
    EXPECT_TRUE(bc->canSelect());
    EXPECT_EQ(object_attr_getobj(v, S("editbox")), nullptr);
    // Nothing selected and nothing edited: the patcher takes the font.
    EXPECT_EQ(object_attr_getobj(v, S("fonttarget")), p.obj);
    juce::Rectangle<int> text(30, 24, 45, 10);
    EXPECT_GT(dark_pixels(render(v), text), 10);
    // The first paint fitted the box to its text; its component takes that
    // size from the message loop, as between two paints of a window, which
    // paints it anew.
    ASSERT_TRUE(pump_until([&] { return !bc->boundsPending(); }));

    textfield_seteditview((t_textfield*)tf, v);
    EXPECT_FALSE(bc->canSelect());
    EXPECT_EQ(object_attr_getobj(v, S("editbox")), b);
    EXPECT_EQ(object_attr_getobj(v, S("fonttarget")), b);
    // The editor shows the text while it edits; the field paints none.
    EXPECT_EQ(dark_pixels(render(v), text), 0);

    textfield_seteditview((t_textfield*)tf, nullptr);
    long n = -1;
    t_atom* a = nullptr;
    ASSERT_EQ(object_attr_getvalueof(v, S("editbox"), &n, &a), 0);
    EXPECT_EQ(n, 0);
    if (a)
        sysmem_freeptr(a);
    EXPECT_TRUE(bc->canSelect());
    object_free(v);
}

// Box texts come from files and need not be UTF-8. The toolkit would copy
// such text past the end of the string it makes (the sanitizer build sees
// it); the editor shows each byte that begins no character as U+FFFD.
TEST_F(BoxComponents, TheEditorShowsBytesThatAreNotUtf8AsReplacementCharacters)
{
    struct Case {
        const char* id;
        const char* bytes;
        const char* shown;
    };
    const Case cases[] = {
        {"obj-1", "pack \x80 and a longer tail", "pack \xEF\xBF\xBD and a longer tail"},
        {"obj-2", "pack caf\xE9 cr\xE8me", "pack caf\xEF\xBF\xBD cr\xEF\xBF\xBD" "me"},
        {"obj-3", "pack \xC0\xAF \xED\xA0\x80 \xF5",
         "pack \xEF\xBF\xBD\xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
         " \xEF\xBF\xBD"},
    };
    std::vector<t_object*> boxes;
    for (const Case& c : cases)
        boxes.push_back(make_box_text(p.obj, c.id, c.bytes, 20, 20 + 40 * (double)boxes.size()));
    t_object* v = p.view();
    for (size_t i = 0; i < boxes.size(); i++) {
        SCOPED_TRACE(cases[i].id);
        TextfieldComponent* tf = component(v, boxes[i])->getTextfieldComponent();
        ASSERT_NE(tf, nullptr);
        tf->beginEdit(nullptr);
        ASSERT_NE(tf->getEditor(), nullptr);
        EXPECT_EQ(tf->getEditor()->getText().toStdString(), cases[i].shown);
        // Text put in by a message goes the same way.
        tf->insertText(cases[(i + 1) % boxes.size()].bytes);
        EXPECT_EQ(tf->getEditor()->getText().toStdString(), cases[(i + 1) % boxes.size()].shown);
        tf->endEdit();
    }
    object_free(v);
}

TEST_F(BoxComponents, NotificationsThatChangeNothingLeaveThePictureAlone)
{
    make_box_text(p.obj, "obj-1", "pack 0 0", 20, 20);
    t_object* b = p.box("a", 200, 20, 40, 40, juce::Colours::red);
    t_object* v = p.view();
    juce::Image before = render(v);
    object_method(v, S("boxnotify"), S("fontchanged"), b);
    object_method(v, S("patchernotify"), S("rect"), p.obj);
    juce::Image after = render(v);
    ASSERT_EQ(before.getBounds(), after.getBounds());
    int differ = 0;
    for (int y = 0; y < before.getHeight(); y++)
        for (int x = 0; x < before.getWidth(); x++)
            differ += before.getPixelAt(x, y) != after.getPixelAt(x, y);
    EXPECT_EQ(differ, 0);
    object_free(v);
}

TEST_F(BoxComponents, AHintWaitsAsLongAsItsObjectAsks)
{
    t_object* b = make_box_text(p.obj, "obj-1", "pack 0 0", 20, 20);
    t_object* t = p.box("a", 200, 20, 40, 40, juce::Colours::red);
    t_object* v = p.view();
    EXPECT_EQ(component(v, t)->getDelayBeforeTipAppears(), kViewtestHintDelay);
    EXPECT_EQ(component(v, b)->getDelayBeforeTipAppears(), 0);
    // The tooltip window waits the box's time, or its own where none is given.
    EXPECT_EQ(patcherview_tooltipdelay(component(v, t)), kViewtestHintDelay);
    EXPECT_EQ(patcherview_tooltipdelay(component(v, b)), 700);
    EXPECT_EQ(patcherview_tooltipdelay(rec(v)->canvas), 700);
    object_free(v);
}

TEST_F(BoxComponents, TheObjectsCursorShowsOnlyWhileTheObjectHasTheMouse)
{
    t_object* b = p.box("a", 20, 20, 100, 60, juce::Colours::red);
    t_object* locked = p.view();
    BoxComponent* bc = component(locked, b);
    bc->setMouseCursor(juce::MouseCursor::CrosshairCursor);
    EXPECT_EQ(bc->getMouseCursor(), juce::MouseCursor(juce::MouseCursor::CrosshairCursor));
    object_free(locked);

    patcherview_test_startunlocked(1);
    t_object* v = p.view();
    bc = component(v, b);
    bc->setMouseCursor(juce::MouseCursor::CrosshairCursor);
    // Editing: the arrow, unless a gesture belongs to the object.
    EXPECT_EQ(bc->getMouseCursor(), juce::MouseCursor(juce::MouseCursor::NormalCursor));
    rec(v)->unlockedinteraction = 1;
    EXPECT_EQ(bc->getMouseCursor(), juce::MouseCursor(juce::MouseCursor::CrosshairCursor));
    object_free(v);
}

TEST_F(BoxComponents, TheAnnotationGoesToTheClueUnderTheBoxsName)
{
    t_object* b = p.box("a", 20, 20, 100, 60, juce::Colours::red);
    t_object* v = p.view();
    BoxComponent* bc = component(v, b);
    jclue_clear();
    bc->showAnnotation();
    // No annotation: nothing to show, though the mouse is over the box.
    EXPECT_TRUE(bc->annotationShown());
    EXPECT_EQ(clue_text(), "");

    jbox_set_annotation(b, "sets the level");
    object_attr_setsym(b, S("varname"), S("level"));
    bc->showAnnotation();
    EXPECT_EQ(clue_text(), "viewtestbox (level): sets the level");
    bc->clearAnnotation();
    EXPECT_FALSE(bc->annotationShown());
    EXPECT_EQ(clue_text(), "");
    object_free(v);
}

TEST_F(BoxComponents, AnUnlockedViewMarksAnnotatedBoxes)
{
    t_object* b = p.box("a", 20, 20, 100, 60, juce::Colour(220, 30, 30));
    jbox_set_annotation(b, "sets the level");
    // The mark's middle: 6 units square, 9 in from the right, 3 down.
    const int mx = 20 + 100 - 6, my = 20 + 6;
    t_object* locked = p.view();
    EXPECT_NEAR(render(locked).getPixelAt(mx, my).getGreen(), 30, 3);
    object_free(locked);

    t_object* text = make_box_text(p.obj, "obj-1", "pack 0 0", 200, 20);
    jbox_set_annotation(text, "joins two numbers");
    patcherview_test_startunlocked(1);
    t_object* v = p.view();
    juce::Image image = render(v);
    if (const char* dir = std::getenv("KIV_VIEW_PICTURES"))
        jgraphics_write_image_to_png(image, (std::string(dir) + "/unlocked_annotated.png").c_str());
    juce::Colour c = image.getPixelAt(mx, my);
    // Pale goldenrod at 0.7 over the box's red.
    EXPECT_NEAR(c.getGreen(), 0.7 * 232 + 0.3 * 30, 6);
    EXPECT_NEAR(c.getBlue(), 0.7 * 170 + 0.3 * 30, 6);
    object_free(v);
}

// ---- file drags over the view, answered by its owner ----

struct DragCall {
    std::string what;
    t_object* view;
    double x, y;
    long count;
    t_symbol* first;
};

std::vector<DragCall>& drag_calls()
{
    static std::vector<DragCall> calls;
    return calls;
}

long record_drag(const char* what, t_object* view, t_pt* pt, long count, t_atom* files)
{
    drag_calls().push_back(DragCall{what, view, pt ? pt->x : -1, pt ? pt->y : -1, count,
                                    count > 0 && files ? atom_getsym(files) : nullptr});
    return 7;
}

long owner_catchels(t_object*, t_object* view, t_pt* pt, long count, t_atom* files)
{
    return record_drag("catchels", view, pt, count, files);
}

long owner_interested(t_object*, t_object* view, t_pt* pt, long count, t_atom* files)
{
    return record_drag("isinterestedinfiledrag", view, pt, count, files);
}

long owner_dragenter(t_object*, t_object* view, t_pt* pt, long count, t_atom* files)
{
    return record_drag("dragenter", view, pt, count, files);
}

long owner_dragexit(t_object*, t_object* view, t_pt* pt, long count, t_atom* files)
{
    return record_drag("dragexit", view, pt, count, files);
}

// Owners are made with object_alloc: the constructor is never called.
void* owner_new() { return nullptr; }

// Two owner classes: one that only catches files, one that also says
// whether it wants them and follows the drag in.
t_object* make_owner(bool asks)
{
    static t_class* catcher = nullptr;
    static t_class* asker = nullptr;
    t_class*& c = asks ? asker : catcher;
    if (!c) {
        c = class_new(asks ? "viewtestasker" : "viewtestcatcher", (method)owner_new, nullptr,
                      (long)sizeof(t_object), nullptr, 0);
        class_addmethod(c, (method)owner_catchels, "catchels", A_CANT, 0);
        if (asks) {
            class_addmethod(c, (method)owner_interested, "isinterestedinfiledrag", A_CANT, 0);
            class_addmethod(c, (method)owner_dragenter, "dragenter", A_CANT, 0);
            class_addmethod(c, (method)owner_dragexit, "dragexit", A_CANT, 0);
        }
        class_register(S("nobox"), c);
    }
    return (t_object*)object_alloc(c);
}

// As the canvas sends them: directly, the point as two doubles.
long send_drag(t_object* v, const char* selector, t_pt* pt, long count, t_atom* files)
{
    typedef long (*fn_t)(t_object*, long, t_atom*, double, double);
    method fn = object_method_direct_getmethod(v, S(selector));
    return fn ? ((fn_t)fn)(v, count, files, pt->x, pt->y) : 0;
}

TEST_F(BoxComponents, FileDragsGoToTheOwnerThatWantsThem)
{
    t_object* v = p.view();
    t_pt pt{12.5, 30};
    t_atom files[2];
    atom_setsym(files, S("/tmp/a.wav"));
    atom_setsym(files + 1, S("/tmp/b.wav"));
    drag_calls().clear();
    // No owner: nobody wants the files, and nothing is passed on.
    EXPECT_EQ(send_drag(v, "isinterestedinfiledrag", &pt, 2, files), 0);
    EXPECT_EQ(send_drag(v, "catchels", &pt, 2, files), 0);
    EXPECT_TRUE(drag_calls().empty());

    t_object* catcher = make_owner(false);
    object_attr_setobj(v, S("owner"), catcher);
    // Catching files is wanting them.
    EXPECT_EQ(send_drag(v, "isinterestedinfiledrag", &pt, 2, files), 1);
    EXPECT_EQ(send_drag(v, "dragenter", &pt, 2, files), 0);
    EXPECT_TRUE(drag_calls().empty());
    EXPECT_EQ(send_drag(v, "catchels", &pt, 2, files), 7);
    ASSERT_EQ(drag_calls().size(), 1u);
    EXPECT_EQ(drag_calls()[0].view, v);
    EXPECT_EQ(drag_calls()[0].x, 12.5);
    EXPECT_EQ(drag_calls()[0].y, 30);
    EXPECT_EQ(drag_calls()[0].count, 2);
    EXPECT_EQ(drag_calls()[0].first, S("/tmp/a.wav"));

    t_object* asker = make_owner(true);
    object_attr_setobj(v, S("owner"), asker);
    drag_calls().clear();
    EXPECT_EQ(send_drag(v, "isinterestedinfiledrag", &pt, 2, files), 7);
    EXPECT_EQ(send_drag(v, "dragenter", &pt, 2, files), 7);
    ASSERT_EQ(drag_calls().size(), 2u);
    EXPECT_EQ(drag_calls()[0].what, "isinterestedinfiledrag");
    EXPECT_EQ(drag_calls()[1].what, "dragenter");
    object_attr_setobj(v, S("owner"), nullptr);
    object_free(v);
    object_free(catcher);
    object_free(asker);
}

// The canvas hands the toolkit's file drops to its view: the owner catches
// the files, then always hears the drag leave.
TEST_F(BoxComponents, FilesDroppedOnTheCanvasAreCaughtThenTheDragExits)
{
    t_object* v = p.view();
    t_object* asker = make_owner(true);
    object_attr_setobj(v, S("owner"), asker);
    drag_calls().clear();
    PatcherComponent* canvas = rec(v)->canvas;
    ASSERT_NE(canvas, nullptr);
    canvas->filesDropped(juce::StringArray{"/tmp/a.wav", "/tmp/b.aif"}, 40, 30);
    ASSERT_EQ(drag_calls().size(), 2u);
    EXPECT_EQ(drag_calls()[0].what, "catchels");
    EXPECT_EQ(drag_calls()[0].view, v);
    EXPECT_EQ(drag_calls()[0].count, 2);
    EXPECT_EQ(drag_calls()[0].first, S("/tmp/a.wav"));
    EXPECT_EQ(drag_calls()[0].x, 40);
    EXPECT_EQ(drag_calls()[0].y, 30);
    EXPECT_EQ(drag_calls()[1].what, "dragexit");
    object_attr_setobj(v, S("owner"), nullptr);
    object_free(v);
    object_free(asker);
}

}  // namespace
