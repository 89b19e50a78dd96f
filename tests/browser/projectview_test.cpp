// projectview_test.cpp: the project tree box in a real window, over its
// sample model and over models of the tests: what it shows, the heights of
// its rows, clicks through the window, drops and keys, and how it looks.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "browser/project.h"
#include "browser/projectview.h"
#include "files/locate_internal.h"
#include "files/temp_tree.h"
#include "kiv/atoms.h"
#include "kiv/attr_access.h"
#include "kiv/classes.h"
#include "kiv/dictionary.h"
#include "kiv/fileformats.h"
#include "kiv/jbox.h"
#include "kiv/registry.h"
#include "kiv/json.h"
#include "kiv/memory.h"
#include "kiv/objects.h"
#include "kiv/symbols.h"
#include "view/jdrag_internal.h"
#include "view/view_fixture.h"
#include "windows/window_fixture.h"

namespace {

// SetUp runs before each test, but the format table belongs to the whole process. The static flag
// lets the first call add the two suffixes and makes later calls return at once.
void register_formats()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    fileformat_add(gensym(".wav"), gensym("WAVE"), 0, nullptr, gensym("audiofile"));
    fileformat_add(gensym(".mov"), gensym("MooV"), 0, nullptr, gensym("moviefile"));
}

// A model of one category "ALL" whose item count the test sets, which
// answers no menu and logs what it hears.
struct t_testmodel {
    // The object header has to stay the first member: testmodel() hands out its address as a
    // t_object*, and a test casts that pointer back to t_testmodel* to change the item count.
    t_object ob;
    long items;
    // Borrowed from the fixture and not freed here. TearDown frees the model while the fixture's
    // members still exist, so the log outlives its writer.
    std::vector<std::string>* heard;
};

// Null until the first testmodel() call, then kept for the rest of the process, because a class is
// registered once and not once per test.
t_class* s_testmodel = nullptr;
// A symbol can serve as the category reference because gensym gives the same pointer for the same
// text, so references can be compared as plain pointers.
t_symbol* all_category() { return gensym("ALL"); }

long tm_getnumcategories(t_testmodel*) { return 1; }
void* tm_getcategoryreference(t_testmodel*, long) { return all_category(); }
long tm_getnumitemsforcategory(t_testmodel* x, void*) { return x->items; }
void tm_getcategoryheadername(t_testmodel*, void*, const char** name) { *name = "ALL"; }
// The index is ignored, so the items are all alike and a test tells them apart by position. The
// strings are literals, which the caller may read but must not free.
void tm_getitemincategory(t_testmodel*, void*, long, const char** name, const char** kind,
                          long* flags)
{
    *name = "item";
    *kind = "file";
    *flags = 2;
}
void tm_clicked(t_testmodel* x, void*, long index)
{
    x->heard->push_back("clicked " + std::to_string(index));
}
// The category is logged as well as the index, because the view reports a cleared selection with a
// null category. That shows up as "selected none 0", while choosing the third item shows up as
// "selected ALL 2".
void tm_selected(t_testmodel* x, void* category, long index)
{
    x->heard->push_back(std::string("selected ") + (category ? "ALL " : "none ") +
                        std::to_string(index));
}
void tm_deleteitem(t_testmodel* x, void*, long index)
{
    x->heard->push_back("deleteitem " + std::to_string(index));
}
// Asked for a menu, it gives none.
long tm_getcontextualmenu(t_testmodel* x, void*, long index, long*, t_symbol***)
{
    // The request is logged before it is refused, so a test can see that the view asked. The
    // return of 0 leaves the count and the array outputs unwritten.
    x->heard->push_back("menu " + std::to_string(index));
    return 0;
}

