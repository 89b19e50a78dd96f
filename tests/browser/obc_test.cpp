// obc_test.cpp: the objects-by-category box in a locked patcher in a real
// window, over a category database the test writes: its categories, their
// openness across filters and views, and what it tells its clients.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "browser/obc.h"
#include "browser/objdata.h"
#include "files/temp_tree.h"
#include "kiv/attr_access.h"
#include "kiv/classes.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/registry.h"
#include "kiv/symbols.h"
#include "view/view_fixture.h"
#include "windows/window_fixture.h"

namespace {

// A client that writes down what the box tells it. The vector belongs to the fixture and must
// outlive the object, which holds because TearDown frees the client in its body, before the
// fixture's members are destroyed.
struct t_clientlog {
    t_object ob;
    std::vector<std::string>* heard;
};

// Drops other messages, so a test can compare the whole list. For "action" and "iconaltclicked"
// the data is read as a symbol and written after the message, as in "iconaltclicked b2"; for
// "countchanged" the data is left unread.
t_kiv_err clientlog_notify(t_clientlog* x, t_symbol*, t_symbol* msg, void*, void* data)
{
    if (msg == gensym("action") || msg == gensym("iconaltclicked"))
        x->heard->push_back(std::string(msg->name) + " " + static_cast<t_symbol*>(data)->name);
    else if (msg == gensym("countchanged"))
        x->heard->push_back(msg->name);
    return 0;
}

// The class is registered on the first call and kept for the process; each call then makes a new
// object, which the caller frees.
t_object* clientlog(std::vector<std::string>* heard)
{
    static t_class* c = nullptr;
    if (!c) {
        c = class_new("obc_test_client", nullptr, nullptr, sizeof(t_clientlog), nullptr, 0);
        class_addmethod(c, (method)clientlog_notify, "notify", A_CANT, 0);
        class_register(gensym("nobox"), c);
    }
    auto* x = static_cast<t_clientlog*>(object_alloc(c));
    x->heard = heard;
    return &x->ob;
}

long keep_all(void*, t_symbol*, t_symbol*, long, t_symbol*) { return 1; }
long keep_none(void*, t_symbol*, t_symbol*, long, t_symbol*) { return 0; }
// Goes by the first letter: "b0" to "b2" pass and "m00" to "m24" fail, so Basic alone remains.
long keep_basic(void*, t_symbol* name, t_symbol*, long, t_symbol*)
{
    return name->name[0] == 'b';
}

// The database is written and loaded in SetUp, but box, client and view exist only after open().
// Section helpers ask the component anew each time, so no section pointer is held across a filter
// run.
struct ObcWindow : ShownViewTest {
    void SetUp() override
    {
        viewtest_setup();
        obc_initclass();
        // Openness outlives boxes and views, so it is cleared both before and after a test;
        // otherwise a category closed in one test would start closed in the next.
        obc_test_forgetopenness();
        // Basic holds three classes, Math twenty-five.
        std::string json = "{";
        // Every Basic record ends in a comma because Math records follow; the first Math record
        // then takes none in front. That keeps the joined text valid JSON.
        for (int i = 0; i < 3; i++)
            json += "\"b" + std::to_string(i) + "\": {\"digest\": \"basic " + std::to_string(i) +
                    "\", \"category\": [\"Basic\"]},";
        // Two digits make the order of names that of the numbers: "m02" comes before "m10".
        for (int i = 0; i < 25; i++)
            json += std::string(i ? "," : "") + "\"m" + (i < 10 ? "0" : "") + std::to_string(i) +
                    "\": {\"digest\": \"math\", \"category\": [\"Math\"]}";
        tree_.file("obj-qlookup.json", json + "}");
        t_linklist* none = linklist_new();
        ASSERT_EQ(objdata_load(posix_folder_id(tree_.root()), none), 0);
        object_free(none);
    }
    void TearDown() override
    {
        if (client)
            object_free(client);
        objdata_test_reset();
        obc_test_forgetopenness();
    }
    // Attaching the client before the first filter and clearing the list last means that "heard"
    // starts empty and holds only what the test itself causes.
    void open(t_objdata_filterfn filter = keep_all)
    {
        box = viewtest_makebox(p.obj, viewtest_boxdict("obc", "o", 0, 0, 300, 280));
        ASSERT_NE(box, nullptr);
        client = clientlog(&heard);
        object_attach_byptr_register(client, box, gensym("box"));
        show_view();
        run(filter);
        heard.clear();
    }
    // The component appears only once the message loop has run, so anything that calls comp() has
    // to come after this wait.
    void show_view()
    {
        openView(false);
        ASSERT_TRUE(pump_until([&] { return comp() && comp()->isShowing(); }));
    }
    void run(t_objdata_filterfn filter)
    {
        object_method(box, gensym("performfilter"), (void*)filter, nullptr, (void*)0, (void*)0,
                      nullptr);
        settle();
    }
    ObjectsByCategoryComponent* comp() { return obc_getcomponent(box); }
    void* section(int i) { return comp()->model.getSectionAtIndex(i); }
    // The method allocates the array of names and the caller frees it. With no categories the
    // pointer has to stay null, not point at an empty array.
    std::vector<std::string> categories()
    {
        long count = -1;
        t_symbol** names = nullptr;
        object_method(box, gensym("getcategories"), &count, &names);
        std::vector<std::string> out;
        for (long i = 0; i < count; i++)
            out.push_back(names[i]->name);
        if (!count)
            EXPECT_EQ(names, nullptr);
        sysmem_freeptr(names);
        return out;
    }
    long count() { return (long)(t_ptr_int)object_method(box, gensym("count")); }
    bool open_named(int i) { return comp()->model.isSectionOpen(section(i)); }

