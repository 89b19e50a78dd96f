// inspector_views_test.cpp: the rows each view of an inspector shows, the
// search text, the sections by category with their icons, the order of the
// rows and the tab remembered per class and per object.

#include "dataview/inspector_fixture.h"

#include "files/temp_tree.h"
#include "kiv/pathlists.h"

using namespace insptest;

namespace {

using Names = std::vector<std::string>;

// Takes its list by value, so the caller's order stays as it was and a temporary can be passed.
// Tests use it where the set of rows matters and their order does not.
Names sorted(Names v)
{
    std::sort(v.begin(), v.end());
    return v;
}

// The rows of the section titled so, in order.
Names section_rows(t_jinspector* x, const char* title)
{
    for (long i = 0; i < jdataview_numsections(x->dataview); i++) {
        t_jsection* s = jdataview_getnthsection(x->dataview, i);
        // The title is compared, not the category: rows categorised "blue.svg" are asked for as
        // "blue". The first section that matches ends the search.
        if (std::strcmp(jdataview_section_getname(x->dataview, s)->name, title))
            continue;
        Names rows;
        for (long r = 0; r < jdataview_section_getnumrows(x->dataview, s); r++)
            rows.push_back(((t_attreditor*)jdataview_id2row(x->dataview, s, r))->name->name);
        return rows;
    }
    // A title no section has gives the same empty list as a section without rows, so an
    // expectation that names rows fails there instead of crashing.
    return {};
}

// A window that names its common tab "Style" and shows there only "hint".
long hint_only(t_attreditor* row) { return row->name == gensym("hint"); }
void window_tabname(t_object*, t_symbol** name) { *name = gensym("Style"); }
// Hands back a function pointer through the out parameter. hint_only can compare names by pointer
// because gensym gives one symbol for one text.
void window_filter(t_object*, t_jinspector_filter* filter) { *filter = hint_only; }

t_object* window()
{
    // The class is built and registered on the first call only; each call then allocates a new
    // object, which the caller frees.
    static t_class* c = [] {
        t_class* k = test_keepclass(
            class_new("insp_window", nullptr, nullptr, (long)sizeof(t_object), nullptr, 0));
        // A_CANT marks a method with a plain C signature, whose pointer arguments can't be checked
        // or sent as an ordinary message.
        class_addmethod(k, (method)window_tabname, "getcommontabname", A_CANT, 0);
        class_addmethod(k, (method)window_filter, "getcommontabfiltermethod", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return (t_object*)object_alloc(c);
}

// The t_object must stay first, since a pointer to this struct is cast to t_object* and back. The
// attributes reach the other fields by byte offset, so each field's type has to match the type
// name given to attr_offset_new.
struct t_param {
    t_object ob;
    char enable;
    t_atom_long mode;
    t_atom_long shade;
};

// Objects with a parameter mode, a parameter attribute and one categorised
// by an SVG file's name.
t_class* param_class()
{
    static t_class* c = [] {
        t_class* k = test_keepclass(
            class_new("insp_param", nullptr, nullptr, (long)sizeof(t_param), nullptr, 0));
        class_addattr(k, attr_offset_new("parameter_enable", gensym("char"), 0, nullptr,
                                         nullptr, (long)offsetof(t_param, enable)));
        meta(k, "parameter_enable", "category", "Parameter");
        class_addattr(k, attr_offset_new("pmode", gensym("long"), 0, nullptr, nullptr,
                                         (long)offsetof(t_param, mode)));
        meta(k, "pmode", "category", "Parameter");
        class_addattr(k, attr_offset_new("shade", gensym("long"), 0, nullptr, nullptr,
                                         (long)offsetof(t_param, shade)));
        meta(k, "shade", "category", "blue.svg");
        // Shares the field of "shade": the tests look only at the section this attribute falls in,
        // not at its value.
        class_addattr(k, attr_offset_new("missing", gensym("long"), 0, nullptr, nullptr,
                                         (long)offsetof(t_param, shade)));
        meta(k, "missing", "category", "nowhere.svg");
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Width and height differ, so the icon test would notice if the two were swapped.
const char* const kBlueSvg =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"12\" height=\"10\">"
    "<rect x=\"0\" y=\"0\" width=\"12\" height=\"10\" fill=\"#0000ff\"/></svg>";

}  // namespace

TEST_F(InspectorTest, TheSearchTextFindsNamesAndLabelsWhateverTheirCase)
{
    t_jinspector* x = inspect({uibox()});
    jinspector_setfiltertext(x, gensym("COL"));
    jinspector_selectview(x, JINSPECTOR_VIEW_ALL);
    const Names rows = shown(x);
    EXPECT_TRUE(contains(rows, "color"));  // by its name
    EXPECT_TRUE(contains(rows, "tint"));   // by its label, "Tint Color"
    for (const char* absent : {"patching_rect", "level", "hint", "flag"})
        EXPECT_FALSE(contains(rows, absent)) << absent;
    // A null text ends the search. As with the first text, the view is selected again before the
    // rows are read.
    jinspector_setfiltertext(x, nullptr);
    jinspector_selectview(x, JINSPECTOR_VIEW_ALL);
    EXPECT_TRUE(contains(shown(x), "patching_rect"));
}

// "d" stands last forwards under both columns, although by name alone it would come before "e":
// the order is compared first, and the label or name only decides between rows of equal order.
TEST_F(InspectorTest, RowsStandByOrderThenLabelAndABackwardsSortReversesAll)
{
    t_jinspector* x = inspect({objectbox("insp_thing"), objectbox("insp_thing")});
    jinspector_selectview(x, JINSPECTOR_VIEW_ALL);
    struct Case {
        const char* column;
        long forwards;
        Names order;
    };
    const Case cases[] = {
        {"name", 1, {"a", "b", "e", "f", "c", "d"}},
        {"name", 0, {"d", "c", "f", "e", "b", "a"}},
        // The attribute-name column shows names, and orders by them.
        {"attrname", 1, {"a", "b", "c", "e", "f", "d"}},
        {"attrname", 0, {"d", "f", "e", "c", "b", "a"}},
    };
    // One inspector is sorted four times, so each case starts from the order the last one left,
    // and the result must not depend on it.
    for (const Case& k : cases) {
        jdataview_sort(x->dataview, gensym(k.column), k.forwards);
        EXPECT_EQ(section_rows(x, "Things"), k.order) << k.column << " " << k.forwards;
    }
}

// The comparison answers 1 if its first row may stand before its second. Backwards is the forwards
// answer negated, not the arguments swapped: for the equal labels of "e" and "f" forwards gives 1
// both ways and backwards 0 both ways, where a swap would still give 1.
TEST_F(InspectorTest, EqualLabelsMayStandEitherWayForwardsAndNeitherWayBackwards)
{
    t_jinspector* x = inspect({objectbox("insp_thing")});
    t_attreditor* e = jinspector_row(x, gensym("e"));
    t_attreditor* f = jinspector_row(x, gensym("f"));
    t_attreditor* a = jinspector_row(x, gensym("a"));
    ASSERT_TRUE(e && f && a);
    struct Case {
        const char* what;
        bool record;
        char forwards;
        long ef, fe, ae, ea;
    };
    const Case cases[] = {
        {"no sort record", false, 1, 1, 1, 1, 0},
        {"forwards", true, 1, 1, 1, 1, 0},
        {"backwards", true, 0, 0, 0, 0, 1},
    };
    for (const Case& k : cases) {
        t_jdv_sortrec record = {jdataview_getnamedcolumn(x->dataview, gensym("name")),
                                k.forwards, (t_object*)x, x->dataview};
        // The comparison takes just two rows, so the column and direction have to be set here
        // before it is called. Without a record the direction is forwards.
        jinspector_sortdata(x, gensym("name"), k.record ? &record : nullptr);
        EXPECT_EQ(jinspector_name_sort(e, f), k.ef) << k.what;
        EXPECT_EQ(jinspector_name_sort(f, e), k.fe) << k.what;
        EXPECT_EQ(jinspector_name_sort(a, e), k.ae) << k.what;
        EXPECT_EQ(jinspector_name_sort(e, a), k.ea) << k.what;
    }
    // The last case sorted backwards and its record ended with the loop body; a call without a
    // record returns to forwards.
    jinspector_sortdata(x, gensym("name"), nullptr);
}

TEST_F(InspectorTest, EachViewShowsTheRowsItsFilterPasses)
{
    t_object* owner = window();
    t_object* box = uibox();
    t_jinspector* plain = inspect({box});
    // Both inspectors show the same box, so any difference between their common views comes from
    // the window alone.
    t_jinspector* owned = inspect({box}, owner);
    // A category, where one is given, is selected by name and the view beside it is not used.
    struct Case {
        const char* what;
        t_jinspector* x;
        long view;
        const char* category;
        Names rows;
    };
    const Case cases[] = {
        // "level" and "varname" are basic; the box's three own attributes
        // then take the budget.
        {"Basic", plain, JINSPECTOR_VIEW_BASIC, nullptr, {"flag", "level", "tint", "varname"}},
        {"the window's common view", owned, JINSPECTOR_VIEW_COMMON, nullptr, {"hint"}},
        {"the colours", plain, JINSPECTOR_VIEW_CATEGORY, "Color", {"color", "tint"}},
        {"a category", plain, JINSPECTOR_VIEW_CATEGORY, "Value", {"level"}},
        {"the class's name", plain, JINSPECTOR_VIEW_CATEGORY, "insp_ui", {}},
    };
    for (const Case& k : cases) {
        if (k.category)
            jinspector_selectcategory(k.x, gensym(k.category));
        else
            jinspector_selectview(k.x, k.view);
        Names rows = sorted(shown(k.x));
        // Selecting the category named after the class shows every row that row_order lists, so
        // this case is compared with that list and its own empty one is not read.
        if (std::string(k.what) == "the class's name")
            EXPECT_EQ(rows, sorted(row_order(k.x))) << k.what;
        else
            EXPECT_EQ(rows, k.rows) << k.what;
    }
    // Without a window the common view is the inspector window's: box
    // attributes but the four it leaves out.
    jinspector_selectview(plain, JINSPECTOR_VIEW_COMMON);
    const Names common = shown(plain);
    EXPECT_TRUE(contains(common, "patching_rect"));
    for (const char* absent : {"ignoreclick", "varname", "hint", "annotation", "level"})
        EXPECT_FALSE(contains(common, absent)) << absent;
    EXPECT_STREQ(jinspector_viewname(owned, JINSPECTOR_VIEW_COMMON)->name, "Style");
    EXPECT_STREQ(jinspector_viewname(plain, JINSPECTOR_VIEW_COMMON)->name, "Layout");
    // The inspector goes before its owner, whose methods name and filter its common view.
    free_inspector(owned);
    object_free(owner);
}

TEST_F(InspectorTest, ViewsAreNamedAndCategoriesSelectedByTheirNames)
{
    t_jinspector* x = inspect({uibox()});
    EXPECT_STREQ(jinspector_viewname(x, 0)->name, "Basic");
    EXPECT_STREQ(jinspector_viewname(x, 2)->name, "Recent");
    EXPECT_STREQ(jinspector_viewname(x, 3)->name, "All \xE2\x96\xBC");
    // A number without a named tab gives an empty symbol, not null, so its name can be read
    // without a check.
    EXPECT_STREQ(jinspector_viewname(x, 4)->name, "");
    EXPECT_STREQ(jinspector_viewname(x, 5)->name, "");
    // "All" and "Basic" by name are their views, not categories.
    jinspector_selectcategory(x, gensym("All \xE2\x96\xBC"));
    EXPECT_EQ(sorted(shown(x)), sorted(row_order(x)));
    jinspector_selectcategory(x, gensym("Basic"));
    EXPECT_EQ(sorted(shown(x)), (Names{"flag", "level", "tint", "varname"}));
    // Choosing a view by its name leaves no category selected behind it.
    EXPECT_EQ(x->selectedcategory, nullptr);
}

TEST_F(InspectorTest, SectionsComeInCategoryOrderAndRowsInNameOrder)
{
    t_jinspector* x = inspect({uibox()});
    jinspector_selectview(x, JINSPECTOR_VIEW_ALL);
    Names titles;
    for (const std::string& line : sections(x))
        titles.push_back(line.substr(0, line.find(':')));
    // The sort compares bytes, so a title with a capital comes before one with a small letter.
    EXPECT_EQ(titles, sorted(titles));
    EXPECT_TRUE(contains(titles, "Value"));
    EXPECT_TRUE(contains(titles, "Color"));
    for (const std::string& line : sections(x)) {
        Names rows;
        // Each pass starts with `at` on the space before a name. In "Color: color tint" the colon
        // is at 5, so `at` is 6 and the next space 12: substr(7, 5) gives "color". From 12 no
        // further space is found, so the rest, "tint", is taken and `at` becomes the size, 17,
        // which ends the loop.
        for (size_t at = line.find(':') + 1; at < line.size();) {
            size_t end = line.find(' ', at + 1);
            rows.push_back(line.substr(at + 1, end == std::string::npos ? end : end - at - 1));
            at = end == std::string::npos ? line.size() : end;
        }
        EXPECT_EQ(rows, sorted(rows)) << line;
    }
}

TEST_F(InspectorTest, ParameterAttributesGoWhileTheParameterModeIsOff)
{
    auto* o = (t_param*)object_alloc(param_class());
    t_jinspector* x = inspect({(t_object*)o});
    jinspector_selectview(x, JINSPECTOR_VIEW_ALL);
    EXPECT_FALSE(contains(shown(x), "pmode"));
    // The switch is in the category "Parameter" too, yet it stays while the mode is off; only the
    // other attribute goes.
    EXPECT_TRUE(contains(shown(x), "parameter_enable"));
    // Written straight into the field, so no attribute change is reported; the view is selected
    // again to have the rows filtered anew.
    o->enable = 1;
    jinspector_selectview(x, JINSPECTOR_VIEW_ALL);
    EXPECT_TRUE(contains(shown(x), "pmode"));
    free_inspector(x);
    object_free(o);
}

TEST_F(InspectorTest, ASvgCategoryIsTitledWithoutItsSuffixAndShowsTheFileAsItsIcon)
{
    TempTree tree;
    tree.file("blue.svg", kBlueSvg);
    // The category holds only a file name, so the folder has to be on the search path before the
    // inspector looks for the icon.
    ASSERT_EQ(path_addnamed(PATHLIST_SEARCH, tree.root().c_str(), 0, 0), 0);
    auto* o = (t_object*)object_alloc(param_class());
    t_jinspector* x = inspect({o});
    jinspector_selectview(x, JINSPECTOR_VIEW_ALL);
    EXPECT_EQ(section_rows(x, "blue"), Names{"shade"});
    // The suffix goes from the title even when no such file is found; the loop below expects no
    // icon for this section.
    EXPECT_EQ(section_rows(x, "nowhere"), Names{"missing"});
    for (long i = 0; i < jdataview_numsections(x->dataview); i++) {
        t_jsection* s = jdataview_getnthsection(x->dataview, i);
        const std::string title = jdataview_section_getname(x->dataview, s)->name;
        t_jsurface* icon = jdataview_section_geticon(x->dataview, s);
        if (title == "blue") {
            ASSERT_NE(icon, nullptr);
            EXPECT_EQ(jgraphics_image_surface_get_width(icon), 12);
            EXPECT_EQ(jgraphics_image_surface_get_height(icon), 10);
            // The same pointer is expected, so the section shows the cached surface itself and not
            // a copy. The cache is asked with the full file name, though the title has lost its
            // suffix.
            EXPECT_EQ(icon, jinspector_svgicon_getcached(gensym("blue.svg")));
        } else {
            EXPECT_EQ(icon, nullptr) << title;
        }
    }
    free_inspector(x);
    object_free(o);
    // The search path outlives this test's objects, so the folder is taken out again for the tests
    // that follow.
    path_removenamed(0, tree.root().c_str());
}

TEST_F(InspectorTest, TheLastTabIsRememberedForTheClassAndTheOneObject)
{
    t_object* a = uibox();
    t_object* b = uibox();
    t_jinspector* one = inspect({a});
    t_jinspector* two = inspect({a, b});
    struct Case {
        const char* what;
        t_jinspector* x;
        long view;
        const char* category;
        const char* classtab;
        const char* objecttab;  // of a
    };
    // The cases build on each other. "All" on two boxes changes the class's tab but leaves the
    // "Basic" that the first case stored on `a`. The last selects the category view without naming
    // a category, and both keep "Value".
    const Case cases[] = {
        {"Basic on one box", one, JINSPECTOR_VIEW_BASIC, nullptr, "Basic", "Basic"},
        {"All on two boxes", two, JINSPECTOR_VIEW_ALL, nullptr, "All \xE2\x96\xBC", "Basic"},
        {"a category", one, JINSPECTOR_VIEW_CATEGORY, "Value", "Value", "Value"},
        {"the category view itself", one, JINSPECTOR_VIEW_CATEGORY, nullptr, "Value", "Value"},
    };
    for (const Case& k : cases) {
        if (k.category)
            jinspector_selectcategory(k.x, gensym(k.category));
        else
            jinspector_selectview(k.x, k.view);
        t_symbol* tab = jinspector_classtab(gensym("insp_ui"));
        EXPECT_STREQ(tab ? tab->name : "", k.classtab) << k.what;
        t_object* kept = nullptr;
        // The lookup returns 0 when the key is found. The tab is kept on the object as a symobj
        // holding its name.
        ASSERT_EQ(object_obex_lookup(a, gensym("inspector_tab"), &kept), 0) << k.what;
        EXPECT_EQ(object_classname(kept), gensym("symobj")) << k.what;
        EXPECT_STREQ(((t_symobj*)kept)->sym->name, k.objecttab) << k.what;
    }
    t_object* kept = nullptr;
    // `b` was only ever inspected together with `a`, so no tab was stored on it.
    EXPECT_NE(object_obex_lookup(b, gensym("inspector_tab"), &kept), 0);
}