// Builds a model that writes to the given log. The caller owns the result. The tests store it in
// the fixture's model field, which TearDown frees.
t_object* testmodel(std::vector<std::string>* heard, long items)
{
    if (!s_testmodel) {
        t_class* c = class_new("projectview_test_model", nullptr, nullptr, sizeof(t_testmodel),
                               nullptr, 0);
        // A_CANT marks methods with untyped arguments, so nothing checks the calls against the
        // signatures above. A changed parameter list there has to match what the view passes
        // through object_method.
        class_addmethod(c, (method)tm_getnumcategories, "getnumcategories", A_CANT, 0);
        class_addmethod(c, (method)tm_getcategoryreference, "getcategoryreference", A_CANT, 0);
        class_addmethod(c, (method)tm_getnumitemsforcategory, "getnumitemsforcategory", A_CANT,
                        0);
        class_addmethod(c, (method)tm_getcategoryheadername, "getcategoryheadername", A_CANT, 0);
        class_addmethod(c, (method)tm_getitemincategory, "getitemincategory", A_CANT, 0);
        class_addmethod(c, (method)tm_clicked, "categoryitemclicked", A_CANT, 0);
        class_addmethod(c, (method)tm_selected, "categoryitemselected", A_CANT, 0);
        class_addmethod(c, (method)tm_deleteitem, "deleteitem", A_CANT, 0);
        class_addmethod(c, (method)tm_getcontextualmenu, "getcontextualmenu", A_CANT, 0);
        class_register(gensym("nobox"), c);
        s_testmodel = c;
    }
    // The class was made with no constructor, so the fields are filled in by hand before the
    // object is handed out.
    auto* x = static_cast<t_testmodel*>(object_alloc(s_testmodel));
    x->items = items;
    x->heard = heard;
    return &x->ob;
}

// The fixture shows one box in a real window. A test optionally sets model, calls open(), and then
// works on the component, on its tree items or on the box's messages. The helpers that read item
// data ask the model itself, so a test can compare the model with what the tree shows.
struct ProjectViewBox : ShownViewTest {
    void SetUp() override
    {
        viewtest_setup();
        register_formats();
        projectview_initclass();
    }
    // The view goes before the model, because the component it shows takes its rows from the
    // model. The model is null when a test uses the sample model, and then there is nothing more
    // to free.
    void TearDown() override
    {
        if (view) {
            object_free(view);
            view = nullptr;
        }
        if (model)
            object_free(model);
    }
    // A box over the model (none: the sample model) filling the canvas' corner.
    t_object* make(const char* id, t_object* over, double x = 0)
    {
        // The box is 200 wide and 240 high at the top edge. With x at 0 its own coordinates match
        // those of the canvas, which the pixel checks and the mouse helpers count on.
        t_dictionary* d = viewtest_boxdict("projectview", id, x, 0, 200, 240);
        // A dictionary has no slot for a bare object pointer here, so the model's address travels
        // as an integer. Leaving the key out is what selects the sample model.
        if (over)
            dictionary_appendlong(d, gensym("model"), (t_atom_long)(t_ptr_int)over);
        return viewtest_makebox(p.obj, d);
    }
    void open(t_object* over = nullptr)
    {
        box = make("tree", over);
        ASSERT_NE(box, nullptr);
        // Opening the view does not promise a finished component. The wait below runs the message
        // loop until the tree exists and is showing, and the other helpers dereference tree()
        // without a check.
        openView(false);
        ASSERT_TRUE(pump_until([&] { return tree() && tree()->isShowing(); }));
    }
    ProjectViewComponent* tree() { return projectview_getcomponent(box); }
    // Headers are the children of the root, and items are the children of a header. They are
    // looked up afresh at each call, so a test that goes through here after a change gets the
    // current item and not one it kept from before.
    juce::TreeViewItem* header(int i) { return tree()->getRoot()->getSubItem(i); }
    juce::TreeViewItem* item(int h, int i) { return header(h)->getSubItem(i); }
    int headers() { return tree()->getRoot()->getNumSubItems(); }
    // The item's name, kind and flags as the model reports them.
    std::string name_at(void* category, long index, long* flags = nullptr)
    {
        // The outputs start out empty, so a model that writes nothing for an index gives an empty
        // name and flags of 0 instead of stray values.
        const char* name = nullptr;
        const char* kind = nullptr;
        long f = 0;
        // object_method passes its arguments untyped at pointer width, so the long index is
        // widened to a pointer. count() undoes the same step on the returned value.
        object_method(projectview_getmodel(box), gensym("getitemincategory"), category,
                      (void*)(t_ptr_int)index, &name, &kind, &f);
        if (flags)
            *flags = f;
        return name ? name : "";
    }
    long count(void* category)
    {
        return (long)(t_ptr_int)object_method(projectview_getmodel(box),
                                               gensym("getnumitemsforcategory"), category);
    }
    // A drag of the item, as the box it comes from makes it.
    juce::DragAndDropTarget::SourceDetails drag_from(juce::TreeViewItem* it)
    {
        // The source component is null and the position is the origin, so the target can judge the
        // drag by its description alone, including whether it comes from the same tree.
        return juce::DragAndDropTarget::SourceDetails(it->getDragSourceDescription(),
                                                      nullptr, {});
    }
    // The item's row in canvas coordinates: its middle.
    juce::Point<float> row_centre(juce::TreeViewItem* it)
    {
        // This suits items without children. An open header's position covers its items too, so
        // its centre would fall among the rows below it. With false the position ignores
        // scrolling, so the tree has to stand at its top.
        auto r = it->getItemPosition(false);
        return at(60, r.getCentreY());
    }
    void click(juce::Point<float> pos, juce::ModifierKeys keys, int button)
    {
        // A move without buttons puts the pointer in place, then come the press and the release.
        // The modifier keys stay held through all three, as in a real control-click.
        mouse(pos, keys, 0);
        mouse(pos, keys, button);
        mouse(pos, keys, 0);
    }