    TempTree tree_;
    t_object* box = nullptr;
    t_object* client = nullptr;
    std::vector<std::string> heard;
};

TEST_F(ObcWindow, AFilterThatKeepsNothingLeavesNoCategories)
{
    open(keep_none);
    EXPECT_EQ(categories(), std::vector<std::string>{});
    EXPECT_EQ(count(), 0);
    // The second filter brings both categories back, so a run starts from the whole database and
    // not from what the last one left.
    run(keep_all);
    EXPECT_EQ(categories(), (std::vector<std::string>{"Basic", "Math"}));
}

TEST_F(ObcWindow, ACategoryShowingTenCountsThoseAndSaysOfHowMany)
{
    open();
    EXPECT_EQ(comp()->model.getSectionHeaderName(section(1)), "Math (25)");
    EXPECT_EQ(count(), 3 + 25);
    // Math starts with all 25 rows showing and the toggle cuts it to ten, so the total falls from
    // 28 to 13 and a single "countchanged" is sent.
    comp()->list.toggleMoreOrLess(section(1));
    EXPECT_EQ(comp()->model.getSectionHeaderName(section(1)), "Math (10 of 25)");
    EXPECT_EQ(comp()->model.getSectionHeaderName(section(0)), "Basic (3)");
    EXPECT_EQ(count(), 3 + 10);
    EXPECT_EQ(heard, std::vector<std::string>{"countchanged"});
}

TEST_F(ObcWindow, AClosedCategoryStaysClosedAcrossFiltersAndViews)
{
    open();
    comp()->list.setHeaderOpen(section(1), false);
    EXPECT_EQ(count(), 3);
    // With only Basic kept, Math has no section at all; its closed state has to be held outside
    // the model to be there when keep_all brings it back.
    run(keep_basic);
    EXPECT_EQ(categories(), std::vector<std::string>{"Basic"});
    run(keep_all);
    EXPECT_FALSE(open_named(1));
    EXPECT_TRUE(open_named(0));
    // Frees the whole view, component included, so what is read after show_view() cannot come from
    // the old model.
    object_free(view);
    view = nullptr;
    show_view();
    run(keep_all);
    EXPECT_FALSE(open_named(1));
}

TEST_F(ObcWindow, DisclosingOpensOneOrAllAndANameOfNoCategoryChangesNothing)
{
    open();
    // Both categories are open after open(), so disclosing Math has to close Basic as well as
    // leave Math open.
    object_method(box, gensym("disclosecategory"), gensym("Math"));
    EXPECT_FALSE(open_named(0));
    EXPECT_TRUE(open_named(1));
    object_method(box, gensym("disclosecategory"), gensym("Nowhere"));
    EXPECT_FALSE(open_named(0));
    EXPECT_TRUE(open_named(1));
    object_method(box, gensym("disclosecategory"), gensym(""));
    EXPECT_TRUE(open_named(0));
}

TEST_F(ObcWindow, TheFirstFilterOfANewBoxReadsTheOpennessItFinds)
{
    open();
    comp()->list.setHeaderOpen(section(0), false);
    // The second box is made after Basic was closed through the first. Reopening the view gives it
    // a component of its own, whose first filter must pick up the openness both share.
    t_object* second = viewtest_makebox(p.obj, viewtest_boxdict("obc", "o2", 0, 0, 10, 10));
    ASSERT_NE(second, nullptr);
    object_free(view);
    view = nullptr;
    show_view();
    ASSERT_TRUE(pump_until([&] { return obc_getcomponent(second) != nullptr; }));
    // No settling follows: the openness is read straight after the call, so it must be set within
    // the filter run itself.
    object_method(second, gensym("performfilter"), (void*)keep_all, nullptr, (void*)0, (void*)0,
                  nullptr);
    auto* other = obc_getcomponent(second);
    EXPECT_FALSE(other->model.isSectionOpen(other->model.getSectionAtIndex(0)));
    EXPECT_TRUE(other->model.isSectionOpen(other->model.getSectionAtIndex(1)));
}

TEST_F(ObcWindow, SelectingARowNamesItAndClicksTellTheClients)
{
    open();
    // Rows of the list count the headers: row 0 is Basic's header, row 1 is "b0" and row 2 is
    // "b1".
    comp()->list.selectRow(2);
    EXPECT_STREQ(object_attr_getsym(box, gensym("selectedname"))->name, "b1");
    t_symbol* name = nullptr;
    object_method(box, gensym("getname"), &name);
    EXPECT_EQ(name, gensym("b1"));
    juce::MouseEvent plain(juce::Desktop::getInstance().getMainMouseSource(), {},
                           juce::ModifierKeys(), 0, 0, 0, 0, 0, &comp()->list, &comp()->list,
                           juce::Time(), {}, juce::Time(), 1, false);
    // The handler is called directly with a made-up event. Rows here count within the section from
    // 0, without the header, so 2 in the later call is "b2". The double click reports "makeone"
    // and not the row's name.
    comp()->model.sectionItemDoubleClicked(section(0), 1, plain);
    juce::MouseEvent withalt(juce::Desktop::getInstance().getMainMouseSource(), {},
                             juce::ModifierKeys::altModifier, 0, 0, 0, 0, 0, &comp()->list,
                             &comp()->list, juce::Time(), {}, juce::Time(), 1, false);
    comp()->model.sectionItemClicked(section(0), 2, withalt);
    EXPECT_EQ(heard, (std::vector<std::string>{"action makeone", "iconaltclicked b2"}));
    viewtest_save_picture(render(view), "obc.png");
}

}  // namespace
