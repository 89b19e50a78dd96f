// inspectorview_test.cpp: an inspector's table as a patcher view shows it,
// painted into pictures kept for a person to look at: the stripes of its
// rows and the sections of its categories, an SVG category with its icon;
// and the "All" tab's pop-up of categories.

#include "dataview/inspector_fixture.h"

#include <memory>

#include "dataview/dataview_component.h"
#include "dataview/listbox_table.h"
#include "files/temp_tree.h"
#include "kiv/pathlists.h"
#include "kiv/systime.h"
#include "patcher/clipboard_internal.h"
#include "toolkit/systemclip.h"
#include "view/view_fixture.h"

using namespace insptest;

namespace {

struct t_look {
    t_object ob;
    t_atom_long v[5];
};

// Objects with two attributes in a category named after an SVG file and
// three in another.
t_class* look_class()
{
    static t_class* c = [] {
        t_class* k = test_keepclass(
            class_new("insp_look", nullptr, nullptr, (long)sizeof(t_look), nullptr, 0));
        const char* names[] = {"hue", "shade", "one", "two", "three"};
        for (long i = 0; i < 5; i++) {
            class_addattr(k, attr_offset_new(names[i], gensym("long"), 0, nullptr, nullptr,
                                             (long)offsetof(t_look, v) + 8 * i));
            meta(k, names[i], "category", i < 2 ? "blue.svg" : "Numbers");
        }
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

const char* const kBlueSvg =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"12\" height=\"10\">"
    "<rect x=\"0\" y=\"0\" width=\"12\" height=\"10\" fill=\"#0000ff\"/></svg>";

bool near(juce::Colour a, juce::Colour b, int slack = 3)
{
    return std::abs(a.getRed() - b.getRed()) <= slack &&
           std::abs(a.getGreen() - b.getGreen()) <= slack &&
           std::abs(a.getBlue() - b.getBlue()) <= slack;
}

std::string text_of(juce::Colour c) { return c.toDisplayString(false).toStdString(); }

// Runs `fn` on the pop-up once it shows, from inside its loop.
struct OnMenu : MenuWatcher<OnMenu> {
    std::function<void(juce::Component*)> fn;
    bool ran = false;
    void act(juce::Component* menu)
    {
        ran = true;
        fn(menu);
    }
};

std::shared_ptr<OnMenu> on_menu(std::function<void(juce::Component*)> fn)
{
    auto w = std::make_shared<OnMenu>();
    w->fn = std::move(fn);
    w->post();
    return w;
}

std::vector<std::string> items_of(juce::Component* menu)
{
    std::vector<std::string> out;
    for (juce::Component* c : menu->getChildren())
        if (auto* h = c->getAccessibilityHandler())
            if (h->getRole() == juce::AccessibilityRole::menuItem)
                out.push_back(h->getTitle().toStdString());
    return out;
}

void press(juce::Component* menu, int key) { menu->keyPressed(juce::KeyPress(key)); }

struct InspectorLooks : InspectorTest {
    void TearDown() override
    {
        shown.reset();
        InspectorTest::TearDown();
        for (t_object* v : views)
            object_free(v);
    }
    // The inspector's table in a patcher view of its own, not in a window.
    DataViewComponent* show(t_jinspector* x, int width, int height)
    {
        t_object* pv = vp.view();
        views.push_back(pv);
        jdataview_patchervis(x->dataview, pv, nullptr);
        auto* c = dynamic_cast<DataViewComponent*>(jdataview_componentforview(x->dataview, pv));
        if (!c)
            return nullptr;
        shown.reset(c);
        c->setBounds(0, 0, width, height);
        return c;
    }
    static juce::Image picture(DataViewComponent* c)
    {
        juce::Image image(juce::Image::ARGB, c->getWidth(), c->getHeight(), true);
        juce::Graphics g(image);
        c->paintEntireComponent(g, false);
        return image;
    }
    // A row of a section (-1 its header) in the picture.
    static juce::Rectangle<int> row_area(DataViewComponent* c, t_jsection* s, int row)
    {
        int flat = 0;
        c->getTable()->sectionAndRowToRow(s, row, flat);
        const juce::Rectangle<int> r = c->getTable()->getRowPosition(flat, true);
        return r + c->getLocalPoint(c->getTable(), juce::Point<int>());
    }
    static t_jsection* section_titled(t_jinspector* x, const char* title)
    {
        for (long i = 0; i < jdataview_numsections(x->dataview); i++) {
            t_jsection* s = jdataview_getnthsection(x->dataview, i);
            if (!std::strcmp(jdataview_section_getname(x->dataview, s)->name, title))
                return s;
        }
        return nullptr;
    }

    ViewPatcher vp;
    std::vector<t_object*> views;
    std::unique_ptr<DataViewComponent> shown;
};

}  // namespace

TEST_F(InspectorLooks, RowsAreStripedInTheInspectorsColoursUnderTheirCategoriesHeaders)
{
    TempTree tree;
    tree.file("blue.svg", kBlueSvg);
    ASSERT_EQ(path_addnamed(PATHLIST_SEARCH, tree.root().c_str(), 0, 0), 0);
    auto* o = (t_object*)object_alloc(look_class());
    t_jinspector* x = inspect({o}, nullptr, [](t_dictionary* d) {
        t_atom one[4], two[4];
        const double a[4] = {1, 0.85, 0.7, 1}, b[4] = {0.7, 0.85, 1, 1};
        for (int i = 0; i < 4; i++) {
            atom_setfloat(one + i, a[i]);
            atom_setfloat(two + i, b[i]);
        }
        dictionary_appendatoms(d, gensym("brgba"), 4, one);
        dictionary_appendatoms(d, gensym("frgba"), 4, two);
    });
    ASSERT_NE(x, nullptr);
    jinspector_selectview(x, JINSPECTOR_VIEW_ALL);
    jdataview_sort(x->dataview, gensym("name"), 1);
    DataViewComponent* c = show(x, 360, 240);
    ASSERT_NE(c, nullptr);
    const juce::Image image = picture(c);
    viewtest_save_picture(image, "inspector-sections.png");

    t_jsection* blue = section_titled(x, "blue");
    t_jsection* numbers = section_titled(x, "Numbers");
    ASSERT_TRUE(blue && numbers);
    EXPECT_EQ(jdataview_section_getnumrows(x->dataview, numbers), 3);
    // Rows alternate between the inspector's two colours, the first row of
    // the table in the first.
    const juce::Colour brgba = juce::Colour::fromFloatRGBA(1.f, 0.85f, 0.7f, 1.f);
    const juce::Colour frgba = juce::Colour::fromFloatRGBA(0.7f, 0.85f, 1.f, 1.f);
    const juce::Colour expected[] = {brgba, frgba, brgba};
    for (int row = 0; row < 3; row++) {
        const juce::Rectangle<int> r = row_area(c, numbers, row);
        const juce::Colour got = image.getPixelAt(r.getRight() - 20, r.getCentreY());
        EXPECT_TRUE(near(got, expected[row])) << row << ": " << text_of(got);
    }
    // The SVG category's header shows the file, blue, before its title.
    const juce::Rectangle<int> header = row_area(c, blue, -1);
    const int side = header.getHeight() - 4;
    const juce::Colour icon =
        image.getPixelAt(header.getX() + 26 + side / 2, header.getY() + 2 + side / 2);
    EXPECT_TRUE(near(icon, juce::Colours::blue, 20)) << text_of(icon);
    const juce::Rectangle<int> plain = row_area(c, numbers, -1);
    const juce::Colour none =
        image.getPixelAt(plain.getX() + 26 + side / 2, plain.getY() + 2 + side / 2);
    EXPECT_FALSE(near(none, juce::Colours::blue, 60)) << text_of(none);

    shown.reset();
    free_inspector(x);
    object_free(o);
    path_removenamed(0, tree.root().c_str());
}

TEST_F(InspectorLooks, TheAllTabsPopUpOpensTheChosenCategoryAloneAndNotTwiceInASecond)
{
    auto* o = (t_object*)object_alloc(look_class());
    t_jinspector* x = inspect({o});
    jinspector_selectview(x, JINSPECTOR_VIEW_ALL);
    t_symbol* all = jinspector_viewname(x, JINSPECTOR_VIEW_ALL);
    std::vector<std::string> items;
    auto chooser = on_menu([&](juce::Component* menu) {
        items = items_of(menu);
        viewtest_save_picture(menu->createComponentSnapshot(menu->getLocalBounds()),
                              "inspector-categories.png");
        press(menu, juce::KeyPress::downKey);
        press(menu, juce::KeyPress::downKey);
        press(menu, juce::KeyPress::returnKey);
    });
    const uint32_t before = (uint32_t)systime_ms();
    jinspector_tabdrag(x, nullptr, all, 0);
    const uint32_t after = (uint32_t)systime_ms();
    chooser->done = true;
    ASSERT_TRUE(chooser->ran);
    EXPECT_EQ(items, (std::vector<std::string>{"Numbers", "blue"}));
    // The popup time is the closing time.
    EXPECT_GE(x->lastpopuptime, before);
    EXPECT_LE(x->lastpopuptime, after);
    // The chosen category alone is open, once the queued call has run.
    t_jsection* blue = section_titled(x, "blue");
    t_jsection* numbers = section_titled(x, "Numbers");
    EXPECT_EQ(jdataview_section_isopen(x->dataview, numbers), 1);
    drain_queue();
    EXPECT_EQ(jdataview_section_isopen(x->dataview, blue), 1);
    EXPECT_EQ(jdataview_section_isopen(x->dataview, numbers), 0);

    // Pressed again within the second after: no pop-up, and no loop that
    // the watcher would end.
    auto again = on_menu([](juce::Component* menu) { press(menu, juce::KeyPress::escapeKey); });
    x->lastpopuptime = (uint32_t)systime_ms();
    jinspector_tabdrag(x, nullptr, all, 0);
    again->done = true;
    EXPECT_FALSE(again->ran);
    // Another tab changes nothing; no tab resets the time.
    jinspector_tabdrag(x, nullptr, gensym("Basic"), 0);
    EXPECT_NE(x->lastpopuptime, 0u);
    jinspector_tabdrag(x, nullptr, nullptr, 0);
    EXPECT_EQ(x->lastpopuptime, 0u);
    free_inspector(x);
    object_free(o);
}

// The pop-up runs its own loop, in which the inspector may be freed.
TEST_F(InspectorLooks, AnInspectorFreedDuringItsPopUpIsNotReachedAfterIt)
{
    auto* o = (t_object*)object_alloc(look_class());
    t_jinspector* x = inspect({o});
    jinspector_selectview(x, JINSPECTOR_VIEW_ALL);
    t_symbol* all = jinspector_viewname(x, JINSPECTOR_VIEW_ALL);
    auto taker = on_menu([&](juce::Component* menu) {
        free_inspector(x);
        press(menu, juce::KeyPress::downKey);
        press(menu, juce::KeyPress::returnKey);
    });
    jinspector_tabdrag(x, nullptr, all, 0);
    taker->done = true;
    EXPECT_TRUE(taker->ran);
    EXPECT_TRUE(inspectors.empty());
    drain_queue();
    object_free(o);
}

// A frozen attribute's name is drawn blue and a disabled one grey; the others
// keep the table's text colour.
TEST_F(InspectorLooks, AFrozenNameIsBlueAndADisabledOneGrey)
{
    auto* o = (t_object*)object_alloc(look_class());
    object_attr_setlong(o, gensym("one"), 4);
    object_attr_freeze(o, gensym("one"), 1);
    object_attr_setdisabled(o, gensym("two"), 1);
    t_jinspector* x = inspect({o});
    ASSERT_NE(x, nullptr);
    jinspector_selectview(x, JINSPECTOR_VIEW_ALL);
    jdataview_sort(x->dataview, gensym("name"), 1);
    DataViewComponent* c = show(x, 360, 200);
    ASSERT_NE(c, nullptr);
    const juce::Image image = picture(c);
    viewtest_save_picture(image, "inspector-frozen-disabled.png");

    t_jsection* numbers = section_titled(x, "Numbers");
    ASSERT_NE(numbers, nullptr);
    // The name column is the first shown; its text's colour is that of the
    // darkest pixel of its cell, where a glyph is solid.
    auto darkest = [&](int row) {
        const juce::Rectangle<int> r = row_area(c, numbers, row);
        juce::Colour best = juce::Colours::white;
        for (int y = r.getY(); y < r.getBottom(); y++)
            for (int px = r.getX(); px < r.getX() + 120; px++) {
                const juce::Colour p = image.getPixelAt(px, y);
                if (p.getRed() + p.getGreen() + p.getBlue() <
                    best.getRed() + best.getGreen() + best.getBlue())
                    best = p;
            }
        return best;
    };
    struct Case {
        const char* name;
        juce::Colour text;
    };
    const Case cases[] = {{"one", juce::Colour(57, 93, 157)},
                          {"two", juce::Colour::fromFloatRGBA(0.6f, 0.6f, 0.6f, 1.f)},
                          {"three", juce::Colours::black}};
    for (const Case& k : cases) {
        int row = -1;
        for (long i = 0; i < jdataview_section_getnumrows(x->dataview, numbers); i++)
            if (((t_attreditor*)jdataview_id2row(x->dataview, numbers, i))->name ==
                gensym(k.name))
                row = (int)i;
        ASSERT_GE(row, 0) << k.name;
        const juce::Colour got = darkest(row);
        EXPECT_TRUE(near(got, k.text, 32)) << k.name << ": " << text_of(got);
    }
    shown.reset();
    free_inspector(x);
    object_free(o);
}

// Copying the selected row's attribute puts it on the clipboard; pasted in
// another inspector on a row of the same shape, it sets every object there.
TEST_F(InspectorLooks, ACopiedAttributePastesOnARowOfItsShape)
{
    const long was = systemclip_usememory(1);
    // "one" .. "three" of the look objects hold one number each: A is
    // "one" (7), B "two" on two other objects.
    auto* a = (t_object*)object_alloc(look_class());
    auto* b1 = (t_object*)object_alloc(look_class());
    auto* b2 = (t_object*)object_alloc(look_class());
    object_attr_setlong(a, gensym("one"), 7);
    t_jinspector* from = inspect({a});
    t_jinspector* to = inspect({b1, b2});
    ASSERT_TRUE(from && to);
    jinspector_selectview(from, JINSPECTOR_VIEW_ALL);
    DataViewComponent* c = show(from, 360, 200);
    ASSERT_NE(c, nullptr);
    // Nothing selected: nothing copied.
    t_clipboard* clip = clipboard_new();
    clipboard_clear(clip);
    jinspector_copy(from);
    EXPECT_FALSE(clipboard_hasdatatype(clip, CLIPBOARD_ATTRJSON));

    jdataview_selectcell(from->dataview, gensym("name"), jinspector_row(from, gensym("one")));
    jinspector_copy(from);
    ASSERT_TRUE(clipboard_hasdatatype(clip, CLIPBOARD_ATTRJSON));
    t_dictionary* d = nullptr;
    ASSERT_EQ(clipboard_todictionary(clip, &d), 0);
    ASSERT_NE(d, nullptr);
    t_dictionary* attrs = nullptr;
    ASSERT_EQ(dictionary_getdictionary(d, gensym("attributes"), (t_object**)&attrs), 0);
    objectlist_apply(jinspector_row(to, gensym("two"))->objects, gensym("two"), attrs);
    for (t_object* o : {b1, b2}) {
        EXPECT_EQ(object_attr_getlong(o, gensym("two")), 7);
        EXPECT_EQ(object_attr_getlong(o, gensym("one")), 0);
    }
    object_free(d);
    object_free(clip);
    shown.reset();
    free_inspector(from);
    free_inspector(to);
    for (t_object* o : {a, b1, b2})
        object_free(o);
    systemclip_usememory(was);
}