    // Not freed in TearDown, since it is made inside the fixture's patcher p.
    t_object* box = nullptr;
    t_object* model = nullptr;
    std::vector<std::string> heard;
    TempTree files;
};

TEST_F(ProjectViewBox, AnEmptyModelShowsThePlusUntilItHasItems)
{
    model = testmodel(&heard, 0);
    open(model);
    // The model still reports its one category, but with no items in it the tree makes no header.
    EXPECT_EQ(headers(), 0);
    // A snapshot of the component alone uses the box's own coordinates and leaves unpainted pixels
    // transparent, which the alpha check at the corner relies on. A picture of the whole view
    // would have the canvas behind it.
    juce::Image empty = tree()->createComponentSnapshot(tree()->getLocalBounds());
    // The middle of the "+" is grey; a corner is not painted.
    juce::Colour mid = empty.getPixelAt(102, 120);
    EXPECT_EQ(mid.getRed(), 130);
    EXPECT_EQ(mid.getGreen(), 130);
    EXPECT_EQ(mid.getBlue(), 130);
    EXPECT_EQ(empty.getPixelAt(2, 2).getAlpha(), 0);
    viewtest_save_picture(render(view), "projectview-empty.png");

    ((t_testmodel*)model)->items = 2;
    // The model sends no notice when its count is changed from outside, so the tree stays empty
    // until this message makes the box ask again.
    object_method(box, gensym("refresh"));
    ASSERT_EQ(headers(), 1);
    EXPECT_EQ(header(0)->getNumSubItems(), 2);
    juce::Image full = tree()->createComponentSnapshot(tree()->getLocalBounds());
    // The same pixel that was grey in the "+" has to differ now, which shows that the sign is gone
    // once there are rows.
    EXPECT_NE(full.getPixelAt(102, 120), mid);
}

