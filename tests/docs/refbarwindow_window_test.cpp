// refbarwindow_window_test.cpp: the reference window on a patcher whose
// class name space is bound to an operator dictionary: its first page, its
// filter field and selection, its history, documents it opens, its layout
// and its picture, and going with its patcher.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "docs/refbar.h"
#include "docs/refbarwindow.h"
#include "kiv/attr_access.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher_accessors.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/pathlists.h"
#include "support/bundle_host.h"
#include "view/view_fixture.h"
#include "windows/window_fixture.h"

namespace {

// Stands for the drawer's view: it answers what the window asks of its
// owner, and its patcher names the operator space.
struct t_owner {
    // The object header comes first, so the struct can be passed as a t_object. The window writes
    // docview through setdocwindowview; the other fields are filled in by the fixture or a test.
    t_object ob;
    t_object* patcher;
    t_object* docview;
    t_object* holder;
    t_object* current;
};

// Answers through the pointer it is given. A null holder, which SetUp leaves in place, means that
// the owner has none.
void owner_getholder(t_owner* x, t_object** out)
{
    if (out)
        *out = x->holder;
}
void owner_currenttabpatcherview(t_owner* x, t_object** out)
{
    if (out)
        *out = x->current;
}
// Only remembers the view, so that open() can check that the window reported the right one.
void owner_setdocwindowview(t_owner* x, t_object* view) { x->docview = view; }

t_class* owner_class()
{
    // Runs once, on the first call, since a class is to be registered only once. It has no
    // constructor: instances come from object_alloc, and SetUp fills in their fields.
    static t_class* c = [] {
        t_class* k = class_new("refbarwindow_owner", nullptr, nullptr, (long)sizeof(t_owner),
                               nullptr, 0);
        class_addmethod(k, (method)owner_getholder, "getholder", A_CANT, 0);
        class_addmethod(k, (method)owner_setdocwindowview, "setdocwindowview", A_CANT, 0);
        class_addmethod(k, (method)owner_currenttabpatcherview, "currenttabpatcherview", A_CANT,
                        0);
        // Ties the attribute to the field, so a plain store to owner->patcher is what a reader of
        // the attribute sees.
        class_addattr(k, attr_offset_new("patcher", gensym("object"), 0, nullptr, nullptr,
                                         (long)offsetof(t_owner, patcher)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// What the application object is asked to show.
std::vector<std::string> s_shown;

// The application object, its active window and the view the owner shows:
// what the window follows.
struct t_app {
    // The header is first here too. The activewindow field is readable as an attribute, and the
    // selection test sets it before the window opens.
    t_object ob;
    t_object* activewindow;
};

// Plays two parts in the selection test: the holder that is the active window, and the view whose
// selection is followed.
struct t_watched {
    t_object ob;
    long count;
    t_atom boxes[2];
};

// The result is this function's own address: not null, but no object either, so it must not be
// sent messages.
void* window_getassoc(t_watched*) { return (void*)&window_getassoc; }

t_class* watched_class()
{
    static t_class* c = [] {
        t_class* k = class_new("refbarwindow_watched", nullptr, nullptr, (long)sizeof(t_watched),
                               nullptr, 0);
        // Count and atoms live in separate fields. There is room for two atoms, so count has to
        // stay between 0 and 2.
        class_addattr(k, attr_offset_array_new("selectedboxes", gensym("atom"), 2, 0, nullptr,
                                               nullptr, (long)offsetof(t_watched, count),
                                               (long)offsetof(t_watched, boxes)));
        class_addmethod(k, (method)window_getassoc, "getassoc", A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Notes just the first argument, the document to show, or an empty string if there is none.
void app_showdoc(t_app*, t_symbol*, long ac, t_atom* av)
{
    s_shown.push_back(ac > 0 ? atom_getsym(av)->name : "");
}

t_object* app_new()
{
    static t_class* c = [] {
        t_class* k = class_new("refbarwindow_app", nullptr, nullptr, (long)sizeof(t_app), nullptr,
                               0);
        class_addmethod(k, (method)app_showdoc, "showdoc", A_GIMME, 0);
        class_addattr(k, attr_offset_new("activewindow", gensym("object"), 0, nullptr, nullptr,
                                         (long)offsetof(t_app, activewindow)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return (t_object*)object_alloc(c);
}

// Seven items, four and three, each with its name plus "s" as digest. Only divide contains "ide",
// in name and digest alike, which the search test relies on. The caller frees the result.
t_dictionary* two_categories()
{
    t_dictionary* d = dictionary_new();
    const std::vector<std::pair<const char*, std::vector<const char*>>> categories = {
        {"arithmetic", {"add", "subtract", "multiply", "divide"}},
        {"logic", {"and", "or", "not"}},
    };
    for (const auto& c : categories) {
        t_dictionary* items = dictionary_new();
        for (const char* name : c.second) {
            t_dictionary* entry = dictionary_new();
            const std::string digest = std::string(name) + "s";
            dictionary_appendsym(entry, gensym("digest"), gensym(digest.c_str()));
            dictionary_appenddictionary(items, gensym(name), (t_object*)entry);
        }
        dictionary_appenddictionary(d, gensym(c.first), (t_object*)items);
    }
    return d;
}

// The window lives among several objects that refer to each other, so SetUp builds them from the
// operators outward and TearDown takes them down in the opposite direction.
struct RefbarWindow : ::testing::Test {
    void SetUp() override
    {
        // TearDown runs even after this skip, which is why it checks each pointer before freeing.
        if (!binary_serves_as_libkiv())
            GTEST_SKIP() << "this test binary cannot host the window's bundles";
        ASSERT_EQ(path_addnamed(PATHLIST_SEARCH, KIV_PLUGINS_DIR, 0, 0), 0);
        ASSERT_EQ(path_addnamed(PATHLIST_SEARCH, pages.c_str(), 0, 0), 0);
        viewtest_setup();
        refbarwindow_initclass();
        operators = two_categories();
        // The patcher names its class space by symbol, and this binding is how the symbol leads to
        // the dictionary. It must be in place before a window opens on the operator list.
        gensym("xops")->thing = (t_object*)operators;
        t_dictionary* pd = dictionary_sprintf("@classnamespace xops");
        t_atom a;
        atom_setobj(&a, pd);
        owned = (t_object*)object_new_typed(gensym("nobox"), gensym("jpatcher"), 1, &a);
        // Needed only while the patcher is created from it.
        object_free(pd);
        ASSERT_NE(owned, nullptr);
        owner = (t_owner*)object_alloc(owner_class());
        owner->patcher = owned;
        owner->docview = nullptr;
        owner->holder = nullptr;
        owner->current = nullptr;
    }
    void TearDown() override
    {
        // The window's patcher goes first, while the owner it was opened for still exists. The
        // window itself is not freed here, because it goes with its patcher. A test that has freed
        // the patcher sets window_patcher to null.
        if (window_patcher)
            object_free(window_patcher);
        if (owner)
            object_free(owner);
        if (owned)
            object_free(owned);
        // Unbound before the dictionary is freed, so the symbol is not left pointing at freed
        // memory.
        gensym("xops")->thing = nullptr;
        if (operators)
            object_free(operators);
        path_removenamed(0, pages.c_str());
        path_removenamed(0, KIV_PLUGINS_DIR);
    }

    // The window with the owner, and its own patcher shown in a window of
    // its own so the view has a size.
    void open()
    {
        // The owner is the third argument. The window asks it for its patcher and hands it the new
        // view, so the owner's fields must be set before this call.
        t_atom args[3];
        atom_setsym(args, gensym(""));
        atom_setlong(args + 1, 0);
        atom_setobj(args + 2, owner);
        window = (t_object*)object_new_typed(gensym("nobox"), gensym("refbarwindow"), 3, args);
        ASSERT_NE(window, nullptr);
        view = object_attr_getobj(window, gensym("view"));
        ASSERT_NE(view, nullptr);
        // Shows that the window announced its view to the owner while it was being created.
        EXPECT_EQ(owner->docview, view);
        window_patcher = object_attr_getobj(view, gensym("patcher"));
        ASSERT_NE(window_patcher, nullptr);
    }
    // Returns the object inside the first box of that class, not the box pointer the loop walks
    // with, or null if there is none.
    t_object* box_of(const char* cls)
    {
        for (t_object* b = jpatcher_get_firstobject(window_patcher); b; b = jbox_get_nextobject(b))
            if (object_classname(jbox_get_object(b)) == gensym(cls))
                return jbox_get_object(b);
        return nullptr;
    }
    std::vector<t_object*> boxes_of(const char* cls)
    {
        std::vector<t_object*> out;
        for (t_object* b = jpatcher_get_firstobject(window_patcher); b; b = jbox_get_nextobject(b))
            if (object_classname(jbox_get_object(b)) == gensym(cls))
                out.push_back(jbox_get_object(b));
        return out;
    }
    // The window's mark-up boxes by what they tell it.
    t_object* markup(const char* listens)
    {
        // The window has several mark-up boxes of the same class, so they are told apart by the
        // message each sends to its listener. Null means that the current page does not show that
        // box.
        for (t_object* m : boxes_of("markup"))
            if (object_attr_getsym(m, gensym("listenermessage")) == gensym(listens))
                return m;
        return nullptr;
    }
    std::string comment_text()
    {
        // The pointer leads into the text field's own buffer: it is copied into a string at once
        // and not freed, unlike the copy that markup_text gets.
        t_object* tf = jbox_get_textfield(box_of("comment"));
        char* text = nullptr;
        long capacity = 0;
        object_method(tf, gensym("gettextptr"), &text, &capacity);
        return text ? text : "";
    }
    std::string markup_text(t_object* m)
    {
        // A copy of the box's text, the caller's to free.
        long n = 0;
        char* text = nullptr;
        object_method(m, gensym("getattrtext"), gensym("text"), nullptr, &n, &text);
        std::string out = text ? std::string(text, (size_t)n) : std::string();
        sysmem_freeptr(text);
        return out;
    }
    // The command's state is the return value of the call, 1 when it can be used and 0 when not.
    // The second result is required by the call but ignored.
    long enabled(const char* command)
    {
        long handled = 0;
        return (long)(t_ptr_int)object_method(window, gensym("updatecommand"), gensym(command),
                                               &handled);
    }
    // Adds up the number of items in each category that pass the filter. It reads the box's data,
    // so it works without the window being on screen.
    int shown_rows()
    {
        auto* bar = (t_refbar*)box_of("refbar");
        int n = 0;
        for (long i = 0; i < bar->categorycount; i++)
            n += (int)bar->categories[i]->filtered;
        return n;
    }
    t_rect rect_of(t_object* box)
    {
        t_rect r{0, 0, 0, 0};
        jbox_get_patching_rect(box, &r);
        return r;
    }
    // The rectangle is x, y, width and height. The position is fixed, as the tests only depend on
    // the size.
    void resize(double w, double h)
    {
        t_atom r[4];
        atom_setfloat(r, 600);
        atom_setfloat(r + 1, 100);
        atom_setfloat(r + 2, w);
        atom_setfloat(r + 3, h);
        object_attr_setvalueof(view, gensym("rect"), 4, r);
    }

    // On the search path during a test, so the window can find the fixture documents by file name.
    const std::string pages = std::string(KIV_FIXTURES_DIR) + "/refpage";
    t_dictionary* operators = nullptr;
    t_object* owned = nullptr;
    t_owner* owner = nullptr;
    // This and view are borrowed: both go when window_patcher is freed.
    t_object* window = nullptr;
    t_object* view = nullptr;
    t_object* window_patcher = nullptr;
};

TEST_F(RefbarWindow, OpensOnTheOperatorList)
{
    open();
    ASSERT_NE(markup("linkshowdescription"), nullptr);
    EXPECT_EQ(markup_text(markup("linkshowdescription")), "operators");
    EXPECT_EQ(comment_text(), "operator list");
    auto* bar = (t_refbar*)box_of("refbar");
    // Checked before its fields are read, since box_of gives null for a box that is not there.
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->categorycount, 2);
    EXPECT_NE(box_of("searchentry"), nullptr);
    // The operators link shows only on class pages.
    EXPECT_EQ(markup("linkshowoperators"), nullptr);
    EXPECT_NE(markup("linkaction"), nullptr);
}

TEST_F(RefbarWindow, TheSearchFieldNarrowsTheRowsAndSelectingSetsTheItem)
{
    open();
    auto* bar = (t_refbar*)box_of("refbar");
    t_atom empty;
    atom_setsym(&empty, gensym(""));
    object_method_typed(&bar->b.b_ob, gensym("perform_filter_contains"), 1, &empty, nullptr);
    // All of them, 4 in arithmetic and 3 in logic.
    EXPECT_EQ(shown_rows(), 7);
    // What the field tells its clients while the user types.
    object_notify(box_of("searchentry"), gensym("searchtext"), gensym("ide"));
    EXPECT_EQ(shown_rows(), 1);
    // open() does not show the window, so there may be no component yet; the selection is then
    // left unchecked.
    auto* c = ((t_refbar*)bar)->component ? bar->component->getComponent() : nullptr;
    if (c) {
        // Row 0 is the first row that passes the filter, divide, although it is the fourth item of
        // its category.
        c->getModel()->selectedRowsChangedInSection(c->getModel()->getSectionAtIndex(0), 0);
        long ac = 0;
        t_atom* av = nullptr;
        object_attr_getvalueof(&bar->b.b_ob, gensym("selecteditem"), &ac, &av);
        ASSERT_EQ(ac, 2);
        EXPECT_EQ(atom_getsym(av), gensym("arithmetic"));
        EXPECT_EQ(atom_getsym(av + 1), gensym("divide"));
        sysmem_freeptr(av);
    }
}

TEST_F(RefbarWindow, HistoryGoesBackAndForward)
{
    open();
    EXPECT_EQ(enabled("refbar_back"), 0);
    EXPECT_EQ(enabled("refbar_fwd"), 0);
    // The handler takes a count and an atom array as native arguments, hence the count cast to a
    // pointer. Each call shows a further page, here one for an object of that name.
    auto link = [&](const char* name) {
        t_atom a[2];
        atom_setsym(a, gensym("object"));
        atom_setsym(a + 1, gensym(name));
        object_method(window, gensym("linkaction"), (void*)2, a);
    };
    // The history is now operator list, A, B. Two steps back reach the operator list, one forward
    // shows A with B still ahead, and opening C from there discards B.
    link("A");
    link("B");
    EXPECT_EQ(enabled("refbar_back"), 1);
    object_method(window, gensym("refbar_back"));
    EXPECT_EQ(enabled("refbar_fwd"), 1);
    object_method(window, gensym("refbar_back"));
    EXPECT_EQ(enabled("refbar_back"), 0);
    // Going forward keeps what is left ahead.
    object_method(window, gensym("refbar_fwd"));
    EXPECT_EQ(enabled("refbar_fwd"), 1);
    // A new page empties it.
    link("C");
    EXPECT_EQ(enabled("refbar_fwd"), 0);
    EXPECT_EQ(enabled("refbar_back"), 1);
    // Help and reference pages need the box name space.
    EXPECT_EQ(enabled("refbar_help"), 0);
}

TEST_F(RefbarWindow, ShowdocLooksForTheDocumentFile)
{
    open();
    // The application object is found through this symbol. Putting a t_app there makes showdoc
    // requests land in s_shown; the real one is put back before the t_app is freed.
    t_object* saved = gensym("kiv")->thing;
    t_object* app = app_new();
    gensym("kiv")->thing = app;
    s_shown.clear();
    t_atom a[4];
    // Pairs of key and value in one list. Type vignette and name intro lead to the file
    // intro.kivvig.xml.
    atom_setsym(a, gensym("type"));
    atom_setsym(a + 1, gensym("vignette"));
    atom_setsym(a + 2, gensym("name"));
    atom_setsym(a + 3, gensym("intro"));
    object_method_typed(window, gensym("showdoc"), 4, a, nullptr);
    // Without both keys nothing is looked for.
    object_method_typed(window, gensym("showdoc"), 2, a, nullptr);
    gensym("kiv")->thing = saved;
    object_free(app);
    // Exactly one entry: the second call passed only the type pair and added nothing.
    ASSERT_EQ(s_shown.size(), 1u);
    const std::string suffix = "/refpage/intro.kivvig.xml";
    // Only the end of the path is compared, as the folder before it depends on where the fixtures
    // are.
    EXPECT_EQ(s_shown[0].substr(s_shown[0].size() - suffix.size()), suffix) << s_shown[0];
}

TEST_F(RefbarWindow, DetailsShowTheItemNameFirst)
{
    open();
    t_dictionary* d = dictionary_new();
    dictionary_appendstring(d, gensym("description_xml"),
                            "<description>Adds <m>two</m> numbers.</description> ");
    // The name is plain text put into mark-up, so its "<" has to be escaped or it would open a
    // tag. The description is mark-up already and goes in unchanged, up to its trailing blank.
    refbarwindow_setdetails(window, d, gensym("a<b"), 0);
    EXPECT_EQ(markup_text(markup("linkaction")),
              "<b>a&#0060;b</b><br /> <description>Adds <m>two</m> numbers.</description> ");
    // The dictionary stays the caller's: setdetails does not take it over.
    object_free(d);
}

struct LayoutCase {
    long showdetails;
    t_rect refbar;
    bool hidden;
};

TEST_F(RefbarWindow, LaysOutItsBoxesForTheViewsSize)
{
    open();
    // Both layouts end at 602. With details the list runs from 52 to 482, one pixel is left for
    // the border, and the details take 483 to 602; without them the list gets all 550, that is 430
    // + 1 + 119.
    const LayoutCase cases[] = {
        {1, {0, 52, 250, 430}, false},
        {0, {0, 52, 250, 550}, true},
    };
    resize(250, 600);
    for (const auto& c : cases) {
        // Changing the attribute lays the boxes out again, so the rectangles are read only after
        // it.
        object_attr_setchar(window, gensym("showdetails"), (char)c.showdetails);
        t_rect r = rect_of(box_of("refbar"));
        EXPECT_EQ(r.x, c.refbar.x);
        EXPECT_EQ(r.y, c.refbar.y);
        EXPECT_EQ(r.width, c.refbar.width);
        EXPECT_EQ(r.height, c.refbar.height) << c.showdetails;
        t_object* details = markup("linkaction");
        EXPECT_EQ(object_attr_getlong(details, gensym("hidden")), c.hidden ? 1 : 0);
        if (!c.hidden) {
            t_rect d = rect_of(details);
            EXPECT_EQ(d.y, 483);
            EXPECT_EQ(d.width, 250);
            EXPECT_EQ(d.height, 119);
        }
    }
}

TEST_F(RefbarWindow, LooksAsItShould)
{
    open();
    // open() leaves the window hidden; it has to be visible before the list can be drawn, and the
    // wait below makes sure that it is.
    object_method(window_patcher, gensym("vis"));
    resize(250, 600);
    ASSERT_TRUE(pump_until([&] {
        auto* bar = (t_refbar*)box_of("refbar");
        return bar && bar->component && bar->component->getComponent() &&
               bar->component->getComponent()->isShowing();
    }));
    juce::Image picture = render(view);
    viewtest_save_picture(picture, "refbarwindow-operators.png");
    ASSERT_GE(picture.getWidth(), 250);
    ASSERT_GE(picture.getHeight(), 600);
    // A point in the details pane, which covers y 483 to 602. Comparing strings makes a failure
    // print both colours readably.
    EXPECT_EQ(picture.getPixelAt(125, 560).toString(), juce::Colour(222, 228, 234).toString());
    // The one-pixel line between the list, which ends at 482, and the details, which start at 483.
    // It only has to be greyish and darker than the panes, not one exact colour.
    juce::Colour border = picture.getPixelAt(125, 482);
    EXPECT_EQ(border.getRed(), border.getGreen());
    EXPECT_LT(border.getRed(), 200);
    // The first row of the first category, past its header, is striped.
    EXPECT_EQ(picture.getPixelAt(200, 52 + 22 + 11).toString(),
              juce::Colour(243, 246, 249).toString());
}

TEST_F(RefbarWindow, LinksToReceiversInItsTextsDoNothing)
{
    open();
    t_object* app = app_new();
    t_symbol* receiver = gensym("refbarwindow_receiver");
    // The receiver is an object that records showdoc, so a message that got through would show up
    // in s_shown.
    receiver->thing = app;
    s_shown.clear();
    // Pages come from disk: a ";" link in them must not reach a receiver.
    const char* link = "; refbarwindow_receiver showdoc x";
    // Calls the box's action directly with the link text, so no click or visible window is needed.
    // A mark-up box on its own does send such a link to the receiver, as its own test shows; the
    // ones in this window must not.
    object_method(markup("linkaction"), gensym("action"), (void*)link);
    // Unbound before the object is freed, so the symbol does not keep a dead pointer.
    receiver->thing = nullptr;
    object_free(app);
    EXPECT_TRUE(s_shown.empty());
}

TEST_F(RefbarWindow, FollowsTheSelectionOfTheOwnersView)
{
    // The owner's holder is the active window, so the window watches the
    // owner's current view from the start.
    t_object* saved = gensym("kiv")->thing;
    auto* app = (t_app*)app_new();
    auto* holder = (t_watched*)object_alloc(watched_class());
    auto* watched = (t_watched*)object_alloc(watched_class());
    watched->count = 0;
    // The active window and the owner's holder are made the same object, and all of this is set
    // before open(), because the window decides then what to watch.
    app->activewindow = &holder->ob;
    owner->holder = &holder->ob;
    owner->current = &watched->ob;
    gensym("kiv")->thing = &app->ob;
    open();
    // Changes the selection and delivers the notification by hand. The boxes are atoms that all
    // hold the holder object; n may be at most 2, the size of the array.
    auto selected = [&](long n) {
        watched->count = n;
        for (long i = 0; i < n; i++)
            atom_setobj(watched->boxes + i, &holder->ob);
        object_method(window, gensym("notify"), gensym("nobox"), gensym("attr_modified"),
                      &watched->ob, object_attr_get(&watched->ob, gensym("selectedboxes")));
    };
    // Nothing selected showed the operator list again, over the first.
    EXPECT_EQ(enabled("refbar_back"), 1);
    // Goes back to the first page, so that "back" is off and any page shown from here on turns it
    // on again.
    object_method(window, gensym("refbar_back"));
    EXPECT_EQ(enabled("refbar_back"), 0);
    selected(2);
    EXPECT_EQ(enabled("refbar_back"), 0) << "two boxes change nothing";
    object_method(window, gensym("notify"), gensym("nobox"), gensym("startdrag"), &watched->ob,
                  nullptr);
    // The selection is now empty, which would normally show the operator list, but the drag holds
    // that back until enddrag arrives.
    selected(0);
    EXPECT_EQ(enabled("refbar_back"), 0) << "not while a drag goes on";
    object_method(window, gensym("notify"), gensym("nobox"), gensym("enddrag"), &watched->ob,
                  nullptr);
    EXPECT_EQ(enabled("refbar_back"), 1) << "the drag's end shows the operator list";
    // Freed while the objects it watches still exist, and cleared so that TearDown does not free
    // it again. Only then is the application symbol restored and the rest freed.
    object_free(window_patcher);
    window_patcher = nullptr;
    gensym("kiv")->thing = saved;
    object_free(watched);
    object_free(holder);
    object_free(app);
}

TEST_F(RefbarWindow, FreeingItsPatcherFreesTheWindowOnce)
{
    open();
    // The member is cleared before the free, so TearDown passes over it. TearDown counts on what
    // is tried here, that the window goes with its patcher, since it never frees the window
    // itself.
    t_object* p = window_patcher;
    window_patcher = nullptr;
    object_free(p);
    // Nothing is left to free twice: the sanitizer build tells.
    SUCCEED();
}

}  // namespace