TEST_F(ProjectViewBox, SizeSetsTheItemRowsAndLeavesTheHeaders)
{
    open();
    object_method(box, gensym("size"), 30.0);
    // The item heights answer the message at once, but the positions follow later. That is why
    // heights are checked directly here and distances are waited for below.
    EXPECT_EQ(header(0)->getItemHeight(), 22);
    EXPECT_EQ(item(0, 0)->getItemHeight(), 30);
    // The tree lays its rows out again on its next update.
    auto gap = [&] {
        return item(0, 1)->getItemPosition(false).getY() -
               item(0, 0)->getItemPosition(false).getY();
    };
    EXPECT_TRUE(pump_until([&] { return gap() == 30; })) << gap();
    // The distance from the header's top to its first item's top is the header's own height: still
    // 22, although the items are now 30 apart.
    EXPECT_EQ(item(0, 0)->getItemPosition(false).getY() - header(0)->getItemPosition(false).getY(),
              22);
    object_method(box, gensym("size"), 22.0);
    EXPECT_EQ(item(0, 0)->getItemHeight(), 22);
}

TEST_F(ProjectViewBox, ClicksThroughTheWindowReachTheModel)
{
    model = testmodel(&heard, 3);
    open(model);
    // Each case clicks the middle one of three items, so an index off by one would show as 0 or 2
    // instead of 1.
    struct Case {
        const char* what;
        juce::ModifierKeys keys;
        int button;
        std::string expected;
    } cases[] = {
        {"plain click", {}, juce::ModifierKeys::leftButtonModifier, "clicked 1"},
        // No menu from the model: the right-click does nothing more.
        {"right-click", {}, juce::ModifierKeys::rightButtonModifier, "menu 1"},
        {"control-click", juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::leftButtonModifier,
         "menu 1"},
    };
    for (const Case& c : cases) {
        // Opening the view and the earlier cases may have left entries, so the log starts empty
        // for each click.
        heard.clear();
        click(row_centre(item(0, 1)), c.keys, c.button);
        // A click may also report a selection, depending on which row was selected before. Entries
        // that begin with "selected" are dropped, so that the expected list is the same for each
        // case.
        std::vector<std::string> relevant;
        for (const std::string& h : heard)
            if (h.rfind("selected", 0) != 0)
                relevant.push_back(h);
        // The whole list is compared, so a menu click that also reported "clicked 1" would fail,
        // and so would a message sent twice.
        EXPECT_EQ(relevant, std::vector<std::string>{c.expected}) << c.what;
        EXPECT_EQ(headers(), 1) << c.what;
        EXPECT_EQ(header(0)->getNumSubItems(), 3) << c.what;
    }
}

TEST_F(ProjectViewBox, AClickOnAHeadersTriangleClosesAndOpensIt)
{
    model = testmodel(&heard, 3);
    open(model);
    auto triangle = [&] {
        // The header's own row: its position spans its items too.
        auto r = header(0)->getItemPosition(false);
        // 12 lies in the left margin where the triangle is drawn, and 11 is half of the header's
        // height of 22.
        return at(12, r.getY() + 11);
    };
    click(triangle(), {}, juce::ModifierKeys::leftButtonModifier);
    EXPECT_FALSE(header(0)->isOpen());
    // Soon after at the same place, the click is the first's double-click.
    click(triangle(), {}, juce::ModifierKeys::leftButtonModifier);
    EXPECT_TRUE(header(0)->isOpen());
    // Moving the event clock on by 2000 makes the next click a new single click. Without it the
    // click would carry on the series of the two before it.
    time += 2000;
    click(triangle(), {}, juce::ModifierKeys::leftButtonModifier);
    EXPECT_FALSE(header(0)->isOpen());
}

// The view tells its clients of a new visible canvas as an attribute change.
TEST_F(ProjectViewBox, TheBoxFillsTheVisibleCanvasOfTheViewItIsShownIn)
{
    open();
    long ac = 0;
    t_atom* av = nullptr;
    // The getter allocates the atoms, and the caller has to free them once the values are read.
    // The rectangle comes as x, y, width and height, so the size is in atoms 2 and 3.
    ASSERT_EQ(object_attr_getvalueof(view, gensym("visiblecanvasrect"), &ac, &av), 0);
    ASSERT_GE(ac, 4);
    const double w = atom_getfloat(av + 2), h = atom_getfloat(av + 3);
    sysmem_freeptr(av);
    // The box starts 200 wide. If the canvas were no wider, the width check at the end could pass
    // without the box having been resized.
    ASSERT_GT(w, 200);
    // The notice is sent by hand with the view's current rectangle, so the check does not depend
    // on the window really changing size.
    object_notify(view, gensym("attr_modified"),
                  object_attr_get(view, gensym("visiblecanvasrect")));
    // The values of -1 match none of the expected ones, so a rectangle that was never filled in
    // cannot pass.
    t_rect r = {-1, -1, -1, -1};
    jbox_get_patching_rect(box, &r);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.width, w);
    EXPECT_EQ(r.height, h);
}

TEST_F(ProjectViewBox, BackspaceOnASelectedItemDeselectsItAndTellsTheModel)
{
    model = testmodel(&heard, 3);
    open(model);
    item(0, 2)->setSelected(true, true);
    // Selecting the item was itself logged as "selected ALL 2". Clearing here leaves just what the
    // key causes.
    heard.clear();
    // The key is acted on yet reported as not consumed, so JUCE goes on offering it to the parent
    // components.
    EXPECT_FALSE(tree()->keyPressed(juce::KeyPress(juce::KeyPress::backspaceKey)));
    // The order matters: the selection is cleared first and the deletion is reported second. The
    // index 2 therefore has to be remembered from before the deselection, which is itself reported
    // as index 0 of no category.
    EXPECT_EQ(heard, (std::vector<std::string>{"selected none 0", "deleteitem 2"}));
    EXPECT_EQ(tree()->getTree().getNumSelectedItems(), 0);
    // Nothing selected: nothing is said.
    heard.clear();
    tree()->keyPressed(juce::KeyPress(juce::KeyPress::deleteKey));
    EXPECT_TRUE(heard.empty());
}

TEST_F(ProjectViewBox, TheSampleModelIgnoresDeleteItem)
{
    open();
    item(1, 0)->setSelected(true, true);
    tree()->keyPressed(juce::KeyPress(juce::KeyPress::backspaceKey));
    // Both sides are checked: the model still counts four items, and the tree has not dropped a
    // row on its own.
    EXPECT_EQ(count(gensym("MEDIA")), 4);
    EXPECT_EQ(header(1)->getNumSubItems(), 4);
}

TEST_F(ProjectViewBox, ItemsDroppedOnTheSampleModelMoveOrAreAdded)
{
    open();
    t_symbol* patchers = gensym("PATCHERS");
    // From the same box: "subpatcher1.kivpat" (flags 5) onto the third item.
    auto moved = drag_from(item(0, 1));
    // A real drag asks this question first and delivers the drop only if the answer is yes. The
    // test calls both steps itself, in that order.
    ASSERT_TRUE(item(0, 2)->isInterestedInDragSource(moved));
    item(0, 2)->itemDropped(moved, 0);
    // The count stays at 3, so the item was moved and not copied. The list toplevel, subpatcher1,
    // utility has become toplevel, utility, subpatcher1, and the flags went along with the item.
    EXPECT_EQ(count(patchers), 3);
    long flags = 0;
    EXPECT_EQ(name_at(patchers, 2, &flags), "subpatcher1.kivpat");
    EXPECT_EQ(flags, 5);
    EXPECT_EQ(name_at(patchers, 1), "utility.kivpat");

    // From another box: a new explicit item after the target.
    t_object* other = make("other", nullptr, 210);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(pump_until([&] { return projectview_getcomponent(other) != nullptr; }));
    auto* foreign = projectview_getcomponent(other)->getRoot()->getSubItem(0)->getSubItem(0);
    auto added = drag_from(foreign);
    item(0, 0)->itemDropped(added, 0);
    // Dropped on index 0, the item arrives at index 1 and the rest shift down. An item of the same
    // name already at index 0 does not stop it.
    ASSERT_EQ(count(patchers), 4);
    EXPECT_EQ(name_at(patchers, 1, &flags), "toplevel.kivpat");
    EXPECT_EQ(flags, 2);
    EXPECT_EQ(header(0)->getNumSubItems(), 4);

    // SETTINGS items cannot be dragged; nothing is accepted there.
    EXPECT_TRUE(item(3, 0)->getDragSourceDescription().isVoid());
    EXPECT_FALSE(item(3, 0)->isInterestedInDragSource(moved));
}

TEST_F(ProjectViewBox, FilesDroppedOnTheMediaHeaderMustBeSound)
{
    files.file("dog.wav", "RIFF");
    files.file("clip.mov", "moov");
    open();
    juce::TreeViewItem* media = header(1);
    // register_formats() gives .mov the type moviefile and .wav the type audiofile. The header
    // turns down the first and takes the second.
    EXPECT_FALSE(media->isInterestedInFileDrag({files.path("clip.mov").c_str()}));
    juce::StringArray sound{files.path("dog.wav").c_str()};
    ASSERT_TRUE(media->isInterestedInFileDrag(sound));
    media->filesDropped(sound, 0);
    EXPECT_EQ(count(gensym("MEDIA")), 5);
    // A drop on the header itself lands after the first item, at index 1, and not at the end of
    // the list.
    EXPECT_EQ(name_at(gensym("MEDIA"), 1), "dog.wav");
    EXPECT_EQ(header(1)->getNumSubItems(), 5);
}

TEST_F(ProjectViewBox, SelectionIsKeptAcrossARefreshAndRestoredOnRequest)
{
    open();
    // No real index is -5, so finding it again after the first query shows that getselection
    // leaves its outputs alone when nothing is selected.
    long index = -5;
    void* category = nullptr;
    object_method(box, gensym("getselection"), &category, &index);
    EXPECT_EQ(index, -5);
    object_method(box, gensym("restoreselection"), gensym("CODE"), (void*)3);
    object_method(box, gensym("getselection"), &category, &index);
    EXPECT_EQ(category, gensym("CODE"));
    EXPECT_EQ(index, 3);
    // Past the end, negative or of no category: ignored.
    object_method(box, gensym("restoreselection"), gensym("CODE"), (void*)5);
    object_method(box, gensym("restoreselection"), gensym("NOPE"), (void*)0);
    object_method(box, gensym("restoreselection"), gensym("MEDIA"), (void*)-1);
    object_method(box, gensym("getselection"), &category, &index);
    // One check covers the three refused requests: had one of them cleared or moved the selection,
    // the index would no longer be 3.
    EXPECT_EQ(index, 3);
    object_method(box, gensym("deselect"));
    EXPECT_EQ(tree()->getTree().getNumSelectedItems(), 0);
}

// The sample tree as a person sees it, with its third PATCHERS item selected.
TEST_F(ProjectViewBox, TheSampleTreeShowsHeadersStripedRowsAndTheSelection)
{
    open();
    item(0, 2)->setSelected(true, true);
    juce::Image picture = render(view);
    viewtest_save_picture(picture, "projectview-sample.png");
    auto pixel = [&](juce::TreeViewItem* it, int x) {
        // Two pixels below the row's top, the sample point keeps clear of the text. The tree's
        // position can index the picture directly because the box sits at the canvas corner.
        auto r = it->getItemPosition(false);
        return picture.getPixelAt(x, r.getY() + 2);
    };
    // Right of the names and left of the scroll bar, where only the row's
    // background paints.
    EXPECT_EQ(pixel(item(0, 2), 170), juce::Colour(70, 136, 197));
    EXPECT_EQ(pixel(item(0, 1), 170), juce::Colours::white);
    EXPECT_EQ(pixel(item(1, 0), 170), juce::Colour(243, 246, 249));
    // A header is neither row colour.
    juce::Colour head = pixel(header(1), 170);
    EXPECT_NE(head, juce::Colours::white);
    EXPECT_NE(head, juce::Colour(243, 246, 249));
    EXPECT_NE(head, juce::Colour(70, 136, 197));
}

// The tree of a real project read from its file, with a missing, an
// implicit and a marked item beside the file's own, for a person to look at.
TEST_F(ProjectViewBox, AProjectsTreeShowsItsCategoriesAndItems)
{
    fileformat_add(gensym(".aif"), gensym("AIFF"), 0, nullptr, gensym("audiofile"));
    // The test works on a copy in the temporary tree, so nothing it does to the project can alter
    // the shared fixture.
    std::filesystem::copy(KIV_FIXTURES_DIR "/projects/Song", files.path("Song"),
                          std::filesystem::copy_options::recursive);
    auto* project = (t_project*)object_new(gensym("nobox"), gensym("project"), gensym("Song"),
                                           (long)posix_folder_id(files.path("Song")), 1L);
    ASSERT_NE(project, nullptr);
    t_dictionary* d = nullptr;
    ASSERT_EQ(dictionary_read("Song.kivproj", posix_folder_id(files.path("Song")), &d), 0);
    ASSERT_EQ(project_deserialize(project, d), 0);
    // The dictionary belongs to the caller and is freed once the project has been filled from it.
    object_free(d);
    t_dataspec* lost =
        project_create_dataspec(project, gensym("lost.aif"), gensym("audiofile"), 1, 1, 0, 0);
    ASSERT_EQ(project_add_dataspec(project, lost), 0);
    // The flag is set by hand after adding, since this test wants the look of a missing item and
    // no such file is ever created.
    lost->missing = 1;
    t_dataspec* helper =
        project_create_dataspec(project, gensym("helper.kivpat"), gensym("patcher"), 0, 0, 0, 0);
    ASSERT_EQ(project_add_dataspec(project, helper), 0);
    helper->marked = 1;
    // Stored as the fixture's model, so the project is freed by TearDown, after the view.
    model = &project->ob;
    open(model);
    // The project is told which box shows it. The link is taken back at the end of the test, so
    // the project does not hold the box's address while both are being torn down.
    project->treebox = box;
    ASSERT_EQ(headers(), 2);
    EXPECT_EQ(header(0)->getNumSubItems(), 2);
    EXPECT_EQ(header(1)->getNumSubItems(), 2);
    item(1, 0)->setSelected(true, true);
    juce::Image picture = render(view);
    viewtest_save_picture(picture, "projectview-project.png");
    auto r = item(1, 0)->getItemPosition(false);
    EXPECT_EQ(picture.getPixelAt(170, r.getY() + 2), juce::Colour(70, 136, 197));
    project->treebox = nullptr;
}

// Items dragged within a project's tree move; one dragged from another tree
// becomes a new item of the project.
TEST_F(ProjectViewBox, ItemsDroppedOnAProjectsTreeMoveOrJoinIt)
{
    files.folder("Song");
    files.file("Song/one.kivpat", "{}");
    files.file("Song/two.kivpat", "{}");
    auto* project = (t_project*)object_new(gensym("nobox"), gensym("project"), gensym("Song"),
                                           (long)posix_folder_id(files.path("Song")), 1L);
    ASSERT_NE(project, nullptr);
    // For this message a null result means success, so anything else ends the test before the view
    // is opened.
    for (const char* name : {"one.kivpat", "two.kivpat"})
        ASSERT_EQ(object_method(&project->ob, gensym("add"), gensym(name),
                                (void*)(t_ptr_int)posix_folder_id(files.path("Song"))),
                  nullptr);
    model = &project->ob;
    open(model);
    project->treebox = box;
    // Reads the project's own list and not the tree's rows, so the order checked is the one the
    // project keeps. The entries are borrowed from the list.
    auto names = [&] {
        std::vector<std::string> out;
        t_linklist* l = project->items[PROJECT_CAT_PATCHERS];
        for (long i = 0; i < (long)linklist_getsize(l); i++)
            out.push_back(((t_dataspec*)linklist_getindex(l, i))->name->name);
        return out;
    };
    auto moved = drag_from(item(0, 1));
    ASSERT_TRUE(header(0)->isInterestedInDragSource(moved));
    header(0)->itemDropped(moved, 0);
    // A move onto the header puts the item first: one, two becomes two, one.
    EXPECT_EQ(names(), (std::vector<std::string>{"two.kivpat", "one.kivpat"}));
    EXPECT_EQ(header(0)->getNumSubItems(), 2);

    // From a tree over the sample model: a new explicit item after the target.
    t_object* other = make("other", nullptr, 210);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(pump_until([&] { return projectview_getcomponent(other) != nullptr; }));
    juce::TreeViewItem* sample = projectview_getcomponent(other)->getRoot();
    auto added = drag_from(sample->getSubItem(0)->getSubItem(0));
    header(0)->itemDropped(added, 0);
    // A foreign item dropped on the same header goes to index 1, after the first item, whereas the
    // move above went to index 0.
    EXPECT_EQ(names(),
              (std::vector<std::string>{"two.kivpat", "toplevel.kivpat", "one.kivpat"}));
    t_dataspec* spec = project_items_find(project, "toplevel.kivpat", nullptr);
    ASSERT_NE(spec, nullptr);
    // Checked on the project's own record: the new entry is explicit and not local, whatever the
    // item was in the tree it came from.
    EXPECT_EQ(spec->explicit_, 1);
    EXPECT_EQ(spec->local, 0);
    // A sound file's drag is no patcher: the patchers refuse it.
    auto sound = drag_from(sample->getSubItem(1)->getSubItem(0));
    EXPECT_FALSE(header(0)->isInterestedInDragSource(sound));
    project->treebox = nullptr;
}

// The sample model's item menu pops up at a right-click through the window;
// the choice goes back to the model, which toggles the item's local flag.
TEST_F(ProjectViewBox, ARightClickShowsTheModelsMenuAndHandsBackTheChoice)
{
    open();
    struct Chooser : MenuWatcher<Chooser> {
        std::vector<std::string> items;
        void act(juce::Component* menu)
        {
            // The titles are read through the accessibility roles. The separator is not a menu
            // item, so it is left out and three titles remain.
            for (juce::Component* child : menu->getChildren())
                if (auto* h = child->getAccessibilityHandler())
                    if (h->getRole() == juce::AccessibilityRole::menuItem)
                        items.push_back(h->getTitle().toStdString());
            viewtest_save_picture(menu->createComponentSnapshot(menu->getLocalBounds()),
                                  "projectview-menu.png");
            // The third item, past the separator.
            for (int i = 0; i < 3; i++)
                menu->keyPressed(juce::KeyPress(juce::KeyPress::downKey));
            // The first key down reaches "Open", the second "Remove From Project", and the third
            // skips the separator to "Use Global Revision". Return then chooses it.
            menu->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        }
    };
    auto chooser = std::make_shared<Chooser>();
    // The watcher has to be waiting before the click, because the checks follow directly after
    // click() returns and expect the menu to have been answered by then.
    chooser->post();
    click(row_centre(item(0, 1)), {}, juce::ModifierKeys::rightButtonModifier);
    // Tells the watcher that its work is over, so that it does not act on a later menu.
    chooser->done = true;
    EXPECT_EQ(chooser->items, (std::vector<std::string>{"Open", "Remove From Project",
                                                        "Use Global Revision"}));
    long flags = 0;
    EXPECT_EQ(name_at(gensym("PATCHERS"), 1, &flags), "subpatcher1.kivpat");
    // The item started with flags 5, which is 4 and 1. The choice toggled the local flag, of value
    // 4, and left 1.
    EXPECT_EQ(flags, 1);
}

}  // namespace
